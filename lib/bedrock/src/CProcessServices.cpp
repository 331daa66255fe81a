#include "bedrock/CProcessServices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/CThread.h"

extern char** environ;

namespace {

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::string CPUInfoValue(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != key) continue;
    size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

int64_t MemInfoBytes(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  int64_t value = 0;
  std::string unit;
  while (in >> name >> value) {
    std::getline(in, unit);
    if (name == key + ":") return value * 1024;
  }
  return 0;
}

int64_t FrequencyFromKHzFile(const std::string& path) {
  std::string text = ReadLine(path);
  return text.empty() ? 0 : std::stoll(text) * 1000;
}

// What a launcher writes into the link of a child before the child starts: the child reads
// it at once, whether or not its launcher is still there by then.
constexpr char kLauncherLinkTag[] = "QVLauncher ";

}  // namespace

struct Child {
  bool ended = false;
  int status = 0;
  int link = -1;  // our end of the child's launcher link, open while it runs
};

class CProcessServices::Impl {
public:
  std::mutex lock;
  std::map<pid_t, Child> children;
  pid_t pid = 0;
  int64_t bootTime = 0;
  bool allowIdentity = false;
  char* argArea = nullptr;
  size_t argAreaLength = 0;
  // This process's own launcher, as its link told it (or the parent at the first ask).
  std::once_flag launcherOnce;
  pid_t launcher = 0;
  int launcherLink = -1;

  // REQUIRES: lock is held. Collects the exit of every child of ours that has ended.
  void Sweep() {
    for (auto& [child, state] : children) {
      if (!state.ended) Poll(child, state);
    }
  }
  // REQUIRES: lock is held.
  static void Poll(pid_t child, Child& state) {
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) {
      state.ended = true;
      state.status = status;
    } else if (r < 0 && errno == ECHILD) {
      // Waited for elsewhere (or SIGCHLD ignored): gone all the same.
      state.ended = true;
    }
    if (state.ended && state.link >= 0) {
      close(state.link);
      state.link = -1;
    }
  }

  // Takes the link a launcher of ours left at kLauncherDescriptor, when there is one: a pipe
  // whose first bytes are kLauncherLinkTag and the launcher's ID. The descriptor moves out of
  // the way (close-on-exec), so that nothing this process starts inherits it. Anything else
  // at that descriptor is left alone, and the launcher is then the parent.
  void TakeLauncherLink() {
    launcher = getppid();
    struct stat info {};
    if (fstat(kLauncherDescriptor, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const int flags = fcntl(kLauncherDescriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) return;
    if (fcntl(kLauncherDescriptor, F_SETFL, flags | O_NONBLOCK) != 0) return;
    char text[48] = {};
    const ssize_t n = read(kLauncherDescriptor, text, sizeof text - 1);
    const size_t tagLength = sizeof kLauncherLinkTag - 1;
    if (n <= ssize_t(tagLength) || std::memcmp(text, kLauncherLinkTag, tagLength) != 0) return;
    char* end = nullptr;
    const long pid = std::strtol(text + tagLength, &end, 10);
    if (pid <= 0 || end == text + tagLength || *end != '\n') return;
    const int moved = fcntl(kLauncherDescriptor, F_DUPFD_CLOEXEC, kLauncherDescriptor + 1);
    if (moved < 0) return;
    close(kLauncherDescriptor);
    launcherLink = moved;
    launcher = pid_t(pid);
  }

  // A pipe for a child's link, both ends close-on-exec and above the descriptor the child
  // gets it at; the launcher's ID already written. False when none could be made.
  bool MakeLauncherLink(int& readEnd, int& writeEnd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int& end : ends) {
      if (end > kLauncherDescriptor) continue;
      const int moved = fcntl(end, F_DUPFD_CLOEXEC, kLauncherDescriptor + 1);
      close(end);
      end = moved;
    }
    const std::string text = kLauncherLinkTag + std::to_string(getpid()) + "\n";
    if (ends[0] < 0 || ends[1] < 0 ||
        write(ends[1], text.data(), text.size()) != ssize_t(text.size())) {
      for (int end : ends)
        if (end >= 0) close(end);
      return false;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
  }
};

CProcessServices& CProcessServices::GetProcessServices() {
  static CProcessServices sServices;
  return sServices;
}

CProcessServices::CProcessServices() : mImpl(new Impl) { Setup(); }

void CProcessServices::Setup() {
  std::lock_guard<std::mutex> guard(mImpl->lock);
  mImpl->pid = getpid();
  if (mImpl->bootTime == 0) {
    std::ifstream in("/proc/stat");
    std::string key;
    while (in >> key) {
      if (key == "btime") {
        in >> mImpl->bootTime;
        break;
      }
      std::getline(in, key);
    }
  }
}

bool CProcessServices::GetProcessorTimes(uint64_t* busy, uint64_t* idle) {
  // The first line: "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
  // (guest time is already inside user and nice).
  std::ifstream in("/proc/stat");
  std::string key;
  if (!(in >> key) || key != "cpu") return false;
  uint64_t field[8] = {};
  for (uint64_t& value : field)
    if (!(in >> value)) return false;
  *idle = field[3] + field[4];
  *busy = field[0] + field[1] + field[2] + field[5] + field[6] + field[7];
  return true;
}

void CProcessServices::AllowIdentityChange(bool allow) {
  std::lock_guard<std::mutex> guard(mImpl->lock);
  mImpl->allowIdentity = allow;
}

void CProcessServices::KeepArguments(int argc, char** argv) {
  std::lock_guard<std::mutex> guard(mImpl->lock);
  if (mImpl->argArea || argc < 1 || !argv || !argv[0]) return;
  // The kernel's own record of the argument strings' area (fields 48 and 49 of
  // /proc/self/stat); it holds even when a parser has taken entries out of argv.
  std::string stat = ReadLine("/proc/self/stat");
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  uintptr_t argStart = 0, argEnd = 0;
  for (int index = 3; fields >> field && index <= 49; ++index) {
    if (index == 48) argStart = uintptr_t(std::stoull(field));
    if (index == 49) argEnd = uintptr_t(std::stoull(field));
  }
  if (argStart == 0 || argEnd <= argStart || uintptr_t(argv[0]) != argStart) return;
  // Move every argument that still lies in the area out of it; the environment, which
  // the kernel puts after it, is left alone.
  for (int i = 0; i < argc && argv[i]; ++i) {
    uintptr_t at = uintptr_t(argv[i]);
    if (at >= argStart && at < argEnd) argv[i] = strdup(argv[i]);
  }
  mImpl->argArea = reinterpret_cast<char*>(argStart);
  mImpl->argAreaLength = size_t(argEnd - argStart);
}

void CProcessServices::SetProcessDisplayName(const std::string& name) {
  std::lock_guard<std::mutex> guard(mImpl->lock);
  // The main thread's name is what the process lists show; set it whichever thread asks.
  std::string comm = name.substr(0, 15);
  int fd = open(("/proc/self/task/" + std::to_string(getpid()) + "/comm").c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t ignored = write(fd, comm.data(), comm.size());
    (void)ignored;
    close(fd);
  }
  if (mImpl->argArea && mImpl->allowIdentity && mImpl->argAreaLength > 1) {
    size_t n = std::min(name.size(), mImpl->argAreaLength - 1);
    memset(mImpl->argArea, 0, mImpl->argAreaLength);
    memcpy(mImpl->argArea, name.data(), n);
  }
}

std::string CProcessServices::GetCommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

void CProcessServices::ReleaseFreedMemory() {
  // A program that links jemalloc (the indexer) does not use glibc's heaps: its arenas are
  // purged instead.
  using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
  static const auto sMallctl = reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl"));
  if (sMallctl) {
    sMallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);  // 4096: every arena
    return;
  }
  ::malloc_trim(0);
}

