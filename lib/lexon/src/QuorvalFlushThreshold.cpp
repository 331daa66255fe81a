// The flush threshold in the environment: one entry of our own, put once before main and
// rewritten in place, so that environ itself never changes while threads run. Outside an
// open its name is spelled with a letter changed: a program started meanwhile (the indexer
// from a test or the application, a helper) must not take our figure for one the user set,
// and nothing else in this process reads it.
#include "QuorvalFlushThreshold.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "lexon/Quorval.h"

namespace flushthreshold {
namespace {

constexpr char kName[] = "XAPIAN_FLUSH_THRESHOLD";
constexpr char kIdleName[] = "XAPIAN_FLUSH_THRESHOLx";  // the same length
static_assert(sizeof kName == sizeof kIdleName);
char sEntry[sizeof(kName) + 16];
std::mutex sMutex;

void Write(const char* name, int perShard) {
  std::snprintf(sEntry, sizeof sEntry, "%s=%d", name, perShard);
}

// False when the user set the figure: it is then left alone.
const bool sOurs = [] {
  if (std::getenv(kName)) return false;
  Write(kIdleName, kMinChangesPerShard);
  return ::putenv(sEntry) == 0;
}();

}  // namespace

int ChangesPerShard(bool indexHasDocuments, int shards) {
  const int perIndex = indexHasDocuments ? kUpdatingChangesPerIndex : kBuildingChangesPerIndex;
  return std::max(kMinChangesPerShard, perIndex / std::max(1, shards));
}

OpenLock SetForOpen(bool indexHasDocuments, int shards) {
  std::unique_lock<std::mutex> lock(sMutex);
  if (sOurs) Write(kName, ChangesPerShard(indexHasDocuments, shards));
  return OpenLock(std::move(lock));
}

OpenLock::~OpenLock() {
  if (mLock.owns_lock() && sOurs) sEntry[sizeof kName - 2] = kIdleName[sizeof kName - 2];
}

}  // namespace flushthreshold
