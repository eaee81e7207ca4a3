/*
 * Connects the program to a system and logs an administrator in, with values from the command
 * line, from a handed-over record or from the login dialog. FirstLogin gathers the values and
 * calls Login, which tries them through default_connection and turns to the dialog when that
 * settles nothing. Both ways call connect_to and then login_user, which works on the link the
 * first one made. They share that link, reached through VelmConnection(), and the variables below,
 * which carry the reason for a failed connection and the recovery choice back to the callers. A
 * successful login also replaces loaded data that belongs to another system.
 */
#include "core/Login.h"

#include "core/ClusterStatus.h"
#include "core/CredentialHandOver.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/MainForm.h"
#include "core/InternMessages.h"
#include "core/StartupHooks.h"
#include "core/VelmGroupsAll.h"
#include "core/SingleInstance.h"
#include "core/SysNotReady.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "common/DebugOutput.h"
#include "common/VelmGraphicRes.h"
#include "common/MRUList.h"
#include "common/VelmIni.h"
#include "grid/HistoryCombos.h"
#include "kdb/KDBUtils.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/DialogRunner.h"

#include "IPC_DBMgr.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// True from the start of each connect_to; only a not-ready window ended without recovery makes it
// false, and then neither recovery nor the general error box follows.
bool g_recoveryConfirmed = true;
QString g_utcUserName;
QString g_loadedSystem;  // the system whose data the program holds
int g_loginCount = 0;     // successful logins of this run
QString g_noTunnel;       // why the last connect_to reached no system from here (the library's text)

void loginLog(int level, const QString& text) { __DP(QStringLiteral("Login"), level, text); }

const QString kNoCommunication = QStringLiteral(
    "Unable to establish communication with the Velm system.\r\n\r\nPlease check network connectivity "
    "and ensure that the Velm system is powered on.");

}  // namespace

QString UTCUserName() { return g_utcUserName; }
bool RecoveryConfirmed() { return g_recoveryConfirmed; }

bool FirstLogin() {
  const QStringList& args = Globals().CommandLine;
  QString url = ParamValue(args, QStringLiteral("u"));
  QString name = ParamValue(args, QStringLiteral("n"));
  QString password;
  if (!ParamValue(args, QStringLiteral("p")).isEmpty())
    loginLog(0, QStringLiteral("A password given on the command line is ignored; hand it over through the record"));
  const QString token = ParamValue(args, QStringLiteral("i"));
  const bool forceNew = ParamFlag(args, QStringLiteral("new"));
  Globals().IgnoreVersion = ParamFlag(args, QStringLiteral("anyversion"));
  // Asked before this copy starts its own instance server, so that only an earlier copy can
  // answer. The `new` flag skips the search; StartNewInstance passes it for a second copy wanted
  // on purpose.
  if (!forceNew && TryToActivatePreviousInstance()) return false;
  // From here on a later copy finds this one, also while it shows its login dialog.
  StartInstanceServer(nullptr);
  const QString key = GetKryptoRegistryKeyName();
  if (token == QLatin1String(kHandOverToken)) {
    QString a, n, p;
    int instance = 0;
    bool utc = false;
    QDateTime stamp;
    if (ReadSUPFromRegistry(key, a, n, instance, utc, stamp, p)) {
      // A record too old is not used for the login: the address and name from the command line
      // stand, and the password stays empty.
      if (HandOverStampIsFresh(stamp)) {
        url = a;
        name = n;
        password = p;
      }
      if (utc) CMN_Enforce_UTC_Mode(instance);
    }
  }
  g_utcUserName = name;
  // Removed before Login, because Login can write a new record under the same key when the
  // versions differ, and that one has to stay.
  RemoveSUPFromRegistry(key);
  return Login(name, password, url, true);
}