void CProcessServices::ReleaseFreedMemoryNowAndThen(int64_t intervalMicros) {
  static std::atomic<int64_t> sLastMicros{0};
  const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  int64_t last = sLastMicros.load();
  if (now - last < intervalMicros || !sLastMicros.compare_exchange_strong(last, now)) return;
  ReleaseFreedMemory();
}

pid_t CProcessServices::GetPID() const { return getpid(); }

int64_t CProcessServices::GetBootTime() const {
  std::lock_guard<std::mutex> guard(mImpl->lock);
  return mImpl->bootTime;
}

void CProcessServices::GetProcessorCounts(int* physical, int* logical) const {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  int logicalCount = online > 0 ? int(online) : 1;
  std::set<std::pair<std::string, std::string>> cores;
  std::ifstream in("/proc/cpuinfo");
  std::string line, package;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    if (line.rfind("physical id", 0) == 0) package = value;
    if (line.rfind("core id", 0) == 0) cores.insert({package, value});
  }
  int physicalCount = cores.empty() ? logicalCount : int(cores.size());
  if (physical) *physical = physicalCount;
  if (logical) *logical = logicalCount;
}

int64_t CProcessServices::GetPhysicalMemory() const {
  return int64_t(sysconf(_SC_PHYS_PAGES)) * int64_t(sysconf(_SC_PAGESIZE));
}

void CProcessServices::GetSwapUsage(int64_t* total, int64_t* used) const {
  int64_t t = MemInfoBytes("SwapTotal");
  int64_t f = MemInfoBytes("SwapFree");
  if (total) *total = t;
  if (used) *used = t - f;
}

std::string CProcessServices::GetMachineModel() const {
  std::string model = ReadLine("/sys/class/dmi/id/product_name");
  if (!model.empty()) return model;
  utsname u;
  return uname(&u) == 0 ? u.machine : "";
}

std::string CProcessServices::GetCPUBrand() const { return CPUInfoValue("model name"); }

