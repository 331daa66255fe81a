#include <gtest/gtest.h>

#include "ExtractorTestSupport.h"
#include "bedrock/CLanguageServices.h"
#include "bedrock/CLogFile.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace extractortest;
using Names = std::vector<std::string>;

// The index in this list is the position in mExtractors: PDF stands at 3 and 10, Gumbo at 4 and
// 11, MailCore2 at 5 and 7.
const Names kDefaultOrder = {"ICal", "Corvane", "Thunderbird", "PDF", "Gumbo", "MailCore2",
                             "MDImporter", "MailCore2", "AttributedString", "Antiword", "PDF",
                             "Gumbo", "FileType"};
// Two moves against the default: Antiword comes from index 9 to 3, ahead of the first PDF, and
// FileType from the end to index 7, right after the first MailCore2.
const Names kAntiwordAndPlainTextOrder = {"ICal", "Corvane", "Thunderbird", "Antiword", "PDF",
                                          "Gumbo", "MailCore2", "FileType", "MDImporter",
                                          "MailCore2", "AttributedString", "PDF", "Gumbo"};
// Order of the default list with Antiword first but no plain-text key.
const Names kAntiwordOnlyOrder = {"ICal", "Corvane", "Thunderbird", "Antiword", "PDF", "Gumbo",
                                  "MailCore2", "MDImporter", "MailCore2", "AttributedString",
                                  "PDF", "Gumbo", "FileType"};
// Here just FileType moves, from 12 to 6, and the entries it passes shift back by one: the second
// PDF is now at 11.
const Names kPlainTextOnlyOrder = {"ICal", "Corvane", "Thunderbird", "PDF", "Gumbo", "MailCore2",
                                   "FileType", "MDImporter", "MailCore2", "AttributedString",
                                   "Antiword", "PDF", "Gumbo"};

class ExtractorSetupTest : public ::testing::Test {
protected:
  void SetUp() override { ClearPreferences(); }
  void TearDown() override { ClearPreferences(); }
};

struct ListCase {
  const char* name;
  // Written to the shared domain before the Extractor is built; an empty list stands for a user
  // without settings.
  std::vector<std::pair<std::string, CPropertyList>> shared;
  Names order;
};

// Found by GoogleTest through its argument type, so a failing case is reported by name instead of
// as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ExtractorListTest : public ExtractorSetupTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ExtractorListTest, PositionsFollowThePreferences) {
  const ListCase& c = GetParam();
  CPreferences shared = Shared();
  for (const auto& [key, value] : c.shared) ASSERT_TRUE(shared.Set(key, value));
  Extractor extractor;
  EXPECT_EQ(PositionNames(extractor), c.order);
  // Three objects stand twice: 13 positions, 10 objects.
  ASSERT_EQ(extractor.mExtractors.size(), 13u);
  // Compares the stored elements themselves, so two separate PDF objects with equal names would
  // fail.
  EXPECT_EQ(extractor.mExtractors[extractor.mPDF.firstPosition], extractor.mExtractors[extractor.mPDF.secondPosition]);
  EXPECT_EQ(extractor.mExtractors[extractor.mGumbo.firstPosition], extractor.mExtractors[extractor.mGumbo.secondPosition]);
  EXPECT_EQ(extractor.mExtractors[extractor.mMailCore.firstPosition],
            extractor.mExtractors[extractor.mMailCore.secondPosition]);
  EXPECT_EQ(c.order[extractor.mPDF.firstPosition], "PDF");
  // Without this, two positions with the same index would pass the comparisons above.
  EXPECT_LT(extractor.mPDF.firstPosition, extractor.mPDF.secondPosition);
}

