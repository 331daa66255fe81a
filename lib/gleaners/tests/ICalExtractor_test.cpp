/*
 * Writes small calendar and contact files to a temporary folder, runs ICalExtractor over them and
 * compares the extracted fields exactly. Extract calls ExtractDocument directly with an empty
 * MetaType, so the parsing tests do not depend on a file extension. CanExtract, which does go by
 * the extension, has its own test at the end.
 */
#include "gleaners/ICalExtractor.h"

#include <gtest/gtest.h>

#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

struct Result {
  bool ok = false;
  std::u16string content, title, people, keywords;
  long date = 0;
};

Result Extract(const std::string& path) {
  ICalExtractor extractor;
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  Result r;
  std::u16string other, spotlight, tags, displayName;
  bool relaunch = false;
  std::string reason;
  r.ok = extractor.ExtractDocument(info, mt, r.content, r.title, r.people, r.keywords, other, spotlight,
                                   tags, r.date, displayName, relaunch, reason);
  return r;
}

TEST(ICalExtractorTest, Calendar) {
  testsupport::TempFolder folder;
  // The DESCRIPTION value is folded: a line break followed by one space is removed, so "of" and
  // "fice." join to "office.". The escapes \, and \n become a comma and a line break.
  std::string path = folder.WriteFile("team.ics",
                                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                                      "BEGIN:VEVENT\r\n"
                                      "DTSTART:20190704T130509Z\r\n"
                                      "SUMMARY:Budget review\\, Q3\r\n"
                                      "DESCRIPTION:Bring the figures\\nand the plan for the new of\r\n"
                                      " fice.\r\n"
                                      "LOCATION:Room 4\r\n"
                                      "ORGANIZER;CN=\"Ann Lee\":mailto:ann@example.com\r\n"
                                      "ATTENDEE;ROLE=REQ-PARTICIPANT:MAILTO:bob@example.com\r\n"
                                      "CATEGORIES:Work,Finance\r\n"
                                      "END:VEVENT\r\nEND:VCALENDAR\r\n");
  Result r = Extract(path);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.title, u"Budget review, Q3");
  EXPECT_EQ(r.content, u"Budget review, Q3\nBring the figures\nand the plan for the new office.\nRoom 4");
  // The organizer has a CN, which is taken without its quotes. The attendee has none, so the
  // address stands in, with the capital MAILTO: removed.
  EXPECT_EQ(r.people, u"Ann Lee‖ↂ‖bob@example.com");
  EXPECT_EQ(r.keywords, u"Work‖ↂ‖Finance");
  // 2019-07-04 13:05:09 UTC: 18081 days * 86400 + 47109 seconds.
  EXPECT_EQ(r.date, 1562245509);
}

TEST(ICalExtractorTest, Contact) {
  testsupport::TempFolder folder;
  std::string path = folder.WriteFile("ann.vcf",
                                      "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nFN:Ann Lee\n"
                                      "ORG:Example Ltd;Accounts\nEMAIL;TYPE=work:ann@example.com\n"
                                      "ADR;TYPE=home:;;1 Main St;Springfield;;12345;\nEND:VCARD\n");
  Result r = Extract(path);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.title, u"Ann Lee");
  EXPECT_EQ(r.people, u"Ann Lee");
  // Semicolons between components become spaces and empty components still count, so "Lee;Ann;;;"
  // ends in three spaces.
  EXPECT_EQ(r.content, u"Lee Ann   \nAnn Lee\nExample Ltd Accounts\nann@example.com\n  1 Main St Springfield  12345 ");
  EXPECT_EQ(r.date, 0);
}

TEST(ICalExtractorTest, NotACalendar) {
  testsupport::TempFolder folder;
  const std::pair<const char*, std::string> cases[] = {
      {"plain.ics", "just some text\n"},
      {"binary.vcf", std::string("\0\1\2BEGIN:VCARD", 13)},
      {"empty.ics", ""},
  };
  // An empty file must fail as well, rather than succeed with empty text.
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(Extract(folder.WriteFile(name, bytes)).ok) << name;
}

TEST(ICalExtractorTest, TakesCalendarsAndContacts) {
  testsupport::TempFolder folder;
  ICalExtractor extractor;
  const std::pair<const char16_t*, QVItemType> cases[] = {
      {u"ics", kQVItemTypeCalendar}, {u"vcf", kQVItemTypeContact}, {u"txt", kQVItemTypeOther}};
  for (const auto& [extension, kind] : cases) {
    // The file has the same name and content in every round, so only lowerExtension can decide the
    // answer.
    FileSpecCachedInfo info{CFileSpec(folder.WriteFile("x", "x"))};
    BasicExtractor::MetaType mt;
    mt.lowerExtension = extension;
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), kind != kQVItemTypeOther);
    // A refused extension must leave the type at kQVItemTypeOther.
    EXPECT_EQ(itemType, kind);
  }
}

}  // namespace
