// The simulated system's log server: the event log (events numbered by consecutive ids, with
// their type, severity, time and text), the severities of event types, the registered
// administration programs, the SIP and provider statistics and the hardware monitors, kept in
// the state file and served on the log server's interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Values.h"

struct sqlite3;
struct XRPC_Module_Def;
class Sim_Model;

namespace IPC_LogServer {
struct LogEventArray;
struct LogEventTypeRecordList;
struct HardwareMonitorsRecord;
}  // namespace IPC_LogServer
struct SIPStatisticsRecord;
struct ITSP_StatisticsRecord;
struct ITSP_StatisticsRecord_Array;

class Sim_Log_Server {
 public:
  struct Range {
    std::int32_t from;
    std::int32_t to;
  };

  // Opens the file (its own connection) and makes the tables; registers itself for the
  // servants of `model`. Throws ESL_Exception.
  Sim_Log_Server(const std::string& path, Sim_Model* model);
  ~Sim_Log_Server();
  Sim_Log_Server(const Sim_Log_Server&) = delete;
  Sim_Log_Server& operator=(const Sim_Log_Server&) = delete;

  struct Event {
    std::int32_t type;
    std::int32_t severity;
    std::uint32_t timestamp;
    std::string message;
  };
  // Stores one event under the next id (the given id is not used) and returns that id.
  std::int32_t add_event(std::int32_t type, std::int32_t severity, std::uint32_t timestamp,
                         const std::string& message);
  // Stores the events in one transaction under consecutive ids; returns the last id.
  std::int32_t add_events(const std::vector<Event>& events);
  // The ids held: {first, last}; {0, 0} while the log is empty.
  Range id_range();
  // The ids of the events whose time lies in [from, to]; {0, 0} when there are none.
  Range id_range_by_time(std::uint32_t from, std::uint32_t to);
  // The events with ids in [from, to], in id order, at most kMaxEventsPerAnswer of them.
  void events(std::int32_t from, std::int32_t to, IPC_LogServer::LogEventArray* out);
  static constexpr std::int32_t kMaxEventsPerAnswer = 8192;
  // The range of the last events() request; {0, 0} before the first.
  Range last_events_range();

  // The messages with ids up to last_id dropped, as the log rotation does.
  void purge_events(std::int32_t last_id);
  void event_types(IPC_LogServer::LogEventTypeRecordList* out);
  void set_event_types(const IPC_LogServer::LogEventTypeRecordList& types);

  // Administration programs that registered, "a.b.c.d:port", in order of first registration.
  void register_admin(const std::string& endpoint);
  std::vector<std::string> registered_admins();

  void sip_statistics(SIPStatisticsRecord* out);
  void set_sip_statistics(const SIPStatisticsRecord& s);
  void reset_sip_statistics();
  void itsp_statistics(ITSP_StatisticsRecord_Array* out);
  // Replaces the provider with the same id, or adds it.
  void set_itsp_statistics(const ITSP_StatisticsRecord& s);
  void reset_itsp_statistics();
  std::uint32_t pcm_resets();  // times the PCM statistics were reset (all circuits or one)
  // Zeroes the error counters of the system's own PCM circuit (every circuit for -1) and of its
  // ISDN link in the reported states, with the reset time now.
  void reset_pcm_statistics(int circuit = -1);

  void hardware_monitors(IPC_LogServer::HardwareMonitorsRecord* out);
  std::uint32_t start_time() const { return start_time_.load(); }
  // The system started again (after a reboot or a shutdown): its start time is now.
  void new_run() { start_time_.store(static_cast<std::uint32_t>(std::time(nullptr))); }

 private:
  void exec(const char* sql);
  std::string blob(const char* key) { return values_.get(key).value_or(std::string()); }
  void store_blob(const char* key, const std::string& value) { values_.put(key, value); }
  std::uint32_t now() const;

  std::mutex lock_;
  Sim_Db db_;
  Sim_Values values_{db_, "log_blobs", "Log server store"};
  Sim_Model* model_;
  std::atomic<std::uint32_t> start_time_;
  Range last_events_range_{0, 0};
  std::string address_;
};

// The log server of the calling servant's system, or null.
Sim_Log_Server* sim_current_log_server();
// The log server's module table (servants on the current system's store).
XRPC_Module_Def sim_log_server_module_def();
