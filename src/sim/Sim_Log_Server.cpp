/*
 * Keeps the simulated log server's events, severities by event type, registered admin endpoints
 * and call statistics in a SQLite file, and serves them to remote callers. The servant at the end
 * holds no state: it finds the Sim_Log_Server of the current model through a registry and forwards
 * to it. Methods that use the database take `lock_`, and multi-row writes run in a transaction.
 * Statistics are stored as encoded records under fixed keys, so changing one means decoding,
 * editing and storing it whole. Circuit states are the exception, as they live in the system
 * store.
 */
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Slaves.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "IPC_LogServer.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Server.h"

namespace {

// Created on the first call, so objects registering early need not care about static
// initialisation order.
Sim_Model_Registry<Sim_Log_Server>& registry() {
  static Sim_Model_Registry<Sim_Log_Server> r;
  return r;
}

using Stmt = Sim_Stmt;

// Must be called right after the failing step, since the next call on the connection may replace
// the message it reads.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw ESL_Exception("Log server store: %s: %s", what, sqlite3_errmsg(db));
}

void prepare(sqlite3* db, Stmt& st, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) fail(db, "prepare");
}

// Takes the most significant byte first: 0x01020304 gives the numbers 1, 2, 3 and 4 in that order.
std::string ipv4_text(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
         std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

// The keys are part of the stored data: with a changed key, values already in a state file are no
// longer found. The first two hold encoded records, the third a decimal number.
constexpr const char* kSipKey = "sip_statistics";
constexpr const char* kItspKey = "itsp_statistics";
constexpr const char* kPcmResetsKey = "pcm_resets";

}  // namespace

// Existing tables are kept, so events and settings survive a restart on the same file, while the
// start time is new. AUTOINCREMENT keeps the id of a purged event from being given out again. The
// object registers itself last, when its tables are ready for a servant.
Sim_Log_Server::Sim_Log_Server(const std::string& path, Sim_Model* model)
    : model_(model), start_time_(static_cast<std::uint32_t>(std::time(nullptr))),
      address_(ipv4_text(model->address())) {
  db_.reset(sim_sqlite_open(path, "log server store"));
  exec("CREATE TABLE IF NOT EXISTS log_events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
       "type INTEGER NOT NULL, severity INTEGER NOT NULL, stamp INTEGER NOT NULL, "
       "message TEXT NOT NULL)");
  exec("CREATE INDEX IF NOT EXISTS log_events_stamp ON log_events (stamp)");
  exec("CREATE TABLE IF NOT EXISTS log_event_types (type INTEGER PRIMARY KEY, "
       "severity INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS log_admins (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
       "endpoint TEXT NOT NULL UNIQUE)");
  values_.create();
  registry().add(model_, this);
}

// Unregisters while the database is still open, so later lookups can't reach a half-destroyed
// object.
Sim_Log_Server::~Sim_Log_Server() {
  registry().remove(model_, this);
}

void Sim_Log_Server::exec(const char* sql) { sim_sqlite_exec(db_, sql, "log server store"); }

std::uint32_t Sim_Log_Server::now() const { return static_cast<std::uint32_t>(std::time(nullptr)); }

// A batch of one, so the locking, the transaction and the error handling are those of add_events.
std::int32_t Sim_Log_Server::add_event(std::int32_t type, std::int32_t severity, std::uint32_t timestamp,
                                       const std::string& message) {
  return add_events({{type, severity, timestamp, message}});
}

// Stores all events or none. Ids rise in list order and the result is the id of the last one, so
// the list must not be empty if the caller uses that result.
std::int32_t Sim_Log_Server::add_events(const std::vector<Event>& events) {
  std::lock_guard<std::mutex> g(lock_);
  // Stands outside the try block: if BEGIN itself fails there is no transaction of ours to roll
  // back.
  exec("BEGIN");
  try {
    Stmt st;
    prepare(db_, st, "INSERT INTO log_events (type, severity, stamp, message) VALUES (?1, ?2, ?3, ?4)");
    for (const Event& e : events) {
      // A statement that has been stepped must be reset before it takes new values; on the first
      // pass this has no effect.
      sqlite3_reset(st.s);
      sqlite3_bind_int(st.s, 1, e.type);
      sqlite3_bind_int(st.s, 2, e.severity);
      sqlite3_bind_int64(st.s, 3, e.timestamp);
      sqlite3_bind_text(st.s, 4, e.message.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "add event");
    }
    exec("COMMIT");
  } catch (...) {
    // Called directly, with its result ignored, so that a failing rollback can't replace the
    // exception that is being passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return static_cast<std::int32_t>(sqlite3_last_insert_rowid(db_));
}

Sim_Log_Server::Range Sim_Log_Server::id_range() {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "SELECT MIN(id), MAX(id) FROM log_events");
  // MIN and MAX return one row even for an empty table, with nulls in it, hence the type test. The
  // answer {0, 0} can't be mistaken for events, as the ids SQLite hands out here start at 1.
  if (sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_type(st.s, 0) == SQLITE_NULL) return {0, 0};
  return {sqlite3_column_int(st.s, 0), sqlite3_column_int(st.s, 1)};
}

