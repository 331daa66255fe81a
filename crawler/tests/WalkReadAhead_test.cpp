// The walk of a tree large enough that most folders are read ahead by the folder readers:
// what it reports, and in which order, is what one depth-first walk of fresh listings gives
// (an independent walker in the test is the reference), across the skip rules, links and
// pauses.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "WalkTestSupport.h"

namespace {

using namespace walktest;

// The reports a walk owes for what `folder` holds, in order (a folder after what it holds),
// by the rules the tree below uses: links to files are items, links to folders are not; a
// ".noindex" name is neither reported nor entered; the ignored folder is not collected.
// Returns true when the folder holds a ".noindex" marker: then nothing of it is reported,
// the folder itself neither.
bool Expected(const std::string& folder, const std::string& ignored,
              std::vector<std::string>& out) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  if (std::find(names.begin(), names.end(), ".noindex") != names.end()) return true;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat own {}, target {};
    if (lstat(path.c_str(), &own) != 0) continue;
    const bool isLink = S_ISLNK(own.st_mode);
    if (isLink && (stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))) continue;
    const bool noIndexName = name.size() >= 8 && name.compare(name.size() - 8, 8, ".noindex") == 0;
    if (path == ignored || noIndexName) continue;
    if (!isLink && S_ISDIR(own.st_mode) && Expected(path, ignored, out)) continue;
    out.push_back(path);
  }
  return false;
}

TEST(WalkReadAhead, ReportsWhatFreshListingsGiveInTheirOrder) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = client.Folder().Join("r");
  std::vector<std::string> entries;
  for (int a = 0; a < 30; ++a) {
    const std::string top = "t" + std::to_string(a) + "/";
    for (int b = 0; b < 6; ++b) {
      const std::string mid = top + "m" + std::to_string(b) + "/";
      for (int c = 0; c < 4; ++c) entries.push_back(mid + "f" + std::to_string(c) + ".txt");
      entries.push_back(mid + "deep/er/leaf.txt");
    }
    entries.push_back(top + "README");
  }
  entries.push_back("t3/m2/photos.noindex/hidden.txt");
  entries.push_back("t4/m1/.noindex");
  entries.push_back("t5/ignored/a.txt");
  MakeTree(root, entries);
  ASSERT_EQ(0, symlink("README", (root + "/t6/to-readme").c_str()));
  ASSERT_EQ(0, symlink("..", (root + "/t6/m0/to-parent").c_str()));
  ASSERT_EQ(0, symlink("nowhere", (root + "/t7/dangling").c_str()));
  const std::string ignored = root + "/t5/ignored";

  std::vector<std::string> expected;
  Expected(root, ignored, expected);
  expected.push_back(root);

  // Twice in one crawler (the second walk finds its sniffs remembered), paused as an
  // update is.
  for (int walk = 0; walk < 2; ++walk) {
    SCOPED_TRACE(walk);
    SendStart(client, {.path = root, .pauseAfter = 50, .ignoreFolders = {ignored}});
    std::vector<std::string> reported;
    for (;;) {
      Result r = ReadResult(client);
      ASSERT_FALSE(r.kind.empty());
      if (r.kind == "CrawlingPaused") SendCommand(client, "ResumeCrawling");
      if (r.kind == "FileReference") reported.push_back(r.path);
      if (r.kind == "CrawlingDone") break;
    }
    EXPECT_EQ(expected, reported);
  }
}

}  // namespace