// A preference takes effect just when its type fits. PreferAntiword has to be a boolean, and true;
// the number 1 and the text "YES" do nothing. The size limit may be a number or text but not a
// boolean, and the encodings may be an array but not a number. Either of these two keys is enough
// to bring FileType forward.
INSTANTIATE_TEST_SUITE_P(
    Preferences, ExtractorListTest,
    ::testing::Values(
        ListCase{"none", {}, kDefaultOrder},
        ListCase{"antiword and plain text",
                 {{"PreferAntiword", CPropertyList::Bool(true)}, {"PlainTextFileLimitMB", CPropertyList::Integer(10)}},
                 kAntiwordAndPlainTextOrder},
        ListCase{"antiword as number", {{"PreferAntiword", CPropertyList::Integer(1)}}, kDefaultOrder},
        ListCase{"antiword as text", {{"PreferAntiword", CPropertyList::String("YES")}}, kDefaultOrder},
        ListCase{"antiword false", {{"PreferAntiword", CPropertyList::Bool(false)}}, kDefaultOrder},
        ListCase{"antiword alone", {{"PreferAntiword", CPropertyList::Bool(true)}}, kAntiwordOnlyOrder},
        ListCase{"limit as text", {{"PlainTextFileLimitMB", CPropertyList::String("5")}}, kPlainTextOnlyOrder},
        ListCase{"limit as boolean", {{"PlainTextFileLimitMB", CPropertyList::Bool(true)}}, kDefaultOrder},
        ListCase{"encodings as array",
                 {{"PlainTextPreferredEncodings", CPropertyList::MakeArray({CPropertyList::String("latin1")})}},
                 kPlainTextOnlyOrder},
        ListCase{"encodings as number", {{"PlainTextPreferredEncodings", CPropertyList::Integer(3)}}, kDefaultOrder}),
    [](const ::testing::TestParamInfo<ListCase>& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so "limit as text" becomes
      // "limit_as_text". The cast is needed because isalnum is undefined for negative char values.
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(ExtractorSetupTest, DefaultDualPositions) {
  Extractor extractor;
  EXPECT_EQ(extractor.mPDF.firstPosition, 3u);
  EXPECT_EQ(extractor.mPDF.secondPosition, 10u);
  EXPECT_EQ(extractor.mGumbo.firstPosition, 4u);
  EXPECT_EQ(extractor.mGumbo.secondPosition, 11u);
  EXPECT_EQ(extractor.mMailCore.firstPosition, 5u);
  EXPECT_EQ(extractor.mMailCore.secondPosition, 7u);
  EXPECT_FALSE(extractor.mPDF.preferred || extractor.mGumbo.preferred || extractor.mMailCore.preferred);
}

// Each object is offered once, so 13 positions shrink to 10. A preferred dual extractor is taken
// at its first position and otherwise at its second: without preference MailCore2 comes from index
// 7, behind MDImporter at 6, and with it from index 5, in front.
TEST_F(ExtractorSetupTest, OfferOrderFollowsThePreferredFlags) {
  struct Case {
    bool prefer;
    Names order;
  };
  const Case cases[] = {
      {false, {"ICal", "Corvane", "Thunderbird", "MDImporter", "MailCore2", "AttributedString",
               "Antiword", "PDF", "Gumbo", "FileType"}},
      {true, {"ICal", "Corvane", "Thunderbird", "PDF", "Gumbo", "MailCore2", "MDImporter",
              "AttributedString", "Antiword", "FileType"}},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the test, not for each row, so the keys of the previous row are removed
    // here.
    ClearPreferences();
    CPreferences shared = Shared();
    for (const char* key : {"PreferXpdf", "PreferGumbo", "PreferMailCore"}) shared.SetBool(key, c.prefer);
    ProbeRecord record;
    Extractor extractor(ProbeFactory(&record));
    EXPECT_EQ(extractor.mPDF.preferred, c.prefer);
    EXPECT_EQ(extractor.mGumbo.preferred, c.prefer);
    EXPECT_EQ(extractor.mMailCore.preferred, c.prefer);
    Names offered;
    for (uint32_t position : extractor.GetOfferPositions(extractor.mPDF.preferred, extractor.mGumbo.preferred,
                                                         extractor.mMailCore.preferred))
      offered.push_back(extractor.mExtractors[position]->GetName());
    EXPECT_EQ(offered, c.order);
  }
}

// Values are not converted: 1, "true" and "YES" count as not set. The two real booleans show that
// reading goes on normally beside the bad values.
TEST_F(ExtractorSetupTest, PreferencesOfTheWrongTypeAreIgnored) {
  CPreferences shared = Shared();
  shared.SetInteger("PreferXpdf", 1);
  shared.SetString("PreferGumbo", "true");
  shared.SetBool("PreferMailCore", true);
  shared.SetString("SkipFinderComments", "YES");
  shared.SetBool("HonorOpenMetaTags", true);
  Extractor extractor;
  EXPECT_FALSE(extractor.mPDF.preferred);
  EXPECT_FALSE(extractor.mGumbo.preferred);
  EXPECT_TRUE(extractor.mMailCore.preferred);
  EXPECT_FALSE(extractor.mSkipFinderComments);
  EXPECT_TRUE(extractor.mHonorOpenMetaTags);
}

TEST_F(ExtractorSetupTest, AbortHandlersAndUnloading) {
  // Declared outside the inner block because the Extractor's destructor still writes to it, and
  // the deletions are counted after that.
  ProbeRecord record;
  {
    Extractor extractor(ProbeFactory(&record));
    extractor.ProcessAbortHandler();
    // Abort goes through the positions and not through the distinct objects, so a dual extractor
    // receives it twice. Its handler therefore has to bear repeated calls.
    for (const char* dual : {"PDF", "Gumbo", "MailCore2"}) EXPECT_EQ(record.count[std::string(dual) + ".Abort"], 2) << dual;
    for (const char* single : {"ICal", "Corvane", "Thunderbird", "Antiword", "FileType", "MDImporter", "AttributedString"})
      EXPECT_EQ(record.count[std::string(single) + ".Abort"], 1) << single;
    // The abort order is the list order.
    Names aborts;
    // A recorded call reads "PDF.Abort"; the part before the dot is the name.
    for (const std::string& call : record.calls) aborts.push_back(call.substr(0, call.find('.')));
    EXPECT_EQ(aborts, kDefaultOrder);

    extractor.UnloadExtractors();
    EXPECT_TRUE(extractor.mExtractors.empty());
    // After unloading, the list is empty, so another abort or unload must reach no extractor. An
    // unchanged number of calls proves it.
    size_t callsAfterUnload = record.calls.size();
    extractor.ProcessAbortHandler();
    extractor.UnloadExtractors();
    EXPECT_EQ(record.calls.size(), callsAfterUnload);
  }
  // Every object deleted exactly once, also with the destructor after UnloadExtractors.
  for (const char* name : {"ICal", "Corvane", "Thunderbird", "Antiword", "PDF", "Gumbo", "MailCore2",
                           "FileType", "MDImporter", "AttributedString"})
    EXPECT_EQ(record.count[std::string(name) + ".Delete"], 1) << name;
}

TEST_F(ExtractorSetupTest, DestructorDeletesEachObjectOnce) {
  // The record comes first so that it outlives the Extractor, whose destructor reports the
  // deletions to it.
  ProbeRecord record;
  { Extractor extractor(ProbeFactory(&record)); }
  int deletions = 0;
  for (const auto& [call, n] : record.count) {
    // Picks the keys that end in ".Delete", which is seven characters long. The size is tested
    // first because the subtraction would wrap around for a shorter key.
    if (call.size() > 7 && call.compare(call.size() - 7, 7, ".Delete") == 0) {
      EXPECT_EQ(n, 1) << call;
      deletions += n;
    }
  }
  // Ten and not 13: freeing by position would delete the three dual objects twice.
  EXPECT_EQ(deletions, 10);
}

TEST_F(ExtractorSetupTest, SettersReachTheirExtractors) {
  ProbeRecord record;
  Extractor extractor(ProbeFactory(&record));
  extractor.SetXPDFLanguageSupport(u"");
  EXPECT_TRUE(record.languageSupport.empty());
  extractor.SetXPDFLanguageSupport(u"/nowhere/XpdfLanguageSupport");
  // With parentheses this is a vector of two equal strings: the path is handed on twice. The
  // braces used for the crawler path below make a list with one element.
  EXPECT_EQ(record.languageSupport, Names(2, "/nowhere/XpdfLanguageSupport"));
  extractor.SetCrawlerPath("/opt/quorval/bin/QVFileCrawler");
  EXPECT_EQ(record.crawlerPaths, Names{"/opt/quorval/bin/QVFileCrawler"});
  extractor.SetMguesserMapsPath(u"/nonexistent-maps");  // not a folder: nothing changes
  EXPECT_TRUE(extractor.mIdentifyLanguage);
}

TEST_F(ExtractorSetupTest, LanguageRestriction) {
  struct Case {
    std::optional<CPropertyList> value;
    bool identify;
    bool restrict;
    Names languages;
  };
  // The text is cut at each single space, so two spaces in a row or one at the start give an empty
  // entry, while one at the end adds nothing. A value that is not text is treated like a missing
  // one: identification stays on without restriction.
  const Case cases[] = {
      {std::nullopt, true, false, {}},
      {CPropertyList::String(""), false, false, {}},
      {CPropertyList::String("en fr"), true, true, {"en", "fr"}},
      {CPropertyList::String("en  fr"), true, true, {"en", "", "fr"}},
      {CPropertyList::String("en "), true, true, {"en"}},
      {CPropertyList::String(" en"), true, true, {"", "en"}},
      {CPropertyList::Integer(2), true, false, {}},
  };
  for (const Case& c : cases) {
    ClearPreferences();
    // The row without a value leaves the key unset, which is a case of its own.
    if (c.value) Shared().Set("RestrictLanguageIdentification", *c.value);
    Extractor extractor;
    EXPECT_EQ(extractor.mIdentifyLanguage, c.identify);
    EXPECT_EQ(extractor.mRestrictLanguages, c.restrict);
    EXPECT_EQ(extractor.mLanguages, c.languages);
    EXPECT_NE(extractor.mLanguageServices, nullptr);
  }
  // Leave the process-wide language services unrestricted for later tests.
  CLanguageServices::GetLanguageServices()->SetupLanguageIdentification("", nullptr);
}

TEST_F(ExtractorSetupTest, MapsFolderReplacesTheModels) {
  const std::string models = "/usr/share/libexttextcat/";
  // An unreadable or missing model gives empty content, and then the test is skipped rather than
  // failed.
  if (testsupport::ReadWholeFile(models + "en.lm").empty() || testsupport::ReadWholeFile(models + "de.lm").empty())
    GTEST_SKIP() << "no language models installed (libexttextcat-data)";
  testsupport::TempFolder maps;
  // Only English and German are copied, so "fr" can no longer be a result if the folder really
  // replaces the models instead of adding to them.
  for (const char* file : {"en.lm", "de.lm"}) maps.WriteFile(file, testsupport::ReadWholeFile(models + file));
  Extractor extractor;
  std::u16string folder;
  // Each byte becomes one UTF-16 unit, which holds for a path in plain ASCII.
  for (char c : maps.Path()) folder += char16_t(c);
  extractor.SetMguesserMapsPath(folder);
  const std::u16string french =
      u"Le renard brun rapide saute par-dessus le chien paresseux pendant que les enfants jouent "
      u"dans le jardin et que leurs parents parlent du temps et des nouvelles du jour.";
  const std::u16string german =
      u"Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder im Garten spielen.";
  std::string language;
  // The return value is ignored on purpose of the check below: French text may be taken for
  // another language or for none, as long as it is not "fr".
  extractor.mLanguageServices->IdentifyLanguage(french, language);
  EXPECT_NE(language, "fr");
  EXPECT_TRUE(extractor.mLanguageServices->IdentifyLanguage(german, language));
  EXPECT_EQ(language, "de");
  CLanguageServices::GetLanguageServices()->SetupLanguageIdentification("", nullptr);
}

TEST_F(ExtractorSetupTest, LabelTagTexts) {
  Extractor extractor;
  const std::vector<std::u16string> expected = {u"",         u"Gray\n1", u"Green\n2", u"Purple\n3",
                                                u"Blue\n4",  u"Yellow\n5", u"Red\n6", u"Orange\n7"};
  // The index is the label number, and the text repeats it after the line break in the form that
  // stored tags use: label 6 is "Red\n6". Label 0 has no tag.
  EXPECT_EQ(extractor.mLabelTags, expected);
}

// Unlike the aliases, which go to the shared domain, this key stays in the domain where it was
// found. The value moves with its type unchanged, so even the number 7 is carried over although a
// boolean is expected when the key is read.
TEST_F(ExtractorSetupTest, MisspeltKeyMovesWithinEachApplicationDomain) {
  CPreferences quorval("com.hvnsoft.Quorval");
  CPreferences quorvalPro("com.hvnsoft.QuorvalPro");
  quorval.SetBool("PrefereAntiword", true);
  quorvalPro.SetInteger("PrefereAntiword", 7);
  Extractor extractor;
  EXPECT_FALSE(quorval.Copy("PrefereAntiword").has_value());
  EXPECT_FALSE(quorvalPro.Copy("PrefereAntiword").has_value());
  EXPECT_EQ(quorval.GetBool("PreferAntiword"), std::optional<bool>(true));
  EXPECT_EQ(quorvalPro.GetInteger("PreferAntiword"), std::optional<int64_t>(7));
  EXPECT_FALSE(Shared().Copy("PreferAntiword").has_value());
}

TEST_F(ExtractorSetupTest, LogListsTheImporters) {
  // Declared outside the block so that the folder still exists when the log is read back.
  testsupport::TempFolder folder;
  CFileSpec logSpec(folder.Join("crawler.log"));
  {
    CLogFile log;
    // The file has to be open before SetLog, which writes the list of importers straight away.
    log.OpenLogFile(logSpec);
    ProbeRecord record;
    Extractor extractor(ProbeFactory(&record));
    extractor.SetLog(&log, &log, true);
    EXPECT_EQ(extractor.mLog, &log);
    EXPECT_EQ(extractor.mFilesLog, &log);
    // Closed before the file is read, so that the text is complete on disk.
    log.Close();
  }
  EXPECT_EQ(testsupport::ReadWholeFile(logSpec.GetFullPath()),
            "Spotlight metadata importers, file extensions, and Uniform Type Identifiers supported:\n"
            "Image metadata\n"
            "    .jpg, public.jpeg\n"
            "    .<none>, public.camera-raw-image\n"
            "\n"
            "Uniform Type Identifiers conformance hierarchy (for file types encountered during this session):\n");
}

}  // namespace
