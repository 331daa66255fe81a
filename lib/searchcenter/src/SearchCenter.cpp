// SearchCenter: construction and release, the log, source events and their registrations,
// the idle pass, history and counts. Its sources are in SearchCenterSources.cpp, its settings
// file in SearchCenterSettings.cpp.
#include "SearchCenter.h"

#include "AdminChannel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ConnectionControl.h"
#include "SearchBook.h"
#include "SearchSource.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

namespace {

// Allocated with new and not deleted, so no static destructor runs at process exit while a
// leftover session thread may still be using one of these links.
std::vector<std::unique_ptr<EngineLink>>& Orphans() {
  static auto* orphans = new std::vector<std::unique_ptr<EngineLink>>();
  return *orphans;
}
// Left undeleted for the same reason as the list it guards.
CMutex& OrphansMutex() {
  static auto* mutex = new CMutex();
  return *mutex;
}

}  // namespace

// Takes ownership of a link whose session threads outlive their SearchCenter. Nothing takes links
// out of the list again, so each one stays valid for the rest of the process.
void OrphanLink(std::unique_ptr<EngineLink> link) {
  StMutexLocker lock(OrphansMutex());
  Orphans().push_back(std::move(link));
}

// Members are built in the header's order, not in the order written here: mLink has to come before
// mNotifier, which binds to it. AdminChannel gets *this before mSessions, the source lists and
// mLocal exist, so its constructor must not use them. An empty folder argument selects the
// platform's default folder.
SearchCenter::SearchCenter(QVIdleCallback idle, void* idleContext, std::string supportFolder,
                           std::string temporaryFolder, int32_t maxConcurrentIndexUpdates)
    : mLink(std::make_unique<EngineLink>()),
      mBook(std::make_unique<SearchBook>()),
      mNotifier(*mLink),
      mIdleCallback(idle),
      mIdleContext(idleContext),
      mSupportFolder(supportFolder.empty()
                         ? CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath()
                         : std::move(supportFolder)),
      mTemporaryFolder(temporaryFolder.empty()
                           ? CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems)
                           : std::move(temporaryFolder)),
      mMaxConcurrentIndexUpdates(maxConcurrentIndexUpdates),
      mAdmin(std::make_unique<AdminChannel>(*this)) {
  // The notifier's thread starts on the next line, so the link has to name its center before that.
  mLink->center = this;
  mNotifier.Start();
}

// The order matters: stop the sessions, wait for them, stop the notifier, reap the indexers, then
// detach the link. The pids are copied under the lock because reaping can take seconds and is done
// without it.
SearchCenter::~SearchCenter() {
  std::vector<pid_t> localPids;
  {
    StMutexLocker lock(mLink->lock);
    mLocal.ForgetLaunchReport();
    for (auto& source : mAllSources) {
      if (source->control) source->control->RequestStop(false);
      if (source->pid > 0) localPids.push_back(source->pid);
    }
  }
  // Sessions end at once (their reads and connects are woken); a host-name lookup cannot be
  // woken and is waited for up to the release time-out.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(mTimeouts.release);
  // Polls every 5 ms, by default for up to 10 s. A source's control stands for a live session; the
  // lock is released between rounds so that ending sessions can get in and clear it. Removed
  // sources are checked too, since mAllSources still holds them.
  for (;;) {
    bool sessionsLeft = false;
    {
      StMutexLocker lock(mLink->lock);
      for (auto& source : mAllSources) sessionsLeft = sessionsLeft || source->control != nullptr;
    }
    if (!sessionsLeft || std::chrono::steady_clock::now() > deadline) break;
    CThread::SleepMicroseconds(5000);
  }
  // Stopped only after the wait, because sessions that are ending may still queue events. Once it
  // has stopped, no posted closure can run on this half-released object.
  mNotifier.Stop();
  // A local indexer stops by itself once its local client is gone; it is reaped here.
  for (pid_t pid : localPids) mLocal.EndProcess(pid, 5);
  bool orphans = false;
  {
    StMutexLocker lock(mLink->lock);
    // Cleared under the lock, so that a thread still holding the link cannot reach the center
    // through it afterwards.
    mLink->center = nullptr;
    orphans = !mLink->DropEndedSlots();
  }
  if (orphans) {
    Log("release: sessions still resolving a host name are left to end by themselves\n");
    OrphanLink(std::move(mLink));
  }
  mLog.Close();
}

// Undoes the cast made by Ref(). A null ref becomes a kBadHandle exception instead of a call on a
// null object.
SearchCenter* SearchCenter::From(QVSearchCenterRef ref) {
  if (!ref) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 0, 0,
                                "null search center");
  }
  return reinterpret_cast<SearchCenter*>(ref);
}

// ---- log

void SearchCenter::Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(format, args);
  va_end(args);
}

// Without an open log file the message is dropped, so callers need not check whether logging is
// on.
void SearchCenter::LogV(const char* format, va_list args) {
  if (mLog.IsOpen()) mLog.TimedLogV(0, format, args);
}

void SearchCenter::SetLogPath(const std::string& path) {
  if (path.empty()) {
    mLog.Close();
    return;
  }
  mLog.OpenLogFile(CFileSpec(path));
}

// ---- events

void SearchCenter::RequestIdle() {
  // REQUIRES: lock held. Requests made while one is pending are merged into it.
  if (mIdlePending || !mIdleCallback) return;
  mIdlePending = true;
  mNotifier.Post(nullptr, [this] {
    {
      StMutexLocker lock(mLink->lock);
      // Cleared before the callback, so that a request made while the callback runs posts a new
      // one instead of being lost.
      mIdlePending = false;
    }
    mIdleCallback(Ref(), mIdleContext);
  });
}

