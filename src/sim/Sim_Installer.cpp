/*
 * Answers the remote package-update calls of a simulated system. The factories near the end create
 * small servants, which look up the Sim_Installer of the current model in a registry and work on
 * its package folder, its table of installed packages and its in-memory events and answers. A
 * package goes from an upload under a temporary name, through a check of its headers, to a row in
 * the table; nothing is unpacked. The Sim_Installer must be registered before calls arrive, since
 * a lookup that finds none ends the call with an internal error.
 */
#include "sim/Sim_Installer.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "IPC_InterfaceVersion_Interfaces.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"
#include "IPC_RPM_Maintenance_Interfaces.h"
#include "IPC_Update_Interfaces.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Objects.h"
#include "esl/ESL_String.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Server.h"

namespace fs = std::filesystem;

namespace {

// Built on first use, so it does not depend on the order in which static objects elsewhere are
// initialised.
Sim_Model_Registry<Sim_Installer>& registry() {
  static Sim_Model_Registry<Sim_Installer> r;
  return r;
}

// Turns a missing installer into an error for the caller, so the servants can use the reference
// without a null test.
Sim_Installer& installer() {
  Sim_Installer* i = sim_current_installer();
  if (!i) throw_internal_error("velmsim", "no update application serves this call");
  return *i;
}

// ---- RPM headers ---------------------------------------------------------------------------------

constexpr std::size_t kLead = 96;
// Limits on what a header may claim, tested before its total size is computed. At both limits a
// header takes 16 + 65536 * 16 + 67108864 = 68157456 bytes, which still fits in 32 bits.
constexpr std::uint32_t kMaxIndex = 1u << 16;
constexpr std::uint32_t kMaxData = 64u << 20;

// Reads the most significant byte first, so the bytes 00 00 01 02 give 258 on any host. The casts
// come before the shifts because a byte of 0x80 or more, promoted to a signed int, would not fit
// after a shift by 24.
std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One header structure at `at`: its index and data, checked against the file. `end` receives
// the offset after it.
struct Header {
  // Both pointers lead into the byte vector given to read_header and own nothing, so they hold
  // only while that vector lives and is not resized.
  const unsigned char* index = nullptr;
  std::uint32_t count = 0;
  const unsigned char* data = nullptr;
  std::uint32_t size = 0;

  // The string value of `tag`, or empty.
  std::string text(std::uint32_t tag) const {
    // The first entry with the tag decides: if its type or offset is unusable the answer is empty,
    // and a later entry with the same tag is not tried.
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* e = index + 16 * i;
      if (be32(e) != tag) continue;
      std::uint32_t type = be32(e + 4), off = be32(e + 8);
      // read_header lets an offset equal to the data size pass, which is one past the last byte,
      // so the stricter test is needed before reading.
      if ((type != 6 && type != 9) || off >= size) return "";
      // The terminator has to lie inside this header's data. Without the search, building the
      // string could run on into whatever follows the header.
      const void* nul = std::memchr(data + off, 0, size - off);
      if (!nul) return "";
      return std::string(reinterpret_cast<const char*>(data + off));
    }
    return "";
  }
};

// Fills `h` and `end` only for a header that fits in the file; on false `end` is unchanged, but
// `h` may be half filled and must not be used. With `at` 96, a count of 2 and a size of 10, the
// header needs 16 + 32 + 10 = 58 bytes and `end` becomes 154.
bool read_header(const std::vector<unsigned char>& f, std::size_t at, Header& h, std::size_t& end) {
  static const unsigned char magic[4] = {0x8E, 0xAD, 0xE8, 0x01};
  // `at` is compared with the size first because the subtraction is unsigned and would wrap to a
  // huge number for an offset beyond the end.
  if (at > f.size() || f.size() - at < 16 || std::memcmp(&f[at], magic, 4) != 0) return false;
  h.count = be32(&f[at + 8]);
  h.size = be32(&f[at + 12]);
  if (h.count == 0 || h.count > kMaxIndex || h.size > kMaxData) return false;
  std::size_t need = 16 + std::size_t(h.count) * 16 + h.size;
  if (f.size() - at < need) return false;
  h.index = &f[at + 16];
  h.data = h.index + std::size_t(h.count) * 16;
  // One offset out of range rejects the whole header, even if nobody asks for that tag.
  for (std::uint32_t i = 0; i < h.count; ++i)
    if (be32(h.index + 16 * i + 8) > h.size) return false;
  end = at + need;
  return true;
}

