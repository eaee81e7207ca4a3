// VelmAdmin's core in-process against velmsim: the actions of the main window per administrator
// profile and system model, the login dialog's refusals, the credential hand-over record, the
// message table, the message boxes of the UI-test mode, the error callback and the wrapper
// registry with its modal waiter; the shared time and keypad-digit conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include "ScopedZone.h"
#include "core/ConnectionParams.h"
#include "core/CredentialHandOver.h"
#include "core/GlobalConversions.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "grid/HistoryCombos.h"
#include "grid/IPAddressEditors.h"
#include "grid/VelmSpin.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/UTCResident.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmOptions.h"
#include "core/SharedNames.h"
#include "core/SystemController.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include "core/WindowRegistry.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "IPC_UTC2UI.h"

#include <cstring>
#include "utc/UTCWrapper.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "HelpProbe.h"
#include "CoreTestEnvironment.h"
#include "NoTlsContext.h"

class TProbeDlg : public TVelmDialog {
  Q_OBJECT
 public:
  using TVelmDialog::TVelmDialog;
};

class TfrmUsers : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

// A dialog class derived from a registered one, without a wrapper of its own.
class TProbeDlgEx : public TProbeDlg {
  Q_OBJECT
 public:
  using TProbeDlg::TProbeDlg;
};

namespace {

constexpr const char* kPassword = "Core-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((20u << 8) | 2u);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

QString address() { return QStringLiteral("127.0.20.2"); }

bool login(const QString& user, const QString& password) { return CoreLogin(address(), user, password); }

class Core : public ::testing::Test {
 protected:
  void TearDown() override {
    disconnect_from_velm();
    TWindowRegistry::Clear();
  }
  Sim_Fixture system{options()};
};

// ---- the main window's actions -----------------------------------------------------------------

struct GatingCase {
  const char* profile;  // access digits; empty: every right
  int model;
  const char* action;
  bool allowed;
  bool visible;
};

TEST_F(Core, ActionsFollowTheProfileAndTheModel) {
  const std::string none(80, '0'), view(80, '2');
  std::string usersOnly(80, '0');
  usersOnly[2] = '1';  // users
  usersOnly[23] = '1';  // system settings (modify: the wizard)
  Sim_Login_Store& store = system.sim->login();
  ASSERT_TRUE(store.set_profile(2, "NoRights", none));
  ASSERT_TRUE(store.set_profile(3, "Viewers", view));
  ASSERT_TRUE(store.set_profile(4, "Users", usersOnly));
  ASSERT_TRUE(store.add_admin("none", kPassword, 2));
  ASSERT_TRUE(store.add_admin("viewer", kPassword, 3));
  ASSERT_TRUE(store.add_admin("users", kPassword, 4));

  const GatingCase cases[] = {
      // profile, model, action, allowed by rights and model, visible
      {"admin", 1, "aUsers", true, true},
      {"admin", 1, "aShutDown", true, true},
      {"admin", 1, "aWizard", true, true},
      {"admin", 1, "aClockSource", true, true},        // the system has PCM circuits
      {"admin", 1, "aAdminPassword", false, true},     // only the account "Administrator"
      {"admin", 1, "aCDRLogin", false, true},          // not the default profile
      {"admin", 1, "aVPNEditor", true, true},
      {"admin", 8, "aVPNEditor", false, true},         // not on VelmOwl
      {"admin", 9, "aVPNTunnels", false, true},        // follows the VPN editor
      {"admin", 1, "aCluster", true, true},
      {"admin", 3, "aCluster", true, false},           // no cluster on VelmLark
      {"admin", 0, "aSystemSounds", true, true},
      {"admin", 1, "aSystemSounds", true, false},
      {"admin", 8, "aBRIInterfaces", false, false},
      {"admin", 1, "aSecurityPolicyManager", true, false},  // debug mode only
      {"admin", 1, "aDebugLog", true, false},
      {"admin", 1, "aLDAPLogin", false, false},
      {"admin", 1, "aDHCPstatus", false, true},
      {"admin", 1, "aVelmGroup", true, true},          // modify of the group configuration
      {"admin", 1, "aLeaveGroup", false, true},        // not a member of a group
      {"admin", 1, "aCustomerService", true, true},
      {"viewer", 1, "aCustomerService", false, true},  // modify only
      {"none", 1, "aUsers", false, true},
      {"none", 1, "aWizard", false, true},
      {"none", 1, "aExit", true, true},
      {"none", 1, "aChangeLogin", true, true},
      {"none", 1, "aWindowCascade", true, true},
      {"none", 1, "aHelpAbout", true, true},
      {"none", 1, "aVelmGroup", false, true},
      {"viewer", 1, "aUsers", true, true},
      {"viewer", 1, "aShutDown", false, true},
      {"viewer", 1, "aWizard", false, true},
      {"viewer", 1, "aCluster", false, true},          // view only: a cluster member
      {"viewer", 1, "aBandwidthManagement", true, true},
      {"viewer", 1, "aWebChat", true, true},           // follows operator groups
      {"users", 1, "aUsers", true, true},
      {"users", 1, "aDevices", false, true},
      {"users", 1, "aWizard", true, true},
  };
  int model = -2;
  QString user;
  std::unique_ptr<TMainForm> form;
  for (const GatingCase& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " on model " + std::to_string(c.model) + ": " + c.action);
    if (model != c.model || user != QLatin1String(c.profile)) {
      form.reset();
      disconnect_from_velm();
      ASSERT_TRUE(system.sim->configure("system_type", std::to_string(c.model)));
      ASSERT_TRUE(login(QLatin1String(c.profile), QLatin1String(kPassword)));
      EXPECT_EQ(GetSystemType(), c.model);
      form = std::make_unique<TMainForm>();
      model = c.model;
      user = QLatin1String(c.profile);
    }
    EXPECT_EQ(form->AllowedByRights(QLatin1String(c.action)), c.allowed);
    EXPECT_EQ(form->Action(QLatin1String(c.action))->isVisible(), c.visible);
  }
}

// A system is asked for its version, model and controller state without a connection; the model
// read without a connection comes from there.
TEST_F(Core, ParamsAndModelOfASystemWithoutAConnection) {
  ASSERT_TRUE(system.sim->configure("system_type", "5"));
  TConnectionParams params;
  ASSERT_TRUE(ConnectAndGetParams(address(), params));
  EXPECT_EQ(params.Version, QString::fromLatin1(ADLL_Get_Version()));
  EXPECT_EQ(params.system_type, 5);
  EXPECT_TRUE(params.sc_alive);
  ASSERT_EQ(VelmConnection(), nullptr);
  Globals().optVelmBoxIPAddress = address();
  EXPECT_EQ(GetSystemType(), 5);
  EXPECT_EQ(GetSystemName(GetSystemType()), QStringLiteral("VelmWrenPlus"));
  TConnectionParams none;
  EXPECT_FALSE(ConnectAndGetParams(QStringLiteral("127.0.20.250"), none));  // nothing listens there
  EXPECT_FALSE(none.sc_alive);
}

