/*
 * Builds the program's main window from static tables and keeps its commands in step with the
 * connected system. Rows of kActions become QActions, and a triggered action runs its entry in
 * m_handlers or else opens the window class named in its row. Visibility follows the system model,
 * while the enabled state follows the administrator's rights and whether the command can run at
 * all. Messages from other components arrive as bus events and are sorted in HandleMessage, and a
 * timer polls the connection. The system-monitor list is reloaded on a worker thread that blocks
 * until its menu is built on the user-interface thread, so code waiting for that thread must keep
 * delivering the form's queued calls.
 */
#include "core/MainForm.h"
#include "common/AdminGlyphs.h"
#include "core/InitialWizardFrm.h"
#include "core/StartupHooks.h"
#include "qtvcl/DialogRunner.h"

#include <iterator>
#include <QDialog>

#include <memory>


#include "core/CDRLibWrapper.h"
#include "core/ClusterClasses.h"
#include "core/ClusterStatus.h"

#include "core/AdminSwitch.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/AdminMain.h"
#include "core/Help.h"
#include "core/SystemController.h"
#include "core/UTCResident.h"
#include "dphost/PluginManager.h"
#include "kdb/modules/CallRouting.h"
#include "core/InternMessages.h"
#include "core/Limits.h"
#include "core/ModelFeatures.h"
#include "core/PollManagement.h"
#include "core/MessageDlg.h"
#include "core/SingleInstance.h"
#include "core/SysMonClient.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QImage>
#include <QIcon>
#include <QPainter>

#include <chrono>
#include <utility>

