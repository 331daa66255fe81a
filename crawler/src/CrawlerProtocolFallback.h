// The crawler protocol's wire texts, kept here only until the shared vocabulary header of
// common/ exists; then every user includes that one and this file goes.
#pragma once

#include <cstdint>

namespace CrawlerProtocol {

// The receiver compares the first line with this text exactly; a difference in case or spacing
// ends the conversation.
inline constexpr const char* greating = "Hello Quorval FileCrawler";
inline constexpr const char* greatingAnswer = "Welcome to Quorval FileCrawler";
inline constexpr int16_t currentMajorVersion = 1;
inline constexpr int16_t currentMinorVersion = 1;

// The root name a command document must have; the receiver ignores a document with another root
// and reads on.
inline constexpr const char* crawlerCommand = "CrawlerCommand";
inline constexpr const char* crawlerResult = "CrawlerResult";
inline constexpr const char* extractorResult = "ExtractorResult";

// ExecuteCommand compares the command names case-sensitively and passes over unknown ones, so a
// misspelt name shows up only as a missing reaction.
inline constexpr const char* startCrawling = "StartCrawling";
inline constexpr const char* abortCrawling = "AbortCrawling";
inline constexpr const char* resumeCrawling = "ResumeCrawling";
inline constexpr const char* extract = "Extract";
inline constexpr const char* extractPath = "Path";

// May occur several times in one StartCrawling: the first is the main path, the others become
// morePaths.
inline constexpr const char* startCrawlingPath = "Path";
inline constexpr const char* startCrawlingPathFlags = "PathFlags";
inline constexpr const char* startCrawlingFileTypeMask = "FileTypeMask";
inline constexpr const char* startCrawlingOnlyExtractable = "OnlyExtractable";
// Repeatable, like the two pattern elements below; each occurrence adds one entry to its list.
inline constexpr const char* startCrawlingIgnoreFolder = "IgnoreFolder";
inline constexpr const char* startCrawlingOnlyIndexInsideFolderPattern =
    "OnlyIndexInsideFolderPattern";
inline constexpr const char* startCrawlingOnlyIndexFilePattern = "OnlyIndexFilePattern";
// Read as a signed 32-bit number and then cast to unsigned, so a set top bit is written as a
// negative number.
inline constexpr const char* startCrawlingIndexInvisibleFlags = "IndexInvisibleFlags";
inline constexpr const char* startCrawlingPauseAfterNbItems = "PauseAfterNbItems";
inline constexpr const char* startCrawlingResumeAt = "ResumeAtPath";

inline constexpr const char* crawlingPaused = "CrawlingPaused";
inline constexpr const char* crawlingDone = "CrawlingDone";

using PathFlags = uint32_t;

}  // namespace CrawlerProtocol
