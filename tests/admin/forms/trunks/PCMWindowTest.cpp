// The PCM Interfaces window offscreen against a velmsim system with telephone-network boards
// (127.0.0.212): two T1 circuits here and two E1 circuits on the branch slave, edited through the
// table rules and the window's wrapper, applied and read back; header buttons over a selection;
// the voice groups with their time-slot counts and checks; the time-slot map; the picture.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ServerRecords.h"

#include "ConfigurationModules.h"
#include "KDBMirror_Cas.h"
#include "DialPlanRouteSupport.h"

#include "GridInput.h"
#include "WaitFor.h"
#include "PCMInterfacesForm.h"
#include "ProfileSettingsSupport.h"
#include "AdapterPSTN.h"
#include "PSTNConfigContainer.h"
#include "PSTN_Protocols.h"
#include "TableImage.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InitialWizardFrm.h"
#include "core/SystemController.h"
#include "core/velmsSelect.h"
#include "core/MessageDlg.h"
#include "core/InternMessages.h"
#include "core/WindowRegistry.h"
#include "grid/AttachableControls.h"
#include "grid/ErrorList.h"
#include "grid/SelectionDrawGrid.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"
#include "../devices/ShownMessageBoxes.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QAction>
#include "grid/VedavoGridColumns.h"

using namespace callrules_test;
using namespace central_test;
using namespace KDB_Circuits;

