// The hardware manager's exports: boards, RAID disks, alarm LEDs, the console port, the speaker
// sounds and the server's debug switches.
#include "uilib/CallFrame.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/control/ControlExports.h"

namespace {

constexpr int kAppSC = 0;

// A RAID action: -1 until the manager answers.
template <class F>
std::int32_t raid_action(int line, F&& call) {
  return run_in_counting_frame(__FILE__, line, false, [&](ConnectionStubHolder& h) {
    return call(h.GetRAIDMgr(__FILE__, line)->stub());
  });
}

// A PSTN lookup on the connection's layout copy, in the counting frame: -1 (with the PSTN
// report) when the entry is missing or the layout cannot be read.
template <class F>
std::int32_t pstn_count(int line, F&& answer) {
  return run_in_counting_frame(__FILE__, line, true, [&](ConnectionStubHolder& h) {
    return answer(h.GetPSTNMgr(__FILE__, line)->GetResources());
  });
}

}  // namespace

VELM_EXTERN_C_API void SC_GetHwdInfoList(IPC_SC::t_board_list* list) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetHwdMgr(__FILE__, __LINE__)->stub().GetHwdInfoList(list);
  });
}

VELM_EXTERN_C_API void SCRAID_GetState(IPC_SC::t_raid_state* state) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetRAIDMgr(__FILE__, __LINE__)->stub().GetState(state);
  });
}

VELM_EXTERN_C_API std::int32_t SCRAID_Build(IPC_SC::t_raid_slots* slots) {
  return raid_action(__LINE__, [&](IPC_SC::RAID_Management_client_stub& s) { return s.Build(slots); });
}

VELM_EXTERN_C_API std::int32_t SCRAID_AddMember(std::int32_t slot) {
  return raid_action(__LINE__, [&](IPC_SC::RAID_Management_client_stub& s) { return s.AddMember(slot); });
}

VELM_EXTERN_C_API std::int32_t SCRAID_RemoveMember(std::int32_t slot) {
  return raid_action(__LINE__, [&](IPC_SC::RAID_Management_client_stub& s) { return s.RemoveMember(slot); });
}

VELM_EXTERN_C_API std::int32_t SCRAID_CheckDisk(std::int32_t slot) {
  return raid_action(__LINE__, [&](IPC_SC::RAID_Management_client_stub& s) { return s.CheckDisk(slot); });
}

VELM_EXTERN_C_API std::int32_t SCRAID_FormatDisk(std::int32_t slot) {
  return raid_action(__LINE__, [&](IPC_SC::RAID_Management_client_stub& s) { return s.FormatDisk(slot); });
}

VELM_EXTERN_C_API void SC_ClearLEDstatus() {
  run_in_call_frame(__FILE__, __LINE__, [](ConnectionStubHolder& h) {
    h.GetLEDMgr(__FILE__, __LINE__)->stub().ClearLEDstatus();
  });
}

VELM_EXTERN_C_API void SC_GetLEDstatus(TLED_LEDs_Status* status) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetLEDMgr(__FILE__, __LINE__)->stub().GetLEDstatus(status);
  });
}

VELM_EXTERN_C_API bool SC_IsConsolePort() {
  return run_unguarded(__FILE__, __LINE__, false, [](ConnectionStubHolder& h) {
    IPC_SC::Connection_Info_client_stub stub(h.get_connection(kAppSC));
    return stub.IsConsolePort();
  });
}

VELM_EXTERN_C_API void SC_SetSpeakerSound(IPC_SC_Speaker::t_sound_list* sounds) {
  run_unguarded(__FILE__, __LINE__, false, [&](ConnectionStubHolder& h) {
    IPC_SC_Speaker::ISpeaker_client_stub stub(h.get_connection(kAppSC));
    stub.SetSpeakerSound(sounds);
    return true;
  });
}

VELM_EXTERN_C_API void SC_GetSpeakerSound(IPC_SC_Speaker::t_sound_list* sounds) {
  run_unguarded(__FILE__, __LINE__, false, [&](ConnectionStubHolder& h) {
    IPC_SC_Speaker::ISpeaker_client_stub stub(h.get_connection(kAppSC));
    stub.GetSpeakerSound(sounds);
    return true;
  });
}

// The debug functions build their stub on the holder's channel before the frame's connection
// test; a missing holder or a channel that cannot be opened ends the call as an unguarded call
// does. The holder is kept while the stub lives.
namespace {

struct Own_Debug_Stub {
  std::shared_ptr<ConnectionStubHolder> holder;
  std::unique_ptr<IPC_SC::Debugging_client_stub> stub;

