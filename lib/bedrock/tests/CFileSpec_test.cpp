/*
 * Pins down how a path is taken apart and what a file spec reports about the disk. The path tests
 * work on text alone, while the others create files, links and folders in temporary folders or in
 * the containers under the test root. Links are the recurring theme: some queries look at the link
 * itself, others follow it, and deletion must stop at it. The temporary items folder is shared
 * between tests, so whatever is put there has to be removed again.
 */
#include "bedrock/CFileSpec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "bedrock/CFolder.h"
#include "bedrock/FileErrors.h"
#include "testsupport/TempFolder.h"

namespace {

struct PathCase {
  const char* path;
  const char* name;
  const char* extension;
  const char* parent;
};

// GoogleTest finds this by argument-dependent lookup and shows the path in its messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitsAsExpected) {
  const PathCase& c = GetParam();
  CFileSpec spec(c.path);
  EXPECT_EQ(spec.GetName(), c.name);
  EXPECT_EQ(spec.GetExtension(), c.extension);
  EXPECT_EQ(spec.GetParent().GetFullPath(), c.parent);
}

// The rows hold the edge cases: trailing and doubled slashes are dropped, only the text after the
// last dot is the extension, and a leading dot starts a name, not an extension. The root is its
// own parent, and a bare relative name has "." for its parent.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    ::testing::Values(PathCase{"/a/b/report.pdf", "report.pdf", "pdf", "/a/b"},
                      PathCase{"/a/b/", "b", "", "/a"},
                      PathCase{"/a//b//c.tar.gz", "c.tar.gz", "gz", "/a/b"},
                      PathCase{"/.profile", ".profile", "", "/"},
                      PathCase{"/", "", "", "/"},
                      PathCase{"Main Index.qvindex", "Main Index.qvindex", "qvindex", "."}));

TEST(CFileSpec, UTF16PathsRoundTrip) {
  // The emoji lies outside the basic plane: two UTF-16 units but four UTF-8 bytes, so a conversion
  // that works unit by unit would break it.
  std::u16string path = u"/tmp/\u00e9t\u00e9/\U0001F600.txt";
  CFileSpec spec(path);
  EXPECT_EQ(spec.GetFullPathUTF16(), path);
  EXPECT_EQ(spec.GetFullPath(), "/tmp/\xc3\xa9t\xc3\xa9/\xf0\x9f\x98\x80.txt");
  EXPECT_EQ(spec.GetNameUTF16(), u"\U0001F600.txt");
  std::u16string name = u"archive.v2.zip";
  EXPECT_EQ(CFileSpec::GetExtension(name), u"zip");
  // Edits the name in place and takes off the last extension only, so ".v2" stays.
  CFileSpec::RemoveExtension(name);
  EXPECT_EQ(name, u"archive.v2");
}

