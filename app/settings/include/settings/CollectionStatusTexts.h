// CollectionStatusTexts: the texts of an index's settings pane that follow its live state:
// the run state, the indexing state with its compaction, archiving and sub-state notes, the
// progress counts, the archive and upload state, and the health warning (strings tables
// "CollectionSettings", "IndexingProgress", "ArchiveStatus"). Pure functions of the engine's
// figures; main thread only (translations).
#pragma once

#include <QDateTime>
#include <QString>

#include "searchcenter/QVTypes.h"

namespace CollectionStatusTexts {
// The run-state text ("Stopped", "Starting…", "Running", "Starting failed", "Quitting"),
// with the legacy-format note when the settings arrived and the index format is 2 or older;
// a null string for an unknown state (the text stays as it was).
QString runState(int32_t runState, bool settingsReceived, int32_t formatMajor);
// The health warning appended to the run state: "Index limits reached" (bit 1, first),
// "Maintenance required" (bit 0), else a null string; `limitsReached` tells which.
QString healthWarning(int32_t healthFlags, bool* limitsReached);
// The indexing state text, with "Compact in progress…" or "Archive in progress…" and the
// sorting / optimizing note.
QString indexingState(const QVIndexingProgress& progress);
// "%@ files of %@", "%@ files" (done above total), empty when both are 0.
QString progressCounts(int32_t done, int32_t total);
// Whether the progress bar spins without a known end (no total, or more done than total).
bool progressIndeterminate(int32_t done, int32_t total);
// "%@ (+ %@ temporary)", "%@ (compact paused: %@)": the index size line.
QString indexSize(const QVIndexingProgress& progress);
// The archive and upload state line, with the paused-compaction note while archiving waits.
QString archiveState(const QVIndexingProgress& progress);
// The date form of the archive and update dates.
QString formatDate(int64_t secondsSince1970);
}  // namespace CollectionStatusTexts
