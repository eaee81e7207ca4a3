// The DP_TarnT plug-in object, its ten model modules, the per-model proxy classes and the model
// pedigrees.
#pragma once

#include "DevicePluginModule.h"
#include "Plugin.h"
#include "TarnTDeviceProxy.h"
#include "TarnTFrames.h"
#include "TarnTProfileProxy.h"

// The profile proxy of one TarnT model.
template <TAastraModels M>
class TTarnTModelProfileProxy : public TTarnTBaseProfileProxy {
 public:
  using TTarnTBaseProfileProxy::TTarnTBaseProfileProxy;
  // Static, so that a class record can give the type name before any proxy exists. The name is
  // read from kAastraModels at index M, so the table's order must follow the TAastraModels enum.
  static TdpNameString DeviceTypeName() { return DPNameString(QByteArray(kAastraModels[M].Name)); }
  // Goes through the static method, so a proxy object and its class record cannot report different
  // names.
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TAastraModels GetModel() override { return M; }
};

using TTarnTAcaciaProfileProxy = TTarnTModelProfileProxy<amTarnTAcacia>;
using TTarnTBaobabProfileProxy = TTarnTModelProfileProxy<amTarnTBaobab>;
using TTarnTCatalpaProfileProxy = TTarnTModelProfileProxy<amTarnTCatalpa>;
using TTarnTSumacProfileProxy = TTarnTModelProfileProxy<amTarnTCypress>;
using TTarnTEbonyProfileProxy = TTarnTModelProfileProxy<amTarnTEbony>;
using TTarnTJuniperProfileProxy = TTarnTModelProfileProxy<amTarnTJuniper>;
using TTarnTFicusProfileProxy = TTarnTModelProfileProxy<amTarnTFicus>;
using TTarnTLaurelProfileProxy = TTarnTModelProfileProxy<amTarnTLaurel>;
using TTarnTMahoganyProfileProxy = TTarnTModelProfileProxy<amTarnTMahogany>;
using TTarnTWalnutProfileProxy = TTarnTModelProfileProxy<amTarnTWalnut>;

// A model's device proxy helper adds nothing to the family's.
template <TAastraModels M>
class TTarnTModelDeviceProxyHelper : public TTarnTBaseDeviceProxyHelper {
 public:
  using TTarnTBaseDeviceProxyHelper::TTarnTBaseDeviceProxyHelper;
};

// Proxy class records for the framework's module.
template <class P>
TdpNameString TarnTDeviceTypeOf() {
  // Turns the static DeviceTypeName of P into a plain function whose address fits in a
  // TProfileProxyClass. P must therefore have that static method.
  return P::DeviceTypeName();
}
// Factory stored in the profile class record. The caller receives the proxy as its base type and
// owns it.
template <class P>
std::unique_ptr<TBasicProfileProxy> TarnTMakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<P>(p, s);
}
// Factory stored in the device class record. The profile proxy and the owns flag are passed on
// unchanged to the constructor of D.
template <class D>
std::unique_ptr<TBasicDeviceProxy> TarnTMakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p,
                                                   bool owns) {
  return MakeProxy<D>(d, s, p, owns);
}
// There is one record per proxy type in the whole program, as the variable is inline. Its address
// can therefore identify the class, and modules, frames and device proxies that name the same P
// get the same pointer.
template <class P>
inline constexpr TProfileProxyClass kTarnTProfileClass{&TarnTDeviceTypeOf<P>, &TarnTMakeProfile<P>};
// Device record for the family's base proxy, for use where no single model applies. The template
// below it does the same for a given model's proxy.
inline constexpr TDeviceProxyClass kTarnTDeviceClass{true, &TarnTMakeDevice<TTarnTBaseDeviceProxy>};
template <class D>
inline constexpr TDeviceProxyClass kTarnTDeviceClassOf{true, &TarnTMakeDevice<D>};

