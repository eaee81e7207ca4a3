// Central profiles and devices for the live-object tests, behind plain values (the test itself
// reads the plug-in boundary, which does not share a unit with the server records).
#pragma once

#include <QString>

#include <memory>

#include "core/DevicePluginCalls.h"

struct TLiveFixture {
  TLiveFixture();
  ~TLiveFixture();
  std::shared_ptr<TDPProfileSource> ProfileSource();
  std::shared_ptr<TDPDeviceSource> DeviceSource();
  QString ProfileName() const;
  bool ProfileIsDefault() const;
  QString DeviceUniqueId() const;
  QString DeviceMAC() const;
  QString DeviceCustom() const;
  // 0 initial, 1 new, 2 deleted, 3 modified
  int DeviceState() const;
  void SetDeviceState(int state);
  void SetProfileDefault(bool on);

  struct Impl;
  std::unique_ptr<Impl> d;
};
