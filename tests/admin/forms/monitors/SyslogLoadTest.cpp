// The system log model filled from velmsim's log server: registration gives the id range,
// retrieval runs in batches of at most 1024 and skips what is loaded.
#include <gtest/gtest.h>

#include "SyslogEvents.h"
#include "SyslogLoad.h"

#include "IPC_LogServer.h"
#include "SyslogModel.h"

#include "sim/Sim_Fixture.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <vector>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Syslog-Test-Pw1";

class SyslogLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((235u << 8) | 3u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    std::vector<Sim_Log_Server::Event> ev;
    for (int i = 0; i < 2049; ++i)
      ev.push_back({7, i % 8, 1700000000u + std::uint32_t(i), "event " + std::to_string(i)});
    system->sim->log_server().add_events(ev);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.235.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  std::unique_ptr<Sim_Fixture> system;
};

} // namespace

TEST_F(SyslogLoad, RegisterThenRetrieveInBatchesAndSkipLoaded) {
  TLogServerMessages list;
  SyslogRegister(list);
  ASSERT_GE(list.Size(), 2049);
  std::vector<std::uint32_t> starts;
  const int n = SyslogRetrieve(list, 0, std::uint32_t(list.Size() - 1), 0.0, [&](std::uint32_t s) {
    starts.push_back(s);
    return true;
  });
  EXPECT_EQ(n, list.Size());
  std::vector<std::uint32_t> expect;
  for (const auto& [b, e] : SyslogBatches(0, std::uint32_t(list.Size() - 1)))
    expect.push_back(b);
  EXPECT_EQ(starts, expect);
  EXPECT_GE(starts.size(), 3u);
  bool found = false;
  for (int i = 0; i < list.Size(); ++i) {
    ASSERT_TRUE(list.At(i).FIsRetrieved) << i;
    if (list.At(i).FMessageText == QLatin1String("event 2048")) {
      found = true;
      EXPECT_EQ(list.At(i).FSeverity, 2048 % 8);
      EXPECT_EQ(list.At(i).TypeId, 7);
      EXPECT_EQ(list.At(i).FEventTime.toSecsSinceEpoch(), 1700000000 + 2048);
    }
  }
  EXPECT_TRUE(found);
  const auto iv = list.LoadedIntervals();
  ASSERT_EQ(iv.size(), 1u);
  EXPECT_EQ(iv[0], (TSyslogIdRange{list.FirstId(), list.LastId()}));
  EXPECT_EQ(SyslogRetrieve(list, 0, std::uint32_t(list.Size() - 1), 0.0), 0);
}

TEST_F(SyslogLoad, PartialLoadFillsOnlyTheGap) {
  TLogServerMessages list;
  SyslogRegister(list);
  ASSERT_GE(list.Size(), 2049);
  EXPECT_EQ(SyslogRetrieve(list, 10, 19, 0.0), 10);
  EXPECT_EQ(list.LoadedIntervals().size(), 1u);
  // A request overlapping the loaded stretch slides past it.
  EXPECT_EQ(SyslogRetrieve(list, 10, 29, 0.0), 20);
  const auto iv = list.LoadedIntervals();
  ASSERT_EQ(iv.size(), 1u);
  EXPECT_EQ(iv[0], (TSyslogIdRange{list.FirstId() + 10, list.FirstId() + 39}));
}

TEST_F(SyslogLoad, EventTypesStoreDeviationsAndReverts) {
  TSyslogEventList ev;
  ASSERT_NO_THROW(ev.LoadFromLogServer());
  ASSERT_GE(ev.Count(), 2);
  EXPECT_EQ(ev.ModifiedEventsCount(), 0);
  TSyslogEvent& a = ev.Events(0);
  TSyslogEvent& b = ev.Events(1);
  const int aDefault = a.DefaultSeverity;
  a.Severity = (aDefault + 1) % 8;
  b.Severity = (b.DefaultSeverity + 2) % 8;
  EXPECT_EQ(ev.ModifiedEventsCount(), 2);
  ev.SaveToLogServer();
  EXPECT_EQ(ev.ModifiedEventsCount(), 0);

  TSyslogEventList back;
  back.LoadFromLogServer();
  EXPECT_EQ(back.EventsByID(a.EventID)->Severity, a.Severity);
  EXPECT_TRUE(back.EventsByID(b.EventID)->DiffersFromDescr());

  // Put back to its default: the server must not keep the old deviation.
  a.Severity = aDefault;
  ev.SaveToLogServer();
  back.LoadFromLogServer();
  EXPECT_EQ(back.EventsByID(a.EventID)->Severity, aDefault);
  EXPECT_FALSE(back.EventsByID(a.EventID)->DiffersFromDescr());
  EXPECT_EQ(back.EventsByID(b.EventID)->Severity, b.Severity);
}

TEST_F(SyslogLoad, UnknownEventIdFromServerIsRefused) {
  IPC_LogServer::LogEventTypeRecord rows[] = {{0x7FFF0001, 3}};
  IPC_LogServer::LogEventTypeRecordList l{};
  l.logEventTypeRecord.len = 1;
  l.logEventTypeRecord.val = rows;
  system->sim->log_server().set_event_types(l);
  TSyslogEventList ev;
  try {
    ev.LoadFromLogServer();
    FAIL() << "unknown id accepted";
  } catch (const ESyslogEventsError& e) {
    EXPECT_STREQ(e.what(), "Unknown Event ID received from LogServer");
  }
}

TEST_F(SyslogLoad, IdRangeByTimeAndRefreshedBounds) {
  TLogServerMessages list;
  SyslogRegister(list);
  const auto at = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s); };
  const TSyslogIdRange r = SyslogIdRangeByTime(at(1700000100), at(1700000199), 0.0, false);
  ASSERT_EQ(r.EndID - r.StartID, 99u);
  ASSERT_EQ(SyslogRetrieve(list, r.StartID - list.FirstId(), r.EndID - list.FirstId(), 0.0), 100);
  EXPECT_EQ(list.At(int(r.StartID - list.FirstId())).FMessageText, QStringLiteral("event 100"));
  EXPECT_EQ(list.At(int(r.EndID - list.FirstId())).FMessageText, QStringLiteral("event 199"));
  // A time difference of one day moves the asked times onto the system's clock.
  const TSyslogIdRange shifted = SyslogIdRangeByTime(at(1700000100 - 86400), at(1700000199 - 86400), 1.0, false);
  EXPECT_EQ(shifted, r);
  const TSyslogIdRange all = SyslogIdRangeByTime(at(1700000000), at(1700002048), 0.0, true);
  EXPECT_EQ(all.EndID - all.StartID, 1025u);

  const int before = list.Size();
  EXPECT_FALSE(SyslogRefreshIdRange(list));
  system->sim->log_server().add_event(7, 3, 1700009999u, "late one");
  system->sim->log_server().add_event(7, 3, 1700009999u, "late two");
  EXPECT_TRUE(SyslogRefreshIdRange(list));
  EXPECT_EQ(list.Size(), before + 2);
  EXPECT_FALSE(list.At(before + 1).FIsRetrieved);
  EXPECT_EQ(SyslogRetrieve(list, std::uint32_t(before), std::uint32_t(before + 1), 0.0), 2);
  EXPECT_EQ(list.At(before + 1).FMessageText, QStringLiteral("late two"));
}
