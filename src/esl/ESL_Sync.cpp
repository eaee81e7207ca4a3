#include "esl/ESL_Sync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/Platform.h"

// ---- spin lock ----------------------------------------------------------------------------------

void ESL_Spin_Lock::acquire() {
  const ESL_INT32 w = word_.load(std::memory_order_relaxed);
  ESL_ASSERT_TEXT(w == 0 || w == 1, "!__ || __ == 1");
  while (word_.exchange(1, std::memory_order_acquire) == 1) velm::platform::sleep_ms(0);
}

// ---- kernel objects -----------------------------------------------------------------------------

namespace {

bool readable_now(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Reads the eventfd counter; false when it was 0.
bool read_counter(int fd) {
  ESL_UINT64 v = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &v, sizeof v);
    if (n == static_cast<ssize_t>(sizeof v)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool add_counter(int fd, ESL_UINT64 v) {
  for (;;) {
    const ssize_t n = ::write(fd, &v, sizeof v);
    if (n == static_cast<ssize_t>(sizeof v)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

ESL_Win32_Kernel_Object::~ESL_Win32_Kernel_Object() { close(); }

void ESL_Win32_Kernel_Object::close() {
  if (handle_ != 0 && handle_ != -1) ::close(handle_);
  handle_ = -1;
}

bool ESL_Win32_Kernel_Object::take_signal() {
  if (!readable_now(handle_)) return false;
  observe();
  return true;
}

ESL_Event::ESL_Event(bool manual_reset, const char* /*name*/) : manual_reset_(manual_reset) {
  handle_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ESL_ASSERT_TEXT(handle_ != -1, "::CreateEvent(0, manual_reset, 0, name)");
}

void ESL_Event::set() {
  publish();
  ESL_ASSERT_TEXT(add_counter(handle_, 1), "::SetEvent(handle_)");
}

void ESL_Event::reset() {
  ESL_UINT64 v;
  const ssize_t n = ::read(handle_, &v, sizeof v);
  ESL_ASSERT_TEXT(n == static_cast<ssize_t>(sizeof v) || errno == EAGAIN, "::ResetEvent(handle_)");
}

int ESL_Event::wait(ESL_UINT32 timeout) {
  ESL_ASSERT_TEXT(ESL_WaitFor(*this, timeout) != ESL_WAIT_FAILED,
                  "::WaitForSingleObject(handle_, timeout) != (DWORD)0xFFFFFFFF");
  return 0;
}

bool ESL_Event::take_signal() {
  if (manual_reset_) return ESL_Win32_Kernel_Object::take_signal();
  if (!read_counter(handle_)) return false;
  observe();
  return true;
}

ESL_Semaphore::ESL_Semaphore(ESL_INT32 max_count, ESL_INT32 initial_count, const char* /*name*/)
    : max_count_(max_count) {
  handle_ = ::eventfd(initial_count > 0 ? static_cast<unsigned>(initial_count) : 0u,
                      EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
  ESL_ASSERT_TEXT(handle_ != -1, "::CreateSemaphore(0, initial_count, max_count, name)");
}

void ESL_Semaphore::acquire() {
  ESL_ASSERT_TEXT(ESL_WaitFor(*this, ESL_INFINITE) == ESL_WAIT_OBJECT_0,
                  "::WaitForSingleObject(handle_, 0xFFFFFFFF) == ((((DWORD )0x00000000L) ) + 0 )");
}

void ESL_Semaphore::release(ESL_INT32 release_count) {
  publish();
  ESL_ASSERT_TEXT(release_count > 0 && release_count <= max_count_ &&
                      add_counter(handle_, static_cast<ESL_UINT64>(release_count)),
                  "::ReleaseSemaphore(handle_, release_count, 0)");
}

bool ESL_Semaphore::take_signal() {
  if (!read_counter(handle_)) return false;
  observe();
  return true;
}

namespace {

// Gives back a signal taken by a wait-all that could not take every object.
void give_back(ESL_Win32_Kernel_Object* o) {
  if (auto* e = dynamic_cast<ESL_Event*>(o)) {
    if (!e->manual_reset()) e->set();
  } else if (auto* s = dynamic_cast<ESL_Semaphore*>(o)) {
    s->release(1);
  }
}

int remaining_ms(bool limited, ESL_UINT32 start, ESL_UINT32 ms) {
  if (!limited) return -1;
  const ESL_UINT32 spent = velm::platform::tick_count() - start;
  if (spent >= ms) return 0;
  const ESL_UINT32 left = ms - spent;
  return left > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(left);
}

}  // namespace

ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object* const* objects, unsigned count, ESL_UINT32 ms,
                       bool wait_all) {
  if (!objects || count == 0 || count > 64) return ESL_WAIT_FAILED;
  pollfd fds[64];
  for (unsigned i = 0; i < count; ++i) {
    if (!objects[i] || objects[i]->handle() < 0) return ESL_WAIT_FAILED;
    fds[i] = pollfd{objects[i]->handle(), POLLIN, 0};
  }
  const bool limited = ms != ESL_INFINITE;
  const ESL_UINT32 start = velm::platform::tick_count();
  for (;;) {
    const int timeout = remaining_ms(limited, start, ms);
    for (unsigned i = 0; i < count; ++i) fds[i].revents = 0;
    const int rc = ::poll(fds, count, timeout);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return ESL_WAIT_FAILED;
    }
    for (unsigned i = 0; i < count; ++i)
      if (fds[i].revents & (POLLNVAL | POLLERR)) return ESL_WAIT_FAILED;
    if (!wait_all) {
      for (unsigned i = 0; i < count; ++i)
        if ((fds[i].revents & POLLIN) && objects[i]->take_signal()) return ESL_WAIT_OBJECT_0 + i;
    } else if (static_cast<unsigned>(rc) == count) {
      unsigned taken = 0;
      while (taken < count && objects[taken]->take_signal()) ++taken;
      if (taken == count) return ESL_WAIT_OBJECT_0;
      while (taken > 0) give_back(objects[--taken]);
    } else if (rc > 0 && timeout != 0) {
      // Not all signalled yet: wait a little for the others without spinning hard.
      velm::platform::sleep_ms(1);
      continue;
    }
    if (timeout == 0) return ESL_WAIT_TIMEOUT;
  }
}

ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o, ESL_UINT32 ms) {
  ESL_Win32_Kernel_Object* objects[1] = {&o};
  return ESL_WaitFor(objects, 1, ms, false);
}

ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2, ESL_UINT32 ms,
                       bool wait_all) {
  ESL_Win32_Kernel_Object* objects[2] = {&o1, &o2};
  return ESL_WaitFor(objects, 2, ms, wait_all);
}

ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2,
                       ESL_Win32_Kernel_Object& o3, ESL_UINT32 ms, bool wait_all) {
  ESL_Win32_Kernel_Object* objects[3] = {&o1, &o2, &o3};
  return ESL_WaitFor(objects, 3, ms, wait_all);
}

ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2,
                       ESL_Win32_Kernel_Object& o3, ESL_Win32_Kernel_Object& o4, ESL_UINT32 ms,
                       bool wait_all) {
  ESL_Win32_Kernel_Object* objects[4] = {&o1, &o2, &o3, &o4};
  return ESL_WaitFor(objects, 4, ms, wait_all);
}

// ---- condition ----------------------------------------------------------------------------------

void ESL_Condition_Waiter::wake() {
  std::lock_guard<std::mutex> g(mutex_);
  woken_ = true;
  cv_.notify_one();
}

void ESL_Condition_Waiter::wait(ESL_UINT32 ms) {
  std::unique_lock<std::mutex> l(mutex_);
  if (ms == ESL_INFINITE) {
    cv_.wait(l, [this] { return woken_; });
  } else {
    cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return woken_; });
  }
}

