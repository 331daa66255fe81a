// The crawler link: launch, port, handshake, the command sender and result receiver, and the
// relaunch after the crawler's death. An Indexer runs in this process and drives the real
// QVFileCrawler, or QVFakeCrawler where the crawler has to misbehave.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <mxml.h>

#include "pipeline/CrawlerCommandSender.h"
#include "pipeline/CrawlerResultReceiver.h"
#include "main/Indexer.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

using testsupport::TempFolder;

namespace {

// The directories of both programs come from macros that the build has to define. The real crawler
// and the fake one are taken from different directories.
const std::string kRealCrawler = std::string(QUORVAL_BIN_DIR) + "/QVFileCrawler";
const std::string kFakeCrawler = std::string(QUORVAL_TEST_BIN_DIR) + "/QVFakeCrawler";

// A file that cannot be opened gives an empty string and no error, so a missing log or record
// shows up as a failed comparison in the test. Binary mode keeps the bytes as they are on disk.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The fake crawler's behaviour for one test; restored afterwards.
struct FakeEnvironment {
  // The settings travel in the process environment, which a launched crawler inherits, so this
  // object must exist before StartCrawlerAndCrawlerThreads is called. A null answer or version
  // removes the variable and leaves the choice to the fake crawler.
  FakeEnvironment(const std::string& mode, const char* answer = nullptr,
                  const char* version = nullptr) {
    Set("QV_FAKE_CRAWLER_MODE", mode);
    Set("QV_FAKE_CRAWLER_ANSWER", answer);
    Set("QV_FAKE_CRAWLER_VERSION", version);
  }
  // The record variable is cleared here too, although the constructor does not set it: a test sets
  // it by hand, and a value left behind would reach the crawlers of later tests.
  ~FakeEnvironment() {
    for (const char* name :
         {"QV_FAKE_CRAWLER_MODE", "QV_FAKE_CRAWLER_ANSWER", "QV_FAKE_CRAWLER_VERSION",
          "QV_FAKE_CRAWLER_RECORD"}) {
      ::unsetenv(name);
    }
  }
  static void Set(const char* name, const char* value) {
    if (!value) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  // A std::string has no null pointer to offer, so this overload sets the variable even when the
  // text is empty; removing it takes the pointer overload.
  static void Set(const char* name, const std::string& value) { Set(name, value.c_str()); }
};

// An indexer of a fresh package, its params file read, its log in the package (detailed).
struct LinkFixture {
  // The order of these members matters: package is built from folder, and logPath from package.
  // Destruction runs backwards, so log goes before indexer, and the destructor has to take it away
  // from the indexer first.
  TempFolder folder;
  std::string package = folder.Join("Link Index.qvindex");
  std::string logPath = package + "/QuorvalIndexer.log";
  std::unique_ptr<Indexer> indexer;
  CLogFile log;

  // Leaves an indexer that has read its params but has no crawler yet; a test may still change
  // options or the environment before it launches one.
  explicit LinkFixture(const std::string& crawler, const std::string& key = "key-7") {
    ::mkdir(package.c_str(), 0755);
    const std::string params = folder.Join("params");
    std::ofstream(params) << crawler << "\n\n0\n" << package << "\n0\n0\n1\n" << key << "\n";
    indexer = std::make_unique<Indexer>("QVFileIndexer",
                                        std::vector<std::string>{params, folder.Join("results")});
    indexer->ReadParams();
    // The log lies inside the package, so the folder made at the top of the constructor must be
    // there by now.
    log.OpenLogFile(CFileSpec(logPath), 1 << 20);
    log.SetOptions(LogOptions::kStartupOptions);
    indexer->SetLogForTest(&log);
  }
  ~LinkFixture() {
    // The link is stopped while the log is still attached. This runs after every test, including
    // those that have stopped the link themselves or never got one, so StopCrawlerLink has to
    // accept being called with nothing to stop.
    indexer->Parts().link.StopCrawlerLink();
    indexer->SetLogForTest(nullptr);
  }
  std::string Log() const { return ReadAll(logPath); }

