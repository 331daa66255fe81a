/*
 * Reader threads list queued folders and queue the sub-folders they find, while the walk takes
 * finished listings by path. Each folder is a node that goes from queued to reading to read, or to
 * dropped from any of these. The map finds nodes by path and the queue holds the reading order;
 * both share the node, so one that left the map can still be in the queue or with a reader. One
 * mutex guards all of this and is released only for the listing itself and for waits.
 */
#include "FolderReadAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

namespace {
constexpr char kNoIndex[] = ".noindex";

bool EndsWithNoIndex(const std::string& name) {
  const size_t n = sizeof kNoIndex - 1;
  return name.size() >= n && name.compare(name.size() - n, n, kNoIndex) == 0;
}

}  // namespace

class FolderReadAhead::Reader : public CThread {
public:
  explicit Reader(FolderReadAhead& owner)
      : CThread(nullptr, nullptr, &owner.mReadersDone), mOwner(owner) {
    SetName("Folder reader");
  }

protected:
  void Run() override { mOwner.ReadLoop(); }

private:
  FolderReadAhead& mOwner;
};

FolderReadAhead::FolderReadAhead(unsigned readers) : mReaders(readers) {
  mWork.SetExternalMutex(mMutex);
  mDone.SetExternalMutex(mMutex);
}

FolderReadAhead::~FolderReadAhead() {
  unsigned started;
  {
    // One post per reader wakes those that sleep. The lock has to be gone before the waits below,
    // since a reader needs it to see mStopping and leave its loop.
    StMutexLocker lock(mMutex);
    mStopping = true;
    started = mStarted;
    for (unsigned i = 0; i < started; ++i) mWork.Post();
  }
  for (unsigned i = 0; i < started; ++i) mReadersDone.Wait();
}

void FolderReadAhead::StartReaders() {
  // Once, even when a reader cannot start: the walk then lists more folders itself.
  const unsigned wanted = mReaders;
  // Zero keeps later calls of Seed from starting readers again.
  mReaders = 0;
  for (unsigned i = 0; i < wanted; ++i) {
    auto reader = std::make_unique<Reader>(*this);
    try {
      reader->Start();
    } catch (...) {
      return;  // fewer readers (none: every Take gives null), never a failed walk
    }
    reader.release();  // the thread deletes itself at its end
    ++mStarted;
  }
}

std::vector<std::string> FolderReadAhead::SubfoldersOf(const std::string& path,
                                                       const FolderListing& listing,
                                                       const std::vector<std::string>& skipPaths) {
  std::vector<std::string> subfolders;
  for (const FolderListing::Entry& entry : listing.entries) {
    // Also discards the sub-folders collected before the marker was met.
    if (entry.name == kNoIndex) return {};  // the walk enters nothing here
    if (!FolderListing::IsFolder(entry) || EndsWithNoIndex(entry.name)) continue;
    std::string child = path;
    if (child.empty() || child.back() != '/') child += '/';
    child += entry.name;
    if (std::find(skipPaths.begin(), skipPaths.end(), child) == skipPaths.end())
      subfolders.push_back(std::move(child));
  }
  return subfolders;
}

// A listing counts from the moment its reading starts, its entries only once they are read and
// their number is known.
bool FolderReadAhead::RoomLocked() const {
  return mEntriesAhead < kMaxEntriesAhead && mListingsAhead < kMaxListingsAhead;
}

void FolderReadAhead::WakeLocked() {
  if (mSleepers > 0) mWork.Post();
}

// With the limits of 8192 entries and 1024 listings, the wake comes at 6144 entries and 768
// listings or fewer; both must hold.
void FolderReadAhead::RoomMadeLocked() {
  // Readers that wait for room are woken once a quarter of it is free, not at every listing
  // taken: a wake costs the walk's thread more than taking a listing.
  if (mSleepers > 0 && !mQueue.empty() && mEntriesAhead <= kMaxEntriesAhead / 4 * 3 &&
      mListingsAhead <= kMaxListingsAhead / 4 * 3)
    mWork.Post();
}

// Pushing a, b to the front in reverse order gives a, b, then the older folders. A path already in
// the map keeps its place.
void FolderReadAhead::QueueLocked(const std::vector<std::string>& subfolders) {
  // In front of what waits, first sub-folder first: the walk's depth-first order.
  for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
    NodeRef& slot = mNodes[*it];
    if (slot) continue;  // already queued or read
    slot = std::make_shared<Node>();
    slot->path = *it;
    mQueue.push_front(slot);
    WakeLocked();
  }
}

