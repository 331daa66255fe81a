// Updates at launch of a real QVFileIndexer with the real QVFileCrawler and QVFileExtractor
// helpers over a folder of text, HTML and PDF files: their contents become searchable, an
// unchanged file is not extracted again, a changed one is, and files that make extraction
// fail do not keep a session from ending.
#include <dirent.h>
#include <mxml.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Indexer.h"
#include "IndexerLauncher.h"
#include "QuorvalTestClient.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::QuorvalTestClient;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

const std::string kBin = QUORVAL_BIN_DIR;
const char* kLoginKey = "content-index-key";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

template <typename Read>
bool WaitForCount(Read read, const std::string& part, size_t times, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Count(read(), part) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct Tree {
  mxml_node_t* tree = nullptr;
  explicit Tree(mxml_node_t* t) : tree(t) {}
  ~Tree() {
    if (tree) mxmlDelete(tree);
  }
};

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
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
  pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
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
  std::string package = folder.Join("Contents.qvindex");
  std::string docs = folder.Join("docs");

  ContentIndex() {
    ::mkdir(docs.c_str(), 0755);
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.SetIndexPathForTest(package);
    Indexer::IndexedLocation location;
    Indexer::LocationForPath(std::u16string(docs.begin(), docs.end()), 0xFFFFFFFF, 2, false,
                             location);
    writer.Settings().IndexedLocations.push_back(location);
    writer.WriteConfigFile(false);
  }
  std::string Log() const { return ReadWholeFile(package + "/QuorvalIndexer.log"); }
  // Every extraction the helpers made: their file logs name each file they extracted.
  size_t Extractions(const std::string& name) const {
    size_t n = 0;
    if (DIR* dir = ::opendir(package.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.rfind("QuorvalExtractorFiles-", 0) == 0) {
          n += Count(ReadWholeFile(package + "/" + file), docs + "/" + name + "\n");
        }
      }
      ::closedir(dir);
    }
    return n;
  }
};

// A running update at launch; the log text written before it started is cut off.
struct UpdateRun {
  ContentIndex& index;
  IndexerLauncher launcher;
  size_t logStart;
  uint16_t queryPort = 0;
  QuorvalTestClient client;

  explicit UpdateRun(ContentIndex& i) : index(i), logStart(i.Log().size()) {
    IndexerParams params;
    params.crawlerPath = kBin + "/QVFileCrawler";
    params.extractorPath = kBin + "/QVFileExtractor";
    params.extractorCount = "2";
    params.indexPath = index.package;
    params.updateAtLaunch = "1";
    params.indexID = "6";
    params.localLoginKey = kLoginKey;
    EXPECT_TRUE(launcher.Start(params));
    auto results = launcher.WaitForResults(20);
    EXPECT_TRUE(results.has_value());
    if (results) queryPort = results->queryPort;
  }
  ~UpdateRun() {
    client.Close();
    launcher.Terminate();
    EXPECT_EQ(launcher.WaitForExit(30), 0);
  }
  std::string Log() const {
    const std::string all = index.Log();
    return all.size() > logStart ? all.substr(logStart) : std::string();
  }
  // `sessions` sessions ended with their commit.
  bool WaitForSessions(size_t sessions) {
    return WaitForCount([this] { return Log(); }, "...Done\n", sessions, 60);
  }
  bool WaitForPrune() { return WaitForCount([this] { return Log(); }, "...done!\n", 1, 30); }
  bool Login() {
    if (!client.Open(queryPort)) return false;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* login = XMLHelper::AddElement(root, "Login");
    XMLHelper::AddInt(login, "Tag", 1);
    XMLHelper::AddString(login, "LocalLoginKey", kLoginKey);
    client.Send(root);
    for (int i = 0; i < 5; ++i) {
      Tree reply(client.Receive(10));
      if (!reply.tree) return false;
      if (QuorvalTestClient::Find(reply.tree, "LoginResult")) {
        const std::string error = QuorvalTestClient::Text(reply.tree, "Error");
        return error.empty() || error == "0";
      }
    }
    return false;
  }
  // The paths of the documents a search for `word` finds.
  std::vector<std::string> Search(const char* word) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 7);
    XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
    client.Send(root);
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
      Tree reply(client.Receive(10));
      if (!reply.tree) break;
      mxml_node_t* found = QuorvalTestClient::Find(reply.tree, "FoundDocuments");
      if (!found) continue;
      for (mxml_node_t* c = mxmlGetFirstChild(found); c; c = mxmlGetNextSibling(c)) {
        if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == "Document") {
          paths.push_back(QuorvalTestClient::Text(c, "Path"));
        }
      }
      break;
    }
    return paths;
  }
};