int64_t CProcessServices::GetCPUFrequency() const {
  int64_t hz = FrequencyFromKHzFile("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq");
  if (hz > 0) return hz;
  std::string mhz = CPUInfoValue("cpu MHz");
  return mhz.empty() ? 0 : int64_t(std::stod(mhz) * 1e6);
}

int64_t CProcessServices::GetCPUMaxFrequency() const {
  return FrequencyFromKHzFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
}

int64_t CProcessServices::GetCPUMinFrequency() const {
  return FrequencyFromKHzFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_min_freq");
}

std::string CProcessServices::GetOSDescription() const {
  std::string pretty;
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      pretty = line.substr(12);
      if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') {
        pretty = pretty.substr(1, pretty.size() - 2);
      }
    }
  }
  utsname u;
  std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine : "";
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + ", " + kernel;
}

pid_t CProcessServices::Launch(const CFileSpec& program, const std::vector<std::string>& arguments,
                               bool ownProcessGroup, const std::vector<std::string>& environment,
                               LaunchStreams* streams) {
  std::vector<std::string> args;
  args.push_back(program.GetFullPath());
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment: ours, with the given entries replacing those of the same name.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& add : environment) {
      if (add.substr(0, add.find('=')) == name) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);    // undo the workers' blocked SIGTERM
  posix_spawnattr_setsigdefault(&attr, &all);  // and their ignored SIGPIPE
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  // Only the standard streams pass to the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams->output >= 0) posix_spawn_file_actions_adddup2(&actions, streams->output, 1);
    if (streams->error >= 0) posix_spawn_file_actions_adddup2(&actions, streams->error, 2);
  }
  // And the launcher link: the child learns who launched it, and that we are gone when its
  // end of the pipe reports that nobody holds ours any more (however we ended).
  int linkRead = -1, linkWrite = -1;
  if (mImpl->MakeLauncherLink(linkRead, linkWrite))
    posix_spawn_file_actions_adddup2(&actions, linkRead, kLauncherDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&actions, kLauncherDescriptor + (linkRead >= 0));

  std::lock_guard<std::mutex> guard(mImpl->lock);
  mImpl->Sweep();
  pid_t child = 0;
  int rc = posix_spawn(&child, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (linkRead >= 0) close(linkRead);
  if (streams) streams->spawnError = rc;
  if (rc != 0) {
    if (linkWrite >= 0) close(linkWrite);
    return 0;
  }
  Child started;
  started.link = linkWrite;
  mImpl->children[child] = started;
  return child;
}

bool CProcessServices::IsRunning(pid_t pid) {
  if (pid <= 0) return false;
  {
    std::lock_guard<std::mutex> guard(mImpl->lock);
    mImpl->Sweep();
    auto found = mImpl->children.find(pid);
    if (found != mImpl->children.end()) return !found->second.ended;
  }
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  // Somebody else's child that has ended but not yet been waited for is no longer running.
  std::string stat = ReadLine("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  if (paren != std::string::npos && paren + 2 < stat.size()) {
    char state = stat[paren + 2];
    if (state == 'Z' || state == 'X') return false;
  }
  return true;
}

pid_t CProcessServices::GetLauncherPID() {
  std::call_once(mImpl->launcherOnce, [this] { mImpl->TakeLauncherLink(); });
  return mImpl->launcher;
}

bool CProcessServices::IsLauncherGone(pid_t launcher) {
  if (launcher <= 0) return false;
  GetLauncherPID();
  if (launcher == mImpl->launcher && mImpl->launcherLink >= 0) {
    pollfd link{mImpl->launcherLink, POLLIN, 0};
    return poll(&link, 1, 0) == 1 && (link.revents & (POLLHUP | POLLERR)) != 0;
  }
  if (getppid() == launcher) return false;
  // Not our parent: a launcher that ended (we were handed on), or one that started us
  // through an intermediate process and still runs.
  return !IsRunning(launcher);
}

bool CProcessServices::Terminate(pid_t pid) { return pid > 0 && kill(pid, SIGTERM) == 0; }

bool CProcessServices::Kill(pid_t pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

bool CProcessServices::WaitForExit(pid_t pid, int64_t microseconds, int* status) {
  CDateTimeServices& time = CDateTimeServices::GetDateTimeServices();
  int64_t deadline = time.GetMonotonicMicroTime() + microseconds;
  int64_t pause = 1000;
  for (;;) {
    if (!IsRunning(pid)) {
      std::lock_guard<std::mutex> guard(mImpl->lock);
      auto found = mImpl->children.find(pid);
      if (status) *status = found != mImpl->children.end() ? found->second.status : 0;
      return true;
    }
    if (microseconds >= 0 && time.GetMonotonicMicroTime() >= deadline) return false;
    CThread::SleepMicroseconds(pause);
    if (pause < 20000) pause *= 2;
  }
}
