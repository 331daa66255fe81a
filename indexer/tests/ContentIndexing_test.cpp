// Contents on real processes: QVFileIndexer walks a folder with QVFileCrawler, hands the
// files to its extractor threads, whose QVFileExtractor helpers extract them, and the words of
// the texts become searchable; an update after a change extracts the changed file again.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

const std::string kExtractor = std::string(QUORVAL_BIN_DIR) + "/QVFileExtractor";

TEST(ContentIndexing, ExtractedWordsAreFoundAndAChangedFileIsExtractedAgain) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Contents.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  std::ofstream(docs + "/notes.txt") << "The quetzalcoatl flies over the lagoon.\n";
  std::ofstream(docs + "/other.txt") << "Nothing but axolotl here.\n";
  index.WriteLocations({{docs, 0xFFFFFFFFu}});
  {
    IndexUpdateRun run(index, true, "2", kExtractor);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return run.Search("quetzalcoatl").size() == 1; }, 60)) << run.Log();
    EXPECT_EQ(run.Search("quetzalcoatl")[0], docs + "/notes.txt");
    ASSERT_TRUE(WaitUntil([&] { return run.Search("axolotl").size() == 1; }, 30)) << run.Log();
    // Files are extracted one after the other: one helper was enough.
    EXPECT_TRUE(run.WaitForLog("(contents in empty index) done in ", 1, 30)) << run.Log();
    EXPECT_NE(run.Log().find("seconds), using 1 extractor processes (2 allowed)\n"),
              std::string::npos)
        << run.Log();
    EXPECT_EQ(run.Stop(), 0);
  }
  // Changed text (and size): the next update extracts it again.
  std::ofstream(docs + "/notes.txt") << "Now the lagoon is home to a capybara only.\n";
  {
    IndexUpdateRun run(index, true, "2", kExtractor);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return run.Search("capybara").size() == 1; }, 60)) << run.Log();
    EXPECT_TRUE(run.Search("quetzalcoatl").empty());
    EXPECT_EQ(run.Search("axolotl").size(), 1u);
    EXPECT_EQ(run.Stop(), 0);
  }
}

}  // namespace
