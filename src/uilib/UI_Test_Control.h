// UI-test control: the host registers with the UI-test controller, which then drives the host
// through this library's own remote-call server (module IPC_UTC2UI). Each command reaches the
// host's message sink as ADM_DLL_UTC_COMMAND and waits up to 300000 ms for the host's answer.
//
// The host's side: on ADM_DLL_UTC_COMMAND, wParam is the `IPC_UTC2UI::cparm*` and lParam the
// `HosterUTCData*`; both stay valid until the host calls CMN_UTC_SetEvent(data->event), even
// when the library has stopped waiting (a late answer then only frees them).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Thread.h"
#include "platform/VelmExport.h"

namespace IPC_UTC2UI {
struct cparm;
}
struct t_ip_endpoint;
struct XRPC_Module_Def;
class WS_TCP;
class XRPC_TCP_Connection;
class XRPC_Client_Connection;

#pragma pack(push, 1)
struct HosterUTCData {
  std::int32_t command;   // IPC_UTC2UI::UTC2UICommand
  std::uint32_t event;    // what the host passes to CMN_UTC_SetEvent when it has answered
  std::int32_t int_result;
  unsigned char bool_result;
  char str_result[256];   // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(HosterUTCData) == 269, "layout of HosterUTCData");

// Registers the host with the UI-test controller; 0 on success (failures reach the host's
// exception callback).
VELM_EXTERN_C_API std::int32_t CMN_UTC_Register(std::int32_t instance, const char* user_name);
// The host's answer to one ADM_DLL_UTC_COMMAND is complete. False for an unknown event.
VELM_EXTERN_C_API bool CMN_UTC_SetEvent(std::uint32_t event);

ESL_DEFINE_DEBUG_GROUP(utc);
ESL_DEFINE_DEBUG_GROUP(UTC);

// ---- waiting for the host ---------------------------------------------------------------------

inline constexpr std::uint32_t UTC_HOST_WAIT_MS = 300000;

// The time base of the answer waits. Tests put a manual clock in place and call
// utc_wake_waiters() after moving it.
class UTC_Clock {
 public:
  virtual ~UTC_Clock() = default;
  virtual std::uint64_t now_ms() = 0;
};
// Installs a clock (null: the steady clock); the clock must outlive every wait.
void utc_set_clock(UTC_Clock* clock);
void utc_wake_waiters();
// Commands posted to the host and not answered yet (including those no longer waited for).
std::size_t utc_outstanding();

// One command on its way to the host and back; lives on the stack of one servant operation.
class UTC2HosterEnvelopeBase {
 public:
  UTC2HosterEnvelopeBase(std::int32_t command, IPC_UTC2UI::cparm* parm);
  virtual ~UTC2HosterEnvelopeBase() = default;
  UTC2HosterEnvelopeBase(const UTC2HosterEnvelopeBase&) = delete;
  UTC2HosterEnvelopeBase& operator=(const UTC2HosterEnvelopeBase&) = delete;

  // Posts the command and waits for the answer; true when the host answered in time. The
  // answer is then in data().
  bool run();
  const HosterUTCData& data() const { return data_; }
  // "<command> to <wid>: <name>('<p2>', '<p3>')".
  const char* description();

 protected:
  // Hands the host its copies; the result is not looked at.
  virtual bool send(IPC_UTC2UI::cparm* parm, HosterUTCData* data) = 0;

  HosterUTCData data_;
  IPC_UTC2UI::cparm* parm_;  // not owned
  ESL_String description_;
};

class UTC2HosterEnvelope : public UTC2HosterEnvelopeBase {
 public:
  using UTC2HosterEnvelopeBase::UTC2HosterEnvelopeBase;

 protected:
  bool send(IPC_UTC2UI::cparm* parm, HosterUTCData* data) override;
};

// The module served by the UI-test server (servant UTC2UI_impl<UTC2HosterEnvelope>).
const XRPC_Module_Def* utc2ui_module_def();

// ---- the UI-test server -------------------------------------------------------------------------

// Serves IPC_UTC2UI on a free port of the loopback address. Only loopback peers are served, and
// of those only the processes of this user where the peer's socket owner can be found.
class UTC_Test_Server : public ESL_Thread {
 public:
  // Throws Socket_Error when the port cannot be bound.
  UTC_Test_Server();
  ~UTC_Test_Server() override;
  std::uint16_t port() const;
  std::size_t connection_count();

 protected:
  void execute() override;

 private:
  std::unique_ptr<WS_TCP> listener_;
  std::mutex lock_;
  std::vector<XRPC_TCP_Connection*> connections_;
};

// Whether a connection from `peer` to our `local` endpoint may be served: the peer is a loopback
// address and, when its socket is found in the kernel's table, belongs to this user.
bool utc_peer_allowed(const t_ip_endpoint& local, const t_ip_endpoint& peer);
// The owner of the local TCP socket bound to `socket_end` and connected to `other_end` (both
// IPv4); -1 when no such socket is listed.
long tcp_socket_owner(const t_ip_endpoint& socket_end, const t_ip_endpoint& other_end);

// ---- registration ------------------------------------------------------------------------------

// The direct connection to the UI-test controller (the system's AT_UTC port, or the address in
// the environment variable "Velm_UTC") and what the registration tells it.
class UTCSupport {
 public:
  // Throws ESL_Exception when the controller cannot be reached.
  UTCSupport(std::uint32_t system_address, std::uint16_t server_port);
  ~UTCSupport();

  // 0, or -1 when the controller refused or could not be reached.
  std::int32_t register_ui(std::uint8_t app_type, std::int32_t instance, const char* user_name);

  std::uint32_t local_address() const { return local_address_; }
  std::uint16_t server_port() const { return server_port_; }
  std::uint32_t controller_address() const { return controller_address_; }

 private:
  std::unique_ptr<XRPC_Client_Connection> connection_;
  std::uint32_t controller_address_ = 0;
  std::uint32_t local_address_ = 0;
  std::uint16_t server_port_ = 0;
};
