// File-type definitions merged into the settings.
#include <gtest/gtest.h>

#include <mxml.h>

#include <fstream>
#include <string>
#include <vector>

#include "main/Indexer.h"
#include "core/IndexerFiles.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// Two definition folders (the resources, then a per-user one) and a folder to index.
struct DefinitionFixture {
  // Declared first because the three paths below are built from it. They are only names until the
  // constructor creates the folders.
  TempFolder root;
  std::string resources = root.Join("Resources");
  std::string user = root.Join("User");
  std::string mail = root.Join("Mail");
  Indexer indexer{"/opt/q/QVFileIndexer", {}};

  DefinitionFixture() {
    for (const auto& folder : {resources, user, mail}) IndexerFiles::CreateFolder(folder);
    // Replaces the folders that would otherwise be read, so definitions installed on the machine
    // do not get into the results.
    indexer.Parts().settingsStore.Definitions().SetQVDefFoldersForTest({resources, user});
    // A fixed system version of 6.1.0, so the bounds tested below give the same answer on every
    // machine.
    indexer.Parts().settingsStore.Definitions().SetSystemVersion(6, 1, 0);
  }

  // A definition of `id` in `folder/name` whose one location is `path` (default: mail).
  void Write(const std::string& folder, const std::string& name, const std::string& id,
             int version, const std::string& extra = "", std::string path = "") const {
    // A default argument cannot name a member, so an empty path stands for the mail folder. That
    // folder exists, which matters because a definition whose folder is missing is kept out.
    if (path.empty()) path = mail;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a merge reads it.
    std::ofstream(folder + "/" + name)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><QuorvalFileTypeDefinition>"
        << "<QVDefID>" << id << "</QVDefID><Version>" << version << "</Version>" << extra
        << "<Locations><Location><Path>" << path << "</Path>"
        << "<OnlyIndexFilePatterns><Pattern>*.eml</Pattern></OnlyIndexFilePatterns>"
        << "<FileTypes>31</FileTypes></Location></Locations></QuorvalFileTypeDefinition>";
  }

  // Gives "id/version" for a definition and "user:path" for a user location, in list order, so one
  // comparison checks the content, the versions and the order.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& location : indexer.Settings().IndexedLocations) {
      ids.push_back(location.QVDefID.empty() ? "user:" + CUTFConverter::ToUTF8(location.Path)
                                             : location.QVDefID + "/" +
                                                   std::to_string(location.Version));
    }
    return ids;
  }
};

Indexer::IndexedLocation Definition(const std::string& id, const std::string& sortOrder,
                                    const std::string& path) {
  Indexer::IndexedLocation location;
  location.QVDefID = id;
  location.SortOrder = sortOrder;
  location.Path = CUTFConverter::ToUTF16(path);
  // An upper bound of 99.99.99 lets the fixture's system version pass. The version of the
  // definition itself is not set here and shows up as "/0" in Ids.
  location.MaxOS[0] = location.MaxOS[1] = location.MaxOS[2] = 99;
  location.FileTypes = 0x1F;
  location.IndexInvisibleFlags = 2;
  return location;
}

}  // namespace

// The ending is compared by exact case, must be the last part of the name and needs something
// before it, so "def.QVDEF", "x.qvdef.bak" and a bare ".qvdef" are all passed over.
TEST(QVDefsTest, OnlyFilesEndingInQvdefAreRead) {
  DefinitionFixture f;
  f.Write(f.resources, "a.qvdef", "com.x.a", 1);
  f.Write(f.resources, "x.qvdef.bak", "com.x.bak", 1);
  f.Write(f.resources, "def.QVDEF", "com.x.upper", 1);
  f.Write(f.resources, ".qvdef", "com.x.short", 1);
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.x.a/1"}));
  const auto& location = f.indexer.Settings().IndexedLocations[0];
  // A definition found for the first time starts switched off; the next test shows that a user's
  // choice then survives an update.
  EXPECT_FALSE(location.Enabled);
  EXPECT_EQ(location.FileTypes, 31u);
  EXPECT_EQ(location.OnlyIndexFilePatterns, std::vector<std::u16string>{u"*.eml"});
}

