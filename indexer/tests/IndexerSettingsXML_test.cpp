// The "IndexSettings" element: export, import, the older forms and the stored password.
#include <gtest/gtest.h>

#include <mxml.h>

#include <memory>
#include <string>

#include "core/IndexSettingsXML.h"
#include "main/Indexer.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace {

// An unreadable text is recorded as a test failure but does not end the test, so the caller still
// receives the empty tree.
XMLTree Parse(const std::string& text) {
  XMLTree tree(XMLHelper::LoadXMLText(text));
  EXPECT_TRUE(tree) << text;
  return tree;
}

// Imports `settingsChildren` (the children of "IndexSettings") into `settings`.
bool Import(const std::string& settingsChildren, Indexer::IndexSettings& settings) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  // ImportSettings is handed the parent and finds "IndexSettings" below it, which is why the
  // children are wrapped twice. The text goes in unescaped, so callers pass well-formed markup.
  XMLTree node = Parse("<SetSettings><IndexSettings>" + settingsChildren +
                    "</IndexSettings></SetSettings>");
  // A false result does not mean that nothing was taken: without locations the other elements are
  // still imported. Several tests therefore ignore it and check the record.
  return IndexSettingsXML::ImportSettings(node.get(), settings);
}

std::string Text(mxml_node_t* node) { return XMLHelper::SaveXMLText(node, false); }

// Settings with every field set to something other than its default.
Indexer::IndexSettings RichSettings() {
  // The round trip can only notice a lost field if its value here differs from the default. A
  // field added to the settings needs a line here too, or its loss goes unnoticed.
  Indexer::IndexSettings s;
  Indexer::IndexedLocation user;
  user.Enabled = true;
  user.CustomLocationVersion = 1;
  user.MaxOS[0] = user.MaxOS[1] = user.MaxOS[2] = 99;
  user.Path = u"/Users/data/Projets \u00e9t\u00e9";
  user.IgnoredFolders = {u"/Users/data/Projets \u00e9t\u00e9/tmp"};
  user.OnlyIndexInsideFolderPatterns = {u"src*"};
  user.OnlyIndexFilePatterns = {u"*.txt", u"*.md"};
  // The top bit is set, so this value does not fit a signed 32-bit integer. Export and import have
  // to carry it as unsigned; the other location covers a small value, 0x1F.
  user.FileTypes = 0xFFF91234;
  user.LastIndexedFileTypes = 0xFFF90000;
  user.IndexInvisibleFlags = 31;
  user.OnlyIndexFilenameWhenIndexingContent = true;

  Indexer::IndexedLocation definition;
  definition.Enabled = true;
  definition.SortOrder = "20";
  definition.QVDefID = "com.example.mail";
  definition.Version = 3;
  definition.MinOS[0] = 5;
  definition.MinOS[1] = 10;
  definition.MaxOS[0] = 99;
  definition.MaxOS[1] = 1;
  definition.MaxOS[2] = 2;
  XMLTree languages =
      Parse("<Languages><Language>fr</Language><Language>en</Language></Languages>");
  definition.Languages.Reset(languages.get());
  definition.IconPath = u"/usr/share/icons/mail.png";
  definition.Path = u"/var/mail";
  definition.OnlyIndexFilePatterns = {u"*.eml"};
  definition.FileTypes = 0x1F;
  definition.LastIndexedFileTypes = 0x1F;
  definition.IndexInvisibleFlags = 2;
  s.IndexedLocations = {definition, user};

  s.IgnoredFiles = {u"/Users/data/broken.pdf", u"/Users/data/\u65e5\u672c.doc"};
  // The import takes the ignored files only when the incoming count is not below the record's, so
  // this 4 also decides whether the list survives the round trip.
  s.IgnoredFilesNewChangeCount = 4;
  s.IgnoredFilesOldChangeCount = 2;
  s.ConsecutiveUnexpectedStops = 3;
  s.ConsecutiveUnexpectedStopsNotified = 1;
  s.ManualIgnoredFiles = {u"/Users/data/secret.txt"};
  s.UpdateEnabled = true;
  s.UpdateDay = 5;
  s.UpdateHour = 22;
  s.UpdateMinute = 45;
  s.ArchivePath = u"/Volumes/Backup/Archives";
  s.ArchiveAfterManualUpdate = true;
  s.ArchiveAfterScheduledUpdate = true;
  s.ArchiveAction = 2;
  s.ArchiveActionScriptPath = "/usr/local/bin/after-archive";
  s.ArchiveActionServer = "sftp://archive.example";
  s.ArchiveActionUsername = "archiver";
  // Holds a two-byte UTF-8 character and the three characters XML must escape. A hex escape
  // swallows every hex digit after it, so the letter following \xA4 must not be one of 0-9 or a-f;
  // the "s" ends it.
  s.ArchiveActionPassword = "p\xC3\xA4ss <&> word";
  s.ArchiveActionPort = 2222;
  s.ArchiveActionUploadPath = "/uploads";
  return s;
}

}  // namespace

