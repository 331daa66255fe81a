// The real QVFileIndexer started on temporary index packages, as a launcher starts it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/IndexerLauncher.h"
#include "bedrock/CFileSpec.h"
#include "testsupport/TempFolder.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// Ceilings of waits for a start and a stop (a busy machine is slow); no test passes by them.
constexpr double kStartSeconds = 120;
constexpr double kStopSeconds = 60;

// Folder shared by the tests, outside the temporary packages: "QuorvalIndexer temp.log" is read
// from here, so text from an earlier run can still be in it.
std::string SupportFolder() {
  return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval";
}

// A process ID that no process can have (above the kernel's largest), so that a leftover ID
// written into "Config" never names a process alive on a busy machine.
std::string DeadProcessID() {
  // Stays in force when the /proc file cannot be opened, because a stream that failed to open
  // leaves the variable untouched. With a pid_max of 32768 the result is "32769".
  long largest = 4194304;  // the kernel's limit for pid_max
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  return std::to_string(largest + 1);
}

// F_OK asks for existence only, so this holds for folders as well as files. It is also false when
// a parent folder is missing.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// is found twice in "aaa". The banner counts stay exact because their text ends in a newline.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A package in a fresh folder; the package itself is made by the indexer.
struct Package {
  // Must stay declared before `path`, whose initializer calls Join on it; members are initialized
  // in order of declaration.
  TempFolder folder;
  std::string path = folder.Join("Test Index.qvindex");
  // Reads the file anew at each call, so a text taken before a stop and one taken after it can be
  // compared.
  std::string Log() const { return ReadWholeFile(path + "/QuorvalIndexer.log"); }
  std::string Config() const { return ReadWholeFile(path + "/Config"); }
};

// Starts an indexer on `package`, checks that start-up succeeded, stops it with SIGTERM.
void RunOnce(const Package& package, IndexerParams params = {}) {
  params.indexPath = package.path;
  IndexerLauncher launcher;
  ASSERT_TRUE(launcher.Start(params));
  auto results = launcher.WaitForResults(kStartSeconds);
  ASSERT_TRUE(results.has_value());
  // An empty list means that start-up reported no exception; a failed start puts its levels here,
  // as the missing-parent test shows.
  EXPECT_TRUE(results->levels.empty());
  launcher.Terminate();
  // Waiting for the exit matters to callers: they read or rewrite "Config" and the logs next, and
  // the indexer still changes "Config" while it stops.
  EXPECT_EQ(launcher.WaitForExit(kStopSeconds), 0);
}

}  // namespace

// The parameter is the whole argument list handed to the program, without the program's own name.
class UsageTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageTest, FewerThanTwoArgumentsPrintUsageOnly) {
  // Removed first, because a log left by another run would make the check for its absence fail.
  const std::string tempLog = SupportFolder() + "/QuorvalIndexer temp.log";
  ::unlink(tempLog.c_str());
  IndexerLauncher launcher;
  ASSERT_TRUE(launcher.StartWithArguments(GetParam()));
  EXPECT_EQ(launcher.WaitForExit(kStopSeconds), 0);
  // Compares the whole of standard error, so one extra line of output fails the test as well. The
  // exit status is 0 even though nothing was started.
  EXPECT_EQ(launcher.StandardError(),
            "usage: " + IndexerLauncher::ProgramPath() + " paramsFile resultsFile\n");
  EXPECT_FALSE(Exists(tempLog));
  EXPECT_FALSE(Exists(launcher.ResultsPath()));
}

// Covers both counts below two: no argument at all, and a params file without a results file.
INSTANTIATE_TEST_SUITE_P(Arguments, UsageTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"only-one"}));

// The parameter is the `lineCount` given to the launcher; the same results are expected for each
// value.
class StartTest : public ::testing::TestWithParam<int> {};

