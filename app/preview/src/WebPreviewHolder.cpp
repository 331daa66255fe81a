/*
 * Lays out the web preview: a button bar, a notice about blocked network content, the page, and a
 * scroll bar that carries the hit marks. The web view is made on first use by webView; until then
 * mView is null, and code that only reads it tests for that. Signals from the view lead to
 * updateScroller, which copies the page's size and position into the scroll bar, while moving the
 * bar scrolls the page by script. Changing the page cancels highlighting first. The match buttons
 * only emit requests, and showOccurrence sets what the bar displays.
 */
#include "preview/WebPreviewHolder.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>

#include "WebPageScripts.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreWebView.h"
#include "preview/WebHitHighlighter.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setToolTip(name);
  // The button shows only an arrow, so the name is also what assistive tools can read out.
  button->setAccessibleName(name);
  return button;
}
}  // namespace

WebPreviewHolder::WebPreviewHolder(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  mBack = ArrowButton(this, Qt::LeftArrow, Tr("Back"));
  mForward = ArrowButton(this, Qt::RightArrow, Tr("Forward"));
  mPrevious = ArrowButton(this, Qt::UpArrow, Tr("Previous Match"));
  mNext = ArrowButton(this, Qt::DownArrow, Tr("Next Match"));
  mPosition = new QLabel(this);
  bar->addWidget(mBack);
  bar->addWidget(mForward);
  bar->addSpacing(8);
  bar->addWidget(mPrevious);
  bar->addWidget(mNext);
  bar->addWidget(mPosition);
  bar->addStretch();
  layout->addLayout(bar);

  mRemoteBar = new QWidget(this);
  mRemoteBar->setAutoFillBackground(true);
  mRemoteBar->setBackgroundRole(QPalette::ToolTipBase);
  auto* remote = new QHBoxLayout(mRemoteBar);
  remote->setContentsMargins(6, 3, 6, 3);
  auto* remoteText = new QLabel(Tr("Content from the network was not loaded, to keep this page private."), mRemoteBar);
  remoteText->setForegroundRole(QPalette::ToolTipText);
  mLoadRemote = new QToolButton(mRemoteBar);
  mLoadRemote->setText(Tr("Load Remote Content"));
  mLoadRemote->setAccessibleName(Tr("Load Remote Content"));
  remote->addWidget(remoteText, 1);
  remote->addWidget(mLoadRemote);
  mRemoteBar->hide();
  layout->addWidget(mRemoteBar);

  mViewRow = new QHBoxLayout;
  mViewRow->setContentsMargins(0, 0, 0, 0);
  mViewRow->setSpacing(0);
  mScroller = new JVMarkedScroller(this);
  mScroller->setRange(0, 0);
  mViewRow->addStretch(1);  // the web view takes this place when it is made
  mViewRow->addWidget(mScroller);
  layout->addLayout(mViewRow, 1);

  mHighlighter = new WebHitHighlighter(mScroller, this);

  // The argument gives the direction: 0 goes back, 1 goes forward.
  connect(mBack, &QToolButton::clicked, this, [this] { webView()->goBackForward(0); });
  connect(mForward, &QToolButton::clicked, this, [this] { webView()->goBackForward(1); });
  connect(mNext, &QToolButton::clicked, this, &WebPreviewHolder::nextOccurrenceRequested);
  connect(mPrevious, &QToolButton::clicked, this, &WebPreviewHolder::previousOccurrenceRequested);
  connect(mLoadRemote, &QToolButton::clicked, this, [this] {
    // The notice comes back through remoteContentBlocked if the view reports blocked content
    // again.
    mRemoteBar->hide();
    webView()->loadRemoteContent();
  });
  connect(mScroller, &QScrollBar::valueChanged, this, [this](int value) {
    // Values set by updateScroller come from the page and must not be sent back to it: they are
    // rounded to whole pixels and would disturb the page's own scrolling.
    if (!mScrollingPage && mView) mView->runPreviewScript(WebPageScripts::scrollTo(value));
  });
  // Starts without matches: both match buttons disabled and no position text.
  showOccurrence(-1, 0);
  updateHistoryButtons();
}

