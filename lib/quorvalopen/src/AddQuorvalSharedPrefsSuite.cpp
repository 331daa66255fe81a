/*
 * One call on the shared preferences object; nothing is kept here.
 */
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

#include "bedrock/CPreferences.h"

void AddQuorvalSharedPrefsSuite() { CPreferences::Application().AddSuite(CPreferences::kSharedDomain); }
