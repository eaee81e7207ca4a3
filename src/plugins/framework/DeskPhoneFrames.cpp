#include "DeskPhoneFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "common/Tools.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TVelmSpinEdit;

namespace deskphone_frames {

std::unique_ptr<TBasicFrameHelper> MakeHelper(TPluginFrame* f) { return std::make_unique<TFrameHelper>(f); }

TdpIPAddressRec ToDP(const TIPAddressRec& r) {
  TdpIPAddressRec d;
  static_assert(sizeof d == sizeof r);
  std::memcpy(static_cast<void*>(&d), &r, sizeof d);
  return d;
}
TIPAddressRec FromDP(const TdpIPAddressRec& d) {
  TIPAddressRec r;
  std::memcpy(static_cast<void*>(&r), &d, sizeof d);
  return r;
}

// Lets Ctrl+C, Ctrl+V, Backspace, line feed, Enter, Escape, the keys that type nothing (Delete,
// arrows, Tab) and the hex digits through; a-f become A-F.
class MacKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Keys without a character (arrows, Home, End, Delete) and Tab (focus) are not typing.
    if (t.isEmpty() || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
      return false;
    if (k->modifiers() & Qt::ControlModifier) return k->key() != Qt::Key_C && k->key() != Qt::Key_V;
    const QChar c = t[0];
    if (c < QLatin1Char(' ')) {  // of the control characters only copy, paste, Backspace, Enter, Escape
      static const QString allowed = QStringLiteral("\x03\x16\x08\x0a\x0d\x1b");
      return !allowed.contains(c);
    }
    const bool hex = c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
    if (!hex) return true;
    if (c.isLower()) {
      QKeyEvent upper(QEvent::KeyPress, k->key(), k->modifiers(), QString(c.toUpper()));
      QCoreApplication::sendEvent(watched, &upper);
      return true;
    }
    return false;
  }
};

}  // namespace deskphone_frames

QString NormalizeMAC(const QString& text) {
  QString s = text.toUpper();
  s.remove(QLatin1Char('-'));
  return s;
}

