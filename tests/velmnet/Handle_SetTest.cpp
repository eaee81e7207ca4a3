#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VelmnetTestEnv.h"
#include "velmnet/Handle_Set.h"
#include "WaitFor.h"

namespace {

// Both ends of a local stream connection, closed at the end.
struct Pair {
  int a = -1, b = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    a = fds[0];
    b = fds[1];
  }
  ~Pair() {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
  }
  void close_b() {
    ::close(b);
    b = -1;
  }
};

void put(int fd, const char* text) { ASSERT_GT(::write(fd, text, std::strlen(text)), 0); }

// (fd, ready flags) of every ready socket after one wait, in walk order.
std::vector<std::pair<int, std::uint32_t>> walk(Handle_Set& set, std::uint32_t timeout) {
  std::vector<std::pair<int, std::uint32_t>> out;
  EXPECT_EQ(set.wait(timeout), 0);
  for (int fd = set.curr_fd(); fd != -1; fd = set.next() ? set.curr_fd() : -1)
    out.emplace_back(fd, set.curr_events());
  return out;
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

}  // namespace

TEST(HandleSet, IdleWaitReturnsAtOnceWithoutCurrentEntry) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK);
  EXPECT_TRUE(walk(set, 0).empty());
  EXPECT_EQ(set.curr_fd(), -1);
  EXPECT_EQ(set.curr_events(), 0u);
  EXPECT_EQ(set.curr_mask(), 0u);
}

TEST(HandleSet, IdleSetBlocksInsteadOfSpinning) {
  Poll_Handle_Set set;
  Pair p1, p2;
  // Writable sockets that asked for output: reported once, then quiet.
  set.add(p1.a, INPUT_MASK | OUTPUT_MASK);
  set.add(p2.a, INPUT_MASK | OUTPUT_MASK);
  const auto first = walk(set, 1000);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].second, OUTPUT_MASK);
  const double cpu0 = thread_cpu_ms();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(walk(set, 100).empty());
  const double used = thread_cpu_ms() - cpu0;
  // Four 100 ms waits: a spinning set burns most of that; a blocking one next to nothing.
  EXPECT_LT(used, 100.0);
}

TEST(HandleSet, ReadySocketsComeInOrderOfAddingAfterOneWait) {
  Poll_Handle_Set set;
  Pair p1, p2, p3;
  set.add(p1.a, INPUT_MASK);
  set.add(p2.a, INPUT_MASK);
  set.add(p3.a, INPUT_MASK);
  put(p3.b, "x");
  put(p1.b, "y");
  const auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], std::make_pair(p1.a, std::uint32_t(INPUT_MASK)));
  EXPECT_EQ(r[1], std::make_pair(p3.a, std::uint32_t(INPUT_MASK)));
}

TEST(HandleSet, SignalWakesWaiterWithNoSocketReady) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    set.signal();
  });
  EXPECT_TRUE(walk(set, 5000).empty());
  t.join();
  // Several signals collapse into one wake-up.
  set.signal();
  set.signal();
  EXPECT_TRUE(walk(set, 5000).empty());
  EXPECT_TRUE(walk(set, 0).empty());
}

TEST(HandleSet, OutputIsReportedOnlyWhenWanted) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK);
  EXPECT_TRUE(walk(set, 0).empty());  // writable, but output was not asked for
  set.modify(p.a, OUTPUT_MASK, 0);
  auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].second, OUTPUT_MASK);
  EXPECT_EQ(set.io_mask(p.a), INPUT_MASK | OUTPUT_MASK);
  EXPECT_TRUE(walk(set, 0).empty());  // once per arming
  set.modify(p.a, OUTPUT_MASK, 0);    // a refused write asks again
  EXPECT_EQ(walk(set, 1000).size(), 1u);
}

TEST(HandleSet, TriggerReportsOutputWithoutNetworkEvent) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK);
  put(p.b, "x");
  ASSERT_EQ(walk(set, 1000).size(), 1u);
  ASSERT_EQ(set.wait(1000), 0);
  ASSERT_EQ(set.curr_fd(), p.a);
  char c;
  ASSERT_EQ(::read(p.a, &c, 1), 1);
  set.trigger_curr_output_event();
  const auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], std::make_pair(p.a, std::uint32_t(OUTPUT_MASK)));
  EXPECT_TRUE(walk(set, 0).empty());
}

TEST(HandleSet, ModifyOnCurrentSocketGoesThroughModifyCurr) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK | OUTPUT_MASK);
  ASSERT_EQ(set.wait(1000), 0);
  ASSERT_EQ(set.curr_fd(), p.a);
  set.modify(p.a, 0, OUTPUT_MASK);
  EXPECT_EQ(set.curr_mask(), INPUT_MASK);
  set.modify(p.a, INPUT_MASK | OUTPUT_MASK);
  EXPECT_EQ(set.curr_mask(), INPUT_MASK | OUTPUT_MASK);
  EXPECT_EQ(set.io_mask(p.a), INPUT_MASK | OUTPUT_MASK);
  EXPECT_EQ(set.io_mask(12345), 0u);
}

