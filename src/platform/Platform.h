// POSIX stand-ins for the host facilities the base library needs.
#pragma once

#include <cstdint>
#include <string>

namespace velm::platform {

// Monotonic milliseconds as a wrapping 32-bit count; compare two ticks by their signed difference.
std::uint32_t tick_count();

// Monotonic milliseconds as a 64-bit count.
std::uint64_t monotonic_ms();

// Milliseconds for poll() until the monotonic deadline; UINT64_MAX waits for ever (-1).
int poll_timeout_ms(std::uint64_t deadline);

// Kernel id of the calling thread.
std::uint32_t current_thread_id();

// Absolute path of the running executable ("" when it cannot be read).
std::string executable_path();

// The user's private folder for local meeting points: $XDG_RUNTIME_DIR/velm, else
// /tmp/velm-<uid>; created 0700 when missing. "" when it exists as something else, with another
// owner, or cannot be made private.
std::string private_runtime_dir();

// ---- last error ---------------------------------------------------------------------------------

// The calling thread's last system error (errno) and its text (no line end).
int last_error();
void set_last_error(int code);
std::string error_text(int code);

// ---- sleeping -----------------------------------------------------------------------------------

// Sleeps for ms milliseconds; 0 yields the processor.
void sleep_ms(std::uint32_t ms);

// ---- debugger output ----------------------------------------------------------------------------

// Where the library's debugger output goes. The default sink writes the text to stderr unchanged.
using Debug_Output_Sink = void (*)(const char* text, void* context);

// Writes one piece of text to the current sink (null is ignored). Thread-safe.
void debug_output(const char* text);

// Installs a sink (null restores stderr); returns the previous one and its context. Waits for
// outputs still running in the sink it replaces; a sink must not replace the sink itself.
void set_debug_output_sink(Debug_Output_Sink sink, void* context,
                           Debug_Output_Sink* previous = nullptr, void** previous_context = nullptr);

// Collects the debugger output while it lives (for tests); the previous sink is restored at the
// end. Text is also passed on to the previous sink when echo is set.
class Debug_Output_Capture {
 public:
  explicit Debug_Output_Capture(bool echo = false);
  ~Debug_Output_Capture();
  Debug_Output_Capture(const Debug_Output_Capture&) = delete;
  Debug_Output_Capture& operator=(const Debug_Output_Capture&) = delete;

  std::string text() const;  // everything captured so far
  bool contains(const std::string& piece) const;
  void clear();

 private:
  static void sink(const char* text, void* context);
  struct Impl;
  Impl* impl_;
};

// ---- assertion reports --------------------------------------------------------------------------

enum class Assert_Answer { abort, retry, ignore };

// Shows (or records) one assertion report and returns the user's answer. "retry" means the caller
// breaks into the debugger.
using Assert_Handler = Assert_Answer (*)(const char* report, void* context);

// The default handler writes the report to stderr and answers "ignore", or "abort" when the
// environment variable VELM_ASSERT is "abort". It never answers "retry".
Assert_Answer default_assert_handler(const char* report, void* context);

// Runs the current handler. Thread-safe.
Assert_Answer report_assertion(const char* report);

// Installs a handler (null restores the default); returns the previous one and its context.
void set_assert_handler(Assert_Handler handler, void* context, Assert_Handler* previous = nullptr,
                        void** previous_context = nullptr);

// Raises a breakpoint trap.
void debug_break();

}  // namespace velm::platform
