#include "SearchCenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ConnectionControl.h"
#include "LoginStore.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

namespace {

std::vector<std::unique_ptr<EngineLink>>& Orphans() {
  static auto* orphans = new std::vector<std::unique_ptr<EngineLink>>();
  return *orphans;
}
CMutex& OrphansMutex() {
  static auto* mutex = new CMutex();
  return *mutex;
}

}  // namespace

void OrphanLink(std::unique_ptr<EngineLink> link) {
  StMutexLocker lock(OrphansMutex());
  Orphans().push_back(std::move(link));
}

SearchCenter::SearchCenter(QVIdleCallback idle, void* idleContext, std::string supportFolder,
                           std::string temporaryFolder, int32_t maxConcurrentIndexUpdates)
    : mLink(std::make_unique<EngineLink>()),
      mNotifier(*mLink),
      mIdleCallback(idle),
      mIdleContext(idleContext),
      mSupportFolder(supportFolder.empty()
                         ? CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath()
                         : std::move(supportFolder)),
      mTemporaryFolder(temporaryFolder.empty()
                           ? CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems)
                           : std::move(temporaryFolder)),
      mMaxConcurrentIndexUpdates(maxConcurrentIndexUpdates) {
  mLink->center = this;
  mNotifier.Start();
}

SearchCenter::~SearchCenter() {
  pid_t localPid = 0;
  {
    StMutexLocker lock(mLink->lock);
    mLocal.reportPending = false;
    for (auto& source : mAllSources) {
      if (source->control) source->control->RequestStop(false);
    }
    localPid = mLocal.pid;
  }
  // Sessions end at once (their reads and connects are woken); a host-name lookup cannot be
  // woken and is waited for up to the release time-out.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(mTimeouts.release);
  for (;;) {
    bool sessionsLeft = false;
    {
      StMutexLocker lock(mLink->lock);
      for (auto& source : mAllSources) sessionsLeft = sessionsLeft || source->control != nullptr;
    }
    if (!sessionsLeft || std::chrono::steady_clock::now() > deadline) break;
    CThread::SleepMicroseconds(5000);
  }
  mNotifier.Stop();
  // The local indexer stops by itself once its local client is gone; it is reaped here.
  if (localPid > 0) EndLocalProcess(localPid, 5);
  bool orphans = false;
  {
    StMutexLocker lock(mLink->lock);
    mLink->center = nullptr;
    orphans = !mLink->DropEndedSlots();
  }
  if (orphans) {
    Log("release: sessions still resolving a host name are left to end by themselves\n");
    OrphanLink(std::move(mLink));
  }
  mLog.Close();
}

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
  if (mIdlePending || !mIdleCallback) return;
  mIdlePending = true;
  mNotifier.Post(nullptr, [this] {
    {
      StMutexLocker lock(mLink->lock);
      mIdlePending = false;
    }
    mIdleCallback(Ref(), mIdleContext);
  });
}

void SearchCenter::QueueEvent(SearchSource* source, bool removed, QVDisconnectReason reason,
                              QVErrorCode error) {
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
        if (it == mRegistrations.end()) return;
        it->notifyPending = false;
      }
      callback(Ref(), context);
    });
  }
  RequestIdle();
}

void SearchCenter::ReportLaunch(QVErrorCode error, QVDisconnectReason reason) {
  if (!mLocal.reportPending) return;
  mLocal.reportPending = false;
  const QVLaunchCallback callback = mLocal.callback;
  void* context = mLocal.context;
  if (!callback) return;
  mNotifier.Post(context, [this, callback, context, error, reason] {
    callback(Ref(), context, error, reason);
  });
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
  StMutexLocker lock(mLink->lock);
  mLink->DropEndedSlots();
}

void SearchCenter::SetHistory(int32_t count, const bool flags[5]) {
  mHistoryCount = count;
  std::copy(flags, flags + 5, mHistoryFlags);
  if (mHistoryCount <= 0) mHistory.clear();
}

