/*
 * Turns the facts gathered about one found file into a numbered table row with an outcome, flags
 * and log lines, testing conditions in a fixed order where the first match returns. Files the
 * index lacks are settled first, then known files that agree with their record, then known files
 * that differ. Two independent helpers decide whether attribute dates count as changes and how
 * long an extraction may run. Nothing is kept between calls.
 */
#include "pipeline/FileRefDecision.h"

#include <utility>

namespace {
// Decisions carry only pointers to these texts, which stay valid because string literals live as
// long as the program. Each brings its own newline, since HandleFileRef logs it with a bare "%s".
constexpr const char* kNewIndexingName = "  new document, indexing name\n";
constexpr const char* kNewWillExtract = "  new document, will soon extract contents\n";
constexpr const char* kPhase2Later = "  contents will be indexed on phase 2\n";
constexpr const char* kDateOnly =
    "  document changed, but content not indexable, updating modification date\n";
constexpr const char* kChangedWillExtract = "  document changed, will soon extract contents\n";
constexpr const char* kChangedIndexingName = "  document changed, indexing name\n";
constexpr const char* kPhase2Keep = "  phase 2: keeping contents (fileTypeMaks unchanged)\n";
constexpr const char* kSingleKeep = "  single phase: keeping contents (fileTypeMaks unchanged)\n";
constexpr const char* kPhase2Drop = "  phase 2: dropping contents (fileTypeMaks changed)\n";
constexpr const char* kSingleDrop = "  single phase: dropping contents (fileTypeMaks changed)\n";

FileRefDecision Make(int row, FileRefOutcome outcome, bool raw, std::vector<const char*> lines) {
  FileRefDecision d;
  d.caseNumber = row;
  d.outcome = outcome;
  d.storeRawFile = raw;
  d.lines = std::move(lines);
  return d;
}
}  // namespace

FileRefDecision DecideFileRef(const FileRefFacts& f) {
  const int32_t p = f.phase;
  // Without a session at the front there is no phase; the defaults behave as phase 0.
  const bool firstOrSingle = p == 0 || p == 2;
  if (!f.found) {
    // Tested before session and phase, so a file that can only have its name indexed is added in
    // whichever phase finds it first.
    if (!f.extractable) return Make(1, FileRefOutcome::AddByName, true, {kNewIndexingName});
    if (!f.sessionAtFront) return Make(2, FileRefOutcome::Nothing, false, {});
    if (firstOrSingle) return Make(3, FileRefOutcome::QueueExtraction, false, {kNewWillExtract});
    if (p == 1) {
      FileRefDecision d =
          Make(4, FileRefOutcome::AddByName, false, {kNewIndexingName, kPhase2Later});
      d.countsForNextPhase = true;
      return d;
    }
    return Make(12, FileRefOutcome::Nothing, false, {});
  }

  // A file with unchanged dates still differs when its content flag disagrees: extractable true
  // with contentIndexed false passes here and in phase 2 reaches row 8, which queues the
  // extraction.
  const bool differs = f.changed || f.contentIndexed != f.extractable;
  if (!differs) {
    FileRefDecision d = Make(5, FileRefOutcome::Nothing, false, {});
    d.stillIndexed = true;
    return d;
  }
  if (p == 1) {
    FileRefDecision d = Make(6, FileRefOutcome::Nothing, false, {kPhase2Later});
    d.countsForNextPhase = true;
    return d;
  }
  if (p > 2) return Make(12, FileRefOutcome::Nothing, false, {});
  // Content is neither stored nor wanted, so only the dates can be stale and the document keeps
  // its ID.
  if (f.changed && !f.extractable && !f.contentIndexed) {
    FileRefDecision d = Make(7, FileRefOutcome::DateOnlyUpdate, false, {kDateOnly});
    d.stillIndexed = true;  // when the record could be rewritten in place
    return d;
  }
  if (f.extractable)
    return Make(8, FileRefOutcome::QueueExtraction, false, {kChangedWillExtract});
  if (f.changed)  // E false, C true
    return Make(9, FileRefOutcome::RemoveAndAddByName, true, {kChangedIndexingName});
  // Not changed, C true, E false, phase 0 or 2.
  if (f.fileTypesUnchanged) {
    FileRefDecision d = Make(10, FileRefOutcome::Nothing, false, {p == 2 ? kPhase2Keep : kSingleKeep});
    d.stillIndexed = true;
    return d;
  }
  return Make(11, FileRefOutcome::RemoveAndAddByName, true,
              {p == 2 ? kPhase2Drop : kSingleDrop, kChangedIndexingName});
}

bool CompareAttributeDate(uint32_t formatMajor, uint32_t formatMinor, bool ignoreAttributeDate) {
  // Format 3.0 passes on its major number alone, 2.2 passes on both, 2.1 fails.
  const bool recentFormat = formatMajor > 2 || (formatMajor == 2 && formatMinor >= 2);
  return recentFormat && !ignoreAttributeDate;
}

int ExtractionTimeout(long long size, int32_t secondsPerMegabyte, int32_t minSeconds,
                      int32_t maxSeconds) {
  // Megabytes are decimal: 5,000,000 bytes at 10 seconds each give 50; a minimum of 60 raises that
  // to 60, and a maximum of 30 then cuts it to 30.
  const double scaled = static_cast<double>(secondsPerMegabyte) * (size / 1000.0 / 1000.0);
  // Truncated toward zero; sizes too large for the 32-bit count saturate instead of wrapping.
  uint32_t u = scaled <= 0.0 ? 0u
               : scaled >= 4294967295.0 ? UINT32_MAX
                                        : static_cast<uint32_t>(scaled);
  if (u < static_cast<uint32_t>(minSeconds)) u = static_cast<uint32_t>(minSeconds);
  if (u >= static_cast<uint32_t>(maxSeconds)) u = static_cast<uint32_t>(maxSeconds);
  return static_cast<int>(u);
}
