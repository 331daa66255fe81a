// The archive uploader against real servers on loopback (pyftpdlib, Python's http.server
// with PUT, asyncssh): files arrive byte for byte, a wrong password is reported once and
// never retried, an SFTP server the known-hosts file does not list is refused, and
// AbortTransfers stops an upload under way. Also the URL it makes and its error kinds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/ArchiveUploader.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "testsupport/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

using Param = ArchiveUploader::ArchiveUploaderParam;

// One loopback server of upload_servers.py, ended with the object.
class TestServer {
public:
  TestServer(const std::string& mode, const std::string& user = "archiver",
             const std::string& password = "s3cret") {
    const std::string portFile = mRoot.Join("port");
    // The servers' own chatter goes to a file of theirs, not into the test's output.
    const int log = open(mRoot.Join("server.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    CProcessServices::LaunchStreams streams;
    streams.output = streams.error = log;
    mPid = CProcessServices::GetProcessServices().Launch(
        CFileSpec("/usr/bin/python3"),
        {std::string(QUORVAL_TEST_SUPPORT_DIR) + "/upload_servers.py", mode, mRoot.Path(), portFile,
         user, password},
        true, {}, &streams);
    if (log >= 0) close(log);
    for (int i = 0; i < 300 && mPort == 0 && mPid > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      mPort = std::atoi(ReadWholeFile(portFile).c_str());
    }
  }
  ~TestServer() {
    if (mPid > 0) {
      kill(-mPid, SIGKILL);
      CProcessServices::GetProcessServices().WaitForExit(mPid, 5000000);
    }
  }
  int Port() const { return mPort; }
  std::string Received(const std::string& name) const { return ReadWholeFile(mRoot.Join("files/" + name)); }
  bool Has(const std::string& name) const { return fs::exists(mRoot.Join("files/" + name)); }
  size_t Logins(const std::string& kind) const {
    const std::string all = ReadWholeFile(mRoot.Join("logins.txt"));
    size_t n = 0;
    for (size_t at = all.find(kind); at != std::string::npos; at = all.find(kind, at + 1)) ++n;
    return n;
  }
  std::string HostKey() const { return ReadWholeFile(mRoot.Join("host_key.pub")); }

private:
  TempFolder mRoot;
  pid_t mPid = 0;
  int mPort = 0;
};

// A running uploader and the messages it sends.
class Uploader {
public:
  Uploader() {
    ArchiveUploader::Init();
    auto* thread = new ArchiveUploader(&mThread, &mMutex, &mExceptions, &mActions);
    thread->Start();
  }
  ~Uploader() {
    {
      StMutexLocker lock(mMutex);
      if (mThread) mThread->Abort();
    }
    while (Running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool Running() {
    StMutexLocker lock(mMutex);
    return mThread != nullptr;
  }
  void Put(const Param& p) { mThread->RequestPipe().Put(p); }
  void AbortTransfers() { mThread->AbortTransfers(); }
  // The next message that ends a file (status 2 or 3), waiting at most `seconds`.
  bool NextEnd(IndexerAction::Action& out, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      IndexerAction::Action a;
      if (!mActions.TimedGet(&a, 50000)) continue;
      if (a.status == 1) {
        ++progress;
        continue;
      }
      out = std::move(a);
      return true;
    }
    return false;
  }
  int progress = 0;

private:
  ArchiveUploader* mThread = nullptr;
  CMutex mMutex;
  CPipe<std::exception*> mExceptions{-1};
  CPipe<IndexerAction::Action> mActions{-1};
};

template <typename Done>
bool WaitFor(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 7) & 0xFF);
  return s;
}

Param Request(const TempFolder& folder, const std::string& name, int32_t kind, int port,
              const std::string& password = "s3cret") {
  Param p;
  p.localFolder = folder.Path() + "/";
  p.fileName = name;
  p.kind = kind;
  p.server = "127.0.0.1";
  p.user = "archiver";
  p.password = password;
  p.port = port;
  p.uploadPath = "/";
  return p;
}

}  // namespace