void SearchCenter::GetHistory(int32_t* count, bool flags[5]) const {
  if (count) *count = mHistoryCount;
  for (int i = 0; i < 5; ++i) flags[i] = mHistoryFlags[i];
}

void SearchCenter::ClearHistory() { mHistory.clear(); }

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

// ---- sources

SearchSource* SearchCenter::NewSource(int32_t kind, const std::string& name,
                                      const std::string& host, uint16_t port, SearchSource* parent,
                                      bool local) {
  mAllSources.push_back(
      std::make_unique<SearchSource>(this, kind, name, host, port, parent, local));
  SearchSource* source = mAllSources.back().get();
  if (parent) {
    parent->children.push_back(source);
  } else {
    mTopSources.push_back(source);
  }
  return source;
}

SearchSource* SearchCenter::FindServer(const std::string& host, uint16_t port) {
  for (SearchSource* top : mTopSources) {
    if (!top->local && top->host == host && top->port == port) return top;
  }
  return nullptr;
}

SearchSource* SearchCenter::LocalIndex() {
  StMutexLocker lock(mLink->lock);
  return mLocalIndex;
}

pid_t SearchCenter::LocalIndexerPID() {
  StMutexLocker lock(mLink->lock);
  return mLocal.pid;
}

SearchSource* SearchCenter::AddSource(const std::string& host, uint16_t port, bool remember,
                                      bool connect, const std::string& displayName) {
  if (port == 0) port = kQVDefaultServerPort;
  SearchSource* server = nullptr;
  {
    StMutexLocker lock(mLink->lock);
    server = FindServer(host, port);
    if (!server) {
      server = NewSource(kQVSourceKindServer, displayName.empty() ? host : displayName, host, port,
                         nullptr, false);
      QueueEvent(server);
    }
    server->remember = server->remember || remember;
    server->autoConnect = connect;
  }
  Log("server %s:%u added\n", host.c_str(), unsigned(port));
  if (connect) Connect(server, 0, false);
  return server;
}

void SearchCenter::StartSession(SearchSource* server, bool forceAdmin, bool rebuild) {
  auto control = std::make_shared<ConnectionControl>();
  SessionPlan plan;
  plan.server = server;
  plan.host = server->local ? "127.0.0.1" : server->host;
  plan.port = server->port;
  plan.local = server->local;
  plan.forceAdmin = forceAdmin;
  plan.connectTimeout = mTimeouts.connect;
  plan.replyTimeout = mTimeouts.reply;
  plan.launchTimeout = mTimeouts.launch;
  for (SearchSource* child : server->children) {
    if (!child->removed) plan.index = child;
  }
  if (server->loginSet) {
    plan.haveLogin = true;
    plan.user = server->loginUser;
    plan.password = server->loginPassword;
  }
  if (server->local) {
    LocalIndexerLaunch::Plan launch;
    launch.indexerPath = mLocal.indexer;
    launch.crawlerPath = mLocal.crawler;
    launch.extractorPath = mLocal.extractor;
    launch.indexPath = mLocal.indexPath;
    launch.temporaryFolder = mTemporaryFolder;
    launch.rebuild = rebuild;
    launch.extractorCount = mLocal.extractorCount;
    plan.launch = launch;
  }
  server->control = control;
  try {
    ServerConnection::Start(*mLink, control, std::move(plan));
  } catch (...) {
    server->control = nullptr;
    server->MarkDisconnected();
    QueueEvent(server, false, kQVReasonCantConnect);
    throw;
  }
}

void SearchCenter::Connect(SearchSource* source, int32_t options, bool forceAdmin) {
  SearchSource* server = source->Server();
  if (server->local) {
    LaunchSource(source, false, mLocal.extractorCount);
    return;
  }
  StMutexLocker lock(mLink->lock);
  if (server->removed || server->control) return;
  server->userStopped = false;
  server->runState = kQVRunStateLaunching;
  server->availability = kQVAvailabilityConnecting;
  QueueEvent(server);
  Log("connecting to %s:%u\n", server->host.c_str(), unsigned(server->port));
  StartSession(server, forceAdmin, false);
}