  bool open(int line) {
    try {
      holder = GetStubHolder(__FILE__, line);
      stub = std::make_unique<IPC_SC::Debugging_client_stub>(holder->get_connection(kAppSC));
      return true;
    } catch (const XRPC_Error& e) {
      ReportExceptionToHost(__FILE__, line, e.what(), dxConnection, nullptr);
    } catch (const ESL_Exception& e) {
      ReportExceptionToHost(__FILE__, line, e.what(), dxGeneric, nullptr);
    }
    return false;
  }
};

}  // namespace

VELM_EXTERN_C_API void SC_GetDebugList(IPC_SC::t_debug_desc_list* list, std::int32_t node) {
  Own_Debug_Stub d;
  if (!d.open(__LINE__)) return;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder&) { d.stub->GetDebugList(node, list); });
}

VELM_EXTERN_C_API bool SC_SetDebugList(IPC_SC::t_debug_list* list) {
  Own_Debug_Stub d;
  if (!d.open(__LINE__)) return false;
  bool ok = false;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder&) { ok = d.stub->SetDebugList(list); });
  return ok;
}

VELM_EXTERN_C_API void PSTN_GetModulesInfoList(t_module_info_list* info) {
  if (!info) return;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetPSTNMgr(__FILE__, __LINE__)->GetModulesInfoList(info);
  });
}

VELM_EXTERN_C_API std::int32_t PSTN_GetInterfaceCountByType(t_pstn_type type) {
  return pstn_count(__LINE__, [&](const PSTN_Resources& r) { return r.InterfaceCount(type); });
}

VELM_EXTERN_C_API std::int32_t PSTN_GetSlotCount() {
  return pstn_count(__LINE__, [](const PSTN_Resources& r) { return r.GetSlotCount(); });
}

VELM_EXTERN_C_API std::int32_t PSTN_LogToNode(t_pstn_type type, std::int32_t index) {
  return pstn_count(__LINE__, [&](const PSTN_Resources& r) {
    const PSTN_iface_entry* e = r.Entry(type, index);
    return e ? e->log.node : -1;
  });
}

// Bounded by the layout's module places, not by the system's slot count.
VELM_EXTERN_C_API t_pstn_board PSTN_GetModuleType(std::int32_t slot) {
  if (slot < 0 || slot >= PSTN_Resources::kModules) return PSTN_NONE;
  return run_unguarded(__FILE__, __LINE__, PSTN_NONE, [&](ConnectionStubHolder& h) {
    return h.GetPSTNMgr(__FILE__, __LINE__)->GetResources().GetModuleType(slot);
  });
}

VELM_EXTERN_C_API std::int32_t PSTN_PanelToLog(t_pstn_type type, std::int32_t node, std::int32_t slot,
                                               std::int32_t panel) {
  return pstn_count(__LINE__, [&](const PSTN_Resources& r) { return r.FindByNode(type, node, slot, panel); });
}

VELM_EXTERN_C_API void PSTN_LogToPanel(t_pstn_type type, std::int32_t index, std::int32_t* node,
                                       t_pstn_board* board, std::int32_t* slot, std::int32_t* panel) {
  std::int32_t n = 0, s = 0, p = 0;
  t_pstn_board b = PSTN_NONE;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    if (const PSTN_iface_entry* e = h.GetPSTNMgr(__FILE__, __LINE__)->GetResources().Entry(type, index)) {
      n = e->log.node;
      b = static_cast<t_pstn_board>(e->log.board_type);
      s = e->log.slot;
      p = e->log.iface;
    }
  });
  if (node) *node = n;
  if (board) *board = b;
  if (slot) *slot = s;
  if (panel) *panel = p;
}

VELM_EXTERN_C_API std::int32_t PSTN_InterfacesPerBoard(t_pstn_board board, t_pstn_type type) {
  return pstn_count(__LINE__, [&](const PSTN_Resources&) { return PSTN_Resources::InterfacesPerBoard(board, type); });
}

// The module kind the layout gives for the entry's physical board; the output stays as it was
// when there is no such entry.
VELM_EXTERN_C_API void PSTN_LogToBordType(t_pstn_type type, std::int32_t index, t_pstn_board* board) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    const PSTN_Resources& r = h.GetPSTNMgr(__FILE__, __LINE__)->GetResources();
    if (const PSTN_iface_entry* e = r.Entry(type, index); e && board) *board = r.GetModuleType(e->phys.board);
  });
}
