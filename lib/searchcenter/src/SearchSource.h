// SearchSource: one source of the search center: a server (an indexer's query port, or the
// local indexer) or an index it serves. The public QVSourceRef is a SearchSource*.
//
// Owned by the SearchCenter, which keeps every source until it is released (a removed source
// stays readable while its removal is being handled). Its identity is fixed at creation; the
// live state (REQUIRES: the engine lock) is written by the connection threads and by the
// main thread, and read through QVGetSourceInfos.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "searchcenter/QVTypes.h"

struct ConnectionControl;
class SearchCenter;

// The handles an index or a server hands out for its settings (filled by later releases).
struct QVCollectionOpaque {
  class SearchSource* source = nullptr;
};
struct QVServerSettingsOpaque {
  class SearchSource* source = nullptr;
};

class SearchSource {
 public:
  SearchSource(SearchCenter* center, int32_t kind, std::string name, std::string host,
               uint16_t port, SearchSource* parent, bool local);
  ~SearchSource();
  SearchSource(const SearchSource&) = delete;
  SearchSource& operator=(const SearchSource&) = delete;

  static SearchSource* From(QVSourceRef ref);
  QVSourceRef Ref() { return reinterpret_cast<QVSourceRef>(this); }
  // The server of this source: itself for a server, its parent for an index.
  SearchSource* Server() { return kind == kQVSourceKindServer ? this : parent; }
  // The source whose session serves this one: each local index has an indexer and a session
  // of its own; every other source is served by its server's.
  SearchSource* SessionSource() { return local && kind == kQVSourceKindIndex ? this : Server(); }

  // Fills the record; the texts point into this source until the next call. REQUIRES: lock.
  void FillInfos(QVSourceInfos& infos);
  // The state of a source whose connection is gone. REQUIRES: lock.
  void MarkDisconnected();

  // ---- identity
  SearchCenter* const center;  // the owner
  const int32_t kind;
  const std::string name;
  const std::string host;
  const uint16_t port;
  SearchSource* const parent;
  const bool local;

  // ---- settings (main thread)
  bool remember = false;     // kept in the settings file
  bool autoConnect = false;  // connected when the settings are read

  // ---- live state (REQUIRES: lock)
  std::vector<SearchSource*> children;
  bool removed = false;
  int32_t indexNumber = -1;
  int32_t indexID = 0;  // the indexer's "ID" of its index
  bool storesContents = false;
  bool storesRawFiles = false;
  int32_t indexedFileCount = 0;
  int32_t formatMajor = 0;
  int32_t formatMinor = 0;
  int32_t loginType = 0;
  int32_t runState = kQVRunStateNotRunning;
  int32_t availability = kQVAvailabilityNotConnected;
  int32_t attemptState = 0;
  bool administrator = false;
  int32_t protocolMajor = 0;
  int32_t protocolMinor = 0;
  std::string sharedVolumeName;
  // The connection of a session source (SessionSource): the control of the running session,
  // null between sessions.
  std::shared_ptr<ConnectionControl> control;
  // A local index: its package and its running indexer (0 when none).
  std::string indexPath;
  pid_t pid = 0;
  bool userStopped = false;  // disconnected by the user: no automatic reconnection

  // ---- login of a server (REQUIRES: lock); in memory for this session only
  std::string loginUser;
  std::string loginPassword;
  std::string loginNewPassword;
  bool loginSet = false;     // QVSetSourceLogin gave a login for this session
  int persistentLogin = -1;  // -1 not looked up yet, 0 none, 1 stored in the Secret Service

  QVCollectionOpaque collectionHandle;
  QVServerSettingsOpaque serverSettingsHandle;

 private:
  std::string mReturnedName;
  std::string mReturnedHost;
};
