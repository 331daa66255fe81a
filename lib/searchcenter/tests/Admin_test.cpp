// The administration side of the engine: progress from "IndexStatus", command results, the
// collection's settings sent back to a real indexer, changed paths, failed and refused
// commands, the local server's settings with its encryption password, and its files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "CollectionState.h"
#include "EngineTestSupport.h"
#include "ScriptedServer.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CThread.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/EngineErrors.h"
#include "testsupport/TempFolder.h"

namespace QP = QuorvalProtocol;
using enginetest::BinPath;
using enginetest::Engine;
using enginetest::SourceEvent;
using enginetest::TestIndexer;

namespace {

XMLTree Parse(const std::string& text) { return AdoptXMLTree(XMLHelper::LoadXMLText(text)); }

// Searches the events the engine has delivered so far, in order, and returns the first source that
// fits. A null name accepts any source of the kind; a source whose event has not been taken yet is
// not found.
QVSourceRef FindSource(Engine& engine, int32_t kind, const char* name = nullptr) {
  for (const SourceEvent& e : engine.seen) {
    if (e.kind == kind && (!name || e.name == name)) return e.source;
  }
  return nullptr;
}

// Passes a missing index on as a null collection, so a test can check the result once instead of
// asking for infos on a null source.
QVCollectionRef CollectionOf(Engine& engine, QVSourceRef index) {
  return index ? engine.Infos(index).collection : nullptr;
}

// Connects to a peer on `port` and waits until it is available; the index source, or null.
QVSourceRef Connect(Engine& engine, uint16_t port, const char* user, const char* password,
                    bool admin) {
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", port, false, false, nullptr);
  // Without a user no login is set at all, which suits a peer that asks for none.
  if (user) QVSetSourceLogin(server, user, password, "", false);
  QVConnectSource(server, 0, admin);
  QVSourceRef index = nullptr;
  // The index source is not known beforehand: it turns up through an event once the server has
  // told its index. Each pass therefore drains first, then looks for the source, then checks its
  // availability.
  engine.WaitFor([&] {
    engine.Drain();
    index = FindSource(engine, kQVSourceKindIndex);
    return index && engine.Infos(index).availability == kQVAvailabilityAvailable;
  });
  return index;
}

// A peer that logs the engine in with administrator rights (admin: as asked), then answers
// every admin command through `answer` (which fills the result and tells its success). The
// names of the admin commands it got go to `commands`.
struct AdminPeer {
  using Answer = std::function<bool(const std::string& name, mxml_node_t* result)>;
  // The script plays one connection in the fixed order of the protocol: greeting, index info, a
  // login if one is asked for, then admin commands until the connection gives no more documents.
  // Each reply carries the tag of the command it answers.
  AdminPeer(int32_t loginType, bool admin, Answer answer)
      : server([this, loginType, admin, answer](CNetConnection& c) {
          ScriptedServer::Greet(c);
          mxml_node_t* command = nullptr;
          XMLTree query = ScriptedServer::ReadQuery(c, QP::getIndexInfo, &command);
          int32_t tag = 0;
          XMLHelper::GetInt(command, QP::tag, tag);
          ScriptedServer::AnswerIndexInfo(c, tag, loginType, "challenge");
          // With kLoginTypeNone no login query is awaited; reading one here would swallow the
          // first document meant for the loop below.
          if (loginType != QP::kLoginTypeNone) {
            query = ScriptedServer::ReadQuery(c, QP::login, &command);
            // The login has a tag of its own, so it is read again; a reply with the index info's
            // tag would answer the wrong query.
            XMLHelper::GetInt(command, QP::tag, tag);
            XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
            mxml_node_t* result = XMLHelper::AddElement(reply.get(), QP::loginResult);
            XMLHelper::AddInt(result, QP::tag, tag);
            // Every login succeeds, whatever name and password came. Only the administrator flag
            // varies, as the test asked.
            XMLHelper::AddBool(result, QP::loginResultLogged, true);
            XMLHelper::AddBool(result, QP::loginResultAdmin, admin);
            ScriptedServer::SendDocument(c, std::move(reply));
          }
          // A null tree ends the script. Documents other than admin ones are passed over without
          // an answer.
          while (XMLTree document = ScriptedServer::ReadDocument(c)) {
            if (std::string(mxmlGetElement(document.get())) != QP::quorvalAdmin) continue;
            // One admin document may hold several commands, and each gets a result document of its
            // own.
            for (mxml_node_t* child = XMLHelper::GetElement(document.get(), nullptr); child;
                 child = mxmlGetNextSibling(child)) {
              // Text between the elements is a node too and has no element name, so it must be
              // skipped before the name is made into a string.
              if (mxmlGetType(child) != MXML_ELEMENT) continue;
              const std::string name = mxmlGetElement(child);
              {
                // The lock covers only the list, not the answer or the sending. The name goes in
                // before the reply leaves, so a test that has seen a command's result also finds
                // the command in Commands().
                std::lock_guard<std::mutex> lock(mutex);
                commands.push_back(name);
              }
              XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalAdminResult));
              mxml_node_t* result = XMLHelper::AddElement(reply.get(), QP::result);
              int32_t commandTag = 0;
              XMLHelper::GetInt(child, QP::commandTag, commandTag);
              XMLHelper::AddInt(result, QP::resultTag, commandTag);
              // The callback adds its content to the result element first, then its return value
              // becomes the success flag. A callback that returns false thus still sends a result,
              // only a failed one.
              const bool success = answer(name, result);
              XMLHelper::AddBool(result, QP::resultSuccess, success);
              ScriptedServer::SendDocument(c, std::move(reply));
            }
          }
        }) {}
  // Hands out a copy made under the lock, so the test can search it while the script goes on
  // adding names.
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex);
    return commands;
  }
  // The mutex and the list stand before the server on purpose: members are built in order and
  // destroyed in reverse, so both exist for as long as the server's script can use them.
  std::mutex mutex;
  std::vector<std::string> commands;
  ScriptedServer server;
};

