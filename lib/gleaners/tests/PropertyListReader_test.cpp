#include "gleaners/PropertyListReader.h"

#include <gtest/gtest.h>

#include "BinaryPlistFixtures.h"

namespace {

using PL = CPropertyList;

TEST(PropertyListReaderTest, BinaryValuesOfEveryKind) {
  struct Case {
    const char* name;
    std::string bytes;
    PL expected;
  };
  const Case cases[] = {
      {"strings", fixtures::kStrings, PL::MakeArray({PL::String("a"), PL::String("b")})},
      {"numbers", fixtures::kNumbers,
       PL::MakeArray({PL::Integer(1), PL::Integer(-5), PL::Integer(300), PL::Integer(70000),
                      PL::Integer(int64_t(1) << 40), PL::Real(0.1), PL::Bool(true), PL::Bool(false)})},
      {"dictionary", fixtures::kDictionary,
       PL::MakeDictionary({{"k", PL::String("v")}, {"n", PL::MakeArray({PL::Real(1.5)})}})},
      {"utf-16 string", fixtures::kUnicode, PL::String("Gr\xC3\xBC\xC3\x9F" "e")},
      // 1.5 s after 2000-01-01 00:00:00 UTC: whole seconds since 1970, fraction cut.
      {"date", fixtures::kDate, PL::MakeDate({946684801})},
      {"data", fixtures::kData, PL::MakeData("\x01\x02", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PL> value = PropertyListReader::Parse(c.bytes);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(*value == c.expected);
  }
}

TEST(PropertyListReaderTest, XmlFormIsRead) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
      "<array><string>a</string><integer>3</integer></array>\n</plist>\n";
  std::optional<PL> value = PropertyListReader::Parse(xml);
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(*value == PL::MakeArray({PL::String("a"), PL::Integer(3)}));
}

// A binary list of `levels` arrays, each holding the next one twice, ending in a string:
// few bytes, but 2^levels objects when expanded.
std::string SharedArrays(int levels) {
  std::string bytes = "bplist00";
  std::vector<size_t> offsets;
  for (int i = 0; i < levels; ++i) {
    offsets.push_back(bytes.size());
    bytes += '\xA2';
    bytes += char(i + 1);
    bytes += char(i + 1);
  }
  offsets.push_back(bytes.size());
  bytes += "\x51" "a";
  size_t table = bytes.size();
  for (size_t offset : offsets) bytes += char(offset);
  std::string trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = char(offsets.size());
  trailer[31] = char(table);
  return bytes + trailer;
}

TEST(PropertyListReaderTest, SharedObjectsAreBounded) {
  std::optional<PL> small = PropertyListReader::Parse(SharedArrays(3));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->AsArray()->size(), 2u);
  EXPECT_FALSE(PropertyListReader::Parse(SharedArrays(60)).has_value());  // 2^60 objects
}

// Every byte of every fixture replaced by values that steer the reader elsewhere (markers
// with large counts, offsets past the end): each result is a value or none, never a crash.
TEST(PropertyListReaderTest, MutatedInputIsHandled) {
  const std::string fixturesList[] = {fixtures::kStrings, fixtures::kNumbers, fixtures::kDictionary,
                                      fixtures::kUnicode,  fixtures::kDate,    fixtures::kData};
  int parsed = 0;
  for (const std::string& original : fixturesList) {
    for (size_t at = 0; at < original.size(); ++at) {
      for (char replacement : {'\x00', '\xFF', '\x0F', '\x4F', '\x6F', '\xAF', '\xDF', '\x13', '\x08'}) {
        std::string bytes = original;
        bytes[at] = replacement;
        parsed += PropertyListReader::Parse(bytes).has_value();
      }
    }
  }
  EXPECT_GT(parsed, 0);
}

TEST(PropertyListReaderTest, DamagedInputIsNoValue) {
  std::string cyclic = fixtures::kStrings;
  cyclic[9] = '\x00';  // the array's first element refers to the array itself
  std::string badOffset = fixtures::kStrings;
  badOffset[badOffset.size() - 1] = '\x7f';  // offset table beyond the data
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"plain text", "Red,Work"},
      {"header only", "bplist00"},
      {"truncated", fixtures::kStrings.substr(0, 30)},
      {"cyclic", cyclic},
      {"bad offset table", badOffset},
      {"broken xml", "<plist><array><string>a</array>"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PropertyListReader::Parse(bytes).has_value());
  }
}

}  // namespace
