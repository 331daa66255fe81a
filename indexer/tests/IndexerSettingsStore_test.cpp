// The settings store on its own, without an Indexer: "Config" between two stores, the rebuild
// note, and a failed write reported to its logger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IndexerFiles.h"
#include "core/IndexerSettingsStore.h"
#include "core/LocationRecords.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// A store whose logger records the places of what it logs.
struct LoggedStore {
  std::vector<std::string> places;
  IndexerSettingsStore store{"/opt/q/QVFileIndexer",
                             [this](const HierarchicalException&, const char* place) {
                               places.push_back(place);
                             }};
};

CrawlerQueueElem Session(const std::u16string& path, int32_t phase) {
  CrawlerQueueElem element;
  LocationRecords::LocationForPath(path, 0xFFF9FFFF, 2, false, element.Location);
  element.Phase = phase;
  return element;
}

// A "Config" with one queued session and every update date, written by a store.
std::string WriteConfigWithQueue(const TempFolder& folder) {
  const std::string package = folder.Join("Test.qvindex");
  LoggedStore writer;
  IndexedLocation& data = writer.store.Settings().IndexedLocations.emplace_back();
  LocationRecords::LocationForPath(u"/Data", 0xFFF9FFFF, 2, false, data);
  CrawlState crawl;
  crawl.FirstUpdateStopDate = 1'600'000'000;
  crawl.LastUpdateStartDate = 1'700'000'000;
  crawl.LastUpdateStopDate = 1'700'000'600;
  crawl.Queue = {Session(u"/Data", 2)};
  writer.store.State().PathsHavingPrivilegeError = {"/Data/locked"};
  writer.store.Options().CrawlerPort = 7100;
  writer.store.Options().CrawlerPortIsFixed = true;
  writer.store.ArchiveUpload().Status = 1;  // an upload under way when the indexer stopped
  EXPECT_TRUE(writer.store.WriteConfigFile(package, false, crawl));
  EXPECT_TRUE(writer.places.empty());
  return package;
}

}  // namespace

