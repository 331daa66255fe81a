// How much Xapian buffers in each shard is put in the environment only while an engine's
// shards open: the figure of an empty index or of one with documents while the lock is held,
// and nothing a program started afterwards could take for the user's own figure.
#include "QuorvalFlushThreshold.h"
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace quorvaltest;

namespace {

constexpr const char* kVariable = "XAPIAN_FLUSH_THRESHOLD";

std::string InEnvironment() {
  const char* value = std::getenv(kVariable);
  return value ? value : "";
}

}  // namespace

TEST(QuorvalFlushThreshold, TheFigureStandsOnlyWhileShardsOpen) {
  if (!InEnvironment().empty()) GTEST_SKIP() << "the user's own figure is kept as it is";
  struct Case {
    bool documents;
    int shards;
    const char* figure;
  };
  const Case cases[] = {
      {false, 5, "8"}, {true, 5, "24"}, {false, 2, "20"}, {true, 2, "60"}, {true, 20, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shards) + (c.documents ? " shards with documents" : " shards"));
    {
      const flushthreshold::OpenLock lock = flushthreshold::SetForOpen(c.documents, c.shards);
      EXPECT_EQ(InEnvironment(), c.figure);
    }
    EXPECT_EQ(InEnvironment(), "");
  }
}

TEST(QuorvalFlushThreshold, ProgramsStartedAfterAnOpenDoNotInheritTheFigure) {
  if (!InEnvironment().empty()) GTEST_SKIP() << "the user's own figure is kept as it is";
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Threshold.qvindex");
  PathComparator comparator;
  for (int open = 0; open < 2; ++open) {  // a new index, then the same with a document
    std::unique_ptr<Quorval> engine(Quorval::New());
    engine->SetShardCountForNewIndex(2);
    Open(*engine, package, comparator);
    if (open == 0) AddWithRecord(*engine, "/a", u"alpha");
    engine->Commit();
    EXPECT_EQ(InEnvironment(), "") << "open " << open;
    const int status = std::system("test -z \"$XAPIAN_FLUSH_THRESHOLD\"");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "open " << open;
  }
}
