#include "gleaners/MailCore2Extractor.h"

MailCore2Extractor::MailCore2Extractor() : BasicExtractor("MailCore2") {}

bool MailCore2Extractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sMessages[] = {"eml", "emlx", "mime", "olk15message", "olk15msgsource", nullptr};
  static const char* const sMailboxes[] = {"mbox", nullptr};
  if (!TakesExtension(metaType, sMessages, kQVItemTypeMail, itemType))
    TakesExtension(metaType, sMailboxes, kQVItemTypeMailbox, itemType);
  return false;  // classification only until the extraction is available
}

bool MailCore2Extractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
