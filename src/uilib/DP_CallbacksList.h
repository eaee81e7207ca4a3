// Device plug-in callbacks per device type name.
#pragma once

#include <vector>

#include "esl/ESL_String.h"
#include "uilib/VelmUILibA.h"

template <class Callback>
struct DP_Callbacks {
  ESL_String device_type;
  Callback on_change;
  Callback on_delete;
};
using DP_ProfileCallbacks = DP_Callbacks<DP_ProfileCallback>;
using DP_DeviceCallbacks = DP_Callbacks<DP_DeviceCallback>;

class DP_CallbacksList {
 public:
  DP_CallbacksList();
  virtual ~DP_CallbacksList() = default;

  // Appends an entry; an earlier entry of the same name stays and keeps answering lookups.
  void RegisterProfileCallbacks(const char* device_type, DP_ProfileCallback on_change,
                                DP_ProfileCallback on_delete);
  DP_ProfileCallback GetProfileChangeCallback(const char* device_type) const;
  DP_ProfileCallback GetProfileDeleteCallback(const char* device_type) const;
  void RegisterDeviceCallbacks(const char* device_type, DP_DeviceCallback on_change,
                               DP_DeviceCallback on_delete);
  DP_DeviceCallback GetDeviceChangeCallback(const char* device_type) const;
  DP_DeviceCallback GetDeviceDeleteCallback(const char* device_type) const;

 private:
  template <class C>
  static const DP_Callbacks<C>* find(const std::vector<DP_Callbacks<C>>& v, const char* device_type);
  std::vector<DP_ProfileCallbacks> profiles_;
  std::vector<DP_DeviceCallbacks> devices_;
};
