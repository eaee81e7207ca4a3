/*
 * Keeps a simulated system's package files and runs its firmware update as a state machine whose
 * state lives in the system store. An upload goes through a part file into the package folder,
 * check_package reads its header and compares its length with its signature section, and
 * extraction records it as installed under its type. An update keeps its progress in the store's
 * "fwu_" values, which sim_fwupdate_status both reports and moves forward, so forwarding and
 * extraction stand still while nobody polls. Code that starts, advances or ends a run holds the
 * one run lock, while an upload servant guards its open file with a lock of its own.
 */
#include "sim/Sim_Packages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "IPC_SC_Applications.h"
#include "IPC_VelmGroups_Types.h"
#include "RpmReader.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_UpdateUI.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

// The result of fclose is dropped here, so a writer that must know about late write errors has to
// flush and test first, as CloseRpm does. unique_ptr calls the closer only for a non-null pointer.
struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, File_Closer>;

// The name is joined as it comes. Code that opens, copies, renames or deletes by a name tests it
// with sim_plain_file_name beforehand.
std::string area_path(Sim_System_Store& s, const std::string& name) { return s.package_dir() + "/" + name; }

// The outcome of check_package. While ok is false, errcode is 2 for an invalid name or a file that
// cannot be opened and 1 for rejected content, and error holds the text that set_status passes on.
struct Checked {
  bool ok = false;
  std::int32_t errcode = 0;
  std::string error;
  TRPM_InfoRec info;
};

// The first byte is the most significant: 00 00 01 2C gives 1 * 256 + 44 = 300. With more than 8
// bytes the leading ones would be shifted out.
std::uint64_t big_endian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Whether the file is as long as its signature section says: the lead, the signature section
// (padded to 8 bytes) and the header and payload whose size the section records (the size entry,
// 32 or 64 bits). A package whose section records no size passes.
bool whole_package(std::FILE* f, std::uint64_t file_size) {
  constexpr std::uint64_t kLead = 96, kHead = 16, kEntry = 16;
  unsigned char head[kHead];
  if (std::fseek(f, long(kLead), SEEK_SET) != 0 || std::fread(head, 1, kHead, f) != kHead) return false;
  const std::uint64_t count = big_endian(head + 8, 4), store_size = big_endian(head + 12, 4);
  // The data store follows the lead, the 16-byte section head and the index of 16 bytes an entry.
  // A count of 7 puts it at 96 + 16 + 112 = 224.
  const std::uint64_t store = kLead + kHead + count * kEntry;
  // Tested before the two vectors are allocated, so a damaged count or size cannot ask for more
  // memory than the file is long. Both numbers come from 4 bytes, so the 64-bit sums cannot
  // overflow.
  if (store + store_size > file_size) return false;
  std::vector<unsigned char> index(static_cast<std::size_t>(count * kEntry));
  std::vector<unsigned char> data(static_cast<std::size_t>(store_size));
  if (std::fread(index.data(), 1, index.size(), f) != index.size() || std::fread(data.data(), 1, data.size(), f) != data.size())
    return false;
  // Adding 7 and clearing the low three bits rounds up to a multiple of 8. A store at 224 with
  // 1444 bytes ends at 1668, and the section then ends at 1672.
  const std::uint64_t signature_end = (store + store_size + 7) & ~std::uint64_t(7);
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* e = index.data() + i * kEntry;
    const std::uint64_t tag = big_endian(e, 4), type = big_endian(e + 4, 4), offset = big_endian(e + 8, 4);
    // Tag and type have to match together: 1000 with type 4 is read as 4 bytes, 270 with type 5 as
    // 8 bytes. Other entries give 0 and are skipped.
    const int bytes = tag == 1000 && type == 4 ? 4 : tag == 270 && type == 5 ? 8 : 0;
    if (bytes == 0) continue;
    // The offset is read from the file too, so the value must be shown to lie inside the store
    // before it is fetched.
    if (offset + std::uint64_t(bytes) > store_size) return false;
    // The first size entry decides and later ones are not looked at. With the section ending at
    // 1672 and a recorded size of 5000 the file must have exactly 6672 bytes, so a shortened file
    // and one with extra bytes both fail.
    return signature_end + big_endian(data.data() + offset, bytes) == file_size;
  }
  return true;
}

