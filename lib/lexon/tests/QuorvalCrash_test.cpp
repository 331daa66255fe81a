// Crash safety: a child process adds documents and commits in a loop and is killed with
// SIGKILL at a random moment; the index must then open with exactly the documents of the
// child's last commit. The child reports each commit it starts and finishes through a pipe;
// a kill between the two leaves either count acceptable.
#include "QuorvalTestRecords.h"

#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

using namespace quorvaltest;

namespace {

struct Report {
  uint32_t committing;  // 1: about to commit, 0: commit done
  uint32_t live;        // live documents after that commit
};

std::unique_ptr<Quorval> OpenWhenUnlocked(const std::string& package, PathComparator& comparator) {
  // The dead writer's lock goes away with its lock-holder process, a moment later (on a busy
  // machine, seconds later): waited for up to a minute.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::unique_ptr<Quorval> engine(Quorval::New());
    try {
      Open(*engine, package, comparator);
      return engine;
    } catch (const HierarchicalException& e) {
      if (e.First().what != Quorval::kErrLocked || std::chrono::steady_clock::now() > end) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

[[noreturn]] void ChildWriter(const std::string& package, int fd, unsigned seed) {
  try {
    PathComparator comparator;
    std::unique_ptr<Quorval> engine(Quorval::New());
    Open(*engine, package, comparator);
    std::mt19937 random(seed);
    for (uint32_t batch = 0;; ++batch) {
      int count = 1 + int(random() % 40);
      for (int i = 0; i < count; ++i) {
        std::string path = "/s" + std::to_string(seed) + "/b" + std::to_string(batch) + "/" + std::to_string(i);
        AddWithRecord(*engine, path, u"crash safety text of " + std::u16string(path.begin(), path.end()));
      }
      QuorvalStatistics s;
      engine->GetStatistics(s);
      Report r{1, uint32_t(s.documents - s.deletedDocuments)};
      if (write(fd, &r, sizeof r) != sizeof r) _exit(3);
      engine->Commit();
      r.committing = 0;
      if (write(fd, &r, sizeof r) != sizeof r) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
}

TEST(QuorvalCrash, KilledWriterLeavesItsLastCommit) {
  testsupport::TempFolder temp;
  std::string package = temp.Join("Crash.qvindex");
  std::mt19937 random(20261221);
  uint32_t expectedLive = 0;
  for (int round = 0; round < 24; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      ChildWriter(package, fds[1], unsigned(round + 1));
    }
    close(fds[1]);
    uint32_t committed = expectedLive, attempted = expectedLive;
    const auto note = [&](const Report& r) {
      if (r.committing) attempted = r.live;
      else committed = attempted = r.live;
    };
    // The kill comes at a random moment after the child's first report (its index open and a
    // batch added), however slowly a busy machine let it start.
    Report r;
    ASSERT_EQ(read(fds[0], &r, sizeof r), ssize_t(sizeof r)) << "round " << round << ": the child wrote nothing";
    note(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 180));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    while (read(fds[0], &r, sizeof r) == sizeof r) note(r);
    close(fds[0]);

    PathComparator comparator;
    std::unique_ptr<Quorval> engine;
    try {
      engine = OpenWhenUnlocked(package, comparator);
    } catch (const HierarchicalException& e) {
      FAIL() << "round " << round << ": the index does not open:\n" << e.LevelLines();
    }
    QuorvalStatistics s;
    engine->GetStatistics(s);
    uint32_t live = uint32_t(s.documents - s.deletedDocuments);
    EXPECT_TRUE(live == committed || live == attempted)
        << "round " << round << ": " << live << " live, last commit " << committed
        << ", commit under way " << attempted;
    // Every live document has its record and its texts.
    std::vector<int32_t> deleted = engine->GetDeletedDocIDs();
    EXPECT_EQ(deleted.size(), size_t(s.deletedDocuments));
    for (int32_t id = s.documents; id > 0 && id > s.documents - 5; --id) {
      if (!engine->IsDocumentLive(id)) continue;
      EXPECT_GT(engine->GetDocDataSize(id), 11) << id;
      EXPECT_FALSE(engine->GetStoredFields({id}, 0, 0)[0].empty()) << id;
    }
    expectedLive = live;
    engine->Close();
  }
}

}  // namespace
