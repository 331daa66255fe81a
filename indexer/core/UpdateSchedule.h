// The update schedule of the settings: when the next scheduled update is due.
#pragma once

#include <cstdint>

#include "core/IndexerTypes.h"

class UpdateSchedule {
public:
  // Seconds of the next scheduled update, 0 for none. A schedule of every n minutes counts
  // from the end of the last update (none while one runs); a daily or weekly one is the next
  // time of day (UTC) after `now`.
  static int64_t NextUpdateTime(const IndexSettings& settings, int64_t lastUpdateStartDate,
                                int64_t lastUpdateStopDate, int64_t now);
};
