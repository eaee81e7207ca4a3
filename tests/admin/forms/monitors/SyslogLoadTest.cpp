// The system log model filled from velmsim's log server: registration gives the id range,
// retrieval runs in batches of at most 1024 and skips what is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "SyslogConnection.h"
#include "SyslogEvents.h"
#include "SyslogLoad.h"

#include "IPC_LogServer.h"
#include "SyslogModel.h"
#include "core/MessageDlg.h"

#include "sim/Sim_Fixture.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <QTest>

#include <vector>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Syslog-Test-Pw1";

// Every test runs against its own simulated system with a freshly seeded log, reached through a
// real login.
class SyslogLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(235u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    std::vector<Sim_Log_Server::Event> ev;
    // The index alone decides severity, time and text, so a test can work out what an event must
    // hold: event 2048 has severity 0 and time 1700002048. The count is 2 * 1024 + 1, the smallest
    // that needs a third batch.
    for (int i = 0; i < 2049; ++i)
      ev.push_back({7, i % 8, 1700000000u + std::uint32_t(i), "event " + std::to_string(i)});
    system->sim->log_server().add_events(ev);
    // A failed login is fatal here, so GoogleTest skips the test body but still calls TearDown.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.235"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  // Runs before the fixture's members are destroyed, so the simulator still exists during the
  // disconnect.
  void TearDown() override { disconnect_from_velm(); }
  std::unique_ptr<Sim_Fixture> system;
};

} // namespace

TEST_F(SyslogLoad, RegisterThenRetrieveInBatchesAndSkipLoaded) {
  TLogServerMessages list;
  SyslogRegister(list);
  ASSERT_GE(list.Size(), 2049);
  std::vector<std::uint32_t> starts;
  // Both bounds are inclusive offsets into the list, not message ids, hence Size() - 1. The
  // callback is given the start of each batch.
  const int n = SyslogRetrieve(list, 0, std::uint32_t(list.Size() - 1), 0.0, [&](std::uint32_t s) {
    starts.push_back(s);
    return true;
  });
  EXPECT_EQ(n, list.Size());
  std::vector<std::uint32_t> expect;
  for (const auto& [b, e] : SyslogBatches(0, std::uint32_t(list.Size() - 1)))
    expect.push_back(b);
  EXPECT_EQ(starts, expect);
  // The expected starts come from SyslogBatches itself, so this checks the batch limit
  // independently: two batches of 1024 hold 2048 messages, one too few.
  EXPECT_GE(starts.size(), 3u);
  // The checks on event 2048 run only on a text match; without this flag the loop would also pass
  // if that event were missing.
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
  // Adjoining batches merge into a single interval, which is expressed in message ids rather than
  // list offsets.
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
  // The second request kept its length of 20 and moved from offsets 10..29 to 20..39. Joined with
  // the loaded 10..19, that gives one range from FirstId + 10 to FirstId + 39.
  EXPECT_EQ(iv[0], (TSyslogIdRange{list.FirstId() + 10, list.FirstId() + 39}));
}

TEST_F(SyslogLoad, EventTypesStoreDeviationsAndReverts) {
  TSyslogEventList ev;
  ASSERT_NO_THROW(ev.LoadFromLogServer());
  ASSERT_GE(ev.Count(), 2);
  EXPECT_EQ(ev.ModifiedEventsCount(), 0);
  // Both references point into ev and are still used after the saves, so reloading is done in a
  // separate list and ev stays as it is.
  TSyslogEvent& a = ev.Events(0);
  TSyslogEvent& b = ev.Events(1);
  const int aDefault = a.DefaultSeverity;
  // The modulo keeps the new severity within 0..7 and still different from the default: 7 becomes
  // 0 here, and a default of 6 becomes 0 for b.
  a.Severity = (aDefault + 1) % 8;
  b.Severity = (b.DefaultSeverity + 2) % 8;
  EXPECT_EQ(ev.ModifiedEventsCount(), 2);
  ev.SaveToLogServer();
  // The count tracks changes not yet saved, not deviations from the default: both severities still
  // deviate at this point. DiffersFromDescr answers the other question.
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
  // The second save changed just the first event; the deviation stored earlier for the other one
  // has to survive it.
  EXPECT_EQ(back.EventsByID(b.EventID)->Severity, b.Severity);
}

