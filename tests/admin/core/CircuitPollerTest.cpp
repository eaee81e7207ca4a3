// The circuit and interface state poller: polling only with subscribers, the broadcast after each
// snapshot, the node records of the system and its expansion units, the interface type table and
// the circuit glyph colours with their blink phase, against a velmsim system.
#include <gtest/gtest.h>

#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/PollManagement.h"
#include "core/ConnectionLost.h"
#include "core/VelmExceptions.h"
#include "IPC_LogServer.h"
#include "SWR_Interfaces.h"
#include "sim/Sim_Model.h"
#include "kdb/modules/GlobalCircuits.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>
#include <vector>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The same constant goes into the simulated system's options in SetUp and into each CoreLogin, so
// the stored and the entered password always match.
constexpr const char* kPassword = "Poller-Test-Pw1";

// ---- the interface type table (no server) ------------------------------------------------------

struct IfList {
  // Owns the entries that `list` points into. A copied IfList would still point at the first
  // object's vector, so use it in place and keep it alive while `list` is read.
  std::vector<SWR::BriefIfState> items;
  SWR::BriefIfList list{};
  explicit IfList(std::initializer_list<int> types) {
    for (int t : types) {
      SWR::BriefIfState s;
      std::memset(static_cast<void*>(&s), 0, sizeof s);
      s.type = static_cast<SWR::IfType>(t);
      items.push_back(s);
    }
    // Set only after the loop, because push_back may move the entries and leave an earlier pointer
    // dangling. An empty type list gives length 0.
    list.ifs.len = std::uint32_t(items.size());
    list.ifs.val = items.data();
  }
};

// Each row gives interface types in list order and the entry expected for one type: `idx` is where
// its run starts, `count` how many entries belong to it. For Ethernet, PPPoE, serial, the Ethernet
// run starts at 0 and counts 2, and the serial run starts at 2 and counts 1. A type that does not
// occur has 0 and 0.
TEST(InterfaceTypeTable, RunsOfEachType) {
  struct Case {
    // The array behind this list lives as long as `cases` only because Case is a plain aggregate.
    // With a constructor taking the list, the array would be gone before the loop reads it.
    std::initializer_list<int> types;
    int type, idx, count;
  };
  using namespace SWR;
  const Case cases[] = {
      {{IFT_ETHERNET, IFT_PPPoE, IFT_SERIAL}, IFT_ETHERNET, 0, 2},  // PPPoE counts as Ethernet
      {{IFT_ETHERNET, IFT_PPPoE, IFT_SERIAL}, IFT_SERIAL, 2, 1},
      {{IFT_ETHERNET, IFT_PCI_POINT2POINT, IFT_ETHERNET}, IFT_ETHERNET, 0, 2},  // skipped, run goes on
      {{IFT_ETHERNET, IFT_SERIAL, IFT_ETHERNET}, IFT_ETHERNET, 2, 1},  // a second run keeps only itself
      {{IFT_SERIAL}, IFT_ETHERNET, 0, 0},
      {{}, IFT_LOOPBACK, 0, 0},
  };
  for (const Case& c : cases) {
    IfList l(c.types);
    auto t = TCircuitStatePoller::IndexTypes(l.list);
    EXPECT_EQ(t[std::size_t(c.type)].idx, c.idx);
    EXPECT_EQ(t[std::size_t(c.type)].count, c.count);
  }
}

// ---- against the system ------------------------------------------------------------------------

PcmStateRecord Pcm(int no, PCMCircuitStatusEnum s) {
  // Zeroed first, so the fields not set here have a defined value when the record is encoded.
  PcmStateRecord r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.pcmNo = no;
  r.pcmStatus = s;
  return r;
}

