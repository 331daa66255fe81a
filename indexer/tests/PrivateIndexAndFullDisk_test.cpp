// The index package against other users and against a full disk, with a real QVFileIndexer,
// crawler and extractor: after indexing no file or folder of the package is open to another
// user (checked as uid 65534), and a content update on a disk that fills stops without
// claiming success, loses nothing committed before, and resumes by itself once space is
// freed (a small tmpfs in a mount namespace of its own). Control characters in a text file
// break words. The tests that need root skip without it.
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

using Clock = std::chrono::steady_clock;

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Every path at and below `folder` (symbolic links not followed).
std::vector<std::string> sWalked;
int Collect(const char* path, const struct stat*, int, struct FTW*) {
  sWalked.push_back(path);
  return 0;
}
std::vector<std::string> AllPaths(const std::string& folder) {
  sWalked.clear();
  ::nftw(folder.c_str(), Collect, 16, FTW_PHYS);
  return sWalked;
}

std::string OutputOf(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
  }
  return out;
}

uint64_t FreeBytes(const std::string& path) {
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) != 0) return 0;
  return uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
}

uint64_t FolderBytes(const std::string& folder) {
  uint64_t total = 0;
  for (const std::string& path : AllPaths(folder)) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
  }
  return total;
}

std::string RandomWords(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> length(4, 10), letter(0, 25);
  std::string text;
  for (int w = 0; w < count; ++w) {
    for (int n = length(random); n > 0; --n) text += char('a' + letter(random));
    text += ' ';
  }
  return text;
}

}  // namespace

// ---- private package -------------------------------------------------------------------

TEST(PrivateIndex, NoFileOrFolderOfThePackageIsReadableByAnotherUser) {
  if (::geteuid() != 0 || !HasProgram("setpriv"))
    GTEST_SKIP() << "needs root and setpriv to read the package as another user";
  // A folder others may pass through (unlike the tests' own private root), so that only the
  // package's own modes can keep them out.
  std::string base = "/tmp/qv-private-XXXXXX";
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  ::chmod(base.c_str(), 0755);
  struct Cleanup {
    std::string path;
    ~Cleanup() { std::system(("rm -rf '" + path + "'").c_str()); }
  } cleanup{base};
  const std::string docs = base + "/docs", package = base + "/Private.qvindex";
  ::mkdir(docs.c_str(), 0755);
  Write(docs + "/secret.txt", "the zebracode of the vault is written here\n");
  // A package made open to others by whoever made it before: tightened at open.
  ::mkdir(package.c_str(), 0755);
  Write(package + "/Leftover.txt", "old notes");
  ::chmod((package + "/Leftover.txt").c_str(), 0644);
  TestIndexPackage index(package);
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  ::chmod((package + "/Config").c_str(), 0644);
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
    EXPECT_EQ(run.Search("zebracode").size(), 1u);
    EXPECT_EQ(CountOf(run.Log(), "the index package was open to other users"), 1u) << run.Log();
  }
  const std::vector<std::string> paths = AllPaths(package);
  ASSERT_GT(paths.size(), 5u);
  bool sawIndexFile = false;
  std::string script = "for p in";
  for (const std::string& path : paths) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << path << " is open to others";
    sawIndexFile = sawIndexFile || path.find(".glass") != std::string::npos;
    script += " '" + path + "'";
  }
  EXPECT_TRUE(sawIndexFile);
  script += "; do if [ -r \"$p\" ] || [ -x \"$p\" -a -d \"$p\" ]; then echo \"OPEN $p\"; fi; done; "
            "cat '" + package + "/Index/postlist.glass' >/dev/null 2>&1 && echo 'OPEN postlist'; "
            "echo checked";
  const std::string out = OutputOf("setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c \"" +
                                   [&] {
                                     std::string escaped;
                                     for (char c : script) {
                                       if (c == '"' || c == '$' || c == '\\') escaped += '\\';
                                       escaped += c;
                                     }
                                     return escaped;
                                   }() + "\" 2>&1");
  EXPECT_NE(out.find("checked"), std::string::npos) << out;
  EXPECT_EQ(out.find("OPEN"), std::string::npos) << out;
}

// ---- control characters ----------------------------------------------------------------

