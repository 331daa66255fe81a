// The launch of the local indexer: the real QVFileIndexer, started by the engine.
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>

#include "EngineTestSupport.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "testsupport/TempFolder.h"

using enginetest::BinPath;
using enginetest::Engine;
using enginetest::SourceEvent;

namespace {

// A line counts only once its newline is found, so text after the last newline is dropped:
// "a\nb\n" gives {"a", "b"}, while "a\nb" gives just {"a"}. An empty line stays in the result as
// an empty string. A count of lines therefore also shows that the last of them was ended properly.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The entries of cmdline and environ are parted by NUL bytes, so callers search the result as a
// std::string and not as a C string. The process must still be running when this is called.
std::string ProcFile(pid_t pid, const char* name) {
  return testsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/" + name);
}

// Launches the local indexer of `indexPath` (empty: the default one) and waits for the
// launch callback.
void Launch(Engine& engine, const std::string& indexer, const std::string& indexPath) {
  // The engine is handed over as the callback's context, and the callback's outcome is read from
  // its launchError. The value -1 there means that no callback has come yet. The result of the
  // wait is not looked at: after 60 seconds without a callback launchError is still -1, and the
  // caller's own check of it fails.
  QVLaunchLocalFilesystemIndexer(engine.center, indexer.c_str(), BinPath("QVFileCrawler").c_str(),
                                 BinPath("QVFileExtractor").c_str(), nullptr,
                                 indexPath.empty() ? nullptr : indexPath.c_str(), false,
                                 &Engine::LaunchCallback, &engine);
  engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.launchError != -1;
      },
      60);
}

// Searches the events gathered so far, so it finds something only after a launch whose events were
// drained, as Launch does. The match is by the fixed name of the main local index; an index
// entered under another path carries its own file name and is not found here.
QVSourceRef LocalIndex(Engine& engine) {
  for (const SourceEvent& e : engine.seen) {
    if (e.name == kQVLocalIndexName) return e.source;
  }
  return nullptr;
}

}  // namespace

