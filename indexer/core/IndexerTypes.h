// The records the indexer keeps about its index: the locations and settings the user sets,
// the counts per location, the sessions to resume and the elements of the crawl queue.
// Plain values, shared by every part of the indexer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvalopen/XMLNode.h"

// One indexed folder; a file-type definition location has the same form (QVDefID set).
struct IndexedLocation {
  bool Enabled = false;
  std::string SortOrder;
  std::string QVDefID;
  int32_t Version = 0;
  int32_t CustomLocationVersion = 0;  // 0: FileTypes written in its 16-bit form; 1: current
  uint8_t MinOS[3] = {0, 0, 0};
  uint8_t MaxOS[3] = {0, 0, 0};
  XMLNode Languages;  // kept and passed on unchanged
  std::u16string IconPath;
  std::u16string Path;
  std::vector<std::u16string> OnlyIndexInsideFolderPatterns;
  std::vector<std::u16string> OnlyIndexFilePatterns;
  std::vector<std::u16string> IgnoredFolders;
  uint32_t FileTypes = 0;
  uint32_t LastIndexedFileTypes = 0;
  int32_t IndexInvisibleFlags = 0;
  bool OnlyIndexFilenameWhenIndexingContent = false;

  bool operator==(const IndexedLocation& other) const;
};

// A crawl session to resume after a restart.
struct ResumeItem {
  IndexedLocation Location;
  int32_t PathFlags = 15;
  int32_t Phase = 0;
  std::u16string ResumePath;
  int32_t ResumeProgress = 0;
};

// Counts of one location, matched by its signature.
struct IndexInfo {
  std::u16string Signature;
  int32_t NumberOfItems = -1;
  int32_t NumberOfExtractable = -1;
};

// Everything the user sets for the index.
struct IndexSettings {
  bool StoreContents = true;
  bool StoreRawFiles = false;
  std::vector<IndexedLocation> IndexedLocations;
  std::vector<std::u16string> IgnoredFiles;
  int32_t IgnoredFilesNewChangeCount = 0;
  int32_t IgnoredFilesOldChangeCount = 0;
  int32_t ConsecutiveUnexpectedStops = 0;
  int32_t ConsecutiveUnexpectedStopsNotified = 0;
  std::vector<std::u16string> ManualIgnoredFiles;
  bool UpdateEnabled = false;
  int32_t UpdateDay = -1;  // -1 every day, 0..6 one day of the week, < -1 every -n minutes
  int32_t UpdateHour = 3;
  int32_t UpdateMinute = 0;
  std::u16string ArchivePath;
  bool ArchiveAfterManualUpdate = false;
  bool ArchiveAfterScheduledUpdate = false;
  int32_t ArchiveAction = 0;
  std::string ArchiveActionScriptPath;
  std::string ArchiveActionServer;
  std::string ArchiveActionUsername;
  std::string ArchiveActionPassword;  // plain in memory; enciphered whenever written out
  int32_t ArchiveActionPort = 0;
  std::string ArchiveActionUploadPath;

  bool operator==(const IndexSettings& other) const;
};

// Indexing phase of a crawl session.
enum IndexingPhase : int32_t {
  kPhaseUpdate = 0,     // an index that holds documents: names and contents in one pass
  kPhaseFileNames = 1,  // first pass on an empty index: file names only
  kPhaseContents = 2,   // second pass: the contents deferred by the first
};

// One element of the crawl queue: 0 update start marker, 1 crawl session, 2 update end.
struct CrawlerQueueElem {
  int32_t Kind = 1;
  IndexedLocation Location;
  int32_t PathFlags = 15;
  int32_t Phase = 0;
  std::u16string ResumePath;   // where the walk resumes; empty = from the beginning
  int32_t ResumeProgress = 0;  // items-done value that goes with ResumePath
  bool FirstOfUpdate = false;  // starting it resets the progress counters
  std::u16string PrunePath;    // end marker: the path pruned; empty = the whole index
  // Path updates merged into one frame: the session walks these too (after Location.Path,
  // with its settings) and its end marker prunes them too (after PrunePath).
  std::vector<std::u16string> MorePaths;
  bool Aborted = false;        // aborted while it ran: not committed
};
