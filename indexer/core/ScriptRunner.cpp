/*
 * Runs a script in a process group of its own, appends its output to a log file and reports its
 * start and end through the action pipe. RunScript creates a runner that owns itself, and Start
 * launches the script and hands over to Watch on a detached thread. Watch reads both output
 * streams until they close, waits for the script, reports and deletes the runner. When the launch
 * fails, Start does this closing work itself. The running groups and the run count are shared by
 * all runs under one lock, through which AbortAll and RunningCount see them.
 */
#include "core/ScriptRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CWorkerMain.h"

namespace {

// Guards the set and the count below. Start holds it during a launch, so AbortAll and RunningCount
// may wait that long.
std::mutex sRunsLock;
std::set<pid_t> sRunningGroups;  // process groups of the scripts that run
int sRunCount = 0;              // runs handed over and not yet ended

// Only the CR of a CR LF pair goes; a lone CR stays.
void ReplaceCRLF(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  text.swap(out);
}

void AppendToFile(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;  // this piece of output is lost; the run goes on
  size_t done = 0;
  // write may take only part of the text, so the loop goes on from there. An interrupted call is
  // repeated, and any other error drops the rest of this piece.
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
}

}  // namespace

// Counted before it starts, so a run still waiting in the task queue already shows in
// RunningCount. With a current worker the start is posted; otherwise it happens here, and a failed
// start may delete the runner before this returns.
void ScriptRunner::RunScript(const Request& request) {
  auto* runner = new ScriptRunner(request);
  {
    std::lock_guard<std::mutex> guard(sRunsLock);
    ++sRunCount;
  }
  if (CWorkerMain* frame = CWorkerMain::GetCurrent()) frame->PostTask([runner] { runner->Start(); });
  else runner->Start();
}

// A run leaves the count only after its last status was sent, so at 0 no end message is still to
// come from the runs counted so far.
int ScriptRunner::RunningCount() {
  std::lock_guard<std::mutex> guard(sRunsLock);
  return sRunCount;
}

void ScriptRunner::AbortAll() {
  std::set<pid_t> groups;
  {
    std::lock_guard<std::mutex> guard(sRunsLock);
    groups = sRunningGroups;
  }
  // A negative ID signals the whole process group, which reaches programs the script has started
  // too.
  for (pid_t group : groups) kill(-group, SIGTERM);
  if (groups.empty()) return;
  std::thread([groups] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Asked again after the two seconds: Watch has removed the groups of scripts that ended, and
    // the system may have given such an ID to another process.
    std::lock_guard<std::mutex> guard(sRunsLock);
    for (pid_t group : groups)
      if (sRunningGroups.count(group)) kill(-group, SIGKILL);
  }).detach();
}

// Status 1 is started, 2 succeeded, 3 failed. An exception from the pipe ends here, because the
// caller still has to lower the count and delete the runner, and on the detached thread it would
// terminate the program.
void ScriptRunner::SendStatus(int32_t status, int32_t errorKind) {
  if (!mRequest.actionPipe) return;
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kArchiveUploaderMessage;
  action.priority = 0;
  action.status = status;
  action.errorKind = errorKind;
  try {
    mRequest.actionPipe->Put(std::move(action));
  } catch (...) {
  }
}

// The first text opens the block with a line of ">" and the time, and eof closes it with the time
// and a line of "<". Start calls this before Watch exists or not at all, so the members need no
// lock.
void ScriptRunner::Log(const std::string& given, bool fromStderr, bool eof) {
  if (!eof && given.empty()) return;
  std::string text = given;
  ReplaceCRLF(text);
  std::string out;
  if (!mOutputStarted) {
    out += std::string(71, '>') + "\n" + CLogFile::FormatCurrentTime(false) + "\n";
    mOutputStarted = true;
  }
  if (fromStderr) {
    // Whole lines only; a piece after the last line feed waits for the rest of its line.
    std::string pending = mStderrPartial + text;
    // Pieces "ab" and "c\nd" give the line "### abc", and "d" is held until more text or eof
    // comes.
    mStderrPartial.clear();
    size_t start = 0;
    for (;;) {
      size_t end = pending.find('\n', start);
      if (end == std::string::npos) {
        if (eof && start < pending.size()) end = pending.size();
        else {
          mStderrPartial = pending.substr(start);
          break;
        }
      }
      std::string line = pending.substr(start, end - start);
      // Lines with this text are neither logged nor counted as use of standard error.
      if (line.find("osascript[") == std::string::npos) {
        out += "### " + line + "\n";
        // An empty line is logged but does not make the run a failure.
        if (!line.empty()) mStderrWasUsed = true;
      }
      start = end + 1;
      // At eof the last line may end at the end of the text, which puts start one past it. Without
      // this break, substr would throw in the next round.
      if (start >= pending.size()) break;
    }
  } else {
    out += text;
  }
  if (eof) out += CLogFile::FormatCurrentTime(false) + "\n" + std::string(71, '<') + "\n";
  AppendToFile(mRequest.logPath, out);
}

