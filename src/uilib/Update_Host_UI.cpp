#include "uilib/Update_Host_UI.h"

#include <mutex>

#include "esl/ESL_Assert.h"
#include "platform/Platform.h"

namespace {

std::mutex host_lock;
ADM_UpdateHostUI host_ui{};
bool host_set = false;

// While the host shows the reports: the handler it replaced, and whether the report thread of the
// starting thread was switched off.
struct Report_Route {
  bool installed = false;
  velm::platform::Assert_Handler previous = nullptr;
  void* previous_context = nullptr;
  bool flag_cleared = false;
} route;

bool current(ADM_UpdateHostUI& out) {
  std::lock_guard<std::mutex> guard(host_lock);
  out = host_ui;
  return host_set;
}

velm::platform::Assert_Answer host_assert_report(const char* report, void*) {
  ADM_UpdateHostUI ui;
  if (current(ui) && ui.assert_report) {
    switch (ui.assert_report(ui.context, report)) {
      case ADM_IDABORT: return velm::platform::Assert_Answer::abort;
      case ADM_IDRETRY: return velm::platform::Assert_Answer::retry;
      case ADM_IDIGNORE: return velm::platform::Assert_Answer::ignore;
      default: break;  // not shown on this thread
    }
  }
  return velm::platform::default_assert_handler(report, nullptr);
}

// The host's window thread cannot be blocked while a helper thread of the library opens a window,
// so the host's reports are raised on the failing thread.
void route_reports(bool to_host) {
  if (to_host && !route.installed) {
    velm::platform::set_assert_handler(&host_assert_report, nullptr, &route.previous, &route.previous_context);
    route.installed = true;
    const ESL_UINT32 flags = ESL_get_debug_flags();
    route.flag_cleared = (flags & ESL_DEBUG_FLAG_REPORT_ON_THREAD) != 0;
    if (route.flag_cleared) ESL_set_debug_flags(flags & ~ESL_UINT32(ESL_DEBUG_FLAG_REPORT_ON_THREAD));
  } else if (!to_host && route.installed) {
    velm::platform::set_assert_handler(route.previous, route.previous_context);
    if (route.flag_cleared) ESL_set_debug_flags(ESL_get_debug_flags() | ESL_DEBUG_FLAG_REPORT_ON_THREAD);
    route = Report_Route{};
  }
}

}  // namespace

VELM_EXTERN_C_API void ADM_SetUpdateHostUI(const ADM_UpdateHostUI* ui) {
  std::lock_guard<std::mutex> guard(host_lock);
  host_set = ui != nullptr;
  host_ui = ui ? *ui : ADM_UpdateHostUI{};
  route_reports(ui && ui->assert_report);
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
