/*
 * Shows the pages of a PDF in a scroll area and keeps the reader's place when their size or
 * arrangement changes. Most changes of document, scale, options or view size lead to relayout,
 * which gets the pixels per point from mScale, builds mLayout anew and sets the scroll ranges.
 * Page rectangles are in pixels of the whole document, and paintEvent shifts them by the scroll
 * values. Page images come from mImages, whose arrival signal repaints the view. Scrolling
 * schedules rendering and reports a new current page.
 */
#include "preview/MorePDFView.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "PdfViewAccessible.h"
#include "PdfViewMenu.h"
#include "preview/PdfFindRouting.h"
#include "preview/PdfPageImages.h"
#include "preview/PdfViewCommands.h"
#include "preview/PdfViewScale.h"
#include "preview/PreviewPrinting.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

// A length of the laid-out pages in whole pixels: the rounding error of a page fitted to the
// view's width does not make it a pixel wider than the view (and a scroll bar appear).
int WholePixels(double length) { return int(std::ceil(length - 1e-6)); }

}  // namespace

MorePDFView::MorePDFView(QWidget* parent)
    : QAbstractScrollArea(parent),
      mScale(new PdfViewScale(this)),
      mImages(new PdfPageImages(this)),
      mCommands(new PdfViewCommands(this)),
      mFindRouting(new PdfFindRouting(this)),
      mHits(this, viewport()) {
  PdfViewAccessible::install();
  setAccessibleName(Tr("PDF Preview"));
  setFocusPolicy(Qt::StrongFocus);
  connect(mScale, &PdfViewScale::changed, this, &MorePDFView::relayout);
  connect(mImages, &PdfPageImages::pageArrived, viewport(), qOverload<>(&QWidget::update));
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  // Ends in a relayout, so it must come after the helpers are made and connected.
  setDefaultsName(QString());
}

MorePDFView::~MorePDFView() = default;

// clear emits documentChanged with an empty file first, so listeners hear of the old document's
// end before the new one is announced.
void MorePDFView::setDocument(const PdfFile& file) {
  clear();
  mDocument = file;
  mOptions.currentPage = 0;
  mImages->setDocument(file.bytes);
  relayout();
  verticalScrollBar()->setValue(0);
  // Pages wider than the view start out centred.
  horizontalScrollBar()->setValue((horizontalScrollBar()->maximum()) / 2);
  emit documentChanged(file);
}

void MorePDFView::printDocument() {
  if (mDocument.bytes.isEmpty()) return;
  // Takes ownership of the printer; a null one means that nothing is printed.
  std::unique_ptr<QPrinter> printer(PreviewPrinting::choosePrinter(this));
  if (printer) printTo(printer.get());
}

bool MorePDFView::printTo(QPrinter* printer) const { return PreviewPrinting::printPdf(mDocument.bytes, printer); }

void MorePDFView::clear() {
  mDocument = PdfFile();
  mPageTexts.clear();
  mImages->setDocument({});
  mHits.clearHighlights();
  mOptions.rotation = 0;  // a turn is for the document it was made on
  // Also the value for no page at all, so scrolling in the empty view signals nothing, while the
  // first page of the next document counts as a change.
  mLastCurrentPage = -1;
  relayout();
  emit documentChanged(PdfFile());
}

// ---- settings ----

void MorePDFView::setDefaultsName(const QString& defaultsName) {
  mDefaults = PdfViewDefaults(defaultsName);
  const PdfDisplaySettings stored = mDefaults.read(PdfViewScale::kMinimumScale, PdfViewScale::kMaximumScale);
  mScale->restore(stored);
  mOptions.pageBreaks = stored.pageBreaks;
  mOptions.mode = stored.mode;
  mOptions.book = stored.book;
  mDisplayBox = stored.displayBox;
  relayout();
}

PdfDisplaySettings MorePDFView::settings() const {
  PdfDisplaySettings now;
  now.usePhysicalScreenResolution = mScale->usePhysicalScreenResolution();
  now.autoScales = mScale->autoScales();
  now.visibleScale = mScale->visibleScaleFactor();
  now.pageBreaks = mOptions.pageBreaks;
  now.mode = mOptions.mode;
  now.book = mOptions.book;
  now.displayBox = mDisplayBox;
  return now;
}

void MorePDFView::saveDefaults() { mDefaults.write(settings()); }

// ---- display ----

void MorePDFView::setDisplayMode(PdfPageLayout::DisplayMode mode) {
  // Read before the mode changes, because the new layout may hold only the row of currentPage. An
  // empty document gives -1, hence the lower bound of 0.
  mOptions.currentPage = std::max(0, actualCurrentPage());
  mOptions.mode = mode;
  relayout();
  goToPage(mOptions.currentPage);
}

void MorePDFView::setDisplaysAsBook(bool on) {
  mOptions.book = on;
  relayout();
}

void MorePDFView::setDisplaysPageBreaks(bool on) {
  mOptions.pageBreaks = on;
  relayout();
}

void MorePDFView::setDisplayBox(DisplayBox box) {
  mDisplayBox = box;
  saveDefaults();
}

