#include "Plugin.h"

#include "DPHelpModule.h"

#include "DevicePluginModule.h"
#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"

// ---- TPlugin ----

TPlugin::TPlugin() = default;
TPlugin::~TPlugin() = default;

void TPlugin::Destroying() {
  Finalize();
  manager_ = nullptr;
}

std::int32_t TPlugin::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IPlugin ||
      (iid == IID_IDevicePlugin && IsDevicePlugin())) {
    *obj = static_cast<IDevicePlugin*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}

void TPlugin::FreeStr(PAnsiString* s) { DLLStrFree(s); }
void TPlugin::FreeStr(PUnicodeString* s) { DLLStrFree(s); }

bool TPlugin::Initialize(IPluginManager* manager) {
  if (initialized_ || !manager) return false;
  manager_ = manager;
  initialized_ = true;
  try {
    DoOnPluginInitialize(initialized_);
  } catch (...) {
    __DP_DP(0, "Plug-in initialisation raised an exception");
    initialized_ = false;
  }
  return initialized_;
}

void TPlugin::Finalize() {
  if (!initialized_) return;
  try {
    DoOnPluginFinalize();
  } catch (...) {
    __DP_DP(0, "Plug-in finalisation raised an exception");
  }
  // The plug-in counts as initialised until the object is destroyed.
}

bool TPlugin::PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) { return false; }
PAnsiString TPlugin::getDescription() { return DLLStrSetW1252(description_); }
PAnsiString TPlugin::getPluginID() { return DLLStrSetW1252(pluginID_); }
PAnsiString TPlugin::getPluginType() { return DLLStrSetW1252(pluginType_); }

// ---- TDevicePlugin ----

TDevicePlugin::TDevicePlugin() { SetPluginType(QStringLiteral("DevicePlugin")); }
TDevicePlugin::~TDevicePlugin() = default;

void TDevicePlugin::Construct() { CreateModules(); }

void TDevicePlugin::Destroying() {
  FreeDPHelp();
  DestroyModules();
  modules_.clear();
  TPlugin::Destroying();
}

bool TDevicePlugin::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (message == DP_MSG_WT_MENU_ITEM) {
    dmDPHelp()->SetWTMenuItem(reinterpret_cast<QObject*>(params));
    return false;
  }
  if (message == DP_MSG_WT_TOOLBAR_BUTTON) {
    dmDPHelp()->SetWTToolbarBtn(reinterpret_cast<QObject*>(params));
    return false;
  }
  return TPlugin::PerformMessage(message, params, output);
}

IDevicePluginModule* TDevicePlugin::getModule(std::int32_t index) {
  if (index < 0 || index >= getModulesCount()) return nullptr;
  return modules_[static_cast<std::size_t>(index)].get();
}

void TDevicePlugin::AddModule(std::unique_ptr<TDevicePluginModule> m) { modules_.push_back(std::move(m)); }

// ---- entry points ----

namespace PluginExport {

TPluginClass PluginClass = nullptr;
namespace {
TPlugin* instance = nullptr;
int instance_count = 0;
}  // namespace

IInterface* Create() {
  try {
    if (!PluginClass) {
      __DP_DP(0, "PluginClass global variable of PluginExport unit MUST be initialized before any "
                 "calls to CreatePlugin() function");
      return nullptr;
    }
    if (!instance) instance = PluginClass();
    ++instance_count;
    return static_cast<IDevicePlugin*>(instance);
  } catch (...) {
    __DP_DP(0, "CreatePlugin: the plug-in object could not be made");
    return nullptr;
  }
}

bool Destroy(IInterface* plugin) {
  if (!plugin || !instance || plugin != static_cast<IDevicePlugin*>(instance)) return false;
  if (instance_count-- == 1) {
    try {
      instance->Destroying();
    } catch (...) {
      __DP_DP(0, "DestroyPlugin: the plug-in raised an exception while it was destroyed");
    }
    delete instance;
    instance = nullptr;
  }
  return true;
}

int InstanceCount() { return instance_count; }

}  // namespace PluginExport
