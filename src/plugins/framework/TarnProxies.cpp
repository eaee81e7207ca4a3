/*
 * Validates the settings of SIP desk phones and their profiles. Most helper checks hand a value to
 * a validator that answers yes or no and fills in a reason, and Report turns a no into an error on
 * the proxy. The checks for proxies and TFTP first decide from the settings which addresses are in
 * use. TSIPDeviceProxy checks its MAC and LAN address through SetError, after the base class has
 * done its part.
 */
#include "TarnProxies.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "DPUtils.h"

// GetDeviceType passes typeid(*this), which gives the run-time class, so a model class without its
// own override is the one named in the message.
void RefuseAbstractClass(const void*, const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Falls back to the raw type name when demangling fails. The text is copied before free releases
  // the buffer, which __cxa_demangle allocates with malloc; free accepts the null left by a
  // failure.
  const QString className = QString::fromLatin1(status == 0 && name ? name : type.name());
  std::free(name);
  throw std::runtime_error(QStringLiteral("Do not use the %1 class explicitly!").arg(className).toStdString());
}

// ---- helper ----

void TTarnProxyHelper::Report(bool valid, const QString& setting, const QString& reason) {
  if (!valid) SetError(InvalidSetting(setting, reason), dclError);
}

void TTarnProxyHelper::CheckHostIP(const QString& ip, const QString& setting, TIPValidationOptions options) {
  QString reason;
  // Report takes the reason by reference, so it sees the text the validator writes although
  // arguments are evaluated in no fixed order. Taken by value, it could be copied while still
  // empty. The checks below rely on this too.
  Report(IsValidHostIP(ip, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckHostIP(std::uint32_t ip, const QString& setting, TIPValidationOptions options) {
  QString reason;
  Report(IsValidHostIP(ip, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckHostIP(std::uint32_t ip, std::uint32_t mask, const QString& setting,
                                   TIPValidationOptions options) {
  QString reason;
  Report(IsValidHostIP(ip, mask, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckHostName(const QString& host, const QString& setting, TIPValidationOptions options) {
  QString reason;
  Report(IsValidHostName(host, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckNetwork(std::uint32_t network, std::uint32_t mask, const QString& setting,
                                    TNetworkValidationOptions options) {
  QString reason;
  Report(IsValidNetwork(network, mask, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckDomainName(const QString& domain, const QString& setting, TIPValidationOptions options) {
  QString reason;
  Report(IsValidDomainName(domain, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckEMailAddress(const QString& address, const QString& setting,
                                         TEMailValidationOptions options) {
  QString reason;
  Report(IsValidEMail(address, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckUserFQDN(const QString& address, const QString& setting,
                                     TEMailValidationOptions options) {
  QString reason;
  Report(IsValidUserFQDN(address, reason, options), setting, reason);
}

void TTarnProxyHelper::CheckAddress(const TEndPoint& endPoint, const QString& setting) {
  CheckHostName(endPoint.URI, setting, ipMandatory);
}

void TTarnProxyHelper::CheckProxy(const TSIPProxy& proxy) {
  // With another source the main address is not looked at and may stay blank. The backup is judged
  // by its own switch, whatever the main source is.
  if (proxy.MainProxySource == prsSpecifiedAddress) CheckAddress(proxy.MainProxy, QStringLiteral("Proxy"));
  if (proxy.UseBackupProxy) CheckAddress(proxy.BackupProxy, QStringLiteral("Backup proxy"));
}

void TTarnProxyHelper::CheckFailover() {
  // The same helper class serves device proxies; for those the cast gives null and nothing is
  // reported.
  auto* profile = dynamic_cast<TProfileProxy*>(Proxy());
  if (profile && profile->FailoverNodeId == -1)
    SetError(QStringLiteral("Please, specify Failover Velmnode"), dclError);
}

void TTarnProxyHelper::CheckTFTPSettings(const TIPSettings& settings, bool dhcp, bool serverCanBeFQDN) {
  const QString what = serverCanBeFQDN ? QStringLiteral("TFTP Server address") : QStringLiteral("TFTP Server IP address");
  switch (settings.TFTPSource) {
    case tftpssFixed: {
      const quint32 ip = StringToNumIpAddr(settings.TFTPAddress);
      if (ip == 0) SetError(QStringLiteral("Fixed ") + what + QStringLiteral(" can not be blank or 0.0.0.0"), dclError);
      if (serverCanBeFQDN)
        CheckHostName(settings.TFTPAddress, QStringLiteral("Fixed ") + what, 0);
      else
        CheckHostIP(ip, QStringLiteral("Fixed ") + what, 0);
      break;
    }
    case tftpssDHCP:
      if (!dhcp) SetError(what + QStringLiteral(" can not be obtained from DHCP when DHCP is disabled"), dclError);
      break;
    default:
      break;
  }
}

// ---- profile ----

TdpNameString TTarnProfileProxy::GetDeviceType() const { RefuseAbstractClass(this, typeid(*this)); }

// ---- devices ----

void TSIPDeviceProxy::FillHardcode() {
  TProfiledDeviceProxy::FillHardcode();
  // Set after the base call, so SIP stands whatever the base filled in.
  Protocol = ptSIP;
}

void TSIPDeviceProxy::CheckErrors() {
  TProfiledDeviceProxy::CheckErrors();
  bool zeroMac = true;
  // One non-zero byte is enough to pass; all zeros count as no address.
  for (std::uint8_t b : MacAddress.mac) zeroMac = zeroMac && b == 0;
  if (zeroMac) SetError(InvalidSetting(QStringLiteral("MAC address"), QString()), dclError);
  // The LAN address is checked for a device outside range mode whose profile gives it a static IP.
  // The null test has to come before getGetsStaticIP.
  if (RangeMode() || !Profile() || !Profile()->getGetsStaticIP()) return;
  const QString setting = QStringLiteral("LAN IP address");
  if (AssignedIP.version == 0 || (AssignedIP.version == 4 && AssignedIP.ip4 == 0)) {
    SetError(InvalidSetting(setting, QString()), dclError);
  } else if (AssignedIP.version != 4) {
    // The exception object is built for its message text and is not thrown.
    SetError(InvalidSetting(setting, EIP6NotSupported().Message()), dclError);
  } else {
    QString reason;
    if (!IsValidHostIP(AssignedIP.ip4, reason, 0)) SetError(InvalidSetting(setting, reason), dclError);
  }
}

TTarnProfileProxy* TTarnDeviceProxy::ProfileProxy() const {
  // The qualified call reaches the base version; an unqualified one would call this method again
  // without end.
  return TypedProfileProxy<TTarnProfileProxy>(TSIPDeviceProxy::ProfileProxy());
}
