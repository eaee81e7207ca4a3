// The data-manager exports against velmsim in this process (127.0.130.9): listing 10 000 users
// through DMC_AdminGetUserList, adding 1 000 users in one transaction, and, to show where the
// time goes, the same list taken from velmsim's store alone and one user added outside any
// transaction.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr const char* kPassword = "Dm-Bench-pw1";

struct System {
  std::string dir;
  std::unique_ptr<Velmsim> sim;
  void* connection = nullptr;
  int next_extension = 10000;

  System() {
    ESL_Object_Manager::startup();
    winsock_startup();
    ssl_socket_init();
    ADLL_Init();
    char t[] = "/tmp/dm-bench-XXXXXX";
    dir = ::mkdtemp(t);
    Velmsim_Options o;
    o.address = 0x7F008209u;  // 127.0.130.9
    o.state_file = dir + "/state.sqlite";
    o.admin_password = kPassword;
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    unsigned char compatible = 0, sc_only = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    connection = ADM_ConnectionCreate(sim->address_text().c_str(), &compatible, &ep, &sc_only);
    LoginRequest req;
    LoginRequest_Construct(&req);
    req.login = XRPC_Strdup("admin");
    req.password = XRPC_Strdup(kPassword);
    req.permission = PermissionAdmin;
    LoginResponse resp;
    LoginResponse_Construct(&resp);
    DMC_AdminLogin(&resp, &req);
    LoginRequest_Free(&req);
    LoginResponse_Free(&resp);
  }

  // Adds `n` users in one transaction.
  void add_users(int n) {
    TransactionDescription t{};
    DMC_AdminStartTransaction(&t);
    for (int i = 0; i < n; ++i) add_user();
    DMC_AdminCommitTransaction();
  }

  void add_user() {
    const std::string ext = std::to_string(next_extension++);
    VelmUser u;
    VelmUser_Construct(&u);
    u.Extension = XRPC_Strdup(ext.c_str());
    u.Login = XRPC_Strdup(("user" + ext).c_str());
    u.First_Name = XRPC_Strdup("Bench");
    u.Last_Name = XRPC_Strdup(("User " + ext).c_str());
    u.e_mail = XRPC_Strdup(("user" + ext + "@example.org").c_str());
    u.User_Profile_ID = DB_ID{0, 1};
    DB_ID id{0, -1};
    DMC_AdminAddUser(&id, &u);
    VelmUser_Free(&u);
  }

  std::size_t users() { return sim->datamanager().list("", Sim_DataManager::kUser).size(); }
};

System& system_with(std::size_t users) {
  static System s;
  if (s.users() < users) s.add_users(int(users - s.users()));
  return s;
}

void BM_ListTenThousandUsers(benchmark::State& state) {
  system_with(10000);
  for (auto _ : state) {
    VelmUserList l;
    VelmUserList_Construct(&l);
    DMC_AdminGetUserList(&l);
    if (l.List.len < 10000) state.SkipWithError("users missing");
    VelmUserList_Free(&l);
  }
}
BENCHMARK(BM_ListTenThousandUsers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The rows of the same list copied out of velmsim's store, without decoding or transport.
void BM_ListTenThousandUsersStoreOnly(benchmark::State& state) {
  System& s = system_with(10000);
  for (auto _ : state) benchmark::DoNotOptimize(s.sim->datamanager().list("", Sim_DataManager::kUser));
}
BENCHMARK(BM_ListTenThousandUsersStoreOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AddThousandUsersInOneTransaction(benchmark::State& state) {
  System& s = system_with(10000);
  for (auto _ : state) s.add_users(1000);
}
BENCHMARK(BM_AddThousandUsersInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same thousand adds and their commit made on velmsim's store directly: what the data
// manager's checks and SQLite take, without records on the wire.
void BM_AddThousandUsersInOneTransactionStoreOnly(benchmark::State& state) {
  System& s = system_with(10000);
  Sim_DataManager& dm = s.sim->datamanager();
  VelmUser u;
  VelmUser_Construct(&u);
  u.First_Name = XRPC_Strdup("Bench");
  const std::string value = sim_xdr_encode(&xdr_VelmUser, &u);
  VelmUser_Free(&u);
  for (auto _ : state) {
    dm.begin("bench");
    for (int i = 0; i < 1000; ++i) {
      const std::string ext = std::to_string(s.next_extension++);
      Sim_DataManager::Op op{Sim_DataManager::kAdd, Sim_DataManager::kUser, {}};
      op.row.key1 = ext;
      op.row.key2 = "user" + ext;
      op.row.ref1 = 1;
      op.row.value = value;
      dm.change("bench", op);
    }
    dm.commit("bench", true);
  }
}
BENCHMARK(BM_AddThousandUsersInOneTransactionStoreOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One add outside a transaction: one round trip and one SQLite commit.
void BM_AddOneUserAlone(benchmark::State& state) {
  System& s = system_with(10000);
  for (auto _ : state) s.add_user();
}
BENCHMARK(BM_AddOneUserAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
