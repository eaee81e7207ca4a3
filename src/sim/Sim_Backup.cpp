/*
 * Backs up and restores the configuration database and the file areas, either in portions
 * exchanged with a client or through an FTP server. The servant at the end forwards each remote
 * call to the daemon registered for the current model. Archive building and FTP tasks run as jobs
 * on one worker thread, which also starts due schedules; a client's restore is applied on the
 * calling thread. A client transfer is a session, of which one may exist at a time: start,
 * portions, end. lock_ guards sessions, tasks and jobs and is released while a job runs. Both
 * routes share make_backup and apply_restore, which work on a folder that is removed afterwards.
 */
#include "sim/Sim_Backup.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace fs = std::filesystem;
using namespace IPC_BackupDaemon;


// One transfer with a client, in either direction. It belongs to sessions_ and is used under lock_
// until the end call moves it out of the map.
struct Sim_Backup::Session {
  std::int32_t id = 0;
  bool restore = false;
  std::vector<std::string> items;
  std::string folder;
  // Stays "not ready" until the worker has built the files; ready() and portion() pass it on to
  // the client. A restore session is set to success at its start.
  BKP_ErrCode state = BKP_START_BACKUP_RESULT_NOT_READY;
  // Copied at the start, so that a later set_archive_name does not change the names of a running
  // session.
  std::string archive_name;  // the archive's name on the wire (UTF-8)
  // How far each file has been read, keyed by its name in the folder; a file not asked for yet
  // starts at 0.
  std::map<std::string, std::uint64_t> offsets;
  // The folder's file that a name of the session stands for; empty for a name it does not know.
  std::string file_of(const std::string& name) const {
    // The result is one of two constants or empty, so a name sent by the client does not itself
    // become part of a path.
    if (name == kVersionFile) return kVersionFile;
    if (name == archive_name) return kArchiveFile;
    return {};
  }
};

// An FTP transfer in the queue. It is destroyed by drop_task, which its own job calls, so that job
// may keep a plain pointer to it without holding lock_.
struct Sim_Backup::Task {
  std::int32_t id = 0;
  std::string description;
  BDTaskState state = BD_TASK_STATE_READY_TO_START;
  std::string text;
  std::int32_t start = 0;
  // Atomic because the worker and libcurl's progress callback read it without lock_.
  std::atomic<bool> cancel{false};
};

namespace {

// Built on first use, so it exists before the first daemon registers, whatever the order of static
// initialisation.
Sim_Model_Registry<Sim_Backup>& registry() {
  static Sim_Model_Registry<Sim_Backup> r;
  return r;
}

// Nine bytes, written and compared without the terminating zero.
constexpr const char* kMagic = "VELMBKP1\n";
// 16 GiB. read_index refuses a larger entry, which also keeps its sum of offset and size from
// overflowing.
constexpr std::uint64_t kMaxEntry = 1ull << 34;
constexpr std::uint64_t kPortion = 131072;  // the portion bound of the record
constexpr const char* kTaskWaiting = "Waiting to start";

// Texts in a remote call may be null; they are treated as empty.
std::string text(const char* s) { return s ? s : ""; }

// The daemon reads every text it is sent in the workstation's 8-bit code page (Windows-1252) and
// works in UTF-8: paths and credentials for the FTP server, its own task texts.
constexpr char16_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string ansi_to_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char b : in) {
    // Outside 0x80 to 0x9F a byte of the code page equals its code point. 0x80 becomes U+20AC and
    // is written as E2 82 AC; 0xE9 stays U+00E9 and is written as C3 A9.
    const unsigned c = b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A UTF-8 text in the code page; a character the code page lacks (or a broken sequence) is '?'.
std::string utf8_to_ansi(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    unsigned c = 0;
    // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one, such
    // as a stray continuation byte.
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = n != 0 && i + n <= in.size();
    if (ok) {
      // The shift keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
      // 0x07 for four.
      c = n == 1 ? b : b & (0x7F >> n);
      for (std::size_t k = 1; k < n && ok; ++k) {
        const unsigned char t = static_cast<unsigned char>(in[i + k]);
        ok = (t & 0xC0) == 0x80;
        c = (c << 6) | (t & 0x3F);
      }
    }
    // A broken sequence advances by one byte, so decoding picks up again at the next valid lead
    // byte.
    i += ok ? n : 1;
    char byte = '?';
    // Code points 0x80 to 0x9F are not copied as they are, since the code page uses those bytes
    // for other characters. They go through the table: U+20AC is found at k = 0 and gives 0x80.
    if (ok && (c < 0x80 || (c >= 0xA0 && c < 0x100))) {
      byte = static_cast<char>(c);
    } else if (ok) {
      for (unsigned k = 0; k < 32; ++k)
        if (kHigh1252[k] == c) byte = static_cast<char>(0x80 + k);
    }
    out += byte;
  }
  return out;
}

// "dir/velm.sqlite" gives "dir/velm". A path that is nothing but the extension is kept whole, so
// the result is not empty for it.
std::string strip_sqlite(const std::string& path) {
  const std::string ext = ".sqlite";
  if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
    return path.substr(0, path.size() - ext.size());
  return path;
}

// A relative archive path without "..", absolute parts or empty components.
bool safe_relative(const std::string& p) {
  if (p.empty() || p[0] == '/') return false;
  std::size_t i = 0;
  // The bound includes p.size(), so that a trailing slash yields an empty last component: "a/" is
  // refused just as "a//b" is.
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string c = p.substr(i, j - i);
    if (c.empty() || c == "." || c == "..") return false;
    i = j + 1;
  }
  for (char c : p)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Copies through SQLite's online backup rather than as a plain file, so the result is consistent
// even while other connections use the source. The destination's former contents are replaced.
// Backup and restore both use it, in opposite directions.
bool copy_database(const std::string& from, const std::string& to) {
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  bool ok = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(src, 5000);
    sqlite3_busy_timeout(dst, 5000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    ok = b != nullptr;
    if (b) {
      int rc;
      do {
        // -1 asks for all remaining pages in one step. A busy or locked database is tried again
        // after 20 ms.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
      } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
      ok = rc == SQLITE_DONE;
      // The finish call stands first in the condition so that it runs, and frees the backup
      // object, even after a failed copy.
      ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
  }
  // An open that fails can still leave a handle to close; closing a null one does nothing.
  sqlite3_close(src);
  sqlite3_close(dst);
  return ok;
}

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// get_u32 reverses this.
void put_u32(std::ostream& o, std::uint32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  o.write(reinterpret_cast<char*>(b), 4);
}
void put_u64(std::ostream& o, std::uint64_t v) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  o.write(reinterpret_cast<char*>(b), 8);
}
// Starts from the highest byte, stored last. On a short read v is left unchanged.
bool get_u32(std::istream& in, std::uint32_t& v) {
  unsigned char b[4];
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[i];
  return true;
}
bool get_u64(std::istream& in, std::uint64_t& v) {
  unsigned char b[8];
  if (!in.read(reinterpret_cast<char*>(b), 8)) return false;
  v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return true;
}

