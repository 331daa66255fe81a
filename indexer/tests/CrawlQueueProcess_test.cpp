// The update at launch of a real QVFileIndexer driving the real QVFileCrawler: the first
// location's session starts, the second waits in "Config", the phase lines are logged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "main/Indexer.h"
#include "tests/support/IndexerLauncher.h"
#include "core/LocationRecords.h"
#include "bedrock/CLogFile.h"
#include "testsupport/TempFolder.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

const std::string kCrawler = std::string(QUORVAL_BIN_DIR) + "/QVFileCrawler";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Polls `read` until it contains `part`; false after `seconds`.
template <typename Read>
bool WaitFor(Read read, const std::string& part, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (read().find(part) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(CrawlQueueProcess, UpdateAtLaunchStartsTheFirstLocationOnTheRealCrawler) {
  TempFolder folder;
  const std::string package = folder.Join("Queue Index.qvindex");
  const std::string first = folder.Join("first"), second = folder.Join("second");
  ::mkdir(first.c_str(), 0755);
  ::mkdir(second.c_str(), 0755);
  std::ofstream(first + "/note.txt") << "a note";
  std::ofstream(second + "/other.txt") << "another";

  {  // the settings of the index, as a previous run stored them
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = package;
    for (const std::string& path : {first, second}) {
      Indexer::IndexedLocation location;
      LocationRecords::LocationForPath(std::u16string(path.begin(), path.end()), 0x00F3, 2, false,
                               location);
      location.Enabled = true;
      writer.Settings().IndexedLocations.push_back(location);
    }
    writer.WriteConfigFile(false);
  }

  IndexerParams params;
  params.crawlerPath = kCrawler;
  params.extractorCount = "4";
  params.indexPath = package;
  params.updateAtLaunch = "1";
  params.indexID = "3";
  IndexerLauncher launcher;
  ASSERT_TRUE(launcher.Start(params));
  auto results = launcher.WaitForResults(120);  // ceilings: a busy machine is slow
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE(results->levels.empty());

  auto log = [&] { return ReadWholeFile(package + "/QuorvalIndexer.log"); };
  EXPECT_TRUE(WaitFor(log, "Starting indexing filenames for location : " + first +
                               " (fileTypes=0x",
                      120))
      << log();
  EXPECT_NE(log().find("Starting indexing phase (filenames in empty index)"), std::string::npos);
  const std::string bench = ReadWholeFile(package + "/QuorvalBenchmark.log");
  const size_t rule = bench.find(std::string(36, '-') + "\n");
  ASSERT_NE(rule, std::string::npos) << bench;
  EXPECT_NE(bench.find("Starting indexing phase (filenames in empty index)", rule),
            std::string::npos);

  // Both sessions wait in "Config", in order, while the first runs. The sessions may already
  // have ended (each folder holds one file); "Config" is written after the line, so it is read
  // until it holds them or the first session has ended.
  std::string config;
  bool firstRunning = true;
  for (int i = 0; i < 6000; ++i) {  // a ceiling of 60 s
    firstRunning = log().find("Indexing done for location") == std::string::npos;
    config = ReadWholeFile(package + "/Config");
    if (!firstRunning || Count(config, "<CrawlerQueueItem>") >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (firstRunning) {
    const size_t queue = config.find("<CrawlerQueue>");
    ASSERT_NE(queue, std::string::npos) << config;
    EXPECT_EQ(Count(config, "<CrawlerQueueItem>"), 2u) << config;
    // (paths under the home folder are stored with "~")
    const size_t firstAt = config.find("/first</Path>", queue);
    ASSERT_NE(firstAt, std::string::npos) << config;
    EXPECT_LT(firstAt, config.find("/second</Path>", queue));
    EXPECT_EQ(Count(config.substr(queue), "<Phase>1</Phase>"), 2u);
  }

  launcher.Terminate();
  EXPECT_EQ(launcher.WaitForExit(60), 0);
  // The second location never started while the first had not ended.
  const std::string text = log();
  const size_t secondAt = text.find("for location : " + second);
  if (secondAt != std::string::npos) {
    EXPECT_LT(text.find("Indexing done for location"), secondAt) << text;
  }
}

}  // namespace