  // Waits for the next action of `kind` (others are dropped); empty after `seconds`.
  std::optional<IndexerAction::Action> NextAction(IndexerAction::Kind kind, double seconds = 20) {
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    IndexerAction::Action action;
    while (std::chrono::steady_clock::now() < end) {
      // A short wait per round lets the loop look at its deadline again while the pipe is empty.
      if (!indexer->Parts().actionPipe.TimedGet(&action, 100000)) continue;
      // Actions of another kind that came before this one are lost to later calls, a crawler-exit
      // action among them. Code that must see the exit needs HandleUntilCrawlerExit or its own
      // loop.
      if (action.kind == kind) return action;
    }
    return std::nullopt;
  }
};

// A null node and a node that is not an element both give an empty name, so callers can compare
// without a check of their own.
std::string ElementName(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

// MXML_DESCEND_FIRST looks at the direct children of node and no deeper. The text is found only in
// trees that hold opaque nodes; a missing child and a child without text both give an empty
// string.
std::string ChildText(mxml_node_t* node, const char* name) {
  mxml_node_t* child = mxmlFindElement(node, node, name, nullptr, nullptr, MXML_DESCEND_FIRST);
  const char* text = child ? mxmlGetOpaque(child) : nullptr;
  return text ? text : "";
}

// The returned XMLTree owns the root, and the root owns the children added here. ResumeAtPath is
// left out entirely when there is no path, so the command then has no such element rather than an
// empty one.
XMLTree StartCrawling(const std::string& path, const std::string& resumeAt = {}) {
  XMLTree command(mxmlNewElement(MXML_NO_PARENT, "StartCrawling"));
  mxml_node_t* start = command.get();
  mxmlNewOpaque(mxmlNewElement(start, "Path"), path.c_str());
  mxmlNewOpaque(mxmlNewElement(start, "OnlyExtractable"), "false");
  if (!resumeAt.empty()) mxmlNewOpaque(mxmlNewElement(start, "ResumeAtPath"), resumeAt.c_str());
  return command;
}

// Gives up after 100 rounds of 0.1 s, about 10 s, and does not tell which way it ended. Callers
// therefore check IsRunning themselves afterwards.
void WaitUntilDead(pid_t pid) {
  for (int i = 0; i < 100 && CProcessServices::GetProcessServices().IsRunning(pid); ++i) {
    CThread::Sleep(0.1);
  }
}

}  // namespace

// ---- launch and handshake ----------------------------------------------------------------

TEST(CrawlerLaunchTest, RealCrawlerIsLaunchedGreetedAndLogged) {
  LinkFixture f(kRealCrawler);
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  const int pid = f.indexer->Parts().link.CrawlerPID();
  EXPECT_GT(pid, 0);
  EXPECT_EQ(f.indexer->Parts().link.CrawlerMajorVersion(), 1);
  EXPECT_EQ(f.indexer->Parts().link.CrawlerMinorVersion(), 1);
  EXPECT_TRUE(f.indexer->Parts().link.CrawlerLinkRunning());
  // The log is read while the link is still up, before the stop can add anything to it.
  const std::string log = f.Log();
  // The four lines are searched as one piece, so the test also fails if another line gets between
  // them or the logged pid differs from the one the link reports.
  const std::string expected = "launching crawler\n    OK (pid=" + std::to_string(pid) +
                               ")\ntrying to connect to crawler\n    OK\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // The crawler opens its own log in the package named on params line 3.
  EXPECT_TRUE(Exists(f.package + "/QuorvalCrawlerOnly.log"));
  // Stopped here and not left to the fixture, because the test wants to watch the process end. The
  // pid was saved above for that purpose.
  f.indexer->Parts().link.StopCrawlerLink();
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());
  WaitUntilDead(pid);  // closing the connection ends the crawler
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
}

TEST(CrawlerLaunchTest, ParamsFilesAndGreetingAsTheCrawlerSeesThem) {
  // Declared before the fixture and so destroyed after it: the variables stay set until the
  // fixture has stopped its link.
  FakeEnvironment env("serve");
  LinkFixture f(kFakeCrawler, "Secret Key Text");
  const std::string record = f.folder.Join("record");
  // The record path lies in the fixture's folder, so it can be set no earlier than this; it still
  // has to come before the launch, when the crawler gets its environment.
  FakeEnvironment::Set("QV_FAKE_CRAWLER_RECORD", record);
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  EXPECT_EQ(ReadAll(record + ".params"), "0\nSecret Key Text\n" + f.package + "\n0\n");
  const std::string facts = ReadAll(record + ".facts");
  EXPECT_NE(facts.find("params=600\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("results=600\n"), std::string::npos) << facts;
  EXPECT_EQ(ReadAll(record + ".greeting"), "Hello Quorval FileCrawler\n");
  // Both hand-over files are gone once the port was read.
  const size_t at = facts.find("resultsPath=");
  ASSERT_NE(at, std::string::npos);
  // The 12 is the length of "resultsPath="; what follows up to the end of that line is the path.
  const std::string resultsPath = facts.substr(at + 12, facts.find('\n', at) - at - 12);
  EXPECT_FALSE(Exists(resultsPath)) << resultsPath;
  // Searching backwards from position 0 can match at the very start and nowhere else, so a result
  // of 0 means that the path begins with the temporary items folder.
  EXPECT_EQ(resultsPath.rfind(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems), 0), 0u);
}

TEST(CrawlerLaunchTest, FixedPortIsHandedToTheCrawler) {
  // A free port, found by binding and releasing it.
  uint16_t port = 0;
  {
    // Asking for port 0 lets the system choose. The probe is destroyed at the end of this block,
    // which frees the port for the crawler to bind.
    CNetConnection probe;
    port = probe.Listen(false, 0, 0, 1);
  }
  LinkFixture f(kRealCrawler);
  // Both options have to be set before the launch: the port itself and the flag that makes it
  // binding.
  f.indexer->Parts().settingsStore.Options().CrawlerPort = port;
  f.indexer->Parts().settingsStore.Options().CrawlerPortIsFixed = true;
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  EXPECT_EQ(f.indexer->Parts().settingsStore.Options().CrawlerPort, port);
}

// One row for the fake crawler's greeting. A null answer or version leaves that variable unset.
// The expected major and minor are compared in accepted rows alone, so refused rows simply hold
// zeros.
struct HandshakeCase {
  const char* name;
  const char* answer;
  const char* version;
  int32_t refusedWhat;  // 0: accepted
  int32_t major;
  int32_t minor;
};

class HandshakeTest : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(HandshakeTest, AnswerAndVersionDecide) {
  const HandshakeCase& c = GetParam();
  FakeEnvironment env("serve", c.answer, c.version);
  LinkFixture f(kFakeCrawler);
  const std::string record = f.folder.Join("record");
  FakeEnvironment::Set("QV_FAKE_CRAWLER_RECORD", record);
  // Accepted rows end inside this branch; the rest of the test is about a refused crawler.
  if (c.refusedWhat == 0) {
    ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
    EXPECT_EQ(f.indexer->Parts().link.CrawlerMajorVersion(), c.major);
    EXPECT_EQ(f.indexer->Parts().link.CrawlerMinorVersion(), c.minor);
    return;
  }
  try {
    f.indexer->Parts().link.StartCrawlerAndCrawlerThreads();
    // FAIL leaves the test at once, so a launch that wrongly succeeds does not reach the checks
    // below.
    FAIL() << "accepted";
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(e.First().classCode, IndexerErrors::kClass);
    // The code tells the two refusals apart: 3 for a wrong greeting text, 4 for a version that is
    // not supported. The when value is the same for both.
    EXPECT_EQ(e.First().what, c.refusedWhat);
    EXPECT_EQ(e.First().when, 3);
  }
  // A refusal must leave no trace in the link, so the pid is already 0 here. To find out whether
  // the process has ended, the test reads the pid that the fake crawler wrote down itself.
  EXPECT_EQ(f.indexer->Parts().link.CrawlerPID(), 0);
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());
  const std::string facts = ReadAll(record + ".facts");
  // Skips the four characters of "pid="; atoi then stops at the end of the line. The assertion
  // below keeps a missing number, read as 0, from being taken for a process.
  const pid_t pid = pid_t(std::atoi(facts.c_str() + facts.find("pid=") + 4));
  ASSERT_GT(pid, 0);
  WaitUntilDead(pid);
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
}

// The greeting must match exactly: one blank too many is refused. Of the version, the major number
// decides: 2.0 and -1 are refused, while 1.7, 1 and 0.9 pass. A version without a dot gets minor
// 0. The names become part of the test names, so they must be unique and hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Answers, HandshakeTest,
    ::testing::Values(
        HandshakeCase{"trailing_blank", "Welcome to Quorval FileCrawler ", "1.1", 3, 0, 0},
        HandshakeCase{"other_text", "Welcome to Quorval", "1.1", 3, 0, 0},
        HandshakeCase{"major_2", nullptr, "2.0", 4, 0, 0},
        HandshakeCase{"minus_one", nullptr, "-1", 4, 0, 0},
        HandshakeCase{"minor_7", nullptr, "1.7", 0, 1, 7},
        HandshakeCase{"no_dot", nullptr, "1", 0, 1, 0},
        HandshakeCase{"older", nullptr, "0.9", 0, 0, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrawlerLaunchTest, CrawlerDyingBeforeItsPortIsSeenAtOnce) {
  FakeEnvironment env("exit");
  LinkFixture f(kFakeCrawler);
  const std::string record = f.folder.Join("record");
  FakeEnvironment::Set("QV_FAKE_CRAWLER_RECORD", record);
  try {
    f.indexer->Parts().link.StartCrawlerAndCrawlerThreads();
    FAIL() << "started";
  } catch (const HierarchicalException& e) {
    // The time of death was written by another process, so both sides need the same wall clock,
    // counted in microseconds since the epoch. A difference of 150000 would be 0.15 s.
    const long long seen = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    EXPECT_EQ(e.First().classCode, IndexerErrors::kClass);
    EXPECT_EQ(e.First().what, 5);
    EXPECT_EQ(e.First().when, 3);
    // If the fake crawler left no such file, ReadAll gives an empty string and atoll gives 0,
    // which the next assertion catches before the difference is computed.
    const long long died = std::atoll(ReadAll(record + ".died").c_str());
    ASSERT_GT(died, 0);
    // Polled every 0.1 s; a second is far more than the poll needs, far less than a hang.
    EXPECT_LT(seen - died, 1000000);
  }
  EXPECT_NE(f.Log().find("crawler has exited immediately!\n"), std::string::npos);
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());
}

TEST(CrawlerLaunchTest, CrawlerNeverWritingItsPortFailsWithinTheBound) {
  FakeEnvironment env("noport");
  LinkFixture f(kFakeCrawler);
  const std::string record = f.folder.Join("record");
  FakeEnvironment::Set("QV_FAKE_CRAWLER_RECORD", record);
  // Small bounds let the wait for the port run out soon, so that the test need not sit through the
  // normal ones.
  f.indexer->Parts().link.SetWaitBounds(2, 2);
  const auto start = std::chrono::steady_clock::now();
  try {
    f.indexer->Parts().link.StartCrawlerAndCrawlerThreads();
    FAIL() << "started";
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(e.First().classCode, IndexerErrors::kClass);
    EXPECT_EQ(e.First().what, 5);
    EXPECT_EQ(e.First().when, 3);
  }
  // A loose ceiling: it shows that the wait is bounded without failing on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const std::string facts = ReadAll(record + ".facts");
  // Here the crawler is alive when the launch is given up, unlike in the test before, so the
  // indexer has to end it. The link has dropped its pid by then, and the fake crawler's own record
  // supplies it.
  const pid_t pid = pid_t(std::atoi(facts.c_str() + facts.find("pid=") + 4));
  ASSERT_GT(pid, 0);
  WaitUntilDead(pid);
  EXPECT_FALSE(CProcessServices::GetProcessServices().IsRunning(pid));
  EXPECT_EQ(f.indexer->Parts().link.CrawlerPID(), 0);
}

TEST(CrawlerLaunchTest, ProgramThatCannotStartGivesNoLink) {
  LinkFixture f("/nonexistent/QVFileCrawler");
  // Starts as true so that the check below fails unless the launch either returns false or throws.
  // Both outcomes are accepted, since the failure may show before or after the fork.
  bool started = true;
  try {
    started = f.indexer->Parts().link.StartCrawlerAndCrawlerThreads();
  } catch (const HierarchicalException& e) {
    // A launch that forks and then fails to run the program is a crawler that died at once.
    started = false;
    EXPECT_EQ(e.First().what, 5);
  }
  EXPECT_FALSE(started);
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());
}

