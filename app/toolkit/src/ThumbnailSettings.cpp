/*
 * Fills the settings from the stored user defaults, leaving a field's initial value where nothing
 * is stored, and turns the threads setting into a queue width.
 */
#include "toolkit/ThumbnailSettings.h"

#include "toolkit/UserDefaults.h"

namespace {
double Stored(const char* key, double fallback) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString name = QString::fromLatin1(key);
  // Asking for the object first tells a stored zero from a missing key.
  return defaults.objectForKey(name) ? defaults.doubleForKey(name) : fallback;
}
}  // namespace

ThumbnailSettings ThumbnailSettings::fromDefaults() {
  ThumbnailSettings s;
  s.prefetchAreaFactor = Stored("thumbnailsPrefetchAreaFactor", s.prefetchAreaFactor);
  s.cacheWhenLongerThanSeconds = Stored("thumbnailsCacheThumbnailWhenLongerThanSeconds", s.cacheWhenLongerThanSeconds);
  s.flushReceivedEverySeconds = Stored("thumbnailsFlushReceivedThumbnailsEverySeconds", s.flushReceivedEverySeconds);
  s.buildInPrefetchAreaAfterSeconds = Stored("buildThumbnailsInPrefetchAreaAfterSeconds", s.buildInPrefetchAreaAfterSeconds);
  s.buildInVisibleAreaAfterSeconds = Stored("buildThumbnailsInVisibleAreaAfterSeconds", s.buildInVisibleAreaAfterSeconds);
  s.threads = Stored("thumbnailsThreads", s.threads);
  s.tooltipDelaySeconds = Stored("thumbnailsToolipDelaySeconds", s.tooltipDelaySeconds);
  s.maxThumbnailsInRAM = int(Stored("thumbnailsMaxThumbnailsInRAM", s.maxThumbnailsInRAM));
  return s;
}

int ThumbnailSettings::queueWidth(double threads, int logicalProcessors) {
  const int processors = logicalProcessors < 1 ? 4 : logicalProcessors;
  // Fractions are cut off and values out of range fall back to the processor count: on 8
  // processors 2.7 gives 2, while 0.5 and 12 both give 8. A processor count below 1 is taken as 4.
  return threads >= 1 && threads <= processors ? int(threads) : processors;
}
