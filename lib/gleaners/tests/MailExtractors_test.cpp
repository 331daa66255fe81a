// Mail through GMime: messages with their headers, charsets and parts, Apple Mail's .emlx,
// mailboxes of several messages (one damaged), and Thunderbird folders.
#include "gleaners/MailCore2Extractor.h"
#include "gleaners/ThunderbirdExtractor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

struct Result {
  bool taken = false, ok = false;
  std::string content, title, people, spotlight;
  long date = 0;
};

// Takes the base class so that the mail and the Thunderbird extractor go through the same steps. A
// refused file returns early with `ok` false. Keywords and the other text are extracted too, but
// not kept in the result.
Result Extract(BasicExtractor& extractor, const std::string& path) {
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = info.GetExtension();
  QVItemType itemType = kQVItemTypeOther;
  Result r;
  r.taken = extractor.CanExtract(info, mt, itemType, nullptr);
  if (!r.taken) return r;
  std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
  bool relaunch = false;
  std::string reason;
  r.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                   r.date, displayName, relaunch, reason);
  r.content = CUTFConverter::ToUTF8(content);
  r.title = CUTFConverter::ToUTF8(title);
  r.people = CUTFConverter::ToUTF8(people);
  r.spotlight = CUTFConverter::ToUTF8(spotlight);
  return r;
}

// The outer multipart holds a plain/HTML pair, itself a multipart, and then an attachment. The
// accented letters arrive in different ways: as ISO-8859-1 in the sender's name, as base64 UTF-8
// in the subject and as quoted-printable ISO-8859-1 in the body. A reader that applied one charset
// to the whole message would get at least one of them wrong.
const std::string kMessage =
    "From: =?ISO-8859-1?Q?Ren=E9e_Dupr=E9?= <renee@example.com>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: =?UTF-8?B?UXVhcnRlcmx5IHLDqXN1bcOp?=\r\n"
    "Date: Tue, 15 Jun 2021 10:00:00 +0200\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
    "--alt\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
    "The caf=E9 figures mailword are in.\r\n"
    "--alt\r\n"
    "Content-Type: text/html; charset=utf-8\r\n\r\n"
    "<p>htmlonlyword</p>\r\n"
    "--alt--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf; name=\"budget-2021.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"budget-2021.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\n"
    "JVBERi0xLjQK\r\n"
    "--outer--\r\n";

TEST(MailExtractorsTest, MessageHeadersCharsetsAndParts) {
  testsupport::TempFolder folder;
  MailCore2Extractor extractor;
  Result r = Extract(extractor, folder.WriteFile("m.eml", kMessage));
  ASSERT_TRUE(r.taken);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.title, "Quarterly résumé");
  EXPECT_NE(r.people.find("Renée Dupré"), std::string::npos) << r.people;
  EXPECT_NE(r.people.find("Bob Stone"), std::string::npos) << r.people;
  EXPECT_NE(r.content.find("The café figures mailword are in."), std::string::npos) << r.content;
  EXPECT_EQ(r.content.find("htmlonlyword"), std::string::npos);  // the plain alternative wins
  // The attachment is expected to add its file name to the content, so a search for the name finds
  // the message.
  EXPECT_NE(r.content.find("budget-2021.pdf"), std::string::npos);
  // The zone offset counts: 10:00 at +0200 is 08:00 UTC, which is 1623715200 for the start of the
  // day plus 28800 seconds.
  EXPECT_EQ(r.date, 1623744000);
  EXPECT_NE(r.spotlight.find("kMDItemTitle＝Quarterly résumé"), std::string::npos);

  // Apple Mail: the byte count, the message, then a property list that is not text.
  const std::string emlx = std::to_string(kMessage.size()) + "\n" + kMessage +
                           "<?xml version=\"1.0\"?><plist><dict><key>flags</key><integer>8590195713"
                           "</integer></dict></plist>\n";
  // The leading count is in bytes, line ends included, and marks where the message stops. The long
  // number in the property list stands after that point, so finding it in the content would mean
  // that the trailer was read as mail.
  Result apple = Extract(extractor, folder.WriteFile("1234.emlx", emlx));
  ASSERT_TRUE(apple.ok);
  EXPECT_EQ(apple.title, "Quarterly résumé");
  EXPECT_EQ(apple.content.find("8590195713"), std::string::npos);

  // An HTML-only message gives its text without the markup.
  Result html = Extract(extractor, folder.WriteFile("h.eml",
      "Subject: News\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><head><style>p{color:red}</style></head><body><p>Hello &amp; htmlword</p><p>caf&eacute;</p>"
      "</body></html>\r\n"));
  ASSERT_TRUE(html.ok);
  // The end of a paragraph becomes a line break, and both entities are decoded to their
  // characters. The style sheet's text must not count as body text, which the next check covers.
  EXPECT_NE(html.content.find("Hello & htmlword\ncafé"), std::string::npos) << html.content;
  EXPECT_EQ(html.content.find("color"), std::string::npos);
}

