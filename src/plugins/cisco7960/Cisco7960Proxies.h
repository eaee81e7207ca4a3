// DP_VendorCisco7960: a free configuration text per profile, fixed capabilities, a phone label
// per device; no configuration files.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"
#include "TarnProxies.h"

class TCisco7960ProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  static TdpNameString DeviceTypeName();
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;

  QString CiscoConfig;  // lines separated by CR LF
};

class TCisco7960DeviceProxy : public TSIPDeviceProxy {
 public:
  using TSIPDeviceProxy::TSIPDeviceProxy;
  void FillDefaults() override;
  TCisco7960ProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TCisco7960ProfileProxy>(TSIPDeviceProxy::ProfileProxy());
  }
};

class TCisco7960PluginModule : public TDevicePluginModule {
 public:
  explicit TCisco7960PluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

// The proxy classes of the module.
const TProfileProxyClass* Cisco7960ProfileProxyClass();
const TDeviceProxyClass* Cisco7960DeviceProxyClass();
// The frame classes (Cisco7960Frames.cpp).
const TPluginFrameClass* Cisco7960ProfileFrameClass();
const TPluginFrameClass* Cisco7960DeviceFrameClass();

class TCisco7960Plugin : public TDevicePlugin {
 public:
  TCisco7960Plugin();

 protected:
  void CreateModules() override;
};
