// What the proxy tests share: values of a member's argument or result type (filled from a seed,
// compared field by field, freed), the library side of a connection to velmsim, and the
// connection an interface is called on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IPC_AdminUI.h"
#include "IPC_Global.h"
#include "IPC_KDBClient.h"
#include "ProxiesTable.h"
#include "RecordWalk.h"
#include "velmnet/IP_Types.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/WinVelmNConnection.h"
#include "velmnet/XRPC_LFTP_VelmN_Server.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace proxies_test {

// One value of a member's argument or result type, zeroed, in memory of its own.
class Value {
 public:
  explicit Value(const Value_Type& t) : t_(t), mem_(new std::max_align_t[words(t.size)]) {
    std::memset(static_cast<void*>(mem_.get()), 0, words(t.size) * sizeof(std::max_align_t));
  }
  ~Value() { release(); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  void* ptr() { return t_.size ? static_cast<void*>(mem_.get()) : nullptr; }

  // Deterministic content from `seed` that the type's coder accepts.
  void fill(std::uint64_t seed) {
    if (t_.kind == Value_Kind::none) return;
    if (t_.kind == Value_Kind::text) {
      std::string s = "text-" + std::to_string(seed);
      char* p = XRPC_Strdup(s.c_str());
      std::memcpy(ptr(), &p, sizeof p);
      return;
    }
    records_test::Rng rng(seed);
    records_test::fill(ptr(), t_.desc, rng);
  }

  // As fill, for a call velmsim serves: a configuration read's ticket is the one the library
  // sends (the administration user interface by application), the only one velmsim takes.
  void fill_for_velmsim(std::uint64_t seed) {
    fill(seed);
    if (t_.kind == Value_Kind::record && t_.desc == &xtd_KDB_ClientTicket) {
      auto* ticket = static_cast<KDB_ClientTicket*>(ptr());
      ticket->type = kdbct_ByAppID;
      ticket->app_id = AT_ADMIN_UI;
    }
  }

  // Differences from `other`, each as "path: what".
  std::vector<std::string> differences(Value& other, const std::string& what) {
    if (t_.kind == Value_Kind::none) return {};
    if (t_.kind == Value_Kind::text) {
      char *a = text(), *b = other.text();
      if (!a || !b || std::strcmp(a, b) != 0)
        return {what + ": text '" + (a ? a : "(null)") + "' != '" + (b ? b : "(null)") + "'"};
      return {};
    }
    return records_test::compare(ptr(), other.ptr(), t_.desc, what);
  }

  // Frees what the value owns and zeroes it again.
  void release() {
    if (!mem_ || !t_.size) return;
    if (t_.kind == Value_Kind::text)
      XRPC_Free(text());
    else if (t_.kind == Value_Kind::record)
      XDR_Free_Safe(ptr(), t_.proc);
    std::memset(ptr(), 0, t_.size);
  }

 private:
  static std::size_t words(std::size_t size) { return (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1; }
  char* text() {
    char* p = nullptr;
    std::memcpy(&p, ptr(), sizeof p);
    return p;
  }
  const Value_Type& t_;
  std::unique_ptr<std::max_align_t[]> mem_;
};

// Seeds of a member's argument and result.
inline std::uint64_t arg_seed(const Interface_Entry& i, const Member_Entry& m) {
  return (std::uint64_t(i.hash) << 32) ^ (m.call_id & ~0x100u) ^ 0xA;
}
inline std::uint64_t result_seed(const Interface_Entry& i, const Member_Entry& m) {
  return (std::uint64_t(i.hash) << 32) ^ (m.call_id & ~0x100u) ^ 0x5A00;
}

// The library's side of a connection: the upcall server on the tunnel and one connection manager.
struct Library {
  XRPC_Module_Def def{};
  std::unique_ptr<XRPC_LFTP_VelmN_Server> upcall;
  std::unique_ptr<VelmN_Server> server;
  std::unique_ptr<WinVelmN_ConnectionManager> mgr;
  std::vector<std::unique_ptr<XRPC_Client_Connection>> direct;
  std::uint32_t address;

  explicit Library(std::uint32_t a) : address(a) {
    ::IPC_AdminUI_module_def(&def, ::IPC_AdminUI_default_factories());
    upcall.reset(XRPC_LFTP_VelmN_Server::create(2, 100, &def, nullptr));
    server = std::make_unique<VelmN_Server>("adminui:proxies", 100, upcall.get(), nullptr, 60000, 250000);
    mgr = std::make_unique<WinVelmN_ConnectionManager>(VelmN_Peer_Address{address, 0}, false);
  }
  ~Library() {
    direct.clear();
    mgr.reset();
    server.reset();
    upcall.reset();
  }

  // The channel or direct connection that carries interface `i`.
  XRPC_Client_Connection* connection_for(const Interface_Entry& i) {
    if (i.app >= 0) return mgr->get_connection(i.app);
    t_ip_endpoint ep;
    ep.addr.set_v4(address);
    ep.port = i.port;
    direct.push_back(std::make_unique<XRPC_LX_TCP_Client_Connection>(ep, 0, 0, 10000));
    return direct.back().get();
  }
};

inline const Interface_Entry* find_interface(const char* name) {
  for (std::size_t k = 0; k < kInterfaceCount; ++k)
    if (std::strcmp(kInterfaces[k].name, name) == 0) return &kInterfaces[k];
  return nullptr;
}

}  // namespace proxies_test