// Adds a status tree as a peer would send it. The task is fixed at 0, and the other figures come
// back in the progress record as state, done, total and remaining seconds.
void AddStatus(mxml_node_t* result, int32_t status, int32_t done, int32_t total,
               int32_t remaining) {
  mxml_node_t* tree = XMLHelper::AddElement(result, QP::indexStatus);
  XMLHelper::AddInt(tree, QP::statusStatus, status);
  XMLHelper::AddInt(tree, QP::statusTask, 0);
  XMLHelper::AddInt(tree, QP::statusItemsDone, done);
  XMLHelper::AddInt(tree, QP::statusItemsTotal, total);
  XMLHelper::AddInt(tree, QP::statusTimeRemaining, remaining);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each call also sends a new status request, while the count comes from the last status read.
// Called again and again in a wait, it therefore catches up with the indexer; a single call may be
// one status behind.
int32_t DocumentCount(QVCollectionRef collection) {
  QVIndexingProgress progress;
  QVGetIndexingProgress(collection, &progress);
  return progress.documentCount;
}

}  // namespace

TEST(AdminCommands, NullHandlesAreRefused) {
  Engine engine;
  const std::function<void()> calls[] = {
      [] {
        QVIndexingProgress p;
        QVGetIndexingProgress(nullptr, &p);
      },
      [] { QVGetServerSettings(nullptr); },
      [] { QVRequestSourceLog(nullptr, "QuorvalIndexer.log", 1000); },
      [] { QVServerGetFolderContents(nullptr, "/", 60); },
      [] { QVCollectionSettingsCountIndexedLocations(nullptr); },
      [] { QVUpdateIndex(nullptr); },
  };
  // Each call must throw, and the exception must carry the bad-handle level: a call that returns
  // is reported as answered, and some other engine error fails the check as well.
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "answered";
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(e.FindLevel(EngineErrors::kClass, EngineErrors::kBadHandle));
    }
  }
}

