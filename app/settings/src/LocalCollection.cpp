/*
 * Asks the engine for its unique collection on each call and keeps no copy.
 */
#include "LocalCollection.h"

#include "searchcenter/QVCollections.h"
#include "shell/SearchCenterController.h"

QVCollectionRef LocalCollection::unique() {
  return sSearchCenterRef ? QVGetUniqueCollection(sSearchCenterRef) : nullptr;
}
