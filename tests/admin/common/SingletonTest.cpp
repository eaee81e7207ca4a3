/*
 * Exercises creation, initialisation order, teardown and locking of the singleton registry. Small
 * classes append to a shared event list from their hooks, and the tests compare that list with the
 * expected order. The registry is global to the process, so the fixture empties it before and
 * after each test.
 */
#include "common/Singleton.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace {
QStringList g_events;

class TModuleA : public TSingleton {
protected:
  void InitSingleton() override { g_events << "initA"; }
  void InitCompleted() override { g_events << "completedA"; }
  void DoneSingleton() override {
    g_events << "doneA";
    TSingleton::DoneSingleton();
  }

public:
  int value = 0;
};
// Derives from TModuleA yet must get an instance of its own. Its teardown calls TSingleton
// directly, so destroying a B records "doneB" without "doneA".
class TModuleB : public TModuleA {
protected:
  void InitSingleton() override { g_events << "initB"; }
  void InitCompleted() override {}
  void DoneSingleton() override {
    g_events << "doneB";
    TSingleton::DoneSingleton();
  }
};
class TModuleC : public TSingleton {
protected:
  // Creation must therefore tolerate another Instance call made while it is still running.
  void InitCompleted() override { TSingleton::Instance<TModuleA>(); }  // nested request
  void DoneSingleton() override {
    g_events << "doneC";
    TSingleton::DoneSingleton();
  }
};
// Number of initialisations still to fail. With 1, the first attempt throws and the next one
// succeeds.
int g_failures = 1;
class TFailing : public TSingleton {
protected:
  void InitCompleted() override {
    if (g_failures-- > 0) throw ESingleton("init failed");
  }
};
class TLocked : public TThreadSafeSingleton {
public:
  int counter = 0;
};

class SingletonTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Must come before the clear, since tearing down leftovers records events too.
    TSingleton::DoneSingletonHash();
    g_events.clear();
  }
  void TearDown() override { TSingleton::DoneSingletonHash(); }
};
}  // namespace

TEST_F(SingletonTest, OneInstancePerClassInitialisedOnce) {
  EXPECT_FALSE(TSingleton::InstanceCreated<TModuleA>());
  EXPECT_FALSE(TSingleton::InstanceCreated<TModuleA>());  // asking does not create
  TModuleA& a1 = TSingleton::Instance<TModuleA>();
  a1.value = 5;
  TModuleA& a2 = TSingleton::Instance<TModuleA>();
  EXPECT_EQ(&a1, &a2);
  EXPECT_EQ(g_events, (QStringList{"initA", "completedA"}));
  EXPECT_TRUE(TSingleton::InstanceCreated<TModuleA>());
  TModuleB& b = TSingleton::Instance<TModuleB>();
  // The cast brings both addresses to the same type for the comparison.
  EXPECT_NE(static_cast<TModuleA*>(&b), &a1);
  EXPECT_EQ(TSingleton::Instance<TModuleA>().value, 5);
}

TEST_F(SingletonTest, TearDownIsNewestFirst) {
  TSingleton::Instance<TModuleB>();
  TSingleton::Instance<TModuleC>();  // creates A inside its own creation
  g_events.clear();
  TSingleton::DoneSingletonHash();
  // A is requested from C's completion hook, so it counts as newer than C and goes first. The
  // creation order B, C, A is reversed exactly.
  EXPECT_EQ(g_events, (QStringList{"doneA", "doneC", "doneB"}));
  EXPECT_FALSE(TSingleton::InstanceCreated<TModuleB>());
}

TEST_F(SingletonTest, FailedInitialisationLeavesNothingBehind) {
  g_failures = 1;
  EXPECT_THROW(TSingleton::Instance<TFailing>(), ESingleton);
  // The object whose initialisation threw must not stay registered, or the next request would
  // return it half initialised.
  EXPECT_FALSE(TSingleton::InstanceCreated<TFailing>());
  TFailing& f = TSingleton::Instance<TFailing>();  // a fresh object this time
  EXPECT_EQ(&f, &TSingleton::Instance<TFailing>());
}

TEST_F(SingletonTest, ConcurrentRequestsGetOneObjectAndLockedInstanceSerialises) {
  std::vector<std::thread> threads;
  // Sized in advance, so each thread writes only its own slot and the vector never reallocates.
  std::vector<TLocked*> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < 1000; ++i) {
        // The instance comes back locked and the caller has to unlock it. The counter is a plain
        // int, so only this lock keeps increments from being lost.
        TLocked& l = TThreadSafeSingleton::LockedInstance<TLocked>();
        ++l.counter;
        l.Unlock();
        seen[size_t(t)] = &l;
      }
    });
  }
  // All threads must have ended before their slots and the counter are read.
  for (auto& th : threads) th.join();
  for (TLocked* p : seen) EXPECT_EQ(p, seen[0]);
  TLocked& l = TSingleton::Instance<TLocked>();
  l.WaitFor();
  // 8 threads times 1000 rounds.
  EXPECT_EQ(l.counter, 8000);
}
