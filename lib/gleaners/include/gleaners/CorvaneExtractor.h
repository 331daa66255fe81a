// CorvaneExtractor: zip-based office documents: Office Open XML (".docx", ".xlsx", ".pptx"
// and their macro and template forms) and OpenDocument (".odt", ".ods", ".odp", ".odg" and
// templates), through libzip and Mini-XML.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread (the running extraction stops at its next block).
// ExtractDocument appends the text of the document parts (body, headers, footers, notes and
// comments; shared and inline strings and values of every sheet; slides in order, then
// their notes), the title, the authors (people), the keywords, the subject and description
// (other metadata), the title and authors as Spotlight attributes, and gives the creation
// date (else the modification date). It returns false for a file without a document part.
// Bounds: a part inflates to 64 MiB at most, all parts of one file to 256 MiB, nesting to
// 512 elements, text to 16 Mi code units; a file beyond them (a zip bomb) is refused with a
// HierarchicalException of class "Zipx" (ZipPackage, XMLPartText), as is a file that is not
// a zip archive.
#pragma once

#include <atomic>

#include "gleaners/BasicExtractor.h"

class CorvaneExtractor : public BasicExtractor {
public:
  CorvaneExtractor();
  void AbortHandler() override { mAborted = true; }
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

private:
  std::atomic<bool> mAborted{false};
};
