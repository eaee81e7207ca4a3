// The log-server manager against velmsim: the last seen message id kept per system address,
// registration, the check of important events, and the log server's members end to end.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "IPC_LogServer.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/Connection.h"
#include "uilib/LogServMgr.h"
#include "uilib/UIMessages.h"
#include "uilib/UserRegistry.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Error.h"
#include "WaitFor.h"

namespace {

constexpr const char* kPassword = "Log-Serv-Pw1";
constexpr std::uint32_t kAddress = 0x7F007201u;  // 127.0.114.1
constexpr const char* kValueName = "last_syslog_message_id_127.0.114.1";

struct Host {
  std::mutex lock;
  std::vector<std::intptr_t> syslog;  // lParam of every syslog message
  static int sink(void* context, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    auto* h = static_cast<Host*>(context);
    std::lock_guard<std::mutex> g(h->lock);
    if (message == ADM_DLL_SYSLOG_EVENT) h->syslog.push_back(lparam);
    return 1;
  }
  std::vector<std::intptr_t> take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(syslog, {});
  }
};

// The registry folder of the whole run, private to it.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string t_template = TempTemplate("logservmgr-test-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ADLL_Init();
  }
  void TearDown() override {
    ADLL_Fini();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = kAddress;
    o.admin_password = kPassword;
    return o;
  }
  Sim_Log_Server& log() { return sim->log_server(); }
};

std::int32_t queue_last_id() {
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  return q->last_id();
}

void set_queue_last_id(std::int32_t id) {
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  q->set_last_id(id);
}

std::uint32_t stored(const char* name) {
  std::uint32_t v = 0xDEAD;
  UserRegistry(LogServMgr::kRegistryKey).read_dword(name, &v);
  return v;
}

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

class LogServ : public ::testing::Test {
 protected:
  void SetUp() override {
    ADM_SetMessageReciever(&Host::sink, &host_);
    handle_ = connect_to_system(sys_.address());
    ASSERT_NE(handle_, nullptr);
    ASSERT_TRUE(admin_login("admin", kPassword));
    holder_ = GetStubHolder(__FILE__, __LINE__);
  }
  void TearDown() override {
    holder_.reset();
    if (handle_) ADM_ConnectionDestroy(handle_);
    ADM_SetMessageReciever(nullptr, nullptr);
  }

  System sys_;
  Host host_;
  void* handle_ = nullptr;
  std::shared_ptr<ConnectionStubHolder> holder_;
};

}  // namespace

TEST(LogServNames, ValueNameCarriesTheDottedAddress) {
  EXPECT_EQ(LogServMgr::MakeMessageIdValueName(0xC0A80A01u), "last_syslog_message_id_192.168.10.1");
  EXPECT_EQ(LogServMgr::MakeMessageIdValueName(0xFFFFFFFFu), "last_syslog_message_id_255.255.255.255");
  EXPECT_LE(LogServMgr::MakeMessageIdValueName(0xFFFFFFFFu).size(), 51u);
}

