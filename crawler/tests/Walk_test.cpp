// The folder walk of the real QVFileCrawler, driven through the test client: order and
// fields of the reports, skip rules, pause and resume, abort, and unreadable folders.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <map>

#include "WalkTestSupport.h"
#include "bedrock/CPreferences.h"

namespace {

using namespace walktest;
using Paths = std::set<std::string>;

std::string Root(const CrawlerTestClient& c) { return c.Folder().Join("r"); }

// --- Order and fields ----------------------------------------------------------------------

TEST(WalkOrder, ChildrenBeforeTheirFolderRootLastThenDone) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"f1.txt", "sub/g.txt", "sub/deeper/h.txt", "z.txt"});
  SendStart(client, {.path = root});
  std::vector<Result> results = ReadUntilDone(client);
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ("CrawlingDone", results.back().kind);
  EXPECT_EQ(root, results[results.size() - 2].path);
  EXPECT_EQ((Paths{".", "f1.txt", "z.txt", "sub", "sub/g.txt", "sub/deeper", "sub/deeper/h.txt"}),
            Reported(results, root));
  // No report of an item comes after the report of a folder holding it.
  for (size_t i = 0; i < results.size(); ++i)
    for (size_t j = i + 1; j < results.size(); ++j)
      EXPECT_NE(0u, results[j].path.rfind(results[i].path + "/", 0))
          << results[j].path << " after its folder " << results[i].path;
}

// Deeper than the levels that hold their folder open: the lower levels go by full path and
// the walk reports every level all the same, each after what it holds.
TEST(WalkOrder, ADeepTreeIsWalkedToTheBottom) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  std::string deepest;
  for (int level = 0; level < 100; ++level) deepest += "d/";
  MakeTree(root, {deepest + "bottom.txt"});
  SendStart(client, {.path = root});
  std::vector<Result> results = ReadUntilDone(client);
  ASSERT_EQ(103u, results.size());  // the file, 100 folders, the root, "CrawlingDone"
  EXPECT_EQ(root + "/" + deepest + "bottom.txt", results[0].path);
  for (size_t i = 1; i + 1 < results.size(); ++i)
    EXPECT_EQ(results[i - 1].path.substr(0, results[i - 1].path.rfind('/')), results[i].path);
}

struct FieldsCase {
  const char* label;
  bool skipFinderComments;
  std::vector<std::string> fields;
};
void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.label; }

class WalkFields : public ::testing::TestWithParam<FieldsCase> {
protected:
  void TearDown() override { CPreferences(CPreferences::kSharedDomain).Remove("SkipFinderComments"); }
};

// A plain file has no metadata of its own; only its size travels as a Spotlight attribute,
// and not even that when Finder comments are not gathered.
TEST_P(WalkFields, AnExtractableFileWithoutMetadata) {
  CPreferences(CPreferences::kSharedDomain).SetBool("SkipFinderComments", GetParam().skipFinderComments);
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"plain.txt"});
  SendStart(client, {.path = root + "/plain.txt", .onlyExtractable = true});
  std::vector<Result> results = ReadUntilDone(client);
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ("FileReference", results[0].kind);
  EXPECT_EQ(GetParam().fields, results[0].fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkFields,
    ::testing::Values(FieldsCase{"without_finder_comments", true,
                                 {"Path", "ModifDate", "AttribDate", "CreationDate", "Size",
                                  "ItemType"}},
                      FieldsCase{"with_the_size_attribute", false,
                                 {"Path", "ModifDate", "AttribDate", "CreationDate", "Size",
                                  "ItemType", "SpotlightAttributes"}}));

// A child's attributes are read relative to its folder: the tags and comment of a file
// inside the walked folder (and of the root file itself, read by path) reach its report.
TEST(WalkFields, AttributesOfChildrenAndOfTheRootTravel) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"tagged.txt", "sub/deep.txt"});
  const std::string tags = "Red, Work";
  const std::string comment = "a note";
  for (const std::string& file : {root + "/tagged.txt", root + "/sub/deep.txt"}) {
    if (setxattr(file.c_str(), "user.xdg.tags", tags.data(), tags.size(), 0) != 0)
      GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(0, setxattr(file.c_str(), "user.xdg.comment", comment.data(), comment.size(), 0));
  }
  for (const std::string& start : {root, root + "/sub/deep.txt"}) {
    SCOPED_TRACE(start);
    SendStart(client, {.path = start, .onlyExtractable = true});
    size_t withTags = 0;
    for (const Result& r : ReadUntilDone(client)) {
      if (r.kind != "FileReference") continue;
      EXPECT_TRUE(r.Has("Tags") && r.Has("Keywords")) << r.path;
      ++withTags;
    }
    EXPECT_EQ(start == root ? 2u : 1u, withTags);
  }
}