TEST(AdminProgress, StatusTreesGiveTheRecordsFigures) {
  struct Case {
    const char* status;
    int32_t state, subState, done, total, eligible, remaining, documents;
    size_t privilegePaths;
  };
  // The figures after each tree follow the order of the fields in Case. In the first row status
  // 201 with 10 of 40 items and 90 seconds gives 201, 0, 10, 40, 0, 90, 0, 0. Elements that are
  // absent must read as 0, and so must a remaining time of -1 and a status that is no number.
  const Case cases[] = {
      {"<IndexStatus><Status>201</Status><Task>0</Task><ItemsDone>10</ItemsDone>"
       "<ItemsTotal>40</ItemsTotal><TimeRemaining>90</TimeRemaining></IndexStatus>",
       201, 0, 10, 40, 0, 90, 0, 0},
      // Crawling: files found, and those whose contents come next.
      {"<IndexStatus><Status>200</Status><ItemsDone>7</ItemsDone>"
       "<ItemsNextPhase>5</ItemsNextPhase></IndexStatus>",
       200, 0, 7, 0, 5, 0, 0, 0},
      {"<IndexStatus><Status>202</Status><Task>1</Task></IndexStatus>", 202, 1, 0, 0, 0, 0, 0, 0},
      {"<IndexStatus><Status>203</Status><Task>2</Task><TimeRemaining>-1</TimeRemaining>"
       "</IndexStatus>",
       203, 2, 0, 0, 0, 0, 0, 0},
      {"<IndexStatus><Status>100</Status><DocumentCount>12</DocumentCount>"
       "<PathsHavingPrivilegeError><Path>/a</Path><Path>/b</Path></PathsHavingPrivilegeError>"
       "</IndexStatus>",
       100, 0, 0, 0, 0, 0, 12, 2},
      {"<IndexStatus><Status>x</Status></IndexStatus>", 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    XMLTree tree = Parse(c.status);
    QVIndexingProgress progress;
    // Goes straight from the parsed tree to the public record, with no engine or connection, so a
    // failure here lies in the reading of the status alone.
    ProgressFacts::FromStatus(XMLHelper::GetRootElement(tree.get())).Fill(progress);
    EXPECT_EQ(progress.state, c.state) << c.status;
    EXPECT_EQ(progress.subState, c.subState) << c.status;
    EXPECT_EQ(progress.done, c.done) << c.status;
    EXPECT_EQ(progress.total, c.total) << c.status;
    EXPECT_EQ(progress.eligible, c.eligible) << c.status;
    EXPECT_EQ(progress.remainingSeconds, c.remaining) << c.status;
    EXPECT_EQ(progress.documentCount, c.documents) << c.status;
    // The list is reached through a pointer, which must be set even when the status names no
    // paths; the row with /a and /b expects 2, the others 0.
    EXPECT_EQ(progress.strings->size(), c.privilegePaths) << c.status;
  }
}

TEST(AdminProgress, ScriptedStatusFillsAtOnceAndAnswersOnce) {
  std::atomic<bool> refuseSettings{false};
  // Status and settings get real content, and every other command succeeds empty, except
  // setSettings, which is answered with a failure.
  AdminPeer peer(QP::kLoginTypeUsers, true, [&](const std::string& name, mxml_node_t* result) {
    if (name == QP::getIndexStatus) {
      AddStatus(result, 201, 10, 40, 90);
      return true;
    }
    if (name == QP::getSettings) {
      mxml_node_t* settings = XMLHelper::AddElement(result, QP::indexSettings);
      XMLHelper::AddBool(settings, "StoreContents", true);
      XMLHelper::AddElement(settings, "IndexedLocations");
      return true;
    }
    return name != QP::setSettings;  // a refused change
  });
  Engine engine;
  QVSourceRef index = Connect(engine, peer.server.Port(), "ann", "pw", true);
  ASSERT_NE(index, nullptr);
  QVCollectionRef collection = CollectionOf(engine, index);
  ASSERT_NE(collection, nullptr);

  QVIndexingProgress first;
  // No status has been read yet at this point, so the record is not checked; the call serves to
  // fetch the status that the second call must find.
  const uint32_t firstTag = QVGetIndexingProgress(collection, &first);
  ASSERT_NE(firstTag, 0u);
  ASSERT_EQ(engine.WaitForResult(firstTag), 1);

  // The second call fills the record from the status just read, before any idle pass.
  QVIndexingProgress progress;
  const uint32_t tag = QVGetIndexingProgress(collection, &progress);
  EXPECT_NE(tag, firstTag);
  EXPECT_EQ(progress.state, 201);
  EXPECT_EQ(progress.done, 10);
  EXPECT_EQ(progress.total, 40);
  EXPECT_EQ(progress.remainingSeconds, 90);
  ASSERT_EQ(engine.WaitForResult(tag), 1);
  // The condition is never true, so this simply keeps the engine served for half a second and
  // gives a wrong second answer time to arrive before the count is taken again.
  engine.WaitFor([] { return false; }, 0.5);
  EXPECT_EQ(engine.WaitForResult(tag, 0.2), 1);  // exactly one answer
  for (const auto& r : engine.results) {
    // The list holds results of other commands too, such as the first progress request, so only
    // those with this tag are compared.
    if (r.tag != tag) continue;
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.collection, collection);
  }

  // Settings read, then a change the peer refuses: the result drains as failed.
  ASSERT_TRUE(QVGetCollectionSettingsWithTimeout(collection, 10));
  // True here can only come from the peer's scripted tree, which shows that the settings were
  // really read from its answer.
  EXPECT_TRUE(QVCollectionSettingsGetStoreContents(collection));
  const uint32_t setTag = QVSetCollectionSettings(collection);
  ASSERT_EQ(engine.WaitForResult(setTag), 1);
  // The last result belongs to setTag, because the wait ended as soon as it arrived and nothing
  // was asked after it.
  EXPECT_FALSE(engine.results.back().success);

  const std::vector<std::string> commands = peer.Commands();
  // Tells a refusal by the peer from one by the engine: the command must have reached the peer for
  // the failure above to be its answer.
  EXPECT_NE(std::find(commands.begin(), commands.end(), QP::setSettings), commands.end());
  EXPECT_TRUE(std::getenv("HOME") != nullptr);  // the test main's private home
}

