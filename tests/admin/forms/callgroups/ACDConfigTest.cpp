// The "Operator and Call Groups" window against velmsim (127.0.0.215, 217, 218 and 219 in turn):
// groups of every kind created with members, queue, announcements and failover, applied and read
// back by a second window; a refused apply leaves system and window as they were; services go out
// as changes; the checks before Apply; filters, sort orders, fax groups and playlists.
#include <gtest/gtest.h>
#include "CADCodeListImport_Dlg.h"
#include <QToolBar>
#include <QFileDialog>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QScrollArea>
#include <QMimeData>
#include <QDrag>
#include <QStyle>
#include <QDropEvent>
#include <QPointer>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QTimeEdit>
#include <QRegularExpression>
#include <QLocale>

#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>

#include "core/ServerRecords.h"
#include "ACDConfig.h"
#include "grid/StrictVelmControls.h"
#include "AACommon.h"
#include "AAProjectManager.h"
#include "frmEditMessageU.h"
#include "frmMsgListU.h"
#include "frmAASaveProject.h"
#include "WebChatAgentTemplates.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "core/FileIO.h"
#include "CADConfig.h"
#include "PopUpMenu.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridEditors.h"
#include "common/DrawTools.h"
#include "core/CADTemplates.h"
#include "ACDDef.h"
#include "QueueFrames.h"
#include "CallGroupsWrappers.h"
#include "utc/UTCWrapper.h"
#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/Globals.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "IPC_AdminUI.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "core/VelmGroupsAll.h"
#include "kdb/modules/ConfigurationModules.h"
#include "core/SystemController.h"
#include "core/VelmProfiles.h"
#include "core/InternMessages.h"
#include "IPC_DBMgr.h"
#include "uilib/UTC_Mode.h"
#include "core/ConnectionLost.h"
#include "core/StartupHooks.h"
#include "kdb/modules/GlobalCircuits.h"
#include "kdb/modules/CallRouting.h"
#include "core/CentralServices.h"
#include "common/VelmIni.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Control.h"
#include "AgentScripts.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "ScreenPicture.h"
#include "core/MainForm.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/IniFile.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <QApplication>
#include <QClipboard>
#include <QFont>

using KDB_Acd::TACDGroup;
using KDB_Acd::TCommonActionType;

namespace {

constexpr const char* kAcdPassword = "AcdConfig-Test-Pw1";

class ACDConfigWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Velmsim_Options o;
    // Consecutive tests take different addresses: a system that just went may still hold its ports.
    static const unsigned kHosts[] = {215u, 217u, 218u, 219u};
    static unsigned next = 0;
    const unsigned host = kHosts[next++ % 4];
    o.address = loopback(host);
    o.admin_password = kAcdPassword;
    o.system_type = SystemType();
    o.seed_auto_attendant = true;
    o.seed_pstn = SeedPstn();
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(sim_seed_demo(*system->sim).seeded);
    InstallCentralLists();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.%1").arg(host), QStringLiteral("admin"), QLatin1String(kAcdPassword)));
    InitGlobalClasses();
    LoadCentralLists();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
    system.reset();
  }
  // The system's services as stored now.
  static std::unique_ptr<TVelmSystemServiceList> Stored() {
    auto l = std::make_unique<TVelmSystemServiceList>();
    l->Velm_GetSystemServiceList();
    return l;
  }
  static int Find(TfrmACDConfig& w, const QString& name) {
    for (int r = 0; r < w.RowCount(); ++r)
      if (w.RowService(r)->PlanName == name) return r;
    return -1;
  }
  static QString LastMessage() {
    const QStringList m = SuppressedMessages();
    return m.isEmpty() ? QString() : m.last();
  }
  // Telephone-network boards with an analog inbound fax group "Fax lines" (number 2).
  virtual bool SeedPstn() const { return false; }
  virtual int SystemType() const { return 1; }
  std::unique_ptr<Sim_Fixture> system;
};

class ACDConfigWindowWithFaxLines : public ACDConfigWindow {
protected:
  bool SeedPstn() const override { return true; }
  void SetUp() override {
    ACDConfigWindow::SetUp();
    // The circuits module of this process may hold an earlier system's boards: read them again.
    KDB_Circuits::CircuitsExternalChange({true, true, true, true, true});
  }
};

// ---- the window as the user drives it: keys and mouse on its controls ----------------------------

// The window shown and active, so that its keys reach it.
void ShowActive(QWidget& w) {
  w.resize(1256, 660);
  w.show();
  QApplication::setActiveWindow(&w);
}

// Types into an open cell edit and takes it with Enter.
void TypeIntoCell(QLineEdit* editor, const QString& text) {
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view takes the value after the key
}

// Picks an entry of a drop-down list with the keys, as a user without the mouse does.
void ChooseEntry(QComboBox* combo, int index) {
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
}

// The same in a cell's list, taken with Enter.
void ChooseCellEntry(QComboBox* combo, int index) {
  ChooseEntry(combo, index);
  QTest::keyClick(combo, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// A click on a box or radio button, on its indicator.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The project's tree grids as the user reaches them: cells by data row and shown column.
QPoint CellCenter(VelmGrid::TVedavoGrid* g, int dataRow, int col) {
  if (col < 0 || col >= g->ColCount() || dataRow < 0 || dataRow >= g->DataRowCount()) return {-1, -1};
  return g->CellRect(col, g->DataRowToGridRow(dataRow)).center();
}

void ClickCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag) {
  QCoreApplication::processEvents();
  g->setFocus(Qt::MouseFocusReason);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, CellCenter(g, dataRow, tag));
  QCoreApplication::processEvents();
}

// The selected data rows of a tree grid of several rows, in order.
std::vector<int> SelectedRows(VelmGrid::TVedavoGrid* g) {
  std::vector<int> out;
  for (int r = 0; r < g->DataRowCount(); ++r)
    if (g->SelectionList()->IsIncluded(r)) out.push_back(r);
  return out;
}

void ClickHeader(VelmGrid::TVedavoGrid* g, int col) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, 0).center());
  QCoreApplication::processEvents();
}

// A click on the cell and F2 open its editor; the control of that class and name, or none.
template <class T>
T* OpenCellEditor(VelmGrid::TVedavoGrid* g, int dataRow, int tag, const char* name) {
  ClickCell(g, dataRow, tag);
  QTest::keyClick(g, Qt::Key_F2);
  QCoreApplication::processEvents();
  auto* editor = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(g->CurrentCellEditor());
  T* control = editor && g->EditorMode() ? qobject_cast<T*>(editor->CurrentControl()) : nullptr;
  return control && control->objectName() == QLatin1String(name) ? control : nullptr;
}

// The text of a cell as the grid shows it.
QString CellText(VelmGrid::TVedavoGrid* g, int dataRow, int col) { return g->Cells(col, dataRow).toString(); }

// Types the text into the cell's edit and takes it with Enter.
void TypeCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag, const char* editor, const QString& text) {
  auto* e = OpenCellEditor<QLineEdit>(g, dataRow, tag, editor);
  ASSERT_NE(e, nullptr) << editor;
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
  QTest::keyClick(e, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// Picks the entry of that text from the cell's drop-down list with the keys, taken with Enter.
void PickCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag, const char* editor, const QString& text) {
  auto* combo = OpenCellEditor<QComboBox>(g, dataRow, tag, editor);
  ASSERT_NE(combo, nullptr) << editor;
  const int at = combo->findText(text);
  ASSERT_GE(at, 0) << text.toStdString();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < at; ++i) QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  QCoreApplication::processEvents();
}


// A click on the row of that file in "Message Files".
void ClickFileRow(TfrmMsgList* list, const QString& name) {
  for (int i = 0; i < list->lbLocalMsgList->count(); ++i)
    if (list->lbLocalMsgList->item(i)->text().startsWith(name)) {
      QTest::mouseClick(list->lbLocalMsgList->viewport(), Qt::LeftButton, {},
                        list->lbLocalMsgList->visualItemRect(list->lbLocalMsgList->item(i)).center());
      return;
    }
  ADD_FAILURE() << "no row " << name.toStdString();
}

// The group list's current row, -1 without one.
int GroupRow(const TfrmACDConfig& w) { return w.GroupGrid->CurrentRowData() ? w.GroupGrid->DataRow() : -1; }

// Insert on the group list adds a group; its kind is chosen in the Type cell's list.
int AddGroupOfKind(TfrmACDConfig& w, int kindIndex) {
  w.GroupGrid->setFocus();
  QTest::keyClick(w.GroupGrid, Qt::Key_Insert);
  const int row = GroupRow(w);
  if (kindIndex > 0) {
    auto* kinds = OpenCellEditor<QComboBox>(w.GroupGrid, row, 1, "cbGridCombo");
    if (!kinds) return -1;
    ChooseCellEntry(kinds, kindIndex);
  }
  return row;
}

TEST_F(ACDConfigWindow, OpensWithTheSystemsCallGroupsAndNothingToApply) {
  TfrmACDConfig w;
  EXPECT_EQ(w.RowCount(), 3);
  for (const char* name : {"Reception", "Sales", "Support"}) EXPECT_GE(Find(w, QLatin1String(name)), 0) << name;
  EXPECT_FALSE(w.btApply->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
  ASSERT_NE(w.GetCurSysService(), nullptr);
  ASSERT_NE(w.GetCurACDGroup(), nullptr);
  EXPECT_EQ(w.pcGroupDetails->count(), 10);
  // Every group shown has its record.
  for (int r = 0; r < w.RowCount(); ++r)
    EXPECT_NE(w.ACDConfig().GetACDGroupByServiceID(w.RowService(r)->PlanID), nullptr);
}

// One group of each kind: members, queue announcement and quit option, failover visibility.
struct KindCase {
  const char* type;
  SystemServiceType kind;
  const char* name;
  const char* ext;
};

TEST_F(ACDConfigWindow, EachKindIsCreatedWithMembersQueueAndFailoverAndReadBack) {
  const KindCase cases[] = {{"Operator", stOperator, "FrontDesk", "701"},
                            {"ACD", stACD, "Billing", "702"},
                            {"Hunt Group", stHuntGroup, "NightShift", "703"},
                            {"ICC (Integrated Contact Center)", stAdvancedACD, "ContactCentre", "704"}};
  {
    TfrmACDConfig w;
    for (const KindCase& c : cases) {
      w.AddGroup();
      const int row = GroupRow(w);
      ASSERT_TRUE(w.RowService(row)->IdIsFake());
      ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColType, QLatin1String(c.type)));
      ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColName, QLatin1String(c.name)));
      ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColExt, QLatin1String(c.ext)));
      ASSERT_GE(w.NonMemberCount(), 2);
      w.AssignMembers({0, 1});
      ASSERT_EQ(w.MemberCount(), 2);
      ASSERT_TRUE(w.SetMemberCell(1, 4, QStringLiteral("True")));  // supervisor
      // Queue: the first while-in-queue message tells the position, quit on 5 to voice mail.
      w.cbEnable[0]->setChecked(true);
      w.edQueMsg[0]->setCurrentIndex(0);
      w.quitQueOpt[0]->cbEnableOption->setChecked(true);
      w.quitQueOpt[0]->UTC_SetKey(QStringLiteral("5"));
      w.quitQueOpt[0]->actionFrame->UTC_SetAction(TCommonActionType::chaForwardToVM);
      w.rbGroupGlobal->setChecked(true);
      w.cbFailoverDelay->setCurrentIndex(w.cbFailoverDelay->findData(360));
      w.edDescription->setPlainText(QStringLiteral("%1 group").arg(QLatin1String(c.name)));
    }
    ASSERT_TRUE(w.btApply->isEnabled()) << LastMessage().toStdString();
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
    EXPECT_FALSE(w.IsModified());
    EXPECT_FALSE(w.btApply->isEnabled());
    EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
  }
  // A second window reads everything back from the system.
  TfrmACDConfig second;
  EXPECT_EQ(second.RowCount(), 7);
  for (const KindCase& c : cases) {
    const int row = Find(second, QLatin1String(c.name));
    ASSERT_GE(row, 0) << c.name;
    const TVelmSystemService* s = second.RowService(row);
    EXPECT_FALSE(s->IdIsFake());
    EXPECT_EQ(s->ServiceType, c.kind) << c.name;
    EXPECT_EQ(s->Extension, QLatin1String(c.ext));
    EXPECT_EQ(s->Visibility, gvGlobal);
    EXPECT_EQ(s->FailoverTimeout, 360);
    const TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(s->PlanID);
    ASSERT_NE(g, nullptr) << c.name;
    EXPECT_EQ(g->general->description, QStringLiteral("%1 group").arg(QLatin1String(c.name)));
    EXPECT_TRUE(g->que->que_msgs->GetItem(0)->enable_msg);
    EXPECT_EQ(g->que->que_msgs->GetItem(0)->message_, QStringLiteral("Position in queue"));
    EXPECT_TRUE(g->que->que_quit_opts->GetItem(0)->enabled);
    EXPECT_EQ(g->que->que_quit_opts->GetItem(0)->input, '5');
    EXPECT_EQ(g->que->que_quit_opts->GetItem(0)->action->action, TCommonActionType::chaForwardToVM);
    EXPECT_EQ(second.AgentAssignments().GetAgentsCountForGroup(s->PlanID), 2) << c.name;
    EXPECT_EQ(second.AgentAssignments().GetSupervisorsCountForGroup(s->PlanID), 1) << c.name;
  }
}

TEST_F(ACDConfigWindow, ARefusedApplyLeavesSystemAndWindowAsTheyWere) {
  const std::unique_ptr<TVelmSystemServiceList> before = Stored();
  TfrmACDConfig w;
  ShowActive(w);
  const int sales = Find(w, QStringLiteral("Sales"));
  w.SelectRow(sales);
  const int members = w.MemberCount();
  ASSERT_GT(members, 0);
  w.RemoveMembers({0});
  w.AddGroup();
  const int row = GroupRow(w);
  ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColName, QStringLiteral("Overflow")));
  ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColExt, QStringLiteral("790")));
  w.AssignMembers({0});
  // The data manager refuses the first, second, ... change or the commit of Apply, until the
  // injection comes after the last of them.
  Sim_Model& model = system->sim->model();
  bool stored = false;
  int refusals = 0;
  for (int pass = 0; pass < 40 && !stored; ++pass) {
    model.dm_fail_after.store(pass);
    model.dm_fail_code.store(std::int32_t(UnknownDBError));
    ASSERT_TRUE(w.btApply->isEnabled()) << "pass " << pass;
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    stored = !w.IsModified();
    if (stored) break;
    ++refusals;
    // Nothing reached the system, and the window keeps every edit; Apply can be pressed again.
    ASSERT_EQ(Stored()->Count(), before->Count()) << "pass " << pass;
    EXPECT_TRUE(w.btApply->isEnabled()) << "pass " << pass;
    EXPECT_TRUE(w.pnlErrors->isHidden()) << "pass " << pass;
    EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel")) << "pass " << pass;
    const int again = Find(w, QStringLiteral("Overflow"));
    ASSERT_GE(again, 0);
    EXPECT_TRUE(w.RowService(again)->IdIsFake());
    w.SelectRow(again);
    ASSERT_EQ(w.MemberCount(), 1);
    EXPECT_TRUE(w.MemberRow(0)->IsNew);
    EXPECT_TRUE(IsFakeDB_ID(w.MemberRow(0)->Service_ID));
    EXPECT_EQ(w.DeletedAssignments().Count(), 1);
    EXPECT_NE(w.ACDConfig().GetACDGroupByServiceID(w.RowService(again)->PlanID), nullptr);
  }
  model.dm_fail_code.store(0);
  ASSERT_TRUE(stored) << LastMessage().toStdString();
  EXPECT_GE(refusals, 4);  // removed member, services, new member, commit
  EXPECT_FALSE(w.btApply->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
  const std::unique_ptr<TVelmSystemServiceList> after = Stored();
  EXPECT_EQ(after->Count(), before->Count() + 1);
  TfrmACDConfig check;
  const int overflow = Find(check, QStringLiteral("Overflow"));
  ASSERT_GE(overflow, 0);
  check.SelectRow(overflow);
  EXPECT_EQ(check.MemberCount(), 1);
  check.SelectRow(Find(check, QStringLiteral("Sales")));
  EXPECT_EQ(check.MemberCount(), members - 1);
}

TEST_F(ACDConfigWindow, AnotherAdministratorsServiceChangeSurvivesApply) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Support")));
  ASSERT_TRUE(w.SetGroupCell(GroupRow(w), TfrmACDConfig::constColExt, QStringLiteral("611")));
  // Another administrator renames the operator group meanwhile (no notice reaches this window).
  {
    std::unique_ptr<TVelmSystemServiceList> other = Stored();
    TVelmSystemService* reception = other->GetTypedServiceByName(QStringLiteral("Reception"), stOperator);
    ASSERT_NE(reception, nullptr);
    reception->PlanName = QStringLiteral("Lobby");
    reception->SetStateModifiedIfNotNew();
    std::vector<SystemService> records(size_t(other->Count()));
    for (int i = 0; i < other->Count(); ++i) other->SystemServices(i)->InitStructure(records[size_t(i)]);
    SystemServiceList list;
    list.List.len = xrpc_uint32_t(records.size());
    list.List.val = records.data();
    SetSystemServiceList(list);
    for (SystemService& r : records) TVelmSystemService::FreeStructure(r);
  }
  ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  const std::unique_ptr<TVelmSystemServiceList> now = Stored();
  EXPECT_NE(now->GetTypedServiceByName(QStringLiteral("Lobby"), stOperator), nullptr);
  EXPECT_EQ(now->GetTypedServiceByName(QStringLiteral("Reception"), stOperator), nullptr);
  const TVelmSystemService* support = now->GetTypedServiceByName(QStringLiteral("Support"), stHuntGroup);
  ASSERT_NE(support, nullptr);
  EXPECT_EQ(support->Extension, QStringLiteral("611"));
}

// Another administrator renames the operator group on the system; the notice names the service.
struct OtherAdminRename {
  std::unique_ptr<TVelmSystemServiceList> stored;
  SystemService record{};
  TAdminUINotification notice{};
  OtherAdminRename() {
    stored = std::make_unique<TVelmSystemServiceList>();
    stored->Velm_GetSystemServiceList();
    TVelmSystemService* reception = stored->GetTypedServiceByName(QStringLiteral("Reception"), stOperator);
    reception->PlanName = QStringLiteral("Lobby");
    std::vector<SystemService> records(size_t(stored->Count()));
    for (int i = 0; i < stored->Count(); ++i) stored->SystemServices(i)->InitStructure(records[size_t(i)]);
    SystemServiceList list;
    list.List.len = xrpc_uint32_t(records.size());
    list.List.val = records.data();
    SetSystemServiceList(list);
    for (SystemService& r : records) TVelmSystemService::FreeStructure(r);
    reception->InitStructure(record);
    notice.upd_SystemServices.List.len = 1;
    notice.upd_SystemServices.List.val = &record;
  }
  ~OtherAdminRename() { TVelmSystemService::FreeStructure(record); }
};

TEST_F(ACDConfigWindow, AnotherAdministratorsServiceChangeIsMergedAndMemberEditsGo) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.AssignMembers({0});
  ASSERT_TRUE(w.HasMemberEdits());
  w.SelectRow(Find(w, QStringLiteral("Support")));
  ASSERT_TRUE(w.SetGroupCell(GroupRow(w), TfrmACDConfig::constColExt, QStringLiteral("612")));
  const int before = int(SuppressedMessages().size());
  OtherAdminRename other;
  w.DispatchExternalChanges(&other.notice);
  const QStringList shown = SuppressedMessages().mid(before);
  // One information, after the new name is shown; the member edits go without a question.
  EXPECT_EQ(shown, QStringList{QStringLiteral("External changes of ACD services detected.")});
  EXPECT_GE(Find(w, QStringLiteral("Lobby")), 0);
  EXPECT_EQ(Find(w, QStringLiteral("Reception")), -1);
  EXPECT_FALSE(w.HasMemberEdits());
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Support"));
  EXPECT_EQ(w.GetCurSysService()->Extension, QStringLiteral("612"));
  // The merged edits still go through, and the other administrator's name stays.
  ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  const std::unique_ptr<TVelmSystemServiceList> now = Stored();
  EXPECT_NE(now->GetTypedServiceByName(QStringLiteral("Lobby"), stOperator), nullptr);
  EXPECT_EQ(now->GetTypedServiceByName(QStringLiteral("Support"), stHuntGroup)->Extension, QStringLiteral("612"));
}

TEST_F(ACDConfigWindow, AnotherAdministratorsServiceChangeReloadsSilentlyWithoutEdits) {
  TfrmACDConfig w;
  const int before = int(SuppressedMessages().size());
  OtherAdminRename other;
  w.DispatchExternalChanges(&other.notice);
  EXPECT_EQ(int(SuppressedMessages().size()), before);
  EXPECT_GE(Find(w, QStringLiteral("Lobby")), 0);
  EXPECT_FALSE(w.IsModified());
}

// Another administrator's change whose reading the system refuses: the refusal breaks the
// connection, whose own report tells it (switched off here), so the window adds no box; nothing
// of the change is merged or announced, and the window keeps what it had, edits too.
TEST_F(ACDConfigWindow, AnotherAdministratorsChangeWhoseReadingFailsAddsNoBoxAndChangesNothing) {
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  TypeCell(w.GroupGrid, GroupRow(w), 3, "edExt", QStringLiteral("612"));
  ASSERT_TRUE(w.IsModified());
  OtherAdminRename other;
  const int before = int(SuppressedMessages().size());
  system->sim->model().add_fault({IPC_DBMgr::Admin::call_GetSystemServiceList, SF_ERROR_REPLY, 3});
  qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other.notice), 0);
  system->sim->model().clear_faults();
  const QStringList shown = SuppressedMessages().mid(before);
  EXPECT_EQ(shown, QStringList()) << shown.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Find(w, QStringLiteral("Lobby")), -1);
  EXPECT_GE(Find(w, QStringLiteral("Reception")), 0);
  EXPECT_TRUE(w.IsModified());
  ASSERT_NE(w.GetCurSysService(), nullptr);
  EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Support"));
  EXPECT_EQ(w.GetCurSysService()->Extension, QStringLiteral("612"));
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, AnnouncementReferencesFollowTheirKinds) {
  TfrmACDConfig w;
  QString field = QStringLiteral("*SYSAA*welcome.wav");
  w.UpdateMsgField(field, QStringLiteral("greeting.wav"));
  EXPECT_EQ(field, QStringLiteral("*SYSAA*greeting.wav"));
  w.UpdateMsgField(field, QStringLiteral("Position in queue"));
  EXPECT_EQ(field, QStringLiteral("Position in queue"));
  w.UpdateMsgField(field, QStringLiteral("hold.wav"));
  EXPECT_EQ(field, QStringLiteral("*ACD*hold.wav"));
  w.UpdateMsgField(field, QStringLiteral("  "));
  EXPECT_TRUE(field.isEmpty());
  EXPECT_EQ(TfrmACDConfig::GetFileNameFromACDFileName(QStringLiteral("*ACD*hold.wav")), QStringLiteral("hold.wav"));
  EXPECT_EQ(w.GetMsgItemByName(QStringLiteral("*SYSAA*welcome.wav"))->MsgType, msgSystem);
  EXPECT_EQ(w.GetMsgItemByName(QString())->MsgType, msgUndefined);
  // Choosing the spoken position in a while-in-queue list stores exactly its name.
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.edQueMsg[2]->setCurrentIndex(0);
  EXPECT_EQ(w.GetCurACDGroup()->que->que_msgs->GetItem(2)->message_, QStringLiteral("Position in queue"));
}

TEST_F(ACDConfigWindow, AQueuePromptIsChosenFromTheSystemsPromptStore) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  QStringList offered;
  w.OnShowPromptDialog = [&](TfrmEditMessage& dialog) {
    for (int i = 0; i < dialog.cbMessage->count(); ++i) offered << dialog.cbMessage->itemText(i);
    dialog.cbMessage->setCurrentIndex(dialog.cbMessage->findText(QStringLiteral("hold_music.wav")));
    return 1;
  };
  // The message's button works while the message is on.
  EXPECT_FALSE(w.btPhrase[3]->isEnabled());
  if (!w.cbEnable[3]->isChecked()) w.cbEnable[3]->click();
  w.btPhrase[3]->click();
  EXPECT_TRUE(offered.contains(QStringLiteral("hold_music.wav"))) << offered.join(QLatin1Char(',')).toStdString();
  // A prompt with a text-to-speech description is a text prompt, not one of the sound files.
  EXPECT_FALSE(offered.contains(QStringLiteral("agents_busy.wav")));
  EXPECT_TRUE(offered.contains(QStringLiteral("thank_you.wav")));
  EXPECT_EQ(w.GetCurACDGroup()->que->que_msgs->GetItem(3)->message_, QStringLiteral("*ACD*hold_music.wav"));
  EXPECT_EQ(w.edQueMsg[3]->currentText(), QStringLiteral("hold_music.wav"));
  EXPECT_TRUE(w.IsModified());
  // Local copies of prompts go to the window's own folder, not the auto-attendant's.
  EXPECT_FALSE(w.PromptFolder().isEmpty());
  EXPECT_FALSE(w.PromptFolder().startsWith(GetLocalProjectDir()));
}

TEST_F(ACDConfigWindow, TextToSpeechDescriptionsAreFetchedIntoThePrivateFolderAndBoundToTheirPrompts) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  const auto busy = [&w]() -> const TMsgItem* {
    for (const TMsgItem& m : w.MsgList().Items)
      if (m.Path == QLatin1String("agents_busy.wav")) return &m;
    return nullptr;
  };
  w.OnShowPromptDialog = [&](TfrmEditMessage&) {
    // While the dialog is open the prompt carries its text.
    const TMsgItem* m = busy();
    EXPECT_NE(m, nullptr);
    if (m) {
      EXPECT_EQ(m->MsgType, msgText);
      EXPECT_NE(m->TTSRecord, nullptr);
      if (m->TTSRecord) EXPECT_EQ(m->TTSRecord->Text, QStringLiteral("All our agents are busy. Please hold."));
    }
    return 0;
  };
  EXPECT_EQ(w.SelectWavFile(QString()), 0);
  EXPECT_EQ(w.TTSFileCount(), 1);
  EXPECT_TRUE(QFile::exists(w.PromptFolder() + QStringLiteral("agents_busy.desc")));
  // Fetched again at every opening, and rebuilt from the folder on request.
  EXPECT_EQ(w.SelectWavFile(QString()), 0);
  EXPECT_EQ(w.TTSFileCount(), 1);
  NotifyAllFormsSend(2344, 0, 0);
  EXPECT_EQ(w.TTSFileCount(), 1);
  ASSERT_NE(busy(), nullptr);
  EXPECT_NE(busy()->TTSRecord, nullptr);
  EXPECT_FALSE(w.IsModified());
}

// "Message Files" opened from the prompt dialog asks this window: an unused prompt is deleted
// from the system, one a call group plays is kept.
TEST_F(ACDConfigWindow, MessageFilesOfThePromptDialogAskTheCallGroupWindow) {
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    w.GetCurACDGroup()->que->que_msgs->GetItem(1)->message_ = QStringLiteral("*ACD*hold_music.wav");
    w.UpdateControls();
    w.SetIsModified(true);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  auto area = [] { return WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER); };
  ASSERT_TRUE(area().contains(QStringLiteral("thank_you.wav")));
  // The file window runs and is driven with mouse events.
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  qtvcl::DialogRunner::SetHeadless(false);
  struct Restore {
    bool on;
    ~Restore() { qtvcl::DialogRunner::SetHeadless(on); }
  } restore{headless};
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.OnShowPromptDialog = [&](TfrmEditMessage& dialog) {
    QTimer::singleShot(0, &dialog, [] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* files = qobject_cast<TfrmMsgList*>(top); files && files->isVisible()) {
          for (const char* name : {"hold_music.wav", "thank_you.wav"}) {
            ClickFileRow(files, QLatin1String(name));
            QTest::mouseClick(files->btDelete, Qt::LeftButton);
          }
          files->btClose->click();
        }
    });
    QTest::mouseClick(dialog.btOpenFile, Qt::LeftButton);
    return 0;
  };
  EXPECT_EQ(w.SelectWavFile(QString()), 0);
  EXPECT_FALSE(area().contains(QStringLiteral("thank_you.wav"))) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(area().contains(QStringLiteral("hold_music.wav")));
}

TEST_F(ACDConfigWindow, TheTestWrappersPromptCommandsAnswerWithThePromptEditor) {
  RegisterCallGroupsWrappers();
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.cbCustomPhrase->setChecked(true);
  w.cbOnLeavingQue->setChecked(true);
  w.cbEnable[2]->setChecked(true);
  int editorHandle = 0;
  w.OnShowPromptDialog = [&](TfrmEditMessage& dialog) {
    dialog.setModal(true);
    dialog.show();  // its activation answers the waiting request
    editorHandle = UTCHandles::HandleOf(&dialog);
    dialog.close();
    return 0;
  };
  struct Case {
    const char* command;
    QPushButton* button;
  };
  for (const Case& c : {Case{"CustomPhrase", w.btCustomPhrase1}, Case{"OnLeavePhrase", w.btCustomPhrase2},
                        Case{"EnableRepeate3", w.btPhrase[2]}}) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(c.button->isEnabled());
    // A wrapper answers one request, as the dispatcher makes one per request.
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
    ASSERT_NE(wrapper, nullptr);
    TUTCRequest req;
    req.name = c.command;
    int fired = 0;
    req.fire = [&](TUTCRequest&) { ++fired; };
    editorHandle = 0;
    wrapper->SetParams(&req);
    wrapper->UTCCommand();
    EXPECT_EQ(fired, 1);
    EXPECT_GT(editorHandle, 0);
    EXPECT_EQ(req.int_result, editorHandle);
    EXPECT_FALSE(ModalWaiterPending());
    // A disabled button opens nothing and leaves no wait behind.
    c.button->setEnabled(false);
    TUTCRequest off;
    off.name = c.command;
    std::unique_ptr<TUTCGenericWrapper> again(WrapperManager()->GetWrapper(&w));
    again->SetParams(&off);
    EXPECT_EQ(again->UTCCommand(), -1);
    EXPECT_FALSE(ModalWaiterPending());
  }
}

TEST_F(ACDConfigWindow, PromptFilesInUseAreGuardedAndFollowedOnRename) {
  // Sales plays Hold.wav while in queue, Support on leaving the queue; both stored.
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    w.GetCurACDGroup()->que->que_msgs->GetItem(1)->message_ = QStringLiteral("*ACD*Hold.wav");
    w.SelectRow(Find(w, QStringLiteral("Support")));
    w.GetCurACDGroup()->que->leaving_que_phrase = QStringLiteral("*ACD*hold.wav");
    w.UpdateControls();
    w.SetIsModified(true);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  TfrmACDConfig w;
  TMsgItem hold;
  hold.MsgType = msgLocalFile;
  hold.Path = QStringLiteral("HOLD.wav");
  hold.NewPath = QStringLiteral("hold2.wav");
  w.MsgList().AddMsg(hold);
  TMsgItem other;
  other.Path = QStringLiteral("other.wav");
  w.MsgList().AddMsg(other);
  EXPECT_EQ(w.WavDeleteRequest(1), 1);
  EXPECT_EQ(w.WavDeleteRequest(0), 0);
  EXPECT_EQ(LastMessage().toStdString(), "This file is used in \"While in Queue\" message and can not be deleted!");
  // A rename rewrites every reference, case ignored, here and on the system.
  EXPECT_EQ(w.WavRenameRequest(0), 1);
  auto check = [](TfrmACDConfig& x) {
    const TACDGroup* sales = x.ACDConfig().GetACDGroupByServiceID(x.RowService(Find(x, QStringLiteral("Sales")))->PlanID);
    const TACDGroup* support = x.ACDConfig().GetACDGroupByServiceID(x.RowService(Find(x, QStringLiteral("Support")))->PlanID);
    EXPECT_EQ(sales->que->que_msgs->GetItem(1)->message_, QStringLiteral("*ACD*hold2.wav"));
    EXPECT_EQ(support->que->leaving_que_phrase, QStringLiteral("*ACD*hold2.wav"));
  };
  check(w);
  TfrmACDConfig second;
  check(second);
}

TEST_F(ACDConfigWindow, VisibilityFailoverAndCallbackRules) {
  TfrmACDConfig w;
  w.resize(1256, 660);
  w.show();
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.rbGroupLocal->setChecked(true);
  EXPECT_TRUE(w.velmdvdRedundancy->isHidden());
  w.rbGroupGlobal->setChecked(true);
  EXPECT_FALSE(w.velmdvdRedundancy->isHidden());
  // Network visibility with a callback prompt, ticked with the mouse, warns on both pages: the
  // glyph and the text, and an image on both tabs.
  w.pcGroupDetails->setCurrentWidget(w.pgGeneral);
  QApplication::setActiveWindow(&w);
  ASSERT_FALSE(w.cbPromptCallback->isChecked());
  Click(w.cbPromptCallback);
  ASSERT_TRUE(w.cbPromptCallback->isChecked());
  EXPECT_FALSE(w.pnlGeneralTabWarning->isHidden());
  EXPECT_TRUE(w.pnlGeneralTabWarning->isVisible());
  EXPECT_FALSE(w.pnlVelmGroupTabWarning->isHidden());
  const QString warning = QStringLiteral(
      "Both \u2018Visible to other Nodes\u2019 and \u2018Prompt for Callback Number\u2019 options are enabled. Agents must be "
      "logged into the call group Home Node to be notified of pending Callback requests");
  EXPECT_EQ(w.lblGeneralTabWarning->text(), warning);
  EXPECT_EQ(w.lblVelmGroupTabWarning->text(), warning);
  EXPECT_FALSE(w.imgGeneralTabWarning->pixmap().isNull());
  EXPECT_FALSE(w.imgVelmGroupTabWarning->pixmap().isNull());
  const int general = w.pcGroupDetails->indexOf(w.pgGeneral), network = w.pcGroupDetails->indexOf(w.pgVelmGroup);
  EXPECT_FALSE(w.pcGroupDetails->tabIcon(general).isNull());
  EXPECT_FALSE(w.pcGroupDetails->tabIcon(network).isNull());
  Click(w.cbPromptCallback);
  ASSERT_FALSE(w.cbPromptCallback->isChecked());
  EXPECT_TRUE(w.pnlGeneralTabWarning->isHidden());
  EXPECT_TRUE(w.pnlVelmGroupTabWarning->isHidden());
  EXPECT_TRUE(w.pcGroupDetails->tabIcon(general).isNull());
  EXPECT_TRUE(w.pcGroupDetails->tabIcon(network).isNull());
  // A system outside a network group offers only the default failover node, whose delay is fixed.
  EXPECT_GE(w.cbFailoverVelmnode->count(), 1);
  EXPECT_FALSE(w.cbFailoverDelay->isEnabled());
  // The list's label follows it.
  auto* delayLabel = static_cast<QFormLayout*>(w.velmdvdRedundancy->layout())->labelForField(w.cbFailoverDelay);
  ASSERT_NE(delayLabel, nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(delayLabel)->text(), QStringLiteral("Automatic failover delay"));
  EXPECT_FALSE(delayLabel->isEnabled());
  if (w.cbFailoverVelmnode->count() >= 2) {
    // "None" as failover node: no delay.
    w.GetCurSysService()->FailoverTimeout = 300;
    w.cbFailoverVelmnode->setCurrentIndex(1);
    EXPECT_EQ(w.GetCurSysService()->FailoverTimeout, 0);
    EXPECT_FALSE(w.cbFailoverDelay->isEnabled());
  }
  // The callback key, timeout and auto-attendant number follow "When caller presses".
  w.cbEnableCallback->setChecked(false);
  EXPECT_FALSE(w.cbCallbackKey->isEnabled());
  w.cbEnableCallback->setChecked(true);
  EXPECT_TRUE(w.cbCallbackKey->isEnabled());
  EXPECT_TRUE(w.edAANumber->isEnabled());
  w.hide();
}

