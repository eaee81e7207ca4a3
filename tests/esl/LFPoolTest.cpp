// Leader/follower thread pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_LF_Pool.h"
#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"

namespace {

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// Upper limit for waits on a condition, so that a broken pool makes a test fail instead of hang.
constexpr auto kBound = std::chrono::seconds(10);

// A pool over a queue of events. An event is a number; work on event n blocks until n is
// released (or the test ends).
class Queue_Pool : public ESL_LF_Thread_Pool_Manager {
 public:
  explicit Queue_Pool(unsigned n, bool start_now = true) : ESL_LF_Thread_Pool_Manager(n) {
    // Started here and not by the base class: workers call the overridden handle_events and use
    // mutex_ and the queue, which exist only once the base constructor is done.
    if (start_now) start();
  }
  // The workers must be finished before the members they use are destroyed, so the stop can't be
  // left to the base destructor.
  ~Queue_Pool() override { stop(); }

  void post(int event) {
    std::lock_guard<std::mutex> g(mutex_);
    events_.push_back(event);
    // Workers and the test's own waits share this one condition variable, so all are woken and
    // each checks its own condition.
    cv_.notify_all();
  }
  void release(int event) {
    std::lock_guard<std::mutex> g(mutex_);
    // The number stays in the list, so a release that comes before the event is taken isn't lost;
    // the later wait passes at once.
    released_.push_back(event);
    cv_.notify_all();
  }
  void release_all() {
    std::lock_guard<std::mutex> g(mutex_);
    release_all_ = true;
    cv_.notify_all();
  }
  template <class Pred>
  bool wait_until(Pred pred) {
    std::unique_lock<std::mutex> g(mutex_);
    // pred runs with mutex_ held, so it may read the guarded fields but must not call post or
    // release, which would lock it again. The lock is gone on return, which is why tests lock once
    // more before reading. The result is false after kBound.
    return cv_.wait_for(g, kBound, [&] { return pred(); });
  }

  // Guarded by mutex_.
  int waiting_leaders = 0;  // workers inside handle_events waiting for an event
  int max_waiting_leaders = 0;
  int working = 0;
  std::vector<std::pair<int, unsigned>> taken;  // event, worker index
  std::vector<int> done;
  int wake_calls = 0;
  std::mutex mutex_;

 protected:
  // One turn of a worker: wait as leader, take an event, hand over the lead, then work. Returns 0
  // after work and -1 when a stop finds the queue empty; events still queued at that time are
  // taken first.
  std::int32_t handle_events(unsigned worker) override {
    std::unique_lock<std::mutex> g(mutex_);
    ++waiting_leaders;
    max_waiting_leaders = std::max(max_waiting_leaders, waiting_leaders);
    cv_.notify_all();
    cv_.wait(g, [&] { return stop_requested() || !events_.empty(); });
    --waiting_leaders;
    if (events_.empty()) return -1;  // stopping
    const int event = events_.front();
    events_.pop_front();
    taken.emplace_back(event, worker);
    ++working;
    cv_.notify_all();
    // The lock is let go around the hand-over, because the new leader enters this function and
    // needs it. Promoting before the work lets another worker wait for events while this one is
    // blocked.
    g.unlock();
    promote_new_leader();
    g.lock();
    // Bounded, so a test that never releases its event delays the stop in the destructor but
    // doesn't block it for good.
    cv_.wait_for(g, kBound, [&] {
      return release_all_ || std::find(released_.begin(), released_.end(), event) != released_.end();
    });
    --working;
    done.push_back(event);
    cv_.notify_all();
    return 0;
  }
  void wake_leader() override {
    // With the lock held, the notification can't fall between a worker's check of its condition
    // and its going to sleep.
    std::lock_guard<std::mutex> g(mutex_);
    ++wake_calls;
    cv_.notify_all();
  }

 private:
  std::condition_variable cv_;
  std::deque<int> events_;
  std::vector<int> released_;
  bool release_all_ = false;
};

}  // namespace

TEST(LFPool, OneLeaderWaitsWhileTheOtherFollows) {
  Queue_Pool pool(2);
  EXPECT_EQ(pool.worker_count(), 2u);
  ASSERT_TRUE(pool.wait_until([&] { return pool.waiting_leaders == 1; }));
  velm::platform::sleep_ms(20);  // give a wrongly woken second worker the chance to show up
  std::lock_guard<std::mutex> g(pool.mutex_);
  // The maximum also catches an overlap too short to be seen in waiting_leaders itself.
  EXPECT_EQ(pool.max_waiting_leaders, 1);
}