namespace {

// Set first thing in the constructor and cleared in the destructor, so MainForm() returns null
// before and after the window's life. DeliverGuarded tests for that and then only logs an error.
TMainForm* g_mainForm = nullptr;

// Right sections of the administrator profile.
enum Art : int {
  // The numbers are written out because they are passed as they stand to HasViewRight and
  // HasEditRight, and they have gaps: 8 is followed by 10, 18 by 20. A section inserted without
  // its own number would shift the following ones only until the next written number, so give
  // every new section its value.
  artCMUserAccounts = 2, artCMDialPlan = 3, artAAWorkflow = 4, artVXMLScripts = 5, artUpdateFirmware = 6,
  artCMDevices = 7, artDevUserAssign = 8, artVMLimits = 10, artSIPandRTP = 11, artProvFXS = 12,
  artProvPCM = 13, artRoutes = 14, artBackup = 15, artRestore = 16, artSchedBackup = 17, artSyslog = 18,
  artShutdown = 20, artSystemClock = 21, artSystemSettings = 23, artHolidays = 24,
  artFirewallAndNAT = 25, artMusicOnHold = 26, artSystemSounds = 27, artCleanInstall = 28,
  artViewSessions = 29, artSupportCenter = 31, artInternalLogConfig = 32, artDownloadLogFiles = 33,
  artProvFXO = 34, artProvBRI = 35, artInterfaces = 37, artLocations = 38, artGroupConfigure = 39,
  artGroupLeave = 40, artACDFullRights = 42, artArchiveConfig = 44, artTimeouts = 45,
  artSIPServers = 46, artVPNConfiguration = 47, artSystemSpeedDial = 48, artVelmWrenSlaves = 49,
  artCluster = 50, artCodecs = 52, artALG = 53, artEmailNotification = 54, artMSExchange = 55,
  artEMPS = 56, artDeviceStatus = 57, artPhoneNumbers = 58, artCircuitStatus = 59, artSIPStatus = 60,
  artHardware = 61, artSystemMonitors = 62, artVelmWrenAssignment = 63, artFaxCoverPages = 64,
  artSPM = 65, artRollbackFirmware = 66, artSIPMonitoring = 67, artCAD = 68, artPhoneServices = 69,
  artSystemServices = 70, artCertificateManager = 71, artUpdateVelmmobile = 72, artClientStatus = 73,
  artViewSystemServices = 74, artViewVMandFax = 75, artViewSIPandITSPStatus = 76,
  artOutboundDialerConfig = 77, artOutboundDialerMonitoring = 78, artVoiceServicesAndAAMonitoring = 79
};

// One row describes one command. Rows of the same menu must stand together, since CreateMenus
// opens a new menu whenever the name differs from the row before. A trailing "-" is cut off first,
// so "File-" still belongs to "File" and only asks for a separator ahead of the entry; on the
// first row of a menu it would add none. An empty window leaves the command to m_handlers.
struct ActionDef {
  const char* menu;     // "" for actions without a menu entry; "-" before it adds a separator
  const char* name;
  const char* caption;
  const char* window;   // window class opened through the registry (or a modal dialog class)
};

// Hints where they differ from the caption; "short|long" shows the short part as the tool tip and
// the long part in the status bar. The other actions' hints are their captions.
const std::pair<const char*, const char*> kActionHints[] = {
    {"aAdminPassword", "Change Administrator Password"},
    {"aExit", "Exit|Exit application"},
    {"aAnalogInterfacesFXS", "Analog FXS Provision"},
    {"aAnalogInterfacesFXO", "Analog FXO Provision"},
    {"aPCMInterfaces", "PCM Provision"},
    {"aFirewallNNAT", "Service Protection"},
    {"aDialPlan", "Route and Dial Plan"},
    {"aUsers", "User List"},
    {"aVMLimits", "Voice Mail Limits"},
    {"aDevices", "Managed Devices"},
    {"aAssignment", "Assign Devices to Users"},
    {"aVelmWrenAssignment", "Assign Devices to VelmWren"},
    {"aMusicOnHold", "Music on Hold, call recording beeps"},
    {"aVXMLScripts", "Auto Attendant Scripts"},
    {"aVXMLSelection", "Auto Attendant Schedule"},
    {"aBackupDB", "Backup Database"},
    {"aRestoreDB", "Restore Database"},
    {"aBackupConfig", "Configure Backup"},
    {"aSyslogConfigure", "Syslog Configure"},
    {"aLogFilesDownload", "Download Log Files from VelmCondor"},
    {"aShutDown", "Shut Down"},
    {"aSIPMonitor", "SIP Monitor"},
    {"aHardware", "Hardware Monitor"},
    {"aBRIInterfaces", "BRI Provisioning"},
    {"aCustomerService", "Technical support"},
    {"aWindowClose", "Close"},
    {"aSIPCallMonitoring", " Call and Protocol Monitor"},
    {"aClientMonitor", "VelmIE and CSTA Status"},
    {"aOutboundDialer", "Outbound Dialer Configuration"},
    {"aHelpAbout", "About|Displays program information, version number, and copyright"},
};

// Splits a hint at its first bar: "Exit|Exit application" has the bar at index 4, which gives the
// tool tip "Exit" and the status text "Exit application". A hint without a bar serves as both.
void SetActionHint(QAction* action, const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The menu bar in order.
const ActionDef kActions[] = {
    {"File", "aVelmSlaves", "VelmWren", "TfrmGroupVelmWren"},
    {"File", "aVelmGroup", "Velmnetwork", "TVelmGroupForm"},
    {"File", "aCluster", "Velmcluster", "TfrmClusterMonitor"},
    {"File", "aLeaveGroup", "&Leave Velmnetwork", "TConfirmPasswordDlg"},
    {"File", "aAdminPassword", "&Administrator Password", "TdlgAdminPassword"},
    {"File", "aCDRLogin", "CDR Settings", "TfrmCDRLoginData"},
    {"File", "aLDAPLogin", "LDAP Password", ""},
    {"File-", "aCustomizeToolbar", "C&ustomize Toolbar", ""},
    {"File-", "aChangeLogin", "&Change Login", "TdlgChangeLogin"},
    {"File", "aExit", "E&xit", ""},
    {"Provision", "aWizard", "&Wizard", "TInitialWizard"},
    {"Provision-", "aLocations", "&Locations", "TfrmLocations"},
    {"Provision", "aSIPandRTP", "S&IP and RTP", "TfrmSIPandRTP"},
    {"Provision", "aSystemClock", "System &Clock", "TfrmSystemClock"},
    {"Provision", "aSystemSettings", "&System Settings", "TfrmSystemSettings"},
    {"Provision", "aSIPServers", "SIP Servers and ITSPs", "TfrmSIPServers"},
    {"Provision", "aCodecProfiles", "Codecs", "TfrmCodecProfiles"},
    {"Provision", "aBandwidthManagement", "Bandwidth Management", "TfrmBandwidthManagement"},
    {"Provision-", "aAnalogInterfacesFXS", "&Analog (FXS)", "TfrmAnalogInterfacesFXS"},
    {"Provision", "aAnalogInterfacesFXO", "Analog (FX&O)", "TfrmAnalogInterfacesFXO"},
    {"Provision", "aPCMInterfaces", "&PCM", "TfrmPCMInterfaces"},
    {"Provision", "aSecurityPolicyManager", "Security Policy &Manager", "TfrmSecurityPolicyManager"},
    {"Provision", "aFirewallNNAT", "Se&rvice Protection", "TfrmFirewallandnat"},
    {"Provision", "aVPNEditor", "VPN Configuration", "TfrmVPN"},
    {"Provision", "aBRIInterfaces", "&BRI Interfaces", "TfrmBRIInterfaces"},
    {"Provision", "aALGEdit", "SBC", "TfrmALGEdit"},
    {"Provision", "aClockSource", "&Clock Source", "TfrmClockSource"},
    {"C&onfigure", "aDialPlan", "Dial &Plan", "TfrmDialPlan"},
    {"C&onfigure", "aPhoneServices", "&Phone Services", "TfrmPhoneServices"},
    {"C&onfigure", "aSystemServices", "Syst&em Services", "TfrmSystemServices"},
    {"C&onfigure", "aUsers", "&Users", "TfrmUsers"},
    {"C&onfigure", "aVMLimits", "&Fax and Voice Mail Limits", "TfrmVMLimits"},
    {"C&onfigure", "aDevices", "&Devices", "TfrmMDevices"},
    {"C&onfigure", "aAssignment", "A&ssignment", "TfrmUserDevAssign"},
    {"C&onfigure", "aVelmWrenAssignment", "VelmWren Assignment", "TfrmVelmWrenDevAssign"},
    {"C&onfigure", "aTimeouts", "&Timeouts", "TfrmTimeouts"},
    {"C&onfigure", "aMusicOnHold", "&Audio", "TMusicOnHoldForm"},
    {"C&onfigure", "aHolidays", "&Holidays", "TfrmHolidays"},
    {"C&onfigure", "aSpeedDial", "S&ystem Speed Dials", "TfrmSpeedDial"},
    {"C&onfigure", "aACDConfig", "&Operator and Call Groups", "TfrmACDConfig"},
    {"C&onfigure", "aVMNotification", "E-mail &Notification", "TfrmVMNotification"},
    {"C&onfigure", "aExchangeConfig", "&MS Exchange Configuration", "TfrmExchangeConfig"},
    {"C&onfigure", "aEMPSSettings", "E&xternal Messaging Settings", "TfrmEMPSSettings"},
    {"C&onfigure", "aFaxCoverPages", "Fax Co&ver Pages", "TfrmFaxCoverPage"},
    {"C&onfigure", "aCAD", "&Call Attached Data", "TfrmCADConfig"},
    {"C&onfigure", "aOutboundDialer", "Outbound Dialer", "TfrmOutboundDialer"},
    {"C&onfigure", "aWebChat", "&Web chat", "TfrmWebChat"},
    {"Auto Attendant", "aVXMLScripts", "Auto Attendant and IVR &Scripts", "TfrmProjectMgr"},
    {"Auto Attendant", "aVXMLSelection", "Sch&edule", "TfrmAAScheduler"},
    {"Main&tenance", "aBackupDB", "&Backup", "TfrmBackup"},
    {"Main&tenance", "aRestoreDB", "&Restore", "TfrmRestore"},
    {"Main&tenance", "aBackupConfig", "S&cheduled Backup", "TfrmBackupConfig"},
    {"Main&tenance", "aArchive", "&Archive", "TfrmArchiveConfig"},
    {"Main&tenance-", "aSyslogConfigure", "&Syslog Configuration", "TfrmSyslogConfig"},
    {"Main&tenance", "aSystemSounds", "S&ystem Sounds", "TfrmSystemSounds"},
    {"Main&tenance", "aCertManagement", "S&ecurity Certificate Management", "TfrmCertManagement"},
    {"Main&tenance-", "aUpdateSystem", "&Update Firmware", "TUpdateSoft"},
    {"Main&tenance", "aRollbackFirmware", "Rollback to Old Firmware", "TUpdateSoft"},
    {"Main&tenance", "aInstallLanguage", "Install Language &Pack", "TdlgInstallLangWiz"},
    {"Main&tenance", "aInstallVelmMobile", "Ins&tall New Velmmobile Software", "TdlgInstallMobileWiz"},
    {"Main&tenance", "aCleanInstall", "Clean &Install", "TUpdateSoft"},
    {"Main&tenance", "aPatches", "Patch Manager", "TfrmPatches"},
    {"Main&tenance-", "aShutDown", "S&hutdown Velm", "TdlgShutdown"},
    {"&View", "aDeviceStatus", "&Device Status", "TfrmDeviceStatus"},
    {"&View", "aClientMonitor", "Direre/VelmIE && CSTA Status", "TdlgClientMonitor"},
    {"&View", "aSessionView", "&Sessions", "TfrmCDRSessionMonitor"},
    {"&View", "aPhoneNumbers", "Phone &Numbers", "TfrmPhoneLookup"},
    {"&View", "aViewSystemServices", "System Services", "TdlgSystemServiceStatus"},
    {"&View", "aVMUsage", "Voice Mail and Fax Usage", "TfrmVMandFaxUsage"},
    {"&View", "aOutbCampaignViewer", "Outbound Dialer Campaigns", "TfrmOutbCampaignViewer"},
    {"&View-", "aCircuitStatus", "&Circuit Status", "TfrmCircuitStatusVelmHeron"},
    {"&View", "aIfView", "&Interfaces", "TfrmInterfacesView"},
    {"&View", "aRoutesView", "&Routes", "TfrmRoutesView"},
    {"&View", "aVPNTunnels", "VPN &Tunnels", "TfrmVPNTunnels"},
    {"&View", "aVPNLog", "VPN &Log ", "TfrmVPNLog"},
    {"&View-", "aSIPMonitor", "S&IP", "TfrmSIPMonitor"},
    {"&View", "aSIPandITSPStatus", "SIP server and ITSP status", "TfrmITSPandSIPStatus"},
    {"&View", "aSIPCallMonitoring", "C&all and Protocol Monitor", "TfrmSIPCallMonitoring"},
    {"&View", "aIVRMonitoring", "Voice Service && Auto Attendant Monitor", "TfrmIVS2Monitoring"},
    {"&View", "aRegistrationAttempts", "Registration Attempts", ""},
    {"&View", "aSyslogMonitor", "S&yslog", "TfrmSyslog"},
    {"&View", "aHardware", "&Hardware", "TfrmClustHardwareMonitor"},
    {"&View", "aRAIDManager", "RAID Manager", "TfrmRAIDManager"},
    {"&View", "aDHCPstatus", "DHCP Status", "TfrmDHCPstatus"},
    {"&View-", "aSystemMonitors", "System &Monitors", ""},
    {"&View", "aDebugSystemMonitors", "D&ebug System Monitors", ""},
    {"&View", "aXRPCMon", "XRPC Performance Monitor", ""},
    {"Support", "aCustomerService", "Customer Support Server", ""},
    {"Support", "aLogSettings", "Internal Log Configuration", "TfrmLogSettings"},
    {"Support", "aLogFilesDownload", "Download Log &Files", "TfrmLogFilesUpload"},
    {"Support", "aDebugLog", "Internal Log", ""},
    {"Support", "aAdminConsole", "Admin Console", "TfrmAdminConsole"},
    {"Support", "aDetailsReport", "System &Details Report...", "TVelmDetailsReport"},
    {"&Window", "aWindowCascade", "&Cascade", ""},
    {"&Window", "aWindowTileHorizontal", "Tile &Horizontally", ""},
    {"&Window", "aWindowTileVertical", "Tile &Vertically", ""},
    {"&Window", "aWindowMinimizeAll", "&Minimize All", ""},
    {"&Window", "aWindowRestoreAll", "R&estore All", ""},
    {"&Window", "aWindowArrangeAll", "&Arrange All", ""},
    {"&Window", "aWindowClose", "C&lose All", ""},
    {"&Window-", "aWindowSaveLayout", "&Save Layout", ""},
    {"&Window", "aWindowRestoreLayout", "&Restore Layout", ""},
    {"&Help", "aHelpTopics", "Help &Topics", ""},
    {"&Help", "aUsersManual", "Administrator's &Manual", ""},
    {"&Help", "aWebSite", "&Web Site", ""},
    {"&Help", "aHelpAbout", "&About...", "TfrmAboutBox"},
    {"", "aShowScriptEditor", "Script Editor", "TfrmAAEdit"},
    {"", "aUTCShowSysMonSum", "System Monitor Summary", "TfrmSysMonSummary"},
    // Without a command: the monitor pictures' holders and three entries no menu shows.
    {"", "aSystemMonitor", "System Monitor", ""},
    {"", "aDebugSystemMonitor", "Debug System Monitor", ""},
    {"", "aReports", "&Reports", ""},
    {"", "aFirewallNNATMonitor", "&Firewall and NAT", ""},
    {"", "aShowHideCheckMarks", "Show/Hide &Checkmarks", ""},
};

// Names from kActions in button order, with "|" for a separator. CreateMenus looks up each name
// and adds the result without testing it, so a name listed here must also have a row in kActions.
const char* const kToolBar[] = {
    "aAnalogInterfacesFXS", "aAnalogInterfacesFXO", "aPCMInterfaces", "aBRIInterfaces", "|",
    "aDialPlan", "aUsers", "aDevices", "aAssignment", "aACDConfig", "|", "aVXMLScripts",
    "aVXMLSelection", "|", "aBackupDB", "aRestoreDB", "aSyslogConfigure", "|", "aDeviceStatus",
    "aSessionView", "aCircuitStatus", "aSIPCallMonitoring", "aSIPandITSPStatus", "aSyslogMonitor", "|",
    "aUsersManual", "aWebSite", "aHelpAbout",
};

// The windows a layout can open again, with the actions that open them.
const char* const kLayoutPairs[][2] = {
    {"aUsers", "TfrmUsers"}, {"aDialPlan", "TfrmDialPlan"}, {"aAssignment", "TfrmUserDevAssign"},
    {"aDevices", "TfrmMDevices"}, {"aVMLimits", "TfrmVMLimits"}, {"aMusicOnHold", "TMusicOnHoldForm"},
    {"aHolidays", "TfrmHolidays"}, {"aTimeouts", "TfrmTimeouts"}, {"aACDConfig", "TfrmACDConfig"},
    {"aSpeedDial", "TfrmSpeedDial"}, {"aVMNotification", "TfrmVMNotification"},
    {"aEMPSSettings", "TfrmEMPSSettings"}, {"aFaxCoverPages", "TfrmFaxCoverPage"},
    {"aPhoneServices", "TfrmPhoneServices"}, {"aCAD", "TfrmCADConfig"}, {"aWebChat", "TfrmWebChat"},
    {"aVelmSlaves", "TfrmGroupVelmWren"}, {"aBackupDB", "TfrmBackup"}, {"aRestoreDB", "TfrmRestore"},
    {"aSyslogConfigure", "TfrmSyslogConfig"}, {"aBackupConfig", "TfrmBackupConfig"},
    {"aSystemSounds", "TfrmSystemSounds"}, {"aArchive", "TfrmArchiveConfig"},
    {"aRAIDManager", "TfrmRAIDManager"}, {"aSIPandRTP", "TfrmSIPandRTP"},
    {"aPCMInterfaces", "TfrmPCMInterfaces"}, {"aAnalogInterfacesFXO", "TfrmAnalogInterfacesFXO"},
    {"aAnalogInterfacesFXS", "TfrmAnalogInterfacesFXS"}, {"aSystemSettings", "TfrmSystemSettings"},
    {"aSystemClock", "TfrmSystemClock"}, {"aSIPServers", "TfrmSIPServers"}, {"aLocations", "TfrmLocations"},
    {"aCodecProfiles", "TfrmCodecProfiles"}, {"aFirewallNNAT", "TfrmFirewallandnat"},
    {"aSecurityPolicyManager", "TfrmSecurityPolicyManager"}, {"aVPNEditor", "TfrmVPN"},
    {"aBRIInterfaces", "TfrmBRIInterfaces"}, {"aALGEdit", "TfrmALGEdit"},
    {"aBandwidthManagement", "TfrmBandwidthManagement"}, {"aClockSource", "TfrmClockSource"},
    {"aDeviceStatus", "TfrmDeviceStatus"}, {"aSessionView", "TfrmCDRSessionMonitor"},
    {"aPhoneNumbers", "TfrmPhoneLookup"}, {"aSIPMonitor", "TfrmSIPMonitor"},
    {"aCircuitStatus", "TfrmCircuitStatusVelmHeron"}, {"aSyslogMonitor", "TfrmSyslog"},
    {"aHardware", "TfrmClustHardwareMonitor"}, {"aDHCPstatus", "TfrmDHCPstatus"},
    {"aIfView", "TfrmInterfacesView"}, {"aRoutesView", "TfrmRoutesView"}, {"aVPNTunnels", "TfrmVPNTunnels"},
    {"aVPNLog", "TfrmVPNLog"}, {"aSIPCallMonitoring", "TfrmSIPCallMonitoring"},
    {"aVXMLScripts", "TfrmProjectMgr"}, {"aVXMLSelection", "TfrmAAScheduler"}, {"aShowScriptEditor", "TfrmAAEdit"},
    {"aLogSettings", "TfrmLogSettings"}, {"aLogFilesDownload", "TfrmLogFilesUpload"},
};

// Marks the View menu's path submenus of the system monitors.
const char* const kSysMonPathProperty = "VelmSysMonPath";
// SysMonMenuItemOnClick recognises the summary entry by this object name. The entry's data cannot
// tell it apart, because there it holds a count where the monitor entries hold their list index.
const QString kSysMonSummaryName = QStringLiteral("SysMonSummary");

// The system has at least one expansion unit.
bool MasterHasSlaves() {
  KDB_VelmSlaves::RegisterVelmSlavesClasses();
  const KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
  // A missing master object or a missing list counts as no expansion units, which leaves the
  // assignment command disabled instead of failing.
  return master && master->slaves() && master->slaves()->Count() > 0;
}

// Gives 0 when no service supplies the role, and callers read 0 as belonging to no group. The
// service may throw EVelmDllException, so callers stay inside a try block.
int GroupRole() {
  const auto& role = MainFormServices().GroupRole;
  return role ? role() : 0;
}

// Calling an empty std::function throws std::bad_function_call; through this helper a service that
// nobody has set is simply a step that does nothing.
void Run(const std::function<void()>& f) {
  if (f) f();
}

// Milliseconds in 32 bits, which wrap to zero after about 49.7 days. Compare two readings by
// unsigned subtraction, not by size. The fallback uses the steady clock, so setting the computer's
// time does not disturb the polling.
std::uint32_t TickCount() {
  if (const auto& tick = MainFormServices().TickCount) return tick();
  return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

// Takes the first folder that exists: for a program in /opt/x/bin that is /opt/x/bin/help, then
// /opt/x/share/velmadmin/help. An empty result tells the callers that no help is installed.
QString DefaultHelpFolder() {
  const QString app = QCoreApplication::applicationDirPath();
  for (const QString& dir : {app + QStringLiteral("/help"), app + QStringLiteral("/../share/velmadmin/help")})
    if (QFileInfo(dir).isDir()) return QDir(dir).absolutePath();
  return QString();
}

// The installed help's folder: the one the services name, else the program's own; empty when none.
QString HelpFolderPath() {
  // A service that is set has the last word. When it returns an empty path, the program's own
  // folder is not tried.
  const auto& folderOf = MainFormServices().HelpFolder;
  return folderOf ? folderOf() : DefaultHelpFolder();
}

// Commands of the window's system menu.
constexpr qintptr SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
// The cluster's redundancy state that asks the administrator to choose the master.
constexpr int REDUN_REQ_MASTER_SELECT = 5;

const int kStatusPanelWidths[4] = {200, 300, 350, 50};

}  // namespace

TMainForm* MainForm() { return g_mainForm; }

// The hooks through which other components lend their functions to the main window. Created on
// first use, so it can be filled from any file whatever the order of static initialisation. A hook
// may stay empty, and the code here tests each one before calling it.
TMainFormServices& MainFormServices() {
  static TMainFormServices services;
  return services;
}

// Reloads the monitor list on its own thread, then has its form rebuild the menu on the
// user-interface thread, waiting for that build.
class TRetrieveSysmonThread : public QThread {
public:
  // The form becomes the thread's parent, which is how the form's destructor finds retrievals that
  // are still around. The client may be null; run then goes straight to the menu build.
  TRetrieveSysmonThread(TSysMonClient* client, TMainForm* form) : QThread(form), m_client(client), m_form(form) {}

protected:
  void run() override {
    if (m_client) {
      try {
        // An exception that left run would end the program, so failures are caught and logged. The
        // menu is built afterwards in either case, from whatever list the client then holds.
        m_client->RefreshMonitors();
      } catch (...) {
        __DP(QStringLiteral("SysMon"), 1, QStringLiteral("Reloading the system monitors failed"));
      }
    }
    TMainForm* form = m_form;
    // The build touches menus and must run on the form's thread; this call queues it there and
    // sleeps until it is done. If the form's thread meanwhile sat in a plain wait for this thread,
    // both would wait for ever. WaitForRetrieval avoids that by delivering the queued call between
    // short waits.
    QMetaObject::invokeMethod(form, [form] { form->FillSysmonMenu(); }, Qt::BlockingQueuedConnection);
  }

private:
  TSysMonClient* m_client;
  TMainForm* m_form;
};

// The order of construction matters. The logo is a child of the frame's viewport, pictures are put
// on actions that must exist, and the menus copy icons from the actions. The group-member switch
// is handed the submenu and the tool bar, so both are made before it. The first monitor retrieval
// starts once the menus it fills are in place.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  g_mainForm = this;
  TVelmCDRLibWrapper::Instance().LoadCDRLib();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(kMainFormCaption);
  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("MDIFrame"));
  setCentralWidget(m_mdi);
  qtvcl::MdiFrame::SetFrame(m_mdi);
  m_logo = new QLabel(m_mdi->viewport());
  m_logo->setObjectName(QStringLiteral("imgBGLogo"));
  // The logo lies on the frame's client area; with this attribute, mouse clicks on it reach the
  // area behind it.
  m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Through this filter the form sees the client area change size, which moves the logo, and child
  // windows come and go, which updates "Restore All".
  m_mdi->viewport()->installEventFilter(this);
  // Hints, an empty panel, the support connection and the restart notice; the last panel takes
  // what is left of the bar.
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  for (int i = 0; i < 4; ++i) {
    m_status[i] = new QLabel(this);
    m_status[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    m_status[i]->setMinimumWidth(kStatusPanelWidths[i]);
    // Equal minimum and maximum widths hold the first three panels at 200, 300 and 350 pixels, so
    // a long text cannot push the others aside. The fourth has only its minimum of 50.
    if (i < 3) m_status[i]->setMaximumWidth(kStatusPanelWidths[i]);
    m_status[i]->setFrameShape(QFrame::StyledPanel);
    m_status[i]->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
  }
  m_status[3]->setIndent(1);
  CreateActions();
  CreateActionPictures();
  CreateMenus();
  m_toolBarSwitch = new QToolBar(QStringLiteral("ToolBarSwitch"), this);
  m_toolBarSwitch->setObjectName(QStringLiteral("ToolBarSwitch"));
  addToolBar(Qt::BottomToolBarArea, m_toolBarSwitch);
  m_toolBarSwitch->hide();
  m_toolBarSwitch->installEventFilter(this);
  InitializeAdminSwitch();
  qtvcl::MessageBus::RegisterWindow(this);
  UTCHandles::SetMainForm(this);
  // The application-wide context makes F1 work while another window of the program is active, not
  // just the main window.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this, this, &TMainForm::AdminHelp, Qt::ApplicationShortcut);
  help->setObjectName(QStringLiteral("HelpShortcut"));

  // The placement of the last run, over the default size.
  resize(1024, 700);
  ReadFormPlacement(this, false);
  ConstructCaption();
  m_disconnectedFromCS = false;
  m_csPopUpFlag = true;
  // Set ahead of the first retrieval, because the menu build reads it to decide whether debug
  // monitors and the summary are listed.
  m_debugSystemMonitorsVisible = Globals().optDebugMode;
  FillSysmonMenuAsync();
  SplashStep();
  ConnectToLogServer();
  EnableActionsByModel();
  SplashStep();
  EnableActions();
  SplashStep();
  LoadOEM();
  SplashStep();
  SplashStep();
  StartInstanceServer(this);
  // Runs from creation; the logout stops it and the login starts it again.
  m_dispTimer.setInterval(250);
  connect(&m_dispTimer, &QTimer::timeout, this, &TMainForm::OnDisplayTimer);
  // Counting from now keeps the first ticks idle until more than a second has passed.
  m_lastPingTick = TickCount();
  m_dispTimer.start();
  m_help = new TdmHelp(this);
}

// Everything here runs while the menus, tool bars and frame still exist, since Qt deletes the
// child widgets later, in the base class destructor. The flag comes first, because the retrieval
// threads are waited for by running their queued menu build, which then returns at once.
TMainForm::~TMainForm() {
  // A retrieval still running builds nothing now; each thread ends before its object goes.
  m_destroying = true;
  // The children are searched instead of using m_retrieveSysmonThread, because the menu build
  // clears that field while its thread is still finishing. Such a thread is no longer named by the
  // field but must still end before the form goes.
  for (QThread* t : findChildren<QThread*>(Qt::FindDirectChildrenOnly))
    if (auto* r = dynamic_cast<TRetrieveSysmonThread*>(t)) WaitForRetrieval(r);
  // The switch works on the submenu and the tool bar given to it at creation, so it is released
  // while both are alive.
  m_adminSwitch.reset();
  TVelmCDRLibWrapper::Instance().UnLoadCDRLib();
  StopInstanceServer();
  m_dispTimer.stop();
  try {
    // A destructor must not let an exception out, as that would end the program. A settings file
    // that cannot be written costs just the stored placement and a line in the log.
    SaveFormPlacement(this);
  } catch (const qtvcl::EIniFileException& e) {
    __DP(QStringLiteral("MainForm"), 1, QStringLiteral("The window placement was not saved: ") + e.Message());
  }
  // Cleared only while it still points here, so a form registered in the meantime keeps its place.
  if (UTCHandles::MainForm() == this) UTCHandles::SetMainForm(nullptr);
  if (g_mainForm == this) g_mainForm = nullptr;
}

QStringList TMainForm::ActionNames() const {
  QStringList names;
  for (const ActionDef& d : kActions) names << QLatin1String(d.name);
  return names;
}

// Creates the actions first, then their hints, then the handlers. The click handler looks up
// m_handlers at the moment of the click, so handlers entered further down, after the connection
// was made, still take effect.
void TMainForm::CreateActions() {
  for (const ActionDef& d : kActions) {
    auto* a = new QAction(QString::fromUtf8(d.caption), this);
    a->setObjectName(QLatin1String(d.name));
    const QString name = QLatin1String(d.name);
    m_actions.insert(name, a);
    if (*d.window) m_windowOf.insert(name, QLatin1String(d.window));
    connect(a, &QAction::triggered, this, [this, name] {
      // A handler takes precedence over the window class of the same row. This is how "aCluster"
      // or "aUpdateSystem" can have a class in the table and still run their own steps first.
      if (auto h = m_handlers.value(name)) {
        h();
        return;
      }
      const QString cls = m_windowOf.value(name);
      if (!cls.isEmpty()) TWindowRegistry::Invoke(cls, this);
    });
  }
  for (const ActionDef& d : kActions) {
    QString hint = QString::fromUtf8(d.caption);
    // Drops the accelerator mark and keeps the character after it: "S&IP and RTP" becomes "SIP and
    // RTP". A doubled mark is one match and leaves a single one, so "Voice Service && Auto
    // Attendant Monitor" reads "Voice Service & Auto Attendant Monitor".
    hint.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    for (const auto& [name, text] : kActionHints)
      if (qstrcmp(name, d.name) == 0) hint = QString::fromUtf8(text);
    SetActionHint(m_actions.value(QLatin1String(d.name)), hint);
  }
  m_actions.value(QStringLiteral("aShowHideCheckMarks"))->setVisible(false);
  // Goes through closeEvent, which stops the timer and ends the application's event loop, instead
  // of quitting directly.
  m_handlers.insert(QStringLiteral("aExit"), [this] { close(); });
  // "Customer Support Server": disconnects when connected (the status then says so), else
  // offers the connection.
  m_handlers.insert(QStringLiteral("aCustomerService"), [this] {
    const auto& calls = SystemControllerCalls();
    try {
      QString text;
      // The flag passed in records that the user ended the connection here; it is set below after
      // a disconnect, so the next status text can tell that case apart.
      if (CS_GetStatus(m_disconnectedFromCS, text, -1) == CS_CONNECTED) {
        if (calls.CSDisconnect) calls.CSDisconnect(-1);
        m_disconnectedFromCS = true;
      } else {
        const auto& offer = MainFormServices().ShowCSSConnectOfferFromMenu;
        if ((offer ? offer(this) : ConfirmCSConnect()) && calls.CSConnect)
          calls.CSConnect(Globals().optTechSupport.toLatin1(), -1);
      }
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    // The action is checkable, so the click has already flipped its check mark, whatever came of
    // the command. Reading the status again sets the mark to the real state, also after a refused
    // offer or an error.
    CS_CheckStatus();
  });
  const struct {
    const char* action;
    // 0 updates, 1 rolls back and 2 does a clean install. All three rows name the same window
    // class, so the mode has to travel through the handler.
    int mode;
  } updateModes[] = {{"aUpdateSystem", 0}, {"aRollbackFirmware", 1}, {"aCleanInstall", 2}};
  for (const auto& u : updateModes) {
    const int mode = u.mode;
    const QString action = QLatin1String(u.action);
    m_handlers.insert(action, [this, mode, action] {
      // The clean install asks first whether the system can take it, and then, like the update,
      // whether another update is under way. Either refusal shows its own message and ends the
      // command.
      if (mode == 2 && !CleanInstallReady()) return;
      // A rollback is not refused while an update runs.
      if (mode != 1 && UpdateAlreadyRunning()) return;
      // The hook receives the mode and whether a package revert is running. When no hook is set,
      // the window class of the action's row is opened through the registry.
      if (StartupHooks().UpdateSystem) StartupHooks().UpdateSystem(RPMIsReverting(), mode);
      else TWindowRegistry::Invoke(m_windowOf.value(action), this);
    });
  }
  m_handlers.insert(QStringLiteral("aAdminPassword"), [this] { ChangeAdministratorPassword(this); });
  m_handlers.insert(QStringLiteral("aWizard"), [this] { RunSetupWizard(); });
  // The certificate window is modal and reads the system afresh each time it opens.
  m_handlers.insert(QStringLiteral("aCertManagement"), [this] {
    // The pointer owns the window, so it is destroyed when the handler ends and the next opening
    // starts with a new one. A widget that is not a dialog is deleted without being shown.
    std::unique_ptr<QWidget> w(TWindowRegistry::Create(m_windowOf.value(QStringLiteral("aCertManagement")), this));
    if (auto* dialog = qobject_cast<QDialog*>(w.get())) qtvcl::DialogRunner::ExecModal(dialog);
  });
  // A member gets the cluster's monitor, any other system the wizard that creates or joins one.
  m_handlers.insert(QStringLiteral("aCluster"), [this] { RunClusterCommand(this); });
  m_handlers.insert(QStringLiteral("aDebugLog"), [this] {
    const auto& s = MainFormServices();
    if (s.FlipDebugLog) s.FlipDebugLog();
    // The click has already toggled the mark, so it is set again from what the service reports.
    // Without a service that reports the state the mark goes off.
    m_actions.value(QStringLiteral("aDebugLog"))->setChecked(s.DebugLogOn && s.DebugLogOn());
  });
  m_handlers.insert(QStringLiteral("aXRPCMon"), [this] {
    const auto& s = MainFormServices();
    if (s.FlipXRPCMon) s.FlipXRPCMon();
    m_actions.value(QStringLiteral("aXRPCMon"))->setChecked(s.XRPCMonOn && s.XRPCMonOn());
  });
  // The brand's web address, opened by the desktop; the action is back also when that fails.
  m_handlers.insert(QStringLiteral("aWebSite"), [this] {
    QAction* web = m_actions.value(QStringLiteral("aWebSite"));
    web->setEnabled(false);
    const QString url = OEMGetInfo().CompanyURL;
    if (!QDesktopServices::openUrl(QUrl(url)))
      ShowErrorDlg(QStringLiteral("Cannot open %1: no web browser was found.").arg(url));
    web->setEnabled(true);
  });
  m_handlers.insert(QStringLiteral("aLeaveGroup"), [] {
    if (MainFormServices().LeaveGroup) MainFormServices().LeaveGroup();
  });
  m_handlers.insert(QStringLiteral("aWindowCascade"), [this] { m_mdi->cascadeSubWindows(); });
  m_handlers.insert(QStringLiteral("aWindowTileHorizontal"), [this] { TileChildren(m_mdi, false); });
  m_handlers.insert(QStringLiteral("aWindowTileVertical"), [this] { TileChildren(m_mdi, true); });
  m_handlers.insert(QStringLiteral("aWindowArrangeAll"), [this] { ArrangeMinimizedChildren(m_mdi); });
  m_handlers.insert(QStringLiteral("aWindowMinimizeAll"), [this] { MinimizeAllChildren(m_mdi); });
  m_handlers.insert(QStringLiteral("aWindowRestoreAll"), [this] { RestoreAllChildren(m_mdi, this); });
  m_handlers.insert(QStringLiteral("aWindowClose"), [this] { CloseAllChildren(); });
  m_handlers.insert(QStringLiteral("aWindowSaveLayout"), [this] { SaveWindowLayout(); });
  m_handlers.insert(QStringLiteral("aWindowRestoreLayout"), [this] { RestoreWindowLayout(); });
  m_handlers.insert(QStringLiteral("aHelpTopics"), [this] { ShowContextHelp(TdmHelp::ContextOf(this)); });
  // The manual opens once the reader check's message comes back.
  m_handlers.insert(QStringLiteral("aUsersManual"), [this] {
    QAction* manual = m_actions.value(QStringLiteral("aUsersManual"));
    const QString path = UserManualFileName();
    const auto& check = MainFormServices().CheckForAcrobat;
    // Disabled until VELM_ACROBAT_INSTALL_NOTIFY arrives, so a second click cannot start the check
    // twice. HandleMessage gives the action back when it gets that message.
    manual->setEnabled(false);
    if (path.isEmpty() || !check) {
      // With no manual or no reader check, the handler sends the message itself. Code 5 leads to
      // ShowUserManual, which opens the manual or reports that none is installed, so the action is
      // released along the same path as after a real check.
      qtvcl::MessageBus::Post(this, VELM_ACROBAT_INSTALL_NOTIFY, 5, 0);
      return;
    }
    try {
      check(path, this, VELM_ACROBAT_INSTALL_NOTIFY);
    } catch (const std::exception& e) {
      // When the check throws, the handler does not count on the message that would release the
      // action, so it is released here, as far as the rights allow.
      manual->setEnabled(AllowedByRights(QStringLiteral("aUsersManual")));
      ShowError(QString::fromLocal8Bit(e.what()));
    }
  });
  for (const char* checked : {"aCustomerService", "aDebugLog", "aXRPCMon"})
    m_actions.value(QLatin1String(checked))->setCheckable(true);
  // Submenus: their entries act, not the actions.
  m_handlers.insert(QStringLiteral("aSystemMonitors"), [] {});
  // Empty on purpose: a command with a handler counts as implemented. These rows name no window
  // class, so without the empty handlers SetAllowed would keep both submenus disabled.
  m_handlers.insert(QStringLiteral("aDebugSystemMonitors"), [] {});
}

namespace {

// The actions with a picture, each with the colour of its group: the tool bar's buttons by their
// groups, then the four that lend their pictures to the system-monitor entries and submenus.
struct TActionPicture {
  const char* action;
  // Written as 0xRRGGBB without an alpha part. A QColor made from such a value ignores alpha and
  // is opaque, so the tiles are drawn solid.
  QRgb tile;
  // The freedesktop icon that says what the action does; null where none fits.
  const char* icon;
};

constexpr QRgb kInterfacesTile = 0x2e7d7a, kConfigTile = 0x2f5d8a, kScriptsTile = 0x6a4c93, kDataTile = 0x9a5b1e,
               kMonitorsTile = 0x3c7d32, kMonitorMenusTile = 0x2a5f8f, kHelpTile = 0x5a6470;

// Where the icon name is null, CreateActionPictures draws the chart; where a name is given but the
// theme lacks it, it draws the lettered tile. Each row adds one picture to both image lists, in
// this order.
const TActionPicture kActionPictures[] = {
    {"aAnalogInterfacesFXS", kInterfacesTile, "audio-headset"},  // the ports of analog phones
    {"aAnalogInterfacesFXO", kInterfacesTile, "modem"},          // analog lines to the exchange
    {"aPCMInterfaces", kInterfacesTile, "network-wired"},        // T1/E1 spans
    {"aBRIInterfaces", kInterfacesTile, "network-transmit-receive"},
    {"aDialPlan", kConfigTile, "input-dialpad"},
    {"aUsers", kConfigTile, "avatar-default"},
    {"aDevices", kConfigTile, "call-start"},                     // the managed phones
    {"aAssignment", kConfigTile, "insert-link"},                 // devices linked to users
    {"aACDConfig", kConfigTile, "system-users"},                 // groups of agents
    {"aVXMLScripts", kScriptsTile, "text-x-script"},
    {"aVXMLSelection", kScriptsTile, "x-office-calendar"},       // the attendant's schedule
    {"aBackupDB", kDataTile, "document-save"},
    {"aRestoreDB", kDataTile, "document-revert"},
    {"aSyslogConfigure", kDataTile, "preferences-system"},
    {"aDeviceStatus", kMonitorsTile, "preferences-desktop-peripherals"},
    {"aSessionView", kMonitorsTile, "call-stop"},                // active calls, which it can end
    {"aCircuitStatus", kMonitorsTile, "network-idle"},
    {"aSIPCallMonitoring", kMonitorsTile, "system-search"},      // traces of calls and protocols
    {"aSIPandITSPStatus", kMonitorsTile, "network-server"},
    {"aSyslogMonitor", kMonitorsTile, "text-x-generic"},         // the system log
    {"aUsersManual", kHelpTile, "help-contents"},
    {"aWebSite", kHelpTile, "web-browser"},
    {"aHelpAbout", kHelpTile, "help-about"},
    {"aSystemMonitor", kMonitorsTile, nullptr},                  // a chart of the program's own
    {"aDebugSystemMonitor", kMonitorsTile, nullptr},
    // The two submenus; the monitors' path submenus carry the first one's picture.
    {"aSystemMonitors", kMonitorMenusTile, nullptr},
    {"aDebugSystemMonitors", kMonitorMenusTile, nullptr},
};

// The drawings below have their coordinates fixed for this size: the tile starts at 1.5 and is 17
// wide, so it ends at 18.5 and leaves 1.5 on each side of 20. A change of this value needs new
// coordinates there too.
constexpr int kPictureSize = 20;

// A rounded tile with the first letter of the caption: the picture of an action whose icon the
// theme lacks.
QImage ActionPicture(const QString& caption, const QColor& tile, const QColor& letter) {
  QImage img(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before painting; otherwise the corners
  // outside the rounded tile would show leftovers.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(tile.darker(140));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 4, 4);
  QString text = caption;
  // The accelerator mark is dropped before the first letter is taken. "&Analog (FXS)" gives "A";
  // with the mark left in, the tile would show "&".
  text.remove(QLatin1Char('&'));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  p.setPen(letter);
  p.drawText(QRect(0, 0, kPictureSize, kPictureSize), Qt::AlignCenter, text.left(1).toUpper());
  return img;
}

// The system monitors' picture: a chart's line over its axes.
QImage ChartPicture(const QColor& line, const QColor& axes) {
  QImage img(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(axes, 1.5));
  p.drawLine(QPointF(2.5, 2), QPointF(2.5, 17.5));
  p.drawLine(QPointF(2.5, 17.5), QPointF(18, 17.5));
  p.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF points[] = {{4, 14}, {8, 9}, {11, 12}, {14, 5}, {17, 8}};
  p.drawPolyline(points, int(std::size(points)));
  return img;
}

// Brings a theme icon to the format and size of the lists, for themes that deliver another size
// than asked. The aspect ratio is kept, so a 40 by 20 picture becomes 20 by 10. A null pixmap
// stays a null image, which the caller tests to fall back to the drawn pictures.
QImage Premultiplied(const QPixmap& pm) {
  QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (img.size() != QSize(kPictureSize, kPictureSize))
    img = img.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return img;
}

}  // namespace

// A const at namespace level is private to its file by default; "extern" makes it visible to
// others that declare it.
extern const QString kProgramIconTheme = QStringLiteral("Adwaita");

// Acts on the first call only, so it can be called from several places. It has to come before the
// first look-up of a themed icon, which is why CreateActionPictures starts with it.
void UseProgramIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  // Without a desktop (a virtual display, the offscreen platform) Qt names no theme, or only
  // the fallback one, and may not look where the distribution keeps its themes.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& dir : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
    if (!paths.contains(dir) && QFileInfo(dir).isDir()) paths << dir;
  QIcon::setThemeSearchPaths(paths);
  const QString current = QIcon::themeName();
  // The theme of a real desktop is left as it is; the program's own choice applies when no theme
  // is named or just the fallback one.
  if (current.isEmpty() || current == QLatin1String("hicolor")) QIcon::setThemeName(kProgramIconTheme);
}

// Empty both for an action without a row in the table and for one whose row has no icon name.
QString ActionThemeIconName(const QString& action) {
  for (const TActionPicture& d : kActionPictures)
    if (action == QLatin1String(d.action)) return d.icon ? QString::fromLatin1(d.icon) : QString();
  return QString();
}

void TMainForm::CreateActionPictures() {
  UseProgramIconTheme();
  m_actionGlyphs = new TImageList(kPictureSize, kPictureSize, this);
  m_actionGlyphs->setObjectName(QStringLiteral("ActionGlyphs"));
  m_disabledImages = new TImageList(kPictureSize, kPictureSize, this);
  m_disabledImages->setObjectName(QStringLiteral("DisabledImages"));
  for (const TActionPicture& d : kActionPictures) {
    QAction* a = m_actions.value(QLatin1String(d.action));
    if (!a) continue;
    // The theme's icon where it has one, else the program's own picture; the disabled list
    // holds the matching greyed picture.
    const QIcon themed = d.icon && QIcon::hasThemeIcon(QLatin1String(d.icon)) ? QIcon::fromTheme(QLatin1String(d.icon)) : QIcon();
    QImage plain, greyed;
    if (!themed.isNull()) {
      plain = Premultiplied(themed.pixmap(QSize(kPictureSize, kPictureSize), 1.0, QIcon::Normal));
      greyed = Premultiplied(themed.pixmap(QSize(kPictureSize, kPictureSize), 1.0, QIcon::Disabled));
    }
    // Either both pictures come from the theme or both are drawn. When one of the two is missing
    // the other is discarded as well, so that the enabled and the greyed picture show the same
    // motif.
    if (plain.isNull() || greyed.isNull()) {
      plain = d.icon ? ActionPicture(a->text(), QColor(d.tile), Qt::white) : ChartPicture(QColor(d.tile), QColor(0x50, 0x50, 0x50));
      greyed = d.icon ? ActionPicture(a->text(), QColor(0xd4, 0xd4, 0xd4), QColor(0x90, 0x90, 0x90))
                      : ChartPicture(QColor(0xa0, 0xa0, 0xa0), QColor(0xb8, 0xb8, 0xb8));
    }
    // Both lists get one picture in each pass, so this one index fits both of them. Adding to just
    // one list would pair an action with the greyed picture of another.
    const int index = m_actionGlyphs->Add(plain);
    m_disabledImages->Add(greyed);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(m_actionGlyphs->Image(index)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(m_disabledImages->Image(index)), QIcon::Disabled);
    a->setIcon(icon);
  }
}

namespace {
// Menu entries whose text differs from their action's caption.
const char* MenuEntryText(const char* action) {
  return qstrcmp(action, "aFirewallNNAT") == 0 ? "Network &Security" : nullptr;
}
}  // namespace

// Walks kActions once, starting a menu whenever the name changes, then builds the tool bar and the
// parts the table does not describe. Menus are kept in m_menus under their table names with the
// accelerator marks, so look-ups elsewhere must use "C&onfigure" or "&View" exactly as written
// there. "File" is the exception in its title, shown as "&File" but stored as "File".
void TMainForm::CreateMenus() {
  QString current;
  QMenu* menu = nullptr;
  for (const ActionDef& d : kActions) {
    QString m = QString::fromUtf8(d.menu);
    // Rows without a menu name still have their actions; they are reached by name, from a layout
    // or the tests, or lend their icons.
    if (m.isEmpty()) continue;
    const bool sep = m.endsWith(QLatin1Char('-'));
    if (sep) m.chop(1);
    if (m != current) {
      current = m;
      menu = menuBar()->addMenu(m == QLatin1String("File") ? QStringLiteral("&File") : m);
      menu->setObjectName(m);
      m_menus.insert(m, menu);
      // A menu closed leaves no entry under the pointer: its hint goes with it.
      connect(menu, &QMenu::aboutToHide, this, [this] { m_status[0]->clear(); });
    } else if (sep) {
      menu->addSeparator();
    }
    QAction* action = m_actions.value(QLatin1String(d.name));
    if (const char* entry = MenuEntryText(d.name)) {
      // An entry of its own text that stands for the action, in its state.
      auto* item = new QAction(QString::fromUtf8(entry), menu);
      // The leading "a" of the action's name is replaced: "aFirewallNNAT" gives "miFirewallNNAT".
      item->setObjectName(QStringLiteral("mi") + action->objectName().mid(1));
      const auto follow = [item, action] {
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setStatusTip(action->statusTip());
        item->setToolTip(action->toolTip());
        item->setIcon(action->icon());
      };
      follow();
      // QAction reports changes of its text, icon, visibility and enabled state through this one
      // signal, so the entry follows later changes of rights or model. The entry is the receiver,
      // so the connection ends when its menu deletes it.
      connect(action, &QAction::changed, item, follow);
      connect(item, &QAction::triggered, action, [action] { action->trigger(); });
      menu->addAction(item);
      continue;
    }
    menu->addAction(action);
  }
  m_toolBar = addToolBar(QStringLiteral("ToolBar"));
  m_toolBar->setObjectName(QStringLiteral("ToolBar"));
  for (const char* n : kToolBar) {
    if (QLatin1String(n) == QLatin1String("|"))
      m_toolBar->addSeparator();
    else
      m_toolBar->addAction(m_actions.value(QLatin1String(n)));
  }
  for (const char* hidden : {"aCustomizeToolbar", "aRegistrationAttempts", "aVelmSlaves"})
    m_actions.value(QLatin1String(hidden))->setVisible(false);
  if (QMenu* windows = m_menus.value(QStringLiteral("&Window")))
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
      // Child windows are opened and closed between two uses of the menu, so their list and the
      // state of "Restore All" are brought up to date each time it opens.
      RefreshRestoreAll();
      FillWindowList(windows, m_mdi);
    });