TEST(AdminCommands, WithoutAdministratorRightsNothingIsSentAndTheResultFails) {
  // A real indexer, a user without administrator rights.
  TestIndexer indexer([](StarterSettingsFile& settings, const std::string& indexPath) {
    enginetest::AddUser(settings, indexPath, "ann", "right horse", false, true);
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  Engine engine;
  testsupport::TempFolder logs;
  QVSetLogPath(engine.center, logs.Join("engine.log").c_str());
  QVSourceRef index = Connect(engine, indexer.port, "ann", "right horse", false);
  ASSERT_NE(index, nullptr);
  // The login itself works and the index is available; only the administrator right is missing, so
  // the failures below are not those of a broken connection.
  EXPECT_EQ(engine.Infos(index).administrator, 0);
  QVCollectionRef collection = CollectionOf(engine, index);

  QVIndexingProgress progress;
  // The caller still gets a tag and one result for it, as with a command that was sent. Code that
  // waits for the tag therefore does not hang when the right is missing.
  const uint32_t tag = QVGetIndexingProgress(collection, &progress);
  ASSERT_EQ(engine.WaitForResult(tag), 1);
  EXPECT_FALSE(engine.results.back().success);
  const uint32_t settingsTag = QVGetCollectionSettings(collection);
  ASSERT_EQ(engine.WaitForResult(settingsTag), 1);
  EXPECT_FALSE(engine.results.back().success);
  // A change without a copy read first is refused by the engine itself.
  EXPECT_THROW(QVCollectionSettingsAddIndexedLocation(collection), HierarchicalException);
  // The engine is released before its log is read, so the search runs on a log to which the engine
  // adds nothing more.
  engine.Release();
  EXPECT_NE(ReadFile(logs.Join("engine.log")).find("not logged in as administrator"),
            std::string::npos);
}

TEST(AdminCommands, RealIndexerTakesNewLocationsAndChangedPaths) {
  testsupport::TempFolder folder;
  const std::string docs = folder.Join("docs");
  ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
  // The test learns the states by polling, so the build has to last over several polls; with a
  // handful of files the crawl could be over between two of them.
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(docs + "/note" + std::to_string(i) + ".txt")
        << "note number " << i << " about harbour lights and quiet engines\n";
  }
  Engine engine(30);
  QVSourceRef index = engine.LaunchLocal(BinPath("QVFileIndexer"), folder.Join("Admin.qvindex"));
  ASSERT_EQ(engine.launchError, kQVErrorNone);
  QVCollectionRef collection = QVGetUniqueCollection(engine.center);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection, CollectionOf(engine, index));
  ASSERT_TRUE(QVGetCollectionSettingsWithTimeout(collection, 20));

  // A location without a path is damaged settings: the indexer refuses them.
  int32_t k = QVCollectionSettingsAddIndexedLocation(collection);
  // The refused location stays in the engine's own copy of the settings, which is why the next
  // step can fill it in instead of adding another.
  const uint32_t refusedTag = QVSetCollectionSettings(collection);
  ASSERT_EQ(engine.WaitForResult(refusedTag), 1);
  EXPECT_FALSE(engine.results.back().success);

  // AddIndexedLocation gave the number of locations after adding, while the other calls count from
  // 0: with k at 1 the new location is number 0. The values -1, 2 and false are the ones looked
  // for when the settings are read back.
  QVCollectionSettingsIndexedLocationSetInfo(collection, k - 1, true, docs.c_str(), -1, 2, false);
  const uint32_t setTag = QVSetCollectionSettings(collection);
  // The state over the first build: names, contents, then idle with every file in.
  std::vector<int32_t> states;
  engine.WaitFor(
      [&] {
        QVIndexingProgress progress;
        QVGetIndexingProgress(collection, &progress);
        QVCollectionRef c;
        uint32_t t;
        uint8_t s;
        // Every poll above leaves a result of its own, and the answer to setTag comes among them.
        // They are taken here and kept in engine.results, or the later check for setTag would find
        // nothing.
        while (QVGetNextCollectionCommandResult(engine.center, &c, &t, &s)) {
          engine.results.push_back({c, t, s != 0});
        }
        // Only changes are noted, so polls that see 200, 200, 201 add just 200 and 201.
        if (states.empty() || states.back() != progress.state) states.push_back(progress.state);
        // The index may be idle before the build starts, so idle alone does not end the wait: a
        // second state must have been seen and all files counted.
        return states.size() > 1 && progress.state == 100 && progress.documentCount >= kFiles;
      },
      120);
  EXPECT_EQ(engine.WaitForResult(setTag), 1);
  for (const auto& r : engine.results) {
    if (r.tag == setTag) { EXPECT_TRUE(r.success); }
  }
  std::string seen;
  for (int32_t s : states) seen += std::to_string(s) + " ";
  // Each search starts where the one before it matched, so the order counts and not mere presence.
  // In "100 200 201 100 " the matches are at 4, 8 and 12; the idle state at the start is not taken
  // for the one at the end.
  const size_t names = seen.find("200 ");
  const size_t contents = seen.find("201 ", names == std::string::npos ? 0 : names);
  const size_t idle = seen.find("100 ", contents == std::string::npos ? 0 : contents);
  EXPECT_NE(names, std::string::npos) << seen;
  EXPECT_NE(contents, std::string::npos) << seen;
  EXPECT_NE(idle, std::string::npos) << seen;
  EXPECT_GE(DocumentCount(collection), kFiles);

  // The indexer's own copy now holds the enabled location.
  ASSERT_TRUE(QVGetCollectionSettingsWithTimeout(collection, 20));
  bool found = false;
  // The settings may hold other locations, so the new one is recognised by its path, not by its
  // position.
  for (int32_t i = 0; i < QVCollectionSettingsCountIndexedLocations(collection); ++i) {
    bool enabled = false;
    const char* path = nullptr;
    int32_t kinds = 0, invisible = 0;
    // The variables start with values other than those expected, so a call that returns true
    // without filling them fails the checks below.
    bool onlyNames = true;
    ASSERT_TRUE(QVCollectionSettingsIndexedLocationGetInfo(
        collection, i, &enabled, nullptr, nullptr, nullptr, nullptr, &path, nullptr, &kinds,
        &invisible, &onlyNames));
    if (path && docs == path) {
      found = true;
      EXPECT_TRUE(enabled);
      EXPECT_EQ(kinds, -1);
      EXPECT_EQ(invisible, 2);
      EXPECT_FALSE(onlyNames);
    }
  }
  EXPECT_TRUE(found);

  // A file that arrives under a covered folder is indexed after the path's update.
  const int32_t before = DocumentCount(collection);
  // The stream is a temporary and closes at the end of the statement, so the whole file is on disk
  // before the indexer is told of the change.
  std::ofstream(docs + "/arrival.txt") << "a late arrival about lighthouses\n";
  // The return value says whether a collection covers the path: true for the indexed folder, false
  // for a folder beside it and for a relative path.
  EXPECT_TRUE(QVUpdatePathForRelevantCollections(engine.center, nullptr, docs.c_str()));
  EXPECT_FALSE(
      QVUpdatePathForRelevantCollections(engine.center, nullptr, folder.Join("elsewhere").c_str()));
  EXPECT_FALSE(QVUpdatePathForRelevantCollections(engine.center, nullptr, "relative/docs"));
  // Exactly one more document is expected: the update goes over a folder whose 3000 notes are
  // already indexed, and none of them may be counted twice.
  EXPECT_TRUE(engine.WaitFor([&] { return DocumentCount(collection) == before + 1; }, 60))
      << DocumentCount(collection);

  // All local collections together: here the one index, idle again once the update is over.
  EXPECT_TRUE(engine.WaitFor(
      [&] {
        QVIndexingProgress all;
        QVGetSyntheticIndexingProgress(engine.center, &all, true);
        return all.state == 100 && all.documentCount == before + 1;
      },
      30));

  // Garbage documents: answered (these notes are far from garbage), the list then readable.
  std::vector<QVGarbageDocument> garbage{{"stale", 1.0f}};
  // Before any request there is no list to give, so the call returns false. The stale entry put in
  // beforehand must be gone after the later successful call, which proves that the list is
  // replaced and not added to.
  EXPECT_FALSE(QVGetGarbageDocuments(collection, &garbage));
  const uint32_t garbageTag = QVRequestGarbageDocuments(collection, 100);
  ASSERT_EQ(engine.WaitForResult(garbageTag), 1);
  EXPECT_TRUE(engine.results.back().success);
  EXPECT_TRUE(QVGetGarbageDocuments(collection, &garbage));
  EXPECT_TRUE(garbage.empty());

  // The package's logs are listed and read.
  std::vector<std::string> logs;
  ASSERT_TRUE(QVGetSourceLogList(index, &logs));
  ASSERT_NE(std::find(logs.begin(), logs.end(), "QuorvalIndexer.log"), logs.end());
  const uint32_t logTag = QVRequestSourceLog(index, "QuorvalIndexer.log", 4096);
  QVServerSettingsRef unused = nullptr;
  uint32_t serverTag = 0;
  // Asked for once and without waiting: for a local index the log is read during the request, so
  // its result is already in the queue.
  ASSERT_TRUE(QVGetNextServerCommandResult(engine.center, &unused, &serverTag));
  EXPECT_EQ(serverTag, logTag);
  int32_t total = 0;
  const char* text = nullptr;
  ASSERT_TRUE(QVGetSourceLog(index, &total, &text));
  EXPECT_GT(total, 0);
  // The last argument of the request limits the text that is kept, while total is reported
  // separately.
  EXPECT_LE(std::strlen(text), 4096u);
  // A name that climbs out of the log folder must give no text, and the log read just before must
  // not be handed out in its place.
  QVRequestSourceLog(index, "../../etc/passwd", 4096);
  EXPECT_FALSE(QVGetSourceLog(index, &total, &text));
}

