/*
 * Passes PSTN hardware queries and line calibration on to the server-call library, turning the
 * program's interface kinds into the library's enums and its codes back into plain integers. A
 * calibration starts with one of the request functions, which returns a handle; that handle is
 * then used to poll progress, fetch the matching result or stop the request. Results are copied
 * into the program's own structures before the library's are freed.
 */
#include "PSTN.h"

#include "uilib/control/ControlExports.h"
#include "uilib/system/SystemExports.h"

#include "GlobalCircuits.h"

#include <algorithm>
#include <cstring>

std::int32_t PSTNInterfaceCountByType(TPSTNKind kind) { return UIPSTN_GetInterfaceCountByType(t_pstn_type(kind)); }

std::int32_t PSTNTotalInterfaceCountByType(TPSTNKind kind) {
  return UIPSTN_GetTotalInterfaceCountByType(t_pstn_type(kind));
}

std::int32_t PSTNModuleType(std::int32_t slot) { return std::int32_t(UIPSTN_ModuleType(slot)); }

TPSTNPanelAddress PSTNLogToPanel(TPSTNKind kind, std::int32_t index) {
  TPSTNPanelAddress a;
  // The board goes through a local because the library writes its own enum type, while the address
  // holds an integer.
  t_pstn_board board = PSTN_NONE;
  PSTN_LogToPanel(t_pstn_type(kind), index, &a.SystemNo, &board, &a.SlotNo, &a.IfInTheSlot);
  a.BoardType = std::int32_t(board);
  return a;
}

void PSTNRefresh() { UIPSTN_Refresh(); }

std::int32_t PSTNSlotCount() { return PSTN_GetSlotCount(); }

std::int32_t PSTNLibModuleType(std::int32_t globalSlot) { return std::int32_t(PSTN_GetModuleType(globalSlot)); }

std::int32_t PSTNPanelToLog(TPSTNKind kind, std::int32_t node, std::int32_t slot, std::int32_t panel) {
  return PSTN_PanelToLog(t_pstn_type(kind), node, slot, panel);
}

void PSTNResetAllPCMStatistics() { SL_ResetAllPCMStatistics(); }

std::int32_t PSTNLogToNode(TPSTNKind kind, std::int32_t index) { return PSTN_LogToNode(t_pstn_type(kind), index); }

std::int32_t PSTNLogToBoardType(TPSTNKind kind, std::int32_t index) {
  // PSTN_NONE is what the caller gets if the library leaves the board unset.
  t_pstn_board board = PSTN_NONE;
  PSTN_LogToBordType(t_pstn_type(kind), index, &board);
  return std::int32_t(board);
}

namespace {

IPC_Phone::TCalibrTask MakeCalibrTask(const TCalibrRequest& r) {
  IPC_Phone::TCalibrTask task{};
  task.stack = STACK_FXO;
  task.pstn._InterfaceID = r.GroupNo;
  task.pstn._Chan = r.Chan;
  task.TxGain = r.TxGain;
  task.RxGain = r.RxGain;
  // The task borrows the request's character buffer without copying it, so the request must stay
  // alive and unchanged until the library call returns.
  task.phone_no = const_cast<char*>(r.PhoneNo.c_str());
  return task;
}

// A template, because it serves the register lists of both result types.
template <class List>
std::vector<KDB_Circuits::TCalibrRegSetting> CopyRegSettings(const List& regs) {
  std::vector<KDB_Circuits::TCalibrRegSetting> out;
  for (std::uint32_t i = 0; i < regs.len; ++i) {
    KDB_Circuits::TCalibrRegSetting s;
    s.reg_no = regs.val[i].reg_no;
    s.val_len = regs.val[i].val_len;
    // Copies the full fixed-size array whatever val_len says.
    std::memcpy(s.data.data(), regs.val[i].data, s.data.size());
    out.push_back(s);
  }
  return out;
}

}  // namespace

std::int32_t CalibrRequestGains(const TCalibrRequest& request) {
  IPC_Phone::TCalibrTask task = MakeCalibrTask(request);
  // The handle stays 0 unless the library writes one.
  std::int32_t id = 0;
  CALIBR_RequestGainsAdj(&task, &id);
  return id;
}

std::int32_t CalibrRequestEchoReturn(const TCalibrRequest& request) {
  IPC_Phone::TCalibrTask task = MakeCalibrTask(request);
  std::int32_t id = 0;
  CALIBR_RequestEchoRetAdj(&task, &id);
  return id;
}

std::int32_t CalibrProgress(std::int32_t handle) {
  // Starts as waiting, so a call that does not write the state reads as still in progress.
  IPC_Phone::TCalibrProgr p = IPC_Phone::CLBR_WAIT;
  CALIBR_GetCalibrProgress(handle, &p);
  return std::int32_t(p);
}

void CalibrGainsResult(std::int32_t handle, KDB_Circuits::TCalibrGAResult& result) {
  result = {};
  IPC_Phone::TGAResult r;
  // The order matters: construct, fetch, copy, free. The registers are copied out by value, so
  // nothing in the result points into the freed structure.
  IPC_Phone::TGAResult_Construct(&r);
  CALIBR_GetGainsAdjRes(handle, &r);
  result.regs_set = CopyRegSettings(r.regs_set);
  for (int f = 0; f < 3; ++f) {
    result.GLBefore[f] = r.Rx.GLBefore[f];
    result.GLAfter[f] = r.Rx.GLAfter[f];
  }
  result.gain = r.Rx.gain;
  IPC_Phone::TGAResult_Free(&r);
}

void CalibrEchoReturnResult(std::int32_t handle, KDB_Circuits::TCalibrERAResult& result) {
  result = {};
  IPC_Phone::TERAResult r;
  IPC_Phone::TERAResult_Construct(&r);
  CALIBR_GetEchoRetAdjRes(handle, &r);
  result.regs_set = CopyRegSettings(r.regs_set);
  for (int f = 0; f < 3; ++f) result.EchoLevels[f] = r.EchoLevels[f];
  IPC_Phone::TERAResult_Free(&r);
}

void CalibrStop(const std::vector<std::int32_t>& handles) {
  // A list carries at most 32 handles.
  for (std::size_t at = 0; at < handles.size(); at += 32) {
    std::vector<std::int32_t> part(handles.begin() + std::ptrdiff_t(at),
                                   handles.begin() + std::ptrdiff_t(std::min(handles.size(), at + 32)));
    IPC_Phone::TCalibrList list{};
    list.clbr_rqsts.len = std::uint32_t(part.size());
    // The list only points into part, which therefore has to live until the call below is done.
    list.clbr_rqsts.val = part.data();
    CALIBR_StopCalibration(&list);
  }
}