TEST(LFPool, PromotedFollowerTakesTheNextEvent) {
  Queue_Pool pool(2);
  pool.post(1);
  // Event 1 is still blocked at this point, so the waiting leader must be the other worker,
  // promoted from follower.
  ASSERT_TRUE(pool.wait_until([&] { return pool.taken.size() == 1 && pool.waiting_leaders == 1; }));
  pool.post(2);  // the first worker is still busy with event 1
  ASSERT_TRUE(pool.wait_until([&] { return pool.taken.size() == 2; }));
  {
    std::lock_guard<std::mutex> g(pool.mutex_);
    EXPECT_NE(pool.taken[0].second, pool.taken[1].second);
    EXPECT_EQ(pool.working, 2);
  }
  pool.release(1);
  pool.release(2);
  ASSERT_TRUE(pool.wait_until([&] { return pool.done.size() == 2 && pool.waiting_leaders == 1; }));
  velm::platform::sleep_ms(10);
  std::lock_guard<std::mutex> g(pool.mutex_);
  EXPECT_EQ(pool.waiting_leaders, 1) << "one leads again, the other follows";
}

TEST(LFPool, ManyEventsAreAllHandled) {
  Queue_Pool pool(3);
  // Set before the first post, so no event blocks and the 200 events cause rapid changes of
  // leader.
  pool.release_all();
  for (int i = 0; i < 200; ++i) pool.post(i);
  ASSERT_TRUE(pool.wait_until([&] { return pool.done.size() == 200; }));
  std::lock_guard<std::mutex> g(pool.mutex_);
  EXPECT_EQ(pool.max_waiting_leaders, 1);
}

TEST(LFPool, StopOnNeverStartedPool) {
  Queue_Pool pool(2, false);
  pool.stop();
  EXPECT_EQ(pool.worker_count(), 0u);
  std::lock_guard<std::mutex> g(pool.mutex_);
  EXPECT_TRUE(pool.taken.empty());
  EXPECT_EQ(pool.max_waiting_leaders, 0) << "a worker that sees its stop request never leads";
}

TEST(LFPool, StopWaitsForWorkInProgress) {
  Queue_Pool pool(2);
  pool.post(1);
  ASSERT_TRUE(pool.wait_until([&] { return pool.working == 1; }));
  std::atomic<bool> stopped{false};
  // stop blocks until the work is done, so it needs its own thread; the test has to stay free to
  // release the event.
  std::thread stopper([&] {
    pool.stop();
    stopped = true;
  });
  velm::platform::sleep_ms(30);
  EXPECT_FALSE(stopped.load()) << "stop must wait for the work";
  pool.release(1);
  stopper.join();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(pool.worker_count(), 0u);
  std::lock_guard<std::mutex> g(pool.mutex_);
  EXPECT_EQ(pool.done, (std::vector<int>{1}));
}

TEST(LFPool, SecondStopOnlyWakesTheLeader) {
  Queue_Pool pool(2);
  pool.stop();
  pool.stop();
  EXPECT_TRUE(pool.stop_requested());
  // Declared after the pool, so the lock is released before the pool's destructor runs. That
  // destructor stops once more, and wake_leader takes this same mutex.
  std::lock_guard<std::mutex> g(pool.mutex_);
  EXPECT_EQ(pool.wake_calls, 2);
}

TEST(LFPool, ZeroThreadsIsReported) {
  std::vector<std::string> reports;
  velm::platform::Assert_Handler prev = nullptr;
  void* prev_ctx = nullptr;
  velm::platform::set_assert_handler(
      [](const char* r, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(r);
        return velm::platform::Assert_Answer::ignore;
      },
      &reports, &prev, &prev_ctx);
  {
    // The inner scope ends the pool while the handler is still set, so the count of one report
    // below covers its destruction too.
    Queue_Pool pool(0);
    EXPECT_EQ(pool.worker_count(), 0u);
  }
  velm::platform::set_assert_handler(prev, prev_ctx);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Condition: 'thread_count'"), std::string::npos);
}
