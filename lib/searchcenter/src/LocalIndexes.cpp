/*
 * Keeps one source for each local index of the starter settings below a local server source, and
 * runs the sessions and processes behind them. Launch stores the programs and the callback in
 * mLaunch, lets Enter and Match pair settings entries with sources, then gives each chosen index a
 * control and a session. A non-null control marks an index as busy and keeps a second session from
 * starting. The server's state is derived from its children, so UpdateServer has to follow a
 * change of their run states. Abort and Quit collect process IDs under the engine lock but wait
 * for the processes without it.
 */
#include "LocalIndexes.h"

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
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
  // "/data/Mail.qvindex" becomes "Mail".
  std::string name = path.substr(path.rfind('/') + 1);
  const std::string extension = ".qvindex";
  // Strictly longer, so that a package called just ".qvindex" keeps its name instead of ending up
  // blank.
  if (name.size() > extension.size() &&
      name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
    name.erase(name.size() - extension.size());
  }
  return name;
}

}  // namespace

std::vector<SearchSource*> LocalIndexes::Indexes() {
  // Abort calls this with the lock already held, so the lock must allow the same thread to take it
  // twice. The list is a copy, which callers can walk after the lock is released.
  StMutexLocker lock(mCenter.mLink->lock);
  std::vector<SearchSource*> indexes;
  if (!mServer) return indexes;
  for (SearchSource* child : mServer->children) {
    if (!child->removed) indexes.push_back(child);
  }
  return indexes;
}

void LocalIndexes::UpdateServer() {
  // There is no server source before the first Launch.
  if (!mServer) return;
  // The flags are gathered over all live children first and ranked afterwards, so the order of the
  // children does not matter. A running, available index beside a launching one makes the server
  // running and available. An index that is quitting but still available makes it quitting and
  // available.
  bool running = false, onTheWay = false, quitting = false, available = false;
  bool administrator = false;
  for (SearchSource* index : mServer->children) {
    if (index->removed) continue;
    const bool up = index->availability == kQVAvailabilityAvailable;
    available = available || up;
    administrator = administrator || index->administrator;
    if (index->runState == kQVRunStateRunning && up) {
      // A process that runs but is not yet available falls to the next branch and counts as on its
      // way.
      running = true;
    } else if (index->runState == kQVRunStateLaunching || index->runState == kQVRunStateRunning) {
      onTheWay = true;
    } else if (index->runState == kQVRunStateQuitting) {
      quitting = true;
    }
  }
  mServer->runState = running    ? kQVRunStateRunning
                      : onTheWay ? kQVRunStateLaunching
                      : quitting ? kQVRunStateQuitting
                                 : kQVRunStateNotRunning;
  mServer->availability = available  ? kQVAvailabilityAvailable
                          : onTheWay ? kQVAvailabilityConnecting
                                     : kQVAvailabilityNotConnected;
  // One live index with administrator rights is enough for the server to show them.
  mServer->administrator = administrator;
}

void LocalIndexes::Enter(const std::string& mainPath, std::vector<SearchSource*>& autoLaunch) {
  const std::string path = StarterSettingsFile::DefaultPath();
  StarterSettingsFile settings;
  bool readable = true;
  try {
    settings.Load(path);
  } catch (const HierarchicalException& e) {
    // The launch keeps the damaged file aside; until then only the main index is known.
    mCenter.Log("starter settings: %s cannot be read\n%s", path.c_str(), e.LevelLines().c_str());
    settings = StarterSettingsFile();
    readable = false;
  }
  // The file is written only if it could be read; saving the empty replacement would destroy a
  // damaged file that the launch still wants to keep aside.
  if (readable && !settings.FindSourceWithPath(mainPath)) {
    // Entered without the auto-launch flag: the main index starts with the launch call itself.
    settings.SourceForPath(mainPath);
    try {
      settings.Save(path);
    } catch (const HierarchicalException& e) {
      mCenter.Log("starter settings: %s not written\n%s", path.c_str(), e.LevelLines().c_str());
    }
  }
  // Covers the unreadable file, whose settings object was just emptied. Match needs an entry for
  // mainPath to set mMain, which Launch dereferences right after this call.
  if (!settings.FindSourceWithPath(mainPath)) settings.SourceForPath(mainPath);
  Match(settings, mainPath, autoLaunch);
}

