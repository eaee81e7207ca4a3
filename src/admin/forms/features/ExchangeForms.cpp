#include "ExchangeForms.h"
#include "grid/VelmSpin.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ExchangeConnector.h"
#include "common/FileVersionInfo.h"
#include "common/Tools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CDRSecret.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "grid/VelmIPAddress.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

namespace exchangeforms {
constexpr int kRightMSExchange = 55;  // artMSExchange
QString Section() { return QStringLiteral("exchange-") + Globals().optVelmBoxIPAddress; }
bool HasRight() { return Globals().CurrLogUsrAdminProfile.CanModify(kRightMSExchange); }
QString Dotted(std::int32_t host) {
  TIPAddress a;
  a.SetIPAddress(TIPAddress::IPv4ToIPAddressRec(quint32(host)));
  return a.GetAsAnsiString();
}
// "Help": bound to the window's help topic by the help module when it is shown.
QPushButton* HelpButton(QWidget* parent) {
  auto* b = new QPushButton(QStringLiteral("Help"), parent);
  b->setObjectName(QStringLiteral("btnHelp"));
  return b;
}
bool IsTick(QEvent* e) {
  return e->type() == qtvcl::BusMessageEvent::EventType() &&
         static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER;
}
// Stores the copy in one configuration transaction; false (the error shown) when refused.
bool StoreExchange(KDB_Settings::TMSExchangeSettings* copy) {
  try {
    TransactionDescription t = StartTransaction();
    try {
      KDB_Settings::SettingsModule().QueueForUpdate(t, {copy});
    } catch (const EVelmDllException&) {
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}
}  // namespace exchangeforms

QString ExchangeSavedPassword() {
  qtvcl::IniFile ini(FullIniFileName());
  const QString sealed = ini.ReadString(exchangeforms::Section(), QStringLiteral("password"), QString());
  if (sealed.isEmpty()) return QString();
  return OpenSecret(sealed).value_or(QString());
}

void SetExchangeSavedPassword(const QString& password) {
  qtvcl::IniFile ini(FullIniFileName());
  if (password.isEmpty())
    ini.DeleteKey(exchangeforms::Section(), QStringLiteral("password"));
  else
    ini.WriteString(exchangeforms::Section(), QStringLiteral("password"), SealSecret(password));
}

// ---- login dialog ------------------------------------------------------------------------------

TdlgExchangeLogin::TdlgExchangeLogin(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgExchangeLogin"));
  const bool right = exchangeforms::HasRight();
  setWindowTitle(GetFormCaption(QStringLiteral("Exchange Login"), right));
  lblNoConnector = new QLabel(TExchangeConnector::NotInstalledText(), this);
  lblNoConnector->setStyleSheet(QStringLiteral("color: red"));
  lblNoConnector->setWordWrap(true);
  chbEnable = new QCheckBox(QStringLiteral("Enable Exchange Communicator"), this);
  chbEnable->setChecked(true);
  pnlLogin = new QWidget(this);
  velmipHost = new VelmGrid::TCustomVelmIPAddress(pnlLogin);
  edUser = new QLineEdit(pnlLogin);
  edDomain = new QLineEdit(pnlLogin);
  edPassword = new QLineEdit(pnlLogin);
  edPassword->setEchoMode(QLineEdit::Password);
  for (QLineEdit* e : {edUser, edDomain, edPassword}) e->setMaxLength(127);
  chbSaveLoginInfo = new QCheckBox(QStringLiteral("Save login info"), pnlLogin);
  auto* form = new QFormLayout(pnlLogin);
  form->addRow(QStringLiteral("Host"), velmipHost);
  form->addRow(QStringLiteral("User"), edUser);
  form->addRow(QStringLiteral("Domain"), edDomain);
  form->addRow(QStringLiteral("Password"), edPassword);
  form->addRow(chbSaveLoginInfo);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnHelp = exchangeforms::HelpButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* main = new QVBoxLayout(this);
  main->addWidget(lblNoConnector);
  main->addWidget(chbEnable);
  main->addWidget(pnlLogin);
  main->addLayout(buttons);

  const KDB_Settings::TMSExchangeSettings* s = KDB_Settings::SettingsModule().exchange();
  const bool enabled = s && s->enabled;
  chbSaveLoginInfo->setChecked(s && s->save_login_info);
  chbEnable->setChecked(enabled);
  chbEnable->setEnabled(right);
  EnableWinControl(pnlLogin, enabled && right);
  if (s) velmipHost->SetIPv4(quint32(s->host));
  if (s && s->save_login_info) {
    edUser->setText(s->login);
    edDomain->setText(s->domain);
    edPassword->setText(ExchangeSavedPassword());
  }
  const bool installed = TExchangeConnector::Installed();
  lblNoConnector->setVisible(!installed);
  btnOK->setEnabled(right && installed);
  connect(chbEnable, &QCheckBox::clicked, this, [this](bool on) { EnableWinControl(pnlLogin, on); });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  qtvcl::MessageBus::RegisterWindow(this);
}

TdlgExchangeLogin::~TdlgExchangeLogin() {
  if (FCursor) QGuiApplication::restoreOverrideCursor();
}

void TdlgExchangeLogin::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  if (velmipHost->IPv4() != 0 && !edUser->text().isEmpty() && chbEnable->isChecked()) edPassword->setFocus();
}

bool TdlgExchangeLogin::StoreSettings(bool all) {
  std::unique_ptr<KDB_Settings::TMSExchangeSettings> copy(KDB_Settings::SettingsModule().Clone_exchange());
  if (!copy) return false;
  copy->enabled = chbEnable->isChecked();
  if (all) {
    copy->save_login_info = chbSaveLoginInfo->isChecked();
    copy->host = std::int32_t(velmipHost->IPv4());
    // The password never goes to the system; the login names stay only when asked to.
    copy->password.clear();
    copy->login = copy->save_login_info ? edUser->text() : QString();
    copy->domain = copy->save_login_info ? edDomain->text() : QString();
  }
  if (!exchangeforms::StoreExchange(copy.get())) return false;
  if (all) SetExchangeSavedPassword(chbSaveLoginInfo->isChecked() ? edPassword->text() : QString());
  return true;
}

void TdlgExchangeLogin::OKClick() {
  if (!exchangeforms::HasRight() || bLogingProgress) return;
  if (!chbEnable->isChecked()) {
    StoreSettings(false);
    reject();
    return;
  }
  IExchangeConnector* c = TExchangeConnector::Get();
  if (!c) {
    ShowErrorDlg(TExchangeConnector::NotInstalledText());
    return;
  }
  try {
    c->Disconnect();
    c->LoginAsync(velmipHost->Text(), edDomain->text() + QLatin1Char('\\') + edUser->text(), edPassword->text());
    bLogingProgress = true;
    if (!FCursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FCursor = true;
  } catch (const EExchangeConnectorError& e) {
    ShowErrorDlg(QStringLiteral("Login failed: ") + e.Message());
  }
}

void TdlgExchangeLogin::Tick() {
  if (!bLogingProgress) return;
  IExchangeConnector* c = TExchangeConnector::Get();
  try {
    if (!c || c->ObjectState() != 2) return;
    bLogingProgress = false;
    if (FCursor) QGuiApplication::restoreOverrideCursor();
    FCursor = false;
    if (StoreSettings(true)) accept();
  } catch (const EExchangeConnectorError& e) {
    bLogingProgress = false;
    if (FCursor) QGuiApplication::restoreOverrideCursor();
    FCursor = false;
    ShowErrorDlg(QStringLiteral("Login failed: ") + e.Message());
  }
}

bool TdlgExchangeLogin::event(QEvent* e) {
  if (exchangeforms::IsTick(e)) {
    Tick();
    return true;
  }
  return TVelmDialog::event(e);
}

// ---- communicator window ------------------------------------------------------------------------

TftmExchangeCommunicator::TftmExchangeCommunicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TftmExchangeCommunicator"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("MS Exchange Communicator"));
  setFixedSize(440, 300);
  auto* grid = new QGridLayout;
  const char* const captions[] = {"Host:", "Version:", "Exchange Server:", "Startup Mode:"};
  QLabel** values[] = {&lblHost, &lblVersion, &lblServerName, &lblStartupMode};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(QLatin1String(captions[i]), this), i, 0);
    *values[i] = new QLabel(this);
    grid->addWidget(*values[i], i, 1);
  }
  grid->setColumnStretch(1, 1);
  nStatus = new QPlainTextEdit(this);
  nStatus->setObjectName(QStringLiteral("nStatus"));
  nStatus->setReadOnly(true);
  btnConfigure = new QPushButton(QStringLiteral("Configure"), this);
  btnStartStop = new QPushButton(QStringLiteral("&Start"), this);
  btnUpgrade = new QPushButton(QStringLiteral("Upgrade"), this);
  btnHelp = exchangeforms::HelpButton(this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnConfigure, btnStartStop, btnUpgrade}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addWidget(new QLabel(QStringLiteral("Status:"), this));
  main->addWidget(nStatus, 1);
  main->addLayout(buttons);
  connect(btnConfigure, &QPushButton::clicked, this, [this] { ConfigureClick(); });
  connect(btnStartStop, &QPushButton::clicked, this, [this] { StartStopClick(); });
  connect(btnUpgrade, &QPushButton::clicked, this, [this] { UpgradeClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
  qtvcl::MessageBus::RegisterWindow(this);
}

void TftmExchangeCommunicator::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ShowAllData();
}

