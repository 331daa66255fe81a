// QuorvalTermWalk: the index's words from a prefix on, in order, each once, over the shards
// of the index.
//
// It gives what the combined handle's allterms would, but each shard's own list is read
// directly and merged here: the combined list merges through a heap that copies every term
// several times a step, which made walking the vocabulary (wildcards that may begin inside a
// word, the narrowing of regular expressions) several times slower on two shards than on one.
// With one shard it is that shard's list.
//
// Used on the engine's thread while the shard writers are idle.
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

class QuorvalTermWalk {
public:
  QuorvalTermWalk(const std::vector<Xapian::WritableDatabase>& shards, const std::string& prefix);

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
  void Settle();  // finds the least word of the cursors left, and who holds it

  std::vector<Cursor> mCursors;
  size_t mLeast = 0;
};
