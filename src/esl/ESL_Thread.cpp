// Threads with a stop protocol, and thread-specific storage adaptors.
#include "esl/ESL_Thread.h"

#include <limits.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "esl/ESL_Assert.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Thread_Manager.h"
#include "platform/Platform.h"

namespace {

// Sanitizer builds need far more stack than the bare minimum.
constexpr std::size_t kMinStackSize = 64 * 1024;

// A thread priority is relative to the process: 0 normal, -1/-2 below, 1/2 above, -15 idle and 15
// time-critical. Each step is five nice values from the process's own, within the nice range.
int nice_for_priority(int priority) {
  // getpriority() can return -1 as a valid nice value, so errno is cleared first and decides
  // whether the call failed. The base is read from the process id and not from the target thread,
  // so repeated calls don't add up: priority 1 set twice on base 0 stays at -5.
  errno = 0;
  int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (base == -1 && errno != 0) base = 0;
  // The 40 exceeds the width of the nice range, so the two extremes reach its ends from any base.
  // Base 10 with priority 2 gives 0; base 0 with priority -15 gives 40, clamped to 19.
  const long offset = priority <= -15 ? 40L : priority >= 15 ? -40L : -5L * priority;
  return static_cast<int>(std::clamp(base + offset, -20L, 19L));
}

// Applies the priority to the OS thread; false when the system refuses (raising it needs the
// right to do so).
bool apply_priority(std::uint32_t tid, int priority) {
  // Linux keeps a nice value per thread, so passing a thread id here changes that thread alone.
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_for_priority(priority)) == 0;
}

}  // namespace

// ---- ESL_Thread -------------------------------------------------------------------------------

ESL_Thread::ESL_Thread(const char* name, int priority, std::uint32_t stack_size)
    : priority_(priority) {
  ESL_strncpy(name_, name ? name : "", name_size);

  int err = 0;
  // The counter starts at 0, so the handle is not readable until thread_proc() writes to it at the
  // very end.
  handle_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (handle_ < 0) {
    err = errno;
  } else {
    pthread_attr_t attr;
    err = pthread_attr_init(&attr);
    if (err == 0) {
      if (stack_size > 0) {
        // A stack_size of 16384 is raised to at least 65536; 0 skips this block and keeps the
        // system's default size.
        std::size_t size = std::max<std::size_t>({stack_size, kMinStackSize,
                                                  static_cast<std::size_t>(PTHREAD_STACK_MIN)});
        err = pthread_attr_setstacksize(&attr, size);
      }
      // The thread gets this while the subclass is not yet constructed. The start gate in
      // thread_proc() holds it back, so the virtual execute() isn't reached before the object is
      // complete.
      if (err == 0) err = pthread_create(&thread_, &attr, &ESL_Thread::thread_proc, this);
      pthread_attr_destroy(&attr);
    }
  }
  // A throw from the constructor skips ~ESL_Thread(), so nothing tries to join a thread that was
  // never created.
  if (err != 0) {
    velm::platform::set_last_error(err);
    ESL_Win32_Error e("Failed to create ESL_Thread, name = '%s', stack_size = %u, errno = %d\n",
                      name_, stack_size, err);
    ESL_debug_print("%s", e.what());
    throw e;  // the kernel object's destructor closes the handle
  }

  // The new thread reports its id, then waits at the start gate (suspended).
  std::unique_lock<std::mutex> guard(lock_);
  // Once this returns, id_ no longer changes, which is why id() can read it without the lock.
  gate_.wait(guard, [this] { return id_ != 0; });
  if (!apply_priority(id_, priority_))
    ESL_debug_print("ESL_Thread.0x%x (%s), priority %d refused, errno = %d\n", id_, name_, priority_,
                    errno);
}

