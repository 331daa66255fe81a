// A commit on a full file system: ("Quor", 16), the index stays usable, nothing committed is
// lost, and the next commit after space was freed succeeds. The full file system is a small
// tmpfs mounted in a private mount namespace (needs root; skipped otherwise).
#include "QuorvalTestRecords.h"

#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

using namespace quorvaltest;

namespace {

class SmallTmpfs {
public:
  explicit SmallTmpfs(const std::string& where) : mPath(where) {
    std::filesystem::create_directories(mPath);
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mMounted = mount("tmpfs", mPath.c_str(), "tmpfs", 0, "size=6m") == 0;
  }
  ~SmallTmpfs() {
    if (mMounted) umount2(mPath.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mMounted; }

  // Fills the file system with one file; returns its path.
  std::string Fill() {
    std::string filler = mPath + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string chunk(16384, 'f');
    while (fd >= 0 && write(fd, chunk.data(), chunk.size()) > 0) {
    }
    if (fd >= 0) close(fd);
    return filler;
  }

private:
  std::string mPath;
  bool mMounted = false;
};

std::u16string Words(int seed, int count) {
  std::u16string text;
  uint32_t x = uint32_t(seed) * 2654435761u + 1;
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    for (int c = 0; c < 7; ++c) text.push_back(char16_t(u'a' + (x >> (c * 4)) % 26));
    text.push_back(u' ');
  }
  return text;
}

// An index of 20 committed documents on a small tmpfs; each test then fills the disk.
class QuorvalDiskFull : public testing::Test {
protected:
  void SetUp() override {
    mFs = std::make_unique<SmallTmpfs>(mTemp.Join("small"));
    if (!mFs->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    mPackage = mTemp.Join("small/Full.qvindex");
    mEngine.reset(Quorval::New());
    Open(*mEngine, mPackage, mComparator);
    for (int i = 0; i < 20; ++i)
      ASSERT_GT(AddWithRecord(*mEngine, "/kept/" + std::to_string(i), Words(i, 50)), 0);
    mEngine->Commit();
  }

  int32_t Find(const std::string& path) {
    const std::string key = Record(path);
    int32_t id = -1;
    return mEngine->FindDocument(key.data(), int32_t(key.size()), &id) ? id : -1;
  }

  // Reopens the index: the 20 committed documents are there with their texts, and "/after"
  // (added once there was room again) has the ID `after`.
  void ExpectKeptAndAfterOnReopening(int32_t after) {
    mEngine->Close();
    mEngine.reset(Quorval::New());
    Open(*mEngine, mPackage, mComparator);
    for (int i = 0; i < 20; ++i) {
      const int32_t id = Find("/kept/" + std::to_string(i));
      ASSERT_GT(id, 0) << i;
      EXPECT_EQ(mEngine->GetStoredFields({id}, 0, 0)[0], Words(i, 50));
    }
    EXPECT_EQ(Find("/after"), after);
  }

  testsupport::TempFolder mTemp;
  std::unique_ptr<SmallTmpfs> mFs;
  std::string mPackage;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
};

TEST_F(QuorvalDiskFull, CommitReportsFullDiskAndRecovers) {
  std::string filler = mFs->Fill();
  int32_t what = 0;
  try {
    for (int i = 0; i < 2000; ++i) AddWithRecord(*mEngine, "/lost/" + std::to_string(i), Words(1000 + i, 200));
    mEngine->Commit();
  } catch (const HierarchicalException& e) {
    ASSERT_EQ(e.First().classCode, Quorval::kErrorClass) << e.LevelLines();
    what = e.First().what;
  }
  EXPECT_EQ(what, Quorval::kErrDiskFull);
  QuorvalStatistics s;
  mEngine->GetStatistics(s);
  EXPECT_TRUE(s.sanityFlags & QuorvalStatistics::kSanityWriteFailed);

  // Still readable; committed documents all there.
  EXPECT_GT(Find("/kept/7"), 0);

  std::filesystem::remove(filler);
  int32_t after = AddWithRecord(*mEngine, "/after", Words(5, 20));
  EXPECT_GT(after, 0);
  mEngine->Commit();
  ExpectKeptAndAfterOnReopening(after);
  mEngine->Close();
}

// The disk fills while the shards' writer threads take in documents (no commit asked for):
// the failure reaches the caller at its next call to the engine, as a full disk of adding;
// the index is back at its last commit, with nothing lost or doubled, and goes on once there
// is room again.
TEST_F(QuorvalDiskFull, AWriterThreadsFailureReachesTheNextCallAndTheLastCommitStays) {
  std::string filler = mFs->Fill();
  int32_t what = 0, when = 0, lastAdded = 0;
  try {
    for (int i = 0; i < 5000; ++i)
      lastAdded = AddWithRecord(*mEngine, "/lost/" + std::to_string(i), Words(1000 + i, 200));
  } catch (const HierarchicalException& e) {
    ASSERT_EQ(e.First().classCode, Quorval::kErrorClass) << e.LevelLines();
    what = e.First().what;
    when = e.First().when;
  }
  EXPECT_EQ(what, Quorval::kErrDiskFull);
  EXPECT_EQ(when, 20) << "reported by AddDocument";
  QuorvalStatistics s;
  mEngine->GetStatistics(s);
  EXPECT_TRUE(s.sanityFlags & QuorvalStatistics::kSanityWriteFailed);
  EXPECT_EQ(s.documents - s.deletedDocuments, 20);
  EXPECT_FALSE(mEngine->IsDocumentLive(lastAdded));
  EXPECT_EQ(Find("/lost/0"), -1);

  std::filesystem::remove(filler);
  const int32_t after = AddWithRecord(*mEngine, "/after", Words(5, 20));
  EXPECT_GT(after, lastAdded) << "no ID handed out twice";
  mEngine->Commit();
  ExpectKeptAndAfterOnReopening(after);
  mEngine->GetStatistics(s);
  EXPECT_EQ(s.documents - s.deletedDocuments, 21);
}

}  // namespace
