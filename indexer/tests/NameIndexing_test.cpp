// Updates at launch of a real QVFileIndexer driving the real QVFileCrawler over folders of
// files that are not extractable: their names become searchable through the query port, an
// unchanged update adds and removes nothing, a deleted file's document goes.
#include <mxml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "main/Indexer.h"
#include "tests/support/IndexerLauncher.h"
#include "core/LocationRecords.h"
#include "tests/support/QuorvalTestClient.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::QuorvalTestClient;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

const std::string kCrawler = std::string(QUORVAL_BIN_DIR) + "/QVFileCrawler";
// The same key goes to the indexer as a launch parameter and into the Login command; the login
// depends on the two being equal.
const char* kLoginKey = "name-index-key";

// The search resumes one character after each hit, so overlapping occurrences count too.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Calls read() afresh every 50 ms, because the log grows while the indexer runs. More occurrences
// than asked for also succeed; false means the time ran out.
template <typename Read>
bool WaitForCount(Read read, const std::string& part, size_t times, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Count(read(), part) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Owns one received reply, so that the early returns in Login and Search free it as well. It holds
// null when nothing was received.
struct Tree {
  mxml_node_t* tree = nullptr;
  explicit Tree(mxml_node_t* t) : tree(t) {}
  ~Tree() {
    if (tree) mxmlDelete(tree);
  }
};

// One indexer over an index with two locations, started again for each update.
struct NameIndex {
  // Must stay the first member: the paths below are built from it in declaration order, and it is
  // destroyed after them.
  TempFolder folder;
  std::string package = folder.Join("Names.qvindex");
  std::string first = folder.Join("first"), second = folder.Join("second");

  NameIndex() {
    ::mkdir(first.c_str(), 0755);
    ::mkdir(second.c_str(), 0755);
    // These 24 bytes matter: the third update compares the stored size after the file has grown.
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // an indexer starts.
    std::ofstream(first + "/walrus.zzq") << "not a text anybody reads";
    std::ofstream(first + "/penguin.zzq") << "neither";
    std::ofstream(second + "/narwhal.zzq") << "nor this";
    // This Indexer only writes the Config file that names the two locations; the updates
    // themselves run in separate processes on the same package.
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = package;
    // Copying the path byte by byte into UTF-16 is right only for ASCII paths.
    for (const std::string& path : {first, second}) {
      Indexer::IndexedLocation location;
      // Only bit 10 of the kinds: no contents phase follows the names.
      LocationRecords::LocationForPath(std::u16string(path.begin(), path.end()), 0x400, 2, false,
                               location);
      writer.Settings().IndexedLocations.push_back(location);
    }
    writer.WriteConfigFile(false);
  }
  std::string Log() const { return ReadWholeFile(package + "/QuorvalIndexer.log"); }
};

// A running update at launch; the log text written before it started is cut off.
struct UpdateRun {
  NameIndex& index;
  IndexerLauncher launcher;
  // Taken before the launcher starts, so that whatever this run logs lies behind it. The runs
  // share one log file, and without the offset a wait could be satisfied by lines of an earlier
  // update.
  size_t logStart;
  uint16_t queryPort = 0;
  QuorvalTestClient client;

  explicit UpdateRun(NameIndex& i) : index(i), logStart(i.Log().size()) {
    IndexerParams params;
    params.crawlerPath = kCrawler;
    params.extractorCount = "2";
    params.indexPath = index.package;
    params.updateAtLaunch = "1";
    params.indexID = "5";
    params.localLoginKey = kLoginKey;
    // EXPECT rather than ASSERT, because the fatal macros return from the function and do not
    // compile in a constructor. After a failed start queryPort stays 0 and the test goes on to its
    // own assertions.
    EXPECT_TRUE(launcher.Start(params));
    auto results = launcher.WaitForResults(20);
    EXPECT_TRUE(results.has_value());
    if (results) queryPort = results->queryPort;
  }
  // Runs at the end of each update's block and waits for the process to exit, so the next update
  // does not meet the previous indexer on the same package. A nonzero exit status or 20 seconds
  // without an exit fails the test.
  ~UpdateRun() {
    client.Close();
    launcher.Terminate();
    EXPECT_EQ(launcher.WaitForExit(20), 0);
  }
  std::string Log() const {
    const std::string all = index.Log();
    // substr throws when the offset is past the end, so a log shorter than before yields an empty
    // text instead.
    return all.size() > logStart ? all.substr(logStart) : std::string();
  }
  // Both location sessions ended with their commit.
  bool WaitForUpdateEnd() {
    // One such line is expected for each of the two locations. The capital D matters: the removal
    // of orphans ends with "...done!", which this does not count.
    return WaitForCount([this] { return Log(); }, "...Done\n", 2, 30);
  }
  bool Login() {
    if (!client.Open(queryPort)) return false;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* login = XMLHelper::AddElement(root, "Login");
    XMLHelper::AddInt(login, "Tag", 1);
    XMLHelper::AddString(login, "LocalLoginKey", kLoginKey);
    client.Send(root);
    // Other replies may arrive before the login's, so up to five are read. An empty "Error" text
    // counts as success just like "0".
    for (int i = 0; i < 5; ++i) {
      Tree reply(client.Receive(10));
      if (!reply.tree) return false;
      if (QuorvalTestClient::Find(reply.tree, "LoginResult")) {
        return QuorvalTestClient::Text(reply.tree, "Error") == "" ||
               QuorvalTestClient::Text(reply.tree, "Error") == "0";
      }
    }
    return false;
  }
  // The paths of the documents a search for `word` finds (with their stored sizes).
  std::vector<std::string> Search(const char* word, std::vector<std::string>* sizes = nullptr) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 7);
    XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
    client.Send(root);
    std::vector<std::string> paths;
    // Replies without "FoundDocuments" are skipped; the first one that has it ends the loop, even
    // with no documents in it. An empty result can therefore also mean that no reply came, so an
    // expected miss proves something only beside a search that finds its file.
    for (int i = 0; i < 10; ++i) {
      Tree reply(client.Receive(10));
      if (!reply.tree) break;
      mxml_node_t* found = QuorvalTestClient::Find(reply.tree, "FoundDocuments");
      if (!found) continue;
      for (mxml_node_t* c = mxmlGetFirstChild(found); c; c = mxmlGetNextSibling(c)) {
        // The type is tested first because siblings can be text nodes, for which mxmlGetElement
        // returns null, and a std::string must not be built from null.
        if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == "Document") {
          paths.push_back(QuorvalTestClient::Text(c, "Path"));
          if (sizes) sizes->push_back(QuorvalTestClient::Text(c, "Size"));
        }
      }
      break;
    }
    return paths;
  }
};

