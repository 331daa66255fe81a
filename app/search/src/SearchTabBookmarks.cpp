// SearchTab: a saved search applied to the tab (by its TabQueryRunner), whether the tab is
// still unused, and the window becoming the active one.
#include <QAbstractItemView>
#include <QLineEdit>

#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabQueryRunner.h"

void SearchTab::setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                                  bool categories, bool performSearchNow) {
  mQueryRunner->applyBookmark(bookmark, sources, criteria, onlyBasic, categories, performSearchNow, false);
}

bool SearchTab::isVirgin() const {
  const QAbstractItemView* view = mLayoutManager->resultStack()->currentResultTable();
  if (view && view->model() && view->model()->rowCount() > 0) return false;
  return mQueryRunner->stillVirgin();
}

void SearchTab::windowDidBecomeKey() {
  QWidget* window = this->window();
  if (!window || !isVisible()) return;
  QWidget* focus = window->focusWidget();
  if (!focus || focus == window) queryField()->setFocus();
}
