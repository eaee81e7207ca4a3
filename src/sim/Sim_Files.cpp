/*
 * Keeps the file areas as real directories under one root folder beside the state database and
 * answers the file RPC interfaces from them. A caller's name is split into checked components and
 * walked one directory at a time from the area's folder, so the work is done on directory
 * descriptors rather than on joined paths. New content goes through an upload: a temporary part
 * file beside the target, renamed over it on commit or removed on abort. The servants look up the
 * current model's store on each call and keep no pointer to it. The factory functions at the end
 * choose the servant for an application.
 */
#include "sim/Sim_Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "IPC_FileArea_Types.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"

// The descriptor held so far is closed before the other's is taken over. The self check matters:
// without it an object assigned to itself would close its own descriptor and keep the dead number.
Sim_Fd& Sim_Fd::operator=(Sim_Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Sim_Fd::~Sim_Fd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Maps a model to its file store: the constructor adds the pair, the destructor removes it and
// sim_current_files looks it up. As a local static it is built on first use, whatever the order of
// static initialisation.
Sim_Model_Registry<Sim_Files>& registry() {
  static Sim_Model_Registry<Sim_Files> r;
  return r;
}

// An unknown application gives null, which area_folder turns into an empty path and open_dir into
// an empty descriptor, so a bad number fails the call before the disk is touched.
const char* app_folder(int app) {
  return app == Sim_Files::kFileManager ? "FileManager" : app == Sim_Files::kStreamer ? "Streamer" : nullptr;
}

// Area numbers arrive from callers as they are, so the range is checked before the cast to the
// enum.
const char* area_name(int area) {
  if (area < 0 || area >= IO_UNDEFINED) return nullptr;
  return E2S_t_io_type(static_cast<t_io_type>(area));
}

// One component opened beneath `dirfd`, never through a link.
int open_beneath(int dirfd, const char* path, int flags, int mode = 0) {
  // The zeroed structure matters: openat2 rejects a non-zero mode when no file is being created,
  // so mode stays 0 for plain opens.
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
  how.mode = static_cast<std::uint64_t>(mode);
  // O_NOFOLLOW covers just the last component; these flags make the kernel apply the rule to the
  // whole path and also refuse to leave dirfd or cross into another mount.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  // syscall() returns -1 and sets errno as the usual wrappers do; open_dir relies on this to tell
  // ENOENT from other failures.
  long r;
  do {
    r = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
  } while (r < 0 && errno == EINTR);
  return static_cast<int>(r);
}

// For "/a/b" this makes "/a" at i = 2 and "/a/b" at i = 4; the slash at 0 is skipped because the
// prefix before it is empty. EEXIST counts as success, so repeated calls do no harm. An empty path
// fails.
bool mkdir_all(const std::string& path) {
  std::string cur;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      cur = path.substr(0, i);
      if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// The prefix marks uploads in progress: list hides such names and remove_leftovers deletes them at
// start-up.
bool is_part_name(const char* n) { return std::strncmp(n, Sim_Files::kPartPrefix, std::strlen(Sim_Files::kPartPrefix)) == 0; }

// Calls f(name, status) for each entry of the directory `dirfd` (not "." and "..", links not
// followed); false when it cannot be read.
template <class F>
bool for_each_entry(int dirfd, F&& f) {
  // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and the
  // caller's stays open. The two share one read position, so a second pass over the same dirfd
  // would start at the end; callers therefore pass a freshly opened directory.
  int copy = ::dup(dirfd);
  DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    // An entry that vanishes between readdir and this call is skipped and does not fail the walk.
    if (::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) f(e->d_name, st);
  }
  ::closedir(d);
  return true;
}

// Removes everything inside the directory `fd` (consumed), links themselves and not their targets.
bool remove_tree_contents(int fd) {
  // Takes ownership at once, so the descriptor is closed on each way out, including the early
  // return.
  Sim_Fd dir(fd);
  // Names are collected first and removed afterwards, so the directory does not change while it is
  // being read.
  std::vector<std::pair<std::string, bool>> entries;
  if (!for_each_entry(dir.get(), [&](const char* n, const struct stat& st) { entries.emplace_back(n, S_ISDIR(st.st_mode)); }))
    return false;
  // One failure does not stop the loop: as much as possible is removed and the failure is reported
  // at the end.
  bool ok = true;
  for (auto& [name, is_dir] : entries) {
    if (is_dir) {
      int sub = ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !remove_tree_contents(sub)) ok = false;
      if (::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (::unlinkat(dir.get(), name.c_str(), 0) != 0) {
      ok = false;
    }
  }
  return ok;
}

// The counter keeps suffixes apart within one process and the random part keeps them apart between
// runs. The generator is per thread and so needs no lock. The longest result is 10 digits, a dash
// and 8 hex digits, 19 characters, which fits the buffer.
std::string random_suffix() {
  static std::atomic<std::uint32_t> counter{0};
  thread_local std::mt19937 rng{std::random_device{}()};
  char b[32];
  std::snprintf(b, sizeof b, "%u-%08x", counter.fetch_add(1) + 1, static_cast<unsigned>(rng()));
  return b;
}

// write may take fewer bytes than asked, so the rest is offered again. A result of 0 counts as
// failure, which keeps the loop from spinning. With n = 0 it succeeds without looking at data.
bool write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

// A state path "x.sqlite" gives the root "x-files"; a path without that ending just gets "-files"
// appended. A failure to make the application folders throws before the store is registered, so a
// half-built store is never found.
Sim_Files::Sim_Files(const std::string& state_path, Sim_Model* model) : model_(model) {
  std::string base = state_path;
  const std::string ext = ".sqlite";
  if (base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
    base.resize(base.size() - ext.size());
  root_ = base + "-files";
  for (int app : {kFileManager, kStreamer})
    if (!mkdir_all(root_ + "/" + app_folder(app)))
      throw ESL_Exception("Cannot create the file areas '%s': %s", root_.c_str(), std::strerror(errno));
  // Part files that an earlier run left behind are swept here, before the store can be found and
  // new uploads can begin.
  int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    remove_leftovers(fd, 0);
    ::close(fd);
  }
  seed_fax_templates();
  // Registration comes last, so a call finds the store only after the folders, the sweep and the
  // template have been dealt with.
  registry().add(model_, this);
}

// The read-only fax cover template area holds the system's standard template from the start.
void Sim_Files::seed_fax_templates() {
  // Writes straight into the folder, not through write_file, because begin_upload refuses
  // read-only areas. Seeding is optional: a failure just returns and the store still starts.
  const std::string folder = area_folder(kStreamer, kAreaFaxCoverTemplatesRO);
  if (folder.empty() || !mkdir_all(folder)) return;
  const std::string path = folder + "/standard.html";
  struct stat st;
  // A template already present is kept, so a changed one survives a restart.
  if (::stat(path.c_str(), &st) == 0) return;
  static const char kStandard[] =
      "<html><body>\n"
      "<h1>FAX</h1>\n"
      "<table>\n"
      "<tr><td>To:</td><td>[%RecipientName%], [%RecipientCompany%]</td></tr>\n"
      "<tr><td>Fax:</td><td>[%RecipientFax%]</td></tr>\n"
      "<tr><td>From:</td><td>[%SenderName%], [%SenderCompany%]</td></tr>\n"
      "<tr><td>Phone:</td><td>[%SenderPhone%]</td></tr>\n"
      "<tr><td>Date:</td><td>[%Date%] [%Time%]</td></tr>\n"
      "<tr><td>Pages:</td><td>[%NumPages%]</td></tr>\n"
      "</table>\n"
      "<h3>[%Subject%]</h3>\n"
      "<p>[%Message%]</p>\n"
      "</body></html>\n";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // The size less one leaves out the string's terminating zero.
  const ssize_t n = ::write(fd, kStandard, sizeof kStandard - 1);
  (void)n;
  ::close(fd);
}

Sim_Files::~Sim_Files() { registry().remove(model_, this); }

// Works down from the root at depth 0. The limit bounds both the recursion and the number of
// descriptors open at once, as each level keeps its own open while its children are visited.
void Sim_Files::remove_leftovers(int dirfd, int depth) {
  if (depth > 32) return;
  std::vector<std::string> subdirs, parts;
  for_each_entry(dirfd, [&](const char* name, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
      subdirs.push_back(name);
    else if (is_part_name(name))
      parts.push_back(name);
  });
  for (auto& p : parts) ::unlinkat(dirfd, p.c_str(), 0);
  for (auto& s : subdirs) {
    int sub = ::openat(dirfd, s.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    remove_leftovers(sub, depth + 1);
    ::close(sub);
  }
}

// Built from the root and the fixed application and area names alone; a caller's text never enters
// this path. An empty result means an unknown application or area.
std::string Sim_Files::area_folder(int app, int area) const {
  const char* a = app_folder(app);
  const char* n = area_name(area);
  if (!a || !n) return std::string();
  return root_ + "/" + a + "/" + n;
}

// Turns a caller's name into plain components: "a//b/./c" becomes a, b, c. Both "" and "/" succeed
// with no components, which means the area itself. False means the name is not acceptable, and
// parts may then hold the components read so far.
bool Sim_Files::split_name(const std::string& name, std::vector<std::string>& parts, int area) {
  parts.clear();
  if (name == "/") return true;  // the area itself
  // In the provisioning areas a leading "/" names the area's root and a segment with blanks may
  // come in double quotes (an inner quote doubled); elsewhere names are relative.
  const bool provisioning = area == kAreaTFTP || area == kAreaHTTPS;
  if (!name.empty() && name[0] == '/' && !provisioning) return false;
  std::size_t i = !name.empty() && name[0] == '/' ? 1 : 0;
  // The bound includes name.size(), so an empty name or a trailing slash yields one last empty
  // component, which is dropped below. After the last one i becomes size + 1 and the loop ends.
  while (i <= name.size()) {
    std::size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    std::string c = name.substr(i, j - i);
    // In a provisioning area the segment "Site A" written in quotes becomes Site A. The name is
    // cut at slashes before quotes are looked at, so quotes do not protect a slash.
    if (provisioning && c.size() >= 2 && c.front() == '"' && c.back() == '"') {
      std::string u;
      for (std::size_t k = 1; k + 1 < c.size(); ++k) {
        if (c[k] == '"' && k + 2 < c.size() && c[k + 1] == '"') ++k;
        u += c[k];
      }
      c = u;
    }
    // Tested after the quotes are taken off, so a quoted ".." is refused like a plain one.
    if (c == ".." || (provisioning && c.find('"') != std::string::npos)) return false;
    if (!c.empty() && c != ".") parts.push_back(c);
    i = j + 1;
  }
  return true;
}

// Opens the directory named by the first n parts: callers pass parts.size() for the directory
// itself and one less for its parent. The area's own folder is made on demand even when create is
// false, so an area not used before lists as empty instead of failing.
Sim_Fd Sim_Files::open_dir(int app, int area, const std::vector<std::string>& parts, std::size_t n, bool create) {
  std::string folder = area_folder(app, area);
  if (folder.empty()) return Sim_Fd();
  if (!mkdir_all(folder)) return Sim_Fd();
  Sim_Fd cur(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; cur && i < n; ++i) {
    const std::string& c = parts[i];
    int next = open_beneath(cur.get(), c.c_str(), O_RDONLY | O_DIRECTORY);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST is accepted because another call may have made the directory in the meantime. The
      // result is still opened through open_beneath, so a link that turned up under the name is
      // refused.
      if (::mkdirat(cur.get(), c.c_str(), 0755) != 0 && errno != EEXIST) return Sim_Fd();
      next = open_beneath(cur.get(), c.c_str(), O_RDONLY | O_DIRECTORY);
    }
    // The assignment closes the level above. A failed open leaves cur empty, which ends the loop
    // and is returned as the failure.
    cur = Sim_Fd(next);
  }
  return cur;
}

// Splits off the last component and opens what comes before it. A name for the area itself has no
// leaf and fails here, so an area's root cannot be deleted, renamed or written as a file. The leaf
// is not looked at; it may be missing or of any kind, and callers check it themselves.
Sim_Fd Sim_Files::open_parent(int app, int area, const std::string& name, std::string& leaf, bool create) {
  std::vector<std::string> parts;
  if (!split_name(name, parts, area) || parts.empty()) return Sim_Fd();
  leaf = parts.back();
  return open_dir(app, area, parts, parts.size() - 1, create);
}

// Missing directories on the way are made as well, and a directory that already exists counts as
// success.
bool Sim_Files::create_dir(int app, int area, const std::string& name) {
  if (read_only(app, area)) return false;
  std::vector<std::string> parts;
  if (!split_name(name, parts, area)) return false;
  return static_cast<bool>(open_dir(app, area, parts, parts.size(), true));
}

bool Sim_Files::delete_dir(int app, int area, const std::string& name) {
  if (read_only(app, area)) return false;
  std::string leaf;
  Sim_Fd parent = open_parent(app, area, name, leaf);
  if (!parent) return false;
  int fd = open_beneath(parent.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // The contents go first because AT_REMOVEDIR takes only an empty directory. The directory itself
  // is tried even after a failure inside, and what was removed stays removed.
  bool ok = remove_tree_contents(fd);
  return ::unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// Removes the files directly in the directory and leaves its subdirectories with their contents.
// Unlike delete_dir it also accepts the area itself.
bool Sim_Files::clean_dir(int app, int area, const std::string& name) {
  if (read_only(app, area)) return false;
  std::vector<std::string> parts;
  if (!split_name(name, parts, area)) return false;
  Sim_Fd dir = open_dir(app, area, parts, parts.size(), false);
  if (!dir) return false;
  std::vector<std::string> files;
  if (!for_each_entry(dir.get(), [&](const char* n, const struct stat& st) {
        if (!S_ISDIR(st.st_mode)) files.push_back(n);
      }))
    return false;
  bool ok = true;
  for (auto& f : files)
    if (::unlinkat(dir.get(), f.c_str(), 0) != 0) ok = false;
  return ok;
}

bool Sim_Files::delete_file(int app, int area, const std::string& name) {
  if (read_only(app, area)) return false;
  std::string leaf;
  Sim_Fd parent = open_parent(app, area, name, leaf);
  if (!parent) return false;
  struct stat st;
  // Links are not followed, so a link is judged and removed as itself; directories are left to
  // delete_dir.
  if (::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlinkat(parent.get(), leaf.c_str(), 0) == 0;
}

// Moves within one application, possibly between two areas. The source area must be writable too,
// because the entry disappears from it. As renameat works, an existing file under the new name is
// replaced.
bool Sim_Files::rename(int app, int from_area, const std::string& from, int to_area, const std::string& to) {
  if (read_only(app, from_area) || read_only(app, to_area)) return false;
  std::string from_leaf, to_leaf;
  Sim_Fd a = open_parent(app, from_area, from, from_leaf);
  Sim_Fd b = open_parent(app, to_area, to, to_leaf);
  if (!a || !b) return false;
  struct stat st;
  if (::fstatat(a.get(), from_leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return ::renameat(a.get(), from_leaf.c_str(), b.get(), to_leaf.c_str()) == 0;
}

bool Sim_Files::list(int app, int area, const std::string& name, bool dirs, std::vector<Entry>& out) {
  out.clear();
  std::vector<std::string> parts;
  if (!split_name(name, parts, area)) return false;
  Sim_Fd dir = open_dir(app, area, parts, parts.size(), false);
  if (!dir) return false;
  // Only directories or only regular files are kept, so links and other special entries appear in
  // neither list. On failure out is empty, which the list servants rely on when they build a reply
  // anyway.
  if (!for_each_entry(dir.get(), [&](const char* n, const struct stat& st) {
        if (!is_part_name(n) && (dirs ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
          out.push_back({n, static_cast<std::int64_t>(st.st_size)});
      }))
    return false;
  // Directory order is arbitrary; sorting by name gives callers a stable list.
  std::sort(out.begin(), out.end(), [](const Entry& x, const Entry& y) { return x.name < y.name; });
  return true;
}

Sim_Fd Sim_Files::open_read(int app, int area, const std::string& name) {
  std::string leaf;
  Sim_Fd parent = open_parent(app, area, name, leaf);
  if (!parent) return Sim_Fd();
  Sim_Fd fd(open_beneath(parent.get(), leaf.c_str(), O_RDONLY));
  struct stat st;
  // The type is checked on the opened descriptor, not on the name, so the file that was checked is
  // the file that is read.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Sim_Fd();
  return fd;
}

bool Sim_Files::read_file(int app, int area, const std::string& name, std::string& data) {
  Sim_Fd fd = open_read(app, area, name);
  struct stat st;
  // The size limit is checked before the buffer is made, so an oversized file costs no memory.
  if (!fd || ::fstat(fd.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kMaxWholeFile) return false;
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t r = ::read(fd.get(), &data[got], data.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  // A file that shrank since its size was taken gives the shorter data; bytes appended meanwhile
  // are not read.
  data.resize(got);
  return true;
}

// Prepares an upload without touching the target. An existing regular file is accepted, since the
// commit replaces it. A successful upload has to end in commit_upload or abort_upload, or the part
// file stays until the next start.
bool Sim_Files::begin_upload(int app, int area, const std::string& name, Upload& out) {
  if (read_only(app, area)) return false;
  Sim_Fd parent = open_parent(app, area, name, out.leaf);
  if (!parent) return false;
  struct stat st;
  if (::fstatat(parent.get(), out.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    return false;  // a directory or a link under that name stays as it is
  // O_EXCL makes a name clash show as EEXIST, and only that is worth another suffix; other errors
  // end the attempt at once. The part file lies in the target's own directory, so the later rename
  // stays within one file system.
  for (int tries = 0; tries < 8; ++tries) {
    std::string temp = std::string(kPartPrefix) + random_suffix();
    int fd = ::openat(parent.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      out.dir = std::move(parent);
      out.fd = Sim_Fd(fd);
      out.temp = temp;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// An upload already committed or aborted holds no descriptor and is refused.
bool Sim_Files::commit_upload(Upload& up) {
  if (!up.fd) return false;
  // The data is flushed before the rename, so the final name does not come to stand for content
  // that has not reached the disk.
  bool ok = ::fsync(up.fd.get()) == 0;
  // close stands before "&& ok" so that it runs even when fsync failed; release() keeps the
  // destructor from closing the number a second time.
  ok = ::close(up.fd.release()) == 0 && ok;
  // The rename swaps the name in one step: a reader opens either the old file or the whole new
  // one. Clearing temp then tells abort_upload there is nothing left to remove.
  if (ok && ::renameat(up.dir.get(), up.temp.c_str(), up.dir.get(), up.leaf.c_str()) == 0) {
    up.temp.clear();
    return true;
  }
  abort_upload(up);
  return false;
}

// May be called again, or after a commit: with temp empty nothing is unlinked.
void Sim_Files::abort_upload(Upload& up) {
  up.fd = Sim_Fd();
  if (up.dir && !up.temp.empty()) ::unlinkat(up.dir.get(), up.temp.c_str(), 0);
  up.temp.clear();
}

bool Sim_Files::write_file(int app, int area, const std::string& name, const void* data, std::size_t size) {
  Upload up;
  if (!begin_upload(app, area, name, up)) return false;
  if (!write_all(up.fd.get(), data, size)) {
    abort_upload(up);
    return false;
  }
  return commit_upload(up);
}

Sim_Files* sim_current_files() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

// ---- servants -----------------------------------------------------------------------------------

namespace {

// Throws instead of returning null, so the servants can use the result directly.
Sim_Files* files() {
  Sim_Files* f = sim_current_files();
  if (!f) throw_internal_error("velmsim", "no file areas serve this call");
  return f;
}

// A null name from the wire becomes "", which split_name reads as the area itself.
std::string text(const char* s) { return s ? s : ""; }

// A test's switch in the control store: "file_refuse:<member>" holds how many more calls of the
// member are answered before it answers its refusal (0: at once; absent or below 0: never).
bool refused(const char* member) {
  // With 2 stored, two calls are answered (2 to 1, 1 to 0) and the third is refused. Zero is not
  // counted down further, so later calls are refused too until the switch is changed.
  Sim_Control* c = sim_current_control();
  if (!c) return false;
  const std::string key = std::string("file_refuse:") + member;
  const std::int64_t left = c->number(key, -1);
  if (left < 0) return false;
  if (left == 0) return true;
  c->set_number(key, left - 1);
  return false;
}

// The application is fixed at compile time, so a request carries only area and name. Instances
// come from make() with new, which is why release() deletes the object.
template <int App>
class File_Servant : public IPC_File_io::IFile_servant {
 public:
  bool CreateDir(t_path* p) override { return files()->create_dir(App, p->type, text(p->name)); }
  bool DeleteDir(t_path* p) override { return files()->delete_dir(App, p->type, text(p->name)); }
  bool CleanDir(t_path* p) override { return files()->clean_dir(App, p->type, text(p->name)); }
  bool Delete(t_path* p) override {
    // The switch is asked first, so a refused deletion leaves the file alone.
    return !refused("Delete") && files()->delete_file(App, p->type, text(p->name));
  }
  bool Rename(IPC_File_io::t_link_info* l) override {
    return files()->rename(App, l->oldpath.type, text(l->oldpath.name), l->newpath.type, text(l->newpath.name));
  }
  void release() override { delete this; }
};

// The names are duplicated because the entries vanish when the servant method returns. An empty
// list is sent as length 0 with a null pointer.
void fill_strings(const std::vector<Sim_Files::Entry>& entries, IPC_File_List_io::t_string_array* r) {
  r->array.len = static_cast<xrpc_uint32_t>(entries.size());
  r->array.val = entries.empty() ? nullptr
                                        : sim_alloc_array<IPC_File_List_io::t_string>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) r->array.val[i].name = XRPC_Strdup(entries[i].name.c_str());
}

template <int App>
class File_List_Servant : public IPC_File_List_io::IFileList_servant {
 public:
  void GetDirList(t_path* p, IPC_File_List_io::t_string_array* r) override {
    std::vector<Sim_Files::Entry> e;
    r->ok = files()->list(App, p->type, text(p->name), true, e);
    fill_strings(e, r);
  }
  void GetFileList(t_path* p, IPC_File_List_io::t_string_array* r) override {
    std::vector<Sim_Files::Entry> e;
    r->ok = files()->list(App, p->type, text(p->name), false, e);
    fill_strings(e, r);
  }
  void GetFileListEx(t_path* p, IPC_File_List_io::TFileListRsp* r) override {
    std::vector<Sim_Files::Entry> e;
    if (!files()->list(App, p->type, text(p->name), false, e)) {
      // A bad path is told apart from an empty directory by this code; the file list is then not
      // filled in.
      r->Result = IPC_File_List_io::FLR_BAD_PATH;
      return;
    }
    // Names longer than the record's bound are not listed.
    e.erase(std::remove_if(e.begin(), e.end(), [](const Sim_Files::Entry& x) { return x.name.size() > 256; }), e.end());
    r->Result = IPC_File_List_io::FLR_OK;
    r->Files.len = static_cast<xrpc_uint32_t>(e.size());
    r->Files.val = e.empty() ? nullptr
                                   : sim_alloc_array<IPC_File_List_io::TFileDescr>(e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
      r->Files.val[i].Name = XRPC_Strdup(e[i].name.c_str());
      r->Files.val[i].Size = e[i].size;
    }
  }
  void release() override { delete this; }
};

// Open files of one connection; what is left open when the connection goes is closed, and
// uploads left open are discarded.
template <int App>
class File_RW_Servant : public IPC_File_Transfer_io::IFileRW_servant {
 public:
  ~File_RW_Servant() override {
    // Read handles close with their descriptors, but an upload also has a part file on disk that
    // must be removed explicitly.
    for (auto& [id, f] : open_)
      if (f.write) Sim_Files::abort_upload(f.up);
  }
  void Open(IPC_File_Transfer_io::t_open* o, IPC_File_Transfer_io::t_open_result* r) override {
    // The lock guards the handle table, the id counter and the generator. It is held during disk
    // work as well, so calls on one servant run one after another.
    std::lock_guard<std::mutex> g(lock_);
    Handle h;
    h.write = !o->read;
    if (h.write) {
      if (!files()->begin_upload(App, o->path.type, text(o->path.name), h.up)) return;
    } else {
      h.fd = files()->open_read(App, o->path.type, text(o->path.name));
      struct stat st;
      // GetLength reports a signed 32-bit value, so a file above 2147483647 bytes cannot be opened
      // for reading.
      if (!h.fd || ::fstat(h.fd.get(), &st) != 0 || st.st_size > 0x7FFFFFFF) return;
      h.length = st.st_size;
    }
    // Ids count up from 1 and are not reused after Close. The random hash travels with the id, and
    // find() wants both to match.
    std::int32_t id = ++next_;
    h.hash = static_cast<std::int32_t>(rng_());
    r->ok = true;
    r->file.id = id;
    r->file.hash = h.hash;
    open_.emplace(id, std::move(h));
  }
  bool Close(IPC_File_Transfer_io::t_file* f) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = find(f);
    if (it == open_.end()) return false;
    // The handle leaves the table before the outcome is known, so it is gone even when Close
    // answers false.
    Handle h = std::move(it->second);
    open_.erase(it);
    if (!h.write) return !refused("Close");
    // An upload with a failed write is discarded, so incomplete content never replaces the
    // existing file.
    if (h.failed || refused("Close")) {
      Sim_Files::abort_upload(h.up);
      return false;
    }
    return Sim_Files::commit_upload(h.up);
  }
  void Read(IPC_File_Transfer_io::t_file* f, IPC_File_Transfer_io::t_recv_block* r) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = find(f);
    if (it == open_.end() || it->second.write || refused("Read")) return;
    auto* buf = static_cast<unsigned char*>(XRPC_Alloc(Sim_Files::kBlock));
    ssize_t n;
    do {
      // Blocks follow one another through the descriptor's own position. At the end of the file n
      // is 0 and the reply is ok with length 0, which is how the client sees the end.
      n = ::read(it->second.fd.get(), buf, Sim_Files::kBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      // The buffer is not yet part of the reply here, so it has to be freed by hand.
      XRPC_Free(buf);
      return;
    }
    r->ok = true;
    r->data.len = static_cast<xrpc_uint32_t>(n);
    r->data.val = buf;
  }
  bool Write(IPC_File_Transfer_io::t_send_block* b) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = find(&b->file);
    if (it == open_.end() || !it->second.write || it->second.failed) return false;
    Handle& h = it->second;
    // The total is kept in 64 bits and must stay within 2147483647: with 2147483640 bytes written,
    // a block of 8 makes 2147483648 and fails the upload. The failure sticks: later writes are
    // refused and Close discards the part file.
    if (refused("Write") || !write_all(h.up.fd.get(), b->data.val, b->data.len) || h.length + b->data.len > 0x7FFFFFFF) {
      h.failed = true;
      return false;
    }
    h.length += b->data.len;
    return true;
  }
  void GetLength(IPC_File_Transfer_io::t_file* f, IPC_File_Transfer_io::t_length* r) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = find(f);
    if (it == open_.end() || refused("GetLength")) return;
    r->ok = true;
    // For a read handle this is the size at opening, for an upload the bytes written so far. Open
    // and Write keep both within 32 bits, so the cast loses nothing.
    r->length = static_cast<std::int32_t>(it->second.length);
  }
  void release() override { delete this; }

 private:
  // One of the two holders is in use, as write says: fd for reading, up for an upload.
  struct Handle {
    bool write = false;
    bool failed = false;
    std::int32_t hash = 0;
    std::int64_t length = 0;
    Sim_Fd fd;
    Sim_Files::Upload up;
  };
  // A wrong hash is treated like an unknown id. Callers hold lock_ and keep it while they use the
  // iterator.
  typename std::map<std::int32_t, Handle>::iterator find(IPC_File_Transfer_io::t_file* f) {
    auto it = open_.find(f->id);
    if (it != open_.end() && it->second.hash != f->hash) return open_.end();
    return it;
  }
  std::mutex lock_;
  std::map<std::int32_t, Handle> open_;
  std::int32_t next_ = 0;
  std::mt19937 rng_{std::random_device{}()};
};

// Moves a whole file in one call, with no handle kept between calls. Reading is bounded by
// read_file's size limit; writing goes through an upload, so a failed write leaves the old file in
// place.
template <int App>
class File_AA_Servant : public IPC_File_Transfer_io::IFileAutoAttendant_servant {
 public:
  void ReadFile(t_path* p, IPC_File_Transfer_io::t_read_data* r) override {
    std::string data;
    if (!files()->read_file(App, p->type, text(p->name), data)) return;
    r->ok = true;
    r->data.len = static_cast<xrpc_uint32_t>(data.size());
    if (!data.empty()) {
      r->data.val = static_cast<unsigned char*>(XRPC_Alloc(data.size()));
      std::memcpy(r->data.val, data.data(), data.size());
    }
  }
  bool WriteFile(IPC_File_Transfer_io::t_write* w) override {
    return files()->write_file(App, w->path.type, text(w->path.name), w->data.val, w->data.len);
  }
  void release() override { delete this; }
};

// The program files of the simulated system: one entry for velmsim itself.
class File_Info_Servant : public IPC_File_Info::IFileInfo_servant {
 public:
  void GetFileInfoList(IPC_File_Info::t_info_list* r) override {
    Sim_Model* m = files()->model();
    r->ok = true;
    r->list.len = 1;
    r->list.val = static_cast<t_file_info*>(XRPC_Alloc(sizeof(t_file_info)));
    // Clears the record, so a field not set below reads as zero or null.
    std::memset(static_cast<void*>(r->list.val), 0, sizeof(t_file_info));
    t_file_info& i = r->list.val[0];
    i.appName = XRPC_Strdup("velmsim");
    i.fileName = XRPC_Strdup("/usr/bin/velmsim");
    i.version = XRPC_Strdup(m->software_version().c_str());
    i.build = XRPC_Strdup("1");
    i.date = XRPC_Strdup(__DATE__);
    i.buildHost = XRPC_Strdup("velmsim");
  }
  void release() override { delete this; }
};

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

}  // namespace

// Starts from the default factories and replaces just the interface served here. An application
// other than kStreamer gets the file manager's servant.
IPC_File_io::File_io_Module_factories sim_file_io_factories(int app) {
  IPC_File_io::File_io_Module_factories f = IPC_File_io::File_io_Module_default_factories();
  f.IFile = app == Sim_Files::kStreamer ? make<File_Servant<Sim_Files::kStreamer>>
                                        : make<File_Servant<Sim_Files::kFileManager>>;
  return f;
}

IPC_File_List_io::File_List_io_Module_factories sim_file_list_factories(int app) {
  IPC_File_List_io::File_List_io_Module_factories f = IPC_File_List_io::File_List_io_Module_default_factories();
  f.IFileList = app == Sim_Files::kStreamer ? make<File_List_Servant<Sim_Files::kStreamer>>
                                            : make<File_List_Servant<Sim_Files::kFileManager>>;
  return f;
}

IPC_File_Transfer_io::File_Transfer_io_Module_factories sim_file_transfer_factories(int app) {
  IPC_File_Transfer_io::File_Transfer_io_Module_factories f =
      IPC_File_Transfer_io::File_Transfer_io_Module_default_factories();
  if (app == Sim_Files::kStreamer) {
    f.IFileRW = make<File_RW_Servant<Sim_Files::kStreamer>>;
    f.IFileAutoAttendant = make<File_AA_Servant<Sim_Files::kStreamer>>;
  } else {
    f.IFileRW = make<File_RW_Servant<Sim_Files::kFileManager>>;
    f.IFileAutoAttendant = make<File_AA_Servant<Sim_Files::kFileManager>>;
  }
  return f;
}

IPC_File_Info::File_Info_Module_factories sim_file_info_factories() {
  IPC_File_Info::File_Info_Module_factories f = IPC_File_Info::File_Info_Module_default_factories();
  f.IFileInfo = make<File_Info_Servant>;
  return f;
}