void SearchCenter::Disconnect(SearchSource* source, bool byUser) {
  SearchSource* server = source->Server();
  StMutexLocker lock(mLink->lock);
  server->userStopped = byUser;
  if (server->control) server->control->RequestStop(byUser);
}

void SearchCenter::Remove(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                "the local sources cannot be removed");
  }
  StMutexLocker lock(mLink->lock);
  if (server->removed) return;
  if (server->control) server->control->RequestStop(true);
  for (SearchSource* child : server->children) {
    if (child->removed) continue;
    child->removed = true;
    QueueEvent(child, true);
  }
  server->removed = true;
  server->remember = false;
  QueueEvent(server, true);
  mTopSources.erase(std::remove(mTopSources.begin(), mTopSources.end(), server), mTopSources.end());
  Log("server %s:%u removed\n", server->host.c_str(), unsigned(server->port));
}

void SearchCenter::GetInfos(SearchSource* source, QVSourceInfos* infos) {
  if (!infos) return;
  StMutexLocker lock(mLink->lock);
  source->FillInfos(*infos);
}

// ---- the local indexer

void SearchCenter::LaunchLocal(const std::string& indexer, const std::string& crawler,
                               const std::string& extractor, const std::string& indexPath,
                               bool rebuild, int32_t extractorCount, QVLaunchCallback callback,
                               void* context) {
  StMutexLocker lock(mLink->lock);
  mLocal.indexer = indexer;
  mLocal.crawler = crawler;
  mLocal.extractor = extractor;
  mLocal.indexPath = indexPath;
  mLocal.extractorCount = extractorCount;
  mLocal.callback = callback;
  mLocal.context = context;
  if (!mLocalServer) {
    mLocalServer =
        NewSource(kQVSourceKindServer, kQVLocalServerName, "localhost", 0, nullptr, true);
    QueueEvent(mLocalServer);
  }
  if (!mLocalIndex) {
    mLocalIndex =
        NewSource(kQVSourceKindIndex, kQVLocalIndexName, "127.0.0.1", 0, mLocalServer, true);
    mLocalIndex->indexNumber = 0;
    QueueEvent(mLocalIndex);
  }
  if (mLocalServer->control) {
    Log("local indexer: a launch was asked while one runs; ignored\n");
    return;
  }
  mLocal.reportPending = callback != nullptr;
  mLocalServer->runState = kQVRunStateLaunching;
  mLocalServer->availability = kQVAvailabilityConnecting;
  mLocalIndex->runState = kQVRunStateLaunching;
  mLocalIndex->availability = kQVAvailabilityNotConnected;
  QueueEvent(mLocalServer);
  QueueEvent(mLocalIndex);
  Log("local indexer: launching %s for %s%s\n", indexer.c_str(), indexPath.c_str(),
      rebuild ? " (rebuild)" : "");
  StartSession(mLocalServer, false, rebuild);
}

void SearchCenter::LaunchSource(SearchSource* source, bool rebuild, int32_t extractorCount) {
  SearchSource* server = source->Server();
  if (!server->local) {
    Connect(source, 0, false);
    return;
  }
  if (mLocal.indexer.empty()) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                "the local indexer was never launched");
  }
  StMutexLocker lock(mLink->lock);
  if (server->control) return;
  mLocal.extractorCount = extractorCount;
  // A relaunch tells its outcome through source events only.
  const QVLaunchCallback callback = mLocal.callback;
  mLocal.callback = nullptr;
  LaunchLocal(mLocal.indexer, mLocal.crawler, mLocal.extractor, mLocal.indexPath, rebuild,
              extractorCount, nullptr, nullptr);
  mLocal.callback = callback;
}

