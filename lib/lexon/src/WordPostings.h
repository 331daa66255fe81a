// WordPostings: the words of one field of one document with their positions, gathered
// before they go into a Xapian::Document.
//
// Xapian's document keeps its terms in an ordered map and looks the term up again on every
// add_posting. Gathering first makes the UTF-8 term once per distinct word instead of once
// per occurrence, and hands Xapian each word's positions in one run, words in byte order, so
// that its look-ups walk a path that is already in the cache. The document that results is
// the one the word-by-word calls build: same terms, same wdf, same positions.
//
// Owned by one thread; keeps its buffers from one field to the next, up to a bound (Trim).
#pragma once

#include <xapian.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordPostings {
public:
  // One occurrence of a folded word at a position; positions of a word come in increasing
  // order.
  void Add(std::u16string_view word, Xapian::termpos pos);

  // Adds every gathered word to doc as the term prefix + UTF-8 of the word, one posting per
  // occurrence, then forgets the words.
  void MoveInto(Xapian::Document& doc, std::string_view prefix);
  // Gives back the buffers a long text made large (the pieces of one text share them); a
  // thread that prepares documents keeps only what short texts need.
  void Trim();

private:
  static constexpr size_t kKeptOccurrences = size_t(1) << 14;

  struct Word {
    uint32_t offset, length;  // in mChars
    uint32_t hash;
    uint32_t slot;            // in mTable
    uint32_t count = 0;       // occurrences, then the end of its run in mRuns
    uint32_t termOffset = 0, termLength = 0;  // UTF-8 in mTerms
  };
  struct Occurrence {
    uint32_t word;
    Xapian::termpos pos;
  };

  void Grow();

  std::u16string mChars;
  std::vector<Word> mWords;
  std::vector<uint32_t> mTable;  // word index + 1; 0 is a free slot
  std::vector<Occurrence> mOccurrences;
  std::vector<Xapian::termpos> mRuns;
  std::vector<uint32_t> mOrder;
  std::string mTerms, mTerm;
};
