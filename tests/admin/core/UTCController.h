// A UI-test controller of a running VelmAdmin, as the real remote controller speaks to it: the
// program's registration with velmsim names the port; each call carries the window id, the name
// and up to two parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "IPC_UTC2UI.h"
#include "WaitFor.h"
#include "sim/Sim_UTC.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Free.h"

struct UTCParm {
  std::string name, p2, p3;
  IPC_UTC2UI::cparm c{};
  UTCParm(std::int32_t wid, std::string n, std::string a = "", std::string b = "")
      : name(std::move(n)), p2(std::move(a)), p3(std::move(b)) {
    c.wid = wid;
    c.name = name.data();
    c.p2 = p2.data();
    c.p3 = p3.data();
  }
};

struct UTCController {
  explicit UTCController(const Sim_UTC_Registration& r)
      : connection(sim_utc_connect(r)), stub(std::make_unique<IPC_UTC2UI::Control_client_stub>(connection.get())) {}
  int command(int wid, const std::string& name, const std::string& p2 = "") {
    UTCParm p(wid, name, p2);
    return stub->Command(&p.c);
  }
  int set(int wid, const std::string& name, const std::string& p2) {
    UTCParm p(wid, name, p2);
    return stub->Set(&p.c);
  }
  std::string get(int wid, const std::string& name) {
    UTCParm p(wid, name);
    char* out = nullptr;
    stub->Get(&p.c, &out);
    std::string s = out ? out : "";
    XRPC_Free(out);
    return s;
  }
  // A row of the window's only table whose column holds the text.
  bool find(int wid, const std::string& column, const std::string& text) { return find(wid, "", column, text); }
  // A row of the named table whose column holds the text.
  bool find(int wid, const std::string& table, const std::string& column, const std::string& text) {
    UTCParm p(wid, table, column, text);
    return stub->TableFind(&p.c);
  }
  // Writes the text into the named column of the named table's current row.
  bool table_set(int wid, const std::string& table, const std::string& column, const std::string& text) {
    UTCParm p(wid, table, column, text);
    return stub->TableSet(&p.c);
  }
  // The named column of the named table's current row.
  std::string table_get(int wid, const std::string& table, const std::string& column) {
    UTCParm p(wid, table, column);
    char* out = nullptr;
    stub->TableGet(&p.c, &out);
    std::string s = out ? out : "";
    XRPC_Free(out);
    return s;
  }
  std::unique_ptr<XRPC_Client_Connection> connection;
  std::unique_ptr<IPC_UTC2UI::Control_client_stub> stub;
};

// The program's latest UI-test registration with the system once more than `after` have come,
// waited for up to `ms`; false when none came.
inline bool wait_utc_registration(Sim_Model& model, Sim_UTC_Registration& reg, std::size_t after = 0,
                                  int ms = 60000) {
  return wait_for(
      [&] {
        auto regs = sim_utc_registrations(&model);
        if (regs.size() <= after) return false;
        reg = regs.back();
        return true;
      },
      ms);
}
