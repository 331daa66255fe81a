// The status an administrator reads from a real QVFileIndexer follows every change it shows
// (the tree is built again only when something in it changed): the document count after
// files are added and removed one path at a time, the last update's date after a whole
// update.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::QuorvalTestClient;
using testsupport::ReplyTree;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool UpdatePath(IndexUpdateRun& run, const std::string& path) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  mxml_node_t* command = XMLHelper::AddElement(root, "UpdatePath");
  XMLHelper::AddString(command, "Tag", "8");
  XMLHelper::AddString(command, "Path", path);
  ReplyTree reply(run.Ask(root, "Result"));
  return QuorvalTestClient::Text(reply.tree, "Success") == "true";
}

// The status's field (after an idle status, so that the update has ended).
std::string IdleField(IndexUpdateRun& run, const char* field) {
  std::string text;
  return run.Status(&text, field) == 100 ? text : std::string("(not idle)");
}

}  // namespace

TEST(StatusFollowsIndex, CountsAndDatesOfEachUpdateReachTheStatus) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Status.qvindex"));
  const std::string docs = folder.Join("docs");
  ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
  Write(docs + "/otter.txt", "The otter floats on its back.\n");
  Write(docs + "/badger.txt", "The badger digs a sett.\n");
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 1, 60)) << run.Log();
  ASSERT_TRUE(WaitUntil([&] { return IdleField(run, "DocumentCount") != "(not idle)"; }, 30))
      << run.Log();
  // The two files and their folder.
  ASSERT_EQ(IdleField(run, "DocumentCount"), "3");
  const std::string firstDate = IdleField(run, "LastUpdateDate");
  EXPECT_FALSE(firstDate.empty());

  // Each path's update is counted as soon as it is searchable.
  const struct {
    const char* file;
    bool add;
    const char* count;
  } steps[] = {{"heron.txt", true, "4"}, {"otter.txt", false, "3"}, {"crane.txt", true, "4"}};
  for (const auto& step : steps) {
    const std::string path = docs + "/" + step.file;
    if (step.add) {
      Write(path, "A bird of the marsh.\n");
    } else {
      ASSERT_EQ(::unlink(path.c_str()), 0);
    }
    ASSERT_TRUE(UpdatePath(run, path)) << step.file;
    EXPECT_TRUE(WaitUntil([&] { return IdleField(run, "DocumentCount") == step.count; }, 30))
        << step.file << ": " << IdleField(run, "DocumentCount") << run.Log();
  }

  // A whole update moves the date on (dates have seconds: one second passes first).
  ::sleep(1);
  ASSERT_TRUE(run.Admin("UpdateIndex"));
  // Each field is one status request: the count is the one of an idle status after the date
  // moved (the indexer may be busy again in between, with its own after-update work).
  std::string count;
  EXPECT_TRUE(WaitUntil([&] {
    const std::string date = IdleField(run, "LastUpdateDate");
    if (date.empty() || date == "(not idle)" || date == firstDate) return false;
    count = IdleField(run, "DocumentCount");
    return count != "(not idle)";
  }, 60)) << run.Log();
  EXPECT_EQ(count, "4");
  EXPECT_EQ(run.Stop(), 0);
}
