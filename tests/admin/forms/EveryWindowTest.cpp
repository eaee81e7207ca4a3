// Every window the main window's menus open, against velmsim (127.0.227.1), with every area of
// the program linked in and the program's own start-up: each opens from its menu entry, closes
// with its own Close or Cancel button taking its frame along, opens again where it was left, F1
// and its Help button ask for its own help topic, and its grids' cell editors open by a click and
// by F2.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWindow>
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
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QMouseEvent>
#include <QTabWidget>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/AdminMain.h"
#include "core/CentralLists.h"
#include "core/DPProgramFacts.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/Holidays.h"
#include "core/InternMessages.h"
#include "core/InitialWizardFrm.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"
#include "core/VelmOptions.h"
#include "core/WindowRegistry.h"
#include "core/DBMgrConnection.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/features/ODCampaigns.h"
#include "KDBMirror_Occ.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "core/CADTemplates.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "sim/Sim_Slaves.h"
#include "kdb/modules/CallRouting.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridEditors.h"
#include "grid/VedavoGridMediator.h"
#include "grid/kstrgrid.h"
#include "forms/features/MusicOnHoldTypes.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Login_Upcalls.h"
#include "uilib/system/SystemExports.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"
#include "FirstOpen.h"
#include "GridInput.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* kPassword = "Every-Window-Pw-227";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// A menu entry and the window class it opens in the main window's frame; some windows keep only
// their position (a fixed size, or a design height they go back to). Escape presses the Close or
// Cancel button of every window, except in the security policy window while nothing is changed
// (its Close becomes the cancel kind only with a change).
enum : int { kPositionOnly = 1, kEscapeOnlyWhenChanged = 2 };
struct Entry {
  const char* action;
  const char* window;
  int flags = 0;
  bool positionOnly() const { return flags & kPositionOnly; }
  bool escapeOnlyWhenChanged() const { return flags & kEscapeOnlyWhenChanged; }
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
    {"aSecurityPolicyManager", "TfrmSecurityPolicyManager", kEscapeOnlyWhenChanged},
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
    {"aTimeouts", "TfrmTimeouts", kPositionOnly},
    {"aMusicOnHold", "TMusicOnHoldForm"},
    {"aHolidays", "TfrmHolidays"},
    {"aSpeedDial", "TfrmSpeedDial"},
    {"aACDConfig", "TfrmACDConfig"},
    {"aVMNotification", "TfrmVMNotification", kPositionOnly},
    {"aEMPSSettings", "TfrmEMPSSettings", kPositionOnly},
    {"aFaxCoverPages", "TfrmFaxCoverPage", kPositionOnly},
    {"aCAD", "TfrmCADConfig"},
    {"aOutboundDialer", "TfrmOutboundDialer"},
    {"aWebChat", "TfrmWebChat", kPositionOnly},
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
    {"aVMUsage", "TfrmVMandFaxUsage"},
    {"aOutbCampaignViewer", "TfrmOutbCampaignViewer"},
    {"aCircuitStatus", "TfrmCircuitStatusVelmHeron", kPositionOnly},
    {"aIfView", "TfrmInterfacesView"},
    {"aRoutesView", "TfrmRoutesView"},
    {"aVPNTunnels", "TfrmVPNTunnels"},
    {"aVPNLog", "TfrmVPNLog"},
    {"aSIPMonitor", "TfrmSIPMonitor", kPositionOnly},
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
    servedQueued();  // the window's own first refresh
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
  }
  // Until what the opening queued has been served: the events it posted and the zero timers it
  // started (a window's first refresh), and what those queued in turn.
  static void servedQueued() {
    for (int round = 0; round < 2; ++round) {
      const auto served = std::make_shared<bool>(false);
      QTimer zero;
      zero.setSingleShot(true);
      QObject::connect(&zero, &QTimer::timeout, [served] {
        QMetaObject::invokeMethod(qApp, [served] { *served = true; }, Qt::QueuedConnection);
      });
      zero.start(0);
      WaitUntil([&] { return *served; }, 15000);
    }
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
  if (e.positionOnly())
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
  // Its placement is its own: kept under its class, never under a base class another window shares.
  const QStringList sections = qtvcl::IniFile(FullIniFileName()).ReadSections();
  EXPECT_TRUE(std::any_of(sections.begin(), sections.end(), [&](const QString& s) {
    return s == QLatin1String(e.window) || s.endsWith(QLatin1String("::") + QLatin1String(e.window));
  })) << e.window << ": placement kept under " << qtvcl::IniFile(FullIniFileName()).ReadSections().join(QLatin1Char(',')).toStdString();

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

// Escape pressed where the window has the keyboard: in a window with a Close or Cancel button it
// does what that button does (closing the unchanged window and its frame); in a window without
// one, and in the security policy window while nothing is changed, it does nothing.
TEST_P(EveryWindow, EscapeClosesItAsItsCloseOrCancelButtonDoes) {
  const Entry e = GetParam();
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QPointer<QMdiSubWindow> frame(sub);
  QWidget* form = sub->widget();
  const bool closes = ownButton(form, {QStringLiteral("Close"), QStringLiteral("Cancel")}) && !e.escapeOnlyWhenChanged();
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(sub);
  QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  if (closes) {
    EXPECT_TRUE(wait_until([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return frame.isNull() || !frame->isVisible();
    })) << e.window << ": Escape in " << focused->metaObject()->className() << " left it open";
    EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; })) << e.window << " is still open";
  } else {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame.isNull()) << e.window << ": Escape closed it";
    EXPECT_TRUE(frame->isVisible()) << e.window << ": Escape closed it";
  }
}

// A changed window: Escape takes the Cancel button's path, so the window asks before it drops the
// change (the test mode answers Yes): it reloads and stays open, its button reading Close again,
// and the next Escape closes it. Two windows whose Close was not of the cancel kind before.
TEST_F(EveryDialog, EscapeInAChangedWindowAsksBeforeItDropsTheChange) {
  const Entry cases[] = {{"aSIPandRTP", "TfrmSIPandRTP"}, {"aSyslogConfigure", "TfrmSyslogConfig"}};
  for (const Entry& e : cases) {
    SCOPED_TRACE(e.window);
    QPointer<QMdiSubWindow> sub(open(e));
    ASSERT_TRUE(sub);
    QWidget* form = sub->widget();
    form_->activateWindow();
    form_->Frame()->setActiveSubWindow(sub);
    // The first control whose change turns Close into Cancel.
    QWidget* touched = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(form) || !w->isEnabled() || w->window() != form->window()) continue;
      if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w); spin && !spin->isReadOnly()) {
        QTest::keyClick(spin, Qt::Key_Up);
      } else {
        continue;
      }
      QApplication::processEvents();
      if (ownButton(form, {QStringLiteral("Cancel")})) {
        touched = w;
        break;
      }
    }
    ASSERT_NE(touched, nullptr) << "no change turned its Close into Cancel";
    const qsizetype said = SuppressedMessages().size();
    QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(focused, Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return SuppressedMessages().size() > said; }))
        << "Escape in " << firstopen::nameOf(focused).toStdString() << " after a change of "
        << firstopen::nameOf(touched).toStdString() << " asked nothing";
    EXPECT_EQ(SuppressedMessages().value(said), QStringLiteral("Discard Changes?"));
    ASSERT_TRUE(wait_until([&] { return ownButton(form, {QStringLiteral("Close")}) != nullptr; }))
        << "the change was not dropped";
    ASSERT_FALSE(sub.isNull()) << "Escape closed the changed window";
    EXPECT_TRUE(sub->isVisible()) << "Escape closed the changed window";
    focused = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; })) << "the second Escape left it open";
    EXPECT_EQ(SuppressedMessages().size(), said + 1) << "the unchanged window asked again";
  }
}

