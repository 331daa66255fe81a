// Excel and PowerPoint 97-2003 files through catdoc's xls2csv and catppt, taken by the
// importers with their summary information; damaged files, a huge output and programs
// that hang or crash end within their bounds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/MDImporterExtractor.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/TempFolder.h"

namespace {

// A file that CanExtract refuses (taken is false) is kept apart from one whose extraction fails
// (ok is false). The content is held twice: in UTF-16, because the content bound counts code
// units, and in UTF-8 for comparison with the literals.
struct Result {
  bool taken = false, ok = false;
  QVItemType itemType = kQVItemTypeOther;
  std::u16string content;
  std::string text, title, people, spotlight;
};

// The caller passes the extractor in, so that programs set with SetOfficePrograms apply here, one
// extractor can read several files in turn, and another thread can abort it during the call. When
// the file is refused, the other fields keep their defaults.
Result Extract(MDImporterExtractor& extractor, const std::string& path) {
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = info.GetExtension();
  // Only ASCII is lowered, because std::tolower is undefined for most values above the unsigned
  // char range. "XLT" becomes "xlt"; other code units are copied unchanged.
  for (char16_t c : mt.extension) mt.lowerExtension += c < 0x80 ? char16_t(std::tolower(int(c))) : c;
  Result r;
  r.taken = extractor.CanExtract(info, mt, r.itemType, nullptr);
  if (!r.taken) return r;
  std::u16string title, people, keywords, other, spotlight, tags, displayName;
  long date = 0;
  bool relaunch = false;
  std::string reason;
  r.ok = extractor.ExtractDocument(info, mt, r.content, title, people, keywords, other, spotlight, tags, date,
                                   displayName, relaunch, reason);
  r.text = CUTFConverter::ToUTF8(r.content);
  r.title = CUTFConverter::ToUTF8(title);
  r.people = CUTFConverter::ToUTF8(people);
  r.spotlight = CUTFConverter::ToUTF8(spotlight);
  return r;
}

// Writes a script that can stand in for a converter program. It needs the execute permission to be
// started by its path, and it must be used while the folder still exists.
std::string Executable(testsupport::TempFolder& folder, const std::string& name, const std::string& script) {
  const std::string path = folder.WriteFile(name, script);
  chmod(path.c_str(), 0755);
  return path;
}

TEST(LegacyOfficeTextTest, WorkbooksAndPresentationsGiveTheirTextAndProperties) {
  testsupport::TempFolder folder;
  MDImporterExtractor extractor;
  const std::string xls = testsupport::XlsOf("Budget Title", "Bob Sheetauthor", {"xlsword Café", "second row"});
  const std::string ppt = testsupport::PptOf("Deck Title", "Pat Slideauthor", {"first pptword slide", "Café slide"});
  struct Case {
    const char* name;
    // A reference, since several cases share one workbook or presentation; xls and ppt must
    // outlive the array.
    const std::string& bytes;
    QVItemType kind;
    const char *text, *title, *people;
  };
  const Case cases[] = {
      {"budget.xls", xls, kQVItemTypeSpreadsheet, "xlsword Café\t4711\nsecond row\t4712", "Budget Title",
       "Bob Sheetauthor"},
      {"form.XLT", xls, kQVItemTypeSpreadsheet, "xlsword Café\t4711", "Budget Title", "Bob Sheetauthor"},
      {"deck.ppt", ppt, kQVItemTypePresentation, "first pptword slide\n\nCafé slide", "Deck Title", "Pat Slideauthor"},
      {"show.pps", ppt, kQVItemTypePresentation, "first pptword slide", "Deck Title", "Pat Slideauthor"},
      {"template.pot", ppt, kQVItemTypePresentation, "Café slide", "Deck Title", "Pat Slideauthor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Extract(extractor, folder.WriteFile(c.name, c.bytes));
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(r.itemType, c.kind);
    EXPECT_TRUE(r.ok);
    // A search rather than an exact comparison, so a case may name just part of the text, as the
    // template does with its second slide.
    EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.people, c.people);
    EXPECT_NE(r.spotlight.find(std::string("kMDItemAuthors＝") + c.people), std::string::npos) << r.spotlight;
  }
  // Neither program runs for the other formats the importers take.
  Result image = Extract(extractor, folder.WriteFile("photo.jpg", testsupport::TinyJpeg()));
  EXPECT_EQ(image.itemType, kQVItemTypeImage);
  EXPECT_EQ(image.text, "");
}

TEST(LegacyOfficeTextTest, DamagedFilesGiveNoTextAndTheNextFileStillExtracts) {
  testsupport::TempFolder folder;
  MDImporterExtractor extractor;
  const std::string xls = testsupport::XlsOf("T", "A", {"xlsgoodword"});
  const std::string ppt = testsupport::PptOf("T", "A", {"pptgoodword"});
  std::string hostileCount = xls;  // shared strings that claim two thousand million entries
  // The length is given because the pattern contains a zero byte; a plain literal would end after
  // FC.
  const size_t sst = hostileCount.find(std::string("\xFC\x00", 2));
  // Must stop the test here: with npos, sst + 8 would wrap round to 7 and the replacement would
  // overwrite the start of the file instead.
  ASSERT_NE(sst, std::string::npos);
  // The record starts with a 2-byte type, a 2-byte length and a 4-byte total, so the count of
  // distinct strings is at offset 8. The bytes are little-endian: 0x7FFFFFFF, or 2147483647.
  // Replacing four bytes with four leaves later offsets as they were.
  hostileCount.replace(sst + 8, 4, "\xFF\xFF\xFF\x7F", 4);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut.xls", xls.substr(0, 1000)},        {"cut.ppt", ppt.substr(0, 1000)},
      {"headless.xls", xls.substr(0, 1600)},   {"headless.ppt", ppt.substr(0, 1600)},
      {"plain.xls", "plain text, no workbook"}, {"plain.ppt", "plain text, no slides"},
      {"empty.xls", ""},                        {"count.xls", hostileCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result bad = Extract(extractor, folder.WriteFile(c.name, c.bytes));
    // Damaged and even empty files are still accepted by CanExtract; the failure has to come from
    // ExtractDocument.
    EXPECT_TRUE(bad.taken);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, "");
    // The same extractor reads the next good file.
    const bool workbook = std::string(c.name).ends_with(".xls");
    // The good file is of the same kind as the damaged one, so the same converter has to work
    // again straight afterwards.
    Result good = Extract(extractor, folder.WriteFile(workbook ? "good.xls" : "good.ppt", workbook ? xls : ppt));
    EXPECT_TRUE(good.ok);
    EXPECT_NE(good.text.find(workbook ? "xlsgoodword" : "pptgoodword"), std::string::npos) << good.text;
  }
}

