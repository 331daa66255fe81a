// LocalIndex: what the application asks the engine about the local index: its collection,
// and whether the engine's copy of its settings (read beforehand with
// QVGetCollectionSettings…) has an enabled location. Main thread only.
#pragma once

#include "searchcenter/QVTypes.h"

namespace LocalIndex {
// The engine's unique collection; null before start-up, after termination, or when the
// engine knows no local index.
QVCollectionRef collection();
// Whether at least one location of the collection is enabled.
bool hasEnabledLocation(QVCollectionRef collection);
}  // namespace LocalIndex
