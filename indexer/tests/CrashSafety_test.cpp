// Crash safety of the real QVFileIndexer: it is killed (SIGKILL, no shutdown at all) at random
// moments of its updates, round after round, while files keep arriving. Every restart must
// open the index, and one update without a crash must then leave exactly one document per
// item on disk: nothing lost, nothing twice.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

constexpr int kRounds = 10;
constexpr int kFolders = 3;
constexpr int kFilesPerFolder = 700;
constexpr int kFilesPerRound = 60;

void AddFiles(const std::string& folder, const std::string& stem, int count) {
  ::mkdir(folder.c_str(), 0755);
  for (int i = 0; i < count; ++i) std::ofstream(folder + "/" + stem + std::to_string(i) + ".zzq");
}

TEST(CrashSafety, KilledUpdatesLeaveAnIndexThatReopensAndTheNextUpdateCompletes) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Crash.qvindex"));
  std::vector<testsupport::TestLocation> locations;
  for (int f = 0; f < kFolders; ++f) {
    const std::string path = folder.Join("loc" + std::to_string(f));
    AddFiles(path, "base" + std::to_string(f) + "x", kFilesPerFolder);
    locations.push_back({path});
  }
  index.WriteLocations(locations);
  long items = kFolders * (kFilesPerFolder + 1);  // the files and each location's folder

  // A fixed seed can be given to replay a failure.
  const char* seedText = std::getenv("QUORVAL_CRASH_SEED");
  const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10))
                                 : unsigned(std::random_device{}());
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(0, 1500);
  SCOPED_TRACE("QUORVAL_CRASH_SEED=" + std::to_string(seed));

  for (int round = 0; round < kRounds; ++round) {
    // New files in one location: the update has work to do when it is killed.
    AddFiles(locations[size_t(round % kFolders)].path, "round" + std::to_string(round) + "x",
             kFilesPerRound);
    items += kFilesPerRound;
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started()) << "round " << round << "\n" << run.Log();
    ASSERT_EQ(run.StartupLevels(), 0u) << "round " << round << ": the index did not reopen\n"
                                       << run.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    run.Crash();
  }

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.StartupLevels(), 0u) << run.Log();
  // The update ends with the pruning of its end marker; a queue left by the last crash may
  // run first.
  ASSERT_TRUE(run.WaitForLog("...done!\n", 1, 120)) << run.Log();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return run.Status() == 100; }, 60)) << run.Log();
  EXPECT_EQ(run.IndexedFiles(), items) << run.Log();
  // One document per name, for a file of each kind of arrival.
  for (const std::string word : {"base0x0", "base1x699", "base2x350", "round0x0",
                                 "round9x59", "round5x30"}) {
    EXPECT_EQ(run.Search(word).size(), 1u) << word;
  }
}

}  // namespace
