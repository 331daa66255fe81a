// The end of sessions and updates on a real QVFileIndexer driving the real QVFileCrawler (and
// QVFileExtractor): a location whose folder went missing keeps its documents, an update with
// every location disabled empties the index, a names-only phase is followed by the contents
// phase only for content kinds, and the free-space guard stops the queue (status 1) until
// space is freed, without losing a committed document.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/IndexUpdateRun.h"
#include "bedrock/CDateTimeServices.h"

using testsupport::CountOf;
using testsupport::IndexerLauncher;
using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::TestLocation;
using testsupport::WaitUntil;

namespace {

// The end marker's pruning of one update has been written ("Removing ...", then "...done!").
bool WaitForPruning(IndexUpdateRun& run) { return run.WaitForLog("...done!\n", 1, 30); }

TEST(SessionEndProcess, MissingLocationFolderKeepsItsDocumentsAllDisabledEmptiesTheIndex) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Ends.qvindex"));
  const std::string first = folder.Join("first"), second = folder.Join("second");
  ::mkdir(first.c_str(), 0755);
  ::mkdir(second.c_str(), 0755);
  std::ofstream(first + "/walrus.zzq") << "a";
  std::ofstream(first + "/penguin.zzq") << "b";
  std::ofstream(second + "/narwhal.zzq") << "c";
  index.WriteLocations({{first}, {second}});
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 30)) << run.Log();
    EXPECT_EQ(run.IndexedFiles(), 5);  // three files and their two folders
  }
  // The second folder is gone (an unmounted disk): its session reports nothing, and the
  // whole-index update must not take that for "every file was deleted".
  ASSERT_EQ(::rename(second.c_str(), (second + ".away").c_str()), 0);
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForPruning(run)) << run.Log();
    EXPECT_NE(run.Log().find("Removing 0 orphan documents ("), std::string::npos) << run.Log();
    EXPECT_EQ(run.IndexedFiles(), 5);
    EXPECT_EQ(run.Search("narwhal").size(), 1u);
  }
  // Every location disabled: the placeholder session walks nothing and its end marker prunes
  // every document.
  index.WriteLocations({{first, 0x400, false}, {second, 0x400, false}});
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForPruning(run)) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("Starting indexing updates for location : /FakePath_!&?*"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Removing 5 orphan documents ("), std::string::npos) << log;
    EXPECT_EQ(run.IndexedFiles(), 0);
    EXPECT_TRUE(run.Search("walrus").empty());
  }
}

// The first update of a new index: a names-only phase, then the contents phase only when
// the location asks for contents; each phase's statistics reach the benchmark log.
struct PhaseCase {
  const char* label;
  uint32_t fileTypes;
  int extraFiles;             // names-only files besides "note.txt"
  bool contentsPhase;
  const char* documentsLine;  // of the names phase's statistics
};

class SessionEndPhasesProcess : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(SessionEndPhasesProcess, ContentsPhaseFollowsOnlyForContentKinds) {
  const PhaseCase& c = GetParam();
  TempFolder folder;
  TestIndexPackage index(folder.Join("Phases.qvindex"));
  const std::string location = folder.Join("docs");
  ::mkdir(location.c_str(), 0755);
  std::ofstream(location + "/note.txt") << "the quick marmalade fox";
  for (int i = 0; i < c.extraFiles; ++i) std::ofstream(location + "/n" + std::to_string(i) + ".zzq");
  index.WriteLocations({{location, c.fileTypes}});

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("Completed indexing phase (filenames in empty index)", 1, 60))
      << run.Log();
  if (c.contentsPhase) {
    ASSERT_TRUE(run.WaitForLog("Completed indexing phase (contents in empty index)", 1, 60))
        << run.Log();
  }
  ASSERT_TRUE(WaitUntil([&] { return run.Status() == 100; }, 30)) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(log.find("Starting indexing file contents for location") != std::string::npos,
            c.contentsPhase)
      << log;
  EXPECT_EQ(run.Search("marmalade").size(), c.contentsPhase ? 1u : 0u);
  EXPECT_EQ(run.Search("note").size(), 1u);
  const std::string bench = index.BenchLog();
  const size_t names = bench.find("Completed indexing phase (filenames in empty index)");
  ASSERT_NE(names, std::string::npos) << bench;
  EXPECT_EQ(bench.find(c.documentsLine, names), bench.find("Number of documents", names))
      << bench;
  EXPECT_EQ(CountOf(bench, "Completed indexing phase ("), c.contentsPhase ? 2u : 1u) << bench;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SessionEndPhasesProcess,
    ::testing::Values(
        // The location's folder and its files: 1,234 documents, counts grouped by thousands.
        PhaseCase{"names_only", 0x400, 1232, false, "Number of documents in the index: 1,234\n"},
        PhaseCase{"every_content_kind", 0xFFBFF, 1, true,
                  "Number of documents in the index: 3\n"}),
    [](const auto& info) { return std::string(info.param.label); });

