// The main window's Maintenance and Support commands against velmsim (127.0.0.249) with the
// maintenance windows the program registers: the backup window's pages, firmware updates refused
// while the system updates, the clean install's check of the update application, and the
// support-server command.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "BackupFrm.h"
#include "RestoreWiz.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"

// Triggers the main window's maintenance and support commands against a simulated system and
// checks which window opens, which message appears or what the simulator records. Modal windows
// are answered by a script pushed to DialogRunner before the command, which inspects the dialog
// while it is open and rejects it. System conditions, such as an update in progress or a stopped
// installer, are set on the simulator first. The scripts, the global options and the main window's
// service hooks outlive a single test, so they are cleared or put back after use.
void InstallLibrarySystemControllerCalls();

namespace {

// Used for the simulator and for the login in SetUp, which must agree.
constexpr const char* kMenuPassword = "MaintMenu-Test-Pw1";

class MaintenanceMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(249u);
    o.admin_password = kMenuPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.249"), QStringLiteral("admin"), QLatin1String(kMenuPassword)));
    Globals().VelmConnected = true;
    // The script is static, so an entry left by an earlier test could answer this test's first
    // dialog.
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    system.reset();
  }
  Sim_Control& Control() { return system->sim->control(); }
  // The title of every modal window the command ran ("" when it ran none).
  QStringList Run(TMainForm& form, const char* action) {
    QStringList shown;
    // Each entry is the dialog's class name, and for the backup window also its page, as in
    // "TfrmBackup:" followed by the page number. Returning Rejected closes the window without
    // starting any work.
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      shown << QString::fromLatin1(d->metaObject()->className());
      if (auto* backup = qobject_cast<TfrmBackup*>(d)) shown.last() += QStringLiteral(":%1").arg(backup->ActivePage());
      return int(QDialog::Rejected);
    });
    QAction* a = form.Action(QLatin1String(action));
    EXPECT_TRUE(a && a->isEnabled()) << action;
    // trigger() runs the command, with its modal windows, before it returns, so the list is
    // complete on the next line.
    if (a) a->trigger();
    // The script holds a reference to the local list. If the command opened no window it is still
    // waiting, and must go before this function returns.
    qtvcl::DialogRunner::ClearScript();
    return shown;
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(MaintenanceMenu, BackupRestoreAndScheduledBackupOpenTheirPagesOfTheBackupWindow) {
  TMainForm form;
  const struct {
    const char* action;
    int page;
  } cases[] = {{"aBackupDB", TfrmBackup::bpBackup},
               {"aRestoreDB", TfrmBackup::bpRestore},
               {"aBackupConfig", TfrmBackup::bpScheduler}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Comparing the whole list also proves that the command opened just one window.
    EXPECT_EQ(Run(form, c.action), QStringList{QStringLiteral("TfrmBackup:%1").arg(c.page)});
  }
}

