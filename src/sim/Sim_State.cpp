/*
 * Finds and opens the SQLite file that holds a simulated system's settings. The constructor
 * creates missing folders, opens the file and makes sure the settings table exists, throwing if a
 * step fails.
 */
#include "sim/Sim_State.h"

#include <errno.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "esl/ESL_String.h"
#include "sim/Sim_Sqlite.h"

namespace {

// Creates each level in turn: "/a/b" tries "/a", then "/a/b". Existing levels are accepted, and
// new ones are open to their owner only.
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

}  // namespace

std::string Sim_State::default_path(const std::string& name) {
  // A relative XDG_DATA_HOME is ignored. With HOME=/home/u the name "x" gives
  // "/home/u/.local/share/velmsim/x".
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
    // The message is copied before sqlite3_free releases it.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    db_.reset();
    throw ESL_Exception("State file '%s' is not usable: %s", path.c_str(), msg.c_str());
  }
}

Sim_State::~Sim_State() {}
