#include "gleaners/GumboExtractor.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

struct Extraction {
  bool ok = false;
  std::string content, title, people, keywords, other, spotlight;
};

Extraction Extract(const std::string& path) {
  GumboExtractor extractor;
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.lowerExtension = u"html";
  QVItemType type = kQVItemTypeOther;
  EXPECT_TRUE(extractor.CanExtract(info, mt, type, nullptr));
  EXPECT_EQ(type, kQVItemTypeHTML);
  std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
  long date = 0;
  bool relaunch = false;
  std::string reason;
  Extraction r;
  r.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                   date, displayName, relaunch, reason);
  EXPECT_FALSE(relaunch);
  r.content = CUTFConverter::ToUTF8(content);
  r.title = CUTFConverter::ToUTF8(title);
  r.people = CUTFConverter::ToUTF8(people);
  r.keywords = CUTFConverter::ToUTF8(keywords);
  r.other = CUTFConverter::ToUTF8(other);
  r.spotlight = CUTFConverter::ToUTF8(spotlight);
  return r;
}

struct PageCase {
  const char* name;
  std::string bytes;
  std::string content;  // expected exactly
  std::string title;
};

class GumboPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(GumboPageTest, VisibleTextAndTitle) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("page.html", GetParam().bytes);
  Extraction r = Extract(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.content, GetParam().content);
  EXPECT_EQ(r.title, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, GumboPageTest,
    ::testing::Values(
        // Windows-1252 bytes (é = E9, € = 80, ’ = 92) declared by <meta charset>.
        PageCase{"MetaCharset1252",
                 "<html><head><meta charset=\"windows-1252\"><title>Caf\xE9 menu</title></head>"
                 "<body><p>Cr\xE8me br\xFBl\xE9" "e costs 5\x80</p><p>Chef\x92s choice</p></body></html>",
                 "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e costs 5\xE2\x82\xAC\nChef\xE2\x80\x99s choice",
                 "Caf\xC3\xA9 menu"},
        // The older http-equiv form; ISO-8859-1 is read as Windows-1252, as browsers do.
        PageCase{"HttpEquivLatin1",
                 "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                 "</head><body>na\xEFve \x93quotes\x94</body></html>",
                 "na\xC3\xAFve \xE2\x80\x9Cquotes\xE2\x80\x9D", ""},
        PageCase{"Utf8Bom", "\xEF\xBB\xBF<title>Gr\xC3\xBC\xC3\x9F" "e</title><p>\xC3\xBC" "ber</p>",
                 "\xC3\xBC" "ber", "Gr\xC3\xBC\xC3\x9F" "e"},
        PageCase{"Utf16LeBom", std::string("\xFF\xFE<\0p\0>\0h\0i\0", 12), "hi", ""},
        // Scripts, styles and comments are not text; inline elements do not split words;
        // blocks and cells do.
        PageCase{"SkipsScriptStyle",
                 "<html><head><style>p{color:red}</style><script>var hidden=1;</script></head><body>"
                 "<script>alert('no')</script><!-- comment --><p>Vis<b>ib</b>le   text</p>"
                 "<table><tr><td>one</td><td>two</td></tr></table>line<br>break"
                 "<noscript>enable</noscript></body></html>",
                 "Visible text\none\ntwo\nline\nbreak", ""},
        PageCase{"NoMarkup", "just words", "just words", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GumboExtractorTest, MetaAuthorKeywordsDescription) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile(
      "meta.html",
      "<html><head><title> Spaced   title </title><meta name=\"Author\" content=\"Grace Hopper\">"
      "<meta name=\"keywords\" content=\"compilers, cobol\"><meta name=\"description\" "
      "content=\"A page about  bugs\"></head><body>text</body></html>");
  Extraction r = Extract(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.title, "Spaced title");
  EXPECT_EQ(r.people, "Grace Hopper");
  EXPECT_EQ(r.keywords, "compilers, cobol");
  EXPECT_EQ(r.other, "A page about bugs");
  EXPECT_NE(r.spotlight.find("kMDItemAuthors\xEF\xBC\x9DGrace Hopper"), std::string::npos);
}

TEST(GumboExtractorTest, Classification) {
  GumboExtractor extractor;
  FileSpecCachedInfo info{CFileSpec("/nonexistent/x")};
  for (const char16_t* ext : {u"htm", u"html", u"xhtml", u"shtml"}) {
    BasicExtractor::MetaType mt;
    mt.lowerExtension = ext;
    QVItemType type = kQVItemTypeOther;
    EXPECT_TRUE(extractor.CanExtract(info, mt, type, nullptr));
    EXPECT_EQ(type, kQVItemTypeHTML);
  }
  BasicExtractor::MetaType txt;
  txt.lowerExtension = u"txt";
  QVItemType type = kQVItemTypeOther;
  EXPECT_FALSE(extractor.CanExtract(info, txt, type, nullptr));
}

// Hostile files: a result or a clean false, bounded text, no crash.
struct HostileCase {
  const char* name;
  std::string unit;   // repeated on one line up to about 50 MB
  bool extracts;
  const char* contains;  // text expected near the start
};

class GumboHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(GumboHostileTest, EndsCleanly) {
  testsupport::TempFolder folder;
  const std::string path = folder.Join("big.html");
  {
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += GetParam().unit;
    out << "<html><body>";
    for (int i = 0; i < 50; ++i) out << chunk;  // one line of 50 MB
  }
  Extraction r = Extract(path);
  EXPECT_EQ(r.ok, GetParam().extracts);
  if (r.ok) {
    EXPECT_LE(r.content.size(), size_t(16) << 20);  // the content bound, in ASCII
    EXPECT_NE(r.content.find(GetParam().contains), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GumboHostileTest,
    ::testing::Values(HostileCase{"Words", "lorem <b>ipsum</b> dolor ", true, "lorem ipsum dolor"},
                      HostileCase{"DeepNesting", "<div>x", true, "x\nx"},
                      HostileCase{"UnclosedAttributes", "<a href='", true, ""},
                      HostileCase{"Binary", std::string("\0\x01\x02\xFF", 4), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Gumbo compares each attribute with every earlier one of its tag: a tag of hundreds of
// thousands keeps only its first ones, so that the page does not take hours.
TEST(GumboExtractorTest, ATagOfCountlessAttributesKeepsItsFirstOnes) {
  testsupport::TempFolder folder;
  std::string page = "<html><head><meta name=\"author\" content=\"Ann Lee\"";
  for (int i = 0; i < 300000; ++i) page += " a" + std::to_string(i) + "=\"1>\"";
  page += "></head><body><p";
  for (int i = 0; i < 300000; ++i) page += " b" + std::to_string(i);
  page += "/>kiwi</body></html>";
  Extraction r = Extract(folder.WriteFile("attributes.html", page));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.content, "kiwi");
  EXPECT_EQ(r.people, "Ann Lee");
}

// Past 400 open elements, open tags are dropped (their text joins the enclosing block). Tags
// are told apart whatever their case: the uncounted ones (end tags left out) do not add a
// level, and the elements inside a raw-text element's content (up to its end tag in any case)
// are text, not levels.
struct NestingCase {
  const char* name;
  const char* between;  // after 398 open <div>, before "<div>a<div>b<div>c"
};

class GumboNestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(GumboNestingTest, TwoMoreLevelsAreKept) {
  testsupport::TempFolder folder;
  std::string page;
  for (int i = 0; i < 398; ++i) page += "<div>";
  page += GetParam().between;
  page += "<div>a<div>b<div>c";
  Extraction r = Extract(folder.WriteFile("nested.html", page));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.content, "a\nb c");
}

INSTANTIATE_TEST_SUITE_P(
    Tags, GumboNestingTest,
    ::testing::Values(NestingCase{"Nothing", ""},
                      NestingCase{"UncountedInCapitals", "<P><LI><TD><IMG src=x><HR/>"},
                      NestingCase{"SelfClosing", "<span/><div />"},
                      NestingCase{"RawTextEndsInAnyCase",
                                  "<div><SCRIPT><div><div></scripts></ScRiPt>"
                                  "<div><Style><div></STYLE>"},
                      NestingCase{"Comments", "<!-- <div><div> -->"},
                      NestingCase{"ClosedLevels", "<section><em></em></section>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Misnested formatting elements are cloned for every run of text after them: the tree of
// 8 MB of such markup outgrew its markup a hundredfold. The parse ends at the tree's bound
// and keeps the text so far. Measured in a child process, whose peak is its own.
TEST(GumboExtractorTest, MisnestedFormattingStaysWithinTheTreeBound) {
  testsupport::TempFolder folder;
  std::string page;
  while (page.size() < (size_t(8) << 20) - 32) page += "<p><b><i><u><s>x</p>";
  const std::string path = folder.WriteFile("formatting.html", page);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const Extraction r = Extract(path);
    ::_exit(r.ok && r.content.compare(0, 3, "x\nx") == 0 ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::printf("[ memory ] peak %ld MB\n", usage.ru_maxrss / 1024);
  EXPECT_LT(usage.ru_maxrss, 640L * 1024);
}

}  // namespace

namespace {

// Long pages are parsed in pieces of about a megabyte: the text must read as the text of a
// page parsed whole. A page of top-level sections reads as its sections read one by one.
TEST(GumboExtractorTest, ALongPageReadsAsItsSectionsOneByOne) {
  std::string page = "<!DOCTYPE html><html><head><title>Long</title></head><body>\n";
  std::string expected;
  for (int k = 0; page.size() < (size_t(5) << 20); ++k) {
    const std::string n = std::to_string(k);
    const std::string section =
        "<section><h2>Part " + n + "</h2><p>al<b>pha</b>" + n + " beta <!-- <div>hidden " + n +
        "</div> --> gamma</p>\n<script>var s = '<div>nottext</div>';</script><table><tr><td>" +
        "cell" + n + "</td><td><em>em</em>" + n + "</td></tr></table>" +
        "<pre>const x = " + n + ";</pre><textarea><p>area</p></textarea></section>\n";
    page += section;
    const std::string text = GumboExtractor::VisibleText(section);
    if (!expected.empty()) expected += '\n';
    expected += text;
  }
  page += "</body></html>";
  const std::string whole = GumboExtractor::VisibleText(page);
  EXPECT_EQ(whole.size(), expected.size());
  // Where the two first differ, with a little of each around it (megabytes in all).
  const size_t differs =
      size_t(std::mismatch(whole.begin(), whole.end(), expected.begin(), expected.end()).first -
             whole.begin());
  const size_t from = differs > 60 ? differs - 60 : 0;
  EXPECT_EQ(differs, whole.size()) << whole.substr(from, 120) << "\n----\n"
                                   << expected.substr(from, 120);
  EXPECT_EQ(whole.find("nottext"), std::string::npos);
  EXPECT_EQ(whole.find("hidden"), std::string::npos);
}

// A long page without a single block element is cut where white space comes before a tag, so
// that no word is split and every word is read once.
TEST(GumboExtractorTest, ALongParagraphOfInlineMarkupKeepsEveryWordWhole) {
  std::string page = "<html><body><p>";
  size_t units = 0;
  for (; page.size() < (size_t(4) << 20); ++units) page += "lorem <b>ip</b>sum <i>do</i>lor ";
  page += "lastword</p></body></html>";
  const std::string text = GumboExtractor::VisibleText(page);
  std::map<std::string, size_t> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", at), text.size());
    if (end > at) ++words[text.substr(at, end - at)];
    at = end + 1;
  }
  const std::map<std::string, size_t> expected = {
      {"lorem", units}, {"ipsum", units}, {"dolor", units}, {"lastword", 1}};
  EXPECT_EQ(words, expected);
}

}  // namespace
