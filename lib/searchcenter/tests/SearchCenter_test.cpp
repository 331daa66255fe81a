// The search center: its settings file, history, counts, callbacks and release.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

#include "EngineTestSupport.h"
#include "ScriptedServer.h"
#include "bedrock/CThread.h"
#include "searchcenter/EngineErrors.h"
#include "testsupport/TempFolder.h"

using enginetest::Engine;
using enginetest::SourceEvent;
using enginetest::TestIndexer;

namespace {

// Linux keeps one directory for each thread of the process under this path. Names that begin with
// a dot are left out, which drops "." and "..". The result is 0 if the folder cannot be opened.
int ThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

}  // namespace

TEST(SearchCenter, SettingsRestoreTheServersAndHoldNoPassword) {
  testsupport::TempFolder folder;
  // The folder "prefs" does not exist yet, so writing the settings has to create it.
  const std::string path = folder.Join("prefs/com.hvnsoft.Quorval.prefs");
  {
    Engine engine;
    // Starts at a value that is neither 0 nor 1, to show that the call sets it even when there is
    // no file.
    uint8_t stale = 9;
    // Needed although there is nothing to read: the write below takes no path and uses the one
    // given here.
    QVReadSearchCenterSettings(engine.center, path.c_str(), &stale);  // none yet
    EXPECT_EQ(stale, 0);
    // The five flags alternate, so two neighbours swapped on writing or reading would show.
    QVSearchCenterSetHistorySettings(engine.center, 25, true, false, true, false, true);
    QVSourceRef a = QVAddSource(engine.center, "alpha.example", 0, true, false, nullptr);
    QVAddSource(engine.center, "[::1]", 4000, true, false, "Beta");
    QVAddSource(engine.center, "gamma.example", 7, false, false, nullptr);  // not remembered
    QVSetSourceLogin(a, "ann", "the password", "", false);
    QVWriteSearchCenterSettings(engine.center);
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Only the permission bits are compared; st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = testsupport::ReadWholeFile(path);
  EXPECT_EQ(text.find("the password"), std::string::npos) << text;

  Engine engine;
  QVReadSearchCenterSettings(engine.center, path.c_str(), nullptr);
  std::vector<SourceEvent> events = engine.Drain();
  // The two remembered servers, told in the order they were added. The checks below rely on that
  // order.
  ASSERT_EQ(events.size(), 2u);
  QVSourceInfos first = engine.Infos(events[0].source);
  EXPECT_STREQ(first.host, "alpha.example");
  // Added without a name, so the host serves as one.
  EXPECT_STREQ(first.name, "alpha.example");
  EXPECT_EQ(first.removable, 1);
  QVSourceInfos second = engine.Infos(events[1].source);
  EXPECT_STREQ(second.host, "[::1]");
  EXPECT_STREQ(second.name, "Beta");
  int32_t count = 0;
  bool flags[5] = {};
  QVSearchCenterGetHistorySettings(engine.center, &count, &flags[0], &flags[1], &flags[2],
                                   &flags[3], &flags[4]);
  EXPECT_EQ(count, 25);
  EXPECT_TRUE(flags[0] && !flags[1] && flags[2] && !flags[3] && flags[4]);
  // Adding the same server again gives the same source; port 0 is 50000.
  EXPECT_EQ(QVAddSource(engine.center, "alpha.example", 50000, true, false, nullptr),
            events[0].source);
}

TEST(SearchCenter, DamagedSettingsAreIgnored) {
  testsupport::TempFolder folder;
  // A document cut off in the middle, a text that is no XML, and an empty file. Each is read by an
  // engine of its own, so nothing can carry over.
  for (const char* text : {"<QuorvalSearchCenterSettings><Server><Host>x", "not xml at all", ""}) {
    const std::string path = folder.WriteFile("settings.prefs", text);
    Engine engine;
    QVReadSearchCenterSettings(engine.center, path.c_str(), nullptr);
    EXPECT_TRUE(engine.Drain().empty()) << text;
  }
}

TEST(SearchCenter, NoCommandNoResultAndThePathHelpersAnswer) {
  Engine engine;
  // No command was sent, so no result is pending; the path helpers answer.
  QVCollectionRef collection = nullptr;
  uint32_t tag = 0;
  EXPECT_FALSE(QVGetNextCollectionCommandResult(engine.center, &collection, &tag, nullptr));
  const char* joined = nullptr;
  // The slash that ends the folder is not doubled. The strings handed out here and by the split
  // below are not freed by the caller.
  QVConcatPathAndFilename(engine.center, "/a/b/", "c.txt", &joined);
  EXPECT_STREQ(joined, "/a/b/c.txt");
  const char *folder = nullptr, *file = nullptr;
  QVSplitPathname(engine.center, "/a/b/c.txt", &folder, &file);
  // The folder comes back without its closing slash.
  EXPECT_STREQ(folder, "/a/b");
  EXPECT_STREQ(file, "c.txt");
}

// Callbacks run off the main thread, and arrive while the main thread does nothing at all
// (they never wait for it); a registration made later first hears of the known sources.
TEST(SearchCenter, CallbacksNeverRunOnTheMainThread) {
  TestIndexer indexer;
  ASSERT_EQ(indexer.error, kQVErrorNone);
  Engine engine;
  QVAddSource(engine.center, "127.0.0.1", indexer.port, false, true, nullptr);
  // Only callbacks after this point count. The loop then sleeps up to 200 times 10 ms, about 2
  // seconds, without draining or otherwise calling the engine.
  const int before = engine.callbacks;
  for (int i = 0; i < 200 && engine.callbacks == before; ++i) CThread::SleepMicroseconds(10000);
  EXPECT_GT(engine.callbacks, before) << "no callback while the main thread slept";
  ASSERT_TRUE(engine.WaitForEvent([&](const SourceEvent& e) {
    return e.kind == kQVSourceKindIndex && e.availability == kQVAvailabilityAvailable;
  }));
  EXPECT_EQ(engine.callbacksOnMainThread, 0);
  EXPECT_GT(engine.idleRequests, 0);

  int late = 0;
  // The address of `late` serves twice: as the context the callback counts in, and as the key that
  // names this registration when changes are fetched and when it is removed.
  QVRegisterSourceNotification(
      engine.center, [](void*, void* context) { *static_cast<int*>(context) += 1; }, &late);
  std::vector<QVSourceRef> replay;
  for (;;) {
    QVSourceRef source = nullptr;
    uint8_t removed = 0;
    QVGetSourceChange(engine.center, &late, &source, &removed);
    // A null source marks the end of the changes waiting for this registration.
    if (!source) break;
    replay.push_back(source);
  }
  ASSERT_EQ(replay.size(), 2u);
  // The server is told before its index, so a listener knows the parent first.
  EXPECT_EQ(engine.Infos(replay[0]).kind, kQVSourceKindServer);
  EXPECT_EQ(engine.Infos(replay[1]).kind, kQVSourceKindIndex);
  // The callback writes to `late`, which goes out of scope before the engine does, so the
  // registration must end here.
  QVUnregisterSourceNotification(engine.center, &late);
}

// Release with live sessions of every kind ends every engine thread.
TEST(SearchCenter, ReleaseEndsEveryThread) {
  TestIndexer indexer;
  ASSERT_EQ(indexer.error, kQVErrorNone);
  // Accepts and then says nothing, which leaves one session waiting for a greeting while the
  // release comes.
  ScriptedServer silent([](CNetConnection& c) { ScriptedServer::Linger(c, 30); });
  // Counted once the indexer and the silent server are up, so that their threads belong to the
  // base.
  const int threadsBefore = ThreadCount();
  {
    Engine engine(/*replyTimeout=*/30);
    QVSourceRef live = QVAddSource(engine.center, "127.0.0.1", indexer.port, false, true, nullptr);
    QVAddSource(engine.center, "127.0.0.1", silent.Port(), false, true, nullptr);
    ASSERT_TRUE(engine.WaitFor([&] {
      engine.Drain();
      return engine.Infos(live).availability == 2;
    }));
    EXPECT_GE(ThreadCount(), threadsBefore + 3);  // notifier and two sessions
    const auto start = std::chrono::steady_clock::now();
    engine.Release();
    // Well below the 30 seconds of the reply timeout, so a release that waited for the silent
    // server to time out would fail.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  }
  // Detached threads are gone once their slot is cleared; give the kernel a moment.
  for (int i = 0; i < 100 && ThreadCount() > threadsBefore; ++i) CThread::SleepMicroseconds(10000);
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // This indexer was only connected to, not launched by the engine, so the release must leave it
  // running.
  EXPECT_TRUE(indexer.Running());
}

TEST(SearchCenter, StarterSettingsFileRoundTrip) {
  testsupport::TempFolder folder;
  const std::string path = folder.Join("Quorval/Quorval Starter Settings.qvsstg");
  StarterSettingsFile settings;
  // A missing file gives false and no exception.
  EXPECT_FALSE(settings.Load(path));
  settings.firstQueryPort = 4100;
  settings.lastQueryPort = 4110;
  enginetest::AddUser(settings, "/idx/A.qvindex", "ann", "pw", true, true);
  // The reference is used up to the end of the test, so no further source may be added to these
  // settings after it.
  StarterSettingsFile::Source& b = settings.SourceForPath("/idx/B.qvindex");
  b.anonymousLogin = true;
  b.anonymousPasswordHash = StarterSettingsFile::StoredLoginHash("", "guest");
  b.keepRunning = true;
  settings.Save(path);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Looks for the password as the whole text of an element, since the two letters alone could turn
  // up elsewhere by chance.
  EXPECT_EQ(testsupport::ReadWholeFile(path).find(">pw<"), std::string::npos);

  StarterSettingsFile read;
  ASSERT_TRUE(read.Load(path));
  EXPECT_EQ(read.firstQueryPort, 4100);
  EXPECT_EQ(read.lastQueryPort, 4110);
  ASSERT_EQ(read.users.size(), 1u);
  EXPECT_EQ(read.users[0].name, "ann");
  EXPECT_TRUE(read.users[0].admin);
  EXPECT_EQ(read.users[0].passwordHash, StarterSettingsFile::StoredLoginHash("ann", "pw"));
  ASSERT_EQ(read.sources.size(), 2u);
  // A source names its users by id, so the id must survive the round trip along with the user.
  EXPECT_EQ(read.sources[0].userIDs, std::vector<int32_t>{read.users[0].id});
  EXPECT_EQ(read.sources[1].id, b.id);
  EXPECT_TRUE(read.sources[1].anonymousLogin);
  EXPECT_TRUE(read.sources[1].keepRunning);
  folder.WriteFile("Quorval/Quorval Starter Settings.qvsstg", "<Other/>");
  // A file that is there but has another root element is an error and throws, unlike the missing
  // file above.
  EXPECT_THROW(read.Load(path), HierarchicalException);
}