// One entry: kind 'd' (directory) or 'f' (file with its bytes).
bool write_entry(std::ostream& o, char kind, const std::string& path, const std::string& file) {
  // An entry is the kind, a 32-bit path length and the path; a file adds a 64-bit size and its
  // bytes. A directory with a 5-byte path thus takes 10 bytes. read_index relies on this layout.
  o.put(kind);
  put_u32(o, static_cast<std::uint32_t>(path.size()));
  o.write(path.data(), static_cast<std::streamsize>(path.size()));
  if (kind == 'd') return static_cast<bool>(o);
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The size is written ahead of the data, so exactly this many bytes must follow: a file that
  // grows meanwhile is cut at it, and one that shrinks makes the entry fail.
  std::uint64_t size = fs::file_size(file);
  put_u64(o, size);
  std::vector<char> b(1 << 16);
  std::uint64_t left = size;
  while (left) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, b.size()));
    if (!in.read(b.data(), static_cast<std::streamsize>(n))) return false;
    o.write(b.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(o);
}

// Describes one archive entry without its data; size and offset stay 0 for a directory.
struct BackupEntry {
  char kind;
  std::string path;
  std::uint64_t size;
  std::streamoff offset;  // of the data
};

// Every entry of an archive, checked against the file; false when anything is out of place.
bool read_index(const std::string& archive, std::vector<BackupEntry>& out) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  // Needed to check entry sizes, since seeking past the end of a file does not fail by itself.
  const std::uint64_t total = fs::file_size(archive, ec);
  if (ec) return false;
  char magic[9];
  if (!in.read(magic, 9) || std::memcmp(magic, kMagic, 9) != 0) return false;
  while (true) {
    int kind = in.get();
    // The end of the file counts as a proper end only here, between two entries; inside an entry
    // it makes the archive invalid.
    if (kind == EOF) return true;
    std::uint32_t len;
    // The length is checked before the path is allocated, so a damaged archive cannot ask for a
    // huge buffer.
    if ((kind != 'd' && kind != 'f') || !get_u32(in, len) || len == 0 || len > 4096) return false;
    std::string path(len, '\0');
    if (!in.read(&path[0], len) || !safe_relative(path)) return false;
    BackupEntry e{static_cast<char>(kind), path, 0, 0};
    if (kind == 'f') {
      if (!get_u64(in, e.size) || e.size > kMaxEntry) return false;
      e.offset = in.tellg();
      // The entry's data must end within the file. An entry at offset 100 with size 50 needs an
      // archive of at least 150 bytes.
      if (e.offset < 0 || static_cast<std::uint64_t>(e.offset) + e.size > total) return false;
      in.seekg(static_cast<std::streamoff>(e.size), std::ios::cur);
    }
    out.push_back(std::move(e));
  }
}

// Copies exactly e.size bytes from the entry's offset. The target's folder must exist, and a
// failure can leave a partly written target behind.
bool extract(const std::string& archive, const BackupEntry& e, const std::string& target) {
  std::ifstream in(archive, std::ios::binary);
  in.seekg(e.offset);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!in || !out) return false;
  std::vector<char> b(1 << 16);
  std::uint64_t left = e.size;
  while (left) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, b.size()));
    if (!in.read(b.data(), static_cast<std::streamsize>(n))) return false;
    out.write(b.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  // Flushed here so that a write error, such as a full disk, shows in the result.
  return static_cast<bool>(out.flush());
}

std::vector<std::string> item_ids(const XItem* items, xrpc_uint32_t n) {
  std::vector<std::string> out;
  for (xrpc_uint32_t i = 0; i < n; ++i) out.push_back(text(items[i].id_));
  return out;
}

// The file-area items: id, name and the application folder under the files root.
struct Area_Item {
  const char* id;
  const char* name;
  const char* folder;
};
// The order here is the catalogue order that expand_items and items() follow. The folder name is
// also part of the paths inside an archive, so changing one makes entries of existing archives
// unreachable.
constexpr Area_Item kAreaItems[] = {{"2.1", "File manager areas", "FileManager"}, {"2.2", "Streamer areas", "Streamer"}};

// Returns null for an id that is no file area, the database among them; apply_restore uses this to
// skip the database.
const Area_Item* area_item(const std::string& id) {
  for (auto& a : kAreaItems)
    if (id == a.id) return &a;
  return nullptr;
}

// The concrete items that requested ids stand for, in catalogue order: "2.#" is every file area.
// Backups of earlier versions named their items "database" and "files". False for an empty
// list or an unknown id.
bool expand_items(const std::vector<std::string>& ids, std::vector<std::string>& out) {
  // The set removes duplicates, and the output below is built from the catalogue instead of the
  // request: "files" with "2.1" gives "2.1", "2.2".
  std::set<std::string> want;
  for (auto& id : ids) {
    if (id == Sim_Backup::kItemDatabase || id == "database") {
      want.insert(Sim_Backup::kItemDatabase);
    } else if (id == Sim_Backup::kItemFiles || id == "files") {
      for (auto& a : kAreaItems) want.insert(a.id);
    } else if (area_item(id)) {
      want.insert(id);
    } else {
      return false;
    }
  }
  out.clear();
  if (want.count(Sim_Backup::kItemDatabase)) out.push_back(Sim_Backup::kItemDatabase);
  for (auto& a : kAreaItems)
    if (want.count(a.id)) out.push_back(a.id);
  return !out.empty();
}

// Expands the ids in place; on failure the list is left as it was.
bool known_items(std::vector<std::string>& ids) {
  std::vector<std::string> out;
  if (!expand_items(ids, out)) return false;
  ids = std::move(out);
  return true;
}

// An unknown id gives an empty name rather than null, so the result can be copied as text.
const char* item_name(const std::string& id) {
  if (id == Sim_Backup::kItemDatabase) return "Configuration database";
  if (id == Sim_Backup::kItemFiles) return "All files";
  const Area_Item* a = area_item(id);
  return a ? a->name : "";
}

struct Item_Out {
  std::string id, name;
  std::vector<std::pair<std::string, std::string>> params;
};

// Builds the item list of a reply with its own copies of the texts. result_ and sessionHandle_ are
// left to the caller.
void fill_items(const std::vector<Item_Out>& items, XItemList* out) {
  out->menu_.len = static_cast<xrpc_uint32_t>(items.size());
  out->menu_.val = items.empty() ? nullptr : sim_alloc_array<XItem>(items.size());
  // Zeroed first, so that an item without parameters keeps an empty ParamList_.
  if (out->menu_.val) std::memset(static_cast<void*>(out->menu_.val), 0, sizeof(XItem) * items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    XItem& x = out->menu_.val[i];
    x.id_ = XRPC_Strdup(items[i].id.c_str());
    x.name_ = XRPC_Strdup(items[i].name.c_str());
    const auto& params = items[i].params;
    if (params.empty()) continue;
    x.ParamList_.len = static_cast<xrpc_uint32_t>(params.size());
    x.ParamList_.val = sim_alloc_array<XNameValue>(params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
      x.ParamList_.val[k].Name_ = XRPC_Strdup(params[k].first.c_str());
      x.ParamList_.val[k].Value_ = XRPC_Strdup(params[k].second.c_str());
    }
  }
}

// Items named by their ids alone, with the catalogue's names.
std::vector<Item_Out> named(const std::vector<std::string>& ids) {
  std::vector<Item_Out> out;
  for (auto& id : ids) out.push_back({id, item_name(id), {}});
  return out;
}

// The files of a backup as a start call names them.
std::vector<Item_Out> named_files(const std::string& archive_name) {
  return {{Sim_Backup::kVersionFile, Sim_Backup::kVersionFile, {}}, {archive_name, archive_name, {}}};
}

