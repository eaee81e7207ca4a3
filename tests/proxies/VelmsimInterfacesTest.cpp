// velmsim serves every generated interface of the catalogue on the application (or direct port)
// it belongs to: a sample member of each gets a real answer or the clean answer of a member
// velmsim does not model (reply status 3, "XRPC reply error: Invalid member"), and the system and the tunnel
// stay up throughout.
#include "IPC_SC.h"
#include "ConnectedSim.h"
#include "ProxyKit.h"
#include "SimTestSupport.h"
#include "sim/Velmsim.h"

using namespace proxies_test;

namespace {

class VelmsimInterfaces : public Connected_Sim {
 protected:
  VelmsimInterfaces() : Connected_Sim(2) {}
};

// The first member with an answer, else the first.
const Member_Entry& sample(const Interface_Entry& i) {
  for (std::size_t j = 0; j < i.count; ++j)
    if (!i.members[j].oneway) return i.members[j];
  return i.members[0];
}

}  // namespace

TEST_F(VelmsimInterfaces, OneMemberOfEachInterfaceAnswersOrIsCleanlyNotServed) {
  int answered = 0, not_served = 0;
  for (std::size_t k = 0; k < kInterfaceCount; ++k) {
    const Interface_Entry& i = kInterfaces[k];
    const Member_Entry& m = sample(i);
    SCOPED_TRACE(std::string(i.name) + "::" + m.name);
    std::unique_ptr<XRPC_Interface> stub(i.make(lib->connection_for(i)));
    Value arg(m.arg), result(m.result);
    arg.fill_for_velmsim(arg_seed(i, m));
    try {
      m.call(stub.get(), arg.ptr(), result.ptr());
      ++answered;
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(e.status(), 3) << e.what();  // the member is not served
      ++not_served;
    } catch (const ESL_Exception& e) {
      ADD_FAILURE() << e.what();
    }
    ASSERT_TRUE(lib->mgr->is_connected());
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(not_served, 0);
  // The tunnel still carries the modelled members.
  IPC_SC::System_Management_client_stub sc(lib->mgr->get_connection(AT_SC));
  EXPECT_EQ(int(sc.GetSystemType(-1)), 7);
  EXPECT_TRUE(sim->running());
}

TEST_F(VelmsimInterfaces, AnUnmodelledMemberLeavesTheSameChannelUsable) {
  XRPC_Client_Connection* c = lib->mgr->get_connection(AT_SC);
  IPC_SC::System_client_stub sys(c);
  IPC_SC::System_Management_client_stub sc(c);
  for (int round = 0; round < 3; ++round) {
    try {
      sys.GetInt6();
      ADD_FAILURE() << "velmsim does not model member 6 of the system interface";
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(e.status(), 3);  // "XRPC reply error: Invalid member"
    }
    EXPECT_TRUE(sc.IsSimulator());
  }
}