QString TftmExchangeCommunicator::UpgradeBinaryPath() {
  // The connector's distribution folder beside the program's folder holds the new binary.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../kqdist/velmmailconnector"));
}

void TftmExchangeCommunicator::ShowAllData() {
  if (!TExchangeConnector::Installed()) {
    nStatus->setPlainText(TExchangeConnector::NotInstalledText());
    for (QPushButton* b : {btnConfigure, btnStartStop, btnUpgrade}) b->setEnabled(false);
    return;
  }
  try {
    ShowPermanentData();
    ShowDynamicData();
    UpdateUpgradeButton();
  } catch (const EExchangeConnectorError&) {
    ShowErrorDlg(QStringLiteral("Fail to read data from MS Exchange Communicator"));
  }
}

void TftmExchangeCommunicator::ShowPermanentData() {
  IExchangeConnector* c = TExchangeConnector::Get();
  const KDB_Settings::TMSExchangeSettings* s = KDB_Settings::SettingsModule().exchange();
  lblHost->setText(s ? exchangeforms::Dotted(s->host) : QString());
  lblServerName->setText(c->ExchangeServer());
  lblVersion->setText(c->BinaryVersion());
  lblStartupMode->setText(c->AutoRestart() ? QStringLiteral("Auto") : QStringLiteral("Manual"));
}

