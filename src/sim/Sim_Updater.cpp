/*
 * Answers the update agent, image update, storage card and system type calls of a simulated
 * system, and downloads firmware files for it on a worker thread. The servants hold no state of
 * their own: nearly all find the Sim_Updater of the model serving the call through a registry and
 * work on that. Versions, counters and the card's state are stored as text under one kind in
 * Sim_Objects, with its lock held around each read-change-write. The image being received lives in
 * memory under a separate upload lock, and must go through SendImageBegin, Open, Write and Close
 * in that order. Download progress goes to the system store as one record.
 */
#include "sim/Sim_Updater.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "esl/ESL_String.h"
#include "sim/Sim_Model.h"
#include "IPC_VelmGroups_Types.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Packages.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_System_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace fs = std::filesystem;

namespace {

// Built on first use, so it does not depend on the order in which static objects of other sources
// are set up.
Sim_Model_Registry<Sim_Updater>& registry() {
  static Sim_Model_Registry<Sim_Updater> r;
  return r;
}

constexpr const char* kKind = "update";

// Throws instead of returning null, so the servants use the result unchecked.
Sim_Updater* store() {
  Sim_Model* m = sim_current_model();
  Sim_Updater* s = m ? registry().find(m) : nullptr;
  if (!s) throw_internal_error("velmsim", "no update service serves this call");
  return s;
}

// Numbers are kept as decimal text. Only a missing key gives `dflt`; text that is not a number
// makes std::stoul throw. The callers hold the objects' lock.
std::uint32_t get_u32(Sim_Objects& o, const char* key, std::uint32_t dflt) {
  std::string v;
  return o.get(kKind, key, &v) ? std::uint32_t(std::stoul(v)) : dflt;
}

// The lock covers both the read and the write; otherwise two calls at once could read the same
// count and one would be lost. The first call stores "1".
void bump(Sim_Objects& o, const char* key) {
  std::lock_guard<std::mutex> g(o.lock());
  o.put(kKind, key, std::to_string(get_u32(o, key, 0) + 1));
}

class Agent_Servant : public IPC_UpdateAgent::UpdateAgentServer_servant {
 public:
  void UpdateUI_Ready() override {
    bump(store()->objects(), "ui_ready");
    // Runs after bump has released the objects' lock.
    sim_fwupdate_ui_ready();
  }
};

class Wren_System_Servant : public IPC_UpdateWren::ISystem_servant {
 public:
  void GetVersion(IPC_UpdateWren::t_ver_id which, IPC_UpdateWren::t_version* r) override {
    Sim_Updater* s = store();
    std::string v;
    {
      std::lock_guard<std::mutex> g(s->objects().lock());
      const char* key = which == IPC_UpdateWren::BACKUP_IMAGE ? "backup_version" : "current_version";
      // A version that was never stored reads as a built-in default. Rollback falls back to the
      // same two texts, and they must stay equal, or the first rollback would swap in a version
      // that was never reported here.
      if (!s->objects().get(kKind, key, &v)) v = which == IPC_UpdateWren::BACKUP_IMAGE ? "14.0.5" : "14.0.6";
    }
    r->appName = XRPC_Strdup("UPDWren");
    r->fileName = XRPC_Strdup(which == IPC_UpdateWren::BACKUP_IMAGE ? "backup.img" : "current.img");
    r->version = XRPC_Strdup(v.c_str());
    r->build = XRPC_Strdup("1");
    r->date = XRPC_Strdup("2026-12-01");
    r->buildHost = XRPC_Strdup("velmsim");
  }
  // Only the stored count changes, which reboots() reads back; the model is not taken down.
  void Reboot() override { bump(store()->objects(), "reboots"); }
  // Swaps the current and the backup image.
  bool Rollback() override {
    Sim_Objects& o = store()->objects();
    std::lock_guard<std::mutex> g(o.lock());
    std::string cur, bak;
    if (!o.get(kKind, "current_version", &cur)) cur = "14.0.6";
    if (!o.get(kKind, "backup_version", &bak)) bak = "14.0.5";
    // Both old values are read before either is written. With nothing stored, the first rollback
    // leaves current 14.0.5 and backup 14.0.6, and a second one swaps them back. One transaction
    // holds both puts, because the first alone would leave both keys at 14.0.5.
    o.transaction([&] {
      o.put(kKind, "current_version", bak);
      o.put(kKind, "backup_version", cur);
    });
    return true;
  }
  bool SendImageBegin(IPC_UpdateWren::t_inst_mode mode) override {
    Sim_Updater* s = store();
    if (mode != IPC_UpdateWren::UPGRADE && mode != IPC_UpdateWren::CLEAN_INSTALL) return false;
    std::lock_guard<std::mutex> g(s->upload_lock());
    // Starting again forgets an image that is still open: its name is cleared, so Write and Close
    // return false until the next Open.
    s->upload() = {};
    s->upload().begun = true;
    return true;
  }
};

// One image at a time, written under a temporary name and renamed when closed.
class Wren_File_Servant : public IPC_UpdateWren::IFile_servant {
 public:
  bool Open(IPC_UpdateWren::t_open* o) override {
    Sim_Updater* s = store();
    // A null file name becomes an empty one before it is checked.
    std::string name = o->path.filename ? o->path.filename : "";
    std::lock_guard<std::mutex> g(s->upload_lock());
    // Needs a SendImageBegin first and no other image open. The name is joined to the image
    // folder's path, so it is checked before any file is touched.
    if (!s->upload().begun || !s->upload().name.empty() || !sim_plain_file_name(name) ||
        o->mode.rw != IPC_UpdateWren::OPEN_WRITE)
      return false;
    std::error_code ec;
    // The error is not looked at here: without the folder, opening the file below fails and the
    // call returns false.
    fs::create_directories(s->image_folder(), ec);
    // Truncating empties a part file left by an earlier attempt, since Write only appends.
    std::ofstream f(part(s, name), std::ios::binary | std::ios::trunc);
    if (!f) return false;
    // Set only once the file could be opened, because a name that is not empty is what tells Write
    // and Close that an image is open.
    s->upload().name = name;
    s->upload().blocks = 0;
    return true;
  }
  bool Write(IPC_UpdateWren::t_buffer* b) override {
    Sim_Updater* s = store();
    std::lock_guard<std::mutex> g(s->upload_lock());
    Sim_Updater::Upload& u = s->upload();
    // With a limit of 2, the blocks that find the count at 0 and 1 are written and the third is
    // refused. A limit of 0 refuses the first block, and a negative one refuses none.
    if (u.name.empty() || (s->write_limit() >= 0 && u.blocks >= s->write_limit())) return false;
    // The file is opened anew for each block, so no stream has to be kept between calls.
    std::ofstream f(part(s, u.name), std::ios::binary | std::ios::app);
    f.write(reinterpret_cast<const char*>(b->data.val), std::streamsize(b->data.len));
    if (!f) return false;
    ++u.blocks;
    return true;
  }
  bool Close() override {
    Sim_Updater* s = store();
    std::lock_guard<std::mutex> g(s->upload_lock());
    Sim_Updater::Upload& u = s->upload();
    if (u.name.empty()) return false;
    std::error_code ec;
    // Within one folder the rename gives the image its final name in one step, so a reader never
    // finds a half-received file under that name.
    fs::rename(part(s, u.name), fs::path(s->image_folder()) / u.name, ec);
    // Cleared even when the rename failed, and `begun` with it: each further image needs its own
    // SendImageBegin.
    u = {};
    return !ec;
  }

