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

#include "tests/support/IndexUpdateRun.h"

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
  std::uniform_int_distribution<int> fromLaunchMs(0, 2500), fromWalkMs(0, 1200);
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
    // Even rounds die anywhere from the start-up on (the crawler launch included); odd ones
    // once the update walks (between and inside sessions, commits and prunings).
    int delay = fromLaunchMs(random);
    if (round % 2 == 1) {
      ASSERT_TRUE(run.WaitForLog("Starting indexing ", 1, 60)) << run.Log();
      delay = fromWalkMs(random);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // What the indexer started ends with it: no crawler or extractor waits for it forever.
    const auto leftovers = run.Crash();
    EXPECT_TRUE(leftovers.empty()) << "round " << round << ": still running "
                                   << testsupport::Describe(leftovers) << "\n" << run.Log();
  }

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.StartupLevels(), 0u) << run.Log();
  // Idle after a phase ended: the queue (with the sessions a crash left in "Config") is done.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return run.Log().find("Completed indexing phase (") != std::string::npos &&
               run.Status() == 100;
      },
      120))
      << run.Log();
  EXPECT_EQ(run.IndexedFiles(), items) << run.Log();
  // One document per name, for a file of each kind of arrival.
  for (const std::string word : {"base0x0", "base1x699", "base2x350", "round0x0",
                                 "round9x59", "round5x30"}) {
    EXPECT_EQ(run.Search(word).size(), 1u) << word;
  }
}

// The processes a killed indexer started (its crawler, its extractor helpers) end by
// themselves within seconds, at the moments that used to leave them waiting forever: a
// crawler or helper launched but not yet connected to, and one in the middle of its work.
struct KillMoment {
  const char* name;
  const char* logLine;  // the indexer dies as soon as its log holds this
  bool contents;        // text files whose contents are extracted by the helpers
  bool helpersStarted;  // an extractor helper was running when the indexer died
};

void PrintTo(const KillMoment& m, std::ostream* out) { *out << m.name; }

class CrashHelpers : public ::testing::TestWithParam<KillMoment> {};

TEST_P(CrashHelpers, EndWithTheKilledIndexer) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Helpers.qvindex"));
  const std::string path = folder.Join("loc");
  ::mkdir(path.c_str(), 0755);
  for (int i = 0; i < 2000; ++i)
    std::ofstream(path + "/f" + std::to_string(i) + (GetParam().contents ? ".txt" : ".zzq"))
        << "words of file " << i << "\n";
  index.WriteLocations({{path, GetParam().contents ? 0xFFFFFFFFu : 0x400u}});
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started()) << run.Log();
  ASSERT_TRUE(run.WaitForLog(GetParam().logLine, 1, 60)) << run.Log();
  std::vector<testsupport::ProcessEntry> children;
  const auto leftovers = run.Crash(5, &children);
  EXPECT_TRUE(leftovers.empty()) << "still running " << testsupport::Describe(leftovers) << "\n"
                                 << run.Log();
  EXPECT_NE(run.CrawlerPid(), -1) << run.Log();
  bool crawlerSeen = false, helperSeen = false;
  for (const auto& child : children) {
    crawlerSeen |= child.pid == pid_t(run.CrawlerPid());
    helperSeen |= child.name.find("Extractor") != std::string::npos;
  }
  EXPECT_TRUE(crawlerSeen) << testsupport::Describe(children);
  if (GetParam().helpersStarted) { EXPECT_TRUE(helperSeen) << testsupport::Describe(children); }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CrashHelpers,
    ::testing::Values(KillMoment{"CrawlerJustLaunched", "    OK (pid=", false, false},
                      KillMoment{"Walking", "Starting indexing ", false, false},
                      KillMoment{"ExtractorJustLaunched", "extractor 1 OK (pid=", true, true},
                      KillMoment{"ExtractorConnected", "    extractor 1 connection OK", true, true}),
    [](const ::testing::TestParamInfo<KillMoment>& info) { return std::string(info.param.name); });

}  // namespace
