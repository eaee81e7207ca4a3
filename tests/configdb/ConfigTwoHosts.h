// Two library hosts (configdb_host) logged in to one velmsim, as "admin" (a) and "operator" (b),
// for the tests of change notifications between administration programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "SimTestSupport.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"

// The change notices of configuration modules `sim` sent: "<module> <tables...> -> <reached>".
inline std::vector<std::string> notices_sent(Velmsim& sim) {
  std::vector<std::string> r;
  for (const Velmsim::Config_Notice& n : sim.config_notices_sent()) {
    std::string s = std::to_string(n.module);
    for (std::int32_t t : n.tables) s += " " + std::to_string(t);
    r.push_back(s + " -> " + std::to_string(n.reached));
  }
  return r;
}

struct Two_Hosts {
  Temp_Dir dir;
  Velmsim sim;
  bool operator_added;
  Host_Process a, b;

  explicit Two_Hosts(std::uint32_t address)
      : sim(options(address, dir.path)),
        operator_added(start()),
        a(CONFIGDB_HOST, sim.address_text(), "admin", "first-Admin-pw", true),
        b(CONFIGDB_HOST, sim.address_text(), "operator", "second-Admin-pw", true) {}

  bool logged_in() {
    // Two programs log in at once under the tests' load: the wait is generous.
    const bool ok = operator_added && a.wait_line("logged-in", 1, 120000) && b.wait_line("logged-in", 1, 120000);
    if (!ok) {
      for (const auto& l : a.lines) std::fprintf(stderr, "a| %s\n", l.c_str());
      for (const auto& l : b.lines) std::fprintf(stderr, "b| %s\n", l.c_str());
    }
    return ok;
  }

  // `from` changes one value of the module's table and the system takes it; `to` hears of it.
  static void update(Host_Process& from, Host_Process& to, const std::string& module, int table) {
    ASSERT_TRUE(from.send("update " + module + " " + std::to_string(table)));
    ASSERT_TRUE(from.wait_line("updated", 1));
    EXPECT_EQ(from.last("updated"), "updated 0");
    ASSERT_TRUE(to.wait_with(module + "_Listener, RunUpdate arrived...", 1));
  }

  // Lets late notices arrive, then checks that neither host was told of a failure.
  void settle() {
    a.pump(300);
    b.pump(300);
    EXPECT_EQ(a.count("report"), 0u);
    EXPECT_EQ(b.count("report"), 0u);
  }

 private:
  static Velmsim_Options options(std::uint32_t address, const std::string& dir) {
    Velmsim_Options o;
    o.address = address;
    o.state_file = dir + "/state.sqlite";
    o.admin_password = "first-Admin-pw";
    return o;
  }
  bool start() {
    bool ok = sim.login().add_admin("operator", "second-Admin-pw");
    sim.start();
    return ok;
  }
};
