// The group window against a velmsim master: its members and their states, adding and removing
// members, the group password and storing; a slave sees the group read-only.
#include "GridInput.h"
#include "core/ServerRecords.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTime>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QApplication>
#include <QImage>

#include "core/CentralLists.h"
#include "core/ConnectionLost.h"
#include "common/VelmVersionNote.h"
#include "../../central/FramedProfiles.h"
#include "core/AdminMain.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/SystemServices.h"
#include "core/VelmProfiles.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/GroupRedundancy.h"
#include "forms/cluster/ClusterWrappers.h"
#include "utc/UTCWrapper.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/SmallDialogs.h"
#include "../../../support/GridInput.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"
#include "KDB_VelmGroups.h"
#define DB_ID VelmGen_DB_ID
#define t_ip_address VelmGen_t_ip_address
#define t_ethernet_address VelmGen_t_ethernet_address
#include "IPC_LoginUser_server.h"
#include "IPC_Client_Types.h"
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "HelpProbe.h"
#include "CoreTestEnvironment.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <utility>

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

#ifdef DP_FRAMED_FILE
// The device profiles that follow the failover system are the test plug-in's.
class GroupEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    framed_profiles::LoadFramedPlugin(DP_FRAMED_FILE);
  }
};
::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new GroupEnvironment);
#else
::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);
#endif

constexpr const char* kPassword = "GroupForm-Test-Pw1";

