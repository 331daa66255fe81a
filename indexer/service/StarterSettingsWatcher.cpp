/*
 * Blocks on an inotify descriptor for the settings folder, picks out events that name the settings
 * file and posts one action per burst to the indexer's port. Setup errors are reported and end the
 * thread; errors in the loop are reported and the loop goes on.
 */
#include "service/StarterSettingsWatcher.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "core/IndexerAction.h"
#include "core/IndexerPort.h"
#include "service/StarterSettings.h"
#include "bedrock/CFileSpec.h"
#include "toolbelt/ErrorClasses.h"

namespace {
// IN_MOVED_TO catches a file renamed into place, which causes no write event under its final name.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CREATE;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};
}  // namespace

StarterSettingsWatcher::StarterSettingsWatcher(StarterSettingsWatcher** externalRef,
                                               CMutex* refMutex, IndexerPort& port,
                                               StarterSettings& settings)
    : CThread(externalRef, refMutex), mPort(port), mSettings(settings) {
  SetName("QVSettingsWatch");
  if (externalRef) *externalRef = this;
}

// Must be called from inside a catch block, since it picks up the exception being handled.
void StarterSettingsWatcher::Report() {
  HierarchicalException e = HierarchicalException::FromCurrentException();
  e.AddLevel(ThreadReportErrors::kStarterSettingsWatcher, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
  mPort.PutException(new HierarchicalException(e));
}

void StarterSettingsWatcher::Run() {
  int fd = -1;
  std::string folder;
  try {
    CFileSpec spec("");
    if (!mSettings.GetSettingsSpec(kFileName, spec)) return;
    const std::string& path = spec.GetFullPath();
    folder = path.substr(0, path.rfind('/'));
    fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) throw HierarchicalException(kFileErrorClass, WatchErrors::kWatch, WatchErrors::kInit, errno, "inotify_init1");
    if (inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
      // Saved first because close may overwrite errno. The descriptor is closed by hand here, as
      // FdCloser takes over after setup.
      const int error = errno;
      close(fd);
      throw HierarchicalException(kFileErrorClass, WatchErrors::kWatch, WatchErrors::kAddWatch, error, folder);
    }
  } catch (...) {
    Report();
    return;
  }
  FdCloser closer{fd};
  // Room for one event with the longest file name and its terminator; with less, read could fail
  // with EINVAL. The alignment is needed for the cast to inotify_event.
  alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
  for (;;) {
    try {
      bool changed = false;
      const ssize_t count = read(fd, buffer, sizeof buffer);  // blocks until some change
      if (count < 0) {
        if (errno == EINTR) continue;
        throw HierarchicalException(kFileErrorClass, WatchErrors::kWatch, WatchErrors::kRead, errno, folder);
      }
      for (ssize_t offset = 0; offset < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // Events about the folder itself have no name (len 0), so the length is tested before the
        // name is read.
        if (event->len > 0 && std::strcmp(event->name, kFileName) == 0) changed = true;
        // len includes the padding after the name, so this lands on the next event.
        offset += ssize_t(sizeof(inotify_event) + event->len);
      }
      if (!changed) continue;
      CThread::Sleep(0.1);
      // One action per burst: a write shows as several events (modify, close, attributes).
      char drain[sizeof buffer];
      pollfd waiting{fd, POLLIN, 0};
      // The zero timeout takes just what is already queued; a bare read would block once the queue
      // is empty.
      while (poll(&waiting, 1, 0) > 0) {
        if (read(fd, drain, sizeof drain) <= 0) break;
      }
      IndexerAction::Action action;
      action.kind = IndexerAction::Kind::kStarterSettingsFileChanged;
      action.priority = 1;
      mPort.PutAction(std::move(action));
    } catch (...) {
      Report();
      // Keeps a lasting failure from spinning and flooding the port with reports.
      CThread::Sleep(0.1);
    }
  }
}
