// The launch of the local indexer: the real QVFileIndexer, started by the engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "EngineTestSupport.h"
#include "SearchCenter.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "testsupport/TempFolder.h"

using enginetest::BinPath;
using enginetest::Engine;
using enginetest::SourceEvent;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string ProcFile(pid_t pid, const char* name) {
  return testsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/" + name);
}

// Launches the local indexer of `indexPath` (empty: the default one) and waits for the
// launch callback.
void Launch(Engine& engine, const std::string& indexer, const std::string& indexPath) {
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
  const std::string wrapper = folder.WriteFile(
      "QVFileIndexer", "#!/bin/sh\nstat -c %a \"$1\" > '" + record + ".mode'\necho \"$1\" > '" +
                           record + ".path'\ncp \"$1\" '" + record + ".params'\nexec '" +
                           BinPath("QVFileIndexer") + "' \"$@\"\n");
  ::chmod(wrapper.c_str(), 0700);

  Engine engine;
  testsupport::TempFolder logs;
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
  ASSERT_TRUE(starter.Load(StarterSettingsFile::DefaultPath()));
  ASSERT_NE(starter.FindSourceWithPath(defaultIndex), nullptr);
  EXPECT_EQ(lines[6], std::to_string(starter.FindSourceWithPath(defaultIndex)->id));
  EXPECT_EQ(lines[7], "");
  std::string localKey = lines[8];
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, localKey));
  EXPECT_NE(localKey, lines[8]);  // it was enciphered
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(testsupport::ReadWholeFile(record + ".mode"), "600\n");
  std::string paramsPath = testsupport::ReadWholeFile(record + ".path");
  paramsPath.pop_back();
  struct stat info {};
  EXPECT_NE(::stat(paramsPath.c_str(), &info), 0) << "params file left behind";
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
  QVSourceInfos server = engine.Infos(infos.parentSource);
  EXPECT_STREQ(server.name, kQVLocalServerName);
  EXPECT_EQ(reinterpret_cast<void*>(QVGetUniqueCollection(engine.center)),
            reinterpret_cast<void*>(infos.collection));

  // No secret on any process's command line or in its environment, nor in the engine's log.
  const pid_t pid = SearchCenter::From(engine.center)->LocalIndexerPID();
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
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
  EXPECT_NE(::kill(pid, 0), 0);
  engine.WaitFor(
      [&] {
        engine.Drain();
        return engine.Infos(index).runState == kQVRunStateNotRunning;
      },
      5);
  for (const SourceEvent& e : engine.Drain()) EXPECT_EQ(e.reason, 0);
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
  const pid_t pid = SearchCenter::From(engine.center)->LocalIndexerPID();
  ASSERT_GT(pid, 0);
  engine.Drain();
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
  const pid_t relaunched = SearchCenter::From(engine.center)->LocalIndexerPID();
  ASSERT_GT(relaunched, 0);
  EXPECT_NE(relaunched, pid);
  QVDisconnectSource(index, 1);
  EXPECT_TRUE(engine.WaitFor(
      [&] {
        engine.Drain();
        return !CProcessServices::GetProcessServices().IsRunning(relaunched) &&
               engine.Infos(index).runState == kQVRunStateNotRunning;
      },
      15));
}

TEST(LocalLaunch, FailuresAreReportedWithTheirCodes) {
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
    CNetConnection busy;
    StarterSettingsFile starter;
    starter.Load(StarterSettingsFile::DefaultPath());
    starter.firstQueryPort = starter.lastQueryPort = 0;
    if (std::string(c.name) == "missing indexer program") indexer = folder.Join("QVFileIndexer");
    if (std::string(c.name) == "busy query port") {
      const uint16_t port = busy.Listen(false, 0, 0, 1);
      starter.firstQueryPort = starter.lastQueryPort = port;
    }
    if (std::string(c.name) == "damaged index") {
      ::mkdir(indexPath.c_str(), 0700);
      std::ofstream(indexPath + "/Index") << "this is no index";
    }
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
    EXPECT_EQ(failed, 1) << c.name;
  }
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.firstQueryPort = starter.lastQueryPort = 0;
  starter.Save(StarterSettingsFile::DefaultPath());
}
