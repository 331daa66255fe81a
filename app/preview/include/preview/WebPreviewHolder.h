// WebPreviewHolder: the web page of the preview pane: a bar with Back / Forward and Previous
// Match / Next Match, a bar offering "Load Remote Content" when a local page asked for
// content from the network, the web view, and beside it the marked scroller that scrolls the
// page (the page's own scroll bars are off) and carries one mark per hit. The web view, and
// with it WebEngine's profile, is made when the first web page is shown, never before.
// Owned by the preview pane; main thread only.
#pragma once

#include <QWidget>

class JVMarkedScroller;
class MoreWebView;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QUrl;
class WebHitHighlighter;

class WebPreviewHolder : public QWidget {
  Q_OBJECT
public:
  explicit WebPreviewHolder(QWidget* parent = nullptr);

  // The web view, made on first use.
  MoreWebView* webView();
  // The web view when one was made, else null.
  MoreWebView* existingWebView() const { return mView; }
  WebHitHighlighter* highlighter() const { return mHighlighter; }
  JVMarkedScroller* scroller() const { return mScroller; }

  // Shows the local file `path`.
  void showFile(const QString& path);
  // Shows the page at `url` (a link file's address; remote content waits for the user).
  void showURL(const QUrl& url);
  // Forgets the shown page and its hits.
  void clear();
  // "3 of 120" beside the buttons; the buttons follow what can be reached.
  void showOccurrence(int current, int count);

  QToolButton* nextButton() const { return mNext; }
  QToolButton* previousButton() const { return mPrevious; }
  QWidget* remoteContentBar() const { return mRemoteBar; }
  QToolButton* loadRemoteContentButton() const { return mLoadRemote; }

signals:
  // The shown page finished loading (also after Back, Forward or a link).
  void pageLoaded(bool ok);
  void nextOccurrenceRequested();
  void previousOccurrenceRequested();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void updateScroller();
  void updateHistoryButtons();

  QHBoxLayout* mViewRow;
  MoreWebView* mView = nullptr;
  JVMarkedScroller* mScroller;
  WebHitHighlighter* mHighlighter;
  QToolButton *mBack, *mForward, *mPrevious, *mNext, *mLoadRemote;
  QLabel* mPosition;
  QWidget* mRemoteBar;
  bool mScrollingPage = false;  // the scroller follows the page: its value change is not sent back
};
