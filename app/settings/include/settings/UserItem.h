// UserItem: one row of an index's users table: a user of the index server (by name and by
// the id the server's settings give it) and whether the user may search this index.
// Main thread only.
#pragma once

#include <cstdint>

#include "toolkit/CheckItem.h"

class UserItem : public CheckItem {
public:
  UserItem(const QString& title, bool checked, uint32_t uid) : CheckItem(title, QString(), checked), mUID(uid) {}
  static std::shared_ptr<UserItem> userWithTitle(const QString& title, bool checked, uint32_t uid) {
    return std::make_shared<UserItem>(title, checked, uid);
  }
  uint32_t uid() const { return mUID; }

private:
  uint32_t mUID;
};
