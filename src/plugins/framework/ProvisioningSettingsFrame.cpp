#include "ProvisioningSettingsFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DPFrame.h"
#include "DPUtils.h"
#include "grid/DisplayControls.h"
#include "grid/VelmSpin.h"
#include "qtvcl/CodePage1252.h"

namespace {
// The settings keep their texts as Windows-1252 bytes.
QString q(const std::string& s) { return qtvcl::CodePage1252::ToUnicode(QByteArray::fromStdString(s)); }
std::string s(const QString& q) { return qtvcl::CodePage1252::FromUnicode(q).toStdString(); }

// The edit's text into `field`; a character the settings cannot hold is the edit's input error
// and leaves the field as it was.
void storeText(TPluginFrame* frame, QLineEdit* edit, std::string& field, const QString& setting) {
  const QString message = Check1252(edit->text(), setting, edit->echoMode() != QLineEdit::Normal);
  if (frame) frame->ProcessInputError(!message.isEmpty(), edit, message, dclError);
  if (message.isEmpty()) field = s(edit->text());
}
}  // namespace

TProvisioningFrame::TProvisioningFrame(QWidget* parent) : TBasePluginSettingsFrame(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* divider = new VelmGrid::TVelmDivider(this);
  divider->SetCaption(QStringLiteral("Provisioning"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);

  cbProtocol = new QComboBox(this);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  for (TProvisioningProtocol p : {ppDHCP, ppDHCPHTTPS, ppTFTP, ppFTP, ppHTTP, ppHTTPS})
    cbProtocol->addItem(QString::fromLatin1(ProvisioningProtocolName(p)), int(p));
  cbCNValidation = new QCheckBox(QStringLiteral("Enforce CN validation"), this);
  cbCNValidation->setObjectName(QStringLiteral("cbCNValidation"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Protocol"), this));
  top->addWidget(cbProtocol, 1);
  top->addWidget(cbCNValidation);
  layout->addLayout(top);

  pnlProvisioningDetails = new QWidget(this);
  pnlProvisioningDetails->setObjectName(QStringLiteral("pnlProvisioningDetails"));
  auto* grid = new QGridLayout(pnlProvisioningDetails);
  grid->setContentsMargins(0, 0, 0, 0);
  rbVelm = new QRadioButton(QStringLiteral("Velm"), pnlProvisioningDetails);
  rbVelm->setObjectName(QStringLiteral("rbVelm"));
  cbVelmIP = new QComboBox(pnlProvisioningDetails);
  cbVelmIP->setObjectName(QStringLiteral("cbVelmIP"));
  rbCustom = new QRadioButton(QStringLiteral("Fixed"), pnlProvisioningDetails);
  rbCustom->setObjectName(QStringLiteral("rbCustom"));
  edServer = new QLineEdit(pnlProvisioningDetails);
  edServer->setObjectName(QStringLiteral("edServer"));
  auto* group = new QButtonGroup(this);
  group->addButton(rbVelm);
  group->addButton(rbCustom);
  pnlPort = new QWidget(pnlProvisioningDetails);
  auto* portLayout = new QHBoxLayout(pnlPort);
  portLayout->setContentsMargins(0, 0, 0, 0);
  portLayout->addWidget(new QLabel(QStringLiteral("Port"), pnlPort));
  velmsePort = new VelmGrid::TVelmSpinEdit(pnlPort);
  velmsePort->setObjectName(QStringLiteral("velmsePort"));
  velmsePort->SetMinValue(1);
  velmsePort->SetMaxValue(65535);
  portLayout->addWidget(velmsePort);
  lblPath = new QLabel(QStringLiteral("Path"), pnlProvisioningDetails);
  edPath = new QLineEdit(pnlProvisioningDetails);
  edPath->setObjectName(QStringLiteral("edPath"));
  lblFTPUserName = new QLabel(QStringLiteral("User Name"), pnlProvisioningDetails);
  edFTPUserName = new QLineEdit(pnlProvisioningDetails);
  edFTPUserName->setObjectName(QStringLiteral("edFTPUserName"));
  lblFTPPassword = new QLabel(QStringLiteral("Password"), pnlProvisioningDetails);
  edFTPPassword = new QLineEdit(pnlProvisioningDetails);
  edFTPPassword->setObjectName(QStringLiteral("edFTPPassword"));
  edFTPPassword->setEchoMode(QLineEdit::Password);
  grid->addWidget(rbVelm, 0, 0);
  grid->addWidget(cbVelmIP, 0, 1);
  grid->addWidget(rbCustom, 1, 0);
  grid->addWidget(edServer, 1, 1);
  grid->addWidget(pnlPort, 1, 2);
  grid->addWidget(lblPath, 2, 0);
  grid->addWidget(edPath, 2, 1, 1, 2);
  grid->addWidget(lblFTPUserName, 3, 0);
  grid->addWidget(edFTPUserName, 3, 1, 1, 2);
  grid->addWidget(lblFTPPassword, 4, 0);
  grid->addWidget(edFTPPassword, 4, 1, 1, 2);
  layout->addWidget(pnlProvisioningDetails);

  connect(cbProtocol, &QComboBox::currentIndexChanged, this, [this] { OnSomethingChanged(cbProtocol); });
  connect(cbCNValidation, &QCheckBox::toggled, this, [this] { OnSomethingChanged(cbCNValidation); });
  connect(rbVelm, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnSomethingChanged(rbVelm);
  });
  connect(rbCustom, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnSomethingChanged(rbCustom);
  });
  connect(cbVelmIP, &QComboBox::currentIndexChanged, this, [this] { OnSomethingChanged(cbVelmIP); });
  for (QLineEdit* e : {edServer, edPath, edFTPUserName, edFTPPassword})
    connect(e, &QLineEdit::textEdited, this, [this, e] { OnSomethingChanged(e); });
  velmsePort->OnChange = [this](QObject*) { OnSomethingChanged(velmsePort); };
}

void TProvisioningFrame::SetSettings(TProvisioningSettings* settings, const QStringList& velmIPs) {
  FSettings = settings;
  PushSilentMode(true);
  cbVelmIP->clear();
  cbVelmIP->addItems(velmIPs);
  PopSilentMode();
}

TProvisioningProtocol TProvisioningFrame::GetCurrentProtocol() const {
  return cbProtocol->currentIndex() < 0 ? ppDHCP : TProvisioningProtocol(cbProtocol->currentData().toInt());
}

void TProvisioningFrame::UpdateControls() {
  if (!FSettings) return;
  PushSilentMode(true);
  cbProtocol->setCurrentIndex(cbProtocol->findData(int(FSettings->Protocol)));
  cbCNValidation->setChecked(FSettings->CNValidation);
  (FSettings->UseVelmServer ? rbVelm : rbCustom)->setChecked(true);
  edServer->setText(q(FSettings->CustomServer));
  velmsePort->SetValue(FSettings->Port);
  edPath->setText(q(FSettings->Path));
  edFTPUserName->setText(q(FSettings->User));
  edFTPPassword->setText(q(FSettings->Password));
  int ip = cbVelmIP->findText(q(FSettings->VelmIP));
  if (ip < 0 && cbVelmIP->count() > 0) {
    ip = 0;
    FSettings->VelmIP = s(cbVelmIP->itemText(0));
  }
  cbVelmIP->setCurrentIndex(ip);
  PopSilentMode();
  EnDisableControls();
}

void TProvisioningFrame::EnDisableControls() {
  const TProvisioningProtocol p = GetCurrentProtocol();
  const bool ro = ReadOnly();
  TPluginFrame* frame = GetPluginFrame();
  cbCNValidation->setVisible(p == ppHTTPS && DPS_ShowCNValidation(frame ? frame->Container() : nullptr));
  cbProtocol->setEnabled(!ro);
  cbCNValidation->setEnabled(!ro);
  rbCustom->setEnabled(!ro);
  const bool dhcp = p == ppDHCP || p == ppDHCPHTTPS;
  pnlProvisioningDetails->setEnabled(!dhcp);
  if (dhcp) return;
  const bool web = p == ppHTTP || p == ppHTTPS;
  const bool portKind = p == ppFTP || web;
  rbVelm->setEnabled(!ro && (p == ppTFTP || web));
  edServer->setEnabled(!ro && rbCustom->isChecked());
  cbVelmIP->setEnabled(!ro && rbVelm->isChecked());
  velmsePort->setEnabled(!ro && portKind);
  const bool path = !ro && portKind && rbCustom->isChecked();
  lblPath->setEnabled(path);
  edPath->setEnabled(path);
  const bool ftp = !ro && p == ppFTP;
  for (QWidget* w : {static_cast<QWidget*>(lblFTPUserName), static_cast<QWidget*>(edFTPUserName),
                     static_cast<QWidget*>(lblFTPPassword), static_cast<QWidget*>(edFTPPassword)})
    w->setEnabled(ftp);
  pnlPort->setVisible(rbCustom->isChecked() && portKind);
}

void TProvisioningFrame::OnSomethingChanged(QObject* sender) {
  if (SilentMode() || !FSettings || ReadOnly()) return;
  PushSilentMode(true);
  const TProvisioningProtocol p = GetCurrentProtocol();
  if (sender == cbProtocol) {
    FSettings->Protocol = p;
    if (p == ppFTP) velmsePort->SetValue(21);
    if (p == ppHTTP) velmsePort->SetValue(80);
    if (p == ppHTTPS) velmsePort->SetValue(443);
  }
  const bool dhcp = p == ppDHCP || p == ppDHCPHTTPS;
  if (!dhcp && !rbVelm->isChecked() && !rbCustom->isChecked()) rbVelm->setChecked(true);
  if (rbVelm->isChecked() && p == ppFTP) rbCustom->setChecked(true);  // FTP needs a fixed server
  PopSilentMode();

  FSettings->Protocol = p;
  // Without the host's offer the phones keep the default certificate, whose name no check passes.
  TPluginFrame* frame = GetPluginFrame();
  FSettings->CNValidation = p == ppHTTPS && cbCNValidation->isChecked() &&
                            DPS_ShowCNValidation(frame ? frame->Container() : nullptr);
  storeText(frame, edServer, FSettings->CustomServer, QStringLiteral("Provisioning Server"));
  FSettings->UseVelmServer = rbVelm->isChecked();
  FSettings->Port = static_cast<std::uint16_t>(velmsePort->GetValue());
  storeText(frame, edPath, FSettings->Path, QStringLiteral("Provisioning Path"));
  storeText(frame, edFTPUserName, FSettings->User, QStringLiteral("Provisioning User Name"));
  storeText(frame, edFTPPassword, FSettings->Password, QStringLiteral("Provisioning Password"));
  FSettings->VelmIP = s(cbVelmIP->currentText());
  if (sender == cbProtocol || sender == rbVelm || sender == rbCustom) EnDisableControls();
  DoChange();
  if (GetPluginFrame()) ValidateSetModified();
}

// The values with a standard per-hop-behaviour name.
namespace {
const struct {
  int value;
  const char* name;
} DSCPMapList[] = {{10, "AF11"}, {12, "AF12"}, {14, "AF13"}, {18, "AF21"}, {20, "AF22"}, {22, "AF23"}, {26, "AF31"},
               {28, "AF32"}, {30, "AF33"}, {34, "AF41"}, {36, "AF42"}, {38, "AF43"}, {46, "EF"}};
}  // namespace

void FillDSCP(QComboBox* items) {
  items->clear();
  for (int v = 0; v < 64; ++v) {
    QString text = QString::number(v);
    for (const auto& n : DSCPMapList)
      if (n.value == v) text = QStringLiteral("%1 (%2)").arg(v).arg(QLatin1String(n.name));
    items->addItem(text, v);
  }
}

void FillCoS(QComboBox* items) {
  items->clear();
  for (int v = 0; v < 8; ++v) items->addItem(QString::number(v), v);
}