QString DPIPRecText(const TdpIPAddressRec& rec) {
  if (rec.version != 4) return QString();
  const std::uint32_t v = rec.ip4;
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

// ---- feature frames ----

TSyslogRegFeatureFrame::TSyslogRegFeatureFrame(QWidget* parent) : TPluginFeatureFrame(parent) {
  setObjectName(QStringLiteral("ftfSyslogReg"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  chbSyslogIfNotRegistered = new QCheckBox(QStringLiteral("Send Syslog event when device is not registered with the Velm"), this);
  chbSyslogIfNotRegistered->setObjectName(QStringLiteral("chbSyslogIfNotRegistered"));
  l->addWidget(chbSyslogIfNotRegistered);
  connect(chbSyslogIfNotRegistered, &QCheckBox::toggled, this, [this](bool on) {
    TPluginProfileFrame* f = ProfileFrame();
    if (!f || f->SilentMode() || !f->ProfileProxy()) return;
    if (f->ProfileProxy()->SyslogIfNotRegistered == on) return;
    f->ProfileProxy()->SyslogIfNotRegistered = on;
    f->ValidateSetModified();
  });
}

TPluginProfileFrame* TSyslogRegFeatureFrame::ProfileFrame() const {
  if (!PluginFrame()) return nullptr;
  auto* f = qobject_cast<TPluginProfileFrame*>(PluginFrame());
  if (!f) throw std::logic_error("Assertion failure");
  return f;
}

void TSyslogRegFeatureFrame::InitControls() {
  chbSyslogIfNotRegistered->setChecked(ProfileFrame()->ProfileProxy()->SyslogIfNotRegistered);
}

TLocOnPhoneFeatureFrame::TLocOnPhoneFeatureFrame(QWidget* parent) : TPluginFeatureFrame(parent) {
  setObjectName(QStringLiteral("ftfLocOnPhone"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  chbAllowLocationSpecOnPhone = new QCheckBox(QStringLiteral("Allow location to be specified on the phone"), this);
  chbAllowLocationSpecOnPhone->setObjectName(QStringLiteral("chbAllowLocationSpecOnPhone"));
  l->addWidget(chbAllowLocationSpecOnPhone);
  connect(chbAllowLocationSpecOnPhone, &QCheckBox::toggled, this, [this](bool on) {
    TPluginProfileFrame* f = ProfileFrame();
    if (!f || f->SilentMode() || !f->ProfileProxy()) return;
    if (f->ProfileProxy()->AllowLocationSpecOnPhone == on) return;
    f->ProfileProxy()->AllowLocationSpecOnPhone = on;
    f->ValidateSetModified();
  });
}

TPluginProfileFrame* TLocOnPhoneFeatureFrame::ProfileFrame() const {
  if (!PluginFrame()) return nullptr;
  auto* f = qobject_cast<TPluginProfileFrame*>(PluginFrame());
  if (!f) throw std::logic_error("Assertion failure");
  return f;
}

void TLocOnPhoneFeatureFrame::InitControls() {
  chbAllowLocationSpecOnPhone->setChecked(ProfileFrame()->ProfileProxy()->AllowLocationSpecOnPhone);
}

// ---- base device frame ----

namespace deskphone_frames {
const char* const kIdCaptions[2] = {"&Device ID", "&Device Prefix"};
}  // namespace deskphone_frames

TBaseDeviceFrame::TBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TPluginDeviceFrame(owner, container, module) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("pnlDeviceMain"));
  FForm = new QFormLayout(left);
  FForm->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(left, 1);
  stUniqueID = new QLabel(QStringLiteral("&Device ID"), left);
  stUniqueID->setObjectName(QStringLiteral("stUniqueID"));
  edUniqueID = new QLineEdit(left);
  edUniqueID->setObjectName(QStringLiteral("edUniqueID"));
  stUniqueID->setBuddy(edUniqueID);
  stStartNumber = new QLabel(QStringLiteral("Start &Number"), left);
  stStartNumber->setObjectName(QStringLiteral("stStartNumber"));
  velmseStartNumber = new TVelmSpinEdit(left);
  velmseStartNumber->setObjectName(QStringLiteral("velmseStartNumber"));
  velmseStartNumber->SetMinMax(1, 999999);
  velmseStartNumber->SetValue(1);
  velmseStartNumber->Edit()->setMaxLength(11);
  stStartNumber->setBuddy(velmseStartNumber);
  FForm->addRow(stUniqueID, edUniqueID);
  FForm->addRow(stStartNumber, velmseStartNumber);
  connect(edUniqueID, &QLineEdit::textChanged, this, [this] { edUniqueIDChange(); });
}

TBaseDeviceProxy* TBaseDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TBaseDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

bool TBaseDeviceFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (message == 1) {
    if (output) *output = std::uintptr_t(std::uint32_t(velmseStartNumber->GetValue()));
    return true;
  }
  return TPluginDeviceFrame::PerformMessage(message, params, output);
}

void TBaseDeviceFrame::StartupControls() {
  TPluginDeviceFrame::StartupControls();
  edUniqueID->setMaxLength(31);
}

void TBaseDeviceFrame::InitControls() {
  TPluginDeviceFrame::InitControls();
  TBaseDeviceProxy* p = DeviceProxy();
  const bool range = HasFlag(pffRange);
  edUniqueID->setText(qtvcl::CodePage1252::ToUnicode(DPNameText(p->UniqueID)));
  stUniqueID->setText(QLatin1String(deskphone_frames::kIdCaptions[range ? 1 : 0]));
  FForm->setRowVisible(velmseStartNumber, range);
  UpdateStartNumber();
}

void TBaseDeviceFrame::UpdateStartNumber() {
  if (!HasFlag(pffRange)) return;
  const std::int32_t first = DPS_GetFirstFreeNumber(Container(), qtvcl::CodePage1252::FromUnicode(edUniqueID->text()), -1);
  if (first > 0) {
    velmseStartNumber->SetMinValue(first);
    velmseStartNumber->SetValue(first);
  }
}

void TBaseDeviceFrame::edUniqueIDChange() {
  if (SilentMode() || !DeviceProxy()) return;
  // An id the stored 8-bit text cannot hold is refused on the edit; the stored one stays.
  const QString refused = Check1252(edUniqueID->text(), stUniqueID->text().remove(QLatin1Char('&')));
  ProcessInputError(!refused.isEmpty(), edUniqueID, refused, dclError);
  if (!refused.isEmpty()) {
    Validate();
    return;
  }
  const QByteArray text = qtvcl::CodePage1252::FromUnicode(edUniqueID->text()).left(31);
  if (text == DPNameText(DeviceProxy()->UniqueID)) {
    Validate();  // a refusal may have just been taken back
    return;
  }
  DeviceProxy()->UniqueID = DPNameString(text);
  if (ValidateSetModified()) UpdateStartNumber();
}

// ---- profiled device frame ----

TProfiledDeviceFrame::TProfiledDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TBaseDeviceFrame(owner, container, module) {
  stProfile = new QLabel(QStringLiteral("&Profile"), edUniqueID->parentWidget());
  stProfile->setObjectName(QStringLiteral("stProfile"));
  cbProfile = new QComboBox(edUniqueID->parentWidget());
  cbProfile->setObjectName(QStringLiteral("cbProfile"));
  stProfile->setBuddy(cbProfile);
  FormLayout()->insertRow(0, stProfile, cbProfile);
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] { cbProfileChange(); });
}

