#include "preview/PDFThumbnailSheetView.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "PdfPageThumbnailBuilder.h"
#include "PdfPagesModel.h"
#include "preview/MorePDFView.h"
#include "preview/PDFThumbnailItem.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetInput.h"
#include "toolkit/ThumbnailZoom.h"

PDFThumbnailSheetView::PDFThumbnailSheetView(QWidget* parent)
    : ThumbnailSheetView(parent), mPages(new PdfPagesModel(this)) {
  setAccessibleName(QCoreApplication::translate("PreviewTabView", "Page Thumbnails"));
  input()->setAllowsMultipleSelection(false);
  input()->setAllowsEmptySelection(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  requests()->setThumbnailBuilder(std::make_shared<PdfPageThumbnailBuilder>(QByteArray()));
  setModel(mPages);
}

PDFThumbnailSheetView::~PDFThumbnailSheetView() = default;

ThumbnailItem* PDFThumbnailSheetView::createItem(int row) { return new PDFThumbnailItem(this, row); }

void PDFThumbnailSheetView::setPages(const PdfFile& file, bool selectFirst) {
  const bool readable = file.status == PdfFile::kReadable;
  const QVector<QSizeF> sizes = readable ? file.pageSizes : QVector<QSizeF>();
  ++mGeneration;
  requests()->setThumbnailBuilder(std::make_shared<PdfPageThumbnailBuilder>(readable ? file.bytes : QByteArray()));
  double widest = 0;
  for (const QSizeF& size : sizes) widest = std::max(widest, size.width());
  // Thumbnail widths are measured against the widest page: narrower pages are drawn narrower.
  if (widest > 0) zoom()->setLargestOriginalSize(widest);
  mHits.setPageCount(int(sizes.size()));
  mShownPages.clear();
  setDisplayOrder(std::nullopt);
  mPages->setPages(sizes, readable ? file.pageLabels : QStringList());
  filterAndSortVisibleThumbnails();
  if (selectFirst && !sizes.isEmpty()) ThumbnailSheetView::select(true, 0, true, false);
}

int PDFThumbnailSheetView::pageCount() const { return mPages->rowCount(); }
QSizeF PDFThumbnailSheetView::pageSize(int page) const { return mPages->pageSize(page); }
QString PDFThumbnailSheetView::pageLabel(int page) const { return mPages->pageLabel(page); }

void PDFThumbnailSheetView::setOccurrences(const QList<Occurrence>& occurrences) {
  mHits.setOccurrences(occurrences);
  filterAndSortVisibleThumbnails();
  viewport()->update();  // the badges
}

void PDFThumbnailSheetView::filterAndSortVisibleThumbnails() {
  const QList<int> shown = mHits.shownPages(mHidePagesWithNoHit, mSortPagesByHit);
  // Hits arrive in slices while a long document is searched: the cells are laid out again
  // only when the pages shown change, so that the pictures being asked for are not dropped.
  if (shown == mShownPages) return;
  mShownPages = shown;
  setDisplayOrder(shown);
}

QList<int> PDFThumbnailSheetView::shownPages() const {
  QList<int> pages;
  for (int position = 0; position < numberOfRows(); ++position) pages << itemAtPosition(position)->row();
  return pages;
}

void PDFThumbnailSheetView::setHidePagesWithNoHit(bool hide) {
  if (hide == mHidePagesWithNoHit) return;
  mHidePagesWithNoHit = hide;
  filterAndSortVisibleThumbnails();
}

void PDFThumbnailSheetView::setSortPagesByHit(bool sort) {
  if (sort == mSortPagesByHit) return;
  mSortPagesByHit = sort;
  filterAndSortVisibleThumbnails();
}

void PDFThumbnailSheetView::setPDFView(MorePDFView* view) { mPDFView = view; }

MorePDFView* PDFThumbnailSheetView::pdfView() const { return mPDFView; }

void PDFThumbnailSheetView::select(bool select, int row, bool unselectOther, bool scroll) {
  ++mScrollingInAction;
  // A page not shown (hidden for having no hit) is selected without scrolling to its old place.
  ThumbnailSheetView::select(select, row, unselectOther, scroll && positionOfRow(row) >= 0);
  if (select && itemForRow(row) && mDisableScrollTargetPDFView == 0 && mPDFView) mPDFView->goToPage(row);
  --mScrollingInAction;
}

void PDFThumbnailSheetView::selectPage(int page, bool scroll, bool scrollTargetPDFView) {
  // The viewer answers a selection made here: the thumbnail chosen stays selected, even when
  // the viewer, at the end of the document, counts another page as its current one.
  if (mScrollingInAction > 0 || !itemForRow(page)) return;
  if (selection().selectedRow() == page && !scroll) return;
  if (!scrollTargetPDFView) ++mDisableScrollTargetPDFView;
  select(true, page, true, scroll);
  if (!scrollTargetPDFView) --mDisableScrollTargetPDFView;
}
