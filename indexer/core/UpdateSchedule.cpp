// The update schedule: when the next scheduled update is due.
#include "core/UpdateSchedule.h"

#include "bedrock/CDateTimeServices.h"

int64_t UpdateSchedule::NextUpdateTime(const IndexSettings& s, int64_t lastUpdateStartDate,
                                       int64_t lastUpdateStopDate, int64_t now) {
  if (!s.UpdateEnabled) return 0;

  if (s.UpdateDay < -1) {  // every -UpdateDay minutes, counted from the end of the last update
    const bool updateRunning =
        lastUpdateStartDate != 0 && lastUpdateStartDate > lastUpdateStopDate;
    return updateRunning ? 0 : lastUpdateStopDate + int64_t(-s.UpdateDay) * 60;
  }

  // The user's clock: "every day at 3:00" is 3:00 where the user is.
  const CDateTimeServices& dates = CDateTimeServices::GetDateTimeServices();
  CDateTimeServices::Fields f = dates.SplitLocal(now);
  if (f.hour * 60 + f.minute >= s.UpdateHour * 60 + s.UpdateMinute) {
    f.day += 1;
    f.weekday += 1;
  }
  f.hour = s.UpdateHour;
  f.minute = s.UpdateMinute;
  f.second = 0;
  if (s.UpdateDay >= 0) {
    const int ahead = s.UpdateDay >= f.weekday ? s.UpdateDay - f.weekday
                                               : s.UpdateDay - f.weekday + 7;
    f.day += ahead;
    f.weekday += ahead;
  }
  return dates.MakeLocal(f);  // normalises a day past the month's end
}
