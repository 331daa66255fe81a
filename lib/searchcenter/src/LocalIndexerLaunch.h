// LocalIndexerLaunch: starts this machine's indexer the way the indexer expects its launcher
// to: its index entered in the starter settings file, the ten-line params file in a private
// folder (mode 0700, the file 0600, the two secrets enciphered: the local login key and the
// index's encryption password from the starter settings), the program started with
// the params and results paths as its only arguments, and its results file read back.
//
// Owned by the thread that launches (the local connection's thread); one launch per object.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "searchcenter/QVTypes.h"

class LocalIndexerLaunch {
 public:
  struct Plan {
    std::string indexerPath;
    std::string crawlerPath;
    std::string extractorPath;
    std::string indexPath;
    std::string temporaryFolder;  // where the private launch folder is made
    bool rebuild = false;
    int32_t extractorCount = 0;
  };
  struct Outcome {
    QVErrorCode error = kQVErrorNone;
    pid_t pid = 0;  // the running indexer (0 when it is not running)
    uint16_t queryPort = 0;
    std::string localLoginKey;  // the secret the local client logs in with
  };

  // The program `name` beside this process's executable.
  static std::string ProgramBesideExecutable(const std::string& name);

  // Launches and waits for the results file (up to resultsTimeout seconds), or until `stop`
  // is set (the process is then terminated and reaped, and the outcome's pid is 0). Never
  // throws: every failure is an outcome with its QVErrorCode; `log` receives one line each.
  Outcome Run(const Plan& plan, const std::atomic<bool>& stop, double resultsTimeout,
              void (*log)(void* context, const char* line), void* logContext);

 private:
  // The index's ID in the starter settings (entered when missing) and its stored encryption
  // password (enciphered; empty for none).
  int32_t EnterInStarterSettings(const std::string& indexPath, std::string& indexSecret);
  static void WriteParamsFile(const std::string& path, const Plan& plan, int32_t indexID,
                              const std::string& localLoginKey, const std::string& indexSecret);
};
