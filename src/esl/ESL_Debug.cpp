// Debug groups and the debug manager.
#include "esl/ESL_Debug.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Format.h"
#include "esl/ESL_Ini.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Utils.h"
#include "platform/Platform.h"

namespace {

// The manager is built in this static storage, so destroy runs its destructor without a delete,
// and create can build it here again.
alignas(ESL_Debug_Manager) unsigned char g_storage[sizeof(ESL_Debug_Manager)];
std::atomic<ESL_Debug_Manager*> g_instance{nullptr};
// Read each time a device is made. With autoload on, the first device is made inside create, so a
// factory must be set before that to supply it.
std::atomic<ESL_Debug_Device_Factory> g_factory{nullptr};
// Read by the constructor. When it is false no device is made there, and lines are dropped until a
// configuration is read.
std::atomic<bool> g_autoload{true};

constexpr std::size_t kSectionNamesSize = 10240;
constexpr std::size_t kSectionSize = 512;
constexpr std::size_t kPrefixSize = 100;
// With the terminator this fills at most 99 of the kPrefixSize bytes.
constexpr std::size_t kPrefixMax = 98;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void device_write(ESL_Debug_Device* device, const char* format, ...) {
  va_list args;
  va_start(args, format);
  device->write(format, args);
  va_end(args);
}

// Appends to the prefix, keeping at most kPrefixMax characters.
void prefix_append(char* buf, std::size_t& len, const char* format, ...) {
  // len is the caller's running length and is moved on here. With len at 90 and a piece of 20
  // characters, the limit of 9 bytes holds 8 characters and the terminator, and the min keeps len
  // at 98 even if the formatter returns the full 20.
  if (len >= kPrefixMax) return;
  va_list args;
  va_start(args, format);
  const int n = ESL_vsnprintf(buf + len, kPrefixMax + 1 - len, format, args);
  va_end(args);
  if (n > 0) len = std::min(len + static_cast<std::size_t>(n), kPrefixMax);
  buf[len] = 0;
}

// After trimming, only exactly 1 switches a key on; yes, true and 01 count as off.
bool value_is_one(const ESL_String_Vector& entries, const char* key) {
  ESL_String v = ESL_ini_get_value(entries, key);
  v.trim();
  return v == "1";
}

// Settings of a present, non-empty section: a missing key counts as off or 0.
ESL_Debug_Settings settings_from(const ESL_String_Vector& entries) {
  ESL_Debug_Settings s;
  s.enabled = value_is_one(entries, "enabled");
  ESL_String level = ESL_ini_get_value(entries, "max_level");
  level.trim();
  s.max_level = std::atoi(level.c_str());
  // Drops the default flags, so that only those with a key set to 1 below remain.
  s.print_flags = 0;
  if (value_is_one(entries, "print_tid")) s.print_flags |= ESL_DEBUG_PRINT_TID;
  if (value_is_one(entries, "print_tname")) s.print_flags |= ESL_DEBUG_PRINT_TNAME;
  if (value_is_one(entries, "print_gname")) s.print_flags |= ESL_DEBUG_PRINT_GNAME;
  if (value_is_one(entries, "print_ms_time")) s.print_flags |= ESL_DEBUG_PRINT_MS_TIME;
  if (value_is_one(entries, "print_time")) s.print_flags |= ESL_DEBUG_PRINT_TIME;
  if (value_is_one(entries, "print_level")) s.print_flags |= ESL_DEBUG_PRINT_LEVEL;
  return s;
}

// Runs the device's unlock also when an exception passes.
struct Device_Line {
  explicit Device_Line(ESL_Debug_Device* d) : device(d) { device->lock(); }
  ~Device_Line() { device->unlock(); }
  ESL_Debug_Device* device;
};

}  // namespace

// ---- ESL_Debug_Group --------------------------------------------------------------------------

namespace {
// A group that no configuration section names starts disabled with VELM_DEBUG_GROUPS=off.
bool groups_off_by_environment() {
  // Evaluated at the first call and then kept, so a later change of the variable has no effect.
  static const bool off = [] {
    const char* v = std::getenv("VELM_DEBUG_GROUPS");
    return v && std::strcmp(v, "off") == 0;
  }();
  return off;
}
}  // namespace

