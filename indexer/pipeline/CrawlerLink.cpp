// The crawler link: params and result files, launch, port, connection, greeting, version,
// then the two link threads; the command hand-over and the end of the link.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pipeline/CrawlerLink.h"
#include "pipeline/CrawlerResultReceiver.h"
#include "core/IndexerPort.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "common/CrawlerProtocol.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

namespace {

constexpr int kConnectTimeoutSeconds = 15;
constexpr int kGreetingTimeoutSeconds = 15;
constexpr int kVersionTimeoutSeconds = 10;

}  // namespace

CrawlerLink::CrawlerLink(IndexerPort& port, const std::u16string& crawlerPath,
                         uint16_t& crawlerPort, const bool& crawlerPortIsFixed,
                         const std::u16string& crawlerKeyText, const std::string& indexPath,
                         const bool& keepProcessIdentity)
    : mPort(port),
      mCrawlerPath(crawlerPath),
      mCrawlerPort(crawlerPort),
      mCrawlerPortIsFixed(crawlerPortIsFixed),
      mCrawlerKeyText(crawlerKeyText),
      mIndexPath(indexPath),
      mKeepProcessIdentity(keepProcessIdentity) {}

// Writes the params file, creates an empty result file, then launches and greets the crawler. The
// threads are made only after the whole handshake has succeeded, so a failure on the way leaves
// both slots untouched.
bool CrawlerLink::StartCrawlerAndCrawlerThreads() {
  // Port 0 stands for "not known yet" and makes the launch wait for the crawler's report. A fixed
  // port keeps its value, and that wait is skipped.
  if (!mCrawlerPortIsFixed) mCrawlerPort = 0;
  std::string paramsPath;
  WriteCrawlerParams(paramsPath);
  CFileSpec resultSpec;
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QuorvalCrawlerResult",
                                  resultSpec);
  const std::string resultPath = resultSpec.GetFullPath();
  CNetConnection* connection = nullptr;
  try {
    connection = LaunchAndConnectToCrawler(paramsPath, resultPath);
  } catch (...) {
    resultSpec.DeleteOrTrashWithoutError();
    throw;
  }
  // The crawler has read its files (or never will): nothing of the link stays behind.
  resultSpec.DeleteOrTrashWithoutError();
  if (!connection) {
    // Without a process nobody will read the params file, so it is removed here.
    CFileSpec(paramsPath).DeleteOrTrashWithoutError();
    return false;
  }
  // Both threads exist before either runs; the sender takes the connection.
  auto* sender = new CrawlerCommandSender(&mSender, &mSenderMutex, mPort, mCommandPipe,
                                          &mReceiver, &mReceiverMutex, connection);
  // Made before the sender starts, because the sender's end looks at mReceiver to decide whether
  // somebody still reads the connection.
  auto* receiver = new CrawlerResultReceiver(&mReceiver, &mReceiverMutex, mPort, connection);
  sender->Start();
  receiver->Start();
  return true;
}

// Writes four lines whose order is the format: port (0 when the crawler is to report one), key
// text, index path, and 1 or 0 for keeping the process identity.
void CrawlerLink::WriteCrawlerParams(std::string& paramsPath) {
  CFileSpec spec;
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QuorvalCrawlerParams", spec);
  paramsPath = spec.GetFullPath();
  // The "e" closes the file on exec, so a process launched meanwhile does not inherit the handle.
  FILE* file = std::fopen(paramsPath.c_str(), "we");
  if (!file) return;
  std::fprintf(file, "%d\n", int(mCrawlerPort));
  std::fprintf(file, "%s\n", CUTFConverter::ToUTF8(mCrawlerKeyText).c_str());
  std::fprintf(file, "%s\n", mIndexPath.c_str());
  std::fprintf(file, "%d\n", mKeepProcessIdentity ? 1 : 0);
  std::fclose(file);
}

