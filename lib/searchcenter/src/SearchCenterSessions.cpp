// SearchCenter: what the sessions report, on their threads, under the engine lock.
#include "AdminChannel.h"
#include "ConnectionControl.h"
#include "LoginStore.h"
#include "SearchCenter.h"
#include "SearchBook.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

// ---- reports of the sessions (engine threads, lock held)

void SearchCenter::SessionVersion(SearchSource* server, int major, int minor) {
  // The session calls this once, after its handshake has accepted the server's major version and
  // before any index is known.
  server->protocolMajor = major;
  server->protocolMinor = minor;
}

// Takes over what the indexer said about its index and returns the source for it. The session
// keeps the returned pointer in its plan, so its later reports name the same index.
SearchSource* SearchCenter::SessionIndexInfo(SearchSource* server, SearchSource* index,
                                             const IndexFacts& facts) {
  // A removed server gets no new index and no event; the caller gets back what it passed in, which
  // may be null.
  if (server->removed) return index;
  if (!index) {
    // Without a shared volume name the index is named after its server: host "nas" with port 50000
    // becomes "nas:50000".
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
  // Still connecting, because the login comes after the index info; SessionLoggedIn makes the
  // index available.
  index->availability = kQVAvailabilityConnecting;
  // The server carries the login type too, since FillInfos derives its guest login flag from the
  // source's own value.
  server->loginType = facts.loginType;
  QueueEvent(index);
  return index;
}

void SearchCenter::SessionLoggedIn(SearchSource* server, SearchSource* index, bool admin) {
  if (server->removed) return;
  SearchSource* owner = SessionOwner(server, index);
  owner->attemptState = 1;
  if (index) {
    index->runState = kQVRunStateRunning;
    index->availability = kQVAvailabilityAvailable;
    index->administrator = admin;
  }
  // The local server has one session for each index, so its state is worked out by
  // UpdateLocalServer; any other server simply takes the state of its one session.
  if (server->local) {
    UpdateLocalServer();
  } else {
    server->runState = kQVRunStateRunning;
    server->availability = kQVAvailabilityAvailable;
    server->administrator = admin;
  }
  server->attemptState = 1;
  QueueEvent(server);
  if (index) QueueEvent(index);
  Log("%s:%u: logged in%s\n", owner->host.c_str(), unsigned(owner->port),
      admin ? " as administrator" : "");
  // The launch report concerns the main local index alone; other local indexes log in without
  // touching it.
  if (server->local && index == mLocalIndex) ReportLaunch(kQVErrorNone, kQVReasonNone);
  mAdmin->SessionLoggedIn(server, index, admin);
}

// Reports the end of a session, wished for or not. The session's outstanding admin and search work
// is given up first, then the states are set, and the events come last so that they show the final
// state.
void SearchCenter::SessionEnded(SearchSource* server, SearchSource* index,
                                QVDisconnectReason reason, bool stopped, bool established) {
  SearchSource* owner = SessionOwner(server, index);
  // Connect refuses to start a session while a control is set, so it is cleared even for a removed
  // server.
  owner->control = nullptr;
  mAdmin->SessionEnded(owner);
  mBook->ServerGone(owner);
  // Remove has already queued the removal events, so a removed server gets no further state or
  // event.
  if (server->removed) return;
  owner->MarkDisconnected();
  // Gives 3 when the user stopped the session, 2 when it ended by itself with a reason, and 0
  // otherwise. A lost connection with a non-zero reason thus gives 2, a stop not made by the user
  // 0.
  owner->attemptState = stopped ? (owner->userStopped ? 3 : 0) : (reason != 0 ? 2 : 0);
  // The process number is dropped only once the process has really gone, because WriteSettings
  // stores it for the next start.
  if (server->local && index && index->pid > 0 &&
      !CProcessServices::GetProcessServices().IsRunning(index->pid)) {
    index->pid = 0;
  }
  if (index) {
    index->availability = kQVAvailabilityNotConnected;
    index->administrator = false;
    index->runState = kQVRunStateNotRunning;
  }
  if (server->local) {
    server->attemptState = owner->attemptState;
    UpdateLocalServer();
  }
  // The reason goes with the source the user knows it by: the local index, or the server.
  if (server->local && index) {
    QueueEvent(server);
    QueueEvent(index, false, reason);
  } else {
    QueueEvent(server, false, reason);
    if (index) QueueEvent(index);
  }
  // A session that got through its login has already reported success from SessionLoggedIn, and a
  // stopped one is no failure, so only an unfinished start is reported here.
  if (server->local && index == mLocalIndex && !established && !stopped) {
    ReportLaunch(kQVErrorConnectionFailed, reason);
  }
}

void SearchCenter::SessionLaunched(SearchSource* server, SearchSource* index, pid_t pid,
                                   uint16_t port) {
  Log("local indexer: process %d serves %s on port %u\n", int(pid),
      index ? index->indexPath.c_str() : "its index", unsigned(port));
  if (index) {
    index->pid = pid;
    index->runState = kQVRunStateRunning;
    // A running process is not yet a usable index: the connection and the login follow.
    index->availability = kQVAvailabilityConnecting;
    UpdateLocalServer();
    QueueEvent(index);
  }
}

// Takes the place of SessionEnded when no indexer came up: the session thread returns right after
// this report, so the control has to be cleared here.
void SearchCenter::SessionLaunchFailed(SearchSource* server, SearchSource* index,
                                       QVErrorCode error) {
  SearchSource* owner = SessionOwner(server, index);
  owner->control = nullptr;
  owner->MarkDisconnected();
  Log("local indexer: launch failed for %s, error %d\n",
      index ? index->indexPath.c_str() : "its index", int(error));
  if (index) {
    index->runState = kQVRunStateFailed;
    index->availability = kQVAvailabilityNotConnected;
  }
  UpdateLocalServer();
  const bool main = index == mLocalIndex;
  // Taken before ReportLaunch runs, so that it says whether a callback was waiting at that moment.
  const bool told = main && mLocal.reportPending;
  if (main) ReportLaunch(error, kQVReasonNone);
  QueueEvent(server);
  // Told once: by the launch callback when one waits, else by the index's event.
  if (index) QueueEvent(index, false, 0, told ? kQVErrorNone : error);
}

void SearchCenter::SessionPersistentLogin(SearchSource* server, bool stored) {
  // Replaces the -1 of a login not looked up yet, after which HasPersistentLogin answers from this
  // value without asking the store.
  server->persistentLogin = stored ? 1 : 0;
}
