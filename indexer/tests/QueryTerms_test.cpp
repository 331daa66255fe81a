// Search terms and filters as records: reading them from a command, the query log, the
// engine queries built from each operator, and the tidying of the filter list.
#include "service/IndexerQueryTerms.h"

#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "searchcodec/SearchCommandCodec.h"
#include "quorvalopen/XMLHelper.h"

#include <gtest/gtest.h>
#include <mxml.h>

#include <string>
#include <vector>

namespace {

using W = QuorvalSearchWord;
// As a signed 32-bit number this mask is -1, which is how the log cases below expect it to be
// written.
constexpr uint32_t kAll = 0xFFFFFFFFu;  // every field

// The default string is deliberately not empty: a filter with an empty string can be dropped, so
// cases that are only about order need some text here.
QVFilter MakeFilter(int kind, int op, std::string string = "x") {
  QVFilter f;
  f.filterKind = kind;
  f.filterOperator = op;
  f.filterString = std::move(string);
  return f;
}

// Reduces a filter list to its kinds in order, so one comparison checks both the sorting and the
// dropping. Two survivors of the same kind can't be told apart this way.
std::vector<int> Kinds(const std::vector<QVFilter>& filters) {
  std::vector<int> kinds;
  for (const QVFilter& f : filters) kinds.push_back(f.filterKind);
  return kinds;
}

// One input list and the kinds expected to remain, in order. The name becomes part of the test's
// name, so it must be unique and hold only characters that GoogleTest accepts there.
struct ReorderCase {
  const char* name;
  std::vector<QVFilter> in;
  std::vector<int> kinds;
};

class CopyAndReorder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(CopyAndReorder, KeepsCheapKindsFirstAndDropsEmptyOnes) {
  // The output starts with a filter of kind 77, which no case expects, so the comparison fails if
  // old contents are left in place.
  std::vector<QVFilter> out{MakeFilter(77, 0)};  // emptied first
  std::vector<QVQuery> queries;
  IndexerQueryTerms::CopyAndReorderFilters(GetParam().in, out, {}, queries);
  EXPECT_EQ(Kinds(out), GetParam().kinds);
}

// The string is left empty, so what survives here also shows that the empty-string rule does not
// apply to these age filters.
QVFilter AgeFilter(int kind, int op, int age) {
  QVFilter f = MakeFilter(kind, op, "");
  f.ageInSeconds = age;
  return f;
}

// The sort is a stable split into two groups. In "mixed", 50 moves behind 2, 200 and 0, which keep
// their order; in "negativeKindsLast", 101 moves ahead of -1 and 5, which keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyAndReorder,
    ::testing::Values(
        ReorderCase{"mixed", {MakeFilter(50, 0), MakeFilter(2, 0), MakeFilter(200, 0), MakeFilter(0, 0)},
                    {2, 200, 0, 50}},
        ReorderCase{"negativeKindsLast", {MakeFilter(-1, 0), MakeFilter(5, 0), MakeFilter(101, 103)},
                    {101, -1, 5}},
        ReorderCase{"emptyStringDroppedUnlessIsOrIsNot",
                    {MakeFilter(1, 0, ""), MakeFilter(1, 3, ""), MakeFilter(1, 8, "")}, {1, 1}},
        ReorderCase{"ageMarkersDropped",
                    {AgeFilter(100, 100, -1), AgeFilter(101, 101, -4), AgeFilter(100, 100, -5),
                     AgeFilter(100, 100, 60)},
                    {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyAndReorderQueries, AttributeQueryGoesWithItsFilter) {
  // The pattern opens with a regular expression comment, (?#...), which matches nothing itself and
  // so can carry the attribute name. That name equals the search string of the query belonging to
  // the filter.
  QVFilter kept = MakeFilter(50, 4, "(?#kMDItemAuthor)Ann");
  QVFilter gone = MakeFilter(50, 4, "(?#kMDItemTitle)x");
  gone.filterRegexResultOperator = 300;  // a date comparison
  gone.filterRegexResultOperator = 12;
  QVQuery a{"kMDItemAuthor", 0x100, 2};
  QVQuery t{"kMDItemTitle", 0x100, 2};
  QVQuery plain{"word", kAll, 0};
  std::vector<QVFilter> out;
  std::vector<QVQuery> queries;
  IndexerQueryTerms::CopyAndReorderFilters({kept, gone}, out, {a, t, plain}, queries);
  ASSERT_EQ(out.size(), 1u);
  // Three queries go in and two come out: the one for kMDItemTitle leaves with its filter, while
  // "word", which no filter names, passes through in its original order.
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].searchString, "kMDItemAuthor");
  EXPECT_EQ(queries[1].searchString, "word");
}

TEST(QueryRecords, ReadFromDirectChildrenWithDefaults) {
  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "Search");
  mxml_node_t* q = mxmlNewElement(command, "Query");
  XMLHelper::AddString(q, "String", "alpha");
  XMLHelper::AddInt(q, "SearchOperator", 6);
  XMLHelper::AddInt(q, "Proximity", 3);
  // An element without children still yields a record, made up of defaults; its operator is
  // expected to be 4, not 0.
  mxmlNewElement(command, "Query");
  mxml_node_t* nested = mxmlNewElement(command, "Other");
  mxmlNewElement(nested, "Query");  // not a direct child
  mxml_node_t* f = mxmlNewElement(command, "Filter");
  XMLHelper::AddInt(f, "FilterKind", 104);
  XMLHelper::AddInt(f, "FilterDate", -5);
  XMLHelper::AddString(f, "FilterString", "a;b");

