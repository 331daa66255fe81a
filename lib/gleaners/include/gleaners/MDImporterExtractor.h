// MDImporterExtractor: the metadata importers of this platform: image metadata (EXIF, IPTC,
// XMP) through libexiv2 and audio tags through TagLib, into the result fields and the
// "kMDItem…" Spotlight attributes.
//
// Owned by the crawler; every call but AbortHandler on the crawler thread. CanExtract
// classifies image, movie and audio files (item type) and takes images and audio.
// ExtractDocument gives the title, authors (people), keywords, description or comment
// (content), copyright, camera or album (other metadata), date, dimensions or duration;
// false when the library cannot read the file. Damaged metadata gives what was read before
// the damage. GetImporterFileTypes lists the two importers with their extensions.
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

  // Replaces `out` with one entry per importer. Throws nothing but std::bad_alloc.
  virtual void GetImporterFileTypes(std::vector<ImporterFileTypes>& out);

private:
  std::string mCrawlerPath;
};
