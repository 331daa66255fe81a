// SelectedSourceChecks: what the criterion rows check over the checked indexes of a tab's
// source list. Main thread only.
#pragma once

class SearchSourceList;

namespace SelectedSourceChecks {
// With `creationDate`, warns (an alert the user may silence) when a checked index was built
// before creation dates were indexed.
void verifySelectedIndexMinimumVersionForCreationDate(const SearchSourceList& sources, bool creationDate);
// Whether a checked index holds more than `files` files.
bool chexkIfOneSelectedSourceHasMoreThanIndexedFiles(const SearchSourceList& sources, long files);
}  // namespace SelectedSourceChecks