TEST(ArchiveUploaderURL, SchemeHostPathAndRefusedServerNames) {
  Param p;
  p.fileName = "Main Index.qvarchive";
  p.uploadPath = "/dir/";
  p.server = "host";
  const std::pair<int32_t, const char*> schemes[] = {
      {1000, "ftp://host/dir/Main%20Index.qvarchive"}, {1001, "ftps://host/dir/Main%20Index.qvarchive"},
      {1002, "ftp://host/dir/Main%20Index.qvarchive"}, {1003, "sftp://host/dir/Main%20Index.qvarchive"},
      {1004, "http://host/dir/Main%20Index.qvarchive"}, {1005, "https://host/dir/Main%20Index.qvarchive"},
      {999, ""},  {1100, ""}};
  for (const auto& [kind, url] : schemes) {
    p.kind = kind;
    EXPECT_EQ(ArchiveUploader::UploadURL(p), url) << kind;
  }
  p.kind = 1004;
  p.server = "::1";
  EXPECT_EQ(ArchiveUploader::UploadURL(p), "http://[::1]/dir/Main%20Index.qvarchive");
  // Anything that would put a user, port, path or query of its own into the URL is refused.
  for (const char* hostile : {"evil.com/x?", "user@host", "host:21", "host#frag", "", "a b", "[host]"}) {
    p.server = hostile;
    EXPECT_EQ(ArchiveUploader::UploadURL(p), "") << hostile;
  }
}

TEST(ArchiveUploaderURL, ErrorKinds) {
  const std::pair<int, int32_t> kinds[] = {{1, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 1}, {67, 2},
                                           {28, 4}, {22, 4}, {60, 4}, {68, 4}, {99, 4}};
  for (const auto& [code, kind] : kinds) EXPECT_EQ(ArchiveUploader::ErrorKind(code), kind) << code;
}

TEST(ArchiveUploader, FtpAndHttpReceiveTheFilesByteForByte) {
  for (const auto& [mode, kind] : {std::pair<std::string, int32_t>{"ftp", 1000}, {"http", 1004}}) {
    SCOPED_TRACE(mode);
    TestServer server(mode);
    ASSERT_GT(server.Port(), 0);
    TempFolder folder;
    const std::string archive = Bytes(3 << 20);
    folder.WriteFile("Main Index.qvarchive", archive);
    folder.WriteFile("QVCatalog.txt", "Main Index.qvarchive\n");
    Uploader uploader;
    Param p = Request(folder, "Main Index.qvarchive", kind, server.Port());
    uploader.Put(p);
    p.fileName = "QVCatalog.txt";
    uploader.Put(p);
    for (int i = 0; i < 2; ++i) {
      IndexerAction::Action end;
      ASSERT_TRUE(uploader.NextEnd(end, 30));
      EXPECT_EQ(end.kind, IndexerAction::Kind::kArchiveUploaderMessage);
      EXPECT_EQ(end.status, 2) << end.name << " " << end.libcurlError << " " << end.errorDescription;
      EXPECT_EQ(end.errorDescription, "No error");
    }
    EXPECT_EQ(server.Received("Main Index.qvarchive"), archive);
    EXPECT_EQ(server.Received("QVCatalog.txt"), "Main Index.qvarchive\n");
    // The sent archive keeps its name at 0 bytes; the catalogue stays as it was.
    EXPECT_EQ(fs::file_size(folder.Join("Main Index.qvarchive")), 0u);
    EXPECT_EQ(ReadWholeFile(folder.Join("QVCatalog.txt")), "Main Index.qvarchive\n");
  }
}

