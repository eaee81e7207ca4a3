// The main window's wrapper: opens the program's windows by running the main window's actions
// and answers questions about the program.
#include "core/ClusterClasses.h"
#include "core/ClusterStatus.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "common/FileVersionInfo.h"
#include "qtvcl/MessageBus.h"

#include "utc/UTCWrapper.h"

#include "IPC_File_Transfer_io.h"
#include "IPC_SC_Cluster.h"
#include "uilib/system/SystemExports.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

// Decides how UTCCommand treats a name. kWindow and kModal run an action and expect the window
// class given in the table, kGroup does the same but never passes on a -1 from WindowAction, and
// kNothing marks names that mean something only to UTCGet.
enum Kind { kWindow, kModal, kNothing, kExit, kGroup, kRollback, kRestart };

// One request name. Which of action and window are used depends on kind: kRollback reads only the
// action, while kExit and kRestart use neither.
struct MainCommand {
  const char* name;
  Kind kind;
  const char* action;
  const char* window;
};

// Serves commands and queries alike, so a row with kNothing still matters: it makes UTCGet answer
// an empty text for that name instead of asking the generic wrapper. Two rows may share an action
// or a window class: Cluster and ClusterWizard both run aCluster but wait for different windows.
const MainCommand kMainCommands[] = {
    {"Users", kWindow, "aUsers", "TfrmUsers"},
    {"Devices", kWindow, "aDevices", "TfrmMDevices"},
    {"DialPlans", kWindow, "aDialPlan", "TfrmDialPlan"},
    {"UserDevAssign", kWindow, "aAssignment", "TfrmUserDevAssign"},
    {"Exit", kExit, "", ""},
    {"Backup", kNothing, "", ""},
    {"Restore", kNothing, "", ""},
    {"VelmGroup", kGroup, "aVelmGroup", "TVelmGroupForm"},
    {"PCM", kWindow, "aPCMInterfaces", "TfrmPCMInterfaces"},
    {"SystemSettings", kWindow, "aSystemSettings", "TfrmSystemSettings"},
    {"FXO", kWindow, "aAnalogInterfacesFXO", "TfrmAnalogInterfacesFXO"},
    {"BRI", kWindow, "aBRIInterfaces", "TfrmBRIInterfaces"},
    {"Locations", kWindow, "aLocations", "TfrmLocations"},
    {"Scripts", kWindow, "aVXMLScripts", "TfrmProjectMgr"},
    {"Schedule", kWindow, "aVXMLSelection", "TfrmAAScheduler"},
    {"ACDConfiguration", kWindow, "aACDConfig", "TfrmACDConfig"},
    {"UpdateSoftware", kModal, "aUpdateSystem", "TUpdateSoft"},
    {"Version", kNothing, "", ""},
    {"SIPandRTP", kWindow, "aSIPandRTP", "TfrmSIPandRTP"},
    {"Cluster", kWindow, "aCluster", "TfrmClusterMonitor"},
    {"FXS", kWindow, "aAnalogInterfacesFXS", "TfrmAnalogInterfacesFXS"},
    {"SIPServers", kWindow, "aSIPServers", "TfrmSIPServers"},
    {"ClusterWizard", kModal, "aCluster", "TClusterJoinWizard"},
    {"Timeouts", kWindow, "aTimeouts", "TfrmTimeouts"},
    {"GroupWizard", kModal, "aVelmGroup", "TGroupJoinWizard"},
    {"LeaveGroup", kModal, "aLeaveGroup", "TConfirmPasswordDlg"},
    {"SessionMonitor", kWindow, "aSessionView", "TfrmCDRSessionMonitor"},
    {"PhoneServices", kWindow, "aPhoneServices", "TfrmPhoneServices"},
    {"GroupRole", kNothing, "", ""},
    {"ClusterRole", kNothing, "", ""},
    {"Codecs", kWindow, "aCodecProfiles", "TfrmCodecProfiles"},
    {"BandWidthManage", kWindow, "aBandwidthManagement", "TfrmBandwidthManagement"},
    {"CleanInstall", kModal, "aCleanInstall", "TUpdateSoft"},
    {"ALG", kWindow, "aALGEdit", "TfrmALGEdit"},
    {"Interfaces", kWindow, "aIfView", "TfrmInterfacesView"},
    {"VMLimits", kWindow, "aVMLimits", "TfrmVMLimits"},
    {"VMandFaxUsage", kWindow, "aVMUsage", "TfrmVMandFaxUsage"},
    {"EMPSSettings", kWindow, "aEMPSSettings", "TfrmEMPSSettings"},
    {"WebChat", kWindow, "aWebChat", "TfrmWebChat"},
    {"SystemClock", kWindow, "aSystemClock", "TfrmSystemClock"},
    {"SysLog", kWindow, "aSyslogConfigure", "TfrmSyslogConfig"},
    {"MusicAndSounds", kWindow, "aMusicOnHold", "TMusicOnHoldForm"},
    {"UpdateSoftware25", kNothing, "", ""},
    {"Restart", kRestart, "", ""},
    {"ClusterType", kNothing, "", ""},
    {"BackupVersion", kNothing, "", ""},
    {"Routes", kWindow, "aRoutesView", "TfrmRoutesView"},
    {"Rollback", kRollback, "aRollbackFirmware", ""},
    {"DialPlan25", kNothing, "", ""},
    {"NumberOfNodes", kNothing, "", ""},
    {"SysMonSum", kWindow, "aUTCShowSysMonSum", "TfrmSysMonSummary"},
    {"VPN", kWindow, "aVPNEditor", "TfrmVPN"},
    {"ScheduledBackup", kNothing, "", ""},
    {"Holidays", kWindow, "aHolidays", "TfrmHolidays"},
    {"FileSize", kNothing, "", ""},
    {"VMNotification", kWindow, "aVMNotification", "TfrmVMNotification"},
};

