// SearchTabControllerNotifier: hands the engine's search and source callbacks of the tabs
// over to the main thread. Each callback appends its tab's search to a FIFO and schedules one
// delivery without waiting; each delivery pops one entry and calls the tab only while it is
// still registered, holding the lock meanwhile, so a tab that closed never hears of it.
#pragma once

#include <deque>
#include <mutex>
#include <set>

#include "searchcenter/QVTypes.h"

class TabSearch;

class SearchTabControllerNotifier {
public:
  static SearchTabControllerNotifier& shared();

  void registerTab(TabSearch* tab);
  void unregisterTab(TabSearch* tab);
  // The registered tab whose engine search is `search`, or null.
  TabSearch* tabWithSearch(QVSearchRef search);
  // The registered tab whose last typo proposal asked has `tag`, or null.
  TabSearch* tabAskingSuggestion(uint32_t tag);

  // The engine's callbacks (any thread); the context is the tab's search.
  static void searchCallback(void* engine, void* search, void* context);
  static void sourceCallback(void* engine, void* context);

  // Deliveries made to a registered tab, and entries dropped because their tab had gone.
  int deliveredCount() const { return mDelivered; }
  int droppedCount() const { return mDropped; }

private:
  void post(std::deque<TabSearch*>& fifo, TabSearch* tab, bool search);
  void deliver(bool search);

  std::recursive_mutex mMutex;
  std::set<TabSearch*> mTabs;
  std::deque<TabSearch*> mSearchEvents;
  std::deque<TabSearch*> mSourceEvents;
  int mDelivered = 0;
  int mDropped = 0;
};
