// Large documents on a real QVFileIndexer (with its crawler and extractor helpers): every word
// of a web page and of a text file of several megabytes is found, the last ones included,
// at the first update and after the file grew and was updated again (by its path and by a
// whole update).
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

void SetModified(const std::string& path, long modified) {
  const struct timeval times[2] = {{modified, 0}, {modified, 0}};
  ::utimes(path.c_str(), times);
}

// A page of about `bytes` of markup in sections, as a manual put on one page is: headings,
// paragraphs with inline markup, code, a script and a style now and then; `first` is the
// first word of its text.
std::string Page(size_t bytes, const std::string& first) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>All of it</title>"
      "<style>p { margin: 0 }</style></head>\n<body><p>" + first + "</p>\n";
  for (int section = 0; page.size() < bytes; ++section) {
    page += "<section id=\"s" + std::to_string(section) + "\"><h2>Section " +
            std::to_string(section) + "</h2>\n<script>var x = '<p>notaword</p>';</script>\n";
    for (int p = 0; p < 8; ++p)
      page += "<p>The <code>stream</code> module is an <em>abstract</em> interface for working "
              "with streaming data in <a href=\"#x\">Node</a>.</p>\n";
    page += "<pre><code>const fs = require('fs');</code></pre></section>\n";
  }
  return page;
}

std::string Text(size_t bytes, const std::string& first) {
  std::string text = first + "\n";
  while (text.size() < bytes) text += "The stream module is an abstract interface for data.\n";
  return text;
}

// The word is put before the page's end tags, as an edit of the page's last paragraph is.
void AppendWord(const std::string& path, const std::string& word, bool markup) {
  if (!markup) {
    std::ofstream(path, std::ios::app) << word << "\n";
    return;
  }
  std::ofstream(path, std::ios::app) << "<p>" << word << "</p>\n";
}

TEST(LargeDocuments, TheLastWordsOfLargePagesAndTextsAreFoundBeforeAndAfterUpdates) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Large.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  struct Case {
    std::string name;
    bool markup;
    size_t bytes;
  };
  // Pages on either side of 8 MiB and a text of 9 MB (under the plain-text read limit).
  const std::vector<Case> cases = {
      {"small.html", true, size_t(1) << 20},
      {"all.html", true, size_t(9) << 20},
      {"huge.html", true, size_t(24) << 20},
      {"long.txt", false, size_t(9) << 20},
  };
  const long then = 1'700'000'000;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = docs + "/" + cases[i].name;
    const std::string first = "firstword" + std::string(1, char('a' + i));
    std::ofstream(path) << (cases[i].markup ? Page(cases[i].bytes, first)
                                            : Text(cases[i].bytes, first));
    AppendWord(path, "lastword" + std::string(1, char('a' + i)), cases[i].markup);
    SetModified(path, then);
  }
  index.WriteLocations({{docs, 0xFFFFFFFF}});

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("Completed indexing phase (contents", 1, 120)) << run.Log();
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::string> found{docs + "/" + cases[i].name};
    const std::string letter(1, char('a' + i));
    EXPECT_EQ(run.Search("firstword" + letter), found) << cases[i].name;
    EXPECT_EQ(run.Search("lastword" + letter), found) << cases[i].name;
  }
  // What a script holds is not the page's text, however the page was read.
  EXPECT_TRUE(run.Search("notaword").empty());

  // Each file grows by a word at its end; the first two are updated by their paths, then
  // everything by a whole update.
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = docs + "/" + cases[i].name;
    AppendWord(path, "pathword" + std::string(1, char('a' + i)), cases[i].markup);
    SetModified(path, then + 100);
  }
  ASSERT_TRUE(run.Login());
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  int tag = 50;
  for (size_t i = 0; i < cases.size(); ++i) {
    mxml_node_t* update = XMLHelper::AddElement(root, "UpdatePath");
    XMLHelper::AddInt(update, "Tag", ++tag);
    XMLHelper::AddString(update, "Path", docs + "/" + cases[i].name);
  }
  mxmlDelete(run.Ask(root, "Result"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::string> found{docs + "/" + cases[i].name};
    const std::string letter(1, char('a' + i));
    EXPECT_TRUE(WaitUntil([&] { return run.Search("pathword" + letter) == found; }, 60))
        << cases[i].name << "\n" << run.Log();
    EXPECT_EQ(run.Search("lastword" + letter), found) << cases[i].name;
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = docs + "/" + cases[i].name;
    AppendWord(path, "wholeword" + std::string(1, char('a' + i)), cases[i].markup);
    SetModified(path, then + 200);
  }
  ASSERT_TRUE(run.Admin("UpdateIndex"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::string> found{docs + "/" + cases[i].name};
    const std::string letter(1, char('a' + i));
    EXPECT_TRUE(WaitUntil([&] { return run.Search("wholeword" + letter) == found; }, 60))
        << cases[i].name << "\n" << run.Log();
    EXPECT_EQ(run.Search("firstword" + letter), found) << cases[i].name;
  }
}

}  // namespace
