/*
 * Runs uploads on one thread through a libcurl multi handle. Run takes requests from mRequests,
 * AddItem opens the file and adds a transfer to mRunning, and RemoveItem ends it, reports the
 * result and starts a request from mPending once nothing else runs. Progress and results leave
 * through Send as actions on mActionPipe. mRunning, mPending and mMulti have no lock and belong to
 * the uploader thread; other threads use the request pipe and the atomic abort flag. AddItem
 * creates mMulti when needed and RemoveItem frees it with the last transfer.
 */
#include "core/ArchiveUploader.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bedrock/CBasicFileSpec.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/PercentEncoding.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr int kAborted = 42;  // CURLE_ABORTED_BY_CALLBACK: a transfer its application stopped
// CURLE_OPERATION_TIMEDOUT: both the connect limit and the low-speed rule set in AddItem end a
// transfer with it.
constexpr int kTimedOut = 28;
constexpr long kLoopTurnMilliseconds = 100;
// Atomic because AddItem reads them on the uploader thread; a new value applies to transfers added
// afterwards.
std::atomic<long> sStallSeconds{60};
std::atomic<long> sConnectSeconds{30};

// The name serves both as the URL's scheme and as the one protocol libcurl may use. 1002 shares
// "ftp" with 1000 and differs by the TLS option in AddItem.
const char* SchemeOf(int32_t kind) {
  switch (kind) {
    case 1000:
    case 1002: return "ftp";
    case 1001: return "ftps";
    case 1003: return "sftp";
    case 1004: return "http";
    case 1005: return "https";
    default: return nullptr;
  }
}

// A host name, an IPv4 address or an IPv6 address (bracketed or not); nothing that could
// carry a user, a port, a path or a query into the URL.
bool PlainHost(const std::string& server, std::string& hostPart) {
  // 253 characters is the longest host name DNS allows in text form.
  if (server.empty() || server.size() > 253) return false;
  std::string inner = server;
  // The two ends must differ, so a match has at least two characters and size() - 2 cannot wrap.
  const bool bracketed = server.front() == '[' && server.back() == ']';
  if (bracketed) inner = server.substr(1, server.size() - 2);
  // Any colon sends the name down the IPv6 path, so "host:80" passes the character loop but is
  // refused by inet_pton.
  const bool v6 = inner.find(':') != std::string::npos;
  for (char c : inner) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || (v6 && (c == ':' || c == '%'));
    if (!ok) return false;
  }
  if (bracketed && !v6) return false;
  if (v6) {
    // An IPv6 address, with at most a zone after "%".
    const std::string address = inner.substr(0, inner.find('%'));
    in6_addr parsed {};
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return false;
  }
  hostPart = v6 ? "[" + inner + "]" : inner;
  return !inner.empty();
}

// SFTP: only a key that the known-hosts file lists for this host is accepted.
int KnownHostOnly(CURL*, const curl_khkey*, const curl_khkey*, enum curl_khmatch match, void*) {
  return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

}  // namespace

// One running transfer, owning its easy handle and open file. libcurl keeps a pointer to it for
// Progress, so it must stay at one address; std::list guarantees that while other entries come and
// go.
struct ArchiveUploader::Item {
  ArchiveUploaderParam request;
  std::string localPath;
  CURL* easy = nullptr;
  FILE* file = nullptr;
  bool retry = false;
  int64_t nextReport = 0;
  ArchiveUploader* owner = nullptr;
};

void ArchiveUploader::Init() { curl_global_init(CURL_GLOBAL_ALL); }

void ArchiveUploader::SetTimeoutsForTest(long stallSeconds, long connectSeconds) {
  sStallSeconds = stallSeconds;
  sConnectSeconds = connectSeconds;
}

ArchiveUploader::ArchiveUploader(ArchiveUploader** externalRef, CMutex* refMutex,
                                 CPipe<std::exception*>* exceptionPipe,
                                 CPipe<IndexerAction::Action>* actionPipe)
    : CThread(externalRef, refMutex),
      mExceptionPipe(exceptionPipe),
      mActionPipe(actionPipe) {
  SetName("QVArchiveUpload");
  if (externalRef) *externalRef = this;
}

// Run leaves no transfers and a null mMulti when it returns, so after that there is nothing left
// to free here.
ArchiveUploader::~ArchiveUploader() {
  for (Item& item : mRunning) {
    if (item.easy) curl_easy_cleanup(item.easy);
    if (item.file) fclose(item.file);
  }
  if (mMulti) curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

std::string ArchiveUploader::KnownHostsPath() {
  return CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder) + "/.ssh/known_hosts";
}

