/*
 * Builds a checkable row from a type number, whose title comes from CategoryNames. offeredTypes()
 * lists the numbers in display order, not numerically.
 */
#include "settings/TypeItem.h"

#include "shell/CategoryNames.h"

TypeItem::TypeItem(bool checked, uint32_t type) : CheckItem(titleForType(type), QString(), checked), mType(type) {}

QString TypeItem::titleForType(uint32_t type) { return CategoryNames::typeName(type); }

QVector<uint32_t> TypeItem::offeredTypes() {
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 19, 18, 17, 15};
}