// ---- command sender and result receiver --------------------------------------------------

TEST(CrawlerLinkTest, EachStartCrawlingReachesTheRealCrawlerAndEndsWithCrawlingDone) {
  LinkFixture f(kRealCrawler);
  // The folder stays empty, so a walk can report at most the folder itself before CrawlingDone.
  const std::string walk = f.folder.Join("walk");
  ::mkdir(walk.c_str(), 0755);
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  // The crawler takes only "CrawlerCommand" documents and runs one walk per "StartCrawling":
  // two "CrawlingDone" results prove that both commands arrived, each well framed.
  for (int i = 0; i < 2; ++i) {
    // Both commands are queued before any result is read, so the second one may arrive while the
    // first walk is still running and must not be lost.
    f.indexer->Parts().link.CrawlerCommandPipe().Put({CrawlerCommandSender::kSend, StartCrawling(walk)});
  }
  for (int i = 0; i < 2; ++i) {
    auto action = f.NextAction(IndexerAction::Kind::kActionCrawlerResult);
    ASSERT_TRUE(action.has_value()) << "walk " << i;
    // The walked folder itself is reported first (the request reports every item).
    if (ElementName(action->tree.get()) == "FileReference") {
      action = f.NextAction(IndexerAction::Kind::kActionCrawlerResult);
      ASSERT_TRUE(action.has_value()) << "walk " << i;
    }
    EXPECT_EQ(ElementName(action->tree.get()), "CrawlingDone");
    EXPECT_EQ(mxmlGetParent(action->tree.get()), nullptr);  // detached from its document
  }
}

