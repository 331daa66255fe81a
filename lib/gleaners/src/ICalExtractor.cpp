#include "gleaners/ICalExtractor.h"

ICalExtractor::ICalExtractor() : BasicExtractor("ICal") {}

bool ICalExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sCalendars[] = {"ics", "ifb", "icalendar", nullptr};
  static const char* const sContacts[] = {"vcf", "vcard", nullptr};
  if (!TakesExtension(metaType, sCalendars, kQVItemTypeCalendar, itemType))
    TakesExtension(metaType, sContacts, kQVItemTypeContact, itemType);
  return false;  // classification only until the extraction is available
}

bool ICalExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
