// PreviewPane: the container a PreviewController shows its document in, one page at a time:
// nothing, a busy indicator while the engine reads the document, the text view with its
// marked scroller, the holder that says how many items are selected, a message, or the PDF
// viewer with its marked scroller; over the text and the PDF viewer, the Previous Match /
// Next Match buttons. Owned by the widget it is placed in; main thread only.
#pragma once

#include <QWidget>

class JVMarkedScroller;
class MorePDFView;
class MoreTextView;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;

class PreviewPane : public QWidget {
  Q_OBJECT
public:
  enum Page { kNothing = 0, kWaiting, kText, kItems, kMessage, kPDF };

  explicit PreviewPane(QWidget* parent = nullptr);

  void showPage(Page page);
  Page page() const;
  void showItemCount(int count);
  void showMessage(const QString& message);
  // "3 of 120" beside the buttons; the buttons follow what can be reached.
  void showOccurrence(int current, int count);

  MoreTextView* textView() const { return mTextView; }
  JVMarkedScroller* scroller() const { return mScroller; }
  MorePDFView* pdfView() const { return mPDFView; }
  JVMarkedScroller* pdfScroller() const { return mPDFScroller; }
  QToolButton* nextButton() const { return mNext; }
  QToolButton* previousButton() const { return mPrevious; }
  QLabel* itemsLabel() const { return mItems; }

signals:
  void nextOccurrenceRequested();
  void previousOccurrenceRequested();

private:
  QStackedWidget* mPages;
  MoreTextView* mTextView;
  JVMarkedScroller* mScroller;
  QWidget* mMatchBar;
  MorePDFView* mPDFView;
  JVMarkedScroller* mPDFScroller;
  QToolButton *mPrevious, *mNext;
  QLabel *mPosition, *mItems, *mMessage;
  QProgressBar* mWaiting;
};
