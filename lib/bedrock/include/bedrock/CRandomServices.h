// CRandomServices: random bytes and numbers from the kernel's generator (getrandom), fit
// for keys, salts and challenge texts.
//
// One object per process (GetRandomServices); stateless, safe for concurrent access.
// Throws HierarchicalException ("rand", 1, 1, errno) when the kernel gives no random bytes
// (which on this platform only happens before the generator is seeded at early boot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CRandomServices {
public:
  static CRandomServices& GetRandomServices();

  // Set-up at start: checks that the generator answers. Any number of calls.
  void Setup();

  void GetRandomBytes(void* buffer, size_t count);
  std::string GetRandomBytes(size_t count);
  uint32_t GetRandomUInt32();
  uint64_t GetRandomUInt64();
  // Uniform in [0, bound), without modulo bias; 0 for a bound of 0.
  uint32_t GetRandomBelow(uint32_t bound);
  // Uniform in [0, 1).
  double GetRandomDouble();

private:
  CRandomServices() = default;
};