TEST_F(SyslogLoad, UnknownEventIdFromServerIsRefused) {
  IPC_LogServer::LogEventTypeRecord rows[] = {{0x7FFF0001, 3}};
  IPC_LogServer::LogEventTypeRecordList l{};
  // The record list is a length and a bare pointer to the local array, so the two must agree.
  l.logEventTypeRecord.len = 1;
  l.logEventTypeRecord.val = rows;
  system->sim->log_server().set_event_types(l);
  TSyslogEventList ev;
  try {
    ev.LoadFromLogServer();
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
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
  // Both ends of the time range are included: seconds 100 to 199 match 100 events, whose ids lie
  // 99 apart.
  ASSERT_EQ(r.EndID - r.StartID, 99u);
  ASSERT_EQ(SyslogRetrieve(list, r.StartID - list.FirstId(), r.EndID - list.FirstId(), 0.0), 100);
  EXPECT_EQ(list.At(int(r.StartID - list.FirstId())).FMessageText, QStringLiteral("event 100"));
  EXPECT_EQ(list.At(int(r.EndID - list.FirstId())).FMessageText, QStringLiteral("event 199"));
  // A time difference of one day moves the asked times onto the system's clock.
  const TSyslogIdRange shifted = SyslogIdRangeByTime(at(1700000100 - 86400), at(1700000199 - 86400), 1.0, false);
  // One day is 86400 seconds: the asked start 1699913700 plus 86400 is 1700000100 again, so the
  // same ids come back.
  EXPECT_EQ(shifted, r);
  const TSyslogIdRange all = SyslogIdRangeByTime(at(1700000000), at(1700002048), 0.0, true);
  // The times span all 2049 seeded events, but the last argument restricts the result to 1026
  // messages, so the ids differ by 1025 instead of 2048.
  EXPECT_EQ(all.EndID - all.StartID, 1025u);

  const int before = list.Size();
  EXPECT_FALSE(SyslogRefreshIdRange(list));
  system->sim->log_server().add_event(7, 3, 1700009999u, "late one");
  system->sim->log_server().add_event(7, 3, 1700009999u, "late two");
  EXPECT_TRUE(SyslogRefreshIdRange(list));
  EXPECT_EQ(list.Size(), before + 2);
  // A refresh widens the id range without reading the texts; the new entries stay placeholders
  // until they are retrieved.
  EXPECT_FALSE(list.At(before + 1).FIsRetrieved);
  EXPECT_EQ(SyslogRetrieve(list, std::uint32_t(before), std::uint32_t(before + 1), 0.0), 2);
  EXPECT_EQ(list.At(before + 1).FMessageText, QStringLiteral("late two"));
}

// ---- the connection and its loading thread ------------------------------------------------------

namespace {

// The counters are plain fields without a lock, so the notifications have to arrive on the thread
// that runs the test.
struct LoadRecorder : ISysLogObserver {
  int starts = 0, finishes = 0, before = 0;
  std::vector<std::uint32_t> progress;
  std::vector<TMessagesReceivedEventArgs> received;
  void OnStartInitLoad() override { ++starts; }
  void OnFinishInitLoad() override { ++finishes; }
  void OnProgressInitLoad(std::uint32_t p) override { progress.push_back(p); }
  void OnBeforeMessagesReceived() override { ++before; }
  void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& a) override { received.push_back(a); }
};

// A load that does not end within this fails the test instead of hanging it.
constexpr int kLoadLimitMs = 30000;

// Has to be called before ConnectToLogServer, which starts loading the current interval by itself.
// The dates enclose the seeded stamps 1700000000 to 1700002048 with a wide margin.
void AllTime(TLogServerConnection& c, bool restricted) {
  c.CurrentInterval().FIntervalType = tstTimeStamps;
  c.CurrentInterval().FStartDate = QDateTime::fromSecsSinceEpoch(1600000000);
  c.CurrentInterval().FEndDate = QDateTime::fromSecsSinceEpoch(1800000000);
  c.CurrentInterval().FRestricted = restricted;
}

// Counts the range reads that reached the simulator. Tests compare two readings, so what was read
// earlier does not matter.
std::uint64_t RangeReads(Sim_Fixture& s) { return s.sim->model().calls(IPC_LogServer::LogServer::call_GetEventsInRange); }

}  // namespace

