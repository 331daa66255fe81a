// FileContentExtraction: the extraction of one file's text and metadata for the helper, through
// the extraction front the crawler uses too: the same list, the same order of offers, the same
// file metadata and the same language identification as the crawler's "Extract" (one
// implementation, Extractor::ExtractFile).
//
// One object per helper process, used by its session thread only (Abort from any thread). The
// logs are not owned and must outlive the object.
#pragma once

#include <memory>
#include <string>

#include "extractionfront/Extractor.h"

class CLogFile;

// What one extraction yields, with the path as it came.
struct FileContentRecord : Extractor::ExtractionRecord {
  std::string path;
};

class FileContentExtraction {
public:
  // Builds the extractor list from the preferences. Throws what the extractors' set-up
  // throws.
  FileContentExtraction(CLogFile* log, CLogFile* filesLog);
  ~FileContentExtraction();
  FileContentExtraction(const FileContentExtraction&) = delete;
  FileContentExtraction& operator=(const FileContentExtraction&) = delete;

  // Fills `record` (empty on entry) for the file at `path`. Failures of the extractors and of
  // reading the file's facts are logged and end the extraction with what was found; throws
  // nothing but what writing such a report throws.
  void Extract(const std::string& path, FileContentRecord& record);
  // Asks every extractor to stop what it does. Safe from any thread.
  void Abort();

private:
  std::unique_ptr<Extractor> mExtractor;
};
