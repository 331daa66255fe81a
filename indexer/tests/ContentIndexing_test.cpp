// Updates at launch of a real QVFileIndexer with the real QVFileCrawler and QVFileExtractor
// helpers over a folder of text, HTML and PDF files: their contents become searchable, an
// unchanged file is not extracted again, a changed one is, and files that make extraction
// fail do not keep a session from ending.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "testsupport/PdfFixture.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

// A one-page PDF showing `lines`, with a correct cross-reference table.
std::string PdfWithLines(const std::vector<std::string>& lines) {
  std::string stream = "BT /F1 12 Tf 72 720 Td 14 TL\n";
  for (const std::string& line : lines) stream += "(" + line + ") Tj T*\n";
  stream += "ET\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  return testsupport::PdfOf(objects);
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the file's modification time to `seconds` (a change the index sees at once).
void SetModified(const std::string& path, long seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// An index with one location (every file kind) over `docs`.
struct ContentIndex {
  TempFolder folder;
  TestIndexPackage index{folder.Join("Contents.qvindex")};
  std::string docs = folder.Join("docs");

  ContentIndex() {
    ::mkdir(docs.c_str(), 0755);
    index.WriteLocations({{docs, 0xFFFFFFFF}});
  }
  // Every extraction the helpers made: their file logs name each file they extracted.
  size_t Extractions(const std::string& name) const {
    size_t n = 0;
    if (DIR* dir = ::opendir(index.package.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.rfind("QuorvalExtractorFiles-", 0) == 0) {
          n += CountOf(ReadWholeFile(index.package + "/" + file), docs + "/" + name + "\n");
        }
      }
      ::closedir(dir);
    }
    return n;
  }
};

// An update at launch; true once `sessions` sessions ended with their commit (and, with
// `prune`, the update's pruning ran).
bool WaitForUpdate(IndexUpdateRun& run, size_t sessions, bool prune) {
  if (!run.WaitForLog("...Done\n", sessions, 60)) return false;
  return !prune || run.WaitForLog("...done!\n", 1, 30);
}

TEST(ContentIndexing, ContentsBecomeSearchableAndOnlyChangedFilesAreExtractedAgain) {
  ContentIndex c;
  const std::string notes = c.docs + "/notes.txt";
  Write(notes, "Field notes about the quokka and other small marsupials.\n");
  Write(c.docs + "/page.html",
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Garden Page</title></head>"
        "<body><p>The wombat digs under the fence.</p></body></html>\n");
  Write(c.docs + "/paper.pdf", PdfWithLines({"A short report", "on the platypus"}));
  const std::vector<std::string> names = {"notes.txt", "page.html", "paper.pdf"};

  {  // first update of the empty index: names, then contents
    IndexUpdateRun run(c.index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForUpdate(run, 2, false)) << run.Log();
    EXPECT_EQ(run.Search("quokka"), std::vector<std::string>{notes}) << run.Log();
    EXPECT_EQ(run.Search("wombat"), std::vector<std::string>{c.docs + "/page.html"});
    EXPECT_EQ(run.Search("platypus"), std::vector<std::string>{c.docs + "/paper.pdf"});
    for (const std::string& name : names) EXPECT_EQ(c.Extractions(name), 1u) << name;
    EXPECT_EQ(run.Stop(), 0);  // its helpers are stopped with it
  }
  {  // nothing changed: no file is extracted again, nothing is pruned
    IndexUpdateRun run(c.index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForUpdate(run, 1, true)) << run.Log();
    EXPECT_NE(run.Log().find("Removing 0 orphan documents"), std::string::npos) << run.Log();
    for (const std::string& name : names) EXPECT_EQ(c.Extractions(name), 1u) << name;
    EXPECT_EQ(run.Search("quokka").size(), 1u);
    EXPECT_EQ(run.Search("platypus").size(), 1u);
  }
  struct stat before {};
  ASSERT_EQ(::stat(notes.c_str(), &before), 0);
  Write(notes, "Field notes about the bilby and other small marsupials.\n");
  SetModified(notes, long(before.st_mtime) + 100);
  {  // one file changed: it alone is extracted again, its new word replaces the old one
    IndexUpdateRun run(c.index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForUpdate(run, 1, true)) << run.Log();
    EXPECT_EQ(c.Extractions("notes.txt"), 2u);
    EXPECT_EQ(c.Extractions("page.html"), 1u);
    EXPECT_EQ(c.Extractions("paper.pdf"), 1u);
    EXPECT_NE(run.Log().find("Removing 0 orphan documents"), std::string::npos) << run.Log();
    EXPECT_EQ(run.Search("bilby"), std::vector<std::string>{notes});
    EXPECT_TRUE(run.Search("quokka").empty());
    EXPECT_EQ(run.Search("wombat").size(), 1u);
  }
}

TEST(ContentIndexing, FilesThatDefeatExtractionDoNotKeepTheSessionFromEnding) {
  ContentIndex c;
  const std::string pdf = PdfWithLines({"never", "complete"});
  Write(c.docs + "/cut.pdf", pdf.substr(0, pdf.size() / 3));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
  Write(c.docs + "/blob.txt", binary);
  Write(c.docs + "/good.txt", "A plain note about the kiwi.\n");

  IndexUpdateRun run(c.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForUpdate(run, 2, false)) << run.Log();
  EXPECT_EQ(run.Search("kiwi"), std::vector<std::string>{c.docs + "/good.txt"});
  // The damaged files are still found by name.
  EXPECT_EQ(run.Search("cut").size(), 1u);
  EXPECT_EQ(run.Search("blob").size(), 1u);
  EXPECT_EQ(run.Stop(), 0);
}

}  // namespace
