// The real QVFileExtractor program driven as an indexer's extractor thread drives it.
#include <gtest/gtest.h>
#include <mxml.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ExtractorTestClient.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/CSharedMemory.h"
#include "quorvalopen/XMLHelper.h"

using extractortest::ExtractorTestClient;
using extractortest::FileContent;
using extractortest::Tree;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ListFolder(const std::string& path) {
  std::string names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) names += std::string(entry->d_name) + "\n";
    closedir(dir);
  }
  return names;
}

std::string U8(const std::u16string& text) { return CUTFConverter::ToUTF8(text); }

// Follows one helper from launch to end: port file, greeting, log files, then a normal exit caused
// by closing the greeted connection. The number 3 has to appear in the names of both logs.
TEST(QVFileExtractorTest, LaunchFilesPortAndLogs) {
  ExtractorTestClient client;
  client.Launch(3);
  const std::string result = client.WaitForResult();
  ASSERT_EQ(result.size(), 2u);
  client.Connect();
  client.Greet();
  // The params file named the index folder; it is gone once read.
  EXPECT_FALSE(Exists(client.ParamsPath()));
  EXPECT_TRUE(Exists(client.IndexPath() + "/QuorvalExtractor-3.log"));
  EXPECT_TRUE(Exists(client.IndexPath() + "/QuorvalExtractorFiles-3.log"));
  // No temporary result file is left beside the result file.
  std::string listing = ListFolder(client.Folder().Path());
  EXPECT_EQ(listing.find("QuorvalExtractorResultTemp"), std::string::npos) << listing;
  client.CloseConnection();
  EXPECT_EQ(client.WaitForExit(), std::optional<int>(0));
  const std::string log = testsupport::ReadWholeFile(client.IndexPath() + "/QuorvalExtractor-3.log");
  EXPECT_NE(log.find("QVFileExtractor 3 started"), std::string::npos) << log;
  EXPECT_NE(log.find("indexer connection closed"), std::string::npos) << log;
}

TEST(QVFileExtractorTest, ExtractsATextFileIntoSharedMemory) {
  ExtractorTestClient client;
  client.StartAndGreet();
  // These are 33 bytes of UTF-8 but 31 UTF-16 units, because two letters take two bytes each; so
  // the announced size must be 62. The literal is split before the e, which would otherwise be
  // read as part of the hex escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e aus zanzibar\nsecond line\n";
  const std::string path = client.Folder().WriteFile("notes.txt", text);
  FileContent fc = client.ExtractOne(path);

  const std::vector<std::string> order = {"Path", "ContentSharedMem", "ContentSharedMemSize", "Title",
                                          "People", "Keywords", "OtherMetadata", "SpotlightAttributes",
                                          "Tags", "Language", "DisplayName", "ExtractDuration"};
  // The order is compared too, and there is no Date, as plain text carries none.
  EXPECT_EQ(fc.fieldNames, order);
  EXPECT_EQ(fc.Field("Path"), path);
  ASSERT_TRUE(fc.sharedMemoryReadable);
  const std::u16string expected = CUTFConverter::ToUTF16(text);
  EXPECT_EQ(U8(fc.content), text);
  EXPECT_EQ(fc.Field("ContentSharedMemSize"), std::to_string(expected.size() * 2));
  const std::string attributes = fc.Field("SpotlightAttributes");
  // The sign between name and value is the fullwidth equals sign, U+FF1D. The logical size counts
  // the bytes of the file, 33, while the content length below counts UTF-16 units, 31.
  EXPECT_NE(attributes.find("kMDItemLogicalSize\xEF\xBC\x9D" + std::to_string(text.size())), std::string::npos)
      << attributes;
  EXPECT_NE(attributes.find("kMDItemTextContentLength\xEF\xBC\x9D" + std::to_string(expected.size())),
            std::string::npos)
      << attributes;
  // The helper is still running here, so its line must have reached the file by the time the reply
  // was read.
  const std::string filesLog = testsupport::ReadWholeFile(client.IndexPath() + "/QuorvalExtractorFiles-1.log");
  EXPECT_NE(filesLog.find(path), std::string::npos) << filesLog;
}

// Documents of each kind through the real program; "Date" only when the document has one.
struct KindCase {
  const char* name;
  const char* fileName;
  std::string bytes;
  const char* word;   // in the content
  const char* title;
  bool hasDate;
};