// A connected pair on loopback: `near` for the link thread under test, `far` for the test.
struct LoopbackPair {
  CNetConnection listener;
  // Held by a unique_ptr so that a test can either lend the connection to a thread with get() or
  // hand it over with release().
  std::unique_ptr<CNetConnection> near = std::make_unique<CNetConnection>();
  std::unique_ptr<CNetConnection> far;
  LoopbackPair() {
    const uint16_t port = listener.Listen(false, 0, 0, 1);
    // Accept blocks until somebody connects, so it runs on a thread of its own while this one
    // connects. The join makes sure that far is set before the constructor returns.
    std::thread accept([&] { far.reset(listener.Accept(10)); });
    near->Connect("localhost", port, 10);
    accept.join();
  }
};

void SendText(CNetConnection& connection, const std::string& xml) {
  mxml_node_t* tree = mxmlLoadString(nullptr, xml.c_str(), MXML_OPAQUE_CALLBACK);
  // ASSERT leaves this helper and not the calling test, which goes on without the message having
  // been sent.
  ASSERT_NE(tree, nullptr) << xml;
  // When the text starts with an XML declaration, mxml makes that the top node and the real root
  // lies below it. Otherwise the loaded node is itself the root.
  mxml_node_t* root = mxmlGetType(tree) == MXML_ELEMENT && mxmlGetElement(tree)[0] != '?'
                          ? tree
                          : mxmlFindElement(tree, tree, nullptr, nullptr, nullptr, MXML_DESCEND);
  if (root != tree) {
    // The root must be taken out of the declaration node first; deleting the tree would free it as
    // well.
    mxmlRemove(root);
    mxmlDelete(tree);
  }
  CDataCompressor compressor;
  // XMLTree takes over the root, so there is no mxmlDelete for it here.
  XMLHelper::SendXMLToConnection(connection, 10, 0, compressor, XMLTree(root));
}