// The script editor a new project opens from the project manager is a child window of the main
// window's frame, so it can be closed without a window manager: Escape closes it through its close
// path, which asks about the unsaved project first. (Here the administrator may no longer upload
// scripts, so the question is whether to drop the changes, which the test mode answers Yes.)
TEST_F(EveryDialog, TheScriptEditorOpensInTheFrameAndEscapeClosesItAfterItsQuestion) {
  QPointer<QMdiSubWindow> mgr(open(Entry{"aVXMLScripts", "TfrmProjectMgr"}));
  ASSERT_TRUE(mgr);
  QToolButton* newButton = nullptr;
  for (QToolButton* b : mgr->widget()->findChildren<QToolButton*>())
    if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("aNew")) newButton = b;
  ASSERT_NE(newButton, nullptr);
  qtvcl::DialogRunner::ClearScript();
  qtvcl::DialogRunner::PushScript([](QDialog* d) -> int {
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("edProjectName"));
    if (!name) return QDialog::Rejected;
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("EscapeProbe"));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (text(b) == QLatin1String("OK")) QTest::mouseClick(b, Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(newButton, Qt::LeftButton);
  QWidget* editor = nullptr;
  ASSERT_TRUE(wait_until([&] { return (editor = qtvcl::MdiFrame::Find("TfrmAAEdit")) != nullptr; }))
      << "no script editor in the frame; asked " << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  qtvcl::DialogRunner::ClearScript();
  QPointer<QMdiSubWindow> sub(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
  ASSERT_TRUE(sub);

  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const TLoggedAdminProfile full = profile;
  struct Restore {
    TLoggedAdminProfile& p;
    TLoggedAdminProfile full;
    ~Restore() {
      p = full;
      NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
      Program::form_->EnableActions();
    }
  } restore{profile, full};
  profile.AllRights = false;
  profile.Rights.fill(aatView);
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);

  // The main window has the keyboard again after the name dialog (the key goes through the
  // shortcut map, which asks the focus window).
  form_->windowHandle()->requestActivate();
  ASSERT_TRUE(wait_until([&] { return QGuiApplication::focusWindow() == form_->windowHandle(); }));
  form_->Frame()->setActiveSubWindow(sub);
  const qsizetype said = SuppressedMessages().size();
  QWidget* focused = editor->focusWidget() ? editor->focusWidget() : editor;
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  ASSERT_TRUE(wait_until([&] { return SuppressedMessages().size() > said; }))
      << "Escape in " << firstopen::nameOf(focused).toStdString() << " asked nothing";
  EXPECT_EQ(SuppressedMessages().value(said), QStringLiteral("Discard Changes?"));
  EXPECT_TRUE(wait_until([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sub.isNull() && qtvcl::MdiFrame::Find("TfrmAAEdit") == nullptr;
  })) << "Escape left the editor open";
}

// Escape belongs to the window that has the keyboard: with the circuit status window open behind,
// Escape in the timeouts window closes that one only, and then Escape in the circuit status
// window closes it.
TEST_F(EveryDialog, EscapeActsInTheWindowThatHasTheKeyboardOnly) {
  auto open_ = [](const char* action, const char* window) { return Program::open(Entry{action, window}); };
  QPointer<QMdiSubWindow> status(open_("aCircuitStatus", "TfrmCircuitStatusVelmHeron"));
  QPointer<QMdiSubWindow> timeouts(open_("aTimeouts", "TfrmTimeouts"));
  ASSERT_TRUE(status && timeouts);
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(timeouts);
  QWidget* focused = timeouts->widget()->focusWidget() ? timeouts->widget()->focusWidget() : timeouts->widget();
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find("TfrmTimeouts") == nullptr; }));
  EXPECT_NE(qtvcl::MdiFrame::Find("TfrmCircuitStatusVelmHeron"), nullptr);
  ASSERT_FALSE(status.isNull());
  form_->Frame()->setActiveSubWindow(status);
  focused = status->widget()->focusWidget() ? status->widget()->focusWidget() : status->widget();
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find("TfrmCircuitStatusVelmHeron") == nullptr; }));
}

// A column of one of the window's grids, found by its header caption, as the user sees it: a click
// on its header, whether the grid is now sorted by it, and its texts from the top row down.
struct SortableColumn {
  std::function<void()> click;
  std::function<bool()> sortsByIt;
  std::function<QStringList()> texts;
};

std::optional<SortableColumn> findColumn(QWidget* form, const QString& caption) {
  for (auto* g : form->findChildren<VelmGrid::TVedavoGrid*>()) {
    if (!g->isVisibleTo(form)) continue;
    for (int i = 0; i < g->ColumnsCount(); ++i) {
      VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i);
      if (!c->Visible() || c->HeaderCaption() != caption) continue;
      return SortableColumn{[g, c] {
                              g->window()->activateWindow();
                              // A column out of the grid's view is first scrolled in with the
                              // arrows of its horizontal scroll bar.
                              QScrollBar* bar = g->horizontalScrollBar();
                              const int col = c->VisibleIndex();
                              for (int i = 0; i < 16 && bar->isVisible(); ++i) {
                                const bool left = col < g->LeftCol();
                                if (!left && col < g->LeftCol() + g->VisibleColCount()) break;
                                QTest::mouseClick(bar, Qt::LeftButton, {},
                                                  left ? QPoint(3, bar->height() / 2) : QPoint(bar->width() - 4, bar->height() / 2));
                                QApplication::processEvents();
                              }
                              const QPoint at = g->CellRect(c->VisibleIndex(), 0).center();
                              QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
                            },
                            [g, c] { return g->IsSorted() && c->SortOrder == 0; },
                            [g, i] {
                              QStringList out;
                              for (int r = 0; r < g->DataRowCount(); ++r) out << g->Cells(i, r).toString();
                              return out;
                            }};
    }
  }
  // The string grids: a click on the header cell of the column.
  for (auto* g : form->findChildren<VelmGrid::TKStringGrid*>()) {
    if (!g->isVisibleTo(form)) continue;
    const VelmGrid::TKGridColumnList& shown = g->VisibleColumns();
    for (int i = 0; i < shown.Count(); ++i) {
      VelmGrid::TKGridColumn* c = shown.Items(i);
      if (c->Caption() != caption) continue;
      return SortableColumn{[g, i] {
                              g->window()->activateWindow();
                              QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->TStringGrid::CellRect(i, 0).center());
                            },
                            [g, c] {
                              return g->SortedColumns().Count() > 0 && g->SortedColumns()[0] == c &&
                                     c->SortOrder() != VelmGrid::TColumnSorting::csNone;
                            },
                            [g, i] {
                              QStringList out;
                              for (int r = 0; r < g->RowCount(); ++r) out << g->Cells(i, r);
                              return out;
                            }};
    }
  }
  auto byHeader = [](QHeaderView* h, int i) {
    return [h, i] {
      const QPoint at(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2);
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
  };
  // Item views: a tree's or a table's header over the view's model.
  for (auto* v : form->findChildren<QAbstractItemView*>()) {
    QHeaderView* h = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(v)) h = tree->header();
    else if (auto* table = qobject_cast<QTableView*>(v)) h = table->horizontalHeader();
    if (!h || !v->model() || !v->isVisibleTo(form) || h->isHidden()) continue;
    QAbstractItemModel* m = v->model();
    for (int i = 0; i < m->columnCount(); ++i) {
      if (h->isSectionHidden(i) || m->headerData(i, Qt::Horizontal).toString() != caption) continue;
      return SortableColumn{byHeader(h, i),
                            [h, i] { return h->sortIndicatorSection() == i && h->isSortIndicatorShown(); },
                            [m, i] {
                              QStringList out;
                              for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, i)).toString();
                              return out;
                            }};
    }
  }
  return std::nullopt;
}

// A window and the columns its Part says a header click sorts; `prepare` gives the system rows
// to sort where it has none of its own.
struct SortEntry {
  const char* action;
  const char* window;
  std::vector<const char*> columns;
  void (*prepare)(Sim_Fixture*) = nullptr;
};

// Four log events of the last hour, of different times, severities and texts.
void logEvents(Sim_Fixture* system) {
  Sim_Log_Server& log = system->sim->log_server();
  if (log.id_range().to - log.id_range().from >= 3) return;
  const std::uint32_t now = std::uint32_t(std::time(nullptr));
  // Syslog lines: a 41-character header, the text and a line end.
  auto line = [](const char* text) {
    std::string header = "Dec 17 10:00:00 velm velm-core[3210]: ";
    header.resize(41, ' ');
    return header + text + "\n";
  };
  const Sim_Log_Server::Event events[] = {{7, 3, now - 3000, line("Trunk b went down")},
                                          {7, 6, now - 2000, line("admin logged in")},
                                          {7, 4, now - 1000, line("Disk almost full")},
                                          {7, 5, now - 500, line("Certificate renewed")}};
  // Stored and sent to the program as the system logs them.
  for (const auto& e : events)
    velmsim_post_log_event(*system->sim, log.add_event(e.type, e.severity, e.timestamp, e.message), e.severity, e.message,
                           e.timestamp);
}

// Users, phones and their profiles of the demonstration system.
void seedDemo(Sim_Fixture* system) {
  const Sim_Demo_Result r = sim_seed_demo(*system->sim);
  ASSERT_TRUE(r.error.empty()) << r.error;
}

// The demonstration system, with neither side of the assignment window following the other (a
// followed object's rows stay on top whatever the direction).
void seedDemoUntracked(Sim_Fixture* system) {
  seedDemo(system);
  Options().optUserDeviceFormTrackKind = 0;
}

