// The Dial Plan window offscreen against velmsim systems with telephone-network boards
// (127.0.211.1) and without them (127.0.211.2): the hosted frames, the Outside page, Apply in one
// transaction read back after a new login, and the UI-test wrapper. Then the FXO calibration
// dialogs on the seeded system, driven through their wrappers; the Analog FXS window there and on
// a VelmWren (127.0.211.3); the Analog FXO window with a calibration run through its wrappers;
// the routing page of the demonstration system (127.0.211.4).
#include <QCloseEvent>
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "DialPlanForm.h"
#include "AnalogProvisioning.h"
#include "FXOCalibrationDialogs.h"
#include "AnalogFXSForm.h"
#include "ProfilesDialog.h"
#include "ProfileSettingsSupport.h"
#include "PCMInterfacesForm.h"
#include "BRIInterfacesForm.h"
#include "SIPServersForm.h"
#include "grid/DialogPanel.h"
#include "AnalogFXOForm.h"
#include "core/velmsSelect.h"
#include "PSTN_Protocols.h"
#include "grid/VedavoGridColumns.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "core/Globals.h"
#include "core/DBMgrConnection.h"
#include "sim/Sim_System_Store.h"
#include "PSTNConfigContainer.h"
#include "AdapterPSTN.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/DialPlanFrame.h"
#include "grid/VedavoGrid.h"
#include "GridInput.h"
#include "WaitFor.h"
#include "DialPlanRouteSupport.h"
#include "PSTN.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/CallRouting.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Demo.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"
#include "../devices/ShownMessageBoxes.h"

#include <QCheckBox>
#include <QAbstractSpinBox>
#include <functional>
#include <QLineEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QCoreApplication>
#include "qtvcl/DialogRunner.h"
#include <QListWidget>
#include <QTreeWidget>
#include <QLabel>
#include <QApplication>
#include <QTest>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTimer>
#include <QSet>

#include <algorithm>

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
  static TDialPlanEntry* outsideEntry(TfrmDialPlan& f) {
    TDialPlan* plan = f.frameDialPlan->EditedDialPlan();
    for (int i = 0; i < plan->Plans()->Count(); ++i)
      if (TDialPlanEntry* e = plan->Plans()->GetItem(i); e->name == QLatin1String("Outside line")) return e;
    return nullptr;
  }
  // Every error and warning the plan's checks file, one line per entry that has any.
  static std::string planErrors(TfrmDialPlan& f) {
    f.frameDialPlan->CheckErrors();
    TDialPlan* plan = f.frameDialPlan->EditedDialPlan();
    std::string all;
    for (int i = 0; i < plan->Plans()->Count(); ++i) {
      qtvcl::StringList errors;
      plan->Plans()->GetItem(i)->GetErrors(errors);
      for (int r = 0; r < plan->Plans()->GetItem(i)->RouteCount(); ++r) {
        qtvcl::StringList routeErrors;
        plan->Plans()->GetItem(i)->DPRoute(r)->GetErrors(routeErrors);
        for (int k = 0; k < routeErrors.Count(); ++k) errors.Add(routeErrors.Strings(k));
      }
      if (errors.Count() > 0)
        all += plan->Plans()->GetItem(i)->pattern.toStdString() + ": " + errors.Text().toStdString() + "\n";
    }
    return all;
  }
  // An edit of the routing page that the plan's checks accept: the outside line takes eight digits.
  static void editOutsideEntry(TfrmDialPlan& f) {
    TDialPlanEntry* e = outsideEntry(f);
    ASSERT_NE(e, nullptr);
    e->SetPattern(QStringLiteral("9XXXXXXX"));
    e->DPRoute(0)->transform = QStringLiteral("~");
    f.frameDialPlan->CheckErrors();
    f.frameDialPlan->MediatorDataChanged();
    ASSERT_FALSE(f.frameDialPlan->PlanHasErrors()) << planErrors(f);
  }
  // One the checks refuse: the outside line's transformation emptied.
  static void breakOutsideEntry(TfrmDialPlan& f) {
    TDialPlanEntry* e = outsideEntry(f);
    ASSERT_NE(e, nullptr);
    e->DPRoute(0)->transform.clear();
    f.frameDialPlan->CheckErrors();
    f.frameDialPlan->MediatorDataChanged();
    ASSERT_TRUE(f.frameDialPlan->PlanHasErrors());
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

// A system without FXO ports closes the Analog FXO window instead of showing empty grids.
TEST_F(DialPlanWindowWithoutBoards, TheFXOWindowClosesWithoutFXOPorts) {
  RegisterTrunksForms();
  QPointer<QWidget> w = TWindowRegistry::Create(QStringLiteral("TfrmAnalogInterfacesFXO"), nullptr);
  ASSERT_TRUE(w);
  w->show();
  for (int i = 0; i < 100 && w && w->isVisible(); ++i) settle(10);
  EXPECT_TRUE(!w || !w->isVisible());
}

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
    editOutsideEntry(*f);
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
    editOutsideEntry(*f);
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

// The system's own plan passes the program's checks: no error or warning on any entry or route.
TEST_F(DialPlanWindow, TheSystemsPlanPassesTheChecks) {
  auto f = open();
  EXPECT_EQ(planErrors(*f), "");
  EXPECT_FALSE(f->frameDialPlan->PlanHasErrors());
  EXPECT_TRUE(f->pcPages->tabIcon(0).isNull());
}

// A route to a voice group is flagged once the group has no enabled circuit that is present (the
// boards went away: the system reports their circuits as not present).
TEST_F(DialPlanWindow, RoutesToVoiceGroupsWithoutWorkingCircuitsAreFlagged) {
  using namespace KDB_Circuits;
  TCircuitsModule& circuits = CircuitsModule();
  ASSERT_GT(circuits.PCM()->voiceGroups->Count(), 0);
  const auto* group = static_cast<PCMVoiceGroupRec*>(circuits.PCM()->voiceGroups->Items(0));
  auto f = open();
  TRoute* route = dialplanroute::FirstSIPRoute(*f);
  ASSERT_NE(route, nullptr);
  route->Setpcm_grp(group->groupNo);
  EXPECT_EQ(planErrors(*f).find("Invalid destination route"), std::string::npos) << planErrors(*f);
  for (int i = 0; i < circuits.PCM()->Base_pcms->Count(); ++i)
    static_cast<PCMCircuitRec_Base*>(circuits.PCM()->Base_pcms->Items(i))->present = false;
  const std::string errors = planErrors(*f);
  EXPECT_NE(errors.find("Invalid destination route"), std::string::npos) << errors;
  EXPECT_EQ(route->AsString(false, false, false), QStringLiteral("PCM Voice Group : <invalid group>"));
}

TEST_F(DialPlanWindow, ADialPlanErrorKeepsApplyDisabled) {
  auto f = open();
  breakOutsideEntry(*f);
  f->chbUseDIDForInCalls->toggle();
  EXPECT_TRUE(f->PlanChanged());
  EXPECT_FALSE(f->btnSave->isEnabled());
  EXPECT_FALSE(f->pcPages->tabIcon(0).isNull());  // the routing page shows the error
  editOutsideEntry(*f);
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
  breakOutsideEntry(*f);
  EXPECT_FALSE(r.set("BtnApplyEnable", QString()));  // the plan's error
  editOutsideEntry(*f);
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
  // The routing table's cells of the current row, read and written as the grid's editor would.
  EXPECT_FALSE(r.tableGet("Pattern").isEmpty());
  EXPECT_EQ(r.tableGet("NoSuchColumn"), QString());
  EXPECT_TRUE(r.tableSet("Name", QStringLiteral("Wrapper entry")));
  EXPECT_EQ(r.tableGet("Name"), QStringLiteral("Wrapper entry"));
  bool stored = false;
  for (int i = 0; i < f->frameDialPlan->EditedDialPlan()->Plans()->Count(); ++i)
    stored |= f->frameDialPlan->EditedDialPlan()->Plans()->GetItem(i)->name == QLatin1String("Wrapper entry");
  EXPECT_TRUE(stored);
  EXPECT_FALSE(r.tableSet("NoSuchColumn", QStringLiteral("x")));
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

// The system refuses the commit: the error is shown once, the window keeps every edit with Apply
// enabled, the system holds what it held, and a later Apply stores the kept edits.
TEST_F(DialPlanWindow, ARefusedApplyKeepsTheEditsAndLeavesTheSystemUnchanged) {
  BusProbe probe;
  {
    auto f = open();
    editOutsideEntry(*f);
    f->chbUseDIDForInFaxes->setChecked(true);
    ASSERT_TRUE(f->btnSave->isEnabled());
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    probe.seen.clear();
    f->btnSave->click();
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    settle(50);
    EXPECT_FALSE(probe.seen.contains(2337u));  // nothing stored, no change announced
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_TRUE(f->chbUseDIDForInFaxes->isChecked());
    EXPECT_TRUE(f->PlanChanged());
    EXPECT_TRUE(f->frameDialPlan->DialPlanChanged());
    EXPECT_TRUE(f->btnSave->isEnabled());
    EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(outsideEntry(*f)->pattern, QStringLiteral("9XXXXXXX"));  // the edit, kept
    EXPECT_FALSE(GlobalOutside()->use_DID_for_fax);
  }
  relogin();
  EXPECT_FALSE(GlobalOutside()->use_DID_for_fax);
  for (int i = 0; i < GlobalDialPlan()->Plans()->Count(); ++i)
    EXPECT_NE(GlobalDialPlan()->Plans()->GetItem(i)->pattern, QStringLiteral("9XXXXXXX"));

  // Refused once, then accepted: the second Apply stores what the first could not.
  auto f = open();
  editOutsideEntry(*f);
  f->chbUseDIDForInFaxes->setChecked(true);
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  f->btnSave->click();
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  ASSERT_TRUE(f->btnSave->isEnabled());
  probe.seen.clear();
  f->btnSave->click();
  settle(50);
  EXPECT_TRUE(probe.seen.contains(2337u));  // the fax DID, stored at last
  EXPECT_FALSE(f->PlanChanged());
  EXPECT_TRUE(GlobalOutside()->use_DID_for_fax);
  bool stored = false;
  for (int i = 0; i < GlobalDialPlan()->Plans()->Count(); ++i)
    stored = stored || GlobalDialPlan()->Plans()->GetItem(i)->pattern == QStringLiteral("9XXXXXXX");
  EXPECT_TRUE(stored);
}

// ---- account codes ---------------------------------------------------------------------------

// The account codes of the Call Restriction page as a user edits them: "Edit List..." opens the
// dialog over the system's codes; in each column with an editor a click on the current cell and F2
// open that column's own editor (the name in the grid's edit, the code in the phone-number edit)
// showing the cell's text; values typed there and Enter go back with OK and reach the system with
// Apply.
TEST_F(DialPlanWindow, AccountCodeCellsOpenTheirEditorsByAClickAndByF2AndTypedCodesAreApplied) {
  {
    TAccounting seeded(nullptr);
    seeded.Assign(*GlobalAccounting());
    seeded.acc_codes->policy = TAccountCodePolicy::acpList;
    seeded.acc_codes->code_len = 4;
    const std::pair<const char*, const char*> codes[] = {{"Sales", "0101"}, {"Support", "0102"}};
    int id = 0;
    for (const auto& [name, code] : codes) {
      auto* c = new TAccountingCode(seeded.acc_codes);
      c->id = id++;
      c->name = QLatin1String(name);
      c->code = QLatin1String(code);
      seeded.acc_codes->codes->Add(c);
    }
    const TransactionDescription tx = StartTransaction();
    CallRoutingModule().QueueForUpdate(tx, {&seeded});
    CommitTransaction();
  }
  relogin();
  ASSERT_EQ(GlobalAccounting()->acc_codes->codes->Count(), 2);
  auto f = open();
  QTabBar* tabs = f->pcPages->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->pcPages->indexOf(f->tshCallRestrict)).center());
  ASSERT_EQ(f->pcPages->currentWidget(), f->tshCallRestrict);
  auto* editList = f->frameCallRestrict->findChild<QPushButton*>(QStringLiteral("btnEditList"));
  ASSERT_NE(editList, nullptr);
  ASSERT_TRUE(editList->isEnabled());

  struct Case {
    int tag;
    const char* header;
    const char* typed;
    const char* editor;  // the object name of the column's own edit; none for the grid's edit
  };
  const Case cases[] = {{1, "Name", "Travel", nullptr}, {2, "Contract Code", "0909", "edContractCode"}};
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfrmAccountCodes*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    struct Closer {
      QDialog* d;
      ~Closer() {
        if (d->isVisible()) d->reject();
      }
    } closer{d};
    d->resize(640, 420);  // every column in view
    VelmGrid::TVedavoGrid* g = d->Grid();
    ASSERT_EQ(g->DataRowCount(), 2);
    const VelmGrid::TRowData sales = g->GetRowData(0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.header);
      EXPECT_EQ(g->Columns()->FindByTag(c.tag)->HeaderCaption(), QLatin1String(c.header));
      auto opened = [&]() -> QLineEdit* {
        if (!g->EditorMode()) return nullptr;
        if (!c.editor)
          return g->CurrentCellEditType() == VelmGrid::TEditType::etDefaultEdit && g->InplaceEditor()->isVisible()
                     ? g->InplaceEditor()
                     : nullptr;
        QLineEdit* e = grid_input::OpenControl<QLineEdit>(g);
        return e && e->objectName() == QLatin1String(c.editor) ? e : nullptr;
      };
      const QString before = g->MediatorGetCellValue(c.tag, sales, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
      grid_input::Click(g, c.tag, sales);
      if (!g->EditorMode()) grid_input::Click(g, c.tag, sales);
      EXPECT_NE(opened(), nullptr) << "a click opens no editor of the column";
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // nothing typed: nothing changes
      EXPECT_FALSE(g->EditorMode());
      EXPECT_EQ(g->MediatorGetCellValue(c.tag, sales, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(), before);
      grid_input::Focus(g);
      grid_input::Key(g, Qt::Key_F2);
      QLineEdit* editor = opened();
      ASSERT_NE(editor, nullptr) << "F2 opens no editor of the column";
      EXPECT_EQ(editor->text(), before);  // F2 keeps the text
      editor->selectAll();
      QTest::keyClicks(editor, QLatin1String(c.typed));
      QTest::keyClick(editor, Qt::Key_Return);
      EXPECT_FALSE(g->EditorMode());
      EXPECT_EQ(g->MediatorGetCellValue(c.tag, sales, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(),
                QLatin1String(c.typed));
    }
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("btOK"));
    ASSERT_TRUE(ok->isEnabled()) << d->ErrorText().toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
    ran = d->result() == QDialog::Accepted;
  });
  QTest::mouseClick(editList, Qt::LeftButton);
  ASSERT_TRUE(ran);
  ASSERT_TRUE(f->btnSave->isEnabled());
  QTest::mouseClick(f->btnSave, Qt::LeftButton);
  EXPECT_FALSE(f->PlanChanged());
  f.reset();
  relogin();
  const TAccountingCodeList* stored = GlobalAccounting()->acc_codes->codes;
  ASSERT_EQ(stored->Count(), 2);
  EXPECT_EQ(stored->GetItem(0)->name, QStringLiteral("Travel"));
  EXPECT_EQ(stored->GetItem(0)->code, QStringLiteral("0909"));
  EXPECT_EQ(stored->GetItem(1)->name, QStringLiteral("Support"));
  EXPECT_EQ(stored->GetItem(1)->code, QStringLiteral("0102"));
}

