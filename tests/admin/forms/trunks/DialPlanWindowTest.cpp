// The Dial Plan window offscreen against velmsim systems with telephone-network boards
// (127.0.211.1) and without them (127.0.211.2): the hosted frames, the Outside page, Apply in one
// transaction read back after a new login, and the UI-test wrapper.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "DialPlanForm.h"
#include "PSTNConfigContainer.h"
#include "AdapterPSTN.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/DialPlanFrame.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/CallRouting.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QCoreApplication>

using namespace callrules_test;
using namespace central_test;
using namespace KDB_CallRouting;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] { prepareLook(); }));

constexpr const char* kPassword = "Trunks-DialPlan-Pw1";

Velmsim_Options seeded(std::uint32_t host, bool pstn) {
  Velmsim_Options o = sim_options(211, host, kPassword);
  o.seed_pstn = pstn;
  return o;
}

class DialPlanWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void login() {
    ASSERT_TRUE(login_and_load(address(), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);  // modules another test's system loaded
  }
  void TearDown() override { logout(); }
  virtual QString address() const { return QStringLiteral("127.0.211.1"); }
  void logout() {
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // A new login, as a second administrator sees the system.
  void relogin() {
    logout();
    login();
  }
  // The system's entries have a pattern and transformations the plan's checks refuse ("9.",
  // "s/^9//", empty ones): the plan has errors and Apply stays off until they are mended here.
  static void mendOutsideEntry(TfrmDialPlan& f) {
    TDialPlan* plan = f.frameDialPlan->EditedDialPlan();
    for (int i = 0; i < plan->Plans()->Count(); ++i)
      if (TDialPlanEntry* e = plan->Plans()->GetItem(i); e->pattern == QLatin1String("9.")) {
        e->SetPattern(QStringLiteral("9XXXXXXX"));
        e->DPRoute(0)->transform = QStringLiteral("~");
      } else {
        for (int r = 0; r < e->RouteCount(); ++r)
          if (e->DPRoute(r)->transform.isEmpty()) e->DPRoute(r)->transform = QStringLiteral("~");
      }
    f.frameDialPlan->CheckErrors();
    f.frameDialPlan->MediatorDataChanged();
    std::string all;
    for (int i = 0; i < plan->Plans()->Count(); ++i) {
      qtvcl::StringList errors;
      plan->Plans()->GetItem(i)->GetErrors(errors);
      all += plan->Plans()->GetItem(i)->pattern.toStdString() + ": " + errors.Text().toStdString() + "\n";
    }
    ASSERT_FALSE(f.frameDialPlan->PlanHasErrors()) << all;
  }
  std::unique_ptr<TfrmDialPlan> open() {
    QWidget* w = TWindowRegistry::Create(QStringLiteral("TfrmDialPlan"), nullptr);
    auto* f = qobject_cast<TfrmDialPlan*>(w);
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(780, 480);
    f->show();
    return std::unique_ptr<TfrmDialPlan>(f);
  }
  Sim_Fixture system{seeded(1, true)};
};

// First: a reload keeps what the server leaves out, so the system without boards comes before
// the seeded one in this process.
class DialPlanWindowWithoutBoards : public DialPlanWindow {
 protected:
  QString address() const override { return QStringLiteral("127.0.211.2"); }
  Sim_Fixture plain{seeded(2, false)};
};

TEST_F(DialPlanWindowWithoutBoards, NoActiveISDNCircuitsNoPrefix) {
  auto f = open();
  EXPECT_FALSE(f->pnlISDNPrefix->isEnabled());
  f->chbCPN_Mode->setChecked(true);  // whatever is stored
  EXPECT_FALSE(f->pnlISDNPrefix->isEnabled());
}

TEST_F(DialPlanWindow, OpensOnTheRoutingPageWithTheFrames) {
  auto f = open();
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmDialPlan")));
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Dial Plan"));
  ASSERT_EQ(f->pcPages->count(), 4);
  EXPECT_EQ(f->pcPages->tabText(1), QStringLiteral("&Outside"));
  EXPECT_EQ(f->pcPages->currentWidget(), f->tshRouting);
  EXPECT_TRUE(f->btnUp->isVisible());
  EXPECT_EQ(f->lblTotalCount->text().toInt(), f->frameDialPlan->PlanCount());
  EXPECT_FALSE(f->btnSave->isEnabled());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Close"));
  compareScreen(f.get(), QStringLiteral("dial-plan-routing"));
  f->pcPages->setCurrentWidget(f->tshOutside);
  EXPECT_FALSE(f->btnUp->isVisible());  // the move buttons belong to the routing page

  // The outside targets: the voice groups of this system and of the branch, the provider.
  QStringList targets;
  for (int i = 0; i < f->cbVoiceGr->count(); ++i) targets << f->cbVoiceGr->itemText(i);
  const QString all = targets.join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("PSTN trunk"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("Branch trunk"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("Telephone provider"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("Fax lines"))) << all.toStdString();  // inbound only
  // ISDN circuits are active here: the prefix panel is open.
  EXPECT_TRUE(f->pnlISDNPrefix->isEnabled());
  compareScreen(f.get(), QStringLiteral("dial-plan-outside"));
}

TEST_F(DialPlanWindow, OutsideEditsAreAppliedInOneTransactionAndReadBack) {
  BusProbe probe;
  {
    auto f = open();
    EXPECT_FALSE(f->btnSave->isEnabled());
    mendOutsideEntry(*f);
    EXPECT_TRUE(f->frameDialPlan->DialPlanChanged());
    f->pcPages->setCurrentWidget(f->tshOutside);
    const bool wasBlocked = f->rbDefSinkBlocked->isChecked();
    f->rbDefSinkSend->click();
    EXPECT_TRUE(f->cbVoiceGr->isEnabled());
    EXPECT_EQ(f->cbVoiceGr->currentIndex(), 0);  // switching to Send picks the first target
    const int trunk = f->cbVoiceGr->findText(QStringLiteral("PSTN trunk"), Qt::MatchContains);
    ASSERT_GE(trunk, 0);
    f->cbVoiceGr->setCurrentIndex(trunk);
    f->chbUseDIDForInFaxes->toggle();
    f->chbCPN_Mode->setChecked(true);
    EXPECT_TRUE(f->chbCPN_Mode_If_Not->isEnabled());
    f->chbCPN_Mode_If_Not->setChecked(true);
    f->seCPN_Prefix->setValue(7);
    EXPECT_TRUE(f->PlanChanged());
    EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
    // The call-restriction page goes into the same transaction.
    f->frameCallRestrict->findChild<QRadioButton*>(QStringLiteral("rbBindLeastRestr"))->click();
    ASSERT_TRUE(f->btnSave->isEnabled());
    probe.seen.clear();
    f->btnSave->click();
    settle(50);
    EXPECT_FALSE(f->PlanChanged());
    EXPECT_FALSE(wasBlocked);  // the system starts by sending them to the auto attendant
    EXPECT_TRUE(probe.seen.contains(2337u));   // the fax DID changed
    EXPECT_FALSE(probe.seen.contains(2258u));  // the voice DID did not
  }
  relogin();
  const TOutsideDialPlan* o = GlobalOutside();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->use_DID_for_fax);
  EXPECT_EQ(o->isdn_prefixing->rule, TISDN_PrefixRule::iprIfNotAlreadyThere);
  EXPECT_EQ(o->isdn_prefixing->prefix, QStringLiteral("7"));
  EXPECT_EQ(o->def_routing()->default_sink()->Get_type(), TRouteType::rtVoiceGroupPCM);
  EXPECT_EQ(GlobalAccounting()->bind_restr, TBindingCallRestrictions::bcrLeastRestrictive);
  bool mended = false;  // the routing page went into the same transaction
  for (int i = 0; i < GlobalDialPlan()->Plans()->Count(); ++i)
    mended |= GlobalDialPlan()->Plans()->GetItem(i)->pattern == QLatin1String("9XXXXXXX");
  EXPECT_TRUE(mended);
  auto f = open();
  EXPECT_TRUE(f->rbDefSinkSend->isChecked());
  EXPECT_TRUE(f->cbVoiceGr->currentText().contains(QStringLiteral("PSTN trunk")));
  EXPECT_TRUE(f->chbCPN_Mode->isChecked());
  EXPECT_TRUE(f->chbCPN_Mode_If_Not->isChecked());
  EXPECT_FALSE(f->PlanChanged());
}

TEST_F(DialPlanWindow, SendWithoutATargetStoresABlockedSink) {
  {
    auto f = open();
    mendOutsideEntry(*f);
    f->rbDefSinkSend->click();
    f->cbVoiceGr->setCurrentIndex(-1);
    ASSERT_TRUE(f->btnSave->isEnabled());
    f->Save();
  }
  relogin();
  EXPECT_EQ(GlobalOutside()->def_routing()->default_sink()->Get_type(), TRouteType::rtBloked);
}

TEST_F(DialPlanWindow, CancelAsksAndReloads) {
  auto f = open();
  f->chbUseDIDForInCalls->toggle();
  ASSERT_TRUE(f->PlanChanged());
  const int before = SuppressedMessages().size();
  f->btnCloseCancel->click();  // "Discard Changes?" answered Yes in test mode
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));
  EXPECT_FALSE(f->PlanChanged());
  EXPECT_TRUE(f->isVisible());  // reloaded, not closed
  f->btnCloseCancel->click();
  EXPECT_FALSE(f->isVisible());
}

