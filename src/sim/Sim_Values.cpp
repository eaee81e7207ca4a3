/*
 * Keeps strings by key in one SQLite table, and builds XDR records and numbers on top of the same
 * two calls, get and put. Each call prepares its own statement and binds keys and values as
 * parameters. The database must be open and create() must have run before the other calls can
 * succeed.
 */
#include "sim/Sim_Values.h"

#include <sqlite3.h>

#include <exception>

#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"

Sim_Values::Sim_Values(const Sim_Db& db, std::string table, std::string label)
    : db_(db), table_(std::move(table)), label_(std::move(label)) {}

void Sim_Values::fail(const char* what) const {
  // sqlite3_errmsg describes the connection's latest call, so this has to run before anything else
  // uses the connection.
  throw ESL_Exception("%s: %s: %s", label_.c_str(), what, sqlite3_errmsg(db_));
}

void Sim_Values::create() {
  // SQL parameters cannot stand for a table name, so it is joined into the text here and in each
  // statement below; it must be a valid SQL identifier.
  sim_sqlite_exec(db_, ("CREATE TABLE IF NOT EXISTS " + table_ + " (key TEXT PRIMARY KEY, value BLOB NOT NULL)").c_str(),
                  label_.c_str());
}

std::optional<std::string> Sim_Values::get(const std::string& key) const {
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, ("SELECT value FROM " + table_ + " WHERE key = ?1").c_str(), -1, &st.s, nullptr) !=
      SQLITE_OK)
    fail("read value");
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(st.s);
  // A missing key gives nullopt, while a stored empty value gives an empty string.
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) fail("read value");
  const void* p = sqlite3_column_blob(st.s, 0);
  // SQLite returns a null pointer for a blob of length zero, which std::string must not be given.
  // Taking the length from SQLite keeps zero bytes inside the value.
  return std::string(static_cast<const char*>(p ? p : ""), std::size_t(sqlite3_column_bytes(st.s, 0)));
}

void Sim_Values::put(const std::string& key, const std::string& value) {
  Sim_Stmt st;
  // Inserts a new key or overwrites an existing one in a single statement.
  if (sqlite3_prepare_v2(db_, ("INSERT OR REPLACE INTO " + table_ + " (key, value) VALUES (?1, ?2)").c_str(), -1,
                         &st.s, nullptr) != SQLITE_OK)
    fail("store value");
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_blob(st.s, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail("store value");
}

void Sim_Values::erase(const std::string& key) {
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, ("DELETE FROM " + table_ + " WHERE key = ?1").c_str(), -1, &st.s, nullptr) != SQLITE_OK)
    fail("erase value");
  sqlite3_bind_text(st.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  // Erasing a key that does not exist also ends in SQLITE_DONE and is no error.
  if (sqlite3_step(st.s) != SQLITE_DONE) fail("erase value");
}

std::map<std::string, std::string> Sim_Values::all() const {
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, ("SELECT key, value FROM " + table_ + " ORDER BY key").c_str(), -1, &st.s, nullptr) !=
      SQLITE_OK)
    fail("read values");
  std::map<std::string, std::string> out;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    const void* p = sqlite3_column_blob(st.s, 1);
    out[reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0))] =
        std::string(static_cast<const char*>(p ? p : ""), std::size_t(sqlite3_column_bytes(st.s, 1)));
  }
  return out;
}

bool Sim_Values::record(const std::string& key, xdrproc_t proc, void* out) const {
  std::optional<std::string> blob = get(key);
  if (!blob) return false;
  sim_xdr_decode(proc, *blob, out);
  return true;
}

void Sim_Values::put_record(const std::string& key, xdrproc_t proc, const void* value) {
  // XDR procedures take a non-const pointer because they serve both directions; encoding only
  // reads the value.
  put(key, sim_xdr_encode(proc, const_cast<void*>(value)));
}

std::int64_t Sim_Values::number(const std::string& key, std::int64_t fallback) const {
  std::optional<std::string> v = get(key);
  if (!v || v->empty()) return fallback;
  try {
    return std::stoll(*v);
  } catch (const std::exception&) {
    return fallback;
  }
}