void LocalIndexes::Match(const StarterSettingsFile& settings, const std::string& mainPath,
                         std::vector<SearchSource*>& autoLaunch) {
  // An index's number is its place in the settings, counted from 0: the third entry gets 2.
  // Sources are paired by path, and removed ones are passed over, so a path that comes back gets a
  // new source.
  for (size_t number = 0; number < settings.sources.size(); ++number) {
    const StarterSettingsFile::Source& entry = settings.sources[number];
    const bool main = entry.path == mainPath;
    SearchSource* index = nullptr;
    for (SearchSource* child : mServer->children) {
      if (!child->removed && child->indexPath == entry.path) index = child;
    }
    // The main index keeps its source across launches, also when its package moved.
    if (!index && main && mMain && !mMain->removed) index = mMain;
    if (!index) {
      index =
          mCenter.NewSource(kQVSourceKindIndex, main ? kQVLocalIndexName : PackageName(entry.path),
                            "127.0.0.1", 0, mServer, true);
      // Filled in before the event is queued. The same assignments below serve sources that
      // existed already, whose place in the settings may have shifted.
      index->indexPath = entry.path;
      index->indexNumber = int32_t(number);
      mCenter.QueueEvent(index);
    }
    index->indexPath = entry.path;
    index->indexNumber = int32_t(number);
    if (main) mMain = index;
    // The main index is listed whatever its flag says, since Enter saves it without one.
    if (main || entry.autoLaunch) autoLaunch.push_back(index);
  }
}

void LocalIndexes::Changed() {
  const std::string path = StarterSettingsFile::DefaultPath();
  StarterSettingsFile settings;
  try {
    // A load that returns false or throws leaves the sources alone, instead of removing them as if
    // the settings had become empty.
    if (!settings.Load(path)) return;
  } catch (const HierarchicalException& e) {
    mCenter.Log("starter settings: %s cannot be read\n%s", path.c_str(), e.LevelLines().c_str());
    return;
  }
  StMutexLocker lock(mCenter.mLink->lock);
  if (!mServer) return;
  // Match also lists what would start by itself; that list is dropped here, because a settings
  // change launches nothing.
  std::vector<SearchSource*> unused;
  Match(settings, mLaunch.indexPath, unused);
  // An index that left the settings leaves the sources once its indexer is gone.
  for (SearchSource* index : mServer->children) {
    // An index that still has a control stays for now and can be removed by a later call, once the
    // control is gone.
    if (index->removed || index->control || settings.FindSourceWithPath(index->indexPath)) {
      continue;
    }
    // Marked, not erased from the children, so this loop stays valid and pointers held elsewhere
    // still point to a source.
    index->removed = true;
    mCenter.QueueEvent(index, true);
  }
}

