// A host of the library for the two-session tests: connects and logs in, prints "logged-in", then
// answers commands read line by line until its input closes:
//   update <module> <table>   changes one value of the table and sends it: "updated <result>"
//                             (inside the open transaction, if one was begun)
//   begin                     opens a transaction: "begun <0|1>"
//   commit                    commits it: "committed <data manager's answer>"
//   tables <module number>    what its change listener received: "tables <n> <count>: <ids...>"
// Usage: configdb_host <address> <user> <password>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "ConfigTables.h"
#include "ConfigTransactions.h"
#include "HostSession.h"
#include "IPC_DBLogon.h"
#include "uilib/Config_Update_Listeners.h"
#include "uilib/VelmUILibA.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void report(std::int32_t cls, const char* message, void*) {
  say("report " + std::to_string(cls) + " " + (message ? message : ""));
}

TransactionDescription g_tx;  // trid_NULL while no transaction is open

std::string update(const std::string& module, int table) {
  for (const config_test::Table_Ops& t : config_test::all_tables()) {
    if (module != t.module || table != t.number) continue;
    config_test::Value v(t);
    t.read(v.get());
    std::int32_t result = 0;
    if (g_tx.ValType == trid_VALID) {
      if (!config_test::mutate(v.get(), t.type)) return "nothing to change";
      result = t.update_in(v.get(), g_tx);
    } else if (!config_test::change_one(t, v, result)) {
      return "nothing to change";
    }
    return std::to_string(result);
  }
  return "no such table";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HostSession session(argv[1], argv[2], argv[3], "configdb_host", &report);
  if (session.state() == HostSession::kNoConnection) {
    say("no-connection");
    return 1;
  }
  if (session.state() == HostSession::kDeclined) {
    say("login-declined");
    return 1;
  }
  say("logged-in");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "update") {
      std::string module;
      int table = -1;
      in >> module >> table;
      say("updated " + update(module, table));
    } else if (cmd == "begin") {
      say(std::string("begun ") + (config_test::start_transaction(&g_tx) ? "1" : "0"));
    } else if (cmd == "commit") {
      say("committed " + std::to_string(config_test::commit_transaction()));
      g_tx.ValType = trid_NULL;
    } else if (cmd == "tables") {
      int module = -1;
      in >> module;
      std::string s = "tables " + std::to_string(module) + " " +
                      std::to_string(Config_Update::received(module)) + ":";
      for (std::int32_t t : Config_Update::received_tables(module)) s += " " + std::to_string(t);
      say(s);
    }
  }
  return 0;
}
