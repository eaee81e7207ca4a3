// The PSTN adapters against velmsim systems seeded with PCM, FXO, BRI and FXS boards and one branch
// slave (127.0.210.1) or with none (127.0.210.2): node addressing, filtering, reboot tracking,
// saving, the shared container's reloads and the route list built over it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "core/ServerRecords.h"

#include "AdapterPSTN.h"
#include "AnalogProvisioning.h"
#include "core/GlobalConversions.h"
#include "PSTNConfigContainer.h"
#include "PSTN_Protocols.h"
#include "PCMProvisioning.h"
#include "ProfilesDialog.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_SipProfiles.h"
#include "SipProfiles.h"
#include "grid/VedavoGrid.h"
#include "GridInput.h"
#include "../../callrules/CallRuleWindowsSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QStackedWidget>
#include "core/MessageDlg.h"
#include "ConfigurationModules.h"
#include "KDBMirror_Isdn.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/SystemController.h"
#include "forms/callrules/RouteList.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/KDBUtils.h"
#include "core/StartupHooks.h"
#include "sim/Sim_Config_Seed_Pstn.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Slaves.h"
#include "GlobalVelmSlaves.h"
#include "sim/Sim_System_Store.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreTestEnvironment.h"

#pragma push_macro("slots")
#undef slots
#include "IPC_DBDataKind.h"
#pragma pop_macro("slots")

using namespace central_test;
using namespace KDB_Circuits;
using KDB_CallRouting::TRouteType;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Trunks-Adapt-Pw1";

Velmsim_Options seeded(std::uint32_t host, bool pstn) {
  Velmsim_Options o = sim_options(210, host, kPassword);
  o.seed_pstn = pstn;
  return o;
}

// First: a reload keeps what the server leaves out, so a system without boards comes before the
// seeded one in this process.
class PSTNAdaptersWithoutSlaves : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.210.2"), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void TearDown() override {
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{seeded(2, false)};
};

TEST_F(PSTNAdaptersWithoutSlaves, ASystemWithoutSlavesShowsItself) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  EXPECT_TRUE(pcm.Filtered());
  EXPECT_EQ(pcm.FilterId(), -1);
  EXPECT_EQ(pcm.NodeCount(), 0);
  // The board is there, the configuration holds no circuits: none is shown.
  EXPECT_EQ(pcm.circuit_count(), 0);
  EXPECT_EQ(pcm.voice_group_count(), 0);
  TRouteList l;
  l.FillRouteList(TRouteList::DestinationSet(), false);
  for (int i = 0; i < l.Count(); ++i) EXPECT_NE(l.Route(i)->Get_type(), TRouteType::rtSlaveGroup);
}

class PSTNAdapters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.210.1"), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);  // modules another test's system loaded
  }
  void TearDown() override {
    FreePSTNConfigModule();
    FreePSTNProtocols();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{seeded(1, true)};
};

TEST_F(PSTNAdapters, NodesAreAddressedByTheirOwnCircuits) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  ASSERT_EQ(pcm.NodeCount(), 1);
  EXPECT_FALSE(pcm.Filtered());
  EXPECT_EQ(pcm.GetNodeIdByIdx(-1), -1);
  EXPECT_EQ(pcm.GetNodeIdByIdx(0), sim_pstn_branch_slave_id);
  EXPECT_EQ(pcm.NameWithLocation(-1), QStringLiteral("VelmHeron Master"));
  EXPECT_EQ(pcm.circuit_count(), 4);  // two spans here, two on the branch
  EXPECT_EQ(TCommonPSTNAdapter::NodeIdByObj(pcm.circuit(1)), -1);
  EXPECT_EQ(TCommonPSTNAdapter::NodeIdByObj(pcm.circuit(2)), sim_pstn_branch_slave_id);
  EXPECT_EQ(pcm.pcms(3)->pcmNo, 2);
  EXPECT_EQ(pcm.GetPcmByCircuitIndex(3)->circuitType, PCMCircuitTypeEnum::E1);
  EXPECT_THROW(pcm.CircuitType(), EKDBAssertion);

  TFXOAdapter fxo;
  fxo.LoadConfigs();
  ASSERT_EQ(fxo.circuit_count(), 16);
  EXPECT_EQ(fxo.Circuit(3)->fxo_no, 4);  // the local port 4
  EXPECT_EQ(TCommonPSTNAdapter::NodeIdByObj(fxo.Circuit(9)), sim_pstn_branch_slave_id);
  EXPECT_EQ(fxo.Circuit(9)->fxo_no, 2);
  ASSERT_EQ(fxo.voice_group_count(), 3);  // two local groups, one on the branch
  EXPECT_EQ(fxo.VoiceGroup(1)->name, QStringLiteral("Fax lines"));
  EXPECT_EQ(fxo.VoiceGroup(2)->name, QStringLiteral("Branch lines"));
  EXPECT_EQ(fxo.SystemNameByObj(fxo.VoiceGroup(2)), QStringLiteral("Branch - Head office"));  // its location

  // The branch has no BRI interfaces in its configuration: none of the local count is lent to it.
  TBRIAdapter bri;
  bri.LoadConfigs();
  EXPECT_EQ(bri.circuit_count(), 4);
  EXPECT_EQ(bri.voice_group_count(), 1);
  EXPECT_TRUE(bri.HasEnabledVoiceCircuits());
  EXPECT_FALSE(bri.HasEnabledDataCircuits());

  // Filtered to the branch.
  pcm.SetFilterId(sim_pstn_branch_slave_id);
  pcm.SetFiltered(true);
  EXPECT_EQ(pcm.circuit_count(), 2);
  EXPECT_EQ(pcm.CircuitType(), PCMCircuitTypeEnum::E1);
  EXPECT_EQ(pcm.VoiceGroup(0)->name, QStringLiteral("Branch trunk"));
  pcm.SetCircuitType(PCMCircuitTypeEnum::T1);
  EXPECT_EQ(pcm.pcm_config(sim_pstn_branch_slave_id)->circuitType, PCMCircuitTypeEnum::T1);
  EXPECT_THROW(pcm.KDBObjectByNodeId(77), EKDBAssertion);
}

// The hardware the seeded system reports, and the circuits module's per-node PCM configurations.
// A branch slave on the master's list that has no PSTN data yet (a unit just added) shows no
// circuits or voice groups and needs no restart; the adapters do not fail over it.
TEST_F(PSTNAdapters, ABranchSlaveWithoutPSTNDataAddsNothing) {
  TPCMAdapter pcm;
  TFXOAdapter fxo;
  TBRIAdapter bri;
  TFXSAdapter fxs;
  std::array<TCommonPSTNAdapter*, 4> adapters{&pcm, &fxo, &bri, &fxs};
  std::array<int, 4> circuits{}, groups{};
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    adapters[i]->LoadConfigs();
    circuits[i] = adapters[i]->circuit_count();
    groups[i] = adapters[i] == &fxs ? 0 : adapters[i]->voice_group_count();
  }
  const int dataCircuits = pcm.GetEnabledDataCircuitCount();
  const bool briVoice = bri.HasEnabledVoiceCircuits();
  const bool briData = bri.HasEnabledDataCircuits();

  ASSERT_TRUE(sim_seed_expansion_units(*system.sim, 2));  // units 1 (with PSTN data) and 2 (without)
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->Slaves()->Count() == 2; }));
  ASSERT_EQ(CircuitsModule().slave_pstn()->nodes()->Count(), 1);
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    TCommonPSTNAdapter& a = *adapters[i];
    SCOPED_TRACE(int(a.Kind()));
    ASSERT_NO_THROW(a.LoadConfigs());
    ASSERT_EQ(a.NodeCount(), 2);
    EXPECT_FALSE(a.HasNode(a.GetNodeIdByIdx(1)));
    EXPECT_NO_THROW(EXPECT_EQ(a.circuit_count(), circuits[i]));
    EXPECT_NO_THROW(EXPECT_EQ(a.AllNodesCircuitCount(), circuits[i]));
    if (&a != &fxs) {
      EXPECT_NO_THROW(EXPECT_EQ(a.voice_group_count(), groups[i]));
      EXPECT_NO_THROW(EXPECT_EQ(a.GetTotalVoiceGroup(), groups[i]));
    }
    if (circuits[i] > 0) {
      int last = circuits[i] - 1;
      EXPECT_NO_THROW(a.circuit(last));
      EXPECT_NE(a.CalcNodeIdByCircuitIndex(last), a.GetNodeIdByIdx(1));
    }
    EXPECT_NO_THROW(EXPECT_FALSE(a.GetNeedRebootSystem()));
    EXPECT_NO_THROW(a.RebootingChangesSystems([](int) {}));
    EXPECT_NO_THROW(EXPECT_FALSE(a.IsProfileUsed(QStringLiteral("no such profile"))));
  }
  EXPECT_NO_THROW(EXPECT_EQ(pcm.GetEnabledDataCircuitCount(), dataCircuits));
  EXPECT_NO_THROW(pcm.CheckErrors(nullptr));
  EXPECT_NO_THROW(fxo.CheckErrors(nullptr));
  EXPECT_NO_THROW(EXPECT_EQ(bri.HasEnabledVoiceCircuits(), briVoice));
  EXPECT_NO_THROW(EXPECT_EQ(bri.HasEnabledDataCircuits(), briData));
  EXPECT_NO_THROW(bri.RecalcInChannels());
}

