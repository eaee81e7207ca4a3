// The simulated system's small update paths: the update agent's "ready" signal, the small
// model's image update service (images received into a folder beside the state file), and the
// update application's storage-card and system-type answers on its own port. Kept in the state
// file; tests set the storage card's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPC_CompactFlash_Interfaces.h"
#include "IPC_SystemInfo_Interfaces.h"
#include "IPC_UpdateAgent_Interfaces.h"
#include "IPC_UpdateWren_Interfaces.h"

class Sim_Model;
class Sim_Objects;
class Sim_System_Store;

class Sim_Updater {
 public:
  // Images go to "<folder of path>/images". Registers itself for the servants of `model`.
  Sim_Updater(const std::string& path, Sim_Model* model);
  ~Sim_Updater();
  Sim_Updater(const Sim_Updater&) = delete;
  Sim_Updater& operator=(const Sim_Updater&) = delete;

  std::uint32_t ui_ready_count();
  std::uint32_t reboots();
  std::string image_folder() const { return images_; }
  // The storage card's state and the answer to its next commands.
  void set_card_status(IPC_CompactFlash::CF_Status status);
  // Every write of an image fails after this many blocks (-1: never).
  void fail_writes_after(std::int32_t blocks);

  Sim_Objects& objects() { return *objects_; }
  std::mutex& upload_lock() { return upload_lock_; }
  struct Upload {
    bool begun = false;
    std::string name;  // the image being received, empty when none is open
    std::int32_t blocks = 0;
  };
  Upload& upload() { return upload_; }
  std::int32_t write_limit() const { return write_limit_; }

  // One file a system fetches from an FTP server for a firmware update.
  struct Fetch_Item {
    std::int32_t box = 0;  // the group member it is for
    std::string url;       // ftp://host:port/path
    std::string user, password;
    std::string dest;      // full local path
  };
  // Fetches the items one after another on a worker of its own (a previous fetch is waited
  // for). Every box's progress is kept in `store`'s "group_download_progress"; `done` runs on
  // the worker with true when every item arrived, before the progress reads finished.
  void start_fetch(Sim_System_Store* store, std::vector<Fetch_Item> items, std::function<void(bool)> done);
  // The password of the FTP location of an update order, by system type; kept in memory only.
  void remember_ftp_password(std::int32_t system_type, const std::string& password);
  std::string ftp_password(std::int32_t system_type);

 private:
  Sim_Model* model_;
  std::unique_ptr<Sim_Objects> objects_;
  std::string images_;
  std::mutex upload_lock_;
  Upload upload_;
  std::int32_t write_limit_ = -1;
  std::thread fetcher_;
  std::atomic<bool> stop_fetch_{false};
  std::mutex ftp_lock_;
  std::map<std::int32_t, std::string> ftp_passwords_;
};

// The updater of the system that serves the current call; null when there is none.
Sim_Updater* sim_current_updater();

IPC_UpdateAgent::UpdateAgent_Module_factories sim_update_agent_factories();
IPC_UpdateWren::UpdateWren_Module_factories sim_update_wren_factories();
IPC_CompactFlash::CompactFlash_Module_factories sim_compact_flash_factories();
IPC_SystemInfo::SystemInfo_Module_factories sim_system_info_factories();
