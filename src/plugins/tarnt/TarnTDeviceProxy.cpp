/*
 * Keeps one phone's own settings in a configuration-library handle and moves them between that
 * handle, the Settings and AssignedIP fields and the stored custom text. Load parses the text into
 * a fresh handle and fills the fields; Save writes the fields into the handle, reads the text back
 * out and stores it if the text had been accepted. The key settings object works on the same
 * handle through three callbacks and gets a new key list when the body is set or read. Line count
 * and line numbers come from the profile proxy when there is one.
 */
#include "TarnTDeviceProxy.h"

#include "AastraConfigLib.h"
#include "DPUtils.h"
#include "TarnTProfileProxy.h"
#include "TarnProxies.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace {
QString deviceLineKey(const char* field, int n) { return QStringLiteral("sip line%1 %2").arg(n).arg(QLatin1String(field)); }
// The order is shared: LoadLineSettings picks fields by index 0 to 3, and SaveLineSettings pairs
// them with its values array.
constexpr const char* kTarnTDeviceLineFields[4] = {"user name", "auth name", "password", "screen name"};
}  // namespace

TTarnTBaseDeviceProxy::TTarnTBaseDeviceProxy(IDevice* device, IDevicePluginServant* servant,
                                             TBasicProfileProxy* profileProxy, bool owns)
    : TBaseDeviceProxy(device, servant, profileProxy, owns), id_(kAastraConfigNoHandle) {
  SetKDBTreeUsed(false);
  // The callbacks look up id_ when they run, so Load can replace the handle without rebuilding
  // this object.
  keySettings_ = std::make_unique<TTarnTKeySettings>(
      dynamic_cast<TTarnTBaseProfileProxy*>(profileProxy),
      [this](const QString& k, const QString& v) { SetConfigValue(k, v); },
      [this](const QString& k, const QString& d) { return GetConfigValue(k, d); },
      [this](const QString& k) { DeleteConfigValue(k); }, kcDevice);
}

TTarnTBaseDeviceProxy::~TTarnTBaseDeviceProxy() {
  // The key settings go first, because their callbacks reach the handle that is freed next.
  keySettings_.reset();
  if (id_ != kAastraConfigNoHandle) DeviceConfigFree(id_);
}

void TTarnTBaseDeviceProxy::ProfileProxyReplaced(TBasicProfileProxy*) {
  keySettings_->SetProfileProxy(dynamic_cast<TTarnTBaseProfileProxy*>(TProfiledBasicDeviceProxy::ProfileProxy()));
}

TTarnTBaseProfileProxy* TTarnTBaseDeviceProxy::ProfileProxy() const {
  return TypedProfileProxy<TTarnTBaseProfileProxy>(TProfiledBasicDeviceProxy::ProfileProxy());
}

QString TTarnTBaseDeviceProxy::GetConfigValue(const QString& key, const QString& def) const {
  // A key stored with an empty value reads like an absent one: both give the default.
  const QString v = QString::fromUtf8(DeviceConfigGetValue(id_, key.toLatin1().constData()));
  return v.isEmpty() ? def : v;
}
void TTarnTBaseDeviceProxy::SetConfigValue(const QString& key, const QString& value) {
  DeviceConfigSetValue(id_, key.toLatin1().constData(), value.toUtf8().constData());
}
void TTarnTBaseDeviceProxy::DeleteConfigValue(const QString& key) {
  if (!key.isEmpty()) DeviceConfigDeleteValue(id_, key.toLatin1().constData());
}

void TTarnTBaseDeviceProxy::RefreshKeyList() {
  keySettings_->SetConfigKeyList(QString::fromUtf8(DeviceConfigGetKeyList(id_)).split(QLatin1Char('\n')));
}

bool TTarnTBaseDeviceProxy::SetBodyToDLL() {
  // Line ends are unified on a copy, so body_ keeps the text as it was given even when the library
  // refuses it.
  QString t = body_;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const bool ok = DeviceConfigSetBody(id_, t.toUtf8().constData());
  if (ok) RefreshKeyList();
  return ok;
}

void TTarnTBaseDeviceProxy::GetBodyFromDLL() {
  body_ = QString::fromUtf8(DeviceConfigGetBody(id_));
  // The library's text has bare line feeds; body_ holds it with CR LF.
  body_.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  RefreshKeyList();
}

