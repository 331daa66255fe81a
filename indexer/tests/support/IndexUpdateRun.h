// IndexUpdateRun: one run of a real QVFileIndexer (with the real crawler and extractor)
// started to update its index at launch, and an admin client of its query port: searches by
// word, "GetIndexInfo" counts and "GetIndexStatus" trees. TestIndexPackage holds the package
// and rewrites its settings between runs as a settings window would.
// A test helper for tests and benchmarks; not a product feature. Owned by one thread.
#pragma once

#include <mxml.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "main/Indexer.h"
#include "tests/support/IndexerLauncher.h"
#include "core/LocationRecords.h"
#include "testsupport/ProcessTree.h"
#include "tests/support/QuorvalTestClient.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

namespace testsupport {

// The kinds a new location gets: all but XML and logs.
constexpr uint32_t kNewLocationKinds = 0xFFF9FFFF;

// One location of the settings.
struct TestLocation {
  std::string path;
  uint32_t fileTypes = 0x400;  // bit 10 alone: names only
  bool enabled = true;
};

// An index package in `folder`; its "Config" carries the settings.
struct TestIndexPackage {
  std::string package;

  std::string secret;  // the index secret the launcher gives ("" = none)
  std::string program;  // the indexer program to run ("" = the shipped QVFileIndexer)
  explicit TestIndexPackage(std::string packagePath) : package(std::move(packagePath)) {}

