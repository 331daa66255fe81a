#include "gleaners/AntiwordExtractor.h"

AntiwordExtractor::AntiwordExtractor() : BasicExtractor("Antiword") {}

bool AntiwordExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sWord[] = {"doc", "dot", nullptr};
  TakesExtension(metaType, sWord, kQVItemTypeWordProcessing, itemType);
  return false;  // classification only until the extraction is available
}

bool AntiwordExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