// The device proxy of one TarnT model: its own helper, and its model's profile proxy class.
template <TAastraModels M>
class TTarnTModelDeviceProxy : public TTarnTBaseDeviceProxy {
 public:
  using TTarnTBaseDeviceProxy::TTarnTBaseDeviceProxy;
  // Ties a device proxy to the profile proxy of the same M. It is static because the device frames
  // ask for it without having a device object.
  static const TProfileProxyClass* ModelProfileProxyClass() { return &kTarnTProfileClass<TTarnTModelProfileProxy<M>>; }
  const TProfileProxyClass* GetProfileProxyClass() const override { return ModelProfileProxyClass(); }
  // Gives the framework the address of a function that makes the helper. The helper is thus
  // created on demand, with the type that belongs to this model.
  TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TTarnTModelDeviceProxyHelper<M>>; }
};

using TTarnTAcaciaDeviceProxy = TTarnTModelDeviceProxy<amTarnTAcacia>;
using TTarnTBaobabDeviceProxy = TTarnTModelDeviceProxy<amTarnTBaobab>;
using TTarnTCatalpaDeviceProxy = TTarnTModelDeviceProxy<amTarnTCatalpa>;
using TTarnTSumacDeviceProxy = TTarnTModelDeviceProxy<amTarnTCypress>;
using TTarnTEbonyDeviceProxy = TTarnTModelDeviceProxy<amTarnTEbony>;
using TTarnTJuniperDeviceProxy = TTarnTModelDeviceProxy<amTarnTJuniper>;
using TTarnTFicusDeviceProxy = TTarnTModelDeviceProxy<amTarnTFicus>;
using TTarnTLaurelDeviceProxy = TTarnTModelDeviceProxy<amTarnTLaurel>;
using TTarnTMahoganyDeviceProxy = TTarnTModelDeviceProxy<amTarnTMahogany>;
using TTarnTWalnutDeviceProxy = TTarnTModelDeviceProxy<amTarnTWalnut>;

// Features 1, 2, 5 and 8; no analog line, no debug model, no default profile.
class TTarnTBasePluginModule : public TDevicePluginModule {
 public:
  // The class and frame pointers are kept rather than copied, so they must stay valid for as long
  // as the module lives.
  TTarnTBasePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                         const TDeviceProxyClass* deviceClass, const TPedHierInfo& pedigree,
                         const TPluginFrameClass* profileFrame, const TPluginFrameClass* deviceFrame);

 protected:
  bool Feature(std::uint32_t index) override;
  const TPluginFrameClass* GetDeviceFormClass() const override { return deviceFrame_; }
  const TPluginFrameClass* GetProfileFormClass() const override { return profileFrame_; }

 private:
  const TPluginFrameClass* profileFrame_;
  const TPluginFrameClass* deviceFrame_;
};

// A model whose default profile the host keeps.
class TTarnTDefaultProfileModule : public TTarnTBasePluginModule {
 public:
  using TTarnTBasePluginModule::TTarnTBasePluginModule;

 protected:
  // Must keep calling the base version for other indexes, or the model would lose the features
  // common to the family.
  bool Feature(std::uint32_t index) override;
};

class TTarnTPlugin : public TDevicePlugin {
 public:
  TTarnTPlugin();

 protected:
  // Adds the model modules and then calls the base class method, which an override has to keep
  // doing.
  void CreateModules() override;
};

// Each function returns a newly built record, so a caller may alter its copy freely.
TPedHierInfo PedHierInfo_TarnTAcacia();
TPedHierInfo PedHierInfo_TarnTBaobab();
TPedHierInfo PedHierInfo_TarnTCatalpa();
TPedHierInfo PedHierInfo_TarnTCypress();
TPedHierInfo PedHierInfo_TarnTEbony();
TPedHierInfo PedHierInfo_TarnTFicus();
TPedHierInfo PedHierInfo_TarnTJuniper();
TPedHierInfo PedHierInfo_TarnTLaurel();
TPedHierInfo PedHierInfo_TarnTMahogany();
TPedHierInfo PedHierInfo_TarnTSequoia();
