#include "uilib/DP_CallbacksList.h"

#include "esl/ESL_Singleton.h"

DP_CallbacksList::DP_CallbacksList() {
  profiles_.reserve(16);
  devices_.reserve(16);
}

template <class C>
const DP_Callbacks<C>* DP_CallbacksList::find(const std::vector<DP_Callbacks<C>>& v,
                                              const char* device_type) {
  if (!device_type) return nullptr;
  for (const auto& e : v)
    if (e.device_type == device_type) return &e;
  return nullptr;
}

void DP_CallbacksList::RegisterProfileCallbacks(const char* device_type,
                                                DP_ProfileCallback on_change,
                                                DP_ProfileCallback on_delete) {
  profiles_.push_back({ESL_String(device_type ? device_type : ""), on_change, on_delete});
}

DP_ProfileCallback DP_CallbacksList::GetProfileChangeCallback(const char* device_type) const {
  const auto* e = find(profiles_, device_type);
  return e ? e->on_change : nullptr;
}

DP_ProfileCallback DP_CallbacksList::GetProfileDeleteCallback(const char* device_type) const {
  const auto* e = find(profiles_, device_type);
  return e ? e->on_delete : nullptr;
}

void DP_CallbacksList::RegisterDeviceCallbacks(const char* device_type,
                                               DP_DeviceCallback on_change,
                                               DP_DeviceCallback on_delete) {
  devices_.push_back({ESL_String(device_type ? device_type : ""), on_change, on_delete});
}

DP_DeviceCallback DP_CallbacksList::GetDeviceChangeCallback(const char* device_type) const {
  const auto* e = find(devices_, device_type);
  return e ? e->on_change : nullptr;
}

DP_DeviceCallback DP_CallbacksList::GetDeviceDeleteCallback(const char* device_type) const {
  const auto* e = find(devices_, device_type);
  return e ? e->on_delete : nullptr;
}

VELM_EXTERN_C_API void DP_RegisterProfileCallbacks(const char* device_type,
                                                   DP_ProfileCallback on_change,
                                                   DP_ProfileCallback on_delete) {
  try {
    ESL_Singleton<DP_CallbacksList>::instance()->RegisterProfileCallbacks(device_type, on_change,
                                                                         on_delete);
  } catch (...) {
  }
}

VELM_EXTERN_C_API void DP_RegisterDeviceCallbacks(const char* device_type,
                                                  DP_DeviceCallback on_change,
                                                  DP_DeviceCallback on_delete) {
  try {
    ESL_Singleton<DP_CallbacksList>::instance()->RegisterDeviceCallbacks(device_type, on_change,
                                                                        on_delete);
  } catch (...) {
  }
}
