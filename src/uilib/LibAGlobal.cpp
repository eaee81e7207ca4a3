// Library entry: start and stop, global values, component stamp and debug-device factory.
#include "uilib/LibAGlobal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Format.h"
#include "IPC_Global.h"
#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_Singleton.h"
#include "platform/Platform.h"
#include "uilib/Admin_Instances.h"
#include "uilib/UIMessages.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Tunnel.h"

#ifndef VELM_BUILD_HOST
// A build host starting with '*' makes stamp_field answer "Unknown", so this default reads as not
// set.
#define VELM_BUILD_HOST "*"
#endif

std::atomic<std::int32_t> ui_type{-1};
std::atomic<std::int32_t> ui_mode{0};

std::int32_t own_app_type() { return 35; }

namespace {

constexpr Component_Stamp make_stamp() {
  Component_Stamp s{};
  // Copies at most width - 1 characters. The stamp starts zeroed, so a text that is cut still ends
  // in a null byte.
  auto put = [](char* dst, std::size_t width, const char* src) {
    for (std::size_t i = 0; i + 1 < width && src[i]; ++i) dst[i] = src[i];
  };
  // The extra 1 lets all 36 characters in; with the plain size the last one would be dropped. The
  // marker therefore has no terminator and must not be read as a C string.
  put(s.marker, sizeof s.marker + 1, "42953E3E-6FC6-49b5-9964-F6F2B49774D5");
  put(s.layout, sizeof s.layout, "256   48");
  put(s.name, sizeof s.name, "VelmUILibA.dll");
  put(s.version, sizeof s.version, "14.0.6");
  put(s.build, sizeof s.build, "2");
  put(s.date, sizeof s.date, "2020/03/18 10:48:47");
  put(s.build_host, sizeof s.build_host, VELM_BUILD_HOST);
  put(s.version2, sizeof s.version2, "13.9.9900");
  return s;
}

}  // namespace

// The library's load and unload write one line each to the debugger output (straight, as the
// formatter's tables may not be up yet); starting and stopping are the host's ADLL_Init and
// ADLL_Fini.
__attribute__((constructor)) static void velm_library_attach() {
  velm::platform::debug_output("AdminDLL, DLL_PROCESS_ATTACH\n");
}
__attribute__((destructor)) static void velm_library_detach() {
  velm::platform::debug_output("AdminDLL, DLL_PROCESS_DETACH\n");
}

// The marker fills its 36 bytes completely; the layout text follows it directly.
static const Component_Stamp velm_component_stamp = make_stamp();

// The result points into the static stamp or to a literal, so callers must not free it. The field
// needs a terminator, which rules out the marker.
const char* stamp_field(const char* field) { return field[0] == '*' ? "Unknown" : field; }

// With local time 14:05, "ui_%H.log" becomes "ui_14.log". A name without '%' skips strftime, and
// one whose expansion is empty or does not fit in 256 bytes is used unexpanded.
ESL_String expand_debug_device_name(const char* name) {
  if (!std::strchr(name, '%')) return ESL_String(name);
  char buffer[256];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::size_t n = std::strftime(buffer, sizeof buffer, name, &local);
  if (n > 0 && n < sizeof buffer) return ESL_String(buffer);
  return ESL_String(name);
}

// The three reserved names give null rather than a file of that name. Any other name gives a
// device allocated with new.
ESL_Debug_Device* CreateDebugDevice(const char* name) {
  ESL_debug_print("AdminDLL, CreateDebugDevice(%s)\n", name);
  if (!std::strcmp(name, "stdout") || !std::strcmp(name, "stderr") ||
      !std::strcmp(name, "os_debug"))
    return nullptr;
  ESL_String file = expand_debug_device_name(name);
  return new ESL_File_Debug_Device(file.c_str());
}

namespace {

// "%pe": an endpoint record (t_ip_endpoint*) as address:port.
const char* format_endpoint(std::uintptr_t argument, char* buffer, std::size_t* length) {
  const auto* ep = reinterpret_cast<const t_ip_endpoint*>(argument);
  int n;
  if (!ep)
    n = ESL_snprintf(buffer, *length, "(null)");
  else if (ep->addr.version == 4)
    n = ESL_snprintf(buffer, *length, "%pa:%u", unsigned(ep->addr.ip4), unsigned(ep->port));
  else if (ep->addr.version == 6)
    n = ESL_snprintf(buffer, *length, "[%pb]:%u", ep->addr.ip6, unsigned(ep->port));
  else
    n = ESL_snprintf(buffer, *length, "<no address>:%u", unsigned(ep->port));
  *length = n > 0 ? std::size_t(n) : 0;
  return buffer;
}

void libc_global_init() {
  // Starting twice without a libc_global_fini in between breaks this precondition.
  ESL_ASSERT_TEXT(!ESL_Object_Manager::active(), "!ESL_Object_Manager::active()");
  // A function-local static registers the format once per process, so a later start after a stop
  // does not register it again.
  static const bool endpoint_format = ESL_register_vformatter_extension('e', &format_endpoint) != 0;
  (void)endpoint_format;
  ESL_Debug_Manager::set_device_factory(&CreateDebugDevice);
  ESL_set_debug_flags(ESL_DEBUG_FLAG_REPORT_ON_THREAD);
  ESL_Object_Manager::startup();
  // The shutdown hook is registered only when winsock_startup reports success, which keeps the two
  // calls paired.
  if (winsock_startup()) ESL_Object_Manager::at_exit(&winsock_shutdown);
}

// The debug flags are cleared last, so they still apply while the object manager shuts down.
void libc_global_fini() {
  ESL_Object_Manager::shutdown();
  ESL_set_debug_flags(0);
}

}  // namespace

