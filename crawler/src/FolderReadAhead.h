// FolderReadAhead: folders listed, and their entries looked at, by a few threads ahead of
// the walk, in the walk's own depth-first order, so that the crawler thread finds most
// folders read when it enters them. The walk stays the one reporter: it takes each
// listing as it enters the folder, and lists a folder itself when none is ready, so the
// order and content of what it reports are those of its own listings.
//
// The walk's side (Take, Seed, Forget, Clear) is called on the crawler thread only; the
// readers are threads of this object, started at the first Seed. Bounded: at most
// kMaxEntriesAhead entries and kMaxListingsAhead listings wait to be taken (a listing
// holds no descriptor). The
// destructor stops the readers and waits for their end. Nothing here throws but
// std::bad_alloc (a reader that cannot start is simply not there).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FolderListing.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"

class FolderReadAhead {
public:
  static constexpr size_t kMaxEntriesAhead = 8192;
  static constexpr size_t kMaxListingsAhead = 1024;

  // `readers` threads (0: none, every Take then gives null).
  explicit FolderReadAhead(unsigned readers);
  ~FolderReadAhead();
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // The listing of the folder at `path` when it was read ahead (waiting while a reader is
  // at it); null when it was not, and it is then no longer read ahead. Caller owns it.
  std::unique_ptr<FolderListing> Take(const std::string& path);
  // The folders (UTF-8 full paths) a walk never enters: neither they nor what they hold
  // are read ahead. For the request about to be walked.
  void SetSkipPaths(const std::vector<std::string>& skipPaths);
  // The walk has listed a folder itself; its sub-folders (full paths, in the order the walk
  // enters them) are read ahead before what was queued.
  void Seed(const std::vector<std::string>& subfolders);
  // Everything read ahead under the folder `path` is no longer wanted (the walk has left it).
  void Forget(const std::string& path);
  // Nothing read ahead is wanted (the walk ended).
  void Clear();

  // Whether the listing of `path` is read and waits to be taken (tests wait for it).
  bool IsReadForTest(const std::string& path);

  // The sub-folders of `listing` (of the folder `path`) that a walk may enter, in order;
  // none when the folder holds a ".noindex" marker. Neither those in `skipPaths` nor those
  // whose name ends with ".noindex".
  static std::vector<std::string> SubfoldersOf(const std::string& path,
                                               const FolderListing& listing,
                                               const std::vector<std::string>& skipPaths);

private:
  class Reader;
  struct Node {
    enum State { kQueued, kReading, kRead, kDropped };
    std::string path;
    State state = kQueued;
    std::unique_ptr<FolderListing> listing;
  };
  using NodeRef = std::shared_ptr<Node>;

  // REQUIRES: mMutex is held.
  void QueueLocked(const std::vector<std::string>& subfolders);
  void DropLocked(const NodeRef& node);
  bool RoomLocked() const;
  void WakeLocked();      // a folder was queued
  void RoomMadeLocked();  // a listing was taken or dropped
  void StartReaders();
  // A reader's loop: reads the next queued folder while there is room.
  void ReadLoop();

  unsigned mReaders;
  unsigned mStarted = 0;    // readers running
  bool mStopping = false;   // the readers end
  CSemaphore mReadersDone;  // posted by each reader at its end
  CMutex mMutex;
  CSemaphore mWork;  // posted per queued folder and when room is made; bound to mMutex
  unsigned mSleepers = 0;  // readers waiting on mWork
  CSemaphore mDone;  // posted when the folder the walk waits for is read; bound to mMutex
  const Node* mAwaited = nullptr;
  std::vector<std::string> mSkipPaths;
  std::map<std::string, NodeRef> mNodes;  // queued, being read or read, by path
  std::deque<NodeRef> mQueue;             // in reading order; dropped ones are skipped
  size_t mEntriesAhead = 0;               // of the read listings not taken
  size_t mListingsAhead = 0;              // read or being read, not taken
};