void LocalIndexes::Launch(const std::string& indexer, const std::string& crawler,
                          const std::string& extractor, const std::string& indexPath, bool rebuild,
                          int32_t extractorCount, QVLaunchCallback callback, void* context) {
  StMutexLocker lock(mCenter.mLink->lock);
  mLaunch.indexer = indexer;
  mLaunch.crawler = crawler;
  mLaunch.extractor = extractor;
  mLaunch.indexPath = indexPath;
  mLaunch.extractorCount = extractorCount;
  mLaunch.callback = callback;
  mLaunch.context = context;
  // Made once; later launches reuse the same server and its children.
  if (!mServer) {
    mServer =
        mCenter.NewSource(kQVSourceKindServer, kQVLocalServerName, "localhost", 0, nullptr, true);
    mCenter.QueueEvent(mServer);
  }
  std::vector<SearchSource*> launching;
  Enter(indexPath, launching);
  // While the main index has a session the whole call ends here, so the other indexes are not
  // started either.
  if (mMain->control) {
    mCenter.Log("local indexer: a launch was asked while one runs; ignored\n");
    return;
  }
  mLaunch.reportPending = callback != nullptr;
  // The main index is rebuilt when asked; the others start as they are.
  std::vector<SearchSource*> starting;
  // Every index gets its launching state before UpdateServer runs and before the first session
  // starts. The server then reflects the whole batch, and the launching events are queued ahead of
  // any failure event from StartSession. Indexes with a session are left untouched.
  for (SearchSource* index : launching) {
    if (index->control) continue;
    index->runState = kQVRunStateLaunching;
    index->availability = kQVAvailabilityNotConnected;
    starting.push_back(index);
  }
  UpdateServer();
  mCenter.QueueEvent(mServer);
  for (SearchSource* index : starting) mCenter.QueueEvent(index);
  for (SearchSource* index : starting) {
    const bool rebuildThis = rebuild && index == mMain;
    mCenter.Log("local indexer: launching %s for %s%s\n", indexer.c_str(), index->indexPath.c_str(),
                rebuildThis ? " (rebuild)" : "");
    try {
      StartSession(index, rebuildThis);
    } catch (const HierarchicalException&) {
      // StartSession has already put the failed index back to not running, so a log line is enough
      // for a secondary index. A failure of the main index goes to the caller and ends the loop.
      if (index == mMain) throw;
      mCenter.Log("local indexer: %s not launched\n", index->indexPath.c_str());
    }
  }
}

void LocalIndexes::StartSession(SearchSource* index, bool rebuild) {
  auto control = std::make_shared<ConnectionControl>();
  SessionPlan plan;
  plan.server = mServer;
  plan.index = index;
  plan.host = "127.0.0.1";
  // The port is not known yet: the launch reads it from the indexer's results file and returns it
  // as the outcome's queryPort.
  plan.port = 0;
  plan.local = true;
  plan.connectTimeout = mCenter.mTimeouts.connect;
  plan.replyTimeout = mCenter.mTimeouts.reply;
  plan.launchTimeout = mCenter.mTimeouts.launch;
  // The programs and the extractor count come from the last request kept in mLaunch and are shared
  // by all indexes; the path and the rebuild flag belong to this index alone.
  LocalIndexerLaunch::Plan launch;
  launch.indexerPath = mLaunch.indexer;
  launch.crawlerPath = mLaunch.crawler;
  launch.extractorPath = mLaunch.extractor;
  launch.indexPath = index->indexPath;
  launch.temporaryFolder = mCenter.mTemporaryFolder;
  launch.rebuild = rebuild;
  launch.extractorCount = mLaunch.extractorCount;
  plan.launch = launch;
  // Set before Start, so the index already counts as busy while the session is being set up; the
  // handler below takes it back.
  index->control = control;
  try {
    ServerConnection::Start(*mCenter.mLink, control, std::move(plan));
  } catch (...) {
    // Undoes the start for an exception of any type: the control is cleared first so that the
    // index can be launched again, then its states and the server's are reset and announced. The
    // exception still reaches the caller.
    index->control = nullptr;
    index->MarkDisconnected();
    index->runState = kQVRunStateNotRunning;
    UpdateServer();
    mCenter.QueueEvent(mServer);
    mCenter.QueueEvent(index, false, kQVReasonCantConnect);
    throw;
  }
}

// Escalates from waiting to terminating to killing. Seconds become microseconds, so 10 gives
// 10000000, and 5 more seconds pass before the kill. It can block that long, so call it without
// the engine lock.
void LocalIndexes::EndProcess(pid_t pid, double graceSeconds) {
  CProcessServices& processes = CProcessServices::GetProcessServices();
  if (processes.WaitForExit(pid, (long long)(graceSeconds * 1e6))) return;
  mCenter.Log("local indexer %d: still running, terminated\n", int(pid));
  processes.Terminate(pid);
  if (processes.WaitForExit(pid, 5000000)) return;
  processes.Kill(pid);
  processes.WaitForExit(pid, -1);
}

