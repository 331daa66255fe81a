/*
 * These tests check the launch files, the content store and the session's file limit by direct
 * calls, without starting a helper. Params files must be gone once read, the result file must hold
 * the port as two raw bytes, and blocks are reopened by name to see how long they live.
 */
#include "ExtractorLaunchFiles.h"
#include "ExtractorSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "SharedContentStore.h"
#include "bedrock/CSharedMemory.h"
#include "testsupport/TempFolder.h"

namespace {

struct ParamsCase {
  const char* name;
  std::string text;
  std::string indexPath;
  int number;
  bool keep;
};

class ParamsTest : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParamsTest, ReadsAndDeletes) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("QuorvalExtractorParams.x", GetParam().text);
  ExtractorParams params;
  ASSERT_TRUE(ExtractorLaunchFiles::ReadParams(path, params));
  EXPECT_EQ(params.indexPath, GetParam().indexPath);
  EXPECT_EQ(params.extractorNumber, GetParam().number);
  EXPECT_EQ(params.keepProcessIdentity, GetParam().keep);
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

// A missing line leaves 0 or false, as after the path alone, and even an empty file counts as
// read.
INSTANTIATE_TEST_SUITE_P(
    Files, ParamsTest,
    ::testing::Values(ParamsCase{"ThreeLines", "/x/My Index.qvindex\n4\n1\n", "/x/My Index.qvindex", 4, true},
                      ParamsCase{"CarriageReturns", "/i\r\n2\r\n0\r\n", "/i", 2, false},
                      ParamsCase{"NoLastLineFeed", "/i\n7\n1", "/i", 7, true},
                      ParamsCase{"OnlyPath", "/i\n", "/i", 0, false},
                      ParamsCase{"Empty", "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParamsTest, MissingFile) {
  ExtractorParams params;
  // The number is set beforehand to show that a failed read leaves it alone.
  params.extractorNumber = 9;
  EXPECT_FALSE(ExtractorLaunchFiles::ReadParams("/nonexistent/params", params));
  EXPECT_EQ(params.extractorNumber, 9);
}

TEST(ResultFileTest, TwoBytesInMachineOrder) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("QuorvalExtractorResult.x", "");
  ExtractorLaunchFiles::WriteResultFile(path, 0xBEEF);
  const std::string bytes = testsupport::ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 2u);
  uint16_t port = 0;
  std::memcpy(&port, bytes.data(), 2);
  EXPECT_EQ(port, 0xBEEF);
  EXPECT_ANY_THROW(ExtractorLaunchFiles::WriteResultFile("/nonexistent/folder/result", 1));
}

TEST(SharedContentStoreTest, BlocksHoldTheTextUntilTheStoreGoes) {
  std::string name;
  {
    SharedContentStore store;
    EXPECT_EQ(store.Put(u""), "");  // no block for no text
    name = store.Put(u"h\u00e9llo");
    ASSERT_FALSE(name.empty());
    CSharedMemory block;
    block.OpenExisting(name, true);
    // Five UTF-16 units of two bytes each; the accented letter is one unit.
    ASSERT_EQ(block.GetSize(), 10u);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(block.GetAddress()), 5), u"h\u00e9llo");
    // Recent blocks are all kept, however many.
    for (size_t i = 0; i < SharedContentStore::kKeepNewest * 2; ++i) store.Put(u"more");
    // The 16 blocks of the loop and the first one make 17; the empty text added none.
    EXPECT_EQ(store.HeldCount(), SharedContentStore::kKeepNewest * 2 + 1);
    CSharedMemory again;
    EXPECT_NO_THROW(again.OpenExisting(name, true));
  }
  CSharedMemory gone;
  EXPECT_ANY_THROW(gone.OpenExisting(name, true));
}

}  // namespace

// Helpers started together do not reach the end of their share together.
TEST(ExtractorSessionTest, SharesAreStaggeredByNumber) {
  // The expected limits are 5000 plus 312 for each number above 1, starting again after eight: 8
  // gives 5000 + 7 * 312 = 7184, 9 is back at 5000, and 12 gives 5000 + 3 * 312 = 5936. Numbers
  // below 1 get the plain 5000.
  struct { int32_t number; long limit; } cases[] = {
      {0, 5000}, {1, 5000}, {2, 5312}, {8, 7184}, {9, 5000}, {12, 5936}, {-3, 5000},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractorSession::FileLimitFor(c.number), c.limit) << c.number;
}
