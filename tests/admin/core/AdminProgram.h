// The real VelmAdmin logged in to a velmsim system and driven through its UI-test interface: the
// system's options, the hand-over login, the program in folders of its own started with "utc1",
// its registration waited for and a controller connected, and its "Exit".
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AdminProcess.h"
#include "UTCController.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"

// A system at `address` whose "admin" logs in with `password`.
inline Velmsim_Options admin_program_system(std::uint32_t address, const std::string& password,
                                            std::optional<std::int32_t> system_type = 1) {
  Velmsim_Options o;
  o.address = address;
  o.admin_password = password;
  o.system_type = system_type;
  return o;
}

// A setting as the system stores it: record `T` of `module` and `table` read from velmsim's
// configuration store, handed to `take` and freed again; what `take` returns.
template <class T, class Take>
auto stored_setting(Velmsim& sim, std::int32_t module, std::int32_t table, xdrproc_t proc, Take&& take) {
  T record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  sim.config().read(module, table, &record, proc);
  auto result = take(static_cast<const T&>(record));
  XDR_Free_Safe(&record, proc);
  return result;
}

// How the program is started.
struct AdminStart {
  std::string user = "admin";
  std::vector<std::string> args;  // given before "utc1"
  std::size_t after = 0;          // registrations with the system before this program's
  std::string program = VELMADMIN;
};

class AdminProgram {
  // Declared first: the folders go after the program has been ended.
  std::unique_ptr<AdminHome> own_;
  AdminHome* home_;

 public:
  // In folders of its own.
  AdminProgram() : own_(std::make_unique<AdminHome>()), home_(own_.get()) {}
  // In another program's folders (what a second copy of a user finds).
  explicit AdminProgram(AdminHome& shared) : home_(&shared) {}
  AdminProgram(const AdminProgram&) = delete;
  AdminProgram& operator=(const AdminProgram&) = delete;

  // Set up before the start (the crash reporter, the runtime folder).
  AdminHome& home() { return *home_; }

  // Hands the login over and starts the program; it is not waited for.
  ::testing::AssertionResult launch(const std::string& address, const std::string& password, const AdminStart& how = {}) {
    std::string tool;
    std::vector<std::string> args = hand_over(*home_, address, how.user, password, how.program, &tool);
    if (args.empty())
      return ::testing::AssertionFailure() << "no hand-over for " << how.user << " at " << address << ": " << tool;
    args.insert(args.end(), how.args.begin(), how.args.end());
    args.push_back("utc1");
    utc.reset();
    process = std::make_unique<AdminProcess>(*home_, how.program, args);
    if (!process->started()) return ::testing::AssertionFailure() << how.program << " did not start";
    return ::testing::AssertionSuccess();
  }

  // Waits for a registration beyond the first `after` and connects the controller to it.
  ::testing::AssertionResult connect(Sim_Model& model, std::size_t after = 0, int ms = 60000) {
    utc.reset();
    if (!wait_utc_registration(model, registration, after, ms))
      return ::testing::AssertionFailure() << "no UI-test registration: " << output();
    utc = std::make_unique<UTCController>(registration);
    return ::testing::AssertionSuccess();
  }

  // Launched and connected.
  ::testing::AssertionResult start(Sim_Fixture& system, const std::string& password, const AdminStart& how = {}) {
    if (auto r = launch(system.address(), password, how); !r) return r;
    return connect(system.sim->model(), how.after);
  }

  // "Exit" is answered and the program ends with status 0 within `ms`.
  ::testing::AssertionResult exit(int ms = 30000) {
    if (!utc || !process) return ::testing::AssertionFailure() << "the program is not connected";
    const int answer = utc->command(0, "Exit");
    const int status = process->wait_exit(ms);
    if (answer == 0 && status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"Exit\" answered " << answer << ", the program's status "
                                         << status << ": " << output();
  }

  // What the program wrote, for failure messages.
  std::string output() const { return process ? process->output() : std::string(); }

  std::unique_ptr<AdminProcess> process;
  Sim_UTC_Registration registration;
  std::unique_ptr<UTCController> utc;
};
