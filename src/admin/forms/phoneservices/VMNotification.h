// The "E-mail Notification" window: the outgoing mail account of variable `vmnotification` of the
// settings module, a test of the account from the system itself, and the e-mail service's
// session status.
#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;

namespace KDB_Settings {
class TVMNotificationSettings;
}

class TfrmVMNotification : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVMNotification(QWidget* parent = nullptr);
  ~TfrmVMNotification() override;

  QCheckBox* cbEnabled;
  QWidget* pnlEMailSettings;
  QLineEdit *edEMail, *edUserName, *edPassword, *edSMTPAddr, *edSMTPPort;
  QLabel *lblUserName, *lblPassword;
  QCheckBox* chkAuth;
  QSpinBox* edAttSize;
  QComboBox* cbProtocol;
  QComboBox* cbCodePage;  // hidden with its label: the code page is not offered
  QPushButton *btnHelp, *btTest, *btOK, *btCancel;
  QStatusBar* StatusBar;

  void ReadData();
  // Validates, then stores; false when nothing was stored.
  bool Apply();
  // Runs the account test from the system and shows its result.
  void TestClick();
  void CancelClick();
  bool Modified() const { return FIsModified; }
  const KDB_Settings::TVMNotificationSettings& Copy() const { return *FVMNotification; }
  // The first failing check's message while "Enabled" is on, else empty.
  QString Validate() const;
  void UpdateStatus();

protected:
  bool event(QEvent* e) override;
  // Closing with unsaved edits asks first.
  void closeEvent(QCloseEvent* e) override;

private:
  void EnableControls();
  void ApplyRights();
  void PortEdited(const QString& text);

  std::unique_ptr<KDB_Settings::TVMNotificationSettings> FVMNotification;
  bool FIsModified = false;
  bool FReading = false;
  bool FCanEdit = true;
  int FTicks = 0;
};

void RegisterVMNotification();
