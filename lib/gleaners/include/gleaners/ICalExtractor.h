// ICalExtractor: calendars (iCalendar: .ics, .ifb, .icalendar) and contacts (vCard: .vcf,
// .vcard). Both are line-based text formats, read here directly.
//
// Owned by the crawler; CanExtract and ExtractDocument on the crawler thread only,
// AbortHandler from any thread.
//
// Calendars: the title is the calendar's name (X-WR-CALNAME) or the first SUMMARY; the
// content holds every SUMMARY, DESCRIPTION, LOCATION and COMMENT; people are the organisers
// and attendees (their CN, else their address); keywords the CATEGORIES; the date the first
// DTSTART. Contacts: the title is the first FN; people every FN; the content every name,
// organisation, title, note, e-mail address, telephone number, address, nickname and URL.
#pragma once

#include <atomic>

#include "gleaners/BasicExtractor.h"

class ICalExtractor : public BasicExtractor {
public:
  // Files larger than this are read up to it.
  static constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

  ICalExtractor();
  void AbortHandler() override { mAborted = true; }
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  // False for a file that is not text or holds no calendar or contact. Throws the "file"
  // HierarchicalException of opening or reading the file.
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

private:
  std::atomic<bool> mAborted{false};
};
