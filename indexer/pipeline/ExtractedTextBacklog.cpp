// ExtractedTextBacklog: a byte bound with first-come turns (see ExtractedTextBacklog.h).
#include "pipeline/ExtractedTextBacklog.h"

#include <algorithm>
#include <utility>

ExtractedTextBacklog::Reservation& ExtractedTextBacklog::Reservation::operator=(
    Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    mOwner = std::exchange(other.mOwner, nullptr);
    mBytes = std::exchange(other.mBytes, 0);
  }
  return *this;
}

void ExtractedTextBacklog::Reservation::Release() {
  if (mOwner) mOwner->Give(mBytes);
  mOwner = nullptr;
  mBytes = 0;
}

ExtractedTextBacklog::Reservation ExtractedTextBacklog::Reserve(
    size_t bytes, const std::atomic<bool>& stop, std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mMutex);
  const uint64_t ticket = mNextTicket++;
  mTurns.push_back(ticket);
  const auto fits = [&] {
    return stop.load() ||
           (mTurns.front() == ticket && (mHeld == 0 || mHeld + bytes <= mMaxBytes));
  };
  if (patience == std::chrono::milliseconds::max()) {
    mChanged.wait(lock, fits);
  } else {
    mChanged.wait_for(lock, patience, fits);
  }
  mTurns.erase(std::find(mTurns.begin(), mTurns.end(), ticket));
  const bool granted = !stop.load();
  if (granted) mHeld += bytes;
  lock.unlock();
  mChanged.notify_all();  // the next turn
  return granted ? Reservation(this, bytes) : Reservation();
}

void ExtractedTextBacklog::Give(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld -= std::min(bytes, mHeld);
  }
  mChanged.notify_all();
}

void ExtractedTextBacklog::Wake() {
  // Under the mutex, so that a wait that has just checked its flag cannot miss the wake.
  std::lock_guard<std::mutex> lock(mMutex);
  mChanged.notify_all();
}

size_t ExtractedTextBacklog::HeldBytes() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mHeld;
}

size_t ExtractedTextBacklog::Waiting() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mTurns.size();
}

ExtractedTextBacklog& ExtractedTextBacklog::Shared() {
  // Never destroyed: a result freed late in the process's exit still gives its bytes back.
  static auto* const sBacklog = new ExtractedTextBacklog();
  return *sBacklog;
}

ExtractedTextBacklog& ExtractedTextBacklog::SharedLarge() {
  static auto* const sBacklog = new ExtractedTextBacklog(kMaxLargeBytes);
  return *sBacklog;
}
