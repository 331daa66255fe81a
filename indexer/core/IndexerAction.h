// IndexerAction::Action: one piece of work for the indexer thread, the element type of the
// Indexer's action pipe.
//
// A move-only value: it owns its XML tree and its exception, and whoever holds it last frees
// them (the indexer thread once the action was handled, the pipe when an abort drops it, a
// sender whose put failed). Senders move actions into the pipe; handlers take the plain node
// (`action.tree.get()`) and may detach children from it, never the root.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "quorvalopen/XMLTree.h"

namespace IndexerAction {

// The kinds of action, with the priority at which their senders put them.
// The numbers are those of the log lines that name an action.
enum class Kind : int32_t {
  kActionAdminCommand = 0,             // priority 0; sender: a command receiver, or SIGTERM
  kActionQuery = 1,                    // priority 1; sender: a command receiver
  kActionCrawlerResult = 2000,         // priority 2; crawler result receiver, extractor threads
  kActionCrawlerExited = 2001,         // priority 2; crawler result receiver
  kExceptionCaught = 3002,             // priority 0; a worker thread's exception
  kStarterSettingsFileChanged = 3003,  // priority 1; starter settings watcher
  kArchiveUploaderMessage = 3004,      // priority 0; archive uploader, script runner
  kClientLeft = 3005,                  // priority 1; a command receiver that ended
};

// The three priorities; 0 is taken first.
constexpr int32_t kPriorityCount = 3;

struct Action {
  Kind kind = Kind::kActionAdminCommand;
  void* sender = nullptr;               // kinds 0 and 1: the client's command receiver
  XMLTree tree;                         // removed from its document by the sender
  std::unique_ptr<std::exception> exception;  // kind 3002
  int32_t priority = 0;
  std::string name;                     // kind 3004: the file the message is about
  int32_t status = 0;                   // kind 3004: 1 uploading, 2 success, 3 failed
  int32_t errorKind = 0;                // kind 3004
  int32_t libcurlError = 0;             // kind 3004
  std::string errorDescription;         // kind 3004
  int64_t bytesDone = 0;                // kind 3004, status 1
  int64_t bytesTotal = 0;               // kind 3004, status 1
  // Kinds 0 and 1: the serial number of the sender, which tells it from a later receiver
  // that got the same memory after it left; 0 when not known.
  uint64_t senderSerial = 0;
};

}  // namespace IndexerAction
