// "Credentials": a user name and a password typed twice.
#pragma once

#include "core/MessageDlg.h"

class QLineEdit;
class QPushButton;

class TfrmUserNamePassword : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmUserNamePassword(QWidget* parent = nullptr);
  ~TfrmUserNamePassword() override;
  QLineEdit *edUserName, *edPassword, *edConfirm;
  QPushButton *btOK, *btCancel, *btHelp;

  void SetUserName(const QString& name);
  QString GetUserName() const;
  void SetPassword(const QString& password);
  QString GetPassword() const;
  // False (with the warning shown) while the two passwords differ.
  bool Accept();
};
