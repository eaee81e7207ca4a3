// The DP_TarnR plug-in object and its twelve model modules.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"
#include "TarnRModels.h"
#include "TarnRPedigrees.h"

// Proxy class records of a model, for the framework's module.
template <class P>
TdpNameString TarnDeviceTypeOf() {
  return P::DeviceTypeName();
}
// Wraps the construction of a proxy in a plain function, because a constexpr record can hold a
// function's address but not a constructor's. The unique_ptr hands the new proxy to the caller.
template <class P>
std::unique_ptr<TBasicProfileProxy> TarnMakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<P>(p, s);
}
template <class D>
std::unique_ptr<TBasicDeviceProxy> TarnMakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p,
                                                  bool owns) {
  return MakeProxy<D>(d, s, p, owns);
}
// As an inline variable template this is one object per profile proxy, shared by all source files
// and alive for the whole run, so a module can be given its address.
template <class P>
inline constexpr TProfileProxyClass kTarnProfileClass{&TarnDeviceTypeOf<P>, &TarnMakeProfile<P>};
// The same holds for the device record: one static object per device proxy, whose address goes to
// the module's constructor.
template <class D>
inline constexpr TDeviceProxyClass kTarnDeviceClass{true, &TarnMakeDevice<D>};

// Features of every model: offered, with profiles, updatable, identified by MAC. Only the model
// classes below name frame classes; the bases refuse ("Do not use the %s class explicitly!").
class TTarnBasePluginModule : public TDevicePluginModule {
 public:
  TTarnBasePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                        const TDeviceProxyClass* deviceClass, const TPedHierInfo& pedigree);

 protected:
  // Answers false for an index it does not list. Subclasses decide their own index first and
  // forward the rest, so a feature added here reaches them too.
  bool Feature(std::uint32_t index) override;
  // Both getters are virtual but not pure, so a subclass that forgets them still compiles and
  // throws only when its frames are asked for. TTarnModelPluginModule overrides both.
  const TPluginFrameClass* GetDeviceFormClass() const override;
  const TPluginFrameClass* GetProfileFormClass() const override;
  // Goes into the text of the exception thrown by the two getters. A further base class should
  // override it, as TTarnNGPluginModule does, or the message names its parent.
  virtual const char* ClassName() const { return "TTarnBasePluginModule"; }
  // The frame classes of the model whose profile proxy answers this module's device type.
  const TPluginFrameClass* ModelDeviceFormClass() const;
  const TPluginFrameClass* ModelProfileFormClass() const;
};

// The newer TarnR models.
class TTarnNGPluginModule : public TTarnBasePluginModule {
 public:
  using TTarnBasePluginModule::TTarnBasePluginModule;

 protected:
  bool Feature(std::uint32_t index) override;
  const char* ClassName() const override { return "TTarnNGPluginModule"; }
};

// One model: its proxies, its pedigree and its own frame classes.
template <class Base, class P, class D, TPedHierInfo (*Pedigree)()>
class TTarnModelPluginModule : public Base {
 public:
  // Pedigree is a function and is called here, so the pedigree is worked out when the module is
  // created and not during static initialisation. P and D select the records: for the TarnK Ash
  // they are kTarnProfileClass<TTarnKAshProfileProxy> and kTarnDeviceClass<TTarnKAshDeviceProxy>.
  explicit TTarnModelPluginModule(IDevicePlugin* plugin)
      : Base(plugin, &kTarnProfileClass<P>, &kTarnDeviceClass<D>, Pedigree()) {}

 protected:
  // Base is a template parameter, so the inherited lookup needs this->; without it the compiler
  // would not search Base for the name.
  const TPluginFrameClass* GetDeviceFormClass() const override { return this->ModelDeviceFormClass(); }
  const TPluginFrameClass* GetProfileFormClass() const override { return this->ModelProfileFormClass(); }
};

using TTarnKAshPluginModule =
    TTarnModelPluginModule<TTarnBasePluginModule, TTarnKAshProfileProxy, TTarnKAshDeviceProxy, PedHierInfo_TarnKAsh>;
using TTarnKElmPluginModule =
    TTarnModelPluginModule<TTarnBasePluginModule, TTarnKElmProfileProxy, TTarnKElmDeviceProxy, PedHierInfo_TarnKElm>;
using TTarnKPinePluginModule =
    TTarnModelPluginModule<TTarnBasePluginModule, TTarnKPineProfileProxy, TTarnKPineDeviceProxy, PedHierInfo_TarnKPine>;
using TTarnKFirPluginModule =
    TTarnModelPluginModule<TTarnBasePluginModule, TTarnKFirProfileProxy, TTarnKFirDeviceProxy, PedHierInfo_TarnKFir>;
using TTarnRBeechPluginModule = TTarnModelPluginModule<TTarnBasePluginModule, TTarnRBeechProfileProxy,
                                                       TTarnRBeechDeviceProxy, PedHierInfo_TarnRBeech>;
using TTarnRMaplePluginModule = TTarnModelPluginModule<TTarnBasePluginModule, TTarnRMapleProfileProxy,
                                                       TTarnRMapleDeviceProxy, PedHierInfo_TarnRMaple>;
using TWispWillowPluginModule = TTarnModelPluginModule<TTarnBasePluginModule, TWispWillowProfileProxy,
                                                       TWispWillowDeviceProxy, PedHierInfo_WispWillow>;
using TTarnRCedarPluginModule = TTarnModelPluginModule<TTarnNGPluginModule, TTarnRCedarProfileProxy,
                                                       TTarnRCedarDeviceProxy, PedHierInfo_TarnRCedar>;
using TTarnRHazelPluginModule = TTarnModelPluginModule<TTarnNGPluginModule, TTarnRHazelProfileProxy,
                                                       TTarnRHazelDeviceProxy, PedHierInfo_TarnRHazel>;
using TTarnRLarchPluginModule = TTarnModelPluginModule<TTarnNGPluginModule, TTarnRLarchProfileProxy,
                                                       TTarnRLarchDeviceProxy, PedHierInfo_TarnRLarch>;
using TTarnRRowanPluginModule = TTarnModelPluginModule<TTarnNGPluginModule, TTarnRRowanProfileProxy,
                                                       TTarnRRowanDeviceProxy, PedHierInfo_TarnRRowan>;

// The TarnK Yew: the host keeps a default profile of it.
class TTarnKYewPluginModule
    : public TTarnModelPluginModule<TTarnBasePluginModule, TTarnKYewProfileProxy, TTarnKYewDeviceProxy,
                                    PedHierInfo_TarnKYew> {
 public:
  using TTarnModelPluginModule::TTarnModelPluginModule;

 protected:
  // This override is why the Yew has a class of its own where the other models are mere aliases.
  bool Feature(std::uint32_t index) override;
};

// Owner of the family's modules. The constructor sets only the identifier and the description; the
// modules come from CreateModules. A new model needs a pedigree function, a module alias and a
// line there.
class TTarnRPlugin : public TDevicePlugin {
 public:
  TTarnRPlugin();

 protected:
  void CreateModules() override;
};
