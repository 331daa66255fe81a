// SearchCenter: sources (added servers, connections, removal, records) and their logins.
#include <algorithm>

#include "ConnectionControl.h"
#include "LoginStore.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "ServerConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

// ---- sources

SearchSource* SearchCenter::NewSource(int32_t kind, const std::string& name,
                                      const std::string& host, uint16_t port, SearchSource* parent,
                                      bool local) {
  // Ownership lies with mAllSources; the children and top lists hold plain pointers. As each
  // source is allocated by itself, those pointers stay valid when the vector grows.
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

// Adds a server or finds the one already there, so adding the same host and port twice gives the
// same source. The display name counts only for a new server, since a source's name is fixed.
SearchSource* SearchCenter::AddSource(const std::string& host, uint16_t port, bool remember,
                                      bool connect, const std::string& displayName) {
  // Done before the lookup, so that port 0 and the default port written out find the same server.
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
    // An added server can become remembered here but does not lose that by being added again,
    // while the automatic connection follows the latest call.
    server->remember = server->remember || remember;
    server->autoConnect = connect;
  }
  Log("server %s:%u added\n", host.c_str(), unsigned(port));
  // Called outside the scope above because Connect takes the lock itself.
  if (connect) Connect(server, 0, false);
  return server;
}

// Puts together the plan a session thread works from and starts the thread. The plan holds copies
// of the host and login, so the thread need not read them from the source. Connect calls this with
// the lock held.
void SearchCenter::StartSession(SearchSource* server, bool forceAdmin, bool rebuild) {
  if (server->local) {
    // Each local index has a session of its own.
    mLocal.StartSession(mLocal.Main(), rebuild);
    return;
  }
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
  // An index known from an earlier session is handed on, so that SessionIndexInfo updates it
  // instead of creating a second one. If several are left, the last one counts.
  for (SearchSource* child : server->children) {
    if (!child->removed) plan.index = child;
  }
  // Without a login in the plan, the session looks for a stored one itself.
  if (server->loginSet) {
    plan.haveLogin = true;
    plan.user = server->loginUser;
    plan.password = server->loginPassword;
  }
  // The source and the thread share the control: Disconnect and QuitSource reach the running
  // session through it.
  server->control = control;
  try {
    ServerConnection::Start(*mLink, control, std::move(plan));
  } catch (...) {
    // The thread did not start, so no SessionEnded will follow. The state is undone here, or the
    // leftover control would block every later Connect; the caller still gets the exception.
    server->control = nullptr;
    server->MarkDisconnected();
    QueueEvent(server, false, kQVReasonCantConnect);
    throw;
  }
}

// Starts a session for the server of the source, whichever of its sources was given. Local sources
// go to LaunchSource, since they need an indexer process first.
void SearchCenter::Connect(SearchSource* source, int32_t options, bool forceAdmin) {
  SearchSource* server = source->Server();
  if (server->local) {
    LaunchSource(source, false, mLocal.ExtractorCount());
    return;
  }
  StMutexLocker lock(mLink->lock);
  // A server that is already connected or connecting is left alone, so repeated calls do no harm.
  if (server->removed || server->control) return;
  // An earlier stop by the user no longer counts, or the end of the new session could be taken for
  // one.
  server->userStopped = false;
  server->runState = kQVRunStateLaunching;
  server->availability = kQVAvailabilityConnecting;
  // Queued before the session starts, so that the event of a failed start comes after this one.
  QueueEvent(server);
  Log("connecting to %s:%u\n", server->host.c_str(), unsigned(server->port));
  StartSession(server, forceAdmin, false);
}

// Only asks for the stop and returns without waiting; the session thread winds down and then
// reports through SessionEnded, which clears the control.
void SearchCenter::Disconnect(SearchSource* source, bool byUser) {
  SearchSource* server = source->Server();
  StMutexLocker lock(mLink->lock);
  server->userStopped = byUser;
  if (server->local && source == server) {
    // The local server's sessions are those of its indexes.
    for (SearchSource* index : server->children) {
      if (index->control) index->control->RequestStop(byUser);
    }
    return;
  }
  SearchSource* owner = source->SessionSource();
  // For a local index this is the index itself rather than the server. SessionEnded reads the flag
  // there to tell a stop by the user from another stop.
  owner->userStopped = byUser;
  if (owner->control) owner->control->RequestStop(byUser);
}

