// The memory figures of a running process as the kernel counts them (/proc/<pid>/status), for
// tests that bound what a burst of work costs the application. Any thread.
#pragma once

#include <QtGlobal>

namespace qtestsupport {

// The figure `field` ("VmRSS:" resident now, "VmHWM:" its peak) of process `pid` (0: this
// process) in KB; 0 when it cannot be read.
size_t StatusKB(qint64 pid, const char* field);
inline size_t ResidentKB(qint64 pid = 0) { return StatusKB(pid, "VmRSS:"); }
inline size_t PeakResidentKB(qint64 pid = 0) { return StatusKB(pid, "VmHWM:"); }

}  // namespace qtestsupport