// Circuit states the system reports: its own PCM 1 in `pcm1`, BRI 2 and FXS 3, and expansion
// unit 4 with PCM 1 in loss of signal.
void Report(Sim_System_Store& store, PCMCircuitStatusEnum pcm1, bool withSlave = true) {
  // The lists in `s` are length and pointer pairs into locals of this function, so these must stay
  // in scope until set_record has been called. Each length is written by hand and has to match its
  // array.
  std::vector<PcmStateRecord> pcms{Pcm(1, pcm1)};
  BriStateRecord bri;
  std::memset(static_cast<void*>(&bri), 0, sizeof bri);
  bri.briNo = 2;
  bri.dlStatus = ISDN_DL_UP;
  bri.l1Status = LAYER1_DEACTIVATED;
  AnalogCircuitStateRecord fxs{3, ANALOG_STATUS_PORT_OFFHOOK};
  IsdnStateRecord isdn;
  std::memset(static_cast<void*>(&isdn), 0, sizeof isdn);
  isdn.pcmNo = 1;
  isdn.isdnStatus = ISDN_DL_UP;
  std::vector<PcmStateRecord> slavePcms{Pcm(1, LS_LOS)};
  NodePstnStatesToUi slave;
  std::memset(static_cast<void*>(&slave), 0, sizeof slave);
  slave.slaveId = 4;
  slave.pcmStates = {1, slavePcms.data()};
  PstnStatesToUi s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.clusterPstnStates.pcmStates = {1, pcms.data()};
  s.clusterPstnStates.briStates = {1, &bri};
  s.clusterPstnStates.fxsStates = {1, &fxs};
  s.clusterPstnStates.isdnStates = {1, &isdn};
  s.clusterPstnStates.isAudioIn = true;
  // Without it the zeroed list has length 0, and the system reports no expansion unit at all.
  if (withSlave) s.slavePstnStates = {1, &slave};
  // Changes only what the system will answer. A test sees it after the next Poll, or by creating a
  // manager, which polls as it subscribes.
  store.set_record("pstn_states", xdr_PstnStatesToUi, &s);
}

// Every test gets a system of its own and a logged-in connection to it. If the login in SetUp
// fails, the test body is skipped but TearDown still runs.
class Poller : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((170u << 8) | 4u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    // Disconnects while the system still exists, so the client does not see the server vanish
    // under an open connection.
    disconnect_from_velm();
    system.reset();
  }
  // The counter belongs to the single poller instance and outlives a test, so compare it with an
  // earlier reading, not with a fixed number.
  int polls() { return TCircuitStatePoller::Instance().PollCount(); }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(Poller, PollsOnlyWithSubscribersAndBroadcastsEachSnapshot) {
  BusProbe probe;
  const int before = polls();
  TCircuitsStateManager::Poll();
  EXPECT_EQ(polls(), before);  // nobody subscribed: no server call
  {
    TCircuitsStateManager first;
    EXPECT_EQ(polls(), before + 1);
    TCircuitsStateManager second;  // a new subscriber gets a fresh snapshot
    EXPECT_EQ(polls(), before + 2);
    TCircuitsStateManager::Poll();
    EXPECT_EQ(polls(), before + 3);
    EXPECT_EQ(TCircuitStatePoller::Instance().SubscriberCount(), 2);
    // Runs pending events so that the broadcasts of all three polls, two from subscribing and one
    // explicit, have arrived before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.seen.count(VELM_POLL_CIRCUIT), 3);
  }
  // Leaving the block destroyed both managers, which ended their subscriptions; the Poll that
  // follows therefore leaves the count at `before + 3`.
  EXPECT_EQ(TCircuitStatePoller::Instance().SubscriberCount(), 0);
  TCircuitsStateManager::Poll();
  EXPECT_EQ(polls(), before + 3);
}