// The items a version file names: "Items=a,b".
std::vector<std::string> version_items(std::string ver) {
  // The workstation sends the file back as text with CR LF line ends.
  ver.erase(std::remove(ver.begin(), ver.end(), '\r'), ver.end());
  std::vector<std::string> out;
  // A text that does not begin with this exact line is taken for no version file and names no
  // items.
  if (ver.rfind("Velm backup\n", 0) != 0) return out;
  // The leading line feed makes the match start at the beginning of a line.
  std::size_t p = ver.find("\nItems=");
  if (p == std::string::npos) return out;
  std::size_t e = ver.find('\n', p + 1);
  // Skips the 7 characters of the match and stops before the line end: "Items=2.1,2.2" yields
  // "2.1,2.2". Without a final line feed the rest of the text is taken.
  std::string list = ver.substr(p + 7, e == std::string::npos ? std::string::npos : e - p - 7);
  std::size_t i = 0;
  while (i <= list.size()) {
    std::size_t j = list.find(',', i);
    if (j == std::string::npos) j = list.size();
    std::string id = list.substr(i, j - i);
    if (!id.empty()) out.push_back(id);
    i = j + 1;
  }
  // One unknown id empties the whole result, so a version file is accepted completely or not at
  // all.
  return known_items(out) ? out : std::vector<std::string>{};
}

// ---- FTP ------------------------------------------------------------------------------------------

struct Curl_Call {
  // The destructor frees it on each way out of the function that holds it, early returns included.
  CURL* c = curl_easy_init();
  ~Curl_Call() { curl_easy_cleanup(c); }
};

// A non-zero result makes libcurl abort the transfer, which is how a cancelled task stops in
// mid-file. Calls that belong to no task pass a null flag and run on.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancel = static_cast<const std::atomic<bool>*>(data);
  return cancel && cancel->load() ? 1 : 0;
}

std::size_t to_string(char* p, std::size_t size, std::size_t n, void* data) {
  static_cast<std::string*>(data)->append(p, size * n);
  return size * n;
}

// libcurl compares the returned byte count with what it delivered, so a short write, as on a full
// disk, ends the transfer with an error.
std::size_t to_file(char* p, std::size_t size, std::size_t n, void* data) {
  return std::fwrite(p, size, n, static_cast<std::FILE*>(data)) * size;
}

// Returning 0 at the end of the file tells libcurl that the upload is complete.
std::size_t from_file(char* p, std::size_t size, std::size_t n, void* data) {
  return std::fread(p, size, n, static_cast<std::FILE*>(data)) * size;
}

}  // namespace

// ---- the daemon ---------------------------------------------------------------------------------

Sim_Backup::Sim_Backup(const std::string& state_path, Sim_Model* model, Sim_Files* files,
                       std::function<void()> files_ready)
    : state_path_(state_path), model_(model), files_(files), files_ready_(std::move(files_ready)) {
  // The other paths are derived from the database's: "dir/velm.sqlite" leads to "dir/velm-backup"
  // and "dir/velm-ftp-accounts".
  const std::string base = strip_sqlite(state_path);
  work_ = base + "-backup";
  accounts_path_ = base + "-ftp-accounts";
  std::error_code ec;
  fs::remove_all(work_, ec);  // sessions do not outlive the daemon
  fs::create_directories(work_, ec);
  db_.reset(sim_sqlite_open(state_path, "backup store"));
  sim_sqlite_exec(db_, "CREATE TABLE IF NOT EXISTS backup_schedules (id INTEGER PRIMARY KEY, value BLOB NOT NULL)",
                  "Backup store");
  // Done before the worker starts, because libcurl's global set-up belongs ahead of its use on
  // several threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Started after the work folder and the database are ready, since its jobs use both.
  // Registration follows last, so that calls find a finished daemon.
  worker_ = std::thread([this] { run(); });
  registry().add(model_, this);
}

// Unregisters first, so that new calls no longer find the daemon, then stops the worker. Setting
// each task's cancel flag lets a running transfer abort instead of holding up the join. Jobs still
// waiting are discarded.
Sim_Backup::~Sim_Backup() {
  registry().remove(model_, this);
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
    for (auto& t : tasks_) t->cancel = true;
  }
  cond_.notify_all();
  worker_.join();
  std::error_code ec;
  fs::remove_all(work_, ec);
}

// Queues a job for the worker, which runs jobs one at a time in the order posted. It takes lock_,
// so the caller must not hold it.
void Sim_Backup::post(Job job) {
  {
    std::lock_guard<std::mutex> g(lock_);
    jobs_.push_back(std::move(job));
  }
  cond_.notify_all();
}

// Applies to sessions started from now on; a running one keeps the name it began with.
void Sim_Backup::set_archive_name(const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  archive_name_ = name;
}

// The function is copied under lock_ but called without it, so it may call back into the daemon.
void Sim_Backup::set_logger(std::function<void(std::int32_t, const std::string&)> log) {
  std::lock_guard<std::mutex> g(lock_);
  log_ = std::move(log);
}

