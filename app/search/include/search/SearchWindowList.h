// SearchWindowList: the open search windows, in creation order (each window adds itself as
// it is made and leaves as it goes). Main thread only.
#pragma once

class SearchWindow;

namespace SearchWindowList {
void add(SearchWindow* window);
void remove(SearchWindow* window);
int count();
// The window at `index`, null outside the list.
SearchWindow* at(int index);
// Every tab of the windows after the first goes to the first window, in order; the windows
// left empty close.
void mergeAll();
}  // namespace SearchWindowList
