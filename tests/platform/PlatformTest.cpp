#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velm::platform;

TEST(Platform, TickCountAdvancesMonotonically) {
  const std::uint32_t a = tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
