#include "sim/Sim_Sqlite.h"

#include <sqlite3.h>

#include <cctype>

#include "esl/ESL_String.h"

sqlite3* sim_sqlite_open(const std::string& path, const char* what) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw ESL_Exception("Cannot open %s '%s': %s", what, path.c_str(), msg.c_str());
  }
  sqlite3_busy_timeout(db, 5000);
  // Commits are handed to the kernel without waiting for the disk: what was written outlives a
  // killed or restarted program, and a loss of power is not part of what the system simulates.
  sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  return db;
}

void sim_sqlite_exec(sqlite3* db, const char* sql, const char* what) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    std::string label = what;
    if (!label.empty()) label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
    throw ESL_Exception("%s: %s", label.c_str(), msg.c_str());
  }
}

void Sim_Db::reset(sqlite3* db) {
  if (db_) sqlite3_close_v2(db_);
  db_ = db;
}

Sim_Stmt::~Sim_Stmt() { sqlite3_finalize(s); }
