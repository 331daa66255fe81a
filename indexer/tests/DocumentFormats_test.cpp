// Updates at launch of a real QVFileIndexer with the real QVFileCrawler and QVFileExtractor
// over a folder of one file per document format, the text formats, identifiers, and files
// built to defeat extraction (a 200 MB zip bomb, truncated Word and Excel files, a mailbox
// with a broken message, an image with damaged EXIF): every good file is found by a word of
// its body and by its title or author, and the bad ones keep nothing else from being indexed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <fileref.h>
#include <tag.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "testsupport/DocumentFixtures.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

// Lays out a folder of sample documents, runs a real indexer over it and checks by search what
// each file yields. FormatIndex owns the temporary folder, the index package and the "docs" folder
// inside it; the helpers below put searchable words into images, songs and mails. The test writes
// every file first, then starts the run, waits for its log and compares the hits. The folder
// member has to stay first: the initializers of the other two call folder.Join.
struct FormatIndex {
  TempFolder folder;
  TestIndexPackage index{folder.Join("Formats.qvindex")};
  std::string docs = folder.Join("docs");

  FormatIndex() {
    ::mkdir(docs.c_str(), 0755);
    // Only "docs" is listed as a location. The index package lies beside it in the same temporary
    // folder, so its own files are not among the documents.
    index.WriteLocations({{docs, 0xFFFFFFFF}});
  }
  // The returned path is what the tagging helpers open. Names may contain subfolders, and writing
  // a name a second time replaces the file, which the damaged image relies on.
  std::string Write(const std::string& name, const std::string& bytes) const {
    return folder.WriteFile("docs/" + name, bytes);
  }
};

// The title goes into IPTC only, the artist and description into EXIF only, so a test can ruin one
// block and still look for the other. Callers that tag a second image pass their own title, or a
// search for the default one would find two files. Nothing reaches the file before writeMetadata.
void TagImage(const std::string& path, const std::string& title = "Imagetitleword") {
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->exifData()["Exif.Image.Artist"] = "Penelope Lenswoman";
  image->exifData()["Exif.Image.ImageDescription"] = "A heron exifbodyword at dawn";
  image->iptcData()["Iptc.Application2.ObjectName"] = title;
  image->writeMetadata();
}

// A silent song has no text of its own, so the comment tag stands in for its body. The tags are on
// disk only after save().
void TagSong(const std::string& path) {
  TagLib::FileRef file(path.c_str());
  file.tag()->setTitle("Songtitleword");
  file.tag()->setArtist("Artistword Band");
  file.tag()->setComment("audiobodyword in the liner notes");
  file.save();
}

// The empty line ends the headers; without it the body would be read as more of them. The closing
// newline matters to the mailbox below: with the "\n" put before the next "From " line it makes
// the empty line that separates two messages.
std::string MessageOf(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\nSubject: " + subject + "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n";
}