TEST(ArchiveUploader, AWrongPasswordIsReportedOnceAndNotRetried) {
  for (const auto& [mode, kind, code, errorKind] :
       {std::tuple<std::string, int32_t, int, int32_t>{"ftp", 1000, 67, 2}, {"http", 1004, 22, 4}}) {
    SCOPED_TRACE(mode);
    TestServer server(mode);
    ASSERT_GT(server.Port(), 0);
    TempFolder folder;
    folder.WriteFile("a.qvarchive", Bytes(100000));
    Uploader uploader;
    uploader.Put(Request(folder, "a.qvarchive", kind, server.Port(), "wrong"));
    IndexerAction::Action end;
    ASSERT_TRUE(uploader.NextEnd(end, 30));
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.errorKind, errorKind);
    EXPECT_EQ(end.libcurlError, code);
    EXPECT_EQ(end.name, folder.Join("a.qvarchive"));
    EXPECT_FALSE(end.errorDescription.empty());
    EXPECT_EQ(end.errorDescription.find("wrong"), std::string::npos);  // no password in it
    // No second attempt follows.
    IndexerAction::Action more;
    EXPECT_FALSE(uploader.NextEnd(more, 2));
    EXPECT_EQ(server.Logins("ok"), 0u);
    EXPECT_EQ(server.Logins("denied"), 1u);
    EXPECT_FALSE(server.Has("a.qvarchive"));
    EXPECT_EQ(fs::file_size(folder.Join("a.qvarchive")), 100000u);  // kept: not sent
  }
}

TEST(ArchiveUploader, AnSftpServerNotInTheKnownHostsFileIsRefused) {
  TestServer server("sftp");
  ASSERT_GT(server.Port(), 0);
  TempFolder folder;
  folder.WriteFile("a.qvarchive", Bytes(5000));
  // A known-hosts file that lists some other key for this host: still refused.
  fs::create_directories(fs::path(ArchiveUploader::KnownHostsPath()).parent_path());
  {
    FILE* f = fopen(ArchiveUploader::KnownHostsPath().c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "[127.0.0.1]:%d ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIEcL3pvQ3nPmoaHcHHcBp3jKZQzpEQU3JimS5Y1LNnmK\n",
            server.Port());
    fclose(f);
  }
  Uploader uploader;
  uploader.Put(Request(folder, "a.qvarchive", 1003, server.Port()));
  IndexerAction::Action end;
  ASSERT_TRUE(uploader.NextEnd(end, 30));
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(end.libcurlError, 60) << end.errorDescription;  // peer verification failed
  EXPECT_EQ(server.Logins("ok") + server.Logins("denied"), 0u);  // never got to the password
  EXPECT_FALSE(server.Has("a.qvarchive"));

  // Listed with its own key, the same server takes the file.
  std::string key = server.HostKey();
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  {
    FILE* f = fopen(ArchiveUploader::KnownHostsPath().c_str(), "w");
    fprintf(f, "[127.0.0.1]:%d %s\n", server.Port(), key.c_str());
    fclose(f);
  }
  uploader.Put(Request(folder, "a.qvarchive", 1003, server.Port()));
  ASSERT_TRUE(uploader.NextEnd(end, 30));
  EXPECT_EQ(end.status, 2) << end.libcurlError << " " << end.errorDescription;
  EXPECT_EQ(server.Received("a.qvarchive"), Bytes(5000));
  fs::remove(ArchiveUploader::KnownHostsPath());
}

