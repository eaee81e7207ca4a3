// The mail-server connector's windows: the login dialog, the communicator window that watches and
// drives the connector, and the connection-parameters dialog.
#pragma once

#include <QWidget>

#include "core/MessageDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace VelmGrid {
class TVelmSpinEdit;
}
namespace VelmGrid {
class TCustomVelmIPAddress;
}

namespace KDB_Settings {
class TMSExchangeSettings;
}

// The password of the connector's login, kept sealed in this computer's settings (per system),
// never on the system and never in the clear.
QString ExchangeSavedPassword();
void SetExchangeSavedPassword(const QString& password);  // "" removes it

class TdlgExchangeLogin : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgExchangeLogin(QWidget* parent = nullptr);
  ~TdlgExchangeLogin() override;

  QLabel* lblNoConnector = nullptr;
  QCheckBox* chbEnable = nullptr;
  QWidget* pnlLogin = nullptr;
  VelmGrid::TCustomVelmIPAddress* velmipHost = nullptr;
  QLineEdit *edUser = nullptr, *edDomain = nullptr, *edPassword = nullptr;
  QCheckBox* chbSaveLoginInfo = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

  bool LoginInProgress() const { return bLogingProgress; }
  void OKClick();
  // One tick of the main window's timer: finishes a login under way.
  void Tick();

protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

private:
  bool StoreSettings(bool all);
  bool bLogingProgress = false;
  bool FCursor = false;
};

class TftmExchangeCommunicator : public QWidget {
  Q_OBJECT
public:
  explicit TftmExchangeCommunicator(QWidget* parent = nullptr);

  QLabel *lblHost = nullptr, *lblVersion = nullptr, *lblServerName = nullptr, *lblStartupMode = nullptr;
  QPlainTextEdit* nStatus = nullptr;
  QPushButton *btnConfigure = nullptr, *btnStartStop = nullptr, *btnUpgrade = nullptr, *btnCancel = nullptr,
              *btnHelp = nullptr;

  bool ConnLost() const { return FConnLost; }
  void ShowAllData();
  void ShowDynamicData();
  void Tick();
  void StartStopClick();
  void ConfigureClick();
  void UpgradeClick();
  // The upgrade binary: "../kqdist/velmmailconnector" beside the program's folder.
  static QString UpgradeBinaryPath();

protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

private:
  void ShowPermanentData();
  void UpdateUpgradeButton();
  void SetConnLost(bool lost);
  void LoginAgain();
  bool FConnLost = false;
};

class TdlgExchangeParams : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgExchangeParams(QWidget* parent = nullptr);

  QLineEdit *edServer = nullptr, *edMailbox = nullptr;
  VelmGrid::TVelmSpinEdit* velmsePort = nullptr;
  QCheckBox* chbAutoStart = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

  void OKClick();

protected:
  void showEvent(QShowEvent* e) override;
};

// The main window's "&MS Exchange Configuration": the open communicator window comes to the
// front; else the login dialog, and the communicator window when it ends with OK (null otherwise).
QWidget* OpenExchangeConfiguration(QWidget* owner);
