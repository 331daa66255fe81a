// QuorvalTermWalk: a merge of the shards' word lists.
#include "QuorvalTermWalk.h"

QuorvalTermWalk::QuorvalTermWalk(const std::vector<Xapian::WritableDatabase>& shards,
                                 const std::string& prefix) {
  mCursors.reserve(shards.size());
  for (const Xapian::WritableDatabase& shard : shards) {
    Cursor c{shard.allterms_begin(prefix), shard.allterms_end(prefix), {}};
    if (c.it == c.end) continue;
    c.term = *c.it;
    mCursors.push_back(std::move(c));
  }
  Settle();
}

void QuorvalTermWalk::Next() {
  if (mCursors.size() == 1) {  // one shard: its own list
    Cursor& c = mCursors[0];
    if (++c.it == c.end) mCursors.clear();
    else c.term = *c.it;
    return;
  }
  // Every shard that holds the current word moves past it.
  bool ended = false;
  for (Cursor& c : mCursors) {
    if (!c.atTerm) continue;
    if (++c.it == c.end) ended = true;
    else c.term = *c.it;
  }
  if (ended)
    std::erase_if(mCursors, [](const Cursor& c) { return c.atTerm && c.it == c.end; });
  Settle();
}

void QuorvalTermWalk::Settle() {
  mLeast = 0;
  if (mCursors.size() < 2) return;  // Next moves a single cursor without asking
  for (size_t k = 1; k < mCursors.size(); ++k)
    if (mCursors[k].term < mCursors[mLeast].term) mLeast = k;
  for (Cursor& c : mCursors) c.atTerm = c.term == mCursors[mLeast].term;
}
