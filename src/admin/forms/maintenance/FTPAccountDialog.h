// "FTP Account": edits one FTP account of the backup daemon. The password field holds the
// account's password, masked.
#pragma once

#include "core/MessageDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace BackupDefs {
class TFTPAccount;
}

class TfrmFTPAccounts : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TfrmFTPAccounts(QWidget* parent = nullptr);
  void ToUI(BackupDefs::TFTPAccount& account, const QStringList& otherNames);
  void FromUI(BackupDefs::TFTPAccount& account) const;
  // The first failing check's message; empty when the input may be taken.
  QString Verify();

  QLineEdit* edName;
  QLineEdit* edHost;
  QLineEdit* edPath;
  QLineEdit* edUser;
  QLineEdit* edPassword;
  QSpinBox* sePort;
  QComboBox* cbProtocol;
  QCheckBox* chbPassiveMode;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void OKClick();
  QStringList FNames;
};
