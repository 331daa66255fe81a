// CompletionRequests: the word-completion requests of one tab's engine search, one in flight
// at a time. A request asked while another is out makes that answer stale: it is dropped and
// `outdated` asks the tab to ask again; a run cancels the request without a new one. Owned
// by the tab's TabSearch. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>

#include "searchcenter/QVTypes.h"

class CompletionRequests : public QObject {
  Q_OBJECT
public:
  explicit CompletionRequests(QObject* parent = nullptr);

  // Asks `source` for completions of `word` (the word at a query field's cursor).
  void request(QVSearchRef search, QVSourceRef source, const QString& word);
  bool inFlight() const { return mCommandTag != 0; }
  void markOutdated() { mOutdated = true; }
  void cancelPending();
  uint32_t commandTag() const { return mCommandTag; }
  // The words of the last answer, as the engine ranked them.
  const QStringList& suggestions() const { return mSuggestions; }
  // Reads an answer of the engine, if one came (on each engine signal of the search).
  void collect(QVSearchRef search);

signals:
  void arrived(const QStringList& words);
  void outdated();

private:
  uint32_t mCommandTag = 0;
  bool mOutdated = false;
  bool mCancelled = false;
  QStringList mSuggestions;
};