  // "&Switch to" with its separator, between the password entries and "C&ustomize Toolbar";
  // shown while the group-member switch is active.
  QMenu* file = m_menus.value(QStringLiteral("File"));
  const QList<QAction*> fileEntries = file->actions();
  const int customize = int(fileEntries.indexOf(m_actions.value(QStringLiteral("aCustomizeToolbar"))));
  // The row of "aCustomizeToolbar" asks for a separator, so the entry in front of it is that
  // separator. In the table's order it is entry 7 and the command entry 8. Inserting ahead of
  // entry 7 puts the new separator and submenu after the password entries and leaves the old
  // separator between them and "Customize Toolbar".
  QAction* before = fileEntries.value(customize - 1);
  m_groupMembers = new QMenu(QStringLiteral("&Switch to"), file);
  m_groupMembers->setObjectName(QStringLiteral("miGroupMembers"));
  m_groupMembersSeparator = file->insertSeparator(before);
  m_groupMembersSeparator->setObjectName(QStringLiteral("miGroupMembersSeparator"));
  file->insertMenu(before, m_groupMembers);
  m_groupMembersSeparator->setVisible(false);
  m_groupMembers->menuAction()->setVisible(false);

  // The system-monitor submenus, filled by FillSysmonMenu.
  QMenu* view = m_menus.value(QStringLiteral("&View"));
  m_sysMonitors = new QMenu(QStringLiteral("System &Monitors"), view);
  m_sysMonitors->setObjectName(QStringLiteral("SysMonitors"));
  m_debugSysMonitors = new QMenu(QStringLiteral("D&ebug System Monitors"), view);
  m_debugSysMonitors->setObjectName(QStringLiteral("DebugSysMonitors"));
  QAction* sysMon = m_actions.value(QStringLiteral("aSystemMonitors"));
  QAction* debugSysMon = m_actions.value(QStringLiteral("aDebugSystemMonitors"));
  sysMon->setMenu(m_sysMonitors);
  debugSysMon->setMenu(m_debugSysMonitors);
  // Both stay hidden until a menu build has found entries for them, so no empty submenu shows
  // while the first retrieval runs.
  sysMon->setVisible(false);
  debugSysMon->setVisible(false);
  // Path submenus are separate entries beside this action. Following its signal gives them the
  // same visibility and enabled state when the rights change, without another menu build.
  connect(sysMon, &QAction::changed, this, &TMainForm::SyncSysMonPathEntries);
}