// Both ends are included. The result spans the lowest to the highest matching id, and ids follow
// insertion, not time: with stamps 100, 300 and 110 on ids 1, 2 and 3, asking for 100 to 150 gives
// {1, 3}, and fetching that range returns event 2 as well.
Sim_Log_Server::Range Sim_Log_Server::id_range_by_time(std::uint32_t from, std::uint32_t to) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "SELECT MIN(id), MAX(id) FROM log_events WHERE stamp BETWEEN ?1 AND ?2");
  sqlite3_bind_int64(st.s, 1, from);
  sqlite3_bind_int64(st.s, 2, to);
  if (sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_type(st.s, 0) == SQLITE_NULL) return {0, 0};
  return {sqlite3_column_int(st.s, 0), sqlite3_column_int(st.s, 1)};
}

// Returns events in id order, at most kMaxEventsPerAnswer of them. A longer range is cut at its
// high end, so a caller gets the rest by asking again from the last received id plus one. The
// range asked for is remembered as it came, for last_events_range().
void Sim_Log_Server::events(std::int32_t from, std::int32_t to, IPC_LogServer::LogEventArray* out) {
  std::lock_guard<std::mutex> g(lock_);
  last_events_range_ = {from, to};
  Stmt st;
  prepare(db_, st,
          "SELECT id, type, severity, stamp, message FROM log_events WHERE id BETWEEN ?1 AND ?2 "
          "ORDER BY id LIMIT ?3");
  sqlite3_bind_int(st.s, 1, from);
  sqlite3_bind_int(st.s, 2, to);
  sqlite3_bind_int(st.s, 3, kMaxEventsPerAnswer);
  std::vector<IPC_LogServer::LogEventRecord> rows;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    IPC_LogServer::LogEventRecord r;
    IPC_LogServer::LogEventRecord_Construct(&r);
    r.eventId = sqlite3_column_int(st.s, 0);
    r.eventTypeId = sqlite3_column_int(st.s, 1);
    r.severity = sqlite3_column_int(st.s, 2);
    r.timestamp = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 3));
    const unsigned char* m = sqlite3_column_text(st.s, 4);
    // The copy is needed because SQLite's text is valid only until the next step.
    r.eventMessage = XRPC_Strdup(m ? reinterpret_cast<const char*>(m) : "");
    rows.push_back(r);
  }
  out->events.len = static_cast<std::uint32_t>(rows.size());
  out->events.val = sim_alloc_array<IPC_LogServer::LogEventRecord>(out->events.len);
  // A plain byte copy hands the message pointers over to `out`, whose owner frees them; `rows`
  // goes away without freeing them.
  if (!rows.empty()) std::memcpy(static_cast<void*>(out->events.val), rows.data(), rows.size() * sizeof rows[0]);
}

Sim_Log_Server::Range Sim_Log_Server::last_events_range() {
  std::lock_guard<std::mutex> g(lock_);
  return last_events_range_;
}

// Removes `last_id` itself too. Zero or a negative number removes nothing, since ids start at 1.
void Sim_Log_Server::purge_events(std::int32_t last_id) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "DELETE FROM log_events WHERE id <= ?1");
  sqlite3_bind_int(st.s, 1, last_id);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "purge events");
}

// The records hold two integers and no pointers, so the byte copy at the end is complete.
void Sim_Log_Server::event_types(IPC_LogServer::LogEventTypeRecordList* out) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "SELECT type, severity FROM log_event_types ORDER BY type");
  std::vector<IPC_LogServer::LogEventTypeRecord> rows;
  while (sqlite3_step(st.s) == SQLITE_ROW)
    rows.push_back({sqlite3_column_int(st.s, 0), sqlite3_column_int(st.s, 1)});
  out->logEventTypeRecord.len = static_cast<std::uint32_t>(rows.size());
  out->logEventTypeRecord.val = sim_alloc_array<IPC_LogServer::LogEventTypeRecord>(out->logEventTypeRecord.len);
  if (!rows.empty())
    std::memcpy(static_cast<void*>(out->logEventTypeRecord.val), rows.data(), rows.size() * sizeof rows[0]);
}

