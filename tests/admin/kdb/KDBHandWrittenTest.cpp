// The hand-written module classes against velmsim (127.0.140.1): everything is registered at
// start-up and the factory builds the registered classes; every module, through the class the
// program uses, loads what the system holds, sends an edited copy of each variable in a
// transaction and reads it back after the commit, announcing exactly its change messages; the
// modules' own lookups; the texts' byte maxima and the lists' maxima.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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
#include "SPMDbModule.h"
#include "NetworkConfig.h"
#include "SipProfiles.h"
#include "kdb/VelmGroups.h"

#pragma pop_macro("slots")

#include "KDBModuleOps.h"

namespace {

// The login password of the simulated system. The environment and log_in_again both take it from
// here, since a new login must use the one the system was started with.
constexpr const char* kPassword = "HandWritten-Pw1";

// The change messages announced so far. They pile up across tests, so each test clears them right
// before the action whose messages it compares.
std::vector<std::uint32_t>& g_notified = KDB_SimEnvironment::notified;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new KDB_SimEnvironment(140, kPassword));

// ---- registration ---------------------------------------------------------------------------

TEST(KDBHandWritten, EveryModuleIsRegisteredOnceInTheRegistrysOrder) {
  RegisterConfigurationModules();  // a second call registers nothing more
  std::vector<std::string> names;
  for (const TKDBModuleClass* c : TKDBModulesList::Get().Modules()) names.emplace_back(c->Name);
  // The whole vector is compared, so a module that is registered twice, left out or moved fails
  // the test.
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
    // The expected run-time class. A type_info object lives until the program ends, so holding a
    // reference to it is sound.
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
    // typeid reports the run-time class only for an expression of polymorphic class type; this
    // reference supplies one without putting the smart pointer's dereference inside typeid. The
    // comparison is exact: a class derived further from the expected one would fail.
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
  // Each module goes with the name under which table_of finds its tables and with the
  // DisposeArglist of its own namespace, so a new entry needs all three to belong together.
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

// For each variable that has a current value, the test compares it with a fresh read, alters a
// copy through its wire form, and sends it. It then checks each step: Updated is set by queueing
// and cleared by the refresh after the commit, and the refresh announces the variable's message.
TEST(KDBHandWritten, EachModuleSendsEditedVariablesAndReadsThemBackWithItsMessages) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : program_modules()) {
    SCOPED_TRACE(m.name);
    // Called for its effect: a module is loaded when it is first asked for, and that load must lie
    // before the steps measured below.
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
      // The change was made on the wire value and is now read into a clone, so the module's own
      // object stays as loaded until the refresh.
      std::unique_ptr<TKDBObject> edited(m.clone(v));
      m.read_into(v, edited.get(), wire.get());
      if (edited->Equals(*m.current(v))) continue;  // the change is one the mirror does not hold
      // Reached past the skips above, so the count after the loop catches a module whose variables
      // were all skipped.
      ++edited_vars;
      // The order matters: start_transaction fills tx, the update is queued under it, the commit
      // makes it final, and the refresh then reads what the commit left.
      TransactionDescription tx{};
      ASSERT_TRUE(config_test::start_transaction(&tx));
      m.queue(tx, {edited.get()});
      EXPECT_TRUE(m.updated(v));
      ASSERT_EQ(config_test::commit_transaction(), OK_DB);
      // Cleared between the commit and the refresh, so that the list compared below holds what
      // RefreshChanged alone announced.
      g_notified.clear();
      m.instance().RefreshChanged();
      EXPECT_FALSE(m.updated(v));
      // Both comparisons use the form as sent and not the edited copy, since sending can alter a
      // value: texts, for one, are cut to their byte maximum.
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
      // strcmp answers 0 for equal names, so this check is reached by modules named none of the
      // four above.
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
  // Made under the same parent as the list's other items. After Add the list owns the item, and
  // the clone frees it with the list.
  auto* item = Item::CreateInstance(copy->List->Parent());
  item->Name = name;
  copy->List->Add(item);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  // The queue is given a plain pointer; the clone stays owned here and is needed again for the
  // comparison at the end.
  mod.QueueForUpdate(tx, {copy.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  mod.RefreshChanged();
  const Var* now = (mod.*current)();
  // The old count is also the index of the appended item: for an empty list before is 0, the new
  // count is 1 and the profile is item 0.
  ASSERT_EQ(now->List->Count(), before + 1);
  EXPECT_EQ(now->List->GetItem(before)->Name, name);
  EXPECT_TRUE(now->Equals(*copy));
}

TEST(KDBHandWritten, SignallingCataloguesTakeNewUserProfiles) {
  using namespace KDB_Cas;
  using namespace KDB_Isdn;
  using namespace KDB_MfR2;
  // The class Item occurs in none of the function's parameters, so it cannot be deduced; being the
  // last template argument, it makes all three be written out.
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
    // Returns a reference, which is why each lambda below spells out its return type: a deduced
    // one would drop the reference and ask for a copy of the module.
    std::function<TKDBModule&()> instance;
    // One entry for each variable, in variable order; 0 marks a variable that announces nothing.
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
    // Keeps the variable order and drops the zeros: 2257, 0, 2340, 2320, 0 becomes 2257, 2340,
    // 2320. The vectors are compared whole, so the order of announcing is checked as well.
    std::vector<std::uint32_t> expected;
    for (std::uint16_t m : c.messages)
      if (m) expected.push_back(m);
    EXPECT_EQ(g_notified, expected);
  }
  // Settings: sip, syslog, syslog_gui, tftp and rtp, in variable order.
  SettingsModule();
  // The call just above makes sure the module exists; what its first load announced is dropped
  // here and not counted.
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
  // Without kuoNotify, which the settings module above has, a refresh of this module announces
  // nothing.
  EXPECT_EQ(AcdModule().Options(), TKDBUpdateOptions{kuoCompareB4Saving});
}

// ---- SIP profiles: the default profile and the editors' list -------------------------------------

TEST(KDBHandWritten, SipProfileLookups) {
  using namespace KDB_SipProfiles;
  auto& mod = SipProfilesModule();
  // Replaces the whole list of a cloned variable with profiles of the given names and takes it
  // through transaction, commit and refresh. The variable to queue and the list inside it are
  // passed separately, so the same steps serve the default and the user profiles.
  auto set_list = [&](TKDBObject* copy, TSIPProfileList* list, const std::vector<QString>& names) {
    list->Clear();
    for (const QString& n : names) {
      auto* p = TSIPProfile::CreateInstance(list->Parent());
      p->Name = n;
      p->Display = n + " profile";
      list->Add(p);
    }
    TransactionDescription tx{};
    // An ASSERT in a lambda leaves the lambda alone; the test goes on after the call, with a
    // failure recorded.
    ASSERT_TRUE(config_test::start_transaction(&tx));
    mod.QueueForUpdate(tx, {copy});
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
    mod.RefreshChanged();
  };
  std::unique_ptr<TDefaultSIPProfiles> defs(mod.Clone_def_profiles());
  set_list(defs.get(), defs->list, {});
  // With no default profile in the system the name falls back to this text; with two of them, as
  // below, the first one's name is answered.
  EXPECT_EQ(DefaultSIPProfileName(), "Default");
  set_list(defs.get(), defs->list, {"Carrier", "Plain"});
  EXPECT_EQ(DefaultSIPProfileName(), "Carrier");
  std::unique_ptr<TUserSIPProfiles> users(mod.Clone_user_profiles());
  // The second name differs from the default profile "Carrier" in case alone, which the exact
  // lookups below depend on.
  set_list(users.get(), users->list, {"Mine", "carrier"});

  // Built after both lists are in place. The defaults come first, at 0 and 1, then the user
  // profiles at 2 and 3, which makes four.
  TSIPProfileChoices choices;
  ASSERT_EQ(choices.Count(), 4);
  EXPECT_EQ(choices.Item(0)->Name, "Carrier");
  EXPECT_EQ(choices.Item(2)->Name, "Mine");
  // Index 1 is the last default and 2 the first user profile, so these two checks stand on either
  // side of the border.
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
  // One changed Display is enough for the user list to differ from the module's value, so it is
  // queued and flagged.
  EXPECT_TRUE(mod.Updated(var_user_profiles));
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  mod.RefreshChanged();
  EXPECT_EQ(mod.user_profiles()->list->GetItem(0)->Display, "Edited");
}

// ---- slave systems -------------------------------------------------------------------------------

TEST(KDBHandWritten, SlaveLookupByIdOnTheMastersSlaves) {
  using namespace KDB_VelmSlaves;
  std::unique_ptr<TVelmMaster> master(VelmSlavesModule().Clone_master());
  // Emptied first, so the master has exactly the slaves 4 and 9 whatever the system held before.
  master->slaves()->Clear();
  for (int id : {4, 9}) {
    // Asked of the generated class, the factory answers the registered TVelmSlave, so hand-written
    // behaviour is present in the new item.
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
  // Slaves 4 and 9 stand at positions 0 and 1, so finding 9 shows that the lookup goes by slave_id
  // and not by position. The 5 lies between them and gives null.
  ASSERT_NE(m->FindSlave(9), nullptr);
  EXPECT_EQ(m->FindSlave(9)->name, "Branch 9");
  EXPECT_EQ(m->FindSlave(5), nullptr);
}

// ---- validation: texts' byte maxima ---------------------------------------------------------------

// The text a record sends for one field.
template <class R>
std::string sent_text(QString R::*field, XStringUnion R::Wire::*wire, const QString& text) {
  KDB_SPMDb::TFwChain table(nullptr);  // a row is made under a table; it is not put into it
  // Row classes derive from TKDBRecord and are refused without a table as parent; other classes
  // are made with none. The firewall chain table serves as parent for whatever row class R is.
  std::unique_ptr<R> r(R::CreateInstance(std::is_base_of_v<TKDBRecord, R> ? static_cast<TKDBObject*>(&table) : nullptr));
  r.get()->*field = text;
  typename R::Wire w;
  // The wire record starts as zeros, so a text pointer that CopyToX does not set is null and not
  // garbage when it is read and freed below.
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  r->CopyToX(w);
  // A null text counts as empty. The bytes are copied out here because FreeToXMem releases them on
  // the next line.
  std::string out = (w.*wire).val_ ? (w.*wire).val_ : "";
  R::FreeToXMem(w);
  return out;
}
// The one field name is used twice, for the member of the class and for that of its Wire record,
// so it works where both carry the same name.
#define VELM_SENT(R, f) [](const QString& s) { return sent_text<R>(&R::f, &R::Wire::f, s); }

// The maxima count UTF-8 bytes, not characters, and a cut goes back to the last whole character.
// Each row sends one field through sent_text and checks the length and the content that arrive.
TEST(KDBHandWritten, TextsAreSentCutToTheirByteMaximum) {
  const QString e = QString::fromUtf8("\xC3\xA9");       // 2 bytes
  const QString euro = QString::fromUtf8("\xE2\x82\xAC");  // 3 bytes
  struct Case {
    const char* field;
    std::function<std::string(const QString&)> send;
    // Mostly longer than the field takes; the last three rows hold the edges instead: exactly the
    // maximum, below it, and empty.
    QString text;
    // The length expected on the wire, which depends on where characters end: 35 two-byte letters
    // are 70 bytes and are cut to 64, or 32 letters; 11 three-byte letters are 33 bytes and are
    // cut to 30; a two-byte letter in a field of one byte leaves 0.
    std::size_t bytes;
  };
  namespace CR = KDB_CallRouting;
  const Case cases[] = {
      {"codec profile name", VELM_SENT(CR::TCodecProfile, name), QString(40, 'a'), 32},
      {"pipe name", VELM_SENT(CR::TIPPipe, name), QString(40, 'b'), 32},
      {"realm password (2-byte letters)", VELM_SENT(CR::TSIPRealm, password), e.repeated(35), 64},
      {"ITSP profile name", VELM_SENT(CR::TITSP_Base, profile_name), QString(40, 'c'), 32},
      {"ISDN prefix", VELM_SENT(CR::TISDN_CPN_Prefixing, prefix), "12", 1},
      {"old dial plan ISDN prefix of two digits", VELM_SENT(KDB_Settings::TOldOutsideDialPlan, isdn_cpn_prefix), "12", 1},
      {"old dial plan ISDN prefix of a 2-byte letter", VELM_SENT(KDB_Settings::TOldOutsideDialPlan, isdn_cpn_prefix), e, 0},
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
      {"iptables commands log", VELM_SENT(KDB_SPMDb::TITUpdateRecord, CommandsLog), QString(70000, 'c'), 65535},
      {"policy interface name", VELM_SENT(KDB_SPMDb::TIfaceRecord, IfName), QString(40, 'i'), 32},
      {"intrusion reference", VELM_SENT(KDB_SPMDb::TIntrusionRecord, URL), QString(600, 'u'), 512},
      {"firewall chain name", VELM_SENT(KDB_SPMDb::TFwChainRecord, Name), QString(300, 'n'), 255},
      {"firewall chain old name", VELM_SENT(KDB_SPMDb::TFwChainRecord, OldName), QString(300, 'o'), 255},
      {"a policy name of exactly its maximum", VELM_SENT(KDB_SPMDb::THostRecord, Name), QString(255, 'h'), 255},
      {"a text within its maximum", VELM_SENT(CR::TCodecProfile, name), euro.repeated(10), 30},
      {"an empty text", VELM_SENT(CR::TCodecProfile, name), QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string sent = c.send(c.text);
    EXPECT_EQ(sent.size(), c.bytes);
    // A cut never splits a character: what is sent is the start of the text.
    EXPECT_EQ(QString::fromUtf8(sent.data(), int(sent.size())), c.text.left(QString::fromUtf8(sent.data(), int(sent.size())).size()));
    // The raw bytes are compared as well, since decoding with fromUtf8 does not fail on a broken
    // character.
    EXPECT_TRUE(c.text.toUtf8().startsWith(QByteArray::fromStdString(sent)));
  }
}

// ---- validation: lists' maxima ---------------------------------------------------------------------

// Fills the list to its maximum with new items; one more is refused with the maximum and the
// list keeps what it had.
template <class Item>
void expect_limit(TKDBObjectList* list, int limit) {
  // Starts from the present count, so a list that already holds items is filled up to the limit
  // and not past it.
  for (int i = list->Count(); i < limit; ++i) {
    // The smart pointer keeps the item until Add has accepted it, so a throw or a failed assertion
    // frees it. After that the list owns it, and without the release it would be freed twice.
    std::unique_ptr<TKDBObject> item(Item::CreateInstance(list->Parent()));
    ASSERT_GE(list->Add(item.get()), 0) << i;
    item.release();
  }
  std::unique_ptr<TKDBObject> extra(Item::CreateInstance(list->Parent()));
  try {
    list->Add(extra.get());
    ADD_FAILURE() << "no overflow at " << limit;
    // If the list does take the extra item it owns it, so it must be released here too; when Add
    // throws, the smart pointer still has it and frees it.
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
    // The owner and item classes are hidden inside the call, so lists of unrelated classes fit
    // into one table of cases. Each call builds its own owner, and no case sees another's items.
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
  // The read goes Construct, fetch, GetFromEnvelope, Free. The table keeps its own rows, so it can
  // still be walked after the wire value has been freed.
  SPMDb_TFwService_changes_ t;
  SPMDb_TFwService_changes__Construct(&t);
  KDB_SPMDbGet_TFwService(&t);
  KDB_SPMDb::TFwService table(nullptr);
  table.GetFromEnvelope(t);
  SPMDb_TFwService_changes__Free(&t);
  std::vector<std::pair<int, QString>> out;
  table.Iterate([&](TKDBRecord* r) {
    // Iterate hands out the base row class; the table is filled by its own envelope, so its rows
    // are of the class cast to here.
    auto* row = static_cast<KDB_SPMDb::TFwServiceRecord*>(r);
    out.emplace_back(row->RecId(), row->Name);
  });
  // Sorted by record id, so callers can compare with a fixed list whatever order the table is
  // walked in.
  std::sort(out.begin(), out.end());
  return out;
}

// Takes one table through its whole course: load, edit through an editor, collect the changes in
// an envelope, send them, and load again. The table's own rows must stay untouched until that last
// load.
TEST(KDBHandWritten, TableRowsLoadEditAndSendTheirChanges) {
  using namespace KDB_SPMDb;
  using Rows = std::vector<std::pair<int, QString>>;
  // The later expectations are built on these three rows: 1 is renamed, 2 deleted, 3 left alone
  // and 4 added.
  ASSERT_EQ(system_services(), (Rows{{1, "SSH"}, {2, "HTTPS"}, {3, "SIP"}}));

  SPMDb_TFwService_changes_ wire;
  SPMDb_TFwService_changes__Construct(&wire);
  KDB_SPMDbGet_TFwService(&wire);
  TFwService table(nullptr);
  table.GetFromEnvelope(wire);
  SPMDb_TFwService_changes__Free(&wire);
  ASSERT_EQ(table.RecordCount(), 3);
  TFwServiceRecord* ssh = table.FindByRecId(1);
  ASSERT_NE(ssh, nullptr);
  // A row can be found by its record id or by the boxID and dbID pair that RecId__ answers; both
  // must lead to the same object.
  EXPECT_EQ(table.FindByRecId__(ssh->RecId__()), ssh);
  EXPECT_EQ(ssh->Status(), xNoOp);
  EXPECT_EQ(table.FindByRecId(7), nullptr);

  // The editor starts out showing the table's three rows and gathers its own changes over them.
  std::unique_ptr<TFwServiceTableEditor> editor(table.CreateTableEditor());
  ASSERT_EQ(editor->RecordCount(), 3);
  TFwServiceRecordPointer* entry = nullptr;
  for (int i = 0; i < editor->RecordCount(); ++i)
    if (editor->Items(i)->Data()->RecId() == 1) entry = editor->Items(i);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Data(), ssh);
  // Data() answers the table's own row as long as nothing is edited. WData() makes a copy for
  // writing the first time and must answer that same copy afterwards, or earlier edits would be
  // lost.
  TFwServiceRecord* edited = entry->WData();
  ASSERT_NE(edited, ssh);  // the editor's copy; the table's row stays as it was
  EXPECT_EQ(entry->WData(), edited);
  // Asking for the writable copy already marks the row as an update, before a field is set.
  EXPECT_EQ(edited->Status(), xUpdateRecord);
  edited->SetName("SSH (secure)");
  EXPECT_EQ(edited->Status(), xUpdateRecord);
  editor->DeleteRecord(editor->FindByRecId(2));
  TFwServiceRecord* added = editor->AddRecord();
  EXPECT_EQ(added->Status(), xInsertRecord);
  // An id that none of the seeded rows has; the editor finds the new row under it straight away,
  // before anything is sent.
  added->SetRecId(4);
  added->SetName("RDP");
  EXPECT_EQ(editor->FindByRecId(4), added);
  // The rename lives in the editor's copy, so the table's row still shows the old name.
  EXPECT_EQ(ssh->Name, "SSH");

  SPMDb_TFwService_changes_ changes{};
  editor->PutToEnvelope(changes);
  // One change for each edited, deleted and added row; the untouched row 3 is not sent.
  ASSERT_EQ(changes.chlist.len, 3u);
  std::vector<std::pair<int, int>> ops;  // (record id, operation)
  for (std::uint32_t i = 0; i < changes.chlist.len; ++i) {
    const int id = changes.chlist.val[i].RecId.val_;  // packed rows: copied out, never bound
    const int op = changes.chlist.val[i]._ctrl_.operation;
    ops.emplace_back(id, op);
  }
  // Sorted because the order of changes in the envelope is not part of what is checked.
  std::sort(ops.begin(), ops.end());
  EXPECT_EQ(ops, (std::vector<std::pair<int, int>>{{1, xUpdateRecord}, {2, xDeleteRecord}, {4, xInsertRecord}}));

  SPMDb_Update_Arg a;
  SPMDb_Update_Arg_Construct(&a);
  a.varID = inst_SPMDb_TFwService_changes_;
  a.SPMDb_TFwService_changes__val = changes;
  SPMDb_Update_ArgList l;
  SPMDb_Update_ArgList_Construct(&l);
  l.list.len = 1;
  // The list borrows the address of the local argument, so both must live until the update call
  // returns. The envelope is released after that, through changes.
  l.list.val = &a;
  EXPECT_EQ(KDB_SPMDbUpdate(&l), 0);
  TFwServiceTableEditor::FreeEnvelope(changes);
  // Copied into a local first, like the packed rows above, because the check would otherwise bind
  // a reference to the member. FreeEnvelope has put the pointer back to null.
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
  // Rows are looked up again here; the pointers taken before the reload are not used past it.
  ASSERT_NE(table.FindByRecId(4), nullptr);
  EXPECT_EQ(table.FindByRecId(4)->Name, "RDP");
  EXPECT_EQ(table.FindByRecId(2), nullptr);
}

// A row is made only under a table or a table editor, and takes that one's next temporary identity;
// a row found under a key is handed out as its class or not at all.
TEST(KDBHandWritten, PolicyRowsBelongToATableAndAreFoundAsTheirClass) {
  using namespace KDB_SPMDb;
  TFwService services(nullptr);
  std::unique_ptr<TSPMConfig> structure(TSPMConfig::CreateInstance(nullptr));
  const struct {
    const char* what;
    // Neither parent can give a row its identity: one is null, the other an object of the same
    // module that is not a table.
    TKDBObject* parent;
  } refused[] = {{"no parent", nullptr}, {"a structure", structure.get()}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // The smart pointer is for the case where the call does not throw: the row is then freed and
    // the test merely fails.
    EXPECT_THROW(std::unique_ptr<TFwServiceRecord>(TFwServiceRecord::CreateInstance(c.parent)), EKDBAssertion);
  }
  std::unique_ptr<TFwServiceRecord> first(TFwServiceRecord::CreateInstance(&services));
  std::unique_ptr<TFwServiceRecord> second(TFwServiceRecord::CreateInstance(&services));
  // The first row gets 0 and 0, and the next one a dbID of 1, although the first has not been put
  // into the table: making a row is what uses up an identity.
  EXPECT_EQ(first->RecId__().boxID, 0);
  EXPECT_EQ(first->RecId__().dbID, 0);
  EXPECT_EQ(second->RecId__().dbID, 1);
  // An editor counts its own temporary identities.
  std::unique_ptr<TFwServiceTableEditor> editor(services.CreateTableEditor());
  TFwServiceRecord* added = editor->AddRecord();
  EXPECT_EQ(added->RecId__().dbID, 0);
  std::unique_ptr<TFwServiceRecord> underEditor(TFwServiceRecord::CreateInstance(editor.get()));
  // Continues the editor's count, where the added row took 0. The table's own count has already
  // handed out 0 and 1, so a shared count would show here.
  EXPECT_EQ(underEditor->RecId__().dbID, 1);

  // Found: as the table's row class; nothing found is none; a row of another class is a bad cast.
  services.PutRecord(first.get());
  // Released after PutRecord because the table owns the row from then on; the plain pointer is for
  // looking at it.
  TFwServiceRecord* put = first.release();
  // The id is given after the row is in the table, so the lookup below must follow a later change
  // of id.
  put->SetRecId(7);
  EXPECT_EQ(services.FindByRecId(7), put);
  EXPECT_EQ(services.FindByRecId__(put->RecId__()), put);
  EXPECT_EQ(services.FindByRecId(8), nullptr);
  // A row of another table's class, put in on purpose. Both lookups do find it, and then fail when
  // they cast it to the service row class.
  TFwRuleRecord* stray = TFwRuleRecord::CreateInstance(&services);
  services.PutRecord(stray);
  stray->SetRecId(9);
  EXPECT_THROW(services.FindByRecId(9), std::bad_cast);
  EXPECT_THROW(services.FindByRecId__(stray->RecId__()), std::bad_cast);
}

// ---- policy values: what an unflagged part of a record leaves ---------------------------------

// The source as sent, read into dst with one part of the wire unflagged (flagged again before the
// wire is freed, so that what it holds is released).
template <class T>
void read_sent(T& src, T& dst, const std::function<StateAfterUpdate&(typename T::Wire&)>& part) {
  typename T::Wire w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  src.CopyToX(w);
  // The function answers a reference into w, so this assignment changes the flag inside the wire
  // record itself.
  part(w) = sau_Same;
  dst.CopyFromX(w);
  part(w) = sau_Changed;
  T::FreeToXMem(w);
}

// Each block sends a filled source into a new object with one flag turned off, and checks that
// this part keeps what the target had while its neighbours arrive. In a counted list the unflagged
// item is left out instead.
TEST(KDBHandWritten, PolicyValuesTakeOnlyTheFlaggedParts) {
  using namespace KDB_SPMDb;
  {
    SCOPED_TRACE("intrusion modes: the array's flag, then each element's");
    std::unique_ptr<TIDSConfig> src(TIDSConfig::CreateInstance(nullptr)), dst(TIDSConfig::CreateInstance(nullptr));
    // Differs from the iaDeny a new configuration starts with, so an element that was skipped can
    // be told from one that was read.
    for (int i = 0; i < 3; ++i) src->IntrusionMode->GetItem(i)->Action = TIntrusionAction::iaPermit;
    // A neighbour outside the array: its arrival shows that the rest of the record is read
    // although the array is skipped.
    src->StatRecId = 12;
    // Here the array as a whole is unflagged, so its elements are skipped although each carries
    // its own flag. The second reading leaves the array flagged and unflags element 1 alone, so 0
    // and 2 turn to iaPermit and 1 keeps iaDeny.
    read_sent<TIDSConfig>(*src, *dst, [](TIDSConfig::Wire& w) -> StateAfterUpdate& { return w.IntrusionMode.NewState; });
    EXPECT_EQ(dst->StatRecId, 12);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dst->IntrusionMode->GetItem(i)->Action, TIntrusionAction::iaDeny) << i;
    read_sent<TIDSConfig>(*src, *dst, [](TIDSConfig::Wire& w) -> StateAfterUpdate& {
      return w.IntrusionMode.static_array_wrapper.static_array[1].NewState;
    });
    EXPECT_EQ(dst->IntrusionMode->GetItem(0)->Action, TIntrusionAction::iaPermit);
    EXPECT_EQ(dst->IntrusionMode->GetItem(1)->Action, TIntrusionAction::iaDeny);
    EXPECT_EQ(dst->IntrusionMode->GetItem(2)->Action, TIntrusionAction::iaPermit);
    // The elements stay the array's own: a reference taken before an Assign shows the new values.
    TIntrusionMode* third = dst->IntrusionMode->GetItem(2);
    src->IntrusionMode->GetItem(2)->Action = TIntrusionAction::iaDeny;
    dst->Assign(*src);
    EXPECT_EQ(dst->IntrusionMode->GetItem(2), third);
    EXPECT_EQ(third->Action, TIntrusionAction::iaDeny);
    EXPECT_TRUE(dst->Equals(*src));
  }
  {
    SCOPED_TRACE("statistics counters unflagged");
    std::unique_ptr<TSPMStat> src(TSPMStat::CreateInstance(nullptr)), dst(TSPMStat::CreateInstance(nullptr));
    src->ModifiedDate = 77;
    // Set in the source alone: a count of 0 in the target afterwards shows that the counters were
    // skipped as a whole, while the date beside them arrived.
    src->Counters->GetItem(3)->Count = 9;
    read_sent<TSPMStat>(*src, *dst, [](TSPMStat::Wire& w) -> StateAfterUpdate& { return w.Counters.NewState; });
    EXPECT_EQ(dst->ModifiedDate, 77);
    EXPECT_EQ(dst->Counters->GetItem(3)->Count, 0);
  }
  {
    SCOPED_TRACE("state match: one entry unflagged");
    std::unique_ptr<TFwIPExtState> src(TFwIPExtState::CreateInstance(nullptr)), dst(TFwIPExtState::CreateInstance(nullptr));
    // Each of the eight entries is moved away from the initial fwmmDontCare, so entry 5, whose
    // flag is turned off, is the one that still shows it.
    for (int i = 0; i < 8; ++i) src->Mode->SetItem(i, TFwMatchMode::fwmmNegative);
    read_sent<TFwIPExtState>(*src, *dst, [](TFwIPExtState::Wire& w) -> StateAfterUpdate& {
      return w.Mode.static_array_wrapper.static_array[5].NewState;
    });
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(dst->Mode->GetItem(i), i == 5 ? TFwMatchMode::fwmmDontCare : TFwMatchMode::fwmmNegative) << i;
  }
  {
    SCOPED_TRACE("a row list with its middle item unflagged");
    std::unique_ptr<TRecListEx> src(TRecListEx::CreateInstance(nullptr)), dst(TRecListEx::CreateInstance(nullptr));
    for (int id : {4, 5, 6}) {
      auto* item = TRecListExItem::CreateInstance(src->Items->Parent());
      item->RecId = id;
      src->Items->Add(item);
    }
    // Of the rows 4, 5 and 6 the one at index 1 is unflagged. The new list has nothing to keep in
    // its place, so the rows close up to 4 and 6 and the count is 2.
    read_sent<TRecListEx>(*src, *dst, [](TRecListEx::Wire& w) -> StateAfterUpdate& { return w.Items.dynamic_array.val[1].NewState; });
    ASSERT_EQ(dst->Items->Count(), 2);
    EXPECT_EQ(dst->Items->GetItem(0)->RecId, 4);
    EXPECT_EQ(dst->Items->GetItem(1)->RecId, 6);
  }
  {
    SCOPED_TRACE("a chain: its old name unflagged, its rules in order");
    TFwChain chains(nullptr);  // a row is made under its table
    std::unique_ptr<TFwChainRecord> src(TFwChainRecord::CreateInstance(&chains)), dst(TFwChainRecord::CreateInstance(&chains));
    src->SetName("LAN_TO_WAN");
    src->SetOldName("LAN2WAN");
    // The target gets an old name of its own, so keeping it can be told from its being emptied.
    dst->SetOldName("kept");
    read_sent<TFwChainRecord>(*src, *dst, [](TFwChainRecord::Wire& w) -> StateAfterUpdate& { return w.OldName.NewState; });
    EXPECT_EQ(dst->Name, "LAN_TO_WAN");
    EXPECT_EQ(dst->OldName, "kept");
    std::unique_ptr<TFwChainRecord> a(TFwChainRecord::CreateInstance(&chains)), b(TFwChainRecord::CreateInstance(&chains));
    auto rules = [](TFwChainRecord& c, std::initializer_list<int> ids) {
      for (int id : ids) {
        auto* item = TRecListExItem::CreateInstance(c.Rules->Items->Parent());
        item->RecId = id;
        c.Rules->Items->Add(item);
      }
    };
    rules(*a, {1, 2});
    rules(*b, {2, 1});
    // The same two rules in another order make the chains unequal, and Assign must therefore carry
    // over the order too.
    EXPECT_FALSE(a->Equals(*b));
    b->Assign(*a);
    EXPECT_TRUE(a->Equals(*b));
  }
  // Held at compile time: for this enumerator the value is one more than the number in its name,
  // so a value must not be worked out from the name. The size of one byte is fixed here as well.
  static_assert(int(TFwIPProtocolId::fwippi47) == 48 && sizeof(TFwIPProtocolId) == 1);
}

// ---- the security-policy module the program uses ----------------------------------------------

// The system's calls of the policy module: the read of variable v, and the update.
constexpr std::uint32_t spm_read_call(int v) { return 0x38020000u | std::uint32_t(v + 1); }
// Shares the prefix of spm_read_call, which gives 0x38020001 for variable 0. Variable 26 would
// give this very number, so the reads and the update stay apart while the module has at most 26
// variables.
constexpr std::uint32_t kSPMUpdateCall = 0x3802001Bu;

// A running total kept by the simulated system. Tests compare two readings of it and do not rely
// on an absolute number.
std::uint64_t sim_calls(std::uint32_t id) { return KDB_SimEnvironment::sys->sim->model().calls(id); }

// The system's answers to a call fail (the library then drops its connection), or succeed again.
void fail_call(std::uint32_t id) {
  char fault[40];
  // The call number is written as eight hex digits: for variable 0 the text reads
  // error:0x38020001=3, 18 characters, which fits the buffer.
  std::snprintf(fault, sizeof fault, "error:0x%08x=3", unsigned(id));
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("faults", fault));
}
// Undoes fail_call. It brings back the answers but not the dropped connection, so log_in_again has
// to come before the module reads again.
void heal_calls() { ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("faults", "")); }

