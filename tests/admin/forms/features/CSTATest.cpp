// The CSTA accounts editor against velmsim (127.0.0.241): the seeded account, the limits on count
// and names, details that make the account unrestricted, and the copy stored in one transaction.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "CSTADef.h"
#include "ScreenPicture.h"
#include "PopUpMenu.h"
#include "SystemServicesForm.h"
#include "grid/VedavoGrid.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "kdb/KDBUtils.h"
#include "core/MessageDlg.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_Fixture.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "CSTA-Accounts-Pw-240";

class CSTAAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.241"), QLatin1String(kPassword)));
    // The mirror outlives a login: read this system's values.
    KDB_Settings::SettingsModule().RefreshAll();
    ed.Load();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_Fixture system{sim_options(0, 241, kPassword)};
  TCSTAAccountsEditor ed;
};

TEST_F(CSTAAccounts, AccountsAreAddedRenamedAndStored) {
  ASSERT_EQ(ed.Count(), 1);
  EXPECT_EQ(ed.Account(0)->name, QStringLiteral("crm-connector"));
  EXPECT_FALSE(ed.Changed());
  // A 70-character name is kept as its first 64; the same cut name again is refused.
  const QString longName(70, QLatin1Char('a'));
  const int i = ed.Add(longName);
  ASSERT_EQ(i, 1);
  EXPECT_EQ(ed.Account(i)->name, QString(64, QLatin1Char('a')));
  EXPECT_EQ(ed.NameError(longName + QStringLiteral("zz")), QStringLiteral("Account name already exitsts.\r\nPlease, try another one."));
  EXPECT_EQ(ed.Add(longName), -1);
  // Renaming to its own name is a duplicate as well; a new name passes.
  EXPECT_FALSE(ed.Rename(0, QStringLiteral("crm-connector")));
  EXPECT_TRUE(ed.Rename(0, QStringLiteral("crm")));
  // The details as the window holds them: the profile name kept, access unrestricted.
  ed.SetDetails(0, QStringLiteral("s3cret"), QStringLiteral("Default"), true, true, false, true);
  EXPECT_TRUE(ed.Account(0)->unrestricted_access);
  EXPECT_TRUE(ed.Changed());
  ASSERT_TRUE(ed.Apply());
  // Read back what the system holds now.
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_FALSE(ed.Changed());

  const KDB_Settings::TCSTServerAccounts* stored = KDB_Settings::SettingsModule().csta_accounts();
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->account->Count(), 2);
  const KDB_Settings::TCSTAAccount* a = stored->account->GetItem(0);
  EXPECT_EQ(a->name, QStringLiteral("crm"));
  EXPECT_EQ(a->password, QStringLiteral("s3cret"));
  EXPECT_TRUE(a->unrestricted_access);
  EXPECT_TRUE(a->automatic_call_recording);
  EXPECT_FALSE(a->on_demand_recording);
  EXPECT_TRUE(a->on_demand_3rd_party);
  EXPECT_EQ(a->call_restriction_profile_name, QStringLiteral("Default"));
}

TEST_F(CSTAAccounts, TheThirtyThirdAccountIsRefusedAndDeletingWorks) {
  for (int n = 1; n < kMaxCSTAAccounts; ++n) ASSERT_GE(ed.Add(QStringLiteral("acct%1").arg(n)), 0) << n;
  EXPECT_EQ(ed.Count(), 32);
  EXPECT_EQ(ed.AddError(), QStringLiteral("You have exceeded the maximum number of accounts. (32)"));
  EXPECT_EQ(ed.Add(QStringLiteral("one-more")), -1);
  ed.Remove(0);
  EXPECT_EQ(ed.Count(), 31);
  EXPECT_EQ(ed.Account(0)->name, QStringLiteral("acct1"));
  EXPECT_EQ(ed.Account(31), nullptr);
  ed.SetDetails(40, QStringLiteral("x"), QString(), true, true, true, true);  // no account: nothing happens
  ASSERT_TRUE(ed.Apply());
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(KDB_Settings::SettingsModule().csta_accounts()->account->Count(), 31);
  // Load drops unapplied edits.
  ed.Remove(0);
  ed.Load();
  EXPECT_EQ(ed.Count(), 31);
}

}  // namespace

