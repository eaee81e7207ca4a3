// A plug-in built on the framework for the registry tests: a newer "TarnM Alder" and modules
// that are debug-only, test models or analog.
#include "DevicePluginModule.h"
#include "Plugin.h"
#include "common/VelmVersionNote.h"
#include "plugins/sdk/DLLStr.h"

// Builds a plug-in library whose version note declares interface 8 and internal version 14.0.10,
// and whose four modules share one module class. The modules differ in the device name, picked by
// a template index, and in one extra feature number. The host reaches the plug-in class through
// the entry-point macro, and CreateModules then fills it.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0"
                  "Internal Version\0" "14.0.10\0");

namespace {

class TTestProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  TdpNameString GetDeviceType() const override { return {}; }
};

template <int N>
TdpNameString type_of() {
  static const char* const names[] = {"TarnM Alder", "Test Debug", "Test Model", "Test Analog"};
  return DPNameString(names[N]);
}
std::unique_ptr<TBasicProfileProxy> make_profile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TTestProfileProxy>(p, s);
}
// A constexpr variable template has static storage, so the address handed to a module stays valid
// while the library is loaded.
template <int N>
constexpr TProfileProxyClass kClass{&type_of<N>, &make_profile};

class TTestModule : public TDevicePluginModule {
 public:
  TTestModule(IDevicePlugin* plugin, const TProfileProxyClass* cls, std::uint32_t feature)
      : TDevicePluginModule(plugin, cls, nullptr), feature_(feature) {
    SetPedigreeInfo(PHI(QStringLiteral("Test"), QString(), 1));
  }

 protected:
  // With feature_ 0, as for "TarnM Alder", index 0 answers true besides the device type, and none
  // of the three special features does.
  bool Feature(std::uint32_t index) override { return index == DPF_DEVICE_TYPE || index == feature_; }

 private:
  std::uint32_t feature_;
};

class TTestPlugin : public TDevicePlugin {
 public:
  TTestPlugin() { SetPluginID(QStringLiteral("Test Devices")); }

 protected:
  void CreateModules() override {
    AddModule(std::make_unique<TTestModule>(this, &kClass<0>, 0));
    AddModule(std::make_unique<TTestModule>(this, &kClass<1>, DPF_DEBUG));
    AddModule(std::make_unique<TTestModule>(this, &kClass<2>, DPF_TEST_MODEL));
    AddModule(std::make_unique<TTestModule>(this, &kClass<3>, DPF_ANALOG));
  }
};

}  // namespace

DP_PLUGIN_ENTRY_POINTS(TTestPlugin)
