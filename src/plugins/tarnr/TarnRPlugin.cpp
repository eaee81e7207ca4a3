#include "TarnRPlugin.h"

#include "TarnBaseFrames.h"
#include "TarnRModels.h"
#include "TarnRPedigrees.h"

TTarnBasePluginModule::TTarnBasePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                                             const TDeviceProxyClass* deviceClass, const TPedHierInfo& pedigree)
    : TDevicePluginModule(plugin, profileClass, deviceClass) {
  SetPedigreeInfo(pedigree);
}

bool TTarnBasePluginModule::Feature(std::uint32_t index) {
  switch (index) {
    case DPF_DEVICE_TYPE:
    case DPF_USES_PROFILES:
    case DPF_UPDATABLE:
    case DPF_HAS_MAC:
      return true;
    default:
      return false;
  }
}

const TPluginFrameClass* TTarnBasePluginModule::GetDeviceFormClass() const {
  return TarnRDeviceFrameClass(DPNameText(ProfileClass()->GetDeviceType()));
}

const TPluginFrameClass* TTarnBasePluginModule::GetProfileFormClass() const {
  return TarnRProfileFrameClass(DPNameText(ProfileClass()->GetDeviceType()));
}

bool TTarnNGPluginModule::Feature(std::uint32_t index) {
  if (index == DPF_TEST_MODEL) return false;
  return TTarnBasePluginModule::Feature(index);
}

TTarnKYewPluginModule::TTarnKYewPluginModule(IDevicePlugin* plugin)
    : TTarnBasePluginModule(plugin, &kTarnProfileClass<TTarnKYewProfileProxy>,
                            &kTarnDeviceClass<TTarnKYewDeviceProxy>, PedHierInfo_TarnKYew()) {}

bool TTarnKYewPluginModule::Feature(std::uint32_t index) {
  if (index == DPF_DEFAULT_PROFILE) return true;
  return TTarnBasePluginModule::Feature(index);
}

TTarnRPlugin::TTarnRPlugin() {
  SetPluginID(QStringLiteral("TarnR Devices"));
  SetDescription(QStringLiteral(
      "TarnR family devices plugin. Contains TarnK Ash, TarnK Elm, TarnK Pine, TarnK Fir, TarnK Yew, TarnR Beech "
      "TarnR Maple and Wisp Willow device's frames"));
}

namespace {
template <class M, class P, class D>
std::unique_ptr<TDevicePluginModule> module(IDevicePlugin* plugin, TPedHierInfo (*pedigree)()) {
  return std::make_unique<M>(plugin, &kTarnProfileClass<P>, &kTarnDeviceClass<D>, pedigree());
}
}  // namespace

void TTarnRPlugin::CreateModules() {
  using B = TTarnBasePluginModule;
  using N = TTarnNGPluginModule;
  AddModule(module<B, TTarnKAshProfileProxy, TTarnKAshDeviceProxy>(this, PedHierInfo_TarnKAsh));
  AddModule(module<B, TTarnKElmProfileProxy, TTarnKElmDeviceProxy>(this, PedHierInfo_TarnKElm));
  AddModule(module<B, TTarnKPineProfileProxy, TTarnKPineDeviceProxy>(this, PedHierInfo_TarnKPine));
  AddModule(module<B, TTarnKFirProfileProxy, TTarnKFirDeviceProxy>(this, PedHierInfo_TarnKFir));
  AddModule(std::make_unique<TTarnKYewPluginModule>(this));
  AddModule(module<B, TTarnRBeechProfileProxy, TTarnRBeechDeviceProxy>(this, PedHierInfo_TarnRBeech));
  AddModule(module<B, TTarnRMapleProfileProxy, TTarnRMapleDeviceProxy>(this, PedHierInfo_TarnRMaple));
  AddModule(module<B, TWispWillowProfileProxy, TWispWillowDeviceProxy>(this, PedHierInfo_WispWillow));
  AddModule(module<N, TTarnRCedarProfileProxy, TTarnRCedarDeviceProxy>(this, PedHierInfo_TarnRCedar));
  AddModule(module<N, TTarnRHazelProfileProxy, TTarnRHazelDeviceProxy>(this, PedHierInfo_TarnRHazel));
  AddModule(module<N, TTarnRLarchProfileProxy, TTarnRLarchDeviceProxy>(this, PedHierInfo_TarnRLarch));
  AddModule(module<N, TTarnRRowanProfileProxy, TTarnRRowanDeviceProxy>(this, PedHierInfo_TarnRRowan));
  TDevicePlugin::CreateModules();
}
