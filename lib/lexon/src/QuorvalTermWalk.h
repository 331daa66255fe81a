// QuorvalTermWalk: the index's words from a prefix on, in order, each once, over the shards
// of the index.
//
// It gives what the combined handle's allterms would, but each shard's own list is read
// directly and merged here: the combined list merges through a heap that copies every term
// several times a step, which made walking the vocabulary (wildcards that may begin inside a
// word, the narrowing of regular expressions) several times slower on two shards than on one.
// With one shard it is that shard's list.
//
// Used on the engine's thread while the shard writers are idle, or on reader handles of the
// committed shards on any one thread.
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

class QuorvalTermWalk {
public:
  // `shards`: the shards' handles (Xapian::WritableDatabase or Xapian::Database), in order.
  template <class Handles>
  QuorvalTermWalk(const Handles& shards, const std::string& prefix) {
    mCursors.reserve(shards.size());
    for (const Xapian::Database& shard : shards) Add(shard, prefix);
    Settle();
  }

  bool AtEnd() const { return mCursors.empty(); }
  // The current word (valid until Next).
  const std::string& Term() const { return mCursors[mLeast].term; }
  void Next();

private:
  struct Cursor {
    Xapian::TermIterator it, end;
    std::string term;      // *it, read once
    bool atTerm = false;   // holds the current word
  };
  void Add(const Xapian::Database& shard, const std::string& prefix);
  void Settle();  // finds the least word of the cursors left, and who holds it

  std::vector<Cursor> mCursors;
  size_t mLeast = 0;
};
