// MailCore2Extractor: mail messages (.eml, .emlx, .mime) and mailboxes (.mbox) through GMime.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread (a mailbox stops at its next message). A message file is one
// document: its subject (title), senders and recipients (people), date, the text of its
// text parts in their charsets (HTML parts as text when there is no plain one), forwarded
// messages and the names of attachments. A mailbox is one document of all its messages
// (its title is the subject only when it holds one message). Damaged messages give what can
// be read. Throws HierarchicalException ("Mail", what 1) for a file that cannot be opened.
#pragma once

#include <atomic>

#include "gleaners/BasicExtractor.h"

class MailCore2Extractor : public BasicExtractor {
public:
  MailCore2Extractor();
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
