// The central holiday and auto-attendant project lists and the custom user properties against
// velmsim (127.0.162.1) through the library: holidays stored as a whole and read back, projects
// listed from the system's folders with their stored descriptions, custom properties committed
// from an edited copy, and what other administrators' changes reload.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <filesystem>
#include <memory>
#include <string>

#include "IPC_DBMgr.h"
#include "common/ColumnOrder.h"
#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/DBMgrConnection.h"
#include "core/Holidays.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"
#include "HolidayTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Holidays-AA-Pw1";
constexpr int kAreaAAUser = 5, kAreaAASys = 6;

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

class HolidaysProjects : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    user = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("201", "user1"));
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.162.1"), QLatin1String(kPassword)));
    InitGlobalClasses();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  Sim_Model& model() { return system.sim->model(); }
  TCentralLists& g() { return CentralLists(); }
  void project(int area, const char* name) {
    const std::filesystem::path folder(system.sim->files().area_folder(Sim_Files::kFileManager, area));
    std::filesystem::create_directories(folder / name);
  }
  // What the system holds, read into a fresh list.
  static std::unique_ptr<THolidayList> stored() {
    auto l = std::make_unique<THolidayList>();
    l->GetHolidayList();
    return l;
  }
  static std::vector<std::string> descriptions() {
    ScriptDescriptionList l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    GetScriptDescriptionList(l);
    std::vector<std::string> out;
    for (xrpc_uint32_t i = 0; i < l.List.len; ++i)
      out.push_back(std::string(l.List.val[i].info.Path) + (l.List.val[i].info.IsAdvanced ? " advanced" : ""));
    ScriptDescriptionList_Free(&l);
    return out;
  }

  Sim_Fixture system{sim_options(162, 1, kPassword)};
  std::int32_t user = -1;
};

// ---- holidays ----------------------------------------------------------------------------------

TEST_F(HolidaysProjects, HolidaysAddedChangedAndDeletedReachTheSystem) {
  THolidayList& l = *g().VelmHolidays;
  EXPECT_EQ(l.Count(), 0);
  l.GetHolidayList();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.IsListBlocked);

  l.AddHolidayRecord(holiday(QStringLiteral("Winter Break"), QDate(1900, 12, 24), QDate(1900, 1, 2), true));
  l.AddHolidayRecord(holiday(QStringLiteral("Fourth"), QDate(2015, 7, 4), QDate(), false));
  l.AddHolidayRecord(holiday(QStringLiteral("Fête"), QDate(2026, 9, 28), QDate(2026, 10, 2), false, false));
  l.SetHolidayList();

  std::unique_ptr<THolidayList> s = stored();
  ASSERT_EQ(s->Count(), 3);
  const THolidayRecord& winter = *s->HolidayRecords(0);
  EXPECT_FALSE(IsNull(winter.HolidayID));
  EXPECT_EQ(winter.Name, QStringLiteral("Winter Break"));
  EXPECT_TRUE(winter.IsRecurrent);
  EXPECT_TRUE(winter.IsDateTo);
  EXPECT_TRUE(winter.IsDayWithinHoliday(QDate(2030, 12, 30)));
  EXPECT_TRUE(winter.IsDayWithinHoliday(QDate(2031, 1, 1)));
  const THolidayRecord& fourth = *s->HolidayRecords(1);
  EXPECT_EQ(fourth.DateFrom, QDate(2015, 7, 4));
  EXPECT_FALSE(fourth.IsDateTo);
  EXPECT_FALSE(fourth.IsRecurrent);
  EXPECT_TRUE(fourth.Enabled);
  const THolidayRecord& fete = *s->HolidayRecords(2);
  EXPECT_EQ(fete.Name, QStringLiteral("Fête"));
  EXPECT_EQ(fete.DateTo, QDate(2026, 10, 2));
  EXPECT_FALSE(fete.Enabled);
  EXPECT_FALSE(s->IsDayHoliday(QDate(2026, 9, 30)));  // disabled

  // Edit a copy read from the system: rename and enable one, delete another, add one.
  const DB_ID fourthId = fourth.HolidayID;
  s->HolidayRecords(2)->Name = QStringLiteral("Fair");
  s->HolidayRecords(2)->Enabled = true;
  s->Delete(0);
  s->AddHolidayRecord(holiday(QStringLiteral("Leap Day"), QDate(2000, 2, 29), QDate(), true));
  s->SetHolidayList();

  l.GetHolidayList();
  ASSERT_EQ(l.Count(), 3);
  EXPECT_TRUE(IsEqual(l.HolidayRecords(0)->HolidayID, fourthId));
  EXPECT_EQ(l.HolidayRecords(1)->Name, QStringLiteral("Fair"));
  EXPECT_TRUE(l.IsDayHoliday(QDate(2026, 9, 30)));
  EXPECT_FALSE(l.IsDayHoliday(QDate(2030, 12, 30)));
  EXPECT_EQ(l.HolidayRecords(2)->Name, QStringLiteral("Leap Day"));
  EXPECT_TRUE(l.IsDayHoliday(QDate(2028, 2, 29)));

  // Emptied on a reconnect; read again on demand.
  ClearGlobalClasses_Lists();
  EXPECT_EQ(g().VelmHolidays->Count(), 0);
}

