/*
 * Drives a real search center and real indexer programs for the tests. The engine's callbacks only
 * count calls and store the launch outcome; the state itself is pulled by polling: WaitFor runs an
 * idle pass, asks a predicate, sleeps and repeats, and the other waits are predicates handed to
 * it. Drain empties the source events into `seen`, where LaunchLocal then looks up its index.
 * TestIndexer starts an indexer without a search center, after writing its entry to the starter
 * settings.
 */
#include "EngineTestSupport.h"

#include <chrono>
#include <csignal>

#include "LocalIndexerLaunch.h"
#include "SearchCenter.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"

namespace enginetest {

std::string BinPath(const std::string& program) {
  return std::string(QUORVAL_BIN_DIR) + "/" + program;
}

namespace {

// Asks for no idle pass itself: WaitFor calls QVIdle on its own schedule, so the request is only
// counted.
void IdleCallback(void* engine, void* context) {
  auto* self = static_cast<Engine*>(context);
  self->idleRequests += 1;
  self->callbacks += 1;
  if (CThread::CurrentThreadID() == self->mainThread) self->callbacksOnMainThread += 1;
}

void SourceCallback(void* engine, void* context) {
  auto* self = static_cast<Engine*>(context);
  self->callbacks += 1;
  if (CThread::CurrentThreadID() == self->mainThread) self->callbacksOnMainThread += 1;
}

}  // namespace

void Engine::LaunchCallback(void* engine, void* context, QVErrorCode error,
                            QVDisconnectReason reason) {
  auto* self = static_cast<Engine*>(context);
  self->callbacks += 1;
  if (CThread::CurrentThreadID() == self->mainThread) self->callbacksOnMainThread += 1;
  // The reason is stored before the error because LaunchLocal waits on launchError: once that
  // leaves -1, the reason is already there to read.
  self->launchReason = reason;
  self->launchError = error;
}

// The thread that builds the Engine is the one the callbacks compare themselves with, so it is
// noted before the center exists.
Engine::Engine(int replyTimeout) : mainThread(CThread::CurrentThreadID()) {
  center = QVInitSearchCenter(&IdleCallback, this, nullptr, nullptr, 0);
  SearchCenter::Timeouts& timeouts = SearchCenter::From(center)->GetTimeouts();
  timeouts.connect = 5;
  timeouts.reply = replyTimeout;
  timeouts.launch = 60;
  QVRegisterSourceNotification(center, &SourceCallback, this);
}

Engine::~Engine() { Release(); }

void Engine::Release() {
  // The null check lets a test release early and the destructor call this again without effect.
  if (!center) return;
  QVUnregisterSourceNotification(center, this);
  QVReleaseSearchCenter(center);
  center = nullptr;
}

QVSourceRef Engine::LaunchLocal(const std::string& indexer, const std::string& indexPath) {
  QVLaunchLocalFilesystemIndexer(center, indexer.c_str(), BinPath("QVFileCrawler").c_str(),
                                 BinPath("QVFileExtractor").c_str(), nullptr,
                                 indexPath.empty() ? nullptr : indexPath.c_str(), false,
                                 &Engine::LaunchCallback, this);
  // Draining inside the wait is what fills `seen`. If the callback never comes, launchError stays
  // -1 and the lookup below still runs on the events read so far.
  WaitFor(
      [&] {
        Drain();
        return launchError != -1;
      },
      60);
  for (const SourceEvent& e : seen) {
    if (e.name == kQVLocalIndexName) return e.source;
  }
  return nullptr;
}

// `results` is kept between calls, so a result that arrived during a wait for another tag still
// counts: if tag 5 came while waiting for 7, a later wait for 5 ends on its first pass. Returns 0
// when the time runs out.
int Engine::WaitForResult(uint32_t tag, double seconds) {
  auto count = [&] {
    int n = 0;
    for (const CollectionResult& r : results) n += r.tag == tag ? 1 : 0;
    return n;
  };
  WaitFor(
      [&] {
        QVCollectionRef collection = nullptr;
        uint32_t t = 0;
        uint8_t success = 0;
        while (QVGetNextCollectionCommandResult(center, &collection, &t, &success)) {
          results.push_back({collection, t, success != 0});
        }
        return count() > 0;
      },
      seconds);
  return count();
}

bool Engine::WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    QVIdle(center);
    // The predicate is asked before the clock, so it runs at least once, even with `seconds` at 0.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    CThread::SleepMicroseconds(5000);
  }
}

