// The device proxy base of every plug-in: checks the device's unique id, or the device prefix
// when a range of devices is created.
#pragma once

#include "PluginObjectProxies.h"

class TBaseDeviceProxy : public TDeviceProxy {
 public:
  using TDeviceProxy::TDeviceProxy;
  bool RangeMode() const { return (Flags() & PluginFrameFlag(pffRange)) != 0; }
  void CheckErrors() override;
  // "Device ID", or "Device Prefix" in range mode.
  QString UniqueIDSettingName() const;
};

// The characters a device id may hold: letters, digits and !'()*-._~.
extern const QString kDeviceIDCharacters;
// Names of the meta devices a device id may not take, in checking order.
extern const char* const kMetaDeviceNames[5];
