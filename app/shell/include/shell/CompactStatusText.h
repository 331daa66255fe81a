// CompactStatusText: why an indexer paused the compaction of its index, as the search
// window's status panel and the index settings pane both say it. Main thread only.
#pragma once

#include <QString>
#include <cstdint>

namespace CompactStatusText {
// The paused-compaction reason of a compact status (3, 4, 5, 7), a null string otherwise.
QString compactStatusDescription(int32_t code);
}  // namespace CompactStatusText
