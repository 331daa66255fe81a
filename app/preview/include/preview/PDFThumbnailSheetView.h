// PDFThumbnailSheetView: the pages of a PDF as a sheet of thumbnails (accessible name "Page
// Thumbnails"), each page with badges counting the hits of each search word on it. The
// sheet can show only the pages with hits (never none: with no hit anywhere every page
// shows) and put the pages with the most hits first. Selecting a thumbnail (click, keys)
// takes its PDF viewer to that page; the viewer's page changes come back through selectPage,
// which never sends the viewer elsewhere. One page is selected at a time, always one once
// chosen; thumbnail widths are kept under "thumbnailsWidth". Page pictures are rendered on the
// sheet's generation threads (PdfPageThumbnailBuilder). Main thread only.
#pragma once

#include <QList>
#include <QPointer>

#include "preview/Occurrence.h"
#include "preview/PdfFile.h"
#include "preview/PdfPageHits.h"
#include "toolkit/ThumbnailSheetView.h"

class MorePDFView;
class PdfPagesModel;

class PDFThumbnailSheetView : public ThumbnailSheetView {
  Q_OBJECT
public:
  explicit PDFThumbnailSheetView(QWidget* parent = nullptr);
  ~PDFThumbnailSheetView() override;

  // One thumbnail per page of `file` (none when it is not readable), in page order, none with
  // hits; with `selectFirst` and pages the first page is selected, without scrolling.
  void setPages(const PdfFile& file, bool selectFirst);
  int pageCount() const;
  QSizeF pageSize(int page) const;
  QString pageLabel(int page) const;
  // Counts the hits of every page again from `occurrences` and shows the pages anew.
  void setOccurrences(const QList<Occurrence>& occurrences);
  const PdfPageHits& pageHits() const { return mHits; }
  // Which pages show, in which order, from the two settings below.
  void filterAndSortVisibleThumbnails();
  // The pages shown, in their order (page indexes).
  QList<int> shownPages() const;

  void setHidePagesWithNoHit(bool hide);
  bool hidePagesWithNoHit() const { return mHidePagesWithNoHit; }
  void setSortPagesByHit(bool sort);
  bool sortPagesByHit() const { return mSortPagesByHit; }

  // The viewer a selected thumbnail moves (not owned).
  void setPDFView(MorePDFView* view);
  MorePDFView* pdfView() const;
  // The viewer shows `page`: its thumbnail is selected alone, scrolled into sight when
  // `scroll`; the viewer is sent to the page too only with `scrollTargetPDFView`. A page
  // change caused by the sheet's own selection leaves the selection as it is.
  void selectPage(int page, bool scroll, bool scrollTargetPDFView);
  // The base selection, then the viewer goes to the page selected.
  void select(bool select, int row, bool unselectOther, bool scroll) override;

  // Tells the pictures of one showing of a document from those of the next.
  quint64 documentGeneration() const { return mGeneration; }

protected:
  ThumbnailItem* createItem(int row) override;

private:
  PdfPagesModel* mPages;
  PdfPageHits mHits;
  QList<int> mShownPages;
  QPointer<MorePDFView> mPDFView;
  bool mHidePagesWithNoHit = false;
  bool mSortPagesByHit = false;
  int mScrollingInAction = 0;           // above 0 while a selection made by the sheet runs
  int mDisableScrollTargetPDFView = 0;  // above 0 while a selection must not move the viewer
  quint64 mGeneration = 0;
};
