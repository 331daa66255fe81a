// Shared fixture of the extractor tests: an Indexer of a fresh package whose params file
// names a helper program, with its log (detailed) in the package, and the record that
// QVFakeExtractor keeps there.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <mxml.h>

#include "main/Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "bedrock/LogOptions.h"
#include "quorvalopen/XMLTree.h"

namespace extractortest {

inline const std::string kRealExtractor = std::string(QUORVAL_BIN_DIR) + "/QVFileExtractor";
inline const std::string kFakeExtractor = std::string(QUORVAL_TEST_BIN_DIR) + "/QVFakeExtractor";

using Tree = XMLTree;

// A null node or one that is no element gives an empty string, so callers can compare the name
// without checking first.
inline std::string ElementName(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

// A "BlacklistFile" result carries the path as its own text, the other results in a "Path" child.
inline std::string PathOf(mxml_node_t* result) {
  if (ElementName(result) == "BlacklistFile") return XMLHelper::GetOwnText(result);
  std::string path;
  XMLHelper::GetString(result, "Path", path);
  return path;
}

// The order of the members matters. The folder comes first because the paths below are built from
// it, and it is destroyed last. The log is declared after the indexer and therefore destroyed
// before it, which is why the destructor detaches it.
struct ExtractorFixture {
  testsupport::TempFolder folder;
  std::string package = folder.Join("Extract Index.qvindex");
  std::string logPath = package + "/QuorvalIndexer.log";
  std::unique_ptr<Indexer> indexer;
  CLogFile log;

  // `conf`: the lines of "QVFakeExtractor.conf" (none for the real helper).
  explicit ExtractorFixture(const std::string& helper, const std::string& conf = "",
                            int count = 1) {
    ::mkdir(package.c_str(), 0755);
    if (!conf.empty()) std::ofstream(package + "/QVFakeExtractor.conf") << conf;
    const std::string params = folder.Join("params");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when ReadParams reads it. An empty helper leaves its line blank, which gives a test an
    // extractor without a usable program.
    std::ofstream(params) << "\n" << helper << "\n" << count << "\n" << package << "\n0\n0\n1\nk\n";
    indexer = std::make_unique<Indexer>("QVFileIndexer",
                                        std::vector<std::string>{params, folder.Join("results")});
    indexer->ReadParams();
    log.OpenLogFile(CFileSpec(logPath), 1 << 20);
    log.SetOptions(LogOptions::kStartupOptions);
    // The log is attached before the extractors are prepared, so that whatever they write from
    // then on lands in the package, where Log() reads it.
    indexer->SetLogForTest(&log);
    indexer->PrepareExtractors();
  }
  ~ExtractorFixture() {
    // The threads must end first, since they post to the action pipe and write to the log. Only
    // then is the pipe sure to stay empty once drained.
    indexer->Parts().extractors.Stop();
    DropActions();
    indexer->SetLogForTest(nullptr);
  }

  std::string Log() const { return testsupport::ReadWholeFile(logPath); }
  std::string Record() const { return testsupport::ReadWholeFile(package + "/QVFakeExtractor.record"); }
  std::string File(const std::string& name, const std::string& text) const {
    return folder.WriteFile(name, text);
  }

  // The next extractor result (other actions are dropped); null after `seconds`.
  Tree NextResult(double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    IndexerAction::Action action;
    while (std::chrono::steady_clock::now() < end) {
      // Waits in short slices so that the deadline is checked again even when nothing arrives. The
      // call can therefore overrun `seconds` by about one slice.
      if (!indexer->Parts().actionPipe.TimedGet(&action, 100000)) continue;
      // The release hands the tree to the caller, so a result stays valid after the action and
      // even after the threads have stopped.
      if (action.kind == IndexerAction::Kind::kActionCrawlerResult) return Tree(action.tree.release());
    }
    return nullptr;
  }
  void DropActions() {
    IndexerAction::Action action;
    // With a wait of zero this takes what is already there and ends at the first empty answer.
    while (indexer->Parts().actionPipe.TimedGet(&action, 0)) {
    }
  }

  // Process IDs of the helpers the fake recorded ("start <pid> <number>").
  std::vector<pid_t> FakePids() const {
    std::vector<pid_t> pids;
    std::istringstream lines(Record());
    std::string line;
    while (std::getline(lines, line)) {
      // The number begins after the six characters of "start ", and atoi stops at the next blank:
      // "start 4711 1" gives 4711.
      if (line.rfind("start ", 0) == 0) pids.push_back(pid_t(std::atoi(line.c_str() + 6)));
    }
    return pids;
  }
  // Waits until `text` occurs in the record; false after `seconds`.
  bool WaitForRecord(const std::string& text, double seconds = 20) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // The whole record is searched each time, so text written before the call also counts.
      if (Record().find(text) != std::string::npos) return true;
      CThread::Sleep(0.05);
    }
    return false;
  }
};

inline bool Running(pid_t pid) { return CProcessServices::GetProcessServices().IsRunning(pid); }

// The search moves on by one character after a match, so overlapping matches count: "aa" occurs
// twice in "aaa".
inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace extractortest