TEST(QVDefsTest, NewerUserVersionReplacesTheResourcesOneAndKeepsItEnabled) {
  DefinitionFixture f;
  f.Write(f.resources, "mail.qvdef", "com.x.mail", 2);
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  ASSERT_EQ(f.Ids(), (std::vector<std::string>{"com.x.mail/2"}));
  f.indexer.Settings().IndexedLocations[0].Enabled = true;  // the user switched it on

  // Same id with a higher version: the entry is replaced, not joined by a second one, and the new
  // entry takes over the Enabled value of the old.
  f.Write(f.user, "mail.qvdef", "com.x.mail", 3);
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.x.mail/3"}));
  EXPECT_TRUE(f.indexer.Settings().IndexedLocations[0].Enabled);

  // Version 3 present: a version 2 file adds nothing (merge again, both files still there).
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.x.mail/3"}));
}

// Against system 6.1.0, a MinOS of 12.0.0 is too high and a MaxOS of 5.10 too low. "6" as MaxOS
// still fits, because the parts missing from an upper bound count as 99.
TEST(QVDefsTest, SystemBoundsAndMissingFoldersKeepDefinitionsOut) {
  DefinitionFixture f;
  f.Write(f.resources, "future.qvdef", "com.x.future", 1, "<MinOS>12.0.0</MinOS>");
  f.Write(f.resources, "past.qvdef", "com.x.past", 1, "<MaxOS>5.10</MaxOS>");
  f.Write(f.resources, "gone.qvdef", "com.x.gone", 1, "", f.root.Join("No Such Folder"));
  f.Write(f.resources, "fits.qvdef", "com.x.fits", 1, "<MinOS>6.0</MinOS><MaxOS>6</MaxOS>");
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.x.fits/1"}));

  // Stored ones that no longer apply are removed at the next merge.
  Indexer::IndexedLocation stored = Definition("com.x.future", "", f.mail);
  stored.MinOS[0] = 12;
  Indexer::IndexedLocation vanished = Definition("com.x.vanished", "", f.root.Join("Gone"));
  Indexer::IndexedLocation user;
  user.Path = u"/No/Such/User/Folder";  // user locations are never removed
  f.indexer.Settings().IndexedLocations = {stored, vanished, user};
  f.indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(f.indexer.Settings());
  // Replacing the list also dropped com.x.fits; the merge finds its file again and puts it in
  // front of the user location.
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.x.fits/1", "user:/No/Such/User/Folder"}));
}

TEST(QVDefsTest, SortStringPlacesDefinitionsBeforeUserLocations) {
  DefinitionFixture f;
  Indexer::IndexedLocation user;
  user.Path = u"/Data";
  f.indexer.Settings().IndexedLocations = {Definition("com.a.x", "10", f.mail),
                                           Definition("com.a.y", "30", f.mail), user};
  // By id alone "com.a.z" would go last among the definitions. Its sort number 20 places it
  // between 10 and 30.
  f.indexer.Parts().settingsStore.Definitions().AddQVDefIfNewAndValid(
      f.indexer.Settings(), Definition("com.a.z", "20", f.mail));
  EXPECT_EQ(f.Ids(), (std::vector<std::string>{"com.a.x/0", "com.a.z/0", "com.a.y/0",
                                               "user:/Data"}));
  // Already there with the same signature: not added twice.
  f.indexer.Parts().settingsStore.Definitions().AddQVDefIfNewAndValid(
      f.indexer.Settings(), Definition("com.a.z", "20", f.mail));
  EXPECT_EQ(f.indexer.Settings().IndexedLocations.size(), 4u);
}

