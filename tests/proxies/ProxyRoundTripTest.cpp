// Every member of every generated interface of the catalogue, called through its typed client
// stub over the real TLS tunnel and application channel (or the interface's direct connection)
// to velmsim, where a test servant in this process decodes the argument, compares it field by
// field with what the client sent and answers a result the client compares the same way.
// One-way members are checked on the servant's side.
#include <condition_variable>
#include <mutex>

#include "ConnectedSim.h"
#include "ProxyKit.h"
#include "SimTestSupport.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Server.h"

using namespace proxies_test;

namespace {

struct Servant_Side {
  std::mutex lock;
  std::condition_variable cv;
  const Interface_Entry* iface = nullptr;
  const Member_Entry* member = nullptr;
  int answered = 0;
  std::vector<std::string> problems;
} g;

// The test servant: the call must be the one the client makes now.
bool check_call(XRPC_Server_Dispatcher* d) {
  std::unique_lock<std::mutex> l(g.lock);
  if (!g.member) return false;
  const Interface_Entry& i = *g.iface;
  const Member_Entry& m = *g.member;
  std::string where = std::string(i.name) + "::" + m.name;
  const xrpc_header& h = d->request_header();
  if (h.call_id != m.call_id || h.hash != i.hash) {
    g.problems.push_back(where + ": call id or hash of the request");
    return false;
  }
  Value got(m.arg), want(m.arg);
  if (m.arg.kind != Value_Kind::none) d->decode_args(got.ptr(), m.arg.proc);
  want.fill(arg_seed(i, m));
  for (auto& p : got.differences(want, where + " argument")) g.problems.push_back(p);
  if (!m.oneway) {
    Value result(m.result);
    result.fill(result_seed(i, m));
    d->send_result(result.ptr(), m.result.proc ? m.result.proc : xdr_void);
  }
  ++g.answered;
  g.cv.notify_all();
  return true;
}

class ProxyRoundTrip : public Connected_Sim {
 protected:
  ProxyRoundTrip() : Connected_Sim(1, check_call) {}
};

}  // namespace

TEST_F(ProxyRoundTrip, EveryMemberCarriesItsArgumentAndResultFieldByField) {
  ASSERT_GT(kInterfaceCount, 0u);
  std::size_t members = 0;
  for (std::size_t k = 0; k < kInterfaceCount; ++k) {
    const Interface_Entry& i = kInterfaces[k];
    SCOPED_TRACE(i.name);
    XRPC_Client_Connection* c = lib->connection_for(i);
    std::unique_ptr<XRPC_Interface> stub(i.make(c));
    for (std::size_t j = 0; j < i.count; ++j) {
      const Member_Entry& m = i.members[j];
      SCOPED_TRACE(m.name);
      int before;
      {
        std::lock_guard<std::mutex> l(g.lock);
        g.iface = &i;
        g.member = &m;
        before = g.answered;
      }
      Value arg(m.arg), result(m.result);
      arg.fill(arg_seed(i, m));
      try {
        m.call(stub.get(), arg.ptr(), result.ptr());
      } catch (const ESL_Exception& e) {
        ADD_FAILURE() << i.name << "::" << m.name << ": " << e.what();
        continue;
      }
      {
        std::unique_lock<std::mutex> l(g.lock);
        // A one-way call returns once sent: its check comes with the servant.
        EXPECT_TRUE(g.cv.wait_for(l, std::chrono::seconds(10), [&] { return g.answered > before; }))
            << i.name << "::" << m.name << " never reached the servant";
        g.member = nullptr;
      }
      if (!m.oneway) {
        Value want(m.result);
        want.fill(result_seed(i, m));
        for (auto& p : result.differences(want, std::string(i.name) + "::" + m.name + " result"))
          ADD_FAILURE() << p;
      }
      ++members;
    }
  }
  std::lock_guard<std::mutex> l(g.lock);
  for (auto& p : g.problems) ADD_FAILURE() << p;
  std::printf("%zu interfaces, %zu members\n", kInterfaceCount, members);
}

TEST_F(ProxyRoundTrip, TheSameIdsStayApartByHashModuleAndConnection) {
  // Call id 0x00010001 is member 1 of several interfaces; each reaches its own servant table.
  const char* const names[] = {"IPC_UTC::UTC_IF", "IPC_TTS_Mgr::TTS", "IPC_UpdateWren::ISystem"};
  for (const char* n : names) {
    const Interface_Entry* i = find_interface(n);
    ASSERT_NE(i, nullptr) << n;
    const Member_Entry* first = nullptr;
    for (std::size_t j = 0; j < i->count; ++j)
      if (i->members[j].number == 1) first = &i->members[j];
    ASSERT_NE(first, nullptr) << n;
    EXPECT_EQ(first->call_id & ~0x100u, 0x00010001u) << n;
  }
  const Interface_Entry* sys = find_interface("IPC_SC::System");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->members[0].call_id, 0x00010101u);  // member 1 is one-way
  const Interface_Entry* bkp = find_interface("IPC_BackupDaemon::BackupDaemon");
  ASSERT_NE(bkp, nullptr);
  EXPECT_EQ(bkp->members[bkp->count - 1].call_id, 0x6F01011Fu);
}