// ---- servants ------------------------------------------------------------------------------------

// Files of one connection: an upload goes to "<name>.part" and takes its name when closed, so a
// cut upload never leaves a file under the final name.
class Update_File : public IPC_Update::IFile_servant {
 public:
  // release() deletes the servant, so letting go of it in the middle of an upload ends here and
  // the partial file is removed.
  ~Update_File() override { abandon(); }
  bool Open(IPC_Update::t_open* a) override {
    Sim_Installer& in = installer();
    // Done before the request is checked: one servant holds one upload at a time, and even a
    // refused Open gives up the one in progress.
    abandon();
    std::optional<std::string> path = in.path_of(a->path.filename ? a->path.filename : "");
    if (!path || a->mode.rw != IPC_Update::OPEN_WRITE) return false;
    std::string part = *path + ".part";
    file_ = std::fopen(part.c_str(), a->mode.bin == IPC_Update::OPEN_BIN ? "wb" : "w");
    if (!file_) return false;
    // Keeps the final name; Close and abandon add ".part" to it again. It is set only once the
    // file is open, so it belongs to `file_` whenever that is not null.
    path_ = *path;
    written_ = 0;
    return true;
  }
  bool Write(IPC_Update::t_buffer* a) override {
    if (!file_) return false;
    // The limit counts the whole upload, not one buffer: a total of exactly 1 GiB is accepted and
    // one byte more is refused.
    if (written_ + a->data.len > kMaxFile) return false;
    if (a->data.len && std::fwrite(a->data.val, 1, a->data.len, file_) != a->data.len) return false;
    written_ += a->data.len;
    return true;
  }
  bool Close() override {
    if (!file_) return false;
    // fclose writes out what is still buffered, so a full disk may show only now. The rename
    // therefore waits for this result.
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code ec;
    if (ok) fs::rename(path_ + ".part", path_, ec);
    if (!ok || ec) fs::remove(path_ + ".part", ec);
    installer().note("upload", fs::path(path_).filename().string());
    return ok && !ec;
  }
  bool Delete(IPC_Update::t_path* a) override {
    Sim_Installer& in = installer();
    std::optional<std::string> path = in.path_of(a->filename ? a->filename : "");
    if (!path) return false;
    std::error_code ec;
    // A missing file or a folder under that name answers false and leaves no event.
    if (!fs::is_regular_file(*path, ec)) return false;
    bool removed = fs::remove(*path, ec);
    if (removed) in.note("delete", a->filename);
    return removed && !ec;
  }
  void release() override { delete this; }

 private:
  static constexpr std::uint64_t kMaxFile = 1ull << 30;
  void abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    fs::remove(path_ + ".part", ec);
  }
  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t written_ = 0;
};

// The common check of Install, Dependency and the asynchronous tasks. A null or refused name, a
// missing file and a malformed package all give nullopt, so callers can't tell them apart.
std::optional<Sim_Rpm_Info> package(const char* name) {
  std::optional<std::string> path = installer().path_of(name ? name : "");
  if (!path) return std::nullopt;
  return sim_rpm_read(*path);
}

class Update_Install : public IPC_Update::IInstall_servant {
 public:
  // Installing means recording: name "kernel", version "4.4" and release "7" are stored as
  // "kernel-4.4-7" under the install type, in place of that type's earlier package. The check
  // comes first because it also refuses a null file name, which the later lines pass on as a
  // string. The event is noted last, so a store that throws leaves no "install" event.
  bool Install(IPC_Update::t_install* a) override {
    std::optional<Sim_Rpm_Info> info = package(a->path.filename);
    if (!info) return false;
    installer().set_installed(a->type, info->name + "-" + info->version + "-" + info->release, a->path.filename);
    installer().note("install", a->path.filename);
    return true;
  }
  void release() override { delete this; }
};