TEST(WalkOrder, AMissingRootYieldsOnlyDone) {
  CrawlerTestClient client;
  client.StartAndGreet();
  SendStart(client, {.path = Root(client) + "/not-there"});
  std::vector<Result> results = ReadUntilDone(client);
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ("CrawlingDone", results[0].kind);
}

// --- Skip rules and filters over one fixture tree ------------------------------------------

struct FilterCase {
  const char* label;
  std::vector<std::string> tree;
  Request request;  // path relative to the fixture folder; IgnoreFolder values too
  Paths expected;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.label; }

class WalkFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(WalkFilters, ReportExactlyTheExpectedItems) {
  const FilterCase& c = GetParam();
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string base = client.Folder().Join("f");
  MakeTree(base, c.tree);
  Request request = c.request;
  request.path = base + "/" + request.path;
  for (std::string& folder : request.ignoreFolders) folder = base + "/" + folder;
  SendStart(client, request);
  std::vector<Result> results = ReadUntilDone(client);
  ASSERT_FALSE(results.empty());
  EXPECT_EQ("CrawlingDone", results.back().kind);
  EXPECT_EQ(c.expected, Reported(results, request.path));
}

const std::vector<std::string> kMailTree = {
    "r/Mail/m1.txt", "r/Mailbox/sub/m2.txt", "r/other/o.txt", "r/other/Mail2/n.txt",
    "r/mail/low.txt", "r/ign/i.txt", "r/top.txt", "r/notes.doc"};

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkFilters,
    ::testing::Values(
        FilterCase{"noindex_marker_hides_its_folder",
                   {"r/m/.noindex", "r/m/in.txt", "r/keep.txt"},
                   {.path = "r"},
                   {".", "keep.txt"}},
        FilterCase{"noindex_name_skips_only_itself",
                   {"r/a.noindex/in.txt", "r/b.noindex", "r/keep.txt"},
                   {.path = "r"},
                   {".", "keep.txt"}},
        FilterCase{"noindex_root_walked_with_flag_8",
                   {"x.noindex/in.txt", "x.noindex/.noindex"},
                   {.path = "x.noindex", .pathFlags = 8},
                   // The marker file itself is a child, walked without the exemption.
                   {".", "in.txt"}},
        FilterCase{"noindex_root_skipped_without_flag_8",
                   {"x.noindex/in.txt"},
                   {.path = "x.noindex", .pathFlags = 7},
                   {}},
        FilterCase{"marker_in_root_stops_it_without_flag_8",
                   {"y/in.txt", "y/.noindex"},
                   {.path = "y", .pathFlags = 7},
                   {}},
        FilterCase{"ignore_folder",
                   kMailTree,
                   {.path = "r", .ignoreFolders = {"r/ign", "r/other/Mail2"}},
                   {".", "Mail", "Mail/m1.txt", "Mailbox", "Mailbox/sub", "Mailbox/sub/m2.txt",
                    "other", "other/o.txt", "mail", "mail/low.txt", "top.txt", "notes.doc"}},
        FilterCase{"only_inside_folder_pattern",
                   kMailTree,
                   {.path = "r", .insidePatterns = {"Mail*"}},
                   {"Mail", "Mail/m1.txt", "Mailbox", "Mailbox/sub", "Mailbox/sub/m2.txt",
                    "other/Mail2", "other/Mail2/n.txt"}},
        FilterCase{"inside_pattern_folder_exempt_from_noindex",
                   {"r/Mail.noindex/a.txt"},
                   {.path = "r", .insidePatterns = {"Mail*"}},
                   {"Mail.noindex", "Mail.noindex/a.txt"}},
        FilterCase{"only_file_pattern",
                   kMailTree,
                   {.path = "r", .filePatterns = {"*.txt"}},
                   {"Mail/m1.txt", "Mailbox/sub/m2.txt", "other/o.txt", "other/Mail2/n.txt",
                    "mail/low.txt", "ign/i.txt", "top.txt"}},
        FilterCase{"package_entered_contents_not",
                   {"r/A.app/Contents/x.txt", "r/A.app/doc.txt"},
                   {.path = "r"},
                   {".", "A.app", "A.app/doc.txt"}},
        FilterCase{"package_contents_with_flag_4",
                   {"r/A.app/Contents/x.txt"},
                   {.path = "r", .invisibleFlags = 6},
                   {".", "A.app", "A.app/Contents", "A.app/Contents/x.txt"}},
        FilterCase{"hidden_not_reported_nor_entered",
                   {"r/.hid/x.txt", "r/.h.txt", "r/v.txt"},
                   {.path = "r", .invisibleFlags = 2},
                   {".", "v.txt"}},
        FilterCase{"hidden_reported_with_flag_1",
                   {"r/.hid/x.txt", "r/.h.txt", "r/v.txt"},
                   {.path = "r", .invisibleFlags = 3},
                   {".", "v.txt", ".h.txt", ".hid", ".hid/x.txt"}}));

