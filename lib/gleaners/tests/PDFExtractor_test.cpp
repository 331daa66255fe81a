/*
 * Builds PDF files in memory as lists of object texts, writes each to a temporary folder and runs
 * PDFExtractor over it. The first tests check text, document information and the joining of new
 * text to old. Two parameterized suites then feed it damaged or deeply nested files, which must
 * end in a plain true or false, and streams that inflate enormously, which must end in an
 * exception. The last test compares reading by several threads with reading by one.
 */
#include "gleaners/PDFExtractor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/HierarchicalException.h"
#include "testsupport/PdfFixture.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// The place in the list gives the object number: objects[0] is object 1, so "2 0 R" means
// objects[1]. Inserting an object in the middle shifts every reference after it.
std::string WritePDF(const std::vector<std::string>& objects, const std::string& trailerExtra) {
  return testsupport::PdfOf(objects, trailerExtra);
}

// /Length counts the data alone; the line break before "endstream" is not part of it.
std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page per text (each text a list of lines), Helvetica, an info dictionary; `extraPage`
// is added to every page dictionary.
std::string TextPDF(const std::vector<std::vector<std::string>>& pages, const std::string& info,
                    const std::string& extraPage = "") {
  // The first three slots are fixed: catalog (1), page tree (2) and font (3). The tree is filled
  // in after the loop, because it lists page numbers that are not known before.
  std::vector<std::string> objects(3);
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  std::string kids;
  for (const auto& lines : pages) {
    std::string content = "BT /F1 12 Tf 72 720 Td 14 TL\n";
    // Lines go into a PDF string as they are, so a caller must not pass unbalanced parentheses or
    // backslashes. T* moves down by the 14 points that TL set, which puts each line on its own
    // row.
    for (const std::string& line : lines) content += "(" + line + ") Tj T*\n";
    content += "ET";
    // Each page takes two numbers, its stream and then its dictionary. With two pages the streams
    // are 4 and 6, the pages 5 and 7, and the information dictionary is 8.
    objects.push_back(Stream(content));
    const size_t streamNumber = objects.size();
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(streamNumber) + " 0 R /Resources << /Font << /F1 3 0 R >> >> " +
                      extraPage + " >>");
    kids += std::to_string(objects.size()) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  objects.push_back(info);
  return WritePDF(objects, "/Info " + std::to_string(objects.size()) + " 0 R");
}

struct Extraction {
  bool ok = false;
  std::string content, title, people, keywords, other, spotlight;
  long date = 0;
};

// Runs one PDF through a new extractor. Without `threads` the extractor keeps its own settings. An
// exception from ExtractDocument is not caught here, and the tests for oversized streams rely on
// that.
Extraction Extract(const std::string& path, const PDFExtractor::PageThreads* threads = nullptr,
                   int* helpers = nullptr) {
  PDFExtractor extractor;
  if (threads) extractor.SetPageThreadsForTest(*threads);
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = u"pdf";
  QVItemType type = kQVItemTypeOther;
  EXPECT_TRUE(extractor.CanExtract(info, mt, type, nullptr));
  EXPECT_EQ(type, kQVItemTypePDF);
  std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
  bool relaunch = false;
  std::string reason;
  Extraction r;
  r.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                   r.date, displayName, relaunch, reason);
  EXPECT_FALSE(relaunch);
  r.content = CUTFConverter::ToUTF8(content);
  r.title = CUTFConverter::ToUTF8(title);
  r.people = CUTFConverter::ToUTF8(people);
  r.keywords = CUTFConverter::ToUTF8(keywords);
  r.other = CUTFConverter::ToUTF8(other);
  r.spotlight = CUTFConverter::ToUTF8(spotlight);
  // Read after the extraction, as the count belongs to the run that has just ended.
  if (helpers) *helpers = extractor.LastHelperThreads();
  return r;
}

