// CollectionAccess: the small helpers that the collection calls share: the index behind a
// handle, its state under the engine lock, and the locations of its settings copy.
#pragma once

#include <mxml.h>

#include <string>

#include "AdminChannel.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVTypes.h"

namespace CollectionAccess {

inline SearchSource* IndexOf(QVCollectionRef collection) {
  if (!collection || !reinterpret_cast<QVCollectionOpaque*>(collection)->source) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 0, 0,
                                "null collection");
  }
  return reinterpret_cast<QVCollectionOpaque*>(collection)->source;
}

inline AdminChannel& AdminOf(SearchSource* index) { return index->center->Admin(); }

inline std::string Text(const char* text) { return text ? text : ""; }

// The settings copy of the index, or null when none has been read. REQUIRES: lock.
inline mxml_node_t* Settings(CollectionState& state) { return state.settings.get(); }
// The same, for calls that change it: a change before the first read is refused.
mxml_node_t* SettingsToChange(CollectionState& state, const char* call);
// The `position`th "Location" of the copy, or null.
mxml_node_t* Location(mxml_node_t* settings, int32_t position);
// The "IndexedLocations" list of the copy (made when missing).
mxml_node_t* Locations(mxml_node_t* settings);
// The texts of the `item` children of the `list` child of `node`.
std::vector<std::string> Items(mxml_node_t* node, const char* list, const char* item);
void SetItems(mxml_node_t* node, const char* list, const char* item,
              const std::vector<std::string>& texts);
// Whether the enabled location covers `path` (the path or one of its ancestors is the
// location's folder, and it lies in none of the location's ignored folders).
bool Covers(mxml_node_t* location, const std::string& path);

}  // namespace CollectionAccess
