/*
 * Keeps named binary values in one SQLite table, keyed by kind and name, and turns SQLite errors
 * into exceptions. The record methods add XDR encoding on top of get and put. Apart from dump, the
 * methods do not take lock_ themselves: the caller holds it across its whole sequence, and wraps
 * writes that belong together in transaction.
 */
#include "sim/Sim_Objects.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_Error.h"

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
  // The message is the connection's latest error, so this must be called before any other use of
  // that connection.
  throw ESL_Exception("Object store: %s: %s", what, sqlite3_errmsg(db));
}

void prepare(sqlite3* db, Sim_Stmt& st, const std::string& sql) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) fail(db, "prepare");
}

void bind_text(sqlite3* db, Sim_Stmt& st, int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
  if (sqlite3_bind_text(st.s, i, v.data(), int(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail(db, "bind");
}

}  // namespace

Sim_Objects::Sim_Objects(const std::string& path, const char* table) : table_(table) {
  // The objects include keys and passwords the system must use as they are (VPN pre-shared
  // keys, PPP passwords): the state file is the owner's alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  // The mode given to open counts only when the file is created; this also narrows a file that
  // already existed. It comes before SQLite opens the file, so nothing is written under wider
  // permissions.
  if (::chmod(path.c_str(), 0600) != 0) throw ESL_Exception("Cannot make '%s' private", path.c_str());
  db_.reset(sim_sqlite_open(path, "object store"));
  exec(("CREATE TABLE IF NOT EXISTS " + table_ +
        " (kind TEXT NOT NULL, name TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY (kind, name))")
           .c_str());
}

Sim_Objects::~Sim_Objects() {}

void Sim_Objects::exec(const char* sql) { sim_sqlite_exec(db_, sql, "object store"); }

bool Sim_Objects::get(const std::string& kind, const std::string& name, std::string* value) {
  Sim_Stmt st;
  prepare(db_, st, "SELECT value FROM " + table_ + " WHERE kind = ?1 AND name = ?2");
  bind_text(db_, st, 1, kind);
  bind_text(db_, st, 2, name);
  int rc = sqlite3_step(st.s);
  // No row is a normal answer and leaves value untouched.
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) fail(db_, "read");
  const void* b = sqlite3_column_blob(st.s, 0);
  value->assign(static_cast<const char*>(b), std::size_t(sqlite3_column_bytes(st.s, 0)));
  return true;
}

void Sim_Objects::put(const std::string& kind, const std::string& name, const std::string& value) {
  Sim_Stmt st;
  // The update keeps the row and its rowid, by which list sorts. INSERT OR REPLACE would delete
  // the row and add a new one, moving the object to the end. The table name is joined into the
  // text because SQL parameters cannot stand for identifiers.
  prepare(db_, st, "INSERT INTO " + table_ +
                       " (kind, name, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (kind, name) DO UPDATE SET value = excluded.value");
  bind_text(db_, st, 1, kind);
  bind_text(db_, st, 2, name);
  if (sqlite3_bind_blob(st.s, 3, value.data(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail(db_, "bind");
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "write");
}

bool Sim_Objects::erase(const std::string& kind, const std::string& name) {
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM " + table_ + " WHERE kind = ?1 AND name = ?2");
  bind_text(db_, st, 1, kind);
  bind_text(db_, st, 2, name);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "delete");
  // Tells whether the object existed; deleting a missing one is not an error.
  return sqlite3_changes(db_) > 0;
}

void Sim_Objects::erase_kind(const std::string& kind) {
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM " + table_ + " WHERE kind = ?1");
  bind_text(db_, st, 1, kind);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "delete");
}

std::vector<std::pair<std::string, std::string>> Sim_Objects::list(const std::string& kind) {
  Sim_Stmt st;
  prepare(db_, st, "SELECT name, value FROM " + table_ + " WHERE kind = ?1 ORDER BY rowid");
  bind_text(db_, st, 1, kind);
  std::vector<std::pair<std::string, std::string>> out;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
    const void* b = sqlite3_column_blob(st.s, 1);
    out.emplace_back(n ? n : "", std::string(static_cast<const char*>(b), std::size_t(sqlite3_column_bytes(st.s, 1))));
  }
  // The loop also ends on an error, so this keeps a partly read list from passing as complete.
  if (rc != SQLITE_DONE) fail(db_, "list");
  return out;
}

bool Sim_Objects::get_record(const std::string& kind, const std::string& name, xdrproc_t proc, void* value) {
  std::string blob;
  if (!get(kind, name, &blob)) return false;
  // The storage must be zeroed beforehand, and what decoding allocates in it belongs to the
  // caller; Sim_Owned takes care of both.
  sim_xdr_decode(proc, blob, value);
  return true;
}

void Sim_Objects::put_record(const std::string& kind, const std::string& name, xdrproc_t proc, void* value) {
  put(kind, name, sim_xdr_encode(proc, value));
}

std::string Sim_Objects::dump() {
  // Must not be called with lock() held: the mutex is not recursive.
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // Sorting by key makes two dumps comparable whatever the order of storing, and hex keeps binary
  // values on one line.
  prepare(db_, st, "SELECT kind, name, hex(value) FROM " + table_ + " ORDER BY kind, name");
  std::string out;
  while (sqlite3_step(st.s) == SQLITE_ROW)
    for (int c = 0; c < 3; ++c) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
      out += t ? t : "";
      out += c == 2 ? '\n' : ' ';
    }
  return out;
}