TEST(NameIndexing, UpdatesMakeFileNamesSearchableKeepUnchangedFilesAndDropDeletedOnes) {
  NameIndex index;
  {  // first update: every name enters the index, session after session
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForUpdateEnd()) << run.Log();
    const std::string log = run.Log();
    // The last 0 is the tens digit of the seconds, so the location has to finish in under ten
    // seconds: 00:00:07 matches, 00:00:12 does not.
    const size_t firstDone = log.find("Indexing done for location in 00:00:0");
    ASSERT_NE(firstDone, std::string::npos) << log;
    EXPECT_NE(log.find(" seconds)\n", firstDone), std::string::npos);
    const size_t committing = log.find("Committing...\n", firstDone);
    ASSERT_NE(committing, std::string::npos) << log;
    EXPECT_LT(committing, log.find("...Done\n", firstDone));
    // The second location starts only after the first ended.
    EXPECT_GT(log.find("for location : " + index.second), firstDone) << log;
    ASSERT_TRUE(run.Login());
    const auto walrus = run.Search("walrus");
    ASSERT_EQ(walrus.size(), 1u) << log;
    EXPECT_EQ(walrus[0], index.first + "/walrus.zzq");
    EXPECT_EQ(run.Search("narwhal").size(), 1u);
    const std::string config = ReadWholeFile(index.package + "/Config");
    EXPECT_NE(config.find("<NumberOfItems>"), std::string::npos) << config;
  }
  std::string countsAfterFirst;
  {  // second update, nothing changed: nothing is removed, nothing added
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForUpdateEnd()) << run.Log();
    // Orphans are removed after the location sessions, so the end of the update alone does not
    // mean that the removal lines are in the log yet.
    ASSERT_TRUE(WaitForCount([&] { return run.Log(); }, "...done!\n", 1, 20)) << run.Log();
    const std::string log = run.Log();
    const size_t removing = log.find("Removing 0 orphan documents (");
    ASSERT_NE(removing, std::string::npos) << log;
    // No document was replaced: the engine counts no deleted one.
    EXPECT_NE(log.find("numberOfDeletedDocs=0,", removing), std::string::npos) << log;
    ASSERT_TRUE(run.Login());
    EXPECT_EQ(run.Search("walrus").size(), 1u);
    EXPECT_EQ(run.Search("penguin").size(), 1u);
  }
  // Both changes are made while no indexer runs, so the third launch is the first to see them.
  ASSERT_EQ(::unlink((index.first + "/penguin.zzq").c_str()), 0);
  std::ofstream(index.first + "/walrus.zzq", std::ios::app) << " and a longer tail";
  {  // third update: the deleted file's document goes, the others stay; a grown file keeps
     // its document with the new size
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForUpdateEnd()) << run.Log();
    ASSERT_TRUE(WaitForCount([&] { return run.Log(); }, "...done!\n", 1, 20)) << run.Log();
    const std::string log = run.Log();
    const size_t removing = log.find("Removing 1 orphan documents (");
    ASSERT_NE(removing, std::string::npos) << log;
    // The grown file's record was rewritten in place, not replaced.
    EXPECT_NE(log.find("numberOfDeletedDocs=0,", removing), std::string::npos) << log;
    EXPECT_NE(log.find("...done!\n", removing), std::string::npos);
    ASSERT_TRUE(run.Login());
    EXPECT_TRUE(run.Search("penguin").empty());
    std::vector<std::string> sizes;
    ASSERT_EQ(run.Search("walrus", &sizes).size(), 1u);
    // 24 bytes written at first and 18 appended make 42.
    EXPECT_EQ(sizes[0], std::to_string(std::string("not a text anybody reads and a longer tail").size()));
    EXPECT_EQ(run.Search("narwhal").size(), 1u);
  }
}

}  // namespace