// The worker's loop. lock_ is held except while a job or the schedule check runs, since both take
// it themselves.
void Sim_Backup::run() {
  std::unique_lock<std::mutex> g(lock_);
  // Schedules are looked at when the minute changes, so those of the minute in which the worker
  // starts are not begun.
  last_minute_ = std::time(nullptr) / 60;
  while (true) {
    // Wakes at least once a second even without a job, to notice the change of minute.
    cond_.wait_for(g, std::chrono::seconds(1), [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    // Once a minute the schedules due in it are queued.
    const std::time_t now = std::time(nullptr);
    if (now / 60 != last_minute_) {
      last_minute_ = now / 60;
      g.unlock();
      run_due_schedules(now);
      g.lock();
      // lock_ was released meanwhile, so stop_ and the job list are tested afresh.
      continue;
    }
    if (jobs_.empty()) continue;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The job has already left the list, so this flag is what tells wait_idle that work is still
    // going on.
    busy_ = true;
    g.unlock();
    job();
    g.lock();
    busy_ = false;
    cond_.notify_all();
  }
}

// Returns when no job is queued or running, or when the daemon stops. A job must not call it: it
// would wait for its own end.
void Sim_Backup::wait_idle() {
  std::unique_lock<std::mutex> g(lock_);
  cond_.wait(g, [&] { return stop_ || (jobs_.empty() && !busy_); });
}

// Uses work_, fixed since construction, and so needs no lock.
std::string Sim_Backup::session_folder(std::int32_t id) const { return work_ + "/session-" + std::to_string(id); }

// Writes the version file and the archive into the folder. The items must be expanded ids, because
// any id but the database's is looked up as an area and used without a null check. It runs without
// lock_; cancel may be null and is tested before each item and each file.
BKP_ErrCode Sim_Backup::make_backup(const std::vector<std::string>& items, const std::string& folder,
                                    const std::atomic<bool>* cancel) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string list;
  for (auto& i : items) list += (list.empty() ? "" : ",") + i;
  {
    std::ofstream ver(folder + "/" + kVersionFile, std::ios::binary | std::ios::trunc);
    // version_items reads this text back, so the first line and the "Items=" line must keep their
    // form.
    ver << "Velm backup\nVersion=" << model_->software_version() << "\nItems=" << list << "\n";
    if (!ver) return BKP_CANNOT_CREATE_FILE;
  }
  std::ofstream out(folder + "/" + kArchiveFile, std::ios::binary | std::ios::trunc);
  if (!out) return BKP_CANNOT_CREATE_FILE;
  out.write(kMagic, 9);
  for (auto& item : items) {
    if (cancel && cancel->load()) return BKP_OPERATION_CANCELED;
    if (item == kItemDatabase) {
      const std::string copy = folder + "/state.copy";
      // The archive takes a copy made by SQLite, because the live file could change while its
      // bytes are being read.
      if (!copy_database(state_path_, copy) || !write_entry(out, 'f', "db/state.sqlite", copy))
        return BKP_BACKUP_CREATION_ERROR;
      fs::remove(copy, ec);
    } else {
      const fs::path root = files_->root();
      const fs::path area = root / area_item(item)->folder;
      // An area whose folder does not exist adds nothing to the archive and is no error.
      if (!fs::exists(area, ec)) continue;
      for (auto it = fs::recursive_directory_iterator(area, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (cancel && cancel->load()) return BKP_OPERATION_CANCELED;
        // The link itself is examined, not its target. A symbolic link is thus neither directory
        // nor regular file and is left out.
        const auto st = it->symlink_status();
        const std::string name = it->path().filename().string();
        const std::string rel = "files/" + fs::relative(it->path(), root).generic_string();
        // A path that safe_relative refuses must stay out, because read_index would later reject
        // the whole archive for it.
        if (name.rfind(Sim_Files::kPartPrefix, 0) == 0 || !safe_relative(rel)) continue;
        if (fs::is_directory(st)) {
          if (!write_entry(out, 'd', rel, "")) return BKP_BACKUP_CREATION_ERROR;
        } else if (fs::is_regular_file(st)) {
          if (!write_entry(out, 'f', rel, it->path().string())) return BKP_BACKUP_CREATION_ERROR;
        }
      }
      // An error while walking the tree ends the loop quietly, so it is tested here; otherwise an
      // incomplete backup would pass for a good one.
      if (ec) return BKP_BACKUP_CREATION_ERROR;
    }
  }
  out.flush();
  // Earlier write errors stay recorded in the stream, so this one test covers them too.
  return out ? BKP_RESULT_SUCCESS : BKP_CANNOT_WRITE_FILE;
}

// Checks the version file and the structure of the whole archive before it changes anything. The
// database is then restored first and the file areas after it; a failure on the way leaves what
// was already restored in place.
BKP_ErrCode Sim_Backup::apply_restore(const std::vector<std::string>& items, const std::string& folder) {
  std::ifstream ver_in(folder + "/" + kVersionFile, std::ios::binary);
  std::string ver((std::istreambuf_iterator<char>(ver_in)), {});
  const std::vector<std::string> held = version_items(ver);
  for (auto& i : items)
    if (std::find(held.begin(), held.end(), i) == held.end()) return BKP_INVALID_PARAMETER;
  const std::string archive = folder + "/" + kArchiveFile;
  std::vector<BackupEntry> index;
  if (!read_index(archive, index)) return BKP_CANNOT_READ_FILE;  // nothing changed yet
  const bool want_db = std::find(items.begin(), items.end(), kItemDatabase) != items.end();
  std::error_code ec;
  if (want_db) {
    const BackupEntry* db = nullptr;
    for (auto& e : index)
      if (e.kind == 'f' && e.path == "db/state.sqlite") db = &e;
    // The entry is extracted to a file and then copied in through SQLite, because the live
    // database has open connections and its file cannot simply be replaced.
    const std::string copy = folder + "/state.restore";
    if (!db || !extract(archive, *db, copy)) return BKP_CANNOT_READ_FILE;
    if (!copy_database(copy, state_path_)) return BKP_CANNOT_WRITE_FILE;
    fs::remove(copy, ec);
  }
  const fs::path root = files_->root();
  for (auto& item : items) {
    const Area_Item* area = area_item(item);
    if (!area) continue;
    // The closing slash keeps the folder "Streamer" from matching a longer name such as
    // "Streamer2".
    const std::string prefix = "files/" + std::string(area->folder) + "/";
    // The area is emptied first, so files created since the backup disappear.
    for (auto& entry : fs::directory_iterator(root / area->folder, ec)) fs::remove_all(entry.path(), ec);
    for (auto& e : index) {
      if (e.path.rfind(prefix, 0) != 0) continue;
      // Drops the 6 characters of "files/": "files/Streamer/a" is written to "Streamer/a" under
      // the root.
      const fs::path target = root / e.path.substr(6);
      if (e.kind == 'd') {
        fs::create_directories(target, ec);
      } else {
        // The archive need not hold an entry for every parent folder, so missing ones are created.
        fs::create_directories(target.parent_path(), ec);
        if (!extract(archive, e, target.string())) return BKP_CANNOT_WRITE_FILE;
      }
    }
  }
  return BKP_RESULT_SUCCESS;
}

void Sim_Backup::items(XItemList* out) {
  // The group entry precedes the areas it stands for; a request may name either, as expand_items
  // resolves both.
  std::vector<Item_Out> items{{kItemDatabase, item_name(kItemDatabase), {}},
                              {kItemFiles, item_name(kItemFiles), {{"GroupPrefix", "Files"}}}};
  for (auto& a : kAreaItems) items.push_back({a.id, a.name, {}});
  fill_items(items, out);
  out->result_ = BKP_RESULT_SUCCESS;
}

// Opens the session and returns at once while the worker builds the files. The client then polls
// ready(), fetches both files with portion() and closes with end_backup().
void Sim_Backup::start_backup(const XItemList& in, XItemList* out) {
  std::vector<std::string> ids = item_ids(in.menu_.val, in.menu_.len);
  if (!known_items(ids)) {
    out->result_ = BKP_INVALID_PARAMETER;
    return;
  }
  auto s = std::make_unique<Session>();
  {
    std::lock_guard<std::mutex> g(lock_);
    // A restore session blocks a new backup as well: one session of either kind may exist at a
    // time.
    if (!sessions_.empty()) {
      out->result_ = BKP_MULTIPLE_BACKUP;
      return;
    }
    s->id = ++next_session_;
    s->items = ids;
    s->folder = session_folder(s->id);
    s->archive_name = archive_name_;
    out->sessionHandle_ = s->id;
    sessions_[s->id] = std::move(s);
  }
  const std::int32_t id = out->sessionHandle_;
  std::string archive_name;
  {
    std::lock_guard<std::mutex> g(lock_);
    archive_name = archive_name_;
  }
  // The job captures the id rather than a pointer, because end_backup may destroy the session
  // while the files are being built.
  post([this, id, ids] {
    BKP_ErrCode rc = make_backup(ids, session_folder(id), nullptr);
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = sessions_.find(id);
      // Whatever went wrong, the client sees a single creation error.
      if (it != sessions_.end()) it->second->state = rc == BKP_RESULT_SUCCESS ? BKP_RESULT_SUCCESS : BKP_BACKUP_CREATION_ERROR;
      else {
        // Ended while the files were being prepared: nothing is left of it.
        std::error_code ec;
        fs::remove_all(session_folder(id), ec);
        return;
      }
    }
    // Called after lock_ is released, so the callback may use the daemon.
    if (files_ready_) files_ready_();
  });
  fill_items(named_files(archive_name), out);
  out->result_ = BKP_RESULT_SUCCESS;
}

// Gives the "not ready" code while the worker is busy and the outcome afterwards. The handle of a
// restore session is refused.
BKP_ErrCode Sim_Backup::ready(std::int32_t session) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(session);
  if (it == sessions_.end() || it->second->restore) return BKP_INVALID_SESSION_HANDLE;
  return it->second->state;
}

