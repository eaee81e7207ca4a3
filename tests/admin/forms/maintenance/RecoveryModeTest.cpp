// The emergency recovery dialog against velmsim's update application (127.0.0.249): the pages and
// their buttons, the reinstall with its progress and result, the network reset, the page of a
// failed previous start; pictures of every page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "CoreLogin.h"
#include "HelpProbe.h"
#include "RecoveryMode.h"
#include "ScreenPicture.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Updater.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "IPC_RPM_Extract_Manager.h"
#include "IPC_Update.h"

#include <memory>

namespace {

// Plays the user of the recovery dialog against a simulated system that the fixture owns, then
// checks the dialog's pages, texts and result code as well as the calls the simulated installer
// counted. SetUp starts the simulator and names its address in the global options, but it does not
// create the dialog: a test can first prepare the simulator's state and then call Open. The
// reinstall advances by the dialog's own timer, so the tests have to process events for it to
// move. Message boxes are read from a list shared by the whole process, from the position noted in
// SetUp onwards.
class RecoveryModeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(249u);
    system = std::make_unique<Sim_Fixture>(o);
    // The dialog is constructed without an address, so the global option has to name the simulator
    // before Open.
    Globals().optVelmBoxIPAddress = QStringLiteral("127.0.0.249");
    // Entries of earlier tests stay in the shared list; its present size is where this test's
    // messages begin.
    messages = int(SuppressedMessages().size());
  }
  void TearDown() override {
    // The dialog goes first, while the system it talks to still exists. Both resets do nothing
    // when a test has already released the object.
    d.reset();
    system.reset();
  }
  // make_unique builds the new dialog before the assignment destroys the old one, so a test that
  // opens a second dialog calls d.reset() first to avoid having two at once.
  void Open() {
    d = std::make_unique<TdlgRecoveryMode>();
    d->show();
    screenpicture::Settle(30);
  }
  QStringList NewMessages() const { return SuppressedMessages().mid(messages); }
  // Runs the reinstall's timer ticks until it has ended.
  void WaitForTheEnd() {
    QDeadlineTimer deadline(10000);
    while (d->tmReinstall.isActive() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A fatal assertion returns from this helper only; the calling test goes on with its next
    // line.
    ASSERT_FALSE(d->tmReinstall.isActive());
  }
  // The reference points into the simulator and ends with system.reset().
  Sim_Installer& installer() { return system->sim->installer(); }

  std::unique_ptr<Sim_Fixture> system;
  // Declared after the system, so it is destroyed before it even without TearDown.
  std::unique_ptr<TdlgRecoveryMode> d;
  int messages = 0;
};