// A connected, compatible system of the small model is refused and one whose model stays unknown
// is an internal error; either leaves no connection behind, not even the earlier one.
TEST_F(Core, AConnectionRefusesTheSmallModelAndAnUnknownOne) {
  const struct {
    const char* type;
    const char* error;  // the message of the exception
    bool boxError;       // the program's own "system cannot be used" error, else an assertion
  } cases[] = {
      {"2", "The system you are trying to connect is an VelmWren. Please use VelmAdminWren instead of VelmAdmin.", true},
      {"-1", "Assertion failure: the connected system's model is unknown", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(system.sim->configure("system_type", "1"));
    Connect(address(), false);
    ASSERT_NE(VelmConnection(), nullptr);
    ASSERT_TRUE(system.sim->configure("system_type", c.type));
    QString message;
    bool boxError = false;
    try {
      Connect(address(), false);
      ADD_FAILURE() << "the connection was made";
    } catch (const EVelmBoxConnectionError& e) {
      message = e.Message();
      boxError = true;
    } catch (const std::logic_error& e) {
      message = QString::fromLatin1(e.what());
    }
    EXPECT_EQ(message, QLatin1String(c.error));
    EXPECT_EQ(boxError, c.boxError);
    EXPECT_EQ(VelmConnection(), nullptr);
  }
  ASSERT_TRUE(system.sim->configure("system_type", "1"));
}

// Through the console port the support server is out of reach, whatever the rights.
TEST_F(Core, TheSupportServerEntryIsOffThroughTheConsolePort) {
  ASSERT_TRUE(login(QStringLiteral("admin"), QLatin1String(kPassword)));
  TMainForm form;
  EXPECT_TRUE(form.AllowedByRights(QStringLiteral("aCustomerService")));
  // Only the address the program was given changes; the open connection stays on loopback.
  const QString given = Globals().optVelmBoxIPAddress;
  Globals().optVelmBoxIPAddress = QStringLiteral("192.168.1.100");
  ASSERT_TRUE(SC_IsConsolePort());
  form.EnableActions();
  const bool allowed = form.AllowedByRights(QStringLiteral("aCustomerService"));
  Globals().optVelmBoxIPAddress = given;
  EXPECT_FALSE(allowed);
  form.EnableActions();
  EXPECT_TRUE(form.AllowedByRights(QStringLiteral("aCustomerService")));
}

TEST_F(Core, ModelGatesTheMenus) {
  ASSERT_TRUE(login(QStringLiteral("admin"), QLatin1String(kPassword)));
  TMainForm form;
  EXPECT_TRUE(form.Menu(QStringLiteral("C&onfigure"))->menuAction()->isVisible());
  EXPECT_TRUE(form.Menu(QStringLiteral("Auto Attendant"))->menuAction()->isVisible());
  // An unknown model has no feature at all.
  for (int f = 0; f < ModelFeatureCount; ++f) EXPECT_FALSE(ModelHasFeature(TModelFeature(f), -1));
  EXPECT_TRUE(ModelHasFeature(SupportsCleanInstall, 4));
  EXPECT_FALSE(ModelHasFeature(SupportsGroup, 4));
}

TEST_F(Core, AWindowActionIsEnabledOnceItsWindowIsRegistered) {
  ASSERT_TRUE(login(QStringLiteral("admin"), QLatin1String(kPassword)));
  TMainForm form;
  QAction* users = form.Action(QStringLiteral("aUsers"));
  EXPECT_TRUE(form.AllowedByRights(QStringLiteral("aUsers")));
  EXPECT_FALSE(users->isEnabled());
  int made = 0;
  TWindowRegistry::Register(QStringLiteral("TfrmUsers"), [&](QWidget*) {
    ++made;
    return new TfrmUsers;
  });
  form.EnableActions();
  ASSERT_TRUE(users->isEnabled());
  users->trigger();
  users->trigger();  // one window per class
  EXPECT_EQ(made, 1);
}

TEST_F(Core, LoggingInAsAdministratorEnablesThePasswordEntry) {
  ASSERT_TRUE(system.sim->login().add_admin("Administrator", kPassword, 1));
  ASSERT_TRUE(login(QStringLiteral("Administrator"), QLatin1String(kPassword)));
  TMainForm form;
  EXPECT_TRUE(form.AllowedByRights(QStringLiteral("aAdminPassword")));
  EXPECT_FALSE(VelmConnection()->LoginName().isEmpty());
}

// ---- login -------------------------------------------------------------------------------------

TEST_F(Core, LoginDialogStaysOpenOnAWrongPasswordAndClosesAfterTheThirdInARow) {
  TLoginDlg dlg;
  dlg.show();
  dlg.cbURL->setEditText(address());
  dlg.cbLogin->setEditText(QStringLiteral("admin"));
  dlg.ePassword->setText(QStringLiteral("wrong"));
  const int before = SuppressedMessages().size();
  dlg.bOK->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Stage(), stageUserInput);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  // The system answered and declined: try the password again.
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Login attempt failed. Please try again."));
  EXPECT_EQ(dlg.focusWidget(), dlg.ePassword);
  EXPECT_EQ(VelmConnection(), nullptr);  // closed after the refusal
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Velm Administrator Login"));

  // Another name, also the same in other letters, restarts the count; the same name three times
  // in a row closes the dialog.
  dlg.cbLogin->setEditText(QStringLiteral("Admin"));
  dlg.bOK->click();
  dlg.cbLogin->setEditText(QStringLiteral("admin"));
  dlg.bOK->click();
  dlg.bOK->click();
  EXPECT_TRUE(dlg.isVisible());
  dlg.bOK->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(mrCancel));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Sorry, you exceeded number of attempts to login"));
}

// The login history: the drop-down shows the 50 newest names, typing pops up the matching
// ones, and OK with the pop-up shown only closes it.
TEST_F(Core, LoginDialogHistoryDropDownAndPopup) {
  const QStringList before = LoadLoginHistory(QStringLiteral("name"));
  QStringList names;
  for (int i = 0; i < 60; ++i) names << QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0'));
  SaveLoginHistory(QStringLiteral("name"), names);
  {
    TLoginDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.cbLogin->count(), 50);
    EXPECT_EQ(dlg.cbLogin->itemText(0), QStringLiteral("user00"));
    EXPECT_EQ(dlg.cbLogin->Container().Items().size(), 60);
    dlg.cbLogin->setFocus();
    QTest::keyClicks(dlg.cbLogin->lineEdit(), "user5");
    ASSERT_NE(dlg.cbLogin->PopupBox(), nullptr);
    EXPECT_TRUE(dlg.cbLogin->IsPopup());
    EXPECT_EQ(dlg.cbLogin->PopupBox()->ListBox()->count(), 10);
    dlg.bOK->click();
    EXPECT_FALSE(dlg.cbLogin->IsPopup());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Stage(), stageUserInput);
  }
  SaveLoginHistory(QStringLiteral("name"), before);
}

