/*
 * Keeps one process-wide list of raw window pointers in insertion order; the list does not own
 * them, so a window has to be taken out with remove() before it is destroyed.
 */
#include "search/SearchWindowList.h"

#include <QPointer>
#include <algorithm>
#include <vector>

#include "search/SearchWindow.h"

namespace {
std::vector<SearchWindow*>& Windows() {
  static std::vector<SearchWindow*> sSearchWindowControllers;
  return sSearchWindowControllers;
}
}  // namespace

void SearchWindowList::add(SearchWindow* window) { Windows().push_back(window); }

void SearchWindowList::remove(SearchWindow* window) { std::erase(Windows(), window); }

int SearchWindowList::count() { return int(Windows().size()); }

SearchWindow* SearchWindowList::at(int index) {
  return index >= 0 && index < count() ? Windows()[size_t(index)] : nullptr;
}

void SearchWindowList::mergeAll() {
  if (count() < 2) return;
  SearchWindow* first = at(0);
  // Iterates over a copy, since windows may leave the list while their tabs move; the guard ends
  // the inner loop if its window is deleted.
  const std::vector<SearchWindow*> others(Windows().begin() + 1, Windows().end());
  for (SearchWindow* window : others) {
    QPointer<SearchWindow> guard(window);
    while (guard && guard->tabCount() > 0) first->adoptTab(guard->modelAt(0), -1);
  }
}
