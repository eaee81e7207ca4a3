#include "SIPCallMonitoring.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmSIPCallMonitoringFilter::TfrmSIPCallMonitoringFilter(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSIPCallMonitoringFilter"));
  setWindowTitle(QStringLiteral("Filter"));
  auto* types = new QGroupBox(QStringLiteral("Packet Types"), this);
  auto* tl = new QVBoxLayout(types);
  cbShowSIP = new QCheckBox(QStringLiteral("Show SIP Packets"), types);
  cbShowISDN = new QCheckBox(QStringLiteral("Show ISDN Packets"), types);
  cbShowHTTP = new QCheckBox(QStringLiteral("Show HTTP packets"), types);
  for (QCheckBox* c : {cbShowSIP, cbShowISDN, cbShowHTTP}) tl->addWidget(c);

  pcFilter = new QTabWidget(this);
  auto page = [this](const QString& title) {
    auto* w = new QWidget(pcFilter);
    pcFilter->addTab(w, title);
    return new QVBoxLayout(w);
  };
  auto filterBy = [this](QVBoxLayout* l, const QString& text, QCheckBox*& box, std::initializer_list<std::pair<QString, QLineEdit**>> edits) {
    box = new QCheckBox(text, this);
    l->addWidget(box);
    auto* panel = new QWidget(this);
    auto* form = new QFormLayout(panel);
    for (const auto& [label, edit] : edits) {
      *edit = new QLineEdit(panel);
      form->addRow(label, *edit);
    }
    l->addWidget(panel);
    connect(box, &QCheckBox::toggled, panel, &QWidget::setEnabled);
    panel->setEnabled(false);
  };
  QVBoxLayout* general = page(QStringLiteral("General"));
  filterBy(general, QStringLiteral("Filter by Velm Global Call-ID (enter comma separated list for more then one call id)"), cbByGCID,
           {{QStringLiteral("Velm Call ID"), &edGCID}});
  general->addStretch(1);
  QVBoxLayout* sip = page(QStringLiteral("SIP Packet"));
  filterBy(sip, QStringLiteral("Filter by SIP Call-ID (enter comma separated list for more then one SIP Call-ID)"), cbBySIPCID,
           {{QStringLiteral("SIP Call-ID"), &edSIPCID}});
  filterBy(sip, QStringLiteral("Filter by destination (enter comma separated list for more then one destination)"), cbByDest,
           {{QStringLiteral("IP Address"), &edDestIP}, {QStringLiteral("Port"), &edDestPort}});
  filterBy(sip, QStringLiteral("Filter by source (enter comma separated list for more then one source)"), cbBySource,
           {{QStringLiteral("IP Address"), &edSourceIP}, {QStringLiteral("Port"), &edSourcePort}});
  QVBoxLayout* isdn = page(QStringLiteral("ISDN Packet"));
  filterBy(isdn, QStringLiteral("Filter by Interface Group (Ig)"), cbByIg, {{QString(), &edIg}});
  edIg->setToolTip(QStringLiteral("enter comma separated list for more then one Ig, e.g.: 1,3,5"));
  auto* display = new QGroupBox(QStringLiteral("Display"), this);
  auto* dl = new QHBoxLayout(display);
  cbPRI = new QCheckBox(QStringLiteral("PRI"), display);
  cbBRI = new QCheckBox(QStringLiteral("BRI"), display);
  cbRR = new QCheckBox(QStringLiteral("RR"), display);
  for (QCheckBox* c : {cbPRI, cbBRI, cbRR}) dl->addWidget(c);
  isdn->addWidget(display);
  filterBy(isdn, QStringLiteral("Filter by Local Call-ID"), cbByLocalCID, {{QString(), &edLocalCID}});
  edLocalCID->setToolTip(QStringLiteral("enter comma separated list for more then one Local Call-ID"));

  btOK = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btOK);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(types);
  main->addWidget(pcFilter, 1);
  main->addLayout(buttons);
  for (QCheckBox* c : {cbShowSIP, cbShowISDN, cbShowHTTP}) connect(c, &QCheckBox::toggled, this, [this] { EnDisable(); });
}

void TfrmSIPCallMonitoringFilter::EnDisable() {
  pcFilter->setTabVisible(1, cbShowSIP->isChecked());
  pcFilter->setTabVisible(2, cbShowISDN->isChecked());
  btOK->setEnabled(cbShowSIP->isChecked() || cbShowISDN->isChecked() || cbShowHTTP->isChecked());
}