// The failover delays are the network group's nine; a stored delay that is not one of them is
// shown in its place among them, for its group only.
TEST_F(ACDConfigWindow, TheFailoverDelaysAreTheNetworkGroupsDelays) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  auto texts = [&w] {
    QStringList out;
    for (int i = 0; i < w.cbFailoverDelay->count(); ++i) out << w.cbFailoverDelay->itemText(i);
    return out;
  };
  const QStringList nine = {QStringLiteral("Never"),      QStringLiteral("30 seconds"), QStringLiteral("1 minute"),
                            QStringLiteral("3 minutes"),  QStringLiteral("6 minutes"),  QStringLiteral("10 minutes"),
                            QStringLiteral("20 minutes"), QStringLiteral("30 minutes"), QStringLiteral("1 hour")};
  EXPECT_EQ(texts(), nine);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  w.RowService(Find(w, QStringLiteral("Sales")))->FailoverTimeout = 120;
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_EQ(w.cbFailoverDelay->currentText(), QStringLiteral("2 minutes 0 seconds"));
  EXPECT_EQ(w.cbFailoverDelay->currentIndex(), 3);  // before "3 minutes"
  EXPECT_EQ(w.GetCurSysService()->FailoverTimeout, 120);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  EXPECT_EQ(texts(), nine);
}

TEST_F(ACDConfigWindow, TheMirroringFlagComesFromAndGoesToTheGroupsVoiceMailSettings) {
  {
    // The demonstration keeps a row per group (and one per user profile, two of them named as
    // groups): the group's row is changed, or a new one made.
    VmSettingsList list{};
    DMC_AdminGetVmSettingsList(&list);
    VmSettings vm{};
    QByteArray name("Sales");
    vm.Name = name.data();
    vm.boxSettingsId = Rec(DB_ID{0, 0});
    vm.userProfileID = Rec(DB_ID{0, -1});
    for (xrpc_uint32_t i = 0; i < list.List.len; ++i) {
      VmSettings& e = list.List.val[i];
      if (!e.Name || name != e.Name) continue;
      if (!e.isUserProfile) {
        vm = e;
        continue;
      }
      e.Mirroring = true;  // the profile's flag, which the window must leave alone
      DMC_AdminSetVmSettings(&e);
    }
    vm.Mirroring = true;
    DMC_AdminSetVmSettings(&vm);
    VmSettingsList_Free(&list);
  }
  ASSERT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Sales")), std::optional<bool>(true));
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    EXPECT_TRUE(w.cbMirror->isChecked());
    w.cbMirror->setChecked(false);
    w.SetIsModified(true);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  EXPECT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Sales")), std::optional<bool>(false));
  VmSettingsList after{};
  DMC_AdminGetVmSettingsList(&after);
  for (xrpc_uint32_t i = 0; i < after.List.len; ++i)
    if (after.List.val[i].Name && QByteArray("Sales") == after.List.val[i].Name && after.List.val[i].isUserProfile)
      EXPECT_TRUE(after.List.val[i].Mirroring) << "the user profile \"Sales\" kept its own flag";
  VmSettingsList_Free(&after);
}

TEST_F(ACDConfigWindow, ACallGroupsVoiceMailSettingsFollowItsService) {
  auto applyIn = [&](const std::function<void(TfrmACDConfig&)>& edit) {
    TfrmACDConfig w;
    edit(w);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  };
  applyIn([](TfrmACDConfig& w) {
    w.AddGroup();
    const int r = GroupRow(w);
    w.SetGroupCell(r, TfrmACDConfig::constColName, QStringLiteral("Mirrored"));
    w.SetGroupCell(r, TfrmACDConfig::constColExt, QStringLiteral("770"));
  });
  EXPECT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Mirrored")), std::optional<bool>(true));
  applyIn([](TfrmACDConfig& w) {
    w.SelectRow(Find(w, QStringLiteral("Mirrored")));
    w.cbMirror->setChecked(false);
    w.SetGroupCell(GroupRow(w), TfrmACDConfig::constColName, QStringLiteral("Renamed"));
  });
  EXPECT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Mirrored")), std::nullopt);
  EXPECT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Renamed")), std::optional<bool>(false));
  applyIn([](TfrmACDConfig& w) {
    w.SelectRow(Find(w, QStringLiteral("Renamed")));
    w.DeleteGroup();
  });
  EXPECT_EQ(TfrmACDConfig::StoredMirroring(QStringLiteral("Renamed")), std::nullopt);
}

// Sort orders and location filters that the window keeps are cleared on leaving, so that no other
// test (the pictures above all) starts with them.
struct ForgetWindowSettings {
  ~ForgetWindowSettings() { Clear(); }
  static void Clear() {
    for (const char* grid : {"GroupGrid", "MembersGrid", "NonMembersGrid", "CallRecordingGrid", "pvgInboundNumbers"})
      SafeWriteStringSetting(QStringLiteral("frmACDConfig"), QLatin1String(grid), QString());
    for (const char* filter : {"ACDGroupSystemFilterID", "ACDSystemFilterID"})
      SafeWriteStringSetting(QStringLiteral("TfrmACDConfig"), QLatin1String(filter), QString());
  }
};

// This system in a network group of two: itself (id 0) and "Branch" (id 7).
struct NetworkGroupOfTwo {
  NetworkGroupOfTwo() {
    saved = TfrmACDConfig::NetworkGroupSource;
    TfrmACDConfig::NetworkGroupSource = [] {
      TfrmACDConfig::TNetworkGroupView v;
      v.Member = true;
      v.Members = {{0, QStringLiteral("Main office")}, {7, QStringLiteral("Branch")}};
      return v;
    };
  }
  ~NetworkGroupOfTwo() { TfrmACDConfig::NetworkGroupSource = saved; }
  std::function<TfrmACDConfig::TNetworkGroupView()> saved;
};

// Checks before Apply: the message, nothing sent, the window still modified.
// The checks before Apply, reached as the user reaches them: a group added with Insert, its cells
// and the controls of its pages typed or clicked, then Apply. Each stops with its message, on the
// group's row, and in the cell (editor open) or on the control (its page shown, focused) that
// holds the value.
struct CheckCase {
  const char* what;
  int kind;  // index in the Type list: 0 Operator, 1 ACD, 2 Hunt Group, 3 ICC
  void (*edit)(TfrmACDConfig&, int row);
  const char* message;
  int column;                             // the group list's column tag whose editor opens, or -1
  QWidget* (*control)(TfrmACDConfig&);    // the control that gets the focus, or none
  // A conflict between services blocks Apply before any check runs: the error strip shows and
  // the warning line under the list says why (message).
  bool blocked = false;
  // The group whose row the check reports when it is not the added one (rows are checked in order);
  // for a blocked case, the group whose row explains the conflict.
  const char* reportedGroup = nullptr;
  // Changes the stored services before the window opens, this system then in a network group of
  // two (the stored list is put back after the case).
  void (*stored)(TVelmSystemServiceList&) = nullptr;
};

namespace checks {
void Name(TfrmACDConfig& w, int row, const QString& name) { TypeCell(w.GroupGrid, row, 2, "edGridEdit", name); }
void Ext(TfrmACDConfig& w, int row, const QString& ext) { TypeCell(w.GroupGrid, row, 3, "edExt", ext); }
void Desk(TfrmACDConfig& w, int row) {
  Name(w, row, QStringLiteral("Desk"));
  Ext(w, row, QStringLiteral("720"));
}
void Page(TfrmACDConfig& w, QWidget* page) {
  QTabBar* bar = w.pcGroupDetails->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.pcGroupDetails->indexOf(page)).center());
}
void Pick(QComboBox* combo, const QString& text) {
  const int at = combo->findText(text);
  ASSERT_GE(at, 0) << text.toStdString();
  combo->setFocus();
  ChooseEntry(combo, at);
}
void Type(QWidget* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}
// A row of the inbound DIDs added from the grid's pop-up menu, its number, extension and
// description typed.
void InboundDID(TfrmACDConfig& w, const QString& ext, const QString& description, const QString& number = QString()) {
  Page(w, w.pgNumAssociations);
  w.aAddAssoc->trigger();  // "Add" of the grid's pop-up menu
  const int r = w.pvgInboundNumbers->DataRow();
  ASSERT_GE(r, 0);
  if (!number.isEmpty()) TypeCell(w.pvgInboundNumbers, r, 0, "edInboundDID", number);
  if (!ext.isEmpty()) TypeCell(w.pvgInboundNumbers, r, 1, "edAssocExt", ext);
  if (!description.isEmpty()) TypeCell(w.pvgInboundNumbers, r, 2, "edAssocDescription", description);
}
QWidget* InboundGrid(TfrmACDConfig& w) { return w.pvgInboundNumbers; }
}  // namespace checks

TEST_F(ACDConfigWindow, ChecksBeforeApplyStopWithTheirMessage) {
  using namespace checks;
  const CheckCase cases[] = {
      {"empty name", 0, [](TfrmACDConfig& w, int r) { Ext(w, r, QStringLiteral("720")); }, "Empty System Service Name", -1,
       nullptr, true},
      {"reserved name in small letters", 1,
       [](TfrmACDConfig& w, int r) {
         Name(w, r, QStringLiteral("voice.mail.box"));
         Ext(w, r, QStringLiteral("720"));
       },
       "Name \"voice.mail.box\" is reserved.\r\nPlease, change name for ACD.", TfrmACDConfig::constColName, nullptr},
      {"empty extension", 0, [](TfrmACDConfig& w, int r) { Name(w, r, QStringLiteral("Desk")); },
       "Empty System Service Extension", -1, nullptr, true},
      {"quit option with only the fourth message", 3,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgQueConfig);
         Click(w.cbEnable[3]);
         ASSERT_TRUE(w.quitQueOpt[0]->cbEnableOption->isEnabled());
         Click(w.quitQueOpt[0]->cbEnableOption);
       },
       "Quit queue options can not be used if no announcements were configured.", -1, nullptr},
      {"duplicate quit digits", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgQueConfig);
         Click(w.cbEnable[0]);
         for (int i = 0; i < 2; ++i) {
           Click(w.quitQueOpt[i]->cbEnableOption);
           Pick(w.quitQueOpt[i]->cbKey, QStringLiteral("3"));
           Pick(w.quitQueOpt[i]->actionFrame->cbAction, QStringLiteral("Forward to group voice mail"));
         }
       },
       "Duplicate digit defined in \"Quit queue options\"", -1, nullptr},
      {"enabled leaving phrase without a file", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgQueConfig);
         Click(w.cbOnLeavingQue);
       },
       "Empty wav file name for \"Custom phrase\"", -1, [](TfrmACDConfig& w) -> QWidget* { return w.edCustomPhrase2; }},
      {"drop time below 5 seconds", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgMemberSettings);
         Type(w.velmseDropAgent, QStringLiteral("4"));
         Page(w, w.pgGeneral);
       },
       "\"Drop agent assignment after\" field can not be less than 5 sec.", -1,
       [](TfrmACDConfig& w) -> QWidget* { return w.velmseDropAgent; }},
      {"forward to itself", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgCallHandling);
         Pick(w.busyActionFrame->cbAction, QStringLiteral("Forward To"));
         Type(w.busyActionFrame->edExt, QStringLiteral("720"));
         Page(w, w.pgGeneral);
       },
       "ACD group can not forward to itself.", -1, [](TfrmACDConfig& w) -> QWidget* { return w.busyActionFrame->edExt; }},
      {"forward to its own name", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgCallHandling);
         Pick(w.busyActionFrame->cbAction, QStringLiteral("Forward To"));
         Type(w.busyActionFrame->edExt, QStringLiteral("Desk"));
       },
       "ACD group can not forward to itself.", -1, [](TfrmACDConfig& w) -> QWidget* { return w.busyActionFrame->edExt; }},
      {"forward to an empty destination", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgCallHandling);
         Pick(w.noAnswerActionFrame->cbAction, QStringLiteral("Forward To"));
       },
       "Empty forward destination for \"No answer call handling\".", -1,
       [](TfrmACDConfig& w) -> QWidget* { return w.noAnswerActionFrame->edExt; }},
      {"same name as another group's inbound DID", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("721"), QStringLiteral("Sales"));
       },
       "One of System Services has same name with Inbound DID \"Sales\".", -1,
       [](TfrmACDConfig& w) -> QWidget* { return w.pvgInboundNumbers; }},
      {"inbound DID without description", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("721"), QString());
       },
       "Inbound DID description must be specified.", -1, [](TfrmACDConfig& w) -> QWidget* { return w.pvgInboundNumbers; }},
      {"inbound extension of another service", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("600"), QStringLiteral("Deskline"));
       },
       "Inbound Extension is equal to one of the System Service's Extension", -1, nullptr, true},
      {"CAD name after a blank outside the templates", 3,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgReturningCustomers);
         Type(w.spMaxTimeout, QStringLiteral("2"));
         ASSERT_TRUE(w.edCAD->isEnabled());
         Type(w.edCAD, QStringLiteral("Account"));
         Page(w, w.pgGeneral);
       },
       "\"Account\" from CAD field is not in templates.", -1, [](TfrmACDConfig& w) -> QWidget* { return w.edCAD; }},
      {"forward to an extension nobody has", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         Page(w, w.pgCallHandling);
         Pick(w.busyActionFrame->cbAction, QStringLiteral("Forward To"));
         Type(w.busyActionFrame->edExt, QStringLiteral("Nobody"));
       },
       "Extension Nobody does not match any dial plan or system service.", -1,
       [](TfrmACDConfig& w) -> QWidget* { return w.busyActionFrame->edExt; }},
      {"inbound DID with neither number nor extension", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"));
       },
       "Inbound DID or Extension must be specified.", -1, InboundGrid},
      {"two inbound DIDs of one description", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("721"), QStringLiteral("Deskline"));
         InboundDID(w, QString(), QStringLiteral("DESKLINE"), QStringLiteral("5557101"));
       },
       "Duplicate Inbound DID description \"Deskline\".", -1, InboundGrid},
      {"two inbound DIDs of one extension", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("721"), QStringLiteral("Deskline"));
         InboundDID(w, QStringLiteral("721"), QStringLiteral("Desk night"));
       },
       "Duplicate Inbound DID extension \"721\".", -1, InboundGrid},
      {"inbound DID of another group's inbound DID", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("+15550171"));
       },
       // Sales' row comes first and holds that number too.
       "System Service \"Desk\" and Inbound DID record \"Sales line\" have duplicate DID +15550171", -1, InboundGrid, false,
       "Sales"},
      {"two inbound DIDs of one number", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("5557101"));
         InboundDID(w, QString(), QStringLiteral("Desk night"), QStringLiteral("5557101"));
       },
       "Duplicate DID in the group found", -1, InboundGrid},
      {"inbound DID of a user", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("+1555010101"));
       },
       "One of the Inbound DID is equal to User Voice DID", -1, nullptr, true},
      {"inbound extension of a user", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("101"), QStringLiteral("Deskline"));
       },
       "Inbound Extension is equal to one of the User's Extension", -1, nullptr, true},
      // The conflict list stops at the first inbound DID without extension; the window's own
      // check goes on to the later ones.
      {"inbound extension of a user after a row with only a number", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("5557101"));
         InboundDID(w, QStringLiteral("101"), QStringLiteral("Desk night"));
       },
       "Duplicate extension found: Velm User \"olivia.bennett\" already has extension 101", -1, InboundGrid},
      // The other service's own rule (its extension against every inbound extension) is the
      // error here: Sales' row explains it.
      {"inbound extension of another service after a row with only a number", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("5557101"));
         InboundDID(w, QStringLiteral("600"), QStringLiteral("Desk night"));
       },
       "Extension is equal to one of the Inbound DID Extension of \"Desk\" group", -1, nullptr, true, "Sales"},
      // The conflict list compares inbound extensions as typed, so "600 " passes it; the window's
      // own check trims it and finds Sales' extension.
      {"inbound extension of another service typed with a trailing blank", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         InboundDID(w, QStringLiteral("600 "), QStringLiteral("Deskline"));
       },
       "Duplicate extension found: System Service \"Sales\" already has extension 600", -1, InboundGrid},
      {"group DID of a member", 1,
       [](TfrmACDConfig& w, int r) {
         Desk(w, r);
         TypeCell(w.GroupGrid, r, 4, "edPhoneEdit", QStringLiteral("+1555010111"));
       },
       "Voice DID is duplicated with User's Voice DID", -1, nullptr, true},
      {"extension of the auto attendant", 1,
       [](TfrmACDConfig& w, int r) {
         Name(w, r, QStringLiteral("Desk"));
         Ext(w, r, QStringLiteral("700"));
       },
       "Duplicate System Service Extension with Service \"MainMenu\"", -1, nullptr, true},
      {"name of the voice mail", 2,
       [](TfrmACDConfig& w, int r) {
         Name(w, r, QStringLiteral("voice.mail"));
         Ext(w, r, QStringLiteral("720"));
       },
       "Duplicate System Service Name", -1, nullptr, true},
      // Between a group homed on another system and a service of this one the same extension is
      // only a warning of the conflict list; the window's own check stops on that group's row.
      {"group of another system with the extension of the auto attendant", 1,
       [](TfrmACDConfig& w, int r) { Desk(w, r); },
       "Hunt Group has duplicate Extension with service \"MainMenu\"", TfrmACDConfig::constColExt, nullptr, false,
       "Support",
       [](TVelmSystemServiceList& l) {
         for (int i = 0; i < l.Count(); ++i)
           if (TVelmSystemService* s = l.SystemServices(i); s->PlanName == QLatin1String("Support")) {
             s->HomeSystem = 7;
             s->Extension = QStringLiteral("700");
           }
       }},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    struct PutBack {
      std::unique_ptr<TVelmSystemServiceList> original;
      std::optional<NetworkGroupOfTwo> group;
      ~PutBack() {
        if (!original) return;
        original->Velm_SetSystemServiceList();
        CentralLists().SystemServices->Velm_GetSystemServiceList();
        ForgetWindowSettings::Clear();
      }
    } putBack;
    if (c.stored) {
      ForgetWindowSettings::Clear();
      putBack.original = Stored();
      auto changed = Stored();
      c.stored(*changed);
      changed->Velm_SetSystemServiceList();
      CentralLists().SystemServices->Velm_GetSystemServiceList();
      putBack.group.emplace();
    }
    const int before = Stored()->Count();
    TfrmACDConfig w;
    ShowActive(w);
    const int row = AddGroupOfKind(w, c.kind);
    ASSERT_GE(row, 0);
    c.edit(w, row);
    if (::testing::Test::HasFatalFailure()) return;
    const int shown = int(SuppressedMessages().size());
    if (c.blocked) {
      EXPECT_FALSE(w.btApply->isEnabled());
      EXPECT_FALSE(w.pnlErrors->isHidden());
      if (c.reportedGroup) ClickCell(w.GroupGrid, Find(w, QLatin1String(c.reportedGroup)), 2);
      EXPECT_FALSE(w.pnlWarningInformation->isHidden());
      EXPECT_EQ(w.lblWarningInformation->text().toStdString(), std::string(c.message));
      QTest::mouseClick(w.btApply, Qt::LeftButton);
      EXPECT_EQ(int(SuppressedMessages().size()), shown);
      EXPECT_EQ(Stored()->Count(), before);
      w.SetIsModified(false);
      continue;
    }
    if (!w.btApply->isEnabled()) {
      ADD_FAILURE() << "Apply blocked: " << w.lblWarningInformation->text().toStdString();
      w.SetIsModified(false);
      continue;
    }
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    if (int(SuppressedMessages().size()) != shown + 1) {
      ADD_FAILURE() << "boxes: " << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
      return;  // the group may have been stored: the later cases would meet it
    }
    EXPECT_EQ(LastMessage().toStdString(), std::string(c.message));
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(w.btApply->isEnabled());
    EXPECT_EQ(Stored()->Count(), before);
    EXPECT_EQ(GroupRow(w), c.reportedGroup ? Find(w, QLatin1String(c.reportedGroup)) : row);
    if (c.column >= 0) {
      ASSERT_NE(w.GroupGrid->CurrentColumn(), nullptr);
      EXPECT_EQ(w.GroupGrid->CurrentColumn()->Tag(), c.column);
      // Of a group homed on another system only the DID cell has an editor.
      EXPECT_EQ(w.GroupGrid->EditorMode(), !w.GetCurSysService()->IsAlien() || c.column == TfrmACDConfig::constColDID);
    }
    if (c.control) {
      QWidget* control = c.control(w);
      EXPECT_TRUE(control->isVisible());
      EXPECT_TRUE(w.pcGroupDetails->currentWidget()->isAncestorOf(control));
      EXPECT_EQ(QApplication::focusWidget(), control) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
    }
    w.SetIsModified(false);
  }
}

// A group deleted in the window gives up its extension and its inbound number to a group added
// in the same Apply.
TEST_F(ACDConfigWindow, AGroupDeletedHereGivesUpItsNumbersToAGroupOfTheSameApply) {
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    QTest::keyClick(w.GroupGrid, Qt::Key_Delete);
    ASSERT_EQ(Find(w, QStringLiteral("Sales")), -1);
    const int row = AddGroupOfKind(w, 1);
    checks::Desk(w, row);
    checks::InboundDID(w, QString(), QStringLiteral("Deskline"), QStringLiteral("+15550171"));  // Sales' inbound number
    checks::InboundDID(w, QStringLiteral("600"), QStringLiteral("Desk night"));                // Sales' extension
    ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
    const int shown = int(SuppressedMessages().size());
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().mid(shown), QStringList()) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(w.IsModified());
  }
  TfrmACDConfig second;
  EXPECT_EQ(Find(second, QStringLiteral("Sales")), -1);
  ASSERT_GE(Find(second, QStringLiteral("Desk")), 0);
  second.SelectRow(Find(second, QStringLiteral("Desk")));
  QStringList numbers;
  for (int i = 0; i < second.GetCurACDGroup()->inbound_DIDs->Count(); ++i) {
    const KDB_Acd::TInboundDID* d = second.GetCurACDGroup()->inbound_DIDs->GetItem(i);
    numbers << d->number + QLatin1Char('/') + d->extension;
  }
  numbers.sort();
  EXPECT_EQ(numbers, QStringList({QStringLiteral("+15550171/"), QStringLiteral("/600")}));
}

TEST_F(ACDConfigWindow, MembersComeAndGoWithoutNeedlessDeletes) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  ASSERT_GT(w.MemberCount(), 0);
  const DB_ID user = w.MemberRow(0)->User_ID;
  const int members = w.MemberCount();
  // A stored member removed and added again is one changed assignment, not a deletion.
  w.RemoveMembers({0});
  EXPECT_EQ(w.DeletedAssignments().Count(), 1);
  int back = -1;
  for (int r = 0; r < w.NonMemberCount(); ++r)
    if (w.NonMemberRow(r)->UserId.dbID == user.dbID) back = r;
  ASSERT_GE(back, 0);
  w.AssignMembers({back});
  EXPECT_EQ(w.DeletedAssignments().Count(), 0);
  EXPECT_EQ(w.MemberCount(), members);
  const TAgentAssignment* a = w.AgentAssignments().GetAssignmentByServiceAndUserID(user, w.GetCurSysService()->PlanID);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsModified);
  EXPECT_FALSE(a->IsNew);
  // A member added here and removed again leaves no trace.
  w.AssignMembers({0});
  EXPECT_EQ(w.MemberCount(), members + 1);
  int added = -1;
  for (int r = 0; r < w.MemberCount(); ++r)
    if (w.MemberRow(r)->IsNew) added = r;
  ASSERT_GE(added, 0);
  w.RemoveMembers({added});
  EXPECT_EQ(w.DeletedAssignments().Count(), 0);
  // Priorities outside 1..4 are refused.
  EXPECT_FALSE(w.SetMemberCell(0, 2, QStringLiteral("5")));
  EXPECT_EQ(LastMessage().toStdString(), "Priority value must be within 1-4 range.");
  EXPECT_TRUE(w.SetMemberCell(0, 2, QStringLiteral("3")));
  // A new supervisor records on demand and sees every recording.
  ASSERT_TRUE(w.SetMemberCell(0, 4, QStringLiteral("True")));
  EXPECT_EQ(int(w.MemberRow(w.MemberCount() - 1)->CallRecordMode) + int(w.MemberRow(0)->CallRecordMode) >= 2, true);
}

// Up and Down move the current member by one place, and the moved member stays current, so that
// pressing Up again moves it further.
TEST_F(ACDConfigWindow, UpAndDownMoveTheCurrentMemberWhichStaysCurrent) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  while (w.MemberCount() < 3) {
    ClickCell(w.NonMembersGrid, 0, 1);
    QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  }
  for (int r = 0; r < w.MemberCount(); ++r) ASSERT_TRUE(w.SetMemberCell(r, 2, QString::number(std::min(r + 1, 4))));
  const TAgentAssignment* moved = w.MemberRow(2);
  ClickCell(w.MembersGrid, 2, 1);
  ASSERT_TRUE(w.aMoveUp->isEnabled());
  w.aMoveUp->trigger();
  EXPECT_EQ(w.MemberRow(1), moved);
  EXPECT_EQ(w.MembersGrid->DataRow(), 1);
  EXPECT_EQ(moved->Priority, 2);
  EXPECT_EQ(w.MemberRow(2)->Priority, 3);
  w.aMoveUp->trigger();
  EXPECT_EQ(w.MemberRow(0), moved);
  EXPECT_EQ(w.MembersGrid->DataRow(), 0);
  EXPECT_FALSE(w.aMoveUp->isEnabled());
  w.aMoveDown->trigger();
  EXPECT_EQ(w.MemberRow(1), moved);
  EXPECT_EQ(w.MembersGrid->DataRow(), 1);
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// A user who is a member of 16 groups is asked about before he joins another one; up to then not.
TEST_F(ACDConfigWindow, AUserOfSixteenGroupsIsAskedAboutBeforeJoiningAnother) {
  const QString question = QStringLiteral("User should not be a member of more than 16 groups.\r\nAssign anyway?");
  TfrmACDConfig w;
  ShowActive(w);
  AddGroupOfKind(w, 0);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  ASSERT_GT(w.NonMemberCount(), 0);
  const DB_ID user = w.NonMemberRow(0)->UserId;
  // Picks the user among the new group's non-members and presses "&<".
  auto join = [&] {
    for (int r = 0; r < w.NonMemberCount(); ++r)
      if (w.NonMemberRow(r)->UserId.dbID == user.dbID) {
        ClickCell(w.NonMembersGrid, r, 1);
        QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
        return;
      }
  };
  auto asked = [&] { return SuppressedMessages().count(question); };
  const qsizetype before = asked();
  join();
  while (w.AgentAssignments().GetAssignmentCountByUserID(user) < 16) {
    AddGroupOfKind(w, 0);
    join();
  }
  EXPECT_EQ(asked(), before);
  AddGroupOfKind(w, 0);
  join();
  EXPECT_EQ(asked(), before + 1);
  // Answered Yes: he is a member of the 17th group too.
  EXPECT_EQ(w.AgentAssignments().GetAssignmentCountByUserID(user), 17);
  EXPECT_EQ(w.MemberCount(), 1);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, LocationFiltersShowGroupsAndUsersOfTheChosenLocationAndAreRemembered) {
  {
    // Outside a network group: no filters, no home columns, every group.
    TfrmACDConfig w;
    EXPECT_TRUE(w.pnlGroupFilter->isHidden());
    EXPECT_TRUE(w.pnlSystemFilter->isHidden());
    EXPECT_TRUE(!w.GroupGrid->Columns()->FindByTag(TfrmACDConfig::constColHomeVelm)->Visible());
    EXPECT_EQ(w.RowCount(), 3);
    EXPECT_EQ(w.GetFilterHomeSystem(w.cbGroupSystemFilter), 0);
  }
  ForgetWindowSettings::Clear();
  const NetworkGroupOfTwo group;
  {
    TfrmACDConfig w;
    EXPECT_FALSE(w.pnlGroupFilter->isHidden());
    EXPECT_FALSE(w.pnlSystemFilter->isHidden());
    EXPECT_FALSE(!w.GroupGrid->Columns()->FindByTag(TfrmACDConfig::constColHomeVelm)->Visible());
    EXPECT_EQ(w.pnlGroupFilter->toolTip(), QStringLiteral("Show users at location"));
    ASSERT_EQ(w.cbGroupSystemFilter->count(), 3);
    EXPECT_EQ(w.cbGroupSystemFilter->itemText(0), QStringLiteral("All Locations"));
    EXPECT_EQ(w.cbGroupSystemFilter->itemData(0).toInt(), 2147483647);
    EXPECT_EQ(w.cbGroupSystemFilter->itemText(1), QStringLiteral("Main office"));
    EXPECT_EQ(w.cbGroupSystemFilter->itemText(2), QStringLiteral("Branch"));
    // Nothing remembered: "All Locations", every group.
    EXPECT_EQ(w.cbGroupSystemFilter->currentIndex(), 0);
    EXPECT_EQ(w.RowCount(), 3);

    // "Sales" is homed at the branch.
    TVelmSystemService* sales = w.RowService(Find(w, QStringLiteral("Sales")));
    sales->HomeSystem = 7;
    w.SelectRow(Find(w, QStringLiteral("Reception")));
    w.cbGroupSystemFilter->setCurrentIndex(1);
    EXPECT_EQ(w.GetFilterHomeSystem(w.cbGroupSystemFilter), 0);
    EXPECT_EQ(w.RowCount(), 2);
    EXPECT_EQ(Find(w, QStringLiteral("Sales")), -1);
    EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Reception")) << "the shown group stays selected";

    // An edit of a group that the filter then hides is kept.
    w.edFaxDID->setText(QStringLiteral("5550100"));
    Q_EMIT w.edFaxDID->textEdited(w.edFaxDID->text());
    ASSERT_TRUE(w.IsModified());
    w.cbGroupSystemFilter->setCurrentIndex(2);
    EXPECT_EQ(w.GetFilterHomeSystem(w.cbGroupSystemFilter), 7);
    ASSERT_EQ(w.RowCount(), 1);
    EXPECT_EQ(w.GetCurSysService(), sales) << "the first row is selected when the group is no longer shown";
    for (int i = 0; i < w.EditedServices().Count(); ++i)
      if (w.EditedServices().SystemServices(i)->PlanName == QLatin1String("Reception"))
        EXPECT_EQ(w.EditedServices().SystemServices(i)->FaxDID, QStringLiteral("5550100"));
    w.cbGroupSystemFilter->setCurrentIndex(0);
    EXPECT_EQ(w.RowCount(), 3);

    // Non-members: only the users of the chosen location.
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    ASSERT_GT(w.NonMemberCount(), 1);
    TVelmUser* branchUser = w.NonMemberRow(0);
    branchUser->HomeSystem = 7;
    w.cbSystemFilter->setCurrentIndex(2);
    ASSERT_EQ(w.NonMemberCount(), 1);
    EXPECT_EQ(w.NonMemberRow(0), branchUser);
    w.cbSystemFilter->setCurrentIndex(1);
    for (int r = 0; r < w.NonMemberCount(); ++r) EXPECT_NE(w.NonMemberRow(r), branchUser);
    w.cbSystemFilter->setCurrentIndex(2);
    w.cbGroupSystemFilter->setCurrentIndex(2);
    w.Cancel();
  }
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmACDConfig"), QStringLiteral("ACDGroupSystemFilterID")), 7);
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmACDConfig"), QStringLiteral("ACDSystemFilterID")), 7);
  ForgetWindowSettings forget;
  {
    // The next window starts with the choices of the last one.
    TfrmACDConfig w;
    EXPECT_EQ(w.cbGroupSystemFilter->currentText(), QStringLiteral("Branch"));
    EXPECT_EQ(w.cbSystemFilter->currentText(), QStringLiteral("Branch"));
    // No stored group is homed at the branch.
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(w.GetCurSysService(), nullptr);
    // Nothing to edit: the General tab is shown and nothing on it can be changed.
    EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgGeneral);
    EXPECT_FALSE(w.edFaxDID->isEnabled());
    EXPECT_FALSE(w.pcGroupDetails->isEnabled());
    // Leaving the network group hides the filters and the home columns and shows every group.
    const auto member = TfrmACDConfig::NetworkGroupSource;
    TfrmACDConfig::NetworkGroupSource = [] { return TfrmACDConfig::TNetworkGroupView(); };
    NotifyAllFormsSend(VELM_GROUP_CHANGE, 0, 0);
    EXPECT_FALSE(w.GroupMember());
    EXPECT_TRUE(w.pnlGroupFilter->isHidden());
    EXPECT_TRUE(w.pnlSystemFilter->isHidden());
    EXPECT_TRUE(!w.GroupGrid->Columns()->FindByTag(TfrmACDConfig::constColHomeVelm)->Visible());
    EXPECT_EQ(w.RowCount(), 3);
    EXPECT_NE(w.GetCurSysService(), nullptr);
    // Joining again brings them back with the choice made.
    TfrmACDConfig::NetworkGroupSource = member;
    NotifyAllFormsSend(VELM_GROUP_CHANGE, 0, 0);
    EXPECT_FALSE(w.pnlGroupFilter->isHidden());
    EXPECT_EQ(w.cbGroupSystemFilter->currentText(), QStringLiteral("Branch"));
    EXPECT_EQ(w.RowCount(), 0);
    w.cbGroupSystemFilter->setCurrentIndex(0);
    EXPECT_EQ(w.RowCount(), 3);
  }
}

TEST_F(ACDConfigWindow, SortOrdersOfTheGridsAreKeptInTheSettingsFile) {
  ForgetWindowSettings::Clear();
  const auto names = [](TfrmACDConfig& w) {
    QStringList l;
    for (int r = 0; r < w.RowCount(); ++r) l << w.RowService(r)->PlanName;
    return l;
  };
  {
    TfrmACDConfig w;
    EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QString());
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    // A header click sorts by the column, a second one turns the direction; the group stays selected.
    w.SortByColumn(w.GroupGrid, 2);
    EXPECT_EQ(names(w), QStringList({"Reception", "Sales", "Support"}));
    EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Name=1"));
    w.SortByColumn(w.GroupGrid, 2);
    EXPECT_EQ(names(w), QStringList({"Support", "Sales", "Reception"}));
    EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Name=0"));
    EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Sales"));
    EXPECT_EQ(CellText(w.GroupGrid, GroupRow(w), 2), QStringLiteral("Sales"));
    // The web-chat flag does not sort.
    w.SortByColumn(w.GroupGrid, 5);
    EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Name=0"));
    // Extensions compare shorter first.
    w.SortByColumn(w.GroupGrid, 3);
    EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Ext=1"));
    // Members by name, descending: two clicks on the header.
    ASSERT_GE(w.MemberCount(), 2);
    ShowActive(w);
    w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
    QCoreApplication::processEvents();
    ClickHeader(w.MembersGrid, 1);
    ClickHeader(w.MembersGrid, 1);
    for (int r = 1; r < w.MemberCount(); ++r)
      EXPECT_GE(QString::compare(w.MemberRow(r - 1)->GetFormattedName(), w.MemberRow(r)->GetFormattedName(), Qt::CaseInsensitive), 0);
    EXPECT_EQ(w.GetGridSorting(w.MembersGrid), QStringLiteral("colName=0"));
    // "Home Node" sorts but is not kept.
    w.SortByColumn(w.NonMembersGrid, 2);
    EXPECT_EQ(w.GetGridSorting(w.NonMembersGrid), QString());
    ClickHeader(w.NonMembersGrid, 0);
  }
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("GroupGrid")), QStringLiteral("Ext=1"));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("MembersGrid")), QStringLiteral("colName=0"));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("NonMembersGrid")), QStringLiteral("colExt=1"));
  ForgetWindowSettings forget;
  TfrmACDConfig w;
  EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Ext=1"));
  EXPECT_EQ(w.GetGridSorting(w.NonMembersGrid), QStringLiteral("colExt=1"));
  for (int r = 1; r < w.RowCount(); ++r)
    EXPECT_LE(CompareExtension(w.RowService(r - 1)->Extension, w.RowService(r)->Extension), 0);
  for (int r = 1; r < w.NonMemberCount(); ++r)
    EXPECT_LE(CompareExtension(w.NonMemberRow(r - 1)->Extension(), w.NonMemberRow(r)->Extension()), 0);
  // Stored texts: an unknown tag is skipped, a direction that is no number is descending.
  w.RestoreGridSorting(w.GroupGrid, QStringLiteral("Bogus=1,Name=x"));
  EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Name=0"));
  EXPECT_EQ(names(w), QStringList({"Support", "Sales", "Reception"}));
  w.RestoreGridSorting(w.GroupGrid, QStringLiteral("Type=1,Name=1"));
  EXPECT_EQ(w.GetGridSorting(w.GroupGrid), QStringLiteral("Type=1,Name=1"));
}

