// ExtractorProtocol: the wire vocabulary between an indexer's extractor thread and its
// extractor helper process (QVFileExtractor).
//
// One loopback TCP connection per helper. The indexer sends `greating` and a line feed; the
// helper answers `greatingAnswer`, a line feed and "major.minor\n". Then the indexer sends one
// `extractorCommand` document per file (one `extract` element holding `extractPath`) and the
// helper replies with one `extractorResult` document whose element children are handled in
// order: `fileContent`, `blacklistFile`, `extractorWillExit`. The extracted text does not
// travel on the connection: it lies in the named shared-memory block `fileContentContentSharedMem`
// (`fileContentContentSharedMemSize` bytes: UTF-16 code units in machine order). Documents go
// through XMLHelper's stream transport.
//
// Dispatch: the commands in the helper's extractor/src command loop; the results on the
// indexer's side in ExtractorThread::Run (posted to Indexer::HandleCrawlerResult).
//
// Version log (the indexer refuses a helper whose major number is above its own):
//   1.0  the vocabulary below.
#pragma once

#include <cstdint>

namespace ExtractorProtocol {

// ---- Handshake and document roots
inline constexpr const char* greating = "Hello Quorval FileExtractor";
inline constexpr const char* greatingAnswer = "Welcome to Quorval FileExtractor";
// Highest helper major version an indexer accepts; the helper announces these numbers.
inline constexpr int16_t currentMajorVersion = 1;
inline constexpr int16_t currentMinorVersion = 0;

inline constexpr const char* extractorCommand = "ExtractorCommand";
inline constexpr const char* extractorResult = "ExtractorResult";

// ---- Command
inline constexpr const char* extract = "Extract";
inline constexpr const char* extractPath = "Path";

// ---- Results (children of "ExtractorResult")
inline constexpr const char* fileContent = "FileContent";
inline constexpr const char* extractorWillExit = "ExtractorWillExit";
inline constexpr const char* blacklistFile = "BlacklistFile";

// Fields of "FileContent".
inline constexpr const char* fileContentPath = "Path";
inline constexpr const char* fileContentContentSharedMem = "ContentSharedMem";
inline constexpr const char* fileContentContentSharedMemSize = "ContentSharedMemSize";
inline constexpr const char* fileContentTitle = "Title";
inline constexpr const char* fileContentPeople = "People";
inline constexpr const char* fileContentKeywords = "Keywords";
inline constexpr const char* fileContentOtherMetadata = "OtherMetadata";
inline constexpr const char* fileContentSpotlightAttributes = "SpotlightAttributes";
inline constexpr const char* fileContentTags = "Tags";
inline constexpr const char* fileContentDate = "Date";
inline constexpr const char* fileContentLanguage = "Language";
inline constexpr const char* fileContentDisplayName = "DisplayName";
inline constexpr const char* fileContentExtractDurationMillisecs = "ExtractDuration";

}  // namespace ExtractorProtocol