TEST(SettingsRoundTripTest, ImportOfExportGivesTheSameSettings) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  const Indexer::IndexSettings original = RichSettings();
  for (bool abbreviate : {false, true}) {
    XMLTree exported(IndexSettingsXML::ExportSettings(original, abbreviate));
    XMLTree holder(mxmlNewElement(MXML_NO_PARENT, "Config"));
    // release() hands the node to the holder, whose deletion frees its children as well. With
    // get() both trees would free the same node.
    mxmlAdd(holder.get(), MXML_ADD_AFTER, MXML_ADD_TO_PARENT, exported.release());
    Indexer::IndexSettings back;
    EXPECT_TRUE(IndexSettingsXML::ImportSettings(holder.get(), back));
    // Compares whole records, so a field missing from either direction fails here. The message
    // prints the exported form, in which the password is enciphered.
    EXPECT_TRUE(back == original) << Text(holder.get());
  }
}

TEST(SettingsExportTest, OnlyTheNewPasswordElementIsWrittenAndItIsEnciphered) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  Indexer::IndexSettings settings = RichSettings();
  XMLTree exported(IndexSettingsXML::ExportSettings(settings, false));
  const std::string text = Text(exported.get());
  EXPECT_NE(text.find("<ArchiveActionPasswordAES256>"), std::string::npos);
  EXPECT_EQ(text.find("<ArchiveActionPassword>"), std::string::npos);
  // The searched piece starts after the accented letter, so the check does not depend on how that
  // letter is written. The next line looks for the same piece as XML escapes it, the form a plain
  // password would take in the output.
  EXPECT_EQ(text.find("ss <&> word"), std::string::npos);
  EXPECT_EQ(text.find("ss &lt;&amp;&gt; word"), std::string::npos);
  // The lists are written even when empty; StoreContents/StoreRawFiles as the record holds.
  settings = Indexer::IndexSettings();
  settings.StoreContents = false;
  XMLTree empty(IndexSettingsXML::ExportSettings(settings, false));
  const std::string emptyText = Text(empty.get());
  // The list names are left without a closing bracket so that they match whether an empty element
  // is written self-closed or as a pair of tags.
  for (const char* element : {"<IndexedLocations", "<IgnoredFiles", "<ManualIgnoredFiles",
                              "<StoreContents>false<", "<StoreRawFiles>false<"}) {
    EXPECT_NE(emptyText.find(element), std::string::npos) << element;
  }
}

TEST(SettingsImportTest, NoSettingsElementChangesNothing) {
  Indexer indexer("/opt/q/QVFileIndexer", {});
  Indexer::IndexSettings settings = RichSettings();
  XMLTree node = Parse("<SetSettings><Other/></SetSettings>");
  EXPECT_FALSE(IndexSettingsXML::ImportSettings(node.get(), settings));
  EXPECT_TRUE(settings == RichSettings());
}