TEST_F(ACDConfigWindow, SortedInboundNumberAndRecordingGridsEditTheRowsTheyShow) {
  ForgetWindowSettings::Clear();
  ForgetWindowSettings forget;
  {
    TfrmACDConfig w;
    ShowActive(w);
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    TACDGroup* g = w.GetCurACDGroup();
    ASSERT_NE(g, nullptr);
    w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
    VelmGrid::TVedavoGrid* numbers = w.pvgInboundNumbers;
    const int first = g->inbound_DIDs->Count();
    for (const char* number : {"5559300", "5559200"}) {
      w.aAddAssoc->trigger();
      TypeCell(numbers, numbers->DataRow(), 0, "edInboundDID", QLatin1String(number));
    }
    ASSERT_EQ(g->inbound_DIDs->Count(), first + 2);
    ASSERT_EQ(g->inbound_DIDs->GetItem(first + 1)->number, QStringLiteral("5559200"));
    // Sorted by number with a click on its header: the grid's rows name other list entries, and
    // edits follow the rows; the music on hold does not sort.
    ClickHeader(numbers, 3);
    EXPECT_EQ(w.GetGridSorting(numbers), QString());
    ClickHeader(numbers, 0);
    EXPECT_EQ(w.GetGridSorting(numbers), QStringLiteral("colNumber=1"));
    EXPECT_EQ(numbers->Columns()->FindByTag(0)->SortOrder, 0);
    int row200 = -1;
    for (int r = 0; r < numbers->DataRowCount(); ++r)
      if (CellText(numbers, r, 0) == QLatin1String("5559200")) row200 = r;
    ASSERT_GE(row200, 0);
    ASSERT_LT(row200 + 1, numbers->DataRowCount());
    EXPECT_EQ(CellText(numbers, row200 + 1, 0), QStringLiteral("5559300"));
    TypeCell(numbers, row200, 2, "edAssocDescription", QStringLiteral("Night_line"));
    EXPECT_EQ(g->inbound_DIDs->GetItem(first + 1)->description, QStringLiteral("Night_line"));
    EXPECT_EQ(g->inbound_DIDs->GetItem(first)->description, QString());
    ClickCell(numbers, row200, 1);
    w.aDeleteAssoc->trigger();
    ASSERT_EQ(g->inbound_DIDs->Count(), first + 1);
    EXPECT_EQ(g->inbound_DIDs->GetItem(first)->number, QStringLiteral("5559300"));

    // The recording grid sorted by agent, descending (two clicks): its own rows are edited.
    w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
    VelmGrid::TVedavoGrid* recording = w.CallRecordingGrid;
    ASSERT_GE(w.RecordingRowCount(), 2);
    ClickHeader(recording, 0);
    ClickHeader(recording, 0);
    EXPECT_EQ(w.GetGridSorting(recording), QStringLiteral("colAgent=0"));
    EXPECT_TRUE(recording->Columns()->FindByTag(0)->SortDescending);
    for (int r = 1; r < w.RecordingRowCount(); ++r)
      EXPECT_GE(QString::compare(CellText(recording, r - 1, 0), CellText(recording, r, 0), Qt::CaseInsensitive), 0);
    int agent = -1;
    for (int r = 0; r < w.RecordingRowCount() && agent < 0; ++r)
      if (!w.RecordingRow(r)->IsSupervisor) agent = r;
    ASSERT_GE(agent, 0);
    TAgentAssignment* a = w.RecordingRow(agent);
    ASSERT_NE(int(a->CallRecordMode), 2);
    ClickCell(recording, agent, 0);
    ClickCell(recording, agent, 1);  // a click moving onto the box turns it
    EXPECT_EQ(int(a->CallRecordMode), 2);
    EXPECT_EQ(CellText(recording, agent, 0), a->GetFormattedName());
    w.Cancel();
  }
  // Kept when the window goes; the guard clears them afterwards.
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("pvgInboundNumbers")), QStringLiteral("colNumber=1"));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("CallRecordingGrid")), QStringLiteral("colAgent=0"));
}

TEST_F(ACDConfigWindow, GroupListCellsFollowTheKindTheStoredStateAndTheDialPlan) {
  TfrmACDConfig w;
  ShowActive(w);
  // Whether a click on the cell finds an editor there.
  const auto editable = [&w](int row, int column) {
    ClickCell(w.GroupGrid, row, column);
    return w.GroupGrid->CurrentCellEditType() != VelmGrid::TEditType::etNone;
  };
  // A stored group keeps its kind.
  const int sales = Find(w, QStringLiteral("Sales"));
  EXPECT_FALSE(editable(sales, 1));
  EXPECT_FALSE(w.SetGroupCell(sales, TfrmACDConfig::constColType, QStringLiteral("Operator")));
  EXPECT_EQ(w.RowService(sales)->ServiceType, stACD);
  // Only ACD and ICC groups chat; a new group's kind can change.
  w.AddGroup();
  const int row = GroupRow(w);
  EXPECT_TRUE(editable(row, 1));
  EXPECT_FALSE(w.SetGroupCell(row, TfrmACDConfig::constColChat, QStringLiteral("True")));
  EXPECT_FALSE(w.RowService(row)->IsChat);
  EXPECT_FALSE(editable(row, 5));
  ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColType, QStringLiteral("ACD")));
  EXPECT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColChat, QStringLiteral("True")));
  EXPECT_TRUE(w.RowService(row)->IsChat);
  // The DID column follows the outside dial plan's use of DIDs for voice.
  EXPECT_TRUE(editable(sales, 4));
  const auto saved = TfrmACDConfig::UsesVoiceDIDs;
  TfrmACDConfig::UsesVoiceDIDs = [] { return false; };
  NotifyAllFormsSend(2258, 0, 0);
  EXPECT_FALSE(editable(sales, 4));
  EXPECT_FALSE(w.SetGroupCell(sales, TfrmACDConfig::constColDID, QStringLiteral("5551234")));
  TfrmACDConfig::UsesVoiceDIDs = saved;
  NotifyAllFormsSend(2258, 0, 0);
  EXPECT_TRUE(editable(Find(w, QStringLiteral("Sales")), 4));
  EXPECT_EQ(w.GetCurSysService(), w.RowService(GroupRow(w)));
  // Of a group homed on another system only the DID is edited here.
  w.RowService(Find(w, QStringLiteral("Sales")))->HomeSystem = 7;
  NotifyAllFormsSend(2258, 0, 0);
  const int foreign = Find(w, QStringLiteral("Sales"));
  EXPECT_FALSE(editable(foreign, 2));
  EXPECT_TRUE(editable(foreign, 4));
  EXPECT_FALSE(w.SetGroupCell(foreign, TfrmACDConfig::constColName, QStringLiteral("Sold")));
  EXPECT_TRUE(w.SetGroupCell(foreign, TfrmACDConfig::constColDID, QStringLiteral("5551234")));
  EXPECT_EQ(w.RowService(foreign)->PlanName, QStringLiteral("Sales"));
  w.SetIsModified(false);
}

// The glyph column shows the window's conflicts of the row: a duplicated extension marks both
// groups, a clean row shows nothing.
TEST_F(ACDConfigWindow, TheGroupListsGlyphColumnShowsTheRowsConflicts) {
  TfrmACDConfig w;
  ShowActive(w);
  // Pixels of the glyph cell other than the grid's own background.
  const auto inked = [&w](int row) {
    QCoreApplication::processEvents();
    const QImage image = w.GroupGrid->viewport()->grab().toImage();
    const QRect r = w.GroupGrid->CellRect(0, w.GroupGrid->DataRowToGridRow(row)).adjusted(3, 3, -3, -3);
    const QRgb base = w.GroupGrid->palette().color(QPalette::Base).rgb();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) != base;
    return n;
  };
  const int sales = Find(w, QStringLiteral("Sales")), support = Find(w, QStringLiteral("Support"));
  const int reception = Find(w, QStringLiteral("Reception"));
  ClickCell(w.GroupGrid, reception, 2);
  EXPECT_EQ(inked(sales), 0);
  EXPECT_EQ(inked(support), 0);
  TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, support, 3, "edExt"), w.RowService(sales)->Extension);
  ClickCell(w.GroupGrid, reception, 2);
  EXPECT_FALSE(w.pnlErrors->isHidden());
  EXPECT_GT(inked(sales), 0);
  EXPECT_GT(inked(support), 0);
  w.SetIsModified(false);
}

// The group list's geometry: column widths, the fixed glyph column, Ext. and DID never narrower
// than 40 (dragged with the mouse on the header), rows of 18 and a header of 17 pixels.
TEST_F(ACDConfigWindow, TheGroupListKeepsItsColumnWidthsAndRowHeights) {
  TfrmACDConfig w;
  ShowActive(w);
  QCoreApplication::processEvents();
  VelmGrid::TVedavoGrid* g = w.GroupGrid;
  const int tags[] = {TfrmACDConfig::constColWarnType, TfrmACDConfig::constColType, TfrmACDConfig::constColName,
                      TfrmACDConfig::constColExt, TfrmACDConfig::constColDID, TfrmACDConfig::constColChat};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(g->Columns()->GetVisibleColumn(c)->Tag(), tags[c]) << c;
  // The columns fill the grid from their first widths; the glyph column keeps its own.
  EXPECT_EQ(g->GetColWidths(0), 20);
  EXPECT_GE(g->GetColWidths(1), 160);
  EXPECT_FALSE(g->Columns()->GetVisibleColumn(0)->Resizeable());
  EXPECT_EQ(g->HeaderRowHeight(), 17);
  EXPECT_EQ(g->DefaultRowHeight(), 18);
  // Dragging the right edge of "Ext." 30 pixels to the left on the header.
  QRect ext = g->CellRect(3, 0);
  const int edge = ext.right();
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(edge, ext.center().y()));
  QMouseEvent move(QEvent::MouseMove, QPointF(edge - 30, ext.center().y()),
                   g->viewport()->mapToGlobal(QPointF(edge - 30, ext.center().y())), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(g->viewport(), &move);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(edge - 30, ext.center().y()));
  EXPECT_EQ(g->GetColWidths(3), 40);
}

// The member lists' first widths: Ext. 50, Priority 62, the boxes 57; the non-members' Name 96
// and Home Node 154 (shown in a network group).
TEST_F(ACDConfigWindow, TheMemberListsStartWithTheirColumnWidths) {
  for (const char* grid : {"MembersGrid", "NonMembersGrid"})
    SafeWriteStringSetting(QStringLiteral("frmACDConfig"), QLatin1String(grid), QString());
  NetworkGroupOfTwo group;
  TfrmACDConfig w;
  ShowActive(w);
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  QApplication::processEvents();
  // Widths by tag as the grids show them (a hidden column has none).
  auto width = [](VelmGrid::TVedavoGrid* g, int tag) {
    const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(tag);
    return c && c->Visible() ? g->GetColWidths(c->VisibleIndex()) : -1;
  };
  // Both select several rows; the members' rows and columns size and their cells edit in place.
  for (VelmGrid::TVedavoGrid* g : {w.MembersGrid, w.NonMembersGrid})
    EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stMultRows);
  EXPECT_TRUE(w.MembersGrid->OptionOn(VelmGrid::pvgRowSizing) && w.MembersGrid->OptionOn(VelmGrid::pvgColSizing));
  EXPECT_TRUE(w.MembersGrid->OptionOn(VelmGrid::pvgEditing));
  EXPECT_FALSE(w.NonMembersGrid->OptionOn(VelmGrid::pvgEditing));
  EXPECT_EQ(width(w.MembersGrid, 0), 50);
  EXPECT_EQ(width(w.MembersGrid, 2), 62);
  for (int c = 3; c <= 6; ++c)
    if (width(w.MembersGrid, c) >= 0) EXPECT_EQ(width(w.MembersGrid, c), 57) << c;
  // "Name" takes what the other columns leave of the grid's width (the grid keeps room for a
  // vertical scroll bar where it foresees one).
  const int bar = w.MembersGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  auto fills = [&] {
    int sum = 0;
    for (int c = 0; c < w.MembersGrid->ColCount(); ++c) sum += w.MembersGrid->GetColWidths(c) + w.MembersGrid->GridLineWidth();
    const int room = w.MembersGrid->viewport()->width() - sum;
    return room >= -1 && room <= bar + 1;
  };
  EXPECT_TRUE(w.MembersGrid->Columns()->FindByTag(1)->WidthConstraints()->AutoStretch());
  EXPECT_TRUE(fills());
  EXPECT_GE(width(w.MembersGrid, 1), 118 - bar);
  EXPECT_EQ(width(w.MembersGrid, 2), 62);
  ASSERT_GE(width(w.NonMembersGrid, 2), 0) << "Home Node is shown in a network group";
  EXPECT_EQ(width(w.NonMembersGrid, 0), 50);
  EXPECT_EQ(width(w.NonMembersGrid, 1), 96);
  EXPECT_EQ(width(w.NonMembersGrid, 2), 154);
}

TEST_F(ACDConfigWindow, PersonalCallDefaultsChangeOnlyAcrossTheICCBoundary) {
  struct Step {
    const char* kind;
    bool personal;  // accept_personal_calls and accept_acd_when_busy afterwards
  };
  // A new group starts as an operator group taking personal calls.
  const Step steps[] = {{"ACD", true}, {"Hunt Group", true}, {"ICC (Integrated Contact Center)", false},
                        {"ACD", true}, {"ICC (Integrated Contact Center)", false}, {"Operator", true}};
  TfrmACDConfig w;
  w.AddGroup();
  const int row = GroupRow(w);
  TACDGroup* g = w.GetCurACDGroup();
  ASSERT_NE(g, nullptr);
  g->general->accept_personal_calls = g->general->accept_acd_when_busy = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.kind);
    // A change of kind that stays on one side keeps what the administrator set.
    ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColType, QLatin1String(step.kind)));
    g = w.GetCurACDGroup();
    EXPECT_EQ(g->general->accept_personal_calls, step.personal);
    EXPECT_EQ(g->general->accept_acd_when_busy, step.personal);
  }
  w.SetIsModified(false);
}

// The drags a widget starts: a drag is created as a child of its source.
class DragWatch : public QObject {
 public:
  explicit DragWatch(QWidget* source) { source->installEventFilter(this); }
  int Count() const {
    int n = 0;
    for (const QPointer<QObject>& c : FCreated) n += qobject_cast<QDrag*>(c.data()) != nullptr;
    return n;
  }
  QObject* LastSource() const {
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
      if (auto* d = qobject_cast<QDrag*>(it->data())) return d->source();
    return nullptr;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded) FCreated.emplace_back(static_cast<QChildEvent*>(e)->child());
    return false;
  }

 private:
  std::vector<QPointer<QObject>> FCreated;
};

// A press on a row and a move past the start distance drag it from its grid.
void DragRowOut(VelmGrid::TVedavoGrid* g, int dataRow) {
  const QPoint from = CellCenter(g, dataRow, 1);
  const QPoint to = from + QPoint(QApplication::startDragDistance() + 2, 0);
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(g->viewport(), to);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, to);
  QCoreApplication::processEvents();
}

TEST_F(ACDConfigWindow, MembersAreDraggedBetweenTheGridsOnlyFromTheOtherGrid) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  QCoreApplication::processEvents();
  const int members = w.MemberCount();
  ASSERT_GT(w.NonMemberCount(), 0);
  EXPECT_TRUE(w.MembersGridDragOver(w.NonMembersGrid));
  EXPECT_TRUE(w.NonMembersGridDragOver(w.MembersGrid));
  for (const QObject* other : {static_cast<const QObject*>(w.MembersGrid), static_cast<const QObject*>(w.GroupGrid),
                               static_cast<const QObject*>(nullptr)})
    EXPECT_FALSE(w.MembersGridDragOver(other));
  EXPECT_FALSE(w.NonMembersGridDragOver(w.NonMembersGrid));
  EXPECT_FALSE(w.NonMembersGridDragOver(w.pvgInboundNumbers));

  // Both lists start drags by the mouse and are drop targets.
  for (VelmGrid::TVedavoGrid* g : {w.MembersGrid, w.NonMembersGrid}) {
    EXPECT_EQ(g->DragMode(), VelmGrid::TDragMode::dmAutomatic);
    EXPECT_TRUE(g->viewport()->acceptDrops());
  }
  TVelmUser* user = w.NonMemberRow(0);
  DragWatch fromOthers(w.NonMembersGrid);
  DragRowOut(w.NonMembersGrid, 0);
  ASSERT_EQ(fromOthers.Count(), 1);
  EXPECT_EQ(fromOthers.LastSource(), w.NonMembersGrid);
  EXPECT_EQ(SelectedRows(w.NonMembersGrid), std::vector<int>{0}) << "the pressed row is what is dragged";
  EXPECT_EQ(w.MemberCount(), members) << "a drag that ends nowhere adds nothing";
  // A drop from elsewhere, or one that no drag of this program carries, adds nothing.
  w.MembersGridDragDrop(w.GroupGrid);
  EXPECT_EQ(w.MemberCount(), members);
  QMimeData mime;
  mime.setText(QStringLiteral("1001"));
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.MembersGrid->viewport(), &drop);
  QApplication::processEvents();
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(w.MemberCount(), members);
  EXPECT_FALSE(w.IsModified());

  // From the non-member grid: the selected users become members. (The offscreen platform ends
  // every drag without a drop, so the drop reaches the window's handler with the drag's source.)
  w.MembersGridDragDrop(w.NonMembersGrid);
  ASSERT_EQ(w.MemberCount(), members + 1);
  EXPECT_TRUE(w.IsModified());
  int added = -1;
  for (int r = 0; r < w.MemberCount(); ++r)
    if (w.MemberRow(r)->User == user) added = r;
  ASSERT_GE(added, 0);
  for (int r = 0; r < w.NonMemberCount(); ++r) EXPECT_NE(w.NonMemberRow(r), user);
  // And back from the member grid.
  DragWatch fromMembers(w.MembersGrid);
  DragRowOut(w.MembersGrid, added);
  ASSERT_EQ(fromMembers.Count(), 1);
  EXPECT_EQ(fromMembers.LastSource(), w.MembersGrid);
  EXPECT_EQ(SelectedRows(w.MembersGrid), std::vector<int>{added});
  w.NonMembersGridDragDrop(w.NonMembersGrid);
  EXPECT_EQ(w.MemberCount(), members + 1);
  w.NonMembersGridDragDrop(w.MembersGrid);
  EXPECT_EQ(w.MemberCount(), members);
  EXPECT_EQ(w.DeletedAssignments().Count(), 0) << "a member added here and dragged back leaves no trace";
  // A changed priority re-sorts the member list when the change is announced.
  ASSERT_GE(w.MemberCount(), 2);
  TAgentAssignment* top = w.MemberRow(0);
  for (int r = 0; r < w.MemberCount(); ++r) w.MemberRow(r)->Priority = 2;
  top->Priority = 4;
  NotifyAllFormsSend(2342, 0, 0);
  EXPECT_EQ(w.MemberRow(w.MemberCount() - 1), top);
}

// Three non-members picked by a click and a Shift click join by "&<" with priority 1, mailbox
// access and calls; two members picked by Ctrl clicks leave by the member list's pop-up.
TEST_F(ACDConfigWindow, MembersArePickedByTheMouseAndMovedByTheButtonAndThePopUp) {
  TfrmACDConfig w;
  ShowActive(w);
  AddGroupOfKind(w, 0);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  QCoreApplication::processEvents();
  ASSERT_EQ(w.MemberCount(), 0);
  const int others = w.NonMemberCount();
  ASSERT_GE(others, 4);
  const std::vector<TVelmUser*> picked = {w.NonMemberRow(1), w.NonMemberRow(2), w.NonMemberRow(3)};
  ClickCell(w.NonMembersGrid, 1, 1);
  QTest::mouseClick(w.NonMembersGrid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(w.NonMembersGrid, 3, 1));
  ASSERT_EQ(SelectedRows(w.NonMembersGrid), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(w.btAddAgent->isEnabled());
  EXPECT_FALSE(w.btRemoveAgent->isEnabled());
  QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  ASSERT_EQ(w.MemberCount(), 3);
  EXPECT_EQ(w.NonMemberCount(), others - 3);
  for (int r = 0; r < w.MemberCount(); ++r) {
    const TAgentAssignment* a = w.MemberRow(r);
    EXPECT_NE(std::find(picked.begin(), picked.end(), a->User), picked.end());
    EXPECT_TRUE(a->IsNew && a->IsMailbox && a->CanCall && !a->IsSupervisor && !a->CanChat);
    EXPECT_EQ(a->Priority, 1);
    EXPECT_EQ(CellText(w.MembersGrid, r, 2), QStringLiteral("1"));
  }
  EXPECT_EQ(w.MembersGrid->DataRowCount(), 3);
  EXPECT_EQ(w.NonMembersGrid->DataRowCount(), others - 3);
  // The current non-member row keeps its place.
  EXPECT_EQ(w.NonMembersGrid->DataRow(), std::min(3, others - 4));
  EXPECT_EQ(SelectedRows(w.NonMembersGrid), std::vector<int>{w.NonMembersGrid->DataRow()});
  EXPECT_TRUE(w.IsModified());

  // Two members: Up and Down want one.
  ClickCell(w.MembersGrid, 0, 1);
  QTest::mouseClick(w.MembersGrid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(w.MembersGrid, 2, 1));
  ASSERT_EQ(SelectedRows(w.MembersGrid), (std::vector<int>{0, 2}));
  const TAgentAssignment* kept = w.MemberRow(1);
  const QPoint at = CellCenter(w.MembersGrid, 2, 1);
  QTest::mousePress(w.MembersGrid->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(w.MembersGrid->viewport(), Qt::RightButton, {}, at);
  EXPECT_EQ(SelectedRows(w.MembersGrid), (std::vector<int>{0, 2})) << "the right button keeps a selection it is on";
  EXPECT_EQ(PopUpAndPick(w.MembersGrid->viewport(), at, QStringLiteral("&Remove")),
            (QStringList{QStringLiteral("&Remove"), QStringLiteral("Up (off)"), QStringLiteral("Down (off)")}));
  ASSERT_EQ(w.MemberCount(), 1);
  EXPECT_EQ(w.MemberRow(0), kept);
  EXPECT_EQ(w.DeletedAssignments().Count(), 0) << "members added in this window leave no trace";
  EXPECT_EQ(w.NonMemberCount(), others - 1);
  // The non-member list's pop-up offers Add.
  const QPoint other = CellCenter(w.NonMembersGrid, 0, 1);
  QTest::mousePress(w.NonMembersGrid->viewport(), Qt::RightButton, {}, other);
  QTest::mouseRelease(w.NonMembersGrid->viewport(), Qt::RightButton, {}, other);
  EXPECT_EQ(PopUpAndPick(w.NonMembersGrid->viewport(), other, QStringLiteral("&Add")), QStringList{QStringLiteral("&Add")});
  EXPECT_EQ(w.MemberCount(), 2);
  w.SetIsModified(false);
}

// A click on a member's box turns it; "Super - visor" brings on-demand recording and access to all.
TEST_F(ACDConfigWindow, AMembersBoxesTurnByAClick) {
  TfrmACDConfig w;
  ShowActive(w);
  AddGroupOfKind(w, 0);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  QCoreApplication::processEvents();
  ClickCell(w.NonMembersGrid, 0, 1);
  QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  ASSERT_EQ(w.MemberCount(), 1);
  TAgentAssignment* a = w.MemberRow(0);
  const VelmGrid::TVedavoGridColumn* calls = w.MembersGrid->Columns()->FindByTag(5);
  ASSERT_TRUE(calls && calls->Visible());
  ClickCell(w.MembersGrid, 0, 1);
  ClickCell(w.MembersGrid, 0, calls->VisibleIndex());
  EXPECT_FALSE(a->CanCall);
  EXPECT_EQ(w.MembersGrid->Cells(calls->Index(), 0), QVariant(false));
  const VelmGrid::TVedavoGridColumn* super = w.MembersGrid->Columns()->FindByTag(4);
  if (super->Visible()) {
    ClickCell(w.MembersGrid, 0, 1);
    ClickCell(w.MembersGrid, 0, super->VisibleIndex());
    EXPECT_TRUE(a->IsSupervisor);
    EXPECT_EQ(int(a->CallRecordMode), 2);
    EXPECT_EQ(int(a->CallRecordAccess), 2);
  }
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, ServiceLevelSettingsOfAnICCGroupAreShownStoredAndReadBack) {
  {
    TfrmACDConfig w;
    QWidget* statistics = w.pgGeneral->findChild<QWidget*>(QStringLiteral("velmdvdStatistics"));
    ASSERT_NE(statistics, nullptr);
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    if (w.GetCurSysService()->ServiceType != stAdvancedACD) EXPECT_TRUE(statistics->isHidden());
    w.AddGroup();
    const int row = GroupRow(w);
    ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColType, QStringLiteral("ICC (Integrated Contact Center)")));
    ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColName, QStringLiteral("Contact")));
    ASSERT_TRUE(w.SetGroupCell(row, TfrmACDConfig::constColExt, QStringLiteral("705")));
    EXPECT_FALSE(statistics->isHidden());
    EXPECT_FALSE(w.cbStatAnswered->isEnabled());
    EXPECT_EQ(w.seStatTime->maximum(), 5000);

    // "all inbound calls" ticks and locks the three; clearing it frees and clears them.
    w.cbStatAll->click();
    for (QCheckBox* b : {w.cbStatAbandoned, w.cbStatRedirected, w.cbStatDisconnected}) {
      EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
      EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    }
    w.cbStatAll->click();
    for (QCheckBox* b : {w.cbStatAbandoned, w.cbStatRedirected, w.cbStatDisconnected}) {
      EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
      EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    }
    // Ticking the three one by one ticks "all inbound calls".
    w.cbStatAbandoned->click();
    w.cbStatRedirected->click();
    EXPECT_FALSE(w.cbStatAll->isChecked());
    w.cbStatDisconnected->click();
    EXPECT_TRUE(w.cbStatAll->isChecked());
    EXPECT_FALSE(w.cbStatAbandoned->isEnabled());
    // A mixed choice is stored as it stands.
    w.cbStatAll->click();
    w.cbStatRedirected->click();
    w.seStatTime->setValue(25);
    EXPECT_TRUE(w.IsModified());
    w.SaveTabs(w.GetCurSysService());
    const auto& sla = *w.GetCurACDGroup()->general->sla_settings;
    EXPECT_EQ(sla.timeToAnswer, 25u);
    EXPECT_TRUE(sla.relativeToAnswered);
    EXPECT_FALSE(sla.relativeToAbandoned);
    EXPECT_TRUE(sla.relativeToRedirected);
    EXPECT_FALSE(sla.relativeToDisconnected);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  const int row = Find(second, QStringLiteral("Contact"));
  ASSERT_GE(row, 0);
  second.SelectRow(row);
  EXPECT_EQ(second.seStatTime->value(), 25);
  EXPECT_TRUE(second.cbStatAnswered->isChecked());
  EXPECT_FALSE(second.cbStatAbandoned->isChecked());
  EXPECT_TRUE(second.cbStatRedirected->isChecked());
  EXPECT_FALSE(second.cbStatDisconnected->isChecked());
  EXPECT_FALSE(second.cbStatAll->isChecked());
  EXPECT_TRUE(second.cbStatAbandoned->isEnabled());
  EXPECT_FALSE(second.IsModified());
}

// The "Queue timeout" of an ICC group is typed and chosen on the call-handling tab, applied with the
// button, and read back from the system by a second window.
// The reset time of the service level is shown as the workstation writes times of day.
TEST_F(ACDConfigWindow, TheResetTimeIsShownInTheWorkstationsTimeFormat) {
  const QLocale saved;
  for (const char* name : {"en_US", "de_DE"}) {
    SCOPED_TRACE(name);
    QLocale::setDefault(QLocale(QLatin1String(name)));
    TfrmACDConfig w;
    ShowActive(w);
    AddGroupOfKind(w, 3);
    EXPECT_EQ(w.dtResetTime->displayFormat(), QLocale().timeFormat(QLocale::ShortFormat));
    w.dtResetTime->setTime(QTime(15, 30));
    EXPECT_EQ(w.dtResetTime->text(), QLocale().toString(QTime(15, 30), QLocale::ShortFormat));
    w.SetIsModified(false);
  }
  QLocale::setDefault(saved);
}

TEST_F(ACDConfigWindow, TheQueueTimeoutOfAnICCGroupSurvivesApply) {
  {
    TfrmACDConfig w;
    ShowActive(w);
    const int row = AddGroupOfKind(w, 3);
    ASSERT_EQ(w.RowService(row)->ServiceType, stAdvancedACD);
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 2, "edGridEdit"), QStringLiteral("Patience"));
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 3, "edExt"), QStringLiteral("706"));
    ASSERT_EQ(w.RowService(row)->Extension, QStringLiteral("706"));
    w.pcGroupDetails->setCurrentWidget(w.pgCallHandling);
    ASSERT_TRUE(w.edQueTimeout->isEnabled());
    w.edQueTimeout->setFocus();
    QTest::keyClick(w.edQueTimeout, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edQueTimeout, QStringLiteral("450"));
    QTest::keyClick(w.edQueTimeout, Qt::Key_Tab);
    ASSERT_EQ(w.edQueTimeout->value(), 450);
    // The last action of the list: "Disconnect".
    QTest::keyClick(w.queueTimeoutActionFrame->cbAction, Qt::Key_End);
    ASSERT_EQ(w.queueTimeoutActionFrame->cbAction->currentText(), QStringLiteral("Disconnect"));
    ASSERT_TRUE(w.btApply->isEnabled());
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  const int row = Find(second, QStringLiteral("Patience"));
  ASSERT_GE(row, 0);
  const TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(second.RowService(row)->PlanID);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->que->howlong, 450);
  EXPECT_EQ(g->que->howlong_action->action, TCommonActionType::chaPlayBusyTone);
  EXPECT_TRUE(g->que->enable_howlong_guard);
  second.SelectRow(row);
  EXPECT_EQ(second.edQueTimeout->value(), 450);
  EXPECT_EQ(second.queueTimeoutActionFrame->cbAction->currentText(), QStringLiteral("Disconnect"));
}

// The web chat tab's button opens the reply suggestions on the group's chat settings; a suggestion
// made there reaches the system with Apply, and Cancel in the dialog changes nothing.
TEST_F(ACDConfigWindow, ReplySuggestionsAreEditedFromTheWebChatTabAndStoredOnApply) {
  const auto openSuggestions = [](TfrmACDConfig& w) {
    w.pcGroupDetails->setCurrentWidget(w.pgWebChat);
    w.pcWebChat->setCurrentWidget(w.pgWebChatGenaral);
    QTest::mouseClick(w.btnReplySuggestions, Qt::LeftButton);
  };
  {
    TfrmACDConfig w;
    ShowActive(w);
    const int row = AddGroupOfKind(w, 1);
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 2, "edGridEdit"), QStringLiteral("Chatters"));
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 3, "edExt"), QStringLiteral("707"));
    ClickCell(w.GroupGrid, row, 2);
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
    ASSERT_EQ(w.GroupGrid->Col(), 5);
    QTest::keyClick(w.GroupGrid, Qt::Key_Space);
    ASSERT_TRUE(w.RowService(row)->IsChat);
    // All chats go to another service, so that no other chat handling needs a destination.
    w.pcGroupDetails->setCurrentWidget(w.pgWebChat);
    w.pcWebChat->setCurrentWidget(w.pgWebChatHandling);
    Click(w.cbChatEnableForward);
    ASSERT_TRUE(w.forwardAllChatsActionFrame->edExt->isEnabled());
    w.forwardAllChatsActionFrame->edExt->setFocus();
    QTest::keyClicks(w.forwardAllChatsActionFrame->edExt, QStringLiteral("600"));
    QString listed;
    qtvcl::DialogRunner::PushScript([&listed](QDialog* d) {
      auto* list = qobject_cast<TfrmWebChatAgentTemplates*>(d);
      if (!list) return int(mrCancel);
      qtvcl::DialogRunner::PushScript([](QDialog* e) {
        auto* editor = qobject_cast<TfrmWebChatAgentTemplateEdit*>(e);
        if (!editor) return int(mrCancel);
        editor->edName->setFocus();
        QTest::keyClicks(editor->edName, QStringLiteral("Greeting"));
        editor->edText->setFocus();
        QTest::keyClicks(editor->edText, QStringLiteral("Hello, how can we help?"));
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        return editor->result();
      });
      QTest::mouseClick(list->btNew, Qt::LeftButton);
      if (list->lbTemplates->count() == 1) listed = list->lbTemplates->item(0)->text();
      QTest::mouseClick(list->btnOk, Qt::LeftButton);
      return list->result();
    });
    openSuggestions(w);
    ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0) << "both dialogs were shown";
    EXPECT_EQ(listed, QStringLiteral("Greeting [ Hello, how can we help? ]"));
    ASSERT_TRUE(w.btApply->isEnabled()) << LastMessage().toStdString();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  ShowActive(second);
  const int row = Find(second, QStringLiteral("Chatters"));
  ASSERT_GE(row, 0);
  const TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(second.RowService(row)->PlanID);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->webchat->general->auto_reply->Count(), 1);
  EXPECT_EQ(g->webchat->general->auto_reply->GetItem(0)->name, QStringLiteral("Greeting"));
  EXPECT_EQ(g->webchat->general->auto_reply->GetItem(0)->text, QStringLiteral("Hello, how can we help?"));

  // Deleting in the dialog and leaving it with Cancel keeps the group's suggestion and the window unchanged.
  second.SelectRow(row);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* list = qobject_cast<TfrmWebChatAgentTemplates*>(d);
    if (!list) return int(mrOk);
    QTest::mouseClick(list->btDelete, Qt::LeftButton);
    QTest::mouseClick(list->btnCancel, Qt::LeftButton);
    return list->result();
  });
  openSuggestions(second);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_FALSE(second.IsModified());
  EXPECT_EQ(g->webchat->general->auto_reply->Count(), 1);
}

