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

TEST(QuorvalDiskFull, CommitReportsFullDiskAndRecovers) {
  testsupport::TempFolder temp;
  SmallTmpfs fs(temp.Join("small"));
  if (!fs.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  std::string package = temp.Join("small/Full.qvindex");
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, package, comparator);
  for (int i = 0; i < 20; ++i) ASSERT_GT(AddWithRecord(*engine, "/kept/" + std::to_string(i), Words(i, 50)), 0);
  engine->Commit();

  std::string filler = fs.Fill();
  int32_t what = 0;
  try {
    for (int i = 0; i < 2000; ++i) AddWithRecord(*engine, "/lost/" + std::to_string(i), Words(1000 + i, 200));
    engine->Commit();
  } catch (const HierarchicalException& e) {
    ASSERT_EQ(e.First().classCode, Quorval::kErrorClass) << e.LevelLines();
    what = e.First().what;
  }
  EXPECT_EQ(what, Quorval::kErrDiskFull);
  QuorvalStatistics s;
  engine->GetStatistics(s);
  EXPECT_TRUE(s.sanityFlags & QuorvalStatistics::kSanityWriteFailed);

  // Still readable; committed documents all there.
  std::string key = Record("/kept/7");
  int32_t id = -1;
  EXPECT_TRUE(engine->FindDocument(key.data(), int32_t(key.size()), &id));

  std::filesystem::remove(filler);
  int32_t after = AddWithRecord(*engine, "/after", Words(5, 20));
  EXPECT_GT(after, 0);
  engine->Commit();
  engine->Close();

  engine.reset(Quorval::New());
  Open(*engine, package, comparator);
  for (int i = 0; i < 20; ++i) {
    key = Record("/kept/" + std::to_string(i));
    ASSERT_TRUE(engine->FindDocument(key.data(), int32_t(key.size()), &id)) << i;
    EXPECT_EQ(engine->GetStoredFields({id}, 0, 0)[0], Words(i, 50));
  }
  key = Record("/after");
  EXPECT_TRUE(engine->FindDocument(key.data(), int32_t(key.size()), &id));
  EXPECT_EQ(id, after);
  engine->Close();
}

// The disk fills while the shards' writer threads take in documents (no commit asked for):
// the failure reaches the caller at its next call to the engine, as a full disk of adding;
// the index is back at its last commit, with nothing lost or doubled, and goes on once there
// is room again.
TEST(QuorvalDiskFull, AWriterThreadsFailureReachesTheNextCallAndTheLastCommitStays) {
  testsupport::TempFolder temp;
  SmallTmpfs fs(temp.Join("small"));
  if (!fs.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  std::string package = temp.Join("small/Full.qvindex");
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, package, comparator);
  for (int i = 0; i < 20; ++i) ASSERT_GT(AddWithRecord(*engine, "/kept/" + std::to_string(i), Words(i, 50)), 0);
  engine->Commit();

  std::string filler = fs.Fill();
  int32_t what = 0, when = 0, lastAdded = 0;
  try {
    for (int i = 0; i < 5000; ++i)
      lastAdded = AddWithRecord(*engine, "/lost/" + std::to_string(i), Words(1000 + i, 200));
  } catch (const HierarchicalException& e) {
    ASSERT_EQ(e.First().classCode, Quorval::kErrorClass) << e.LevelLines();
    what = e.First().what;
    when = e.First().when;
  }
  EXPECT_EQ(what, Quorval::kErrDiskFull);
  EXPECT_EQ(when, 20) << "reported by AddDocument";
  QuorvalStatistics s;
  engine->GetStatistics(s);
  EXPECT_TRUE(s.sanityFlags & QuorvalStatistics::kSanityWriteFailed);
  EXPECT_EQ(s.documents - s.deletedDocuments, 20);
  EXPECT_FALSE(engine->IsDocumentLive(lastAdded));
  std::string key = Record("/lost/0");
  int32_t id = -1;
  EXPECT_FALSE(engine->FindDocument(key.data(), int32_t(key.size()), &id));

  std::filesystem::remove(filler);
  const int32_t after = AddWithRecord(*engine, "/after", Words(5, 20));
  EXPECT_GT(after, lastAdded) << "no ID handed out twice";
  engine->Commit();
  engine->Close();
  engine.reset(Quorval::New());
  Open(*engine, package, comparator);
  engine->GetStatistics(s);
  EXPECT_EQ(s.documents - s.deletedDocuments, 21);
  for (int i = 0; i < 20; ++i) {
    key = Record("/kept/" + std::to_string(i));
    ASSERT_TRUE(engine->FindDocument(key.data(), int32_t(key.size()), &id)) << i;
    EXPECT_EQ(engine->GetStoredFields({id}, 0, 0)[0], Words(i, 50));
  }
  key = Record("/after");
  EXPECT_TRUE(engine->FindDocument(key.data(), int32_t(key.size()), &id));
  EXPECT_EQ(id, after);
}

}  // namespace