 private:
  static std::string part(Sim_Updater* s, const std::string& name) {
    return (fs::path(s->image_folder()) / (name + ".part")).string();
  }
};

class Compact_Flash_Servant : public IPC_CompactFlash::ICompactFlash_servant {
 public:
  void GetStatus(IPC_CompactFlash::t_CF_status* r) override {
    Sim_Objects& o = store()->objects();
    std::lock_guard<std::mutex> g(o.lock());
    r->status = IPC_CompactFlash::CF_Status(get_u32(o, "card", IPC_CompactFlash::CF_NoPartitions));
    r->str = XRPC_Strdup("");
  }
  // Moves the card between states. From CF_NoPartitions a format leads to CF_NoVelmBuild, where a
  // start is refused. From CF_OK a start leads to CF_CF_Active, where a second start is refused
  // too. No command here leads to CF_OK; set_card_status can.
  void RunCmd(IPC_CompactFlash::t_CF_RunCmd* c, IPC_CompactFlash::t_CF_run_status* r) override {
    Sim_Objects& o = store()->objects();
    std::lock_guard<std::mutex> g(o.lock());
    auto status = get_u32(o, "card", IPC_CompactFlash::CF_NoPartitions);
    r->str = XRPC_Strdup("");
    // Without a card every command gets the same answer and the stored state stays as it is.
    if (status == IPC_CompactFlash::CF_NoCompactFlash) {
      r->ret = IPC_CompactFlash::CF_Err_NoCompactFlash;
      return;
    }
    switch (c->cmd) {
      case IPC_CompactFlash::CF_FORMAT_DISK:
        o.put(kKind, "card", std::to_string(int(IPC_CompactFlash::CF_NoVelmBuild)));
        r->ret = IPC_CompactFlash::CF_Run_OK;
        return;
      case IPC_CompactFlash::CF_START_SYSTEM:
        r->ret = status == IPC_CompactFlash::CF_OK ? IPC_CompactFlash::CF_Run_OK : IPC_CompactFlash::CF_Err_CantMountPartition;
        if (status == IPC_CompactFlash::CF_OK) o.put(kKind, "card", std::to_string(int(IPC_CompactFlash::CF_CF_Active)));
        return;
      default:
        r->ret = IPC_CompactFlash::CF_Err_SystemError;
    }
  }
};

class System_Info_Servant : public IPC_SystemInfo::ISystemInfo_servant {
 public:
  // Needs only the model, not the updater, and reads the type on each call, so a change shows at
  // the next one.
  t_system_type GetSystemType(xrpc_int32_t) override {
    Sim_Model* m = sim_current_model();
    if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
    return t_system_type(m->system_type.load());
  }
};

// Matches the factory signature of the module tables. Each call makes a new servant, which costs
// nothing in state because that lives in the updater.
template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

}  // namespace

