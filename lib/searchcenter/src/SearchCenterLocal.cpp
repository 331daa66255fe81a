// SearchCenter: this machine's indexes (launch, relaunch, abort, quit). Each local index of the
// starter settings is a source of its own with its own indexer process, query port and
// session; the local server only gathers them.
#include <algorithm>

#include "ConnectionControl.h"
#include "LoginStore.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/StarterSettingsFile.h"

namespace {

// The name a local index is shown by: its package's name without ".qvindex".
std::string PackageName(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name. "/Data/Work.qvindex" gives "Work".
  std::string name = path.substr(path.rfind('/') + 1);
  const std::string extension = ".qvindex";
  // The name must be longer than the extension, so a package called just ".qvindex" keeps its name
  // instead of being shown with an empty one.
  if (name.size() > extension.size() &&
      name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
    name.erase(name.size() - extension.size());
  }
  return name;
}

}  // namespace

// ---- the local indexes

SearchSource* SearchCenter::SessionOwner(SearchSource* server, SearchSource* index) {
  // Tells which source holds the session's control. A local index has a session of its own, while
  // a remote server's indexes share the server's. A null index gives the server.
  return server->local && index ? index : server;
}

// Returns a copy of the list, so that callers can walk it without the lock. The pointers outlast a
// removal, which only sets a flag. It takes the lock itself and AbortLocal calls it with the lock
// held, so the mutex has to allow recursive locking.
std::vector<SearchSource*> SearchCenter::LocalIndexes() {
  StMutexLocker lock(mLink->lock);
  std::vector<SearchSource*> indexes;
  if (!mLocalServer) return indexes;
  for (SearchSource* child : mLocalServer->children) {
    if (!child->removed) indexes.push_back(child);
  }
  return indexes;
}

// REQUIRES: lock held. Derives the local server's state from its live indexes, so it has to be
// called after each change to an index's run state or availability. It queues no event; the
// callers do that where clients should hear of it.
void SearchCenter::UpdateLocalServer() {
  if (!mLocalServer) return;
  bool running = false, onTheWay = false, quitting = false, available = false;
  bool administrator = false;
  for (SearchSource* index : mLocalServer->children) {
    if (index->removed) continue;
    const bool up = index->availability == kQVAvailabilityAvailable;
    available = available || up;
    administrator = administrator || index->administrator;
    // A running indexer that cannot be reached yet counts as still on the way.
    if (index->runState == kQVRunStateRunning && up) {
      running = true;
    } else if (index->runState == kQVRunStateLaunching || index->runState == kQVRunStateRunning) {
      onTheWay = true;
    } else if (index->runState == kQVRunStateQuitting) {
      quitting = true;
    }
  }
  // The most useful state wins: one index ready and one launching gives Running, one launching and
  // one quitting gives Launching. A failed index sets none of these flags, so a lone failed one
  // shows as NotRunning.
  mLocalServer->runState = running    ? kQVRunStateRunning
                           : onTheWay ? kQVRunStateLaunching
                           : quitting ? kQVRunStateQuitting
                                      : kQVRunStateNotRunning;
  // Judged apart from the run state: a sole index that is quitting but still available makes the
  // server Quitting and Available at once.
  mLocalServer->availability = available  ? kQVAvailabilityAvailable
                               : onTheWay ? kQVAvailabilityConnecting
                                          : kQVAvailabilityNotConnected;
  mLocalServer->administrator = administrator;
}

// REQUIRES: lock held and mLocalServer set. Loads the starter settings, makes sure they name the
// main index, and matches them to the sources. Trouble with the file is logged and does not stop
// the launch.
void SearchCenter::EnterLocalIndexes(const std::string& mainPath,
                                     std::vector<SearchSource*>& autoLaunch) {
  const std::string path = StarterSettingsFile::DefaultPath();
  StarterSettingsFile settings;
  bool readable = true;
  try {
    settings.Load(path);
  } catch (const HierarchicalException& e) {
    // The launch keeps the damaged file aside; until then only the main index is known.
    Log("starter settings: %s cannot be read\n%s", path.c_str(), e.LevelLines().c_str());
    // Load may have filled in part of the object before it threw, so it starts again empty.
    settings = StarterSettingsFile();
    // Keeps the branch below from saving over the damaged file.
    readable = false;
  }
  if (readable && !settings.FindSourceWithPath(mainPath)) {
    // Entered without the auto-launch flag: the main index starts with the launch call itself.
    settings.SourceForPath(mainPath);
    // A failed save is not fatal: the entry is already in the settings held in memory, which are
    // the ones matched below.
    try {
      settings.Save(path);
    } catch (const HierarchicalException& e) {
      Log("starter settings: %s not written\n%s", path.c_str(), e.LevelLines().c_str());
    }
  }
  // Covers the unreadable file, where the branch above was skipped. With the main path present,
  // MatchLocalIndexes is sure to set mLocalIndex, which LaunchLocal dereferences right afterwards.
  if (!settings.FindSourceWithPath(mainPath)) settings.SourceForPath(mainPath);
  MatchLocalIndexes(settings, mainPath, autoLaunch);
}

