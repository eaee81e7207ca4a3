// The simulated system's persistent state: one SQLite file of named settings.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Values.h"

struct sqlite3;

class Sim_State {
 public:
  // Opens or creates the file (and its folder); throws ESL_Exception on failure.
  explicit Sim_State(const std::string& path);
  ~Sim_State();
  Sim_State(const Sim_State&) = delete;
  Sim_State& operator=(const Sim_State&) = delete;

  std::optional<std::string> get(const std::string& key) { return values_.get(key); }
  void set(const std::string& key, const std::string& value) { values_.put(key, value); }
  void erase(const std::string& key) { values_.erase(key); }
  std::map<std::string, std::string> all() { return values_.all(); }
  const std::string& path() const { return path_; }

  // $XDG_DATA_HOME/velmsim (else ~/.local/share/velmsim)/<name>.
  static std::string default_path(const std::string& name);

 private:
  Sim_Db db_;
  Sim_Values values_{db_, "settings", "State file"};
  std::string path_;
};
