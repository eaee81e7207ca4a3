#include "ChangeLogin.h"

#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "grid/HistoryCombos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgChangeLogin::TdlgChangeLogin(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgChangeLogin"));
  setWindowTitle(QStringLiteral("Change Login"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbUserName = new VelmGrid::THistoryCombo(this);
  cbUserName->setObjectName(QStringLiteral("cbUserName"));
  cbUserName->SetMaxComboItems(kShownHistory);
  cbUserName->SetMaxHistoryItems(kKeptHistory);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  auto* lUser = new QLabel(QStringLiteral("&User Name:"), this);
  lUser->setBuddy(cbUserName);
  auto* lPassword = new QLabel(QStringLiteral("&Password:"), this);
  lPassword->setBuddy(edPassword);
  form->addRow(lUser, cbUserName);
  form->addRow(lPassword, edPassword);
  root->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  root->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TdlgChangeLogin::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  LoadHistoryCombo(cbUserName, QStringLiteral("name"));
  cbUserName->setEditText(VelmConnection() ? VelmConnection()->LoginName() : QString());
}

void TdlgChangeLogin::btnOKClick() {
  // While the history pop-up or the drop-down is shown, OK only closes it.
  if (cbUserName->IsDroppedDown()) {
    cbUserName->HidePopup();
    cbUserName->hidePopup();
    return;
  }
  const QString user = cbUserName->currentText();
  TConnection* connection = VelmConnection();
  if (connection && user == connection->LoginName()) {
    ShowErrorDlg(QStringLiteral("User %1 is already logged in").arg(user));
    cbUserName->setFocus();
    return;
  }
  TVelmGlobals& g = Globals();
  const QString previousLogin = g.CurrAdminLogin;
  std::int32_t box = 0, db = -1;
  bool wasConnected = false;
  const bool ok = connection && connection->Login(user, edPassword->text(), box, db, wasConnected);
  if (ok) {
    g.CurrLogUsrAdminProfileIdBox = box;
    g.CurrLogUsrAdminProfileIdDb = db;
    LoadAdminProfile();
    cbUserName->AddToHistory(user);
    QStringList history = LoadLoginHistory(QStringLiteral("name"));
    history.removeAll(user);
    history.prepend(user);
    SaveLoginHistory(QStringLiteral("name"), history.mid(0, kKeptHistory));
    accept();
    return;
  }
  // The administrator logged in before stays the current one.
  g.CurrAdminLogin = previousLogin;
  // A link lost during the call marks the connection broken even where the library kept the
  // report to itself.
  if (connection && connection->ConnectionBroken()) wasConnected = false;
  if (!g.CurrLogUsrAdminProfile.Valid) {
    ShowErrorDlg(QStringLiteral("Login attempt failed. Please try again."));
    edPassword->setFocus();
    return;
  }
  ShowErrorDlg(wasConnected ? QStringLiteral("The user name or password you have entered is incorrect")
                            : QStringLiteral("Unable to establish communication with the Velm system.\r\n\r\n"
                                             "Please check network connectivity and ensure that the Velm system is "
                                             "powered on."));
  cbUserName->setFocus();
}

bool TdlgChangeLogin::CreateAndShow(QWidget* owner) {
  TdlgChangeLogin dlg(owner);
  if (dlg.MDISafeShowModal(owner) != QDialog::Accepted) return false;
  NotifyAllForms(VELM_ADMIN_RELOGIN, 0, 0);
  return true;
}