TEST(GroupTimes, ClockDifferences) {
  struct Case {
    bool known;
    qint64 seconds;
    const char* text;
  };
  const Case cases[] = {
      {false, 0, "Unknown"},          {true, 0, " 0:00:00"},        {true, 301, "+ 0:05:01"},
      {true, -3725, "- 1:02:05"},     {true, 172800, "+ 0:00:00"},  {true, 172801, "Delirious"},
      {true, -172801, "Delirious"},   {true, 90061, "+ 1:01:01"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeDiffToString(c.known, c.seconds), QLatin1String(c.text)) << c.seconds;
}

// Whether a message box with that text was shown since the last ClearScript.
bool WasAsked(const QString& text) {
  const QStringList asked = qtvcl::DialogRunner::Asked();
  return std::any_of(asked.begin(), asked.end(), [&](const QString& a) { return a.endsWith(QStringLiteral(": ") + text); });
}

std::string StoredGroupPassword(Velmsim& sim) {
  X_VelmGroups_TVelmGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  sim.config().read(VelmGroups_config_module, inst_VelmGroups_group, &g, xdr_X_VelmGroups_TVelmGroup);
  const char* p = g.val_.password.val_;
  std::string out = p ? p : "";
  XDR_Free(&g, xdr_X_VelmGroups_TVelmGroup);
  return out;
}

std::uint32_t StoredMemberCount(Velmsim& sim) {
  X_VelmGroups_TVelmGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  sim.config().read(VelmGroups_config_module, inst_VelmGroups_group, &g, xdr_X_VelmGroups_TVelmGroup);
  const std::uint32_t n = g.val_.members.dynamic_array.len;
  XDR_Free(&g, xdr_X_VelmGroups_TVelmGroup);
  return n;
}

class GroupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((173u << 8) | 5u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.173.5"), QStringLiteral("admin"), QLatin1String(kPassword)));
    ResetGroupRoleCache();
  }
  void TearDown() override {
    if (savedRight) Globals().CurrLogUsrAdminProfile.Rights[kGroupRight] = *savedRight;
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    system.reset();
  }
  // The master's window over a group made for the test (a slave first: the mirror keeps the last
  // test's master data, which stored again as it is would send this new system no role).
  // Shown wide enough for every column.
  TVelmGroupForm* OpenAsMaster(const QString& company) {
    FormGroup(false);
    FormGroup(true, company);
    auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
    if (w) {
      w->resize(1100, 420);
      w->show();
    }
    return w;
  }
  // A new login with or without the right to configure the group (the login's own right).
  void Relogin(bool mayConfigure) {
    AdminAccessType& right = Globals().CurrLogUsrAdminProfile.Rights[kGroupRight];
    if (!savedRight) savedRight = right;
    right = mayConfigure ? *savedRight : aatView;
    NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  }
  static constexpr int kGroupRight = 39;
  std::optional<AdminAccessType> savedRight;
  // Addresses the member check accepts (loopback ones it refuses): the system's own first.
  void FormGroup(bool master, const QString& company = QStringLiteral("HQ")) {
    IpDefaults d;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.ip = 0x0A010205u;  // 10.1.2.5
    d.nml = 24;
    SetSystemExternalIP(d);
    auto g = TVelmGroupsAll::Create();
    if (master) {
      g->MakeNewMaster(company, QStringLiteral("Old-Pw"), QStringLiteral("Head office"));
      g->Group->AddMember(2, 2, QStringLiteral("10.1.2.6"), QStringLiteral("Branch"));
      g->Group->last_assigned_id = 2;
    } else {
      g->MakeNewSlave(QStringLiteral("HQ"), QStringLiteral("Old-Pw"), QStringLiteral("Branch"), QStringLiteral("127.0.173.7"));
    }
    g->Save();
    ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
    ResetGroupRoleCache();
  }
  QString Cell(TVelmGroupForm& f, int row, int tag) {
    return f.pvgGroup->Mediator()->GetCellValue(f.pvgGroup, tag, f.Group().Group->Members()->GetItem(row),
                                                VelmGrid::TGetCellValuePurpose::gvForDisplay)
        .toString();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(GroupWindow, TheMasterEditsItsGroup) {
  FormGroup(true);
  auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmnetwork - HQ"));
  EXPECT_TRUE(w->CanConfigure());
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(Cell(*w, 0, 3), QStringLiteral("Self"));
  EXPECT_EQ(Cell(*w, 0, 4), QStringLiteral("Self"));
  EXPECT_EQ(Cell(*w, 1, 3), QStringLiteral("10.1.2.6"));
  EXPECT_EQ(Cell(*w, 1, 4), QStringLiteral("No connection"));  // nothing answers there
  EXPECT_EQ(Cell(*w, 1, 7), QStringLiteral("Unknown"));
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_EQ(w->bClose->text(), QStringLiteral("&Close"));

  // A new member is new until stored, and blank fields keep "&Apply" off.
  w->aInsert->trigger();
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 3);
  EXPECT_EQ(Cell(*w, 2, 4), QStringLiteral("New"));
  EXPECT_EQ(w->Group().Group->Members()->GetItem(2)->member_id, 3);
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_EQ(w->bClose->text(), QStringLiteral("&Cancel"));
  // Inserting makes the new row current and the only one selected.
  EXPECT_EQ(w->pvgGroup->DataRow(), 2);
  std::vector<VelmGrid::TRowData> selected;
  w->pvgGroup->GetSelectedRowsData(&selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], w->Group().Group->Members()->GetItem(2));
  // "Delete" acts on the current member when a selection was left behind by moving the current
  // row (the grid keeps a multi-row selection when the program sets the row): here the stored
  // member stays selected while the new one is current.
  w->pvgGroup->SetSelectionAndCurrentCell(0, 1);
  w->pvgGroup->SetDataRow(2);
  ASSERT_EQ(w->MembersToAct().size(), 1u);
  EXPECT_EQ(w->MembersToAct()[0], w->Group().Group->Members()->GetItem(2));
  ASSERT_TRUE(w->aDelete->isEnabled());
  w->aDelete->trigger();
  EXPECT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(w->Group().Group->Members()->GetItem(1)->name, QStringLiteral("Branch"));
  EXPECT_FALSE(w->Group().Group->Members()->GetItem(1)->IsDeleted);
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 2);  // nothing removed on the system
  // A selection that holds the current row is acted on whole.
  w->aInsert->trigger();
  w->aInsert->trigger();
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 4);
  w->pvgGroup->SetSelectionAndCurrentCell(0, 2);
  w->pvgGroup->SelectDataRow(3, true);
  w->pvgGroup->SetDataRow(3);
  EXPECT_EQ(w->MembersToAct().size(), 2u);
  w->aDelete->trigger();
  EXPECT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 2);

  // The UI-test wrapper finds members and reads their cells.
  RegisterClusterWrappers();
  {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    ASSERT_NE(wr, nullptr);
    TUTCRequest r;
    r.command = utc_table_find;
    r.p2 = "Location";
    r.p3 = "Branch";
    wr->SetParams(&r);
    EXPECT_TRUE(wr->UTCTableFind());
    r.p2 = "Address";
    EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("10.1.2.6"));
    // A table set writes the cell of the current row and leaves the current column and an open
    // editor as they are.
    const int column = w->pvgGroup->Col();
    grid_input::Key(w->pvgGroup, Qt::Key_F2);
    ASSERT_TRUE(w->pvgGroup->EditorMode());
    r.command = utc_table_set;
    r.p3 = "10.1.2.7";
    EXPECT_TRUE(wr->UTCTableSet());
    EXPECT_EQ(Cell(*w, 1, 3), QStringLiteral("10.1.2.7"));
    EXPECT_EQ(w->pvgGroup->Col(), column);
    EXPECT_TRUE(w->pvgGroup->EditorMode());
    r.p2 = "Nothing";
    EXPECT_FALSE(wr->UTCTableSet());
    w->pvgGroup->CancelEdit();
    r.name = "Cancel";
    EXPECT_EQ(wr->UTCCommand(), -1);
  }

  // The master row never moves or goes.
  w->pvgGroup->SetDataRow(0);
  EXPECT_FALSE(w->aDelete->isEnabled());
  EXPECT_FALSE(w->aDown->isEnabled());

  // A new group password needs the current one, typed and confirmed; stored with "&Apply".
  qtvcl::DialogRunner::ClearScript();
  bool stayedOpen = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<VelmGrid::TdlgUserPassword*>(d);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Group Password"));
    EXPECT_EQ(dlg->meNewPassword()->maxLength(), 32);
    QTest::keyClicks(dlg->meOldPassword(), "Wrong-Pw");
    QTest::keyClicks(dlg->meNewPassword(), "New-Pw-2");
    QTest::keyClicks(dlg->meConfirmPassword(), "New-Pw-2");
    QTest::mouseClick(dlg->btnOk(), Qt::LeftButton);
    stayedOpen = dlg->isVisible();
    dlg->meOldPassword()->clear();
    QTest::keyClicks(dlg->meOldPassword(), "Old-Pw");
    QTest::mouseClick(dlg->btnOk(), Qt::LeftButton);
    return dlg->result();
  });
  QTest::mouseClick(w->bPassword, Qt::LeftButton);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(WasAsked(QStringLiteral("The current password is invalid"))) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->Group().Group->password, QStringLiteral("New-Pw-2"));
  EXPECT_TRUE(w->Changed());
  ASSERT_TRUE(w->bApply->isEnabled());
  w->bApply->click();
  ASSERT_TRUE(WaitUntil([&] { return StoredGroupPassword(*system->sim) == "New-Pw-2"; }));

  // Both resynchronisations reach the system for the current member and leave it in the group.
  ASSERT_TRUE(WaitUntil([&] { return !w->Changed(); }));
  w->pvgGroup->SetDataRow(1);
  const auto memberId = w->Group().Group->Members()->GetItem(1)->member_id;
  Sim_System_Store& store = system->sim->system_store();
  ASSERT_TRUE(w->aQuickResync->isEnabled());
  w->aQuickResync->trigger();
  EXPECT_EQ(store.number("group_kicked", 0), memberId);
  ASSERT_TRUE(w->aFullResync->isEnabled());
  w->aFullResync->trigger();
  EXPECT_EQ(store.number("group_resynced", 0), memberId);
  EXPECT_EQ(StoredMemberCount(*system->sim), 2u);
  EXPECT_EQ(w->pvgGroup->DataRowCount(), 2);

  // Removing a stored member acts on the system at once; the row goes with the group change.
  w->pvgGroup->SetDataRow(1);
  ASSERT_TRUE(w->aDelete->isEnabled());
  w->aDelete->trigger();
  ASSERT_TRUE(WaitUntil([&] { return w->pvgGroup->DataRowCount() == 1; }));
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 1);
  w->close();
}

