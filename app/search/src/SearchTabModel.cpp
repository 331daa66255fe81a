/*
 * Ties a tab-bar entry to its search tab, keeping both ends of the link in step, and signals real
 * changes of the processing state.
 */
#include "search/SearchTabModel.h"

#include "search/SearchTab.h"

SearchTabModel::SearchTabModel(QObject* parent) : QObject(parent) {}

SearchTabModel::~SearchTabModel() { setTabController(nullptr); }

SearchTab* SearchTabModel::tabController() const { return mTabController.data(); }

void SearchTabModel::setTabController(SearchTab* tab) {
  if (mTabController == tab) return;
  // The old tab is released first, which also detaches its search.
  if (mTabController) mTabController->setTabModel(nullptr);
  mTabController = tab;
  if (tab) tab->setTabModel(this);
}

void SearchTabModel::setIsProcessing(bool processing) {
  if (processing == mIsProcessing) return;
  mIsProcessing = processing;
  emit processingChanged(processing);
}
