// The DP_TarnK plug-in object and its one module.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"

class TTarnKPluginModule : public TDevicePluginModule {
 public:
  explicit TTarnKPluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

// The proxy classes of the module.
const TProfileProxyClass* TarnKProfileProxyClass();
const TDeviceProxyClass* TarnKDeviceProxyClass();

class TTarnKPlugin : public TDevicePlugin {
 public:
  TTarnKPlugin();

 protected:
  void CreateModules() override;
};
