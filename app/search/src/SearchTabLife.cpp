// SearchTab: its life in a window: the tab-bar model, the tab's name, merging two tabs and
// moving between windows.
#include <QCoreApplication>

#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTabModel.h"
#include "search/TimerView.h"
#include "searchcenter/QVSearch.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

void SearchTab::setTabModel(SearchTabModel* model) {
  mModel = model;
  if (model) return;
  // Detached: nothing from the engine reaches this tab any more.
  SearchTabControllerNotifier::shared().unregisterTab(this);
  mProgressTimer.stop();
}

void SearchTab::setDefaultTabName(const QString& name) {
  mDefaultTabName = name;
  emit tabNameChanged(getTabName());
}

QString SearchTab::getTabName() const {
  if (!mCurrentTabName.isEmpty()) return mCurrentTabName;
  return mDefaultTabName;
}

int SearchTab::countCriteria() const { return mCriteria.empty() ? 1 : int(mCriteria.size()); }

void SearchTab::mergeTabs(SearchTab* a, SearchTab* b, uint32_t mergeOperator) {
  mPerformMergeTabsTabA = a;
  mPerformMergeTabsTabB = b;
  mPerformMergeTabsOperator = mergeOperator;
  mPerformMergeTabsWhenSearchSourcesReady = true;
  mSearchTabStillVirgin = false;
  // Only the first tab's words are highlighted for "and not".
  const QString first = a ? a->searchString() : QString();
  const QString second = b ? b->searchString() : QString();
  mSearchString = mergeOperator == 2 ? first : first + " " + second;
  static const char* const kNames[] = {"AND", "OR", "AND NOT", "XOR"};
  if (mergeOperator < 4) mCurrentTabName = Tr(kNames[mergeOperator]);
  emit tabNameChanged(getTabName());
  mSearchWordList.clear();
  const std::u16string utf16 = mSearchString.toStdU16String();
  QuorvalQueryText::ParseSearchString(utf16.c_str(), mSearchWordList);
  mMatches->setHighlight(mSearchWordList, {});
  // Sources already there: the merge runs at once.
  if (!mSourceList->checkedSources().empty() && mSourceList->launchingCount() == 0 &&
      mSourceList->autoselectSearchSources().empty())
    performMergeTabs();
}

void SearchTab::performMergeTabs() {
  mPerformMergeTabsWhenSearchSourcesReady = false;
  // A merged tab that closed meanwhile took its search with it: nothing to combine.
  if (!mSearch || !mPerformMergeTabsTabA || !mPerformMergeTabsTabB) return;
  QVSearchRef a = mPerformMergeTabsTabA->search();
  QVSearchRef b = mPerformMergeTabsTabB->search();
  if (!a || !b) return;
  setupSearch(mSearch, false);
  mMatches->reset(0);
  QVMergeSearches(a, b, mPerformMergeTabsOperator, mSearch);
  mSearchInProgress = true;
  mSearchDone = false;
}

void SearchTab::movedToWindow() { mIndexStatus->timerView()->windowMayHaveChanged(); }