// Reads the package's lead and header: name, version, summary; why it is refused otherwise.
Checked check_package(Sim_System_Store& s, const char* name) {
  Checked c;
  // The name becomes part of a path in the fopen below, so it is tested before anything touches
  // the disk.
  if (!sim_plain_file_name(name)) {
    c.errcode = 2;
    c.error = "Invalid package name";
    return c;
  }
  File f(std::fopen(area_path(s, name).c_str(), "rb"));
  if (!f) {
    c.errcode = 2;
    c.error = std::string("Package not found: ") + name;
    return c;
  }
  // The reader reports a damaged header by throwing. The exception ends here, so the callers
  // handle a single form of failure, the Checked result.
  try {
    RpmFileSource source(f.get());
    RPM_ReadPackage(source, c.info);
  } catch (const std::exception& e) {
    c.errcode = 1;
    c.error = std::string("Package header is damaged: ") + e.what();
    return c;
  }
  if (c.info.name.empty() || c.info.version.empty()) {
    c.errcode = 1;
    c.error = "Package header has no name or version";
    return c;
  }
  // The length is taken from the open handle and so belongs to the file whose header was just
  // read, even if another file takes over its name meanwhile. whole_package seeks from the start
  // itself, so it does not matter where the header reader stopped.
  struct stat st{};
  if (::fstat(::fileno(f.get()), &st) != 0 || !whole_package(f.get(), std::uint64_t(st.st_size))) {
    c.errcode = 1;
    c.error = "Package is damaged: its size does not match its signature";
    return c;
  }
  c.ok = true;
  return c;
}

// Version 2.0 with release 5 gives "2.0-5"; without a release it stays "2.0".
std::string full_version(const TRPM_InfoRec& info) {
  return info.release.empty() ? info.version : info.version + "-" + info.release;
}

// Writes the outcome as a finished task at 100 percent, whether the check passed or not. Success
// and failure differ only in errcode and errtext.
void set_status(Sim_System_Store& s, IPC_RPM_Extract_Manager::t_rpm_async_task task, const t_rpm_type type,
                const char* name, const Checked& c) {
  IPC_RPM_Extract_Manager::t_rpm_async_status st;
  std::memset(static_cast<void*>(&st), 0, sizeof st);
  st.task = task;
  st.state = IPC_RPM_Extract_Manager::RPM_STATE_DONE;
  st.item.type = type;
  // The strings are borrowed from name and c, which outlive the set_record call below. They do not
  // belong to st, so st must not be freed with an XDR free.
  st.item.name = const_cast<char*>(name ? name : "");
  st.progress = 100.0f;
  st.errcode = c.errcode;
  st.errtext = const_cast<char*>(c.error.c_str());
  s.set_record("rpm_async_status", IPC_RPM_Extract_Manager::xdr_t_rpm_async_status, &st);
}

bool extract(t_rpm_type type, const t_path* path) {
  Sim_System_Store& s = sim_system_store();
  if (!path || path->type != IO_RPM) return false;
  Checked c = check_package(s, path->name);
  // Stored before the result is tested, so that a refused package leaves its reason behind for
  // GetAsyncStatus.
  set_status(s, IPC_RPM_Extract_Manager::RPM_TASK_EXTRACT, type, path->name, c);
  if (!c.ok) return false;
  s.install_package(type, c.info.name, full_version(c.info));
  s.set_text("rpm_summary_" + std::to_string(type), c.info.summary);
  // RollbackRpm and GetRpmRollbackInfo act on the type remembered here.
  s.set_number("rpm_last_type", type);
  return true;
}

// ---- the firmware update run -------------------------------------------------------------------