// Takes a server and its indexes out of use. The objects stay in mAllSources, so the session
// thread may go on using its pointers until it has ended.
void SearchCenter::Remove(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                "the local sources cannot be removed");
  }
  StMutexLocker lock(mLink->lock);
  if (server->removed) return;
  if (server->control) server->control->RequestStop(true);
  // The indexes are reported as removed before their server, so no removal event for an index
  // follows that of its parent.
  for (SearchSource* child : server->children) {
    if (child->removed) continue;
    child->removed = true;
    QueueEvent(child, true);
  }
  server->removed = true;
  server->remember = false;
  QueueEvent(server, true);
  // From here on FindServer misses it, and adding the same host and port makes a new source.
  mTopSources.erase(std::remove(mTopSources.begin(), mTopSources.end(), server), mTopSources.end());
  Log("server %s:%u removed\n", server->host.c_str(), unsigned(server->port));
}

void SearchCenter::GetInfos(SearchSource* source, QVSourceInfos* infos) {
  if (!infos) return;
  StMutexLocker lock(mLink->lock);
  source->FillInfos(*infos);
}

// ---- logins

bool SearchCenter::SetLogin(SearchSource* source, const std::string& user,
                            const std::string& password, const std::string& newPassword,
                            bool remember) {
  // The login is kept for the server even when an index was given, as the session belongs to the
  // server. It is used from the next session on; a running one keeps its copy.
  SearchSource* server = source->Server();
  if (server->local) return true;  // the local indexer is logged into with its own key
  // Only a call with everything empty and nothing to remember takes the login away. An empty user
  // with a password is still a login, for servers that ask for a password alone.
  const bool forget = user.empty() && password.empty() && newPassword.empty() && !remember;
  {
    StMutexLocker lock(mLink->lock);
    std::fill(server->loginPassword.begin(), server->loginPassword.end(), '\0');
    server->loginUser = forget ? std::string() : user;
    server->loginPassword = forget ? std::string() : password;
    server->loginNewPassword = forget ? std::string() : newPassword;
    server->loginSet = !forget;
  }
  // A login meant for this run only also clears one stored earlier, which would otherwise come
  // back in a later run.
  if (!remember) {
    LoginStore::Clear(server->host, server->port);
    StMutexLocker lock(mLink->lock);
    server->persistentLogin = 0;
    return true;
  }
  std::string why;
  // The store is called without the lock, so a slow answer does not hold up the session threads.
  // If it fails, the login set above still serves this run and the caller gets false.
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

// Asks the store at most once while the answer is unknown (-1); later calls use the remembered 0
// or 1.
bool SearchCenter::HasPersistentLogin(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) return false;
  {
    StMutexLocker lock(mLink->lock);
    if (server->persistentLogin >= 0) return server->persistentLogin == 1;
  }
  // The lock is released for the lookup and taken again to keep the answer.
  const bool stored = LoginStore::Exists(server->host, server->port);
  StMutexLocker lock(mLink->lock);
  server->persistentLogin = stored ? 1 : 0;
  return stored;
}

// Connect and LaunchSource pass to each other, but both decide by the server's local flag, so a
// call is handed on once at most.
void SearchCenter::LaunchSource(SearchSource* source, bool rebuild, int32_t extractorCount) {
  if (!source->Server()->local) {
    Connect(source, 0, false);
    return;
  }
  mLocal.Relaunch(source, rebuild, extractorCount);
}

void SearchCenter::QuitSource(SearchSource* source) {
  SearchSource* server = source->Server();
  if (server->local) {
    // The local server stands for all its indexers; an index stands for its own.
    if (source == server) {
      mLocal.QuitAll();
    } else {
      mLocal.Quit({source});
    }
    return;
  }
  StMutexLocker lock(mLink->lock);
  if (!server->control) return;
  server->runState = kQVRunStateQuitting;
  // Set before the command is posted, so that the session already counts the closing connection as
  // wished for and reports no reason.
  server->control->quitting = true;
  server->control->Post(MakeQuitCommand());
}