TEST(MailExtractorsTest, MailboxKeepsEveryMessageAroundADamagedOne) {
  testsupport::TempFolder folder;
  // A line that starts with "From " and has no colon opens each message, apart from the "From:"
  // header below it. The middle message has an encoded subject that is never closed, a boundary
  // that no line uses and a body that is not base64. The third message shows that reading goes on
  // after it.
  const std::string mbox =
      "From alice@example.com Mon Jan  4 10:00:00 2021\n"
      "From: Alice Archer <alice@example.com>\nSubject: First letter\n\nfirstmboxword body\n\n"
      "From broken@example.com Mon Jan  4 11:00:00 2021\n"
      "Subject: =?UTF-8?B?broken\nContent-Type: multipart/mixed; boundary=\"never\"\n"
      "Content-Transfer-Encoding: base64\n\n%%%% not base64 and no boundary\n\n"
      "From carol@example.com Mon Jan  4 12:00:00 2021\n"
      "From: Carol Cole <carol@example.com>\nSubject: Third letter\n\nthirdmboxword body\n";
  MailCore2Extractor extractor;
  Result r = Extract(extractor, folder.WriteFile("archive.mbox", mbox));
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.content.find("firstmboxword"), std::string::npos) << r.content;
  EXPECT_NE(r.content.find("thirdmboxword"), std::string::npos) << r.content;
  // With several messages the subjects are found in the content, since the title stays empty.
  EXPECT_NE(r.content.find("Third letter"), std::string::npos);
  EXPECT_NE(r.people.find("Alice Archer"), std::string::npos);
  EXPECT_NE(r.people.find("Carol Cole"), std::string::npos);
  EXPECT_TRUE(r.title.empty());  // several messages: no one subject names the mailbox

  // Thunderbird keeps the same format in files without an extension.
  ThunderbirdExtractor thunderbird;
  // The three files lie in one folder, so the folder alone does not decide. Inbox is taken without
  // an extension, the index beside it is not, and Notes, which has no extension either, is refused
  // with text that is not mail.
  Result inbox = Extract(thunderbird, folder.WriteFile("home/.thunderbird/x.default/Mail/Local Folders/Inbox", mbox));
  ASSERT_TRUE(inbox.taken);
  ASSERT_TRUE(inbox.ok);
  EXPECT_NE(inbox.content.find("thirdmboxword"), std::string::npos);
  Result summary = Extract(thunderbird, folder.WriteFile("home/.thunderbird/x.default/Mail/Local Folders/Inbox.msf", "// <!-- <mdb:mork"));
  EXPECT_FALSE(summary.taken);
  Result notMail = Extract(thunderbird, folder.WriteFile("home/.thunderbird/x.default/Mail/Local Folders/Notes", "no mail here"));
  EXPECT_FALSE(notMail.taken);

  // An empty mailbox holds no message; a missing file is a clean refusal.
  EXPECT_FALSE(Extract(extractor, folder.WriteFile("empty.mbox", "")).ok);
}

}  // namespace
