// Finding a document by its path through the engine's directory of paths: the same answers as
// the path's posting list gives, whether the directory was complete from the open of an empty
// index or filled from the records of a reopened one, through moves, removals, additions of
// the same path again, two documents of one path, the pending document and over-long paths.
#include "QuorvalTestRecords.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace quorvaltest;

namespace {

// Reopened: the first documents are committed and the index opened again before the
// history, so that the directory is filled from their records at the first look-up.
class PathDirectoryTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { Reopen(); }
  void Reopen() {
    if (mEngine) mEngine->Close();
    mEngine.reset(Quorval::New());
    Open(*mEngine, mTemp.Join("Paths.qvindex"), mComparator);
  }
  int32_t Find(const std::string& path) {
    const std::string key = Record(path);
    int32_t id = -1;
    return mEngine->FindDocument(key.data(), int32_t(key.size()), &id) ? id : -1;
  }
  void Move(int32_t id, const std::string& path) {
    const std::string r = Record(path);
    ASSERT_TRUE(mEngine->SetDocData(id, r.data(), int32_t(r.size())));
  }

  testsupport::TempFolder mTemp;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
};

TEST_P(PathDirectoryTest, FindsWhatThePostingListsHold) {
  const std::string longPath = "/d/" + std::string(300, 'x') + "/deep.txt";  // a hashed term
  const int32_t a = AddWithRecord(*mEngine, "/d/a", u"one");
  const int32_t b = AddWithRecord(*mEngine, "/d/b", u"two");
  const int32_t deep = AddWithRecord(*mEngine, longPath, u"three");
  mEngine->Commit();
  if (GetParam()) Reopen();

  EXPECT_EQ(Find("/d/a"), a);
  EXPECT_EQ(Find("/d/b"), b);
  EXPECT_EQ(Find(longPath), deep);
  EXPECT_EQ(Find(longPath.substr(0, longPath.size() - 1)), -1);
  EXPECT_EQ(Find("/d/missing"), -1);
  EXPECT_EQ(Find("/d"), -1);

  // A new path: found there only.
  Move(b, "/d/c");
  EXPECT_EQ(Find("/d/b"), -1);
  EXPECT_EQ(Find("/d/c"), b);

  // Removed, then the same path added again: the new document.
  mEngine->RemoveDocument(a);
  EXPECT_EQ(Find("/d/a"), -1);
  const int32_t again = AddWithRecord(*mEngine, "/d/a", u"one again");  // pending
  EXPECT_EQ(Find("/d/a"), again);

  // Two documents of one path: the lower ID first, as in the posting list; then the other.
  const int32_t twin1 = AddWithRecord(*mEngine, "/d/twin", u"first");
  const int32_t twin2 = AddWithRecord(*mEngine, "/d/twin", u"second");
  EXPECT_EQ(Find("/d/twin"), twin1);
  mEngine->RemoveDocument(twin1);
  EXPECT_EQ(Find("/d/twin"), twin2);

  // A path given back to the document that left it.
  Move(b, "/d/b");
  EXPECT_EQ(Find("/d/b"), b);
  EXPECT_EQ(Find("/d/c"), -1);

  // The same answers from the committed index opened again.
  mEngine->Commit();
  Reopen();
  const std::pair<std::string, int32_t> expected[] = {
      {"/d/a", again}, {"/d/b", b}, {"/d/c", -1}, {"/d/twin", twin2}, {longPath, deep}};
  for (const auto& [path, id] : expected) EXPECT_EQ(Find(path), id) << path;
}

// The records of documents written in this session (kept by the engine as they go to the
// shards' writers) read back as the index gives them once committed and opened again; a
// record changed in place reads back changed.
TEST_P(PathDirectoryTest, DocumentsJustWrittenReadBackTheirRecords) {
  const std::vector<std::string> paths = {"/w/a", "/w/b", "/w/c", "/w/d"};
  for (const std::string& path : paths) AddWithRecord(*mEngine, path, u"words");
  const int32_t moved = Find("/w/b");
  Move(moved, "/w/b2");
  auto recordOf = [&](const std::string& path) {
    const std::string key = Record(path);
    std::string found;
    int32_t id = -1;
    return mEngine->FindDocument(key.data(), int32_t(key.size()), &id, &found) ? found : "-";
  };
  const std::vector<std::string> current = {"/w/a", "/w/b", "/w/b2", "/w/c", "/w/d"};
  std::vector<std::string> before;
  for (const std::string& path : current) before.push_back(recordOf(path));
  EXPECT_EQ(before[1], "-");
  EXPECT_EQ(before[2], Record("/w/b2"));
  mEngine->Commit();
  Reopen();
  std::vector<std::string> after;
  for (const std::string& path : current) after.push_back(recordOf(path));
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(Opened, PathDirectoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Reopened" : "FromEmpty";
                         });

}  // namespace