TEST(HandleSet, PeerCloseIsReportedAsErrorOnceEvenWithoutInputInterest) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, 0);
  p.close_b();
  const auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].second & ERROR_MASK);
  EXPECT_TRUE(walk(set, 50).empty());  // never again: no spinning on a dead socket
}

TEST(HandleSet, DataSentBeforeCloseIsReadBeforeTheError) {
  Poll_Handle_Set set;
  Pair p;
  set.add(p.a, INPUT_MASK);
  put(p.b, "last words");
  p.close_b();
  auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].second, INPUT_MASK);  // not yet ERROR_MASK: data are waiting
  char buf[32];
  ASSERT_EQ(::read(p.a, buf, sizeof buf), 10);
  r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].second, ERROR_MASK);
}

// A peer that closes with input of its own unread resets the connection: what it sent before
// is still read before the error, with input wanted or once it is wanted.
TEST(HandleSet, DataSentBeforeAResetIsReadBeforeTheError) {
  for (bool input_wanted : {true, false}) {
    SCOPED_TRACE(input_wanted ? "input wanted" : "input wanted later");
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof sin;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sin), &len);
    int a = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(a, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    int b = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(b, 0);
    ::close(listener);
    put(a, "unread");  // b never reads it: its close resets the connection
    put(b, "last words");
    ASSERT_TRUE(wait_for([&] {
      int n = 0;
      return ::ioctl(b, FIONREAD, &n) == 0 && n == 6;
    }));
    ::close(b);
    Poll_Handle_Set set;
    set.add(a, input_wanted ? INPUT_MASK : 0);
    ASSERT_TRUE(wait_for([&] {
      pollfd p{a, POLLIN, 0};
      return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR);
    }));
    if (!input_wanted) {
      EXPECT_TRUE(walk(set, 50).empty());  // kept for the reader, without spinning
      set.modify(a, INPUT_MASK, 0);
    }
    auto r = walk(set, 1000);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, INPUT_MASK);  // not yet ERROR_MASK: data are waiting
    char buf[32];
    ASSERT_EQ(::read(a, buf, sizeof buf), 10);
    EXPECT_EQ(std::string(buf, 10), "last words");
    EXPECT_EQ(::read(a, buf, sizeof buf), -1);  // then the reset
    r = walk(set, 1000);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, ERROR_MASK);
    set.remove(a);
    ::close(a);
  }
}

TEST(HandleSet, RemovedSocketIsNeverReported) {
  Poll_Handle_Set set;
  Pair p1, p2;
  set.add(p1.a, INPUT_MASK);
  set.add(p2.a, INPUT_MASK);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    set.remove(p1.a);
    put(p1.b, "x");
    put(p2.b, "y");
  });
  std::vector<std::pair<int, std::uint32_t>> seen;
  for (int i = 0; i < 3 && seen.empty(); ++i) seen = walk(set, 2000);
  t.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, p2.a);
  EXPECT_EQ(set.io_mask(p1.a), 0u);
}

TEST(HandleSet, LimitOf63SocketsHoldsUntilRemovedEntriesArePurged) {
  Poll_Handle_Set set;
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int i = 0; i < 64; ++i) pairs.push_back(std::make_unique<Pair>());
  for (int i = 0; i < 63; ++i) set.add(pairs[i]->a, INPUT_MASK);
  EXPECT_EQ(set.entry_count(), 64u);
  set.add(pairs[63]->a, INPUT_MASK);  // refused (logged)
  EXPECT_EQ(set.io_mask(pairs[63]->a), 0u);
  set.remove(pairs[0]->a);
  set.add(pairs[63]->a, INPUT_MASK);  // still refused: the removed entry is not purged yet
  EXPECT_EQ(set.io_mask(pairs[63]->a), 0u);
  EXPECT_TRUE(walk(set, 0).empty());
  EXPECT_EQ(set.entry_count(), 63u);
  set.add(pairs[63]->a, INPUT_MASK);
  EXPECT_EQ(set.io_mask(pairs[63]->a), std::uint32_t(INPUT_MASK));
  put(pairs[63]->b, "x");
  const auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, pairs[63]->a);
}

TEST(HandleSet, ListeningSocketReportsIncomingConnectionAsInput) {
  Poll_Handle_Set set;
  WS_TCP listener;
  listener.listen();
  set.add(listener.handle(), INPUT_MASK);
  EXPECT_TRUE(walk(set, 0).empty());
  WS_TCP client;
  client.open(LOOPBACK, listener.local_endpoint().port, 2000);
  const auto r = walk(set, 1000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].second, INPUT_MASK);
}

TEST(HandleSet, CreateHandleSetGivesAWorkingSet) {
  std::unique_ptr<Handle_Set> set(create_handle_set(8));
  Pair p;
  set->add(p.a, INPUT_MASK);
  put(p.b, "x");
  EXPECT_EQ(walk(*set, 1000).size(), 1u);
  set->clear();
  EXPECT_EQ(set->io_mask(p.a), 0u);
}

