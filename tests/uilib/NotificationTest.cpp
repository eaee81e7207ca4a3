// Messages to the host's sink and the servants of the system's upcalls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "IPC_AdminUI.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/AdminUI_impl.h"
#include "uilib/UIMessages.h"
#include "uilib/UserRegistry.h"
#include "xrpc/XRPC_Error.h"
#include "ScopedEnv.h"

namespace {

struct Posted {
  std::uint32_t message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};

struct Host {
  std::mutex lock;
  std::vector<Posted> posted;
  bool accept = true;
};

int sink(void* context, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  auto* h = static_cast<Host*>(context);
  std::lock_guard<std::mutex> g(h->lock);
  if (!h->accept) return 0;
  h->posted.push_back({message, wparam, lparam});
  return 1;
}

IPC_AdminUI::LogEventRecordUI event(int id, int severity, const char* text) {
  IPC_AdminUI::LogEventRecordUI e;
  IPC_AdminUI::LogEventRecordUI_Construct(&e);
  e.eventId = id;
  e.eventTypeId = 1;
  e.facility = 2;
  e.severity = severity;
  e.timestamp = 1000;
  e.message = XRPC_Strdup(text);
  return e;
}

class Upcalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ADM_SetMessageReciever(&sink, &host_);
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    ESL_Guard g(q->lock());
    q->clear();
    q->set_last_id(0);
  }
  void TearDown() override { ADM_SetMessageReciever(nullptr, nullptr); }

  // Runs the servant as the generated member handler does: the argument is freed afterwards.
  void deliver(int id, int severity, const char* text = "event") {
    IPC_AdminUI::LogEventRecordUI e = event(id, severity, text);
    servant_.notifyLogEvent(&e);
    IPC_AdminUI::LogEventRecordUI_Free(&e);
  }

  ESL_Object_Manager_Scope om_;
  Host host_;
  AdminUI_impl servant_;
};

}  // namespace

TEST(Messages, NoSinkOrRefusingSinkFails) {
  ADM_SetMessageReciever(nullptr, nullptr);
  EXPECT_FALSE(SendMessage2UIReceiver(ADM_DLL_SYSMON_CHANGED, 0, 0));
  Host h;
  h.accept = false;
  ADM_SetMessageReciever(&sink, &h);
  EXPECT_FALSE(SendMessage2UIReceiver(ADM_DLL_SYSMON_CHANGED, 0, 0));
  h.accept = true;
  EXPECT_TRUE(SendMessage2UIReceiver(ADM_DLL_ROLLBACK_FINISHED, 1, 2));
  ADM_SetMessageReciever(nullptr, nullptr);
  ASSERT_EQ(h.posted.size(), 1u);
  EXPECT_EQ(h.posted[0].message, 0x84F6u);
  EXPECT_EQ(h.posted[0].lparam, 1);
  EXPECT_EQ(h.posted[0].wparam, 2u);
}

TEST_F(Upcalls, LogEventsWithRisingIdsAreQueuedAndAnnounced) {
  deliver(7, 3, "first");
  deliver(7, 4, "repeated");
  deliver(9, 5, "second");
  deliver(8, 6, "late");
  ASSERT_EQ(host_.posted.size(), 2u);
  EXPECT_EQ(host_.posted[0].message, 0x84BAu);
  EXPECT_EQ(host_.posted[0].lparam, 3);
  EXPECT_EQ(host_.posted[0].wparam, 0u);
  EXPECT_EQ(host_.posted[1].lparam, 5);
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  EXPECT_EQ(q->last_id(), 9);
  ASSERT_EQ(q->size(), 2u);
  IPC_AdminUI::LogEventRecordUI* r = q->pop();
  EXPECT_EQ(r->eventId, 7);
  EXPECT_STREQ(r->message, "first");
  IPC_AdminUI::LogEventRecordUI_Free_Clone(r);
  r = q->pop();
  EXPECT_STREQ(r->message, "second");
  IPC_AdminUI::LogEventRecordUI_Free_Clone(r);
}

TEST_F(Upcalls, FullQueueStillAnnouncesAndFreesTheEvent) {
  for (int i = 1; i <= int(AdminUIQueueManager::kCapacity) + 5; ++i) deliver(i, 1);
  EXPECT_EQ(host_.posted.size(), AdminUIQueueManager::kCapacity + 5);
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  EXPECT_EQ(q->size(), AdminUIQueueManager::kCapacity);
  q->clear();
}