// Whether any pixel of that colour lies in the rectangle of the grabbed widget.
bool HasColour(const QImage& image, const QRect& r, QRgb colour) {
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return true;
  return false;
}

// Whether anything is drawn in the rectangle: a pixel other than its first one.
bool Drawn(const QImage& image, const QRect& r) {
  const QRgb first = image.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// The members grid as the administrator uses it: Insert and Delete keys, typing into a new
// member's cells, the time-out spin's range, the validation glyph and the clock warning frame.
TEST_F(GroupWindow, MembersAreEditedWithKeys) {
  auto* w = OpenAsMaster(QStringLiteral("Keys Co"));
  ASSERT_NE(w, nullptr);
  VelmGrid::TVedavoGrid* g = w->pvgGroup;
  grid_input::Click(g, 2, w->Group().Group->Members()->GetItem(1));
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(g->DataRowCount(), 3);
  KDB_VelmGroups::TVelmGroupMember* added = w->Group().Group->Members()->GetItem(2);
  EXPECT_TRUE(added->IsNew);
  // The new member lacks a name and an address: its row carries the error glyph (red pixels in
  // column 0), the tab the group's error image.
  EXPECT_FALSE(w->pcGroup->tabIcon(0).isNull());
  {
    const QImage shot = g->viewport()->grab().toImage();
    const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(0);
    EXPECT_TRUE(Drawn(shot, g->CellRect(c->VisibleIndex(), g->DataRowToGridRow(2)).adjusted(1, 1, -1, -1)));
    EXPECT_FALSE(Drawn(shot, g->CellRect(c->VisibleIndex(), g->DataRowToGridRow(1)).adjusted(1, 1, -1, -1)));
  }
  // Typed name and address (Enter stores each), a time-out beyond the spin's range.
  auto type = [&](int tag, const char* text) {
    grid_input::Click(g, tag, added);
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode()) << tag;
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    if (auto* e = qobject_cast<QLineEdit*>(editor)) e->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  // The editors take at most 32 characters of a name and 256 of an address.
  for (const auto& [tag, limit] : {std::pair{2, 32}, std::pair{3, 256}}) {
    grid_input::Click(g, tag, added);
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode()) << tag;
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(e, nullptr) << tag;
    e->selectAll();
    QTest::keyClicks(e, QString(limit + 8, QLatin1Char('n')));
    EXPECT_EQ(e->text(), QString(limit, QLatin1Char('n'))) << tag;
    QTest::keyClick(e, Qt::Key_Return);
  }
  EXPECT_EQ(added->name, QString(32, QLatin1Char('n')));
  EXPECT_EQ(added->address, QString(256, QLatin1Char('n')));
  type(2, "Depot");
  type(3, "10.1.2.7");
  EXPECT_EQ(added->name, QStringLiteral("Depot"));
  EXPECT_EQ(added->address, QStringLiteral("10.1.2.7"));
  grid_input::Click(g, 6, added);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* spin = qobject_cast<QSpinBox*>(QApplication::focusWidget());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 10);
  EXPECT_EQ(spin->maximum(), 120);
  spin->selectAll();
  QTest::keyClicks(spin, "500");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_LE(added->disconnect_timeout, 120);
  EXPECT_GE(added->disconnect_timeout, 10);
  // Typing into the editor, Delete deletes characters, not the member.
  grid_input::Click(g, 2, added);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(g->DataRowCount(), 3);
  // Insert ends the edit, keeping what was typed.
  QTest::keyClicks(QApplication::focusWidget(), "X");
  w->aInsert->trigger();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_TRUE(added->name.contains(QLatin1Char('X'))) << added->name.toStdString();
  ASSERT_EQ(g->DataRowCount(), 4);
  // Delete on the grid removes the new members, current one first.
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(g->DataRowCount(), 3);
  grid_input::Click(g, 2, added);
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(g->DataRowCount(), 2);

  // A member's clock 301 seconds off: the frame in the warning colour; 300 off: none.
  KDB_VelmGroups::TVelmGroupMember* me = w->Group().Group->Members()->GetItem(0);
  KDB_VelmGroups::TVelmGroupMember* branch = w->Group().Group->Members()->GetItem(1);
  const VelmGrid::TVedavoGridColumn* acc = g->Columns()->FindByTag(8);
  for (const auto& [offset, framed] : {std::pair{301, true}, std::pair{300, false}, std::pair{-400, true}}) {
    me->system_clock = 1700000000u;
    branch->system_clock = std::uint32_t(1700000000 - offset);
    g->update();
    const QImage shot = g->viewport()->grab().toImage();
    const QRect cell = g->CellRect(acc->VisibleIndex(), g->DataRowToGridRow(1)).adjusted(-1, -1, 1, 1);
    EXPECT_EQ(HasColour(shot, cell, qRgb(255, 102, 102)), framed) << offset;
    const QRect own = g->CellRect(acc->VisibleIndex(), g->DataRowToGridRow(0));
    EXPECT_FALSE(HasColour(shot, own.adjusted(2, 2, -2, -2), qRgb(255, 102, 102)));
  }
  w->close();
}

