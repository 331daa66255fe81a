/*
 * Builds the label and tag pairs for the day, hour and minute pop-ups of an update schedule. The
 * tags are the schedule's own values, so they must keep their meaning when labels or order change.
 */
#include "ScheduleEntries.h"

#include <QLocale>

#include "PreferencesStrings.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }
}  // namespace

TaggedPopup::Entries ScheduleEntries::days() {
  TaggedPopup::Entries days = {{Tr("Every 15 minutes"), -15}, {Tr("Every 30 minutes"), -30},
                               {Tr("Every hour"), -60},       {Tr("Every 2 hours"), -120},
                               {Tr("Every 4 hours"), -240},   {Tr("Every 12 hours"), -720},
                               {Tr("Every day"), -1}};
  const QLocale locale;
  for (int day = 0; day < 7; ++day) {
    // The tags count from Sunday = 0, so only 0 needs mapping, to 7; 1 to 6 are the same days in
    // both.
    const int qtDay = day == 0 ? 7 : day;  // Qt counts from Monday = 1 to Sunday = 7
    days.push_back({Tr("Every %1").arg(locale.standaloneDayName(qtDay, QLocale::LongFormat)), day});
  }
  return days;
}

TaggedPopup::Entries ScheduleEntries::hours() {
  TaggedPopup::Entries hours;
  // Padded to two digits: hour 7 shows as "07" and has tag 7.
  for (int hour = 0; hour < 24; ++hour) hours.push_back({QStringLiteral("%1").arg(hour, 2, 10, QChar('0')), hour});
  return hours;
}

TaggedPopup::Entries ScheduleEntries::minutes() {
  TaggedPopup::Entries minutes;
  for (int minute = 0; minute < 60; minute += 5)
    minutes.push_back({QStringLiteral("%1").arg(minute, 2, 10, QChar('0')), minute});
  return minutes;
}