// Tells whether a command can do anything here: through a service, a handler or a registered
// window class. The three service commands are asked first, because they also have handlers and
// would otherwise count as implemented with no service behind them.
bool TMainForm::Implemented(const QString& name) const {
  // These commands are other components': without them there is nothing to run.
  const auto& s = MainFormServices();
  if (name == QLatin1String("aLeaveGroup")) return bool(s.LeaveGroup);
  if (name == QLatin1String("aDebugLog")) return bool(s.FlipDebugLog);
  if (name == QLatin1String("aXRPCMon")) return bool(s.FlipXRPCMon);
  if (m_handlers.contains(name)) return true;
  const QString cls = m_windowOf.value(name);
  return !cls.isEmpty() && TWindowRegistry::IsRegistered(cls);
}

// Records what the rights allow, apart from whether the command is implemented. EnableActions
// derives further commands from this record, so "aClockSource" can be allowed through
// "aPCMInterfaces" even if no window for the latter is registered. The action itself is enabled
// when both conditions hold.
void TMainForm::SetAllowed(const QString& name, bool allowed) {
  m_allowed.insert(name, allowed);
  if (QAction* a = m_actions.value(name)) a->setEnabled(allowed && Implemented(name));
}

// Sets visibility only; whether a visible command can be used is decided in EnableActions. It runs
// again after a login, since the system then connected may be of another model. For a missing user
// management or voice scripting the whole menu goes, not its single entries.
void TMainForm::EnableActionsByModel() {
  const bool debug = Globals().optDebugMode;
  auto vis = [this](const char* name, bool v) {
    if (QAction* a = m_actions.value(QLatin1String(name))) a->setVisible(v);
  };
  vis("aVelmSlaves", false);
  vis("aVelmGroup", HasFeature(SupportsGroup));
  vis("aLeaveGroup", HasFeature(SupportsGroup));
  vis("aCluster", ThisModelSupportsCluster());
  vis("aChangeLogin", HasFeature(SupportsChangeLogin));
  vis("aLocations", HasFeature(SupportsLocations));
  vis("aCodecProfiles", HasFeature(SupportsCodecs));
  vis("aBandwidthManagement", HasFeature(SupportsBandwidthManagement));
  vis("aAnalogInterfacesFXS", HasFeature(SupportsAnalogInterfacesFXS));
  vis("aAnalogInterfacesFXO", HasFeature(SupportsAnalogInterfacesFXO));
  vis("aPCMInterfaces", HasFeature(SupportsPCMInterfaces));
  for (const char* n : {"aVPNEditor", "aVPNTunnels", "aVPNLog"}) vis(n, HasFeature(SupportsVPN));
  vis("aBRIInterfaces", HasFeature(SupportsBRIInterfaces));
  vis("aALGEdit", HasFeature(SupportsALG));
  vis("aClockSource", HasFeature(SupportsClockSource));
  vis("aSecurityPolicyManager", HasFeature(SupportsSPM) && debug);
  vis("aFirewallNNAT", HasFeature(SupportsFirewallNNAT));
  if (QMenu* m = m_menus.value(QStringLiteral("C&onfigure"))) m->menuAction()->setVisible(HasFeature(SupportsUserManagement));
  if (QMenu* m = m_menus.value(QStringLiteral("Auto Attendant"))) m->menuAction()->setVisible(HasFeature(SupportsVoiceXML));
  for (const char* n : {"aBackupDB", "aRestoreDB", "aBackupConfig"}) vis(n, HasFeature(SupportsDBBackup));
  vis("aArchive", HasFeature(SupportsArchive));
  vis("aInstallLanguage", HasFeature(SupportsMultipleLanguages));
  vis("aSystemSounds", HasFeature(PlaysSystemSounds));
  vis("aCleanInstall", ThisModelSupportsCleanInstall());
  vis("aRAIDManager", HasRAID());
  vis("aDeviceStatus", HasFeature(SupportsDeviceStatus));
  vis("aPhoneNumbers", HasFeature(SupportsPhoneNumbers));
  vis("aIfView", HasFeature(SupportsInterfaces));
  vis("aRoutesView", HasFeature(SupportsRoutes));
  vis("aCircuitStatus", HasFeature(SupportsCircuitStatus));
  vis("aHardware", HasFeature(SupportsHardwareMonitor));
  for (const char* n : {"aDebugLog", "aXRPCMon", "aAdminConsole"}) vis(n, debug);
}

