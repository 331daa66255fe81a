// IndexingProgressSource: where the status displays read the overall indexing progress. The
// application reads the engine's synthetic progress (all indices together); a test gives
// figures of its own to the displays' timing logic. Main thread only.
#pragma once

#include "searchcenter/QVTypes.h"

class IndexingProgressSource {
public:
  virtual ~IndexingProgressSource() = default;
  // Fills `progress`; false when there is nothing to read (no engine yet).
  virtual bool read(QVIndexingProgress& progress) = 0;

  // The engine's overall progress, without waiting for fresh figures.
  static IndexingProgressSource& engine();
};