// Deleting and inserting share one transaction, so a failure brings the former list back. If a
// type occurs twice the later entry wins: (5, 1) followed by (5, 3) leaves severity 3. An empty
// list clears the table.
void Sim_Log_Server::set_event_types(const IPC_LogServer::LogEventTypeRecordList& types) {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN");
  try {
    // The list sent is the whole list the server keeps afterwards.
    exec("DELETE FROM log_event_types");
    Stmt st;
    prepare(db_, st, "INSERT OR REPLACE INTO log_event_types (type, severity) VALUES (?1, ?2)");
    for (std::uint32_t i = 0; i < types.logEventTypeRecord.len; ++i) {
      sqlite3_reset(st.s);
      sqlite3_bind_int(st.s, 1, types.logEventTypeRecord.val[i].eventTypeId);
      sqlite3_bind_int(st.s, 2, types.logEventTypeRecord.val[i].severity);
      if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "set event types");
    }
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// An endpoint that is already known is ignored through the UNIQUE column and keeps its place, so
// an admin may register repeatedly.
void Sim_Log_Server::register_admin(const std::string& endpoint) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "INSERT OR IGNORE INTO log_admins (endpoint) VALUES (?1)");
  sqlite3_bind_text(st.s, 1, endpoint.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "register");
}

// In order of first registration.
std::vector<std::string> Sim_Log_Server::registered_admins() {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  prepare(db_, st, "SELECT endpoint FROM log_admins ORDER BY seq");
  std::vector<std::string> out;
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
  return out;
}

void Sim_Log_Server::sip_statistics(SIPStatisticsRecord* out) {
  std::lock_guard<std::mutex> g(lock_);
  std::string b = blob(kSipKey);
  // Cleared before decoding because an XDR decoder allocates where it finds a null pointer and
  // would write through leftover values.
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  if (b.empty()) {
    // With nothing reported or reset yet, the counters are zero and count from the start of the
    // server.
    out->reset_time = start_time_;
    return;
  }
  sim_xdr_decode(::xdr_SIPStatisticsRecord, b, out);
}

void Sim_Log_Server::set_sip_statistics(const SIPStatisticsRecord& s) {
  std::lock_guard<std::mutex> g(lock_);
  // The coder takes a non-const pointer, hence the copy. It is shallow and shares what it points
  // to with the caller, so it must not be freed here.
  SIPStatisticsRecord copy = s;
  store_blob(kSipKey, sim_xdr_encode(::xdr_SIPStatisticsRecord, &copy));
}

// Stores a zeroed record instead of dropping the stored one, because without a record
// sip_statistics would report the start time as the reset time.
void Sim_Log_Server::reset_sip_statistics() {
  std::lock_guard<std::mutex> g(lock_);
  SIPStatisticsRecord s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.reset_time = now();
  store_blob(kSipKey, sim_xdr_encode(::xdr_SIPStatisticsRecord, &s));
}

// With nothing stored `out` is left as it came in, so the caller must pass a constructed, empty
// array.
void Sim_Log_Server::itsp_statistics(ITSP_StatisticsRecord_Array* out) {
  std::lock_guard<std::mutex> g(lock_);
  std::string b = blob(kItspKey);
  if (!b.empty()) sim_xdr_decode(::xdr_ITSP_StatisticsRecord_Array, b, out);
}

namespace {

// The stored provider list, freed with the object.
struct Itsp_List {
  // Owned by this object, including the strings and arrays the decoder allocates inside.
  ITSP_StatisticsRecord_Array a;
  explicit Itsp_List(const std::string& blob) {
    ITSP_StatisticsRecord_Array_Construct(&a);
    try {
      if (!blob.empty()) sim_xdr_decode(::xdr_ITSP_StatisticsRecord_Array, blob, &a);
    } catch (...) {
      // The destructor does not run for a constructor that throws, so what was decoded up to then
      // is freed here.
      ITSP_StatisticsRecord_Array_Free(&a);
      throw;
    }
  }
  ~Itsp_List() { ITSP_StatisticsRecord_Array_Free(&a); }
  // A copy would hold the same pointers and free them a second time.
  Itsp_List(const Itsp_List&) = delete;
  Itsp_List& operator=(const Itsp_List&) = delete;
};

// Both parts of the id must agree; an equal index with another hash counts as a different
// provider.
bool same_provider(const ITSP_StatisticsRecord& a, const ITSP_StatisticsRecord& b) {
  return a.tid.idx == b.tid.idx && a.tid.hash == b.tid.hash;
}

}  // namespace

