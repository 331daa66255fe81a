// CopySharedCFPreference: one value of the preference domain that every Quorval program
// shares ("com.hvnsoft.QuorvalShared"), read anew at each call, so that a value another
// process wrote is seen.
//
// Safe for concurrent access. Never throws (std::bad_alloc only).
#pragma once

#include <optional>
#include <string>

#include "bedrock/CPropertyList.h"

// The value of `key`, whatever its kind (the caller checks the kind it needs); nullopt when
// the key is absent. The caller owns the copy.
std::optional<CPropertyList> CopySharedCFPreference(const std::string& key);