TEST(LocalLaunch, LaunchesLogsInAsAdministratorAndQuits) {
  // A stand-in program in front of the real indexer notes the params file as it found it.
  testsupport::TempFolder folder;
  const std::string record = folder.Join("record");
  // The script copies the params file before it hands over, because the file is gone once the real
  // indexer has started. The exec keeps the process id: the process the engine started becomes the
  // indexer itself, so the pid checked and quit below is the indexer's and not that of a waiting
  // shell.
  const std::string wrapper = folder.WriteFile(
      "QVFileIndexer", "#!/bin/sh\nstat -c %a \"$1\" > '" + record + ".mode'\necho \"$1\" > '" +
                           record + ".path'\ncp \"$1\" '" + record + ".params'\nexec '" +
                           BinPath("QVFileIndexer") + "' \"$@\"\n");
  ::chmod(wrapper.c_str(), 0700);

  Engine engine;
  testsupport::TempFolder logs;
  // Set before the launch, so that the search for the key in the log covers the launch as well.
  QVSetLogPath(engine.center, logs.Join("engine.log").c_str());
  Launch(engine, wrapper, "");
  ASSERT_EQ(engine.launchError, kQVErrorNone);
  EXPECT_EQ(engine.launchReason, 0);

  // The params file: ten lines in order, 0600, gone once the indexer started.
  const std::string defaultIndex =
      CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath() + "/Main Index.qvindex";
  std::vector<std::string> lines = Lines(testsupport::ReadWholeFile(record + ".params"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], BinPath("QVFileCrawler"));
  EXPECT_EQ(lines[1], BinPath("QVFileExtractor"));
  EXPECT_EQ(lines[2], "0");
  EXPECT_EQ(lines[3], defaultIndex);
  EXPECT_EQ(lines[4], "0");
  EXPECT_EQ(lines[5], "0");
  StarterSettingsFile starter;
  // Read after the launch, since the id expected on the seventh line is the one the settings hold
  // for the default index by then.
  ASSERT_TRUE(starter.Load(StarterSettingsFile::DefaultPath()));
  ASSERT_NE(starter.FindSourceWithPath(defaultIndex), nullptr);
  EXPECT_EQ(lines[6], std::to_string(starter.FindSourceWithPath(defaultIndex)->id));
  EXPECT_EQ(lines[7], "");
  // Enciphered under the user's own key: the pass phrase the programs carry does not open it.
  std::string localKey = lines[8];
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, localKey));
  const std::optional<std::string> opened = CCryptoServices::DecipherAtRest(lines[8]);
  ASSERT_TRUE(opened.has_value());
  EXPECT_NE(*opened, lines[8]);  // it was enciphered
  EXPECT_FALSE(opened->empty());
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(testsupport::ReadWholeFile(record + ".mode"), "600\n");
  std::string paramsPath = testsupport::ReadWholeFile(record + ".path");
  // Drops the newline that echo wrote. With it left on, stat would fail on a name that never
  // existed, and the check that the file is gone would pass for the wrong reason.
  paramsPath.pop_back();
  struct stat info {};
  EXPECT_NE(::stat(paramsPath.c_str(), &info), 0) << "params file left behind";
  // Passes when the folder is gone too, or when it is there without any right for group and
  // others: 0700 & 0077 is 0, while 0755 & 0077 is 0055. The mode is looked at only when stat
  // succeeded and filled it in.
  ASSERT_EQ(::stat(paramsPath.substr(0, paramsPath.rfind('/')).c_str(), &info) != 0 ||
                (info.st_mode & 0077) == 0,
            true)
      << "launch folder not private";

  // The local sources, the local client logged in as administrator.
  QVSourceRef index = LocalIndex(engine);
  ASSERT_NE(index, nullptr);
  QVSourceInfos infos = engine.Infos(index);
  EXPECT_EQ(infos.administrator, 1);
  EXPECT_EQ(infos.availability, kQVAvailabilityAvailable);
  EXPECT_STREQ(infos.host, "127.0.0.1");
  EXPECT_EQ(infos.local, 1);
  EXPECT_EQ(infos.removable, 0);
  // The index is a child of the local server's source, so the server is reached through
  // parentSource and needs no event of its own.
  QVSourceInfos server = engine.Infos(infos.parentSource);
  EXPECT_STREQ(server.name, kQVLocalServerName);
  EXPECT_EQ(reinterpret_cast<void*>(QVGetUniqueCollection(engine.center)),
            reinterpret_cast<void*>(infos.collection));

  // No secret on any process's command line or in its environment, nor in the engine's log.
  const pid_t pid = SearchCenter::From(engine.center)->Local().MainIndexerPID();
  // Has to stop the test: with a pid of 0 the later kill would address the test's own process
  // group, and the paths under /proc would name no indexer.
  ASSERT_GT(pid, 0);
  for (const char* file : {"cmdline", "environ"}) {
    const std::string text = ProcFile(pid, file);
    EXPECT_EQ(text.find(localKey), std::string::npos) << file;
    EXPECT_EQ(text.find(lines[8]), std::string::npos) << file;
  }
  EXPECT_EQ(testsupport::ReadWholeFile(logs.Join("engine.log")).find(localKey), std::string::npos);

  // Quit: the process ends and is reaped, and its leaving is no fault.
  engine.Drain();
  QVQuitLocalStarterAndIndexers(engine.center);
  // Checked without a wait, so the quit call must not return before the process has ended.
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
  // Signal 0 only asks whether the process exists. One that has ended but was not reaped still
  // answers with 0, so a failure here shows that it was reaped as well.
  EXPECT_NE(::kill(pid, 0), 0);
  // The process is gone already, but the source's state follows through the engine's events, so it
  // is waited for.
  engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(index).runState == kQVRunStateNotRunning;
      },
      5);
  for (const SourceEvent& e : engine.Drain()) EXPECT_EQ(e.reason, 0);
  // The wait above has drained events too, and those are no longer in the queue. This walks back
  // through everything seen, from the newest event to the last one that still said running. The
  // index is tested before it is lowered: with 3 events the body sees 2, 1 and 0, and an empty
  // list is never accessed.
  for (size_t i = engine.seen.size(); i-- > 0 && engine.seen[i].runState != kQVRunStateRunning;) {
    EXPECT_EQ(engine.seen[i].reason, 0) << "an asked-for quit was reported as a fault";
  }
  EXPECT_EQ(engine.callbacksOnMainThread, 0);
  EXPECT_GT(engine.callbacks, 0);
}

