// The QV calls of an index's logs: the log files in this machine's index package. The admin
// protocol offers no logs, so a remote source has none to list and its requests are answered
// without a text (the reason is in the engine's log).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "AdminChannel.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "searchcenter/QVSearchCenter.h"

namespace {

constexpr int32_t kDefaultLogBytes = 1 << 20;
constexpr int32_t kMostLogBytes = 16 << 20;

bool IsLogName(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && name[0] != '.' && std::strcmp(name + n - 4, ".log") == 0 &&
         std::strchr(name, '/') == nullptr;
}

std::vector<std::string> LogNames(const std::string& package) {
  std::vector<std::string> names;
  if (package.empty()) return names;
  DIR* folder = ::opendir(package.c_str());
  if (!folder) return names;
  while (dirent* entry = ::readdir(folder)) {
    if (IsLogName(entry->d_name)) names.push_back(entry->d_name);
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// The last `maxBytes` of the log (its whole size to `total`); false when it cannot be read.
bool ReadTail(const std::string& path, int32_t maxBytes, int64_t& total, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    total = st.st_size;
    const int64_t want = std::min<int64_t>(total, maxBytes);
    text.assign(size_t(want), '\0');
    ssize_t got = ::pread(fd, text.data(), size_t(want), total - want);
    ok = got >= 0;
    text.resize(ok ? size_t(got) : 0);
  }
  ::close(fd);
  return ok;
}

}  // namespace

uint32_t QVRequestSourceLog(QVSourceRef source, const char* name, int32_t maxBytes) {
  SearchSource* s = SearchSource::From(source);
  SearchSource* server = s->Server();
  AdminChannel& admin = s->center->Admin();
  ServerState& state = admin.Server(server);
  state.logKnown = false;
  state.logText.clear();
  state.logTotalSize = 0;
  const std::string wanted = name ? name : "";
  if (!server->local) {
    s->center->Log("%s:%u: the admin protocol offers no logs\n", server->host.c_str(),
                   unsigned(server->port));
  } else {
    const std::vector<std::string> names = LogNames(admin.LocalIndexPath(s));
    // Only a log the package lists can be read: a name is never taken as a path.
    if (std::find(names.begin(), names.end(), wanted) != names.end()) {
      const int32_t bytes = maxBytes > 0 ? std::min(maxBytes, kMostLogBytes) : kDefaultLogBytes;
      state.logKnown =
          ReadTail(admin.LocalIndexPath(s) + "/" + wanted, bytes, state.logTotalSize, state.logText);
    } else {
      s->center->Log("local index: no log named %s\n", wanted.c_str());
    }
  }
  const uint32_t tag = admin.NewTag();
  admin.QueueServerResult(server, tag);
  return tag;
}

bool QVGetSourceLog(QVSourceRef source, int32_t* totalSize, const char** text) {
  SearchSource* s = SearchSource::From(source);
  ServerState& state = s->center->Admin().Server(s->Server());
  if (!state.logKnown) return false;
  if (totalSize) *totalSize = int32_t(std::min<int64_t>(state.logTotalSize, INT32_MAX));
  if (text) *text = state.logText.c_str();
  return true;
}

bool QVGetSourceLogList(QVSourceRef source, std::vector<std::string>* names) {
  SearchSource* s = SearchSource::From(source);
  if (!s->Server()->local) return false;
  const std::vector<std::string> found = LogNames(s->center->Admin().LocalIndexPath(s));
  if (names) *names = found;
  return !found.empty();
}