TEST_F(HolidaysProjects, AFailedStoreLeavesTheSystemsListAndNoOpenTransaction) {
  THolidayList& l = *g().VelmHolidays;
  l.AddHolidayRecord(holiday(QStringLiteral("Kept"), QDate(1900, 5, 1), QDate(), true));
  l.SetHolidayList();
  l.AddHolidayRecord(holiday(QStringLiteral("Refused"), QDate(1900, 6, 1), QDate(), true));
  // The list store is let through (the library does not examine its answer); the commit fails.
  model().dm_fail_code = InvalidRequest;
  model().dm_fail_after = 1;
  EXPECT_THROW(l.SetHolidayList(), EVelmDllException);
  std::unique_ptr<THolidayList> s = stored();
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ(s->HolidayRecords(0)->Name, QStringLiteral("Kept"));
  // The next store works: nothing was left open.
  l.SetHolidayList();
  EXPECT_EQ(stored()->Count(), 2);

  // A holiday without a date is not sent: the system would drop the whole list unannounced.
  l.AddHolidayRecord(holiday(QStringLiteral("Undated"), QDate()));
  EXPECT_THROW(l.SetHolidayList(), EVelmUserError);
  EXPECT_EQ(stored()->Count(), 2);
}

// ---- auto-attendant projects -------------------------------------------------------------------