namespace {

// Runs a wrapper request on a window.
struct CSTARequest {
  explicit CSTARequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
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

// The next account-name query answers with this name.
void AnswerName(const QString& name) {
  qtvcl::DialogRunner::PushScript([name](QDialog* d) {
    d->findChild<QLineEdit*>(QStringLiteral("edAccountName"))->setText(name);
    return int(QDialog::Accepted);
  });
}

TEST_F(CSTAAccounts, TheWindowAddsEditsAndStoresAccounts) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmSystemServices")));
  TfrmSystemServices w;
  w.resize(560, 340);
  w.show();
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 1);
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_TRUE(w.cbOnDemand->isChecked());
  EXPECT_FALSE(w.cbUnrestricted->isEnabled());
  CSTARequest q(&w);
  ASSERT_TRUE(q.wr);
  // A duplicate is refused and asked again; the second answer is taken.
  AnswerName(QStringLiteral("crm-connector"));
  AnswerName(QStringLiteral("recorder"));
  EXPECT_EQ(q("Add")->UTCCommand(), 0);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Account name already exitsts.\r\nPlease, try another one."));
  EXPECT_EQ(SuppressedMessageCaptions().last(), w.windowTitle());
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 2);
  EXPECT_EQ(w.CurrentIndex(), 1);
  // Every account shows unrestricted access, checked and disabled, the seeded one included.
  EXPECT_TRUE(w.cbUnrestricted->isChecked());
  EXPECT_FALSE(w.cbUnrestricted->isEnabled());
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.edPassword->setFocus();
  QTest::keyClicks(w.edPassword, QStringLiteral("pw1"));
  EXPECT_EQ(w.Editor().Account(1)->password, QStringLiteral("pw1"));
  EXPECT_TRUE(w.Editor().Account(1)->unrestricted_access);  // any edit stores it
  EXPECT_FALSE(w.Editor().Account(0)->unrestricted_access);   // an account not edited keeps its own
  w.cbAutoRecording->click();
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Cancel"));
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SystemServices"));
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  KDB_Settings::SettingsModule().RefreshAll();
  const KDB_Settings::TCSTServerAccounts* stored = KDB_Settings::SettingsModule().csta_accounts();
  ASSERT_EQ(stored->account->Count(), 2);
  EXPECT_EQ(stored->account->GetItem(1)->name, QStringLiteral("recorder"));
  EXPECT_EQ(stored->account->GetItem(1)->password, QStringLiteral("pw1"));
  EXPECT_TRUE(stored->account->GetItem(1)->automatic_call_recording);
  EXPECT_TRUE(stored->account->GetItem(1)->unrestricted_access);
  EXPECT_FALSE(stored->account->GetItem(0)->unrestricted_access);
  EXPECT_EQ(stored->account->GetItem(0)->call_restriction_profile_name, QStringLiteral("Default"));
  // Delete the first account through the wrapper; the selection moves to the remaining one.
  ASSERT_TRUE(q("", QStringLiteral("Account Name"), QStringLiteral("crm-connector"))->UTCTableFind());
  EXPECT_EQ(q("Delete")->UTCCommand(), 0);
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 1);
  EXPECT_EQ(w.edPassword->text(), QStringLiteral("pw1"));
  // The profile name and its label stay disabled.
  EXPECT_FALSE(w.edProfileName->isEnabled());
  EXPECT_FALSE(w.lblProfileName->isEnabled());
  // Cancel asks under the window's caption, then reloads.
  QTest::mouseClick(w.btnCancel, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("The changes you made will be lost.\r\nContinue?"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), w.windowTitle());
  EXPECT_EQ(w.pvgLogins->DataRowCount(), 2);
}

// The system refuses the commit: the error is shown, "&Apply" stays enabled and the typed
// password stays in the copy for the next try.
TEST_F(CSTAAccounts, ARefusedApplyKeepsTheEdit) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  // As the program does: a committed transaction reloads the modules it changed.
  KDB_Settings::RegisterSettingsModule();
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
  struct Unhook {
    ~Unhook() { SetCommitRefresh(nullptr); }
  } unhook;
  TfrmSystemServices w;
  w.resize(560, 340);
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_EQ(w.CurrentIndex(), 0);
  w.edPassword->setFocus();
  w.edPassword->selectAll();
  QTest::keyClicks(w.edPassword, QStringLiteral("New-pw-2"));
  ASSERT_TRUE(w.btnApply->isEnabled());
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(w.Editor().Account(0)->password, QStringLiteral("New-pw-2"));
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_NE(KDB_Settings::SettingsModule().csta_accounts()->account->GetItem(0)->password, QStringLiteral("New-pw-2"));
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.btnApply->isEnabled());
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(KDB_Settings::SettingsModule().csta_accounts()->account->GetItem(0)->password, QStringLiteral("New-pw-2"));
  EXPECT_TRUE(KDB_Settings::SettingsModule().csta_accounts()->account->GetItem(0)->unrestricted_access);
}

TEST_F(CSTAAccounts, WithoutTheRightEverythingIsDisabled) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  TfrmSystemServices w;
  for (QAction* a : {w.aAdd, w.aRename, w.aRemove}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(w.pnlLoginInfo->isEnabled());
  EXPECT_FALSE(w.btnApply->isEnabled());
  // A new login with the right: the actions follow it.
  w.show();
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.aAdd->isEnabled());
  EXPECT_TRUE(w.aRemove->isEnabled());
}

