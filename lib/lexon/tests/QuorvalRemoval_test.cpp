// Removed documents between commits: gone for every kind of read at once, durable at the next
// commit or close; and a replacement run (new versions added, old ones removed one by one)
// reads as the new versions only.
#include "QuorvalTestRecords.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;

namespace {

class QuorvalRemovalTest : public ::testing::Test {
protected:
  void SetUp() override { Reopen(); }
  void Reopen() {
    if (mEngine) mEngine->Close();
    mEngine.reset(Quorval::New());
    Open(*mEngine, mTemp.Join("Removal.qvindex"), mComparator);
  }
  int32_t Find(const std::string& path) {
    const std::string key = Record(path);
    int32_t id = -1;
    return mEngine->FindDocument(key.data(), int32_t(key.size()), &id) ? id : -1;
  }
  std::vector<int32_t> Below(const std::string& folder) {
    const std::string key = Record(folder);
    mComparator.prefixMode = true;
    std::vector<int32_t> ids = mEngine->FindDocuments(key.data(), int32_t(key.size()));
    mComparator.prefixMode = false;
    return ids;
  }
  std::vector<int32_t> Search(const std::u16string& word) {
    QuorvalQuery q;
    EXPECT_TRUE(QuorvalQueryText::ParseSearchString(word.c_str(), q.words));
    Quorval::ResultList results;
    bool ranked = true, excerpts = true;
    mEngine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
    std::vector<int32_t> ids;
    for (const Quorval::Result& r : results) ids.push_back(r.docID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Every read agrees that exactly `live` of `all` (paths /d/<i>) are there.
  void ExpectLive(const std::vector<int32_t>& all, const std::vector<int32_t>& live) {
    for (size_t i = 0; i < all.size(); ++i) {
      const bool isLive = std::count(live.begin(), live.end(), all[i]) == 1;
      EXPECT_EQ(mEngine->IsDocumentLive(all[i]), isLive) << all[i];
      EXPECT_EQ(mEngine->GetDocDataSize(all[i]) >= 0, isLive) << all[i];
      EXPECT_EQ(Find("/d/" + std::to_string(i)), isLive ? all[i] : -1) << i;
      EXPECT_EQ(mEngine->GetStoredFields({all[i]}, 0, 0)[0].empty(), !isLive) << all[i];
    }
    EXPECT_EQ(Below("/d/"), live);
    EXPECT_EQ(Search(u"walrus"), live);
    QuorvalStatistics s;
    mEngine->GetStatistics(s);
    EXPECT_EQ(s.documents - s.deletedDocuments, int32_t(live.size()));
  }

  testsupport::TempFolder mTemp;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
};

TEST_F(QuorvalRemovalTest, RemovedDocumentsAreGoneForEveryReadBeforeTheCommit) {
  std::vector<int32_t> all;
  for (int i = 0; i < 6; ++i) all.push_back(AddWithRecord(*mEngine, "/d/" + std::to_string(i), u"walrus"));
  mEngine->Commit();
  mEngine->RemoveDocuments({all[4], all[1]});
  // Reads that go through the records first, then walks of the whole index.
  ExpectLive(all, {all[0], all[2], all[3], all[5]});
  EXPECT_EQ(mEngine->GetDeletedDocIDs(), (std::vector<int32_t>{all[1], all[4]}));
  mEngine->RemoveDocument(all[4]);  // again: nothing happens
  mEngine->RemoveDocument(all[0]);
  const int32_t added = AddWithRecord(*mEngine, "/d/6", u"walrus");  // pending while read
  all.push_back(added);
  ExpectLive(all, {all[2], all[3], all[5], added});
  mEngine->RemoveAllDocumentsBut({all[3], added});
  ExpectLive(all, {all[3], added});
  mEngine->Commit();
  Reopen();
  ExpectLive(all, {all[3], added});
}

TEST_F(QuorvalRemovalTest, CloseWritesTheRemovalsOfTheLastBatch) {
  std::vector<int32_t> all;
  for (int i = 0; i < 4; ++i) all.push_back(AddWithRecord(*mEngine, "/d/" + std::to_string(i), u"walrus"));
  mEngine->Commit();
  mEngine->RemoveDocument(all[2]);
  Reopen();  // closes without an explicit commit
  ExpectLive(all, {all[0], all[1], all[3]});
  EXPECT_EQ(mEngine->GetDeletedDocIDs(), std::vector<int32_t>{all[2]});
}

// New versions of every document are added, each followed by the removal of its old version
// (as an update of every file does): the index reads exactly as the new versions.
TEST_F(QuorvalRemovalTest, ReplacementRunKeepsOnlyTheNewVersions) {
  std::vector<int32_t> old, fresh;
  for (int i = 0; i < 300; ++i) old.push_back(AddWithRecord(*mEngine, "/d/" + std::to_string(i), u"penguin"));
  mEngine->Commit();
  for (int i = 0; i < 300; ++i) {
    fresh.push_back(AddWithRecord(*mEngine, "/d/" + std::to_string(i), u"walrus " + std::u16string(200, u'x')));
    mEngine->RemoveDocument(old[size_t(i)]);
  }
  std::vector<int32_t> all = fresh;
  ExpectLive(all, fresh);
  EXPECT_TRUE(Search(u"penguin").empty());
  mEngine->Commit();
  Reopen();
  ExpectLive(all, fresh);
  EXPECT_TRUE(Search(u"penguin").empty());
  EXPECT_EQ(mEngine->GetDeletedDocIDs(), old);
}

}  // namespace
