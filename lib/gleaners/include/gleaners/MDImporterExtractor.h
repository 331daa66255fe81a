// MDImporterExtractor: the metadata importers of this platform: image metadata (EXIF, IPTC,
// XMP) through libexiv2 and audio tags through TagLib, into the result fields and the
// "kMDItem…" Spotlight attributes; and the text of Excel and PowerPoint 97-2003 files
// (".xls", ".xlt"; ".ppt", ".pps", ".pot") through catdoc's xls2csv and catppt, with the
// properties of their summary information.
//
// Owned by the crawler; every call but AbortHandler on the crawler thread (AbortHandler
// ends a running xls2csv or catppt). CanExtract classifies image, movie and audio files
// (item type) and takes images, audio, workbooks and presentations.
// ExtractDocument gives the title, authors (people), keywords, description or comment
// (content), copyright, camera or album (other metadata), date, dimensions or duration;
// false when the library cannot read the file. Damaged metadata gives what was read before
// the damage. Workbooks and presentations give their text as content, and the title,
// author, keywords, subject, comments and creation time of their summary information; the
// program gets 30 seconds and 64 MiB of output, a damaged or truncated file gives false
// (the properties found, if any, still count). GetImporterFileTypes lists the four
// importers with their extensions.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "gleaners/BasicExtractor.h"

class MDImporterExtractor : public BasicExtractor {
public:
  // One importer: its text for the log, and the (extension, uniform type identifier) pairs
  // it takes (an empty extension: files known by identifier only).
  struct ImporterFileTypes {
    std::string importer;
    std::vector<std::pair<std::string, std::string>> types;
  };

  MDImporterExtractor();
  void AbortHandler() override { mAborted = true; }
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;

  // The crawler program's own path (helpers are found beside it). Throws nothing.
  virtual void SetCrawlerPath(const std::string& path) { mCrawlerPath = path; }
  const std::string& GetCrawlerPath() const { return mCrawlerPath; }

  // Replaces `out` with one entry per importer. Throws nothing but std::bad_alloc.
  virtual void GetImporterFileTypes(std::vector<ImporterFileTypes>& out);

  // The programs run for workbooks and presentations ("xls2csv" and "catppt", looked up in
  // PATH) and their time limit; tests change them.
  void SetOfficePrograms(const std::string& workbook, const std::string& presentation, double timeoutSeconds) {
    mWorkbookProgram = workbook;
    mPresentationProgram = presentation;
    mTimeoutSeconds = timeoutSeconds;
  }

private:
  bool ExtractOfficeText(FileSpecCachedInfo& file, bool workbook, std::u16string& content, std::u16string& title,
                         std::u16string& people, std::u16string& keywords, std::u16string& otherMetadata,
                         std::u16string& spotlightAttributes, long& date);

  std::string mCrawlerPath;
  std::atomic<bool> mAborted{false};
  std::string mWorkbookProgram = "xls2csv";
  std::string mPresentationProgram = "catppt";
  double mTimeoutSeconds = 30;
};