TEST_F(SyslogLoad, ConnectionLoadsOnAWorkerAndAppliesBatchesOnTheUiThread) {
  TLogServerConnection c;
  LoadRecorder rec;
  c.AttachObserver(&rec);
  AllTime(c, false);
  int opened = 0;
  ASSERT_TRUE(c.ConnectToLogServer());
  EXPECT_FALSE(c.NeedsConnection());
  ASSERT_TRUE(c.ActiveLoad());
  EXPECT_EQ(c.Count(), 0);  // nothing to read while loading
  // While a load runs the callback is held back and called once the load has ended; with no load
  // active it is called at once, as the end of this test shows.
  c.RequestForOpenSyslog([&] { ++opened; });
  EXPECT_EQ(opened, 0);
  // qWaitFor keeps processing events while it waits, so work queued for this thread can run. A
  // plain blocking wait would hold that work up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  EXPECT_TRUE(c.LastLoadError().isEmpty()) << c.LastLoadError().toStdString();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(rec.finishes, 1);
  ASSERT_GE(rec.progress.size(), 3u);  // 2049 messages: batches of 1024, 1024 and the rest
  EXPECT_EQ(rec.progress[1] - rec.progress[0], 1024u);
  EXPECT_EQ(c.ProgressPosition(), rec.progress.back());
  EXPECT_EQ(c.Count(), c.Messages().Size());
  EXPECT_EQ(c.ViewFilter().MessageIndexList.size(), 2049u);
  ASSERT_EQ(c.LoadedIntervals().size(), 1u);
  // Asking again for a loaded stretch finishes at once, without a thread.
  const auto reads = RangeReads(*system);
  c.RequestIntervalEx();
  EXPECT_FALSE(c.ActiveLoad());
  // The finish is announced even when nothing had to be read, so an observer can rely on it after
  // either kind of request.
  EXPECT_EQ(rec.finishes, 2);
  EXPECT_EQ(RangeReads(*system), reads);
  c.RequestForOpenSyslog([&] { ++opened; });
  EXPECT_EQ(opened, 2);
}

TEST_F(SyslogLoad, RestrictedIntervalLoadsTheNewest1026AndTakesTheFirstOnesTime) {
  TLogServerConnection c;
  AllTime(c, true);
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  EXPECT_EQ(c.CurrentInterval().Ids.EndID - c.CurrentInterval().Ids.StartID, 1025u);
  int loaded = 0;
  for (int i = 0; i < c.Messages().Size(); ++i) loaded += c.Messages().At(i).FIsRetrieved ? 1 : 0;
  EXPECT_EQ(loaded, 1026);
  // Once the newest messages are in, the restriction is cleared and the start date moves to the
  // first loaded message, so the interval describes what is really loaded.
  EXPECT_FALSE(c.CurrentInterval().FRestricted);
  // Event times are shifted by the system's clock minus this one's; on one clock that is a second
  // at most (the system's stamp has whole seconds).
  const qint64 shift = static_cast<qint64>(c.TimeDifferenceDays * 86400.0);
  EXPECT_LE(std::abs(shift), 1);
  // The newest 1026 of the seeded events run from 1023 to 2048, so the start is 1700001023 before
  // the clock shift is taken off.
  EXPECT_EQ(c.CurrentInterval().FStartDate.toSecsSinceEpoch(), 1700000000 + 2048 - 1025 - shift);
}

