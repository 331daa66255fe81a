/*
 * Turns searches into stored bookmarks, and bookmarks into criterion rows or new search windows.
 * Storing and looking up go through the shared sSearchCenterRef; while it is null, nothing is
 * added and no initial bookmark is found.
 */
#include "search/SearchBookmarks.h"

#include "search/SearchTab.h"
#include "search/TabQueryRunner.h"
#include "search/SearchTermWriter.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"
#include "toolkit/UserDefaults.h"

bool SearchBookmarks::addSearchOfTab(const SearchTab* tab, int32_t kind, const QString& name) {
  if (!tab || !tab->search() || !sSearchCenterRef) return false;
  QVBookmark bookmark;
  QVSetBookmarkFromSearch(tab->search(), name.toUtf8().constData(), &bookmark);
  // The bookmark's own kind is 1 whatever the kind parameter says; the parameter goes only to
  // QVAddBookmark().
  bookmark.kind = 1;
  bookmark.UpdateDateRun();
  QVAddBookmark(sSearchCenterRef, kind, &bookmark);
  QVWriteSearchCenterSettings(sSearchCenterRef);
  return true;
}

std::vector<CriterionRecord> SearchBookmarks::criteriaOf(const QVBookmark& bookmark) {
  std::vector<CriterionRecord> criteria;
  // A lone search pattern yields no rows. Among two or more queries, a pattern gets a row like the
  // others.
  if (bookmark.queries.size() == 1 && bookmark.queries.front().queryOperator == SearchTermWriter::kSearchPattern)
    return criteria;
  for (const QVQuery& query : bookmark.queries) {
    CriterionRecord row;
    // A field value that is not positive becomes 255.
    row.fieldTag = query.searchFields > 0 ? int32_t(query.searchFields) : 255;
    row.queryOperator = query.queryOperator;
    row.proximity = query.proximity;
    row.ignoreMask = query.exactStringIgnoreMask;
    row.text = QString::fromStdString(query.searchString);
    criteria.push_back(row);
  }
  return criteria;
}

void SearchBookmarks::openInNewWindow(const QVBookmark& bookmark) {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  if (!shell) return;
  if (auto* tab = dynamic_cast<SearchTab*>(shell->windows().newSearch())) tab->queryRunner()->openBookmark(bookmark);
}

// A default template comes first if the setting is on; otherwise, or if none is marked, the
// history decides.
std::optional<QVBookmark> SearchBookmarks::initialBookmark() {
  if (!sSearchCenterRef) return std::nullopt;
  if (UserDefaults::standardUserDefaults().boolForKey("AlwaysUseSystemMenuTemplate")) {
    const QVBookmark* chosen = nullptr;
    // The loop does not stop at a match, so the last template marked as default wins.
    if (const std::vector<QVBookmark*>* templates = QVGetBookmarks(sSearchCenterRef, kTemplates))
      for (const QVBookmark* t : *templates)
        if (t && t->defaultTemplate) chosen = t;
    if (chosen) return *chosen;
  }
  // Only the first history folder is looked at: if it has no children, the result is empty even
  // when later folders have some.
  const std::vector<QVBookmark*>* folders = QVGetBookmarks(sSearchCenterRef, kHistory);
  if (!folders || folders->empty() || !folders->front() || folders->front()->children.empty()) return std::nullopt;
  const QVBookmark* latest = folders->front()->children.front();
  if (!latest) return std::nullopt;
  return *latest;
}