void ScriptRunner::Start() {
  // Sent before the checks, so a script that cannot run reports 1 and then 3.
  SendStatus(1, 0);
  std::string problem;
  if (mRequest.scriptPath.empty() || access(mRequest.scriptPath.c_str(), F_OK) != 0) {
    problem = "no such script";
  } else if (access(mRequest.scriptPath.c_str(), X_OK) != 0 ||
             !CFileSpec(mRequest.scriptPath).IsFile()) {
    problem = "not a file with a run bit";
  }
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  pid_t child = 0;
  if (problem.empty()) {
    // Close-on-exec keeps these ends out of other programs launched meanwhile. An inherited write
    // end would hold the stream open after the script has ended.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
      problem = std::string("no pipe: ") + std::strerror(errno);
    } else {
      CProcessServices::LaunchStreams streams;
      streams.output = outPipe[1];
      streams.error = errPipe[1];
      std::vector<std::string> environment;
      environment.push_back(std::string(kPasswordVariable) + "=" + mRequest.password);
      {
        // Registered before it can end, so that AbortAll never misses it.
        std::lock_guard<std::mutex> guard(sRunsLock);
        child = CProcessServices::GetProcessServices().Launch(
            CFileSpec(mRequest.scriptPath), mRequest.arguments, true, environment, &streams);
        if (child > 0) sRunningGroups.insert(child);
      }
      if (child <= 0) problem = std::string("cannot run it: ") + std::strerror(streams.spawnError);
      // The script has its own copies by now. If these stayed open, Watch would never see the end
      // of the streams.
      close(outPipe[1]);
      close(errPipe[1]);
    }
  }
  if (!problem.empty()) {
    for (int fd : {outPipe[0], errPipe[0]})
      if (fd >= 0) close(fd);
    Log("", false, false);
    Log(mRequest.scriptPath + ": " + problem + "\n", true, true);
    SendStatus(3, 3);
    {
      std::lock_guard<std::mutex> guard(sRunsLock);
      --sRunCount;
    }
    delete this;
    return;
  }
  // From here on the runner belongs to Watch, which may delete it at once, so nothing of it may be
  // used after this line.
  std::thread([this, out = outPipe[0], err = errPipe[0], child] { Watch(out, err, child); }).detach();
}

void ScriptRunner::Watch(int outFD, int errFD, pid_t child) {
  pollfd fds[2] = {{outFD, POLLIN, 0}, {errFD, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  // Runs until both streams are closed, so a background program that keeps one open prolongs the
  // run.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the closed stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open;
        continue;
      }
      Log(std::string(buffer, size_t(n)), i == 1, false);
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  const bool ended = CProcessServices::GetProcessServices().WaitForExit(child, -1, &status);
  {
    std::lock_guard<std::mutex> guard(sRunsLock);
    // Removed once the wait is over, so a later SIGKILL from AbortAll passes this ID by.
    sRunningGroups.erase(child);
  }
  const bool clean = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  Log("", true, true);  // the last line of standard error, then the closing lines
  // Must follow the closing Log call, which may still find an unfinished line of standard error. A
  // script that exits with 0 but wrote such a line counts as failed.
  const bool success = clean && !mStderrWasUsed;
  SendStatus(success ? 2 : 3, success ? 0 : 3);
  {
    std::lock_guard<std::mutex> guard(sRunsLock);
    --sRunCount;
  }
  delete this;
}
