/*
 * Supplies the plug-in object, the modules it registers and the feature and frame-class answers
 * those modules share. CreateModules adds one module per device model, and each module carries the
 * profile record, device record and pedigree handed to its constructor. Feature tells what a
 * module supports. The base frame getters throw, while the Model lookups find a frame class by the
 * device type name in the module's own profile record.
 */
#include "TarnRPlugin.h"

#include <stdexcept>
#include <string>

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
  throw std::logic_error(std::string("Do not use the ") + ClassName() + " class explicitly!");
}

const TPluginFrameClass* TTarnBasePluginModule::GetProfileFormClass() const {
  throw std::logic_error(std::string("Do not use the ") + ClassName() + " class explicitly!");
}

// The key comes from the profile record even for the device frame, so both frames of a model must
// be found under the name its profile proxy gives.
const TPluginFrameClass* TTarnBasePluginModule::ModelDeviceFormClass() const {
  return TarnRDeviceFrameClass(DPNameText(ProfileClass()->GetDeviceType()));
}

const TPluginFrameClass* TTarnBasePluginModule::ModelProfileFormClass() const {
  return TarnRProfileFrameClass(DPNameText(ProfileClass()->GetDeviceType()));
}

// Settles DPF_TEST_MODEL as false here, whatever the base would answer, and leaves the other
// indexes to it.
bool TTarnNGPluginModule::Feature(std::uint32_t index) {
  if (index == DPF_TEST_MODEL) return false;
  return TTarnBasePluginModule::Feature(index);
}

// Adds DPF_DEFAULT_PROFILE to the four features the base grants.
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

// Each module gets this plug-in as its owner argument. The inherited CreateModules runs last, when
// the twelve are already added.
void TTarnRPlugin::CreateModules() {
  AddModule(std::make_unique<TTarnKAshPluginModule>(this));
  AddModule(std::make_unique<TTarnKElmPluginModule>(this));
  AddModule(std::make_unique<TTarnKPinePluginModule>(this));
  AddModule(std::make_unique<TTarnKFirPluginModule>(this));
  AddModule(std::make_unique<TTarnKYewPluginModule>(this));
  AddModule(std::make_unique<TTarnRBeechPluginModule>(this));
  AddModule(std::make_unique<TTarnRMaplePluginModule>(this));
  AddModule(std::make_unique<TWispWillowPluginModule>(this));
  AddModule(std::make_unique<TTarnRCedarPluginModule>(this));
  AddModule(std::make_unique<TTarnRHazelPluginModule>(this));
  AddModule(std::make_unique<TTarnRLarchPluginModule>(this));
  AddModule(std::make_unique<TTarnRRowanPluginModule>(this));
  TDevicePlugin::CreateModules();
}
