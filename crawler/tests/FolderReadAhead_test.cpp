// The folders read ahead of the walk: listings as the walk's own (order, facts, attribute
// names), the sub-folders a walk may enter, and the bound on what waits to be taken, which
// must never stall the readers for good.
#include "FolderReadAhead.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "bedrock/CFileSpecIterator.h"
#include "extractionfront/ExtendedAttributes.h"
#include "testsupport/TempFolder.h"

namespace {

void MakeFolder(const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0755)) << path; }

// Waits (bounded) until the readers have read `path`; false when they never do.
bool WaitUntilRead(FolderReadAhead& readAhead, const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!readAhead.IsReadForTest(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(FolderReadAhead, ListingsAreThoseOfTheWalksOwnLook) {
  testsupport::TempFolder temp;
  const std::string root = temp.Join("r");
  MakeFolder(root);
  MakeFolder(root + "/a");
  const std::string file = temp.WriteFile("r/a/x.txt", "some text\n");
  temp.WriteFile("r/a/y", "");
  MakeFolder(root + "/a/sub");
  ASSERT_EQ(0, symlink("x.txt", (root + "/a/to-file").c_str()));
  ASSERT_EQ(0, symlink("nowhere", (root + "/a/dangling").c_str()));
  ASSERT_EQ(0, symlink("..", (root + "/a/to-folder").c_str()));
  const bool attributes = setxattr(file.c_str(), "user.quorval.test", "v", 1, 0) == 0;

  FolderReadAhead readAhead(2);
  readAhead.Seed({root + "/a"});
  ASSERT_TRUE(WaitUntilRead(readAhead, root + "/a"));
  ASSERT_TRUE(WaitUntilRead(readAhead, root + "/a/sub"));  // read ahead in its turn
  std::unique_ptr<FolderListing> listing = readAhead.Take(root + "/a");
  ASSERT_TRUE(listing);
  EXPECT_FALSE(readAhead.Take(root + "/a"));  // taken once

  CFileSpecIterator entries{CFileSpec(root + "/a")};
  CFileSpec entry;
  std::string name;
  unsigned char kind = 0;
  size_t i = 0;
  for (; entries.Next(&entry, &name, &kind); ++i) {
    SCOPED_TRACE(name);
    ASSERT_LT(i, listing->entries.size());
    const FolderListing::Entry& read = listing->entries[i];
    EXPECT_EQ(name, read.name);
    EXPECT_EQ(kind, read.kind);
    FileSpecCachedInfo::Facts facts;
    EXPECT_EQ(FileSpecCachedInfo::ReadFacts(AT_FDCWD, entry.c_str(), facts), read.factsError);
    EXPECT_EQ(facts.exists, read.facts.exists);
    EXPECT_EQ(facts.isLinkItself, read.facts.isLinkItself);
    EXPECT_EQ(facts.mode, read.facts.mode);
    EXPECT_EQ(facts.size, read.facts.size);
    EXPECT_EQ(facts.modifDate, read.facts.modifDate);
    EXPECT_EQ(facts.changeNs, read.facts.changeNs);
    EXPECT_EQ(-1, read.facts.folderFd);  // the listing holds no folder open
    if (read.facts.exists) {
      ASSERT_EQ(&read.attributeNames, read.facts.attributeNames);
      std::vector<std::string> names;
      GetExtendedAttributes(entry.GetFullPath(), names);
      EXPECT_EQ(names, read.attributeNames);
    }
    const bool collectable =
        name == "x.txt" || name == "y" || name == "sub" || name == "to-file";
    EXPECT_EQ(collectable, FolderListing::IsCollectable(read));
    EXPECT_EQ(name == "sub", FolderListing::IsFolder(read));
  }
  EXPECT_EQ(i, listing->entries.size());
  if (attributes) {
    for (const FolderListing::Entry& read : listing->entries)
      if (read.name == "x.txt") {
        EXPECT_EQ(std::vector<std::string>{"user.quorval.test"}, read.attributeNames);
      }
  }
}

TEST(FolderReadAhead, SubfoldersAreThoseAWalkMayEnter) {
  testsupport::TempFolder temp;
  const std::string root = temp.Join("r");
  MakeFolder(root);
  for (const char* folder : {"b", "a", "skipped", "photos.noindex", "c"}) MakeFolder(root + "/" + folder);
  temp.WriteFile("r/file.txt", "");
  ASSERT_EQ(0, symlink("a", (root + "/link-to-a").c_str()));
  std::unique_ptr<FolderListing> listing = FolderListing::Read(root);
  ASSERT_TRUE(listing);

  // In the listing's order, without links, ".noindex" names or skip paths.
  std::vector<std::string> expected;
  for (const FolderListing::Entry& entry : listing->entries)
    if (entry.name == "a" || entry.name == "b" || entry.name == "c") expected.push_back(root + "/" + entry.name);
  EXPECT_EQ(expected, FolderReadAhead::SubfoldersOf(root, *listing, {root + "/skipped"}));

  // A marker: the walk enters nothing in this folder.
  temp.WriteFile("r/.noindex", "");
  listing = FolderListing::Read(root);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(FolderReadAhead::SubfoldersOf(root, *listing, {}).empty());
  EXPECT_FALSE(FolderListing::Read(root + "/file.txt"));  // no folder
}

// More folders than may wait to be taken: the readers stop at the bound and go on as the
// walk takes listings, so that every folder taken in the walk's order has been read ahead.
// A folder the walk has left is no longer read: what is under it is dropped.
TEST(FolderReadAhead, TheBoundHoldsTheReadersOnlyUntilTheWalkTakesListings) {
  testsupport::TempFolder temp;
  const std::string root = temp.Join("r");
  MakeFolder(root);
  std::vector<std::string> folders;
  for (size_t i = 0; i < FolderReadAhead::kMaxListingsAhead * 2 + 10; ++i) {
    folders.push_back(root + "/f" + std::to_string(i));
    MakeFolder(folders.back());
  }
  MakeFolder(folders.back() + "/inner");
  FolderReadAhead readAhead(3);
  readAhead.Seed(folders);
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(WaitUntilRead(readAhead, folder));
    EXPECT_TRUE(readAhead.Take(folder));
  }
  ASSERT_TRUE(WaitUntilRead(readAhead, folders.back() + "/inner"));
  readAhead.Forget(folders.back());
  EXPECT_FALSE(readAhead.Take(folders.back() + "/inner"));

  // Read again from the start after Clear: nothing of before waits.
  readAhead.Seed({folders[0]});
  ASSERT_TRUE(WaitUntilRead(readAhead, folders[0]));
  readAhead.Clear();
  EXPECT_FALSE(readAhead.Take(folders[0]));
}

}  // namespace
