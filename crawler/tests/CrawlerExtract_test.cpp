// "Extract" through the real QVFileCrawler: one "ExtractorResult" with one "FileContent" per
// command, whatever the file does to the extractors.
#include <gtest/gtest.h>
#include <mxml.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "CrawlerTestClient.h"
#include "WalkTestSupport.h"
#include "quorvalopen/XMLHelper.h"

namespace {

using crawlertest::CommandDocument;
using crawlertest::CrawlerTestClient;
using crawlertest::Tree;
using Names = std::vector<std::string>;

const std::string kEquals = "\xEF\xBC\x9D";  // "＝", between an attribute's key and its value

struct Reply {
  Tree root;
  mxml_node_t* content = nullptr;  // the one "FileContent"
  Names children;                  // element children of the root
  Names fields;                    // element children of the "FileContent", in order

  std::string Field(const char* name) const {
    std::string text;
    XMLHelper::GetString(content, name, text);
    return text;
  }
  bool Has(const char* name) const {
    std::string text;
    return content && XMLHelper::GetString(content, name, text);
  }
};

Names ElementChildren(mxml_node_t* node) {
  Names names;
  for (mxml_node_t* child = node ? mxmlGetFirstChild(node) : nullptr; child;
       child = mxmlGetNextSibling(child))
    if (mxmlGetType(child) == MXML_ELEMENT) names.emplace_back(mxmlGetElement(child));
  return names;
}

// Sends one "Extract" and reads its reply (failing the test when it is not one
// "ExtractorResult" with one "FileContent").
Reply ExtractOne(CrawlerTestClient& client, const std::string& path, int seconds = 60) {
  CommandDocument command;
  command.AddWithPath("Extract", path);
  client.Send(command);
  Reply reply;
  reply.root = client.ReadDocument(seconds);
  if (!reply.root) {
    ADD_FAILURE() << "no reply for " << path;
    return reply;
  }
  EXPECT_STREQ("ExtractorResult", mxmlGetElement(reply.root.get()));
  reply.children = ElementChildren(reply.root.get());
  EXPECT_EQ(Names{"FileContent"}, reply.children);
  reply.content = XMLHelper::GetElement(reply.root.get(), "FileContent");
  reply.fields = ElementChildren(reply.content);
  return reply;
}

const Names kFieldsWithoutDate = {"Path",  "Content",  "Title",       "People",
                                  "Keywords", "OtherMetadata", "SpotlightAttributes", "Tags",
                                  "Language", "DisplayName",   "ExtractDuration"};

TEST(CrawlerExtract, ATextFileGivesOneFileContentWithEveryFieldInOrder) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string text =
      "The quick brown fox jumps over the lazy dog while the children are playing in the "
      "garden and their parents watch them from the kitchen window. Gr\xC3\xBC\xC3\x9F" "e\n";
  const std::string path = client.Folder().WriteFile("notes.txt", text);
  Reply reply = ExtractOne(client, path);
  ASSERT_TRUE(reply.content);
  EXPECT_EQ(kFieldsWithoutDate, reply.fields);
  EXPECT_EQ(path, reply.Field("Path"));
  EXPECT_EQ(text, reply.Field("Content"));
  EXPECT_EQ("en", reply.Field("Language"));
  // The text has two characters of two bytes each: 2 code units fewer than bytes.
  const std::string attributes = reply.Field("SpotlightAttributes");
  EXPECT_NE(std::string::npos,
            attributes.find("kMDItemLogicalSize" + kEquals + std::to_string(text.size())))
      << attributes;
  EXPECT_NE(std::string::npos,
            attributes.find("kMDItemTextContentLength" + kEquals + std::to_string(text.size() - 2)))
      << attributes;
  // The size item comes from the file's metadata, the length item after the extraction.
  EXPECT_LT(attributes.find("kMDItemLogicalSize"), attributes.find("kMDItemTextContentLength"));
  const long long duration = std::stoll(reply.Field("ExtractDuration"));
  EXPECT_GE(duration, 0);
  EXPECT_LT(duration, 10000);
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  // The files log (the crawler log) names each extracted file once.
  EXPECT_NE(std::string::npos, client.LogText().find(path + "\n")) << client.LogText();
}

TEST(CrawlerExtract, AMissingFileIsAnsweredEmptyAndLogged) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string path = client.Folder().Join("missing.txt");
  Reply reply = ExtractOne(client, path);
  ASSERT_TRUE(reply.content);
  EXPECT_EQ(kFieldsWithoutDate, reply.fields);
  EXPECT_EQ(path, reply.Field("Path"));
  for (const char* empty : {"Content", "Title", "People", "Keywords", "OtherMetadata",
                            "SpotlightAttributes", "Tags", "Language", "DisplayName"})
    EXPECT_EQ("", reply.Field(empty)) << empty;
  EXPECT_EQ("0", reply.Field("ExtractDuration"));
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  const std::string log = client.LogText();
  const size_t heading = log.find("Crawler::Extract exception:");
  ASSERT_NE(std::string::npos, heading) << log;
  EXPECT_NE(std::string::npos, log.find("class=Crwl, what=100, when=2, err=0, name=\n", heading))
      << log;
}

