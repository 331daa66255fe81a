// ExtractedTextBacklog: the bytes of extracted texts the indexer holds at once, from their
// copy out of a helper's block to the end of their result's handling on the indexer thread.
//
// While the shard writers fall behind, the extractor threads went on copying texts out and
// preparing their words, and the results queued for the indexer thread without bound: on an
// unloaded machine several large texts and their words at once made the indexer's peak. An
// extractor thread now reserves its text's bytes before the copy and waits its turn while the
// bound is taken; the text waits in the helper's block meanwhile. Turns go first come, first
// served, so a large text is not passed over by small ones forever; a text larger than the
// bound goes alone. The reservation goes back when its result is freed (handled, or dropped).
//
// Any thread. One shared backlog serves every extractor thread of the process (Shared).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class ExtractedTextBacklog {
public:
  // Bytes of UTF-16 text held at once (their prepared words take about as much again).
  static constexpr size_t kMaxBytes = size_t(24) << 20;

  // Bytes held by one text; given back when destroyed. Move-only.
  class Reservation {
  public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept { *this = std::move(other); }
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() { Release(); }
    size_t Bytes() const { return mBytes; }
    void Release();

  private:
    friend class ExtractedTextBacklog;
    Reservation(ExtractedTextBacklog* owner, size_t bytes) : mOwner(owner), mBytes(bytes) {}
    ExtractedTextBacklog* mOwner = nullptr;
    size_t mBytes = 0;
  };

  explicit ExtractedTextBacklog(size_t maxBytes = kMaxBytes) : mMaxBytes(maxBytes) {}
  ExtractedTextBacklog(const ExtractedTextBacklog&) = delete;
  ExtractedTextBacklog& operator=(const ExtractedTextBacklog&) = delete;

  // Waits for its turn and for `bytes` to fit beside the bytes held (or for nothing to be
  // held); an empty reservation once `stop` is set (with Wake called after setting it).
  Reservation Reserve(size_t bytes, const std::atomic<bool>& stop);
  // Wakes every wait so that it sees its stop flag.
  void Wake();

  size_t HeldBytes() const;
  size_t Waiting() const;

  static ExtractedTextBacklog& Shared();

private:
  void Give(size_t bytes);

  const size_t mMaxBytes;
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  size_t mHeld = 0;
  uint64_t mNextTicket = 0;
  std::deque<uint64_t> mTurns;  // tickets of the waits, in arrival order
};
