/*
 * Supplies the fixed lists of search operators and matching options, each entry pairing a numeric
 * code with an English label. The labels are only marked for translation, so whoever displays them
 * must translate them in the context "SearchPanelController". The accessors at the end return
 * views on static tables, which stay valid for the program's whole run and need no freeing. The
 * order of a table is the order of its list, while the code is what identifies an entry.
 */
#include "shell/SearchOperatorItems.h"

#include <QtGlobal>

namespace {
using SearchOperatorItems::Item;

// Position and code differ: the fourth entry has code 6 and the fifth code 4. Look an operator up
// by its code, never by using the code as an index.
const Item kOperators[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "All of the Words")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Any of the Words")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Consecutive Words")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "Words Near Each Other")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Search Syntax")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "Exact String")},
    {10, QT_TRANSLATE_NOOP("SearchPanelController", "Exact Substring")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Regular Expression")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "None of the Words")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Consecutive Words")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Exact Substring")},
    {9, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Regular Expression")},
};
// Adding an operator before the negations means raising this count, or the last one drops out of
// documentOperators().
constexpr size_t kDocumentOperatorCount = 8;  // the table's first items, before the negations

// Each code is a single bit, so options combine in one number: ignoring case and accents is 1 + 2
// = 3.
const Item kIgnoreOptions[] = {
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Case")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Accents")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Punctuation")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Spaces")},
    {16, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Character Width")},
    {32, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Kana Type")},
};
// Also bits, but a separate set: 2 means Multiple Lines here and Ignore Accents above, so the two
// masks must not be mixed.
const Item kRegexOptions[] = {
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Case Insensitive")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Multiple Lines")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Dot Matches Line Ends")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Ungreedy")},
    {16, QT_TRANSLATE_NOOP("SearchPanelController", "Unicode Properties")},
};
}  // namespace

namespace SearchOperatorItems {
Items operators() { return kOperators; }
// Keeps the codes 0, 1, 2, 6, 4, 7, 10 and 8, and leaves out 3, 5, 11 and 9.
Items documentOperators() { return Items(kOperators).first(kDocumentOperatorCount); }
Items ignoreOptions() { return kIgnoreOptions; }
Items regexOptions() { return kRegexOptions; }
}  // namespace SearchOperatorItems