TEST_P(StartTest, ParamsFileIsGoneAndResultsHoldThePorts) {
  Package package;
  IndexerLauncher launcher;
  IndexerParams params;
  params.indexPath = package.path;
  params.indexID = "7";
  params.lineCount = GetParam();
  ASSERT_TRUE(launcher.Start(params));
  auto results = launcher.WaitForResults(kStartSeconds);
  ASSERT_TRUE(results.has_value());
  // Checked only after the results have arrived, by which time the indexer must have removed its
  // params file.
  EXPECT_FALSE(Exists(launcher.ParamsPath()));
  EXPECT_EQ(results->crawlerPort, 0);
  EXPECT_NE(results->queryPort, 0);  // the query listener is bound
  EXPECT_TRUE(results->levels.empty());

  // While it runs, "Config" names the process.
  const std::string config = package.Config();
  // The "<" after the number makes the match exact: without it, process 123 would be accepted
  // where 12 is expected.
  EXPECT_NE(config.find("<IndexerPID>" + std::to_string(launcher.Pid()) + "<"), std::string::npos);
  EXPECT_NE(config.find("<IndexerPIDBootTime>"), std::string::npos);
  EXPECT_NE(config.find("<IndexerPIDLastTime>"), std::string::npos);

  launcher.Terminate();
  EXPECT_EQ(launcher.WaitForExit(kStopSeconds), 0);
  const std::string after = package.Config();
  // Searching without the opening bracket's partner covers three elements at once, since
  // "IndexerPID" is also the beginning of IndexerPIDBootTime and IndexerPIDLastTime.
  EXPECT_EQ(after.find("IndexerPID"), std::string::npos);
  // Shows that the file still has its settings; an empty or missing "Config" would pass the check
  // above just as well.
  EXPECT_NE(after.find("<IndexSettings>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LineCounts, StartTest, ::testing::Values(10, 4));

TEST(QVFileIndexerTest, MissingPackageParentIsReportedInResultsAndTempLog) {
  TempFolder folder;
  IndexerLauncher launcher;
  IndexerParams params;
  params.indexPath = folder.Join("no such folder/Test.qvindex");
  ASSERT_TRUE(launcher.Start(params));
  auto results = launcher.WaitForResults(kStartSeconds);
  ASSERT_TRUE(results.has_value());
  // Has to be an ASSERT, because the next line takes element 0.
  ASSERT_EQ(results->levels.size(), 1u);
  const auto& level = results->levels[0];
  EXPECT_EQ(ClassCodeText(level.classCode), "Indx");
  EXPECT_EQ(level.what, 6);
  EXPECT_EQ(level.when, 1);
  EXPECT_EQ(level.err, 0);
  EXPECT_EQ(level.name, "");
  // No Terminate comes before this: after a failed start the process must end by itself, and with
  // status 0.
  EXPECT_EQ(launcher.WaitForExit(kStopSeconds), 0);
  const std::string tempLog = ReadWholeFile(SupportFolder() + "/QuorvalIndexer temp.log");
  EXPECT_NE(tempLog.find("### HIERARCHICAL EXCEPTION CAUGHT Indexer::Run preamble ###\n"),
            std::string::npos);
  EXPECT_NE(tempLog.find("    class=Indx, what=6, when=1, err=0, name=\n"), std::string::npos);
  // The indexer makes the package but not the folder above it, so a mistyped path leaves nothing
  // behind.
  EXPECT_FALSE(Exists(folder.Join("no such folder")));
}

TEST(QVFileIndexerTest, BannersNameAndOrderedStopOnRepeatedSigterm) {
  Package package;
  IndexerLauncher launcher;
  IndexerParams params;
  params.indexPath = package.path;
  params.indexID = "7";
  ASSERT_TRUE(launcher.Start(params));
  ASSERT_TRUE(launcher.WaitForResults(kStartSeconds).has_value());
  const std::string pid = std::to_string(launcher.Pid());

  // The process shows the package's name.
  const std::string commandLine = ReadWholeFile("/proc/" + pid + "/cmdline");
  EXPECT_EQ(commandLine.substr(0, commandLine.find('\0')), "Quorval Indexer (Test Index)");

  launcher.Terminate(20);
  EXPECT_EQ(launcher.WaitForExit(kStopSeconds), 0);

  const std::string log = package.Log();
  const std::string start(71, '>');
  const std::string stop(71, '<');
  // rfind with position 0 can match only at the very beginning, which makes this a prefix test:
  // the start banner opens the log.
  EXPECT_EQ(log.rfind(start + "\n", 0), 0u) << log;
  EXPECT_NE(log.find("Starting Indexer 8.6.2 build 3247 (pid=" + pid + ", boot time="),
            std::string::npos);
  EXPECT_NE(log.find(" UTC)\n"), std::string::npos);
  EXPECT_NE(log.find("SIGTERM (pid=" + pid + ")\n"), std::string::npos);
  EXPECT_NE(log.find("query listener thread terminated"), std::string::npos);
  // However often the signal arrives, the stop is carried out and logged once.
  EXPECT_EQ(Count(log, "Stopping Indexer (pid=" + pid + ")\n"), 1u);
  EXPECT_EQ(Count(log, stop + "\n"), 1u);
  // Compares positions to prove the order: signal, then listener thread, then stop banner. A
  // missing left-hand text gives npos, the largest value, and fails; the right-hand texts are
  // checked for presence above.
  EXPECT_LT(log.find("SIGTERM (pid="), log.find("query listener thread terminated"));
  EXPECT_LT(log.find("query listener thread terminated"), log.find("Stopping Indexer"));
  // 72 is the 71 "<" characters and the newline, so nothing may be logged after the stop banner.
  EXPECT_EQ(log.substr(log.size() - 72), stop + "\n");

  const std::string bench = ReadWholeFile(package.path + "/QuorvalBenchmark.log");
  EXPECT_NE(bench.find("Quorval 8.6.2 build 3247\n"), std::string::npos);
  EXPECT_NE(bench.find("Starting Indexer (pid=" + pid + ") for index ID 7\n"),
            std::string::npos);
  EXPECT_NE(bench.find("Stopping Indexer (pid=" + pid + ")\n"), std::string::npos);
}

TEST(QVFileIndexerTest, StopsWithinTwoSecondsOfSigterm) {
  Package package;
  IndexerLauncher launcher;
  IndexerParams params;
  params.indexPath = package.path;
  ASSERT_TRUE(launcher.Start(params));
  ASSERT_TRUE(launcher.WaitForResults(kStartSeconds).has_value());
  launcher.Terminate();
  // Here the time limit is itself the requirement, unlike kStopSeconds, which only keeps a hanging
  // test from waiting forever.
  EXPECT_EQ(launcher.WaitForExit(2.0), 0);
}

TEST(QVFileIndexerTest, LeftoverProcessIdCountsAnUnexpectedStop) {
  Package package;
  // Gives the test a genuine "Config" to edit, written by the indexer itself.
  RunOnce(package);
  // Make the "Config" look like a run that never stopped in order.
  std::string config = package.Config();
  const size_t root = config.find("<Config>");
  ASSERT_NE(root, std::string::npos);
  // 8 is the length of "<Config>", so the element lands directly inside the root.
  config.insert(root + 8, "<IndexerPID>" + DeadProcessID() + "</IndexerPID>");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next indexer starts.
  std::ofstream(package.path + "/Config", std::ios::trunc) << config;

  RunOnce(package);
  EXPECT_NE(package.Config().find("<ConsecutiveUnexpectedStops>1<"), std::string::npos);
  RunOnce(package);  // the previous stop was in order
  EXPECT_NE(package.Config().find("<ConsecutiveUnexpectedStops>0<"), std::string::npos);

  // A rebuild starts the count afresh even after an unexpected stop.
  config = package.Config();
  // Inserting shifts what follows, so the position of the counter is looked up afterwards.
  config.insert(config.find("<Config>") + 8, "<IndexerPID>" + DeadProcessID() + "</IndexerPID>");
  // The replaced text is 30 characters long, including the digit and the "<" after it. Starting
  // from 4 makes the reset visible: neither a kept 4 nor a raised 5 would pass the final check.
  config.replace(config.find("<ConsecutiveUnexpectedStops>0<"), 30,
                 "<ConsecutiveUnexpectedStops>4<");
  std::ofstream(package.path + "/Config", std::ios::trunc) << config;
  IndexerParams rebuild;
  rebuild.rebuild = "1";
  RunOnce(package, rebuild);
  EXPECT_NE(package.Config().find("<ConsecutiveUnexpectedStops>0<"), std::string::npos);
}

// `line` is the text put into the rebuild field, and `deletes` tells whether the old "Index"
// folder must be gone afterwards.
struct RebuildCase {
  const char* line;
  bool deletes;
};

class RebuildTest : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTest, LineFiveDeletesTheIndexOnlyForOne) {
  Package package;
  RunOnce(package);
  const std::string index = package.path + "/Index";
  // The engine made "Index" at the first start and makes it again after a rebuild: a file
  // of our own inside it tells whether it was deleted in between.
  ASSERT_TRUE(Exists(index));
  std::ofstream(index + "/marker") << "kept";

  IndexerParams params;
  params.rebuild = GetParam().line;
  RunOnce(package, params);
  // The marker survives exactly when no deletion is expected. Checking "Index" itself would tell
  // nothing, as it exists in both cases.
  EXPECT_EQ(Exists(index + "/marker"), !GetParam().deletes) << "line 5 = \"" << GetParam().line << "\"";
}

// The expected values fit a reading of the leading number, as atoi does it: "01", " 1" and "1x"
// give 1 and delete, while "yes" and the empty text give 0 and "2" gives 2, which do not.
INSTANTIATE_TEST_SUITE_P(Lines, RebuildTest,
                         ::testing::Values(RebuildCase{"1", true}, RebuildCase{"01", true},
                                           RebuildCase{" 1", true}, RebuildCase{"1x", true},
                                           RebuildCase{"yes", false}, RebuildCase{"2", false},
                                           RebuildCase{"", false}));

TEST(QVFileIndexerTest, LauncherSecretsAreNeverWrittenOut) {
  Package package;
  IndexerParams params;
  params.localLoginKey = "local-login-key-5f1c9e";
  params.indexSecret = "index-secret-a83b27";
  params.crawlerKey = "crawler key text";
  RunOnce(package, params);
  // Read after the run has ended, so text written during the stop is searched too. Joining the
  // files lets one search per value cover them all.
  const std::string everything = package.Log() + package.Config() +
                                 ReadWholeFile(package.path + "/QuorvalBenchmark.log") +
                                 ReadWholeFile(SupportFolder() + "/QuorvalIndexer temp.log");
  EXPECT_EQ(everything.find("local-login-key-5f1c9e"), std::string::npos);
  EXPECT_EQ(everything.find("index-secret-a83b27"), std::string::npos);
}

TEST(QVFileIndexerTest, DamagedConfigIsKeptAndItsLocationsSurvive) {
  Package package;
  RunOnce(package);
  std::string config = package.Config();
  // An empty list is written as this self-closing element, 20 characters long, which is the length
  // replaced below.
  const size_t locations = config.find("<IndexedLocations />");
  ASSERT_NE(locations, std::string::npos);
  config.replace(locations, 20,
                 "<IndexedLocations><Location><Enabled>true</Enabled><Path>/First</Path>"
                 "</Location><Location><Path>/Sec");
  // Keeps the four characters of "/Sec" and drops the rest, so the first Location is complete
  // while the second and the root are never closed.
  config.resize(config.find("/Sec") + 4);  // cut in the middle of the second location
  std::ofstream(package.path + "/Config", std::ios::trunc) << config;

  RunOnce(package);
  // Compared with the text as it was written above, so the copy must hold the damaged file byte
  // for byte.
  EXPECT_EQ(ReadWholeFile(package.path + "/Config.damaged"), config);
  EXPECT_NE(package.Config().find("<Path>/First</Path>"), std::string::npos);
  const std::string tempLog = ReadWholeFile(SupportFolder() + "/QuorvalIndexer temp.log");
  EXPECT_NE(tempLog.find("damaged; kept as Config.damaged"), std::string::npos);
}
