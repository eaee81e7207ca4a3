/*
 * Publishes ten phone models to the device plug-in framework. CreateModules builds one module per
 * model and hands it the model's profile proxy class, device proxy class, pedigree and two frame
 * classes. The frame methods generated by the macro name the same class records, so a module and
 * its frames agree on which proxies belong together. The module's Feature method then tells the
 * host which abilities the model has, and all modules but Acacia's also claim a default profile.
 */
#include "TarnTPlugin.h"

namespace {
// Builds the pedigree record for one model. The number is spaced by five per index, so index 0
// gives 12320, index 4 gives 12340 and index 9 gives 12365. Two models with the same index would
// share a number.
TPedHierInfo tarnTPedigree(const char* name, int index) {
  return PHI(QStringLiteral("Vedavo Phones/TarnT models"), QString::fromLatin1(name), 12320 + 5 * index);
}
}  // namespace

// The index passed here fixes the model's pedigree number. Renumbering the list, for example to
// insert a model in the middle, would shift the numbers of the models after it, so a new model
// takes the next free index.
TPedHierInfo PedHierInfo_TarnTAcacia() { return tarnTPedigree("TarnT Acacia", 0); }
TPedHierInfo PedHierInfo_TarnTBaobab() { return tarnTPedigree("TarnT Baobab", 1); }
TPedHierInfo PedHierInfo_TarnTCatalpa() { return tarnTPedigree("TarnT Catalpa", 2); }
TPedHierInfo PedHierInfo_TarnTCypress() { return tarnTPedigree("TarnT Cypress", 3); }
TPedHierInfo PedHierInfo_TarnTEbony() { return tarnTPedigree("TarnT Ebony", 4); }
TPedHierInfo PedHierInfo_TarnTFicus() { return tarnTPedigree("TarnT Ficus", 5); }
TPedHierInfo PedHierInfo_TarnTJuniper() { return tarnTPedigree("TarnT Juniper", 6); }
TPedHierInfo PedHierInfo_TarnTLaurel() { return tarnTPedigree("TarnT Laurel", 7); }
TPedHierInfo PedHierInfo_TarnTMahogany() { return tarnTPedigree("TarnT Mahogany", 8); }
TPedHierInfo PedHierInfo_TarnTSequoia() { return tarnTPedigree("TarnT Sequoia", 9); }

// Passes the proxy classes to the base module and keeps the frame class pointers as they are,
// without copying. The objects behind them must outlive the module, which holds for the
// namespace-level records that CreateModules passes.
TTarnTBasePluginModule::TTarnTBasePluginModule(IDevicePlugin* plugin, const TProfileProxyClass* profileClass,
                                               const TDeviceProxyClass* deviceClass, const TPedHierInfo& pedigree,
                                               const TPluginFrameClass* profileFrame, const TPluginFrameClass* deviceFrame)
    : TDevicePluginModule(plugin, profileClass, deviceClass), profileFrame_(profileFrame), deviceFrame_(deviceFrame) {
  SetPedigreeInfo(pedigree);
}

// Answers by feature index. An index not listed gets false, so a feature the host adds later stays
// off for these models until it is named here.
bool TTarnTBasePluginModule::Feature(std::uint32_t index) {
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

// Adds one feature to the base answer and leaves the other indexes to the base class, so a change
// there reaches these models too.
bool TTarnTDefaultProfileModule::Feature(std::uint32_t index) {
  return index == DPF_DEFAULT_PROFILE || TTarnTBasePluginModule::Feature(index);
}



// Defines the three class getters of a model's profile and device frames. MODEL is pasted into the
// class names, so it must be spelled exactly as in the frame and proxy names. The two profile
// getters lead to the same record, because ModelProfileProxyClass returns the kTarnTProfileClass
// entry of the same model.
#define TARNT_MODEL_FRAME_CLASSES(MODEL)                                                                          \
  const TProfileProxyClass* TTarnT##MODEL##ProfileFrame::GetProfileProxyClass() const {                             \
    return &kTarnTProfileClass<TTarnT##MODEL##ProfileProxy>;                                                        \
  }                                                                                                               \
  const TDeviceProxyClass* TTarnT##MODEL##DeviceFrame::GetDeviceProxyClass() const {                               \
    return &kTarnTDeviceClassOf<TTarnT##MODEL##DeviceProxy>;                                                        \
  }                                                                                                               \
  const TProfileProxyClass* TTarnT##MODEL##DeviceFrame::GetDeviceProfileProxyClass() const {                        \
    return TTarnT##MODEL##DeviceProxy::ModelProfileProxyClass();                                                      \
  }
