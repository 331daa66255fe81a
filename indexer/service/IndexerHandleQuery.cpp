// The query dispatch on the indexer thread: the login test, "GetIndexInfo" and "Login", and
// the hand-over of "Search" to DoSearch.
#include <mxml.h>

#include <utility>

#include "Indexer.h"
#include "QuorvalCommandReceiver.h"
#include "QuorvalListener.h"
#include "bedrock/CCryptoServices.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// Returns the root, which the caller owns, and gives back through element the child that takes the
// fields. The child belongs to the root and must not be deleted on its own.
mxml_node_t* NewReply(const char* name, int32_t tag, mxml_node_t*& element) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult);
  element = XMLHelper::AddElement(root, name);
  XMLHelper::AddInt(element, QP::tag, tag);
  return root;
}

// The version numbers are sent only to a client that is logged in as administrator. The error is
// written every time, as 0 when the login succeeded.
mxml_node_t* LoginReply(int32_t tag, bool logged, bool admin, int32_t error) {
  mxml_node_t* element = nullptr;
  mxml_node_t* root = NewReply(QP::loginResult, tag, element);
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

// The order of the tests is the rule: defined users, or any administrator, give 2 even where
// anonymous login is also on. Then 1 needs a known source with anonymous login, and everything
// else is 3, which HandleQuery lets in without a login.
int32_t Indexer::LoginType() {
  if (mStarterSettings.HasUsersDefinedForSource(mIndexPath) ||
      mStarterSettings.HasAdminUsersDefined()) {
    return 2;
  }
  if (mStarterSettings.SearchSourceWithPath(mIndexPath) &&
      mStarterSettings.HasAnonymousLoginForSource(mIndexPath)) {
    return 1;
  }
  return 3;
}

// Sends each query to its handler once the client may ask it. goOn becomes true only for the index
// information and the login; the other commands leave it false.
void Indexer::HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn) {
  goOn = false;
  const char* nameText = action.tree ? mxmlGetElement(action.tree.get()) : nullptr;
  const std::string name = nameText ? nameText : "";
  label = "kActionQuery " + name;
  // The cast is unchecked: a query action must have a QuorvalCommandReceiver, or null, as its
  // sender.
  auto* client = static_cast<QuorvalCommandReceiver*>(action.sender);
  if (!action.tree || !client) return;
  int32_t tag = 0;
  XMLHelper::GetInt(action.tree.get(), QP::tag, tag);
  // This and the login come before the login test because a client needs them to log in: the reply
  // here carries the login type and the challenge key that Login checks the proof against.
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
    // With login type 3 the client is marked as logged in at its first query, so later ones skip
    // this test. With 1 or 2 it is refused with error 3000 until Login has succeeded.
    if (LoginType() != 3) {
      PutClientReply(client, LoginReply(tag, false, false, 3000));
      return;
    }
    client->SetLoggedIn(true);
  }
  if (name == QP::search) {
    std::vector<Query> queries;
    std::vector<Filter> filters;
    IndexerQueryTerms::GetQuery(action.tree.get(), queries);
    IndexerQueryTerms::GetFilter(action.tree.get(), filters);
    if (queries.empty()) return;  // nothing to look for: no reply
    std::string filterByPath;
    int32_t maxResults = 0;
    bool orOperator = false;
    double timeout = 0;
    XMLHelper::GetString(action.tree.get(), QP::filterByPath, filterByPath);
    XMLHelper::GetInt(action.tree.get(), QP::maxResults, maxResults);
    XMLHelper::GetBool(action.tree.get(), QP::orOperator, orOperator);
    // Set anew for each search, to 0 when the field is missing, so the timeout of an earlier
    // search does not carry over.
    mSearchTimeout = XMLHelper::GetFloat(action.tree.get(), QP::timeout, timeout) ? float(timeout) : 0.0f;
    DoSearch(tag, queries, orOperator, filters, filterByPath, maxResults, client);
    return;
  }
  // The document, excerpt, content and suggestion commands: service/IndexerDocQueries.cpp.
  HandleDocumentQuery(name, tag, action.tree.get(), client);
}