  const std::vector<QVQuery> queries = SearchCommandCodec::ReadQueries(command);
  const std::vector<QVFilter> filters = SearchCommandCodec::ReadFilters(command);
  // The tree is freed before the records are checked, so they must not point into it. It also
  // means a failed assertion below can't leak it.
  mxmlDelete(command);
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].searchString, "alpha");
  EXPECT_EQ(queries[0].queryOperator, 6u);
  EXPECT_EQ(queries[0].proximity, 3u);
  EXPECT_EQ(queries[0].searchFields, kAll);
  EXPECT_EQ(queries[1].queryOperator, 4u);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].filterKind, 104);
  EXPECT_EQ(filters[0].date, -5);
  EXPECT_EQ(filters[0].filterString, "a;b");
  EXPECT_EQ(filters[0].fileType, 0);
}

struct LogCase {
  QVQuery query;
  const char* log;
};

class QueryLog : public ::testing::TestWithParam<LogCase> {};

// Each query is built twice, with logging on and then off; the second run must leave its string
// untouched.
TEST_P(QueryLog, DescribesEachTerm) {
  std::vector<QuorvalQuery> out;
  QuorvalProtocol::Error error = QuorvalProtocol::Error(-1);
  std::string log;
  IndexerQueryTerms::BuildQVQuery({GetParam().query}, out, error, log, true);
  EXPECT_EQ(log, GetParam().log);
  std::string none;
  IndexerQueryTerms::BuildQVQuery({GetParam().query}, out, error, none, false);
  EXPECT_EQ(none, "");
}

// The third value selects the operator. Operator 12 logs *** in place of the search text, and a
// distance is printed only for the operators that use one: 4 from the fourth value for 6, and 5
// from the fifth value for 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryLog,
    ::testing::Values(LogCase{{"word", kAll, 0}, "[-1] [includesAllWords] [word]; "},
                      LogCase{{"secret", 3, 12}, "[3] [findAllDocuments] [***]; "},
                      LogCase{{"a b", 1, 6, 4}, "[1] [proximitySearch 4] [a b]; "},
                      LogCase{{"ab", kAll, 7, 0, 5}, "[-1] [includesAnchoredExactString 5] [ab]; "}));

