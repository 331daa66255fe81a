/*
 * Answers the indexer's questions about time, free space and processors from the system services
 * and statvfs.
 */
#include "core/IndexerEnv.h"

#include <sys/statvfs.h>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/CProcessServices.h"

IndexerEnv& IndexerEnv::Real() {
  static IndexerEnv real;
  return real;
}

int64_t IndexerEnv::Now() { return CDateTimeServices::GetDateTimeServices().GetCurrentTime(); }

int64_t IndexerEnv::MonotonicMicroseconds() {
  return CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime();
}

uint64_t IndexerEnv::FreeBytes(const std::string& path) {
  struct statvfs volume {};
  if (statvfs(path.c_str(), &volume) != 0) return UINT64_MAX;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes. Both are
  // widened first so the product is computed in 64 bits.
  return uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
}

int IndexerEnv::ProcessorCount() {
  int physical = 0, logical = 0;
  CProcessServices::GetProcessServices().GetProcessorCounts(&physical, &logical);
  return logical;
}