// Builds a new list and stores it in place of the old one, with the reported provider at the end.
// If A, B and C are stored and B reports, `keep` is 2 and the new list of 3 is A, C, B; an unknown
// D would give A, B, C, D.
void Sim_Log_Server::set_itsp_statistics(const ITSP_StatisticsRecord& s) {
  std::lock_guard<std::mutex> g(lock_);
  Itsp_List all(blob(kItspKey));
  // Every stored provider but the one replaced, then a copy of the given one made through the
  // coder, so that the stored list owns nothing of the caller's.
  ITSP_StatisticsRecord given = s;
  std::string one = sim_xdr_encode(::xdr_ITSP_StatisticsRecord, &given);
  auto& list = all.a.itsp_stat_list;
  std::uint32_t keep = 0;
  // Counted beforehand so that the array can be allocated once at its exact length.
  for (std::uint32_t i = 0; i < list.len; ++i) keep += same_provider(list.val[i], s) ? 0 : 1;
  Itsp_List next("");
  next.a.itsp_stat_list.len = keep + 1;
  next.a.itsp_stat_list.val = sim_alloc_array<ITSP_StatisticsRecord>(keep + 1);
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < list.len; ++i) {
    if (same_provider(list.val[i], s)) continue;
    std::memcpy(static_cast<void*>(&next.a.itsp_stat_list.val[k++]), &list.val[i], sizeof list.val[i]);
    // After the byte copy both lists hold the same pointers. Clearing the old slot leaves `next`
    // as the only owner, otherwise the two destructors would free them twice.
    std::memset(static_cast<void*>(&list.val[i]), 0, sizeof list.val[i]);  // moved into `next`
  }
  ITSP_StatisticsRecord_Construct(&next.a.itsp_stat_list.val[k]);
  sim_xdr_decode(::xdr_ITSP_StatisticsRecord, one, &next.a.itsp_stat_list.val[k]);
  store_blob(kItspKey, sim_xdr_encode(::xdr_ITSP_StatisticsRecord_Array, &next.a));
}

void Sim_Log_Server::reset_itsp_statistics() {
  std::lock_guard<std::mutex> g(lock_);
  std::string b = blob(kItspKey);
  // No provider has reported, so there is nothing to reset and no empty list is stored.
  if (b.empty()) return;
  Itsp_List all(b);
  // The providers stay; their registration times start again.
  for (std::uint32_t i = 0; i < all.a.itsp_stat_list.len; ++i) {
    ITSP_StatisticsRecord& r = all.a.itsp_stat_list.val[i];
    r.registered_at = r.expires_at = r.registration_duration = 0;
  }
  store_blob(kItspKey, sim_xdr_encode(::xdr_ITSP_StatisticsRecord_Array, &all.a));
}

// Says how often a reset was asked for, over the life of the state file; the number is kept as
// decimal text.
std::uint32_t Sim_Log_Server::pcm_resets() {
  std::lock_guard<std::mutex> g(lock_);
  std::string b = blob(kPcmResetsKey);
  return b.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(b));
}

