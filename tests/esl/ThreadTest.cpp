// Threads, their stop protocol, the thread manager's registry and thread-specific storage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread.h"
#include "esl/ESL_Thread_Manager.h"
#include "platform/Platform.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Brings the library up before the first test and down after the last one, so the tests can use
// the thread manager without creating it.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
// Registered during static initialization, before the tests run. The framework owns the object and
// deletes it, so it must not be deleted through this pointer.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

constexpr auto kBound = std::chrono::seconds(10);

template <class Pred>
bool eventually(Pred pred) {
  // A real time limit on a clock that never goes backwards. pred is called at least once, and a
  // true result wins even if the limit has passed.
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Records assertion reports and answers "ignore".
class Assert_Capture {
 public:
  Assert_Capture() { velm::platform::set_assert_handler(&handler, this, &prev_, &prev_ctx_); }
  ~Assert_Capture() { velm::platform::set_assert_handler(prev_, prev_ctx_); }
  bool saw(const std::string& condition) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const std::string& r : reports_)
      if (r.find("Condition: '" + condition + "'") != std::string::npos) return true;
    return false;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> g(mutex_);
    return reports_.size();
  }

 private:
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    auto* self = static_cast<Assert_Capture*>(ctx);
    std::lock_guard<std::mutex> g(self->mutex_);
    // Stores a copy of the text, so the report pointer is not needed after the handler returns.
    self->reports_.emplace_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
  std::mutex mutex_;
  std::vector<std::string> reports_;
  velm::platform::Assert_Handler prev_ = nullptr;
  void* prev_ctx_ = nullptr;
};

// Runs a callable as the thread's body and hands it the thread itself, so a lambda can ask about
// its own stop request. Destruction is counted outside the object, since a self-deleting thread
// cannot be asked afterwards; that counter must outlive the thread.
class Test_Thread : public ESL_Thread {
 public:
  using Body = std::function<void(Test_Thread&)>;
  explicit Test_Thread(Body body, const char* name = "test_thread", std::atomic<int>* destroyed = nullptr)
      : ESL_Thread(name), body_(std::move(body)), destroyed_(destroyed) {}
  ~Test_Thread() override {
    if (destroyed_) destroyed_->fetch_add(1);
  }
  // Not protected by a lock: assign it before anything can request a stop.
  std::function<void()> hook;
  std::atomic<int> hook_calls{0};

 protected:
  void execute() override { body_(*this); }
  void signal_stop_hook() override {
    hook_calls.fetch_add(1);
    if (hook) hook();
  }

 private:
  Body body_;
  std::atomic<int>* destroyed_;
};