TEST_F(PSTNAdapters, HardwareAndPerNodePCM) {
  EXPECT_EQ(PSTNInterfaceCountByType(kPSTN_PCM), 2);
  EXPECT_EQ(PSTNInterfaceCountByType(kPSTN_FXO), 8);
  EXPECT_EQ(PSTNInterfaceCountByType(kPSTN_BRI), 4);
  EXPECT_EQ(PSTNInterfaceCountByType(kPSTN_FXS), 8);
  EXPECT_EQ(PSTNModuleType(2), 7);  // the BRI S/T board in the third slot
  EXPECT_EQ(PSTNModuleType(9), 0);  // beyond the slots
  EXPECT_EQ(PSTNLogToPanel(kPSTN_FXO, 0).SystemNo, 1);
  EXPECT_EQ(PSTNLogToNode(kPSTN_PCM, 1), 1);
  TCircuitsModule& m = CircuitsModule();
  EXPECT_TRUE(RemoveJapaneseSettings(TransactionDescription{}));
  EXPECT_FALSE(m.Updated(0));  // nothing queued
  EXPECT_EQ(m.pcm_config(-1), m.PCM());
  EXPECT_EQ(m.pcm_config(sim_pstn_branch_slave_id)->circuitType, PCMCircuitTypeEnum::E1);
  try {
    m.pcm_config(77);
    FAIL();
  } catch (const EKDBAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("Not found slaves PCM config"), std::string::npos);
  }
}

TEST_F(PSTNAdapters, ObjectsOutsideTheNodesHaveNoNode) {
  EXPECT_THROW(TCommonPSTNAdapter::NodeIdByObj(nullptr), EKDBAssertion);
  std::unique_ptr<TPCMConfiguration> orphan(TPCMConfiguration::CreateInstance(nullptr));
  try {
    TCommonPSTNAdapter::NodeIdByObj(orphan.get());
    FAIL();
  } catch (const EKDBAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("obj.Parent cannot be nil"), std::string::npos);
  }
  std::unique_ptr<TSlavesPSTNConfig> holder(TSlavesPSTNConfig::CreateInstance(nullptr));
  std::unique_ptr<TPCMConfiguration> nested(TPCMConfiguration::CreateInstance(holder.get()));
  try {
    TCommonPSTNAdapter::NodeIdByObj(nested.get());
    FAIL();
  } catch (const EKDBAssertion& e) {
    EXPECT_NE(std::string(e.what()).find("Unknow hierarchy"), std::string::npos);
  }
}

TEST_F(PSTNAdapters, AnUndoneEditNeedsNoRestart) {
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  EXPECT_FALSE(fxo.GetNeedRebootSystem());
  TFXOConfiguration* branch = fxo.fxo_config(sim_pstn_branch_slave_id);
  branch->Circuits()->GetItem(0)->enabled = false;
  branch->NeedReboot = true;
  EXPECT_TRUE(fxo.GetNeedRebootSystem());
  branch->Circuits()->GetItem(0)->enabled = true;  // changed back
  EXPECT_FALSE(fxo.GetNeedRebootSystem());
  EXPECT_FALSE(branch->NeedReboot);
  EXPECT_FALSE(fxo.IsProfileUsed(QString()));  // FXO circuits are never asked
}

TEST_F(PSTNAdapters, RestartsOnlyWhatTheSystemCanRestart) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  pcm.pcm_config(-1)->NeedReboot = true;
  pcm.pcm_config(sim_pstn_branch_slave_id)->NeedReboot = true;
  std::vector<int> restarted;
  // velmsim says it is a simulator: nothing is restarted.
  pcm.RebootingChangesSystems([&](int node) { restarted.push_back(node); });
  EXPECT_TRUE(restarted.empty());
  // A real system: the branch node first, this system last; a slave-only change restarts too.
  InstallLibrarySystemControllerCalls();
  ASSERT_TRUE(system.sim->configure("simulator", "0"));
  ResetSimulatorCache();
  struct Forget {
    ~Forget() { ResetSimulatorCache(); }
  } forget;
  pcm.RebootingChangesSystems([&](int node) { restarted.push_back(node); });
  EXPECT_EQ(restarted, (std::vector<int>{sim_pstn_branch_slave_id, -1}));
  restarted.clear();
  pcm.pcm_config(-1)->NeedReboot = false;
  pcm.RebootingChangesSystems([&](int node) { restarted.push_back(node); });
  EXPECT_EQ(restarted, std::vector<int>{sim_pstn_branch_slave_id});
}

TEST_F(PSTNAdapters, SavedEditsAreReadBackAndTheSharedAdaptersFollow) {
  TPSTNConfigContainer& shared = PSTNConfigModule();
  const int pcmLoads = shared.Loads(shared.provi_PCM());
  const int fxoLoads = shared.Loads(shared.provi_FXO());
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  EXPECT_TRUE(fxo.Equals());
  fxo.fxo_config(-1)->voice_group->GetItem(0)->name = QStringLiteral("Main lines");
  fxo.fxo_config(sim_pstn_branch_slave_id)->Circuits()->GetItem(7)->enabled = false;
  EXPECT_FALSE(fxo.Equals());
  const TransactionDescription tx = StartTransaction();
  fxo.QueueForUpdate(tx);
  CommitTransaction();  // the program's commit reloads what was sent
  // Every shared adapter reloaded, whatever kind was changed.
  EXPECT_EQ(shared.Loads(shared.provi_PCM()), pcmLoads + 1);
  EXPECT_EQ(shared.Loads(shared.provi_FXO()), fxoLoads + 1);
  EXPECT_EQ(shared.provi_FXO().fxo_config(-1)->voice_group->GetItem(0)->name, QStringLiteral("Main lines"));
  EXPECT_FALSE(shared.provi_FXO().fxo_config(sim_pstn_branch_slave_id)->Circuits()->GetItem(7)->enabled);
  TFXOAdapter again;
  again.LoadConfigs();
  EXPECT_TRUE(again.Equals());
  EXPECT_TRUE(fxo.Equals());

  // An outside change reloads only the kinds it names, PCM before FXO before BRI.
  const int briLoads = shared.Loads(shared.provi_BRI());
  PSTNConfigExternalChanges({dbdk_Analog, dbdk_SlavesPSTN});
  EXPECT_EQ(shared.Loads(shared.provi_PCM()), pcmLoads + 1);
  PSTNConfigExternalChanges({dbdk_BRI, dbdk_PCM});
  EXPECT_EQ(shared.Loads(shared.provi_PCM()), pcmLoads + 2);
  EXPECT_EQ(shared.Loads(shared.provi_BRI()), briLoads + 1);
  EXPECT_EQ(shared.Loads(shared.provi_FXO()), fxoLoads + 1);
}

