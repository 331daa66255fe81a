// The admin commands on the crawl queue of an indexer on a fresh index: "UpdatePath" and its
// markers, "SetSettings" that adds or disables a location, and a content request whose
// extraction failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/IndexSettingsXML.h"
#include "core/LocationRecords.h"
#include "tests/QueueIndexer.h"

using queuetest::QueueIndexer;
using queuetest::ReadWholeFile;

namespace {

// Runs one admin command (no client: no reply) through the action handler.
std::string Admin(QueueIndexer& q, mxml_node_t* command) {
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kActionAdminCommand;
  action.tree.reset(command);
  std::string label;
  bool goOn = false;
  q.indexer.HandleAction(action, label, goOn);
  return label;
}

std::vector<int> Kinds(QueueIndexer& q) {
  std::vector<int> kinds;
  for (const auto& element : q.indexer.Parts().queue.CrawlerQueue()) kinds.push_back(element.Kind);
  return kinds;
}

Indexer::IndexedLocation Location(const char16_t* path, bool enabled = true) {
  Indexer::IndexedLocation location;
  LocationRecords::LocationForPath(path, 0xFFFFF, 2, false, location);
  location.Enabled = enabled;
  location.CustomLocationVersion = 1;  // the kinds as given, as every location read back has
  return location;
}

// <SetSettings> with the settings of `q` whose locations are replaced by `locations`.
mxml_node_t* SetSettings(QueueIndexer& q, const std::vector<Indexer::IndexedLocation>& locations) {
  Indexer::IndexSettings settings = q.indexer.Settings();
  settings.IndexedLocations = locations;
  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "SetSettings");
  mxmlAdd(command, MXML_ADD_AFTER, MXML_ADD_TO_PARENT,
          IndexSettingsXML::ExportSettings(settings, false).release());
  return command;
}

struct Tree {
  mxml_node_t* tree;
  ~Tree() { mxmlDelete(tree); }
};

}  // namespace

struct UpdatePathCase {
  const char* name;
  int32_t flagsField;   // "IndexInvisibleFlags"; -1 absent
  int32_t boolField;    // "IndexInvisible": -1 absent, 0 false, 1 true
  int32_t kindsField;   // "IndexedFileKinds"; -1 absent
  int32_t invisibleFlags;
  uint32_t fileKinds;
};

class UpdatePathTest : public ::testing::TestWithParam<UpdatePathCase> {};

TEST_P(UpdatePathTest, OneSessionOfThePathBetweenMarkersThatPruneThePath) {
  const UpdatePathCase& c = GetParam();
  QueueIndexer q;
  const size_t before = q.indexer.Parts().queue.CrawlerQueue().size();
  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "UpdatePath");
  XMLHelper::AddString(command, "Path", std::string(queuetest::kDocs) + "/sub");
  if (c.flagsField >= 0) XMLHelper::AddInt(command, "IndexInvisibleFlags", c.flagsField);
  if (c.boolField >= 0) XMLHelper::AddBool(command, "IndexInvisible", c.boolField == 1);
  if (c.kindsField >= 0) XMLHelper::AddInt(command, "IndexedFileKinds", c.kindsField);
  EXPECT_EQ(Admin(q, command), "kActionAdminCommand UpdatePath");
  const auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  ASSERT_EQ(queue.size(), before + 3);
  EXPECT_EQ(queue[before].Kind, 0);
  const auto& session = queue[before + 1];
  EXPECT_EQ(session.Kind, 1);
  EXPECT_EQ(session.Location.Path, u"/home/u/docs/sub");
  EXPECT_EQ(session.PathFlags, 0);
  EXPECT_EQ(session.Phase, Indexer::kPhaseUpdate);
  EXPECT_EQ(session.Location.IndexInvisibleFlags, c.invisibleFlags);
  EXPECT_EQ(session.Location.FileTypes, c.fileKinds);
  EXPECT_EQ(queue[before + 2].Kind, 2);
  EXPECT_EQ(queue[before + 2].PrunePath, u"/home/u/docs/sub");
}

