#include "forms/cluster/ClusterCommon.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace VelmCluster {

TNewPasswordDlg::TNewPasswordDlg(QWidget* parent, const QString& objectName, const QString& title) : TVelmDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(title);
  auto* f = new QFormLayout(this);
  edNew = new QLineEdit(this);
  edNew->setObjectName(QStringLiteral("meNewPassword"));
  edConfirm = new QLineEdit(this);
  edConfirm->setObjectName(QStringLiteral("meConfirmPassword"));
  for (QLineEdit* e : {edNew, edConfirm}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(32);
  }
  f->addRow(QStringLiteral("New Password"), edNew);
  f->addRow(QStringLiteral("Confirm Password"), edConfirm);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok = b->button(QDialogButtonBox::Ok);
  f->addRow(b);
  connect(b, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto check = [this] { ok->setEnabled(!edNew->text().isEmpty() && edNew->text() == edConfirm->text()); };
  connect(edNew, &QLineEdit::textChanged, this, check);
  connect(edConfirm, &QLineEdit::textChanged, this, check);
  check();
}

QString TNewPasswordDlg::Password() const { return edNew->text(); }

}  // namespace VelmCluster