// ---- FXO calibration dialogs ---------------------------------------------------------------

namespace {

QString tableGet(Remote& r, const char* column) {
  TUTCRequest q = Remote::make(utc_table_get, "", column, "");
  r.wrapper->SetParams(&q);
  return r.wrapper->UTCTableGet();
}

}  // namespace

// The step commands set their box from p2 ("True" in any case checks, anything else clears),
// so a repeated command keeps the state; a disabled box is not changed and answers -1.
TEST(FXOCalibrationParams, StepCommandsSetTheirBoxFromTheText) {
  RegisterTrunksForms();
  TdlgFXOCalibrationParams d(nullptr, 8);
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  for (const auto& [command, box] : {std::pair{"GainAdjustment", d.chbGA}, std::pair{"EchoReturn", d.chbERA}}) {
    SCOPED_TRACE(command);
    for (const auto& [text, on] : {std::pair{"True", true}, std::pair{"True", true}, std::pair{"true", true},
                                   std::pair{"False", false}, std::pair{"False", false}, std::pair{"", false},
                                   std::pair{"TRUE", true}, std::pair{"yes", false}}) {
      EXPECT_EQ(r.command(command, text), 0) << text;
      EXPECT_EQ(box->isChecked(), on) << text;
    }
    box->setEnabled(false);
    EXPECT_EQ(r.command(command, "True"), -1);
    EXPECT_FALSE(box->isChecked());
    box->setEnabled(true);
  }
}

// The start dialog: which steps need which numbers, the range of lines, the wrapper's fields.
TEST(FXOCalibrationParams, StartNeedsAStepAndItsNumbers) {
  RegisterTrunksForms();
  TdlgFXOCalibrationParams d(nullptr, 8);
  d.SetLines(2, 3);
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(d.btnSend->isEnabled());  // both steps, no numbers
  // Bad inputs of the editor and what each leaves.
  struct Case {
    bool gain, echo;
    const char *call, *breakTone;
    bool start, failGroup;
  };
  for (const Case& c : {Case{true, true, "", "9", false, true}, Case{true, true, "5550100", "", false, true},
                        Case{true, true, "5550100", "9", true, true}, Case{false, true, "", "9", true, false},
                        Case{true, false, "5550100", "", true, false}, Case{false, false, "5550100", "9", false, false}}) {
    SCOPED_TRACE(std::string(c.call) + "/" + c.breakTone);
    d.chbGA->setChecked(c.gain);
    d.chbERA->setChecked(c.echo);
    EXPECT_TRUE(r.set("NumberToCall", QLatin1String(c.call)));
    EXPECT_TRUE(r.set("NumberToBreak", QLatin1String(c.breakTone)));
    EXPECT_EQ(d.btnSend->isEnabled(), c.start);
    EXPECT_EQ(d.gbGAFails->isEnabled(), c.failGroup);
    EXPECT_EQ(d.speNumToCall->isEnabled(), c.gain);
    EXPECT_EQ(d.speBreakTone->isEnabled(), c.echo);
  }
  // Both numbers are phone numbers: other characters typed into them are refused.
  d.chbGA->setChecked(true);
  d.chbERA->setChecked(true);
  for (QLineEdit* e : {static_cast<QLineEdit*>(d.speNumToCall), static_cast<QLineEdit*>(d.speBreakTone)}) {
    e->clear();
    QTest::keyClicks(e, QStringLiteral("12a#b3 (4)-x5"));
    EXPECT_EQ(e->text(), QStringLiteral("12#3 (4)-5")) << e->objectName().toStdString();
  }
  d.chbGA->setChecked(false);
  d.chbERA->setChecked(false);
  // Numbers are cut at 16 characters; the lines stay a range inside the ports.
  EXPECT_FALSE(r.set("NumberToCall", QStringLiteral("12345678901234567890")));  // not taken whole
  EXPECT_EQ(d.speNumToCall->text(), QStringLiteral("1234567890123456"));
  EXPECT_TRUE(r.set("Lines", QStringLiteral("6")));
  EXPECT_EQ(d.LinesTo(), 6);
  EXPECT_TRUE(r.set("Trough", QStringLiteral("4")));
  EXPECT_EQ(d.LinesFrom(), 4);
  d.seLinesTo->setValue(40);
  EXPECT_EQ(d.LinesTo(), 8);
  EXPECT_FALSE(r.set("Unknown", QStringLiteral("1")));

  EXPECT_EQ(r.command("GainAdjustment", "True"), 0);
  EXPECT_EQ(r.command("EchoReturn", "true"), 0);
  EXPECT_TRUE(r.set("NumberToBreak", QStringLiteral("9")));
  d.rbStop->setChecked(true);
  const KDB_Circuits::TCalibrParams p = d.Params();
  EXPECT_TRUE((p.Action == KDB_Circuits::TCalibrActions{KDB_Circuits::TCalibrAction::calaRxGA, KDB_Circuits::TCalibrAction::calaERA}));
  EXPECT_EQ(p.strCall_Num, QStringLiteral("1234567890123456"));
  EXPECT_EQ(p.strTone_Break, QStringLiteral("9"));
  EXPECT_EQ(p.GA_Fail_Action, KDB_Circuits::TGAFailAction::gaf_Stop);
  d.show();
  compareScreen(&d, QStringLiteral("fxo-calibration-start"));
  EXPECT_EQ(r.command("Close"), -1);  // no action: the dialog stays
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(r.command("Start"), 0);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  d.chbGA->setChecked(false);
  d.chbERA->setChecked(false);
  EXPECT_EQ(r.command("Start"), -1);
}