TEST(CrawlerLinkTest, ReceiverSplitsCrawlerResultsAndIgnoresOtherRoots) {
  LinkFixture f(kRealCrawler);
  LoopbackPair pair;
  CrawlerLink& link = f.indexer->Parts().link;
  // The receiver borrows near, which the pair still owns and which is destroyed before the
  // fixture. The test must therefore not return before the thread has ended, and it waits for
  // CrawlerLinkRunning to turn false.
  auto* receiver = new CrawlerResultReceiver(link.CrawlerReceiverSlot(),
                                             link.CrawlerReceiverMutex(), *f.indexer,
                                             pair.near.get());
  receiver->Start();
  // The content has the same shape as a proper result, so the root's name is the one thing that
  // can rule it out. If it got through, "/x" would appear among the names.
  SendText(*pair.far, "<ExtractorResult><FileReference><Path>/x</Path></FileReference>"
                      "</ExtractorResult>");
  // The line breaks and blanks between the elements become nodes of their own when loaded. The
  // receiver has to pass over them and post three actions, in document order.
  SendText(*pair.far, "<CrawlerResult>\n  <FileReference><Path>/one</Path></FileReference>\n"
                      "  <PrivilegeError><Path>/two</Path></PrivilegeError>\n"
                      "  <CrawlingDone/>\n</CrawlerResult>");
  // A result without any element must post no action at all.
  SendText(*pair.far, "<CrawlerResult>\n</CrawlerResult>");
  // The end of the stream is what makes the receiver finish and post its exit action, after the
  // results that were sent before it.
  pair.far->Close();

  std::vector<std::string> names;
  IndexerAction::Action action;
  int exited = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (exited == 0 && std::chrono::steady_clock::now() < end) {
    if (!f.indexer->Parts().actionPipe.TimedGet(&action, 100000)) continue;
    if (action.kind == IndexerAction::Kind::kActionCrawlerExited) {
      ++exited;
      continue;
    }
    ASSERT_EQ(action.kind, IndexerAction::Kind::kActionCrawlerResult);
    // CrawlingDone has no Path, so its entry ends with the blank, as in the expected list below.
    names.push_back(ElementName(action.tree.get()) + " " + ChildText(action.tree.get(), "Path"));
  }
  EXPECT_EQ(exited, 1);
  EXPECT_EQ(names, (std::vector<std::string>{"FileReference /one", "PrivilegeError /two",
                                             "CrawlingDone "}));
  while (f.indexer->Parts().link.CrawlerLinkRunning()) CThread::Sleep(0.01);
  EXPECT_FALSE(f.indexer->Parts().actionPipe.TimedGet(&action, 200000));  // nothing after the 2001
}

