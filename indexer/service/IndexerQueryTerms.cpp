/*
 * Turns the queries and filters of a search into what the engine takes: word lists with flags and
 * field weights, and a filter list in a cheaper-to-follow fixed order. BuildQVQuery handles one
 * query at a time: it sets the default weights, has the engine's parser split the text, lets
 * RewriteFlags adapt the word flags to the operator, and clears the weights of the fields not
 * searched. CopyAndReorderFilters works on the lists before that form, dropping filters without
 * effect and the queries that belong to no remaining attribute filter. Nothing is kept between
 * calls; all results go into the caller's vectors.
 */
#include "service/IndexerQueryTerms.h"

#include <cstdio>
#include <cstring>


#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "common/QuorvalProtocol.h"

namespace {

using W = QuorvalSearchWord;

// Indexed by the operator code, 0 to 12, so the order must follow the codes. BuildQVQuery uses the
// names for its log text.
const char* const sOperatorNames[] = {
    "includesAllWords",     "includesAnyWord",
    "includesExactPhrase",  "doesNotIncludeWords",
    "searchPattern",        "doesNotIncludeExactPhrase",
    "proximitySearch",      "includesAnchoredExactString",
    "includesRegExp",       "doesNotIncludeRegExp",
    "includesUnanchoredExactString", "doesNotIncludeUnanchoredExactString",
    "findAllDocuments"};

// Bit f of the mask stands for weight f: a mask of 0x5 leaves weights 0 and 2 and sets the rest to
// zero. The weights must already be filled, or the index runs past the end.
void ZeroClearedFields(QuorvalQuery& query, uint32_t fields) {
  for (int f = 0; f < QuorvalQuery::kFieldCount; ++f) {
    if ((fields & (1u << f)) == 0) query.weights[size_t(f)] = 0.0f;
  }
}

// Rewrites the parsed flags of one engine query's words for the operator.
void RewriteFlags(int32_t op, int32_t proximity, std::vector<W>& words) {
  const size_t n = words.size();
  // Each case builds new flags from nothing, so the bits the parser's result must not lose are
  // added back through this.
  auto keep = [](const W& w) { return w.flags & W::kParserKeptBits; };
  switch (op) {
    case 0:
      for (W& w : words) w.flags = (w.flags & 0x0C) | keep(w);
      break;
    // Each word outside a group gets 0x10, except the first word of the query. Words inside a
    // group do not, so the group stays together. Kept bits aside, a "b c" d goes from 0, 0x04,
    // 0x08, 0 to 0, 0x14, 0x08, 0x10.
    case 1: {
      bool inGroup = false;
      for (size_t i = 0; i < n; ++i) {
        W& w = words[i];
        const uint32_t t = w.flags & 0x0C;
        if (i == 0) {
          w.flags = t | keep(w);
          inGroup = (w.flags & 0x04) && !(w.flags & 0x08);
          continue;
        }
        w.flags = (inGroup ? t : (t | 0x10)) | keep(w);
        if ((w.flags & 0x04) && !(w.flags & 0x08)) inGroup = true;
        else if ((w.flags & 0x08) && !(w.flags & 0x04)) inGroup = false;
      }
      break;
    }
    case 2:
    case 5: {
      // Both operators make one phrase of all the words and differ in how it opens. Three words
      // become 0x04, 0, 0x08 for operator 2 and 0x40, 0, 0x08 for operator 5; a single word needs
      // no phrase and gets 0 or 0x02.
      const uint32_t single = op == 2 ? 0 : 0x02, first = op == 2 ? 0x04 : 0x40;
      for (size_t i = 0; i < n; ++i) {
        W& w = words[i];
        uint32_t f = keep(w);
        if (n == 1) f |= single;
        else if (i == 0) f |= first;
        else if (i == n - 1) f |= 0x08;
        w.flags = f;
      }
      break;
    }
    case 3:
      for (W& w : words) w.flags = 0x02 | keep(w);
      break;
    case 6: {
      bool quoted = false;
      for (const W& w : words) quoted = quoted || (w.flags & (0x04 | 0x40));
      // Without any phrase in the text, all the words form one group, and the distance is stored
      // on its first word only. Bit 0x02 is carried over from the parsed word.
      if (!quoted) {
        for (size_t i = 0; i < n; ++i) {
          W& w = words[i];
          uint32_t f = (w.flags & 0x02) | keep(w);
          if (i == 0) {
            f |= 0x04;
            w.groupDistance = proximity;
          } else if (i == n - 1) {
            f |= 0x08;
          }
          w.flags = f;
        }
        break;
      }
      bool inGroup = false, inExcluded = false;
      for (W& w : words) {
        // With phrases present, every word gets the distance, and each loose word becomes a group
        // of its own beside them. Kept bits aside, x "a b" with c marked 0x02 goes from 0, 0x04,
        // 0x08, 0x02 to 0x0C, 0x04, 0x08, 0x48.
        w.phraseDistance = proximity;
        // A phrase opened by 0x40 keeps its parsed flags up to and including the word with 0x08.
        if ((w.flags & 0x40) || inExcluded) {
          inExcluded = !(w.flags & 0x08);
          continue;
        }
        inExcluded = false;
        const uint32_t m = (w.flags & 0x02) ? 0x40 : 0x04;
        uint32_t f = (inGroup || (w.flags & m)) ? (w.flags & 0x0C) : (m | 0x08);
        f |= keep(w);
        w.flags = f;
        if ((f & m) && !(f & 0x08)) inGroup = true;
        else if ((f & 0x08) && !(f & m)) inGroup = false;
      }
      break;
    }
    default:  // 10, 11 and unknown codes keep the parsed flags
      break;
  }
}

}  // namespace