// Three hold-music files of different names, sizes and lengths in the system's music storage.
void storeHoldMusic(Sim_Fixture*) {
  THoldMusicArea area;
  std::map<QString, std::int64_t> stored;
  for (const auto& [n, size] : area.DirEx()) stored[n] = size;
  QTemporaryDir dir;
  const std::pair<const char*, int> files[] = {{"b-lullaby.wav", 8000}, {"A-march.wav", 24000}, {"c-waltz.wav", 4000}};
  for (const auto& [name, samples] : files) {
    if (stored.count(QLatin1String(name))) continue;
    // 8 kHz, mono, 8-bit mu-law.
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    wav.append("RIFF");
    u32(quint32(36 + samples));
    wav.append("WAVEfmt ");
    u32(16);
    u16(7);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    wav.append("data");
    u32(quint32(samples));
    wav.append(QByteArray(samples, char(0xff)));
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
    f.close();
    QString error;
    ASSERT_TRUE(area.Upload(path, QLatin1String(name), &error)) << name << ": " << error.toStdString();
  }
}

// Three calls in progress, of different numbers, starts and members.
void activeSessions(Sim_Fixture* system) {
  Sim_Queries& q = system->sim->queries();
  const std::int32_t now = std::int32_t(std::time(nullptr));
  const Sim_Queries::Session sessions[] = {{52, false, now - 30, "Carl", "102", "Dora", "201"},
                                           {51, false, now - 600, "Anna", "100", "Bob", "200"},
                                           {53, false, now - 120, "Erik", "103", "Bert", "202"}};
  for (const auto& s : sessions)
    if (!q.has_session(s.id)) q.add_session(s);
}

// Three installed patches, stored out of order.
void installedPatches(Sim_Fixture* system) {
  Sim_System_Store& store = system->sim->system_store();
  for (const char* name : {"fix-20.patch", "fix-3.patch", "fix-11.patch"})
    if (!store.patch_named(name)) store.add_patch(name, std::string("velm-") + name);
}

// Two client programs of different names and versions besides the program itself.
void connectedClients(Sim_Fixture* system) {
  static bool added = false;
  if (added) return;
  added = true;
  system->sim->queries().add_client({"csta-app", "CSTA Gateway", "2.0", "Windows", 0x0A000031, 1040, 2});
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000030, 5222, 1});
}

// Three SIP servers of names out of order, stored as the window's Apply stores them.
void sipServers(Sim_Fixture*) {
  namespace CR = KDB_CallRouting;
  const char* names[] = {"Branch PBX", "annex", "Carrier"};
  auto stored = [&] {
    int found = 0;
    const CR::TITSPConfig* c = CR::GlobalITSP();
    for (int i = 0; c && i < c->ITSP()->Count(); ++i)
      for (const char* n : names) found += c->ITSP()->GetItem(i)->name == QLatin1String(n);
    return found;
  };
  if (stored() == 3) return;
  CR::TITSPConfig config(nullptr);
  config.Assign(*CR::GlobalITSP());
  int host = 40;
  for (const char* n : names) {
    CR::TITSP* e = config.CreateITSP(CR::T_ITSP_SIP_Type::ist_SIP);
    e->IsNew = true;
    e->name = QLatin1String(n);
    e->CreateServer()->address = QStringLiteral("10.0.7.%1").arg(host++);
  }
  TransactionDescription t = StartTransaction();
  CR::CallRoutingModule().QueueForUpdate(t, {&config});
  CommitTransaction();
  ASSERT_TRUE(WaitUntil([&] { return stored() == 3; }, 10000));
}

// Three outbound campaigns of names out of order, stored as the dialer window stores them.
void outboundCampaigns(Sim_Fixture* system) {
  seedDemo(system);  // a system always has services; the campaigns come on top of them
  TODCampaignsEditor ed;
  ed.LoadData(true);
  for (const char* n : {"Renewals", "autumn", "Billing"}) {
    const QString name = QLatin1String(n);
    const std::vector<TVelmSystemService*> stored = ed.CampaignServices();
    if (std::any_of(stored.begin(), stored.end(), [&](TVelmSystemService* s) { return s->PlanName == name; })) continue;
    TVelmSystemService* s = ed.AddCampaign();
    ASSERT_NE(s, nullptr);
    s->PlanName = name;
    ed.CampaignOf(s)->callProcessing->onAnswered->scriptName = QStringLiteral("welcome");
  }
  if (ed.Modified()) ASSERT_TRUE(ed.Apply());
}

// Voice mailboxes of three users of the demonstration system, of different use and limits.
void usedMailboxes(Sim_Fixture* system) {
  seedDemo(system);
  CentralLists().VelmUsers->Velm_GetUserList();
  ASSERT_GE(CentralLists().VelmUsers->Count(), 3);
  const std::int32_t use[][3] = {{12, 100, 300}, {40, 50, 20}, {3, 200, 95}};  // messages, limit, seconds
  for (int i = 0; i < 3; ++i) {
    Sim_Queries::Mailbox m;
    m.messages = use[i][0];
    m.messages_max = use[i][1];
    m.seconds = use[i][2];
    TOwnerID o;
    std::memset(static_cast<void*>(&o), 0, sizeof o);
    o._Type = OT_USER;
    o.User._ID = CentralLists().VelmUsers->VelmUsers(i)->UserId;
    system->sim->queries().set_mailbox(Sim_Queries::owner_key(o), m);
  }
}

// Three expansion units of the system.
void expansionUnits(Sim_Fixture* system) {
  if (KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() >= 3) return;
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 3));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 3; }, 10000));
}

// Three call-data templates of names out of order, stored as the window's Apply stores them.
void cadTemplates(Sim_Fixture*) {
  TCADTemplates*& global = CentralLists().VelmCADTemplates;
  if (!global) global = new TCADTemplates;
  if (global->Count() == 0) global->Velm_GetTemplateFieldList();
  if (global->Count() >= 3) return;
  TCADCodeLists codes;
  codes.Velm_GetCustomCodeLists();
  TCADTemplates copy;
  global->Clone(copy);
  for (const char* n : {"Sales", "billing", "Returns"}) {
    auto* t = new TCADTemplate;
    t->SetName(QLatin1String(n));
    t->SetListID(copy.GetUniqFakeId());
    t->SetInternalObjectState(iosNew);
    t->SetTitle(QLatin1String(n));
    t->SetDisplayRule(CAD_DR_ON_ANSWER);
    t->SetCADCodeLists(&codes);
    copy.AddVisibleItem(t);
  }
  StartTransaction();
  global->MergeWithClone(copy);
  CommitTransaction();
  ASSERT_GE(global->Count(), 3);
}

const SortEntry kSortEntries[] = {
    {"aDevices", "TfrmMDevices", {"Device ID"}, &seedDemo},
    {"aDeviceStatus", "TfrmDeviceStatus", {"Device ID"}, &seedDemo},
    {"aSIPServers", "TfrmSIPServers", {"Name"}, &sipServers},
    {"aOutboundDialer", "TfrmOutboundDialer", {"Name", "Type", "Caller ID"}, &outboundCampaigns},
    {"aPatches", "TfrmPatches", {"Patch Number", "Installed"}, &installedPatches},
    {"aVMUsage", "TfrmVMandFaxUsage", {"Name", "Type", "Message Count", "Message Limit", "Time Used (sec.)"}, &usedMailboxes},
    {"aVMLimits", "TfrmVMLimits", {"Users", "Total Messages"}, &seedDemo},
    {"aClientMonitor", "TdlgClientMonitor", {"Application", "Version", "Platform", "Account", "IP Address", "Connected at", "Connection Duration", "Name", "Extension", "Location"}, &connectedClients},
    {"aSessionView", "TfrmCDRSessionMonitor", {" Session #", " Start Time", " Elapsed Time", " Members", " Attributes"}, &activeSessions},
    {"aCAD", "TfrmCADConfig", {"Template Name"}, &cadTemplates},
    {"aACDConfig", "TfrmACDConfig", {"Type", "Name", "Ext.", "DID"}, &seedDemo},
    {"aVelmSlaves", "TfrmGroupVelmWren", {"Name"}, &expansionUnits},
    {"aSIPCallMonitoring", "TfrmSIPCallMonitoring", {"#", "Packet Type"}},
    {"aSyslogMonitor", "TfrmSyslog", {"Date", "Time", "Severity", "Description"}, &logEvents},
    {"aAssignment", "TfrmUserDevAssign", {"First Name", "Last Name", "ID", "Profile"}, &seedDemoUntracked},
    {"aMusicOnHold", "TMusicOnHoldForm", {"File name", "Size", "Length"}, &storeHoldMusic},
};

