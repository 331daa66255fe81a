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
// A second backlog (SharedLarge) holds the large texts a little longer: from before their
// copy until a shard writer has written their words. Gathering a large text's words takes
// about twice its size and writing them as much again in Xapian's buffers; a second large
// text (the same change log in two packages) read and prepared while the first one was being
// written made the indexer's peak. Only large texts take part, so the small ones never wait
// behind them. A large text also keeps its share of the first bound until then, so that
// fewer other texts come in while it is written. The indexer thread hands each document to
// its writer once it is complete; a wait in the second bound still gives up after a while
// and goes over the bound rather than wait on a writer that is slow to come to it.
//
// Any thread. One shared backlog serves every extractor thread of the process (Shared).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class ExtractedTextBacklog {
public:
  // Bytes of UTF-16 text held at once (their prepared words take about twice as much
  // again): with 24 MB, the texts held and their words were the larger part of the peak,
  // 12 MB still holds the ordinary texts (tens of KB) of a dozen extractor threads many
  // times over.
  static constexpr size_t kMaxBytes = size_t(12) << 20;
  // Texts of this many bytes or more also go through the large texts' backlog, which holds
  // as many bytes as the first one.
  static constexpr size_t kLargeTextBytes = size_t(2) << 20;
  static constexpr size_t kMaxLargeBytes = kMaxBytes;
  // How long a large text waits for the ones before it to be written at most.
  static constexpr std::chrono::milliseconds kLargeTextPatience{2000};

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
  // After `patience` the bytes are taken beyond the bound.
  Reservation Reserve(size_t bytes, const std::atomic<bool>& stop,
                      std::chrono::milliseconds patience = std::chrono::milliseconds::max());
  // Wakes every wait so that it sees its stop flag.
  void Wake();

  size_t HeldBytes() const;
  size_t Waiting() const;

  static ExtractedTextBacklog& Shared();
  static ExtractedTextBacklog& SharedLarge();

private:
  void Give(size_t bytes);

  const size_t mMaxBytes;
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  size_t mHeld = 0;
  uint64_t mNextTicket = 0;
  std::deque<uint64_t> mTurns;  // tickets of the waits, in arrival order
};