// REQUIRES: lock held and mLocalServer set. Gives the entries their sources and appends to
// autoLaunch those to be started. With a main index A, B flagged for auto-launch and C not
// flagged, all three get a source, but only A and B are appended.
void SearchCenter::MatchLocalIndexes(const StarterSettingsFile& settings,
                                     const std::string& mainPath,
                                     std::vector<SearchSource*>& autoLaunch) {
  for (size_t number = 0; number < settings.sources.size(); ++number) {
    const StarterSettingsFile::Source& entry = settings.sources[number];
    const bool main = entry.path == mainPath;
    SearchSource* index = nullptr;
    for (SearchSource* child : mLocalServer->children) {
      // Removed children are passed over, so a path that left the settings and came back gets a
      // new source rather than its old one.
      if (!child->removed && child->indexPath == entry.path) index = child;
    }
    // The main index keeps its source across launches, also when its package moved.
    if (!index && main && mLocalIndex && !mLocalIndex->removed) index = mLocalIndex;
    if (!index) {
      index = NewSource(kQVSourceKindIndex, main ? kQVLocalIndexName : PackageName(entry.path),
                        "127.0.0.1", 0, mLocalServer, true);
      index->indexPath = entry.path;
      index->indexNumber = int32_t(number);
      QueueEvent(index);
    }
    index->indexPath = entry.path;
    // The number is the entry's position in the settings, so it is refreshed on each pass: entries
    // may have moved since the last one.
    index->indexNumber = int32_t(number);
    if (main) mLocalIndex = index;
    if (main || entry.autoLaunch) autoLaunch.push_back(index);
  }
}

// Brings the sources in line with the settings file without starting anything; the launch list is
// thrown away.
void SearchCenter::LocalIndexesChanged() {
  const std::string path = StarterSettingsFile::DefaultPath();
  StarterSettingsFile settings;
  try {
    // Loaded before the lock is taken, so that engine threads do not wait for the disk. A file
    // that is not loaded changes nothing, since matching against empty settings would remove the
    // idle indexes.
    if (!settings.Load(path)) return;
  } catch (const HierarchicalException& e) {
    Log("starter settings: %s cannot be read\n%s", path.c_str(), e.LevelLines().c_str());
    return;
  }
  StMutexLocker lock(mLink->lock);
  if (!mLocalServer) return;
  std::vector<SearchSource*> unused;
  MatchLocalIndexes(settings, mLocal.indexPath, unused);
  // An index that left the settings leaves the sources once its indexer is gone.
  for (SearchSource* index : mLocalServer->children) {
    // An index that still has a session is passed over this time, even if its entry is gone.
    if (index->removed || index->control || settings.FindSourceWithPath(index->indexPath)) {
      continue;
    }
    // Only flagged: the object stays in children and mAllSources, so this loop and the queued
    // events keep valid pointers.
    index->removed = true;
    QueueEvent(index, true);
  }
}

// Launches the main index and those flagged for auto-launch. The paths and the extractor count are
// stored because LaunchSource uses them for later relaunches, which do not pass the paths again.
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
  // Made by the first launch and kept for the later ones, so clients keep seeing the same server
  // source.
  if (!mLocalServer) {
    mLocalServer =
        NewSource(kQVSourceKindServer, kQVLocalServerName, "localhost", 0, nullptr, true);
    QueueEvent(mLocalServer);
  }
  std::vector<SearchSource*> launching;
  EnterLocalIndexes(indexPath, launching);
  if (mLocalIndex->control) {
    Log("local indexer: a launch was asked while one runs; ignored\n");
    return;
  }
  mLocal.reportPending = callback != nullptr;
  // The main index is rebuilt when asked; the others start as they are.
  std::vector<SearchSource*> starting;
  for (SearchSource* index : launching) {
    // An auto-launch index may still be running from an earlier launch and is left alone.
    if (index->control) continue;
    index->runState = kQVRunStateLaunching;
    index->availability = kQVAvailabilityNotConnected;
    starting.push_back(index);
  }
  // Every index is marked as launching before the first one starts, so the server's state is
  // worked out once for the whole group.
  UpdateLocalServer();
  QueueEvent(mLocalServer);
  for (SearchSource* index : starting) QueueEvent(index);
  for (SearchSource* index : starting) {
    const bool rebuildThis = rebuild && index == mLocalIndex;
    Log("local indexer: launching %s for %s%s\n", indexer.c_str(), index->indexPath.c_str(),
        rebuildThis ? " (rebuild)" : "");
    try {
      StartLocalSession(index, rebuildThis);
    } catch (const HierarchicalException&) {
      // Only the main index's failure reaches the caller. For another index StartLocalSession has
      // already reset the state and queued the event, so the loop logs it and goes on.
      if (index == mLocalIndex) throw;
      Log("local indexer: %s not launched\n", index->indexPath.c_str());
    }
  }
}