void Indexer::GetIndexInfo(int32_t tag, QuorvalCommandReceiver* client) {
  mxml_node_t* element = nullptr;
  // The tree object owns the reply from the start, so the early return below frees it when the
  // client has gone.
  XMLTree root(NewReply(QP::indexInfo, tag, element));
  {
    int32_t count = 0;
    // An engine that is not open is not opened for this; the count is then 0. Otherwise deleted
    // documents are taken off: 1000 documents with 40 deleted report 960.
    if (mQuorval) {
      QuorvalStatistics statistics;
      mQuorval->GetStatistics(statistics);
      count = statistics.documents - statistics.deletedDocuments;
    }
    XMLHelper::AddInt(element, QP::indexInfoID, mIndexID);
    XMLHelper::AddBool(element, QP::indexInfoStoreContents, mSettings.StoreContents);
    XMLHelper::AddBool(element, QP::indexInfoStoreRawFiles, mSettings.StoreRawFiles);
    XMLHelper::AddInt(element, QP::indexInfoNumberOfIndexedFiles, count);
    XMLHelper::AddInt(element, QP::indexInfoIndexMajorVersion, mIndexMajorVersion);
    XMLHelper::AddInt(element, QP::indexInfoIndexMinorVersion, mIndexMinorVersion);
    XMLHelper::AddString(element, QP::indexInfoPathType, QP::indexInfoPathTypePosix);
    // Read again first, so that the shared paths and the login type below come from the current
    // settings. The source fields are left out when the index path is not among the sources.
    mStarterSettings.ReadStarterSettings();
    if (StarterSettings::Source* source = mStarterSettings.SearchSourceWithPath(mIndexPath)) {
      XMLHelper::AddString(element, QP::indexInfoSharedRoot, source->SharedRoot);
      XMLHelper::AddString(element, QP::indexInfoSharedVolumeName, source->SharedVolumeName);
      XMLHelper::AddString(element, QP::indexInfoSharedVolumeURL, source->SharedVolumeURL);
    }
    XMLHelper::AddInt(element, QP::indexInfoLoginType, LoginType());
  }
  // The key is made under the client lock, so a client that is leaving is never touched.
  StMutexLocker listenerLock(mListenerMutex);
  // Starts without a mutex and is handed to LockAndCheckConnectionThread. The listener's own lock
  // can be given up after that call, while this one is held until the reply has been put.
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  if (!mListener || !mListener->LockAndCheckConnectionThread(listLock, client)) return;
  listenerLock.Unlock();
  // The key is made once per client and then kept. A new one on each request would spoil a proof
  // the client had already worked out from the first.
  if (client->ChallengeKey().empty()) {
    client->ChallengeKey() = CCryptoServices::GenerateRandomKeyBase64(8);
  }
  XMLHelper::AddString(element, QP::indexInfoChallengeKey, client->ChallengeKey());
  client->GetResultPipe()->Put(std::move(root));
}

// Checks the login under the same pair of locks as GetIndexInfo, records the outcome on the client
// and sends it. A client that is no longer connected gets neither.
void Indexer::Login(int32_t tag, IndexerAction::Action& action) {
  auto* client = static_cast<QuorvalCommandReceiver*>(action.sender);
  StMutexLocker listenerLock(mListenerMutex);
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  if (!mListener || !mListener->LockAndCheckConnectionThread(listLock, client)) return;
  mStarterSettings.ReadStarterSettings();
  mListener->SetAcceptRemoteConnections(
      mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  listenerLock.Unlock();

  std::string user, proof, localKey;
  bool adminAsked = false;
  XMLHelper::GetString(action.tree.get(), QP::loginUser, user);
  XMLHelper::GetString(action.tree.get(), QP::loginPasswordHash, proof);
  XMLHelper::GetString(action.tree.get(), QP::loginLocalLoginKey, localKey);
  XMLHelper::GetBool(action.tree.get(), QP::loginAdmin, adminAsked);
  bool authenticated = false, isAdmin = false, allowed = false;
  mStarterSettings.VerifyLoginForSource(user, proof, client->ChallengeKey(), localKey,
                                        mLocalLoginKey, mIndexPath, client->PeerIsLocal(),
                                        adminAsked, authenticated, isAdmin, allowed);
  bool logged = false, admin = false;
  int32_t error = 0;
  // The order sorts out the cases: 3002 when the login is allowed but the administrator rights
  // asked for are missing, 3004 when the user is authenticated but not allowed, 3000 when neither
  // name nor proof was sent, and 3001 for any other failure.
  if (allowed && adminAsked && !isAdmin) {
    error = 3002;
  } else if (allowed) {
    logged = true;
    // Being asked for is enough here, since the branch above has already taken those who asked
    // without being administrators.
    admin = adminAsked;
  } else if (authenticated) {
    error = 3004;
  } else {
    error = (user.empty() && proof.empty()) ? 3000 : 3001;
  }
  // Set on failure too, so a failed attempt also ends a login that the client had before.
  client->SetLoggedIn(logged);
  client->SetAdmin(admin);
  client->GetResultPipe()->Put(AdoptXMLTree(LoginReply(tag, logged, admin, error)));
}