void TProfiledDeviceFrame::InitControls() {
  TBaseDeviceFrame::InitControls();
  TDeviceProxy* d = DeviceProxy();
  TDPProfileStrings profiles;
  GetProfilesStringList(ProfilesList(), profiles, true);
  cbProfile->clear();
  for (std::int32_t i = 0; i < profiles.Names.size(); ++i)
    cbProfile->addItem(profiles.Names[i], qlonglong(profiles.Profiles[i]->getProfileID()));
  cbProfile->setCurrentIndex(cbProfile->findData(qlonglong(d->ProfileID)));
}

void TProfiledDeviceFrame::cbProfileChange() {
  if (SilentMode() || cbProfile->currentIndex() < 0 || !DeviceProxy()) return;
  DeviceProxy()->ProfileID = cbProfile->currentData().toLongLong();
  UpdateCurrentProfile();
  EnDisableControls();
  ValidateSetModified();
}

// ---- SIP device frame ----

TSIPDeviceFrame::TSIPDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TProfiledDeviceFrame(owner, container, module) {
  QWidget* box = edUniqueID->parentWidget();
  stMACAddress = new QLabel(QStringLiteral("&MAC Address"), box);
  stMACAddress->setObjectName(QStringLiteral("stMACAddress"));
  edMACAddress = new QLineEdit(box);
  edMACAddress->setObjectName(QStringLiteral("edMACAddress"));
  edMACAddress->setInputMask(QStringLiteral("HH-HH-HH-HH-HH-HH;_"));
  edMACAddress->setText(QStringLiteral("00-00-00-00-00-00"));
  edMACAddress->installEventFilter(new deskphone_frames::MacKeyFilter(edMACAddress));
  stMACAddress->setBuddy(edMACAddress);
  // The chain beside the id and MAC rows shows that the one follows the other.
  auto* macRow = new QWidget(box);
  auto* macLayout = new QHBoxLayout(macRow);
  macLayout->setContentsMargins(0, 0, 0, 0);
  macLayout->addWidget(edMACAddress, 1);
  imgChain = new QLabel(QStringLiteral("\u26D3"), macRow);
  imgChain->setObjectName(QStringLiteral("imgChain"));
  macLayout->addWidget(imgChain);
  shpTop = new QFrame(macRow);
  shpVert = new QFrame(macRow);
  shpBottom = new QFrame(macRow);
  shpTop->setObjectName(QStringLiteral("shpTop"));
  shpVert->setObjectName(QStringLiteral("shpVert"));
  shpBottom->setObjectName(QStringLiteral("shpBottom"));
  for (QFrame* s : {shpTop, shpBottom}) s->setFrameShape(QFrame::HLine);
  shpVert->setFrameShape(QFrame::VLine);
  for (QWidget* w : {static_cast<QWidget*>(imgChain), static_cast<QWidget*>(shpTop), static_cast<QWidget*>(shpVert),
                     static_cast<QWidget*>(shpBottom)}) {
    if (w != imgChain) macLayout->addWidget(w);
    w->hide();
  }
  stIP = new QLabel(QStringLiteral("LAN &IP"), box);
  stIP->setObjectName(QStringLiteral("stIP"));
  velmipIP = new TCustomVelmIPAddress(box);
  velmipIP->setObjectName(QStringLiteral("velmipIP"));
  stIP->setBuddy(velmipIP);
  stProxyPassword = new QLabel(QStringLiteral("SIP Proxy Pass&word"), box);
  stProxyPassword->setObjectName(QStringLiteral("stProxyPassword"));
  edProxyPassword = new QLineEdit(box);
  edProxyPassword->setObjectName(QStringLiteral("edProxyPassword"));
  edProxyPassword->setEchoMode(QLineEdit::Password);
  stProxyPassword->setBuddy(edProxyPassword);
  cbIDLinkedToMAC = new QCheckBox(QStringLiteral("&Use MAC Address as Device ID"), box);
  cbIDLinkedToMAC->setObjectName(QStringLiteral("cbIDLinkedToMAC"));
  FormLayout()->addRow(stMACAddress, macRow);
  FormLayout()->addRow(stIP, velmipIP);
  FormLayout()->addRow(stProxyPassword, edProxyPassword);
  FormLayout()->addRow(QString(), cbIDLinkedToMAC);
  connect(edMACAddress, &QLineEdit::textChanged, this, [this] { edMACAddressChange(); });
  connect(velmipIP, &TCustomVelmIPAddress::Change, this, [this] { velmipIPChange(); });
  connect(edProxyPassword, &QLineEdit::textChanged, this, [this] { edProxyPasswordChange(); });
  connect(cbIDLinkedToMAC, &QCheckBox::toggled, this, [this] { cbIDLinkedToMACClick(); });
}

