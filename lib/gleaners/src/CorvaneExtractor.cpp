#include "gleaners/CorvaneExtractor.h"

CorvaneExtractor::CorvaneExtractor() : BasicExtractor("Corvane") {}

bool CorvaneExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                      CFile* log) {
  static const char* const sText[] = {"docx", "docm", "dotx", "dotm", "odt", "ott", nullptr};
  static const char* const sSheets[] = {"xlsx", "xlsm", "xltx", "xltm", "ods", "ots", nullptr};
  static const char* const sSlides[] = {"pptx", "pptm", "ppsx", "ppsm", "potx", "potm", "odp", "otp", nullptr};
  static const char* const sDrawings[] = {"odg", "otg", nullptr};
  TakesExtension(metaType, sText, kQVItemTypeWordProcessing, itemType) ||
      TakesExtension(metaType, sSheets, kQVItemTypeSpreadsheet, itemType) ||
      TakesExtension(metaType, sSlides, kQVItemTypePresentation, itemType) ||
      TakesExtension(metaType, sDrawings, kQVItemTypeDrawing, itemType);
  return false;  // classification only until the extraction is available
}

bool CorvaneExtractor::ExtractDocument(FileSpecCachedInfo&, const MetaType&, std::u16string&, std::u16string&,
                           std::u16string&, std::u16string&, std::u16string&, std::u16string&,
                           std::u16string&, long&, std::u16string&, bool&, std::string&) {
  return false;
}
