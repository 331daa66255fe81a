// ExtractorPreferences: how the extraction front reads its preferences: the shared domain
// through the extractor library, its own settings through the program's application domain
// with the shared domain as suite, and the two application domains of the search application.
//
// Safe for concurrent access (the store is). Reads never throw.
#pragma once

#include <optional>
#include <string>

#include "bedrock/CPropertyList.h"

// The application domains of the search application (keys migrated from there).
constexpr const char* kQuorvalAppDomain = "com.hvnsoft.Quorval";
constexpr const char* kQuorvalProAppDomain = "com.hvnsoft.QuorvalPro";

// `key` from the program's application domain, else from the shared domain.
std::optional<CPropertyList> CopySuitePreference(const std::string& key);
