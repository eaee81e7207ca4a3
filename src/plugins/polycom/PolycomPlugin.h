// The DP_VendorPolycom plug-in object and its one module for every Polycom phone model.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"

class TPolycomPluginModule : public TDevicePluginModule {
 public:
  explicit TPolycomPluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

class TPolycomPlugin : public TDevicePlugin {
 public:
  TPolycomPlugin();

 protected:
  void CreateModules() override;
};