// A turn holds for the document in memory only: it is not saved.
void MorePDFView::setRotation(int degrees) {
  mOptions.rotation = degrees;
  // The images at hand show the pages in their former turn.
  mImages->clear();
  mScale->reapply();
}

// ---- layout and navigation ----

void MorePDFView::relayout() {
  // The reading position is kept: the same place of the page at the top of the view.
  int anchor = -1;
  // The share of the page above the view's top edge. For a page at 1000, 800 high, and a scroll
  // value of 1200 it is 0.25; if the page is then at 2000 and 1600 high, the view goes to 2400. It
  // must be taken before mLayout is replaced.
  double fraction = 0;
  const QRectF before = mLayout.pageRect(actualCurrentPage());
  if (!before.isEmpty()) {
    anchor = actualCurrentPage();
    fraction = (verticalScrollBar()->value() - before.top()) / before.height();
  }
  double fit = 0.0;
  if (mScale->autoScales())
    fit = fitToWidth();
  else  // at the user's scale the pages' size does not follow the view's
    setScrollBarPolicies(Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
  // Read only after the scroll bar policies are set, since these change the viewport's width.
  mOptions.viewportWidth = viewport()->width();
  mOptions.pixelsPerPoint = mScale->layOut(fit);
  mLayout = PdfPageLayout(mDocument.pageSizes, mOptions);
  const QSizeF size = mLayout.documentSize();
  verticalScrollBar()->setPageStep(viewport()->height());
  // The range ends where the last view begins: a document 3000 high in a view of 800 scrolls from
  // 0 to 2200.
  verticalScrollBar()->setRange(0, std::max(0, WholePixels(size.height()) - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, std::max(0, WholePixels(size.width()) - viewport()->width()));
  // Empty when there was no page before or the page is not in the new layout; the scroll value is
  // then left alone.
  const QRectF after = mLayout.pageRect(anchor);
  if (!after.isEmpty()) verticalScrollBar()->setValue(int(after.top() + fraction * after.height()));
  viewport()->update();
  // Comes last, when the scroll values have settled which pages are in sight.
  mImages->scheduleRendering();
  emit layoutChanged();
}

// A scroll bar narrows the view, which shrinks the fitted pages, which may make the bar needless
// again. To keep it from flickering on and off, both widths are tried by calculation and the bar
// is then fixed as on or off.
double MorePDFView::fitToWidth() {
  const QMargins margins = viewportMargins();
  // Measured from the whole widget, because the viewport's width already depends on whether the
  // bar is showing now.
  const double fullWidth = width() - 2 * frameWidth() - margins.left() - margins.right();
  const double fullHeight = height() - 2 * frameWidth() - margins.top() - margins.bottom();
  QScrollBar* bar = verticalScrollBar();
  double barWidth = 0;
  if (!style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar)) {
    // What the scroll area gives the bar: its box, and a spacing where the frame surrounds
    // the pages alone.
    barWidth = (bar->parentWidget() ? bar->parentWidget() : bar)->sizeHint().width();
    QStyleOption option;
    option.initFrom(this);
    if (frameShape() != QFrame::NoFrame &&
        style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, this))
      barWidth += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, &option, this);
  }
  // Works on a copy of the options, so a trial leaves mOptions as it is.
  const auto heightAt = [this](double viewWidth) {
    PdfPageLayout::Options options = mOptions;
    options.viewportWidth = viewWidth;
    options.pixelsPerPoint = PdfPageLayout::fitScale(mDocument.pageSizes, options, viewWidth);
    return PdfPageLayout(mDocument.pageSizes, options).documentSize().height();
  };
  // A bar drawn over the pages takes no width: it may come as needed.
  const bool fitsFullWidth = barWidth <= 0 || WholePixels(heightAt(fullWidth)) <= fullHeight;
  // With a width of 600, a bar of 15 and a height of 800, pages 810 high at full width shrink to
  // about 790 at 585. They then fit without a bar, so it stays off, and the narrower width is used
  // for the scale.
  const bool fitsBesideBar = fitsFullWidth || WholePixels(heightAt(fullWidth - barWidth)) <= fullHeight;
  const Qt::ScrollBarPolicy vertical =
      barWidth <= 0 ? Qt::ScrollBarAsNeeded : (fitsBesideBar ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  setScrollBarPolicies(vertical, Qt::ScrollBarAlwaysOff);
  return PdfPageLayout::fitScale(mDocument.pageSizes, mOptions, fitsFullWidth ? fullWidth : fullWidth - barWidth);
}

// Acting only on a real difference also ends the circle in which a policy change resizes the
// viewport and resizeEvent calls relayout again.
void MorePDFView::setScrollBarPolicies(Qt::ScrollBarPolicy vertical, Qt::ScrollBarPolicy horizontal) {
  // Each change lays the scroll area out again, and so lays the pages out again.
  if (verticalScrollBarPolicy() != vertical) setVerticalScrollBarPolicy(vertical);
  if (horizontalScrollBarPolicy() != horizontal) setHorizontalScrollBarPolicy(horizontal);
}

