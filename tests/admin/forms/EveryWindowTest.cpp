// Every window the main window's menus open, against velmsim (127.0.227.1), with every area of
// the program linked in and the program's own start-up: each opens from its menu entry, closes
// with its own Close or Cancel button taking its frame along, opens again where it was left, and
// F1 and its Help button ask for its own help topic.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "core/AdminMain.h"
#include "core/CentralLists.h"
#include "core/DPProgramFacts.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmOptions.h"
#include "core/WindowRegistry.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"
#include "FirstOpen.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* kPassword = "Every-Window-Pw-227";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// A menu entry and the window class it opens in the main window's frame; some windows keep only
// their position (a fixed size, or a design height they go back to).
struct Entry {
  const char* action;
  const char* window;
  bool positionOnly = false;
};

const Entry kEntries[] = {
    {"aVelmSlaves", "TfrmGroupVelmWren"},
    {"aLocations", "TfrmLocations"},
    {"aSIPandRTP", "TfrmSIPandRTP"},
    {"aSystemClock", "TfrmSystemClock"},
    {"aSystemSettings", "TfrmSystemSettings"},
    {"aSIPServers", "TfrmSIPServers"},
    {"aCodecProfiles", "TfrmCodecProfiles"},
    {"aBandwidthManagement", "TfrmBandwidthManagement"},
    {"aAnalogInterfacesFXS", "TfrmAnalogInterfacesFXS"},
    {"aAnalogInterfacesFXO", "TfrmAnalogInterfacesFXO"},
    {"aPCMInterfaces", "TfrmPCMInterfaces"},
    {"aSecurityPolicyManager", "TfrmSecurityPolicyManager"},
    {"aFirewallNNAT", "TfrmFirewallandnat"},
    {"aVPNEditor", "TfrmVPN"},
    {"aBRIInterfaces", "TfrmBRIInterfaces"},
    {"aALGEdit", "TfrmALGEdit"},
    {"aClockSource", "TfrmClockSource"},
    {"aDialPlan", "TfrmDialPlan"},
    {"aPhoneServices", "TfrmPhoneServices"},
    {"aSystemServices", "TfrmSystemServices"},
    {"aUsers", "TfrmUsers"},
    {"aVMLimits", "TfrmVMLimits"},
    {"aDevices", "TfrmMDevices"},
    {"aAssignment", "TfrmUserDevAssign"},
    {"aVelmWrenAssignment", "TfrmVelmWrenDevAssign"},
    {"aTimeouts", "TfrmTimeouts", true},
    {"aMusicOnHold", "TMusicOnHoldForm"},
    {"aHolidays", "TfrmHolidays"},
    {"aSpeedDial", "TfrmSpeedDial"},
    {"aACDConfig", "TfrmACDConfig"},
    {"aVMNotification", "TfrmVMNotification", true},
    {"aEMPSSettings", "TfrmEMPSSettings", true},
    {"aFaxCoverPages", "TfrmFaxCoverPage", true},
    {"aCAD", "TfrmCADConfig"},
    {"aOutboundDialer", "TfrmOutboundDialer"},
    {"aWebChat", "TfrmWebChat", true},
    {"aVXMLScripts", "TfrmProjectMgr"},
    {"aVXMLSelection", "TfrmAAScheduler"},
    {"aArchive", "TfrmArchiveConfig"},
    {"aSyslogConfigure", "TfrmSyslogConfig"},
    {"aSystemSounds", "TfrmSystemSounds"},
    {"aPatches", "TfrmPatches"},
    {"aDeviceStatus", "TfrmDeviceStatus"},
    {"aClientMonitor", "TdlgClientMonitor"},
    {"aSessionView", "TfrmCDRSessionMonitor"},
    {"aPhoneNumbers", "TfrmPhoneLookup"},
    {"aViewSystemServices", "TdlgSystemServiceStatus"},
    {"aVMUsage", "TfrmVMandFaxUsage"},
    {"aOutbCampaignViewer", "TfrmOutbCampaignViewer"},
    {"aCircuitStatus", "TfrmCircuitStatusVelmHeron", true},
    {"aIfView", "TfrmInterfacesView"},
    {"aRoutesView", "TfrmRoutesView"},
    {"aVPNTunnels", "TfrmVPNTunnels"},
    {"aVPNLog", "TfrmVPNLog"},
    {"aSIPMonitor", "TfrmSIPMonitor", true},
    {"aSIPandITSPStatus", "TfrmITSPandSIPStatus"},
    {"aSIPCallMonitoring", "TfrmSIPCallMonitoring"},
    {"aIVRMonitoring", "TfrmIVS2Monitoring"},
    {"aSyslogMonitor", "TfrmSyslog"},
    {"aHardware", "TfrmClustHardwareMonitor"},
    {"aRAIDManager", "TfrmRAIDManager"},
    {"aLogSettings", "TfrmLogSettings"},
    {"aLogFilesDownload", "TfrmLogFilesUpload"},
    {"aAdminConsole", "TfrmAdminConsole"},
};

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((227u << 8) | 1u);
  o.admin_password = kPassword;
  o.system_type = 1;
  o.seed_pstn = true;
  o.seed_auto_attendant = true;
  return o;
}