namespace {

constexpr const char* kPcmPassword = "Trunks-PcmWindow-Pw1";

class PCMWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override { logout(); }
  void login() {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.212"), QLatin1String(kPcmPassword)));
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
  std::unique_ptr<TfrmPCMInterfaces> open() {
    auto* f = qobject_cast<TfrmPCMInterfaces*>(TWindowRegistry::Create(QStringLiteral("TfrmPCMInterfaces"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(900, 520);
    f->show();
    return std::unique_ptr<TfrmPCMInterfaces>(f);
  }
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = (127u << 24) | 212u;
    o.admin_password = kPcmPassword;
    o.system_type = 1;
    o.seed_pstn = true;
    return o;
  }
  static bool tableSet(Remote& r, const char* table, const char* column, const char* text) {
    TUTCRequest q = Remote::make(utc_table_set, table, column, text);
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableSet();
  }
  static QString tableGet(Remote& r, const char* table, const char* column) {
    TUTCRequest q = Remote::make(utc_table_get, table, column, "");
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableGet();
  }
  static bool tableFind(Remote& r, const char* table, const char* p2, const char* p3 = "") {
    TUTCRequest q = Remote::make(utc_table_find, table, p2, p3);
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableFind();
  }
  static void selectRows(VelmGrid::TSelectionDrawGrid* g, int col, std::initializer_list<int> rows) {
    g->SelectAll(false);
    for (int r : rows) g->SetSelected(col, r, true);
  }
  static bool buttonShown(VelmGrid::TSelectionDrawGrid* g, int col) {
    return g->HeaderButton(col) && !g->HeaderButton(col)->isHidden();
  }
  static void clickCell(VelmGrid::TSelectionDrawGrid* g, int col, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->CellRect(col, row).center());
    QCoreApplication::processEvents();
  }
  static void clickTab(TfrmPCMInterfaces& f, QWidget* page) {
    QTabBar* tabs = f.pcPCMPages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f.pcPCMPages->indexOf(page)).center());
    QCoreApplication::processEvents();
  }
  static void activate(TfrmPCMInterfaces& f) {
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }
  // The node tree's item: 0 this system, 1 the branch node.
  static void chooseNode(TfrmPCMInterfaces& f, int child) {
    QTreeWidget* tree = f.frameTVVelmSlaves->tvVelmSlaves;
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(child);
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QCoreApplication::processEvents();
  }
  // The combo laid over a circuit cell by a click, moved by the arrow keys to `text` (each step
  // is a choice, as it is for a user).
  static void chooseInCell(TfrmPCMInterfaces& f, VelmGrid::TSelectionDrawGrid* g, int col, int row, const QString& text) {
    for (int guard = 0; guard < 20 && f.Image().GetRow(row).at(f.ImageColumn(g, col)) != text; ++guard) {
      clickCell(g, col, row);
      ASSERT_TRUE(f.WizardCombo->isVisible());
      const int target = f.WizardCombo->findText(text);
      ASSERT_GE(target, 0) << text.toStdString();
      QTest::keyClick(f.WizardCombo, f.WizardCombo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
      QCoreApplication::processEvents();
    }
    ASSERT_EQ(f.Image().GetRow(row).at(f.ImageColumn(g, col)), text);
  }
  // A voice-group cell opened by a click and F2, the text typed over it and Enter.
  static void typeIntoGroupCell(TfrmPCMInterfaces& f, int tag, PCMVoiceGroupRec* group, const QString& text) {
    VelmGrid::TVedavoGrid* grid = f.pvgVoiceGroup;
    grid_input::Click(grid, tag, group);
    grid_input::Key(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor on the cell of tag " << tag;
    editor->selectAll();
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    else QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // A voice-group drop-down cell opened by a click and F2, the item reached with the arrow keys
  // and Enter.
  static void chooseInGroupCell(TfrmPCMInterfaces& f, int tag, PCMVoiceGroupRec* group, const QString& text) {
    VelmGrid::TVedavoGrid* grid = f.pvgVoiceGroup;
    grid_input::Click(grid, tag, group);
    grid_input::Key(grid, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr) << "no list on the cell of tag " << tag;
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (combo->currentIndex() != target)
      QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // The voice-group grid's popup opened by a right click and `action` clicked in it.
  static void popupAction(TfrmPCMInterfaces& f, QAction* action) {
    QWidget* rows = f.pvgVoiceGroup->viewport();
    bool clicked = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      clicked = true;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    const QPoint at(5, 5);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
    QApplication::sendEvent(rows, &menu);
    QCoreApplication::processEvents();
    ASSERT_TRUE(clicked) << "no popup";
  }
  // This system's circuit of group 1 (row 1) disabled leaves the group without circuits: Apply
  // stops with `applyError` and keeps the edit, and deleting the group is refused with
  // `deleteError`.
  void expectGroupOneKept(TfrmPCMInterfaces& f, const QString& applyError, const QString& deleteError) {
    const PCMVoiceGroupRec* group = f.Adapter().pcm_config(-1)->voiceGroups->GetItem(0);
    ASSERT_EQ(group->groupNo, 1);
    ASSERT_EQ(f.Image().GetRow(1).at(tci_PCM_ENABLED), QStringLiteral("YES"));
    selectRows(f.sdgPCM, 1, {1});
    f.PCMEnable(1);
    ASSERT_EQ(f.Image().GetRow(1).at(tci_PCM_ENABLED), QStringLiteral("NO"));
    int shown = SuppressedMessages().size();
    QTest::mouseClick(f.bApply, Qt::LeftButton);
    ASSERT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_EQ(SuppressedMessages().back(), applyError.arg(group->name));
    EXPECT_TRUE(f.ConfigurationChanged());
    f.pvgVoiceGroup->SetDataRow(0);
    shown = SuppressedMessages().size();
    f.aDelVG->trigger();
    ASSERT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_EQ(SuppressedMessages().back(), deleteError);
    EXPECT_EQ(f.Adapter().pcm_config(-1)->voiceGroups->Count(), 1);
  }
  Sim_Fixture system{options()};
};

// The circuits of every node, their pages and channel counts as the seeded system has them.
TEST_F(PCMWindow, OpensWithTheCircuitsOfEveryNode) {
  auto f = open();
  ASSERT_EQ(f->Image().RowCount(), 5);  // the header row, two T1 here, two E1 on the branch
  EXPECT_EQ(f->sdgPCM->RowCount(), 5);
  EXPECT_FALSE(f->pnlType->isEnabled());  // every node at once
  EXPECT_EQ(f->CellText(f->sdgPCM, 0, 0), QStringLiteral("#"));
  EXPECT_EQ(f->CellText(f->sdgPCM, 3, 0), QStringLiteral("Line"));
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("ESF"));
  EXPECT_EQ(f->CellText(f->sdgPCM, 4, 2), QString());  // disabled: no service
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 3), QStringLiteral("16 Frame CRC"));
  EXPECT_EQ(f->CellText(f->sdgVoice, 5, 1), QStringLiteral("1"));
  EXPECT_TRUE(f->pcPCMPages->isTabVisible(1));   // voice
  EXPECT_FALSE(f->pcPCMPages->isTabVisible(2));  // no data service
  EXPECT_FALSE(f->pcPCMPages->isTabVisible(3));  // nothing fractional
  ASSERT_EQ(f->ChannelCounts.size(), 4u);
  EXPECT_EQ(f->ChannelCounts[0], 23);  // T1 under ISDN: the D channel is no voice channel
  EXPECT_EQ(f->ChannelCounts[1], 0);
  EXPECT_EQ(f->MapSlotCount(), 24);  // the first row's type
  EXPECT_EQ(f->CellText(f->sdgMap, 1, 0), QStringLiteral("1"));
  EXPECT_FALSE(f->ConfigurationChanged());
  EXPECT_FALSE(f->bApply->isEnabled());
  // The node tree names the branch with its location.
  QTreeWidget* tree = f->frameTVVelmSlaves->tvVelmSlaves;
  EXPECT_EQ(tree->findItems(QStringLiteral("Branch - Head office"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
  compareScreen(f.get(), QStringLiteral("pcm-usage"));
}

// A model the window knows no layout for (here VelmCondor, type 0) is a programming error: the
// window is not made.
class PCMWindowOnACondor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.186"), QLatin1String(kPcmPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void TearDown() override {
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = (127u << 24) | 186u;  // an address no other test binary uses
    o.admin_password = kPcmPassword;
    o.system_type = 0;
    o.seed_pstn = true;
    return o;
  }
  Sim_Fixture system{options()};
};

TEST_F(PCMWindowOnACondor, TheWindowIsRefusedAsAnUnknownSystemType) {
  ASSERT_EQ(GetSystemType(), 0);
  try {
    delete TWindowRegistry::Create(QStringLiteral("TfrmPCMInterfaces"), nullptr);
    FAIL() << "the window was made";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Unknown system type");
  }
}

// A circuit whose board the system reports absent loads as its own row (PRESENT "YES") with its
// stored settings: a click on its Enabled cell changes it, the hardware flag stays as the system
// reported it, and Apply stores the edit.
TEST_F(PCMWindow, AnAbsentCircuitLoadsAsItsOwnRow) {
  auto* absent = static_cast<PCMCircuitRec_Base*>(CircuitsModule().PCM()->Base_pcms->Items(0));
  absent->present = false;
  ASSERT_TRUE(absent->isEnabled);
  auto f = open();
  QCoreApplication::processEvents();
  const TTableRow& row = f->Image().GetRow(1);
  EXPECT_EQ(row.at(tci_PCM_TYPE), QStringLiteral("T1"));
  EXPECT_EQ(row.at(tci_PCM_PRESENT), QStringLiteral("YES"));
  EXPECT_EQ(row.at(tci_PCM_ENABLED), QStringLiteral("YES"));
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("ESF"));
  EXPECT_EQ(f->CellText(f->sdgVoice, 1, 1), QStringLiteral("ISDN"));
  EXPECT_EQ(f->CellText(f->sdgVoice, 5, 1), QStringLiteral("1"));
  EXPECT_EQ(f->ChannelCounts[0], 23);
  // The Enabled cell of the absent circuit, clicked.
  VelmGrid::TSelectionDrawGrid* g = f->sdgPCM;
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  QCoreApplication::processEvents();
  EXPECT_EQ(f->Image().GetRow(1).at(tci_PCM_ENABLED), QStringLiteral("NO"));
  EXPECT_FALSE(f->Adapter().pcms(0)->isEnabled);
  EXPECT_FALSE(f->Adapter().pcms(0)->present);  // never written from the row
  ASSERT_TRUE(f->ConfigurationChanged());
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_FALSE(f->ConfigurationChanged());
  f.reset();
  relogin();
  TPCMAdapter stored;
  stored.LoadConfigs();
  EXPECT_FALSE(stored.pcms(0)->isEnabled);
}

// Enabling a circuit by its Enabled cell: all selected rows, and the clicked one gets its node's
// name and its protocol's profile. Header buttons follow the selection.
TEST_F(PCMWindow, EnablingACircuitAndTheHeaderButtons) {
  auto f = open();
  selectRows(f->sdgPCM, 2, {1, 2});
  f->CheckHeaderButtonState(f->sdgPCM);
  EXPECT_FALSE(buttonShown(f->sdgPCM, 2));  // the disabled row has no frame formats
  EXPECT_TRUE(buttonShown(f->sdgPCM, 1));
  selectRows(f->sdgPCM, 1, {2});
  f->PCMEnable(2);
  const TTableRow& row = f->Image().GetRow(2);
  EXPECT_EQ(row.at(tci_PCM_ENABLED), QStringLiteral("YES"));
  EXPECT_EQ(row.at(tci_PCM_VelmNAME), f->Image().GetRow(1).at(tci_PCM_VelmNAME));
  EXPECT_FALSE(row.at(tci_PCM_FRAME).isEmpty());
  EXPECT_TRUE(f->ConfigurationChanged());
  EXPECT_TRUE(f->bApply->isEnabled());
  EXPECT_TRUE(f->Adapter().pcms(1)->isEnabled);  // written back into the circuit
  // Two enabled T1 circuits of one frame format: the button shows and moves both.
  selectRows(f->sdgPCM, 2, {1, 2});
  f->CheckHeaderButtonState(f->sdgPCM);
  ASSERT_TRUE(buttonShown(f->sdgPCM, 2));
  const QString before = f->Image().GetRow(1).at(tci_PCM_FRAME);
  f->DoHeaderClick(f->sdgPCM, 2);
  EXPECT_NE(f->Image().GetRow(1).at(tci_PCM_FRAME), before);
  EXPECT_EQ(f->Image().GetRow(2).at(tci_PCM_FRAME), f->Image().GetRow(1).at(tci_PCM_FRAME));
  EXPECT_EQ(f->ChannelCounts[1], 23);
}

// A click on a cell with choices lays the list over that cell showing the cell's text; an item
// picked with the keys goes to the selected rows and the list leaves.
TEST_F(PCMWindow, AClickedCellGetsItsChoiceListOverIt) {
  auto f = open();
  f->pcPCMPages->setCurrentWidget(f->tshVoice);
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  VelmGrid::TSelectionDrawGrid* g = f->sdgVoice;
  QStringList choices;
  ASSERT_TRUE(f->CellChoices(g, 1, 1, choices));
  ASSERT_GE(choices.size(), 2);
  const QString before = f->Image().GetRow(1).at(tci_VOICE_TYPE);
  const QRect cell = g->CellRect(1, 1);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(f->WizardCombo->isVisible());
  EXPECT_TRUE(f->WizardCombo->Attached());
  EXPECT_EQ(f->WizardCombo->currentText(), before);
  EXPECT_EQ(f->WizardCombo->count(), choices.size());
  // It covers the cell (to a pixel or two at each edge).
  const QRect over(f->WizardCombo->mapTo(f.get(), QPoint(0, 0)), f->WizardCombo->size());
  const QRect under(g->viewport()->mapTo(f.get(), cell.topLeft()), cell.size());
  for (int d : {over.left() - under.left(), over.top() - under.top(), over.right() - under.right(),
                over.bottom() - under.bottom()})
    EXPECT_LE(std::abs(d), 2) << d;
  const int at = f->WizardCombo->currentIndex();
  QTest::keyClick(f->WizardCombo, at + 1 < choices.size() ? Qt::Key_Down : Qt::Key_Up);
  const QString picked = choices[at + 1 < choices.size() ? at + 1 : at - 1];
  EXPECT_EQ(f->Image().GetRow(1).at(tci_VOICE_TYPE), picked);
  EXPECT_FALSE(f->WizardCombo->isVisible());
  EXPECT_TRUE(f->ConfigurationChanged());
}

// The branch node's circuit keeps ISDN signalling, through the combo or a header button.
TEST_F(PCMWindow, ABranchCircuitKeepsISDN) {
  auto f = open();
  QStringList choices;
  EXPECT_FALSE(f->CellChoices(f->sdgVoice, 1, 3, choices));
  selectRows(f->sdgVoice, 1, {1, 3});
  f->SetColInSelected(f->sdgVoice, 1, QStringLiteral("CAS"));
  EXPECT_EQ(f->Image().GetRow(1).at(tci_VOICE_TYPE), QStringLiteral("CAS"));
  EXPECT_EQ(f->Image().GetRow(3).at(tci_VOICE_TYPE), QStringLiteral("ISDN"));
}

// Through the wrapper: a T1 frame format here and an E1 line code on the branch, applied and
// read back by a second administrator; a refused commit leaves both sides as they were.
TEST_F(PCMWindow, T1AndE1EditsThroughTheWrapperAreReadBack) {
  {
    auto f = open();
    Remote r(f.get());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.get("TabVoiceVisible"), QStringLiteral("True"));
    EXPECT_EQ(r.get("TabDataVisible"), QStringLiteral("False"));
    EXPECT_EQ(r.get("ApplyStatus"), QStringLiteral("False"));
    EXPECT_EQ(r.get("Nothing"), QStringLiteral("Error!!!"));
    EXPECT_FALSE(tableFind(r, "UsageGrid", "5"));  // the row count itself
    ASSERT_TRUE(tableFind(r, "UsageGrid", "1"));
    EXPECT_EQ(tableGet(r, "UsageGrid", "Frame"), QStringLiteral("ESF"));
    EXPECT_TRUE(tableSet(r, "UsageGrid", "Frame", "d4(sf)"));  // any case
    EXPECT_EQ(tableGet(r, "UsageGrid", "Frame"), QStringLiteral("D4(SF)"));
    EXPECT_FALSE(tableSet(r, "UsageGrid", "Frame", "CRC4"));  // not a T1 format
    f->sdgPCM->SelectAll(false);
    ASSERT_TRUE(tableFind(r, "UsageGrid", "3"));
    EXPECT_TRUE(tableSet(r, "UsageGrid", "Line", "AMI"));
    EXPECT_FALSE(tableSet(r, "UsageGrid", "No such column", "x"));
    ASSERT_TRUE(tableFind(r, "VoiceGrid", "1"));
    EXPECT_FALSE(tableSet(r, "VoiceGrid", "Protocol", "no_such_protocol"));
    EXPECT_EQ(tableGet(r, "VoiceGrid", "Signalling"), QStringLiteral("ISDN"));
    EXPECT_EQ(r.get("ApplyStatus"), QStringLiteral("True"));
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    r.command("Apply");
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    // The question about outbound fax (no group allows it), then the system's refusal.
    ASSERT_EQ(SuppressedMessages().size(), shown + 2);
    EXPECT_TRUE(SuppressedMessages().at(shown).startsWith(QStringLiteral("Some of Voice Groups do not allow outbound fax.")));
    EXPECT_TRUE(f->ConfigurationChanged());  // the edits stay for another try
    r.command("Apply");
    EXPECT_FALSE(f->ConfigurationChanged());
  }
  relogin();
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  // Each circuit keeps its number within its own node.
  EXPECT_EQ(pcm.pcms(1)->pcmNo, 2);
  EXPECT_EQ(pcm.pcms(2)->pcmNo, 1);
  EXPECT_EQ(pcm.pcms(3)->pcmNo, 2);
  EXPECT_EQ(pcm.pcms(0)->frameFormat, PCMFrameFormatEnum::D4_SF);
  EXPECT_EQ(pcm.pcms(2)->lineCode, PCMLineCodeEnum::AMI);
  EXPECT_EQ(pcm.GetPcmByCircuitIndex(2)->circuitType, PCMCircuitTypeEnum::E1);
  auto f = open();
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("D4(SF)"));
  EXPECT_FALSE(f->ConfigurationChanged());
}

