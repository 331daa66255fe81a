#include "core/GroupDigits.h"

#include <cstdio>

namespace {
// The magnitude is unsigned, so that the smallest 64-bit value has one.
int WriteGroups(unsigned long long magnitude, char* out) {
  if (magnitude < 1000) return std::sprintf(out, "%llu", magnitude);
  int length = WriteGroups(magnitude / 1000, out);
  return length + std::sprintf(out + length, ",%03llu", magnitude % 1000);
}
}  // namespace

char* groupDigits(long long number, char* buffer) {
  char* out = buffer;
  unsigned long long magnitude = static_cast<unsigned long long>(number);
  if (number < 0) {
    *out++ = '-';
    magnitude = 0ULL - magnitude;
  }
  WriteGroups(magnitude, out);
  return buffer;
}
