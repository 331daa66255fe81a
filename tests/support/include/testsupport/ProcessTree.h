// ProcessTree: the processes a program under test started (its descendants, read from /proc)
// and whether they are still alive. Tests use it to check that the children of a killed
// program end by themselves, and to kill the ones that did not, so that no test leaves
// processes behind. A test helper; not a product feature. Plain functions, any thread.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

namespace testsupport {

// One descendant as it was seen: its pid and its command name ("comm").
struct ProcessEntry {
  pid_t pid = 0;
  std::string name;
};

inline std::string ProcessName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The one-letter state of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...); 0 when there is none.
inline char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

// Alive: it exists and is not a zombie (an ended child that nobody has reaped yet).
inline bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  const char state = ProcessState(pid);
  return state != 0 && state != 'Z' && state != 'X';
}

// The direct children of `pid` over all its threads.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return children;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/children");
    for (long child; in >> child;) children.push_back(pid_t(child));
  }
  closedir(dir);
  return children;
}

// Every descendant of `pid`, parents before their children.
inline std::vector<ProcessEntry> DescendantsOf(pid_t pid) {
  std::vector<ProcessEntry> all;
  std::vector<pid_t> pending = ChildrenOf(pid);
  for (size_t i = 0; i < pending.size(); ++i) {
    all.push_back({pending[i], ProcessName(pending[i])});
    for (pid_t grandchild : ChildrenOf(pending[i])) pending.push_back(grandchild);
  }
  return all;
}

// Stops `pid` (SIGSTOP) and waits until it is stopped, so that the set of its children holds
// still while it is read: a launch in progress has its child listed by then.
inline bool StopProcess(pid_t pid, double seconds = 5) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const char state = ProcessState(pid);
    if (state == 'T' || state == 't' || state == 'Z' || state == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Waits up to `seconds` for each of `processes` to end; the ones still alive afterwards.
inline std::vector<ProcessEntry> StillAliveAfter(const std::vector<ProcessEntry>& processes,
                                                 double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<ProcessEntry> alive;
  for (const ProcessEntry& p : processes) {
    while (ProcessAlive(p.pid) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ProcessAlive(p.pid)) alive.push_back(p);
  }
  return alive;
}

inline void KillAll(const std::vector<ProcessEntry>& processes) {
  for (const ProcessEntry& p : processes) ::kill(p.pid, SIGKILL);
}

// "QVFileCrawler (pid=12), QVFileExtractor (pid=13)".
inline std::string Describe(const std::vector<ProcessEntry>& processes) {
  std::ostringstream text;
  for (size_t i = 0; i < processes.size(); ++i)
    text << (i ? ", " : "") << processes[i].name << " (pid=" << processes[i].pid << ")";
  return text.str();
}

}  // namespace testsupport