class Update_Rpm : public IPC_Update::IRpm_servant {
 public:
  // A package whose headers read has no unmet dependencies here.
  // A package whose headers read; what it needs and is not installed yet is reported.
  void Dependency(IPC_Update::t_path* a, IPC_Update::t_rpm_dep* r) override {
    // From here on a true `ok` also means that the file name is not null. For a bad package the
    // answer is false with an empty array.
    r->ok = package(a->filename).has_value();
    r->array.len = 0;
    r->array.val = nullptr;
    if (!r->ok) return;
    std::vector<std::pair<std::int32_t, std::string>> open;
    for (const auto& need : installer().requires_of(a->filename)) {
      auto inst = installer().installed(need.first);
      // The needed "version-release" is compared with the end of the installed
      // "name-version-release". The leading dash makes the match start at a field: a need of
      // "4.4-7" is met by "kernel-4.4-7" but not by "kernel-14.4-7".
      const std::string tail = "-" + need.second;
      if (inst && inst->first.size() >= tail.size() &&
          inst->first.compare(inst->first.size() - tail.size(), tail.size(), tail) == 0)
        continue;
      open.push_back(need);
    }
    if (open.empty()) return;
    r->array.len = xrpc_uint32_t(open.size());
    r->array.val = sim_alloc_array<IPC_Update::t_rpm_ver>(open.size());
    // Zeroed first so that a field not set in the loop below goes out as zero or null.
    std::memset(static_cast<void*>(r->array.val), 0, sizeof(IPC_Update::t_rpm_ver) * open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
      r->array.val[i].type = static_cast<IPC_Update::t_install_type>(open[i].first);
      r->array.val[i].ver = XRPC_Strdup(open[i].second.c_str());
    }
  }
  void release() override { delete this; }
};

class Update_Install_Info : public IPC_Update::IInstallInfo_servant {
 public:
  // Answers from the installed table, else from the model's software version. In the second case
  // appName and fileName are empty strings, which is how a caller can tell the factory image from
  // an installed package.
  void GetPackageVersion(IPC_Update::t_install_type type, IPC_Update::t_version_rsp* r) override {
    auto inst = installer().installed(type);
    // Until a package is installed, the system runs its factory image: the version the system
    // reports everywhere else.
    Sim_Model* model = sim_current_model();
    r->ok = inst.has_value() || model;
    r->ver.appName = XRPC_Strdup(inst ? inst->first.c_str() : "");
    r->ver.fileName = XRPC_Strdup(inst ? inst->second.c_str() : "");
    std::string version = inst ? inst->first : model ? model->software_version() : "";
    r->ver.version = XRPC_Strdup(version.c_str());
    r->ver.build = XRPC_Strdup("");
    r->ver.date = XRPC_Strdup("");
    r->ver.buildHost = XRPC_Strdup("velmsim");
  }
  void release() override { delete this; }
};

class Update_System : public IPC_Update::ISystem_servant {
 public:
  // Only leaves an event for a test to read; the simulated system keeps running.
  void Reboot() override { installer().note("reboot"); }
  void release() override { delete this; }
};

// A reset request names parts 1-6 ORed; other bits are refused.
class Update_Configuration : public IPC_Update::IConfiguration_servant {
 public:
  bool ResetConfiguration(xrpc_int32_t request) override {
    // Accepts 1 through 7. Zero, a negative number or 8 and above is refused before an event is
    // noted.
    if (request <= 0 || request > 7) return false;
    installer().note("reset", std::to_string(request));
    return true;
  }
  bool Reinstall() override {
    installer().note("reinstall");
    return true;
  }
  void release() override { delete this; }
};

class Update_Connection_Info : public IPC_Update::IConnectionInfo_servant {
 public:
  bool IsEmergencyConnectionReady() override { return installer().emergency_ready(); }
  void release() override { delete this; }
};

class Update_IF_Version : public IPC_InterfaceVersion::IIFVersion_servant {
 public:
  // Interface names must match exactly, including case; a null or unknown name answers false.
  bool IsSupported(IPC_InterfaceVersion::t_interface_iid* a) override {
    static const char* const kServed[] = {"IPC_Update::IFile", "IPC_Update::IInstall", "IPC_Update::IRpm",
                                          "IPC_Update::ISystem", "IPC_Update::IInstallInfo",
                                          "IPC_Update::IConfiguration", "IPC_Update::IConnectionInfo",
                                          "IPC_RPM_Extract_Manager::IRPMAsyncProcessing",
                                          "IPC_RPM_Maintenance::IRPMMaintenance",
                                          "{D73BF1CC-9195-4ad1-B0D4-23137E0AE6D9}"};
    Sim_Installer& inst = installer();
    // An update service without the asynchronous tasks (an older one) does not name them.
    if (a->iid && !inst.async_offered() && std::strcmp(a->iid, "{D73BF1CC-9195-4ad1-B0D4-23137E0AE6D9}") == 0)
      return false;
    for (const char* s : kServed)
      if (a->iid && std::strcmp(a->iid, s) == 0) return true;
    return false;
  }
  void release() override { delete this; }
};