const char* IndexerQueryTerms::OperatorName(int32_t code) {
  // The code comes from the query, so the range is tested before it is used as an index.
  return code >= 0 && code <= 12 ? sOperatorNames[code] : "unknown";
}

void IndexerQueryTerms::SetDefaultWeights(QuorvalQuery& query) {
  query.weights.assign(QuorvalQuery::kDefaultWeights.begin(),
                       QuorvalQuery::kDefaultWeights.end());
}

// Appends to out without clearing it. error is reset once at the start and stays set after any
// failed query, while the remaining queries are still built. A regular expression that fails to
// parse adds nothing, so out can gain fewer entries than in has.
void IndexerQueryTerms::BuildQVQuery(const std::vector<QVQuery>& in,
                                     std::vector<QuorvalQuery>& out, QuorvalProtocol::Error& error,
                                     std::string& log, bool logQuery) {
  error = QuorvalProtocol::kNoError;
  char number[32];
  for (const QVQuery& q : in) {
    const uint32_t op = q.queryOperator;
    const std::u16string term = CUTFConverter::ToUTF16(q.searchString);
    if (logQuery) {
      std::snprintf(number, sizeof number, "%d", int32_t(q.searchFields));
      log += "[";
      log += number;
      log += "] [";
      log += OperatorName(op);
      if (op == kProximitySearch || op == kIncludesAnchoredExactString) {
        std::snprintf(number, sizeof number, " %d",
                      int32_t(op == kProximitySearch ? q.proximity : q.exactStringIgnoreMask));
        log += number;
      }
      log += "] [";
      log += op == kFindAllDocuments ? std::string("***") : q.searchString;
      log += "]; ";
    }
    QuorvalQuery query;
    SetDefaultWeights(query);
    if (op == kIncludesRegExp || op == kDoesNotIncludeRegExp) {
      const char16_t delimiter = Quorval::sRegExpSearchStringDelimiter;
      std::u16string text(1, delimiter);
      for (char16_t c : term) {
        // A delimiter inside the expression would end it early, so it is written as a hex escape.
        // If the delimiter were a slash, a/b would become a\x2fb.
        if (c == delimiter) {
          std::snprintf(number, sizeof number, "\\x%02x", unsigned(c));
          text += CUTFConverter::ToUTF16(number);
        } else {
          text += c;
        }
      }
      text += delimiter;
      std::vector<W> parsed;
      // This parse only tests the syntax, and its words are thrown away. The engine's word below
      // gets the expression as the user wrote it, without delimiters or escapes.
      if (!Quorval::ParseSearchString(text.c_str(), parsed)) {
        error = QuorvalProtocol::kSearchErrorSyntax;
        continue;
      }
      W word;
      word.flags = 0;
      word.regExp = term;
      word.regExpNegate = op == kDoesNotIncludeRegExp;
      // The file-name field goes on after the name with its extra words: an anchored end
      // must still match the name alone.
      if ((q.searchFields & 0x1FF) == 0x2 && !word.regExp.empty() &&
          word.regExp.back() == u'$') {
        word.regExp.pop_back();
        word.regExp += u"(\u2016.*)?$";
      }
      query.words.push_back(std::move(word));
      ZeroClearedFields(query, q.searchFields);
      out.push_back(std::move(query));
      continue;
    }
    // Goes out with all the default weights: the search fields are not applied to a query that
    // matches every document.
    if (op == kFindAllDocuments) {
      W word;
      word.text = W::kMatchAllText;
      word.flags = W::kMatchAll;
      query.words.push_back(std::move(word));
      out.push_back(std::move(query));
      continue;
    }
    if (op == kIncludesAnchoredExactString) {
      std::u16string text(1, Quorval::sAnchoredExactStringSearchStringDelimiter);
      text += Quorval::sExactStringOptionsSearchStringStartDelimiter;
      static const std::pair<uint32_t, char16_t> sLetters[] = {
          {0x1, u'c'}, {0x2, u'd'}, {0x4, u'p'}, {0x8, u'b'}, {0x10, u'm'}, {0x20, u'k'}};
      for (auto [bit, letter] : sLetters) {
        // The ignore mask travels inside the search text as letters between the two option
        // delimiters: a mask of 0x5 writes c and p. With a mask of 0 the delimiters are still
        // there, with nothing between them.
        if (q.exactStringIgnoreMask & bit) text += letter;
      }
      text += Quorval::sExactStringOptionsSearchStringStopDelimiter;
      text += term;
      text += Quorval::sAnchoredExactStringSearchStringDelimiter;
      if (!Quorval::ParseSearchString(text.c_str(), query.words)) {
        error = QuorvalProtocol::kSearchErrorSyntax;
      }
    } else {
      if (!Quorval::ParseSearchString(term.c_str(), query.words)) {
        error = QuorvalProtocol::kSearchErrorSyntax;
      }
      // A search pattern keeps what the parser made of it, since there the user's own syntax
      // decides how the words combine.
      if (op != kSearchPattern && !query.words.empty()) {
        RewriteFlags(int32_t(op), int32_t(q.proximity), query.words);
      }
    }
    ZeroClearedFields(query, q.searchFields);
    if (query.words.size() == 1 && q.searchFields == 0x100) query.words[0].flags |= W::kSingleWordHint;
    out.push_back(std::move(query));
  }
}

