// The host's message sink.
#include "uilib/UIMessages.h"

#include <mutex>
#include <shared_mutex>

#include "esl/ESL_Assert.h"

namespace {

struct Sink {
  std::shared_mutex lock;
  ADM_MessageSink sink = nullptr;
  void* context = nullptr;
};

Sink& sink_state() {
  static Sink s;
  return s;
}

}  // namespace

// Waits for messages being handed over, so that after clearing the sink the host's context is
// no longer used.
void set_message_sink(ADM_MessageSink sink, void* context) {
  Sink& s = sink_state();
  std::unique_lock guard(s.lock);
  s.sink = sink;
  s.context = context;
}

bool SendMessage2UIReceiver(std::uint32_t message, std::intptr_t lParam, std::uintptr_t wParam) {
  Sink& s = sink_state();
  bool ok = false;
  {
    std::shared_lock guard(s.lock);
    if (s.sink) {
      try {
        ok = s.sink(s.context, message, wParam, lParam) != 0;
      } catch (...) {
        ok = false;
      }
    }
  }
  if (!ok) ESL_debug_print("SendMessage2UIReceiver: PostMessage failed");
  return ok;
}