namespace {

// After the login: the cluster status of a cluster master reached only through its emergency
// link, then the emergency recovery when it was chosen.
void AfterLogin(bool recoveryMode) {
  if (VelmConnection() && VelmConnection()->IsEmergAndCluster()) VelmShowClusterStatusModal();
  if (recoveryMode) VelmEmergencyRecoveryMode();
}

// The not-ready window; any end but "Emergency Recovery" withdraws the recovery confirmation.
// The emergency connection is freed afterwards.
void ShowSysNotReadyWindow() {
  const QString address = VelmConnection() ? VelmConnection()->Host() : Globals().optVelmBoxIPAddress;
  if (ShowSysNotReadyWindow(address) != mrRetry) g_recoveryConfirmed = false;
  Disconnect();
}

}  // namespace

// `decided` means that the dialog would add nothing. Given values are tried first when tryDefault
// is set and both name and address are there; a plain refusal, such as a wrong password, falls
// through to the dialog. False covers recovery and a version mismatch as well as a cancelled
// dialog.
bool Login(const QString& defUsr, const QString& defPwd, const QString& defURL, bool tryDefault) {
  bool recoveryMode = false;
  bool result = false;
  try {
    bool decided = false;
    if (!defUsr.isEmpty() && !defURL.isEmpty() && tryDefault) {
      bool compatible = true;
      result = default_connection(defUsr, defPwd, defURL, compatible, recoveryMode);
      if (result) {
        decided = true;
      } else if (!compatible) {
        // The versions differ, so another name or password would not help: the values are stored
        // where FirstLogin looks for them, and the dialog is skipped.
        WriteSUPToRegistry(GetKryptoRegistryKeyName(), defURL, defUsr, defPwd);
        decided = true;
      } else if (recoveryMode || (VelmConnection() && VelmConnection()->IsEmergAndCluster())) {
        decided = true;
      }
    }
    if (!decided) {
      int modalRes = DoLoginDlg(defUsr, defURL);
      result = modalRes == mrOk;
      recoveryMode = modalRes == -1;
    }
  } catch (...) {
    AfterLogin(recoveryMode);
    throw;
  }
  AfterLogin(recoveryMode);
  return result;
}

bool default_connection(const QString& defUsr, const QString& defPwd, const QString& defURL,
                        bool& versionCompatible, bool& recoveryMode) {
  bool connected = connect_to(defURL, versionCompatible);
  recoveryMode = false;
  if (!connected) {
    const TConnection* c = VelmConnection();
    // Recovery needs all of these: the library named no tunnel failure, recovery is available, the
    // not-ready window did not withdraw it, the versions match and no emergency connection is left
    // open.
    recoveryMode = g_noTunnel.isEmpty() && IsRecoveryModeAvailable() && g_recoveryConfirmed &&
                   versionCompatible && !(c && c->IsEmergConnection());
    return false;
  }
  QString err;
  bool again = false;
  TProblemCause cause = pc_LogonId;
  bool ok = login_user(defUsr, defPwd, err, again, cause);
  if (!ok) disconnect_from_velm();
  return ok;
}

