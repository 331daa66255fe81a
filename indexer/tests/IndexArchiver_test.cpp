// The archive and catalogue rules of IndexArchiver: archive names, upload paths, the
// catalogue's choice of entries and its mode, and what ArchiveCreated does for actions that
// upload nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "core/IndexArchiver.h"
#include "core/ScriptRunner.h"
#include "testsupport/TempFolder.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

TEST(IndexArchiver, ArchiveNamesAndUploadPaths) {
  const std::pair<const char*, const char*> names[] = {
      {"Main Index.qvindex", "Main Index.qvarchive"},
      {"Data", "Data.qvarchive"},
      {".qvindex", ".qvindex.qvarchive"},  // 8 bytes: the ending is the whole name and stays
      {"a.qvindex", "a.qvarchive"},
      {"Data.QVINDEX", "Data.QVINDEX.qvarchive"}};
  for (const auto& [package, archive] : names) EXPECT_EQ(IndexArchiver::ArchiveFileName(package), archive) << package;
  const std::pair<const char*, const char*> paths[] = {
      {"backups", "/backups/"}, {"/backups/", "/backups/"}, {"", "/"}, {"/a/b", "/a/b/"}, {"a/", "/a/"}};
  for (const auto& [given, made] : paths) EXPECT_EQ(IndexArchiver::UploadPath(given), made) << given;
}

TEST(IndexArchiver, TheCatalogueListsOnlyArchives) {
  TempFolder folder;
  for (const char* name : {"a.qvarchive", ".qvarchive", "b.qvarchive.bak", "QVCatalog.txt", "c.qvarchive"})
    folder.WriteFile(name, "x");
  std::filesystem::create_directory(folder.Join("d.qvarchive"));  // a folder of that name counts too
  IndexArchiver::UpdateCatalog(folder.Path());
  std::set<std::string> lines;
  std::istringstream text(ReadWholeFile(folder.Join("QVCatalog.txt")));
  for (std::string line; std::getline(text, line);) lines.insert(line);
  EXPECT_EQ(lines, (std::set<std::string>{"a.qvarchive", "c.qvarchive", "d.qvarchive"}));
  struct stat info {};
  ASSERT_EQ(stat(folder.Join("QVCatalog.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TempFolder empty;
  IndexArchiver::UpdateCatalog(empty.Path());
  EXPECT_EQ(ReadWholeFile(empty.Join("QVCatalog.txt")), "");
  IndexArchiver::UpdateCatalog(empty.Join("missing"));  // nothing made, nothing thrown
  EXPECT_FALSE(std::filesystem::exists(empty.Join("missing")));
}

TEST(IndexArchiver, ActionsThatUploadNothingOnlyRewriteTheCatalogue) {
  TempFolder package, archives;
  archives.WriteFile("Old.qvarchive", "old");
  const std::string archive = archives.WriteFile("Main.qvarchive", "new");
  CPipe<std::exception*> exceptions{-1};
  CPipe<IndexerAction::Action> actions{-1};
  IndexArchiver archiver(&exceptions, &actions);
  for (int32_t action : {0, 999, 1006, 1100}) {  // 1100: a script, but none is named
    IndexArchiver::Settings s;
    s.packagePath = package.Path();
    s.archiveFolder = archives.Path();
    s.action = action;
    // HandleArchive keeps the settings of the run; without an engine, ArchiveCreated is called
    // as the engine would call it.
    std::filesystem::remove(archives.Join("QVCatalog.txt"));
    archiver.SetRunSettingsForTest(s);
    archiver.ArchiveCreated(nullptr, archive.c_str());
    EXPECT_NE(ReadWholeFile(archives.Join("QVCatalog.txt")).find("Main.qvarchive\n"), std::string::npos) << action;
    IndexerAction::Action a;
    EXPECT_FALSE(actions.TimedGet(&a, 100000)) << action;
  }
  EXPECT_EQ(ScriptRunner::RunningCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(package.Join(ScriptRunner::kLogName)));
}
