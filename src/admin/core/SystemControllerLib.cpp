// The system-controller calls over VelmUILibA's exports. Failures reach the program through the
// library's error callback, which raises the program's library exceptions on the UI thread.
#include "core/SystemController.h"

#include "core/Globals.h"
#include "core/MessageDlg.h"

#include "IPC_CompactFlash.h"
#include "IPC_LogServer.h"
#include "IPC_SC_Applications.h"
#include "IPC_SC_Boards.h"
#include "IPC_SC_Security.h"
#include "IPC_SC_Time.h"
// The library's own SC_IsConsolePort asks the system; the program's (SystemController.h) tests
// the address. Only the program's is meant here.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "uilib/dbmgr/DMC_Exports.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#include "uilib/system/SystemExports.h"
#include "uilib/updater/Update_Exports.h"

#include <QList>

#include <cstring>
#include <exception>
#include <functional>

namespace KDB_VelmSlaves {
bool IsSlaveNodeAlive(int nodeId);
using TLiveUnitsReader = std::function<bool(QList<int>& liveIds)>;
void SetLiveUnitsReader(TLiveUnitsReader reader);
}  // namespace KDB_VelmSlaves

namespace {

// A record the library fills and the program frees, whatever leaves the call.
template <class T, void (*Free)(T*)>
struct Filled {
  T v;
  Filled() { std::memset(static_cast<void*>(&v), 0, sizeof v); }
  ~Filled() { Free(&v); }
  Filled(const Filled&) = delete;
  Filled& operator=(const Filled&) = delete;
};

TPatchResult PatchResult(const IPC_SC::PAM_Err& e) {
  return TPatchResult{int(e.code), QByteArray(e.descr ? e.descr : "")};
}

template <class F>
TPatchResult PatchCall(F&& call) {
  Filled<IPC_SC::PAM_Err, IPC_SC::PAM_Err_Free> err;
  call(&err.v);
  return PatchResult(err.v);
}

TSystemRunStatus RunStatus(void (*read)(IPC_SC::t_rt_sys_status*)) {
  Filled<IPC_SC::t_rt_sys_status, IPC_SC::t_rt_sys_status_Free> s;
  read(&s.v);
  return TSystemRunStatus{int(s.v.cond), int(s.v.rt.state), s.v.reboot_requested};
}

int LarkSystemStatus() {
  if (!VelmLark_InitUpdater(Globals().optVelmBoxIPAddress.toLocal8Bit().constData())) {
    ShowError(QStringLiteral("Can not connect to velmupdate aplication"));
    return 100;
  }
  Filled<IPC_CompactFlash::t_CF_status, IPC_CompactFlash::t_CF_status_Free> s;
  UPDLark_CF_GetStatus(&s.v);
  return int(s.v.status);
}

// The expansion units the system reaches now: the log server reports the hardware of those only.
bool ReadLiveUnits(QList<int>& ids) {
  if (!Globals().VelmConnected) return false;
  Filled<IPC_LogServer::HardwareMonitorsArrayRecord, IPC_LogServer::HardwareMonitorsArrayRecord_Free> hw;
  try {
    SL_GetHwMonitorsForClusterNodes(&hw.v);
  } catch (const std::exception&) {
    return false;
  }
  for (std::uint32_t i = 0; i < hw.v.slaveRecords.len; ++i) ids.append(int(hw.v.slaveRecords.val[i].nodeOrSlaveId));
  return true;
}

}  // namespace

