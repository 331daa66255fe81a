#include "preview/MorePDFView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "PdfViewAccessible.h"
#include "PdfViewMenu.h"
#include "preview/PdfPageRenderer.h"
#include "preview/PreviewPrinting.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

constexpr double kMinimumScale = 0.1, kMaximumScale = 16.0;
constexpr int kPagesAround = 2;  // rendered beyond those in sight, each way
}  // namespace

MorePDFView::MorePDFView(QWidget* parent) : QAbstractScrollArea(parent), mRenderer(new PdfPageRenderer(this)) {
  PdfViewAccessible::install();
  setAccessibleName(Tr("PDF Preview"));
  setFocusPolicy(Qt::StrongFocus);
  mCache.setMaxCost(int(kCacheBytes >> 10));
  mRenderTimer.setSingleShot(true);
  mRenderTimer.setInterval(0);
  connect(&mRenderTimer, &QTimer::timeout, this, &MorePDFView::requestPages);
  connect(mRenderer, &PdfPageRenderer::pageRendered, this, &MorePDFView::pageRendered);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  setDefaultsName(QString());
}

MorePDFView::~MorePDFView() = default;

void MorePDFView::setDocument(const PdfFile& file) {
  clear();
  mPath = file.path;
  mBytes = file.bytes;
  mPageSizes = file.pageSizes;
  mOptions.currentPage = 0;
  mRenderer->setDocument(file.bytes);
  relayout();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue((horizontalScrollBar()->maximum()) / 2);
}

void MorePDFView::printDocument() {
  if (mBytes.isEmpty()) return;
  std::unique_ptr<QPrinter> printer(PreviewPrinting::choosePrinter(this));
  if (printer) printTo(printer.get());
}

bool MorePDFView::printTo(QPrinter* printer) const { return PreviewPrinting::printPdf(mBytes, printer); }

void MorePDFView::clear() {
  mPath.clear();
  mBytes.clear();
  mPageSizes.clear();
  mPageTexts.clear();
  mCache.clear();
  mShownPages.clear();
  mHighlights.clear();
  mCurrent = {-1, {}, {}};
  mOptions.rotation = 0;  // a turn is for the document it was made on
  mLastCurrentPage = -1;
  mRenderer->setDocument({});
  relayout();
}

// ---- settings ----

QString MorePDFView::name(const QString& setting) const { return QString("PDF%1%2").arg(mDefaultsName, setting); }

void MorePDFView::setDefaultsName(const QString& defaultsName) {
  mDefaultsName = defaultsName;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.registerDefaults({
      {name("UsePhysicalScreenResolution").toStdString(), CPropertyList::Bool(true)},
      {name("AutoScales").toStdString(), CPropertyList::Bool(true)},
      {name("ScaleFactor").toStdString(), CPropertyList::Real(1.0)},
      {name("DisplayPageBreaks").toStdString(), CPropertyList::Bool(false)},
      {name("DisplayMode").toStdString(), CPropertyList::Integer(PdfPageLayout::kSinglePageContinuous)},
      {name("DisplaysAsBook").toStdString(), CPropertyList::Bool(false)},
      {name("DisplayBox").toStdString(), CPropertyList::Integer(kCropBox)},
  });
  mUsePhysicalScreenResolution = defaults.boolForKey(name("UsePhysicalScreenResolution"));
  mCurrentScreenDPI = screenDPI();
  mAutoScales = defaults.boolForKey(name("AutoScales"));
  const double scale = defaults.doubleForKey(name("ScaleFactor"));
  mVisibleScale = scale > 0 ? std::clamp(scale, kMinimumScale, kMaximumScale) : 1.0;
  mOptions.pageBreaks = defaults.boolForKey(name("DisplayPageBreaks"));
  mOptions.mode = PdfPageLayout::DisplayMode(std::clamp<int64_t>(defaults.integerForKey(name("DisplayMode")), 0, 3));
  mOptions.book = defaults.boolForKey(name("DisplaysAsBook"));
  mDisplayBox = DisplayBox(std::clamp<int64_t>(defaults.integerForKey(name("DisplayBox")), 0, 4));
  relayout();
}

void MorePDFView::saveDefaults() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool(name("UsePhysicalScreenResolution"), mUsePhysicalScreenResolution);
  defaults.setBool(name("AutoScales"), mAutoScales);
  defaults.setObject(name("ScaleFactor"), CPropertyList::Real(float(visibleScaleFactor())));
  defaults.setBool(name("DisplayPageBreaks"), mOptions.pageBreaks);
  defaults.setInteger(name("DisplayMode"), mOptions.mode);
  defaults.setBool(name("DisplaysAsBook"), mOptions.book);
  defaults.setInteger(name("DisplayBox"), mDisplayBox);
}