TEST_F(RecoveryModeDialog, ReinstallRunsToItsEnd) {
  Open();
  EXPECT_EQ(d->Page(), TdlgRecoveryMode::pgWhatToDo);
  EXPECT_TRUE(d->rbExit->isChecked());
  EXPECT_FALSE(d->btnNext->isEnabled());
  EXPECT_FALSE(d->btnPrev->isEnabled());
  d->rbEnterEmergencyMode->setChecked(true);
  EXPECT_TRUE(d->btnNext->isEnabled());
  d->btnNext->click();
  ASSERT_EQ(d->Page(), TdlgRecoveryMode::pgFactoryDefault);
  EXPECT_TRUE(d->rbReinstallCurrentFW->isChecked());
  d->btnNext->click();
  ASSERT_EQ(d->Page(), TdlgRecoveryMode::pgRestart);
  EXPECT_FALSE(d->btnNext->isEnabled());  // "No" chosen
  d->rbYes->setChecked(true);
  // A reinstall has the progress page still ahead, so the button offers Next here; with the
  // network reset chosen the same page shows Finish.
  EXPECT_EQ(d->btnNext->text(), QStringLiteral("&Next   >>"));
  EXPECT_FALSE(d->lblProgressCaption->isVisible());
  d->btnNext->click();
  ASSERT_EQ(d->Page(), TdlgRecoveryMode::pgProgress);
  EXPECT_EQ(d->lblProgressCaption->text(), QStringLiteral("reinstall progress"));
  EXPECT_TRUE(d->lblProgressCaption->isVisible());
  EXPECT_FALSE(d->btnNext->isEnabled());
  EXPECT_FALSE(d->btnCancel->isEnabled());
  // Read right after the click, before any wait in the test: the click itself sends the request,
  // not a later timer tick.
  EXPECT_EQ(installer().count("async_reinstall"), 1u);
  WaitForTheEnd();
  EXPECT_TRUE(d->lblDone->text().startsWith(QStringLiteral("Firmware Reinstall successfully finished.")));
  EXPECT_NE(d->lblDone->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(d->btnNext->text(), QStringLiteral("&Finish"));
  EXPECT_TRUE(d->btnNext->isEnabled());
  EXPECT_FALSE(d->pbReinstall->isVisible());
  d->btnNext->click();
  EXPECT_EQ(d->result(), int(QDialog::Accepted));
  // The dialog has run this reinstall itself, so nothing is left for the caller to do.
  EXPECT_FALSE(d->bReinstall);
  EXPECT_TRUE(NewMessages().isEmpty()) << NewMessages().join(QLatin1Char('|')).toStdString();
}

TEST_F(RecoveryModeDialog, ProgressStepsAndAFailedReinstall) {
  Open();
  d->rbEnterEmergencyMode->setChecked(true);
  d->btnNext->click();
  d->btnNext->click();
  d->rbYes->setChecked(true);
  // With interval 0 the timer fires whenever the event loop has nothing else to do, so each state
  // set below is picked up without delay.
  d->tmReinstall.setInterval(0);
  // The system reports extraction, then an error; the dialog follows tick by tick.
  Sim_Installer::Async a;
  a.state = IPC_RPM_Extract_Manager::RPM_STATE_EXTRACT;
  a.item = "/var/rpm/apps.rpm";
  a.progress = 41.6f;
  d->btnNext->click();
  installer().set_async(a);
  QDeadlineTimer deadline(10000);
  while (d->lblExtracting->text() != QStringLiteral("Extracting apps.rpm") && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The item is a full path; the label shows its file name only.
  EXPECT_EQ(d->lblExtracting->text(), QStringLiteral("Extracting apps.rpm"));
  EXPECT_TRUE(d->lblExtracting->font().bold());
  // 41.6 is rounded to 42, not cut to 41.
  EXPECT_EQ(d->pbReinstall->value(), 42);
  // The last digit of the seconds is left open: 00:00 to 00:09 all match.
  EXPECT_TRUE(d->lblElapsedTime->text().startsWith(QStringLiteral("Elapsed time: 00:0")));
  a.state = IPC_RPM_Extract_Manager::RPM_STATE_DONE;
  // RPM_STATE_DONE ends a reinstall either way. The error code 3 makes it a failure here; the
  // Escape test sends the same state without setting a code and gets the success text.
  a.errcode = 3;
  a.errtext = "disk full";
  installer().set_async(a);
  WaitForTheEnd();
  EXPECT_FALSE(d->lblExtracting->font().bold());
  EXPECT_TRUE(d->imgExtracting->isVisibleTo(d.get()));
  EXPECT_EQ(d->lblDone->text(), QStringLiteral("Error occured while reinstalling firmware: disk full\r\nPress \"Finish\" to exit Recovery Mode."));
  EXPECT_EQ(d->lblDone->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(d->btnNext->isEnabled());
}

// Escape answers as Cancel does: it closes the dialog on a page where Cancel is on, and leaves a
// running reinstall alone (Cancel is off), so the reinstall still ends and finishes its session.
TEST_F(RecoveryModeDialog, EscapeDuringTheReinstallLeavesItRunning) {
  Open();
  QTest::mouseClick(d->rbEnterEmergencyMode, Qt::LeftButton, {}, QPoint(8, d->rbEnterEmergencyMode->height() / 2));  // on its circle
  QTest::mouseClick(d->btnNext, Qt::LeftButton);
  QTest::mouseClick(d->btnNext, Qt::LeftButton);
  QTest::mouseClick(d->rbYes, Qt::LeftButton, {}, QPoint(8, d->rbYes->height() / 2));  // on its circle
  Sim_Installer::Async a;
  a.state = IPC_RPM_Extract_Manager::RPM_STATE_EXTRACT;
  a.item = "/var/rpm/fs.rpm";
  // Set before the start, so that the reinstall stays in extraction until the test itself reports
  // the end.
  installer().set_async(a);
  QTest::mouseClick(d->btnNext, Qt::LeftButton);
  ASSERT_EQ(d->Page(), TdlgRecoveryMode::pgProgress);
  ASSERT_TRUE(d->tmReinstall.isActive());
  // The key goes to the widget with the focus, as a typed one would, or to the dialog when no
  // widget has it. The next line sends it to the dialog directly, so both ways are covered.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.get(), Qt::Key_Escape);
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->tmReinstall.isActive());
  a.state = IPC_RPM_Extract_Manager::RPM_STATE_DONE;
  installer().set_async(a);
  WaitForTheEnd();
  EXPECT_TRUE(d->lblDone->text().startsWith(QStringLiteral("Firmware Reinstall successfully finished.")));
  // Even after the end Escape does not close this page; only Finish does, and with the accepted
  // result.
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  QTest::mouseClick(d->btnNext, Qt::LeftButton);
  EXPECT_EQ(d->result(), int(QDialog::Accepted));

  // On the first page Cancel is on: Escape closes with the cancel result.
  d.reset();
  Open();
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), int(QDialog::Rejected));
}

// Help asks the main window for the recovery topic, context 1098, and the dialog stays.
TEST_F(RecoveryModeDialog, HelpAsksForTheRecoveryTopic) {
  HelpProbe main;  // made before the dialog, as the program's main window is
  Open();
  QTest::mouseClick(d->btnHelp, Qt::LeftButton);
  // The request need not have arrived when the click returns, so the test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return main.requested.size() == 1; }));
  EXPECT_EQ(main.requested.last(), 1098);
  EXPECT_TRUE(d->isVisible());
  // The probe is a local variable and ends before TearDown runs, so the dialog has to go here.
  d.reset();
}

