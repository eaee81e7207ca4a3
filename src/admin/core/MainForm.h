// The main window: the multiple-document frame with menus, tool bar, status bar and the actions
// behind them, the display timer, the window messages it handles, and the gating of its actions
// by the administrator's rights and the system model.
#pragma once

#include "core/WindowLayout.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class TAdminSwitch;
class TImageList;
class TdmHelp;
class TRetrieveSysmonThread;

// What the main window asks of components that live elsewhere: the circuit-state poller and the
// group model (each installs its calls when it is set up), the log-server connection, the
// support-connection offer and the exception dump. A call left empty does nothing; the ones with
// an answer fall back to the value noted.
struct TMainFormServices {
  std::function<void()> PollCircuits;
  std::function<int()> GroupRole;                // 0 (not in a group)
  std::function<void()> ResetGroupRoleCache;
  std::function<void()> ConnectToLogServer;
  std::function<void()> LogServerNeedsConnection;
  std::function<void()> ReadBufferedSyslogMessages;
  std::function<bool()> DebugLogOn;              // false
  std::function<bool()> XRPCMonOn;               // false
  // Switch the internal debug log and the remote-call performance monitor (the monitors
  // component's; without them their commands stay disabled).
  std::function<void()> FlipDebugLog;
  std::function<void()> FlipXRPCMon;
  // Offers the support connection; true when the administrator accepts (default: the
  // confirmation box of the system-controller calls).
  std::function<bool(QWidget* owner)> ShowCSSConnectOffer;
  // The same from the Support menu (default: the confirmation box).
  std::function<bool(QWidget* owner)> ShowCSSConnectOfferFromMenu;
  // Writes the dump of an uncaught exception (at most one every ten minutes).
  std::function<void(const QString& message)> DumpAndNotify;
  // True for an exception the program reports itself, which gets no dump (installed at start-up;
  // empty: every exception is dumped).
  std::function<bool(const std::exception& e)> ExpectedException;
  // Shows the exception box (default: an error box captioned "Error - " and the title).
  std::function<void(QWidget* owner, const QString& message)> ShowExceptionBox;
  // The folder of the installed help (default: "help" beside the program, then
  // "../share/velmadmin/help"); empty when none is installed.
  std::function<QString()> HelpFolder;
  // Milliseconds of a monotonic clock, wrapping at 2^32 (default: the steady clock).
  std::function<std::uint32_t()> TickCount;
  // Checks that an application opens the document and posts `message` (result, 0) to `window`
  // (the phone-services tools install it); raises when the document is missing. Not installed:
  // the document counts as openable.
  std::function<void(const QString& document, QObject* window, quint32 message)> CheckForAcrobat;
  // Opens the document with its application; false when none opens it (default: the desktop's
  // opener).
  std::function<bool(const QString& document)> ShowDocument;
  // Leaves the network group after the questions and the password (the network-group
  // component's; without it "&Leave Velmnetwork" stays disabled).
  std::function<void()> LeaveGroup;
};

// Refuses a new administrator password with a character other than an ASCII letter or digit
// (raises the password dialog's error).
void CheckAdministratorPasswordCharacters(const QString& password);
// "Change Administrator Password": the dialog, whose OK changes the password on the system; a
// refusal is shown and the dialog stays open.
void ChangeAdministratorPassword(QWidget* owner);

// The system's update state (0 idle, 1 firmware update, 2 patch).
int CheckVelmStatus();
// True while an update or a patch runs; then it has warned that the request is denied.
bool UpdateAlreadyRunning();

TMainFormServices& MainFormServices();

// The report of the device plug-ins: the loading errors in order (the list is emptied), and a
// line when none was loaded; empty when there is nothing to say.
QString DevicePluginsLoadingReport(QStringList& errors, int modulesLoaded);

// Delivers one event; an exception that leaves it goes to the main window's exception box (only
// logged while there is none) and the event counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver);

// The main window's caption for a system address and default location, with the run modes.
QString MainFormCaption(const QString& address, const QString& location, bool debug, bool utc);

