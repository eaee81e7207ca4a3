// LDAP authentication: the servers' states as the system reports them, the connection test the
// system runs for one server (on a worker thread, so the window stays responsive), and its dialog.
#pragma once

#include "core/MessageDlg.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

inline const QStringList kLDAPSecurityProtocols = {QStringLiteral("Regular"), QStringLiteral("SSL/TLS"),
                                                   QStringLiteral("StartTLS")};
// The index of the name (exact), 0 for none.
int GetSecurityProtocolByString(const QString& name);
// CE_SSL when ssl, else CE_StartTLS when startTLS, else CE_None.
int LDAPEncryptionOf(bool ssl, bool startTLS);

struct TTestConnectionReq {
  QString search_base, default_domain, account_name, account_passwd, host;
  std::int32_t port = 389;
  bool ssl = false, startTLS = false;
  std::int32_t timeout = 30;
};

struct TConnectionResponse {
  bool Success = false;
  QString ErrMessage;
  std::int32_t ErrCode = 0;
  QString AsString() const {
    return Success ? QStringLiteral("Connected") : QStringLiteral("Error [%1]: %2").arg(ErrCode).arg(ErrMessage);
  }
};

struct TConnectStatus {
  QString Host;
  std::uint16_t Port = 0;
  int Encryption = 0;
  TConnectionResponse Response;
  QString FullName() const { return QStringLiteral("%1:%2").arg(Host).arg(Port); }
};
using TConnectStatusArray = std::vector<TConnectStatus>;

// The servers the system uses and their states; a reply whose two lists differ in length gives
// no states. A library error passes on.
TConnectStatusArray GetConnectStatus();
// Asks the system to bind to one server with the account; blocks until it has tried.
TConnectionResponse TestLDAPConnection(const TTestConnectionReq& request);

class TLDAPTestConnectionThread;

// "Test Connection": runs one test on a worker thread and shows its progress and outcome.
class TdlgLDAPTestConnection : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgLDAPTestConnection(const TTestConnectionReq& request, QWidget* parent = nullptr);
  ~TdlgLDAPTestConnection() override;

  QLabel *lblElapsed, *lblConnecting, *lblResult;
  QLineEdit* edElapsed;
  QProgressBar* pbProgress;
  QPushButton *btnCopy, *btnCancel, *btnTryAgain;
  QTimer* tmElapsed;

  bool Connecting() const { return FConnecting; }
  void StartTest();
  void CancelClick();
  int ElapsedSeconds() const { return FElapsed; }

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  friend class TLDAPTestConnectionThread;
  struct TRun;
  void SetConnecting(bool value);
  void ThreadDone(const TConnectionResponse& response);
  TTestConnectionReq FReq;
  bool FConnecting = false;
  int FElapsed = 0;
  std::shared_ptr<TRun> FRun;
};

// "LDAP Advanced Authentication options": the search filter.
class TfrmLDAPAuthAdvanced : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmLDAPAuthAdvanced(QWidget* parent = nullptr);
  QLineEdit* edSearchFilter;
  QPushButton *btnOK, *btnCancel;
};
