// The BRI Interfaces window offscreen against velmsim systems: with telephone-network boards
// (127.0.0.213: four BRI interfaces, two of them enabled voice circuits in one group) and without
// them (127.0.0.214, where the window closes itself). Edits in the five grids, applied and read
// back; the voice-group checks and refusals; the pages that follow the services; the picture.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "BRIInterfacesForm.h"
#include "DialPlanRouteSupport.h"
#include "GridInput.h"
#include "WaitFor.h"
#include "core/ModelFeatures.h"
#include "ProfileSettingsSupport.h"
#include "AdapterPSTN.h"
#include "PSTNConfigContainer.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/velmsSelect.h"
#include "core/SystemController.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "SystemRestartWatch.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"

#include <QCoreApplication>

#include <functional>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace callrules_test;
using namespace central_test;
using namespace KDB_Circuits;

namespace {

constexpr const char* kBriPassword = "Trunks-BriWindow-Pw1";

Velmsim_Options briOptions(std::uint32_t host, bool boards) {
  Velmsim_Options o;
  o.address = (127u << 24) | host;
  o.admin_password = kBriPassword;
  o.system_type = 1;
  o.seed_pstn = boards;
  return o;
}

class BRIWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override { logout(); }
  virtual QString address() const { return QStringLiteral("127.0.0.213"); }
  void login() {
    ASSERT_TRUE(login_and_load(address(), QLatin1String(kBriPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  void relogin() {
    logout();
    login();
  }
  std::unique_ptr<TfrmBRIInterfaces> open() {
    auto* f = qobject_cast<TfrmBRIInterfaces*>(TWindowRegistry::Create(QStringLiteral("TfrmBRIInterfaces"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(900, 480);
    f->show();
    return std::unique_ptr<TfrmBRIInterfaces>(f);
  }
  static void set(VelmGrid::TVedavoGrid* g, int tag, int row, const QVariant& value) {
    g->Mediator()->SetCellValue(g, tag, g->GetRowData(row), value);
  }
  static QString get(VelmGrid::TVedavoGrid* g, int tag, int row) {
    return g->Mediator()->GetCellValue(g, tag, g->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  }
  bool pageShown(TfrmBRIInterfaces& f, QWidget* page) { return f.pcBRIPages->isTabVisible(f.pcBRIPages->indexOf(page)); }
  // Both circuits moved to a new group leave group 1 without circuits: Apply stops with
  // `applyError`, and deleting group 1 is refused with `deleteError`.
  void expectGroupOneKept(TfrmBRIInterfaces& f, const QString& applyError, const QString& deleteError) {
    TBRIConfiguration* config = f.Adapter().bri_config(-1);
    qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
    f.aAddVG->trigger();
    ASSERT_EQ(config->GetVoiceGroupCount(), 2);
    set(f.pvgGroups, TfrmBRIInterfaces::gName, 1, QStringLiteral("Spare"));
    for (int circuit : {0, 1}) set(f.pvgVoice, TfrmBRIInterfaces::vGroup, circuit, QStringLiteral("Spare"));
    ASSERT_EQ(f.Adapter().Circuit(0)->voiceGroupNo, config->Groups()->GetItem(1)->group_no);
    int shown = SuppressedMessages().size();
    QTest::mouseClick(f.bApply, Qt::LeftButton);
    ASSERT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_EQ(SuppressedMessages().back(), applyError);
    EXPECT_TRUE(f.IsSomethingChanged());
    f.pvgGroups->SetDataRow(0);
    shown = SuppressedMessages().size();
    f.aDelVG->trigger();
    ASSERT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_EQ(SuppressedMessages().back(), deleteError);
    EXPECT_EQ(config->GetVoiceGroupCount(), 2);
  }
  Sim_Fixture system{briOptions(213, true)};
};

TEST_F(BRIWindow, OpensWithTheInterfacesAndTheirGroup) {
  auto f = open();
  EXPECT_EQ(f->pvgUsage->DataRowCount(), 4);
  EXPECT_EQ(get(f->pvgUsage, TfrmBRIInterfaces::uProtocol, 0), QStringLiteral("ETSI BRI"));
  EXPECT_EQ(get(f->pvgUsage, TfrmBRIInterfaces::uService, 0), QStringLiteral("Voice"));
  EXPECT_EQ(get(f->pvgUsage, TfrmBRIInterfaces::uService, 2), QString());  // disabled: empty
  EXPECT_EQ(get(f->pvgVoice, TfrmBRIInterfaces::vGroup, 0), QStringLiteral("ISDN lines"));
  EXPECT_EQ(get(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0), QStringLiteral("Auto"));
  ASSERT_EQ(f->pvgGroups->DataRowCount(), 1);
  EXPECT_EQ(get(f->pvgGroups, TfrmBRIInterfaces::gTotal, 0), QStringLiteral("4"));
  EXPECT_TRUE(pageShown(*f, f->tshVoice));
  EXPECT_TRUE(pageShown(*f, f->tshManagement));
  EXPECT_FALSE(pageShown(*f, f->tshData));
  EXPECT_FALSE(f->IsSomethingChanged());
  compareScreen(f.get(), QStringLiteral("bri-usage"));
}

// Pages follow the services; management choices store their values; the edits reach the system
// in one transaction and a second administrator reads them back; a refused commit keeps both.
TEST_F(BRIWindow, EditsAreAppliedAndReadBack) {
  {
    auto f = open();
    set(f->pvgUsage, TfrmBRIInterfaces::uEnabled, 0, false);
    set(f->pvgUsage, TfrmBRIInterfaces::uEnabled, 1, false);
    EXPECT_FALSE(pageShown(*f, f->tshVoice));
    EXPECT_FALSE(pageShown(*f, f->tshManagement));
    set(f->pvgUsage, TfrmBRIInterfaces::uEnabled, 0, true);
    EXPECT_TRUE(pageShown(*f, f->tshVoice));
    set(f->pvgUsage, TfrmBRIInterfaces::uService, 0, QStringLiteral("Data"));  // shown, never chosen
    EXPECT_EQ(get(f->pvgUsage, TfrmBRIInterfaces::uService, 0), QStringLiteral("Voice"));
    set(f->pvgUsage, TfrmBRIInterfaces::uSpid1, 0, QStringLiteral("0123456789"));
    set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5"));
    set(f->pvgManagement, TfrmBRIInterfaces::mTimeout, 0, QStringLiteral("5"));
    set(f->pvgManagement, TfrmBRIInterfaces::mRelMode, 0, QStringLiteral("L1"));
    EXPECT_EQ(get(f->pvgGroups, TfrmBRIInterfaces::gTotal, 0), QStringLiteral("2"));
    EXPECT_TRUE(f->Adapter().bri_config(-1)->NeedReboot);
    EXPECT_TRUE(f->IsSomethingChanged());
    ASSERT_TRUE(f->bApply->isEnabled());
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    f->bApply->click();
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    EXPECT_GT(SuppressedMessages().size(), shown);
    EXPECT_TRUE(f->IsSomethingChanged());  // kept for another try
    f->bApply->click();
    EXPECT_FALSE(f->IsSomethingChanged());
    set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("Auto"));
    EXPECT_EQ(f->Adapter().Circuit(0)->tei_value, -1);
  }
  relogin();
  TBRIAdapter bri;
  bri.LoadConfigs();
  EXPECT_TRUE(bri.Circuit(0)->enabled);
  EXPECT_FALSE(bri.Circuit(1)->enabled);
  EXPECT_EQ(bri.Circuit(0)->spid1, QStringLiteral("0123456789"));
  EXPECT_EQ(bri.Circuit(0)->tei_value, 5);
  EXPECT_EQ(bri.Circuit(0)->rel_timer, 5000);
  EXPECT_EQ(bri.Circuit(0)->rel_mode, BRIl2releaseEnum::briReleaseL1);
}

// On a system that is no simulator an edit made with the mouse asks at Apply whether to reboot the
// system (the tree shows a branch node, so the target is "system"); each button of the question,
// clicked, does what it says: Cancel keeps the edit unsent, "&Discard Changes" reloads what is
// stored, "&Reboot" stores the edit and restarts the system.
TEST_F(BRIWindow, TheRebootQuestionAtApply) {
  InstallLibrarySystemControllerCalls();
  ASSERT_TRUE(system.sim->configure("simulator", "0"));
  ResetSimulatorCache();
  struct Forget {
    ~Forget() {
      ResetSimulatorCache();
      qtvcl::DialogRunner::ClearScript();
    }
  } forget;
  ASSERT_FALSE(Is_Simulator());
  auto f = open();
  QTest::qWait(200);  // the notices of the login's reload reach the window before the edit
  auto stored = [] { return CircuitsModule().bri()->circuit->GetItem(1)->enabled; };
  const bool enabled = stored();
  ASSERT_EQ(f->Adapter().Circuit(1)->enabled, enabled);
  struct Case {
    const char* button;
    bool keptInWindow, stored, restarts;
  } cases[] = {
      {"BitBtn1", true, false, false},   // Cancel
      {"BitBtn2", false, false, false},  // &Discard Changes
      {"btnOk", false, true, true},      // &Reboot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (f->Adapter().Circuit(1)->enabled == enabled) {
      f->pcBRIPages->setCurrentWidget(f->tshUsage);
      QCoreApplication::processEvents();
      grid_input::Click(f->pvgUsage, TfrmBRIInterfaces::uEnabled, f->pvgUsage->GetRowData(1));
    }
    ASSERT_NE(f->Adapter().Circuit(1)->enabled, enabled);
    ASSERT_TRUE(f->bApply->isEnabled());
    QString warning;
    bool clicked = false;
    qtvcl::DialogRunner::ClearScript();
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      if (auto* l = d->findChild<QLabel*>(QStringLiteral("lblWarning"))) warning = l->text();
      if (auto* b = d->findChild<QPushButton*>(QString::fromLatin1(c.button))) {
        clicked = true;
        QTest::mouseClick(b, Qt::LeftButton);
      }
      return int(QMessageBox::Cancel);
    });
    const int asked = qtvcl::DialogRunner::Asked().size();
    const std::uint32_t reboots = system.sim->reboots();
    std::optional<SystemRestartWatch> restart;
    if (c.restarts) restart.emplace(*system.sim);
    QTest::mouseClick(f->bApply, Qt::LeftButton);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(qtvcl::DialogRunner::Asked().mid(asked), QStringList{QStringLiteral("Confirmation: ")});
    EXPECT_EQ(warning, QStringLiteral("Changing the BRI Interfaces requires a reboot of the system."));
    if (c.restarts) {
      ASSERT_TRUE(restart->back());
    } else {
      settle(50);
      EXPECT_EQ(system.sim->reboots(), reboots);
    }
    EXPECT_EQ(f->Adapter().Circuit(1)->enabled != enabled, c.keptInWindow || c.stored);
    EXPECT_EQ(f->IsSomethingChanged(), c.keptInWindow);
    TKDBModulesList::Get().RefreshAll(true);
    EXPECT_EQ(stored() != enabled, c.stored);
  }
}

// Text typed into a cell whose editor is still open when Apply is pressed by its key (the focus
// stays in the editor) is checked and stored with the rest.
TEST_F(BRIWindow, TextTypedIntoACellSurvivesApply) {
  auto f = open();
  f->pcBRIPages->setCurrentWidget(f->tshUsage);
  QCoreApplication::processEvents();
  // A first edit, committed, enables Apply.
  grid_input::Click(f->pvgUsage, TfrmBRIInterfaces::uSendSpid, f->pvgUsage->GetRowData(0));
  ASSERT_TRUE(f->bApply->isEnabled());
  grid_input::Click(f->pvgUsage, TfrmBRIInterfaces::uSpid1, f->pvgUsage->GetRowData(0));
  grid_input::Key(f->pvgUsage, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("4445556666"));
  ASSERT_TRUE(editor->isVisible());
  QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);  // "&Apply"
  settle(400);                                           // the button's click comes after its press
  EXPECT_EQ(CircuitsModule().bri()->circuit->GetItem(0)->spid1, QStringLiteral("4445556666"));
  EXPECT_FALSE(f->IsSomethingChanged());
}

// The same for a group's name typed on the Voice page: the groups grid's editor is taken too.
TEST_F(BRIWindow, AGroupNameTypedIntoItsCellSurvivesApply) {
  auto f = open();
  f->pcBRIPages->setCurrentWidget(f->tshVoice);
  QCoreApplication::processEvents();
  void* group = f->pvgGroups->GetRowData(0);
  ASSERT_NE(group, nullptr);
  auto type = [&](const QString& text) -> QLineEdit* {
    grid_input::Click(f->pvgGroups, TfrmBRIInterfaces::gName, group);
    grid_input::Key(f->pvgGroups, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return editor;
  };
  QLineEdit* editor = type(QStringLiteral("Lines"));
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(f->bApply->isEnabled());
  editor = type(QStringLiteral("Outside lines"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);  // "&Apply"
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !f->IsSomethingChanged();
  }, 5000));
  EXPECT_EQ(CircuitsModule().bri()->Groups()->GetItem(0)->name, QStringLiteral("Outside lines"));
}

// The group checks over every node, each failure with its message; refusals of add and delete.
// A restart refused at Apply sends nothing and leaves no transaction open: the session's next
// change is stored at once, and the window keeps its edits.
TEST_F(BRIWindow, ARefusedRestartLeavesNoTransactionOpen) {
  InstallLibrarySystemControllerCalls();
  ASSERT_TRUE(system.sim->configure("simulator", "0"));
  ResetSimulatorCache();
  struct Forget {
    ~Forget() { ResetSimulatorCache(); }
  } forget;
  ASSERT_FALSE(Is_Simulator());
  Sim_DataManager& dm = system.sim->datamanager();
  const std::int32_t user = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "carl"));
  ASSERT_GT(user, 0);
  auto f = open();
  QTest::qWait(200);  // the notices of the login's reload reach the window before the edit
  set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5"));
  f->Adapter().bri_config(-1)->NeedReboot = true;
  ASSERT_TRUE(f->IsSomethingChanged());
  const int asked = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Cancel);  // the restart question
  f->ApplyChanges();
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), asked + 1);
  EXPECT_TRUE(f->IsSomethingChanged());
  DeleteUser(id(user));
  Sim_DataManager::Row row;
  EXPECT_FALSE(dm.get(std::string(), Sim_DataManager::kUser, user, &row));
}