TSIPDeviceProxy* TSIPDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TSIPDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

TFrameHelper* TSIPDeviceFrame::Helper() const { return static_cast<TFrameHelper*>(TPluginFrame::Helper()); }
TFrameHelperClass TSIPDeviceFrame::GetFrameHelperClass() const { return &deskphone_frames::MakeHelper; }

void TSIPDeviceFrame::StartupControls() {
  TProfiledDeviceFrame::StartupControls();
  static const QRegularExpression allowed(QStringLiteral("[A-Za-z0-9.,:;\\-_#*()'\"&%/\\\\<>~+=?!@]{0,31}"));
  edProxyPassword->setValidator(new QRegularExpressionValidator(allowed, edProxyPassword));
  edProxyPassword->setMaxLength(31);
}

bool TSIPDeviceFrame::IDLinkedToMACAtStart() {
  if (HasFlag(pffRange)) return false;
  if (HasFlag(pffCreating)) return true;
  t_ethernet_address m;
  std::memcpy(&m, DeviceProxy()->MacAddress.mac, 6);
  return QString::fromLatin1(DPNameText(DeviceProxy()->UniqueID)) == QString(MacAddressToShortString(m));
}

void TSIPDeviceFrame::InitControls() {
  TProfiledDeviceFrame::InitControls();
  TSIPDeviceProxy* d = DeviceProxy();
  t_ethernet_address m;
  std::memcpy(&m, d->MacAddress.mac, 6);
  edMACAddress->setText(QString(MacAddressToString(m)));
  SetIDLinkedToMAC(IDLinkedToMACAtStart());
  const bool range = HasFlag(pffRange);
  cbIDLinkedToMAC->setVisible(!range);
  velmipIP->SetIPRec(deskphone_frames::FromDP(d->AssignedIP));
  FormLayout()->setRowVisible(velmipIP, !range);
  edProxyPassword->setText(QString::fromLatin1(DPNameText(d->ProxyPassword)));
}

void TSIPDeviceFrame::EnDisableControls() {
  TProfiledDeviceFrame::EnDisableControls();
  TProfileProxy* p = DeviceProxy() ? DeviceProxy()->Profile() : nullptr;
  const bool staticIP = p && p->getGetsStaticIP();
  velmipIP->setEnabled(staticIP);
  stIP->setEnabled(staticIP);
}

void TSIPDeviceFrame::SetIDLinkedToMAC(bool linked) {
  const bool changed = fIDLinkedToMAC != linked;
  fIDLinkedToMAC = linked;
  if (linked && DeviceProxy()) {
    const QString mac = NormalizeMAC(edMACAddress->text());
    if (edUniqueID->text() != mac) {
      DeviceProxy()->UniqueID = DPNameString(mac.left(31).toLatin1());
      PushSilentMode(true);
      edUniqueID->setText(mac.left(31));
      PopSilentMode();
      Validate();
    }
  }
  edUniqueID->setEnabled(!linked);
  stUniqueID->setEnabled(!linked);
  {
    const QSignalBlocker b(cbIDLinkedToMAC);
    cbIDLinkedToMAC->setChecked(linked);
  }
  for (QWidget* w : {static_cast<QWidget*>(imgChain), static_cast<QWidget*>(shpTop), static_cast<QWidget*>(shpVert),
                     static_cast<QWidget*>(shpBottom)})
    w->setVisible(linked);
  if (changed && !SilentMode()) UpdateModifiedStateIfNeeded(true);
}

void TSIPDeviceFrame::SetBottomControlsOffset(int offset) {
  const int distance = offset - fTotalBottomControlsOffset;
  fTotalBottomControlsOffset = offset;
  MoveBottomControls(distance);
}

void TSIPDeviceFrame::MoveBottomControls(int distance) {
  // The form layout places the box under the last visible row; the distance is kept for the
  // derived frames that move controls of their own.
  (void)distance;
}

