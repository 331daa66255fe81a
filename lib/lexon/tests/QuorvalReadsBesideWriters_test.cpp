// Searches beside the shard writers (Quorval::StReadsBesideWriters): inside a scope a search
// finds what the writers have written and never a removed document, whether its removal is
// still gathered or queued behind a parked writer; a read of a document still queued, a write
// and a commit inside a scope wait for the writers as always, so nothing is lost or reported
// done before it is.
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <xapian.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;

namespace {

class QuorvalReadsBesideWriters : public ::testing::Test {
protected:
  void SetUp() override {
    mEngine.reset(Quorval::New());
    mEngine->SetShardCountForNewIndex(3);
    Open(*mEngine, Package(), mComparator);
  }
  std::string Package() const { return mTemp.Join("Beside.qvindex"); }
  std::vector<int32_t> Found(const std::u16string& word) {
    std::vector<int32_t> ids = SearchIDs(*mEngine, word);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<int32_t> AddMany(int count, const std::string& folder, const std::u16string& word) {
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i)
      ids.push_back(AddWithRecord(*mEngine, folder + std::to_string(i), word));
    return ids;
  }

  testsupport::TempFolder mTemp;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
};

TEST_F(QuorvalReadsBesideWriters, SearchFindsWhatIsWrittenAndNoRemovedDocument) {
  const std::vector<int32_t> kept = AddMany(6, "/kept/", u"walrus");
  mEngine->Commit();
  {
    const Quorval::StReadsBesideWriters beside(mEngine.get());
    // Far more documents than the writers' queues hold: queued behind the parked writers,
    // where adding does not wait for room.
    const std::vector<int32_t> queued = AddMany(300, "/queued/", u"walrus");
    mEngine->RemoveDocument(kept[1]);  // gathered
    std::vector<int32_t> expected = kept;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(Found(u"walrus"), expected);

    // A read of a document still queued waits for the writers: it is there, and from then
    // on the search finds everything written.
    EXPECT_TRUE(mEngine->IsDocumentLive(queued.back()));
    expected.insert(expected.end(), queued.begin(), queued.end());
    EXPECT_EQ(Found(u"walrus"), expected);
  }
  EXPECT_EQ(Found(u"walrus").size(), size_t(5 + 300));
}

TEST_F(QuorvalReadsBesideWriters, RemovalsQueuedBehindParkedWritersStayHidden) {
  // Enough removals that the engine hands them to the writers at once (it gathers at most
  // ten thousand), while the writers are parked.
  const std::vector<int32_t> all = AddMany(10'050, "/d/", u"narwhal");
  mEngine->Commit();
  const Quorval::StReadsBesideWriters beside(mEngine.get());
  mEngine->RemoveDocuments(std::vector<int32_t>(all.begin(), all.begin() + 10'000));
  const std::vector<int32_t> left(all.begin() + 10'000, all.end());
  EXPECT_EQ(Found(u"narwhal"), left);
  EXPECT_FALSE(mEngine->IsDocumentLive(all[17]));
  std::vector<char> record(size_t(std::max(0, mEngine->GetDocDataSize(left[3]))));
  ASSERT_FALSE(record.empty());
  EXPECT_TRUE(mEngine->GetDocData(left[3], record.data()));
  EXPECT_EQ(PathOf(record.data(), int32_t(record.size())), "/d/10003");
}

TEST_F(QuorvalReadsBesideWriters, CommitInsideAScopeWritesEverythingFirst) {
  AddMany(4, "/before/", u"beluga");
  mEngine->Commit();
  {
    const Quorval::StReadsBesideWriters outer(mEngine.get());
    const Quorval::StReadsBesideWriters inner(mEngine.get());  // scopes nest
    AddMany(200, "/inside/", u"beluga");
    mEngine->Commit();
    // What the commit made durable, read by another handle while the scopes stand.
    EXPECT_EQ(Xapian::Database(Package() + "/Index").get_doccount(), 204u);
    AddMany(10, "/after/", u"beluga");
  }
  mEngine->Close();
  mEngine.reset(Quorval::New());
  Open(*mEngine, Package(), mComparator);
  EXPECT_EQ(Found(u"beluga").size(), size_t(214));
}

}  // namespace