// Returns the next piece of a file, continuing where the last call for it stopped. A file of
// 300000 bytes goes out as 131072, 131072 and 37856 bytes, with bytesLeft_ at 168928, 37856 and 0;
// a further call gives an empty portion. lock_ is held throughout, so the session cannot end
// during the read.
void Sim_Backup::portion(const XFileName& in, XBackupPortion* out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(in.sessionHandle_);
  if (it == sessions_.end() || it->second->restore) {
    out->result_ = BKP_INVALID_SESSION_HANDLE;
    return;
  }
  Session& s = *it->second;
  if (s.state != BKP_RESULT_SUCCESS) {
    out->result_ = s.state;
    return;
  }
  // The name comes in the workstation's code page.
  const std::string name = s.file_of(ansi_to_utf8(text(in.fileName_)));
  if (name.empty()) {
    out->result_ = BKP_CANNOT_OPEN_FILE;
    return;
  }
  const std::string path = s.folder + "/" + name;
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  std::ifstream f(path, std::ios::binary);
  if (ec || !f) {
    out->result_ = BKP_CANNOT_OPEN_FILE;
    return;
  }
  std::uint64_t& offset = s.offsets[name];
  // The inner min keeps the subtraction from wrapping below zero if the file is now shorter than
  // the offset.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - std::min(offset, size), kPortion));
  if (n) {
    out->portion.val = static_cast<unsigned char*>(XRPC_Alloc(n));
    f.seekg(static_cast<std::streamoff>(offset));
    if (!f.read(reinterpret_cast<char*>(out->portion.val), static_cast<std::streamsize>(n))) {
      out->result_ = BKP_CANNOT_READ_FILE;
      return;
    }
    out->portion.len = static_cast<xrpc_uint32_t>(n);
  }
  // Advanced after a successful read only, so a call that failed can be repeated for the same
  // bytes.
  offset += n;
  out->bytesLeft_ = static_cast<xrpc_int64_t>(size - std::min(offset, size));
  out->result_ = BKP_RESULT_SUCCESS;
}

// Takes the session out under lock_ and deletes its folder after releasing it, so slow file work
// does not hold up other calls.
BKP_ErrCode Sim_Backup::end_backup(std::int32_t session) {
  std::unique_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sessions_.find(session);
    if (it == sessions_.end() || it->second->restore) return BKP_INVALID_SESSION_HANDLE;
    // Ending a session whose files are still being prepared drops it too; the preparation
    // finds it gone and removes what it made.
    s = std::move(it->second);
    sessions_.erase(it);
  }
  std::error_code ec;
  fs::remove_all(s->folder, ec);
  return BKP_RESULT_SUCCESS;
}

// Opens a session that receives files. Nothing has to be prepared, so its state is success at once
// and the client may send portions straight away.
void Sim_Backup::start_restore(const XItemList& in, XItemList* out) {
  std::vector<std::string> ids = item_ids(in.menu_.val, in.menu_.len);
  if (!known_items(ids)) {
    out->result_ = BKP_INVALID_PARAMETER;
    return;
  }
  std::lock_guard<std::mutex> g(lock_);
  if (!sessions_.empty()) {
    out->result_ = BKP_MULTIPLE_BACKUP;
    return;
  }
  auto s = std::make_unique<Session>();
  s->id = ++next_session_;
  s->restore = true;
  s->items = ids;
  s->folder = session_folder(s->id);
  s->state = BKP_RESULT_SUCCESS;
  s->archive_name = archive_name_;
  std::error_code ec;
  // Created now because store_portion opens files inside this folder and does not create it.
  fs::create_directories(s->folder, ec);
  out->sessionHandle_ = s->id;
  sessions_[s->id] = std::move(s);
  fill_items(named_files(archive_name_), out);
  out->result_ = BKP_RESULT_SUCCESS;
}

BKP_ErrCode Sim_Backup::store_portion(const XRestorePortion& in) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(in.sessionHandle_);
  if (it == sessions_.end() || !it->second->restore) return BKP_INVALID_SESSION_HANDLE;
  const std::string name = it->second->file_of(ansi_to_utf8(text(in.fileName_)));
  if (name.empty()) return BKP_INVALID_PARAMETER;
  // Portions are appended and carry no position, so the client must send those of one file in
  // order and each of them once.
  std::ofstream f(it->second->folder + "/" + name, std::ios::binary | std::ios::app);
  if (!f) return BKP_CANNOT_CREATE_FILE;
  f.write(reinterpret_cast<const char*>(in.portion.val), in.portion.len);
  return f.flush() ? BKP_RESULT_SUCCESS : BKP_CANNOT_WRITE_FILE;
}

// Applies the received files on the calling thread, so the result reaches the client directly. The
// session is removed first: the handle works once, and the files are deleted even when the restore
// fails.
BKP_ErrCode Sim_Backup::end_restore(std::int32_t session) {
  std::unique_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sessions_.find(session);
    if (it == sessions_.end() || !it->second->restore) return BKP_INVALID_SESSION_HANDLE;
    s = std::move(it->second);
    sessions_.erase(it);
  }
  BKP_ErrCode rc = apply_restore(s->items, s->folder);
  std::error_code ec;
  fs::remove_all(s->folder, ec);
  return rc;
}

// ---- FTP and the task queue ----------------------------------------------------------------------

std::int32_t Sim_Backup::add_task(const std::string& description) {
  std::lock_guard<std::mutex> g(lock_);
  auto t = std::make_unique<Task>();
  t->id = ++next_task_;
  t->description = description;
  t->text = kTaskWaiting;
  // The time at which the task was queued, not when its work began.
  t->start = static_cast<std::int32_t>(std::time(nullptr));
  tasks_.push_back(std::move(t));
  return next_task_;
}

// A cancelled task keeps its "Cancelling" text; progress messages no longer replace it.
void Sim_Backup::task_step(std::int32_t id, const std::string& text_) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& t : tasks_)
    if (t->id == id && !t->cancel) t->text = text_;
}

// Destroys the task, so the job that calls this must not use its pointer afterwards.
void Sim_Backup::drop_task(std::int32_t id) {
  std::lock_guard<std::mutex> g(lock_);
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [id](const auto& t) { return t->id == id; }), tasks_.end());
}

// Reads the stored list anew at each call, so changed accounts apply to the next request. False
// when the id is not in it.
bool Sim_Backup::find_account(std::int32_t id, Account& out) {
  IPC_BackupDaemon::XFTPAccountList l{};
  ftp_accounts(&l);
  bool found = false;
  for (xrpc_uint32_t i = 0; i < l.accounts_.len; ++i) {
    const XFTPAccount& a = l.accounts_.val[i];
    if (a.id_ != id) continue;
    // The account's address is host[:port]/path; the protocol field names the scheme.
    std::string url = text(a.url_);
    if (url.find("://") == std::string::npos)
      url = (a.protocol_ == BD_PROT_FTPS ? "ftps://" : a.protocol_ == BD_PROT_SFTP ? "sftp://" : "ftp://") + url;
    // Copies the texts into strings of its own, because the decoded list is freed before the
    // function returns.
    out = Account{a.id_, ansi_to_utf8(text(a.username_)), ansi_to_utf8(text(a.password_)), ansi_to_utf8(url),
                  a.passive_mode_ != 0};
    found = true;
  }
  XFTPAccountList_Free(&l);
  return found;
}

