// AdminChannel: the administration side of every session: admin commands sent with their
// tags, the replies matched back to them, the results that the idle pass drains
// (QVGetNextCollectionCommandResult / QVGetNextServerCommandResult), the state known of each
// index (CollectionState), and relaunches that wait for a session to end.
//
// Owned by the SearchCenter. Main-thread members take the engine lock; the Session… members
// run on connection threads with the lock held. A command on a connection that is not up,
// or that has no administrator rights, is not sent: it is answered as failed at once and the
// reason goes to the engine's log.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CollectionState.h"
#include "ServerState.h"
#include "searchcenter/QVTypes.h"

class SearchCenter;
class SearchSource;

class AdminChannel {
 public:
  enum class Kind { kCommand, kStatus, kSettings, kSetSettings, kGarbage };

  explicit AdminChannel(SearchCenter& center);

  // ---- main thread
  // Sends admin command `name` to the indexer of `index` (fill adds its fields). report: the
  // answer becomes a collection result. Returns the command's tag.
  uint32_t Send(SearchSource* index, const char* name, Kind kind, bool report,
                const std::function<void(mxml_node_t*)>& fill = nullptr);
  // A tag for a command answered by the engine itself.
  uint32_t NewTag();
  // A server result (server commands answered by the engine itself).
  void QueueServerResult(SearchSource* server, uint32_t tag);
  void QueueCollectionResult(SearchSource* index, uint32_t tag, bool success);
  bool NextCollectionResult(QVCollectionRef* collection, uint32_t* tag, uint8_t* success);
  bool NextServerResult(QVServerSettingsRef* server, uint32_t* tag);
  // Asks for a fresh status without a result to drain, at most once a second per index
  // unless `now`.
  void RefreshStatus(SearchSource* index, bool now = false);
  // The live indexes of `server`; of this machine's servers when null.
  std::vector<SearchSource*> Indexes(SearchSource* server);
  // Every live index of every server.
  std::vector<SearchSource*> AllIndexes();
  // Asks the indexer of a local index (the local server: the main one) to quit and returns
  // at once; its session ends by itself.
  void QuitLocalWithoutWaiting(SearchSource* index);
  // Launches a local index's indexer again once its session has ended (after a quit).
  void RelaunchWhenEnded(SearchSource* index, bool rebuild, int32_t extractorCount);
  void Idle();

  // REQUIRES: the engine lock.
  CollectionState& State(SearchSource* index);
  // Main thread only.
  ServerState& Server(SearchSource* server);
  // The package of a local index (the local server: the main one; empty before a launch).
  std::string LocalIndexPath(SearchSource* source = nullptr);

  // ---- connection threads, lock held
  // Takes an admin reply document; false when the document is no admin reply.
  bool SessionDocument(SearchSource* server, SearchSource* index, mxml_node_t* document);
  // After the login: an administrator's session reads the settings and the status at once.
  void SessionLoggedIn(SearchSource* server, SearchSource* index, bool admin);
  // The session of `server` (the session source) ended: its pending commands are answered as
  // failed.
  void SessionEnded(SearchSource* server);

 private:
  struct Pending {
    SearchSource* index;
    Kind kind;
    bool report;
    std::string name;
  };
  struct CollectionResult {
    SearchSource* index;
    uint32_t tag;
    bool success;
  };
  struct ServerResult {
    SearchSource* server;
    uint32_t tag;
  };
  void TakeResult(mxml_node_t* result);

  SearchCenter& mCenter;
  uint32_t mNextTag = 100;  // below: the session's own query tags
  std::map<uint32_t, Pending> mPending;
  std::deque<CollectionResult> mCollectionResults;
  std::deque<ServerResult> mServerResults;
  std::map<SearchSource*, std::unique_ptr<CollectionState>> mStates;
  std::map<SearchSource*, std::unique_ptr<ServerState>> mServers;
  std::map<SearchSource*, std::string> mLastRefusal;  // the last refusal logged, by server
  SearchSource* mRelaunchIndex = nullptr;
  bool mRelaunchPending = false;
  bool mRelaunchRebuild = false;
  int32_t mRelaunchExtractors = 0;
};
