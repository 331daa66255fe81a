// CriterionRowMenus: the menus of a criterion row, which its interface file would hold
// elsewhere: each menu's items with their tags (the codes the records and the indexer use),
// built into a combo box or a button with check items, and the helpers that read and set them
// by tag. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "shell/SearchOperatorItems.h"

class QAction;
class QComboBox;
class QToolButton;
class QWidget;

namespace CriterionRowMenus {
// A tag and its English title (a null title: a separator).
using Item = SearchOperatorItems::Item;
using Items = SearchOperatorItems::Items;

Items fieldItems();
// The operators and their two option sets: the shared table (SearchOperatorItems).
Items operatorItems();
Items ignoreItems();
Items regexOptionItems();
Items textualFieldItems();
// "without tokens|with tokens": each title holds both wordings.
Items textualOperatorItems();
// Comparisons of an attribute's value: 0 all types, 1–99 text, 100–199 regular expressions,
// 200–299 numbers, 300 and above dates, below 0 Booleans (the indexer's codes).
Items attributeOperatorItems();
Items numberUnitItems();
Items dateUnitItems();
Items dateFieldItems();
Items dateOperatorItems();
Items ageUnitItems();
// The file-name extensions of the item types 0–19.
QStringList extensionsForItemType(int type);

// A combo box of the items, named for the accessibility tree; the caller owns it.
QComboBox* tagMenu(QWidget* parent, Items items, const char* name);
// A button with a menu of check items (tags above 0) and a token item (tag -1) at the end.
QToolButton* checkMenu(QWidget* parent, Items items, const char* name, const char* title);

int tagOf(const QComboBox* menu);
void selectTag(QComboBox* menu, int tag);
QAction* tokenItem(const QToolButton* button);
// The bitwise OR of the tags of the items that are on (tags above 0 only), and the reverse.
uint32_t selectedTagsMask(const QToolButton* button);
void setSelectedTagsMask(uint32_t mask, QToolButton* button);
// How the token separator ("StringSeparator") shows in the token items' titles.
QString separatorDisplay();
}  // namespace CriterionRowMenus
