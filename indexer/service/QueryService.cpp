/*
 * Answers clients' queries: HandleQuery reads the command's name and tag, serves GetIndexInfo and
 * Login ahead of the login test, and hands the rest to mSearch or mDocuments. GetIndexInfo makes
 * the client's challenge key and Login checks the client's proof with it; the resulting login
 * flags are kept in the receiver, where later commands find them. These two put their replies into
 * the client's result pipe while holding the client lock. StartStarterSettings has to run before
 * StartQueryListener, because the listener takes its remote permission from the settings read
 * there.
 */
#include "service/QueryService.h"

#include <mxml.h>

#include <utility>

#include "core/IndexerAction.h"
#include "core/IndexerPort.h"
#include "core/IndexerTypes.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "service/ServiceHost.h"
#include "service/StarterSettingsWatcher.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "searchcodec/SearchCommandCodec.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace QP = QuorvalProtocol;

namespace {

// The element points into the tree that the returned root owns: it can be filled as long as that
// tree lives, and must not be freed on its own.
XMLTree NewReply(const char* name, int32_t tag, mxml_node_t*& element) {
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
  element = XMLHelper::AddElement(root.get(), name);
  XMLHelper::AddInt(element, QP::tag, tag);
  return root;
}

XMLTree LoginReply(int32_t tag, bool logged, bool admin, QP::Error error) {
  mxml_node_t* element = nullptr;
  XMLTree root = NewReply(QP::loginResult, tag, element);
  XMLHelper::AddBool(element, QP::loginResultLogged, logged);
  XMLHelper::AddBool(element, QP::loginResultAdmin, admin);
  if (logged && admin) {
    XMLHelper::AddInt(element, QP::loginResultAdminMajorVersion, QP::currentAdminMajorVersion);
    XMLHelper::AddInt(element, QP::loginResultAdminMinorVersion, QP::currentAdminMinorVersion);
  }
  XMLHelper::AddInt(element, QP::error, error);
  return root;
}

}  // namespace

// The members are built in the order of their declaration: mClients has to come before the three
// handlers that take it, and mSearch before mDocuments.
QueryService::QueryService(IndexerPort& port, ServiceHost& host, AdminActions& actions,
                           IndexerDocDataCallbacks& docData)
    : mPort(port),
      mHost(host),
      mClients(port),
      mSearch(port, mClients, host),
      mDocuments(mClients, host, mSearch, docData),
      mAdmin(port, mClients, host, actions) {}

void QueryService::StartStarterSettings() {
  mStarterSettings.ReadStarterSettings();
  auto* watcher = new StarterSettingsWatcher(&mStarterSettingsWatcher, nullptr, mPort,
                                             mStarterSettings);
  try {
    watcher->Start();
  } catch (...) {
    mStarterSettingsWatcher = nullptr;
    delete watcher;
    throw;
  }
}

