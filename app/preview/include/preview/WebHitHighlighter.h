// WebHitHighlighter: finds the search words in the page a MoreWebView shows and marks every
// hit: wrapped in a "span_custom" highlight element of the search word's colour (bold and
// enlarged by "HighlightBold" and "HighlightFontSizeFactor"), a mark on the preview's
// JVMarkedScroller at the element's place in the page, one Occurrence with its excerpt. The
// page is walked and its hits wrapped in slices of about 100 ms of the page's script, one
// slice per pass of the event loop; the words are matched off the main thread with the
// index's own tokenizer, in the text the walk builds (line feeds between blocks, so that
// words of two paragraphs never run together; markup inside a word leaves it one word). A
// new start first removes the highlight elements of the previous run. Owned by the preview;
// main thread only.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/Occurrence.h"

class JVMarkedScroller;
class MoreWebView;

class WebHitHighlighter : public QObject {
  Q_OBJECT
public:
  static constexpr int kSliceMs = 100;

  WebHitHighlighter(JVMarkedScroller* scroller, QObject* parent = nullptr);

  // Starts over on the page `view` shows, `flags[i]` saying whether word i is highlighted
  // (missing flags count as on); excerpts reach `excerptExtension` characters to each side.
  void start(MoreWebView* view, const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags,
             qsizetype excerptExtension);
  // Stops a running highlighting (the page is about to go); the occurrences are forgotten.
  void cancel();

  // Scrolls occurrence `n`'s element to the top of the view and selects its text.
  void scrollToOccurrence(int n);

  bool running() const { return mRunning; }
  const QList<Occurrence>& occurrences() const { return mOccurrences; }
  // The text the words were searched in (empty until the walk is done).
  const QString& searchedText() const { return mText; }

signals:
  // A slice placed `hits` more occurrences.
  void batchDone(int hits);
  // The first occurrences of a run are placed: the view may go to the first one.
  void firstOccurrencesReady();
  // Every hit is marked (also when none was found).
  void highlightingFinished();

private:
  enum class Step { Walk, Wrap };
  void runStep();
  void walked(const QVariant& answer);
  void matched();
  void wrapped(const QVariant& answer);
  void finish();
  // The current run still owns the page it started on.
  bool current(uint64_t run) const;

  JVMarkedScroller* mScroller;
  QPointer<MoreWebView> mView;
  QTimer mStepTimer;
  Step mStep = Step::Walk;
  QFutureWatcher<std::vector<QuorvalFoundWord>> mMatching;
  uint64_t mRun = 0;
  std::vector<QuorvalSearchWord> mWords;
  QList<bool> mFlags;
  qsizetype mExtension = 25;
  QString mText;
  std::vector<QuorvalFoundWord> mHits;  // the listed hits, in the order they are wrapped
  QList<Occurrence> mOccurrences;
  bool mRunning = false;
};