// Items under a package or a hidden folder are reported as not visible.
TEST(WalkVisibility, HiddenAndPackagedItemsCarryVisibleFalse) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {".hid/x.txt", "A.app/doc.txt", "v.txt"});
  SendStart(client, {.path = root, .invisibleFlags = 3});
  std::map<std::string, bool> visibleFalse;
  for (const Result& r : ReadUntilDone(client))
    if (r.kind == "FileReference") visibleFalse[r.path.substr(root.size())] = r.Has("Visible");
  EXPECT_EQ((std::map<std::string, bool>{{"", false},
                                         {"/.hid", true},
                                         {"/.hid/x.txt", true},
                                         {"/A.app", false},
                                         {"/A.app/doc.txt", true},
                                         {"/v.txt", false}}),
            visibleFalse);
}

TEST(WalkLinks, LinksAreNeverEnteredAndBadNamesAreLogged) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"sub/g.txt", "v.txt"});
  ASSERT_EQ(0, symlink(root.c_str(), (root + "/sub/up").c_str()));
  ASSERT_EQ(0, symlink((root + "/v.txt").c_str(), (root + "/link.txt").c_str()));
  std::ofstream(root + "/bad\xff.txt") << "x";
  SendStart(client, {.path = root});
  EXPECT_EQ((Paths{".", "sub", "sub/g.txt", "v.txt", "link.txt"}),
            Reported(ReadUntilDone(client), root));
  EXPECT_NE(std::string::npos, client.LogText().find("not valid UTF-8"));
}

// --- Pause, resume, abort ------------------------------------------------------------------

std::vector<std::string> Kinds(CrawlerTestClient& client, int count) {
  std::vector<std::string> kinds;
  for (int i = 0; i < count; ++i) kinds.push_back(ReadResult(client).kind);
  return kinds;
}

const std::vector<std::string> kSevenFiles = {"1.txt", "2.txt", "3.txt", "4.txt",
                                              "5.txt", "6.txt", "7.txt"};
const std::vector<std::string> kThreeThenPause = {"FileReference", "FileReference",
                                                  "FileReference", "CrawlingPaused"};

TEST(WalkPause, PausesAfterEachThreeAndWaitsForResume) {
  CrawlerTestClient client;
  client.StartAndGreet();
  MakeTree(Root(client), kSevenFiles);
  // Only the seven files are reported (the folder is not extractable).
  SendStart(client, {.path = Root(client), .pauseAfter = 3, .onlyExtractable = true});
  EXPECT_EQ(kThreeThenPause, Kinds(client, 4));
  EXPECT_TRUE(NothingWithin(client, 1));
  SendCommand(client, "ResumeCrawling");
  EXPECT_EQ(kThreeThenPause, Kinds(client, 4));
  EXPECT_TRUE(NothingWithin(client, 1));
  SendCommand(client, "ResumeCrawling");
  EXPECT_EQ((std::vector<std::string>{"FileReference", "CrawlingDone"}), Kinds(client, 2));
}

