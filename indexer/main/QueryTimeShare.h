// QueryTimeShare: how the action loop shares the indexer thread between the clients' commands
// (priority 1) and the indexing work (priority 2: crawler results, extracted contents) while
// both wait.
//
// The indexer thread both answers searches and writes the index. Taken strictly by priority,
// a stream of searches from many clients would leave the indexing work waiting for as long as
// the stream lasts. Here a client's command still goes first, but the time commands take
// while indexing work waits is weighed against the indexing time: commands keep at most one
// part in three of the thread while both wait, so the content phase keeps about two thirds of
// its pace however many clients search. The commands' order is never changed (one queue,
// first in, first out), so each client gets its replies in the order it sent its commands.
//
// Time that indexing runs with no command waiting earns the commands a short credit (a few
// searches answered at once), and time that commands run with no indexing waiting costs them
// nothing. Both are bounded, so that neither side can bank a long spell.
//
// Owned by the ActionLoop; indexer thread only.
#pragma once

#include <cstdint>

class QueryTimeShare {
public:
  // The most the commands can be ahead of their share (credit) or behind it (debt).
  static constexpr int64_t kMaxCreditMicros = 100'000;
  static constexpr int64_t kMaxDebtMicros = 1'000'000;

  // True when the next action should be a client's command, false for the indexing work.
  // With only one side waiting, that side.
  bool QueryGoesNext(bool queriesWait, bool indexingWaits) const;
  // What one action took, and whether the other side was waiting meanwhile.
  void QuerySpent(int64_t micros, bool indexingWaited);
  void IndexingSpent(int64_t micros);

private:
  // The commands' contended time minus half the indexing time, within the two bounds:
  // above 0 the indexing work goes first.
  int64_t mBalance = 0;
};