std::string ArchiveUploader::UploadURL(const ArchiveUploaderParam& request) {
  const char* scheme = SchemeOf(request.kind);
  std::string host;
  if (!scheme || !PlainHost(request.server, host)) return {};
  // User, password and port stay out of the URL; AddItem passes them as separate options.
  return std::string(scheme) + "://" + host + PercentEncodePath(request.uploadPath + request.fileName);
}

int32_t ArchiveUploader::ErrorKind(int code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return 1;
    case CURLE_LOGIN_DENIED: return 2;
    default: return 4;
  }
}

void ArchiveUploader::Send(const std::string& name, int32_t status, int32_t errorKind,
                           int32_t curlCode, int64_t done, int64_t total) {
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kArchiveUploaderMessage;
  action.priority = 0;
  action.name = name;
  action.status = status;
  action.errorKind = errorKind;
  action.libcurlError = curlCode;
  // Progress messages carry no error text; success and failure carry libcurl's text for the code.
  if (status != 1) action.errorDescription = curl_easy_strerror(CURLcode(curlCode));
  action.bytesDone = done;
  action.bytesTotal = total;
  try {
    mActionPipe->Put(std::move(action));
  } catch (...) {
    // The indexer is shutting down: nobody is left to tell.
  }
}

// libcurl calls this on the uploader thread while curl_multi_perform runs. Returning 0 lets the
// transfer go on; another value would normally end it with code 42. With nextReport at 101, the
// first report comes at second 102 and the next no sooner than 104.
int ArchiveUploader::Progress(void* data, long long, long long, long long ulTotal,
                              long long ulNow) {
  auto* item = static_cast<Item*>(data);
  if (ulTotal <= 0) return 0;
  const int64_t now = int64_t(std::time(nullptr));
  if (now <= item->nextReport) return 0;
  item->owner->Send(item->localPath, 1, 0, 0, ulNow, ulTotal);
  item->nextReport = now + 1;
  return 0;
}

// Until the Item is in mRunning, each early return must close the file itself; from then on
// RemoveItem does.
void ArchiveUploader::AddItem(const ArchiveUploaderParam& request, bool retry) {
  const std::string localPath = request.localFolder + request.fileName;
  FILE* file = fopen(localPath.c_str(), "rbe");
  if (!file) return;  // nothing to send: dropped without a message
  struct stat info {};
  fstat(fileno(file), &info);
  const std::string url = UploadURL(request);
  if (url.empty()) {
    fclose(file);
    // No URL is made of a server name that could smuggle anything into one.
    Send(localPath, 3, ErrorKind(CURLE_URL_MALFORMAT), CURLE_URL_MALFORMAT, 0, 0);
    return;
  }
  CURL* easy = curl_easy_init();
  if (!easy) {
    fclose(file);
    Send(localPath, 3, 4, CURLE_OUT_OF_MEMORY, 0, 0);
    return;
  }
  mRunning.push_back(Item{request, localPath, easy, file, retry, int64_t(std::time(nullptr)) + 1, this});
  Item& item = mRunning.back();

  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_READDATA, file);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(info.st_size));
  // libcurl copies string options, so url and knownHosts may go out of scope while the transfer
  // runs.
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Not null here: UploadURL returns an empty string for a kind without a scheme.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, SchemeOf(request.kind));
  if (request.port > 0) curl_easy_setopt(easy, CURLOPT_PORT, long(request.port));
  curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
  if (request.kind == 1002) curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_CONTROL));
  // Without this an HTTP answer of 400 or above would count as success, and RemoveItem would then
  // empty the local archive.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, sConnectSeconds.load());
  // Less than 1 byte per second throughout the stall time ends the transfer as timed out.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, sStallSeconds.load());
  // Keeps libcurl from using signals for its time-outs, which is unsuitable in a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (request.kind == 1003) {
    const std::string knownHosts = KnownHostsPath();
    curl_easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
    curl_easy_setopt(easy, CURLOPT_SSH_KEYFUNCTION, KnownHostOnly);
  }
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &item);
  // Progress reporting is off by default; without this line Progress would not be called.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

  if (!mMulti) mMulti = curl_multi_init();
  curl_multi_add_handle(static_cast<CURLM*>(mMulti), easy);
}