// The icon theme of the tool bar and menu pictures: the desktop's, or without a desktop the
// distribution's own ("Adwaita"), looked for where the distribution keeps its themes. Set once,
// when the main window makes its pictures.
extern const QString kProgramIconTheme;
void UseProgramIconTheme();
// The freedesktop icon name of an action's picture (empty for an action drawn by the program).
QString ActionThemeIconName(const QString& action);

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  QAction* Action(const QString& name) const { return m_actions.value(name); }
  QStringList ActionNames() const;
  // The verdict of rights and model for an action, before asking whether its window exists.
  bool AllowedByRights(const QString& name) const { return m_allowed.value(name, false); }
  QMenu* Menu(const QString& name) const { return m_menus.value(name); }
  QMdiArea* Frame() const { return m_mdi; }
  // The window class an action opens (empty for other actions).
  QString WindowClassOf(const QString& action) const { return m_windowOf.value(action); }

  // The setup wizard: the settings and interface windows the administrator may change, as pages,
  // then the restart page.
  void RunSetupWizard();

  void EnableActionsByModel();
  void EnableActions();
  void EnableGroupActions();
  bool CanViewGroup();
  bool HasRAID();
  // Opens the syslog window for an event that must pop up; true when a sound is due (the window
  // was opened now, or is open but not the active one).
  bool ForceSyslogMonitor();

  // Window layouts.
  // Closes every child window, first to last; false as soon as one refuses (the rest stay open).
  bool CloseAllChildren();
  // "R&estore All" is offered while a child window is open.
  void RefreshRestoreAll();
  // Opens the windows named in the layout, from the last name to the first, through their actions.
  void RestoreLayout(const QStringList& layout);
  void FillActionPairList(TActionFormPairList& list) const;
  // Lets every open script editor store the name of its project.
  void SaveSpecificDataToIni();

  // The group-member switch (none until the network-group component installs one).
  TAdminSwitch* AdminSwitch() const { return m_adminSwitch.get(); }
  QMenu* GroupMembersMenu() const { return m_groupMembers; }
  QToolBar* SwitchBar() const { return m_toolBarSwitch; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // The actions' pictures (20 by 20 pixels), for the enabled and the disabled state.
  TImageList* ActionGlyphs() const { return m_actionGlyphs; }
  TImageList* DisabledImages() const { return m_disabledImages; }

  // The system-monitor submenus of the View menu, rebuilt by a worker thread's retrieval.
  void FillSysmonMenuAsync();
  void FillSysmonMenu();
  void UpdateDebugSystemMonitorsAction();
  bool DebugSystemMonitors_Visible() const { return m_debugSystemMonitorsVisible; }
  void SetDebugSystemMonitors_Visible(bool value);
  QMenu* SysMonitorsMenu() const { return m_sysMonitors; }
  QMenu* DebugSysMonitorsMenu() const { return m_debugSysMonitors; }
  bool SysmonRetrievalPending() const { return m_retrieveSysmonThread != nullptr; }
  // A firmware package is being reverted.
  bool RPMIsReverting() const { return m_rpmIsReverting; }

  // Number of display-timer ticks that did their work (tests).
  int WorkingTicks() const { return m_workingTicks; }
  QLabel* StatusPanel(int i) const { return m_status[i]; }

  // "Velm Administrator : <address>   Location : <default location>", with the run modes.
  void ConstructCaption();
  // One tick of the display timer (every 250 ms while it runs).
  void DisplayTimerTick();
  bool DisplayTimerActive() const { return m_dispTimer.isActive(); }
  std::uint32_t LastPingTick() const { return m_lastPingTick; }
  void SetLastPingTick(std::uint32_t tick) { m_lastPingTick = tick; }
  // The support-connection status into panel 2 and the check mark of aCustomerService.
  void CS_CheckStatus();
  // Whether the system's update application answers; when not, says so and disables
  // "Clean Install" until the actions are recomputed.
  bool CleanInstallReady();
  // Panel 3 shows "Restart required" while the system asks for a restart.
  void CheckRebootRequired();
  bool RestartRequiredShown() const { return m_restartRequired; }
  // The plug-in manager's report, shown as a warning when not empty.
  void ShowDevicePluginsLoadingErrors();
  // An exception that reached the event loop: logged, and shown in one box at a time.
  // `expected`: an exception the program reports itself; shown without a dump.
  void AdminException(const QString& message, bool expected = false);
  bool ExceptionBoxShowing() const { return m_ignoreExceptionMode; }
  // F1: closes an open menu and asks for the help of the active window.
  void AdminHelp();
  // The installed help's page of the context (the index without one); also without a main window.
  static void ShowContextHelp(int context);
  void LoadOEM();
  void RepositionLogo();
  QLabel* Logo() const { return m_logo; }
  bool MainMenuClicksDisabled() const { return m_disableMainMenuClicks; }

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateActionPictures();
  void OnDisplayTimer();
  void HandleMessage(std::uint32_t msg, qintptr wParam, qintptr lParam);
  void ConnectToLogServer();
  void FormShow();
  void SysCommand(qintptr command);
  static void OpenHelpDocument(const QString& file, const QString& what);
  // The installed administrator's manual; empty when there is none.
  QString UserManualFileName() const;
  void ShowUserManual();
  void SetAllowed(const QString& name, bool allowed);
  bool Implemented(const QString& name) const;
  void SaveWindowLayout();
  void RestoreWindowLayout();
  void InitializeAdminSwitch();
  void ToolBarSwitchResize();
  QMenu* GetSysMonPathMenuItem(const QString& path);
  void SysMonMenuItemOnClick(QAction* item);
  void SyncSysMonPathEntries();
  void WaitForRetrieval(TRetrieveSysmonThread* thread);

  QMdiArea* m_mdi = nullptr;
  TdmHelp* m_help = nullptr;
  QToolBar* m_toolBar = nullptr;
  QToolBar* m_toolBarSwitch = nullptr;
  TImageList* m_actionGlyphs = nullptr;
  TImageList* m_disabledImages = nullptr;
  QLabel* m_status[4] = {};
  QLabel* m_logo = nullptr;
  QHash<QString, QAction*> m_actions;
  QHash<QString, QMenu*> m_menus;
  QHash<QString, QString> m_windowOf;
  QHash<QString, std::function<void()>> m_handlers;
  QHash<QString, bool> m_allowed;
  QTimer m_dispTimer;
  std::uint32_t m_lastPingTick = 0;
  int m_workingTicks = 0;
  bool m_disableMainMenuClicks = false;
  QMenu* m_groupMembers = nullptr;
  QAction* m_groupMembersSeparator = nullptr;
  std::unique_ptr<TAdminSwitch> m_adminSwitch;
  QMenu* m_sysMonitors = nullptr;
  QMenu* m_debugSysMonitors = nullptr;
  QList<QPointer<QAction>> m_sysMonPathEntries;
  TRetrieveSysmonThread* m_retrieveSysmonThread = nullptr;
  bool m_debugSystemMonitorsVisible = false;
  bool m_destroying = false;
  bool m_rpmIsReverting = false;
  bool m_ignoreExceptionMode = false;
  bool m_disconnectedFromCS = false;
  bool m_csPopUpFlag = true;
  bool m_restartRequired = false;
  bool m_shown = false;
};

TMainForm* MainForm();
