// Path updates on a real QVFileIndexer (with its crawler and extractor helpers): a burst of
// "UpdatePath" commands is walked in at most two crawler sessions (the first path alone, the
// others merged while it runs), every changed file becomes searchable, a named file that was
// deleted leaves the index, files inside a named folder are updated, and what no path names
// stays as it was.
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

void Write(const std::string& path, const std::string& text, long modified) {
  std::ofstream(path) << text;
  const struct timeval times[2] = {{modified, 0}, {modified, 0}};
  ::utimes(path.c_str(), times);
}

TEST(PathUpdates, ABurstOfPathsIsOneOrTwoSessionsAndEveryPathIsUpdated) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Paths.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  ::mkdir((docs + "/sub").c_str(), 0755);
  const long then = 1'700'000'000;
  Write(docs + "/one.txt", "an old word: aardvark\n", then);
  Write(docs + "/two.txt", "an old word: badger\n", then);
  Write(docs + "/kept.txt", "an old word: caracal\n", then);
  Write(docs + "/gone.txt", "an old word: dingo\n", then);
  Write(docs + "/sub/inner.txt", "an old word: echidna\n", then);
  index.WriteLocations({{docs, 0xFFFFFFFF}});

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("Completed indexing phase (contents", 1, 60)) << run.Log();
  ASSERT_EQ(run.Search("dingo").size(), 1u) << run.Log();
  const size_t sessionsBefore = CountOf(run.Log(), "Starting indexing updates for location");

  Write(docs + "/one.txt", "a new word: fossa\n", then + 100);
  Write(docs + "/two.txt", "a new word: gerenuk\n", then + 100);
  Write(docs + "/kept.txt", "a new word no path names: hyrax\n", then + 100);
  Write(docs + "/sub/inner.txt", "a new word: ibex\n", then + 100);
  ASSERT_EQ(::unlink((docs + "/gone.txt").c_str()), 0);

  // One message, as a caller that updates what it just changed sends it; one path twice.
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  int tag = 50;
  for (const std::string& path : {docs + "/one.txt", docs + "/two.txt", docs + "/gone.txt",
                                 docs + "/sub", docs + "/one.txt"}) {
    mxml_node_t* update = XMLHelper::AddElement(root, "UpdatePath");
    XMLHelper::AddInt(update, "Tag", ++tag);
    XMLHelper::AddString(update, "Path", path);
  }
  ASSERT_TRUE(run.Login());
  mxmlDelete(run.Ask(root, "Result"));

  ASSERT_TRUE(WaitUntil([&] { return run.Search("ibex").size() == 1; }, 30)) << run.Log();
  ASSERT_TRUE(WaitUntil([&] { return run.Search("dingo").empty(); }, 30)) << run.Log();
  EXPECT_EQ(run.Search("fossa"), std::vector<std::string>{docs + "/one.txt"});
  EXPECT_EQ(run.Search("gerenuk"), std::vector<std::string>{docs + "/two.txt"});
  EXPECT_EQ(run.Search("ibex"), std::vector<std::string>{docs + "/sub/inner.txt"});
  EXPECT_TRUE(run.Search("aardvark").empty());
  EXPECT_TRUE(run.Search("echidna").empty());
  // No path named it: it keeps what the last whole update saw.
  EXPECT_EQ(run.Search("caracal"), std::vector<std::string>{docs + "/kept.txt"});
  EXPECT_TRUE(run.Search("hyrax").empty());

  const std::string log = run.Log();
  const size_t sessions = CountOf(log, "Starting indexing updates for location") - sessionsBefore;
  EXPECT_GE(sessions, 1u) << log;
  EXPECT_LE(sessions, 2u) << log;
}

}  // namespace
