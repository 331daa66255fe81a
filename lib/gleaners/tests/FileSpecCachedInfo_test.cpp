/*
 * Checks what FileSpecCachedInfo reports about real files, folders and symbolic links. Objects are
 * made in two ways: from a path alone, or from a path with Facts that ReadFacts has gathered
 * beforehand. File times are set to fixed values before they are asked for, so that the expected
 * numbers are exact where the system lets a program choose them.
 */
#include "gleaners/FileSpecCachedInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// googletest makes a new fixture object for each test, so each one starts with its own folder and
// may reuse names.
class FileSpecCachedInfoTest : public ::testing::Test {
protected:
  testsupport::TempFolder mFolder;
};

TEST_F(FileSpecCachedInfoTest, FactsOfAFile) {
  std::string path = mFolder.WriteFile("Report.Final.TXT", std::string(1234, 'x'));
  struct utimbuf times = {1000000000, 1200000000};  // access, modification
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  time_t now = time(nullptr);
  FileSpecCachedInfo info{CFileSpec(path)};
  EXPECT_EQ(info.GetFileName(), u"Report.Final.TXT");
  EXPECT_EQ(info.GetFullPath8bit(), path);
  // Widens byte by byte, which equals a UTF-8 conversion only while the path is pure ASCII.
  EXPECT_EQ(info.GetFullPath(), std::u16string(path.begin(), path.end()));
  // Only the part after the last dot counts, and its case is kept. HasExtension ignores case but
  // compares the whole extension, so "tx" does not match.
  EXPECT_EQ(info.GetExtension(), u"TXT");
  EXPECT_TRUE(info.HasExtension(u"txt"));
  EXPECT_FALSE(info.HasExtension(u"tx"));
  EXPECT_EQ(info.GetFileSize(), 1234);
  EXPECT_EQ(info.GetFileModifDateUTC(), 1200000000);
  // A program cannot set this time: the utime call itself moved it to the present. The 60 seconds
  // allow for clocks that differ slightly.
  EXPECT_GE(info.GetFileAttributesModifDateUTC(), now - 60);  // changed just now by utime
  // Birth time where the file system keeps it (the file was made just now), else the
  // modification date.
  int64_t created = info.GetFileCreationDateUTC();
  EXPECT_TRUE(created == 1200000000 || created >= now - 60) << created;
  EXPECT_FALSE(info.IsFolder());
  EXPECT_FALSE(info.IsOpaqueFolder());
  EXPECT_TRUE(info.IsVisible());
  EXPECT_EQ(info.GetFileLabel(), 0u);
  // Starting from 1 shows that the call writes zeros and does not just leave the variables alone.
  uint32_t type = 1, creator = 1;
  info.GetFileTypeCreator(&type, &creator);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(creator, 0u);
}

TEST_F(FileSpecCachedInfoTest, FoldersPackagesAndVisibility) {
  struct Case {
    const char* name;
    bool folder;
    bool opaque;
    bool visible;
  };
  // Opaque are the folders with a package extension at the end of the name: "Tool.app" is, while
  // "not.app.txt" is a plain file. A leading dot hides files and folders alike.
  const Case cases[] = {
      {"plain", true, false, true},        {"Tool.app", true, true, true},
      {"Notes.rtfd", true, true, true},    {".hidden", true, false, false},
      {"not.app.txt", false, false, true}, {".profile", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = mFolder.Join(c.name);
    // The else belongs to the test of c.folder, as googletest's assertion macros are built not to
    // capture an else that follows them.
    if (c.folder) ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    else mFolder.WriteFile(c.name, "x");
    FileSpecCachedInfo info{CFileSpec(path)};
    EXPECT_EQ(info.IsFolder(), c.folder);
    EXPECT_EQ(info.IsOpaqueFolder(), c.opaque);
    EXPECT_EQ(info.IsVisible(), c.visible);
  }
}

TEST_F(FileSpecCachedInfoTest, LinksAndMissingItems) {
  std::string target = mFolder.Join("target");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  std::string link = mFolder.Join("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  FileSpecCachedInfo linked{CFileSpec(link)};
  EXPECT_TRUE(linked.IsFolder());
  // With false the question is about the link itself, which is not a folder even though its target
  // is.
  EXPECT_FALSE(linked.IsFolder(false));

  std::string dangling = mFolder.Join("dangling");
  ASSERT_EQ(symlink(mFolder.Join("nothing").c_str(), dangling.c_str()), 0);
  FileSpecCachedInfo broken{CFileSpec(dangling)};
  EXPECT_FALSE(broken.IsFolder());
  // A link's size is the length of the path it holds, so it is above zero although the target does
  // not exist.
  EXPECT_GT(broken.GetFileSize(), 0);  // the link's own size

  // Making the object and asking for its extension need only the name, so a missing file shows up
  // at the first question that needs the disk.
  FileSpecCachedInfo missing{CFileSpec(mFolder.Join("missing.txt"))};
  EXPECT_EQ(missing.GetExtension(), u"txt");
  try {
    missing.GetFileSize();
    ADD_FAILURE() << "no exception for a missing file";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(kFileErrorClass));
  }
}

TEST_F(FileSpecCachedInfoTest, FactsReadOnceServeEveryQuestion) {
  std::string file = mFolder.WriteFile("data.txt", std::string(42, 'x'));
  struct timespec fileTimes[2] = {{0, UTIME_OMIT}, {1300000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), fileTimes, 0), 0);
  std::string link = mFolder.Join("to-data");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  struct timespec linkTimes[2] = {{0, UTIME_OMIT}, {1100000000, 0}};
  // AT_SYMLINK_NOFOLLOW sets the link's own time. Without it the call would follow the link and
  // overwrite the 1300000000 just given to the file.
  ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

  FileSpecCachedInfo::Facts facts;
  // Relative to the open folder, as a walk asks.
  int folder = open(mFolder.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(FileSpecCachedInfo::ReadFacts(folder, "to-data", facts), 0);
  // The facts are complete once read, so the folder may be closed before they are used.
  close(folder);
  EXPECT_TRUE(facts.exists);
  EXPECT_TRUE(facts.isLinkItself);
  EXPECT_EQ(facts.size, 42);
  EXPECT_EQ(facts.modifDate, 1300000000);   // the target's
  EXPECT_EQ(facts.ownModifDate, 1100000000);  // the link's
  FileSpecCachedInfo info(CFileSpec(link), facts);
  EXPECT_EQ(info.GetFileSize(), 42);
  EXPECT_FALSE(info.IsFolder(false));
  EXPECT_EQ(info.GetFileModifDateUTC(), 1300000000);

  FileSpecCachedInfo::Facts none;
  // A missing item is reported by the returned errno value and not by an exception, unlike
  // GetFileSize on an object made from the path alone.
  EXPECT_EQ(FileSpecCachedInfo::ReadFacts(AT_FDCWD, mFolder.Join("gone").c_str(), none), ENOENT);
  EXPECT_FALSE(none.exists);
}

}  // namespace