TEST(LocalLaunch, KilledIndexerIsSeenAtOnce) {
  testsupport::TempFolder folder;
  Engine engine;
  Launch(engine, BinPath("QVFileIndexer"), folder.Join("Killed.qvindex"));
  ASSERT_EQ(engine.launchError, kQVErrorNone);
  QVSourceRef index = LocalIndex(engine);
  ASSERT_NE(index, nullptr);
  const pid_t pid = SearchCenter::From(engine.center)->Local().MainIndexerPID();
  ASSERT_GT(pid, 0);
  // Takes the events of the launch off the queue before the kill.
  engine.Drain();
  // The clock starts before the signal is sent, so the time measured includes its delivery. The
  // wait allows 5 seconds although the limit is 1, so a slow notice is still measured and printed
  // before the test fails on it.
  const auto killed = std::chrono::steady_clock::now();
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(engine.WaitForEvent(
      [&](const SourceEvent& e) {
        return e.source == index && e.reason == kQVReasonProcessDisconnected;
      },
      5));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  std::printf("indexer exit seen after %.3f s\n", seconds);
  EXPECT_LT(seconds, 1.0);
  QVSourceInfos infos = engine.Infos(index);
  EXPECT_EQ(infos.runState, kQVRunStateNotRunning);
  EXPECT_EQ(infos.availability, kQVAvailabilityNotConnected);

  // A relaunch through the source brings it back.
  QVLaunchSource(index, false, 0, nullptr);
  ASSERT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(index).availability == 2;
      },
      60));

  // Disconnecting the local index ends its indexer too: none is left holding the index.
  const pid_t relaunched = SearchCenter::From(engine.center)->Local().MainIndexerPID();
  ASSERT_GT(relaunched, 0);
  EXPECT_NE(relaunched, pid);
  QVDisconnectSource(index, 1);
  // Both halves are needed: the process and the engine's picture of it change separately, and
  // either one alone would let the wait end too early.
  EXPECT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return !CProcessServices::GetProcessServices().IsRunning(relaunched) &&
               engine.Infos(index).runState == kQVRunStateNotRunning;
      },
      15));
}