class HeaderSort : public Program, public ::testing::WithParamInterface<SortEntry> {};

// A click on the header of each column the Part names sorts the grid by it; a second click turns
// the order round.
TEST_P(HeaderSort, AClickOnTheHeaderSortsByTheColumnAndASecondTurnsItRound) {
  const SortEntry& e = GetParam();
  if (e.prepare) e.prepare(system_);
  QMdiSubWindow* sub = open(Entry{e.action, e.window});
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  form_->Frame()->setActiveSubWindow(sub);
  for (const char* name : e.columns) {
    const QString caption = QLatin1String(name);
    SCOPED_TRACE(name);
    const std::optional<SortableColumn> column = findColumn(form, caption);
    if (!column) {
      ADD_FAILURE() << e.window << ": no shown grid column \"" << name << "\"";
      continue;
    }
    column->click();
    QApplication::processEvents();
    EXPECT_TRUE(column->sortsByIt()) << e.window << ": a click on \"" << name << "\" does not sort by it";
    // Rows the window loads after it opened (a window given none has none to wait for).
    if (e.prepare) WaitUntil([&] { return column->texts().size() >= 2; }, 10000);
    const QStringList first = column->texts();
    if (e.prepare) EXPECT_GE(first.size(), 2) << e.window << ": too few rows to show a sort";
    column->click();
    QApplication::processEvents();
    EXPECT_TRUE(column->sortsByIt()) << e.window << ": a second click on \"" << name << "\" leaves its sort";
    QStringList reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(column->texts(), reversed) << e.window << ": a second click on \"" << name << "\" does not turn the order round";
  }
}

void PrintTo(const SortEntry& e, std::ostream* os) { *os << e.action << " -> " << e.window; }

INSTANTIATE_TEST_SUITE_P(MainMenu, HeaderSort, ::testing::ValuesIn(kSortEntries),
                         [](const ::testing::TestParamInfo<SortEntry>& info) { return std::string(info.param.window); });

// Holidays: a click on "Holiday" sorts by name (again, and the order stays), a click on "Date(s)"
// by date as the window opened; Delete after a sort by name takes the clicked row's holiday.
TEST_F(EveryDialog, HolidaysSortByNameOrDateAndDeleteAfterASortTakesTheClickedHoliday) {
  auto store = [](const std::vector<std::pair<const char*, QDate>>& days) {
    THolidayList list;
    for (const auto& [name, day] : days) {
      auto* r = new THolidayRecord;
      r->Name = QLatin1String(name);
      r->DateFrom = day;
      r->Enabled = true;
      list.AddHolidayRecord(r);
    }
    list.SetHolidayList();
  };
  store({{"Zebra Day", QDate(2027, 1, 5)}, {"apple day", QDate(2027, 3, 1)}, {"Mango Day", QDate(2027, 2, 10)}});
  struct Restore {
    std::function<void()> f;
    ~Restore() { f(); }
  } restore{[&] { store({}); }};
  QMdiSubWindow* sub = open(Entry{"aHolidays", "TfrmHolidays"});
  ASSERT_NE(sub, nullptr);
  auto* lv = sub->widget()->findChild<QTreeWidget*>(QStringLiteral("lvHolidays"));
  ASSERT_NE(lv, nullptr);
  auto names = [lv] {
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) out << lv->topLevelItem(i)->text(0);
    return out;
  };
  auto clickHeader = [lv](int section) {
    QHeaderView* h = lv->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
  };
  const QStringList byDate{QStringLiteral("Zebra Day"), QStringLiteral("Mango Day"), QStringLiteral("apple day")};
  const QStringList byName{QStringLiteral("apple day"), QStringLiteral("Mango Day"), QStringLiteral("Zebra Day")};
  EXPECT_EQ(names(), byDate);
  clickHeader(0);
  EXPECT_EQ(names(), byName);
  clickHeader(0);
  EXPECT_EQ(names(), byName);
  clickHeader(1);
  EXPECT_EQ(names(), byDate);

  clickHeader(0);
  QTreeWidgetItem* mango = lv->topLevelItem(1);
  ASSERT_EQ(mango->text(0), QStringLiteral("Mango Day"));
  QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(mango).center());
  QTest::keyClick(lv, Qt::Key_Delete);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("apple day"), QStringLiteral("Zebra Day")}));
  QAbstractButton* apply = ownButton(sub->widget(), {QStringLiteral("Apply")});
  ASSERT_NE(apply, nullptr);
  QTest::mouseClick(apply, Qt::LeftButton);
  THolidayList stored;
  stored.GetHolidayList();
  QStringList storedNames;
  for (int i = 0; i < stored.Count(); ++i) storedNames << stored[i]->Name;
  storedNames.sort(Qt::CaseInsensitive);
  EXPECT_EQ(storedNames, (QStringList{QStringLiteral("apple day"), QStringLiteral("Zebra Day")}));
}

// An administrator who may only look: whatever the keyboard does to the window's edits, spin
// boxes, check boxes and lists, there is nothing to apply.
TEST_P(EveryWindow, AnAdministratorWhoMayOnlyLookCannotApplyAChange) {
  const Entry e = GetParam();
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const TLoggedAdminProfile full = profile;
  profile.AllRights = false;
  profile.Rights.fill(aatView);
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

// The entries that open a modal dialog: F1 and the dialog's Help button ask for its topic; its own
// Cancel or Close button ends it, and so does Escape, as Cancel.
enum class Ending { OwnButton, Escape };

struct DialogRun {
  QString dialogClass;
  QList<int> asked;
  int expected = -1;
  bool ended = false;
  int result = -1;
  QStringList boxes;        // the questions asked before and after the dialog
  QRect shownAt;            // where the dialog came up
  bool programDialog = false;  // one of the program's own dialogs, which open centred on the main window
};

// Boxes asked before the dialog get `boxAnswer` (the user's Cancel unless told otherwise).
DialogRun runDialog(TMainForm* form, const char* name, Ending ending, int boxAnswer = QDialog::Rejected) {
  DialogRun run;
  QAction* action = form->Action(QLatin1String(name));
  if (!action) {
    ADD_FAILURE() << name << ": no such action";
    return run;
  }
  if (!action->isEnabled() || !action->isVisible()) {
    ADD_FAILURE() << name << " is disabled or hidden";
    return run;
  }
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { run.asked << n; });
  qtvcl::DialogRunner::ClearScript();
  for (int i = 0; i < 3; ++i)
    qtvcl::DialogRunner::PushScript([&, boxAnswer](QDialog* d) -> int {
      if (qobject_cast<QMessageBox*>(d)) return boxAnswer;
      if (!run.dialogClass.isEmpty()) return QDialog::Rejected;
      run.dialogClass = QString::fromLatin1(d->metaObject()->className());
      run.expected = TdmHelp::ContextOf(d);
      run.shownAt = d->geometry();
      run.programDialog = d->inherits("TVelmDialog");
      QWidget* focused = d->focusWidget() ? d->focusWidget() : d;
      QTest::keyClick(focused, Qt::Key_F1);
      WaitUntil([&] { return !run.asked.isEmpty(); }, 5000);
      EXPECT_EQ(run.asked.value(0, -1), run.expected) << run.dialogClass.toStdString() << ": F1";
      if (QAbstractButton* help = ownButton(d, {QStringLiteral("Help")})) {
        run.asked.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        WaitUntil([&] { return !run.asked.isEmpty(); }, 5000);
        EXPECT_EQ(run.asked.value(0, -1), run.expected) << run.dialogClass.toStdString() << ": its Help button";
      }
      if (ending == Ending::Escape) {
        focused = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(focused, Qt::Key_Escape);
        run.ended = WaitUntil([&] { return !d->isVisible(); }, 5000);
      } else if (QAbstractButton* own = ownButton(
                     d, {QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("OK")})) {
        QTest::mouseClick(own, Qt::LeftButton);
        run.ended = WaitUntil([&] { return !d->isVisible(); }, 5000);
      }
      run.result = d->result();
      return d->result();
    });
  action->trigger();
  WaitUntil([&] { return !run.dialogClass.isEmpty(); }, 3000);
  run.boxes = qtvcl::DialogRunner::Asked();
  QObject::disconnect(c);
  qtvcl::DialogRunner::ClearScript();
  return run;
}

