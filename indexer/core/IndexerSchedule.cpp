// The update schedule: when the next scheduled update is due.
#include "Indexer.h"
#include "bedrock/CDateTimeServices.h"

void Indexer::CalculateNextUpdateTime() {
  mNextUpdateTime = 0;
  const IndexSettings& s = mSettings;
  if (!s.UpdateEnabled) return;

  if (s.UpdateDay < -1) {  // every -UpdateDay minutes, counted from the end of the last update
    const bool updateRunning =
        mCrawl.LastUpdateStartDate != 0 && mCrawl.LastUpdateStartDate > mCrawl.LastUpdateStopDate;
    if (!updateRunning) mNextUpdateTime = mCrawl.LastUpdateStopDate + int64_t(-s.UpdateDay) * 60;
    return;
  }

  // The calendar of the start banner: UTC.
  const CDateTimeServices& dates = CDateTimeServices::GetDateTimeServices();
  CDateTimeServices::Fields f = dates.SplitUTC(Now());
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
  mNextUpdateTime = dates.MakeUTC(f);  // normalises a day past the month's end
}