TEST(LocalLaunch, FailuresAreReportedWithTheirCodes) {
  // The code reported must lie from low to high, both included. The first two cases have equal
  // bounds and so demand one exact code; a damaged index may give any code in its range.
  struct Case {
    const char* name;
    QVErrorCode low, high;
  } cases[] = {
      {"missing indexer program", kQVErrorCantLaunchProcess, kQVErrorCantLaunchProcess},
      {"busy query port", kQVErrorUnavailablePort, kQVErrorUnavailablePort},
      {"damaged index", kQVErrorIndexUnexpectedFormat, kQVErrorIndexConfig},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder folder;
    const std::string indexPath = folder.Join("Failing.qvindex");
    std::string indexer = BinPath("QVFileIndexer");
    // Declared for the whole round and not inside its case, so that the listening socket stays
    // open until the launch has failed. Closed earlier, the port would be free again.
    CNetConnection busy;
    StarterSettingsFile starter;
    starter.Load(StarterSettingsFile::DefaultPath());
    // Clears the range the previous round saved. Otherwise the damaged index would be launched
    // with the single port of the case before it and not with the default choice.
    starter.firstQueryPort = starter.lastQueryPort = 0;
    // The folder is new and holds no such file, so there is nothing to start.
    if (std::string(c.name) == "missing indexer program") indexer = folder.Join("QVFileIndexer");
    if (std::string(c.name) == "busy query port") {
      const uint16_t port = busy.Listen(false, 0, 0, 1);
      // First and last are the same port, which leaves the indexer no other one to try.
      starter.firstQueryPort = starter.lastQueryPort = port;
    }
    if (std::string(c.name) == "damaged index") {
      ::mkdir(indexPath.c_str(), 0700);
      std::ofstream(indexPath + "/Index") << "this is no index";
    }
    // Must come before the launch, which takes the port range from this file.
    starter.Save(StarterSettingsFile::DefaultPath());
    Engine engine;
    Launch(engine, indexer, indexPath);
    std::printf("%s: error %d\n", c.name, int(engine.launchError));
    EXPECT_GE(engine.launchError, c.low) << c.name;
    EXPECT_LE(engine.launchError, c.high) << c.name;
    QVSourceRef index = LocalIndex(engine);
    ASSERT_NE(index, nullptr) << c.name;
    EXPECT_EQ(engine.Infos(index).runState, kQVRunStateFailed) << c.name;
    int32_t failed = 0;
    QVGetSyntheticSourceInfo(engine.center, nullptr, nullptr, nullptr, &failed, nullptr);
    // Exactly one: the index is counted as failed, its parent server is not.
    EXPECT_EQ(failed, 1) << c.name;
  }
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  // The file at the default path outlives this test, so it is left with the range 0 to 0 and not
  // with a port of one of the rounds.
  starter.firstQueryPort = starter.lastQueryPort = 0;
  starter.Save(StarterSettingsFile::DefaultPath());
}

namespace {

// The starter settings with the local indexes `names` in `folder` (each launched with the
// main one when `autoLaunch`); their paths in order.
std::vector<std::string> EnterIndexes(const testsupport::TempFolder& folder,
                                      const std::vector<std::string>& names, bool autoLaunch) {
  StarterSettingsFile starter;
  // Loads what is there first, so that a second call adds to the entries of the first. A file that
  // is not there yet leaves the settings as constructed.
  starter.Load(StarterSettingsFile::DefaultPath());
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(folder.Join(name + ".qvindex"));
    // SourceForPath returns a reference into the settings, so setting the flag on it changes the
    // entry that is saved below.
    starter.SourceForPath(paths.back()).autoLaunch = autoLaunch;
  }
  starter.Save(StarterSettingsFile::DefaultPath());
  return paths;
}

// The local index of `path` as the engine knows it.
SearchSource* LocalIndexAt(Engine& engine, const std::string& path) {
  // The paths are compared as plain text, so `path` must be spelled just as it was entered or
  // launched. The result is null when no index has it.
  for (SearchSource* index : SearchCenter::From(engine.center)->Local().Indexes()) {
    if (index->indexPath == path) return index;
  }
  return nullptr;
}

pid_t PidOf(Engine& engine, SearchSource* index) {
  // The pid is read under the link's lock, as the engine's threads change it while the tests poll.
  // The lock is let go on return, after the value was copied, so the answer may be outdated as
  // soon as it arrives.
  StMutexLocker lock(SearchCenter::From(engine.center)->Link().lock);
  return index->pid;
}

}  // namespace