class ModalEntry : public Program, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModalEntry, F1AndItsHelpButtonAskForItsTopicAndItsOwnCancelEndsIt) {
  // The main window away from the screen's centre, so that a dialog centred on the screen shows.
  const QRect was = form_->geometry();
  form_->setGeometry(QRect(QPoint(10, 20), was.size()));
  const QPoint centre = form_->geometry().center();
  const DialogRun run = runDialog(form_, GetParam(), Ending::OwnButton);
  form_->setGeometry(was);
  ASSERT_FALSE(run.dialogClass.isEmpty()) << GetParam() << " ran no dialog";
  // The shutdown dialog is the one that stands centred on the screen.
  const bool onScreen = run.dialogClass == QLatin1String("TdlgShutdown");
  QRect want(QPoint(), run.shownAt.size());
  want.moveCenter(onScreen ? form_->screen()->availableGeometry().center() : centre);
  // A dialog centred on a main window that reaches past the screen's edge stays on the screen.
  const QRect screen = form_->screen()->availableGeometry();
  if (want.right() > screen.right()) want.moveRight(screen.right());
  if (want.bottom() > screen.bottom()) want.moveBottom(screen.bottom());
  want.moveTopLeft(QPoint(std::max(want.left(), screen.left()), std::max(want.top(), screen.top())));
  const QPoint expected = want.center();
  if (run.programDialog)
    EXPECT_LE((run.shownAt.center() - expected).manhattanLength(), 8)
        << run.dialogClass.toStdString() << " opens at " << run.shownAt.x() << "," << run.shownAt.y() << ", not centred on "
        << (onScreen ? "the screen" : "the main window");
  EXPECT_GT(run.expected, 0) << run.dialogClass.toStdString() << " has no help topic";
  EXPECT_FALSE(run.asked.isEmpty()) << run.dialogClass.toStdString() << ": F1 asked for nothing";
  EXPECT_TRUE(run.ended) << run.dialogClass.toStdString() << ": its own Cancel or Close did not end it";
}

TEST_P(ModalEntry, EscapeEndsItAsCancel) {
  const DialogRun run = runDialog(form_, GetParam(), Ending::Escape);
  ASSERT_FALSE(run.dialogClass.isEmpty()) << GetParam() << " ran no dialog";
  EXPECT_TRUE(run.ended) << run.dialogClass.toStdString() << ": Escape did not end it";
  EXPECT_EQ(run.result, int(QDialog::Rejected)) << run.dialogClass.toStdString() << ": Escape ended it otherwise than as Cancel";
}

INSTANTIATE_TEST_SUITE_P(MainMenu, ModalEntry,
                         ::testing::Values("aChangeLogin", "aBackupDB", "aRestoreDB", "aBackupConfig", "aCertManagement",
                                           "aInstallLanguage", "aInstallVelmMobile", "aShutDown", "aExchangeConfig",
                                           "aHelpAbout", "aUpdateSystem", "aViewSystemServices"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// "Leave Velmnetwork" is offered once the system is in a network group. The "Velmnetwork" entry's
// join wizard makes it the master of a new group; then leaving asks the master's question and, on
// Yes, the password dialog, whose F1 and Help ask for its topic and whose own Cancel and Escape end
// it with the system still in its group. Leaving with the password takes the entry away again.
TEST_F(EveryDialog, LeaveNetworkIsOfferedInAGroupAndSweptLikeTheOtherDialogs) {
  QAction* leave = form_->Action(QStringLiteral("aLeaveGroup"));
  ASSERT_NE(leave, nullptr);
  EXPECT_FALSE(leave->isEnabled()) << "offered while the system is in no group";
  // Whatever fails below, the system leaves the group again for the tests that follow.
  struct Restore {
    ~Restore() {
      if (!Program::form_->Action(QStringLiteral("aLeaveGroup"))->isEnabled()) return;
      try {
        VelmG_LeaveGroup();
      } catch (...) {
      }
      NotifyAllForms(VELM_GROUP_CHANGE, 2, 0);
      WaitUntil([] { return !Program::form_->Action(QStringLiteral("aLeaveGroup"))->isEnabled(); }, 10000);
    }
  } restore;

  qtvcl::DialogRunner::ClearScript();
  bool joined = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) -> int {
    auto* w = qobject_cast<TGroupJoinWizard*>(d);
    if (!w) return QDialog::Rejected;
    QTest::mouseClick(w->rbMaster, Qt::LeftButton);
    QTest::mouseClick(w->bNext, Qt::LeftButton);
    if (!WaitUntil([&] { return w->CurrentPage() == 1; }, 5000)) return QDialog::Rejected;
    QTest::keyClicks(w->edMasterPwd, QStringLiteral("Group-Pw-227"));
    QTest::keyClicks(w->edMasterConfirm, QStringLiteral("Group-Pw-227"));
    QTest::mouseClick(w->bNext, Qt::LeftButton);
    joined = WaitUntil([&] { return w->result() == QDialog::Accepted; }, 15000);
    return w->result();
  });
  form_->Action(QStringLiteral("aVelmGroup"))->trigger();
  ASSERT_TRUE(joined) << "the join wizard made no group";
  qtvcl::DialogRunner::ClearScript();
  form_->Frame()->closeAllSubWindows();
  ASSERT_TRUE(wait_until([&] { return leave->isEnabled() && leave->isVisible(); }))
      << "\"Leave Velmnetwork\" is not offered to the master of a group";

  const QString masterQuestion = QStringLiteral("This system is the master of Velmnetwork");
  for (const Ending ending : {Ending::OwnButton, Ending::Escape}) {
    SCOPED_TRACE(ending == Ending::Escape ? "Escape" : "own button");
    const qsizetype said = SuppressedMessages().size();
    const DialogRun run = runDialog(form_, "aLeaveGroup", ending, QMessageBox::Yes);
    // The question is answered Yes by the test mode.
    EXPECT_TRUE(SuppressedMessages().size() > said && SuppressedMessages().value(said).contains(masterQuestion))
        << SuppressedMessages().mid(said).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(run.dialogClass.endsWith(QStringLiteral("TConfirmPasswordDlg"))) << run.dialogClass.toStdString();
    EXPECT_GT(run.expected, 0) << "the password dialog has no help topic";
    EXPECT_FALSE(run.asked.isEmpty()) << "F1 asked for nothing";
    EXPECT_TRUE(run.ended) << "its own Cancel or Escape did not end it";
    EXPECT_EQ(run.result, int(QDialog::Rejected));
    QApplication::processEvents();
    EXPECT_TRUE(leave->isEnabled()) << "cancelled, yet the system left its group";
    EXPECT_EQ(GetGroupRole(), 1);
  }

  // Yes and the administrator's password: the system leaves and the entry goes.
  qtvcl::DialogRunner::ClearScript();
  qtvcl::DialogRunner::PushScript([](QDialog* d) -> int {
    auto* password = d->findChild<QLineEdit*>();
    if (!password) return QDialog::Rejected;
    QTest::keyClicks(password, QLatin1String(kPassword));
    if (QAbstractButton* ok = ownButton(d, {QStringLiteral("OK")})) QTest::mouseClick(ok, Qt::LeftButton);
    WaitUntil([&] { return !d->isVisible(); }, 5000);
    return d->result();
  });
  leave->trigger();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_TRUE(wait_until([&] { return !leave->isEnabled(); })) << "left the group, yet the entry is still offered";
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);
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

