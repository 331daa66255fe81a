// What the indexer asks of the machine it runs on: the time, the free space of a volume, the
// processor count and the start of its helpers. The program users run takes `Real()`; a test
// hands the indexer an environment of its own, so the shipped program has no test seam.
#pragma once

#include <cstdint>
#include <string>

class IndexerEnv {
public:
  virtual ~IndexerEnv() = default;

  // The machine's own environment; lives as long as the process.
  static IndexerEnv& Real();

  // Wall-clock seconds, as CDateTimeServices::GetCurrentTime (scheduling, stored dates).
  virtual int64_t Now();
  // Monotonic microseconds (start rules and time-outs).
  virtual int64_t MonotonicMicroseconds();
  // Bytes an unprivileged writer may still use on the volume holding `path`; UINT64_MAX when
  // the volume cannot be asked (an unknown volume never stops indexing).
  virtual uint64_t FreeBytes(const std::string& path);
  // Logical processors of the machine (the extractor count's automatic rule).
  virtual int ProcessorCount();
};