namespace sim_fwu {

// One mutex for all systems of the process, created on first use. It is not recursive, so the
// helpers in this namespace rely on their caller for it and must not lock it themselves.
std::mutex& run_lock() {
  static std::mutex m;
  return m;
}

struct Needed {
  std::int32_t type = 0;
  std::string file, version;
};

// The files of this system's type in the last update order whose version differs from the one
// installed.
std::vector<Needed> needed_files(Sim_System_Store& s) {
  std::vector<Needed> out;
  IPC_VelmGroups::t_fwupdate_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  // Without a stored order the list stays empty, which the callers take as nothing to install and
  // not as an error.
  if (!s.record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, &order)) return out;
  const std::int32_t mine = s.model()->system_type.load();
  for (std::uint32_t i = 0; i < order.systems.len; ++i) {
    const auto& sys = order.systems.val[i];
    if (std::int32_t(sys.type) != mine) continue;
    for (std::uint32_t f = 0; f < sys.files.len; ++f) {
      const auto& d = sys.files.val[f];
      const std::string ver = d.ver ? d.ver : "";
      auto installed = s.package(d.type);
      // The comparison is exact text: with 2.0-5 installed, an order for 2.0-5 leaves the file
      // out, while 2.0-6 or a bare 2.0 keeps it in.
      if (installed && installed->version == ver) continue;
      out.push_back(Needed{std::int32_t(d.type), d.filename ? d.filename : "", ver});
    }
  }
  // Needed holds copies of the strings, so the decoded order can go before the list is returned.
  XDR_Free(&order, IPC_VelmGroups::xdr_t_fwupdate_order);
  return out;
}

// A file that cannot be examined gives -1, which sim_fwupdate_start raises to 0 before adding up.
std::int64_t file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : -1;
}

// Called with the run lock held. fwu_state keeps its last value, so a reader has to test
// fwu_running before the state means anything.
void finish(Sim_System_Store& s, IPC_SC::e_success_code result, const std::string& error) {
  s.set_number("fwu_running", 0);
  s.set_number("fwu_last_result", result);
  s.set_text("fwu_error", error);
}

// Every needed file must be in the package area and read as a package.
bool check_needed(Sim_System_Store& s, std::string& error) {
  // Stops at the first refused file and hands its text to the caller. An empty list succeeds, so
  // an update whose versions are all installed already ends well.
  for (const Needed& n : needed_files(s)) {
    Checked c = check_package(s, n.file.c_str());
    if (!c.ok) {
      error = c.error;
      return false;
    }
  }
  return true;
}

// The systems of this process among the run's members.
std::vector<Sim_System_Store*> member_stores(Sim_System_Store& s) {
  std::vector<Sim_System_Store*> out;
  // The list is decimal addresses with commas, as sim_fwupdate_set_members writes it. "5,9" is cut
  // at 1 and then at its end, giving 5 and 9; an empty text never enters the loop.
  const std::string list = s.text("fwu_members").value_or("");
  std::size_t i = 0;
  while (i < list.size()) {
    std::size_t j = list.find(',', i);
    if (j == std::string::npos) j = list.size();
    const std::uint32_t address = std::uint32_t(std::stoul(list.substr(i, j - i)));
    // An address that no other system of this process has gives null and is left out.
    if (Sim_System_Store* peer = sim_other_system_store(&s, [address](Sim_System_Store& o) { return o.model()->address() == address; }))
      out.push_back(peer);
    i = j + 1;
  }
  return out;
}

// A member gets the files of its type that it needs, checks and installs them.
void deliver_to(Sim_System_Store& s, Sim_System_Store& peer) {
  IPC_VelmGroups::t_fwupdate_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  if (!s.record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, &order)) return;
  // Selection goes by the peer's own type and installed versions, so two members can take
  // different files from the same order. The order and the source files are those of s.
  const std::int32_t type = peer.model()->system_type.load();
  std::vector<Needed> list;
  for (std::uint32_t i = 0; i < order.systems.len; ++i) {
    const auto& sys = order.systems.val[i];
    if (std::int32_t(sys.type) != type) continue;
    for (std::uint32_t f = 0; f < sys.files.len; ++f) {
      const auto& d = sys.files.val[f];
      const std::string ver = d.ver ? d.ver : "";
      auto installed = peer.package(d.type);
      // The name is tested here because copy_file puts it into two paths before check_package gets
      // to see it.
      if ((installed && installed->version == ver) || !d.filename || !sim_plain_file_name(d.filename)) continue;
      list.push_back(Needed{std::int32_t(d.type), d.filename, ver});
    }
  }
  XDR_Free(&order, IPC_VelmGroups::xdr_t_fwupdate_order);
  // Higher types go first, and files of equal type keep the order's sequence. Types 0, 2, 1 are
  // installed as 2, 1, 0, which leaves rpm_last_type at 0.
  std::stable_sort(list.begin(), list.end(), [](const Needed& a, const Needed& b) { return a.type > b.type; });
  for (const Needed& n : list) {
    std::error_code ec;
    std::filesystem::copy_file(area_path(s, n.file), area_path(peer, n.file),
                               std::filesystem::copy_options::overwrite_existing, ec);
    Checked c = check_package(peer, n.file.c_str());
    // A file that was not copied or fails the check in its new place is passed over, and the
    // remaining ones are still installed.
    if (ec || !c.ok) continue;
    peer.install_package(n.type, c.info.name, n.version);
    peer.set_number("rpm_last_type", n.type);
  }
}