// Results travel in batches: a pause count larger than a batch still stops exactly after
// the counted report, and nothing is lost or repeated across the batches.
TEST(WalkPause, LargeCountsStopExactlyAndLoseNothing) {
  CrawlerTestClient client;
  client.StartAndGreet();
  std::vector<std::string> files;
  for (int i = 0; i < 400; ++i) files.push_back(std::string("f").append(std::to_string(i)).append(".txt"));
  MakeTree(Root(client), files);
  SendStart(client, {.path = Root(client), .pauseAfter = 300, .onlyExtractable = true});
  std::vector<std::string> expected(300, "FileReference");
  expected.push_back("CrawlingPaused");
  std::set<std::string> seen;
  auto readKinds = [&](size_t count) {
    std::vector<std::string> kinds;
    for (size_t i = 0; i < count; ++i) {
      Result r = ReadResult(client);
      kinds.push_back(r.kind);
      if (r.kind == "FileReference") { EXPECT_TRUE(seen.insert(r.path).second) << r.path; }
    }
    return kinds;
  };
  EXPECT_EQ(expected, readKinds(301));
  EXPECT_TRUE(NothingWithin(client, 1));
  SendCommand(client, "ResumeCrawling");
  expected.assign(100, "FileReference");
  expected.push_back("CrawlingDone");
  EXPECT_EQ(expected, readKinds(101));
  EXPECT_EQ(400u, seen.size());
}

// While paused the walk reads ahead and holds what it finds: each resume releases exactly
// one window, in the order of a walk that never pauses, across folder boundaries, with
// nothing lost or repeated.
TEST(WalkPause, WindowsWalkedAheadKeepTheOrderOfAnUnpausedWalk) {
  CrawlerTestClient client;
  client.StartAndGreet();
  std::vector<std::string> entries;
  for (int folder = 0; folder < 6; ++folder)
    for (int file = 0; file < 1 + folder * 3; ++file) {
      std::string entry = "d";
      entry.append(std::to_string(folder)).append("/sub/f").append(std::to_string(file)).append(".txt");
      entries.push_back(entry);
    }
  MakeTree(Root(client), entries);
  auto paths = [](const std::vector<Result>& results) {
    std::vector<std::string> out;
    for (const Result& r : results)
      if (r.kind == "FileReference") out.push_back(r.path);
    return out;
  };
  SendStart(client, {.path = Root(client)});
  const std::vector<std::string> unpaused = paths(ReadUntilDone(client));
  ASSERT_EQ(entries.size() + 6 * 2 + 1, unpaused.size());  // files, folders, the root

  constexpr size_t kWindow = 4;
  SendStart(client, {.path = Root(client), .pauseAfter = int(kWindow)});
  std::vector<Result> all;
  for (;;) {
    std::vector<Result> window;
    Result r;
    do {
      r = ReadResult(client);
      ASSERT_FALSE(r.kind.empty());
      window.push_back(r);
    } while (r.kind != "CrawlingPaused" && r.kind != "CrawlingDone");
    if (r.kind == "CrawlingPaused") {
      EXPECT_EQ(kWindow + 1, window.size());
    } else {
      EXPECT_LE(window.size(), kWindow + 1);
    }
    all.insert(all.end(), window.begin(), window.end());
    if (r.kind == "CrawlingDone") break;
    SendCommand(client, "ResumeCrawling");
  }
  EXPECT_EQ(unpaused, paths(all));
}

TEST(WalkPause, ZeroNeverPauses) {
  CrawlerTestClient client;
  client.StartAndGreet();
  MakeTree(Root(client), kSevenFiles);
  SendStart(client, {.path = Root(client), .pauseAfter = 0, .onlyExtractable = true});
  std::vector<Result> results = ReadUntilDone(client);
  EXPECT_EQ(8u, results.size());
  for (const Result& r : results) EXPECT_NE("CrawlingPaused", r.kind);
}

TEST(WalkPause, AbortWhilePausedUnwindsThenDone) {
  CrawlerTestClient client;
  client.StartAndGreet();
  MakeTree(Root(client), kSevenFiles);
  SendStart(client, {.path = Root(client), .pauseAfter = 3});
  EXPECT_EQ(kThreeThenPause, Kinds(client, 4));
  SendCommand(client, "AbortCrawling");
  // The root folder may still be reported while unwinding (then paused again); no file is.
  std::vector<Result> rest = ReadUntilDone(client);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ("CrawlingDone", rest.back().kind);
  for (const Result& r : rest)
    if (r.kind == "FileReference") { EXPECT_EQ(Root(client), r.path); }
  EXPECT_LE(rest.size(), 3u);
}