// The address drop-down, opened from the keyboard, lists 16 addresses before it scrolls.
TEST_F(Core, LoginDialogAddressDropDownShowsSixteenRows) {
  const QStringList before = LoadLoginHistory(QStringLiteral("url"));
  QStringList urls;
  for (int i = 1; i <= 30; ++i) urls << QStringLiteral("10.0.0.%1").arg(i);
  SaveLoginHistory(QStringLiteral("url"), urls);
  {
    TLoginDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.cbURL->setFocus();
    QTest::keyClick(dlg.cbURL, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = dlg.cbURL->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(view->viewport()->height() / row, 16);
    EXPECT_NE(view->verticalScrollBar()->maximum(), 0);
    dlg.cbURL->hidePopup();
  }
  SaveLoginHistory(QStringLiteral("url"), before);
}

// The dialog keeps every name it was given, also beyond what its combo keeps (500): a name used
// in it becomes the most recent and nothing older is lost when it is saved.
TEST_F(Core, LoginDialogKeepsTheWholeHistoryWhenItSaves) {
  const QStringList before = LoadLoginHistory(QStringLiteral("name"));
  QStringList names;
  for (int i = 0; i < 600; ++i) names << QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0'));
  SaveLoginHistory(QStringLiteral("name"), names);
  {
    TLoginDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.cbLogin->Container().Items().size(), 500);
    dlg.cbLogin->setEditText(QStringLiteral("user599"));
    dlg.cbURL->setEditText(QStringLiteral("127.0.20.250"));  // nothing listens there
    dlg.bOK->click();
    dlg.Save();
  }
  const QStringList after = LoadLoginHistory(QStringLiteral("name"));
  ASSERT_EQ(after.size(), 600);
  EXPECT_EQ(after.first(), QStringLiteral("user599"));
  EXPECT_EQ(after.at(1), QStringLiteral("user000"));
  EXPECT_EQ(after.last(), QStringLiteral("user598"));
  SaveLoginHistory(QStringLiteral("name"), before);
}

// "&Help" asks for the dialog's topic.
TEST_F(Core, LoginDialogHelpAsksForItsTopic) {
  HelpProbe probe;
  TLoginDlg dlg;
  dlg.show();
  QTest::mouseClick(dlg.bHelp, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.requested, (QList<qintptr>{1064}));
}

TEST_F(Core, LoginDialogLogsInAndReportsAnUnreachableSystem) {
  TLoginDlg dlg;
  dlg.show();
  dlg.cbLogin->setEditText(QStringLiteral("admin"));
  dlg.cbURL->setEditText(QStringLiteral("127.0.20.250"));  // nothing listens there
  dlg.ePassword->setText(QLatin1String(kPassword));
  dlg.bOK->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Unable to establish communication")));
  dlg.cbURL->setEditText(address());
  dlg.bOK->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(mrOk));
  ASSERT_NE(VelmConnection(), nullptr);
  EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("admin"));
  // Both texts went to the histories, most recent first, and the next dialog reads them back.
  EXPECT_EQ(dlg.cbURL->itemText(0), address());
  dlg.Save();
  {
    TLoginDlg again;
    ASSERT_GE(again.cbURL->count(), 2);
    EXPECT_EQ(again.cbURL->itemText(0), address());
    EXPECT_EQ(again.cbURL->itemText(1), QStringLiteral("127.0.20.250"));
    again.SetDefaults(QString(), QString());
    EXPECT_EQ(again.cbLogin->currentText(), QStringLiteral("admin"));
  }
  // Empty fields are refused before any connection.
  TLoginDlg empty;
  empty.show();
  empty.bOK->click();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please specify the login name"));
}

// The library's system-controller calls as the program's start-up installs them (the emergency
// recovery is then available against velmsim); the empty set again afterwards.
struct ProgramSystemControllerCalls {
  ProgramSystemControllerCalls() { InstallLibrarySystemControllerCalls(); }
  ~ProgramSystemControllerCalls() { SystemControllerCalls() = TSystemControllerCalls(); }
};

// A workstation whose TLS library refuses the tunnel's suite: the login dialog's error box shows
// the library's reason instead of the communication error, and the dialog stays for another try
// (no not-ready window, no emergency recovery: the system was fine). With the TLS layer back the
// same dialog logs in.
TEST_F(Core, LoginDialogShowsWhyNoTunnelCanBeMade) {
  ProgramSystemControllerCalls calls;
  Globals().optVelmBoxIPAddress = address();
  ASSERT_TRUE(IsRecoveryModeAvailable());  // on offer: the dialog must not take it
  TLoginDlg dlg;
  dlg.show();
  dlg.cbLogin->setEditText(QStringLiteral("admin"));
  dlg.cbURL->setEditText(address());
  dlg.ePassword->setText(QLatin1String(kPassword));
  {
    NoTlsContext no_tls;
    ASSERT_EQ(no_tls.reason().rfind(kNoSuchSuiteReason, 0), 0u) << no_tls.reason();
    const int before = SuppressedMessages().size();
    dlg.bOK->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Stage(), stageUserInput);
    ASSERT_EQ(SuppressedMessages().size(), before + 1);
    EXPECT_EQ(SuppressedMessages().last(), QString::fromStdString(no_tls.reason()));
    EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Error"));
    EXPECT_EQ(VelmConnection(), nullptr);
    EXPECT_FALSE(Globals().VelmConnected);
  }
  dlg.bOK->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(mrOk));
  ASSERT_NE(VelmConnection(), nullptr);
  EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("admin"));
}

// The start-up's silent login on that workstation fails without a box and without the emergency
// recovery, so the login dialog comes next and tells why.
TEST_F(Core, SilentLoginWithoutATunnelLeavesItToTheDialog) {
  ProgramSystemControllerCalls calls;
  Globals().optVelmBoxIPAddress = address();
  ASSERT_TRUE(IsRecoveryModeAvailable());
  NoTlsContext no_tls;
  ASSERT_FALSE(no_tls.reason().empty());
  const int before = SuppressedMessages().size();
  bool compatible = false, recovery = true;
  EXPECT_FALSE(default_connection(QStringLiteral("admin"), QLatin1String(kPassword), address(), compatible, recovery));
  EXPECT_TRUE(compatible);
  EXPECT_FALSE(recovery);
  EXPECT_EQ(SuppressedMessages().size(), before);
  EXPECT_EQ(VelmConnection(), nullptr);
}

// The dialog's error boxes come with the ordinary pointer: the hourglass of the connection or
// login attempt is gone before the box shows, and none is left behind.
TEST_F(Core, LoginDialogErrorBoxesShowTheOrdinaryPointer) {
  QStringList hourglass;
  SetDebugPrintSink([&](const QByteArray& group, int, const QByteArray& text) {
    if (group == "UTC" && text.contains("Message box answered"))
      hourglass << (QApplication::overrideCursor() ? QStringLiteral("hourglass") : QStringLiteral("pointer"));
  });
  TLoginDlg dlg;
  dlg.show();
  dlg.cbLogin->setEditText(QStringLiteral("admin"));
  dlg.cbURL->setEditText(QStringLiteral("127.0.20.250"));  // nothing listens there
  dlg.ePassword->setText(QLatin1String(kPassword));
  dlg.bOK->click();
  dlg.cbURL->setEditText(address());
  dlg.ePassword->setText(QStringLiteral("wrong"));
  dlg.bOK->click();
  SetDebugPrintSink(nullptr);
  EXPECT_EQ(hourglass, (QStringList{QStringLiteral("pointer"), QStringLiteral("pointer")}));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Login attempt failed. Please try again."));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Core, RefusedLoginTellsTheCauses) {
  bool compatible = false;
  ASSERT_TRUE(connect_to(address(), compatible));
  QString err;
  bool again = true;
  TProblemCause cause = pc_URL;
  // The server answered and declined, for a wrong password as for an unknown name.
  for (const char* user : {"admin", "nobody"}) {
    EXPECT_FALSE(login_user(QLatin1String(user), QStringLiteral("bad"), err, again, cause)) << user;
    EXPECT_FALSE(again);
    EXPECT_EQ(cause, pc_Password) << user;
    EXPECT_EQ(err, QStringLiteral("Login attempt failed. Please try again.")) << user;
    EXPECT_EQ(Globals().CurrLogUsrAdminProfileIdBox, 0);
    EXPECT_EQ(Globals().CurrLogUsrAdminProfileIdDb, -2);
  }
  EXPECT_TRUE(login_user(QStringLiteral("admin"), QLatin1String(kPassword), err, again, cause));
  EXPECT_EQ(Globals().CurrLogUsrAdminProfileIdDb, 1);
}