TEST(LegacyOfficeTextTest, ProgramsThatHangCrashOrWriteWithoutEndStopAtTheirBounds) {
  testsupport::TempFolder folder;
  const std::string xls = folder.WriteFile("sheet.xls", testsupport::XlsOf("Kept Title", "", {"x"}));
  const std::string ppt = folder.WriteFile("deck.ppt", testsupport::PptOf("", "", {"pptword"}));
  MDImporterExtractor extractor;

  // A program that hangs is killed at its time limit; the properties still count.
  extractor.SetOfficePrograms(Executable(folder, "hang", "#!/bin/sh\necho partial\nexec sleep 30\n"), "catppt", 0.5);
  const auto start = std::chrono::steady_clock::now();
  Result hung = Extract(extractor, xls);
  // The script would sleep for 30 seconds and the limit is 0.5, so 10 leaves room for a slow
  // machine but still fails if the sleep is waited out.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_FALSE(hung.ok);
  // The script printed "partial" before it hung, and that must not appear as text.
  EXPECT_EQ(hung.text, "");
  EXPECT_EQ(hung.title, "Kept Title");
  // The presentation program still runs.
  EXPECT_NE(Extract(extractor, ppt).text.find("pptword"), std::string::npos);

  // A program that crashes after some output: its output does not count; nor does one that
  // is not there.
  extractor.SetOfficePrograms("xls2csv", Executable(folder, "crash", "#!/bin/sh\necho half a text\nkill -SEGV $$\n"), 5);
  Result crashed = Extract(extractor, ppt);
  EXPECT_FALSE(crashed.ok);
  EXPECT_EQ(crashed.text, "");
  extractor.SetOfficePrograms(folder.Join("no-such-program"), folder.Join("no-such-program"), 5);
  EXPECT_FALSE(Extract(extractor, xls).ok);
  EXPECT_FALSE(Extract(extractor, ppt).ok);

  // Output without end is cut at the output bound (64 MiB), and what was read is kept up to
  // the content bound of every extractor (16 Mi code units).
  extractor.SetOfficePrograms(Executable(folder, "endless", "#!/bin/sh\nexec yes endlessword\n"), "catppt", 60);
  // Here the output bound ends the program, not the 60-second limit, and unlike a hang or crash
  // this counts as success. The output is ASCII, one code unit per byte, so 64 MiB read is cut
  // again to 16777216 units.
  Result huge = Extract(extractor, xls);
  EXPECT_TRUE(huge.ok);
  EXPECT_EQ(huge.content.size(), size_t(16) << 20);
  EXPECT_EQ(huge.content.substr(0, 12), u"endlessword\n");
}

TEST(LegacyOfficeTextTest, AbortEndsARunningProgram) {
  testsupport::TempFolder folder;
  MDImporterExtractor extractor;
  extractor.SetOfficePrograms(Executable(folder, "hang", "#!/bin/sh\nexec sleep 30\n"), "catppt", 30);
  const std::string xls = folder.WriteFile("sheet.xls", testsupport::XlsOf("", "", {"x"}));
  // The pause gives Extract time to start the program before the abort arrives from this second
  // thread. The program's own limit is 30 seconds, so finishing within 10 shows that the abort
  // ended it.
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    extractor.AbortHandler();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Extract(extractor, xls).ok);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  // A std::thread destroyed while joinable terminates the process, so the checks above are EXPECT,
  // which does not return early. The join also keeps the extractor alive until the thread has
  // finished with it.
  aborter.join();
}

}  // namespace
