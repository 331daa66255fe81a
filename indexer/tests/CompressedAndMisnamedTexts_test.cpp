// A real QVFileIndexer with the real crawler and extractor over a location with the kinds a
// new location gets: the text inside gzip-compressed files (Debian's changelogs and news,
// compressed Markdown, JSON and TeX) and a plain text named ".doc" are found by their words;
// a compressed XML file follows the XML kind that new locations leave off, and archives of
// several files, compressed web pages and compressed binaries are found by name only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "testsupport/DocumentFixtures.h"

using testsupport::GzipOf;
using testsupport::IndexUpdateRun;
using testsupport::NewLocationPackage;

TEST(CompressedAndMisnamedTexts, WordsInsideGzipFilesAndTextNamedDocAreFound) {
  NewLocationPackage texts("Texts.qvindex");
  const std::string& docs = texts.docs;
  struct File {
    const char* name;
    std::string bytes;
    const char* word;  // a word of the text inside
    bool found;
  };
  const File files[] = {
      {"changelog.Debian.gz",
       GzipOf("quorval (1.2-1) unstable; urgency=medium\n\n  * Fix the gzchangelogword crash.\n"), "gzchangelogword",
       true},
      {"NEWS.gz", GzipOf("Version 2.0\n  Faster gznewsword searches.\n"), "gznewsword", true},
      {"notes.md.gz", GzipOf("# Notes\n\nThe gzmarkdownword section.\n"), "gzmarkdownword", true},
      {"data.json.gz", GzipOf("{\"title\": \"gzjsonword\"}\n"), "gzjsonword", true},
      {"refcard.tex.gz", GzipOf("\\section{gztexword}\n"), "gztexword", true},
      {"readme402.doc", "XyMTeX version 4.02: docreadmeword notes.\n", "docreadmeword", true},
      {"readme403.doc.gz", GzipOf("XyMTeX version 4.03: gzdocword notes.\n"), "gzdocword", true},
      // XML is a kind new locations leave off, compressed or not.
      {"feed.xml.gz", GzipOf("<feed><title>gzxmlword</title></feed>\n"), "gzxmlword", false},
      // Several files in one archive, a web page, a program: names only.
      {"bundle.tar.gz", GzipOf(std::string("notes.txt\0", 10) + "gztarword" + std::string(500, '\0')),
       "gztarword", false},
      {"page.html.gz", GzipOf("<html><body><p>gzhtmlword</p></body></html>\n"), "gzhtmlword", false},
      {"tool.gz", GzipOf(std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + "gzbinaryword"), "gzbinaryword",
       false},
  };
  for (const File& f : files) texts.folder.WriteFile("docs/" + std::string(f.name), f.bytes);

  IndexUpdateRun run(texts.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  for (const File& f : files) {
    const std::vector<std::string> expected =
        f.found ? std::vector<std::string>{docs + "/" + f.name} : std::vector<std::string>{};
    EXPECT_EQ(run.Search(f.word), expected) << f.name << "\n" << run.Log();
  }
  // Every file is there by its name.
  EXPECT_EQ(run.Search("bundle"), std::vector<std::string>{docs + "/bundle.tar.gz"});
  EXPECT_EQ(run.Stop(), 0);
}