// ---- credential hand-over ----------------------------------------------------------------------

TEST(CredentialRecord, RoundTripsTextsAndKeepsTheFileOwnerOnly) {
  struct Case {
    QString address, user, password;
  } cases[] = {{QStringLiteral("127.0.0.2"), QStringLiteral("admin"), QStringLiteral("pw")},
               {QStringLiteral("velm.example"), QStringLiteral("Jürgen Ölmann"), QStringLiteral("pässwörd€")},
               {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("")}};
  for (const Case& c : cases) {
    QString a, u, p;
    QDateTime t;
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-30);
    ASSERT_TRUE(DecodeSUP(EncodeSUP(c.address, c.user, c.password, stamp), a, u, t, p));
    EXPECT_EQ(a, c.address);
    EXPECT_EQ(u, c.user);
    EXPECT_EQ(p, c.password);
    EXPECT_EQ(t.toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
  }
  const QString key = PathToKeyName(QStringLiteral("/opt/velm/bin/VelmAdmin"));
  EXPECT_EQ(key, QStringLiteral("_OPT_VELM_BIN_VELMADMIN"));
  ASSERT_TRUE(WriteSUPToRegistry(key, QStringLiteral("10.0.0.1"), QStringLiteral("u"), QStringLiteral("secret")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(HandOverFileName(key)).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile raw(HandOverFileName(key));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().contains("secret"));
  raw.close();
  QString a, u, p;
  int instance = 0;
  bool utc = false;
  QDateTime t;
  ASSERT_TRUE(ReadSUPFromRegistry(key, a, u, instance, utc, t, p));
  EXPECT_EQ(p, QStringLiteral("secret"));
  EXPECT_TRUE(utc);
  EXPECT_EQ(instance, 1);
  // A record others may read is not taken; neither is a damaged one.
  ::chmod(QFile::encodeName(HandOverFileName(key)).constData(), 0644);
  EXPECT_FALSE(ReadSUPFromRegistry(key, a, u, instance, utc, t, p));
  ::chmod(QFile::encodeName(HandOverFileName(key)).constData(), 0600);
  {
    QFile f(HandOverFileName(key));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray d = f.readAll();
    d[d.size() - 1] = char(d[d.size() - 1] ^ 0x5A);
    f.seek(0);
    f.write(d);
  }
  EXPECT_FALSE(ReadSUPFromRegistry(key, a, u, instance, utc, t, p));
  EXPECT_TRUE(RemoveSUPFromRegistry(key));
  EXPECT_FALSE(ReadSUPFromRegistry(key, a, u, instance, utc, t, p));
}

TEST(CredentialRecord, PlainTextOfAWholeNumberOfWordsGetsNoFill) {
  // The record's words are the plain text's bytes less three, whatever its length.
  for (int len = 0; len < 8; ++len) {
    const QString pw(len, QLatin1Char('x'));
    std::vector<std::uint32_t> w = EncodeSUP(QStringLiteral("h"), QStringLiteral("u"), pw);
    EXPECT_GE(w.size(), 1u);
    QString a, u, p;
    QDateTime t;
    ASSERT_TRUE(DecodeSUP(w, a, u, t, p));
    EXPECT_EQ(p, pw);
  }
}

// ---- options ----------------------------------------------------------------------------------

// Keeps the settings file of the other tests and puts it back.
class SettingsFileKept {
 public:
  SettingsFileKept() : had_(QFile::exists(FullIniFileName())) {
    if (QFile f(FullIniFileName()); had_ && f.open(QIODevice::ReadOnly)) bytes_ = f.readAll();
  }
  ~SettingsFileKept() {
    QFile::remove(FullIniFileName());
    if (QFile f(FullIniFileName()); had_ && f.open(QIODevice::WriteOnly)) f.write(bytes_);
    Options() = TVelmOptions();
  }

 private:
  bool had_;
  QByteArray bytes_;
};

TEST(Options, BuiltInWithoutAFileDefaultsForMissingKeysAndWhatIsSavedReadsBack) {
  SettingsFileKept kept;
  QFile::remove(FullIniFileName());
  Options() = TVelmOptions();
  LoadOptionsFromIniFile();
  EXPECT_EQ(Options().optPhoneLookupExtLength, 3);
  EXPECT_TRUE(Options().optUploadLogDir.isEmpty());
  EXPECT_TRUE(Options().optAllowManualURIEditing);
  EXPECT_TRUE(Options().optDeviceURIFormula.startsWith(QStringLiteral("<ID>@")));

  // A file without the keys: the extension length 4 and the documents folder.
  qtvcl::IniFile(FullIniFileName()).WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("1"));
  LoadOptionsFromIniFile();
  EXPECT_EQ(Options().optPhoneLookupExtLength, 4);
  EXPECT_EQ(Options().optUploadLogDir, MyDocumentsPath());
  EXPECT_EQ(Options().optPhoneLookupDIDLength, 7);

  // Everything saved is read back by the next start; the file keeps its other sections.
  TVelmOptions& o = Options();
  o.optShowActualUserPassword = true;
  o.optAllowManualURIEditing = false;
  o.optDeviceURIFormula = QStringLiteral("<ID>@example.org");
  o.optFindUserFieldIndex = 12;
  o.optDisabledIssues = QStringLiteral("3,4");
  o.optPhoneLookupExtLength = 6;
  o.optUploadLogDir = QStringLiteral("/srv/logs");
  o.optStartDebugServer = true;
  o.optDeviceIdPrefixes = {{QStringLiteral("TarnM"), QStringLiteral("TM")}, {QString(), QStringLiteral("lost")}};
  SaveOptionsToIniFile();
  Options() = TVelmOptions();
  LoadOptionsFromIniFile();
  EXPECT_TRUE(o.optShowActualUserPassword);
  EXPECT_FALSE(o.optAllowManualURIEditing);
  EXPECT_EQ(o.optDeviceURIFormula, QStringLiteral("<ID>@example.org"));
  EXPECT_EQ(o.optFindUserFieldIndex, 12);
  EXPECT_EQ(o.optDisabledIssues, QStringLiteral("3,4"));
  EXPECT_EQ(o.optPhoneLookupExtLength, 6);
  EXPECT_EQ(o.optUploadLogDir, QStringLiteral("/srv/logs"));
  EXPECT_TRUE(o.optStartDebugServer);
  ASSERT_EQ(o.optDeviceIdPrefixes.size(), 1u);  // a prefix without a type is not written
  EXPECT_EQ(o.DeviceIdPrefix(QStringLiteral("tarnm")), QStringLiteral("TM"));
  EXPECT_EQ(qtvcl::IniFile(FullIniFileName()).ReadString(QStringLiteral("Other"), QStringLiteral("Key"), QString()),
            QStringLiteral("1"));
}