// Kernel first, applications last (the rollback information follows the last one installed).
void install_needed(Sim_System_Store& s) {
  std::vector<Needed> list = needed_files(s);
  std::stable_sort(list.begin(), list.end(), [](const Needed& a, const Needed& b) { return a.type > b.type; });
  for (const Needed& n : list) {
    Checked c = check_package(s, n.file.c_str());
    // The version recorded is the order's text and not the header's, because needed_files compares
    // with the order's text. Another spelling would make the file count as needed again after its
    // installation.
    s.install_package(n.type, c.ok ? c.info.name : n.file, n.version);
    s.set_number("rpm_last_type", n.type);
  }
}

}  // namespace sim_fwu

// The upload of one package on one channel: a part file renamed into place when it is closed.
class Firmware_Servant : public IPC_File_Transfer_io::IFileFirmwareUpdate_servant {
 public:
  // Destroying the servant in the middle of an upload removes the part file.
  ~Firmware_Servant() override { abandon(); }

  // Files of the user-interface area read back whole; while an update waits for its user
  // interface, that interface's files come from the update's own folder.
  void RecvFile(const char* name, IPC_File_Transfer_io::t_read_data* r) override {
    Sim_Files* files = sim_current_files();
    std::string data;
    const std::string n = name ? name : "";
    if (sim_update_ui_name(n)) {
      Sim_System_Store& s = sim_system_store();
      bool ready;
      {
        // Both values are read under one lock, so they describe the same moment of the run. The
        // lock is dropped before any file is read.
        std::lock_guard<std::mutex> g(sim_fwu::run_lock());
        ready = s.number("fwu_running", 0) != 0 && s.number("fwu_state", 0) == IPC_SC::FUS_UPDATE_UI_READY;
      }
      // The update's own folder is tried first; the file manager's area answers when no update is
      // waiting or the folder does not give the file.
      if (!(ready && sim_update_ui_read(s, n, data)) &&
          (!files || !files->read_file(Sim_Files::kFileManager, IO_UI, n, data)))
        return;
    } else if (!files || !files->read_file(Sim_Files::kFileManager, IO_UI, n, data)) {
      return;
    }
    r->ok = true;
    r->data.len = static_cast<xrpc_uint32_t>(data.size());
    // An empty file is a valid answer of length 0, and no buffer is allocated for it.
    if (!data.empty()) {
      r->data.val = static_cast<unsigned char*>(XRPC_Alloc(data.size()));
      std::memcpy(r->data.val, data.data(), data.size());
    }
  }
  bool OpenRpm(t_path* path) override {
    Sim_System_Store& s = sim_system_store();
    std::lock_guard<std::mutex> g(lock_);
    // Opening starts over: an upload still open on this servant is dropped first, even if the new
    // name is then refused.
    abandon();
    if (path->type != IO_RPM || !sim_plain_file_name(path->name)) return false;
    name_ = path->name;
    // The part file lies in the same folder as its target, a.rpm.part beside a.rpm, so the rename
    // in CloseRpm replaces the package in one step and readers never meet half of it under its
    // real name.
    part_ = area_path(s, name_) + ".part";
    file_.reset(std::fopen(part_.c_str(), "wb"));
    written_ = 0;
    if (!file_) part_.clear();
    return file_ != nullptr;
  }
  bool WriteRpm(IPC_File_Transfer_io::t_write_rpm* w) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!file_) return false;
    // Tested before writing, so a portion that would pass the limit leaves the file as it was. A
    // total of exactly SIM_MAX_PACKAGE_BYTES is still accepted.
    if (written_ + w->data.len > SIM_MAX_PACKAGE_BYTES) return false;
    if (w->data.len && std::fwrite(w->data.val, 1, w->data.len, file_.get()) != w->data.len) return false;
    written_ += w->data.len;
    return true;
  }
  bool CloseRpm() override {
    Sim_System_Store& s = sim_system_store();
    std::lock_guard<std::mutex> g(lock_);
    if (!file_) return false;
    // Buffered bytes may fail to reach the disk only now, for instance when it is full. The flush
    // therefore decides whether the file gets its final name; on failure the part file goes and an
    // earlier package of that name stays.
    bool ok = std::fflush(file_.get()) == 0;
    file_.reset();
    ok = ok && std::rename(part_.c_str(), area_path(s, name_).c_str()) == 0;
    if (!ok) ::unlink(part_.c_str());
    part_.clear();
    if (ok) s.set_text("rpm_last_upload", name_);
    return ok;
  }
  bool DeleteRpm(t_path* path) override {
    Sim_System_Store& s = sim_system_store();
    if (path->type != IO_RPM || !sim_plain_file_name(path->name)) return false;
    return ::unlink(area_path(s, path->name).c_str()) == 0;
  }
  bool ExtractRpm(IPC_File_Transfer_io::t_rpm_item* item) override { return extract(item->type, &item->path); }
  bool ExtractLangRpm(t_path* path) override { return extract(RPM_LANG, path); }
  void GetRpmVersion(t_rpm_type type, IPC_File_Transfer_io::t_rpm_ver* r) override {
    auto p = sim_system_store().package(type);
    r->ok = p.has_value();
    // A type without a package is answered with ok false and an empty string, not with a null
    // pointer.
    r->data.version = XRPC_Strdup(p ? p->version.c_str() : "");
  }
  void GetRpmSummary(t_rpm_type type, IPC_File_Transfer_io::t_rpm_ver* r) override {
    auto t = sim_system_store().text("rpm_summary_" + std::to_string(type));
    r->ok = t.has_value();
    r->data.version = XRPC_Strdup(t ? t->c_str() : "");
  }
  void GetRpmVersionList(IPC_File_Transfer_io::t_rpm_ver_array* r) override {
    auto list = sim_system_store().packages();
    std::size_t n = list.size();
    r->ok = true;
    r->array.len = std::uint32_t(n);
    r->array.val = sim_answer_array<t_rpm_package>(n);
    for (std::size_t i = 0; i < n; ++i) {
      r->array.val[i].type = static_cast<t_rpm_type>(list[i].type);
      r->array.val[i].version = XRPC_Strdup(list[i].version.c_str());
    }
  }
  bool RevertRpm() override {
    Sim_System_Store& s = sim_system_store();
    {
      // An update unpacked and never confirmed is dropped with its files.
      std::lock_guard<std::mutex> g(sim_fwu::run_lock());
      if (s.number("fwu_running", 0) != 0 && s.number("fwu_state", 0) == IPC_SC::FUS_UPDATE_UI_READY) {
        for (const sim_fwu::Needed& n : sim_fwu::needed_files(s))
          if (sim_plain_file_name(n.file.c_str())) ::unlink(area_path(s, n.file).c_str());
        sim_fwu::finish(s, IPC_SC::ESL_FWU_FAILED, "The update was reverted");
        s.erase("rpm_last_upload");
        return true;
      }
    }
    // With no update waiting, the last upload is what gets reverted. Its record is erased before
    // the file, so a second call finds nothing and returns false.
    auto last = s.text("rpm_last_upload");
    if (!last || !sim_plain_file_name(last->c_str())) return false;
    s.erase("rpm_last_upload");
    return ::unlink(area_path(s, *last).c_str()) == 0;
  }
  bool RollbackRpm() override {
    Sim_System_Store& s = sim_system_store();
    // -2 is the default for a system on which no installation has recorded a type yet.
    std::int64_t type = s.number("rpm_last_type", -2);
    return type != -2 && s.roll_back(std::int32_t(type));
  }
  void GetRpmRollbackInfo(IPC_File_Transfer_io::t_rollback_info* r) override {
    Sim_System_Store& s = sim_system_store();
    std::int64_t type = s.number("rpm_last_type", -2);
    auto p = type == -2 ? std::nullopt : s.package(std::int32_t(type));
    r->rollback_possible = p && !p->previous.empty();
    r->ver = XRPC_Strdup(p ? p->previous.c_str() : "");
  }
  bool RpmCheckDuplicates() override {
    (void)sim_system_store();
    return true;
  }
  // Each repair request is counted, so that a caller can be seen to have asked.
  bool RpmRepairDuplicates() override {
    Sim_System_Store& s = sim_system_store();
    s.set_number("rpm_repairs", s.number("rpm_repairs", 0) + 1);
    return true;
  }
  void release() override { delete this; }

 private:
  // A package left open is not kept.
  void abandon() {
    // Callers other than the destructor hold lock_. After CloseRpm file_ is empty, so a finished
    // package is not touched.
    if (!file_) return;
    file_.reset();
    ::unlink(part_.c_str());
    part_.clear();
  }

  // Guards the open file, its two names and the byte count, which have to change together.
  std::mutex lock_;
  File file_;
  std::string name_, part_;
  unsigned long long written_ = 0;
};