// Runs until asked to stop.
void wait_for_stop(Test_Thread& t) {
  while (!t.stop_requested()) t.stop_event().wait(1000);
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------------------

TEST(Thread, ReturningAtOnceEndsStopped) {
  std::atomic<int> runs{0};
  Test_Thread t([&](Test_Thread&) { runs.fetch_add(1); });
  EXPECT_EQ(t.state(), ESL_Thread::ts_waiting);
  // The id is there before start(): the OS thread already exists and is suspended.
  EXPECT_NE(t.id(), 0u);
  t.start();
  // Polls instead of calling wait(), so that the stop_and_wait below meets a thread that has
  // already ended by itself.
  ASSERT_TRUE(eventually([&] { return t.stopped(); }));
  EXPECT_EQ(t.exit_code(), 0u);
  t.stop_and_wait();  // ignored in ts_stopped, returns at once
  EXPECT_EQ(t.state(), ESL_Thread::ts_stopped);
  EXPECT_EQ(t.hook_calls.load(), 0);
  EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, StopRequestOnNeverStartedThreadRunsItIntoTheRequest) {
  // Starts at -1 to tell "the body never ran" from 0, "it ran but saw no request".
  std::atomic<int> saw_stop{-1};
  Test_Thread t([&](Test_Thread& self) { saw_stop = self.stop_requested() ? 1 : 0; });
  t.request_stop();
  EXPECT_EQ(t.hook_calls.load(), 1);
  // There was no start(). The stop request alone has to let the suspended thread go, or this wait
  // would never see it end.
  t.wait();
  EXPECT_EQ(saw_stop.load(), 1);
  EXPECT_TRUE(t.stopped());
}

TEST(Thread, ExceptionLeavingExecuteIsReported) {
  velm::platform::Debug_Output_Capture out;
  Test_Thread t([](Test_Thread&) { throw std::runtime_error("boom"); }, "thrower");
  t.start();
  t.wait();
  EXPECT_EQ(t.exit_code(), ESL_Thread::exit_code_exception);
  EXPECT_TRUE(t.stopped());
  char expected[128];
  std::snprintf(expected, sizeof(expected),
                "ESL_Thread.0x%x (thrower), unexpected exception in execute()\n", t.id());
  EXPECT_TRUE(out.contains(expected)) << out.text();
}

TEST(Thread, NameIsCutTo19Characters) {
  Test_Thread t([](Test_Thread&) {}, "abcdefghijklmnopqrstuvwxyz0123");
  // The letters a to s are 19 characters; the rest of the 30 is dropped.
  EXPECT_STREQ(t.name(), "abcdefghijklmnopqrs");
}

TEST(Thread, StopProtocolRunsTheHookOnceWithoutTheLock) {
  Test_Thread t(wait_for_stop);
  std::atomic<bool> hook_saw_request{false};
  std::atomic<std::uint32_t> hook_tid{0};
  t.hook = [&] {
    // Takes the thread's lock, so it must not be held; the thread may have ended already.
    hook_saw_request = t.state() >= ESL_Thread::ts_stop_requested;
    hook_tid = velm::platform::current_thread_id();
  };
  t.start();
  EXPECT_EQ(ESL_WaitFor(t, 0), ESL_WAIT_TIMEOUT);
  t.stop_and_wait();
  EXPECT_TRUE(t.stopped());
  EXPECT_EQ(t.hook_calls.load(), 1);
  EXPECT_TRUE(hook_saw_request.load());
  // The hook runs in the thread that asks for the stop, not in the one being stopped.
  EXPECT_EQ(hook_tid.load(), velm::platform::current_thread_id());
  t.request_stop();
  t.stop_and_wait();
  EXPECT_EQ(t.hook_calls.load(), 1) << "further requests are ignored";
}

TEST(Thread, ThreadObjectIsSignalledWhenItEnds) {
  ESL_Event go(true);
  // The body ignores stop requests and ends only through the event, so the test decides when the
  // thread becomes signalled. The 10 s limit keeps a failed test from hanging.
  Test_Thread t([&](Test_Thread&) { go.wait(10000); });
  t.start();
  EXPECT_EQ(ESL_WaitFor(t, 20), ESL_WAIT_TIMEOUT);
  // Neither object is signalled: the thread still runs and nobody has asked it to stop.
  EXPECT_EQ(ESL_WaitFor(t, t.stop_event(), 20, false), ESL_WAIT_TIMEOUT);
  go.set();
  EXPECT_EQ(ESL_WaitFor(t, 10000), ESL_WAIT_OBJECT_0);
  EXPECT_EQ(ESL_WaitFor(t, 0), ESL_WAIT_OBJECT_0) << "stays signalled";
  t.wait();
}

TEST(Thread, DestroyingAnUnstartedThreadNeverRunsIt) {
  std::atomic<int> runs{0};
  std::atomic<int> destroyed{0};
  {
    Assert_Capture asserts;
    auto* t = new Test_Thread([&](Test_Thread&) { runs.fetch_add(1); }, "never", &destroyed);
    // The suspended OS thread has to be ended without entering execute() and without a report.
    delete t;
    EXPECT_EQ(asserts.count(), 0u);
  }
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(Thread, AutoDeleteByOwnerAndBySelf) {
  std::atomic<int> destroyed{0};
  auto* t = new Test_Thread(wait_for_stop, "auto", &destroyed);
  t->start();
  // Nothing else asks this thread to stop, so the call has to make the request too. From here on t
  // may be gone and must not be touched.
  t->auto_delete();  // the object is gone once the thread ends
  ASSERT_TRUE(eventually([&] { return destroyed.load() == 1; }));

  // The thread marks itself for deletion while its body is still running. The object has to last
  // until execute() has returned.
  auto* s = new Test_Thread([](Test_Thread& self) { self.auto_delete(); }, "self", &destroyed);
  s->start();
  ASSERT_TRUE(eventually([&] { return destroyed.load() == 2; }));
  // Holds right after the destructor has counted, so a thread leaves the registry before its
  // object is destroyed.
  EXPECT_EQ(ESL_Thread_Manager::instance().thread_count(), 0);
}

TEST(Thread, StopWaitAndDelete) {
  std::atomic<int> destroyed{0};
  auto* t = new Test_Thread(wait_for_stop, "swd", &destroyed);
  t->start();
  t->stop_wait_and_delete();
  // No polling needed: the object is already gone when the call returns.
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(Thread, MisuseIsReported) {
  Assert_Capture asserts;
  Test_Thread t(wait_for_stop);
  t.wait();  // not started: reported, and returns instead of waiting forever
  EXPECT_TRUE(asserts.saw("!auto_delete_ && (state_ != ts_waiting)"));
  t.start();
  // The second start is reported and otherwise changes nothing: the thread remains in ts_running.
  t.start();
  EXPECT_TRUE(asserts.saw("state_ == ts_waiting"));
  EXPECT_EQ(t.state(), ESL_Thread::ts_running);
  t.stop_and_wait();
  EXPECT_EQ(t.state(), ESL_Thread::ts_stopped);  // the thread's last use of its handle is behind us
  // A wait that ends for another reason than the thread's end is reported.
  const ESL_HANDLE h = t.handle();
  // An invalid handle makes the wait inside t.wait() fail. The real one is put back right after,
  // so that the thread object ends with the handle it owns.
  t.handle(-1);
  t.wait();
  t.handle(h);
  // The report quotes the condition with ESL_WAIT_OBJECT_0 already expanded by the preprocessor,
  // so this text has to follow the macro's definition down to the spaces.
  EXPECT_TRUE(asserts.saw("ESL_WaitFor(*this) == ((((DWORD )0x00000000L) ) + 0 )"));
}

// The nice value of one thread of this process.
int thread_nice(std::uint32_t tid) {
  // -1 is a valid nice value as well as the error result of getpriority, so only errno, cleared
  // beforehand, tells them apart.
  errno = 0;
  const int n = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  EXPECT_EQ(errno, 0);
  return n;
}

class Priority_Thread : public ESL_Thread {
 public:
  explicit Priority_Thread(int priority) : ESL_Thread("prio_thread", priority, 0) {}

 protected:
  void execute() override {
    while (!stop_requested()) stop_event().wait(1000);
  }
};

TEST(Thread, PriorityReachesTheOsThread) {
  // The tests may themselves run under a changed nice value, so expectations are relative to it.
  // On Linux the process id is also the main thread's id.
  const int base = thread_nice(static_cast<std::uint32_t>(::getpid()));
  // Lowering is always allowed; each step is five nice values, idle the lowest.
  struct Case {
    int priority;
    int nice;
  };
  // With base 0 the expected values are 0, 5, 10 and 19. With base 12, priority -2 would give 22
  // and is capped at 19, the weakest nice value.
  for (const Case c : {Case{0, base}, Case{-1, std::min(base + 5, 19)}, Case{-2, std::min(base + 10, 19)},
                       Case{-15, 19}}) {
    SCOPED_TRACE(c.priority);
    Priority_Thread t(c.priority);  // suspended: the OS thread exists already
    EXPECT_EQ(t.priority(), c.priority);
    EXPECT_EQ(thread_nice(t.id()), c.nice);
  }

  Priority_Thread t(-1);
  t.start();
  t.set_priority(-2);
  EXPECT_EQ(t.priority(), -2);
  EXPECT_EQ(thread_nice(t.id()), std::min(base + 10, 19));
  // Raising needs the right to do so: granted, the value follows; refused, both stay.
  t.set_priority(2);
  // With base 0, a granted raise gives nice -10 and priority 2; a refused one leaves nice 10 and
  // priority -2. A mix of the two fails.
  EXPECT_EQ(thread_nice(t.id()), t.priority() == 2 ? std::max(base - 10, -20) : std::min(base + 10, 19));
  EXPECT_TRUE(t.priority() == 2 || t.priority() == -2);
  // Either outcome above is valid, so the later check compares with whatever was in force.
  const int kept = t.priority();
  t.stop_and_wait();
  t.set_priority(0);  // ended: the thread id may belong to another thread by now
  EXPECT_EQ(t.priority(), kept);
}

// ---- thread manager ---------------------------------------------------------------------------

TEST(ThreadManager, ThreadsSeeThemselvesAsCurrent) {
  auto& m = ESL_Thread_Manager::instance();
  EXPECT_EQ(m.current_thread(), nullptr) << "the main thread is no ESL_Thread";
  EXPECT_EQ(m.main_thread_id(), velm::platform::current_thread_id());
  std::atomic<ESL_Thread*> seen{nullptr};
  std::atomic<int> count_inside{0};
  Test_Thread t([&](Test_Thread&) {
    seen = ESL_Thread_Manager::instance().current_thread();
    count_inside = ESL_Thread_Manager::instance().thread_count();
  });
  t.start();
  t.wait();
  EXPECT_EQ(seen.load(), &t);
  // Exactly one only if no thread of an earlier test is still registered, so every test has to see
  // its threads end.
  EXPECT_EQ(count_inside.load(), 1);
  EXPECT_EQ(m.thread_count(), 0);
}

TEST(ThreadManager, ManyThreadsRegisterConcurrently) {
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<Test_Thread>> threads;
  std::atomic<int> mismatches{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.push_back(std::make_unique<Test_Thread>([&](Test_Thread& self) {
      // Repeated lookups while the other threads come and go: each must find its own object, never
      // a neighbour's.
      for (int k = 0; k < 100; ++k)
        if (ESL_Thread_Manager::instance().current_thread() != &self) mismatches.fetch_add(1);
    }));
  }
  for (auto& t : threads) t->start();
  for (auto& t : threads) t->wait();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(ESL_Thread_Manager::instance().thread_count(), 0);
}

// ---- thread-specific storage ------------------------------------------------------------------

namespace {

// Counts the Counted objects of all adaptors together, so a value leaked by one test would upset
// the checks of another.
std::atomic<int> g_live_values{0};

struct Counted {
  Counted() { g_live_values.fetch_add(1); }
  ~Counted() { g_live_values.fetch_sub(1); }
  int value = 0;
};

std::mutex g_order_mutex;
std::vector<std::string> g_order;

class Recording_Adaptor : public ESL_TSS_Adaptor<Counted> {
 public:
  explicit Recording_Adaptor(const char* tag) : tag_(tag) {}
  // Unlinks while this part of the object still exists. Once the base destructor runs, virtual
  // calls no longer reach the overrides below.
  ~Recording_Adaptor() override { unlink(); }
  void thread_attach() override {
    std::lock_guard<std::mutex> g(g_order_mutex);
    g_order.push_back(std::string("attach ") + tag_);
  }
  void thread_detach() override {
    {
      std::lock_guard<std::mutex> g(g_order_mutex);
      g_order.push_back(std::string("detach ") + tag_);
    }
    // The base version frees the thread's value, so leaving this call out would keep it alive. It
    // is made after the order mutex has been released.
    ESL_TSS_Adaptor<Counted>::thread_detach();
  }

 private:
  // Only the pointer is kept, so the tag must outlive the adaptor; the tests pass string literals.
  const char* tag_;
};

}  // namespace

TEST(ThreadStorage, AdaptorsAttachNewestFirstAndFreeValuesAtThreadEnd) {
  {
    Recording_Adaptor a("A");
    Recording_Adaptor b("B");
    {
      std::lock_guard<std::mutex> g(g_order_mutex);
      g_order.clear();
    }
    std::atomic<Counted*> first{nullptr};
    std::atomic<bool> same{false};
    Test_Thread t([&](Test_Thread&) {
      Counted* p = a.get();
      p->value = 7;
      first = p;
      // A second get() in the same thread must return the same object, not a new one.
      same = (a.get() == p) && (b.get() != nullptr);
    });
    t.start();
    t.wait();
    EXPECT_TRUE(same.load());
    EXPECT_EQ(a.value_count(), 0u);
    EXPECT_EQ(b.value_count(), 0u);
    EXPECT_EQ(g_live_values.load(), 0) << "the thread's values were deleted at its end";
    {
      std::lock_guard<std::mutex> g(g_order_mutex);
      // b was created last, so it comes first both at attach and at detach.
      EXPECT_EQ(g_order, (std::vector<std::string>{"attach B", "attach A", "detach B", "detach A"}));
    }

    // The host's own thread never detaches: its value lives until the adaptor goes.
    a.get()->value = 1;
    EXPECT_EQ(a.value_count(), 1u);
    // One, not two: this thread never called b.get(), and a value is created only on first use.
    EXPECT_EQ(g_live_values.load(), 1);
  }
  EXPECT_EQ(g_live_values.load(), 0);
}

TEST(ThreadStorage, EachThreadHasItsOwnValue) {
  ESL_TSS_Adaptor<Counted> adaptor;
  constexpr int kThreads = 4;
  std::atomic<int> wrong{0};
  std::vector<std::unique_ptr<Test_Thread>> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.push_back(std::make_unique<Test_Thread>([&, i](Test_Thread&) {
      for (int k = 0; k < 1000; ++k) {
        Counted* c = adaptor.get();
        // Thread i writes i * 1000 + k and expects its previous number: for i = 2 and k = 5 it
        // reads 2004 and stores 2005. The ranges do not overlap, so a shared value would show.
        // Round 0 has no previous number to compare.
        if (k > 0 && c->value != i * 1000 + k - 1) wrong.fetch_add(1);
        c->value = i * 1000 + k;
      }
    }));
  }
  for (auto& t : threads) t->start();
  for (auto& t : threads) t->wait();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(adaptor.value_count(), 0u);
}

namespace {
// A type of its own instead of Counted: the singleton's value outlives the test and would
// otherwise stay in g_live_values.
struct Plain {
  int value = 0;
};
}  // namespace

TEST(ThreadStorage, SingletonAdaptorIsDestroyedByTheObjectManager) {
  auto* adaptor = ESL_Singleton<ESL_TSS_Adaptor<Plain>>::instance();
  EXPECT_EQ(adaptor, ESL_Singleton<ESL_TSS_Adaptor<Plain>>::instance());
  adaptor->get()->value = 3;
  EXPECT_EQ(adaptor->get()->value, 3);
}
