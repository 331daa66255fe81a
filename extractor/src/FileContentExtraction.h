// FileContentExtraction: the extraction of one file's text and metadata, with the crawler's
// extractor front (the same list, the same order of offers and the same file metadata as
// the crawler's single-file extraction).
//
// One object per helper process, used by its session thread only. The logs are not owned
// and must outlive the object.
#pragma once

#include <memory>
#include <string>

class CLogFile;
class Extractor;

// What one extraction yields; texts are UTF-16 but the path, which is kept as it came.
struct FileContentRecord {
  std::string path;
  std::u16string content;
  std::u16string title, people, keywords, otherMetadata, spotlightAttributes, tags;
  long date = 0;  // UTC seconds; 0: none
  std::string language;
  std::u16string displayName;
  bool relaunchRequested = false;
  std::string relaunchReason;
  long long extractDuration = 0;  // milliseconds of the extraction that succeeded; 0: none
};

class FileContentExtraction {
public:
  // Builds the extractor list from the preferences. Throws what the extractors' set-up
  // throws.
  FileContentExtraction(CLogFile* log, CLogFile* filesLog);
  ~FileContentExtraction();
  FileContentExtraction(const FileContentExtraction&) = delete;
  FileContentExtraction& operator=(const FileContentExtraction&) = delete;

  // Fills `record` (empty on entry) for the file at `path`. Exceptions of the extractors
  // and of reading the file's facts are logged and end the extraction with what was found;
  // throws std::bad_alloc only.
  void Extract(const std::string& path, FileContentRecord& record);
  // Asks every extractor to stop what it does. Safe from any thread.
  void Abort();

private:
  // The document's language from its text (and, for a short text, its title), when the
  // preferences ask for identification; empty when it cannot be told.
  void IdentifyLanguage(FileContentRecord& record);

  std::unique_ptr<Extractor> mExtractor;
  CLogFile* mLog;
  CLogFile* mFilesLog;
};