void MakeFiles(const std::string& folder, const std::string& stem, int count) {
  ::mkdir(folder.c_str(), 0755);
  for (int i = 0; i < count; ++i) {
    std::ofstream(folder + "/" + stem + std::to_string(i) + ".zzq") << "x";
  }
}

unsigned long long IndexFilesSize(const std::string& folder) {
  unsigned long long total = 0;
  std::error_code error;
  // The shards of the index are folders inside it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) total += entry.file_size(error);
  }
  return total;
}

// The free space the indexer sees comes from a file (read by the indexer program built for
// the tests), so that a full disk can be staged without filling one.
class FreeSpaceFile {
public:
  explicit FreeSpaceFile(std::string path) : mPath(std::move(path)) {
    ::setenv("QUORVAL_TEST_FREE_SPACE_FILE", mPath.c_str(), 1);
  }
  ~FreeSpaceFile() { ::unsetenv("QUORVAL_TEST_FREE_SPACE_FILE"); }
  void Set(unsigned long long bytes) const {
    const std::string temporary = mPath + ".new";
    std::ofstream(temporary) << bytes << "\n";
    std::rename(temporary.c_str(), mPath.c_str());  // never a half-written number
  }

private:
  std::string mPath;
};

// The program users run has no seam: the variables with which a test build could once be
// told a full disk and another time change nothing, it indexes and dates its update now.
TEST(SessionEndProcess, TheShippedIndexerIgnoresTestVariables) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Shipped.qvindex"));
  const std::string files = folder.Join("files");
  MakeFiles(files, "walrus", 3);
  index.WriteLocations({{files}});
  const std::string zero = folder.Join("free-bytes");
  std::ofstream(zero) << "0\n";
  ::setenv("QUORVAL_TEST_FREE_SPACE_FILE", zero.c_str(), 1);
  ::setenv("QUORVAL_DEBUG_TIME_OFFSET", "-315360000", 1);  // ten years back
  CDateTimeServices& time = CDateTimeServices::GetDateTimeServices();
  const int64_t start = time.GetCurrentTime();
  IndexUpdateRun run(index);
  ::unsetenv("QUORVAL_TEST_FREE_SPACE_FILE");
  ::unsetenv("QUORVAL_DEBUG_TIME_OFFSET");
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 1, 30)) << run.Log();
  ASSERT_TRUE(WaitUntil([&] { return run.Status() == 100; }, 30)) << run.Log();
  EXPECT_EQ(run.Log().find("Disk full"), std::string::npos) << run.Log();
  EXPECT_EQ(run.Search("walrus2").size(), 1u);
  std::string updated;
  run.Status(&updated, "LastUpdateDate");
  int64_t date = 0;
  ASSERT_TRUE(time.ParseISO8601(updated, date)) << updated;
  EXPECT_GE(date, start - 1);
  EXPECT_LE(date, time.GetCurrentTime() + 1);
}

TEST(SessionEndProcess, FullDiskStopsTheQueueUntilSpaceIsFreedAndLosesNothing) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Guard.qvindex"));
  index.program = IndexerLauncher::UnderTestProgramPath();
  const std::string big = folder.Join("big"), small = folder.Join("small");
  MakeFiles(big, "walrus", 5);
  MakeFiles(small, "narwhal", 3);
  index.WriteLocations({{big}, {small}});
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 30)) << run.Log();
  }
  // The size of the index as the next run measures it when it opens the index.
  const unsigned long long size = IndexFilesSize(index.package + "/Index");
  ASSERT_GT(size, 0u);
  // The first location grows by thousands of files: once its session has committed them,
  // the index needs more room than the volume has (3 x its size), and the second location's
  // session must wait.
  MakeFiles(big, "penguin", 4000);
  FreeSpaceFile space(folder.Join("free-bytes"));
  space.Set(10ULL * (size + 64 * 1024));
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("### Disk full: ", 1, 60)) << run.Log();
  ASSERT_TRUE(WaitUntil([&] { return run.Status() == 1; }, 10)) << run.Log();
  std::string log = run.Log();
  EXPECT_EQ(log.find("Starting indexing updates for location : " + small), std::string::npos)
      << log;
  // Nothing already committed went: the first location's documents are all there.
  EXPECT_EQ(run.IndexedFiles(), 4010);
  EXPECT_EQ(run.Search("penguin3999").size(), 1u);

  space.Set(1ULL << 50);
  ASSERT_TRUE(run.WaitForLog("Free disk space is enough again", 1, 30)) << run.Log();
  ASSERT_TRUE(WaitForPruning(run)) << run.Log();
  log = run.Log();
  EXPECT_NE(log.find("Starting indexing updates for location : " + small), std::string::npos)
      << log;
  EXPECT_NE(log.find("Removing 0 orphan documents ("), std::string::npos) << log;
  EXPECT_TRUE(WaitUntil([&] { return run.Status() == 100; }, 10));
  EXPECT_EQ(run.IndexedFiles(), 4010);
  EXPECT_EQ(run.Search("narwhal2").size(), 1u);
  EXPECT_EQ(run.Search("walrus4").size(), 1u);
}

}  // namespace
