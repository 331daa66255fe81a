// SourceStatusTexts: what the index management window's outline shows in its "status" and
// "activity" columns for one server or index: an icon name and a title (strings tables
// "SourceStatus", "IndexingProgress" and "SourceActivity"), and the icons themselves.
// Main thread only (the icons are drawn once, on first use).
#pragma once

#include <QIcon>
#include <QString>

#include "searchcenter/QVTypes.h"

namespace SourceStatusTexts {
struct Cell {
  QString icon;  // "status-available", "status-idle", "status-away", "status-nostatus",
                 // "indexing1", "ActivitySharing", or empty for none
  QString title;
  bool operator==(const Cell& other) const { return icon == other.icon && title == other.title; }
};

// The "status" cell of a source from its run and connection states and its kind.
Cell status(int32_t runState, int32_t connectionState, int32_t kind);
// The "activity" cell of an index from its indexing state and its sharing flag.
Cell activity(int32_t indexingState, bool shared);
// The icon of a cell's icon name (a null icon for an empty name).
QIcon icon(const QString& name);
}  // namespace SourceStatusTexts
