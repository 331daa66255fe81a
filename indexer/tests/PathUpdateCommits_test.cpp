// The commits of a path update on a real QVFileIndexer (with its crawler and extractor
// helpers): a path whose update removes nothing costs the index one commit (its end has
// nothing more to make durable), a path whose file went costs a second one for the removal,
// and both outlast a restart of the indexer. Commits are counted by the revision of the
// index's first shard, which every commit moves on (automatic compaction, which writes the
// shards anew, is off for the test).
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xapian.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "bedrock/CPreferences.h"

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

Xapian::rev Revision(const TestIndexPackage& index) {
  return Xapian::Database(index.package + "/Index/shard0").get_revision();
}

// Sends one "UpdatePath" and waits for the end of its update (pruning included).
bool UpdatePath(IndexUpdateRun& run, const std::string& path) {
  const size_t ends = CountOf(run.Log(), "Completed indexing phase");
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  mxml_node_t* update = XMLHelper::AddElement(root, "UpdatePath");
  XMLHelper::AddInt(update, "Tag", 70);
  XMLHelper::AddString(update, "Path", path);
  mxmlDelete(run.Ask(root, "Result"));
  return run.WaitForLog("Completed indexing phase", ends + 1, 60);
}

TEST(PathUpdateCommits, AnUpdateThatRemovesNothingCommitsOnceARemovalTwice) {
  CPreferences shared(CPreferences::kSharedDomain);
  ASSERT_TRUE(shared.SetBool("DisableAutoCompact", true));
  ASSERT_TRUE(shared.Synchronize());
  struct Restore {
    CPreferences& shared;
    ~Restore() {
      shared.Remove("DisableAutoCompact");
      shared.Synchronize();
    }
  } restore{shared};
  TempFolder folder;
  TestIndexPackage index(folder.Join("Commits.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  const long then = 1'700'000'000;
  Write(docs + "/kept.txt", "an old word: aardvark\n", then);
  Write(docs + "/gone.txt", "an old word: badger\n", then);
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("Completed indexing phase (contents", 1, 60)) << run.Log();
    ASSERT_TRUE(run.Login());
    ASSERT_EQ(run.Search("badger").size(), 1u);

    Write(docs + "/kept.txt", "a new word: caracal\n", then + 100);
    const Xapian::rev before = Revision(index);
    ASSERT_TRUE(UpdatePath(run, docs + "/kept.txt")) << run.Log();
    EXPECT_EQ(run.Search("caracal"), std::vector<std::string>{docs + "/kept.txt"});
    EXPECT_EQ(Revision(index), before + 1);

    ASSERT_EQ(::unlink((docs + "/gone.txt").c_str()), 0);
    const Xapian::rev beforeRemoval = Revision(index);
    ASSERT_TRUE(UpdatePath(run, docs + "/gone.txt")) << run.Log();
    EXPECT_TRUE(run.Search("badger").empty());
    EXPECT_EQ(Revision(index), beforeRemoval + 2);
    EXPECT_EQ(run.Stop(), 0);
  }
  // What both updates did was committed: a new run, which does not update at launch, sees it.
  IndexUpdateRun again(index, false);
  ASSERT_TRUE(again.Started());
  EXPECT_EQ(again.Search("caracal"), std::vector<std::string>{docs + "/kept.txt"});
  EXPECT_TRUE(again.Search("aardvark").empty());
  EXPECT_TRUE(again.Search("badger").empty());
}

}  // namespace