namespace {

// A search center whose local server exists (its launch failed: no indexer is needed here).
struct LocalServer {
  // The launch is meant to fail, yet the attempt leaves a local server source with its settings.
  // If that source were missing, settings would stay null, which the tests check first.
  LocalServer() {
    engine.LaunchLocal(folder.Join("no-such-indexer"), folder.Join("Local.qvindex"));
    QVSourceRef server = FindSource(engine, kQVSourceKindServer, kQVLocalServerName);
    settings = server ? engine.Infos(server).serverSettings : nullptr;
  }
  // Returns the tag of the next server result, or 0 if none came within five seconds, so that
  // comparing it with the expected tag fails instead of hanging.
  uint32_t DrainServerResult() {
    QVServerSettingsRef ref = nullptr;
    uint32_t tag = 0;
    engine.WaitFor([&] { return QVGetNextServerCommandResult(engine.center, &ref, &tag); }, 5);
    return tag;
  }
  // The folder is declared before the engine and so outlives it: the engine is gone before the
  // folder that holds its index path is removed.
  testsupport::TempFolder folder;
  Engine engine;
  QVServerSettingsRef settings = nullptr;
};

}  // namespace

TEST(ServerSettings, EncryptionPasswordIsStoredEncipheredAndNeverLogged) {
  LocalServer local;
  ASSERT_NE(local.settings, nullptr);
  testsupport::TempFolder logs;
  QVSetLogPath(local.engine.center, logs.Join("engine.log").c_str());
  const std::string password = "horse battery staple 42";

  // The settings are edited in a copy held by the engine: read first, changed through the calls
  // below, and written to the file only by QVSaveServerSettings.
  const uint32_t readTag = QVGetServerSettings(local.settings);
  EXPECT_EQ(local.DrainServerResult(), readTag);
  const int32_t n =
      QVServerSettingsNewCollection(local.settings, "Secret", local.folder.Path().c_str());
  ASSERT_GE(n, 0);
  EXPECT_EQ(QVServerSettingsNewCollection(local.settings, "../escape", local.folder.Path().c_str()),
            -1);
  const char* name = nullptr;
  const char* location = nullptr;
  ASSERT_TRUE(QVServerSettingsGetCollectionNameAndLocation(local.settings, n, &name, &location));
  EXPECT_STREQ(name, "Secret");
  EXPECT_EQ(location, local.folder.Path());
  // The name just added already counts, though nothing has been saved yet, so the suggestion moves
  // on to "Secret 2".
  EXPECT_STREQ(QVServerSettingsMakeUniqueCollectionName(local.settings, "Secret"), "Secret 2");
  QVServerSettingsSetEncryptionPassword(local.settings, n, true, password.c_str());
  const uint32_t saveTag = QVSaveServerSettings(local.settings);
  EXPECT_EQ(local.DrainServerResult(), saveTag);

  const std::string path = StarterSettingsFile::DefaultPath();
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner and
  // nothing for anyone else, as the file holds password hashes and enciphered passwords.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(path).find(password), std::string::npos);
  StarterSettingsFile file;
  ASSERT_TRUE(file.Load(path));
  // The entry is found by the package's path, which is the chosen location plus the collection's
  // name and the .qvindex ending.
  const StarterSettingsFile::Source* source =
      file.FindSourceWithPath(local.folder.Join("Secret.qvindex"));
  ASSERT_NE(source, nullptr);
  // Under the user's own key: the pass phrase the programs carry does not open it.
  std::string stored = source->encryptionPassword;
  // With false as its first argument the call deciphers the string in place and tells whether that
  // worked. Here it must fail, and the same string must still open with the user's key on the next
  // line.
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored));
  const std::optional<std::string> opened = CCryptoServices::DecipherAtRest(stored);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, password);

  // Read again: encrypted; switched off: gone from the file.
  QVGetServerSettings(local.settings);
  bool encrypted = false;
  ASSERT_TRUE(QVServerSettingsGetEncryptionPassword(local.settings, n, &encrypted));
  EXPECT_TRUE(encrypted);
  QVServerSettingsSetEncryptionPassword(local.settings, n, false, "");
  QVSaveServerSettings(local.settings);
  // Looks for the element's name and not its content, since Save leaves the whole element out once
  // the password is empty.
  EXPECT_EQ(ReadFile(path).find("EncryptionPasswordAES256"), std::string::npos);

  // Deleting the collection with its files takes the package away, and nothing beside it.
  local.folder.WriteFile("Secret.qvindex/Config", "c");
  // This name begins with the package's full name, so a deletion that went by prefix instead of by
  // exact path would take it too and be noticed.
  local.folder.WriteFile("Secret.qvindex.keep", "k");
  QVGetServerSettings(local.settings);
  // No collection has the number 99; the call must return false and leave the real one alone,
  // which the next line then deletes.
  EXPECT_FALSE(QVServerSettingsDeleteCollection(local.settings, 99, true, 5));
  ASSERT_TRUE(QVServerSettingsDeleteCollection(local.settings, n, true, 5));
  QVSaveServerSettings(local.settings);
  EXPECT_NE(::access(local.folder.Join("Secret.qvindex").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFile(local.folder.Join("Secret.qvindex.keep")), "k");
  // The same object is loaded a second time. Load resets it first, so the deleted source cannot be
  // left over from the earlier read.
  ASSERT_TRUE(file.Load(path));
  EXPECT_EQ(file.FindSourceWithPath(local.folder.Join("Secret.qvindex")), nullptr);

  local.engine.Release();
  EXPECT_EQ(ReadFile(logs.Join("engine.log")).find(password), std::string::npos);
}

