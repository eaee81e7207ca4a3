/*
 * Checks how a failed assertion becomes a text report, which thread shows it and how the handler's
 * answer comes back to the caller. Most tests create an Answering, trigger a failure and then read
 * the report and thread it recorded. The handler, the stack hook and the debug flags outlive a
 * single test, so tests that set them also set them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Assert.h"

namespace {

// Its address is registered as the handler's context, so the object must stay in place while
// installed. The destructor unregisters it before that address goes stale.
struct Answering {
  velm::platform::Assert_Answer answer = velm::platform::Assert_Answer::ignore;
  std::string report;
  ESL_UINT32 thread = 0;
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    auto* self = static_cast<Answering*>(ctx);
    self->report = report;
    self->thread = ESL_OS::current_thread_id();
    return self->answer;
  }
  Answering() { velm::platform::set_assert_handler(&handler, this); }
  ~Answering() { velm::platform::set_assert_handler(nullptr, nullptr); }
};

// Writes no terminating zero, so the caller has to end the text itself. size may be at most 3000,
// the length of the source string.
void big_stack(char* buffer, std::size_t size) {
  std::string text(3000, 's');
  std::memcpy(buffer, text.data(), size);  // fills everything it was given
}

void short_stack(char* buffer, std::size_t size) { std::snprintf(buffer, size, "\n#0 frame"); }

}  // namespace

TEST(Assert, ReportNamesFileLineAndCondition) {
  Answering a;
  EXPECT_FALSE(ESL_assert_failed("src/x.cpp", 42, "p != 0"));
  EXPECT_EQ(a.report, "Assertion failed:\nfile 'src/x.cpp'\nline 42\nCondition: 'p != 0'");
  a.answer = velm::platform::Assert_Answer::retry;
  EXPECT_TRUE(ESL_assert_failed("f", 1, "c"));
  int evaluated = 0;
  a.answer = velm::platform::Assert_Answer::ignore;
  ESL_ASSERT(++evaluated == 1);  // holds: no report
  EXPECT_EQ(evaluated, 1);
  // Cleared so that the search below can only match a report from the next assertion.
  a.report.clear();
  ESL_ASSERT(evaluated == 2);
  EXPECT_NE(a.report.find("Condition: 'evaluated == 2'"), std::string::npos);
}

TEST(Assert, StackHookTextIsAppendedAndCut) {
  Answering a;
  ESL_set_stack_dump_hook(&short_stack);
  ESL_assert_failed("f", 1, "c");
  EXPECT_EQ(a.report, "Assertion failed:\nfile 'f'\nline 1\nCondition: 'c'\n#0 frame");
  ESL_set_stack_dump_hook(&big_stack);
  ESL_assert_failed("f", 1, "c");
  // The header takes 48 characters here, so 1999 of the hook's characters fit before the cut at
  // 2047.
  EXPECT_EQ(a.report.size(), 2047u);
  ESL_set_stack_dump_hook(nullptr);
}

TEST(Assert, MainThreadReportsAreShownFromAnotherThread) {
  Answering a;
  ESL_set_debug_flags(ESL_DEBUG_FLAG_REPORT_ON_THREAD);
  EXPECT_EQ(ESL_get_debug_flags(), 1u);
  const ESL_UINT32 me = ESL_OS::current_thread_id();
  ESL_assert_failed("f", 1, "c");
  EXPECT_NE(a.thread, me);
  EXPECT_NE(a.thread, 0u);
  ESL_UINT32 other = 0;
  // With the flag still set, a failure on this second thread is reported on that same thread. The
  // join comes first so that both values are complete when compared.
  std::thread([&] {
    other = ESL_OS::current_thread_id();
    ESL_assert_failed("f", 2, "c");
  }).join();
  EXPECT_EQ(a.thread, other);
  ESL_set_debug_flags(0);
  ESL_assert_failed("f", 3, "c");
  EXPECT_EQ(a.thread, me);
}

TEST(Assert, DebugPrintIsCutAt1023Characters) {
  velm::platform::Debug_Output_Capture out;
  ESL_debug_print("%s|%d\n", "x", 5);
  EXPECT_EQ(out.text(), "x|5\n");
  out.clear();
  const std::string big(1500, 'b');
  ESL_debug_print("%s", big.c_str());
  EXPECT_EQ(out.text(), std::string(1023, 'b'));
}

TEST(Assert, DumpStackNeedsAHook) {
  velm::platform::Debug_Output_Capture out;
  ESL_dump_stack();
  EXPECT_EQ(out.text(), "");
  ESL_set_stack_dump_hook(&short_stack);
  ESL_dump_stack();
  ESL_set_stack_dump_hook(nullptr);
  EXPECT_EQ(out.text(), "\n#0 frame");
}

TEST(AssertDeathTest, AbortAnswerEndsTheProcess) {
  // The threadsafe style runs the statement in a freshly started child process, so the setenv
  // below does not reach the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("VELM_ASSERT", "abort", 1);
        ESL_assert_failed("f", 7, "fatal");
      },
      "Condition: 'fatal'");
}

TEST(Assert, DefaultHandlerIgnoresAndLogs) {
  // Removes a setting inherited from the shell, which could otherwise change the default answer.
  unsetenv("VELM_ASSERT");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ESL_assert_failed("f", 9, "logged"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Condition: 'logged'"), std::string::npos);
}