TEST(CrawlerExtract, WithoutPathNothingIsAnswered) {
  CrawlerTestClient client;
  client.StartAndGreet();
  CommandDocument odd;
  odd.Add("Extract");
  client.Send(odd);
  // The next reply is that of the next command.
  const std::string path = client.Folder().WriteFile("next.txt", "next one");
  Reply reply = ExtractOne(client, path);
  EXPECT_EQ("next one", reply.Field("Content"));
}

// A walk waits for the extraction: an "Extract" that comes while the walk is paused is
// answered at once, and the walk goes on after "ResumeCrawling".
TEST(CrawlerExtract, IsAnsweredWhileAWalkIsPaused) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = client.Folder().Join("tree");
  walktest::MakeTree(root, {"1.txt", "2.txt"});
  walktest::SendStart(client, {.path = root, .pauseAfter = 1, .onlyExtractable = true});
  EXPECT_EQ("FileReference", client.ReadResultName());
  EXPECT_EQ("CrawlingPaused", client.ReadResultName());
  Reply reply = ExtractOne(client, root + "/2.txt");
  EXPECT_EQ("text of 2.txt\n", reply.Field("Content"));
  walktest::SendCommand(client, "ResumeCrawling");
  EXPECT_EQ("FileReference", client.ReadResultName());
}

// --- Hostile files ---------------------------------------------------------------------------

std::string SmallPDF() {
  const std::string stream = "BT /F1 12 Tf 72 720 Td (Hello from the marmalade page) Tj ET";
  return "%PDF-1.4\n"
         "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
         "4 0 obj << /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
         "\nendstream\nendobj\n"
         "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
         "trailer << /Root 1 0 R >>\n%%EOF\n";
}

std::string TruncatedPDF() {
  const std::string pdf = SmallPDF();
  return pdf.substr(0, pdf.size() / 2);
}

// Nesting that a recursive reader follows to the end of its stack: 100,000 arrays in the
// document information, and a page tree 3,000 levels deep whose every level is one more
// indirect object.
std::string NestedPDF() {
  const int kArrays = 100000;
  const int kLevels = 3000;
  std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  for (int level = 0; level < kLevels; ++level)
    pdf += std::to_string(level + 2) + " 0 obj << /Type /Pages /Kids [" +
           std::to_string(level + 3) + " 0 R] /Count 1 >> endobj\n";
  pdf += std::to_string(kLevels + 2) + " 0 obj << /Type /Page /MediaBox [0 0 612 792] >> endobj\n";
  pdf += std::to_string(kLevels + 3) + " 0 obj << /Title " + std::string(kArrays, '[') +
         std::string(kArrays, ']') + " >> endobj\n";
  pdf += "trailer << /Root 1 0 R /Info " + std::to_string(kLevels + 3) + " 0 R >>\n%%EOF\n";
  return pdf;
}

// 50 MB of markup on one line: words in ever-opening elements, with no line end anywhere.
std::string HugeOneLineHTML() {
  const size_t kBytes = size_t(50) << 20;
  std::string html = "<html><head><title>Huge</title></head><body>";
  html.reserve(kBytes + 64);
  const std::string chunk = "<span>marmalade toast ";
  while (html.size() + chunk.size() < kBytes) html += chunk;
  return html;
}

struct HostileCase {
  const char* label;
  const char* fileName;
  std::string (*bytes)();
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class CrawlerExtractHostile : public ::testing::TestWithParam<HostileCase> {};

// Each file is answered, named in the log, and the crawler extracts the next file as usual
// and ends normally.
TEST_P(CrawlerExtractHostile, IsAnsweredLoggedAndTheCrawlerGoesOn) {
  const HostileCase& c = GetParam();
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string path = client.Folder().WriteFile(c.fileName, c.bytes());
  Reply reply = ExtractOne(client, path, 120);
  ASSERT_TRUE(reply.content);
  EXPECT_EQ(path, reply.Field("Path"));
  const std::string attributes = reply.Field("SpotlightAttributes");
  EXPECT_NE(std::string::npos, attributes.find("kMDItemTextContentLength" + kEquals)) << attributes;

  const std::string next = client.Folder().WriteFile("after.txt", "still extracting");
  EXPECT_EQ("still extracting", ExtractOne(client, next).Field("Content"));
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit(30));
  const std::string log = client.LogText();
  EXPECT_NE(std::string::npos, log.find(path)) << log.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CrawlerExtractHostile,
    ::testing::Values(
        HostileCase{"TruncatedPDF", "cut.pdf", TruncatedPDF},
        HostileCase{"NestedPDF", "nested.pdf", NestedPDF},
        HostileCase{"HugeOneLineHTML", "huge.html", HugeOneLineHTML},
        HostileCase{"BinaryNamedTxt", "binary.txt",
                    [] { return std::string("\x7F" "ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0\x3E\0\xFF\xFE\0\x01", 24); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