Sim_Updater::Sim_Updater(const std::string& path, Sim_Model* model)
    : model_(model),
      objects_(std::make_unique<Sim_Objects>(path, "update_objects")),
      images_((fs::path(path).parent_path() / "images").string()) {
  // Comes last, when all members are built, so that a servant cannot find an updater that is only
  // half set up.
  registry().add(model_, this);
}

Sim_Updater::~Sim_Updater() {
  // The flag makes the progress callback abort the transfer under way, and the join must come
  // before the members go, because the worker reads the flag. The worker still runs `done` before
  // it ends, so whatever `done` and the store pointer refer to must still exist here.
  stop_fetch_ = true;
  if (fetcher_.joinable()) fetcher_.join();
  registry().remove(model_, this);
}

Sim_Updater* sim_current_updater() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

void Sim_Updater::remember_ftp_password(std::int32_t system_type, const std::string& password) {
  std::lock_guard<std::mutex> g(ftp_lock_);
  ftp_passwords_[system_type] = password;
}

std::string Sim_Updater::ftp_password(std::int32_t system_type) {
  std::lock_guard<std::mutex> g(ftp_lock_);
  // Looked up with find, so asking for an unknown type adds no entry.
  auto it = ftp_passwords_.find(system_type);
  return it == ftp_passwords_.end() ? std::string() : it->second;
}

