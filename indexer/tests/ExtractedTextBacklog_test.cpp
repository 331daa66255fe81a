// The bound on extracted texts the indexer holds at once: texts within it go at once, a text
// that does not fit waits until enough is given back, turns go in arrival order (a large
// text is not passed over by small ones), a text larger than the bound goes alone, a stop
// wakes a wait and lets the next one go.
#include "pipeline/ExtractedTextBacklog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Reservation = ExtractedTextBacklog::Reservation;

// A reservation taken on a thread of its own; Granted() once it came back.
class WaitingReservation {
public:
  WaitingReservation(ExtractedTextBacklog& backlog, size_t bytes)
      : mThread([this, &backlog, bytes] {
          mHeld = backlog.Reserve(bytes, mStop);
          mDone = true;
        }) {}
  ~WaitingReservation() { Join(); }
  void Stop(ExtractedTextBacklog& backlog) {
    mStop = true;
    backlog.Wake();
  }
  void Join() {
    if (mThread.joinable()) mThread.join();
  }
  bool Done() const { return mDone.load(); }
  Reservation& Held() { return mHeld; }

private:
  std::atomic<bool> mStop{false}, mDone{false};
  Reservation mHeld;
  std::thread mThread;
};

// Returns once `count` reservations wait their turn.
void UntilWaiting(const ExtractedTextBacklog& backlog, size_t count) {
  while (backlog.Waiting() != count) std::this_thread::yield();
}

const std::atomic<bool> kGoOn{false};

}  // namespace

TEST(ExtractedTextBacklog, TextsWaitForRoomInTurnAndALargeOneGoesAlone) {
  ExtractedTextBacklog backlog(100);
  Reservation a = backlog.Reserve(60, kGoOn);
  Reservation b = backlog.Reserve(40, kGoOn);  // fits exactly
  EXPECT_EQ(backlog.HeldBytes(), 100u);

  // A large text waits, and a small one behind it waits its turn although it would fit.
  WaitingReservation large(backlog, 250);
  UntilWaiting(backlog, 1);
  WaitingReservation small(backlog, 10);
  UntilWaiting(backlog, 2);
  b.Release();
  EXPECT_EQ(backlog.HeldBytes(), 60u);
  EXPECT_FALSE(large.Done());
  EXPECT_FALSE(small.Done());

  // Alone it goes, larger than the bound; the small one then waits for it.
  a.Release();
  large.Join();
  EXPECT_EQ(large.Held().Bytes(), 250u);
  UntilWaiting(backlog, 1);
  EXPECT_FALSE(small.Done());
  large.Held().Release();
  small.Join();
  EXPECT_EQ(small.Held().Bytes(), 10u);
  EXPECT_EQ(backlog.HeldBytes(), 10u);

  // A moved reservation gives its bytes back once.
  Reservation moved = std::move(small.Held());
  small.Held().Release();
  EXPECT_EQ(backlog.HeldBytes(), 10u);
  moved = Reservation();
  EXPECT_EQ(backlog.HeldBytes(), 0u);
}

TEST(ExtractedTextBacklog, AStoppedWaitGetsNothingAndTheNextTurnGoes) {
  ExtractedTextBacklog backlog(100);
  Reservation held = backlog.Reserve(90, kGoOn);
  WaitingReservation stopped(backlog, 50);
  UntilWaiting(backlog, 1);
  WaitingReservation next(backlog, 5);
  UntilWaiting(backlog, 2);
  stopped.Stop(backlog);
  stopped.Join();
  EXPECT_EQ(stopped.Held().Bytes(), 0u);
  next.Join();  // 90 + 5 fit once the wait ahead of it has gone
  EXPECT_EQ(next.Held().Bytes(), 5u);
  EXPECT_EQ(backlog.HeldBytes(), 95u);
}

// A wait with patience that runs out takes its bytes beyond the bound (the large texts'
// backlog: the text it waits for may sit in the engine until a next document comes).
TEST(ExtractedTextBacklog, AWaitOutOfPatienceGoesBeyondTheBound) {
  ExtractedTextBacklog backlog(100);
  Reservation held = backlog.Reserve(90, kGoOn);
  Reservation over = backlog.Reserve(50, kGoOn, std::chrono::milliseconds(1));
  EXPECT_EQ(over.Bytes(), 50u);
  EXPECT_EQ(backlog.HeldBytes(), 140u);
  EXPECT_EQ(backlog.Waiting(), 0u);
  over.Release();
  held.Release();
  EXPECT_EQ(backlog.HeldBytes(), 0u);
}
