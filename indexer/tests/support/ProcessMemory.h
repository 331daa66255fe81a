// ProcessMemory: the resident size of a process as the kernel counts it (VmRSS, and the peak
// VmHWM, of /proc/<pid>/status), and the reset of that peak, so that a test can see what one
// step cost a real program, which a leak checker cannot (memory kept by the allocator counts).
// A test helper, not a product feature. Stateless functions; any thread.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace testsupport {

struct ResidentMemory {
  long rssKB = -1;
  long peakKB = -1;
  double RssMB() const { return rssKB / 1024.0; }
  double PeakMB() const { return peakKB / 1024.0; }
};

inline ResidentMemory MemoryOf(pid_t pid) {
  ResidentMemory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  std::string unit;
  while (in >> key) {
    if (key == "VmRSS:" && in >> value >> unit) m.rssKB = value;
    else if (key == "VmHWM:" && in >> value >> unit) m.peakKB = value;
  }
  return m;
}

// Sets the peak back to the present size (writing "5" to clear_refs; our own children, or
// root). False when the kernel refused.
inline bool ResetPeakMemory(pid_t pid) {
  std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
  out << "5";
  out.flush();
  return bool(out);
}

}  // namespace testsupport