void SearchCenter::EndLocalProcess(pid_t pid, double graceSeconds) {
  CProcessServices& processes = CProcessServices::GetProcessServices();
  if (processes.WaitForExit(pid, (long long)(graceSeconds * 1e6))) return;
  Log("local indexer %d: still running, terminated\n", int(pid));
  processes.Terminate(pid);
  if (processes.WaitForExit(pid, 5000000)) return;
  processes.Kill(pid);
  processes.WaitForExit(pid, -1);
}

void SearchCenter::AbortLocal() {
  pid_t pid = 0;
  {
    StMutexLocker lock(mLink->lock);
    mLocal.reportPending = false;
    if (mLocalServer && mLocalServer->control) mLocalServer->control->RequestStop(false);
    pid = mLocal.pid;
    mLocal.pid = 0;
  }
  if (pid > 0) EndLocalProcess(pid, 0);
}

void SearchCenter::QuitLocal() {
  pid_t pid = 0;
  {
    StMutexLocker lock(mLink->lock);
    mLocal.reportPending = false;
    if (mLocalServer && mLocalServer->control) {
      mLocalServer->runState = kQVRunStateQuitting;
      if (mLocalIndex) mLocalIndex->runState = kQVRunStateQuitting;
      mLocalServer->control->quitting = true;
      mLocalServer->control->Post(MakeQuitCommand());
    }
    pid = mLocal.pid;
    mLocal.pid = 0;
  }
  if (pid > 0) EndLocalProcess(pid, 10);
  StMutexLocker lock(mLink->lock);
  if (mLocalServer && mLocalServer->control) mLocalServer->control->RequestStop(true);
}

void SearchCenter::QuitSource(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) {
    QuitLocal();
    return;
  }
  StMutexLocker lock(mLink->lock);
  if (!server->control) return;
  server->runState = kQVRunStateQuitting;
  server->control->quitting = true;
  server->control->Post(MakeQuitCommand());
}

// ---- logins

bool SearchCenter::SetLogin(SearchSource* source, const std::string& user,
                            const std::string& password, const std::string& newPassword,
                            bool remember) {
  SearchSource* server = source->Server();
  if (server->local) return true;  // the local indexer is logged into with its own key
  const bool forget = user.empty() && password.empty() && newPassword.empty() && !remember;
  {
    StMutexLocker lock(mLink->lock);
    std::fill(server->loginPassword.begin(), server->loginPassword.end(), '\0');
    server->loginUser = forget ? std::string() : user;
    server->loginPassword = forget ? std::string() : password;
    server->loginNewPassword = forget ? std::string() : newPassword;
    server->loginSet = !forget;
  }
  if (!remember) {
    LoginStore::Clear(server->host, server->port);
    StMutexLocker lock(mLink->lock);
    server->persistentLogin = 0;
    return true;
  }
  std::string why;
  const bool stored = LoginStore::Store(server->host, server->port, {user, password}, &why);
  if (!stored) {
    Log("the login for %s:%u is not remembered (no Secret Service: %s); it holds for this "
        "session\n",
        server->host.c_str(), unsigned(server->port), why.c_str());
  }
  StMutexLocker lock(mLink->lock);
  if (stored) server->persistentLogin = 1;
  return stored;
}

bool SearchCenter::HasPersistentLogin(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) return false;
  {
    StMutexLocker lock(mLink->lock);
    if (server->persistentLogin >= 0) return server->persistentLogin == 1;
  }
  const bool stored = LoginStore::Exists(server->host, server->port);
  StMutexLocker lock(mLink->lock);
  server->persistentLogin = stored ? 1 : 0;
  return stored;
}

// ---- reports of the sessions (engine threads, lock held)

void SearchCenter::SessionVersion(SearchSource* server, int major, int minor) {
  server->protocolMajor = major;
  server->protocolMinor = minor;
}

