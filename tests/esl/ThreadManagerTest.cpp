// The thread manager's own life cycle, outside the object manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread.h"
#include "esl/ESL_Thread_Manager.h"
#include "platform/Platform.h"

namespace {

// Collects assertion reports while it is in scope and puts the previous handler back afterwards,
// so captures have to be nested. The mutex is needed because a report can come from a thread other
// than the test's.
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

 private:
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    auto* self = static_cast<Assert_Capture*>(ctx);
    std::lock_guard<std::mutex> g(self->mutex_);
    self->reports_.emplace_back(report);
    // Answering "ignore" lets the code after the failed assertion run on, which the tests here
    // depend on.
    return velm::platform::Assert_Answer::ignore;
  }
  std::mutex mutex_;
  std::vector<std::string> reports_;
  velm::platform::Assert_Handler prev_ = nullptr;
  void* prev_ctx_ = nullptr;
};

class Waiting_Thread : public ESL_Thread {
 public:
  Waiting_Thread() : ESL_Thread("waiter") {}

 protected:
  // The flag decides when to leave; the event only shortens the sleep. A time-out after 1000 ms
  // just leads to another look at the flag.
  void execute() override {
    while (!stop_requested()) stop_event().wait(1000);
  }
};

}  // namespace

TEST(ThreadManagerLifecycle, StartAndStopMessages) {
  // The manager is one per process, so each test has to destroy the one it created before the next
  // test starts.
  ASSERT_FALSE(ESL_Thread_Manager::exists());
  velm::platform::Debug_Output_Capture out;
  ESL_Thread_Manager::create();
  ASSERT_TRUE(ESL_Thread_Manager::exists());
  char expected[96];
  std::snprintf(expected, sizeof(expected), "ESL_Thread_Manager has been started, main tid = 0x%x!\n",
                velm::platform::current_thread_id());
  EXPECT_TRUE(out.contains(expected)) << out.text();
  EXPECT_EQ(ESL_Thread_Manager::instance().main_thread_id(), velm::platform::current_thread_id());

  {
    Assert_Capture asserts;
    // The second create is reported and adds no further manager: a single destroy below is enough.
    ESL_Thread_Manager::create();
    EXPECT_TRUE(asserts.saw("!instance_"));
  }
  ESL_Thread_Manager::shutdown_hook();
  ESL_Thread_Manager::destroy();
  EXPECT_FALSE(ESL_Thread_Manager::exists());
  EXPECT_TRUE(out.contains("ESL_Thread_Manager is stopping...\n"));
  EXPECT_TRUE(out.contains("ESL_Thread_Manager has been shut down\n"));
}

TEST(ThreadManagerLifecycle, DestroyWhileAThreadRunsIsReportedAndGoesOn) {
  ESL_Thread_Manager::create();
  Waiting_Thread t;
  t.start();
  // Wait until it registered.
  for (int i = 0; i < 10000 && ESL_Thread_Manager::instance().thread_count() == 0; ++i)
    velm::platform::sleep_ms(1);
  // The thread registers itself some time after start() has returned, hence the polling before
  // this check.
  ASSERT_EQ(ESL_Thread_Manager::instance().thread_count(), 1);
  // Stays installed until after stop_and_wait, because the ending thread raises the second report.
  Assert_Capture asserts;
  ESL_Thread_Manager::destroy();
  EXPECT_TRUE(asserts.saw("thread_count_ == 0"));
  EXPECT_FALSE(ESL_Thread_Manager::exists());
  t.stop_and_wait();  // its end finds no manager: reported, and the thread still stops
  EXPECT_TRUE(t.stopped());
  EXPECT_TRUE(asserts.saw("instance_"));
}

TEST(ThreadManagerLifecycle, CanBeCreatedAgain) {
  ESL_Thread_Manager::create();
  Waiting_Thread t;
  t.start();
  t.stop_and_wait();
  // Checked without polling: the thread has left the registry by the time stop_and_wait returns.
  EXPECT_EQ(ESL_Thread_Manager::instance().thread_count(), 0);
  ESL_Thread_Manager::destroy();
}
