// The main window's window management in-process against velmsim: saving and restoring window
// layouts, the system-monitor submenus built by a worker thread, the group-member switch, and
// the receiver's update messages (immediate reboot, upgrade finished, package revert).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/VelmIni.h"
#include "core/AdminSwitch.h"
#include "core/ConnectionLost.h"
#include "core/CredentialHandOver.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/SysMonClient.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowLayout.h"
#include "core/WindowRegistry.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

// Windows the layouts open; the class name is what a layout stores.
class TfrmUsers : public QWidget {
  Q_OBJECT
 public:
  static inline bool refuseClose = false;
 protected:
  void closeEvent(QCloseEvent* e) override {
    if (refuseClose) e->ignore();
    else QWidget::closeEvent(e);
  }
};

class TfrmDialPlan : public QWidget {
  Q_OBJECT
};

class TfrmSyslog : public QWidget {
  Q_OBJECT
};

class TfrmSysMonSummary : public QWidget {
  Q_OBJECT
};

class TfrmSysmonView : public QWidget {
  Q_OBJECT
};

// A window class declared inside a namespace, as the policy manager's is.
namespace PolicyForms {
class TfrmSecurityPolicyManager : public QWidget {
  Q_OBJECT
};
}  // namespace PolicyForms

namespace {

constexpr const char* kPassword = "Main-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((120u << 8) | 3u);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

bool login() { return CoreLogin(QStringLiteral("127.0.120.3"), QStringLiteral("admin"), QLatin1String(kPassword)); }

bool waitUntil(const std::function<bool()>& cond, int ms = 10000) { return WaitUntil(cond, ms); }

// Class names of the frame's windows in creation order.
QStringList openWindows(TMainForm& form) {
  QStringList out;
  for (QMdiSubWindow* sub : form.Frame()->subWindowList(QMdiArea::CreationOrder))
    if (sub->widget()) out << QString::fromLatin1(sub->widget()->metaObject()->className());
  return out;
}

QStringList texts(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// An entry's picture as drawn in a menu; null when it has none.
QImage picture(const QIcon& icon) {
  return icon.isNull() ? QImage() : icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QMenu* submenu(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == text) return a->menu();
  return nullptr;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login());
    qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(kLayoutSection));
    TfrmUsers::refuseClose = false;
  }
  void TearDown() override {
    TfrmUsers::refuseClose = false;
    disconnect_from_velm();
    TWindowRegistry::Clear();
    SetSysMonClient(nullptr);
    SetAdminSwitchFactory(nullptr);
  }
  template <class W>
  void registerWindow(const char* cls, int* made = nullptr) {
    TWindowRegistry::Register(QLatin1String(cls), [made](QWidget*) {
      if (made) ++*made;
      return new W;
    });
  }
  Sim_Fixture system{options()};
};

// ---- the library's messages --------------------------------------------------------------------

// A loss queued for a connection the program then closed is not the next connection's: logged in
// anew, the program opens no connection-lost window (it would wait for a healthy system).
TEST_F(Window, ALossQueuedBeforeALogoutLeavesTheNextLoginAlone) {
  TAdminDLLMessageReciever& r = TAdminDLLMessageReciever::Instance();
  ASSERT_TRUE(r.Started());
  r.Post(ADM_DLL_XRPC_CONNECTION_LOST, 0, 0);  // the system went away; nothing ran the queue yet
  disconnect_from_velm();
  ASSERT_TRUE(login());
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    if (TConnectionLostDlg* d = ConnectionLostDlg()) {
      shown = true;
      d->done(0);
    }
  });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_EQ(ConnectionLostDlg(), nullptr);
  // A loss of the open connection still opens the window.
  r.Post(ADM_DLL_XRPC_CONNECTION_LOST, 0, 0);
  QTimer::singleShot(0, [&shown] {
    if (TConnectionLostDlg* d = ConnectionLostDlg()) {
      shown = true;
      d->done(0);
    }
  });
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown);
}

// ---- window layouts ----------------------------------------------------------------------------