TEST(Options, KeysOfEarlierVersionsAreReadOnlyWhenTheKeyIsMissing) {
  SettingsFileKept kept;
  QFile::remove(FullIniFileName());
  {
    qtvcl::IniFile ini(FullIniFileName());
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("PhoneLookupExtPattern"), QStringLiteral("15X"));
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("PhoneLookupDIDPattern"), QStringLiteral("555XXXX"));
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("optPhoneLookupDIDPattern"), QString());
    ini.WriteString(QStringLiteral("TfrmDirectory"), QStringLiteral("LastImportMap"), QStringLiteral("/maps/a.map"));
    ini.WriteString(QStringLiteral("TfrmLogFilesUpload"), QStringLiteral("UploadLogDir"), QStringLiteral("/logs"));
  }
  Options() = TVelmOptions();
  LoadOptionsFromIniFile();
  EXPECT_EQ(Options().optPhoneLookupExtPattern, QStringLiteral("15X"));
  EXPECT_TRUE(Options().optPhoneLookupDIDPattern.isEmpty());  // stored empty under the new name
  EXPECT_EQ(Options().optLastImportMap, QStringLiteral("/maps/a.map"));
  EXPECT_EQ(Options().optUploadLogDir, QStringLiteral("/logs"));
  // A changed option is stored under the new name at once.
  SetOption(&TVelmOptions::optLastImportMap, QStringLiteral("/maps/b.map"));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("Options"), QStringLiteral("LastImportMap")), QStringLiteral("/maps/b.map"));
  SetDeviceIdPrefix(QStringLiteral("Polycom"), QStringLiteral("PC"));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("DeviceIdPrefixes"), QStringLiteral("Polycom")), QStringLiteral("PC"));
  EXPECT_EQ(Options().DeviceIdPrefix(QStringLiteral("Polycom")), QStringLiteral("PC"));
}

// The start-up's global set-up reads the profile of the administrator who logged in, then the
// options and the start modes; the login itself leaves the rights as they were.
TEST_F(Core, GlobalSetUpLoadsTheLoggedInAdministratorsProfileAndTheStartModes) {
  SettingsFileKept kept;
  std::string usersOnly(80, '0');
  usersOnly[2] = '1';
  ASSERT_TRUE(system.sim->login().set_profile(4, "Users", usersOnly));
  ASSERT_TRUE(system.sim->login().add_admin("users", kPassword, 4));
  TVelmGlobals& g = Globals();
  g.CurrLogUsrAdminProfile = DefaultAdminProfile();
  const QStringList commandLine = g.CommandLine;
  g.CommandLine = {QStringLiteral("OEM=HALVORN"), QStringLiteral("debug")};
  g.optOEM = oemNative;
  g.optDebugMode = false;

  bool compatible = false;
  ASSERT_TRUE(connect_to(address(), compatible));
  QString err;
  bool again = false;
  TProblemCause cause = pc_URL;
  ASSERT_TRUE(login_user(QStringLiteral("users"), QLatin1String(kPassword), err, again, cause));
  EXPECT_TRUE(g.CurrLogUsrAdminProfile.IsDefault());

  InitGlobalVariables();
  EXPECT_FALSE(g.CurrLogUsrAdminProfile.IsDefault());
  EXPECT_EQ(g.CurrLogUsrAdminProfile.Name, QStringLiteral("Users"));
  EXPECT_TRUE(g.CurrLogUsrAdminProfile.CanModify(2));
  EXPECT_FALSE(g.CurrLogUsrAdminProfile.CanView(3));
  EXPECT_EQ(g.optOEM, oemHalvorn);
  EXPECT_TRUE(g.optDebugMode);
  TMainForm form;
  EXPECT_TRUE(form.AllowedByRights(QStringLiteral("aUsers")));
  EXPECT_FALSE(form.AllowedByRights(QStringLiteral("aDevices")));

  FreeGlobalVariables();
  g.CommandLine = commandLine;
  CheckStartModes();
  g.CurrLogUsrAdminProfile = DefaultAdminProfile();
}