TEST_F(BRIWindow, GroupChecksAndRefusals) {
  auto f = open();
  TBRIConfiguration* config = f->Adapter().bri_config(-1);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  f->AddVoiceGroup();
  ASSERT_EQ(config->Groups()->Count(), 2);
  TBRIVoiceGroup* first = config->Groups()->GetItem(0);
  TBRIVoiceGroup* second = config->Groups()->GetItem(1);
  struct Case {
    const char* what;
    std::function<void()> edit;
    QString error;                  // empty: passes
    TBRIVoiceGroup* at = nullptr;  // the group row shown with the error
  } cases[] = {
      {"blank second name", [&] { second->name = QStringLiteral("   "); }, QStringLiteral("Name of the group #2 is blank."), second},
      {"same name but a trailing blank",
       [&] { second->name = first->name + QLatin1Char(' '); },
       QStringLiteral("The same group name \"ISDN lines\" is used for groups #2 and #1."), first},
      {"overbooked",
       [&] {
         second->name = QStringLiteral("Spare");
         first->direction = PSTNDirectionEnum::BIDIRECTIONAL;
         first->reservedIncomingChannels = 1;
         first->outboundFaxChannels = 4;
       },
       QStringLiteral("Number of inbound channels and outbound fax channels in group ISDN lines is larger than the total "
                      "number of channels in the group."),
       first},
      {"sound", [&] { first->outboundFaxChannels = 1; }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    f->pcBRIPages->setCurrentWidget(f->tshUsage);
    const int shown = SuppressedMessages().size();
    EXPECT_EQ(f->CheckData(true), c.error.isEmpty());
    if (!c.error.isEmpty()) {
      ASSERT_GT(SuppressedMessages().size(), shown);
      EXPECT_EQ(SuppressedMessages().back(), c.error);
      EXPECT_EQ(f->pcBRIPages->currentWidget(), f->tshVoice);  // the failed check's place
      EXPECT_EQ(f->pvgGroups->GetRowData(f->pvgGroups->DataRow()), static_cast<VelmGrid::TRowData>(c.at));
    }
  }
  EXPECT_EQ(second->name, QStringLiteral("Spare"));
  first->outboundFaxChannels = 4;
  EXPECT_TRUE(f->GroupOverbooked(*first));  // drawn red
  first->outboundFaxChannels = 0;
  while (config->Groups()->Count() < TfrmBRIInterfaces::kMaxGroups) {
    qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
    f->AddVoiceGroup();
  }
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  f->AddVoiceGroup();
  EXPECT_EQ(config->Groups()->Count(), 12);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot create more than 12 voice groups"));
  f->pvgGroups->SetDataRow(0);
  f->DeleteVoiceGroup();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it contains circuits"));
  EXPECT_EQ(config->Groups()->Count(), 12);
}

class BRIWindowWithoutBoards : public BRIWindow {
 protected:
  QString address() const override { return QStringLiteral("127.0.0.214"); }
  Sim_Fixture plain{briOptions(214, false)};
};

// A profile that a circuit uses is kept by "BRI Settings" whatever its display name (a duplicate,
// "Copy of ...", differs from its internal name) and whichever node the tree shows.
TEST_F(BRIWindow, AProfileInUseCannotBeDeletedWhateverItsDisplayName) {
  auto f = open();
  const profilesettings::Profile copy = profilesettings::DuplicateFirst(f->btnBRISettings);
  ASSERT_FALSE(copy.display.isEmpty());
  ASSERT_NE(copy.name, copy.display);
  set(f->pvgVoice, TfrmBRIInterfaces::vProfile, 0, copy.display);
  ASSERT_EQ(f->Adapter().Circuit(0)->ProfileName, copy.name);
  const int shown = SuppressedMessages().size();
  const auto [before, after] = profilesettings::TryDelete(f->btnBRISettings, copy.display);
  ASSERT_GT(before, 0);
  EXPECT_EQ(after, before);
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Profile can not be deleted because it is used in BRI configuration"));
  // Nor while the tree shows the branch node, whose circuits do not use it.
  QTreeWidget* tree = f->frameTVVelmSlaves->tvVelmSlaves;
  const QList<QTreeWidgetItem*> branch = tree->findItems(QStringLiteral("Branch"), Qt::MatchContains | Qt::MatchRecursive);
  ASSERT_FALSE(branch.isEmpty());
  tree->scrollToItem(branch.front());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(branch.front()).center());
  ASSERT_TRUE(f->Adapter().Filtered());
  ASSERT_NE(f->Adapter().FilterId(), -1);
  const int shownThere = SuppressedMessages().size();
  const auto [beforeThere, afterThere] = profilesettings::TryDelete(f->btnBRISettings, copy.display);
  EXPECT_EQ(afterThere, beforeThere);
  ASSERT_GT(SuppressedMessages().size(), shownThere);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Profile can not be deleted because it is used in BRI configuration"));
}