// The scope below must release lock_ before the join, because a thread at the start gate needs the
// lock to leave it. The join also comes before the members and the handle go away, so a thread
// still finishing thread_proc() can use them. A self-deleting thread runs this itself and can't
// join itself, so it detaches.
ESL_Thread::~ESL_Thread() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    ESL_ASSERT_TEXT(state_ == ts_waiting || state_ == ts_stopped,
                    "state_ == ts_waiting || state_ == ts_stopped");
    if (!resumed_) {
      abandoned_ = true;  // the thread never runs execute()
      gate_.notify_all();
    }
  }
  if (pthread_equal(thread_, pthread_self())) {
    pthread_detach(thread_);  // self-deleting thread
  } else {
    pthread_join(thread_, nullptr);
  }
}

// Runs the whole life of the thread: report the id, wait at the gate, register, execute(), mark as
// stopped, unregister, store the exit code, then either delete the object or signal its handle.
void* ESL_Thread::thread_proc(void* arg) {
  auto* self = static_cast<ESL_Thread*>(arg);
  {
    std::unique_lock<std::mutex> guard(self->lock_);
    self->id_ = ESL_OS::current_thread_id();
    self->gate_.notify_all();
    self->gate_.wait(guard, [self] { return self->resumed_ || self->abandoned_; });
    // An abandoned thread leaves before it registers, so there is nothing to unregister; the
    // destructor is waiting in its join.
    if (!self->resumed_) return nullptr;
  }
  {
    // Linux accepts thread names of at most 15 characters plus the terminator and refuses longer
    // ones, while name_ has room for 20 bytes.
    char short_name[16];
    ESL_strncpy(short_name, self->name_, sizeof(short_name));
    pthread_setname_np(pthread_self(), short_name);
  }

  // Must run on the new thread itself, since registration fills thread-specific values of the
  // caller.
  if (ESL_Thread_Manager::exists()) {
    ESL_Thread_Manager::instance().register_thread(self);
  } else {
    ESL_ASSERT_TEXT(false, "instance_");
  }

  std::uint32_t code = 0;
  // An exception that left the thread procedure would terminate the process; here it only becomes
  // the exit code.
  try {
    self->execute();
  } catch (...) {
    ESL_debug_print("ESL_Thread.0x%x (%s), unexpected exception in execute()\n", self->id_,
                    self->name_);
    code = exit_code_exception;
  }

  {
    // From here stopped() is true, although the detach hooks below have yet to run and exit_code_
    // is not stored. Only the signalled handle tells that both are done.
    std::lock_guard<std::mutex> guard(self->lock_);
    self->state_ = ts_stopped;
  }

  if (ESL_Thread_Manager::exists()) {
    ESL_Thread_Manager::instance().unregister_thread(self);
  } else {
    ESL_ASSERT_TEXT(false, "instance_");
  }

  bool self_delete;
  int fd;
  {
    // request_stop_locked() drops the lock around its hook, so a self-deleting thread must wait
    // until no request is still inside the object.
    std::unique_lock<std::mutex> guard(self->lock_);
    fd = self->handle_;  // read under the lock the owner takes once the thread has ended
    self_delete = self->auto_delete_;
    if (self_delete)
      self->gate_.wait(guard, [self] { return self->stop_requests_in_progress_ == 0; });
    if (self_delete && code != exit_code_exception) code = exit_code_auto_deleted;
    self->exit_code_ = code;
    self->finished_ = true;
  }
  if (self_delete) {
    // The guard's scope has ended by now, as lock_ is a member and must not be held when it is
    // destroyed.
    delete self;
    return nullptr;
  }
  // Signal the end; the owner may delete the object from here on.
  const std::uint64_t one = 1;
  // Adds 1 to the eventfd counter, which makes the handle readable. Only local variables are used
  // from here.
  ssize_t rc;
  do {
    rc = ::write(fd, &one, sizeof(one));
  } while (rc < 0 && errno == EINTR);
  return nullptr;
}

// Leaves the eventfd unread: a read would reset the counter to 0 and make later waits block.
bool ESL_Thread::take_signal() { return true; }  // stays signalled once the thread has ended