TEST(ArchiveUploader, AbortTransfersStopsAnUploadUnderWay) {
  TestServer server("slow");
  ASSERT_GT(server.Port(), 0);
  TempFolder folder;
  folder.WriteFile("big.qvarchive", Bytes(8 << 20));  // some 20 s at the server's pace
  Uploader uploader;
  uploader.Put(Request(folder, "big.qvarchive", 1004, server.Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const auto asked = std::chrono::steady_clock::now();
  uploader.AbortTransfers();
  IndexerAction::Action end;
  ASSERT_TRUE(uploader.NextEnd(end, 5));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  std::printf("[ figures  ] upload stopped %.3f s after AbortTransfers\n", seconds);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(end.libcurlError, 42);
  EXPECT_GT(uploader.progress, 0);  // it was under way and said so
  EXPECT_EQ(fs::file_size(folder.Join("big.qvarchive")), size_t(8 << 20));
  // The thread goes on: a new request is served.
  folder.WriteFile("small.qvarchive", "x");
  TestServer fast("http");
  uploader.Put(Request(folder, "small.qvarchive", 1004, fast.Port()));
  ASSERT_TRUE(uploader.NextEnd(end, 30));
  EXPECT_EQ(end.status, 2);
}

TEST(ArchiveUploader, ATimeOutIsTriedOnceMoreAloneThenReported) {
  TestServer server("stall");
  ASSERT_GT(server.Port(), 0);
  TestServer fast("http");
  TempFolder folder;
  folder.WriteFile("a.qvarchive", Bytes(1000));
  folder.WriteFile("b.qvarchive", Bytes(500));
  // A stall of 5 s is a time-out: the retry lasts that long, so that the request below comes
  // while it runs even when a busy machine is slow to notice it started.
  ArchiveUploader::SetTimeoutsForTest(5, 30);
  Uploader uploader;
  uploader.Put(Request(folder, "a.qvarchive", 1004, server.Port()));
  // The first time-out sends nothing: the request waits, then runs again alone.
  IndexerAction::Action end;
  ASSERT_TRUE(WaitFor([&] { return server.Logins("connect") >= 2; }, 60));
  // A request that comes while the retry runs waits behind it.
  uploader.Put(Request(folder, "b.qvarchive", 1004, fast.Port()));
  // It waited: run beside the retry, the small upload to the fast server would have ended
  // seconds before the stalled one. (Whether the server has it by the time this end is read
  // tells nothing: it may start the moment the retry ends.)
  ASSERT_TRUE(uploader.NextEnd(end, 60));
  EXPECT_EQ(end.name, folder.Join("a.qvarchive"));
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(end.errorKind, 4);
  EXPECT_EQ(end.libcurlError, 28);
  ASSERT_TRUE(uploader.NextEnd(end, 60));
  EXPECT_EQ(end.name, folder.Join("b.qvarchive"));
  EXPECT_EQ(end.status, 2) << end.libcurlError << " " << end.errorDescription;
  EXPECT_EQ(server.Logins("connect"), 2u);  // once, and once more: no storm
  ArchiveUploader::SetTimeoutsForTest(60, 30);
}

TEST(ArchiveUploader, TlsIsRequiredAndItsCertificateChecked) {
  TempFolder folder;
  folder.WriteFile("a.qvarchive", Bytes(1000));
  // A server without TLS: the login (and its password) never goes out in clear.
  {
    TestServer server("ftp");
    ASSERT_GT(server.Port(), 0);
    Uploader uploader;
    uploader.Put(Request(folder, "a.qvarchive", 1002, server.Port()));
    IndexerAction::Action end;
    ASSERT_TRUE(uploader.NextEnd(end, 30));
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.libcurlError, 64) << end.errorDescription;  // TLS asked for, not offered
    EXPECT_EQ(server.Logins("ok") + server.Logins("denied"), 0u);
  }
  // A server whose certificate nobody vouches for is refused.
  {
    TestServer server("ftpes");
    ASSERT_GT(server.Port(), 0);
    Uploader uploader;
    uploader.Put(Request(folder, "a.qvarchive", 1002, server.Port()));
    IndexerAction::Action end;
    ASSERT_TRUE(uploader.NextEnd(end, 30));
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.libcurlError, 60) << end.errorDescription;  // peer certificate not trusted
    EXPECT_EQ(server.Logins("ok") + server.Logins("denied"), 0u);
    EXPECT_FALSE(server.Has("a.qvarchive"));
  }
}