// The program's dispatch of another administrator's change: the adapters of the kinds it names
// reload after the circuits module and before the groups module.
TEST_F(PSTNAdapters, AnOutsideChangeReloadsTheAdaptersBeforeTheGroups) {
  TPSTNConfigContainer& shared = PSTNConfigModule();
  std::vector<std::array<int, 3>> seenByGroups;  // PCM, FXO, BRI loads when the groups reload
  static bool observing = false;
  static std::function<void()> observe;
  observe = [&] {
    seenByGroups.push_back({shared.Loads(shared.provi_PCM()), shared.Loads(shared.provi_FXO()),
                            shared.Loads(shared.provi_BRI())});
  };
  if (!observing) {
    observing = true;
    KDBAfterModuleChange("VelmGroups", [](const std::vector<std::int32_t>&) {
      if (observe) observe();
    });
  }
  struct Reset {
    ~Reset() { observe = nullptr; }
  } reset;
  struct Case {
    std::vector<int> kinds;
    std::array<int, 3> reloaded;  // PCM, FXO, BRI
  } cases[] = {
      {{dbdk_PCM, dbdk_VelmGroups_Local}, {1, 0, 0}},
      {{dbdk_BRI, dbdk_FXO, dbdk_VelmGroups_Group}, {0, 1, 1}},
      {{dbdk_Analog, dbdk_SlavesPSTN, dbdk_VelmGroups_Config}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::array<int, 3> before{shared.Loads(shared.provi_PCM()), shared.Loads(shared.provi_FXO()),
                                    shared.Loads(shared.provi_BRI())};
    TAdminUINotification n;
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    std::vector<DBDataKind> events;
    for (int k : c.kinds) events.push_back(DBDataKind(k));
    n.change_Events.List.len = xrpc_uint32_t(events.size());
    n.change_Events.List.val = events.data();
    seenByGroups.clear();
    DispatchExternalChange(&n);
    ASSERT_EQ(seenByGroups.size(), 1u) << c.kinds.size();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(seenByGroups[0][k], before[k] + c.reloaded[k]) << c.kinds.size() << " " << k;
  }
}

TEST_F(PSTNAdapters, VoiceGroupsAreDeletedFromTheirOwnNode) {
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  fxo.DeleteVoiceGroup(fxo.VoiceGroup(2));  // the branch's group
  EXPECT_EQ(fxo.voice_group_count(), 2);
  EXPECT_EQ(fxo.fxo_config(sim_pstn_branch_slave_id)->Circuits()->GetItem(0)->voice_group_no, -1);
  EXPECT_EQ(fxo.fxo_config(-1)->Circuits()->GetItem(0)->voice_group_no, 1);

  TBRIAdapter bri;
  bri.LoadConfigs();
  bri.VoiceGroup(0)->direction = PSTNDirectionEnum::INBOUND;
  bri.RecalcInChannels();
  EXPECT_EQ(bri.VoiceGroup(0)->reservedIncomingChannels, 4);  // two enabled voice interfaces
  bri.Circuit(1)->usage->SetItem(0, ChannelUsageEnum::TS_DATA);
  bri.RecalcInChannels();
  EXPECT_EQ(bri.VoiceGroup(0)->reservedIncomingChannels, 2);
  EXPECT_TRUE(bri.HasEnabledDataCircuits());
}

// The route list's voice groups come from the shared adapters: by node, and by direction.
TEST_F(PSTNAdapters, TheRouteListListsTheVoiceGroupsOfEveryNode) {
  TRouteList l;
  l.FillRouteList(TRouteList::DestinationSet(), false);
  auto count = [&](TRouteType t) {
    int n = 0;
    for (int i = 0; i < l.Count(); ++i) n += l.Route(i)->Get_type() == t;
    return n;
  };
  EXPECT_EQ(count(TRouteType::rtVoiceGroupPCM), 1);
  EXPECT_EQ(count(TRouteType::rtVoiceGroupFXO), 1);  // the inbound fax group is no target
  EXPECT_EQ(count(TRouteType::rtVoiceGroupBRI), 1);
  EXPECT_EQ(count(TRouteType::rtSlaveGroup), 2);  // the branch's PCM and FXO groups
  const QString texts = l.Texts().join(QLatin1Char('|'));
  EXPECT_TRUE(texts.contains(QStringLiteral("PSTN trunk"))) << texts.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Branch trunk"))) << texts.toStdString();
  l.FillRouteList(TRouteList::SourceSet(), false);
  EXPECT_EQ(count(TRouteType::rtVoiceGroupFXO), 2);  // ... but a source
}

// The PCM table over the local node's circuits, and circuits read back from their rows.
TEST_F(PSTNAdapters, PCMTableRowsOfTheCircuits) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  pcm.SetFiltered(true);  // this system only
  T_PSTN_ProfileContainer profiles;
  std::unique_ptr<TPCMTableImage> image = MakePCMTableImage(pcm, &profiles);
  ASSERT_EQ(image->RowCount(), 3);
  const TTableRow& r1 = image->GetRow(1);
  EXPECT_EQ(r1.at(tci_PCM_TYPE), QStringLiteral("T1"));
  EXPECT_EQ(r1.at(tci_PCM_ENABLED), QStringLiteral("YES"));
  EXPECT_EQ(r1.at(tci_PCM_FRAME), QStringLiteral("ESF"));
  EXPECT_EQ(r1.at(tci_PCM_SERVICE), QStringLiteral("Voice (full)"));
  EXPECT_EQ(r1.at(tci_PCM_VelmNAME), QStringLiteral("VelmHeron Master"));
  EXPECT_EQ(r1.at(tci_VOICE_PROTOCOL), QStringLiteral("NI2"));
  EXPECT_EQ(r1.at(tci_DATA_MAP0 + 22), QStringLiteral("V"));
  EXPECT_EQ(r1.at(tci_DATA_MAP0 + 23), QStringLiteral("N"));  // the D channel under ISDN
  const TTableRow& r2 = image->GetRow(2);  // disabled
  EXPECT_EQ(r2.at(tci_PCM_ENABLED), QStringLiteral("NO"));
  EXPECT_TRUE(r2.at(tci_PCM_SERVICE).isEmpty());
  QStringList choices;
  ASSERT_TRUE(image->GetChoices(1, tci_VOICE_PROTOCOL, choices));
  EXPECT_EQ(choices, (QStringList{QStringLiteral("NI2"), QStringLiteral("DMS100")}));
  // A protocol change sets the protocol's default profile, by its display name.
  image->UpdateVoiceProfileRule1(profiles.PRIProfiles().List().Displays());
  ASSERT_TRUE(image->ChangeData(1, tci_VOICE_PROTOCOL, QStringLiteral("DMS100")));
  EXPECT_EQ(image->GetRow(1).at(tci_VOICE_PROFILE), QStringLiteral("PRI Default"));

  // A row read back into its circuit: unchanged, then changed (the node needs a restart).
  TPCMCircuit* c = pcm.pcms(0);
  std::unique_ptr<TPCMCircuit> before(TPCMCircuit::CreateInstance(nullptr));
  before->Assign(*c);
  TTableRow row = PCMProvisioning::GetAsStrings(*c, QString(), &profiles);
  ASSERT_EQ(row.size(), 47);
  ASSERT_TRUE(PCMProvisioning::SetFromStrings(*c, row, &profiles));
  EXPECT_TRUE(c->Equals(*before));
  EXPECT_FALSE(pcm.pcm_config(-1)->NeedReboot);
  row[tci_VOICE_PROTOCOL] = QStringLiteral("DMS100");
  row[tci_PCM_ENABLED] = QStringLiteral("yes");  // only "YES" enables
  ASSERT_TRUE(PCMProvisioning::SetFromStrings(*c, row, &profiles));
  EXPECT_EQ(c->ProtocolName, QStringLiteral("isdn_dms100"));
  EXPECT_EQ(PCMProvisioning::GetPrtDisplay(*c), QStringLiteral("DMS100"));
  {
    std::unique_ptr<TPCMCircuit> other(TPCMCircuit::CreateInstance(pcm.pcm_config(-1)));
    other->Assign(*c);
    EXPECT_EQ(&PCMProvisioning::ProtocolList(*other), &PSTNProtocols().PRI(kCircuitT1));
    other->voiceType = PCMVoiceType::PCM_TypeMFR2;
    EXPECT_EQ(&PCMProvisioning::ProtocolList(*other), &PSTNProtocols().MFR2);
    other->voiceType = PCMVoiceType::PCM_TypeIsdn;
    PCMProvisioning::SetPrtDisplay(*other, QStringLiteral("NI2"));
    EXPECT_EQ(PCMProvisioning::GetPrtDisplay(*other), QStringLiteral("NI2"));
    PCMProvisioning::SetPrtDisplay(*other, QStringLiteral("Q.SIG"));  // not an ISDN protocol of T1
    EXPECT_EQ(other->ProtocolName, QString());
    EXPECT_EQ(PCMProvisioning::GetPrtDisplay(*other), QString());
    other->voiceType = PCMVoiceType::PCM_TypeCas;
    other->UpdateVoiceSignalingType();
    EXPECT_EQ(other->voiceSignalingType, PCMVoiceSignalingTypeEnum::CAS);
  }
  EXPECT_FALSE(c->isEnabled);
  EXPECT_TRUE(pcm.pcm_config(-1)->NeedReboot);

  // A row that cannot be read leaves the circuit as it was, but disabled.
  c->isEnabled = true;
  pcm.pcm_config(-1)->NeedReboot = false;
  before->Assign(*c);
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(PCMProvisioning::SetFromStrings(*c, TTableRow{QStringLiteral("T1"), QStringLiteral("YES")}, &profiles));
  EXPECT_FALSE(c->isEnabled);
  EXPECT_TRUE(pcm.pcm_config(-1)->NeedReboot);
  c->isEnabled = true;
  EXPECT_TRUE(c->Equals(*before));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Wrong data type in PCM table"));

  TPCMConfiguration* config = pcm.pcm_config(-1);
  config->AddGroup();                             // 2
  config->AddGroup()->groupNo = 4;                 // 3 renumbered to 4
  EXPECT_EQ(config->GetNextFreeVG_ID(), 3);
}

TEST_F(PSTNAdapters, FXOGroupsAndTheirChecks) {
  using namespace PSTNGroups;
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& c = *fxo.fxo_config(-1);
  EXPECT_EQ(c.GetVoiceGroupNumberByName(QStringLiteral("Analog lines")), 1);
  EXPECT_EQ(c.GetVoiceGroupNumberByName(QStringLiteral(" Analog lines")), 0);  // no trimming
  EXPECT_EQ(c.VoiceGroupNameByNum(9), QStringLiteral("<invalid group>"));
  EXPECT_EQ(c.GetVoiceGroupNameByNumber(9), QString());
  EXPECT_EQ(c.VoiceGroupByNum(9), nullptr);
  EXPECT_EQ(c.GetReservedIncChannelForGroup(2), 2);  // inbound: all its ports
  EXPECT_TRUE(c.GroupIsUsed(2));
  const auto fax = c.GetActiveInboundFaxGroupNames();
  ASSERT_EQ(fax.size(), 1);
  EXPECT_EQ(fax.first().first, QStringLiteral("Fax lines"));
  EXPECT_EQ(fax.first().second, 2);
  EXPECT_EQ(c.GetActiveFaxGroupNames(false), fax);
  EXPECT_EQ(FXOGetActiveFaxGroupNames(c, true), fax);  // the window-side name
  EXPECT_EQ(c.GroupNameForRoute(2, true, false), QStringLiteral("Fax lines"));
  EXPECT_THROW(c.GroupNameForRoute(2, false, true), KDB_CallRouting::EInvalidRoute);  // inbound: no target
  EXPECT_TRUE(c.GroupKosherForRoute(*c.VoiceGroupByNum(2), true));
  EXPECT_FALSE(c.GroupKosherForRoute(*c.VoiceGroupByNum(2), false));

  // The group errors are the configuration's own kind.
  auto texts = [](const t_fxo_voice_group* g) {
    qtvcl::StringList l;
    g->GetErrors<TFXOUserError>(l);
    return l.Text().trimmed();
  };
  fxo.CheckErrors(nullptr);
  EXPECT_FALSE(fxo.HasErrors());
  t_fxo_voice_group* first = c.voice_group->GetItem(0);
  t_fxo_voice_group* second = c.voice_group->GetItem(1);
  second->name = QStringLiteral("Analog lines");
  first->reservedIncomingChannels = 1;
  first->outboundFaxChannels = 6;  // six ports
  fxo.CheckErrors(nullptr);
  EXPECT_EQ(texts(second), QStringLiteral("The same group name \"Analog lines\" is used for groups #1 and #2."));
  EXPECT_EQ(texts(first).toStdString(), std::string("The same group name \"Analog lines\" is used for groups #1 and #2.\r\n"
                                         "Sum of inbound circuits and outbound fax channels in group Analog lines is large "
                                         "than the total number of circuits in the group"));
  second->name = QStringLiteral("  ");
  c.CheckErrors(second);  // only the changed group
  EXPECT_EQ(texts(second), QStringLiteral("Name of the group #2 is blank."));
  EXPECT_EQ(second->MaxOwnErrorLevel(), elError);

  // Reservations beyond the group's six ports, one check at a time.
  const struct {
    int inbound, fax;
    const char* text;
  } cases[] = {
      {7, 0, "Number of inbound circuits in group Analog lines is larger than the total number of circuits in the group."},
      {0, 7, "Number of outbound fax channels in group Analog lines is large than the total number of circuits in the group"},
      {7, 7, "Number of inbound circuits in group Analog lines is larger than the total number of circuits in the group."},
      {3, 3, ""},
  };
  for (const auto& k : cases) {
    first->reservedIncomingChannels = k.inbound;
    first->outboundFaxChannels = k.fax;
    FXOCheckErrors(c, first, -1);
    EXPECT_EQ(texts(first), QString::fromUtf8(k.text)) << k.inbound << "/" << k.fax;
  }

  // Deleting a group frees its ports.
  const int faxPorts = c.GetNumOfCircuitsForGroup(2, false);
  ASSERT_GT(faxPorts, 0);
  const int freePorts = c.GetNumOfCircuitsForGroup(-1, false);
  c.DeleteVoiceGroup(*c.VoiceGroupByNum(2));
  EXPECT_EQ(c.VoiceGroupIndexByGroupNum(2), -1);
  EXPECT_EQ(c.GetNumOfCircuitsForGroup(2, false), 0);
  EXPECT_EQ(c.GetNumOfCircuitsForGroup(-1, false), freePorts + faxPorts);
}

