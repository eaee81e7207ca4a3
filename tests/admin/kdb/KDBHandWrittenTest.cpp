// The hand-written module classes against velmsim (127.0.140.1): everything is registered at
// start-up and the factory builds the registered classes; every module, through the class the
// program uses, loads what the system holds, sends an edited copy of each variable in a
// transaction and reads it back after the commit, announcing exactly its change messages; the
// modules' own lookups; the texts' byte maxima and the lists' maxima.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Qt first; its keyword macros are then put aside for the record headers.
#include "kdb/KDBUtils.h"
#pragma push_macro("slots")
#undef slots

#include "../../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "ConfigTransactions.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"

#include "CallRouting.h"
#include "ConfigurationModules.h"
#include "GlobalCircuits.h"
#include "GlobalSettings.h"
#include "GlobalVelmSlaves.h"
#include "KDBMirror_Occ.h"
#include "KDBMirror_SPMDb.h"
#include "NetworkConfig.h"
#include "SipProfiles.h"
#include "kdb/VelmGroups.h"

#pragma pop_macro("slots")

#include "KDBModuleOps.h"

namespace {

constexpr const char* kPassword = "HandWritten-Pw1";

std::vector<std::uint32_t>& g_notified = KDB_SimEnvironment::notified;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new KDB_SimEnvironment(140, kPassword));

// ---- registration ---------------------------------------------------------------------------

TEST(KDBHandWritten, EveryModuleIsRegisteredOnceInTheRegistrysOrder) {
  RegisterConfigurationModules();  // a second call registers nothing more
  std::vector<std::string> names;
  for (const TKDBModuleClass* c : TKDBModulesList::Get().Modules()) names.emplace_back(c->Name);
  const std::vector<std::string> expected = {
      "TVelmGroupsModule", "TVelmSlavesModule", "TSipProfilesModule", "TMfR2Module",   "TIsdnModule",
      "TCasModule",        "_TSettingsModule",  "TAcdModule",         "TNetworkConfiguration",
      "TConfServerSettingsModule", "TWebchatModule", "TCircuitsModule", "TSPMDbModuleEx", "TCallRoutingModule"};
  EXPECT_EQ(names, expected);
}

// What the factory builds for a generated class: the registered class.
TEST(KDBHandWritten, TheFactoryBuildsTheRegisteredClasses) {
  struct Case {
    const char* base;
    std::function<TKDBObject*()> make;
    const std::type_info& made;
  };
  using namespace KDB_CallRouting;
  const Case cases[] = {
      {"TITSPConfig_Base", [] { return TITSPConfig_Base::CreateInstance(nullptr); }, typeid(TITSPConfig)},
      {"TDialPlan_Base", [] { return TDialPlan_Base::CreateInstance(nullptr); }, typeid(TDialPlan)},
      {"TDialPlanEntry_Base", [] { return TDialPlanEntry_Base::CreateInstance(nullptr); }, typeid(TDialPlanEntry)},
      {"TLocation_Base", [] { return TLocation_Base::CreateInstance(nullptr); }, typeid(TLocation)},
      {"TSlaveCallRouting_Base", [] { return TSlaveCallRouting_Base::CreateInstance(nullptr); }, typeid(TSlaveCallRouting)},
      {"PCMConfRec_Base", [] { return KDB_Circuits::PCMConfRec_Base::CreateInstance(nullptr); },
       typeid(KDB_Circuits::TPCMConfiguration)},
      {"t_fxo_circuit_Base", [] { return KDB_Circuits::t_fxo_circuit_Base::CreateInstance(nullptr); },
       typeid(KDB_Circuits::TFXOCircuit)},
      {"TSlavePSTN_Base", [] { return KDB_Circuits::TSlavePSTN_Base::CreateInstance(nullptr); },
       typeid(KDB_Circuits::TSlavePSTN)},
      {"TVelmMaster_Base", [] { return KDB_VelmSlaves::TVelmMaster_Base::CreateInstance(nullptr); },
       typeid(KDB_VelmSlaves::TVelmMaster)},
      {"TVelmSlave_Base", [] { return KDB_VelmSlaves::TVelmSlave_Base::CreateInstance(nullptr); },
       typeid(KDB_VelmSlaves::TVelmSlave)},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TKDBObject> o(c.make());
    const TKDBObject& made = *o;
    EXPECT_EQ(typeid(made), c.made) << c.base;
  }
  // Lists made by their owners are the registered list classes too.
  std::unique_ptr<TDialPlan_Base> plan(TDialPlan_Base::CreateInstance(nullptr));
  EXPECT_NE(dynamic_cast<TDialPlanEntryList*>(plan->Base_plans), nullptr);
  std::unique_ptr<KDB_VelmSlaves::TVelmMaster_Base> master(KDB_VelmSlaves::TVelmMaster_Base::CreateInstance(nullptr));
  EXPECT_NE(dynamic_cast<KDB_VelmSlaves::TVelmSlaveList*>(master->Base_slaves), nullptr);
}