ESL_Condition::~ESL_Condition() {
  std::lock_guard<std::mutex> g(waiters_lock_);
  ESL_ASSERT(waiters_.empty());
}

int ESL_Condition::wait() { return wait_ms(false, ESL_INFINITE); }

int ESL_Condition::wait(const ESL_Time_Value* deadline) {
  return deadline ? wait(*deadline) : wait();
}

int ESL_Condition::wait(const ESL_Time_Value& deadline) {
  const ESL_Time_Value now = ESL_Time_Value::now();
  const ESL_INT64 s = deadline.sec_ - now.sec_;
  ESL_INT64 wait_time = 0;
  if (s >= 0) {
    const ESL_INT64 m = (static_cast<ESL_INT64>(deadline.nsec_) - now.nsec_) / 1000000;
    if (m > 0 || s > 0) wait_time = s * 1000 + m;
    if (wait_time < 0) wait_time = 0;
  }
  if (wait_time >= static_cast<ESL_INT64>(ESL_INFINITE)) wait_time = ESL_INFINITE - 1;
  return wait_ms(true, static_cast<ESL_UINT32>(wait_time));
}

int ESL_Condition::wait_ms(bool limited, ESL_UINT32 ms) {
  ESL_Condition_Waiter waiter;
  {
    std::lock_guard<std::mutex> g(waiters_lock_);
    waiters_.push_back(&waiter);
  }
  lock_.release();
  waiter.wait(limited ? ms : ESL_INFINITE);
  {
    // Also makes sure a signaller is done with the record before it goes away.
    std::lock_guard<std::mutex> g(waiters_lock_);
    if (!waiter.signalled_) ESL_List<ESL_Condition_Waiter>::unlink(&waiter);
  }
  lock_.acquire();
  return waiter.signalled_ ? 0 : ESL_CONDITION_TIMEOUT;
}