TEST(LocalLaunch, EveryLocalIndexHasAnIndexerOfItsOwn) {
  testsupport::TempFolder folder;
  // Two calls, because the flag holds for a whole list of names. Both come before the launch,
  // which reads the entries to learn what starts along with the main index.
  const std::vector<std::string> others = EnterIndexes(folder, {"Work", "Mail"}, true);
  const std::vector<std::string> stopped = EnterIndexes(folder, {"Archive"}, false);
  const std::string mainPath = folder.Join("Main.qvindex");
  Engine engine;
  // Called directly and not through Launch, which waits for the callback: by then the indexers
  // would no longer be launching, and the counts below could not be seen.
  QVLaunchLocalFilesystemIndexer(engine.center, BinPath("QVFileIndexer").c_str(),
                                 BinPath("QVFileCrawler").c_str(),
                                 BinPath("QVFileExtractor").c_str(), nullptr, mainPath.c_str(),
                                 false, &Engine::LaunchCallback, &engine);
  // The three launch at once, each a source of its own; the fourth is listed, stopped.
  int32_t sources = 0, launching = 0, running = 0, failed = 0;
  // Read at once, so the three must be marked as launching before the launch call returns.
  QVGetSyntheticSourceInfo(engine.center, &sources, &launching, &running, &failed, nullptr);
  EXPECT_EQ(launching, 3);
  EXPECT_EQ(sources, 5);  // the local server and its four indexes
  // The order is relied on to the end of the test: 0 is the main index, 1 is Work, 2 is Mail, and
  // Archive is added later as 3.
  std::vector<SearchSource*> indexes;
  for (const std::string& path : {mainPath, others[0], others[1]}) {
    indexes.push_back(LocalIndexAt(engine, path));
    ASSERT_NE(indexes.back(), nullptr) << path;
  }
  SearchSource* archive = LocalIndexAt(engine, stopped[0]);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(engine.Infos(archive->Ref()).runState, kQVRunStateNotRunning);
  EXPECT_STREQ(engine.Infos(archive->Ref()).name, "Archive");
  EXPECT_FALSE(QVGetSourceAutoLaunch(archive->Ref()));
  EXPECT_TRUE(QVGetSourceAutoLaunch(indexes[1]->Ref()));
  // The main index goes by the fixed name whatever its file is called; the others take their file
  // name without the extension, so Work.qvindex becomes "Work".
  EXPECT_STREQ(engine.Infos(indexes[0]->Ref()).name, kQVLocalIndexName);
  EXPECT_STREQ(engine.Infos(indexes[1]->Ref()).name, "Work");

  // Holds `indexes` by reference, so the same check covers four indexes once Archive is added. It
  // also asks for the launch callback, which may come later than the last index turning available.
  auto allAvailable = [&] {
    engine.Drain();
    for (SearchSource* index : indexes) {
      if (engine.Infos(index->Ref()).availability != kQVAvailabilityAvailable) return false;
    }
    return engine.launchError != -1;
  };
  ASSERT_TRUE(engine.WaitFor(allAvailable, 60));
  EXPECT_EQ(engine.launchError, kQVErrorNone);
  QVGetSyntheticSourceInfo(engine.center, nullptr, &launching, &running, &failed, nullptr);
  EXPECT_EQ(launching, 0);
  EXPECT_EQ(running, 3);
  EXPECT_EQ(failed, 0);

  // One process each, serving the index its starter-settings entry names, numbered by its
  // place there; each session is an administrator's.
  StarterSettingsFile starter;
  ASSERT_TRUE(starter.Load(StarterSettingsFile::DefaultPath()));
  std::set<pid_t> pids;
  for (SearchSource* index : indexes) {
    const pid_t pid = PidOf(engine, index);
    ASSERT_GT(pid, 0);
    pids.insert(pid);
    const QVSourceInfos infos = engine.Infos(index->Ref());
    EXPECT_EQ(infos.administrator, 1);
    // Both bounds are checked before the number is used as a position in the sources.
    ASSERT_GE(infos.indexNumber, 0);
    ASSERT_LT(size_t(infos.indexNumber), starter.sources.size());
    EXPECT_EQ(starter.sources[size_t(infos.indexNumber)].path, index->indexPath);
    EXPECT_EQ(index->indexID, starter.sources[size_t(infos.indexNumber)].id);
    QVIndexingProgress progress;
    const uint32_t tag = QVGetIndexingProgress(infos.collection, &progress);
    // Waits for each answer before the next index is asked, so that results.back() is the one that
    // belongs to this tag.
    ASSERT_EQ(engine.WaitForResult(tag), 1);
    EXPECT_TRUE(engine.results.back().success) << index->indexPath;
  }
  // Equal pids would fall together in the set, so a size of 3 means three different processes.
  EXPECT_EQ(pids.size(), 3u);
  EXPECT_EQ(SearchCenter::From(engine.center)->Local().MainIndexerPID(), PidOf(engine, indexes[0]));

  // Quitting one index ends its indexer alone.
  const pid_t workPid = PidOf(engine, indexes[1]);
  QVQuitSource(indexes[1]->Ref(), 0, nullptr);
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(workPid));
  ASSERT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(indexes[1]->Ref()).runState == kQVRunStateNotRunning;
      },
      15));
  for (SearchSource* index : {indexes[0], indexes[2]}) {
    EXPECT_TRUE(CProcessServices::GetProcessServices().IsRunning(PidOf(engine, index)));
    EXPECT_EQ(engine.Infos(index->Ref()).availability, kQVAvailabilityAvailable);
  }
  // The local server goes on as running while one of its indexes is stopped.
  EXPECT_EQ(engine.Infos(engine.Infos(indexes[0]->Ref()).parentSource).runState,
            kQVRunStateRunning);

  // A killed indexer is told on its own index only; relaunched, and the stopped one started.
  const pid_t mailPid = PidOf(engine, indexes[2]);
  engine.Drain();
  ::kill(mailPid, SIGKILL);
  ASSERT_TRUE(engine.WaitForEvent(
      [&](const SourceEvent& e) {
        return e.source == indexes[2]->Ref() && e.reason == kQVReasonProcessDisconnected;
      },
      10));
  // Goes through everything seen since the start, so it also shows that the quit of Work was not
  // reported as a lost process.
  for (const SourceEvent& e : engine.seen) {
    if (e.reason == kQVReasonProcessDisconnected) { EXPECT_EQ(e.source, indexes[2]->Ref()); }
  }
  QVLaunchSource(indexes[1]->Ref(), false, 0, nullptr);
  QVLaunchSource(indexes[2]->Ref(), false, 0, nullptr);
  QVLaunchSource(archive->Ref(), false, 0, nullptr);
  QVGetSyntheticSourceInfo(engine.center, nullptr, &launching, nullptr, nullptr, nullptr);
  EXPECT_EQ(launching, 3);
  // From here on allAvailable waits for all four.
  indexes.push_back(archive);
  ASSERT_TRUE(engine.WaitFor(allAvailable, 60));
  EXPECT_NE(PidOf(engine, indexes[1]), workPid);
  EXPECT_NE(PidOf(engine, indexes[2]), mailPid);

  // Quitting the local indexers ends every one of them.
  pids.clear();
  for (SearchSource* index : indexes) pids.insert(PidOf(engine, index));
  EXPECT_EQ(pids.size(), 4u);
  QVQuitLocalStarterAndIndexers(engine.center);
  for (pid_t pid : pids) EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
  // The processes ended before the quit call returned; the states of their sources arrive with
  // later events.
  EXPECT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        for (SearchSource* index : indexes) {
          if (engine.Infos(index->Ref()).runState != kQVRunStateNotRunning) return false;
        }
        return true;
      },
      15));
}

