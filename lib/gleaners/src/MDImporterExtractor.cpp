#include "gleaners/MDImporterExtractor.h"

#include "gleaners/UniformTypes.h"

MDImporterExtractor::MDImporterExtractor() : BasicExtractor("MDImporter") {}

bool MDImporterExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType,
                                     QVItemType& itemType, CFile*) {
  QVItemType kind = ItemTypeForExtension(metaType.lowerExtension);
  if (kind == kQVItemTypeImage || kind == kQVItemTypeMovie || kind == kQVItemTypeAudio)
    itemType = kind;
  return false;  // classification only until the importers are available
}

bool MDImporterExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&,
                                          std::u16string&, std::u16string&, std::u16string&,
                                          std::u16string&, std::u16string&, std::u16string&, long&,
                                          std::u16string&, bool&, std::string&) {
  return false;
}

void MDImporterExtractor::GetImporterFileTypes(std::vector<ImporterFileTypes>& out) { out.clear(); }
