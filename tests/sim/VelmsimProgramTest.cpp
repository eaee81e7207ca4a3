// The velmsim program: command line, where it listens, and state that survives a restart
// (also when the process is killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "IPC_SC.h"
#include "IPC_UI_Update.h"
#include "SimProgram.h"
#include "SimTestSupport.h"
#include "sim/Velmsim.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"

extern char** environ;

namespace {


struct Sc_Answers {
  int type, mode;
  bool simulator, compatible;
};

Sc_Answers ask(std::uint32_t address) {
  XRPC_LX_TCP_Client_Connection sc(t_ip_endpoint(address, 7100), 0, 0, 10000);
  IPC_SC::System_Management_client_stub sm(&sc);
  Sc_Answers a{int(sm.GetSystemType(-1)), int(sm.GetSystemMode()), sm.IsSimulator(), false};
  XRPC_LX_TCP_Client_Connection up(t_ip_endpoint(address, 7117), 0, 0, 10000);
  IPC_UI_Update::UI_Update_client_stub u(&up);
  IPC_UI_Update::t_client_version v{};
  char text[] = "1.0";
  v.version = text;
  a.compatible = u.CheckClientVersion(&v);
  return a;
}

TEST(VelmsimProgram, StateSurvivesAKilledProcess) {
  Temp_Dir dir;
  std::string state = dir.path + "/sys.sqlite";
  {
    Program p({"--address", "127.0.0.51", "--state", state, "--system-type", "7", "--system-mode", "2"});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    for (const char* port : {"7100", "7117", "7121", "7505"})
      EXPECT_NE(p.output().find(std::string("127.0.0.51:") + port), std::string::npos) << port;
    Sc_Answers a = ask(loopback(51));
    EXPECT_EQ(a.type, 7);
    EXPECT_EQ(a.mode, 2);
    EXPECT_TRUE(a.simulator);
    EXPECT_TRUE(a.compatible);
    p.signal(SIGKILL);
    EXPECT_EQ(p.exit_code(5000), 128 + SIGKILL);
  }
  {
    Program p({"--address", "127.0.0.51", "--state", state});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    Sc_Answers a = ask(loopback(51));
    EXPECT_EQ(a.type, 7);
    EXPECT_EQ(a.mode, 2);
    p.signal(SIGTERM);  // a clean stop
    EXPECT_TRUE(p.wait_output("velmsim stopping"));
    int code = p.exit_code(10000);
    p.wait_output("\n", 500);  // whatever is left
    EXPECT_EQ(code, 0) << p.output();
  }
  Program show({"--state", state, "--show-state"});
  EXPECT_EQ(show.exit_code(10000), 0);
  show.wait_output("system_mode=2", 2000);
  EXPECT_NE(show.output().find("system_type=7"), std::string::npos);
}

// A shutdown the administrator asks for takes the system down: the process ends cleanly, and the
// next start is a new run on the same state.
TEST(VelmsimProgram, AShutdownEndsTheRunAndTheNextStartServesAgain) {
  Temp_Dir dir;
  std::string state = dir.path + "/sys.sqlite";
  {
    Program p({"--address", "127.0.0.52", "--state", state, "--system-type", "7"});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    {
      XRPC_LX_TCP_Client_Connection sc(t_ip_endpoint(loopback(52), 7100), 0, 0, 10000);
      IPC_SC::Application_Management_client_stub am(&sc);
      am.SystemShutdown(ST_GRACEFUL);
    }
    EXPECT_TRUE(p.wait_output("the system has shut down")) << p.output();
    const int code = p.exit_code(10000);
    EXPECT_EQ(code, 0) << p.output();
  }
  Program p({"--address", "127.0.0.52", "--state", state});
  ASSERT_TRUE(p.wait_output("ready")) << p.output();
  EXPECT_EQ(ask(loopback(52)).type, 7);
  p.signal(SIGTERM);
  EXPECT_TRUE(p.wait_output("velmsim stopping"));
  EXPECT_EQ(p.exit_code(10000), 0) << p.output();
}

TEST(VelmsimProgram, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: velmsim"},
      {{"--help"}, 0, "7121 UI-test controller"},
      {{"--help"}, 0, "7134 installer"},
      {{"--address", "10.0.0.1"}, 2, "loopback"},
      {{"--system-type", "12"}, 2, "--system-type"},
      {{"--fault", "explode"}, 2, "bad --fault"},
      {{"--db", "localhost"}, 2, "--db"},
      {{"--frobnicate"}, 2, "unknown argument"},
      {{"--state"}, 2, "needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Program p(c.args);
    EXPECT_EQ(p.exit_code(10000), c.code);
    EXPECT_TRUE(p.wait_output(c.text, 2000)) << p.output();
  }
}

TEST(VelmsimProgram, InProcessRestartKeepsSettings) {
  Temp_Dir dir;
  Velmsim_Options o;
  o.address = loopback(52);
  o.state_file = dir.path + "/sub/folder/state.sqlite";
  {
    Velmsim s(o);
    EXPECT_TRUE(s.configure("system_type", "5"));
    EXPECT_TRUE(s.configure("faults", "slow:0x00060019=10 reset:0x010B0002"));
    EXPECT_TRUE(s.configure("db_endpoint", "127.0.0.52:3306"));
    EXPECT_FALSE(s.configure("system_type", "5; DROP TABLE settings"));
    EXPECT_FALSE(s.configure("faults", "slow"));  // needs a value
  }
  Velmsim s(o);
  EXPECT_EQ(s.model().system_type.load(), 5);
  ASSERT_EQ(s.model().faults().size(), 2u);
  EXPECT_EQ(sim_fault_text(s.model().faults()[0]), "slow:0x00060019=10");
  EXPECT_EQ(s.state().get("db_endpoint").value_or(""), "127.0.0.52:3306");
  s.start();
  Sc_Answers a = ask(loopback(52));
  EXPECT_EQ(a.type, 5);
  EXPECT_EQ(s.model().calls(IPC_SC::System_Management::call_GetSystemType), 1u);
}

TEST(VelmsimProgram, FaultTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t call;
    Sim_Fault_Kind kind;
    int value;
  };
  const Case cases[] = {
      {"error:0x00060019=3", true, 0x00060019, SF_ERROR_REPLY, 3},
      {"silence", true, 0, SF_SILENCE, 0},
      {"reset:0x010B0102", true, 0x010B0002, SF_RESET, 0},  // the one-way flag is ignored
      {"slow=250", true, 0, SF_SLOW, 250},
      {"slow", false, 0, SF_SLOW, 0},
      {"silence=3", false, 0, SF_SLOW, 0},
      {"error:zz=1", false, 0, SF_SLOW, 0},
      {"boom", false, 0, SF_SLOW, 0},
      {"tunnel-silence", true, 0, SF_TUNNEL_SILENCE, 0},
      {"tunnel-silence:0x00060019", false, 0, SF_SLOW, 0},
      {"tunnel-silence=5", false, 0, SF_SLOW, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Sim_Fault f;
    ASSERT_EQ(sim_parse_fault(c.text, f), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.call_id, c.call);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.value, c.value);
  }
  EXPECT_EQ(sim_fault_text({0, SF_TUNNEL_SILENCE, 0}), "tunnel-silence");
}

}  // namespace
