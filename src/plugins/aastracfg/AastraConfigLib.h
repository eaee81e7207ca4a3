// The configuration-text library of the TarnT and Aastra plug-ins: configuration texts of
// "key : value" lines held in memory, one per handle. Keys are ASCII; values and bodies UTF-8.
// A returned text stays valid until the next call on the same handle.
#pragma once

#include <cstdint>

#if defined(AASTRACFG_BUILD)
#define AASTRACFG_API extern "C" __attribute__((visibility("default")))
#else
#define AASTRACFG_API extern "C"
#endif

// All bits set: no handle (the table of handles is full).
inline constexpr std::uint32_t kAastraConfigNoHandle = 0xFFFFFFFFu;

AASTRACFG_API std::uint32_t ProfileConfigReset();
AASTRACFG_API bool ProfileConfigSetBody(std::uint32_t handle, const char* body);
AASTRACFG_API const char* ProfileConfigGetBody(std::uint32_t handle);
AASTRACFG_API const char* ProfileConfigGetKeyList(std::uint32_t handle);
AASTRACFG_API const char* ProfileConfigGetValue(std::uint32_t handle, const char* key);
AASTRACFG_API void ProfileConfigSetValue(std::uint32_t handle, const char* key, const char* value);
AASTRACFG_API void ProfileConfigDeleteValue(std::uint32_t handle, const char* key);
AASTRACFG_API bool ProfileConfigExists(std::uint32_t handle, const char* key);
// Releases the handle; nothing for an unknown one.
AASTRACFG_API void ProfileConfigFree(std::uint32_t handle);

AASTRACFG_API std::uint32_t DeviceConfigReset();
AASTRACFG_API bool DeviceConfigSetBody(std::uint32_t handle, const char* body);
AASTRACFG_API const char* DeviceConfigGetBody(std::uint32_t handle);
AASTRACFG_API const char* DeviceConfigGetKeyList(std::uint32_t handle);
AASTRACFG_API const char* DeviceConfigGetValue(std::uint32_t handle, const char* key);
AASTRACFG_API void DeviceConfigSetValue(std::uint32_t handle, const char* key, const char* value);
AASTRACFG_API void DeviceConfigDeleteValue(std::uint32_t handle, const char* key);
AASTRACFG_API void DeviceConfigFree(std::uint32_t handle);

// Live handles of both kinds (for leak checks).
AASTRACFG_API std::uint32_t AastraConfigHandleCount();