TEST(WalkPause, SigtermWhilePausedSendsNoDone) {
  CrawlerTestClient client;
  client.StartAndGreet();
  MakeTree(Root(client), kSevenFiles);
  SendStart(client, {.path = Root(client), .pauseAfter = 3, .onlyExtractable = true});
  EXPECT_EQ(kThreeThenPause, Kinds(client, 4));
  client.Signal(SIGTERM);
  EXPECT_TRUE(client.EndsWithoutAWord());
  EXPECT_NE(std::string::npos, client.LogText().find("SIGTERM"));
}

// --- Resume at a path ----------------------------------------------------------------------

TEST(WalkResume, AGoneResumePointWalksItsFolderAndEverythingAfter) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"d0/x.txt", "d1/x.txt", "d2/x.txt", "d2/y.txt", "d3/x.txt", "d4/x.txt"});
  // The enumeration order is the file system's: learn it from a full walk first.
  SendStart(client, {.path = root});
  std::vector<std::string> order;
  for (const Result& r : ReadUntilDone(client)) {
    std::string rel = r.path.size() > root.size() ? r.path.substr(root.size() + 1) : "";
    if (r.kind == "FileReference" && rel.size() == 2) order.push_back(rel);
  }
  ASSERT_EQ(5u, order.size());
  const std::string middle = order[2];
  SendStart(client, {.path = root, .resumeAt = root + "/" + middle + "/gone/deeper"});
  Paths expected{".", middle};
  std::vector<std::string> tree;
  for (size_t i = 2; i < order.size(); ++i) {
    expected.insert(order[i]);
    expected.insert(order[i] + "/x.txt");
  }
  if (middle == "d2") expected.insert("d2/y.txt");
  for (size_t i = 3; i < order.size(); ++i)
    if (order[i] == "d2") expected.insert("d2/y.txt");
  EXPECT_EQ(expected, Reported(ReadUntilDone(client), root));
}

// --- Unreadable folders --------------------------------------------------------------------

// Walks a tree with an unreadable folder; returns "" when the results were as expected.
std::string UnreadableFolderScenario() {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = Root(client);
  MakeTree(root, {"locked/in.txt", "open.txt"});
  chmod((root + "/locked").c_str(), 0);
  SendStart(client, {.path = root});
  std::vector<Result> results = ReadUntilDone(client);
  chmod((root + "/locked").c_str(), 0755);
  std::string order;
  for (const Result& r : results)
    if (r.path == root + "/locked") order += r.kind + ";";
  if (order != "PrivilegeError;FileReference;") return "locked folder gave: " + order;
  return "";
}

TEST(WalkPrivileges, AnUnreadableFolderGivesPrivilegeErrorBeforeItsReport) {
  if (geteuid() != 0) {
    EXPECT_EQ("", UnreadableFolderScenario());
    return;
  }
  // Root reads every folder: the crawler and its test client run as "nobody" in a child
  // process, with the test's private folders opened to it for the run.
  const std::string& testRoot = testsupport::TestRoot();
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    std::string message;
    chmod(testRoot.c_str(), 0777);
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
      message = "SKIP cannot change to an unprivileged uid";
    } else if (access(CrawlerTestClient::CrawlerProgram().c_str(), X_OK) != 0) {
      message = "SKIP the crawler program cannot be run by an unprivileged uid";
    } else {
      try {
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_RUNTIME_DIR"})
          unsetenv(var);
        message = UnreadableFolderScenario();
        if (message.empty() && ::testing::Test::HasFailure()) message = "client failure";
      } catch (const std::exception& e) {
        message = std::string("exception: ") + e.what();
      } catch (...) {
        message = "exception";
      }
    }
    (void)!write(pipeFds[1], message.data(), message.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  chmod(testRoot.c_str(), 0700);
  if (message.rfind("SKIP", 0) == 0) GTEST_SKIP() << message;
  EXPECT_EQ("", message);
}

}  // namespace
