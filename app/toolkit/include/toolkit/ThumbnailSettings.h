// ThumbnailSettings: the tuning of thumbnail generation, read from the user defaults when a
// thumbnail view or queue is made (a stored number when the key exists, else the default;
// none is registered or written). Main thread only (fromDefaults).
#pragma once

struct ThumbnailSettings {
  double prefetchAreaFactor = 1.0;                 // "thumbnailsPrefetchAreaFactor"
  double cacheWhenLongerThanSeconds = 0.5;         // "thumbnailsCacheThumbnailWhenLongerThanSeconds"
  double flushReceivedEverySeconds = 0.25;         // "thumbnailsFlushReceivedThumbnailsEverySeconds"
  double buildInPrefetchAreaAfterSeconds = 0.5;    // "buildThumbnailsInPrefetchAreaAfterSeconds"
  double buildInVisibleAreaAfterSeconds = 0.1;     // "buildThumbnailsInVisibleAreaAfterSeconds"
  double threads = 0;                              // "thumbnailsThreads"
  double tooltipDelaySeconds = 1.0;                // "thumbnailsToolipDelaySeconds"
  int maxThumbnailsInRAM = 1000;                   // "thumbnailsMaxThumbnailsInRAM"

  static ThumbnailSettings fromDefaults();
  // The width of the generation queue: `threads` when it is a count from 1 to the machine's
  // logical processors, else that count (4 when the machine reports fewer than 1).
  static int queueWidth(double threads, int logicalProcessors);
};
