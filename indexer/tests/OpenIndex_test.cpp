// Opening and closing the index package: the package marker, a version from a newer engine,
// and the content dictionary exported at close.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#ifdef QUORVAL_TEST_HAS_XAPIAN
#include <xapian.h>

#include "testsupport/ShardFixtures.h"
#endif

#include "main/Indexer.h"
#include "tests/support/IndexerLauncher.h"
#include "bedrock/CPreferences.h"
#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/ErrorClasses.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::TempFolder;

namespace {

// A missing file reads as an empty string, just like an empty one; where the difference matters,
// the tests ask Exists as well.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Starts the real indexer on `package` and stops it; its results.
std::optional<ResultFileFormat::Result> RunIndexer(const std::string& package,
                                                   std::optional<int>* exitStatus = nullptr) {
  // Returns nullopt when the start fails, leaving exitStatus untouched, or when no results come
  // within 20 seconds. The indexer is terminated only after the wait for its results and is waited
  // for before returning, so callers can open the package themselves afterwards.
  IndexerParams params;
  params.indexPath = package;
  IndexerLauncher launcher;
  if (!launcher.Start(params)) return std::nullopt;
  auto results = launcher.WaitForResults(20);
  launcher.Terminate();
  const auto status = launcher.WaitForExit(10);
  if (exitStatus) *exitStatus = status;
  return results;
}

}  // namespace

// ---- package marker ----------------------------------------------------------------------

struct MarkerCase {
  const char* name;
  const char* existing;  // null: no "Contents" at all
  const char* expected;
};

class PackageMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(PackageMarkerTest, PkgInfoIsWrittenOnlyWhenMissing) {
  TempFolder folder;
  const std::string package = folder.Join("Marker.qvindex");
  // Null and "" differ: null leaves even the package folder to the indexer, while "" makes a
  // PkgInfo of zero bytes, which has to stay empty.
  if (GetParam().existing) {
    ASSERT_EQ(::mkdir(package.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((package + "/Contents").c_str(), 0755), 0);
    std::ofstream(package + "/Contents/PkgInfo", std::ios::binary) << GetParam().existing;
  }
  std::optional<int> status;
  const auto results = RunIndexer(package, &status);
  ASSERT_TRUE(results.has_value());
  // No error levels means that the indexer started normally, with the foreign marker too.
  EXPECT_TRUE(results->levels.empty());
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(ReadAll(package + "/Contents/PkgInfo"), GetParam().expected);
  EXPECT_TRUE(Exists(package + "/Index"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, PackageMarkerTest,
    ::testing::Values(MarkerCase{"new_package", nullptr, "QVIxQrVl"},
                      MarkerCase{"other_bytes_kept", "APPLxxxx\n", "APPLxxxx\n"},
                      MarkerCase{"empty_kept", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- newer index -------------------------------------------------------------------------

#ifdef QUORVAL_TEST_HAS_XAPIAN
TEST(OpenIndexTest, IndexOfANewerEngineFailsTheStartInOrder) {
  TempFolder folder;
  const std::string package = folder.Join("Newer.qvindex");
  ASSERT_TRUE(RunIndexer(package).has_value());  // creates the index
  {
    // The block closes the database before the indexer runs; a Xapian writer holds the write lock
    // as long as it is open.
    Xapian::WritableDatabase db(package + "/Index");
    db.set_metadata("qv.version", "4.0");
    db.commit();
  }
  std::optional<int> status;
  const auto results = RunIndexer(package, &status);
  ASSERT_TRUE(results.has_value());
  // The levels run from the cause outwards: first the engine's error, then the one the indexer
  // adds when opening fails. The process still delivers its results and exits with 0.
  ASSERT_EQ(results->levels.size(), 2u);
  EXPECT_EQ(results->levels[0].classCode, EngineIndexErrors::kClass);
  EXPECT_EQ(results->levels[0].what, 7);
  EXPECT_EQ(results->levels[0].when, 1);
  EXPECT_EQ(results->levels[1].classCode, IndexerErrors::kClass);
  EXPECT_EQ(results->levels[1].what, 100);
  EXPECT_EQ(results->levels[1].when, 1);
  EXPECT_EQ(status, std::optional<int>(0));
  const std::string log = ReadAll(package + "/QuorvalIndexer.log");
  // The log holds both runs, so the search goes backwards to the preamble of the failed one. The
  // stopping line of the first run would otherwise satisfy the check below.
  const size_t preamble = log.rfind("Indexer::Run preamble");
  ASSERT_NE(preamble, std::string::npos) << log;
  EXPECT_NE(log.find("Stopping Indexer (pid=", preamble), std::string::npos) << log;
}

// A commit cut short between the shards (shard 1 committed a document, shard 0 did not):
// the next start drops that document and says so in the indexer's log.
TEST(OpenIndexTest, ACommitCutShortBetweenTheShardsIsLoggedAtTheNextStart) {
  TempFolder folder;
  const std::string package = folder.Join("Apart.qvindex");
  ASSERT_TRUE(RunIndexer(package).has_value());  // creates the index
  // The index must exist before the fixture can put a document into one shard alone. The start
  // that follows does the repair, and the last check opens the index directly to see that the term
  // is gone.
  ASSERT_TRUE(testsupport::CommitInShardOneOnly(package + "/Index", "ghostword"));
  ASSERT_TRUE(RunIndexer(package).has_value());
  const std::string log = ReadAll(package + "/QuorvalIndexer.log");
  EXPECT_NE(log.find("### The index's last commit was cut short: 1 documents written after the "
                     "last complete commit were removed"),
            std::string::npos)
      << log;
  EXPECT_FALSE(Xapian::Database(package + "/Index").term_exists("ghostword"));
}
#endif

TEST(OpenIndexTest, OpenTwiceAndCloseWithoutIndexAreRefused) {
  TempFolder folder;
  Indexer indexer("QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = folder.Join("Twice.qvindex");
  indexer.OpenIndex(indexer.Parts().launch.IndexPath);
  try {
    indexer.OpenIndex(indexer.Parts().launch.IndexPath);
    // FAIL records the failure and returns from the test; by default it throws nothing, so the
    // handler below does not see it.
    FAIL() << "opened twice";
  } catch (const HierarchicalException& e) {
    // One level means that the refusal arrives without the outer level that a failed open gets, as
    // in FailedOpenLeavesNoEngine.
    ASSERT_EQ(e.CountLevels(), 1);  // passed on unchanged
    EXPECT_EQ(e.First().classCode, IndexerErrors::kClass);
    EXPECT_EQ(e.First().what, 1);
  }
  EXPECT_NE(indexer.Parts().package.Engine(), nullptr);  // the open index stays open
  indexer.CloseIndex();
  EXPECT_EQ(indexer.Parts().package.Engine(), nullptr);
  try {
    indexer.CloseIndex();
    FAIL() << "closed twice";
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(e.First().classCode, IndexerErrors::kClass);
    // Closing without an open index has its own code, 2, where a second open gives 1.
    EXPECT_EQ(e.First().what, 2);
    EXPECT_EQ(e.First().when, 2);
  }
}

TEST(OpenIndexTest, FailedOpenLeavesNoEngine) {
  TempFolder folder;
  const std::string package = folder.Join("Secret.qvindex");
  {
    // Builds the index with the engine directly, under a secret other than the one the indexer
    // uses. The block ends the engine before the indexer tries the same package.
    std::unique_ptr<Quorval> engine(Quorval::New());
    int major = 3, minor = 0;
    engine->OpenOrCreate(0, 0, &major, &minor, package.c_str(), "Index", 1, 9, -1, nullptr,
                         nullptr, true, false, 1, "another secret", 1);
    engine->Close();
  }
  Indexer indexer("QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = package;
  try {
    indexer.OpenIndex(package);
    FAIL() << "opened with the wrong secret";
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(e.First().classCode, Quorval::kErrorClass);
    // The engine's error stays the first level, and the indexer's level 100 is added around it, as
    // for an index from a newer engine.
    EXPECT_TRUE(e.FindLevel(IndexerErrors::kClass, 100, 1));
  }
  EXPECT_EQ(indexer.Parts().package.Engine(), nullptr);
  // Nothing half open stays behind: the next open of a good package works.
  indexer.Parts().launch.IndexPath = folder.Join("Good.qvindex");
  indexer.OpenIndex(indexer.Parts().launch.IndexPath);
  indexer.CloseIndex();
}

// ---- dictionary export at close ----------------------------------------------------------

constexpr int64_t kDay = 86400;
// A fixed time in the past that serves as the end of the last update. The ages below are counted
// from it and not from today, otherwise the file of 29 days would be far too old to be kept.
constexpr int64_t kStop = 1700000000;

struct DictionaryCase {
  const char* name;
  std::optional<int64_t> exportOnClose;  // the preference; empty: not set
  // Becomes the file's modification time, kStop minus the days: 29 days give 1697494400, 31 days
  // give 1697321600.
  int64_t existingAgeDays;               // -1: no dictionary file before the close
  bool contentLocation;
  bool expectNewDictionary;
};

class DictionaryExportTest : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(DictionaryExportTest, ExportRule) {
  const DictionaryCase& c = GetParam();
  TempFolder folder;
  const std::string package = folder.Join("Dict.qvindex");
  const std::string dictionary = package + "/zstdDictForNextRebuild";
  CPreferences& prefs = CPreferences::Application();
  // The preferences are shared by the whole process, so each case sets or removes the value itself
  // and does not depend on what an earlier case left.
  if (c.exportOnClose) {
    prefs.SetInteger("ContentExportOnClose", *c.exportOnClose);
  } else {
    prefs.Remove("ContentExportOnClose");
  }

  Indexer indexer("QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = package;
  Indexer::IndexedLocation location;
  location.Enabled = true;
  // Decides whether an export can happen at all: with file names only, the close writes no
  // dictionary even when none exists.
  location.FileTypes = c.contentLocation ? 0x1 : 0x400;  // 0x400: file names only
  location.Path = u"/somewhere";
  indexer.Settings().IndexedLocations.push_back(location);
  indexer.Parts().crawl.LastUpdateStartDate = kStop - 100;
  indexer.Parts().crawl.LastUpdateStopDate = kStop;
  indexer.OpenIndex(package);
  Quorval& engine = *indexer.Parts().package.Engine();
  const char16_t* words[] = {u"index", u"search", u"document", u"engine", u"folder", u"text",
                             u"quorval", u"archive", u"compact", u"record", u"path", u"field"};
  // Gives the export plenty of repetitive text. The index formula mixes the twelve words: document
  // 0 starts with 0, 18 % 12 = 6 and 38 % 12 = 2, that is "index quorval document".
  for (int i = 0; i < 300; ++i) {
    std::u16string text;
    for (int w = 0; w < 200; ++w) text += std::u16string(words[(i * 31 + w * 17 + w * w) % 12]) + u" ";
    // Only the first field is filled; the other pointers are null and their lengths 0. The pointer
    // refers to text, which has to live until AddDocument returns.
    const char16_t* texts[Quorval::kFieldCount] = {text.c_str()};
    int32_t lengths[Quorval::kFieldCount] = {int32_t(text.size())};
    ASSERT_GT(engine.AddDocument(texts, lengths), 0);
  }
  engine.Commit();
  if (c.existingAgeDays >= 0) {
    // Written after OpenIndex, so only the close meets this file. The stream is closed before
    // utimes is called, because a later write would set the modification time back to now.
    std::ofstream(dictionary, std::ios::binary) << "old dictionary";
    const struct timeval times[2] = {{time_t(kStop - c.existingAgeDays * kDay), 0},
                                     {time_t(kStop - c.existingAgeDays * kDay), 0}};
    ASSERT_EQ(::utimes(dictionary.c_str(), times), 0);
  }
  // The export happens in here. Afterwards the package has no engine any more, so the reference
  // taken above must not be used again.
  indexer.CloseIndex();
  prefs.Remove("ContentExportOnClose");

  const std::string bytes = ReadAll(dictionary);
  if (c.expectNewDictionary) {
    EXPECT_NE(bytes, "old dictionary");
    EXPECT_GT(bytes.size(), 0u);
    // The upper bound is 110 * 1024 bytes.
    EXPECT_LE(bytes.size(), 112640u);
  } else if (c.existingAgeDays >= 0) {
    // An old file that is not due must keep its bytes; without one, the close must not create any.
    EXPECT_EQ(bytes, "old dictionary");
  } else {
    EXPECT_FALSE(Exists(dictionary));
  }
  // The next open takes the dictionary file without complaint.
  indexer.OpenIndex(package);
  indexer.CloseIndex();
}

// A preference of 0 switches the export off, both for a missing file and for one of 31 days. With
// 1 or no value the rule by age applies: a missing file is written, one of 29 days stays and one
// of 31 days is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryExportTest,
    ::testing::Values(DictionaryCase{"missing_is_exported", std::nullopt, -1, true, true},
                      DictionaryCase{"one_means_default", 1, -1, true, true},
                      DictionaryCase{"zero_never_exports", 0, -1, true, false},
                      DictionaryCase{"zero_keeps_an_old_file", 0, 31, true, false},
                      DictionaryCase{"no_content_location", std::nullopt, -1, false, false},
                      DictionaryCase{"29_days_stays", std::nullopt, 29, true, false},
                      DictionaryCase{"31_days_replaced", std::nullopt, 31, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
