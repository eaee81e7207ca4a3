/*
 * Exercises the ESL locks, atomics, waitable objects, condition and reader/writer lock, mostly
 * from several real threads at once. The fixture records assertion reports during a test and fails
 * it at teardown if any were counted, so a test that provokes reports on purpose needs a recorder
 * of its own. Threads share the test's locals by reference and are joined before those go away,
 * except in the death test. Where progress can be observed, tests poll a counter with a bound;
 * where a thread is merely expected to block, they sleep briefly and then check that nothing
 * happened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Sync.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until pred holds.
template <class Pred>
bool eventually(Pred pred, int ms = 5000) {
  // Counts sleeps, not elapsed time. Each sleep lasts at least 1 ms, so the default of 5000 gives
  // up after 5 seconds or later on a busy machine.
  for (int i = 0; i < ms; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One more look after the last sleep, so a condition that came true during it still counts. With
  // ms = 0 this is the only check.
  return pred();
}

class SyncTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned, so reports raised by the destructors of its locals are
  // counted too.
  void TearDown() override { EXPECT_EQ(asserts_.count(), 0u); }
  Assert_Recorder asserts_;
};

}  // namespace

TEST_F(SyncTest, CriticalSectionIsRecursiveAndGuardsNest) {
  ESL_Critical_Section cs;
  {
    ESL_Guard a(cs);
    ESL_Guard b(&cs);
    {
      // The depth goes from 2 to 1 here and back to 2 at the end of the block, so that both outer
      // guards have a level to release.
      ESL_Reverse_Guard r(cs);  // one level left
    }
  }
  std::atomic<bool> got{false};
  // Has to be another thread: the lock is recursive, so this one could acquire it again even if a
  // level had been left behind.
  std::thread([&] {
    got = cs.try_acquire();
    if (got) cs.release();
  }).join();
  EXPECT_TRUE(got);
}

TEST_F(SyncTest, SpinLockExcludes) {
  ESL_Spin_Lock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        ESL_Spin_Guard g(lock);
        // A plain long on purpose: only the lock keeps increments from getting lost. 4 threads
        // times 5000 rounds must give exactly 20000.
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST_F(SyncTest, AtomicsReturnNewOrOldValues) {
  std::atomic<ESL_INT32> v{5};
  EXPECT_EQ(ESL_MD::atomic_increment(v), 6);
  EXPECT_EQ(ESL_MD::atomic_decrement(v), 5);
  EXPECT_EQ(ESL_MD::atomic_exchange(v, 9), 5);
  // The new value comes before the expected one. v holds 9, which matches the last argument, so it
  // becomes 1 and the old 9 is returned.
  EXPECT_EQ(ESL_MD::atomic_compare_exchange(v, 1, 9), 9);
  EXPECT_EQ(ESL_MD::atomic_read(v), 1);
  EXPECT_EQ(ESL_MD::atomic_add(v, 10), 11);
}

TEST_F(SyncTest, AutoResetEventWakesOneWaiterPerSet) {
  ESL_Event e(false);
  EXPECT_EQ(ESL_WaitFor(e, 0), ESL_WAIT_TIMEOUT);
  e.set();
  e.set();  // not counted: still one wake-up
  EXPECT_EQ(ESL_WaitFor(e, 0), ESL_WAIT_OBJECT_0);
  EXPECT_EQ(ESL_WaitFor(e, 0), ESL_WAIT_TIMEOUT);
  // The result of wait is 0 after a time-out as well, so it cannot tell a wake-up from a time-out;
  // ESL_WaitFor can.
  EXPECT_EQ(e.wait(10), 0);  // times out, still 0

  std::atomic<int> woke{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      if (ESL_WaitFor(e, 5000) == ESL_WAIT_OBJECT_0) ++woke;
    });
  // Works whether or not a thread is waiting yet, because the event stays set until one wait takes
  // it.
  e.set();
  EXPECT_TRUE(eventually([&] { return woke.load() == 1; }));
  // Gives a second thread, if wrongly woken, time to count itself before the check.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(woke.load(), 1);
  e.set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(woke.load(), 2);
}

TEST_F(SyncTest, ManualResetEventReleasesAllUntilReset) {
  ESL_Event e(true);
  int data = 0;
  std::atomic<int> woke{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      // data is not atomic. It is read only after a successful wait, and it was written before
      // set(), so the event provides the ordering.
      if (ESL_WaitFor(e, 5000) == ESL_WAIT_OBJECT_0 && data == 42) ++woke;
    });
  data = 42;
  e.set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(woke.load(), 3);
  EXPECT_EQ(ESL_WaitFor(e, 0), ESL_WAIT_OBJECT_0);
  e.reset();
  EXPECT_EQ(ESL_WaitFor(e, 0), ESL_WAIT_TIMEOUT);
  e.reset();  // resetting a reset event is fine
}

TEST_F(SyncTest, SemaphoreCounts) {
  // The second argument is the starting count: one wait and one acquire use up the 2, and the next
  // poll times out.
  ESL_Semaphore s(2147483647, 2);
  EXPECT_EQ(ESL_WaitFor(s, 0), ESL_WAIT_OBJECT_0);
  s.acquire();
  EXPECT_EQ(ESL_WaitFor(s, 0), ESL_WAIT_TIMEOUT);
  s.release(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ESL_WaitFor(s, 0), ESL_WAIT_OBJECT_0);
  EXPECT_EQ(ESL_WaitFor(s, 0), ESL_WAIT_TIMEOUT);
  std::thread t([&] { s.acquire(); });
  // Lets the thread block in acquire first. If it is late, release leaves a count for it and the
  // join still succeeds.
  std::this_thread::sleep_for(10ms);
  s.release();
  t.join();
}

TEST_F(SyncTest, WaitForSeveralObjects) {
  ESL_Event a(false), b(true), c(false);
  ESL_Semaphore d(10, 0);
  b.set();
  // With the last argument false, one signalled object is enough and the result carries its index:
  // b is at position 1.
  EXPECT_EQ(ESL_WaitFor(a, b, 0, false), ESL_WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ESL_WaitFor(a, c, 10, false), ESL_WAIT_TIMEOUT);
  EXPECT_EQ(ESL_WaitFor(a, b, 0, true), ESL_WAIT_TIMEOUT);
  a.set();
  EXPECT_EQ(ESL_WaitFor(a, b, 0, true), ESL_WAIT_OBJECT_0);
  EXPECT_EQ(ESL_WaitFor(a, 0), ESL_WAIT_TIMEOUT);  // consumed by the wait-all
  // wait-all that cannot take everything gives back what it took
  a.set();
  EXPECT_EQ(ESL_WaitFor(a, c, 0, true), ESL_WAIT_TIMEOUT);
  EXPECT_EQ(ESL_WaitFor(a, 0), ESL_WAIT_OBJECT_0);
  d.release(1);
  // Both b and d are signalled, and the lower index is reported.
  EXPECT_EQ(ESL_WaitFor(a, c, b, d, 0, false), ESL_WAIT_OBJECT_0 + 2);
  b.reset();
  // The single count of d is still there, so the wait before took nothing from d when it reported
  // b.
  EXPECT_EQ(ESL_WaitFor(a, c, b, d, 0, false), ESL_WAIT_OBJECT_0 + 3);
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    c.set();
  });
  // By now a has been consumed and b reset, so this really blocks until c is set about 20 ms
  // later.
  EXPECT_EQ(ESL_WaitFor(a, b, c, 5000, false), ESL_WAIT_OBJECT_0 + 2);
  t.join();
  // A handle-less object fails the wait.
  ESL_Event closed;
  closed.close();
  EXPECT_EQ(ESL_WaitFor(closed, 0), ESL_WAIT_FAILED);
}

// ---- condition ----------------------------------------------------------------------------------

TEST_F(SyncTest, ConditionSignalWithoutWaiterIsLost) {
  ESL_Condition cond;
  cond.signal();
  cond.broadcast();
  // The condition carries its own lock. It must be held when calling wait, which lets it go while
  // blocked.
  ESL_Guard g(cond);
  EXPECT_EQ(cond.wait(ESL_Time_Value::now().after_ms(30)), ESL_CONDITION_TIMEOUT);
}

TEST_F(SyncTest, ConditionWakesInWaitingOrder) {
  ESL_Condition cond;
  std::mutex order_lock;
  std::vector<int> order;
  std::atomic<int> waiting{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      ESL_Guard g(cond);
      ++waiting;
      const int r = cond.wait(ESL_Time_Value::now().after_ms(10000));
      std::lock_guard<std::mutex> l(order_lock);
      // A time-out is recorded as -1, so it cannot pass for a wake-up in the final comparison.
      order.push_back(r == 0 ? i : -1);
    });
    // Start the next waiter only once this one waits (it released the lock inside wait).
    ASSERT_TRUE(eventually([&] { return waiting.load() == i + 1; }));
    // The counter goes up while the thread still holds the lock, so it does not prove that the
    // thread waits. Getting the lock here does.
    ESL_Guard g(cond);
  }
  for (int i = 0; i < 3; ++i) {
    cond.signal();
    // The next signal is sent only after the woken thread has noted its index. Otherwise two woken
    // threads could race for order_lock and blur the sequence.
    ASSERT_TRUE(eventually([&] {
      std::lock_guard<std::mutex> l(order_lock);
      return static_cast<int>(order.size()) == i + 1;
    }));
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(SyncTest, ConditionBroadcastWakesAll) {
  ESL_Condition cond;
  std::atomic<int> waiting{0}, woke{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      ESL_Guard g(cond);
      ++waiting;
      // No deadline here: a waiter missed by the broadcast would hang the join instead of passing
      // as a time-out.
      if (cond.wait() == 0) ++woke;
    });
  ASSERT_TRUE(eventually([&] { return waiting.load() == 4; }));
  {
    ESL_Guard g(cond);  // all four are inside wait once they let the lock go
  }
  cond.broadcast();
  for (auto& t : threads) t.join();
  EXPECT_EQ(woke.load(), 4);
}

TEST_F(SyncTest, ConditionDeadlineInThePastTimesOutAtOnce) {
  ESL_Condition cond;
  ESL_Guard g(cond);
  ESL_Time_Value past = ESL_Time_Value::now().after_ms(-5000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cond.wait(past), ESL_CONDITION_TIMEOUT);
  EXPECT_EQ(cond.wait(&past), ESL_CONDITION_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(SyncTest, SignalRacingTimedWaitsLeavesNoStaleWaiter) {
  ESL_Condition cond;
  std::atomic<int> zero{0}, timeouts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        ESL_Guard g(cond);
        // The 1 ms deadline expires while signals keep coming, so both outcomes compete. How they
        // split varies, but 4 times 100 waits must add up to 400.
        const int r = cond.wait(ESL_Time_Value::now().after_ms(1));
        (r == 0 ? zero : timeouts)++;
      }
    });
  std::atomic<bool> stop{false};
  std::thread signaller([&] {
    while (!stop) {
      cond.signal();
      std::this_thread::yield();
    }
  });
  for (auto& t : threads) t.join();
  stop = true;
  signaller.join();
  EXPECT_EQ(zero + timeouts, 400);
  // The destructor asserts that no waiter record is left behind.
}

TEST(SyncDeathTest, DestroyingAConditionWithAWaiterIsReported) {
  // This style starts the child by running the test binary afresh instead of carrying on after a
  // fork, which matters because the statement starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process: the waiting thread is never joined, the child ends right after the report.
  EXPECT_EXIT(
      {
        unsetenv("VELM_ASSERT");
        auto* cond = new ESL_Condition;
        std::atomic<bool> waiting{false};
        std::thread([&] {
          ESL_Guard g(*cond);
          // Set with the lock held, so whoever sees it and then gets the lock knows that this
          // thread is inside wait.
          waiting = true;
          cond->wait();
        }).detach();
        while (!waiting) std::this_thread::sleep_for(1ms);
        {
          ESL_Guard g(*cond);  // the waiter let the lock go: it is queued
        }
        cond->~ESL_Condition();
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "Condition: 'waiters_.empty\\(\\)'");
}

// ---- reader/writer lock -------------------------------------------------------------------------

TEST_F(SyncTest, RwLockWriterRecursionAndReaders) {
  ESL_RW_Lock rw;
  rw.acquire_write();
  rw.acquire_write();
  rw.release();
  std::atomic<bool> read{false};
  std::thread reader([&] {
    rw.acquire_read();
    read = true;
    rw.release();
  });
  // Time for the reader to run into the lock. One release has undone only one of the two write
  // acquisitions.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(read.load());  // still held once
  rw.release();
  reader.join();
  EXPECT_TRUE(read.load());

  rw.acquire_read();
  rw.acquire_read();
  rw.release();
  rw.release();
}

TEST_F(SyncTest, RwLockWaitingWriterGoesBeforeNewReaders) {
  ESL_RW_Lock rw;
  std::mutex order_lock;
  std::vector<char> order;
  auto note = [&](char c) {
    std::lock_guard<std::mutex> l(order_lock);
    order.push_back(c);
  };
  // Held by this thread until both others have queued up. A reader allowed past the waiting writer
  // could share this lock and would note 'R' too early.
  rw.acquire_read();
  std::thread writer([&] {
    rw.acquire_write();
    note('W');
    rw.release();
  });
  std::this_thread::sleep_for(30ms);  // the writer now waits for the first reader
  std::thread reader([&] {
    rw.acquire_read();
    note('R');
    rw.release();
  });
  std::this_thread::sleep_for(30ms);
  {
    std::lock_guard<std::mutex> l(order_lock);
    EXPECT_TRUE(order.empty());
  }
  rw.release();
  writer.join();
  reader.join();
  EXPECT_EQ(order, (std::vector<char>{'W', 'R'}));
}

TEST_F(SyncTest, RwLockUpgradeWaitsForOtherReaders) {
  ESL_RW_Lock rw;
  std::atomic<bool> upgraded{false};
  // Taken before the thread starts, so its upgrade is certain to find another reader.
  rw.acquire_read();  // main thread: a second reader
  std::thread t([&] {
    rw.acquire_read();
    rw.upgrade();
    upgraded = true;
    rw.upgrade();  // already the writer: nothing happens
    // One release is enough: the upgrade turned the read hold into the write hold, and the second
    // upgrade added no level.
    rw.release();
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(upgraded.load());
  rw.release();
  t.join();
  EXPECT_TRUE(upgraded.load());
}

TEST_F(SyncTest, RwLockKeepsCountersConsistentUnderLoad) {
  ESL_RW_Lock rw;
  int value = 0;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Threads 0 and 3 write, the other four read. Two writers times 300 rounds give the 600
        // checked below; a lost update would make it less.
        if (t % 3 == 0) {
          rw.acquire_write();
          const int v = value;
          value = v + 1;
          rw.release();
        } else {
          rw.acquire_read();
          if (value < 0) ++bad;
          rw.release();
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(value, 600);
  EXPECT_EQ(bad.load(), 0);
}

TEST_F(SyncTest, RwLockMisuseIsReported) {
  // Receives the reports in place of the fixture's recorder, whose count must stay 0. It outlives
  // the inner block because the lock's destructor reports as well.
  Assert_Recorder local;
  {
    ESL_RW_Lock rw;
    rw.release();
    EXPECT_TRUE(local.saw("readers_ > 0"));
    // Left held on purpose: the destructor at the end of the block then finds a reader and reports
    // it.
    rw.acquire_read();
  }
  EXPECT_TRUE(local.saw("readers_ == 0"));
}