namespace {

// The download progress of one box, written whole on every change.
struct Fetch_Progress {
  std::int32_t box = 0;
  std::int64_t size = 0, pos = 0;
  bool finished = false, error = false;
  std::string message;
};

void write_fetch_progress(Sim_System_Store* store, IPC_VelmGroups::DownloadState state,
                          const std::vector<Fetch_Progress>& boxes) {
  std::vector<IPC_VelmGroups::t_download_progress_item> items(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Zeroed first so that fields not set below are encoded as zero or null rather than as
    // leftover memory.
    std::memset(static_cast<void*>(&items[i]), 0, sizeof items[i]);
    items[i].box.box_uid = boxes[i].box;
    // The record has 32-bit fields, so larger counts stop at the maximum: 3,000,000,000 bytes read
    // as 2,147,483,647.
    items[i].size = std::int32_t(std::min<std::int64_t>(boxes[i].size, INT32_MAX));
    items[i].pos = std::int32_t(std::min<std::int64_t>(boxes[i].pos, INT32_MAX));
    items[i].is_finished = boxes[i].finished;
    items[i].is_error = boxes[i].error;
    // Borrowed, not copied: `boxes` must stay unchanged until set_record has returned.
    items[i].error_message = const_cast<char*>(boxes[i].message.c_str());
  }
  IPC_VelmGroups::t_download_progress p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.state = state;
  p.boxs_progress.len = xrpc_uint32_t(items.size());
  p.boxs_progress.val = items.empty() ? nullptr : items.data();
  store->set_record("group_download_progress", IPC_VelmGroups::xdr_t_download_progress, &p);
}

// What the progress callback needs for one transfer. All pointers are borrowed from the worker,
// which keeps them valid while curl_easy_perform runs.
struct Fetch_Call {
  std::vector<Fetch_Progress>* boxes;
  std::size_t box_index;
  std::int64_t base;  // bytes of the box's earlier files
  std::int64_t earlier_size;
  Sim_System_Store* store;
  const std::atomic<bool>* stop;
  // Starts at -1, which no position equals, so the first callback writes a record even at byte 0.
  std::int64_t last_written = -1;
};

int fetch_progress(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* c = static_cast<Fetch_Call*>(data);
  Fetch_Progress& b = (*c->boxes)[c->box_index];
  // Adds the box's earlier files to the current one. After a first file of 1000 bytes, a second of
  // 500 with 200 received gives size 1500 and position 1200. libcurl passes a total of 0 while the
  // size is unknown, and the size then reads 0.
  b.size = total > 0 ? c->earlier_size + total : 0;
  b.pos = c->base + now;
  // libcurl calls this often, also when nothing has arrived; the record is rewritten only when the
  // position has moved.
  if (b.pos != c->last_written) {
    c->last_written = b.pos;
    write_fetch_progress(c->store, IPC_VelmGroups::DS_IN_PROGRESS, *c->boxes);
  }
  // Any value but 0 makes libcurl abort the transfer, which then ends as a failed one.
  return c->stop->load() ? 1 : 0;
}

std::size_t fetch_write(char* p, std::size_t size, std::size_t n, void* f) {
  // fwrite counts items while libcurl expects bytes; a smaller number than it handed over ends the
  // transfer with a write error.
  return std::fwrite(p, size, n, static_cast<std::FILE*>(f)) * size;
}

}  // namespace