// A run on the system, followed on the monitor tick: the gain step chains into the echo step, a
// failed port cannot be accepted, the accepted result is stored and read back after a new login.
TEST_F(DialPlanWindow, ACalibrationRunFollowedAndAccepted) {
  using namespace KDB_Circuits;
  RegisterTrunksForms();
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& config = *fxo.fxo_config(-1);
  TCalibrParams params;
  params.Action = {TCalibrAction::calaRxGA, TCalibrAction::calaERA};
  params.strCall_Num = QStringLiteral("5550100");
  params.strTone_Break = QStringLiteral("9");
  params.GA_Fail_Action = TGAFailAction::gaf_Skip;  // a failed gain step ends the port
  for (int i : {0, 1}) {
    FXOCalibration::SetCalibrationParams(*config.Circuits()->GetItem(i), params);
    FXOCalibration::Calibrate(*config.Circuits()->GetItem(i));
  }
  Sim_System_Store& store = system.sim->system_store();
  store.set_calibration_progress(config.Circuits()->GetItem(1)->Calibr_Handle, CLBR_NO_BTRY);
  store.set_calibration_progress(config.Circuits()->GetItem(0)->Calibr_Handle, RXGA_60_PRCNT);

  TdlgFXOCalibrationProgress d(nullptr);
  d.SetFXOConfig(&config);
  ASSERT_EQ(d.RowCount(), 2);
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  d.show();
  EXPECT_EQ(d.btnStopCancel->text(), QStringLiteral("Stop Calibration"));
  EXPECT_FALSE(d.btnAccept->isEnabled());
  NotifyAllFormsSend(VELM_MONITOR_TIMER, 0, 0);
  EXPECT_TRUE(r.tableFind("Tabs", "1"));
  EXPECT_EQ(tableGet(r, "Progress"), QStringLiteral("Rx Gain adjustment 60 % complete"));
  EXPECT_TRUE(r.tableFind("Tabs", "2"));
  EXPECT_EQ(tableGet(r, "Progress"), QStringLiteral("No battery"));
  EXPECT_EQ(tableGet(r, "Accept"), QStringLiteral("false"));
  EXPECT_FALSE(r.tableFind("NoSuchColumn", "1"));
  EXPECT_EQ(tableGet(r, "NoSuchColumn"), QString());
  d.SetAccepted(1, true);  // a failed port stays unaccepted
  EXPECT_FALSE(config.Circuits()->GetItem(1)->Accept_Cal_Res);
  compareScreen(&d, QStringLiteral("fxo-calibration-progress"));

  // The gain step ends: the echo step starts with the found gain and then ends too.
  store.set_calibration_progress(config.Circuits()->GetItem(0)->Calibr_Handle, RXGA_DONE);
  NotifyAllFormsSend(VELM_MONITOR_TIMER, 0, 0);
  EXPECT_TRUE(d.AnyCalibrating());
  NotifyAllFormsSend(VELM_MONITOR_TIMER, 0, 0);
  EXPECT_FALSE(d.AnyCalibrating());
  EXPECT_EQ(d.btnStopCancel->text(), QStringLiteral("Disregard Results"));
  ASSERT_TRUE(d.btnAccept->isEnabled());
  EXPECT_TRUE(r.tableFind("Tabs", "1"));
  EXPECT_EQ(tableGet(r, "AfterCalibration"), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(r.command("Accept"), 0);
  EXPECT_EQ(d.result(), QDialog::Accepted);

  FXOCalibration::StoreCalibrationResults(config);
  const TransactionDescription tx = StartTransaction();
  fxo.QueueForUpdate(tx);
  CommitTransaction();
  relogin();
  TFXOAdapter again;
  again.LoadConfigs();
  EXPECT_EQ(FXOCalibration::CalibrSummary(*again.fxo_config(-1)->Circuits()->GetItem(0)),
            QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(again.fxo_config(-1)->Circuits()->GetItem(0)->rx_gain, 6);
  EXPECT_EQ(FXOCalibration::CalibrDateText(*again.fxo_config(-1)->Circuits()->GetItem(1)), QStringLiteral("Not calibrated"));
}

// "Stop process" on a failed gain step stops every port of the run; "Disregard" then closes.
TEST_F(DialPlanWindow, AStoppedRunStopsEveryPort) {
  using namespace KDB_Circuits;
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& config = *fxo.fxo_config(-1);
  TCalibrParams params;
  params.Action = {TCalibrAction::calaRxGA, TCalibrAction::calaERA};
  params.strCall_Num = QStringLiteral("5550100");
  params.strTone_Break = QStringLiteral("9");
  params.GA_Fail_Action = TGAFailAction::gaf_Stop;
  std::vector<std::int32_t> handles;
  for (int i : {0, 1, 2}) {
    FXOCalibration::SetCalibrationParams(*config.Circuits()->GetItem(i), params);
    FXOCalibration::Calibrate(*config.Circuits()->GetItem(i));
    handles.push_back(config.Circuits()->GetItem(i)->Calibr_Handle);
  }
  Sim_System_Store& store = system.sim->system_store();
  store.set_calibration_progress(handles[0], CLBR_NO_DT);
  store.set_calibration_progress(handles[1], RXGA_20_PRCNT);
  store.set_calibration_progress(handles[2], RXGA_20_PRCNT);
  TdlgFXOCalibrationProgress d(nullptr);
  d.SetFXOConfig(&config);
  d.Poll();
  EXPECT_FALSE(d.AnyCalibrating());
  for (int i : {0, 1, 2}) EXPECT_FALSE(config.Circuits()->GetItem(i)->Accept_Cal_Res) << i;
  EXPECT_EQ(config.Circuits()->GetItem(2)->Cal_Progress, CLBR_ERR);
  for (int i = 0; i < 200 && store.calibration_progress(handles[2]); ++i) settle(10);
  EXPECT_FALSE(store.calibration_progress(handles[2]));  // stopped on the system
  EXPECT_FALSE(d.btnAccept->isEnabled());
  EXPECT_EQ(d.btnStopCancel->text(), QStringLiteral("Disregard Results"));
  Remote r(&d);
  EXPECT_EQ(r.command("Disregard"), 0);
  EXPECT_EQ(d.result(), QDialog::Rejected);

  // Stopping a running calibration asks first (answered Yes here) and stops it on the system.
  FXOCalibration::SetCalibrationParams(*config.Circuits()->GetItem(3), params);
  FXOCalibration::Calibrate(*config.Circuits()->GetItem(3));
  const std::int32_t running = config.Circuits()->GetItem(3)->Calibr_Handle;
  store.set_calibration_progress(running, RXGA_40_PRCNT);
  TdlgFXOCalibrationProgress second(nullptr);
  second.SetFXOConfig(&config);
  ASSERT_EQ(second.RowCount(), 1);
  const int shown = SuppressedMessages().size();
  second.btnStopCancel->click();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Do you want to stop FXO Calibration?"));
  EXPECT_FALSE(second.AnyCalibrating());
  EXPECT_EQ(second.result(), QDialog::Rejected);
}

// Escape and the close box act as "Stop Calibration": they ask, and Yes stops the run on the system.
TEST_F(DialPlanWindow, EscapeAndTheCloseBoxStopARunningCalibration) {
  using namespace KDB_Circuits;
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& config = *fxo.fxo_config(-1);
  TCalibrParams params;
  params.Action = {TCalibrAction::calaRxGA};
  params.strCall_Num = QStringLiteral("5550100");
  Sim_System_Store& store = system.sim->system_store();
  for (int port : {0, 1}) {
    SCOPED_TRACE(port == 0 ? "Escape" : "close box");
    FXOCalibration::SetCalibrationParams(*config.Circuits()->GetItem(port), params);
    FXOCalibration::Calibrate(*config.Circuits()->GetItem(port));
    const std::int32_t handle = config.Circuits()->GetItem(port)->Calibr_Handle;
    store.set_calibration_progress(handle, RXGA_40_PRCNT);
    TdlgFXOCalibrationProgress d(nullptr);
    d.SetFXOConfig(&config);
    d.show();
    ASSERT_TRUE(d.AnyCalibrating());
    const int shown = SuppressedMessages().size();
    if (port == 0)
      QTest::keyClick(&d, Qt::Key_Escape);
    else
      d.close();
    ASSERT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Do you want to stop FXO Calibration?"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.AnyCalibrating());
    for (int i = 0; i < 200 && store.calibration_progress(handle); ++i) settle(10);
    EXPECT_FALSE(store.calibration_progress(handle));  // stopped on the system
  }
}

// ---- the Analog FXS window -----------------------------------------------------------------

namespace {

std::unique_ptr<TfrmAnalogInterfacesFXS> openFXS() {
  RegisterTrunksForms();
  QWidget* w = TWindowRegistry::Create(QStringLiteral("TfrmAnalogInterfacesFXS"), nullptr);
  auto* f = qobject_cast<TfrmAnalogInterfacesFXS*>(w);
  EXPECT_NE(f, nullptr);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->resize(860, 420);
  f->show();
  return std::unique_ptr<TfrmAnalogInterfacesFXS>(f);
}

QString fxsGet(Remote& r, const char* caption) {
  TUTCRequest q = Remote::make(utc_table_get, "", caption, "");
  r.wrapper->SetParams(&q);
  return r.wrapper->UTCTableGet();
}

}  // namespace

// Another administrator stores the FXS configuration: without edits here the notice reloads the
// window without a word; with an edit it says the edit is lost.
TEST_F(DialPlanWindow, FXSStoredChangeElsewhereNamesOnlyRealEdits) {
  auto f = openFXS();
  QCoreApplication::processEvents();  // what the login posted
  auto storeExtension = [](const QString& extension) {
    dialplanroute::StorePSTNElsewhereAndNotify<TFXSAdapter>(1u << 1, [&](TFXSAdapter& other) { other.Circuit(0)->rd_extension = extension; });
  };
  const int shown = SuppressedMessages().size();
  storeExtension(QStringLiteral("301"));
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(f->Adapter().Circuit(0)->rd_extension, QStringLiteral("301"));
  Remote r(f.get());
  ASSERT_TRUE(r.tableFind("1", ""));
  ASSERT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
  ASSERT_TRUE(f->IsSomethingChanged());
  storeExtension(QStringLiteral("302"));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("FXS Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_EQ(f->Adapter().Circuit(0)->rd_extension, QStringLiteral("302"));
  EXPECT_FALSE(f->IsSomethingChanged());
}

// Edits through the wrapper, refused values left alone, Apply, and a second administrator's view.
TEST_F(DialPlanWindow, FXSPortsEditedThroughTheWrapperAndReadBack) {
  {
    auto f = openFXS();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Analog FXS"));
    EXPECT_FALSE(f->Column(TfrmAnalogInterfacesFXS::colDeviceId)->Visible());  // a VelmHeron
    EXPECT_TRUE(f->Column(TfrmAnalogInterfacesFXS::colVelmName)->Visible());   // with a branch node
    EXPECT_FALSE(f->Column(TfrmAnalogInterfacesFXS::colPassword)->Visible());  // no FXS SIP passwords
    EXPECT_FALSE(f->bApply->isEnabled());
    EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Close"));
    compareScreen(f.get(), QStringLiteral("analog-fxs"));
    Remote r(f.get());
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.tableFind("0", ""));
    EXPECT_FALSE(r.tableFind("x", ""));
    ASSERT_TRUE(r.tableFind("2", ""));
    EXPECT_EQ(fxsGet(r, "#"), QStringLiteral("2"));
    EXPECT_EQ(fxsGet(r, "Protocol"), QStringLiteral("Loop Start"));
    EXPECT_EQ(fxsGet(r, "Usage"), QStringLiteral("Voice Only"));
    EXPECT_EQ(fxsGet(r, "No such column"), QString());
    // Bad inputs of each editor leave the port as it was.
    struct Bad {
      const char *column, *text, *shown;
    };
    for (const Bad& b : {Bad{"Usage", "Sometimes", "Voice Only"}, Bad{"Protocol", "Ground Start", "Loop Start"},
                         Bad{"Enable ringdown", "maybe", "No"}, Bad{"Phone number/extension", "201", ""},
                         Bad{"Profiles", "No such profile", ""}}) {
      SCOPED_TRACE(b.column);
      EXPECT_TRUE(r.tableSet(b.column, QLatin1String(b.text)));
      EXPECT_EQ(fxsGet(r, b.column), QLatin1String(b.shown));
    }
    EXPECT_FALSE(r.tableSet("No such column", QStringLiteral("x")));
    EXPECT_FALSE(f->IsSomethingChanged());
    EXPECT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
    EXPECT_TRUE(r.tableSet("Enable ringdown", QStringLiteral("Yes")));
    EXPECT_TRUE(r.tableSet("Phone number/extension", QStringLiteral("201")));
    EXPECT_TRUE(r.tableSet("Profiles", QStringLiteral("FXS Default")));
    EXPECT_EQ(fxsGet(r, "Phone number/extension"), QStringLiteral("201"));
    EXPECT_TRUE(f->Adapter().fxs_config(-1)->NeedReboot);
    // A disabled port shows only its number, node and box, and takes no edit.
    ASSERT_TRUE(r.tableFind("6", ""));
    EXPECT_EQ(fxsGet(r, "Usage"), QString());
    EXPECT_FALSE(fxsGet(r, "Velm name.").isEmpty());
    EXPECT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
    EXPECT_EQ(f->Adapter().Circuit(5)->usage, KDB_Circuits::AnalogUsageEnum::au_voice_only);
    EXPECT_TRUE(f->bApply->isEnabled());
    EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(r.command("Apply"), 0);
    EXPECT_FALSE(f->IsSomethingChanged());
    EXPECT_FALSE(f->bApply->isEnabled());
  }
  relogin();
  auto f = openFXS();
  const KDB_Circuits::t_fxs_circuit* c = f->Adapter().fxs_config(-1)->circuit->GetItem(1);
  EXPECT_EQ(c->usage, KDB_Circuits::AnalogUsageEnum::au_fax_only);
  EXPECT_TRUE(c->ringdown);
  EXPECT_EQ(c->rd_extension, QStringLiteral("201"));
  EXPECT_EQ(c->ProfileName, QStringLiteral("fxs_default"));
  // Header clicks: a mixed selection is enabled whole, a second click disables it whole.
  f->pvgAnalog->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  std::vector<VelmGrid::TRowData> rows = {f->Adapter().Circuit(3), f->Adapter().Circuit(4)};
  f->pvgAnalog->SetSelectedRowsData(&rows, false);
  f->HeaderClick(TfrmAnalogInterfacesFXS::colEnabled);
  EXPECT_TRUE(f->Adapter().Circuit(3)->enabled && f->Adapter().Circuit(4)->enabled);
  f->HeaderClick(TfrmAnalogInterfacesFXS::colEnabled);
  EXPECT_FALSE(f->Adapter().Circuit(3)->enabled || f->Adapter().Circuit(4)->enabled);
  EXPECT_FALSE(f->Adapter().fxs_config(-1)->NeedReboot);  // header clicks set no restart
}

// A refused commit: the error once, the edits kept, the system unchanged.
TEST_F(DialPlanWindow, ARefusedFXSApplyChangesNothingOnTheSystem) {
  {
    auto f = openFXS();
    Remote r(f.get());
    ASSERT_TRUE(r.tableFind("1", ""));
    ASSERT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    EXPECT_EQ(r.command("Apply"), 0);
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_TRUE(f->IsSomethingChanged());  // the edits stay
    EXPECT_EQ(r.command("Close"), 0);      // asks, answered Yes in test mode
  }
  relogin();
  auto f = openFXS();
  EXPECT_EQ(f->Adapter().fxs_config(-1)->circuit->GetItem(0)->usage, KDB_Circuits::AnalogUsageEnum::au_voice_only);
}

// (The window checks them before saving on the VelmWren only.)
TEST_F(DialPlanWindow, FXSDuplicateDeviceIdsAndMaskedPasswords) {
  auto f = openFXS();
  f->Column(TfrmAnalogInterfacesFXS::colPassword)->SetVisible(true);  // shown on models with FXS SIP passwords
  Remote r(f.get());
  ASSERT_TRUE(r.tableFind("1", ""));
  EXPECT_TRUE(r.tableSet("Password", QStringLiteral("s3cr")));
  EXPECT_EQ(fxsGet(r, "Password"), QStringLiteral("****"));
  EXPECT_EQ(f->Adapter().Circuit(0)->password, QStringLiteral("s3cr"));
  auto* m = f->pvgAnalog->Mediator();
  const int tag = TfrmAnalogInterfacesFXS::colPassword;
  EXPECT_EQ(m->GetCellValue(f->pvgAnalog, tag, f->Adapter().Circuit(0), VelmGrid::TGetCellValuePurpose::gvForExport),
            QVariant(QStringLiteral("****")));  // never exported in the clear
  EXPECT_EQ(m->GetCellValue(f->pvgAnalog, tag, f->Adapter().Circuit(0), VelmGrid::TGetCellValuePurpose::gvForEdit),
            QVariant(QStringLiteral("s3cr")));
  struct Case {
    const char *first, *second;
    bool passes;
  };
  for (const Case& c : {Case{"A", "a", true}, Case{"", "", true}, Case{"  ", "  ", true}, Case{"A", "A", false}}) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    f->Adapter().Circuit(0)->velmwren_name = QLatin1String(c.first);
    f->Adapter().Circuit(2)->velmwren_name = QLatin1String(c.second);
    EXPECT_EQ(f->DuplicateDeviceId(), c.passes ? QString() : QStringLiteral("Duplicate Device ID \"A\" in rows 1 and 3."));
  }
  // A disabled port's identifier is not compared; nor is it on this model before saving.
  f->Adapter().Circuit(2)->enabled = false;
  EXPECT_EQ(f->DuplicateDeviceId(), QString());
  f->Adapter().Circuit(2)->enabled = true;
  EXPECT_TRUE(f->CheckData(false));
}

// The password is typed into a masked editor and the ringdown number into a phone-number editor,
// each opened by F2 on its clicked cell and stored by Enter.
TEST_F(DialPlanWindow, FXSPasswordAndNumberAreTypedIntoTheirOwnEditors) {
  auto f = openFXS();
  f->resize(1400, 420);
  f->Column(TfrmAnalogInterfacesFXS::colPassword)->SetVisible(true);  // shown on models with FXS SIP passwords
  Remote r(f.get());
  ASSERT_TRUE(r.tableFind("1", ""));
  ASSERT_TRUE(r.tableSet("Enable ringdown", QStringLiteral("Yes")));
  QCoreApplication::processEvents();
  KDB_Circuits::t_fxs_circuit* port = f->Adapter().Circuit(0);
  struct Case {
    int tag;
    const char* typed;
    QLineEdit::EchoMode echo;
    QString KDB_Circuits::t_fxs_circuit::*field;
    const char* stored;
  };
  for (const Case& c : {Case{TfrmAnalogInterfacesFXS::colPassword, "pw12", QLineEdit::Password,
                             &KDB_Circuits::t_fxs_circuit::password, "pw12"},
                        Case{TfrmAnalogInterfacesFXS::colExtension, "2a0b1", QLineEdit::Normal,
                             &KDB_Circuits::t_fxs_circuit::rd_extension, "201"}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_GE(grid_input::CellCenter(f->pvgAnalog, c.tag, port).x(), 0);
    grid_input::Click(f->pvgAnalog, c.tag, port);
    grid_input::Key(f->pvgAnalog, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), c.echo);
    editor->selectAll();
    QTest::keyClicks(editor, QLatin1String(c.typed));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(port->*c.field, QLatin1String(c.stored));
  }
  EXPECT_EQ(fxsGet(r, "Password"), QStringLiteral("****"));
  EXPECT_TRUE(f->bApply->isEnabled());
}

// Clicks on the "Enabled" and "Usage" headers act on the ports selected by mouse: a mixed
// selection is made alike first, an alike one turns over.
TEST_F(DialPlanWindow, FXSHeaderClicksTurnTheSelectedPorts) {
  auto f = openFXS();
  f->resize(1400, 420);
  QCoreApplication::processEvents();
  using KDB_Circuits::AnalogUsageEnum;
  KDB_Circuits::t_fxs_circuit *a = f->Adapter().Circuit(3), *b = f->Adapter().Circuit(4);
  a->enabled = true;
  b->enabled = false;
  VelmGrid::TVedavoGrid* g = f->pvgAnalog;
  grid_input::Click(g, TfrmAnalogInterfacesFXS::colVelmName, a);
  grid_input::Click(g, TfrmAnalogInterfacesFXS::colVelmName, b, Qt::ShiftModifier);
  auto header = [&](int tag) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(f->Column(tag)->VisibleIndex(), 0).center());
    QCoreApplication::processEvents();
  };
  header(TfrmAnalogInterfacesFXS::colEnabled);
  EXPECT_TRUE(a->enabled && b->enabled);
  EXPECT_TRUE(f->bApply->isEnabled());
  header(TfrmAnalogInterfacesFXS::colEnabled);
  EXPECT_FALSE(a->enabled || b->enabled);
  header(TfrmAnalogInterfacesFXS::colEnabled);
  a->usage = AnalogUsageEnum::au_voice_only;
  b->usage = AnalogUsageEnum::au_fax_only;
  header(TfrmAnalogInterfacesFXS::colUsage);
  EXPECT_EQ(a->usage, AnalogUsageEnum::au_voice_only);
  EXPECT_EQ(b->usage, AnalogUsageEnum::au_voice_only);
  header(TfrmAnalogInterfacesFXS::colUsage);
  EXPECT_EQ(a->usage, AnalogUsageEnum::au_fax_only);
  EXPECT_EQ(b->usage, AnalogUsageEnum::au_fax_only);
}

