// Synchronisation objects: critical sections, guards, spin lock, events, semaphores, waits over
// several objects, a FIFO condition and a reader/writer lock. None of them throws; failed system
// calls go to the assertion report.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "esl/ESL_Assert.h"
#include "esl/ESL_List.h"
#include "esl/ESL_Types.h"
#include "esl/ESL_Utils.h"

// ---- atomics ------------------------------------------------------------------------------------

namespace ESL_MD {

// Each returns the new value (increment, decrement, add) or the old one (exchange).
template <class T>
inline T atomic_increment(std::atomic<T>& v) {
  return v.fetch_add(1, std::memory_order_acq_rel) + 1;
}
template <class T>
inline T atomic_decrement(std::atomic<T>& v) {
  return v.fetch_sub(1, std::memory_order_acq_rel) - 1;
}
template <class T>
inline T atomic_add(std::atomic<T>& v, T n) {
  return v.fetch_add(n, std::memory_order_acq_rel) + n;
}
template <class T, class U>
inline T atomic_exchange(std::atomic<T>& v, U value) {
  return v.exchange(static_cast<T>(value), std::memory_order_acq_rel);
}
// Stores value when v equals expected; returns the value found.
template <class T, class U, class W>
inline T atomic_compare_exchange(std::atomic<T>& v, U value, W expected) {
  T e = static_cast<T>(expected);
  v.compare_exchange_strong(e, static_cast<T>(value), std::memory_order_acq_rel);
  return e;
}
template <class T>
inline T atomic_read(const std::atomic<T>& v) {
  return v.load(std::memory_order_acquire);
}

}  // namespace ESL_MD

// ---- locks --------------------------------------------------------------------------------------

// Recursive for the owning thread.
class ESL_Critical_Section {
 public:
  ESL_Critical_Section() = default;
  ESL_Critical_Section(const ESL_Critical_Section&) = delete;
  ESL_Critical_Section& operator=(const ESL_Critical_Section&) = delete;

  void acquire() { mutex_.lock(); }
  void release() { mutex_.unlock(); }
  bool try_acquire() { return mutex_.try_lock(); }
  std::recursive_mutex& native() { return mutex_; }

 private:
  std::recursive_mutex mutex_;
};

class ESL_Condition;

// Holds a critical section for its scope.
class ESL_Guard {
 public:
  explicit ESL_Guard(ESL_Critical_Section& cs) : cs_(&cs) { cs_->acquire(); }
  explicit ESL_Guard(ESL_Critical_Section* cs) : cs_(cs) { cs_->acquire(); }
  explicit ESL_Guard(ESL_Condition& cond);  // the condition's own lock
  ~ESL_Guard() { cs_->release(); }
  ESL_Guard(const ESL_Guard&) = delete;
  ESL_Guard& operator=(const ESL_Guard&) = delete;

 private:
  ESL_Critical_Section* cs_;
};

// Leaves a held critical section for its scope (to call out of a locked region).
class ESL_Reverse_Guard {
 public:
  explicit ESL_Reverse_Guard(ESL_Critical_Section& cs) : cs_(&cs) { cs_->release(); }
  explicit ESL_Reverse_Guard(ESL_Critical_Section* cs) : cs_(cs) { cs_->release(); }
  explicit ESL_Reverse_Guard(ESL_Condition& cond);
  ~ESL_Reverse_Guard() { cs_->acquire(); }
  ESL_Reverse_Guard(const ESL_Reverse_Guard&) = delete;
  ESL_Reverse_Guard& operator=(const ESL_Reverse_Guard&) = delete;

 private:
  ESL_Critical_Section* cs_;
};

// A lock word, 0 free and 1 held; waiting yields the processor.
class ESL_Spin_Lock {
 public:
  void acquire();
  void release() { word_.store(0, std::memory_order_release); }

 private:
  std::atomic<ESL_INT32> word_{0};
};

class ESL_Spin_Guard {
 public:
  explicit ESL_Spin_Guard(ESL_Spin_Lock& l) : l_(l) { l_.acquire(); }
  ~ESL_Spin_Guard() { l_.release(); }
  ESL_Spin_Guard(const ESL_Spin_Guard&) = delete;
  ESL_Spin_Guard& operator=(const ESL_Spin_Guard&) = delete;

 private:
  ESL_Spin_Lock& l_;
};

class ESL_Reverse_Spin_Guard {
 public:
  explicit ESL_Reverse_Spin_Guard(ESL_Spin_Lock& l) : l_(l) { l_.release(); }
  ~ESL_Reverse_Spin_Guard() { l_.acquire(); }
  ESL_Reverse_Spin_Guard(const ESL_Reverse_Spin_Guard&) = delete;
  ESL_Reverse_Spin_Guard& operator=(const ESL_Reverse_Spin_Guard&) = delete;

 private:
  ESL_Spin_Lock& l_;
};

// ---- kernel objects and waits -------------------------------------------------------------------

// Handles are file descriptors (eventfd), so they can be polled together with sockets.
typedef int ESL_HANDLE;
enum : ESL_UINT32 {
  ESL_INFINITE = 0xFFFFFFFFu,
  ESL_WAIT_OBJECT_0 = 0u,
  ESL_WAIT_TIMEOUT = 258u,
  ESL_WAIT_FAILED = 0xFFFFFFFFu,
};

// Owner of one handle; the destructor closes it unless it is 0 or -1. A handle is signalled
// while it is readable.
class ESL_Win32_Kernel_Object {
 public:
  ESL_Win32_Kernel_Object() = default;
  virtual ~ESL_Win32_Kernel_Object();
  ESL_Win32_Kernel_Object(const ESL_Win32_Kernel_Object&) = delete;
  ESL_Win32_Kernel_Object& operator=(const ESL_Win32_Kernel_Object&) = delete;