// The logged-in administrator's profile is read as every administrator profile is: its name as
// 8-bit text of the system's code page, and every section the system lists, section 0 too.
TEST_F(Core, TheLoggedInProfileKeepsItsEightBitNameAndEverySection) {
  std::string access(80, '0');
  access[0] = '1';  // art_Undef, modify
  access[5] = '2';  // scripts, view only
  access[79] = '1';
  ASSERT_TRUE(system.sim->login().set_profile(6, "R\xe9seau", access));
  ASSERT_TRUE(system.sim->login().add_admin("net", kPassword, 6));
  TVelmGlobals& g = Globals();
  ASSERT_TRUE(login(QStringLiteral("net"), QLatin1String(kPassword)));  // loads the profile
  EXPECT_EQ(g.CurrLogUsrAdminProfile.Name, QStringLiteral("R\u00e9seau"));
  const struct {
    int section;
    bool view, modify;
  } cases[] = {{0, true, true}, {1, false, false}, {5, true, false}, {79, true, true}, {80, false, false}, {-1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(HasViewRight(c.section), c.view);
    EXPECT_EQ(HasEditRight(c.section), c.modify);
  }
  g.CurrLogUsrAdminProfile = DefaultAdminProfile();
  EXPECT_TRUE(HasEditRight(0));  // before login every section, art_Undef included
}

TEST(Options, ValueOfANameValueListOrTheGivenException) {
  const QStringList lines{QStringLiteral("A=1"), QStringLiteral("Name=x=y"), QStringLiteral("Empty=")};
  EXPECT_EQ(GetValueFromStrings<EVelmUserError>(lines, QStringLiteral("Name")), QStringLiteral("x=y"));
  EXPECT_EQ(GetValueFromStrings<EVelmUserError>(lines, QStringLiteral("Empty")), QString());
  EXPECT_THROW(GetValueFromStrings<EVelmUserError>(lines, QStringLiteral("Missing")), EVelmUserError);
}

// ---- small conversions ------------------------------------------------------------------------

namespace {
QDateTime Wall(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}
}  // namespace

TEST(Conversions, UnixTimeShiftsByTheZoneOffsetInEffectNow) {
  const struct {
    const char* tz;
    std::int64_t unix;
    QDateTime wall;  // expected date and time on the workstation's clock
  } cases[] = {
      {"UTC0", 0, Wall(1970, 1, 1, 0, 0)},
      {"<+0530>-5:30", 0, Wall(1970, 1, 1, 5, 30)},
      {"<-03>3", 0, Wall(1969, 12, 31, 21, 0)},
      {"<-03>3", 1704456000, Wall(2024, 1, 5, 9, 0)},
      {"<+0530>-5:30", 4294967295LL, Wall(2106, 2, 7, 11, 58, 15)},
  };
  for (const auto& c : cases) {
    ScopedZone zone(c.tz);
    const QDateTime local = UnixToLocalTime(c.unix);
    EXPECT_EQ(local.date(), c.wall.date()) << c.tz << ' ' << c.unix;
    EXPECT_EQ(local.time(), c.wall.time()) << c.tz << ' ' << c.unix;
    EXPECT_EQ(local.toSecsSinceEpoch(), c.unix) << c.tz;
    EXPECT_EQ(LocalTimeToUnix(local), c.unix) << c.tz;
    // Any date-time is read by its wall clock, whatever zone it carries.
    EXPECT_EQ(LocalTimeToUnix(QDateTime(c.wall.date(), c.wall.time())), c.unix) << c.tz;
  }
  EXPECT_EQ(LocalTimeToUnix(QDateTime()), 0);
}

TEST(Conversions, ADaylightZoneShiftsEveryDateByTodaysOffset) {
  ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const int now = QDateTime::currentDateTime().offsetFromUtc();
  ASSERT_TRUE(now == 3600 || now == 7200) << now;
  // A winter and a summer date, and 01:30 UTC on the night the clocks go forward: in winter 02:30
  // on the wall clock, an hour the zone skips.
  for (const QDateTime& utc : {Wall(2026, 1, 15, 12, 0), Wall(2026, 7, 15, 12, 0), Wall(2026, 3, 29, 1, 30)}) {
    const QDateTime local = UnixToLocalTime(utc.toSecsSinceEpoch());
    const QDateTime shifted = utc.addSecs(now);
    EXPECT_EQ(local.date(), shifted.date()) << utc.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(local.time(), shifted.time()) << utc.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(LocalTimeToUnix(local), utc.toSecsSinceEpoch());
    EXPECT_EQ(LocalTimeToUnix(QDateTime(shifted.date(), shifted.time())), utc.toSecsSinceEpoch());
  }
}

TEST(Conversions, RepeatingDigitsOfTheKeypadDigits) {
  const struct {
    QString text;
    bool expect;
  } cases[] = {
      {QStringLiteral("1231"), false}, {QStringLiteral("1223"), true},  {QStringLiteral("5005"), true},
      {QStringLiteral("a11"), true},   {QStringLiteral("ab"), true},    {QStringLiteral("AB"), true},
      {QStringLiteral("1-1"), false},  {QStringLiteral("x"), false},    {QString(), false},
      {QStringLiteral("1\u20ac1"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasRepeatingDigits(c.text), c.expect) << c.text.toStdString();
}

TEST(SharedNames, NamesByValueAndNoneOutsideTheTables) {
  EXPECT_EQ(TransportTypeName(0), QStringLiteral("N/A"));
  EXPECT_EQ(TransportTypeName(3), QStringLiteral("TLS"));
  EXPECT_EQ(ProtocolTypeName(3), QStringLiteral("VelmIE"));
  EXPECT_EQ(ProtocolTypeName(4), QStringLiteral("DEBUG"));
  EXPECT_EQ(SystemServiceName(0), QStringLiteral("Operator"));
  EXPECT_EQ(SystemServiceName(10), QStringLiteral("ICC (Integrated Contact Center)"));
  EXPECT_EQ(SystemServiceName(12), QStringLiteral("Outbound Single Instance Campaign"));
  EXPECT_EQ(CallDistributionName(1), QStringLiteral("Group Longest Idle"));
  EXPECT_EQ(CallDistributionName(2), QStringLiteral("Least Busy"));
  for (int out : {-1, 4}) EXPECT_TRUE(TransportTypeName(out).isEmpty()) << out;
  EXPECT_TRUE(ProtocolTypeName(5).isEmpty());
  EXPECT_TRUE(SystemServiceName(13).isEmpty());
  EXPECT_TRUE(CallDistributionName(4).isEmpty());
}

// ---- messages, boxes, errors -------------------------------------------------------------------

TEST(Messages, TableIsOrderedAndFindsEveryEntry) {
  EXPECT_TRUE(CheckMessageDescriptions());
  const TVelmMessageDescr misordered[] = {{2224, "A", 3}, {2230, "B", 3}, {2230, "C", 3}, {2229, "D", 3}};
  EXPECT_EQ(FirstMisorderedMessage(misordered, 2), -1);
  EXPECT_EQ(FirstMisorderedMessage(misordered, 4), 2);  // equal numbers are out of order too
  EXPECT_EQ(FirstMisorderedMessage(misordered + 2, 2), 1);
  for (int i = 0; i < KnownVelmMessageCount(); ++i) EXPECT_EQ(FindMsgDescription(KnownVelmMessage(i).M), i);
  for (std::uint32_t absent : {0u, 2223u, 2226u, 2372u, 34069u, 45113u}) EXPECT_EQ(FindMsgDescription(absent), -1);
  Globals().VelmConnected = false;
  EXPECT_FALSE(CanNotifyMsg(2347));  // configuration change while not connected
  EXPECT_TRUE(CanNotifyMsg(VELM_ADMIN_LOGIN));
  Globals().VelmConnected = true;
  EXPECT_TRUE(CanNotifyMsg(2347));
  Globals().VelmConnected = false;
}

// Every broadcast and the one-window send drop a configuration change while not connected; other
// messages pass.
TEST(Messages, AConfigurationChangeReachesNoWindowWhileNotConnected) {
  const std::uint32_t kConfigurationChange = 2347, kOther = 2372;
  BusProbe probe;
  const int id = 7;
  const struct {
    const char* name;
    std::function<void(std::uint32_t)> notify;
  } ways[] = {
      {"posted to all", [](std::uint32_t m) { NotifyAllForms(m, 0, 0); }},
      {"sent to all", [](std::uint32_t m) { NotifyAllFormsSend(m, 0, 0); }},
      {"sent to all with an id", [&](std::uint32_t m) { NotifyAllFormsWithID(m, 1, &id); }},
      {"sent to one with an id", [&](std::uint32_t m) { NotifyOneFormWithIDPtr(&probe, m, 1, &id); }},
  };
  for (bool connected : {false, true}) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(w.name) + (connected ? ", connected" : ", not connected"));
      Globals().VelmConnected = connected;
      probe.seen.clear();
      w.notify(kConfigurationChange);
      w.notify(kOther);
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(probe.seen.contains(kConfigurationChange), connected);
      EXPECT_TRUE(probe.seen.contains(kOther));
    }
  }
  Globals().VelmConnected = false;
}

TEST(MessageBoxes, TestModeAnswersWithTheFirstFittingButton) {
  struct Case {
    unsigned buttons;
    int answer;
  } cases[] = {{mbYes | mbNo | mbCancel, mrYes}, {mbOK | mbCancel, mrOk}, {mbNo, mrCancel},
               {mbAll | mbNo, mrAll},           {mbYesToAll | mbNo, mrYesToAll}};
  for (const Case& c : cases) EXPECT_EQ(VelmMessageDlg(QStringLiteral("q"), mtConfirmation, c.buttons, 0), c.answer);
  EXPECT_TRUE(DiscardConfirmed());
  // Without a connection the error box is shown (here: answered).
  const int before = SuppressedMessages().size();
  ShowError(QStringLiteral("boom"));
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
}

