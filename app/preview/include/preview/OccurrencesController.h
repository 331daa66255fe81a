// OccurrencesController: the owner of a PreviewController, told about everything it shows
// around the preview: the highlighting progress, the search words, each hit as it is found
// (its number is the count of hits registered before it), the current hit, a PDF's outline
// and its hit counts, a web page's title and the preview kind. The controller does not own
// its owner; an owner sets itself with setOccurrencesController and removes itself (null)
// before it goes. Main thread only.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "preview/HitExtractor.h"

#include "preview/PdfOutline.h"

class OccurrencesController {
public:
  virtual ~OccurrencesController() = default;

  // True: a new preview or a new search starts; false: the preview is in place and nothing
  // more is coming, or the highlighting finished.
  virtual void animateProgress(bool animate) = 0;
  // The share (0…1) of a PDF's page texts read so far.
  virtual void determinateProgress(float done) = 0;
  // A new preview or a new search starts: the list of hits is empty again.
  virtual void clearOccurrencesList() = 0;
  // The search words as the user reads them, in the order of their indexes.
  virtual void setSearchWords(const QStringList& words) = 0;
  // Hit `index` is now the current one; -1: the highlighting ended without choosing one.
  virtual void updateOccurrencesWidgets(int32_t index) = 0;
  // The controller wants hit `index` made current (the first hits arrived, a mark was clicked).
  virtual void goToOccurrence(int32_t index) = 0;
  // One hit: its excerpt with the hit's place in it, the PDF page (0 elsewhere) and its
  // rectangle on the page (empty elsewhere), and the index of its search word.
  virtual void addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page,
                             const QRectF& rect, int64_t searchItemIdx) = 0;
  // The PDF hits changed (cleared at a new search, grown while highlighting).
  virtual void updateOccurrencesInThumbnails() = 0;
  // A PDF is shown: its outline and its number of pages (null: no PDF, or one without an
  // outline).
  virtual void setTOCRoot(const PdfOutline* outline, int pageCount) = 0;
  // Counting a PDF's hits per outline entry starts / one hit / is done.
  virtual void resetHits() = 0;
  virtual void addHitForTOCItemForPage(uint32_t page, const QPointF& point) = 0;
  virtual void reloadTOC() = 0;
  // The outline entry of the current hit (strict) or of the page scrolled to is to be marked.
  virtual void highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool asResponseToScroll) = 0;
  // A hit outside a PDF became current: no outline entry is marked.
  virtual void clearTOCItem() = 0;
  // A web page told its title.
  virtual void setPreviewTitle(const QString& title) = 0;
  // The preview kind now in force (looked up or changed).
  virtual void updatePreviewType(int32_t kind) = 0;
  // Never asked by the controller: whether the owner belongs to a search window.
  virtual bool isPartOfSearchWindow() const = 0;
};
