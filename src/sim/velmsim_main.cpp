// velmsim: runs the simulated Velm system in the foreground until interrupted.
#include <malloc.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Traffic.h"
#include "sim/Sim_UTC.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "velmnet/Sockets.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: velmsim [options]\n"
               "Runs a simulated Velm system on one loopback address until interrupted.\n"
               "\n"
               "  --address A        loopback address to listen on (127.0.0.0/8, default 127.0.0.2)\n"
               "  --state FILE       SQLite state file (default $XDG_DATA_HOME/velmsim/<address>.sqlite)\n"
               "  --system-type N    system type reported by the system controller (-1..9)\n"
               "  --system-mode N    system mode (0..4)\n"
               "  --app-status N     application status reported (0..9, 9 = ready)\n"
               "  --db A:PORT        endpoint that tunnel channels to port 3306 are forwarded to\n"
               "  --fault F          inject a fault (repeatable; replaces the stored list):\n"
               "                       error[:CALLID]=STATUS  reply with that status\n"
               "                       silence[:CALLID]       never answer\n"
               "                       reset[:CALLID]         drop the connection mid-call\n"
               "                       slow[:CALLID]=MS       wait before reading each request\n"
               "                       tunnel-silence         send nothing on the tunnels, not even\n"
               "                                              heartbeats\n"
               "  --no-faults        clear the stored faults\n"
               "  --refuse-channels  refuse every channel the library opens\n"
               "  --accept-channels  accept channels again\n"
               "  --admin-login L    login of the first administrator (default \"admin\")\n"
               "  --admin-password P its password, used when the state has no administrator of that\n"
               "                     login yet (without it a random one is printed)\n"
               "  --demo             seed a small demonstration system (users, phones, call groups,\n"
               "                     sites, holidays, auto-attendant projects) unless the state\n"
               "                     already holds users or the demonstration set; its system type\n"
               "                     is 1 unless --system-type names another\n"
               "  --traffic          a steady synthetic stream for the monitors (capture, traces, calls,\n"
               "                     syslog events, sensor samples, RAID progress); on with --demo\n"
               "  --limit NAME=N     a hardware limit of the system's model (repeatable; stored), e.g.\n"
               "                     PARK.MaxLinesTotal=40 or VmEscMaxSimultCalls=8\n"
               "  --idle-limit-ms N  shorten velmsim's connection waits for tests (not stored): a\n"
               "                     TLS handshake, a remote-call connection's first whole request,\n"
               "                     a request once begun and a tunnel's first channel must each\n"
               "                     come within N ms (1..2147483647); a tunnel that receives\n"
               "                     nothing, not even heartbeats, for N ms (at least 15000) is\n"
               "                     closed. An established session is never closed for being idle\n"
               "  --show-state       print the stored settings and exit\n"
               "  -h, --help         this text\n"
               "\n"
               "Given settings are stored in the state file and used by later runs.\n"
               "Ports: 7100 system controller (remote calls), 7117 update service (remote calls),\n"
               "7121 UI-test controller (remote calls), 7134 installer (remote calls on a direct\n"
               "connection), 7505 tunnel (TLS; channels to the applications and the database port).\n");
}

