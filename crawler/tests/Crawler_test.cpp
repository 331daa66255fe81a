// The crawler object in-process: its pure helpers and how commands fill the crawl queue.
#include "Crawler.h"

#include <gtest/gtest.h>
#include <mxml.h>

#include "quorvalopen/XMLHelper.h"

namespace {

// One row: `cwd` counts when `argv0` is relative, so "bin/QVFileCrawler" started in "/opt/q" gives
// "/opt/q/bin/QVFileCrawler", while an absolute `argv0` ignores it.
struct PathCase {
  const char* argv0;
  const char* cwd;
  const char* expected;
};

class ProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPath, IsAbsoluteAndCutAtTheLastBundle) {
  const PathCase& c = GetParam();
  EXPECT_EQ(c.expected, Crawler::ProgramPathFrom(c.argv0, c.cwd));
}

// With nested bundles the cut comes after the last ".app": the second row keeps
// "/A/X.app/Contents/MacOS/../Y.app", with its ".." left unresolved. A path without a bundle stays
// whole, and an empty `argv0` stays empty instead of turning into the working folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramPath,
    ::testing::Values(PathCase{"/A/B.app/Contents/MacOS/B", "/", "/A/B.app"},
                      PathCase{"/A/X.app/Contents/MacOS/../Y.app/Contents/MacOS/Y", "/",
                               "/A/X.app/Contents/MacOS/../Y.app"},
                      PathCase{"QVFileCrawler", "/tmp", "/tmp/QVFileCrawler"},
                      PathCase{"bin/QVFileCrawler", "/opt/q", "/opt/q/bin/QVFileCrawler"},
                      PathCase{"/usr/bin/QVFileCrawler", "/tmp", "/usr/bin/QVFileCrawler"},
                      PathCase{"", "/tmp", ""}));

struct NameCase {
  const char* indexPath;
  const char* expected;
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, NamesTheIndexWithoutItsExtension) {
  EXPECT_EQ(GetParam().expected, Crawler::DisplayNameFor(GetParam().indexPath));
}

// The extension is matched by case, so "Work.QVINDEX" keeps it. A name that is nothing but the
// extension is kept too, as cutting it would leave no name; an empty path still gives the title
// with empty parentheses.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    ::testing::Values(NameCase{"/Users/u/Main Index.qvindex", "Quorval Crawler (Main Index)"},
                      NameCase{"/x/.qvindex", "Quorval Crawler (.qvindex)"},
                      NameCase{"/x/a.qvindex", "Quorval Crawler (a)"},
                      NameCase{"/x/Work.QVINDEX", "Quorval Crawler (Work.QVINDEX)"},
                      NameCase{"/x/Plain", "Quorval Crawler (Plain)"},
                      NameCase{"", "Quorval Crawler ()"}));

struct PortCase {
  const char* line;
  uint16_t expected;
};

class ParamsPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(ParamsPort, IsTheLow16BitsOfTheNumber) {
  EXPECT_EQ(GetParam().expected, Crawler::PortFromParamsLine(GetParam().line));
}

// 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464 rather than being refused. Digits
// count up to the first other character ("8080x" gives 8080), and text without a number gives 0,
// which a caller cannot tell from a written "0".
INSTANTIATE_TEST_SUITE_P(Cases, ParamsPort,
                         ::testing::Values(PortCase{"0", 0}, PortCase{"", 0},
                                           PortCase{"abc", 0}, PortCase{"50000", 50000},
                                           PortCase{"70000", 4464}, PortCase{"8080x", 8080}));

struct PeerCase {
  const char* address;
  bool accepted;
};

class LocalPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(LocalPeer, OnlyTheFourLoopbackFormsAreServed) {
  EXPECT_EQ(GetParam().accepted, CrawlerCommandReceiver::IsLocalPeerAddress(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalPeer,
    ::testing::Values(PeerCase{"localhost", true}, PeerCase{"127.0.0.1", true},
                      PeerCase{"::1", true}, PeerCase{"::ffff:127.0.0.1", true},
                      PeerCase{"127.0.0.2", false}, PeerCase{"::2", false},
                      PeerCase{"LOCALHOST", false}, PeerCase{"10.0.0.1", false},
                      PeerCase{"", false}));

// --- Commands, executed in-process --------------------------------------------------------

mxml_node_t* NewCommand(const char* name) { return mxmlNewElement(MXML_NO_PARENT, name); }

void AddText(mxml_node_t* parent, const char* name, const char* text) {
  XMLHelper::AddString(parent, name, text, true);
}

// Runs commands on the test's own thread, with no connection: results stay in the result pipe,
// where a test can count or take them. GoogleTest builds a new fixture for each test, so the crawl
// queue starts empty.
class CrawlerCommands : public ::testing::Test {
protected:
  CrawlerCommands() : mCrawler("QVFileCrawler", {}) {}

  // Takes over `element`: the tree in the command owns it from here, so a caller must neither
  // delete nor reuse it. The command is put first because ProcessCommand takes its work from the
  // pipe; kind 0 is the kind that carries an element.
  void Execute(mxml_node_t* element) {
    mCrawler.GetCommandPipe().Put(CrawlerCommandReceiver::Command{0, XMLTree(element)});
    mCrawler.ProcessCommand();
  }
  int CountResults() { return mCrawler.GetResultPipe().Count(); }

  Crawler mCrawler;
};

TEST_F(CrawlerCommands, StartCrawlingWithOnlyPathTakesEveryDefault) {
  mxml_node_t* start = NewCommand("StartCrawling");
  AddText(start, "Path", "/some/folder");
  Execute(start);
  // An ASSERT, because front() on the next line needs a request in the queue.
  ASSERT_EQ(1u, mCrawler.CountQueuedRequestsForTest());
  const Crawler::CrawlerElem& r = mCrawler.GetCrawlQueueForTest().front();
  EXPECT_EQ(u"/some/folder", r.path);
  // The defaults for absent fields are not zero: 15 has the low four bits set, and the -1 below
  // has every bit of the mask set.
  EXPECT_EQ(15u, r.pathFlags);
  EXPECT_EQ(0, r.pauseAfterNbItems);
  EXPECT_EQ(-1, r.fileTypeMask);
  EXPECT_TRUE(r.onlyExtractable);
  EXPECT_EQ(2u, r.indexInvisibleFlags);
  EXPECT_TRUE(r.resumeAtPath.empty());
  EXPECT_TRUE(r.ignoreFolders.empty());
  EXPECT_TRUE(r.onlyIndexInsideFolderPatterns.empty());
  EXPECT_TRUE(r.onlyIndexFilePatterns.empty());
  EXPECT_EQ(0, CountResults()) << "nothing is sent before the walk";
}

// The values differ from the defaults (3 against 15, false against true), so a field that is not
// read shows up. The list fields are mixed with others to prove that order within a list comes
// from the document, and the unknown field must not cost the request.
TEST_F(CrawlerCommands, StartCrawlingReadsEveryFieldAndKeepsListOrder) {
  mxml_node_t* start = NewCommand("StartCrawling");
  AddText(start, "Path", "/root");
  XMLHelper::AddInt(start, "PathFlags", 3);
  AddText(start, "IgnoreFolder", "/root/b");
  AddText(start, "OnlyIndexFilePattern", "*.txt");
  // An empty entry is kept in its place in the list, not skipped.
  AddText(start, "IgnoreFolder", "");
  AddText(start, "IgnoreFolder", "/root/a");
  AddText(start, "OnlyIndexInsideFolderPattern", "src*");
  XMLHelper::AddInt(start, "PauseAfterNbItems", 48);
  XMLHelper::AddInt(start, "FileTypeMask", 6);
  XMLHelper::AddBool(start, "OnlyExtractable", false);
  XMLHelper::AddInt(start, "IndexInvisibleFlags", 17);
  AddText(start, "ResumeAtPath", "/root/m");
  AddText(start, "Unknown", "x");
  Execute(start);
  ASSERT_EQ(1u, mCrawler.CountQueuedRequestsForTest());
  const Crawler::CrawlerElem& r = mCrawler.GetCrawlQueueForTest().front();
  EXPECT_EQ(3u, r.pathFlags);
  EXPECT_EQ((std::vector<std::u16string>{u"/root/b", u"", u"/root/a"}), r.ignoreFolders);
  EXPECT_EQ((std::vector<std::u16string>{u"src*"}), r.onlyIndexInsideFolderPatterns);
  EXPECT_EQ((std::vector<std::u16string>{u"*.txt"}), r.onlyIndexFilePatterns);
  EXPECT_EQ(48, r.pauseAfterNbItems);
  EXPECT_EQ(6, r.fileTypeMask);
  EXPECT_FALSE(r.onlyExtractable);
  EXPECT_EQ(17u, r.indexInvisibleFlags);
  EXPECT_EQ(u"/root/m", r.resumeAtPath);
}

// Command names are matched by case, so "startcrawling" is as unknown as "Foo". A dropped command
// leaves no result, so the sender of the command is told nothing.
TEST_F(CrawlerCommands, RequestsWithoutPathAndUnknownCommandsAreDropped) {
  mxml_node_t* noPath = NewCommand("StartCrawling");
  XMLHelper::AddInt(noPath, "PathFlags", 1);
  Execute(noPath);
  Execute(NewCommand("Foo"));
  Execute(NewCommand("startcrawling"));
  Execute(NewCommand("Extract"));
  EXPECT_EQ(0u, mCrawler.CountQueuedRequestsForTest());
  EXPECT_EQ(0, CountResults());
}

TEST_F(CrawlerCommands, AbortEmptiesTheQueueAndResumeSendsNothing) {
  // Two requests, so that an abort which removed just the front one would be noticed.
  for (const char* path : {"/a", "/b"}) {
    mxml_node_t* start = NewCommand("StartCrawling");
    AddText(start, "Path", path);
    Execute(start);
  }
  ASSERT_EQ(2u, mCrawler.CountQueuedRequestsForTest());
  Execute(NewCommand("ResumeCrawling"));
  EXPECT_EQ(2u, mCrawler.CountQueuedRequestsForTest());
  Execute(NewCommand("AbortCrawling"));
  EXPECT_EQ(0u, mCrawler.CountQueuedRequestsForTest());
  // The flag is still set after the command has returned, although no walk was running.
  EXPECT_TRUE(mCrawler.IsAbortingForTest());
  EXPECT_EQ(0, CountResults());
}

// Kinds 1 and 2 carry no element. Kind 1 passes the end on to the result pipe but leaves the loop
// running; kind 2 alone sets done. Checking done between the two commands keeps their effects
// apart.
TEST_F(CrawlerCommands, ConnectionEndStopsTheSenderAndQuitEndsTheLoop) {
  mCrawler.GetCommandPipe().Put(CrawlerCommandReceiver::Command{1, nullptr});
  mCrawler.ProcessCommand();
  CrawlerResultSender::Result result;
  // A wait of 0 is enough: ProcessCommand has run on this thread, so the result must already be in
  // the pipe.
  ASSERT_TRUE(mCrawler.GetResultPipe().TimedGet(&result, 0));
  EXPECT_EQ(3, result.kind);
  EXPECT_EQ(nullptr, result.root.get());
  EXPECT_FALSE(mCrawler.IsDoneForTest());
  mCrawler.GetCommandPipe().Put(CrawlerCommandReceiver::Command{2, nullptr});
  mCrawler.ProcessCommand();
  EXPECT_TRUE(mCrawler.IsDoneForTest());
}

TEST_F(CrawlerCommands, TerminateDropsWaitingCommandsAndQueuesQuit) {
  mxml_node_t* start = NewCommand("StartCrawling");
  AddText(start, "Path", "/a");
  mCrawler.GetCommandPipe().Put(CrawlerCommandReceiver::Command{0, XMLTree(start)});
  mCrawler.Terminate();
  // One command, not two: the waiting StartCrawling was removed before quit was put in. The single
  // ProcessCommand below therefore ends the loop without queueing "/a".
  ASSERT_EQ(1, mCrawler.GetCommandPipe().Count());
  mCrawler.ProcessCommand();
  EXPECT_TRUE(mCrawler.IsDoneForTest());
  EXPECT_EQ(0u, mCrawler.CountQueuedRequestsForTest());
}

// --- Splitting a received document into commands ------------------------------------------

TEST(ProcessXMLCommand, QueuesEveryElementChildInDocumentOrder) {
  CPipe<CrawlerCommandReceiver::Command> pipe(-1);
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "CrawlerCommand");
  mxmlNewElement(root, "StartCrawling");
  // A text node between the elements, which must be passed over without ending the search for
  // further commands.
  mxmlNewText(root, 0, "between");
  mxmlNewElement(root, "AbortCrawling");
  mxmlNewElement(root, "ResumeCrawling");
  CrawlerCommandReceiver::ProcessXMLCommand(root, pipe);
  for (mxml_node_t* child = mxmlGetFirstChild(root); child; child = mxmlGetNextSibling(child))
    EXPECT_NE(MXML_ELEMENT, mxmlGetType(child)) << "the command elements left the document";
  // Deleted before the pipe is read, on purpose: mxmlDelete frees the nodes still under the root,
  // so a queued element that had not been detached would be dangling in the loop below.
  mxmlDelete(root);
  std::vector<std::string> names;
  CrawlerCommandReceiver::Command command;
  while (pipe.TimedGet(&command, 0)) {
    EXPECT_EQ(0, command.kind);
    EXPECT_EQ(nullptr, mxmlGetParent(command.element.get()));
    // Copied into a string, since the name belongs to the element, which `command` gives up when
    // the next one is read into it.
    names.emplace_back(mxmlGetElement(command.element.get()));
  }
  EXPECT_EQ((std::vector<std::string>{"StartCrawling", "AbortCrawling", "ResumeCrawling"}),
            names);
}

// The child is a valid command name, so the root's name alone decides here; "crawlercommand" shows
// that it is matched by case. The root stays the caller's to delete, whether or not it was
// accepted.
TEST(ProcessXMLCommand, IgnoresOtherRoots) {
  CPipe<CrawlerCommandReceiver::Command> pipe(-1);
  for (const char* rootName : {"CrawlerResult", "crawlercommand", "ExtractorResult"}) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, rootName);
    mxmlNewElement(root, "StartCrawling");
    CrawlerCommandReceiver::ProcessXMLCommand(root, pipe);
    mxmlDelete(root);
  }
  EXPECT_EQ(0, pipe.Count());
}

}  // namespace