// The result tells HandleMessage whether to play the alert sound. False means that the right is
// missing, the window cannot be opened or it is already the active one; true means that it was
// just opened or lies open behind another window.
bool TMainForm::ForceSyslogMonitor() {
  if (!HasViewRight(artSyslog)) return false;
  const QString cls = WindowClassOf(QStringLiteral("aSyslogMonitor"));
  // A monitor that is already open is left where it is; only the question whether it is the active
  // window is answered.
  for (QMdiSubWindow* sub : m_mdi->subWindowList())
    if (sub->widget() && WidgetIsOfClass(sub->widget(), cls)) return m_mdi->activeSubWindow() != sub;
  QAction* open = m_actions.value(QStringLiteral("aSyslogMonitor"));
  if (!open || !open->isEnabled()) return false;
  // The window comes forward without taking the keyboard from the window being worked in.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  // Triggering the action runs foreign code that may close windows. These pointers turn null in
  // that case and the steps below are skipped.
  const QPointer<QMdiSubWindow> active = m_mdi->activeSubWindow();
  open->trigger();
  // When no child window was active before, there is nothing to return to and the monitor stays
  // active. Otherwise the former window is activated again, the keyboard focus restored, and the
  // monitor raised on top without activation, in that order, because activating a window also
  // brings it to the front.
  if (active && m_mdi->activeSubWindow() != active) {
    QPointer<QMdiSubWindow> popup = m_mdi->activeSubWindow();
    m_mdi->setActiveSubWindow(active);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    if (popup) popup->raise();
  }
  return true;
}

bool TMainForm::HasRAID() { return GetSystemType() == VELM_FINCH && GetSystemMode() == VELMM_RAVEN; }

bool TMainForm::CanViewGroup() {
  if (!HasViewRight(artGroupConfigure)) return false;
  try {
    return GroupRole() != 0;
  } catch (const EVelmDllException& e) {
    // The role is unknown: the group window stays reachable.
    ShowDLLException(e);
    return true;
  }
}

// Turns rights, hardware counts and model into the enabled state of the commands. The order of the
// lines matters: some commands read through "allowed" what was set above them, such as
// "aClockSource" from the PCM and BRI entries or "aWizard" from four interface entries. Placed
// earlier, they would work with the values of the previous run.
void TMainForm::EnableActions() {
  try {
    auto view = [](int s) { return HasViewRight(s); };
    auto modify = [](int s) { return HasEditRight(s); };
    // Reads the record of SetAllowed, not the state of the action, and gives false for a name not
    // set so far.
    auto allowed = [this](const char* n) { return m_allowed.value(QLatin1String(n), false); };
    auto set = [this](const char* n, bool v) { SetAllowed(QLatin1String(n), v); };
    // The administrator's own user record opens two commands without the matching right: scripts
    // through EnabledAA and call groups through EnabledGroups.
    const TOwnUserRecord own = OwnUserRecord();
    const std::int32_t type = GetSystemType();
    // May be null when there is no connection; the password command tests for it and is then not
    // allowed.
    TConnection* c = VelmConnection();
    set("aAdminPassword", c && c->IsNetAdmin());
    set("aAnalogInterfacesFXO", PSTNTotalInterfaceCountByType(PSTN_FXO) > 0 && view(artProvFXO));
    set("aAnalogInterfacesFXS", PSTNTotalInterfaceCountByType(PSTN_FXS) > 0 && view(artProvFXS));
    set("aPCMInterfaces", PSTNTotalInterfaceCountByType(PSTN_PCM) > 0 && view(artProvPCM));
    set("aBRIInterfaces", PSTNTotalInterfaceCountByType(PSTN_BRI) > 0 && view(artProvBRI));
    set("aVPNEditor", view(artVPNConfiguration) && type != VELM_OWL && type != VELM_FINCH);
    set("aClockSource", allowed("aPCMInterfaces") || allowed("aBRIInterfaces"));
    set("aVelmWrenAssignment", MasterHasSlaves() && view(artVelmWrenAssignment));
    set("aOutboundDialer", view(artOutboundDialerConfig));
    set("aBackupDB", view(artBackup));
    set("aRestoreDB", view(artRestore));
    set("aBackupConfig", view(artSchedBackup));
    set("aShutDown", modify(artShutdown));
    set("aUpdateSystem", modify(artUpdateFirmware));
    set("aPatches", modify(artUpdateFirmware));
    set("aRollbackFirmware", modify(artRollbackFirmware));
    set("aInstallLanguage", modify(artUpdateFirmware));
    set("aInstallVelmMobile", modify(artUpdateVelmmobile));
    set("aCleanInstall", modify(artCleanInstall));
    set("aCustomerService", modify(artSupportCenter) && !SC_IsConsolePort());
    set("aSessionView", view(artViewSessions));
    set("aUsers", view(artCMUserAccounts));
    set("aDialPlan", view(artCMDialPlan));
    set("aPhoneServices", view(artPhoneServices));
    set("aSystemServices", view(artSystemServices));
    set("aVXMLSelection", view(artAAWorkflow));
    set("aVXMLScripts", view(artVXMLScripts) || own.EnabledAA);
    set("aDevices", view(artCMDevices));
    set("aAssignment", view(artDevUserAssign));
    set("aVMLimits", view(artVMLimits));
    set("aSIPandRTP", view(artSIPandRTP));
    set("aRoutesView", view(artRoutes));
    set("aSyslogMonitor", view(artSyslog));
    set("aSyslogConfigure", view(artSyslog));
    set("aCertManagement", view(artCertificateManager));
    set("aSystemClock", view(artSystemClock));
    set("aSystemSettings", view(artSystemSettings));
    set("aHolidays", view(artHolidays));
    set("aFirewallNNAT", view(artFirewallAndNAT));
    set("aSecurityPolicyManager", view(artSPM));
    set("aMusicOnHold", view(artMusicOnHold));
    set("aSystemSounds", view(artSystemSounds));
    set("aLogSettings", view(artInternalLogConfig));
    set("aLogFilesDownload", view(artDownloadLogFiles));
    set("aIfView", view(artInterfaces));
    set("aLocations", view(artLocations));
    set("aACDConfig", view(artACDFullRights) || own.EnabledGroups);
    set("aArchive", view(artArchiveConfig));
    set("aRAIDManager", HasRAID());
    set("aTimeouts", view(artTimeouts));
    set("aSIPServers", view(artSIPServers));
    set("aClientMonitor", view(artClientStatus));
    set("aViewSystemServices", view(artViewSystemServices));
    set("aVMUsage", view(artViewVMandFax));
    set("aSIPandITSPStatus", view(artViewSIPandITSPStatus));
    set("aOutbCampaignViewer", view(artOutboundDialerMonitoring));
    set("aIVRMonitoring", view(artVoiceServicesAndAAMonitoring));
    set("aWebChat", allowed("aACDConfig"));
    set("aVPNTunnels", allowed("aVPNEditor"));
    set("aVPNLog", allowed("aVPNEditor"));
    set("aSpeedDial", view(artSystemSpeedDial));
    set("aVelmSlaves", view(artVelmWrenSlaves));
    set("aCluster", (view(artCluster) && Am_I_In_Cluster()) || modify(artCluster));
    // Such a model offers the command without having the full cluster feature, so it carries the
    // name for redundancy instead.
    if (ThisModelSupportsCluster() && !ModelHasFeature(SupportsCluster, type))
      m_actions.value(QStringLiteral("aCluster"))->setText(QStringLiteral("Velm Redundancy"));
    set("aCodecProfiles", view(artCodecs));
    set("aVMNotification", view(artEmailNotification));
    set("aExchangeConfig", view(artMSExchange));
    set("aEMPSSettings", view(artEMPS));
    set("aFaxCoverPages", view(artFaxCoverPages));
    set("aCAD", view(artCAD));
    set("aALGEdit", view(artALG));
    set("aDeviceStatus", view(artDeviceStatus));
    set("aPhoneNumbers", view(artPhoneNumbers));
    set("aCircuitStatus", view(artCircuitStatus));
    set("aSIPMonitor", view(artSIPStatus));
    set("aHardware", view(artHardware));
    set("aSystemMonitors", view(artSystemMonitors));
    set("aDebugSystemMonitors", view(artSystemMonitors));
    set("aBandwidthManagement", view(artSIPServers) || view(artLocations));
    set("aSIPCallMonitoring", view(artSIPMonitoring));
    set("aCDRLogin", Globals().CurrLogUsrAdminProfile.IsDefault());
    set("aLDAPLogin", false);
    m_actions.value(QStringLiteral("aLDAPLogin"))->setVisible(false);
    set("aWizard", modify(artSystemSettings) || modify(artSystemClock) ||
                       (modify(artProvBRI) && allowed("aBRIInterfaces")) ||
                       (modify(artProvPCM) && allowed("aPCMInterfaces")) ||
                       (modify(artProvFXO) && allowed("aAnalogInterfacesFXO")) ||
                       (modify(artProvFXS) && allowed("aAnalogInterfacesFXS")));
    // Always available: exit, change login, the window and help entries, the debug entries.
    for (const char* n : {"aExit", "aChangeLogin", "aWindowCascade", "aWindowTileHorizontal",
                          "aWindowTileVertical", "aWindowMinimizeAll",
                          "aWindowArrangeAll", "aWindowClose", "aWindowSaveLayout", "aWindowRestoreLayout",
                          "aHelpTopics", "aUsersManual", "aWebSite", "aHelpAbout", "aDebugLog", "aXRPCMon",
                          "aAdminConsole", "aShowScriptEditor", "aUTCShowSysMonSum"})
      set(n, true);
    set("aDHCPstatus", false);
    // Not part of the list above, since this command depends on open child windows and not on
    // rights.
    RefreshRestoreAll();
    SplashStep();
  } catch (const EVelmDllException& e) {
    // An error ends the run at the line that failed, and the commands after it keep their former
    // state. The group commands below have their own guard and are still updated.
    ShowDLLException(e);
  }
  EnableGroupActions();
}