void SearchCenter::QueueEvent(SearchSource* source, bool removed, QVDisconnectReason reason,
                              QVErrorCode error) {
  // Each registration has its own queue, so one client's reading does not take events from
  // another. Only the first event after a notice posts a new one: three events queued before the
  // callback runs give one call, and the client then calls NextChange until it returns false.
  for (Registration& registration : mRegistrations) {
    registration.events.push_back({source, removed, reason, error});
    if (registration.notifyPending) continue;
    registration.notifyPending = true;
    const QVSourceNotificationCallback callback = registration.callback;
    void* context = registration.context;
    mNotifier.Post(context, [this, callback, context] {
      {
        StMutexLocker lock(mLink->lock);
        auto it = std::find_if(mRegistrations.begin(), mRegistrations.end(),
                               [&](const Registration& r) { return r.context == context; });
        // The registration may have gone between the post and this call. It is looked up again by
        // context, since a pointer into mRegistrations would not survive an erase or a
        // reallocation.
        if (it == mRegistrations.end()) return;
        it->notifyPending = false;
      }
      callback(Ref(), context);
    });
  }
  RequestIdle();
}

void SearchCenter::Register(QVSourceNotificationCallback callback, void* context) {
  Unregister(context);  // one registration per context (not under the lock: it waits for calls)
  StMutexLocker lock(mLink->lock);
  Registration registration{callback, context, {}, false};
  // A new registration first hears of every live source, servers before their indexes.
  for (SearchSource* top : mTopSources) {
    registration.events.push_back({top, false, 0, 0});
    for (SearchSource* child : top->children) {
      if (!child->removed) registration.events.push_back({child, false, 0, 0});
    }
  }
  mRegistrations.push_back(std::move(registration));
  // With no live source there is nothing to announce, and the first notice comes from QueueEvent.
  if (!mRegistrations.back().events.empty()) {
    mRegistrations.back().notifyPending = true;
    mNotifier.Post(context, [this, callback, context] {
      {
        StMutexLocker lock(mLink->lock);
        for (Registration& r : mRegistrations) {
          if (r.context == context) r.notifyPending = false;
        }
      }
      callback(Ref(), context);
    });
  }
}

// Erases first, then forgets without the lock: a posted closure takes the lock itself, so waiting
// for it with the lock held would deadlock.
void SearchCenter::Unregister(void* context) {
  {
    StMutexLocker lock(mLink->lock);
    mRegistrations.erase(
        std::remove_if(mRegistrations.begin(), mRegistrations.end(),
                       [&](const Registration& r) { return r.context == context; }),
        mRegistrations.end());
  }
  mNotifier.Forget(context);
}

// Takes the oldest event of the context's queue. The outputs must not be null and are left
// untouched when the result is false. An event may name a removed source; the pointer still holds
// because mAllSources keeps removed ones.
bool SearchCenter::NextChange(void* context, SearchSource** source, bool* removed,
                              QVDisconnectReason* reason, QVErrorCode* error) {
  StMutexLocker lock(mLink->lock);
  for (Registration& registration : mRegistrations) {
    if (registration.context != context || registration.events.empty()) continue;
    const Event event = registration.events.front();
    registration.events.pop_front();
    *source = event.source;
    *removed = event.removed;
    *reason = event.reason;
    *error = event.error;
    return true;
  }
  return false;
}

// ---- main-thread work

void SearchCenter::Idle() {
  {
    StMutexLocker lock(mLink->lock);
    mLink->DropEndedSlots();
  }
  // Called after the lock has been released, unlike the clean-up of slots above.
  mAdmin->Idle();
}

void SearchCenter::SetHistory(int32_t count, const bool flags[5]) {
  mHistoryCount = count;
  std::copy(flags, flags + 5, mHistoryFlags);
  // A count of zero or less also drops the entries already stored.
  if (mHistoryCount <= 0) mHistory.clear();
}

// count may be null, but flags must have room for five values.
void SearchCenter::GetHistory(int32_t* count, bool flags[5]) const {
  if (count) *count = mHistoryCount;
  for (int i = 0; i < 5; ++i) flags[i] = mHistoryFlags[i];
}

void SearchCenter::ClearHistory() { mHistory.clear(); }

// Servers count only towards sources, and removed sources towards nothing. A server with one
// running, one failed and one removed index gives sources 3, running 1, failed 1 and launching 0.
// Any output may be null.
void SearchCenter::SyntheticSourceInfo(int32_t* sources, int32_t* launching, int32_t* running,
                                       int32_t* failed, int32_t* busy) {
  StMutexLocker lock(mLink->lock);
  int32_t all = 0, up = 0, going = 0, broken = 0;
  for (auto& source : mAllSources) {
    if (source->removed) continue;
    all += 1;
    if (source->kind != kQVSourceKindIndex) continue;
    if (source->runState == kQVRunStateLaunching) going += 1;
    if (source->runState == kQVRunStateRunning) up += 1;
    if (source->runState == kQVRunStateFailed) broken += 1;
  }
  if (sources) *sources = all;
  if (launching) *launching = going;
  if (running) *running = up;
  if (failed) *failed = broken;
  // No index reports indexing progress to this release: none is known to be busy.
  if (busy) *busy = 0;
}