TEST_F(HolidaysProjects, ProjectsAreListedWithTheirDescriptions) {
  project(kAreaAASys, "Demo");
  project(kAreaAAUser, "Main");
  project(kAreaAAUser, "Sales");
  {
    TAAProjectList setup;
    EXPECT_FALSE(IsNull(setup.Velm_AddDescription(QStringLiteral("Main"), true, true)));
    EXPECT_FALSE(IsNull(setup.Velm_AddDescription(QStringLiteral("Demo"), false, false)));
    EXPECT_FALSE(IsNull(setup.Velm_AddDescription(QStringLiteral("Retired"), false, true)));
  }
  EXPECT_EQ(descriptions(), (std::vector<std::string>{"AutoAttendant/Main/Main.vxml advanced",
                                                      "AutoAttendantSystem/Demo/Demo.vxml",
                                                      "AutoAttendant/Retired/Retired.vxml"}));

  BusProbe probe;
  TAAProjectList& p = *g().AA_Projects;
  p.Velm_GetProjectFileList();
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p[0]->Name, QStringLiteral("Demo"));
  EXPECT_FALSE(p[0]->User);
  EXPECT_EQ(p[1]->Name, QStringLiteral("Main"));
  EXPECT_TRUE(p[1]->User);
  EXPECT_EQ(p.IndexOfProject(QStringLiteral("Sales")), 2);
  EXPECT_EQ(p.IndexOfProject(QStringLiteral("sales")), -1);

  // The description of the project that is gone was deleted on the system, and windows told.
  ASSERT_EQ(p.DescriptionCount(), 2);
  EXPECT_EQ(p.Descriptions(0)->Path, QStringLiteral("Main"));
  EXPECT_TRUE(p.Descriptions(0)->IsUser);
  EXPECT_TRUE(p.Descriptions(0)->IsAdvanced);
  EXPECT_EQ(p.Descriptions(1)->Path, QStringLiteral("Demo"));
  EXPECT_FALSE(p.Descriptions(1)->IsUser);
  EXPECT_EQ(descriptions().size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_AA_PROJECT_DESC_CHANGE); }));
  EXPECT_TRUE(p.GetIsProjectAdvanced(QStringLiteral("Main")));
  EXPECT_FALSE(p.GetIsProjectAdvanced(QStringLiteral("Sales")));

  // Advanced flags: a new description for Sales, a change of Main's.
  p.SetIsProjectAdvanced(QStringLiteral("Sales"), true);
  p.SetIsProjectAdvanced(QStringLiteral("Main"), false);
  EXPECT_EQ(p.AddNewDescAndSave(QStringLiteral("Demo2"), false).dbID > 0, true);
  EXPECT_EQ(descriptions(), (std::vector<std::string>{"AutoAttendant/Main/Main.vxml",
                                                      "AutoAttendantSystem/Demo/Demo.vxml",
                                                      "AutoAttendant/Sales/Sales.vxml advanced",
                                                      "AutoAttendant/Demo2/Demo2.vxml"}));
  TAAProjectList fresh;
  fresh.Velm_GetProjectFileList();  // Demo2 has no folder: its description goes
  ASSERT_EQ(fresh.DescriptionCount(), 3);
  EXPECT_TRUE(fresh.GetIsProjectAdvanced(QStringLiteral("Sales")));
  EXPECT_FALSE(fresh.GetIsProjectAdvanced(QStringLiteral("Main")));
  EXPECT_EQ(fresh.IndexOfDescription(QStringLiteral("Demo2")), -1);

  ClearGlobalClasses_Lists();
  EXPECT_EQ(g().AA_Projects->Count(), 0);
  EXPECT_EQ(g().AA_Projects->DescriptionCount(), 0);
}

TEST_F(HolidaysProjects, ARefusedDescriptionIsShownAndGivesANullId) {
  TAAProjectList p;
  model().dm_fail_code = InvalidRequest;
  model().dm_fail_after = 0;
  const int shown = SuppressedMessages().size();
  EXPECT_TRUE(IsNull(p.Velm_AddDescription(QStringLiteral("Main"), false, true)));
  EXPECT_EQ(p.DescriptionCount(), 0);
  EXPECT_GT(SuppressedMessages().size(), shown);
  EXPECT_TRUE(descriptions().empty());
}

// ---- custom properties -------------------------------------------------------------------------

