/*
 * Keeps a local list of event types with their severities and reconciles it with the log server.
 * Loading from the server starts from the built-in table and lays the server's severities over it.
 * Counting and saving each load a second, fresh list and compare by id, so both call the server
 * and let its load exceptions through.
 */
#include "SyslogEvents.h"

#include "IPC_LogServer.h"
#include "uilib/system/SystemExports.h"

#include <memory>

// The pointer leads into FEvents, so reloading the list invalidates it; an unknown id gives
// nullptr.
TSyslogEvent* TSyslogEventList::EventsByID(std::int32_t id) {
  for (TSyslogEvent& e : FEvents)
    if (e.EventID == id)
      return &e;
  return nullptr;
}

void TSyslogEventList::LoadDefaults() {
  FEvents.clear();
  const TSyslogEventDescr* table = nullptr;
  std::int32_t count = 0;
  GetSyslogEventDescrList(&table, &count);
  for (std::int32_t i = 0; table && i < count; ++i) {
    TSyslogEvent e;
    e.EventID = table[i].ID;
    e.Severity = e.DefaultSeverity = table[i].Severity;
    e.Group = table[i].Group;
    e.Name = QString::fromUtf8(table[i].Name ? table[i].Name : "");
    e.Format = QString::fromUtf8(table[i].Format ? table[i].Format : "");
    FEvents.push_back(std::move(e));
  }
}

void TSyslogEventList::LoadFromLogServer() {
  LoadDefaults();
  IPC_LogServer::LogEventTypeRecordList types{};
  // Frees the reply's contents on every way out, the throw below included.
  std::unique_ptr<IPC_LogServer::LogEventTypeRecordList, void (*)(IPC_LogServer::LogEventTypeRecordList*)> guard(
      &types, IPC_LogServer::LogEventTypeRecordList_Free);
  SL_GetSyslogEventTypes(&types);
  for (std::uint32_t i = 0; i < types.logEventTypeRecord.len; ++i) {
    const IPC_LogServer::LogEventTypeRecord& r = types.logEventTypeRecord.val[i];
    TSyslogEvent* e = EventsByID(r.eventTypeId);
    if (!e)
      throw ESyslogEventsError("Unknown Event ID received from LogServer");
    e->Severity = r.severity;
  }
}

int TSyslogEventList::ModifiedEventsCount() const {
  TSyslogEventList server;
  server.LoadFromLogServer();
  int n = 0;
  for (const TSyslogEvent& e : FEvents) {
    const TSyslogEvent* s = server.EventsByID(e.EventID);
    // An event absent from the server's list counts as modified.
    if (!s || s->Severity != e.Severity)
      ++n;
  }
  return n;
}

void TSyslogEventList::SaveToLogServer() const {
  TSyslogEventList server;
  server.LoadFromLogServer();
  // Every deviation from the defaults; and, as the server merges what it gets, an event put back
  // to its default is sent too, so that the server no longer holds its old deviation.
  std::vector<IPC_LogServer::LogEventTypeRecord> recs;
  for (const TSyslogEvent& e : FEvents) {
    const TSyslogEvent* s = server.EventsByID(e.EventID);
    // With default 6, server 3 and local 6, the second test alone picks the event.
    if (e.DiffersFromDescr() || (s && s->Severity != e.Severity))
      recs.push_back({e.EventID, e.Severity});
  }
  // recs may hold deviations the server already has, so its size can't tell whether anything
  // changed.
  bool modified = false;
  for (const TSyslogEvent& e : FEvents) {
    const TSyslogEvent* s = server.EventsByID(e.EventID);
    modified = modified || !s || s->Severity != e.Severity;
  }
  if (!modified)
    return;
  IPC_LogServer::LogEventTypeRecordList list{};
  list.logEventTypeRecord.len = static_cast<std::uint32_t>(recs.size());
  // val borrows the vector's storage: recs must outlive the call, and list must not go to the
  // freeing function.
  list.logEventTypeRecord.val = recs.data();
  SL_SetSyslogEventTypes(&list);
}
