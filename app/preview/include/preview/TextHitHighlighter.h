// TextHitHighlighter: finds the search words in the text of a MoreTextView and marks every
// hit: coloured (the search word's colour, bold and enlarged by "HighlightBold" and
// "HighlightFontSizeFactor"), a mark on the view's JVMarkedScroller, one Occurrence with its
// excerpt. The words are matched off the main thread (the same tokenizer as the index); the
// hits are then coloured in batches of 50 per pass of the event loop, so that a long document
// never holds the window. A hit whose word is switched off is skipped. A new start removes the
// colours of the previous run. The colours are the view's highlights, never formats of the
// document (TextHighlights); a mark below the laid-out part of the text stands at its estimated
// place and moves to the hit's own as the view lays the text out. Owned by the preview; main
// thread only.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QTimer>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/Occurrence.h"
#include "preview/TextHighlights.h"

class JVMarkedScroller;
class MoreTextView;

class TextHitHighlighter : public QObject {
  Q_OBJECT
public:
  static constexpr int kBatchSize = 50;
  static constexpr int kSliceMs = 100;  // a batch also ends once this much time went by
  // A text longer than twice this is matched over its beginning too, which is quick, so that
  // its first hits show before the whole text is matched; the beginning's hits are kept up to
  // kBeginningMargin before its end, and the whole text's hits must start with them.
  static constexpr qsizetype kBeginning = 64 * 1024;
  static constexpr qsizetype kBeginningMargin = 1024;

  TextHitHighlighter(MoreTextView* view, JVMarkedScroller* scroller, QObject* parent = nullptr);

  // Registers the highlighting defaults ("HighlightFontSizeFactor" 1.2, "HighlightBold" YES).
  static void registerDefaults();

  // Starts over on the view's current text with `words`, `flags[i]` saying whether word i
  // is highlighted (missing flags count as on). The excerpts reach `excerptExtension`
  // characters to each side.
  void start(const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags, qsizetype excerptExtension);
  // Stops a running highlighting (a new document is about to be shown); colours stay.
  void cancel();
  // Forgets the previous run: the view got a new text.
  void textReplaced();

  bool running() const { return mStarted && !mFinished; }
  bool finished() const { return mFinished; }
  const QList<Occurrence>& occurrences() const { return mOccurrences; }
  // The hits found, listed or not, and how many of them the batches went through.
  qsizetype hitCount() const { return qsizetype(mFound.size()); }
  qsizetype hitsProcessed() const { return mProcessed; }

signals:
  // One batch went through `hits` hits (listed or not).
  void batchDone(int hits);
  // The first batch of a run that found hits: the view may go to the first occurrence.
  void firstOccurrencesReady();
  // Every hit is marked (also when none was found).
  void highlightingFinished();

private:
  static std::vector<QuorvalFoundWord> Match(const QString& text, const std::vector<QuorvalSearchWord>& words);
  void matchedBeginning();
  void matched();
  void nextBatch();
  // The hit's colour, its size times `factor` ("HighlightFontSizeFactor"), bold or not.
  TextHighlights::Range colour(const QuorvalFoundWord& hit, double factor, bool bold) const;
  // Puts every mark where its hit now is (the view laid more of the text out).
  void placeMarks();

  MoreTextView* mView;
  JVMarkedScroller* mScroller;
  QTimer mBatchTimer;
  QFutureWatcher<std::vector<QuorvalFoundWord>> mBeginning, mMatching;
  qsizetype mBeginningEnd = -1;  // the beginning's hits end here (-1: not matched apart)
  uint64_t mRun = 0;  // a matching of an older run is dropped
  QString mText;
  QList<bool> mFlags;
  qsizetype mExtension = 25;
  std::vector<QuorvalFoundWord> mFound;
  qsizetype mProcessed = 0;
  QList<Occurrence> mOccurrences;
  qsizetype mFirstEstimated = 0;  // the marks before it stand at their hits' own places
  bool mStarted = false, mFinished = false;
  bool mComplete = false;  // the whole text's hits are in mFound
};