TEST_F(SyslogLoad, PushedMessagesReadDuringALoadAreReadWhenItEnds) {
  // The delay must be set before connecting: it keeps the load active while the two events are
  // pushed and the buffer is read.
  system->sim->configure("faults", "slow:0x01010006=300");
  TLogServerConnection c;
  LoadRecorder rec;
  c.AttachObserver(&rec);
  AllTime(c, false);
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(c.ActiveLoad());
  // Registration has already fixed the id range, so the pushed ids can follow directly on the last
  // one and extend the list without a gap.
  const auto next = std::int32_t(c.Messages().LastId()) + 1;
  ASSERT_EQ(velmsim_post_log_event(*system->sim, next, 3, "fan failure"), 1u);
  ASSERT_EQ(velmsim_post_log_event(*system->sim, next + 1, 2, "fan back"), 1u);
  EXPECT_EQ(c.ReadBufferedMessages(), 0);
  EXPECT_TRUE(rec.received.empty());
  const int size = c.Messages().Size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  // Both messages stayed in the buffer during the load and now arrive together, in one
  // notification with a count of 2.
  ASSERT_EQ(rec.received.size(), 1u);
  EXPECT_EQ(rec.before, 1);
  EXPECT_EQ(rec.received[0].Count, 2);
  ASSERT_EQ(c.Messages().Size(), size + 2);
  EXPECT_EQ(c.Messages().At(size + 1).FMessageText, QStringLiteral("fan back"));
  EXPECT_EQ(c.Messages().LastId(), c.Messages().FirstId() + std::uint32_t(size + 1));
}

// The system's clock is read in whole seconds, so a message pushed now may be stamped a moment past
// the local clock: an interval open to the present lists it all the same; one that ends does not.
TEST_F(SyslogLoad, PushedMessagesStampedJustPastTheLocalClockJoinAnIntervalOpenToThePresent) {
  struct Case {
    const char* what;
    TSyslogIntervalType type;
    int listed;
  } cases[] = {{"last days", tstLastDays, 1}, {"all", tstAll, 1}, {"ending now", tstTimeStamps, 0}};
  std::int32_t posted = 0;  // the program takes each event id once
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TLogServerConnection c;
    LoadRecorder rec;
    c.AttachObserver(&rec);
    c.CurrentInterval().FIntervalType = k.type;
    c.CurrentInterval().FLastDays = 5;
    c.CurrentInterval().FStartDate = QDateTime::currentDateTime().addDays(-5);
    c.CurrentInterval().FEndDate = QDateTime::currentDateTime();
    c.CurrentInterval().FRestricted = false;
    ASSERT_TRUE(c.ConnectToLogServer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
    // The growing offset gives 1, 2 and 3 past the last id, so no id repeats even if every new
    // connection reports the same last id.
    const auto next = std::int32_t(c.Messages().LastId()) + 1 + posted++;
    // The end date was taken before the load, so this stamp lies past it in all three cases; the
    // interval type alone decides whether the message is listed.
    const auto ahead = std::uint32_t(QDateTime::currentSecsSinceEpoch() + 2);
    ASSERT_EQ(velmsim_post_log_event(*system->sim, next, 2, "fan failure", ahead), 1u);
    int read = 0, listed = 0;  // the event reaches the program's buffer on its own thread
    // The predicate may run many times, so the results are added up instead of keeping just the
    // last one.
    ASSERT_TRUE(QTest::qWaitFor([&] { read += c.ReadBufferedMessages(); return read > 0; }, kLoadLimitMs));
    EXPECT_EQ(read, 1);
    for (const TMessagesReceivedEventArgs& a : rec.received) listed += a.FilteredAddedCount;
    EXPECT_EQ(listed, k.listed);
    c.RefilterMessages();  // a later refilter keeps it
    // The filter holds list indexes, and the pushed message is the last entry. Counting its index
    // also catches a refilter that lists it twice.
    EXPECT_EQ(int(std::count(c.ViewFilter().MessageIndexList.begin(), c.ViewFilter().MessageIndexList.end(),
                             c.Messages().Size() - 1)),
              k.listed);
  }
}

