/*
 * Picks out Thunderbird's mailbox files, which carry no extension, and turns them into text for
 * the index. CanExtract tests the extension and the path first and asks MailReader about the
 * content last. ExtractDocument has the mailbox read into a MailText, which AppendMailText spreads
 * over the caller's strings and date.
 */
#include "gleaners/ThunderbirdExtractor.h"

#include "MailExtraction.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/UTF16Helpers.h"

ThunderbirdExtractor::ThunderbirdExtractor() : BasicExtractor("Thunderbird") {}

bool ThunderbirdExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                                      QVItemType& itemType, CFile*) {
  // This also leaves out the .msf summary files that Thunderbird keeps beside its mailboxes.
  if (!metaType.lowerExtension.empty()) return false;
  std::u16string path = ToLowerCopy(file.GetFullPath());
  // "Thunderbird" holds the profiles on macOS, "~/.thunderbird" on Linux.
  if (path.find(u"/thunderbird/") == std::u16string::npos &&
      path.find(u"/.thunderbird/") == std::u16string::npos)
    return false;
  try {
    if (file.IsFolder()) return false;
  } catch (...) {
    // A file whose kind cannot be told is declined rather than failing the caller.
    return false;
  }
  itemType = kQVItemTypeMailbox;
  return MailReader::LooksLikeMailbox(file.GetFullPath8bit());
}

bool ThunderbirdExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&,
                                           std::u16string& content, std::u16string& title,
                                           std::u16string& people, std::u16string&,
                                           std::u16string&, std::u16string& spotlightAttributes,
                                           std::u16string&, long& date, std::u16string&, bool&,
                                           std::string&) {
  // ReadMailbox gets the address of this flag, so an abort of an earlier document must not linger.
  mAborted = false;
  MailText mail;
  if (!MailReader::ReadMailbox(file.GetFullPath8bit(), mail, &mAborted)) return false;
  AppendMailText(mail, content, title, people, spotlightAttributes, date);
  return true;
}
