// ThunderbirdExtractor: the mail folders of Thunderbird profiles (mbox files without an
// extension inside a "thunderbird" folder, or ".thunderbird" as Linux names it), through GMime like MailCore2Extractor's
// mailboxes.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread. CanExtract classifies such files as mailboxes and takes
// those that begin as an mbox does ("From "); a folder's summary files (".msf") have an
// extension and are not taken. ExtractDocument gives one document of all the messages.
#pragma once

#include <atomic>

#include "gleaners/BasicExtractor.h"

class ThunderbirdExtractor : public BasicExtractor {
public:
  ThunderbirdExtractor();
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
