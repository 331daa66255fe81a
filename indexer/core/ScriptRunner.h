// ScriptRunner: runs the user's archive script on a new archive, one object per run.
//
// RunScript (any thread) hands the run to the process's main thread (CWorkerMain::PostTask;
// where there is no main-thread frame, as in tests, the caller's thread starts it), which
// spawns the script with posix_spawn: the script file itself, with its argument vector (no
// shell) and the archive password in the environment variable kPasswordVariable (never on
// the command line). Only a file with a run bit for us is run; the kernel reads its "#!"
// line. Its standard output and error are appended to the log ("UploadScript.log" in the
// index package, 0600) by a thread of the run, as they come:
//
//   >>>>>>> (71) / start time / standard output, CR LF made LF / "### " + each line of
//   standard error (lines holding "osascript[" left out) / end time / <<<<<<< (71)
//
// The indexer hears kArchiveUploaderMessage actions: status 1 when the run starts, then 2
// (exit status 0 and nothing on standard error) or 3 with error kind 3 (anything else, and
// a script that cannot be run at all, which also gets a "###" line in the log saying why).
// AbortAll ends every running script (its whole process group).
#pragma once

#include <string>
#include <vector>

#include "core/IndexerAction.h"
#include "common/CPipe.h"

class ScriptRunner {
public:
  static constexpr const char* kPasswordVariable = "QUORVAL_ARCHIVE_PASSWORD";
  static constexpr const char* kLogName = "UploadScript.log";

  struct Request {
    std::string scriptPath;
    std::vector<std::string> arguments;  // after the script path
    std::string password;                // goes into the environment only
    std::string logPath;
    CPipe<IndexerAction::Action>* actionPipe = nullptr;
  };

  // Returns at once.
  static void RunScript(const Request& request);
  // Sends SIGTERM to every running script's process group (SIGKILL 2 s later for those
  // still there). Any thread.
  static void AbortAll();
  // Runs that have not ended yet. Any thread.
  static int RunningCount();

private:
  explicit ScriptRunner(Request request) : mRequest(std::move(request)) {}
  void Start();  // main thread
  void Watch(int outFD, int errFD, pid_t child);
  void Log(const std::string& text, bool fromStderr, bool eof);
  void SendStatus(int32_t status, int32_t errorKind);

  Request mRequest;
  bool mOutputStarted = false;
  bool mStderrWasUsed = false;
  std::string mStderrPartial;
};