// The mouse on the accounts grid: the right button makes its row current before the pop-up of the
// three actions, a double click on an account renames it.
TEST_F(CSTAAccounts, ThePopUpActsOnTheRightButtonsRowAndADoubleClickRenames) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  TfrmSystemServices w;
  w.resize(560, 340);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgLogins;
  AnswerName(QStringLiteral("second"));
  w.aAdd->trigger();
  ASSERT_EQ(g->DataRowCount(), 2);
  ASSERT_EQ(w.CurrentIndex(), 1);
  const QString first = g->Cells(0, 0).toString();
  const QPoint row0 = g->CellRect(0, g->DataRowToGridRow(0)).center();
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, row0);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, row0);
  ASSERT_EQ(w.CurrentIndex(), 0);
  AnswerName(first + QStringLiteral("-2"));
  EXPECT_EQ(PopUpAndPick(g->viewport(), row0, QStringLiteral("&Rename")),
            QStringList({QStringLiteral("&Add new account"), QStringLiteral("&Rename"), QStringLiteral("&Delete")}));
  EXPECT_EQ(w.Editor().Account(0)->name, first + QStringLiteral("-2"));
  EXPECT_EQ(g->Cells(0, 0).toString(), first + QStringLiteral("-2"));
  EXPECT_EQ(w.Editor().Account(1)->name, QStringLiteral("second"));
  // A double click renames the account under it.
  AnswerName(QStringLiteral("second-2"));
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, g->DataRowToGridRow(1)).center());
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_EQ(w.Editor().Account(1)->name, QStringLiteral("second-2"));
  EXPECT_EQ(g->Cells(0, 1).toString(), QStringLiteral("second-2"));
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Cancel"));
}

// The grid's keys as a user presses them: Insert adds (up to 32, then the limit box under the
// window's caption), F2 renames, typed password and clicked boxes reach the account, Delete removes.
TEST_F(CSTAAccounts, TheGridKeysAddRenameAndDeleteAccounts) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  // As the program does at start-up: the module is registered and a committed transaction
  // reloads the modules it changed.
  KDB_Settings::RegisterSettingsModule();
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
  struct Unhook {
    ~Unhook() { SetCommitRefresh(nullptr); }
  } unhook;
  TfrmSystemServices w;
  w.show();
  const auto focusGrid = [&w] {
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.pvgLogins->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  };
  const auto press = [&](Qt::Key key) {
    focusGrid();
    QTest::keyClick(w.pvgLogins, key);
    QApplication::processEvents();
  };
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 1);
  AnswerName(QStringLiteral("dialer"));
  press(Qt::Key_Insert);
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 2);
  EXPECT_EQ(w.pvgLogins->Cells(0, 1).toString(), QStringLiteral("dialer"));
  EXPECT_EQ(w.CurrentIndex(), 1);
  EXPECT_TRUE(w.pnlLoginInfo->isEnabled());

  // Typed into the password box and a clicked recording box: the account takes both.
  QTest::keyClicks(w.edPassword, QStringLiteral("Typed-1"));
  QTest::mouseClick(w.cbOnDemand3rd, Qt::LeftButton, {}, QPoint(8, w.cbOnDemand3rd->height() / 2));
  EXPECT_TRUE(w.cbOnDemand3rd->isChecked());
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(w.btnApply->isEnabled());

  AnswerName(QStringLiteral("dialer-2"));
  press(Qt::Key_F2);
  EXPECT_EQ(w.pvgLogins->Cells(0, 1).toString(), QStringLiteral("dialer-2"));

  // Up to 32 accounts; the 33rd is refused with the limit and no name is asked.
  for (int n = w.pvgLogins->DataRowCount(); n < kMaxCSTAAccounts; ++n) {
    AnswerName(QStringLiteral("acct%1").arg(n));
    press(Qt::Key_Insert);
  }
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 32);
  press(Qt::Key_Insert);
  EXPECT_EQ(w.pvgLogins->DataRowCount(), 32);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("You have exceeded the maximum number of accounts. (32)"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), w.windowTitle());

  // Delete removes the current account without a question; the selection moves on.
  ASSERT_EQ(w.pvgLogins->DataRow(), 31);
  for (int n = 31; n >= 2; --n) {
    press(Qt::Key_Delete);
    ASSERT_EQ(w.pvgLogins->DataRow(), n - 1);
  }
  ASSERT_EQ(w.pvgLogins->DataRowCount(), 2);
  EXPECT_EQ(w.edPassword->text(), QStringLiteral("Typed-1"));
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(w.btnCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  KDB_Settings::SettingsModule().RefreshAll();
  const KDB_Settings::TCSTServerAccounts* stored = KDB_Settings::SettingsModule().csta_accounts();
  ASSERT_EQ(stored->account->Count(), 2);
  EXPECT_EQ(stored->account->GetItem(1)->name, QStringLiteral("dialer-2"));
  EXPECT_EQ(stored->account->GetItem(1)->password, QStringLiteral("Typed-1"));
  EXPECT_TRUE(stored->account->GetItem(1)->on_demand_3rd_party);

  // With no account left the details are disabled and the keys that need one do nothing.
  ASSERT_EQ(w.pvgLogins->DataRow(), 1);
  press(Qt::Key_Delete);
  ASSERT_EQ(w.pvgLogins->DataRow(), 0);
  press(Qt::Key_Delete);
  EXPECT_EQ(w.pvgLogins->DataRowCount(), 0);
  EXPECT_FALSE(w.pnlLoginInfo->isEnabled());
  EXPECT_FALSE(w.aRename->isEnabled());
  EXPECT_FALSE(w.aRemove->isEnabled());
}

}  // namespace