// The two dates differ, so a test can tell which of them became the document's date.
const char* const kInfo =
    "<< /Title (Quarterly Report) /Author (Ada Lovelace) /Keywords (engines, numbers) "
    "/Subject (analytical notes) /CreationDate (D:20240102030405Z) /ModDate (D:20240203040506Z) >>";

TEST(PDFExtractorTest, TextOfEveryPageAndTheDocumentInfo) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile(
      "report.pdf", TextPDF({{"Hello zanzibar world", "second line here"}, {"page two quokka"}}, kInfo));
  Extraction r = Extract(path);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.content.find("zanzibar"), std::string::npos) << r.content;
  EXPECT_NE(r.content.find("second line here"), std::string::npos) << r.content;
  EXPECT_NE(r.content.find("quokka"), std::string::npos) << r.content;
  EXPECT_LT(r.content.find("zanzibar"), r.content.find("quokka"));
  EXPECT_EQ(r.title, "Quarterly Report");
  EXPECT_EQ(r.people, "Ada Lovelace");
  EXPECT_EQ(r.keywords, "engines, numbers");
  EXPECT_EQ(r.other, "analytical notes");
  EXPECT_EQ(r.date, 1704164645L);  // 2024-01-02 03:04:05 UTC
  // The bytes EF BC 9D are the full-width equals sign. The literal is split before "2" because a
  // hex escape takes in every hex digit that follows, so "\x9D2" would be read as one number.
  EXPECT_NE(r.spotlight.find("kMDItemNumberOfPages\xEF\xBC\x9D" "2"), std::string::npos) << r.spotlight;
  EXPECT_NE(r.spotlight.find("kMDItemTitle\xEF\xBC\x9DQuarterly Report"), std::string::npos);
}

TEST(PDFExtractorTest, ModificationDateWhenNoCreationDate) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile(
      "m.pdf", TextPDF({{"words"}}, "<< /ModDate (D:20240203040506Z) >>"));
  Extraction r = Extract(path);
  ASSERT_TRUE(r.ok);
  // 2024-02-03 04:05:06 UTC, the modification date: 1706918400 for the day plus 14706 seconds.
  EXPECT_EQ(r.date, 1706933106L);
  EXPECT_EQ(r.title, "");
}

TEST(PDFExtractorTest, AppendsToWhatItIsGiven) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("a.pdf", TextPDF({{"body"}}, kInfo));
  PDFExtractor extractor;
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.lowerExtension = u"pdf";
  // Keywords and spotlight start with text, as if an earlier step had filled them. The extractor
  // has to put a separator after it and append: U+299A between keywords, U+2016 between spotlight
  // items.
  std::u16string content, title, people, keywords = u"fromfile", other, spotlight = u"kMDItemLogicalSize\uFF1D9",
                                         tags, displayName;
  long date = 0;
  bool relaunch = false;
  std::string reason;
  ASSERT_TRUE(extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                        date, displayName, relaunch, reason));
  EXPECT_EQ(keywords, u"fromfile\u299Aengines, numbers");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(spotlight.rfind(u"kMDItemLogicalSize\uFF1D9\u2016", 0), 0u);
}

TEST(PDFExtractorTest, TakesOnlyPDF) {
  PDFExtractor extractor;
  // No such file exists, so the answers below have to come from the extension alone.
  FileSpecCachedInfo info{CFileSpec("/nonexistent/x")};
  struct Case {
    const char16_t* extension;
    bool takes;
    // Checked even when the file is refused: "ps" is not taken, yet its type is still set to PDF.
    // For the last two cases the type keeps its starting value.
    QVItemType type;
  } cases[] = {{u"pdf", true, kQVItemTypePDF}, {u"ps", false, kQVItemTypePDF},
               {u"txt", false, kQVItemTypeOther}, {u"", false, kQVItemTypeOther}};
  for (const Case& c : cases) {
    BasicExtractor::MetaType mt;
    mt.lowerExtension = c.extension;
    QVItemType type = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, type, nullptr), c.takes);
    EXPECT_EQ(type, c.type);
  }
}

