/*
 * Checks a blocking queue between threads: order of delivery, timeouts, the bound that holds
 * producers back, and abort, clear and reopen. Most of the blocking cases start a second thread,
 * sleep briefly so that it reaches its wait, then act from the test thread and join. Elapsed times
 * are checked against loose limits that leave room for scheduling. Elements lost between threads
 * show as a test that hangs, because takers ask for exactly as many elements as are put. The
 * parameterized tests repeat the main cases with different watch times before a taker sleeps.
 */
#include "common/CPipe.h"
#include "toolbelt/ErrorClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds as a fraction; the steady clock keeps changes of the system time out of the
// limits tested below.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Class, code 5 and err 0 are common to the pipe's abort exceptions; `when` tells the side, 15
// from Put and 16 from Get or TimedGet. The ASSERT leaves only this helper, before First() is used
// on an unexpected number of levels.
void ExpectThre(const HierarchicalException& e, int when) {
  ASSERT_EQ(e.CountLevels(), 1);
  EXPECT_EQ(e.First().classCode, ThreadErrors::kClass);
  EXPECT_EQ(e.First().what, 5);
  EXPECT_EQ(e.First().when, when);
  EXPECT_EQ(e.First().err, 0);
}

TEST(CPipeTest, ElementsComeOutInOrder) {
  CPipe<int> pipe(-1);
  for (int i = 0; i < 5; ++i) pipe.Put(i);
  EXPECT_EQ(pipe.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    int v = -1;
    pipe.Get(&v);
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(pipe.Count(), 0);
}

TEST(CPipeTest, OrderedPutsGoAheadOfWhatTheyPrecedeAndBehindTheirEquals) {
  // Pairs of (size, arrival); the larger size goes first, equal sizes in arrival order.
  CPipe<std::pair<int, int>> pipe(-1);
  const auto larger = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a.first > b.first;
  };
  const std::pair<int, int> arrivals[] = {{5, 0}, {9, 1}, {5, 2}, {1, 3}, {9, 4}, {7, 5}};
  // The array is const, so the loop copies each pair to have something to move from. The queue
  // ends as 9,9,7,5,5,1: {9,4} stops behind {9,1}, and {7,5} goes in before the first 5.
  for (auto element : arrivals) pipe.PutOrdered(std::move(element), larger);
  pipe.Put({0, 6});  // a plain Put still goes to the back
  pipe.PutOrdered({3, 7}, larger);  // ahead of it and of the 1
  // Exactly the eight elements put; a ninth Get would block for good.
  std::vector<std::pair<int, int>> out(8);
  for (auto& element : out) pipe.Get(&element);
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{
                     {9, 1}, {9, 4}, {7, 5}, {5, 0}, {5, 2}, {3, 7}, {1, 3}, {0, 6}}));
}

TEST(CPipeTest, TimedGetPollsAndTimesOut) {
  CPipe<int> pipe(-1);
  int v = 7;
  auto start = Clock::now();
  EXPECT_FALSE(pipe.TimedGet(&v, 0));
  EXPECT_LT(SecondsSince(start), 0.1);
  // A failed TimedGet leaves the caller's variable alone.
  EXPECT_EQ(v, 7);

  start = Clock::now();
  // The timeout is in microseconds, so this waits one second.
  EXPECT_FALSE(pipe.TimedGet(&v, 1000000));
  double waited = SecondsSince(start);
  EXPECT_GE(waited, 0.95);
  EXPECT_LT(waited, 1.5);

  pipe.Put(3);
  // An element is queued here, so the refusal comes from the negative timeout and not from an
  // empty pipe.
  EXPECT_FALSE(pipe.TimedGet(&v, -1));  // negative: takes nothing
  EXPECT_EQ(pipe.Count(), 1);
  EXPECT_TRUE(pipe.TimedGet(&v, 0));
  EXPECT_EQ(v, 3);
}

TEST(CPipeTest, TimedGetReturnsAsSoonAsAnElementArrives) {
  CPipe<int> pipe(-1);
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pipe.Put(42);
  });
  int v = 0;
  auto start = Clock::now();
  EXPECT_TRUE(pipe.TimedGet(&v, 1000000));
  // The element comes after about 0.1 s; a taker that slept out its full second would exceed this
  // limit.
  EXPECT_LT(SecondsSince(start), 0.9);
  EXPECT_EQ(v, 42);
  producer.join();
}

