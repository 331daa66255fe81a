// PDFExtractor: PDF documents through Poppler.
//
// Owned by the crawler; CanExtract, ExtractDocument and SetLanguageSupport on the crawler
// thread only, AbortHandler from any thread. Its extraction is not part of this build yet:
// CanExtract classifies PDF files (item type) but answers false, and ExtractDocument
// extracts nothing and returns false.
#pragma once

#include "bedrock/CFileSpec.h"
#include "gleaners/BasicExtractor.h"

class PDFExtractor : public BasicExtractor {
public:
  PDFExtractor();
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

  // The folder of the language-support files (character maps of the CJK fonts). Kept as
  // given; not tested here. Throws nothing.
  virtual void SetLanguageSupport(const CFileSpec& folder) { mLanguageSupport = folder; }
  const CFileSpec& GetLanguageSupport() const { return mLanguageSupport; }

private:
  CFileSpec mLanguageSupport;
};
