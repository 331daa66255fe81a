/*
 * Works out which documents an update keeps and which it orphans, and decides the disk space and
 * content phase. The set functions sort and shrink the caller's own vector. ComputeKeepSet's keep
 * list comes out ascending, the order ComputeOrphans needs for its second input.
 */
#include "pipeline/PruneSets.h"

#include <algorithm>
#include <iterator>

#include "pipeline/ParallelSort.h"

namespace {
void SortUnique(std::vector<int32_t>& ids) {
  // Sorting must come first, since std::unique drops only equal neighbours.
  ParallelSortAscending(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
}  // namespace

PruneKeepSet ComputeKeepSet(std::vector<int32_t>& seen,
                            const std::vector<int32_t>& deletedAscending) {
  PruneKeepSet result;
  // Counted before SortUnique shrinks the vector: seen {5, 3, 5, 8} with deleted {8} gives
  // seenCount 4, keep {3, 5} and Redundant() 2.
  result.seenCount = seen.size();
  SortUnique(seen);
  result.keep.reserve(seen.size());
  std::set_difference(seen.begin(), seen.end(), deletedAscending.begin(), deletedAscending.end(),
                      std::back_inserter(result.keep));
  return result;
}

std::vector<int32_t> ComputeOrphans(std::vector<int32_t>& atPath,
                                    const std::vector<int32_t>& keepAscending) {
  SortUnique(atPath);
  std::vector<int32_t> orphans;
  std::set_difference(atPath.begin(), atPath.end(), keepAscending.begin(), keepAscending.end(),
                      std::back_inserter(orphans));
  return orphans;
}

uint64_t DiskSpaceNeeded(uint64_t indexSizeBytes, bool sameVolumeAsUserFiles) {
  const uint64_t factor = sameVolumeAsUserFiles ? 10 : 3;
  const uint64_t cap = sameVolumeAsUserFiles ? 1000000000ULL : 100000000ULL;
  // Comparing against the quotient avoids a product that could wrap. With factor 3, 33333334 bytes
  // already return the cap, while 33333333 give 99999999.
  if (indexSizeBytes >= cap / factor + 1) return cap;
  return std::min(indexSizeBytes * factor, cap);
}

// Bits 0-9 and 11-19: every content type; bit 10 alone is names only.
constexpr uint32_t kContentFileTypes = 0xFFBFFu;

bool HasContentFileTypes(uint32_t fileTypes) { return (fileTypes & kContentFileTypes) != 0; }

bool NeedsContentPhase(int32_t phase, bool aborted, uint32_t fileTypes) {
  return phase == 1 && !aborted && HasContentFileTypes(fileTypes);
}