TEST_F(LogServ, LastSeenIdSurvivesPerSystemAddress) {
  UserRegistry reg(LogServMgr::kRegistryKey);
  ASSERT_TRUE(reg.write_dword(kValueName, 41));
  ASSERT_TRUE(reg.write_dword("last_syslog_message_id_10.0.0.9", 5));
  set_queue_last_id(999);
  {
    LogServMgr m(holder_.get());
    EXPECT_EQ(m.value_name(), kValueName);
    EXPECT_EQ(queue_last_id(), 41);
    EXPECT_EQ(+m.system_address().ip4, kAddress);
    set_queue_last_id(77);
  }
  EXPECT_EQ(stored(kValueName), 77u);
  EXPECT_EQ(stored("last_syslog_message_id_10.0.0.9"), 5u);  // another system's stays
  struct stat st{};
  ASSERT_EQ(::stat(reg.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Nothing stored for this system: the queue starts at 0.
  std::filesystem::remove(reg.path());
  set_queue_last_id(12);
  { LogServMgr m(holder_.get()); EXPECT_EQ(queue_last_id(), 0); }
  EXPECT_EQ(stored(kValueName), 0u);
}

TEST_F(LogServ, RegistrationTellsTheWorkstationAndLearnsTheRange) {
  LogServMgr m(holder_.get());
  IPC_LogServer::RangeRecord r{-5, -5};
  m.RegisterAdminUI(&r);
  EXPECT_EQ(+r.from, 0);  // empty log
  EXPECT_EQ(+r.to, 0);
  for (int i = 0; i < 3; ++i) sys_.log().add_event(10, 5, now(), "event " + std::to_string(i));
  m.RegisterAdminUI(&r);
  EXPECT_EQ(+r.from, 1);
  EXPECT_EQ(+r.to, 3);
  EXPECT_EQ(m.first_id(), 1);
  EXPECT_EQ(m.last_id(), 3);
  std::uint32_t local = 0;
  std::uint16_t port = 0;
  ASSERT_TRUE(holder_->local_v4(&local, &port));
  std::vector<std::string> admins = sys_.log().registered_admins();
  ASSERT_EQ(admins.size(), 1u);  // registered twice, listed once
  EXPECT_EQ(admins[0], "127.0.0.1:12345");
  EXPECT_EQ(local, 0x7F000001u);
}

TEST_F(LogServ, CheckOfImportantEventsTellsTheHostTheMostSevere) {
  LogServMgr m(holder_.get());
  set_queue_last_id(0);
  sys_.log().add_event(1, 5, now(), "notice");
  sys_.log().add_event(2, 2, now(), "critical");
  sys_.log().add_event(3, 6, now(), "info");
  IPC_LogServer::RangeRecord r;
  m.RegisterAdminUI(&r);
  m.CheckImportantEvents();
  EXPECT_EQ(host_.take(), std::vector<std::intptr_t>{2});
  EXPECT_EQ(queue_last_id(), 3);
  EXPECT_EQ(sys_.log().last_events_range().from, 1);  // from the first id, not from 0
  EXPECT_EQ(sys_.log().last_events_range().to, 3);

  // Nothing new: no call, no message.
  m.CheckImportantEvents();
  EXPECT_TRUE(host_.take().empty());

  // The range starts at the last seen id, so that message counts again beside the new one.
  sys_.log().add_event(4, 7, now(), "debug");
  m.RegisterAdminUI(&r);
  m.CheckImportantEvents();
  EXPECT_EQ(host_.take(), std::vector<std::intptr_t>{6});
  EXPECT_EQ(sys_.log().last_events_range().from, 3);
  EXPECT_EQ(queue_last_id(), 4);

  // The server's log was reset below what was seen: the id comes down with it, nothing fetched.
  set_queue_last_id(500);
  m.CheckImportantEvents();
  EXPECT_EQ(queue_last_id(), 4);
  EXPECT_TRUE(host_.take().empty());
}

TEST_F(LogServ, CheckFetchesAtMost1024Ids) {
  LogServMgr m(holder_.get());
  set_queue_last_id(0);
  std::vector<Sim_Log_Server::Event> bulk;
  for (int i = 0; i < 1100; ++i) bulk.push_back({i % 80, 6, now(), "bulk"});
  EXPECT_EQ(sys_.log().add_events(bulk), 1100);
  IPC_LogServer::RangeRecord r;
  m.RegisterAdminUI(&r);
  m.CheckImportantEvents();
  EXPECT_EQ(sys_.log().last_events_range().from, 1100 - 1023);
  EXPECT_EQ(sys_.log().last_events_range().to, 1100);
  EXPECT_EQ(queue_last_id(), 1100);
  EXPECT_EQ(host_.take(), std::vector<std::intptr_t>{6});
}

TEST_F(LogServ, FailedCheckLeavesTheLastSeenIdAndReturns) {
  LogServMgr m(holder_.get());
  set_queue_last_id(0);
  sys_.log().add_event(1, 1, now(), "alert");
  sys_.log().add_event(1, 1, now(), "alert");
  IPC_LogServer::RangeRecord r;
  m.RegisterAdminUI(&r);
  Sim_Fault f;
  f.call_id = IPC_LogServer::LogServer::call_GetEventsInRange;
  f.kind = SF_ERROR_REPLY;
  f.value = 3;
  sys_.sim->model().add_fault(f);
  EXPECT_NO_THROW(m.CheckImportantEvents());
  EXPECT_EQ(queue_last_id(), 1);  // raised to the first id held, not to the last
  EXPECT_TRUE(host_.take().empty());
  sys_.sim->model().clear_faults();
  m.CheckImportantEvents();
  EXPECT_EQ(queue_last_id(), 2);
  EXPECT_EQ(host_.take(), std::vector<std::intptr_t>{1});
}

TEST_F(LogServ, EventsAddedAndReadBackByTimeAndRange) {
  LogServMgr m(holder_.get());
  set_queue_last_id(0);
  IPC_LogServer::LogEventRecord e;
  IPC_LogServer::LogEventRecord_Construct(&e);
  e.eventId = 1;
  e.eventTypeId = 0;
  e.severity = 3;
  e.timestamp = 1000;
  char text[] = "disk almost full";
  e.eventMessage = text;
  m.AddEvent(&e);  // one-way
  e.timestamp = 2000;
  m.AddEvent(&e);
  e.timestamp = 3000;
  m.AddEvent(&e);

  IPC_LogServer::TimeIntervalRecord t{1500, 3000};
  IPC_LogServer::RangeRecord r{};
  m.GetIdRangeByTimeInterval(&t, &r);  // after the one-way calls on the same channel
  EXPECT_EQ(+r.from, 2);
  EXPECT_EQ(+r.to, 3);

  IPC_LogServer::LogEventArray a;
  IPC_LogServer::LogEventArray_Construct(&a);
  m.ReadEventsInRange(&r, &a);
  ASSERT_EQ(+a.events.len, 2u);
  EXPECT_EQ(+a.events.val[0].eventId, 2);
  EXPECT_EQ(+a.events.val[1].timestamp, 3000u);
  EXPECT_STREQ(a.events.val[1].eventMessage, "disk almost full");
  EXPECT_EQ(queue_last_id(), 3);  // moved up to the newest fetched
  IPC_LogServer::LogEventArray_Free(&a);

  // An older range does not move it back.
  IPC_LogServer::RangeRecord older{1, 1};
  IPC_LogServer::LogEventArray_Construct(&a);
  m.ReadEventsInRange(&older, &a);
  EXPECT_EQ(+a.events.len, 1u);
  EXPECT_EQ(queue_last_id(), 3);
  IPC_LogServer::LogEventArray_Free(&a);
}

TEST_F(LogServ, EventTypeSeveritiesAreStored) {
  LogServMgr m(holder_.get());
  IPC_LogServer::LogEventTypeRecordList l;
  IPC_LogServer::LogEventTypeRecordList_Construct(&l);
  IPC_LogServer::LogEventTypeRecord rows[] = {{153, 3}, {8, 0}};
  l.logEventTypeRecord.len = 2;
  l.logEventTypeRecord.val = rows;
  m.SetSyslogEventTypes(&l);
  rows[0].severity = 5;
  l.logEventTypeRecord.len = 1;
  m.SetSyslogEventTypes(&l);

  IPC_LogServer::LogEventTypeRecordList back;
  IPC_LogServer::LogEventTypeRecordList_Construct(&back);
  m.GetSyslogEventTypes(&back);
  // The list sent replaces the server's: the type left out is back at its default.
  ASSERT_EQ(+back.logEventTypeRecord.len, 1u);
  EXPECT_EQ(+back.logEventTypeRecord.val[0].eventTypeId, 153);
  EXPECT_EQ(+back.logEventTypeRecord.val[0].severity, 5);
  IPC_LogServer::LogEventTypeRecordList_Free(&back);
}

TEST_F(LogServ, StatisticsAndMonitors) {
  LogServMgr m(holder_.get());
  SIPStatisticsRecord s{};
  s.failedRegAtt = 9;
  s.responcesTNxx[5] = 17;
  s.reset_time = 100;
  m.SipStatisticsCall45(&s);
  SIPStatisticsRecord got{};
  m.GetSIPStatistics(&got);
  EXPECT_EQ(+got.failedRegAtt, 9);
  EXPECT_EQ(+got.responcesTNxx[5], 17);
  std::uint32_t before = now();
  m.ResetSIPStatistics();
  m.GetSIPStatistics(&got);
  EXPECT_EQ(+got.failedRegAtt, 0);
  EXPECT_EQ(+got.responcesTNxx[5], 0);
  EXPECT_GE(+got.reset_time, before);

  ITSP_StatisticsRecord p;
  ITSP_StatisticsRecord_Construct(&p);
  p.tid = TID{4, 1};
  char name[] = "carrier";
  p.ITSP_Name = name;
  p.active = p.is_single_server = p.is_service = p.registration_enabled = true;
  p.registered_at = 50;
  p.expires_at = 3650;
  p.registration_duration = 3600;
  m.ItspStatisticsCall50(&p);
  m.ItspStatisticsCall50(&p);  // the same provider again replaces it
  ITSP_StatisticsRecord_Array list;
  ITSP_StatisticsRecord_Array_Construct(&list);
  m.GetITSPStatistics(&list);
  ASSERT_EQ(+list.itsp_stat_list.len, 1u);
  EXPECT_STREQ(list.itsp_stat_list.val[0].ITSP_Name, "carrier");
  EXPECT_EQ(+list.itsp_stat_list.val[0].expires_at, 3650);
  ITSP_StatisticsRecord_Array_Free(&list);
  m.ResetITSPStatistics();
  ITSP_StatisticsRecord_Array_Construct(&list);
  m.GetITSPStatistics(&list);
  ASSERT_EQ(+list.itsp_stat_list.len, 1u);
  EXPECT_EQ(+list.itsp_stat_list.val[0].expires_at, 0);
  ITSP_StatisticsRecord_Array_Free(&list);

  m.ResetAllPCMStatistics();
  m.ResetPCMStatisticsForCircuit(3);
  EXPECT_TRUE(wait_for([&] { return sys_.log().pcm_resets() == 2; }));

  IPC_LogServer::HardwareMonitorsRecord h;
  IPC_LogServer::HardwareMonitorsRecord_Construct(&h);
  m.GetHardwareMonitors(&h);
  EXPECT_STREQ(h.nodeName, "velmsim-127.0.114.1");
  EXPECT_EQ(+h.fansCount, 2);
  IPC_LogServer::HardwareMonitorsArrayRecord ha;
  IPC_LogServer::HardwareMonitorsArrayRecord_Construct(&ha);
  m.GetHwMonitorsForClusterNodes(&ha);
  EXPECT_EQ(+ha.nodeRecords.len, 1u);
  EXPECT_EQ(+ha.slaveRecords.len, 0u);
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&ha);

  std::uint32_t start = m.GetSystemStartTime();
  EXPECT_EQ(start, sys_.log().start_time());
  EXPECT_LE(start, now());
}

TEST_F(LogServ, EventsStayInTheStateFile) {
  sys_.log().add_event(1, 4, 77, "kept");
  Sim_Model reader(kAddress);  // a second view of the same file, not the one serving
  Sim_Log_Server again(sys_.sim->state().path(), &reader);
  EXPECT_EQ(again.id_range().to, 1);
  EXPECT_EQ(again.id_range_by_time(77, 77).from, 1);
}