namespace {

// The account's URL with the directory and file appended; only ftp:// and ftps:// are used.
// A path with every byte that a URL path does not carry as itself percent-encoded ("/" kept).
std::string url_path(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned, which isalnum and the table index below both require for values
  // from 0x80 up.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
      out += static_cast<char>(c);
    } else {
      // A space becomes %20, a percent sign %25, and the two bytes of U+00E9 become %C3%A9.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool ftp_url(const std::string& base, const std::string& dir, const std::string& file, std::string& out) {
  if (base.rfind("ftp://", 0) != 0 && base.rfind("ftps://", 0) != 0 && base.rfind("sftp://", 0) != 0) return false;
  std::string d = dir;
  while (!d.empty() && d.front() == '/') d.erase(0, 1);
  while (!d.empty() && d.back() == '/') d.pop_back();
  if (!d.empty() && !safe_relative(d)) return false;
  out = base + (base.back() == '/' ? "" : "/") + url_path(d.empty() ? file : d + "/" + file);
  return true;
}

// Sets what uploads, downloads and listings have in common. cancel may be null; otherwise it must
// outlive the transfer, because libcurl keeps the pointer.
void curl_common(CURL* c, const std::string& url, const std::string& user, const std::string& password, bool passive,
                 const std::atomic<bool>* cancel) {
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,sftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not work well in a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  // Together with the next option, ends a transfer that stays below 1 byte per second for 30
  // seconds. A slow but moving one has no total time limit.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  // Active mode: the server connects back, and "-" lets libcurl choose the local address.
  if (!passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
  // libcurl calls the progress function only when this is 0; without it a cancel would go
  // unnoticed.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
}

bool ftp_put(const std::string& url, const std::string& user, const std::string& password, bool passive,
             const std::string& file, const std::atomic<bool>* cancel) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  Curl_Call call;
  curl_common(call.c, url, user, password, passive, cancel);
  curl_easy_setopt(call.c, CURLOPT_UPLOAD, 1L);
  // Lets an upload go into a directory that does not exist yet, such as the time-stamped one of a
  // new backup.
  curl_easy_setopt(call.c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
  curl_easy_setopt(call.c, CURLOPT_READFUNCTION, &from_file);
  curl_easy_setopt(call.c, CURLOPT_READDATA, f);
  bool ok = curl_easy_perform(call.c) == CURLE_OK;
  std::fclose(f);
  return ok;
}

// Downloads into a local file, replacing its contents. A failed transfer can leave a partial file,
// which the callers remove.
bool ftp_get(const std::string& url, const std::string& user, const std::string& password, bool passive,
             const std::string& file, const std::atomic<bool>* cancel) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  Curl_Call call;
  curl_common(call.c, url, user, password, passive, cancel);
  curl_easy_setopt(call.c, CURLOPT_WRITEFUNCTION, &to_file);
  curl_easy_setopt(call.c, CURLOPT_WRITEDATA, f);
  bool ok = curl_easy_perform(call.c) == CURLE_OK;
  // Closing writes out buffered data, so its failure counts as well; it stands first so that the
  // file is closed in either case.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

// Checks the request on the calling thread and queues the transfer. Success therefore means that
// the task was accepted; its outcome goes to the log. A non-empty what replaces the usual
// description, as the schedules do.
BKP_ErrCode Sim_Backup::ftp_task(const XItemListFTP& in, bool restore, const std::string& what) {
  std::vector<std::string> ids = item_ids(in.menu_.val, in.menu_.len);
  if (!known_items(ids)) return BKP_INVALID_PARAMETER;
  Account acc;
  if (!find_account(in.ftpAccountID_, acc)) return BKP_WRONG_FTP_ACC_ID;
  std::string dir = ansi_to_utf8(text(in.ftpDir_));
  // True for an empty directory and for one made of slashes alone.
  if (!restore && dir.find_first_not_of('/') == std::string::npos) {
    // A backup without a directory goes into a folder of its own, named as the workstation names
    // its backups, so that a restore finds it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The highest byte is printed first, as in the usual dotted form.
    const std::uint32_t a = model_->address();
    dir = "VELMBKP-" + std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
          std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF) + "-" + stamp;
  }
  std::string probe;
  // Builds a URL that is not used further, so that a bad directory is reported to the caller now
  // and not later by the worker.
  if (!ftp_url(acc.url, dir, kVersionFile, probe)) return BKP_INVALID_PARAMETER;
  const std::string description = what.empty() ? (restore ? "Restore from FTP " : "Backup to FTP ") + dir : what;
  // Added before the job is posted, because the job looks its task up by id and gives up when it
  // finds none.
  const std::int32_t task = add_task(description);
  post([this, task, ids, acc, dir, restore, description] {
    // The queue holds the tasks waiting or running: a task leaves it when it ends, a task
    // cancelled while it waited when its turn comes.
    Task* t = nullptr;
    bool cancelled = false;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (auto& x : tasks_)
        if (x->id == task) t = x.get();
      if (!t) return;
      cancelled = t->state == BD_TASK_STATE_CANCELED;
      if (!cancelled) {
        t->state = BD_TASK_STATE_PROCESSING;
        t->text = restore ? "Downloading the backup from FTP" : "Preparing the backup";
      }
    }
    if (cancelled) {
      drop_task(task);
      return;
    }
    const std::string folder = work_ + "/ftp-" + std::to_string(task);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // t is used without lock_ from here on: this job alone drops the task, so the pointer holds
    // until then.
    BKP_ErrCode rc = restore ? BKP_RESULT_SUCCESS : make_backup(ids, folder, &t->cancel);
    if (!restore && rc == BKP_RESULT_SUCCESS) task_step(task, "Uploading the backup to FTP");
    for (const char* f : {kVersionFile, kArchiveFile}) {
      std::string url;
      // Stops after a failed preparation or a failed first file, keeping the first error as the
      // result.
      if (rc != BKP_RESULT_SUCCESS) break;
      const std::string local = folder + "/" + f;
      const bool ok = ftp_url(acc.url, dir, f, url) &&
                      (restore ? ftp_get(url, acc.user, acc.password, acc.passive, local, &t->cancel)
                               : ftp_put(url, acc.user, acc.password, acc.passive, local, &t->cancel));
      // An aborted transfer looks like any other failure, so the cancel flag decides which code is
      // reported.
      if (!ok)
        rc = t->cancel ? BKP_OPERATION_CANCELED : restore ? BKP_CANNOT_DOWNLOAD_FILE_FROM_FTP : BKP_CANNOT_WRITE_FILE;
    }
    // The last point at which a cancel has effect; apply_restore takes no flag and runs to its
    // end.
    if (restore && rc == BKP_RESULT_SUCCESS && !t->cancel) {
      task_step(task, "Restoring");
      rc = apply_restore(ids, folder);
    }
    fs::remove_all(folder, ec);
    // Ended, whatever the outcome: out of the queue before the log tells of it.
    drop_task(task);
    // Copied under lock_ and called outside it, since set_logger may replace the function at any
    // time.
    std::function<void(std::int32_t, const std::string&)> log;
    {
      std::lock_guard<std::mutex> g(lock_);
      log = log_;
    }
    if (log)
      log(rc == BKP_RESULT_SUCCESS ? 6 : 3,
          std::string(restore ? "Restore" : "Backup") + (rc == BKP_RESULT_SUCCESS ? " completed: " : " failed: ") +
              description);
  });
  return BKP_RESULT_SUCCESS;
}