TEST_F(BRIWindowWithoutBoards, ClosesItselfWithoutInterfaces) {
  auto f = open();
  QCoreApplication::processEvents();
  EXPECT_FALSE(f->isVisible());
}

// A group that a location's emergency routing names keeps its circuits and is not deleted.
TEST_F(BRIWindow, AGroupOfEmergencyRoutingIsKept) {
  using namespace KDB_CallRouting;
  dialplanroute::StoreEmergencyRoute([](TRoute& r) { r.Setbri_grp(1); });
  ASSERT_TRUE(GlobalLocations()->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, 1, -1));
  auto f = open();
  expectGroupOneKept(*f, QStringLiteral("Group \"ISDN lines\" is used for emergency routing and cannot be left without circuits."),
                     QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
}

// Another administrator's change of the BRI configuration: the window says its edits are lost and
// reloads; a change of another kind leaves the edits.
TEST_F(BRIWindow, AnOutsideChangeOfBRIReloads) {
  auto f = open();
  const QString tei = get(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0);
  set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5"));
  ASSERT_NE(tei, QStringLiteral("5"));
  ASSERT_TRUE(f->IsSomethingChanged());
  const int shown = SuppressedMessages().size();
  TExternalChangeDescr fxo;
  fxo.KDBChanges = 1u << 2;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&fxo));
  EXPECT_TRUE(f->IsSomethingChanged());
  EXPECT_EQ(SuppressedMessages().size(), shown);
  TExternalChangeDescr bri;
  bri.KDBChanges = 1u << 3;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&bri));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("BRI Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_FALSE(f->IsSomethingChanged());
  EXPECT_EQ(get(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0), tei);
  // Without edits the window reloads without a word.
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&bri));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
}