// A new login with other rights: the open window's caption, actions and cell editors follow them;
// the editor open at that moment is closed keeping what was typed.
TEST_F(GroupWindow, ARelogWithOtherRightsReachesTheOpenWindow) {
  auto* w = OpenAsMaster(QStringLiteral("Relogin Co"));
  ASSERT_NE(w, nullptr);
  VelmGrid::TVedavoGrid* g = w->pvgGroup;
  w->aInsert->trigger();
  KDB_VelmGroups::TVelmGroupMember* added = w->Group().Group->Members()->GetItem(2);
  grid_input::Click(g, 2, added);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  QTest::keyClicks(QApplication::focusWidget(), "Depot");

  Relogin(false);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(added->name, QStringLiteral("Depot"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmnetwork - Relogin Co (Read Only)"));
  for (QAction* a : {w->aInsert, w->aDelete, w->aDown, w->aPassword})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(w->bPassword->isEnabled());
  grid_input::Click(g, 3, added);
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_FALSE(g->EditorMode());

  Relogin(true);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmnetwork - Relogin Co"));
  EXPECT_TRUE(w->aInsert->isEnabled());
  EXPECT_TRUE(w->bPassword->isEnabled());
  grid_input::Click(g, 3, added);
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_TRUE(g->EditorMode());
  g->SetEditorMode(false);
  w->aDelete->trigger();
  w->close();
}

// The wrapper's "Password" opens the change-password dialog and is answered with its handle once it
// shows; without the right to configure it answers -1 and opens nothing.
TEST_F(GroupWindow, ThePasswordCommandWaitsForThePasswordDialog) {
  auto* w = OpenAsMaster(QStringLiteral("Wrapper Co"));
  ASSERT_NE(w, nullptr);
  RegisterClusterWrappers();
  auto command = [&](int* answered) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    EXPECT_NE(wr, nullptr);
    if (!wr) return 0;
    TUTCRequest r;
    r.command = utc_command;
    r.name = "Password";
    r.fire = [answered](TUTCRequest& q) { *answered = q.int_result; };
    wr->SetParams(&r);
    const int result = wr->UTCCommand();
    DropModalWaiter(wr.get());
    return result;
  };
  int shown = 0;
  QString title;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    title = d->windowTitle();
    shown = UTCHandles::HandleOf(d);
    EXPECT_FALSE(ModalWaiterPending());
    return int(QDialog::Rejected);
  });
  int answered = -2;
  EXPECT_EQ(command(&answered), -1);
  EXPECT_EQ(title, QStringLiteral("Change Group Password"));
  EXPECT_GT(shown, 0);
  EXPECT_EQ(answered, shown);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(w->Group().Group->password, QStringLiteral("Old-Pw"));

  Relogin(false);
  answered = -2;
  shown = 0;
  EXPECT_EQ(command(&answered), -1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(answered, -2);
  EXPECT_FALSE(ModalWaiterPending());
  Relogin(true);
  w->close();
}

TEST_F(GroupWindow, ASlaveSeesTheGroupReadOnly) {
  FormGroup(false);
  HelpProbe main;  // made before the window, as the program's main window is
  auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->CanConfigure());
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  w->pvgGroup->SetDataRow(1);
  for (QAction* a : {w->aInsert, w->aDelete, w->aUp, w->aDown, w->aPassword, w->aQuickResync, w->aFullResync})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(w->bPassword->isEnabled());
  // The master is not there: the problem shows below the grid.
  w->pvgGroup->SetDataRow(0);
  w->TimerEvent();
  // Help stays at hand and asks the main window for help.
  EXPECT_EQ(w->bHelp->text(), QStringLiteral("Help"));
  QTest::mouseClick(w->bHelp, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return main.requested.size() == 1; }));
  w->close();
}

// Leaving the network asks for the administrator's password; the test wrapper of that dialog
// types it ("Password") and presses "OK". A wrong one keeps the system in the group.
TEST_F(GroupWindow, ASlaveLeavesWithTheAdministratorsPassword) {
  // A master first: the mirror keeps the last test's slave, which stored again would send nothing.
  FormGroup(true, QStringLiteral("Leaving Co"));
  FormGroup(false);
  ASSERT_NE(GetGroupRole(), 0);
  RegisterClusterWrappers();
  auto answer = [](const char* password) {
    qtvcl::DialogRunner::PushScript([password](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(d));
      if (!wr) return int(QDialog::Rejected);
      TUTCRequest r;
      r.command = utc_set;
      r.name = "Password";
      r.p2 = password;
      wr->SetParams(&r);
      EXPECT_TRUE(wr->UTCSet());
      r.command = utc_command;
      r.name = "OK";
      EXPECT_NE(wr->UTCCommand(), -1);
      return d->result();
    });
  };
  answer("not-the-password");
  EXPECT_FALSE(LeaveGroup());
  ResetGroupRoleCache();
  EXPECT_NE(GetGroupRole(), 0);
  answer(kPassword);
  EXPECT_TRUE(LeaveGroup());
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);
}