// Without the FXS right: read-only caption, no edits, header clicks do nothing. An outside change of
// the analog configuration says the edits are lost and reloads.
TEST_F(DialPlanWindow, FXSRightsAndOutsideChanges) {
  auto f = openFXS();
  Remote r(f.get());
  ASSERT_TRUE(r.tableFind("1", ""));
  ASSERT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
  ASSERT_TRUE(f->IsSomethingChanged());
  TExternalChangeDescr other;
  other.KDBChanges = 1u << 3;  // BRI: not this window's
  const int shown = SuppressedMessages().size();
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&other));
  EXPECT_TRUE(f->IsSomethingChanged());
  TExternalChangeDescr analog;
  analog.KDBChanges = 1u << 1;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&analog));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("FXS Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_FALSE(f->IsSomethingChanged());

  // Closing with changes asks once (answered Yes in test mode).
  ASSERT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
  const int asked = SuppressedMessages().size();
  QCloseEvent closing;
  QCoreApplication::sendEvent(f.get(), &closing);
  EXPECT_TRUE(closing.isAccepted());
  EXPECT_EQ(SuppressedMessages().size(), asked + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->InitLoad();

  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[12];
  profile.Rights[12] = aatView;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Analog FXS (Read Only)"));
  EXPECT_TRUE(r.tableSet("Usage", QStringLiteral("Fax Only")));
  EXPECT_EQ(f->Adapter().Circuit(0)->usage, KDB_Circuits::AnalogUsageEnum::au_voice_only);
  std::vector<VelmGrid::TRowData> rows = {f->Adapter().Circuit(0)};
  f->pvgAnalog->SetSelectedRowsData(&rows, false);
  f->HeaderClick(TfrmAnalogInterfacesFXS::colEnabled);
  EXPECT_TRUE(f->Adapter().Circuit(0)->enabled);
  EXPECT_FALSE(f->bApply->isEnabled());
  profile.Rights[12] = before;
}

// ---- the Analog FXO window -----------------------------------------------------------------

namespace {

std::unique_ptr<TfrmAnalogInterfacesFXO> openFXO() {
  RegisterTrunksForms();
  QWidget* w = TWindowRegistry::Create(QStringLiteral("TfrmAnalogInterfacesFXO"), nullptr);
  auto* f = qobject_cast<TfrmAnalogInterfacesFXO*>(w);
  EXPECT_NE(f, nullptr);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->resize(900, 520);
  f->show();
  return std::unique_ptr<TfrmAnalogInterfacesFXO>(f);
}

// This system's ports turned off by a click on each "Enabled" box (each must belong to `group`);
// then the group selected from another one, and the conflicts listed for it.
QStringList PortsOffAndConflicts(TfrmAnalogInterfacesFXO& f, const std::vector<int>& ports,
                                 KDB_Circuits::t_fxo_voice_group* group, KDB_Circuits::t_fxo_voice_group* other) {
  KDB_Circuits::TFXOConfiguration& config = *f.FXOProvision().fxo_config(-1);
  for (int port : ports) {
    auto* c = config.Circuits()->GetItem(port);
    EXPECT_EQ(c->voice_group_no, group->group_no) << port;
    grid_input::Click(f.pvgPortsGrid, TfrmAnalogInterfacesFXO::pcEnabled, c);
    EXPECT_FALSE(c->enabled) << port;
  }
  grid_input::Click(f.pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcGroup, other);
  grid_input::Click(f.pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcGroup, group);
  EXPECT_TRUE(f.lbConflicts->isVisible());
  QStringList conflicts;
  for (int i = 0; i < f.lbConflicts->count(); ++i) conflicts << f.lbConflicts->item(i)->text();
  return conflicts;
}

// Opens the popup of the grid's rows (over `at`) and clicks `action` in it; false when the popup
// did not offer it enabled.
bool FXOPopupClick(VelmGrid::TVedavoGrid* grid, QAction* action, QPoint at = QPoint(5, 5)) {
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!action->isEnabled()) {
      menu->close();
      return;
    }
    clicked = true;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  });
  QWidget* rows = grid->viewport();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
  QApplication::sendEvent(rows, &menu);
  QCoreApplication::processEvents();
  return clicked;
}

void StoreFXOGroupNameElsewhere(const QString& name) {
  dialplanroute::StorePSTNElsewhereAndNotify<TFXOAdapter>(1u << 2, [&](TFXOAdapter& other) { other.VoiceGroup(0)->name = name; });
}

// Table requests name their table in the request's name.
struct FXORemote {
  explicit FXORemote(QWidget* w) : r(w) {}
  bool find(const char* table, const char* p2, const char* p3 = "") { return call(utc_table_find, table, p2, p3).ok; }
  bool set(const char* table, const char* p2, const char* p3) { return call(utc_table_set, table, p2, p3).ok; }
  QString get(const char* table, const char* p2) { return call(utc_table_get, table, p2, "").text; }
  struct Answer {
    bool ok = false;
    QString text;
  };
  Answer call(int kind, const char* table, const char* p2, const char* p3) {
    TUTCRequest q = Remote::make(kind, table, p2, p3);
    r.wrapper->SetParams(&q);
    Answer a;
    if (kind == utc_table_find) a.ok = r.wrapper->UTCTableFind();
    if (kind == utc_table_set) a.ok = r.wrapper->UTCTableSet();
    if (kind == utc_table_get) a.text = r.wrapper->UTCTableGet();
    return a;
  }
  Remote r;
};

}  // namespace

