#include "gleaners/CopySharedCFPreference.h"

#include "bedrock/CPreferences.h"

std::optional<CPropertyList> CopySharedCFPreference(const std::string& key) {
  // One object for the process: the store re-reads the file when it changed.
  static CPreferences sShared(CPreferences::kSharedDomain);
  return sShared.Copy(key);
}