void TfrmSIPCallMonitoringFilter::UpdateControls(const TSIPPacketFilter& f) {
  cbShowSIP->setChecked(f.ShowSIP);
  cbShowISDN->setChecked(f.ShowISDN);
  cbShowHTTP->setChecked(f.ShowHTTP);
  const auto fill = [&f](QCheckBox* box, std::initializer_list<std::pair<QLineEdit*, TFilterItemType>> edits) {
    bool any = false;
    for (const auto& [edit, type] : edits) {
      edit->setText(f.Items(type));
      any = any || !edit->text().isEmpty();
    }
    box->setChecked(any);
  };
  fill(cbByGCID, {{edGCID, pfiGCID}});
  fill(cbBySIPCID, {{edSIPCID, pfiSIPCID}});
  fill(cbByDest, {{edDestIP, pfiDestIP}, {edDestPort, pfiDestPort}});
  fill(cbBySource, {{edSourceIP, pfiSourceIP}, {edSourcePort, pfiSourcePort}});
  fill(cbByIg, {{edIg, pfiISDNIg}});
  fill(cbByLocalCID, {{edLocalCID, pfiISDNLCID}});
  cbRR->setChecked(f.ShowRRMessages);
  cbPRI->setChecked(f.ShowPRI);
  cbBRI->setChecked(f.ShowBRI);
  pcFilter->setCurrentIndex(0);
  EnDisable();
}

void TfrmSIPCallMonitoringFilter::AssignFilter(TSIPPacketFilter& f) const {
  f.ShowSIP = cbShowSIP->isChecked();
  f.ShowISDN = cbShowISDN->isChecked();
  f.ShowHTTP = cbShowHTTP->isChecked();
  const auto take = [&f](QCheckBox* box, std::initializer_list<std::pair<QLineEdit*, TFilterItemType>> edits) {
    for (const auto& [edit, type] : edits) f.SetItems(type, box->isChecked() ? edit->text() : QString());
  };
  take(cbByGCID, {{edGCID, pfiGCID}});
  take(cbBySIPCID, {{edSIPCID, pfiSIPCID}});
  take(cbByDest, {{edDestIP, pfiDestIP}, {edDestPort, pfiDestPort}});
  take(cbBySource, {{edSourceIP, pfiSourceIP}, {edSourcePort, pfiSourcePort}});
  take(cbByIg, {{edIg, pfiISDNIg}});
  take(cbByLocalCID, {{edLocalCID, pfiISDNLCID}});
  f.ShowRRMessages = cbRR->isChecked();
  f.ShowPRI = cbPRI->isChecked();
  f.ShowBRI = cbBRI->isChecked();
}

TfrmSIPCallMonitoring::TfrmSIPCallMonitoring(QWidget* parent)
    : TfrmBaseMonitoring(std::make_unique<TPackets>(), CallMonitoringColumns(), parent) {
  setObjectName(QStringLiteral("frmSIPCallMonitoring"));
  setWindowTitle(QStringLiteral("Call and Protocol Monitoring"));
  auto* bar = new QWidget(this);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new QLabel(QStringLiteral("Quick Filter:"), bar));
  auto box = [bar, bl](const QString& text, const char* name) {
    auto* c = new QCheckBox(text, bar);
    c->setObjectName(QString::fromLatin1(name));
    bl->addWidget(c);
    return c;
  };
  cbQuickSIP = box(QStringLiteral("SIP"), "cbQuickSIP");
  cbQuickBRI = box(QStringLiteral("BRI"), "cbQuickBRI");
  cbQuickPRI = box(QStringLiteral("PRI"), "cbQuickPRI");
  cbQuickRR = box(QStringLiteral("ISDN RR's"), "cbQuickRR");
  cbQuickHTTP = box(QStringLiteral("HTTP"), "cbQuickHTTP");
  bl->addStretch(1);
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(0, bar);
  for (QCheckBox* c : {cbQuickSIP, cbQuickBRI, cbQuickPRI, cbQuickRR, cbQuickHTTP})
    connect(c, &QCheckBox::clicked, this, [this] { QuickFilterClick(); });
  UpdateQuickFilterControls();
  FormCreate();
}

TfrmSIPCallMonitoring::~TfrmSIPCallMonitoring() { FormDestroy(); }

void TfrmSIPCallMonitoring::QuickFilterClick() {
  if (SilentMode()) return;
  TSIPPacketFilter& f = SipPackets().SipFilter();
  f.ShowSIP = cbQuickSIP->isChecked();
  f.ShowPRI = cbQuickPRI->isChecked();
  f.ShowBRI = cbQuickBRI->isChecked();
  f.ShowRRMessages = cbQuickRR->isChecked();
  f.ShowHTTP = cbQuickHTTP->isChecked();
  f.ShowISDN = f.ShowPRI || f.ShowBRI || f.ShowRRMessages;
  Packets().ApplyFilter();
  ReloadPackets();
}

void TfrmSIPCallMonitoring::UpdateQuickFilterControls() {
  PushSilentMode();
  const TSIPPacketFilter& f = SipPackets().SipFilter();
  cbQuickSIP->setChecked(f.ShowSIP);
  cbQuickPRI->setChecked(f.ShowISDN && f.ShowPRI);
  cbQuickBRI->setChecked(f.ShowISDN && f.ShowBRI);
  cbQuickRR->setChecked(f.ShowISDN && f.ShowRRMessages);
  cbQuickHTTP->setChecked(f.ShowHTTP);
  PopSilentMode();
}

void TfrmSIPCallMonitoring::ShowFilterDialog() {
  TfrmSIPCallMonitoringFilter dlg(this);
  dlg.UpdateControls(SipPackets().SipFilter());
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.AssignFilter(SipPackets().SipFilter());
  Packets().ApplyFilter();
  ReloadPackets();
  UpdateQuickFilterControls();
}
