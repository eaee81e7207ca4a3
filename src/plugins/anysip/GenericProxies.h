// DP_AnySIP: any SIP device, described by the capabilities the administrator sets in its
// profile; a contact for devices that do not register and a SIP proxy password per device.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"
#include "TarnProxies.h"

class TGenericProfileProxy : public TProfileProxy {
 public:
  TGenericProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  static TdpNameString DeviceTypeName();
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  void FillDefaults() override;
};

// Auto-answer types of the profile option.
enum TGenericAutoAnswer : std::int32_t { gaaNone = 0, gaaVedavoOld = 1, gaaAlertInfo = 2, gaaAllCalls = 3 };

class TGenericDeviceProxy : public TProfiledDeviceProxy {
 public:
  TGenericDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy, bool owns);
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  TGenericProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TGenericProfileProxy>(TProfiledDeviceProxy::ProfileProxy());
  }
};

// A new device's SIP proxy password: six random lower-case letters.
QString GenericDefaultProxyPassword();

class TGenericPluginModule : public TDevicePluginModule {
 public:
  explicit TGenericPluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

// The proxy classes of the module.
const TProfileProxyClass* GenericProfileProxyClass();
const TDeviceProxyClass* GenericDeviceProxyClass();
// The frame classes (GenericFrames.cpp).
const TPluginFrameClass* GenericProfileFrameClass();
const TPluginFrameClass* GenericDeviceFrameClass();

class TGenericPlugin : public TDevicePlugin {
 public:
  TGenericPlugin();

 protected:
  void CreateModules() override;
};
