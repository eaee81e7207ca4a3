/*
 * Keeps a simulated system's patches, packages, calibration requests and named settings in SQLite
 * tables of its state file. Each store registers itself under its model, and servants reach it
 * through sim_system_store(), which goes from the current model to the registry. Methods that run
 * SQL on the patch, package and calibration tables hold one recursive lock and throw when a
 * statement fails to prepare or a write fails to finish. Hardware limits are ordinary named values
 * under a key of their own.
 */
#include "sim/Sim_System_Store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_Error.h"

namespace {

// One registry for the process, built on first use, so it exists whenever the first store
// registers.
Sim_Model_Registry<Sim_System_Store>& registry() {
  static Sim_Model_Registry<Sim_System_Store> r;
  return r;
}

// The text is the connection's latest error, so this must run before any other call on that
// connection.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw ESL_Exception("System store: %s: %s", what, sqlite3_errmsg(db));
}

void prepare(sqlite3* db, Sim_Stmt& st, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) fail(db, "prepare");
}

// SQL NULL becomes an empty string. The text is copied at once, since SQLite's pointer lasts only
// until the statement steps on or is finalized.
std::string column_text(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

Sim_System_Store::Sim_System_Store(const std::string& path, Sim_Model* model)
    : model_(model), package_dir_(path + ".packages") {
  // values_ was constructed on db_ before the file was open, so its table can be created only
  // after this line.
  db_.reset(sim_sqlite_open(path, "system store"));
  values_.create();
  // AUTOINCREMENT keeps the id of a removed patch from being given to a later one. UNIQUE on the
  // name is what makes a second add of the same patch fail.
  exec("CREATE TABLE IF NOT EXISTS sys_patches (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL "
       "UNIQUE, descr TEXT NOT NULL, stamp INTEGER NOT NULL, status TEXT NOT NULL)");
  // The type is the key, so there is one row for each kind of package, holding the present version
  // and one step back.
  exec("CREATE TABLE IF NOT EXISTS sys_packages (type INTEGER PRIMARY KEY, name TEXT NOT NULL, "
       "version TEXT NOT NULL, previous TEXT NOT NULL, previous_name TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS sys_calibrations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
       "kind INTEGER NOT NULL, progress INTEGER NOT NULL)");
  // This id is not generated here: it is the one sys_calibrations gave the request.
  exec("CREATE TABLE IF NOT EXISTS sys_calibration_tasks (id INTEGER PRIMARY KEY, port INTEGER NOT NULL, "
       "grp INTEGER NOT NULL, rx_gain INTEGER NOT NULL, tx_gain INTEGER NOT NULL, phone TEXT NOT NULL)");
  // The folder is already there when a state file is opened again, so EEXIST is no error.
  if (::mkdir(package_dir_.c_str(), 0700) != 0 && errno != EEXIST)
    throw ESL_Exception("Cannot create package area '%s'", package_dir_.c_str());
  // Registration comes last, so servants cannot find a store whose tables or folder are not ready,
  // and a constructor that throws leaves no entry behind.
  registry().add(model_, this);
}

Sim_System_Store::~Sim_System_Store() {
  // Runs before the members are destroyed, so lookups stop finding the store before its connection
  // goes.
  registry().remove(model_, this);
}

void Sim_System_Store::exec(const char* sql) { sim_sqlite_exec(db_, sql, "system store"); }

std::vector<Sim_System_Store::Patch> Sim_System_Store::patches() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT id, name, descr, stamp, status FROM sys_patches ORDER BY id");
  std::vector<Patch> out;
  // The status (column 4) is passed before the stamp (column 3) because the values follow the
  // order of the fields in Patch, not that of the query.
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out.push_back({sqlite3_column_int(st.s, 0), column_text(st.s, 1), column_text(st.s, 2), column_text(st.s, 4),
                   std::uint32_t(sqlite3_column_int64(st.s, 3))});
  return out;
}

std::optional<Sim_System_Store::Patch> Sim_System_Store::patch(std::int32_t id) {
  for (Patch& p : patches())
    if (p.id == id) return p;
  return std::nullopt;
}

std::optional<Sim_System_Store::Patch> Sim_System_Store::patch_named(const std::string& name) {
  for (Patch& p : patches())
    if (p.name == name) return p;
  return std::nullopt;
}

