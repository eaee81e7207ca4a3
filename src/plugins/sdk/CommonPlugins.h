// Interface access and debug output shared by VelmAdmin and the plug-ins.
#pragma once

#include <QString>

#include "DevicePluginSDK.h"

// The interface of an object by its identifier; null when the object does not offer it.
template <class I>
I* GetInterface(IInterface* object, const TGUID& iid) {
  void* out = nullptr;
  if (!object || object->QueryInterface(iid, &out) != DP_S_OK) return nullptr;
  return static_cast<I*>(out);
}
inline IPlugin* GetIPlugin(IInterface* o) { return GetInterface<IPlugin>(o, IID_IPlugin); }
inline IDevicePlugin* GetIDevicePlugin(IInterface* o) { return GetInterface<IDevicePlugin>(o, IID_IDevicePlugin); }
inline IDeviceProfile* GetIDeviceProfile(IInterface* o) { return GetInterface<IDeviceProfile>(o, IID_IDeviceProfile); }
inline IPluginFrame* GetIPluginFrame(IInterface* o) { return GetInterface<IPluginFrame>(o, IID_IPluginFrame); }
inline IPluginProfileFrame* GetIPluginProfileFrame(IInterface* o) {
  return GetInterface<IPluginProfileFrame>(o, IID_IPluginProfileFrame);
}
inline IPluginDeviceFrame* GetIPluginDeviceFrame(IInterface* o) {
  return GetInterface<IPluginDeviceFrame>(o, IID_IPluginDeviceFrame);
}

// Debug output of the "devices" debug group.
void __DP_DP(int level, const QString& text);
void __DP_DP(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
