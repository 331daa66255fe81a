#include "gleaners/ThunderbirdExtractor.h"

#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/UTF16Helpers.h"

ThunderbirdExtractor::ThunderbirdExtractor() : BasicExtractor("Thunderbird") {}

bool ThunderbirdExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                                      QVItemType& itemType, CFile*) {
  if (!metaType.lowerExtension.empty()) return false;
  std::u16string path = ToLowerCopy(file.GetFullPath());
  if (path.find(u"/thunderbird/") == std::u16string::npos) return false;
  try {
    if (file.IsFolder()) return false;
  } catch (...) {
    return false;
  }
  itemType = kQVItemTypeMailbox;
  return false;  // classification only until the extraction is available
}

bool ThunderbirdExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&,
                                           std::u16string&, std::u16string&, std::u16string&,
                                           std::u16string&, std::u16string&, std::u16string&, long&,
                                           std::u16string&, bool&, std::string&) {
  return false;
}