// Counts the request first, so pcm_resets() rises even when no board has reported states. It then
// reads the stored states, clears the error counters of the chosen circuit and writes the record
// back. A negative circuit selects all: with circuits 1 and 2 stored, 2 changes only the second
// and -1 changes both. Only rows under clusterPstnStates are touched.
void Sim_Log_Server::reset_pcm_statistics(int circuit) {
  std::lock_guard<std::mutex> g(lock_);
  std::string b = blob(kPcmResetsKey);
  std::uint32_t n = b.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(b));
  store_blob(kPcmResetsKey, std::to_string(n + 1));
  PstnStatesToUi states;
  // The decoder needs null pointers to allocate into, as in sip_statistics.
  std::memset(static_cast<void*>(&states), 0, sizeof states);
  if (!sim_system_store().record("pstn_states", xdr_PstnStatesToUi, &states)) return;
  const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  NodePstnStatesToUi& own = states.clusterPstnStates;
  for (std::uint32_t i = 0; i < own.pcmStates.len; ++i) {
    PcmStateRecord& r = own.pcmStates.val[i];
    if (circuit >= 0 && r.pcmNo != circuit) continue;
    r.frameSlips = r.crcErrors = r.bpvErrors = r.frameErrors = 0;
    r.resetStatisticsTime = now;
  }
  // A circuit can have a row in this list as well as in the one above, found by the same pcmNo, so
  // both are searched.
  for (std::uint32_t i = 0; i < own.isdnStates.len; ++i) {
    IsdnStateRecord& r = own.isdnStates.val[i];
    if (circuit >= 0 && r.pcmNo != circuit) continue;
    r.noDlDownTimes = r.noVelmCondorErrMsgs = r.noSwitchErrMsgs = 0;
    r.resetStatisticsTime = now;
  }
  sim_system_store().set_record("pstn_states", xdr_PstnStatesToUi, &states);
  // Releases what decoding allocated inside `states`; the struct itself is on the stack.
  XDR_Free(&states, xdr_PstnStatesToUi);
}

void Sim_Log_Server::hardware_monitors(IPC_LogServer::HardwareMonitorsRecord* out) {
  // A healthy single node without slaves, batteries, RAID or USB devices.
  IPC_LogServer::HardwareMonitorsRecord_Construct(out);
  out->nodeOrSlaveId = 0;
  std::memset(out->nodeName, 0, sizeof out->nodeName);
  std::string name = "velmsim-" + address_;
  // Copies at most one byte less than the field holds. With the zero fill before it, a name that
  // is too long is cut but still ends in a null byte.
  std::memcpy(out->nodeName, name.data(), std::min(name.size(), sizeof out->nodeName - 1));
  out->temperatureSensorA = 41;
  out->temperatureSensorB = 39;
  out->psuStatusA = true;
  out->psuStatusB = false;
  out->fansCount = 2;
  out->isFanOk[0] = out->isFanOk[1] = true;
  out->acPowerStatus = PS_OK;
  out->batteryStatus = PS_ABSENT;
  out->cpuUtilization[0] = 3;
  out->discFreePercents[0] = 80;
  out->collectionOf_DiskStatus.DiskCount = 1;
  // Seconds since this object was created, not since the host started.
  out->upTime = static_cast<std::int32_t>(now() - start_time_);
  out->HWUsbStatus.nodeId = 0;
  out->HWUsbStatus.slaveId = 0;
}

Sim_Log_Server* sim_current_log_server() {
  Sim_Model* m = sim_current_model();
  return registry().find(m);
}

// ---- the servant -------------------------------------------------------------------------------