TEST_F(ACDConfigWindow, MusicOnHoldPlaylistsOfTheGroupAndItsInboundNumbers) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  TACDGroup* g = w.GetCurACDGroup();
  ASSERT_NE(g, nullptr);
  // "Do not change" and the system's playlists; a group without a playlist shows "Do not change".
  ASSERT_EQ(w.cbMoHPlaylist->count(), 2);
  EXPECT_EQ(w.cbMoHPlaylist->itemText(0), QStringLiteral("Do not change"));
  EXPECT_EQ(w.cbMoHPlaylist->itemText(1), QStringLiteral("Default"));
  EXPECT_EQ(w.cbMoHPlaylist->currentIndex(), 0);
  w.cbMoHPlaylist->setCurrentIndex(1);
  Q_EMIT w.cbMoHPlaylist->activated(1);
  EXPECT_TRUE(w.IsModified());
  w.SaveTabs(w.GetCurSysService());
  EXPECT_EQ(g->general->moh_playlist, QStringLiteral("Default"));
  w.cbMoHPlaylist->setCurrentIndex(0);
  w.SaveTabs(w.GetCurSysService());
  EXPECT_EQ(g->general->moh_playlist, QString());

  // A playlist that is gone: nothing selected, and the stored name stays.
  g->general->moh_playlist = QStringLiteral("Gone");
  w.UpdateControls();
  EXPECT_EQ(w.cbMoHPlaylist->currentIndex(), -1);
  w.SaveTabs(w.GetCurSysService());
  EXPECT_EQ(g->general->moh_playlist, QStringLiteral("Gone"));
  // A group of another system keeps the playlist of its own system.
  w.GetCurSysService()->HomeSystem = 7;
  w.UpdateControls();
  EXPECT_EQ(w.cbMoHPlaylist->currentText(), QStringLiteral("Gone"));
  EXPECT_EQ(w.cbMoHPlaylist->count(), 3);
  w.GetCurSysService()->HomeSystem = 0;
  w.UpdateControls();

  // Inbound numbers: "Do not change" or an existing playlist, chosen in the cell's list; a
  // vanished one shows empty.
  ShowActive(w);
  w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
  w.aAddAssoc->trigger();
  const int row = w.pvgInboundNumbers->DataRowCount() - 1;
  ASSERT_GE(row, 0);
  EXPECT_EQ(CellText(w.pvgInboundNumbers, row, 3), QStringLiteral("Do not change"));
  auto* moh = OpenCellEditor<QComboBox>(w.pvgInboundNumbers, row, 3, "cbAssocNumMoH");
  ASSERT_NE(moh, nullptr);
  ASSERT_EQ(moh->count(), 2);
  EXPECT_EQ(moh->itemText(1), QStringLiteral("Default"));
  QTest::keyClick(moh, Qt::Key_Escape);
  EXPECT_FALSE(w.SetAssociationCell(row, 3, QStringLiteral("Bogus")));
  PickCell(w.pvgInboundNumbers, row, 3, "cbAssocNumMoH", QStringLiteral("Default"));
  EXPECT_EQ(g->inbound_DIDs->GetItem(row)->moh_playlist, QStringLiteral("Default"));
  EXPECT_EQ(CellText(w.pvgInboundNumbers, row, 3), QStringLiteral("Default"));
  PickCell(w.pvgInboundNumbers, row, 3, "cbAssocNumMoH", QStringLiteral("Do not change"));
  EXPECT_EQ(g->inbound_DIDs->GetItem(row)->moh_playlist, QString());
  g->inbound_DIDs->GetItem(row)->moh_playlist = QStringLiteral("Gone");
  // The playlists changed: the cells and the choice follow, an unsaved choice stays.
  w.cbMoHPlaylist->setCurrentIndex(1);
  NotifyAllFormsSend(2379, 0, 0);
  EXPECT_EQ(CellText(w.pvgInboundNumbers, row, 3), QString());
  EXPECT_EQ(w.cbMoHPlaylist->currentText(), QStringLiteral("Default"));
}

TEST_F(ACDConfigWindow, TheLanguageListHoldsTheInstalledLanguagesAndKeepsTheChoiceWhenOneIsInstalled) {
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  const int n = w.cbLanguage->count();
  ASSERT_GE(n, 3) << "the system's languages, then the two fixed entries";
  EXPECT_EQ(w.cbLanguage->itemText(n - 2), QStringLiteral("SYSTEM LANGUAGE"));
  EXPECT_EQ(w.cbLanguage->itemData(n - 2).toInt(), 1000);
  EXPECT_EQ(w.cbLanguage->itemText(n - 1), QStringLiteral("CALL LANGUAGE"));
  EXPECT_EQ(w.cbLanguage->itemData(n - 1).toInt(), 999);
  // An installed language is stored by its code.
  const int code = w.cbLanguage->itemData(0).toInt();
  w.cbLanguage->setCurrentIndex(0);
  w.SaveTabs(w.GetCurSysService());
  EXPECT_EQ(w.GetCurACDGroup()->general->Language, code);
  // Another language installed: the list is filled again, the choice stays, nothing is modified.
  ASSERT_FALSE(w.IsModified());
  NotifyAllFormsSend(2335, 0, 0);
  EXPECT_EQ(w.cbLanguage->count(), n);
  EXPECT_EQ(w.cbLanguage->currentData().toInt(), code);
  EXPECT_FALSE(w.IsModified());
  // A modified window stays modified.
  w.SetIsModified(true);
  NotifyAllFormsSend(2335, 0, 0);
  EXPECT_TRUE(w.IsModified());
  // The dial plan changed: the conflicts are evaluated again without touching the edits.
  NotifyAllFormsSend(2236, 0, 0);
  EXPECT_TRUE(w.IsModified());
  // The CAD templates changed: the lists are filled again and the choice stays.
  if (w.cbInboundTemplate->count() > 1) {
    w.cbInboundTemplate->setCurrentIndex(w.cbInboundTemplate->count() - 1);
    const QString chosen = w.cbInboundTemplate->currentText();
    NotifyAllFormsSend(2374, 0, 0);
    EXPECT_EQ(w.cbInboundTemplate->currentText(), chosen);
  }
}

// Another administrator stored a group that keeps the call's language on transfers although the
// call's language is its language: the window shows the box unchecked, and Apply stores that.
TEST_F(ACDConfigWindow, AKeptCallLanguageShownUncheckedIsAChangeToApply) {
  {
    KDB_Acd::TVelmACDConfig other;
    ASSERT_TRUE(other.Velm_LoadConfig());
    const std::unique_ptr<TVelmSystemServiceList> services = Stored();
    const TVelmSystemService* sales = nullptr;
    for (int i = 0; i < services->Count(); ++i)
      if (services->SystemServices(i)->PlanName == QLatin1String("Sales")) sales = services->SystemServices(i);
    ASSERT_NE(sales, nullptr);
    TACDGroup* g = other.GetACDGroupByServiceID(sales->PlanID);
    ASSERT_NE(g, nullptr);
    g->general->Language = 999;
    g->general->SetLanguageToCall = true;
    const TransactionDescription t = StartTransaction();
    ASSERT_TRUE(other.Velm_SaveConfig(t));
    CommitTransaction();
  }
  TfrmACDConfig w;
  ShowActive(w);
  const int row = Find(w, QStringLiteral("Sales"));
  ASSERT_GE(row, 0);
  ClickCell(w.GroupGrid, row, 2);
  ASSERT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Sales"));
  EXPECT_EQ(w.cbLanguage->currentText(), QStringLiteral("CALL LANGUAGE"));
  EXPECT_FALSE(w.cbSetLanguageToCalls->isChecked());
  EXPECT_FALSE(w.cbSetLanguageToCalls->isEnabled());
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btApply->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));

  // Cancel reads the same stored group again: still a change to apply.
  QTest::mouseClick(w.btCancel, Qt::LeftButton);
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btApply->isEnabled());
  // Another group shown in between: the change stays.
  ClickCell(w.GroupGrid, row == 0 ? 1 : 0, 2);
  EXPECT_TRUE(w.IsModified());
  ClickCell(w.GroupGrid, row, 2);

  QTest::mouseClick(w.btApply, Qt::LeftButton);
  ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  EXPECT_FALSE(w.btApply->isEnabled());
  TfrmACDConfig second;
  const TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(second.RowService(Find(second, QStringLiteral("Sales")))->PlanID);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->general->Language, 999);
  EXPECT_FALSE(g->general->SetLanguageToCall);
  second.SelectRow(Find(second, QStringLiteral("Sales")));
  EXPECT_FALSE(second.IsModified());
}

TEST_F(ACDConfigWindowWithFaxLines, AnalogFaxGroupsAreChosenByNameCheckedAndReadBack) {
  const auto messages = [] { return SuppressedMessages().join(QLatin1Char('\n')); };
  const auto select = [](TfrmACDConfig& w, const char* name) { ClickCell(w.GroupGrid, Find(w, QLatin1String(name)), 2); };
  {
    TfrmACDConfig w;
    ShowActive(w);
    // The reception takes the fax lines; given up, nobody takes them: Apply warns and goes on.
    select(w, "Reception");
    ASSERT_EQ(w.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
    ChooseEntry(w.cbFaxGroup, 0);
    select(w, "Sales");
    // A blank entry, then the active inbound fax groups of the FXO configuration.
    ASSERT_EQ(w.cbFaxGroup->count(), 2);
    EXPECT_EQ(w.cbFaxGroup->itemText(0), QStringLiteral(" "));
    EXPECT_EQ(w.cbFaxGroup->itemText(1), QStringLiteral("Fax lines"));
    EXPECT_EQ(w.cbFaxGroup->currentIndex(), -1);
    w.edFaxDID->setFocus();
    QTest::keyClicks(w.edFaxDID, QStringLiteral("5550199"));
    ASSERT_TRUE(w.btApply->isEnabled());
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
    EXPECT_TRUE(SuppressedMessages().contains(QStringLiteral("All configured Analog Fax Groups must be assigned to an Operator, "
                                                             "\r\nACD, Inbound Call Center, or Hunt Group. Found unassigned group "
                                                             "\"Fax lines\"")))
        << messages().toStdString();

    select(w, "Sales");
    ChooseEntry(w.cbFaxGroup, 1);
    ASSERT_TRUE(w.IsModified());
    // The FXO configuration changed: the list is filled again and the choice stays.
    NotifyAllFormsSend(2340, 0, 0);
    EXPECT_EQ(w.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
    const int before = int(SuppressedMessages().size());
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
    EXPECT_FALSE(SuppressedMessages().mid(before).join(QLatin1Char(' ')).contains(QStringLiteral("unassigned")));
  }
  TfrmACDConfig w;
  ShowActive(w);
  select(w, "Sales");
  EXPECT_EQ(w.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
  EXPECT_EQ(w.GetCurSysService()->OpDetails().AnalogFaxGroup, 2);
  // A second group may not take the same fax group.
  select(w, "Reception");
  ChooseEntry(w.cbFaxGroup, 1);
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_EQ(LastMessage(), QStringLiteral("Duplicate fax group assignment. Each group may have been assigned only once"));
  EXPECT_TRUE(w.IsModified());
  // Once the group that had it is deleted here, the fax group is free again.
  select(w, "Sales");
  QTest::keyClick(w.GroupGrid, Qt::Key_Delete);
  ASSERT_EQ(Find(w, QStringLiteral("Sales")), -1);
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  TfrmACDConfig second;
  second.SelectRow(Find(second, QStringLiteral("Reception")));
  EXPECT_EQ(second.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
  EXPECT_EQ(second.GetCurSysService()->OpDetails().AnalogFaxGroup, 2);
}

// Only the groups the location filter shows are checked one by one; the fax groups of all of them
// are counted last.
TEST_F(ACDConfigWindowWithFaxLines, AFaxGroupTakenTwiceByGroupsTheFilterHidesStopsApply) {
  ForgetWindowSettings::Clear();
  ForgetWindowSettings forget;
  const NetworkGroupOfTwo group;
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Reception")), 2);
  ASSERT_EQ(w.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  w.cbFaxGroup->setFocus();
  ChooseEntry(w.cbFaxGroup, 1);
  ASSERT_EQ(w.cbFaxGroup->currentText(), QStringLiteral("Fax lines"));
  // Both groups are of this system; the branch's list shows neither.
  ASSERT_EQ(w.cbGroupSystemFilter->itemText(2), QStringLiteral("Branch"));
  w.cbGroupSystemFilter->setFocus();
  ChooseEntry(w.cbGroupSystemFilter, 2);
  ASSERT_EQ(w.RowCount(), 0);
  ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
  const int shown = int(SuppressedMessages().size());
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  ASSERT_EQ(int(SuppressedMessages().size()), shown + 1) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(LastMessage(), QStringLiteral("Each configured Analog Fax Group can be assigned to the only one Operator, ACD or Hunt Group."));
  EXPECT_TRUE(w.IsModified());
  const auto stored = Stored();
  for (int i = 0; i < stored->Count(); ++i)
    if (stored->SystemServices(i)->PlanName == QLatin1String("Sales"))
      EXPECT_EQ(stored->SystemServices(i)->OpDetails().AnalogFaxGroup, 0);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, AgentRecordingOptionsFollowTheSupervisorAndAccessRules) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  // The second member supervises the group (set up through the model; the column is ICC's).
  ASSERT_GE(w.MemberCount(), 2);
  ASSERT_TRUE(w.SetMemberCell(1, 4, QStringLiteral("True")));
  w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
  QCoreApplication::processEvents();
  ASSERT_GE(w.RecordingRowCount(), 2);
  int agent = -1, supervisor = -1;
  for (int r = 0; r < w.RecordingRowCount(); ++r)
    (w.RecordingRow(r)->IsSupervisor ? supervisor : agent) = r;
  ASSERT_GE(agent, 0);
  ASSERT_GE(supervisor, 0);
  TAgentAssignment* a = w.RecordingRow(agent);
  TAgentAssignment* s = w.RecordingRow(supervisor);
  ASSERT_EQ(int(a->CallRecordMode), 0);
  ASSERT_EQ(int(s->CallRecordMode), 2);
  // The two option columns keep their widths and the agent's name takes the rest.
  VelmGrid::TVedavoGrid* grid = w.CallRecordingGrid;
  EXPECT_TRUE(grid->Columns()->FindByTag(0)->WidthConstraints()->AutoStretch());
  EXPECT_FALSE(grid->Columns()->FindByTag(1)->Resizeable());
  EXPECT_FALSE(grid->Columns()->FindByTag(2)->Resizeable());

  // An agent's recording on demand: a click on its box turns it, Space turns it back, and a click
  // on the current cell again.
  ClickCell(grid, agent, 0);
  ClickCell(grid, agent, 1);
  EXPECT_EQ(int(a->CallRecordMode), 2);
  EXPECT_EQ(grid->Cells(1, agent), QVariant(true));
  EXPECT_TRUE(a->IsModified);
  EXPECT_TRUE(w.btApply->isEnabled());
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(int(a->CallRecordMode), 0);
  ClickCell(grid, agent, 1);
  EXPECT_EQ(int(a->CallRecordMode), 2);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(int(a->CallRecordMode), 0);
  // The supervisor records on demand and cannot lose it here: the cell is shaded.
  ClickCell(grid, supervisor, 0);
  ClickCell(grid, supervisor, 1);
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(int(s->CallRecordMode), 2);
  EXPECT_EQ(grid->CurrentCellEditType(), VelmGrid::TEditType::etNone);

  // Access: chosen in the cell's list; once "View all" it is no longer changed there.
  auto* access = OpenCellEditor<QComboBox>(w.CallRecordingGrid, agent, 2, "cbRecordingAccess");
  ASSERT_NE(access, nullptr);
  ChooseCellEntry(access, 1);
  EXPECT_EQ(a->AccessStr(), QStringLiteral("View own"));
  // Names compare exactly (the model's rule).
  EXPECT_FALSE(w.SetRecordingCell(agent, 2, QStringLiteral("view all")));
  EXPECT_EQ(a->AccessStr(), QStringLiteral("View own"));
  access = OpenCellEditor<QComboBox>(w.CallRecordingGrid, agent, 2, "cbRecordingAccess");
  ASSERT_NE(access, nullptr);
  ChooseCellEntry(access, 2);
  EXPECT_EQ(a->AccessStr(), QStringLiteral("View all"));
  EXPECT_EQ(OpenCellEditor<QComboBox>(w.CallRecordingGrid, agent, 2, "cbRecordingAccess"), nullptr);
}

TEST_F(ACDConfigWindow, InboundNumberDescriptionsKeepOnlyTheirCharacterSet) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
  w.aAddAssoc->trigger();
  const int row = w.pvgInboundNumbers->DataRowCount() - 1;
  // Typed: a slash and a blank never reach the editor; pasted: they are taken out, the rest stays.
  auto* description = OpenCellEditor<QLineEdit>(w.pvgInboundNumbers, row, 2, "edAssocDescription");
  ASSERT_NE(description, nullptr);
  QTest::keyClicks(description, QStringLiteral("Night/line 2"));
  EXPECT_EQ(description->text(), QStringLiteral("Nightline2"));
  QApplication::clipboard()->setText(QStringLiteral("a/b c"));
  QTest::keyClick(description, Qt::Key_End);
  QTest::keyClick(description, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(description->text(), QStringLiteral("Nightline2abc"));
  EXPECT_EQ(description->cursorPosition(), description->text().size());
  QTest::keyClick(description, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.GetCurACDGroup()->inbound_DIDs->GetItem(row)->description, QStringLiteral("Nightline2abc"));
  PickCell(w.pvgInboundNumbers, row, 3, "cbAssocNumMoH", QStringLiteral("Do not change"));
  EXPECT_TRUE(w.GetCurACDGroup()->inbound_DIDs->GetItem(row)->moh_playlist.isEmpty());
  EXPECT_EQ(CellText(w.pvgInboundNumbers, row, 3), QStringLiteral("Do not change"));
  EXPECT_TRUE(w.IsModified());
}

TEST_F(ACDConfigWindow, RoundedDurationsAreStoredOnlyWhenTheirSpinChanged) {
  // An ICC group whose memory time is 5399 s (shown as 1 hour).
  {
    TfrmACDConfig w;
    w.AddGroup();
    const int r = GroupRow(w);
    w.SetGroupCell(r, TfrmACDConfig::constColType, QStringLiteral("ICC (Integrated Contact Center)"));
    w.SetGroupCell(r, TfrmACDConfig::constColName, QStringLiteral("Callers"));
    w.SetGroupCell(r, TfrmACDConfig::constColExt, QStringLiteral("730"));
    w.GetCurACDGroup()->call_handling->calls_memory->MemoryTimeout = 5399;
    w.GetCurACDGroup()->call_handling->calls_memory->EarlyBypassTimeout = 150;
    w.UpdateControls();
    EXPECT_EQ(w.spMaxTimeout->value(), 1);
    EXPECT_EQ(w.spRepeatTime->value(), 2);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  TfrmACDConfig w;
  w.SelectRow(Find(w, QStringLiteral("Callers")));
  EXPECT_EQ(w.GetCurACDGroup()->call_handling->calls_memory->MemoryTimeout, 5399u);
  EXPECT_EQ(w.GetCurACDGroup()->call_handling->calls_memory->EarlyBypassTimeout, 150u);
  w.spMaxTimeout->setValue(2);
  w.SaveTabs(w.GetCurSysService());
  EXPECT_EQ(w.GetCurACDGroup()->call_handling->calls_memory->MemoryTimeout, 7200u);
  EXPECT_EQ(w.GetCurACDGroup()->call_handling->calls_memory->EarlyBypassTimeout, 150u);
}

// The group list's pop-up acts on the row under the right button.
TEST_F(ACDConfigWindow, DeletingAGroupDropsItsRecordAndMembersOnApply) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Reception")), 2);
  const int support = Find(w, QStringLiteral("Support"));
  const QPoint at = CellCenter(w.GroupGrid, support, 2);
  QTest::mousePress(w.GroupGrid->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(w.GroupGrid->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(GroupRow(w), support);
  const DB_ID id = w.GetCurSysService()->PlanID;
  EXPECT_EQ(PopUpAndPick(w.GroupGrid->viewport(), at, QStringLiteral("Delete")),
            (QStringList{QStringLiteral("Add"), QStringLiteral("Delete"), QStringLiteral("Notification Rules")}));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Delete group Support?"));
  EXPECT_EQ(Find(w, QStringLiteral("Support")), -1);
  ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  EXPECT_EQ(Stored()->GetTypedServiceByName(QStringLiteral("Support"), stHuntGroup), nullptr);
  TfrmACDConfig second;
  EXPECT_EQ(second.ACDConfig().GetACDGroupByServiceID(id), nullptr);
  EXPECT_EQ(second.AgentAssignments().GetAgentsCountForGroup(id), 0);
}

TEST_F(ACDConfigWindow, CancelReadsEverythingAgain) {
  TfrmACDConfig w;
  w.AddGroup();
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
  w.Cancel();
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(w.RowCount(), 3);
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
}

// The fixed style and font of the pictures.
void UsePictureLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}

// Every tab of the window at a fixed size and font, on the demonstration's ACD group.
TEST_F(ACDConfigWindow, ANewGroupIsMadeInTheGroupListsCellEditors) {
  {
    TfrmACDConfig w;
    ShowActive(w);
    const int before = w.RowCount();
    const int row = AddGroupOfKind(w, 0);
    ASSERT_EQ(w.RowCount(), before + 1);
    ASSERT_TRUE(w.RowService(row)->IdIsFake());
    // The kind is a list of the four kinds, not free text.
    auto* kinds = OpenCellEditor<QComboBox>(w.GroupGrid, row, 1, "cbGridCombo");
    ASSERT_NE(kinds, nullptr);
    QStringList items;
    for (int i = 0; i < kinds->count(); ++i) items << kinds->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Operator"), QStringLiteral("ACD"), QStringLiteral("Hunt Group"),
                                  QStringLiteral("ICC (Integrated Contact Center)")}));
    EXPECT_EQ(kinds->currentText(), QStringLiteral("Operator"));
    QTest::keyClick(kinds, Qt::Key_End);
    QTest::keyClick(kinds, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.RowService(row)->ServiceType, stAdvancedACD);
    EXPECT_EQ(CellText(w.GroupGrid, row, 1), QStringLiteral("ICC (Integrated Contact Center)"));
    // Turned into ICC: no personal calls, and the ICC tab shows.
    const TACDGroup* g = w.GetCurACDGroup();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->general->accept_personal_calls);
    EXPECT_FALSE(g->general->accept_acd_when_busy);
    EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgReturningCustomers)));

    auto* name = OpenCellEditor<QLineEdit>(w.GroupGrid, row, 2, "edGridEdit");
    ASSERT_NE(name, nullptr);
    TypeIntoCell(name, QStringLiteral("Patience"));
    // The extension edit takes digits only, eight at most.
    auto* ext = OpenCellEditor<QLineEdit>(w.GroupGrid, row, 3, "edExt");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->maxLength(), 8);
    TypeIntoCell(ext, QStringLiteral("7a0x6"));
    EXPECT_EQ(w.RowService(row)->PlanName, QStringLiteral("Patience"));
    EXPECT_EQ(w.RowService(row)->Extension, QStringLiteral("706"));
    auto* did = OpenCellEditor<QLineEdit>(w.GroupGrid, row, 4, "edPhoneEdit");
    ASSERT_NE(did, nullptr);
    TypeIntoCell(did, QStringLiteral("+1 555x0199+"));
    EXPECT_EQ(w.RowService(row)->DID(), QStringLiteral("+1 5550199"));
    // Rules belong to stored groups only.
    EXPECT_FALSE(w.aVMNotification->isEnabled());
    ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
    ASSERT_FALSE(w.GetCurSysService()->IdIsFake());
    EXPECT_TRUE(w.aVMNotification->isEnabled());
    // A stored group keeps its kind: its Type cell opens no list.
    EXPECT_EQ(OpenCellEditor<QComboBox>(w.GroupGrid, GroupRow(w), 1, "cbGridCombo"), nullptr);
  }
  TfrmACDConfig second;
  const int row = Find(second, QStringLiteral("Patience"));
  ASSERT_GE(row, 0);
  EXPECT_EQ(second.RowService(row)->ServiceType, stAdvancedACD);
  EXPECT_EQ(second.RowService(row)->Extension, QStringLiteral("706"));
}

TEST_F(ACDConfigWindow, NotificationRulesAreOfferedForStoredGroupsOfThisSystemOnly) {
  TfrmACDConfig w;
  ShowActive(w);
  const int sales = Find(w, QStringLiteral("Sales"));
  ClickCell(w.GroupGrid, sales, 2);
  EXPECT_TRUE(w.aVMNotification->isEnabled());
  AddGroupOfKind(w, 1);
  EXPECT_FALSE(w.aVMNotification->isEnabled());
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_TRUE(w.aVMNotification->isEnabled());
  // The same group homed on another system of the network group.
  w.RowService(Find(w, QStringLiteral("Sales")))->HomeSystem = 7;
  NotifyAllFormsSend(2258, 0, 0);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_TRUE(w.GetCurSysService()->IsAlien());
  EXPECT_FALSE(w.aVMNotification->isEnabled());
  EXPECT_FALSE(w.aDelete->isEnabled());
  w.SetIsModified(false);
}

// The logged-in administrator's profile for one test; the full profile again afterwards.
struct AdminRights {
  ~AdminRights() { Globals().CurrLogUsrAdminProfile = saved; }
  void Set(AdminAccessType full, AdminAccessType supervisor) {
    TLoggedAdminProfile& p = Globals().CurrLogUsrAdminProfile;
    p.AllRights = false;
    p.Valid = true;
    p.Rights.fill(aatYes);
    p.Rights[42] = full;        // the call groups' full rights
    p.Rights[43] = supervisor;  // the supervisor rights
  }
  TLoggedAdminProfile saved = Globals().CurrLogUsrAdminProfile;
};

TEST_F(ACDConfigWindow, WhatTheAdministratorMayChangeFollowsHisRightsAndTheGroupsHome) {
  // The administrator's login is the login of a member of "Sales", made its supervisor.
  DB_ID supervisor{};
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    ASSERT_GT(w.MemberCount(), 0);
    supervisor = w.MemberRow(0)->User_ID;
    ASSERT_TRUE(w.SetMemberCell(0, 4, QStringLiteral("True")));
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  {
    // His own record lists "Reception" among his call groups.
    ASSERT_NE(CentralLists().CustomPropNames->AddProperty(QStringLiteral("CallGroup"), true), nullptr);
    TVelmCustomProperties props;
    CentralLists().CustomPropNames->Clone(props);
    TVelmUserList work;
    CentralLists().VelmUsers->Clone(work);
    work.SetLinkedCustomProps(&props);
    TVelmUser* u = work.GetVelmUserByUserId(supervisor);
    ASSERT_NE(u, nullptr);
    u->Login = QStringLiteral("admin");
    u->SetCustomFieldByName(QStringLiteral("CallGroup"), QStringLiteral("Reception"));
    u->SetInternalObjectState(iosModified);
    TUserEditConflicts conflicts;
    ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts)) << LastMessage().toStdString();
  }
  AdminRights rights;
  rights.Set(aatView, aatYes);
  ForgetWindowSettings forget;
  const NetworkGroupOfTwo group;
  TfrmACDConfig w;
  ShowActive(w);
  ASSERT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgVelmGroup)));
  // The supervisor changes his group but not its visibility.
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_TRUE(w.edFaxDID->isEnabled());
  EXPECT_TRUE(w.cbFaxGroup->isEnabled());
  EXPECT_TRUE(w.rbOutPartyNumMainDID->isEnabled());
  EXPECT_TRUE(w.pvgInboundNumbers->isEnabled());
  EXPECT_FALSE(w.velmdvdVisibility->isEnabled());
  EXPECT_FALSE(w.rbGroupGlobal->isEnabled());
  EXPECT_EQ(OpenCellEditor<QLineEdit>(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2, "edGridEdit"), nullptr);
  // The group his record lists he changes with its visibility, in the group list too.
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Reception")), 2);
  EXPECT_TRUE(w.edFaxDID->isEnabled());
  EXPECT_TRUE(w.velmdvdVisibility->isEnabled());
  QLineEdit* name = OpenCellEditor<QLineEdit>(w.GroupGrid, Find(w, QStringLiteral("Reception")), 2, "edGridEdit");
  ASSERT_NE(name, nullptr);
  TypeIntoCell(name, QStringLiteral("Front desk"));
  EXPECT_NE(Find(w, QStringLiteral("Front desk")), -1);
  // Of another group nothing.
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  EXPECT_FALSE(w.edFaxDID->isEnabled());
  EXPECT_FALSE(w.velmdvdOutPartyNum->isEnabled());
  EXPECT_FALSE(w.velmdvdInboundDIDs->isEnabled());
  EXPECT_FALSE(w.velmdvdVisibility->isEnabled());
  EXPECT_EQ(OpenCellEditor<QLineEdit>(w.GroupGrid, Find(w, QStringLiteral("Support")), 2, "edGridEdit"), nullptr);
  // The full rights change the visibility too.
  rights.Set(aatYes, aatYes);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_TRUE(w.velmdvdVisibility->isEnabled());
  EXPECT_TRUE(w.rbGroupGlobal->isEnabled());
  // "Sales" homed on the branch: with the full rights its fax DID and number sections, nothing inside them.
  w.RowService(Find(w, QStringLiteral("Sales")))->HomeSystem = 7;
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_TRUE(w.GetCurSysService()->IsAlien());
  EXPECT_TRUE(w.edFaxDID->isEnabled());
  EXPECT_TRUE(w.velmdvdVoice->isEnabled());
  EXPECT_FALSE(w.cbFaxGroup->isEnabled());
  EXPECT_FALSE(w.cbLanguage->isEnabled());
  EXPECT_FALSE(w.cbSetLanguageToCalls->isEnabled());
  EXPECT_TRUE(w.velmdvdOutPartyNum->isEnabled());
  EXPECT_FALSE(w.rbOutPartyNumMainDID->isEnabled());
  EXPECT_FALSE(w.pvgInboundNumbers->isEnabled());
  EXPECT_FALSE(w.velmdvdVisibility->isEnabled());
  QTest::keyClicks(w.edFaxDID, QStringLiteral("5550177"));
  EXPECT_TRUE(w.IsModified());
  // Without the full rights not even that.
  rights.Set(aatView, aatYes);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_FALSE(w.edFaxDID->isEnabled());
  EXPECT_FALSE(w.velmdvdOutPartyNum->isEnabled());
  w.SetIsModifiedEx(false, true);
  // Back on its own system with the full rights, every control of it is enabled again.
  rights.Set(aatYes, aatYes);
  w.RowService(Find(w, QStringLiteral("Sales")))->HomeSystem = 0;
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  for (QWidget* c : std::initializer_list<QWidget*>{w.edFaxDID, w.cbFaxGroup, w.cbLanguage, w.rbOutPartyNumMainDID,
                                                    w.pvgInboundNumbers, w.rbGroupGlobal})
    EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
}

// A group of another system: who may change it (the full rights) changes its stored "Specify"
// number, though he is no supervisor of it; the typed number is a change to apply and is stored.
TEST_F(ACDConfigWindow, AnotherSystemsGroupTakesTheOutgoingNumberTypedByWhoMayChangeIt) {
  ForgetWindowSettings forget;
  const NetworkGroupOfTwo group;
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
    TVelmSystemService* sales = w.RowService(Find(w, QStringLiteral("Sales")));
    sales->HomeSystem = 7;
    KDB_Acd::TACDGroup* g = w.ACDConfig().GetACDGroupByServiceID(sales->PlanID);
    ASSERT_NE(g, nullptr);
    g->outgoing_party_number->_type = KDB_Acd::TOutgoingPartySource::psSPECIFY_NUMBER;
    g->outgoing_party_number->party_number = QStringLiteral("5550100");
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    ASSERT_TRUE(w.GetCurSysService()->IsAlien());
    w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
    EXPECT_FALSE(w.rbOutPartyNumCustom->isEnabled());
    ASSERT_TRUE(w.edOutPartyNum->isEnabled());
    EXPECT_FALSE(w.btApply->isEnabled());
    QTest::mouseClick(w.edOutPartyNum, Qt::LeftButton);
    QTest::keyClick(w.edOutPartyNum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edOutPartyNum, QStringLiteral("5550199"));
    EXPECT_TRUE(w.IsModified());
    ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  const TVelmSystemService* sales = second.RowService(Find(second, QStringLiteral("Sales")));
  ASSERT_NE(sales, nullptr);
  const KDB_Acd::TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(sales->PlanID);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->outgoing_party_number->_type, KDB_Acd::TOutgoingPartySource::psSPECIFY_NUMBER);
  EXPECT_EQ(g->outgoing_party_number->party_number, QStringLiteral("5550199"));
}

// The controls of the group's tabs that the logged-in administrator could change now: of a
// group he is no supervisor of, only what the rules leave to whoever may change it.
QStringList EnabledInputsOfTheGroupsTabs(TfrmACDConfig& w) {
  QStringList out;
  const QWidget* mayModify[] = {w.edFaxDID, w.velmdvdOutPartyNum, w.velmdvdInboundDIDs};
  for (QWidget* page : {w.pgGeneral, w.pgCallHandling, w.pgQueConfig, w.pgVoiceRecord, w.pgVelmGroup,
                        w.pgNumAssociations, w.pgWebChat, w.pgReturningCustomers})
    for (QWidget* c : page->findChildren<QWidget*>()) {
      if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c) && !qobject_cast<QAbstractSpinBox*>(c) &&
          !qobject_cast<QComboBox*>(c) && !qobject_cast<QPlainTextEdit*>(c))
        continue;
      if (std::any_of(std::begin(mayModify), std::end(mayModify), [c](const QWidget* m) { return m == c || m->isAncestorOf(c); }))
        continue;
      if (c->isEnabled()) out << c->objectName() + QLatin1Char('/') + c->parentWidget()->objectName();
    }
  return out;
}

// A group of another system, or one whose supervisor the administrator is not: the sections of
// the call-handling tab stay disabled whatever the forward box and the member settings do, and
// a ring timeout typed there never reaches the system.
TEST_F(ACDConfigWindow, TheCallHandlingOfAGroupTheAdministratorDoesNotSuperviseTakesNoKeys) {
  struct Case {
    const char* what;
    AdminAccessType full;
    bool alien;
  };
  const Case cases[] = {{"this system's group, view rights", aatView, false},
                        {"another system's group, full rights", aatYes, true}};
  ForgetWindowSettings forget;
  const NetworkGroupOfTwo group;
  AdminRights rights;
  int stored = -1;
  {
    TfrmACDConfig first;
    const TVelmSystemService* sales = first.RowService(Find(first, QStringLiteral("Sales")));
    ASSERT_NE(sales, nullptr);
    stored = first.ACDConfig().GetACDGroupByServiceID(sales->PlanID)->call_handling->ring_timeout;
    ASSERT_NE(stored, 22);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rights.Set(c.full, aatYes);
    {
      TfrmACDConfig w;
      ShowActive(w);
      if (c.alien) w.RowService(Find(w, QStringLiteral("Sales")))->HomeSystem = 7;
      ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
      ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
      ASSERT_EQ(w.GetCurSysService()->IsAlien(), c.alien);
      ASSERT_FALSE(w.IsUserSupervisor());
      checks::Page(w, w.pgCallHandling);
      ASSERT_FALSE(w.cbEnableForward->isChecked());
      for (QWidget* x : std::initializer_list<QWidget*>{w.busyActionFrame, w.noAnswerActionFrame, w.edRingTimeout,
                                                        w.cbEnableRNA, w.edQueTimeout, w.cbEnableForward})
        EXPECT_FALSE(x->isEnabled()) << x->objectName().toStdString();
      EXPECT_EQ(EnabledInputsOfTheGroupsTabs(w).join(QStringLiteral(", ")).toStdString(), "");
      // A box of the member settings, which such an administrator reaches, applies the rules
      // again: they still leave him nothing of the group's tabs.
      checks::Page(w, w.pgMemberSettings);
      ASSERT_TRUE(w.chbUseClientSettings->isEnabled());
      Click(w.chbUseClientSettings);
      Click(w.chbUseClientSettings);
      EXPECT_EQ(EnabledInputsOfTheGroupsTabs(w).join(QStringLiteral(", ")).toStdString(), "");
      checks::Page(w, w.pgCallHandling);
      const int shown = w.edRingTimeout->value();
      checks::Type(w.edRingTimeout, QStringLiteral("22"));
      EXPECT_EQ(w.edRingTimeout->value(), shown);
      if (c.alien) {
        // The fax DID he may change makes the window's changes his to apply.
        checks::Page(w, w.pgGeneral);
        ASSERT_TRUE(w.edFaxDID->isEnabled());
        checks::Type(w.edFaxDID, QStringLiteral("5550177"));
        ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
        QTest::mouseClick(w.btApply, Qt::LeftButton);
        ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
      } else {
        EXPECT_FALSE(w.btApply->isEnabled());
        w.SetIsModifiedEx(false, true);
      }
    }
    TfrmACDConfig again;
    const TVelmSystemService* sales = again.RowService(Find(again, QStringLiteral("Sales")));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(again.ACDConfig().GetACDGroupByServiceID(sales->PlanID)->call_handling->ring_timeout, stored);
  }
}

