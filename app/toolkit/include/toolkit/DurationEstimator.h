// DurationEstimator: the wording of a remaining time (strings table "Durations") and its
// estimate from the completed fraction of a long operation, measured from the estimator's
// creation or its last restart. Callers make one per operation. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class DurationEstimator {
public:
  // Wall-clock seconds; tests give their own clock.
  using Clock = std::function<int64_t()>;

  explicit DurationEstimator(Clock clock = {});

  void restart();
  // The remaining time for the completed fraction (0 to 1). With a format ("%@"), every
  // wording but "Estimating…", "Finishing…" and "Till the end of time…" is put inside it.
  QString stringForValue(double fraction, const QString& format = QString()) const;
  // The estimate itself: -1 while undetermined, 0 when done, else whole seconds left.
  static int64_t remainingSeconds(double fraction, int64_t elapsedSeconds);

  static QString stringForDuration(int64_t seconds, const QString& format = QString());

private:
  Clock mClock;
  int64_t mStartTime = 0;
};
