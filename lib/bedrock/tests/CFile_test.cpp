/*
 * Exercises files on disk through their whole life: creation under a unique name, writing, reading
 * back, failing to open, and replacing another file. Failures are checked by the class, operation
 * and cause recorded in the exception, so a change of those codes shows up here. The move test
 * follows the pattern of writing a temporary file in the target's folder and then putting it in
 * the target's place.
 */
#include "bedrock/CFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bedrock/FileErrors.h"
#include "testsupport/TempFolder.h"

namespace {

mode_t ModeOf(const std::string& path) {
  // The mask drops the file type bits, so files and folders alike compare with plain values such
  // as 0600.
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(CFile, UniqueNamesInTheTemporaryItemsAreDistinctPrivateAndEmpty) {
  CFileSpec first, second;
  CFile::CreateFileWithUniqueName(CFileSpec::kTemporaryItems, "QuorvalCrawlerParams", first);
  CFile::CreateFileWithUniqueName(CFileSpec::kTemporaryItems, "QuorvalCrawlerParams", second);
  EXPECT_NE(first, second);
  for (const CFileSpec& spec : {first, second}) {
    EXPECT_TRUE(spec.IsFile());
    EXPECT_EQ(spec.GetSize(), 0);
    EXPECT_EQ(ModeOf(spec.GetFullPath()), 0600u);
    EXPECT_EQ(spec.GetName().rfind("QuorvalCrawlerParams", 0), 0u);
    EXPECT_EQ(spec.GetParent().GetFullPath(),
              CFileSpec::GetContainerPath(CFileSpec::kTemporaryItems));
    EXPECT_EQ(ModeOf(spec.GetParent().GetFullPath()), 0700u);
    // The container outlives the test, so each file is removed by hand.
    spec.Delete();
  }
}

TEST(CFile, WritesAndReadsBack) {
  testsupport::TempFolder folder;
  CFile file(CFileSpec(folder.Join("results")));
  file.OpenForWriting();
  file.WriteInt16(49152);
  file.WriteInt32(-43);
  file.Write(std::string("tail"));
  // 2 bytes for the first integer, 4 for the second and 4 for "tail".
  EXPECT_EQ(file.GetSize(), 10);
  file.Close();

  CFile in(CFileSpec(folder.Join("results")));
  in.OpenForReading();
  // 49152 is above 32767, so the 16 bits must come back unsigned.
  EXPECT_EQ(in.ReadInt16(), 49152);
  EXPECT_EQ(in.ReadInt32(), -43);
  char buffer[16] = {};
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 4u);  // short only at the end
  EXPECT_STREQ(buffer, "tail");
  // Offset 2 is where the 32-bit integer starts, just behind the 16-bit one.
  EXPECT_EQ(in.ReadAt(2, buffer, 4), 4u);
  try {
    // Only 2 of the 10 bytes are left here, and ReadInt32 needs 4: a partial integer is an error,
    // unlike the short Read above.
    in.Seek(8);
    in.ReadInt32();
    ADD_FAILURE() << "read past the end";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(kFileErrorClass, kFileRead, kFileEndOfFile));
  }
}

TEST(CFile, ErrorsNameTheOperation) {
  testsupport::TempFolder folder;
  struct Case {
    int flags;
    std::string path;
    int32_t when;
  };
  folder.WriteFile("exists", "x");
  // The last row shows that kCreate makes the file but not the folders leading to it.
  const Case cases[] = {
      {CFile::kRead, folder.Join("missing"), kFileNotFound},
      {CFile::kWrite | CFile::kCreate | CFile::kExclusive, folder.Join("exists"), kFileExists},
      {CFile::kWrite | CFile::kCreate, folder.Join("no/such/folder/file"), kFileNotFound},
  };
  for (const Case& c : cases) {
    CFile file(CFileSpec(c.path));
    try {
      file.Open(c.flags);
      ADD_FAILURE() << c.path;
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(e.FindLevel(kFileErrorClass, kFileOpen, c.when)) << e.LevelLines();
    }
    EXPECT_FALSE(file.IsOpen());
  }
  CFile closed;
  EXPECT_THROW(closed.Write("x", 1), HierarchicalException);
}

TEST(CFile, MoveReplacesTheTargetWhole) {
  testsupport::TempFolder folder;
  CFileSpec target(folder.WriteFile("QuorvalCrawlerResult", ""));
  CFileSpec temp;
  CFile::CreateFileWithUniqueName(CFileSpec(folder.Path()), "QuorvalCrawlerResultTemp", temp);
  {
    CFile out(temp);
    out.OpenForWriting();
    out.WriteInt16(51000);
    out.MoveOnto(target);
    // After the move the open file goes by its new name.
    EXPECT_EQ(out.GetSpec(), target);
  }
  EXPECT_FALSE(temp.Exists());
  EXPECT_EQ(target.GetSize(), 2);
  // The temporary file is gone by now, so a second move has no source and must throw.
  EXPECT_THROW(CFile::MoveReplacing(temp, target), HierarchicalException);
}

}  // namespace