// What each kind shows: the tabs, the sections of its tabs and the member columns.
struct KindLook {
  int index;  // in the Type list
  bool callback, loggedOut, overflow, entryPhrase, returning, supervisorColumn, wrapUp, agentOptions, chatEntering;
};

TEST_F(ACDConfigWindow, EachKindShowsItsOwnTabsSectionsAndColumns) {
  const KindLook kinds[] = {
      {0, false, true, false, false, false, false, false, false, false},  // Operator
      {1, false, true, false, false, false, false, true, true, true},     // ACD
      {2, false, false, false, false, false, false, false, true, false},  // Hunt Group
      {3, true, true, true, true, true, true, true, true, true},          // ICC
  };
  TfrmACDConfig w;
  ShowActive(w);
  for (const KindLook& k : kinds) {
    SCOPED_TRACE(k.index);
    AddGroupOfKind(w, k.index);
    EXPECT_EQ(!w.velmdvdCallback->isHidden(), k.callback);
    EXPECT_EQ(!w.velmdvdLoggedOut->isHidden(), k.loggedOut);
    EXPECT_EQ(!w.velmdvdOverflow->isHidden(), k.overflow);
    EXPECT_EQ(!w.cbCustomPhrase->isHidden(), k.entryPhrase);
    EXPECT_EQ(!w.edCustomPhrase1->isHidden(), k.entryPhrase);
    EXPECT_EQ(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgReturningCustomers)), k.returning);
    EXPECT_EQ(w.MembersGrid->Columns()->FindByTag(4)->Visible(), k.supervisorColumn);
    EXPECT_FALSE(w.MembersGrid->Columns()->FindByTag(6)->Visible());  // no chat yet
    EXPECT_EQ(!w.seACDWrapupTime->isHidden(), k.wrapUp);
    EXPECT_EQ(!w.chbAcceptPersonalCalls->isHidden(), k.agentOptions);
    EXPECT_EQ(!w.velmseDropAgent->parentWidget()->isHidden(), k.agentOptions);
    EXPECT_TRUE(w.chbUserBusyOnChat->isHidden());
    EXPECT_EQ(!w.velmdvdChatEntering->isHidden(), k.chatEntering);
    // Everything but the Velmnetwork tab of a system outside a network group, and the web chat.
    EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgCallHandling)));
    EXPECT_FALSE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgVelmGroup)));
    EXPECT_FALSE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgWebChat)));
  }
  // A chat group shows the web chat, the "Chats" column and the chat's busy option.
  const int acd = AddGroupOfKind(w, 1);
  ClickCell(w.GroupGrid, acd, 2);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
  ASSERT_EQ(w.GroupGrid->Col(), 5);
  QTest::keyClick(w.GroupGrid, Qt::Key_Space);
  ASSERT_TRUE(w.RowService(acd)->IsChat);
  EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgWebChat)));
  EXPECT_TRUE(w.MembersGrid->Columns()->FindByTag(6)->Visible());
  EXPECT_FALSE(w.chbUserBusyOnChat->isHidden());
  w.SetIsModified(false);
}

// The queue length takes no more than the system's SIP sessions (the demonstration's 120).
TEST_F(ACDConfigWindow, TheQueueLengthStopsAtTheSystemsSipSessions) {
  TfrmACDConfig w;
  ShowActive(w);
  const int icc = AddGroupOfKind(w, 3);
  ClickCell(w.GroupGrid, icc, 2);
  QTabBar* bar = w.pcGroupDetails->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.pcGroupDetails->indexOf(w.pgQueConfig)).center());
  ASSERT_EQ(w.pcGroupDetails->currentWidget(), w.pgQueConfig);
  if (!w.cbQueLen->isChecked()) Click(w.cbQueLen);
  ASSERT_TRUE(w.edQueLength->isEnabled());
  EXPECT_EQ(w.edQueLength->maximum(), 120);
  w.edQueLength->setFocus();
  w.edQueLength->selectAll();
  QTest::keyClicks(w.edQueLength, "500");
  QTest::keyClick(w.edQueLength, Qt::Key_Tab);
  EXPECT_GE(w.edQueLength->value(), 1);
  EXPECT_LE(w.edQueLength->value(), 120);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, TheTabShownLastStaysOrTheNextShownTabTakesItsPlace) {
  TfrmACDConfig w;
  ShowActive(w);
  const int icc = AddGroupOfKind(w, 3);
  const int op = AddGroupOfKind(w, 0);
  ClickCell(w.GroupGrid, icc, 2);
  QTabBar* bar = w.pcGroupDetails->tabBar();
  const int returning = w.pcGroupDetails->indexOf(w.pgReturningCustomers);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(returning).center());
  ASSERT_EQ(w.pcGroupDetails->currentWidget(), w.pgReturningCustomers);
  // An operator group has no such tab: the next one it shows, after the last the first.
  ClickCell(w.GroupGrid, op, 2);
  EXPECT_EQ(w.pcGroupDetails->currentIndex(), 0);
  ClickCell(w.GroupGrid, icc, 2);
  EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgReturningCustomers);
  const int queue = w.pcGroupDetails->indexOf(w.pgQueConfig);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(queue).center());
  ClickCell(w.GroupGrid, op, 2);
  EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgQueConfig);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, ControlsFollowTheControlsTheyDependOn) {
  TfrmACDConfig w;
  ShowActive(w);
  AddGroupOfKind(w, 3);
  // Call recording: the beep interval needs the beep.
  w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
  if (!w.cbPlayTone->isChecked()) Click(w.cbPlayTone);
  if (!w.cbPlayInterval->isChecked()) Click(w.cbPlayInterval);
  EXPECT_TRUE(w.edRepeatInterval->isEnabled());
  Click(w.cbPlayTone);
  EXPECT_FALSE(w.cbPlayInterval->isChecked());
  EXPECT_FALSE(w.cbPlayInterval->isEnabled());
  EXPECT_FALSE(w.edRepeatInterval->isEnabled());
  if (w.cbAutomaticRecording->isChecked()) Click(w.cbAutomaticRecording);
  EXPECT_FALSE(w.cbAllowPause->isEnabled());
  Click(w.cbAutomaticRecording);
  EXPECT_TRUE(w.cbAllowPause->isEnabled());

  // Number associations: the number is typed only for "Specify".
  w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
  Click(w.rbOutPartyNumMainDID);
  EXPECT_FALSE(w.edOutPartyNum->isEnabled());
  Click(w.rbOutPartyNumCustom);
  EXPECT_TRUE(w.edOutPartyNum->isEnabled());

  // Call handling: forwarding everything makes the other handlings useless.
  w.pcGroupDetails->setCurrentWidget(w.pgCallHandling);
  auto* noAnswer = w.pgCallHandling->findChild<QWidget*>(QStringLiteral("velmdvdNoAnswer"));
  ASSERT_NE(noAnswer, nullptr);
  if (w.cbEnableForward->isChecked()) Click(w.cbEnableForward);
  EXPECT_TRUE(noAnswer->isEnabled());
  EXPECT_FALSE(w.forwardAllCallsActionFrame->isEnabled());
  Click(w.cbEnableForward);
  EXPECT_FALSE(noAnswer->isEnabled());
  EXPECT_FALSE(w.edQueTimeout->isEnabled());
  EXPECT_TRUE(w.forwardAllCallsActionFrame->isEnabled());
  Click(w.cbEnableForward);
  // Adding the next member on no answer logs no agent out.
  EXPECT_TRUE(w.cbEnableRNA->isEnabled());
  const int addNext = w.noAnswerActionFrame->cbAction->findText(QStringLiteral("Add next member"));
  ASSERT_GE(addNext, 0) << w.noAnswerActionFrame->cbAction->itemText(0).toStdString();
  ChooseEntry(w.noAnswerActionFrame->cbAction, addNext);
  EXPECT_FALSE(w.cbEnableRNA->isEnabled());
  EXPECT_FALSE(w.chkLogoutAgent->isEnabled());
  ChooseEntry(w.noAnswerActionFrame->cbAction, 0);
  EXPECT_TRUE(w.cbEnableRNA->isEnabled());
  if (w.chkDNDLogout->isChecked()) Click(w.chkDNDLogout);
  EXPECT_FALSE(w.chkDNDLogoutAll->isEnabled());
  Click(w.chkDNDLogout);
  EXPECT_TRUE(w.chkDNDLogoutAll->isEnabled());

  // Queue configuration.
  w.pcGroupDetails->setCurrentWidget(w.pgQueConfig);
  if (w.chkPlayRingBack->isChecked()) Click(w.chkPlayRingBack);
  EXPECT_FALSE(w.edRingbackSecs->isEnabled());
  Click(w.chkPlayRingBack);
  EXPECT_TRUE(w.edRingbackSecs->isEnabled());
  for (QCheckBox* b : {w.cbCustomPhrase, w.cbMusicOnHold, w.cbEnable[0], w.cbEnable[1], w.cbEnable[2], w.cbEnable[3],
                       w.cbEnable[4]})
    if (b->isChecked()) Click(b);
  EXPECT_FALSE(w.edQueMsg[0]->isEnabled());
  EXPECT_FALSE(w.edCustomPhrase1->isEnabled());
  // Nothing is played while waiting: there is nothing to quit.
  EXPECT_FALSE(w.quitQueOpt[0]->isEnabled());
  Click(w.cbEnable[0]);
  EXPECT_TRUE(w.edQueMsg[0]->isEnabled());
  EXPECT_TRUE(w.cbRepeat[0]->isEnabled());
  EXPECT_FALSE(w.edQueMsg[1]->isEnabled());
  EXPECT_TRUE(w.quitQueOpt[0]->isEnabled());
  Click(w.cbCustomPhrase);
  EXPECT_TRUE(w.edCustomPhrase1->isEnabled());
  EXPECT_TRUE(w.cbAgentUnavailable->isEnabled());

  // Member settings: what the client configures is not set here.
  w.pcGroupDetails->setCurrentWidget(w.pgMemberSettings);
  if (w.chbUseClientSettings->isChecked()) Click(w.chbUseClientSettings);
  EXPECT_TRUE(w.chbUserBusyOnACDCall->isEnabled());
  Click(w.chbUseClientSettings);
  EXPECT_FALSE(w.chbUserBusyOnACDCall->isEnabled());
  EXPECT_FALSE(w.seACDWrapupTime->isEnabled());

  // General: without distribution the group mailbox keeps the messages; a call's language is not kept.
  w.pcGroupDetails->setCurrentWidget(w.pgGeneral);
  if (!w.cbDistributeToList->isChecked()) Click(w.cbDistributeToList);
  Click(w.cbRemoveAfterDistr);
  ASSERT_TRUE(w.cbRemoveAfterDistr->isChecked());
  Click(w.cbDistributeToList);
  EXPECT_FALSE(w.cbRemoveAfterDistr->isChecked());
  EXPECT_FALSE(w.cbRemoveAfterDistr->isEnabled());
  ChooseEntry(w.cbLanguage, w.cbLanguage->findText(QStringLiteral("SYSTEM LANGUAGE")));
  if (!w.cbSetLanguageToCalls->isChecked()) Click(w.cbSetLanguageToCalls);
  ChooseEntry(w.cbLanguage, w.cbLanguage->findText(QStringLiteral("CALL LANGUAGE")));
  EXPECT_FALSE(w.cbSetLanguageToCalls->isChecked());
  EXPECT_FALSE(w.cbSetLanguageToCalls->isEnabled());
  ChooseEntry(w.cbLanguage, w.cbLanguage->findText(QStringLiteral("SYSTEM LANGUAGE")));
  EXPECT_TRUE(w.cbSetLanguageToCalls->isEnabled());

  // Returning customers: nothing is remembered without a memory time.
  w.pcGroupDetails->setCurrentWidget(w.pgReturningCustomers);
  w.spMaxTimeout->setFocus();
  QTest::keyClick(w.spMaxTimeout, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w.spMaxTimeout, QStringLiteral("0"));
  EXPECT_FALSE(w.cbCallerID->isEnabled());
  EXPECT_FALSE(w.edAllOtherExt->isEnabled());
  QTest::keyClick(w.spMaxTimeout, Qt::Key_Up);
  EXPECT_TRUE(w.cbCallerID->isEnabled());
  EXPECT_TRUE(w.edAllOtherExt->isEnabled());
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, ControlsBearTheirOwnCaptions) {
  TfrmACDConfig w;
  const std::pair<QAbstractButton*, const char*> boxes[] = {
      {w.cbAnnounceAgent, "Announce agent's directory name"},
      {w.cbPromptCaller, "Ask for caller's permission before recording a call"},
      {w.cbDistributeToList, "Distribute messages to user mailbox of each member"},
      {w.cbRemoveAfterDistr, "Do not save messages to the group mailbox "},
      {w.chbUserBusyOnACDCall, "When active on a call as Agent or Operator, become busy as User"},
      {w.chbUserBusyOnChat, "When active on a chat, become busy as User"},
      {w.btnHelp, "Help"},  // the program's help module binds a button so captioned to the window's topic
  };
  for (const auto& [box, caption] : boxes) EXPECT_EQ(box->text(), QLatin1String(caption)) << box->objectName().toStdString();
  QStringList texts;
  for (const QLabel* l : w.pgWebChatGenaral->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("sec after last message"))) << texts.join(QLatin1Char('|')).toStdString();
  QStringList dividers;
  for (const QGroupBox* g : w.pgWebChatGenaral->findChildren<QGroupBox*>()) dividers << g->title();
  EXPECT_TRUE(dividers.contains(QStringLiteral("Simultaneous call and chat")));
  // The chat handling's forwarding is a section of its own, as the calls' is.
  const auto* forwardChats = w.cbChatEnableForward->parentWidget();
  ASSERT_TRUE(qobject_cast<const QGroupBox*>(forwardChats));
  EXPECT_EQ(static_cast<const QGroupBox*>(forwardChats)->title(), QStringLiteral("Forward all chats"));
  EXPECT_EQ(w.forwardAllChatsActionFrame->parentWidget(), forwardChats);
  EXPECT_FALSE(w.chbAcceptACD->isEnabled());
  EXPECT_FALSE(w.chbAcceptChat->isEnabled());
}

TEST_F(ACDConfigWindow, RecordingAccessIsChosenInTheAgentOptionsGrid) {
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
    ASSERT_GE(w.RecordingRowCount(), 1);
    ASSERT_FALSE(w.RecordingRow(0)->IsSupervisor);
    const QString agent = CellText(w.CallRecordingGrid, 0, 0);
    auto* access = OpenCellEditor<QComboBox>(w.CallRecordingGrid, 0, 2, "cbRecordingAccess");
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->count(), 3);
    ChooseCellEntry(access, 1);
    EXPECT_EQ(CellText(w.CallRecordingGrid, 0, 2), QStringLiteral("View own"));
    ASSERT_TRUE(w.btApply->isEnabled());
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
    // "View all" is final here: its cell opens no list.
    int row = -1;
    for (int r = 0; r < w.RecordingRowCount(); ++r)
      if (CellText(w.CallRecordingGrid, r, 0) == agent) row = r;
    ASSERT_GE(row, 0);
    auto* again = OpenCellEditor<QComboBox>(w.CallRecordingGrid, row, 2, "cbRecordingAccess");
    ASSERT_NE(again, nullptr);
    ChooseCellEntry(again, 2);
    EXPECT_EQ(OpenCellEditor<QComboBox>(w.CallRecordingGrid, row, 2, "cbRecordingAccess"), nullptr);
    w.SetIsModified(false);
  }
  TfrmACDConfig second;
  second.SelectRow(Find(second, QStringLiteral("Sales")));
  int row = -1;
  for (int r = 0; r < second.RecordingRowCount(); ++r)
    if (second.RecordingRow(r)->AccessStr() == QStringLiteral("View own")) row = r;
  EXPECT_GE(row, 0);
}

// A value typed into a cell and left by a click on another control is taken as Enter would take
// it, and Apply stores it; another window taking the focus leaves the editor open with its text.
TEST_F(ACDConfigWindow, ValuesTypedIntoCellsSurviveAClickElsewhereAndApply) {
  int priority = 0;
  {
    TfrmACDConfig w;
    ShowActive(w);
    const int sales = Find(w, QStringLiteral("Sales"));
    ClickCell(w.GroupGrid, sales, 2);
    ASSERT_FALSE(w.btApply->isEnabled());

    w.pcGroupDetails->setCurrentWidget(w.pgGeneral);
    auto* name = OpenCellEditor<QLineEdit>(w.GroupGrid, sales, 2, "edGridEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("SalesDesk"));
    {
      QWidget box;
      auto* boxEdit = new QLineEdit(&box);
      box.show();
      QApplication::setActiveWindow(&box);
      boxEdit->setFocus();
      QCoreApplication::processEvents();
      EXPECT_TRUE(w.GroupGrid->EditorMode());
      EXPECT_TRUE(name->isVisible());
      EXPECT_EQ(name->text(), QStringLiteral("SalesDesk"));
      EXPECT_EQ(w.RowService(sales)->PlanName, QStringLiteral("Sales"));
    }
    QApplication::setActiveWindow(&w);
    name->setFocus();
    ASSERT_TRUE(w.edDescription->isEnabled());
    QTest::mouseClick(w.edDescription->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.edDescription->hasFocus());
    EXPECT_EQ(w.RowService(sales)->PlanName, QStringLiteral("SalesDesk"));
    EXPECT_EQ(CellText(w.GroupGrid, sales, 2), QStringLiteral("SalesDesk"));
    EXPECT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();

    // A member's priority, taken before the notice of a changed user list fills the members again.
    w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
    ASSERT_GE(w.MemberCount(), 1);
    TAgentAssignment* member = w.MemberRow(0);
    priority = member->Priority == 2 ? 3 : 2;
    auto* edPriority = OpenCellEditor<QLineEdit>(w.MembersGrid, 0, 2, "edPriorityEd");
    ASSERT_NE(edPriority, nullptr);
    QTest::keyClick(edPriority, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edPriority, QString::number(priority));
    qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(member->Priority, priority);

    // An automatic-recordings access moved through with the keys, left for the group list.
    w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
    int agent = -1;
    for (int r = 0; r < w.RecordingRowCount() && agent < 0; ++r)
      if (!w.RecordingRow(r)->IsSupervisor && w.RecordingRow(r)->AccessStr() == QStringLiteral("No access")) agent = r;
    ASSERT_GE(agent, 0);
    TAgentAssignment* recorded = w.RecordingRow(agent);
    auto* access = OpenCellEditor<QComboBox>(w.CallRecordingGrid, agent, 2, "cbRecordingAccess");
    ASSERT_NE(access, nullptr);
    ChooseEntry(access, 1);
    ClickCell(w.GroupGrid, sales, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded->AccessStr(), QStringLiteral("View own"));

    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();

    // Through the test wrapper: Apply takes what the open editor holds.
    RegisterCallGroupsWrappers();
    const int row = Find(w, QStringLiteral("SalesDesk"));
    ASSERT_GE(row, 0);
    ClickCell(w.GroupGrid, row, 2);
    auto* again = OpenCellEditor<QLineEdit>(w.GroupGrid, row, 2, "edGridEdit");
    ASSERT_NE(again, nullptr);
    QTest::keyClick(again, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(again, QStringLiteral("SalesTeam"));
    ASSERT_TRUE(w.btApply->isEnabled());  // typing the name marked the window modified
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
    ASSERT_NE(wrapper, nullptr);
    TUTCRequest req;
    req.name = "Apply";
    wrapper->SetParams(&req);
    EXPECT_EQ(wrapper->UTCCommand(), 0);
    EXPECT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  const int row = Find(second, QStringLiteral("SalesTeam"));
  ASSERT_GE(row, 0);
  second.SelectRow(row);
  ASSERT_GE(second.MemberCount(), 1);
  int own = 0;
  for (int r = 0; r < second.RecordingRowCount(); ++r)
    if (second.RecordingRow(r)->AccessStr() == QStringLiteral("View own")) ++own;
  EXPECT_GE(own, 1);
  bool found = false;
  for (int r = 0; r < second.MemberCount(); ++r) found = found || second.MemberRow(r)->Priority == priority;
  EXPECT_TRUE(found);
}

// The test wrapper's table commands on the inbound numbers and the agent options read and write
// the tree grids: rows it finds become current, values it sets show in the cells.
TEST_F(ACDConfigWindow, TheTestWrappersTableCommandsReachTheNumberAndRecordingGrids) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  RegisterCallGroupsWrappers();
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  TUTCRequest req;
  auto ask = [&](const char* name, const QString& p2 = QString(), const QString& p3 = QString()) -> TUTCRequest& {
    req = TUTCRequest{};
    req.name = name;
    req.p2 = p2.toUtf8();
    req.p3 = p3.toUtf8();
    wrapper->SetParams(&req);
    return req;
  };
  w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
  VelmGrid::TVedavoGrid* numbers = w.pvgInboundNumbers;
  const int before = numbers->DataRowCount();
  ask("AddNumAssociate");
  EXPECT_EQ(wrapper->UTCCommand(), 0);
  ASSERT_EQ(numbers->DataRowCount(), before + 1);
  ask("NumAssociateList", QStringLiteral("Number"), QStringLiteral("5551234"));
  ASSERT_TRUE(wrapper->UTCTableSet());
  ask("NumAssociateList", QStringLiteral("Description"), QStringLiteral("Hot_line"));
  ASSERT_TRUE(wrapper->UTCTableSet());
  const int row = numbers->DataRow();
  EXPECT_EQ(CellText(numbers, row, 0), QStringLiteral("5551234"));
  EXPECT_EQ(CellText(numbers, row, 2), QStringLiteral("Hot_line"));
  ClickCell(numbers, 0, 1);
  ask("NumAssociateList", QStringLiteral("Description"), QStringLiteral("Hot_line"));
  ASSERT_TRUE(wrapper->UTCTableFind());
  EXPECT_EQ(numbers->DataRow(), row);
  ask("NumAssociateList", QStringLiteral("Number"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("5551234"));

  w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
  VelmGrid::TVedavoGrid* recording = w.CallRecordingGrid;
  ask("CallRecordingCount");
  EXPECT_EQ(wrapper->UTCGet(), QString::number(recording->DataRowCount()));
  int agent = -1;
  for (int r = 0; r < w.RecordingRowCount() && agent < 0; ++r)
    if (!w.RecordingRow(r)->IsSupervisor) agent = r;
  ASSERT_GE(agent, 0);
  ask("CallRecordingList", QStringLiteral("Agent"), CellText(recording, agent, 0));
  ASSERT_TRUE(wrapper->UTCTableFind());
  EXPECT_EQ(recording->DataRow(), agent);
  ask("CallRecordingList", QStringLiteral("RecordingOnDemand"), QStringLiteral("True"));
  ASSERT_TRUE(wrapper->UTCTableSet());
  EXPECT_EQ(recording->Cells(1, agent), QVariant(true));
  ask("CallRecordingList", QStringLiteral("RecordingOnDemand"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("True"));

  // The member lists: a non-member found by name and added, then found among the members, whose
  // boxes and priority read and set by their names whichever columns are shown.
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  ASSERT_GE(w.NonMemberCount(), 2);
  const QString name = CellText(w.NonMembersGrid, 1, 1);
  ask("NotMemberList", QStringLiteral("Name"), name);
  ASSERT_TRUE(wrapper->UTCTableFind());
  EXPECT_EQ(w.NonMembersGrid->DataRow(), 1);
  ask("NotMemberList", QStringLiteral("Number"));
  EXPECT_EQ(wrapper->UTCTableGet(), CellText(w.NonMembersGrid, 1, 0));
  const int members = w.MemberCount();
  ask("AddMember");
  EXPECT_EQ(wrapper->UTCCommand(), 0);
  ASSERT_EQ(w.MemberCount(), members + 1);
  ask("MemberListCount");
  EXPECT_EQ(wrapper->UTCGet(), QString::number(members + 1));
  ask("MemberList", QStringLiteral("Name"), name);
  ASSERT_TRUE(wrapper->UTCTableFind());
  TAgentAssignment* joined = w.MemberRow(w.MembersGrid->DataRow());
  EXPECT_EQ(joined->GetFormattedName(), name);
  ask("MemberList", QStringLiteral("Calls"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("True"));
  ask("MemberList", QStringLiteral("Calls"), QStringLiteral("False"));
  ASSERT_TRUE(wrapper->UTCTableSet());
  EXPECT_FALSE(joined->CanCall);
  ask("MemberList", QStringLiteral("Calls"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("False"));
  ask("MemberList", QStringLiteral("Priority"), QStringLiteral("3"));
  ASSERT_TRUE(wrapper->UTCTableSet());
  EXPECT_EQ(joined->Priority, 3);
  ask("NotMemberList", QStringLiteral("Name"), QStringLiteral("x"));
  EXPECT_FALSE(wrapper->UTCTableSet()) << "the non-member list has nothing to edit";
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, MembersPriorityTakesDigitsAndTheForeignStripExplainsItself) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_GE(w.MemberCount(), 1);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  TAgentAssignment* member = w.MemberRow(0);
  auto* priority = OpenCellEditor<QLineEdit>(w.MembersGrid, 0, 2, "edPriorityEd");
  ASSERT_NE(priority, nullptr);
  TypeIntoCell(priority, QStringLiteral("x3-"));
  EXPECT_EQ(member->Priority, 3) << LastMessage().toStdString();
  // A member homed on another system of a local group: the strip, its explanation and the tab's glyph.
  EXPECT_TRUE(w.pcGroupDetails->tabIcon(w.pcGroupDetails->indexOf(w.pgACDMembers)).isNull());
  ASSERT_TRUE(w.rbGroupLocal->isChecked());
  w.MemberRow(0)->User->HomeSystem = 7;
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Reception")), 2);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_FALSE(w.pnlForeignWarn->isHidden());
  EXPECT_FALSE(w.pcGroupDetails->tabIcon(w.pcGroupDetails->indexOf(w.pgACDMembers)).isNull());
  // The strip is the warning image and its text; a click on either explains.
  EXPECT_FALSE(w.imgForeignWarn->pixmap().isNull());
  EXPECT_EQ(w.lblForeignWarn->text(), QStringLiteral("Foreign users must log directly into this Velm"));
  for (QLabel* part : {w.imgForeignWarn, w.lblForeignWarn}) {
    const auto shown = SuppressedMessages().size();
    QTest::mouseClick(part, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("You are adding users from other Velms to a Call Group configured "
                                                        "on this Velm.")))
        << part->objectName().toStdString() << ": " << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().endsWith(QStringLiteral("When visibility is set to \u201CLocal\u201D then a user must log "
                                                      "directly into this Velm to become an active member of this call group.")));
  }
  w.MemberRow(0)->User->HomeSystem = 0;
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, AnInboundDIDThatIsALocationsANIIsRefused) {
  KDB_CallRouting::TLocations* locations = KDB_CallRouting::GlobalLocations();
  ASSERT_NE(locations, nullptr);
  ASSERT_GT(locations->Locations()->Count(), 0);
  KDB_CallRouting::TLocation* location = locations->Locations()->GetItem(0);
  const QString ani = location->ANI;
  location->ANI = QStringLiteral("5557001");
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
    w.aAddAssoc->trigger();
    const int row = w.pvgInboundNumbers->DataRow();
    ASSERT_GE(row, 0);
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.pvgInboundNumbers, row, 0, "edInboundDID"), QStringLiteral("5557001"));
    TypeIntoCell(OpenCellEditor<QLineEdit>(w.pvgInboundNumbers, row, 2, "edAssocDescription"), QStringLiteral("Main line"));
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), QStringLiteral("Duplicate DID found: Location \"%1\" already has ANI 5557001").arg(location->name));
    EXPECT_TRUE(w.IsModified());
    EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgNumAssociations);
    w.SetIsModified(false);
  }
  location->ANI = ani;
}

TEST_F(ACDConfigWindow, PreloadedTemplatesMustBeChosenAndChosenOnce) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  EXPECT_TRUE(w.pgGeneral->findChild<QWidget*>(QStringLiteral("velmdvdTemplates"))->isHidden());
  EXPECT_FALSE(w.aDeleteTempl->isEnabled());
  w.aAddTempl->trigger();
  ASSERT_EQ(w.pvgTemplates->DataRowCount(), 1);
  EXPECT_TRUE(w.aDeleteTempl->isEnabled());
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_EQ(LastMessage(), QStringLiteral("Please, specify template."));
  EXPECT_TRUE(w.IsModified());
  // The same template chosen twice: the later link is the one pointed at.
  PickCell(w.pvgTemplates, 0, 0, "cbTemplCombo", QStringLiteral("Customer call"));
  w.aAddTempl->trigger();
  ASSERT_EQ(w.pvgTemplates->DataRowCount(), 2);
  PickCell(w.pvgTemplates, 1, 0, "cbTemplCombo", QStringLiteral("Customer call"));
  ClickCell(w.pvgTemplates, 0, 0);
  const int before = int(SuppressedMessages().size());
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Duplicate templates were found.")});
  EXPECT_EQ(GroupRow(w), Find(w, QStringLiteral("Sales")));
  EXPECT_EQ(w.pvgTemplates->DataRow(), 1);
  EXPECT_TRUE(w.IsModified());
  w.aDeleteTempl->trigger();
  w.aDeleteTempl->trigger();
  EXPECT_EQ(w.pvgTemplates->DataRowCount(), 0);
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_FALSE(w.IsModified()) << LastMessage().toStdString();
}

TEST_F(ACDConfigWindow, MemosKeepToTheirLengthWhileTyping) {
  TfrmACDConfig w;
  ShowActive(w);
  AddGroupOfKind(w, 3);
  w.pcGroupDetails->setCurrentWidget(w.pgGeneral);
  w.edDescription->setFocus();
  QTest::keyClicks(w.edDescription, QString(1030, QLatin1Char('d')));
  EXPECT_EQ(w.edDescription->toPlainText().size(), 1024);
  w.SetIsModified(false);
}

// ---- conflict texts, where a failed check points, the opening state ------------------------------

// Sends the list as the system's services (another administrator's store, no notice).
void StoreServices(TVelmSystemServiceList& services) {
  std::vector<SystemService> records(size_t(services.Count()));
  for (int i = 0; i < services.Count(); ++i) services.SystemServices(i)->InitStructure(records[size_t(i)]);
  SystemServiceList list;
  list.List.len = xrpc_uint32_t(records.size());
  list.List.val = records.data();
  SetSystemServiceList(list);
  for (SystemService& r : records) TVelmSystemService::FreeStructure(r);
}

TEST_F(ACDConfigWindow, ServiceConflictTextsNameTheOtherServiceAndTheCellOpens) {
  TfrmACDConfig w;
  ShowActive(w);
  const int sales = Find(w, QStringLiteral("Sales")), support = Find(w, QStringLiteral("Support"));
  const int reception = Find(w, QStringLiteral("Reception"));
  TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, support, 3, "edExt"), w.RowService(sales)->Extension);
  ClickCell(w.GroupGrid, support, 2);
  ASSERT_FALSE(w.pnlWarningInformation->isHidden());
  EXPECT_EQ(w.lblWarningInformation->text(), QStringLiteral("Duplicate System Service Extension with Service \"Sales\""));
  ClickCell(w.GroupGrid, reception, 2);
  // A change of the users checks the services: one box naming the other group, the row's Ext. cell open.
  const int before = int(SuppressedMessages().size());
  qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED, 0, 0);
  const QStringList shown = SuppressedMessages().mid(before);
  ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
  const int row = GroupRow(w);
  ASSERT_TRUE(row == sales || row == support) << row;
  EXPECT_EQ(shown[0], QStringLiteral("Duplicate System Service Extension with Service \"%1\"")
                          .arg(row == sales ? QStringLiteral("Support") : QStringLiteral("Sales")));
  ASSERT_TRUE(w.GroupGrid->EditorMode());
  auto* editor = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(w.GroupGrid->CurrentCellEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->CurrentControl()->objectName(), QStringLiteral("edExt"));
  w.GroupGrid->SetEditorMode(false);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, AnInboundNumbersDescriptionTakesThirtyTwoCharacters) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgNumAssociations);
  w.aAddAssoc->trigger();
  const int row = w.pvgInboundNumbers->DataRowCount() - 1;
  auto* description = OpenCellEditor<QLineEdit>(w.pvgInboundNumbers, row, 2, "edAssocDescription");
  ASSERT_NE(description, nullptr);
  QTest::keyClicks(description, QString(40, QLatin1Char('n')));
  EXPECT_EQ(description->text(), QString(32, QLatin1Char('n')));
  QTest::keyClick(description, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.GetCurACDGroup()->inbound_DIDs->GetItem(row)->description, QString(32, QLatin1Char('n')));
  EXPECT_EQ(w.edOutPartyNum->maxLength(), 32);
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, WithoutACallGroupOnlyTheOperatorsTabsShowAndNothingCanBeApplied) {
  {
    std::unique_ptr<TVelmSystemServiceList> services = Stored();
    for (int i = services->Count() - 1; i >= 0; --i)
      if (KDB_Acd::IsACDServiceKind(services->SystemServices(i)->ServiceType)) services->Delete(i);
    StoreServices(*services);
  }
  TfrmACDConfig w;
  ShowActive(w);
  ASSERT_EQ(w.RowCount(), 0);
  EXPECT_EQ(w.GetCurSysService(), nullptr);
  EXPECT_FALSE(w.pcGroupDetails->isEnabled());
  EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgGeneral);
  for (QWidget* page : {w.pgWebChat, w.pgReturningCustomers, w.pgVelmGroup})
    EXPECT_FALSE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(page))) << page->objectName().toStdString();
  EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgCallHandling)));
  EXPECT_FALSE(w.btApply->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
}

TEST_F(ACDConfigWindow, TheGroupAndTheTabShownLastComeBackAtTheNextOpening) {
  const QString section = QStringLiteral("TfrmACDConfig"), key = QStringLiteral("pcGroupDetails_ActivePage");
  int handling = -1;
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
    QTabBar* bar = w.pcGroupDetails->tabBar();
    handling = w.pcGroupDetails->indexOf(w.pgCallHandling);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(handling).center());
    ASSERT_EQ(w.pcGroupDetails->currentWidget(), w.pgCallHandling);
  }
  EXPECT_EQ(SafeReadIntegerSetting(section, key), handling);
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("frmACDConfig"), QStringLiteral("InitialGroupPos")), QStringLiteral("Support"));
  {
    TfrmACDConfig w;
    ShowActive(w);
    ASSERT_NE(w.GetCurSysService(), nullptr);
    EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Support"));
    EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgCallHandling);
  }
  // A tab the group does not show is not brought back.
  TfrmACDConfig probe;
  const int returning = probe.pcGroupDetails->indexOf(probe.pgReturningCustomers);
  SafeWriteIntegerSetting(section, key, returning);
  TfrmACDConfig w;
  ShowActive(w);
  ASSERT_NE(w.GetCurSysService(), nullptr);
  ASSERT_NE(w.GetCurSysService()->ServiceType, stAdvancedACD);
  EXPECT_NE(w.pcGroupDetails->currentIndex(), returning);
  EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->currentIndex()));
}

