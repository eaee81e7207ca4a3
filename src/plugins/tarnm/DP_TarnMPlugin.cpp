// DP_TarnM: the plug-in of the TarnM and TarnR desk phones.
#include "DPStrings.h"
#include "Plugin.h"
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
    for (TTarnMModel m : {tmAlder, tmBirch, tmAspen, tmCherry, tmDogwood, trLinden, trOlive, trPoplar, trSpruce,
                          trMagnolia})
      AddModule(std::make_unique<TTarnMBasePluginModule>(this, m));
    TDevicePlugin::CreateModules();
  }
};

DP_PLUGIN_ENTRY_POINTS(TTarnMPlugin)
