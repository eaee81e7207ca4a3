/*
 * Binds a small form to a private copy of the CDR settings and writes that copy back through a
 * transaction. LoadData fills the copy from the settings module and then the controls. After that,
 * a change in a control runs SomethingChanged, which copies the controls into FCDR, recomputes
 * FErrors, calls OnChanged and sets which fields are enabled. Check repeats that pass, while Save
 * works on FCDR alone and does not read the controls. FInternalChange keeps the filling of the
 * controls from running back into the copy.
 */
#include "CDRSettings.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "kdb/modules/GlobalSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace KDB_Settings;

namespace {
constexpr int kRightViewSessions = 29;  // artViewSessions
}

TfrmCDRSettings::TfrmCDRSettings(QWidget* parent)
    : QWidget(parent), FCDR(std::make_unique<TCDRSettings>(nullptr)) {
  setObjectName(QStringLiteral("frmCDRSettings"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(QStringLiteral("External Billing"), this);
  auto* bv = new QVBoxLayout(box);
  chbEnabled = new QCheckBox(QStringLiteral("Send SMD&R over IP to the following host:"), box);
  chbEnabled->setObjectName(QStringLiteral("chbEnabled"));
  bv->addWidget(chbEnabled);
  pnlHost = new QWidget(box);
  pnlHost->setObjectName(QStringLiteral("pnlHost"));
  auto* f = new QFormLayout(pnlHost);
  edAddress = new QLineEdit(pnlHost);
  edAddress->setObjectName(QStringLiteral("edAddress"));
  edAddress->setMaxLength(256);
  f->addRow(QStringLiteral("A&ddress"), edAddress);
  sePort = new QSpinBox(pnlHost);
  sePort->setObjectName(QStringLiteral("sePort"));
  sePort->setRange(1, 65535);
  sePort->setValue(1);
  f->addRow(QStringLiteral("P&ort:"), sePort);
  bv->addWidget(pnlHost);
  v->addWidget(box);
  connect(chbEnabled, &QCheckBox::toggled, this, &TfrmCDRSettings::SomethingChanged);
  connect(edAddress, &QLineEdit::textChanged, this, &TfrmCDRSettings::SomethingChanged);
  connect(sePort, &QSpinBox::valueChanged, this, &TfrmCDRSettings::SomethingChanged);
}

TfrmCDRSettings::~TfrmCDRSettings() = default;

bool TfrmCDRSettings::EditAllowed() const { return HasEditRight(kRightViewSessions); }

void TfrmCDRSettings::LoadData() {
  if (const TCDRSettings* stored = SettingsModule().cdr()) FCDR->Assign(*stored);
  SyncControls(true);
  SomethingChanged();
  chbEnabled->setEnabled(EditAllowed());
  FCaption = GetFormCaption(QStringLiteral("CDR Settings"), EditAllowed());
}

void TfrmCDRSettings::SyncControls(bool toControls) {
  TSessionReciever* r = FCDR->receiver;
  if (!r || !r->endpoint) return;
  if (toControls) {
    // The setters below can emit their change signals at once. Without the flag, setChecked would
    // run SomethingChanged, which would copy the old address and port from the controls over the
    // values just loaded.
    FInternalChange = true;
    chbEnabled->setChecked(r->enabled);
    edAddress->setText(r->endpoint->host);
    sePort->setValue(r->endpoint->port);
    FInternalChange = false;
  } else {
    r->enabled = chbEnabled->isChecked();
    r->endpoint->host = edAddress->text().trimmed();
    r->endpoint->port = sePort->value();
  }
}

void TfrmCDRSettings::SomethingChanged() {
  if (FInternalChange) return;
  SyncControls(false);
  CheckErrors();
  DoOnChanged();
  // The host fields follow the copy just read from the controls, so unticking the box disables
  // them in the same call. A user without the edit right finds them disabled even with sending
  // switched on.
  const bool on = FCDR->receiver && FCDR->receiver->enabled && EditAllowed();
  pnlHost->setEnabled(on);
  edAddress->setEnabled(on);
  sePort->setEnabled(on);
}

void TfrmCDRSettings::CheckErrors() {
  FErrors.clear();
  const TSessionReciever* r = FCDR->receiver;
  // A receiver that is switched off is not checked, so a blank address raises no error while
  // sending is off.
  if (!r || !r->enabled || !r->endpoint) return;
  QString text;
  if (!IsValidHostName(r->endpoint->host, text, ipMandatory)) FErrors << text;
}

void TfrmCDRSettings::DoOnChanged() {
  if (OnChanged) OnChanged();
}

bool TfrmCDRSettings::Check() {
  SomethingChanged();
  if (FErrors.isEmpty()) return true;
  ShowErrorDlg(FErrors.first());
  return false;
}

bool TfrmCDRSettings::Save(const TransactionDescription& transaction) {
  const TCDRSettings* stored = SettingsModule().cdr();
  if (stored && stored->Equals(*FCDR)) return true;
  std::unique_ptr<TCDRSettings> copy(SettingsModule().Clone_cdr());
  copy->Assign(*FCDR);
  SettingsModule().QueueForUpdate(transaction, {copy.get()});
  return true;
}