TEST(ControlCharacters, BreakWordsInATextFile) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Controls.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  Write(docs + "/escape.txt", "c\x1bneedle\n");
  Write(docs + "/bell.txt", "a longer line of plain words where one\x07haystack hides among them\n");
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
  EXPECT_EQ(run.Search("needle").size(), 1u);
  EXPECT_EQ(run.Search("haystack").size(), 1u);
  EXPECT_EQ(run.Search("one").size(), 1u);
  EXPECT_EQ(run.Search("cneedle").size(), 0u);
}

// ---- full disk -------------------------------------------------------------------------

// Runs in a mount namespace of its own (the test starts itself again under unshare), where a
// small tmpfs holds the index package.
TEST(FullDisk, ContentUpdateStopsHonestlyAndResumesWhenSpaceIsFreed) {
  if (::geteuid() != 0 || !HasProgram("unshare"))
    GTEST_SKIP() << "needs root and unshare for a tmpfs in a mount namespace of its own";
  if (!std::getenv("QV_PRIVATE_MOUNT_NAMESPACE")) {
    char self[4096] = {0};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int status = 0;
    const std::string out =
        OutputOf(std::string("QV_PRIVATE_MOUNT_NAMESPACE=1 unshare -m --propagation private '") +
                     self + "' --gtest_filter=FullDisk.ContentUpdateStopsHonestlyAndResumesWhenSpaceIsFreed 2>&1",
                 &status);
    std::printf("%s", out.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos);
    return;
  }

  TempFolder folder;
  const std::string small = folder.Join("small"), docs = folder.Join("docs");
  ::mkdir(small.c_str(), 0700);
  ::mkdir(docs.c_str(), 0755);
  ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=48m,mode=0700"), 0) << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  TestIndexPackage index(small + "/Small.qvindex");
  ::mkdir(index.package.c_str(), 0700);
  index.WriteLocations({{docs, 0xFFFFFFFF}});

  std::mt19937 random(7);
  // What is committed first, and must survive.
  const int kFirst = 30, kSecond = 900;
  for (int i = 0; i < kFirst; ++i)
    Write(docs + "/first" + std::to_string(i) + ".txt", "earlyword" + std::to_string(i) + " " + RandomWords(random, 50));
  {
    IndexUpdateRun run(index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
    ASSERT_EQ(run.Search("earlyword7").size(), 1u);
  }
  for (int i = 0; i < kSecond; ++i)
    Write(docs + "/second" + std::to_string(i) + ".txt", "lateword" + std::to_string(i) + " " + RandomWords(random, 400));

  // Leave room for the guard's rule at the start (three times the index), not for the update.
  const uint64_t indexBytes = FolderBytes(index.package + "/Index");
  const uint64_t keep = 3 * indexBytes + (3u << 20);
  const std::string filler = small + "/filler";
  {
    const uint64_t free = FreeBytes(small);
    ASSERT_GT(free, keep);
    std::ofstream out(filler, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (uint64_t written = 0; written + block.size() <= free - keep; written += block.size()) out << block;
  }
  std::printf("index %.1f MB, %.1f MB left free\n", indexBytes / 1048576.0, FreeBytes(small) / 1048576.0);

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("not completed", 1, 120)) << run.Log();
  EXPECT_EQ(run.Status(), 1);
  const std::string stopped = run.Log();
  const size_t failure = stopped.find("not completed");
  EXPECT_EQ(stopped.find("Completed indexing phase", failure), std::string::npos) << stopped;
  EXPECT_EQ(run.Search("earlyword3").size(), 1u) << "what was committed before is lost";

  // Space comes back: the update resumes by itself and ends with every file by content.
  ::unlink(filler.c_str());
  const auto freed = Clock::now();
  ASSERT_TRUE(run.WaitForLog("Free disk space is enough again", 1, 20)) << run.Log();
  std::printf("resumed %.1f s after the space was freed\n",
              std::chrono::duration<double>(Clock::now() - freed).count());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return run.Log().find("Completed indexing phase", failure) != std::string::npos; }, 120))
      << run.Log();
  EXPECT_EQ(run.Status(), 100);
  int missing = 0;
  for (int i = 0; i < kSecond; ++i) missing += run.Search("lateword" + std::to_string(i)).size() != 1;
  for (int i = 0; i < kFirst; ++i) missing += run.Search("earlyword" + std::to_string(i)).size() != 1;
  EXPECT_EQ(missing, 0) << run.Log();
}
