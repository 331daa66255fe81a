// SessionReports: what the sessions of a search center report, on their threads: the server's
// protocol version, an index's facts, a login, a launch and its failure, the end of a session,
// a remembered login, and the documents no step of the session waited for. Each report updates
// the sources and queues their events; replies go to the administration side or the searches.
//
// Part of its SearchCenter. Engine threads only; every call REQUIRES the engine lock.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "searchcenter/QVTypes.h"

class SearchCenter;
class SearchSource;
struct IndexFacts;
struct _mxml_node_s;

class SessionReports {
 public:
  explicit SessionReports(SearchCenter& center) : mCenter(center) {}

  void Version(SearchSource* server, int major, int minor);
  // The index the session serves: `index`, or a new source for a server's only index.
  SearchSource* IndexInfo(SearchSource* server, SearchSource* index, const IndexFacts& facts);
  void LoggedIn(SearchSource* server, SearchSource* index, bool admin);
  void Ended(SearchSource* server, SearchSource* index, QVDisconnectReason reason, bool stopped,
             bool established);
  void Launched(SearchSource* server, SearchSource* index, pid_t pid, uint16_t port);
  void LaunchFailed(SearchSource* server, SearchSource* index, QVErrorCode error);
  void PersistentLogin(SearchSource* server, bool stored);
  // Admin results go to the administration side, query results to the searches.
  void Document(SearchSource* server, SearchSource* index, _mxml_node_s* document);

 private:
  SearchCenter& mCenter;
};
