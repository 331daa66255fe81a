/*
 * Keeps one source's state and turns it into the public record. Its embedded handles point back to
 * it from construction on, and FillInfos gives out their addresses, so these last as long as the
 * source. Other code changes most of the state directly; MarkDisconnected resets what a lost
 * connection makes untrue.
 */
#include "SearchSource.h"

#include <algorithm>

#include "ConnectionControl.h"
#include "searchcenter/EngineErrors.h"

SearchSource::SearchSource(SearchCenter* center_, int32_t kind_, std::string name_,
                           std::string host_, uint16_t port_, SearchSource* parent_, bool local_)
    : center(center_),
      kind(kind_),
      name(std::move(name_)),
      host(std::move(host_)),
      port(port_),
      parent(parent_),
      local(local_) {
  collectionHandle.source = this;
  serverSettingsHandle.source = this;
}

SearchSource::~SearchSource() {
  // The password is not left behind in freed memory.
  std::fill(loginPassword.begin(), loginPassword.end(), '\0');
  std::fill(loginNewPassword.begin(), loginNewPassword.end(), '\0');
}

// The reference must come from Ref of a source the center still holds; only null is refused here.
SearchSource* SearchSource::From(QVSourceRef ref) {
  if (!ref)
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 0, 0,
                                "null source");
  return reinterpret_cast<SearchSource*>(ref);
}

void SearchSource::FillInfos(QVSourceInfos& infos) {
  mReturnedName = name;
  mReturnedHost = host;
  // Starts from a fresh record, so nothing the caller left in it remains.
  infos = QVSourceInfos();
  infos.indexNumber = indexNumber;
  infos.name = mReturnedName.c_str();
  infos.host = mReturnedHost.c_str();
  infos.parentSource = parent ? parent->Ref() : nullptr;
  // An index owns its check box; a server's follows its indexes.
  infos.ownsCheckState = kind == kQVSourceKindIndex ? 1 : 0;
  infos.local = local ? 1 : 0;
  infos.storesContents = storesContents ? 1 : 0;
  infos.storesRawFiles = storesRawFiles ? 1 : 0;
  infos.indexedFileCount = indexedFileCount;
  infos.formatMajor = formatMajor;
  infos.formatMinor = formatMinor;
  // Type 1 asks for a password but no user name; the session sends an empty user for it.
  infos.guestLogin = loginType == 1 ? 1 : 0;
  infos.passwordChangeable = 0;
  infos.runState = runState;
  infos.availability = availability;
  infos.connectionAttemptState = attemptState;
  infos.removable = (!local && kind == kQVSourceKindServer) ? 1 : 0;
  infos.filesReachable = local ? 1 : 0;
  infos.kind = kind;
  // A server gives out only its settings handle and an index only its collection handle; the other
  // one is null.
  infos.serverSettings = kind == kQVSourceKindServer
                             ? reinterpret_cast<QVServerSettingsRef>(&serverSettingsHandle)
                             : nullptr;
  infos.collection =
      kind == kQVSourceKindIndex ? reinterpret_cast<QVCollectionRef>(&collectionHandle) : nullptr;
  // An index on another machine names its server here, and such a server names itself.
  infos.fileServer = local ? nullptr : (Server() ? Server()->Ref() : nullptr);
  infos.encrypted = 0;
  infos.trusted = 0;
  infos.tlsProtocol = "";
  infos.tlsCipher = "";
  infos.tlsGroup = "";
  infos.trust = nullptr;
  infos.noIndexShared = 0;
  infos.administrator = administrator ? 1 : 0;
  infos.loginType = loginType;
  infos.protocolMajor = protocolMajor;
  infos.protocolMinor = protocolMinor;
}

void SearchSource::MarkDisconnected() {
  availability = kQVAvailabilityNotConnected;
  administrator = false;
  // A local index is left out because its indexer is a process of its own: SessionEnded and
  // SessionLaunchFailed set its run state themselves, to not running or failed.
  if (kind == kQVSourceKindServer || !local) runState = kQVRunStateNotRunning;
}