// "Leave Velmnetwork" of the main window asks for the password in a dialog centred on the main
// window, wherever that stands; refusing it leaves the system in its group.
TEST_F(GroupWindow, TheLeavePasswordDialogOpensCentredOnTheMainWindow) {
  FormGroup(false);
  // The mirror may keep the slave group of an earlier test, so the system is told its role here.
  system->sim->system_store().set_number("group_role", 2);
  ResetGroupRoleCache();
  const TMainFormServices saved = MainFormServices();
  InstallMainFormModels();
  TMainForm form;
  form.setGeometry(10, 20, 560, 400);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.EnableActions();
  QAction* leave = form.Action(QStringLiteral("aLeaveGroup"));
  ASSERT_TRUE(leave->isEnabled());
  QRect shown;
  QString prompt;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    if (auto* dlg = qobject_cast<VelmGrid::TConfirmPasswordDlg*>(d)) prompt = dlg->labelPrompt()->text();
    shown = d->geometry();
    return int(QDialog::Rejected);
  });
  leave->trigger();
  EXPECT_EQ(prompt, QStringLiteral("Please enter your Administrator password"));
  ASSERT_TRUE(shown.isValid());
  EXPECT_LE((shown.center() - form.geometry().center()).manhattanLength(), 4)
      << shown.center().x() << "," << shown.center().y();
  EXPECT_EQ(GlobalVelmGroup().Group->Members()->Count(), 2);
  MainFormServices() = saved;
}

// The redundancy tab: the failover node and switchback settings go into the copy and are stored
// with "&Apply"; the lists show the system's counters and the menu sends the commands. It runs
// after the slave's test: the mirror keeps the last test's group, and a master stored over an
// identical master's data would send no role.
// The right button on a list opens its menu; the switch items answer the rows selected.
void OpenListMenu(QTreeWidget* list) {
  const QPoint at = list->viewport()->rect().center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &e);
}

