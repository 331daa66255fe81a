#include "gleaners/PDFExtractor.h"

PDFExtractor::PDFExtractor() : BasicExtractor("PDF") {}

bool PDFExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType, QVItemType& itemType,
                              CFile*) {
  static const char* const sPDF[] = {"pdf", "ps", nullptr};
  TakesExtension(metaType, sPDF, kQVItemTypePDF, itemType);
  return false;  // classification only until the extraction is available
}

bool PDFExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                                   std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                                   std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