// The "Restore" tool button clicked in the main window: the backup window opens showing its
// restore page, the navigation list on "Restore".
TEST_F(MaintenanceMenu, TheRestoreToolButtonClickedOpensTheBackupWindowOnItsRestorePage) {
  TMainForm form;
  // Needed for the search below, which accepts only visible tool buttons; before show() none of
  // them would match.
  form.show();
  QAction* restore = form.Action(QStringLiteral("aRestoreDB"));
  ASSERT_TRUE(restore && restore->isEnabled());
  QToolButton* button = nullptr;
  // The button is found by its default action, not by name or position, so moving it within the
  // window does not break the test.
  for (QToolButton* b : form.findChildren<QToolButton*>())
    if (b->defaultAction() == restore && b->isVisible()) button = b;
  ASSERT_NE(button, nullptr) << "no shown tool button for Restore";
  bool shown = false;
  qtvcl::DialogRunner::PushScript([&shown](QDialog* d) {
    auto* backup = qobject_cast<TfrmBackup*>(d);
    EXPECT_NE(backup, nullptr) << d->metaObject()->className();
    if (!backup) return int(QDialog::Rejected);
    // Read while the dialog is running. It also tells the check after the click that the script
    // was called at all.
    shown = backup->isVisible();
    EXPECT_EQ(backup->ActivePage(), int(TfrmBackup::bpRestore));
    EXPECT_TRUE(backup->RestoreWiz->isVisible());
    EXPECT_TRUE(backup->PageControl->currentWidget()->isAncestorOf(backup->RestoreWiz));
    QListWidgetItem* nav = backup->lvNavigation->currentItem();
    EXPECT_TRUE(nav && nav->text().trimmed() == QStringLiteral("Restore")) << (nav ? nav->text().toStdString() : "no item");
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  qtvcl::DialogRunner::ClearScript();
  EXPECT_TRUE(shown) << "the backup window did not open";
}

TEST_F(MaintenanceMenu, AFirmwareUpdateIsRefusedWhileTheSystemUpdatesOrAppliesAPatch) {
  TMainForm form;
  const QString denied = QStringLiteral("Firmware update request denied. A firmware update is already in progress.");
  // Two states and two actions make four combinations. Each must open no window and add exactly
  // the one refusal.
  for (int state : {1, 2}) {  // a firmware update, a patch
    SCOPED_TRACE(state);
    Control().set_number("rt_state", state);
    for (const char* action : {"aUpdateSystem", "aCleanInstall"}) {
      SCOPED_TRACE(action);
      // Taken anew for each action, since the messages of the earlier combinations stay in the
      // list.
      const qsizetype before = SuppressedMessages().size();
      EXPECT_TRUE(Run(form, action).isEmpty());
      EXPECT_EQ(SuppressedMessages().mid(before), QStringList{denied});
    }
  }
  Control().set_number("rt_state", 0);
}

TEST_F(MaintenanceMenu, ACleanInstallNeedsTheUpdateApplicationAndStaysDisabledUntilTheActionsAreRecomputed) {
  TMainForm form;
  system->sim->set_installer_running(false);
  const qsizetype before = SuppressedMessages().size();
  EXPECT_TRUE(Run(form, "aCleanInstall").isEmpty());
  EXPECT_EQ(SuppressedMessages().mid(before),
            QStringList{QStringLiteral("VelmHeron is not ready for Clean Install. Unable to connect to "
                                       "\"velmupdate\" application.")});
  // The failed attempt itself disables the action. The simulator's installer is started again
  // below, and EnableActions() then brings the command back.
  EXPECT_FALSE(form.Action(QStringLiteral("aCleanInstall"))->isEnabled());
  system->sim->set_installer_running(true);
  form.EnableActions();
  EXPECT_TRUE(form.Action(QStringLiteral("aCleanInstall"))->isEnabled());
}

TEST_F(MaintenanceMenu, TheSupportCommandConnectsToTheDefaultServerAndADisconnectShowsInTheStatusBar) {
  // Started without "TSAddr": the default support server.
  InitGlobalOptions(QStringList());
  // Kept so that the hook the program registered can be put back at the end of the test.
  const auto offer = MainFormServices().ShowCSSConnectOfferFromMenu;
  // Accepts at once and opens no dialog. It captures nothing, so it does not depend on the
  // lifetime of local variables.
  MainFormServices().ShowCSSConnectOfferFromMenu = [](QWidget*) { return true; };
  {
    TMainForm form;
    QAction* a = form.Action(QStringLiteral("aCustomerService"));
    a->trigger();
    EXPECT_TRUE(a->isChecked());
    // The server name was never set by the test, so finding kDefaultTechSupport here shows that it
    // came from InitGlobalOptions with an empty argument list.
    EXPECT_EQ(Control().last("cs_connect"), std::string("-1 ") + kDefaultTechSupport);
    a->trigger();
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(Control().count("cs_disconnect"), 1);
    auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    ASSERT_NE(panel, nullptr);
    // The status text is not expected to be there as soon as trigger() returns, so it is waited
    // for; the form has to stay alive meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return panel->text() == QStringLiteral("Technical support: Disconnected"); }, 10000))
        << panel->text().toStdString();
  }
  MainFormServices().ShowCSSConnectOfferFromMenu = offer;
  Globals().optTechSupport.clear();
}

}  // namespace
