/*
 * Reaches the engine's single local collection, null while there is no search centre, and looks
 * for an enabled location in its settings.
 */
#include "shell/LocalIndex.h"

#include "searchcenter/QVCollections.h"
#include "shell/SearchCenterController.h"

QVCollectionRef LocalIndex::collection() {
  return sSearchCenterRef ? QVGetUniqueCollection(sSearchCenterRef) : nullptr;
}

bool LocalIndex::hasEnabledLocation(QVCollectionRef collection) {
  const int32_t count = QVCollectionSettingsCountIndexedLocations(collection);
  for (int32_t i = 0; i < count; ++i) {
    // Reset for each location, so a value from the one before cannot carry over. A location whose
    // query fails counts as disabled, and an empty list gives false.
    bool enabled = false;
    if (QVCollectionSettingsIndexedLocationGetInfo(collection, i, &enabled, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr) &&
        enabled)
      return true;
  }
  return false;
}
