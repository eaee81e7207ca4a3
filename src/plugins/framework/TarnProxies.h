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
class TTarnProxyHelper : public TBasicProxyHelper {
 public:
  explicit TTarnProxyHelper(TPluginObjectProxy* proxy) : TBasicProxyHelper(proxy), proxy_(proxy) {}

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
  TPluginObjectProxy* proxy_;
};

class TTarnProfileProxy : public TProfileProxy {
 public:
  TTarnProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  TTarnProxyHelper* Helper() const { return helper_.get(); }
  // Refuses: only a model's class names a device type.
  TdpNameString GetDeviceType() const override;

 private:
  std::unique_ptr<TTarnProxyHelper> helper_;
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
  TTarnDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy, bool owns);
  TTarnProxyHelper* Helper() const { return helper_.get(); }
  // The device's profile proxy; null when the device has none.
  TTarnProfileProxy* ProfileProxy() const;

 private:
  std::unique_ptr<TTarnProxyHelper> helper_;
};

// The profile proxy of a device as the model's class; another class is a programming error.
template <class P>
P* TypedProfileProxy(TBasicProfileProxy* p) {
  if (!p) return nullptr;
  auto* typed = dynamic_cast<P*>(p);
  if (!typed) throw std::logic_error("Assertion failure");
  return typed;
}

// "Do not use the <class> class explicitly!"
[[noreturn]] void RefuseAbstractClass(const void* object, const std::type_info& type);