TEST(CPipeTest, AbortWakesWaiterAndRefusesUntilReopen) {
  CPipe<int> pipe(-1);
  std::atomic<bool> threw{false};
  std::thread taker([&] {
    int v;
    try {
      pipe.Get(&v);
    } catch (const HierarchicalException& e) {
      ExpectThre(e, 16);
      threw = true;
    }
  });
  // Gives the taker time to block in Get, so that the abort has a waiter to wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pipe.Abort();
  taker.join();
  EXPECT_TRUE(threw);

  try {
    pipe.Put(1);
    // FAIL returns from the test and does not throw, so the catch below cannot hide it.
    FAIL() << "Put on an aborted pipe";
  } catch (const HierarchicalException& e) {
    ExpectThre(e, 15);
  }
  int v = 0;
  try {
    pipe.TimedGet(&v, 0);
    FAIL() << "TimedGet on an aborted pipe";
  } catch (const HierarchicalException& e) {
    ExpectThre(e, 16);
  }

  pipe.Reopen();
  EXPECT_FALSE(pipe.TimedGet(&v, 0));  // no count left over from before the abort
  pipe.Put(9);
  pipe.Get(&v);
  EXPECT_EQ(v, 9);
}

// The pointer refers to a local variable, which must not be deleted. Abort empties the queue, and
// Count still answers on an aborted pipe.
TEST(CPipeTest, AbortDropsPointersWithoutFreeingThem) {
  CPipe<int*> pipe(-1);
  int target = 5;
  pipe.Put(&target);
  pipe.Abort();
  EXPECT_EQ(pipe.Count(), 0);
  EXPECT_EQ(target, 5);
}

