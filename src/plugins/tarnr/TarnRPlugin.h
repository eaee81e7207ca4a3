// The DP_TarnR plug-in object and its twelve model modules.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"

// Proxy class records of a model, for the framework's module.
template <class P>
TdpNameString TarnDeviceTypeOf() {
  return P::DeviceTypeName();
}
template <class P>
std::unique_ptr<TBasicProfileProxy> TarnMakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<P>(p, s);
}
template <class D>
std::unique_ptr<TBasicDeviceProxy> TarnMakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p,
                                                  bool owns) {
  return MakeProxy<D>(d, s, p, owns);
}
template <class P>
inline constexpr TProfileProxyClass kTarnProfileClass{&TarnDeviceTypeOf<P>, &TarnMakeProfile<P>};
template <class D>
inline constexpr TDeviceProxyClass kTarnDeviceClass{true, &TarnMakeDevice<D>};

// Features of every model: offered, with profiles, updatable, identified by MAC.
class TTarnBasePluginModule : public TDevicePluginModule {
 public:
  TTarnBasePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                        const TDeviceProxyClass* deviceClass, const TPedHierInfo& pedigree);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
};

// The newer TarnR models.
class TTarnNGPluginModule : public TTarnBasePluginModule {
 public:
  using TTarnBasePluginModule::TTarnBasePluginModule;

 protected:
  bool Feature(std::uint32_t index) override;
};

// The TarnK Yew: the host keeps a default profile of it.
class TTarnKYewPluginModule : public TTarnBasePluginModule {
 public:
  explicit TTarnKYewPluginModule(IDevicePlugin* plugin);

 protected:
  bool Feature(std::uint32_t index) override;
};

class TTarnRPlugin : public TDevicePlugin {
 public:
  TTarnRPlugin();

 protected:
  void CreateModules() override;
};
