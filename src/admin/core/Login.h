// From started to logged in: the command line, the single-instance check, the credential
// hand-over, the silent login and the login dialog.
#pragma once

#include "core/MessageDlg.h"
#include "common/MRUList.h"

#include <QString>

class QComboBox;
namespace VelmGrid {
class THistoryCombo;
}
class QLineEdit;
class QPushButton;
class QCheckBox;
class QWidget;

enum TProblemCause { pc_LogonId = 0, pc_Password = 1, pc_URL = 2 };
enum TLoginStage { stageUserInput = 0, stageConnecting = 1, stageLoggingIn = 2 };

bool FirstLogin();
// Successful logins of this run (read on the user-interface thread).
int LoginCount();
bool Login(const QString& defUsr, const QString& defPwd, const QString& defURL, bool tryDefault);
bool connect_to(const QString& address, bool& versionCompatible);
void disconnect_from_velm();
bool login_user(const QString& user, const QString& password, QString& errorMessage, bool& tryAgain,
                TProblemCause& problemCause);
bool default_connection(const QString& defUsr, const QString& defPwd, const QString& defURL,
                        bool& versionCompatible, bool& recoveryMode);
// After a login: when the system now connected is another one than the one whose data the
// program holds (another address or system type), the configuration modules already loaded are
// read anew from it, the central lists emptied and the cached group role and time difference
// dropped; then every window is told, as after a re-login, so it reloads what it shows. A login
// to the same system again changes nothing, so what windows hold stays valid. login_user calls
// it; true when the data was switched to another system.
bool SwitchSystemDataIfAnother();
// The system whose data the program holds (empty before the first login).
QString LoadedSystemKey();
// Reads the logged-in administrator's profile and rights from the server.
void LoadAdminProfile();
// Starts a further copy for another system, handing the credentials over through the record.
bool StartNewInstance(const QString& address, const QString& userName, const QString& password, int& errorCode);
QStringList MakeCommandLine(const QString& address, const QString& userName, bool newInstance);
// The user name given to the start-up login (registered with the UI-test controller).
QString UTCUserName();
bool RecoveryConfirmed();

class TLoginDlg : public TVelmDialog {
  Q_OBJECT
public:
  explicit TLoginDlg(QWidget* parent = nullptr);
  ~TLoginDlg() override;
  void SetDefaults(const QString& defUsr, const QString& defURL);
  void Save();
  TLoginStage Stage() const { return FStage; }

  VelmGrid::THistoryCombo* cbLogin;
  QLineEdit* ePassword;
  QCheckBox* cbRememberPassword;
  VelmGrid::THistoryCombo* cbURL;
  QPushButton* bOK;
  QPushButton* bCancel;
  QPushButton* bHelp;

private:
  void CheckInterface();
  void Load();
  void bOKClick();
  void bCancelClick();
  bool DoConnectAttempt();
  void DoLoginAttempt();

  QWidget* InfoPanel;
  QWidget* LoginPanel;
  QWidget* PasswordPanel;
  QWidget* URLPanel;
  QWidget* ButtonsPanel;
  TLoginStage FStage = stageUserInput;
  int FAttempts = 0;
  QString FAttemptedUser;
  // Every name and address used, most recent first, without a limit (the combos show fewer).
  TMRUList FLogins;
  TMRUList FURLs;
};

int DoLoginDlg(const QString& userName, const QString& url);

// The "Login History" lists ("name" and "url") of the settings file, most recent first.
QStringList LoadLoginHistory(const QString& prefix);
void SaveLoginHistory(const QString& prefix, const QStringList& items);
// Fills a history combo from a "Login History" list, oldest first, so the newest leads.
void LoadHistoryCombo(VelmGrid::THistoryCombo* combo, const QString& prefix);
