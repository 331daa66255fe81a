// WordPostings: a small open-addressing table of words, then one pass per word into Xapian.
#include "WordPostings.h"

#include "QuorvalInternal.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes whole UTF-16 units, not bytes, and relies on uint32_t wrapping around. Different words may
// share a hash; Add tells them apart by length and characters.
uint32_t HashOf(std::u16string_view word) {
  uint32_t h = 2166136261u;
  for (char16_t c : word) h = (h ^ uint32_t(c)) * 16777619u;
  return h;
}

}  // namespace

// Sizes start at 1024 and double, so size - 1 works as a bit mask. The kept hashes put words back
// without reading their characters, and the new slot is recorded because MoveInto empties the
// table through it.
void WordPostings::Grow() {
  const size_t size = mTable.empty() ? 1024 : mTable.size() * 2;
  mTable.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < mWords.size(); ++i) {
    size_t slot = mWords[i].hash & mask;
    while (mTable[slot] != 0) slot = (slot + 1) & mask;
    mTable[slot] = uint32_t(i + 1);
    mWords[i].slot = uint32_t(slot);
  }
}

void WordPostings::Add(std::u16string_view word, Xapian::termpos pos) {
  // Growing comes before the probe, as it moves slots. At least half the table stays free, which
  // ends the probe loop: with 512 words held in 1024 slots, 513 * 2 = 1026 exceeds 1024 and the
  // table doubles.
  if ((mWords.size() + 1) * 2 > mTable.size()) Grow();
  const uint32_t hash = HashOf(word);
  const size_t mask = mTable.size() - 1;
  size_t slot = hash & mask;
  for (;; slot = (slot + 1) & mask) {
    const uint32_t at = mTable[slot];
    if (at == 0) break;
    Word& w = mWords[at - 1];
    if (w.hash == hash && w.length == word.size() &&
        std::memcmp(mChars.data() + w.offset, word.data(), word.size() * sizeof(char16_t)) == 0) {
      ++w.count;
      mOccurrences.push_back({at - 1, pos});
      return;
    }
  }
  Word w;
  w.offset = uint32_t(mChars.size());
  w.length = uint32_t(word.size());
  w.hash = hash;
  w.slot = uint32_t(slot);
  w.count = 1;
  mChars.append(word);
  mTable[slot] = uint32_t(mWords.size() + 1);
  mOccurrences.push_back({uint32_t(mWords.size()), pos});
  mWords.push_back(w);
}

void WordPostings::MoveInto(Xapian::Document& doc, std::string_view prefix) {
  if (mWords.empty()) return;
  // Each word's positions in one run of mRuns, in text order (a counting sort).
  uint32_t end = 0;
  // Counts 2, 1, 3 become the run ends 2, 3, 6; the backward walk below then lowers them to the
  // starts 0, 2, 3.
  for (Word& w : mWords) {
    end += w.count;
    w.count = end;
  }
  mRuns.resize(mOccurrences.size());
  for (size_t i = mOccurrences.size(); i-- > 0;) {
    const Occurrence& o = mOccurrences[i];
    mRuns[--mWords[o.word].count] = o.pos;
  }
  // count is now the start of the word's run; its end is the next word's start.
  mTerms.clear();
  for (Word& w : mWords) {
    w.termOffset = uint32_t(mTerms.size());
    quorval_internal::AppendUTF8(mTerms, std::u16string_view(mChars).substr(w.offset, w.length));
    w.termLength = uint32_t(mTerms.size() - w.termOffset);
  }
  mOrder.resize(mWords.size());
  for (size_t i = 0; i < mOrder.size(); ++i) mOrder[i] = uint32_t(i);
  const std::string_view terms(mTerms);
  // Orders by UTF-8 bytes, not UTF-16 units: the units of a surrogate pair sort below U+E000, but
  // its UTF-8 sorts above.
  std::sort(mOrder.begin(), mOrder.end(), [&](uint32_t a, uint32_t b) {
    return terms.substr(mWords[a].termOffset, mWords[a].termLength) <
           terms.substr(mWords[b].termOffset, mWords[b].termLength);
  });
  mTerm.assign(prefix);
  for (uint32_t i : mOrder) {
    const Word& w = mWords[i];
    mTerm.resize(prefix.size());
    mTerm.append(terms.substr(w.termOffset, w.termLength));
    const uint32_t from = w.count;
    const uint32_t to = i + 1 < mWords.size() ? mWords[i + 1].count : uint32_t(mRuns.size());
    for (uint32_t k = from; k < to; ++k) doc.add_posting(mTerm, mRuns[k]);
  }
  // Frees just the slots in use, so a short text does not pay for a table grown by a long one. It
  // needs mWords, so it comes before the clearing.
  for (const Word& w : mWords) mTable[w.slot] = 0;
  mWords.clear();
  mChars.clear();
  mOccurrences.clear();
}

void WordPostings::Trim() {
  // The bounds are 16384 occurrences of capacity and 32768 slots. Words not yet moved into a
  // document would be dropped too.
  if (mOccurrences.capacity() > kKeptOccurrences || mTable.size() > 2 * kKeptOccurrences)
    *this = WordPostings();
}
