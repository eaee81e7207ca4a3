#include "core/AdminMain.h"
#include "core/DPProgramFacts.h"
#include "core/CentralLists.h"

#include "core/CrashRegistration.h"
#include "core/DebugLog.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/UTCResident.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"
#include "core/PollManagement.h"
#include "core/VelmExceptions.h"
#include "common/DebugOutput.h"
#include "core/DeviceTypeFeatures.h"
#include "common/FileVersionInfo.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"

#include "uilib/Update_Host_UI.h"
#include "uilib/VelmUILibA.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace {

class TSplashScreenFrm : public QWidget {
public:
  TSplashScreenFrm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashScreenFrm"));
    setFixedSize(350, 220);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Velm Administrator UI"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    v->addStretch(1);
    v->addWidget(title, 0, Qt::AlignHCenter);
    v->addWidget(new QLabel(QStringLiteral("Loading, please wait..."), this), 0, Qt::AlignHCenter);
    lblVersion = new QLabel(this);
    v->addWidget(lblVersion, 0, Qt::AlignHCenter);
    pb = new QProgressBar(this);
    pb->setTextVisible(false);
    v->addWidget(pb);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  }
  QLabel* lblVersion;
  QProgressBar* pb;

protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

std::unique_ptr<TSplashScreenFrm> g_splash;

// An exception that leaves an event handler reaches the main window's exception box.
class TAdminApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    return DeliverGuarded([&] { return QApplication::notify(receiver, e); });
  }
};

std::int32_t HostMessageBox(void*, const char* text, const char*, std::uint32_t style) {
  const QString t = QString::fromLocal8Bit(text ? text : "");
  if (style & ADM_MB_YESNO) return ShowQuestionDlg(t) == mrYes ? ADM_IDYES : ADM_IDNO;
  if (style & ADM_MB_ICONHAND) ShowErrorDlg(t);
  else ShowInfoDlg(t);
  return ADM_IDOK;
}

std::int32_t HostWaitDialog(void*, const char*, const char*, const char*, std::uint32_t, ADM_WaitDialogTick, void*) {
  return -1;
}

}  // namespace

// The main window's calls into the group model and the circuit poller.
void InstallMainFormModels() {
  TMainFormServices& services = MainFormServices();
  services.GroupRole = [] { return GetGroupRole(); };
  services.ResetGroupRoleCache = [] { ResetGroupRoleCache(); };
  services.PollCircuits = [] { TCircuitsStateManager::Poll(); };
}

void InstallDebugSink() {
  SetDebugPrintSink([](const QByteArray& group, int level, const QByteArray& text) {
    QByteArray line = text;
    if (!line.endsWith('\n')) line.append('\n');
    CMN_ClientsideDebugPrint(group.constData(), level, line.constData());
  });
}

void RegisterHostUI() {
  static ADM_UpdateHostUI ui{nullptr, &HostMessageBox, &HostWaitDialog};
  ADM_SetUpdateHostUI(&ui);
}

bool CheckDllVersion() {
  const QString own = GetProductVersion2();
  const QString lib = QString::fromLatin1(ADLL_Get_Version());
  if (own == lib) return true;
  ShowErrorDlg(QStringLiteral("Admin UI installation appears to be corrupted.\r\n\r\nPlease reinstall Admin UI."), 0);
  return false;
}

void ShowSplash(int steps) {
  if (!g_splash) g_splash = std::make_unique<TSplashScreenFrm>();
  g_splash->show();
  g_splash->lblVersion->setText(GetProductVersion2() + QStringLiteral(" / ") + Globals().optVelmBoxIPAddress);
  g_splash->pb->setMaximum(steps);
  g_splash->pb->setValue(0);
  QCoreApplication::processEvents();
}

void SplashStep() {
  if (!g_splash) return;
  g_splash->pb->setValue(g_splash->pb->value() + 1);
  QCoreApplication::processEvents();
}

void HideSplash() { g_splash.reset(); }
bool SplashVisible() { return bool(g_splash); }

QString GetHelpFileName() { return GetProgramFolder() + QStringLiteral("../Help/VelmAdmin.chm"); }

void AdminUIFini() {
  try {
    if (StartupHooks().FreeCentralLists) StartupHooks().FreeCentralLists();
    Globals().CurrLogUsrAdminProfile = TLoggedAdminProfile();
    FreeExceptionCallback();
  } catch (...) {
  }
}

int RunVelmAdmin(int argc, char** argv) {
  InstallDebugLog();
  ADLL_Init();
  int rc = 0;
  {
    TAdminApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setApplicationVersion(GetProductVersion2());
    QApplication::setQuitOnLastWindowClosed(false);
    qtvcl::DialogRunner::SetHeadless(false);
    InstallDebugSink();
    if (!CheckMessageDescriptions()) __DP(QStringLiteral("InternMsg"), 0, QStringLiteral("Message table out of order"));
    SetIdentityWindowParams();
    RegisterHostUI();
    RegisterMainWrapper();
    InstallCentralLists();
    InstallMainFormModels();
    InstallDPProgramFacts();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    InitGlobalOptions(args);
    ResetSystemControllerState();
    InstallLibrarySystemControllerCalls();
    bool exceptionInit = false;
    TCrashRegistration crashRegistration;
    std::unique_ptr<TMainForm> mainForm;
    try {
      if (!CheckDllVersion()) throw 0;
      PrepareIniFile();
      InitExceptionCallback();
      crashRegistration.Start();
      for (const auto& install : StartupHooks().ProgramStart) install();
      if (StartupHooks().SystemRecovery) {
        if (!StartupHooks().SystemRecovery(args)) throw 0;
      } else if (ParamFlag(args, QStringLiteral("-systemrecovery"))) {
        __DP(QStringLiteral("Login"), 0, QStringLiteral("The recovery loader is not part of this program; starting normally"));
      }
      if (!FirstLogin()) {
        Disconnect();
        throw 0;
      }
      ShowSplash(12);
      exceptionInit = true;
      // The device plug-ins of the program folder, before the lists that ask them.
      LoadProgramDevicePlugins();
      if (StartupHooks().InitCentralLists) StartupHooks().InitCentralLists();
      try {
        mainForm = std::make_unique<TMainForm>();
        HideSplash();
        mainForm->show();
        ConnectToUTC();
        QApplication::exec();
      } catch (...) {
        if (mainForm) {
          const auto subs = mainForm->Frame()->subWindowList();
          for (int i = int(subs.size()) - 1; i >= 0; --i) subs[i]->close();
        }
        QCoreApplication::processEvents();
        AdminUIFini();
        throw;
      }
      if (mainForm) {
        const auto subs = mainForm->Frame()->subWindowList();
        for (int i = int(subs.size()) - 1; i >= 0; --i) subs[i]->close();
      }
      QCoreApplication::processEvents();
      AdminUIFini();
    } catch (const EVelmError& e) {
      ShowError(e.Message());
      rc = 1;
    } catch (int) {
      // the start-up ended early without a message of its own
    }
    (void)exceptionInit;
    mainForm.reset();
    HideSplash();
    UnloadDevicePlugins();
    Disconnect();
    crashRegistration.Stop();
    // All windows are gone: a rollback to an older system version takes the settings file back.
    PrepareIniFileForNextRun();
  }
  ADLL_Fini();
  return rc;
}
