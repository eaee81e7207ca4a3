/*
 * Edits a profile's failover node, SIP address and port, writing user changes straight into the
 * profile proxy and then calling DoChange. InitControls fills the node list and has to run before
 * UpdateControls, which looks up the stored node in it. Silent mode is on while these two fill the
 * controls, so the handlers do not take that for user input. The override box is not stored: it is
 * worked out from the address, and it decides whether address and port can be edited.
 */
#include "VelmnetworkRedundancyFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>

#include "DPFrame.h"
#include "DPProfileFrame.h"
#include "DPUtils.h"
#include "grid/DisplayControls.h"
#include "grid/VelmSpin.h"

TfrmVelmnetworkRedundancy::TfrmVelmnetworkRedundancy(QWidget* parent) : TBasePluginSettingsFrame(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* divider = new VelmGrid::TVelmDivider(this);
  divider->SetCaption(QStringLiteral("Velmnetwork Redundancy"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);
  auto* grid = new QGridLayout;
  lblFailoverNode = new QLabel(QStringLiteral("Failover Velmnode"), this);
  cbFailoverNode = new QComboBox(this);
  cbFailoverNode->setObjectName(QStringLiteral("cbFailoverNode"));
  lblFailoverSIPIP = new QLabel(QStringLiteral("Failover SIP IP"), this);
  edFailoverSIPIP = new QLineEdit(this);
  edFailoverSIPIP->setObjectName(QStringLiteral("edFailoverSIPIP"));
  chbOverride = new QCheckBox(QStringLiteral("override"), this);
  chbOverride->setObjectName(QStringLiteral("chbOverride"));
  lblFailoverSIPPort = new QLabel(QStringLiteral("Failover SIP Port"), this);
  velmseFailoverSIPPort = new VelmGrid::TVelmSpinEdit(this);
  velmseFailoverSIPPort->setObjectName(QStringLiteral("velmseFailoverSIPPort"));
  velmseFailoverSIPPort->SetMinValue(1024);
  velmseFailoverSIPPort->SetMaxValue(65535);
  velmseFailoverSIPPort->SetValue(5060);
  velmseFailoverSIPPort->Edit()->setMaxLength(5);
  grid->addWidget(lblFailoverNode, 0, 0);
  grid->addWidget(cbFailoverNode, 0, 1);
  grid->addWidget(chbOverride, 0, 2);
  grid->addWidget(lblFailoverSIPIP, 1, 0);
  grid->addWidget(edFailoverSIPIP, 1, 1);
  grid->addWidget(lblFailoverSIPPort, 2, 0);
  grid->addWidget(velmseFailoverSIPPort, 2, 1);
  layout->addLayout(grid);

  // The handlers are attached after the controls have their initial values, because they use
  // ProfileProxy, which throws while no profile frame encloses this one.
  connect(cbFailoverNode, &QComboBox::currentIndexChanged, this, [this] { NodeChanged(cbFailoverNode); });
  connect(chbOverride, &QCheckBox::toggled, this, [this] { OverrideChanged(); });
  connect(edFailoverSIPIP, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (SilentMode()) return;
    ProfileProxy()->FailoverSIPIP = text;
    DoChange();
  });
  velmseFailoverSIPPort->OnChange = [this](QObject*) {
    if (SilentMode()) return;
    ProfileProxy()->FailoverSIPPort = velmseFailoverSIPPort->GetValue();
    DoChange();
  };
}

TProfileProxy* TfrmVelmnetworkRedundancy::ProfileProxy() const {
  auto* frame = dynamic_cast<TPluginProfileFrame*>(GetPluginFrame());
  if (!frame || !frame->ProfileProxy()) throw std::logic_error("Assertion failure");
  return frame->ProfileProxy();
}

QString TfrmVelmnetworkRedundancy::UnderlyingNodeIP() const {
  TProfileProxy* p = ProfileProxy();
  const std::int32_t node = p->GetUnderlyingRedundancyNodeId();
  return node < 0 ? QString() : DPS_GetVelmnetworkNodeIP(p->Servant(), node);
}

