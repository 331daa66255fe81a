#include "preview/MoreWebView.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtConcurrent>
#include <algorithm>
#include <array>

#include "RemoteContentBlocker.h"
#include "WebPageExport.h"
#include "WebPageScripts.h"

namespace {
// The zoom factors a step goes through (WebEngine's own range is 0.25 to 5).
constexpr std::array<double, 17> kZoomSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
constexpr double kZoomSlack = 0.001;

QWebEngineProfile* sProfile = nullptr;
}  // namespace

MoreWebView::MoreWebView(QWidget* parent) : QWebEngineView(parent) {
  setAccessibleName(QCoreApplication::translate("PreviewController", "Web Preview"));
  // A file dropped on a web view would replace the document the preview shows.
  setAcceptDrops(false);
  // The pages go before the profile, which the application's end deletes; the windows that
  // hold the views may only go after it.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &MoreWebView::releasePage);
  replacePage();
}

MoreWebView::~MoreWebView() { releasePage(); }

void MoreWebView::releasePage() {
  mDestroying = true;  // answers of scripts that the page's end delivers are dropped
  delete mPage;
}

QWebEngineProfile* MoreWebView::previewProfile() {
  if (!sProfile) {
    // WebEngine hands its pages to the desktop's accessibility bus only when asked to (it is
    // read as WebEngine starts, with the first profile): screen readers read the page's text.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
      qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    sProfile = new QWebEngineProfile(qApp);  // no storage name: off the record
    QWebEngineSettings* settings = sProfile->settings();
    // A previewed file's own scripts could read other local files; the preview's run apart.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // Remote requests reach the page's RemoteContentBlocker, which refuses them and says so
    // (refused by this setting instead, they would go unnoticed and could not be allowed).
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The preview's marked scroller is the page's scroll bar.
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    settings->setDefaultTextEncoding("UTF-8");
  }
  return sProfile;
}

void MoreWebView::replacePage() {
  QWebEnginePage* old = mPage;
  auto* page = new QWebEnginePage(previewProfile(), this);
  mPage = page;
  mBlocker = new RemoteContentBlocker(page);
  page->setUrlRequestInterceptor(mBlocker);
  mRemoteBlocked = false;
  connect(mBlocker, &RemoteContentBlocker::remoteContentBlocked, this, [this] {
    const bool first = !mRemoteBlocked;
    mRemoteBlocked = true;
    if (first) emit remoteContentBlocked();
  });
  connect(page, &QWebEnginePage::scrollPositionChanged, this, &MoreWebView::scrollPositionChanged);
  connect(page, &QWebEnginePage::contentsSizeChanged, this, &MoreWebView::contentsSizeChanged);
  setPage(page);
  delete old;
}

void MoreWebView::loadLocalFile(const QString& path) {
  replacePage();
  mPage->load(QUrl::fromLocalFile(path));
}

void MoreWebView::loadURL(const QUrl& url) {
  replacePage();
  mPage->load(url);
}

void MoreWebView::clear() {
  // An empty page stays: a page costs WebEngine a frame of its own.
  if (!mPage || (mPage->url().isEmpty() && mPage->history()->count() == 0 && !mRemoteBlocked)) return;
  replacePage();
}

bool MoreWebView::remoteContentAllowed() const { return mBlocker && mBlocker->remoteContentAllowed(); }

void MoreWebView::loadRemoteContent() {
  if (!mBlocker) return;
  mBlocker->setRemoteContentAllowed(true);
  mRemoteBlocked = false;
  if (mPage) mPage->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

bool MoreWebView::canZoomIn() const { return mPage && mPage->zoomFactor() < kZoomSteps.back() - kZoomSlack; }
bool MoreWebView::canZoomOut() const { return mPage && mPage->zoomFactor() > kZoomSteps.front() + kZoomSlack; }

void MoreWebView::stepZoom(int direction) {
  if (!mPage) return;
  const double now = mPage->zoomFactor();
  if (direction > 0) {
    auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [now](double z) { return z > now + kZoomSlack; });
    if (next != kZoomSteps.end()) mPage->setZoomFactor(*next);
  } else {
    auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [now](double z) { return z < now - kZoomSlack; });
    if (next != kZoomSteps.rend()) mPage->setZoomFactor(*next);
  }
}

void MoreWebView::zoomIn() { stepZoom(+1); }
void MoreWebView::zoomOut() { stepZoom(-1); }
void MoreWebView::zoomActualSize() {
  if (mPage) mPage->setZoomFactor(1.0);
}

