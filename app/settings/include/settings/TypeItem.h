// TypeItem: one row of the file-types table of the indexed-locations editor: a CheckItem
// for one item type number, titled from the strings table "Categories" under the key
// "!QVCategoryKind!Type!0!<type>!" (the key the search categories use for that type).
#pragma once

#include <QVector>

#include "toolkit/CheckItem.h"

class TypeItem;
using TypeItemPtr = std::shared_ptr<TypeItem>;

class TypeItem : public CheckItem {
public:
  TypeItem(bool checked, uint32_t type);
  static TypeItemPtr itemChecked(bool checked, uint32_t type) { return std::make_shared<TypeItem>(checked, type); }

  // The shown name of an item type: the table's entry for its key, else its English name.
  static QString titleForType(uint32_t type);
  // The types the editor offers, in their order: 0 to 13, then 16, 19, 18, 17, 15 (folders,
  // 14, are always indexed).
  static QVector<uint32_t> offeredTypes();

  uint32_t mType;
};