void TSIPDeviceFrame::edMACAddressChange() {
  if (SilentMode() || !DeviceProxy()) return;
  const bool complete = edMACAddress->hasAcceptableInput();
  ProcessInputError(!complete, edMACAddress, QStringLiteral("Invalid ") + QStringLiteral("MAC address"), dclError);
  if (complete) {
    const t_ethernet_address m = StringToMacAddress(edMACAddress->text());
    std::memcpy(DeviceProxy()->MacAddress.mac, &m, 6);
    if (fIDLinkedToMAC) edUniqueID->setText(NormalizeMAC(edMACAddress->text()).left(31));
  }
  ValidateSetModified();
}

void TSIPDeviceFrame::velmipIPChange() {
  if (SilentMode() || !DeviceProxy()) return;
  Helper()->velmipAddrChange(velmipIP, DeviceProxy()->AssignedIP, QStringLiteral("LAN IP address"), false);
}

void TSIPDeviceFrame::edProxyPasswordChange() {
  if (SilentMode() || !DeviceProxy()) return;
  const QByteArray text = edProxyPassword->text().trimmed().toLatin1().left(31);
  if (text == DPNameText(DeviceProxy()->ProxyPassword)) return;
  DeviceProxy()->ProxyPassword = DPNameString(text);
  ValidateSetModified();
}

void TSIPDeviceFrame::cbIDLinkedToMACClick() {
  if (SilentMode()) return;
  if (cbIDLinkedToMAC->isChecked() != fIDLinkedToMAC) SetIDLinkedToMAC(cbIDLinkedToMAC->isChecked());
}

TTarnDeviceProxy* TTarnDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

// ---- desk-phone profile frame base ----

TTarnProfileProxy* TTarnProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

TFrameHelper* TTarnProfileFrame::Helper() const { return static_cast<TFrameHelper*>(TPluginFrame::Helper()); }
bool TTarnProfileFrame::StoreAnsiText(QLineEdit* edit, QString& field, const QString& value, const QString& setting) {
  if (SilentMode() || !PluginObjectProxy()) return false;
  const QString refused = Check1252(value, setting, edit->echoMode() != QLineEdit::Normal);
  ProcessInputError(!refused.isEmpty(), edit, refused, dclError);
  if (refused.isEmpty() && Store(field, value)) return true;
  Validate();  // the refusal shown, or taken away by a text equal to the stored one
  return false;
}

TFrameHelperClass TTarnProfileFrame::GetFrameHelperClass() const { return &deskphone_frames::MakeHelper; }

bool TTarnProfileFrame::IsReadOnly() const {
  return (ProfileProxy() && ProfileProxy()->IsDefault) || !DPS_CanModify(Container());
}

void TTarnProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  if (IsReadOnly()) SetReadOnly(this, true);
}

void TTarnProfileFrame::ShowEndPointSource(ProxySourceEnum source, const TEndPoint& endPoint,
                                           const QString& addressCaption, QLabel* portLabel, QLabel* addressLabel,
                                           TVelmSpinEdit* port, QLineEdit* address) {
  address->setEnabled(source == prsSpecifiedAddress);
  port->setEnabled(source == prsSpecifiedAddress);
  port->setVisible(source != prsDomain);
  portLabel->setVisible(source != prsDomain);
  addressLabel->setText(source == prsDomain ? QStringLiteral("Domain") : addressCaption);
  PushSilentMode(true);
  switch (source) {
    case prsExternalAddress: {
      const std::uint32_t ip = DPS_GetMainIP(Container(), 0);
      address->setText(QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF));
      port->SetValue(DPS_GetUDPPort(Container(), 0));
      break;
    }
    case prsSpecifiedAddress:
      address->setText(endPoint.URI);
      port->SetValue(endPoint.Port);
      break;
    case prsDomain:
      try {
        address->setText(DPS_GetDomain(Container(), QString()));
      } catch (...) {
        address->clear();
      }
      break;
  }
  PopSilentMode();
}

QString TTarnProfileFrame::GetActiveTabPath(QTabWidget* pages) {
  QWidget* page = pages->currentWidget();
  return pages->objectName() + QLatin1Char('.') + (page ? page->objectName() : QString()) + QLatin1Char('.') +
         pages->tabText(pages->currentIndex());
}

bool TTarnProfileFrame::SetActiveTabPath(QTabWidget* pages, const QString& path) {
  const QStringList parts = path.split(QLatin1Char('.'));
  if (parts.size() >= 2) {
    for (int i = 0; i < pages->count(); ++i) {
      if (pages->widget(i)->objectName() != parts[1]) continue;
      if (!pages->isTabVisible(i)) break;
      pages->setCurrentIndex(i);
      return true;
    }
  }
  pages->setCurrentIndex(0);
  return false;
}