class Rpm_Async_Servant : public IPC_RPM_Extract_Manager::IRPMAsyncProcessing_servant {
 public:
  // The check runs at once; its outcome waits in the status. A package that does not verify is
  // not kept.
  xrpc_int32_t AsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* item) override {
    Sim_System_Store& s = sim_system_store();
    Checked c = check_package(s, item->name);
    set_status(s, IPC_RPM_Extract_Manager::RPM_TASK_SIGCHECK, item->type, item->name, c);
    // check_package fails for an invalid name as well, so the name is tested again before it is
    // used to delete.
    if (!c.ok && sim_plain_file_name(item->name)) ::unlink(area_path(s, item->name).c_str());
    // A good and a bad package both return 0; the caller learns the outcome from GetAsyncStatus.
    return 0;
  }
  void GetAsyncStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* r) override {
    // The system has a single status record, which extract() writes too, so the answer is about
    // whichever of the two ran last.
    sim_system_store().record("rpm_async_status", IPC_RPM_Extract_Manager::xdr_t_rpm_async_status, r);
  }
  void release() override { delete this; }
};

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  // Created with new because the servants' release() deletes them.
  return new T;
}

}  // namespace

IPC_File_Transfer_io::File_Transfer_io_Module_factories sim_packages_factories(
    IPC_File_Transfer_io::File_Transfer_io_Module_factories base) {
  // Only this entry is replaced; the other factories of base pass through.
  base.IFileFirmwareUpdate = make<Firmware_Servant>;
  return base;
}

IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_factories sim_rpm_extract_factories(
    IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_factories base) {
  base.IRPMAsyncProcessing = make<Rpm_Async_Servant>;
  return base;
}

void sim_fwupdate_start(bool rollback, bool local, int others) {
  sim_fwupdate_start(sim_system_store(), rollback, local, others);
}

std::vector<std::string> sim_fwupdate_needed_files(Sim_System_Store& s) {
  std::vector<std::string> out;
  for (const sim_fwu::Needed& n : sim_fwu::needed_files(s)) out.push_back(n.file);
  return out;
}

void sim_fwupdate_set_members(Sim_System_Store& s, const std::vector<std::uint32_t>& addresses) {
  std::string list;
  // {5, 9} is stored as "5,9". An empty list clears the members of an earlier run.
  for (std::uint32_t a : addresses) list += (list.empty() ? "" : ",") + std::to_string(a);
  s.set_text("fwu_members", list);
}

void sim_fwupdate_downloading(Sim_System_Store& s) {
  std::lock_guard<std::mutex> g(sim_fwu::run_lock());
  // Status reads do not move this state on. sim_fwupdate_start replaces it once the files are
  // there, and sim_fwupdate_failed ends it.
  s.set_number("fwu_running", 1);
  s.set_number("fwu_rollback", 0);
  s.set_number("fwu_state", IPC_SC::FUS_DOWNLOAD_IN_PROGRESS);
}

