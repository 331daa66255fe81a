/*
 * Decides for each candidate document whether it passes a search's path prefix and filter list.
 * StartFilteringDocData prepares the tokens and expressions of each filter, kept in mTokens and
 * mRegexes under the filter's own index in mFilters. FilterDocData then reads the record's fields,
 * checks the prefix and asks FilterResult about one filter after another until the AND or OR
 * outcome is settled. FilterResult picks the text or date to examine and hands it to RegexTest,
 * TextTest or DateTest. StopFilteringDocData drops the prepared state.
 */
#include "service/IndexerFilters.h"

#include <ctime>

#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/CLexon.h"
#include "lexon/CUnicodeMappingTable.h"
#include "lexon/Quorval.h"

namespace {

// Operators for which TextTest maps the document's text with the same ignore mask as the tokens.
// Operators 0 and 5 are left out because their search applies the mapping itself.
bool NormalisedOperator(int32_t op) {
  return op == 1 || op == 2 || op == 3 || op == 6 || op == 7 || op == 8;
}

// Local midnight of a calendar date; day and month out of range roll over.
int64_t LocalTime(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month;
  t.tm_mday = day;
  // Lets mktime find out whether daylight saving applies on that date, so midnight stays right
  // across a clock change.
  t.tm_isdst = -1;
  return int64_t(std::mktime(&t));
}

// The stored-field range a text kind reads, or false when the kind reads no stored text.
bool StoredRange(int32_t kind, int32_t& from, int32_t& to) {
  // Both ends belong to the range; kind 7 covers what kinds 5 and 6 read between them.
  switch (kind) {
    case 5: from = to = 0; return true;
    case 6: from = 1; to = 8; return true;
    case 7: from = 0; to = 8; return true;
    case 8: from = to = 6; return true;
    case 9: from = to = 3; return true;
    case 10: from = to = 4; return true;
    case 11: from = to = 7; return true;
    case 50: from = to = 8; return true;
    default: return false;
  }
}

// Stored text that can't be read counts as empty, so one failing document doesn't end the search.
std::u16string StoredText(Quorval* engine, int docID, int32_t from, int32_t to) {
  if (!engine) return {};
  try {
    std::vector<std::u16string> texts = engine->GetStoredFields({docID}, from, to);
    return texts.empty() ? std::u16string() : texts[0];
  } catch (...) {
    return {};
  }
}

bool RegexOperator(const QVFilter& f) {
  return f.filterKind < 100 && (f.filterOperator == 4 || f.filterOperator == 9);
}

}  // namespace

IndexerFilters::RegexState IndexerFilters::RegexStateOf(const QVFilter& f, int64_t now) {
  RegexState state;
  // Other filters get an empty state, which keeps mRegexes in step with mFilters.
  if (!RegexOperator(f)) return state;
  const uint32_t options = uint32_t(f.filterRegexOptions);
  const std::u16string separator = CUTFConverter::ToUTF16(f.filterTokenSeparator);
  if (f.filterKind == 50) {
    // One expression that captures the attribute's value; the typed value holds the tokens.
    state.patterns.push_back(std::make_unique<FilterRegex>(CUTFConverter::ToUTF16(f.filterString), options));
    AttributeValueTest::Comparison& c = state.comparison;
    c.op = f.filterRegexResultOperator;
    c.value = CUTFConverter::ToUTF16(f.filterRegexResultValue);
    c.ignoreMask = uint32_t(f.filterIgnoreMask);
    c.tokens = AttributeValueTest::TextTokens(c.op, c.value, separator, c.ignoreMask);
    c.now = now;
    if (c.op == 100 || c.op == 101) {
      state.valueRegex = std::make_unique<FilterRegex>(c.value, options);
      // A plain pointer to an object on the heap: it stays valid when the state is moved into
      // mRegexes, and lasts as long as that state.
      c.valueRegex = state.valueRegex.get();
    }
    return state;
  }
  std::vector<std::u16string> tokens;
  IndexerDocData::tokenizestring(CUTFConverter::ToUTF16(f.filterString), separator, tokens);
  for (const std::u16string& token : tokens) state.patterns.push_back(std::make_unique<FilterRegex>(token, options));
  return state;
}

int64_t IndexerFilters::Now() const { return mNow ? mNow() : int64_t(std::time(nullptr)); }