// Requests posted from several threads, each followed by a signal, as the tunnel server's callers
// do: after a storm of them, one more request still wakes the waiter. A lost wake-up leaves the
// waiter in an endless wait with a request pending, which the watchdog reports instead of hanging.
TEST(HandleSet, SignalsFromManyThreadsAreNeverLost) {
  auto* set = new Poll_Handle_Set;
  constexpr int kThreads = 4, kRounds = 500000;
  std::atomic<int> posted{0}, seen{0};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    while (!done.load()) {
      set->wait(0xFFFFFFFFu);
      seen.store(posted.load());
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        posted.fetch_add(1);
        set->signal();
      }
    });
  for (auto& p : posters) p.join();
  const int last = posted.fetch_add(1) + 1;
  set->signal();
  for (int i = 0; i < 100 && seen.load() < last; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool woke = seen.load() == last;
  EXPECT_TRUE(woke) << "a signal was lost: the waiter sleeps with a request pending";
  done.store(true);
  if (woke) {
    set->signal();
    waiter.join();
    delete set;
  } else {
    waiter.detach();  // stuck in poll for good; the set stays alive for it
  }
}

// Interest added from another thread: without a waiter the next wait takes it from the set; a
// running wait that already watches it needs no signal; one that misses it is signalled. The
// input is reported in every case; a missing signal leaves the waiter blocked past the bound.
TEST(HandleSet, AddedInterestWakesTheWaiterOnlyWhenItsWaitMissesIt) {
  Poll_Handle_Set set;
  Pair watched, unwatched;
  set.add(unwatched.a, 0);
  EXPECT_FALSE(set.add_interest(unwatched.a, INPUT_MASK));
  put(unwatched.b, "x");
  EXPECT_EQ(walk(set, 5000), (std::vector<std::pair<int, std::uint32_t>>{{unwatched.a, INPUT_MASK}}));
  char c;
  ASSERT_EQ(::read(unwatched.a, &c, 1), 1);
  set.modify(unwatched.a, 0, INPUT_MASK);

  set.add(watched.a, INPUT_MASK);
  auto wait_until_reported = [&set](int fd) {
    return std::async(std::launch::async, [&set, fd] {
      for (int i = 0; i < 3; ++i)
        for (auto& [f, bits] : walk(set, 20000))
          if (f == fd && (bits & INPUT_MASK)) return true;
      return false;
    });
  };
  // Already watched by the running wait: no signal.
  auto first = wait_until_reported(watched.a);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(set.add_interest(watched.a, INPUT_MASK));
  put(watched.b, "y");
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(first.get());
  ASSERT_EQ(::read(watched.a, &c, 1), 1);

  // Missed by the running wait (or taken by the next one): signalled when it says so.
  auto second = wait_until_reported(unwatched.a);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  put(unwatched.b, "z");
  if (set.add_interest(unwatched.a, INPUT_MASK)) set.signal();
  bool in_time = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "the waiter was not woken for the added interest";
  if (!in_time) set.signal();
  EXPECT_TRUE(second.get());
}

// A wait polls without sleeping only right after a wait that ended soon; whether it spun or
// slept, it reports what became ready, and its time limit still holds.
TEST(HandleSet, SpinningWaitReportsReadinessAndKeepsItsLimit) {
  struct Case {
    const char* name;
    bool quick;        // the last wait ended soon
    int ready_after_ms;  // -1: nothing becomes ready
    int timeout_ms;
    int result;
    bool quick_after;  // checked when false: a wait that ended late never counts as quick
  };
  const Case cases[] = {
      {"ready at once after a slow wait", false, 0, 1000, 1, true},
      {"ready at once after a quick wait", true, 0, 1000, 1, true},
      {"ready later than the spin", true, 30, 5000, 1, false},
      {"nothing ready: the limit ends it", true, -1, 40, 0, false},
      {"a limit of zero never spins", true, -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    if (c.ready_after_ms == 0) {
      ASSERT_EQ(::write(sv[1], "x", 1), 1);
    }
    std::thread writer;
    if (c.ready_after_ms > 0)
      writer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.ready_after_ms));
        (void)!::write(sv[1], "x", 1);
      });
    pollfd p{sv[0], POLLIN, 0};
    bool quick = c.quick;
    const auto start = std::chrono::steady_clock::now();
    int rc = poll_spinning(&p, 1, c.timeout_ms, HANDLE_SET_SPIN_US, quick);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (writer.joinable()) writer.join();
    EXPECT_EQ(rc, c.result);
    if (!c.quick_after) {
      EXPECT_FALSE(quick);
    }
    if (c.result == 1) {
      EXPECT_TRUE(p.revents & POLLIN);
    }
    if (c.ready_after_ms < 0) {
      EXPECT_GE(waited, std::chrono::milliseconds(c.timeout_ms));
    }
    ::close(sv[0]);
    ::close(sv[1]);
  }
}
