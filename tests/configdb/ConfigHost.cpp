// A host of the library for the two-session tests: connects and logs in, prints "logged-in", then
// answers commands read line by line until its input closes:
//   update <module> <table>   changes one value of the table and sends it: "updated <result>"
//                             (inside the open transaction, if one was begun)
//   begin                     opens a transaction (DMC_AdminStartTransaction): "begun <0|1>"
//   commit, silent            commits it (DMC_AdminCommitTransaction or
//                             DMC_AdminSilentCommitTransaction): "committed <0|1>", 1 when the
//                             library reported a failure
// Every change notification that names kinds of configuration data prints "kinds <k...>".
// Usage: configdb_host <address> <user> <password>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "ConfigTables.h"
#include "IPC_AdminUI.h"
#include "HostSession.h"
#include "IPC_DBLogon.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"

namespace {

std::mutex g_out;

void say(const std::string& line) {
  std::lock_guard<std::mutex> g(g_out);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::atomic<int> g_reports{0};

void report(std::int32_t cls, const char* message, void*) {
  ++g_reports;
  say("report " + std::to_string(cls) + " " + (message ? message : ""));
}

int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
  if (message != ADM_DLL_CHANGE_NOTIFICATION || !lparam) return 0;
  auto* n = reinterpret_cast<TAdminUINotification*>(lparam);
  std::string s = "kinds";
  for (std::uint32_t i = 0; i < n->change_Events.List.len; ++i)
    s += " " + std::to_string(std::int32_t(n->change_Events.List.val[i]));
  bool any = n->change_Events.List.len > 0;
  TAdminUINotification_Free_Clone(n);
  if (any) say(s);
  return 1;
}

// A commit through the library's export: 0, or 1 when the library reported a failure.
int commit(bool silent) {
  int before = g_reports.load();
  if (silent)
    DMC_AdminSilentCommitTransaction();
  else
    DMC_AdminCommitTransaction();
  return g_reports.load() == before ? 0 : 1;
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
  // Started beside another host on a loaded machine, the first connection can time out: a host
  // tries a few times before it gives up.
  std::optional<HostSession> session;
  for (int attempt = 0; attempt < 3; ++attempt) {
    session.emplace(argv[1], argv[2], argv[3], "configdb_host", &report);
    if (session->state() != HostSession::kNoConnection) break;
  }
  if (session->state() == HostSession::kNoConnection) {
    say("no-connection");
    return 1;
  }
  if (session->state() == HostSession::kDeclined) {
    say("login-declined");
    return 1;
  }
  ADM_SetMessageReciever(&sink, nullptr);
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
      int before = g_reports.load();
      g_tx = TransactionDescription{};
      DMC_AdminStartTransaction(&g_tx);
      say(std::string("begun ") + (g_reports.load() == before && g_tx.ValType == trid_VALID ? "1" : "0"));
    } else if (cmd == "commit" || cmd == "silent") {
      say("committed " + std::to_string(commit(cmd == "silent")));
      g_tx.ValType = trid_NULL;
    }
  }
  ADM_SetMessageReciever(nullptr, nullptr);
  return 0;
}
