// Syslog and statistics against velmsim's log server: registration and the id range, events by
// range and by time, event types, statistics, events sent from the workstation, the drain of the
// notification buffer and the built-in event descriptions.
#include <cstring>
#include <ctime>
#include <set>

#include "SystemTestSupport.h"
#include "sim/Sim_Log_Server.h"
#include "uilib/AdminUIQueueManager.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

class SyslogExports : public Connected {
 protected:
  SyslogExports() : Connected(2) {}
  // Puts a record into the queue as if a notification had arrived. The record and its text come
  // from the XRPC allocator because whoever takes it out frees it with
  // LogEventRecordUI_Free_Clone.
  void push_buffered(std::int32_t id) {
    auto* r = static_cast<IPC_AdminUI::LogEventRecordUI*>(XRPC_Alloc(sizeof(IPC_AdminUI::LogEventRecordUI)));
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->eventId = id;
    r->message = XRPC_Strdup("buffered");
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    // The queue's methods are called with its lock held by the caller; the guard releases it when
    // the helper returns.
    ESL_Guard g(q->lock());
    ASSERT_TRUE(q->push(r));
  }
  std::size_t buffered() {
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    ESL_Guard g(q->lock());
    return q->size();
  }
};

}  // namespace

TEST_F(SyslogExports, RegistrationReportsTheRangeAndEventsComeBackByRange) {
  std::uint32_t t = std::uint32_t(std::time(nullptr));
  // The return value is the id of the last event added. The three events therefore have the ids
  // last - 2 to last, and the ranges below are computed from it.
  std::int32_t last = sim().log_server().add_events({{5, 3, t, "one"}, {6, 6, t, "two"}, {7, 1, t, "three"}});
  IPC_LogServer::RangeRecord range{0, 0};
  SL_RegisterAdminUI(&range);
  EXPECT_EQ(+range.to, last);
  EXPECT_EQ(+range.from, last - 2);
  ASSERT_EQ(sim().log_server().registered_admins().size(), 1u);
  EXPECT_NE(sim().log_server().registered_admins()[0].find(":12345"), std::string::npos);

  IPC_LogServer::LogEventArray events;
  IPC_LogServer::LogEventArray_Construct(&events);
  // Both ends of a range belong to it, so last - 1 to last asks for two events, "two" and "three".
  IPC_LogServer::RangeRecord want{last - 1, last};
  SL_GetEventsInRange(&events, &want);
  ASSERT_EQ(events.events.len, 2u);
  EXPECT_STREQ(events.events.val[0].eventMessage, "two");
  EXPECT_EQ(+events.events.val[1].severity, 1);
  IPC_LogServer::LogEventArray_Free(&events);
  {
    // The surrounding block ends the guard's life before the next export is called, so the test
    // does not hold the queue's lock during that call.
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    ESL_Guard g(q->lock());
    EXPECT_EQ(q->last_id(), last);  // the newest fetched is remembered
  }

  // All three events carry the time t; five seconds on either side put them well inside the
  // interval.
  IPC_LogServer::TimeIntervalRecord interval{t - 5, t + 5};
  IPC_LogServer::RangeRecord by_time{0, 0};
  SL_GetIdRangeByTimeInterval(&by_time, &interval);
  EXPECT_EQ(+by_time.from, last - 2);
  EXPECT_EQ(+by_time.to, last);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SyslogExports, RefreshAsksUpToTheSystemsClockAndEmptiesTheBuffer) {
  std::uint32_t t = std::uint32_t(std::time(nullptr));
  // One event lies in the past and one an hour ahead. The refresh ends its interval at the
  // system's present time, so only the first is in the range and both of its ends are last - 1.
  std::int32_t last = sim().log_server().add_events({{1, 5, t - 100, "old"}, {2, 5, t + 3600, "future"}});
  // These two are only in the workstation's buffer, not in the log. The refresh has to drop them
  // without letting their high ids into the range.
  push_buffered(900001);
  push_buffered(900002);
  IPC_LogServer::RangeRecord range{0, 0};
  SL_RefreshMessageIdRange(&range);
  EXPECT_EQ(+range.from, last - 1);
  EXPECT_EQ(+range.to, last - 1);  // the event stamped in the future is not yet in the interval
  EXPECT_EQ(buffered(), 0u);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SyslogExports, BufferedMessagesAreHandedOverInArrivalOrder) {
  // The export is not told how long the list is, so the caller must provide room for a full queue.
  std::vector<IPC_AdminUI::LogEventRecordUI*> list(AdminUIQueueManager::kCapacity, nullptr);
  std::int32_t count = -1;
  SL_AdminGetBufferedSyslogMessages(list.data(), &count);
  // An empty queue still writes the count; the -1 set above must become 0.
  EXPECT_EQ(count, 0);
  for (int i = 0; i < int(AdminUIQueueManager::kCapacity); ++i) push_buffered(1000 + i);
  SL_AdminGetBufferedSyslogMessages(list.data(), &count);
  ASSERT_EQ(count, int(AdminUIQueueManager::kCapacity));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(+list[i]->eventId, 1000 + i);
    // The records now belong to the caller, who frees them one by one. The queue keeps none of
    // them, as the last check shows.
    IPC_AdminUI::LogEventRecordUI_Free_Clone(list[i]);
  }
  EXPECT_EQ(buffered(), 0u);
}

