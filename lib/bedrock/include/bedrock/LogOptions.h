// LogOptions: the one table of the bits of a worker log's option word (CLogFile::SetOptions).
//
// Each bit turns a kind of optional line on. The indexer, the crawler and the extractor
// helper set kStartupOptions when they open their logs; the other bits are for a developer
// who wants more lines. The same bit means the same kind of line in every program.
//
// Constants only; immutable.
#pragma once

#include <cstdint>

namespace LogOptions {

// 0x01 is on in kStartupOptions and selects nothing.
inline constexpr uint32_t kPauseResumeLines = 0x02;    // the crawler's "Pausing/Resuming crawler"
inline constexpr uint32_t kExtractionLines = 0x04;     // a line per extracted file (crawler, helper)
                                                       // and the indexer's slow-extraction lines
inline constexpr uint32_t kAddLines = 0x08;            // the indexer's per-document add lines
inline constexpr uint32_t kAddingLines = 0x10;         // "  adding to index %s"
inline constexpr uint32_t kFileLines = 0x20;           // the indexer's per-file lines
inline constexpr uint32_t kPhaseLines = 0x40;          // session phases and commits
inline constexpr uint32_t kIncidentLines = 0x80;       // incidents and the detailed launch lines
inline constexpr uint32_t kEveryAttemptLines = 0x100;  // every extraction attempt and its timing
inline constexpr uint32_t kQueueLines = 0x200;         // the extraction queue's lines
inline constexpr uint32_t kProgressLines = 0x400;      // the indexer's progress line

// The word every worker program sets when it opens its log.
inline constexpr uint32_t kStartupOptions = 0x01 | kExtractionLines | kPhaseLines | kIncidentLines;
static_assert(kStartupOptions == 0xC5);

}  // namespace LogOptions
