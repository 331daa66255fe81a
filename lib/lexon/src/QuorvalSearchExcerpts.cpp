// Excerpts: the passages of a document's stored text around the hits of the search words.
#include "QuorvalHitFinder.h"
#include "QuorvalSearchState.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

using namespace quorval_internal;
using namespace quorval_search;

namespace {

constexpr int32_t kDefaultExcerptWords = 30;
constexpr char16_t kEllipsis = u'\u2026';

struct Passage {
  size_t first = 0, end = 0;  // tokens [first, end)
  int32_t distinctWords = 0, hits = 0;
  bool operator<(const Passage& o) const {  // better first
    if (distinctWords != o.distinctWords) return distinctWords > o.distinctWords;
    if (hits != o.hits) return hits > o.hits;
    return first < o.first;
  }
};

// The words to highlight: every word of every query (exclusions give no hits anyway).
std::vector<QuorvalSearchWord> WordsOf(const std::vector<QuorvalQuery>& queries) {
  std::vector<QuorvalSearchWord> words;
  for (const QuorvalQuery& q : queries) words.insert(words.end(), q.words.begin(), q.words.end());
  return words;
}

// Whether an attribute's value says something without its attribute's name: it holds a
// letter (a number, a size or a date alone, "320", "2024-05-01 10:00", does not).
bool ReadsAlone(std::u16string_view value) {
  for (int32_t at = 0, length = int32_t(value.size()); at < length;) {
    UChar32 c;
    U16_NEXT(value.data(), at, length, c);
    if (u_isalpha(c)) return true;
  }
  return false;
}

// The texts of a document other than its content, as one line a person reads: the fields
// apart by a middle dot, and of the attributes only their values (their keys are names of
// the program's, and the stored joiners would run one field into the next on one line).
// An attribute's value is left out when it holds no letter, or when the line has it already
// (a picture's title and authors are fields of their own too).
std::u16string OtherTexts(StoredFieldsCache& fields) {
  constexpr std::u16string_view kApart = u" \u00B7 ";
  constexpr char16_t kAttributeApart = u'\u2016', kKeyEnd = u'\uFF1D';
  std::u16string out;
  auto add = [&](std::u16string_view t) {
    if (t.empty()) return;
    if (!out.empty()) out += kApart;
    out += t;
  };
  for (int f = 1; f < Quorval::kFieldCount; ++f) {
    const std::u16string& t = fields.Field(f);
    if (f != Quorval::kAttributes) {
      add(t);
      continue;
    }
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find(kAttributeApart, at);
      if (end == std::u16string::npos) end = t.size();
      std::u16string_view item(t.data() + at, end - at);
      const size_t key = item.find(kKeyEnd);
      const std::u16string_view value = key == std::u16string_view::npos ? item : item.substr(key + 1);
      if (ReadsAlone(value) && out.find(value) == std::u16string::npos) add(value);
      at = end + 1;
    }
  }
  return out;
}

// The text of the tokens [first, end), with an ellipsis where the text goes on.
std::u16string Cut(const std::u16string& text, const std::vector<Tokenizer::Token>& tokens,
                   size_t first, size_t end) {
  if (tokens.empty() || first >= end) return std::u16string();
  const size_t from = tokens[first].start;
  const size_t to = tokens[end - 1].start + tokens[end - 1].length;
  std::u16string out;
  if (first > 0) out += kEllipsis;
  out.append(text, from, to - from);
  if (end < tokens.size()) out += kEllipsis;
  return out;
}

class ExcerptMaker {
public:
  ExcerptMaker(Quorval& engine, const std::vector<QuorvalQuery>& queries, int32_t length)
      : mEngine(engine), mFinder(WordsOf(queries)),
        mLength(size_t(length > 0 ? length : kDefaultExcerptWords)) {}

