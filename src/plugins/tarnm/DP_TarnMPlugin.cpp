// DP_TarnM: the plug-in of the TarnM and TarnR desk phones.
#include "DPStrings.h"
#include "Plugin.h"
#include "TarnMFrames.h"
#include "TarnMProxies.h"
#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0"
                  "Min DP Interface\0" "7\0"
                  "Min Software Version\0" "2.5.47300\0"
                  "Internal Version\0" "14.0.6\0"
                  "ProductVersion\0" "14.0.6\0"
                  "FileVersion\0" "14.0.6.0\0");

class TTarnMPlugin : public TDevicePlugin {
 public:
  TTarnMPlugin() {
    SetPluginID(sTarnM_PluginID);
    SetDescription(sTarnM_Description);
  }

 protected:
  void CreateModules() override {
    AddModule(std::make_unique<TTarnMAlderPluginModule>(this));
    AddModule(std::make_unique<TTarnMBirchPluginModule>(this));
    AddModule(std::make_unique<TTarnMAspenPluginModule>(this));
    AddModule(std::make_unique<TTarnMCherryPluginModule>(this));
    AddModule(std::make_unique<TTarnMDogwoodPluginModule>(this));
    AddModule(std::make_unique<TTarnRLindenPluginModule>(this));
    AddModule(std::make_unique<TTarnROlivePluginModule>(this));
    AddModule(std::make_unique<TTarnRPoplarPluginModule>(this));
    AddModule(std::make_unique<TTarnRSprucePluginModule>(this));
    AddModule(std::make_unique<TTarnRMagnoliaPluginModule>(this));
    TDevicePlugin::CreateModules();
  }
};

DP_PLUGIN_ENTRY_POINTS(TTarnMPlugin)
