#include "core/DeviceTypeFeatures.h"

#include "dphost/PluginManager.h"

#include <QStringList>

namespace {

bool hasFeature(std::uint32_t feature, const QString& type) {
  QStringList types;
  TDevicePluginManager::Instance().RequestFeature(feature, types);
  return types.contains(type, Qt::CaseInsensitive);
}

}  // namespace

void LoadDevicePlugins(const QString& folder) { TDevicePluginManager::Instance().LoadFromFolder(folder); }

bool DeviceTypeServed(const QString& type) { return TDevicePluginManager::Instance().FindModule(type) >= 0; }

std::function<bool(const QString&)>& DeviceTypeIsAnalog() {
  static std::function<bool(const QString&)> f = [](const QString& type) { return hasFeature(DPF_ANALOG, type); };
  return f;
}

std::function<bool(const QString&)>& DeviceTypeHasProfile() {
  static std::function<bool(const QString&)> f = [](const QString& type) {
    return hasFeature(DPF_USES_PROFILES, type);
  };
  return f;
}