// The setup wizard (Provision > Wizard): its pages are modal windows run by the wizard's own loop,
// so the driver waits for the first page to come up and works the wizard from inside that loop.
class SetupWizard : public Program {
 protected:
  // The wizard's page on screen, or null.
  static TBaseWizardForm* page() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TBaseWizardForm*>(w); p && p->isVisible() && p->WizardMode()) return p;
    return nullptr;
  }
  static QString className(const QWidget* w) { return QString::fromLatin1(w->metaObject()->className()); }
  static QWidget* keyboardOf(QWidget* w) {
    w->activateWindow();
    QWidget* focused = w->focusWidget() ? w->focusWidget() : w;
    focused->setFocus();
    return focused;
  }
  static bool running() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TBaseWizardForm*>(w); p && p->Wizard() && p->Wizard()->Running()) return true;
    return false;
  }

  // Chooses the wizard's menu entry; `work` gets each page as it comes up (true: the wizard is
  // expected to go on) and must end the wizard. Returns when the wizard has ended.
  static void run(const std::function<bool(TBaseWizardForm*)>& work) {
    QAction* action = form_->Action(QStringLiteral("aWizard"));
    ASSERT_TRUE(action && action->isEnabled() && action->isVisible()) << "Provision > Wizard is not offered";
    QPointer<TBaseWizardForm> last;
    bool stop = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      TBaseWizardForm* p = page();
      if (stop || !p || p == last) return;
      last = p;
      watch.stop();
      if (!work(p)) stop = true;
      if (!stop) watch.start();
      // A page the work left on screen ends here, so that a failing test does not wait for ever.
      if (stop && running()) {
        ADD_FAILURE() << "the wizard is still running";
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* any = qobject_cast<TBaseWizardForm*>(w); any && any->Wizard() && any->Wizard()->Running())
            return any->Wizard()->CloseAllForms();
      }
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the wizard showed no page the test could work";
      stop = true;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* any = qobject_cast<TBaseWizardForm*>(w); any && any->Wizard() && any->Wizard()->Running())
          return any->Wizard()->CloseAllForms();
    });
    giveUp.start(120000);
    watch.start();
    action->trigger();
  }

  // After the wizard: no page and no frame left, nothing modal, and the main window opens a window
  // from its menu and takes keys again.
  static void expectTheMainWindowUsable() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page(), nullptr) << "a wizard page is left on screen";
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<TBaseWizardForm*>(w)) << className(w).toStdString() << " outlives the wizard";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form_->isVisible() && form_->isEnabled());
    EXPECT_TRUE(form_->Frame()->subWindowList().isEmpty()) << "the wizard left a frame in the main window";
    QMdiSubWindow* sub = open(Entry{"aTimeouts", "TfrmTimeouts"});
    ASSERT_NE(sub, nullptr) << "the main window opens nothing after the wizard";
    form_->Frame()->closeAllSubWindows();
  }

  // F1 and the Help button of a page ask for the page's own topic.
  static void expectItsOwnTopic(TBaseWizardForm* p) {
    const int context = TdmHelp::HelpContextMap().value(className(p));
    EXPECT_GT(context, 0) << className(p).toStdString() << " has no help topic";
    QList<int> asked;
    const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
    QTest::keyClick(keyboardOf(p), Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([&] { return !asked.isEmpty(); }, 5000)) << className(p).toStdString() << ": F1 asked for nothing";
    EXPECT_EQ(asked.value(0, -1), context) << className(p).toStdString() << ": F1";
    asked.clear();
    ASSERT_TRUE(p->bHelp->isVisible() && p->bHelp->isEnabled());
    QTest::mouseClick(p->bHelp, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !asked.isEmpty(); }, 5000)) << className(p).toStdString() << ": Help asked for nothing";
    EXPECT_EQ(asked.value(0, -1), context) << className(p).toStdString() << ": its Help button";
    QObject::disconnect(c);
  }

  void SetUp() override {
    form_->Frame()->closeAllSubWindows();
    qtvcl::DialogRunner::ClearScript();
  }
};

// Every page and the last one: F1 and Help ask for the page's topic, "Next" goes on without a
// question while nothing changed, and the last page's own close button ends the wizard without a
// question.
TEST_F(SetupWizard, EveryPageAsksForItsOwnTopicAndTheLastPagesCloseEndsItUnasked) {
  QStringList captions;
  run([&](TBaseWizardForm* p) {
    captions << p->windowTitle();
    expectItsOwnTopic(p);
    if (p->NextForm()) {
      EXPECT_EQ(text(p->bNext), QStringLiteral("Next   >>"));
      QTest::mouseClick(p->bNext, Qt::LeftButton);
      EXPECT_TRUE(WaitUntil([&] { return page() == p->NextForm(); }, 10000))
          << className(p).toStdString() << ": Next did not bring the next page";
      return page() == p->NextForm();
    }
    EXPECT_TRUE(qobject_cast<TInitialWizardFinalForm*>(p)) << className(p).toStdString() << " is the last page";
    EXPECT_FALSE(p->bNext->isEnabled()) << "nothing changed, yet Restart is offered";
    QAbstractButton* own = ownButton(p, {QStringLiteral("Cancel"), QStringLiteral("Close")});
    EXPECT_EQ(own, p->bWizardCloseCancel);
    if (own) QTest::mouseClick(own, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([] { return !running(); }, 5000)) << "the last page's close left the wizard open";
    return false;
  });
  ASSERT_GE(captions.size(), 2) << captions.join(QLatin1Char('|')).toStdString();
  for (int i = 0; i < captions.size(); ++i)
    EXPECT_TRUE(captions[i].startsWith(QStringLiteral("Wizard:  ")) &&
                captions[i].endsWith(QStringLiteral("(step %1 of %2)").arg(i + 1).arg(captions.size())))
        << captions[i].toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  expectTheMainWindowUsable();
}

// On an unchanged wizard the page's own Close, and Escape as its Cancel, end it without a question.
TEST_F(SetupWizard, ItsOwnCloseOrEscapeEndsAnUnchangedWizard) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Close");
    QString first;
    run([&](TBaseWizardForm* p) {
      first = className(p);
      EXPECT_EQ(text(p->bWizardCloseCancel), QStringLiteral("Close"));
      if (escape)
        QTest::keyClick(keyboardOf(p), Qt::Key_Escape);
      else
        QTest::mouseClick(p->bWizardCloseCancel, Qt::LeftButton);
      EXPECT_TRUE(WaitUntil([] { return !running(); }, 5000)) << first.toStdString() << " is still up";
      return false;
    });
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
    expectTheMainWindowUsable();
    qtvcl::DialogRunner::ClearScript();
  }
}

// ---- placement by the mouse ------------------------------------------------------------------------

// Points at a spot of the sub-window and drags it with the left button held by `by`, as the user
// drags; the points follow the window as it moves.
void drag(QMdiSubWindow* w, QPoint from, QPoint by) {
  const QPoint start = w->mapToParent(from);
  auto send = [w](QEvent::Type type, QPoint inParent, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint at = w->mapFromParent(inParent);
    QMouseEvent ev(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, {});
    QApplication::sendEvent(w, &ev);
    QApplication::processEvents();
  };
  send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);  // the pointer over the spot first
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  const int steps = 6;
  for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, start + by * i / steps, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
}

// A window moved by its title bar and resized by its corner with the mouse, closed by its own
// button and opened again from its menu entry, stands where it was left and as large; so it does
// after the program has been ended and started again.
TEST_F(EveryDialog, AWindowMovedAndResizedByTheMouseComesBackWhereItWasAlsoAfterARestart) {
  const Entry e{"aHolidays", "TfrmHolidays"};
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  sub->move(10, 10);
  QApplication::processEvents();
  const QRect first = sub->geometry();
  const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
  drag(sub, QPoint(first.width() / 3, title / 2), QPoint(57, 33));
  ASSERT_EQ(sub->pos(), first.topLeft() + QPoint(57, 33)) << "the title bar did not move the window";
  const QPoint corner(sub->width() - 2, sub->height() - 2);
  drag(sub, corner, QPoint(45, 38));
  const QRect placed = sub->geometry();
  ASSERT_EQ(placed.size(), first.size() + QSize(45, 38)) << "the corner did not resize the window";
  QAbstractButton* own = ownButton(sub->widget(), {QStringLiteral("Close"), QStringLiteral("Cancel")});
  ASSERT_NE(own, nullptr);
  QTest::mouseClick(own, Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return qtvcl::MdiFrame::Find(e.window) == nullptr;
  }));
  QMdiSubWindow* again = open(e);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geometry(), placed);
  // The program ended with the window open, and started again.
  Program::End();
  Program::Start();
  ASSERT_NE(form_, nullptr);
  QMdiSubWindow* restarted = open(e);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(restarted->geometry(), placed) << "not kept across a restart";
  form_->Frame()->closeAllSubWindows();
  wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; });
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
}

// ---- grid editors ---------------------------------------------------------------------------------

// The pages and stacks above a control brought forward, as the user brings its page up.
void bringForward(QWidget* control, QWidget* form) {
  for (QWidget* w = control; w && w != form; w = w->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(w);
    else stack->setCurrentWidget(w);
  }
  QApplication::processEvents();
}

// The edit type the grid gives a cell: the column's, as the mediator turns it for the row.
VelmGrid::TEditType cellEditType(VelmGrid::TVedavoGrid* g, VelmGrid::TVedavoGridColumn* c, VelmGrid::TRowData row) {
  VelmGrid::TEditType t = c->EditType();
  if (g->Mediator()) g->Mediator()->SetCellEditType(g, c->Tag(), row, t);
  return t;
}

bool isActionType(VelmGrid::TEditType t) { return t == VelmGrid::TEditType::etCheckBox; }
// Editors that open a control over the cell (the base's text editor or one of the in-cell controls).
bool isControlType(VelmGrid::TEditType t) {
  using VelmGrid::TEditType;
  return t == TEditType::etDefaultEdit || t == TEditType::etCustom || t == TEditType::etCustomEdit ||
         t == TEditType::etComboBox || t == TEditType::etSpinEdit || t == TEditType::etVelmSpinEdit ||
         t == TEditType::etMemo;
}