TEST_F(DialPlanWindow, ADialPlanErrorKeepsApplyDisabled) {
  auto f = open();
  ASSERT_TRUE(f->frameDialPlan->PlanHasErrors());  // the system's own "9." entry
  f->chbUseDIDForInCalls->toggle();
  EXPECT_TRUE(f->PlanChanged());
  EXPECT_FALSE(f->btnSave->isEnabled());
  EXPECT_FALSE(f->pcPages->tabIcon(0).isNull());  // the routing page shows the error
  mendOutsideEntry(*f);
  EXPECT_TRUE(f->btnSave->isEnabled());
  EXPECT_TRUE(f->pcPages->tabIcon(0).isNull());
}

// The wrapper as a remote controller drives it.
TEST_F(DialPlanWindow, TheWrapperAnswersItsTables) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("False"));
  EXPECT_EQ(r.get("Count").toInt(), f->frameDialPlan->Grid()->DataRowCount());
  EXPECT_EQ(r.get("Unknown"), QStringLiteral("Error!!!"));
  EXPECT_EQ(r.command("AddAAGrid"), -1);
  EXPECT_EQ(r.command("Outside"), 0);
  EXPECT_EQ(r.command("Add"), -1);  // off the routing page
  EXPECT_TRUE(r.set("FaxDID", QStringLiteral("TRUE")));
  EXPECT_TRUE(f->chbUseDIDForInFaxes->isChecked());
  EXPECT_FALSE(r.set("FaxDID", QStringLiteral("maybe")));
  EXPECT_TRUE(f->chbUseDIDForInFaxes->isChecked());
  EXPECT_TRUE(r.set("SendCalls", QString()));
  EXPECT_TRUE(f->rbDefSinkSend->isChecked());
  EXPECT_FALSE(r.set("BtnApplyEnable", QString()));  // the plan's error
  mendOutsideEntry(*f);
  EXPECT_TRUE(r.set("BtnApplyEnable", QString()));
  EXPECT_FALSE(r.set("VMExtension", QStringLiteral("100")));
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("True"));
  EXPECT_EQ(r.command("Routing"), 0);
  const int rows = f->frameDialPlan->Grid()->DataRowCount();
  EXPECT_EQ(r.command("Add"), 0);
  EXPECT_EQ(f->frameDialPlan->Grid()->DataRowCount(), rows + 1);
  EXPECT_EQ(r.get("GetRowSelected").toInt(), rows);
  EXPECT_TRUE(r.set("anything", QStringLiteral("0")));
  EXPECT_EQ(r.get("GetRowSelected"), QStringLiteral("0"));
  EXPECT_TRUE(r.tableFind("ColRowNum", "1"));
  EXPECT_FALSE(r.tableFind("NoSuchColumn", "x"));
  EXPECT_EQ(r.command("Close"), 0);
}

