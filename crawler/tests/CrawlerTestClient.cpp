/*
 * Runs a real crawler process for a test and plays its peer over loopback. A launch writes the
 * files the process needs and spawns it; Port polls the results file until the port bytes appear,
 * Connect dials that port, and Greet has to follow before documents are exchanged. Results that
 * arrive in one document are queued in mUnread and handed out singly, in order. mPid and mReaped
 * tell whether a child is still to be waited for, and the code that waits, signals and cleans up
 * goes by them.
 */
#include "CrawlerTestClient.h"

#include <gtest/gtest.h>
#include <mxml.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/RawXMLMessage.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

extern char** environ;

namespace crawlertest {
namespace {
constexpr const char* kGreeting = "Hello Quorval FileCrawler";

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

CommandDocument::CommandDocument(const char* rootName)
    : mRoot(mxmlNewElement(MXML_NO_PARENT, rootName)) {}

mxml_node_t* CommandDocument::Add(const char* commandName) {
  return mxmlNewElement(mRoot.get(), commandName);
}

mxml_node_t* CommandDocument::AddWithPath(const char* commandName, const std::string& path) {
  mxml_node_t* command = Add(commandName);
  XMLHelper::AddString(command, "Path", path.c_str(), true);
  return command;
}

CrawlerTestClient::CrawlerTestClient(const std::string& indexFolderName)
    : mIndexPath(mFolder.Join(indexFolderName)) {
  mkdir(mIndexPath.c_str(), 0700);
}

// A child not yet waited for is killed and then reaped, so that it leaves no zombie; SIGKILL
// cannot be ignored, so the blocking waitpid does return.
CrawlerTestClient::~CrawlerTestClient() {
  mConnection.reset();
  if (mPid > 0 && !mReaped) {
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
  }
}

std::string CrawlerTestClient::CrawlerProgram() {
  return std::string(QUORVAL_BIN_DIR) + "/QVFileCrawler";
}

// The lines are the port (0 lets the system choose), an empty one, the index folder and the flag
// that keeps the command line.
std::string CrawlerTestClient::DefaultParams() const { return "0\n\n" + mIndexPath + "\n0\n"; }

void CrawlerTestClient::Launch(const std::string& paramsText) {
  mFolder.WriteFile("QuorvalCrawlerParams", paramsText);
  LaunchWithArgs({ParamsPath(), ResultsPath()});
}

void CrawlerTestClient::LaunchWithArgs(const std::vector<std::string>& args) {
  // The file starts empty, so that WaitForResults can tell "nothing yet" from the port bytes.
  if (args.size() >= 2) mFolder.WriteFile("QuorvalCrawlerResults", "");
  std::vector<std::string> all{CrawlerProgram()};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of all, which must stay unchanged until the spawn is done.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ASSERT_EQ(0, posix_spawn(&mPid, argv[0], nullptr, nullptr, argv.data(), environ));
  mReaped = false;
}

void CrawlerTestClient::LaunchThroughStandIn() {
  mFolder.WriteFile("QuorvalCrawlerParams", DefaultParams());
  mFolder.WriteFile("QuorvalCrawlerResults", "");
  // The shell starts the crawler (its child) and becomes a plain wait under the same pid.
  std::vector<std::string> all{
      "/bin/sh", "-c",
      "\"$0\" \"$1\" \"$2\" </dev/null & exec sleep 600",
      CrawlerProgram(), ParamsPath(), ResultsPath()};
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ASSERT_EQ(0, posix_spawn(&mPid, argv[0], nullptr, nullptr, argv.data(), environ));
  mReaped = false;
}

// The log can hold several runs, so the last start line counts. In "(pid=4321)" the 5 characters
// of "(pid=" are skipped and atol stops at the bracket; without a match the result is -1.
pid_t CrawlerTestClient::CrawlerPid() const {
  const std::string log = LogText();
  const size_t start = log.rfind("Starting Crawler");
  const size_t at = start == std::string::npos ? start : log.find("(pid=", start);
  return at == std::string::npos ? -1 : pid_t(std::atol(log.c_str() + at + 5));
}

std::string CrawlerTestClient::WaitForResults(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::string bytes = testsupport::ReadWholeFile(ResultsPath());
    if (!bytes.empty()) return bytes;
    if (mReaped) break;
    // The file is read once more after the exit, since the process may have written between the
    // read above and its end.
    if (TryReap()) return testsupport::ReadWholeFile(ResultsPath());
    SleepMs(20);
  }
  return {};
}

uint16_t CrawlerTestClient::Port() {
  std::string bytes = WaitForResults();
  EXPECT_EQ(2u, bytes.size()) << "the results file holds the port as two bytes";
  uint16_t port = 0;
  // Any other length leaves the port at 0, which Connect refuses.
  if (bytes.size() == 2) memcpy(&port, bytes.data(), 2);
  return port;
}

void CrawlerTestClient::StartAndGreet() {
  Launch(DefaultParams());
  Connect();
  Greet();
}

void CrawlerTestClient::Connect() {
  uint16_t port = Port();
  ASSERT_NE(0, port);
  mConnection = std::make_unique<CNetConnection>();
  mConnection->Connect("localhost", port, 20);
}

void CrawlerTestClient::SendLine(const std::string& line) {
  ASSERT_TRUE(mConnection);
  mConnection->Write(line + "\n");
}

void CrawlerTestClient::SendRaw(const std::string& bytes) {
  ASSERT_TRUE(mConnection);
  mConnection->Write(bytes);
}

std::optional<std::string> CrawlerTestClient::ReadLine(int timeoutSeconds) {
  std::string line;
  try {
    mConnection->ReadLine(line, timeoutSeconds, CNetConnection::kMaxLine);
  } catch (const HierarchicalException& e) {
    // Callers take nullopt as the end of the connection; other errors go on to the test.
    if (e.FindLevel(NetErrors::kClass, 3)) return std::nullopt;
    throw;
  }
  return line;
}

void CrawlerTestClient::Greet() {
  SendLine(kGreeting);
  EXPECT_EQ(std::optional<std::string>("Welcome to Quorval FileCrawler"), ReadLine(20));
  EXPECT_EQ(std::optional<std::string>("1.1"), ReadLine(20));
}

void CrawlerTestClient::Send(CommandDocument& document) {
  XMLHelper::SendXMLToConnection(*mConnection, 60, 0, mCompressor, document.Take());
}

Tree CrawlerTestClient::ReadDocument(int timeoutSeconds) {
  EXPECT_TRUE(mUnread.empty()) << mUnread.size() << " results of an earlier document unread";
  for (;;) {
    std::optional<std::string> line = ReadLine(timeoutSeconds);
    if (!line) return nullptr;
    if (!XMLHelper::IsXMLStreamHeaderLine(*line)) {
      ADD_FAILURE() << "not a stream header line: \"" << *line << "\"";
      return nullptr;
    }
    Tree root = XMLHelper::ReceiveXMLFromConnection(*mConnection, 10, *line, mDecompressor);
    // A null tree is not taken as an end: the loop goes on to the next header line.
    if (root) return root;
  }
}

bool CrawlerTestClient::ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds) {
  try {
    testsupport::ReadRawXMLMessage(*mConnection, timeoutSeconds, header, body);
  } catch (const HierarchicalException& e) {
    if (e.FindLevel(NetErrors::kClass, 3)) return false;
    throw;
  }
  return true;
}

