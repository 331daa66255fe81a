/*
 * Passes each path to the shared Extractor and collects text and metadata in the caller's record;
 * the path is copied in first, so the record names its file even when the extraction finds
 * nothing.
 */
#include "FileContentExtraction.h"

#include "bedrock/CFileSpec.h"
#include "gleaners/FileSpecCachedInfo.h"

FileContentExtraction::FileContentExtraction(CLogFile* log, CLogFile* filesLog)
    : mExtractor(std::make_unique<Extractor>()) {
  mExtractor->SetLog(log, filesLog, false);
}

FileContentExtraction::~FileContentExtraction() = default;

void FileContentExtraction::Abort() { mExtractor->ProcessAbortHandler(); }

void FileContentExtraction::Extract(const std::string& path, FileContentRecord& record) {
  record.path = path;
  FileSpecCachedInfo file{CFileSpec(path)};
  mExtractor->ExtractFile(file, record, "FileContentExtraction::Extract exception:");
}