TEST_F(GroupWindow, TheRedundancyTabEditsFailoverAndSendsCommands) {
  if (!CentralLists().SystemServices) InitGlobalClasses();  // what the program's start-up makes
  FormGroup(true, QStringLiteral("Redundancy Co"));
  Sim_Control& control = system->sim->control();
  TVelmNodeCntRec node{};
  node.ID = 2;
  node.Entities[FE_USER] = {3, 1};
  node.Entities[FE_SERVICE] = {2, 0};
  IPC_LoginUser_server::TByVelmNodesCnt nodes{};
  nodes.Nodes.len = 1;
  nodes.Nodes.val = &node;
  control.set_record("urm_by_velm_cnt", IPC_LoginUser_server::xdr_TByVelmNodesCnt, nodes);
  IPC_LoginUser_server::TEntitiesCnt foreign{};
  foreign.Entities[FE_USER] = 4;
  foreign.Entities[FE_SERVICE] = 1;
  control.set_record("urm_foreigners_cnt", IPC_LoginUser_server::xdr_TEntitiesCnt, foreign);

  auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(w, nullptr);
  w->show();
  TGroupRedundancyTab* t = w->tsRedundancy;
  ASSERT_EQ(t->cbFailover->count(), 2);
  EXPECT_EQ(t->cbFailover->itemText(0), QStringLiteral("None"));
  EXPECT_EQ(t->cbFailover->itemText(1), QStringLiteral("Branch"));
  EXPECT_EQ(t->cbFailover->currentIndex(), 0);
  EXPECT_FALSE(t->chbOverride->isEnabled());
  EXPECT_FALSE(t->edFailoverIP->isEnabled());
  EXPECT_EQ(t->stStatus->text(), QStringLiteral("There are 4 foreign users and 1 foreign call groups on this system"));
  ASSERT_EQ(t->lvVelm->topLevelItemCount(), 1);
  EXPECT_EQ(t->lvVelm->topLevelItem(0)->text(0), QStringLiteral("Branch"));
  EXPECT_EQ(t->lvVelm->topLevelItem(0)->text(1), QStringLiteral("3"));
  EXPECT_EQ(t->lvVelm->topLevelItem(0)->text(4), QStringLiteral("0"));

  // The failover delay's hint: 250 by 80 below its picture while the mouse is over it.
  w->pcGroup->setCurrentWidget(t);
  ASSERT_TRUE(WaitUntil([&] { return t->imgFailoverDelayInfo->isVisible(); }));
  EXPECT_EQ(t->HintWindow(), nullptr);
  QTest::mouseMove(t->imgFailoverDelayInfo, t->imgFailoverDelayInfo->rect().center());
  ASSERT_TRUE(WaitUntil([&] { return t->HintWindow() && t->HintWindow()->isVisible(); }));
  EXPECT_TRUE(t->HintWindow()->text().startsWith(QStringLiteral("During the failover delay period calls begin to be handled")));
  EXPECT_EQ(t->HintWindow()->size(), QSize(250, 80));
  EXPECT_EQ(t->HintWindow()->pos(), t->imgFailoverDelayInfo->mapToGlobal(QPoint(0, t->imgFailoverDelayInfo->height())));
  QEvent leave(QEvent::Leave);  // what the picture gets when the mouse goes elsewhere
  QApplication::sendEvent(t->imgFailoverDelayInfo, &leave);
  EXPECT_EQ(t->HintWindow(), nullptr);
  w->pcGroup->setCurrentIndex(0);

  // The branch as failover: its address, then an override and back.
  t->cbFailover->setCurrentIndex(1);
  emit t->cbFailover->activated(1);
  KDB_VelmGroups::TVelmGroupLocalData* local = w->Group().Local;
  EXPECT_EQ(local->my_failover, 2);
  EXPECT_EQ(local->my_failover_address, QStringLiteral("10.1.2.6"));
  EXPECT_TRUE(t->chbOverride->isEnabled());
  EXPECT_FALSE(t->edFailoverIP->isEnabled());
  t->chbOverride->click();
  ASSERT_TRUE(t->edFailoverIP->isEnabled());
  t->edFailoverIP->SetText(QStringLiteral("10.1.2.99"));
  emit t->edFailoverIP->Change();
  t->seFailoverPort->setValue(5070);
  EXPECT_EQ(local->my_failover_address, QStringLiteral("10.1.2.99"));
  EXPECT_EQ(local->my_failover_port, 5070);
  t->chbOverride->click();
  EXPECT_EQ(local->my_failover_address, QStringLiteral("10.1.2.6"));
  EXPECT_EQ(local->my_failover_port, 5060);

  // Automatic switchback brings the suppression window (07:00 to 19:00) with it; off, the delay
  // is -1 and the window empty (after 1, before 0).
  if (t->chbAutoSwitchback->isChecked()) t->chbAutoSwitchback->click();
  EXPECT_EQ(local->my_switchback_delay, -1);
  EXPECT_EQ(local->my_suppress_switchback_after, 1);
  EXPECT_EQ(local->my_suppress_switchback_before, 0);
  EXPECT_TRUE(t->dtpSuppressSwitchback1->isHidden());
  EXPECT_FALSE(t->cbSwitchBackDelay->isEnabled());
  t->chbAutoSwitchback->click();
  EXPECT_TRUE(t->chbSuppressAutoSB->isChecked());
  EXPECT_FALSE(t->dtpSuppressSwitchback1->isHidden());
  EXPECT_EQ(local->my_switchback_delay, t->cbSwitchBackDelay->currentData().toInt());
  EXPECT_EQ(local->my_suppress_switchback_after, 7 * 60);
  EXPECT_EQ(local->my_suppress_switchback_before, 19 * 60);
  const int tenMinutes = t->cbSwitchBackDelay->findText(QStringLiteral("10 minutes"));
  ASSERT_GE(tenMinutes, 0);
  t->cbSwitchBackDelay->setCurrentIndex(tenMinutes);
  emit t->cbSwitchBackDelay->activated(tenMinutes);
  EXPECT_EQ(local->my_switchback_delay, 10);
  t->chbSuppressAutoSB->click();
  EXPECT_EQ(local->my_suppress_switchback_after, 1);
  EXPECT_EQ(local->my_suppress_switchback_before, 0);
  EXPECT_TRUE(t->dtpSuppressSwitchback1->isHidden());

#ifdef DP_FRAMED_FILE
  // The device profiles learn the new failover system ("address:port") with the same "&Apply".
  framed_profiles::AddProfile("Desk phones", "");
#endif
  ASSERT_TRUE(w->bApply->isEnabled());
  w->bApply->click();
  ASSERT_TRUE(WaitUntil([&] { return VelmGroupsModule().local()->my_failover == 2; }));
  EXPECT_EQ(VelmGroupsModule().local()->my_switchback_delay, 10);
  EXPECT_EQ(VelmGroupsModule().local()->my_failover_address, QStringLiteral("10.1.2.6"));
#ifdef DP_FRAMED_FILE
  EXPECT_EQ(framed_profiles::StoredFailover(QStringLiteral("Desk phones")), QStringLiteral("10.1.2.6:5060"));
#endif

  // Commands: none without a selection; a graceful failover of the branch's users.
  t->pcSwitch->setCurrentIndex(0);
  t->lvVelm->clearSelection();
  t->pmSwitchbackFailoverPopup();
  EXPECT_FALSE(t->miFOGraceful->isEnabled());
  EXPECT_FALSE(t->miFOImmediately->isVisible());  // systems have only the graceful commands
  t->OnRedundancySendCommand(FOGraceful);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please select one or more Velm systems."));
  t->lvVelm->topLevelItem(0)->setSelected(true);
  t->pmSwitchbackFailoverPopup();
  EXPECT_TRUE(t->miFOGraceful->isEnabled());
  EXPECT_TRUE(t->miSBGraceful->isEnabled());
  EXPECT_EQ(t->miFOGraceful->text(), QStringLiteral("Enforce graceful failover to Branch"));
  // Through the systems list's menu: no immediate commands for systems; the graceful failover goes.
  w->pcGroup->setCurrentWidget(t);
  w->SetTick(3);
  OpenListMenu(t->lvVelm);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(menu, t->pmSwitchbackFailover);
  EXPECT_FALSE(t->miFOImmediately->isVisible());
  EXPECT_FALSE(t->miSBImmediately->isVisible());
  EXPECT_FALSE(t->miSelectAll->isVisible());
  menu->setActiveAction(t->miFOGraceful);
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return control.count("urm_switch_node") == 1; }));
  // Sent: reported, and the lists come back at the next fifteenth tick.
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Command send to Velm successfully."));
  EXPECT_EQ(w->Tick(), 10);
  TSwitchBoxCmdAll got{};
  ASSERT_TRUE(control.record("last_record:urm_switch_node", xdr_TSwitchBoxCmdAll, &got));
  EXPECT_EQ(got.NodeID, 2);
  EXPECT_EQ(got.Cmd, SBC_RELOGIN_TO_FAILOVER);
  EXPECT_EQ(got.Cond, SBC_COND_GRACEFULLY_RECURSIVE);

  // The profile and call-group lists: a failover needs every selected profile able to fail over,
  // only groups the other systems see are listed, and a suppression window across midnight is
  // stored as minutes of the day and reads back as no suppression.
  TProfileUserCntRec rows[3]{};
  rows[0].ID.boxID = 1;
  rows[0].ID.dbID = 701;
  rows[0].Cnt[PUC_AT_HOME] = 2;
  rows[0].Cnt[PUC_CAN_FAILOVER] = 2;
  rows[0].Cnt[PUC_CAN_SWITCHBACK] = 0;
  rows[1].ID.boxID = 1;
  rows[1].ID.dbID = 702;
  rows[1].Cnt[PUC_AT_HOME] = 1;
  rows[1].Cnt[PUC_CAN_FAILOVER] = 0;
  rows[1].Cnt[PUC_CAN_SWITCHBACK] = 1;
  rows[2].ID.boxID = 1;  // a known profile that follows the default failover system
  rows[2].ID.dbID = 703;
  rows[2].Cnt[PUC_AT_HOME] = 1;
  IPC_LoginUser_server::TProfileUserCnt profiles{};
  profiles.ProfileCnt.len = 3;
  profiles.ProfileCnt.val = rows;
  control.set_record("urm_profile_cnt", IPC_LoginUser_server::xdr_TProfileUserCnt, profiles);
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  ASSERT_NE(services, nullptr);
  if (services->Count() == 0) services->Velm_GetSystemServiceList();
  for (const auto& [name, visibility] : {std::pair{"Sales everywhere", gvGlobal}, std::pair{"Front desk only", gvLocal}}) {
    auto* g = new TVelmSystemService;
    g->ServiceType = stACD;
    g->PlanName = QLatin1String(name);
    g->Visibility = visibility;
    services->Add(g);
  }
  TVelmUserProfileList* known = CentralLists().VelmUserProfiles;
  ASSERT_NE(known, nullptr);
  if (known->Count() == 0) known->Velm_GetUserProfileList();
  auto* sales = new TVelmUserProfile;
  sales->SetProfileName(QStringLiteral("Sales staff"));
  sales->SetProfileId(DB_ID{1, 703});
  sales->FailoverNodeId = 0;  // "Default (...)"
  known->Add(sales);

  t->miRefresh->trigger();
  w->pcGroup->setCurrentIndex(1);
  QStringList groups;
  for (int i = 0; i < t->lvCallGroups->topLevelItemCount(); ++i) groups << t->lvCallGroups->topLevelItem(i)->text(0);
  EXPECT_TRUE(groups.contains(QStringLiteral("Sales everywhere"))) << groups.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(groups.contains(QStringLiteral("Front desk only"))) << groups.join(QLatin1Char(',')).toStdString();

  // A call group and a profile following the default failover system show the one chosen
  // above ("Branch"); such a group at home can be failed over, not switched back.
  {
    QTreeWidgetItem* salesGroup = nullptr;
    for (int i = 0; i < t->lvCallGroups->topLevelItemCount(); ++i)
      if (t->lvCallGroups->topLevelItem(i)->text(0) == QStringLiteral("Sales everywhere")) salesGroup = t->lvCallGroups->topLevelItem(i);
    ASSERT_NE(salesGroup, nullptr);
    EXPECT_EQ(salesGroup->text(1), QStringLiteral("Branch"));
    EXPECT_EQ(salesGroup->text(2), QStringLiteral("Head office"));
    t->pcSwitch->setCurrentIndex(2);
    t->lvCallGroups->clearSelection();
    salesGroup->setSelected(true);
    OpenListMenu(t->lvCallGroups);
    ASSERT_EQ(qobject_cast<QMenu*>(QApplication::activePopupWidget()), t->pmSwitchbackFailover);
    EXPECT_EQ(t->miFOImmediately->text(), QStringLiteral("Enforce failover"));
    EXPECT_TRUE(t->miFOImmediately->isEnabled());
    EXPECT_TRUE(t->miFOGraceful->isEnabled());
    EXPECT_FALSE(t->miSBImmediately->isEnabled());
    t->pmSwitchbackFailover->close();
    ASSERT_EQ(t->lvUserProfiles->topLevelItemCount(), 3);
    QTreeWidgetItem* salesProfile = t->lvUserProfiles->topLevelItem(2);
    EXPECT_EQ(salesProfile->text(0), QStringLiteral("Sales staff"));
    EXPECT_EQ(salesProfile->text(1), QStringLiteral("Branch"));
    // Not in the central list: the name is "Unknown", no failover system is known.
    EXPECT_EQ(t->lvUserProfiles->topLevelItem(0)->text(0), QStringLiteral("Unknown"));
    EXPECT_EQ(t->lvUserProfiles->topLevelItem(0)->text(1), QStringLiteral("None"));
  }

  t->pcSwitch->setCurrentIndex(1);
  ASSERT_EQ(t->lvUserProfiles->topLevelItemCount(), 3);
  struct Case {
    const char* what;
    bool first, second;
    bool failover, switchback;
  } cases[] = {
      {"the first alone", true, false, true, false},
      {"the second alone", false, true, false, true},
      {"both: one cannot fail over, one cannot switch back", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t->lvUserProfiles->clearSelection();
    t->lvUserProfiles->topLevelItem(0)->setSelected(c.first);
    t->lvUserProfiles->topLevelItem(1)->setSelected(c.second);
    OpenListMenu(t->lvUserProfiles);
    EXPECT_EQ(t->miFOImmediately->isEnabled(), c.failover);
    EXPECT_EQ(t->miFOGraceful->isEnabled(), c.failover);
    EXPECT_EQ(t->miSBImmediately->isEnabled(), c.switchback);
    EXPECT_EQ(t->miSBGraceful->isEnabled(), c.switchback);
    EXPECT_TRUE(t->miFOImmediately->isVisible());
    t->pmSwitchbackFailover->close();
  }

  // 22:00 to 06:00: after 1320, before 360, which reads back as no suppression.
  if (!t->chbAutoSwitchback->isChecked()) t->chbAutoSwitchback->click();
  if (!t->chbSuppressAutoSB->isChecked()) t->chbSuppressAutoSB->click();
  t->dtpSuppressSwitchback1->setTime(QTime(22, 0));
  t->dtpSuppressSwitchback2->setTime(QTime(6, 0));
  EXPECT_EQ(local->my_suppress_switchback_after, 1320);
  EXPECT_EQ(local->my_suppress_switchback_before, 360);
  ASSERT_TRUE(w->bApply->isEnabled());
  w->bApply->click();
  ASSERT_TRUE(WaitUntil([&] { return VelmGroupsModule().local()->my_suppress_switchback_after == 1320; }));
  EXPECT_EQ(VelmGroupsModule().local()->my_suppress_switchback_before, 360);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* again = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->tsRedundancy->chbAutoSwitchback->isChecked());
  EXPECT_FALSE(again->tsRedundancy->chbSuppressAutoSB->isChecked());
  again->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FreeGlobalClasses();  // as the program does at its end
}



