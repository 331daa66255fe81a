// ArchiveUploader: the indexer's thread that sends new archives and their catalogue to a
// server with libcurl (FTP, FTPS, FTP with TLS on the control connection, SFTP, HTTP and
// HTTPS PUT), several transfers at once through the multi interface.
//
// Requests come through RequestPipe() from any thread; progress (at most one line every two
// seconds per file), success and failure of each file go to the indexer thread as actions
// kArchiveUploaderMessage. A transfer that times out is tried once more, alone, after the
// others; every other failure is reported at once and never retried. A successfully sent
// archive is truncated to 0 bytes (its name stays in the catalogue).
//
// Safety: certificates and host names are checked (libcurl's defaults, set explicitly), an
// SFTP server's key must match the user's known-hosts file ("~/.ssh/known_hosts"; an unknown
// or changed key is refused, never added), only the request's own protocol is allowed, the
// password goes to libcurl as an option (never in a URL or a log), and a server name that
// is not a plain host name or address is refused before any connection.
//
// Made with new and started by OpenIndex; ends when its request pipe is aborted (Abort,
// or shutdown aborting the pipe), reporting every running transfer as failed (code 42).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "core/IndexerAction.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"

class CMutex;

class ArchiveUploader : public CThread {
public:
  // One upload request.
  struct ArchiveUploaderParam {
    std::string localFolder;  // ends with "/"
    std::string fileName;     // also the name on the server
    int32_t kind = 0;         // the ArchiveAction code 1000..1005
    std::string server;
    std::string user;
    std::string password;
    int32_t port = 0;         // 0 or less: the scheme's default
    std::string uploadPath;   // begins and ends with "/"
  };

  // curl_global_init for the process; start-up, before any thread exists.
  static void Init();

  ArchiveUploader(ArchiveUploader** externalRef, CMutex* refMutex,
                  CPipe<std::exception*>* exceptionPipe,
                  CPipe<IndexerAction::Action>* actionPipe);
  ~ArchiveUploader() override;

  // Any thread.
  CPipe<ArchiveUploaderParam>& RequestPipe() { return mRequests; }
  // Ends the thread (aborts the request pipe).
  void Abort() { mRequests.Abort(); }
  // Stops every running transfer (each reported failed with code 42) and drops the requests
  // that wait; the thread goes on serving new requests. Takes effect within 0.1 s.
  void AbortTransfers() { mAbortTransfers = true; }

  // "ftp://host/dir/a%20b.qvarchive" for kind 1000 (empty for a kind outside 1000..1005 or
  // a server name that is not a host name or address). Path and name are percent-encoded.
  static std::string UploadURL(const ArchiveUploaderParam& request);
  // Error kind of a failed transfer: 1 no connection, 2 login denied, 4 anything else.
  static int32_t ErrorKind(int curlCode);
  // The known-hosts file that SFTP servers are checked against.
  static std::string KnownHostsPath();
  // Test seam: seconds without progress before a transfer counts as timed out (default 60)
  // and the connect time-out (default 30).
  static void SetTimeoutsForTest(long stallSeconds, long connectSeconds);

protected:
  void Run() override;

private:
  struct Item;
  void AddItem(const ArchiveUploaderParam& request, bool retry);
  void RemoveItem(void* handle, int code, bool fromMulti);
  void RemoveAll(int code);
  void Send(const std::string& name, int32_t status, int32_t errorKind, int32_t curlCode,
            int64_t done, int64_t total);
  static int Progress(void* item, long long dlTotal, long long dlNow, long long ulTotal,
                      long long ulNow);

  CPipe<std::exception*>* mExceptionPipe;
  CPipe<ArchiveUploaderParam> mRequests{-1};
  std::list<ArchiveUploaderParam> mPending;
  CPipe<IndexerAction::Action>* mActionPipe;
  void* mMulti = nullptr;
  std::list<Item> mRunning;
  std::atomic<bool> mAbortTransfers{false};
};
