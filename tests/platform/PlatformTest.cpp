/*
 * Exercises the platform layer through its public functions: clock and sleep, thread ids,
 * executable path, last error, debug output and assertion reports. Timing checks use lower bounds
 * only, since a sleep may overrun. Debug output is read back through capture objects that nest by
 * scope. The assertion handler and the VELM_ASSERT variable outlive a test, so the last test puts
 * the default handler back and clears the variable.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace velm::platform;

TEST(Platform, TickCountAdvancesMonotonically) {
  const std::uint32_t a = tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Unsigned subtraction survives a counter wrap: from 0xFFFFFFF0 to 0x10 still gives 32.
  const std::int32_t diff = static_cast<std::int32_t>(tick_count() - a);
  EXPECT_GE(diff, 15);
}

TEST(Platform, ThreadIdsDifferPerThread) {
  const std::uint32_t mine = current_thread_id();
  std::uint32_t other = 0;
  std::thread([&] { other = current_thread_id(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(mine, other);
}

TEST(Platform, ExecutablePathNamesThisTest) {
  EXPECT_NE(executable_path().find("platform_tests"), std::string::npos);
}

TEST(Platform, LastErrorAndItsText) {
  set_last_error(EACCES);
  EXPECT_EQ(last_error(), EACCES);
  EXPECT_EQ(error_text(EACCES), std::strerror(EACCES));
  EXPECT_FALSE(error_text(ENOENT).empty());
}

TEST(Platform, SleepWaitsAtLeastTheTime) {
  const std::uint32_t a = tick_count();
  sleep_ms(15);
  EXPECT_GE(static_cast<std::int32_t>(tick_count() - a), 14);
  sleep_ms(0);
}

TEST(Platform, DebugOutputCaptureNestsAndRestores) {
  Debug_Output_Capture outer;
  debug_output("one ");
  {
    Debug_Output_Capture inner(true);
    debug_output("two");
    EXPECT_EQ(inner.text(), "two");
  }
  debug_output(nullptr);
  debug_output("three");
  // "two" appears here as well, so the inner capture, built with true, did not hide it from the
  // outer one. The null output added nothing.
  EXPECT_EQ(outer.text(), "one twothree");
  EXPECT_TRUE(outer.contains("twothree"));
}

TEST(Platform, DebugOutputFromManyThreads) {
  Debug_Output_Capture out;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int n = 0; n < 100; ++n) debug_output("x");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(out.text(), std::string(400, 'x'));
}

TEST(Platform, AssertHandlerIsPluggable) {
  struct Seen {
    std::string report;
  } seen;
  Assert_Handler previous = nullptr;
  // A lambda without captures converts to a plain function pointer, so its state travels through
  // ctx.
  set_assert_handler(
      [](const char* r, void* ctx) {
        static_cast<Seen*>(ctx)->report = r;
        return Assert_Answer::retry;
      },
      &seen, &previous);
  EXPECT_EQ(previous, &default_assert_handler);
  EXPECT_EQ(report_assertion("boom"), Assert_Answer::retry);
  EXPECT_EQ(seen.report, "boom");
  // A null handler brings back the default, which writes to stderr and takes its answer from
  // VELM_ASSERT.
  set_assert_handler(nullptr, nullptr);
  // Cleared first, because a value inherited from the shell would change the answer.
  unsetenv("VELM_ASSERT");
  testing::internal::CaptureStderr();
  EXPECT_EQ(report_assertion("logged"), Assert_Answer::ignore);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("logged"), std::string::npos);
  setenv("VELM_ASSERT", "abort", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(report_assertion("fatal"), Assert_Answer::abort);
  testing::internal::GetCapturedStderr();
  unsetenv("VELM_ASSERT");
}
