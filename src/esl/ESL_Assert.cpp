/*
 * Turns failed checks, debug text and stack descriptions into calls of the platform layer. The
 * flags, the main thread's id and the stack hook are atomics, so the functions share them without
 * a lock. A failed check formats its report, lets the hook append the stack and shows the result;
 * the answer then becomes an abort, a true result that makes ESL_ASSERT break, or false to go on.
 */
#include "esl/ESL_Assert.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "esl/ESL_Format.h"
#include "platform/Platform.h"

namespace {

std::atomic<ESL_UINT32> debug_flags{0};
std::atomic<ESL_UINT32> main_thread_id{0};
std::atomic<ESL_Stack_Dump_Hook> stack_dump_hook{nullptr};

constexpr std::size_t REPORT_SIZE = 2048;

}  // namespace

namespace ESL_OS {
ESL_UINT32 current_thread_id() { return velm::platform::current_thread_id(); }
}  // namespace ESL_OS

bool ESL_assert_failed(const char* file, int line, const char* condition) {
  char buffer[REPORT_SIZE];
  ESL_snprintf(buffer, sizeof buffer, "Assertion failed:\nfile '%s'\nline %d\nCondition: '%s'",
               file ? file : "", line, condition ? condition : "");
  if (ESL_Stack_Dump_Hook hook = stack_dump_hook.load(std::memory_order_acquire)) {
    // The hook writes behind the report text and is told only the space that is left.
    const std::size_t used = std::strlen(buffer);
    if (used < REPORT_SIZE) hook(buffer + used, REPORT_SIZE - used);
    buffer[REPORT_SIZE - 1] = 0;
  }

  using velm::platform::Assert_Answer;
  Assert_Answer answer = Assert_Answer::ignore;
  bool shown = false;
  if ((debug_flags.load(std::memory_order_acquire) & ESL_DEBUG_FLAG_REPORT_ON_THREAD) &&
      main_thread_id.load(std::memory_order_acquire) == ESL_OS::current_thread_id()) {
    try {
      std::thread t([&] { answer = velm::platform::report_assertion(buffer); });
      // The other thread writes answer through a reference, so the join must come before answer is
      // read.
      t.join();
      shown = true;
    } catch (...) {
      // Could not start the thread: show it here.
    }
  }
  if (!shown) answer = velm::platform::report_assertion(buffer);

  switch (answer) {
    case Assert_Answer::abort:
      std::abort();
    case Assert_Answer::retry:
      return true;
    default:
      return false;
  }
}

void ESL_debug_break() { velm::platform::debug_break(); }

void ESL_debug_print(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  ESL_vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  velm::platform::debug_output(buffer);
}

void ESL_set_debug_flags(ESL_UINT32 flags) {
  // The id is stored before the flag, so a thread that sees the bit also sees the id that goes
  // with it.
  if (flags & ESL_DEBUG_FLAG_REPORT_ON_THREAD)
    main_thread_id.store(ESL_OS::current_thread_id(), std::memory_order_release);
  debug_flags.store(flags, std::memory_order_release);
}

ESL_UINT32 ESL_get_debug_flags() { return debug_flags.load(std::memory_order_acquire); }

void ESL_set_stack_dump_hook(ESL_Stack_Dump_Hook hook) {
  stack_dump_hook.store(hook, std::memory_order_release);
}

void ESL_dump_stack() {
  ESL_Stack_Dump_Hook hook = stack_dump_hook.load(std::memory_order_acquire);
  if (!hook) return;
  // One byte more than the hook is told of, so the terminator has a place behind a full 2048
  // bytes.
  char buffer[2048 + 1];
  buffer[0] = 0;
  hook(buffer, 2048);
  buffer[2048] = 0;
  velm::platform::debug_output(buffer);
}