// Returns the new patch's id. A name already in the table breaks the UNIQUE rule, so the step does
// not end in SQLITE_DONE and this throws.
std::int32_t Sim_System_Store::add_patch(const std::string& name, const std::string& descr) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT INTO sys_patches (name, descr, stamp, status) VALUES (?1, ?2, ?3, 'installed')");
  sqlite3_bind_text(st.s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 2, descr.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.s, 3, std::int64_t(std::time(nullptr)));
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "add patch");
  // The row id belongs to the connection's latest insert; the lock keeps another add_patch or
  // add_calibration from coming in between.
  return std::int32_t(sqlite3_last_insert_rowid(db_));
}

bool Sim_System_Store::remove_patch(std::int32_t id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM sys_patches WHERE id = ?1");
  sqlite3_bind_int(st.s, 1, id);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "remove patch");
  // Deleting an unknown id is no SQL error; the count of changed rows, 0 or 1, tells the two cases
  // apart.
  return sqlite3_changes(db_) > 0;
}

std::vector<Sim_System_Store::Package> Sim_System_Store::packages() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT type, name, version, previous FROM sys_packages ORDER BY type");
  std::vector<Package> out;
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out.push_back({sqlite3_column_int(st.s, 0), column_text(st.s, 1), column_text(st.s, 2), column_text(st.s, 3)});
  return out;
}

std::optional<Sim_System_Store::Package> Sim_System_Store::package(std::int32_t type) {
  for (Package& p : packages())
    if (p.type == type) return p;
  return std::nullopt;
}

// Installing 1.0, 2.0 and then 3.0 of one type leaves version 3.0 with previous 2.0; 1.0 is
// forgotten.
void Sim_System_Store::install_package(std::int32_t type, const std::string& name, const std::string& version) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Must be read before the REPLACE, which drops the old row. package() takes the same lock again,
  // which is why the mutex is recursive.
  std::optional<Package> now = package(type);
  Sim_Stmt st;
  prepare(db_, st,
          "INSERT OR REPLACE INTO sys_packages (type, name, version, previous, previous_name) "
          "VALUES (?1, ?2, ?3, ?4, ?5)");
  sqlite3_bind_int(st.s, 1, type);
  sqlite3_bind_text(st.s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 3, version.c_str(), -1, SQLITE_TRANSIENT);
  // A first installation stores an empty previous version, which roll_back takes as nothing to go
  // back to.
  sqlite3_bind_text(st.s, 4, now ? now->version.c_str() : "", -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 5, now ? now->name.c_str() : "", -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "install package");
}

bool Sim_System_Store::roll_back(std::int32_t type) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  // SQL computes all the right-hand sides from the old row, so version gets the previous value
  // before that is emptied. With 2.0 over 1.0 the row becomes 1.0 with no previous, and a second
  // call matches no row and returns false.
  prepare(db_, st,
          "UPDATE sys_packages SET version = previous, name = previous_name, previous = '', previous_name = '' "
          "WHERE type = ?1 AND previous <> ''");
  sqlite3_bind_int(st.s, 1, type);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "roll back package");
  return sqlite3_changes(db_) > 0;
}

// Stores a default task, so a request made this way also has a row in both tables.
std::int32_t Sim_System_Store::add_calibration(std::int32_t kind, std::int32_t progress) {
  return add_calibration(kind, progress, Calibration_Task{});
}

std::int32_t Sim_System_Store::add_calibration(std::int32_t kind, std::int32_t progress, const Calibration_Task& task) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT INTO sys_calibrations (kind, progress) VALUES (?1, ?2)");
  sqlite3_bind_int(st.s, 1, kind);
  sqlite3_bind_int(st.s, 2, progress);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "add calibration");
  // The generated id ties the two rows together and is what the caller uses to ask for progress,
  // read the task or stop the request.
  const std::int32_t id = std::int32_t(sqlite3_last_insert_rowid(db_));
  Sim_Stmt t;
  prepare(db_, t, "INSERT INTO sys_calibration_tasks (id, port, grp, rx_gain, tx_gain, phone) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  sqlite3_bind_int(t.s, 1, id);
  sqlite3_bind_int(t.s, 2, task.port);
  sqlite3_bind_int(t.s, 3, task.group);
  sqlite3_bind_int(t.s, 4, task.rx_gain);
  sqlite3_bind_int(t.s, 5, task.tx_gain);
  sqlite3_bind_text(t.s, 6, task.phone.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(t.s) != SQLITE_DONE) fail(db_, "add calibration task");
  return id;
}

