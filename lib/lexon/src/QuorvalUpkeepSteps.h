// The operation numbers ("when") that the engine's upkeep errors carry, for the log.
#pragma once

#include <cstdint>

namespace quorval_internal {

enum When : int32_t { kWhenCommit = 40, kWhenCompact, kWhenArchive, kWhenDictionary, kWhenGarbage };

}  // namespace quorval_internal