// Collects the pages the administrator may edit on this system and shows them in table order. A
// page needs an enabled action, the right to edit and a registered page class; the final page is
// added in any case.
void TMainForm::RunSetupWizard() {
  static const struct {
    const char* action;
    int right;
    const char* page;
  } kPages[] = {
      {"aSystemSettings", artSystemSettings, "TfrmSystemSettingsModal"},
      {"aSystemClock", artSystemClock, "TfrmSystemClockModal"},
      {"aPCMInterfaces", artProvPCM, "TfrmPCMInterfacesModal"},
      {"aAnalogInterfacesFXS", artProvFXS, "TfrmAnalogInterfacesFXSModal"},
      {"aAnalogInterfacesFXO", artProvFXO, "TfrmAnalogInterfacesFXOModal"},
      {"aBRIInterfaces", artProvBRI, "TfrmBRIInterfacesModal"},
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool waiting = true;
  // Override cursors are stacked, so each one set must be taken back exactly once. The flag sees
  // to that: when the wizard fails after its pages were made, the second call does nothing and
  // leaves the cursors of others alone.
  auto endWait = [&waiting] {
    if (waiting) QApplication::restoreOverrideCursor();
    waiting = false;
  };
  try {
    TInitialWizard wizard;
    for (const auto& p : kPages) {
      const QAction* a = m_actions.value(QLatin1String(p.action));
      const QString page = QLatin1String(p.page);
      if (!a || !a->isEnabled() || !HasEditRight(p.right) || !TWindowRegistry::IsRegistered(page)) continue;
      QWidget* w = TWindowRegistry::Create(page, this);
      // The wizard accepts pages of its base class; a widget of another kind is deleted here,
      // since nobody else would show it or need it.
      if (auto* form = qobject_cast<TBaseWizardForm*>(w)) wizard.AddForm(form);
      else delete w;
    }
    wizard.AddForm(new TInitialWizardFinalForm(this));
    // The pages are made; the administrator works in them with the normal cursor.
    endWait();
    wizard.Show();
  } catch (...) {
    endWait();
    // The cursor is restored and the error goes on to the caller, so it is reported like any other
    // failed command.
    throw;
  }
}

// Kept apart from EnableActions so that a change of the group can refresh just these entries. The
// switch is updated before it is asked whether it is active, and its separator, submenu and tool
// bar then appear or vanish together.
void TMainForm::EnableGroupActions() {
  try {
    SetAllowed(QStringLiteral("aVelmGroup"), CanViewGroup() || HasEditRight(artGroupConfigure));
    SetAllowed(QStringLiteral("aLeaveGroup"), HasEditRight(artGroupLeave) && GroupRole() != 0);
    if (m_adminSwitch) m_adminSwitch->Update();
    const bool active = m_adminSwitch && m_adminSwitch->Active();
    m_groupMembersSeparator->setVisible(active);
    m_groupMembers->menuAction()->setVisible(active);
    m_toolBarSwitch->setVisible(active);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// The placeholder text stays when there is no usable connection or the name cannot be read, so the
// window gets a title in every case. Called again after a login and when the locations change.
void TMainForm::ConstructCaption() {
  QString location = QStringLiteral("Invalid location");
  if (VelmConnection() && !ConnectionBroken()) {
    try {
      KDB_CallRouting::RegisterCallRoutingClasses();
      location = KDB_CallRouting::GlobalLocations()->DefaultLocationName();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    } catch (const std::exception& e) {
      __DP(QStringLiteral("MainForm"), 1, QStringLiteral("No default location: ") + QString::fromLocal8Bit(e.what()));
    }
  }
  setWindowTitle(MainFormCaption(Globals().optVelmBoxIPAddress, location, Globals().optDebugMode, IsUTCMode()));
}

// The mode part depends on both switches: debug alone adds " (Debug Mode)", both add " (Debug and
// UTC Mode)", none adds nothing. Address and location are filled in by one call, so a percent sign
// inside the address is not taken for the second placeholder.
QString MainFormCaption(const QString& address, const QString& location, bool debug, bool utc) {
  QString caption = QStringLiteral("Velm Administrator : %1   Location : %2").arg(address, location);
  QStringList modes;
  if (debug) modes << QStringLiteral("Debug");
  if (utc) modes << QStringLiteral("UTC");
  if (!modes.isEmpty()) caption += QStringLiteral(" (") + modes.join(QStringLiteral(" and ")) + QStringLiteral(" Mode)");
  return caption;
}

// Called from the constructor as well as after logins and reconnects. An error is shown and goes
// no further, so a log server that does not answer does not keep the window from opening.
void TMainForm::ConnectToLogServer() {
  try {
    Run(MainFormServices().ConnectToLogServer);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TMainForm::OnDisplayTimer() { DisplayTimerTick(); }

// The timer fires every 250 ms, but the work is done once more than 1000 ms have passed since the
// last complete pass. Connection trouble ends the tick quietly, with no message box here.
void TMainForm::DisplayTimerTick() {
  const std::uint32_t now = TickCount();
  // Unsigned subtraction stays right when the counter wraps: with a last tick of 0xFFFFFF00 and
  // now 0x00000400 the difference is 0x500, or 1280, and the pass runs. A difference of exactly
  // 1000 waits for the next tick.
  if (std::uint32_t(now - m_lastPingTick) <= 1000) return;
  // An update is running: the receiver ignores the system until it has finished.
  if (TAdminDLLMessageReciever::Instance().IgnorantMode()) return;
  TConnection* c = VelmConnection();
  if (!c || c->ConnectionBroken()) return;
  try {
    if (!c->TestConnection()) return;  // now marked broken; the connection-loss window takes over
  } catch (const EVelmDllException&) {
    return;
  }
  try {
    Run(MainFormServices().PollCircuits);
    CS_CheckStatus();
    NotifyAllForms(VELM_MONITOR_TIMER, 0, 0);
    // Moved forward only after the polling, the support status and the notification of the windows
    // have all gone through.
    m_lastPingTick = now;
    ++m_workingTicks;
    if (Globals().optDebugMode) {
      const auto& s = MainFormServices();
      m_actions.value(QStringLiteral("aDebugLog"))->setChecked(s.DebugLogOn && s.DebugLogOn());
      m_actions.value(QStringLiteral("aXRPCMon"))->setChecked(s.XRPCMonOn && s.XRPCMonOn());
    }
  } catch (const EVelmDllException& e) {
    // Shown once; the ping tick stays old, so the next tick tries again.
    ShowDLLException(e);
  }
}

// Shows the state of the support connection in the menu and the third status panel. It is called
// by every polling pass and after the support command, so the offer below must not depend on the
// caller.
void TMainForm::CS_CheckStatus() {
  QString text;
  const bool connected = CS_GetStatus(m_disconnectedFromCS, text, -1) == CS_CONNECTED;
  QAction* cs = m_actions.value(QStringLiteral("aCustomerService"));
  cs->setChecked(connected);
  m_status[2]->setText(text);
  if (!m_csPopUpFlag) return;
  // Cleared before anything is shown. The polling timer goes on while the offer is open and calls
  // this method again; with the flag still set, it would open a second offer. So the offer comes
  // at most once in the life of the window.
  m_csPopUpFlag = false;
  if (cs->isChecked()) return;
  const auto& calls = SystemControllerCalls();
  // Without the hook, the connection counts as not required and no offer is made.
  if (!calls.CSIsConnectionRequired || !calls.CSIsConnectionRequired()) return;
  const auto& offer = MainFormServices().ShowCSSConnectOffer;
  if (!(offer ? offer(this) : ConfirmCSConnect())) return;
  if (calls.CSConnect) calls.CSConnect(Globals().optTechSupport.toLatin1(), -1);
}

// Gives 0 when no status hook is set, which UpdateAlreadyRunning reads as no update in progress;
// any other value refuses the request with a warning.
int CheckVelmStatus() {
  const auto& status = SystemControllerCalls().GetSystemStatus;
  return status ? status().RunTimeState : 0;
}

bool UpdateAlreadyRunning() {
  if (CheckVelmStatus() == 0) return false;
  ShowWarningDlg(QStringLiteral("Firmware update request denied. A firmware update is already in progress."));
  return true;
}

bool TMainForm::CleanInstallReady() {
  // A hook that is not set counts as ready, so its absence does not block the command.
  const auto& ready = SystemControllerCalls().UpdateReady;
  if (!ready || ready()) return true;
  ShowErrorDlgFmt(QStringLiteral("%s is not ready for Clean Install. Unable to connect to \"velmupdate\" application."),
                  {GetVelmSystemName()});
  // Disables the action directly and leaves the record of allowed commands untouched. The next run
  // of EnableActions therefore enables it again if the rights permit.
  m_actions.value(QStringLiteral("aCleanInstall"))->setEnabled(false);
  return false;
}

void TMainForm::CheckRebootRequired() {
  m_restartRequired = VelmRebootRequired();
  m_status[3]->setText(m_restartRequired ? QStringLiteral("Restart required") : QString());
  m_status[3]->setStyleSheet(m_restartRequired ? QStringLiteral("color: red; font-weight: bold;") : QString());
}

// Composes the warning and empties the list of errors, so that the same errors are not reported a
// second time. An empty result means that there is nothing to show. With errors and no loaded
// module, both parts appear with a blank line between them.
QString DevicePluginsLoadingReport(QStringList& errors, int modulesLoaded) {
  QString text;
  if (!errors.isEmpty()) {
    errors.sort();
    text = QStringLiteral("There were errors when loading device plugins:\r\n\r\n") + errors.join(QStringLiteral("\r\n"));
    errors.clear();
  }
  if (modulesLoaded == 0) {
    if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
    text += QStringLiteral("No device plugins were loaded!");
  }
  return text;
}

void TMainForm::ShowDevicePluginsLoadingErrors() {
  TDevicePluginManager& m = TDevicePluginManager::Instance();
  // The manager's own list is passed by reference, so it is this list that gets sorted and
  // cleared.
  const QString text = DevicePluginsLoadingReport(m.LoadingErrors(), m.ModulesCount());
  if (!text.isEmpty()) ShowWarningDlg(text);
}

// The last stop for errors nobody handled: it logs, dumps unexpected ones and shows a box. It is
// called inside a catch block, so the dump can still get at the exception itself.
void TMainForm::AdminException(const QString& message, bool expected) {
  __DP(QStringLiteral("InternMsg"), 0, QStringLiteral("!!! Uncaught  exception: %1").arg(message));
  // The box runs its own event loop, in which timers and messages may fail again. Such errors are
  // logged above and end here, so that boxes do not pile up.
  if (m_ignoreExceptionMode) return;
  m_ignoreExceptionMode = true;
  try {
    Run([&] {
      if (const auto& dump = MainFormServices().DumpAndNotify; dump && !expected) dump(message);
    });
    if (const auto& box = MainFormServices().ShowExceptionBox) {
      box(this, message);
    } else {
      QMessageBox b(QMessageBox::Critical, QStringLiteral("Error - ") + QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, this);
      b.setObjectName(QStringLiteral("ExceptionBox"));
      b.exec();
    }
  } catch (...) {
  }
  // Reached also when the dump or the box throws, because the block above catches everything.
  // Otherwise the flag would stay set and silence all later errors.
  m_ignoreExceptionMode = false;
}

// Runs one delivery and turns its exceptions into a false result. The error is kept in "error" and
// handled after the catch blocks, so both kinds share one ending. An exception not derived from
// std::exception is not caught here and goes on to the caller.
bool DeliverGuarded(const std::function<bool()>& deliver) {
  QString message;
  bool expected = false;
  std::exception_ptr error;
  auto isExpected = [](const std::exception& x) {
    const auto& filter = MainFormServices().ExpectedException;
    return filter && filter(x);
  };
  try {
    return deliver();
  } catch (const ECommunicationError& x) {
    // A lost link has the connection-loss window, not a box of its own.
    __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("Communication error left to the connection loss: %1").arg(x.Message()));
    return false;
  } catch (const EVelmError& x) {
    message = x.Message();
    expected = isExpected(x);
    error = std::current_exception();
  } catch (const std::exception& x) {
    message = QString::fromLocal8Bit(x.what());
    expected = isExpected(x);
    error = std::current_exception();
  }
  if (TMainForm* form = MainForm()) {
    // Handled inside a handler of the error again, so that the dump finds the error itself
    // (std::current_exception) with its inner errors.
    try {
      std::rethrow_exception(error);
    } catch (...) {
      form->AdminException(message, expected);
    }
  } else
    __DP(QStringLiteral("InternMsg"), 0, QStringLiteral("!!! Uncaught  exception: %1").arg(message));
  return false;
}

void TMainForm::AdminHelp() {
  // A menu that is open closes first.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  // The context of the focused control's form (a control inherits its form's context).
  QWidget* at = QApplication::focusWidget();
  if (!at) at = QApplication::activeWindow();
  // When the focus is in the main window but outside the frame, on a tool bar for instance, the
  // help is about the active child window. With no child window open it stays with the main
  // window.
  if (at == this || (at && at->window() == this && m_mdi->activeSubWindow() && !m_mdi->isAncestorOf(at)))
    at = m_mdi->activeSubWindow() ? m_mdi->activeSubWindow()->widget() : at;
  // Sent as a message and not called directly, so the help opens only after the key event has been
  // finished. HandleMessage takes the context from the last value.
  qtvcl::MessageBus::Post(this, VELM_CONTEXT_HELP, 15, TdmHelp::ContextOf(at));
}

// Tells three failures apart: no help folder, a folder without this file, and a file the desktop
// cannot open. The second argument is the wording for the messages, such as "help" or
// "administrator's manual".
void TMainForm::OpenHelpDocument(const QString& file, const QString& what) {
  const QString folder = HelpFolderPath();
  if (folder.isEmpty()) {
    ShowInfoDlg(QStringLiteral("No %1 is installed with this Velm Administrator.").arg(what));
    return;
  }
  const QString path = QDir(folder).filePath(file);
  if (!QFileInfo::exists(path)) {
    ShowInfoDlg(QStringLiteral("No %1 is installed with this Velm Administrator (%2 is missing).").arg(what, QDir::toNativeSeparators(path)));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowError(QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(path)));
}

// Returns a path only if the file exists, so an empty result is the test for "no manual" in the
// callers.
QString TMainForm::UserManualFileName() const {
  const QString folder = HelpFolderPath();
  const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("manual.pdf"));
  return QFileInfo::exists(path) ? path : QString();
}

void TMainForm::ShowUserManual() {
  const QString path = UserManualFileName();
  const auto& show = MainFormServices().ShowDocument;
  // With no manual or no viewer hook, the general way is taken; it opens the file through the
  // desktop or says what is missing.
  if (path.isEmpty() || !show) {
    OpenHelpDocument(QStringLiteral("manual.pdf"), QStringLiteral("administrator's manual"));
    return;
  }
  try {
    if (!show(path)) ShowError(QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(path)));
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

void TMainForm::ShowContextHelp(int context) {
  __DP(QStringLiteral("Help"), 1, QStringLiteral("Help context %1 requested").arg(context));
  TdmHelp* help = TdmHelp::Instance();
  if (help) help->Requested(context);
  // Every request answers: the topic opens, or the box says that no help is installed. A request
  // made while that box is up (F1 pressed in it) is answered by the box on screen.
  static bool answering = false;
  // The request was already passed to the help object above, so it is recorded even when no second
  // box is opened.
  if (answering) return;
  answering = true;
  // The destructor clears the flag on every way out, including an exception. A plain assignment at
  // the end would be skipped then, and help would stay silent for the rest of the run.
  struct Done {
    ~Done() { answering = false; }
  } done;
  // The installed help is one set of pages; a topic is its page "<context>.html" when present.
  const QString folder = HelpFolderPath();
  const QString topic = QStringLiteral("%1.html").arg(context);
  // Context 42 opens "42.html" when that page exists. A context of 0 or less, or one without its
  // page, leads to "index.html".
  OpenHelpDocument(context > 0 && !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(topic)) ? topic : QStringLiteral("index.html"),
                   QStringLiteral("help"));
}

void TMainForm::LoadOEM() {
  const TOEMInfo info = OEMGetInfo();
  QAction* web = m_actions.value(QStringLiteral("aWebSite"));
  if (!web->icon().isNull()) {
    // The brand's pictures, plain and disabled, the colour of the top-left pixel transparent.
    const auto transparent = [](QPixmap pm) {
      // The mask hides every pixel that has the colour of the corner, so the picture must have its
      // background there. A null picture has no pixel to read and is returned as it is.
      if (!pm.isNull()) pm.setMask(pm.createMaskFromColor(pm.toImage().pixelColor(0, 0), Qt::MaskInColor));
      return pm;
    };
    QIcon icon;
    const QPixmap plain = transparent(OEMGetBitmap(rpnWebSiteBMP));
    const QPixmap disabled = transparent(OEMGetBitmap(rpnWebSiteDisableBMP));
    if (!plain.isNull()) icon.addPixmap(plain, QIcon::Normal);
    if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
    // The icon from CreateActionPictures stays unless the brand supplies at least one picture of
    // its own.
    if (!icon.isNull()) web->setIcon(icon);
  }
  m_logo->setPixmap(OEMGetBitmap(rpnMainBMP));
  m_logo->adjustSize();
  web->setText(QStringLiteral("%1 &Web Site").arg(info.CompanyName));
  web->setStatusTip(QStringLiteral("Visit %1 Web Site").arg(info.CompanyName));
  web->setToolTip(web->statusTip());
  // Comes last because the position is worked out from the logo's size, which adjustSize has just
  // set.
  RepositionLogo();
}

void TMainForm::RepositionLogo() {
  // The frame's client area already lies above the tool bars and the switch bar.
  const QWidget* client = m_mdi->viewport();
  // Puts the logo into the lower right corner: in an area of 800 by 600, a logo of 200 by 100 goes
  // to 600, 500. In a smaller area the position turns negative and the upper left part is cut off.
  m_logo->move(client->width() - m_logo->width(), client->height() - m_logo->height());
  // Keeps the logo beneath the child windows, which share the same parent.
  m_logo->lower();
}

// Work for the first showing of the window. Warnings about the cluster, the plug-ins and a needed
// restart are posted as messages, so they are handled after the show event has ended and the
// window can appear first.
void TMainForm::FormShow() {
  if (Am_I_In_Cluster()) {
    try {
      TClasterStatus status;
      status.ReadStatus();
      if (status.RedundancyState == REDUN_REQ_MASTER_SELECT) qtvcl::MessageBus::Post(this, VELM_VALIDATE, 0, 0);
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  qtvcl::MessageBus::Post(this, VELM_DEVICEPLUGINS_SHOWERRORS, 0, 0);
  qtvcl::MessageBus::Post(this, VELM_CHECK_REBOOT_REQUIRED, 0, 0);
  // The plug-ins' help binds to the window's "What's this?" entry and tool button.
  TDevicePluginManager::Instance().SendWhatsThisControls(findChild<QAction*>(QStringLiteral("Whatsit1")),
                                                         findChild<QWidget*>(QStringLiteral("tbWhatsThis")));
  // The stored configuration against the system's hardware limits (a warning window lists what
  // exceeds them).
  try {
    TLimitChecker::GetInstance().CheckLimits();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  RepositionLogo();
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // A spontaneous event comes from the window system, as when a minimised window returns. Together
  // with the flag this makes FormShow run once, however often the window is hidden and shown.
  if (e->spontaneous() || m_shown) return;
  m_shown = true;
  FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  RepositionLogo();
}

// The entry point for bus messages, which arrive as events of their own type and go on to
// HandleMessage.
bool TMainForm::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    auto* m = static_cast<qtvcl::BusMessageEvent*>(e);
    HandleMessage(m->Message().Msg, m->Message().WParam, m->Message().LParam);
    return true;
  }
  if (e->type() == QEvent::StatusTip) {
    // Hints go to the first panel; the other panels stay.
    m_status[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
    // The event ends here. The standard handling would show the hint as a temporary message of the
    // status bar, and such a message hides the panels.
    return true;
  }
  return QMainWindow::event(e);
}

void TMainForm::SysCommand(qintptr command) {
  if (m_disableMainMenuClicks) return;
  // The low four bits do not belong to the command and are masked out: 0xF063 is handled as
  // 0xF060, the close command.
  switch (command & 0xFFF0) {
    case SC_MINIMIZE: showMinimized(); break;
    case SC_MAXIMIZE: showMaximized(); break;
    case SC_RESTORE: showNormal(); break;
    case SC_CLOSE: close(); break;
    default: break;
  }
}

// Maps each message to the steps it needs. Several cases depend on the order of their calls, since
// caches must be dropped before the code that reads them again.
void TMainForm::HandleMessage(std::uint32_t msg, qintptr wParam, qintptr lParam) {
  // Runs a command by name only while it is enabled, so a message cannot start what the rights or
  // the model withhold.
  auto run = [this](const char* action) {
    if (QAction* a = m_actions.value(QLatin1String(action)); a && a->isEnabled()) a->trigger();
  };
  switch (msg) {
    case WM_TIMECHANGE: NotifyAllForms(VELM_SYSTEM_TIME_CHANGE, 0, 0); break;
    case WM_SYSCOMMAND: SysCommand(wParam); break;
    case VELM_CHECKLIST_ACTION:
      if (wParam == 2 || wParam == 4) run("aUsers");
      else if (wParam == 3) run("aDevices");
      else if (wParam == 5) run("aDialPlan");
      break;
    // Prepares the window for the system now connected: title, log server, visible commands, then
    // enabled ones. Polling, stopped by the logout, starts again, and the tick is reset so that a
    // full second passes before the first pass.
    case VELM_ADMIN_LOGIN:
      ConstructCaption();
      ConnectToLogServer();
      EnableActionsByModel();
      EnableActions();
      m_dispTimer.start();
      m_lastPingTick = TickCount();
      break;
    case VELM_ADMIN_LOGOUT:
      Run(MainFormServices().LogServerNeedsConnection);
      m_dispTimer.stop();
      break;
    // The time difference and the group role were read over the earlier connection, so both are
    // dropped and fetched again when needed. The monitor list is reloaded and the restart notice
    // checked anew.
    case VELM_ADMIN_DISPATH_RECONNECT:
      ResetTimeDifference();
      Run(MainFormServices().ResetGroupRoleCache);
      FillSysmonMenuAsync();
      ConnectToLogServer();
      qtvcl::MessageBus::Post(this, VELM_CHECK_REBOOT_REQUIRED, 0, 0);
      break;
    case VELM_SYSLOG_EVENT:
      // Buffered messages are read only while a syslog window is open to show them.
      if (g_mainForm == this && qtvcl::MdiFrame::Find("TfrmSyslog")) {
        try {
          Run(MainFormServices().ReadBufferedSyslogMessages);
        } catch (const EVelmDllException& e) {
          ShowDLLException(e);
        }
      }
      break;
    case VELM_SYSLOG_FORCE_POPUP:
      // The sound follows only when the monitor was just opened or is not the active window, so
      // someone already reading it is not disturbed.
      if (ForceSyslogMonitor() && StartupHooks().SyslogPopupSound) StartupHooks().SyslogPopupSound();
      break;
    case VELM_LOCATIONS_CHANGED: ConstructCaption(); break;
    case VELM_VALIDATE:
      ShowWarningDlg(QStringLiteral("Both Primary and Redundant nodes simultaneously attempted to become Cluster Master.\r\n"
                                    "Redundancy mirroring is now disabled. Master selection is required."));
      // The warning is modal, so the cluster command starts after it has been closed, and only if
      // it is enabled.
      run("aCluster");
      break;
    case VELM_ACROBAT_INSTALL_NOTIFY:
      // Ends the pause that the manual command began by disabling its action, whatever the result
      // of the check was.
      SetAllowed(QStringLiteral("aUsersManual"), AllowedByRights(QStringLiteral("aUsersManual")));
      // The result is in the low byte. 0 and 2 report a failed download, 3 a failed start of the
      // installer, and 5 opens the manual; other values just release the action.
      switch (wParam & 0xFF) {
        case 0:
        case 2: ShowError(QStringLiteral("Cannot download Acrobat Reader installation package")); break;
        case 3: ShowError(QStringLiteral("Cannot run Acrobat Reader installation package")); break;
        case 5: ShowUserManual(); break;
        default: break;
      }
      break;
    case VELM_GROUP_CHANGE:
      __DP(QStringLiteral("Group"), 2, QStringLiteral("GroupNotification - %1").arg(wParam));
      // Must come before the entries are refreshed; otherwise they would be set by the cached role
      // from before the change.
      Run(MainFormServices().ResetGroupRoleCache);
      EnableGroupActions();
      break;
    case VELM_VELMWRENSLAVES_CHANGE:
    case VELM_ADMIN_RELOGIN: EnableActions(); break;
    case VELM_SYSMON_CHANGED: FillSysmonMenuAsync(); break;
    case VELM_REVERT_RPM_STARTED: m_rpmIsReverting = true; break;
    case VELM_REVERT_RPM_FINISHED: m_rpmIsReverting = false; break;
    case VELM_CONTEXT_HELP: ShowContextHelp(int(lParam)); break;
    case VELM_DEVICEPLUGINS_SHOWERRORS: ShowDevicePluginsLoadingErrors(); break;
    case VELM_CHECK_REBOOT_REQUIRED: CheckRebootRequired(); break;
    case VELM_UTC_CLOSE_APPLICATION:
      __DP(QStringLiteral("InternMsg"), 0, QStringLiteral("UTCCloseApplication -- invoked"));
      QThread::msleep(1000);
      __DP(QStringLiteral("InternMsg"), 0, QStringLiteral("UTCCloseApplication -- closing"));
      close();
      break;
    case ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER_MSG: m_actions.value(QStringLiteral("aExit"))->trigger(); break;
    // A value of 0 switches the clicks off and any other switches them on. SysCommand and
    // closeEvent obey the flag.
    case VELM_ENDISABLE_MAIN_MENU_CLICKS: m_disableMainMenuClicks = wParam == 0; break;
    case VELM_RESTORE_INSTANCE:
      // A minimised window has to be restored first, since raising and activating alone would
      // leave it minimised.
      if (isMinimized()) showNormal();
      show();
      raise();
      activateWindow();
      break;
    default: break;
  }
}

// A close from the window system is refused while menu clicks are off. A close() from the
// program's own code is not spontaneous and still goes through, so a requested shutdown works in
// that state.
void TMainForm::closeEvent(QCloseEvent* e) {
  // The window manager's close button is the system menu's close.
  if (e->spontaneous() && m_disableMainMenuClicks) {
    e->ignore();
    return;
  }
  m_dispTimer.stop();
  QMainWindow::closeEvent(e);
  // Ends the event loop explicitly, so another window still open does not keep the program
  // running.
  QApplication::quit();
}

// Only watches: the event goes on to the base class and is not swallowed, so the frame and the
// tool bar still handle it themselves.
bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_toolBarSwitch && e->type() == QEvent::Resize) ToolBarSwitchResize();
  if (m_mdi && watched == m_mdi->viewport() && e->type() == QEvent::Resize) RepositionLogo();
  // A child window came or went: "R&estore All" follows, once the window is shown or gone.
  if (m_mdi && watched == m_mdi->viewport() &&
      (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved))
    QMetaObject::invokeMethod(this, &TMainForm::RefreshRestoreAll, Qt::QueuedConnection);
  return QMainWindow::eventFilter(watched, e);
}

// ---- window layouts ----------------------------------------------------------------------------

void TMainForm::RefreshRestoreAll() {
  // Calls are also queued from the event filter and may arrive late, so the state of the form is
  // tested first. The command is allowed as soon as one child window is not hidden.
  if (m_destroying || !m_mdi) return;
  bool open = false;
  for (QMdiSubWindow* sub : m_mdi->subWindowList())
    open = open || (sub->widget() && !sub->isHidden());
  SetAllowed(QStringLiteral("aWindowRestoreAll"), open);
}

bool TMainForm::CloseAllChildren() {
  // Closing one window, or the events processed in between, may destroy others. These pointers
  // then become null and the entry is passed over.
  QList<QPointer<QMdiSubWindow>> children;
  for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) children << sub;
  for (const QPointer<QMdiSubWindow>& sub : children) {
    if (!sub) continue;
    // A window that refuses to close, for example over unsaved changes, stops the whole run. The
    // windows closed up to then stay closed, and the false result keeps RestoreWindowLayout from
    // opening the saved ones.
    if (!sub->close()) return false;
    QCoreApplication::processEvents();
  }
  return true;
}

void TMainForm::FillActionPairList(TActionFormPairList& list) const {
  __DP(QStringLiteral("MainForm"), 3, QStringLiteral("FillActionPairList() BEGIN"));
  for (const auto& pair : kLayoutPairs)
    if (QAction* a = m_actions.value(QLatin1String(pair[0]))) list.append({a, QLatin1String(pair[1]).left(255)});
  __DP(QStringLiteral("MainForm"), 3, QStringLiteral("FillActionPairList() END"));
}

void TMainForm::RestoreLayout(const QStringList& layout) {
  TActionFormPairList pairs;
  FillActionPairList(pairs);
  // Goes from the last entry to the first, so the window listed first is opened last.
  for (int i = int(layout.size()) - 1; i >= 0; --i) {
    // A layout of an earlier build may name a window with its namespace.
    QAction* a = ActionByFormName(pairs, UnqualifiedClassName(layout[i]));
    // A window whose command is now disabled, through other rights or another model, is left out
    // and the rest of the layout is still restored.
    if (!a || !a->isEnabled()) continue;
    SetRestoreLayoutFlag(true);
    a->trigger();
    // The window clears the flag when it reads its placement; one that opened nothing must not
    // leave it to the next window.
    SetRestoreLayoutFlag(false);
  }
}

void TMainForm::SaveSpecificDataToIni() {
  for (QWidget* w : qtvcl::MdiFrame::Children()) {
    if (!w->inherits("TfrmAAEdit")) continue;
    try {
      // Called by name, so this file needs no knowledge of the editor's class. An error in one
      // editor is ignored and the next one still gets its turn.
      QMetaObject::invokeMethod(w, "SaveProjectNameToIni");
    } catch (...) {
    }
  }
}

void TMainForm::SaveWindowLayout() {
  try {
    SaveLayout(m_mdi);
  } catch (const qtvcl::EIniFileException& e) {
    ShowErrorDlg(e.Message());
    // When the layout itself cannot be written, the editors are not asked to store their project
    // names.
    return;
  }
  SaveSpecificDataToIni();
}

void TMainForm::RestoreWindowLayout() {
  if (!CloseAllChildren()) return;
  RestoreLayout(ReadLayout());
}

// ---- group-member switch -----------------------------------------------------------------------

void TMainForm::InitializeAdminSwitch() { m_adminSwitch = CreateAdminSwitch(this, m_groupMembers, m_toolBarSwitch); }

void TMainForm::ToolBarSwitchResize() {
  if (m_adminSwitch && m_adminSwitch->Active()) m_adminSwitch->UpdateWidth(m_toolBarSwitch->contentsRect().width());
}

// ---- system-monitor menu -----------------------------------------------------------------------

void TMainForm::WaitForRetrieval(TRetrieveSysmonThread* thread) {
  // The thread waits for its menu build on this thread: run it while waiting.
  while (!thread->wait(QDeadlineTimer(10))) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Starts a reload of the monitor list, after waiting for one that is still running, so that two
// never use the client at once. The field naming the running thread is set here and cleared by the
// menu build, both on the user-interface thread, and therefore needs no lock.
void TMainForm::FillSysmonMenuAsync() {
  if (TRetrieveSysmonThread* running = m_retrieveSysmonThread) {
    running->requestInterruption();
    WaitForRetrieval(running);  // its build clears the field
    // As a rule the build has cleared the field and the thread deletes itself once finished. Only
    // if the field still names it, because no build was delivered, is it deleted here.
    if (m_retrieveSysmonThread == running) {
      delete running;
      m_retrieveSysmonThread = nullptr;
    }
  }
  auto* thread = new TRetrieveSysmonThread(SysMonClient(), this);
  // Released once its run has ended; the build that clears the field runs inside the run.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  m_retrieveSysmonThread = thread;
  thread->start();
}

// Debug entries are left out while the menu is built, not hidden afterwards, so a change needs a
// new build. Setting the same value again does nothing.
void TMainForm::SetDebugSystemMonitors_Visible(bool value) {
  if (value == m_debugSystemMonitorsVisible) return;
  m_debugSystemMonitorsVisible = value;
  FillSysmonMenuAsync();
}

void TMainForm::UpdateDebugSystemMonitorsAction() {
  m_actions.value(QStringLiteral("aDebugSystemMonitors"))
      ->setVisible(m_debugSystemMonitorsVisible && !m_debugSysMonitors->actions().isEmpty());
}

void TMainForm::SyncSysMonPathEntries() {
  const QAction* sysMon = m_actions.value(QStringLiteral("aSystemMonitors"));
  for (const QPointer<QAction>& entry : m_sysMonPathEntries) {
    // A new menu build deletes the path submenus, which turns their pointers null.
    if (!entry) continue;
    entry->setVisible(sysMon->isVisible());
    entry->setEnabled(sysMon->isEnabled());
  }
}

// Finds or creates the submenu for a monitor's path, outermost part first. For a path of two parts
// it calls itself for the first, which calls itself with an empty path and gets the View menu; the
// submenus are then made on the way back.
QMenu* TMainForm::GetSysMonPathMenuItem(const QString& path) {
  QMenu* view = m_menus.value(QStringLiteral("&View"));
  if (path.isEmpty()) return view;
  const QString own = ExcludeTrailingSysMonNameDelim(path);
  QMenu* parent = GetSysMonPathMenuItem(ExtractSysMonPath(own));
  const QString caption = ExtractSysMonName(own);
  for (QAction* a : parent->actions()) {
    // The property marks submenus made here. Without it, a path named like one of the fixed
    // submenus would be taken for that one. Case is ignored, so monitors whose paths differ only
    // in case share a submenu.
    if (a->menu() && a->property(kSysMonPathProperty).toBool() && a->text().compare(caption, Qt::CaseInsensitive) == 0)
      return a->menu();
  }
  auto* sub = new QMenu(caption, parent);
  QAction* entry = sub->menuAction();
  entry->setProperty(kSysMonPathProperty, true);
  entry->setIcon(m_actions.value(QStringLiteral("aSystemMonitors"))->icon());
  // Top-level path submenus go in front of the debug submenu, and so between it and "System
  // Monitors". FillSysmonMenu clears exactly that stretch; placed elsewhere, they would survive
  // and be doubled at the next build.
  if (parent == view)
    view->insertMenu(m_actions.value(QStringLiteral("aDebugSystemMonitors")), sub);
  else
    parent->addMenu(sub);
  m_sysMonPathEntries << entry;
  return sub;
}

// Rebuilds the monitor entries from the client's list, on the user-interface thread. It throws the
// old entries away first, so it can be repeated at any time.
void TMainForm::FillSysmonMenu() {
  // Comes before the test below, so the field is cleared even when the form is being destroyed and
  // builds nothing.
  m_retrieveSysmonThread = nullptr;
  if (m_destroying) return;
  QMenu* view = m_menus.value(QStringLiteral("&View"));
  QAction* sysMon = m_actions.value(QStringLiteral("aSystemMonitors"));
  QAction* debugSysMon = m_actions.value(QStringLiteral("aDebugSystemMonitors"));

  // 1. Empty both submenus and remove the path submenus of the last build.
  m_sysMonitors->clear();  // deletes the entries the menu owns
  m_debugSysMonitors->clear();
  const QList<QAction*> entries = view->actions();
  const int first = int(entries.indexOf(sysMon)), last = int(entries.indexOf(debugSysMon));
  // Removes what stands between the two fixed submenus: with them at 20 and 23, entries 22 and 21
  // go. Counting down keeps the order simple while entries vanish. The two rows must stay
  // neighbours in kActions, since a command placed between them would be removed here as well.
  for (int i = last - 1; i > first; --i) {
    QAction* a = entries[i];
    view->removeAction(a);
    // Deleting a submenu also deletes the action that stands for it. A plain entry is deleted only
    // if the menu owns it, so an action that belongs to the form would survive.
    if (QMenu* m = a->menu()) delete m;
    else if (a->parent() == view) delete a;
  }
  m_sysMonPathEntries.clear();

  // 2. One entry per listed monitor.
  const QList<TSysMonitorEntry> monitors = SysMonClient() ? SysMonClient()->Monitors() : QList<TSysMonitorEntry>();
  const bool viewerOpens = TWindowRegistry::IsRegistered(QStringLiteral("TfrmSysmonView"));
  for (int i = 0; i < int(monitors.size()); ++i) {
    const TSysMonitorEntry& m = monitors[i];
    // Skipped monitors still count in "i", so the number stored in an entry remains its position
    // in the client's full list.
    if (!m.Visible || (m.IsDebug && !m_debugSystemMonitorsVisible)) continue;
    const QString path = ExtractSysMonPath(m.Name);
    // A monitor without a path goes into one of the two fixed submenus, by its debug mark. One
    // with a path goes into the path's submenu, whether it is a debug monitor or not.
    QMenu* parent = path.isEmpty() ? (m.IsDebug ? m_debugSysMonitors : m_sysMonitors) : GetSysMonPathMenuItem(path);
    auto* item = new QAction(ExtractSysMonName(m.Name), parent);
    item->setIcon(m_actions.value(m.IsDebug ? QStringLiteral("aDebugSystemMonitor") : QStringLiteral("aSystemMonitor"))->icon());
    // The index handed to the viewer on a click. It is valid for the list this menu was built
    // from, so a reloaded list needs a new build, which the retrieval thread requests each time.
    item->setData(i);
    item->setEnabled(viewerOpens);
    connect(item, &QAction::triggered, this, [this, item] { SysMonMenuItemOnClick(item); });
    parent->addAction(item);
  }

  // 3. The summary, in debug mode.
  if (m_debugSystemMonitorsVisible) {
    auto* summary = new QAction(QStringLiteral("System Monitors Summary"), m_sysMonitors);
    summary->setObjectName(kSysMonSummaryName);
    summary->setIcon(m_actions.value(QStringLiteral("aSystemMonitor"))->icon());
    summary->setEnabled(TWindowRegistry::IsRegistered(QStringLiteral("TfrmSysMonSummary")));
    connect(summary, &QAction::triggered, this, [this, summary] { SysMonMenuItemOnClick(summary); });
    m_sysMonitors->addAction(summary);
    // Holds the number of entries including the summary, so 4 after three monitors. The click
    // handler checks the object name first and does not use it as an index.
    summary->setData(int(m_sysMonitors->actions().size()));
    // The summary is already counted, so more than one entry means that monitors stand above it.
    // Without them no separator is put at the top.
    if (m_sysMonitors->actions().size() > 1) m_sysMonitors->insertSeparator(summary);
  }

  // 4. The submenus show while they have entries.
  sysMon->setVisible(!m_sysMonitors->actions().isEmpty());
  UpdateDebugSystemMonitorsAction();
  // A visibility that stays the same sends no signal, so the path entries just created are brought
  // into line explicitly.
  SyncSysMonPathEntries();
}

void TMainForm::SysMonMenuItemOnClick(QAction* item) {
  // Tested first, because the data of this entry is not a monitor index.
  if (item->objectName() == kSysMonSummaryName) {
    TWindowRegistry::Invoke(QStringLiteral("TfrmSysMonSummary"), this);
    return;
  }
  // Stores which monitor to show and the period of one hour before the window is opened, so the
  // values are there when it starts. The same index is used as the tag of the window.
  SysmonViewStart() = {item->data().toInt(), smpiOneHour};
  TWindowRegistry::InvokeByTag(QStringLiteral("TfrmSysmonView"), item->data().toInt(), this);
}