void IndexerFilters::StartFilteringDocData(Quorval*) {
  mFirstWeekday = mFirstWeekdayGiven;
  mTokens.clear();
  mRegexes.clear();
  for (const QVFilter& f : mFilters) {
    mRegexes.push_back(RegexStateOf(f, Now()));
    std::vector<std::u16string> tokens;
    // The texts compared are UTF-16: the tokens are made once per search.
    IndexerDocData::tokenizestring(CUTFConverter::ToUTF16(f.filterString),
                                   CUTFConverter::ToUTF16(f.filterTokenSeparator), tokens);
    // Operators 4 and 9 keep their tokens as typed, since mapping characters would change the
    // expression.
    if (f.filterKind < 100 && (f.filterOperator == 0 || f.filterOperator == 5 ||
                               NormalisedOperator(f.filterOperator))) {
      for (std::u16string& t : tokens) {
        t = Quorval::ApplyIgnoreMaskToString(t, uint32_t(f.filterIgnoreMask), true);
      }
    }
    mTokens.push_back(std::move(tokens));
  }
}

void IndexerFilters::StopFilteringDocData(Quorval*) {
  mTokens.clear();
  mRegexes.clear();
}

// Returns true once the list is settled and the remaining filters can be skipped: with OR at the
// first pass, with AND at the first failure. It writes listResult only then, so the caller must
// set the starting value.
bool IndexerFilters::EvaluateFilterListResultForFilterResult(bool filterResult,
                                                             bool& listResult) {
  if (mOrOperator) {
    if (filterResult) listResult = true;
    return filterResult;
  }
  if (!filterResult) listResult = false;
  return !filterResult;
}

bool IndexerFilters::FilterDocData(Quorval* engine, int docID, float rank, const char* record,
                                   int size) {
  IndexerDocData::Fields f;
  IndexerDocData::Extract(mMajor, mMinor, record, size, f);
  // A path shorter than the prefix is rejected too: "/a/b/" against "/a/b" compares five bytes
  // with four and differs.
  if (!mPathPrefix.empty() && mPathPrefix.compare(0, mPathPrefix.size(), f.Path,
                                                  std::min(mPathPrefix.size(),
                                                           std::char_traits<char>::length(f.Path))) != 0) {
    ++mFilteredOutByPath;
    return false;
  }
  // An empty list accepts every document under either operator; OR with filters starts at false
  // and needs one pass.
  bool listResult = mOrOperator ? mFilters.empty() : true;
  // A filter list longer than its token lists (Start not called) is tokenised now.
  if (mTokens.size() != mFilters.size() || mRegexes.size() != mFilters.size()) StartFilteringDocData(engine);
  for (size_t i = 0; i < mFilters.size(); ++i) {
    const int result = FilterResult(engine, docID, i, f);
    // A negative result means an operator the test doesn't know. It rejects the document outright,
    // even with OR and filters still to come.
    if (result < 0) return false;
    if (EvaluateFilterListResultForFilterResult(result == 1, listResult)) break;
  }
  if (!listResult) return false;
  if (mAccepted) mAccepted(docID, rank, record, size);
  return true;
}

int IndexerFilters::FilterResult(Quorval* engine, int docID, size_t index,
                                 const IndexerDocData::Fields& f) {
  const QVFilter& filter = mFilters[index];
  const int32_t kind = filter.filterKind;
  if (kind == 200) return filter.fileType == -1 || filter.fileType == f.ItemType;
  if (kind >= 100) {
    // Kinds from 100 up, other than 101 and 200, use the content date and fall back to the
    // modification date when it is 0.
    const int64_t d = kind == 101 ? f.CreationDate
                                  : (f.ContentDate != 0 ? f.ContentDate : f.ModifDate);
    return DateTest(filter, d);
  }
  std::u16string text;
  int32_t from = 0, to = 0;
  if (kind >= 0 && kind <= 4) {
    const std::u16string path = CUTFConverter::ToUTF16(f.Path);
    const size_t slash = path.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    switch (kind) {
      case 0: text = path; break;
      case 1: text = name; break;
      case 2: text = name; CFileSpec::RemoveExtension(text); break;
      case 3: text = CFileSpec::GetExtension(name); break;
      // The name of the enclosing folder: "/a/b/c.txt" gives folder "/a/b" and text "b".
      case 4: {
        const std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash);
        const size_t up = folder.rfind(u'/');
        text = up == std::u16string::npos ? folder : folder.substr(up + 1);
        break;
      }
    }
  } else if (kind == 7 && (filter.filterOperator == 4 || filter.filterOperator == 9)) {
    // no text: an expression over whole documents and every metadata at once would make
    // each candidate as slow as a full regular-expression search
  } else if (StoredRange(kind, from, to)) {
    text = StoredText(engine, docID, from, to);
  } else if (kind == 12) {
    const std::u16string container = StoredText(engine, docID, 2, 2);
    const std::u16string other = StoredText(engine, docID, 5, 5);
    text = container;
    if (!container.empty() && !other.empty()) text += u' ';
    text += other;
  }
  // Kinds that read no text arrive here with an empty one and are still tested, so operator 9
  // passes them unless a pattern matches the empty text.
  if (RegexOperator(filter)) return RegexTest(index, text);
  return TextTest(filter, mTokens[index], std::move(text));
}