QString text(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')); }

// The form's own button with one of the texts, shown and enabled; the first text found wins.
QAbstractButton* ownButton(QWidget* form, const QStringList& texts) {
  for (const QString& t : texts)
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
      if (!qobject_cast<QToolButton*>(b) && b->isVisibleTo(form) && b->isEnabled() && text(b) == t) return b;
  return nullptr;
}

// The program as it starts: its services installed, logged in to the system, the central lists
// loaded and the main window shown. Started by the first suite, ended with the test program.
class Program : public ::testing::Test {
 public:
  static void Start() {
    if (form_) return;
    system_ = new Sim_Fixture(options());
    RegisterHostUI();
    InstallCentralLists();
    InstallMainFormModels();
    InstallSmallDialogsHost();
    InstallDPProgramFacts();
    InitGlobalOptions({});
    ResetSystemControllerState();
    InstallLibrarySystemControllerCalls();
    PrepareIniFile();
    for (const auto& install : StartupHooks().ProgramStart) install();
    ASSERT_TRUE(CoreLogin(QString::fromStdString(system_->address()), QStringLiteral("admin"),
                          QLatin1String(kPassword)));
    InitGlobalVariables();
    Globals().VelmConnected = true;
    form_ = new TMainForm;
    form_->show();
    form_->activateWindow();
    QApplication::processEvents();
  }
  static void End() {
    if (form_) form_->Frame()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!form_) return;
    delete form_;
    form_ = nullptr;
    FreeGlobalVariables();
    disconnect_from_velm();
    delete system_;
    system_ = nullptr;
  }

 protected:
  static void SetUpTestSuite() { Start(); }
  void TearDown() override {
    if (form_) form_->Frame()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qtvcl::DialogRunner::ClearScript();
  }

  // Chooses the entry in its menu and waits for its window; the sub-window, or null.
  static QMdiSubWindow* open(const Entry& e) {
    QAction* action = form_->Action(QLatin1String(e.action));
    if (!action) {
      ADD_FAILURE() << e.action << ": no such action";
      return nullptr;
    }
    // An entry this system's model hides (no expansion units, no RAID, a debug-mode entry) opens
    // its window through the registry, as the entry would.
    if (action->isEnabled() && action->isVisible())
      action->trigger();
    else
      TWindowRegistry::Invoke(QLatin1String(e.window), form_);
    QWidget* form = nullptr;
    wait_until([&] {
      form = qtvcl::MdiFrame::Find(e.window);
      return form != nullptr;
    });
    if (!form) {
      ADD_FAILURE() << e.action << " opened no " << e.window;
      return nullptr;
    }
    WaitUntil([] { return false; }, 200);  // the window's own first refresh
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
  }
  static bool wait_until(const std::function<bool()>& f) { return WaitUntil(f, 15000); }

  static Sim_Fixture* system_;
  static TMainForm* form_;
};
Sim_Fixture* Program::system_ = nullptr;
TMainForm* Program::form_ = nullptr;