TEST(CrawlerLinkTest, ReceiverGivesUpAfterAFewFailuresInARowInsteadOfFlooding) {
  LinkFixture f(kRealCrawler);
  LoopbackPair pair;
  // With the action pipe aborted every result fails to be posted: a failure that is no
  // broken stream, again and again.
  f.indexer->Parts().actionPipe.Abort();
  CrawlerLink& link = f.indexer->Parts().link;
  auto* receiver = new CrawlerResultReceiver(link.CrawlerReceiverSlot(),
                                             link.CrawlerReceiverMutex(), *f.indexer,
                                             pair.near.get());
  receiver->Start();
  // Sends up to three times as many results as the receiver tolerates failures, so that it reaches
  // its limit even though it may end while the loop is still sending.
  for (int i = 0; i < 3 * CrawlerResultReceiver::kMaxConsecutiveFailures; ++i) {
    try {
      SendText(*pair.far, "<CrawlerResult><CrawlingDone/></CrawlerResult>");
    } catch (...) {
      break;  // the receiver has gone
    }
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (f.indexer->Parts().link.CrawlerLinkRunning() && std::chrono::steady_clock::now() < end) {
    CThread::Sleep(0.01);
  }
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());  // ended although the peer is still there
  int reported = 0;
  std::exception* exception = nullptr;
  // With a wait of 0 this empties the pipe and stops as soon as nothing is left.
  while (f.indexer->Parts().exceptionPipe.TimedGet(&exception, 0)) {
    auto* hierarchical = dynamic_cast<HierarchicalException*>(exception);
    ASSERT_NE(hierarchical, nullptr);
    EXPECT_TRUE(hierarchical->FindLevel(ThreadReportErrors::kCrawlerResultReceiver, 100, 1));
    // The pipe hands out bare pointers, and whoever takes one out has to delete it.
    delete exception;
    ++reported;
  }
  // One report for each failure and none after the last: no result could be posted in between, so
  // the failures all counted as consecutive.
  EXPECT_EQ(reported, CrawlerResultReceiver::kMaxConsecutiveFailures);
  // Opens the pipe again, so that the fixture tears down an indexer in its usual state.
  f.indexer->Parts().actionPipe.Reopen();
}

