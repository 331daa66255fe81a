// Word 97-2003 documents through antiword, with their summary information; damaged files and
// a program that hangs end within their bounds.
#include "gleaners/AntiwordExtractor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/TempFolder.h"

namespace {

struct Result {
  bool ok = false;
  std::string content, title, people, spotlight;
};

// Goes through the same two steps for every file: CanExtract must claim it as a word processing
// document, then ExtractDocument reads it. The damaged files pass the first step too, so their
// refusal has to come from the second. The checks are EXPECT and not ASSERT because ASSERT needs a
// function that returns void.
Result Extract(AntiwordExtractor& extractor, const std::string& path) {
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = info.GetExtension();
  QVItemType itemType = kQVItemTypeOther;
  EXPECT_TRUE(extractor.CanExtract(info, mt, itemType, nullptr));
  EXPECT_EQ(itemType, kQVItemTypeWordProcessing);
  std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
  long date = 0;
  bool relaunch = false;
  std::string reason;
  Result r;
  r.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags, date,
                                   displayName, relaunch, reason);
  r.content = CUTFConverter::ToUTF8(content);
  r.title = CUTFConverter::ToUTF8(title);
  r.people = CUTFConverter::ToUTF8(people);
  r.spotlight = CUTFConverter::ToUTF8(spotlight);
  return r;
}

TEST(AntiwordExtractorTest, TextAndSummaryInformation) {
  testsupport::TempFolder folder;
  AntiwordExtractor extractor;
  // The byte 0xE9 is "é" in Windows-1252 and "\r" ends a paragraph in Word text. The expected
  // "Café" below is UTF-8, so the conversion is checked along with the reading.
  const std::string doc = testsupport::WordDocOf("Hello docword from Caf\xE9 Word.\rSecond paragraph.\r",
                                                 "Word Title", "Wanda Author");
  Result r = Extract(extractor, folder.WriteFile("letter.doc", doc));
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.content.find("Hello docword from Café Word."), std::string::npos) << r.content;
  EXPECT_NE(r.content.find("Second paragraph."), std::string::npos);
  EXPECT_EQ(r.title, "Word Title");
  EXPECT_EQ(r.people, "Wanda Author");
  EXPECT_NE(r.spotlight.find("kMDItemAuthors＝Wanda Author"), std::string::npos);

  // A truncated document and one that is no Word file: no text, no exception.
  for (const std::string& bytes : {doc.substr(0, 1500), doc.substr(0, 3000), std::string("plain text, no Word")}) {
    // The same extractor and the same file name serve all three inputs, so a refusal must not
    // depend on a fresh object or path.
    Result bad = Extract(extractor, folder.WriteFile("bad.doc", bytes));
    EXPECT_FALSE(bad.ok);
  }
}

TEST(AntiwordExtractorTest, AProgramThatHangsOrCrashesGivesNoText) {
  testsupport::TempFolder folder;
  // The script prints a word before it hangs, so there is output that must not count. With exec
  // the sleep replaces the shell: ending the started process ends the sleep too, and no child is
  // left holding the output open.
  const std::string program = folder.WriteFile("slowword", "#!/bin/sh\necho partial\nexec sleep 30\n");
  // Without the execute bit the program could not start, and the expectations below would hold
  // without any hang having been ended.
  chmod(program.c_str(), 0755);
  AntiwordExtractor extractor;
  extractor.SetProgram(program, 0.5);
  const auto start = std::chrono::steady_clock::now();
  Result r = Extract(extractor, folder.WriteFile("slow.doc", testsupport::WordDocOf("x\r", "Kept Title", "")));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.title, "Kept Title");  // the properties still count
  // The bound lies well above the 0.5 given to SetProgram, so a slow machine does not fail the
  // test, and well below the 30 seconds of the sleep.
  EXPECT_LT(seconds, 10.0);  // ended, not waited for (30 s)
  // A program that crashes after some output: its output does not count.
  const std::string crashing = folder.WriteFile("crashword", "#!/bin/sh\necho half a text\nkill -SEGV $$\n");
  // The shell sends the signal to itself, so it ends by SIGSEGV and not with an exit status, after
  // its output has been written.
  chmod(crashing.c_str(), 0755);
  extractor.SetProgram(crashing, 5);
  Result crashed = Extract(extractor, folder.WriteFile("crash.doc", testsupport::WordDocOf("x\r", "", "")));
  EXPECT_FALSE(crashed.ok);
  EXPECT_EQ(crashed.content, "");
  // A program that is not there: false.
  extractor.SetProgram(folder.Join("no-such-program"), 5);
  EXPECT_FALSE(Extract(extractor, folder.WriteFile("n.doc", testsupport::WordDocOf("x\r", "", ""))).ok);
}

}  // namespace
