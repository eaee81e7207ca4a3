// Named debug groups and the process-wide debug manager.
//
// Every module logs through a group of its own:
//
//   ESL_DEFINE_DEBUG_GROUP(xrpc);                    // class __ESL_xrpc_debug_group
//   ESL_Singleton<__ESL_xrpc_debug_group>::instance()->print(1, "failed: %d\n", rc);
//
// A line is written only when the group is enabled and its level is not above the group's
// maximum level. The manager owns the output device, builds the line prefix and applies the
// settings of the "<executable>.ini" file to groups by name.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "esl/ESL_String.h"

class ESL_Debug_Device;
class ESL_String_Vector;

// Print flags: which fields prefix a line.
enum : std::uint32_t {
  ESL_DEBUG_PRINT_TID = 0x01,      // "{0x%03x} "
  ESL_DEBUG_PRINT_MS_TIME = 0x02,  // "[%u.%03u] " tick time
  ESL_DEBUG_PRINT_LEVEL = 0x08,    // "%d "
  ESL_DEBUG_PRINT_TNAME = 0x10,    // "{%s} "
  ESL_DEBUG_PRINT_GNAME = 0x20,    // "[%s] "
  ESL_DEBUG_PRINT_TIME = 0x40,     // "[Mon dd hh:mm:ss.000] " calendar time
  ESL_DEBUG_DEFAULT_FLAGS = 0x23,
};

// Defaults every group of the library is constructed with. With VELM_DEBUG_GROUPS=off in the
// environment, a group that no configuration section names starts disabled (fuzz runs, where a
// trace line for each rejected input would cost more than the run).
inline constexpr bool ESL_DEBUG_DEFAULT_ENABLED = true;
inline constexpr std::int32_t ESL_DEBUG_DEFAULT_MAX_LEVEL = 1;

struct ESL_Debug_Settings {
  bool enabled = ESL_DEBUG_DEFAULT_ENABLED;
  std::int32_t max_level = ESL_DEBUG_DEFAULT_MAX_LEVEL;
  std::uint32_t print_flags = ESL_DEBUG_DEFAULT_FLAGS;

  bool operator==(const ESL_Debug_Settings&) const = default;
};

class ESL_Debug_Group {
 public:
  // `name` must outlive the group (normally a string literal). Registers with the manager,
  // which may replace the three settings with those configured for the name.
  ESL_Debug_Group(const char* name, bool enabled = ESL_DEBUG_DEFAULT_ENABLED,
                  std::int32_t max_level = ESL_DEBUG_DEFAULT_MAX_LEVEL,
                  std::uint32_t print_flags = ESL_DEBUG_DEFAULT_FLAGS);
  ~ESL_Debug_Group();

  ESL_Debug_Group(const ESL_Debug_Group&) = delete;
  ESL_Debug_Group& operator=(const ESL_Debug_Group&) = delete;

  const char* name() const { return name_; }

  // Enabled and level <= max level. Reads the settings without the manager's lock.
  bool enabled(int level) const {
    return enabled_.load(std::memory_order_relaxed) &&
           level <= max_level_.load(std::memory_order_relaxed);
  }

  void print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void vprint(int level, const char* format, va_list args);
  void print_always(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void vprint_always(int level, const char* format, va_list args);

  // One formatted line followed by a hex dump of `data`.
  void dump(int level, const void* data, std::size_t size, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void vdump(int level, const void* data, std::size_t size, const char* format, va_list args);
  void dump_always(int level, const void* data, std::size_t size, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void vdump_always(int level, const void* data, std::size_t size, const char* format,
                    va_list args);

  ESL_Debug_Settings settings() const;
  void set_settings(const ESL_Debug_Settings& s);

 private:
  friend class ESL_Debug_Manager;

  const char* name_;
  std::atomic<bool> enabled_;
  std::atomic<std::int32_t> max_level_;
  std::atomic<std::uint32_t> print_flags_;
};

// Declares the group class `__ESL_<name>_debug_group` with the library's defaults; use it
// through ESL_Singleton.
#define ESL_DEFINE_DEBUG_GROUP(gname)                                   \
  class __ESL_##gname##_debug_group : public ESL_Debug_Group {          \
   public:                                                              \
    __ESL_##gname##_debug_group() : ESL_Debug_Group(#gname) {}          \
  }

// Settings read from the configuration file for a name no registered group has claimed yet.
struct ESL_Debug_Config {
  ESL_String name;
  ESL_Debug_Settings settings;
  bool found = false;  // the section existed and had entries
};

// Creates a device for a name, or returns null to let the manager create its own.
using ESL_Debug_Device_Factory = ESL_Debug_Device* (*)(const char* name);

class ESL_Debug_Manager {
 public:
  // Lifetime, driven by the object manager: builds the one manager in static storage (reads
  // the configuration file when autoload is on) / tears it down.
  static void create();
  static void destroy();
  static bool exists();

  // Asserts that the manager exists.
  static ESL_Debug_Manager& instance();

  // Process-wide; set before the manager is created.
  static void set_device_factory(ESL_Debug_Device_Factory factory);
  static void set_autoload(bool autoload);
  static bool is_builtin_device(const char* name);

  // "<executable path>.ini".
  static ESL_String config_file_name();

  void register_group(ESL_Debug_Group* group);
  void unregister_group(ESL_Debug_Group* group);

  void vprint(ESL_Debug_Group* group, int level, const char* format, va_list args);
  void vdump(ESL_Debug_Group* group, int level, const void* data, std::size_t size,
             const char* format, va_list args);

  bool get_group_config(const char* name, ESL_Debug_Settings& out);
  bool set_group_config(const char* name, const ESL_Debug_Settings& settings, bool create);
  void get_names(ESL_String_Vector& names);
  void write_config(std::FILE* stream);

  // Drops pending settings and the device, reads `file_name` (null: the configuration file)
  // again and hands every registered group the settings of its name.
  void reload(const char* file_name);

  // The object manager begins its tear-down: the device is told to flush.
  void shutdown_notice();

  bool global_time() const;
  std::size_t group_count();

 private:
  struct State;

  ESL_Debug_Manager();
  ~ESL_Debug_Manager();

  void read_config(const char* file_name);
  ESL_Debug_Device* create_device(const char* name);

  State* s_;
};
