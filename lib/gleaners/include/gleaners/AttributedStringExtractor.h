// AttributedStringExtractor: styled text documents: RTF (.rtf) and RTF packages (.rtfd
// folders holding "TXT.rtf").
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread. The RTF is read directly: text of the body (fields give
// their shown result), \u Unicode characters, \'hh bytes in the document's ANSI code page;
// font, colour and style tables, pictures, objects and other "\*" groups are left out; the
// information group gives the title, the author (people) and the keywords.
#pragma once

#include <atomic>

#include "gleaners/BasicExtractor.h"

class AttributedStringExtractor : public BasicExtractor {
public:
  // Files larger than this are not read (a styled text document of this size is mostly
  // pictures).
  static constexpr int64_t kMaxBytes = 64 * 1024 * 1024;

  AttributedStringExtractor();
  void AbortHandler() override { mAborted = true; }
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  // False for a file that is no RTF or is too large. Throws the "file" HierarchicalException
  // of opening or reading the file.
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

  // The text of an RTF document, its title, author and keywords; false when `rtf` does not
  // start with "{\rtf". `aborted` (may be null) stops the reading when it turns true.
  static bool ReadRTF(const std::string& rtf, std::u16string& text, std::u16string& title,
                      std::u16string& author, std::u16string& keywords,
                      const std::atomic<bool>* aborted = nullptr);

private:
  std::atomic<bool> mAborted{false};
};