TEST_F(SyslogLoad, DestroyingTheConnectionBreaksARunningLoad) {
  system->sim->configure("faults", "slow:0x01010006=400");
  const auto reads = RangeReads(*system);
  {
    TLogServerConnection c;
    LoadRecorder rec;
    c.AttachObserver(&rec);
    AllTime(c, false);
    ASSERT_TRUE(c.ConnectToLogServer());
    ASSERT_TRUE(c.ActiveLoad());
  }  // waits only for the batch in flight
  system->sim->configure("faults", "");
  // A complete load would take at least three reads, so at most one shows that the destructor
  // stopped the rest.
  EXPECT_LE(RangeReads(*system) - reads, 1u);
}

TEST_F(SyslogLoad, BreakingALoadEndsItWithTheRestLeftAsPlaceholders) {
  system->sim->configure("faults", "slow:0x01010006=200");
  TLogServerConnection c;
  LoadRecorder rec;
  c.AttachObserver(&rec);
  AllTime(c, false);
  ASSERT_TRUE(c.ConnectToLogServer());
  // Waiting for the first progress report makes sure that the break hits a load that has already
  // applied a batch.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.progress.empty(); }, kLoadLimitMs));
  c.BreakLoad();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  EXPECT_EQ(rec.finishes, 1);
  // A break asked for by the program is no failure: the error text stays empty and the load does
  // not count as broken, yet the finish is still announced.
  EXPECT_TRUE(c.LastLoadError().isEmpty());
  EXPECT_FALSE(c.LastLoadBroken());
  EXPECT_LT(rec.progress.size(), 3u);
  EXPECT_FALSE(c.Messages().At(c.Messages().Size() - 1).FIsRetrieved);
}

TEST_F(SyslogLoad, AServerErrorEndsTheLoadWithItsText) {
  system->sim->configure("faults", "error:0x01010006=3");
  TLogServerConnection c;
  LoadRecorder rec;
  c.AttachObserver(&rec);
  AllTime(c, false);
  // The suppressed messages are compared with this earlier count, so those left by other tests do
  // not disturb the check.
  const int shown = SuppressedMessages().size();
  // Connecting still succeeds, because the fault shows up in the load that follows it.
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  EXPECT_FALSE(c.LastLoadError().isEmpty());
  EXPECT_TRUE(c.LastLoadBroken());
  EXPECT_EQ(SuppressedMessages().size(), shown);  // a broken connection ends the load quietly
  EXPECT_EQ(rec.finishes, 1);
  EXPECT_TRUE(rec.progress.empty());
  EXPECT_TRUE(c.LoadedIntervals().empty());
}

// The server dropped the messages between the registration and the read: the short answer ends
// the load, and the user is told once with its text.
TEST_F(SyslogLoad, AShortAnswerEndsTheLoadAndIsShown) {
  system->sim->configure("faults", "slow:0x01010006=300");
  TLogServerConnection c;
  LoadRecorder rec;
  c.AttachObserver(&rec);
  AllTime(c, false);
  const int shown = SuppressedMessages().size();
  ASSERT_TRUE(c.ConnectToLogServer());
  // The purge has to come after the registration, which fixed the ids to ask for, and before the
  // delayed read is answered.
  system->sim->log_server().purge_events(std::int32_t(c.Messages().LastId()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ActiveLoad(); }, kLoadLimitMs));
  system->sim->configure("faults", "");
  EXPECT_EQ(c.LastLoadError(), QStringLiteral("Retrieved message count differs from requested message count"));
  // Unlike the server error in the test above, a short answer leaves the connection intact, and so
  // it is shown to the user.
  EXPECT_FALSE(c.LastLoadBroken());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().last(), c.LastLoadError());
  EXPECT_EQ(rec.finishes, 1);
}
