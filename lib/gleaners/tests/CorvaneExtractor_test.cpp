// Office documents through libzip and Mini-XML: the text of each kind, the metadata, and
// files that are damaged or built to exhaust the reader.
#include "gleaners/CorvaneExtractor.h"

#include <gtest/gtest.h>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

using namespace testsupport;

struct Result {
  bool ok = false;
  std::u16string content, title, people, keywords, other, spotlight;
  long date = 0;
};

// Builds a new extractor for each file, so no state passes from one case to the next. Even the
// damaged files must be claimed by CanExtract. Exceptions from ExtractDocument are let through,
// which the test of damaged files relies on to see the reason for a refusal.
Result Extract(const std::string& path) {
  CorvaneExtractor extractor;
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = info.GetExtension();
  QVItemType itemType = kQVItemTypeOther;
  EXPECT_TRUE(extractor.CanExtract(info, mt, itemType, nullptr));
  Result r;
  std::u16string tags, displayName;
  bool relaunch = false;
  std::string reason;
  r.ok = extractor.ExtractDocument(info, mt, r.content, r.title, r.people, r.keywords, r.other,
                                   r.spotlight, tags, r.date, displayName, relaunch, reason);
  return r;
}

std::string U8(const std::u16string& s) { return CUTFConverter::ToUTF8(s); }

TEST(CorvaneExtractorTest, EveryKindGivesItsTextTitleAndAuthor) {
  TempFolder folder;
  // Covers each kind of white space element: text:s with a count of 2 gives two spaces, text:tab a
  // tab and text:line-break a line end. With the line end after the heading and the paragraph, the
  // result is "Heading odtword\none  two\tthree\nfour\n".
  const std::string odtBody =
      "<office:text><text:h>Heading odtword</text:h><text:p>one<text:s text:c=\"2\"/>two"
      "<text:tab/>three<text:line-break/>four</text:p></office:text>";
  // Two cells in one row must give "odsword\t42\n": a tab stands between the cells, the row ends
  // the line, and the paragraph inside a cell adds no line end of its own.
  const std::string odsBody =
      "<office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>odsword</text:p>"
      "</table:table-cell><table:table-cell><text:p>42</text:p></table:table-cell></table:table-row>"
      "</table:table></office:spreadsheet>";
  const std::string odpBody =
      "<office:presentation><draw:page><draw:frame><draw:text-box><text:p>odpword</text:p>"
      "</draw:text-box></draw:frame></draw:page></office:presentation>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string content;  // the whole text, as extracted
    const char* title;
    const char* author;
  };
  // The deck has ten slides because that is where number order and text order part: as text, 10
  // sorts before 2. The sheet's 4711 and 4712 are not passed here but come from XlsxOf, and must
  // appear as numbers after the two strings. The "&" in the first document checks that an escaped
  // character comes back as itself.
  const Case cases[] = {
      {"a.docx", DocxOf("Docx Title", "Ann Author", {"First docxword paragraph.", "Second & last."}),
       "First docxword paragraph.\nSecond & last.\n", "Docx Title", "Ann Author"},
      {"b.xlsx", XlsxOf("Sheet Title", "Bob Author", {"xlsxword", "other cell"}),
       "xlsxword\nother cell\n4711\n4712\n", "Sheet Title", "Bob Author"},
      {"c.pptx", PptxOf("Deck Title", "Cy Author", {"slide one", "slide two", "s3", "s4", "s5", "s6", "s7",
                                                    "s8", "s9", "slide ten pptxword"}),
       "slide one\nslide two\ns3\ns4\ns5\ns6\ns7\ns8\ns9\nslide ten pptxword\n", "Deck Title", "Cy Author"},
      {"d.odt", OpenDocumentOf("application/vnd.oasis.opendocument.text", "Odt Title", "Di Author", odtBody),
       "Heading odtword\none  two\tthree\nfour\n", "Odt Title", "Di Author"},
      {"e.ods", OpenDocumentOf("application/vnd.oasis.opendocument.spreadsheet", "Ods Title", "Ed Author", odsBody),
       "odsword\t42\n", "Ods Title", "Ed Author"},
      {"f.odp", OpenDocumentOf("application/vnd.oasis.opendocument.presentation", "Odp Title", "Fa Author", odpBody),
       "odpword\n", "Odp Title", "Fa Author"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Extract(folder.WriteFile(c.name, c.bytes));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(U8(r.content), c.content);
    EXPECT_EQ(U8(r.title), c.title);
    EXPECT_EQ(U8(r.people), c.author);
    // In the spotlight text the name and the value are joined by U+FF1D, the fullwidth equals
    // sign, and not by the ASCII one.
    EXPECT_NE(r.spotlight.find(u"kMDItemTitle\uFF1D" + CUTFConverter::ToUTF16(c.title)), std::u16string::npos);
    EXPECT_NE(r.spotlight.find(u"kMDItemAuthors\uFF1D" + CUTFConverter::ToUTF16(c.author)), std::u16string::npos);
    EXPECT_GT(r.date, 0);
  }
  // Rows are picked by position, 3 for the .odt and 0 for the .docx, so a row inserted above
  // either of them changes what is checked here.
  Result odt = Extract(folder.WriteFile("k.odt", cases[3].bytes));
  EXPECT_EQ(U8(odt.keywords), "odfkeyword");
  // The time carries no zone and is taken as UTC: 1580688000 is the start of that day, and 4 h 5
  // min 6 s add 14706.
  EXPECT_EQ(odt.date, 1580702706);  // 2020-02-03T04:05:06
  Result docx = Extract(folder.WriteFile("k.docx", cases[0].bytes));
  EXPECT_EQ(docx.date, 1623745800);  // 2021-06-15T08:30:00Z
}