void LocalIndexes::Abort() {
  std::vector<pid_t> pids;
  {
    // The lock covers only the collecting; holding it through the waits below would block everyone
    // else who needs it.
    StMutexLocker lock(mCenter.mLink->lock);
    mLaunch.reportPending = false;
    for (SearchSource* index : Indexes()) {
      if (index->control) index->control->RequestStop(false);
      if (index->pid > 0) pids.push_back(index->pid);
      // The process ID moves from the source to the local list, so another Abort or Quit does not
      // end the same process again.
      index->pid = 0;
    }
  }
  for (pid_t pid : pids) EndProcess(pid, 0);
}

void LocalIndexes::Quit(const std::vector<SearchSource*>& indexes) {
  std::vector<pid_t> pids;
  {
    StMutexLocker lock(mCenter.mLink->lock);
    bool changed = false;
    for (SearchSource* index : indexes) {
      // An index asked to quit no longer owes its launch callback an outcome.
      if (index == mMain) mLaunch.reportPending = false;
      // Without a control there is no session to carry the quit command, but a process ID that is
      // still set is waited for below all the same.
      if (index->control) {
        index->runState = kQVRunStateQuitting;
        index->control->quitting = true;
        index->control->Post(MakeQuitCommand());
        changed = true;
      }
      if (index->pid > 0) pids.push_back(index->pid);
      index->pid = 0;
    }
    if (changed) UpdateServer();
  }
  // Every indexer was asked first, so that they end together.
  for (pid_t pid : pids) EndProcess(pid, 10);
  StMutexLocker lock(mCenter.mLink->lock);
  // The control is tested again because the lock was released during the waits and a session may
  // have ended meanwhile.
  for (SearchSource* index : indexes) {
    if (index->control) index->control->RequestStop(true);
  }
}

void LocalIndexes::QuitAll() { Quit(Indexes()); }

void LocalIndexes::Relaunch(SearchSource* source, bool rebuild, int32_t extractorCount) {
  SearchSource* server = source->Server();
  // The program paths come from an earlier Launch, so without one there is nothing to start.
  if (mLaunch.indexer.empty()) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                "the local indexer was never launched");
  }
  StMutexLocker lock(mCenter.mLink->lock);
  // The local server stands for its main index.
  SearchSource* index = source == server ? mMain : source;
  if (!index || index->removed || index->control) return;
  // Kept in mLaunch because StartSession reads it there; it therefore applies to later starts of
  // other indexes too.
  mLaunch.extractorCount = extractorCount;
  // A relaunch tells its outcome through source events only.
  if (index == mMain) mLaunch.reportPending = false;
  index->runState = kQVRunStateLaunching;
  index->availability = kQVAvailabilityNotConnected;
  UpdateServer();
  mCenter.QueueEvent(mServer);
  mCenter.QueueEvent(index);
  mCenter.Log("local indexer: launching %s for %s%s\n", mLaunch.indexer.c_str(),
              index->indexPath.c_str(), rebuild ? " (rebuild)" : "");
  StartSession(index, rebuild);
}

SearchSource* LocalIndexes::MainIndex() {
  StMutexLocker lock(mCenter.mLink->lock);
  return mMain;
}

// Quit and Abort clear the ID before they wait, so 0 can be returned while the process is still
// ending.
pid_t LocalIndexes::MainIndexerPID() {
  StMutexLocker lock(mCenter.mLink->lock);
  return mMain ? mMain->pid : 0;
}

bool LocalIndexes::ReportLaunch(QVErrorCode error, QVDisconnectReason reason) {
  if (!mLaunch.reportPending) return false;
  // Cleared before posting, so a second outcome finds nothing pending and returns false.
  mLaunch.reportPending = false;
  // Copied out because the posted function runs later, when another Launch may have replaced
  // mLaunch. The center is captured by reference and must outlive the post.
  const QVLaunchCallback callback = mLaunch.callback;
  void* context = mLaunch.context;
  if (!callback) return true;
  SearchCenter& center = mCenter;
  center.GetNotifier().Post(context, [&center, callback, context, error, reason] {
    callback(center.Ref(), context, error, reason);
  });
  return true;
}
