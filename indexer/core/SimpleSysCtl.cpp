/*
 * Answers a fixed set of system control names by asking the process services for the matching
 * fact. Numbers leave through one helper that checks the caller's buffer size and whether the fact
 * is known before it writes, so a false answer leaves the buffer untouched. Texts go straight into
 * the caller's string.
 */
#include "core/SimpleSysCtl.h"

#include <cstdint>
#include <cstring>

#include "bedrock/CProcessServices.h"

namespace {

struct SwapUsage {  // the 32-byte record of "vm.swapusage"
  uint64_t total;
  uint64_t available;
  uint64_t used;
  uint32_t pageSize;
  uint32_t encrypted;
};
// Three 8-byte and two 4-byte fields fill 32 bytes without padding, so Fill copies no stray bytes.
static_assert(sizeof(SwapUsage) == 32);

template <typename T>
bool Fill(void* buffer, size_t size, T value, bool known) {
  if (size != sizeof(T) || !known) return false;
  std::memcpy(buffer, &value, size);
  return true;
}

}  // namespace

bool SimpleSysCtl(const char* name, void* buffer, size_t size) {
  if (!name || !buffer) return false;
  const std::string key = name;
  CProcessServices& process = CProcessServices::GetProcessServices();
  try {
    if (key == "hw.physicalcpu_max" || key == "hw.logicalcpu_max") {
      int physical = 0, logical = 0;
      process.GetProcessorCounts(&physical, &logical);
      const int32_t count = key == "hw.logicalcpu_max" ? logical : physical;
      return Fill(buffer, size, count, count > 0);
    }
    if (key == "hw.memsize") {
      const int64_t bytes = process.GetPhysicalMemory();
      return Fill(buffer, size, bytes, bytes > 0);
    }
    if (key == "hw.cpufrequency") {
      const int64_t hertz = process.GetCPUFrequency();
      return Fill(buffer, size, hertz, hertz > 0);
    }
    if (key == "hw.cpufrequency_max") {
      const int64_t hertz = process.GetCPUMaxFrequency();
      return Fill(buffer, size, hertz, hertz > 0);
    }
    if (key == "hw.cpufrequency_min") {
      const int64_t hertz = process.GetCPUMinFrequency();
      return Fill(buffer, size, hertz, hertz > 0);
    }
    if (key == "vm.swapusage") {
      int64_t total = 0, used = 0;
      process.GetSwapUsage(&total, &used);
      // A total of 0 still counts as known, as on a machine without swap, while 0 means unknown
      // for the other numbers. 8 GiB in total with 3 GiB used gives 5 GiB available.
      SwapUsage usage{uint64_t(total), uint64_t(total - used), uint64_t(used), 4096, 0};
      return Fill(buffer, size, usage, total >= 0 && used >= 0);
    }
  } catch (...) {
  }
  return false;
}

bool SimpleSysCtlText(const char* name, std::string& value) {
  const std::string key = name ? name : "";
  CProcessServices& process = CProcessServices::GetProcessServices();
  if (key == "hw.model") {
    value = process.GetMachineModel();
  } else if (key == "machdep.cpu.brand_string") {
    value = process.GetCPUBrand();
  } else {
    return false;
  }
  if (value.size() > 1024) value.resize(1024);
  // An unknown name leaves value alone, but a known name with no text has already overwritten it
  // with an empty one.
  return !value.empty();
}
