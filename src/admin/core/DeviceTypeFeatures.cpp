/*
 * Passes questions about device types and plug-ins on to the one TDevicePluginManager instance,
 * which holds the loaded modules and the two start settings. The only state kept here is the pair
 * of replaceable functions at the end.
 */
#include "core/DeviceTypeFeatures.h"

#include "core/CentralServices.h"
#include "core/Globals.h"
#include "core/ModelFeatures.h"
#include "dphost/PluginManager.h"

void LoadDevicePlugins(const QString& folder) { TDevicePluginManager::Instance().LoadFromFolder(folder); }
// After login: the start mode and the connected model decide which device types load.
void LoadProgramDevicePlugins() {
  TDevicePluginManager& m = TDevicePluginManager::Instance();
  // Both settings must reach the manager before the load call, which already depends on them.
  m.SetDebugMode(Globals().optDebugMode);
  m.SetModelHasAnalogCircuits(ThisModelHasAnalogCircuits());
  m.LoadFromProgramFolder();
}
bool PluginHostDebugMode() { return TDevicePluginManager::Instance().DebugMode(); }
bool PluginHostModelHasAnalogCircuits() { return TDevicePluginManager::Instance().ModelHasAnalogCircuits(); }
void UnloadDevicePlugins() { TDevicePluginManager::Instance().UnloadPlugins(); }

QStringList LoadedDevicePluginFiles() {
  const TDevicePluginManager& m = TDevicePluginManager::Instance();
  QStringList files;
  for (int i = 0; i < m.PluginsCount(); ++i) files << m.PluginFilenames(i);
  return files;
}

// The answer is an index: 0 is the first module and counts as served, a negative value means none.
bool DeviceTypeServed(const QString& type) { return TDevicePluginManager::Instance().FindModule(type) >= 0; }

std::function<bool(const QString&)>& DeviceTypeIsAnalog() {
  // Created at the first call and returned by reference, so assigning to the result changes the
  // answer for all later callers until it is assigned again.
  static std::function<bool(const QString&)> f = [](const QString& type) { return DP_IsAnalog(type); };
  return f;
}

std::function<bool(const QString&)>& DeviceTypeHasProfile() {
  static std::function<bool(const QString&)> f = [](const QString& type) { return DP_HasProfile(type); };
  return f;
}