// Exact, case-sensitive search from the top, so the first row with the name wins. The pointer
// leads into the constant table and stays valid for the whole run.
const MainCommand* FindCommand(const QString& name) {
  for (const MainCommand& c : kMainCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

// The node count of the system's full cluster status; a failed query leaves it 0.
QString NodeCountText() {
  int n = 0;
  try {
    n = GetClusterNodeCount();
  } catch (const EVelmError&) {
    n = 0;
  }
  // A failed query therefore reads "0", and only a negative count reads "None".
  return n < 0 ? QStringLiteral("None") : QString::number(n);
}

// Two of the types need the node count to settle the name. The two-node type with 1 node gives
// CLUSTER_2NODE11_TYPE; with 0, as after a failed count, it leaves the switch and ends as
// UNKNOWN_CLUSTER_TYPE. The no-cluster and four-node types ignore the count.
QString ClusterTypeText(int type, int nodes) {
  switch (type) {
    case IPC_SC::CLUSTER_TYPE_NO_CLUSTER: return QStringLiteral("CLUSTER_TYPE_NO_CLUSTER");
    case IPC_SC::CLUSTER_2NODE_TYPE:
      if (nodes == 2) return QStringLiteral("CLUSTER_2NODE_TYPE");
      if (nodes == 1) return QStringLiteral("CLUSTER_2NODE11_TYPE");
      break;
    case IPC_SC::CLUSTER_4NODE_TYPE: return QStringLiteral("CLUSTER_4NODE_TYPE");
    case IPC_SC::CLUSTER_NON_REDUNDANT:
      if (nodes == 2) return QStringLiteral("CLUSTER_NON_REDUNDANT");
      if (nodes == 4) return QStringLiteral("CLUSTER_NON40_REDUNDANT");
      break;
    default: break;
  }
  return QStringLiteral("UNKNOWN_CLUSTER_TYPE");
}

// The returned words are what the requester reads, so they must stay as they are even if the role
// numbers get other names in the program.
QString GroupRoleText() {
  switch (GetGroupRole()) {
    case 0: return QStringLiteral("NotMember");
    case 1: return QStringLiteral("Master");
    case 2: return QStringLiteral("Slave");
    default: return QStringLiteral("UnknownStatus");
  }
}

// The master question comes first, because a master that also counts as a member would otherwise
// be reported as ClusterMember. A system outside any cluster ends as UnknownRole.
QString ClusterRoleText() {
  if (Am_I_Cluster_Master()) return QStringLiteral("ClusterMaster");
  if (Am_I_In_Cluster()) return QStringLiteral("ClusterMember");
  return QStringLiteral("UnknownRole");
}

// The version a rollback would restore; "Unknown Version" when the system names none.
QString RollbackVersionText() {
  IPC_File_Transfer_io::t_rollback_info info;
  // Zeroed before Release exists, so that freeing works on null pointers if the query fails before
  // it fills anything.
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  // Frees the library's strings on every way out, including an exception from the query.
  struct Release {
    IPC_File_Transfer_io::t_rollback_info* p;
    ~Release() { IPC_File_Transfer_io::t_rollback_info_Free(p); }
  } release{&info};
  FM_GetRpmRollbackInfo(&info);
  // Copies the text while the record still owns it; a null version becomes an empty text.
  const QString version = QString::fromLocal8Bit(info.ver ? info.ver : "");
  // Trimming serves only the blank test; a real version is returned with its spaces.
  return version.trimmed().isEmpty() ? QStringLiteral("Unknown Version") : version;
}

// Answers requests addressed to the main window. ParseUTCMessage makes one wrapper per request and
// destroys it afterwards, so nothing can be remembered here between two requests.
class TUTCMainWrapper : public TUTCFormWrapper {
public:
  explicit TUTCMainWrapper(QWidget* control) : TUTCFormWrapper(control), m_form(UTCCast<TMainForm>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCMainWrapper(control); }

  // OpenAction is tested before the table because it takes its action and window class from the
  // request itself. Names without a row, and a wrapper without a form, answer -1.
  int UTCCommand() override {
    if (CmdName() == QLatin1String("OpenAction")) return OpenAction();
    const MainCommand* c = FindCommand(CmdName());
    if (!c || !m_form) return -1;
    QAction* a = m_form->Action(QLatin1String(c->action));
    switch (c->kind) {
      case kWindow: return WindowAction(a, QLatin1String(c->window));
      case kModal: return ModalAction(a, QLatin1String(c->window));
      case kGroup: {
        int h = WindowAction(a, QLatin1String(c->window));
        // For VelmGroup a -1 from WindowAction becomes 0; any other result passes unchanged.
        return h == -1 ? 0 : h;
      }
      case kExit:
        // Posted rather than carried out here, so that this method can return and the requester
        // gets its answer before the program closes.
        qtvcl::MessageBus::Post(m_form, VELM_UTC_CLOSE_APPLICATION, 0, 0);
        return 0;
      case kRollback:
        // The action has to run before the close message is posted. Its result is dropped: the
        // command answers 0 either way.
        SimpleAction(a);
        qtvcl::MessageBus::Post(m_form, VELM_UTC_CLOSE_APPLICATION, 0, 0);
        return 0;
      case kRestart:
        ImediateRestartIgnoreEverything(-1);
        return 0;
      case kNothing: return -1;
    }
    return -1;
  }

  // The order of the tests counts. FileSize comes first because its name carries a path, then the
  // names with a value, then the other table names with an empty text; only names unknown to the
  // table reach the generic wrapper.
  QString UTCGet() override {
    const QString name = CmdName();
    // Searched with contains, since the request looks like "FileSize;/tmp/a.log" and would never
    // equal the bare name.
    if (name.contains(QLatin1String("FileSize"))) {
      int semi = name.indexOf(QLatin1Char(';'));
      if (semi < 0) return QStringLiteral("-1");
      // Splits at the first semicolon, so later ones belong to the path.
      QFileInfo fi(name.mid(semi + 1));
      QDir dir = fi.dir();
      const QStringList found = dir.entryList(QStringList{fi.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System);
      if (found.isEmpty()) return QStringLiteral("-1");
      // Only the low 32 bits are answered, read as a signed number: 3000000000 bytes come out as
      // -1294967296.
      return QString::number(std::int32_t(QFileInfo(dir.filePath(found.first())).size() & 0xFFFFFFFF));
    }
    if (name == QLatin1String("Version")) return GetProductVersion2();
    if (name == QLatin1String("GroupRole")) return GroupRoleText();
    if (name == QLatin1String("ClusterRole")) return ClusterRoleText();
    if (name == QLatin1String("NumberOfNodes")) return NodeCountText();
    // A count of "None" is no number: the conversion error answers the request.
    if (name == QLatin1String("ClusterType")) {
      const int nodes = ToInteger(NodeCountText());
      return ClusterTypeText(GetClusterType(), nodes);
    }
    if (name == QLatin1String("BackupVersion")) return RollbackVersionText();
    // The message boxes answered without showing so far in this session.
    if (name == QLatin1String("MessageCount")) return QString::number(SuppressedMessages().size());
    if (FindCommand(name)) return QString();
    return TUTCGenericWrapper::UTCGet();
  }

private:
  // Runs the main window's action p2 and answers with the window of class p3 it opened: a modal
  // one as soon as it shows, any other once the action is done; 0 for an action that opens no
  // window of its own (p3 empty), -1 when the action is disabled or its window did not open.
  int OpenAction() {
    QAction* a = m_form ? m_form->Action(P2()) : nullptr;
    if (!a || !a->isEnabled()) return -1;
    const QString window = P3();
    if (window.isEmpty()) return SimpleAction(a);
    // The waiter must be in place before the trigger, because a modal window keeps trigger() from
    // returning until it is closed, and the requester has to be answered while it is open.
    if (!SetModalWaiter(window, this)) return -1;
    a->trigger();
    // The waiter has already answered with the modal window, so this -1 reaches nobody:
    // ParseUTCMessage leaves the result alone once the request has fired.
    if (Fired()) return -1;
    // No modal window came up. The waiter must go, since this wrapper is destroyed when the
    // request ends.
    DropModalWaiter(this);
    return FindWindowByClassName(window);
  }

  // Not owned. UTCCommand and OpenAction test it for null before they use it.
  TMainForm* m_form;
};

}  // namespace

// The only way into this file's unnamed namespace from outside: it ties the wrapper's factory to
// the main form's class.
void RegisterMainWrapper() { RegisterFormWrapper(&TMainForm::staticMetaObject, &TUTCMainWrapper::Create); }