// The groups table of the wrapper writes into the current group row; an unknown column is refused.
// With no group at all a known column still answers true (the request is taken, nothing written).
TEST_F(PCMWindow, GroupsTableSetWritesTheCurrentGroupAndAnswersTrueWithoutGroups) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  ASSERT_GE(f->pvgVoiceGroup->DataRowCount(), 1);
  const QString name = f->Adapter().VoiceGroup(0)->name;
  ASSERT_TRUE(tableFind(r, "GroupsGrid", "Name", name.toUtf8().constData()));
  EXPECT_TRUE(tableSet(r, "GroupsGrid", "Name", "TrunkA"));
  EXPECT_EQ(tableGet(r, "GroupsGrid", "Name"), QStringLiteral("TrunkA"));
  EXPECT_FALSE(tableSet(r, "GroupsGrid", "No such column", "x"));
  EXPECT_EQ(tableGet(r, "GroupsGrid", "Name"), QStringLiteral("TrunkA"));

  while (f->Adapter().voice_group_count() > 0) {
    PCMVoiceGroupRec* g = f->Adapter().VoiceGroup(0);
    f->Adapter().pcm_config(g)->DeleteVoiceGroup(*g);
  }
  f->pvgVoiceGroup->UpdateRowCount();
  ASSERT_EQ(f->pvgVoiceGroup->DataRowCount(), 0);
  const struct {
    const char* column;
    bool answer;
  } empty[] = {{"Name", true}, {"GroupNum", true}, {"OutboundFax", true}, {"No such column", false}};
  for (const auto& c : empty) EXPECT_EQ(tableSet(r, "GroupsGrid", c.column, "7"), c.answer) << c.column;
  EXPECT_EQ(f->pvgVoiceGroup->DataRowCount(), 0);
  EXPECT_EQ(tableGet(r, "GroupsGrid", "Name"), QString());
}

// Apply on the setup wizard's page opens no transaction and leaves the page changed: the session's
// next change is stored at once, and the wizard's finish stores the page.
TEST_F(PCMWindow, AsAWizardPageApplyLeavesNoTransactionOpen) {
  Sim_DataManager& dm = system.sim->datamanager();
  const std::int32_t user = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "carl"));
  ASSERT_GT(user, 0);
  {
    TInitialWizard wizard;
    wizard.Restart = [] {};
    wizard.ExitConfirmed = [] { return true; };
    auto* f = qobject_cast<TfrmPCMInterfaces*>(TWindowRegistry::Create(QStringLiteral("TfrmPCMInterfacesModal"), nullptr));
    ASSERT_NE(f, nullptr);
    wizard.AddForm(f);
    wizard.AddForm(new TInitialWizardFinalForm);
    ASSERT_TRUE(f->WizardMode());
    QTest::qWait(200);  // the notices of the login's reload reach the page before the edit
    ASSERT_FALSE(f->Adapter().pcms(1)->isEnabled);
    selectRows(f->sdgPCM, 1, {2});
    f->PCMEnable(2);  // the second circuit
    ASSERT_TRUE(f->ConfigurationChanged());
    f->ApplyChanges();
    EXPECT_TRUE(f->ConfigurationChanged());
    DeleteUser(id(user));
    Sim_DataManager::Row row;
    EXPECT_FALSE(dm.get(std::string(), Sim_DataManager::kUser, user, &row));
    wizard.Finish();
    EXPECT_FALSE(f->ConfigurationChanged());
  }
  relogin();
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  EXPECT_TRUE(pcm.pcms(1)->isEnabled);
}

// In the setup wizard "&Next >>" checks the page as Apply would, changed or not: the outbound fax
// question comes each time; the restart page says whether anything was changed.
TEST_F(PCMWindow, AsAWizardPageItAsksBeforeSavingOnEveryNext) {
  TInitialWizard wizard;
  wizard.Restart = [] {};
  wizard.ExitConfirmed = [] { return true; };
  auto* f = qobject_cast<TfrmPCMInterfaces*>(TWindowRegistry::Create(QStringLiteral("TfrmPCMInterfacesModal"), nullptr));
  ASSERT_NE(f, nullptr);
  wizard.AddForm(f);
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(last);
  wizard.Start();
  ASSERT_TRUE(f->isVisible());
  ASSERT_FALSE(f->ConfigurationChanged());
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->bNext, Qt::LeftButton);  // the question answers Yes in the test mode
  ASSERT_TRUE(last->isVisible());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(SuppressedMessages().at(shown).startsWith(QStringLiteral("Some of Voice Groups do not allow outbound fax.")));
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Nothing was changed"));

  QTest::mouseClick(last->bBack, Qt::LeftButton);
  ASSERT_TRUE(f->isVisible());
  selectRows(f->sdgPCM, 1, {2});
  f->PCMEnable(2);
  ASSERT_TRUE(f->ConfigurationChanged());
  QTest::mouseClick(f->bNext, Qt::LeftButton);
  ASSERT_TRUE(last->isVisible());
  ASSERT_EQ(SuppressedMessages().size(), shown + 2);
  EXPECT_TRUE(SuppressedMessages().at(shown + 1).startsWith(QStringLiteral("Some of Voice Groups do not allow outbound fax.")));
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Restart Velm system to apply all changes"));
  wizard.CloseAllForms();
}

// A restart refused at Apply sends nothing and leaves no transaction open: the session's next
// change is stored at once, and the window keeps its edits.
TEST_F(PCMWindow, ARefusedRestartLeavesNoTransactionOpen) {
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
  selectRows(f->sdgPCM, 1, {2});
  f->PCMEnable(2);
  f->Adapter().pcm_config(-1)->NeedReboot = true;
  const int asked = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Cancel);  // the restart question
  f->ApplyChanges();
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), asked + 1);
  EXPECT_TRUE(f->ConfigurationChanged());
  DeleteUser(id(user));
  Sim_DataManager::Row row;
  EXPECT_FALSE(dm.get(std::string(), Sim_DataManager::kUser, user, &row));
  TPCMAdapter stored;
  stored.LoadConfigs();
  EXPECT_FALSE(stored.pcms(1)->isEnabled);
}

// Inbound time slots: an Inbound group reserves all of them, an Outbound one none, and a typed
// count is kept between the inbound-only slots and the total less the fax channels.
// A PRI profile that a circuit uses is kept by "PRI Settings" whatever its display name.
TEST_F(PCMWindow, AProfileInUseCannotBeDeletedWhateverItsDisplayName) {
  auto f = open();
  f->pcPCMPages->setCurrentWidget(f->tshVoice);
  f->CheckSettingsBtn(1);
  ASSERT_EQ(f->btnPRISettings->text(), QStringLiteral("&PRI Settings"));
  const profilesettings::Profile copy = profilesettings::DuplicateFirst(f->btnPRISettings);
  ASSERT_FALSE(copy.display.isEmpty());
  ASSERT_NE(copy.name, copy.display);
  f->Adapter().pcms(0)->ProfileName = copy.name;
  const int shown = SuppressedMessages().size();
  const auto [before, after] = profilesettings::TryDelete(f->btnPRISettings, copy.display);
  ASSERT_GT(before, 0);
  EXPECT_EQ(after, before);
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Profile can not be deleted because it is used in PRI configuration"));
}

// A CAS protocol whose display name holds a comma is one protocol to the side rules: choosing it
// gives its row the one side it runs on.
TEST_F(PCMWindow, AProtocolNamedWithACommaKeepsItsSide) {
  {
    std::unique_ptr<KDB_Cas::TCasUsrProtList> usr(CasModule().Clone_CasUsrProtList());
    ASSERT_TRUE(usr && usr->List);
    auto* p = KDB_Cas::TCasProtocol::CreateInstance(usr.get());
    p->Name = QStringLiteral("cas_em_delay");
    p->Display = QStringLiteral("E&M Wink, Delay");
    p->DefaultProfile = QStringLiteral("cas_default");
    p->UsrFsm = QStringLiteral("cas_usr");
    usr->List->Add(p);
    const TransactionDescription tx = StartTransaction();
    CasModule().QueueForUpdate(tx, {usr.get()});
    CommitTransaction();
  }
  relogin();
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  f->pcPCMPages->setCurrentWidget(f->tshVoice);
  ASSERT_TRUE(tableFind(r, "VoiceGrid", "1"));
  ASSERT_TRUE(tableSet(r, "VoiceGrid", "Signalling", "CAS"));
  ASSERT_TRUE(tableSet(r, "VoiceGrid", "Protocol", "cas_em_delay"));  // by its internal name
  EXPECT_EQ(tableGet(r, "VoiceGrid", "Protocol"), QStringLiteral("E&M Wink, Delay"));
  EXPECT_EQ(tableGet(r, "VoiceGrid", "Side"), QStringLiteral("User"));
  ASSERT_TRUE(tableSet(r, "VoiceGrid", "Protocol", "cas_em_wink"));  // runs on both sides
  EXPECT_FALSE(tableGet(r, "VoiceGrid", "Side").isEmpty());
}