// ---- scale ----

double MorePDFView::screenDPI() const {
  const QScreen* screen = window() && window()->windowHandle() ? window()->windowHandle()->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return 72.0;
  const double millimetres = screen->physicalSize().width();
  if (millimetres <= 0) return 72.0;
  return screen->geometry().width() / (millimetres / 25.4);
}

double MorePDFView::visibleScaleFactor() const {
  return mUsePhysicalScreenResolution ? mPixelsPerPoint / mCurrentScreenDPI * 72.0 : mPixelsPerPoint;
}

void MorePDFView::setVisibleScaleFactor(double scale) {
  mCurrentScreenDPI = screenDPI();
  mVisibleScale = std::clamp(scale, kMinimumScale, kMaximumScale);
  mAutoScales = false;
  relayout();
}

void MorePDFView::setAutoScales(bool on) {
  mAutoScales = on;
  relayout();
}

void MorePDFView::setUsePhysicalScreenResolution(bool on) {
  mUsePhysicalScreenResolution = on;
  reapplyScale();
}

// The pages are laid out anew at the same visible scale (after a turn or a change of
// resolution).
void MorePDFView::reapplyScale() {
  if (mAutoScales) relayout();
  else setVisibleScaleFactor(mVisibleScale);
}

void MorePDFView::screenMayHaveChanged() {
  if (!mUsePhysicalScreenResolution || mAutoScales || screenDPI() == mCurrentScreenDPI) return;
  setVisibleScaleFactor(mVisibleScale);  // the document keeps its real size on the new screen
}

// ---- commands ----

void MorePDFView::zoomIn() {
  setVisibleScaleFactor(visibleScaleFactor() * kZoomStep);
  saveDefaults();
}

void MorePDFView::zoomOut() {
  setVisibleScaleFactor(visibleScaleFactor() / kZoomStep);
  saveDefaults();
}

void MorePDFView::zoomActualSize() {
  setVisibleScaleFactor(1.0);
  saveDefaults();
}

void MorePDFView::zoomToFit() {
  setAutoScales(true);
  mVisibleScale = visibleScaleFactor();  // the fitting scale stays when the view is resized
  mAutoScales = false;
  relayout();
  saveDefaults();
}

void MorePDFView::toggleAutoScales() {
  if (mAutoScales) {
    mVisibleScale = visibleScaleFactor();
    setAutoScales(false);
  } else {
    setAutoScales(true);
  }
  saveDefaults();
}

void MorePDFView::togglePhysicalScreenResolution() {
  setUsePhysicalScreenResolution(!mUsePhysicalScreenResolution);
  saveDefaults();
}

void MorePDFView::setDisplayMode(PdfPageLayout::DisplayMode mode) {
  mOptions.currentPage = std::max(0, actualCurrentPage());
  mOptions.mode = mode;
  relayout();
  goToPage(mOptions.currentPage);
}

void MorePDFView::displaySinglePages() {
  const bool continuous =
      mOptions.mode == PdfPageLayout::kSinglePageContinuous || mOptions.mode == PdfPageLayout::kTwoUpContinuous;
  setDisplayMode(continuous ? PdfPageLayout::kSinglePageContinuous : PdfPageLayout::kSinglePage);
  saveDefaults();
}

void MorePDFView::displayFacingPages() {
  const bool continuous =
      mOptions.mode == PdfPageLayout::kSinglePageContinuous || mOptions.mode == PdfPageLayout::kTwoUpContinuous;
  setDisplayMode(continuous ? PdfPageLayout::kTwoUpContinuous : PdfPageLayout::kTwoUp);
  saveDefaults();
}

void MorePDFView::displayContinuous() {
  static constexpr PdfPageLayout::DisplayMode kToggled[] = {PdfPageLayout::kSinglePageContinuous,
                                                            PdfPageLayout::kSinglePage, PdfPageLayout::kTwoUpContinuous,
                                                            PdfPageLayout::kTwoUp};
  setDisplayMode(kToggled[mOptions.mode]);
  saveDefaults();
}

void MorePDFView::setDisplaysAsBook(bool on) {
  mOptions.book = on;
  relayout();
}

void MorePDFView::toggleBookMode() {
  setDisplaysAsBook(!mOptions.book);
  saveDefaults();
}

void MorePDFView::setDisplaysPageBreaks(bool on) {
  mOptions.pageBreaks = on;
  relayout();
}

void MorePDFView::togglePageBreaks() {
  setDisplaysPageBreaks(!mOptions.pageBreaks);
  saveDefaults();
}