TEST(LocalLaunch, AnAbortEndsEveryLaunchingIndexer) {
  testsupport::TempFolder folder;
  EnterIndexes(folder, {"One", "Two"}, true);
  Engine engine;
  // Does not wait for the callback, as the abort has to come while the launch may still be under
  // way.
  QVLaunchLocalFilesystemIndexer(engine.center, BinPath("QVFileIndexer").c_str(),
                                 BinPath("QVFileCrawler").c_str(),
                                 BinPath("QVFileExtractor").c_str(), nullptr,
                                 folder.Join("Main.qvindex").c_str(), false,
                                 &Engine::LaunchCallback, &engine);
  // Once every indexer process has started, the abort ends them all and tells nothing.
  std::vector<SearchSource*> indexes = SearchCenter::From(engine.center)->Local().Indexes();
  // The main index and the two entered ones. Any further index listed in the default settings
  // would raise the number.
  ASSERT_EQ(indexes.size(), 3u);
  std::set<pid_t> pids;
  engine.WaitFor(
      [&] {
        engine.Drain();
        // Started afresh at each poll, so that only pids held at the same moment are counted and
        // one that went away does not fill up the three.
        pids.clear();
        for (SearchSource* index : indexes) {
          if (PidOf(engine, index) > 0) pids.insert(PidOf(engine, index));
        }
        return pids.size() == 3;
      },
      60);
  ASSERT_EQ(pids.size(), 3u);
  // On a fast machine the launch may have called back already, so the value is compared with
  // itself and not with -1.
  const int told = engine.launchError;
  QVAbortLocalFilesystemIndexer(engine.center);
  for (pid_t pid : pids) EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
  // The condition never holds, so this spends the full half second, in which a late callback could
  // arrive.
  engine.WaitFor([&] { return false; }, 0.5);
  EXPECT_EQ(engine.launchError, told);  // an abort reports nothing
}

