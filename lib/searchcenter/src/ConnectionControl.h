// ConnectionControl: the part of one connection that the main thread and the connection's
// thread both reach: the network endpoint (so that a disconnect can wake a blocked read), the
// stop request and the documents waiting to be sent.
//
// Shared (std::shared_ptr) by the source and the thread. Safe for concurrent access: the stop
// flag is atomic, the outbox has its own mutex, and CNetConnection allows Interrupt and Close
// from any thread.
#pragma once

#include <atomic>
#include <deque>

#include "bedrock/CMutex.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLTree.h"

struct ConnectionControl {
  CNetConnection connection;
  std::atomic<bool> stop{false};      // the session is to end without a fault reported
  std::atomic<bool> byUser{false};    // the user asked for the end (no reconnection)
  std::atomic<bool> quitting{false};  // the peer was asked to quit: its leaving is no fault

  // Ends the session: a blocked connect, read or write fails at once.
  void RequestStop(bool user) {
    byUser = byUser || user;
    stop = true;
    connection.Interrupt();
    connection.Close();
  }

  // A document for the thread to send at once.
  void Post(XMLTree document) {
    StMutexLocker lock(mOutboxMutex);
    mOutbox.push_back(std::move(document));
    connection.Nudge();  // the thread sends it now rather than after its idle wait
  }
  XMLTree TakeNext() {
    StMutexLocker lock(mOutboxMutex);
    if (mOutbox.empty()) return nullptr;
    XMLTree next = std::move(mOutbox.front());
    mOutbox.pop_front();
    return next;
  }

 private:
  CMutex mOutboxMutex;
  std::deque<XMLTree> mOutbox;
};