TEST_F(Upcalls, ConcurrentEventsAreAnnouncedOncePerId) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 1; i <= 50; ++i) {
        IPC_AdminUI::LogEventRecordUI e = event(i * 4 + t, 2, "x");
        AdminUI_impl s;
        s.notifyLogEvent(&e);
        IPC_AdminUI::LogEventRecordUI_Free(&e);
      }
    });
  for (auto& th : threads) th.join();
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  EXPECT_EQ(std::size_t(q->size()), host_.posted.size());
  EXPECT_EQ(q->last_id(), 50 * 4 + 3);
  // Ids in the queue rise strictly.
  int last = 0;
  while (IPC_AdminUI::LogEventRecordUI* r = q->pop()) {
    EXPECT_GT(r->eventId, last);
    last = r->eventId;
    IPC_AdminUI::LogEventRecordUI_Free_Clone(r);
  }
}

TEST_F(Upcalls, OtherServantsPostTheirMessages) {
  Admin_Update_impl upd;
  upd.rollbackFinished(true);
  upd.rollbackFinished(false);
  TChangeNotificator cn;
  cn.SysMonChanged();
  cn.BackupDaemonFilesReady();
  ASSERT_EQ(host_.posted.size(), 4u);
  EXPECT_EQ(host_.posted[0].message, 0x84F6u);
  EXPECT_EQ(host_.posted[0].lparam, 1);
  EXPECT_EQ(host_.posted[1].lparam, 0);
  EXPECT_EQ(host_.posted[2].message, 0x8514u);
  EXPECT_EQ(host_.posted[3].message, 0x8546u);
}

TEST(AdminUIModule, TableServesTheListedMembers) {
  const XRPC_Module_Def* def = admin_ui_module_def();
  EXPECT_EQ(def->id_, 0);
  ASSERT_EQ(def->count_, 4u);
  EXPECT_EQ(def->interfaces_[1].count_, 11u);
  EXPECT_EQ(def->interfaces_[1].hash_, 0xAAE8A324u);
  EXPECT_NE(def->interfaces_[1].members_[1].stub_, nullptr);
  EXPECT_NE(def->interfaces_[1].members_[10].stub_, nullptr);
  EXPECT_EQ(def->interfaces_[1].members_[2].stub_, nullptr);
  EXPECT_EQ(def->interfaces_[2].count_, 11u);
  EXPECT_EQ(def->interfaces_[3].count_, 15u);
  EXPECT_NE(def->interfaces_[3].members_[10].stub_, nullptr);
  EXPECT_EQ(def->interfaces_[3].members_[11].stub_, nullptr);
  EXPECT_NE(def->interfaces_[3].members_[12].stub_, nullptr);
  EXPECT_NE(def->interfaces_[3].members_[14].stub_, nullptr);
  XRPC_Interface* s = def->interfaces_[2].factory_(nullptr);
  ASSERT_NE(s, nullptr);
  s->release();
}

TEST(Registry, ValuesSurviveInAPrivateFile) {
  auto dir = std::filesystem::temp_directory_path() / ("uilib_reg_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::optional<ScopedEnv> env;
  env.emplace("XDG_CONFIG_HOME", dir.string());
  UserRegistry reg("Software\\Vedavo\\VelmAdmin");
  std::uint32_t v = 0;
  EXPECT_FALSE(reg.read_dword("last_syslog_message_id_127.0.0.1", &v));
  EXPECT_TRUE(reg.write_dword("last_syslog_message_id_127.0.0.1", 42));
  EXPECT_TRUE(reg.write_dword("last_syslog_message_id_127.0.0.2", 7));
  EXPECT_TRUE(reg.write_dword("last_syslog_message_id_127.0.0.1", 43));
  UserRegistry again("Software\\Vedavo\\VelmAdmin");
  ASSERT_TRUE(again.read_dword("last_syslog_message_id_127.0.0.1", &v));
  EXPECT_EQ(v, 43u);
  ASSERT_TRUE(again.read_dword("last_syslog_message_id_127.0.0.2", &v));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(again.write_dword("bad=name", 1));
  EXPECT_EQ(reg.path(), (dir / "Vedavo" / "VelmAdmin" / "registry.values").string());
  struct stat st {};
  ASSERT_EQ(stat(reg.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
  env.reset();
}