TEST(CFileSpec, ContainersFollowTheEnvironment) {
  const std::string& root = testsupport::TestRoot();
  EXPECT_EQ(CFileSpec::GetContainerPath(CFileSpec::kHomeFolder), root);
  EXPECT_EQ(CFileSpec::GetContainerPath(CFileSpec::kUserAppSupport), root + "/data");
  EXPECT_EQ(CFileSpec::GetContainerPath(CFileSpec::kPreferencesFolder), root + "/config");
  EXPECT_EQ(CFileSpec::GetContainerPath(CFileSpec::kCachesFolder), root + "/cache");
  CFileSpec quorval(CFileSpec::kUserAppSupport, "Quorval");
  EXPECT_EQ(quorval.GetFullPath(), root + "/data/Quorval");

  std::string temp = CFileSpec::GetContainerPath(CFileSpec::kTemporaryItems);
  // rfind with position 0 can match at the start only, which makes this a test for the prefix.
  EXPECT_EQ(temp.rfind(root + "/runtime/", 0), 0u) << temp;
  // Asking for the container is enough to have the folder on disk, open to its owner alone.
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CFileSpec, MakeUniqueSkipsExistingNames) {
  // The unique name is only chosen, not reserved: no file is made here, so the name stays free
  // until fopen creates it below.
  CFileSpec base(CFileSpec::kTemporaryItems, "temp.txt", true);
  EXPECT_EQ(base.GetName(), "temp.txt");
  std::string tempPath = CFileSpec::GetContainerPath(CFileSpec::kTemporaryItems);
  FILE* f = fopen((tempPath + "/temp.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fclose(f);
  CFileSpec next(CFileSpec::kTemporaryItems, "temp.txt", true);
  // The counter starts at 2 and goes before the extension.
  EXPECT_EQ(next.GetName(), "temp 2.txt");
  // Left behind, the file would make a later run in the same container start from "temp 2.txt".
  unlink((tempPath + "/temp.txt").c_str());
}

TEST(CFileSpec, KindsAndLinks) {
  testsupport::TempFolder folder;
  std::string file = folder.WriteFile("note.txt", "hello");
  ASSERT_EQ(symlink(file.c_str(), folder.Join("link").c_str()), 0);
  ASSERT_EQ(symlink(folder.Join("missing").c_str(), folder.Join("dangling").c_str()), 0);

  CFileSpec note(file), link(folder.Join("link")), dangling(folder.Join("dangling"));
  EXPECT_TRUE(note.IsFile());
  EXPECT_FALSE(note.IsFolder());
  EXPECT_EQ(note.GetSize(), 5);
  EXPECT_GT(note.GetModificationDate(), 1600000000);
  EXPECT_GT(note.GetCreationDate(), 1600000000);

  EXPECT_TRUE(link.IsAlias());
  EXPECT_TRUE(link.IsFile(true));
  EXPECT_FALSE(link.IsFile(false));  // the link itself is no plain file
  // Resolving rewrites the spec itself: from here on it names the target, so it is no alias any
  // more.
  EXPECT_TRUE(link.ResolveAlias());
  EXPECT_EQ(link.GetName(), "note.txt");
  EXPECT_FALSE(link.IsAlias());
  EXPECT_FALSE(link.IsDiskImage());

  // A link whose target is missing still exists, because the link itself is what is looked up.
  EXPECT_TRUE(dangling.Exists());
  EXPECT_TRUE(dangling.IsAlias());
  try {
    dangling.ResolveAlias();
    ADD_FAILURE() << "a dangling link resolved";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(kFileErrorClass, kFileResolve, kFileNotFound));
  }
  // The failed resolve must leave the spec naming the link.
  EXPECT_EQ(dangling.GetName(), "dangling");

  EXPECT_THROW(CFileSpec(folder.Join("missing")).GetSize(), HierarchicalException);
  EXPECT_FALSE(CFileSpec(folder.Join("missing")).Exists());
}

TEST(CFileSpec, DeleteOrTrashRemovesTreesButNotLinkTargets) {
  testsupport::TempFolder outside;
  std::string kept = outside.WriteFile("kept.txt", "keep me");
  testsupport::TempFolder folder;
  CFileSpec tree(folder.Join("tree"));
  CFolder(CFileSpec(tree, "a/b/c")).Create(true);
  // The link leads from inside the tree to a folder outside it. A removal that followed links
  // would delete kept.txt, so the last check proves that only the link went.
  ASSERT_EQ(symlink(outside.Path().c_str(), (tree.GetFullPath() + "/a/out").c_str()), 0);
  EXPECT_TRUE(tree.DeleteOrTrashWithoutError());
  EXPECT_FALSE(tree.Exists());
  EXPECT_TRUE(CFileSpec(kept).IsFile());
}

TEST(CFileSpec, FreeSpaceAndVolume) {
  testsupport::TempFolder folder;
  CFileSpec missing(folder.Join("not/yet/there"));
  EXPECT_GT(missing.GetFreeDiskSpace(), 0u);  // answered for the nearest existing folder
  CFileSpec::VolumeInfo info = CFileSpec(folder.Path()).GetVolumeInfo();
  EXPECT_FALSE(info.mountPoint.empty());
  EXPECT_EQ(folder.Path().rfind(info.mountPoint == "/" ? "/" : info.mountPoint, 0), 0u);
  EXPECT_FALSE(info.fileSystem.empty());
}

struct UTICase {
  const char16_t* extension;
  bool isFolder;
  const char* uti;
};

void PrintTo(const UTICase& c, std::ostream* os) { *os << c.uti; }

class UTITable : public ::testing::TestWithParam<UTICase> {};

TEST_P(UTITable, Names) {
  const UTICase& c = GetParam();
  EXPECT_EQ(CFileSpec::GetUTIForAttributes(c.extension, 0, 0, c.isFolder), c.uti);
}

// The folder flag outranks the extension, so a folder called x.txt is still a public.folder; "app"
// is the exception. A file without an extension falls back to public.data, and an unknown
// extension is appended to "dyn.ext-".
INSTANTIATE_TEST_SUITE_P(Extensions, UTITable,
                         ::testing::Values(UTICase{u"pdf", false, "com.adobe.pdf"},
                                           UTICase{u"txt", false, "public.plain-text"},
                                           UTICase{u"", true, "public.folder"},
                                           UTICase{u"txt", true, "public.folder"},
                                           UTICase{u"app", true, "com.apple.application-bundle"},
                                           UTICase{u"", false, "public.data"},
                                           UTICase{u"qqq", false, "dyn.ext-qqq"}));

}  // namespace
