// Library entry, global values and the component stamp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "uilib/VelmUILibA.h"

class ESL_Debug_Device;

// The system family the host administers (-1 until the host sets it) and the mode it reports
// for a system-controller-only connection.
extern std::atomic<std::int32_t> ui_type;
extern std::atomic<std::int32_t> ui_mode;

// AT_ADMIN_UI: the application type of this library.
std::int32_t own_app_type();

class LibAGlobalSettings {
 public:
  virtual ~LibAGlobalSettings() = default;
  ESL_String identity_window_class;
  ESL_String identity_window_caption;
};

// The 256-byte component stamp.
struct Component_Stamp {
  char marker[36];
  char layout[12];
  char name[52];
  char version[12];
  char build[8];
  char date[24];
  char build_host[32];
  char version2[12];
  char reserved[68];
};
static_assert(sizeof(Component_Stamp) == 256, "component stamp is 256 bytes");

// "Unknown" for a field whose first character is '*', else the field.
const char* stamp_field(const char* field);

// The library's debug-device factory: file devices, with strftime expansion of names holding '%'.
ESL_Debug_Device* CreateDebugDevice(const char* name);
// The file name a configured device name expands to (exposed for tests).
ESL_String expand_debug_device_name(const char* name);

// Tests only: makes the library's TLS context anew for `suite` (null: the tunnel's own). A suite
// the TLS library refuses leaves none, with its reason recorded as a failed ADLL_Init records it;
// that reason goes to `why` (cut to `size` bytes with its terminator). True when one was made.
VELM_EXTERN_C_API bool tls_context_reset(const char* suite, char* why, std::size_t size);

ESL_DEFINE_DEBUG_GROUP(Connection);