bool connect_to(const QString& address, bool& versionCompatible) {
  // This and the reason below describe the latest attempt only; left over from an earlier one,
  // they would block recovery or show an old text.
  g_recoveryConfirmed = true;
  g_noTunnel.clear();
  // Until its login reads the administrator's profile, a new connection has the default one: an
  // earlier login's (another system's) never carries over.
  Globals().CurrLogUsrAdminProfile = DefaultAdminProfile();
  bool result = false;
  try {
    Connect(address, Globals().IgnoreVersion);
    TConnection* c = VelmConnection();
    versionCompatible = c->VersionCompatible();
    result = !c->ConnectionBroken() && versionCompatible;
    if (c->IsEmergConnection()) {
      // The answer is false even when the emergency link works, as no normal login is made over
      // it; what follows only decides what happens to the link.
      result = false;
      try {
        CreateEmergencyClusterConnection();
      } catch (const EVelmDllException& e) {
        loginLog(1, QStringLiteral("No cluster connection over the emergency link: ") + e.Message());
      }
      // A cluster master keeps the link, marked for the status window that AfterLogin shows. A
      // system in no cluster, outside UTC mode, gets the not-ready window, which ends in
      // Disconnect, so `c` must not be used after it. In the remaining cases the link just stays
      // open.
      if (Am_I_Cluster_Master())
        c->SetIsEmergAndCluster(true);
      else if (!CMN_Is_UTC_Mode(nullptr) && !Am_I_In_Cluster())
        ShowSysNotReadyWindow();
    }
  } catch (const EVelmNoTunnelError& e) {
    loginLog(0, e.Message());
    g_noTunnel = e.Message();
    // Set so that the failure is not taken for a version mismatch, on which the callers store the
    // login record and skip or close the dialog.
    versionCompatible = true;
    result = false;
  } catch (const EVelmBoxConnectionError& e) {
    loginLog(1, e.Message());
    versionCompatible = true;
    result = false;
  }
  Globals().VelmConnected = result;
  return result;
}

void disconnect_from_velm() {
  Disconnect();
  Globals().VelmConnected = false;
}

bool login_user(const QString& user, const QString& password, QString& errorMessage, bool& tryAgain,
                TProblemCause& problemCause) {
  errorMessage.clear();
  tryAgain = false;
  TVelmGlobals& g = Globals();
  // 0 and -1 mark the profile id as untouched. They have to be set before each call, since an id
  // left from an earlier login would make the tests below blame the password.
  g.CurrLogUsrAdminProfileIdBox = 0;
  g.CurrLogUsrAdminProfileIdDb = -1;
  bool wasConnected = false;
  TConnection* c = VelmConnection();
  bool result = c && c->Login(user, password, g.CurrLogUsrAdminProfileIdBox, g.CurrLogUsrAdminProfileIdDb, wasConnected);
  // The cause is judged from what the call left behind: a changed id points to the password, an
  // unchanged one with wasConnected to the name, and neither to the address. A text is filled in
  // on success as well, so it means something only after a failure.
  if (!(g.CurrLogUsrAdminProfileIdBox == 0 && g.CurrLogUsrAdminProfileIdDb == -1)) {
    errorMessage = QStringLiteral("Login attempt failed. Please try again.");
    problemCause = pc_Password;
  } else if (wasConnected) {
    errorMessage = QStringLiteral("The user name or password you have entered is incorrect");
    problemCause = pc_LogonId;
  } else {
    errorMessage = kNoCommunication;
    problemCause = pc_URL;
  }
  // A link lost during the call marks the connection broken even where the library kept the
  // report to itself: the system was not reached, whatever the profile id holds.
  if (!result && c && c->ConnectionBroken()) {
    errorMessage = kNoCommunication;
    problemCause = pc_URL;
  }
  if (result) {
    ++g_loginCount;
    SwitchSystemDataIfAnother();
  }
  return result;
}

int LoginCount() { return g_loginCount; }

QString LoadedSystemKey() { return g_loadedSystem; }

