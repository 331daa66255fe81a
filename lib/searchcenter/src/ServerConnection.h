// ServerConnection: the thread of one session with one indexer: the local indexer launched
// first when the session is the local one, then connect, greeting and version, connection
// commands, "GetIndexInfo", "Login", and the wait for the peer's documents until the session
// ends. Every step is bounded by a time-out; whatever ends the session is reported to the
// search center with its reason, never left hanging.
//
// The thread owns itself (CThread); it reaches the center only through the engine link, under
// the engine lock, and the main thread reaches it only through the ConnectionControl.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "LocalIndexerLaunch.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CThread.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "searchcenter/QVTypes.h"

struct ConnectionControl;
struct EngineLink;
class SearchSource;

struct SessionPlan {
  SearchSource* server = nullptr;
  SearchSource* index = nullptr;  // the local index; a remote one is known from "IndexInfo"
  std::string host;
  uint16_t port = 0;
  bool local = false;
  bool forceAdmin = false;
  bool haveLogin = false;  // user and password hold the login of this session
  std::string user;
  std::string password;
  int connectTimeout = 15;                         // seconds
  int replyTimeout = 60;                           // seconds for each reply
  double launchTimeout = 120;                      // seconds for the local indexer's results file
  std::optional<LocalIndexerLaunch::Plan> launch;  // the local session launches first
};

// The admin "Quit" command, for a session's outbox.
XMLTree MakeQuitCommand();

class ServerConnection : public CThread {
 public:
  // Starts the session's thread. Throws ("SCen", kThreadStart) when it cannot start.
  // REQUIRES: the engine lock held.
  static void Start(EngineLink& link, std::shared_ptr<ConnectionControl> control, SessionPlan plan);

 protected:
  void Run() override;

 private:
  ServerConnection(CThread** slot, EngineLink& link, std::shared_ptr<ConnectionControl> control,
                   SessionPlan plan);
  ~ServerConnection() override;

  void Session(bool& established);
  void Handshake();
  void Send(XMLTree document);
  // The next document, taken within `limits`; a second-long wait that finds nothing gives
  // null (so that the caller can look at its outbox and its process).
  XMLTree Receive(int timeoutSeconds, bool idle, const XMLReceiveLimits& limits,
                  XMLReceiveReport* report = nullptr);
  // Waits for the reply child `name` of the query result with `tag`.
  XMLTree AwaitQueryReply(const char* name, int32_t tag, mxml_node_t** reply);
  bool LocalProcessGone() const;

  EngineLink& mLink;
  std::shared_ptr<ConnectionControl> mControl;
  SessionPlan mPlan;
  int mCompression = 0;  // method of what we send
  CDataCompressor mSendCompressor;
  CDataCompressor mReceiveDecompressor;
  pid_t mPid = 0;  // the local indexer once launched
  std::string mLocalLoginKey;
};
