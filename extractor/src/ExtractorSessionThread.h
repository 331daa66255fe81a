// ExtractorSessionThread: the worker thread of the helper: reads the params, opens the logs,
// and runs one ExtractorSession.
//
// Made with new and started by the program frame; deletes itself when Run returns (the
// CThread convention). Terminate and the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <string>

#include "bedrock/CMutex.h"
#include "bedrock/CThread.h"

class ExtractorSession;

class ExtractorSessionThread : public CThread {
public:
  ExtractorSessionThread(CThread** externalRef, CMutex* refMutex, CSemaphore* done,
                         std::string paramsPath, std::string resultPath, long number);
  void Run() override;
  // Ends the session soon; a SIGTERM before the session exists is kept for it.
  void Terminate();
  // The same when the indexer that launched the helper has died: nobody is left to ask, and
  // its end of the connection may never close (it may die before it connects).
  void IndexerGone(int indexerPid);

  // The exit status of the program and whether Run has finished; both kept outside the
  // object, which is gone once Run returns.
  static int ExitStatus() { return sExitStatus.load(); }
  static bool Finished() { return sFinished.load(); }

private:
  std::string mParamsPath;
  std::string mResultPath;
  long mNumber;
  CMutex mSessionLock;  // guards mSession against Terminate
  ExtractorSession* mSession = nullptr;
  std::atomic<bool> mTerminated{false};
  std::atomic<int> mGoneIndexer{0};
  static std::atomic<int> sExitStatus;
  static std::atomic<bool> sFinished;
};
