// EngineLink: what the engine's threads share with the search center: the one engine lock,
// the center itself (null once it is released), and the slots of the running threads.
//
// The lock is recursive and is the only lock of the engine's state: engine threads take it
// to report into the center, the main thread to read and change it. The center owns the
// link; when threads outlive the center's release (a host name lookup cannot be woken), the
// link is handed to OrphanLinks and kept until the process ends, so that those threads never
// touch freed memory.
#pragma once

#include <list>
#include <memory>

#include "bedrock/CMutex.h"

class CThread;
class SearchCenter;

struct EngineLink {
  CMutex lock{true};
  SearchCenter* center = nullptr;   // REQUIRES: lock held to read or change
  std::list<CThread*> threadSlots;  // REQUIRES: lock held; stable addresses for CThread

  // A new slot for a thread about to start. REQUIRES: lock held.
  CThread** NewSlot() { return &threadSlots.emplace_back(nullptr); }
  // Slots whose thread has ended are dropped; true when none is left. REQUIRES: lock held.
  bool DropEndedSlots() {
    threadSlots.remove(nullptr);
    return threadSlots.empty();
  }
};

// Keeps links whose threads did not end in time. Never emptied.
void OrphanLink(std::unique_ptr<EngineLink> link);
