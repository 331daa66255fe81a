// The entries of the update-schedule pop-ups (strings table "Preferences"), shared by the
// Index preference pane and the schedule tab of an index's settings pane. The indexer's
// schedule: a day tag below -1 repeats every (-tag) minutes after the last update; -1 is
// every day; 0 to 6 one day of the week (0 = Sunday), at the hour and minute tags.
#pragma once

#include "TaggedPopup.h"

namespace ScheduleEntries {
TaggedPopup::Entries days();
TaggedPopup::Entries hours();
TaggedPopup::Entries minutes();  // every 5 minutes
// Whether the day tag takes an hour and a minute (every day or one weekday).
inline bool takesTimeOfDay(int dayTag) { return dayTag >= -1; }
}  // namespace ScheduleEntries
