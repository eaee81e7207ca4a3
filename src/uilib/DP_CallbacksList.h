// Device plug-in callbacks per device type name.
#pragma once

#include <vector>

#include "esl/ESL_String.h"
#include "uilib/VelmUILibA.h"

struct DP_ProfileCallbacks {
  ESL_String device_type;
  DP_ChangeCallback on_change;
  DP_DeleteCallback on_delete;
};
using DP_DeviceCallbacks = DP_ProfileCallbacks;

class DP_CallbacksList {
 public:
  DP_CallbacksList();
  virtual ~DP_CallbacksList() = default;

  // Appends an entry; an earlier entry of the same name stays and keeps answering lookups.
  void RegisterProfileCallbacks(const char* device_type, DP_ChangeCallback on_change,
                                DP_DeleteCallback on_delete);
  DP_ChangeCallback GetProfileChangeCallback(const char* device_type) const;
  DP_DeleteCallback GetProfileDeleteCallback(const char* device_type) const;
  void RegisterDeviceCallbacks(const char* device_type, DP_ChangeCallback on_change,
                               DP_DeleteCallback on_delete);
  DP_ChangeCallback GetDeviceChangeCallback(const char* device_type) const;
  DP_DeleteCallback GetDeviceDeleteCallback(const char* device_type) const;

 private:
  static const DP_ProfileCallbacks* find(const std::vector<DP_ProfileCallbacks>& v,
                                         const char* device_type);
  std::vector<DP_ProfileCallbacks> profiles_;
  std::vector<DP_DeviceCallbacks> devices_;
};