// ---- the protocol profiles dialog ----------------------------------------------------------

TEST_F(PSTNAdapters, ProfilesDialogNewAndDuplicate) {
  // SIP: user profiles numbered 1 and 3; New takes 2.
  std::unique_ptr<KDB_SipProfiles::TUserSIPProfiles> sip(KDB_SipProfiles::SipProfilesModule().Clone_user_profiles());
  for (const char* name : {"SIP_Profile_1", "SIP_Profile_3"}) {
    auto* p = KDB_SipProfiles::TSIPProfile::CreateInstance(sip.get());
    p->Name = QLatin1String(name);
    p->Display = QLatin1String(name);
    sip->list->Add(p);
  }
  TProfListHolder h;
  h.SIP_Prof = sip.get();
  h.can_del = [](const TKDBObject&) { return true; };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(nullptr, pm_SIP, h, true));
  EXPECT_NE(qobject_cast<TdlgSIPProfiles*>(d.get()), nullptr);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("SIP Settings"));
  ASSERT_EQ(d->RowCount(), 4);  // two defaults, two user profiles
  EXPECT_FALSE(d->AreISDNProfilesChanged());
  d->New();
  ASSERT_EQ(d->RowCount(), 5);
  EXPECT_EQ(*TdlgIDSNProfiles::NameOf(d->RowProfile(4)), QStringLiteral("SIP_Profile_2"));
  EXPECT_EQ(*TdlgIDSNProfiles::DisplayOf(d->RowProfile(4)), QStringLiteral("New Profile"));
  EXPECT_EQ(d->CurrentRow(), 4);
  d->rbToHeader->setChecked(true);  // a parameter edit goes into the current profile
  EXPECT_EQ(static_cast<KDB_SipProfiles::TSIPProfile*>(d->RowProfile(4))->destination_source,
            KDB_SipProfiles::TDestinationSource::dsTO_FIELD);
  EXPECT_TRUE(d->AreISDNProfilesChanged());
  EXPECT_EQ(sip->list->Count(), 2);  // the caller's list is untouched

  // PRI: no New; a default profile duplicated is an editable user profile.
  std::unique_ptr<KDB_Isdn::TPriUsrPrfList> pri(IsdnModule().Clone_PriUsrPrfList());
  TProfListHolder ph;
  ph.PRI_Prof = pri.get();
  ph.can_del = [](const TKDBObject&) { return true; };
  std::unique_ptr<TdlgIDSNProfiles> p(CreateProfilesDialog(nullptr, pm_PCM, ph, true));
  EXPECT_FALSE(p->aProfNew->isVisible());
  p->New();
  ASSERT_EQ(p->RowCount(), 1);
  p->pvgProtocols->SetDataRow(0);
  p->ShowProfile();
  EXPECT_FALSE(p->cbPresentInd->isEnabled());  // a default profile is not edited
  p->Duplicate();
  ASSERT_EQ(p->RowCount(), 2);
  EXPECT_EQ(*TdlgIDSNProfiles::DisplayOf(p->RowProfile(1)), QStringLiteral("Copy of PRI Default"));
  EXPECT_EQ(*TdlgIDSNProfiles::NameOf(p->RowProfile(1)), QStringLiteral("PRI_Profile_1"));
  EXPECT_TRUE(p->cbPresentInd->isEnabled());
  // Renamed to a default's name: OK is refused and the dialog stays.
  *TdlgIDSNProfiles::DisplayOf(p->RowProfile(1)) = QStringLiteral("PRI Default");
  const int shown = SuppressedMessages().size();
  p->OkClick();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Duplicate profile name : \"PRI Default\""));
  EXPECT_NE(p->result(), int(QDialog::Accepted));
  *TdlgIDSNProfiles::DisplayOf(p->RowProfile(1)) = QStringLiteral("Carrier");
  p->OkClick();
  EXPECT_EQ(p->result(), int(QDialog::Accepted));
  ASSERT_NE(p->ChangedProfListHolder().PRI_Prof, nullptr);
  EXPECT_EQ(p->ChangedProfListHolder().PRI_Prof->List->Count(), 1);
}

// The profile dialog's check commands set their box from p2, on the base dialog and its
// descendants alike: a repeated "True" keeps the box checked; a disabled box answers -1.
TEST_F(PSTNAdapters, ProfilesDialogCheckCommandsSetTheBoxFromTheText) {
  RegisterProfileWrappers();
  std::unique_ptr<KDB_Isdn::TPriUsrPrfList> pri(IsdnModule().Clone_PriUsrPrfList());
  std::unique_ptr<KDB_SipProfiles::TUserSIPProfiles> sip(KDB_SipProfiles::SipProfilesModule().Clone_user_profiles());
  TProfListHolder h;
  h.PRI_Prof = pri.get();
  h.SIP_Prof = sip.get();
  h.can_del = [](const TKDBObject&) { return true; };
  for (TISDNProfMode mode : {pm_PCM, pm_SIP}) {
    std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(nullptr, mode, h, true));
    d->pvgProtocols->SetDataRow(0);
    d->ShowProfile();
    d->Duplicate();  // an editable profile
    callrules_test::Remote r(d.get());
    ASSERT_TRUE(r.ok());
    const std::pair<const char*, QCheckBox*> boxes[] = {
        {"SendANI", d->cbSendClgNum},  {"RequestANI", d->cbGetClgNum},     {"Outgoing", d->cbOnOrigDisc},
        {"Incoming", d->cbOnOTermDisc}, {"ReceiveOvelap", d->chbOverlap}, {"DoNotSendReInvite", d->cbHideAlgReinvite}};
    for (const auto& [command, box] : boxes) {
      SCOPED_TRACE(std::string(command) + " in mode " + std::to_string(int(mode)));
      box->setEnabled(true);
      for (const auto& [text, on] : {std::pair{"True", true}, std::pair{"True", true}, std::pair{"false", false},
                                     std::pair{"", false}, std::pair{"tRuE", true}}) {
        EXPECT_EQ(r.command(command, text), 0) << text;
        EXPECT_EQ(box->isChecked(), on) << text;
      }
      box->setEnabled(false);
      EXPECT_EQ(r.command(command, "False"), -1);
      EXPECT_TRUE(box->isChecked());
    }
  }
}