void sim_fwupdate_failed(Sim_System_Store& s, const std::string& error) {
  std::lock_guard<std::mutex> g(sim_fwu::run_lock());
  sim_fwu::finish(s, IPC_SC::ESL_FWU_FAILED, error);
}

void sim_fwupdate_start(Sim_System_Store& s, bool rollback, bool local, int others) {
  using namespace sim_fwu;
  std::lock_guard<std::mutex> g(run_lock());
  s.set_number("fwu_running", 1);
  s.set_number("fwu_rollback", rollback ? 1 : 0);
  s.set_number("fwu_local", local ? 1 : 0);
  s.set_number("fwu_steps", 0);
  s.set_text("fwu_error", "");
  if (rollback) {
    s.set_number("fwu_state", IPC_SC::FUS_ROLLBACK);
    return;
  }
  if (!local && others == 0) {  // the members fetched their files themselves
    finish(s, IPC_SC::ESC_FWU_SUCCESS, "");
    return;
  }
  std::int64_t bytes = 0;
  // Files that are missing count as 0 bytes here and are reported later by check_needed.
  for (const Needed& n : needed_files(s)) bytes += std::max<std::int64_t>(file_size(area_path(s, n.file)), 0);
  s.set_number("fwu_ff_num", 0);
  // The goal is the bytes times the number of receivers: files of 300 and 200 bytes for 2 others
  // make 1000. Using at least 1 byte keeps the goal above zero, so forwarding can finish even with
  // nothing to count.
  s.set_number("fwu_ff_den", others > 0 ? std::max<std::int64_t>(bytes, 1) * others : 0);
  s.set_number("fwu_others", others);
  s.set_number("fwu_state", others > 0 ? IPC_SC::FUS_FILE_FORWARDING : IPC_SC::FUS_EXTRACT);
}