// Unrecognized DIDs routed to a trunk group that is not a tie line: Apply warns and, on OK, the
// outside dial plan's default route goes back to the auto attendant, stored on its own.
TEST_F(PCMWindow, ADIDSinkOnAPSTNGroupIsClearedOnApply) {
  using namespace KDB_CallRouting;
  dialplanroute::StoreDIDSink([](TRoute& r) { r.Setpcm_grp(1); });
  ASSERT_EQ(GlobalOutside()->def_routing()->default_sink()->Get_type(), TRouteType::rtVoiceGroupPCM);
  auto f = open();
  const PCMVoiceGroupRec* group = f->Adapter().pcm_config(-1)->voiceGroups->GetItem(0);
  ASSERT_EQ(group->groupNo, 1);
  ASSERT_NE(group->facility, TrunkFacilityEnum::TIE_LINE);
  const QString name = group->name;
  Remote r(f.get());
  ASSERT_TRUE(tableFind(r, "UsageGrid", "1"));
  ASSERT_TRUE(tableSet(r, "UsageGrid", "Frame", "D4(SF)"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  const QString warning = QStringLiteral(
      "All calls with unrecognized DID number are being routed to trunk group \"%1\". If you change the facility of this "
      "group to PSTN, the dial plan settings (see \"Outside\" of the Dial Plan) will be cleared.")
                              .arg(name);
  EXPECT_TRUE(SuppressedMessages().mid(shown).contains(warning)) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(GlobalOutside()->def_routing()->default_sink()->Get_type(), TRouteType::rtDefaultAA);
  EXPECT_FALSE(f->ConfigurationChanged());
}

TEST_F(PCMWindow, VoiceGroupCountsFollowTheirDirection) {
  auto f = open();
  ASSERT_GE(f->pvgVoiceGroup->DataRowCount(), 1);
  auto* g = static_cast<PCMVoiceGroupRec*>(f->pvgVoiceGroup->GetRowData(0));
  ASSERT_EQ(g->name, QStringLiteral("PSTN trunk"));
  EXPECT_EQ(f->GetCircuitCountForGroups(*g, QStringLiteral("VI")), 23);
  VelmGrid::TVedavoGridMediator* m = f->pvgVoiceGroup->Mediator();
  struct Case {
    const char* what;
    int direction, fax;
    const char* typed;
    int inbound, faxAfter;
  } cases[] = {
      {"typed within", 2, 0, "5", 5, 0},
      {"above the total less fax", 2, 20, "10", 3, 20},
      {"not a number", 2, 0, "x", 0, 0},
      {"negative", 2, 0, "-4", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g->direction = PSTNDirectionEnum(c.direction);
    g->outboundFaxChannels = c.fax;
    m->SetCellValue(f->pvgVoiceGroup, TfrmPCMInterfaces::vgInboundTS, g, QString::fromLatin1(c.typed));
    EXPECT_EQ(g->reservedIncomingTimeSlots, c.inbound);
    EXPECT_EQ(g->outboundFaxChannels, c.faxAfter);
  }
  g->reservedIncomingTimeSlots = 1;
  m->SetCellValue(f->pvgVoiceGroup, TfrmPCMInterfaces::vgOutFax, g, QStringLiteral("40"));
  EXPECT_EQ(g->outboundFaxChannels, 22);
  m->SetCellValue(f->pvgVoiceGroup, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Inbound"));
  EXPECT_EQ(g->reservedIncomingTimeSlots, 23);
  EXPECT_EQ(g->outboundFaxChannels, 0);
  m->SetCellValue(f->pvgVoiceGroup, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Outbound"));
  EXPECT_EQ(g->reservedIncomingTimeSlots, 0);
  m->SetCellValue(f->pvgVoiceGroup, TfrmPCMInterfaces::vgName, g, QStringLiteral("Main trunk/1"));
  EXPECT_EQ(g->name, QStringLiteral("Maintrunk1"));
  EXPECT_TRUE(f->ConfigurationChanged());
}

// The group name typed into its cell: a blank is dropped as it is typed; a name still in the
// editor when Apply is taken by its key ("&Apply") is checked and stored.
TEST_F(PCMWindow, AGroupNameTypedIntoItsCellIsStoredByApplysKey) {
  auto f = open();
  f->pcPCMPages->setCurrentWidget(f->tshVoice);
  QCoreApplication::processEvents();
  VelmGrid::TVedavoGrid* grid = f->pvgVoiceGroup;
  auto* group = static_cast<PCMVoiceGroupRec*>(grid->GetRowData(0));
  ASSERT_NE(group, nullptr);
  auto typeName = [&](const char* text) -> QLineEdit* {
    grid_input::Click(grid, TfrmPCMInterfaces::vgName, group);
    grid_input::Key(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, QLatin1String(text));
    return editor;
  };
  QLineEdit* editor = typeName("Main trunk");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Maintrunk"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(group->name, QStringLiteral("Maintrunk"));
  ASSERT_TRUE(f->bApply->isEnabled());
  editor = typeName("Trunk2");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !f->ConfigurationChanged();
  }, 5000));
  EXPECT_EQ(CircuitsModule().PCM()->voiceGroups->GetItem(0)->name, QStringLiteral("Trunk2"));
}

// A group name being typed when another administrator stores the PCM configuration: the reload
// takes the editor away with the groups it edited; Enter afterwards writes nothing anywhere.
TEST_F(PCMWindow, AnOutsideChangeWhileAGroupNameIsTypedEndsTheEditing) {
  auto f = open();
  f->pcPCMPages->setCurrentWidget(f->tshVoice);
  QCoreApplication::processEvents();
  VelmGrid::TVedavoGrid* grid = f->pvgVoiceGroup;
  auto* group = static_cast<PCMVoiceGroupRec*>(grid->GetRowData(0));
  const QString stored = group->name;
  grid_input::Click(grid, TfrmPCMInterfaces::vgName, group);
  grid_input::Key(grid, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Typed"));
  dialplanroute::StorePSTNElsewhere<TPCMAdapter>([](TPCMAdapter& other) { other.pcms(0)->frameFormat = PCMFrameFormatEnum::D4_SF; });
  QCoreApplication::processEvents();  // the posted reload message
  EXPECT_FALSE(grid->EditorMode());
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(f->ConfigurationChanged());
  ASSERT_GE(grid->DataRowCount(), 1);
  EXPECT_EQ(static_cast<PCMVoiceGroupRec*>(grid->GetRowData(0))->name, stored);
}

// Group refusals: one with circuits cannot go; a node holds no more groups than the system has
// PCM interfaces; names must be set and unique.
TEST_F(PCMWindow, VoiceGroupRefusalsAndNameChecks) {
  auto f = open();
  auto* g = static_cast<PCMVoiceGroupRec*>(f->pvgVoiceGroup->GetRowData(0));
  f->pvgVoiceGroup->SetDataRow(0);
  f->DeleteVoiceGroup();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Voice group can not be deleted because it contains circuits"));
  const int before = f->Adapter().voice_group_count();
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);  // the node picker: this system
  f->AddVoiceGroup();
  EXPECT_EQ(f->Adapter().voice_group_count(), before + 1);
  // The grid lists the groups by number, the new one among them.
  std::vector<int> numbers;
  for (int i = 0; i < f->pvgVoiceGroup->DataRowCount(); ++i)
    numbers.push_back(static_cast<PCMVoiceGroupRec*>(f->pvgVoiceGroup->GetRowData(i))->groupNo);
  EXPECT_EQ(int(numbers.size()), before + 1);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(f->pvgVoiceGroup->FixedCols(), 1);
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  f->AddVoiceGroup();
  EXPECT_EQ(f->Adapter().voice_group_count(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot create more than 2 voice groups"));
  PCMVoiceGroupRec* added = f->Adapter().pcm_config(-1)->voiceGroups->GetItem(1);
  added->name = g->name;
  EXPECT_FALSE(f->CheckGroupNames());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Duplicate Group name"));
  added->name.clear();
  EXPECT_FALSE(f->CheckGroupNames());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Group name is empty"));
  added->name = QStringLiteral("Spare");
  EXPECT_TRUE(f->CheckGroupNames());
  // The unused group goes.
  for (int i = 0; i < f->pvgVoiceGroup->DataRowCount(); ++i)
    if (f->pvgVoiceGroup->GetRowData(i) == added) f->pvgVoiceGroup->SetDataRow(i);
  f->DeleteVoiceGroup();
  EXPECT_EQ(f->Adapter().voice_group_count(), before);
}

// Two enabled data circuits are refused, and so is data service on a branch node's circuit. The
// rules here offer voice services only; stored circuits may still carry a data service.
TEST_F(PCMWindow, DataServiceChecks) {
  auto f = open();
  selectRows(f->sdgPCM, 1, {2});
  f->PCMEnable(2);
  f->Image().GetRow(1)[tci_PCM_SERVICE] = QStringLiteral("Data (full)");
  f->Image().GetRow(2)[tci_PCM_SERVICE] = QStringLiteral("Mixed");
  f->ShowHideTabs();
  EXPECT_TRUE(f->pcPCMPages->isTabVisible(2));  // data
  EXPECT_TRUE(f->pcPCMPages->isTabVisible(3));  // map
  EXPECT_FALSE(f->CheckData(true));
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Only one PCM circuit per system can be used for data service."));
  f->Image().GetRow(1)[tci_PCM_SERVICE] = QStringLiteral("Voice (full)");
  f->Image().GetRow(2)[tci_PCM_SERVICE] = QStringLiteral("Voice (full)");
  f->Image().GetRow(3)[tci_PCM_SERVICE] = QStringLiteral("Data (unstructured)");
  EXPECT_FALSE(f->CheckData(true));
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Only PCM circuit of cluster's master can be used for data service."));
  f->Image().GetRow(3)[tci_PCM_SERVICE] = QStringLiteral("Voice (full)");
  EXPECT_TRUE(f->CheckData(true));
}

// E1 by the type buttons, open once the node tree shows this system alone: every row turns E1
// with new frame formats, the map has 32 slots and the voice groups lose their attenuation
// column; T1 brings back what the rows had; Apply stores the node's type.
TEST_F(PCMWindow, ChoosingE1TurnsEveryRow) {
  auto f = open();
  QCoreApplication::processEvents();
  activate(*f);
  chooseNode(*f, 0);
  ASSERT_TRUE(f->pnlType->isEnabled());
  ASSERT_TRUE(f->rbT1->isChecked());
  const QString frame = f->Image().GetRow(1).at(tci_PCM_FRAME);
  QTest::mouseClick(f->rbE1, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(f->rbE1->isChecked());
  for (int row = 1; row < f->Image().RowCount(); ++row) EXPECT_EQ(f->Image().GetRow(row).at(tci_PCM_TYPE), QStringLiteral("E1"));
  EXPECT_EQ(f->Image().GetRow(1).at(tci_PCM_LINE), QStringLiteral("HDB3"));
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("16 Frame CRC"));
  EXPECT_EQ(f->MapSlotCount(), 32);
  EXPECT_EQ(f->sdgMap->ColCount(), 33);
  EXPECT_EQ(f->CellText(f->sdgMap, 1, 0), QStringLiteral("0"));  // E1 slots count from 0
  EXPECT_FALSE(f->pvgVoiceGroup->Columns()->FindByTag(TfrmPCMInterfaces::vgAttenuation)->Visible());
  EXPECT_TRUE(f->ConfigurationChanged());
  QTest::mouseClick(f->rbT1, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), frame);
  EXPECT_EQ(f->sdgMap->ColCount(), 25);
  EXPECT_TRUE(f->pvgVoiceGroup->Columns()->FindByTag(TfrmPCMInterfaces::vgAttenuation)->Visible());
  QTest::mouseClick(f->rbE1, Qt::LeftButton);
  QCoreApplication::processEvents();
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_FALSE(f->ConfigurationChanged());
  f.reset();
  relogin();
  TPCMAdapter stored;
  stored.LoadConfigs();
  EXPECT_EQ(stored.pcm_config(-1)->circuitType, PCMCircuitTypeEnum::E1);
  EXPECT_EQ(stored.pcms(0)->frameFormat, PCMFrameFormatEnum::FRAME16CRC);
}

// The map's slot columns share its width, again after the window is resized.
TEST_F(PCMWindow, TheMapColumnsFollowTheWindowWidth) {
  auto f = open();
  f->pcPCMPages->setCurrentWidget(f->tshMap);
  QCoreApplication::processEvents();
  auto laidOut = [&] {
    int total = 0;
    for (int c = 0; c < f->sdgMap->ColCount(); ++c) total += f->sdgMap->ColWidths(c) + f->sdgMap->GridLineWidth();
    return total;
  };
  std::vector<int> slotWidths;
  for (int width : {900, 1400}) {
    f->resize(width, 520);
    QCoreApplication::processEvents();
    const int client = f->sdgMap->viewport()->width();
    EXPECT_LE(laidOut(), client) << width;
    EXPECT_GT(laidOut(), client - f->sdgMap->ColCount()) << width;  // only the division's rest is left
    slotWidths.push_back(f->sdgMap->ColWidths(1));
  }
  EXPECT_GT(slotWidths[1], slotWidths[0]);
}

// Change On Click: a double click on a Service cell cycles the service of the selected rows.
TEST_F(PCMWindow, ChangeOnClickCyclesTheSelectedRows) {
  auto f = open();
  f->ChangeOnClick->setChecked(true);
  selectRows(f->sdgPCM, 4, {1});
  f->CheckHeaderButtonState(f->sdgPCM);
  ASSERT_TRUE(buttonShown(f->sdgPCM, 4));
  const QString before = f->Image().GetRow(1).at(tci_PCM_SERVICE);
  f->sdgPCM->SetCol(4);
  f->sdgPCM->SetRow(1);
  f->sdgPCM->DblClick();
  EXPECT_NE(f->Image().GetRow(1).at(tci_PCM_SERVICE), before);
  EXPECT_TRUE(f->ConfigurationChanged());
  f->SelectFromList->setChecked(true);  // the other mode: a double click changes nothing
  const QString after = f->Image().GetRow(1).at(tci_PCM_SERVICE);
  f->sdgPCM->DblClick();
  EXPECT_EQ(f->Image().GetRow(1).at(tci_PCM_SERVICE), after);
}

// The time-slot map: keys into the selected slots, corrected by the rules.
TEST_F(PCMWindow, MapKeysAreCorrectedByTheRules) {
  auto f = open();
  selectRows(f->sdgPCM, 4, {1});
  f->SetColInSelected(f->sdgPCM, 4, QStringLiteral("Voice (fractional)"));
  f->ShowHideTabs();
  EXPECT_TRUE(f->pcPCMPages->isTabVisible(3));
  f->sdgMap->SelectAll(false);
  f->sdgMap->SelectRect(1, 1, 24, 1, true);
  EXPECT_TRUE(f->InterpretMapKey(QLatin1Char('n')));
  EXPECT_EQ(f->ChannelCounts[0], 0);
  EXPECT_TRUE(f->InterpretMapKey(QLatin1Char('v')));
  EXPECT_EQ(f->Image().GetRow(1).at(tci_DATA_MAP0 + 23), QStringLiteral("N"));  // the D channel stays
  EXPECT_EQ(f->ChannelCounts[0], 23);
  EXPECT_FALSE(f->InterpretMapKey(QLatin1Char('x')));
  EXPECT_EQ(f->CellText(f->sdgMap, 24, 1), QString());  // "N" shows empty
  // The wrapper's map cell is given by numbers; any other text is a conversion error.
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_THROW(tableSet(r, "MapGrid", "x", "1"), std::invalid_argument);
  EXPECT_THROW(tableSet(r, "MapGrid", "1", "one"), std::invalid_argument);
  EXPECT_TRUE(tableFind(r, "MapGrid", "1"));
  EXPECT_EQ(tableGet(r, "MapGrid", "1"), f->CellText(f->sdgMap, 1, 1));
}

// A double click on a time slot moves it, and the selected slots of its column, to the next letter
// the rules allow there.
TEST_F(PCMWindow, AMapDoubleClickTakesTheNextLetter) {
  auto f = open();
  QCoreApplication::processEvents();  // what the login posted
  selectRows(f->sdgPCM, 4, {1});
  f->SetColInSelected(f->sdgPCM, 4, QStringLiteral("Voice (fractional)"));
  f->ShowHideTabs();
  f->pcPCMPages->setCurrentWidget(f->tshMap);
  f->sdgMap->SelectAll(false);
  QStringList choices;
  ASSERT_TRUE(f->Image().GetChoices(1, tci_DATA_MAP0, choices));
  ASSERT_GT(choices.size(), 1) << choices.join(QLatin1Char(',')).toStdString();
  const QString before = f->Image().GetRow(1).at(tci_DATA_MAP0);
  const QString expected = choices.at((choices.indexOf(before) + 1) % choices.size());
  const QPoint cell = f->sdgMap->CellRect(1, 1).center();
  QTest::mouseClick(f->sdgMap->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(f->sdgMap->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(f->Image().GetRow(1).at(tci_DATA_MAP0), expected);
  EXPECT_TRUE(f->ConfigurationChanged());
}

// Another administrator's PCM change reaches the window as the reload message, possibly ahead of
// the outside-change notice: unapplied edits are dropped with the same word as on that notice, and
// only once; without edits the reload says nothing.
TEST_F(PCMWindow, AStoredChangeElsewhereSaysTheEditsAreLost) {
  auto f = open();
  QCoreApplication::processEvents();  // what the login posted
  const int shown = SuppressedMessages().size();
  // The edit: Change On Click, a double click on the first circuit's Service cell.
  f->ChangeOnClick->trigger();
  ASSERT_TRUE(f->ChangeOnClick->isChecked());
  const QString service = f->Image().GetRow(1).at(tci_PCM_SERVICE);
  const QPoint cell = f->sdgPCM->CellRect(4, 1).center();
  QTest::mouseClick(f->sdgPCM->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(f->sdgPCM->viewport(), Qt::LeftButton, {}, cell);
  ASSERT_NE(f->Image().GetRow(1).at(tci_PCM_SERVICE), service);
  ASSERT_TRUE(f->ConfigurationChanged());
  // The other administrator stores another frame format for the first circuit.
  auto storeFrame = [](PCMFrameFormatEnum format) {
    dialplanroute::StorePSTNElsewhere<TPCMAdapter>([&](TPCMAdapter& other) { other.pcms(0)->frameFormat = format; });
  };
  storeFrame(PCMFrameFormatEnum::D4_SF);
  QCoreApplication::processEvents();  // the posted reload message
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("PCM Configuration has been updated by other Administrator.\r\nThe changes you made will be lost."));
  EXPECT_FALSE(f->ConfigurationChanged());
  EXPECT_EQ(f->Image().GetRow(1).at(tci_PCM_SERVICE), service);
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("D4(SF)"));
  // The notice that follows finds nothing left to lose.
  TExternalChangeDescr pcm;
  pcm.KDBChanges = 1u;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&pcm));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  // Without edits a stored change reloads without a word.
  storeFrame(PCMFrameFormatEnum::ESF);
  QCoreApplication::processEvents();
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(f->CellText(f->sdgPCM, 2, 1), QStringLiteral("ESF"));
}

// The Usage grid's Enabled cells are drawn as images centred in the cell: a box, checked for an
// enabled circuit; in the font colour, and in the selected-text colour inside the selection.
TEST_F(PCMWindow, EnabledCellsAreDrawnAsCentredImages) {
  auto f = open();
  QCoreApplication::processEvents();
  VelmGrid::TSelectionDrawGrid* g = f->sdgPCM;
  int yes = -1, no = -1;
  for (int row = 1; row < f->Image().RowCount(); ++row) {
    const QString v = f->Image().GetRow(row).at(tci_PCM_ENABLED);
    if (v == QLatin1String("YES") && yes < 0) yes = row;
    if (v == QLatin1String("NO") && no < 0) no = row;
  }
  ASSERT_GT(yes, 0);
  ASSERT_GT(no, 0);
  g->SelectAll(false);
  // Pixels of `colour` in the cell's left and right halves.
  auto count = [&](int row, QRgb colour) {
    g->viewport()->repaint();
    const QImage shot = g->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = g->CellRect(1, row).intersected(shot.rect());
    std::pair<int, int> halves{0, 0};
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if ((shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) (x - cell.left() < cell.width() / 2 ? halves.first : halves.second)++;
    return halves;
  };
  const QRgb font = QColor::fromRgb(g->FontColor()).rgb(), selected = QColor::fromRgb(g->SelectedFontColor()).rgb();
  const auto box = count(no, font), checked = count(yes, font);
  EXPECT_GT(box.first, 10);
  EXPECT_NEAR(box.first, box.second, 3);  // centred
  EXPECT_GT(checked.first + checked.second, box.first + box.second + 5);  // the check mark
  EXPECT_EQ(f->CellText(g, 1, yes), QStringLiteral("\u2611"));  // what the UI-test wrapper reads
  g->SelectRow(yes, true);
  const auto inSelection = count(yes, selected);
  EXPECT_EQ(inSelection.first + inSelection.second, checked.first + checked.second);
  EXPECT_EQ(count(yes, font).first + count(yes, font).second, 0);
}

// Map cells the rules leave no choice (M23 of a T1 row under ISDN) are drawn in the inactive-caption
// colour; a cell with choices, or one inside the selection, is not.
TEST_F(PCMWindow, MapCellsWithoutChoiceAreInTheInactiveCaptionColour) {
  auto f = open();
  QCoreApplication::processEvents();
  selectRows(f->sdgPCM, 4, {1});
  f->SetColInSelected(f->sdgPCM, 4, QStringLiteral("Voice (fractional)"));
  f->ShowHideTabs();
  f->pcPCMPages->setCurrentWidget(f->tshMap);
  QCoreApplication::processEvents();
  f->sdgMap->SelectAll(false);
  auto colourAt = [&](int col) {
    f->sdgMap->viewport()->repaint();
    const QImage shot = f->sdgMap->viewport()->grab().toImage();
    return shot.pixel(f->sdgMap->CellRect(col, 1).topLeft() + QPoint(3, 3)) | 0xff000000;
  };
  const QRgb inactiveCaption = qRgb(191, 205, 219);
  ASSERT_EQ(f->Image().GetRow(1).at(tci_PCM_TYPE), QStringLiteral("T1"));
  ASSERT_EQ(f->Image().GetRow(1).at(tci_VOICE_TYPE), QStringLiteral("ISDN"));
  EXPECT_EQ(colourAt(24), inactiveCaption);  // M23
  EXPECT_NE(colourAt(2), inactiveCaption);   // M1: voice or not
  f->sdgMap->SetSelected(24, 1, true);
  EXPECT_NE(colourAt(24), inactiveCaption);
}

// A group a location's emergency routing names, or the dial plan routes to, cannot be left
// without circuits nor deleted; an inbound group the dial plan routes to is questioned at Apply.
TEST_F(PCMWindow, AGroupOfEmergencyRoutingIsKept) {
  using namespace KDB_CallRouting;
  dialplanroute::StoreEmergencyRoute([](TRoute& r) { r.Setpcm_grp(1); });
  auto f = open();
  expectGroupOneKept(*f, QStringLiteral("Group \"%1\" is used for emergency routing and cannot be left without circuits."),
                     QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
}

TEST_F(PCMWindow, AGroupTheDialPlanRoutesToIsKept) {
  using namespace KDB_CallRouting;
  {
    auto* d = qobject_cast<TfrmDialPlan*>(TWindowRegistry::Create(QStringLiteral("TfrmDialPlan"), nullptr));
    ASSERT_NE(d, nullptr);
    std::unique_ptr<TfrmDialPlan> owned(d);
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    ASSERT_TRUE(dialplanroute::StoreFirstSIPRouteAs(*d, [](TRoute& r) { r.Setpcm_grp(1); }));
  }
  auto f = open();
  f->resize(1400, 600);
  QCoreApplication::processEvents();
  activate(*f);
  clickTab(*f, f->tshVoice);
  // Made inbound in its Direction cell, the destination group is questioned at Apply: No keeps
  // the edit unapplied, Yes stores it.
  auto* g = static_cast<PCMVoiceGroupRec*>(f->pvgVoiceGroup->GetRowData(0));
  chooseInGroupCell(*f, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Inbound"));
  ASSERT_EQ(g->direction, PSTNDirectionEnum::INBOUND);
  ASSERT_TRUE(f->bApply->isEnabled());
  const QString question =
      QStringLiteral("Group \"%1\" is used in the dial plan as destination, but configured as inbound.\r\nDo you want to "
                     "continue and save the configuration?")
          .arg(g->name);
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
    QStringList asked;
    {
      ShownMessageBoxes shown;
      for (int i = 0; i < 4; ++i)
        qtvcl::DialogRunner::PushScript([&](QDialog* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          if (!box) return int(QDialog::Accepted);
          asked << box->text();
          return int(box->text() == question ? answer : QMessageBox::Yes);
        });
      QTest::mouseClick(f->bApply, Qt::LeftButton);
      qtvcl::DialogRunner::ClearScript();
    }
    EXPECT_TRUE(asked.contains(question)) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->ConfigurationChanged(), answer == QMessageBox::No);
    if (answer == QMessageBox::No) {
      TPCMAdapter stored;
      stored.LoadConfigs();
      EXPECT_NE(stored.pcm_config(-1)->voiceGroups->GetItem(0)->direction, PSTNDirectionEnum::INBOUND);
    }
  }
  EXPECT_FALSE(f->ConfigurationChanged());
  settle(20);  // the reload the commit posts
  expectGroupOneKept(*f, QStringLiteral("Group \"%1\" is used in the dial plan and cannot be left without circuits."),
                     QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
}

// "PRI Settings" renaming the display of the profile a circuit uses: the circuit keeps that
// profile, shown by its new display, in the window, after Apply and after a new login.
TEST_F(PCMWindow, ARenamedProfileStaysTheCircuitsProfile) {
  auto f = open();
  QCoreApplication::processEvents();
  activate(*f);
  clickTab(*f, f->tshVoice);
  ASSERT_TRUE(f->btnPRISettings->isVisible());
  ASSERT_EQ(f->btnPRISettings->text(), QStringLiteral("&PRI Settings"));
  const profilesettings::Profile copy = profilesettings::DuplicateFirst(f->btnPRISettings);
  ASSERT_FALSE(copy.name.isEmpty());
  chooseInCell(*f, f->sdgVoice, 6, 1, copy.display);
  ASSERT_EQ(f->Adapter().pcms(0)->ProfileName, copy.name);
  const QString typed = QStringLiteral("Renamed PRI profile");
  bool renamed = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* p = qobject_cast<TdlgIDSNProfiles*>(d);
    if (!p) return int(QDialog::Rejected);
    p->resize(900, 500);
    VelmGrid::TVedavoGrid* g = p->pvgProtocols;
    TKDBObject* profile = nullptr;
    for (int r = 0; r < p->RowCount(); ++r)
      if (!p->IsDefaultRow(r) && *TdlgIDSNProfiles::NameOf(p->RowProfile(r)) == copy.name) profile = p->RowProfile(r);
    if (!profile) {
      ADD_FAILURE() << "the circuit's profile is not listed";
      return int(QDialog::Rejected);
    }
    grid_input::Click(g, 0, profile);
    grid_input::Key(g, Qt::Key_F2);
    QLineEdit* edit = g->EditorMode() ? g->InplaceEditor() : nullptr;
    if (!edit || !edit->isVisible()) {
      ADD_FAILURE() << "F2 opens no edit";
      return int(QDialog::Rejected);
    }
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
    renamed = p->result() == QDialog::Accepted;
    return p->result();
  });
  QTest::mouseClick(f->btnPRISettings, Qt::LeftButton);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(f->Image().GetRow(1).at(tci_VOICE_PROFILE), typed);
  EXPECT_EQ(f->CellText(f->sdgVoice, 6, 1), typed);
  EXPECT_EQ(f->Adapter().pcms(0)->ProfileName, copy.name);
  ASSERT_TRUE(f->bApply->isEnabled());
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_FALSE(f->ConfigurationChanged());
  f.reset();
  relogin();
  TPCMAdapter stored;
  stored.LoadConfigs();
  EXPECT_EQ(stored.pcms(0)->ProfileName, copy.name);
  auto again = open();
  EXPECT_EQ(again->CellText(again->sdgVoice, 6, 1), typed);
}

// The circuit grids' rows are as high as the combo laid over their cells, less two grid lines.
TEST_F(PCMWindow, TheCircuitRowsAreAsHighAsTheCombo) {
  auto f = open();
  QCoreApplication::processEvents();
  const int combo = f->WizardCombo->sizeHint().height();
  for (VelmGrid::TSelectionDrawGrid* g : {f->sdgPCM, f->sdgVoice, f->sdgData, f->sdgMap}) {
    SCOPED_TRACE(g->objectName().toStdString());
    EXPECT_EQ(g->DefaultRowHeight(), combo - 2 * g->GridLineWidth());
    EXPECT_EQ(g->CellRect(1, 1).height(), combo - 2 * g->GridLineWidth());
  }
}

// A header button clicked over a selection made with the mouse moves every selected row; the
// edit is kept when the node tree then shows this system alone.
TEST_F(PCMWindow, AHeaderButtonEditSurvivesTheNodeTree) {
  auto f = open();
  QCoreApplication::processEvents();
  activate(*f);
  VelmGrid::TSelectionDrawGrid* g = f->sdgPCM;
  clickCell(g, 1, 2);  // the second circuit's Enabled cell
  ASSERT_EQ(f->Image().GetRow(2).at(tci_PCM_ENABLED), QStringLiteral("YES"));
  clickCell(g, 2, 1);
  QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_TRUE(g->Selected(2, 1) && g->Selected(2, 2));
  ASSERT_TRUE(buttonShown(g, 2));
  ASSERT_EQ(f->Image().GetRow(1).at(tci_PCM_FRAME), f->Image().GetRow(2).at(tci_PCM_FRAME));
  const QString before = f->Image().GetRow(1).at(tci_PCM_FRAME);
  QTest::mouseClick(g->HeaderButton(2), Qt::LeftButton);
  QCoreApplication::processEvents();
  const QString after = f->Image().GetRow(1).at(tci_PCM_FRAME);
  EXPECT_NE(after, before);
  EXPECT_EQ(f->Image().GetRow(2).at(tci_PCM_FRAME), after);
  EXPECT_TRUE(f->ConfigurationChanged());
  // A disabled row in the selection hides the button.
  clickCell(g, 1, 2);
  ASSERT_EQ(f->Image().GetRow(2).at(tci_PCM_ENABLED), QStringLiteral("NO"));
  clickCell(g, 2, 1);
  QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_TRUE(g->Selected(2, 1) && g->Selected(2, 2));
  EXPECT_FALSE(buttonShown(g, 2));
  clickCell(g, 1, 2);  // enabled again
  chooseNode(*f, 0);
  ASSERT_EQ(f->Image().RowCount(), 3);  // this system's two circuits
  EXPECT_TRUE(f->pnlType->isEnabled());
  EXPECT_TRUE(f->rbT1->isChecked());
  EXPECT_FALSE(f->rbE1->isChecked());
  EXPECT_EQ(f->CellText(g, 2, 1), after);
  EXPECT_EQ(f->Image().GetRow(2).at(tci_PCM_ENABLED), QStringLiteral("YES"));
  EXPECT_TRUE(f->ConfigurationChanged());
  // All nodes again: the branch's circuits come back, the type buttons close.
  chooseNode(*f, 1);
  ASSERT_EQ(f->Image().RowCount(), 3);
  EXPECT_TRUE(f->rbE1->isChecked());
  QTreeWidget* tree = f->frameTVVelmSlaves->tvVelmSlaves;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
  QCoreApplication::processEvents();
  ASSERT_EQ(f->Image().RowCount(), 5);
  EXPECT_FALSE(f->pnlType->isEnabled());
  EXPECT_EQ(f->CellText(g, 2, 1), after);
  EXPECT_TRUE(f->ConfigurationChanged());
}

// The voice-group cells as a user edits them: the direction chosen from its list, counts typed
// into the cells and kept within the group's time slots.
TEST_F(PCMWindow, VoiceGroupCellsTypedAreKeptWithinTheTimeSlots) {
  auto f = open();
  f->resize(1400, 600);
  QCoreApplication::processEvents();
  activate(*f);
  clickTab(*f, f->tshVoice);
  auto* g = static_cast<PCMVoiceGroupRec*>(f->pvgVoiceGroup->GetRowData(0));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(f->GetCircuitCountForGroups(*g, QStringLiteral("VI")), 23);
  chooseInGroupCell(*f, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Bidirectional"));
  ASSERT_EQ(g->direction, PSTNDirectionEnum::BIDIRECTIONAL);
  typeIntoGroupCell(*f, TfrmPCMInterfaces::vgOutFax, g, QStringLiteral("0"));
  struct Case {
    int tag;
    const char* typed;
    int inbound, fax;
  } cases[] = {
      {TfrmPCMInterfaces::vgInboundTS, "5", 5, 0},
      {TfrmPCMInterfaces::vgInboundTS, "40", 23, 0},  // the total less the fax channels
      {TfrmPCMInterfaces::vgInboundTS, "-3", 0, 0},
      {TfrmPCMInterfaces::vgInboundTS, "4", 4, 0},
      {TfrmPCMInterfaces::vgOutFax, "40", 4, 19},  // the total less the inbound slots
      {TfrmPCMInterfaces::vgInboundTS, "10", 4, 19},
      {TfrmPCMInterfaces::vgOutFax, "x", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    typeIntoGroupCell(*f, c.tag, g, QLatin1String(c.typed));
    EXPECT_EQ(g->reservedIncomingTimeSlots, c.inbound);
    EXPECT_EQ(g->outboundFaxChannels, c.fax);
  }
  chooseInGroupCell(*f, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Inbound"));
  EXPECT_EQ(g->reservedIncomingTimeSlots, 23);
  EXPECT_EQ(g->outboundFaxChannels, 0);
  // An Inbound group's count is not typed.
  grid_input::Click(f->pvgVoiceGroup, TfrmPCMInterfaces::vgInboundTS, g);
  grid_input::Key(f->pvgVoiceGroup, Qt::Key_F2);
  EXPECT_FALSE(f->pvgVoiceGroup->EditorMode());
  chooseInGroupCell(*f, TfrmPCMInterfaces::vgDirection, g, QStringLiteral("Outbound"));
  EXPECT_EQ(g->reservedIncomingTimeSlots, 0);
  EXPECT_TRUE(f->ConfigurationChanged());
}

// Keys on the map go into the selected slots: N, V and a blank, corrected by the rules; other
// keys change nothing.
TEST_F(PCMWindow, MapKeysPressedGoIntoTheSelectedSlots) {
  auto f = open();
  QCoreApplication::processEvents();
  activate(*f);
  chooseInCell(*f, f->sdgPCM, 4, 1, QStringLiteral("Voice (fractional)"));
  ASSERT_TRUE(f->pcPCMPages->isTabVisible(f->pcPCMPages->indexOf(f->tshMap)));
  clickTab(*f, f->tshMap);
  VelmGrid::TSelectionDrawGrid* m = f->sdgMap;
  m->setFocus();
  clickCell(m, 1, 1);
  for (int c = 1; c < 24; ++c) QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(m->Selected(1, 1) && m->Selected(24, 1));
  ASSERT_FALSE(m->Selected(1, 2));
  QTest::keyClick(m, 'n');
  EXPECT_EQ(f->ChannelCounts[0], 0);
  EXPECT_EQ(f->CellText(m, 5, 1), QString());
  QTest::keyClick(m, 'v');
  EXPECT_EQ(f->ChannelCounts[0], 23);
  EXPECT_EQ(f->Image().GetRow(1).at(tci_DATA_MAP0 + 23), QStringLiteral("N"));  // the D channel stays
  EXPECT_EQ(f->CellText(m, 5, 1), QStringLiteral("V"));
  QTest::keyClick(m, 'x');
  EXPECT_EQ(f->ChannelCounts[0], 23);
  // A blank over two slots.
  clickCell(m, 2, 1);
  QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(m->Selected(3, 1));
  ASSERT_FALSE(m->Selected(4, 1));
  QTest::keyClick(m, ' ');
  EXPECT_EQ(f->ChannelCounts[0], 21);
  EXPECT_EQ(f->Image().GetRow(1).at(tci_DATA_MAP0 + 1), QStringLiteral("N"));
  EXPECT_EQ(f->Image().GetRow(1).at(tci_DATA_MAP0), QStringLiteral("V"));
  EXPECT_TRUE(f->ConfigurationChanged());
}

// Groups added from the grid's popup up to the system's number of PCM interfaces; the names
// typed and pasted into their cells checked by Apply.
TEST_F(PCMWindow, GroupsAddedFromThePopupAndTheirNamesCheckedByApply) {
  auto f = open();
  f->resize(1400, 600);
  QCoreApplication::processEvents();
  activate(*f);
  clickTab(*f, f->tshVoice);
  const int before = f->Adapter().voice_group_count();
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);  // the node picker: this system
  popupAction(*f, f->aAddVG);
  ASSERT_EQ(f->Adapter().voice_group_count(), before + 1);
  EXPECT_TRUE(f->ConfigurationChanged());
  qtvcl::DialogRunner::PushAnswer(QDialog::Accepted);
  popupAction(*f, f->aAddVG);
  EXPECT_EQ(f->Adapter().voice_group_count(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot create more than 2 voice groups"));
  PCMVoiceGroupRec* first = f->Adapter().pcm_config(-1)->voiceGroups->GetItem(0);
  PCMVoiceGroupRec* added = f->Adapter().pcm_config(-1)->voiceGroups->GetItem(1);
  typeIntoGroupCell(*f, TfrmPCMInterfaces::vgName, first, QStringLiteral("Trunk"));
  ASSERT_EQ(first->name, QStringLiteral("Trunk"));
  // The added group's name, typed, and Apply pressed.
  auto applyWith = [&](const QString& name, const QString& error) {
    SCOPED_TRACE(name.toStdString());
    typeIntoGroupCell(*f, TfrmPCMInterfaces::vgName, added, name);
    ASSERT_EQ(added->name, name);
    clickTab(*f, f->tshUsage);
    const int shown = SuppressedMessages().size();
    QTest::mouseClick(f->bApply, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_GT(SuppressedMessages().size(), shown);
    EXPECT_EQ(SuppressedMessages().back(), error);
    EXPECT_EQ(f->pcPCMPages->currentWidget(), f->tshVoice);
    EXPECT_EQ(f->focusWidget(), f->pvgVoiceGroup);
    EXPECT_TRUE(f->ConfigurationChanged());
  };
  applyWith(QStringLiteral("Trunk"), QStringLiteral("Duplicate Group name"));
  applyWith(QString(), QStringLiteral("Group name is empty"));
  // A pasted name loses the characters a name cannot hold.
  QGuiApplication::clipboard()->setText(QStringLiteral("a b!c"));
  grid_input::Click(f->pvgVoiceGroup, TfrmPCMInterfaces::vgName, added);
  grid_input::Key(f->pvgVoiceGroup, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->objectName(), QStringLiteral("edGroupName"));
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), QStringLiteral("ab!c"));
  EXPECT_TRUE(editor->isModified());
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(added->name, QStringLiteral("ab!c"));
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_FALSE(f->ConfigurationChanged());
  f.reset();
  relogin();
  TPCMAdapter stored;
  stored.LoadConfigs();
  ASSERT_EQ(stored.pcm_config(-1)->voiceGroups->Count(), 2);
  EXPECT_EQ(stored.pcm_config(-1)->voiceGroups->GetItem(1)->name, QStringLiteral("ab!c"));
}

// The questions and the warning of Apply answered with the boxes shown: "No" to the outbound fax
// question and Cancel to the tie-line warning each stop Apply and keep the edits; the warning's
// Cancel shows the voice groups; Yes and OK store.
TEST_F(PCMWindow, ApplysQuestionsRefusedKeepTheEdits) {
  using namespace KDB_CallRouting;
  dialplanroute::StoreDIDSink([](TRoute& r) { r.Setpcm_grp(1); });
  auto f = open();
  QCoreApplication::processEvents();
  activate(*f);
  const QString fax =
      QStringLiteral("Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save the configuration?");
  const QString tieLine = QStringLiteral(
      "All calls with unrecognized DID number are being routed to trunk group \"%1\". If you change the facility of this "
      "group to PSTN, the dial plan settings (see \"Outside\" of the Dial Plan) will be cleared.")
                              .arg(f->Adapter().pcm_config(-1)->voiceGroups->GetItem(0)->name);
  // The first circuit's frame format through its header button.
  const PCMFrameFormatEnum original = f->Adapter().pcms(0)->frameFormat;
  VelmGrid::TSelectionDrawGrid* g = f->sdgPCM;
  clickCell(g, 2, 1);
  ASSERT_TRUE(buttonShown(g, 2));
  QTest::mouseClick(g->HeaderButton(2), Qt::LeftButton);
  ASSERT_NE(f->Adapter().pcms(0)->frameFormat, original);
  const PCMFrameFormatEnum edited = f->Adapter().pcms(0)->frameFormat;
  ASSERT_TRUE(f->ConfigurationChanged());
  // Each Apply with the boxes answered: the texts asked, in order.
  auto apply = [&](QMessageBox::StandardButton faxAnswer, QMessageBox::StandardButton tieAnswer) {
    QStringList asked;
    {
      ShownMessageBoxes shown;
      for (int i = 0; i < 4; ++i)
        qtvcl::DialogRunner::PushScript([&](QDialog* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          if (!box) return int(QDialog::Accepted);
          asked << box->text();
          return int(box->text() == fax ? faxAnswer : box->text() == tieLine ? tieAnswer : QMessageBox::Ok);
        });
      QTest::mouseClick(f->bApply, Qt::LeftButton);
      qtvcl::DialogRunner::ClearScript();
    }
    QCoreApplication::processEvents();
    return asked;
  };
  EXPECT_EQ(apply(QMessageBox::No, QMessageBox::Ok), QStringList{fax});
  EXPECT_TRUE(f->ConfigurationChanged());
  EXPECT_EQ(f->pcPCMPages->currentWidget(), f->tshUsage);
  clickTab(*f, f->tshUsage);
  EXPECT_EQ(apply(QMessageBox::Yes, QMessageBox::Cancel), (QStringList{fax, tieLine}));
  EXPECT_TRUE(f->ConfigurationChanged());
  EXPECT_EQ(f->pcPCMPages->currentWidget(), f->tshVoice);
  EXPECT_EQ(f->focusWidget(), f->pvgVoiceGroup);
  EXPECT_EQ(GlobalOutside()->def_routing()->default_sink()->Get_type(), TRouteType::rtVoiceGroupPCM);
  {
    TPCMAdapter stored;
    stored.LoadConfigs();
    EXPECT_EQ(stored.pcms(0)->frameFormat, original);
  }
  EXPECT_EQ(apply(QMessageBox::Yes, QMessageBox::Ok), (QStringList{fax, tieLine}));
  EXPECT_FALSE(f->ConfigurationChanged());
  EXPECT_EQ(GlobalOutside()->def_routing()->default_sink()->Get_type(), TRouteType::rtDefaultAA);
  TPCMAdapter stored;
  stored.LoadConfigs();
  EXPECT_EQ(stored.pcms(0)->frameFormat, edited);
}

// A model with the single-trunk interface but not full PCM (VelmLark): an enabled circuit with more
// than ten used time slots is warned of in the map's conflict list, and the warning goes when the
// circuit's Enabled cell is clicked off.
class PCMWindowOnASingleTrunkModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.187"), QLatin1String(kPcmPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void TearDown() override {
    FreePSTNConfigModule();
    FreePSTNProtocols();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = (127u << 24) | 187u;  // an address no other test binary uses
    o.admin_password = kPcmPassword;
    o.system_type = 3;
    o.seed_pstn = true;
    return o;
  }
  Sim_Fixture system{options()};
};

TEST_F(PCMWindowOnASingleTrunkModel, MoreThanTenTimeSlotsAreWarnedOfInTheConflicts) {
  const QString warning = QStringLiteral(
      "This Velm supports a maximum of 10 channels to access the PSTN simultaneously. If you have more than 10 channels "
      "active at any one time you may experience echo or other problems");
  auto* f = qobject_cast<TfrmPCMInterfaces*>(TWindowRegistry::Create(QStringLiteral("TfrmPCMInterfaces"), nullptr));
  ASSERT_NE(f, nullptr);
  std::unique_ptr<TfrmPCMInterfaces> owned(f);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->resize(900, 520);
  f->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(f->Image().GetRow(1).at(tci_PCM_ENABLED), QStringLiteral("YES"));
  auto listed = [&] {
    QStringList lines;
    for (int i = 0; i < f->elMapConflicts->Items().Count(); ++i) lines << f->elMapConflicts->Items().Strings(i);
    return lines;
  };
  EXPECT_TRUE(listed().contains(warning)) << listed().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(f->Adapter().MaxErrorLevel(), elWarning);
  // The Enabled cell of the circuit, clicked: the circuit is off and nothing is warned of.
  VelmGrid::TSelectionDrawGrid* g = f->sdgPCM;
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  QCoreApplication::processEvents();
  ASSERT_EQ(f->Image().GetRow(1).at(tci_PCM_ENABLED), QStringLiteral("NO"));
  EXPECT_FALSE(listed().contains(warning)) << listed().join(QLatin1Char('|')).toStdString();
}

}  // namespace
