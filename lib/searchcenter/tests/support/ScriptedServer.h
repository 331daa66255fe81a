// ScriptedServer: a loopback TCP peer that plays a script against the engine, for the cases
// where the peer must misbehave (wrong versions, garbage, cut or oversized replies) or where
// what the engine sends must be looked at. A test helper.
//
// Listens on 127.0.0.1 with a port of the system's choosing; runs the script once per
// accepted connection, on its own thread, then closes that connection. The destructor closes
// everything and joins the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLTree.h"

class ScriptedServer {
 public:
  using Script = std::function<void(CNetConnection&)>;
  explicit ScriptedServer(Script script);
  ~ScriptedServer();

  uint16_t Port() const { return mPort; }
  int Connections() const { return mConnections.load(); }

  // ---- steps for scripts
  // Reads the greeting; answers "Welcome to Quorval" and the version line.
  static void Greet(CNetConnection& c, const std::string& version = "4.2");
  // The next document (null when the peer closed).
  static XMLTree ReadDocument(CNetConnection& c);
  static void SendDocument(CNetConnection& c, XMLTree document);
  // Reads documents until one holds a query command `name`; returns that document.
  static XMLTree ReadQuery(CNetConnection& c, const char* name, mxml_node_t** command);
  // Waits up to `seconds` for the engine to hang up (what it sends meanwhile is dropped).
  static void Linger(CNetConnection& c, int seconds);
  // Answers "GetIndexInfo" with the login type and challenge key.
  static void AnswerIndexInfo(CNetConnection& c, int32_t tag, int32_t loginType,
                              const std::string& challenge);

 private:
  Script mScript;
  CNetConnection mListener;
  uint16_t mPort = 0;
  std::atomic<bool> mStop{false};
  std::atomic<int> mConnections{0};
  std::atomic<CNetConnection*> mCurrent{nullptr};
  std::thread mThread;
};