// A PDF whose cross-reference table is left out: the reader rebuilds it, as it must for the
// many damaged files in the wild.
std::string SmallPDF() {
  // The stream is kept apart so that the Length entry below can be its true size. The title and
  // date of object 6 are reached through Info in the trailer, and the Pdf case expects both.
  const std::string stream = "BT /F1 12 Tf 72 720 Td (Hello from the marmalade page) Tj ET";
  return "%PDF-1.4\n"
         "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
         "4 0 obj << /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
         "\nendstream\nendobj\n"
         "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
         "6 0 obj << /Title (Marmalade Notes) /CreationDate (D:20230405060708Z) >> endobj\n"
         "trailer << /Root 1 0 R /Info 6 0 R >>\n%%EOF\n";
}

class QVFileExtractorKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(QVFileExtractorKindTest, ContentAndTitle) {
  ExtractorTestClient client;
  client.StartAndGreet();
  const KindCase& c = GetParam();
  const std::string path = client.Folder().WriteFile(c.fileName, c.bytes);
  FileContent fc = client.ExtractOne(path);
  EXPECT_NE(U8(fc.content).find(c.word), std::string::npos) << U8(fc.content);
  EXPECT_EQ(fc.Field("Title"), c.title);
  // Checked both ways: a page that states no date must not get the file's modification time as its
  // Date.
  EXPECT_EQ(fc.Has("Date"), c.hasDate);
}

