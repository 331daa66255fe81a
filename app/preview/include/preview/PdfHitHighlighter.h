// PdfHitHighlighter: finds the search words in a PDF shown by a MorePDFView and marks every
// hit: drawn over its page in the word's colour, a mark on the view's JVMarkedScroller, one
// Occurrence (with its page and rectangle) and its excerpt. The pages' text is read once per
// document on worker threads, run after run, and each run is searched there as soon as it is
// read (PdfTextSearch, the same tokenizer as the index), so that the first hits show while a
// long document is still being read; the hits are registered in slices of at most 100 ms per
// pass of the event loop. A hit whose word is switched off is skipped. Marks follow the pages when
// the view lays them out anew. Owned by the preview; main thread only.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/Occurrence.h"
#include "preview/PdfDocumentText.h"
#include "preview/PdfFile.h"
#include "preview/PdfTextSearch.h"

class JVMarkedScroller;
class MorePDFView;
class PdfTextCache;

class PdfHitHighlighter : public QObject {
  Q_OBJECT
public:
  static constexpr int kSliceMs = 100;

  PdfHitHighlighter(MorePDFView* view, JVMarkedScroller* scroller, QObject* parent = nullptr);

  // A new document (readable) is shown: its text is read now, for the search and for screen
  // readers.
  void setDocument(const PdfFile& file);
  // Nothing is shown: pending work stops, hits and text are forgotten.
  void clear();
  // Starts over with `words`, `flags[i]` saying whether word i is highlighted (missing flags
  // count as on); excerpts reach `excerptExtension` characters to each side. Waits for the
  // text when it is still being read.
  void start(const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags, qsizetype excerptExtension);

  // The PDF text cache asked before the pages are read (null: the application's, when it set
  // one).
  void setTextCache(std::shared_ptr<PdfTextCache> cache) { mCache = std::move(cache); }
  // The text searched came from the PDF text cache, not from the pages.
  bool textFromCache() const { return mTextFromCache; }

  // The whole text is read (the hits may still be being registered).
  bool textReady() const { return mTextComplete; }
  const PdfDocumentText* text() const { return mText.get(); }
  bool finished() const { return mFinished; }
  const QList<Occurrence>& occurrences() const { return mOccurrences; }
  // The page parts of occurrence n (one per page it lies on, with its lines).
  const QList<PdfHitPart>& partsOf(int n) const { return mParts[n]; }

  // How many pages are read side by side, from "MulticorePDFPreview": a stored integer as it
  // is (at least 1), YES every processor, NO one; absent or of another type, half the
  // processors (the others stay free for the window and the page renderer).
  static int extractionWidth();

  // Writes a copy of the shown PDF with one highlight annotation per line of every listed
  // hit, in its word's colour, to `path`; the answer comes from a worker thread.
  QFuture<bool> exportWithHighlights(const QString& path) const;

signals:
  // The hits listed are gone: another document, or a new search starts.
  void occurrencesCleared();
  void textRead();
  // One slice registered `count` occurrences.
  void sliceDone(int count);
  // The first slice that listed hits: the view may go to the first occurrence.
  void firstOccurrencesReady();
  void highlightingFinished();

private:
  void search();
  void stepDone(int index);
  void searchDone();
  void nextSlice();
  void remakeMarks();

  // The pane holding them may go first (its tab closed): then nothing more is done.
  QPointer<MorePDFView> mView;
  QPointer<JVMarkedScroller> mScroller;
  PdfFile mFile;
  std::shared_ptr<const PdfDocumentText> mText;  // what is read so far
  bool mTextComplete = false;
  bool mTextFromCache = false;
  std::shared_ptr<PdfTextCache> mCache;
  QFutureWatcher<PdfSearchStep> mSearch;
  uint64_t mRun = 0;  // steps of an older document or search are dropped
  QTimer mSliceTimer;
  std::vector<QuorvalSearchWord> mWords;
  QList<bool> mFlags;
  qsizetype mExtension = 25;
  bool mSearching = false, mFinished = false;
  std::vector<PdfHit> mHits;
  size_t mProcessed = 0;
  QList<Occurrence> mOccurrences;
  QList<QList<PdfHitPart>> mParts;
};
