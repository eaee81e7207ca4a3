// Finding, checking, loading and unloading the device plug-in libraries, and the registry of
// their modules by device type.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "AdminKitExport.h"
#include "plugins/sdk/DevicePluginSDK.h"

// Every refusal while a plug-in loads; its message becomes a loading-error line.
class VELM_ADMINKIT_EXPORT EPluginLoadingError : public std::runtime_error {
 public:
  explicit EPluginLoadingError(const QString& message)
      : std::runtime_error(message.toStdString()) {}
};

struct TPluginRec {
  IInterface* Plugin = nullptr;
  void* ModuleHandle = nullptr;
  bool IsPackage = false;
  TDestroyPluginProc DestroyProc = nullptr;
  QString FileName;
};

// Generic loader of plug-in libraries with overridable hooks. Implements IPluginManager for
// the plug-ins (no reference counting; the manager answers false to every message).
class VELM_ADMINKIT_EXPORT TPluginManager : public IPluginManager {
 public:
  TPluginManager();
  virtual ~TPluginManager();
  TPluginManager(const TPluginManager&) = delete;
  TPluginManager& operator=(const TPluginManager&) = delete;

  // One file mask per line ("<folder>/DP_*.plg").
  void LoadPlugins(const QString& masks);
  void LoadPlugins(const QStringList& masks);
  // The plug-in object, or null when the file was skipped or refused.
  IInterface* LoadPlugin(const QString& fileName, bool isPackage = false);
  void UnloadPlugin(int index);
  void UnloadPlugins();

  int PluginsCount() const { return static_cast<int>(recs_.size()); }
  IInterface* Plugins(int index) const { return recs_[static_cast<std::size_t>(index)]->Plugin; }
  IPlugin* IntfPlugins(int index) const;
  QString PluginFilenames(int index) const { return recs_[static_cast<std::size_t>(index)]->FileName; }
  // Hands every loaded plug-in the host's "What's this?" menu item (message 4096) and tool button
  // (4097), each when given.
  void SendWhatsThisControls(QObject* menuItem, QObject* toolbarButton);

  // IInterface / IBaseInterface / IPluginManager
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;

 protected:
  virtual void ObtainPluginFiles(const QStringList& masks, QStringList& files);
  virtual void DoOnAcceptLoad(const QString& fileName, bool& accept);
  virtual void DoOnAcceptInit(const QString& fileName, IInterface* plugin, bool& accept);
  virtual void DoOnLoadingError(const QString& fileName, const QString& message);
  virtual void DoOnLoad(IInterface* plugin);
  virtual void DoOnUnload(IInterface* plugin);

 private:
  void Kill(IInterface* plugin, void* handle, TDestroyPluginProc destroy);
  std::vector<std::unique_ptr<TPluginRec>> recs_;
};

struct TDPMRecord {
  IInterface* Plugin = nullptr;
  IDevicePluginModule* Module = nullptr;
  QString DeviceType;
};

// The device-plug-in specialisation: the version gate, the registry of loaded and disabled
// modules by device type, the feature queries and the loading errors.
class VELM_ADMINKIT_EXPORT TDevicePluginManager : public TPluginManager {
 public:
  // The interface versions come from the running program's own version items
  // "Device Plugin Interface" and "Min DP Interface".
  TDevicePluginManager();
  TDevicePluginManager(int appDPVersion, int minLibDPVersion);
  ~TDevicePluginManager() override;

  // The program's "Debug" start mode and whether the connected system has analog circuits.
  void SetDebugMode(bool on) { debugMode_ = on; }
  void SetModelHasAnalogCircuits(bool on) { analogCircuits_ = on; }
  bool DebugMode() const { return debugMode_; }
  bool ModelHasAnalogCircuits() const { return analogCircuits_; }

  // The program's instance, made on first use and kept until the program ends.
  static TDevicePluginManager& Instance();

  // Loads "<folder>/DP_*.plg".
  void LoadFromFolder(const QString& folder);
  // Start-up: the "DevicePlugins" folder beside the program.
  void LoadFromProgramFolder();

  int ModulesCount() const { return static_cast<int>(loaded_.size()); }
  IDevicePluginModule* Modules(int index) const { return loaded_[static_cast<std::size_t>(index)].Module; }
  int FindModule(const QString& deviceType) const;
  IDevicePluginModule* Find(const QString& deviceType) const;
  bool DeviceTypeLoaded(const QString& deviceType) const { return FindModule(deviceType) >= 0; }
  // Sorted, case-insensitive, without repeats; a feature above the disabled marker leaves the
  // list untouched.
  void RequestFeature(std::uint32_t feature, QStringList& destination) const;
  QStringList& LoadingErrors() { return loadingErrors_; }
  int DisabledCount() const { return static_cast<int>(disabled_.size()); }
  int AppDPVersion() const { return appDPVersion_; }

 protected:
  void ObtainPluginFiles(const QStringList& masks, QStringList& files) override;
  void DoOnAcceptLoad(const QString& fileName, bool& accept) override;
  void DoOnAcceptInit(const QString& fileName, IInterface* plugin, bool& accept) override;
  void DoOnLoadingError(const QString& fileName, const QString& message) override;
  void DoOnLoad(IInterface* plugin) override;
  void DoOnUnload(IInterface* plugin) override;

 private:
  bool ModuleAllowed(IDevicePluginModule* module, const QString& type) const;

  int appDPVersion_ = 0;
  int minLibDPVersion_ = 0;
  bool debugMode_ = false;
  bool analogCircuits_ = false;
  QStringList loadingErrors_;
  std::vector<TDPMRecord> loaded_;
  std::vector<TDPMRecord> disabled_;
};

// "14.0.10" against "14.0.6": the "."-separated parts compared as numbers (a part that is no
// number, or missing, counts as 0). Negative, zero or positive.
VELM_ADMINKIT_EXPORT int ComparePluginVersions(const QString& a, const QString& b);
