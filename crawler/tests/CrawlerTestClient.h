// CrawlerTestClient: plays the indexer for the real QVFileCrawler program. It writes a params
// file into a private folder, starts the crawler with a params and a results path, reads the
// two-byte port, connects over loopback, greets, sends "CrawlerCommand" documents and reads
// the results. The crawler may pack several results into one "CrawlerResult" document, so
// results are read one child at a time from a buffer of those not yet read. Owned by one test; not thread-safe. The destructor kills a crawler
// that is still running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bedrock/CDataCompressor.h"
#include "quorvalopen/XMLTree.h"
#include "testsupport/TempFolder.h"

class CNetConnection;

namespace crawlertest {

using Tree = XMLTree;

// A "CrawlerCommand" (or other) root with command elements, built with the typed adders.
class CommandDocument {
public:
  explicit CommandDocument(const char* rootName = "CrawlerCommand");
  // Appends an empty command element and returns it for fields.
  mxml_node_t* Add(const char* commandName);
  // Appends a command with one text field "Path".
  mxml_node_t* AddWithPath(const char* commandName, const std::string& path);
  mxml_node_t* Root() const { return mRoot.get(); }
  Tree Take() { return std::move(mRoot); }

private:
  Tree mRoot;
};

class CrawlerTestClient {
public:
  // Makes the private folder and, inside it, the index folder `indexFolderName`.
  explicit CrawlerTestClient(const std::string& indexFolderName = "Test.qvindex");
  ~CrawlerTestClient();
  CrawlerTestClient(const CrawlerTestClient&) = delete;
  CrawlerTestClient& operator=(const CrawlerTestClient&) = delete;

  // The usual params file: any port, no key suffix, the index folder, display name set.
  std::string DefaultParams() const;
  // Writes `paramsText` as the params file and starts the crawler with the params and
  // results paths (an empty results file is made first, as the indexer does).
  void Launch(const std::string& paramsText);
  // Starts the crawler with exactly these arguments after the program path.
  void LaunchWithArgs(const std::vector<std::string>& args);
  // Waits for the results file to be non-empty; returns its bytes (empty after `seconds`).
  std::string WaitForResults(double seconds = 20);
  // The port of the results file (machine byte order). Fails the test when there is none.
  uint16_t Port();

  // Starts the crawler with the default params through a stand-in indexer: a process that
  // starts the crawler as its child, as the indexer's launch does, and then only waits.
  // Pid() and WaitExit are then the stand-in's, whose death leaves the crawler orphaned;
  // CrawlerPid() finds the crawler itself.
  void LaunchThroughStandIn();
  // The crawler's pid as its log names it ("Starting Crawler ... (pid=N)"); -1 before.
  pid_t CrawlerPid() const;
  // Launch with the default params, connect and greet: the usual start of a test.
  void StartAndGreet();
  void Connect();
  void SendLine(const std::string& line);
  // Bytes as they are, for damaged input.
  void SendRaw(const std::string& bytes);
  // One line without its line end; nullopt when the crawler closed the connection.
  std::optional<std::string> ReadLine(int timeoutSeconds);
  // Sends the greeting and checks the answer and the version line.
  void Greet();
  void Send(CommandDocument& document);
  // The next whole document as it came; null when the connection ended. Fails the test when
  // results of an earlier document are still unread (they would be skipped).
  Tree ReadDocument(int timeoutSeconds = 30);
  // The next document exactly as it came: header line and body bytes (no parse). False
  // when the connection ended.
  bool ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds = 30);
  // The next result: one element child of a "CrawlerResult" document, detached into a tree
  // of its own; null when the connection ended. Fails the test on another root name.
  Tree ReadResult(int timeoutSeconds = 30);
  // The element name of the next result; empty when the connection ended.
  std::string ReadResultName(int timeoutSeconds = 30);
  // True when results of a document already read are still waiting to be read.
  bool HasUnreadResults() const { return !mUnread.empty(); }
  // True when no result is unread and the crawler closes the connection without sending
  // another byte.
  bool EndsWithoutAWord(int timeoutSeconds = 30);
  void CloseConnection();
  // Lets go of the socket at once, unread results and all, as a dying indexer does (the
  // crawler may see a reset rather than an orderly end).
  void DropConnection();

  pid_t Pid() const { return mPid; }
  void Signal(int signal);
  // The exit status once the process has ended; nullopt when it still runs after `seconds`
  // or ended by a signal.
  std::optional<int> WaitExit(double seconds = 20);

  const std::string& IndexPath() const { return mIndexPath; }
  std::string ParamsPath() const { return mFolder.Join("QuorvalCrawlerParams"); }
  std::string ResultsPath() const { return mFolder.Join("QuorvalCrawlerResults"); }
  std::string LogPath() const { return mIndexPath + "/QuorvalCrawlerOnly.log"; }
  std::string LogText() const;
  const testsupport::TempFolder& Folder() const { return mFolder; }

  static std::string CrawlerProgram();

private:
  testsupport::TempFolder mFolder;
  std::string mIndexPath;
  bool TryReap();

  pid_t mPid = -1;
  bool mReaped = false;
  int mStatus = 0;
  std::unique_ptr<CNetConnection> mConnection;
  CDataCompressor mCompressor;
  CDataCompressor mDecompressor;
  std::deque<Tree> mUnread;  // results of documents read, in the order sent
};

}  // namespace crawlertest