TEST_F(SyslogExports, EventsSentFromTheWorkstationReachTheLog) {
  // Registering first gives the highest id before the test's own events, so they can be picked out
  // as everything from before.to + 1 on.
  IPC_LogServer::RangeRecord before = {0, 0};
  SL_RegisterAdminUI(&before);
  SL_AddTextError("disk almost full", 2);
  SL_AddRandomEvents(10);
  // One-way events: they arrive in order, but after the export has returned.
  ASSERT_TRUE(wait_for([&] { return sim().log_server().id_range().to - before.to == 11; }));
  IPC_LogServer::RangeRecord after{0, 0};
  SL_RegisterAdminUI(&after);
  IPC_LogServer::LogEventArray events;
  IPC_LogServer::LogEventArray_Construct(&events);
  IPC_LogServer::RangeRecord all{before.to + 1, after.to};
  SL_GetEventsInRange(&events, &all);
  ASSERT_EQ(events.events.len, 11u);
  EXPECT_STREQ(events.events.val[0].eventMessage, "disk almost full");
  EXPECT_EQ(+events.events.val[0].severity, 2);
  EXPECT_EQ(+events.events.val[0].eventTypeId, 0);
  // Despite the export's name its events are predictable: event i has type i and severity i modulo
  // 8, so the last two start again with 0 and 1.
  const int severities[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(events.events.val[1 + i].eventTypeId, i);
    EXPECT_EQ(events.events.val[1 + i].severity, severities[i]);
    EXPECT_STREQ(events.events.val[1 + i].eventMessage, "Event generated from UI");
  }
  IPC_LogServer::LogEventArray_Free(&events);
}