TEST_F(Window, ALayoutReopensItsPairedWindowsLastSavedFirstAndSkipsTheOthers) {
  registerWindow<TfrmUsers>("TfrmUsers");
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  registerWindow<TfrmSysMonSummary>("TfrmSysMonSummary");
  TMainForm form;
  form.EnableActions();
  form.Action(QStringLiteral("aUsers"))->trigger();
  form.Action(QStringLiteral("aDialPlan"))->trigger();
  form.Action(QStringLiteral("aUTCShowSysMonSum"))->trigger();  // no pair: saved, never reopened
  ASSERT_EQ(openWindows(form), (QStringList{"TfrmUsers", "TfrmDialPlan", "TfrmSysMonSummary"}));

  form.Action(QStringLiteral("aWindowSaveLayout"))->trigger();
  EXPECT_EQ(ReadLayout(), (QStringList{"TfrmUsers", "TfrmDialPlan", "TfrmSysMonSummary"}));
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("TfrmUsers_")));  // placements in the layout sections
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("TfrmDialPlan_")));
  EXPECT_FALSE(RestoreLayoutFlag());

  form.Action(QStringLiteral("aWindowRestoreLayout"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(openWindows(form), (QStringList{"TfrmDialPlan", "TfrmUsers"}));
  EXPECT_FALSE(RestoreLayoutFlag());

  // Saving with nothing open leaves no window in the layout; restoring it only closes windows.
  ASSERT_TRUE(form.CloseAllChildren());
  form.Action(QStringLiteral("aWindowSaveLayout"))->trigger();
  EXPECT_TRUE(ReadLayout().isEmpty());
  form.Action(QStringLiteral("aUsers"))->trigger();
  form.Action(QStringLiteral("aWindowRestoreLayout"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(openWindows(form).isEmpty());
}

// A window opened from the menu, moved and resized, comes back where it was when the menu opens
// it again, also in a new main window (the next run of the program reads the same settings file);
// one left maximized comes back maximized and keeps its restored rectangle.
TEST_F(Window, AWindowOpenedFromTheMenuComesBackWhereItWasAlsoInTheNextRun) {
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmDialPlan"));
  const QRect placed(30, 40, 420, 310);
  auto show = [](TMainForm& form) {
    form.resize(1000, 800);
    form.show();
    form.EnableActions();
  };
  auto open = [](TMainForm& form) {
    form.Action(QStringLiteral("aDialPlan"))->trigger();
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> subs = form.Frame()->subWindowList();
    return subs.size() == 1 ? subs.first() : nullptr;
  };
  {
    TMainForm form;
    show(form);
    QMdiSubWindow* sub = open(form);
    ASSERT_NE(sub, nullptr);
    sub->setGeometry(placed);
    form.Action(QStringLiteral("aWindowClose"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form.Frame()->subWindowList().isEmpty());
    sub = open(form);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), placed);
    sub->showMaximized();
    form.Action(QStringLiteral("aWindowClose"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TMainForm next;
  show(next);
  QMdiSubWindow* sub = open(next);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isMaximized());
  sub->showNormal();
  EXPECT_EQ(sub->geometry(), placed);
}

TEST_F(Window, EveryLayoutPairNamesTheWindowItsActionOpens) {
  // A pair naming another class than its action's window could never reopen that window.
  TMainForm form;
  TActionFormPairList pairs;
  form.FillActionPairList(pairs);
  ASSERT_FALSE(pairs.isEmpty());
  // The backup pages open as modal dialogs, never part of a layout; their pairs keep own names.
  const QStringList modalPages{QStringLiteral("aRestoreDB"), QStringLiteral("aBackupConfig")};
  for (const TActionFormPair& p : pairs) {
    const QString opens = form.WindowClassOf(p.Action->objectName());
    if (opens.isEmpty() || modalPages.contains(p.Action->objectName())) continue;
    EXPECT_EQ(opens.toStdString(), p.FormName.toStdString()) << p.Action->objectName().toStdString();
  }
  EXPECT_EQ(form.WindowClassOf(QStringLiteral("aShowScriptEditor")), QStringLiteral("TfrmAAEdit"));
}

// A window whose class lies in a namespace is stored under its plain class name, which its pair
// names, and so opens again; a layout that names it with its namespace opens it too.
TEST_F(Window, ALayoutReopensAWindowWhoseClassLiesInANamespace) {
  registerWindow<TfrmUsers>("TfrmUsers");
  registerWindow<PolicyForms::TfrmSecurityPolicyManager>("TfrmSecurityPolicyManager");
  // The policy manager is listed in debug mode only.
  struct DebugMode {
    DebugMode() { Globals().optDebugMode = true; }
    ~DebugMode() { Globals().optDebugMode = false; }
  } debugMode;
  TMainForm form;
  form.EnableActions();
  ASSERT_TRUE(form.Action(QStringLiteral("aSecurityPolicyManager"))->isEnabled());
  form.Action(QStringLiteral("aSecurityPolicyManager"))->trigger();
  form.Action(QStringLiteral("aUsers"))->trigger();
  const QStringList both{"PolicyForms::TfrmSecurityPolicyManager", "TfrmUsers"};
  ASSERT_EQ(openWindows(form), both);

  form.Action(QStringLiteral("aWindowSaveLayout"))->trigger();
  EXPECT_EQ(ReadLayout(), (QStringList{"TfrmSecurityPolicyManager", "TfrmUsers"}));
  form.Action(QStringLiteral("aWindowRestoreLayout"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(openWindows(form), (QStringList{"TfrmUsers", "PolicyForms::TfrmSecurityPolicyManager"}));

  ASSERT_TRUE(form.CloseAllChildren());
  {
    qtvcl::IniFile ini(FullIniFileName());
    ini.EraseSection(QLatin1String(kLayoutSection));
    ini.WriteInteger(QLatin1String(kLayoutSection), QStringLiteral("PolicyForms::TfrmSecurityPolicyManager"), 1);
  }
  form.Action(QStringLiteral("aWindowRestoreLayout"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(openWindows(form), QStringList{"PolicyForms::TfrmSecurityPolicyManager"});
}

TEST_F(Window, AWindowThatRefusesToCloseStopsTheRestore) {
  int users = 0, plans = 0;
  registerWindow<TfrmUsers>("TfrmUsers", &users);
  registerWindow<TfrmDialPlan>("TfrmDialPlan", &plans);
  TMainForm form;
  form.EnableActions();
  form.Action(QStringLiteral("aUsers"))->trigger();
  form.Action(QStringLiteral("aDialPlan"))->trigger();
  form.Action(QStringLiteral("aWindowSaveLayout"))->trigger();

  TfrmUsers::refuseClose = true;  // unsaved changes kept
  form.Action(QStringLiteral("aWindowRestoreLayout"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(openWindows(form), (QStringList{"TfrmUsers", "TfrmDialPlan"}));
  EXPECT_EQ(users, 1);
  EXPECT_EQ(plans, 1);
  EXPECT_FALSE(form.CloseAllChildren());
  TfrmUsers::refuseClose = false;
}

TEST_F(Window, ADisabledActionOpensNothingAndLeavesNoRestoreFlag) {
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  TMainForm form;
  form.EnableActions();
  // "TfrmUsers" has a pair, but no window is registered for it: its action is disabled.
  form.RestoreLayout({QStringLiteral("TfrmUsers"), QStringLiteral("TfrmDialPlan"), QStringLiteral("NoSuchWindow")});
  EXPECT_EQ(openWindows(form), QStringList{"TfrmDialPlan"});
  EXPECT_FALSE(RestoreLayoutFlag());
  TActionFormPairList pairs;
  form.FillActionPairList(pairs);
  EXPECT_EQ(ActionByFormName(pairs, QStringLiteral("TfrmUsers")), form.Action(QStringLiteral("aUsers")));
  EXPECT_EQ(ActionByFormName(pairs, QStringLiteral("tfrmusers")), nullptr);  // exact match
  EXPECT_EQ(ActionByFormName(pairs, QStringLiteral("TfrmBackup")), form.Action(QStringLiteral("aBackupDB")));
  EXPECT_EQ(ActionByFormName(pairs, QStringLiteral("TfrmAAEdit")), form.Action(QStringLiteral("aShowScriptEditor")));
}

// ---- system-monitor menu -----------------------------------------------------------------------

class FakeSysMon : public TSysMonClient {
 public:
  void RefreshMonitors() override {
    std::unique_lock<std::mutex> l(mutex);
    ++refreshes;
    gateOpen.wait(l, [this] { return open; });
  }
  QList<TSysMonitorEntry> Monitors() const override {
    std::lock_guard<std::mutex> l(mutex);
    return list;
  }
  void set(QList<TSysMonitorEntry> l2) {
    std::lock_guard<std::mutex> l(mutex);
    list = std::move(l2);
  }
  void hold(bool closed) {
    std::lock_guard<std::mutex> l(mutex);
    open = !closed;
    gateOpen.notify_all();
  }
  mutable std::mutex mutex;
  std::condition_variable gateOpen;
  bool open = true;
  int refreshes = 0;
  QList<TSysMonitorEntry> list;
};

const QList<TSysMonitorEntry> kMonitors = {
    {QStringLiteral("Trunks|Site A|Load"), false, true},
    {QStringLiteral("CPU"), false, true},
    {QStringLiteral("trunks|Site A|Errors"), false, true},  // joins the same submenus
    {QStringLiteral("Idle"), false, false},                 // no sensors
    {QStringLiteral("Queues"), true, true},
    {QStringLiteral("Deep|Stacks"), true, true},
};

TEST_F(Window, MonitorsAreListedByPathAndDebugMonitorsOnlyInDebugMode) {
  FakeSysMon client;
  client.set(kMonitors);
  SetSysMonClient(&client);
  registerWindow<TfrmSysmonView>("TfrmSysmonView");
  registerWindow<TfrmSysMonSummary>("TfrmSysMonSummary");
  Globals().optDebugMode = false;
  TMainForm form;
  form.EnableActions();
  ASSERT_TRUE(waitUntil([&] { return !form.SysmonRetrievalPending(); }));
  EXPECT_EQ(client.refreshes, 1);

  QMenu* view = form.Menu(QStringLiteral("&View"));
  const QList<QAction*> entries = view->actions();
  const int debugAt = int(entries.indexOf(form.Action(QStringLiteral("aDebugSystemMonitors"))));
  ASSERT_GT(debugAt, 0);
  EXPECT_EQ(entries[debugAt - 1]->text(), "Trunks");  // just above the debug submenu
  EXPECT_EQ(entries[debugAt - 2], form.Action(QStringLiteral("aSystemMonitors")));
  QMenu* siteA = submenu(submenu(view, QStringLiteral("Trunks")), QStringLiteral("Site A"));
  ASSERT_NE(siteA, nullptr);
  EXPECT_EQ(texts(siteA), (QStringList{"Load", "Errors"}));
  EXPECT_EQ(texts(form.SysMonitorsMenu()), QStringList{"CPU"});
  EXPECT_TRUE(form.Action(QStringLiteral("aSystemMonitors"))->isVisible());
  EXPECT_FALSE(form.Action(QStringLiteral("aDebugSystemMonitors"))->isVisible());
  EXPECT_EQ(submenu(view, QStringLiteral("Deep")), nullptr);

  // Debug mode lists the debug monitors and the summary; the old path submenus go.
  form.SetDebugSystemMonitors_Visible(true);
  ASSERT_TRUE(waitUntil([&] { return !form.SysmonRetrievalPending(); }));
  EXPECT_EQ(texts(form.DebugSysMonitorsMenu()), QStringList{"Queues"});
  EXPECT_TRUE(form.Action(QStringLiteral("aDebugSystemMonitors"))->isVisible());
  EXPECT_EQ(texts(form.SysMonitorsMenu()), (QStringList{"CPU", "-", "System Monitors Summary"}));
  // Monitors and the summary show the monitor picture, path submenus that of the submenu.
  const QImage monitorPicture = picture(form.Action(QStringLiteral("aSystemMonitor"))->icon());
  const QImage submenuPicture = picture(form.Action(QStringLiteral("aSystemMonitors"))->icon());
  ASSERT_FALSE(monitorPicture.isNull());
  ASSERT_FALSE(submenuPicture.isNull());
  EXPECT_NE(monitorPicture, submenuPicture);
  EXPECT_EQ(picture(form.SysMonitorsMenu()->actions().value(0)->icon()), monitorPicture);
  EXPECT_EQ(picture(form.SysMonitorsMenu()->actions().value(2)->icon()), monitorPicture);
  QMenu* trunksMenu = submenu(view, QStringLiteral("Trunks"));
  ASSERT_NE(trunksMenu, nullptr);
  EXPECT_EQ(picture(trunksMenu->menuAction()->icon()), submenuPicture);
  EXPECT_EQ(picture(submenu(trunksMenu, QStringLiteral("Site A"))->menuAction()->icon()), submenuPicture);
  EXPECT_EQ(picture(submenu(trunksMenu, QStringLiteral("Site A"))->actions().value(0)->icon()), monitorPicture);
  int trunks = 0;
  for (QAction* a : view->actions()) trunks += a->text() == QLatin1String("Trunks");
  EXPECT_EQ(trunks, 1);
  ASSERT_NE(submenu(view, QStringLiteral("Deep")), nullptr);
  EXPECT_EQ(texts(submenu(view, QStringLiteral("Deep"))), QStringList{"Stacks"});

  // Each monitor opens a view of its own, starting at one hour.
  siteA = submenu(submenu(view, QStringLiteral("Trunks")), QStringLiteral("Site A"));
  siteA->actions().value(1)->trigger();  // Errors, monitor 2
  EXPECT_EQ(SysmonViewStart().MonitorIndex, 2);
  EXPECT_EQ(SysmonViewStart().Period, smpiOneHour);
  form.SysMonitorsMenu()->actions().value(0)->trigger();  // CPU, monitor 1
  siteA->actions().value(1)->trigger();                   // shown again, not opened twice
  EXPECT_EQ(openWindows(form), (QStringList{"TfrmSysmonView", "TfrmSysmonView"}));
  EXPECT_NE(qtvcl::MdiFrame::FindByTag("TfrmSysmonView", 2), nullptr);
  EXPECT_NE(qtvcl::MdiFrame::FindByTag("TfrmSysmonView", 1), nullptr);
  form.SysMonitorsMenu()->actions().value(2)->trigger();
  EXPECT_NE(qtvcl::MdiFrame::Find("TfrmSysMonSummary"), nullptr);
  Globals().optDebugMode = false;
}

TEST_F(Window, OnlyTheSummaryInDebugModeWithoutMonitors) {
  FakeSysMon client;
  SetSysMonClient(&client);
  Globals().optDebugMode = true;
  TMainForm form;
  ASSERT_TRUE(waitUntil([&] { return !form.SysmonRetrievalPending(); }));
  EXPECT_EQ(texts(form.SysMonitorsMenu()), QStringList{"System Monitors Summary"});
  EXPECT_EQ(form.SysMonitorsMenu()->actions().value(0)->data().toInt(), 1);
  EXPECT_FALSE(form.Action(QStringLiteral("aDebugSystemMonitors"))->isVisible());
  Globals().optDebugMode = false;
}

TEST_F(Window, ANewRetrievalWaitsForTheRunningOneAndTheLastListWins) {
  FakeSysMon client;
  client.hold(true);
  SetSysMonClient(&client);
  TMainForm form;
  ASSERT_TRUE(form.SysmonRetrievalPending());
  // The change arrives while the first retrieval still waits for the system.
  QThread::msleep(50);
  client.set({{QStringLiteral("Fresh"), false, true}});
  std::thread release([&] {
    QThread::msleep(100);
    client.hold(false);
  });
  qtvcl::MessageBus::Send(&form, VELM_SYSMON_CHANGED);
  release.join();
  ASSERT_TRUE(waitUntil([&] { return !form.SysmonRetrievalPending(); }));
  EXPECT_EQ(client.refreshes, 2);
  EXPECT_EQ(texts(form.SysMonitorsMenu()), QStringList{"Fresh"});
}

TEST_F(Window, ClosingTheWindowDuringARetrievalEndsItsThread) {
  FakeSysMon client;
  client.hold(true);
  SetSysMonClient(&client);
  std::thread release;
  {
    TMainForm form;
    ASSERT_TRUE(form.SysmonRetrievalPending());
    release = std::thread([&] {
      QThread::msleep(100);
      client.hold(false);
    });
  }
  release.join();
  EXPECT_EQ(client.refreshes, 1);
}

// ---- group-member switch -----------------------------------------------------------------------

class FakeSwitch : public TAdminSwitch {
 public:
  void Update() override { ++updates; }
  void UpdateWidth(int width) override { lastWidth = width; }
  bool Active() const override { return active; }
  static inline bool active = false;
  static inline int updates = 0;
  static inline int lastWidth = -1;
};

TEST_F(Window, TheSwitchBarAndMenuShowWhileTheSwitchIsActive) {
  FakeSwitch::active = false;
  FakeSwitch::updates = 0;
  FakeSwitch::lastWidth = -1;
  QMenu* givenMenu = nullptr;
  SetAdminSwitchFactory([&](QMainWindow*, QMenu* menu, QToolBar*) {
    givenMenu = menu;
    return std::make_unique<FakeSwitch>();
  });
  TMainForm form;
  form.resize(800, 600);
  form.show();
  ASSERT_NE(form.AdminSwitch(), nullptr);
  EXPECT_EQ(givenMenu, form.GroupMembersMenu());
  EXPECT_EQ(form.GroupMembersMenu()->title(), "&Switch to");
  EXPECT_GE(FakeSwitch::updates, 1);
  EXPECT_FALSE(form.SwitchBar()->isVisible());
  EXPECT_FALSE(form.GroupMembersMenu()->menuAction()->isVisible());

  FakeSwitch::active = true;
  qtvcl::MessageBus::Send(&form, VELM_GROUP_CHANGE);
  EXPECT_TRUE(form.SwitchBar()->isVisible());
  EXPECT_TRUE(form.GroupMembersMenu()->menuAction()->isVisible());
  form.resize(640, 600);
  ASSERT_TRUE(waitUntil([&] { return FakeSwitch::lastWidth > 0; }));
  EXPECT_LE(FakeSwitch::lastWidth, 640);

  FakeSwitch::active = false;
  form.EnableGroupActions();
  EXPECT_FALSE(form.SwitchBar()->isVisible());
  // The entry sits between the password entries and "C&ustomize Toolbar", behind its separator.
  const QList<QAction*> file = form.Menu(QStringLiteral("File"))->actions();
  const int at = int(file.indexOf(form.GroupMembersMenu()->menuAction()));
  ASSERT_GT(at, 0);
  EXPECT_TRUE(file[at - 1]->isSeparator());
  EXPECT_EQ(file[at - 2], form.Action(QStringLiteral("aLDAPLogin")));
}

// ---- update messages of the receiver -----------------------------------------------------------

using Probe = BusProbe;

TEST_F(Window, AnImmediateRebootTellsTheAgentAndDropsEventsUntilTheUpgradeHasFinished) {
  TAdminDLLMessageReciever& r = TAdminDLLMessageReciever::Instance();
  int ready = 0;
  StartupHooks().UpdateUIReady = [&] { ++ready; };
  Probe probe;
  r.Dispatch(VELM_U2A_IMMEDIATE_REBOOT, 0, 0);
  EXPECT_TRUE(r.IgnorantMode());
  EXPECT_EQ(ready, 1);
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 3);
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.seen.contains(VELM_SYSLOG_EVENT));

  // The upgrade has finished: the login is kept for the next start, the connection is dropped
  // and the connection-loss window restores it.
  const QString record = HandOverFileName(GetKryptoRegistryKeyName());
  QFile::remove(record);
  TConnectionLostDlg::SetRetryInterval(200);
  r.Dispatch(VELM_U2A_UPGRADE_FINISHED, 0, 0);
  EXPECT_FALSE(r.IgnorantMode());
  EXPECT_TRUE(QFile::exists(record));
  EXPECT_TRUE(probe.seen.contains(VELM_ADMIN_LOGOUT) || waitUntil([&] { return probe.seen.contains(VELM_ADMIN_LOGOUT); }));
  EXPECT_TRUE(waitUntil([] { return !ConnectionBroken() && VelmConnection(); }, 30000));
  RemoveSUPFromRegistry(GetKryptoRegistryKeyName());
  StartupHooks().UpdateUIReady = nullptr;
  TConnectionLostDlg::SetRetryInterval(2000);
}

TEST_F(Window, AnEventAsSevereAsTheSettingOpensTheSyslogWindowOnce) {
  int made = 0;
  registerWindow<TfrmSyslog>("TfrmSyslog", &made);
  TMainForm form;
  form.EnableActions();
  TAdminDLLMessageReciever& r = TAdminDLLMessageReciever::Instance();
  r.SetIgnorantMode(false);
  // Without the settings nothing pops up.
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 0);
  EXPECT_EQ(made, 0);
  StartupHooks().SyslogPopupSeverity = [] { return 2; };
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 3);  // less severe than the setting
  EXPECT_EQ(made, 0);
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 2);  // as severe: pops up
  EXPECT_EQ(made, 1);
  EXPECT_EQ(openWindows(form), QStringList{"TfrmSyslog"});
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 1);  // already open: not opened again
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(form.CloseAllChildren());
  StartupHooks().SyslogPopupSeverity = []() -> int { throw EVelmDllException(QStringLiteral("no settings")); };
  r.Dispatch(ADM_DLL_SYSLOG_EVENT, 0, 0);  // settings that cannot be read open nothing
  EXPECT_EQ(made, 1);
  StartupHooks().SyslogPopupSeverity = nullptr;
}

TEST_F(Window, AnUpgradeFinishedOutsideTheRebootOnlyKeepsTheLogin) {
  TAdminDLLMessageReciever& r = TAdminDLLMessageReciever::Instance();
  r.SetIgnorantMode(false);
  const QString record = HandOverFileName(GetKryptoRegistryKeyName());
  QFile::remove(record);
  Probe probe;
  r.Dispatch(VELM_U2A_UPGRADE_FINISHED, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(QFile::exists(record));
  EXPECT_FALSE(probe.seen.contains(VELM_ADMIN_LOGOUT));
  EXPECT_FALSE(ConnectionBroken());
  RemoveSUPFromRegistry(GetKryptoRegistryKeyName());
}

TEST_F(Window, ARevertRequestTellsTheMainWindowAndStartsTheRevert) {
  int reverts = 0;
  StartupHooks().StartRevertRpm = [&] { ++reverts; };
  TMainForm form;
  EXPECT_FALSE(form.RPMIsReverting());
  TAdminDLLMessageReciever::Instance().Dispatch(VELM_U2A_RPM_REVERT_REQUEST, 0, 0);
  EXPECT_EQ(reverts, 1);
  EXPECT_TRUE(form.RPMIsReverting());  // told directly, before the revert starts
  qtvcl::MessageBus::Send(&form, VELM_REVERT_RPM_FINISHED);
  EXPECT_FALSE(form.RPMIsReverting());
  StartupHooks().StartRevertRpm = nullptr;
}

}  // namespace

#include "MainWindowTest.moc"