BKP_ErrCode Sim_Backup::backup_to_ftp(const XItemListFTP& in) { return ftp_task(in, false); }

BKP_ErrCode Sim_Backup::restore_from_ftp(const XItemListFTP& in) { return ftp_task(in, true); }

// Takes a snapshot under lock_, in the order the tasks were added, with copies of the texts so
// that the reply does not depend on tasks that end later.
void Sim_Backup::queue(XTaskStatusList* out) {
  std::lock_guard<std::mutex> g(lock_);
  out->statuses_.len = static_cast<xrpc_uint32_t>(tasks_.size());
  out->statuses_.val =
      tasks_.empty() ? nullptr : sim_alloc_array<XTaskStatus>(tasks_.size());
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    XTaskStatus& s = out->statuses_.val[i];
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.id_ = tasks_[i]->id;
    s.description_ = XRPC_Strdup(tasks_[i]->description.c_str());
    s.state_ = tasks_[i]->state;
    s.statusText_ = XRPC_Strdup(tasks_[i]->text.c_str());
    s.startTime_ = tasks_[i]->start;
  }
}

// A waiting task is marked cancelled but stays listed until the worker reaches it and drops it. A
// running one gets the flag and stops at its next check. An unknown id has no effect.
void Sim_Backup::cancel(std::int32_t task) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& t : tasks_) {
    if (t->id != task) continue;
    t->cancel = true;
    if (t->state == BD_TASK_STATE_READY_TO_START) {
      t->state = BD_TASK_STATE_CANCELED;
      t->text = "Cancelled";
    } else if (t->state == BD_TASK_STATE_PROCESSING) {
      t->text = "Cancelling";
    }
  }
}

// Without a stored file *out is left untouched, so the caller passes an empty list. No lock is
// taken: set_ftp_accounts replaces the file by a rename, and a reader gets either the old or the
// new list whole.
void Sim_Backup::ftp_accounts(XFTPAccountList* out) {
  std::ifstream f(accounts_path_, std::ios::binary);
  if (!f) return;
  std::string blob((std::istreambuf_iterator<char>(f)), {});
  if (!blob.empty()) sim_xdr_decode(&xdr_XFTPAccountList, blob, out);
}

void Sim_Backup::set_ftp_accounts(XFTPAccountList* in) {
  // The list replaces the stored one as a whole, passwords included.
  const std::string blob = sim_xdr_encode(&xdr_XFTPAccountList, in);
  const std::string temp = accounts_path_ + ".new";
  // The file holds passwords, so only its owner may read it. The mode given here applies to a
  // newly created file; the fchmod below covers one left from before. O_NOFOLLOW refuses a
  // symbolic link of that name.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw_internal_error("velmsim", "cannot store the FTP accounts");
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, blob.data(), blob.size()) == static_cast<ssize_t>(blob.size());
  // The data must be on disk before the rename, or a crash could leave the final name with
  // incomplete contents. The call stands first so that it runs even after a short write.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), accounts_path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    // The rename has not taken place, so the former list is still in force.
    throw_internal_error("velmsim", "cannot store the FTP accounts");
  }
}

void Sim_Backup::schedules(XBackupScheduleList* out) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM backup_schedules WHERE id = 1", -1, &st.s, nullptr) != SQLITE_OK)
    throw_internal_error("velmsim", sqlite3_errmsg(db_));
  // No row means that no schedules were ever stored; *out then stays as the caller passed it.
  if (sqlite3_step(st.s) != SQLITE_ROW) return;
  const void* p = sqlite3_column_blob(st.s, 0);
  std::string blob(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0)));
  if (!blob.empty()) sim_xdr_decode(&xdr_XBackupScheduleList, blob, out);
}

// Stores the list as a single blob in row 1, so each call replaces all earlier schedules. db_ is
// used under lock_, while the encoding is done before taking it.
void Sim_Backup::set_schedules(XBackupScheduleList* in) {
  const std::string blob = sim_xdr_encode(&xdr_XBackupScheduleList, in);
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO backup_schedules (id, value) VALUES (1, ?)", -1, &st.s,
                         nullptr) != SQLITE_OK)
    throw_internal_error("velmsim", sqlite3_errmsg(db_));
  sqlite3_bind_blob(st.s, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) throw_internal_error("velmsim", sqlite3_errmsg(db_));
}

// Tells which items a backup holds, judged by its version file. A file sent by the client takes
// precedence; otherwise it is fetched from the FTP account while the caller waits.
void Sim_Backup::restore_items(const XSavedItemsRequest& in, XItemList* out) {
  std::string ver;
  if (in.client_ver_file.len) {
    ver.assign(reinterpret_cast<const char*>(in.client_ver_file.val), in.client_ver_file.len);
  } else {
    Account acc;
    std::string url;
    if (!find_account(in.ftpAccountID_, acc)) {
      out->result_ = BKP_WRONG_FTP_ACC_ID;
      return;
    }
    // Calls may overlap, so each download gets a file name of its own.
    static std::atomic<std::uint32_t> counter{0};
    const std::string file = work_ + "/ver-" + std::to_string(++counter);
    if (!ftp_url(acc.url, ansi_to_utf8(text(in.ftpDir_)), kVersionFile, url) ||
        !ftp_get(url, acc.user, acc.password, acc.passive, file, nullptr)) {
      std::remove(file.c_str());
      out->result_ = BKP_CANNOT_DOWNLOAD_FILE_FROM_FTP;
      return;
    }
    std::ifstream f(file, std::ios::binary);
    ver.assign((std::istreambuf_iterator<char>(f)), {});
    std::remove(file.c_str());
  }
  std::vector<std::string> ids = version_items(ver);
  // Covers both a text that is no version file and one naming an unknown item.
  if (ids.empty()) {
    out->result_ = BKP_INVALID_PARAMETER;
    return;
  }
  fill_items(named(ids), out);
  out->result_ = BKP_RESULT_SUCCESS;
}