void MorePDFView::setDisplayBox(DisplayBox box) {
  mDisplayBox = box;
  saveDefaults();
}

// A turn holds for the document in memory only: it is not saved.
void MorePDFView::rotateLeft() {
  mOptions.rotation = (mOptions.rotation + 270) % 360;
  mCache.clear();
  reapplyScale();
}

void MorePDFView::rotateRight() {
  mOptions.rotation = (mOptions.rotation + 90) % 360;
  mCache.clear();
  reapplyScale();
}

void MorePDFView::goToOtherPage() {
  if (pageCount() == 0) return;
  auto* prompt = new QInputDialog(this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->setWindowTitle(Tr("Go to Page"));
  prompt->setLabelText(Tr("Page number (1 to %1):").arg(pageCount()));
  prompt->setTextValue(QString::number(actualCurrentPage() + 1));
  if (auto* field = prompt->findChild<QLineEdit*>()) field->setAccessibleName(Tr("Page number"));
  prompt->setWindowModality(Qt::WindowModal);
  connect(prompt, &QInputDialog::textValueSelected, this, [this](const QString& text) { goToPageFromField(text); });
  prompt->open();
}

void MorePDFView::zoomToPrompt() {
  auto* prompt = new QInputDialog(this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->setWindowTitle(Tr("Zoom"));
  prompt->setLabelText(Tr("Zoom (percent):"));
  prompt->setTextValue(QString::number(qRound(visibleScaleFactor() * 100)));
  if (auto* field = prompt->findChild<QLineEdit*>()) field->setAccessibleName(Tr("Zoom percentage"));
  prompt->setWindowModality(Qt::WindowModal);
  connect(prompt, &QInputDialog::textValueSelected, this, [this](const QString& text) { zoomToField(text); });
  prompt->open();
}

bool MorePDFView::goToPageFromField(const QString& text) {
  bool number = false;
  const int page = text.trimmed().toInt(&number);
  if (!number || page < 1 || page > pageCount()) {
    QApplication::beep();
    return false;
  }
  goToPage(page - 1);
  return true;
}

bool MorePDFView::zoomToField(const QString& text) {
  bool number = false;
  const double percent = QLocale().toDouble(text.trimmed().remove('%'), &number);
  if (!number || percent < 0) {
    QApplication::beep();
    return false;
  }
  if (percent == 0) return false;
  setVisibleScaleFactor(percent / 100.0);
  saveDefaults();
  return true;
}

// ---- layout and navigation ----

void MorePDFView::relayout() {
  // The reading position is kept: the same place of the page at the top of the view.
  int anchor = -1;
  double fraction = 0;
  const QRectF before = mLayout.pageRect(actualCurrentPage());
  if (!before.isEmpty()) {
    anchor = actualCurrentPage();
    fraction = (verticalScrollBar()->value() - before.top()) / before.height();
  }
  const double width = viewport()->width();
  mOptions.viewportWidth = width;
  if (mAutoScales) mPixelsPerPoint = PdfPageLayout::fitScale(mPageSizes, mOptions, width);
  else mPixelsPerPoint = mVisibleScale * (mUsePhysicalScreenResolution ? mCurrentScreenDPI / 72.0 : 1.0);
  mOptions.pixelsPerPoint = mPixelsPerPoint;
  mLayout = PdfPageLayout(mPageSizes, mOptions);
  const QSizeF size = mLayout.documentSize();
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) - viewport()->width()));
  const QRectF after = mLayout.pageRect(anchor);
  if (!after.isEmpty()) verticalScrollBar()->setValue(int(after.top() + fraction * after.height()));
  viewport()->update();
  scheduleRendering();
  emit layoutChanged();
}