// The page nearest to the middle of the view, or -1 without pages. A page under the middle has
// distance 0, and on a tie the lower index stays. Pages that the current mode does not lay out
// have an empty rectangle and are passed over.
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
    // Relies on pages running from top to bottom: once one starts below the middle and is farther
    // away than the best, the search stops.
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
  // Leaves the gap above the page in sight when page breaks are shown.
  verticalScrollBar()->setValue(int(mLayout.pageRect(page).top() - gap));
  // Needed besides scrollContentsBy, which does not run when the scroll value stays the same. A
  // page already reported is not signalled twice.
  noteCurrentPage();
}

// Places the rectangle topOffset pixels below the view's top edge, as far as the range allows.
// Sideways the view moves only if the rectangle sticks out, and then centres it.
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

// The vertical middle of the rectangle in document pixels. If the rectangle maps to nothing the
// page's top stands in, and a page outside the current layout gives -1.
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

// ---- page texts ----

void MorePDFView::setPageTexts(const QStringList& texts) {
  mPageTexts = texts;
  QAccessibleEvent changed(this, QAccessible::TextUpdated);
  QAccessible::updateAccessibility(&changed);
}

// There may be fewer texts than pages, or none yet, so the index is checked against the list.
QString MorePDFView::currentPageText() const {
  const int page = actualCurrentPage();
  return page >= 0 && page < mPageTexts.size() ? mPageTexts[page] : QString();
}

// ---- drawing ----

void MorePDFView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  // The visible part in document pixels: a scroll value of 300 gives an offset of -300 and a sight
  // that begins at 300.
  const QRectF sight(-offset, QSizeF(viewport()->size()));
  QList<int> newlyShown;
  for (int page : mLayout.pagesIn(sight)) {
    const QRectF target = mLayout.pageRect(page).translated(offset);
    painter.fillRect(target, Qt::white);
    if (const QImage* image = mImages->image(page)) {
      // An image that is not yet the page's own rendering may be stretched to the target, so only
      // that one is smoothed.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, !mImages->pageIsRendered(page));
      painter.drawImage(target, *image);
      if (mImages->noteShown(page)) newlyShown << page;
    }
    // Hits go over the page image but under the outline; the current hit is painted last, above
    // both.
    mHits.paintHits(painter, mLayout, page, offset, target);
    // A hairline round each page: without page breaks the pages still read as sheets.
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    // drawRect draws its right and bottom lines one pixel outside the rectangle, hence the smaller
    // size.
    painter.drawRect(target.adjusted(0, 0, -1, -1));
    mHits.paintCurrent(painter, mLayout, page, offset);
  }
  // The signals wait for the event loop, so that slots do not run in the middle of painting. With
  // this as context, the timer's call is dropped if the view is gone by then.
  if (!newlyShown.isEmpty())
    QTimer::singleShot(0, this, [this, newlyShown] {
      for (int page : newlyShown) emit pageShown(page);
    });
}

void MorePDFView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// The distances are not needed, as paintEvent reads the scroll values itself. Pages that come into
// sight may still lack an image, so rendering is scheduled too.
void MorePDFView::scrollContentsBy(int, int) {
  viewport()->update();
  mImages->scheduleRendering();
  noteCurrentPage();
}

void MorePDFView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // The window handle may not exist before the first show. As this runs at each show, the unique
  // connection keeps the slot from being called several times.
  if (QWindow* handle = window()->windowHandle())
    connect(handle, &QWindow::screenChanged, mScale, &PdfViewScale::screenMayHaveChanged, Qt::UniqueConnection);
  // The window may have come to another screen while the view was hidden, when no signal was
  // connected yet.
  mScale->screenMayHaveChanged();
  mImages->scheduleRendering();
}

void MorePDFView::keyPressEvent(QKeyEvent* event) {
  // One row at a time: paging past the end of the row shown goes to the next one.
  const bool oneRow = mOptions.mode == PdfPageLayout::kSinglePage || mOptions.mode == PdfPageLayout::kTwoUp;
  const int step = mOptions.mode == PdfPageLayout::kTwoUp ? 2 : 1;
  QScrollBar* bar = verticalScrollBar();
  // Only at the end of the row; before that the base class scrolls. A row that fits the view has
  // equal minimum and maximum, so each press turns the page.
  if (oneRow && event->key() == Qt::Key_PageDown && bar->value() == bar->maximum()) {
    goToPage(std::min(pageCount() - 1, mLayout.rowStart(actualCurrentPage()) + step));
    return;
  }
  if (oneRow && event->key() == Qt::Key_PageUp && bar->value() == bar->minimum() && actualCurrentPage() > 0) {
    // From a row starting at page 4, a step of 2 leads to page 2. goToPage shows the top of that
    // row, not its end.
    goToPage(std::max(0, mLayout.rowStart(actualCurrentPage()) - step));
    return;
  }
  if (event->matches(QKeySequence::ZoomIn)) return mCommands->zoomIn();
  if (event->matches(QKeySequence::ZoomOut)) return mCommands->zoomOut();
  QAbstractScrollArea::keyPressEvent(event);
}

void MorePDFView::contextMenuEvent(QContextMenuEvent* event) {
  PdfViewMenu menu(this);
  menu.exec(event->globalPos());
}