// Makes the view and its connections on the first call and returns the same one afterwards.
// Callers that should not bring a view into being use mView instead.
MoreWebView* WebPreviewHolder::webView() {
  if (mView) return mView;
  mView = new MoreWebView(this);
  // takeAt only removes the item from the layout, so it has to be deleted here.
  delete mViewRow->takeAt(0);  // the stretch that kept its place
  mViewRow->insertWidget(0, mView, 1);
  connect(mView, &QWebEngineView::loadFinished, this, [this](bool ok) {
    updateHistoryButtons();
    updateScroller();
    emit pageLoaded(ok);
  });
  connect(mView, &MoreWebView::remoteContentBlocked, mRemoteBar, &QWidget::show);
  connect(mView, &MoreWebView::scrollPositionChanged, this, &WebPreviewHolder::updateScroller);
  connect(mView, &MoreWebView::contentsSizeChanged, this, &WebPreviewHolder::updateScroller);
  return mView;
}

void WebPreviewHolder::showFile(const QString& path) {
  mHighlighter->cancel();
  // Hidden before the load starts, so that a notice raised by the new page is not hidden again.
  mRemoteBar->hide();
  webView()->loadLocalFile(path);
  updateHistoryButtons();
}

void WebPreviewHolder::showURL(const QUrl& url) {
  mHighlighter->cancel();
  mRemoteBar->hide();
  webView()->loadURL(url);
  updateHistoryButtons();
}

void WebPreviewHolder::clear() {
  mHighlighter->cancel();
  mRemoteBar->hide();
  // Goes through mView, since webView would create a view just to empty it.
  if (mView) mView->clear();
  mScroller->setRange(0, 0);
  updateHistoryButtons();
}

void WebPreviewHolder::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The visible height has changed, and with it the page step and the range.
  updateScroller();
}

// The scroller counts in the page's own pixels, as the marks do: the page's sizes are in
// screen pixels, the zoom factor times larger.
void WebPreviewHolder::updateScroller() {
  QWebEnginePage* page = mView ? mView->shownPage() : nullptr;
  if (!page) return;
  const double zoom = page->zoomFactor() > 0 ? page->zoomFactor() : 1.0;
  // With zoom 1.5, a content height of 3000 is 2000 page pixels and a view 900 high shows 600 of
  // them, which makes the range 0 to 1400.
  const double content = page->contentsSize().height() / zoom;
  const double visible = mView->height() / zoom;
  // Set before the range as well as the value, because a smaller range can move the value and emit
  // valueChanged by itself.
  mScrollingPage = true;
  mScroller->setPageStep(std::max(1, int(visible)));
  mScroller->setSingleStep(20);
  // A page shorter than the view would give a negative end; zero leaves nothing to scroll.
  mScroller->setRange(0, std::max(0, int(content - visible)));
  mScroller->setValue(int(page->scrollPosition().y() / zoom));
  mScrollingPage = false;
}

void WebPreviewHolder::updateHistoryButtons() {
  QWebEnginePage* page = mView ? mView->shownPage() : nullptr;
  // Without a view or a page the test stops at the null pointer and the button is disabled.
  mBack->setEnabled(page && page->history()->canGoBack());
  mForward->setEnabled(page && page->history()->canGoForward());
}

// current counts from 0, and a negative value means that no match is chosen yet. With count 5,
// current -1 shows "5 matches" and enables only Next, current 0 shows "1 of 5", and current 4
// enables only Previous. A count of 0 clears the text and disables both.
void WebPreviewHolder::showOccurrence(int current, int count) {
  mPrevious->setEnabled(count > 0 && current > 0);
  mNext->setEnabled(count > 0 && current < count - 1);
  mPosition->setText(count == 0    ? QString()
                     : current < 0 ? Tr("%1 matches").arg(count)
                                   : Tr("%1 of %2").arg(current + 1).arg(count));
}