void TTarnTBaseDeviceProxy::Load() {
  TBaseDeviceProxy::Load();
  body_ = QString::fromUtf8(getCustomValue());
  // A second Load must not leak the handle of the first, so the old one is freed before a fresh
  // one is requested.
  if (id_ != kAastraConfigNoHandle) DeviceConfigFree(id_);
  id_ = DeviceConfigReset();
  bodyValid_ = SetBodyToDLL();
  if (!bodyValid_) {
    // The stored text stays as it is (shown for editing); the handle starts empty.
    DeviceConfigSetBody(id_, "");
    RefreshKeyList();
  }
  LoadLineSettings();
}

int TTarnTBaseDeviceProxy::LineCount() const {
  const TTarnTBaseProfileProxy* p = ProfileProxy();
  // Settings.Lines has nine entries, so a profile with 12 lines still yields 9 and the index loops
  // stay inside the array.
  return p ? std::min(p->GetRegNumberCount(), 9) : 9;
}

int TTarnTBaseDeviceProxy::LineNumber(int index) const {
  const TTarnTBaseProfileProxy* p = ProfileProxy();
  return p && index < p->GetRegNumberCount() ? p->SIPSettings.RegistrationNumbers.GetNumber(index)->Number : index + 1;
}

int TTarnTBaseDeviceProxy::GetHomeVelmIndex() const {
  const TTarnTBaseProfileProxy* p = ProfileProxy();
  if (!p) return -1;
  const int home = p->GetHomeRegNumber();
  // Home line number 1 becomes index 0; -1 stands for no profile or no home line.
  return home < 0 ? -1 : home - 1;
}

int TTarnTBaseDeviceProxy::GetRedundancyIndex() const {
  const TTarnTBaseProfileProxy* p = ProfileProxy();
  if (!p) return -1;
  const TRegistrationNumbers& l = p->SIPSettings.RegistrationNumbers;
  for (int i = 0; i < l.Count(); ++i)
    if (l.GetNumber(i)->RegistrarSource == asRedundancy) return i;
  return -1;
}

bool TTarnTBaseDeviceProxy::GetsStaticIP() const {
  TTarnTBaseProfileProxy* p = ProfileProxy();
  return p && p->getGetsStaticIP();
}

void TTarnTBaseDeviceProxy::LoadLineSettings() {
  const QString ip = GetConfigValue(QStringLiteral("ip"));
  AssignedIP = TdpIPAddressRec();
  if (!ip.isEmpty()) {
    AssignedIP.version = 4;
    AssignedIP.ip4 = StringToNumIpAddr(ip);
  }
  const QString unique = qtvcl::CodePage1252::ToUnicode(DPNameText(UniqueID));
  const int home = GetHomeVelmIndex(), redundancy = GetRedundancyIndex();
  for (int i = 0; i < LineCount(); ++i) {
    const int n = LineNumber(i);
    TTarnTDeviceRegNum& l = Settings.Lines[static_cast<std::size_t>(i)];
    // The home and redundancy lines take the device's own UniqueID as id and user name, whatever
    // the text holds for them.
    if (i == home || i == redundancy) {
      l.DeviceID = l.UserName = unique;
    } else {
      l.DeviceID = TTarnTKeySettings::UnquoteKeyValue(GetConfigValue(deviceLineKey(kTarnTDeviceLineFields[0], n)));
      l.UserName = TTarnTKeySettings::UnquoteKeyValue(GetConfigValue(deviceLineKey(kTarnTDeviceLineFields[1], n)));
    }
    l.Password = TTarnTKeySettings::UnquoteKeyValue(GetConfigValue(deviceLineKey(kTarnTDeviceLineFields[2], n)));
    l.ScreenName = TTarnTKeySettings::UnquoteKeyValue(GetConfigValue(deviceLineKey(kTarnTDeviceLineFields[3], n)));
  }
  keySettings_->SetProfileProxy(ProfileProxy());
  keySettings_->LoadKeySettings();
}

