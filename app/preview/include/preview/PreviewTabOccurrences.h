// PreviewTabOccurrences: what a preview tab's PreviewController reports about
// its document, shown in the tab's accessory pane: the highlighting progress,
// the list of hits and the current one, a PDF's outline with its hit counts and
// the entry in force. What the tab itself follows (the outline replaced, a web
// page's title, the preview kind, the end of a search, the page thumbnails to
// refresh) it hears through signals. Owned by its tab; main thread only.
#pragma once

#include <QObject>

#include "preview/OccurrencesController.h"

class PreviewAccessoryPane;
class PreviewController;

class PreviewTabOccurrences : public QObject, public OccurrencesController {
  Q_OBJECT
public:
  PreviewTabOccurrences(PreviewAccessoryPane* accessory, PreviewController* preview, QObject* parent);

  void animateProgress(bool animate) override;
  void determinateProgress(float done) override;
  void clearOccurrencesList() override;
  void setSearchWords(const QStringList& words) override;
  void updateOccurrencesWidgets(int32_t index) override;
  // Also the Find Next / Find Previous steps: an index outside the list is
  // ignored.
  void goToOccurrence(int32_t index) override;
  void addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page, const QRectF& rect,
                     int64_t searchItemIdx) override;
  void updateOccurrencesInThumbnails() override;
  void setTOCRoot(const PdfOutline* outline, int pageCount) override;
  void resetHits() override;
  void addHitForTOCItemForPage(uint32_t page, const QPointF& point) override;
  void reloadTOC() override;
  void highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool asResponseToScroll) override;
  void clearTOCItem() override;
  void setPreviewTitle(const QString& title) override;
  void updatePreviewType(int32_t kind) override;
  bool isPartOfSearchWindow() const override { return false; }

signals:
  // The highlighting finished, or the preview is in place with nothing more
  // coming.
  void searchEnded();
  // The PDF's outline was replaced (the pane may gain or lose its outline).
  void outlineChanged();
  // The outline entry in force moved with the current hit or the page scrolled
  // to.
  void outlineEntryHighlighted();
  // The page thumbnails are on screen and the hits changed.
  void pageThumbnailsNeedUpdate();
  void previewTitleChanged(const QString& title);
  void previewTypeChanged(int kind);

private:
  PreviewAccessoryPane* mAccessory;
  PreviewController* mPreview;
};
