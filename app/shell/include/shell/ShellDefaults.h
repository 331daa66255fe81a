// ShellDefaults: the user defaults the shell registers at start-up (one table), and the
// upgrade of values stored by older versions.
#pragma once

#include <cstdint>

#include "bedrock/CPropertyList.h"

class UserDefaults;

class ShellDefaults {
public:
  // Every default the shell registers, with its value.
  static const CPropertyList::Dictionary& registeredDefaults();
  static void registerAll(UserDefaults& defaults);
  // "OpenDocumentsInTabs" 1 (an older version's "reverse on Control") becomes 0 with
  // "OpenDocumentsInTabsReverseOnControlKey" YES; other values stay.
  static void upgradeOpenDocumentsInTabs(UserDefaults& defaults);
  // How many index updates the engine runs at once: "MaxConcurrentIndexUpdates" when a
  // number, else the physical core count.
  static int32_t maxConcurrentIndexUpdates(UserDefaults& defaults);
};
