// ExtractorThread: one worker of the indexer that drives one extractor helper process
// (QVFileExtractor) over its own loopback connection.
//
// Made and started by ExtractorPool::StartAnExtractorIfNeeded; then owned by its own thread (the
// CThread convention: it clears its ThreadInfo slot and deletes itself when Run returns).
// Other threads reach it only through the extraction pipe, and the indexer thread through
// RequestStop while holding the slot's mutex. The thread owns its connection, its helper
// process and the helper's launch files; of the indexer it holds only the port (log, action
// and exception pipes) and the extraction pipe.
//
// Run takes Command records from the indexer's extraction pipe; each "Extract" is sent to
// the helper as an "ExtractorCommand" document, and every element of the "ExtractorResult"
// that answers it ("FileContent", "BlacklistFile", …) is posted to the indexer's action pipe
// as a kActionCrawlerResult action, priority 2 (the text of a "FileContent" copied out of
// the helper's shared memory into a "Content" child first, and its texts tokenized into the
// engine's words, so that the indexer thread only writes them). Every command ends with something posted for
// its path: a file that made its helper fail twice gets a "BlacklistFile"; a command that
// got no usable answer for another reason (no helper could be started, the helper answered
// something else) gets a "FileContent" holding only its "Path", so that the indexer's queued
// extraction of that file is always released.
//
// The helper is relaunched after every time-out, broken connection or announced exit
// (ExtractorLaunch.cpp has the launch: params file, result file, port, connection, peer
// check, greeting, version).
//
// Nothing here throws out of Run: failures go to the indexer's exception pipe with the level
// ("ExtT", 100, 1), or to the indexer log. Launch failures are "ExtT" what 1 (helper gone
// before connecting), 2 (wrong greeting answer), 3 (helper version too new), 4 (the peer on
// the helper's port is not a loopback socket of this user), 5 (no port or connection in
// time), all with when 2.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CMutex.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CNetConnection;
class HierarchicalException;
class IndexerPort;

class ExtractorThread : public CThread {
public:
  // The element of the extraction pipe (move-only). The command owns `element` (an
  // "Extract" element without parent) until a thread takes it.
  struct Command {
    static constexpr uint32_t kExtract = 0x02000000;
    static constexpr uint32_t kStop = 0x01000001;
    uint32_t code = kExtract;
    XMLTree element;
    uint32_t timeoutSeconds = 0;  // longest wait for the helper's answer to this command
    // The file's bytes, the order of the waiting commands (ExtractorPool); a client's request
    // counts as larger than any file.
    long long size = 0;
    // The stored texts' compression of the index the file goes to: its texts are packed
    // here for it (null: the engine packs them).
    std::shared_ptr<const QuorvalTextPacking> textPacking;
  };

  // The indexer's record of one started thread: the thread's external reference and the
  // mutex that guards it. Records are kept for the life of the indexer.
  struct ThreadInfo {
    CThread* thread = nullptr;
    CMutex mutex;
  };

  // Threads waiting for a command, plus threads started and not yet through their first
  // launch. Changed atomically, read without a lock: a hint for starting threads.
  static std::atomic<int32_t> sAvailableExtractors;
  // Result elements posted by extractor threads and not yet handled by the indexer thread.
  static std::atomic<int32_t> sUnprocessedExtractorResults;

  // Resends of one command (after sending failures, announced exits or answers that are not
  // documents) beyond which its file counts as having failed twice.
  static constexpr int kMaxResends = 4;

  // Stores itself in `slot` (under `slotMutex`); does not start. `port` and `pipe` must
  // outlive the thread. helperPath: the program to launch (empty: no helper can be
  // launched). Throws nothing but std::bad_alloc.
  ExtractorThread(CThread** slot, CMutex* slotMutex, IndexerPort& port, CPipe<Command>& pipe,
                  const std::u16string& helperPath, const std::string& indexPath,
                  int32_t extractorNumber, bool keepProcessIdentity);
  ~ExtractorThread() override;