void TftmExchangeCommunicator::ShowDynamicData() {
  IExchangeConnector* c = TExchangeConnector::Get();
  if (!c) return;
  const int status = c->ServiceStatus();
  QStringList lines{QStringLiteral("Service Status  : ") + ServiceStatusStr(status)};
  if (status == 4) {
    const QString state = c->ConnectorState();
    if (!state.trimmed().isEmpty()) lines << QStringLiteral("Connector State : ") + state;
    if (const std::optional<TExchangeJob> job = c->ConnectorJob())
      lines << (job->InProcess ? QStringLiteral("Performing '%1' (for %2 ms)") : QStringLiteral("Performed '%1' (in %2 ms)"))
                   .arg(job->Job)
                   .arg(job->HowLong);
  }
  nStatus->setPlainText(lines.join(QLatin1Char('\n')));
  const bool loggedIn = c->ObjectState() == 2;
  btnStartStop->setEnabled(loggedIn && (status == 3 || status == 4 || status == 7));
  btnStartStop->setText(status == 3 || status == 7 ? QStringLiteral("&Start") : QStringLiteral("&Stop"));
  btnConfigure->setEnabled(loggedIn);
}

void TftmExchangeCommunicator::UpdateUpgradeButton() {
  IExchangeConnector* c = TExchangeConnector::Get();
  const QString path = UpgradeBinaryPath();
  bool newer = false;
  if (c && QFileInfo(path).isFile()) {
    const QString version = GetFileVersion(path).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    newer = CompareVersion(version, c->BinaryVersion()) > 0;
  }
  btnUpgrade->setEnabled(newer);
}

void TftmExchangeCommunicator::SetConnLost(bool lost) {
  FConnLost = lost;
  btnConfigure->setEnabled(!lost);
  btnStartStop->setEnabled(!lost);
}

void TftmExchangeCommunicator::LoginAgain() {
  const KDB_Settings::TMSExchangeSettings* s = KDB_Settings::SettingsModule().exchange();
  IExchangeConnector* c = TExchangeConnector::Get();
  if (!c || !s || !s->save_login_info) return;
  try {
    c->Disconnect();
    c->Login(exchangeforms::Dotted(s->host), s->domain + QLatin1Char('\\') + s->login, ExchangeSavedPassword());
    SetConnLost(false);
  } catch (const EExchangeConnectorError&) {
    SetConnLost(true);
  }
}

