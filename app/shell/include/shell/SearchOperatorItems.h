// SearchOperatorItems: the one table of the search operators as the user reads them (their
// codes, QVSearchOperator, with their English titles of the strings table
// "SearchPanelController"), and of the two option sets that go with some of them: the
// differences an exact string ignores (ExactStringIgnoreMask bits) and the regular
// expressions' options (bits). The search window's criteria and a preview's in-document
// search field build their menus from it. Immutable; any thread.
#pragma once

#include <span>
#include <utility>

namespace SearchOperatorItems {
// A code and its English title (a null title: a separator).
using Item = std::pair<int, const char*>;
using Items = std::span<const Item>;


// Every operator a criterion can have, in menu order: first those that find something in a
// document (documentOperators), then their negations.
Items operators();
// The operators that find words in one document (a preview's search has nothing to exclude).
Items documentOperators();
// The differences an exact string can ignore, as mask bits.
Items ignoreOptions();
// The options of a regular expression, as bits.
Items regexOptions();
}  // namespace SearchOperatorItems