TEST(ServerSettings, RemoteServerHasNoneAndItsFilesAreNotAvailable) {
  // The peer would say yes to any admin command, so each refusal below comes from the engine and
  // not from the other side.
  AdminPeer peer(QP::kLoginTypeNone, false, [](const std::string&, mxml_node_t*) { return true; });
  Engine engine;
  ASSERT_NE(Connect(engine, peer.server.Port(), nullptr, nullptr, false), nullptr);
  QVSourceRef server = FindSource(engine, kQVSourceKindServer);
  QVServerSettingsRef settings = engine.Infos(server).serverSettings;
  try {
    QVGetServerSettings(settings);
    ADD_FAILURE() << "no exception";
  } catch (const HierarchicalException& e) {
    // A remote server does have a settings handle, so the error must be that the service is not
    // available, not that the handle is bad.
    EXPECT_EQ(e.First().what, EngineErrors::kNotAvailable);
  }
  EXPECT_THROW(QVServerSettingsCountUsers(settings), HierarchicalException);
  bool exists = true;
  EXPECT_FALSE(QVServerCheckPath(settings, "/", &exists, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(QVServerGetFolderContents(settings, "/", 1), 0);
  std::vector<std::string> logs;
  EXPECT_FALSE(QVGetSourceLogList(server, &logs));
  // Nothing was sent for any of it: no admin command reached the peer.
  EXPECT_TRUE(peer.Commands().empty());
}

TEST(ServerFiles, LocalFilesInsideTheChosenFolderOnly) {
  LocalServer local;
  ASSERT_NE(local.settings, nullptr);
  testsupport::TempFolder outside;
  const std::string chosen = local.folder.Join("chosen");
  // Both missing levels below the chosen folder are made in one call, along with the folder
  // itself.
  ASSERT_TRUE(QVServerCreateFolders(local.settings, (chosen + "/sub/deeper").c_str(), 5));
  local.folder.WriteFile("chosen/a.txt", "a");
  local.folder.WriteFile("chosen/.hidden", "h");
  // A link inside the folder that leads outside it is the second way out, next to "..", that the
  // refusals further down try.
  ASSERT_EQ(::symlink(outside.Path().c_str(), (chosen + "/out").c_str()), 0);

  struct Listed {
    std::string name;
    bool folder, file, alias, visible;
  };
  std::vector<Listed> listed;
  const int32_t count = QVServerGetFolderContents(local.settings, chosen.c_str(), 5);
  for (int32_t i = 0; i < count; ++i) {
    const char* path = nullptr;
    const char* name = nullptr;
    bool folder, file, alias, image, visible;
    // Name and path are pointers that belong to the engine, so the name is copied into a string
    // before the next item is asked for.
    ASSERT_TRUE(QVServerGetFolderContentsItem(local.settings, i, &path, &folder, &file, &alias,
                                              &image, &visible, &name));
    EXPECT_EQ(std::string(path), chosen + "/" + name);
    listed.push_back({name, folder, file, alias, visible});
  }
  // The four are .hidden, a.txt, out and sub. Hidden entries are listed with their flag off, and
  // sub/deeper is missing because the listing goes one level deep.
  ASSERT_EQ(listed.size(), 4u);  // sorted by name
  EXPECT_EQ(listed[0].name, ".hidden");
  EXPECT_FALSE(listed[0].visible);
  EXPECT_EQ(listed[1].name, "a.txt");
  EXPECT_TRUE(listed[1].file);
  EXPECT_EQ(listed[2].name, "out");
  EXPECT_TRUE(listed[2].alias);
  // The link leads to a folder but is shown as an alias only, so a caller does not descend into it
  // as if it lay inside.
  EXPECT_FALSE(listed[2].folder);
  EXPECT_EQ(listed[3].name, "sub");
  EXPECT_TRUE(listed[3].folder);

  const std::string made = chosen + "/made.txt";
  const std::string bytes = "written by the server";
  ASSERT_TRUE(
      QVServerCreateFile(local.settings, made.c_str(), 0, bytes.data(), int32_t(bytes.size()), 5));
  EXPECT_EQ(ReadFile(made), bytes);
  EXPECT_FALSE(QVServerCreateFile(local.settings, made.c_str(), 0, "x", 1, 5));  // no replace
  // The argument after the path allows replacing: 0 refused the existing file just above, 1
  // overwrites it, and the old 21 bytes leave nothing behind "y".
  ASSERT_TRUE(QVServerCreateFile(local.settings, made.c_str(), 1, "y", 1, 5));
  EXPECT_EQ(ReadFile(made), "y");
  // Each flag starts as the opposite of what is expected, so the call has to set all three.
  bool exists = false, isFile = false, isFolder = true;
  const char* display = nullptr;
  ASSERT_TRUE(QVServerCheckPath(local.settings, made.c_str(), &exists, &isFolder, &isFile, nullptr,
                                nullptr, nullptr, nullptr, nullptr, &display, 5));
  EXPECT_TRUE(exists);
  EXPECT_TRUE(isFile);
  EXPECT_FALSE(isFolder);
  EXPECT_STREQ(display, "made.txt");
  ASSERT_TRUE(QVServerDeletePath(local.settings, made.c_str(), 5));
  EXPECT_NE(::access(made.c_str(), F_OK), 0);

  // Climbing out through "..", or through the link, is refused; the outside stays untouched.
  const std::string climb = chosen + "/sub/../../escaped.txt";
  // The path resolves to escaped.txt beside the chosen folder. Replacing is allowed here, so the
  // refusal is due to the path and not to an existing file.
  EXPECT_FALSE(QVServerCreateFile(local.settings, climb.c_str(), 1, "x", 1, 5));
  EXPECT_NE(::access(local.folder.Join("escaped.txt").c_str(), F_OK), 0);
  EXPECT_FALSE(QVServerDeletePath(local.settings, (chosen + "/..").c_str(), 5));
  EXPECT_FALSE(QVServerCreateFolders(local.settings, (chosen + "/../up").c_str(), 5));
  // This path leads back to the chosen folder itself and is refused all the same: the ".." alone
  // is enough, wherever it ends up.
  EXPECT_EQ(QVServerGetFolderContents(local.settings, (chosen + "/sub/..").c_str(), 5), 0);
  EXPECT_FALSE(QVServerCheckPath(local.settings, climb.c_str(), &exists, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, 5));
  EXPECT_FALSE(
      QVServerCreateFile(local.settings, (chosen + "/out/evil.txt").c_str(), 1, "x", 1, 5));
  EXPECT_NE(::access(outside.Join("evil.txt").c_str(), F_OK), 0);
  // Listing through the link gives no items, just as writing through it gave no file.
  EXPECT_EQ(QVServerGetFolderContents(local.settings, (chosen + "/out").c_str(), 5), 0);
  outside.WriteFile("keep.txt", "k");
  ASSERT_TRUE(QVServerDeletePath(local.settings, chosen.c_str(), 5));  // the link, not its target
  // Deleting the folder meets the link on its way. The link must go as an entry, while the file
  // behind it keeps its content.
  EXPECT_EQ(ReadFile(outside.Join("keep.txt")), "k");
  EXPECT_NE(::access(chosen.c_str(), F_OK), 0);

  const char* volume = nullptr;
  const char* url = nullptr;
  ASSERT_TRUE(QVSuggestVolumeNameAndURLForSharedPath(local.settings, outside.Path().c_str(),
                                                     &volume, &url, 5));
  // The suggested volume name is the last part of the shared path, so for /tmp/abc it would be
  // abc.
  EXPECT_EQ(std::string(volume), outside.Path().substr(outside.Path().rfind('/') + 1));
  EXPECT_EQ(std::string(url).rfind("smb://", 0), 0u);
}

TEST(ServerSettings, AnEncryptionPasswordOfAnEarlierBuildIsReadAndRewrittenUnderTheUsersKey) {
  LocalServer local;
  ASSERT_NE(local.settings, nullptr);
  const std::string password = "sealing wax 19";
  // The starter settings as the previous build wrote them: under the built-in pass phrase.
  std::string earlier = password;
  // With true the call enciphers the string in place, so from here on earlier holds the old stored
  // form and no longer the password.
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, earlier));
  const std::string indexPath = local.folder.Join("Old.qvindex");
  const std::string path = StarterSettingsFile::DefaultPath();
  {
    StarterSettingsFile file;
    // The result is not checked, because a missing file is fine here: the object then holds
    // defaults and gets its first source on the next line.
    file.Load(path);
    file.SourceForPath(indexPath).encryptionPassword = earlier;
    file.Save(path);
  }
  // Makes sure that the old form really is on disk before the engine reads it. Save writes the
  // string unchanged, since the renewal happens in Load.
  ASSERT_NE(ReadFile(path).find(earlier), std::string::npos);

  // Read (the index counts as encrypted), then saved by the engine: the old form is gone.
  EXPECT_EQ(local.DrainServerResult(), QVGetServerSettings(local.settings));
  int32_t n = -1;
  // The loop has no upper bound of its own: asking for a number past the last collection returns
  // false, and the assertion then ends the test. The name to find is the package's file name
  // without its ending.
  for (int32_t i = 0; n < 0; ++i) {
    const char* name = nullptr;
    ASSERT_TRUE(QVServerSettingsGetCollectionNameAndLocation(local.settings, i, &name, nullptr));
    if (std::string(name) == "Old") n = i;
  }
  bool encrypted = false;
  ASSERT_TRUE(QVServerSettingsGetEncryptionPassword(local.settings, n, &encrypted));
  EXPECT_TRUE(encrypted);
  EXPECT_EQ(local.DrainServerResult(), QVSaveServerSettings(local.settings));
  const std::string saved = ReadFile(path);
  // Neither the old stored form nor the clear password may remain; checking one alone would miss a
  // save that replaced the first with the second.
  EXPECT_EQ(saved.find(earlier), std::string::npos);
  EXPECT_EQ(saved.find(password), std::string::npos);
  StarterSettingsFile file;
  ASSERT_TRUE(file.Load(path));
  std::string stored = file.FindSourceWithPath(indexPath)->encryptionPassword;
  // Starts as true, so the check below passes only if DecipherAtRest itself reports the current
  // form.
  bool earlierForm = true;
  const std::optional<std::string> opened = CCryptoServices::DecipherAtRest(stored, &earlierForm);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, password);
  EXPECT_FALSE(earlierForm);
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored))
      << "the pass phrase the programs carry opens the saved password";
}