ESL_Debug_Group::ESL_Debug_Group(const char* name, bool enabled, std::int32_t max_level,
                                 std::uint32_t print_flags)
    : name_(name ? name : ""),
      enabled_(enabled && !groups_off_by_environment()),
      max_level_(max_level),
      print_flags_(print_flags) {
  // Comes last, when the name and settings are in place: register_group looks up the name and may
  // replace the settings with those of a waiting section, which thus wins over the environment
  // switch.
  if (ESL_Debug_Manager::exists()) ESL_Debug_Manager::instance().register_group(this);
}

ESL_Debug_Group::~ESL_Debug_Group() {
  // A group may outlive the manager; there is nothing to unregister from then.
  if (ESL_Debug_Manager::exists()) ESL_Debug_Manager::instance().unregister_group(this);
}

ESL_Debug_Settings ESL_Debug_Group::settings() const {
  ESL_Debug_Settings s;
  s.enabled = enabled_.load(std::memory_order_relaxed);
  s.max_level = max_level_.load(std::memory_order_relaxed);
  s.print_flags = print_flags_.load(std::memory_order_relaxed);
  return s;
}

// The values are stored one by one without a lock, so a print running at the same time may see
// some old and some new ones.
void ESL_Debug_Group::set_settings(const ESL_Debug_Settings& s) {
  enabled_.store(s.enabled, std::memory_order_relaxed);
  max_level_.store(s.max_level, std::memory_order_relaxed);
  print_flags_.store(s.print_flags, std::memory_order_relaxed);
}

void ESL_Debug_Group::print(int level, const char* format, ...) {
  if (!enabled(level)) return;
  va_list args;
  va_start(args, format);
  vprint_always(level, format, args);
  va_end(args);
}

void ESL_Debug_Group::vprint(int level, const char* format, va_list args) {
  if (enabled(level)) vprint_always(level, format, args);
}

// Skips the test of the group's own settings, but a missing manager or a disabled device still
// drops the line.
void ESL_Debug_Group::print_always(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint_always(level, format, args);
  va_end(args);
}

void ESL_Debug_Group::vprint_always(int level, const char* format, va_list args) {
  if (ESL_Debug_Manager::exists()) ESL_Debug_Manager::instance().vprint(this, level, format, args);
}

void ESL_Debug_Group::dump(int level, const void* data, std::size_t size, const char* format,
                           ...) {
  if (!enabled(level)) return;
  va_list args;
  va_start(args, format);
  vdump_always(level, data, size, format, args);
  va_end(args);
}

void ESL_Debug_Group::vdump(int level, const void* data, std::size_t size, const char* format,
                            va_list args) {
  if (enabled(level)) vdump_always(level, data, size, format, args);
}

void ESL_Debug_Group::dump_always(int level, const void* data, std::size_t size,
                                  const char* format, ...) {
  va_list args;
  va_start(args, format);
  vdump_always(level, data, size, format, args);
  va_end(args);
}

void ESL_Debug_Group::vdump_always(int level, const void* data, std::size_t size,
                                   const char* format, va_list args) {
  if (ESL_Debug_Manager::exists())
    ESL_Debug_Manager::instance().vdump(this, level, data, size, format, args);
}

// ---- ESL_Debug_Manager ------------------------------------------------------------------------

struct ESL_Debug_Manager::State {
  // Guards the fields below. read_config, create_device and the methods of State do not take it
  // themselves and are called with it held.
  ESL_Critical_Section lock;
  ESL_Debug_Device* device = nullptr;
  // The name the device was last made from; device_ready uses it to make the device again, and
  // write_config prints it.
  ESL_String device_name;
  bool global_time = false;
  // The tick count at construction, from which millisecond times are counted unless global_time is
  // set.
  std::uint32_t start_tick = 0;
  // Settings for names whose group has not registered yet. They are owned here until take_pending
  // hands one to a caller, who deletes it.
  std::vector<ESL_Debug_Config*> pending;
  // Not owned: a group enters in its constructor and leaves in its destructor.
  std::vector<ESL_Debug_Group*> groups;

  // Builds the prefix of a line into buf (kPrefixSize bytes).
  void prefix(const ESL_Debug_Group* group, int level, char* buf);
  // Makes sure the device can write; false when the line is to be dropped.
  bool device_ready(ESL_Debug_Manager* m);
  ESL_Debug_Config* take_pending(const char* name);
};

void ESL_Debug_Manager::create() {
  ESL_ASSERT_TEXT(!g_instance.load(), "!instance_");
  if (g_instance.load()) return;
  new (g_storage) ESL_Debug_Manager();
}

