// The log-server manager of one connection: the log server's client stub on the connection's
// log-server channel, the range of message ids the server holds, and the id of the last system
// log message the host was told about, kept per system address from one run to the next.
#pragma once

#include <cstdint>
#include <string>

#include "IPC_LogServer.h"
#include "esl/ESL_Debug.h"

class ConnectionStubHolder;

ESL_DEFINE_DEBUG_GROUP(syslog);

class LogServMgr : public IPC_LogServer::LogServer_client_stub {
 public:
  // The registry key and the port the log server is told for this workstation.
  static constexpr const char* kRegistryKey = "Software\\Vedavo\\VelmAdmin";
  static constexpr std::uint16_t kRegistrationPort = 12345;

  // Binds the stub to the log-server channel (which may throw) and makes the stored last seen
  // message id of this system the queue's.
  explicit LogServMgr(ConnectionStubHolder* holder);
  // Stores the queue's last seen message id for this system.
  ~LogServMgr() override;

  // "last_syslog_message_id_" and the address in dotted form.
  static std::string MakeMessageIdValueName(std::uint32_t system_address);
  // The stored id for the value name; 0 when there is none or the store cannot be read.
  static std::int32_t ReadLastSessionMessageId(const std::string& value_name);
  // False when the store cannot be written; nothing is reported.
  static bool SaveLastSessionMessageId(const std::string& value_name, std::int32_t id);

  // Tells the log server where this workstation is; `range` gets the ids it holds.
  void RegisterAdminUI(IPC_LogServer::RangeRecord* range);
  // Fetches the messages not yet seen (at most 1024) and tells the host the most severe
  // severity among them; failures are logged and leave the last seen id where it was.
  void CheckImportantEvents();
  // The events of `range`; the last seen id moves up to the newest one fetched.
  void ReadEventsInRange(IPC_LogServer::RangeRecord* range, IPC_LogServer::LogEventArray* events);

  std::int32_t first_id() const { return first_id_; }
  std::int32_t last_id() const { return last_id_; }
  const std::string& value_name() const { return value_name_; }
  const t_ip_address& system_address() const { return system_address_; }
  const t_ip_address& local_address() const { return local_address_; }

 private:
  using LogServer_client_stub::RegisterAdminUI;

  t_ip_address system_address_;
  t_ip_address local_address_;
  std::int32_t last_id_ = 0;
  std::int32_t first_id_ = 0;
  std::string value_name_;
};
