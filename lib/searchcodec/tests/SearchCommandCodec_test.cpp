// A search command through the codec, the XML text and back: every field of every record,
// odd texts, every operator and flag; what a peer leaves out; what XML cannot carry.
#include "searchcodec/SearchCommandCodec.h"

#include <gtest/gtest.h>
#include <mxml.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace {

namespace QP = QuorvalProtocol;

// The command as a peer receives it: written, saved as text, parsed again.
XMLTree ThroughText(const SearchCommand& sent) {
  XMLTree root = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
  mxml_node_t* command = XMLHelper::AddElement(root.get(), QP::search);
  XMLHelper::AddInt(command, QP::tag, 7);
  SearchCommandCodec::WriteSearch(command, sent);
  const std::string text = XMLHelper::SaveXMLText(root.get(), false);
  return AdoptXMLTree(XMLHelper::LoadXMLText(text));
}

SearchCommand RoundTrip(const SearchCommand& sent) {
  XMLTree received = ThroughText(sent);
  EXPECT_TRUE(received);
  return SearchCommandCodec::ReadSearch(XMLHelper::GetElement(received.get(), QP::search));
}

const std::string kLong(70000, 'x');
const std::string kOdd =
    "  caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\x8D\r\nline\ttab <&>\"' ";
constexpr uint32_t kAll = 0xFFFFFFFFu;

struct TextCase {
  const char* name;
  std::string text;
};

class CodecTexts : public ::testing::TestWithParam<TextCase> {};

