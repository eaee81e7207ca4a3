// The debug-message server: on the host's request the library receives the server applications'
// debug datagrams and writes them into the administration log; the system controller is asked
// to send them (and to switch its remote-call monitor) through its debugging interface.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "IPC_Global.h"
#include "esl/ESL_Thread.h"
#include "platform/VelmExport.h"
#include "uilib/Admin_Log.h"

class ConnectionStubHolder;
class WS_UDP;

VELM_EXTERN_C_API bool DGSRV_Start(const char* log_folder);
VELM_EXTERN_C_API bool DGSRV_Stop();
VELM_EXTERN_C_API bool DGSRV_Running();
// True when the one-way request went out.
VELM_EXTERN_C_API bool XRPCMON_Set(std::int32_t on);
VELM_EXTERN_C_API bool XRPCMON_Running();

// The system controller's debugging interface over the connection's system-controller channel.
// Remote-call failures are thrown as XRPC_Error.
class SCSystemManager {
 public:
  explicit SCSystemManager(ConnectionStubHolder* holder);
  ~SCSystemManager();
  bool set_dbg_logging(bool on, const t_ip_endpoint& endpoint);
  void SetXrpcMonitor(unsigned char on);
  bool XrpcMonitorRunning();

 private:
  struct Stub;
  std::unique_ptr<Stub> stub_;
};

// Receives the debug datagrams of one system. Datagrams from any other address are ignored.
class DebugServerThread : public ESL_Thread {
 public:
  // Binds the UDP socket to local_address (0: any), port 0, and starts. Throws Socket_Error.
  DebugServerThread(std::string folder, std::uint32_t local_address,
                    std::uint32_t system_address);
  // Stops the thread, then closes every log file and the socket.
  ~DebugServerThread() override;

  t_ip_endpoint local_endpoint() const;
  std::uint64_t ignored() const { return ignored_.load(); }
  std::uint64_t dispatched() const { return dispatched_.load(); }

 protected:
  void execute() override;

 private:
  std::unique_ptr<WS_UDP> socket_;
  Admin_Log_Dispatcher dispatcher_;
  std::uint32_t system_address_;
  std::atomic<std::uint64_t> ignored_{0};
  std::atomic<std::uint64_t> dispatched_{0};
};

class AdminDebugManager {
 public:
  AdminDebugManager() = default;
  ~AdminDebugManager();
  // The system controller's answer; false also when anything failed (reported to the host).
  bool start(const char* log_folder);
  bool stop();
  bool running();
  // The running thread (tests); null when stopped.
  DebugServerThread* thread();

 private:
  bool send_request(bool on, const t_ip_endpoint& endpoint);

  std::mutex lock_;
  std::unique_ptr<DebugServerThread> thread_;
};