TEST_F(PSTNAdapters, ProfilesDialogParametersAndRights) {
  // MFC-R2: a stored DID length of 0 shows "Automatic" and is stored as 32 after an edit.
  std::unique_ptr<KDB_MfR2::TR2UsrPrfList> r2(MfR2Module().Clone_R2UsrPrfList());
  auto* prof = KDB_MfR2::TR2Profile::CreateInstance(r2.get());
  prof->Name = QStringLiteral("r2_user");
  prof->Display = QStringLiteral("Mine");
  r2->List->Add(prof);
  TProfListHolder h;
  h.MFR_Prof = r2.get();
  h.can_del = [](const TKDBObject&) { return false; };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(nullptr, pm_MFR2, h, true));
  d->pvgProtocols->SetDataRow(1);
  d->ShowProfile();
  EXPECT_EQ(d->cmbNumDidDigits->currentText(), QStringLiteral("Automatic"));
  d->seClgCategory->setValue(3);
  auto* edited = static_cast<KDB_MfR2::TR2Profile*>(d->RowProfile(1));
  EXPECT_EQ(edited->txClgCategory, 3);
  EXPECT_EQ(edited->rxNumDidDigits, 32);
  // The caller says the profile is in use.
  const int shown = SuppressedMessages().size();
  d->Delete();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Profile can not be deleted because it is used in MFR2 configuration"));
  EXPECT_EQ(d->RowCount(), 2);
  // Cancel with changes asks first (answered Yes here).
  d->reject();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));

  // Through the wrapper, as a remote controller.
  callrules_test::Remote remote(d.get());
  ASSERT_TRUE(remote.ok());
  EXPECT_FALSE(remote.set("ANILength", QStringLiteral("5")));
  EXPECT_TRUE(remote.tableFind("Mine", ""));  // the text is p2
  EXPECT_EQ(remote.command("RequestURI"), 0);
  EXPECT_EQ(remote.command("Unknown"), -1);

  // Without the right: read only.
  std::unique_ptr<TdlgIDSNProfiles> ro(CreateProfilesDialog(nullptr, pm_MFR2, h, false));
  EXPECT_EQ(ro->windowTitle(), QStringLiteral("MFR2 Settings (Read Only)"));
  EXPECT_FALSE(ro->BitBtn1->isEnabled());
  EXPECT_FALSE(ro->aProfDuplicate->isEnabled());
  EXPECT_FALSE(ro->pcPages->isEnabled());
}

// Default rows carry the lock in the narrow column; an ISDN profile without an overlap setting
// shows no "Receive Overlap" box and keeps that value through edits of the other parameters.
TEST_F(PSTNAdapters, ProfilesDialogLocksDefaultsAndKeepsAnUnsetOverlap) {
  std::unique_ptr<KDB_Isdn::TPriUsrPrfList> pri(IsdnModule().Clone_PriUsrPrfList());
  struct Made {
    const char* name;
    KDB_Isdn::TOverlapRx overlap;
  } made[] = {{"no_overlap", KDB_Isdn::TOverlapRx::IOVERLAP_NA}, {"overlap_off", KDB_Isdn::TOverlapRx::IOVERLAP_NO}};
  for (const Made& m : made) {
    auto* p = KDB_Isdn::TIsdnProfile::CreateInstance(pri.get());
    p->Name = p->Display = QLatin1String(m.name);
    p->OverlapRx = m.overlap;
    pri->List->Add(p);
  }
  TProfListHolder h;
  h.PRI_Prof = pri.get();
  h.can_del = [](const TKDBObject&) { return true; };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(nullptr, pm_PCM, h, true));
  d->resize(1200, 400);
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  VelmGrid::TVedavoGrid* g = d->pvgProtocols;
  ASSERT_EQ(d->RowCount(), 3);
  ASSERT_TRUE(d->IsDefaultRow(0));

  // The lock column: pictured on the default row, empty on a user row.
  auto lockColours = [&](int row) {
    const QImage shot = g->viewport()->grab().toImage();
    const QPoint c = grid_input::CellCenter(g, 1, d->RowProfile(row));
    EXPECT_TRUE(g->viewport()->rect().contains(c + QPoint(4, 4))) << row;
    QSet<QRgb> colours;
    for (int y = c.y() - 4; y <= c.y() + 4; ++y)
      for (int x = c.x() - 4; x <= c.x() + 4; ++x) colours.insert(shot.pixel(x, y));
    return colours.size();
  };
  grid_input::Click(g, 0, d->RowProfile(2));  // the current row is away from the rows measured
  EXPECT_GT(lockColours(0), 1);
  EXPECT_EQ(lockColours(1), 1);

  struct Case {
    int row;
    bool boxShown;
    KDB_Isdn::TOverlapRx after;  // after a parameter edit and a click on the box when shown
  } cases[] = {
      {1, false, KDB_Isdn::TOverlapRx::IOVERLAP_NA},
      {2, true, KDB_Isdn::TOverlapRx::IOVERLAP_YES},
  };
  for (const Case& c : cases) {
    auto* r = static_cast<KDB_Isdn::TIsdnProfile*>(d->RowProfile(c.row));
    grid_input::Click(g, 0, r);
    ASSERT_EQ(d->CurrentRow(), c.row);
    EXPECT_EQ(d->chbOverlap->isVisible(), c.boxShown) << c.row;
    const auto presentation = r->clgPresInd;
    d->cbPresentInd->setFocus();
    QTest::keyClick(d->cbPresentInd, Qt::Key_Down);
    EXPECT_NE(r->clgPresInd, presentation) << c.row;
    if (c.boxShown) QTest::mouseClick(d->chbOverlap, Qt::LeftButton, {}, QPoint(6, d->chbOverlap->height() / 2));
    EXPECT_EQ(r->OverlapRx, c.after) << c.row;
  }
}

// The tests below change the system's protocols and profiles; a reload keeps what a later system
// leaves out, so they come last in this process.
TEST_F(PSTNAdapters, ProtocolsByNameAndDisplay) {
  TPSTNProtocols& p = PSTNProtocols();
  EXPECT_EQ(p.PRI(kCircuitT1).aiProtocols(), QStringLiteral("NI2,DMS100"));
  EXPECT_EQ(p.PRI(kCircuitE1).aiProtocols(), QStringLiteral("ETSI,QSIG"));
  EXPECT_EQ(p.BRI.aiProtocols(), QStringLiteral("ETSI BRI"));
  EXPECT_EQ(&p.CAS(kCircuitE1), &p.MFR2);  // MFC-R2 on E1
  EXPECT_EQ(&p.PCMProtocols(kCircuitE1, kVoiceCas), &p.CASProtocols());
  EXPECT_EQ(&p.PCMProtocols(kCircuitT1, kVoiceIsdn), &p.PRI(kCircuitT1));
  EXPECT_THROW(p.PCMProtocols(kCircuitT1, 7), EKDBAssertion);
  EXPECT_THROW(p.CAS(2), EKDBAssertion);
  const TPSTNProtocolList& cas = p.CASProtocols();
  EXPECT_EQ(cas.aiSideProtocols(kSideNetwork), QStringLiteral("E&M Wink,E&M Immediate"));
  EXPECT_EQ(cas.aiSideProtocols(kSideUser), cas.aiProtocols());
  EXPECT_EQ(cas.NextName(QStringLiteral("cas_fxs_loop_start")), QStringLiteral("cas_em_wink"));  // wraps
  EXPECT_EQ(cas.NextName(QStringLiteral("nothing")), QStringLiteral("cas_em_wink"));
  EXPECT_EQ(T_CAS_ProtocolList().NextName(QStringLiteral("x")), QString());
  EXPECT_EQ(cas.DefaultProfile(QStringLiteral("not a protocol")), QStringLiteral("cas_default"));
  EXPECT_EQ(p.FXO.Name2Display(QStringLiteral("fxo_ground_start")), QStringLiteral("Ground Start"));
  EXPECT_EQ(p.FXO.Display2Name(QStringLiteral("nothing")), QString());
  EXPECT_EQ(p.FXOProfiles.GetProfile(0).Source(), psDefault);
  EXPECT_EQ(DefaultSipProfileName(), QStringLiteral("Generic"));
  // The other kinds' containers: the module's defaults first.
  EXPECT_EQ(MakeSIPProfileContainer()->List().aiItems(), QStringLiteral("Generic,Diversion provider"));
  EXPECT_EQ(MakeFXSProfileContainer()->List().aiItems(), QStringLiteral("FXS Default"));
  EXPECT_EQ(MakeBRIProfileContainer()->List().aiItems(), QStringLiteral("BRI Default"));
  EXPECT_TRUE(MakeSIPProfileContainer()->Equals());
  // Profiles by name and by display name; the display names filled into a list it clears first.
  std::unique_ptr<TProfileContainer> fxs = MakeFXSProfileContainer();
  const TProfileListBase& profiles = fxs->List();
  EXPECT_EQ(profiles.ProfileByName(QStringLiteral("fxs_default")), &profiles.GetProfile(0));
  EXPECT_EQ(profiles.ProfileByDisplayName(QStringLiteral("FXS Default")), &profiles.GetProfile(0));
  EXPECT_EQ(profiles.ProfileByName(QStringLiteral("FXS Default")), nullptr);  // a display name is no name
  EXPECT_EQ(profiles.ProfileByDisplayName(QStringLiteral("nothing")), nullptr);
  QStringList filled{QStringLiteral("old")};
  profiles.FillProfiles(filled);
  EXPECT_EQ(filled, QStringList{QStringLiteral("FXS Default")});
}

// The lists hold copies and follow the modules: a protocol added by a commit is listed after it.
TEST_F(PSTNAdapters, ProtocolListsFollowACommit) {
  const TPSTNProtocolList& t1 = PSTNProtocols().PRI(kCircuitT1);
  std::unique_ptr<KDB_Isdn::TPriUsrProtList> user(IsdnModule().Clone_PriUsrProtList());
  auto* proto = KDB_Isdn::TIsdnProtocol::CreateInstance(user.get());
  proto->Name = QStringLiteral("isdn_custom");
  proto->Display = QStringLiteral("Custom");
  proto->DefaultProfile = QStringLiteral("pri_default");
  proto->Media = KDB_Isdn::TIsdnMedia::IMEDIA_T1;
  user->List->Add(proto);
  const TransactionDescription tx = StartTransaction();
  IsdnModule().QueueForUpdate(tx, {user.get()});
  CommitTransaction();
  EXPECT_EQ(t1.aiProtocols(), QStringLiteral("NI2,DMS100,Custom"));
  EXPECT_EQ(t1.Protocols(2).Source(), psUser);
}