void ESL_Debug_Manager::destroy() {
  ESL_Debug_Manager* m = g_instance.load();
  ESL_ASSERT_TEXT(m, "instance_");
  if (m) m->~ESL_Debug_Manager();
}

bool ESL_Debug_Manager::exists() { return g_instance.load() != nullptr; }

ESL_Debug_Manager& ESL_Debug_Manager::instance() {
  // Callers must have seen exists() return true; there is no substitute object.
  ESL_Debug_Manager* m = g_instance.load();
  ESL_ASSERT_TEXT(m, "instance_");
  return *m;
}

void ESL_Debug_Manager::set_device_factory(ESL_Debug_Device_Factory factory) {
  g_factory.store(factory);
}

void ESL_Debug_Manager::set_autoload(bool autoload) { g_autoload.store(autoload); }

bool ESL_Debug_Manager::is_builtin_device(const char* name) {
  return name && (std::strcmp(name, "os_debug") == 0 || std::strcmp(name, "stdout") == 0 ||
                  std::strcmp(name, "stderr") == 0);
}

// The suffix is added and replaces nothing: /opt/app.bin gives /opt/app.bin.ini.
ESL_String ESL_Debug_Manager::config_file_name() { return ESL_get_module_file_name() + ".ini"; }

ESL_Debug_Manager::ESL_Debug_Manager() : s_(new State) {
  s_->start_tick = velm::platform::tick_count();
  ESL_ASSERT_TEXT(!g_instance.load(), "!instance_");
  g_instance.store(this);
  if (g_autoload.load()) {
    ESL_Guard guard(s_->lock);
    read_config(nullptr);
  }
}

ESL_Debug_Manager::~ESL_Debug_Manager() {
  ESL_ASSERT_TEXT(g_instance.load(), "instance_");
  {
    ESL_Guard guard(s_->lock);
    if (!s_->groups.empty())
      ESL_debug_print("ESL_Debug_Manager, groups_ is not empty, %u\n",
                      static_cast<unsigned>(s_->groups.size()));
    // Cleared before the device is deleted, so a group that prints or is destroyed from here on
    // finds no manager.
    g_instance.store(nullptr);
    delete s_->device;
    s_->device = nullptr;
  }
  ESL_debug_print("ESL_Debug_Manager has been shut down\n");
  for (ESL_Debug_Config* c : s_->pending) delete c;
  // The guard above sits in its own block because it refers to the lock inside s_, which must
  // outlive it.
  delete s_;
  s_ = nullptr;
}

ESL_Debug_Device* ESL_Debug_Manager::create_device(const char* name) {
  const char* n = name ? name : "";
  ESL_Debug_Device* device = nullptr;
  // The factory is asked first and can replace even the built-in names; null from it means the
  // choice below, where a name that is not built in is taken as a file name.
  if (ESL_Debug_Device_Factory factory = g_factory.load()) device = factory(n);
  if (!device) {
    if (std::strcmp(n, "os_debug") == 0) {
      device = new ESL_OS_Debug_Device();
    } else if (std::strcmp(n, "stdout") == 0) {
      device = new ESL_File_Debug_Device(stdout);
    } else if (std::strcmp(n, "stderr") == 0) {
      device = new ESL_File_Debug_Device(stderr);
    } else {
      device = new ESL_File_Debug_Device(n);
    }
  }
  s_->device_name = n;
  return device;
}

