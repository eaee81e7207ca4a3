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
#include "core/SingleInstance.h"
#include "core/VelmExceptions.h"
#include "core/VelmOptions.h"
#include "common/DebugOutput.h"
#include "core/DeviceTypeFeatures.h"
#include "common/FileVersionInfo.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/DialogRunner.h"

#include "platform/Platform.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/updater/Update_Exports.h"
#include "uilib/VelmUILibA.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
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
    // The brand's picture at the top, made to fit the window's width.
    imgPicture = new QLabel(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    const QPixmap picture = OEMGetBitmap(rpnMainBMP);
    if (!picture.isNull())
      imgPicture->setPixmap(picture.width() > 330 ? picture.scaledToWidth(330, Qt::SmoothTransformation) : picture);
    v->addWidget(imgPicture, 0, Qt::AlignHCenter);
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
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    v->addWidget(pb);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  }
  QLabel* imgPicture;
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

// Runs `show` on the user-interface thread and gives its answer: the library asks from its own
// threads too (a restoration attempt that finds other firmware), and a window may only live on
// that thread. The caller waits; `none` without an application that can show windows.
template <class Show>
std::int32_t OnUiThread(std::int32_t none, Show show) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return none;
  if (QThread::currentThread() == app->thread()) return show();
  std::int32_t answer = none;
  QMetaObject::invokeMethod(app, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
  return answer;
}

// A message box of the library: the style's low four bits choose the buttons, the next four the
// icon; no caption is the system's default caption "Error".
std::int32_t ShowHostMessageBox(const char* text, const char* caption, std::uint32_t style) {
  const QString t = QString::fromUtf8(text ? text : "");
  const QString title = caption ? QString::fromUtf8(caption) : QStringLiteral("Error");
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case 0x10: icon = QMessageBox::Critical; break;
    case 0x20: icon = QMessageBox::Question; break;
    case 0x30: icon = QMessageBox::Warning; break;
    case 0x40: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  switch (style & 0x0F) {
    case 1: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case 2: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; first = QMessageBox::Abort; break;
    case 3: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; first = QMessageBox::Yes; break;
    case 4: buttons = QMessageBox::Yes | QMessageBox::No; first = QMessageBox::Yes; break;
    case 5: buttons = QMessageBox::Retry | QMessageBox::Cancel; first = QMessageBox::Retry; break;
    default: break;
  }
  switch (qtvcl::DialogRunner::MessageBox(nullptr, icon, title, t, buttons, first)) {
    case QMessageBox::Cancel: return ADM_IDCANCEL;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return ADM_IDYES;
    case QMessageBox::No: return ADM_IDNO;
    default: return ADM_IDOK;
  }
}

std::int32_t HostMessageBox(void*, const char* text, const char* caption, std::uint32_t style) {
  return OnUiThread((style & 0x0F) == 4 ? ADM_IDNO : ADM_IDCANCEL,
                    [&] { return ShowHostMessageBox(text, caption, style); });
}

// The modal wait dialog: `tick` runs every tick_ms (on the user-interface thread) and ends the
// dialog with 1 once it answers non-zero; the button ends it with 2.
std::int32_t ShowHostWaitDialog(const char* caption, const char* text, const char* button, std::uint32_t tick_ms,
                                ADM_WaitDialogTick tick, void* tick_context) {
  QDialog dlg;
  dlg.setObjectName(QStringLiteral("HostWaitDialog"));
  dlg.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
  auto* layout = new QVBoxLayout(&dlg);
  auto* label = new QLabel(QString::fromUtf8(text ? text : ""), &dlg);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* cancel = new QPushButton(QString::fromUtf8(button ? button : ""), &dlg);
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  QObject::connect(cancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(2); });
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &dlg, [&] {
    if (tick && tick(tick_context)) dlg.done(1);
  });
  if (tick) timer.start(int(tick_ms ? tick_ms : 1000));
  // Without a screen to show it on, it does not open (the caller goes on).
  if (qtvcl::DialogRunner::IsHeadless() && qtvcl::DialogRunner::PendingAnswers() == 0) return -1;
  const int r = qtvcl::DialogRunner::ExecModal(&dlg);
  timer.stop();
  return r == 1 || r == 2 ? r : 2;
}

std::int32_t HostWaitDialog(void*, const char* caption, const char* text, const char* button, std::uint32_t tick_ms,
                            ADM_WaitDialogTick tick, void* tick_context) {
  return OnUiThread(-1, [&] { return ShowHostWaitDialog(caption, text, button, tick_ms, tick, tick_context); });
}

