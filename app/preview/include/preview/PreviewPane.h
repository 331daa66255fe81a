// PreviewPane: the container a PreviewController shows its document in, one page at a time:
// nothing, a busy indicator while the engine reads the document, the text view with its
// marked scroller and the Previous Match / Next Match buttons, the grid of several selected
// rows with their count, a message, a picture of the file, a web page (WebPreviewHolder), or the
// PDF viewer with its marked scroller (under the same buttons as the text), an image file's
// picture, or the player of a sound or video file. Owned by the widget
// it is placed in; main thread only.
#pragma once

#include <QList>
#include <QWidget>

#include "preview/PreviewViewerCommands.h"

class ImagePreviewView;
class MatchesModel;
class JVMarkedScroller;
class MediaPreviewHolder;
class MorePDFView;
class MoreTextView;
class PopoverThumbnailView;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class SelectedResultsGrid;
class WebPreviewHolder;

class PreviewPane : public QWidget {
  Q_OBJECT
public:
  enum Page { kNothing = 0, kWaiting, kText, kItems, kMessage, kPicture, kWeb, kPDF, kImage, kMedia };

  explicit PreviewPane(QWidget* parent = nullptr);

  void showPage(Page page);
  Page page() const;
  // Several result rows: their count over a grid of their thumbnails (SelectedResultsGrid).
  void showItems(const QList<int>& rows, MatchesModel* matches);
  void showMessage(const QString& message);
  QString message() const;
  // A picture of the file (the Quick Preview picture or the thumbnail), named for screen
  // readers; a null image leaves the page empty until the picture comes.
  void showPicture(const QImage& image, bool isIcon, const QString& name);
  // "3 of 120" beside the buttons; the buttons follow what can be reached.
  void showOccurrence(int current, int count);

  MoreTextView* textView() const { return mTextView; }
  JVMarkedScroller* scroller() const { return mScroller; }
  MorePDFView* pdfView() const { return mPDFView; }
  JVMarkedScroller* pdfScroller() const { return mPDFScroller; }
  QToolButton* nextButton() const { return mNext; }
  QToolButton* previousButton() const { return mPrevious; }
  QLabel* itemsLabel() const;
  SelectedResultsGrid* itemsGrid() const { return mItems; }
  PopoverThumbnailView* pictureView() const { return mPicture; }
  ImagePreviewView* imageView() const { return mImage; }
  MediaPreviewHolder* mediaHolder() const { return mMedia; }
  // The web page: its web view is made when the first page is shown.
  WebPreviewHolder* webHolder() const { return mWeb; }
  // Zoom, printing and the view the menus walk up from, on the viewer shown.
  PreviewViewerCommands* viewerCommands() { return &mViewerCommands; }

signals:
  // A page was put in front (the owner's tools follow the viewer shown).
  void pageShown(Page page);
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
  QLabel *mPosition, *mMessage;
  SelectedResultsGrid* mItems;
  QProgressBar* mWaiting;
  PopoverThumbnailView* mPicture;
  WebPreviewHolder* mWeb;
  ImagePreviewView* mImage;
  MediaPreviewHolder* mMedia;
  PreviewViewerCommands mViewerCommands{*this};
};