TEST_F(ACDConfigWindow, AChatDestinationLeftEmptyIsShownOnItsInnerPageWithTheFocus) {
  TfrmACDConfig w;
  ShowActive(w);
  const int row = AddGroupOfKind(w, 1);
  TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 2, "edGridEdit"), QStringLiteral("Chatters"));
  TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, row, 3, "edExt"), QStringLiteral("707"));
  ClickCell(w.GroupGrid, row, 2);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
  ASSERT_EQ(w.GroupGrid->Col(), 5);
  QTest::keyClick(w.GroupGrid, Qt::Key_Space);
  ASSERT_TRUE(w.RowService(row)->IsChat);
  // The inner General page and the outer General tab are shown when Apply is pressed.
  w.pcGroupDetails->setCurrentWidget(w.pgWebChat);
  QTabBar* inner = w.pcWebChat->tabBar();
  QTest::mouseClick(inner, Qt::LeftButton, {}, inner->tabRect(w.pcWebChat->indexOf(w.pgWebChatGenaral)).center());
  QTabBar* outer = w.pcGroupDetails->tabBar();
  QTest::mouseClick(outer, Qt::LeftButton, {}, outer->tabRect(0).center());
  ASSERT_TRUE(w.btApply->isEnabled());
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_EQ(LastMessage(), QStringLiteral("Empty forward destination for \"Not available chat handling\"."));
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(GroupRow(w), row);
  EXPECT_EQ(w.pcGroupDetails->currentWidget(), w.pgWebChat);
  EXPECT_EQ(w.pcWebChat->currentWidget(), w.pgWebChatHandling);
  EXPECT_TRUE(w.busyChatActionFrame->edExt->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.busyChatActionFrame->edExt);
  // Apply stays possible, Cancel cancels.
  EXPECT_TRUE(w.btApply->isEnabled());
  EXPECT_TRUE(w.pnlErrors->isHidden());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
  w.SetIsModified(false);
}

TEST_F(ACDConfigWindow, CancelAndClosingOfAModifiedWindowAskFirst) {
  auto* w = new TfrmACDConfig;
  QPointer<TfrmACDConfig> alive(w);
  ShowActive(*w);
  const int rows = w->RowCount();
  AddGroupOfKind(*w, 0);
  ASSERT_EQ(w->btCancel->text(), QStringLiteral("&Cancel"));
  int before = int(SuppressedMessages().size());
  QTest::mouseClick(w->btCancel, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Discard Changes?")});
  ASSERT_TRUE(alive);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->RowCount(), rows);
  EXPECT_FALSE(w->IsModified());
  EXPECT_EQ(w->btCancel->text(), QStringLiteral("&Close"));
  // Another administrator's service change with unsaved edits warns, then reads everything again.
  AddGroupOfKind(*w, 0);
  ASSERT_TRUE(w->IsModified());
  before = int(SuppressedMessages().size());
  qtvcl::MessageBus::Send(w, VELM_SYSTEM_SERVICE_CHANGE, 0, 0);
  EXPECT_EQ(SuppressedMessages().mid(before),
            QStringList{QStringLiteral("Changes in System Services detected. All unsaved changes in ACD Groups window will be lost!")});
  EXPECT_EQ(w->RowCount(), rows);
  EXPECT_FALSE(w->IsModified());
  // Closing a modified window asks; an unmodified one closes without a question.
  AddGroupOfKind(*w, 0);
  before = int(SuppressedMessages().size());
  w->close();
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Discard Changes?")});
  QTRY_VERIFY(!alive);
  auto* plain = new TfrmACDConfig;
  QPointer<TfrmACDConfig> second(plain);
  ShowActive(*plain);
  before = int(SuppressedMessages().size());
  QTest::mouseClick(plain->btCancel, Qt::LeftButton);
  EXPECT_TRUE(SuppressedMessages().mid(before).isEmpty());
  QTRY_VERIFY(!second);
}

// A file renamed in "Message Files" of a while-in-queue message's prompt dialog: every group that
// plays it names the new file, in the window and on the system.
TEST_F(ACDConfigWindow, AFileRenamedFromAQueueMessagesPromptDialogIsRenamedInTheGroups) {
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Sales")));
    w.GetCurACDGroup()->que->que_msgs->GetItem(1)->message_ = QStringLiteral("*ACD*hold_music.wav");
    w.SelectRow(Find(w, QStringLiteral("Support")));
    w.GetCurACDGroup()->que->leaving_que_phrase = QStringLiteral("*ACD*Hold_Music.wav");
    w.UpdateControls();
    w.SetIsModified(true);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  qtvcl::DialogRunner::SetHeadless(false);
  struct Restore {
    bool on;
    ~Restore() { qtvcl::DialogRunner::SetHeadless(on); }
  } restore{headless};
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgQueConfig);
  if (!w.cbEnable[0]->isChecked()) Click(w.cbEnable[0]);
  ASSERT_TRUE(w.btPhrase[0]->isEnabled());
  bool renamed = false, refusedAsked = false, keptOld = false;
  QString refusal;
  w.OnShowPromptDialog = [&](TfrmEditMessage& dialog) {
    QTimer::singleShot(0, &dialog, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* files = qobject_cast<TfrmMsgList*>(top); files && files->isVisible()) {
          auto rename = [files] {
            ClickFileRow(files, QStringLiteral("hold_music.wav"));
            qtvcl::DialogRunner::PushScript([](QDialog* d) {
              auto* name = qobject_cast<TfrmDialogName*>(d);
              if (!name) return int(mrCancel);
              name->edDialogName->selectAll();
              QTest::keyClicks(name->edDialogName, QStringLiteral("hold_tune"));
              QTest::mouseClick(name->OKBtn, Qt::LeftButton);
              return name->result();
            });
            QTest::mouseClick(files->btRename, Qt::LeftButton);
            return qtvcl::DialogRunner::PendingAnswers() == 0;
          };
          // The data manager refuses the stored groups' new references: the file keeps its name.
          system->sim->model().dm_fail_after.store(0);
          system->sim->model().dm_fail_code.store(std::int32_t(UnknownDBError));
          refusedAsked = rename();
          system->sim->model().dm_fail_code.store(0);
          refusal = LastMessage();
          keptOld = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER).contains(QStringLiteral("hold_music.wav"));
          renamed = rename();
          files->btClose->click();
        }
    });
    QTest::mouseClick(dialog.btOpenFile, Qt::LeftButton);
    return 0;
  };
  QTest::mouseClick(w.btPhrase[0], Qt::LeftButton);
  ASSERT_TRUE(refusedAsked);
  EXPECT_TRUE(keptOld);
  // The refusal names the data manager's error.
  EXPECT_EQ(refusal.toStdString(), "This file is used in \"DB Error\" message and can not be renamed!");
  ASSERT_TRUE(renamed);
  const QStringList area = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER);
  ASSERT_TRUE(area.contains(QStringLiteral("hold_tune.wav"))) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(area.contains(QStringLiteral("hold_music.wav")));
  auto check = [](TfrmACDConfig& x) {
    const TACDGroup* sales = x.ACDConfig().GetACDGroupByServiceID(x.RowService(Find(x, QStringLiteral("Sales")))->PlanID);
    const TACDGroup* support = x.ACDConfig().GetACDGroupByServiceID(x.RowService(Find(x, QStringLiteral("Support")))->PlanID);
    EXPECT_EQ(sales->que->que_msgs->GetItem(1)->message_, QStringLiteral("*ACD*hold_tune.wav"));
    EXPECT_EQ(support->que->leaving_que_phrase, QStringLiteral("*ACD*hold_tune.wav"));
  };
  check(w);
  TfrmACDConfig second;
  check(second);
  w.SetIsModified(false);
}

// While one of these lives the window's message boxes are shown (UI-test mode off) and answered
// by the queued scripts; afterwards the UI-test mode answers again.
struct ShownBoxes {
  ShownBoxes() { utc_mode_reset(); }
  ~ShownBoxes() { CMN_Enforce_UTC_Mode(1); }
  ShownBoxes(const ShownBoxes&) = delete;
  ShownBoxes& operator=(const ShownBoxes&) = delete;
};

bool IsCentralUser(const TVelmUser* u) {
  const TVelmUserList* users = CentralLists().VelmUsers;
  for (int i = 0; users && i < users->Count(); ++i)
    if (users->VelmUsers(i) == u) return true;
  return false;
}

void ExpectMembersOnCentralUsers(TfrmACDConfig& w) {
  for (int i = 0; i < w.AgentAssignments().Count(); ++i)
    EXPECT_TRUE(IsCentralUser(w.AgentAssignments().Assignments(i)->User)) << "member " << i;
}

// Another administrator's change served while the delete question is open waits for the answer:
// the group asked about is deleted, then the change is merged into that unsaved deletion.
TEST_F(ACDConfigWindow, AnotherAdministratorsChangeDuringTheDeleteQuestionWaitsForTheAnswer) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 2);
  ASSERT_FALSE(w.IsModified());
  OtherAdminRename other;
  ShownBoxes shown;
  QString asked;
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other.notice), 0);
    return int(QMessageBox::Yes);
  });
  QTest::keyClick(w.GroupGrid, Qt::Key_Delete);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(asked, QStringLiteral("Delete group Support?"));
  EXPECT_EQ(Find(w, QStringLiteral("Support")), -1);
  QTRY_VERIFY(Find(w, QStringLiteral("Lobby")) >= 0);
  EXPECT_EQ(Find(w, QStringLiteral("Support")), -1);
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// Users read again while the 16-group question is open: the picked users are taken by their ids.
TEST_F(ACDConfigWindow, UsersReadAgainDuringTheSixteenGroupQuestionAreTakenByTheirIds) {
  TfrmACDConfig w;
  ShowActive(w);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  AddGroupOfKind(w, 0);
  ASSERT_GE(w.NonMemberCount(), 2);
  const DB_ID busy = w.NonMemberRow(0)->UserId, other = w.NonMemberRow(1)->UserId;
  auto rowOf = [&w](const DB_ID& id) {
    for (int r = 0; r < w.NonMemberCount(); ++r)
      if (w.NonMemberRow(r)->UserId.dbID == id.dbID && w.NonMemberRow(r)->UserId.boxID == id.boxID) return r;
    return -1;
  };
  while (w.AgentAssignments().GetAssignmentCountByUserID(busy) < 16) {
    w.AddGroup();
    w.AssignMembers({rowOf(busy)});
  }
  w.AddGroup();
  ClickCell(w.NonMembersGrid, rowOf(busy), 1);
  const int second = rowOf(other);
  QTest::mouseClick(w.NonMembersGrid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(w.NonMembersGrid, second, 1));
  ASSERT_EQ(SelectedRows(w.NonMembersGrid).size(), 2u);
  ShownBoxes shown;
  QString asked;
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    CentralLists().VelmUsers->Velm_GetUserList();  // as a change of custom fields does
    NotifyAllFormsSend(VELM_USER_LIST_UPDATED, 0, 0);
    return int(QMessageBox::Yes);
  });
  QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(asked, QStringLiteral("User should not be a member of more than 16 groups.\r\nAssign anyway?"));
  EXPECT_EQ(w.MemberCount(), 2);
  EXPECT_EQ(w.AgentAssignments().GetAssignmentCountByUserID(busy), 17);
  ExpectMembersOnCentralUsers(w);
  w.SetIsModified(false);
}

// Another administrator's change served while an entry phrase's Prompt dialog is open waits for
// it: the chosen prompt goes into the group, then the change is merged.
TEST_F(ACDConfigWindow, AnotherAdministratorsChangeDuringThePromptDialogWaitsForIt) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_FALSE(w.IsModified());
  OtherAdminRename other;
  w.OnShowPromptDialog = [&](TfrmEditMessage& dialog) {
    NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other.notice), 0);
    dialog.cbMessage->setCurrentIndex(dialog.cbMessage->findText(QStringLiteral("hold_music.wav")));
    return 1;
  };
  w.pcGroupDetails->setCurrentWidget(w.pgQueConfig);
  if (!w.cbCustomPhrase->isChecked()) Click(w.cbCustomPhrase);
  ASSERT_TRUE(w.btCustomPhrase1->isEnabled());
  QTest::mouseClick(w.btCustomPhrase1, Qt::LeftButton);
  QTRY_VERIFY(Find(w, QStringLiteral("Lobby")) >= 0);
  ASSERT_NE(w.GetCurACDGroup(), nullptr);
  EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Sales"));
  EXPECT_EQ(w.GetCurACDGroup()->que->enter_que_phrase, QStringLiteral("*ACD*hold_music.wav"));
  EXPECT_EQ(w.edCustomPhrase1->text(), QStringLiteral("hold_music.wav"));
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// Users read again while a queue message's Prompt dialog is open: the change notice is not lost,
// the members follow the users read now.
TEST_F(ACDConfigWindow, UsersReadAgainDuringAQueueMessagesPromptDialogAreFollowedByTheMembers) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_GT(w.MemberCount(), 0);
  TAdminUINotification notice{};
  std::remove_pointer_t<decltype(notice.del_Users.List.val)> changed{};
  changed.boxID = w.MemberRow(0)->User_ID.boxID;
  changed.dbID = w.MemberRow(0)->User_ID.dbID;
  notice.del_Users.List.len = 1;
  notice.del_Users.List.val = &changed;
  w.OnShowPromptDialog = [&](TfrmEditMessage&) {
    CentralLists().VelmUsers->Velm_GetUserList();
    NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&notice), 0);
    return 0;
  };
  w.pcGroupDetails->setCurrentWidget(w.pgQueConfig);
  if (!w.cbEnable[0]->isChecked()) Click(w.cbEnable[0]);
  ASSERT_TRUE(w.btPhrase[0]->isEnabled());
  QTest::mouseClick(w.btPhrase[0], Qt::LeftButton);
  ExpectMembersOnCentralUsers(w);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  QCoreApplication::processEvents();
  ExpectMembersOnCentralUsers(w);
  w.SetIsModified(false);
}

// A reconnect whose read of the services fails (the library drops the connection on the error
// reply) leaves no member on a user that was read before.
TEST_F(ACDConfigWindow, AReconnectWhoseReadFailsLeavesTheMembersOnTheUsersReadNow) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_GT(w.MemberCount(), 0);
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  system->sim->model().add_fault({IPC_DBMgr::Admin::call_GetSystemServiceList, SF_ERROR_REPLY, 3});
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  system->sim->model().clear_faults();
  ExpectMembersOnCentralUsers(w);
  ASSERT_GT(w.MemberCount(), 0);
  // The member grid paints its rows.
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  w.MembersGrid->viewport()->repaint();
  EXPECT_FALSE(w.MemberRow(0)->GetFormattedName().isEmpty());
}

// Opened from the main window's menu at the main window's default size, the window lies inside
// the frame's work area with its title bar, Apply and Close in view; the pages scroll instead.
TEST_F(ACDConfigWindow, OpenedFromTheMenuAtTheDefaultSizeItFitsTheWorkAreaWithItsButtonsInView) {
  qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmACDConfig"));
  // The program registers its windows with its areas; this binary links the area's window only.
  if (!TWindowRegistry::IsRegistered(QStringLiteral("TfrmACDConfig")))
    TWindowRegistry::Register(QStringLiteral("TfrmACDConfig"), [](QWidget*) { return new TfrmACDConfig; });
  Globals().VelmConnected = true;
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The default size, or less on a smaller screen.
  ASSERT_LE(form.width(), 1024);
  ASSERT_LE(form.height(), 700);
  form.EnableActions();
  QAction* open = form.Action(QStringLiteral("aACDConfig"));
  ASSERT_TRUE(open && open->isEnabled());
  open->trigger();
  auto* w = qobject_cast<TfrmACDConfig*>(qtvcl::MdiFrame::Find("TfrmACDConfig"));
  ASSERT_NE(w, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  QTRY_VERIFY(w->isVisible());
  QWidget* area = form.Frame()->viewport();
  const QRect work = area->rect();
  auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
  EXPECT_TRUE(work.contains(sub->geometry())) << text(sub->geometry()) << " in " << text(work);
  // The title bar is the frame's part above the form.
  EXPECT_GE(sub->geometry().top(), 0);
  EXPECT_GT(w->mapTo(sub, QPoint(0, 0)).y(), 0);
  for (QPushButton* b : {w->btApply, w->btCancel}) {
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    const QRect r(b->mapTo(area, QPoint(0, 0)), b->size());
    EXPECT_TRUE(work.contains(r)) << b->objectName().toStdString() << " at " << text(r) << " in " << text(work);
    EXPECT_TRUE(QRect(QPoint(0, 0), sub->size()).contains(QRect(b->mapTo(sub, QPoint(0, 0)), b->size())));
  }
  // The group list and the pages keep their size and scroll.
  EXPECT_GE(w->scrContent->widget()->width(), TfrmACDConfig::kMinWidth - 40);
  QTRY_VERIFY(w->scrContent->horizontalScrollBar()->isVisible());
  EXPECT_GT(w->scrContent->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(w->btCancel->text(), QStringLiteral("&Close"));
  QTest::mouseClick(w->btCancel, Qt::LeftButton);
  QTRY_VERIFY(qtvcl::MdiFrame::Find("TfrmACDConfig") == nullptr);
}

// The connection comes back while the delete question is open: the restored connection frees the
// central users before the window hears of it, so the members let go of them at once; the full
// read waits for the answer.
TEST_F(ACDConfigWindow, AReconnectDuringTheDeleteQuestionLeavesNoMemberOnAFreedUser) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_GT(w.MemberCount(), 0);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  ShownBoxes shown;
  QString asked, shownName;
  int members = -1;
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    ClearGlobalClasses();
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
    for (int i = 0; i < w.AgentAssignments().Count(); ++i)
      EXPECT_EQ(w.AgentAssignments().Assignments(i)->User, nullptr) << "member " << i;
    // The member grid paints its rows while the question stays open.
    w.MembersGrid->viewport()->repaint();
    members = w.MemberCount();
    if (members > 0) shownName = w.MemberRow(0)->GetFormattedName();
    return int(QMessageBox::No);
  });
  QTest::keyClick(w.GroupGrid, Qt::Key_Delete);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(asked, QStringLiteral("Delete group Sales?"));
  ASSERT_GT(members, 0);
  EXPECT_EQ(shownName, QStringLiteral("No user reference"));
  // After the answer everything is read again.
  QTRY_VERIFY(w.MemberCount() > 0 && IsCentralUser(w.MemberRow(0)->User));
  ExpectMembersOnCentralUsers(w);
  EXPECT_NE(Find(w, QStringLiteral("Sales")), -1);
  EXPECT_FALSE(w.IsModified());
}

// No to "Discard Changes?", asked by Cancel or by closing, keeps the window open with its edits.
TEST_F(ACDConfigWindow, NoToDiscardChangesKeepsTheWindowAndItsEdits) {
  ShownBoxes shown;
  auto* w = new TfrmACDConfig;
  QPointer<TfrmACDConfig> alive(w);
  ShowActive(*w);
  const int rows = w->RowCount();
  const int row = AddGroupOfKind(*w, 1);
  TypeCell(w->GroupGrid, row, 2, "edGridEdit", QStringLiteral("Kept"));
  ASSERT_TRUE(w->IsModified());
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Cancel", [w] { QTest::mouseClick(w->btCancel, Qt::LeftButton); }},
      {"close", [w] { w->close(); }},
  };
  for (const auto& [way, leave] : ways) {
    SCOPED_TRACE(way);
    QString asked;
    qtvcl::DialogRunner::PushScript([&asked](QDialog* box) {
      asked = static_cast<QMessageBox*>(box)->text();
      return int(QMessageBox::No);
    });
    leave();
    ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_EQ(asked, QStringLiteral("Discard Changes?"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(w->RowCount(), rows + 1);
    EXPECT_GE(Find(*w, QStringLiteral("Kept")), 0);
    EXPECT_EQ(w->btCancel->text(), QStringLiteral("&Cancel"));
  }
  w->SetIsModified(false);
  delete w;
}

// The web-chat values a group stores as 0 show the window's defaults, and Apply stores what the
// spins show; the callback timeout takes typed digits only, and an empty one is stored as 10.
TEST_F(ACDConfigWindow, WebChatDefaultsAndTheCallbackTimeoutAsShownAndStored) {
  {
    TfrmACDConfig w;
    ShowActive(w);
    const int row = AddGroupOfKind(w, 3);
    TypeCell(w.GroupGrid, row, 2, "edGridEdit", QStringLiteral("Chats"));
    TypeCell(w.GroupGrid, row, 3, "edExt", QStringLiteral("731"));
    ClickCell(w.GroupGrid, row, 2);
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
    ASSERT_EQ(w.GroupGrid->Col(), 5);
    QTest::keyClick(w.GroupGrid, Qt::Key_Space);
    ASSERT_TRUE(w.RowService(row)->IsChat);
    // The record as the system may hold it: every web-chat duration 0.
    TACDGroup* g = w.GetCurACDGroup();
    g->webchat->general->inactive_sec = 0;
    g->webchat->handling->RNA_timeout = 0;
    g->webchat->handling->howlong_timeout = 0;
    g->webchat->handling->average = 0;
    g->webchat->handling->length = 0;
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    ClickCell(w.GroupGrid, row, 2);
    EXPECT_EQ(w.velmsedChatInactive->value(), 30);
    EXPECT_EQ(w.edChatNotificationTimeout->value(), 30);
    EXPECT_EQ(w.edChatQueTimeout->value(), 328);
    EXPECT_EQ(w.edAverageChatTime->value(), 30);
    EXPECT_EQ(w.edQueChatLength->value(), 10);
    // The chat actions that forward go to Sales.
    checks::Page(w, w.pgWebChat);
    w.pcWebChat->setCurrentWidget(w.pgWebChatHandling);
    for (TframeQueueAction* f : {w.busyChatActionFrame, w.agentsChatLoggedOutActionFrame, w.noAnswerChatActionFrame,
                                 w.groupRNAChatActionFrame, w.queueChatTimeoutActionFrame})
      if (f->edExt->isEnabled() && f->edExt->text().trimmed().isEmpty()) checks::Type(f->edExt, QStringLiteral("600"));
    // Letters typed into the callback timeout are dropped; emptied, it is stored as 10.
    checks::Page(w, w.pgQueConfig);
    if (!w.cbEnableCallback->isChecked()) Click(w.cbEnableCallback);
    ASSERT_TRUE(w.edCallbackTimeout->isEnabled());
    w.edCallbackTimeout->setFocus();
    QTest::keyClick(w.edCallbackTimeout, Qt::Key_End);
    while (!w.edCallbackTimeout->text().isEmpty()) QTest::keyClick(w.edCallbackTimeout, Qt::Key_Backspace);
    QTest::keyClicks(w.edCallbackTimeout, QStringLiteral("1x2 "));
    EXPECT_EQ(w.edCallbackTimeout->text(), QStringLiteral("12"));
    // Delete and Backspace as an X server sends them, with their control texts DEL and BS.
    const auto xKey = [edit = w.edCallbackTimeout](Qt::Key key, const char* text) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QLatin1String(text));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QLatin1String(text));
      QApplication::sendEvent(edit, &release);
    };
    QTest::keyClick(w.edCallbackTimeout, Qt::Key_Home);
    xKey(Qt::Key_Delete, "\x7f");
    EXPECT_EQ(w.edCallbackTimeout->text(), QStringLiteral("2"));
    QTest::keyClick(w.edCallbackTimeout, Qt::Key_End);
    xKey(Qt::Key_Backspace, "\b");
    EXPECT_TRUE(w.edCallbackTimeout->text().isEmpty());
    ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  TfrmACDConfig second;
  const TVelmSystemService* chats = second.RowService(Find(second, QStringLiteral("Chats")));
  ASSERT_NE(chats, nullptr);
  const TACDGroup* g = second.ACDConfig().GetACDGroupByServiceID(chats->PlanID);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->webchat->general->inactive_sec, 30);
  EXPECT_EQ(g->webchat->handling->RNA_timeout, 30);
  EXPECT_EQ(g->webchat->handling->howlong_timeout, 328);
  EXPECT_EQ(g->webchat->handling->average, 30);
  EXPECT_EQ(g->webchat->handling->length, 10);
  EXPECT_TRUE(g->qcb->enable);
  EXPECT_EQ(g->qcb->timeout, 10);
}

// The rules of the call-handling tab: a Hunt Group hides "All agents logged out" and disables
// both auto log-out boxes; "Add next member" on no answer disables the RNA log-out of any kind;
// forwarding all calls disables the other sections.
TEST_F(ACDConfigWindow, CallHandlingRulesFollowTheKindAndTheActions) {
  TfrmACDConfig w;
  ShowActive(w);
  const int hunt = AddGroupOfKind(w, 2);
  ClickCell(w.GroupGrid, hunt, 2);
  checks::Page(w, w.pgCallHandling);
  EXPECT_TRUE(w.velmdvdLoggedOut->isHidden());
  for (QCheckBox* b : {w.cbEnableRNA, w.chkLogoutAgent, w.chkDNDLogout, w.chkDNDLogoutAll})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  const int acd = AddGroupOfKind(w, 1);
  ClickCell(w.GroupGrid, acd, 2);
  checks::Page(w, w.pgCallHandling);
  EXPECT_FALSE(w.velmdvdLoggedOut->isHidden());
  EXPECT_TRUE(w.cbEnableRNA->isEnabled());
  EXPECT_TRUE(w.chkDNDLogout->isEnabled());
  checks::Pick(w.noAnswerActionFrame->cbAction, QStringLiteral("Add next member"));
  EXPECT_FALSE(w.cbEnableRNA->isEnabled());
  checks::Pick(w.noAnswerActionFrame->cbAction, QStringLiteral("Forward to group voice mail"));
  EXPECT_TRUE(w.cbEnableRNA->isEnabled());
  EXPECT_FALSE(w.chkLogoutAgent->isEnabled());
  Click(w.cbEnableRNA);
  EXPECT_TRUE(w.chkLogoutAgent->isEnabled());
  ASSERT_FALSE(w.cbEnableForward->isChecked());
  EXPECT_TRUE(w.busyActionFrame->isEnabled());
  Click(w.cbEnableForward);
  EXPECT_FALSE(w.busyActionFrame->isEnabled());
  EXPECT_TRUE(w.forwardAllCallsActionFrame->isEnabled());
  Click(w.cbEnableForward);
  EXPECT_TRUE(w.busyActionFrame->isEnabled());
  EXPECT_FALSE(w.forwardAllCallsActionFrame->isEnabled());
  w.SetIsModified(false);
}

// Leaving ICC for another kind asks first, with both kinds' names; No keeps the kind.
TEST_F(ACDConfigWindow, LeavingTheICCKindAsksWithBothNames) {
  ShownBoxes shown;
  TfrmACDConfig w;
  ShowActive(w);
  const int row = AddGroupOfKind(w, 3);
  ASSERT_EQ(w.RowService(row)->ServiceType, stAdvancedACD);
  QString asked;
  qtvcl::DialogRunner::PushScript([&asked](QDialog* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    return int(QMessageBox::No);
  });
  PickCell(w.GroupGrid, row, 1, "cbGridCombo", QStringLiteral("ACD"));
  EXPECT_EQ(asked, QStringLiteral("You are trying to change ICC (Integrated Contact Center)type to ACD\r\nYou will lose data "
                                  "for Inbound Call Center record!\r\n\r\nAre you sure?"));
  EXPECT_EQ(w.RowService(row)->ServiceType, stAdvancedACD);
  qtvcl::DialogRunner::PushAnswer(int(QMessageBox::Yes));
  PickCell(w.GroupGrid, row, 1, "cbGridCombo", QStringLiteral("ACD"));
  EXPECT_EQ(w.RowService(row)->ServiceType, stACD);
  EXPECT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgReturningCustomers)) == false);
  w.SetIsModified(false);
}

// A template edited through "Edit Templates..." of the window: a name in non-ASCII letters and a
// file chosen in the editor reach the system at Apply; opened again, the editor fetches the file
// from the system (the workstation's copy is gone) and shows its keys.
TEST_F(ACDConfigWindow, ATemplateEditedFromTheWindowReachesTheSystemAndComesBackFromIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("greeting.html"));
  QByteArray page;
  for (QChar c : QStringLiteral("<p>Hello <%=Caller%></p>")) page.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page);
  }
  const QString name = QStringLiteral("Begr\u00fc\u00dfung \u00e0 la caisse");
  auto typeChars = [](QWidget* w, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &release);
    }
  };
  {
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    checks::Page(w, w.pgGeneral);
    ASSERT_TRUE(w.btnEditTemplates->isEnabled());
    bool edited = false;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* list = qobject_cast<TfrmAgentScripts*>(d);
      EXPECT_NE(list, nullptr);
      if (!list) return int(mrCancel);
      EXPECT_EQ(list->lbTemplates->count(), 1);
      list->lbTemplates->setCurrentRow(0);
      qtvcl::DialogRunner::PushScript([&](QDialog* d2) {
        auto* e = qobject_cast<TfrmAgentScriptEdit*>(d2);
        EXPECT_NE(e, nullptr);
        if (!e) return int(mrCancel);
        e->edName->setFocus();
        QTest::keyClick(e->edName, Qt::Key_A, Qt::ControlModifier);
        typeChars(e->edName, name);
        qtvcl::DialogRunner::PushScript([file](QDialog* files) {
          if (auto* f = qobject_cast<QFileDialog*>(files)) f->selectFile(file);
          return int(QDialog::Accepted);
        });
        QTest::mouseClick(e->btChangePath, Qt::LeftButton);
        QTest::mouseClick(e->btOK, Qt::LeftButton);
        edited = e->result() == mrOk;
        return e->result();
      });
      QTest::mouseClick(list->btEdit, Qt::LeftButton);
      QTest::mouseClick(list->btOK, Qt::LeftButton);
      return list->result();
    });
    QTest::mouseClick(w.btnEditTemplates, Qt::LeftButton);
    ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    ASSERT_TRUE(edited) << LastMessage().toStdString();
    ASSERT_TRUE(w.IsModified());
    ASSERT_TRUE(w.btApply->isEnabled()) << w.lblWarningInformation->text().toStdString();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    ASSERT_FALSE(w.IsModified()) << LastMessage().toStdString();
  }
  // The system holds the file under the template's id, and the name as typed.
  {
    QFile stored(QString::fromStdString(system->sim->files().area_folder(Sim_Files::kFileManager, 33)) +
                 QStringLiteral("/1/greeting.html"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
    EXPECT_EQ(stored.readAll(), page);
  }
  ASSERT_TRUE(QFile::remove(file));
  TfrmACDConfig w;
  ShowActive(w);
  const KDB_Acd::TScriptTemplate* t = w.ACDConfig().GetAgentScriptTemplateById(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, name);
  EXPECT_EQ(t->version, 2);
  QString status, title;
  QStringList keys;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* list = qobject_cast<TfrmAgentScripts*>(d);
    if (!list) return int(mrCancel);
    EXPECT_EQ(list->lbTemplates->item(0)->text(), name);
    list->lbTemplates->setCurrentRow(0);
    qtvcl::DialogRunner::PushScript([&](QDialog* d2) {
      auto* e = qobject_cast<TfrmAgentScriptEdit*>(d2);
      if (!e) return int(mrCancel);
      status = e->ScriptStatusLabel->text();
      title = e->windowTitle();
      for (int r = 0; r < e->pvgKeys->DataRowCount(); ++r) keys << e->pvgKeys->Cells(0, r).toString();
      return int(mrCancel);
    });
    QTest::mouseClick(list->btEdit, Qt::LeftButton);
    QTest::mouseClick(list->btCancel, Qt::LeftButton);
    return list->result();
  });
  checks::Page(w, w.pgGeneral);
  QTest::mouseClick(w.btnEditTemplates, Qt::LeftButton);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(status, QStringLiteral("Script is uploaded to Velm"));
  EXPECT_EQ(title, QStringLiteral("Template : ") + name);
  EXPECT_EQ(keys, QStringList{QStringLiteral("Caller")});
  EXPECT_FALSE(w.IsModified());
}

// A priority typed into a member's cell outside 1 to 4 is refused with its message; the member
// keeps the priority it had.
TEST_F(ACDConfigWindow, APriorityTypedOutsideOneToFourIsRefused) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  w.pcGroupDetails->setCurrentWidget(w.pgACDMembers);
  ASSERT_GT(w.MemberCount(), 0);
  const TAgentAssignment* member = w.MemberRow(0);
  const int before = member->Priority;
  const int shown = int(SuppressedMessages().size());
  auto* e = OpenCellEditor<QLineEdit>(w.MembersGrid, 0, 2, "edPriorityEd");
  ASSERT_NE(e, nullptr);
  TypeIntoCell(e, QStringLiteral("5"));
  ASSERT_EQ(int(SuppressedMessages().size()), shown + 1);
  EXPECT_EQ(LastMessage(), QStringLiteral("Priority value must be within 1-4 range."));
  EXPECT_EQ(member->Priority, before);
  w.SetIsModified(false);
}

// The two small models record no calls by themselves: the automatic recording and its pause stay
// disabled for the supervisor too; other models enable them.
class ACDConfigWindowOnSmallModel : public ACDConfigWindow, public ::testing::WithParamInterface<int> {
protected:
  int SystemType() const override { return GetParam(); }
};

TEST_P(ACDConfigWindowOnSmallModel, AutomaticRecordingFollowsTheModel) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  const bool small = GetParam() == 3 || GetParam() == 6;
  EXPECT_EQ(w.cbAutomaticRecording->isEnabled(), !small);
  if (!small && !w.cbAutomaticRecording->isChecked()) {
    EXPECT_FALSE(w.cbAllowPause->isEnabled());
    w.pcGroupDetails->setCurrentWidget(w.pgVoiceRecord);
    Click(w.cbAutomaticRecording);
  }
  EXPECT_EQ(w.cbAllowPause->isEnabled(), !small);
  w.SetIsModified(false);
}

INSTANTIATE_TEST_SUITE_P(Models, ACDConfigWindowOnSmallModel, ::testing::Values(1, 3, 6));

// The warning line under the window explains the selected group's conflict and goes with a
// click on a group without one.
TEST_F(ACDConfigWindow, TheWarningLineFollowsTheSelectedGroup) {
  TfrmACDConfig w;
  ShowActive(w);
  const int sales = Find(w, QStringLiteral("Sales")), support = Find(w, QStringLiteral("Support"));
  const int reception = Find(w, QStringLiteral("Reception"));
  TypeIntoCell(OpenCellEditor<QLineEdit>(w.GroupGrid, support, 3, "edExt"), w.RowService(sales)->Extension);
  ClickCell(w.GroupGrid, reception, 2);
  EXPECT_TRUE(w.pnlWarningInformation->isHidden());
  ClickCell(w.GroupGrid, support, 2);
  EXPECT_FALSE(w.pnlWarningInformation->isHidden());
  EXPECT_TRUE(w.lblWarningInformation->text().contains(QStringLiteral("\"Sales\""))) << w.lblWarningInformation->text().toStdString();
  EXPECT_FALSE(w.lblWarningInformation->text().contains(QStringLiteral("%s")));
  EXPECT_FALSE(w.imgWarningInformation->pixmap().isNull());
  ClickCell(w.GroupGrid, reception, 2);
  EXPECT_TRUE(w.pnlWarningInformation->isHidden());
  w.SetIsModified(false);
}