TEST(MessageBoxes, FormatFormsFormatTheirTextFirst) {
  const struct {
    std::function<int()> show;
    const char* text;
    int answer;
  } cases[] = {
      {[] { return ShowInfoDlgFmt(QStringLiteral("%d of %s"), {3, QStringLiteral("ten")}); }, "3 of ten", mrOk},
      {[] { return ShowErrorDlgFmt(QStringLiteral("%s failed"), {QStringLiteral("Save")}); }, "Save failed", mrOk},
      {[] { return ShowWarningDlgFmt(QStringLiteral("%.3d"), {7}); }, "007", mrOk},
      {[] { return ShowWarningQuestionDlgFmt(QStringLiteral("Delete %s?"), {QStringLiteral("x")}); }, "Delete x?", mrYes},
      {[] { return ShowQuestionDlgFmt(QStringLiteral("%s%%"), {50}, true); }, "50%", mrYes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.show(), c.answer) << c.text;
    EXPECT_EQ(SuppressedMessages().last(), QLatin1String(c.text));
  }
}

TEST(ErrorCallback, ClassesBecomeTheProgramsExceptions) {
  EXPECT_THROW(ExceptionCallback(0, "g", nullptr), EVelmDllException);
  Globals().VelmConnected = true;
  EXPECT_THROW(ExceptionCallback(1, "c", nullptr), ECommunicationError);
  EXPECT_FALSE(Globals().VelmConnected);
  EXPECT_THROW(ExceptionCallback(2, "l", nullptr), EVelmDllLogicalError);
  EXPECT_NO_THROW(ExceptionCallback(3, "x", nullptr));
  EXPECT_TRUE(ConnectionBroken());  // no connection reads as broken
}

// Until an administrator has logged in every right section may be viewed and modified; a loaded
// profile answers by its own access, and one that could not be read allows nothing.
TEST(Rights, EverySectionBeforeLoginThenTheLoadedProfiles) {
  const TVelmGlobals fresh;
  for (int section : {0, 1, 40, kAdminRightsTotal - 1}) {
    EXPECT_TRUE(fresh.CurrLogUsrAdminProfile.CanModify(section)) << section;
    EXPECT_TRUE(fresh.CurrLogUsrAdminProfile.CanView(section)) << section;
  }
  EXPECT_TRUE(fresh.CurrLogUsrAdminProfile.IsDefault());
  TLoggedAdminProfile loaded;
  loaded.Valid = true;
  loaded.Rights[5] = aatView;
  loaded.Rights[6] = aatYes;
  EXPECT_TRUE(loaded.CanView(5));
  EXPECT_FALSE(loaded.CanModify(5));
  EXPECT_TRUE(loaded.CanModify(6));
  EXPECT_FALSE(loaded.CanView(7));
  EXPECT_FALSE(TLoggedAdminProfile().CanView(5));
}

// ---- wrapper registry and modal waiter ---------------------------------------------------------


TEST(Wrappers, RegistryLooksUpExactClassesAndTheWaiterAnswersOnce) {
  // The plain wrapper answers the generic commands.
  std::unique_ptr<TUTCGenericWrapper> plain(WrapperManager()->GetWrapper(qintptr(-1)));
  ASSERT_NE(plain, nullptr);
  TUTCRequest r;
  r.name = "GetWndByClass";
  r.p2 = "TNoSuchWindow";
  plain->SetParams(&r);
  EXPECT_EQ(plain->UTCCommand(), -1);
  EXPECT_EQ(plain->UTCGet(), QStringLiteral("Error!!!"));
  r.name = "NetworkCableUnpluggedEmulation";
  EXPECT_EQ(plain->UTCCommand(), 0);

  // A dialog class without its own wrapper gets none; the main window's class gets its wrapper.
  TVelmDialog dlg;
  EXPECT_EQ(WrapperManager()->GetWrapper(&dlg), nullptr);
  TMainForm form;
  std::unique_ptr<TUTCGenericWrapper> mw(WrapperManager()->GetWrapper(qintptr(0)));
  ASSERT_NE(mw, nullptr);
  TUTCRequest get;
  get.command = utc_get;
  get.name = "FileSize;/nonexistent/file";
  mw->SetParams(&get);
  EXPECT_EQ(mw->UTCGet(), QStringLiteral("-1"));
  QTemporaryDir dir;
  QFile ten(dir.filePath(QStringLiteral("ten.bin")));
  ASSERT_TRUE(ten.open(QIODevice::WriteOnly));
  ten.write("0123456789");
  ten.close();
  get.name = ("FileSize;" + dir.filePath(QStringLiteral("t*.bin"))).toUtf8();
  EXPECT_EQ(mw->UTCGet(), QStringLiteral("10"));
  // "GroupRole" and the cluster questions ask the system: VelmAdminProgramTest asks them there.

  // The modal waiter: armed once, answered with the dialog's handle when it shows, then gone.
  TUTCRequest modal;
  int fired = 0;
  int answer = 0;
  modal.fire = [&](TUTCRequest& q) {
    ++fired;
    answer = q.int_result;
  };
  TUTCGenericWrapper waiting;
  waiting.SetParams(&modal);
  ASSERT_TRUE(SetModalWaiter(QStringLiteral("TProbeDlg"), &waiting));
  EXPECT_THROW(SetModalWaiter(QStringLiteral("TProbeDlg"), &waiting), std::logic_error);  // reaches the error display
  TProbeDlg probe;
  QTimer::singleShot(0, &probe, [&] { probe.done(mrCancel); });
  probe.exec();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(answer, UTCHandles::HandleOf(&probe));
  EXPECT_TRUE(waiting.Fired());
  EXPECT_FALSE(ModalWaiterPending());
  waiting.FireEvent();
  EXPECT_EQ(fired, 1);
  // A waiter whose dialog never came is dropped with its wrapper.
  {
    TUTCGenericWrapper gone;
    ASSERT_TRUE(SetModalWaiter(QStringLiteral("TProbeDlg"), &gone));
  }
  EXPECT_FALSE(ModalWaiterPending());
}

// The value operations on the program's own spin and address edits, as a request reaches them:
// the edit shows the value, reads it back, and a text that is no number raises the conversion
// error that the dispatcher hands to the error display.
TEST(Wrappers, SpinAndAddressEditsTakeAndGiveTheirValues) {
  VelmGrid::TVelmSpinEdit spin;
  spin.SetMinMax(0, 500);
  EXPECT_TRUE(TUTCGenericWrapper::SetText(&spin, QStringLiteral("42")));
  EXPECT_EQ(spin.GetValue(), 42);
  EXPECT_EQ(TUTCGenericWrapper::GetText(&spin), QStringLiteral("42"));
  EXPECT_THROW(TUTCGenericWrapper::SetText(&spin, QStringLiteral("forty")), std::invalid_argument);
  EXPECT_EQ(spin.GetValue(), 42);
  VelmGrid::TIPAddressEdit edit;
  EXPECT_TRUE(TUTCGenericWrapper::SetText(&edit, QStringLiteral("192.168.7.9")));
  EXPECT_EQ(TUTCGenericWrapper::GetText(&edit), QStringLiteral("192.168.7.9"));
}