TEST(BuildQVQuery, OperatorsBuildTheirTerms) {
  std::vector<QuorvalQuery> out;
  // Starts at a value that is not a result, so the check for kNoError proves that the call sets it
  // on success too.
  QuorvalProtocol::Error error = QuorvalProtocol::Error(-1);
  std::string log;
  IndexerQueryTerms::BuildQVQuery({{"", 0x2, 12},
                                   {"^report$", 0x2, 8},
                                   {"alpha beta gamma", 0x1, 2},
                                   {"alpha beta", kAll, 3},
                                   {"alpha beta", kAll, 1}},
                                  out, error, log, false);
  EXPECT_EQ(error, QuorvalProtocol::kNoError);
  // One engine query is expected for each input, in input order; the indexes below rely on that.
  ASSERT_EQ(out.size(), 5u);
  // match-all: every default weight, Fields ignored
  ASSERT_EQ(out[0].words.size(), 1u);
  EXPECT_EQ(out[0].words[0].flags, W::kMatchAll);
  EXPECT_EQ(out[0].weights, std::vector<float>(QuorvalQuery::kDefaultWeights.begin(),
                                               QuorvalQuery::kDefaultWeights.end()));
  // a regular expression on the file name alone may be followed by the extra words
  ASSERT_EQ(out[1].words.size(), 1u);
  // The optional group goes in before the closing $, so "report" alone still matches, as does
  // "report" followed by the delimiter and more text, but "reports" does not.
  EXPECT_EQ(out[1].words[0].regExp, u"^report(\u2016.*)?$");
  // Fields is a bit mask over the weights: 0x2 is bit 1, so weights[1] is set and weights[0] stays
  // zero.
  EXPECT_EQ(out[1].weights[1], 8.0f);
  EXPECT_EQ(out[1].weights[0], 0.0f);
  // phrase
  ASSERT_EQ(out[2].words.size(), 3u);
  // Two bits mark the ends of a phrase: 0x04 on its first word, "alpha", and 0x08 on its last,
  // "gamma". The word between them has neither.
  EXPECT_EQ(out[2].words[0].flags & 0x0C, 0x04u);
  EXPECT_EQ(out[2].words[1].flags & 0x0C, 0u);
  EXPECT_EQ(out[2].words[2].flags & 0x0C, 0x08u);
  // excluded words
  for (const W& w : out[3].words) EXPECT_TRUE(w.flags & W::kExcluded);
  // any word: later words or-ed
  ASSERT_EQ(out[4].words.size(), 2u);
  // The flag links a word to the one before it, so the first word must not carry it.
  EXPECT_FALSE(out[4].words[0].flags & W::kOrWithPrevious);
  EXPECT_TRUE(out[4].words[1].flags & W::kOrWithPrevious);
}

TEST(BuildQVQuery, SyntaxErrorSetsErrorOne) {
  struct Case {
    QVQuery query;
    QuorvalProtocol::Error error;
    size_t queries;
  };
  // A syntax error still leaves one query in the output, so callers have to look at the error and
  // not at the count. The first two cases fail on a quote that is never closed and on an OR with
  // nothing to its right.
  const Case cases[] = {{{"\"unclosed", kAll, 0}, QuorvalProtocol::kSearchErrorSyntax, 1},
                        {{"alpha OR", kAll, 4}, QuorvalProtocol::kSearchErrorSyntax, 1},
                        // the delimiter inside a pattern is escaped, never a syntax error
                        {{CUTFConverter::ToUTF8(std::u16string(u"a") +
                                                Quorval::sRegExpSearchStringDelimiter),
                          kAll, 8},
                         QuorvalProtocol::kNoError, 1},
                        {{"fine words", kAll, 0}, QuorvalProtocol::kNoError, 1}};
  for (const Case& c : cases) {
    // Fresh outputs for each case keep an error or a query from one case out of the next.
    std::vector<QuorvalQuery> out;
    QuorvalProtocol::Error error = QuorvalProtocol::Error(-1);
    std::string log;
    IndexerQueryTerms::BuildQVQuery({c.query}, out, error, log, false);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out.size(), c.queries);
  }
}

}  // namespace