// Ends one transfer: reports or requeues it, releases its handle and file, then decides what runs
// next. An unknown handle is ignored. fromMulti is true just for results libcurl delivered, so a
// forced stop never leads to a retry.
void ArchiveUploader::RemoveItem(void* handle, int code, bool fromMulti) {
  auto found = mRunning.end();
  for (auto it = mRunning.end(); it != mRunning.begin();) {
    --it;
    if (it->easy == handle) {
      found = it;
      break;
    }
  }
  if (found == mRunning.end()) return;
  Item& item = *found;
  // No message is sent for a first time-out; the indexer hears of this file again when the second
  // try reports.
  if (fromMulti && code == kTimedOut && !item.retry) {
    mPending.push_back(item.request);  // tried once more, alone, when the others are done
  } else if (code == 0) {
    Send(item.localPath, 2, 0, 0, 0, 0);
    const std::string& path = item.localPath;
    // Files with another ending keep their contents after a successful upload.
    const std::string suffix = ".qvarchive";
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      // The server has the archive now: the local copy keeps its name but not its space.
      int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  } else {
    Send(item.localPath, 3, ErrorKind(code), code, 0, 0);
  }
  // The handle leaves the multi handle before it is destroyed, and the file closes last because
  // the handle reads from it. The erase then ends item, which refers into the list.
  if (mMulti) curl_multi_remove_handle(static_cast<CURLM*>(mMulti), item.easy);
  curl_easy_cleanup(item.easy);
  fclose(item.file);
  mRunning.erase(found);

  if (mRunning.empty()) {
    if (!mPending.empty()) {
      // Copied because pop_front destroys the element.
      ArchiveUploaderParam next = mPending.front();
      mPending.pop_front();
      AddItem(next, true);
    }
    // Still empty if nothing waited or AddItem could not start the request; otherwise the new
    // transfer goes on using the same multi handle.
    if (mRunning.empty() && mMulti) {
      curl_multi_cleanup(static_cast<CURLM*>(mMulti));
      mMulti = nullptr;
    }
  }
}

void ArchiveUploader::RemoveAll(int code) {
  // Must come first: RemoveItem starts a waiting request whenever mRunning runs empty, so the loop
  // would launch what it is meant to drop.
  mPending.clear();
  while (!mRunning.empty()) RemoveItem(mRunning.back().easy, code, false);
}

void ArchiveUploader::Run() {
  mMulti = nullptr;
  for (;;) {
    try {
      // exchange clears the flag as it reads it, so one call of AbortTransfers causes one sweep.
      if (mAbortTransfers.exchange(false)) {
        ArchiveUploaderParam dropped;
        while (mRequests.TimedGet(&dropped, 0)) {
        }
        RemoveAll(kAborted);
      }
      ArchiveUploaderParam request;
      // With nothing running the thread can wait here; during transfers a wait of 0 just polls, so
      // libcurl keeps getting its turns.
      if (mRequests.TimedGet(&request, mRunning.empty() ? 1000000 : 0)) {
        // A retry starts only when mRunning is empty, so looking at the front is enough. New
        // requests wait in mPending to leave it alone on the line.
        if (!mRunning.empty() && mRunning.front().retry) mPending.push_back(request);
        else AddItem(request, false);
      }
      if (mRunning.empty() || !mMulti) continue;
      auto* multi = static_cast<CURLM*>(mMulti);
      long suggested = -1;
      if (curl_multi_timeout(multi, &suggested) != CURLM_OK) continue;
      // The cap brings the loop back to the abort flag and new requests: a suggestion of 2000 ms
      // waits 100, 30 waits 30, and -1 (no timer set) waits 100.
      const long wait = suggested < 0 ? kLoopTurnMilliseconds : std::min(suggested, kLoopTurnMilliseconds);
      if (curl_multi_poll(multi, nullptr, 0, int(wait), nullptr) != CURLM_OK) continue;
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // The result is passed by value because the message is no longer valid once RemoveItem has
        // removed the handle.
        if (message->msg == CURLMSG_DONE) RemoveItem(message->easy_handle, message->data.result, true);
        if (!mMulti) break;  // the last transfer ended: its multi handle is gone
        multi = static_cast<CURLM*>(mMulti);
      }
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      // An aborted pipe is the one way out of the loop; other exceptions are reported and the loop
      // goes on.
      if (e.CountLevels() > 0 && e.First().classCode == ThreadErrors::kClass && e.First().what == ThreadErrors::kPipeAborted) break;
      e.AddLevel(ThreadReportErrors::kArchiveUploader, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
      try {
        mExceptionPipe->Put(new HierarchicalException(e));
      } catch (...) {
      }
    }
  }
  while (!mRunning.empty()) RemoveItem(mRunning.back().easy, kAborted, false);
  // RemoveItem above already started and ended waiting requests in turn; this drops those left
  // when one could not be started.
  mPending.clear();
  if (mMulti) {
    curl_multi_cleanup(static_cast<CURLM*>(mMulti));
    mMulti = nullptr;
  }
}
