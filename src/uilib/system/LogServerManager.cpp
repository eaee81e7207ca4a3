// Syslog and statistics: the log server's members through the connection's log-server manager,
// the drain of the buffered log events and the built-in event descriptions.
#include <cstring>
#include <ctime>

#include "esl/ESL_Singleton.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/LogServMgr.h"
#include "uilib/system/SystemExports.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr const char* kFile = "LogServerManager.cpp";

ESL_DEFINE_DEBUG_GROUP(monitors);
ESL_Debug_Group* syslog_log() { return ESL_Singleton<__ESL_syslog_debug_group>::instance(); }
ESL_Debug_Group* monitors_log() { return ESL_Singleton<__ESL_monitors_debug_group>::instance(); }

constexpr TSyslogEventDescr kEventDescr[] = {
#include "uilib/system/SyslogEventDescr.inc"
};

template <class F>
void framed(int line, F&& call) {
  run_in_call_frame(kFile, line, [&](ConnectionStubHolder& h) { call(*h.GetLogServMgr(kFile, line)); });
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

void send_event(LogServMgr& m, std::int32_t id, std::int32_t type, std::int32_t severity, const char* text) {
  IPC_LogServer::LogEventRecord e;
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  e.eventId = id;
  e.eventTypeId = type;
  e.severity = severity;
  e.timestamp = now();
  e.eventMessage = const_cast<char*>(text);  // sent, never freed here
  m.AddEvent(&e);
}

}  // namespace

VELM_EXTERN_C_API void SL_AdminGetBufferedSyslogMessages(IPC_AdminUI::LogEventRecordUI** list, std::int32_t* count) {
  syslog_log()->print(3, "SL_AdminGetBufferedSyslogMessages\n");
  if (!count) return;
  *count = 0;
  if (!list) return;
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard guard(q->lock());
  while (*count < std::int32_t(AdminUIQueueManager::kCapacity)) {
    IPC_AdminUI::LogEventRecordUI* r = q->pop();
    if (!r) break;
    list[(*count)++] = r;
  }
}

VELM_EXTERN_C_API void GetSyslogEventDescrList(const TSyslogEventDescr** table, std::int32_t* count) {
  syslog_log()->print(3, "GetSyslogEventDescrList\n");
  if (table) *table = kEventDescr;
  if (count) *count = std::int32_t(sizeof kEventDescr / sizeof kEventDescr[0]);
}

VELM_EXTERN_C_API void SL_RegisterAdminUI(IPC_LogServer::RangeRecord* range) {
  syslog_log()->print(3, "SL_RegisterAdminUI\n");
  if (!range) return;
  framed(__LINE__, [&](LogServMgr& m) { m.RegisterAdminUI(range); });
}

VELM_EXTERN_C_API void SL_CheckImportantEvents() {
  syslog_log()->print(3, "SL_CheckImportantEvents\n");
  framed(__LINE__, [](LogServMgr& m) { m.CheckImportantEvents(); });
}

VELM_EXTERN_C_API void SL_RefreshMessageIdRange(IPC_LogServer::RangeRecord* range) {
  syslog_log()->print(3, "SL_RefreshMessageIdRange\n");
  if (!range) return;
  run_in_call_frame(kFile, __LINE__, [&](ConnectionStubHolder& h) {
    LogServMgr& m = *h.GetLogServMgr(kFile, __LINE__);
    syslog_log()->print(3, "RefreshMessageIdRange\n");
    IPC_LogServer::TimeIntervalRecord interval{0, h.GetDb(kFile, __LINE__)->admin().GetTimeStamp()};
    m.GetIdRangeByTimeInterval(&interval, range);
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    ESL_Guard guard(q->lock());
    q->clear();
  });
}

VELM_EXTERN_C_API void SL_GetEventsInRange(IPC_LogServer::LogEventArray* events, IPC_LogServer::RangeRecord* range) {
  syslog_log()->print(3, "SL_GetEventsInRange\n");
  if (!events || !range) return;
  framed(__LINE__, [&](LogServMgr& m) { m.ReadEventsInRange(range, events); });
}

VELM_EXTERN_C_API void SL_GetIdRangeByTimeInterval(IPC_LogServer::RangeRecord* range,
                                                   IPC_LogServer::TimeIntervalRecord* interval) {
  syslog_log()->print(3, "SL_GetIdRangeByTimeInterval\n");
  if (!range || !interval) return;
  framed(__LINE__, [&](LogServMgr& m) {
    syslog_log()->print(3, "GetIdRangeByTimeInterval\n");
    m.GetIdRangeByTimeInterval(interval, range);
  });
}