TEST_F(RecoveryModeDialog, NetworkResetAndNewFirmware) {
  Open();
  d->rbEnterEmergencyMode->setChecked(true);
  d->btnNext->click();
  d->rbNetworkReset->setChecked(true);
  d->btnNext->click();
  d->rbYes->setChecked(true);
  // The reset has no progress page, so Finish is offered at once. Going back and changing the
  // choice must change the text each time the page is entered again.
  EXPECT_EQ(d->btnNext->text(), QStringLiteral("&Finish"));
  d->btnPrev->click();
  d->rbReinstallCurrentFW->setChecked(true);
  d->btnNext->click();
  EXPECT_EQ(d->btnNext->text(), QStringLiteral("&Next   >>"));
  d->btnPrev->click();
  d->rbNetworkReset->setChecked(true);
  d->btnNext->click();
  d->btnNext->click();
  EXPECT_EQ(d->result(), int(QDialog::Accepted));
  // Although the restart page was entered three times, only the final click sends the reset, and
  // no reinstall starts.
  EXPECT_EQ(installer().count("reset"), 1u);
  EXPECT_EQ(installer().last("reset"), std::to_string(int(IPC_Update::RESET_NETWORK)));
  EXPECT_EQ(installer().count("async_reinstall"), 0u);

  // "Install new firmware" leaves the clean install to the caller.
  InstallRecoveryModeDialog();
  d.reset();
  Open();
  d->rbEnterEmergencyMode->setChecked(true);
  d->btnNext->click();
  d->rbInstallNewFW->setChecked(true);
  d->btnNext->click();
  EXPECT_EQ(d->result(), int(QDialog::Accepted));
  EXPECT_TRUE(d->bReinstall);
  EXPECT_TRUE(bool(RecoveryWindows().ShowRecoveryDialog));
}

TEST_F(RecoveryModeDialog, AFailedPreviousStart) {
  // Set before Open, because the dialog picks its first page from this status.
  system->sim->updater().set_card_status(IPC_CompactFlash::CF_PreviousRunFailed);
  installer().set_emergency_ready(false);  // reachable, but not through the console port
  Open();
  EXPECT_EQ(d->Page(), TdlgRecoveryMode::pgPrevStartFailed);
  EXPECT_TRUE(d->IsVelmLarkPrevStFailed);
  EXPECT_TRUE(d->rbVelmLark_StartupCont->isEnabled());
  EXPECT_FALSE(d->rbVelmLark_Emergency->isEnabled());
  EXPECT_TRUE(NewMessages().isEmpty());
  EXPECT_FALSE(d->btnPrev->isEnabled());
  EXPECT_TRUE(d->btnNext->isEnabled());
  // The test switches the choice on by itself to walk the way behind it.
  d->rbVelmLark_Emergency->setEnabled(true);
  d->rbVelmLark_Emergency->setChecked(true);
  d->btnNext->click();
  EXPECT_EQ(d->Page(), TdlgRecoveryMode::pgFactoryDefault);
  d->btnPrev->click();
  // Back returns to the page the dialog started on, not to the usual first page.
  EXPECT_EQ(d->Page(), TdlgRecoveryMode::pgPrevStartFailed);
  // Without the system both choices go and the box says why.
  system.reset();
  d->EnDisableContinueStartup();
  EXPECT_FALSE(d->rbVelmLark_StartupCont->isEnabled());
  EXPECT_FALSE(d->rbVelmLark_Emergency->isEnabled());
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Emergency Recovery connection has been broken")});
}

TEST_F(RecoveryModeDialog, Pictures) {
  Open();
  // The pictures are compared with stored ones, so the size is fixed.
  d->resize(420, 260);
  const auto shot = [&](const char* name) {
    screenpicture::Settle(150);
    screenpicture::Compare(d->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QLatin1String(name));
  };
  shot("recovery-mode-what-to-do");
  d->rbEnterEmergencyMode->setChecked(true);
  d->btnNext->click();
  shot("recovery-mode-choice");
  d->btnNext->click();
  shot("recovery-mode-restart");
  // ShowPage jumps straight to the page; no failed start or running reinstall is needed.
  d->ShowPage(TdlgRecoveryMode::pgPrevStartFailed);
  shot("recovery-mode-previous-start-failed");
  d->ShowPage(TdlgRecoveryMode::pgProgress);
  // Fixed values stand in for those of a running reinstall, which would differ from run to run.
  d->lblElapsedTime->setText(QStringLiteral("Elapsed time: 01:07"));
  d->imgPreparing->setVisible(true);
  d->lblExtracting->setText(QStringLiteral("Extracting apps.rpm"));
  d->pbReinstall->setValue(42);
  shot("recovery-mode-progress");
}

}  // namespace