  ESL_HANDLE handle() const { return handle_; }
  void handle(ESL_HANDLE h) { handle_ = h; }
  void close();

  // Takes the signal after the handle was seen readable: true when this waiter got it (an
  // auto-reset event or a semaphore count is consumed; a manual-reset event is left set).
  virtual bool take_signal();

 protected:
  // Publishes the caller's writes to the thread that takes the signal.
  void publish() { sync_.fetch_add(1, std::memory_order_release); }
  void observe() const { (void)sync_.load(std::memory_order_acquire); }

  ESL_HANDLE handle_ = -1;
  std::atomic<ESL_UINT32> sync_{0};
};

// Manual- or auto-reset event, initially not signalled. The name is accepted and not used.
class ESL_Event : public ESL_Win32_Kernel_Object {
 public:
  explicit ESL_Event(bool manual_reset = false, const char* name = nullptr);

  void set();
  void reset();
  // Waits up to timeout ms (ESL_INFINITE: without limit); always returns 0.
  int wait(ESL_UINT32 timeout = ESL_INFINITE);
  bool manual_reset() const { return manual_reset_; }
  bool take_signal() override;

 private:
  bool manual_reset_;
};

class ESL_Semaphore : public ESL_Win32_Kernel_Object {
 public:
  ESL_Semaphore(ESL_INT32 max_count, ESL_INT32 initial_count, const char* name = nullptr);

  void acquire();  // without limit
  void release(ESL_INT32 release_count = 1);
  bool take_signal() override;

 private:
  ESL_INT32 max_count_;
};

// Wait on one or several objects; the result is ESL_WAIT_OBJECT_0 + index of the signalled one
// (any) or ESL_WAIT_OBJECT_0 (all), ESL_WAIT_TIMEOUT, or ESL_WAIT_FAILED. ms = ESL_INFINITE (-1)
// waits without limit.
ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o, ESL_UINT32 ms);
ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2, ESL_UINT32 ms,
                       bool wait_all);
ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2,
                       ESL_Win32_Kernel_Object& o3, ESL_UINT32 ms, bool wait_all);
ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object& o1, ESL_Win32_Kernel_Object& o2,
                       ESL_Win32_Kernel_Object& o3, ESL_Win32_Kernel_Object& o4, ESL_UINT32 ms,
                       bool wait_all);
ESL_UINT32 ESL_WaitFor(ESL_Win32_Kernel_Object* const* objects, unsigned count, ESL_UINT32 ms,
                       bool wait_all);

// ---- condition ----------------------------------------------------------------------------------

// One waiting thread's record; lives on its stack for one wait.
class ESL_Condition_Waiter : public ESL_List_Node {
 public:
  // Wakes the waiter (called under the waiter-list lock).
  void wake();
  // Waits until woken or ms passed (ESL_INFINITE: without limit).
  void wait(ESL_UINT32 ms);

  bool signalled_ = false;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

enum : int { ESL_CONDITION_TIMEOUT = 10060 };

// Waiters are woken in the order they began to wait; a signal with nobody waiting is lost.
class ESL_Condition {
 public:
  ESL_Condition() = default;
  ~ESL_Condition();
  ESL_Condition(const ESL_Condition&) = delete;
  ESL_Condition& operator=(const ESL_Condition&) = delete;

  void acquire() { lock_.acquire(); }
  void release() { lock_.release(); }
  ESL_Critical_Section& lock() { return lock_; }

  // The caller holds the own lock. 0 when woken by signal or broadcast, 10060 when the deadline
  // passed.
  int wait();
  int wait(const ESL_Time_Value& deadline);
  int wait(const ESL_Time_Value* deadline);
  void signal();
  void broadcast();

 private:
  int wait_ms(bool limited, ESL_UINT32 ms);

  ESL_Critical_Section lock_;
  std::mutex waiters_lock_;
  ESL_List<ESL_Condition_Waiter> waiters_;
};

inline ESL_Guard::ESL_Guard(ESL_Condition& cond) : cs_(&cond.lock()) { cs_->acquire(); }
inline ESL_Reverse_Guard::ESL_Reverse_Guard(ESL_Condition& cond) : cs_(&cond.lock()) {
  cs_->release();
}

// ---- reader/writer lock -------------------------------------------------------------------------

// Writers (waiting or holding) go before new readers; a writer may take the lock again; a reader
// may upgrade to writer.
class ESL_RW_Lock {
 public:
  ESL_RW_Lock() = default;
  ~ESL_RW_Lock();
  ESL_RW_Lock(const ESL_RW_Lock&) = delete;
  ESL_RW_Lock& operator=(const ESL_RW_Lock&) = delete;

  void acquire_read();
  void acquire_write();
  void upgrade();
  void release();

 private:
  void hand_on();  // called with mutex_ held

  std::mutex mutex_;
  std::condition_variable reader_cv_;
  std::condition_variable writer_cv_;
  std::condition_variable upgrader_cv_;
  bool reader_gate_ = false;
  ESL_UINT32 writer_tokens_ = 0;
  ESL_UINT32 upgrader_tokens_ = 0;

  ESL_UINT32 readers_ = 0;
  ESL_UINT32 readers_waiting_ = 0;
  ESL_UINT32 upgraders_waiting_ = 0;
  ESL_UINT32 writer_ = 0;
  ESL_UINT32 writer_reqursion_ = 0;
  ESL_UINT32 writers_waiting_ = 0;
};

// Start and stop hooks of this module (nothing to do).
void ESL_Sync_startup();
void ESL_Sync_shutdown();
