/*
 * Listens for the arrival of a collection's settings through the pump and answers a successful one
 * with an index update, if a location is enabled.
 */
#include "UpdateAtLaunch.h"

#include "searchcenter/QVCollections.h"
#include "shell/EngineIdlePump.h"
#include "shell/LocalIndex.h"

// Unregisters so that the pump does not call a destroyed listener.
UpdateAtLaunch::~UpdateAtLaunch() { mPump.removeCollectionListener(this); }

void UpdateAtLaunch::start(QVCollectionRef collection) {
  if (!collection) return;
  mPump.setCollectionListener(this, collection, QVGetCollectionSettings(collection));
}

void UpdateAtLaunch::listenCollection(QVCollectionRef collection, uint32_t, bool success) {
  if (success && LocalIndex::hasEnabledLocation(collection)) QVUpdateIndex(collection);
}
