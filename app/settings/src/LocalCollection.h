// The local index's collection, as the Files and Index panes edit it.
#pragma once

#include "searchcenter/QVTypes.h"

namespace LocalCollection {
// The engine's unique collection; null before the engine runs or when it knows no local index.
QVCollectionRef unique();
}  // namespace LocalCollection