TEST(AdminCommands, RebuildSealsTheLocalIndexWithItsEncryptionPassword) {
  testsupport::TempFolder folder;
  const std::string indexPath = folder.Join("Sealed.qvindex");
  {
    // The engine lives in a block of its own, so it is gone before the settings file is edited and
    // a second engine opens the same index.
    Engine engine(30);
    QVSourceRef index = engine.LaunchLocal(BinPath("QVFileIndexer"), indexPath);
    ASSERT_EQ(engine.launchError, kQVErrorNone);
    QVSourceRef server = FindSource(engine, kQVSourceKindServer, kQVLocalServerName);
    QVServerSettingsRef settings = engine.Infos(server).serverSettings;
    QVGetServerSettings(settings);
    int32_t number = -1;
    for (int32_t i = 0; number < 0; ++i) {
      const char* name = nullptr;
      ASSERT_TRUE(QVServerSettingsGetCollectionNameAndLocation(settings, i, &name, nullptr));
      if (std::string(name) == "Sealed") number = i;
    }
    // Setting and saving the password does not touch the index by itself; it is the rebuild after
    // this that makes an index sealed with it.
    QVServerSettingsSetEncryptionPassword(settings, number, true, "sealing wax 19");
    QVSaveServerSettings(settings);

    // The rebuild quits the indexer, then launches it again on the enciphered index.
    QVRebuildIndex(index, 0);
    // Right after the request the index still counts as available, so waiting for that alone would
    // end at once. The flag remembers that it was seen down, and only an availability after that
    // counts as the relaunch.
    bool wentDown = false;
    ASSERT_TRUE(engine.WaitFor(
        [&] {
          engine.Drain();
          const QVSourceInfos infos = engine.Infos(index);
          wentDown = wentDown || infos.availability != kQVAvailabilityAvailable;
          return wentDown && infos.availability == kQVAvailabilityAvailable;
        },
        60));
    QVCollectionRef collection = QVGetUniqueCollection(engine.center);
    QVIndexingProgress progress;
    // A command that succeeds now shows that the relaunched indexer opened the sealed index and
    // that the engine is logged in to it again with its rights.
    const uint32_t tag = QVGetIndexingProgress(collection, &progress);
    ASSERT_EQ(engine.WaitForResult(tag), 1);
    EXPECT_TRUE(engine.results.back().success);
    // The indexer must be stopped here: one left running has already opened the index, and the
    // launch below is meant to open it anew without a password.
    QVQuitLocalStarterAndIndexers(engine.center);
  }
  // Without the password the index does not open: it was sealed with it.
  StarterSettingsFile file;
  ASSERT_TRUE(file.Load(StarterSettingsFile::DefaultPath()));
  StarterSettingsFile::Source* source = file.FindSourceWithPath(indexPath);
  ASSERT_NE(source, nullptr);
  // The password must still be stored before it is removed, or the failed launch at the end would
  // not show that its removal was the cause.
  EXPECT_FALSE(source->encryptionPassword.empty());
  // An empty password makes Save leave the element out, so the next launch finds the source with
  // its path and ID but no key for the index.
  source->encryptionPassword.clear();
  file.Save(StarterSettingsFile::DefaultPath());
  Engine engine(30);
  engine.LaunchLocal(BinPath("QVFileIndexer"), indexPath);
  // The particular error matters: a launch that failed for another reason, such as a damaged
  // index, would not prove that the index is sealed.
  EXPECT_EQ(engine.launchError, kQVErrorIndexEncrypted);
}
