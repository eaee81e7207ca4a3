#include "core/DeviceTypeFeatures.h"

#include "core/CentralServices.h"
#include "dphost/PluginManager.h"

void LoadDevicePlugins(const QString& folder) { TDevicePluginManager::Instance().LoadFromFolder(folder); }
void LoadProgramDevicePlugins() { TDevicePluginManager::Instance().LoadFromProgramFolder(); }
void UnloadDevicePlugins() { TDevicePluginManager::Instance().UnloadPlugins(); }

QStringList LoadedDevicePluginFiles() {
  const TDevicePluginManager& m = TDevicePluginManager::Instance();
  QStringList files;
  for (int i = 0; i < m.PluginsCount(); ++i) files << m.PluginFilenames(i);
  return files;
}

bool DeviceTypeServed(const QString& type) { return TDevicePluginManager::Instance().FindModule(type) >= 0; }

std::function<bool(const QString&)>& DeviceTypeIsAnalog() {
  static std::function<bool(const QString&)> f = [](const QString& type) { return DP_IsAnalog(type); };
  return f;
}

std::function<bool(const QString&)>& DeviceTypeHasProfile() {
  static std::function<bool(const QString&)> f = [](const QString& type) { return DP_HasProfile(type); };
  return f;
}