void ESL_Condition::signal() {
  std::lock_guard<std::mutex> g(waiters_lock_);
  if (ESL_Condition_Waiter* w = waiters_.first()) {
    ESL_List<ESL_Condition_Waiter>::unlink(w);
    w->signalled_ = true;
    w->wake();
  }
}

void ESL_Condition::broadcast() {
  std::lock_guard<std::mutex> g(waiters_lock_);
  while (ESL_Condition_Waiter* w = waiters_.first()) {
    ESL_List<ESL_Condition_Waiter>::unlink(w);
    w->signalled_ = true;
    w->wake();
  }
}

// ---- reader/writer lock -------------------------------------------------------------------------

ESL_RW_Lock::~ESL_RW_Lock() {
  ESL_ASSERT(readers_ == 0);
  ESL_ASSERT(readers_waiting_ == 0);
  ESL_ASSERT(upgraders_waiting_ == 0);
  ESL_ASSERT(writer_ == 0);
  ESL_ASSERT(writer_reqursion_ == 0);
  ESL_ASSERT(writers_waiting_ == 0);
}

void ESL_RW_Lock::acquire_read() {
  const ESL_UINT32 self = ESL_OS::current_thread_id();
  std::unique_lock<std::mutex> l(mutex_);
  ESL_ASSERT(writer_ != ESL_OS::current_thread_id());
  (void)self;
  ++readers_waiting_;
  while (writers_waiting_ || upgraders_waiting_ || writer_) {
    reader_gate_ = false;
    while (!reader_gate_) reader_cv_.wait(l);
  }
  --readers_waiting_;
  ++readers_;
}

void ESL_RW_Lock::acquire_write() {
  const ESL_UINT32 self = ESL_OS::current_thread_id();
  std::unique_lock<std::mutex> l(mutex_);
  if (writer_ != self) {
    ++writers_waiting_;
    while (readers_ || upgraders_waiting_ || writer_) {
      while (writer_tokens_ == 0) writer_cv_.wait(l);
      --writer_tokens_;
    }
    --writers_waiting_;
    writer_ = self;
  }
  ++writer_reqursion_;
  reader_gate_ = false;
}

void ESL_RW_Lock::upgrade() {
  const ESL_UINT32 self = ESL_OS::current_thread_id();
  std::unique_lock<std::mutex> l(mutex_);
  if (writer_ == self) return;
  ESL_ASSERT(readers_ > 0);
  if (readers_ > 0) --readers_;
  ++upgraders_waiting_;
  while (readers_ || writer_) {
    while (upgrader_tokens_ == 0) upgrader_cv_.wait(l);
    --upgrader_tokens_;
  }
  --upgraders_waiting_;
  writer_ = self;
  ++writer_reqursion_;
  reader_gate_ = false;
}

void ESL_RW_Lock::release() {
  const ESL_UINT32 self = ESL_OS::current_thread_id();
  std::unique_lock<std::mutex> l(mutex_);
  if (writer_ != 0) {
    ESL_ASSERT(writer_ == ESL_OS::current_thread_id());
    (void)self;
    ESL_ASSERT(writer_reqursion_ > 0);
    if (writer_reqursion_ > 0) --writer_reqursion_;
    if (writer_reqursion_ == 0) {
      writer_ = 0;
      hand_on();
    }
  } else {
    ESL_ASSERT(readers_ > 0);
    if (readers_ > 0) --readers_;
    if (readers_ == 0) hand_on();
  }
}

void ESL_RW_Lock::hand_on() {
  if (upgraders_waiting_) {
    ++upgrader_tokens_;
    upgrader_cv_.notify_one();
  } else if (writers_waiting_) {
    ++writer_tokens_;
    writer_cv_.notify_one();
  } else {
    reader_gate_ = true;
    reader_cv_.notify_all();
  }
}

void ESL_Sync_startup() {}
void ESL_Sync_shutdown() {}