// ---- load, edit, commit, read back ---------------------------------------------------------------

// Every module through the class the program uses (the outbound dialer's and the security
// policy's generated classes: the program derives none for them here).
std::vector<Module_Ops> program_modules() {
  return {ops_of<KDB_CallRouting::TCallRoutingModule>("CallRouting", &KDB_CallRouting::DisposeArglist),
          ops_of<KDB_Circuits::TCircuitsModule>("Circuits", &KDB_Circuits::DisposeArglist),
          ops_of<KDB_Settings::_TSettingsModule>("Settings", &KDB_Settings::DisposeArglist),
          ops_of<KDB_VelmSlaves::TVelmSlavesModule>("VelmSlaves", &KDB_VelmSlaves::DisposeArglist),
          ops_of<KDB_Network::TNetworkConfiguration>("Network", &KDB_Network::DisposeArglist),
          ops_of<KDB_SipProfiles::TSipProfilesModule>("SipProfiles", &KDB_SipProfiles::DisposeArglist),
          ops_of<KDB_Acd::TAcdModule>("Acd", &KDB_Acd::DisposeArglist),
          ops_of<KDB_Cas::TCasModule>("Cas", &KDB_Cas::DisposeArglist),
          ops_of<KDB_Isdn::TIsdnModule>("Isdn", &KDB_Isdn::DisposeArglist),
          ops_of<KDB_MfR2::TMfR2Module>("MfR2", &KDB_MfR2::DisposeArglist),
          ops_of<KDB_ConfServerSettings::TConfServerSettingsModule>("ConfServerSettings",
                                                                    &KDB_ConfServerSettings::DisposeArglist),
          ops_of<KDB_Webchat::TWebchatModule>("Webchat", &KDB_Webchat::DisposeArglist),
          ops_of<KDB_Occ::TOccModule>("Occ", &KDB_Occ::DisposeArglist),
          ops_of<KDB_SPMDb::TSPMDbModule>("SPMDb", &KDB_SPMDb::DisposeArglist),
          ops_of<KDB_VelmGroups::TVelmGroupsModule>("VelmGroups", &KDB_VelmGroups::DisposeArglist)};
}

TEST(KDBHandWritten, EachModuleSendsEditedVariablesAndReadsThemBackWithItsMessages) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : program_modules()) {
    SCOPED_TRACE(m.name);
    m.instance();
    int edited_vars = 0;
    for (int v = 0; v < m.var_count; ++v) {
      if (!m.current(v)) continue;  // a table of rows
      const auto* t = table_of(tables, m.name, v);
      ASSERT_NE(t, nullptr);
      SCOPED_TRACE(t->table);
      EXPECT_TRUE(m.current(v)->Equals(*from_system(m, *t, v)));
      config_test::Value wire(*t);
      t->read(wire.get());
      if (!config_test::mutate(wire.get(), t->type)) continue;  // nothing this test can change
      std::unique_ptr<TKDBObject> edited(m.clone(v));
      m.read_into(v, edited.get(), wire.get());
      if (edited->Equals(*m.current(v))) continue;  // the change is one the mirror does not hold
      ++edited_vars;
      TransactionDescription tx{};
      ASSERT_TRUE(config_test::start_transaction(&tx));
      m.queue(tx, {edited.get()});
      EXPECT_TRUE(m.updated(v));
      ASSERT_EQ(config_test::commit_transaction(), OK_DB);
      g_notified.clear();
      m.instance().RefreshChanged();
      EXPECT_FALSE(m.updated(v));
      const std::unique_ptr<TKDBObject> sent = m.as_sent(v, edited.get());
      EXPECT_TRUE(m.current(v)->Equals(*sent));
      EXPECT_TRUE(from_system(m, *t, v)->Equals(*sent));
      // Exactly the variable's own message, or none.
      const std::vector<std::uint32_t> expected =
          m.message(v) ? std::vector<std::uint32_t>{m.message(v)} : std::vector<std::uint32_t>{};
      EXPECT_EQ(g_notified, expected);
    }
    // The seeded signalling catalogues hold nothing this test can change; their own tests edit them.
    if (std::strcmp(m.name, "Cas") && std::strcmp(m.name, "Isdn") && std::strcmp(m.name, "MfR2") &&
        std::strcmp(m.name, "Circuits")) {
      EXPECT_GT(edited_vars, 0);
    }
  }
  EXPECT_TRUE(KDB_SimEnvironment::Reports().empty());
}

