// Suggestions from the vocabulary: completions of a partial word and a better word for a
// query word that the index does not hold. Words come from the index's own term lists, so
// every suggestion is a word of some live document.
#include "QuorvalHitFinder.h"
#include "QuorvalSearchState.h"
#include "bedrock/CUTFConverter.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace quorval_internal;
using namespace quorval_search;

namespace {

constexpr int32_t kDefaultSuggestions = 10;
constexpr int32_t kDefaultQueryEditDistance = 2;
// Terms looked at per suggestion, at most: a suggestion must stay an interactive call.
constexpr size_t kMaxScannedTerms = 2'000'000;

// Edit distance (with transpositions) of a and b, or of a and the best prefix of b when
// prefixOfB; more than bound gives bound + 1.
int32_t EditDistance(const std::u32string& a, const std::u32string& b, int32_t bound, bool prefixOfB) {
  const size_t m = a.size(), n = b.size();
  if (!prefixOfB && (n > m ? n - m : m - n) > size_t(bound)) return bound + 1;
  std::vector<std::vector<int32_t>> d(m + 1, std::vector<int32_t>(n + 1));
  for (size_t i = 0; i <= m; ++i) d[i][0] = int32_t(i);
  for (size_t j = 0; j <= n; ++j) d[0][j] = int32_t(j);
  for (size_t i = 1; i <= m; ++i) {
    int32_t rowMin = d[i][0];
    for (size_t j = 1; j <= n; ++j) {
      const int32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int32_t v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        v = std::min(v, d[i - 2][j - 2] + 1);
      d[i][j] = v;
      rowMin = std::min(rowMin, v);
    }
    if (rowMin > bound) return bound + 1;
  }
  int32_t result = d[m][n];
  if (prefixOfB)
    for (size_t j = 0; j <= n; ++j) result = std::min(result, d[m][j]);
  return std::min(result, bound + 1);
}

std::u32string Code32(std::string_view utf8) {
  std::u16string u16;
  CUTFConverter::ConvertUTF8toUTF16(utf8, u16);
  std::u32string out;
  for (size_t i = 0; i < u16.size(); ++i) {
    char32_t c = u16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size()) c = 0x10000 + ((c - 0xD800) << 10) + (u16[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

// The UTF-8 bytes of the first character of a word.
std::string FirstCharacter(const std::string& utf8) {
  size_t n = 1;
  while (n < utf8.size() && (uint8_t(utf8[n]) & 0xC0) == 0x80) ++n;
  return utf8.substr(0, n);
}

struct Candidate {
  std::string word;
  Xapian::doccount frequency = 0;
  int32_t distance = 0;
  double score = 0;
};

// Frequencies of the words (without their field prefix) whose terms begin with `start` in
// any field, passing `keep`.
template <class Keep>
void CollectWords(Xapian::Database& db, const std::string& start, Keep&& keep,
                  std::map<std::string, Candidate>& words) {
  size_t scanned = 0;
  for (int f = 0; f < Quorval::kFieldCount; ++f) {
    const std::string& prefix = FieldPrefix(f);
    const std::string from = prefix + start;
    for (auto it = db.allterms_begin(from); it != db.allterms_end(from); ++it) {
      if (++scanned > kMaxScannedTerms) return;
      const std::string term = *it;
      if (prefix.empty() && !term.empty() && term[0] >= 'A' && term[0] <= 'Z') {
        // Past the content words that begin with `start` only when start is empty: skip the
        // other fields' terms, which begin with a capital.
        if (!start.empty()) break;
        continue;
      }
      const std::string word = term.substr(prefix.size());
      int32_t distance = 0;
      if (!keep(word, distance)) continue;
      Candidate& c = words[word];
      c.word = word;
      c.frequency += it.get_termfreq();
      c.distance = distance;
    }
  }
}

std::vector<Candidate> Ranked(std::map<std::string, Candidate>& words, float rankFactor) {
  std::vector<Candidate> out;
  for (auto& [w, c] : words) {
    // Frequent words first; a rank factor makes each edit cost that share of the score.
    c.score = std::log1p(double(c.frequency)) * (1.0 / (1.0 + double(rankFactor) * c.distance));
    out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.word < b.word;
  });
  return out;
}

}  // namespace

std::vector<std::u16string> QuorvalSearcher::GetPartialWordSuggestions(
    const std::u16string& partialWord, bool startingWith, int32_t maxEditDistance, int32_t count,
    float rankFactor) {
  auto& impl = QuorvalInternal::Of(mEngine);
  Xapian::WritableDatabase& db = impl.Db();
  std::vector<std::u16string> out;
  const std::u16string folded = impl.tokenizer.Fold(partialWord);
  if (folded.empty()) return out;
  const std::string partial = TermText(folded);
  const std::u32string partial32 = Code32(partial);
  std::map<std::string, Candidate> words;
  try {
    impl.FlushPending();
    if (maxEditDistance <= 0) {
      if (startingWith)
        CollectWords(db, partial, [&](const std::string& w, int32_t&) {
          return w.compare(0, partial.size(), partial) == 0;
        }, words);
      else
        CollectWords(db, partial, [&](const std::string& w, int32_t&) { return w == partial; }, words);
    } else {
      // Near words: the same first letter (a slip there is rare) within the distance.
      const std::string first = FirstCharacter(partial);
      CollectWords(db, first, [&](const std::string& w, int32_t& distance) {
        if (w.compare(0, first.size(), first) != 0) return false;
        distance = EditDistance(partial32, Code32(w), maxEditDistance, startingWith);
        return distance <= maxEditDistance;
      }, words);
    }
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3730, e.get_description());
  }
  const size_t wanted = size_t(count > 0 ? count : kDefaultSuggestions);
  for (const Candidate& c : Ranked(words, rankFactor)) {
    if (out.size() >= wanted) break;
    std::u16string w;
    CUTFConverter::ConvertUTF8toUTF16(c.word, w);
    out.push_back(std::move(w));
  }
  return out;
}

bool QuorvalSearcher::GetQuerySuggestion(const std::vector<QuorvalQuery>& queries,
                                         int32_t maxEditDistance, float rankFactor,
                                         std::u16string& badWord, std::u16string& betterWord) {
  auto& impl = QuorvalInternal::Of(mEngine);
  Xapian::WritableDatabase& db = impl.Db();
  const int32_t bound = maxEditDistance > 0 ? maxEditDistance : kDefaultQueryEditDistance;
  try {
    impl.FlushPending();
    for (const QuorvalQuery& q : queries) {
      for (const QuorvalSearchWord& w : q.words) {
        if (w.text.empty() || w.IsExcluded() || (w.flags & (QuorvalSearchWord::kMatchAll |
                                                           QuorvalSearchWord::kWildcardAfter |
                                                           QuorvalSearchWord::kWildcardBefore)) ||
            !w.regExp.empty() || !w.exactString.empty())
          continue;
        for (const Tokenizer::Token& token : impl.tokenizer.Tokenize(w.text)) {
          const std::string term = TermText(token.word);
          Xapian::doccount frequency = 0;
          for (int f = 0; f < Quorval::kFieldCount; ++f)
            frequency += db.get_termfreq(FieldPrefix(f) + term);
          if (frequency > 0) continue;  // the index knows it: nothing better to say
          const std::u32string term32 = Code32(term);
          const std::string first = FirstCharacter(term);
          std::map<std::string, Candidate> words;
          CollectWords(db, first, [&](const std::string& cand, int32_t& distance) {
            if (cand.compare(0, first.size(), first) != 0) return false;
            distance = EditDistance(term32, Code32(cand), bound, false);
            return distance <= bound && distance > 0;
          }, words);
          const std::vector<Candidate> ranked = Ranked(words, rankFactor > 0 ? rankFactor : 1.0f);
          if (ranked.empty()) continue;
          // The word as typed (the one token of it, when the word holds several).
          badWord = impl.tokenizer.Tokenize(w.text).size() > 1
                        ? w.text.substr(token.start, token.length)
                        : w.text;
          CUTFConverter::ConvertUTF8toUTF16(ranked[0].word, betterWord);
          return true;
        }
      }
    }
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3731, e.get_description());
  }
  return false;
}