// A change another administrator stored. Nothing edited here: the notice and the reload message
// reload the window without a word. An edit here: the reload message, which may come first, says
// the edit is lost, and the notice after it says nothing more.
TEST_F(BRIWindow, AStoredChangeElsewhereNamesOnlyRealEdits) {
  auto f = open();
  QCoreApplication::processEvents();  // what the login posted
  ASSERT_FALSE(f->IsSomethingChanged());
  const int shown = SuppressedMessages().size();
  TExternalChangeDescr bri;
  bri.KDBChanges = 1u << 3;
  auto storeTEI = [](int tei) {
    dialplanroute::StorePSTNElsewhere<TBRIAdapter>([&](TBRIAdapter& other) { other.Circuit(0)->tei_value = tei; });
  };
  storeTEI(7);
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&bri));
  QCoreApplication::processEvents();
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(get(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0), QStringLiteral("7"));
  EXPECT_FALSE(f->IsSomethingChanged());

  // The edit: a click on the second circuit's Enabled box.
  const bool enabled = f->Adapter().Circuit(1)->enabled;
  f->pcBRIPages->setCurrentWidget(f->tshUsage);
  QCoreApplication::processEvents();
  grid_input::Click(f->pvgUsage, TfrmBRIInterfaces::uEnabled, f->pvgUsage->GetRowData(1));
  ASSERT_NE(f->Adapter().Circuit(1)->enabled, enabled);
  ASSERT_TRUE(f->IsSomethingChanged());
  storeTEI(9);
  QCoreApplication::processEvents();  // the reload message, ahead of the notice
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("BRI Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_EQ(get(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0), QStringLiteral("9"));
  EXPECT_EQ(f->Adapter().Circuit(1)->enabled, enabled);
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&bri));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
}

