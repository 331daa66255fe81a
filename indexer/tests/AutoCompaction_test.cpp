// The automatic compaction after a full build, through the real QVFileIndexer and its
// helpers: the index on disk shrinks and answers the same searches; with "DisableAutoCompact"
// the build stays as it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "bedrock/CPreferences.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
namespace fs = std::filesystem;

namespace {

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) bytes += int64_t(entry.file_size(ec));
  return bytes;
}

struct BuildResult {
  std::string log;
  int64_t indexBytes = 0;
  std::vector<std::vector<std::string>> found;  // per word
};

// Builds an index of 300 small text files, then searches a few words.
BuildResult Build(const std::string& root, bool disableAutoCompact) {
  CPreferences shared(CPreferences::kSharedDomain);
  if (disableAutoCompact) EXPECT_TRUE(shared.SetBool("DisableAutoCompact", true));
  else shared.Remove("DisableAutoCompact");
  EXPECT_TRUE(shared.Synchronize());

  const std::string docs = root + "/docs";
  fs::create_directories(docs);
  for (int i = 0; i < 300; ++i) {
    std::ofstream(docs + "/note" + std::to_string(i) + ".txt")
        << "note " << i << " about " << (i % 3 == 0 ? "otters" : "herons") << " word" << i
        << " and the river bank\n";
  }
  TestIndexPackage index(root + "/Compact.qvindex");
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  BuildResult r;
  {
    IndexUpdateRun run(index);
    EXPECT_TRUE(run.Started());
    EXPECT_TRUE(run.WaitForLog("...Done\n", 2, 90)) << run.Log();
    // The compaction, when it runs, ends the update's last session end.
    run.WaitForLog("Index compacted after the update", 1, disableAutoCompact ? 2 : 30);
    for (const char* word : {"otters", "herons", "word17"}) r.found.push_back(run.Search(word));
    r.log = run.Log();
    EXPECT_EQ(run.Stop(), 0);
  }
  r.indexBytes = FolderBytes(index.package + "/Index");
  shared.Remove("DisableAutoCompact");
  shared.Synchronize();
  return r;
}

TEST(AutoCompaction, AFullBuildIsCompactedUnlessTurnedOff) {
  TempFolder on, off;
  const BuildResult compacted = Build(on.Join("on"), false);
  const BuildResult plain = Build(off.Join("off"), true);

  EXPECT_NE(compacted.log.find("Index compacted after the update"), std::string::npos)
      << compacted.log;
  EXPECT_EQ(plain.log.find("Index compacted"), std::string::npos) << plain.log;
  EXPECT_LT(compacted.indexBytes, plain.indexBytes);
  ASSERT_EQ(compacted.found.size(), plain.found.size());
  for (size_t i = 0; i < compacted.found.size(); ++i) {
    EXPECT_EQ(compacted.found[i].size(), plain.found[i].size()) << i;
  }
  EXPECT_EQ(compacted.found[0].size(), 100u);  // every third note is about otters
  EXPECT_EQ(compacted.found[2].size(), 1u);
}

}  // namespace
