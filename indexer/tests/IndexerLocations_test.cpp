// Location records: the "Location" element, version texts, home-folder forms, signatures.
#include <gtest/gtest.h>

#include <mxml.h>

#include <memory>
#include <string>

#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace {

// A text that does not parse is reported together with the text, but EXPECT does not end the test,
// so the caller goes on with an empty tree.
XMLTree Parse(const std::string& text) {
  XMLTree tree(XMLHelper::LoadXMLText(text));
  EXPECT_TRUE(tree) << text;
  return tree;
}

std::string Home() { return CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder); }

// The location starts from the struct's own initial values, so a test sees those values plus
// whatever ReadLocationFromNode sets from the given children.
Indexer::IndexedLocation ReadLocation(const std::string& children) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  XMLTree node = Parse("<Location>" + children + "</Location>");
  Indexer::IndexedLocation location;
  LocationRecords::ReadLocationFromNode(node.get(), location);
  return location;
}

// Writes into a fresh element and reads "Path" back, so the tests compare the stored text and not
// the member. The result stays empty when no "Path" was written.
std::string WrittenPath(const Indexer::IndexedLocation& location, bool abbreviate) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  XMLTree node(mxmlNewElement(MXML_NO_PARENT, "Location"));
  LocationRecords::WriteLocationToNode(node.get(), location, abbreviate);
  std::string path;
  XMLHelper::GetString(node.get(), "Path", path);
  return path;
}

}  // namespace

