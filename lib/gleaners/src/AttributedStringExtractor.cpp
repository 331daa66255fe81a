#include "gleaners/AttributedStringExtractor.h"

AttributedStringExtractor::AttributedStringExtractor() : BasicExtractor("AttributedString") {}

bool AttributedStringExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sStyled[] = {"rtf", "rtfd", nullptr};
  TakesExtension(metaType, sStyled, kQVItemTypeWordProcessing, itemType);
  return false;  // classification only until the extraction is available
}

bool AttributedStringExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