void QueryService::StartQueryListener() {
  // The lock spans construction and start, so another thread that takes this mutex sees either a
  // started listener or an empty slot, also after a failure.
  StMutexLocker lock(mClients.ListenerMutex());
  auto* listener = new QuorvalListener(*this, mPort,
                                       mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  mQueryPort = listener->GetPort();
  listener->SetLog(mPort.GetLog());
  try {
    listener->Start();
  } catch (...) {
    *mClients.ListenerSlot() = nullptr;
    delete listener;
    mQueryPort = 0;
    throw;
  }
}

void QueryService::HandleStarterSettingsChanged(std::string& label) {
  label = "kStarterSettingsFileChanged";
  CLogFile* log = mPort.GetLog();
  if (log && log->IsOpen()) log->TimedLog("%s\n", label.c_str());
  mStarterSettings.ReadStarterSettings();
  StMutexLocker lock(mClients.ListenerMutex());
  if (QuorvalListener* listener = *mClients.ListenerSlot()) {
    listener->SetAcceptRemoteConnections(
        mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  }
}

// The order decides: an index with both users and an anonymous login reports kLoginTypeUsers, and
// so does one without users of its own once an admin user is defined. It uses the settings as last
// read, so a caller that needs the current file reads it first.
QuorvalProtocol::LoginType QueryService::LoginType() {
  const std::string& indexPath = mHost.ServedIndexPath();
  if (mStarterSettings.HasUsersDefinedForSource(indexPath) ||
      mStarterSettings.HasAdminUsersDefined()) {
    return QP::kLoginTypeUsers;
  }
  if (mStarterSettings.SearchSourceWithPath(indexPath) &&
      mStarterSettings.HasAnonymousLoginForSource(indexPath)) {
    return QP::kLoginTypeAnonymous;
  }
  return QP::kLoginTypeNone;
}

void QueryService::HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn) {
  goOn = false;
  const char* nameText = action.tree ? mxmlGetElement(action.tree.get()) : nullptr;
  const std::string name = nameText ? nameText : "";
  label = "kActionQuery " + name;
  auto* client = static_cast<QuorvalCommandReceiver*>(action.sender);
  if (!action.tree || !client) return;
  int32_t tag = 0;
  XMLHelper::GetInt(action.tree.get(), QP::tag, tag);
  if (name == QP::getIndexInfo) {
    goOn = true;
    GetIndexInfo(tag, client);
    return;
  }
  if (name == QP::login) {
    goOn = true;
    Login(tag, action);
    return;
  }
  if (!client->LoggedIn()) {
    if (LoginType() != QP::kLoginTypeNone) {
      mClients.PutClientReply(client, LoginReply(tag, false, false, QP::kLoginRefused));
      return;
    }
    // With no login needed the client is marked as logged in, so its next commands pass the test
    // without asking LoginType again.
    client->SetLoggedIn(true);
  }
  if (name == QP::search) {
    const SearchCommand search = SearchCommandCodec::ReadSearch(action.tree.get());
    if (search.queries.empty()) return;  // nothing to look for: no reply
    mSearch.SetTimeout(float(search.timeout));
    mSearch.DoSearch(tag, search.queries, search.orOperator, search.filters, search.filterByPath,
                     search.maxResults, client);
    return;
  }
  // The document, excerpt, content and suggestion commands.
  mDocuments.HandleDocumentQuery(name, tag, action.tree.get(), client);
}

void QueryService::GetIndexInfo(int32_t tag, QuorvalCommandReceiver* client) {
  mxml_node_t* element = nullptr;
  XMLTree root(NewReply(QP::indexInfo, tag, element));
  {
    int32_t count = 0;
    if (Quorval* engine = mHost.ServedEngine()) {
      QuorvalStatistics statistics;
      engine->GetStatistics(statistics);
      // Deleted documents still count in the engine's total: 1000 documents with 40 deleted are
      // reported as 960. Without an engine the count stays 0.
      count = statistics.documents - statistics.deletedDocuments;
    }
    XMLHelper::AddInt(element, QP::indexInfoID, mIndexID);
    const IndexSettings& settings = mHost.ServedSettings();
    XMLHelper::AddBool(element, QP::indexInfoStoreContents, settings.StoreContents);
    XMLHelper::AddBool(element, QP::indexInfoStoreRawFiles, settings.StoreRawFiles);
    XMLHelper::AddInt(element, QP::indexInfoNumberOfIndexedFiles, count);
    XMLHelper::AddInt(element, QP::indexInfoIndexMajorVersion, mHost.ServedIndexMajorVersion());
    XMLHelper::AddInt(element, QP::indexInfoIndexMinorVersion, mHost.ServedIndexMinorVersion());
    XMLHelper::AddString(element, QP::indexInfoPathType, QP::indexInfoPathTypePosix);
    // Read again before the source is looked up, so that the shared paths and the login type below
    // come from the same, current settings. An index that is not listed there gets no shared
    // elements.
    mStarterSettings.ReadStarterSettings();
    const std::string& indexPath = mHost.ServedIndexPath();
    if (StarterSettings::Source* source = mStarterSettings.SearchSourceWithPath(indexPath)) {
      XMLHelper::AddString(element, QP::indexInfoSharedRoot, source->SharedRoot);
      XMLHelper::AddString(element, QP::indexInfoSharedVolumeName, source->SharedVolumeName);
      XMLHelper::AddString(element, QP::indexInfoSharedVolumeURL, source->SharedVolumeURL);
    }
    XMLHelper::AddInt(element, QP::indexInfoLoginType, LoginType());
  }
  // The key is made under the client lock, so a client that is leaving is never touched.
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  if (!mClients.LockClient(listLock, client)) return;
  // A key once made is kept, so a client that asks twice can still log in with a proof made from
  // the first answer.
  if (client->ChallengeKey().empty()) {
    client->ChallengeKey() = CCryptoServices::GenerateRandomKeyBase64(8);
  }
  XMLHelper::AddString(element, QP::indexInfoChallengeKey, client->ChallengeKey());
  client->GetResultPipe()->Put(std::move(root));
}

void QueryService::Login(int32_t tag, IndexerAction::Action& action) {
  auto* client = static_cast<QuorvalCommandReceiver*>(action.sender);
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  // The callback reads the settings again, ahead of the verification below. The lock is held to
  // the end of the method, which keeps the receiver alive while its flags are set and the reply is
  // put.
  const bool present = mClients.LockClient(listLock, client, [this](QuorvalListener& listener) {
    mStarterSettings.ReadStarterSettings();
    listener.SetAcceptRemoteConnections(
        mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  });
  if (!present) return;

  std::string user, proof, localKey;
  bool adminAsked = false;
  XMLHelper::GetString(action.tree.get(), QP::loginUser, user);
  XMLHelper::GetString(action.tree.get(), QP::loginPasswordHash, proof);
  XMLHelper::GetString(action.tree.get(), QP::loginLocalLoginKey, localKey);
  XMLHelper::GetBool(action.tree.get(), QP::loginAdmin, adminAsked);
  bool authenticated = false, isAdmin = false, allowed = false;
  mStarterSettings.VerifyLoginForSource(user, proof, client->ChallengeKey(), localKey,
                                        mLocalLoginKey, mHost.ServedIndexPath(),
                                        client->PeerIsLocal(), adminAsked, authenticated, isAdmin,
                                        allowed);
  bool logged = false, admin = false;
  QP::Error error = QP::kLoginOK;
  // Asking for admin rights without having them fails the whole login: allowed and adminAsked true
  // with isAdmin false gives kLoginNotAdmin and logged false. An administrator who did not ask is
  // logged in without admin rights. Good credentials for another index give kLoginIndexNotAllowed.
  if (allowed && adminAsked && !isAdmin) {
    error = QP::kLoginNotAdmin;
  } else if (allowed) {
    logged = true;
    admin = adminAsked;
  } else if (authenticated) {
    error = QP::kLoginIndexNotAllowed;
  } else {
    error = (user.empty() && proof.empty()) ? QP::kLoginRefused : QP::kLoginNotAuthenticated;
  }
  // Set before the reply goes out, so a command sent on receiving it meets the new flags. A failed
  // login also clears those of an earlier successful one.
  client->SetLoggedIn(logged);
  client->SetAdmin(admin);
  client->GetResultPipe()->Put(LoginReply(tag, logged, admin, error));
}