// The caller holds lock_. gate_ serves three different waits (id reported, gate opened, stop
// requests gone), so each change wakes all waiters and their predicates sort it out.
void ESL_Thread::resume_locked() {
  resumed_ = true;
  gate_.notify_all();
}

// The lock is held until the return, so the thread can't pass the gate before state_ is
// ts_running.
void ESL_Thread::start() {
  std::lock_guard<std::mutex> guard(lock_);
  ESL_ASSERT_TEXT(state_ == ts_waiting, "state_ == ts_waiting");
  if (state_ != ts_waiting) return;
  resume_locked();
  state_ = ts_running;
}

// Needs guard to hold lock_ and returns with it held, but releases it around signal_stop_hook(),
// so the hook may call methods that lock, such as state(). A thread that was never started is
// released first and still enters execute(), with the stop already requested. Only the first
// request acts; later ones change nothing.
void ESL_Thread::request_stop_locked(std::unique_lock<std::mutex>& guard) {
  switch (state_) {
    case ts_waiting:
      resume_locked();
      state_ = ts_running;
      [[fallthrough]];
    case ts_running:
      state_ = ts_stop_requested;
      stop_event_.set();
      // A self-deleting thread may end now; it waits for this request to leave the object.
      ++stop_requests_in_progress_;
      guard.unlock();
      signal_stop_hook();
      guard.lock();
      if (--stop_requests_in_progress_ == 0) gate_.notify_all();
      break;
    case ts_stop_requested:
    case ts_stopped:
      break;
    default:
      ESL_ASSERT_TEXT(false, "0");
  }
}

void ESL_Thread::request_stop() {
  std::unique_lock<std::mutex> guard(lock_);
  request_stop_locked(guard);
}

// Waits on the handle and doesn't join, because a thread can be joined only once and the
// destructor does that.
void ESL_Thread::wait_for_end() {
  ESL_ASSERT_TEXT(ESL_WaitFor(*this, ESL_INFINITE) == ESL_WAIT_OBJECT_0,
                  "ESL_WaitFor(*this) == ((((DWORD )0x00000000L) ) + 0 )");
  std::lock_guard<std::mutex> guard(lock_);  // orders the thread's last writes before ours
}

void ESL_Thread::stop_and_wait() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    ESL_ASSERT_TEXT(!auto_delete_ && (state_ != ts_waiting),
                    "!auto_delete_ && (state_ != ts_waiting)");
    if (auto_delete_) return;  // the object may vanish at any moment
    // The lock must be gone before the wait below, since the thread takes it to finish.
    request_stop_locked(guard);
  }
  wait_for_end();
}

void ESL_Thread::wait() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ESL_ASSERT_TEXT(!auto_delete_ && (state_ != ts_waiting),
                    "!auto_delete_ && (state_ != ts_waiting)");
    if (auto_delete_ || state_ == ts_waiting) return;  // would never end
  }
  wait_for_end();
}

void ESL_Thread::stop_wait_and_delete() {
  stop_and_wait();
  delete this;
}

// The object must come from new, and the caller must not use it afterwards. The flag is set under
// the same lock as the request, so a thread ended by this request finds it when it chooses between
// deletion and signalling.
void ESL_Thread::auto_delete() {
  std::unique_lock<std::mutex> guard(lock_);
  if (state_ != ts_running) {
    ESL_ASSERT_TEXT(state_ == ts_running || ESL_OS::current_thread_id() == id_,
                    "state_ == ts_running || ESL_OS::current_thread_id() == id_");
  }
  auto_delete_ = true;
  request_stop_locked(guard);
}

// Turns false again once execute() has returned, as the state is then ts_stopped.
bool ESL_Thread::stop_requested() {
  std::lock_guard<std::mutex> guard(lock_);
  return state_ == ts_stop_requested;
}

bool ESL_Thread::stopped() {
  std::lock_guard<std::mutex> guard(lock_);
  ESL_ASSERT_TEXT(!auto_delete_, "!auto_delete_");
  return state_ == ts_stopped;
}