bool parse_int_arg(const char* s, long lo, long hi, std::int32_t& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 0);
  if (!*s || *end || v < lo || v > hi) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A crowd of connections runs a thread each; every thread that allocates may open an arena of
  // its own, which stays with the process after the crowd has gone. A few arenas serve them all.
  ::mallopt(M_ARENA_MAX, 4);
  Velmsim_Options o;
  o.seed_auto_attendant = true;
  o.seed_mobile_client = true;
  o.seed_pstn = true;
  o.campaign_import_timer = true;
  bool show_state = false;
  bool demo = false;
  bool traffic = false;
  std::vector<Sim_Fault> faults;
  bool faults_given = false;
  std::vector<std::pair<std::string, std::int32_t>> limits;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "velmsim: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    std::int32_t n;
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return 0;
    } else if (a == "--address") {
      const char* v = value("--address");
      if (!sim_parse_ipv4(v, o.address) || (o.address >> 24) != 127) {
        std::fprintf(stderr, "velmsim: --address must be a loopback address 127.x.y.z, not '%s'\n", v);
        return 2;
      }
    } else if (a == "--state") {
      o.state_file = value("--state");
    } else if (a == "--system-type") {
      if (!parse_int_arg(value(a.c_str()), -1, 9, n)) return std::fprintf(stderr, "velmsim: bad --system-type\n"), 2;
      o.system_type = n;
    } else if (a == "--system-mode") {
      if (!parse_int_arg(value(a.c_str()), 0, 4, n)) return std::fprintf(stderr, "velmsim: bad --system-mode\n"), 2;
      o.system_mode = n;
    } else if (a == "--app-status") {
      if (!parse_int_arg(value(a.c_str()), 0, 9, n)) return std::fprintf(stderr, "velmsim: bad --app-status\n"), 2;
      o.app_status = n;
    } else if (a == "--db") {
      std::string v = value("--db");
      std::uint32_t addr;
      std::size_t c = v.rfind(':');
      if (c == std::string::npos || !sim_parse_ipv4(v.substr(0, c), addr) ||
          !parse_int_arg(v.substr(c + 1).c_str(), 1, 65535, n))
        return std::fprintf(stderr, "velmsim: --db wants A.B.C.D:PORT, not '%s'\n", v.c_str()), 2;
      o.db_endpoint = v;
    } else if (a == "--fault") {
      const char* v = value("--fault");
      Sim_Fault f;
      if (!sim_parse_fault(v, f)) return std::fprintf(stderr, "velmsim: bad --fault '%s' (see --help)\n", v), 2;
      faults.push_back(f);
      faults_given = true;
    } else if (a == "--no-faults") {
      faults.clear();
      faults_given = true;
    } else if (a == "--refuse-channels") {
      o.refuse_channels = true;
    } else if (a == "--accept-channels") {
      o.refuse_channels = false;
    } else if (a == "--admin-login") {
      o.admin_login = value("--admin-login");
      if (o.admin_login.empty() || o.admin_login.size() > 31)
        return std::fprintf(stderr, "velmsim: --admin-login wants 1 to 31 characters\n"), 2;
    } else if (a == "--admin-password") {
      o.admin_password = value("--admin-password");
    } else if (a == "--demo") {
      demo = true;
      traffic = true;
    } else if (a == "--traffic") {
      traffic = true;
    } else if (a == "--limit") {
      const std::string v = value("--limit");
      const std::size_t eq = v.find('=');
      if (eq == 0 || eq == std::string::npos || !parse_int_arg(v.substr(eq + 1).c_str(), -1, 1000000000, n))
        return std::fprintf(stderr, "velmsim: --limit wants NAME=N, not '%s'\n", v.c_str()), 2;
      limits.emplace_back(v.substr(0, eq), n);
    } else if (a == "--idle-limit-ms") {
      if (!parse_int_arg(value(a.c_str()), 1, 0x7FFFFFFF, n))
        return std::fprintf(stderr, "velmsim: --idle-limit-ms wants a number of milliseconds, 1 or more\n"), 2;
      o.limits.set_wait_limits(std::uint32_t(n));
    } else if (a == "--show-state") {
      show_state = true;
    } else {
      std::fprintf(stderr, "velmsim: unknown argument '%s'\n\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  if (faults_given) o.faults = faults;
  if (demo && !o.system_type) o.system_type = kSimDemoSystemType;

  ESL_Object_Manager::startup();
  winsock_startup();
  int rc = 0;
  try {
    Velmsim sim(o);
    for (const auto& [name, limit] : limits)
      sim.system_store().set_hardware_limit(sim.model().system_type.load(), name, limit);
    if (show_state) {
      std::printf("state file %s\n", sim.state().path().c_str());
      for (auto& [k, v] : sim.state().all()) std::printf("%s=%s\n", k.c_str(), v.c_str());
    } else {
      struct sigaction sa{};
      sa.sa_handler = on_signal;
      sigaction(SIGINT, &sa, nullptr);
      sigaction(SIGTERM, &sa, nullptr);
      signal(SIGPIPE, SIG_IGN);
      Sim_Demo_Result seeded;
      if (demo) seeded = sim_seed_demo(sim);
      if (!seeded.error.empty()) {
        std::fprintf(stderr, "velmsim: the demonstration data could not be seeded: %s\n", seeded.error.c_str());
        rc = 1;
      } else {
        if (demo) {
          const Sim_Demo_Counts& n = sim_demo_counts();
          if (seeded.seeded)
            std::printf("demonstration system: %d users, %d phones, %d call groups, %d sites, %d holidays, "
                        "%d auto-attendant projects\n",
                        n.users, n.devices, n.call_groups, n.locations, n.holidays, n.projects);
          else
            std::printf("demonstration system: the state already holds its data\n");
        }
        sim.start();
        if (!sim.login().generated_password().empty())
          std::printf("first administrator: %s, password %s\n", o.admin_login.c_str(),
                      sim.login().generated_password().c_str());
        std::printf("velmsim listening on %s\n%sstate file %s\nready\n", sim.address_text().c_str(),
                    sim.describe().c_str(), sim.state().path().c_str());
        std::fflush(stdout);
        std::unique_ptr<Sim_Traffic> stream;
        if (traffic) stream = std::make_unique<Sim_Traffic>(sim);
        // One step a second; a signal ends the sleep at once. Each program that registers with
        // the UI-test controller is announced, so an outside controller can reach it.
        std::size_t announced = 0;
        // A shutdown the administrator asked for ends the process: the next start is a new run.
        while (!g_stop && !(sim.shutdowns() > 0 && !sim.running())) {
          if (stream) stream->step(static_cast<std::uint32_t>(std::time(nullptr)));
          const std::vector<Sim_UTC_Registration> regs = sim_utc_registrations(&sim.model());
          for (; announced < regs.size(); ++announced) {
            const Sim_UTC_Registration& r = regs[announced];
            std::printf("ui-test registration: %u.%u.%u.%u:%u pid %u\n", unsigned(r.address >> 24),
                        unsigned(r.address >> 16 & 255), unsigned(r.address >> 8 & 255), unsigned(r.address & 255),
                        unsigned(r.port), unsigned(r.pid));
            std::fflush(stdout);
          }
          struct timespec second{1, 0};
          ::nanosleep(&second, nullptr);
        }
        if (g_stop)
          std::printf("velmsim stopping\n");
        else
          std::printf("velmsim: the system has shut down\n");
        sim.stop();
      }
    }
  } catch (const ESL_Exception& e) {
    std::fprintf(stderr, "velmsim: %s\n", e.what());
    rc = 1;
  }
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return rc;
}
