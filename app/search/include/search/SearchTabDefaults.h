// SearchTabDefaults: the user defaults of a search tab, registered again by every new tab
// (so that the layout default follows the screen of that moment), and the result limit read
// from them. Main thread only.
#pragma once

#include <cstdint>

#include "bedrock/CPropertyList.h"

namespace SearchTabDefaults {
// The fifteen defaults for a main screen of that width in points (negative: no screen).
CPropertyList::Dictionary defaults(double mainScreenWidth);
// Registers them for the primary screen now.
void registerDefaults();
// "maxResults" as a tab uses it: 0, or 5000 and more, become 5000.
uint32_t maxResults(int64_t stored);
uint32_t maxResults();
}  // namespace SearchTabDefaults
