#include "ExtractorPreferences.h"

#include "bedrock/CPreferences.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

std::optional<CPropertyList> CopySuitePreference(const std::string& key) {
  // Added before every read: adding again changes nothing.
  AddQuorvalSharedPrefsSuite();
  return CPreferences::Application().Copy(key);
}