// Ends the program before the process-wide set-up goes.
class ProgramEnd : public ::testing::Environment {
 public:
  void TearDown() override { Program::End(); }
};
::testing::Environment* const program_end = ::testing::AddGlobalTestEnvironment(new ProgramEnd);

class EveryWindow : public Program, public ::testing::WithParamInterface<Entry> {};
class EveryDialog : public Program {};

TEST_P(EveryWindow, ItsOwnButtonClosesItsFrameAndItOpensAgainWhereItWasLeft) {
  const Entry e = GetParam();
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  if (e.positionOnly)
    sub->move(41, 29);
  else
    sub->setGeometry(QRect(41, 29, sub->width() - 24, sub->height() - 16));
  const QRect placed = sub->geometry();
  QAbstractButton* own = ownButton(form, {QStringLiteral("Close"), QStringLiteral("Cancel")});
  ASSERT_NE(own, nullptr) << e.window << " has no Close or Cancel button";
  QPointer<QMdiSubWindow> frame(sub);
  QTest::mouseClick(own, Qt::LeftButton);
  EXPECT_TRUE(wait_until([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return frame.isNull() || !frame->isVisible();
  })) << e.window << ": its " << text(own).toStdString() << " button leaves its frame on screen";
  ASSERT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; }))
      << e.window << " is still open";

  QMdiSubWindow* again = open(e);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geometry(), placed) << e.window << ": placement not kept";
  EXPECT_EQ(form_->Frame()->subWindowList().size(), 1);
  // Later runs open the window as the first time.
  form_->Frame()->closeAllSubWindows();
  wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; });
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
}

TEST_P(EveryWindow, F1AndItsHelpButtonAskForItsOwnTopic) {
  const Entry e = GetParam();
  const int context = TdmHelp::HelpContextMap().value(QLatin1String(e.window));
  EXPECT_GT(context, 0) << e.window << " has no help topic";
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  QList<int> asked;
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(sub);
  QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_F1);
  EXPECT_TRUE(wait_until([&] { return !asked.isEmpty(); }))
      << e.window << ": F1 asked for nothing; main window enabled " << form_->isEnabled() << ", active "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
      << ", modal "
      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
  EXPECT_EQ(asked.value(0), context) << e.window << ": F1 from " << focused->metaObject()->className();
  if (QAbstractButton* help = ownButton(form, {QStringLiteral("Help")})) {
    asked.clear();
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return !asked.isEmpty(); })) << e.window << ": Help asked for nothing";
    EXPECT_EQ(asked.value(0), context) << e.window << ": its Help button";
  }
  QObject::disconnect(c);
}

// An administrator who may only look: whatever the keyboard does to the window's edits, spin
// boxes, check boxes and lists, there is nothing to apply.
TEST_P(EveryWindow, AnAdministratorWhoMayOnlyLookCannotApplyAChange) {
  const Entry e = GetParam();
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const TLoggedAdminProfile full = profile;
  profile.AllRights = false;
  profile.Access.fill(aatView);
  form_->EnableActions();
  struct Restore {
    TLoggedAdminProfile& p;
    TLoggedAdminProfile full;
    ~Restore() {
      p = full;
      Program::form_->EnableActions();
    }
  } restore{profile, full};
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  QStringList touched;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(form) || !w->isEnabled() || w->window() != form->window()) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
          qobject_cast<QComboBox*>(edit->parentWidget()))
        continue;
      QTest::keyClicks(edit, QStringLiteral("7"));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      if (spin->isReadOnly()) continue;
      QTest::keyClick(spin, Qt::Key_Up);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      QTest::keyClick(box, Qt::Key_Space);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QTest::keyClick(combo, Qt::Key_Down);
    } else {
      continue;
    }
    touched << firstopen::nameOf(w);
  }
  QApplication::processEvents();
  if (QAbstractButton* apply = ownButton(form, {QStringLiteral("Apply")}))
    ADD_FAILURE() << e.window << ": " << firstopen::nameOf(apply).toStdString()
                  << " is enabled for an administrator who may only look, after touching "
                  << touched.join(QStringLiteral(", ")).toStdString();
}

