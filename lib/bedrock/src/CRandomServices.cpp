/*
 * Draws bytes from the kernel's getrandom and shapes them into strings, integers, bounded integers
 * and doubles; each of these ends in the pointer form of GetRandomBytes, which fills the whole
 * buffer or throws.
 */
#include "bedrock/CRandomServices.h"

#include <sys/random.h>

#include <cerrno>

#include "toolbelt/ErrorClasses.h"

CRandomServices& CRandomServices::GetRandomServices() {
  static CRandomServices sServices;
  return sServices;
}

void CRandomServices::Setup() {
  uint32_t probe;
  GetRandomBytes(&probe, sizeof probe);
}

void CRandomServices::GetRandomBytes(void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t n = getrandom(out, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HierarchicalException(RandomErrors::kClass, RandomErrors::kNoRandom, RandomErrors::kOnly, errno);
    }
    out += n;
    count -= size_t(n);
  }
}

std::string CRandomServices::GetRandomBytes(size_t count) {
  std::string bytes(count, '\0');
  GetRandomBytes(bytes.data(), count);
  return bytes;
}

uint32_t CRandomServices::GetRandomUInt32() {
  uint32_t value;
  GetRandomBytes(&value, sizeof value);
  return value;
}

uint64_t CRandomServices::GetRandomUInt64() {
  uint64_t value;
  GetRandomBytes(&value, sizeof value);
  return value;
}

uint32_t CRandomServices::GetRandomBelow(uint32_t bound) {
  if (bound == 0) return 0;
  // Reject the top part of the range that does not divide evenly.
  const uint32_t limit = uint32_t(-bound) % bound;
  for (;;) {
    uint32_t value = GetRandomUInt32();
    // For bound 10, limit is 2^32 mod 10 = 6: values 0 to 5 are drawn again, and the rest spread
    // evenly over the ten remainders.
    if (value >= limit) return value % bound;
  }
}

double CRandomServices::GetRandomDouble() {
  // The top 53 bits fit a double exactly, so the result runs from 0 up to 1 - 2^-53 and never
  // reaches 1.
  return double(GetRandomUInt64() >> 11) * (1.0 / 9007199254740992.0);
}
