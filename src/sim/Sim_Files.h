// The simulated system's file areas: one folder per serving application (file manager, streamer)
// and file area beside the state file, served on the file, listing, transfer and file-information
// interfaces. Every name is resolved beneath its area: absolute names, ".." and symbolic links are
// refused. Uploads are written under a hidden temporary name and renamed on their close, so a cut
// transfer never leaves a partial file under the final name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IPC_File_Info_Interfaces.h"
#include "IPC_File_List_io_Interfaces.h"
#include "IPC_File_Transfer_io_Interfaces.h"
#include "IPC_File_io_Interfaces.h"

class Sim_Model;

// A file descriptor closed at scope end.
class Sim_Fd {
 public:
  Sim_Fd() = default;
  explicit Sim_Fd(int fd) : fd_(fd) {}
  Sim_Fd(Sim_Fd&& o) noexcept : fd_(o.release()) {}
  Sim_Fd& operator=(Sim_Fd&& o) noexcept;
  Sim_Fd(const Sim_Fd&) = delete;
  Sim_Fd& operator=(const Sim_Fd&) = delete;
  ~Sim_Fd();
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class Sim_Files {
 public:
  // Applications that serve files (t_app_type).
  static constexpr int kFileManager = 17;
  static constexpr int kStreamer = 18;
  static constexpr int kAreaFaxCoverTemplatesRO = 34;  // IO_FAX_COV_TEMPL_RO
  // Largest file a whole-file read hands out, and the block size of portioned reads.
  static constexpr std::size_t kMaxWholeFile = 64u << 20;
  static constexpr std::size_t kBlock = 131072;
  // Prefix of the temporary names of uploads in progress; hidden from listings.
  static constexpr const char* kPartPrefix = ".velm-part-";

  // The folders live in "<state file without .sqlite>-files/"; leftovers of uploads cut by a
  // previous run are removed. Registers itself for the servants of `model`. Throws ESL_Exception.
  Sim_Files(const std::string& state_path, Sim_Model* model);
  ~Sim_Files();
  Sim_Files(const Sim_Files&) = delete;
  Sim_Files& operator=(const Sim_Files&) = delete;

  const std::string& root() const { return root_; }
  // The preinstalled auto-attendant project and the per-language stock and example prompts,
  // written when the system project area does not exist yet (Velmsim_Options::seed_auto_attendant).
  void seed_auto_attendant();
  // An administrator's project in the user project area: its source project file with one
  // dialog playing `greeting`, and that prompt; false when a file could not be written.
  bool seed_user_project(const std::string& name, const std::string& greeting);
  // The descriptor of the mobile client package the system offers for download
  // ("velmmobile/bb/velmmobile.jad" in the user-interface area), written when it is missing
  // (Velmsim_Options::seed_mobile_client).
  void seed_mobile_client();
  // The folder of an area of an application ("<root>/FileManager/IO_AA_USER"); empty for an
  // unknown application or area.
  std::string area_folder(int app, int area) const;
  static bool known_app(int app) { return app == kFileManager || app == kStreamer; }
  // Areas the system's own files fill: nothing is written, renamed or deleted there.
  static bool read_only(int app, int area) { return app == kStreamer && area == kAreaFaxCoverTemplatesRO; }

  // A name split into its components ("/" alone is the area); false when it is absolute or
  // holds "..".
  // The provisioning areas (their names may start with "/" and quote segments with blanks).
  static constexpr int kAreaTFTP = 14, kAreaHTTPS = 49;
  static bool split_name(const std::string& name, std::vector<std::string>& parts, int area);
  // The directory `parts[0..n)` of the area, opened beneath the area without following any
  // link (created on the way when `create`); an invalid fd when refused or missing.
  Sim_Fd open_dir(int app, int area, const std::vector<std::string>& parts, std::size_t n, bool create);
  // The parent directory of `name` and its last component; invalid when refused, missing or
  // when the name is the area itself.
  Sim_Fd open_parent(int app, int area, const std::string& name, std::string& leaf, bool create = false);

  bool create_dir(int app, int area, const std::string& name);
  bool delete_dir(int app, int area, const std::string& name);
  bool clean_dir(int app, int area, const std::string& name);
  bool delete_file(int app, int area, const std::string& name);
  bool rename(int app, int from_area, const std::string& from, int to_area, const std::string& to);

  struct Entry {
    std::string name;
    std::int64_t size;
  };
  // Subdirectories or regular files of a directory, sorted by name; false when refused or
  // missing.
  bool list(int app, int area, const std::string& name, bool dirs, std::vector<Entry>& out);

  // Whole files: false when refused, missing, not a regular file or larger than kMaxWholeFile.
  bool read_file(int app, int area, const std::string& name, std::string& data);
  // Written under a temporary name and renamed over the final one.
  bool write_file(int app, int area, const std::string& name, const void* data, std::size_t size);

  // An upload in progress: the temporary file beside its final name.
  struct Upload {
    Sim_Fd dir;
    Sim_Fd fd;
    std::string temp;
    std::string leaf;
  };
  bool begin_upload(int app, int area, const std::string& name, Upload& out);
  // Renames the temporary file over the final name; false (and nothing renamed) on failure.
  static bool commit_upload(Upload& up);
  // Removes the temporary file.
  static void abort_upload(Upload& up);
  // A regular file opened for reading beneath its area.
  Sim_Fd open_read(int app, int area, const std::string& name);

  Sim_Model* model() const { return model_; }

 private:
  void seed_fax_templates();
  void remove_leftovers(int dirfd, int depth);
  std::string root_;
  Sim_Model* model_;
};

// The file areas of the calling servant's system, or null.
Sim_Files* sim_current_files();

// Servant factories of the file interfaces on one application (kFileManager or kStreamer).
IPC_File_io::File_io_Module_factories sim_file_io_factories(int app);
IPC_File_List_io::File_List_io_Module_factories sim_file_list_factories(int app);
IPC_File_Transfer_io::File_Transfer_io_Module_factories sim_file_transfer_factories(int app);
IPC_File_Info::File_Info_Module_factories sim_file_info_factories();