// With two results in one document, the first call returns one and the next call takes the other
// from the queue without reading.
Tree CrawlerTestClient::ReadResult(int timeoutSeconds) {
  // An empty "CrawlerResult" carries no result: read on until one has a child.
  while (mUnread.empty()) {
    Tree root = ReadDocument(timeoutSeconds);
    if (!root) return nullptr;
    EXPECT_STREQ("CrawlerResult", mxmlGetElement(root.get()));
    while (mxml_node_t* child = mxmlGetFirstChild(root.get())) {
      mxmlRemove(child);
      // mxmlRemove only unlinks the node, so owned takes it over at once; a child that is not an
      // element, such as white space, is freed at the end of the round.
      Tree owned(child);
      if (mxmlGetType(child) == MXML_ELEMENT) mUnread.push_back(std::move(owned));
    }
  }
  Tree next = std::move(mUnread.front());
  mUnread.pop_front();
  return next;
}

std::string CrawlerTestClient::ReadResultName(int timeoutSeconds) {
  Tree result = ReadResult(timeoutSeconds);
  return result ? std::string(mxmlGetElement(result.get())) : std::string();
}

// Results received but not yet asked for count as words too, so they fail the check before the
// socket is read.
bool CrawlerTestClient::EndsWithoutAWord(int timeoutSeconds) {
  if (!mUnread.empty()) {
    ADD_FAILURE() << mUnread.size() << " results unread, the first \""
                  << mxmlGetElement(mUnread.front().get()) << "\"";
    return false;
  }
  char byte = 0;
  try {
    mConnection->Read(&byte, 1, timeoutSeconds);
  } catch (const HierarchicalException& e) {
    return e.FindLevel(NetErrors::kClass, 3);
  }
  ADD_FAILURE() << "the crawler sent a byte: '" << byte << "'";
  return false;
}

void CrawlerTestClient::CloseConnection() {
  if (mConnection) mConnection->Close();
}

// Unlike CloseConnection this also discards queued results, so a later Connect cannot mix them
// with new ones.
void CrawlerTestClient::DropConnection() {
  mConnection.reset();
  mUnread.clear();
}

void CrawlerTestClient::Signal(int signal) {
  if (mPid > 0 && !mReaped) kill(mPid, signal);
}

// nullopt stands for three cases: nothing launched, time run out, or an end by signal. TryReap
// runs before the clock is looked at, so a process that has already ended is reported even with 0
// seconds.
std::optional<int> CrawlerTestClient::WaitExit(double seconds) {
  if (mPid <= 0) return std::nullopt;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!TryReap()) {
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    SleepMs(20);
  }
  if (!WIFEXITED(mStatus)) return std::nullopt;
  return WEXITSTATUS(mStatus);
}

// An exit status can be collected only once, so it is kept in mStatus. From then on mReaped bars
// further waitpid and kill calls, because the system may give the pid to another process.
bool CrawlerTestClient::TryReap() {
  if (mReaped) return true;
  if (mPid <= 0) return false;
  if (waitpid(mPid, &mStatus, WNOHANG) != mPid) return false;
  mReaped = true;
  return true;
}

std::string CrawlerTestClient::LogText() const { return testsupport::ReadWholeFile(LogPath()); }

}  // namespace crawlertest
