// Threads with a stop protocol, and thread-specific storage.
//
// A subclass supplies execute(). The thread is created suspended by the constructor and runs
// once start() (or request_stop()) releases it. The owner stops it with stop_and_wait():
// execute() leaves its loop when stop_requested() is true or the stop event is set; a
// subclass whose execute() blocks elsewhere overrides signal_stop_hook() to wake it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "esl/ESL_Sync.h"

// The kernel object's handle becomes signalled when the thread has ended, so ESL_WaitFor
// works on the thread like on any other waitable object.
class ESL_Thread : public ESL_Win32_Kernel_Object {
 public:
  enum State : std::int32_t {
    ts_waiting = 0,         // created suspended, not started
    ts_running = 1,         // started
    ts_stop_requested = 2,  // execute() should return
    ts_stopped = 3,         // execute() has returned
  };

  static constexpr std::uint32_t exit_code_exception = 0xDEADBEEFu;
  static constexpr std::uint32_t exit_code_auto_deleted = 0xDEADFACEu;
  static constexpr std::size_t name_size = 20;

  // Creates the thread suspended. Throws ESL_Win32_Error when it cannot be created.
  ESL_Thread(const char* name, int priority = 0, std::uint32_t stack_size = 0);
  // Only in ts_waiting (the thread never runs) or ts_stopped.
  ~ESL_Thread() override;

  ESL_Thread(const ESL_Thread&) = delete;
  ESL_Thread& operator=(const ESL_Thread&) = delete;

  void start();
  void request_stop();
  // request_stop(), then wait for the thread to end.
  void stop_and_wait();
  // Waits for the thread to end without asking it to stop.
  void wait();
  void stop_wait_and_delete();
  // The object deletes itself when the thread ends; also requests the stop.
  void auto_delete();

  bool stop_requested();
  bool stopped();
  State state();

  int priority();
  void set_priority(int priority);

  // Manual-reset event set by request_stop().
  ESL_Event& stop_event() { return stop_event_; }

  std::uint32_t id() const { return id_; }
  const char* name() const { return name_; }
  // 0 after a normal end, exit_code_exception when execute() threw.
  std::uint32_t exit_code();

  bool take_signal() override;

 protected:
  virtual void execute() = 0;
  virtual void signal_stop_hook() {}

 private:
  static void* thread_proc(void* arg);
  void resume_locked();
  void request_stop_locked(std::unique_lock<std::mutex>& guard);
  void wait_for_end();

  pthread_t thread_{};      // joined (or detached when self-deleting) at destruction
  std::mutex lock_;
  std::condition_variable gate_;
  int stop_requests_in_progress_ = 0;  // stop requests still using the object (under lock_)
  std::uint32_t id_ = 0;
  char name_[name_size] = {};
  State state_ = ts_waiting;
  ESL_Event stop_event_{true};
  bool auto_delete_ = false;
  bool resumed_ = false;    // start gate open
  bool abandoned_ = false;  // destroyed before it ever ran
  bool finished_ = false;   // thread procedure done with this object
  std::uint32_t exit_code_ = 0;
  int priority_ = 0;
};

// Base of the thread-specific storage adaptors. All adaptors are linked in one list (newest
// first) guarded by the thread manager's lock, so that ESL_Thread threads can attach to and
// detach from every adaptor when they start and end.
class ESL_TSS_Adaptor_Base {
 public:
  // Throws ESL_Exception "Cannot allocate TSS key" when no key is left.
  ESL_TSS_Adaptor_Base();
  virtual ~ESL_TSS_Adaptor_Base();

  ESL_TSS_Adaptor_Base(const ESL_TSS_Adaptor_Base&) = delete;
  ESL_TSS_Adaptor_Base& operator=(const ESL_TSS_Adaptor_Base&) = delete;

  virtual void thread_attach() {}
  virtual void thread_detach() {}

  // Hooks of every adaptor, newest first, under the thread manager's lock.
  static void thread_attach_all();
  static void thread_detach_all();

 protected:
  void* tss_value() const;
  void set_tss_value(void* value);
  // Puts the adaptor into the list of hooks; the derived constructor calls it last so that no
  // walk from another thread reaches a half-built adaptor.
  void link();
  // Takes the adaptor out of the list; derived destructors call it first so that no walk
  // reaches a half-destroyed adaptor.
  void unlink();

 private:
  pthread_key_t tss_key_{};
  ESL_TSS_Adaptor_Base* prev_ = nullptr;
  ESL_TSS_Adaptor_Base* next_ = nullptr;
  bool linked_ = false;
  static ESL_TSS_Adaptor_Base* head_;
};

// Gives each thread its own lazily created T. Values of ESL_Thread threads are deleted when
// the thread ends; the rest when the adaptor is destroyed. A subclass that overrides the hooks
// calls unlink() first thing in its destructor.
template <class T>
class ESL_TSS_Adaptor : public ESL_TSS_Adaptor_Base {
 public:
  ESL_TSS_Adaptor() {
    values_.reserve(16);
    link();
  }

  ~ESL_TSS_Adaptor() override {
    unlink();
    std::lock_guard<std::mutex> guard(lock_);
    for (T* p : values_) delete p;
    values_.clear();
  }

  // The calling thread's value, created on first use.
  T* get() {
    T* p = static_cast<T*>(tss_value());
    if (!p) {
      p = new T();
      set_tss_value(p);
      std::lock_guard<std::mutex> guard(lock_);
      values_.push_back(p);
    }
    return p;
  }

  void thread_detach() override {
    T* p = static_cast<T*>(tss_value());
    if (!p) return;
    set_tss_value(nullptr);
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (*it == p) {
          values_.erase(it);
          break;
        }
      }
    }
    delete p;
  }

  // Number of values kept (threads that have one and have not detached).
  std::size_t value_count() {
    std::lock_guard<std::mutex> guard(lock_);
    return values_.size();
  }

 private:
  std::mutex lock_;
  std::vector<T*> values_;
};
