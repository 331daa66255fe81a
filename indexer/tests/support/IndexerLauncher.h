// IndexerLauncher: starts a real QVFileIndexer the way a launcher does (a params file and a
// results file in the private temporary folder), waits for its results file and decodes it.
// A test helper, reused by the tests of the later subsystems; not a product feature.
//
// Owned by one thread. The destructor stops a process still running (SIGTERM, then SIGKILL).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ResultFileFormat.h"

namespace testsupport {

struct IndexerParams {
  std::string crawlerPath{};
  std::string extractorPath{};
  std::string extractorCount{};
  std::string indexPath{};
  std::string rebuild{};
  std::string updateAtLaunch{};
  std::string indexID{};
  std::string crawlerKey{};
  std::string localLoginKey{};  // clear; enciphered into the file as the launcher does
  std::string indexSecret{};    // clear; enciphered likewise
  int lineCount = 10;         // how many of the ten lines the file holds
};

class IndexerLauncher {
public:
  IndexerLauncher();
  ~IndexerLauncher();

  // The folder of the worker programs: the running executable's own when they lie beside it
  // (a benchmark copied together with its programs runs those copies), else the build's.
  static std::string ProgramsDir();
  // The path of the QVFileIndexer program under test.
  static std::string ProgramPath();
  // The indexer program built for the tests alone, whose free space a file sets
  // (QVFileIndexerUnderTest: see its main).
  static std::string UnderTestProgramPath();
  // The program the next Start runs (ProgramPath() unless set).
  void SetProgram(std::string path) { mProgram = std::move(path); }

  // Writes the params file and starts the indexer with it and the results path. With
  // `arguments` given, they replace the two usual ones. False when the launch failed.
  bool Start(const IndexerParams& params);
  bool StartWithArguments(const std::vector<std::string>& arguments);
  // Waits up to `seconds` for the results file; empty on time-out or a malformed file.
  std::optional<ResultFileFormat::Result> WaitForResults(double seconds);
  // Sends SIGTERM `times` times.
  void Terminate(int times = 1);
  // Waits up to `seconds` for the process to end; its exit status, or empty.
  std::optional<int> WaitForExit(double seconds);

  pid_t Pid() const { return mPid; }
  const std::string& ParamsPath() const { return mParamsPath; }
  const std::string& ResultsPath() const { return mResultsPath; }
  // Standard error of the process (kept in a file beside the results).
  std::string StandardError() const;

private:
  std::string mProgram = ProgramPath();
  pid_t mPid = 0;
  std::string mParamsPath;
  std::string mResultsPath;
  std::string mStderrPath;
};

}  // namespace testsupport