bool SwitchSystemDataIfAnother() {
  const TConnection* c = VelmConnection();
  if (!c) return false;
  // The numeric address comes first, so one system reached under two names keeps one key. Without
  // it the host name is trimmed and put in lower case: " Box1" with system type 2 gives "box1/2".
  const QString address = c->IP() != 0 ? QString::number(c->IP()) : c->Host().trimmed().toLower();
  const QString key = address + QLatin1Char('/') + QString::number(c->SystemType());
  const bool another = !g_loadedSystem.isEmpty() && g_loadedSystem != key;
  g_loadedSystem = key;
  if (!another) return false;
  loginLog(1, QStringLiteral("Logged in to another system (%1): its data replaces the previous one's").arg(c->Host()));
  // Values taken from the old system go first, then the modules reload, and the windows are told
  // last, so that they do not fetch old data again.
  ResetGroupRoleCache();
  ResetTimeDifference();
  ResetSystemControllerState();  // the simulator flag and the clock read of the previous system
  // The central lists empty and load again on demand; the loaded configuration modules start
  // from new values and read this system's, each posting its change message where it has one.
  ClearGlobalClasses();
  for (const QString& failure : TKDBModulesList::Get().ReloadCreatedAnew())
    loginLog(1, QStringLiteral("Configuration not read from the new system: ") + failure);
  // As after a re-login: dialogs of the previous system close, windows reload what they show.
  NotifyAllForms(VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  NotifyAllForms(VELM_ADMIN_LOGIN, 0, 0);
  return true;
}

void LoadAdminProfile() {
  TLoggedAdminProfile& p = Globals().CurrLogUsrAdminProfile;
  // Cleared first, so a failed read does not leave the previous administrator's rights in place.
  // The id comes from login_user, which has to have succeeded before.
  p = TLoggedAdminProfile();
  try {
    // Read as every administrator profile is: the name as 8-bit text, each listed section.
    TVelmAdminProfile loaded;
    loaded.Velm_GetAdminProfile(DB_ID{std::uint32_t(Globals().CurrLogUsrAdminProfileIdBox), Globals().CurrLogUsrAdminProfileIdDb});
    p.Name = loaded.ProfileName();
    p.BoxId = std::int32_t(loaded.ProfileId().boxID);
    p.DbId = loaded.ProfileId().dbID;
    for (int s = 0; s < kAdminRightsTotal; ++s) p.Rights[std::size_t(s)] = AdminAccessType(loaded.GetRight(s));
    p.Valid = true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// FirstLogin reads these back. For box1, admin and a new instance the list is u=box1, n=admin, the
// i= token and new; the password is not among them and travels in the stored record.
QStringList MakeCommandLine(const QString& address, const QString& userName, bool newInstance) {
  QStringList args;
  if (!address.isEmpty()) args << QStringLiteral("u=") + address;
  if (!userName.isEmpty()) args << QStringLiteral("n=") + userName;
  args << QStringLiteral("i=") + QLatin1String(kHandOverToken);
  if (newInstance) args << QStringLiteral("new");
  return args;
}

bool StartNewInstance(const QString& address, const QString& userName, const QString& password, int& errorCode) {
  errorCode = 0;
  // The record is written before the start, since the new process looks for it early on. Error -1
  // means it could not be written, -2 that the program did not start; in that case it is removed,
  // as no new copy will take it.
  if (!WriteSUPToRegistry(GetKryptoRegistryKeyName(), address, userName, password)) {
    errorCode = -1;
    return false;
  }
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), MakeCommandLine(address, userName, true))) {
    errorCode = -2;
    RemoveSUPFromRegistry(GetKryptoRegistryKeyName());
    return false;
  }
  return true;
}

// ---- the dialog --------------------------------------------------------------------------------

