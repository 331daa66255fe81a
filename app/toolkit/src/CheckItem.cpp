/*
 * Builds shared check items and orders them by title without regard to case; tooltip and state
 * play no part.
 */
#include "toolkit/CheckItem.h"

CheckItemPtr CheckItem::itemWithTitle(const QString& title, const QString& tooltip, bool checked) {
  return std::make_shared<CheckItem>(title, tooltip, checked);
}

int CheckItem::caseInsensitiveCompare(const CheckItem& other) const {
  return mTitle.compare(other.mTitle, Qt::CaseInsensitive);
}