// Another administrator stores the FXO configuration: without edits here the notice reloads the
// window without a word; with an edit it says the edit is lost, once.
TEST_F(DialPlanWindow, FXOStoredChangeElsewhereNamesOnlyRealEdits) {
  auto f = openFXO();
  QCoreApplication::processEvents();  // what the login posted
  auto storeGroupName = [](const QString& name) {
    dialplanroute::StorePSTNElsewhereAndNotify<TFXOAdapter>(1u << 2, [&](TFXOAdapter& other) { other.VoiceGroup(0)->name = name; });
  };
  const int shown = SuppressedMessages().size();
  storeGroupName(QStringLiteral("Renamed"));
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(f->FXOProvision().VoiceGroup(0)->name, QStringLiteral("Renamed"));
  EXPECT_FALSE(f->IsSomethingChanged());
  // An edit: the first port's "Enabled" box clicked.
  auto* port = f->FXOProvision().fxo_config(-1)->Circuits()->GetItem(0);
  const bool enabled = port->enabled;
  grid_input::Click(f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcEnabled, port);
  ASSERT_NE(f->FXOProvision().fxo_config(-1)->Circuits()->GetItem(0)->enabled, enabled);
  storeGroupName(QStringLiteral("Renamed again"));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("FXO Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_EQ(f->FXOProvision().fxo_config(-1)->Circuits()->GetItem(0)->enabled, enabled);
  EXPECT_EQ(f->FXOProvision().VoiceGroup(0)->name, QStringLiteral("Renamed again"));
}

// Ports and groups edited through the wrapper, bad values refused per editor, read back.
TEST_F(DialPlanWindow, FXOPortsAndGroupsEditedAndReadBack) {
  {
    auto f = openFXO();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Analog FXO"));
    EXPECT_TRUE(f->PortsColumn(TfrmAnalogInterfacesFXO::pcVelmName)->Visible());  // a branch node
    compareScreen(f.get(), QStringLiteral("analog-fxo"));
    FXORemote x(f.get());
    ASSERT_TRUE(x.r.ok());
    EXPECT_EQ(x.r.get("GetApplyStatus"), QStringLiteral("False"));
    EXPECT_EQ(x.r.get("Nothing"), QStringLiteral("Error!!!"));
    ASSERT_TRUE(x.find("Ports", "1"));
    EXPECT_EQ(f->pvgPortsGrid->Col(), 1);
    EXPECT_FALSE(x.find("Ports", "99"));
    EXPECT_THROW(x.find("Ports", "first"), std::invalid_argument);
    EXPECT_EQ(x.get("Ports", "Protocol"), QStringLiteral("Loop Start"));
    EXPECT_EQ(x.get("Ports", "Group"), QStringLiteral("Analog lines"));
    EXPECT_EQ(x.get("Ports", "LastCalibrated"), QStringLiteral("Not calibrated"));
    struct Bad {
      const char *column, *text, *shown;
    };
    // A VelmHeron FXO board: transmit -16..14, receive -16..16.
    for (const Bad& b : {Bad{"TxGain", "15", "0"}, Bad{"TxGain", "-17", "0"}, Bad{"TxGain", "loud", "0"},
                         Bad{"RxGain", "17", "0"}, Bad{"Group", "No such group", "Analog lines"},
                         Bad{"Protocol", "Wink Start", "Loop Start"}}) {
      SCOPED_TRACE(std::string(b.column) + "=" + b.text);
      EXPECT_TRUE(x.set("Ports", b.column, b.text));
      EXPECT_EQ(x.get("Ports", b.column), QLatin1String(b.shown));
    }
    EXPECT_FALSE(f->IsSomethingChanged());
    EXPECT_TRUE(x.set("Ports", "TxGain", "14"));
    EXPECT_TRUE(x.set("Ports", "RxGain", "-16"));
    EXPECT_FALSE(f->FXOProvision().fxo_config(-1)->NeedReboot);  // gains need no restart
    ASSERT_TRUE(x.find("Ports", "6"));
    EXPECT_TRUE(x.set("Ports", "Group", "Fax lines"));
    EXPECT_TRUE(f->FXOProvision().fxo_config(-1)->NeedReboot);

    ASSERT_TRUE(x.find("Groups", "Group", "1"));
    EXPECT_FALSE(x.find("Groups", "NoSuchColumn", "1"));
    for (const Bad& b : {Bad{"DIDDigits", "9", "0"}, Bad{"Direction", "Sideways", "Bidirectional"},
                         Bad{"Type", "Data", "Voice Only"}}) {
      SCOPED_TRACE(std::string(b.column) + "=" + b.text);
      EXPECT_TRUE(x.set("Groups", b.column, b.text));
      EXPECT_EQ(x.get("Groups", b.column), QLatin1String(b.shown));
    }
    EXPECT_TRUE(x.set("Groups", "Name", "Main lines #2"));  // blanks and '#' are not taken
    EXPECT_EQ(x.get("Groups", "Name"), QStringLiteral("Mainlines2"));
    EXPECT_TRUE(x.set("Groups", "DID", "12a34"));
    EXPECT_EQ(x.get("Groups", "DID"), QStringLiteral("1234"));
    EXPECT_TRUE(x.set("Groups", "OutboundFaxChannels", "1"));
    EXPECT_TRUE(x.set("Groups", "Direction", "Outbound"));
    EXPECT_EQ(x.get("Groups", "DID"), QString());  // outbound: no destination
    EXPECT_EQ(x.get("Groups", "InboundCircuits"), QStringLiteral("0"));
    EXPECT_TRUE(x.set("Groups", "Direction", "Inbound"));
    EXPECT_EQ(x.get("Groups", "OutboundFaxChannels"), QStringLiteral("0"));
    EXPECT_EQ(x.get("Groups", "InboundCircuits"), QStringLiteral("5"));  // every enabled port of the group
    EXPECT_EQ(x.r.get("GetApplyStatus"), QStringLiteral("True"));
    EXPECT_EQ(x.r.command("Apply"), 0);
    EXPECT_FALSE(f->IsSomethingChanged());
  }
  relogin();
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  const KDB_Circuits::TFXOConfiguration& c = *fxo.fxo_config(-1);
  EXPECT_EQ(c.Circuits()->GetItem(0)->tx_gain, 14);
  EXPECT_EQ(c.Circuits()->GetItem(0)->rx_gain, -16);
  EXPECT_EQ(c.Circuits()->GetItem(5)->voice_group_no, 2);
  EXPECT_EQ(c.voice_group->GetItem(0)->name, QStringLiteral("Mainlines2"));
  EXPECT_EQ(c.voice_group->GetItem(0)->direction, KDB_Circuits::PSTNDirectionEnum::INBOUND);
  EXPECT_EQ(c.voice_group->GetItem(0)->reservedIncomingChannels, 5);  // stored as the inbound count
}

// Group errors block Apply and show in the conflicts list; deletion is refused while ports use a
// group; bulk changes by header click.
TEST_F(DialPlanWindow, FXOGroupChecksDeletionAndHeaderClicks) {
  auto f = openFXO();
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Groups", "Group", "1"));
  EXPECT_TRUE(x.set("Groups", "Name", "Lines"));
  ASSERT_TRUE(x.find("Groups", "Group", "2"));
  EXPECT_TRUE(x.set("Groups", "Name", "Lines"));  // the other group's name
  EXPECT_TRUE(f->lbConflicts->isVisible());
  ASSERT_GE(f->lbConflicts->count(), 1);
  EXPECT_EQ(f->lbConflicts->item(0)->text(), QStringLiteral("The same group name \"Lines\" is used for groups #1 and #2."));
  EXPECT_FALSE(f->bApply->isEnabled());
  EXPECT_TRUE(x.set("Groups", "Name", "Faxes"));
  EXPECT_FALSE(f->lbConflicts->isVisible());
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(x.r.command("Delete"), 0);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it contains FXO circuits!"));
  for (int port : {7, 8}) f->EnableDisablePort(port - 1);  // the group's ports off
  ASSERT_TRUE(x.find("Groups", "Group", "2"));
  EXPECT_EQ(x.r.command("Delete"), 0);
  EXPECT_EQ(f->FXOProvision().fxo_config(-1)->voice_group->Count(), 1);
  EXPECT_EQ(f->FXOProvision().fxo_config(-1)->Circuits()->GetItem(6)->voice_group_no, -1);

  // Header clicks over ports 1-3: the same group moves on (1 -> 2 -> ... wraps to 1).
  std::vector<VelmGrid::TRowData> rows = {f->FXOProvision().Circuit(0), f->FXOProvision().Circuit(1),
                                          f->FXOProvision().Circuit(2)};
  f->pvgPortsGrid->SetSelectedRowsData(&rows, false);
  f->PortsHeaderClick(TfrmAnalogInterfacesFXO::pcGroup);
  EXPECT_EQ(f->FXOProvision().Circuit(0)->voice_group_no, 1);  // one group: (1 + 1) % 2 = 0 -> 1
  f->FXOProvision().Circuit(1)->enabled = false;
  f->PortsHeaderClick(TfrmAnalogInterfacesFXO::pcEnabled);  // mixed: all take the first's
  EXPECT_TRUE(f->FXOProvision().Circuit(1)->enabled);
  f->PortsHeaderClick(TfrmAnalogInterfacesFXO::pcEnabled);  // same: all toggle
  EXPECT_FALSE(f->FXOProvision().Circuit(0)->enabled || f->FXOProvision().Circuit(2)->enabled);
}

// The node tree marks the node whose configuration has an error: a branch group's name emptied
// through the window draws the branch with the error picture, this system's node with the node's;
// the name typed back clears the mark.
TEST_F(DialPlanWindow, FXONodeTreeMarksTheNodeWithAnError) {
  auto f = openFXO();
  QCoreApplication::processEvents();
  QTreeWidget* tree = f->frameTVVelmSlaves->tvVelmSlaves;
  ASSERT_TRUE(tree->isVisible());
  // The items are asked anew each time: an edit may rebuild the tree.
  auto item = [tree](int child) -> QTreeWidgetItem* {
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root || root->childCount() != 2) return nullptr;
    return child < 0 ? root : root->child(child);
  };
  auto picture = [&](int child) { return item(child) ? item(child)->icon(0).cacheKey() : qint64(-1); };
  ASSERT_NE(item(1), nullptr);
  const qint64 node = f->frameTVVelmSlaves->Image(1).cacheKey();
  const qint64 error = f->frameTVVelmSlaves->Image(2).cacheKey();
  ASSERT_NE(node, error);
  EXPECT_EQ(picture(0), node);
  EXPECT_EQ(picture(1), node);
  tree->scrollToItem(item(1));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item(1)).center());
  QCoreApplication::processEvents();
  ASSERT_TRUE(f->FXOProvision().Filtered());
  const int branchId = f->FXOProvision().FilterId();
  ASSERT_NE(branchId, -1);
  KDB_Circuits::TFXOConfiguration* config = f->FXOProvision().fxo_config(branchId);
  ASSERT_NE(config, nullptr);
  ASSERT_GE(config->voice_group->Count(), 1);
  const KDB_Circuits::t_fxo_voice_group* group = config->voice_group->GetItem(0);
  const QString name = group->name;
  const std::string number = std::to_string(group->group_no);
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Groups", "Group", number.c_str()));
  EXPECT_TRUE(x.set("Groups", "Name", ""));
  ASSERT_EQ(config->MaxErrorLevel(), elError);
  EXPECT_EQ(picture(1), error);
  EXPECT_EQ(picture(0), node);
  EXPECT_EQ(picture(-1), f->frameTVVelmSlaves->Image(0).cacheKey());
  ASSERT_TRUE(x.find("Groups", "Group", number.c_str()));
  EXPECT_TRUE(x.set("Groups", "Name", name.toLatin1().constData()));
  EXPECT_EQ(picture(1), node);
}

