// Registry of the library's threads.
#include "esl/ESL_Thread_Manager.h"

#include <new>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Thread.h"

// Per-thread value holding the thread's ESL_Thread (null until set).
class ESL_Thread_Manager::Current_Thread_Slot : public ESL_TSS_Adaptor<ESL_Thread*> {
 public:
  // Leaves the list before the base destructor frees the values; the later unlink() calls then do
  // nothing.
  ~Current_Thread_Slot() override { unlink(); }

  // The calling thread's ESL_Thread without creating a value.
  ESL_Thread* peek() const {
    // get() would allocate a value for each thread that merely asks.
    auto* p = static_cast<ESL_Thread**>(tss_value());
    return p ? *p : nullptr;
  }
};

namespace {

// Raw bytes, so neither construction nor destruction happens by itself; create() and destroy()
// decide both.
alignas(ESL_Thread_Manager) unsigned char g_storage[sizeof(ESL_Thread_Manager)];
std::atomic<ESL_Thread_Manager*> g_instance{nullptr};

}  // namespace

// Built on first use, so an adaptor can link itself before create() has run.
ESL_Critical_Section& ESL_Thread_Manager::lock() {
  static ESL_Critical_Section lock;
  return lock;
}

void ESL_Thread_Manager::create() {
  ESL_ASSERT_TEXT(!g_instance.load(), "!instance_");
  if (g_instance.load()) return;
  new (g_storage) ESL_Thread_Manager();
}

void ESL_Thread_Manager::destroy() {
  ESL_Thread_Manager* m = g_instance.load();
  ESL_ASSERT_TEXT(m, "instance_");
  // Only the destructor is called, as the storage is static. It clears g_instance, after which
  // create() may be called again.
  if (m) m->~ESL_Thread_Manager();
}

bool ESL_Thread_Manager::exists() { return g_instance.load() != nullptr; }

void ESL_Thread_Manager::shutdown_hook() {}

ESL_Thread_Manager& ESL_Thread_Manager::instance() {
  ESL_Thread_Manager* m = g_instance.load();
  ESL_ASSERT_TEXT(m, "instance_");
  return *m;
}

ESL_Thread_Manager::ESL_Thread_Manager()
    : slot_(nullptr), main_thread_id_(ESL_OS::current_thread_id()), thread_count_(0) {
  // slot_ is still null at this point, which register_thread() and current_thread() check for.
  g_instance.store(this);
  slot_ = new Current_Thread_Slot();  // links itself under the manager's lock
  ESL_debug_print("ESL_Thread_Manager has been started, main tid = 0x%x!\n", main_thread_id_);
}

ESL_Thread_Manager::~ESL_Thread_Manager() {
  ESL_debug_print("ESL_Thread_Manager is stopping...\n");
  // Frees the remaining slots, which hold only pointers; the ESL_Thread objects are untouched.
  delete slot_;
  slot_ = nullptr;
  g_instance.store(nullptr);
  ESL_ASSERT_TEXT(thread_count_.load() == 0, "thread_count_ == 0");
  ESL_debug_print("ESL_Thread_Manager has been shut down\n");
}

void ESL_Thread_Manager::register_thread(ESL_Thread* thread) {
  ESL_ASSERT_TEXT(thread, "thread");
  ESL_TSS_Adaptor_Base::thread_attach_all();
  // Fills the slot of the calling thread, not of the thread passed in, so the two must be the
  // same.
  if (slot_) *slot_->get() = thread;
  thread_count_.fetch_add(1);  // last: a count seen by others covers the registration
}

void ESL_Thread_Manager::unregister_thread(ESL_Thread* /*thread*/) {
  ESL_TSS_Adaptor_Base::thread_detach_all();  // frees the current-thread value too
  std::int32_t n = thread_count_.load();
  // A compare-and-swap loop and not a plain subtraction, so the count can't go below 0. A failed
  // exchange reloads n and the check runs again.
  do {
    ESL_ASSERT_TEXT(n > 0, "thread_count_ > 0");
    if (n <= 0) return;
  } while (!thread_count_.compare_exchange_weak(n, n - 1));
}

ESL_Thread* ESL_Thread_Manager::current_thread() { return slot_ ? slot_->peek() : nullptr; }