ESL_Thread::State ESL_Thread::state() {
  std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

int ESL_Thread::priority() {
  std::lock_guard<std::mutex> guard(lock_);
  return priority_;
}

// While the lock is held the thread can't move on to ts_stopped, so id_ still belongs to it. After
// its end the system may give the same id to another thread.
void ESL_Thread::set_priority(int priority) {
  std::lock_guard<std::mutex> guard(lock_);
  if (finished_ || state_ == ts_stopped) return;  // the OS thread is gone or going
  if (apply_priority(id_, priority)) {
    priority_ = priority;
  } else {
    ESL_debug_print("ESL_Thread.0x%x (%s), priority %d refused, errno = %d\n", id_, name_, priority,
                    errno);
  }
}

// Stays 0 until the thread is almost done, so read it after wait() or stop_and_wait().
std::uint32_t ESL_Thread::exit_code() {
  std::lock_guard<std::mutex> guard(lock_);
  return exit_code_;
}

// ---- ESL_TSS_Adaptor_Base ---------------------------------------------------------------------

ESL_TSS_Adaptor_Base* ESL_TSS_Adaptor_Base::head_ = nullptr;

// The key has no cleanup function, so pthreads frees no value at thread exit; that is left to the
// derived class.
ESL_TSS_Adaptor_Base::ESL_TSS_Adaptor_Base() {
  if (pthread_key_create(&tss_key_, nullptr) != 0) {
    ESL_debug_print("Cannot allocate TSS key\n");
    throw ESL_Exception("Cannot allocate TSS key");
  }
}

void ESL_TSS_Adaptor_Base::link() {
  ESL_Guard guard(ESL_Thread_Manager::lock());
  if (linked_) return;
  next_ = head_;
  if (head_) head_->prev_ = this;
  head_ = this;
  linked_ = true;
}

// Does nothing in unlink() if the derived destructor has already called it. Deleting the key
// doesn't free the values stored under it.
ESL_TSS_Adaptor_Base::~ESL_TSS_Adaptor_Base() {
  unlink();
  ESL_ASSERT_TEXT(pthread_key_delete(tss_key_) == 0, "ESL_OS::destroy_tss_key(tss_key_)");
}

void ESL_TSS_Adaptor_Base::unlink() {
  ESL_Guard guard(ESL_Thread_Manager::lock());
  if (!linked_) return;
  if (prev_) {
    ESL_ASSERT_TEXT(prev_->next_ == this, "prev_->next_ == this");
    prev_->next_ = next_;
  } else {
    ESL_ASSERT_TEXT(head_ == this, "head_ == this");
    head_ = next_;
  }
  if (next_) {
    ESL_ASSERT_TEXT(next_->prev_ == this, "next_->prev_ == this");
    next_->prev_ = prev_;
  }
  prev_ = next_ = nullptr;
  linked_ = false;
}

void* ESL_TSS_Adaptor_Base::tss_value() const { return pthread_getspecific(tss_key_); }

void ESL_TSS_Adaptor_Base::set_tss_value(void* value) {
  ESL_ASSERT_TEXT(pthread_setspecific(tss_key_, value) == 0,
                  value ? "ESL_OS::set_tss_value(tss_key_, p)"
                        : "ESL_OS::set_tss_value(tss_key_, 0)");
}

// The lock is held for the whole walk, so no other thread can remove an adaptor between reaching
// it and calling its hook.
void ESL_TSS_Adaptor_Base::thread_attach_all() {
  ESL_Guard guard(ESL_Thread_Manager::lock());
  for (ESL_TSS_Adaptor_Base* p = head_; p; p = p->next_) p->thread_attach();
}

// The hooks work on the calling thread's values, so the ending thread must make this call itself.
void ESL_TSS_Adaptor_Base::thread_detach_all() {
  ESL_Guard guard(ESL_Thread_Manager::lock());
  for (ESL_TSS_Adaptor_Base* p = head_; p; p = p->next_) p->thread_detach();
}