// A line calibrated through the window's wrapper and the dialogs' wrappers; then reset, which asks
// before it saves the window's other edits.
TEST_F(DialPlanWindow, AnFXOLineCalibratedThroughTheWrappers) {
  auto f = openFXO();
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Ports", "2"));
  EXPECT_TRUE(f->CalibrateEnabled());
  bool started = false, accepted = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    Remote d(w);
    d.set("NumberToCall", QStringLiteral("5550100"));
    d.set("NumberToBreak", QStringLiteral("9"));
    started = d.command("Start") == 0;
    return w->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    auto* dlg = qobject_cast<TdlgFXOCalibrationProgress*>(w);
    dlg->Poll();  // the gain step done, the echo step begins
    dlg->Poll();  // the echo step done
    Remote d(w);
    accepted = d.command("Accept") == 0;
    return w->result();
  });
  EXPECT_EQ(x.r.command("Calibration"), -1);
  EXPECT_TRUE(started);
  if (!accepted) {  // UI-test mode: the window keeps the run for the progress request
    ASSERT_NE(f->UTCfxo_c, nullptr);
    EXPECT_EQ(x.r.command("StartProgress"), -1);
  }
  EXPECT_TRUE(accepted);
  ASSERT_TRUE(x.find("Ports", "2"));
  EXPECT_EQ(x.get("Ports", "CalibrationSumm"), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(x.get("Ports", "RxGain"), QStringLiteral("6"));
  EXPECT_FALSE(f->IsSomethingChanged());  // committed with the run
  // The committed run is what the window was loaded from: a change elsewhere finds nothing lost.
  int shown = SuppressedMessages().size();
  StoreFXOGroupNameElsewhere(QStringLiteral("After the run"));
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(f->FXOProvision().VoiceGroup(0)->name, QStringLiteral("After the run"));

  // "Reset Calibration" from the ports' popup asks nothing and stores the reset alone: the window's
  // other edit stays unsaved, for Apply with its checks.
  auto port = [&](int i) { return f->FXOProvision().fxo_config(-1)->Circuits()->GetItem(i); };  // anew after each reload
  ASSERT_TRUE(x.find("Ports", "1"));
  EXPECT_TRUE(x.set("Ports", "TxGain", "5"));
  EXPECT_FALSE(f->CalibrateEnabled());  // unsaved edits
  ASSERT_TRUE(x.find("Ports", "2"));
  shown = SuppressedMessages().size();
  ASSERT_TRUE(FXOPopupClick(f->pvgPortsGrid, f->miResetCalibration,
                            grid_input::CellCenter(f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcNo, port(1))));
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(x.get("Ports", "LastCalibrated"), QStringLiteral("Not calibrated"));
  EXPECT_EQ(port(0)->tx_gain, 5);
  EXPECT_TRUE(f->IsSomethingChanged());
  EXPECT_TRUE(f->bApply->isEnabled());
  const KDB_Circuits::TFXOCircuitList& held = *KDB_Circuits::CircuitsModule().fxo()->Circuits();
  EXPECT_EQ(FXOCalibration::CalibrDateText(*held.GetItem(1)), QStringLiteral("Not calibrated"));
  EXPECT_NE(held.GetItem(0)->tx_gain, 5);
  // Only the gain edit is unsaved: a change elsewhere names it, once, and reloads.
  StoreFXOGroupNameElsewhere(QStringLiteral("After the reset"));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("FXO Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_NE(port(0)->tx_gain, 5);
  EXPECT_FALSE(f->IsSomethingChanged());
  // A reset without other edits: afterwards a change elsewhere finds nothing lost.
  ASSERT_TRUE(x.find("Ports", "3"));
  ASSERT_TRUE(FXOPopupClick(f->pvgPortsGrid, f->miResetCalibration,
                            grid_input::CellCenter(f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcNo, port(2))));
  EXPECT_FALSE(f->IsSomethingChanged());
  shown = SuppressedMessages().size();
  StoreFXOGroupNameElsewhere(QStringLiteral("After the second reset"));
  EXPECT_EQ(SuppressedMessages().size(), shown);
  relogin();
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  EXPECT_EQ(FXOCalibration::CalibrDateText(*fxo.fxo_config(-1)->Circuits()->GetItem(1)), QStringLiteral("Not calibrated"));
  EXPECT_EQ(fxo.fxo_config(-1)->Circuits()->GetItem(1)->rx_gain, 6);
  EXPECT_NE(fxo.fxo_config(-1)->Circuits()->GetItem(0)->tx_gain, 5);  // not stored with the reset
  EXPECT_EQ(fxo.VoiceGroup(0)->name, QStringLiteral("After the second reset"));
}

// Another administrator stores the FXO configuration while the progress dialog follows a run: the
// run goes on (its ports keep their calibrations), and when the results are accepted the change
// is loaded and the results are stored on top of it.
TEST_F(DialPlanWindow, AnOutsideFXOChangeWaitsForTheCalibrationDialogs) {
  auto f = openFXO();
  QCoreApplication::processEvents();  // what the login posted
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Ports", "2"));
  ASSERT_TRUE(f->CalibrateEnabled());
  bool started = false, runningAfter = false, accepted = false;
  int rowsAfter = 0;
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    StoreFXOGroupNameElsewhere(QStringLiteral("During the start"));  // held too
    Remote d(w);
    d.set("NumberToCall", QStringLiteral("5550100"));
    d.set("NumberToBreak", QStringLiteral("9"));
    started = d.command("Start") == 0;
    return w->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    auto* dlg = qobject_cast<TdlgFXOCalibrationProgress*>(w);
    StoreFXOGroupNameElsewhere(QStringLiteral("During the run"));
    rowsAfter = dlg->RowCount();
    runningAfter = dlg->AnyCalibrating();
    dlg->Poll();  // the gain step done, the echo step begins
    dlg->Poll();  // the echo step done
    Remote d(w);
    accepted = d.command("Accept") == 0;
    return w->result();
  });
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(x.r.command("Calibration"), -1);
  EXPECT_TRUE(started);
  if (!accepted) {  // UI-test mode: the window keeps the run for the progress request
    ASSERT_NE(f->UTCfxo_c, nullptr);
    EXPECT_EQ(x.r.command("StartProgress"), -1);
  }
  EXPECT_EQ(rowsAfter, 1);
  EXPECT_TRUE(runningAfter);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(SuppressedMessages().size(), shown);  // nothing of this window was lost
  EXPECT_EQ(f->FXOProvision().VoiceGroup(0)->name, QStringLiteral("During the run"));
  ASSERT_TRUE(x.find("Ports", "2"));
  EXPECT_EQ(x.get("Ports", "CalibrationSumm"), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_FALSE(f->IsSomethingChanged());
  relogin();
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  EXPECT_EQ(FXOCalibration::CalibrSummary(*fxo.fxo_config(-1)->Circuits()->GetItem(1)), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(fxo.fxo_config(-1)->Circuits()->GetItem(1)->rx_gain, 6);
  EXPECT_EQ(fxo.VoiceGroup(0)->name, QStringLiteral("During the run"));  // kept, not overwritten
}

// A run started from the ports grid's popup as a user starts it (three ports selected by a click
// and a Shift click, "Calibrate" clicked in the popup, the numbers typed, "Skip circuit", Start),
// the third port's gain step failing on the system; once the monitor ticks have ended it, each
// click on a port's Accept cell (the first making it current, the next on the current cell) and F2
// there turn the port's check box, but never a failed port's; only the port left accepted is stored
// on the system by "Accept Selected".
TEST_F(DialPlanWindow, CalibrationAcceptCellsTurnByAClickAndByF2AndOnlyAcceptedPortsAreStored) {
  using namespace KDB_Circuits;
  auto f = openFXO();
  f->resize(1500, 1000);
  VelmGrid::TVedavoGrid* ports = f->pvgPortsGrid;
  TFXOCircuitList& local = *f->FXOProvision().fxo_config(-1)->Circuits();
  ASSERT_GE(local.Count(), 3);
  grid_input::Click(ports, TfrmAnalogInterfacesFXO::pcNo, local.GetItem(0));
  grid_input::Click(ports, TfrmAnalogInterfacesFXO::pcNo, local.GetItem(2), Qt::ShiftModifier);
  ASSERT_TRUE(f->CalibrateEnabled());

  bool started = false, accepted = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    auto* d = qobject_cast<TdlgFXOCalibrationParams*>(w);
    if (!d) return int(QDialog::Rejected);
    EXPECT_EQ(d->LinesFrom(), 1);
    EXPECT_EQ(d->LinesTo(), 3);
    QTest::keyClicks(d->speNumToCall, QStringLiteral("5550100"));
    QTest::keyClicks(d->speBreakTone, QStringLiteral("9"));
    QTest::mouseClick(d->rbSkip, Qt::LeftButton, {}, QPoint(6, d->rbSkip->height() / 2));  // a failed gain step ends the port
    EXPECT_TRUE(d->rbSkip->isChecked());
    EXPECT_TRUE(d->btnSend->isEnabled());
    QTest::mouseClick(d->btnSend, Qt::LeftButton);
    started = w->result() == QDialog::Accepted;
    return w->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    auto* d = qobject_cast<TdlgFXOCalibrationProgress*>(w);
    if (!d || d->RowCount() != 3) {
      ADD_FAILURE() << "no progress of three ports";
      return int(QDialog::Rejected);
    }
    TFXOCircuit* failed = d->RowCircuit(2);
    system.sim->system_store().set_calibration_progress(failed->Calibr_Handle, CLBR_NO_BTRY);
    EXPECT_TRUE(WaitUntil([&] {
      NotifyAllFormsSend(VELM_MONITOR_TIMER, 0, 0);  // the main window's display tick
      return !d->AnyCalibrating();
    }));
    VelmGrid::TVedavoGrid* g = d->pvgProgress;
    EXPECT_EQ(g->DataRowCount(), 3);
    TFXOCircuit* first = d->RowCircuit(0);
    EXPECT_EQ(g->Columns()->FindByTag(1)->HeaderCaption(), QStringLiteral("Accept"));
    EXPECT_TRUE(first->Accept_Cal_Res);  // a finished run counts as accepted
    auto checkBoxCell = [g] {
      return g->CurrentColumn() && g->CurrentColumn()->Tag() == 1 &&
             dynamic_cast<VelmGrid::TVedavoGridInCellCheckBox*>(g->CurrentCellEditor()) != nullptr;
    };
    const struct {
      const char* how;
      bool after;
    } steps[] = {{"a click making it current", false}, {"F2", true}, {"a click on the current cell", false}};
    for (const auto& step : steps) {
      SCOPED_TRACE(step.how);
      if (step.how[0] == 'F') {
        grid_input::Focus(g);
        grid_input::Key(g, Qt::Key_F2);
      } else {
        grid_input::Click(g, 1, first);
      }
      EXPECT_TRUE(checkBoxCell());
      EXPECT_EQ(first->Accept_Cal_Res, step.after);
    }
    EXPECT_TRUE(d->RowCircuit(1)->Accept_Cal_Res);
    // The failed port: neither a click nor F2 accepts it.
    EXPECT_FALSE(failed->Accept_Cal_Res);
    grid_input::Click(g, 1, failed);
    EXPECT_TRUE(checkBoxCell());
    EXPECT_FALSE(failed->Accept_Cal_Res);
    grid_input::Key(g, Qt::Key_F2);
    EXPECT_FALSE(failed->Accept_Cal_Res);
    EXPECT_TRUE(d->btnAccept->isEnabled());
    QTest::mouseClick(d->btnAccept, Qt::LeftButton);
    accepted = w->result() == QDialog::Accepted;
    return w->result();
  });
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!f->miCalibrate->isEnabled()) {
      menu->close();
      return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f->miCalibrate).center());
  });
  QWidget* rows = ports->viewport();
  const QPoint at = grid_input::CellCenter(ports, TfrmAnalogInterfacesFXO::pcNo, local.GetItem(1));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
  QApplication::sendEvent(rows, &menu);
  QCoreApplication::processEvents();
  EXPECT_TRUE(started);
  if (!accepted && f->UTCfxo_c) {  // UI-test mode: the window keeps the run for the progress request
    Remote x(f.get());
    EXPECT_EQ(x.command("StartProgress"), -1);
  }
  ASSERT_TRUE(accepted);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  f.reset();
  relogin();
  TFXOAdapter stored;
  stored.LoadConfigs();
  const TFXOCircuitList& back = *stored.fxo_config(-1)->Circuits();
  EXPECT_EQ(FXOCalibration::CalibrDateText(*back.GetItem(0)), QStringLiteral("Not calibrated"));
  EXPECT_NE(FXOCalibration::CalibrDateText(*back.GetItem(1)), QStringLiteral("Not calibrated"));
  EXPECT_EQ(FXOCalibration::CalibrSummary(*back.GetItem(1)), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(FXOCalibration::CalibrDateText(*back.GetItem(2)), QStringLiteral("Not calibrated"));
}

// "Calibrate" in the ports grid's popup follows the selection (this system's ports only), the
// right and unsaved edits each time the popup opens.
TEST_F(DialPlanWindow, FXOCalibrateIsOfferedOnlyForSavedPortsOfThisSystem) {
  auto f = openFXO();
  FXORemote x(f.get());
  auto calibrateOffered = [&] {
    QWidget* rows = f->pvgPortsGrid->viewport();
    QTimer::singleShot(0, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), rows->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(rows, &menu);
    QCoreApplication::processEvents();
    return f->miCalibrate->isEnabled();
  };
  const QByteArray branchPort = QByteArray::number(f->FXOProvision().NodeCircuitCount(-1) + 1);
  ASSERT_TRUE(x.find("Ports", branchPort.constData()));
  EXPECT_FALSE(calibrateOffered());  // a branch node's port
  ASSERT_TRUE(x.find("Ports", "2"));
  EXPECT_TRUE(calibrateOffered());
  EXPECT_TRUE(x.set("Ports", "TxGain", "5"));
  EXPECT_FALSE(calibrateOffered());  // unsaved edits
  f->miCalibrate->trigger();  // a disabled entry starts nothing
  EXPECT_EQ(f->UTCfxo_c, nullptr);
  EXPECT_TRUE(f->miResetCalibration->isEnabled());  // with unsaved edits too

  // Without the right "Reset Calibration" is not offered, and the system keeps the calibration.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[34];
  profile.Rights[34] = aatView;
  struct Restore {
    TLoggedAdminProfile& p;
    AdminAccessType was;
    ~Restore() { p.Rights[34] = was; }
  } restore{profile, before};
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  ASSERT_TRUE(x.find("Ports", "2"));
  EXPECT_FALSE(FXOPopupClick(f->pvgPortsGrid, f->miResetCalibration));
  EXPECT_FALSE(f->miResetCalibration->isEnabled());
}

// Typed cells take their own editors: a group's name keeps only the name characters (31 at most),
// its destination only digits (8 at most), its DID digits and a port's gain are spin edits that
// refuse what is out of range.
TEST_F(DialPlanWindow, FXOCellsAreTypedIntoTheirOwnEditors) {
  auto f = openFXO();
  f->resize(1500, 1000);
  QCoreApplication::processEvents();
  KDB_Circuits::TFXOConfiguration& config = *f->FXOProvision().fxo_config(-1);
  KDB_Circuits::t_fxo_voice_group* group = config.voice_group->GetItem(0);
  group->direction = KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL;
  group->usage = KDB_Circuits::AnalogUsageEnum::au_voice_only;
  KDB_Circuits::TFXOCircuit* port = config.Circuits()->GetItem(0);
  ASSERT_TRUE(port->enabled);
  const auto [low, high] = TfrmAnalogInterfacesFXO::GainRange(*port, true);
  ASSERT_LE(low, high);
  struct Case {
    VelmGrid::TVedavoGrid* grid;
    int tag;
    void* row;
    const char* editor;
    QString typed;
    std::function<QString()> stored;
    QString expected;
  };
  const std::vector<Case> cases = {
      {f->pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcName, group, "edCellGroupName", QStringLiteral("Sales #1/x~") + QString(40, QLatin1Char('n')),
       [&] { return group->name; }, QStringLiteral("Sales1x~") + QString(23, QLatin1Char('n'))},
      {f->pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcDID, group, "edCellDestination", QStringLiteral("12ab345678901"),
       [&] { return group->alt_extension; }, QStringLiteral("12345678")},
      {f->pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcDIDDigits, group, "seCellDIDDigits", QStringLiteral("3"),
       [&] { return QString::number(group->n_did_digits); }, QStringLiteral("3")},
      {f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcTxGain, port, "seCellGain", QStringLiteral("99"),
       [&] { return QString::number(port->tx_gain); }, QStringLiteral("9")},  // the second 9 is beyond the board
      {f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcTxGain, port, "seCellGain", QString::number(high),
       [&] { return QString::number(port->tx_gain); }, QString::number(high)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor + std::string(" ") + c.typed.toStdString());
    const QString expected = c.expected;  // read before the edit
    ASSERT_GE(grid_input::CellCenter(c.grid, c.tag, c.row).x(), 0);
    grid_input::Click(c.grid, c.tag, c.row);
    grid_input::Key(c.grid, Qt::Key_F2);
    auto* editor = f->findChild<QWidget*>(QLatin1String(c.editor));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    if (auto* e = qobject_cast<QLineEdit*>(editor)) e->selectAll();
    if (auto* e = qobject_cast<QAbstractSpinBox*>(editor)) e->selectAll();
    QTest::keyClicks(editor, c.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.stored(), expected);
  }
}