namespace {

// Lets the servant's methods use the result without a test: a call that reaches no log server ends
// in an internal error.
Sim_Log_Server* server() {
  Sim_Log_Server* s = sim_current_log_server();
  if (!s) throw_internal_error("velmsim", "no log server serves this call");
  return s;
}

// Gives the text under which an admin is stored, so equal endpoints must yield equal text. An
// address that is not version 4 is written as "?" before the port.
std::string endpoint_text(const t_ip_endpoint& ep) {
  if (ep.addr.version != 4) return "?:" + std::to_string(ep.port);
  return ipv4_text(ep.addr.ip4) + ":" + std::to_string(ep.port);
}

class Log_Server_Servant : public IPC_LogServer::LogServer {
 public:
  void AddEvent(IPC_LogServer::LogEventRecord* e) override {
    // The eventId sent by the caller is not used, as the store assigns its own. A null message
    // becomes an empty one because the store takes a string.
    server()->add_event(e->eventTypeId, e->severity, e->timestamp, e->eventMessage ? e->eventMessage : "");
  }
  // Answers with the ids now in the log, so a newly registered admin knows what it can fetch with
  // GetEventsInRange; {0, 0} means the log is empty.
  void RegisterAdminUI(t_ip_endpoint* ep, IPC_LogServer::RangeRecord* r) override {
    Sim_Log_Server* s = server();
    s->register_admin(endpoint_text(*ep));
    Sim_Log_Server::Range range = s->id_range();
    r->from = range.from;
    r->to = range.to;
  }
  void GetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* r) override { server()->event_types(r); }
  void SetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* t) override { server()->set_event_types(*t); }
  void GetEventsInRange(IPC_LogServer::RangeRecord* range, IPC_LogServer::LogEventArray* r) override {
    server()->events(range->from, range->to, r);
  }
  void GetIdRangeByTimeInterval(IPC_LogServer::TimeIntervalRecord* t, IPC_LogServer::RangeRecord* r) override {
    Sim_Log_Server::Range range = server()->id_range_by_time(t->timeFrom, t->timeTo);
    r->from = range.from;
    r->to = range.to;
  }
  void GetHardwareMonitors(IPC_LogServer::HardwareMonitorsRecord* r) override { server()->hardware_monitors(r); }
  // The answer has one record for this node. Unit records are gathered in a local array first
  // because their number is known only after the call; if there are none, slaveRecords stays as it
  // was passed in.
  void GetHwMonitorsForClusterNodes(IPC_LogServer::HardwareMonitorsArrayRecord* r) override {
    Sim_Log_Server* s = server();
    r->nodeRecords.len = 1;
    r->nodeRecords.val = sim_alloc_array<IPC_LogServer::HardwareMonitorsRecord>(1);
    s->hardware_monitors(r->nodeRecords.val);
    // The expansion units that are connected report theirs.
    IPC_LogServer::HardwareMonitorsRecord units[32];
    const std::uint32_t n = sim_expansion_unit_monitors(units, 32);
    if (n) {
      r->slaveRecords.len = n;
      r->slaveRecords.val = sim_alloc_array<IPC_LogServer::HardwareMonitorsRecord>(n);
      std::copy(units, units + n, r->slaveRecords.val);
    }
  }
  // Here and in the methods like it, server() is called only for its check, so a call that no log
  // server serves fails instead of getting a plausible answer.
  void GetUsbStatus(UsbStatusRecord* r) override {
    (void)server();
    r->nodeId = 0;
    r->isSlave = false;
    r->slaveId = 0;
    r->status[0] = r->status[1] = USB_Undefined;
  }
  // No PSTN boards: nothing is reported.
  void GetAllStates(AllStatesRecordToUi* r) override {
    (void)server();
    (void)r;
  }
  void GetPstnStatesClusterAndSlaves(PstnStatesClusterAndSlavesToUi* r) override {
    (void)server();
    (void)r;
  }
  // The circuit states of the system and its expansion units as last reported to the system
  // store (none until a board reports).
  void GetPSTNStatuses(PstnStatesToUi* r) override {
    (void)server();
    // The result is not needed: with no stored record the caller gets `r` without circuit rows
    // from here.
    sim_system_store().record("pstn_states", xdr_PstnStatesToUi, r);
  }
  // Leaves the circuit argument to its default, while the method for one circuit passes the number
  // on.
  void ResetAllPCMStatistics() override { server()->reset_pcm_statistics(); }
  void ClusterPcmCall42(ClusterOrSlavePcmNo*) override { (void)server(); }
  void ClusterPcmCall43(ClusterOrSlavePcmNo*) override { (void)server(); }
  void ResetPCMStatisticsForCircuit(std::int16_t circuit) override { server()->reset_pcm_statistics(circuit); }
  // The SIP application's report of its counters and of one provider.
  void SipStatisticsCall45(SIPStatisticsRecord* s) override { server()->set_sip_statistics(*s); }
  void GetSIPStatistics(SIPStatisticsRecord* r) override { server()->sip_statistics(r); }
  void ResetSIPStatistics() override { server()->reset_sip_statistics(); }
  void ItspStatisticsCall50(ITSP_StatisticsRecord* s) override { server()->set_itsp_statistics(*s); }
  void GetITSPStatistics(ITSP_StatisticsRecord_Array* r) override { server()->itsp_statistics(r); }
  void ResetITSPStatistics() override { server()->reset_itsp_statistics(); }
  // The same moment from which hardware_monitors counts upTime.
  xrpc_uint32_t GetSystemStartTime() override { return server()->start_time(); }
  void release() override { delete this; }
};

// The servant frees itself in release(), so the pointer is handed over without a smart pointer.
XRPC_Interface* make_log_server(XRPC_Server_Context*) { return new Log_Server_Servant; }

}  // namespace

// The definition starts zeroed and is returned by value, so the caller owns it and may place it in
// its own list of modules.
XRPC_Module_Def sim_log_server_module_def() {
  IPC_LogServer::LogServerModule_factories f;
  f.LogServer = &make_log_server;
  XRPC_Module_Def d{};
  IPC_LogServer::LogServerModule_module_def(&d, f);
  return d;
}
