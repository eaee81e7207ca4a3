// The login dialog and the main window, drawn offscreen at a fixed size and font and compared
// with the pictures kept beside this test (a small difference per pixel is allowed). With
// VELM_UPDATE_SCREENS=1 the pictures are written anew.
#include <gtest/gtest.h>

#include "FirstOpen.h"
#include "ScreenPicture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/Globals.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#include "uilib/VelmUILibA.h"
#include "../../sim/SimTestSupport.h"
#include "CoreTestEnvironment.h"

namespace {

constexpr const char* kPassword = "Shot-Test-Pw1";

::testing::Environment* const screen_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

void settle(int ms) { screenpicture::Settle(ms); }

// The window's picture; a top-level window gets a plain title bar with its caption drawn above it
// (offscreen there is no window manager to draw one).
QImage picture(QWidget* w, bool withCaption) {
  const QImage body = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (!withCaption) return body;
  constexpr int kBar = 24;
  QImage out(body.width(), body.height() + kBar, QImage::Format_RGB32);
  out.fill(QColor(0x3c, 0x4a, 0x5c));
  QPainter p(&out);
  p.drawImage(0, kBar, body);
  p.setPen(Qt::white);
  p.setFont(QApplication::font());
  p.drawText(QRect(8, 0, body.width() - 16, kBar), Qt::AlignLeft | Qt::AlignVCenter, w->windowTitle());
  return out;
}

// Compares with the stored picture: a channel may differ by 24, and at most 0.5% of the pixels
// may differ more.
void compare(QWidget* w, const QString& name, bool withCaption = false) {
  settle(300);
  const QImage shot = picture(w, withCaption);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

TEST(Screens, LoginDialog) {
  TLoginDlg dlg;
  dlg.SetDefaults(QStringLiteral("admin"), QStringLiteral("127.0.20.3"));
  dlg.setFixedSize(420, 190);
  dlg.show();
  compare(&dlg, QStringLiteral("login-dialog"));
}

TEST(Screens, MainWindow) {
  Velmsim_Options o;
  o.address = loopback((20u << 8) | 3u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture system(o);
  bool compatible = false;
  ASSERT_TRUE(connect_to(QStringLiteral("127.0.20.3"), compatible));
  QString err;
  bool again = false;
  TProblemCause cause;
  ASSERT_TRUE(login_user(QStringLiteral("admin"), QLatin1String(kPassword), err, again, cause));
  LoadAdminProfile();
  Globals().VelmConnected = true;
  // The system asks for a restart and runs its support connection: both show in the status bar.
  system.sim->control().set_number("reboot_requested", 1);
  system.sim->control().set_number("cs_status:-1", CS_CONNECTED);
  Globals().optTechSupport = QStringLiteral("support.vedavo.example");
  InstallLibrarySystemControllerCalls();
  std::uint32_t tick = 0;
  MainFormServices().TickCount = [&tick] { return tick; };
  TMainForm form;
  form.setFixedSize(1024, 640);
  form.show();
  tick = 5000;
  form.DisplayTimerTick();
  compare(&form, QStringLiteral("main-window"), true);
  MainFormServices() = TMainFormServices();
  SystemControllerCalls() = TSystemControllerCalls();
  Globals().optTechSupport.clear();
  disconnect_from_velm();
}

// The main window logged in to the demonstration system, as scripts/run opens it.
TEST(Screens, MainWindowOnTheDemoSystem) {
  Velmsim_Options o;
  o.address = loopback((200u << 8) | 6u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture system(o);
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);
  bool compatible = false;
  ASSERT_TRUE(connect_to(QStringLiteral("127.0.200.6"), compatible));
  QString err;
  bool again = false;
  TProblemCause cause;
  ASSERT_TRUE(login_user(QStringLiteral("admin"), QLatin1String(kPassword), err, again, cause));
  LoadAdminProfile();
  Globals().VelmConnected = true;
  InstallLibrarySystemControllerCalls();
  TMainForm form;
  form.setFixedSize(1024, 640);
  form.show();
  compare(&form, QStringLiteral("main-window-demo"), true);
  SystemControllerCalls() = TSystemControllerCalls();
  disconnect_from_velm();
}

// The main window as the program opens it the first time (no settings file): its own size, its
// menu, tool bar and status bar whole.
TEST(Screens, MainWindowAtItsFirstOpenSize) {
  Velmsim_Options o;
  o.address = loopback((200u << 8) | 7u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture system(o);
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);
  QFile::remove(FullIniFileName());
  bool compatible = false;
  ASSERT_TRUE(connect_to(QStringLiteral("127.0.200.7"), compatible));
  QString err;
  bool again = false;
  TProblemCause cause;
  ASSERT_TRUE(login_user(QStringLiteral("admin"), QLatin1String(kPassword), err, again, cause));
  LoadAdminProfile();
  Globals().VelmConnected = true;
  InstallLibrarySystemControllerCalls();
  TMainForm form;
  form.show();
  settle(300);
  EXPECT_EQ(form.size(), QSize(1024, 700));
  const QStringList cut = firstopen::CutParts(&form);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
  compare(&form, QStringLiteral("main-window-first-open"), true);
  SystemControllerCalls() = TSystemControllerCalls();
  disconnect_from_velm();
}

}  // namespace