// The groups grid by keys: rows in group-number order, Insert adds the lowest free number (its
// blank name flagged by the glyph in the number column) up to one group per FXO interface, Delete
// removes it; a group the dial plan routes to is flagged once its ports are off and is not deleted.
TEST_F(DialPlanWindow, FXOGroupsByKeysInNumberOrderAndAGroupTheDialPlanUses) {
  using KDB_Circuits::t_fxo_voice_group;
  {  // The plan's SIP route goes to this system's first FXO group.
    auto d = open();
    ASSERT_TRUE(dialplanroute::StoreFirstSIPRouteAs(*d, [](TRoute& r) { r.Setfxo_grp(1); })) << planErrors(*d);
  }
  auto f = openFXO();
  f->resize(1000, 1000);  // every group row in view
  QCoreApplication::processEvents();
  TFXOAdapter& fxo = f->FXOProvision();
  VelmGrid::TVedavoGrid* g = f->pvgGroupsGrid;
  auto groupAt = [&](int row) { return static_cast<t_fxo_voice_group*>(g->GetRowData(row)); };
  auto numbers = [&] {
    std::vector<int> n;
    for (int r = 0; r < g->DataRowCount(); ++r) n.push_back(groupAt(r)->group_no);
    return n;
  };
  EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2}));  // this system's 1 and 2, the branch's 1
  t_fxo_voice_group* lines = fxo.fxo_config(-1)->voice_group->GetItem(0);
  ASSERT_EQ(lines->group_no, 1);
  const int limit = PSTNInterfaceCountByType(kPSTN_FXO);
  ASSERT_GT(limit, 3);

  // Insert: the node chosen in the dialog (this system), the lowest number it does not use.
  grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, lines);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(g->DataRowCount(), 4);
  t_fxo_voice_group* added = groupAt(3);
  EXPECT_EQ(added->group_no, 3);
  EXPECT_EQ(TCommonPSTNAdapter::NodeIdByObj(added), -1);
  EXPECT_TRUE(added->HasErrors());  // a blank name
  EXPECT_FALSE(f->bApply->isEnabled());
  auto glyphColours = [&](t_fxo_voice_group* group) {
    g->viewport()->repaint();
    const QImage shot = g->viewport()->grab().toImage();
    const QPoint c = grid_input::CellCenter(g, TfrmAnalogInterfacesFXO::gcGroup, group);
    if (!g->viewport()->rect().contains(c)) return -1;
    const VelmGrid::TVedavoGridColumn* col = g->Columns()->FindByTag(TfrmAnalogInterfacesFXO::gcGroup);
    QSet<QRgb> colours;
    for (int x = c.x() - col->Width() / 2 + 3; x < c.x() - col->Width() / 2 + 13; ++x)  // the glyph's square
      for (int y = c.y() - 4; y <= c.y() + 4; ++y) colours.insert(shot.pixel(x, y));
    return int(colours.size());
  };
  // The new group's "  Name" cell is current, for its name to be typed.
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_EQ(g->CurrentColumn()->Tag(), TfrmAnalogInterfacesFXO::gcName);
  EXPECT_EQ(g->CurrentRowData(), added);
  grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, lines);
  EXPECT_GT(glyphColours(added), 1);
  EXPECT_EQ(glyphColours(fxo.fxo_config(-1)->voice_group->GetItem(1)), 1);
  // "&Add Group" from the popup while the ports grid has the keyboard: the groups grid takes it.
  grid_input::Focus(f->pvgPortsGrid);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  ASSERT_TRUE(FXOPopupClick(g, f->aAddGroup));
  ASSERT_EQ(g->DataRowCount(), 5);
  EXPECT_EQ(f->focusWidget(), g);  // the window's keyboard (the node chooser was the active window)
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_EQ(g->CurrentColumn()->Tag(), TfrmAnalogInterfacesFXO::gcName);
  EXPECT_EQ(static_cast<t_fxo_voice_group*>(g->CurrentRowData())->group_no, 4);

  // Insert up to one group per interface; the next one is refused with the count.
  for (int tries = 0; tries < limit && g->DataRowCount() < limit; ++tries) {
    grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, lines);  // off the new name's cell
    qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
    grid_input::Key(g, Qt::Key_Insert);
  }
  ASSERT_EQ(g->DataRowCount(), limit);
  grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, lines);
  const int shown = SuppressedMessages().size();
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(g->DataRowCount(), limit);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You can not add more than %1 groups!").arg(limit));
  std::vector<int> sorted = numbers();
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));

  // Delete: the new groups go; group 1 keeps its ports, then the dial plan keeps it.
  for (int tries = 0; tries < limit && g->DataRowCount() > 3; ++tries) {
    grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, groupAt(g->DataRowCount() - 1));
    grid_input::Key(g, Qt::Key_Delete);
  }
  EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2}));
  grid_input::Click(g, TfrmAnalogInterfacesFXO::gcGroup, lines);
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it contains FXO circuits!"));
  // Its six ports off, by a click on each "Enabled" box; selecting the group lists its conflicts.
  const QStringList conflicts =
      PortsOffAndConflicts(*f, {0, 1, 2, 3, 4, 5}, lines, fxo.fxo_config(-1)->voice_group->GetItem(1));
  EXPECT_TRUE(conflicts.contains(QStringLiteral("Group \"Analog lines\" is used in the dial plan and cannot be left without circuits.")))
      << conflicts.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->bApply->isEnabled());
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
  EXPECT_EQ(fxo.fxo_config(-1)->voice_group->Count(), 2);

  // Without the right the groups grid is disabled: neither Insert nor the wrapper's "Add" adds.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[34];
  profile.Rights[34] = aatView;
  struct Restore {
    TLoggedAdminProfile& p;
    AdminAccessType was;
    ~Restore() { p.Rights[34] = was; }
  } restore{profile, before};
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Analog FXO (Read Only)"));
  EXPECT_FALSE(g->isEnabled());
  const int rows = g->DataRowCount();
  grid_input::Key(g, Qt::Key_Insert);
  FXORemote x(f.get());
  EXPECT_EQ(x.r.command("Add"), -1);
  EXPECT_EQ(g->DataRowCount(), rows);
}

// A group that a location's emergency routing names is flagged once its ports are off, and is not
// deleted.
TEST_F(DialPlanWindow, AnFXOGroupOfEmergencyRoutingIsKept) {
  using KDB_Circuits::t_fxo_voice_group;
  dialplanroute::StoreEmergencyRoute([](TRoute& r) { r.Setfxo_grp(2); });
  auto f = openFXO();
  f->resize(1000, 1000);
  QCoreApplication::processEvents();
  TFXOAdapter& fxo = f->FXOProvision();
  VelmGrid::TVedavoGrid* g = f->pvgGroupsGrid;
  t_fxo_voice_group* group = fxo.fxo_config(-1)->voice_group->GetItem(1);
  ASSERT_EQ(group->group_no, 2);
  // The group's two ports off, by a click on each "Enabled" box.
  const QStringList conflicts = PortsOffAndConflicts(*f, {6, 7}, group, fxo.fxo_config(-1)->voice_group->GetItem(0));
  EXPECT_TRUE(conflicts.contains(
      QStringLiteral("Group \"%1\" is used for emergency routing and cannot be left without circuits.").arg(group->name)))
      << conflicts.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->bApply->isEnabled());
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
  EXPECT_EQ(fxo.fxo_config(-1)->voice_group->Count(), 2);
}

// Apply with a fax group that no system service takes calls from warns ("Show me.." on this model)
// and saves all the same.
TEST_F(DialPlanWindow, AnFXOFaxGroupWithoutAServiceIsWarnedOf) {
  auto f = openFXO();
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Groups", "Group", "2"));
  ASSERT_EQ(x.get("Groups", "Type"), QStringLiteral("Fax Only"));
  ASSERT_TRUE(x.set("Groups", "Name", "Faxes"));
  ASSERT_TRUE(f->bApply->isEnabled());
  QStringList warned;
  {
    ShownMessageBoxes shown;  // the warning is not given in UI-test mode
    // The questions on the way are answered Yes; the warning is read and closed with "OK".
    for (int i = 0; i < 4; ++i)
      qtvcl::DialogRunner::PushScript([&](QDialog* d) {
        auto* w = dynamic_cast<TfrmAnalogFXOConfirm*>(d);
        if (!w) return int(QMessageBox::Yes);
        for (QLabel* l : w->findChildren<QLabel*>()) warned << l->text();
        warned << w->windowTitle();
        if (w->btnShowMe->isVisible()) warned << w->btnShowMe->text();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        return w->result();
      });
    QTest::mouseClick(f->bApply, Qt::LeftButton);
    qtvcl::DialogRunner::ClearScript();
  }
  EXPECT_EQ(warned, (QStringList{QStringLiteral("You must assign fax groups to an Operator, ACD, Inbound Call Center, or Hunt Group!"),
                                 QStringLiteral("Warning"), QStringLiteral("Show me..")}));
  EXPECT_FALSE(f->IsSomethingChanged());  // saved either way
  EXPECT_EQ(KDB_Circuits::CircuitsModule().fxo()->voice_group->GetItem(1)->name, QStringLiteral("Faxes"));
}

// A model that has no FXO ports of its own (here VelmCondor) is refused: "Unknown system type",
// and the window stays unusable.
class DialPlanWindowOnACondor : public DialPlanWindow {
 protected:
  QString address() const override { return QStringLiteral("127.0.211.3"); }
  static Velmsim_Options condor() {
    Velmsim_Options o = seeded(3, true);
    o.system_type = 0;
    return o;
  }
  Sim_Fixture condorSystem{condor()};
};

TEST_F(DialPlanWindowOnACondor, TheFXOWindowRefusesTheModel) {
  ASSERT_EQ(GetSystemType(), 0);
  const int shown = SuppressedMessages().size();
  auto f = openFXO();
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_EQ(SuppressedMessages().at(shown), QStringLiteral("Unknown system type"));
  EXPECT_FALSE(f->isEnabled());
}

// Apply with a voice group that has ports but allows no outbound fax asks first: "No" saves nothing,
// "Yes" saves.
TEST_F(DialPlanWindow, AnFXOGroupWithoutFaxChannelsIsAskedAbout) {
  auto f = openFXO();
  FXORemote x(f.get());
  ASSERT_TRUE(x.find("Groups", "Group", "1"));
  ASSERT_TRUE(x.set("Groups", "Direction", "Outbound"));
  ASSERT_TRUE(x.set("Groups", "OutboundFaxChannels", "0"));
  ASSERT_TRUE(f->bApply->isEnabled());
  const QString question =
      QStringLiteral("Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save the configuration?");
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
    QStringList asked;
    {
      ShownMessageBoxes shown;
      for (int i = 0; i < 4; ++i)
        qtvcl::DialogRunner::PushScript([&](QDialog* d) {
          if (auto* box = qobject_cast<QMessageBox*>(d)) {
            asked << box->text();
            return int(box->text() == question ? answer : QMessageBox::Yes);
          }
          return int(QDialog::Accepted);
        });
      QTest::mouseClick(f->bApply, Qt::LeftButton);
      qtvcl::DialogRunner::ClearScript();
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), question);
    EXPECT_EQ(f->IsSomethingChanged(), answer == QMessageBox::No);
  }
  EXPECT_EQ(KDB_Circuits::CircuitsModule().fxo()->voice_group->GetItem(0)->direction, KDB_Circuits::PSTNDirectionEnum::OUTBOUND);
}