// Each hostile or damaged file ends as a clean refusal ("Zipx") or as false, within its
// bounds: the 200 MB bomb is refused before it is inflated.
TEST(CorvaneExtractorTest, BombsAndDamagedFilesAreRefused) {
  TempFolder folder;
  const std::string head = "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>";
  const std::string tail = "</w:t></w:r></w:p></w:body></w:document>";
  // 200 MiB of spaces is over the 64 MiB allowed for one part, yet packs into less than 1 MiB, as
  // the next check makes sure.
  const std::string bomb =
      ZipBombOf("word/document.xml", head, uint64_t(200) << 20, ' ', tail, {{"[Content_Types].xml", "<Types/>"}});
  EXPECT_LT(bomb.size(), 1u << 20);
  // The same bomb whose directory claims a small part: the inflated bytes are counted.
  std::string lying = bomb;
  const size_t central = lying.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The inflated size stands at offset 22 of a local header and at offset 24 of a central
  // directory record. The first local header starts the file and the search finds the first
  // central record, so both edits concern the archive's first entry. The bytes E8 03 00 00 are
  // 1000 in little-endian order, and the explicit length of 4 keeps the NUL bytes from ending the
  // string early.
  for (size_t at : {size_t(22), central + 24}) lying.replace(at, 4, "\xE8\x03\0\0", 4);  // 1000 bytes
  std::string deep = "<w:document xmlns:w=\"w\"><w:body>";
  // 100000 elements are opened and not one is closed, far past XMLPartText::kMaxDepth of 512, so
  // the depth bound has to end the reading.
  for (int i = 0; i < 100000; ++i) deep += "<w:p>";
  const std::string good = DocxOf("T", "A", {"fine words"});
  struct Case {
    const char* name;
    std::string bytes;
    int what;  // the "Zipx" what of the refusal; 0: no exception, false or a bounded text
  };
  // Half a zip file is refused as no archive at all because the central directory stands at its
  // end.
  const Case cases[] = {
      {"bomb.docx", bomb, 2},
      {"lying.docx", lying, 0},
      {"deep.docx", ZipOf({{"word/document.xml", deep}}), 5},
      {"truncated.docx", good.substr(0, good.size() / 2), 1},
      {"notazip.xlsx", "just some text, not an archive", 1},
      {"empty.pptx", "", 1},
      {"nodocument.docx", ZipOf({{"other.xml", "<x/>"}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.WriteFile(c.name, c.bytes);
    if (c.what == 0) {
      // Two outcomes are accepted here: a return with at most 1000 units of text, the size the
      // altered directory claims, or an exception with a "Zipx" level.
      try {
        Result r = Extract(path);
        EXPECT_LE(r.content.size(), 1000u);
      } catch (const HierarchicalException& e) {
        EXPECT_TRUE(e.FindLevel(ZipErrors::kClass)) << e.what();
      }
      continue;
    }
    try {
      Extract(path);
      ADD_FAILURE() << "no refusal";
    } catch (const HierarchicalException& e) {
      // The number is checked as well as the class, so a file refused for another reason than the
      // expected one fails.
      EXPECT_TRUE(e.FindLevel(ZipErrors::kClass, c.what)) << e.what();
    }
  }
  // Damaged XML gives the text before the damage.
  Result cut = Extract(folder.WriteFile("cut.docx", ZipOf({{"word/document.xml",
      "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>kept words</w:t></w:r></w:p><w:p><w:r><w:t>lost"}})));
  // Damage inside the XML is no failure of the extraction: the result is true, unlike that of a
  // damaged archive. Whether the unfinished "lost" is kept is left open.
  EXPECT_TRUE(cut.ok);
  EXPECT_NE(U8(cut.content).find("kept words"), std::string::npos);
}

}  // namespace