// Returns what ssl_socket_init_lib returns, or 0 after an exception. The exceptions are caught
// here because the callers use a C interface.
VELM_EXTERN_C_API int ADLL_Init() {
  try {
    libc_global_init();
    return ssl_socket_init_lib();
  } catch (const ESL_Exception& e) {
    ESL_debug_print("ADLL_Init: %s\n", e.what());
  } catch (...) {
    ESL_debug_print("ADLL_Init: unknown exception\n");
  }
  return 0;
}

VELM_EXTERN_C_API bool tls_context_reset(const char* suite, char* why, std::size_t size) {
  bool made = false;
  try {
    if (suite) {
      made = ssl_socket_init_suite(suite) != nullptr;
    } else {
      ssl_socket_fini();
      made = ssl_socket_init() != nullptr;
    }
  } catch (const ESL_Exception& e) {
    ESL_debug_print("tls_context_reset: %s\n", e.what());
  }
  // The text is written whether or not a context was made, so the return value alone tells
  // success. A null buffer or a size of 0 skips it.
  if (why && size) ESL_snprintf(why, size, "%s", ssl_socket_init_error().c_str());
  return made;
}

namespace {

// The context pointer carries the file descriptor itself, not the address of one. A short write is
// continued: if 60 of 100 bytes go out, the loop writes the other 40. An error or a zero result
// drops the rest of the text.
void write_debug_file(const char* text, void* context) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// Null detaches the sink. When the open fails, the sink set earlier stays in place.
VELM_EXTERN_C_API bool ADLL_SetDebugOutputFile(const char* file_name) {
  if (!file_name) {
    velm::platform::set_debug_output_sink(nullptr, nullptr);
    return true;
  }
  // The descriptor stays open for the process: a line may be on its way in another thread.
  const int fd = ::open(file_name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  velm::platform::set_debug_output_sink(&write_debug_file, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  return true;
}

// Stops in the reverse order of ADLL_Init: the TLS library goes before the object manager that was
// started ahead of it. The server side is told of the shutdown before either.
VELM_EXTERN_C_API void ADLL_Fini() {
  try {
    velmn_notify_shutdown();
    ssl_socket_fini_lib();
    libc_global_fini();
  } catch (...) {
    ESL_debug_print("ADLL_Fini: exception\n");
  }
}

VELM_EXTERN_C_API const char* ADLL_Get_ComponentName() {
  return stamp_field(velm_component_stamp.name);
}
VELM_EXTERN_C_API const char* ADLL_Get_Version() {
  return stamp_field(velm_component_stamp.version);
}
VELM_EXTERN_C_API const char* ADLL_Get_Build() { return stamp_field(velm_component_stamp.build); }
VELM_EXTERN_C_API const char* ADLL_Get_Date() { return stamp_field(velm_component_stamp.date); }
VELM_EXTERN_C_API const char* ADLL_Get_BuildHost() {
  return stamp_field(velm_component_stamp.build_host);
}
VELM_EXTERN_C_API int ADLL_Get_TTS_Version() { return 4; }
VELM_EXTERN_C_API int ADLL_Get_TTS_LangPack_Version() { return 3; }

// Returns the value just stored, not the previous one.
VELM_EXTERN_C_API std::int32_t ADM_SetUIType(std::int32_t type) {
  ui_type.store(type);
  return type;
}

VELM_EXTERN_C_API std::int32_t ADM_SetUIMode(std::int32_t mode) {
  ui_mode.store(mode);
  return mode;
}

VELM_EXTERN_C_API void ADM_SetMessageReciever(ADM_MessageSink sink, void* context) {
  set_message_sink(sink, context);
}

VELM_EXTERN_C_API void ADM_SetIdentityWindowParams(const char* class_name, const char* caption) {
  try {
    LibAGlobalSettings* s = ESL_Singleton<LibAGlobalSettings>::instance();
    s->identity_window_class = class_name ? class_name : "";
    s->identity_window_caption = caption ? caption : "";
    // The listener gets the caller's pointers as they are, so it can see null where the settings
    // hold an empty string.
    start_instance_listener(class_name, caption);
  } catch (...) {
    ESL_debug_print("ADM_SetIdentityWindowParams: exception\n");
  }
}