const char* typeName(VelmGrid::TEditType t) {
  using VelmGrid::TEditType;
  switch (t) {
    case TEditType::etCustom: return "custom control";
    case TEditType::etDefaultEdit: return "text";
    case TEditType::etCustomEdit: return "edit";
    case TEditType::etComboBox: return "combo box";
    case TEditType::etCheckBox: return "check box";
    case TEditType::etSpinEdit: return "spin edit";
    case TEditType::etVelmSpinEdit: return "spin edit";
    case TEditType::etMemo: return "memo";
    case TEditType::etDialog: return "button";
    default: return "other";
  }
}

// The current cell's editor shows its control.
bool controlShown(VelmGrid::TVedavoGrid* g) {
  if (!g->EditorMode()) return false;
  if (g->CurrentCellEditType() == VelmGrid::TEditType::etDefaultEdit)
    return g->InplaceEditor() && g->InplaceEditor()->isVisible();
  auto* e = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(g->CurrentCellEditor());
  return e && e->CurrentControl() && e->CurrentControl()->isVisible();
}

QString editValue(VelmGrid::TVedavoGrid* g, int tag, VelmGrid::TRowData row) {
  return g->Mediator()->GetCellValue(g, tag, row, VelmGrid::TGetCellValuePurpose::gvForEdit).toString();
}

// Ends an open editor without storing, the way the user gives it up.
void giveUp(VelmGrid::TVedavoGrid* g) {
  for (int i = 0; i < 3 && g->EditorMode(); ++i) {
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f ? f : g, Qt::Key_Escape);
    QApplication::processEvents();
  }
  if (g->EditorMode()) g->CancelEdit();
}

// What a click and F2 did on one editing cell of a window's grid; empty when both opened the
// cell's editor.
struct EditorProbe {
  QString grid, column;
  VelmGrid::TEditType type = VelmGrid::TEditType::etNone;
  QStringList faults;
};

EditorProbe probeCell(VelmGrid::TVedavoGrid* g, VelmGrid::TVedavoGridColumn* c, int dataRow) {
  EditorProbe p{g->objectName(), c->HeaderCaption()};
  const VelmGrid::TRowData row = g->GetRowData(dataRow);
  p.type = cellEditType(g, c, row);
  const int tag = c->Tag();
  // Whole in view first, as the user scrolls to it (the rectangle of a cell out of view says
  // nothing about where a click lands); a cell the grid cannot bring whole into view is left out.
  auto inView = [&] {
    const int col = c->VisibleIndex(), gridRow = g->DataRowToGridRow(dataRow);
    return col >= g->LeftCol() && col < g->LeftCol() + g->VisibleColCount() && gridRow >= g->TopRow() &&
           gridRow < g->TopRow() + g->VisibleRowCount();
  };
  if (!inView()) {
    g->GoToDataCell(tag, row, false);
    QApplication::processEvents();
    if (!inView()) {
      p.type = VelmGrid::TEditType::etNone;
      return p;
    }
  }
  if (isActionType(p.type)) {
    const QString before = editValue(g, tag, row);
    grid_input::Click(g, tag, row);
    const QString clicked = editValue(g, tag, row);
    if (clicked == before) p.faults << QStringLiteral("a click left it at \"%1\"").arg(before);
    grid_input::Key(g, Qt::Key_F2);
    if (editValue(g, tag, row) == clicked) p.faults << QStringLiteral("F2 left it at \"%1\"").arg(clicked);
    if (g->EditorMode()) p.faults << QStringLiteral("the grid stays in editor mode");
    return p;
  }
  grid_input::Click(g, tag, row);
  if (!g->EditorMode()) grid_input::Click(g, tag, row);  // the first click made the cell current
  if (!g->CurrentColumn() || g->CurrentColumn()->Tag() != tag || g->CurrentRowData() != row)
    p.faults << QStringLiteral("a click does not make the cell current (cell at %1,%2 in a viewport of %3x%4)")
                    .arg(grid_input::CellCenter(g, tag, row).x())
                    .arg(grid_input::CellCenter(g, tag, row).y())
                    .arg(g->viewport()->width())
                    .arg(g->viewport()->height());
  else if (!controlShown(g))
    p.faults << QStringLiteral("a click on the current cell opens no editor");
  giveUp(g);
  if (g->EditorMode()) p.faults << QStringLiteral("Escape leaves the editor open");
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_F2);
  if (!controlShown(g)) p.faults << QStringLiteral("F2 opens no editor");
  giveUp(g);
  return p;
}

// A typed string grid's cell, probed as the user edits it: a list cell shows its drop-down on the
// click that makes it current and Enter drops it down; a button cell shows its "..." button; any
// other editable cell opens the in-place editor on a click on the current cell and on F2.
EditorProbe probeStringCell(VelmGrid::TKStringGrid* g, int col, int row) {
  VelmGrid::TKGridColumn* c = g->VisibleColumns().Items(col);
  EditorProbe p{g->objectName(), c->Caption()};
  const VelmGrid::TValueOptions o = g->CellOptions(col, row);
  grid_input::Click(g, col, row);
  if (g->Col() != col || g->Row() != row) {
    p.faults << QStringLiteral("a click does not make the cell current");
    return p;
  }
  if (o & VelmGrid::voComboBox) {
    p.type = VelmGrid::TEditType::etComboBox;
    if (!g->CellCombo() || !g->CellCombo()->isVisible()) p.faults << QStringLiteral("a click shows no drop-down list");
    grid_input::Key(g, Qt::Key_Return);
    if (!g->CellCombo() || !g->CellCombo()->view()->isVisible()) p.faults << QStringLiteral("Enter drops no list down");
    if (g->CellCombo()) g->CellCombo()->hidePopup();
    QApplication::processEvents();
    return p;
  }
  if (o & VelmGrid::voButton) {
    p.type = VelmGrid::TEditType::etDialog;
    if (!g->CellButton() || !g->CellButton()->isVisible()) p.faults << QStringLiteral("a click shows no \"...\" button");
    return p;
  }
  p.type = VelmGrid::TEditType::etDefaultEdit;
  if (!g->EditorMode()) grid_input::Click(g, col, row);
  if (!g->EditorMode() || !g->KInplaceEditor() || !g->KInplaceEditor()->isVisible())
    p.faults << QStringLiteral("a click on the current cell opens no editor");
  QTest::keyClick(g->KInplaceEditor() && g->EditorMode() ? static_cast<QWidget*>(g->KInplaceEditor()) : g, Qt::Key_Escape);
  QApplication::processEvents();
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_F2);
  if (!g->EditorMode() || !g->KInplaceEditor() || !g->KInplaceEditor()->isVisible()) p.faults << QStringLiteral("F2 opens no editor");
  if (g->EditorMode()) QTest::keyClick(g->KInplaceEditor(), Qt::Key_Escape);
  QApplication::processEvents();
  return p;
}

// The first row whose cell in the shown column has an editor: a drop-down list or a "..." button,
// or in a grid that edits in place a cell of a column that is not read-only; -1 when none.
int editableStringRow(VelmGrid::TKStringGrid* g, int col) {
  const bool editing = (g->GridOptions() & VelmGrid::goEditing) && !g->VisibleColumns().Items(col)->ReadOnly();
  for (int r = 0; r < std::min(g->RowCount(), 50); ++r) {
    const VelmGrid::TValueOptions o = g->CellOptions(col, r);
    if (o & VelmGrid::voReadOnly) continue;
    if (editing || (o & (VelmGrid::voComboBox | VelmGrid::voButton))) return r;
  }
  return -1;
}

// The first shown data row whose cell in the column has an editor a click and F2 open; -1 when none.
int editableRow(VelmGrid::TVedavoGrid* g, VelmGrid::TVedavoGridColumn* c) {
  for (int r = 0; r < std::min(g->DataRowCount(), 50); ++r) {
    const VelmGrid::TEditType t = cellEditType(g, c, g->GetRowData(r));
    if (isActionType(t) || isControlType(t)) return r;
  }
  return -1;
}

// Windows whose grids are reworked elsewhere at present; their editors are looked at there.
bool gridsReworkedElsewhere(const char* window) {
  static const char* const kOthers[] = {"TfrmDeviceStatus", "TfrmLocations", "TfrmACDConfig", "TfrmCADConfig",
                                        "TfrmOutboundDialer", "TfrmOutbCampaignViewer", "TfrmSecurityPolicyManager",
                                        "TfrmCircuitStatusVelmHeron", "TfrmSIPMonitor", "TfrmITSPandSIPStatus",
                                        "TfrmClustHardwareMonitor", "TfrmIVS2Monitoring", "TfrmSIPCallMonitoring",
                                        "TfrmVMandFaxUsage", "TdlgClientMonitor", "TfrmCDRSessionMonitor"};
  for (const char* o : kOthers)
    if (std::strcmp(o, window) == 0) return true;
  return false;
}

