#include "sim/Sim_State.h"

#include <errno.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "esl/ESL_String.h"
#include "sim/Sim_Sqlite.h"

namespace {

void make_dirs(const std::string& dir) {
  std::string cur;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    cur = dir.substr(0, pos);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
      throw ESL_Exception("Cannot create folder '%s', error %d", cur.c_str(), errno);
  }
}

using Stmt = Sim_Stmt;

}  // namespace

std::string Sim_State::default_path(const std::string& name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  return base + "/velmsim/" + name;
}

Sim_State::Sim_State(const std::string& path) : path_(path) {
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) make_dirs(path.substr(0, slash));
  db_.reset(sim_sqlite_open(path, "state file"));
  char* err = nullptr;
  if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                   nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "";
    sqlite3_free(err);
    db_.reset();
    throw ESL_Exception("State file '%s' is not usable: %s", path.c_str(), msg.c_str());
  }
}

Sim_State::~Sim_State() {}

std::optional<std::string> Sim_State::get(const std::string& key) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("State query failed: %s", sqlite3_errmsg(db_));
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  const unsigned char* v = sqlite3_column_text(st.s, 0);
  return std::string(v ? reinterpret_cast<const char*>(v) : "");
}

void Sim_State::set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("State update failed: %s", sqlite3_errmsg(db_));
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) throw ESL_Exception("State update failed: %s", sqlite3_errmsg(db_));
}

void Sim_State::erase(const std::string& key) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("State update failed: %s", sqlite3_errmsg(db_));
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) throw ESL_Exception("State update failed: %s", sqlite3_errmsg(db_));
}

std::map<std::string, std::string> Sim_State::all() {
  std::lock_guard<std::mutex> g(lock_);
  std::map<std::string, std::string> out;
  Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings ORDER BY key", -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("State query failed: %s", sqlite3_errmsg(db_));
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
  return out;
}