// Each file carries words of its own, so a query can name exactly one document and a hit on a
// second file counts as a failure.
TEST(DocumentFormats, EveryFormatIsFoundByItsBodyAndItsTitleOrAuthor) {
  FormatIndex c;
  using namespace testsupport;
  // Formats, each: a word of its body, a word of its title or author.
  c.Write("letter.doc", WordDocOf("The docbodyword paragraph.\r", "Doctitleword Memo", "Wanda Writer"));
  c.Write("report.docx", DocxOf("Docxtitleword Report", "Dexter Docx", {"A docxbodyword sentence."}));
  c.Write("sheet.xlsx", XlsxOf("Sheet", "Xavier Xlsxauthor", {"xlsxbodyword"}));
  c.Write("deck.pptx", PptxOf("Pptxtitleword Deck", "P", {"first slide", "pptxbodyword slide"}));
  c.Write("budget.xls", XlsOf("Xlstitleword Budget", "Xenia Xlsauthor", {"first cell", "xlsbodyword"}));
  c.Write("talk.ppt", PptOf("Ppttitleword Talk", "Paula Pptauthor", {"opening slide", "pptbodyword slide"}));
  c.Write("text.odt", OpenDocumentOf("application/vnd.oasis.opendocument.text", "Odttitleword", "O",
                                     "<office:text><text:p>odtbodyword</text:p></office:text>"));
  c.Write("table.ods", OpenDocumentOf("application/vnd.oasis.opendocument.spreadsheet", "Odstitleword", "O",
                                      "<office:spreadsheet><table:table><table:table-row><table:table-cell>"
                                      "<text:p>odsbodyword</text:p></table:table-cell></table:table-row>"
                                      "</table:table></office:spreadsheet>"));
  c.Write("slides.odp", OpenDocumentOf("application/vnd.oasis.opendocument.presentation", "Odptitleword", "O",
                                       "<office:presentation><draw:page><text:p>odpbodyword</text:p>"
                                       "</draw:page></office:presentation>"));
  c.Write("note.eml", MessageOf("Emil Emlsender <emil@example.com>", "Emltitleword", "emlbodyword here"));
  const std::string message = MessageOf("Xena Emlxsender <x@example.com>", "Emlxtitleword", "emlxbodyword");
  // An emlx file opens with the byte count of its message on a line of its own, here 115, then
  // come the message and a property list. The count leaves out the newline after itself.
  c.Write("1.emlx", std::to_string(message.size()) + "\n" + message + "<plist/>\n");
  // The middle message has an encoded subject without its closing "?=", a multipart boundary that
  // is opened but not closed, and "%%%%", which is not base64. Finding the words of the third
  // message shows that reading picks up again at the next "From " line.
  c.Write("archive.mbox",
          "From a@example.com Mon Jan  4 10:00:00 2021\n" +
              MessageOf("Mona Mboxfirst <a@example.com>", "One", "mboxfirstword") +
              "\nFrom b@example.com Mon Jan  4 11:00:00 2021\nSubject: =?UTF-8?B?broken\n"
              "Content-Type: multipart/mixed; boundary=\"never\"\n\n--never\nContent-Type: text/plain\n"
              "Content-Transfer-Encoding: base64\n\n%%%%\n" +
              "\nFrom c@example.com Mon Jan  4 12:00:00 2021\n" +
              MessageOf("Carl Mboxthird <c@example.com>", "Three", "mboxthirdword"));
  // The name "Inbox" has no extension that could tell the format.
  c.Write("Thunderbird/Profiles/x.default/Mail/Local Folders/Inbox",
          "From t@example.com Mon Jan  4 10:00:00 2021\n" +
              MessageOf("Tina Birdsender <t@example.com>", "Bird", "thunderbirdbodyword"));
  TagImage(c.Write("photo.jpg", TinyJpeg()));
  TagSong(c.Write("song.mp3", SilentMp3()));
  // Text formats: the shared MIME database decides, an unknown name by its bytes.
  c.Write("guide.rst", "Guide\n=====\n\nrstbodyword in a section.\n");
  c.Write("conf.yaml", "name: yamlbodyword\n");
  c.Write("readme.md", "# Readme\n\nmdbodyword\n");
  c.Write("logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>svgbodyword</title></svg>\n");
  c.Write("data.json", "{\"key\": \"jsonbodyword\"}\n");
  c.Write("table.csv", "a,b\ncsvbodyword,2\n");
  c.Write("app.js", "const jsbodyword = 1;\n");
  c.Write("tool.go", "package main // gobodyword\n");
  c.Write("notes.qzx", "unknownextbodyword in a text file of a kind nobody names\n");
  c.Write("kernel.c", "static void f(void) {\n  spin_lock_irqsave(&q->lock, flags);\n}\n");
  // Files built to defeat extraction.
  const std::string head = "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>";
  // The word comes after 200 << 20 = 209,715,200 spaces, so only a reader that inflates the whole
  // entry would get to it.
  c.Write("bomb.docx", ZipBombOf("word/document.xml", head, uint64_t(200) << 20, ' ',
                                 "bombbodyword</w:t></w:r></w:p></w:body></w:document>", {}));
  // The first 2000 bytes are kept, so the file still begins like a Word document and breaks off
  // later.
  c.Write("truncated.doc", WordDocOf("truncbodyword\r", "T", "T").substr(0, 2000));
  c.Write("cutshort.xls", XlsOf("T", "T", {"cutxlsbodyword"}).substr(0, 1600));
  std::string damaged = TinyJpeg();
  {
    // Exiv2 tags files on disk, so the image is written, tagged, read back, damaged in memory and
    // written over itself.
    const std::string tagged = c.Write("damaged.jpg", damaged);
    TagImage(tagged, "Damagedtitleword");
    damaged = testsupport::ReadWholeFile(tagged);
    const size_t exif = damaged.find("Exif");
    // "Exif" and two zero bytes take 6 bytes and the TIFF header 8, so +14 is where the first
    // directory usually starts. The 26 bytes overwritten are the size of its entry count and two
    // 12-byte entries; the count then reads 65535. This image has the same artist and description
    // as photo.jpg, so "lenswoman" finds photo.jpg alone only if they are no longer readable here.
    for (size_t i = exif + 14; i < exif + 40 && i < damaged.size(); ++i) damaged[i] = char(0xFF);
    c.Write("damaged.jpg", damaged);
  }
  std::string binary = std::string("\x89PNG\r\n\x1a\n", 8);
  // 7919 is odd, so the low byte runs through all 256 values, zero included, 16 times over: 0,
  // 239, 222 and so on.
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
  // The extension claims text while the bytes do not; the word at the end would turn up if the
  // extension were believed.
  c.Write("fake.txt", binary + "binarytxtword");

  // Every file has to be on disk by now, since the update begins at launch.
  IndexUpdateRun run(c.index);
  ASSERT_TRUE(run.Started());
  // An assertion, because searching an unfinished index would only fail row after row.
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  struct Found {
    const char* query;
    const char* file;  // the one document it finds
  };
  // Queries are in lower case though many titles and names are capitalized: "doctitleword" has to
  // find "Doctitleword Memo". The three kernel.c rows ask for one identifier by a part, as a whole
  // and as a phrase of its parts.
  const Found found[] = {
      {"docbodyword", "letter.doc"},         {"doctitleword", "letter.doc"},     {"writer", "letter.doc"},
      {"docxbodyword", "report.docx"},       {"docxtitleword", "report.docx"},
      {"xlsxbodyword", "sheet.xlsx"},        {"xlsxauthor", "sheet.xlsx"},
      {"pptxbodyword", "deck.pptx"},         {"pptxtitleword", "deck.pptx"},
      {"xlsbodyword", "budget.xls"},         {"xlstitleword", "budget.xls"},   {"xlsauthor", "budget.xls"},
      {"pptbodyword", "talk.ppt"},           {"ppttitleword", "talk.ppt"},     {"pptauthor", "talk.ppt"},
      {"odtbodyword", "text.odt"},           {"odttitleword", "text.odt"},
      {"odsbodyword", "table.ods"},          {"odstitleword", "table.ods"},
      {"odpbodyword", "slides.odp"},         {"odptitleword", "slides.odp"},
      {"emlbodyword", "note.eml"},           {"emltitleword", "note.eml"},     {"emlsender", "note.eml"},
      {"emlxbodyword", "1.emlx"},            {"emlxtitleword", "1.emlx"},
      {"mboxfirstword", "archive.mbox"},     {"mboxthirdword", "archive.mbox"}, {"mboxthird", "archive.mbox"},
      {"thunderbirdbodyword", "Thunderbird/Profiles/x.default/Mail/Local Folders/Inbox"},
      {"birdsender", "Thunderbird/Profiles/x.default/Mail/Local Folders/Inbox"},
      {"exifbodyword", "photo.jpg"},         {"imagetitleword", "photo.jpg"},  {"lenswoman", "photo.jpg"},
      {"audiobodyword", "song.mp3"},         {"songtitleword", "song.mp3"},    {"artistword", "song.mp3"},
      {"rstbodyword", "guide.rst"},          {"yamlbodyword", "conf.yaml"},    {"mdbodyword", "readme.md"},
      {"svgbodyword", "logo.svg"},           {"jsonbodyword", "data.json"},    {"csvbodyword", "table.csv"},
      {"jsbodyword", "app.js"},              {"gobodyword", "tool.go"},        {"unknownextbodyword", "notes.qzx"},
      {"irqsave", "kernel.c"},               {"spin_lock_irqsave", "kernel.c"}, {"\"spin lock\"", "kernel.c"},
      // The files that defeat extraction are still found by name.
      {"bomb", "bomb.docx"},                 {"truncated", "truncated.doc"},   {"damaged", "damaged.jpg"},
      {"cutshort", "cutshort.xls"},
      // What the damaged EXIF leaves readable (its IPTC) still counts.
      {"damagedtitleword", "damaged.jpg"},
      {"fake", "fake.txt"},
  };
  // The whole result list is compared, so a missing, extra or repeated hit fails. A failed row
  // does not stop the ones after it.
  for (const Found& f : found)
    EXPECT_EQ(run.Search(f.query), std::vector<std::string>{c.docs + "/" + f.file}) << f.query << "\n" << run.Log();
  // Nothing of the bomb, the truncated files or the binary ".txt" was read as text.
  for (const char* word : {"bombbodyword", "truncbodyword", "cutxlsbodyword", "binarytxtword"})
    EXPECT_TRUE(run.Search(word).empty()) << word;
  EXPECT_EQ(run.Stop(), 0);
}

}  // namespace
