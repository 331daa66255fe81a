/*
 * Takes mail files by extension and turns them into text, title, people and a date through
 * MailReader. CanExtract and ExtractDocument both go by the extension, so the first leaves nothing
 * behind that the second needs. AppendMailText fills the caller's fields once reading has
 * succeeded, so a failed read leaves them as they were.
 */
#include "gleaners/MailCore2Extractor.h"

#include "MailExtraction.h"
#include "gleaners/FileSpecCachedInfo.h"

namespace {
const char* const sMessages[] = {"eml", "emlx", "mime", "olk15message", "olk15msgsource", nullptr};
const char* const sMailboxes[] = {"mbox", nullptr};
}  // namespace

MailCore2Extractor::MailCore2Extractor() : BasicExtractor("MailCore2") {}

bool MailCore2Extractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                                    QVItemType& itemType, CFile*) {
  if (TakesExtension(metaType, sMessages, kQVItemTypeMail, itemType)) return true;
  if (!TakesExtension(metaType, sMailboxes, kQVItemTypeMailbox, itemType)) return false;
  try {
    return !file.IsFolder();  // Apple Mail's ".mbox" folders hold message files
  } catch (...) {
    return false;
  }
}

bool MailCore2Extractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType,
                                         std::u16string& content, std::u16string& title,
                                         std::u16string& people, std::u16string&, std::u16string&,
                                         std::u16string& spotlightAttributes, std::u16string&,
                                         long& date, std::u16string&, bool&, std::string&) {
  mAborted = false;
  MailText mail;
  const bool mailbox = metaType.lowerExtension == u"mbox";
  // Both readers throw when the file cannot be opened, and that exception passes to the caller.
  // False means that no message was found or that reading a mailbox was aborted.
  const bool read = mailbox ? MailReader::ReadMailbox(file.GetFullPath8bit(), mail, &mAborted)
                            : MailReader::ReadMessageFile(file.GetFullPath8bit(),
                                                          metaType.lowerExtension == u"emlx", mail,
                                                          &mAborted);
  if (!read) return false;
  AppendMailText(mail, content, title, people, spotlightAttributes, date);
  return true;
}
