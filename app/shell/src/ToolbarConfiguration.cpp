/*
 * Keeps a toolbar's item list and display mode in the user defaults, in one dictionary per toolbar
 * identifier. Readers check the type of what they find and fall back when it does not fit; writers
 * load the whole dictionary, change one entry and store it again.
 */
#include "shell/ToolbarConfiguration.h"

#include "toolkit/UserDefaults.h"

namespace {
const char* const kItemIdentifiersKey = "TB Item Identifiers";
const char* const kDisplayModeKey = "TB Display Mode";

CPropertyList::Dictionary Saved(const QString& identifier) {
  if (auto saved = UserDefaults::standardUserDefaults().dictionaryForKey(ToolbarConfiguration::defaultsKey(identifier)))
    return *saved;
  return {};
}

void Store(const QString& identifier, CPropertyList::Dictionary configuration) {
  UserDefaults::standardUserDefaults().setObject(ToolbarConfiguration::defaultsKey(identifier),
                                                 CPropertyList::MakeDictionary(std::move(configuration)));
}
}  // namespace

namespace ToolbarConfiguration {
QString defaultsKey(const QString& identifier) { return QStringLiteral("NSToolbar Configuration ") + identifier; }

// No saved list, or a value that is not an array, gives nullopt, whereas a saved empty array gives
// an empty list. A caller can thus tell a toolbar never configured from one emptied by the user.
// Array entries that are not strings are skipped.
std::optional<QStringList> itemIdentifiers(const QString& identifier) {
  const CPropertyList::Dictionary configuration = Saved(identifier);
  auto it = configuration.find(kItemIdentifiersKey);
  if (it == configuration.end() || !it->second.AsArray()) return std::nullopt;
  QStringList items;
  for (const CPropertyList& value : *it->second.AsArray())
    if (const std::string* id = value.AsString()) items << QString::fromStdString(*id);
  return items;
}

void setItemIdentifiers(const QString& identifier, const QStringList& items) {
  // Starting from the saved dictionary keeps the display mode and other entries, which setObject()
  // would otherwise drop with the old value.
  CPropertyList::Dictionary configuration = Saved(identifier);
  CPropertyList::Array ids;
  for (const QString& id : items) ids.push_back(CPropertyList::String(id.toStdString()));
  configuration[kItemIdentifiersKey] = CPropertyList::MakeArray(std::move(ids));
  Store(identifier, std::move(configuration));
}

DisplayMode displayMode(const QString& identifier) {
  const CPropertyList::Dictionary configuration = Saved(identifier);
  auto it = configuration.find(kDisplayModeKey);
  if (it == configuration.end() || !it->second.AsInteger()) return kDefault;
  const int64_t mode = *it->second.AsInteger();
  // The range is tested before the cast, so a stored number outside the known modes becomes
  // kDefault and not an invalid enum value.
  return mode >= kIconAndLabel && mode <= kLabelOnly ? DisplayMode(mode) : kDefault;
}

void setDisplayMode(const QString& identifier, DisplayMode mode) {
  CPropertyList::Dictionary configuration = Saved(identifier);
  configuration[kDisplayModeKey] = CPropertyList::Integer(mode);
  Store(identifier, std::move(configuration));
}
}  // namespace ToolbarConfiguration
