// Shared pieces of the self-update tests: a scripted host UI, a recording setup runner and a
// progress window.
#pragma once

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "uilib/Client_Update.h"
#include "uilib/Update_Host_UI.h"

// Answers message boxes from a script (default: yes) and records what was shown.
struct Scripted_Host_UI {
  // Guards the answers and the recorded texts, as the update code may call the callbacks from a
  // thread other than the test's.
  std::mutex lock;
  std::deque<std::int32_t> answers;
  std::vector<std::pair<std::string, std::string>> boxes;  // text, caption
  std::int32_t wait_result = 1;
  int wait_ticks = 0;  // ticks to run before wait_result (1) is returned when no tick ended it
  std::vector<std::string> wait_texts;

  // The table carries this object as context for the static callbacks, so the object must stay at
  // its address for as long as the table is in use.
  ADM_UpdateHostUI table() {
    return ADM_UpdateHostUI{this, &message_box, &wait_dialog, nullptr};
  }
  void install() {
    ADM_UpdateHostUI t = table();
    ADM_SetUpdateHostUI(&t);
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> out;
    for (auto& b : boxes) out.push_back(b.first);
    return out;
  }

  // Takes the next scripted answer from the front and falls back to ADM_IDYES once the script is
  // empty. Null texts are recorded as empty strings.
  static std::int32_t message_box(void* c, const char* text, const char* caption, std::uint32_t) {
    auto* self = static_cast<Scripted_Host_UI*>(c);
    std::lock_guard<std::mutex> g(self->lock);
    self->boxes.emplace_back(text ? text : "", caption ? caption : "");
    if (self->answers.empty()) return ADM_IDYES;
    std::int32_t a = self->answers.front();
    self->answers.pop_front();
    return a;
  }
  static std::int32_t wait_dialog(void* c, const char*, const char* text, const char*, std::uint32_t,
                                  ADM_WaitDialogTick tick, void* tick_context) {
    auto* self = static_cast<Scripted_Host_UI*>(c);
    {
      // The lock covers the recording alone. The ticks below run without it, because a tick that
      // opens a message box would lock the same non-recursive mutex again and hang.
      std::lock_guard<std::mutex> g(self->lock);
      self->wait_texts.push_back(text);
    }
    for (int i = 0; i < self->wait_ticks; ++i)
      if (tick(tick_context)) return 1;
    return self->wait_result;
  }
};

// Stands in for the program that starts a setup: it records the argument list and the wait flag
// and returns the prepared result without starting anything.
struct Recording_Runner {
  std::mutex lock;
  std::vector<std::pair<std::vector<std::string>, bool>> runs;
  bool result = true;

  void install() {
    set_setup_runner([this](const std::vector<std::string>& argv, bool wait) {
      std::lock_guard<std::mutex> g(lock);
      runs.emplace_back(argv, wait);
      return result;
    });
  }
  // The installed function holds a pointer to this object, so it has to be taken out before the
  // object goes.
  ~Recording_Runner() { set_setup_runner(nullptr); }
};

// Records the two values of ADM_DOWNLOAD_PROGRESS messages and gives the same answer to whatever
// is sent. The window member points back to this object, so a copy would report into the original.
struct Progress_Recorder {
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> calls;
  std::intptr_t answer = 1;
  ADM_ProgressWindow window{this, &send};

  static std::intptr_t send(void* c, std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
    auto* self = static_cast<Progress_Recorder*>(c);
    if (message == ADM_DOWNLOAD_PROGRESS) self->calls.emplace_back(w, l);
    return self->answer;
  }
};

// A file that can't be opened reads as an empty string, so a test that must tell missing from
// empty has to check existence itself.
inline std::string read_file(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
    std::fclose(f);
  }
  return out;
}

// A file that can't be created is passed over in silence; the test notices it when it reads the
// content back.
inline void write_file(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}
