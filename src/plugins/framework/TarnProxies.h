// Base proxies of the maker's SIP desk phones: a helper with the address, name and server checks
// their profiles need, the abstract profile proxy, and the SIP device proxy chain.
#pragma once

#include <QString>

#include <memory>

#include "BaseDeviceProxy.h"
#include "DeskPhoneSettings.h"
#include "PluginObjectProxies.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"

// Each check records "Invalid <setting>: <reason>" as an error of the helper's proxy, which ends
// the running validation.
class TTarnProxyHelper : public TProxyHelper {
 public:
  using TProxyHelper::TProxyHelper;

  void CheckHostIP(const QString& ip, const QString& setting, TIPValidationOptions options);
  void CheckHostIP(std::uint32_t ip, const QString& setting, TIPValidationOptions options);
  void CheckHostIP(std::uint32_t ip, std::uint32_t mask, const QString& setting, TIPValidationOptions options);
  void CheckHostName(const QString& host, const QString& setting, TIPValidationOptions options);
  void CheckNetwork(std::uint32_t network, std::uint32_t mask, const QString& setting,
                    TNetworkValidationOptions options);
  void CheckDomainName(const QString& domain, const QString& setting, TIPValidationOptions options);
  void CheckEMailAddress(const QString& address, const QString& setting, TEMailValidationOptions options);
  void CheckUserFQDN(const QString& address, const QString& setting, TEMailValidationOptions options);

  // The end point's address must be given and be a host address or name.
  void CheckAddress(const TEndPoint& endPoint, const QString& setting);
  void CheckProxy(const TSIPProxy& proxy);
  // The profile must have a failover node (-1: none chosen).
  void CheckFailover();
  void CheckTFTPSettings(const TIPSettings& settings, bool dhcp, bool serverCanBeFQDN);

 private:
  void Report(bool valid, const QString& setting, const QString& reason);
};

class TTarnProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnProxyHelper>; }
  TTarnProxyHelper* Helper() const { return TypedProxyHelper<TTarnProxyHelper>(TProfileProxy::Helper()); }
  // Refuses: only a model's class names a device type.
  TdpNameString GetDeviceType() const override;
};

class TProfiledDeviceProxy : public TBaseDeviceProxy {
 public:
  using TBaseDeviceProxy::TBaseDeviceProxy;
};

class TSIPDeviceProxy : public TProfiledDeviceProxy {
 public:
  using TProfiledDeviceProxy::TProfiledDeviceProxy;
  void FillHardcode() override;
  void CheckErrors() override;
};

class TTarnDeviceProxy : public TSIPDeviceProxy {
 public:
  using TSIPDeviceProxy::TSIPDeviceProxy;
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnProxyHelper>; }
  TTarnProxyHelper* Helper() const { return TypedProxyHelper<TTarnProxyHelper>(TSIPDeviceProxy::Helper()); }
  // The device's profile proxy; null when the device has none.
  TTarnProfileProxy* ProfileProxy() const;
};

// "Do not use the <class> class explicitly!"
[[noreturn]] void RefuseAbstractClass(const void* object, const std::type_info& type);