// The window's UI-test wrapper: the pages by name, "Add" and "Delete" through the group actions,
// "Apply"; its table names select no grid (a find finds nothing, a set changes nothing).
TEST_F(BRIWindow, TheWrapperDrivesPagesGroupsAndApply) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.command("Voice"), 0);
  EXPECT_EQ(f->pcBRIPages->currentWidget(), f->tshVoice);
  TBRIConfiguration* config = f->Adapter().bri_config(-1);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);  // the node picker: this system
  EXPECT_EQ(r.command("Add"), 0);
  ASSERT_EQ(config->GetVoiceGroupCount(), 2);
  EXPECT_FALSE(r.tableFind("Name", "ISDN lines"));
  EXPECT_TRUE(r.tableSet("Name", QStringLiteral("Other")));
  EXPECT_EQ(config->VoiceGroupNameByNum(1), QStringLiteral("ISDN lines"));
  f->pvgGroups->SetDataRow(1);
  EXPECT_EQ(r.command("Delete"), 0);
  EXPECT_EQ(config->GetVoiceGroupCount(), 1);
  EXPECT_EQ(r.command("Management"), 0);
  EXPECT_EQ(f->pcBRIPages->currentWidget(), f->tshManagement);
  set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5"));
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->IsSomethingChanged());
  EXPECT_EQ(CircuitsModule().bri()->circuit->GetItem(0)->tei_value, 5);
  EXPECT_EQ(r.command("Nothing"), -1);
}

