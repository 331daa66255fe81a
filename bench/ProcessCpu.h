// The CPU time a process has used so far, for the benchmarks that time another program.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace benchcpu {

// CPU seconds of a process so far (user and system); 0 once it is gone.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 0; i < 11; ++i) rest >> field;
  rest >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace benchcpu