QVSourceInfos Engine::Infos(QVSourceRef source) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  return infos;
}

std::vector<SourceEvent> Engine::Drain() {
  std::vector<SourceEvent> events;
  for (;;) {
    SourceEvent event;
    uint8_t removed = 0;
    // `this` is the context given at registration, which selects the events to read; a null source
    // means none are left.
    QVGetSourceChangeAndUserInteractions(center, this, &event.source, &removed, nullptr,
                                         &event.reason, nullptr, &event.error, nullptr, nullptr,
                                         nullptr);
    if (!event.source) break;
    event.removed = removed != 0;
    // Taken now, not when the event was queued: two events of one source read in the same call can
    // both show its latest state.
    const QVSourceInfos infos = Infos(event.source);
    event.kind = infos.kind;
    event.name = infos.name;
    event.runState = infos.runState;
    event.availability = infos.availability;
    events.push_back(event);
    seen.push_back(event);
  }
  return events;
}

bool Engine::WaitForEvent(const std::function<bool(const SourceEvent&)>& match, double seconds) {
  return WaitFor(
      [&] {
        // Drain takes the whole batch before matching. Events behind the match are not offered to
        // the next call; they remain only in `seen`.
        for (const SourceEvent& event : Drain()) {
          if (match(event)) return true;
        }
        return false;
      },
      seconds);
}

TestIndexer::TestIndexer(const Configure& configure) {
  indexPath = folder.Join("Test.qvindex");
  StarterSettingsFile settings;
  const std::string path = StarterSettingsFile::DefaultPath();
  settings.Load(path);
  StarterSettingsFile::Source& source = settings.SourceForPath(indexPath);
  source.keepRunning = true;  // the tests' "remote" clients are loopback peers of the same user
  // Runs after keepRunning is set, so a test can override it, and before the save, so its changes
  // are in the file when the indexer starts.
  if (configure) configure(settings, indexPath);
  settings.Save(path);

  LocalIndexerLaunch::Plan plan;
  plan.indexerPath = BinPath("QVFileIndexer");
  plan.crawlerPath = BinPath("QVFileCrawler");
  plan.extractorPath = BinPath("QVFileExtractor");
  plan.indexPath = indexPath;
  plan.temporaryFolder = folder.Path();
  std::atomic<bool> stop{false};
  LocalIndexerLaunch launcher;
  const LocalIndexerLaunch::Outcome outcome = launcher.Run(plan, stop, 60, nullptr, nullptr);
  error = outcome.error;
  pid = outcome.pid;
  port = outcome.queryPort;
}

TestIndexer::~TestIndexer() { Kill(); }

bool TestIndexer::Running() const {
  return pid > 0 && CProcessServices::GetProcessServices().IsRunning(pid);
}

// Asks the process to end first and kills it only if the wait fails. Setting pid to 0 makes a
// second call, such as the destructor's after a test's own, do nothing.
void TestIndexer::Kill() {
  if (pid <= 0) return;
  CProcessServices& processes = CProcessServices::GetProcessServices();
  processes.Terminate(pid);
  if (!processes.WaitForExit(pid, 10000000)) {
    processes.Kill(pid);
    processes.WaitForExit(pid, -1);
  }
  pid = 0;
}

void AddUser(StarterSettingsFile& settings, const std::string& indexPath, const std::string& name,
             const std::string& password, bool admin, bool allowed) {
  StarterSettingsFile::User user;
  // Ids follow the list's length: the first user gets 1, and one added after two others gets 3.
  user.id = int32_t(settings.users.size()) + 1;
  user.name = name;
  user.passwordHash = StarterSettingsFile::StoredLoginHash(name, password);
  user.admin = admin;
  settings.users.push_back(user);
  StarterSettingsFile::Source& source = settings.SourceForPath(indexPath);
  // Set even for a user who is not allowed, so the index is shared while that user is missing from
  // its list.
  source.shared = true;
  if (allowed) source.userIDs.push_back(user.id);
}

}  // namespace enginetest
