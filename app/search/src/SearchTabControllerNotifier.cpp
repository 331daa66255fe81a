/*
 * Carries engine callbacks over to the application's thread and to the tab they belong to. A
 * callback only queues the tab's pointer and posts a delivery; the delivery later takes the oldest
 * pointer and calls the tab if it is still registered. One mutex guards the set of tabs and both
 * queues.
 */
#include "search/SearchTabControllerNotifier.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "search/TabSearch.h"

SearchTabControllerNotifier& SearchTabControllerNotifier::shared() {
  static SearchTabControllerNotifier sNotifier;
  return sNotifier;
}

void SearchTabControllerNotifier::registerTab(TabSearch* tab) {
  std::lock_guard lock(mMutex);
  mTabs.insert(tab);
}

void SearchTabControllerNotifier::unregisterTab(TabSearch* tab) {
  std::lock_guard lock(mMutex);
  mTabs.erase(tab);
}

// The lock covers the look-up only, not what the caller later does with the pointer.
TabSearch* SearchTabControllerNotifier::tabWithSearch(QVSearchRef search) {
  std::lock_guard lock(mMutex);
  for (TabSearch* tab : mTabs)
    if (tab->search() == search) return tab;
  return nullptr;
}

TabSearch* SearchTabControllerNotifier::tabAskingSuggestion(uint32_t tag) {
  // Tag 0 stands for no request and must not match a tab.
  if (tag == 0) return nullptr;
  std::lock_guard lock(mMutex);
  for (TabSearch* tab : mTabs)
    if (tab->querySuggestionTag() == tag) return tab;
  return nullptr;
}

// The context must be the TabSearch pointer given at registration with the engine, since the cast
// cannot check it.
void SearchTabControllerNotifier::searchCallback(void*, void*, void* context) {
  SearchTabControllerNotifier& n = shared();
  n.post(n.mSearchEvents, static_cast<TabSearch*>(context), true);
}

void SearchTabControllerNotifier::sourceCallback(void*, void* context) {
  SearchTabControllerNotifier& n = shared();
  n.post(n.mSourceEvents, static_cast<TabSearch*>(context), false);
}

void SearchTabControllerNotifier::post(std::deque<TabSearch*>& fifo, TabSearch* tab, bool search) {
  {
    std::lock_guard lock(mMutex);
    fifo.push_back(tab);
  }
  // One delivery is posted for one queued pointer. If tabs A and B are queued in that order, the
  // first delivery takes A and the second B.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [this, search] { deliver(search); }, Qt::QueuedConnection);
}

void SearchTabControllerNotifier::deliver(bool search) {
  std::lock_guard lock(mMutex);
  std::deque<TabSearch*>& fifo = search ? mSearchEvents : mSourceEvents;
  if (fifo.empty()) return;
  TabSearch* tab = fifo.front();
  // Removed even when the tab has closed, so later deliveries still meet their own entries.
  fifo.pop_front();
  if (!mTabs.count(tab)) {  // the tab closed meanwhile
    ++mDropped;
    return;
  }
  // The lock stays held through the callback, so another thread's unregisterTab() waits until the
  // tab has finished.
  ++mDelivered;
  if (search) tab->searchNotificationCallback();
  else tab->sourceNotificationCallback();
}
