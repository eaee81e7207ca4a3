/*
 * Checks that the object manager nests its starts, runs its exit queue backwards, can be
 * restarted, and owns the singletons made while it is up. No environment starts the manager, so
 * each test finds it down and must leave it down, with starts and shutdowns in balance. Exit
 * functions and assert handlers are plain functions, so they report through a global pointer or a
 * context pointer to a list in the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_String.h"
#include "platform/Platform.h"

namespace {

// Points to the list of the running test and is null otherwise, so the functions that push to it
// must run only while it is set.
std::vector<std::string>* calls = nullptr;

void exit_a() { calls->push_back("A"); }
void exit_b() {
  // Recorded before the throw, so the entry proves that the function ran.
  calls->push_back("B");
  throw ESL_Exception("x%d", 1);
}
void exit_c() { calls->push_back("C"); }
// Throws something that is no ESL_Exception, to reach the handling of unknown exceptions.
void exit_unknown() { throw 42; }

// The counts belong to the process, not to one start of the manager, so they add up over restarts.
// A second test using this type would upset the totals checked below.
struct Counted {
  static inline std::atomic<int> constructed{0};
  static inline std::atomic<int> destroyed{0};
  Counted() { ++constructed; }
  virtual ~Counted() { ++destroyed; }
};

struct Late {};

void make_late_singleton() { ESL_Singleton<Late>::instance(); }

// The handler keeps a pointer to reports, so an object of this type must stay where it is while
// active. The destructor sets no handler rather than the earlier one, so two of these must not be
// nested.
struct Record_Asserts {
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
  std::vector<std::string> reports;
  Record_Asserts() { velm::platform::set_assert_handler(&handler, &reports); }
  ~Record_Asserts() { velm::platform::set_assert_handler(nullptr, nullptr); }
};

}  // namespace

TEST(ObjectManager, StartCountsNestAndLastShutdownTearsDown) {
  EXPECT_FALSE(ESL_Object_Manager::active());
  ESL_Object_Manager::startup();
  ESL_Object_Manager::startup();
  EXPECT_TRUE(ESL_Object_Manager::active());
  ESL_Object_Manager::shutdown();
  EXPECT_TRUE(ESL_Object_Manager::active());
  EXPECT_TRUE(ESL_String_Manager::active());
  ESL_Object_Manager::shutdown();
  EXPECT_FALSE(ESL_Object_Manager::active());
  EXPECT_FALSE(ESL_String_Manager::active());
}

TEST(ObjectManager, ExitQueueRunsInReverseAndSurvivesExceptions) {
  std::vector<std::string> seen;
  calls = &seen;
  // Has to exist before the startup, whose messages are checked as well.
  velm::platform::Debug_Output_Capture out;
  ESL_Object_Manager::startup();
  ESL_Object_Manager::at_exit(exit_a);
  ESL_Object_Manager::at_exit(exit_unknown);
  ESL_Object_Manager::at_exit(exit_b);
  ESL_Object_Manager::at_exit(exit_c);
  EXPECT_EQ(ESL_Object_Manager::exit_queue_size(), 4u);
  ESL_Object_Manager::shutdown();
  calls = nullptr;
  // Last in, first out. Four functions were queued but three record themselves; "A" was queued
  // first and still runs after two exceptions.
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B", "A"}));
  const std::string text = out.text();
  EXPECT_NE(text.find("ESL_Object_Manager is starting...\n"), std::string::npos);
  EXPECT_NE(text.find("ESL_Object_Manager has been started!\n"), std::string::npos);
  EXPECT_NE(text.find("ESL_Object_Manager is stopping, (exit queue: 4 items) ...\n"), std::string::npos);
  EXPECT_NE(text.find("ESL_Exception during at_exit_func: 'x1'\n"), std::string::npos);
  EXPECT_NE(text.find("Unknown exception during at_exit_func\n"), std::string::npos);
  EXPECT_NE(text.find("String manager statistics:\n"), std::string::npos);
  // Order of the tear-down messages: the queue runs before the string manager stops.
  EXPECT_LT(text.find("ESL_Exception during"), text.find("String manager statistics"));
  EXPECT_LT(text.find("String manager statistics"), text.find("ESL_Object_Manager has been shut down\n"));
}

TEST(ObjectManager, RestartAfterShutdownWorks) {
  for (int round = 0; round < 2; ++round) {
    ESL_Object_Manager::startup();
    ESL_String s("restart");
    s += " works";
    EXPECT_STREQ(s.c_str(), "restart works");
    Counted* c = ESL_Singleton<Counted>::instance();
    EXPECT_NE(c, nullptr);
    ESL_Object_Manager::shutdown();
  }
  // The singleton dies with each shutdown and is made anew in the next round, so two rounds give
  // two of each.
  EXPECT_EQ(Counted::constructed.load(), 2);
  EXPECT_EQ(Counted::destroyed.load(), 2);
}

TEST(ObjectManager, AtExitWhileDownIsReportedAndIgnored) {
  Record_Asserts asserts;
  // calls is null here, so exit_a would write through a null pointer if it were run after all.
  ESL_Object_Manager::at_exit(exit_a);
  ASSERT_EQ(asserts.reports.size(), 1u);
  EXPECT_NE(asserts.reports[0].find("Condition: 'active()'"), std::string::npos);
}

TEST(Singleton, ConcurrentFirstUseCreatesOneInstance) {
  struct Slow {
    // The pause keeps the constructor busy long enough for the other threads to arrive during the
    // first creation.
    Slow() { velm::platform::sleep_ms(20); }
  };
  ESL_Object_Manager_Scope scope;
  std::vector<std::thread> threads;
  // Each thread writes its own element and the vector isn't resized, so no lock is needed; the
  // joins make the results visible here.
  std::vector<Slow*> got(8, nullptr);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { got[i] = ESL_Singleton<Slow>::instance(); });
  for (auto& t : threads) t.join();
  for (Slow* p : got) EXPECT_EQ(p, got[0]);
}

TEST(Singleton, CreatedInsideExitFunctionLeaksWithReport) {
  velm::platform::Debug_Output_Capture out;
  ESL_Object_Manager::startup();
  // The first use of Late falls into the shutdown, too late for the manager to take charge of the
  // instance.
  ESL_Object_Manager::at_exit(make_late_singleton);
  ESL_Object_Manager::shutdown();
  EXPECT_TRUE(out.contains(
      "ESL_Singleton<(anonymous namespace)::Late>::create_instance(), Object manager is down, this "
      "instance will leak :(\n"));
  // Still the same instance afterwards: it is never destroyed.
  Late* p = ESL_Singleton<Late>::instance();
  EXPECT_NE(p, nullptr);
  // The singleton's stored pointer isn't cleared by this, so Late must not be used through
  // ESL_Singleton again in this process.
  delete p;  // keep the leak checker quiet about the deliberate leak
}