// Every text field carries the text as it was: the query string and the filter's three.
TEST_P(CodecTexts, EveryTextFieldKeepsItsText) {
  SearchCommand sent;
  QVQuery q;
  q.searchString = GetParam().text;
  sent.queries = {q};
  QVFilter f;
  f.filterRegexResultValue = GetParam().text;
  f.filterString = GetParam().text + "1";
  f.filterTokenSeparator = GetParam().text + "2";
  sent.filters = {f};
  sent.filterByPath = GetParam().text;
  EXPECT_EQ(RoundTrip(sent), sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodecTexts,
                         ::testing::Values(TextCase{"empty", ""}, TextCase{"long", kLong},
                                           TextCase{"nonAsciiCrAndMarkup", kOdd},
                                           TextCase{"onlyCarriageReturn", "\r"},
                                           TextCase{"onlyBlanks", "   "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every operator, every field bit and ignore-mask bit, and the extreme numbers, in one command
// of many records: their order is kept too.
TEST(Codec, EveryNumberAndFlagOfEveryRecord) {
  SearchCommand sent;
  for (uint32_t op = 0; op < kSearchOperatorCount; ++op) {
    QVQuery q;
    q.searchString = "term " + std::to_string(op);
    q.queryOperator = op;
    q.searchFields = op < 9 ? 1u << op : (op == 9 ? kAll : 0x1FF);
    q.proximity = op == kProximitySearch ? 5 : op;
    q.exactStringIgnoreMask = 1u << (op % 6);
    sent.queries.push_back(q);
  }
  QVQuery extreme;
  extreme.searchFields = kAll;
  extreme.queryOperator = kAll;  // an unknown code travels as it is
  extreme.proximity = 0x7FFFFFFF;
  extreme.exactStringIgnoreMask = 0x3F;
  sent.queries.push_back(extreme);

  const int32_t kinds[] = {0, 4, 5, 12, 50, 100, 101, 200, -1};
  for (int32_t kind : kinds) {
    QVFilter f;
    f.filterKind = kind;
    f.filterOperator = kind >= 100 ? 105 : 9;
    f.filterIgnoreMask = 0x3F;
    f.filterRegexOptions = 0x7;
    f.filterRegexResultOperator = 305;
    f.filterRegexResultValue = "42";
    f.filterString = "(?#kMDItemAuthor)Ann";
    f.filterTokenSeparator = ";";
    f.ageInSeconds = -4;
    f.date = -86400;
    f.dateRangeStart = 1700000000;
    f.dateRangeEnd = 4102444800;  // 2100: past what 32 bits hold
    f.fileType = kind == 200 ? -1 : 7;
    sent.filters.push_back(f);
  }
  QVFilter limits;
  limits.filterKind = std::numeric_limits<int32_t>::min();
  limits.filterOperator = std::numeric_limits<int32_t>::max();
  limits.ageInSeconds = std::numeric_limits<int32_t>::min();
  limits.date = std::numeric_limits<int64_t>::min();
  limits.dateRangeEnd = std::numeric_limits<int64_t>::max();
  sent.filters.push_back(limits);

  sent.filterByPath = "/home/ann/Documents/";
  sent.maxResults = 2147483647;
  sent.orOperator = true;
  sent.timeout = 0.1 + 0.2;  // no decimal form is exact: the 17 digits keep it
  EXPECT_EQ(RoundTrip(sent), sent);

  sent.orOperator = false;
  sent.maxResults = 0;
  sent.timeout = 0;
  EXPECT_EQ(RoundTrip(sent), sent);
}

// The other commands carry the terms alone; they read back the same way.
TEST(Codec, TermsAloneInAnotherCommand) {
  std::vector<QVQuery> queries(2);
  queries[0].searchString = kOdd;
  queries[0].queryOperator = kIncludesRegExp;
  queries[1].queryOperator = kFindAllDocuments;
  queries[1].searchFields = kAll;
  XMLTree command = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::getDocMultipleExcerpts));
  SearchCommandCodec::WriteQueries(command.get(), queries);
  XMLTree received =
      AdoptXMLTree(XMLHelper::LoadXMLText(XMLHelper::SaveXMLText(command.get(), false)));
  EXPECT_EQ(SearchCommandCodec::ReadQueries(received.get()), queries);
  EXPECT_TRUE(SearchCommandCodec::ReadFilters(received.get()).empty());
}

// A peer may leave any element out: the absent ones read as the wire's defaults.
TEST(Codec, AbsentElementsReadAsTheDefaults) {
  const char* text =
      "<Search><Tag>3</Tag><Query/><Query><Fields>2</Fields><SearchOperator>x</SearchOperator>"
      "</Query><Filter/><Other><Query/></Other></Search>";
  XMLTree command = AdoptXMLTree(XMLHelper::LoadXMLText(text, std::strlen(text)));
  ASSERT_TRUE(command);
  const SearchCommand read = SearchCommandCodec::ReadSearch(command.get());
  ASSERT_EQ(read.queries.size(), 2u);  // the nested one is not a term of this command
  EXPECT_EQ(read.queries[0].searchFields, kAll);
  EXPECT_EQ(read.queries[0].queryOperator, uint32_t(kSearchPattern));
  EXPECT_EQ(read.queries[1].searchFields, 2u);
  EXPECT_EQ(read.queries[1].queryOperator, uint32_t(kSearchPattern));  // unreadable: default
  ASSERT_EQ(read.filters.size(), 1u);
  EXPECT_EQ(read.filters[0], QVFilter());
  EXPECT_EQ(read.filterByPath, "");
  EXPECT_EQ(read.maxResults, 0);
  EXPECT_FALSE(read.orOperator);
  EXPECT_EQ(read.timeout, 0);
  EXPECT_EQ(SearchCommandCodec::ReadSearch(nullptr), SearchCommand());
}

// What XML cannot carry arrives as a space, never as a broken command.
TEST(Codec, CharactersXmlCannotCarryArriveAsSpaces) {
  SearchCommand sent;
  QVQuery q;
  q.searchString = std::string(
      "a\x01"
      "b\x7F"
      "c\xFF"
      "d");
  sent.queries = {q};
  const SearchCommand read = RoundTrip(sent);
  ASSERT_EQ(read.queries.size(), 1u);
  EXPECT_EQ(read.queries[0].searchString, "a b c d");
}

}  // namespace