// Text still in a cell's editor when Apply is taken by its key ("&Apply") is part of what is
// checked and stored, in the FXO groups grid and in the FXS ports grid; an FXS header click keeps
// it too.
TEST_F(DialPlanWindow, TextInAnOpenCellEditorIsStoredByApplysKey) {
  auto typeAndApply = [](QWidget* window, VelmGrid::TVedavoGrid* grid, int tag, void* row, const QString& first,
                         const QString& second) {
    grid_input::Click(grid, tag, row);
    grid_input::Key(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, first);
    QTest::keyClick(editor, Qt::Key_Return);  // a first edit, taken: Apply is offered
    QCoreApplication::processEvents();
    grid_input::Key(grid, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, second);
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(wait_for([&] {
      QCoreApplication::processEvents();
      return !window->findChild<QPushButton*>(QStringLiteral("bApply"))->isEnabled(); }, 5000));
  };
  {
    SCOPED_TRACE("FXO group name");
    auto f = openFXO();
    f->resize(1500, 700);
    QCoreApplication::processEvents();
    KDB_Circuits::t_fxo_voice_group* group = f->FXOProvision().fxo_config(-1)->voice_group->GetItem(0);
    typeAndApply(f.get(), f->pvgGroupsGrid, TfrmAnalogInterfacesFXO::gcName, group, QStringLiteral("Sales"),
                 QStringLiteral("Support"));
    EXPECT_EQ(KDB_Circuits::CircuitsModule().fxo()->voice_group->GetItem(0)->name, QStringLiteral("Support"));
    EXPECT_FALSE(f->IsSomethingChanged());
  }
  {
    SCOPED_TRACE("FXS ringdown number");
    auto f = openFXS();
    f->resize(1400, 420);
    Remote r(f.get());
    ASSERT_TRUE(r.tableFind("1", ""));
    ASSERT_TRUE(r.tableSet("Enable ringdown", QStringLiteral("Yes")));
    QCoreApplication::processEvents();
    typeAndApply(f.get(), f->pvgAnalog, TfrmAnalogInterfacesFXS::colExtension, f->Adapter().Circuit(0), QStringLiteral("201"),
                 QStringLiteral("305"));
    EXPECT_EQ(KDB_Circuits::CircuitsModule().fxs()->circuit->GetItem(0)->rd_extension, QStringLiteral("305"));
    EXPECT_FALSE(f->IsSomethingChanged());
    // A header click ends the editing first, keeping the text, then turns the port's usage.
    KDB_Circuits::t_fxs_circuit* port = f->Adapter().Circuit(0);
    const KDB_Circuits::AnalogUsageEnum usage = port->usage;
    VelmGrid::TVedavoGrid* g = f->pvgAnalog;
    grid_input::Click(g, TfrmAnalogInterfacesFXS::colExtension, port);
    grid_input::Key(g, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("411"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->CellRect(f->Column(TfrmAnalogInterfacesFXS::colUsage)->VisibleIndex(), 0).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(port->rd_extension, QStringLiteral("411"));
    EXPECT_NE(port->usage, usage);
  }
}

// The demonstration system (127.0.211.4): its routes pass numbers on unchanged with "~".
class DialPlanWindowOnTheDemonstration : public DialPlanWindow {
 protected:
  QString address() const override { return QStringLiteral("127.0.211.4"); }
  static Velmsim_Options demoSystem() {
    Velmsim_Options o = seeded(4, true);
    o.system_type = kSimDemoSystemType;
    return o;
  }
  Sim_Fixture demo{demoSystem()};
  bool demoSeeded = sim_seed_demo(*demo.sim).seeded;
};

TEST_F(DialPlanWindowOnTheDemonstration, TotalCountsTheRowsShownAndATypedTildeIsApplied) {
  ASSERT_TRUE(demoSeeded);
  auto f = open();
  TframeDialPlan* frame = f->frameDialPlan;
  VelmGrid::TVedavoGrid* g = frame->Grid();
  QCoreApplication::processEvents();
  auto total = [&] { return f->lblTotalCount->text().toInt(); };
  auto rowOf = [&](const char* name) {
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (g->Cells(2, r).toString() == QLatin1String(name)) return r;
    return -1;
  };
  ASSERT_EQ(g->DataRowCount(), sim_demo_counts().dial_plan_entries);  // one route each
  EXPECT_EQ(total(), g->DataRowCount());

  // The total follows every change of the entries at once: Ins adds one, Del takes it away; a
  // second route is a row of the same entry, and the total counts entries.
  grid_input::Click(g, 1, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(g->DataRowCount(), 8);
  EXPECT_EQ(total(), 8);
  const int added = rowOf("New Pattern");
  ASSERT_EQ(added, 7);
  grid_input::Click(g, 1, g->GetRowData(added));  // the number cell: no editor opens
  grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
  ASSERT_EQ(g->DataRowCount(), 9);
  EXPECT_EQ(total(), 8);
  grid_input::Click(g, 1, g->GetRowData(added));
  grid_input::Key(g, Qt::Key_Delete);
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the dial plan entry \"New Pattern\"?"));
  ASSERT_EQ(g->DataRowCount(), 7);
  EXPECT_EQ(total(), 7);

  // "~" typed into a Transformation cell: taken as the whole text only.
  auto openEditor = [&](int row) {
    grid_input::Click(g, 6, g->GetRowData(row));
    grid_input::Key(g, Qt::Key_F2);
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  };
  const int outside = rowOf("Outside line");
  ASSERT_GE(outside, 0);
  QLineEdit* editor = openEditor(outside);
  ASSERT_EQ(editor, frame->TransformEditor());
  EXPECT_EQ(editor->text(), QStringLiteral("DXXXX@"));
  editor->end(false);
  QTest::keyClicks(editor, QStringLiteral("~"));
  EXPECT_EQ(editor->text(), QStringLiteral("DXXXX@"));  // beside other symbols: refused
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("~~"));
  EXPECT_EQ(editor->text(), QStringLiteral("~"));  // the second one refused
  QTest::keyClicks(editor, QStringLiteral("d"));
  EXPECT_EQ(editor->text(), QStringLiteral("D"));  // a symbol typed beside it takes its place
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("~"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(g->Cells(6, outside).toString(), QStringLiteral("~"));
  // A cell holding "~" keeps it through its editor.
  const int extensions = rowOf("Extensions");
  ASSERT_GE(extensions, 0);
  editor = openEditor(extensions);
  ASSERT_EQ(editor, frame->TransformEditor());
  EXPECT_EQ(editor->text(), QStringLiteral("~"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(g->Cells(6, extensions).toString(), QStringLiteral("~"));
  EXPECT_FALSE(frame->PlanHasErrors()) << planErrors(*f);
  ASSERT_TRUE(f->btnSave->isEnabled());
  QTest::mouseClick(f->btnSave, Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !f->btnSave->isEnabled();
  }, 5000));
  f.reset();

  relogin();
  const TDialPlan* stored = GlobalDialPlan();
  ASSERT_NE(stored, nullptr);
  QStringList transforms;
  for (int i = 0; i < stored->Plans()->Count(); ++i)
    transforms << stored->Plans()->GetItem(i)->name + QLatin1Char('=') + stored->Plans()->GetItem(i)->DPRoute(0)->transform;
  EXPECT_TRUE(transforms.contains(QStringLiteral("Outside line=~"))) << transforms.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(transforms.contains(QStringLiteral("Extensions=~"))) << transforms.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(stored->Plans()->Count(), 7);
}

// "Change On Click": a double click on a Group value moves the selection through the node's groups.
TEST_F(DialPlanWindow, FXOChangeOnClickWalksTheGroups) {
  auto f = openFXO();
  KDB_Circuits::TFXOConfiguration& config = *f->FXOProvision().fxo_config(-1);
  auto* third = KDB_Circuits::t_fxo_voice_group::CreateInstance(&config);
  third->group_no = 3;
  third->name = QStringLiteral("Third");
  config.voice_group->Add(third);
  for (int i : {0, 1}) config.Circuits()->GetItem(i)->voice_group_no = 2;
  std::vector<VelmGrid::TRowData> rows = {config.Circuits()->GetItem(0), config.Circuits()->GetItem(1)};
  f->pvgPortsGrid->SetSelectedRowsData(&rows, false);
  auto dbl = [&] { f->pvgPortsGrid->OnDblClickDataCell(f->pvgPortsGrid, TfrmAnalogInterfacesFXO::pcGroup, rows[0], 0, 0); };
  dbl();  // "Select From List": the editor opens, nothing changes
  EXPECT_EQ(config.Circuits()->GetItem(0)->voice_group_no, 2);
  f->miChangeOnClick->setChecked(true);
  dbl();
  EXPECT_EQ(config.Circuits()->GetItem(0)->voice_group_no, 3);
  EXPECT_EQ(config.Circuits()->GetItem(1)->voice_group_no, 3);
  dbl();
  EXPECT_EQ(config.Circuits()->GetItem(0)->voice_group_no, 1);
  EXPECT_TRUE(config.NeedReboot);
}

// "FXS Settings": a profile made in the profiles dialog joins the window's list and is saved with
// the ports.
TEST_F(DialPlanWindow, FXSProfilesFromTheSettingsDialog) {
  auto f = openFXS();
  const int before = f->Profiles().List().Count();
  qtvcl::DialogRunner::PushScript([](QDialog* w) {
    auto* d = qobject_cast<TdlgIDSNProfiles*>(w);
    if (!d) return int(QDialog::Rejected);
    d->New();
    d->OkClick();
    return w->result();
  });
  Remote r(f.get());
  r.command("FXSSettings");
  EXPECT_EQ(f->Profiles().List().Count(), before + 1);
  EXPECT_TRUE(f->IsSomethingChanged());
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->IsSomethingChanged());
}

// ---- protocol profiles ------------------------------------------------------------------------

// The profiles dialog of each window that opens it, as a user edits a profile's name: a user
// profile made and stored the way the windows make them (Duplicate in the dialog, OK, Apply) is
// listed again after a new login; the "Profile Name" cell of a default row opens nothing, that of
// the user row opens the grid's edit by a click on the current cell and by F2, keeping the name;
// the name typed there and Enter goes back with OK and reaches the system with the window's Apply.
TEST_F(DialPlanWindow, AProfileNameCellOpensItsEditByAClickAndByF2AndTheTypedNameIsApplied) {
  struct Case {
    const char* window;
    const char* kind;
    QPushButton* (*settings)(QWidget*);  // shown and enabled once the window is open
    QPushButton* (*apply)(QWidget*);
    std::unique_ptr<TProfileContainer> (*stored)();
  };
  auto wizardApply = [](QWidget* w) { return static_cast<TBaseWizardForm*>(w)->bApply; };
  const Case cases[] = {
      {"TfrmSIPServers", "SIP", [](QWidget* w) { return static_cast<TfrmSIPServers*>(w)->btnSIPProfiles; },
       [](QWidget* w) { return static_cast<TfrmSIPServers*>(w)->dpMain->btApply(); }, &MakeSIPProfileContainer},
      {"TfrmPCMInterfaces", "PRI",
       [](QWidget* w) {
         auto* f = static_cast<TfrmPCMInterfaces*>(w);
         QTabBar* tabs = f->pcPCMPages->tabBar();
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->pcPCMPages->indexOf(f->tshVoice)).center());
         return f->btnPRISettings;
       },
       wizardApply, &MakePRIProfileContainer},
      {"TfrmBRIInterfaces", "BRI", [](QWidget* w) { return static_cast<TfrmBRIInterfaces*>(w)->btnBRISettings; },
       wizardApply, &MakeBRIProfileContainer},
      {"TfrmAnalogInterfacesFXS", "FXS",
       [](QWidget* w) { return static_cast<TfrmAnalogInterfacesFXS*>(w)->btnFXSSettings; }, wizardApply,
       &MakeFXSProfileContainer},
  };
  RegisterTrunksForms();
  auto openWindow = [](const char* name) {
    std::unique_ptr<QWidget> w(TWindowRegistry::Create(QLatin1String(name), nullptr));
    if (w) {
      w->setAttribute(Qt::WA_DeleteOnClose, false);
      w->resize(1100, 600);
      w->show();
      QCoreApplication::processEvents();
    }
    return w;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    profilesettings::Profile copy;
    {
      std::unique_ptr<QWidget> w = openWindow(c.window);
      ASSERT_NE(w, nullptr);
      QPushButton* settings = c.settings(w.get());
      ASSERT_TRUE(settings->isVisible() && settings->isEnabled());
      copy = profilesettings::DuplicateFirst(settings);
      ASSERT_FALSE(copy.name.isEmpty());
      ASSERT_TRUE(c.apply(w.get())->isEnabled());
      QTest::mouseClick(c.apply(w.get()), Qt::LeftButton);
    }
    relogin();
    const QString typed = QStringLiteral("Renamed %1 profile").arg(QLatin1String(c.kind));
    bool renamed = false;
    std::unique_ptr<QWidget> w = openWindow(c.window);
    ASSERT_NE(w, nullptr);
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* p = qobject_cast<TdlgIDSNProfiles*>(d);
      if (!p) return int(QDialog::Rejected);
      p->resize(900, 500);
      VelmGrid::TVedavoGrid* g = p->pvgProtocols;
      int user = -1;
      for (int r = 0; r < p->RowCount(); ++r)
        if (!p->IsDefaultRow(r) && *TdlgIDSNProfiles::NameOf(p->RowProfile(r)) == copy.name) user = r;
      if (user < 0 || !p->IsDefaultRow(0)) {
        ADD_FAILURE() << "the stored user profile is not listed";
        return int(QDialog::Rejected);
      }
      EXPECT_EQ(g->Columns()->FindByTag(0)->HeaderCaption(), QStringLiteral("Profile Name"));
      auto nameEdit = [g]() -> QLineEdit* {
        return g->EditorMode() && g->CurrentCellEditType() == VelmGrid::TEditType::etDefaultEdit &&
                       g->InplaceEditor()->isVisible()
                   ? g->InplaceEditor()
                   : nullptr;
      };
      // A default row: neither a click on the current cell nor F2 opens an editor.
      grid_input::Click(g, 0, p->RowProfile(0));
      grid_input::Click(g, 0, p->RowProfile(0));
      EXPECT_FALSE(g->EditorMode());
      grid_input::Key(g, Qt::Key_F2);
      EXPECT_FALSE(g->EditorMode());
      // The user row.
      TKDBObject* profile = p->RowProfile(user);
      grid_input::Click(g, 0, profile);
      if (!g->EditorMode()) grid_input::Click(g, 0, profile);
      EXPECT_NE(nameEdit(), nullptr) << "a click opens no edit";
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // nothing typed: nothing changes
      EXPECT_FALSE(g->EditorMode());
      EXPECT_EQ(*TdlgIDSNProfiles::DisplayOf(profile), copy.display);
      grid_input::Focus(g);
      grid_input::Key(g, Qt::Key_F2);
      QLineEdit* edit = nameEdit();
      if (!edit) {
        ADD_FAILURE() << "F2 opens no edit";
        return int(QDialog::Rejected);
      }
      EXPECT_EQ(edit->text(), copy.display);  // F2 keeps the name
      edit->selectAll();
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Return);
      EXPECT_FALSE(g->EditorMode());
      EXPECT_EQ(*TdlgIDSNProfiles::DisplayOf(profile), typed);
      QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
      renamed = p->result() == QDialog::Accepted;
      return p->result();
    });
    QPushButton* settings = c.settings(w.get());
    ASSERT_TRUE(settings->isVisible() && settings->isEnabled());
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(c.apply(w.get())->isEnabled());
    QTest::mouseClick(c.apply(w.get()), Qt::LeftButton);
    w.reset();
    relogin();
    std::unique_ptr<TProfileContainer> stored = c.stored();
    const auto* back = stored->List().ProfileByDisplayName(typed);
    ASSERT_NE(back, nullptr) << stored->List().aiItems().toStdString();
    EXPECT_EQ(back->GetName(), copy.name);
  }
}

}  // namespace