int MorePDFView::actualCurrentPage() const {
  if (pageCount() == 0) return -1;
  const QPointF centre(horizontalScrollBar()->value() + viewport()->width() / 2.0,
                       verticalScrollBar()->value() + viewport()->height() / 2.0);
  int nearest = -1;
  double best = 0;
  for (int i = 0; i < pageCount(); ++i) {
    const QRectF r = mLayout.pageRect(i);
    if (r.isEmpty()) continue;
    const double dy = centre.y() < r.top()      ? r.top() - centre.y()
                      : centre.y() > r.bottom() ? centre.y() - r.bottom()
                                                : 0;
    const double dx = centre.x() < r.left()    ? r.left() - centre.x()
                      : centre.x() > r.right() ? centre.x() - r.right()
                                               : 0;
    const double distance = dx * dx + dy * dy;
    if (nearest < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
    if (r.top() > centre.y() && distance > best) break;
  }
  return nearest;
}

void MorePDFView::goToPage(int page) {
  if (page < 0 || page >= pageCount()) return;
  if (mLayout.pageRect(page).isEmpty()) {  // another row, in a mode that shows one at a time
    mOptions.currentPage = mLayout.rowStart(page);
    relayout();
  }
  const double gap = mOptions.pageBreaks ? PdfPageLayout::kGap : 0.0;
  verticalScrollBar()->setValue(int(mLayout.pageRect(page).top() - gap));
  noteCurrentPage();
}

void MorePDFView::scrollToPageRect(int page, const QRectF& rect, int topOffset) {
  if (page < 0 || page >= pageCount()) return;
  if (mLayout.pageRect(page).isEmpty()) goToPage(page);
  const QRectF target = mLayout.mapFromPage(page, rect);
  if (target.isNull()) return;
  verticalScrollBar()->setValue(int(target.top()) - topOffset);
  if (target.left() < horizontalScrollBar()->value() ||
      target.right() > horizontalScrollBar()->value() + viewport()->width())
    horizontalScrollBar()->setValue(int(target.center().x() - viewport()->width() / 2.0));
  noteCurrentPage();
}

int64_t MorePDFView::documentLocation(int page, const QRectF& rect) const {
  const QRectF target = mLayout.mapFromPage(page, rect);
  if (mLayout.pageRect(page).isEmpty()) return -1;
  return int64_t(target.isNull() ? mLayout.pageRect(page).top() : target.center().y());
}

void MorePDFView::noteCurrentPage() {
  const int page = actualCurrentPage();
  if (page == mLastCurrentPage) return;
  mLastCurrentPage = page;
  emit currentPageChanged(page);
}

// ---- hits ----

void MorePDFView::addHighlights(const QList<QPair<int, QRectF>>& rects, const QList<QColor>& colors) {
  for (qsizetype i = 0; i < rects.size(); ++i)
    mHighlights.append({rects[i].first, rects[i].second, i < colors.size() ? colors[i] : QColor(Qt::yellow)});
  viewport()->update();
}

void MorePDFView::clearHighlights() {
  mHighlights.clear();
  mCurrent = {-1, {}, {}};
  viewport()->update();
}

void MorePDFView::setCurrentHighlight(int page, const QRectF& rect) {
  mCurrent = {page, rect, palette().color(QPalette::Highlight)};
  viewport()->update();
}

void MorePDFView::setPageTexts(const QStringList& texts) {
  mPageTexts = texts;
  QAccessibleEvent changed(this, QAccessible::TextUpdated);
  QAccessible::updateAccessibility(&changed);
}

QString MorePDFView::currentPageText() const {
  const int page = actualCurrentPage();
  return page >= 0 && page < mPageTexts.size() ? mPageTexts[page] : QString();
}

// ---- find ----

void MorePDFView::customPerformFindPanelAction(int tag) {
  if (tag != kUseSelectionForFindTag) {
    emit findPanelActionRequested(tag);
    return;
  }
  const QString text = selectedText();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text, QClipboard::FindBuffer);
  emit findStringChosen(text);
}

bool MorePDFView::validateFindPanelAction(int tag) const {
  return tag == kUseSelectionForFindTag ? !selectedText().isEmpty()
                                        : receivers(SIGNAL(findPanelActionRequested(int))) > 0;
}

// ---- rendering ----

double MorePDFView::renderDpi(int page) const {
  const double dpi = mPixelsPerPoint * 72.0 * devicePixelRatioF();
  // A page is rendered whole: at a high zoom its image would take more memory than the whole
  // cache, so it is rendered finer no further and drawn enlarged.
  const QSizeF points = page >= 0 && page < pageCount() ? mPageSizes[page] : QSizeF();
  const double bytesPerDpi2 = points.width() / 72.0 * points.height() / 72.0 * 4;
  if (bytesPerDpi2 <= 0) return dpi;
  return std::min(dpi, std::sqrt(double(kPageImageBytes) / bytesPerDpi2));
}

qint64 MorePDFView::renderedBytes(int page) const {
  const Rendered* rendered = mCache.object(page);
  return rendered ? rendered->image.sizeInBytes() : 0;
}

bool MorePDFView::pageIsRendered(int page) const {
  const Rendered* rendered = mCache.object(page);
  return rendered && rendered->rotation == mOptions.rotation && std::abs(rendered->dpi - renderDpi(page)) < 0.01;
}

void MorePDFView::scheduleRendering() {
  if (pageCount() > 0) mRenderTimer.start();
}