// A group that the outside dial plan sends unrecognized DIDs to is not deleted.
TEST_F(BRIWindow, AGroupOfTheOutsidePlanIsKept) {
  using namespace KDB_CallRouting;
  dialplanroute::StoreDIDSink([](TRoute& r) { r.Setbri_grp(2); });
  auto f = open();
  TBRIConfiguration* config = f->Adapter().bri_config(-1);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  f->aAddVG->trigger();
  ASSERT_EQ(config->GetVoiceGroupCount(), 2);
  ASSERT_EQ(config->Groups()->GetItem(1)->group_no, 2);
  f->pvgGroups->SetDataRow(1);
  const int shown = SuppressedMessages().size();
  f->aDelVG->trigger();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it is used in outside plans"));
  EXPECT_EQ(config->GetVoiceGroupCount(), 2);
}

}  // namespace

// The node tree showing the branch node, which has no BRI circuits, is no reason to close without
// asking: the edits of this system are still pending.
TEST_F(BRIWindow, ClosingAsksWhileTheTreeShowsANodeWithoutCircuits) {
  auto f = open();
  set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5"));
  ASSERT_TRUE(f->IsSomethingChanged());
  QTreeWidget* tree = f->frameTVVelmSlaves->tvVelmSlaves;
  ASSERT_NE(tree, nullptr);
  const QList<QTreeWidgetItem*> branch = tree->findItems(QStringLiteral("Branch"), Qt::MatchContains | Qt::MatchRecursive);
  ASSERT_FALSE(branch.isEmpty());
  tree->scrollToItem(branch.front());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(branch.front()).center());
  ASSERT_TRUE(f->Adapter().Filtered());
  ASSERT_EQ(f->Adapter().circuit_count(), 0);
  settle(20);
  EXPECT_TRUE(f->isVisible());  // the window stays for the other nodes
  const int asked = SuppressedMessages().size();
  f->close();
  ASSERT_EQ(SuppressedMessages().size(), asked + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));
}

