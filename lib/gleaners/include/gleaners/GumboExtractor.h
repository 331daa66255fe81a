// GumboExtractor: HTML documents through the Gumbo parser.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread. CanExtract takes .htm, .html, .xhtml and .shtml files.
// ExtractDocument reads at most the first 8 MiB of the file, decodes it (byte order mark,
// else the <meta> charset, else UTF-8 or a detected encoding) and appends the visible text
// (not script, style or the head), the <title>, and the meta author (people), keywords and
// description (other metadata); title and author also as Spotlight attributes. It returns
// false for a file it cannot read or that holds binary data; it throws std::bad_alloc only.
#pragma once

#include <string>

#include "gleaners/BasicExtractor.h"

class GumboExtractor : public BasicExtractor {
public:
  GumboExtractor();
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

  // The visible text of UTF-8 markup (its first 8 MiB), as ExtractDocument collects it
  // (mail bodies that come as HTML). Throws std::bad_alloc only.
  static std::string VisibleText(std::string utf8);
};
