// The area's windows, registered with the window registry by class name at start-up, and the
// program-wide system-monitor client installed for the main window's menu.
#include "ArchiveConfig.h"
#include "CDRSessionMonitor.h"
#include "VelmDetailsReport.h"
#include "ClustHardwareMonitor.h"
#include "core/ModelFeatures.h"
#include "SIPCallMonitoring.h"
#include "MaintenanceTools.h"
#include "MonitorsWrappers.h"
#include "SyslogConfig.h"
#include "SyslogConnection.h"
#include "RAIDManager.h"
#include "IVS2Monitoring.h"
#include "StatusWindows.h"
#include "SysMonConnection.h"
#include "SysMonSummary.h"
#include "SysmonView.h"

#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/WindowRegistry.h"

namespace {

const bool kMonitorsRegistered = [] {
  SysMonConnectionClient();
  RegisterMonitorsWrappers();
  TWindowRegistry::Register(QStringLiteral("TfrmSysmonView"),
                            [](QWidget* owner) { return CreateSysmonView(SysmonViewStart().MonitorIndex, owner); });
  TWindowRegistry::Register(QStringLiteral("TfrmSysMonSummary"), [](QWidget* owner) {
    auto* w = new TfrmSysMonSummary(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmClustHardwareMonitor"), [](QWidget* owner) {
    auto* w = new TfrmClustHardwareMonitor(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmSIPCallMonitoring"), [](QWidget* owner) {
    auto* w = new TfrmSIPCallMonitoring(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmLogFilesUpload"), [](QWidget* owner) {
    auto* w = new TfrmLogFilesUpload(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmSyslogConfig"), [](QWidget* owner) {
    auto* w = new TfrmSyslogConfig(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmRAIDManager"), [](QWidget* owner) {
    auto* w = new TfrmRAIDManager(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmIVS2Monitoring"), [](QWidget* owner) {
    auto* w = new TfrmIVS2Monitoring(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmAdminConsole"), [](QWidget* owner) {
    auto* w = new TfrmAdminConsole(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmArchiveConfig"), [](QWidget* owner) {
    auto* w = new TfrmArchiveConfig(owner, !ThisModelHasCallRecording());
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmITSPandSIPStatus"), [](QWidget* owner) {
    auto* w = new TfrmITSPandSIPStatus(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TdlgClientMonitor"), [](QWidget* owner) {
    auto* w = new TdlgClientMonitor(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmCDRSessionMonitor"), [](QWidget* owner) {
    auto* w = new TfrmCDRSessionMonitor(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  // Runs modally over the main window and is freed when it ends.
  TWindowRegistry::Register(QStringLiteral("TdlgSystemServiceStatus"), [](QWidget* owner) -> QWidget* {
    TdlgSystemServiceStatus dlg(owner);
    dlg.MDISafeShowModal(owner);
    return nullptr;
  });
  // The details report is a command: it asks for a file and writes it; no window stays open.
  TWindowRegistry::Register(QStringLiteral("TVelmDetailsReport"), [](QWidget* owner) -> QWidget* {
    TVelmDetailsReport::Generate(owner);
    return nullptr;
  });
  StartupHooks().SyslogPopupSeverity = &SyslogPopupSeverityOfSettings;
  StartupHooks().SyslogPopupSound = &PlaySyslogPopupSound;
  MainFormServices().ConnectToLogServer = [] { LogServerConnection().ConnectToLogServer(); };
  MainFormServices().LogServerNeedsConnection = [] { LogServerConnection().MarkNeedsConnection(); };
  MainFormServices().ReadBufferedSyslogMessages = [] { LogServerConnection().ReadBufferedMessages(); };
  MainFormServices().DebugLogOn = &DebugLogOn;
  MainFormServices().XRPCMonOn = &XRPCMonOn;
  MainFormServices().FlipDebugLog = &FlipDebugLog;
  MainFormServices().FlipXRPCMon = &FlipXRPCMon;
  // The program's start: the debug log runs again when it ran at the last switch, once the login
  // has given the connection its folder.
  StartupHooks().ProgramStart.push_back([] {
    auto init = StartupHooks().InitCentralLists;
    StartupHooks().InitCentralLists = [init] {
      if (init) init();
      RestartStoredDebugLog();
      TVelmHardwareInfo::NeedReload();  // the boards are those of the system now logged in to
    };
  });
  return true;
}();

}  // namespace