// A group the dial plan routes to: Apply asks about outbound fax while a group with channels takes
// none, and about an inbound group used as a destination; left without circuits it fails the check
// and it cannot be deleted.
TEST_F(BRIWindow, AGroupTheDialPlanRoutesTo) {
  using namespace KDB_CallRouting;
  {  // The plan's SIP route goes to the BRI group.
    auto* d = qobject_cast<TfrmDialPlan*>(TWindowRegistry::Create(QStringLiteral("TfrmDialPlan"), nullptr));
    ASSERT_NE(d, nullptr);
    std::unique_ptr<TfrmDialPlan> owned(d);
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    ASSERT_TRUE(dialplanroute::StoreFirstSIPRouteAs(*d, [](TRoute& r) { r.Setbri_grp(1); }));
  }
  const QString fax = QStringLiteral("Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save the configuration?");
  const QString inbound = QStringLiteral(
      "Group \"ISDN lines\" is used in the dial plan as destination, but configured as inbound.\r\nDo you want to continue "
      "and save the configuration?");
  auto f = open();
  struct Case {
    const char* what;
    std::function<void()> edit;
    QStringList asked;  // the questions at Apply, answered Yes
  } cases[] = {
      {"a management edit", [&] { set(f->pvgManagement, TfrmBRIInterfaces::mTEI, 0, QStringLiteral("5")); },
       ThisModelSupportsFax() ? QStringList{fax} : QStringList{}},
      {"the group made inbound",
       [&] { set(f->pvgGroups, TfrmBRIInterfaces::gDirection, 0, QStringLiteral("Inbound")); }, QStringList{inbound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    ASSERT_TRUE(f->bApply->isEnabled());
    const int shown = SuppressedMessages().size();
    QTest::mouseClick(f->bApply, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().mid(shown), c.asked);
    EXPECT_FALSE(f->IsSomethingChanged());  // saved after the answer
    settle(20);  // the reload the commit posts
  }

  // Both circuits moved to a new group: the one the plan routes to is left without circuits.
  expectGroupOneKept(*f, QStringLiteral("Group \"ISDN lines\" is used in the dial plan and cannot be left without circuits."),
                     QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
}

// A data circuit's PPP password is typed into its own masked editor, stored whole and shown masked.
TEST_F(BRIWindow, ADataCircuitsPasswordIsTypedMasked) {
  auto f = open();
  f->resize(1200, 420);
  KDB_Circuits::t_bri_st_circuit* c = f->Adapter().Circuit(0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->ppp, nullptr);
  // As the system stores a data circuit (the window offers no way to choose one).
  c->enabled = true;
  c->usage->SetItem(0, ChannelUsageEnum::TS_DATA);
  f->ShowHidePages();
  ASSERT_TRUE(pageShown(*f, f->tshData));
  f->pcBRIPages->setCurrentWidget(f->tshData);
  QCoreApplication::processEvents();
  ASSERT_GE(grid_input::CellCenter(f->pvgData, TfrmBRIInterfaces::dPassword, c).x(), 0);
  grid_input::Click(f->pvgData, TfrmBRIInterfaces::dPassword, c);
  grid_input::Key(f->pvgData, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("secret7"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(c->ppp->password, QStringLiteral("secret7"));
  EXPECT_EQ(get(f->pvgData, TfrmBRIInterfaces::dPassword, 0), QStringLiteral("*******"));
}
