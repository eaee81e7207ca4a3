// What the library needs of the host's user interface, registered by the host: message boxes, the
// modal wait dialog and progress windows of the self-update, and the report of a failed run-time
// check. Without a registered host every question is answered "no", every dialog fails to open
// and reports go to the debugger output.
#pragma once

#include <cstdint>

#include "platform/VelmExport.h"

// Message box styles and button ids.
enum : std::uint32_t {
  ADM_MB_OK = 0x0,
  ADM_MB_YESNO = 0x4,
  ADM_MB_ICONHAND = 0x10,
  ADM_MB_ICONQUESTION = 0x20,
};
enum : std::int32_t {
  ADM_IDOK = 1,
  ADM_IDCANCEL = 2,
  ADM_IDABORT = 3,
  ADM_IDRETRY = 4,
  ADM_IDIGNORE = 5,
  ADM_IDYES = 6,
  ADM_IDNO = 7,
};

// Progress of a download: wParam bytes so far, lParam total bytes; answer 0 to cancel.
inline constexpr std::uint32_t ADM_DOWNLOAD_PROGRESS = 34039;
// Sent to other instances of the program that must close for an update.
inline constexpr std::uint32_t ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER = 33988;

extern "C" {

// One tick of the wait dialog: non-zero ends the dialog with 1.
typedef int (*ADM_WaitDialogTick)(void* tick_context);

struct ADM_UpdateHostUI {
  void* context;
  // A modal message box; caption null: the default caption. Returns the pressed button's id.
  std::int32_t (*message_box)(void* context, const char* text, const char* caption,
                              std::uint32_t style);
  // A modal dialog with caption, text and one button, calling tick every tick_ms. Returns 1 when
  // a tick ended it, 2 when the user pressed the button, -1 when it cannot be shown.
  std::int32_t (*wait_dialog)(void* context, const char* caption, const char* text,
                              const char* button, std::uint32_t tick_ms, ADM_WaitDialogTick tick,
                              void* tick_context);
  // Optional: shows the report of a failed run-time check ("Debug subsystem", Abort, Retry and
  // Ignore) on the thread that calls it. Returns ADM_IDABORT, ADM_IDRETRY or ADM_IDIGNORE, or -1
  // when it cannot be shown on that thread (the report then goes to the debugger output). While
  // it is registered, reports of the library's starting thread are raised on that thread itself
  // instead of on a helper thread.
  std::int32_t (*assert_report)(void* context, const char* report);
};

// A window that takes messages synchronously and answers them.
struct ADM_ProgressWindow {
  void* context;
  std::intptr_t (*send)(void* context, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam);
};

}  // extern "C"

// Registers the host's interface (copied); null removes it.
VELM_EXTERN_C_API void ADM_SetUpdateHostUI(const ADM_UpdateHostUI* ui);

// The registered interface's operations as the update code uses them.
std::int32_t host_message_box(const char* text, const char* caption, std::uint32_t style);
std::int32_t host_wait_dialog(const char* caption, const char* text, const char* button,
                              std::uint32_t tick_ms, ADM_WaitDialogTick tick, void* tick_context);
// The window's answer; 1 (go on) without a window.
std::intptr_t send_progress(const ADM_ProgressWindow* window, std::uintptr_t done,
                            std::intptr_t total);