std::optional<Sim_System_Store::Calibration_Task> Sim_System_Store::calibration_task(std::int32_t id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT port, grp, rx_gain, tx_gain, phone FROM sys_calibration_tasks WHERE id = ?1");
  sqlite3_bind_int(st.s, 1, id);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  Calibration_Task t;
  t.port = sqlite3_column_int(st.s, 0);
  t.group = sqlite3_column_int(st.s, 1);
  t.rx_gain = sqlite3_column_int(st.s, 2);
  t.tx_gain = sqlite3_column_int(st.s, 3);
  const unsigned char* phone = sqlite3_column_text(st.s, 4);
  t.phone = phone ? reinterpret_cast<const char*>(phone) : "";
  return t;
}

std::optional<std::int32_t> Sim_System_Store::calibration_progress(std::int32_t id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT progress FROM sys_calibrations WHERE id = ?1");
  sqlite3_bind_int(st.s, 1, id);
  // No row means the request is unknown or was stopped, which stays distinct from a stored
  // progress of 0.
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int(st.s, 0);
}

// An id without a row changes nothing and is not reported.
void Sim_System_Store::set_calibration_progress(std::int32_t id, std::int32_t progress) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "UPDATE sys_calibrations SET progress = ?2 WHERE id = ?1");
  sqlite3_bind_int(st.s, 1, id);
  sqlite3_bind_int(st.s, 2, progress);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "set calibration");
}

// Removes the request and its task, after which both lookups answer nothing. An unknown id passes
// quietly, as deleting no rows also ends in SQLITE_DONE.
void Sim_System_Store::stop_calibration(std::int32_t id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM sys_calibrations WHERE id = ?1");
  sqlite3_bind_int(st.s, 1, id);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "stop calibration");
  Sim_Stmt t;
  prepare(db_, t, "DELETE FROM sys_calibration_tasks WHERE id = ?1");
  sqlite3_bind_int(t.s, 1, id);
  if (sqlite3_step(t.s) != SQLITE_DONE) fail(db_, "stop calibration");
}

namespace {
// Type 3 and name "ports" give "hardware_limit/3/ports", so the same name can have a different
// limit for each system type.
std::string limit_key(std::int32_t type, const std::string& name) {
  return "hardware_limit/" + std::to_string(type) + "/" + name;
}
}  // namespace

void Sim_System_Store::set_hardware_limit(std::int32_t systemType, const std::string& name, std::int32_t value) {
  // Since -1 stands for removal, it can never be stored as a limit.
  if (value == -1)
    erase(limit_key(systemType, name));
  else
    set_number(limit_key(systemType, name), value);
}

std::optional<std::int32_t> Sim_System_Store::hardware_limit(std::int32_t systemType, const std::string& name) {
  const std::string key = limit_key(systemType, name);
  // Presence is tested apart from the value, so a limit of 0 is returned as a limit and not taken
  // for a missing one.
  if (!text(key)) return std::nullopt;
  return std::int32_t(number(key, -1));
}

Sim_System_Store* sim_system_store_of(Sim_Model* model) { return registry().find(model); }

Sim_System_Store* sim_other_system_store(const Sim_System_Store* self, const std::function<bool(Sim_System_Store&)>& pred) {
  return registry().find_store_if(self, pred);
}

// Both a missing model and a model without a store end in the throw, so callers can use the
// reference without a test.
Sim_System_Store& sim_system_store() {
  Sim_Model* m = sim_current_model();
  Sim_System_Store* s = m ? registry().find(m) : nullptr;
  if (!s) throw_internal_error("velmsim", "no simulated system serves this call");
  return *s;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and be
// refused as a control byte.
bool sim_plain_file_name(std::string_view n) {
  if (n.empty() || n.size() > 255 || n[0] == '.') return false;
  for (char c : n)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