// The signalling catalogues hold no values the generic edit can change (their lists are empty in
// a new system): a profile is added to each user list, sent and read back.
template <class Mod, class Var, class Item>
void add_user_profile(Mod& mod, Var* (Mod::*clone)() const, Var* (Mod::*current)() const, const QString& name) {
  std::unique_ptr<Var> copy((mod.*clone)());
  const int before = copy->List->Count();
  auto* item = Item::CreateInstance(copy->List->Parent());
  item->Name = name;
  copy->List->Add(item);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  mod.QueueForUpdate(tx, {copy.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  mod.RefreshChanged();
  const Var* now = (mod.*current)();
  ASSERT_EQ(now->List->Count(), before + 1);
  EXPECT_EQ(now->List->GetItem(before)->Name, name);
  EXPECT_TRUE(now->Equals(*copy));
}

TEST(KDBHandWritten, SignallingCataloguesTakeNewUserProfiles) {
  using namespace KDB_Cas;
  using namespace KDB_Isdn;
  using namespace KDB_MfR2;
  add_user_profile<TCasModule, TCasUsrPrfList, TCasProfile>(CasModule(), &TCasModule::Clone_CasUsrPrfList,
                                                            &TCasModule::CasUsrPrfList, "E&M wink");
  add_user_profile<TIsdnModule, TPriUsrPrfList, TIsdnProfile>(IsdnModule(), &TIsdnModule::Clone_PriUsrPrfList,
                                                              &TIsdnModule::PriUsrPrfList, "Network side");
  add_user_profile<TMfR2Module, TR2UsrPrfList, TR2Profile>(MfR2Module(), &TMfR2Module::Clone_R2UsrPrfList,
                                                           &TMfR2Module::R2UsrPrfList, "R2 Brazil");
}

// The messages each module class announces, by variable.
TEST(KDBHandWritten, ModuleClassesCarryTheirOptionsAndChangeMessages) {
  struct Case {
    const char* module;
    std::function<TKDBModule&()> instance;
    std::vector<std::uint16_t> messages;
  };
  using KDB_Settings::SettingsModule;
  const Case cases[] = {
      {"CallRouting", [] () -> TKDBModule& { return KDB_CallRouting::CallRoutingModule(); },
       {2347, 2331, 0, 2236, 0, 2255, 0, 0, 0, 0, 2361, 0}},
      {"Circuits", [] () -> TKDBModule& { return KDB_Circuits::CircuitsModule(); }, {2257, 0, 2340, 2320, 0}},
      {"VelmSlaves", [] () -> TKDBModule& { return KDB_VelmSlaves::VelmSlavesModule(); }, {2349, 0}},
      {"Network", [] () -> TKDBModule& { return KDB_Network::NetworkConfiguration(); }, {2351}},
  };
  // Each module is created (and so loaded, announcing) before the refresh that is counted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    TKDBModule& module = c.instance();
    g_notified.clear();
    module.RefreshAll();
    std::vector<std::uint32_t> expected;
    for (std::uint16_t m : c.messages)
      if (m) expected.push_back(m);
    EXPECT_EQ(g_notified, expected);
  }
  // Settings: sip, syslog, syslog_gui, tftp and rtp, in variable order.
  SettingsModule();
  g_notified.clear();
  SettingsModule().RefreshAll();
  EXPECT_EQ(g_notified, (std::vector<std::uint32_t>{2367, 2352, 2254, 2368, 2369}));
  EXPECT_EQ(SettingsModule().Options(), (TKDBUpdateOptions{kuoCompareB4Saving, kuoNotify}));
  // The modules without a class of their own keep the generated options and announce nothing.
  KDB_SipProfiles::SipProfilesModule();
  AcdModule();
  WebchatModule();
  g_notified.clear();
  KDB_SipProfiles::SipProfilesModule().RefreshAll();
  AcdModule().RefreshAll();
  WebchatModule().RefreshAll();
  EXPECT_TRUE(g_notified.empty());
  EXPECT_EQ(AcdModule().Options(), TKDBUpdateOptions{kuoCompareB4Saving});
}

// ---- SIP profiles: the default profile and the editors' list -------------------------------------

TEST(KDBHandWritten, SipProfileLookups) {
  using namespace KDB_SipProfiles;
  auto& mod = SipProfilesModule();
  auto set_list = [&](TKDBObject* copy, TSIPProfileList* list, const std::vector<QString>& names) {
    list->Clear();
    for (const QString& n : names) {
      auto* p = TSIPProfile::CreateInstance(list->Parent());
      p->Name = n;
      p->Display = n + " profile";
      list->Add(p);
    }
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    mod.QueueForUpdate(tx, {copy});
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
    mod.RefreshChanged();
  };
  std::unique_ptr<TDefaultSIPProfiles> defs(mod.Clone_def_profiles());
  set_list(defs.get(), defs->list, {});
  EXPECT_EQ(DefaultSIPProfileName(), "Default");
  set_list(defs.get(), defs->list, {"Carrier", "Plain"});
  EXPECT_EQ(DefaultSIPProfileName(), "Carrier");
  std::unique_ptr<TUserSIPProfiles> users(mod.Clone_user_profiles());
  set_list(users.get(), users->list, {"Mine", "carrier"});

  TSIPProfileChoices choices;
  ASSERT_EQ(choices.Count(), 4);
  EXPECT_EQ(choices.Item(0)->Name, "Carrier");
  EXPECT_EQ(choices.Item(2)->Name, "Mine");
  EXPECT_TRUE(choices.IsDefault(1));
  EXPECT_FALSE(choices.IsDefault(2));
  EXPECT_EQ(choices.Find("carrier"), choices.Item(3));  // names compare exactly
  EXPECT_EQ(choices.Find("Carrier"), choices.Item(0));
  EXPECT_EQ(choices.Find("Nobody"), nullptr);
  // The list's items are copies: a reload of the module leaves them in place.
  mod.RefreshAll();
  EXPECT_EQ(choices.Item(3)->Name, "carrier");
  // An edit of the user copy is sent; unchanged, nothing is.
  choices.UserProfiles().list->GetItem(0)->Display = "Edited";
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  mod.QueueForUpdate(tx, {&choices.UserProfiles()});
  EXPECT_TRUE(mod.Updated(var_user_profiles));
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  mod.RefreshChanged();
  EXPECT_EQ(mod.user_profiles()->list->GetItem(0)->Display, "Edited");
}

// ---- slave systems -------------------------------------------------------------------------------

TEST(KDBHandWritten, SlaveLookupByIdOnTheMastersSlaves) {
  using namespace KDB_VelmSlaves;
  std::unique_ptr<TVelmMaster> master(VelmSlavesModule().Clone_master());
  master->slaves()->Clear();
  for (int id : {4, 9}) {
    auto* s = TVelmSlave_Base::CreateInstance(master.get());
    s->slave_id = id;
    s->name = QString("Branch %1").arg(id);
    master->slaves()->Add(s);
  }
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  VelmSlavesModule().QueueForUpdate(tx, {master.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  g_notified.clear();
  VelmSlavesModule().RefreshChanged();
  EXPECT_EQ(g_notified, std::vector<std::uint32_t>{2349});
  const TVelmMaster* m = VelmSlavesModule().master();
  ASSERT_NE(m->FindSlave(9), nullptr);
  EXPECT_EQ(m->FindSlave(9)->name, "Branch 9");
  EXPECT_EQ(m->FindSlave(5), nullptr);
}

// ---- validation: texts' byte maxima ---------------------------------------------------------------

// The text a record sends for one field.
template <class R>
std::string sent_text(QString R::*field, XStringUnion R::Wire::*wire, const QString& text) {
  std::unique_ptr<R> r(R::CreateInstance(nullptr));
  r.get()->*field = text;
  typename R::Wire w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  r->CopyToX(w);
  std::string out = (w.*wire).val_ ? (w.*wire).val_ : "";
  R::FreeToXMem(w);
  return out;
}
#define VELM_SENT(R, f) [](const QString& s) { return sent_text<R>(&R::f, &R::Wire::f, s); }

TEST(KDBHandWritten, TextsAreSentCutToTheirByteMaximum) {
  const QString e = QString::fromUtf8("\xC3\xA9");       // 2 bytes
  const QString euro = QString::fromUtf8("\xE2\x82\xAC");  // 3 bytes
  struct Case {
    const char* field;
    std::function<std::string(const QString&)> send;
    QString text;
    std::size_t bytes;
  };
  namespace CR = KDB_CallRouting;
  const Case cases[] = {
      {"codec profile name", VELM_SENT(CR::TCodecProfile, name), QString(40, 'a'), 32},
      {"pipe name", VELM_SENT(CR::TIPPipe, name), QString(40, 'b'), 32},
      {"realm password (2-byte letters)", VELM_SENT(CR::TSIPRealm, password), e.repeated(35), 64},
      {"ITSP profile name", VELM_SENT(CR::TITSP_Base, profile_name), QString(40, 'c'), 32},
      {"ISDN prefix", VELM_SENT(CR::TISDN_CPN_Prefixing, prefix), "12", 1},
      {"dial plan route transform", VELM_SENT(CR::TDialPlanRoute_Base, transform), QString(70, '9'), 64},
      {"location time zone", VELM_SENT(CR::TLocation_Base, timezone), QString(50, 'z'), 40},
      {"account code", VELM_SENT(CR::TAccountingCode, code), QString(12, '1'), 10},
      {"voice-mail zero extension", VELM_SENT(CR::TMiscSettings, vm_on_zero_ext), QString(9, '7'), 8},
      {"outside extension", VELM_SENT(CR::TVelmWrenOutside, extension), QString(10, '5'), 8},
      {"fax company name", VELM_SENT(KDB_Settings::TFaxSettings, company_name), QString(50, 'f'), 41},
      {"record start text", VELM_SENT(KDB_Settings::TSessionRecordFormat, beginOfRecord), QString(200, 'r'), 128},
      {"SIP profile display (3-byte letters)", VELM_SENT(KDB_SipProfiles::TSIPProfile, Display), euro.repeated(11), 30},
      {"inbound number extension", VELM_SENT(KDB_Acd::TInboundDID, extension), QString(10, '3'), 8},
      {"campaign numeric id", VELM_SENT(KDB_Occ::TCampaign, numericID), QString(13, '4'), 12},
      {"master address", VELM_SENT(KDB_VelmSlaves::TSlaveConfig, master_address), QString(300, 'm'), 256},
      {"a text within its maximum", VELM_SENT(CR::TCodecProfile, name), euro.repeated(10), 30},
      {"an empty text", VELM_SENT(CR::TCodecProfile, name), QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string sent = c.send(c.text);
    EXPECT_EQ(sent.size(), c.bytes);
    // A cut never splits a character: what is sent is the start of the text.
    EXPECT_EQ(QString::fromUtf8(sent.data(), int(sent.size())), c.text.left(QString::fromUtf8(sent.data(), int(sent.size())).size()));
    EXPECT_TRUE(c.text.toUtf8().startsWith(QByteArray::fromStdString(sent)));
  }
}

// ---- validation: lists' maxima ---------------------------------------------------------------------

// Fills the list to its maximum with new items; one more is refused with the maximum and the
// list keeps what it had.
template <class Item>
void expect_limit(TKDBObjectList* list, int limit) {
  for (int i = list->Count(); i < limit; ++i) {
    std::unique_ptr<TKDBObject> item(Item::CreateInstance(list->Parent()));
    ASSERT_GE(list->Add(item.get()), 0) << i;
    item.release();
  }
  std::unique_ptr<TKDBObject> extra(Item::CreateInstance(list->Parent()));
  try {
    list->Add(extra.get());
    ADD_FAILURE() << "no overflow at " << limit;
    extra.release();
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, limit);
  }
  EXPECT_EQ(list->Count(), limit);
}

TEST(KDBHandWritten, ListsRefuseItemsBeyondTheirMaximum) {
  namespace CR = KDB_CallRouting;
  struct Case {
    const char* list;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"codec profiles", [] {
         std::unique_ptr<CR::TCodecProfilesConfig_Base> o(CR::TCodecProfilesConfig_Base::CreateInstance(nullptr));
         expect_limit<CR::TCodecProfile>(o->codec_profiles, 64);
       }},
      {"IP pipes", [] {
         std::unique_ptr<CR::TIPPipeConfig_Base> o(CR::TIPPipeConfig_Base::CreateInstance(nullptr));
         expect_limit<CR::TIPPipe>(o->pipes, 16);
       }},
      {"routes of a dial plan entry", [] {
         std::unique_ptr<CR::TDialPlanEntry_Base> o(CR::TDialPlanEntry_Base::CreateInstance(nullptr));
         expect_limit<CR::TDialPlanRoute_Base>(o->Base_routes, 4);
       }},
      {"dial plan entries", [] {
         std::unique_ptr<CR::TDialPlan_Base> o(CR::TDialPlan_Base::CreateInstance(nullptr));
         expect_limit<CR::TDialPlanEntry_Base>(o->Base_plans, 1024);
       }},
      {"locations", [] {
         std::unique_ptr<CR::TLocations_Base> o(CR::TLocations_Base::CreateInstance(nullptr));
         expect_limit<CR::TLocation_Base>(o->Base_locations, 1024);
       }},
      {"routes of an emergency number", [] {
         std::unique_ptr<CR::TEmergencyPhone_Base> o(CR::TEmergencyPhone_Base::CreateInstance(nullptr));
         expect_limit<CR::TEmergencyRoute_Base>(o->Base_routes, 4);
       }},
      {"slave call routing", [] {
         std::unique_ptr<CR::TSlavesCallRouting_Base> o(CR::TSlavesCallRouting_Base::CreateInstance(nullptr));
         expect_limit<CR::TSlaveCallRouting_Base>(o->Base_nodes, 32);
       }},
      {"slave PSTN", [] {
         std::unique_ptr<KDB_Circuits::TSlavesPSTNConfig_Base> o(KDB_Circuits::TSlavesPSTNConfig_Base::CreateInstance(nullptr));
         expect_limit<KDB_Circuits::TSlavePSTN_Base>(o->Base_nodes, 32);
       }},
      {"slaves of the master", [] {
         std::unique_ptr<KDB_VelmSlaves::TVelmMaster_Base> o(KDB_VelmSlaves::TVelmMaster_Base::CreateInstance(nullptr));
         expect_limit<KDB_VelmSlaves::TVelmSlave_Base>(o->Base_slaves, 32);
       }},
      {"user SIP profiles", [] {
         std::unique_ptr<KDB_SipProfiles::TUserSIPProfiles> o(KDB_SipProfiles::TUserSIPProfiles::CreateInstance(nullptr));
         expect_limit<KDB_SipProfiles::TSIPProfile>(o->list, 32);
       }},
      {"proxy gates", [] {
         std::unique_ptr<KDB_Settings::TVelmWrenSIPSettings> o(KDB_Settings::TVelmWrenSIPSettings::CreateInstance(nullptr));
         expect_limit<KDB_Settings::TSIPproxyGate>(o->proxy_gates, 8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    c.check();
  }
}

// ---- tables of rows ----------------------------------------------------------------------------

// The firewall services as (record id, name), read from the system.
std::vector<std::pair<int, QString>> system_services() {
  SPMDb_TFwService_changes_ t;
  SPMDb_TFwService_changes__Construct(&t);
  KDB_SPMDbGet_TFwService(&t);
  KDB_SPMDb::TFwServiceTable table(nullptr);
  table.GetFromEnvelope(t);
  SPMDb_TFwService_changes__Free(&t);
  std::vector<std::pair<int, QString>> out;
  table.Iterate([&](TKDBRecord* r) {
    auto* row = static_cast<KDB_SPMDb::TFwServiceRecord*>(r);
    out.emplace_back(row->RecId(), row->Name);
  });
  std::sort(out.begin(), out.end());
  return out;
}

TEST(KDBHandWritten, TableRowsLoadEditAndSendTheirChanges) {
  using namespace KDB_SPMDb;
  using Rows = std::vector<std::pair<int, QString>>;
  ASSERT_EQ(system_services(), (Rows{{1, "SSH"}, {2, "HTTPS"}, {3, "SIP"}}));

  SPMDb_TFwService_changes_ wire;
  SPMDb_TFwService_changes__Construct(&wire);
  KDB_SPMDbGet_TFwService(&wire);
  TFwServiceTable table(nullptr);
  table.GetFromEnvelope(wire);
  SPMDb_TFwService_changes__Free(&wire);
  ASSERT_EQ(table.RecordCount(), 3);
  TFwServiceRecord* ssh = table.FindByRecId(1);
  ASSERT_NE(ssh, nullptr);
  EXPECT_EQ(table.FindByRecId__(ssh->RecId__()), ssh);
  EXPECT_EQ(ssh->Status(), xNoOp);
  EXPECT_EQ(table.FindByRecId(7), nullptr);

  std::unique_ptr<TFwServiceTableEditor> editor(table.CreateTableEditor());
  auto* edited = static_cast<TFwServiceRecord*>(editor->EditRecord(editor->FindByRecId(1)));
  ASSERT_NE(edited, ssh);  // the editor's copy; the table's row stays as it was
  edited->Name = "SSH (secure)";
  editor->DeleteRecord(editor->FindByRecId(2));
  auto* added = static_cast<TFwServiceRecord*>(editor->AddRecord());
  added->SetRecId(4);
  added->Name = "RDP";
  EXPECT_EQ(editor->FindByRecId(4), added);
  EXPECT_EQ(ssh->Name, "SSH");

  SPMDb_TFwService_changes_ changes{};
  editor->PutToEnvelope(changes);
  ASSERT_EQ(changes.chlist.len, 3u);
  std::vector<std::pair<int, int>> ops;  // (record id, operation)
  for (std::uint32_t i = 0; i < changes.chlist.len; ++i) {
    const int id = changes.chlist.val[i].RecId.val_;  // packed rows: copied out, never bound
    const int op = changes.chlist.val[i]._ctrl_.operation;
    ops.emplace_back(id, op);
  }
  std::sort(ops.begin(), ops.end());
  EXPECT_EQ(ops, (std::vector<std::pair<int, int>>{{1, xUpdateRecord}, {2, xDeleteRecord}, {4, xInsertRecord}}));

  SPMDb_Update_Arg a;
  SPMDb_Update_Arg_Construct(&a);
  a.varID = inst_SPMDb_TFwService_changes_;
  a.SPMDb_TFwService_changes__val = changes;
  SPMDb_Update_ArgList l;
  SPMDb_Update_ArgList_Construct(&l);
  l.list.len = 1;
  l.list.val = &a;
  EXPECT_EQ(KDB_SPMDbUpdate(&l), 0);
  TFwServiceTableEditor::FreeEnvelope(changes);
  const SPMDb_TFwService* left = changes.chlist.val;
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(system_services(), (Rows{{1, "SSH (secure)"}, {3, "SIP"}, {4, "RDP"}}));

  // A reload drops the editor's pending rows and shows the table's new content.
  SPMDb_TFwService_changes__Construct(&wire);
  KDB_SPMDbGet_TFwService(&wire);
  table.GetFromEnvelope(wire);
  SPMDb_TFwService_changes__Free(&wire);
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_TRUE(editor->PendingChanges().empty());
  EXPECT_EQ(editor->RecordCount(), 3);
  ASSERT_NE(table.FindByRecId(4), nullptr);
  EXPECT_EQ(table.FindByRecId(4)->Name, "RDP");
  EXPECT_EQ(table.FindByRecId(2), nullptr);
}

// A factory check names the first class it finds unregistered: the class itself, then each held
// item class, then that item's list class. It empties the registrars, so it stays the last test.
TEST(KDBHandWritten, FactoryChecksGoFromTheClassToItsItemsAndThenTheirLists) {
  using namespace KDB_VelmSlaves;
  using namespace KDB_CallRouting;
  auto missing = [](const std::function<void()>& check) -> std::string {
    try {
      check();
    } catch (const EKDBAssertion& e) {
      return e.what();
    }
    return {};
  };
  DestroyRegistrars();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmMaster_Base class");
  RegisterKDBClass<TVelmMaster_Base, TVelmMaster>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmSlave_Base class");
  RegisterKDBClass<TVelmSlave_Base, TVelmSlave>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmSlaveList_Base class");
  RegisterKDBClass<TVelmSlaveList_Base, TVelmSlaveList>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "");

  RegisterKDBClass<TITSPConfig_Base, TITSPConfig>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "No registered derived for TITSP_Base class");
  RegisterKDBClass<TITSP_Base, TITSP>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "No registered derived for TITSPList_Base class");
  RegisterKDBClass<TITSPList_Base, TITSPList>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "");
}

}  // namespace