void MorePDFView::requestPages() {
  const QRectF sight(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                     viewport()->height());
  const QVector<int> visible = mLayout.pagesIn(sight);
  if (visible.isEmpty()) return;
  QVector<int> wanted = visible;
  for (int i = 1; i <= kPagesAround; ++i) {
    if (visible.last() + i < pageCount()) wanted << visible.last() + i;
    if (visible.first() - i >= 0) wanted << visible.first() - i;
  }
  QVector<PdfPageRenderer::Request> requests;
  for (int page : wanted)
    if (!pageIsRendered(page)) requests.append({page, renderDpi(page), mOptions.rotation});
  mRenderer->want(requests);
}

void MorePDFView::pageRendered(int page, double dpi, int rotation, const QImage& image) {
  if (image.isNull() || page < 0 || page >= pageCount()) return;
  if (pageIsRendered(page) && std::abs(dpi - renderDpi(page)) >= 0.01) return;  // an older wish
  auto* rendered = new Rendered{image, dpi, rotation};
  rendered->image.setDevicePixelRatio(devicePixelRatioF());
  mCache.insert(page, rendered, int(std::max<qsizetype>(1, image.sizeInBytes() >> 10)));
  viewport()->update();
}

void MorePDFView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  const QRectF sight(-offset, QSizeF(viewport()->size()));
  QList<int> newlyShown;
  for (int page : mLayout.pagesIn(sight)) {
    const QRectF target = mLayout.pageRect(page).translated(offset);
    painter.fillRect(target, Qt::white);
    const Rendered* rendered = mCache.object(page);
    if (rendered && rendered->rotation == mOptions.rotation) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform, !pageIsRendered(page));
      painter.drawImage(target, rendered->image);
      if (pageIsRendered(page) && !mShownPages.contains(page)) {
        mShownPages.insert(page);
        newlyShown << page;
      }
    }
    // The hits: coloured as a highlighter pen colours paper, the text stays readable.
    painter.save();
    painter.setClipRect(target);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const Highlight& h : mHighlights)
      if (h.page == page) painter.fillRect(mLayout.mapFromPage(page, h.rect).translated(offset), h.color);
    painter.restore();
    // A hairline round each page: without page breaks the pages still read as sheets.
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.drawRect(target.adjusted(0, 0, -1, -1));
    if (mCurrent.page == page && !mCurrent.rect.isEmpty()) {
      const QRectF r = mLayout.mapFromPage(page, mCurrent.rect).translated(offset).adjusted(-2, -2, 2, 2);
      QColor fill = mCurrent.color;
      fill.setAlphaF(0.35f);
      painter.fillRect(r, fill);
      painter.setPen(QPen(mCurrent.color, 2));
      painter.drawRect(r);
    }
  }
  if (!newlyShown.isEmpty())
    QTimer::singleShot(0, this, [this, newlyShown] {
      for (int page : newlyShown) emit pageShown(page);
    });
}

void MorePDFView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void MorePDFView::scrollContentsBy(int, int) {
  viewport()->update();
  scheduleRendering();
  noteCurrentPage();
}

void MorePDFView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (QWindow* handle = window()->windowHandle())
    connect(handle, &QWindow::screenChanged, this, &MorePDFView::screenMayHaveChanged, Qt::UniqueConnection);
  screenMayHaveChanged();
  scheduleRendering();
}

void MorePDFView::keyPressEvent(QKeyEvent* event) {
  // One row at a time: paging past the end of the row shown goes to the next one.
  const bool oneRow = mOptions.mode == PdfPageLayout::kSinglePage || mOptions.mode == PdfPageLayout::kTwoUp;
  const int step = mOptions.mode == PdfPageLayout::kTwoUp ? 2 : 1;
  QScrollBar* bar = verticalScrollBar();
  if (oneRow && event->key() == Qt::Key_PageDown && bar->value() == bar->maximum()) {
    goToPage(std::min(pageCount() - 1, mLayout.rowStart(actualCurrentPage()) + step));
    return;
  }
  if (oneRow && event->key() == Qt::Key_PageUp && bar->value() == bar->minimum() && actualCurrentPage() > 0) {
    goToPage(std::max(0, mLayout.rowStart(actualCurrentPage()) - step));
    return;
  }
  if (event->matches(QKeySequence::ZoomIn)) return zoomIn();
  if (event->matches(QKeySequence::ZoomOut)) return zoomOut();
  QAbstractScrollArea::keyPressEvent(event);
}

void MorePDFView::contextMenuEvent(QContextMenuEvent* event) {
  PdfViewMenu menu(this);
  menu.exec(event->globalPos());
}