// The profile and call-group lists: a failover needs every selected profile able to fail over,
// only groups the other systems see are listed, and a suppression window across midnight is
// stored as minutes of the day and reads back as no suppression.

// A refresh the system refuses (the count calls fail) keeps the lists, the selection and the
// status line as they were.
TEST_F(GroupWindow, ARefusedRefreshKeepsTheRedundancyLists) {
  if (!CentralLists().SystemServices) InitGlobalClasses();  // what the program's start-up makes
  Sim_Control& control = system->sim->control();
  TVelmNodeCntRec node{};
  node.ID = 2;
  node.Entities[FE_USER] = {3, 1};
  IPC_LoginUser_server::TByVelmNodesCnt nodes{};
  nodes.Nodes.len = 1;
  nodes.Nodes.val = &node;
  control.set_record("urm_by_velm_cnt", IPC_LoginUser_server::xdr_TByVelmNodesCnt, nodes);
  IPC_LoginUser_server::TEntitiesCnt foreign{};
  foreign.Entities[FE_USER] = 4;
  foreign.Entities[FE_SERVICE] = 1;
  control.set_record("urm_foreigners_cnt", IPC_LoginUser_server::xdr_TEntitiesCnt, foreign);
  TProfileUserCntRec row{};
  row.ID.boxID = 1;
  row.ID.dbID = 701;
  row.Cnt[PUC_AT_HOME] = 2;
  IPC_LoginUser_server::TProfileUserCnt profiles{};
  profiles.ProfileCnt.len = 1;
  profiles.ProfileCnt.val = &row;
  control.set_record("urm_profile_cnt", IPC_LoginUser_server::xdr_TProfileUserCnt, profiles);

  TVelmGroupForm* w = OpenAsMaster(QStringLiteral("Refused Co"));
  ASSERT_NE(w, nullptr);
  TGroupRedundancyTab* t = w->tsRedundancy;
  w->pcGroup->setCurrentWidget(t);
  ASSERT_EQ(t->lvVelm->topLevelItemCount(), 1);
  ASSERT_EQ(t->lvUserProfiles->topLevelItemCount(), 1);
  t->lvVelm->topLevelItem(0)->setSelected(true);
  const QString status = t->stStatus->text();
  EXPECT_EQ(status, QStringLiteral("There are 4 foreign users and 1 foreign call groups on this system"));

  // GetProfileLogCnt, GetByVelmCnt, GetForeignersCnt refused; "Re&fresh" from the list's menu.
  SetIgnoreLostConnection(true);
  ASSERT_TRUE(system->sim->configure("faults", "error:0x73010014=3 error:0x73010015=3 error:0x73010016=3"));
  t->pcSwitch->setCurrentIndex(0);
  OpenListMenu(t->lvVelm);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(menu, t->pmSwitchbackFailover);
  menu->setActiveAction(t->miRefresh);
  w->SetTick(3);
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return w->Tick() == 16; }));  // the refresh ran
  ASSERT_TRUE(system->sim->configure("faults", ""));
  SetIgnoreLostConnection(false);
  ASSERT_EQ(t->lvVelm->topLevelItemCount(), 1);
  EXPECT_EQ(t->lvVelm->topLevelItem(0)->text(0), QStringLiteral("Branch"));
  EXPECT_EQ(t->lvVelm->topLevelItem(0)->text(1), QStringLiteral("3"));
  EXPECT_TRUE(t->lvVelm->topLevelItem(0)->isSelected());
  EXPECT_EQ(t->lvUserProfiles->topLevelItemCount(), 1);
  EXPECT_EQ(t->stStatus->text(), status);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FreeGlobalClasses();  // as the program does at its end
}

}  // namespace
