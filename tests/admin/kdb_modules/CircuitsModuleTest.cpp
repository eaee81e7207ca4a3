// The circuits module the program uses, against velmsim (127.0.137.3): the registered PSTN
// classes, the change messages, an edit committed and read back, and external changes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../configdb/ConfigTransactions.h"
#include "../../uilib/AdminLoginSupport.h"
#include "GlobalCircuits.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"

using namespace KDB_Circuits;

namespace {

constexpr const char* kPassword = "Circuits-Module-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    // The octets are packed with the first one highest: 137 << 8 is 0x8900, which gives
    // 0x7F008903, or 127.0.137.3.
    o.address = 0x7F000000u | (137u << 8) | 3u;
    o.admin_password = kPassword;
    return o;
  }
};

// Messages collected by the notifier. The list outlives a single test, so a test clears it just
// before the step whose messages it compares.
std::vector<std::uint32_t>& Posted() {
  static std::vector<std::uint32_t> posted;
  return posted;
}

class CircuitsModuleTest : public ::testing::Test {
 protected:
  // The simulator must exist before the connection, which needs its address. Notifier and classes
  // are set before a test first calls CircuitsModule(), so that the messages of the first load are
  // recorded and its objects are built from the registered classes.
  static void SetUpTestSuite() {
    sys_ = new System;
    conn_ = new Admin_Connection(sys_->address(), kPassword);
    SetKDBNotifier([](std::uint32_t m) { Posted().push_back(m); });
    RegisterCircuitsClasses();
  }
  // The notifier goes first, so nothing is recorded during teardown. The connection is deleted
  // before the simulator it was opened to.
  static void TearDownTestSuite() {
    SetKDBNotifier(nullptr);
    delete conn_;
    delete sys_;
  }
  // One simulator and connection serve the whole suite, so a configuration committed by one test
  // is what the next one starts from. Tests therefore edit whatever they find instead of assuming
  // an empty configuration.
  static System* sys_;
  static Admin_Connection* conn_;
};
System* CircuitsModuleTest::sys_ = nullptr;
Admin_Connection* CircuitsModuleTest::conn_ = nullptr;

}  // namespace

TEST_F(CircuitsModuleTest, FirstUseLoadsAndAnnouncesPcmFxoAndBri) {
  ASSERT_TRUE(conn_->ok());
  Posted().clear();
  TCircuitsModule& m = CircuitsModule();
  // In the order of the list these are the messages for PCM, fxo and bri. The suite setup does not
  // call CircuitsModule(), which leaves the first load to the call above.
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2257, 2340, 2320}));
  EXPECT_EQ(m.Options(), (TKDBUpdateOptions{kuoCompareB4Saving, kuoNotify}));
  // The factory builds the registered classes, for the variables and for the items they hold.
  EXPECT_NE(dynamic_cast<TPCMConfiguration*>(m.__PCM()), nullptr);
  EXPECT_NE(dynamic_cast<TBRIConfiguration*>(m.__bri()), nullptr);
  // Created through the base class and without an owner, so the unique_ptr has to free it.
  std::unique_ptr<t_fxo_circuit_Base> c(t_fxo_circuit_Base::CreateInstance(nullptr));
  EXPECT_NE(dynamic_cast<TFXOCircuit*>(c.get()), nullptr);
}

TEST_F(CircuitsModuleTest, EditedFxoIsSentReloadedAndAnnounced) {
  TCircuitsModule& m = CircuitsModule();
  // Edits are made on a copy that the test owns. The module's own object stays as loaded until the
  // refresh after the commit.
  std::unique_ptr<TFXOConfiguration> fxo(m.Clone_fxo());
  auto* g = t_fxo_voice_group::CreateInstance(fxo.get());
  g->name = "Front desk";
  g->alt_extension = "100";
  fxo->voice_group->Add(g);
  std::unique_ptr<TPCMConfiguration> pcm(m.Clone_PCM());  // unchanged: left out
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  // With kuoCompareB4Saving set, a copy equal to the module's object is not queued. That is why
  // Updated() is true for var_fxo and false for var_PCM, though both copies are passed.
  m.QueueForUpdate(tx, {fxo.get(), pcm.get()});
  EXPECT_TRUE(m.Updated(var_fxo));
  EXPECT_FALSE(m.Updated(var_PCM));
  Posted().clear();
  ASSERT_EQ(config_test::commit_transaction(), 0);
  // The commit comes first, then the refresh brings the module's objects up to date. The list was
  // cleared after queueing, so the single 2340 covers just these two steps.
  TKDBModulesList::Get().RefreshChanged();
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2340}));
  ASSERT_EQ(m.fxo()->voice_group->Count(), 1);
  EXPECT_EQ(m.fxo()->voice_group->GetItem(0)->name, "Front desk");
  // Compares the whole variable with the copy that was sent, so a field lost on the way out or
  // back would show here even if the group's name survived.
  EXPECT_TRUE(m.fxo()->Equals(*fxo));
}

TEST_F(CircuitsModuleTest, ExternalChangeReloadsTheKindsInVariableOrder) {
  CircuitsModule();
  Posted().clear();
  CircuitsExternalChange({false, true, true, true, false});
  // Three flags are set but two messages arrive: 2340 for fxo, then 2320 for bri.
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2340, 2320}));  // fxs reloads silently
}

