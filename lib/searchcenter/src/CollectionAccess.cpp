/*
 * Reads and edits the settings tree of an index, reaching its locations by position and its text
 * lists as string vectors. The nodes handed out belong to that tree, so they are valid only as
 * long as the tree keeps them. Covers combines Items with the two path helpers to decide whether a
 * location takes in a path.
 */
#include "CollectionAccess.h"

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace CollectionAccess {

namespace {

// The size test keeps "/" itself, while "/Docs//" becomes "/Docs".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Expects both paths without a trailing slash and compares them byte by byte. The character after
// the prefix must be a slash: "/Docs" holds "/Docs/a" but not "/Docs2".
bool Inside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  // The root needs its own case, as the character after its prefix starts a name.
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

mxml_node_t* SettingsToChange(CollectionState& state, const char* call) {
  if (!state.settings) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                std::string(call) + ": the collection's settings were not read");
  }
  return state.settings.get();
}

mxml_node_t* Locations(mxml_node_t* settings) {
  mxml_node_t* list = XMLHelper::GetElement(settings, QP::settingsIndexedLocations);
  return list ? list : XMLHelper::AddElement(settings, QP::settingsIndexedLocations);
}

mxml_node_t* Location(mxml_node_t* settings, int32_t position) {
  if (!settings || position < 0) return nullptr;
  // Not fetched through Locations, which would add an empty list to the tree on a mere lookup.
  mxml_node_t* list = XMLHelper::GetElement(settings, QP::settingsIndexedLocations);
  mxml_node_t* location = list ? XMLHelper::GetElement(list, QP::settingsLocation) : nullptr;
  // Position 2 takes two steps; a position past the end leaves null.
  for (int32_t i = 0; location && i < position; ++i) {
    location = XMLHelper::GetNextTwinElement(location);
  }
  return location;
}

std::vector<std::string> Items(mxml_node_t* node, const char* list, const char* item) {
  std::vector<std::string> texts;
  mxml_node_t* parent = node ? XMLHelper::GetElement(node, list) : nullptr;
  for (mxml_node_t* child = parent ? XMLHelper::GetElement(parent, item) : nullptr; child;
       child = XMLHelper::GetNextTwinElement(child)) {
    std::string text;
    XMLHelper::GetString(child, nullptr, text);
    texts.push_back(text);
  }
  return texts;
}

void SetItems(mxml_node_t* node, const char* list, const char* item,
              const std::vector<std::string>& texts) {
  // The old list goes first, so the new texts replace it; an empty vector leaves a list element
  // without items.
  XMLHelper::Delete(node, list);
  mxml_node_t* parent = XMLHelper::AddElement(node, list);
  for (const std::string& text : texts) XMLHelper::AddString(parent, item, text, true);
}

bool Covers(mxml_node_t* location, const std::string& path) {
  bool enabled = false;
  XMLHelper::GetBool(location, QP::locationEnabled, enabled);
  std::string folder;
  XMLHelper::GetString(location, QP::locationPath, folder);
  if (!enabled || folder.empty()) return false;
  const std::string target = WithoutTrailingSlash(path);
  if (!Inside(target, WithoutTrailingSlash(folder))) return false;
  // With "/Docs" ignoring "/Docs/Old", "/Docs/Old/a" is refused here and "/Docs/Older" stays
  // covered.
  for (const std::string& ignored :
       Items(location, QP::locationIgnoredFolders, QP::locationIgnoredFolder)) {
    if (Inside(target, WithoutTrailingSlash(ignored))) return false;
  }
  return true;
}

}  // namespace CollectionAccess