TEST_F(PSTNAdapters, ProfileContainersKeepEditsUntilSaved) {
  T_PSTN_ProfileContainer c;
  EXPECT_TRUE(c.Equals());
  EXPECT_EQ(c.PRIProfiles().List().aiItems(), QStringLiteral("PRI Default"));
  auto& user = static_cast<KDB_Isdn::TPriUsrPrfList&>(c.PRIProfiles().UserProfiles());
  auto* profile = KDB_Isdn::TIsdnProfile::CreateInstance(&user);
  profile->Name = QStringLiteral("carrier");
  profile->Display = QStringLiteral("Carrier");
  user.List->Add(profile);
  c.Rebuild();
  EXPECT_EQ(c.PRIProfiles().List().aiItems(), QStringLiteral("PRI Default,Carrier"));
  EXPECT_FALSE(c.Equals());
  c.LoadDefaults();
  EXPECT_TRUE(c.Equals());
  EXPECT_EQ(c.PRIProfiles().List().Count(), 1);

  // Saved: only the changed container is sent; the module then holds it.
  user.List->Add(KDB_Isdn::TIsdnProfile::CreateInstance(&user));
  static_cast<KDB_Isdn::TIsdnProfile*>(user.List->Items(0))->Name = QStringLiteral("carrier");
  const TransactionDescription tx = StartTransaction();
  c.QueueForUpdate(tx);
  CommitTransaction();
  EXPECT_TRUE(c.PRIProfiles().Equals());
  EXPECT_EQ(IsdnModule().PriUsrPrfList()->List->Count(), 1);
}

// Items wrap records: protocols answer their sides from their records; a profile renamed
// through its item renames the record of the container's edited copy, never a stored one, and
// the lists stay readable over a commit that reloads the module.
TEST_F(PSTNAdapters, ItemsReadAndWriteTheirRecords) {
  TPSTNProtocols& p = PSTNProtocols();
  ASSERT_GT(p.FXS.Count(), 0);
  ASSERT_GT(p.FXO.Count(), 0);
  ASSERT_GT(p.BRI.Count(), 0);
  EXPECT_EQ(p.FXS.Protocols(0).Sides(), unsigned(kSideUser));
  EXPECT_EQ(p.FXO.Protocols(0).Sides(), unsigned(kSideNetwork));
  EXPECT_EQ(p.BRI.Protocols(0).Sides(), unsigned(kSideUser | kSideNetwork));
  EXPECT_NE(dynamic_cast<const T_ISDN_Protocol*>(&p.BRI.Protocols(0)), nullptr);
  EXPECT_NE(dynamic_cast<const T_CAS_Protocol*>(&p.CASProtocols().Protocols(0)), nullptr);

  T_PSTN_ProfileContainer c;
  const QString listed = c.PRIProfiles().List().aiItems();  // the defaults and what earlier tests saved
  auto& user = static_cast<KDB_Isdn::TPriUsrPrfList&>(c.PRIProfiles().UserProfiles());
  auto* record = KDB_Isdn::TIsdnProfile::CreateInstance(&user);
  record->Name = QStringLiteral("wrapped");
  record->Display = QStringLiteral("Carrier");
  user.List->Add(record);
  c.PRIProfiles().Rebuild();
  TProfileBase* item = c.PRIProfiles().List().ProfileByName(QStringLiteral("wrapped"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Source(), psUser);
  auto* isdn = dynamic_cast<T_ISDN_Profile*>(item);
  ASSERT_NE(isdn, nullptr);
  EXPECT_EQ(&isdn->GetRecord(), record);
  item->SetDisplay(QStringLiteral("Long distance"));
  item->SetName(QStringLiteral("ld"));
  EXPECT_EQ(record->Display, QStringLiteral("Long distance"));
  EXPECT_EQ(record->Name, QStringLiteral("ld"));
  EXPECT_EQ(c.PRIProfiles().List().Display2Name(QStringLiteral("Long distance")), QStringLiteral("ld"));
  // A line keeps the display name its item had when it was added.
  EXPECT_EQ(c.PRIProfiles().List().aiItems(), listed + QStringLiteral(",Carrier"));
  c.PRIProfiles().Rebuild();
  EXPECT_EQ(c.PRIProfiles().List().aiItems(), listed + QStringLiteral(",Long distance"));

  // A default profile renamed through its item: the stored default is untouched.
  TProfileBase& builtIn = c.PRIProfiles().List().GetProfile(0);
  EXPECT_EQ(builtIn.Source(), psDefault);
  builtIn.SetDisplay(QStringLiteral("Renamed"));
  const auto* stored = static_cast<const KDB_Isdn::TIsdnProfile*>(IsdnModule().PriDefPrfList()->List->Items(0));
  EXPECT_EQ(stored->Display, QStringLiteral("PRI Default"));

  // Saved: the module reloads; the container's list and the protocol lists are still read safely.
  const QString before = p.PRI(kCircuitT1).aiProtocols();
  const TransactionDescription tx = StartTransaction();
  c.QueueForUpdate(tx);
  CommitTransaction();
  EXPECT_TRUE(c.PRIProfiles().Equals());
  EXPECT_EQ(c.PRIProfiles().List().Name2Display(QStringLiteral("ld")), QStringLiteral("Long distance"));
  EXPECT_EQ(p.PRI(kCircuitT1).aiProtocols(), before);
  c.LoadDefaults();
  c.Rebuild();
  EXPECT_EQ(c.PRIProfiles().List().aiItems(), listed + QStringLiteral(",Long distance"));
}

TEST_F(PSTNAdapters, BRIGroupsByNumberAndName) {
  TBRIAdapter bri;
  bri.LoadConfigs();
  TBRIConfiguration& c = *bri.bri_config(-1);
  EXPECT_EQ(TBRIConfiguration::GetCircuitCount(), 4);
  EXPECT_EQ(c.GetVoiceGroupCount(), 1);
  EXPECT_EQ(c.VoiceGroupNameByNum(1), QStringLiteral("ISDN lines"));
  EXPECT_EQ(c.VoiceGroupNameByNum(9), QStringLiteral("<invalid group>"));
  EXPECT_EQ(c.VoiceGroupsByNum(9), nullptr);
  EXPECT_EQ(c.VoiceGroupIndexByGroupNum(1), 0);
  EXPECT_EQ(c.VoiceGroupNumByName(QStringLiteral("ISDN lines")), 1);
  EXPECT_EQ(c.VoiceGroupNumByName(QStringLiteral("isdn lines")), -1);
  TBRIVoiceGroup& lines = *c.VoiceGroupsByNum(1);
  EXPECT_EQ(c.GetChannelCountForVoiceGroup(lines), 4);  // two enabled, present voice interfaces
  EXPECT_TRUE(c.HasEnabledVoiceCircuits());
  EXPECT_EQ(c.GroupNameForRoute(1, false, true), QStringLiteral("ISDN lines"));
  // An inbound group reserves both channels of each voice interface; one turned to data gives
  // its two back.
  const KDB_Circuits::PSTNDirectionEnum direction = lines.direction;
  lines.direction = KDB_Circuits::PSTNDirectionEnum::INBOUND;
  lines.RecalcInChannels();
  EXPECT_EQ(lines.reservedIncomingChannels, 4);
  const ChannelUsageEnum usage = c.circuit->GetItem(1)->usage->GetItem(0);
  c.circuit->GetItem(1)->usage->SetItem(0, ChannelUsageEnum::TS_DATA);
  lines.RecalcInChannels();
  EXPECT_EQ(lines.reservedIncomingChannels, 2);
  EXPECT_EQ(c.HasEnabledDataCircuits(), true);
  c.circuit->GetItem(1)->usage->SetItem(0, usage);
  lines.direction = KDB_Circuits::PSTNDirectionEnum::OUTBOUND;
  lines.RecalcInChannels();
  EXPECT_EQ(lines.reservedIncomingChannels, 0);
  lines.direction = direction;
  TBRIVoiceGroup* blank = c.AddGroup();
  EXPECT_EQ(blank->group_no, 2);
  blank->name = QStringLiteral("  ");
  EXPECT_EQ(c.GetGroupNames().size(), 1);  // blank names are left out
  // An interface that is enabled but absent does not count: the group is no route end then.
  c.circuit->GetItem(0)->present = false;
  c.circuit->GetItem(1)->present = false;
  EXPECT_EQ(c.GroupNameForRoute(1, true, false), QStringLiteral("<invalid group>"));
  EXPECT_THROW(c.GroupNameForRoute(1, true, true), KDB_CallRouting::EInvalidRoute);
  bri.DeleteVoiceGroup(bri.VoiceGroup(0));
  for (int i = 0; i < c.circuit->Count(); ++i) EXPECT_NE(c.circuit->GetItem(i)->voiceGroupNo, 1);
  EXPECT_EQ(c.AddGroup()->group_no, 1);  // the smallest free number again
  // A group outside any configuration has no interfaces to count.
  std::unique_ptr<TBRIVoiceGroup> loose(TBRIVoiceGroup::CreateInstance(nullptr));
  loose->direction = KDB_Circuits::PSTNDirectionEnum::INBOUND;
  EXPECT_THROW(loose->RecalcInChannels(), EKDBAssertion);
  // The BRI configuration keeps its reboot flag over an assignment.
  c.NeedReboot = true;
  c.Assign(*CircuitsModule().bri());
  EXPECT_TRUE(c.NeedReboot);
}

// The PCM configuration's voice groups: look-ups by number (a duplicated number finds the last
// group), route ends, deletion, and the circuits the hardware counts.
TEST_F(PSTNAdapters, PCMGroupsByNumberAndAsRouteEnds) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  TPCMConfiguration& c = *pcm.pcm_config(-1);
  EXPECT_EQ(TPCMConfiguration::GetPCMCircuitsCount(), 2);
  EXPECT_TRUE(c.HasActiveISDNCircuits());
  EXPECT_EQ(c.VoiceGroupIndexByGroupNum(1), 0);
  EXPECT_EQ(c.VoiceGroupIndexByGroupNum(9), -1);
  EXPECT_EQ(c.VoiceGroupsByNum(9), nullptr);
  EXPECT_TRUE(c.DoesGroupHaveCircuits(1));
  EXPECT_EQ(c.GroupNameForRoute(1, true, true), QStringLiteral("PSTN trunk"));
  EXPECT_EQ(c.GroupNameForRoute(1, false, true), QStringLiteral("PSTN trunk"));

  // A second group given the same number: the look-ups find it, not the first.
  PCMVoiceGroupRec* twin = c.AddGroup();
  EXPECT_EQ(twin->groupNo, 2);
  twin->groupNo = 1;
  twin->name = QStringLiteral("Twin");
  EXPECT_EQ(c.VoiceGroupIndexByGroupNum(1), 1);
  EXPECT_EQ(c.VoiceGroupsByNum(1), twin);
  EXPECT_EQ(c.GetNextFreeVG_ID(), 2);

  // Direction decides the side; a blank name and a circuit that is absent or disabled make the
  // group no route end.
  struct Case {
    PSTNDirectionEnum direction;
    const char* name;
    bool enabled, present, source, target;
  };
  TPCMCircuit& first = *c.pcms()->GetItem(0);
  for (const Case& k : {Case{PSTNDirectionEnum::INBOUND, "Twin", true, true, true, false},
                        Case{PSTNDirectionEnum::OUTBOUND, "Twin", true, true, false, true},
                        Case{PSTNDirectionEnum::BIDIRECTIONAL, "  ", true, true, false, false},
                        Case{PSTNDirectionEnum::BIDIRECTIONAL, "Twin", true, false, false, false},
                        Case{PSTNDirectionEnum::BIDIRECTIONAL, "Twin", false, true, false, false}}) {
    SCOPED_TRACE(int(k.direction));
    twin->direction = k.direction;
    twin->name = QString::fromLatin1(k.name);
    first.isEnabled = k.enabled;
    first.present = k.present;
    EXPECT_EQ(c.GroupKosherForRoute(*twin, true), k.source);
    EXPECT_EQ(c.GroupKosherForRoute(*twin, false), k.target);
    EXPECT_EQ(c.GroupNameForRoute(1, true, false), k.source ? QStringLiteral("Twin") : QStringLiteral("<invalid group>"));
    if (!k.target) EXPECT_THROW(c.GroupNameForRoute(1, false, true), KDB_CallRouting::EInvalidRoute);
  }
  first.isEnabled = true;
  first.present = true;

  // Deleting takes the last group of the number and frees its circuits; a group nobody has is
  // left alone.
  std::unique_ptr<PCMVoiceGroupRec> stranger(PCMVoiceGroupRec::CreateInstance(nullptr));
  stranger->groupNo = 7;
  c.DeleteVoiceGroup(*stranger);
  EXPECT_EQ(c.voiceGroups->Count(), 2);
  c.DeleteVoiceGroup(*twin);
  ASSERT_EQ(c.voiceGroups->Count(), 1);
  EXPECT_EQ(c.voiceGroups->GetItem(0)->name, QStringLiteral("PSTN trunk"));
  EXPECT_EQ(first.voiceGroupNo, -1);
  EXPECT_EQ(c.GroupNameForRoute(1, true, false), QStringLiteral("<invalid group>"));

  // Data circuits count only among the interfaces the hardware has.
  for (int i = 0; i < c.pcms()->Count(); ++i) c.pcms()->GetItem(i)->serviceType = PCMServiceTypeEnum::FULL_DATA;
  c.pcms()->GetItem(1)->isEnabled = true;
  EXPECT_EQ(c.GetEnabledDataCircuitCount(), 2);
  TPCMCircuit* beyond = TPCMCircuit::CreateInstance(&c);
  beyond->Assign(*c.pcms()->GetItem(1));
  c.pcms()->Add(beyond);
  EXPECT_EQ(c.GetEnabledDataCircuitCount(), 2);
  c.pcms()->GetItem(0)->serviceType = PCMServiceTypeEnum::MIXED;
  c.pcms()->GetItem(1)->serviceType = PCMServiceTypeEnum::FRACT_VOICE;
  EXPECT_EQ(c.GetEnabledDataCircuitCount(), 1);
  for (int i = 0; i < c.pcms()->Count(); ++i) c.pcms()->GetItem(i)->voiceType = PCMVoiceType::PCM_TypeCas;
  EXPECT_FALSE(c.HasActiveISDNCircuits());
}

}  // namespace

