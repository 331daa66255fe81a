// An update of a kept index on a real QVFileIndexer (crawler and extractor beside it) against
// a fresh build of the same folder: after files were added, changed, removed and renamed, each
// word finds the same files in both, and both count the same documents. Once in a new process
// (the engine's directory of paths filled from the records it finds) and once more in the
// same process after further changes (the directory kept through the update's own writes).
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

constexpr long kThen = 1'700'000'000;

void Write(const std::string& path, const std::string& text, long modified) {
  std::ofstream(path) << text;
  const struct timeval times[2] = {{modified, 0}, {modified, 0}};
  ::utimes(path.c_str(), times);
}

// The words of every file the folder ever holds, and their names.
const char* const kWords[] = {"aardvark", "badger", "caracal", "dingo", "echidna", "fossa",
                              "gerenuk", "hyrax", "ibex", "jackal", "kept", "changed",
                              "removed", "renamed", "added", "inner", "later"};

// What each word finds, as sorted paths.
std::map<std::string, std::vector<std::string>> Answers(IndexUpdateRun& run) {
  std::map<std::string, std::vector<std::string>> answers;
  for (const char* word : kWords) {
    std::vector<std::string> paths = run.Search(word);
    std::sort(paths.begin(), paths.end());
    answers[word] = paths;
  }
  return answers;
}

// A fresh index of `docs` in `package`: its answers and document count.
void FreshBuild(const std::string& package, const std::string& docs,
                std::map<std::string, std::vector<std::string>>& answers, long& documents) {
  TestIndexPackage index(package);
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("Completed indexing phase (contents", 1, 60)) << run.Log();
  answers = Answers(run);
  documents = run.IndexedFiles();
}

class UpdateMatchesFreshBuild : public ::testing::Test {
protected:
  void SetUp() override {
    ::mkdir(mDocs.c_str(), 0755);
    ::mkdir((mDocs + "/sub").c_str(), 0755);
    Write(mDocs + "/kept.txt", "aardvark\n", kThen);
    Write(mDocs + "/changed.txt", "badger\n", kThen);
    Write(mDocs + "/removed.txt", "caracal\n", kThen);
    Write(mDocs + "/renamed.txt", "dingo\n", kThen);
    Write(mDocs + "/sub/inner.txt", "echidna\n", kThen);
  }
  // Compares the running update's index with a fresh build of the folder as it is now.
  void ExpectSameAsFreshBuild(IndexUpdateRun& updated, int round) {
    const auto answers = Answers(updated);
    const long documents = updated.IndexedFiles();
    std::map<std::string, std::vector<std::string>> fresh;
    long freshDocuments = -1;
    FreshBuild(mFolder.Join("Fresh" + std::to_string(round) + ".qvindex"), mDocs, fresh,
               freshDocuments);
    EXPECT_EQ(documents, freshDocuments);
    for (const auto& [word, paths] : fresh) EXPECT_EQ(answers.at(word), paths) << word;
  }

  TempFolder mFolder;
  const std::string mDocs = mFolder.Join("docs");
};

TEST_F(UpdateMatchesFreshBuild, AddedChangedRemovedAndRenamedFiles) {
  TestIndexPackage index(mFolder.Join("Kept.qvindex"));
  index.WriteLocations({{mDocs, 0xFFFFFFFF}});
  {
    IndexUpdateRun first(index);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitForLog("Completed indexing phase (contents", 1, 60)) << first.Log();
    ASSERT_EQ(first.Search("caracal").size(), 1u) << first.Log();
  }

  Write(mDocs + "/changed.txt", "fossa\n", kThen + 100);
  ASSERT_EQ(::unlink((mDocs + "/removed.txt").c_str()), 0);
  ASSERT_EQ(std::rename((mDocs + "/renamed.txt").c_str(), (mDocs + "/sub/moved.txt").c_str()), 0);
  Write(mDocs + "/added.txt", "gerenuk\n", kThen + 100);

  IndexUpdateRun update(index);
  ASSERT_TRUE(update.Started());
  ASSERT_TRUE(update.WaitForLog("Completed indexing phase (updating", 1, 60)) << update.Log();
  ExpectSameAsFreshBuild(update, 1);
  EXPECT_EQ(update.Search("dingo"), std::vector<std::string>{mDocs + "/sub/moved.txt"});

  // Further changes, updated by the same process.
  Write(mDocs + "/sub/inner.txt", "ibex\n", kThen + 200);
  Write(mDocs + "/sub/later.txt", "jackal\n", kThen + 200);
  ASSERT_EQ(std::rename((mDocs + "/sub/moved.txt").c_str(), (mDocs + "/renamed.txt").c_str()), 0);
  ASSERT_EQ(::unlink((mDocs + "/kept.txt").c_str()), 0);
  Write(mDocs + "/kept.txt", "hyrax\n", kThen + 200);  // a new file of the same name
  ASSERT_TRUE(update.Admin("UpdateIndex"));
  ASSERT_TRUE(update.WaitForLog("Completed indexing phase (updating", 2, 60)) << update.Log();
  ExpectSameAsFreshBuild(update, 2);
  EXPECT_EQ(update.Search("hyrax"), std::vector<std::string>{mDocs + "/kept.txt"});
  EXPECT_TRUE(update.Search("aardvark").empty());
}

}  // namespace