// The missing list empties the two locations of the record and makes the result false, yet the
// hour goes from 22 to 7.
TEST(SettingsImportTest, WithoutLocationsTheOtherElementsAreStillTaken) {
  Indexer::IndexSettings settings = RichSettings();
  EXPECT_FALSE(Import("<Update><Every><Hour>7</Hour></Every></Update>", settings));
  EXPECT_TRUE(settings.IndexedLocations.empty());
  EXPECT_EQ(settings.UpdateHour, 7);
  EXPECT_EQ(settings.UpdateMinute, 45);  // missing: kept
}

struct ChangeCountCase {
  int32_t recordCount;
  int32_t incomingCount;
  bool replaced;
  int32_t resultCount;
};

class IgnoredFilesTest : public ::testing::TestWithParam<ChangeCountCase> {};

// The counts decide which list is newer. Equal counts take the incoming list, and the record's
// count never goes down.
TEST_P(IgnoredFilesTest, OlderCopiesCannotRemoveFiles) {
  const ChangeCountCase& c = GetParam();
  Indexer::IndexSettings settings;
  settings.IgnoredFiles = {u"/kept"};
  settings.IgnoredFilesNewChangeCount = c.recordCount;
  // The second, empty entry must be dropped: a replaced list holds "/incoming" alone.
  Import("<IndexedLocations/><IgnoredFiles><IgnoredFile>/incoming</IgnoredFile>"
         "<IgnoredFile></IgnoredFile></IgnoredFiles><IgnoredFilesNewChangeCount>" +
             std::to_string(c.incomingCount) + "</IgnoredFilesNewChangeCount>",
         settings);
  EXPECT_EQ(settings.IgnoredFiles, c.replaced ? std::vector<std::u16string>{u"/incoming"}
                                              : std::vector<std::u16string>{u"/kept"});
  EXPECT_EQ(settings.IgnoredFilesNewChangeCount, c.resultCount);
}

// Record 5 against incoming 4 keeps "/kept" and 5; 4 against 4 replaces the list; 3 against 4
// replaces it and raises the count to 4.
INSTANTIATE_TEST_SUITE_P(Counts, IgnoredFilesTest,
                         ::testing::Values(ChangeCountCase{5, 4, false, 5},
                                           ChangeCountCase{4, 4, true, 4},
                                           ChangeCountCase{3, 4, true, 4}));

TEST(SettingsImportTest, FixedValuesAndRetiredArchiveAction) {
  Indexer::IndexSettings settings;
  EXPECT_TRUE(Import("<StoreContents>false</StoreContents><StoreRawFiles>true</StoreRawFiles>"
                     "<IndexedLocations/><Archive><ArchivePath>/arch</ArchivePath>"
                     "<ArchiveAction>3</ArchiveAction></Archive>",
                     settings));
  // Both values end up opposite to what was sent: the import fixes them, whereas the export writes
  // what the record holds.
  EXPECT_TRUE(settings.StoreContents);
  EXPECT_FALSE(settings.StoreRawFiles);
  // Action 3 becomes 0, and the path sent along with it is dropped too.
  EXPECT_EQ(settings.ArchiveAction, 0);
  EXPECT_EQ(settings.ArchivePath, u"");
}