// ---- FXO line calibration against the system's calibration service ----------------------------

namespace {

TCalibrParams CalibrationOf(bool gain, bool echo, TGAFailAction onGainFailure = TGAFailAction::gaf_Calibrate) {
  TCalibrParams p;
  if (gain) p.Action.Include(TCalibrAction::calaRxGA);
  if (echo) p.Action.Include(TCalibrAction::calaERA);
  p.strCall_Num = QStringLiteral("5550100");
  p.strTone_Break = QStringLiteral("9");
  p.GA_Fail_Action = onGainFailure;
  return p;
}

}  // namespace

TEST_F(PSTNAdapters, AGainStepFollowedByTheEchoStepIsStoredWhole) {
  using namespace FXOCalibration;
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& config = *fxo.fxo_config(-1);
  TFXOCircuit& port = *config.Circuits()->GetItem(2);  // port 3, voice group 1
  EXPECT_EQ(CalibrDateText(port), QStringLiteral("Not calibrated"));
  EXPECT_EQ(CalibrSummary(port), QString());
  EXPECT_EQ(BeforeCalibrSummary(port), QStringLiteral("0, 0, 0 / 0, 0, 0"));
  port.rx_gain = 2;
  port.tx_gain = 1;
  ASSERT_TRUE(CanBeCalibrated(port));
  SetCalibrationParams(port, CalibrationOf(true, true));
  Calibrate(port);
  ASSERT_TRUE(IsCalibrating(port));
  EXPECT_EQ(CalibrDateText(port), QStringLiteral("Calibrating"));
  const std::int32_t gainRequest = port.Calibr_Handle;
  auto task = system.sim->system_store().calibration_task(gainRequest);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->port, 3);
  EXPECT_EQ(task->group, 1);
  EXPECT_EQ(task->rx_gain, 2);
  EXPECT_EQ(task->tx_gain, 1);
  EXPECT_EQ(task->phone, "5550100");

  // Gain found: the echo step starts at once with the new gain and the tone-break digits.
  EXPECT_TRUE(UpdateCalibrationProgress(port));
  EXPECT_EQ(port.GA_Res.gain, 6);
  ASSERT_TRUE(IsCalibrating(port));
  EXPECT_NE(port.Calibr_Handle, gainRequest);
  EXPECT_EQ(port.Cur_Calibr_Action, TCalibrAction::calaERA);
  task = system.sim->system_store().calibration_task(port.Calibr_Handle);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->rx_gain, 6);
  EXPECT_EQ(task->phone, "9");
  EXPECT_EQ(TempCalResSummary(port), QStringLiteral(" -  /  - "));  // the echo step has just begun
  const std::int32_t echoRequest = port.Calibr_Handle;
  EXPECT_TRUE(UpdateCalibrationProgress(port));
  EXPECT_FALSE(IsCalibrating(port));
  EXPECT_EQ(CalibrationProgress(port), QStringLiteral("Echo Return was succesfully adjusted"));
  EXPECT_EQ(TempCalResSummary(port), QStringLiteral("-1, -1, -1 / -31, -27, -24"));

  StoreCalibrationResults(config);
  const t_calibration_result& stored = *port.calibr();
  EXPECT_NE(stored.CalibrDate, 0u);
  EXPECT_EQ(stored.calibr_on, CalBrdType::cbt_FXO_Heron);
  ASSERT_EQ(stored.regs_set->Count(), 1);  // the echo step's register settings
  EXPECT_EQ(int(stored.regs_set->GetItem(0)->data->GetItem(0)), echoRequest & 0x7F);
  EXPECT_EQ(port.rx_gain, 6);
  EXPECT_EQ(port.Cal_Progress, CLBR_WAIT);
  EXPECT_EQ(CalibrSummary(port), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_NE(CalibrDateText(port), QStringLiteral("Not calibrated"));

  // Saved with the adapter, a second reader sees the calibration.
  const TransactionDescription tx = StartTransaction();
  fxo.QueueForUpdate(tx);
  CommitTransaction();
  TFXOAdapter again;
  again.LoadConfigs();
  TFXOCircuit& read = *again.fxo_config(-1)->Circuits()->GetItem(2);
  EXPECT_EQ(read.rx_gain, 6);
  EXPECT_EQ(CalibrSummary(read), QStringLiteral("-1, -1, -1 / -31, -27, -24"));
  EXPECT_EQ(read.Cal_Progress, CLBR_WAIT);  // what ran is not stored

  ResetCalibration(read);
  EXPECT_EQ(CalibrDateText(read), QStringLiteral("Not calibrated"));
  EXPECT_EQ(CalibrSummary(read), QString());
}

