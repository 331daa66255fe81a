// EngineTestSupport: what the engine's tests share: a search center whose callbacks record
// the thread they ran on, waiting with idle passes, reading every pending source event, and a
// real QVFileIndexer on a temporary index. Test helpers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/CMutex.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "searchcenter/StarterSettingsFile.h"
#include "testsupport/TempFolder.h"

namespace enginetest {

std::string BinPath(const std::string& program);

struct SourceEvent {
  QVSourceRef source = nullptr;
  bool removed = false;
  QVDisconnectReason reason = 0;
  QVErrorCode error = 0;
  int32_t kind = 0;
  std::string name;
  int32_t runState = 0;
  int32_t availability = 0;
};

// A search center with short time-outs, registered for source events (context: this), with
// callbacks that note whether they ran on the main thread.
class Engine {
 public:
  Engine(int replyTimeout = 5);
  ~Engine();
  QVSearchCenterRef center = nullptr;

  // Runs idle passes until `done` answers true or `seconds` pass; the answer.
  bool WaitFor(const std::function<bool()>& done, double seconds = 20);
  // Every pending event, each with the record's state as it is when read.
  std::vector<SourceEvent> Drain();
  // Reads events until one matches; they all go to `seen` too.
  bool WaitForEvent(const std::function<bool(const SourceEvent&)>& match, double seconds = 20);
  QVSourceInfos Infos(QVSourceRef source);
  // Launches the local indexer of `indexPath` (the real programs) and waits for the launch
  // callback; the local index source, or null.
  QVSourceRef LaunchLocal(const std::string& indexer, const std::string& indexPath);
  // Collection results drained so far, in order.
  struct CollectionResult {
    QVCollectionRef collection;
    uint32_t tag;
    bool success;
  };
  std::vector<CollectionResult> results;
  // Drains collection results until one with `tag` came (or `seconds` pass); the count of
  // results with that tag.
  int WaitForResult(uint32_t tag, double seconds = 20);
  void Release();

  std::vector<SourceEvent> seen;
  std::atomic<int> callbacks{0};
  std::atomic<int> callbacksOnMainThread{0};
  std::atomic<int> idleRequests{0};
  long mainThread = 0;

  // The launch callback's outcome (-1 until it is called).
  std::atomic<int> launchError{-1};
  std::atomic<int> launchReason{-1};
  static void LaunchCallback(void* engine, void* context, QVErrorCode error,
                             QVDisconnectReason reason);
};

// A real QVFileIndexer on a fresh index, served on loopback with the starter settings given
// (the index's own source entry is added, kept running when its local client leaves).
class TestIndexer {
 public:
  using Configure = std::function<void(StarterSettingsFile&, const std::string& indexPath)>;
  explicit TestIndexer(const Configure& configure = nullptr);
  ~TestIndexer();
  bool Running() const;
  void Kill();

  testsupport::TempFolder folder;
  std::string indexPath;
  uint16_t port = 0;
  pid_t pid = 0;
  QVErrorCode error = 0;
};

// A starter settings entry with one user `name` / `password` (admin as asked) allowed on the
// index at `indexPath` (or not listed there when allowed is false).
void AddUser(StarterSettingsFile& settings, const std::string& indexPath, const std::string& name,
             const std::string& password, bool admin, bool allowed);

}  // namespace enginetest