// Typing a name into the group list's cell marks the window modified before the cell takes it.
TEST_F(ACDConfigWindow, TypingAGroupsNameMarksTheWindowModified) {
  TfrmACDConfig w;
  ShowActive(w);
  ASSERT_FALSE(w.btApply->isEnabled());
  auto* e = OpenCellEditor<QLineEdit>(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2, "edGridEdit");
  ASSERT_NE(e, nullptr);
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClicks(e, QStringLiteral("x"));
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btApply->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
  // A name of 40 characters is kept as its first 31.
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, QString(40, QLatin1Char('n')));
  QTest::keyClick(e, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.GetCurSysService()->PlanName, QString(31, QLatin1Char('n')));
  w.SetIsModified(false);
}

// ---- the member order, the group list's rights, prompt files and notifications -----------------

// Looks at the next modal dialog of that class once its modal loop runs, then closes it.
template <class T>
class OnNextModal {
public:
  explicit OnNextModal(std::function<void(T*)> look) {
    QObject::connect(&FPoll, &QTimer::timeout, [this, look] {
      auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      FPoll.stop();
      ++Seen;
      look(d);
      if (d->isVisible()) d->reject();
    });
    FPoll.start(0);
  }
  int Seen = 0;

private:
  QTimer FPoll;  // polls until the dialog runs: no waiting on time
};

// Up from the pop-up on the second of two members of priority 1: the moved one gets 0, the other 2.
TEST_F(ACDConfigWindow, UpOnTwoMembersOfOnePriorityGivesZeroAndTwo) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgACDMembers);
  while (w.MemberCount() < 2) {
    ClickCell(w.NonMembersGrid, 0, 1);
    QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  }
  for (int r = 0; r < 2; ++r) {
    auto* e = OpenCellEditor<QLineEdit>(w.MembersGrid, r, 2, "edPriorityEd");
    ASSERT_NE(e, nullptr);
    TypeIntoCell(e, QStringLiteral("1"));
  }
  QCoreApplication::processEvents();  // the posted re-sort
  ASSERT_EQ(w.MemberRow(0)->Priority, 1);
  ASSERT_EQ(w.MemberRow(1)->Priority, 1);
  TAgentAssignment* moved = w.MemberRow(1);
  TAgentAssignment* other = w.MemberRow(0);
  ClickCell(w.MembersGrid, 1, 1);
  const QPoint at = CellCenter(w.MembersGrid, 1, 1);
  EXPECT_TRUE(PopUpAndPick(w.MembersGrid->viewport(), at, QStringLiteral("Up")).contains(QStringLiteral("Up")));
  EXPECT_EQ(moved->Priority, 0);
  EXPECT_EQ(other->Priority, 2);
  EXPECT_TRUE(moved->IsModified);
  EXPECT_TRUE(other->IsModified);
  EXPECT_EQ(w.MemberRow(0), moved);
  EXPECT_EQ(w.MembersGrid->DataRow(), 0);
  EXPECT_EQ(CellText(w.MembersGrid, 0, 2), QStringLiteral("0"));
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// The user of the administrator's login lists the group in his "CallGroup" field.
void ListAdminsUserIn(const QString& group) {
  ASSERT_NE(CentralLists().CustomPropNames->AddProperty(QStringLiteral("CallGroup"), true), nullptr);
  TVelmCustomProperties props;
  CentralLists().CustomPropNames->Clone(props);
  TVelmUserList work;
  CentralLists().VelmUsers->Clone(work);
  work.SetLinkedCustomProps(&props);
  ASSERT_GT(work.Count(), 0);
  TVelmUser* u = work.VelmUsers(0);
  u->Login = QStringLiteral("admin");
  u->SetCustomFieldByName(QStringLiteral("CallGroup"), group);
  u->SetInternalObjectState(iosModified);
  TUserEditConflicts conflicts;
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts)) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
}

QStringList GroupNames(TfrmACDConfig& w) {
  QStringList out;
  for (int r = 0; r < w.RowCount(); ++r) out << w.RowService(r)->PlanName;
  return out;
}

// Without the view right the list holds only the groups the administrator's own user lists; with
// it, every group.
TEST_F(ACDConfigWindow, WithoutTheViewRightOnlyTheGroupsTheAdministratorsUserListsAreShown) {
  ListAdminsUserIn(QStringLiteral("Support"));
  AdminRights rights;
  struct Case {
    AdminAccessType full;
    QStringList shown;
  };
  for (const Case& c : {Case{aatNo, {QStringLiteral("Support")}},
                        Case{aatView, {QStringLiteral("Reception"), QStringLiteral("Sales"), QStringLiteral("Support")}}}) {
    SCOPED_TRACE(int(c.full));
    rights.Set(c.full, aatNo);
    TfrmACDConfig w;
    ShowActive(w);
    QStringList names = GroupNames(w);
    names.sort();
    EXPECT_EQ(names, c.shown);
    ASSERT_GE(GroupRow(w), 0);
  }
}

// The rules' editor is titled with the group's name, " (Read Only)" for who may not change groups.
TEST_F(ACDConfigWindow, TheNotificationRulesEditorNamesTheGroupAndSaysWhenItIsReadOnly) {
  AdminRights rights;
  struct Case {
    AdminAccessType full;
    const char* title;
  };
  for (const Case& c : {Case{aatYes, "Notification Rules (Sales)"}, Case{aatView, "Notification Rules (Sales) (Read Only)"}}) {
    SCOPED_TRACE(c.title);
    rights.Set(c.full, aatYes);
    TfrmACDConfig w;
    ShowActive(w);
    const int sales = Find(w, QStringLiteral("Sales"));
    ClickCell(w.GroupGrid, sales, 2);
    QString title;
    OnNextModal<QDialog> editor([&title](QDialog* d) { title = d->windowTitle(); });
    const QPoint at = CellCenter(w.GroupGrid, sales, 2);
    PopUpAndPick(w.GroupGrid->viewport(), at, QStringLiteral("Notification Rules"));
    QTRY_COMPARE(editor.Seen, 1);
    EXPECT_EQ(title, QLatin1String(c.title));
  }
}

// A prompt file that a second group plays on leaving the queue is kept by "Message Files", which
// says where it is used; one no group plays goes.
TEST_F(ACDConfigWindow, AFileASecondGroupPlaysOnLeavingTheQueueIsKeptByTheFileWindow) {
  {
    TfrmACDConfig w;
    w.SelectRow(Find(w, QStringLiteral("Support")));
    w.GetCurACDGroup()->que->leaving_que_phrase = QStringLiteral("*ACD*Thank_You.wav");
    w.UpdateControls();
    w.SetIsModified(true);
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  }
  auto area = [] { return WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER); };
  ASSERT_TRUE(area().contains(QStringLiteral("thank_you.wav")));
  ASSERT_TRUE(area().contains(QStringLiteral("hold_music.wav")));
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  qtvcl::DialogRunner::SetHeadless(false);  // the file window runs
  struct Restore {
    bool on;
    ~Restore() { qtvcl::DialogRunner::SetHeadless(on); }
  } restore{headless};
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgQueConfig);
  if (!w.cbCustomPhrase->isChecked()) Click(w.cbCustomPhrase);
  ASSERT_TRUE(w.btCustomPhrase1->isEnabled());
  QStringList refused;
  OnNextModal<TfrmEditMessage> prompt([&refused](TfrmEditMessage* dialog) {
    OnNextModal<TfrmMsgList> files([&refused](TfrmMsgList* list) {
      for (const char* name : {"thank_you.wav", "hold_music.wav"}) {
        const int before = int(SuppressedMessages().size());
        ClickFileRow(list, QLatin1String(name));
        QTest::mouseClick(list->btDelete, Qt::LeftButton);
        for (const QString& m : SuppressedMessages().mid(before))
          if (m.startsWith(QLatin1String("This file"))) refused << m;
      }
    });
    QTest::mouseClick(dialog->btOpenFile, Qt::LeftButton);
    EXPECT_EQ(files.Seen, 1);
  });
  QTest::mouseClick(w.btCustomPhrase1, Qt::LeftButton);
  EXPECT_EQ(prompt.Seen, 1);
  EXPECT_EQ(refused, QStringList{QStringLiteral("This file is used in \"On Leaving Queue\" message and can not be deleted!")});
  EXPECT_TRUE(area().contains(QStringLiteral("thank_you.wav")));
  EXPECT_FALSE(area().contains(QStringLiteral("hold_music.wav")));
  w.SetIsModified(false);
}

// The "..." of an entry phrase opens the prompt dialog on the kind its reference names: a system
// prompt for "*SYSAA*", local files with nothing chosen for an empty reference.
TEST_F(ACDConfigWindow, ThePromptDialogOpensOnTheKindOfTheEntryPhrasesReference) {
  struct Case {
    const char* reference;
    TMsgType kind;
    bool chosen;
  };
  for (const Case& c : {Case{"*SYSAA*welcome.wav", msgSystem, true}, Case{"", msgLocalFile, false}}) {
    SCOPED_TRACE(c.reference);
    {
      TfrmACDConfig w;
      w.SelectRow(Find(w, QStringLiteral("Sales")));
      w.GetCurACDGroup()->que->enter_que_phrase = QLatin1String(c.reference);
      w.UpdateControls();
      w.SetIsModified(true);
      ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
    }
    TfrmACDConfig w;
    ShowActive(w);
    ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
    checks::Page(w, w.pgQueConfig);
    if (!w.cbCustomPhrase->isChecked()) Click(w.cbCustomPhrase);
    const bool modified = w.IsModified();  // the box just ticked
    TMsgType kind = msgUndefined;
    QString shown;
    bool file = false;
    OnNextModal<TfrmEditMessage> prompt([&](TfrmEditMessage* d) {
      kind = d->GetMsgType();
      file = d->rbFile->isChecked();
      shown = d->cbType->currentText();
    });
    QTest::mouseClick(w.btCustomPhrase1, Qt::LeftButton);
    ASSERT_EQ(prompt.Seen, 1);
    EXPECT_EQ(kind, c.kind) << shown.toStdString();
    EXPECT_TRUE(file);
    // Cancelled: the reference stays.
    EXPECT_EQ(w.GetCurACDGroup()->que->enter_que_phrase, QLatin1String(c.reference));
    EXPECT_EQ(w.IsModified(), modified);
    w.SetIsModified(false);
  }
}

// Another administrator renames a group on the system (no notice of it reaches this window).
void RenameStored(const QString& from, int kind, const QString& to) {
  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  TVelmSystemService* s = stored.GetTypedServiceByName(from, SystemServiceType(kind));
  ASSERT_NE(s, nullptr) << from.toStdString();
  s->PlanName = to;
  std::vector<SystemService> records(size_t(stored.Count()));
  for (int i = 0; i < stored.Count(); ++i) stored.SystemServices(i)->InitStructure(records[size_t(i)]);
  SystemServiceList list;
  list.List.len = xrpc_uint32_t(records.size());
  list.List.val = records.data();
  SetSystemServiceList(list);
  for (SystemService& r : records) TVelmSystemService::FreeStructure(r);
}

// After a reconnect the row of the same index is selected, though another group stands there now.
TEST_F(ACDConfigWindow, AfterAReconnectTheRowOfTheSameIndexIsSelected) {
  ForgetWindowSettings forget;
  TfrmACDConfig w;
  ShowActive(w);
  ClickHeader(w.GroupGrid, 2);  // by name: Reception, Sales, Support
  ASSERT_EQ(GroupNames(w), (QStringList{QStringLiteral("Reception"), QStringLiteral("Sales"), QStringLiteral("Support")}));
  ClickCell(w.GroupGrid, 1, 2);
  ASSERT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Sales"));
  RenameStored(QStringLiteral("Reception"), stOperator, QStringLiteral("Zenith"));
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  ASSERT_EQ(GroupNames(w), (QStringList{QStringLiteral("Sales"), QStringLiteral("Support"), QStringLiteral("Zenith")}));
  EXPECT_EQ(GroupRow(w), 1);
  EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Support"));
  EXPECT_FALSE(w.IsModified());
}

// A new administrator login changes what may be done, and keeps the edits.
TEST_F(ACDConfigWindow, ANewLoginFollowsTheNewRightsAndKeepsTheEdits) {
  AdminRights rights;
  TfrmACDConfig w;
  ShowActive(w);
  TypeCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 3, "edExt", QStringLiteral("613"));
  ASSERT_TRUE(w.IsModified());
  ASSERT_TRUE(w.aAdd->isEnabled());
  rights.Set(aatView, aatNo);
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_FALSE(w.aAdd->isEnabled());
  EXPECT_FALSE(w.aDelete->isEnabled());
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(w.RowService(Find(w, QStringLiteral("Support")))->Extension, QStringLiteral("613"));
  rights.Set(aatYes, aatYes);
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.aAdd->isEnabled());
  w.SetIsModified(false);
}

// A change notice about devices only changes nothing in the window.
TEST_F(ACDConfigWindow, ANoticeAboutDevicesOnlyChangesNothing) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgACDMembers);
  ClickCell(w.NonMembersGrid, 0, 1);
  QTest::mouseClick(w.btAddAgent, Qt::LeftButton);
  ASSERT_TRUE(w.HasMemberEdits());
  const int members = w.MemberCount();
  const QStringList names = GroupNames(w);
  const int before = int(SuppressedMessages().size());
  std::remove_pointer_t<decltype(TAdminUINotification::del_ResidentDevices.List.val)> device{};
  TAdminUINotification notice{};
  notice.del_ResidentDevices.List.len = 1;
  notice.del_ResidentDevices.List.val = &device;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&notice), 0);
  EXPECT_EQ(int(SuppressedMessages().size()), before);
  EXPECT_EQ(GroupNames(w), names);
  EXPECT_EQ(w.GetCurSysService()->PlanName, QStringLiteral("Sales"));
  EXPECT_TRUE(w.HasMemberEdits());
  EXPECT_EQ(w.MemberCount(), members);
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// A user deleted in another window leaves the member list at once; the other edits stay.
TEST_F(ACDConfigWindow, AMemberWhoseUserIsDeletedElsewhereLeaves) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgACDMembers);
  ASSERT_GT(w.MemberCount(), 0);
  const int members = w.MemberCount();
  const DB_ID gone = w.MemberRow(0)->User_ID;
  TypeCell(w.GroupGrid, Find(w, QStringLiteral("Support")), 3, "edExt", QStringLiteral("614"));
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  {
    TVelmUserList work;
    CentralLists().VelmUsers->Clone(work);
    TVelmUser* u = work.GetVelmUserByUserId(gone);
    ASSERT_NE(u, nullptr);
    u->SetInternalObjectState(iosDeleted);
    TUserEditConflicts conflicts;
    ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts)) << LastMessage().toStdString();
  }
  QTRY_COMPARE(w.MemberCount(), members - 1);
  const auto same = [&gone](const DB_ID& id) { return id.boxID == gone.boxID && id.dbID == gone.dbID; };
  for (int i = 0; i < w.AgentAssignments().Count(); ++i)
    EXPECT_FALSE(same(w.AgentAssignments().Assignments(i)->User_ID)) << "assignment " << i;
  ExpectMembersOnCentralUsers(w);
  w.MembersGrid->viewport()->repaint();
  EXPECT_EQ(w.RowService(Find(w, QStringLiteral("Support")))->Extension, QStringLiteral("614"));
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// The chat handling page: "Forward all chats" enables its own frame and disables the other
// sections; otherwise the chat "all call groups" box follows the chat RNA log-out box.
TEST_F(ACDConfigWindow, ChatHandlingRulesFollowTheForwardAndTheRNABoxes) {
  TfrmACDConfig w;
  ShowActive(w);
  const int row = AddGroupOfKind(w, 3);
  ClickCell(w.GroupGrid, row, 2);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
  ASSERT_EQ(w.GroupGrid->Col(), 5);
  QTest::keyClick(w.GroupGrid, Qt::Key_Space);
  ASSERT_TRUE(w.RowService(row)->IsChat);
  checks::Page(w, w.pgWebChat);
  w.pcWebChat->setCurrentWidget(w.pgWebChatHandling);
  ASSERT_FALSE(w.cbChatEnableForward->isChecked());
  EXPECT_FALSE(w.forwardAllChatsActionFrame->isEnabled());
  EXPECT_TRUE(w.busyChatActionFrame->isEnabled());
  EXPECT_TRUE(w.chkChatRNALogout->isEnabled());
  EXPECT_EQ(w.chkChatRNALogoutAll->isEnabled(), w.chkChatRNALogout->isChecked());
  for (int i = 0; i < 2; ++i) {
    Click(w.chkChatRNALogout);
    EXPECT_EQ(w.chkChatRNALogoutAll->isEnabled(), w.chkChatRNALogout->isChecked());
  }
  if (!w.chkChatRNALogout->isChecked()) Click(w.chkChatRNALogout);
  ASSERT_TRUE(w.chkChatRNALogoutAll->isEnabled());
  Click(w.cbChatEnableForward);
  EXPECT_TRUE(w.forwardAllChatsActionFrame->isEnabled());
  for (QWidget* c : std::initializer_list<QWidget*>{w.busyChatActionFrame, w.agentsChatLoggedOutActionFrame,
                                                    w.noAnswerChatActionFrame, w.groupRNAChatActionFrame,
                                                    w.queueChatTimeoutActionFrame, w.chkChatRNALogoutAll, w.edChatQueTimeout})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  Click(w.cbChatEnableForward);
  EXPECT_FALSE(w.forwardAllChatsActionFrame->isEnabled());
  EXPECT_TRUE(w.busyChatActionFrame->isEnabled());
  EXPECT_TRUE(w.chkChatRNALogoutAll->isEnabled());
  Click(w.chkChatRNALogout);
  EXPECT_FALSE(w.chkChatRNALogoutAll->isEnabled());
  w.SetIsModified(false);
}


// In call-group mode the file window's failures are told once and leave the list as the system
// holds it: a local copy that cannot take the new name after the system renamed the file, and a
// deletion the system refuses (the file stays listed and current).
TEST_F(ACDConfigWindow, TheFileWindowsCallGroupFailuresAreToldOnceAndTheListFollowsTheSystem) {
  auto area = [] { return WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER); };
  ASSERT_TRUE(area().contains(QStringLiteral("thank_you.wav")));
  ASSERT_TRUE(area().contains(QStringLiteral("hold_music.wav")));
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  qtvcl::DialogRunner::SetHeadless(false);  // the file window and its name dialog run
  SetIgnoreLostConnection(true);            // the library drops the session on a refusal
  struct Restore {
    bool on;
    ~Restore() {
      qtvcl::DialogRunner::SetHeadless(on);
      SetIgnoreLostConnection(false);
    }
  } restore{headless};
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgQueConfig);
  if (!w.cbCustomPhrase->isChecked()) Click(w.cbCustomPhrase);
  // The local copy cannot take the new name: a folder of that name stands in its way.
  ASSERT_TRUE(QDir().mkpath(w.PromptFolder() + QStringLiteral("moved.wav")));
  QStringList renamed, deleted, listed;
  bool renamedOnSystem = false, keptListed = false;
  OnNextModal<TfrmEditMessage> prompt([&](TfrmEditMessage* dialog) {
    OnNextModal<TfrmMsgList> files([&](TfrmMsgList* list) {
      int before = int(SuppressedMessages().size());
      ClickFileRow(list, QStringLiteral("thank_you.wav"));
      OnNextModal<TfrmDialogName> name([](TfrmDialogName* d) {
        d->edDialogName->selectAll();
        QTest::keyClicks(d->edDialogName, QStringLiteral("moved"));
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
      });
      QTest::mouseClick(list->btRename, Qt::LeftButton);
      EXPECT_EQ(name.Seen, 1);
      renamed = SuppressedMessages().mid(before);
      renamedOnSystem = area().contains(QStringLiteral("moved.wav")) && !area().contains(QStringLiteral("thank_you.wav"));
      for (int i = 0; i < list->lbLocalMsgList->count(); ++i) listed << list->lbLocalMsgList->item(i)->text();
      // The system refuses the deletion.
      ASSERT_TRUE(system->sim->configure("faults", "error:0x01010005=3"));  // Delete
      before = int(SuppressedMessages().size());
      ClickFileRow(list, QStringLiteral("hold_music.wav"));
      QTest::mouseClick(list->btDelete, Qt::LeftButton);  // the question is answered Yes
      ASSERT_TRUE(system->sim->configure("faults", ""));
      deleted = SuppressedMessages().mid(before);
      for (int i = 0; i < list->lbLocalMsgList->count(); ++i)
        keptListed = keptListed || list->lbLocalMsgList->item(i)->text().startsWith(QLatin1String("hold_music.wav"));
      ASSERT_NE(list->lbLocalMsgList->currentItem(), nullptr);
      EXPECT_TRUE(list->lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("hold_music.wav")));
    });
    QTest::mouseClick(dialog->btOpenFile, Qt::LeftButton);
    EXPECT_EQ(files.Seen, 1);
  });
  QTest::mouseClick(w.btCustomPhrase1, Qt::LeftButton);
  ASSERT_EQ(prompt.Seen, 1);
  EXPECT_EQ(renamed, QStringList{QStringLiteral("Could not rename file \"thank_you.wav\"\r\nMake sure source file exists and "
                                                "you have permissions to rename this file.")});
  EXPECT_TRUE(renamedOnSystem);
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const QString& t) { return t.startsWith(QLatin1String("moved.wav")); }))
      << listed.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(std::any_of(listed.begin(), listed.end(), [](const QString& t) { return t.startsWith(QLatin1String("thank_you.wav")); }))
      << listed.join(QLatin1Char('|')).toStdString();
  // The question only: the refusal drops the session, and a lost session is told by the
  // connection's own report (switched off here), not a second time by the file window.
  EXPECT_EQ(deleted, QStringList{QStringLiteral("You are about to delete physically the file \"hold_music.wav\"\r\nAre you sure?")});
  EXPECT_TRUE(keptListed);
  w.SetIsModified(false);
}


// "Message Files" in call-group mode: a file the system refuses to take is not listed; a deletion
// the system refuses is told once and the file stays.
TEST_F(ACDConfigWindow, TheFileWindowListsOnlyWhatTheSystemTookAndTellsARefusedDeletionOnce) {
  auto area = [] { return WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER); };
  ASSERT_TRUE(area().contains(QStringLiteral("hold_music.wav")));
  QTemporaryDir outside;
  const QString fresh = outside.filePath(QStringLiteral("fresh.wav"));
  {
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray wav("RIFF\x2C\x05\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\x08\x05\0\0", 44);
    wav.append(QByteArray(0x508, char(0x7F)));
    f.write(wav);
  }
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  qtvcl::DialogRunner::SetHeadless(false);  // the file window and its file dialog run
  struct Restore {
    bool on;
    Sim_Control& control;
    ~Restore() {
      qtvcl::DialogRunner::SetHeadless(on);
      control.erase("file_refuse:Write");
      control.erase("file_refuse:Delete");
    }
  } restore{headless, system->sim->control()};
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  checks::Page(w, w.pgQueConfig);
  if (!w.cbCustomPhrase->isChecked()) Click(w.cbCustomPhrase);
  QStringList added, deleted, listedAfterAdd;
  bool keptListed = false;
  OnNextModal<TfrmEditMessage> prompt([&](TfrmEditMessage* dialog) {
    OnNextModal<TfrmMsgList> files([&](TfrmMsgList* list) {
      // The system refuses the upload's first block.
      system->sim->control().set_number("file_refuse:Write", 0);
      int before = int(SuppressedMessages().size());
      OnNextModal<QFileDialog> pick([&](QFileDialog* d) {
        d->selectFile(fresh);
        static_cast<QDialog*>(d)->accept();
      });
      QTest::mouseClick(list->btAdd, Qt::LeftButton);
      EXPECT_EQ(pick.Seen, 1);
      system->sim->control().erase("file_refuse:Write");
      added = SuppressedMessages().mid(before);
      for (int i = 0; i < list->lbLocalMsgList->count(); ++i) listedAfterAdd << list->lbLocalMsgList->item(i)->text();
      // The system refuses the deletion (the session stays).
      ClickFileRow(list, QStringLiteral("hold_music.wav"));
      system->sim->control().set_number("file_refuse:Delete", 0);
      before = int(SuppressedMessages().size());
      QTest::mouseClick(list->btDelete, Qt::LeftButton);  // the question is answered Yes
      system->sim->control().erase("file_refuse:Delete");
      deleted = SuppressedMessages().mid(before);
      for (int i = 0; i < list->lbLocalMsgList->count(); ++i)
        keptListed = keptListed || list->lbLocalMsgList->item(i)->text().startsWith(QLatin1String("hold_music.wav"));
    });
    QTest::mouseClick(dialog->btOpenFile, Qt::LeftButton);
    EXPECT_EQ(files.Seen, 1);
  });
  QTest::mouseClick(w.btCustomPhrase1, Qt::LeftButton);
  ASSERT_EQ(prompt.Seen, 1);
  // The library's text with its place in the sources ("%s [%s :%d]").
  const auto libraryText = [](const QString& message) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(message) + QStringLiteral(" \\[[A-Za-z_]+\\.cpp :\\d+\\]$"));
  };
  ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(libraryText(QStringLiteral("unable to upload file fresh.wav")).match(added[0]).hasMatch()) << added[0].toStdString();
  EXPECT_FALSE(area().contains(QStringLiteral("fresh.wav")));
  EXPECT_FALSE(std::any_of(listedAfterAdd.begin(), listedAfterAdd.end(),
                           [](const QString& t) { return t.startsWith(QLatin1String("fresh.wav")); }))
      << listedAfterAdd.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(deleted.size(), 2) << deleted.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(deleted[0], QStringLiteral("You are about to delete physically the file \"hold_music.wav\"\r\nAre you sure?"));
  EXPECT_TRUE(libraryText(QStringLiteral("unable to delete file hold_music.wav")).match(deleted[1]).hasMatch())
      << deleted[1].toStdString();
  EXPECT_TRUE(keptListed);
  EXPECT_TRUE(area().contains(QStringLiteral("hold_music.wav")));
  w.SetIsModified(false);
}

// The reply-suggestion dialog writes into the group's record: a change of another administrator
// or a reconnect while it is open waits until it is closed, and then is taken in.
TEST_F(ACDConfigWindow, AChangeOrReconnectWhileTheReplySuggestionsAreOpenWaitsForThem) {
  struct Case {
    const char* what;
    bool reconnect;
    const char* renamed;  // the group's new name on the system
  };
  for (const Case& c : {Case{"another administrator's change", false, "Lobby"}, Case{"reconnect", true, "Helpdesk"}}) {
    SCOPED_TRACE(c.what);
    TfrmACDConfig w;
    ShowActive(w);
    const int row = AddGroupOfKind(w, 1);
    TypeCell(w.GroupGrid, row, 2, "edGridEdit", QStringLiteral("Chatters"));
    TypeCell(w.GroupGrid, row, 3, "edExt", QStringLiteral("708"));
    ClickCell(w.GroupGrid, row, 2);
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.GroupGrid, Qt::Key_Right);
    ASSERT_EQ(w.GroupGrid->Col(), 5);
    QTest::keyClick(w.GroupGrid, Qt::Key_Space);
    ASSERT_TRUE(w.RowService(row)->IsChat);
    checks::Page(w, w.pgWebChat);
    w.pcWebChat->setCurrentWidget(w.pgWebChatGenaral);
    std::unique_ptr<OtherAdminRename> other;
    if (c.reconnect) RenameStored(QStringLiteral("Support"), stHuntGroup, QLatin1String(c.renamed));
    else other = std::make_unique<OtherAdminRename>();
    const QString renamed = QLatin1String(c.renamed);
    bool held = false;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      if (!qobject_cast<TfrmWebChatAgentTemplates*>(d)) return int(mrCancel);
      if (c.reconnect) qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
      else NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other->notice), 0);
      QCoreApplication::processEvents();
      held = Find(w, renamed) < 0 && Find(w, QStringLiteral("Chatters")) >= 0;
      return int(mrOk);
    });
    QTest::mouseClick(w.btnReplySuggestions, Qt::LeftButton);
    ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_TRUE(held) << "nothing is read while the dialog is open";
    QTRY_VERIFY(Find(w, renamed) >= 0);
    // A reconnect reads everything again: the unsaved group goes; a merged change keeps it.
    EXPECT_EQ(Find(w, QStringLiteral("Chatters")) >= 0, !c.reconnect);
    EXPECT_EQ(w.IsModified(), !c.reconnect);
    ASSERT_NE(w.GetCurSysService(), nullptr);
    w.SetIsModified(false);
  }
}


// In a network group the failover node's "Default" item takes this system's own switch time-out
// and "None" no delay, both with the delay list disabled; another node enables it.
TEST_F(ACDConfigWindow, TheFailoverNodesDefaultAndNoneSetTheDelay) {
  RegisterConfigurationModules();  // as the program does at start-up
  InstallLibrarySystemControllerCalls();
  // The process's group view is shared by the tests that follow: this system leaves the group.
  struct LeaveGroup {
    ~LeaveGroup() {
      auto edit = TVelmGroupsAll::Create();
      edit->MakeNotAMmember();
      edit->Save();
      for (int i = 0; i < 500 && GlobalVelmGroup().MyRole() != 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      ResetGroupRoleCache();
    }
  } leave;
  {
    auto edit = TVelmGroupsAll::Create();
    edit->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("group-secret-215"), QStringLiteral("Head office"));
    edit->Group->AddMember(2, 2, QStringLiteral("127.0.0.178"), QStringLiteral("Branch"));
    edit->Local->my_failover = 2;
    edit->Local->my_failover_switch_timeout = 180;
    edit->Save();
  }
  QTRY_COMPARE(GlobalVelmGroup().Group->Members()->Count(), 2);
  ForgetWindowSettings forget;
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  ASSERT_TRUE(w.pcGroupDetails->isTabVisible(w.pcGroupDetails->indexOf(w.pgVelmGroup)));
  checks::Page(w, w.pgVelmGroup);
  if (!w.rbGroupGlobal->isChecked()) Click(w.rbGroupGlobal);
  ASSERT_TRUE(w.velmdvdRedundancy->isVisible());
  QStringList nodes;
  for (int i = 0; i < w.cbFailoverVelmnode->count(); ++i) nodes << w.cbFailoverVelmnode->itemText(i);
  ASSERT_EQ(nodes, (QStringList{QStringLiteral("Default (Branch)"), QStringLiteral("None"), QStringLiteral("Branch")}));
  struct Case {
    const char* node;
    int seconds;
    bool delayEnabled;
  };
  checks::Pick(w.cbFailoverVelmnode, QStringLiteral("Branch"));
  ASSERT_TRUE(w.cbFailoverDelay->isEnabled());
  checks::Pick(w.cbFailoverDelay, QStringLiteral("1 minute"));
  EXPECT_EQ(w.GetCurSysService()->FailoverTimeout, 60);
  // Picked from the open list with the mouse: the keys would pass the items between.
  const auto pick = [](QComboBox* combo, const QString& text) {
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QPoint p = list->visualRect(list->model()->index(at, 0)).center();
    QTest::mouseMove(list->viewport(), p);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTRY_VERIFY(!list->isVisible());
  };
  for (const Case& c : {Case{"None", 0, false}, Case{"Default (Branch)", 180, false}, Case{"Branch", 180, true}}) {
    SCOPED_TRACE(c.node);
    pick(w.cbFailoverVelmnode, QLatin1String(c.node));
    EXPECT_EQ(w.cbFailoverVelmnode->currentText(), QLatin1String(c.node));
    EXPECT_EQ(w.GetCurSysService()->FailoverTimeout, c.seconds);
    EXPECT_EQ(w.cbFailoverDelay->currentData().toInt(), c.seconds);
    EXPECT_EQ(w.cbFailoverDelay->isEnabled(), c.delayEnabled);
  }
  EXPECT_TRUE(w.IsModified());
  w.SetIsModified(false);
}

// Names outside the wrapper's command table answer -1 and press nothing: the form commands
// "DefaultButton" and "CancelButton" are not offered; a member row that is no number raises the
// conversion error.
TEST_F(ACDConfigWindow, TheTestWrapperAnswersUnknownCommandsWithMinusOne) {
  TfrmACDConfig w;
  ShowActive(w);
  ClickCell(w.GroupGrid, Find(w, QStringLiteral("Sales")), 2);
  RegisterCallGroupsWrappers();
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  for (const char* name : {"DefaultButton", "CancelButton", "PositionCheck", "ExpectedCheck", "apply", "NoSuchCommand"}) {
    TUTCRequest req;
    req.name = name;
    wrapper->SetParams(&req);
    EXPECT_EQ(wrapper->UTCCommand(), -1) << name;
    EXPECT_TRUE(w.isVisible()) << name;
  }
  TUTCRequest set;
  set.command = utc_set;
  set.name = "MemberList";
  set.p2 = "first";
  wrapper->SetParams(&set);
  EXPECT_THROW(wrapper->UTCSet(), std::invalid_argument);
}

TEST_F(ACDConfigWindow, Pictures) {
  ForgetWindowSettings::Clear();
  UsePictureLook();
  {
  TfrmACDConfig w;
  w.resize(1256, 660);
  w.SelectRow(Find(w, QStringLiteral("Sales")));
  ASSERT_TRUE(w.SetGroupCell(GroupRow(w), TfrmACDConfig::constColChat, QStringLiteral("True")));
  w.show();
  const char* const names[] = {"general", "members", "member-settings", "call-handling", "number-associations",
                               "queue-configuration", "call-recording", "velmnetwork", "web-chat", "returning-customers"};
  for (int i = 0; i < w.pcGroupDetails->count(); ++i) {
    if (!w.pcGroupDetails->isTabVisible(i)) continue;
    w.pcGroupDetails->setCurrentIndex(i);
    screenpicture::Settle(100);
    screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR),
                           QStringLiteral("operator-and-call-groups-%1").arg(QLatin1String(names[i])));
  }
  w.close();
  }
  // An ICC group in a network group: the location filters, the home columns and the service level.
  const NetworkGroupOfTwo group;
  const ForgetWindowSettings forget;
  TfrmACDConfig icc;
  icc.resize(1256, 660);
  icc.AddGroup();
  const int row = GroupRow(icc);
  ASSERT_TRUE(icc.SetGroupCell(row, TfrmACDConfig::constColType, QStringLiteral("ICC (Integrated Contact Center)")));
  ASSERT_TRUE(icc.SetGroupCell(row, TfrmACDConfig::constColName, QStringLiteral("Contact")));
  ASSERT_TRUE(icc.SetGroupCell(row, TfrmACDConfig::constColExt, QStringLiteral("705")));
  icc.cbStatAll->click();
  icc.show();
  icc.pcGroupDetails->setCurrentWidget(icc.pgGeneral);
  screenpicture::Settle(100);
  // Scrolled down to the service level.
  ASSERT_NE(icc.pgGeneral->findChild<QScrollArea*>(), nullptr);
  icc.pgGeneral->findChild<QScrollArea*>()->ensureWidgetVisible(icc.cbStatAll);
  screenpicture::Settle(100);
  screenpicture::Compare(icc.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("operator-and-call-groups-general-icc-network"));
  icc.pcGroupDetails->setCurrentWidget(icc.pgACDMembers);
  screenpicture::Settle(100);
  screenpicture::Compare(icc.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("operator-and-call-groups-members-network"));
  icc.SetIsModified(false);
  icc.close();
}

}  // namespace

