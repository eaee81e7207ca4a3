// Devices and device profiles: after an add, update or delete the callbacks registered for the
// record's device type follow the change.
#include <cstring>

#include "esl/ESL_Singleton.h"
#include "uilib/DP_CallbacksList.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "uilib/dbmgr/DMC_Frame.h"

namespace {

DP_CallbacksList& callbacks() { return *ESL_Singleton<DP_CallbacksList>::instance(); }

// The device type name of a profile (a fixed text that may fill its field).
ESL_String type_of(const SIPDevice_Profile* profile) {
  if (!profile) return ESL_String("");
  const std::size_t n = strnlen(profile->Device_Type, sizeof profile->Device_Type);
  return ESL_String(profile->Device_Type, n, n);
}

// A record of the library's, constructed with its defaults and freed at scope end.
template <class T, void (*Construct)(T*), void (*Free)(T*)>
struct Local {
  Local() { Construct(&value); }
  ~Local() { Free(&value); }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  T value;
};
using Local_Profile = Local<SIPDevice_Profile, SIPDevice_Profile_Construct, SIPDevice_Profile_Free>;
using Local_Device = Local<Managed_Device, Managed_Device_Construct, Managed_Device_Free>;

}  // namespace

VELM_EXTERN_C_API std::int32_t DMC_AdminCountDevicesAtLocation(DB_ID* location) {
  if (!location) return 0;
  return dm_change(__LINE__, 0, [&](DBManager& db) { return db.admin().CountDevicesAtLocation(location); });
}

VELM_EXTERN_C_API void DMC_AdminFreeManagedDeviceList(Managed_DeviceList* list) {
  if (list) Managed_DeviceList_Free(list);
}

VELM_EXTERN_C_API void DMC_AdminAddManagedDevice(DB_ID* id, Managed_Device* device,
                                                 SIPDevice_Profile* profile) {
  if (!id || !device) return;
  dm_add(__LINE__, id, [&](DBManager& db, DB_Add_Result* r) { db.admin().AddManagedDevice(device, r); });
  if (DP_DeviceCallback cb = callbacks().GetDeviceChangeCallback(type_of(profile).c_str()))
    cb(id, device, profile);
}

VELM_EXTERN_C_API void DMC_AdminUpdateManagedDevice(Managed_Device* device, SIPDevice_Profile* profile) {
  if (!device) return;
  dm_change(__LINE__, OK_DB, [&](DBManager& db) { return std::int32_t(db.admin().UpdateManagedDevice(device)); });
  if (DP_DeviceCallback cb = callbacks().GetDeviceChangeCallback(type_of(profile).c_str()))
    cb(&device->Device_ID, device, profile);
}

VELM_EXTERN_C_API void DMC_AdminDeleteManagedDevice(DB_ID* id) {
  if (!id) return;
  dm_change(__LINE__, ConnectionFailure,
            [&](DBManager& db) { return std::int32_t(db.admin().DeleteManagedDevice(id)); });
  // The device and its profile as the data manager still tells them, each read on its own.
  Local_Device device;
  dm_frame(__LINE__, [&](DBManager& db) { db.admin().GetManagedDevice(id, &device.value); });
  Local_Profile profile;
  dm_frame(__LINE__, [&](DBManager& db) {
    db.admin().GetSIPDeviceProfile(&device.value.Device_Profile_ID, &profile.value);
  });
  if (DP_DeviceCallback cb = callbacks().GetDeviceDeleteCallback(type_of(&profile.value).c_str()))
    cb(id, &device.value, &profile.value);
}

VELM_EXTERN_C_API void DMC_AdminAddSIPDeviceProfile(DB_ID* id, SIPDevice_Profile* profile) {
  if (!id || !profile) return;
  dm_add(__LINE__, id, [&](DBManager& db, DB_Add_Result* r) { db.admin().AddSIPDeviceProfile(profile, r); });
  if (DP_ProfileCallback cb = callbacks().GetProfileChangeCallback(type_of(profile).c_str()))
    cb(id, profile);
}

VELM_EXTERN_C_API void DMC_AdminUpdateSIPDeviceProfile(SIPDevice_Profile* profile) {
  if (!profile) return;
  dm_change(__LINE__, OK_DB,
            [&](DBManager& db) { return std::int32_t(db.admin().UpdateSIPDeviceProfile(profile)); });
  if (DP_ProfileCallback cb = callbacks().GetProfileChangeCallback(type_of(profile).c_str()))
    cb(&profile->Device_Profile_ID, profile);
}

VELM_EXTERN_C_API void DMC_AdminDeleteSIPDeviceProfile(DB_ID* id) {
  if (!id) return;
  dm_change(__LINE__, ConnectionFailure,
            [&](DBManager& db) { return std::int32_t(db.admin().DeleteSIPDeviceProfile(id)); });
  Local_Profile profile;
  dm_frame(__LINE__, [&](DBManager& db) { db.admin().GetSIPDeviceProfile(id, &profile.value); });
  if (DP_ProfileCallback cb = callbacks().GetProfileDeleteCallback(type_of(&profile.value).c_str()))
    cb(id, &profile.value);
}