TEST_F(HolidaysProjects, CustomPropertyEditsCommitInTheCopysOrder) {
  TVelmCustomProperties& props = *g().CustomPropNames;
  TVelmUserList& users = *g().VelmUsers;
  for (const char* name : {"Floor", "Badge", "Desk"}) ASSERT_NE(props.AddProperty(QLatin1String(name), true), nullptr);
  users.Velm_GetUserList();
  ASSERT_EQ(props.Count(), 3);
  ASSERT_EQ(users.Count(), 1);
  ASSERT_EQ(users.VelmUsers(0)->CustomFieldCount(), 3);

  TVelmCustomProperties work;
  props.Clone(work);
  TUserColumnOrderList columns;
  // Rename Floor, drop Badge, add Büro (with the grid column registered under its fake id).
  work.CustomPropObjects(0)->SetPropertyName(QStringLiteral("Level"));
  work.CustomPropObjects(0)->SetInternalObjectState(iosModified);
  const DB_ID badge = work.CustomPropObjects(1)->PropertyId;
  work.DeleteProperty(1, false);
  TVelmCustomProperty* added = work.AddProperty(QStringLiteral("Büro"), false);
  added->SetInternalObjectState(iosNew);
  const DB_ID fake = added->PropertyId;
  columns.ColumnRecs(columns.AddColumn(QStringLiteral("Büro"), true, fake))->RecType = TUserColRecType::ucrtCustProp;

  BusProbe probe;
  StartTransaction();
  ASSERT_TRUE(props.MergeWithClone(work, &columns));
  CommitTransaction();

  EXPECT_FALSE(IsFakeDB_ID(added->PropertyId));
  EXPECT_TRUE(IsEqual(columns.ColumnRecs(0)->PropertyID, added->PropertyId));
  EXPECT_EQ(work.CustomPropObjects(2)->InternalObjectState(), iosNew);  // the copy keeps its marks
  ASSERT_EQ(props.Count(), 3);
  EXPECT_EQ(props.IndexById(badge), -1);
  EXPECT_EQ(props.CustomPropNames(0), QStringLiteral("Level"));
  EXPECT_EQ(props.CustomPropNames(2), QStringLiteral("Büro"));
  EXPECT_EQ(users.VelmUsers(0)->CustomFieldCount(), 3);
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.count(VELM_CUSTOM_PROP_LIST_UPDATED) == 1; }));

  TVelmCustomProperties server;
  server.Velm_GetCustomPropNames();
  ASSERT_EQ(server.Count(), 3);
  EXPECT_EQ(server.CustomPropNames(0), QStringLiteral("Level"));
  EXPECT_EQ(server.CustomPropNames(1), QStringLiteral("Desk"));
  EXPECT_EQ(server.CustomPropNames(2), QStringLiteral("Büro"));
  EXPECT_TRUE(IsEqual(server.CustomPropObjects(2)->PropertyId, added->PropertyId));
  for (int i = 0; i < server.Count(); ++i) EXPECT_EQ(server.CustomPropObjects(i)->InternalObjectState(), iosInitial);

  // A copy without edits sends nothing and tells nobody.
  props.Clone(work);
  probe.seen.clear();
  StartTransaction();
  ASSERT_TRUE(props.MergeWithClone(work, nullptr));
  CommitTransaction();
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.seen.contains(VELM_CUSTOM_PROP_LIST_UPDATED));
}

// ---- other administrators ----------------------------------------------------------------------

TEST_F(HolidaysProjects, AnotherAdministratorsFieldReloadsThePropertiesButNotHolidaysOrProjects) {
  g().VelmUsers->Velm_GetUserList();
  g().VelmHolidays->AddHolidayRecord(holiday(QStringLiteral("Local only"), QDate(1900, 3, 1), QDate(), true));
  project(kAreaAAUser, "Main");
  g().AA_Projects->Velm_GetProjectFileList();
  ASSERT_EQ(g().AA_Projects->Count(), 1);
  const std::uint64_t reads = model().calls(IPC_DBMgr::Admin::call_GetHolidayList);

  CustomUserField f;
  std::memset(static_cast<void*>(&f), 0, sizeof f);
  std::string name = "Room";
  f._name = name.data();
  f._id = RecDB_ID{0, -1};
  Sim_DataManager::Row row;
  row.key1 = name;
  row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_CustomUserField), &f);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCustomField, row), 0);
  ASSERT_TRUE(WaitUntil([&] { return g().CustomPropNames->IndexByName(QStringLiteral("Room")) == 0; }));
  // An added field reloads the users too: each carries one value for it.
  ASSERT_TRUE(WaitUntil(
      [&] { return g().VelmUsers->Count() == 1 && g().VelmUsers->VelmUsers(0)->CustomFieldCount() == 1; }));

  // Every kind of change at once leaves the holidays and projects as they are.
  TExternalChangeDescr all;
  all.DBChanges = TDBChangeKindSet(0x3FF);
  DispatchGlobalClassChanges(all);
  ASSERT_EQ(g().VelmHolidays->Count(), 1);
  EXPECT_EQ(g().VelmHolidays->HolidayRecords(0)->Name, QStringLiteral("Local only"));
  EXPECT_EQ(g().AA_Projects->Count(), 1);
  EXPECT_EQ(model().calls(IPC_DBMgr::Admin::call_GetHolidayList), reads);
}

}  // namespace
