/*
 * Keeps the one process-wide receiver pointer, posts bare message codes to it and asks the
 * connected system whether its update waits for the user interface; a missing receiver or a failed
 * query comes back as false.
 */
#include "VelmUIUpd.h"

#include "VelmUpdateUIApi.h"

#include "IPC_SC_Applications.h"
#include "uilib/control/ControlExports.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<TVelmMessageWindow*> gReceiver{nullptr};
}

VELM_UIUPD_API void UIUpd_SetReceiver(void* window) { gReceiver = static_cast<TVelmMessageWindow*>(window); }

VELM_UIUPD_API bool UIUpd_Post(std::uint32_t message) {
  TVelmMessageWindow* w = gReceiver.load();
  return w && w->Post && w->Post(w->Context, message, 0, 0) != 0;
}

VELM_UIUPD_API bool UIUpd_AgentReady(const char* host) {
  if (!host || !*host) return false;
  bool ready = false;
  IPC_SC::t_rt_sys_status s;
  // Zeroed first, since the free below also runs when the call throws before filling it.
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  try {
    SCAPPM_GetSystemStatus(&s);
    ready = s.rt.state == IPC_SC::RTS_FWUPDATE && s.rt.fwupdate.state == IPC_SC::FUS_UPDATE_UI_READY;
  } catch (...) {
    ready = false;
  }
  IPC_SC::t_rt_sys_status_Free(&s);
  return ready;
}
