// AddQuorvalSharedPrefsSuite: makes the program's application preferences
// (CPreferences::Application()) also read the shared domain "com.hvnsoft.QuorvalShared",
// after the program's own domain. Calling it again changes nothing.
//
// Safe for concurrent access. Throws nothing.
#pragma once

void AddQuorvalSharedPrefsSuite();
