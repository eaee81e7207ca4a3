/*
 * Edits one FTP account in a modal dialog. The caller fills the fields with ToUI, runs the dialog,
 * and after acceptance copies them back with FromUI; the account is not changed while the user
 * types. OK closes the dialog only when Verify finds nothing to report. The account keeps host and
 * port in one string, which ToUI splits and FromUI joins again, with port 21 left out.
 */
#include "FTPAccountDialog.h"

#include "common/FormUtils.h"
#include "BackupDefs.h"
#include "common/IPDomainUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmFTPAccounts::TfrmFTPAccounts(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmFTPAccounts"));
  setWindowTitle(QStringLiteral("FTP Account"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  edName = NewNamedEdit(this, "edName");
  edHost = NewNamedEdit(this, "edHost");
  edPath = NewNamedEdit(this, "edPath");
  edUser = NewNamedEdit(this, "edUser");
  edPassword = NewNamedEdit(this, "edPassword", 0, true);
  // Host and path: letters, digits, "-", ".", "/" and "_" only.
  const QRegularExpression plain(QStringLiteral("[A-Za-z0-9\\-./_]*"));
  // The pattern has no colon, so a port cannot be typed into the host field; it belongs in the
  // spin box, and FromUI adds the separator.
  edHost->setValidator(new QRegularExpressionValidator(plain, edHost));
  edPath->setValidator(new QRegularExpressionValidator(plain, edPath));
  sePort = new QSpinBox(this);
  sePort->setObjectName(QStringLiteral("sePort"));
  sePort->setRange(1, 65535);
  sePort->setValue(21);
  cbProtocol = new QComboBox(this);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  // The item data carries the protocol's numeric value. ToUI looks it up and FromUI casts it back,
  // so these numbers must match BackupDefs::Protocol.
  cbProtocol->addItem(QStringLiteral("FTP"), 0);
  cbProtocol->addItem(QStringLiteral("FTPS"), 1);
  cbProtocol->addItem(QStringLiteral("SFTP"), 2);
  cbProtocol->setCurrentIndex(0);
  chbPassiveMode = new QCheckBox(QStringLiteral("Passive mode"), this);
  chbPassiveMode->setObjectName(QStringLiteral("chbPassiveMode"));
  form->addRow(QStringLiteral("Account &Name: "), edName);
  form->addRow(QStringLiteral("&Host: "), edHost);
  form->addRow(QStringLiteral("P&ath:"), edPath);
  form->addRow(QStringLiteral("&User:"), edUser);
  form->addRow(QStringLiteral("Pass&word:"), edPassword);
  form->addRow(QStringLiteral("&Port"), sePort);
  form->addRow(QStringLiteral("P&rotocol:"), cbProtocol);
  form->addRow(QString(), chbPassiveMode);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFTPAccounts::OKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// otherNames must not contain the name of the account being edited, or Verify would report it as a
// duplicate of itself.
void TfrmFTPAccounts::ToUI(BackupDefs::TFTPAccount& account, const QStringList& otherNames) {
  FNames = otherNames;
  edName->setText(account.AccountName);
  edPath->setText(account.Path());
  edUser->setText(account.UserName);
  edPassword->setText(account.Password);
  chbPassiveMode->setChecked(account.PassiveMode);
  // An unknown protocol value gives index -1, an empty choice that Verify rejects.
  cbProtocol->setCurrentIndex(cbProtocol->findData(int(account.Proto)));
  const QStringList parts = account.Host.split(QLatin1Char(':'));
  int port = 21;
  // "backup:2121" gives host "backup" and port 2121. A port that is not a number or lies outside 1
  // to 65535, as in "backup:70000", falls back to 21, as does a host without a port.
  if (parts.size() == 2) {
    bool ok = false;
    const int p = parts[1].toInt(&ok);
    port = ok && p >= 1 && p <= 65535 ? p : 21;
  }
  edHost->setText(account.Host.isEmpty() ? QString() : parts[0]);
  sePort->setValue(port);
}

// Returns the first message to show, or an empty string when the input is acceptable. It also
// changes the form: a blank path becomes "/", before the later checks read it.
QString TfrmFTPAccounts::Verify() {
  if (edPath->text().trimmed().isEmpty()) edPath->setText(QStringLiteral("/"));
  const QString name = edName->text().trimmed();
  if (name.isEmpty()) return QStringLiteral("Account Name could not be empty");
  if (edHost->text().isEmpty()) return QStringLiteral("Host could not be empty");
  QString err;
  if (!IsValidHostName(edHost->text(), err, ipMandatory)) return err;
  QString msg;
  // Names are compared trimmed and without regard to case, so " Main " clashes with "main".
  for (const QString& other : FNames)
    if (other.trimmed().compare(name, Qt::CaseInsensitive) == 0)
      msg = QStringLiteral("Account with name \"%1\" already exists. Please try another one.").arg(name);
  // A missing protocol replaces a duplicate-name message, so the user sees that one first.
  if (cbProtocol->currentIndex() < 0) msg = QStringLiteral("Please specify FTP protocol");
  if (!msg.isEmpty()) return msg;
  // These checks come last and read the fields as typed, untrimmed; the first field with an
  // unsendable text ends the loop.
  const std::pair<const char*, QLineEdit*> fields[] = {
      {"Account Name", edName}, {"Host", edHost}, {"Path", edPath}, {"User", edUser}, {"Password", edPassword}};
  for (const auto& [field, edit] : fields) {
    msg = BackupDefs::UnsendableTextError(QLatin1String(field), edit->text());
    if (!msg.isEmpty()) return msg;
  }
  return msg;
}

// On a problem the dialog stays open with the entries intact.
void TfrmFTPAccounts::OKClick() {
  const QString msg = Verify();
  if (!msg.isEmpty()) {
    VelmMessageDlg(this, windowTitle(), msg, mtWarning, mbOK, 0);
    return;
  }
  accept();
}

// Meant to run after Verify has passed. Without a selected protocol, currentData would convert to
// 0 and silently mean FTP.
void TfrmFTPAccounts::FromUI(BackupDefs::TFTPAccount& account) const {
  account.AccountName = edName->text().trimmed();
  account.Host = edHost->text().trimmed();
  // Port 21 is implied: "backup" with 21 is stored as "backup", with 2121 as "backup:2121", and
  // ToUI reads both back.
  if (sePort->value() != 21) account.Host += QLatin1Char(':') + QString::number(sePort->value());
  account.SetPath(edPath->text().trimmed());
  account.UserName = edUser->text().trimmed();
  // The password is the one text field not trimmed, since spaces at its ends may be part of it.
  account.Password = edPassword->text();
  account.PassiveMode = chbPassiveMode->isChecked();
  account.Proto = BackupDefs::Protocol(cbProtocol->currentData().toInt());
}