// The editing cells each window's grids must offer against this system: grid, column and editor.
const std::map<std::string, QStringList>& expectedEditors() {
  static const std::map<std::string, QStringList> m = {
      {"TfrmGroupVelmWren", {"pvgGroup \"Name\" (text)", "pvgGroup \"Location\" (combo box)", "pvgGroup \"Disconnect Timeout\" (spin edit)"}},
      {"TfrmSystemSettings", {"pvgDHCPOptions \"Value\" (custom control)", "pvgDHCPOptions \"Linked\" (check box)"}},
      {"TfrmBandwidthManagement", {"pvgBandwidth \"Connection\" (combo box)", "pvgBandwidth \"Total Bandwidth\" (spin edit)",
                                   "pvgBandwidth \"Reserved for Audio\" (spin edit)"}},
      {"TfrmAnalogInterfacesFXS", {"pvgAnalog \"Enabled\" (check box)", "pvgAnalog \"Protocol\" (combo box)", "pvgAnalog \"Usage\" (combo box)",
                                   "pvgAnalog \"Profiles\" (combo box)", "pvgAnalog \"Enable ringdown\" (combo box)"}},
      {"TfrmAnalogInterfacesFXO", {"pvgPortsGrid \"Enabled\" (check box)", "pvgPortsGrid \"Protocol\" (combo box)",
                                   "pvgPortsGrid \"Group\" (combo box)", "pvgPortsGrid \"Tx Gain\" (spin edit)",
                                   "pvgPortsGrid \"Rx Gain\" (spin edit)", "pvgGroupsGrid \"  Name\" (edit)",
                                   "pvgGroupsGrid \"  Direction\" (combo box)", "pvgGroupsGrid \"Destination DID\" (edit)",
                                   "pvgGroupsGrid \"  Type\" (combo box)", "pvgGroupsGrid \"  DID Digits\" (spin edit)",
                                   "pvgGroupsGrid \"Record Calls\" (check box)"}},
      {"TfrmPCMInterfaces", {"pvgVoiceGroup \" Name\" (edit)", "pvgVoiceGroup \"Facility\" (combo box)",
                             "pvgVoiceGroup \" Attenuation\" (combo box)", "pvgVoiceGroup \" Direction\" (combo box)",
                             "pvgVoiceGroup \"Record Calls\" (check box)"}},
      {"TfrmBRIInterfaces", {"pvgManagement \" Allow switch to tear down L1 and L2\" (check box)", "pvgManagement \"Tear down\" (combo box)",
                             "pvgManagement \" TEI\" (combo box)", "pvgData \" PPP\" (combo box)", "pvgData \" Authentication\" (combo box)",
                             "pvgData \" Password\" (edit)", "pvgVoice \" Group\" (combo box)", "pvgVoice \" Profile\" (combo box)",
                             "pvgGroups \" Facility\" (combo box)", "pvgGroups \" Direction\" (combo box)", "pvgGroups \"Record Calls\" (check box)",
                             "pvgUsage \"Enabled\" (check box)", "pvgUsage \" Protocol\" (combo box)", "pvgUsage \" Service\" (combo box)",
                             "pvgUsage \" Send SPIDs\" (check box)"}},
      {"TfrmALGEdit", {"pvgAddresses \"Network Address\" (custom control)", "pvgAddresses \"Trusted network\" (check box)",
                       "pvgAddresses \"Port Mapping\" (check box)"}},
      {"TfrmClockSource", {"pvgClock \"Enabled\" (check box)", "pvgClock \"Priority\" (spin edit)"}},
      {"TfrmDialPlan", {"pvgDialPlan \"Name\" (edit)", "pvgDialPlan \"Source\" (combo box)", "pvgDialPlan \"Pattern\" (edit)",
                        "pvgDialPlan \"Destination\" (combo box)", "pvgDialPlan \"Transformation\" (edit)",
                        "pvgDialPlan \"Restricted\" (check box)"}},
      {"TfrmPhoneServices", {"pvgConfServSlots \"Extension\" (edit)", "pvgConfServSlots \"DID\" (edit)"}},
      {"TfrmSyslogConfig", {"sgEventsRouting \"Severity\" (combo box)", "sgEventsIP \"Severity\" (combo box)",
                            "sgEventsUsers \"Severity\" (combo box)", "sgEventsTransport \"Severity\" (combo box)",
                            "sgEventsSystem \"Severity\" (combo box)"}},
      {"TfrmArchiveConfig", {"pvgArchive \"Enabled\" (check box)", "pvgArchive \"Space (MB)\" (spin edit)",
                             "pvgArchive \"If cannot archive\" (combo box)"}},
  };
  return m;
}

// Every grid of the window that edits in place: on one row of each column with an editor, a click
// on the cell opens that editor (a check box toggles at once), and so does F2; the cells the
// window's grids must offer are all among them.
// Probes the editing cells of every grid of the open window (maximized first, for room for every
// column); a fault found is a failure of the test. The cells probed, as "grid \"column\" (editor)".
QStringList probeEditors(QMdiSubWindow* sub, const char* window) {
  QWidget* form = sub->widget();
  const Entry e{"", window};
  sub->showMaximized();
  QApplication::processEvents();
  QStringList probed;
  for (VelmGrid::TVedavoGrid* g : form->findChildren<VelmGrid::TVedavoGrid*>()) {
    if (!g->OptionOn(VelmGrid::pvgEditing) || !g->Mediator()) continue;
    bringForward(g, form);
    if (!g->isVisible() || !g->isEnabled()) continue;
    for (int i = 0; i < g->ColumnsCount(); ++i) {
      VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i);
      if (!c->Visible()) continue;
      const int r = editableRow(g, c);
      if (r < 0) continue;
      const EditorProbe p = probeCell(g, c, r);
      if (p.type == VelmGrid::TEditType::etNone) continue;  // out of reach
      probed << QStringLiteral("%1 \"%2\" (%3)").arg(p.grid, p.column, QLatin1String(typeName(p.type)));
      if (!p.faults.isEmpty())
        ADD_FAILURE() << e.window << ": " << p.grid.toStdString() << " \"" << p.column.toStdString() << "\" ("
                      << typeName(p.type) << ", row " << r << "): " << p.faults.join(QStringLiteral("; ")).toStdString();
    }
  }
  for (VelmGrid::TKStringGrid* g : form->findChildren<VelmGrid::TKStringGrid*>()) {
    bringForward(g, form);
    if (!g->isVisible() || !g->isEnabled()) continue;
    for (int col = 0; col < g->VisibleColumns().Count(); ++col) {
      const int r = editableStringRow(g, col);
      if (r < 0 || !g->viewport()->rect().contains(grid_input::CellCenter(g, col, r))) continue;
      const EditorProbe p = probeStringCell(g, col, r);
      probed << QStringLiteral("%1 \"%2\" (%3)").arg(p.grid, p.column, QLatin1String(typeName(p.type)));
      if (!p.faults.isEmpty())
        ADD_FAILURE() << e.window << ": " << p.grid.toStdString() << " \"" << p.column.toStdString() << "\" ("
                      << typeName(p.type) << ", row " << r << "): " << p.faults.join(QStringLiteral("; ")).toStdString();
    }
  }
  return probed;
}

TEST_P(EveryWindow, EveryEditingGridOpensItsCellEditorsByAClickAndByF2) {
  const Entry e = GetParam();
  if (gridsReworkedElsewhere(e.window)) GTEST_SKIP() << e.window << ": its grids are reworked elsewhere";
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(sub);
  const QStringList probed = probeEditors(sub, e.window);
  // Later runs open the window as the first time.
  form_->Frame()->closeAllSubWindows();
  wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; });
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
  const auto expected = expectedEditors().find(e.window);
  if (expected != expectedEditors().end())
    for (const QString& cell : expected->second)
      EXPECT_TRUE(probed.contains(cell)) << e.window << ": no editing cell " << cell.toStdString() << " among "
                                         << probed.join(QStringLiteral(", ")).toStdString();
}

void PrintTo(const Entry& e, std::ostream* os) { *os << e.action << " -> " << e.window; }

std::string nameOf(const ::testing::TestParamInfo<Entry>& info) { return info.param.window; }

INSTANTIATE_TEST_SUITE_P(MainMenu, EveryWindow, ::testing::ValuesIn(kEntries), nameOf);

}  // namespace