TEST_F(Poller, ReadsTheNodeOfTheSystemOrOfAnExpansionUnit) {
  Report(system->sim->system_store(), LS_OK);
  // Created after Report because its constructor takes the snapshot. Until a node is chosen it
  // reads the system's own circuits.
  TCircuitsStateManager m;
  EXPECT_EQ(m.GetPCMStatus(1), LS_OK);
  EXPECT_EQ(m.GetBRILayer1Status(2), LAYER1_DEACTIVATED);
  EXPECT_EQ(m.GetBRIDataLinkStatus(2), ISDN_DL_UP);
  EXPECT_EQ(m.GetFXSStatus(3), ANALOG_STATUS_PORT_OFFHOOK);
  EXPECT_TRUE(m.GetAudioInStatus());
  // Circuits the node does not report.
  EXPECT_EQ(m.GetPCMStatus(2), LS_NONE);
  EXPECT_EQ(m.GetISDNStatus(2), ISDN_DL_DOWN);
  EXPECT_EQ(m.GetFXOStatus(1), ANALOG_STATUS_PORT_NOT_CONFIGURED);
  EXPECT_FALSE(m.GetFXSRegistrStatus(3));
  const PcmStateRecord* r = nullptr;
  // For an unknown circuit the result is false and the pointer stays null, so check the result
  // before using the record.
  EXPECT_FALSE(m.GetPCMState(9, r));
  EXPECT_EQ(r, nullptr);

  // Selects another node within the snapshot already taken; no Poll is needed in between.
  m.SetVelmNode_id(4);
  EXPECT_EQ(m.GetPCMStatus(1), LS_LOS);
  EXPECT_EQ(m.GetFXSStatus(3), ANALOG_STATUS_PORT_NOT_CONFIGURED);
  m.SetVelmNode_id(7);  // an expansion unit that sent nothing
  EXPECT_EQ(m.GetPCMStatus(1), LS_NONE);
  EXPECT_EQ(m.GetBRIDataLinkStatus(2), ISDN_DL_DOWN);
  EXPECT_EQ(m.GetBRILayer1Status(2), LAYER1_NOT_CONFIGURED);
  EXPECT_FALSE(m.GetAudioInStatus());
  m.SetVelmNode_id(40);  // outside the node table
  EXPECT_EQ(m.GetPCMStatus(1), LS_NONE);

  // The next snapshot replaces the node table: the unit that stopped reporting has nothing.
  Report(system->sim->system_store(), LS_BLUE, false);
  TCircuitsStateManager::Poll();
  m.SetVelmNode_id(4);
  EXPECT_EQ(m.GetPCMStatus(1), LS_NONE);
  // Goes back from the expansion units to the system's own circuits.
  m.SetVelmNode_id(-1);
  EXPECT_EQ(m.GetPCMStatus(1), LS_BLUE);
}

TEST_F(Poller, InterfacesComeWithTheirDetailsAndTypeRuns) {
  TCircuitsStateManager m;
  ASSERT_GT(m.AnyStatesCount(), 0);
  int ethernet = 0;
  for (int i = 0; i < m.AnyStatesCount(); ++i) {
    const int t = m.AnyStates(i).type;
    if (t == SWR::IFT_ETHERNET || t == SWR::IFT_PPPoE) ++ethernet;
    // States and details share one index: entry i of both describes the same interface.
    EXPECT_STREQ(m.AnyInfo(i).ifname, m.AnyStates(i).ifname);
  }
  // The expected number is counted by the rule of the type table, with PPPoE taken as Ethernet.
  EXPECT_EQ(m.EthernetStatesCount(), ethernet);
  if (ethernet) {
    EXPECT_EQ(m.EthernetStates(0).type, SWR::IFT_ETHERNET);
  }
  // No serial interface: the L2 socket follows the ISDN link alone.
  Report(system->sim->system_store(), LS_OK);
  TCircuitsStateManager::Poll();
  if (m.SerialStatesCount() == 0) {
    EXPECT_FALSE(m.SerialStatesLogNumMap(1));
    // Report gives ISDN link up for PCM 1 only, so socket 1 is up and socket 2, which has no
    // record, is down.
    EXPECT_TRUE(m.GetL2SocketStatus(1));
    EXPECT_FALSE(m.GetL2SocketStatus(2));
  }
}