// One expansion per model is needed, since these getters have no other definition here. The tokens
// follow the class names, so the models with the Cypress and Sequoia pedigrees appear as Sumac and
// Walnut.
TARNT_MODEL_FRAME_CLASSES(Acacia)
TARNT_MODEL_FRAME_CLASSES(Baobab)
TARNT_MODEL_FRAME_CLASSES(Catalpa)
TARNT_MODEL_FRAME_CLASSES(Sumac)
TARNT_MODEL_FRAME_CLASSES(Ebony)
TARNT_MODEL_FRAME_CLASSES(Juniper)
TARNT_MODEL_FRAME_CLASSES(Ficus)
TARNT_MODEL_FRAME_CLASSES(Laurel)
TARNT_MODEL_FRAME_CLASSES(Mahogany)
TARNT_MODEL_FRAME_CLASSES(Walnut)

TTarnTPlugin::TTarnTPlugin() {
  SetPluginID(QStringLiteral("TarnT Devices"));
  SetDescription(QStringLiteral(
      "TarnT family devices plugin. Contains TarnT, TarnT Acacia, TarnT Catalpa, TarnT Ebony, TarnT Juniper, "
      "TarnT Mahogany device's frames"));
}

// The modules are added in a fixed order, each owned by the unique_ptr that is handed over. The
// five class arguments of a module must name the same model: the compiler accepts a mix of models,
// as the parameter types are alike for all of them.
void TTarnTPlugin::CreateModules() {
  // The only model built on the base module class, so it does not report DPF_DEFAULT_PROFILE.
  AddModule(std::make_unique<TTarnTBasePluginModule>(this, &kTarnTProfileClass<TTarnTAcaciaProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTAcaciaDeviceProxy>, PedHierInfo_TarnTAcacia(),
                                 &kTarnTFrameOf<TTarnTAcaciaProfileFrame>,
                                 &kTarnTFrameOf<TTarnTAcaciaDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTBaobabProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTBaobabDeviceProxy>, PedHierInfo_TarnTBaobab(),
                                 &kTarnTFrameOf<TTarnTBaobabProfileFrame>,
                                 &kTarnTFrameOf<TTarnTBaobabDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTCatalpaProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTCatalpaDeviceProxy>, PedHierInfo_TarnTCatalpa(),
                                 &kTarnTFrameOf<TTarnTCatalpaProfileFrame>,
                                 &kTarnTFrameOf<TTarnTCatalpaDeviceFrame>));
  // The Sumac classes go with the Cypress pedigree, and their proxy aliases are built on
  // amTarnTCypress.
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTSumacProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTSumacDeviceProxy>, PedHierInfo_TarnTCypress(),
                                 &kTarnTFrameOf<TTarnTSumacProfileFrame>,
                                 &kTarnTFrameOf<TTarnTSumacDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTEbonyProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTEbonyDeviceProxy>, PedHierInfo_TarnTEbony(),
                                 &kTarnTFrameOf<TTarnTEbonyProfileFrame>,
                                 &kTarnTFrameOf<TTarnTEbonyDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTJuniperProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTJuniperDeviceProxy>, PedHierInfo_TarnTJuniper(),
                                 &kTarnTFrameOf<TTarnTJuniperProfileFrame>,
                                 &kTarnTFrameOf<TTarnTJuniperDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTFicusProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTFicusDeviceProxy>, PedHierInfo_TarnTFicus(),
                                 &kTarnTFrameOf<TTarnTFicusProfileFrame>,
                                 &kTarnTFrameOf<TTarnTFicusDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTLaurelProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTLaurelDeviceProxy>, PedHierInfo_TarnTLaurel(),
                                 &kTarnTFrameOf<TTarnTLaurelProfileFrame>,
                                 &kTarnTFrameOf<TTarnTLaurelDeviceFrame>));
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTMahoganyProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTMahoganyDeviceProxy>, PedHierInfo_TarnTMahogany(),
                                 &kTarnTFrameOf<TTarnTMahoganyProfileFrame>,
                                 &kTarnTFrameOf<TTarnTMahoganyDeviceFrame>));
  // The Walnut classes go with the Sequoia pedigree, while their proxy aliases are built on
  // amTarnTWalnut.
  AddModule(std::make_unique<TTarnTDefaultProfileModule>(this, &kTarnTProfileClass<TTarnTWalnutProfileProxy>,
                                 &kTarnTDeviceClassOf<TTarnTWalnutDeviceProxy>, PedHierInfo_TarnTSequoia(),
                                 &kTarnTFrameOf<TTarnTWalnutProfileFrame>,
                                 &kTarnTFrameOf<TTarnTWalnutDeviceFrame>));
  // The base method runs last, when the ten modules have already been added.
  TDevicePlugin::CreateModules();
}
