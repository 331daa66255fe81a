/*
 * Spawns the helper with its standard output on a pipe and polls that pipe until the output ends,
 * the deadline passes, the byte limit is exceeded or the abort flag is set. A child that merely
 * ended its output is then waited for within the same deadline. The three limits set `kill`
 * instead, which leads to SIGKILL and a blocking wait. If the pipe or the spawn fails, the default
 * Outcome comes back with `started` false.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace ChildProcess {

Outcome Run(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds,
            size_t maxOutputBytes, std::string& output, const std::atomic<bool>* aborted) {
  Outcome outcome;
  output.clear();
  int pipeEnds[2];
  // Close-on-exec keeps the write end out of programs that other threads start meanwhile; a copy
  // held there would delay the end of output seen here.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);  // our threads block SIGTERM; the child must not
  // Ignored signals stay ignored across exec, so each one is put back to its default action.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = program.find('/') == std::string::npos
                        ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its own write end, or read would never report the end of output.
  close(pipeEnds[1]);
  if (error != 0) {
    close(pipeEnds[0]);
    return outcome;
  }
  outcome.started = true;

  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the limit unaffected by changes of the system time.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(static_cast<long long>(timeoutSeconds * 1e6));
  char buffer[64 * 1024];
  bool kill = false;
  for (;;) {
    if (aborted && aborted->load()) {
      outcome.aborted = kill = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      outcome.timedOut = kill = true;
      break;
    }
    pollfd p{pipeEnds[0], POLLIN, 0};
    const int ready = poll(&p, 1, int(left < 100 ? left : 100));  // the abort flag is looked at often
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // end of output
    // `output` never exceeds the limit, so the subtraction below cannot wrap. With a limit of 100
    // and 90 bytes held, a read of 20 adds 10 and stops; filling the limit exactly is not a cut.
    if (output.size() + size_t(got) > maxOutputBytes) {
      output.append(buffer, maxOutputBytes - output.size());
      outcome.outputCut = kill = true;
      break;
    }
    output.append(buffer, size_t(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  // A child that closed its output may still be running: it gets what is left of the time.
  while (!kill) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0) {
      if (Clock::now() >= deadline) {
        outcome.timedOut = kill = true;
        break;
      }
      if (aborted && aborted->load()) {
        outcome.aborted = kill = true;
        break;
      }
      usleep(2000);
    }
  }
  if (kill) {
    ::kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A child that was to be killed is not reported as a normal exit, even if it ended just before
  // the signal.
  if (!kill && WIFEXITED(status)) {
    outcome.exitedNormally = true;
    outcome.exitStatus = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace ChildProcess