  // Starts the helper and connects to it; leaves the thread with a connection or with none
  // (the failure is then in the indexer log). Throws only the HierarchicalException of the
  // launch files and of the launch itself. Owning thread (or a test, before Start).
  void LaunchExtractor();
  // Sends the "Extract" element `element` (taken over: freed here) and waits up to
  // `timeoutSeconds` for the answer, relaunching the helper as needed; the result document's
  // root, or an empty tree. Exceptions other than those of the connection pass on.
  XMLTree SendCommandAndGetResult(XMLTree element, uint32_t timeoutSeconds);

  // Asks the thread to end soon: wakes its waits on the connection; it launches no helper
  // any more and takes no further command. Any thread.
  void RequestStop();

  // State of the last launch (owning thread, or a test before Start).
  bool HasConnection() const { return mConnection != nullptr; }
  int32_t ProcessID() const { return mProcessID; }
  uint16_t Port() const { return mPort; }
  int32_t MajorVersion() const { return mMajorVersion; }
  int32_t MinorVersion() const { return mMinorVersion; }
  int32_t Number() const { return mNumber; }
  // Bounds of the launch waits for a helper that runs but does not get ready (tests).
  void SetLaunchWaitBoundsForTest(double portSeconds, double connectSeconds) {
    mPortWaitSeconds = portSeconds;
    mConnectWaitSeconds = connectSeconds;
  }
  // Closes the connection and ends the helper (tests that drive the object unstarted).
  void ShutDownHelper();

protected:
  void Run() override;

private:
  // ---- launch (ExtractorLaunch.cpp)
  void WriteExtractorParams(std::string& paramsPath, int32_t number);
  CNetConnection* LaunchAndConnectToExtractor(const std::string& paramsPath,
                                              const std::string& resultPath);
  void GreetAndCheckVersion(CNetConnection& connection);
  // ---- commands (ExtractorThread.cpp)
  void HandleCommand(Command& command);
  // The compression of the running command's index (null: none).
  std::shared_ptr<const QuorvalTextPacking> mTextPacking;
  // Posts `element` (taken over) as a result action.
  void PostResult(mxml_node_t* element, bool countsAsResult);
  void PostBlacklist(const std::string& path);
  // Copies the text of a "FileContent" out of the helper's block while the helper still
  // keeps it (a block that cannot be read is logged and left to the indexer thread), then
  // tokenizes its texts for the engine.
  void TakeContent(mxml_node_t* fileContent, const std::string& path);
  void PostEmptyFileContent(const std::string& path);
  // Relaunches after a failure of the helper.
  void Relaunch();
  // Ends the helper process (SIGTERM, then SIGKILL when it does not go) and forgets it.
  void StopHelperProcess();
  void ReportException(const HierarchicalException& e);
  void SetConnection(CNetConnection* connection);
  bool Stopping() const { return mStopRequested.load(); }
  bool Detailed() const;

  IndexerPort& mIndexerPort;
  std::string mIndexPath;
  std::u16string mHelperPath;
  int32_t mNumber;
  bool mKeepProcessIdentity;
  CPipe<Command>* mExtractionPipe;
  CNetConnection* mConnection = nullptr;  // owned
  int32_t mProcessID = 0;
  uint16_t mPort = 0;
  int32_t mMajorVersion = 0;
  int32_t mMinorVersion = 0;
  CDataCompressor mCompressor;  // owned; XMLHelper's state for the connection
  QuorvalDocumentPreparer mPreparer;  // the words of each extracted document
  bool mWillExit = false;
  std::string mWillExitReason;
  // Set when the running command's file was handed back as failed twice.
  bool mCommandBlacklisted = false;
  double mPortWaitSeconds = 60;
  double mConnectWaitSeconds = 60;

  // Guards mConnection and mLaunchConnection against RequestStop.
  mutable CMutex mConnectionMutex;
  CNetConnection* mLaunchConnection = nullptr;  // not owned: the one being connected
  std::atomic<bool> mStopRequested{false};
};