CNetConnection* CrawlerLink::LaunchAndConnectToCrawler(const std::string& paramsPath,
                                                       const std::string& resultPath) {
  CLogFile* log = mPort.GetLog();
  const bool detailed = log && log->HasOption(LogOptions::kIncidentLines);
  auto logLine = [&](const char* text) {
    if (detailed) log->Log("%s", text);
  };
  CProcessServices& process = CProcessServices::GetProcessServices();

  // With no path there is nothing to launch. PID 0 then means "no process of ours" and switches
  // off the port wait, the running checks, the retry limit and the termination below.
  if (mCrawlerPath.empty()) {
    mCrawlerPID = 0;
    logLine("crawler already launched (in theory)\n");
  } else {
    logLine("launching crawler\n");
    mCrawlerPID = int32_t(process.Launch(CFileSpec(CUTFConverter::ToUTF8(mCrawlerPath)),
                                         {paramsPath, resultPath}, !mKeepProcessIdentity));
    if (mCrawlerPID != 0) {
      if (detailed) log->Log("    OK (pid=%d)\n", int(mCrawlerPID));
    } else {
      logLine("    failed\n");
      return nullptr;
    }
  }

  // Ends only a process launched here. Clearing the PID makes a second call harmless and keeps
  // CrawlerPID() from naming a stopped process.
  auto stopCrawler = [&]() {
    if (mCrawlerPID != 0) process.Terminate(mCrawlerPID);
    mCrawlerPID = 0;
  };

  // Port. Children are reaped by the process services, so a crawler that died is seen at
  // the next look.
  double waited = 0;
  const CFileSpec resultSpec(resultPath);
  // Runs only for a launched crawler whose port is unknown. Only the sleeps are counted, so with
  // the default of 60 seconds it gives up after about 600 looks.
  while (mCrawlerPID != 0 && mCrawlerPort == 0) {
    CThread::Sleep(0.1);
    waited += 0.1;
    if (!process.IsRunning(mCrawlerPID)) {
      logLine("crawler has exited immediately!\n");
      // The process is already gone, so the PID is just forgotten and no termination is sent to
      // that number.
      mCrawlerPID = 0;
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kCrawlerGone, IndexerErrors::kCrawlerLink);
    }
    // The result file was created empty before the launch, so its existence proves nothing; a size
    // above 0 shows that the crawler has written.
    if (resultSpec.Exists() && resultSpec.GetSize() != 0) {
      try {
        CFile file(resultSpec);
        file.OpenForReading();
        uint16_t port = 0;
        // The port is two raw bytes in the machine's own byte order. A short read, or a written 0,
        // leaves mCrawlerPort at 0 and the loop looks again.
        if (file.Read(&port, sizeof port) == sizeof port) mCrawlerPort = port;
        file.Close();
      } catch (...) {
        // Being replaced right now: read it at the next look.
      }
    }
    if (mCrawlerPort == 0 && waited >= mPortWaitSeconds) {
      logLine("crawler has not written its port\n");
      stopCrawler();
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kCrawlerGone, IndexerErrors::kCrawlerLink);
    }
  }

  std::unique_ptr<CNetConnection> connection(new CNetConnection());
  try {
    connection->SetPeer("localhost", mCrawlerPort);
    double refusedFor = 0;
    for (;;) {
      // Sleeping before each attempt, the first included, gives the crawler time to listen and
      // paces the retries at one a second.
      CThread::Sleep(1.0);
      if (mCrawlerPID != 0 && !process.IsRunning(mCrawlerPID)) {
        logLine("crawler has exited before connecting!\n");
        throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kCrawlerGone, IndexerErrors::kCrawlerLink);
      }
      logLine("trying to connect to crawler\n");
      try {
        connection->Connect(kConnectTimeoutSeconds);
        logLine("    OK\n");
        break;
      } catch (const HierarchicalException& e) {
        logLine("    failed\n");
        // Only a refused connection is retried, as the crawler may not be listening yet. Other
        // errors, a timeout among them, end the handshake at once.
        if (!(e.CountLevels() > 0 && e.First().classCode == NetErrors::kClass &&
              e.First().what == NetErrors::kRefused)) {
          throw;
        }
        refusedFor += 1.0;
        // Each refusal counts as one second, so with the default limit the sixtieth is passed on.
        // A crawler not launched here is retried without a limit.
        if (mCrawlerPID != 0 && refusedFor >= mConnectRetrySeconds) throw;
        logLine("    connection refused, retrying\n");
      }
    }

    const std::string hello = std::string(CrawlerProtocol::greating) + "\n";
    connection->Write(hello.data(), hello.size());
    std::string answer;
    connection->ReadLine(answer, kGreetingTimeoutSeconds, CNetConnection::kMaxLine);
    if (answer != CrawlerProtocol::greatingAnswer) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kCrawlerAnswer, IndexerErrors::kCrawlerLink);
    }
    std::string version;
    connection->ReadLine(version, kVersionTimeoutSeconds, CNetConnection::kMaxLine);
    // "3.12" gives 3 and 12, and "3" gives minor 0. Text that does not start with a number counts
    // as major 0.
    mCrawlerMajorVersion = int32_t(std::atoi(version.c_str()));
    const size_t dot = version.find('.');
    mCrawlerMinorVersion = dot == std::string::npos ? 0 : int32_t(std::atoi(version.c_str() + dot + 1));
    // Older and equal major versions pass, and the minor is not compared. The unsigned comparison
    // also refuses a negative major: -1 becomes 4294967295.
    if (uint32_t(mCrawlerMajorVersion) > uint32_t(CrawlerProtocol::currentMajorVersion)) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kCrawlerVersion, IndexerErrors::kCrawlerLink);
    }
  } catch (...) {
    // The exception is copied before the cleanup, then the connection is dropped and the launched
    // crawler stopped, so a failed handshake leaves no process behind. Whatever was thrown leaves
    // here as a HierarchicalException.
    HierarchicalException e = HierarchicalException::FromCurrentException();
    connection.reset();
    stopCrawler();
    throw e;
  }
  return connection.release();
}

bool CrawlerLink::StartCrawlerForSession() {
  if (mStarter) return mStarter();
  return StartCrawlerAndCrawlerThreads();
}

// Returns without waiting for the send; a failure there shows up later in the exception pipe, not
// here. The kSend code carries the top byte 0x01 that the sender requires before it writes an
// element.
void CrawlerLink::PutCrawlerCommand(XMLTree element) {
  if (mCommandSink) {
    mCommandSink(std::move(element));
    return;
  }
  CrawlerCommandSender::Command command;
  command.code = CrawlerCommandSender::kSend;
  command.element = std::move(element);
  mCommandPipe.Put(std::move(command));
}

bool CrawlerLink::CrawlerLinkExists() {
  StMutexLocker lock(mSenderMutex);
  return mSender != nullptr;
}

// The two mutexes are taken one after the other, never together, so no lock order has to be kept
// with the threads. The sender is looked at first because it outlasts the receiver at the end of a
// link.
bool CrawlerLink::CrawlerLinkRunning() {
  {
    StMutexLocker lock(mSenderMutex);
    if (mSender) return true;
  }
  StMutexLocker lock(mReceiverMutex);
  return mReceiver != nullptr;
}

void CrawlerLink::StopCrawlerLink() {
  // The abort ends the sender's wait for commands, and the sender then interrupts the receiver, so
  // one call brings down both. Must not be called on either link thread, which would wait for its
  // own end.
  mCommandPipe.Abort();
  while (CrawlerLinkRunning()) CThread::Sleep(0.01);
}
