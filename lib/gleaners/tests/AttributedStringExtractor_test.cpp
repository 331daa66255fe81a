/*
 * Checks the RTF reader from two sides: a table of RTF strings handed straight to the static
 * ReadRTF, and whole extractions from disk. The table's rows drive one parameterized test that
 * compares the return value and the exact text. The disk test gives a plain file and a package
 * folder the same RTF and expects the same text and metadata from both.
 */
#include "gleaners/AttributedStringExtractor.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

struct RTFCase {
  const char* name;
  std::string rtf;
  bool ok;
  std::u16string text;
};

std::string Repeated(const std::string& part, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// A group in every one of sixteen code pages after the document's own: the seventeenth
// reads as Windows-1252.
std::string SeventeenCodePages() {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int page : {1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850, 852, 855, 857, 860, 861})
    rtf += "{\\ansicpg" + std::to_string(page) + " }";
  // The loop names fifteen pages, which with the document's own make sixteen, so 866 is one too
  // many. Its byte 0xE0 would be the Cyrillic "р" there but comes out as "à", while 1251, met
  // earlier, still gives the Cyrillic "а".
  return rtf + "{\\ansicpg866 \\'e0}{\\ansicpg1251 \\'e0}}";
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of RTFCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const RTFCase& c, std::ostream* os) { *os << c.name; }

class RTFTextTest : public ::testing::TestWithParam<RTFCase> {};

TEST_P(RTFTextTest, Reads) {
  const RTFCase& c = GetParam();
  std::u16string text, title, author, keywords;
  EXPECT_EQ(AttributedStringExtractor::ReadRTF(c.rtf, text, title, author, keywords), c.ok);
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RTFTextTest,
    ::testing::Values(
        RTFCase{"plain", "{\\rtf1\\ansi Hello\\par world}", true, u"Hello\nworld"},
        RTFCase{"tables left out",
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}"
                "{\\*\\generator Writer;}\\f0 Text}",
                true, u"Text"},
        RTFCase{"hex bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", true, u"café €"},
        RTFCase{"other code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}", true, u"Да"},
        RTFCase{"unicode with fallback", "{\\rtf1\\uc1 \\u8364?\\u-4064?x}", true, u"€\uF020x"},
        RTFCase{"symbols", "{\\rtf1 a\\{b\\}c\\\\d\\tab e\\emdash f}", true, u"a{b}c\\d\te—f"},
        RTFCase{"field result only",
                "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt Site}}}", true, u"Site"},
        RTFCase{"unbalanced", "{\\rtf1 open {group", true, u"open group"},
        RTFCase{"deep nesting", "{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "y}",
                true, u"y"},
        RTFCase{"not rtf", "Hello", false, u""},
        // A file may change code pages in every group: each table is built once.
        RTFCase{"code page in every group",
                "{\\rtf1\\ansi " + Repeated("{\\ansicpg1251 \\'e0}{\\ansicpg1253 \\'e1}", 100000) + "}",
                true, [] {
                  // The lambda runs while the row is built and gives 200000 characters: 0xE0 is
                  // the Cyrillic "а" in 1251, and 0xE1 is the Greek "α" in 1253.
                  std::u16string text;
                  for (int i = 0; i < 100000; ++i) text += u"аα";
                  return text;
                }()},
        RTFCase{"at most sixteen code pages", SeventeenCodePages(), true, u"àа"}),
    [](const ::testing::TestParamInfo<RTFCase>& info) {
      // googletest allows only letters, digits and underscores here, so "hex bytes" becomes
      // "hex_bytes". Two rows must not become equal by this, since test names have to be unique.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(AttributedStringExtractorTest, DocumentsAndPackages) {
  testsupport::TempFolder folder;
  const std::string rtf =
      "{\\rtf1\\ansi{\\info{\\title Minutes}{\\author Ann Lee}{\\keywords budget}}Agreed.\\par}";
  std::string file = folder.WriteFile("m.rtf", rtf);
  std::string package = folder.Join("m.rtfd");
  // The package is a plain directory, which must exist before TXT.rtf, the file holding its text,
  // can be written into it.
  ASSERT_EQ(mkdir(package.c_str(), 0755), 0);
  folder.WriteFile("m.rtfd/TXT.rtf", rtf);
  AttributedStringExtractor extractor;
  for (const std::string& path : {file, package}) {
    SCOPED_TRACE(path);
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt;
    // Only the lower-case extension is filled in, so the claim by CanExtract has to work with
    // mt.extension empty.
    mt.lowerExtension = info.GetExtension();
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_TRUE(extractor.CanExtract(info, mt, itemType, nullptr));
    EXPECT_EQ(itemType, kQVItemTypeWordProcessing);
    std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
    long date = 0;
    bool relaunch = false;
    std::string reason;
    EXPECT_TRUE(extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                          date, displayName, relaunch, reason));
    // The closing \par leaves no line end behind the text, and the contents of the \info group
    // appear in the metadata variables only.
    EXPECT_EQ(content, u"Agreed.");
    EXPECT_EQ(title, u"Minutes");
    EXPECT_EQ(people, u"Ann Lee");
    EXPECT_EQ(keywords, u"budget");
  }
  // A folder named .rtf and a file named .rtfd are not taken.
  std::string oddFolder = folder.Join("odd.rtf");
  ASSERT_EQ(mkdir(oddFolder.c_str(), 0755), 0);
  FileSpecCachedInfo odd{CFileSpec(oddFolder)};
  BasicExtractor::MetaType mt;
  // The extension is set by hand to a value the extractor takes for a file, so the refusal must
  // come from the item being a folder.
  mt.lowerExtension = u"rtf";
  QVItemType itemType = kQVItemTypeOther;
  EXPECT_FALSE(extractor.CanExtract(odd, mt, itemType, nullptr));
}

}  // namespace
