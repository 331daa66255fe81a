// ToolbarConfiguration: a toolbar's saved configuration in the user defaults, the dictionary
// "NSToolbar Configuration <identifier>": its item identifiers in order ("TB Item
// Identifiers") and its display mode ("TB Display Mode": 1 icon and label, 2 icon only, 3
// label only). Writing keeps the dictionary's other entries. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ToolbarConfiguration {
enum DisplayMode { kDefault = 0, kIconAndLabel = 1, kIconOnly = 2, kLabelOnly = 3 };

QString defaultsKey(const QString& identifier);
// The saved items, or none when nothing is saved for the identifier.
std::optional<QStringList> itemIdentifiers(const QString& identifier);
void setItemIdentifiers(const QString& identifier, const QStringList& items);
DisplayMode displayMode(const QString& identifier);
void setDisplayMode(const QString& identifier, DisplayMode mode);
}  // namespace ToolbarConfiguration
