// MorePDFView: the PDF viewer of the preview. Pages are laid out one under another (or two
// side by side, or one row at a time, PdfPageLayout) and rendered on a thread of their own
// (PdfPageRenderer): only the pages in sight and a few around them, kept in a bounded cache.
// It zooms (automatically to the width, to a scale, at the screen's physical size), turns all
// pages, goes to a page, and draws the hits it is given over the pages, the current one
// stronger. Its display settings are user defaults named "PDF" + the defaults name + the
// setting ("PDFAutoScales" for the preview pane). Its accessible name is "PDF Preview"; the
// text of the page in sight is readable through its accessible text. Main thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include "preview/PdfFile.h"
#include "preview/PdfPageLayout.h"

class PdfPageRenderer;

class QPrinter;

class MorePDFView : public QAbstractScrollArea {
  Q_OBJECT
public:
  // The page boxes a PDF may define; Poppler renders the crop box, so the others are kept
  // as settings only.
  enum DisplayBox { kMediaBox = 0, kCropBox, kBleedBox, kTrimBox, kArtBox };
  static constexpr double kZoomStep = 1.4142135623730951;      // two steps double the scale
  static constexpr qint64 kCacheBytes = qint64(96) << 20;      // rendered pages kept
  static constexpr qint64 kPageImageBytes = qint64(32) << 20;  // the most one page's image takes

  explicit MorePDFView(QWidget* parent = nullptr);
  ~MorePDFView() override;

  // Shows `file` (readable) from its first page; clear() shows nothing.
  void setDocument(const PdfFile& file);
  void clear();
  // Prints the document on a printer the user chooses (nothing without a document).
  void printDocument();
  bool printTo(QPrinter* printer) const;
  int pageCount() const { return int(mPageSizes.size()); }
  const QString& path() const { return mPath; }

  // The settings set: registers its defaults and applies what is stored under it.
  void setDefaultsName(const QString& name);
  QString defaultsName() const { return mDefaultsName; }
  // "PDF" + the defaults name + `setting`.
  QString name(const QString& setting) const;
  void saveDefaults();

  // Scale as the user sees it: 1.0 is 72 points per inch, or the real size with the
  // physical screen resolution.
  double visibleScaleFactor() const;
  void setVisibleScaleFactor(double scale);
  double scaleFactor() const { return mPixelsPerPoint; }
  bool autoScales() const { return mAutoScales; }
  void setAutoScales(bool on);
  bool usePhysicalScreenResolution() const { return mUsePhysicalScreenResolution; }
  void setUsePhysicalScreenResolution(bool on);
  // Points per inch of the screen the view is on (72 when it does not say).
  double screenDPI() const;
  PdfPageLayout::DisplayMode displayMode() const { return mOptions.mode; }
  void setDisplayMode(PdfPageLayout::DisplayMode mode);
  bool displaysAsBook() const { return mOptions.book; }
  void setDisplaysAsBook(bool on);
  bool displaysPageBreaks() const { return mOptions.pageBreaks; }
  void setDisplaysPageBreaks(bool on);
  DisplayBox displayBox() const { return mDisplayBox; }
  int rotation() const { return mOptions.rotation; }
  const PdfPageLayout& pageLayout() const { return mLayout; }

  // The user's commands; those the settings remember are saved at once.
  void zoomIn();
  void zoomOut();
  void zoomActualSize();
  void zoomToFit();
  void toggleAutoScales();
  void togglePhysicalScreenResolution();
  void displaySinglePages();
  void displayFacingPages();
  void displayContinuous();
  void toggleBookMode();
  void togglePageBreaks();
  void setDisplayBox(DisplayBox box);
  void rotateLeft();
  void rotateRight();
  // Prompts for a page number or a percentage (window-modal, answered later).
  void goToOtherPage();
  void zoomToPrompt();
  // A page number from 1 / a percentage typed by the user: anything outside the document
  // (or not a number) beeps and changes nothing; 0 % changes nothing.
  bool goToPageFromField(const QString& text);
  bool zoomToField(const QString& text);

  // The size of `page` in points (empty outside the document).
  QSizeF pageSize(int page) const { return page >= 0 && page < mPageSizes.size() ? mPageSizes[page] : QSizeF(); }
  // The page nearest to the centre of the view; -1 without a document.
  int actualCurrentPage() const;
  void goToPage(int page);
  // Scrolls so that `rect` of `page` (page points) shows, `topOffset` pixels below the top.
  void scrollToPageRect(int page, const QRectF& rect, int topOffset);
  // Where `rect` of `page` lies along the scroll axis (the middle of it), for scroller
  // marks; -1 when that page is not laid out.
  int64_t documentLocation(int page, const QRectF& rect) const;

  // The hits drawn over the pages, in page points.
  void addHighlights(const QList<QPair<int, QRectF>>& rects, const QList<QColor>& colors);
  void clearHighlights();
  qsizetype highlightCount() const { return mHighlights.size(); }
  // The current hit, drawn stronger (page -1: none).
  void setCurrentHighlight(int page, const QRectF& rect);

  // The find commands of the window's Find menu, by their tags: "Use Selection for Find"
  // (tag 7) is the view's own: with a selection its text becomes the find string
  // (findStringChosen); the others go to the window (findPanelActionRequested). This view
  // selects no text, so tag 7 has nothing to take and is disabled.
  static constexpr int kUseSelectionForFindTag = 7;
  void customPerformFindPanelAction(int tag);
  bool validateFindPanelAction(int tag) const;
  QString selectedText() const { return {}; }

  // The page texts, for the accessible text.
  void setPageTexts(const QStringList& texts);
  QString currentPageText() const;
  // Pages rendered and kept.
  int cachedPageCount() const { return mCache.count(); }
  // The bytes of the image kept for `page` (0 when none).
  qint64 renderedBytes(int page) const;
  bool pageIsRendered(int page) const;

signals:
  // The pages moved (zoom, rotation, mode, size): locations of marks are to be made again.
  void layoutChanged();
  void currentPageChanged(int page);
  // A page was drawn with its rendered image for the first time.
  void pageShown(int page);
  void findStringChosen(const QString& text);
  void findPanelActionRequested(int tag);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct Rendered {
    QImage image;
    double dpi = 0;
    int rotation = 0;
  };
  struct Highlight {
    int page;
    QRectF rect;
    QColor color;
  };

  void relayout();
  void reapplyScale();
  void scheduleRendering();
  void requestPages();
  double renderDpi(int page) const;
  void pageRendered(int page, double dpi, int rotation, const QImage& image);
  void noteCurrentPage();
  void screenMayHaveChanged();

  QString mPath;
  QByteArray mBytes;  // the document as read, for printing
  QVector<QSizeF> mPageSizes;
  QStringList mPageTexts;
  PdfPageRenderer* mRenderer;
  QCache<int, Rendered> mCache;
  QSet<int> mShownPages;
  PdfPageLayout::Options mOptions;
  PdfPageLayout mLayout;
  QString mDefaultsName;
  bool mAutoScales = true;
  bool mUsePhysicalScreenResolution = true;
  double mPixelsPerPoint = 1.0;
  double mVisibleScale = 1.0;
  double mCurrentScreenDPI = 72.0;
  DisplayBox mDisplayBox = kCropBox;
  QList<Highlight> mHighlights;
  Highlight mCurrent{-1, {}, {}};
  QTimer mRenderTimer;
  int mLastCurrentPage = -1;
};