SearchSource* SearchCenter::SessionIndexInfo(SearchSource* server, SearchSource* index,
                                             const IndexFacts& facts) {
  if (server->removed) return index;
  if (!index) {
    const std::string name = facts.sharedVolumeName.empty()
                                 ? server->host + ":" + std::to_string(server->port)
                                 : facts.sharedVolumeName;
    index = NewSource(kQVSourceKindIndex, name, server->host, server->port, server, false);
    index->indexNumber = 0;
  }
  index->indexID = facts.id;
  index->storesContents = facts.storesContents;
  index->storesRawFiles = facts.storesRawFiles;
  index->indexedFileCount = facts.fileCount;
  index->formatMajor = facts.formatMajor;
  index->formatMinor = facts.formatMinor;
  index->loginType = facts.loginType;
  index->sharedVolumeName = facts.sharedVolumeName;
  index->runState = kQVRunStateRunning;
  index->availability = kQVAvailabilityConnecting;
  server->loginType = facts.loginType;
  QueueEvent(index);
  return index;
}

void SearchCenter::SessionLoggedIn(SearchSource* server, SearchSource* index, bool admin) {
  if (server->removed) return;
  server->runState = kQVRunStateRunning;
  server->availability = kQVAvailabilityAvailable;
  server->attemptState = 1;
  server->administrator = admin;
  QueueEvent(server);
  if (index) {
    index->runState = kQVRunStateRunning;
    index->availability = kQVAvailabilityAvailable;
    index->administrator = admin;
    QueueEvent(index);
  }
  Log("%s:%u: logged in%s\n", server->host.c_str(), unsigned(server->port),
      admin ? " as administrator" : "");
  if (server == mLocalServer) ReportLaunch(kQVErrorNone, kQVReasonNone);
}

void SearchCenter::SessionEnded(SearchSource* server, SearchSource* index,
                                QVDisconnectReason reason, bool stopped, bool established) {
  server->control = nullptr;
  if (server->removed) return;
  server->MarkDisconnected();
  server->attemptState = stopped ? (server->userStopped ? 3 : 0) : (reason != 0 ? 2 : 0);
  if (server->local && mLocal.pid > 0 &&
      !CProcessServices::GetProcessServices().IsRunning(mLocal.pid)) {
    mLocal.pid = 0;
  }
  if (index) {
    index->availability = kQVAvailabilityNotConnected;
    index->administrator = false;
    index->runState = kQVRunStateNotRunning;
  }
  // The reason goes with the source the user knows it by: the local index, or the server.
  if (server->local && index) {
    QueueEvent(server);
    QueueEvent(index, false, reason);
  } else {
    QueueEvent(server, false, reason);
    if (index) QueueEvent(index);
  }
  if (server == mLocalServer && !established && !stopped) {
    ReportLaunch(kQVErrorConnectionFailed, reason);
  }
}

void SearchCenter::SessionLaunched(SearchSource* server, pid_t pid, uint16_t port) {
  mLocal.pid = pid;
  Log("local indexer: process %d serves its index on port %u\n", int(pid), unsigned(port));
  if (mLocalIndex) {
    mLocalIndex->runState = kQVRunStateRunning;
    mLocalIndex->availability = kQVAvailabilityConnecting;
    QueueEvent(mLocalIndex);
  }
}

void SearchCenter::SessionLaunchFailed(SearchSource* server, SearchSource* index,
                                       QVErrorCode error) {
  server->control = nullptr;
  server->MarkDisconnected();
  Log("local indexer: launch failed, error %d\n", int(error));
  if (index) {
    index->runState = kQVRunStateFailed;
    index->availability = kQVAvailabilityNotConnected;
  }
  const bool told = mLocal.reportPending;
  ReportLaunch(error, kQVReasonNone);
  QueueEvent(server);
  // Told once: by the launch callback when one waits, else by the index's event.
  if (index) QueueEvent(index, false, 0, told ? kQVErrorNone : error);
}

void SearchCenter::SessionPersistentLogin(SearchSource* server, bool stored) {
  server->persistentLogin = stored ? 1 : 0;
}
