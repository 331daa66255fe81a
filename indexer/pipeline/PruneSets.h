// PruneSets: the set arithmetic of pruning at the end of an update.
//
// Document IDs seen during an update are sorted (in parallel: the list can hold millions)
// and deduplicated; the engine's deleted IDs (ascending) are taken out; what remains is
// kept, and for a one-path update the orphans are the documents under the path that were
// not kept. Pure functions over vectors; nothing throws except std::bad_alloc and
// std::system_error from the sort's threads. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PruneKeepSet {
  std::vector<int32_t> keep;   // ascending, unique: seen and not deleted
  std::size_t seenCount = 0;   // seen IDs before duplicates were removed
  // Seen more than once, or seen and since deleted ("redundantly crawled").
  std::size_t Redundant() const { return seenCount - keep.size(); }
};

// Sorts and deduplicates `seen` in place, then removes the IDs of `deletedAscending`.
PruneKeepSet ComputeKeepSet(std::vector<int32_t>& seen,
                            const std::vector<int32_t>& deletedAscending);

// Documents under a path that the update did not keep: sorts `atPath` in place, then
// atPath − keep (duplicates in atPath appear once).
std::vector<int32_t> ComputeOrphans(std::vector<int32_t>& atPath,
                                    const std::vector<int32_t>& keepAscending);

// Free bytes the index needs: min(10 × size, 1 GB) on the volume of the user's files, else
// min(3 × size, 100 MB). Saturates instead of overflowing.
uint64_t DiskSpaceNeeded(uint64_t indexSizeBytes, bool sameVolumeAsUserFiles);

// True when a location's kinds ask for contents: any of bits 0-9 and 11-19 (bit 10 alone is
// file names only).
bool HasContentFileTypes(uint32_t fileTypes);

// A names-only session is followed by a contents session when it was not aborted and its
// location asks for a content type (any of bits 0-9 and 11-19).
bool NeedsContentPhase(int32_t phase, bool aborted, uint32_t fileTypes);
