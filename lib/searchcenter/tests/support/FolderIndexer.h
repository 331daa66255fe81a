// FolderIndexer: a real QVFileIndexer over one folder of text files, indexed at launch and
// served on loopback; and the search helpers the engine's tests share (connecting a served
// index, reading a search's counts, running a search until its rows came). Test helpers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "LocalIndexerLaunch.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "testsupport/TempFolder.h"

namespace enginetest {

// A real indexer over one folder of text files, indexed at launch.
class FolderIndexer {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;
  explicit FolderIndexer(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) folder.WriteFile("docs/" + name, text);
    indexPath = folder.Join("Test.qvindex");
    StarterSettingsFile settings;
    settings.Load(StarterSettingsFile::DefaultPath());
    settings.SourceForPath(indexPath).keepRunning = true;
    settings.Save(StarterSettingsFile::DefaultPath());
    Launch(false);  // makes the package
    Stop();
    const std::string configPath = indexPath + "/Config";
    std::string config = testsupport::ReadWholeFile(configPath);
    const size_t at = config.find("<IndexedLocations />");
    if (at != std::string::npos) {
      config.replace(at, 20,
                     "<IndexedLocations><Location><Enabled>true</Enabled><Path>" +
                         folder.Join("docs") +
                         "</Path><FileTypes>4294967295</FileTypes>"
                         "<CustomLocationVersion>1</CustomLocationVersion></Location>"
                         "</IndexedLocations>");
      std::ofstream(configPath, std::ios::trunc) << config;
    }
    Launch(false);
    StartUpdate();
  }
  // (QV_TEST_SHOW_LOGS prints the indexer's log and settings when it stops.)
  ~FolderIndexer() {
    Stop();
    // Its entry leaves the starter settings, which later tests of the same process read.
    StarterSettingsFile settings;
    settings.Load(StarterSettingsFile::DefaultPath());
    std::erase_if(settings.sources,
                  [&](const StarterSettingsFile::Source& s) { return s.path == indexPath; });
    settings.Save(StarterSettingsFile::DefaultPath());
    if (std::getenv("QV_TEST_SHOW_LOGS"))
      std::fprintf(stderr, "%s\n%s\n",
                   testsupport::ReadWholeFile(indexPath + "/QuorvalIndexer.log").c_str(),
                   testsupport::ReadWholeFile(indexPath + "/Config").c_str());
  }
  std::string Docs(const std::string& name) { return folder.Join("docs/" + name); }
  void Stop() {
    if (pid <= 0) return;
    CProcessServices& processes = CProcessServices::GetProcessServices();
    processes.Terminate(pid);
    if (!processes.WaitForExit(pid, 10000000)) {
      processes.Kill(pid);
      processes.WaitForExit(pid, -1);
    }
    pid = 0;
  }
  void Kill() {
    CProcessServices::GetProcessServices().Kill(pid);
    CProcessServices::GetProcessServices().WaitForExit(pid, -1);
    pid = 0;
  }

  testsupport::TempFolder folder;
  std::string indexPath;
  uint16_t port = 0;
  pid_t pid = 0;

 private:
  void Launch(bool rebuild) {
    LocalIndexerLaunch::Plan plan;
    plan.indexerPath = BinPath("QVFileIndexer");
    plan.crawlerPath = BinPath("QVFileCrawler");
    plan.extractorPath = BinPath("QVFileExtractor");
    plan.indexPath = indexPath;
    plan.temporaryFolder = folder.Path();
    plan.rebuild = rebuild;
    std::atomic<bool> stop{false};
    LocalIndexerLaunch launcher;
    const LocalIndexerLaunch::Outcome outcome = launcher.Run(plan, stop, 60, nullptr, nullptr);
    pid = outcome.pid;
    port = outcome.queryPort;
    mLoginKey = outcome.localLoginKey;
  }

  void SendDocument(mxml_node_t* document) {
    XMLHelper::SendXMLToConnection(mAdmin, 10, 0, mCompressor, XMLTree(document));
  }

  // Logs in as the local administrator and asks for the index's update; the connection stays
  // open while the indexer lives.
  void StartUpdate() {
    if (pid <= 0) return;
    mAdmin.Connect("127.0.0.1", port, 10);
    mAdmin.Write(std::string("Hello Quorval\n"), 10);
    std::string line;
    mAdmin.ReadLine(line, 10);
    mAdmin.ReadLine(line, 10);
    mxml_node_t* query = XMLHelper::AddElement(nullptr, "QuorvalQuery");
    mxml_node_t* login = XMLHelper::AddElement(query, "Login");
    XMLHelper::AddInt(login, "Tag", 1);
    XMLHelper::AddString(login, "LocalLoginKey", mLoginKey);
    XMLHelper::AddBool(login, "Admin", true);
    SendDocument(query);
    mAdmin.ReadLine(line, 10);
    XMLTree reply = XMLHelper::ReceiveXMLFromConnection(mAdmin, 10, line, mDecompressor);
    mxml_node_t* admin = XMLHelper::AddElement(nullptr, "QuorvalAdmin");
    XMLHelper::AddInt(XMLHelper::AddElement(admin, "UpdateIndex"), "Tag", 2);
    SendDocument(admin);
  }

  std::string mLoginKey;
  CNetConnection mAdmin;
  CDataCompressor mCompressor;
  CDataCompressor mDecompressor;
};

// Adds the server on 127.0.0.1:port and waits for its index; null when none came.
QVSourceRef ConnectIndex(Engine& engine, uint16_t port);

struct SearchCounts {
  int32_t listed = -1, further = -1, outside = -1, status = -1;
  uint8_t upTo = 9, ranked = 9, excerpts = 9, attributes = 9, finished = 9;
  std::string indexName;
};
SearchCounts Counts(QVSearchRef search);

// Runs `text` until every index answered and at least `atLeast` rows came (the indexers index
// at launch, so the first searches may come too early).
bool RunUntil(Engine& engine, QVSearchRef search, const std::vector<QVSourceRef>& sources,
              const char* text, int32_t atLeast, double seconds = 60);

}  // namespace enginetest
