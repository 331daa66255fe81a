// SearchBookmarks: saved searches of the engine (QVBookmark) as the search window uses them:
// saving a tab's search as a bookmark or template, the criteria a bookmark's queries make,
// reopening a bookmark in a new window, and the bookmark a new tab starts from. The lists
// belong to the engine (QVGetBookmarks); what is read here is copied. Main thread only.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "search/CriterionRecord.h"
#include "searchcenter/QVTypes.h"

class SearchTab;

namespace SearchBookmarks {
// Engine collection kinds.
enum Kind : int32_t { kHistory = 0, kTemplates = 1, kBookmarks = 2 };

// Adds the search of `tab` as it last ran, named `name`, to the collection `kind` (1 or 2)
// and writes the engine's settings; false when the tab has no search.
bool addSearchOfTab(const SearchTab* tab, int32_t kind, const QString& name);

// The criteria that give the bookmark's search back: none when its one query is a plain
// query-field text (the field carries it), else one criterion per query, in order.
std::vector<CriterionRecord> criteriaOf(const QVBookmark& bookmark);

// Opens a new search window whose tab runs the bookmark as saved (TabQueryRunner::openBookmark).
void openInNewWindow(const QVBookmark& bookmark);

// The bookmark a new tab is set up from: with "AlwaysUseSystemMenuTemplate", the last
// template marked default; else (or without one) the latest search of the history.
std::optional<QVBookmark> initialBookmark();
}  // namespace SearchBookmarks