namespace {
constexpr int kLoginHelpContext = 1064;

// The hourglass of a connection or login attempt, set and taken back once per dialog.
void SetWaitCursor(QWidget* dialog, bool on) {
  // Qt stacks override cursors, so each set needs exactly one restore. The property keeps the pair
  // balanced when calls repeat; on a dialog that never set it, it reads as false.
  if (dialog->property("waitCursor").toBool() == on) return;
  dialog->setProperty("waitCursor", on);
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// The dialog's error boxes come with the ordinary pointer.
void ErrorBox(QWidget* dialog, const QString& text) {
  SetWaitCursor(dialog, false);
  ShowErrorDlg(text);
}
}  // namespace

TLoginDlg::TLoginDlg(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("LoginDlg"));
  auto* outer = new QHBoxLayout(this);
  auto* key = new QLabel(this);
  key->setObjectName(QStringLiteral("KeyImage"));
  {
    TVelmPNGImage picture;
    GetInterfaceGraphic(vlig_PasswordKey, picture);
    key->setPixmap(QPixmap::fromImage(picture));
  }
  key->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  outer->addWidget(key);
  InfoPanel = new QWidget(this);
  outer->addWidget(InfoPanel, 1);
  auto* v = new QVBoxLayout(InfoPanel);
  // Builds one labelled row in its own panel, which CheckInterface can then disable by itself. The
  // fields are created without a parent and get the panel here; the layout is returned so the
  // password row can take the check box.
  auto row = [&](QWidget*& panel, const QString& label, QWidget* field) {
    panel = new QWidget(InfoPanel);
    auto* f = new QFormLayout(panel);
    f->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(label, panel);
    l->setBuddy(field);
    l->setMinimumWidth(70);
    field->setParent(panel);
    f->addRow(l, field);
    v->addWidget(panel);
    return f;
  };
  cbLogin = new VelmGrid::THistoryCombo;
  cbLogin->setObjectName(QStringLiteral("cbLogin"));
  row(LoginPanel, QStringLiteral("&Login:"), cbLogin);
  ePassword = new QLineEdit;
  ePassword->setEchoMode(QLineEdit::Password);
  ePassword->setObjectName(QStringLiteral("ePassword"));
  QFormLayout* pf = row(PasswordPanel, QStringLiteral("&Password:"), ePassword);
  cbRememberPassword = new QCheckBox(QStringLiteral("&Remember Password"), PasswordPanel);
  cbRememberPassword->setVisible(false);
  pf->addRow(QString(), cbRememberPassword);
  cbURL = new VelmGrid::THistoryCombo;
  cbURL->setObjectName(QStringLiteral("cbURL"));
  cbURL->setMaxVisibleItems(16);
  row(URLPanel, QStringLiteral("&URL:"), cbURL);
  ButtonsPanel = new QWidget(InfoPanel);
  auto* b = new QHBoxLayout(ButtonsPanel);
  b->setContentsMargins(0, 8, 0, 0);
  b->addStretch(1);
  bOK = new QPushButton(QStringLiteral("OK"), ButtonsPanel);
  bOK->setDefault(true);
  bOK->setObjectName(QStringLiteral("bOK"));
  bCancel = new QPushButton(QStringLiteral("Cancel"), ButtonsPanel);
  bCancel->setProperty("cancel", true);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bHelp = new QPushButton(QStringLiteral("&Help"), ButtonsPanel);
  bHelp->setObjectName(QStringLiteral("bHelp"));
  b->addWidget(bOK);
  b->addWidget(bCancel);
  b->addWidget(bHelp);
  v->addWidget(ButtonsPanel);
  connect(bOK, &QPushButton::clicked, this, &TLoginDlg::bOKClick);
  connect(bCancel, &QPushButton::clicked, this, &TLoginDlg::bCancelClick);
  // The help module answers Help buttons once the main window exists; before it the dialog
  // opens its topic itself.
  setProperty("HelpContext", kLoginHelpContext);
  connect(bHelp, &QPushButton::clicked, this, [] {
    if (!TdmHelp::Instance()) TMainForm::ShowContextHelp(kLoginHelpContext);
  });
  CheckInterface();
  Load();
}

TLoginDlg::~TLoginDlg() {
  SetWaitCursor(this, false);
  TConnection* c = VelmConnection();
  // A leftover emergency link ends with the dialog. One to a cluster master stays, because Login
  // tests it after the dialog is gone and AfterLogin shows the cluster status for it.
  if (c && c->IsEmergConnection() && !c->IsEmergAndCluster()) Disconnect();
}

