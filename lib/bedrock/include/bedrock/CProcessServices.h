// CProcessServices: this process (ID, display name, machine facts) and the child processes
// it launches.
//
// One object per process (GetProcessServices); safe for concurrent access.
//
// Children started by Launch are reaped here: IsRunning, Terminate, Kill, WaitForExit and
// every Launch collect the exit of any child of ours that has ended (waitpid on our own
// children only, so code that waits for children of its own is not disturbed). An ended
// child is therefore never reported as running, however long it was a zombie.
//
// The display name: SetProcessDisplayName always sets the thread-group name the kernel
// shows (15 bytes, /proc/<pid>/comm). When KeepArguments was called from main with the
// original argv, and AllowIdentityChange(true) is in effect, it also rewrites the argument
// area that ps shows (the name is cut to that area's length), after moving the real
// arguments out of it, so argv keeps working. The environment is not touched.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/CFileSpec.h"

class CProcessServices {
public:
  static CProcessServices& GetProcessServices();

  // Set-up at start: caches the process ID and boot time. Any number of calls.
  void Setup();
  // Allows (true) or stops (false) the rewriting of the argument area by the next
  // SetProcessDisplayName calls. Workers stop it at the start of their run, allow it right
  // before naming themselves and stop it again before their main loop.
  void AllowIdentityChange(bool allow);
  // Call first in main, with main's own argc/argv, to make the argument area rewritable.
  void KeepArguments(int argc, char** argv);
  void SetProcessDisplayName(const std::string& name);
  // The name as /proc/<pid>/cmdline shows it (arguments joined by blanks); "" when gone.
  static std::string GetCommandLine(pid_t pid);

  // Hands the memory the allocator keeps free (in every thread's arena) back to the system,
  // so that what a large document or search used does not stay in the resident size. Costs
  // about a millisecond per hundred megabytes of heap; any thread.
  static void ReleaseFreedMemory();
  // ReleaseFreedMemory at most once per `intervalMicros` for the whole process, for callers
  // that come often (every search, every ended client): between two, what they freed stays
  // for the next of them to reuse. Any thread.
  static void ReleaseFreedMemoryNowAndThen(int64_t intervalMicros);

  pid_t GetPID() const;
  // The time the system started, UTC seconds (from /proc/stat).
  int64_t GetBootTime() const;

  // Physical cores and logical processors online (each at least 1).
  void GetProcessorCounts(int* physical, int* logical) const;
  // The time all processors spent since boot, in clock ticks: busy, and idle (I/O waits
  // included). Two readings a moment apart tell how many processors idled between them.
  // False when unknown. Any thread.
  static bool GetProcessorTimes(uint64_t* busy, uint64_t* idle);
  int64_t GetPhysicalMemory() const;       // bytes
  void GetSwapUsage(int64_t* total, int64_t* used) const;  // bytes
  // Machine facts for banners; "" when unknown.
  std::string GetMachineModel() const;     // DMI product name, else the machine type
  std::string GetCPUBrand() const;         // "model name" of /proc/cpuinfo
  int64_t GetCPUFrequency() const;         // current of processor 0, hertz; 0 when unknown
  int64_t GetCPUMaxFrequency() const;
  int64_t GetCPUMinFrequency() const;
  std::string GetOSDescription() const;    // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64"

  // Starts `program` with `arguments` (argv[1]...; argv[0] is the program path) and the
  // parent's environment with `environment` entries ("NAME=value") added or replacing.
  // With `ownProcessGroup`, the child leads a process group of its own, so that signals
  // aimed at the launcher's group (a terminal's Ctrl-C) do not reach it. The child gets
  // the default signal mask and dispositions, and no descriptor of ours but 0, 1 and 2
  // (whoever opened one without close-on-exec: a child that held a socket of ours would keep
  // our peers from ever seeing it close). It also gets a launcher link at
  // kLauncherDescriptor (see GetLauncherPID). Returns the process ID, 0 on failure.
  // `streams`, when given, sends the child's standard output and error to those descriptors
  // (standard input then reads /dev/null) and receives posix_spawn's error (an exec that
  // failed: ENOENT, EACCES, ENOEXEC) when the launch fails.
  struct LaunchStreams {
    int output = -1;
    int error = -1;
    int spawnError = 0;
  };
  pid_t Launch(const CFileSpec& program, const std::vector<std::string>& arguments,
               bool ownProcessGroup, const std::vector<std::string>& environment = {},
               LaunchStreams* streams = nullptr);
  // False once the process has ended (a child of ours: as soon as it exited, whether or
  // not it was waited for).
  bool IsRunning(pid_t pid);
  // SIGTERM / SIGKILL; false when there is no such process.
  bool Terminate(pid_t pid);
  bool Kill(pid_t pid);
  // Waits up to `microseconds` (negative: without limit) for a child of ours to end.
  // True when it has ended; its wait status then goes to *status when given.
  bool WaitForExit(pid_t pid, int64_t microseconds, int* status = nullptr);

  // The descriptor at which a child of Launch finds its launcher link: the read end of a pipe
  // that holds the launcher's process ID, and whose other end only the launcher holds (until
  // it ends or has seen the child end). Unlike a variable of the environment, it tells no
  // grandchild anything and reports the launcher's death by itself.
  static constexpr int kLauncherDescriptor = 3;
  // The process that launched this one: the one its launcher link names (known also when the
  // launcher died before this process got to ask), else the parent at the first call. The
  // first call takes the link out of the way of the processes this one starts.
  pid_t GetLauncherPID();
  // True once `launcher` has ended: its link reports it gone, or (without a link) this process
  // was handed to another parent and the launcher is gone or a zombie.
  bool IsLauncherGone(pid_t launcher);

private:
  CProcessServices();
  class Impl;
  Impl* mImpl;
};
