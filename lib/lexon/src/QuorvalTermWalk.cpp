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
  // Every shard that holds the current word moves past it.
  for (size_t k = 0; k < mCursors.size();) {
    Cursor& c = mCursors[k];
    if (c.term == mTerm) {
      ++c.it;
      if (c.it == c.end) {
        mCursors.erase(mCursors.begin() + std::ptrdiff_t(k));
        continue;
      }
      c.term = *c.it;
    }
    ++k;
  }
  Settle();
}

void QuorvalTermWalk::Settle() {
  if (mCursors.empty()) {
    mAtEnd = true;
    mTerm.clear();
    return;
  }
  const std::string* least = &mCursors[0].term;
  for (size_t k = 1; k < mCursors.size(); ++k)
    if (mCursors[k].term < *least) least = &mCursors[k].term;
  mTerm = *least;
}