// "CancelButton" presses a dialog's Cancel; a window is found by its own class name only.
TEST(Wrappers, CancelButtonAndWindowsByTheirOwnClass) {
  TProbeDlg probe;
  auto* ok = new QPushButton(QStringLiteral("OK"), &probe);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), &probe);
  bool cancelled = false;
  QObject::connect(cancel, &QPushButton::clicked, [&] { cancelled = true; });
  const TUTCWrapperFactory factory = [](QWidget* c) { return new TUTCFormWrapper(c); };
  RegisterFormWrapper(&TProbeDlg::staticMetaObject, factory);
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(&probe));
  ASSERT_NE(w, nullptr);
  TUTCRequest r;
  r.name = "CancelButton";
  w->SetParams(&r);
  EXPECT_EQ(w->UTCCommand(), 0);
  EXPECT_TRUE(cancelled);
  probe.show();
  EXPECT_GT(TUTCGenericWrapper::FindWindowByClassName(QStringLiteral("tprobedlg")), 0);
  EXPECT_EQ(TUTCGenericWrapper::FindWindowByClassName(QStringLiteral("TUTCDialog")), -1);  // only a base of it
  EXPECT_EQ(TUTCGenericWrapper::FindWindow(&TProbeDlg::staticMetaObject), UTCHandles::HandleOf(&probe));
  EXPECT_TRUE(UnregisterFormWrapper(&TProbeDlg::staticMetaObject, factory));
}

// The first wrapper registered for a class is the one a request gets; a class derived from a
// registered one gets none. "DefaultButton" presses the enabled default button and answers -1,
// pressing nothing, while it is disabled.
TEST(Wrappers, FirstRegistrationWinsAndTheDefaultButtonIsPressedOnlyWhenEnabled) {
  struct TFirst : TUTCFormWrapper {
    using TUTCFormWrapper::TUTCFormWrapper;
    QString UTCGet() override { return QStringLiteral("first"); }
  };
  struct TSecond : TUTCFormWrapper {
    using TUTCFormWrapper::TUTCFormWrapper;
    QString UTCGet() override { return QStringLiteral("second"); }
  };
  const TUTCWrapperFactory first = [](QWidget* c) -> TUTCFormWrapper* { return new TFirst(c); };
  const TUTCWrapperFactory second = [](QWidget* c) -> TUTCFormWrapper* { return new TSecond(c); };
  RegisterFormWrapper(&TProbeDlg::staticMetaObject, first);
  RegisterFormWrapper(&TProbeDlg::staticMetaObject, second);
  TProbeDlg probe;
  TProbeDlgEx derived;
  EXPECT_EQ(WrapperManager()->GetWrapper(&derived), nullptr);
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(&probe));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->UTCGet(), QStringLiteral("first"));

  auto* ok = new QPushButton(QStringLiteral("OK"), &probe);
  ok->setDefault(true);
  int pressed = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
  TUTCRequest r;
  r.name = "DefaultButton";
  w->SetParams(&r);
  EXPECT_EQ(w->UTCCommand(), 0);
  EXPECT_EQ(pressed, 1);
  ok->setEnabled(false);
  EXPECT_EQ(w->UTCCommand(), -1);
  EXPECT_EQ(pressed, 1);
  w.reset();
  EXPECT_TRUE(UnregisterFormWrapper(&TProbeDlg::staticMetaObject, first));
  EXPECT_EQ(WrapperManager()->GetWrapper(&probe), nullptr);  // the second was never registered
}

// A form's wrapper refuses a control that is no form with a clear error, which a request reaches
// through the error display (the requester is released); a frame's wrapper keeps the frame apart,
// so that the form commands do not close a frame inside its window.
TEST(Wrappers, AFormWrapperRefusesWhatIsNoForm) {
  TProbeDlg window;
  auto* frame = new QFrame(&window);
  EXPECT_THROW(TUTCFormWrapper{frame}, EUTCInvalidCast);
  try {
    TUTCFormWrapper w(frame);
  } catch (const EUTCInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast: QFrame is not a form");
  }
  EXPECT_THROW(UTCCast<TMainForm>(&window), EUTCInvalidCast);
  EXPECT_NO_THROW(TUTCFormWrapper{&window});

  const TUTCWrapperFactory misregistered = [](QWidget* c) { return new TUTCFormWrapper(c); };
  RegisterFormWrapper(&QFrame::staticMetaObject, misregistered);
  const int handle = UTCHandles::HandleOf(frame);
  std::string name = "Close";
  IPC_UTC2UI::cparm params{};
  params.wid = handle;
  params.name = name.data();
  unsigned char data[269] = {};  // the library's answer record: command 0, event 0, results
  const int before = SuppressedMessages().size();
  ParseUTCMessage(data, &params);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Invalid class typecast: QFrame is not a form"));
  EXPECT_TRUE(UnregisterFormWrapper(&QFrame::staticMetaObject, misregistered));

  struct TFrameProbeWrapper : TUTCFormWrapper {
    explicit TFrameProbeWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  };
  window.show();
  TFrameProbeWrapper frameWrapper(frame);
  TUTCRequest r;
  r.name = "Close";
  frameWrapper.SetParams(&r);
  EXPECT_EQ(frameWrapper.UTCCommand(), -1);
  EXPECT_TRUE(frame->isVisible());
}

// A text answer longer than the library's record holds is cut to its first 255 bytes and a zero;
// a request without a wrapper is released with nothing written.
TEST(Wrappers, ALongTextAnswerKeepsItsFirst255Bytes) {
  struct TLongAnswer : TUTCFormWrapper {
    using TUTCFormWrapper::TUTCFormWrapper;
    QString UTCGet() override { return QString(300, QLatin1Char('x')); }
  };
  const TUTCWrapperFactory longAnswer = [](QWidget* c) -> TUTCFormWrapper* { return new TLongAnswer(c); };
  RegisterFormWrapper(&TProbeDlgEx::staticMetaObject, longAnswer);
  TProbeDlgEx window;
  std::string name = "Anything";
  IPC_UTC2UI::cparm params{};
  params.wid = UTCHandles::HandleOf(&window);
  params.name = name.data();
  unsigned char data[269];
  std::memset(data, 'y', sizeof data);
  const std::int32_t get = 2;  // utc_get
  std::memcpy(data, &get, sizeof get);
  std::memset(data + 4, 0, 4);  // no event
  ParseUTCMessage(data, &params);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 13)), std::string(255, 'x'));
  EXPECT_EQ(data[13 + 255], 0);
  EXPECT_TRUE(UnregisterFormWrapper(&TProbeDlgEx::staticMetaObject, longAnswer));

  std::memset(data + 13, 'y', 256);
  ParseUTCMessage(data, &params);
  EXPECT_EQ(data[13], 'y');
}

}  // namespace

#include "AdminCoreTest.moc"