// A new login, as after a failed call.
void log_in_again() {
  // The old connection is closed before the new one is opened; assigning directly would open the
  // second while the first still stood.
  KDB_SimEnvironment::conn.reset();
  KDB_SimEnvironment::conn = std::make_unique<Admin_Connection>(KDB_SimEnvironment::sys->address(), kPassword);
  ASSERT_TRUE(KDB_SimEnvironment::conn->ok());
}

// A snapshot of two counts: how often the system was asked for each variable, and how often the
// module loaded each policy table. The difference of two snapshots shows from both sides what a
// refresh has read.
struct SPM_Reads {
  std::array<std::uint64_t, KDB_SPMDb::TSPMDbModule::VarCount> calls{};
  std::array<int, KDB_SPMDb::kSPMTableCount> loads{};
  static SPM_Reads now() {
    SPM_Reads r;
    for (int v = 0; v < KDB_SPMDb::TSPMDbModule::VarCount; ++v) r.calls[std::size_t(v)] = sim_calls(spm_read_call(v));
    // The table numbers start at 1, so entry 0 of the loads stays 0.
    for (int t = 1; t < KDB_SPMDb::kSPMTableCount; ++t)
      r.loads[std::size_t(t)] = KDB_SPMDb::SPMDbModule().TableLoads(KDB_SPMDb::TSPMTableId(t));
    return r;
  }
  // The variables read since `before`.
  std::vector<int> since(const SPM_Reads& before) const {
    // Answers ascending variable numbers whatever the order of the reads, and names a variable
    // once even if it was read several times.
    std::vector<int> out;
    for (int v = 0; v < KDB_SPMDb::TSPMDbModule::VarCount; ++v)
      if (calls[std::size_t(v)] != before.calls[std::size_t(v)]) out.push_back(v);
    return out;
  }
};

