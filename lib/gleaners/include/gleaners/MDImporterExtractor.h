// MDImporterExtractor: the metadata importers of this platform (image, audio and movie
// metadata through the metadata layer).
//
// Owned by the crawler; every call but AbortHandler on the crawler thread. Its extraction
// is not part of this build yet: CanExtract classifies media files (item type) but answers
// false, ExtractDocument extracts nothing and returns false, and GetImporterFileTypes lists
// no importer.
#pragma once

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

  // Replaces `out` with one entry per importer. Throws nothing.
  virtual void GetImporterFileTypes(std::vector<ImporterFileTypes>& out);

private:
  std::string mCrawlerPath;
};