// outFilters is cleared first, so it must not be the same vector as inFilters. outQueries is only
// appended to.
void IndexerQueryTerms::CopyAndReorderFilters(const std::vector<QVFilter>& inFilters,
                                              std::vector<QVFilter>& outFilters,
                                              const std::vector<QVQuery>& inQueries,
                                              std::vector<QVQuery>& outQueries) {
  outFilters.clear();
  auto dropped = [](const QVFilter& f) {
    const int32_t k = f.filterKind, o = f.filterOperator;
    if ((k == 100 || k == 101) && (o == 100 || o == 101) && f.ageInSeconds <= -1 &&
        f.ageInSeconds >= -4) {
      return true;
    }
    // An empty text is kept for operators 3 and 8 only. Kinds above 99 do not come under this
    // test.
    if (k <= 99 && o != 3 && o != 8 && f.filterString.empty()) return true;
    const int32_t r = f.filterRegexResultOperator;
    return k == 50 && o == 4 && r >= 1 && r <= 299 && r != 4 && r != 8 &&
           f.filterRegexResultValue.empty();
  };
  std::vector<std::string> attributeNames;
  for (const QVFilter& f : inFilters) {
    if (dropped(f) || f.filterKind != 50 || f.filterOperator != 4) continue;
    // The attribute name is taken from a comment inside the expression: in (?#Author)x the opening
    // is at 0 and the bracket at 9, so six characters from position 3 give Author. Filters without
    // such a comment add no name.
    const size_t open = f.filterString.find("(?#");
    if (open == std::string::npos) continue;
    const size_t close = f.filterString.find(')', open + 3);
    if (close == std::string::npos) continue;
    attributeNames.push_back(f.filterString.substr(open + 3, close - open - 3));
  }
  // Two passes put kinds 0 to 4 and those above 99 ahead of the rest and keep the given order
  // within each half: kinds 50, 2, 100, 7 come out as 2, 100, 50, 7.
  for (int pass = 0; pass < 2; ++pass) {
    for (const QVFilter& f : inFilters) {
      if (dropped(f)) continue;
      const bool first = (f.filterKind >= 0 && f.filterKind <= 4) || f.filterKind > 99;
      if (first == (pass == 0)) outFilters.push_back(f);
    }
  }
  for (const QVQuery& q : inQueries) {
    // An exact phrase on field 0x100 alone is kept only if a remaining attribute filter carries
    // the same name. With no such filter all of these queries go; the others are copied unchanged.
    if (q.searchFields == 0x100 && q.queryOperator == kIncludesExactPhrase) {
      bool named = false;
      for (const std::string& name : attributeNames) named = named || name == q.searchString;
      if (!named) continue;
    }
    outQueries.push_back(q);
  }
}