// In the first case FC, E8, FB and E9 are windows-1252 letters and are expected back as UTF-8, so
// FC in the title becomes C3 BC. That works only if the helper decodes the page as windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QVFileExtractorKindTest,
    ::testing::Values(
        KindCase{"Html1252", "page.html",
                 "<html><head><meta charset=\"windows-1252\"><title>Men\xFC</title></head>"
                 "<body><p>cr\xE8me br\xFBl\xE9" "e</p><script>hiddenword()</script></body></html>",
                 "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "Men\xC3\xBC", false},
        KindCase{"Pdf", "notes.pdf", SmallPDF(), "marmalade", "Marmalade Notes", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The Html1252 page has a script too, but that test looks only for what must be present; here the
// script's word must be absent.
TEST(QVFileExtractorTest, ScriptTextIsNotContent) {
  ExtractorTestClient client;
  client.StartAndGreet();
  const std::string path = client.Folder().WriteFile(
      "s.html", "<html><body><p>shown</p><script>hiddenword()</script></body></html>");
  FileContent fc = client.ExtractOne(path);
  EXPECT_EQ(U8(fc.content).find("hiddenword"), std::string::npos);
}

// Hostile or odd files: each gets its one "FileContent" and the helper serves on.
struct HostileCase {
  const char* name;
  const char* fileName;  // "" for a path that does not exist
  std::string bytes;
  bool pipe = false;  // the file is replaced by a named pipe nobody writes to
};

// The first third ends inside the page object, before the content stream and the trailer.
std::string TruncatedPDF() {
  const std::string pdf = SmallPDF();
  return pdf.substr(0, pdf.size() / 3);
}

class QVFileExtractorHostileTest : public ::testing::TestWithParam<HostileCase> {};

// The second extraction uses the same connection and process, so a crash, a hang or a closed
// connection caused by the first file fails the test. Even a missing file must be answered with
// its path and attributes.
TEST_P(QVFileExtractorHostileTest, AnsweredAndServesOn) {
  ExtractorTestClient client;
  client.StartAndGreet();
  const HostileCase& c = GetParam();
  const std::string path = *c.fileName ? client.Folder().WriteFile(c.fileName, c.bytes)
                                       : client.Folder().Join("missing.txt");
  if (c.pipe) {
    // mkfifo fails on a name that exists, so the file just written is removed first. Opening a
    // pipe for reading normally blocks until a writer comes, so a helper that simply opened it
    // would never answer.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  }
  FileContent fc = client.ExtractOne(path);
  EXPECT_EQ(fc.Field("Path"), path);
  EXPECT_TRUE(fc.Has("SpotlightAttributes"));
  // The next command is served as usual.
  const std::string next = client.Folder().WriteFile("after.txt", "still alive");
  EXPECT_EQ(U8(client.ExtractOne(next).content), "still alive");
}

// The explicit length 11 keeps the zero bytes, the first of which would otherwise end the string.
// The 100000 brackets open tags that never close, and the empty file name of Missing selects the
// path that is not created.
INSTANTIATE_TEST_SUITE_P(
    Files, QVFileExtractorHostileTest,
    ::testing::Values(HostileCase{"TruncatedPDF", "cut.pdf", TruncatedPDF()},
                      HostileCase{"BinaryTxt", "binary.txt", std::string("\x7F" "ELF\0\0\x01\x02\xFF\xFE\0", 11)},
                      HostileCase{"EmptyFile", "empty.txt", ""},
                      HostileCase{"GarbageHtml", "g.html", std::string(100000, '<')},
                      HostileCase{"Missing", "", ""},
                      HostileCase{"PipeInPlaceOfAFile", "pipe.txt", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVFileExtractorTest, BinaryTxtHasNoSharedMemory) {
  ExtractorTestClient client;
  client.StartAndGreet();
  // Five control bytes count as no text: no block is named and the content length is 0.
  const std::string path = client.Folder().WriteFile("bin.txt", std::string("\0\0\x01\x02\x03", 5));
  FileContent fc = client.ExtractOne(path);
  EXPECT_FALSE(fc.Has("ContentSharedMem"));
  EXPECT_NE(fc.Field("SpotlightAttributes").find("kMDItemTextContentLength\xEF\xBC\x9D" "0"), std::string::npos);
}

TEST(QVFileExtractorTest, SeveralExtractsAndOddCommands) {
  ExtractorTestClient client;
  client.StartAndGreet();
  const std::string a = client.Folder().WriteFile("a.txt", "alpha");
  const std::string b = client.Folder().WriteFile("b.txt", "beta");
  client.SendExtract({a, b});
  Tree result = client.ReadDocument();
  ASSERT_TRUE(result);
  // One command gets one result, with a FileContent for each path in the order asked.
  ASSERT_EQ(ExtractorTestClient::ChildNames(result.get()), (std::vector<std::string>{"FileContent", "FileContent"}));
  mxml_node_t* first = XMLHelper::GetElement(result.get(), "FileContent");
  EXPECT_EQ(U8(ExtractorTestClient::ReadFileContent(first).content), "alpha");
  EXPECT_EQ(U8(ExtractorTestClient::ReadFileContent(XMLHelper::GetNextTwinElement(first)).content), "beta");

  // An "Extract" without "Path", an unknown command, a line that announces no document and
  // a damaged document each get an empty result (or none for the line), never an end.
  Tree odd(mxmlNewElement(MXML_NO_PARENT, "ExtractorCommand"));
  // Both children sit in one command, which is answered once, with no child at all.
  mxmlNewElement(odd.get(), "Extract");
  mxmlNewElement(odd.get(), "Frobnicate");
  client.Send(odd.get());
  result = client.ReadDocument();
  ASSERT_TRUE(result);
  EXPECT_TRUE(ExtractorTestClient::ChildNames(result.get()).empty());

  // This line gets no answer, so the next document read belongs to the damaged one. Its body has
  // nine bytes, the number its header gives, so only the markup is broken and the helper stays in
  // step with the stream.
  client.SendLine("this is no header");
  client.SendRaw("QVXML/1 0 9 9\n<a><b></a");
  result = client.ReadDocument();
  ASSERT_TRUE(result);
  EXPECT_STREQ(mxmlGetElement(result.get()), "ExtractorResult");
  EXPECT_TRUE(ExtractorTestClient::ChildNames(result.get()).empty());

  // A surplus reply to one of the odd inputs would be read here in place of the real one and fail
  // the test.
  EXPECT_EQ(U8(client.ExtractOne(a).content), "alpha");
}

// Greetings other than the exact line are refused: the connection is closed and the helper
// waits for the right peer.
class QVFileExtractorGreetingTest : public ::testing::TestWithParam<const char*> {};

// Greet is left out at first, so that the line under test is the first one the helper sees. The
// second Connect reads the same port from the result file, so the helper must go on listening
// there after the refusal.
TEST_P(QVFileExtractorGreetingTest, WrongGreetingRefused) {
  ExtractorTestClient client;
  client.Launch();
  client.Connect();
  client.SendLine(GetParam());
  EXPECT_EQ(client.ReadLine(15), std::nullopt);
  EXPECT_TRUE(client.IsRunning());
  client.Connect();
  client.Greet();
  const std::string path = client.Folder().WriteFile("ok.txt", "greeted");
  EXPECT_EQ(U8(client.ExtractOne(path).content), "greeted");
}

// The first two differ from the right line only by a trailing space and by letter case, so the
// comparison must be exact.
INSTANTIATE_TEST_SUITE_P(Greetings, QVFileExtractorGreetingTest,
                         ::testing::Values("Hello Quorval FileExtractor ", "hello quorval fileextractor",
                                           "Hello Quorval FileCrawler", "GET / HTTP/1.0", ""));

TEST(QVFileExtractorTest, AnnouncesItsExitAfterItsShareOfFiles) {
  ExtractorTestClient client;
  // The environment entry lowers the limit to 2 files. The first command stays below it; the
  // second reaches it and gets ExtractorWillExit after its file, in the same result.
  client.StartAndGreet({"QUORVAL_EXTRACTOR_FILE_LIMIT=2"});
  const std::string path = client.Folder().WriteFile("t.txt", "text");
  client.SendExtract({path});
  Tree first = client.ReadDocument();
  ASSERT_TRUE(first);
  EXPECT_EQ(ExtractorTestClient::ChildNames(first.get()), std::vector<std::string>{"FileContent"});
  client.SendExtract({path});
  Tree second = client.ReadDocument();
  ASSERT_TRUE(second);
  EXPECT_EQ(ExtractorTestClient::ChildNames(second.get()),
            (std::vector<std::string>{"FileContent", "ExtractorWillExit"}));
  // The client has not closed the connection, so the helper ends by itself. The wait must come
  // before the block is looked up, since blocks go as the helper ends.
  EXPECT_EQ(client.WaitForExit(), std::optional<int>(0));
  // The block of the last result is removed with the helper.
  std::string name;
  ASSERT_TRUE(XMLHelper::GetString(XMLHelper::GetElement(first.get(), "FileContent"), "ContentSharedMem", name));
  CSharedMemory block;
  EXPECT_ANY_THROW(block.OpenExisting(name, true));
}

TEST(QVFileExtractorTest, SigtermEndsWithStatusZero) {
  ExtractorTestClient client;
  client.StartAndGreet();
  ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
  // WaitForExit gives nullopt for a process killed by a signal, so 0 shows that SIGTERM was
  // handled and led to a normal end.
  EXPECT_EQ(client.WaitForExit(), std::optional<int>(0));
}

TEST(QVFileExtractorTest, WrongArgumentsExitWithUsage) {
  CFileSpec program(std::string(QUORVAL_BIN_DIR) + "/QVFileExtractor");
  // One argument is passed instead of three. The quotes keep a path with spaces whole in the
  // shell; system returns a wait status, from which the exit code is then taken.
  const std::string command = "'" + program.GetFullPath() + "' onlyone 2>/dev/null";
  const int status = system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace

namespace {

// The language of a document is told from its text, and for a short one with its title.
struct LanguageCase {
  const char* name;
  const char* fileName;
  std::string bytes;
  const char* language;
};

class QVFileExtractorLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(QVFileExtractorLanguageTest, Identified) {
  ExtractorTestClient client;
  client.StartAndGreet();
  const std::string path = client.Folder().WriteFile(GetParam().fileName, GetParam().bytes);
  EXPECT_EQ(client.ExtractOne(path).Field("Language"), GetParam().language);
}

// Literals are split after a hex escape where the next letter is itself a hex digit, as the b
// after BC. For the empty file the language may be empty or the field absent, since Field gives
// the same for both.
INSTANTIATE_TEST_SUITE_P(
    Texts, QVFileExtractorLanguageTest,
    ::testing::Values(
        LanguageCase{"English", "en.txt",
                     "The quick brown fox jumps over the lazy dog while the children are playing in "
                     "the garden and their parents are watching them from the kitchen window.",
                     "en"},
        LanguageCase{"German", "de.txt",
                     "Der schnelle braune Fuchs springt \xC3\xBC" "ber den faulen Hund, w\xC3\xA4hrend die "
                     "Kinder im Garten spielen und ihre Eltern sie vom K\xC3\xBC" "chenfenster aus beobachten.",
                     "de"},
        LanguageCase{"Empty", "empty.txt", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
