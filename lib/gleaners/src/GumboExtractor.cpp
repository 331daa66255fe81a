#include "gleaners/GumboExtractor.h"

GumboExtractor::GumboExtractor() : BasicExtractor("Gumbo") {}

bool GumboExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sHTML[] = {"htm", "html", "xhtml", "shtml", nullptr};
  TakesExtension(metaType, sHTML, kQVItemTypeHTML, itemType);
  return false;  // classification only until the extraction is available
}

bool GumboExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