INSTANTIATE_TEST_SUITE_P(
    Flags, UpdatePathTest,
    ::testing::Values(UpdatePathCase{"none", -1, -1, -1, 2, 0xFFFFFFFFu},
                      UpdatePathCase{"invisible", -1, 1, -1, 31, 0xFFFFFFFFu},
                      UpdatePathCase{"not_invisible", -1, 0, -1, 2, 0xFFFFFFFFu},
                      UpdatePathCase{"flags_win", 6, 1, -1, 6, 0xFFFFFFFFu},
                      UpdatePathCase{"kinds", -1, -1, 1024, 2, 1024u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdatePathTest, IgnoredFoldersGoWithTheSessionAndNoPathQueuesNothing) {
  QueueIndexer q;
  const std::vector<int> before = Kinds(q);
  Admin(q, mxmlNewElement(MXML_NO_PARENT, "UpdatePath"));
  EXPECT_EQ(Kinds(q), before);

  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "UpdatePath");
  XMLHelper::AddString(command, "Path", "/home/u/other");
  mxml_node_t* ignored = XMLHelper::AddElement(command, "IgnoredFolders");
  XMLHelper::AddString(ignored, "Path", "/home/u/other/cache");
  XMLHelper::AddString(ignored, "Path", "/home/u/other/tmp");
  Admin(q, command);
  const auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  ASSERT_GE(queue.size(), 2u);
  EXPECT_EQ(queue[queue.size() - 2].Location.IgnoredFolders,
            (std::vector<std::u16string>{u"/home/u/other/cache", u"/home/u/other/tmp"}));
}

TEST(SetSettingsTest, ANewLocationIsQueuedAloneAndDisablingOneRestartsTheUpdate) {
  QueueIndexer q;
  const Indexer::IndexedLocation docs = Location(u"/home/u/docs");
  q.indexer.Settings().IndexedLocations = {docs};
  const size_t before = q.indexer.Parts().queue.CrawlerQueue().size();

  // Only a new enabled location: one session of it, phase 1, every path flag; no restart.
  Tree adding{SetSettings(q, {docs, Location(u"/home/u/more")})};
  ASSERT_TRUE(q.indexer.HandleSetSettings(adding.tree));
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), before + 1);
  const auto& added = q.indexer.Parts().queue.CrawlerQueue().back();
  EXPECT_EQ(added.Location.Path, u"/home/u/more");
  EXPECT_EQ(added.PathFlags, 15);
  EXPECT_EQ(added.Phase, Indexer::kPhaseFileNames);
  EXPECT_TRUE(added.FirstOfUpdate);
  EXPECT_EQ(q.Log().find("Settings changed; abort indexing"), std::string::npos);
  EXPECT_EQ(q.indexer.Settings().IndexedLocations.size(), 2u);

  // The running location disabled: its walk is aborted, the queue emptied, a full update
  // of what stays enabled queued.
  Tree disabling{SetSettings(q, {Location(u"/home/u/docs", false), Location(u"/home/u/more")})};
  ASSERT_TRUE(q.indexer.HandleSetSettings(disabling.tree));
  EXPECT_NE(q.Log().find("Settings changed; abort indexing\n"), std::string::npos) << q.Log();
  EXPECT_NE(std::find(q.crawlerCommands.begin(), q.crawlerCommands.end(), "AbortCrawling"),
            q.crawlerCommands.end());
  std::vector<std::u16string> sessions;
  for (size_t i = 1; i < q.indexer.Parts().queue.CrawlerQueue().size(); ++i) {
    const auto& element = q.indexer.Parts().queue.CrawlerQueue()[i];
    if (element.Kind == 1) sessions.push_back(element.Location.Path);
  }
  EXPECT_EQ(sessions, (std::vector<std::u16string>{u"/home/u/more"}));

  // Settings without a list of locations change nothing.
  const std::string config = ReadWholeFile(q.indexer.Parts().launch.IndexPath + "/Config");
  mxml_node_t* damaged = XMLHelper::LoadXMLText("<SetSettings><IndexSettings/></SetSettings>");
  mxml_node_t* element = XMLHelper::GetRootElement(damaged);
  EXPECT_FALSE(q.indexer.HandleSetSettings(element));
  mxmlDelete(damaged);
  EXPECT_EQ(q.indexer.Settings().IndexedLocations.size(), 2u);
  EXPECT_EQ(ReadWholeFile(q.indexer.Parts().launch.IndexPath + "/Config"), config);
}

TEST(ContentQueryTest, AFailedExtractionStillAnswersTheWaitingRequest) {
  QueueIndexer q;
  Indexer::ContentQuery waiting;
  waiting.Tag = 4;
  waiting.Path = QueueIndexer::Path("broken.pdf");
  q.indexer.Parts().extraction.AddContentQuery(waiting);
  q.Blacklist("broken.pdf");
  EXPECT_TRUE(q.indexer.Parts().extraction.ContentQueries().empty());
}

namespace {

mxml_node_t* UpdatePathCommand(const char* path, int32_t kinds = -1) {
  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "UpdatePath");
  XMLHelper::AddString(command, "Path", path);
  if (kinds >= 0) XMLHelper::AddInt(command, "IndexedFileKinds", kinds);
  return command;
}

}  // namespace

// A burst of path updates is one frame while it waits: the paths after the first join its
// session and its end marker (once each); a path walked with other settings, or one that
// arrives after the frame started, makes a frame of its own.
TEST(UpdatePathTest, PathsQueuedTogetherShareOneFrameUntilItStarts) {
  QueueIndexer q;
  auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  const size_t before = queue.size();
  for (const char* path : {"/home/u/a", "/home/u/b", "/home/u/c/d", "/home/u/b"})
    Admin(q, UpdatePathCommand(path));
  ASSERT_EQ(queue.size(), before + 3);
  const std::vector<std::u16string> more{u"/home/u/b", u"/home/u/c/d"};
  EXPECT_EQ(queue[before + 1].Location.Path, u"/home/u/a");
  EXPECT_EQ(queue[before + 1].MorePaths, more);
  EXPECT_EQ(queue[before + 2].PrunePath, u"/home/u/a");
  EXPECT_EQ(queue[before + 2].MorePaths, more);

  Admin(q, UpdatePathCommand("/home/u/names", 1024));
  ASSERT_EQ(queue.size(), before + 6);
  EXPECT_EQ(queue[before + 4].Location.FileTypes, 1024u);
  EXPECT_TRUE(queue[before + 4].MorePaths.empty());

  // The frame that has started (its start marker taken off) takes no more paths.
  queue.erase(queue.begin(), queue.begin() + long(before + 4));
  Admin(q, UpdatePathCommand("/home/u/late", 1024));
  ASSERT_EQ(queue.size(), 5u);
  EXPECT_TRUE(queue[0].MorePaths.empty());
  EXPECT_EQ(queue[3].Location.Path, u"/home/u/late");

  // Config keeps every merged path as an update of its own, so none is lost to a restart.
  Admin(q, UpdatePathCommand("/home/u/later", 1024));
  q.indexer.WriteConfigFile(true);
  const std::string config = ReadWholeFile(q.indexer.Parts().launch.IndexPath + "/Config");
  for (const char* path : {"/home/u/names", "/home/u/late", "/home/u/later"})
    EXPECT_NE(config.find(path), std::string::npos) << path;
}
