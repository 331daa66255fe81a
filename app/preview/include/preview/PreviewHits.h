// PreviewHits: the hits of the document a preview pane shows. The highlighter of the viewer
// shown (the text, the PDF or the web page) finds and marks the search words; each batch of
// hits is told to the owner (OccurrencesController) as it comes, a PDF's with its outline
// counts, and the first hits of a document bring the first one into view (through the owner's
// list) unless a reading position is kept. The current hit, stepping from hit to hit (no wrap
// at either end), a clicked mark and a mark the user scrolled to all go through here. Owns the
// text and PDF highlighters; the pane may be destroyed first (nothing is done then). Main
// thread only.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include "preview/Occurrence.h"

class OccurrencesController;
class PdfHitHighlighter;
class PreviewPane;
class PreviewSearchWords;
class TextHitHighlighter;
class WebHitHighlighter;

class PreviewHits : public QObject {
  Q_OBJECT
public:
  PreviewHits(PreviewPane* pane, QObject* parent);

  // The owner told about the hits (not owned; null: none).
  void setOwner(OccurrencesController* owner) { mOwner = owner; }

  TextHitHighlighter* textHighlighter() const { return mTextHighlighter; }
  PdfHitHighlighter* pdfHighlighter() const { return mPdfHighlighter; }
  // The web page's highlighter (null once the pane is gone).
  WebHitHighlighter* webHighlighter() const;

  // Finds and marks `words` in the page shown (the owner already told that a search starts).
  void start(const PreviewSearchWords& words);
  // The text view holds a new text: its old marks go, and it is shown from its top and
  // searched for `words`.
  void startInNewText(const PreviewSearchWords& words);
  // A new document comes: no hit is current or reported, the highlighters' views are emptied.
  void reset();
  // The match count beside the pane's buttons, as the hits are now.
  void showCount();

  // The occurrences of the viewer shown.
  const QList<Occurrence>& occurrences() const;
  // The current occurrence (-1: none).
  int currentOccurrence() const { return mCurrent; }
  void goToOccurrence(int n);
  void goToNextOccurrence();
  void goToPreviousOccurrence();
  // The view does not go to the first hit of the next document (a reading position is kept).
  void setDontGoToFirstOccurrence(bool dont) { mDontGoToFirst = dont; }

signals:
  void currentOccurrenceChanged(int n);

private:
  void connectText();
  void connectWeb();
  void connectPdf();
  // The hits of the last text or web batch to the owner, then the first-hit rule.
  void reportBatch();
  // The hits of the last PDF slice to the owner's list, with their pages and outline entries.
  void reportPdfSlice();
  // A hit to make current: through the owner's list when there is an owner.
  void goThroughOwner(int n);
  // The user scrolled near another hit's mark: it becomes the current one, the view stays.
  void followScrolledMark(int64_t identifier);
  // A PDF page scrolled to by hand: the outline marks the entry in force at its middle.
  void followScrolledPage(int page);
  void stopProgress();

  QPointer<PreviewPane> mPane;
  TextHitHighlighter* mTextHighlighter;
  PdfHitHighlighter* mPdfHighlighter;
  OccurrencesController* mOwner = nullptr;
  int mCurrent = -1;
  int mReported = 0;
  bool mDontGoToFirst = false;
  bool mJumping = false;    // the PDF view scrolls to a hit, not by the user's hand
  QElapsedTimer mGoToTime;  // since the view was last moved to a hit on request
};
