// PreviewOccurrences: the owner of a PreviewController as its widgets see it, one for the
// search tab's preview bar and one for each preview tab. It keeps what the preview reports
// of its document (the search words with their highlight flags and hit counts, each hit's
// excerpt, the current hit), drives the highlighting progress in a bar given to it, and
// passes on as signals what the widgets around the preview show: the hits as they come, the
// current one, a PDF's outline and its hit counts, the page thumbnails' hits, a web page's
// title and the preview kind. The user's choices come back through toggleSearchWord and
// goToOccurrence. It does not own its preview; it stops being the preview's owner when it
// goes. Owned by its parent; main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "preview/OccurrencesController.h"

class PreviewController;
class QProgressBar;

class PreviewOccurrences : public QObject, public OccurrencesController {
  Q_OBJECT
public:
  // `partOfSearchWindow`: the owner is a search tab's (what isPartOfSearchWindow answers).
  PreviewOccurrences(PreviewController* preview, bool partOfSearchWindow, QObject* parent);
  ~PreviewOccurrences() override;

  // The bar that shows the highlighting progress (busy, or the share of a PDF read).
  void setProgressBar(QProgressBar* bar);

  const QStringList& searchWords() const { return mSearchWords; }
  const QList<bool>& highlightFlags() const { return mHighlightFlags; }
  const QList<int>& searchWordsOccurrencesCount() const { return mWordCounts; }
  const QStringList& excerpts() const { return mExcerpts; }
  int currentOccurrence() const { return mCurrent; }

  // The user switched search word `index` on or off: the document is highlighted again at once.
  void toggleSearchWord(int index);

  // OccurrencesController
  void animateProgress(bool animate) override;
  void determinateProgress(float done) override;
  void clearOccurrencesList() override;
  // The same words again keep the flags the user chose; other words are all highlighted.
  void setSearchWords(const QStringList& words) override;
  void updateOccurrencesWidgets(int32_t index) override;
  // Also the user's choice of a hit (a menu item, a row, Find Next): an index outside the
  // list is ignored.
  void goToOccurrence(int32_t index) override;
  void addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page, const QRectF& rect,
                     int64_t searchItemIdx) override;
  void updateOccurrencesInThumbnails() override { emit pageHitsChanged(); }
  void setTOCRoot(const PdfOutline* outline, int pageCount) override { emit outlineChanged(outline, pageCount); }
  void resetHits() override { emit outlineHitsReset(); }
  void addHitForTOCItemForPage(uint32_t page, const QPointF& point) override { emit outlineHitAdded(page, point); }
  void reloadTOC() override { emit outlineHitsCounted(); }
  void highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool asResponseToScroll) override;
  void clearTOCItem() override { emit outlineEntryCleared(); }
  void setPreviewTitle(const QString& title) override { emit previewTitleChanged(title); }
  void updatePreviewType(int32_t kind) override { emit previewTypeChanged(kind); }
  bool isPartOfSearchWindow() const override { return mPartOfSearchWindow; }

signals:
  // The words, their flags or counts, the hits or the current one changed: a menu listing
  // them is out of date.
  void listChanged();
  void occurrencesCleared();
  // One more hit: its excerpt and, in a PDF, its page and the hit's top on the page.
  void occurrenceAdded(const QString& excerpt, uint32_t page, double top);
  // The widgets that show the current hit are to be brought up to date; `index` is the hit
  // made current, or -1 when none was chosen.
  void currentOccurrenceShown(int index);
  // The highlighting finished, or the preview is in place with nothing more coming.
  void searchEnded();
  // A PDF's outline (null: none) and its page count.
  void outlineChanged(const PdfOutline* outline, int pageCount);
  void outlineHitsReset();
  void outlineHitAdded(uint32_t page, const QPointF& point);
  void outlineHitsCounted();
  // The outline entry of the current hit (strict) or of the page scrolled to, `y` points down
  // the page.
  void outlineEntryHighlighted(uint32_t page, double y, bool strict);
  void outlineEntryCleared();
  // A PDF's hits changed (the page thumbnails show them).
  void pageHitsChanged();
  void previewTitleChanged(const QString& title);
  void previewTypeChanged(int kind);

private:
  QPointer<PreviewController> mPreview;
  QPointer<QProgressBar> mProgress;
  bool mPartOfSearchWindow;
  QStringList mSearchWords;
  QList<bool> mHighlightFlags;
  QList<int> mWordCounts;
  QStringList mExcerpts;
  int mCurrent = 0;
};
