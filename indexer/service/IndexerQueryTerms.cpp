#include "service/IndexerQueryTerms.h"

#include <cstdio>
#include <cstring>

#include <mxml.h>

#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "common/QuorvalProtocol.h"

namespace {

using W = QuorvalSearchWord;

const char* const sOperatorNames[] = {
    "includesAllWords",     "includesAnyWord",
    "includesExactPhrase",  "doesNotIncludeWords",
    "searchPattern",        "doesNotIncludeExactPhrase",
    "proximitySearch",      "includesAnchoredExactString",
    "includesRegExp",       "doesNotIncludeRegExp",
    "includesUnanchoredExactString", "doesNotIncludeUnanchoredExactString",
    "findAllDocuments"};

template <class F>
void ForEachChild(mxml_node_t* command, const char* name, F&& f) {
  if (!command) return;
  for (mxml_node_t* child = mxmlGetFirstChild(command); child;
       child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const char* element = mxmlGetElement(child);
    if (element && std::strcmp(element, name) == 0) f(child);
  }
}

int64_t GetWidened(mxml_node_t* node, const char* name) {
  int32_t v = 0;
  XMLHelper::GetInt(node, name, v);
  return v;
}

void ZeroClearedFields(QuorvalQuery& query, int32_t fields) {
  for (int f = 0; f < QuorvalQuery::kFieldCount; ++f) {
    if ((uint32_t(fields) & (1u << f)) == 0) query.weights[size_t(f)] = 0.0f;
  }
}

// Rewrites the parsed flags of one engine query's words for the operator.
void RewriteFlags(int32_t op, int32_t proximity, std::vector<W>& words) {
  const size_t n = words.size();
  auto keep = [](const W& w) { return w.flags & W::kParserKeptBits; };
  switch (op) {
    case 0:
      for (W& w : words) w.flags = (w.flags & 0x0C) | keep(w);
      break;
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
        w.phraseDistance = proximity;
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
  return code >= 0 && code <= 12 ? sOperatorNames[code] : "unknown";
}

void IndexerQueryTerms::GetQuery(mxml_node_t* command, std::vector<IndexerQuery>& out) {
  ForEachChild(command, QuorvalProtocol::query, [&](mxml_node_t* node) {
    IndexerQuery q;
    XMLHelper::GetString(node, QuorvalProtocol::queryString, q.String);
    XMLHelper::GetInt(node, QuorvalProtocol::queryFields, q.Fields);
    XMLHelper::GetInt(node, QuorvalProtocol::querySearchOperator, q.SearchOperator);
    XMLHelper::GetInt(node, QuorvalProtocol::queryProximity, q.Proximity);
    XMLHelper::GetInt(node, QuorvalProtocol::queryExactStringIgnoreMask, q.ExactStringIgnoreMask);
    out.push_back(std::move(q));
  });
}

void IndexerQueryTerms::GetFilter(mxml_node_t* command, std::vector<IndexerFilter>& out) {
  ForEachChild(command, QuorvalProtocol::filter, [&](mxml_node_t* node) {
    IndexerFilter f;
    XMLHelper::GetInt(node, QuorvalProtocol::filterKind, f.FilterKind);
    XMLHelper::GetInt(node, QuorvalProtocol::filterOperator, f.FilterOperator);
    XMLHelper::GetInt(node, QuorvalProtocol::filterIgnoreMask, f.FilterIgnoreMask);
    XMLHelper::GetInt(node, QuorvalProtocol::filterRegexOptions, f.FilterRegexOptions);
    XMLHelper::GetInt(node, QuorvalProtocol::filterRegexResultOperator, f.FilterRegexResultOperator);
    XMLHelper::GetString(node, QuorvalProtocol::filterRegexResultValue, f.FilterRegexResultValue);
    XMLHelper::GetString(node, QuorvalProtocol::filterString, f.FilterString);
    XMLHelper::GetString(node, QuorvalProtocol::filterTokenSeparator, f.FilterTokenSeparator);
    XMLHelper::GetInt(node, QuorvalProtocol::filterAge, f.FilterAge);
    f.FilterDate = GetWidened(node, QuorvalProtocol::filterDate);
    f.FilterDateRangeStart = GetWidened(node, QuorvalProtocol::filterDateRangeStart);
    f.FilterDateRangeEnd = GetWidened(node, QuorvalProtocol::filterDateRangeEnd);
    XMLHelper::GetInt(node, QuorvalProtocol::filterFileType, f.FilterFileType);
    out.push_back(std::move(f));
  });
}

void IndexerQueryTerms::SetDefaultWeights(QuorvalQuery& query) {
  query.weights.assign(QuorvalQuery::kDefaultWeights.begin(),
                       QuorvalQuery::kDefaultWeights.end());
}

void IndexerQueryTerms::BuildQVQuery(const std::vector<IndexerQuery>& in,
                                     std::vector<QuorvalQuery>& out, int32_t& error,
                                     std::string& log, bool logQuery) {
  error = 0;
  char number[32];
  for (const IndexerQuery& q : in) {
    const int32_t op = q.SearchOperator;
    if (logQuery) {
      std::snprintf(number, sizeof number, "%d", q.Fields);
      log += "[";
      log += number;
      log += "] [";
      log += OperatorName(op);
      if (op == 6 || op == 7) {
        std::snprintf(number, sizeof number, " %d", op == 6 ? q.Proximity : q.ExactStringIgnoreMask);
        log += number;
      }
      log += "] [";
      log += op == 12 ? std::string("***") : CUTFConverter::ToUTF8(q.String);
      log += "]; ";
    }
    QuorvalQuery query;
    SetDefaultWeights(query);
    if (op == 8 || op == 9) {
      const char16_t delimiter = Quorval::sRegExpSearchStringDelimiter;
      std::u16string text(1, delimiter);
      for (char16_t c : q.String) {
        if (c == delimiter) {
          std::snprintf(number, sizeof number, "\\x%02x", unsigned(c));
          text += CUTFConverter::ToUTF16(number);
        } else {
          text += c;
        }
      }
      text += delimiter;
      std::vector<W> parsed;
      if (!Quorval::ParseSearchString(text.c_str(), parsed)) {
        error = 1;
        continue;
      }
      W word;
      word.flags = 0;
      word.regExp = q.String;
      word.regExpNegate = op == 9;
      // The file-name field goes on after the name with its extra words: an anchored end
      // must still match the name alone.
      if ((uint32_t(q.Fields) & 0x1FF) == 0x2 && !word.regExp.empty() &&
          word.regExp.back() == u'$') {
        word.regExp.pop_back();
        word.regExp += u"(\u2016.*)?$";
      }
      query.words.push_back(std::move(word));
      ZeroClearedFields(query, q.Fields);
      out.push_back(std::move(query));
      continue;
    }
    if (op == 12) {
      W word;
      word.text = W::kMatchAllText;
      word.flags = W::kMatchAll;
      query.words.push_back(std::move(word));
      out.push_back(std::move(query));
      continue;
    }
    if (op == 7) {
      std::u16string text(1, Quorval::sAnchoredExactStringSearchStringDelimiter);
      text += Quorval::sExactStringOptionsSearchStringStartDelimiter;
      static const std::pair<uint32_t, char16_t> sLetters[] = {
          {0x1, u'c'}, {0x2, u'd'}, {0x4, u'p'}, {0x8, u'b'}, {0x10, u'm'}, {0x20, u'k'}};
      for (auto [bit, letter] : sLetters) {
        if (uint32_t(q.ExactStringIgnoreMask) & bit) text += letter;
      }
      text += Quorval::sExactStringOptionsSearchStringStopDelimiter;
      text += q.String;
      text += Quorval::sAnchoredExactStringSearchStringDelimiter;
      if (!Quorval::ParseSearchString(text.c_str(), query.words)) error = 1;
    } else {
      if (!Quorval::ParseSearchString(q.String.c_str(), query.words)) error = 1;
      if (op != 4 && !query.words.empty()) RewriteFlags(op, q.Proximity, query.words);
    }
    ZeroClearedFields(query, q.Fields);
    if (query.words.size() == 1 && q.Fields == 0x100) query.words[0].flags |= W::kSingleWordHint;
    out.push_back(std::move(query));
  }
}

void IndexerQueryTerms::CopyAndReorderFilters(const std::vector<IndexerFilter>& inFilters,
                                              std::vector<IndexerFilter>& outFilters,
                                              const std::vector<IndexerQuery>& inQueries,
                                              std::vector<IndexerQuery>& outQueries) {
  outFilters.clear();
  auto dropped = [](const IndexerFilter& f) {
    const int32_t k = f.FilterKind, o = f.FilterOperator;
    if ((k == 100 || k == 101) && (o == 100 || o == 101) && f.FilterAge <= -1 &&
        f.FilterAge >= -4) {
      return true;
    }
    if (k <= 99 && o != 3 && o != 8 && f.FilterString.empty()) return true;
    const int32_t r = f.FilterRegexResultOperator;
    return k == 50 && o == 4 && r >= 1 && r <= 299 && r != 4 && r != 8 &&
           f.FilterRegexResultValue.empty();
  };
  std::vector<std::u16string> attributeNames;
  for (const IndexerFilter& f : inFilters) {
    if (dropped(f) || f.FilterKind != 50 || f.FilterOperator != 4) continue;
    const size_t open = f.FilterString.find(u"(?#");
    if (open == std::u16string::npos) continue;
    const size_t close = f.FilterString.find(u')', open + 3);
    if (close == std::u16string::npos) continue;
    attributeNames.push_back(f.FilterString.substr(open + 3, close - open - 3));
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const IndexerFilter& f : inFilters) {
      if (dropped(f)) continue;
      const bool first = (f.FilterKind >= 0 && f.FilterKind <= 4) || f.FilterKind > 99;
      if (first == (pass == 0)) outFilters.push_back(f);
    }
  }
  for (const IndexerQuery& q : inQueries) {
    if (q.Fields == 0x100 && q.SearchOperator == 2) {
      bool named = false;
      for (const std::u16string& name : attributeNames) named = named || name == q.String;
      if (!named) continue;
    }
    outQueries.push_back(q);
  }
}