TEST(QVDefsTest, DisabledDefinitionIsListedForClientsButNotStored) {
  DefinitionFixture f;
  // The configuration file is written below this path, so it has to be set before WriteConfigFile.
  f.indexer.Parts().launch.IndexPath = f.root.Join("Test.qvindex");
  f.Write(f.resources, "mail.qvdef", "com.x.mail", 1);
  // The test does not merge the definitions itself: this call brings them in, and so must come
  // before the settings are copied.
  f.indexer.PrepareGetSettings();
  const XMLTree tree = f.indexer.CopySettingsNode();
  EXPECT_NE(XMLHelper::SaveXMLText(tree.get(), false).find("com.x.mail"), std::string::npos);
  f.indexer.WriteConfigFile(false);
  const std::string config = ReadWholeFile(f.root.Join("Test.qvindex/Config"));
  // Shows that a configuration was really written. Without it, the next check would also pass on
  // an empty or absent file.
  EXPECT_NE(config.find("<IndexSettings>"), std::string::npos);
  EXPECT_EQ(config.find("com.x.mail"), std::string::npos);
}

TEST(QVDefsTest, DuplicatesAreFoldedButEditedCopiesStay) {
  Indexer::IndexSettings settings;
  Indexer::IndexedLocation a = Definition("com.x.mail", "", "/M");
  Indexer::IndexedLocation edited = a;
  edited.IgnoredFolders = {u"/M/junk"};
  Indexer::IndexedLocation user;
  user.Path = u"/Data";
  // The second "a" and the second user location go, leaving a, edited and user in that order. The
  // edited copy stays because its ignored folders are part of a definition's signature.
  settings.IndexedLocations = {a, edited, a, user, user};
  FileTypeDefinitions::CleanupDuplicateQVDefs(settings);
  // Ends the test on a wrong count, so the index below cannot reach past the end of the list.
  ASSERT_EQ(settings.IndexedLocations.size(), 3u);
  EXPECT_TRUE(settings.IndexedLocations[1].IgnoredFolders == edited.IgnoredFolders);
}

// Each row holds the sort number, the id and the expected text. The number goes in after the
// second part of the id, so a vendor's definitions stay together; "com.apple." ids get it in
// front. With no number, or an id of only two parts, the id is used unchanged.
TEST(QVDefsTest, SortStrings) {
  const char* const cases[][3] = {
      {"20", "com.vendor.mail", "com.vendor.20.mail"},
      {"20", "com.apple.mail", "20.com.apple.mail"},
      {"", "com.vendor.mail", "com.vendor.mail"},
      {"20", "com.vendor", "com.vendor"},
      {"5", "org.x.y.z", "org.x.5.y.z"},
  };
  for (const auto& c : cases) {
    std::string out;
    FileTypeDefinitions::BuildSortString(c[0], c[1], out);
    EXPECT_EQ(out, c[2]);
  }
}

TEST(QVDefsTest, ShippedDefinitionsBesideTheProgramAreRead) {
  // The program's own folders: "<program folder>/../Resources/QVDefs", then the user's.
  const std::string home = CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder);
  // The definition points to this folder and would be left out if the folder did not exist.
  IndexerFiles::CreateFolder(home + "/Documents");
  Indexer indexer(QUORVAL_BIN_DIR "/QVFileIndexer", {});
  indexer.Parts().settingsStore.Definitions().UpdateSettingsQVDefs(indexer.Settings());
  // Other definitions may be read as well, so the test looks for this one by its id and does not
  // rely on its position or on the size of the list.
  bool documents = false;
  for (const auto& location : indexer.Settings().IndexedLocations) {
    if (location.QVDefID == "com.hvnsoft.quorval.documents") {
      documents = true;
      EXPECT_EQ(CUTFConverter::ToUTF8(location.Path), home + "/Documents");
      EXPECT_FALSE(location.Enabled);
    }
  }
  EXPECT_TRUE(documents);
}