TEST(LocationTest, OnlyAPathGivesTheDefaults) {
  const auto location = ReadLocation("<Path>/Data</Path>");
  EXPECT_FALSE(location.Enabled);
  EXPECT_EQ(location.QVDefID, "");
  EXPECT_EQ(location.Version, 0);
  EXPECT_EQ(std::vector<int>(location.MinOS, location.MinOS + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(std::vector<int>(location.MaxOS, location.MaxOS + 3),
            (std::vector<int>{99, 99, 99}));
  // Missing kinds on a user location mean all bits except 17 and 18: the 9 in the fifth hex digit
  // from the right is binary 1001.
  EXPECT_EQ(location.FileTypes, 0xFFF9FFFFu);
  EXPECT_EQ(location.LastIndexedFileTypes, 0xFFF9FFFFu);
  EXPECT_EQ(location.IndexInvisibleFlags, 2);
  // Reading marks the location as version 1 even though the element was absent. With that mark in
  // the XML the kinds are taken as written, as the second case of FileTypesTest shows.
  EXPECT_EQ(location.CustomLocationVersion, 1);
  EXPECT_EQ(location.Path, u"/Data");
}

struct FileTypesCase {
  const char* children;
  uint32_t fileTypes;
  int32_t invisibleFlags;
};

class FileTypesTest : public ::testing::TestWithParam<FileTypesCase> {};

TEST_P(FileTypesTest, Conversion) {
  const auto location = ReadLocation(GetParam().children);
  EXPECT_EQ(location.FileTypes, GetParam().fileTypes) << GetParam().children;
  EXPECT_EQ(location.IndexInvisibleFlags, GetParam().invisibleFlags) << GetParam().children;
}

// FileTypes is decimal in the XML: 4660 is 0x1234, and the conversion puts 0xFFF9 above it. For
// invisible files, the flags win over the older true/false element (7 stays 7 beside "false");
// "true" alone gives 31, and neither element gives 2.
INSTANTIATE_TEST_SUITE_P(
    Forms, FileTypesTest,
    ::testing::Values(
        // 16-bit kinds of an old user location get the new kinds, less bits 17 and 18.
        FileTypesCase{"<Path>/a</Path><FileTypes>4660</FileTypes>", 0xFFF91234u, 2},
        FileTypesCase{"<Path>/a</Path><FileTypes>4660</FileTypes>"
                      "<CustomLocationVersion>1</CustomLocationVersion>",
                      0x1234u, 2},
        // A definition location keeps its kinds as written; missing kinds are all kinds.
        FileTypesCase{"<QVDefID>com.x.mail</QVDefID><FileTypes>4660</FileTypes>", 0x1234u, 2},
        FileTypesCase{"<QVDefID>com.x.mail</QVDefID>", 0xFFFFFFFFu, 2},
        FileTypesCase{"<Path>/a</Path><IndexInvisibleFiles>true</IndexInvisibleFiles>",
                      0xFFF9FFFFu, 31},
        FileTypesCase{"<Path>/a</Path><IndexInvisibleFlags>7</IndexInvisibleFlags>"
                      "<IndexInvisibleFiles>false</IndexInvisibleFiles>",
                      0xFFF9FFFFu, 7}));

TEST(LocationTest, InvisibleFilesFlagWrittenFromTheFlags) {
  // The two inputs differ only in bit 0: 2 is binary 10 and writes "false", 3 is binary 11 and
  // writes "true". Both pairs deduce to an int and a const char*, because pair decays the
  // literals; arrays of different lengths could not share one list.
  for (const auto& [flags, text] : {std::pair{2, "false"}, std::pair{3, "true"}}) {
    Indexer indexer("/opt/q/QVFileIndexer", {});
    Indexer::IndexedLocation location;
    location.IndexInvisibleFlags = flags;
    XMLTree node(mxmlNewElement(MXML_NO_PARENT, "Location"));
    LocationRecords::WriteLocationToNode(node.get(), location, false);
    std::string written;
    XMLHelper::GetString(node.get(), "IndexInvisibleFiles", written);
    EXPECT_EQ(written, text);
  }
}

// "~" stands for the home folder only when it is the whole path or a "/" follows, and the same
// rule holds for abbreviating. With a home of /home/u, the path /home/u0/x must not turn into
// ~0/x.
TEST(LocationTest, HomeFolderForms) {
  const std::string home = Home();
  struct Case {
    std::string stored;
    std::string read;
    std::string writtenBack;
  } cases[] = {
      {"~", home, "~"},
      {"~/Music", home + "/Music", "~/Music"},
      {"~bob/x", "~bob/x", "~bob/x"},
      {home + "0/x", home + "0/x", home + "0/x"},  // begins with the home text, no "/" after
      {"/Data", "/Data", "/Data"},
  };
  for (const auto& c : cases) {
    const auto location = ReadLocation("<Path>" + c.stored + "</Path>");
    EXPECT_EQ(CUTFConverter::ToUTF8(location.Path), c.read) << c.stored;
    // One location is written both ways: abbreviated it must give back the "~" form, otherwise the
    // full path as it was read.
    EXPECT_EQ(WrittenPath(location, true), c.writtenBack) << c.stored;
    EXPECT_EQ(WrittenPath(location, false), c.read) << c.stored;
  }
}

// Missing parts become 0 in a lower bound and 99 in an upper one, so an upper "11" reads as
// 11.99.99 and still admits 11.4. Parts are kept in bytes, which makes 300 come out as 300 - 256 =
// 44, and a part that is no number counts as 0.
TEST(ParseVersionTest, Table) {
  struct Case {
    const char* text;
    bool upper;
    int major, minor, bugfix;
  } cases[] = {
      {"10.9", false, 10, 9, 0},   {"11", true, 11, 99, 99},   {"", true, 99, 99, 99},
      {"", false, 0, 0, 0},        {"10.12", true, 10, 12, 99}, {"12.0.1", false, 12, 0, 1},
      {"300.1.2", false, 44, 1, 2}, {"x.y", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // These have no initial value, so ParseVersion must set all three for every text, including ""
    // and "x.y".
    uint8_t major, minor, bugfix;
    LocationRecords::ParseVersion(c.text, c.upper, major, minor, bugfix);
    EXPECT_EQ(std::vector<int>({major, minor, bugfix}),
              std::vector<int>({c.major, c.minor, c.bugfix}))
        << c.text;
  }
}

TEST(SignatureTest, Table) {
  Indexer::IndexedLocation user;
  user.Path = u"/Data";
  user.IgnoredFolders = {u"/Data/x"};  // a user location's signature is its path only

  Indexer::IndexedLocation mail;
  mail.QVDefID = "com.x.mail";
  mail.Path = u"/M";
  mail.FileTypes = 0x1F;
  mail.IndexInvisibleFlags = 2;

  // This id gets a shorter signature: it ends after the pattern and folder lists, without the
  // kinds, the flags and the filename-only digit that the other definitions carry.
  Indexer::IndexedLocation home = mail;
  home.QVDefID = "com.apple.homefolder";
  home.OnlyIndexFilePatterns = {u"*.txt"};
  home.IgnoredFolders = {u"/M/t"};

  // Each list has its own separator, so the same text in a different list gives a different
  // signature. After the lists come the kinds in lowercase hex (0x1F is "1f"), the invisible
  // flags, and 1 or 0 for filename-only.
  Indexer::IndexedLocation lists = mail;
  lists.OnlyIndexInsideFolderPatterns = {u"a"};
  lists.OnlyIndexFilePatterns = {u"b"};
  lists.IgnoredFolders = {u"c"};
  lists.OnlyIndexFilenameWhenIndexingContent = true;

  const std::pair<const Indexer::IndexedLocation*, std::u16string> cases[] = {
      {&user, u"\u2016/Data"},
      {&mail, u"com.x.mail\u2016/M\u20161f\u20162\u20160"},
      {&home, u"com.apple.homefolder\u2016/M\u256C*.txt\u2560/M/t"},
      {&lists, u"com.x.mail\u2016/M\u254Ea\u256Cb\u2560c\u20161f\u20162\u20161"},
  };
  for (const auto& [location, expected] : cases) {
    std::u16string signature;
    LocationRecords::GetLocationSignatures(*location, signature);
    EXPECT_EQ(CUTFConverter::ToUTF8(signature), CUTFConverter::ToUTF8(expected));
  }
  // The ignored folder is the only difference at first, and it does not count for a user location.
  // The path does count, and by exact case: "/Data" is not "/data".
  Indexer::IndexedLocation other = user;
  other.IgnoredFolders.clear();
  EXPECT_TRUE(LocationRecords::IdenticalLocationSignatures(user, other));
  other.Path = u"/data";
  EXPECT_FALSE(LocationRecords::IdenticalLocationSignatures(user, other));
}

TEST(StringListTest, MissingListLeavesTheListAndOtherItemsAreSkipped) {
  XMLTree node =
      Parse("<L><Items><Pattern>a</Pattern><Other>x</Other><Pattern>b</Pattern></Items></L>");
  std::vector<std::u16string> list = {u"kept"};
  EXPECT_FALSE(LocationRecords::ReadStringArrayFromNode(node.get(), "Missing", "Pattern", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"kept"}));
  // Items found are appended to what the list already holds, so a caller who wants just the stored
  // items must pass an empty list.
  EXPECT_TRUE(LocationRecords::ReadStringArrayFromNode(node.get(), "Items", "Pattern", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"kept", u"a", u"b"}));
}

// The location is used beforehand, to show that the old definition id and ignored folders are
// cleared and do not leak into the new user location.
TEST(LocationForPathTest, FillsAUserLocation) {
  Indexer::IndexedLocation location;
  location.QVDefID = "com.x";
  location.IgnoredFolders = {u"/x"};
  LocationRecords::LocationForPath(u"/Docs", 0xFF, 3, true, location);
  EXPECT_TRUE(location.Enabled);
  EXPECT_EQ(location.QVDefID, "");
  EXPECT_EQ(location.Path, u"/Docs");
  EXPECT_TRUE(location.IgnoredFolders.empty());
  EXPECT_EQ(location.FileTypes, 0xFFu);
  // Stays 0 while FileTypes is 0xFF, unlike a location read from XML with only a path, where both
  // fields come out equal.
  EXPECT_EQ(location.LastIndexedFileTypes, 0u);
  EXPECT_EQ(location.IndexInvisibleFlags, 3);
  EXPECT_TRUE(location.OnlyIndexFilenameWhenIndexingContent);
}