VELM_EXTERN_C_API void SL_GetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* types) {
  syslog_log()->print(3, "SL_GetSyslogEventTypes\n");
  if (!types) return;
  framed(__LINE__, [&](LogServMgr& m) {
    syslog_log()->print(3, "GetSyslogEventTypes\n");
    m.GetSyslogEventTypes(types);
  });
}

VELM_EXTERN_C_API void SL_SetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* types) {
  syslog_log()->print(3, "SL_SetSyslogEventTypes\n");
  if (!types) return;
  framed(__LINE__, [&](LogServMgr& m) {
    syslog_log()->print(3, "SetSyslogEventTypes\n");
    m.SetSyslogEventTypes(types);
  });
}

VELM_EXTERN_C_API void SL_ResetAllPCMStatistics() {
  framed(__LINE__, [](LogServMgr& m) {
    monitors_log()->print(3, "ResetAllPCMStatistics\n");
    m.ResetAllPCMStatistics();
  });
}

VELM_EXTERN_C_API void SL_ResetPCMStatisticsForCircuit(std::int16_t circuit) {
  framed(__LINE__, [&](LogServMgr& m) {
    monitors_log()->print(3, "ResetPCMStatisticsForCircuit\n");
    m.ResetPCMStatisticsForCircuit(circuit);
  });
}

VELM_EXTERN_C_API void SL_ResetSIPStatistics() {
  framed(__LINE__, [](LogServMgr& m) {
    monitors_log()->print(3, "ResetSIPStatistics\n");
    m.ResetSIPStatistics();
  });
}

VELM_EXTERN_C_API void SL_GetSIPStatistics(SIPStatisticsRecord* stats) {
  if (!stats) return;
  framed(__LINE__, [&](LogServMgr& m) {
    monitors_log()->print(3, "GetSIPStatistics\n");
    m.GetSIPStatistics(stats);
  });
}

VELM_EXTERN_C_API std::uint32_t SL_GetSystemStartTime(std::uint32_t* start_time) {
  std::uint32_t value = 0;
  framed(__LINE__, [&](LogServMgr& m) {
    monitors_log()->print(3, "GetSystemStartTime\n");
    value = m.GetSystemStartTime();
    if (start_time) *start_time = value;
  });
  return value;
}

VELM_EXTERN_C_API void SL_GetHardwareMonitors(IPC_LogServer::HardwareMonitorsRecord* monitors) {
  if (!monitors) return;
  framed(__LINE__, [&](LogServMgr& m) {
    monitors_log()->print(3, "GetHardwareMonitors\n");
    m.GetHardwareMonitors(monitors);
  });
}

VELM_EXTERN_C_API void SL_GetHwMonitorsForClusterNodes(IPC_LogServer::HardwareMonitorsArrayRecord* monitors) {
  if (!monitors) return;
  framed(__LINE__, [&](LogServMgr& m) {
    monitors_log()->print(3, "GetHwMonitorsForClusterNodes\n");
    m.GetHwMonitorsForClusterNodes(monitors);
  });
}

VELM_EXTERN_C_API void SL_GetPSTNStatuses(PstnStatesToUi* states) {
  if (!states) return;
  framed(__LINE__, [&](LogServMgr& m) { m.GetPSTNStatuses(states); });
}

VELM_EXTERN_C_API void SL_AddTextError(const char* text, std::int32_t severity) {
  framed(__LINE__, [&](LogServMgr& m) { send_event(m, 1, 0, severity, text ? text : ""); });
}

VELM_EXTERN_C_API void SL_AddRandomEvents(std::int32_t count) {
  framed(__LINE__, [&](LogServMgr& m) {
    for (std::int32_t i = 0; i < count; ++i) send_event(m, i, i % 80, i % 8, "Event generated from UI");
  });
}

VELM_EXTERN_C_API void SL_ResetITSPStatistics() {
  framed(__LINE__, [](LogServMgr& m) { m.ResetITSPStatistics(); });
}

VELM_EXTERN_C_API void SL_GetITSPStatistics(ITSP_StatisticsRecord_Array* stats) {
  if (!stats) return;
  framed(__LINE__, [&](LogServMgr& m) { m.GetITSPStatistics(stats); });
}
