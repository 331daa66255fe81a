// LocalIndexLocations: what the shell reads of an index's locations in the engine's copy of
// its settings (read beforehand with QVGetCollectionSettings…). Main thread only.
#pragma once

#include "searchcenter/QVTypes.h"

namespace LocalIndexLocations {
// Whether at least one location of the collection is enabled.
bool hasEnabledLocation(QVCollectionRef collection);
}  // namespace LocalIndexLocations
