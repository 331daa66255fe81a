// MorePDFView: the PDF viewer of the preview. Pages are laid out one under another (or two
// side by side, or one row at a time, PdfPageLayout) and their images come from PdfPageImages
// (only the pages in sight and a few around them). It zooms (automatically to the width, to a
// scale, at the screen's physical size: PdfViewScale), turns all pages, goes to a page, and draws the hits
// of its PdfHitLayer over the pages. The user's commands are its PdfViewCommands, the Find
// menu's its PdfFindRouting; its display settings (PdfDisplaySettings) are kept by
// PdfViewDefaults. Its accessible name is "PDF Preview"; the text of the page in sight is
// readable through its accessible text. Main thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <memory>

#include "preview/PdfFile.h"
#include "preview/PdfHitLayer.h"
#include "preview/PdfPageLayout.h"
#include "preview/PdfViewDefaults.h"

class PdfFindRouting;
class PdfPageImages;
class PdfViewCommands;
class PdfViewScale;
class QPrinter;

class MorePDFView : public QAbstractScrollArea {
  Q_OBJECT
public:
  using DisplayBox = PdfDisplaySettings::DisplayBox;
  static constexpr double kZoomStep = 1.4142135623730951;  // two steps double the scale

  explicit MorePDFView(QWidget* parent = nullptr);
  ~MorePDFView() override;

  // Shows `file` (readable) from its first page; clear() shows nothing.
  void setDocument(const PdfFile& file);
  void clear();
  // Prints the document on a printer the user chooses (nothing without a document).
  void printDocument();
  bool printTo(QPrinter* printer) const;
  int pageCount() const { return int(mDocument.pageSizes.size()); }
  const QString& path() const { return mDocument.path; }
  // The document shown (not readable: none).
  const PdfFile& document() const { return mDocument; }

  // The user's commands, the Find menu's, the rendered pages and the hits drawn.
  PdfViewCommands* commands() const { return mCommands; }
  PdfFindRouting* findRouting() const { return mFindRouting; }
  PdfPageImages* pageImages() const { return mImages; }
  PdfHitLayer* hits() { return &mHits; }

  // The settings set: registers its defaults and applies what is stored under it.
  void setDefaultsName(const QString& name);
  const PdfViewDefaults& defaults() const { return mDefaults; }
  void saveDefaults();
  // The display settings now (the scale as the user sees it).
  PdfDisplaySettings settings() const;

  // The scale of the pages (each change lays them out again).
  PdfViewScale* scale() const { return mScale; }
  void setDisplayMode(PdfPageLayout::DisplayMode mode);
  void setDisplaysAsBook(bool on);
  void setDisplaysPageBreaks(bool on);
  void setDisplayBox(DisplayBox box);
  int rotation() const { return mOptions.rotation; }
  // A turn of all pages (0, 90, 180 or 270 degrees) for the document in memory only.
  void setRotation(int degrees);
  const PdfPageLayout& pageLayout() const { return mLayout; }

  // The size of `page` in points (empty outside the document).
  QSizeF pageSize(int page) const {
    return page >= 0 && page < mDocument.pageSizes.size() ? mDocument.pageSizes[page] : QSizeF();
  }
  // The page nearest to the centre of the view; -1 without a document.
  int actualCurrentPage() const;
  void goToPage(int page);
  // Scrolls so that `rect` of `page` (page points) shows, `topOffset` pixels below the top.
  void scrollToPageRect(int page, const QRectF& rect, int topOffset);
  // Where `rect` of `page` lies along the scroll axis (the middle of it), for scroller
  // marks; -1 when that page is not laid out.
  int64_t documentLocation(int page, const QRectF& rect) const;

  // The page texts, for the accessible text.
  void setPageTexts(const QStringList& texts);
  QString currentPageText() const;

signals:
  // Another document is shown (`file` not readable: none).
  void documentChanged(const PdfFile& file);
  // The pages moved (zoom, rotation, mode, size): locations of marks are to be made again.
  void layoutChanged();
  void currentPageChanged(int page);
  // A page was drawn with its rendered image for the first time.
  void pageShown(int page);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void relayout();
  // Fitted to the width, a page's height follows the view's width, which follows whether the
  // vertical scroll bar takes its share: left to come as needed, a page about as tall as the
  // view brought the bar in (narrower, so short enough) and out again (wider, so too tall)
  // without end, the main thread kept busy. The bars are decided here from the view's own
  // size, whatever they show now: no horizontal bar; no vertical bar when the pages fit the
  // full width or the width beside the bar (then laid out to that width), else the bar.
  // Answers the fitting scale.
  double fitToWidth();
  void setScrollBarPolicies(Qt::ScrollBarPolicy vertical, Qt::ScrollBarPolicy horizontal);
  void noteCurrentPage();

  PdfFile mDocument;  // its bytes are kept for printing
  QStringList mPageTexts;
  PdfViewScale* mScale;
  PdfPageImages* mImages;
  PdfViewCommands* mCommands;
  PdfFindRouting* mFindRouting;
  PdfHitLayer mHits;
  PdfPageLayout::Options mOptions;
  PdfPageLayout mLayout;
  PdfViewDefaults mDefaults;
  DisplayBox mDisplayBox = PdfDisplaySettings::kCropBox;
  int mLastCurrentPage = -1;
};
