/*
 * Wraps the Linux services the library builds on: clocks, thread ids, paths, error codes and
 * sleeping, plus the routing of debug text and assertion reports. Both routes go through one
 * shared record of handler and context pairs, created on first use. Each report copies its pair
 * under a mutex and calls the handler after releasing it. Debug sinks are also covered by a shared
 * lock, so that replacing one waits for the calls still running; Debug_Output_Capture relies on
 * this to free its buffer.
 */
#include "platform/Platform.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

namespace velm::platform {

// Wraps to 0 after 2^32 ms, about 49.7 days; the unsigned difference of two ticks stays right
// across one wrap.
std::uint32_t tick_count() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

std::uint64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

int poll_timeout_ms(std::uint64_t deadline) {
  // UINT64_MAX means no deadline, and poll() takes -1 as an endless wait.
  if (deadline == UINT64_MAX) return -1;
  const std::uint64_t now = monotonic_ms();
  if (now >= deadline) return 0;
  const std::uint64_t left = deadline - now;
  // A longer wait is cut to INT_MAX, so a timeout doesn't prove that the deadline has passed; ask
  // again for the rest.
  return left > std::uint64_t(INT_MAX) ? INT_MAX : int(left);
}

std::uint32_t current_thread_id() {
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

std::string executable_path() {
  char buf[PATH_MAX];
  // readlink() adds no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

namespace {
// A directory that already exists is accepted only after a check. lstat() doesn't follow a
// symbolic link, so a link fails S_ISDIR, and the owner must be the current user. Mode 0755 & 0077
// leaves 0055, so the mode is then tightened to 0700.
bool make_private_dir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 0077) == 0 || ::chmod(dir.c_str(), 0700) == 0;
}
}  // namespace

std::string private_runtime_dir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // A relative or unset XDG_RUNTIME_DIR is ignored; user 1000 then gets /tmp/velm-1000. If the
  // chosen directory fails the check, the result is empty and the other place isn't tried.
  std::string base = (xdg && *xdg == '/') ? std::string(xdg) + "/velm" : "/tmp/velm-" + std::to_string(::getuid());
  return make_private_dir(base) ? base : std::string();
}

int last_error() { return errno; }

void set_last_error(int code) { errno = code; }

std::string error_text(int code) {
  char buf[256];
  buf[0] = 0;
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = ::strerror_r(code, buf, sizeof buf);
  return text ? std::string(text) : std::string();
}