TEST(ContentIndexing, ContentsBecomeSearchableAndOnlyChangedFilesAreExtractedAgain) {
  ContentIndex index;
  const std::string notes = index.docs + "/notes.txt";
  Write(notes, "Field notes about the quokka and other small marsupials.\n");
  Write(index.docs + "/page.html",
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Garden Page</title></head>"
        "<body><p>The wombat digs under the fence.</p></body></html>\n");
  Write(index.docs + "/paper.pdf", PdfWithLines({"A short report", "on the platypus"}));
  const std::vector<std::string> names = {"notes.txt", "page.html", "paper.pdf"};

  {  // first update of the empty index: names, then contents
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForSessions(2)) << run.Log();
    ASSERT_TRUE(run.Login());
    EXPECT_EQ(run.Search("quokka"), std::vector<std::string>{notes}) << run.Log();
    EXPECT_EQ(run.Search("wombat"), std::vector<std::string>{index.docs + "/page.html"});
    EXPECT_EQ(run.Search("platypus"), std::vector<std::string>{index.docs + "/paper.pdf"});
    for (const std::string& name : names) EXPECT_EQ(index.Extractions(name), 1u) << name;
  }
  {  // nothing changed: no file is extracted again, nothing is pruned
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForSessions(1)) << run.Log();
    ASSERT_TRUE(run.WaitForPrune()) << run.Log();
    EXPECT_NE(run.Log().find("Removing 0 orphan documents"), std::string::npos) << run.Log();
    for (const std::string& name : names) EXPECT_EQ(index.Extractions(name), 1u) << name;
    ASSERT_TRUE(run.Login());
    EXPECT_EQ(run.Search("quokka").size(), 1u);
    EXPECT_EQ(run.Search("platypus").size(), 1u);
  }
  struct stat before {};
  ASSERT_EQ(::stat(notes.c_str(), &before), 0);
  Write(notes, "Field notes about the bilby and other small marsupials.\n");
  SetModified(notes, long(before.st_mtime) + 100);
  {  // one file changed: it alone is extracted again, its new word replaces the old one
    UpdateRun run(index);
    ASSERT_TRUE(run.WaitForSessions(1)) << run.Log();
    ASSERT_TRUE(run.WaitForPrune()) << run.Log();
    EXPECT_EQ(index.Extractions("notes.txt"), 2u);
    EXPECT_EQ(index.Extractions("page.html"), 1u);
    EXPECT_EQ(index.Extractions("paper.pdf"), 1u);
    EXPECT_NE(run.Log().find("Removing 0 orphan documents"), std::string::npos) << run.Log();
    ASSERT_TRUE(run.Login());
    EXPECT_EQ(run.Search("bilby"), std::vector<std::string>{notes});
    EXPECT_TRUE(run.Search("quokka").empty());
    EXPECT_EQ(run.Search("wombat").size(), 1u);
  }
}

TEST(ContentIndexing, FilesThatDefeatExtractionDoNotKeepTheSessionFromEnding) {
  ContentIndex index;
  const std::string pdf = PdfWithLines({"never", "complete"});
  Write(index.docs + "/cut.pdf", pdf.substr(0, pdf.size() / 3));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
  Write(index.docs + "/blob.txt", binary);
  Write(index.docs + "/good.txt", "A plain note about the kiwi.\n");

  UpdateRun run(index);
  ASSERT_TRUE(run.WaitForSessions(2)) << run.Log();
  ASSERT_TRUE(run.Login());
  EXPECT_EQ(run.Search("kiwi"), std::vector<std::string>{index.docs + "/good.txt"});
  // The damaged files are still found by name.
  EXPECT_EQ(run.Search("cut").size(), 1u);
  EXPECT_EQ(run.Search("blob").size(), 1u);
}

}  // namespace
