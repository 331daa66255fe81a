// The property-list text form: values survive a write and a read, texts written by other
// tools read, and damaged texts are refused rather than half read.
#include "bedrock/CPropertyListXML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using PL = CPropertyList;

PL Dict(PL::Dictionary d) { return PL::MakeDictionary(std::move(d)); }

// `name` becomes part of the test's name through the lambda at the end of the table, so it must be
// unique and made of letters and digits.
struct RoundTripCase {
  const char* name;
  PL value;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Parse returns an empty optional on failure and fills `error`. The assertion prints that and the
// text, and it guards the dereference in the comparison.
TEST_P(RoundTrip, FormatThenParseGivesTheSameValue) {
  const PL& value = GetParam().value;
  std::string text = CPropertyListXML::Format(value);
  std::string error;
  std::optional<PL> back = CPropertyListXML::Parse(text, &error);
  ASSERT_TRUE(back) << error << "\n" << text;
  EXPECT_TRUE(*back == value) << text;
}

// Chosen to break careless handling: NUL at both ends, bytes above 0x7F and two markup characters.
// The length comes from sizeof, as a NUL would end a C string early. The damage test further down
// uses the same bytes.
const uint8_t kBytes[] = {0, 1, 2, 0xFF, 0x80, '<', '&', 0};

// The table covers the edges of each kind: both ends of int64_t, empty strings, data, arrays and
// dictionaries, and markup inside keys as well as values. "spaces" requires that leading and
// trailing white space in a string is kept. "RootArray" shows that the root need not be a
// dictionary.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundTrip,
    ::testing::Values(
        RoundTripCase{"EmptyDict", Dict({})},
        RoundTripCase{"Scalars", Dict({{"t", PL::Bool(true)},
                                       {"f", PL::Bool(false)},
                                       {"min", PL::Integer(std::numeric_limits<int64_t>::min())},
                                       {"max", PL::Integer(std::numeric_limits<int64_t>::max())},
                                       {"pi", PL::Real(3.141592653589793)},
                                       {"tiny", PL::Real(-1e-300)},
                                       {"date", PL::MakeDate({1700000000})},
                                       {"epoch", PL::MakeDate({0})}})},
        RoundTripCase{"Strings", Dict({{"empty", PL::String("")},
                                       {"spaces", PL::String("  two\n\tlines  ")},
                                       {"markup", PL::String("<a href=\"x\">&amp;</a> ]]>")},
                                       {"unicode", PL::String("\xE2\x80\x96\xE2\x86\x82\xE2\x80\x96 \xF0\x9F\x98\x80")},
                                       {"long", PL::String(std::string(500, 'x') + " y")},
                                       {"key with <&> and \xC3\xA9", PL::String("v")}})},
        RoundTripCase{"Data", Dict({{"bytes", PL::MakeData(kBytes, sizeof(kBytes))}, {"none", PL::MakeData({})}})},
        RoundTripCase{"Nested", Dict({{"Aliases", PL::MakeArray({Dict({{"UTI", PL::String("public.text")},
                                                                      {"Extension", PL::String("txt")}}),
                                                                 PL::MakeArray({}), PL::Integer(7)})},
                                      {"inner", Dict({{"deeper", Dict({{"x", PL::Real(0.5)}})}})}})},
        RoundTripCase{"RootArray", PL::MakeArray({PL::String("a"), PL::Bool(true)})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CPropertyListXML, ReadsTheCommonFileLayout) {
  const char* text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "\t<key>Count</key>\n\t<integer> 12 </integer>\n"
      "\t<!-- a comment -->\n"
      "\t<key>Name</key>\n\t<string>a &lt;b&gt; &#x263A; <![CDATA[<raw>]]></string>\n"
      "\t<key>Blob</key>\n\t<data>\n\tAAEC\n\t/w==\n\t</data>\n"
      "\t<key>When</key>\n\t<date>2001-01-01T00:00:00.250Z</date>\n"
      "\t<key>Off</key>\n\t<false/>\n"
      "\t<key>Empty</key>\n\t<string/>\n"
      "</dict>\n</plist>\n";
  std::string error;
  std::optional<PL> value = CPropertyListXML::Parse(text, &error);
  ASSERT_TRUE(value) << error;
  const PL::Dictionary& d = *value->AsDictionary();
  // White space around a number is dropped, unlike that inside a string.
  EXPECT_EQ(d.at("Count").AsInteger(), 12);
  // The text arrives in several pieces: plain text, entities, a character reference and a CDATA
  // section. They must be joined in order, and "<raw>" stays text. U+263A is E2 98 BA in UTF-8.
  EXPECT_EQ(*d.at("Name").AsString(), "a <b> \xE2\x98\xBA <raw>");
  // The base64 is split over two lines, and the line breaks and tabs are skipped: "AAEC" gives 0,
  // 1, 2 and "/w==" gives 0xFF.
  EXPECT_EQ(*d.at("Blob").AsData(), (PL::Data{0, 1, 2, 0xFF}));
  // Seconds since 1970: 11323 days times 86400 is 978307200. The fraction .250 is accepted and
  // does not change `seconds`.
  EXPECT_EQ(d.at("When").AsDate()->seconds, 978307200);
  EXPECT_EQ(d.at("Off").AsBool(), false);
  // A self-closed string element is a present, empty string, not a missing value.
  EXPECT_EQ(*d.at("Empty").AsString(), "");
}

TEST(CPropertyListXML, RefusesDamagedTexts) {
  // Each text has one fault: cut short, a key without a value or a value without a key, content
  // that does not fit its element, an unknown element, or a wrong root. The 20-digit integer is
  // beyond int64_t, so it must be refused, not wrapped or clamped.
  const char* cases[] = {
      "",
      "not xml",
      "<plist><dict><key>a</key><string>cut in the mid",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><dict><key>a</key><integer>12x</integer></dict></plist>",
      "<plist><dict><key>a</key><integer>99999999999999999999</integer></dict></plist>",
      "<plist><dict><key>a</key><real>one</real></dict></plist>",
      "<plist><dict><key>a</key><date>yesterday</date></dict></plist>",
      "<plist><dict><key>a</key><date>2020-13-01T00:00:00Z</date></dict></plist>",
      "<plist><dict><key>a</key><data>@@@</data></dict></plist>",
      "<plist><dict><key>a</key><true>x</true></dict></plist>",
      "<plist><dict><key>a</key><unknown/></dict></plist>",
      "<plist><dict><key>a</key><string><b/></string></dict></plist>",
      "<plist><dict/><dict/></plist>",
      "<plist></plist>",
      "<other><dict/></other>",
      "<plist><dict>stray text</dict></plist>",
  };
  for (const char* text : cases) {
    // Declared inside the loop, so a message from an earlier case cannot satisfy the check that
    // every refusal explains itself.
    std::string error;
    EXPECT_FALSE(CPropertyListXML::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // The first 22 characters are a valid list. The explicit length of 26 carries the text past the
  // NUL and takes in the literal's own terminator. A parser that stopped at the first NUL would
  // accept it.
  std::string withNul("<plist><dict/></plist>\0<x", 26);
  EXPECT_FALSE(CPropertyListXML::Parse(withNul));
}

TEST(CPropertyListXML, RefusesNestingBeyondTheLimit) {
  // Builds `depth` arrays inside one another; the plist element around them does not count towards
  // kMaxDepth, as the first check shows.
  auto nested = [](int depth) {
    std::string text = "<plist>";
    for (int i = 0; i < depth; ++i) text += "<array>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text + "</plist>";
  };
  EXPECT_TRUE(CPropertyListXML::Parse(nested(CPropertyListXML::kMaxDepth)));
  EXPECT_FALSE(CPropertyListXML::Parse(nested(CPropertyListXML::kMaxDepth + 1)));
  // Far beyond the limit, the answer must still be a refusal and not an exhausted stack.
  EXPECT_FALSE(CPropertyListXML::Parse(nested(100000)));
}

// EF BF BD is U+FFFD, the replacement character. One stands for each bad byte, not for each bad
// sequence: the cut "\xE2\x82" gives two and the surrogate "\xED\xA0\x80" three. Tab, line feed
// and carriage return are legal in XML and stay; NUL and bell are not.
TEST(CPropertyListXML, RepairsTextsThatXMLCannotCarry) {
  struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"fine \xF0\x9F\x98\x80", "fine \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPropertyListXML::RepairedText(c.in), c.out);
    // What is written always reads back.
    std::string text = CPropertyListXML::Format(Dict({{c.in, PL::String(c.in)}}));
    std::optional<PL> back = CPropertyListXML::Parse(text);
    ASSERT_TRUE(back) << text;
    // The key was repaired as well as the value, so it is looked up as `out`, not as `in`.
    EXPECT_EQ(*back->AsDictionary()->at(c.out).AsString(), c.out);
  }
}

// A file cut anywhere before its end is refused, never read in part; random damage never
// crashes, and whatever still reads writes back to the same value.
TEST(CPropertyListXML, CutAndScrambledTextsAreRefusedOrReadWhole) {
  const std::string text = CPropertyListXML::Format(
      Dict({{"Aliases", PL::MakeArray({Dict({{"UTI", PL::String("public.plain-text")}, {"On", PL::Bool(true)}})})},
            {"Count", PL::Integer(-12)},
            {"Blob", PL::MakeData(kBytes, sizeof(kBytes))},
            {"When", PL::MakeDate({1700000000})},
            {"Name", PL::String("a <b> & Ã©")}}));
  const std::optional<PL> whole = CPropertyListXML::Parse(text);
  ASSERT_TRUE(whole);
  // Mini-XML takes "</plist" at the very end as a close; the value is whole by then.
  const size_t valueEnd = text.rfind("</plist>") + std::strlen("</plist");
  for (size_t cut = 0; cut < text.size(); ++cut) {
    std::optional<PL> value = CPropertyListXML::Parse(text.substr(0, cut));
    if (cut < valueEnd) {
      EXPECT_FALSE(value) << cut;
    } else if (value) {
      EXPECT_TRUE(*value == *whole) << cut;
    }
  }

  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(20261221);
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = text;
    // Overwrites one to four bytes at random places with random values. A new byte may happen to
    // equal the old one, and the text may still parse.
    for (int flips = 1 + int(random() % 4); flips > 0; --flips) damaged[random() % damaged.size()] = char(random());
    std::optional<PL> value = CPropertyListXML::Parse(damaged);
    if (!value) continue;
    std::optional<PL> again = CPropertyListXML::Parse(CPropertyListXML::Format(*value));
    ASSERT_TRUE(again);
    // Stability is checked from the second reading on, because the first write may repair
    // characters and so change the value. Comparing with the optional itself also fails the test
    // if the last parse is refused.
    EXPECT_TRUE(CPropertyListXML::Parse(CPropertyListXML::Format(*again)) == again);
  }
}

TEST(CPropertyListXML, SpecialRealsRoundTrip) {
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::optional<PL> back = CPropertyListXML::Parse(CPropertyListXML::Format(PL::Real(v)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->AsReal(), v);
  }
  // NaN is not equal to itself, so it can be in neither the loop above nor the round-trip table
  // and is checked with isnan.
  std::optional<PL> nan = CPropertyListXML::Parse(CPropertyListXML::Format(PL::Real(std::nan(""))));
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan->AsReal()));
}

}  // namespace
