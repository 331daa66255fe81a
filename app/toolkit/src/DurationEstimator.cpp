/*
 * Turns the fraction of work done and the time since restart() into a rough, translated phrase for
 * the time left. stringForValue() reads the elapsed time from the clock, remainingSeconds()
 * extrapolates from it, and stringForDuration() chooses the words. A negative duration means that
 * no estimate is possible yet, and 0 that the work is about to end.
 */
#include "toolkit/DurationEstimator.h"

#include <ctime>

#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// A quotient rounded as the wording wants it (plus 0.5, truncated).
qint64 Rounded(double value) { return qint64(value + 0.5); }

QString Words(const char* key, const QVariantList& values = {}) {
  return TextFormat::fill(DurationsTr::tr(key), values);
}

QString HoursAndMinutes(qint64 m) {
  qint64 hours = m / 60;
  // The minutes past the full hours, in tens: 107 leaves 47, which gives 5 tens, so an hour and 50
  // minutes.
  qint64 tens = Rounded(double(m - 60 * hours) / 10.0);
  qint64 minutes = 10 * tens;
  // Six tens carry into the hour: 115 minutes would read 1 hour and 60 minutes and becomes 2
  // hours.
  if (tens == 6) {
    ++hours;
    minutes = 0;
  }
  if (hours == 1)
    return minutes == 0 ? Words(QT_TRANSLATE_NOOP("Durations", "About an hour"))
                        : Words(QT_TRANSLATE_NOOP("Durations", "About an hour and %ld minutes"), {minutes});
  return minutes == 0 ? Words(QT_TRANSLATE_NOOP("Durations", "About %ld hours"), {hours})
                      : Words(QT_TRANSLATE_NOOP("Durations", "About %ld hours and %ld minutes"), {hours, minutes});
}

// The wording of d seconds, d > 0, before a format is applied; `formatted` false for the
// one wording that never goes into a format.
QString Wording(int64_t d, bool* formatted) {
  *formatted = true;
  // The limits rise from here on, and each test relies on the earlier ones having returned.
  if (d <= 7) return Words(QT_TRANSLATE_NOOP("Durations", "About 5 seconds"));
  if (d <= 15) return Words(QT_TRANSLATE_NOOP("Durations", "About 10 seconds"));
  if (d <= 45) return Words(QT_TRANSLATE_NOOP("Durations", "Less than a minute"));
  if (d <= 90) return Words(QT_TRANSLATE_NOOP("Durations", "About a minute"));
  const qint64 m = Rounded(double(d) / 60.0);
  if (m <= 15) return Words(QT_TRANSLATE_NOOP("Durations", "About %ld minutes"), {m});
  // Steps of five minutes: 22 becomes 20 and 57 becomes 55. From 58 on the result would be 60, so
  // the hour wording takes over.
  if (m <= 57) return Words(QT_TRANSLATE_NOOP("Durations", "About %ld minutes"), {Rounded(double(m) / 5.0) * 5});
  if (m <= 169) return HoursAndMinutes(m);
  // Hours, days and months are each computed from the seconds, not from an already rounded value,
  // so rounding errors do not add up.
  const qint64 h = Rounded(double(d) / 3600.0);
  if (h <= 23) return Words(QT_TRANSLATE_NOOP("Durations", "About %ld hours"), {h});
  const qint64 days = Rounded(double(d) / 86400.0);
  if (days == 1) return Words(QT_TRANSLATE_NOOP("Durations", "About a day"));
  if (days <= 29) return Words(QT_TRANSLATE_NOOP("Durations", "About %ld days"), {days});
  // A month counts as 30 days here.
  const qint64 months = Rounded(double(d) / 2592000.0);
  if (months <= 1) return Words(QT_TRANSLATE_NOOP("Durations", "About a month"));
  if (months <= 11) return Words(QT_TRANSLATE_NOOP("Durations", "About %ld months"), {months});
  *formatted = false;
  return Words(QT_TRANSLATE_NOOP("Durations", "Till the end of time…"));
}
}  // namespace

DurationEstimator::DurationEstimator(Clock clock) : mClock(std::move(clock)) {
  // An empty clock is replaced by the system time in seconds; it must be set before restart()
  // calls it.
  if (!mClock) mClock = [] { return int64_t(std::time(nullptr)); };
  restart();
}

void DurationEstimator::restart() { mStartTime = mClock(); }

int64_t DurationEstimator::remainingSeconds(double f, int64_t e) {
  // Too early to tell: under 5 seconds, or under 10 while less than 1% is done. Refusing f <= 0
  // also keeps the division below from dividing by zero.
  if (e < 5 || f <= 0 || (f < 0.01 && e < 10)) return -1;
  if (f >= 1.0) return 0;
  // Elapsed time over fraction is the expected total: 30 seconds at 0.25 make 120, of which 90
  // remain.
  return int64_t((1.0 - f) * (double(e) / f) + 0.5);
}

QString DurationEstimator::stringForValue(double fraction, const QString& format) const {
  return stringForDuration(remainingSeconds(fraction, mClock() - mStartTime), format);
}

QString DurationEstimator::stringForDuration(int64_t d, const QString& format) {
  if (d < 0) return Words(QT_TRANSLATE_NOOP("Durations", "Estimating…"));
  if (d == 0) return Words(QT_TRANSLATE_NOOP("Durations", "Finishing…"));
  bool formatted = true;
  QString words = Wording(d, &formatted);
  if (formatted && !format.isNull()) return TextFormat::fill(format, {words});
  return words;
}