// The asynchronous tasks finish at once: the status tells the outcome.
class Update_Async : public IPC_RPM_Extract_Manager::IRPMAsyncProcessing_servant {
 public:
  // Works on a copy taken under the installer's lock, so the fields belong to one task even if
  // another call stores a new outcome meanwhile. Before the first task it reports the zero and
  // empty defaults.
  void GetAsyncStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* r) override {
    Sim_Installer::Async a = installer().async();
    r->task = static_cast<IPC_RPM_Extract_Manager::t_rpm_async_task>(a.task);
    r->state = static_cast<IPC_RPM_Extract_Manager::t_rpm_async_state>(a.state);
    r->item.type = static_cast<t_rpm_type>(a.type);
    r->item.name = XRPC_Strdup(a.item.c_str());
    r->progress = a.progress;
    r->errcode = a.errcode;
    r->errtext = XRPC_Strdup(a.errtext.c_str());
  }
  xrpc_int32_t AsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* a) override {
    return finish(IPC_RPM_Extract_Manager::RPM_TASK_SIGCHECK, *a, check(*a));
  }
  // Checks the kernel, file system and application items in that order and stops at the first bad
  // one, which the status then names. The event needs all three to pass, and passing also proves
  // that the three names are not null. The table of installed packages is not changed.
  xrpc_int32_t AsyncCleanInstall(IPC_RPM_Extract_Manager::t_rpm_pack* a) override {
    for (IPC_RPM_Extract_Manager::t_rpm_async_item* item : {&a->kernel, &a->fs, &a->apps})
      if (!check(*item)) return finish(IPC_RPM_Extract_Manager::RPM_TASK_CLEANINST, *item, false);
    installer().note("clean_install", std::string(a->kernel.name) + " " + a->fs.name + " " + a->apps.name);
    return finish(IPC_RPM_Extract_Manager::RPM_TASK_CLEANINST, a->apps, true);
  }
  xrpc_int32_t AsyncReinstall() override {
    installer().note("async_reinstall");
    // Zeroed because this task has no package: finish turns the null name into an empty one.
    IPC_RPM_Extract_Manager::t_rpm_async_item none{};
    return finish(IPC_RPM_Extract_Manager::RPM_TASK_REINSTALL, none, true);
  }
  void release() override { delete this; }

 private:
  // A clean install's kernel item may name the manufacturing file too: "kernel.rpm;manuf.rpm".
  static bool check(const IPC_RPM_Extract_Manager::t_rpm_async_item& item) {
    if (!item.name) return false;
    const std::string names = item.name;
    std::size_t from = 0;
    for (;;) {
      const std::size_t end = names.find(';', from);
      if (!package(names.substr(from, end == std::string::npos ? std::string::npos : end - from).c_str())) return false;
      if (end == std::string::npos) return true;
      from = end + 1;
    }
  }
  // Stores the outcome for GetAsyncStatus and returns 0 for success or 1 for failure. The state is
  // "done" either way, so progress (100 or 0), errcode and errtext tell which it was.
  static xrpc_int32_t finish(std::int32_t task, const IPC_RPM_Extract_Manager::t_rpm_async_item& item, bool ok) {
    Sim_Installer::Async a;
    a.task = task;
    a.state = IPC_RPM_Extract_Manager::RPM_STATE_DONE;
    a.type = item.type;
    a.item = item.name ? item.name : "";
    a.progress = ok ? 100.0f : 0.0f;
    a.errcode = ok ? 0 : 1;
    a.errtext = ok ? "" : "bad package " + a.item;
    installer().set_async(a);
    return ok ? 0 : 1;
  }
};

// Package maintenance: the number of package files, then their removal (answers bytes freed).
class Update_Maintenance : public IPC_RPM_Maintenance::IRPMMaintenance_servant {
 public:
  // Counts without removing, so it can be called any number of times.
  xrpc_int64_t CleanRPMsPrepare() override {
    xrpc_int64_t n = 0;
    for_each_package([&](const fs::path&, std::uintmax_t) { ++n; });
    return n;
  }
  xrpc_int64_t CleanRPMs() override {
    xrpc_int64_t freed = 0;
    for_each_package([&](const fs::path& p, std::uintmax_t size) {
      std::error_code ec;
      // Only files that were really removed add to the sum, each with the size it had when the
      // folder was listed.
      if (fs::remove(p, ec)) freed += xrpc_int64_t(size);
    });
    installer().note("clean_rpms", std::to_string(freed));
    return freed;
  }
  void release() override { delete this; }