TEST(CrawlerLinkTest, SenderWrapsEachCommandAndEndsWhenThePipeIsAborted) {
  LinkFixture f(kRealCrawler);
  LoopbackPair pair;
  CrawlerLink& link = f.indexer->Parts().link;
  // release() gives the connection to the sender, unlike in the receiver tests, where the pair
  // keeps it. The receiver slot is passed along although no receiver runs in this test.
  auto* sender = new CrawlerCommandSender(link.CrawlerSenderSlot(), link.CrawlerSenderMutex(),
                                          *f.indexer, link.CrawlerCommandPipe(),
                                          link.CrawlerReceiverSlot(), link.CrawlerReceiverMutex(),
                                          pair.near.release());
  sender->Start();
  auto& pipe = f.indexer->Parts().link.CrawlerCommandPipe();
  pipe.Put({CrawlerCommandSender::kSend, StartCrawling("/first")});
  pipe.Put({CrawlerCommandSender::kSend, nullptr});  // nothing to send
  // not a command:
  pipe.Put({0x02000000, XMLTree(mxmlNewElement(MXML_NO_PARENT, "ResumeCrawling"))});
  pipe.Put({CrawlerCommandSender::kSend,
            XMLTree(mxmlNewElement(MXML_NO_PARENT, "AbortCrawling"))});

  // Four entries were queued but two documents are expected. If the empty entry or the one of
  // another kind had been sent, the second document would not be AbortCrawling.
  std::vector<std::string> received;
  CDataCompressor decompressor;
  for (int i = 0; i < 2; ++i) {
    std::string line;
    // The header line is read separately, since ReceiveXMLFromConnection wants it as an argument
    // to know what follows.
    pair.far->ReadLine(line, 10);
    ASSERT_TRUE(XMLHelper::IsXMLStreamHeaderLine(line)) << line;
    // release() takes the root out of its XMLTree, so the loop has to free it with mxmlDelete once
    // its names are copied.
    mxml_node_t* root = XMLHelper::ReceiveXMLFromConnection(*pair.far, 10, line, decompressor).release();
    ASSERT_NE(root, nullptr);
    std::string text = ElementName(root) + ":";
    // Nodes that are not elements are skipped. A document with one command inside gives, for
    // example, "CrawlerCommand: StartCrawling".
    for (mxml_node_t* c = mxmlGetFirstChild(root); c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT) text.append(" ").append(ElementName(c));
    }
    received.push_back(text);
    mxmlDelete(root);
  }
  EXPECT_EQ(received, (std::vector<std::string>{"CrawlerCommand: StartCrawling",
                                                "CrawlerCommand: AbortCrawling"}));
  f.indexer->Parts().link.StopCrawlerLink();
  // The sender closed its end when it ended: the far side reads the end of the stream.
  std::string line;
  EXPECT_ANY_THROW(pair.far->ReadLine(line, 10));
}

// ---- the crawler's death -----------------------------------------------------------------