// Takes back what a read listing counted. A queued node stays in the queue until ReadLoop skips
// it, and one being read is uncounted by its reader, which finds it dropped. The callers remove
// the node from the map.
void FolderReadAhead::DropLocked(const NodeRef& node) {
  if (node->state == Node::kRead) {
    if (node->listing) mEntriesAhead -= node->listing->entries.size();
    node->listing.reset();
    --mListingsAhead;
    RoomMadeLocked();
  }
  node->state = Node::kDropped;
}

void FolderReadAhead::ReadLoop() {
  StMutexLocker lock(mMutex);
  while (!mStopping) {
    NodeRef node;
    for (;;) {
      if (mStopping) return;
      while (!mQueue.empty() && mQueue.front()->state == Node::kDropped) mQueue.pop_front();
      if (!mQueue.empty() && RoomLocked()) {
        node = std::move(mQueue.front());
        mQueue.pop_front();
        break;
      }
      ++mSleepers;
      mWork.Wait(mMutex);
      --mSleepers;
    }
    // Set before the lock is released, so that Take waits for this folder instead of listing it a
    // second time.
    node->state = Node::kReading;
    ++mListingsAhead;
    lock.Unlock();
    std::unique_ptr<FolderListing> listing = FolderListing::Read(node->path);
    lock.Lock();
    // The walk may have dropped the node while the lock was released. Nobody wants its sub-folders
    // then, so they are not queued.
    if (node->state == Node::kDropped || mStopping) {
      --mListingsAhead;
      lock.Unlock();
      listing.reset();  // closes the folder outside the lock
      lock.Lock();
      continue;
    }
    node->state = Node::kRead;
    if (listing) {
      mEntriesAhead += listing->entries.size();
      QueueLocked(SubfoldersOf(node->path, *listing, mSkipPaths));
    }
    // Moved only after the sub-folders were drawn from it. A null listing also counts as read:
    // Take then returns null and gives its place back.
    node->listing = std::move(listing);
    if (mAwaited == node.get()) mDone.Post();
  }
}

std::unique_ptr<FolderListing> FolderReadAhead::Take(const std::string& path) {
  StMutexLocker lock(mMutex);
  auto it = mNodes.find(path);
  if (it == mNodes.end()) return nullptr;
  NodeRef node = it->second;
  // Out of the map, the node is beyond the reach of Forget and Clear; the local reference keeps it
  // alive during the wait below.
  mNodes.erase(it);
  if (node->state == Node::kQueued) {
    node->state = Node::kDropped;  // the walk lists it itself
    return nullptr;
  }
  if (node->state == Node::kReading) {
    mAwaited = node.get();
    while (node->state == Node::kReading) mDone.Wait(mMutex);
    mAwaited = nullptr;
  }
  if (node->state != Node::kRead) return nullptr;
  std::unique_ptr<FolderListing> listing = std::move(node->listing);
  if (listing) mEntriesAhead -= listing->entries.size();
  --mListingsAhead;
  node->state = Node::kDropped;
  RoomMadeLocked();
  return listing;
}

bool FolderReadAhead::IsReadForTest(const std::string& path) {
  StMutexLocker lock(mMutex);
  auto it = mNodes.find(path);
  return it != mNodes.end() && it->second->state == Node::kRead;
}

void FolderReadAhead::SetSkipPaths(const std::vector<std::string>& skipPaths) {
  StMutexLocker lock(mMutex);
  mSkipPaths = skipPaths;
}

void FolderReadAhead::Seed(const std::vector<std::string>& subfolders) {
  if (subfolders.empty()) return;
  StMutexLocker lock(mMutex);
  if (mReaders > 0) StartReaders();
  // Without readers nothing would ever empty the queue.
  if (mStarted == 0) return;
  std::vector<std::string> wanted;
  for (const std::string& folder : subfolders)
    if (std::find(mSkipPaths.begin(), mSkipPaths.end(), folder) == mSkipPaths.end())
      wanted.push_back(folder);
  QueueLocked(wanted);
}

// For "/a/b" the range runs from "/a/b/" up to "/a/b0": "/a/b/c" is inside, while "/a/b.txt" sorts
// before it and "/a/bc" after it. The node of "/a/b" itself is not touched.
void FolderReadAhead::Forget(const std::string& path) {
  StMutexLocker lock(mMutex);
  if (mNodes.empty()) return;
  std::string from = path;
  if (from.empty() || from.back() != '/') from += '/';
  std::string to = from;
  to.back() = char('/' + 1);  // every path under `path` sorts between the two
  const auto first = mNodes.lower_bound(from), last = mNodes.lower_bound(to);
  for (auto it = first; it != last; ++it) DropLocked(it->second);
  mNodes.erase(first, last);
}

// Does not wait for folders being read; their readers discard the listings when they return.
void FolderReadAhead::Clear() {
  StMutexLocker lock(mMutex);
  for (auto& [path, node] : mNodes) DropLocked(node);
  mNodes.clear();
  mQueue.clear();
}
