/*
 * Asks the engine for word completions and hands on only the list that answers the latest request,
 * recognised by its tag; a stored tag of 0 means none is pending.
 */
#include "search/CompletionRequests.h"

#include "search/WordCompletion.h"
#include "searchcenter/QVSearchCenterEngine.h"

CompletionRequests::CompletionRequests(QObject* parent) : QObject(parent) {}

void CompletionRequests::request(QVSearchRef search, QVSourceRef source, const QString& word) {
  if (!search || !source) return;
  const WordCompletion::Request request = WordCompletion::requestFor(word.size());
  mCommandTag = QVRequestPartialWordSuggestions(search, source, word.toUtf8().constData(), request.startingWith,
                                                request.maxEditDistance, request.count, request.rankFactor);
}

void CompletionRequests::cancelPending() {
  // The engine is not told; the flag makes collect drop the next list that arrives.
  if (mCommandTag != 0) mCancelled = true;
}

void CompletionRequests::collect(QVSearchRef search) {
  uint32_t tag = 0;
  std::vector<std::string> words;
  if (!QVGetPartialWordSuggestions(search, &tag, &words)) return;
  // Both flags are tested before the tag, so the next list settles them whatever its tag.
  // Cancelled wins over outdated, and then no signal goes out.
  if (mCancelled) {
    mCommandTag = 0;
    mCancelled = mOutdated = false;
  } else if (mOutdated) {
    mCommandTag = 0;
    mCancelled = mOutdated = false;
    emit outdated();
  } else if (tag == mCommandTag && tag != 0) {
    mSuggestions.clear();
    for (const std::string& w : words) mSuggestions << QString::fromStdString(w);
    mCommandTag = 0;
    emit arrived(mSuggestions);
  }
  // A list with any other tag is dropped.
}