// What a failed gain step leads to, by the administrator's choice.
TEST_F(PSTNAdapters, AFailedGainStepFollowsTheChosenAction) {
  using namespace FXOCalibration;
  struct Case {
    TGAFailAction action;
    bool keepGoing;
    bool echoStarts;
  };
  for (const Case& c : {Case{TGAFailAction::gaf_Stop, false, false}, Case{TGAFailAction::gaf_Skip, true, false},
                        Case{TGAFailAction::gaf_Calibrate, true, true}}) {
    SCOPED_TRACE(int(c.action));
    TFXOAdapter fxo;
    fxo.LoadConfigs();
    TFXOConfiguration& config = *fxo.fxo_config(-1);
    TFXOCircuit& port = *config.Circuits()->GetItem(0);
    port.rx_gain = 3;
    SetCalibrationParams(port, CalibrationOf(true, true, c.action));
    Calibrate(port);
    system.sim->system_store().set_calibration_progress(port.Calibr_Handle, CLBR_NO_DT);
    EXPECT_EQ(UpdateCalibrationProgress(port), c.keepGoing);
    EXPECT_EQ(port.Cur_Calibr_Action == TCalibrAction::calaERA, c.echoStarts);
    EXPECT_EQ(IsCalibrating(port), c.echoStarts);
    if (c.echoStarts) {
      auto task = system.sim->system_store().calibration_task(port.Calibr_Handle);
      ASSERT_TRUE(task);
      EXPECT_EQ(task->rx_gain, 3);  // the port's own gain
      EXPECT_TRUE(port.Accept_Cal_Res);
    } else {
      EXPECT_EQ(CalibrationProgress(port), QStringLiteral("No dial tone"));
      EXPECT_FALSE(port.Accept_Cal_Res);
    }
    StopCalibration(config);
    StoreCalibrationResults(config);
    EXPECT_EQ(port.calibr()->CalibrDate, 0u);  // nothing stored
  }
}

TEST_F(PSTNAdapters, AGainOnlyCalibrationAndAStoppedOne) {
  using namespace FXOCalibration;
  TFXOAdapter fxo;
  fxo.LoadConfigs();
  TFXOConfiguration& config = *fxo.fxo_config(-1);
  TFXOCircuit& gainOnly = *config.Circuits()->GetItem(0);
  TFXOCircuit& held = *config.Circuits()->GetItem(1);
  SetCalibrationParams(gainOnly, CalibrationOf(true, false));
  SetCalibrationParams(held, CalibrationOf(false, true));
  Calibrate(gainOnly);
  Calibrate(held);
  EXPECT_EQ(held.Cur_Calibr_Action, TCalibrAction::calaERA);
  system.sim->system_store().set_calibration_progress(held.Calibr_Handle, ERA_40_PRCNT);
  EXPECT_TRUE(UpdateCalibrationProgress(gainOnly));
  EXPECT_FALSE(IsCalibrating(gainOnly));  // no echo step asked for
  EXPECT_TRUE(UpdateCalibrationProgress(held));
  EXPECT_EQ(CalibrationProgress(held), QStringLiteral("Echo Return adjustment 40 % complete"));
  const std::int32_t heldRequest = held.Calibr_Handle;
  ASSERT_GT(heldRequest, 0);

  StopCalibration(config);  // the running one only
  EXPECT_FALSE(IsCalibrating(held));
  EXPECT_EQ(held.Cal_Progress, CLBR_ERR);
  // Gone on the system (the stop is sent one way).
  for (int i = 0; i < 200 && system.sim->system_store().calibration_progress(heldRequest); ++i) QThread::msleep(10);
  EXPECT_FALSE(system.sim->system_store().calibration_progress(heldRequest));
  StoreCalibrationResults(config);
  const t_calibration_result& stored = *gainOnly.calibr();
  EXPECT_NE(stored.CalibrDate, 0u);
  EXPECT_EQ(gainOnly.rx_gain, 6);
  EXPECT_EQ(CalibrSummary(gainOnly), QStringLiteral("-1, -1, -1 / 0, 0, 0"));  // echo levels as they were
  EXPECT_EQ(held.calibr()->CalibrDate, 0u);

  // A port outside every group cannot be calibrated; asking anyway is a programming error.
  gainOnly.voice_group_no = 9;
  EXPECT_FALSE(CanBeCalibrated(gainOnly));
  EXPECT_THROW(RequestGA_Adjustmest(gainOnly), EKDBAssertion);
  SetCalibrationParams(held, CalibrationOf(false, false));
  EXPECT_THROW(Calibrate(held), EKDBAssertion);
}

TEST(FXOCalibrationTexts, ProgressAndSummaries) {
  using namespace FXOCalibration;
  const std::pair<int, const char*> progress[] = {
      {0, "Waiting to be calibrated"}, {1, "Rx Gain adjustment 20 % complete"}, {4, "Rx Gain adjustment 80 % complete"},
      {5, "Rx Gain was succesfully adjusted"}, {6, "Echo Return adjustment 20 % complete"},
      {9, "Echo Return adjustment 80 % complete"}, {10, "Echo Return was succesfully adjusted"}, {11, "No battery"},
      {12, "No dial tone"}, {13, "Continuous Dial Tone"}, {14, "Can not calculate coefficient"},
      {15, "Call Setup Error"}, {16, "Unsatisfactory calibration result"}, {17, "Calibration Error"},
      {18, "Invalid status"}, {-1, "Invalid status"}};
  for (const auto& [value, text] : progress) EXPECT_EQ(CalibrationProgressText(value), QLatin1String(text)) << value;

  // Unrecorded receive losses beside recorded echo levels.
  std::unique_ptr<TFXOCircuit> port(TFXOCircuit::CreateInstance(nullptr));
  auto* stored = port->calibr();
  stored->CalibrDate = 1700000000;
  const int losses[] = {255, 255, 255}, echo[] = {12, 15, 9};
  for (int f = 0; f < 3; ++f) {
    stored->RxLoss->SetItem(f, losses[f]);
    stored->EchoLevels->SetItem(f, echo[f]);
  }
  EXPECT_EQ(CalibrSummary(*port), QStringLiteral("Unrecorded / 12, 15, 9"));
  EXPECT_EQ(BeforeCalibrSummary(*port), QStringLiteral("0, 0, 0 / 12, 15, 9"));
  for (int f = 0; f < 3; ++f) stored->EchoLevels->SetItem(f, -9999);
  stored->RxLoss->SetItem(1, 254);
  EXPECT_EQ(CalibrSummary(*port), QStringLiteral("255, 254, 255 / Unrecorded"));
  port->Cal_Progress = RXGA_80_PRCNT;
  EXPECT_EQ(TempCalResSummary(*port), QStringLiteral(" -  /  - "));

  // The wall clock read as Unix time and back.
  const QDateTime local(QDate(2026, 3, 1), QTime(23, 30));
  const QDateTime back = UnixToLocalTime(LocalTimeToUnix(local));
  EXPECT_EQ(back.date(), local.date());
  EXPECT_EQ(back.time(), local.time());
}

// A model with the single-trunk interface but not full PCM (127.0.210.3): more than ten used time
// slots on a present, enabled circuit earn a warning.
class PSTNOnASingleTrunkModel : public ::testing::Test {
 protected:
  static Velmsim_Options lark() {
    Velmsim_Options o = seeded(3, true);
    o.system_type = 3;
    return o;
  }
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.210.3"), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void TearDown() override {
    FreePSTNConfigModule();
    FreePSTNProtocols();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{lark()};
};

TEST_F(PSTNOnASingleTrunkModel, MoreThanTenTimeSlotsAreWarnedOf) {
  TPCMAdapter pcm;
  pcm.LoadConfigs();
  pcm.SetFiltered(true);
  TPCMCircuit& c = *pcm.pcm_config(-1)->pcms()->GetItem(0);
  auto useSlots = [&](int n) {
    for (int t = 0; t < 32; ++t)
      c.timeslots->usage->SetItem(t, t < n ? ChannelUsageEnum::TS_VOICE : ChannelUsageEnum::TS_NOT_USED);
  };
  auto warning = [&] {
    qtvcl::StringList l;
    c.GetErrors(l);
    return l.Text().trimmed();
  };
  const QString text = QStringLiteral(
      "This Velm supports a maximum of 10 channels to access the PSTN simultaneously. If you have more than 10 channels "
      "active at any one time you may experience echo or other problems");
  struct Case {
    int used;
    bool enabled, present, warned;
  };
  for (const Case& k : {Case{10, true, true, false}, Case{11, true, true, true}, Case{24, false, true, false},
                        Case{24, true, false, false}}) {
    SCOPED_TRACE(k.used);
    useSlots(k.used);
    c.isEnabled = k.enabled;
    c.present = k.present;
    pcm.CheckErrors(nullptr);
    EXPECT_EQ(PCMProvisioning::CheckSTETimeSlotsCountLimit(c), !k.warned);
    EXPECT_EQ(warning(), k.warned ? text : QString());
    EXPECT_EQ(c.MaxOwnErrorLevel(), k.warned ? elWarning : elNone);
    qtvcl::StringList circuitErrors;
    EXPECT_EQ(c.GetErrors<TPCMCircuitError>(circuitErrors), k.warned);
  }
  // The circuit's own check gives the same warning, and a later check clears it.
  useSlots(11);
  c.isEnabled = true;
  c.present = true;
  c.ClearOwnErrors();
  c.CheckErrors(nullptr);
  EXPECT_EQ(warning(), text);
  useSlots(10);
  c.CheckErrors(nullptr);
  EXPECT_EQ(warning(), QString());
}