// The variables marked as queued and not yet read again, in ascending number. Expected lists must
// therefore be in number order and not in the order of queueing.
std::vector<int> spm_flagged() {
  std::vector<int> out;
  for (int v = 0; v < KDB_SPMDb::TSPMDbModule::VarCount; ++v)
    if (KDB_SPMDb::SPMDbModule().Updated(v)) out.push_back(v);
  return out;
}

// Every variable has its holder; a table's is the module's table, reached by its typed getter and
// read by its Load_ routine, and an editor of it is what stands for the variable in an update.
TEST(KDBHandWritten, PolicyTablesAreVariablesOfTheModuleWithTheirOwnHolders) {
  using namespace KDB_SPMDb;
  TSPMDbModuleEx& m = SPMDbModule();
  // Loads each variable and clears flags an earlier test may have left.
  m.RefreshAll();
  for (int v = 0; v < TSPMDbModule::VarCount; ++v) {
    ASSERT_NE(m.Holder(v), nullptr) << v;
    EXPECT_EQ(int(m.Holder(v)->InstanceID()), v);
    EXPECT_TRUE(m.Holder(v)->Kosher(m.Holder(v)->Current())) << v;
  }
  // Ties together three ways to one table: its number for Table, its typed getter, and its
  // variable number for Holder. A getter that answers another table's object fails in its own row.
  const struct {
    TSPMTableId id;
    TKDBTable* typed;
    int var;
  } tables[] = {
      {TSPMTableId::spmtiStatistics, m.TStatistics(), var_TStatistics},
      {TSPMTableId::spmtiFwService, m.TFwService(), var_TFwService},
      {TSPMTableId::spmtiFwRule, m.TFwRule(), var_TFwRule},
      {TSPMTableId::spmtiFwChain, m.TFwChain(), var_TFwChain},
      {TSPMTableId::spmtiFwIfaceConfig, m.TFwIfaceConfig(), var_TFwIfaceConfig},
      {TSPMTableId::spmtiFwIface, m.TFwIface(), var_TFwIface},
      {TSPMTableId::spmtiITTable, m.TITTable(), var_TITTable},
      {TSPMTableId::spmtiITUpdate, m.TITUpdate(), var_TITUpdate},
      {TSPMTableId::spmtiNode, m.TNode(), var_TNode},
      {TSPMTableId::spmtiNodeInfo, m.TNodeInfo(), var_TNodeInfo},
      {TSPMTableId::spmtiService, m.TService(), var_TService},
      {TSPMTableId::spmtiProtocol, m.TProtocol(), var_TProtocol},
      {TSPMTableId::spmtiIface, m.TIface(), var_TIface},
      {TSPMTableId::spmtiNetwork, m.TNetwork(), var_TNetwork},
      {TSPMTableId::spmtiHostGroup, m.THostGroup(), var_THostGroup},
      {TSPMTableId::spmtiHost, m.THost(), var_THost},
      {TSPMTableId::spmtiXBound, m.TXBound(), var_TXBound},
      {TSPMTableId::spmtiIntrusion, m.TIntrusion(), var_TIntrusion},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(int(t.id));
    EXPECT_EQ(m.Table(t.id), t.typed);
    EXPECT_EQ(m.Holder(t.var)->Current(), t.typed);
    std::unique_ptr<TKDBTableEditor> editor(t.typed->CreateTableEditor());
    // An editor is mapped to the variable number of its table, so it can be queued where other
    // variables queue an edited clone.
    EXPECT_EQ(int(m.GetVariableID(editor.get())), t.var);
    // The table itself is no variable.
    EXPECT_THROW(m.GetVariableID(t.typed), EKDBNotAVariable);
  }
  // A table of the module's class that the module does not hold is none either.
  TFwService elsewhere(nullptr);
  // Table and editor are of the same classes as the module's own, so this refusal shows that the
  // table object decides and not its class.
  std::unique_ptr<TFwServiceTableEditor> foreign(elsewhere.CreateTableEditor());
  EXPECT_THROW(m.GetVariableID(foreign.get()), EKDBNotAVariable);
  // The table's Load_ routine reads the system's rows into any table of the class.
  Load_TFwService(&elsewhere);
  EXPECT_EQ(elsewhere.RecordCount(), m.TFwService()->RecordCount());
  // Rules out that the equal counts above are merely two empty tables.
  ASSERT_GT(elsewhere.RecordCount(), 0);
  // A table cannot be compared or copied as a variable: both are assertions.
  EXPECT_THROW(m.Holder(var_TFwService)->Equals(&elsewhere), EKDBAssertion);
  EXPECT_THROW(m.Holder(var_TFwService)->Clone(), EKDBAssertion);
}

