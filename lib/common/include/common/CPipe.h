// CPipe<T>: the blocking first-in first-out queue between the threads of the worker programs.
//
// Safe for any number of producers and takers. Takers block until an element arrives; a bound
// of 0 or more makes a producer wait while the queue holds more elements than the bound (-1:
// unbounded, what every pipe of the system uses). Elements are values: a pointer element's
// target is never freed by the pipe, and whoever takes the pointer owns it; an owning
// element (a tree) is moved in and out, and what Abort or the pipe's end drops is freed.
//
// Abort empties the queue and wakes every waiter: Put then throws HierarchicalException
// ("thre", 5, 15) and Get/TimedGet ("thre", 5, 16) until Reopen. Clear only empties.
#pragma once

#include <cstddef>
#include <deque>
#include <type_traits>
#include <utility>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/ErrorClasses.h"

template <typename T>
class CPipe {
public:
  explicit CPipe(int bound = -1) : mBound(bound), mMutex(true) {
    mItems.SetExternalMutex(mMutex);
    mSpace.SetExternalMutex(mMutex);
  }
  // Neither aborts nor wakes anybody: the owner stops every user of the pipe first.
  ~CPipe() = default;
  CPipe(const CPipe&) = delete;
  CPipe& operator=(const CPipe&) = delete;

  // Appends a copy of `element`; blocks while the queue is over the bound.
  // Throws ("thre", 5, 15) when the pipe is or gets aborted.
  void Put(const T& element) { PutElement(element); }
  // Appends `element` moved in (an element that owns what it holds, such as a tree). When
  // the pipe is already aborted it is left as it was: still the caller's.
  void Put(T&& element) { PutElement(std::move(element)); }
  // Queues `element` (moved in) ahead of the queued elements it goes before
  // (`goesBefore(element, queued)`), behind all the others: with a `goesBefore` that is a
  // strict order, the queue stays sorted by it, equal elements in the order they came. Bound
  // and abort as Put.
  template <typename GoesBefore>
  void PutOrdered(T&& element, GoesBefore goesBefore) {
    PutElement(std::move(element), [&](const std::deque<T>& queue) {
      size_t at = queue.size();
      while (at > 0 && goesBefore(element, queue[at - 1])) --at;
      return at;
    });
  }

  // Moves the front element into *out and removes it; waits until there is one.
  // Throws ("thre", 5, 16) when the pipe is or gets aborted.
  void Get(T* out) {
    StMutexLocker lock(mMutex);
    if (mAborted) ThrowAborted(kGetAborted);
    try {
      mItems.Wait(mMutex);
    } catch (const HierarchicalException& e) {
      Translate(e, kGetAborted);
    }
    TakeFront(out);
  }
  // As Get, waiting at most `microseconds` (0: poll only; negative: take nothing). Returns
  // false, with *out untouched, when no element was taken.
  bool TimedGet(T* out, long long microseconds) {
    StMutexLocker lock(mMutex);
    if (mAborted) ThrowAborted(kGetAborted);
    bool claimed = false;
    try {
      if (microseconds == 0) {
        claimed = mItems.Immediate();
      } else if (microseconds > 0) {
        claimed = mItems.TimedWait(mMutex, microseconds);
      }
    } catch (const HierarchicalException& e) {
      Translate(e, kGetAborted);
    }
    if (!claimed) return false;
    TakeFront(out);
    return true;
  }

  // Empties the queue, sets the aborted state and wakes every waiter.
  void Abort() {
    StMutexLocker lock(mMutex);
    mQueue.clear();
    mAborted = true;
    mItems.Abort();
    mSpace.Abort();
  }

  // Makes an aborted pipe usable again, empty and with no count left from before.
  // REQUIRES: every thread that used the pipe has ended.
  void Reopen() {
    StMutexLocker lock(mMutex);
    mAborted = false;
    mItems.Unabort();
    mSpace.Unabort();
  }

  // Empties the queue without aborting. An element whose count a woken taker already holds
  // stays for that taker.
  void Clear() {
    StMutexLocker lock(mMutex);
    while (!mQueue.empty()) {
      bool claimed = false;
      try {
        claimed = mItems.Immediate();
      } catch (const HierarchicalException& e) {
        Translate(e, kGetAborted);
      }
      if (!claimed) break;
      mQueue.pop_back();
      if (mBound >= 0 && long(mQueue.size()) == mBound) mSpace.Post();
    }
  }

  // Takers watch up to `microseconds` for an element before they sleep (see
  // CSemaphore::SetSpinMicroseconds); for a pipe whose elements usually follow soon.
  void SetSpinMicroseconds(long microseconds) { mItems.SetSpinMicroseconds(microseconds); }

  // Number of queued elements; never waits for an element.
  int Count() const {
    StMutexLocker lock(mMutex);
    return int(mQueue.size());
  }

  bool IsAborted() const {
    StMutexLocker lock(mMutex);
    return mAborted;
  }

private:
  static constexpr int32_t kPutAborted = ThreadErrors::kPut;
  static constexpr int32_t kGetAborted = ThreadErrors::kGet;

  [[noreturn]] static void ThrowAborted(int32_t when) {
    throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kPipeAborted, when);
  }
  // A semaphore aborted during the wait becomes the pipe's own exception; others pass on.
  [[noreturn]] static void Translate(const HierarchicalException& e, int32_t when) {
    const auto& first = e.First();
    if (first.classCode == ThreadErrors::kClass && first.what == ThreadErrors::kSemaphoreAborted)
      ThrowAborted(when);
    throw e;
  }

  // `place` gives the index at which the element goes (the back without it).
  template <typename U, typename Place = std::nullptr_t>
  void PutElement(U&& element, Place place = nullptr) {
    StMutexLocker lock(mMutex);
    if (mAborted) ThrowAborted(kPutAborted);
    if constexpr (std::is_same_v<Place, std::nullptr_t>) {
      mQueue.push_back(std::forward<U>(element));
    } else {
      const size_t at = place(mQueue);
      mQueue.insert(mQueue.begin() + std::ptrdiff_t(at), std::forward<U>(element));
    }
    mItems.Post();
    if (mBound >= 0 && long(mQueue.size()) > mBound) {
      // The element stays queued while its producer waits: a taker may take it.
      try {
        mSpace.Wait(mMutex);
      } catch (const HierarchicalException& e) {
        Translate(e, kPutAborted);
      }
    }
  }

  // REQUIRES: the mutex is held and one count of the items semaphore was claimed.
  void TakeFront(T* out) {
    *out = std::move(mQueue.front());
    mQueue.pop_front();
    if (mBound >= 0 && long(mQueue.size()) == mBound) mSpace.Post();
  }

  const int mBound;
  std::deque<T> mQueue;
  mutable CMutex mMutex;
  CSemaphore mItems;
  CSemaphore mSpace;
  bool mAborted = false;
};