// Put queues its element first and then waits while the count is above the bound: with bound 2 the
// third Put makes 3 and blocks, and one Get brings the count to 2 and releases it. The first two
// Puts run on the test thread and must not block.
TEST(CPipeTest, BoundMakesProducerWaitUntilTakerBringsQueueBack) {
  CPipe<int> pipe(2);
  pipe.Put(1);
  pipe.Put(2);
  std::atomic<bool> returned{false};
  std::thread producer([&] {
    pipe.Put(3);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned);
  EXPECT_EQ(pipe.Count(), 3);  // the waiting producer's element is already queued
  int v = 0;
  pipe.Get(&v);
  EXPECT_EQ(v, 1);
  producer.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(pipe.Count(), 2);
}

// Zero is a real bound, unlike -1, which sets none: even a single Put waits until its element is
// taken.
TEST(CPipeTest, BoundZeroWaitsUntilEmptied) {
  CPipe<int> pipe(0);
  std::atomic<bool> returned{false};
  std::thread producer([&] {
    pipe.Put(1);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned);
  int v = 0;
  pipe.Get(&v);
  producer.join();
  EXPECT_TRUE(returned);
}

TEST(CPipeTest, AbortWakesProducerWaitingAtBound) {
  CPipe<int> pipe(0);
  // Stays 0 if Put returns normally, so only an exception can produce the expected 15.
  std::atomic<int> when{0};
  std::thread producer([&] {
    try {
      pipe.Put(1);
    } catch (const HierarchicalException& e) {
      when = e.First().when;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pipe.Abort();
  producer.join();
  EXPECT_EQ(when, 15);
}

TEST(CPipeTest, ClearEmptiesAndStaysUsable) {
  CPipe<int> pipe(-1);
  for (int i = 0; i < 3; ++i) pipe.Put(i);
  pipe.Clear();
  EXPECT_EQ(pipe.Count(), 0);
  int v = -1;
  // Nothing may be left to signal the three cleared elements, or this call would report one.
  // Unlike Abort, Clear needs no Reopen before the next Put.
  EXPECT_FALSE(pipe.TimedGet(&v, 0));
  pipe.Put(8);
  pipe.Get(&v);
  EXPECT_EQ(v, 8);
}

TEST(CPipeTest, CountNeverWaitsWhileATakerBlocks) {
  CPipe<int> pipe(-1);
  std::thread taker([&] {
    int v;
    pipe.Get(&v);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto start = Clock::now();
  EXPECT_EQ(pipe.Count(), 0);
  EXPECT_LT(SecondsSince(start), 0.1);
  // Releases the taker, which would otherwise block the join.
  pipe.Put(1);
  taker.join();
}

TEST(CPipeTest, ManyProducersAndTakersLoseNothing) {
  CPipe<int> pipe(-1);
  // With as many takers as producers and the same number of turns each, every element has a taker
  // and no Get is left waiting.
  constexpr int kPerProducer = 20000, kProducers = 4, kTakers = 4;
  std::atomic<long long> sum{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&] {
      for (int i = 1; i <= kPerProducer; ++i) pipe.Put(i);
    });
  for (int t = 0; t < kTakers; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPerProducer; ++i) {
        int v;
        pipe.Get(&v);
        sum += v;
      }
    });
  for (auto& t : threads) t.join();
  // Each producer adds 1 to 20000, which is 200010000, so four give 800040000. An element
  // delivered twice in place of another would change the sum.
  EXPECT_EQ(sum.load(), (long long)kProducers * kPerProducer * (kPerProducer + 1) / 2);
}

// Takers that watch for elements before sleeping (no watch, a short one, one longer than any
// wait here) still get every element, time out on time and are woken by an abort.
class CPipeSpinTest : public ::testing::TestWithParam<long> {};

// Each round waits for its answer before the next Put, so at most one element is under way and
// every Get starts on a pipe that is empty or just filled.
TEST_P(CPipeSpinTest, PingPongHandsEveryElementOver) {
  CPipe<int> there(-1), back(-1);
  there.SetSpinMicroseconds(GetParam());
  back.SetSpinMicroseconds(GetParam());
  constexpr int kRounds = 3000;
  std::thread echo([&] {
    for (int i = 0; i < kRounds; ++i) {
      int v;
      there.Get(&v);
      // Now and then a late answer, so that watches miss and sleeping takes over.
      if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The answer is v + 1, so a number handed back unchanged or from an earlier round fails the
      // check.
      back.Put(v + 1);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    there.Put(i);
    int v = -1;
    back.Get(&v);
    ASSERT_EQ(v, i + 1);
  }
  echo.join();
  EXPECT_EQ(there.Count() + back.Count(), 0);
}

TEST_P(CPipeSpinTest, ManyTakersLoseNothing) {
  CPipe<int> pipe(-1);
  pipe.SetSpinMicroseconds(GetParam());
  // One count serves producers and takers, which keeps puts and gets equal; the sum is 3 *
  // 12502500 = 37507500.
  constexpr int kPerProducer = 5000, kThreads = 3;
  std::atomic<long long> sum{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kThreads; ++p)
    threads.emplace_back([&] {
      for (int i = 1; i <= kPerProducer; ++i) pipe.Put(i);
    });
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPerProducer; ++i) {
        int v;
        pipe.Get(&v);
        sum += v;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(sum.load(), (long long)kThreads * kPerProducer * (kPerProducer + 1) / 2);
}

TEST_P(CPipeSpinTest, TimedGetTimesOutAndAbortWakesTheWaiter) {
  CPipe<int> pipe(-1);
  pipe.SetSpinMicroseconds(GetParam());
  int v = 5;
  auto start = Clock::now();
  EXPECT_FALSE(pipe.TimedGet(&v, 100000));
  double waited = SecondsSince(start);
  EXPECT_GE(waited, 0.095);
  // With the five-second watch this shows that the watch ends at the 0.1 s timeout and does not
  // extend it.
  EXPECT_LT(waited, 0.6);
  EXPECT_EQ(v, 5);

  std::atomic<bool> threw{false};
  std::thread taker([&] {
    int got;
    try {
      pipe.Get(&got);
    } catch (const HierarchicalException& e) {
      ExpectThre(e, 16);
      threw = true;
    }
  });
  // By now a taker with a watch of 0 or 100 microseconds should be asleep, while one with five
  // seconds is still watching, so the abort has to reach both states.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pipe.Abort();
  taker.join();
  EXPECT_TRUE(threw);
}

// Microseconds. The late answers of 2 ms in the ping-pong test outlast the 100 watch but not the
// 5000000 one, so both ways of receiving are exercised.
INSTANTIATE_TEST_SUITE_P(Watch, CPipeSpinTest, ::testing::Values(0L, 100L, 5000000L));

}  // namespace