void Sim_Updater::start_fetch(Sim_System_Store* store, std::vector<Fetch_Item> items, std::function<void(bool)> done) {
  // Blocks the caller until the previous fetch is done. Assigning to a thread that is still
  // joinable would end the process.
  if (fetcher_.joinable()) fetcher_.join();
  stop_fetch_ = false;
  std::vector<Fetch_Progress> boxes;
  // One entry for each different box, in order of first appearance: items for boxes 2, 2 and 5
  // give two entries.
  for (const Fetch_Item& it : items) {
    bool known = false;
    for (const Fetch_Progress& b : boxes) known = known || b.box == it.box;
    if (!known) {
      Fetch_Progress p;
      p.box = it.box;
      boxes.push_back(p);
    }
  }
  // Written before the worker exists, so it cannot overwrite progress the worker has already
  // reported.
  write_fetch_progress(store, IPC_VelmGroups::DS_STARTING, boxes);
  fetcher_ = std::thread([this, store, items = std::move(items), boxes, done = std::move(done)]() mutable {
    bool all = true;
    std::vector<std::int64_t> sizes(boxes.size(), 0);
    for (const Fetch_Item& it : items) {
      // The search always ends, since every item's box was entered above.
      std::size_t bi = 0;
      while (boxes[bi].box != it.box) ++bi;
      Fetch_Progress& b = boxes[bi];
      // After one failed file the box's remaining files are skipped, while other boxes carry on.
      if (b.error) continue;
      std::error_code ec;
      fs::create_directories(fs::path(it.dest).parent_path(), ec);
      const std::string part = it.dest + ".part";
      std::FILE* f = std::fopen(part.c_str(), "wb");
      // Stays in place when the part file cannot be opened, which leads straight to the error
      // handling below.
      CURLcode rc = CURLE_WRITE_ERROR;
      char error[CURL_ERROR_SIZE] = "";
      if (f) {
        CURL* c = curl_easy_init();
        Fetch_Call call{&boxes, bi, b.pos, sizes[bi], store, &stop_fetch_};
        curl_easy_setopt(c, CURLOPT_URL, it.url.c_str());
        // Keeps a URL with another scheme, such as file or http, from being fetched.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
        curl_easy_setopt(c, CURLOPT_USERNAME, it.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, it.password.c_str());
        // Keeps libcurl from using signals for timeouts, which does not work well in a program
        // with several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
        // Gives up after 30 seconds below 1 byte per second. There is no limit on the total time,
        // so a large file may take as long as it needs.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        // libcurl calls the progress function only when this is switched off.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &fetch_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &call);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &fetch_write);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
        rc = curl_easy_perform(c);
        curl_off_t got = 0;
        curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
        curl_easy_cleanup(c);
        // Closing flushes the last buffered bytes, so a full disk may show only now. An earlier
        // error is kept, as it tells more.
        if (std::fclose(f) != 0 && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
        sizes[bi] += got;
        b.pos = sizes[bi];
      }
      if (rc == CURLE_OK) {
        // The final name appears only after a complete transfer and a successful close.
        fs::rename(part, it.dest, ec);
        if (ec) rc = CURLE_WRITE_ERROR;
      }
      if (rc != CURLE_OK) {
        fs::remove(part, ec);
        all = false;
        b.error = true;
        // libcurl's detailed text is used when there is one; it is empty when the file could not
        // be opened or renamed.
        b.message = *error ? error : curl_easy_strerror(rc);
      }
      write_fetch_progress(store, IPC_VelmGroups::DS_IN_PROGRESS, boxes);
    }
    for (Fetch_Progress& b : boxes) {
      // Boxes are marked finished together, after the last item, and their size becomes the bytes
      // that really arrived.
      b.finished = !b.error;
      b.size = sizes[std::size_t(&b - boxes.data())];
    }
    if (done) done(all);
    // Follows `done`, so whoever reads DS_FINISHED can rely on its work being complete.
    write_fetch_progress(store, IPC_VelmGroups::DS_FINISHED, boxes);
  });
}

std::uint32_t Sim_Updater::ui_ready_count() {
  std::lock_guard<std::mutex> g(objects_->lock());
  return get_u32(*objects_, "ui_ready", 0);
}

std::uint32_t Sim_Updater::reboots() {
  std::lock_guard<std::mutex> g(objects_->lock());
  return get_u32(*objects_, "reboots", 0);
}

void Sim_Updater::set_card_status(IPC_CompactFlash::CF_Status status) {
  std::lock_guard<std::mutex> g(objects_->lock());
  // The same key that GetStatus and RunCmd read, so the next call already sees it.
  objects_->put(kKind, "card", std::to_string(int(status)));
}

// Open sets the block count back to 0, so the limit applies to each image separately. It also
// takes effect on an image that is already open.
void Sim_Updater::fail_writes_after(std::int32_t blocks) {
  std::lock_guard<std::mutex> g(upload_lock_);
  write_limit_ = blocks;
}

IPC_UpdateAgent::UpdateAgent_Module_factories sim_update_agent_factories() {
  // Starts from the module's defaults and replaces only the interfaces simulated here; the other
  // factory functions do the same.
  auto f = IPC_UpdateAgent::UpdateAgent_Module_default_factories();
  f.UpdateAgentServer = make<Agent_Servant>;
  return f;
}

IPC_UpdateWren::UpdateWren_Module_factories sim_update_wren_factories() {
  auto f = IPC_UpdateWren::UpdateWren_Module_default_factories();
  f.ISystem = make<Wren_System_Servant>;
  f.IFile = make<Wren_File_Servant>;
  return f;
}

IPC_CompactFlash::CompactFlash_Module_factories sim_compact_flash_factories() {
  auto f = IPC_CompactFlash::CompactFlash_Module_default_factories();
  f.ICompactFlash = make<Compact_Flash_Servant>;
  return f;
}

IPC_SystemInfo::SystemInfo_Module_factories sim_system_info_factories() {
  auto f = IPC_SystemInfo::SystemInfo_Module_default_factories();
  f.ISystemInfo = make<System_Info_Servant>;
  return f;
}