// The entries that open a modal dialog: F1 and the dialog's Help button ask for its topic, and
// its own Cancel or Close button ends it.
TEST_F(EveryDialog, F1AndItsHelpButtonAskForItsTopicAndItsCancelEndsIt) {
  const char* const entries[] = {"aChangeLogin",     "aBackupDB",          "aRestoreDB", "aBackupConfig",
                                 "aCertManagement",  "aInstallLanguage",   "aInstallVelmMobile",
                                 "aShutDown",        "aExchangeConfig",    "aHelpAbout"};
  for (const char* name : entries) {
    SCOPED_TRACE(name);
    QAction* action = form_->Action(QLatin1String(name));
    ASSERT_NE(action, nullptr);
    if (!action->isEnabled()) {
      ADD_FAILURE() << name << " is disabled";
      continue;
    }
    QString dialogClass;
    QList<int> asked;
    int expected = -1;
    bool ended = false;
    const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
    qtvcl::DialogRunner::ClearScript();
    // Boxes asked before the dialog are answered as the user's Cancel would.
    for (int i = 0; i < 3; ++i)
      qtvcl::DialogRunner::PushScript([&](QDialog* d) -> int {
        if (qobject_cast<QMessageBox*>(d) || !dialogClass.isEmpty()) return QDialog::Rejected;
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        expected = TdmHelp::ContextOf(d);
        QWidget* focused = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(focused, Qt::Key_F1);
        WaitUntil([&] { return !asked.isEmpty(); }, 5000);
        EXPECT_EQ(asked.value(0, -1), expected) << dialogClass.toStdString() << ": F1";
        if (QAbstractButton* help = ownButton(d, {QStringLiteral("Help")})) {
          asked.clear();
          QTest::mouseClick(help, Qt::LeftButton);
          WaitUntil([&] { return !asked.isEmpty(); }, 5000);
          EXPECT_EQ(asked.value(0, -1), expected) << dialogClass.toStdString() << ": its Help button";
        }
        if (QAbstractButton* own = ownButton(d, {QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("OK")})) {
          QTest::mouseClick(own, Qt::LeftButton);
          ended = WaitUntil([&] { return !d->isVisible(); }, 5000);
        }
        return d->result();
      });
    action->trigger();
    WaitUntil([&] { return !dialogClass.isEmpty(); }, 3000);
    QObject::disconnect(c);
    qtvcl::DialogRunner::ClearScript();
    EXPECT_FALSE(dialogClass.isEmpty()) << name << " ran no dialog";
    if (dialogClass.isEmpty()) continue;
    EXPECT_GT(expected, 0) << dialogClass.toStdString() << " has no help topic";
    EXPECT_FALSE(asked.isEmpty()) << dialogClass.toStdString() << ": F1 asked for nothing";
    EXPECT_TRUE(ended) << dialogClass.toStdString() << ": its own Cancel or Close did not end it";
  }
}

// Help > Help Topics opens the main window's own topic.
TEST_F(EveryDialog, HelpTopicsAsksForTheMainWindowsTopic) {
  QList<int> asked;
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
  form_->Action(QStringLiteral("aHelpTopics"))->trigger();
  QObject::disconnect(c);
  EXPECT_EQ(asked, QList<int>{TdmHelp::HelpContextMap().value(QStringLiteral("MainForm"))});
  EXPECT_GT(asked.value(0), 0);
}

void PrintTo(const Entry& e, std::ostream* os) { *os << e.action << " -> " << e.window; }

std::string nameOf(const ::testing::TestParamInfo<Entry>& info) { return info.param.window; }

INSTANTIATE_TEST_SUITE_P(MainMenu, EveryWindow, ::testing::ValuesIn(kEntries), nameOf);

}  // namespace