int IndexerFilters::RegexTest(size_t index, const std::u16string& text) {
  const QVFilter& filter = mFilters[index];
  const RegexState& state = mRegexes[index];
  bool passed = false;
  // The expression must match and its first group must also pass the comparison. Operator 9
  // negates both together, so a document where the expression finds nothing passes it.
  if (filter.filterKind == 50) {
    std::u16string captured;
    passed = !state.patterns.empty() && state.patterns.front()->Matches(text, &captured) &&
             AttributeValueTest::Passes(state.comparison, captured);
  } else {
    for (const auto& pattern : state.patterns)
      if (pattern->Matches(text)) {
        passed = true;
        break;
      }
  }
  return filter.filterOperator == 4 ? passed : !passed;
}

// Operators 5 to 9 negate 0 to 4, hence op % 5 below: 7 runs the ends-with test of 2 and passes
// only if no token fits. With no tokens, 0 to 4 fail and 5 to 9 pass.
int IndexerFilters::TextTest(const QVFilter& filter,
                             const std::vector<std::u16string>& tokens, std::u16string text) {
  const int32_t op = filter.filterOperator;
  if (op < 0 || op > 9) return -1;
  const uint32_t mask = uint32_t(filter.filterIgnoreMask);
  if (NormalisedOperator(op)) text = Quorval::ApplyIgnoreMaskToString(text, mask, true);
  bool passed = false;
  for (const std::u16string& token : tokens) {
    switch (op % 5) {
      case 0: {
        size_t position = 0, length = 0;
        passed = CLexon::MappingTableForExactStringIgnoreMask(mask, true)
                     .FindMappedText(text, token, 0, position, length);
        break;
      }
      case 1: passed = text.compare(0, token.size(), token) == 0 && text.size() >= token.size(); break;
      case 2:
        // The length check comes first: with a longer token the unsigned subtraction would wrap
        // and compare would throw.
        passed = text.size() >= token.size() &&
                 text.compare(text.size() - token.size(), token.size(), token) == 0;
        break;
      case 3: passed = text == token; break;
      case 4: passed = false; break;  // expressions: RegexTest
    }
    if (passed) break;
  }
  return op <= 4 ? passed : !passed;
}

// Operators 100 to 105 compare directly with the filter's own values. From 106 on, the cases set a
// calendar range in local time, from s up to but not including e, so a midnight belongs only to
// the period it starts.
int IndexerFilters::DateTest(const QVFilter& filter, int64_t d) {
  const int64_t now = Now();
  std::time_t nowT = std::time_t(now);
  std::tm local{};
  localtime_r(&nowT, &local);
  const int year = local.tm_year + 1900, month = local.tm_mon, day = local.tm_mday;
  int64_t s = 0, e = 0;
  switch (filter.filterOperator) {
    case 100: return d >= now - filter.ageInSeconds;
    case 101: return d < now - filter.ageInSeconds;
    case 102: return d < filter.date;
    case 103: return d >= filter.date;
    case 104: return filter.date <= d && d < filter.date + 86400;
    case 105: return filter.dateRangeStart <= d && d < filter.dateRangeEnd;
    case 106: s = LocalTime(year, month, day); e = LocalTime(year, month, day + 1); break;
    case 107: s = LocalTime(year, month, day - 1); e = LocalTime(year, month, day); break;
    case 108:
    case 109: {
      // Days back to the start of the week, with weekdays numbered from Sunday as 0. On a Sunday
      // with first weekday 1, (0 - 1 + 7) % 7 gives 6; operator 109 goes back 13, one week
      // earlier.
      const int back = (local.tm_wday - mFirstWeekday + 7) % 7 + (filter.filterOperator == 109 ? 7 : 0);
      s = LocalTime(year, month, day - back);
      e = LocalTime(year, month, day - back + 7);
      break;
    }
    case 110: s = LocalTime(year, month, 1); e = LocalTime(year, month + 1, 1); break;
    // In January, month - 1 is -1, which LocalTime turns into December of the year before.
    case 111: s = LocalTime(year, month - 1, 1); e = LocalTime(year, month, 1); break;
    case 112: s = LocalTime(year, 0, 1); e = LocalTime(year + 1, 0, 1); break;
    case 113: s = LocalTime(year - 1, 0, 1); e = LocalTime(year, 0, 1); break;
    default: return -1;
  }
  return s <= d && d < e;
}