void ESL_Debug_Manager::read_config(const char* file_name) {
  // Adds to pending and fills in a missing device but removes nothing, so a caller that wants a
  // fresh start clears both first, as reload does.
  const ESL_String name = file_name ? ESL_String(file_name) : config_file_name();
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) {
    ESL_debug_print("ESL_Debug_Manager, '%s' is not found\n", name.c_str());
  } else {
    std::vector<char> names(kSectionNamesSize);
    const std::size_t n = ESL_ini_get_section_names(f, names.data(), names.size());
    if (n == 0) {
      ESL_debug_print("ESL_Debug_Manager, '%s' is empty\n", name.c_str());
    } else {
      char entries_buf[kSectionSize];
      // The names follow one another, each ending in a null byte, and an empty name ends the list.
      for (const char* section = names.data(); *section; section += std::strlen(section) + 1) {
        std::rewind(f);
        const std::size_t m = ESL_ini_get_section(f, section, entries_buf, sizeof(entries_buf));
        ESL_String_Vector entries;
        if (m > 0) entries.assign_multi_sz(entries_buf, m + 1);
        if (std::strcmp(section, "Debug_Manager") != 0) {
          // An empty section is passed over, so its group keeps its own settings; through
          // settings_from the missing keys would switch everything off.
          if (m == 0) continue;
          auto* config = new ESL_Debug_Config;
          config->name = section;
          config->settings = settings_from(entries);
          config->found = true;
          s_->pending.push_back(config);
        } else if (!s_->device && m > 0) {
          // Reached only while there is no device, so a repeated section of this name is ignored
          // once the first has made one.
          s_->global_time = value_is_one(entries, "global_time");
          const ESL_String log_device = ESL_ini_get_value(entries, "log_device");
          s_->device = create_device(log_device.c_str());
          ESL_ASSERT_TEXT(s_->device, "debug_device_");
          if (s_->device) s_->device->set_enabled(value_is_one(entries, "enabled"));
        }
      }
      // Counts the waiting group settings; the Debug_Manager section and empty sections are not
      // among them.
      ESL_debug_print("ESL_Debug_Manager, '%s', %d section(s) read\n", name.c_str(),
                      static_cast<int>(s_->pending.size()));
    }
    std::fclose(f);
  }
  // Covers a file that is missing, empty or without a filled Debug_Manager section.
  if (!s_->device) {
    s_->device = create_device("os_debug");
    ESL_ASSERT_TEXT(s_->device, "debug_device_");
  }
}

// Unlinks the first match and gives it to the caller, who must delete it; null when there is none.
ESL_Debug_Config* ESL_Debug_Manager::State::take_pending(const char* name) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if ((*it)->name == name) {
      ESL_Debug_Config* c = *it;
      pending.erase(it);
      return c;
    }
  }
  return nullptr;
}

void ESL_Debug_Manager::register_group(ESL_Debug_Group* group) {
  ESL_Guard guard(s_->lock);
  // The entry is used up here, so a second group of the same name keeps the settings it was built
  // with.
  if (ESL_Debug_Config* c = s_->take_pending(group->name())) {
    group->set_settings(c->settings);
    delete c;
  }
  s_->groups.push_back(group);
}

// The group's settings go with it and are not put back into pending. A group that is not in the
// list is ignored.
void ESL_Debug_Manager::unregister_group(ESL_Debug_Group* group) {
  ESL_Guard guard(s_->lock);
  for (auto it = s_->groups.begin(); it != s_->groups.end(); ++it) {
    if (*it == group) {
      s_->groups.erase(it);
      return;
    }
  }
}

std::size_t ESL_Debug_Manager::group_count() {
  ESL_Guard guard(s_->lock);
  return s_->groups.size();
}

bool ESL_Debug_Manager::global_time() const {
  ESL_Guard guard(s_->lock);
  return s_->global_time;
}

// The parts come in a fixed order: thread, time, level, group. Thread id 0x1a2, level 3 and a
// group named Net give {0x1a2} 3 [Net] and a blank.
void ESL_Debug_Manager::State::prefix(const ESL_Debug_Group* group, int level, char* buf) {
  std::size_t len = 0;
  buf[0] = 0;
  const std::uint32_t flags = group->settings().print_flags;
  const std::uint32_t tid = ESL_OS::current_thread_id();
  switch (flags & (ESL_DEBUG_PRINT_TID | ESL_DEBUG_PRINT_TNAME)) {
    case ESL_DEBUG_PRINT_TID:
      prefix_append(buf, len, "{0x%03x} ", tid);
      break;
    case ESL_DEBUG_PRINT_TNAME:
      prefix_append(buf, len, "{%s} ", "");
      break;
    case ESL_DEBUG_PRINT_TID | ESL_DEBUG_PRINT_TNAME:
      prefix_append(buf, len, "{%s, 0x%03x} ", "", tid);
      break;
    default:
      break;
  }
  // When both time flags are set, the millisecond form wins.
  if (flags & ESL_DEBUG_PRINT_MS_TIME) {
    std::uint32_t t = velm::platform::tick_count();
    // Unsigned arithmetic carries this over a wrap of the tick counter: a start of 0xFFFFFF00 and
    // a present 0x100 differ by 512, printed as [0.512].
    if (!global_time) t -= start_tick;
    prefix_append(buf, len, "[%u.%03u] ", t / 1000, t % 1000);
  } else if (flags & ESL_DEBUG_PRINT_TIME) {
    std::time_t now = std::time(nullptr);
    std::tm tm_buf{};
    std::tm* ptm = localtime_r(&now, &tm_buf);
    const bool ok = ptm && ptm->tm_mon >= 0 && ptm->tm_mon < 12;
    ESL_ASSERT_TEXT(ok, "ptm->tm_mon >= 0 && ptm->tm_mon < 12");
    if (ok)
      prefix_append(buf, len, "[%s %02d %02d:%02d:%02d.%03d] ", kMonths[ptm->tm_mon], ptm->tm_mday,
                    ptm->tm_hour, ptm->tm_min, ptm->tm_sec, 0);
  }
  if (flags & ESL_DEBUG_PRINT_LEVEL) prefix_append(buf, len, "%d ", level);
  if (flags & ESL_DEBUG_PRINT_GNAME) prefix_append(buf, len, "[%s] ", group->name());
}