// Hostile and damaged files end as a clean extraction or a false, never a crash or a hang.
// Where the text is still reachable it is found: the bounds cut only what is out of bounds.
struct HostileCase {
  const char* name;
  // A function and not the bytes, so each file is built when its test runs and not while the suite
  // is being registered.
  std::string (*make)();
  bool extracts;
  const char* contains;  // text expected in the content when it extracts
};

// The cross-reference table and the trailer stand at the end of a PDF, so half of the file has
// neither.
std::string Truncated() {
  std::string pdf = TextPDF({{"cut short here"}}, kInfo);
  return pdf.substr(0, pdf.size() / 2);
}
// The 200000 nested arrays sit in the page dictionary, under a key that the text does not need.
// The page's words must still come out.
std::string DeepArrays() {
  return TextPDF({{"nested arrays"}}, kInfo, "/Deep " + std::string(200000, '[') + std::string(200000, ']'));
}
// Here the nesting is in the document information dictionary, so reading the title and the other
// fields meets it while the page itself is ordinary.
std::string DeepDictionaries() {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<< /A ";
  for (int i = 0; i < 100000; ++i) deep += ">> ";
  return TextPDF({{"nested dictionaries"}}, deep);
}
std::string ReferenceChain() {
  // Each object refers to the next: a chain far longer than any sane document.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                                      "<< /Font << /F1 3 0 R >> >> /Contents 5 0 R /Chain 6 0 R >>",
                                      Stream("BT /F1 12 Tf 72 720 Td (chained) Tj ET")};
  // Objects 1 to 5 are above, so the first link is object 6 and points to 7. The last one, object
  // 20000, points back to 6: following the chain without a limit would never end.
  for (int i = 6; i < 20000; ++i) objects.push_back("<< /Next " + std::to_string(i + 1) + " 0 R >>");
  objects.push_back("<< /Next 6 0 R >>");
  return WritePDF(objects, "");
}
std::string NestedPageTree() {
  // Pages inside pages, far deeper than any real tree, ending in a loop.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  const int depth = 20000;
  // Objects 2 to 19999 each hold the next one as their only child, and object 20000 leads back to
  // 2. There is no real page anywhere, so the extraction succeeds without text.
  for (int i = 2; i < depth; ++i)
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 1) + " 0 R] /Count 1 >>");
  objects.push_back("<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
  return WritePDF(objects, "");
}
// The header line is that of a PDF, but no object follows it, so the header alone must not be
// enough for success.
std::string NotAPDF() { return std::string("%PDF-1.7\n") + std::string(4096, '\x01'); }
std::string Empty() { return std::string(); }

class PDFHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(PDFHostileTest, EndsCleanly) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("hostile.pdf", GetParam().make());
  Extraction r = Extract(path);
  ASSERT_EQ(r.ok, GetParam().extracts);
  if (r.ok) {
    EXPECT_LT(r.content.size(), size_t(64) << 20);
    // An empty `contains` matches at position 0, so for the nested page tree only the success and
    // the size limit of 64 MB are really checked.
    EXPECT_NE(r.content.find(GetParam().contains), std::string::npos) << r.content;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PDFHostileTest,
                         ::testing::Values(HostileCase{"Truncated", Truncated, false, ""},
                                           HostileCase{"DeepArrays", DeepArrays, true, "nested arrays"},
                                           HostileCase{"DeepDictionaries", DeepDictionaries, true, "nested dictionaries"},
                                           HostileCase{"ReferenceChain", ReferenceChain, true, "chained"},
                                           HostileCase{"NestedPageTree", NestedPageTree, true, ""},
                                           HostileCase{"NotAPDF", NotAPDF, false, ""},
                                           HostileCase{"Empty", Empty, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Decompression bombs: a stream that inflates far beyond any real document's is found
// before Poppler reads the file; the file is refused with the stream named. Images are not
// measured (text extraction never decodes them), nor are streams within the bounds.

// `data` through zlib (run-length matching: a run of one byte shrinks a thousandfold).
std::string Deflated(const std::string& data) {
  // A window of 15 bits gives the zlib header and checksum that FlateDecode expects. deflateBound
  // has to come after the init, as it depends on these settings.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
  std::string out(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  // The output buffer has the size that deflateBound gave, so a single call can finish the stream.
  // The string is then cut to the bytes written, since leftover zeros would count towards /Length.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Expects data that is already compressed: /Length is the size as stored. The filters in
// `dictionary` must match how the data was made.
std::string FlateStream(const std::string& data, const std::string& dictionary) {
  return "<< /Length " + std::to_string(data.size()) + " " + dictionary + " >>\nstream\n" + data +
         "\nendstream";
}

// One page showing "inside", whose content stream, font and one unused extra object are
// given.
std::string PageWith(const std::string& content, const std::string& font, const std::string& extra) {
  // The numbers are fixed: content 4, font 5, Courier 6, extra 7. Object 7 is listed as /X1 but
  // never drawn, as the content has no Do operator; a font may refer to it as well.
  return WritePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> /XObject << /X1 7 0 R >> >> >>",
                   content, font, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>", extra},
                  "");
}

const char* const kShown = "BT /F1 12 Tf 72 720 Td (inside) Tj ET\n";
const char* const kPlainFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// 200 MB is 209715200 bytes, against 134217728 for 128 MB.
const size_t kHuge = size_t(200) << 20;  // beyond one stream's 128 MB

std::string ContentBomb() {
  // Spaces after the text are valid in a content stream, so only the size sets it apart from an
  // ordinary page.
  return PageWith(FlateStream(Deflated(kShown + std::string(kHuge, ' ')), "/Filter /FlateDecode"),
                  kPlainFont, "<< >>");
}
std::string MapBomb() {
  // The page's own stream is small; the large one is reached as the font's character map, object
  // 7. A check of page contents alone would miss it.
  return PageWith(FlateStream(Deflated(kShown), "/Filter /FlateDecode"),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>",
                  FlateStream(Deflated(std::string(kHuge, '%')), "/Filter /FlateDecode"));
}
std::string ChainedBomb() {
  // Inflated once it is small; only the second inflation shows its size.
  return PageWith(FlateStream(Deflated(Deflated(kShown + std::string(kHuge, ' '))),
                              "/Filter [/FlateDecode /FlateDecode]"),
                  kPlainFont, "<< >>");
}
std::string HugeImage() {
  // 16384 by 4267 pixels at 3 bytes each comes to about 200 MB, so the size fits a real picture.
  // The same amount of data in a content stream is refused.
  return PageWith(FlateStream(Deflated(kShown), "/Filter /FlateDecode"), kPlainFont,
                  FlateStream(Deflated(std::string(kHuge, '\xFF')),
                              "/Type /XObject /Subtype /Image /Width 16384 /Height 4267 "
                              "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"));
}
std::string SmallStreams() {
  // Covers the accepted side: 8 MB in one stream, a single filter written as an array, and two
  // filters over a few bytes.
  return PageWith(FlateStream(Deflated(kShown + std::string(size_t(8) << 20, ' ')),
                              "/Filter [/FlateDecode]"),
                  kPlainFont, FlateStream(Deflated(Deflated("%!")), "/Filter [/FlateDecode /FlateDecode]"));
}
std::string DamagedStream() {
  std::string damaged = Deflated(kShown + std::string(size_t(1) << 20, ' '));
  // Half of the compressed data is gone and text stands in its place, so inflating fails partway.
  // That is no reason to refuse the file: the page's own stream is whole and its text is expected.
  damaged.resize(damaged.size() / 2);
  return PageWith(FlateStream(Deflated(kShown), "/Filter /FlateDecode"), kPlainFont,
                  FlateStream(damaged + "garbage", "/Filter /FlateDecode"));
}

struct BombCase {
  const char* name;
  std::string (*make)();
  bool refused;
};

class PDFBombTest : public ::testing::TestWithParam<BombCase> {};

TEST_P(PDFBombTest, RefusedBeforePopplerReadsIt) {
  const BombCase& c = GetParam();
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("bomb.pdf", c.make());
  if (c.refused) {
    // Refusal arrives as an exception, not as false. ADD_FAILURE runs only when Extract returns
    // normally, and an exception of another type also fails the test.
    try {
      Extract(path);
      ADD_FAILURE() << "not refused";
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(e.FindLevel(PDFErrors::kClass, 1, 2)) << e.LevelLines();
      // The message has to begin its complaint with the path and the stream's offset, so that a
      // user can find the stream.
      EXPECT_NE(e.First().name.find(path + ": the stream at offset "), std::string::npos) << e.First().name;
    }
  } else {
    const Extraction r = Extract(path);
    EXPECT_TRUE(r.ok);
    // Only the first 200 characters are printed on failure, because the content could run to
    // megabytes.
    EXPECT_NE(r.content.find("inside"), std::string::npos) << r.content.substr(0, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PDFBombTest,
                         ::testing::Values(BombCase{"ContentStream", ContentBomb, true},
                                           BombCase{"CharacterMap", MapBomb, true},
                                           BombCase{"TwoFlateFilters", ChainedBomb, true},
                                           BombCase{"ImageNotMeasured", HugeImage, false},
                                           BombCase{"WithinBounds", SmallStreams, false},
                                           BombCase{"DamagedStreamPasses", DamagedStream, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A long document read by several threads, a chunk of pages each, gives the text that one
// thread reading page after page gives: same pages, same order, same separators (empty
// pages included, which add none).
TEST(PDFExtractorTest, PagesReadByManyThreadsJoinInPageOrder) {
  testsupport::TempFolder folder;
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < 61; ++i) {
    // Pages 3, 10, 17 and so on up to 59 are empty, nine of the 61. They shift the separators if
    // an empty page is wrongly given one.
    if (i % 7 == 3) {
      pages.push_back({});
      continue;
    }
    pages.push_back({"page " + std::to_string(i) + " word" + std::string(1, char('a' + i % 26)),
                     "second line of " + std::to_string(i)});
  }
  const std::string path = folder.WriteFile("long.pdf", TextPDF(pages, kInfo));
  PDFExtractor::PageThreads alone;
  alone.maxThreads = 1;
  // Starts at -1 so that the 0 expected below must have been written by the extraction.
  int helpers = -1;
  const Extraction whole = Extract(path, &alone, &helpers);
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(helpers, 0);
  EXPECT_NE(whole.content.find("page 0 worda"), std::string::npos);
  EXPECT_NE(whole.content.find("second line of 60"), std::string::npos);
  EXPECT_LT(whole.content.find("page 9 "), whole.content.find("page 10 "));

  PDFExtractor::PageThreads split;
  // Two pages a chunk cut the 61 pages into many pieces, with one page left over, so the text has
  // to be joined at many places.
  split.chunkPages = 2;
  split.maxThreads = 4;
  // This and the next setting are there so that helpers start even for a short file on a busy
  // machine. Without a helper the comparison would only repeat the single-thread run.
  split.firstHelperMicros = 0;
  split.assumeIdleProcessors = true;
  // Threads finish in a different order from run to run, so a mistake in joining may show in only
  // some of them.
  for (int round = 0; round < 3; ++round) {
    const Extraction shared = Extract(path, &split, &helpers);
    ASSERT_TRUE(shared.ok);
    EXPECT_GT(helpers, 0) << "no thread helped";
    EXPECT_EQ(shared.content, whole.content) << round;
    EXPECT_EQ(shared.spotlight, whole.spotlight);
    EXPECT_EQ(shared.title, whole.title);
  }
}
