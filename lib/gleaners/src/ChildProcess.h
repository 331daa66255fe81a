// ChildProcess: runs a helper program (posix_spawn with an argument vector, never a shell)
// and collects its standard output within a time limit and a byte limit.
//
// The child gets /dev/null as standard input and error, no other descriptor of ours, and
// is killed (SIGKILL) when it runs past the time limit, writes past the byte limit or the
// abort flag is set; it is always reaped. Safe for concurrent use. Throws std::bad_alloc
// only.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace ChildProcess {

struct Outcome {
  bool started = false;
  bool exitedNormally = false;  // exited by itself (not killed, not by a signal)
  int exitStatus = -1;          // its exit status when it did
  bool timedOut = false;
  bool outputCut = false;       // killed for writing more than the limit
  bool aborted = false;
};

// `program` is found in PATH when it holds no "/". `output` receives what the child wrote
// (at most maxOutputBytes).
Outcome Run(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds,
            size_t maxOutputBytes, std::string& output, const std::atomic<bool>* aborted = nullptr);

}  // namespace ChildProcess