// An enabled device that is not open is made again from its name. If the new one is not open
// either, it is disabled, so that the lines after this one do not try again each time.
bool ESL_Debug_Manager::State::device_ready(ESL_Debug_Manager* m) {
  if (!device || !device->is_enabled()) return false;
  if (!device->is_open()) {
    device->close();
    delete device;
    device = nullptr;
    // A copy, because create_device assigns to device_name while it still uses its argument.
    const ESL_String name = device_name;
    device = m->create_device(name.c_str());
    if (!device) return false;
    if (!device->is_open()) {
      device->set_enabled(false);
      return false;
    }
  }
  return true;
}

void ESL_Debug_Manager::vprint(ESL_Debug_Group* group, int level, const char* format,
                               va_list args) {
  ESL_Guard guard(s_->lock);
  if (!s_->device_ready(this)) return;
  char prefix[kPrefixSize];
  s_->prefix(group, level, prefix);
  // Taken after device_ready, which may have replaced the device. It holds the device's lock over
  // both writes, so prefix and text stay together.
  Device_Line line(s_->device);
  if (prefix[0]) {
    // The prefix is passed as an argument because a group name in it may contain a percent sign.
    device_write(s_->device, "%s", prefix);
  } else {
    device_write(s_->device, "");
  }
  s_->device->write(format ? format : "", args);
}

void ESL_Debug_Manager::vdump(ESL_Debug_Group* group, int level, const void* data,
                              std::size_t size, const char* format, va_list args) {
  ESL_Guard guard(s_->lock);
  if (!s_->device_ready(this)) return;
  char prefix[kPrefixSize];
  s_->prefix(group, level, prefix);
  Device_Line line(s_->device);
  if (prefix[0]) {
    device_write(s_->device, "%s", prefix);
  } else {
    device_write(s_->device, "");
  }
  // No line end is added here: without one in the caller's format, the first row of bytes follows
  // on the same line.
  s_->device->write(format ? format : "", args);

  const auto* bytes = static_cast<const unsigned char*>(data);
  // With null data only the text is written, whatever the size says.
  if (!bytes) size = 0;
  static const char kHex[] = "0123456789ABCDEF";
  // 20 bytes make two rows, headed 0000 and 0010, the second with 4 bytes.
  for (std::size_t offset = 0; offset < size; offset += 16) {
    const std::size_t n = std::min<std::size_t>(16, size - offset);
    char text[128];
    std::size_t len = 0;
    const int head = ESL_snprintf(text, sizeof(text), "   %04X: ", static_cast<unsigned>(offset));
    // The head is 9 characters for offsets up to FFFF and a little wider beyond. Even at the cap
    // of 20, with 50 for the hex part, 16 for the characters and 2 for the end, a row takes 88 of
    // the 128 bytes.
    len = head > 0 ? std::min<std::size_t>(static_cast<std::size_t>(head), 20) : 0;
    for (std::size_t j = 0; j < n; ++j) {
      text[len++] = kHex[bytes[offset + j] >> 4];
      text[len++] = kHex[bytes[offset + j] & 15];
      text[len++] = j == 7 ? '-' : ' ';
    }
    // Fills the hex part to 50 so that the characters line up: a full row has 48 and gets 2
    // blanks, a row of 4 bytes has 12 and gets 38.
    for (std::size_t j = 3 * n; j < 50; ++j) text[len++] = ' ';
    for (std::size_t j = 0; j < n; ++j) {
      // Unsigned, because isprint is undefined for negative values other than EOF.
      const unsigned char c = bytes[offset + j];
      text[len++] = std::isprint(c) ? static_cast<char>(c) : '.';
    }
    text[len++] = '\n';
    text[len] = 0;
    device_write(s_->device, "%s", text);
  }
}

