// The simulated system's own administration areas in the state file: records and settings by
// name (PSTN layout, calibration, DHCP, cluster and group state, what tests set), the installed
// patches and packages, and the package area, a folder beside the state file.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_XDR.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Values.h"

struct sqlite3;
class Sim_Model;

class Sim_System_Store {
 public:
  // Opens the file (its own connection), makes the tables and the package folder
  // "<state file>.packages"; registers itself for the servants of `model`. Throws ESL_Exception.
  Sim_System_Store(const std::string& path, Sim_Model* model);
  ~Sim_System_Store();
  Sim_System_Store(const Sim_System_Store&) = delete;
  Sim_System_Store& operator=(const Sim_System_Store&) = delete;

  Sim_Model* model() const { return model_; }

  // A record stored encoded under `key`; false (record untouched) when there is none.
  bool record(const std::string& key, xdrproc_t proc, void* out) { return values_.record(key, proc, out); }
  void set_record(const std::string& key, xdrproc_t proc, const void* value) { values_.put_record(key, proc, value); }
  std::int64_t number(const std::string& key, std::int64_t fallback) { return values_.number(key, fallback); }
  void set_number(const std::string& key, std::int64_t value) { values_.put_number(key, value); }
  std::optional<std::string> text(const std::string& key) { return values_.get(key); }
  void set_text(const std::string& key, const std::string& value) { values_.put(key, value); }
  void erase(const std::string& key) { values_.erase(key); }

  // Hardware limits of a system model by name, as tests set them; none (the caller's default
  // answers) until set. A value of -1 removes the limit again.
  void set_hardware_limit(std::int32_t systemType, const std::string& name, std::int32_t value);
  std::optional<std::int32_t> hardware_limit(std::int32_t systemType, const std::string& name);

  struct Patch {
    std::int32_t id;
    std::string name, descr, status;
    std::uint32_t stamp;
  };
  std::vector<Patch> patches();
  std::optional<Patch> patch(std::int32_t id);
  std::optional<Patch> patch_named(const std::string& name);
  std::int32_t add_patch(const std::string& name, const std::string& descr);
  bool remove_patch(std::int32_t id);

  // Installed packages by kind: the name and version now, and the version before the last
  // extraction of that kind (empty when there was none).
  struct Package {
    std::int32_t type;
    std::string name, version, previous;
  };
  std::vector<Package> packages();
  std::optional<Package> package(std::int32_t type);
  void install_package(std::int32_t type, const std::string& name, const std::string& version);
  // Back to the previous version of `type`; false when there is none.
  bool roll_back(std::int32_t type);

  // Calibration requests: kind 1 echo, 2 gains; progress as the calibration reports it.
  // What a request asked for: the port, its voice group, the receive gain and the number sent.
  struct Calibration_Task {
    std::int32_t port = 0, group = 0, rx_gain = 0, tx_gain = 0;
    std::string phone;
  };
  std::int32_t add_calibration(std::int32_t kind, std::int32_t progress);
  std::int32_t add_calibration(std::int32_t kind, std::int32_t progress, const Calibration_Task& task);
  std::optional<Calibration_Task> calibration_task(std::int32_t id);
  std::optional<std::int32_t> calibration_progress(std::int32_t id);
  void set_calibration_progress(std::int32_t id, std::int32_t progress);
  void stop_calibration(std::int32_t id);

  const std::string& package_dir() const { return package_dir_; }

 private:
  void exec(const char* sql);

  std::recursive_mutex lock_;
  Sim_Db db_;
  Sim_Values values_{db_, "sys_values", "System store"};
  Sim_Model* model_;
  std::string package_dir_;
};

// A zeroed array of n records for an answer; null for none (an empty array owns no block).
template <class T>
T* sim_answer_array(std::size_t n) {
  if (n == 0) return nullptr;
  auto* p = static_cast<T*>(XRPC_Alloc(sizeof(T) * n));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

// True for one file name of an area: 1 to 255 bytes, no folder part, no control bytes, and not
// hidden (no leading dot, which also refuses "." and "..").
bool sim_plain_file_name(std::string_view name);
inline bool sim_plain_file_name(const char* name) { return name && sim_plain_file_name(std::string_view(name)); }

// The store of the calling servant's system; throws when the call belongs to none.
Sim_System_Store& sim_system_store();
// The store of `model`, or null.
Sim_System_Store* sim_system_store_of(Sim_Model* model);
// Another system of this process whose store satisfies `pred`, or null.
Sim_System_Store* sim_other_system_store(const Sim_System_Store* self, const std::function<bool(Sim_System_Store&)>& pred);