// The report of a failed run-time check, with Abort, Retry and Ignore: ADM_IDABORT, ADM_IDRETRY
// or ADM_IDIGNORE; -1 off the main thread, where no window may be opened.
std::int32_t HostAssertReport(void*, const char* report) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) return -1;
  switch (qtvcl::DialogRunner::MessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Debug subsystem"),
                                          QString::fromUtf8(report ? report : ""),
                                          QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                                          QMessageBox::Ignore)) {
    case QMessageBox::Abort: return ADM_IDABORT;
    case QMessageBox::Retry: return ADM_IDRETRY;
    default: return ADM_IDIGNORE;
  }
}

const ADM_UpdateHostUI kHostUI{nullptr, &HostMessageBox, &HostWaitDialog, &HostAssertReport};

// A failed run-time check of the program's own base layer: shown as the library's are; on other
// threads it is written to the debug output and ignored.
velm::platform::Assert_Answer ShowAssertReport(const char* report, void*) {
  switch (HostAssertReport(nullptr, report)) {
    case ADM_IDABORT: return velm::platform::Assert_Answer::abort;
    case ADM_IDRETRY: return velm::platform::Assert_Answer::retry;
    case ADM_IDIGNORE: return velm::platform::Assert_Answer::ignore;
    default: return velm::platform::default_assert_handler(report, nullptr);
  }
}

}  // namespace

const ADM_UpdateHostUI& HostUpdateUI() { return kHostUI; }

void InstallAssertReport() { velm::platform::set_assert_handler(&ShowAssertReport, nullptr); }

// The main window's calls into the group model and the circuit poller.
void InstallMainFormModels() {
  TMainFormServices& services = MainFormServices();
  services.GroupRole = [] { return GetGroupRole(); };
  services.ResetGroupRoleCache = [] { ResetGroupRoleCache(); };
  services.PollCircuits = [] { TCircuitsStateManager::Poll(); };
  // Before an immediate reboot the update agent waits for the program's word.
  StartupHooks().UpdateUIReady = [] { UA_UpdateUI_Ready(); };
}

// What the shared small dialogs ask of the program: its error box, the UI-test mode, the
// simulator check and the connected system's model name.
void InstallSmallDialogsHost() {
  VelmGrid::TSmallDialogsHost& host = VelmGrid::TSmallDialogsHost::Instance();
  host.ShowError = [](const QString& message) { ShowError(message); };
  host.IsUTCMode = [] { return IsUTCMode(); };
  host.IsSimulator = [] { return Is_Simulator(); };
  host.SystemName = [] { return GetVelmSystemName(); };
}

void InstallDebugSink() {
  // The library ends each line itself.
  SetDebugPrintSink([](const QByteArray& group, int level, const QByteArray& text) {
    QByteArray line = text;
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    CMN_ClientsideDebugPrint(group.constData(), level, line.constData());
  });
}

void RegisterHostUI() { ADM_SetUpdateHostUI(&kHostUI); }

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
  g_splash->imgPicture->repaint();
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

// A system that cannot be used and a file that cannot be created are the program's own to report.
// A library error that escapes a handler is not: it goes to the exception report (a lost link
// never gets here, the delivery hands it to the connection-loss window first).
bool ExpectedExceptionFilter(const std::exception& e) {
  return dynamic_cast<const EVelmBoxConnectionError*>(&e) || dynamic_cast<const EFCreateError*>(&e);
}

void InitEurekaEvents() { MainFormServices().ExpectedException = &ExpectedExceptionFilter; }

void AdminUIFini() {
  try {
    FreeGlobalVariables();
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
    // The name only: a display name would be added to every window's title by the platform, and
    // the main window's caption names the program already.
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(GetProductVersion2());
    QApplication::setQuitOnLastWindowClosed(false);
    qtvcl::DialogRunner::SetHeadless(false);
    InstallDebugSink();
    InstallAssertReport();
    CheckMessageDescriptions();
    SetIdentityWindowParams();
    RegisterHostUI();
    RegisterMainWrapper();
    InstallCentralLists();
    InstallMainFormModels();
    InstallSmallDialogsHost();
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
      InitEurekaEvents();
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
      InitGlobalVariables();
      // An updater that asked the program to close before its main window existed ends it here.
      if (TAdminDLLMessageReciever::Instance().InShutdown()) throw 0;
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
    } catch (const std::exception& e) {
      ShowError(QString::fromLocal8Bit(e.what()));
      rc = 1;
    } catch (int) {
      // the start-up ended early without a message of its own
    }
    (void)exceptionInit;
    mainForm.reset();
    StopInstanceServer();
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
