// The freedesktop trash: home trash with its ".trashinfo", name clashes, a volume's own
// trash, and DeleteOrTrashWithoutError's choice between trash and deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "bedrock/CBasicFileSpec.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CTrash.h"
#include "testsupport/TempFolder.h"

namespace {

// XDG_DATA_HOME must be set before these tests run, since a string cannot be built from a null
// pointer.
std::string HomeTrash() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }

// The info file of a trashed item, checked against the freedesktop format.
void ExpectValidInfo(const std::string& trashed, const std::string& expectedPathLine) {
  // Going up two levels leads from the item to the trash folder: "T/files/a.txt" has its info in
  // "T/info/a.txt.trashinfo".
  const std::filesystem::path files(trashed);
  const std::string info = files.parent_path().parent_path().string() + "/info/" +
                           files.filename().string() + ".trashinfo";
  const std::string text = testsupport::ReadWholeFile(info);
  const std::regex form("\\[Trash Info\\]\nPath=([^\n]+)\nDeletionDate="
                        "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\n");
  std::smatch match;
  // The whole text has to match, so an extra line fails too. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  ASSERT_TRUE(std::regex_match(text, match, form)) << text;
  EXPECT_EQ(match[1].str(), expectedPathLine);
}

}  // namespace

TEST(CTrash, EncodesPathsAsTheTrashInfoWantsThem) {
  EXPECT_EQ(CTrash::EncodePath("/home/a/notes.txt"), "/home/a/notes.txt");
  // Slashes stay as they are, while the space, the percent sign and each UTF-8 byte outside ASCII
  // are escaped: ü is the two bytes C3 BC and becomes %C3%BC.
  EXPECT_EQ(CTrash::EncodePath("/a b/100%/ü"), "/a%20b/100%25/%C3%BC");
}

TEST(CTrash, HomeTrashTakesFilesFoldersAndClashingNames) {
  testsupport::TempFolder folder;
  const std::string first = folder.WriteFile("report 1.txt", "first");
  std::string trashed;
  ASSERT_TRUE(CTrash::MoveToTrash(first, &trashed));
  EXPECT_FALSE(std::filesystem::exists(first));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(trashed.rfind(HomeTrash() + "/files/", 0), 0u) << trashed;
  EXPECT_EQ(testsupport::ReadWholeFile(trashed), "first");
  // The home trash records the absolute path, unlike a volume's own trash.
  ExpectValidInfo(trashed, CTrash::EncodePath(first));

  // The same name again keeps both, the second under a new name.
  const std::string second = folder.WriteFile("report 1.txt", "second");
  std::string trashedAgain;
  ASSERT_TRUE(CTrash::MoveToTrash(second, &trashedAgain));
  EXPECT_NE(trashedAgain, trashed);
  EXPECT_EQ(testsupport::ReadWholeFile(trashedAgain), "second");
  // The clash must not have overwritten the item trashed first.
  EXPECT_EQ(testsupport::ReadWholeFile(trashed), "first");
  ExpectValidInfo(trashedAgain, CTrash::EncodePath(second));

  // A folder goes whole; a link inside is moved as a link.
  testsupport::TempFolder outside;
  const std::string kept = outside.WriteFile("kept.txt", "keep");
  std::filesystem::create_directories(folder.Join("tree/a"));
  std::filesystem::create_symlink(outside.Path(), folder.Join("tree/a/out"));
  std::string trashedTree;
  ASSERT_TRUE(CTrash::MoveToTrash(folder.Join("tree"), &trashedTree));
  EXPECT_TRUE(std::filesystem::is_symlink(trashedTree + "/a/out"));
  // Had the move followed the link, the file outside the tree would have gone with it.
  EXPECT_TRUE(std::filesystem::exists(kept));

  struct stat info {};
  ASSERT_EQ(stat(HomeTrash().c_str(), &info), 0);
  // The trash folder, in use by now after the moves above, is open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A missing item is reported by the return value, not by an exception.
  EXPECT_FALSE(CTrash::MoveToTrash(folder.Join("missing")));
}

TEST(CTrash, AnotherVolumeUsesItsOwnTrash) {
  // /dev/shm is a volume of its own on Linux; skip where it is not.
  struct stat shm {}, home {};
  if (stat("/dev/shm", &shm) != 0 || stat(std::getenv("XDG_DATA_HOME"), &home) != 0 ||
      shm.st_dev == home.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable volume";
  }
  char pattern[] = "/dev/shm/qvtrash-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/on shm.txt";
  { CFile f{CFileSpec(file)}; f.Open(CFile::kWrite | CFile::kCreate); f.Write(std::string("x")); f.Close(); }
  std::string trashed;
  // The result is kept and checked only after the scratch folder is removed, so a failed move
  // leaves nothing behind in /dev/shm. A trashed file is no longer in that folder and survives the
  // removal.
  const bool moved = CTrash::MoveToTrash(file, &trashed);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  ASSERT_TRUE(moved);
  const std::string volumeTrash = CTrash::TrashFolderFor("/dev/shm/x");
  EXPECT_EQ(trashed.rfind(volumeTrash + "/files/", 0), 0u) << trashed;
  // This matches both forms of a volume's trash, a folder inside ".Trash" and one named ".Trash-"
  // plus the user's number.
  EXPECT_NE(volumeTrash.find("/.Trash"), std::string::npos);
  // A volume's trash records the path relative to the volume's top.
  const std::string top = CFileSpec("/dev/shm").GetVolumeInfo().mountPoint;
  // With the mount point "/dev/shm" the first 9 characters go, slash included, leaving
  // "qvtrash-.../on shm.txt". The root's path is itself the slash, so there only one character is
  // dropped.
  ExpectValidInfo(trashed, CTrash::EncodePath(file.substr(top == "/" ? 1 : top.size() + 1)));
  // The item and its info file lie outside the scratch folder and are removed one by one; errors
  // go to ec and do not fail the test.
  std::filesystem::remove(trashed, ec);
  const std::filesystem::path f(trashed);
  std::filesystem::remove(f.parent_path().parent_path() / "info" / (f.filename().string() + ".trashinfo"), ec);
}

TEST(CTrash, DeleteOrTrashKeepsScratchFilesOutOfTheTrash) {
  testsupport::TempFolder folder;
  const std::string user = folder.WriteFile("old.log", "log lines");
  ASSERT_TRUE(CFileSpec(user).DeleteOrTrashWithoutError());
  EXPECT_FALSE(std::filesystem::exists(user));
  bool found = false;
  // The info files are searched for the original path because a name clash may have changed the
  // item's name in the trash.
  for (const auto& entry : std::filesystem::directory_iterator(HomeTrash() + "/info")) {
    if (testsupport::ReadWholeFile(entry.path().string()).find(CTrash::EncodePath(user)) !=
        std::string::npos)
      found = true;
  }
  EXPECT_TRUE(found);

  CFileSpec scratch;
  // A file made among the temporary items is deleted outright, where the log file above went to
  // the trash.
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QVTrashTest", scratch);
  const std::string name = scratch.GetName();
  ASSERT_TRUE(scratch.DeleteOrTrashWithoutError());
  EXPECT_FALSE(scratch.Exists());
  EXPECT_FALSE(std::filesystem::exists(HomeTrash() + "/files/" + name));
}