// Each refusal sends nothing and leaves the variables already in the list flagged, so that the next
// reload after a commit reads them again.
TEST(KDBHandWritten, PolicyQueueRefusalsSendNothingAndFlagWhatWasListed) {
  using namespace KDB_SPMDb;
  TSPMDbModuleEx& m = SPMDbModule();
  m.RefreshAll();
  ASSERT_EQ(spm_flagged(), std::vector<int>{});
  // An unchanged total after each refusal shows that the update call never went out.
  const std::uint64_t updates = sim_calls(kSPMUpdateCall);
  // Left zeroed for the refusals, where nothing is sent; a real transaction is started for the
  // last part, whose update does reach the system.
  TransactionDescription tx{};
  // Two clones of one variable, needed for the case that lists it twice.
  std::unique_ptr<TSPMConfig> a(m.Clone_SPMConfig()), b(m.Clone_SPMConfig());
  std::unique_ptr<TIDSConfig> ids(m.Clone_IDSConfig());
  std::unique_ptr<TKDBTableEditor> nodes(m.Table(TSPMTableId::spmtiNode)->CreateTableEditor());
  TNode elsewhere(nullptr);
  std::unique_ptr<TNodeTableEditor> foreign(elsewhere.CreateTableEditor());
  std::unique_ptr<TSPMStat> stat(TSPMStat::CreateInstance(nullptr));
  struct Case {
    const char* what;
    std::vector<TKDBObject*> objects;
    QString message;
    std::vector<int> flagged;
  };
  const QString notAVariable = QStringLiteral("The object is not a variable in the module SPMDb.");
  // Each list has the offending object last. The flags show that objects are taken one by one and
  // flagged on the way: for a, nodes, b the variables SPMConfig and TNode are flagged before b,
  // the second SPMConfig, is refused.
  const Case cases[] = {
      {"the same variable twice", {a.get(), nodes.get(), b.get()},
       QStringLiteral("SPMDb: an of this type is already in the update list."), {var_SPMConfig, var_TNode}},
      {"a value that is no variable", {ids.get(), stat.get()}, notAVariable, {var_IDSConfig}},
      {"a table in place of its editor", {a.get(), m.Table(TSPMTableId::spmtiITTable)}, notAVariable, {var_SPMConfig}},
      {"the editor of a table the module does not hold", {nodes.get(), foreign.get()}, notAVariable, {var_TNode}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      m.QueueForUpdate(tx, c.objects);
      ADD_FAILURE() << "queued";
    } catch (const EKDBError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(spm_flagged(), c.flagged);
    EXPECT_EQ(sim_calls(kSPMUpdateCall), updates);
    // Clears the flags, so the next case starts from none.
    m.RefreshAll();
  }
  // An update the system refuses leaves every queued variable flagged.
  ASSERT_TRUE(config_test::start_transaction(&tx));
  fail_call(kSPMUpdateCall);
  {
    // While this object lives, an error report arrives as a thrown Raised, which the check
    // expects. The inner block ends it before the system is healed and the module is used normally
    // again.
    KDB_SimEnvironment::RaiseReports raise;
    EXPECT_THROW(m.QueueForUpdate(tx, {nodes.get(), ids.get()}), KDB_SimEnvironment::Raised);
  }
  heal_calls();
  EXPECT_EQ(spm_flagged(), (std::vector<int>{var_TNode, var_IDSConfig}));
  // The failed call has cost the connection, so the refresh needs a new login first.
  log_in_again();
  m.RefreshAll();
  EXPECT_EQ(spm_flagged(), std::vector<int>{});
}

// After a commit exactly the queued variables are read again; an editor without changes counts.
TEST(KDBHandWritten, PolicyCommitReadsExactlyTheQueuedVariablesAgain) {
  using namespace KDB_SPMDb;
  TSPMDbModuleEx& m = SPMDbModule();
  m.RefreshAll();
  // Cloned and not edited, and the node editor below has no changes either; both are still queued,
  // flagged and read again, just like the configuration that really differs.
  std::unique_ptr<TIDSConfig> ids(m.Clone_IDSConfig());
  std::unique_ptr<TSPMConfig> config(m.Clone_SPMConfig());
  // Negating gives a real difference whatever value the system holds.
  config->FirewallEnabled = !config->FirewallEnabled;
  std::unique_ptr<TKDBTableEditor> nodes(m.Table(TSPMTableId::spmtiNode)->CreateTableEditor());
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {ids.get(), nodes.get(), config.get()});
  EXPECT_EQ(spm_flagged(), (std::vector<int>{var_SPMConfig, var_TNode, var_IDSConfig}));
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  // Taken after the commit, so calls made while queueing and committing do not count as reads of
  // the refresh.
  const SPM_Reads before = SPM_Reads::now();
  m.RefreshChanged();
  const SPM_Reads after = SPM_Reads::now();
  EXPECT_EQ(after.since(before), (std::vector<int>{var_SPMConfig, var_TNode, var_IDSConfig}));
  // The node table must be loaded exactly once more and the other tables not at all. The two
  // remaining variables of this queue are no tables and so do not show in these counts.
  for (int t = 1; t < kSPMTableCount; ++t)
    EXPECT_EQ(after.loads[std::size_t(t)] - before.loads[std::size_t(t)], t == int(TSPMTableId::spmtiNode) ? 1 : 0) << t;
  EXPECT_EQ(spm_flagged(), std::vector<int>{});
  EXPECT_EQ(m.SPMConfig()->FirewallEnabled, config->FirewallEnabled);
  // A set is read in number order too, and its flags stay.
  m.QueueForUpdate(tx, {});
  const SPM_Reads set_before = SPM_Reads::now();
  // Nothing has been queued since the flags were seen empty, so the three variables are read
  // because they are named and not because they are flagged.
  m.RefreshSet({var_IDSConfig, var_FwServicesFileInfo, var_TIntrusion});
  EXPECT_EQ(SPM_Reads::now().since(set_before), (std::vector<int>{var_FwServicesFileInfo, var_IDSConfig, var_TIntrusion}));
  const SPM_Reads empty_before = SPM_Reads::now();
  // An empty set means no variable; it is not a short form for all of them.
  m.RefreshSet({});
  EXPECT_EQ(SPM_Reads::now().since(empty_before), std::vector<int>{});
}

