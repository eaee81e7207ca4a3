// The campaign viewer against velmsim (127.0.0.244): instances with their campaigns, states and
// initiators, the actions each state offers, commands carried out with the administrator as
// initiator and shown at the next tick, a refused command's text, and the read-only form.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QAction>

#include "ODCampaignViewer.h"
#include "ScreenPicture.h"
#include "core/CentralLists.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kViewerPassword = "Campaign-View-Pw-244";

struct ViewerRequest {
  explicit ViewerRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

class CampaignViewer : public ::testing::Test {
protected:
  void SetUp() override {
    Sim_DataManager& dm = system.sim->datamanager();
    userId = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("401", "viewer"));
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.244"), QLatin1String(kViewerPassword)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    // Two campaign services of the window's list: a multi-instance and a single-instance one.
    TVelmSystemServiceList* services = CentralLists().SystemServices;
    ASSERT_NE(services, nullptr);
    multi = AddService(*services, "Renewals", 11);
    single = AddService(*services, "Survey", 12);
    Sim_Queries& q = system.sim->queries();
    q.add_campaign({"101", multi, "spring", 1, -1, false});
    q.add_campaign({"102", single, "autumn", 2, userId, false});
    q.add_campaign({"103", 9999, "orphan", 0, 77777, false});
    q.add_campaign({"104", multi, "quiet", 1, -1, true});
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  static std::int32_t AddService(TVelmSystemServiceList& l, const char* name, int type) {
    auto* s = new TVelmSystemService;
    s->PlanName = QLatin1String(name);
    s->ServiceType = SystemServiceType(type);
    s->PlanID = DB_ID{0, 5000 + l.Count()};
    l.Add(s);
    return s->PlanID.dbID;
  }
  Sim_Fixture system{sim_options(0, 244, kViewerPassword)};
  std::int32_t userId = -1, multi = 0, single = 0;
};

TEST_F(CampaignViewer, InstancesStatesAndCommands) {
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmOutbCampaignViewer")));
  Globals().CurrAdminLogin = QStringLiteral("viewer");
  TfrmOutbCampaignViewer w;
  w.resize(620, 320);
  w.show();
  EXPECT_EQ(w.AdminId().dbID, userId);
  ASSERT_EQ(w.List().size(), 4u);
  const TCampaignInfo& a = w.List()[0];
  EXPECT_EQ(a.CampaignName, QStringLiteral("Renewals"));
  EXPECT_EQ(a.StateAsString(), QStringLiteral("Active"));
  EXPECT_EQ(a.InitiatorName, QStringLiteral("Administrator"));  // caused by the system
  EXPECT_TRUE(a.MultiInstance);
  EXPECT_EQ(w.List()[1].InitiatorName, QStringLiteral("First User 401"));
  EXPECT_FALSE(w.List()[1].MultiInstance);
  EXPECT_EQ(w.List()[2].CampaignName, QStringLiteral("<Unknown>"));
  EXPECT_EQ(w.List()[2].InitiatorName, QStringLiteral("<Unknown>"));
  EXPECT_EQ(w.List()[3].StateAsString(), QStringLiteral("Silent"));
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("CampaignViewer"));

  ViewerRequest q(&w);
  // Actions by state and campaign kind.
  const struct {
    const char* id;
    bool pause, resume, destroy;
  } rows[] = {{"101", true, false, true}, {"102", false, true, false}, {"103", false, false, false}, {"104", true, false, true}};
  for (const auto& r : rows) {
    ASSERT_TRUE(q("Find", QStringLiteral("Instance ID"), QLatin1String(r.id))->UTCTableFind()) << r.id;
    EXPECT_EQ(w.aPause->isEnabled(), r.pause) << r.id;
    EXPECT_EQ(w.aResume->isEnabled(), r.resume) << r.id;
    EXPECT_EQ(w.aDestroy->isEnabled(), r.destroy) << r.id;
  }
  // Pause: carried out with this administrator as initiator; shown at the next tick.
  ASSERT_TRUE(q("Find", QStringLiteral("Instance ID"), QStringLiteral("101"))->UTCTableFind());
  EXPECT_EQ(q("Pause")->UTCCommand(), 0);
  EXPECT_EQ(system.sim->queries().campaign_state("101"), 2);
  EXPECT_EQ(w.List()[0].StateAsString(), QStringLiteral("Active"));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER);
  EXPECT_EQ(w.List()[0].StateAsString(), QStringLiteral("Paused"));
  EXPECT_EQ(w.List()[0].InitiatorName, QStringLiteral("First User 401"));
  // Then every fifth tick.
  system.sim->queries().add_campaign({"105", multi, "late", 1, -1, false});
  for (int i = 0; i < 4; ++i) qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER);
  EXPECT_EQ(w.List().size(), 4u);
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER);
  EXPECT_EQ(w.List().size(), 5u);
  // Stop and destroy; a second command on the vanished instance is refused with its text.
  ASSERT_TRUE(q("Find", QStringLiteral("Instance ID"), QStringLiteral("105"))->UTCTableFind());
  EXPECT_EQ(q("Destroy")->UTCCommand(), 0);
  EXPECT_EQ(system.sim->queries().campaign_state("105"), -1);
  w.DestroyClick();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Command execution failed. Error #1: Campaign not found"));
  EXPECT_EQ(w.Ticks(), 0);
}

TEST_F(CampaignViewer, WithoutTheMonitoringRightEverythingIsDisabled) {
  Globals().CurrLogUsrAdminProfile.Rights[78] = aatView;
  TfrmOutbCampaignViewer w;
  ViewerRequest q(&w);
  ASSERT_TRUE(q("Find", QStringLiteral("Instance ID"), QStringLiteral("101"))->UTCTableFind());
  EXPECT_FALSE(w.aPause->isEnabled());
  EXPECT_FALSE(w.aDestroy->isEnabled());
  EXPECT_EQ(q("Pause")->UTCCommand(), -1);
  EXPECT_EQ(system.sim->queries().campaign_state("101"), 1);
}

}  // namespace