// REQUIRES: lock held, and an index without a control. The caller has already set the launching
// state; this puts together the plan and hands it to ServerConnection.
void SearchCenter::StartLocalSession(SearchSource* index, bool rebuild) {
  auto control = std::make_shared<ConnectionControl>();
  SessionPlan plan;
  plan.server = mLocalServer;
  plan.index = index;
  plan.host = "127.0.0.1";
  plan.port = 0;
  plan.local = true;
  plan.connectTimeout = mTimeouts.connect;
  plan.replyTimeout = mTimeouts.reply;
  plan.launchTimeout = mTimeouts.launch;
  LocalIndexerLaunch::Plan launch;
  launch.indexerPath = mLocal.indexer;
  launch.crawlerPath = mLocal.crawler;
  launch.extractorPath = mLocal.extractor;
  launch.indexPath = index->indexPath;
  launch.temporaryFolder = mTemporaryFolder;
  launch.rebuild = rebuild;
  launch.extractorCount = mLocal.extractorCount;
  plan.launch = launch;
  // A set control means that a session exists. It has to be cleared if Start throws, or both
  // LaunchLocal and LaunchSource would take the index for running and skip it from then on.
  index->control = control;
  try {
    ServerConnection::Start(*mLink, control, std::move(plan));
  } catch (...) {
    index->control = nullptr;
    index->MarkDisconnected();
    index->runState = kQVRunStateNotRunning;
    // Follows the index's own reset, because the server's state is computed from it.
    UpdateLocalServer();
    QueueEvent(mLocalServer);
    QueueEvent(index, false, kQVReasonCantConnect);
    throw;
  }
}

// For a remote source this only connects, and rebuild and extractorCount have no effect. For a
// local one it starts the indexer with the paths of the last LaunchLocal.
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
  // The local server stands for its main index.
  SearchSource* index = source == server ? mLocalIndex : source;
  // Asking again while a session exists is not an error; the call simply does nothing.
  if (!index || index->removed || index->control) return;
  mLocal.extractorCount = extractorCount;
  // A relaunch tells its outcome through source events only.
  if (index == mLocalIndex) mLocal.reportPending = false;
  index->runState = kQVRunStateLaunching;
  index->availability = kQVAvailabilityNotConnected;
  UpdateLocalServer();
  QueueEvent(mLocalServer);
  QueueEvent(index);
  Log("local indexer: launching %s for %s%s\n", mLocal.indexer.c_str(), index->indexPath.c_str(),
      rebuild ? " (rebuild)" : "");
  StartLocalSession(index, rebuild);
}

// Waits for the process, then terminates it, waits 5 more seconds and finally kills it. Waits are
// in microseconds: a grace of 10 becomes 10000000, so Kill comes after about 15 s at the earliest.
// Call it without the lock, which engine threads need meanwhile.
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
  std::vector<pid_t> pids;
  {
    StMutexLocker lock(mLink->lock);
    mLocal.reportPending = false;
    for (SearchSource* index : LocalIndexes()) {
      if (index->control) index->control->RequestStop(false);
      if (index->pid > 0) pids.push_back(index->pid);
      // Zeroed under the lock, so that no later call waits for or signals a pid that has been
      // reaped and may by then belong to another process.
      index->pid = 0;
    }
  }
  for (pid_t pid : pids) EndLocalProcess(pid, 0);
}

// Works in three steps: ask all indexers to quit under the lock, wait for the processes without
// it, then stop the sessions that remain. Three indexers needing 4 s each take about 4 s together
// instead of 12.
void SearchCenter::QuitLocalIndexes(const std::vector<SearchSource*>& indexes) {
  std::vector<pid_t> pids;
  {
    StMutexLocker lock(mLink->lock);
    bool changed = false;
    for (SearchSource* index : indexes) {
      // A launch that is being quit no longer reports its outcome to the launch callback.
      if (index == mLocalIndex) mLocal.reportPending = false;
      if (index->control) {
        index->runState = kQVRunStateQuitting;
        index->control->quitting = true;
        index->control->Post(MakeQuitCommand());
        changed = true;
      }
      // Done even without a session, since the process can outlive its connection and still has to
      // be reaped.
      if (index->pid > 0) pids.push_back(index->pid);
      index->pid = 0;
    }
    if (changed) UpdateLocalServer();
  }
  // Every indexer was asked first, so that they end together.
  for (pid_t pid : pids) EndLocalProcess(pid, 10);
  StMutexLocker lock(mLink->lock);
  for (SearchSource* index : indexes) {
    // Tested again, because sessions may have ended and cleared their control while the lock was
    // free.
    if (index->control) index->control->RequestStop(true);
  }
}

void SearchCenter::QuitLocal() { QuitLocalIndexes(LocalIndexes()); }

// Quitting the local server quits all its indexes, and a local index quits alone. For a remote
// source the command goes to the whole server, even when the source is only one of its indexes.
void SearchCenter::QuitSource(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) {
    if (source == server) {
      QuitLocal();
    } else {
      QuitLocalIndexes({source});
    }
    return;
  }
  StMutexLocker lock(mLink->lock);
  // Without a session there is no connection to send the command over.
  if (!server->control) return;
  server->runState = kQVRunStateQuitting;
  server->control->quitting = true;
  server->control->Post(MakeQuitCommand());
}