TEST_F(SyslogExports, EventTypesAndStatisticsRoundTrip) {
  IPC_LogServer::LogEventTypeRecordList types;
  IPC_LogServer::LogEventTypeRecordList_Construct(&types);
  IPC_LogServer::LogEventTypeRecord one{210, 1};
  types.logEventTypeRecord.len = 1;
  // The list only borrows a record from the stack. It is therefore not passed to the Free
  // function, unlike the list that SL_GetSyslogEventTypes fills.
  types.logEventTypeRecord.val = &one;
  SL_SetSyslogEventTypes(&types);
  IPC_LogServer::LogEventTypeRecordList back;
  IPC_LogServer::LogEventTypeRecordList_Construct(&back);
  SL_GetSyslogEventTypes(&back);
  bool found = false;
  // Looks for the type by its id, since the list may hold other types and their order is not part
  // of the check.
  for (std::uint32_t i = 0; i < back.logEventTypeRecord.len; ++i)
    if (back.logEventTypeRecord.val[i].eventTypeId == 210) found = back.logEventTypeRecord.val[i].severity == 1;
  EXPECT_TRUE(found);
  IPC_LogServer::LogEventTypeRecordList_Free(&back);

  SIPStatisticsRecord sip;
  std::memset(static_cast<void*>(&sip), 0, sizeof sip);
  // A value that cannot be mistaken for a cleared counter: it must first arrive as 17 and then
  // read 0 after the reset.
  sip.failedRegAtt = 17;
  sim().log_server().set_sip_statistics(sip);
  SIPStatisticsRecord got;
  std::memset(static_cast<void*>(&got), 0, sizeof got);
  SL_GetSIPStatistics(&got);
  EXPECT_EQ(+got.failedRegAtt, 17);
  SL_ResetSIPStatistics();
  SL_ResetAllPCMStatistics();
  SL_ResetPCMStatisticsForCircuit(3);
  std::uint32_t start = 0;
  // The start time comes back twice, as the return value and through the pointer, and both must
  // agree.
  EXPECT_EQ(SL_GetSystemStartTime(&start), sim().log_server().start_time());
  EXPECT_EQ(start, sim().log_server().start_time());
  SL_GetSIPStatistics(&got);
  EXPECT_EQ(+got.failedRegAtt, 0);
  // Resetting all circuits and resetting circuit 3 reach the server as one request each.
  EXPECT_EQ(sim().log_server().pcm_resets(), 2u);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SyslogExports, StartTimeIsLeftAloneWhenTheCallFails) {
  disconnect();
  std::uint32_t start = 77;
  EXPECT_EQ(SL_GetSystemStartTime(&start), 0u);
  // On failure the return value is 0 but the output keeps its 77, so a caller has to look at the
  // return value before using the variable.
  EXPECT_EQ(start, 77u);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(starts_with(r[0].text, "No connection, reconnecting... [LogServerManager.cpp :"));
}

TEST(SyslogEventDescr, TheTableHoldsEveryEventInIdOrder) {
  const TSyslogEventDescr* table = nullptr;
  std::int32_t count = 0;
  // The call hands out a pointer to the table and its length; the test only reads it and frees
  // nothing.
  GetSyslogEventDescrList(&table, &count);
  ASSERT_EQ(count, 416);
  EXPECT_EQ(+table[0].ID, 0);
  EXPECT_STREQ(table[0].Name, "Warning.");
  // 416 entries reach up to id 460, so there are gaps in the ids and an id cannot serve as an
  // index.
  EXPECT_EQ(+table[count - 1].ID, 460);
  EXPECT_STREQ(table[count - 1].Name, "Device configuration file generation failed for:");
  // Strictly ascending ids also rule out duplicates.
  for (int i = 1; i < count; ++i) EXPECT_LT(+table[i - 1].ID, table[i].ID);
  // Samples from across the table. Texts must match character by character, including trailing
  // spaces and the double space in "Unable to  record".
  struct Row {
    int id, severity, group;
    const char* name;
    const char* format;
  } rows[] = {
      {88, 2, 0, "Storage: Latency too high; ", "%s took too long; Latency = %d.%03d seconds"},
      {145, 4, 0, "", "Required 'DTMF Control' announcement not supported by language pack [%s] Version [%s]. "
                      "English-US wav file used.  User = %s."},
      {158, 4, 1, "RTP rate is incorrect:", " IP = %pa ."},
      {258, 5, 2, "Administrator logged in:", ""},
      {283, 6, 4, "Ethernet port down:", ""},
      {380, 5, 5, "The number dialed does not match any pattern in the dial plan:", ""},
      {399, 4, 0, "Automatic call recording - Unable to  record a call: ", ""},
  };
  for (const Row& r : rows) {
    // A linear search by id, because of the gaps. The pointer starts as null for each row, so a
    // missing id fails the test and is not answered with the previous row's entry.
    const TSyslogEventDescr* d = nullptr;
    for (int i = 0; i < count; ++i)
      if (table[i].ID == r.id) d = &table[i];
    ASSERT_NE(d, nullptr) << r.id;
    EXPECT_EQ(+d->Severity, r.severity) << r.id;
    EXPECT_EQ(+d->Group, r.group) << r.id;
    EXPECT_EQ(+d->Facility, 0);
    EXPECT_STREQ(d->Name, r.name);
    EXPECT_STREQ(d->Format, r.format);
  }
}
