// SearchTab: its life in a window: the tab-bar model, the tab's name, merging two tabs and
// moving between windows.
#include "search/IndexStatus.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabModel.h"
#include "search/TabQueryRunner.h"
#include "search/TabSearch.h"
#include "search/TimerView.h"

void SearchTab::setTabModel(SearchTabModel* model) {
  mModel = model;
  // Detached: nothing from the engine reaches this tab any more.
  if (!model) mTabSearch->detach();
}

void SearchTab::setDefaultTabName(const QString& name) {
  mDefaultTabName = name;
  emit tabNameChanged(getTabName());
}

QString SearchTab::getTabName() const {
  const QString name = mTabSearch->queryName();
  return name.isEmpty() ? mDefaultTabName : name;
}

void SearchTab::mergeTabs(SearchTab* a, SearchTab* b, uint32_t mergeOperator) {
  mQueryRunner->markUsed();
  mTabSearch->mergeTabs(a ? a->tabSearch() : nullptr, b ? b->tabSearch() : nullptr, mergeOperator);
  // Sources already there: the merge runs at once.
  if (!mSourceList->checkedSources().empty() && mSourceList->launchingCount() == 0 &&
      mSourceList->autoselectSearchSources().empty())
    mTabSearch->runPendingMerge(mSourceList->checkedSources());
}

void SearchTab::movedToWindow() { mIndexStatus->timerView()->windowMayHaveChanged(); }
