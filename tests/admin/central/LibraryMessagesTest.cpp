// The system's events as the program receives them: velmsim (127.0.146.1) makes the upcalls, the
// library posts them to the program's receiver, and every window hears of them; the ignorant mode
// (shutting down for an update) drops what it must and lets the rest through.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <functional>
#include <string>

#include "common/DebugOutput.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllMessageReceiver.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "core/VelmUsers.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Messages-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// What every window is told, in order; a change notice's kinds are read while it is being sent.
class Windows : public QObject {
 public:
  Windows() { qtvcl::MessageBus::RegisterWindow(this); }
  struct Told {
    quint32 msg;
    qintptr wParam;
    qintptr lParam;
    TDBChangeKindSet changes;
  };
  QList<Told> told;
  bool heard(quint32 msg) const {
    for (const Told& t : told)
      if (t.msg == msg) return true;
    return false;
  }
  const Told* first(quint32 msg) const {
    for (const Told& t : told)
      if (t.msg == msg) return &t;
    return nullptr;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    Told t{m.Msg, m.WParam, m.LParam, {}};
    if (m.Msg == VELM_EXT_CHANGE_NOTIFICATION && m.LParam)
      t.changes = reinterpret_cast<const TExternalChangeDescr*>(m.LParam)->DBChanges;
    told << t;
    return true;
  }
};

// The receiver's log lines ("InternMsg"), for the events it drops.
class InternLog {
 public:
  InternLog() {
    SetDebugPrintSink([this](const QByteArray& group, int, const QByteArray& text) {
      if (group == "InternMsg") lines << QString::fromLatin1(text);
    });
  }
  ~InternLog() { SetDebugPrintSink(nullptr); }
  bool has(const QString& line) const { return lines.contains(line); }
  QStringList lines;
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    // The users list takes other administrators' changes once it holds a user.
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("201", "first")), 0);
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.146.1"), QLatin1String(kPassword)));
    ASSERT_TRUE(TAdminDLLMessageReciever::Instance().Started());
  }
  void TearDown() override {
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }

  Sim_Fixture system{sim_options(146, 1, kPassword)};
};

// Syslog, backup, monitor and rollback events: each reaches every window as its own message,
// syslog with the event's severity, a finished rollback with its outcome. While the program shuts
// down for an update, syslog and backup events are logged and dropped; a monitor change and a
// finished rollback still reach the windows.
TEST_F(Messages, SystemEventsReachEveryWindowAndTheIgnorantModeDropsSyslogAndBackup) {
  static std::int32_t nextLogId = 100;  // the library takes each log event id once
  const struct Case {
    const char* name;
    std::function<std::size_t(Velmsim&)> send;
    quint32 told;
    qintptr wParam, lParam;
    const char* ignoredLine;  // null: not subject to the ignorant mode
  } cases[] = {
      {"syslog", [](Velmsim& s) { return velmsim_post_log_event(s, nextLogId++, 3, "fan failure"); },
       VELM_SYSLOG_EVENT, 3, 0, "Syslog event ignored"},
      {"syslog, most severe", [](Velmsim& s) { return velmsim_post_log_event(s, nextLogId++, 0, "disk lost"); },
       VELM_SYSLOG_EVENT, 0, 0, "Syslog event ignored"},
      {"backup files ready", [](Velmsim& s) { return velmsim_post_backup_files_ready(s); },
       VELM_BACKUP_DAEMON_EVENT, 0, 0, "Backup daemon event ignored"},
      {"monitors changed", [](Velmsim& s) { return velmsim_post_sysmon_changed(s); }, VELM_SYSMON_CHANGED, 0, 0,
       nullptr},
      {"rollback succeeded", [](Velmsim& s) { return velmsim_post_rollback_finished(s, true); },
       VELM_ROLLBACK_FINISHED, 0, 1, nullptr},
      {"rollback failed", [](Velmsim& s) { return velmsim_post_rollback_finished(s, false); },
       VELM_ROLLBACK_FINISHED, 0, 0, nullptr},
  };
  TAdminDLLMessageReciever& receiver = TAdminDLLMessageReciever::Instance();
  for (const Case& c : cases) {
    for (const bool ignorant : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (ignorant ? ", ignorant" : ""));
      receiver.SetIgnorantMode(ignorant);
      Windows windows;
      InternLog log;
      ASSERT_EQ(c.send(*system.sim), 1u);
      if (ignorant && c.ignoredLine) {
        ASSERT_TRUE(WaitUntil([&] { return log.has(QLatin1String(c.ignoredLine)); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(windows.heard(c.told));
      } else {
        ASSERT_TRUE(WaitUntil([&] { return windows.heard(c.told); }));
        EXPECT_EQ(windows.first(c.told)->wParam, c.wParam);
        EXPECT_EQ(windows.first(c.told)->lParam, c.lParam);
        if (c.ignoredLine) EXPECT_FALSE(log.has(QLatin1String(c.ignoredLine)));
      }
    }
  }
}

// Another administrator adds a user. Normally the lists take the user and every window is told
// of a user change. While the program shuts down for an update the notice is logged and dropped:
// the lists stay as they were and no window hears of it (its record is freed all the same: a
// record left behind fails the run under the leak checker). After the ignorant mode the next
// notice is applied again.
TEST_F(Messages, InTheIgnorantModeAChangeNotificationIsDroppedAndTheListsStay) {
  TAdminDLLMessageReciever& receiver = TAdminDLLMessageReciever::Instance();
  const struct Case {
    const char* name;
    bool ignorant;
    const char* ext;
  } cases[] = {{"ignorant", true, "301"}, {"shutdown over", false, "302"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.SetIgnorantMode(c.ignorant);
    const int before = CentralLists().VelmUsers->Count();
    Windows windows;
    InternLog log;
    const std::int32_t added = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                           user_row(c.ext, std::string("login") + c.ext));
    ASSERT_GT(added, 0);
    if (c.ignorant) {
      ASSERT_TRUE(WaitUntil([&] { return log.has(QStringLiteral("External change ignored")); }));
      QCoreApplication::processEvents();
      EXPECT_FALSE(windows.heard(VELM_EXT_CHANGE_NOTIFICATION));
      EXPECT_EQ(CentralLists().VelmUsers->Count(), before);
      EXPECT_EQ(CentralLists().VelmUsers->GetVelmUserByUserId(id(added)), nullptr);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return windows.heard(VELM_EXT_CHANGE_NOTIFICATION); }));
      EXPECT_TRUE(windows.first(VELM_EXT_CHANGE_NOTIFICATION)->changes & ChangeBit(echkUser));
      EXPECT_EQ(CentralLists().VelmUsers->Count(), before + 1);
      EXPECT_NE(CentralLists().VelmUsers->GetVelmUserByUserId(id(added)), nullptr);
      EXPECT_FALSE(log.has(QStringLiteral("External change ignored")));
    }
  }
}

}  // namespace