  // The passages of a document, best first (at most max; 0 = one), and the text they cut.
  std::vector<std::u16string> Passages(int32_t docID, size_t max, bool sortByRank,
                                       bool leadWhenNoHit) {
    std::vector<std::u16string> out;
    if (docID <= 0) return out;
    StoredFieldsCache fields(mEngine, Xapian::docid(docID));
    // The content first; a document found by its other texts gets an excerpt of those.
    std::u16string text = fields.Field(Quorval::kContent);
    std::vector<Passage> passages = Find(text);
    if (passages.empty()) {
      std::u16string others = OtherTexts(fields);
      std::vector<Passage> inOthers = Find(others);
      if (!inOthers.empty()) {
        text.swap(others);
        passages.swap(inOthers);
      } else {
        Find(text);  // tokens of the content again, for the lead
      }
    }
    if (passages.empty()) {
      if (leadWhenNoHit && !mTokens.empty())
        out.push_back(Cut(text, mTokens, 0, std::min(mLength, mTokens.size())));
      return out;
    }
    std::sort(passages.begin(), passages.end());
    std::vector<Passage> chosen;
    for (const Passage& p : passages) {
      bool overlaps = false;
      for (const Passage& c : chosen) overlaps = overlaps || (p.first < c.end && c.first < p.end);
      if (overlaps) continue;
      chosen.push_back(p);
      if (chosen.size() >= std::max<size_t>(max, 1)) break;
    }
    if (!sortByRank)
      std::sort(chosen.begin(), chosen.end(),
                [](const Passage& a, const Passage& b) { return a.first < b.first; });
    for (const Passage& p : chosen) out.push_back(Cut(text, mTokens, p.first, p.end));
    return out;
  }

private:
  // One candidate passage per hit: the hit a quarter into a window of mLength words.
  std::vector<Passage> Find(const std::u16string& text) {
    mHits.clear();
    mTokens.clear();
    mFinder.Find(text, mHits, &mTokens);
    std::vector<Passage> passages;
    if (mHits.empty() || mTokens.empty()) return passages;
    // Token of each hit (regular expressions and exact strings: the token they start in).
    std::vector<std::pair<size_t, int32_t>> hitTokens;
    for (const QuorvalFoundWord& h : mHits) {
      size_t t;
      if (h.tokenIndex >= 0) {
        t = size_t(h.tokenIndex);
      } else {
        auto it = std::upper_bound(mTokens.begin(), mTokens.end(), uint32_t(h.position),
                                   [](uint32_t pos, const Tokenizer::Token& tok) { return pos < tok.start; });
        t = it == mTokens.begin() ? 0 : size_t(it - mTokens.begin() - 1);
      }
      hitTokens.emplace_back(t, h.searchWordIndex);
    }
    std::sort(hitTokens.begin(), hitTokens.end());
    const size_t n = mTokens.size();
    size_t lastFirst = SIZE_MAX;
    for (const auto& [t, word] : hitTokens) {
      Passage p;
      p.first = t > mLength / 4 ? t - mLength / 4 : 0;
      p.end = std::min(n, p.first + mLength);
      if (p.end - p.first < mLength) p.first = n >= mLength ? n - mLength : 0;  // a short text whole
      if (p.first == lastFirst) continue;
      lastFirst = p.first;
      std::vector<int32_t> seen;
      for (const auto& [u, w] : hitTokens) {
        if (u < p.first || u >= p.end) continue;
        ++p.hits;
        if (std::find(seen.begin(), seen.end(), w) == seen.end()) seen.push_back(w);
      }
      p.distinctWords = int32_t(seen.size());
      passages.push_back(p);
    }
    return passages;
  }

  Quorval& mEngine;
  QuorvalHitFinder mFinder;
  size_t mLength;
  std::vector<QuorvalFoundWord> mHits;
  std::vector<Tokenizer::Token> mTokens;
};

}  // namespace

std::vector<std::u16string> QuorvalSearcher::GetExcerpts(const std::vector<QuorvalQuery>& queries,
                                                         bool, const std::vector<int32_t>& docIDs,
                                                         int32_t lengthInWords) {
  auto& impl = QuorvalInternal::Of(mEngine);
  impl.Db();
  std::vector<std::u16string> excerpts;
  excerpts.reserve(docIDs.size());
  try {
    impl.FlushPending();
    ExcerptMaker maker(mEngine, queries, lengthInWords);
    for (int32_t id : docIDs) {
      std::vector<std::u16string> one = maker.Passages(id, 1, true, true);
      excerpts.push_back(one.empty() ? std::u16string() : std::move(one[0]));
    }
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3720, e.get_description());
  }
  return excerpts;
}

std::vector<std::vector<std::u16string>> QuorvalSearcher::GetMultipleExcerpts(
    const std::vector<QuorvalQuery>& queries, bool, const std::vector<int32_t>& docIDs,
    int32_t lengthInWords, int32_t maxPerDocument, bool sortByRank, int32_t) {
  auto& impl = QuorvalInternal::Of(mEngine);
  impl.Db();
  std::vector<std::vector<std::u16string>> excerpts;
  excerpts.reserve(docIDs.size());
  try {
    impl.FlushPending();
    ExcerptMaker maker(mEngine, queries, lengthInWords);
    const size_t max = size_t(maxPerDocument > 0 ? maxPerDocument : 10);
    for (int32_t id : docIDs) excerpts.push_back(maker.Passages(id, max, sortByRank, false));
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3721, e.get_description());
  }
  return excerpts;
}
