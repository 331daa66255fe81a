/*
 * Turns what a session reports into the state of its server and index sources, then queues events
 * for the sources that changed. A session normally passes through IndexInfo, LoggedIn and Ended; a
 * local one starts with Launched or LaunchFailed. The index that IndexInfo returns may be newly
 * made, so later reports should be given that one. Local and remote sessions differ throughout: a
 * local index carries its own session state, and the local server's state is refreshed through
 * mLocal.
 */
#include "SessionReports.h"

#include <mxml.h>

#include "AdminChannel.h"
#include "ConnectionControl.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "bedrock/CProcessServices.h"

namespace {

// The source that holds the session of `server` for `index`: a local index holds its own.
SearchSource* SessionOwner(SearchSource* server, SearchSource* index) {
  return server->local && index ? index : server;
}

}  // namespace

void SessionReports::Version(SearchSource* server, int major, int minor) {
  server->protocolMajor = major;
  server->protocolMinor = minor;
}

SearchSource* SessionReports::IndexInfo(SearchSource* server, SearchSource* index,
                                        const IndexFacts& facts) {
  // A removed server gets no new index and no event; the caller gets back what it passed, which
  // may be null.
  if (server->removed) return index;
  if (!index) {
    // Without a shared volume name, host "alpha" and port 5000 give the name "alpha:5000".
    const std::string name = facts.sharedVolumeName.empty()
                                 ? server->host + ":" + std::to_string(server->port)
                                 : facts.sharedVolumeName;
    index = mCenter.NewSource(kQVSourceKindIndex, name, server->host, server->port, server, false);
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
  // Knowing the index is not yet being logged in to it: LoggedIn moves this on to available.
  index->availability = kQVAvailabilityConnecting;
  server->loginType = facts.loginType;
  mCenter.QueueEvent(index);
  return index;
}

void SessionReports::LoggedIn(SearchSource* server, SearchSource* index, bool admin) {
  if (server->removed) return;
  SearchSource* owner = SessionOwner(server, index);
  owner->attemptState = 1;
  if (index) {
    index->runState = kQVRunStateRunning;
    index->availability = kQVAvailabilityAvailable;
    index->administrator = admin;
  }
  if (server->local) {
    // The local server's run state and availability are not set from this one session, since other
    // local indexes may have sessions of their own.
    mCenter.mLocal.UpdateServer();
  } else {
    server->runState = kQVRunStateRunning;
    server->availability = kQVAvailabilityAvailable;
    server->administrator = admin;
  }
  server->attemptState = 1;
  mCenter.QueueEvent(server);
  if (index) mCenter.QueueEvent(index);
  mCenter.Log("%s:%u: logged in%s\n", owner->host.c_str(), unsigned(owner->port),
              admin ? " as administrator" : "");
  // The launch is reported as a success only at login, not when the process starts, and only for
  // the main local index.
  if (server->local && index == mCenter.mLocal.Main())
    mCenter.mLocal.ReportLaunch(kQVErrorNone, kQVReasonNone);
  mCenter.mAdmin->SessionLoggedIn(server, index, admin);
}

void SessionReports::Ended(SearchSource* server, SearchSource* index, QVDisconnectReason reason,
                           bool stopped, bool established) {
  SearchSource* owner = SessionOwner(server, index);
  // The control is dropped and the admin channel and the book are told before the test for a
  // removed server, so that its session is let go there too. Only the state and event updates
  // below are skipped.
  owner->control = nullptr;
  mCenter.mAdmin->SessionEnded(owner);
  mCenter.mBook->ServerGone(owner);
  if (server->removed) return;
  owner->MarkDisconnected();
  // A stop outweighs any reason: stopped by the user gives 3, any other stop gives 0. Otherwise an
  // end with a reason gives 2 and one without gives 0.
  owner->attemptState = stopped ? (owner->userStopped ? 3 : 0) : (reason != 0 ? 2 : 0);
  // The pid is cleared only once the process is gone. An indexer that outlives its session keeps
  // its pid on the index.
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
    // Copied from the index because the attempt was recorded on the owner, which for a local
    // session is not the server.
    server->attemptState = owner->attemptState;
    mCenter.mLocal.UpdateServer();
  }
  // The reason goes with the source the user knows it by: the local index, or the server.
  if (server->local && index) {
    mCenter.QueueEvent(server);
    mCenter.QueueEvent(index, false, reason);
  } else {
    mCenter.QueueEvent(server, false, reason);
    if (index) mCenter.QueueEvent(index);
  }
  // A session that was established or deliberately stopped is no failed launch, so the failure is
  // reported only when neither holds.
  if (server->local && index == mCenter.mLocal.Main() && !established && !stopped) {
    mCenter.mLocal.ReportLaunch(kQVErrorConnectionFailed, reason);
  }
}

void SessionReports::Launched(SearchSource* server, SearchSource* index, pid_t pid, uint16_t port) {
  mCenter.Log("local indexer: process %d serves %s on port %u\n", int(pid),
              index ? index->indexPath.c_str() : "its index", unsigned(port));
  if (index) {
    index->pid = pid;
    index->runState = kQVRunStateRunning;
    // The process runs but the session has yet to connect and log in, so the index counts as
    // connecting. The pid stored here is what Ended later tests.
    index->availability = kQVAvailabilityConnecting;
    mCenter.mLocal.UpdateServer();
    mCenter.QueueEvent(index);
  }
}

void SessionReports::LaunchFailed(SearchSource* server, SearchSource* index, QVErrorCode error) {
  SearchSource* owner = SessionOwner(server, index);
  owner->control = nullptr;
  owner->MarkDisconnected();
  mCenter.Log("local indexer: launch failed for %s, error %d\n",
              index ? index->indexPath.c_str() : "its index", int(error));
  if (index) {
    index->runState = kQVRunStateFailed;
    index->availability = kQVAvailabilityNotConnected;
  }
  mCenter.mLocal.UpdateServer();
  const bool main = index == mCenter.mLocal.Main();
  // ReportLaunch is reached only for the main index, so another index's failure leaves the launch
  // callback alone and travels with its own event.
  const bool told = main && mCenter.mLocal.ReportLaunch(error, kQVReasonNone);
  mCenter.QueueEvent(server);
  // Told once: by the launch callback when one waits, else by the index's event.
  if (index) mCenter.QueueEvent(index, false, 0, told ? kQVErrorNone : error);
}

void SessionReports::PersistentLogin(SearchSource* server, bool stored) {
  server->persistentLogin = stored ? 1 : 0;
}

void SessionReports::Document(SearchSource* server, SearchSource* index, mxml_node_t* document) {
  // The admin channel sees the document first, and what it takes never reaches the book. The rest
  // goes to the book under the session's owner, the same source that Ended passes to ServerGone.
  if (mCenter.mAdmin->SessionDocument(server, index, document)) return;
  mCenter.mBook->TakeReply(SessionOwner(server, index), document);
}