void TTarnTBaseDeviceProxy::SaveLineSettings() {
  // The key is removed when the profile hands out no static address, so that an old address does
  // not stay in the text.
  if (GetsStaticIP() && AssignedIP.version == 4)
    SetConfigValue(QStringLiteral("ip"), NumIpAddrToString(AssignedIP.ip4));
  else
    DeleteConfigValue(QStringLiteral("ip"));
  for (int i = 0; i < LineCount(); ++i) {
    const int n = LineNumber(i);
    const TTarnTDeviceRegNum& l = Settings.Lines[static_cast<std::size_t>(i)];
    const QString values[4] = {l.DeviceID, l.UserName, l.Password, l.ScreenName};
    for (int f = 0; f < 4; ++f)
      SetConfigValue(deviceLineKey(kTarnTDeviceLineFields[f], n), TTarnTKeySettings::QuoteKeyValue(values[f]));
  }
  if (const TTarnTBaseProfileProxy* p = ProfileProxy())
    for (int n = 1; n <= 9; ++n)
      if (!p->SIPSettings.RegistrationNumbers.GetRegNumberByLine(n))
        for (const char* f : kTarnTDeviceLineFields) DeleteConfigValue(deviceLineKey(f, n));
  if (!keySettings_->ProfileProxy() && ProfileProxy()) keySettings_->SetProfileProxy(ProfileProxy());
  if (keySettings_->ProfileProxy()) keySettings_->SaveKeySettings();
}

void TTarnTBaseDeviceProxy::Save() {
  // The fields must reach the handle before GetBodyFromDLL below reads the text that is stored.
  SaveLineSettings();
  Greeting = Settings.Lines[0].ScreenName.isEmpty() ? qtvcl::CodePage1252::ToUnicode(DPNameText(UniqueID))
                                                    : Settings.Lines[0].ScreenName;
  TBaseDeviceProxy::Save();
  // A stored text the library refused stays as it was.
  if (!bodyValid_) return;
  GetBodyFromDLL();
  setCustomValue(body_.toUtf8());
}

void TTarnTBaseDeviceProxy::FillHardcode() {
  TBaseDeviceProxy::FillHardcode();
  Protocol = ptSIP;
}

bool TTarnTBaseDeviceProxy::SetScreenName(IDevicePluginServant*, const QString& value) {
  LoadLineSettings();
  // False tells the caller that the name equals the current greeting and that nothing was changed.
  if (value == Greeting) return false;
  Settings.Lines[0].ScreenName = value;
  return true;
}

void TTarnTBaseDeviceProxy::CheckErrors() {
  TBaseDeviceProxy::CheckErrors();
  // A stored text the library refuses opens empty and is kept; the conflict says so.
  if (!bodyValid_) SetError(QStringLiteral("Configuration is invalid."), dclError);
  bool zeroMac = true;
  for (std::uint8_t b : MacAddress.mac) zeroMac = zeroMac && b == 0;
  if (zeroMac) SetError(InvalidSetting(QStringLiteral("MAC address"), QString()), dclError);
  if (!RangeMode() && GetsStaticIP()) {
    const QString setting = QStringLiteral("LAN IP address");
    if (AssignedIP.version != 4 || AssignedIP.ip4 == 0) {
      SetError(InvalidSetting(setting, QString()), dclError);
    } else {
      QString reason;
      if (!IsValidHostIP(AssignedIP.ip4, reason, 0)) SetError(InvalidSetting(setting, reason), dclError);
    }
  }
  const TTarnTBaseProfileProxy* p = ProfileProxy();
  if (!p) return;
  const TRegistrationNumbers& lines = p->SIPSettings.RegistrationNumbers;
  const int count = std::min(lines.Count(), 9);
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      // Pairs are compared when both lines register with asExternalAddress; two empty ids do not
      // count as equal.
      if (lines.GetNumber(i)->RegistrarSource != asExternalAddress ||
          lines.GetNumber(j)->RegistrarSource != asExternalAddress)
        continue;
      const QString& a = Settings.Lines[static_cast<std::size_t>(i)].DeviceID;
      if (!a.isEmpty() && a == Settings.Lines[static_cast<std::size_t>(j)].DeviceID)
        SetError(QStringLiteral("Line %1 and %2 have the same Device ID")
                     .arg(lines.GetNumber(i)->Number)
                     .arg(lines.GetNumber(j)->Number),
                 dclError);
    }
}