namespace {

// "PrivilegeError" results through the action handler of an indexer without engine.
struct PrivilegeCase {
  const char* name;
  // A null entry stands for a result without a "Path" child.
  std::vector<const char*> paths;  // reported in this order
  std::vector<std::string> recorded;
};

class PrivilegeErrors : public ::testing::TestWithParam<PrivilegeCase> {};

TEST_P(PrivilegeErrors, AreRecordedOnceAndSystemTemporaryFoldersNever) {
  const PrivilegeCase& c = GetParam();
  TempFolder folder;
  Indexer indexer("/opt/q/QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = folder.Join("Priv.qvindex");
  ::mkdir(indexer.Parts().launch.IndexPath.c_str(), 0755);
  for (const char* path : c.paths) {
    IndexerAction::Action action;
    action.kind = IndexerAction::Kind::kActionCrawlerResult;
    action.tree.reset(mxmlNewElement(MXML_NO_PARENT, "PrivilegeError"));
    if (path) XMLHelper::AddString(action.tree.get(), "Path", path);
    std::string label;
    bool goOn = false;
    indexer.HandleAction(action, label, goOn);
    // The label is the same whether or not the path is recorded, so it says nothing about the
    // outcome.
    EXPECT_EQ(label, "kActionCrawlerResult PrivilegeError");
  }
  // Comparing whole vectors checks the order of the reports and that a repeated path is listed
  // once.
  EXPECT_EQ(indexer.Parts().settingsStore.State().PathsHavingPrivilegeError, c.recorded);
  // Nothing else here writes Config, so finding the path in it shows that handling the action
  // saved the settings. The guard also keeps front() off an empty vector.
  if (!c.recorded.empty()) {
    const std::string config = ReadWholeFile(indexer.Parts().launch.IndexPath + "/Config");
    EXPECT_NE(config.find(c.recorded.front()), std::string::npos) << config;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivilegeErrors,
    ::testing::Values(
        PrivilegeCase{"once", {"/home/u/secret", "/home/u/secret"}, {"/home/u/secret"}},
        PrivilegeCase{"two", {"/home/u/a", "/home/u/b"}, {"/home/u/a", "/home/u/b"}},
        PrivilegeCase{"system_temporary", {"/private/var/folders/x"}, {}},
        PrivilegeCase{"no_path", {nullptr}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