void InstallLibrarySystemControllerCalls() {
  KDB_VelmSlaves::SetLiveUnitsReader(ReadLiveUnits);
  TSystemControllerCalls& c = SystemControllerCalls();
  c.IsSimulator = [] { return SYS_IsSimulator(); };
  c.IsNodeAlive = [](int node) { return KDB_VelmSlaves::IsSlaveNodeAlive(node); };
  c.SwitchIsSimulator = [] { return Switch_IsSimulator(); };
  c.GetInnerBaseIP = [] { return SYS_GetInnerBaseIP(); };
  c.ApplicationIP = [](int app) { return CurrentApplicationIP(app); };
  c.GetNtpServers = [](int node) {
    Filled<IPC_SC::t_ntp_server_list, IPC_SC::t_ntp_server_list_Free> list;
    SYS_Get_ntp_server_list(&list.v, node);
    QStringList names;
    for (std::uint32_t i = 0; i < list.v.items.len; ++i) {
      const char* name = list.v.items.val[i].name;
      names << QString::fromLocal8Bit(name, int(strnlen(name, sizeof list.v.items.val[i].name)));
    }
    return names;
  };
  c.GetSimpleIPConfig = [](IpDefaults& out) { DMC_GetSimpleIPConfig(&out); };
  c.SetSimpleIPConfig = [](IpDefaults& in) { DMC_SetSimpleIPConfig(&in); };
  c.GetSystemExtIP = [](IpDefaults& out) { SYS_GetSystemExtIP(&out); };
  c.GetSystemTime = [](int node) {
    IPC_SC::t_get_system_time_req req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    req.node_id = node;
    Filled<IPC_SC::t_get_system_time_resp, IPC_SC::t_get_system_time_resp_Free> resp;
    SYS_Get_system_time(&resp.v, &req);
    return TSystemTimeReply{resp.v.utc.seconds, resp.v.utc.milliseconds, resp.v.local_offset};
  };
  c.GetTimeZone = [](int node) {
    char* zone = nullptr;
    SYS_GetTimeZone(&zone, node);
    QByteArray text(zone ? zone : "");
    if (zone) SYS_MemFree(zone);
    return text;
  };
  c.SetTimeZone = [](const QByteArray& zone, int node) { SYS_SetTimeZone(zone.constData(), node); };
  c.GetLarkSystemStatus = [] { return LarkSystemStatus(); };
  c.IsEmergencyConnectionReady = [](const QByteArray& address, bool& isConsole) {
    return RPM_IsEmergencyConnectionReady(address.constData(), &isConsole);
  };
  c.GetSystemStatus = [] { return RunStatus(&SCAPPM_GetSystemStatus); };
  c.GetNonReadySystemStatus = [] { return RunStatus(&SCAPPM_GetNonReadySystemStatus); };
  c.CSStatus = [](int node) {
    Filled<IPC_SC::t_cs_status, IPC_SC::t_cs_status_Free> s;
    SCCS_Status(&s.v, node);
    return int(s.v.status);
  };
  c.CSStatusEmerg = [](const QByteArray& address, int node) {
    Filled<IPC_SC::t_cs_status, IPC_SC::t_cs_status_Free> s;
    SCCS_Status_Emerg(address.constData(), &s.v, node);
    return int(s.v.status);
  };
  c.CSIsConnectionRequired = [] { return SCCS_IsConnectionRequired(); };
  c.UpdateReady = [] { return RPM_UpdateReady(); };
  c.CSConnect = [](const QByteArray& server, int node) { SCCS_Connect(server.constData(), node); };
  c.CSDisconnect = [](int node) { SCCS_Disconnect(node); };
  c.CSConnectEmerg = [](const QByteArray& address, const QByteArray& server, int node) {
    SCCS_Connect_Emerg(address.constData(), server.constData(), node);
  };
  c.GetPatchList = [] {
    Filled<IPC_SC::t_patchlist, IPC_SC::t_patchlist_Free> list;
    SCPATCH_Get_Patchlist(&list.v);
    QList<TPatchInfo> patches;
    for (std::uint32_t i = 0; i < list.v.list.len; ++i)
      patches.append(TPatchInfo{list.v.list.val[i].id, QString::fromLocal8Bit(list.v.list.val[i].name ? list.v.list.val[i].name : "")});
    return patches;
  };
  c.GetPatchInfo = [](int id) { return PatchCall([&](IPC_SC::PAM_Err* e) { SCPATCH_Get_Patch_Info(e, id); }); };
  c.RemovePatch = [](int id) { return PatchCall([&](IPC_SC::PAM_Err* e) { SCPATCH_Remove_Patch(e, id); }); };
  c.PrecheckPatch = [](const QByteArray& file) {
    return PatchCall([&](IPC_SC::PAM_Err* e) { SCPATCH_Precheck_Patch(e, file.constData()); });
  };
  c.InstallPatch = [](const QByteArray& file) {
    return PatchCall([&](IPC_SC::PAM_Err* e) { SCPATCH_Install_Patch(e, file.constData()); });
  };
}