// A snapshot read the system refuses: the library's error leaves Poll and no broadcast goes out,
// and the refused part is empty, not a stale half. A refused detail of one interface is only an
// empty holder.
TEST_F(Poller, ARefusedReadRaisesOutOfPollAndBroadcastsNothing) {
  Report(system->sim->system_store(), LS_OK);
  SetIgnoreLostConnection(true);  // each refused call takes the connection down
  // Restores the setting from a destructor, because a failing ASSERT returns early and would
  // otherwise leave lost connections ignored for later tests.
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  // An ASSERT inside the lambda leaves only the lambda: a failed login is recorded, but the
  // calling test goes on.
  const auto login = [&] {
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
  };
  const struct {
    const char* what;
    std::uint32_t call;
  } raising[] = {{"circuit states", IPC_LogServer::LogServer::call_GetPSTNStatuses},
                 {"interface list", SWR::Ctl::call_Get_If_List}};
  for (const auto& c : raising) {
    SCOPED_TRACE(c.what);
    // A new manager each round takes a full snapshot first, so the empty parts found later come
    // from the refused read.
    TCircuitsStateManager m;
    ASSERT_EQ(m.GetPCMStatus(1), LS_OK);
    ASSERT_GT(m.AnyStatesCount(), 0);
    // Delivers the broadcast of the manager's own first poll before the probe exists, so the probe
    // counts only what the refused poll sends.
    QCoreApplication::processEvents();
    BusProbe probe;
    system->sim->model().add_fault({c.call, SF_ERROR_REPLY, 3});
    EXPECT_THROW(TCircuitsStateManager::Poll(), EVelmDllException);
    system->sim->model().clear_faults();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.seen.count(VELM_POLL_CIRCUIT), 0);
    // Poll reads the circuit states before the interface list. A refused list therefore leaves
    // fresh states behind.
    if (c.call == SWR::Ctl::call_Get_If_List) {
      EXPECT_EQ(m.AnyStatesCount(), 0);  // the previous list went with the failure
      EXPECT_EQ(m.GetPCMStatus(1), LS_OK);  // the states were read before it
    } else {
      EXPECT_EQ(m.GetPCMStatus(1), LS_NONE);  // the previous states went first
    }
    login();
  }
  {
    SCOPED_TRACE("interface details");
    TCircuitsStateManager m;
    ASSERT_GT(m.AnyStatesCount(), 0);
    ASSERT_NE(m.AnyInfo(0).ifname, nullptr);
    QCoreApplication::processEvents();
    BusProbe probe;
    system->sim->model().add_fault({SWR::Ctl::call_Get_If_Info, SF_ERROR_REPLY, 3});
    EXPECT_NO_THROW(TCircuitsStateManager::Poll());
    system->sim->model().clear_faults();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.seen.count(VELM_POLL_CIRCUIT), 1);
    ASSERT_GT(m.AnyStatesCount(), 0);  // the list itself was read
    // The interface is still listed but its detail has a null name, so code that uses `ifname`
    // must allow for null.
    EXPECT_EQ(m.AnyInfo(0).ifname, nullptr);
    EXPECT_EQ(m.GetPCMStatus(1), LS_OK);
    login();
  }
}

