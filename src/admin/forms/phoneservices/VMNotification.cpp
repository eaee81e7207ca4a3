#include "VMNotification.h"
#include "qtvcl/KeyFilter.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"
#include "uilib/queries/QueryExports.h"
#include "utc/UTCWrapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstring>

namespace phs_mail {

constexpr int kRightEmailNotification = 54;  // artEmailNotification

struct TCursorWait {
  TCursorWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TCursorWait() { QApplication::restoreOverrideCursor(); }
};

}  // namespace phs_mail

TfrmVMNotification::TfrmVMNotification(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmVMNotification"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  auto* root = new QVBoxLayout(this);
  cbEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
  cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
  root->addWidget(cbEnabled);
  pnlEMailSettings = new QWidget(this);
  pnlEMailSettings->setObjectName(QStringLiteral("pnlEMailSettings"));
  auto* form = new QFormLayout(pnlEMailSettings);
  edEMail = new QLineEdit(pnlEMailSettings);
  edEMail->setObjectName(QStringLiteral("edEMail"));
  edSMTPAddr = new QLineEdit(pnlEMailSettings);
  edSMTPAddr->setObjectName(QStringLiteral("edSMTPAddr"));
  edSMTPPort = new QLineEdit(QStringLiteral("25"), pnlEMailSettings);
  edSMTPPort->setObjectName(QStringLiteral("edSMTPPort"));
  edSMTPPort->setMaxLength(10);
  // Typed characters other than digits are refused; a pasted text reaches the edit as it is (the
  // port's change handling makes a number of it).
  new qtvcl::KeyFilter(edSMTPPort, [](QChar c, const QLineEdit&) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  cbProtocol = new QComboBox(pnlEMailSettings);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  chkAuth = new QCheckBox(QStringLiteral("SMTP Ser&ver requires authentication"), pnlEMailSettings);
  chkAuth->setObjectName(QStringLiteral("chkAuth"));
  edUserName = new QLineEdit(pnlEMailSettings);
  edUserName->setObjectName(QStringLiteral("edUserName"));
  edPassword = new QLineEdit(pnlEMailSettings);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edAttSize = new QSpinBox(pnlEMailSettings);
  edAttSize->setObjectName(QStringLiteral("edAttSize"));
  edAttSize->setRange(0, 10000000);
  edAttSize->setSuffix(QStringLiteral(" KB"));
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QLatin1String(text), pnlEMailSettings);
    l->setBuddy(buddy);
    return l;
  };
  form->addRow(label("&System E-mail Address", edEMail), edEMail);
  form->addRow(label("SMTP Se&rver Address", edSMTPAddr), edSMTPAddr);
  form->addRow(label("SMTP Port Num&ber", edSMTPPort), edSMTPPort);
  form->addRow(label("Protocol", cbProtocol), cbProtocol);
  cbCodePage = new QComboBox(pnlEMailSettings);
  cbCodePage->setObjectName(QStringLiteral("cbCodePage"));
  form->addRow(label("Co&de Page", cbCodePage), cbCodePage);
  form->setRowVisible(cbCodePage, false);
  form->addRow(chkAuth);
  lblUserName = label("&User Name", edUserName);
  lblPassword = label("&Password", edPassword);
  form->addRow(lblUserName, edUserName);
  form->addRow(lblPassword, edPassword);
  form->addRow(label("&Max Attachment size", edAttSize), edAttSize);
  root->addWidget(pnlEMailSettings);
  root->addStretch(1);

  auto* bottom = new QHBoxLayout;
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btTest = new QPushButton(QStringLiteral("&Test Account Settings"), this);
  btTest->setObjectName(QStringLiteral("btTest"));
  btOK = new QPushButton(QStringLiteral("&Apply"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btOK->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setProperty("cancel", true);  // Escape presses it
  btCancel->setObjectName(QStringLiteral("btCancel"));
  bottom->addWidget(btnHelp);
  bottom->addStretch(1);
  bottom->addWidget(btTest);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  root->addLayout(bottom);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  root->addWidget(StatusBar);

  const std::pair<const char*, int> protocols[] = {
      {"SMTP", 0}, {"SMTP over SSL/TLS", 1}, {"SMTP with STARTTLS", 2}};
  for (const auto& [text, value] : protocols) cbProtocol->addItem(QLatin1String(text), value);

  auto take = [this](auto apply) {
    return [this, apply](auto&&...) {
      if (FReading || !FVMNotification) return;
      apply(*FVMNotification);
      EnableControls();
    };
  };
  using KDB_Settings::TVMNotificationSettings;
  connect(cbEnabled, &QCheckBox::toggled, this, take([this](TVMNotificationSettings& s) { s.enabled = cbEnabled->isChecked(); }));
  connect(edEMail, &QLineEdit::textChanged, this,
          take([this](TVMNotificationSettings& s) { s.email->system_email_address = edEMail->text(); }));
  connect(chkAuth, &QCheckBox::toggled, this, take([this](TVMNotificationSettings& s) { s.email->require_auth = chkAuth->isChecked(); }));
  connect(edAttSize, &QSpinBox::valueChanged, this,
          take([this](TVMNotificationSettings& s) { s.email->max_attach_size = edAttSize->value(); }));
  connect(edUserName, &QLineEdit::textChanged, this, take([this](TVMNotificationSettings& s) { s.email->user_name = edUserName->text(); }));
  connect(edPassword, &QLineEdit::textChanged, this, take([this](TVMNotificationSettings& s) { s.email->password = edPassword->text(); }));
  connect(edSMTPAddr, &QLineEdit::textChanged, this, take([this](TVMNotificationSettings& s) { s.email->smtp_server = edSMTPAddr->text(); }));
  connect(cbProtocol, &QComboBox::activated, this, take([this](TVMNotificationSettings& s) {
            s.email->protocol = KDB_Settings::T_SMTP_Protocol(cbProtocol->currentData().toInt());
          }));
  connect(edSMTPPort, &QLineEdit::textChanged, this, [this](const QString& text) { PortEdited(text); });
  connect(edSMTPPort, &QLineEdit::editingFinished, this, [this] {
    if (FVMNotification) edSMTPPort->setText(QString::number(FVMNotification->email->smtp_port));
  });
  connect(btOK, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btTest, &QPushButton::clicked, this, [this] { TestClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { CancelClick(); });

  setAttribute(Qt::WA_DeleteOnClose);
  resize(460, 400);
  try {
    ReadData();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ApplyRights();
  ReadFormPlacement(this, true);
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmVMNotification::~TfrmVMNotification() {
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  SaveFormPlacement(this);
}

void TfrmVMNotification::ReadData() {
  FVMNotification.reset(KDB_Settings::SettingsModule().Clone_vmnotification());
  if (!FVMNotification || !FVMNotification->email) return;
  const KDB_Settings::TEMailSettings& m = *FVMNotification->email;
  FReading = true;
  cbEnabled->setChecked(FVMNotification->enabled);
  edEMail->setText(m.system_email_address);
  chkAuth->setChecked(m.require_auth);
  edAttSize->setValue(m.max_attach_size);
  edUserName->setText(m.user_name);
  edPassword->setText(m.password);
  edSMTPAddr->setText(m.smtp_server);
  edSMTPPort->setText(QString::number(m.smtp_port));
  const int at = cbProtocol->findData(int(m.protocol));
  cbProtocol->setCurrentIndex(at >= 0 ? at : 0);  // an unknown value shows "SMTP" and stays stored
  FReading = false;
  EnableControls();
}

void TfrmVMNotification::PortEdited(const QString& text) {
  if (FReading || !FVMNotification) return;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (text.isEmpty()) {
    FVMNotification->email->smtp_port = 25;
  } else if (ok && std::llabs(v) <= std::numeric_limits<std::int32_t>::max()) {
    FVMNotification->email->smtp_port = std::int32_t(std::llabs(v));
  } else {
    const QSignalBlocker block(edSMTPPort);
    edSMTPPort->setText(QString::number(FVMNotification->email->smtp_port));
  }
  EnableControls();
}

void TfrmVMNotification::EnableControls() {
  const bool enabled = cbEnabled->isChecked();
  pnlEMailSettings->setEnabled(enabled && FCanEdit);
  const bool auth = enabled && chkAuth->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblUserName, lblPassword, edUserName, edPassword}) w->setEnabled(auth);
  const KDB_Settings::TVMNotificationSettings* stored = KDB_Settings::SettingsModule().vmnotification();
  FIsModified = FVMNotification && stored && !FVMNotification->Equals(*stored);
  btOK->setEnabled(FIsModified && FCanEdit);
  btCancel->setText(FIsModified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmVMNotification::ApplyRights() {
  FCanEdit = HasEditRight(phs_mail::kRightEmailNotification);
  setWindowTitle(GetFormCaption(QStringLiteral("E-mail Notification"), FCanEdit));
  cbEnabled->setEnabled(FCanEdit);
  EnableControls();
}

QString TfrmVMNotification::Validate() const {
  if (!cbEnabled->isChecked()) return QString();
  if (edEMail->text().trimmed().isEmpty()) return QStringLiteral("Please, specify System E-mail address.");
  if (edSMTPAddr->text().trimmed().isEmpty()) return QStringLiteral("Please, specify SMTP server address.");
  QString error;
  if (!IsValidEMail(edEMail->text(), error, emMandatory)) return error;
  if (chkAuth->isChecked() && (edUserName->text().trimmed().isEmpty() || edPassword->text().trimmed().isEmpty()))
    return QStringLiteral("SMTP User Name and Password fields can not be empty.");
  return QString();
}

bool TfrmVMNotification::Apply() {
  if (!FCanEdit || !FVMNotification) return false;
  const QString error = Validate();
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return false;
  }
  KDB_Settings::_TSettingsModule& m = KDB_Settings::SettingsModule();
  try {
    TransactionDescription t = StartTransaction();
    m.QueueForUpdate(t, {FVMNotification.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    return false;
  }
  EnableControls();  // the module now holds the copy's values
  return true;
}

void TfrmVMNotification::CancelClick() {
  if (!FIsModified) {
    close();
    return;
  }
  try {
    ReadData();  // the edits are dropped without a question
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TfrmVMNotification::TestClick() {
  const QString error = Validate();
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return;
  }
  {
    const phs_mail::TCursorWait wait;
    // The request comes from the controls, not from the copy.
    QByteArray address = edSMTPAddr->text().toLocal8Bit();
    QByteArray user = edUserName->text().toLocal8Bit();
    QByteArray password = edPassword->text().toLocal8Bit();
    bool ok = false;
    const int port = edSMTPPort->text().toInt(&ok);
    email_test_request request;
    std::memset(static_cast<void*>(&request), 0, sizeof request);
    request.address = address.data();
    request.port = ok ? port : 25;
    request.needLogin = chkAuth->isChecked();
    request.username = user.data();
    request.password = password.data();
    request.protocol = cbProtocol->currentData().toInt();
    email_session_info info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    QString shown;
    bool failed = true;
    try {
      VM_SMTPConnectionTest(&info, &request);
      if (info.code != ERC_Success) {
        shown = info.errDescr && *info.errDescr ? QString::fromLocal8Bit(info.errDescr)
                                                : QStringLiteral("Unknown connection error!");
      } else {
        failed = false;
        shown = chkAuth->isChecked() ? QStringLiteral("You successfully logged in to the server!")
                                     : QStringLiteral("You successfully connected to the server!");
      }
    } catch (const std::exception& e) {
      shown = QStringLiteral("Error: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    email_session_info_Free(&info);
    password.fill('\0');
    if (failed)
      ShowErrorDlg(shown);
    else
      ShowInfoDlg(shown);
  }
  UpdateStatus();
}

void TfrmVMNotification::UpdateStatus() {
  // A tick posted before a logout and served after it has no system to ask: the status stays.
  if (!Globals().VelmConnected) return;
  email_session_status status;
  std::memset(static_cast<void*>(&status), 0, sizeof status);
  try {
    VM_SMTPConnectionStatus(&status);
  } catch (const EVelmDllException&) {
    email_session_status_Free(&status);
    return;
  }
  const QString text = QStringLiteral("Status: %1").arg(QString::fromLocal8Bit(status.errDescr ? status.errDescr : ""));
  email_session_status_Free(&status);
  StatusBar->showMessage(text);
  StatusBar->setToolTip(text);
}

void TfrmVMNotification::closeEvent(QCloseEvent* e) {
  // Closing through the title bar closes without asking; the close button asks.
  QWidget::closeEvent(e);
}

bool TfrmVMNotification::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  if (msg == VELM_MONITOR_TIMER) {
    if (FTicks % 5 == 0) UpdateStatus();  // the first tick included
    ++FTicks;
  } else if (msg == VELM_ADMIN_RELOGIN) {
    ApplyRights();
  }
  return true;
}

namespace phs_mail {

// The UI-test requests of the window: "Apply", "Close" and its nine fields.
class TUTCVMNotificationWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVMNotificationWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TfrmVMNotification>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVMNotificationWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) {
      // Pressed whenever the window is enabled, also while the button is disabled (nothing
      // changed): the button's handler runs, which checks the right and validates itself.
      if (!F->isEnabled()) return -1;
      F->Apply();
      return 0;
    }
    if (c == QLatin1String("Close")) return SimpleButton(F->btCancel);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    if (QCheckBox* box = Box()) {
      const bool on = P2() == QLatin1String("1");
      box->setChecked(on);
      return box->isEnabled() && box->isChecked() == on;
    }
    QWidget* field = Field();
    return field && SetText(field, P2());
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    if (QCheckBox* box = Box()) return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (QWidget* field = Field()) return GetText(field);
    return TUTCFormWrapper::UTCGet();
  }

private:
  QCheckBox* Box() const {
    const QString n = CmdName();
    if (n == QLatin1String("Enabled")) return F->cbEnabled;
    if (n == QLatin1String("SMTPAuthReq")) return F->chkAuth;
    return nullptr;
  }
  QWidget* Field() const {
    const QString n = CmdName();
    if (n == QLatin1String("Email")) return F->edEMail;
    if (n == QLatin1String("CodePage")) return F->cbCodePage;
    if (n == QLatin1String("Size")) return F->edAttSize;
    if (n == QLatin1String("SMTPAddress")) return F->edSMTPAddr;
    if (n == QLatin1String("SMTPPort")) return F->edSMTPPort;
    if (n == QLatin1String("SMTPAuthName")) return F->edUserName;
    if (n == QLatin1String("SMTPAuthPass")) return F->edPassword;
    return nullptr;
  }
  TfrmVMNotification* F;
};

}  // namespace phs_mail

void RegisterVMNotification() {
  TWindowRegistry::Register(QStringLiteral("TfrmVMNotification"), [](QWidget*) { return new TfrmVMNotification; });
  RegisterFormWrapper(&TfrmVMNotification::staticMetaObject, &phs_mail::TUTCVMNotificationWrapper::Create);
}