 private:
  template <class F>
  static void for_each_package(F&& f) {
    // The list is completed before `f` sees the first file, because CleanRPMs deletes files and
    // changing a folder while iterating over it gives unspecified results. Only regular files
    // directly in the folder count, and an unfinished "a.rpm.part" has the extension ".part" and
    // is passed over.
    std::error_code ec;
    std::vector<std::pair<fs::path, std::uintmax_t>> files;
    for (const fs::directory_entry& e : fs::directory_iterator(installer().folder(), ec))
      if (e.is_regular_file(ec) && e.path().extension() == ".rpm") files.emplace_back(e.path(), e.file_size(ec));
    for (auto& [p, size] : files) f(p, size);
  }
};

// The new servant belongs to whoever receives it and is freed through its release(), not by a
// delete from outside.
template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

}  // namespace

// Walks the file in its fixed order of lead, signature header, padding and main header, and takes
// the texts from the main one. A missing name or version makes the package unreadable, while an
// empty release is let through.
std::optional<Sim_Rpm_Info> sim_rpm_read(const std::string& path) {
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return std::nullopt;
  // The lead and both headers lie within the first kMaxData * 2 bytes at most.
  std::vector<unsigned char> f;
  unsigned char buf[65536];
  std::size_t n;
  // Stops reading once the limit is reached, so a large payload is not held in memory as a whole.
  // A file that ends too early is caught by the size tests in read_header.
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0 && f.size() < 2 * std::size_t(kMaxData) + 4096)
    f.insert(f.end(), buf, buf + n);
  std::fclose(fp);
  static const unsigned char lead_magic[4] = {0xED, 0xAB, 0xEE, 0xDB};
  if (f.size() < kLead || std::memcmp(f.data(), lead_magic, 4) != 0) return std::nullopt;
  Header sig, main;
  std::size_t end = 0;
  if (!read_header(f, kLead, sig, end)) return std::nullopt;
  // The main header starts at the next multiple of 8. A signature header with 1 entry and 5 data
  // bytes ends at 96 + 16 + 16 + 5 = 133, so the main one is expected at 136; an end already on a
  // multiple stays.
  end = (end + 7) & ~std::size_t(7);
  std::size_t after = 0;
  if (!read_header(f, end, main, after)) return std::nullopt;
  Sim_Rpm_Info info{main.text(1000), main.text(1001), main.text(1002)};
  if (info.name.empty() || info.version.empty()) return std::nullopt;
  return info;
}

// For a state file "/x/state.sqlite" the folder is "/x/installer"; a bare file name gives
// "installer" under the working directory. Registration comes last, so servants find only a
// finished object, and a constructor that throws leaves no entry behind.
Sim_Installer::Sim_Installer(const std::string& state_path, Sim_Model* model) : model_(model) {
  fs::path dir = fs::path(state_path).parent_path();
  folder_ = (dir.empty() ? fs::path("installer") : dir / "installer").string();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  db_.reset(sim_sqlite_open(state_path, "installer store"));
  sim_sqlite_exec(db_,
                  "CREATE TABLE IF NOT EXISTS installer_installed (type INTEGER PRIMARY KEY, "
                  "package TEXT NOT NULL, file TEXT NOT NULL)",
                  "installer store");
  registry().add(model_, this);
}

// Leaves the registry before the members go, so a new lookup no longer finds an object whose
// database is closing.
Sim_Installer::~Sim_Installer() {
  registry().remove(model_, this);
}

// Each file name from a caller must pass through here before it touches the disk, since the result
// is a plain join with the folder.
std::optional<std::string> Sim_Installer::path_of(const std::string& name) const {
  if (!sim_plain_file_name(std::string_view(name))) return std::nullopt;
  return folder_ + "/" + name;
}

// Creates the entry on first use with a count of zero, then raises it; only the latest detail is
// kept. Events live in memory and do not survive the object.
void Sim_Installer::note(const std::string& event, const std::string& detail) {
  std::lock_guard<std::mutex> g(lock_);
  auto& e = events_[event];
  ++e.first;
  e.second = detail;
}

std::uint64_t Sim_Installer::count(const std::string& event) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = events_.find(event);
  return it == events_.end() ? 0 : it->second.first;
}

// Returns an empty string both for an event that never happened and for one noted without detail,
// such as "reboot"; count() tells them apart.
std::string Sim_Installer::last(const std::string& event) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = events_.find(event);
  return it == events_.end() ? "" : it->second.second;
}

