// The plug-in side of the boundary: the plug-in object, its device specialisation owning one
// module per phone model, and the library's two entry points.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "plugins/sdk/DevicePluginSDK.h"

class TDevicePluginModule;

class TPlugin : public IDevicePlugin {
 public:
  TPlugin();
  virtual ~TPlugin();
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  bool Initialized() const { return initialized_; }
  IPluginManager* Manager() const { return manager_; }
  const QString& PluginType() const { return pluginType_; }
  const QString& PluginID() const { return pluginID_; }
  const QString& Description() const { return description_; }
  void SetPluginType(const QString& v) { pluginType_ = v; }
  void SetPluginID(const QString& v) { pluginID_ = v; }
  void SetDescription(const QString& v) { description_ = v; }

  // Runs the destruction steps with the object's own hooks; called before deleting it.
  virtual void Destroying();

  // IInterface, IBaseInterface
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  // IPlugin
  bool Initialize(IPluginManager* manager) override;
  void Finalize() override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  PAnsiString getDescription() override;
  bool getInitialized() override { return initialized_; }
  IPluginManager* getManager() override { return manager_; }
  PAnsiString getPluginID() override;
  PAnsiString getPluginType() override;
  // IDevicePlugin (a plain plug-in has no modules)
  std::int32_t getModulesCount() override { return 0; }
  IDevicePluginModule* getModule(std::int32_t) override { return nullptr; }

 protected:
  virtual void DoOnPluginInitialize(bool& canLoad) { (void)canLoad; }
  virtual void DoOnPluginFinalize() {}
  // Whether QueryInterface answers IDevicePlugin.
  virtual bool IsDevicePlugin() const { return false; }

 private:
  bool initialized_ = false;
  QString pluginType_;
  QString pluginID_;
  QString description_;
  IPluginManager* manager_ = nullptr;
};

class TDevicePlugin : public TPlugin {
 public:
  TDevicePlugin();
  ~TDevicePlugin() override;
  // Call once after construction: fills the module list through CreateModules.
  void Construct();
  void Destroying() override;

  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  std::int32_t getModulesCount() override { return static_cast<std::int32_t>(modules_.size()); }
  IDevicePluginModule* getModule(std::int32_t index) override;

  void AddModule(std::unique_ptr<TDevicePluginModule> m);
  TDevicePluginModule* ModuleAt(int index) const { return modules_[static_cast<std::size_t>(index)].get(); }

 protected:
  virtual void CreateModules() {}
  virtual void DestroyModules() {}
  bool IsDevicePlugin() const override { return true; }

 private:
  std::vector<std::unique_ptr<TDevicePluginModule>> modules_;
};

// The library's one plug-in object, counted by CreatePlugin and DestroyPlugin.
namespace PluginExport {
using TPluginClass = TPlugin* (*)();
extern TPluginClass PluginClass;
IInterface* Create();
bool Destroy(IInterface* plugin);
int InstanceCount();
}  // namespace PluginExport

// In the concrete plug-in's source: names its plug-in class and defines the two exported entry
// points. Nothing raised inside them leaves the library.
#define DP_PLUGIN_ENTRY_POINTS(CLASS)                                                  \
  namespace {                                                                          \
  TPlugin* dp_make_plugin_() {                                                         \
    auto* p = new CLASS();                                                             \
    p->Construct();                                                                    \
    return p;                                                                          \
  }                                                                                    \
  const bool dp_plugin_class_set_ = (PluginExport::PluginClass = &dp_make_plugin_, true); \
  }                                                                                    \
  DP_ENTRY_POINT IInterface* CreatePlugin() { return PluginExport::Create(); }         \
  DP_ENTRY_POINT bool DestroyPlugin(IInterface* plugin) { return PluginExport::Destroy(plugin); }