void TLoginDlg::CheckInterface() {
  InfoPanel->setEnabled(FStage != stageConnecting);
  const bool input = FStage == stageUserInput;
  LoginPanel->setEnabled(input);
  PasswordPanel->setEnabled(input);
  URLPanel->setEnabled(input);
  bOK->setEnabled(input);
  bCancel->setEnabled(FStage != stageConnecting);
  static const char* const stages[] = {"Login", "connecting...", "logging in..."};
  setWindowTitle(QStringLiteral("Velm Administrator %1").arg(QLatin1String(stages[FStage])));
  // Drawn at once, because bOKClick goes on to the connection attempt without returning to the
  // event loop.
  repaint();
}

void TLoginDlg::Load() {
  const qtvcl::IniFile ini(FullIniFileName());
  cbRememberPassword->setChecked(ini.ReadBool(QStringLiteral("RememberPassword"), QStringLiteral("Remember"), false));
  LoadMRUFromIni(FLogins, ini, QStringLiteral("Login History"), QStringLiteral("name"));
  LoadMRUFromIni(FURLs, ini, QStringLiteral("Login History"), QStringLiteral("url"));
  // Added from the last item to the first, so item 0 goes in last.
  for (int i = FLogins.Count() - 1; i >= 0; --i) cbLogin->AddToHistory(FLogins.Item(i));
  for (int i = FURLs.Count() - 1; i >= 0; --i) cbURL->AddToHistory(FURLs.Item(i));
}

void TLoginDlg::Save() {
  SaveLoginHistory(QStringLiteral("name"), FLogins.Strings());
  SaveLoginHistory(QStringLiteral("url"), FURLs.Strings());
  try {
    qtvcl::IniFile(FullIniFileName()).WriteBool(QStringLiteral("RememberPassword"), QStringLiteral("Remember"),
                                                cbRememberPassword->isChecked());
  } catch (const qtvcl::EIniFileException&) {
  }
}

void TLoginDlg::SetDefaults(const QString& defUsr, const QString& defURL) {
  // A given value wins over the first history entry; with neither, the field is empty. A known
  // name moves the focus straight to the password.
  cbLogin->setEditText(!defUsr.isEmpty() ? defUsr : (cbLogin->count() ? cbLogin->itemText(0) : QString()));
  cbURL->setEditText(!defURL.isEmpty() ? defURL : (cbURL->count() ? cbURL->itemText(0) : QString()));
  if (!cbLogin->currentText().isEmpty())
    ePassword->setFocus();
  else
    cbLogin->setFocus();
}

void TLoginDlg::bOKClick() {
  // While a history pop-up is shown, OK only closes it.
  if (cbLogin->IsPopup() || cbURL->IsPopup()) {
    cbLogin->HidePopup();
    cbURL->HidePopup();
    return;
  }
  const QString login = cbLogin->currentText(), url = cbURL->currentText();
  if (login.isEmpty()) {
    ErrorBox(this, QStringLiteral("Please specify the login name"));
    cbLogin->setFocus();
    return;
  }
  if (url.isEmpty()) {
    ErrorBox(this, QStringLiteral("Please specify the URL"));
    cbURL->setFocus();
    return;
  }
  cbLogin->AddToHistory(login);
  cbURL->AddToHistory(url);
  FLogins.Use(login);
  FURLs.Use(url);
  FStage = stageConnecting;
  CheckInterface();
  SetWaitCursor(this, true);
  const bool connected = DoConnectAttempt();
  SetWaitCursor(this, false);
  if (connected) {
    FStage = stageLoggingIn;
    CheckInterface();
    DoLoginAttempt();
  } else if (result() == 0 || isVisible()) {
    // DoConnectAttempt may have closed the dialog through done(); this branch opens the fields
    // again for a dialog still in use.
    FStage = stageUserInput;
    CheckInterface();
    cbURL->setFocus();
  }
}