TEST_F(CircuitsModuleTest, TwoCopiesOfOneVariableAreRefused) {
  TCircuitsModule& m = CircuitsModule();
  std::unique_ptr<TBRIConfiguration> a(m.Clone_bri()), b(m.Clone_bri());
  // Both copies are edited, and differently. An unchanged copy would be left out by the comparison
  // before saving, and the call would then hold one real change instead of two for the same
  // variable.
  auto* ga = t_bri_voice_group_Base::CreateInstance(a.get());
  a->Base_voice_group->Add(ga);
  auto* gb = t_bri_voice_group_Base::CreateInstance(b.get());
  gb->name = "b";
  b->Base_voice_group->Add(gb);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  try {
    m.QueueForUpdate(tx, {a.get(), b.get()});
    ADD_FAILURE() << "not refused";
  } catch (const EKDBDuplicatedVariable& e) {
    // The exception text has to name the module, so that a reader of the message can tell where
    // the duplicate was.
    EXPECT_NE(std::string(e.what()).find("Circuits"), std::string::npos);
  }
}

// Three variables in one call are three arguments: each is stored and reloaded after the commit,
// the slave configuration silently; a copy of the analog ports is sent and reloaded silently too.
TEST_F(CircuitsModuleTest, ThreeVariablesInOneCallAndSilentReloads) {
  TCircuitsModule& m = CircuitsModule();
  std::unique_ptr<TPCMConfiguration> pcm(m.Clone_PCM());
  std::unique_ptr<TBRIConfiguration> bri(m.Clone_bri());
  std::unique_ptr<TSlavesPSTNConfig> slaves(m.Clone_slave_pstn());
  // Switches to the other type, whichever was loaded. A fixed value might equal the current one,
  // and the copy would then be left out as unchanged.
  pcm->circuitType = pcm->circuitType == PCMCircuitTypeEnum::T1 ? PCMCircuitTypeEnum::E1 : PCMCircuitTypeEnum::T1;
  auto* g = t_bri_voice_group_Base::CreateInstance(bri.get());
  g->name = "ISDN lines";
  g->group_no = 7;
  bri->Base_voice_group->Add(g);
  auto* node = TSlavePSTN_Base::CreateInstance(slaves.get());
  // The id by which NodeById() finds the node again after the reload.
  node->slave_id = 41;
  slaves->Base_nodes->Add(node);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {pcm.get(), bri.get(), slaves.get()});
  EXPECT_TRUE(m.Updated(var_PCM));
  EXPECT_TRUE(m.Updated(var_bri));
  EXPECT_TRUE(m.Updated(var_slave_pstn));
  Posted().clear();
  ASSERT_EQ(config_test::commit_transaction(), 0);
  TKDBModulesList::Get().RefreshChanged();
  // Three variables are reloaded but two messages are posted: 2257 for PCM and 2320 for bri.
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2257, 2320}));
  EXPECT_TRUE(m.PCM()->Equals(*pcm));
  EXPECT_TRUE(m.bri()->Equals(*bri));
  EXPECT_TRUE(m.slave_pstn()->Equals(*slaves));
  ASSERT_NE(m.slave_pstn()->nodes()->NodeById(41), nullptr);
  // The refresh also clears the mark that queueing had set on the variable.
  EXPECT_FALSE(m.Updated(var_slave_pstn));

  std::unique_ptr<t_fxs_config> fxs(m.Clone_fxs());
  auto* port = t_fxs_circuit::CreateInstance(fxs.get());
  // Takes the number after the existing ports: with none loaded the new port is 1, with four it is
  // 5.
  port->fxs_no = fxs->circuit->Count() + 1;
  port->rd_extension = "201";
  fxs->circuit->Add(port);
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {fxs.get()});
  Posted().clear();
  ASSERT_EQ(config_test::commit_transaction(), 0);
  TKDBModulesList::Get().RefreshChanged();
  EXPECT_TRUE(Posted().empty());
  // Needed beside the check for no messages, which would also pass if nothing had been reloaded.
  // Equality shows that the module now holds the new port.
  EXPECT_TRUE(m.fxs()->Equals(*fxs));
}

// Identification is by class: the PCM child of a slave node is taken for the local PCM variable.
// A slave configuration takes 32 nodes and refuses a 33rd, keeping 32.
TEST_F(CircuitsModuleTest, SlaveChildrenAreIdentifiedByClassAndNodesAreBounded) {
  TCircuitsModule& m = CircuitsModule();
  std::unique_ptr<TSlavesPSTNConfig> slaves(m.Clone_slave_pstn());
  // Fills up from the current count, because the loaded configuration may already have nodes. The
  // unique_ptr holds a node until Add() has accepted it; after that the list owns it and release()
  // prevents a second delete.
  while (slaves->Base_nodes->Count() < 32) {
    std::unique_ptr<TSlavePSTN_Base> n(TSlavePSTN_Base::CreateInstance(slaves.get()));
    ASSERT_GE(slaves->Base_nodes->Add(n.get()), 0);
    n.release();
  }
  auto* first = slaves->nodes()->GetItem(0);
  EXPECT_EQ(m.GetVariableID(first->Base_pcm), inst_Circuits_PCM);
  EXPECT_EQ(m.GetVariableID(first->Base_bri), inst_Circuits_bri);
  std::unique_ptr<TSlavePSTN_Base> extra(TSlavePSTN_Base::CreateInstance(slaves.get()));
  try {
    slaves->Base_nodes->Add(extra.get());
    // Reached only if the list took the node, which would then belong to the list. When Add()
    // throws, extra still owns the node and frees it.
    extra.release();
    ADD_FAILURE() << "a 33rd node was taken";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  EXPECT_EQ(slaves->Base_nodes->Count(), 32);
}