void Sim_Backup::ftp_dir_list(const XFTPDirListCmd& in, XFTPDirListRes* out) {
  Account acc;
  if (!find_account(in.ftpAccId_, acc)) {
    out->result_ = BKP_WRONG_FTP_ACC_ID;
    return;
  }
  std::string url;
  // The empty file name makes the URL end in a slash, which libcurl takes as a request to list the
  // directory.
  if (!ftp_url(acc.url, ansi_to_utf8(text(in.dir_)), "", url)) {
    out->result_ = BKP_INVALID_PARAMETER;
    return;
  }
  std::string listing;
  Curl_Call call;
  curl_common(call.c, url, acc.user, acc.password, acc.passive, nullptr);
  curl_easy_setopt(call.c, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(call.c, CURLOPT_WRITEFUNCTION, &to_string);
  curl_easy_setopt(call.c, CURLOPT_WRITEDATA, &listing);
  if (curl_easy_perform(call.c) != CURLE_OK) {
    out->result_ = BKP_CANNOT_DOWNLOAD_FILE_FROM_FTP;
    return;
  }
  std::vector<std::string> names;
  std::size_t i = 0;
  // Splits the listing into lines ended by LF or CR LF: "a\r\nb" gives "a" and "b". Empty lines
  // and the entries "." and ".." are left out.
  while (i < listing.size()) {
    std::size_t j = listing.find('\n', i);
    if (j == std::string::npos) j = listing.size();
    std::string n = listing.substr(i, j - i);
    if (!n.empty() && n.back() == '\r') n.pop_back();
    if (!n.empty() && n != "." && n != "..") names.push_back(n);
    i = j + 1;
  }
  out->dirList_.len = static_cast<xrpc_uint32_t>(names.size());
  out->dirList_.val = names.empty() ? nullptr : sim_alloc_array<XFTPDirItem>(names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    out->dirList_.val[k].name_ = XRPC_Strdup(utf8_to_ansi(names[k]).c_str());
  out->result_ = BKP_RESULT_SUCCESS;
}

// Null when the current call has no model or its model has no backup daemon.
Sim_Backup* sim_current_backup() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

// ---- servant ------------------------------------------------------------------------------------

namespace {

// Turns a missing daemon into an error for the caller, so the servant's methods can use the result
// without a check.
Sim_Backup* daemon() {
  Sim_Backup* b = sim_current_backup();
  if (!b) throw_internal_error("velmsim", "no backup daemon serves this call");
  return b;
}

// Holds no state: the daemon is looked up at each call, so the same class serves whichever model
// the call belongs to.
class Backup_Servant : public BackupDaemon_servant {
 public:
  void GetBackupItems(XItemList* r) override { daemon()->items(r); }
  void GetQueueStatus(XTaskStatusList* r) override { daemon()->queue(r); }
  void StartBackupToClient(XItemList* a, XItemList* r) override { daemon()->start_backup(*a, r); }
  BKP_ErrCode ReadyToTransfer(xrpc_int32_t h) override { return daemon()->ready(h); }
  void GetFilePortionFromVelm(XFileName* a, XBackupPortion* r) override { daemon()->portion(*a, r); }
  BKP_ErrCode EndBackupToClient(xrpc_int32_t h) override { return daemon()->end_backup(h); }
  void StartRestoreFromClient(XItemList* a, XItemList* r) override { daemon()->start_restore(*a, r); }
  BKP_ErrCode SendFilePortionToVelm(XRestorePortion* a) override { return daemon()->store_portion(*a); }
  BKP_ErrCode EndRestoreFromClient(xrpc_int32_t h) override { return daemon()->end_restore(h); }
  BKP_ErrCode BackupToFTP(XItemListFTP* a) override { return daemon()->backup_to_ftp(*a); }
  BKP_ErrCode RestoreFromFTP(XItemListFTP* a) override { return daemon()->restore_from_ftp(*a); }
  void GetFTPAccounts(XFTPAccountList* r) override {
    daemon()->ftp_accounts(r);
  }
  void SetFTPAccounts(XFTPAccountList* a) override { daemon()->set_ftp_accounts(a); }
  void GetBackupSchedules(XBackupScheduleList* r) override { daemon()->schedules(r); }
  void SetBackupSchedules(XBackupScheduleList* a) override { daemon()->set_schedules(a); }
  void GetRestoreItems(XSavedItemsRequest* a, XItemList* r) override { daemon()->restore_items(*a, r); }
  void GetFTPDirList(XFTPDirListCmd* a, XFTPDirListRes* r) override { daemon()->ftp_dir_list(*a, r); }
  void RequestCancel(xrpc_int32_t t) override { daemon()->cancel(t); }
  // The object deletes itself, so it must have been created with new, as make_backup_servant does.
  void release() override { delete this; }
};

XRPC_Interface* make_backup_servant(XRPC_Server_Context*) { return new Backup_Servant; }

}  // namespace

// Starts from the default factories and replaces the one for the daemon, leaving the rest as they
// are.
BackupDaemon_Module_factories sim_backup_factories() {
  BackupDaemon_Module_factories f = BackupDaemon_Module_default_factories();
  f.BackupDaemon = &make_backup_servant;
  return f;
}

// Queues a backup for each schedule due in the minute of now and returns how many were accepted.
// The worker calls it once per new minute; it must run without lock_, which schedules() and
// ftp_task take.
int Sim_Backup::run_due_schedules(std::time_t now) {
  XBackupScheduleList list{};
  schedules(&list);
  std::tm local{};
  localtime_r(&now, &local);
  int started = 0;
  for (xrpc_uint32_t i = 0; i < list.schedules_.len; ++i) {
    const XBackupSchedule& x = list.schedules_.val[i];
    if (x.timeHour_ != local.tm_hour || x.timeMin_ != local.tm_min) continue;
    bool due = false;
    switch (x.frequency_) {
      case DAILY: due = true; break;
      // tm_wday counts from Sunday as 0, so the remainder lets both 0 and 7 stand for Sunday.
      case WEEKLY: due = x.makeon_ % 7 == local.tm_wday; break;
      // A schedule for day 31 is due only in months that have one.
      case MONTHLY: due = x.makeon_ == local.tm_mday; break;
      case ONCE: {
        // The day is the local wall time written as seconds since 1970.
        const std::time_t day = x.makeon_;
        std::tm d{};
        // Read back without a time zone shift, which is why the result can be compared with the
        // local date.
        gmtime_r(&day, &d);
        due = d.tm_year == local.tm_year && d.tm_mon == local.tm_mon && d.tm_mday == local.tm_mday;
        break;
      }
      default: break;
    }
    if (!due) continue;
    std::string dir = text(x.ftpDirectory_);
    if (x.backupNameType_ == DB_BACKUP_NAME_AUTO_TIMESTAMP) {
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
      // Adds a slash only where one is needed: "daily" and "daily/" both lead to a time-stamped
      // folder inside "daily", and an empty directory to the stamp alone.
      dir += (dir.empty() || dir.back() == '/' ? "" : "/") + std::string(stamp);
    }
    XItemListFTP in{};
    // The items are borrowed from the decoded list, not copied. ftp_task makes its own copies
    // before it returns, so the queued job does not depend on them.
    in.menu_.len = x.menu_.len;
    in.menu_.val = x.menu_.val;
    in.ftpAccountID_ = x.ftpAccountId_;
    // Still in the workstation's code page, because ftp_task does the conversion to UTF-8;
    // converting here too would garble it.
    in.ftpDir_ = const_cast<char*>(dir.c_str());
    const std::string desc = ansi_to_utf8(text(x.description_));
    const std::string what =
        "Scheduled backup to FTP " + ansi_to_utf8(dir) + (desc.empty() ? "" : " (" + desc + ")");
    const BKP_ErrCode rc = ftp_task(in, false, what);
    if (rc == BKP_RESULT_SUCCESS) {
      ++started;
      continue;
    }
    // A schedule has no caller waiting for a result, so a refused start is reported through the
    // log.
    std::function<void(std::int32_t, const std::string&)> log;
    {
      std::lock_guard<std::mutex> g(lock_);
      log = log_;
    }
    if (log) log(3, what + " not started: error " + std::to_string(static_cast<int>(rc)));
  }
  // Freed after the loop, because x and the request's item list point into it.
  XDR_Free(&list, xdr_XBackupScheduleList);
  return started;
}
