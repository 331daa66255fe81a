// SearchCenter: the local indexer (launch, relaunch, abort, quit).
#include "ConnectionControl.h"
#include "LoginStore.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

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