  // Replaces the locations, keeping whatever else "Config" holds.
  void WriteLocations(const std::vector<TestLocation>& locations) const {
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = package;
    writer.ReadConfigFile();
    writer.Settings().IndexedLocations.clear();
    for (const TestLocation& l : locations) {
      Indexer::IndexedLocation location;
      LocationRecords::LocationForPath(std::u16string(l.path.begin(), l.path.end()), l.fileTypes, 2,
                               false, location);
      location.Enabled = l.enabled;
      location.CustomLocationVersion = 1;  // the kinds as given, no newer kinds added
      writer.Settings().IndexedLocations.push_back(location);
    }
    writer.WriteConfigFile(false);
  }
  std::string Log() const { return ReadWholeFile(package + "/QuorvalIndexer.log"); }
  std::string BenchLog() const { return ReadWholeFile(package + "/QuorvalBenchmark.log"); }
};

// A package over one folder "docs" of a temporary folder, with the kinds a new location gets:
// the tests put their files into `docs`, then run the indexer over `index`.
struct NewLocationPackage {
  TempFolder folder;
  TestIndexPackage index;
  std::string docs;
  explicit NewLocationPackage(const std::string& packageName)
      : index(folder.Join(packageName)), docs(folder.Join("docs")) {
    ::mkdir(docs.c_str(), 0755);
    index.WriteLocations({{docs, kNewLocationKinds}});
  }
};

// Releases a reply tree.
struct ReplyTree {
  mxml_node_t* tree = nullptr;
  explicit ReplyTree(mxml_node_t* t) : tree(t) {}
  ~ReplyTree() {
    if (tree) mxmlDelete(tree);
  }
  ReplyTree(const ReplyTree&) = delete;
  ReplyTree& operator=(const ReplyTree&) = delete;
};

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Polls `done` every 20 ms; false after `seconds`.
template <typename Done>
bool WaitUntil(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class IndexUpdateRun {
public:
  static constexpr const char* kLoginKey = "update-run-key";

  // Starts the indexer on the package (the text its log held before is left out of Log()).
  // extractorCount: the params file's count ("" = the indexer's own choice by processors).
  // extractorPath: the extractor helper program ("": none, contents are not extracted).
  explicit IndexUpdateRun(const TestIndexPackage& index, bool updateAtLaunch = true,
                          const std::string& extractorCount = "2",
                          const std::string& extractorPath = IndexerLauncher::ProgramsDir() +
                                                             "/QVFileExtractor",
                          const std::string& indexID = "5")
      : mIndex(index), mLogStart(index.Log().size()) {
    const IndexerParams params{.crawlerPath = IndexerLauncher::ProgramsDir() + "/QVFileCrawler",
                               .extractorPath = extractorPath,
                               .extractorCount = extractorCount,
                               .indexPath = index.package,
                               .updateAtLaunch = updateAtLaunch ? "1" : "0",
                               .indexID = indexID,
                               .localLoginKey = kLoginKey,
                               .indexSecret = index.secret};
    if (!index.program.empty()) mLauncher.SetProgram(index.program);
    mStarted = mLauncher.Start(params);
    if (!mStarted) return;
    auto results = mLauncher.WaitForResults(20);
    mStarted = results.has_value();
    if (results) {
      mQueryPort = results->queryPort;
      mStartupLevels = results->levels.size();
    }
  }
  ~IndexUpdateRun() { Stop(); }

  bool Started() const { return mStarted; }
  uint16_t QueryPort() const { return mQueryPort; }
  pid_t Pid() { return mLauncher.Pid(); }
  // Exception levels of the results file: 0 when the start-up (the index open) succeeded.
  size_t StartupLevels() const { return mStartupLevels; }
  // Kills the indexer as a crash would (no shutdown at all). Its children (the crawler, the
  // extractor helpers) must then end by themselves: those still alive `seconds` after its
  // death are returned, and killed, so that no test leaves processes behind.
  // The children it had go to *children when given.
  std::vector<ProcessEntry> Crash(double seconds = 5, std::vector<ProcessEntry>* children = nullptr) {
    mStopped = true;
    // Held still while its children are read, so that a launch in progress is seen too.
    StopProcess(mLauncher.Pid());
    const std::vector<ProcessEntry> started = DescendantsOf(mLauncher.Pid());
    if (children) *children = started;
    ::kill(mLauncher.Pid(), SIGKILL);
    mLauncher.WaitForExit(30);
    std::vector<ProcessEntry> leftovers = StillAliveAfter(started, seconds);
    KillAll(leftovers);
    return leftovers;
  }
  // The crawler's pid as this run's log names it ("OK (pid=N)" after "launching crawler").
  long CrawlerPid() const {
    const std::string log = Log();
    const size_t launch = log.rfind("launching crawler");
    if (launch == std::string::npos) return -1;
    const size_t at = log.find("(pid=", launch);
    return at == std::string::npos ? -1 : std::atol(log.c_str() + at + 5);
  }
  IndexerLauncher& Launcher() { return mLauncher; }
  // Ends the run in order; the exit status (-1 when it did not end).
  int Stop() {
    if (mStopped) return mExit;
    mStopped = true;
    mClient.Close();
    mLauncher.Terminate();
    auto status = mLauncher.WaitForExit(30);
    mExit = status ? *status : -1;
    return mExit;
  }
  std::string Log() const {
    const std::string all = mIndex.Log();
    return all.size() > mLogStart ? all.substr(mLogStart) : std::string();
  }
  bool WaitForLog(const std::string& part, size_t times, double seconds) const {
    return WaitUntil([&] { return CountOf(Log(), part) >= times; }, seconds);
  }
  // Logs in as the local administrator (once).
  bool Login() {
    if (mLoggedIn) return true;
    if (!mClient.Open(mQueryPort)) return false;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* login = XMLHelper::AddElement(root, "Login");
    XMLHelper::AddInt(login, "Tag", 1);
    XMLHelper::AddString(login, "LocalLoginKey", kLoginKey);
    XMLHelper::AddBool(login, "Admin", true);
    mClient.Send(root);
    ReplyTree reply(Expect("LoginResult"));
    if (!reply.tree) return false;
    const std::string error = QuorvalTestClient::Text(reply.tree, "Error");
    mLoggedIn = error.empty() || error == "0";
    return mLoggedIn;
  }
  // The paths of the documents a search for `word` finds.
  std::vector<std::string> Search(const std::string& word, int maxResults = 0) {
    std::vector<std::string> paths;
    if (!Login()) return paths;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 7);
    if (maxResults > 0) XMLHelper::AddInt(search, "MaxResults", maxResults);
    XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
    mClient.Send(root);
    ReplyTree reply(Expect("FoundDocuments"));
    mxml_node_t* found = QuorvalTestClient::Find(reply.tree, "FoundDocuments");
    for (mxml_node_t* c = found ? mxmlGetFirstChild(found) : nullptr; c;
         c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == "Document") {
        paths.push_back(QuorvalTestClient::Text(c, "Path"));
      }
    }
    return paths;
  }
  // "NumberOfIndexedFiles" of "GetIndexInfo"; -1 when there was no answer.
  long IndexedFiles() {
    if (!Login()) return -1;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    XMLHelper::AddInt(XMLHelper::AddElement(root, "GetIndexInfo"), "Tag", 2);
    mClient.Send(root);
    ReplyTree reply(Expect("IndexInfo"));
    if (!reply.tree) return -1;
    return std::strtol(QuorvalTestClient::Text(reply.tree, "NumberOfIndexedFiles").c_str(), nullptr, 10);
  }
  // An admin command with only a Tag; true when its reply says "Success" true.
  bool Admin(const char* command) {
    if (!Login()) return false;
    mClient.Send(QuorvalTestClient::Command("QuorvalAdmin", command, {{"Tag", "9"}}));
    ReplyTree reply(Expect("Result"));
    return reply.tree && QuorvalTestClient::Text(reply.tree, "Success") == "true";
  }
  // The "Status" of "GetIndexStatus" (the tree goes to *tree when given); -1 without answer.
  int Status(std::string* text = nullptr, const char* field = "Status") {
    if (!Login()) return -1;
    mClient.Send(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus", {{"Tag", "3"}}));
    ReplyTree reply(Expect("IndexStatus"));
    if (!reply.tree) return -1;
    mxml_node_t* status = QuorvalTestClient::Find(reply.tree, "IndexStatus");
    if (text) *text = QuorvalTestClient::Text(status, field);
    const std::string code = QuorvalTestClient::Text(status, "Status");
    return code.empty() ? -1 : std::stoi(code);
  }

  // Sends `root` (taken) as the logged-in administrator; the next reply that holds
  // `element` (caller frees), or null when none came within `seconds` per document.
  mxml_node_t* Ask(mxml_node_t* root, const char* element, int seconds = 15) {
    if (!Login()) {
      mxmlDelete(root);
      return nullptr;
    }
    mClient.Send(root);
    return Expect(element, seconds);
  }
  // The next reply holding `element` without sending anything (a late answer).
  mxml_node_t* Await(const char* element, int seconds = 15) { return Expect(element, seconds); }
  // The administrator's connection goes; the next Login opens a new one.
  void CloseClient() {
    mClient.Close();
    mLoggedIn = false;
  }

private:
  // The next reply that holds `element` (others are skipped); null after a time-out.
  mxml_node_t* Expect(const char* element, int seconds = 15) {
    for (int i = 0; i < 20; ++i) {
      mxml_node_t* tree = mClient.Receive(seconds);
      if (!tree) return nullptr;
      if (QuorvalTestClient::Find(tree, element)) return tree;
      mxmlDelete(tree);
    }
    return nullptr;
  }

  const TestIndexPackage& mIndex;
  size_t mLogStart;
  IndexerLauncher mLauncher;
  QuorvalTestClient mClient;
  uint16_t mQueryPort = 0;
  bool mStarted = false;
  bool mLoggedIn = false;
  bool mStopped = false;
  size_t mStartupLevels = 0;
  int mExit = -1;
};

}  // namespace testsupport