TEST(SettingsStoreTest, ConfigFromOneStoreToAnother) {
  TempFolder folder;
  const std::string package = WriteConfigWithQueue(folder);
  LoggedStore reader;
  CrawlState crawl;
  reader.store.ReadConfigFile(package, nullptr, crawl);
  ASSERT_EQ(reader.store.Settings().IndexedLocations.size(), 1u);
  EXPECT_EQ(reader.store.Settings().IndexedLocations[0].Path, u"/Data");
  ASSERT_EQ(reader.store.ResumeList().size(), 1u);
  EXPECT_EQ(reader.store.ResumeList()[0].Phase, 2);
  EXPECT_EQ(reader.store.State().PathsHavingPrivilegeError,
            std::vector<std::string>{"/Data/locked"});
  EXPECT_EQ(crawl.FirstUpdateStopDate, 1'600'000'000);
  EXPECT_EQ(crawl.LastUpdateStopDate, 1'700'000'600);
  EXPECT_EQ(reader.store.Options().CrawlerPort, 7100);
  EXPECT_TRUE(reader.store.Options().CrawlerPortIsFixed);
  EXPECT_EQ(reader.store.ArchiveUpload().Status, 4);  // cut by the stop
  EXPECT_FALSE(reader.store.Rebuilt());
  EXPECT_TRUE(reader.places.empty());
}

struct RebuildCase {
  const char* label;
  bool rebuilt;
  size_t firstReadSessions;
  int64_t firstReadFirstStop;
};

class SettingsStoreRebuild : public ::testing::TestWithParam<RebuildCase> {};

// After a rebuild the first read of "Config" takes neither the crawl queue of the deleted
// index nor its first update date; a later read in the same run (after a crawler exit) takes
// both again. The settings and the last dates stay in either case.
TEST_P(SettingsStoreRebuild, FirstReadAfterARebuildSkipsQueueAndFirstDate) {
  const RebuildCase& c = GetParam();
  TempFolder folder;
  const std::string package = WriteConfigWithQueue(folder);
  LoggedStore reader;
  reader.store.NoteRebuild(c.rebuilt);
  EXPECT_EQ(reader.store.Rebuilt(), c.rebuilt);

  CrawlState crawl;
  reader.store.ReadConfigFile(package, nullptr, crawl);
  EXPECT_EQ(reader.store.ResumeList().size(), c.firstReadSessions);
  EXPECT_EQ(crawl.FirstUpdateStopDate, c.firstReadFirstStop);
  EXPECT_EQ(crawl.LastUpdateStopDate, 1'700'000'600);
  EXPECT_EQ(reader.store.Settings().IndexedLocations.size(), 1u);

  reader.store.ResumeList().clear();
  reader.store.ReadConfigFile(package, nullptr, crawl);
  EXPECT_EQ(reader.store.ResumeList().size(), 1u);
  EXPECT_EQ(crawl.FirstUpdateStopDate, 1'600'000'000);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreRebuild,
                         ::testing::Values(RebuildCase{"Start", false, 1, 1'600'000'000},
                                           RebuildCase{"Rebuild", true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SettingsStoreTest, AFailedWriteIsLoggedAndReportedAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string package = WriteConfigWithQueue(folder);
  const std::string before = ReadWholeFile(package + "/Config");

  LoggedStore writer;
  IndexerFiles::FailNextMoveForTest();
  EXPECT_FALSE(writer.store.WriteConfigFile(package, true, CrawlState()));
  EXPECT_EQ(writer.places, std::vector<std::string>{"WriteConfigFile"});
  EXPECT_EQ(ReadWholeFile(package + "/Config"), before);
}

namespace {
XMLTree ClientSettings(const char* marker) {
  XMLTree settings(mxmlNewElement(MXML_NO_PARENT, "IndexSettings"));
  XMLHelper::AddString(settings.get(), "Marker", marker);
  return settings;
}

std::string CachedMarker(IndexerSettingsStore& store) {
  const XMLTree cached = store.CopySettingsNode();
  std::string marker;
  XMLHelper::GetString(cached.get(), "Marker", marker);
  return marker;
}
}  // namespace

// Two writes sent back to back: the indexer thread handling the first must not put the
// settings of that first write back into the cache while the second one waits, or a client
// reading its settings in between edits stale ones and its next write loses the second.
TEST(SettingsStoreTest, TheCacheKeepsTheLatestClientWriteUntilTheIndexerHandledIt) {
  LoggedStore s;
  s.store.PrepareGetSettings();
  EXPECT_EQ(CachedMarker(s.store), "");

  s.store.ReplaceSettingsNodeByCopy(ClientSettings("first").get());
  s.store.ReplaceSettingsNodeByCopy(ClientSettings("second").get());
  EXPECT_EQ(CachedMarker(s.store), "second");

  // The first write handled: the live settings are the first's, the second still waits.
  s.store.ClientWriteHandled();
  s.store.PrepareGetSettings();
  EXPECT_EQ(CachedMarker(s.store), "second");

  // A write with no settings in it still waits its turn; meanwhile definitions or state
  // changes on the indexer thread publish nothing.
  XMLTree empty(mxmlNewElement(MXML_NO_PARENT, "SetSettings"));
  s.store.ReplaceSettingsNodeByCopy(empty.get());
  s.store.ClientWriteHandled();
  s.store.PrepareGetSettings();
  EXPECT_EQ(CachedMarker(s.store), "second");

  // Both handled: the cache follows the live settings again.
  IndexedLocation& data = s.store.Settings().IndexedLocations.emplace_back();
  LocationRecords::LocationForPath(u"/Data", 0xFFF9FFFF, 2, false, data);
  s.store.ClientWriteHandled();
  s.store.PrepareGetSettings();
  EXPECT_EQ(CachedMarker(s.store), "");
  const XMLTree cached = s.store.CopySettingsNode();
  EXPECT_NE(mxmlFindElement(cached.get(), cached.get(), "IndexedLocations", nullptr, nullptr,
                            MXML_DESCEND),
            nullptr);
  // More handled writes than sent ones never stop the cache from following.
  s.store.ClientWriteHandled();
  s.store.Settings().IndexedLocations.clear();
  s.store.PrepareGetSettings();
  EXPECT_EQ(CachedMarker(s.store), "");
}