TEST(SettingsImportTest, OlderIndexedFoldersForm) {
  for (const auto& [invisible, flags] : {std::pair{"", 2}, std::pair{"true", 31}}) {
    Indexer::IndexSettings settings;
    // Each IndexedPath becomes a location of its own. The ignored path and the file types are
    // shared by both, wherever they stand in the element, while the ignored file goes to the list
    // of the whole settings.
    std::string children =
        "<IndexedFolders><IndexedPath>/A</IndexedPath><IgnoredPath>/A/tmp</IgnoredPath>"
        "<IndexedPath>/B</IndexedPath><FileTypes>255</FileTypes>"
        "<IgnoredFile>/A/bad.pdf</IgnoredFile></IndexedFolders>";
    if (*invisible) children += std::string("<IndexInvisibleFiles>") + invisible + "</IndexInvisibleFiles>";
    EXPECT_TRUE(Import(children, settings));
    // Ends the test on a wrong size, since the second location is read by index below.
    ASSERT_EQ(settings.IndexedLocations.size(), 2u);
    for (const auto& location : settings.IndexedLocations) {
      EXPECT_TRUE(location.Enabled);
      EXPECT_EQ(location.IgnoredFolders, std::vector<std::u16string>{u"/A/tmp"});
      // 255 is 0x000000FF; the import also sets the upper 16 bits, giving 0xFFFF00FF. The last
      // indexed types get the same value.
      EXPECT_EQ(location.FileTypes, 0xFFFF00FFu);
      EXPECT_EQ(location.LastIndexedFileTypes, 0xFFFF00FFu);
      EXPECT_EQ(location.IndexInvisibleFlags, flags);
    }
    EXPECT_EQ(settings.IndexedLocations[1].Path, u"/B");
    EXPECT_EQ(settings.IgnoredFiles, std::vector<std::u16string>{u"/A/bad.pdf"});
  }
}

// Both imports work on one record: the first has no password element and leaves "current" in
// place, so the second shows that an empty element is what clears it.
TEST(SettingsPasswordTest, MissingKeepsEmptyClears) {
  Indexer::IndexSettings settings;
  settings.ArchiveActionPassword = "current";
  Import("<IndexedLocations/><Archive><ArchivePath>/a</ArchivePath></Archive>", settings);
  EXPECT_TRUE(settings.ArchiveActionPassword == "current");
  Import("<IndexedLocations/><Archive><ArchiveActionPasswordAES256></ArchiveActionPasswordAES256>"
         "</Archive>",
         settings);
  EXPECT_TRUE(settings.ArchiveActionPassword.empty());
}

TEST(SettingsPasswordTest, OlderBlowfishFormIsReadAndRewrittenAsAES) {
  // A value made by the older clients under this pass phrase.
  CPreferences shared(CPreferences::kSharedDomain);
  // The import reads the pass phrase from the shared preferences, so it must be stored before the
  // import runs. Phrase and enciphered value belong together: changing one without the other
  // breaks the test.
  ASSERT_TRUE(shared.SetString("StoredSecretPassPhrase", "old phrase 26 characters!!"));
  Indexer::IndexSettings settings;
  Import("<IndexedLocations/><Archive><ArchiveActionPassword>"
         "U2FsdGVkX18roKBgfLlJOPoGq3p9fnxgHoA/eVf8jgqrYtEMV8GOaQ==</ArchiveActionPassword>"
         "</Archive>",
         settings);
  // Compared without printing: a password never shows in a test's output.
  EXPECT_TRUE(settings.ArchiveActionPassword == "Archive pass \xC3\xA9t\xC3\xA9 42");

  Indexer indexer("/opt/q/QVFileIndexer", {});
  XMLTree exported(IndexSettingsXML::ExportSettings(settings, false));
  // The text is taken before release() below, after which this tree no longer holds the node.
  const std::string text = Text(exported.get());
  EXPECT_EQ(text.find("<ArchiveActionPassword>"), std::string::npos);
  XMLTree holder(mxmlNewElement(MXML_NO_PARENT, "Config"));
  mxmlAdd(holder.get(), MXML_ADD_AFTER, MXML_ADD_TO_PARENT, exported.release());
  Indexer::IndexSettings back;
  IndexSettingsXML::ImportSettings(holder.get(), back);
  EXPECT_TRUE(back.ArchiveActionPassword == settings.ArchiveActionPassword);
  // The shared preference outlives this test and would reach later ones. An ASSERT failing between
  // the storing and this line would return early and leave it behind, so the checks in between are
  // EXPECTs.
  shared.Remove("StoredSecretPassPhrase");
}
