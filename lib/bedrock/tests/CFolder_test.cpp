/*
 * Covers making, deleting and listing folders. Folder creation and recursive deletion may be
 * repeated without error, while a missing parent or a file in the way is reported with its cause.
 * Listing goes through an iterator that is pulled until it returns false, and the folder's own
 * problems surface at that pull, not when the iterator is built.
 */
#include "bedrock/CFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/CFileSpecIterator.h"
#include "bedrock/FileErrors.h"
#include "testsupport/TempFolder.h"

namespace {

// The names are sorted because the file system promises no order; the tests can then compare whole
// lists.
std::vector<std::string> List(const CFileSpec& folder) {
  std::vector<std::string> names;
  CFileSpecIterator it(folder);
  CFileSpec entry;
  while (it.Next(&entry)) {
    EXPECT_EQ(entry.GetParent(), folder);
    names.push_back(entry.GetName());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CFolder, CreateIsIdempotentAndReportsWhatBlocksIt) {
  testsupport::TempFolder folder;
  CFolder made(CFileSpec(folder.Join("made")));
  made.Create();
  // An existing folder is accepted, but an existing plain file of that name is not, as the
  // kFileExists case further down shows.
  made.Create();  // again: no error
  EXPECT_TRUE(made.Exists());

  try {
    CFolder(CFileSpec(folder.Join("x/y/z"))).Create(false);
    ADD_FAILURE() << "made a folder without its parent";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(kFileErrorClass, kFileCreateFolder, kFileNotFound));
  }
  CFolder(CFileSpec(folder.Join("x/y/z"))).Create(true);
  EXPECT_TRUE(CFileSpec(folder.Join("x/y/z")).IsFolder());

  folder.WriteFile("plain", "");
  try {
    CFolder(CFileSpec(folder.Join("plain"))).Create();
    ADD_FAILURE() << "a file passed for a folder";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(kFileErrorClass, kFileCreateFolder, kFileExists));
  }

  CFolder(CFileSpec(folder.Join("x"))).DeleteRecursively();
  EXPECT_FALSE(CFileSpec(folder.Join("x")).Exists());
  CFolder(CFileSpec(folder.Join("x"))).DeleteRecursively();  // missing: no error
}

TEST(CFileSpecIterator, ListsEveryEntryOnce) {
  testsupport::TempFolder folder;
  folder.WriteFile("a.txt", "1");
  folder.WriteFile(".hidden", "2");
  CFolder(CFileSpec(folder.Join("sub"))).Create();
  ASSERT_EQ(symlink("a.txt", folder.Join("link").c_str()), 0);
  // Hidden files and links are listed under their own names, and "." and ".." are left out.
  EXPECT_EQ(List(CFileSpec(folder.Path())),
            (std::vector<std::string>{".hidden", "a.txt", "link", "sub"}));
  EXPECT_TRUE(List(CFileSpec(folder.Join("sub"))).empty());
}

TEST(CFileSpecIterator, ReportsFoldersItCannotList) {
  testsupport::TempFolder folder;
  struct Case {
    std::string path;
    int32_t what, when;
    bool needsNonRoot;
  };
  CFolder(CFileSpec(folder.Join("locked"))).Create(false, 0700);
  // With all permission bits gone, opening the folder fails for its owner too, though not for
  // root.
  ASSERT_EQ(chmod(folder.Join("locked").c_str(), 0), 0);
  folder.WriteFile("file", "");
  // A plain file gives the same cause as a missing path: there is no folder to open there.
  const Case cases[] = {
      {folder.Join("locked"), kFileOpenFolder, kFileDenied, true},
      {folder.Join("missing"), kFileOpenFolder, kFileNotFound, false},
      {folder.Join("file"), kFileOpenFolder, kFileNotFound, false},
  };
  for (const Case& c : cases) {
    if (c.needsNonRoot && geteuid() == 0) continue;  // root reads every folder
    CFileSpecIterator it{CFileSpec(c.path)};
    CFileSpec entry;
    try {
      it.Next(&entry);
      ADD_FAILURE() << c.path << " was listed";
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(e.FindLevel(kFileErrorClass, c.what, c.when)) << c.path << "\n" << e.LevelLines();
      EXPECT_EQ(e.First().name, c.path);
    }
    // The error is thrown once; after it the iterator counts as finished, so a loop that catches
    // and goes on still ends.
    EXPECT_FALSE(it.Next(&entry));
  }
  // Gives the owner access again, without which the folder could not be listed when the tree is
  // cleared away.
  chmod(folder.Join("locked").c_str(), 0700);
}

}  // namespace
