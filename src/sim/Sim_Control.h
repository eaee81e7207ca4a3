// The simulated system controller's control side: application state (restarts, shutdowns, the
// server addresses), certificates (real X.509 made and checked with OpenSSL), the customer-
// support link, the hardware answers (boards, RAID, LEDs, console port, speaker sounds) and the
// redundancy counters of the user registration manager. Kept in the state file; tests set the
// answers and read what the servants were asked.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xrpc/XRPC_XDR.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Values.h"

struct sqlite3;
class Sim_Model;

namespace IPC_SC {
struct SC_Module_factories;
}
namespace IPC_SC_Speaker {
struct SC_Speaker_Module_factories;
}

class Sim_Control {
 public:
  // Opens the file (its own connection) and makes the tables; registers itself for the
  // servants of `model`. Throws ESL_Exception.
  Sim_Control(const std::string& path, Sim_Model* model);
  ~Sim_Control();
  Sim_Control(const Sim_Control&) = delete;
  Sim_Control& operator=(const Sim_Control&) = delete;

  // Named values: texts, and records in their XDR form.
  std::optional<std::string> value(const std::string& key) { return values_.get(key); }
  void set_value(const std::string& key, const std::string& value) { values_.put(key, value); }
  void erase(const std::string& key) { values_.erase(key); }
  template <class T>
  void set_record(const std::string& key, xdrproc_t proc, const T& record) {
    values_.put_record(key, proc, &record);
  }
  // Decodes the record stored under `key` into constructed storage; false when none is stored.
  bool record(const std::string& key, xdrproc_t proc, void* out) { return values_.record(key, proc, out); }
  std::int64_t number(const std::string& key, std::int64_t fallback) { return values_.number(key, fallback); }
  void set_number(const std::string& key, std::int64_t v) { values_.put_number(key, v); }
  // Counts an event ("count:<name>") and keeps its last detail ("last:<name>").
  void note(const std::string& name, const std::string& detail = "");
  std::int64_t count(const std::string& name) { return number("count:" + name, 0); }
  std::string last(const std::string& name) { return value("last:" + name).value_or(""); }

  // Certificates and key, as PEM texts (the key never leaves the store but through the
  // certificate interface).
  std::optional<std::string> pem(const std::string& kind);
  void set_pem(const std::string& kind, const std::string& text);
  void erase_pem(const std::string& kind);
  std::vector<std::string> trusted();
  void set_trusted(const std::vector<std::string>& pems);

  Sim_Model* model() const { return model_; }

 private:
  void exec(const char* sql);
  std::mutex lock_;
  std::mutex note_lock_;  // one count update at a time
  Sim_Db db_;
  Sim_Values values_{db_, "control_values", "Control store"};
  Sim_Model* model_;
};

// The control store of the calling servant's system, or null.
Sim_Control* sim_current_control();

// Installs the modelled servants of the system controller's interfaces into its factories.
void sim_control_factories(IPC_SC::SC_Module_factories& f);
// The speaker module's factories with the modelled speaker servant.
IPC_SC_Speaker::SC_Speaker_Module_factories sim_speaker_factories();
// The user registration manager's module table with the modelled client-login servant.
struct XRPC_Module_Def;
XRPC_Module_Def sim_urm_module_def();