// The variables are read in number order: a failed read stops there, so the later variables keep
// their values and their flags, the earlier ones are read and their flags cleared.
TEST(KDBHandWritten, PolicyReadsStopAtAFailedVariableInNumberOrder) {
  using namespace KDB_SPMDb;
  TSPMDbModuleEx& m = SPMDbModule();
  m.RefreshAll();
  // The second clone exists to be refused as a duplicate at the end of the list in flag.
  std::unique_ptr<TSPMConfig> a(m.Clone_SPMConfig()), b(m.Clone_SPMConfig());
  std::unique_ptr<TIDSConfig> ids(m.Clone_IDSConfig());
  std::unique_ptr<TKDBTableEditor> nodes(m.Table(TSPMTableId::spmtiNode)->CreateTableEditor());
  std::unique_ptr<TKDBTableEditor> intrusions(m.Table(TSPMTableId::spmtiIntrusion)->CreateTableEditor());
  std::unique_ptr<TKDBTableEditor> hosts(m.Table(TSPMTableId::spmtiHost)->CreateTableEditor());
  TransactionDescription tx{};
  // Flagged without being sent: the list is refused at its last element.
  auto flag = [&] {
    EXPECT_THROW(m.QueueForUpdate(tx, {intrusions.get(), ids.get(), hosts.get(), a.get(), nodes.get(), b.get()}),
                 EKDBDuplicatedVariable);
    ASSERT_EQ(spm_flagged(), (std::vector<int>{var_SPMConfig, var_TNode, var_THost, var_IDSConfig, var_TIntrusion}));
  };
  // The failing variable lies in the middle: SPMConfig has a lower number, while THost, IDSConfig
  // and TIntrusion have higher ones, so both sides of the stop can be seen.
  const int node = SPMTableVar(TSPMTableId::spmtiNode);
  ASSERT_EQ(node, var_TNode);
  struct Case {
    const char* what;
    std::function<void()> refresh;
    // Includes the failing variable itself: the system was asked for it and counted the call,
    // although the answer was an error.
    std::vector<int> read;  // the variables the system was asked for
    std::vector<int> flagged;
  };
  // RefreshAll goes through the variables from 0 whether flagged or not, so it has asked for each
  // one up to and including the node table when it stops.
  std::vector<int> up_to_node;
  for (int v = 0; v <= node; ++v) up_to_node.push_back(v);
  // The first two ways clear a flag as soon as its variable has been read, so SPMConfig is gone
  // from their lists. RefreshSet leaves flags alone, so its case still expects all five.
  const Case cases[] = {
      {"the changed variables", [&] { m.RefreshChanged(); }, {var_SPMConfig, var_TNode},
       {var_TNode, var_THost, var_IDSConfig, var_TIntrusion}},
      {"every variable", [&] { m.RefreshAll(); }, up_to_node, {var_TNode, var_THost, var_IDSConfig, var_TIntrusion}},
      {"a set", [&] { m.RefreshSet({var_TIntrusion, var_IDSConfig, var_TNode, var_SPMConfig}); }, {var_SPMConfig, var_TNode},
       {var_SPMConfig, var_TNode, var_THost, var_IDSConfig, var_TIntrusion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flag();
    fail_call(spm_read_call(node));
    const SPM_Reads before = SPM_Reads::now();
    {
      KDB_SimEnvironment::RaiseReports raise;
      EXPECT_THROW(c.refresh(), KDB_SimEnvironment::Raised);
    }
    heal_calls();
    // Taken before the new login and the full refresh, whose own reads would otherwise be counted.
    const SPM_Reads after = SPM_Reads::now();
    EXPECT_EQ(after.since(before), c.read);
    // The module's side agrees with the system's: tables numbered after the failed one have not
    // been loaded.
    EXPECT_EQ(after.loads[std::size_t(TSPMTableId::spmtiHost)], before.loads[std::size_t(TSPMTableId::spmtiHost)]);
    EXPECT_EQ(after.loads[std::size_t(TSPMTableId::spmtiIntrusion)],
              before.loads[std::size_t(TSPMTableId::spmtiIntrusion)]);
    EXPECT_EQ(spm_flagged(), c.flagged);
    log_in_again();
    m.RefreshAll();
    EXPECT_EQ(spm_flagged(), std::vector<int>{});
  }
}

// A login to another system leaves nothing of the previous one: when the new system's first read
// fails, the policy tables are empty, not the previous system's.
TEST(KDBHandWritten, PolicyTablesOfThePreviousSystemGoWithItsLogin) {
  using namespace KDB_SPMDb;
  TSPMDbModuleEx& m = SPMDbModule();
  m.RefreshAll();
  // Without rows to begin with, finding the tables empty later would prove nothing.
  ASSERT_GT(m.Table(TSPMTableId::spmtiFwService)->RecordCount(), 0);
  // Opened on the first login's rows and kept through both reloads, to show that an open editor
  // follows its table when it is emptied and filled again.
  std::unique_ptr<TKDBTableEditor> services(m.Table(TSPMTableId::spmtiFwService)->CreateTableEditor());
  ASSERT_GT(services->RecordCount(), 0);
  // Indexed by table number; the loops start at 1, as the numbers do.
  std::vector<int> counts(kSPMTableCount);
  for (int t = 1; t < kSPMTableCount; ++t) counts[std::size_t(t)] = m.Table(TSPMTableId(t))->RecordCount();
  fail_call(spm_read_call(var_FwServicesFileInfo));
  {
    KDB_SimEnvironment::RaiseReports raise;
    // A RefreshAll stopped by a failed read leaves the later variables their old values, as the
    // test before this one shows. ReloadAnew has already emptied the policy tables by the time it
    // throws, so old rows cannot stay behind.
    EXPECT_THROW(m.ReloadAnew(), KDB_SimEnvironment::Raised);
  }
  heal_calls();
  for (int t = 1; t < kSPMTableCount; ++t) EXPECT_EQ(m.Table(TSPMTableId(t))->RecordCount(), 0) << t;
  EXPECT_EQ(services->RecordCount(), 0);
  log_in_again();
  m.ReloadAnew();
  // The same system answers again, so each table must come back to the count noted before the
  // failure.
  for (int t = 1; t < kSPMTableCount; ++t) EXPECT_EQ(m.Table(TSPMTableId(t))->RecordCount(), counts[std::size_t(t)]) << t;
  EXPECT_EQ(services->RecordCount(), counts[std::size_t(TSPMTableId::spmtiFwService)]);
  EXPECT_EQ(spm_flagged(), std::vector<int>{});
}

// A factory check names the first class it finds unregistered: the class itself, then each held
// item class, then that item's list class. It empties the registrars, so it stays the last test.
TEST(KDBHandWritten, FactoryChecksGoFromTheClassToItsItemsAndThenTheirLists) {
  using namespace KDB_VelmSlaves;
  using namespace KDB_CallRouting;
  // Answers the text of the assertion a check throws, or an empty text when the check passes.
  // Another kind of exception is not caught here and fails the test.
  auto missing = [](const std::function<void()>& check) -> std::string {
    try {
      check();
    } catch (const EKDBAssertion& e) {
      return e.what();
    }
    return {};
  };
  // Starting from no registrations, each one added below moves the complaint on by one class:
  // TVelmMaster_Base, then TVelmSlave_Base, then TVelmSlaveList_Base, then none.
  DestroyRegistrars();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmMaster_Base class");
  RegisterKDBClass<TVelmMaster_Base, TVelmMaster>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmSlave_Base class");
  RegisterKDBClass<TVelmSlave_Base, TVelmSlave>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "No registered derived for TVelmSlaveList_Base class");
  RegisterKDBClass<TVelmSlaveList_Base, TVelmSlaveList>();
  EXPECT_EQ(missing(&TVelmMaster_Base::CheckFactory), "");

  // A second family of classes, checked on its own, shows the same order of owner, item and list.
  RegisterKDBClass<TITSPConfig_Base, TITSPConfig>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "No registered derived for TITSP_Base class");
  RegisterKDBClass<TITSP_Base, TITSP>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "No registered derived for TITSPList_Base class");
  RegisterKDBClass<TITSPList_Base, TITSPList>();
  EXPECT_EQ(missing(&TITSPConfig_Base::CheckFactory), "");
}

}  // namespace