TEST_F(Poller, GlyphColoursFollowTheStatesAndBlink) {
  struct Case {
    PCMCircuitStatusEnum pcm;
    // `dark` is the colour while IsGlow() is false, `glow` while it is true. Equal values mean a
    // steady glyph; loopback alternates between orange and black.
    TCircuitGlyphColor dark, glow;
  };
  const Case cases[] = {
      {LS_OK, cgcLime, cgcLime},   {LS_LOS, cgcRed, cgcRed},       {LS_LOF, cgcRed, cgcRed},
      {LS_BLUE, cgcBlue, cgcBlue}, {LS_YELLOW, cgcYellow, cgcYellow}, {LS_LOOPBACK, cgcOrange, cgcBlack},
      {LS_NONE, cgcBlack, cgcBlack},
  };
  TCircuitsStateManager m;
  int blinks = 0;
  m.OnBlinkTimer = [&] { ++blinks; };
  for (const Case& c : cases) {
    Report(system->sim->system_store(), c.pcm);
    TCircuitsStateManager::Poll();
    // Waits for each phase in turn, since the colour depends on when it is asked for.
    ASSERT_TRUE(WaitUntil([&] { return !m.IsGlow(); }, 2000));
    EXPECT_EQ(m.GetColorByIface(PSTN_PCM, 1), c.dark) << c.pcm;
    ASSERT_TRUE(WaitUntil([&] { return m.IsGlow(); }, 2000));
    EXPECT_EQ(m.GetColorByIface(PSTN_PCM, 1), c.glow) << c.pcm;
  }
  EXPECT_GT(blinks, 0);
  EXPECT_EQ(m.GetColorByIface(PSTN_BRI, 2), cgcGray);
  EXPECT_EQ(m.GetColorByIface(PSTN_FXS, 3), cgcOrange);
  EXPECT_EQ(m.GetColorByIface(PSTN_FXO, 3), cgcBlack);
  EXPECT_EQ(m.GetColorByIface(PSTN_VARY, 1), cgcBlack);
  EXPECT_FALSE(m.GetImageByIface(PSTN_PCM, 1).isNull());
}

TEST_F(Poller, AHardwareFailureBlinksRedAndBlack) {
  using namespace KDB_Circuits;
  // Edits a clone and sends it through a transaction, so the module's current configuration is not
  // changed directly.
  std::unique_ptr<TPCMConfiguration> pcm(CircuitsModule().Clone_PCM());
  auto* circuit = new TPCMCircuit(pcm.get());
  circuit->pcmNo = 1;
  circuit->hw_state = HardwareStateEnum::hwsFAILURE;
  ASSERT_GE(pcm->Base_pcms->Add(circuit), 0);
  const TransactionDescription t = StartTransaction();
  CircuitsModule().QueueForUpdate(t, {pcm.get()});
  CommitTransaction();
  // The committed configuration may reach the module later, so wait for its one circuit before
  // asking for hardware states.
  ASSERT_TRUE(WaitUntil([] {
    TPCMConfiguration* c = CircuitsModule().PCM();
    return c && c->Base_pcms->Count() == 1;
  }));

  // LS_OK alone would give steady lime, so the red and black below show that the hardware failure
  // takes precedence over the line state.
  Report(system->sim->system_store(), LS_OK);
  TCircuitsStateManager m;
  EXPECT_EQ(m.GetHwState(PSTN_PCM, 1), 1);
  EXPECT_EQ(m.GetHwState(PSTN_PCM, 2), 0);
  // FXS 1 has the number of the failed PCM but no failure: the lookup goes by type as well as
  // number.
  EXPECT_EQ(m.GetHwState(PSTN_FXS, 1), 0);
  ASSERT_TRUE(WaitUntil([&] { return !m.IsGlow(); }, 2000));
  EXPECT_EQ(m.GetColorByIface(PSTN_PCM, 1), cgcRed);
  ASSERT_TRUE(WaitUntil([&] { return m.IsGlow(); }, 2000));
  EXPECT_EQ(m.GetColorByIface(PSTN_PCM, 1), cgcBlack);
}

TEST_F(Poller, DoubleStateBoards) {
  const auto types = TCircuitsStateManager::DblStateBoars();
  // Comparing vectors checks the order too, PCM before BRI.
  EXPECT_EQ(types, (std::vector<t_pstn_type>{PSTN_PCM, PSTN_BRI}));  // FXS only on a VelmWren
}

}  // namespace