void sleep_ms(std::uint32_t ms) {
  // Zero gives up the rest of the time slice without sleeping.
  if (ms == 0) {
    ::sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep() stores the remaining time back in ts, so a signal doesn't lengthen the total
  // sleep.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// ---- debugger output ----------------------------------------------------------------------------

namespace {

void stderr_sink(const char* text, void*) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

struct Sinks {
  std::mutex lock;
  // Held shared while a sink runs, exclusively while the sink is replaced: once a replacement
  // returns, no thread is still inside the sink it replaced, so its context may go.
  std::shared_mutex debug_use;
  Debug_Output_Sink debug_sink = stderr_sink;
  void* debug_context = nullptr;
  Assert_Handler assert_handler = default_assert_handler;
  void* assert_context = nullptr;
};

// Never destroyed: output may happen while static data of other modules is torn down. Kept in
// static storage rather than on the heap, so a library holding this code that is loaded and
// unloaded again leaves nothing behind.
Sinks& sinks() {
  alignas(Sinks) static unsigned char storage[sizeof(Sinks)];
  // The initialization of a local static runs once even when several threads arrive together.
  static Sinks* s = new (storage) Sinks;
  return *s;
}

}  // namespace

void debug_output(const char* text) {
  if (!text) return;
  Sinks& s = sinks();
  // Held until the sink returns, so a sink must not call set_debug_output_sink(), which would wait
  // for this very call.
  std::shared_lock<std::shared_mutex> use(s.debug_use);
  Debug_Output_Sink sink;
  void* context;
  {
    std::lock_guard<std::mutex> g(s.lock);
    sink = s.debug_sink;
    context = s.debug_context;
  }
  sink(text, context);
}

void set_debug_output_sink(Debug_Output_Sink sink, void* context, Debug_Output_Sink* previous,
                           void** previous_context) {
  Sinks& s = sinks();
  // Waits for running sinks to return. The two locks are taken in the same order as in
  // debug_output(), which rules out a deadlock between them.
  std::unique_lock<std::shared_mutex> use(s.debug_use);
  std::lock_guard<std::mutex> g(s.lock);
  if (previous) *previous = s.debug_sink;
  if (previous_context) *previous_context = s.debug_context;
  // A null sink restores stderr_sink, and the context is dropped with it.
  s.debug_sink = sink ? sink : stderr_sink;
  s.debug_context = sink ? context : nullptr;
}

struct Debug_Output_Capture::Impl {
  mutable std::mutex lock;
  std::string text;
  bool echo = false;
  Debug_Output_Sink previous = nullptr;
  void* previous_context = nullptr;
};

// The previous sink is written into impl_ while the exclusive lock is held, so sink() can't run
// before it is there. Nested captures must be destroyed in reverse order, since each one puts back
// what it found.
Debug_Output_Capture::Debug_Output_Capture(bool echo) : impl_(new Impl) {
  impl_->echo = echo;
  set_debug_output_sink(&Debug_Output_Capture::sink, impl_, &impl_->previous,
                        &impl_->previous_context);
}

Debug_Output_Capture::~Debug_Output_Capture() {
  // Must come before the delete: once it returns, no thread is still using impl_ through sink().
  set_debug_output_sink(impl_->previous, impl_->previous_context);
  delete impl_;
}

void Debug_Output_Capture::sink(const char* text, void* context) {
  Impl* impl = static_cast<Impl*>(context);
  {
    std::lock_guard<std::mutex> g(impl->lock);
    impl->text += text;
  }
  // Passed on after the lock is released, so a slow previous sink doesn't block text() or
  // contains().
  if (impl->echo && impl->previous) impl->previous(text, impl->previous_context);
}

std::string Debug_Output_Capture::text() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->text;
}

bool Debug_Output_Capture::contains(const std::string& piece) const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->text.find(piece) != std::string::npos;
}

void Debug_Output_Capture::clear() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->text.clear();
}

// ---- assertion reports --------------------------------------------------------------------------

Assert_Answer default_assert_handler(const char* report, void*) {
  std::fprintf(stderr, "---- Debug subsystem ----\n%s\n-------------------------\n", report);
  std::fflush(stderr);
  const char* mode = std::getenv("VELM_ASSERT");
  if (mode && std::strcmp(mode, "abort") == 0) return Assert_Answer::abort;
  return Assert_Answer::ignore;
}

// The handler runs without the lock, so it may itself print debug text or install another handler.
Assert_Answer report_assertion(const char* report) {
  Sinks& s = sinks();
  Assert_Handler handler;
  void* context;
  {
    std::lock_guard<std::mutex> g(s.lock);
    handler = s.assert_handler;
    context = s.assert_context;
  }
  return handler(report ? report : "", context);
}

// Unlike the debug sink, this doesn't wait for a handler that is still running, so the old context
// must outlive such calls.
void set_assert_handler(Assert_Handler handler, void* context, Assert_Handler* previous,
                        void** previous_context) {
  Sinks& s = sinks();
  std::lock_guard<std::mutex> g(s.lock);
  if (previous) *previous = s.assert_handler;
  if (previous_context) *previous_context = s.assert_context;
  s.assert_handler = handler ? handler : default_assert_handler;
  s.assert_context = handler ? context : nullptr;
}

// Stops in an attached debugger; with none attached and no SIGTRAP handler the process ends.
void debug_break() { ::raise(SIGTRAP); }

}  // namespace velm::platform