bool ESL_Debug_Manager::get_group_config(const char* name, ESL_Debug_Settings& out) {
  if (!name) return false;
  ESL_Guard guard(s_->lock);
  // Registered groups are asked first, as their settings are the ones in force; pending speaks for
  // names whose group is still to come. out is left alone when the result is false.
  for (ESL_Debug_Group* g : s_->groups) {
    if (std::strcmp(g->name(), name) == 0) {
      out = g->settings();
      return true;
    }
  }
  for (ESL_Debug_Config* c : s_->pending) {
    if (c->name == name) {
      out = c->settings;
      return true;
    }
  }
  return false;
}

bool ESL_Debug_Manager::set_group_config(const char* name, const ESL_Debug_Settings& settings,
                                         bool create) {
  if (!name) return false;
  ESL_Guard guard(s_->lock);
  for (ESL_Debug_Group* g : s_->groups) {
    if (std::strcmp(g->name(), name) == 0) {
      g->set_settings(settings);
      return true;
    }
  }
  for (ESL_Debug_Config* c : s_->pending) {
    if (c->name == name) {
      // The group of this name gets these values when it registers.
      c->settings = settings;
      return true;
    }
  }
  if (create) {
    auto* c = new ESL_Debug_Config;
    c->name = name;
    c->settings = settings;
    c->found = true;
    s_->pending.push_back(c);
  }
  // Reached only for an unknown name, so true means that a new entry now waits for its group.
  return create;
}

void ESL_Debug_Manager::get_names(ESL_String_Vector& names) {
  ESL_Guard guard(s_->lock);
  // Waiting names come first, then the registered groups; two groups of one name give it twice.
  names.clear();
  for (ESL_Debug_Config* c : s_->pending) names.push_back(c->name);
  for (ESL_Debug_Group* g : s_->groups) names.push_back(g->name());
}

void ESL_Debug_Manager::write_config(std::FILE* stream) {
  if (!stream) return;
  ESL_Guard guard(s_->lock);
  // The keys are those that read_config and settings_from look up. A device that device_ready
  // disabled after a failed reopening shows as enabled = 0.
  std::fprintf(stream, "[Debug_Manager]\nenabled = %d\nlog_device = %s\nglobal_time = %d\n\n",
               s_->device && s_->device->is_enabled() ? 1 : 0, s_->device_name.c_str(),
               s_->global_time ? 1 : 0);
  auto section = [stream](const char* name, const ESL_Debug_Settings& s) {
    const std::uint32_t f = s.print_flags;
    std::fprintf(stream,
                 "[%s]\nenabled = %d\nmax_level = %d\nprint_tid = %d\nprint_tname = %d\n"
                 "print_gname = %d\nprint_ms_time = %d\nprint_time = %d\nprint_level = %d\n\n",
                 name, s.enabled ? 1 : 0, s.max_level, (f & ESL_DEBUG_PRINT_TID) ? 1 : 0,
                 (f & ESL_DEBUG_PRINT_TNAME) ? 1 : 0, (f & ESL_DEBUG_PRINT_GNAME) ? 1 : 0,
                 (f & ESL_DEBUG_PRINT_MS_TIME) ? 1 : 0, (f & ESL_DEBUG_PRINT_TIME) ? 1 : 0,
                 (f & ESL_DEBUG_PRINT_LEVEL) ? 1 : 0);
  };
  for (ESL_Debug_Config* c : s_->pending) section(c->name.c_str(), c->settings);
  for (ESL_Debug_Group* g : s_->groups) section(g->name(), g->settings());
}

void ESL_Debug_Manager::reload(const char* file_name) {
  ESL_Guard guard(s_->lock);
  for (ESL_Debug_Config* c : s_->pending) delete c;
  s_->pending.clear();
  // Must go before read_config, which uses the Debug_Manager section only while there is no
  // device.
  delete s_->device;
  s_->device = nullptr;
  read_config(file_name);
  // A registered group without a section keeps its present settings; sections that match no group
  // stay in pending.
  for (ESL_Debug_Group* g : s_->groups) {
    if (ESL_Debug_Config* c = s_->take_pending(g->name())) {
      g->set_settings(c->settings);
      delete c;
    }
  }
}

void ESL_Debug_Manager::shutdown_notice() {
  ESL_Guard guard(s_->lock);
  // Only flushes; the device stays in place and later lines are still written.
  if (s_->device) s_->device->flush();
}