// ---- "Call Attached Data" ----------------------------------------------------------------------

namespace {

void TypeCode(TfrmCADConfig& w, int row, int tag, const QString& text) {
  TypeCell(w.pvgCodes, row, tag, tag == TfrmCADConfig::TAG_CODE_VALUE ? "edCodeValue" : "edCodeDescription", text);
}

// A field's name typed and its type chosen.
void NameField(TfrmCADConfig& w, int row, const QString& name, const QString& type = QString()) {
  TypeCell(w.pvgFields, row, TfrmCADConfig::TAG_FIELDS_NAME, "edFieldName", name);
  if (!type.isEmpty()) PickCell(w.pvgFields, row, TfrmCADConfig::TAG_FIELDS_TYPE, "cbFieldType", type);
}

// A click that moves onto a check-box cell turns it.
void ToggleCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag) {
  ClickCell(g, dataRow, TfrmCADConfig::TAG_FIELDS_NAME);
  ClickCell(g, dataRow, tag);  // moving onto a check box turns it
  QCoreApplication::processEvents();
}

// The tool-bar button of an action, clicked.
void ClickAction(QWidget& w, QAction* a) {
  QWidget* button = nullptr;
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(a)) button = b;
  ASSERT_NE(button, nullptr) << a->text().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::processEvents();
}

// Answers the window's name questions from a queue; an empty queue cancels.
struct NameAnswers {
  QStringList answers;
  QStringList prompts;
  void attach(TfrmCADConfig& w) {
    w.OnInputName = [this](const QString& prompt, QString& value) {
      prompts << prompt + QLatin1Char('|') + value;
      if (answers.isEmpty()) return false;
      value = answers.takeFirst();
      return true;
    };
  }
};

using CADConfigWindow = ACDConfigWindow;

TEST_F(CADConfigWindow, ListsAndTemplatesAreCreatedStoredAndReadBack) {
  {
    TfrmCADConfig w;
    NameAnswers names;
    names.attach(w);
    ShowActive(w);
    EXPECT_FALSE(w.btnApply->isEnabled());
    w.pcCAD->setCurrentWidget(w.tsCodeList);
    names.answers = {QStringLiteral("Dispositions")};
    ClickAction(w, w.acAddList);
    ASSERT_NE(w.ShownCodeList(), nullptr);
    ClickAction(w, w.acAddCode);
    TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Sold"));
    TypeCode(w, 0, TfrmCADConfig::TAG_CODE_DESCR, QStringLiteral("Order taken"));
    ClickAction(w, w.acAddCode);
    TypeCode(w, 1, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Later"));
    EXPECT_EQ(CellText(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_DESCR), QStringLiteral("Order taken"));
    EXPECT_EQ(CellText(w.pvgCodes, 1, TfrmCADConfig::TAG_CODE_VALUE), QStringLiteral("Later"));
    w.pcCAD->setCurrentWidget(w.tsTemplates);
    names.answers = {QStringLiteral("Sales call")};
    ClickAction(w, w.acAddTemplate);
    ASSERT_NE(w.ShownTemplate(), nullptr);
    EXPECT_EQ(w.edTitle->text(), QStringLiteral("Sales call"));
    ClickAction(w, w.acAddField);
    NameField(w, 0, QStringLiteral("Outcome"), QStringLiteral("List: Dispositions"));
    PickCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIElDS_DEFAULT, "cbDefaultValue", QStringLiteral("Sold"));
    ToggleCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_MANDATORY);
    EXPECT_EQ(w.pvgFields->Cells(TfrmCADConfig::TAG_FIELDS_MANDATORY, 0), QVariant(true));
    ASSERT_TRUE(w.btnApply->isEnabled()) << LastMessage().toStdString();
    EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
    EXPECT_FALSE(w.SomethingChanged());
    EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  }
  TfrmCADConfig back;
  ASSERT_EQ(back.CodeLists().VisibleItemCount(), 1);
  back.SelectCodeList(0);
  ASSERT_EQ(back.ShownCodeList()->Count(), 2);
  EXPECT_EQ(back.ShownCodeList()->Items(0)->Code(), QStringLiteral("Sold"));
  EXPECT_EQ(back.ShownCodeList()->Items(0)->Description(), QStringLiteral("Order taken"));
  ASSERT_EQ(back.Templates().VisibleItemCount(), 1);
  back.SelectTemplate(0);
  ASSERT_EQ(back.ShownTemplate()->Count(), 1);
  const TCADTemplateField* f = back.ShownTemplate()->Items(0);
  EXPECT_EQ(f->Name(), QStringLiteral("Outcome"));
  EXPECT_EQ(f->FieldType(), CAD_FTYPE_CUSTOM_CODE_LIST);
  EXPECT_EQ(f->CustomCodeList(), back.ShownCodeList());
  EXPECT_EQ(f->DefaultValue(), QStringLiteral("Sold"));
  EXPECT_TRUE(f->IsMandatory());
  EXPECT_EQ(CellText(back.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_TYPE), QStringLiteral("List: Dispositions"));
}

// How a cell is painted: shaded (the window colour shaded by 30), hatched (lines darker than it).
struct CellLook {
  bool shaded = false, hatched = false;
};
CellLook LookOf(VelmGrid::TVedavoGrid* g, int dataRow, int tag) {
  QCoreApplication::processEvents();
  const QImage image = g->viewport()->grab().toImage();
  const QColor shade = ShadeColor(g->palette().color(QPalette::Window), 30);
  const QRect r = g->CellRect(g->Columns()->FindByTag(tag)->VisibleIndex(), g->DataRowToGridRow(dataRow)).adjusted(2, 2, -2, -2);
  int shaded = 0, lines = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      shaded += c == shade.rgb();
      lines += c == shade.darker(125).rgb();
    }
  return {shaded > r.width() * r.height() / 3, lines > 0};
}

TEST_F(CADConfigWindow, ReferencesAndNamesAreGuarded) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  ShowActive(w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  // Empty and duplicate names are asked again.
  names.answers = {QStringLiteral("  "), QStringLiteral("Reasons")};
  ClickAction(w, w.acAddList);
  EXPECT_TRUE(SuppressedMessages().contains(QStringLiteral("List Name cannot be empty.")));
  names.answers = {QStringLiteral("Reasons"), QStringLiteral("Topics")};
  ClickAction(w, w.acAddList);
  EXPECT_TRUE(SuppressedMessages().contains(QStringLiteral("List Name \"Reasons\" already exists. Try another one.")));
  EXPECT_EQ(w.CodeLists().VisibleItemCount(), 2);
  ASSERT_EQ(w.ShownCodeList()->Name(), QStringLiteral("Topics"));
  EXPECT_TRUE(w.pcCAD->tabIcon(1).isNull());
  ClickAction(w, w.acAddCode);
  // A code without a value is an error of its list: the page's tab shows it, the other does not.
  EXPECT_FALSE(w.pcCAD->tabIcon(w.pcCAD->indexOf(w.tsCodeList)).isNull());
  EXPECT_TRUE(w.pcCAD->tabIcon(w.pcCAD->indexOf(w.tsTemplates)).isNull());
  EXPECT_FALSE(w.lblCodeError->isHidden());
  TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Price"));
  EXPECT_TRUE(w.pcCAD->tabIcon(w.pcCAD->indexOf(w.tsCodeList)).isNull());
  EXPECT_TRUE(w.lblCodeError->isHidden());
  w.pcCAD->setCurrentWidget(w.tsTemplates);
  names.answers = {QStringLiteral("Survey")};
  ClickAction(w, w.acAddTemplate);
  ClickAction(w, w.acAddField);
  NameField(w, 0, QStringLiteral("Topic"), QStringLiteral("List: Topics"));
  PickCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIElDS_DEFAULT, "cbDefaultValue", QStringLiteral("Price"));
  ASSERT_EQ(w.ShownTemplate()->Items(0)->DefaultValue(), QStringLiteral("Price"));
  // The list and its default code are in use.
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ClickCell(w.pvgCodeLists, 1, TfrmCADConfig::TAG_CODELIST_NAME);
  ASSERT_EQ(w.ShownCodeList()->Name(), QStringLiteral("Topics"));
  ClickAction(w, w.acRemoveList);
  EXPECT_EQ(LastMessage().toStdString(), "Custom Code List \"Topics\" is used in Template \"Survey\"");
  ClickCell(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_DESCR);
  ClickAction(w, w.acRemoveCode);
  EXPECT_EQ(LastMessage().toStdString(), "Code \"Price\" is used as Default Value in Template \"Survey\"");
  EXPECT_EQ(w.ShownCodeList()->Count(), 1);
  // Renaming the code renames the default that names it.
  TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Cost"));
  EXPECT_EQ(w.ShownTemplate()->Items(0)->DefaultValue(), QStringLiteral("Cost"));
  EXPECT_EQ(CellText(w.pvgFields, 0, TfrmCADConfig::TAG_FIElDS_DEFAULT), QStringLiteral("Cost"));
  // Mandatory and read-only exclude each other; a text field is never stored in CDR.
  // The cells a field does not use look disabled: shaded, hatched unless they hold a check box.
  w.pcCAD->setCurrentWidget(w.tsTemplates);
  VelmGrid::TVedavoGrid* g = w.pvgFields;
  EXPECT_TRUE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS).shaded);
  EXPECT_TRUE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS).hatched);
  EXPECT_EQ(OpenCellEditor<QSpinBox>(g, 0, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS, "seMaxLength"), nullptr);
  EXPECT_FALSE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_READONLY).shaded);
  ToggleCell(g, 0, TfrmCADConfig::TAG_FIELDS_MANDATORY);
  ASSERT_TRUE(w.ShownTemplate()->Items(0)->IsMandatory());
  ToggleCell(g, 0, TfrmCADConfig::TAG_FIELDS_READONLY);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_FALSE(w.ShownTemplate()->Items(0)->IsReadOnly());
  EXPECT_TRUE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_READONLY).shaded);
  EXPECT_FALSE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_READONLY).hatched);
  EXPECT_FALSE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_MANDATORY).shaded);
  PickCell(g, 0, TfrmCADConfig::TAG_FIELDS_TYPE, "cbFieldType", QStringLiteral("Text"));
  ToggleCell(g, 0, TfrmCADConfig::TAG_FIELDS_CDR);
  EXPECT_FALSE(w.ShownTemplate()->Items(0)->IsCDR());
  EXPECT_TRUE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_CDR).shaded);
  EXPECT_FALSE(LookOf(g, 0, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS).shaded);
  EXPECT_EQ(CellText(g, 0, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS), QStringLiteral("2048"));
  // A cancelled name question adds nothing.
  names.answers.clear();
  ClickAction(w, w.acAddTemplate);
  EXPECT_EQ(w.Templates().VisibleItemCount(), 1);
}

// An administrator who may only view the section sees everything, filters and exports, and
// changes nothing.
TEST_F(CADConfigWindow, AReadOnlyAdministratorSeesAndExportsButChangesNothing) {
  {
    TfrmCADConfig w;
    NameAnswers names;
    names.attach(w);
    ShowActive(w);
    names.answers = {QStringLiteral("Reasons"), QStringLiteral("Survey")};
    w.pcCAD->setCurrentWidget(w.tsCodeList);
    ClickAction(w, w.acAddList);
    ClickAction(w, w.acAddCode);
    TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Price"));
    w.pcCAD->setCurrentWidget(w.tsTemplates);
    ClickAction(w, w.acAddTemplate);
    ClickAction(w, w.acAddField);
    NameField(w, 0, QStringLiteral("Topic"));
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    ASSERT_FALSE(w.SomethingChanged()) << LastMessage().toStdString();
  }
  const TLoggedAdminProfile saved = Globals().CurrLogUsrAdminProfile;
  TLoggedAdminProfile& p = Globals().CurrLogUsrAdminProfile;
  p.AllRights = false;
  p.Valid = true;
  p.Rights.fill(aatYes);
  p.Rights[68] = aatView;  // Call Attached Data
  {
    TfrmCADConfig w;
    ShowActive(w);
    ClickCell(w.pvgTemplates, 0, 1);
    ASSERT_NE(w.ShownTemplate(), nullptr);
    EXPECT_EQ(w.edTitle->text(), QStringLiteral("Survey"));
    EXPECT_TRUE(w.edTitle->isReadOnly());
    QTest::keyClicks(w.edTitle, QStringLiteral(" changed"));
    EXPECT_EQ(w.ShownTemplate()->Title(), QStringLiteral("Survey"));
    EXPECT_EQ(OpenCellEditor<QLineEdit>(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_NAME, "edFieldName"), nullptr);
    ToggleCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_MANDATORY);
    EXPECT_FALSE(w.ShownTemplate()->Items(0)->IsMandatory());
    for (QAction* a : {w.acAddTemplate, w.acRemoveTemplate, w.acCloneTemplate, w.acAddField, w.acRemoveField})
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    w.pcCAD->setCurrentWidget(w.tsCodeList);
    ClickCell(w.pvgCodeLists, 0, 1);
    ASSERT_NE(w.ShownCodeList(), nullptr);
    EXPECT_EQ(OpenCellEditor<QLineEdit>(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_VALUE, "edCodeValue"), nullptr);
    EXPECT_TRUE(w.acExportList->isEnabled());
    for (QAction* a : {w.acImportList, w.acAddCode, w.acRemoveCode, w.acAddList, w.acRemoveList, w.acCloneList})
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(w.btnApply->isEnabled());
    EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  }
  Globals().CurrLogUsrAdminProfile = saved;
}

// "Import..." on the code list's tool bar asks for a file, opens the import window on the shown
// list, and "&Import" there replaces the list's codes as the preview showed them; the list's grid
// has the focus again afterwards.
TEST_F(CADConfigWindow, ImportFromTheToolBarReplacesTheShownListsCodes) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  names.answers = {QStringLiteral("Imported")};
  ShowActive(w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ClickAction(w, w.acAddList);
  ClickAction(w, w.acAddCode);
  TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Old"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("reasons.csv"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Code,Description\nR1,\"Price too high\"\nR2, Delivery late\n");
  }
  qtvcl::DialogRunner::PushScript([&path](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(files, nullptr);
    if (files) files->selectFile(path);
    return int(QDialog::Accepted);
  });
  QStringList previewed;
  QTimer importWindow;
  importWindow.setInterval(20);
  QObject::connect(&importWindow, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TfrmCADCodeListImport*>(QApplication::activeModalWidget());
    if (!dlg) return;
    importWindow.stop();
    QTest::keyClick(dlg->velmseStartAt, Qt::Key_Up);  // the header row is skipped
    for (int i = 0; i < dlg->lvPreview->topLevelItemCount(); ++i)
      previewed << dlg->lvPreview->topLevelItem(i)->text(0) + QLatin1Char('|') + dlg->lvPreview->topLevelItem(i)->text(1);
    QTest::mouseClick(dlg->btnApply, Qt::LeftButton);
  });
  importWindow.start();
  QWidget* button = nullptr;
  for (QToolBar* bar : w.tsCodeList->findChildren<QToolBar*>())
    if (!button) button = bar->widgetForAction(w.acImportList);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(previewed, (QStringList{QStringLiteral("R1|Price too high"), QStringLiteral("R2|Delivery")}));
  QStringList codes;
  for (int i = 0; i < w.ShownCodeList()->Count(); ++i)
    codes << w.ShownCodeList()->Items(i)->Code() + QLatin1Char('|') + w.ShownCodeList()->Items(i)->Description();
  EXPECT_EQ(codes, previewed);
  ASSERT_EQ(w.pvgCodes->DataRowCount(), 2);
  EXPECT_EQ(CellText(w.pvgCodes, 1, TfrmCADConfig::TAG_CODE_DESCR), QStringLiteral("Delivery"));
  EXPECT_EQ(w.focusWidget(), w.pvgCodes);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w)) << "the window takes the focus back";
  EXPECT_EQ(QApplication::focusWidget(), w.pvgCodes);
}

TEST_F(CADConfigWindow, CodesAreImportedFromASpreadsheetFileAndExportedAgain) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  names.answers = {QStringLiteral("Imported")};
  ShowActive(w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ClickAction(w, w.acAddList);
  ClickAction(w, w.acAddCode);
  TypeCode(w, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Old"));
  // A file that is gone is refused and the list keeps its codes.
  EXPECT_FALSE(w.ImportCodes(QStringLiteral(VELM_CALLGROUPS_FIXTURES) + QStringLiteral("/gone.csv"), QLatin1Char(',')));
  ASSERT_EQ(w.ShownCodeList()->Count(), 1);
  EXPECT_EQ(w.ShownCodeList()->Items(0)->Code(), QStringLiteral("Old"));
  ASSERT_TRUE(w.ImportCodes(QStringLiteral(VELM_CALLGROUPS_FIXTURES) + QStringLiteral("/codes-gnumeric-comma.csv"), QLatin1Char(',')));
  ASSERT_GT(w.ShownCodeList()->Count(), 2);
  const TCADCodeItem* quoted = w.ShownCodeList()->FindByCode(QStringLiteral("B02"));
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->Description(), QStringLiteral("Comma, inside"));
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.csv"));
  ASSERT_TRUE(w.ExportCodes(out));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("B02,\"Comma, inside\""));
}

TEST_F(CADConfigWindow, ARefusedApplyStoresNothing) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  names.answers = {QStringLiteral("Refused")};
  w.AddCodeList();
  system->sim->model().dm_fail_after.store(0);
  system->sim->model().dm_fail_code.store(std::int32_t(UnknownDBError));
  EXPECT_FALSE(w.Apply());
  system->sim->model().dm_fail_code.store(0);
  TCADCodeLists stored;
  stored.Velm_GetCustomCodeLists();
  EXPECT_EQ(stored.Count(), 0);
}

TEST_F(CADConfigWindow, ListsAndFieldsAreEditedInTheirCellEditors) {
  {
    TfrmCADConfig w;
    NameAnswers names;
    names.attach(w);
    ShowActive(w);
    // A list with one code, made with the keys of its grids.
    w.pcCAD->setCurrentWidget(w.tsCodeList);
    names.answers = {QStringLiteral("Dispositions")};
    w.pvgCodeLists->setFocus();
    QTest::keyClick(w.pvgCodeLists, Qt::Key_Insert);
    ASSERT_NE(w.ShownCodeList(), nullptr);
    w.pvgCodes->setFocus();
    QTest::keyClick(w.pvgCodes, Qt::Key_Insert);
    ASSERT_EQ(w.ShownCodeList()->Count(), 1);
    auto* value = OpenCellEditor<VelmGrid::TUtf8Edit>(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_VALUE, "edCodeValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Size(), 256);
    // Typed and left by a click on the list of lists: kept as Enter would keep it.
    QTest::keyClicks(value, QStringLiteral("Sold"));
    ClickCell(w.pvgCodeLists, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.ShownCodeList()->Items(0)->Code(), QStringLiteral("Sold"));

    w.pcCAD->setCurrentWidget(w.tsTemplates);
    names.answers = {QStringLiteral("Sales call")};
    w.pvgTemplates->setFocus();
    QTest::keyClick(w.pvgTemplates, Qt::Key_Insert);
    ASSERT_NE(w.ShownTemplate(), nullptr);
    w.pvgFields->setFocus();
    QTest::keyClick(w.pvgFields, Qt::Key_Insert);
    QTest::keyClick(w.pvgFields, Qt::Key_Insert);
    ASSERT_EQ(w.ShownTemplate()->Count(), 2);
    auto* name = OpenCellEditor<VelmGrid::TUtf8Edit>(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_NAME, "edFieldName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Size(), 32);
    TypeIntoCell(name, QStringLiteral("Outcome"));
    // The type list: the plain types, then the code lists.
    auto* type = OpenCellEditor<QComboBox>(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_TYPE, "cbFieldType");
    ASSERT_NE(type, nullptr);
    QStringList types;
    for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
    EXPECT_EQ(types, (QStringList{QStringLiteral("String"), QStringLiteral("Numeric"), QStringLiteral("Text"),
                                  QStringLiteral("Check Box"), QStringLiteral("List: Dispositions")}));
    ChooseCellEntry(type, 4);
    ASSERT_EQ(w.ShownTemplate()->Items(0)->FieldType(), CAD_FTYPE_CUSTOM_CODE_LIST);
    // A list field's default is one of its codes, or none.
    auto* def = OpenCellEditor<QComboBox>(w.pvgFields, 0, TfrmCADConfig::TAG_FIElDS_DEFAULT, "cbDefaultValue");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->count(), 2);
    EXPECT_EQ(def->itemText(0), QStringLiteral(" "));
    ChooseCellEntry(def, 1);
    EXPECT_EQ(w.ShownTemplate()->Items(0)->DefaultValue(), QStringLiteral("Sold"));
    auto* where = OpenCellEditor<QComboBox>(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_VELMIE, "cbVelmIEFieldLocation");
    ASSERT_NE(where, nullptr);
    ASSERT_EQ(where->count(), 4);
    ChooseCellEntry(where, 3);
    EXPECT_EQ(w.ShownTemplate()->Items(0)->VelmIELocation(), mflDontShow);

    // A numeric field: its length by the spin, its default typed within it, digits and signs only.
    TypeIntoCell(OpenCellEditor<VelmGrid::TUtf8Edit>(w.pvgFields, 1, TfrmCADConfig::TAG_FIELDS_NAME, "edFieldName"),
                 QStringLiteral("Amount"));
    ChooseCellEntry(OpenCellEditor<QComboBox>(w.pvgFields, 1, TfrmCADConfig::TAG_FIELDS_TYPE, "cbFieldType"), 1);
    auto* length = OpenCellEditor<QSpinBox>(w.pvgFields, 1, TfrmCADConfig::TAG_FIELDS_RESTRICTIONS, "seMaxLength");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->minimum(), 1);
    EXPECT_EQ(length->maximum(), 2048);
    QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(length, QStringLiteral("4"));
    QTest::keyClick(length, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.ShownTemplate()->Items(1)->MaxLength(), 4);
    auto* amount = OpenCellEditor<QLineEdit>(w.pvgFields, 1, TfrmCADConfig::TAG_FIElDS_DEFAULT, "edDefaultValue");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->maxLength(), 4);
    TypeIntoCell(amount, QStringLiteral("-1x2a34"));
    EXPECT_EQ(w.ShownTemplate()->Items(1)->DefaultValue(), QStringLiteral("-123"));
    ASSERT_TRUE(w.btnApply->isEnabled()) << w.lblFieldError->text().toStdString();
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    ASSERT_FALSE(w.SomethingChanged()) << LastMessage().toStdString();
  }
  TfrmCADConfig back;
  ASSERT_EQ(back.Templates().VisibleItemCount(), 1);
  back.SelectTemplate(0);
  ASSERT_EQ(back.ShownTemplate()->Count(), 2);
  EXPECT_EQ(back.ShownTemplate()->Items(0)->FieldType(), CAD_FTYPE_CUSTOM_CODE_LIST);
  EXPECT_EQ(back.ShownTemplate()->Items(0)->DefaultValue(), QStringLiteral("Sold"));
  EXPECT_EQ(back.ShownTemplate()->Items(0)->VelmIELocation(), mflDontShow);
  EXPECT_EQ(back.ShownTemplate()->Items(1)->FieldType(), CAD_FTYPE_NUMERIC_STRING);
  EXPECT_EQ(back.ShownTemplate()->Items(1)->MaxLength(), 4);
  EXPECT_EQ(back.ShownTemplate()->Items(1)->DefaultValue(), QStringLiteral("-123"));
}

// A template stored by another administrator, and the notice the system sends about it.
struct OtherAdminTemplate {
  TfrmCADConfig other;
  NameAnswers names;
  RecDB_ID id{};
  TAdminUINotification notice{};
  OtherAdminTemplate() { names.attach(other); }
  // Adds (or retitles) the template and stores it; the notice names it as added (or updated).
  bool Store(const QString& name, const QString& title, bool added) {
    if (added) {
      names.answers = {name};
      other.AddTemplate();
    } else {
      for (int i = 0; i < other.Templates().VisibleItemCount(); ++i)
        if (other.Templates().GetVisibleItem(i)->Name() == name) other.SelectTemplate(i);
      other.ShownTemplate()->SetTitle(title);
      other.ShownTemplate()->SetStateModifiedIfNotNew();
    }
    if (!other.Apply()) return false;
    for (int i = 0; i < other.Templates().VisibleItemCount(); ++i)
      if (other.Templates().GetVisibleItem(i)->Name() == name) {
        id = Rec(other.Templates().GetVisibleItem(i)->GetObjectId());
      }
    notice = TAdminUINotification{};
    ::DB_IDList& list = added ? notice.add_CADTemplates : notice.upd_CADTemplates;
    list.List.len = 1;
    list.List.val = &id;
    return true;
  }
};

TEST_F(CADConfigWindow, AnotherAdministratorsChangesReachTheOpenWindow) {
  TfrmCADConfig w;
  ShowActive(w);
  OtherAdminTemplate other;
  ASSERT_TRUE(other.Store(QStringLiteral("Greeting"), QString(), true)) << LastMessage().toStdString();
  const int before = int(SuppressedMessages().size());
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other.notice), 0);
  ASSERT_EQ(w.Templates().VisibleItemCount(), 1);
  EXPECT_EQ(CellText(w.pvgTemplates, 0, TfrmCADConfig::TAG_TEMPLATE_NAME), QStringLiteral("Greeting"));
  // Nothing of this window was touched: no message.
  EXPECT_EQ(int(SuppressedMessages().size()), before);

  // This window retitles it while the other administrator does too: the other one's title stays.
  w.SelectTemplate(0);
  w.edTitle->setFocus();
  QTest::keyClick(w.edTitle, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w.edTitle, QStringLiteral("Mine"));
  ASSERT_TRUE(w.SomethingChanged());
  ASSERT_TRUE(other.Store(QStringLiteral("Greeting"), QStringLiteral("Theirs"), false)) << LastMessage().toStdString();
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, qintptr(&other.notice), 0);
  // The template part, a space after it, then the (here empty) code-list part.
  EXPECT_EQ(LastMessage(), QStringLiteral("Another administrator or Velm has been updated 1 template(s)  you edited. Your "
                                          "changes are ignored"))
      << LastMessage().toStdString();
  ASSERT_NE(w.ShownTemplate(), nullptr);
  EXPECT_EQ(w.ShownTemplate()->Title(), QStringLiteral("Theirs"));
  EXPECT_EQ(w.edTitle->text(), QStringLiteral("Theirs"));
  EXPECT_FALSE(w.SomethingChanged());
}

TEST_F(CADConfigWindow, InANetworkGroupTheListsAreFilteredByLocationAndTheChoiceIsKept) {
  SafeWriteStringSetting(QStringLiteral("TfrmCADConfig"), QStringLiteral("SystemFilterID"), QString());
  {
    TfrmCADConfig w;
    NameAnswers names;
    names.attach(w);
    names.answers = {QStringLiteral("Greeting")};
    w.AddTemplate();
    ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
    // Outside a network group there is no filter.
    EXPECT_TRUE(w.pnlSystemFilter->isHidden());
  }
  {
    NetworkGroupOfTwo group;
    TfrmCADConfig w;
    ShowActive(w);
    ASSERT_FALSE(w.pnlSystemFilter->isHidden());
    ASSERT_EQ(w.cbSystemFilter->count(), 3);
    EXPECT_EQ(w.cbSystemFilter->itemText(0), QStringLiteral("All Locations"));
    EXPECT_EQ(w.cbSystemFilter->itemData(0).toInt(), 2147483647);
    EXPECT_EQ(w.Templates().VisibleItemCount(), 1);
    // The other location holds none of this system's templates.
    ChooseEntry(w.cbSystemFilter, 2);
    EXPECT_EQ(w.Templates().VisibleItemCount(), 0);
    EXPECT_EQ(w.pvgTemplates->DataRowCount(), 0);
    ChooseEntry(w.cbSystemFilter, 1);
    EXPECT_EQ(w.Templates().VisibleItemCount(), 1);
    ChooseEntry(w.cbSystemFilter, 2);
  }
  NetworkGroupOfTwo group;
  TfrmCADConfig again;
  EXPECT_EQ(again.cbSystemFilter->currentText(), QStringLiteral("Branch"));
  EXPECT_EQ(again.Templates().VisibleItemCount(), 0);
  SafeWriteStringSetting(QStringLiteral("TfrmCADConfig"), QStringLiteral("SystemFilterID"), QString());
}

TEST_F(CADConfigWindow, ATemplateOfAUserProfileIsNotRemoved) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  names.answers = {QStringLiteral("Intake")};
  w.AddTemplate();
  ASSERT_TRUE(w.Apply()) << LastMessage().toStdString();
  w.SelectTemplate(0);
  ASSERT_NE(w.ShownTemplate(), nullptr);
  TVelmUserProfileList* profiles = CentralLists().VelmUserProfiles;
  ASSERT_NE(profiles, nullptr);
  if (profiles->Count() == 0) profiles->Velm_GetUserProfileList();
  ASSERT_GT(profiles->Count(), 0);
  TVelmUserProfile* profile = profiles->UserProfiles(0);
  const auto saved = profile->CADTemplates;
  profile->CADTemplates.outbound.boxID = w.ShownTemplate()->ListID().boxID;
  profile->CADTemplates.outbound.dbID = w.ShownTemplate()->ListID().dbID;
  ShowActive(w);
  w.pvgTemplates->setFocus();
  QTest::keyClick(w.pvgTemplates, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(LastMessage(), QStringLiteral("Template \"Intake\" is used in User Profile \"%1\"").arg(profile->ProfileName()));
  EXPECT_EQ(w.Templates().VisibleItemCount(), 1);
  profile->CADTemplates = saved;
}

// The names of a list grid, top to bottom.
QStringList NameColumn(VelmGrid::TVedavoGrid* grid) {
  QStringList names;
  for (int r = 0; r < grid->DataRowCount(); ++r) names << CellText(grid, r, 1);
  return names;
}

// Both list grids start sorted by name, whatever the case; a click on the name's header turns
// the order round and the row clicked shows its own item. The type list offers the code lists
// in the list grid's order.
TEST_F(CADConfigWindow, ListGridsAreSortedByNameAndTurnedRoundByTheirHeader) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  ShowActive(w);
  struct Grid {
    VelmGrid::TVedavoGrid* grid;
    QWidget* page;
  };
  for (const Grid g : {Grid{w.pvgCodeLists, w.tsCodeList}, Grid{w.pvgTemplates, w.tsTemplates}}) {
    SCOPED_TRACE(g.grid->objectName().toStdString());
    w.pcCAD->setCurrentWidget(g.page);
    names.answers = {QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("Gamma")};
    g.grid->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(g.grid, Qt::Key_Insert);
    const QStringList ascending{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    EXPECT_EQ(NameColumn(g.grid), ascending);
    EXPECT_FALSE(g.grid->Columns()->FindByTag(1)->SortDescending);
    ClickHeader(g.grid, 1);
    EXPECT_EQ(NameColumn(g.grid), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("alpha")}));
    EXPECT_TRUE(g.grid->Columns()->FindByTag(1)->SortDescending);
    ClickCell(g.grid, 2, 1);
    const QString shown = g.grid == w.pvgCodeLists ? w.ShownCodeList()->Name() : w.ShownTemplate()->Name();
    EXPECT_EQ(shown, QStringLiteral("alpha"));
    // The status column does not sort.
    ClickHeader(g.grid, 0);
    EXPECT_EQ(NameColumn(g.grid).first(), QStringLiteral("Gamma"));
  }
  w.pvgFields->setFocus();
  QTest::keyClick(w.pvgFields, Qt::Key_Insert);
  auto* type = OpenCellEditor<QComboBox>(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_TYPE, "cbFieldType");
  ASSERT_NE(type, nullptr);
  QStringList lists;
  for (int i = 4; i < type->count(); ++i) lists << type->itemText(i);
  EXPECT_EQ(lists, (QStringList{QStringLiteral("List: Gamma"), QStringLiteral("List: Beta"), QStringLiteral("List: alpha")}));
  QTest::keyClick(type, Qt::Key_Escape);
}

// A code list is cloned from the codes' side: "Clone..." goes with the codes' "Remove", so a list
// needs a current code row; the clone takes the codes with it.
TEST_F(CADConfigWindow, AListIsClonedWhenACodeRowIsCurrent) {
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  ShowActive(w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  names.answers = {QStringLiteral("Reasons")};
  w.pvgCodeLists->setFocus();
  QTest::keyClick(w.pvgCodeLists, Qt::Key_Insert);
  ASSERT_NE(w.ShownCodeList(), nullptr);
  EXPECT_TRUE(w.acRemoveList->isEnabled());
  EXPECT_FALSE(w.acRemoveCode->isEnabled());
  EXPECT_FALSE(w.acCloneList->isEnabled());
  w.pvgCodes->setFocus();
  QTest::keyClick(w.pvgCodes, Qt::Key_Insert);
  TypeIntoCell(OpenCellEditor<VelmGrid::TUtf8Edit>(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_VALUE, "edCodeValue"),
               QStringLiteral("Price"));
  EXPECT_TRUE(w.acRemoveCode->isEnabled());
  ASSERT_TRUE(w.acCloneList->isEnabled());
  names.answers = {QStringLiteral("Reasons too")};
  QWidget* button = nullptr;
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(w.acCloneList)) button = b;
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(names.prompts.last(), QStringLiteral("List Name|Clone of Reasons"));
  ASSERT_NE(w.ShownCodeList(), nullptr);
  EXPECT_EQ(w.ShownCodeList()->Name(), QStringLiteral("Reasons too"));
  ASSERT_EQ(w.ShownCodeList()->Count(), 1);
  EXPECT_EQ(w.ShownCodeList()->Items(0)->Code(), QStringLiteral("Price"));
  // Stored, the clone (the second row) stays the list shown.
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_FALSE(w.SomethingChanged()) << LastMessage().toStdString();
  ASSERT_NE(w.ShownCodeList(), nullptr);
  EXPECT_EQ(w.ShownCodeList()->Name(), QStringLiteral("Reasons too"));
  EXPECT_EQ(w.pvgCodeLists->DataRow(), 1);
  EXPECT_EQ(w.lblCodesHeading->text(), QStringLiteral("Reasons too:"));
}

TEST_F(CADConfigWindow, Picture) {
  UsePictureLook();
  TfrmCADConfig w;
  NameAnswers names;
  names.attach(w);
  names.answers = {QStringLiteral("Dispositions"), QStringLiteral("Sales call")};
  w.resize(900, 560);
  w.show();
  QApplication::setActiveWindow(&w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ClickAction(w, w.acAddList);
  const char* const codes[][2] = {{"Sold", "Order taken"}, {"Later", "Call back later"}, {"No", "Not interested"}};
  for (int i = 0; i < 3; ++i) {
    ClickAction(w, w.acAddCode);
    TypeCode(w, i, TfrmCADConfig::TAG_CODE_VALUE, QLatin1String(codes[i][0]));
    TypeCode(w, i, TfrmCADConfig::TAG_CODE_DESCR, QLatin1String(codes[i][1]));
  }
  w.pcCAD->setCurrentWidget(w.tsTemplates);
  ClickAction(w, w.acAddTemplate);
  ClickAction(w, w.acAddField);
  NameField(w, 0, QStringLiteral("Outcome"), QStringLiteral("List: Dispositions"));
  ClickAction(w, w.acAddField);
  NameField(w, 1, QStringLiteral("Account"), QStringLiteral("Numeric"));
  for (int page = 0; page < 2; ++page) {
    w.pcCAD->setCurrentIndex(page);
    screenpicture::Settle(100);
    screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR),
                           page == 0 ? QStringLiteral("call-attached-data-templates") : QStringLiteral("call-attached-data-lists"));
  }
  w.hide();
}

}  // namespace