int MoreWebView::pinchZoomSteps(double& scale, double magnification, bool canZoomIn, bool canZoomOut) {
  scale = std::max(0.1, scale + magnification);
  if (scale <= 1.0 / kPinchStep) {
    scale *= kPinchStep;
    return canZoomOut ? -1 : 0;
  }
  if (scale >= kPinchStep) {
    scale /= kPinchStep;
    return canZoomIn ? 1 : 0;
  }
  return 0;
}

// The page's widget is made by WebEngine inside the view; its pinch gestures zoom in steps.
void MoreWebView::childEvent(QChildEvent* event) {
  QWebEngineView::childEvent(event);
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool MoreWebView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::BeginNativeGesture) mMagnificationGestureScaleFactor = 1.0;
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      const int steps = pinchZoomSteps(mMagnificationGestureScaleFactor, gesture->value(), canZoomIn(), canZoomOut());
      if (steps) stepZoom(steps);
      return true;
    }
  }
  return QWebEngineView::eventFilter(watched, event);
}

// The preview's own menu: WebEngine's default one offers saving, page source and new windows,
// which a preview has nowhere to put.
void MoreWebView::contextMenuEvent(QContextMenuEvent* event) {
  if (!mPage) return;
  QMenu menu(this);
  for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload})
    menu.addAction(mPage->action(action));
  menu.addSeparator();
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  if (request && !request->linkUrl().isEmpty()) menu.addAction(mPage->action(QWebEnginePage::CopyLinkToClipboard));
  menu.addAction(mPage->action(QWebEnginePage::Copy));
  menu.addAction(mPage->action(QWebEnginePage::SelectAll));
  menu.exec(event->globalPos());
}

void MoreWebView::goBackForward(int segment) {
  if (!mPage) return;
  mPage->triggerAction(segment == 0 ? QWebEnginePage::Back : QWebEnginePage::Forward);
}

void MoreWebView::findString(const QString& text, bool backwards) {
  if (mPage) mPage->findText(text, backwards ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void MoreWebView::useSelectionForFind() {
  const QString selection = mPage ? mPage->selectedText() : QString();
  if (selection.isEmpty()) return;
  if (QApplication::clipboard()->supportsFindBuffer())
    QApplication::clipboard()->setText(selection, QClipboard::FindBuffer);
  emit searchStringChosen(selection);
}

void MoreWebView::printDocument() {
  auto* printer = new QPrinter(QPrinter::HighResolution);
  QPrintDialog dialog(printer, this);
  if (dialog.exec() != QDialog::Accepted) {
    delete printer;
    return;
  }
  printTo(printer);
  // After printTo's own handler, which gives the printer its margins back.
  connect(
      this, &QWebEngineView::printFinished, this, [printer] { delete printer; }, Qt::SingleShotConnection);
}

void MoreWebView::printTo(QPrinter* printer) {
  const QMarginsF own = printer->pageLayout().margins(QPageLayout::Point);
  printer->setPageMargins(QMarginsF(kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints),
                          QPageLayout::Point);
  connect(
      this, &QWebEngineView::printFinished, this, [printer, own] { printer->setPageMargins(own, QPageLayout::Point); },
      Qt::SingleShotConnection);
  print(printer);
}

void MoreWebView::runPreviewScript(const QString& script, const std::function<void(const QVariant&)>& done) {
  if (!mPage || mDestroying) return;
  QPointer<QWebEnginePage> shown = mPage;
  QPointer<MoreWebView> self = this;
  mPage->runJavaScript(script, WebPageScripts::worldId(), [self, shown, done](const QVariant& result) {
    if (done && self && !self->mDestroying && shown && shown == self->mPage) done(result);
  });
}

void MoreWebView::requestText() {
  runPreviewScript(WebPageScripts::pageText(), [this](const QVariant& text) { emit textReady(text.toString()); });
}

void MoreWebView::exportDocumentWithHighlights(const QString& path) {
  runPreviewScript(WebPageScripts::exportDocument(), [this, path](const QVariant& html) {
    if (html.typeId() != QMetaType::QString) {
      emit exportFinished(path, false);
      return;
    }
    // The file is written off the main thread; the view says when it is done.
    auto* writing = new QFutureWatcher<bool>(this);
    connect(writing, &QFutureWatcher<bool>::finished, this, [this, writing, path] {
      emit exportFinished(path, writing->result());
      writing->deleteLater();
    });
    writing->setFuture(QtConcurrent::run(&WebPageExport::write, path, html.toString()));
  });
}