// The type is the primary key, so a second install of the same type replaces the row. The lock is
// held until the error text has been read, because that text belongs to the shared connection and
// the next call on it may change it.
void Sim_Installer::set_installed(std::int32_t type, const std::string& package, const std::string& file) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO installer_installed (type, package, file) VALUES (?1, ?2, ?3)",
                         -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("Installer store: %s", sqlite3_errmsg(db_));
  sqlite3_bind_int(st.s, 1, type);
  sqlite3_bind_text(st.s, 2, package.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 3, file.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) throw ESL_Exception("Installer store: %s", sqlite3_errmsg(db_));
}

std::optional<std::pair<std::string, std::string>> Sim_Installer::installed(std::int32_t type) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT package, file FROM installer_installed WHERE type = ?1", -1, &st.s,
                         nullptr) != SQLITE_OK)
    throw ESL_Exception("Installer store: %s", sqlite3_errmsg(db_));
  sqlite3_bind_int(st.s, 1, type);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  // Both columns are declared NOT NULL, so the texts can be turned into strings directly. They are
  // copied because SQLite's buffers end with the statement.
  return std::make_pair(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0))),
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1))));
}

// Replaces the whole list kept for that file, so an empty list removes its requirements. The key
// must equal the name later sent to Dependency.
void Sim_Installer::set_requires(const std::string& file, const std::vector<std::pair<std::int32_t, std::string>>& needs) {
  std::lock_guard<std::mutex> g(lock_);
  requires_[file] = needs;
}

std::vector<std::pair<std::int32_t, std::string>> Sim_Installer::requires_of(const std::string& file) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = requires_.find(file);
  return it == requires_.end() ? std::vector<std::pair<std::int32_t, std::string>>{} : it->second;
}

void Sim_Installer::set_emergency_ready(bool ready) {
  std::lock_guard<std::mutex> g(lock_);
  emergency_ready_ = ready;
}

bool Sim_Installer::emergency_ready() {
  std::lock_guard<std::mutex> g(lock_);
  return emergency_ready_;
}

void Sim_Installer::set_async_offered(bool offered) {
  std::lock_guard<std::mutex> g(lock_);
  async_offered_ = offered;
}

bool Sim_Installer::async_offered() {
  std::lock_guard<std::mutex> g(lock_);
  return async_offered_;
}

Sim_Installer::Async Sim_Installer::async() {
  std::lock_guard<std::mutex> g(lock_);
  return async_;
}

void Sim_Installer::set_async(const Async& a) {
  std::lock_guard<std::mutex> g(lock_);
  async_ = a;
}

// The registry is keyed by model, which lets several simulated systems in one process each have
// their own installer.
Sim_Installer* sim_current_installer() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

std::vector<XRPC_Module_Def> sim_installer_module_defs() {
  // Sized up front because each definition is filled in place through a pointer to its element.
  // Interfaces not assigned below keep their default factories.
  std::vector<XRPC_Module_Def> out(3);
  IPC_Update::Update_Module_factories u = IPC_Update::Update_Module_default_factories();
  u.IFile = make<Update_File>;
  u.IInstall = make<Update_Install>;
  u.IRpm = make<Update_Rpm>;
  u.IInstallInfo = make<Update_Install_Info>;
  u.ISystem = make<Update_System>;
  u.IConfiguration = make<Update_Configuration>;
  u.IConnectionInfo = make<Update_Connection_Info>;
  IPC_Update::Update_Module_module_def(&out[0], u);
  IPC_InterfaceVersion::InterfaceVersion_Module_factories v =
      IPC_InterfaceVersion::InterfaceVersion_Module_default_factories();
  v.IIFVersion = make<Update_IF_Version>;
  IPC_InterfaceVersion::InterfaceVersion_Module_module_def(&out[1], v);
  IPC_RPM_Maintenance::RPM_Maintenance_Module_factories m =
      IPC_RPM_Maintenance::RPM_Maintenance_Module_default_factories();
  m.IRPMMaintenance = make<Update_Maintenance>;
  IPC_RPM_Maintenance::RPM_Maintenance_Module_module_def(&out[2], m);
  return out;
}

// The package tasks on the installer's port (the file manager's channel keeps its own servant).
XRPC_Module_Def sim_installer_async_module_def() {
  IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_factories f =
      IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_default_factories();
  f.IRPMAsyncProcessing = make<Update_Async>;
  XRPC_Module_Def d{};
  IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_module_def(&d, f);
  return d;
}
