#include "uilib/Admin_Log.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "esl/ESL_Singleton.h"
#include "platform/UserFiles.h"
#include "esl/ESL_String.h"
#include "uilib/applications.h"

namespace {

ESL_Debug_Group* log_group() { return ESL_Singleton<__ESL_DbgSrv_debug_group>::instance(); }

std::atomic<std::time_t (*)()> g_rotation_clock{nullptr};

constexpr const char* kExt = ".zlog";

std::uint32_t word(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return ntohl(v);
}

bool make_dirs(const std::string& path) {
  std::string part;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) part += path[i];
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- Admin_Log_File -----------------------------------------------------------------------------

Admin_Log_File::Admin_Log_File(std::string path, std::uint64_t size_limit)
    : path_(std::move(path)), size_limit_(size_limit) {}

Admin_Log_File::~Admin_Log_File() {
  if (stream_) std::fclose(stream_);
}

void Admin_Log_File::set_rotation_clock(std::time_t (*now)()) { g_rotation_clock.store(now); }

void Admin_Log_File::open() {
  // Debug output may tell more than the administrator wants others to read: owner only.
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    throw ESL_Exception("Cannot create file %s", path_.c_str());
  }
  stream_ = f;
  log_group()->print(2, "Log file %s created\n", path_.c_str());
}

void Admin_Log_File::write(std::uint32_t id, std::uint32_t seconds, std::uint32_t micros,
                           std::int32_t level, const char* text, bool first) {
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  char when[256] = "";
  if (::localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%b %d %H:%M:%S", &tm);
  int ms = int(micros / 1000);
  if (first || !stream_ || !started_) {
    if (!stream_) open();
    // The start line goes before the first message the file takes, also when opening it failed
    // for the application's first message.
    if (!started_) std::fprintf(stream_, "%s:%04d - Admin UI started\n", when, ms);
    started_ = true;
  } else if (id != last_id_ + 1) {
    std::fprintf(stream_, "Invalid id %ld; %ld was expected\n", long(id), long(last_id_ + 1u));
  }
  last_id_ = id;
  std::fprintf(stream_, "%s:%04d - %d - %s", when, ms, int(level), text);
  std::fflush(stream_);
  long pos = std::ftell(stream_);
  if (pos > 0 && std::uint64_t(pos) > size_limit_) rotate();
}

void Admin_Log_File::rotate() {
  std::fclose(stream_);
  stream_ = nullptr;
  std::time_t (*clock)() = g_rotation_clock.load();
  std::time_t now = clock ? clock() : std::time(nullptr);
  std::tm tm{};
  char suffix[31] = "";
  if (!::localtime_r(&now, &tm) ||
      std::strftime(suffix, sizeof suffix, "_%Y-%m-%d__%H-%M-%S", &tm) == 0)
    std::strcpy(suffix, ".old");
  std::string base = path_;
  if (base.size() >= 5 && base.compare(base.size() - 5, 5, kExt) == 0) base.resize(base.size() - 5);
  // A later rotation within the same second gets the next number instead of replacing one.
  std::string target = base + suffix + kExt;
  struct stat st{};
  {
    bool taken = ::lstat(target.c_str(), &st) == 0 || errno != ENOENT;
    std::string::size_type slash = base.rfind('/');
    std::string dir = slash == std::string::npos ? "." : base.substr(0, slash);
    std::string stem = (slash == std::string::npos ? base : base.substr(slash + 1)) + suffix;
    int last = 1;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > stem.size() + 6 && n.compare(0, stem.size() + 1, stem + "_") == 0 &&
            n.compare(n.size() - 5, 5, kExt) == 0)
          last = std::max(last, std::atoi(n.c_str() + stem.size() + 1));
      }
      ::closedir(d);
    }
    if (taken || last > 1) target = base + suffix + "_" + std::to_string(last + 1) + kExt;
  }
  if (std::rename(path_.c_str(), target.c_str()) != 0)
    log_group()->print(0, "Unable rename %s to %s", path_.c_str(), target.c_str());
  open();
}

// ---- Admin_Log_Dispatcher -----------------------------------------------------------------------

Admin_Log_Dispatcher::Admin_Log_Dispatcher(std::string folder) : folder_(std::move(folder)) {}

Admin_Log_Dispatcher::~Admin_Log_Dispatcher() = default;

const Admin_Log_File* Admin_Log_Dispatcher::file(std::int32_t app) const {
  return app >= 0 && app < app_total ? files_[app].get() : nullptr;
}

bool Admin_Log_Dispatcher::dispatch(char* buffer, std::size_t length) {
  try {
    if (length < header_size) throw ESL_Exception("datagram of %u bytes is too short", unsigned(length));
    // The text ends at the datagram's end at the latest (and never beyond byte 1223).
    buffer[std::min(length, text_end)] = 0;
    std::uint32_t id = word(buffer);
    std::int32_t app = std::int32_t(word(buffer + 4));
    std::uint32_t seconds = word(buffer + 8);
    std::uint32_t micros = word(buffer + 12);
    std::int32_t level = std::int32_t(word(buffer + 16));
    const char* text = buffer + header_size;
    if (app < 0 || app >= app_total) throw ESL_Exception("app %d is out of range", app);
    const char* name = app_name(app);
    log_group()->print(3, "Msg from %s (lvl %d): %s", name, level, text);
    bool first = false;
    if (!files_[app]) {
      files_[app] = std::make_unique<Admin_Log_File>(folder_ + name + kExt);
      first = true;
    }
    files_[app]->write(id, seconds, micros, level, text, first);
    return true;
  } catch (const ESL_Exception& e) {
    log_group()->print(0, "Exception in dispatch_message: %s\n", e.what());
    return false;
  }
}

std::string admin_log_folder(const char* given, std::uint32_t system_address) {
  std::string folder = given ? given : "";
  if (folder.empty() || folder[0] != '/') {
    const std::string base = velm::platform::user_folder(velm::platform::UserBase::state, "VelmAdmin");
    if (base.empty()) return std::string();
    if (folder.empty()) {
      char address[16];
      std::snprintf(address, sizeof address, "%u.%u.%u.%u", system_address >> 24,
                    (system_address >> 16) & 255, (system_address >> 8) & 255,
                    system_address & 255);
      folder = std::string("Logs/") + address + "/";
    }
    folder = base + "/" + folder;
  }
  if (folder.back() != '/') folder += '/';
  return make_dirs(folder.substr(0, folder.size() - 1)) ? folder : std::string();
}
