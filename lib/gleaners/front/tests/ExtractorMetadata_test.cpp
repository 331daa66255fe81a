/*
 * Checks what GetFilesystemMetadata gathers from a file's extended attributes, its size and its
 * path. Each test writes attributes to a temporary file and calls Read, which builds a new
 * Extractor and returns four texts and three extractor preferences. Inside a text, values are
 * joined by fixed separators, so the expected strings pin the format down exactly. MergeArray,
 * which combines lists of tags, is tested on its own. Preferences have to be set before Read,
 * since the Extractor takes them in when it is constructed.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ExtractorTestSupport.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace extractortest;

// ["a", "b"] as a binary property list (made by a standard property-list writer).
const std::string kWhereFroms("\x62\x70\x6c\x69\x73\x74\x30\x30\xa2\x01\x02\x51\x61\x51\x62\x08"
                              "\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00"
                              "\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                              "\x00\x0f", 50);

// The body is inserted without escaping, so it must already be well-formed XML.
std::string XmlPlist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

struct Metadata {
  std::u16string keywords, tags, other, spotlight;
  // These go in as well as out: Read fills them with the caller's choice, and the extractor may
  // then change them.
  bool preferXpdf = false, preferGumbo = false, preferMailCore = false;
};

class ExtractorMetadataTest : public ::testing::Test {
protected:
  void SetUp() override {
    ClearPreferences();
    // The 1234 bytes are what the expected kMDItemLogicalSize entries refer to.
    mFile = mFolder.WriteFile("doc.txt", std::string(1234, 'x'));
    // Tries a real attribute, because support depends on the file system that holds the temporary
    // folder. Skipping here keeps the test body from running.
    if (!SetAttribute(mFile, "user.quorval.test", "1"))
      GTEST_SKIP() << "the test folder's file system does not take \"user.\" extended attributes";
    // The trial attribute is removed again so that each test starts with a file that has none.
    removexattr(mFile.c_str(), "user.quorval.test");
  }
  void TearDown() override { ClearPreferences(); }

  Metadata Read(const std::string& path, bool xpdf = false, bool gumbo = false, bool mail = false) {
    // A new Extractor for each call lets one test change a preference between two reads and see
    // the effect.
    Extractor extractor;
    FileSpecCachedInfo info{CFileSpec(path)};
    Metadata m;
    m.preferXpdf = xpdf;
    m.preferGumbo = gumbo;
    m.preferMailCore = mail;
    extractor.GetFilesystemMetadata(info, m.keywords, m.tags, m.other, m.spotlight, m.preferXpdf,
                                    m.preferGumbo, m.preferMailCore);
    return m;
  }

  testsupport::TempFolder mFolder;
  std::string mFile;
};

TEST_F(ExtractorMetadataTest, FileWithoutAttributesGetsItsSize) {
  Metadata m = Read(mFile);
  EXPECT_EQ(m.keywords, u"");
  EXPECT_EQ(m.tags, u"");
  EXPECT_EQ(m.other, u"");
  // The size is added even when there are no attributes, and as the first entry it has no
  // separator in front.
  EXPECT_EQ(m.spotlight, u"kMDItemLogicalSize＝1234");
}

TEST_F(ExtractorMetadataTest, AttributesFeedTheFourTexts) {
  ASSERT_TRUE(SetAttribute(mFile, "user.xdg.tags", "Red,Work"));
  ASSERT_TRUE(SetAttribute(mFile, "user.xdg.comment", "Quarterly figures"));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemWhereFroms", kWhereFroms));
  // This name and the next share a prefix that is skipped, so their valid values appear in none of
  // the texts. The broken list and the name outside the metadata prefix are dropped too.
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemKeyphraseLabels", kWhereFroms));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemKeyphrase", kWhereFroms));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemBroken", "not a property list"));
  ASSERT_TRUE(SetAttribute(mFile, "user.other.thing", "ignored"));
  Metadata m = Read(mFile);
  // The commas of the attribute are replaced by the separator used between tags.
  EXPECT_EQ(m.tags, u"Red‖ↂ‖Work");
  EXPECT_EQ(m.keywords, u"Quarterly figures");
  EXPECT_EQ(m.other, u"a‖ↂ‖b");
  // The same array is joined differently here than in the other metadata: its items by ⦚, with ‖
  // between entries. Tags and comment are not repeated. One attribute reaches this text, so the
  // exact comparison does not depend on the listing order.
  EXPECT_EQ(m.spotlight, u"kMDItemWhereFroms＝a⦚b‖kMDItemLogicalSize＝1234");
}

TEST_F(ExtractorMetadataTest, PropertyListAttributes) {
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemFinderComment",
                           XmlPlist("<string>From the plist</string>")));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:_kMDItemUserTags",
                           XmlPlist("<array><string>Work\n4</string><string>Home</string></array>")));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemDueDate",
                           XmlPlist("<date>2019-07-04T13:05:09Z</date>")));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemKeyphras", XmlPlist("<string>k</string>")));
  Metadata m = Read(mFile);
  EXPECT_EQ(m.keywords, u"From the plist");
  // The tag keeps the line break and number that follow its name.
  EXPECT_EQ(m.tags, u"Work\n4‖ↂ‖Home");
  // A date adds nothing to the other metadata; a name one letter short of the skipped
  // prefix is an ordinary attribute. Items follow the order in which the attributes are
  // listed, so only their presence is checked.
  EXPECT_EQ(m.other, u"k");
  EXPECT_NE(m.spotlight.find(u"kMDItemDueDate＝2019-07-04 13:05"), std::u16string::npos);
  EXPECT_NE(m.spotlight.find(u"kMDItemKeyphras＝k"), std::u16string::npos);
  // Tests that the text ends with the size entry: the distance from its last occurrence to the end
  // must equal its own length.
  EXPECT_EQ(m.spotlight.size() - m.spotlight.rfind(u"‖kMDItemLogicalSize＝1234"),
            std::u16string(u"‖kMDItemLogicalSize＝1234").size());
}

TEST_F(ExtractorMetadataTest, OpenMetaTagsOnlyWhenHonored) {
  ASSERT_TRUE(SetAttribute(mFile, "user.com.apple.metadata:kMDItemOMUserTags",
                           XmlPlist("<array><string>Work</string><string>Urgent</string></array>")));
  ASSERT_TRUE(SetAttribute(mFile, "user.xdg.tags", "Work"));
  EXPECT_EQ(Read(mFile).tags, u"Work");
  // With the preference on, the second list is merged with the first. "Work" is in both and
  // appears once; "Urgent" is new and follows.
  Shared().SetBool("HonorOpenMetaTags", true);
  EXPECT_EQ(Read(mFile).tags, u"Work‖ↂ‖Urgent");
}

// The name of a tag is the text before the line break, compared with case. When "Work" is in place
// and "Work\n4" arrives, the longer form takes over the same position; in the opposite order the
// shorter one is dropped. Repeats inside a single source are merged as well, whereas entries that
// are not strings are all kept.
TEST(MergeArrayTest, OneEntryPerNameTheLongestAtTheFirstPlace) {
  using PL = CPropertyList;
  auto strings = [](std::initializer_list<const char*> texts) {
    PL::Array array;
    for (const char* t : texts) array.push_back(PL::String(t));
    return array;
  };
  struct Case {
    std::vector<PL::Array> sources;
    PL::Array expected;
  };
  const Case cases[] = {
      {{strings({"Work\n4", "Home"}), strings({"Work", "Urgent"})}, strings({"Work\n4", "Home", "Urgent"})},
      {{strings({"Work", "Urgent"}), strings({"Work\n4", "Home"})}, strings({"Work\n4", "Urgent", "Home"})},
      {{strings({"work", "Work"})}, strings({"work", "Work"})},
      {{strings({"a", "a", "a\n1"})}, strings({"a\n1"})},
      {{PL::Array{PL::Integer(1), PL::Integer(1)}}, PL::Array{PL::Integer(1), PL::Integer(1)}},
  };
  for (const Case& c : cases) {
    PL::Array target;
    for (const PL::Array& source : c.sources) Extractor::MergeArray(target, source);
    EXPECT_TRUE(target == c.expected);
  }
}

// The attribute of a file overrules the general preferences passed in: "spotlight" switches both
// off. A value ends at its first NUL, so "xpdf\0junk" counts as "xpdf". A trailing line break or
// upper case makes the value unknown, and unknown values leave the flags alone, as the last row
// shows with gumbo still on.
TEST_F(ExtractorMetadataTest, PerFileExtractorChoice) {
  struct Case {
    std::string value;
    bool xpdfBefore, gumboBefore;
    bool xpdf, gumbo;
  };
  const Case cases[] = {
      {"xpdf", false, false, true, false},
      {"gumbo", false, false, false, true},
      {"spotlight", true, true, false, false},
      {std::string("xpdf\0junk", 9), false, false, true, false},
      {"xpdf\n", false, false, false, false},
      {"XPDF", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Setting the attribute again replaces the value of the previous row on the same file.
    ASSERT_TRUE(SetAttribute(mFile, "user.com.hvnsoft.quorval.extractor", c.value));
    Metadata m = Read(mFile, c.xpdfBefore, c.gumboBefore, false);
    EXPECT_EQ(m.preferXpdf, c.xpdf);
    EXPECT_EQ(m.preferGumbo, c.gumbo);
    EXPECT_FALSE(m.preferMailCore);
  }
}

// The rule looks at the path, ignoring case, for a folder with exactly this name and something
// below it. A path that ends in "thunderbird" has no slash after the name and does not count;
// "thunderbirds/x" is a different name.
TEST_F(ExtractorMetadataTest, ThunderbirdRule) {
  struct Case {
    const char* folder;
    bool mail;
  };
  const Case cases[] = {{"THUNDERBIRD/Mail", true}, {"profiles/thunderbird/x", true},
                        {"thunderbird", false}, {"thunderbirds/x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string folder = mFolder.Join(c.folder);
    // The option -p is needed because the rows name nested folders whose parents do not exist yet.
    std::string command = "mkdir -p '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    Metadata m = Read(folder);
    EXPECT_EQ(m.preferMailCore, c.mail);
  }
}

// With this preference on, the function leaves before doing anything: even the size, the per-file
// choice and the path rule are omitted.
TEST_F(ExtractorMetadataTest, SkipFinderCommentsTakesNothing) {
  ASSERT_TRUE(SetAttribute(mFile, "user.xdg.tags", "Red"));
  ASSERT_TRUE(SetAttribute(mFile, "user.xdg.comment", "note"));
  ASSERT_TRUE(SetAttribute(mFile, "user.com.hvnsoft.quorval.extractor", "xpdf"));
  Shared().SetBool("SkipFinderComments", true);
  std::string inThunderbird = mFolder.Join("thunderbird/");
  ASSERT_EQ(mkdir(inThunderbird.c_str(), 0755), 0);
  // The second path would switch MailCore on by its folder name if the rule were still applied.
  for (const std::string& path : {mFile, inThunderbird + "x"}) {
    if (path != mFile) mFolder.WriteFile("thunderbird/x", "x");
    Metadata m = Read(path);
    // The joined text is empty just when all four parts are.
    EXPECT_EQ(m.keywords + m.tags + m.other + m.spotlight, u"");
    EXPECT_FALSE(m.preferXpdf || m.preferGumbo || m.preferMailCore);
  }
}

}  // namespace