TEST(LocalLaunch, NewIndexesOfTheServerSettingsBecomeSources) {
  testsupport::TempFolder folder;
  Engine engine;
  QVSourceRef main = engine.LaunchLocal(BinPath("QVFileIndexer"), folder.Join("Main.qvindex"));
  ASSERT_EQ(engine.launchError, kQVErrorNone);
  QVServerSettingsRef server = engine.Infos(engine.Infos(main).parentSource).serverSettings;
  QVGetServerSettings(server);
  // A negative number means failure. Otherwise it is the index's place in the server settings,
  // used below to recognise its source and to delete it.
  const int32_t number = QVServerSettingsNewCollection(server, "Letters", folder.Path().c_str());
  ASSERT_GE(number, 0);
  // The new index is known to the engine as a source only after the save.
  QVSaveServerSettings(server);
  // Reported as a new, stopped source that starts with the others from now on.
  QVSourceRef letters = nullptr;
  ASSERT_TRUE(engine.WaitForEvent(
      [&](const SourceEvent& e) {
        // The condition also notes the source, which is needed after the wait.
        if (e.name == "Letters") letters = e.source;
        return letters != nullptr;
      },
      10));
  EXPECT_EQ(engine.Infos(letters).indexNumber, number);
  EXPECT_EQ(engine.Infos(letters).runState, kQVRunStateNotRunning);
  EXPECT_TRUE(QVGetSourceAutoLaunch(letters));
  QVLaunchSource(letters, false, 0, nullptr);
  ASSERT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(letters).availability == kQVAvailabilityAvailable;
      },
      60));
  // A running index is not deleted from under its indexer; once stopped it is, and it leaves.
  EXPECT_FALSE(QVServerSettingsDeleteCollection(server, number, true, 10));
  QVQuitSource(letters, 0, nullptr);
  ASSERT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(letters).runState == kQVRunStateNotRunning;
      },
      15));
  // The same call as before the quit; just the stopped indexer makes the difference. The save
  // after it is what makes the source leave.
  EXPECT_TRUE(QVServerSettingsDeleteCollection(server, number, true, 10));
  QVSaveServerSettings(server);
  EXPECT_TRUE(engine.WaitForEvent(
      [&](const SourceEvent& e) { return e.source == letters && e.removed; }, 10));
  // The index's files are gone as well, not just its entry.
  EXPECT_NE(::access(folder.Join("Letters.qvindex").c_str(), F_OK), 0);
  EXPECT_EQ(engine.Infos(main).availability, kQVAvailabilityAvailable);
}