void TftmExchangeCommunicator::Tick() {
  if (!TExchangeConnector::Installed()) return;
  if (FConnLost) {
    LoginAgain();
    return;
  }
  try {
    ShowDynamicData();
  } catch (const EExchangeConnectorError&) {
    nStatus->appendPlainText(QStringLiteral("Connection with MS Exchange Communicator lost"));
    SetConnLost(true);
  }
}

void TftmExchangeCommunicator::StartStopClick() {
  IExchangeConnector* c = TExchangeConnector::Get();
  if (!c) return;
  try {
    if (c->ServiceStatus() == 4)
      c->Stop();
    else
      c->Start();
    ShowDynamicData();
  } catch (const EExchangeConnectorError& e) {
    ShowErrorDlg(QStringLiteral("Error happened. %1").arg(e.Message()));
  }
}

void TftmExchangeCommunicator::ConfigureClick() {
  TdlgExchangeParams d(this);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) ShowAllData();
}

void TftmExchangeCommunicator::UpgradeClick() {
  IExchangeConnector* c = TExchangeConnector::Get();
  const QString path = UpgradeBinaryPath();
  if (!QFileInfo(path).isFile()) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(path));
    return;
  }
  if (!c) return;
  nStatus->setPlainText(QStringLiteral("Updating..."));
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    c->UpgradeBinary(path);
    QGuiApplication::restoreOverrideCursor();
    ShowAllData();
  } catch (const EExchangeConnectorError& e) {
    QGuiApplication::restoreOverrideCursor();
    ShowErrorDlg(QStringLiteral("Upgrade failed. %1").arg(e.Message()));
  }
}

bool TftmExchangeCommunicator::event(QEvent* e) {
  if (exchangeforms::IsTick(e)) {
    Tick();
    return true;
  }
  return QWidget::event(e);
}

// ---- parameters dialog ---------------------------------------------------------------------------

TdlgExchangeParams::TdlgExchangeParams(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgExchangeParams"));
  setWindowTitle(QStringLiteral("Configure Connection Parameters"));
  edServer = new QLineEdit(this);
  edMailbox = new QLineEdit(this);
  for (QLineEdit* e : {edServer, edMailbox}) e->setMaxLength(127);
  velmsePort = new VelmGrid::TVelmSpinEdit(this);
  velmsePort->setObjectName(QStringLiteral("velmsePort"));
  velmsePort->SetMinMax(1024, VelmGrid::TCustomVelmSpinEdit::kMaxLimit);
  velmsePort->SetValue(1024);
  chbAutoStart = new QCheckBox(QStringLiteral("Auto Startup Mode"), this);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnHelp = exchangeforms::HelpButton(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Exchange Server:"), edServer);
  form->addRow(QStringLiteral("Communication Port:"), velmsePort);
  form->addRow(QStringLiteral("Mailbox:"), edMailbox);
  form->addRow(chbAutoStart);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TdlgExchangeParams::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  IExchangeConnector* c = TExchangeConnector::Get();
  try {
    if (!c) throw EExchangeConnectorError(TExchangeConnector::NotInstalledText());
    velmsePort->SetValue(c->Port());
    edServer->setText(c->ExchangeServer());
    edMailbox->setText(c->Mailbox());
    chbAutoStart->setChecked(c->AutoRestart());
  } catch (const EExchangeConnectorError&) {
    ShowErrorDlg(QStringLiteral("Unable to load parameters"));
  }
}

void TdlgExchangeParams::OKClick() {
  IExchangeConnector* c = TExchangeConnector::Get();
  try {
    if (!c) throw EExchangeConnectorError(TExchangeConnector::NotInstalledText());
    c->SetPort(velmsePort->GetValue());
    c->SetExchangeServer(edServer->text());
    c->SetMailbox(edMailbox->text());
    c->SetAutoRestart(chbAutoStart->isChecked());
    c->Save();
  } catch (const EExchangeConnectorError& e) {
    ShowErrorDlg(QStringLiteral("Unable to save parameters. %1").arg(e.Message()));
    return;
  }
  std::unique_ptr<KDB_Settings::TMSExchangeSettings> copy(KDB_Settings::SettingsModule().Clone_exchange());
  if (copy) {
    copy->port = velmsePort->GetValue();
    exchangeforms::StoreExchange(copy.get());
  }
  accept();
}

QWidget* OpenExchangeConfiguration(QWidget* owner) {
  if (QWidget* open = qtvcl::MdiFrame::Find("TftmExchangeCommunicator")) {
    qtvcl::MdiFrame::Show(open);
    return nullptr;
  }
  TdlgExchangeLogin d(owner);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return nullptr;
  return new TftmExchangeCommunicator;
}
