#include "uilib/Update_Host_UI.h"

#include <mutex>

namespace {

std::mutex host_lock;
ADM_UpdateHostUI host_ui{};
bool host_set = false;

bool current(ADM_UpdateHostUI& out) {
  std::lock_guard<std::mutex> guard(host_lock);
  out = host_ui;
  return host_set;
}

}  // namespace

VELM_EXTERN_C_API void ADM_SetUpdateHostUI(const ADM_UpdateHostUI* ui) {
  std::lock_guard<std::mutex> guard(host_lock);
  host_set = ui != nullptr;
  host_ui = ui ? *ui : ADM_UpdateHostUI{};
}

std::int32_t host_message_box(const char* text, const char* caption, std::uint32_t style) {
  ADM_UpdateHostUI ui;
  if (!current(ui) || !ui.message_box) return (style & ADM_MB_YESNO) ? ADM_IDNO : ADM_IDCANCEL;
  return ui.message_box(ui.context, text, caption, style);
}

std::int32_t host_wait_dialog(const char* caption, const char* text, const char* button,
                              std::uint32_t tick_ms, ADM_WaitDialogTick tick, void* tick_context) {
  ADM_UpdateHostUI ui;
  if (!current(ui) || !ui.wait_dialog) return -1;
  return ui.wait_dialog(ui.context, caption, text, button, tick_ms, tick, tick_context);
}

std::intptr_t send_progress(const ADM_ProgressWindow* window, std::uintptr_t done,
                            std::intptr_t total) {
  if (!window || !window->send) return 1;
  return window->send(window->context, ADM_DOWNLOAD_PROGRESS, done, total);
}
