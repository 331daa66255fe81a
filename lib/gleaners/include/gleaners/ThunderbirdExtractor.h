// ThunderbirdExtractor: the mail folders of Thunderbird profiles (mbox files without an
// extension inside a "thunderbird" folder).
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread. Its extraction is not part of this build yet: CanExtract
// classifies such files as mailboxes but answers false, and ExtractDocument extracts
// nothing and returns false.
#pragma once

#include "gleaners/BasicExtractor.h"

class ThunderbirdExtractor : public BasicExtractor {
public:
  ThunderbirdExtractor();
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;
};
