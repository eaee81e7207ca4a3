#include "UserNamePassword.h"

#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include "core/MessageDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUserNamePassword::TfrmUserNamePassword(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmUserNamePassword"));
  setWindowTitle(QStringLiteral("Credentials"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  edUserName = NewNamedEdit(this, "edUserName", 256);
  edPassword = NewNamedEdit(this, "edPassword", 256, true);
  edConfirm = NewNamedEdit(this, "edConfirm", 256, true);
  f->addRow(QStringLiteral("User name"), edUserName);
  f->addRow(QStringLiteral("Password"), edPassword);
  f->addRow(QStringLiteral("Confirm password"), edConfirm);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  b->addStretch(1);
  b->addWidget(btOK);
  b->addWidget(btCancel);
  b->addWidget(btHelp);
  v->addLayout(b);
  // A single border: the dialog keeps the size its contents give it.
  v->setSizeConstraint(QLayout::SetFixedSize);
  connect(btOK, &QPushButton::clicked, this, [this] {
    if (Accept()) accept();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  ReadFormPlacement(this, true);
}

TfrmUserNamePassword::~TfrmUserNamePassword() { SaveFormPlacement(this); }

void TfrmUserNamePassword::SetUserName(const QString& name) { edUserName->setText(name); }
QString TfrmUserNamePassword::GetUserName() const { return edUserName->text(); }
void TfrmUserNamePassword::SetPassword(const QString& password) {
  edPassword->setText(password);
  edConfirm->setText(password);
}
QString TfrmUserNamePassword::GetPassword() const { return edPassword->text(); }

bool TfrmUserNamePassword::Accept() {
  if (edPassword->text() != edConfirm->text()) {
    ShowWarningDlg(QStringLiteral("Password is not equal to the Confirmed password"));
    edPassword->setFocus();
    return false;
  }
  return true;
}