// A PCM change committed elsewhere in the program reaches the window: the module reloads, the
// shared adapters follow, and the window's targets show the new group name.
TEST_F(DialPlanWindow, TargetsFollowAPCMChange) {
  auto f = open();
  ASSERT_GE(f->cbVoiceGr->findText(QStringLiteral("PSTN trunk"), Qt::MatchContains), 0);
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  pcm.pcm_config(-1)->voiceGroups->GetItem(0)->name = QStringLiteral("Main trunk");
  const TransactionDescription tx = StartTransaction();
  pcm.QueueForUpdate(tx);
  CommitTransaction();
  settle(100);
  QCoreApplication::processEvents();
  EXPECT_LT(f->cbVoiceGr->findText(QStringLiteral("PSTN trunk"), Qt::MatchContains), 0);
  EXPECT_GE(f->cbVoiceGr->findText(QStringLiteral("Main trunk"), Qt::MatchContains), 0);
  EXPECT_FALSE(f->PlanChanged());  // a reload, not an edit
}

// The system refuses the commit: the error is shown once, the window shows what the system holds
// again, and the system holds what it held.
TEST_F(DialPlanWindow, ARefusedApplyLeavesBothSidesUnchanged) {
  {
    auto f = open();
    mendOutsideEntry(*f);
    f->chbUseDIDForInFaxes->setChecked(true);
    ASSERT_TRUE(f->btnSave->isEnabled());
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    f->btnSave->click();
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_FALSE(f->chbUseDIDForInFaxes->isChecked());
    EXPECT_FALSE(f->PlanChanged());
    EXPECT_TRUE(f->frameDialPlan->PlanHasErrors());  // the stored plan, as it was
  }
  relogin();
  EXPECT_FALSE(GlobalOutside()->use_DID_for_fax);
  for (int i = 0; i < GlobalDialPlan()->Plans()->Count(); ++i)
    EXPECT_NE(GlobalDialPlan()->Plans()->GetItem(i)->pattern, QStringLiteral("9XXXXXXX"));
}

}  // namespace