bool TLoginDlg::DoConnectAttempt() {
  bool compatible = true;
  if (connect_to(cbURL->currentText(), compatible)) return true;
  TConnection* c = VelmConnection();
  if (!g_noTunnel.isEmpty()) {
    // Nothing the system could change: no recovery, the library's reason instead.
    ErrorBox(this, g_noTunnel);
  } else if (compatible && c && c->IsEmergAndCluster()) {
    done(mrCancel);
  } else if (compatible && RecoveryConfirmed() && IsRecoveryModeAvailable()) {
    // Login turns this result into recoveryMode. If recovery was declined in the not-ready window
    // and the versions match, no branch here applies, and the dialog takes input again without a
    // further box.
    done(-1);
  } else if (compatible && RecoveryConfirmed()) {
    ErrorBox(this, kNoCommunication);
  } else if (!compatible) {
    WriteSUPToRegistry(GetKryptoRegistryKeyName(), cbURL->currentText(), cbLogin->currentText(), ePassword->text());
    done(mrCancel);
  }
  return false;
}

void TLoginDlg::DoLoginAttempt() {
  QString err;
  bool again = false;
  TProblemCause cause = pc_LogonId;
  SetWaitCursor(this, true);
  const bool ok = login_user(cbLogin->currentText(), ePassword->text(), err, again, cause);
  SetWaitCursor(this, false);
  if (ok) {
    done(mrOk);
    return;
  }
  // The next OK connects anew, perhaps to another URL, so the link is dropped after each refusal.
  disconnect_from_velm();
  // Failures are counted in a row for one name: the first two return to input, the third closes
  // the dialog with mrCancel. A changed name starts again from 0, and a link lost during the login
  // counts as well.
  if (FAttemptedUser != cbLogin->currentText()) {
    FAttemptedUser = cbLogin->currentText();
    FAttempts = 0;
  }
  if (++FAttempts >= 3) {
    ErrorBox(this, QStringLiteral("Sorry, you exceeded number of attempts to login"));
    done(mrCancel);
    return;
  }
  loginLog(1, QStringLiteral("Login refused: ") + err);
  if (!err.isEmpty()) ErrorBox(this, err);
  FStage = stageUserInput;
  CheckInterface();
  // The cause from login_user picks the field to correct. CheckInterface has to run before this,
  // as a disabled field cannot take the focus.
  if (cause == pc_LogonId) cbLogin->setFocus();
  else if (cause == pc_Password) ePassword->setFocus();
  else cbURL->setFocus();
}

void TLoginDlg::bCancelClick() {
  disconnect_from_velm();
  done(mrCancel);
}

int DoLoginDlg(const QString& userName, const QString& url) {
  TLoginDlg dlg;
  dlg.SetDefaults(userName, url);
  loginLog(1, QStringLiteral("Login dialog shown"));
  int r = qtvcl::DialogRunner::ExecModal(&dlg);
  // Saved whatever the result, so names and URLs entered with OK are kept even if the login
  // failed.
  dlg.Save();
  return r;
}

QStringList LoadLoginHistory(const QString& prefix) {
  TMRUList list;
  LoadMRUFromIni(list, qtvcl::IniFile(FullIniFileName()), QStringLiteral("Login History"), prefix);
  return list.Strings();
}

void LoadHistoryCombo(VelmGrid::THistoryCombo* combo, const QString& prefix) {
  const QStringList items = LoadLoginHistory(prefix);
  for (auto it = items.crbegin(); it != items.crend(); ++it) combo->AddToHistory(*it);
}

void SaveLoginHistory(const QString& prefix, const QStringList& items) {
  TMRUList list;
  // Using the items from last to first makes the first one the most recent, which keeps the order
  // of the list given.
  for (auto it = items.crbegin(); it != items.crend(); ++it) list.Use(*it);
  try {
    qtvcl::IniFile ini(FullIniFileName());
    SaveMRUToIni(list, ini, QStringLiteral("Login History"), prefix);
  } catch (const qtvcl::EIniFileException& e) {
    loginLog(1, QStringLiteral("Login history not saved: ") + QString::fromLocal8Bit(e.what()));
  }
}
