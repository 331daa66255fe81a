// ExtractorSession: the helper's side of the extractor protocol with the one indexer thread
// that started it.
//
// Serve listens on the loopback addresses only, announces the port in the result file,
// accepts the first peer that belongs to this Unix user and greets correctly (others are
// closed and the helper listens on), answers the greeting with the protocol version, then
// answers each "ExtractorCommand" document with one "ExtractorResult" document: one
// "FileContent" per "Extract" that has a "Path", the text in a named shared-memory block.
// When the helper has extracted its share of files, or an extractor asked for a fresh
// process, the result also carries "ExtractorWillExit" and the session ends after it.
//
// Serve runs on the session thread; Terminate may be called from any thread (SIGTERM).
// The logs are not owned and must outlive the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ExtractorLaunchFiles.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CMutex.h"

class CLogFile;
class CNetConnection;
class FileContentExtraction;
class SharedContentStore;
typedef struct _mxml_node_s mxml_node_t;

class ExtractorSession {
public:
  // Longest wait for the indexer to connect and greet after the port was announced.
  static constexpr int kAcceptSeconds = 120;
  // Files one helper process extracts before it announces its exit and a fresh one is
  // started (extractor libraries are not free of leaks). The environment variable
  // "QUORVAL_EXTRACTOR_FILE_LIMIT" (a positive number) replaces it, for diagnosis.
  static constexpr long kDefaultFileLimit = 5000;
  // The share of the helper of `extractorNumber`: the default, staggered by number over
  // half of it again, so that helpers started together do not all end and come back at the
  // same moment while the indexer waits for every one of them.
  static long FileLimitFor(int32_t extractorNumber);

  ExtractorSession(const ExtractorParams& params, CLogFile* log, CLogFile* filesLog);
  ~ExtractorSession();
  ExtractorSession(const ExtractorSession&) = delete;
  ExtractorSession& operator=(const ExtractorSession&) = delete;

  // Serves the indexer until its connection closes, the helper announced its exit, or
  // Terminate. Returns the process's exit status: 0 for those ends, 1 when no indexer
  // came, the port could not be announced or the stream broke. Throws nothing but
  // std::bad_alloc.
  int Serve(const std::string& resultPath);
  // Makes Serve end soon: stops the running extraction and wakes the connection's waits.
  void Terminate();

private:
  bool AcceptIndexer(CNetConnection& listener);
  bool Greet(CNetConnection& connection);
  int CommandLoop(CNetConnection& connection);
  // After the last result: waits (bounded) until the indexer has closed the connection.
  void WaitForIndexerHangUp(CNetConnection& connection);
  // The result document for one command document; sets `willExit` and `reason`.
  mxml_node_t* HandleCommand(mxml_node_t* command, bool& willExit, std::string& reason);
  void AddFileContent(mxml_node_t* result, const std::string& path, bool& relaunch,
                      std::string& reason);

  ExtractorParams mParams;
  CLogFile* mLog;
  CLogFile* mFilesLog;
  std::unique_ptr<FileContentExtraction> mExtraction;
  std::unique_ptr<SharedContentStore> mContents;
  CDataCompressor mCompressor;  // owned; XMLHelper's state for the connection
  long mFileLimit = kDefaultFileLimit;
  long mFilesDone = 0;

  CMutex mLock;  // guards the two pointers below against Terminate
  CNetConnection* mListener = nullptr;
  CNetConnection* mConnection = nullptr;
  std::atomic<bool> mTerminated{false};
};