bool sim_fwupdate_status(IPC_SC::t_rt_status_info* rt) {
  using namespace sim_fwu;
  Sim_System_Store& s = sim_system_store();
  std::lock_guard<std::mutex> g(run_lock());
  // No value at all means no run was ever started, and rt is left untouched; a stored 0 means a
  // finished run and is answered as idle with its last result.
  if (!s.text("fwu_running")) return false;
  if (s.number("fwu_running", 0) == 0) {
    rt->state = IPC_SC::RTS_IDLE;
    rt->last_result = static_cast<IPC_SC::e_success_code>(s.number("fwu_last_result", IPC_SC::ESC_NONE));
    return true;
  }
  const auto state = static_cast<IPC_SC::e_fwu_state>(s.number("fwu_state", IPC_SC::FUS_NONE));
  // Counts this read as well. Extraction and rollback act on the third read, so a poller gets to
  // see those states before they end.
  const std::int64_t steps = s.number("fwu_steps", 0) + 1;
  s.set_number("fwu_steps", steps);
  rt->state = IPC_SC::RTS_FWUPDATE;
  rt->fwupdate.state = state;
  std::string error;
  switch (state) {
    case IPC_SC::FUS_FILE_FORWARDING: {
      // Five reads carry the files to the other systems.
      const std::int64_t den = s.number("fwu_ff_den", 1);
      // A goal of 1000 grows by 200 a read and is reached on the fifth. A goal below 5 grows by 1,
      // and min keeps the count from passing the goal.
      const std::int64_t num = std::min(den, s.number("fwu_ff_num", 0) + std::max<std::int64_t>(den / 5, 1));
      s.set_number("fwu_ff_num", num);
      rt->fwupdate.ff_info.progress_numerator = std::int32_t(num * 1000 / std::max<std::int64_t>(den, 1));
      rt->fwupdate.ff_info.progress_denominator = 1000;
      if (num < den) break;
      // Reached once in a run, because either branch below leaves the forwarding state.
      s.set_number("fwu_forwarded", s.number("fwu_forwarded", 0) + s.number("fwu_others", 0));
      for (Sim_System_Store* peer : member_stores(s)) deliver_to(s, *peer);
      if (s.number("fwu_local", 0) != 0) {
        s.set_number("fwu_state", IPC_SC::FUS_EXTRACT);
        // Counting starts anew, so extraction lasts three reads however many forwarding took.
        s.set_number("fwu_steps", 0);
      } else {
        finish(s, IPC_SC::ESC_FWU_SUCCESS, "");
      }
      break;
    }
    case IPC_SC::FUS_EXTRACT:
      rt->fwupdate.dummy5 = true;
      if (steps < 3) break;
      if (!check_needed(s, error)) {
        finish(s, IPC_SC::ESL_FWU_FAILED, error);
        break;
      }
      // rt already carries the extract state for this read; the waiting state shows from the next
      // one.
      s.set_number("fwu_state", IPC_SC::FUS_UPDATE_UI_READY);
      break;
    case IPC_SC::FUS_UPDATE_UI_READY:
      // Polling changes nothing here. The run waits for sim_fwupdate_ui_ready or for RevertRpm.
      rt->fwupdate.dummy6 = true;
      break;
    case IPC_SC::FUS_DOWNLOAD_IN_PROGRESS:
      rt->fwupdate.dummy9 = true;
      break;
    case IPC_SC::FUS_UPDATE:
      rt->fwupdate.dummy7 = true;
      if (!check_needed(s, error)) {
        finish(s, IPC_SC::ESL_FWU_FAILED, error);
        break;
      }
      install_needed(s);
      s.set_number("fwu_installs", s.number("fwu_installs", 0) + 1);
      finish(s, IPC_SC::ESC_FWU_SUCCESS, "");
      break;
    case IPC_SC::FUS_ROLLBACK: {
      rt->fwupdate.dummy8 = true;
      if (steps < 3) break;
      // roll_back stands to the left of the || in both loops, so it runs for every package even
      // after one has succeeded. A single success is enough for the rollback to count as done.
      bool any = false;
      if (s.number("fwu_local", 0) != 0)
        for (const auto& p : s.packages()) any = s.roll_back(p.type) || any;
      for (Sim_System_Store* peer : member_stores(s))
        for (const auto& p : peer->packages()) any = peer->roll_back(p.type) || any;
      // A previous firmware with a user interface of its own waits for it to be run.
      if (any && s.number("fwu_rollback_new_ui", 0) != 0) {
        s.set_number("fwu_state", IPC_SC::FUS_UPDATE_UI_READY);
        break;
      }
      finish(s, any ? IPC_SC::ESC_ROLLBACK_SUCCESS : IPC_SC::ESL_ROLLBACK_FAILED,
             any ? "" : "No previous firmware to roll back to");
      break;
    }
    default:
      finish(s, IPC_SC::ESL_FWU_FAILED, "Unknown update state");
      break;
  }
  return true;
}

// The administrator confirmed the update: the system installs what it unpacked and reboots.
void sim_fwupdate_ui_ready() {
  Sim_System_Store& s = sim_system_store();
  {
    std::lock_guard<std::mutex> g(sim_fwu::run_lock());
    // A confirmation that comes twice or in another state returns here, before the reboot.
    if (s.number("fwu_running", 0) == 0 || s.number("fwu_state", 0) != IPC_SC::FUS_UPDATE_UI_READY) return;
    if (s.number("fwu_rollback", 0) != 0) {  // rolled back already: the interface ends it
      sim_fwu::finish(s, IPC_SC::ESC_ROLLBACK_SUCCESS, "");
      return;
    }
    std::string error;
    // Checked once more, because a file may have been replaced or deleted while the update waited
    // for its confirmation.
    if (!sim_fwu::check_needed(s, error)) {
      sim_fwu::finish(s, IPC_SC::ESL_FWU_FAILED, error);
    } else {
      sim_fwu::install_needed(s);
      s.set_number("fwu_installs", s.number("fwu_installs", 0) + 1);
      sim_fwu::finish(s, IPC_SC::ESC_FWU_SUCCESS, "");
    }
  }
  // Called after the run lock is released, so the reboot can use the run functions without a
  // deadlock.
  if (Sim_Model* m = sim_current_model(); m && m->reboot) m->reboot();
}
