// CrawlerProtocol: the wire vocabulary between an indexer and its crawler process.
//
// One loopback TCP connection per crawler. The indexer sends `greating` and a line feed; the
// crawler answers `greatingAnswer`, a line feed and "major.minor\n". From then on every
// message, in both directions, is one XML document sent with XMLHelper's stream transport
// (method none, 60 s to send, 10 s to receive after a header line). Commands travel under a
// `crawlerCommand` root, one element per command; results under `crawlerResult` (or
// `extractorResult` for the reply to `extract`), one result element per document.
//
// Dispatch: the crawler's commands in crawler/src/CrawlerCommands.cpp
// (Crawler::ProcessCommand); the results on the indexer's side in Indexer::HandleCrawlerResult.
//
// Every value is the exact text on the wire; several constants share one text ("Path").
//
// Version log (the indexer refuses a crawler whose major number is above its own):
//   1.1  the vocabulary below. A "StartCrawling" may repeat "Path": the paths are walked in
//        turn with the same settings and closed by one "CrawlingDone" (the version number
//        stays: a crawler that reads only the first is never paired with this indexer).
#pragma once

#include <cstdint>

namespace CrawlerProtocol {

// ---- Handshake and document roots
inline constexpr const char* greating = "Hello Quorval FileCrawler";
inline constexpr const char* greatingAnswer = "Welcome to Quorval FileCrawler";
inline constexpr int16_t currentMajorVersion = 1;
inline constexpr int16_t currentMinorVersion = 1;

inline constexpr const char* crawlerCommand = "CrawlerCommand";
inline constexpr const char* crawlerResult = "CrawlerResult";
inline constexpr const char* extractorResult = "ExtractorResult";

// ---- Commands (children of "CrawlerCommand")
inline constexpr const char* startCrawling = "StartCrawling";
inline constexpr const char* abortCrawling = "AbortCrawling";
inline constexpr const char* resumeCrawling = "ResumeCrawling";
inline constexpr const char* extract = "Extract";
inline constexpr const char* extractPath = "Path";

// Fields of "StartCrawling".
inline constexpr const char* startCrawlingPath = "Path";
inline constexpr const char* startCrawlingPathFlags = "PathFlags";
inline constexpr const char* startCrawlingFileTypeMask = "FileTypeMask";
inline constexpr const char* startCrawlingOnlyExtractable = "OnlyExtractable";
inline constexpr const char* startCrawlingIgnoreFolder = "IgnoreFolder";
inline constexpr const char* startCrawlingOnlyIndexInsideFolderPattern =
    "OnlyIndexInsideFolderPattern";
inline constexpr const char* startCrawlingOnlyIndexFilePattern = "OnlyIndexFilePattern";
inline constexpr const char* startCrawlingIndexInvisibleFlags = "IndexInvisibleFlags";
inline constexpr const char* startCrawlingPauseAfterNbItems = "PauseAfterNbItems";
inline constexpr const char* startCrawlingResumeAt = "ResumeAtPath";

// Bits of "PathFlags" (they apply to the root item of a walk only).
using PathFlags = uint32_t;

// ---- Results
inline constexpr const char* fileRef = "FileReference";
inline constexpr const char* filePrivilegeError = "PrivilegeError";
inline constexpr const char* crawlingPaused = "CrawlingPaused";
inline constexpr const char* crawlingDone = "CrawlingDone";
inline constexpr const char* fileContent = "FileContent";
// Named in the vocabulary; no crawler operation sends it.
inline constexpr const char* blacklistFile = "BlacklistFile";

// Fields of "FileReference" (and the one of "PrivilegeError", written with fileRefPath).
inline constexpr const char* fileRefPath = "Path";
inline constexpr const char* fileRefModifDate = "ModifDate";
inline constexpr const char* fileRefAttribDate = "AttribDate";
inline constexpr const char* fileRefCreationDate = "CreationDate";
inline constexpr const char* fileRefSize = "Size";
inline constexpr const char* fileRefItemType = "ItemType";
inline constexpr const char* fileRefExtractable = "Extractable";
inline constexpr const char* fileRefVisible = "Visible";
inline constexpr const char* fileRefLabel = "Label";
inline constexpr const char* fileRefKeywords = "Keywords";
inline constexpr const char* fileRefTags = "Tags";
inline constexpr const char* fileRefOtherMetadata = "OtherMetadata";
inline constexpr const char* fileRefSpotlightAttributes = "SpotlightAttributes";

// Fields of "FileContent" (child of "ExtractorResult").
inline constexpr const char* fileContentPath = "Path";
inline constexpr const char* fileContentContent = "Content";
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

}  // namespace CrawlerProtocol