void TfrmVelmnetworkRedundancy::InitControls() {
  TDPStringList nodes;
  DPS_GetVelmnetworkNodes(ProfileProxy()->Servant(), nodes);
  PushSilentMode(true);
  // A combo box selects its first item by itself when filled; without silent mode NodeChanged
  // would store that node in the profile.
  cbFailoverNode->clear();
  for (int i = 0; i < nodes.Strings.size(); ++i) cbFailoverNode->addItem(nodes.Strings[i], qlonglong(nodes.Numbers.value(i)));
  PopSilentMode();
}

void TfrmVelmnetworkRedundancy::UpdateControls() {
  TProfileProxy* p = ProfileProxy();
  PushSilentMode(true);
  const int index = cbFailoverNode->findData(qlonglong(p->FailoverNodeId));
  cbFailoverNode->setCurrentIndex(index);
  // A stored node missing from the list leaves the box without a choice and becomes -1, the value
  // CheckFailover reports. This and the port default below alter the profile without calling
  // DoChange.
  if (index < 0) p->FailoverNodeId = -1;
  // An address equal to the node's own shows as not overridden, a different one as overridden.
  chbOverride->setChecked(p->FailoverSIPIP != UnderlyingNodeIP());
  edFailoverSIPIP->setText(p->FailoverSIPIP);
  if (p->FailoverSIPPort == 0) p->FailoverSIPPort = 5060;
  velmseFailoverSIPPort->SetValue(p->FailoverSIPPort);
  PopSilentMode();
  EnDisableControls();
}

void TfrmVelmnetworkRedundancy::NodeChanged(QObject* sender) {
  if (SilentMode()) return;
  TProfileProxy* p = ProfileProxy();
  // With no current item the stored id is kept. The id is stored before UnderlyingNodeIP runs,
  // since that asks the profile for the node, not the box.
  if (cbFailoverNode->currentIndex() >= 0) p->FailoverNodeId = std::int32_t(cbFailoverNode->currentData().toLongLong());
  PushSilentMode(true);
  edFailoverSIPIP->setText(UnderlyingNodeIP());
  if (sender == cbFailoverNode) chbOverride->setChecked(false);
  PopSilentMode();
  p->FailoverSIPIP = edFailoverSIPIP->text();
  p->FailoverSIPPort = velmseFailoverSIPPort->GetValue();
  EnDisableControls();
  DoChange();
}

void TfrmVelmnetworkRedundancy::OverrideChanged() {
  if (SilentMode()) return;
  if (!chbOverride->isChecked()) {
    velmseFailoverSIPPort->SetValue(5060);
    ProfileProxy()->FailoverSIPPort = 5060;
    // Silent mode is off here, so the textChanged handler copies the new address into the profile.
    // NodeChanged sets the same text silently and therefore stores it by hand.
    edFailoverSIPIP->setText(UnderlyingNodeIP());
  }
  EnDisableControls();
  DoChange();
}

void TfrmVelmnetworkRedundancy::EnDisableControls() {
  const bool ro = ReadOnly();
  lblFailoverNode->setEnabled(!ro);
  cbFailoverNode->setEnabled(!ro);
  // Overriding is offered from the third item on: index 1 leaves the box disabled, index 2 enables
  // it.
  chbOverride->setEnabled(!ro && cbFailoverNode->currentIndex() >= 2);
  // Has to follow the line above, as isEnabled reads the state just set. A ticked but disabled box
  // leaves address and port locked.
  const bool edit = chbOverride->isChecked() && chbOverride->isEnabled() && !ro;
  for (QWidget* w : {static_cast<QWidget*>(lblFailoverSIPIP), static_cast<QWidget*>(edFailoverSIPIP),
                     static_cast<QWidget*>(lblFailoverSIPPort), static_cast<QWidget*>(velmseFailoverSIPPort)})
    w->setEnabled(edit);
}