// Handles actions until the crawler-exit action has been handled; false after `seconds`.
bool HandleUntilCrawlerExit(Indexer& indexer, double seconds = 30) {
  bool handled = false;
  // The observer refers to the local variable handled, so it must be taken off again before this
  // function returns.
  indexer.Parts().loop.SetActionObserverForTest([&](const IndexerAction::Action& action) {
    if (action.kind == IndexerAction::Kind::kActionCrawlerExited) handled = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!handled && std::chrono::steady_clock::now() < end) {
    int64_t duration = 0;
    std::string label;
    // Runs one step of the indexer's own loop on this thread, so the relaunch happens inside this
    // call. The flag is looked at after the call has returned, when the exit action is fully dealt
    // with.
    indexer.HandleNextActionByPriority(duration, label);
  }
  indexer.Parts().loop.SetActionObserverForTest(nullptr);
  return handled;
}

TEST(CrawlerExitTest, KilledCrawlerIsRelaunchedAndGreeted) {
  LinkFixture f(kRealCrawler);
  const std::string walk = f.folder.Join("walk");
  ::mkdir(walk.c_str(), 0755);
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  const int first = f.indexer->Parts().link.CrawlerPID();
  f.indexer->Parts().link.CrawlerCommandPipe().Put({CrawlerCommandSender::kSend, StartCrawling(walk)});
  ASSERT_TRUE(f.NextAction(IndexerAction::Kind::kActionCrawlerResult).has_value());  // linked
  const std::string resumeAt = walk + "/f42";
  // Set by hand, since no content is extracted in this test. The relaunch takes its resume path
  // from here.
  f.indexer->Parts().crawl.LastContentPath = resumeAt;
  // SIGKILL cannot be caught, so the crawler gets no chance to say goodbye; the indexer has to
  // notice the loss by itself.
  ASSERT_EQ(::kill(first, SIGKILL), 0);

  // Results of the first walk that are still queued may be handled on the way to the exit action.
  ASSERT_TRUE(HandleUntilCrawlerExit(*f.indexer));
  const std::string log = f.Log();
  EXPECT_NE(log.find("### The crawler has exited; extraction queue size=0 ###\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("    will resume at path " + resumeAt + "\n"), std::string::npos) << log;
  EXPECT_EQ(f.indexer->Parts().settingsStore.ResumePath(), CUTFConverter::ToUTF16(resumeAt));
  EXPECT_FALSE(f.indexer->QuitRequested());
  const int second = f.indexer->Parts().link.CrawlerPID();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(f.indexer->Parts().link.CrawlerLinkRunning());
  // The first launch logged the same lines, so the new pid is what identifies the relaunch.
  const size_t relaunch = log.find("launching crawler\n    OK (pid=" + std::to_string(second) +
                                   ")\ntrying to connect to crawler\n    OK\n");
  EXPECT_NE(relaunch, std::string::npos) << log;
  EXPECT_EQ(log.find("failed to relaunch"), std::string::npos);

  // The new link carries commands and results.
  f.indexer->Parts().link.CrawlerCommandPipe().Put({CrawlerCommandSender::kSend, StartCrawling(walk)});
  auto action = f.NextAction(IndexerAction::Kind::kActionCrawlerResult);
  ASSERT_TRUE(action.has_value());
  // The walked folder itself is reported first (the request reports every item).
  if (ElementName(action->tree.get()) == "FileReference") {
    action = f.NextAction(IndexerAction::Kind::kActionCrawlerResult);
    ASSERT_TRUE(action.has_value());
  }
  EXPECT_EQ(ElementName(action->tree.get()), "CrawlingDone");
}

TEST(CrawlerExitTest, CrawlerThatCannotBeRelaunchedStopsTheIndexer) {
  LinkFixture f(kRealCrawler);
  ASSERT_TRUE(f.indexer->Parts().link.StartCrawlerAndCrawlerThreads());
  const int first = f.indexer->Parts().link.CrawlerPID();
  // Changed after the first launch has succeeded, so that it is the relaunch that fails.
  f.indexer->Parts().launch.CrawlerPath = u"/nonexistent/QVFileCrawler";
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(HandleUntilCrawlerExit(*f.indexer));
  EXPECT_NE(f.Log().find("    failed to relaunch the crawler\n"), std::string::npos) << f.Log();
  // Without a crawler the indexer asks to quit, in contrast to the test before, where a successful
  // relaunch keeps it running.
  EXPECT_TRUE(f.indexer->QuitRequested());
  EXPECT_FALSE(f.indexer->Parts().link.CrawlerLinkRunning());
  EXPECT_EQ(f.indexer->Parts().queue.CrawlerQueue().size(), 0u);
}
