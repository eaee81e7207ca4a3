// The call-routing objects against velmsim (127.0.150.1): routes and their texts and usage
// tests, dial plans edited in a transaction and read back, their validation, the reloads that
// change notifications ask for, and the slave nodes completed on copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../configdb/ConfigTransactions.h"
#include "../../uilib/AdminLoginSupport.h"
#include "CallRouting.h"
#include "CallRoutingSites.h"
#include "ConfigurationModules.h"
#include "GlobalCircuits.h"
#include "GlobalVelmSlaves.h"
#include "IPC_DBDataKind.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"

using namespace KDB_CallRouting;

namespace {

constexpr const char* kPassword = "Routing-Objects-Pw1";
constexpr std::int32_t kProvider = 1;  // the seeded ITSP ("Telephone provider", external)

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  // Static, as it is called for the base class argument before the object is built.
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = 0x7F000000u | (150u << 8) | 1u;
    o.admin_password = kPassword;
    return o;
  }
};

// Filled by the notifier from SetUpTestSuite and never emptied by itself. A test that compares it
// clears it first, after its own preparations, so that earlier reloads do not count.
std::vector<std::uint32_t>& Posted() {
  static std::vector<std::uint32_t> posted;
  return posted;
}

// The tests share one simulator, so a plan, slave list or voice group stored by one is there for
// the next. Tests that only need a plan to work on take a clone and never send it.
class CallRoutingObjectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_ = new System;
    conn_ = new Admin_Connection(sys_->address(), kPassword);
    SetKDBNotifier([](std::uint32_t m) { Posted().push_back(m); });
    // Registration comes before AddVoiceGroups, which already uses the circuits module and creates
    // objects through its factories.
    RegisterConfigurationModules();
    AddVoiceGroups();
  }
  static void TearDownTestSuite() {
    SetKDBNotifier(nullptr);
    delete conn_;
    delete sys_;
  }
  // Takes one edited copy through the full cycle: queue, commit, reload. The caller keeps
  // ownership and can compare the copy with the live object afterwards. A failed ASSERT returns
  // only from here, so callers check the live state themselves.
  static void Send(TKDBObject* copy) {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    CallRoutingModule().QueueForUpdate(tx, {copy});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
  }
  // PCM group 1 leads to the public network both ways, PCM group 2 is an incoming tie line.
  static void AddVoiceGroups() {
    // Stores the two groups that the route texts and the IsExternal test rely on. Changing their
    // names, facility or direction changes the expected results there: group 1 is "Trunk A" and
    // external, group 2 is "Tie B", not external and valid only as a source.
    auto& circuits = KDB_Circuits::CircuitsModule();
    std::unique_ptr<KDB_Circuits::TPCMConfiguration> pcm(circuits.Clone_PCM());
    for (int n : {1, 2}) {
      auto* g = KDB_Circuits::PCMVoiceGroupRec::CreateInstance(pcm.get());
      g->groupNo = n;
      g->name = n == 1 ? "Trunk A" : "Tie B";
      g->facility = n == 1 ? KDB_Circuits::TrunkFacilityEnum::PSTN : KDB_Circuits::TrunkFacilityEnum::TIE_LINE;
      g->direction = n == 1 ? KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL : KDB_Circuits::PSTNDirectionEnum::INBOUND;
      pcm->voiceGroups->Add(g);
      // A route may name a voice group only while an enabled circuit of it is present.
      auto* circuit = new KDB_Circuits::TPCMCircuit(pcm.get());
      // One circuit per group, with the same number for both: circuit 1 carries group 1 and
      // circuit 2 carries group 2.
      circuit->pcmNo = n;
      circuit->voiceGroupNo = n;
      circuit->isEnabled = true;
      circuit->present = true;
      pcm->Base_pcms->Add(circuit);
    }
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    circuits.QueueForUpdate(tx, {pcm.get()});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
    // Looks at the reloaded configuration, not the copy, so a group that was not stored shows up
    // here and not as an odd route text later.
    ASSERT_EQ(circuits.PCM()->voiceGroups->Count(), 2);
  }
  static System* sys_;
  static Admin_Connection* conn_;
};
System* CallRoutingObjectsTest::sys_ = nullptr;
Admin_Connection* CallRoutingObjectsTest::conn_ = nullptr;

// Makes a route without an owner and lets the caller's lambda fill it. The parameter is a plain
// function pointer, so the lambda cannot capture; constants such as kProvider still work in it.
// KDBCast goes from the factory's base type to TRoute.
std::unique_ptr<TRoute> route(void (*set)(TRoute&)) {
  std::unique_ptr<TRoute> r(KDBCast<TRoute>(TRoute_Base::CreateInstance(nullptr)));
  set(*r);
  return r;
}

// A new entry of the plan with a pattern, a source and destination routes of the given kinds.
TDialPlanEntry* add_entry(TDialPlan& plan, const QString& pattern, TRouteType source,
                          std::initializer_list<TRouteType> destinations, const QString& transform = "~") {
  // The plan has already taken the entry and given it a default name, so the returned pointer is
  // only borrowed and must not be used after the plan's list is cleared.
  TDialPlanEntry* e = plan.AddEntry();
  e->SetPattern(pattern);
  e->Source()->Set_type(source);
  for (TRouteType t : destinations) {
    // AddRoute refuses a fifth route with an exception, so the destinations given here can be four
    // at most.
    TDialPlanRoute* r = e->AddRoute();
    r->route()->Set_type(t);
    r->transform = transform;
  }
  return e;
}

// Only reads the errors gathered so far. CheckErrors has to run on the object before it, otherwise
// the result says nothing about the latest edit.
std::vector<std::string> errors_of(const TErrorProneObject& o) {
  qtvcl::StringList lines;
  o.GetErrors(lines);
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i).toStdString());
  return out;
}

}  // namespace

// ---- routes ----------------------------------------------------------------------------------

TEST_F(CallRoutingObjectsTest, RoutesAreOfTheRegisteredClassAndStartUnknown) {
  ASSERT_TRUE(conn_->ok());
  TDialPlan* plan = CallRoutingModule().dial_plan();
  ASSERT_GT(plan->Plans()->Count(), 0);
  EXPECT_NE(dynamic_cast<TRoute*>(plan->Plans()->GetItem(0)->Base_source), nullptr);
  // A route whose setter does nothing shows the starting type.
  EXPECT_EQ(route([](TRoute&) {})->Get_type(), TRouteType::rtUnknown);
  // A new entry is enabled but has no destinations, so callers add routes before they index them.
  std::unique_ptr<TDialPlanEntry_Base> fresh(TDialPlanEntry_Base::CreateInstance(nullptr));
  EXPECT_TRUE(fresh->enabled);
  EXPECT_EQ(fresh->Base_routes->Count(), 0);
}

TEST_F(CallRoutingObjectsTest, DisplayTexts) {
  // The two flags are passed on to AsString in this order. For an internal route they give three
  // texts: "Extensions" as a destination, "This Velm DIDs" for the outside view and "This Velm" as
  // a source. Group 2, an incoming one, has its name as a source but is invalid as a destination.
  struct Case {
    const char* name;
    void (*set)(TRoute&);
    bool forSource, forExternal;
    const char* text;
  } cases[] = {
      {"internal destination", [](TRoute& r) { r.Set_type(TRouteType::rtInternal); }, false, false, "Extensions"},
      {"internal, outside view", [](TRoute& r) { r.Set_type(TRouteType::rtInternal); }, false, true, "This Velm DIDs"},
      {"internal source", [](TRoute& r) { r.Set_type(TRouteType::rtInternal); }, true, false, "This Velm"},
      {"provider of kind ITSP", [](TRoute& r) { r.Setsip_server_id(kProvider); }, false, false, "ITSP : Telephone provider"},
      {"unknown provider", [](TRoute& r) { r.Setsip_server_id(77); }, false, false, "SIP Server : <invalid id>"},
      {"PCM group", [](TRoute& r) { r.Setpcm_grp(1); }, false, false, "PCM Voice Group : Trunk A"},
      {"missing PCM group", [](TRoute& r) { r.Setpcm_grp(9); }, false, false, "PCM Voice Group : <invalid group>"},
      {"incoming group as a source", [](TRoute& r) { r.Setpcm_grp(2); }, true, false, "PCM Voice Group : Tie B"},
      {"incoming group as a target", [](TRoute& r) { r.Setpcm_grp(2); }, false, false, "PCM Voice Group : <invalid group>"},
      {"location", [](TRoute& r) { r.Setlocation_id({0, 1}); }, true, false, "Location : Head office"},
      {"missing location", [](TRoute& r) { r.Setlocation_id({0, 99}); }, true, false, "Location : <invalid id>"},
      {"by name", [](TRoute& r) {
         // The name lives in an object of its own, made with the route as its owner and then
         // attached with Setby_name. Once attached, it decides the text.
         auto* n = TRouteByName::CreateInstance(&r);
         n->name = "Reception";
         r.Setby_name(n);
       }, false, false, "Go To : Reception"},
      {"park server", [](TRoute& r) { r.Set_type(TRouteType::rtParkServer); }, false, false, "Park Server"},
      {"missing service", [](TRoute& r) { r.Setsys_service_id({0, 5}); }, false, false, " : <invalid>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is turned into a std::string so that the comparison with the literal is by content,
    // and a mismatch prints readably.
    EXPECT_EQ(route(c.set)->AsString(c.forSource, c.forExternal).toStdString(), c.text);
  }
}

TEST_F(CallRoutingObjectsTest, InvalidRoutesRaiseWhenAsked) {
  // The third argument of AsString turns an invalid route into an exception. Its message is not
  // always the display text: the provider keeps "SIP Server : " in front, while the PCM group is
  // reduced to "<invalid group>" and the service reads "<invalid AA>" instead of " : <invalid>".
  struct Case {
    void (*set)(TRoute&);
    const char* text;
  } cases[] = {
      {[](TRoute& r) { r.Setsip_server_id(77); }, "SIP Server : <invalid id>"},
      {[](TRoute& r) { r.Setpcm_grp(9); }, "<invalid group>"},
      {[](TRoute& r) { r.Setsys_service_id({0, 5}); }, "<invalid AA>"},
      {[](TRoute& r) { r.Setvelm_id(3); }, "Velm Node : <invalid id>"},
  };
  for (const Case& c : cases) {
    // Caught by hand because the message is compared too, which EXPECT_THROW alone does not do.
    try {
      route(c.set)->AsString(false, false, true);
      ADD_FAILURE() << c.text << ": not raised";
    } catch (const EInvalidRoute& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // The same flag leaves a valid route alone, so asking for exceptions is harmless when the target
  // exists.
  EXPECT_NO_THROW(route([](TRoute& r) { r.Setsip_server_id(kProvider); })->AsString(false, false, true));
}

// The program's lists as the routes see them: one auto attendant (id 5) and one user (id 4).
struct FakeListPeers : TCallRoutingPeers {
  // Only dbID is compared. Other ids give nullopt, which stands for "not found" and leaves the
  // caller with its fallback text.
  std::optional<TSystemServiceRef> SystemService(const ::DB_ID& id) const override {
    if (id.dbID == 5) return TSystemServiceRef{true, "Day menu"};
    return std::nullopt;
  }
  std::optional<TUserPhones> UserPhones(const ::DB_ID& id) const override {
    // The first number is blank and the second is set, so one user covers both outcomes in
    // PatternsAndAliases: the home phone reads "Not defined" and the mobile phone shows its
    // number.
    if (id.dbID == 4) return TUserPhones{"", "+49 170 1"};
    return std::nullopt;
  }
};
// Installs the lookup for the length of a scope. The destructor takes the pointer back before the
// peers member is destroyed, even if the test leaves early, so no later test sees a dangling
// lookup.
struct InstalledPeers {
  FakeListPeers peers;
  InstalledPeers() { SetCallRoutingPeers(&peers); }
  ~InstalledPeers() { SetCallRoutingPeers(nullptr); }
};

TEST_F(CallRoutingObjectsTest, SystemServicesComeFromTheInstalledLookup) {
  InstalledPeers installed;
  // The same route without the lookup gives " : <invalid>" in DisplayTexts, so the name can only
  // come from the installed peers.
  EXPECT_EQ(route([](TRoute& r) { r.Setsys_service_id({0, 5}); })->AsString(false).toStdString(), "AA : Day menu");
}

TEST_F(CallRoutingObjectsTest, VoiceGroupUsage) {
  // The last argument of IsVoiceGroupInUse is the slave, with -1 for a group of the system itself.
  // Kind, number and slave must all agree: PCM group 3 here is not group 3 of slave 2, nor BRI
  // group 3.
  auto pcm3 = route([](TRoute& r) { r.Setpcm_grp(3); });
  EXPECT_TRUE(pcm3->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, -1));
  EXPECT_FALSE(pcm3->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, 2));
  EXPECT_FALSE(pcm3->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, 3, -1));
  auto slave = route([](TRoute& r) {
    auto* g = TSlaveGroup::CreateInstance(&r);
    // The route holds a slave group object, and _type says which kind of group it is. PSTNType and
    // PSTNGroup look through to it and report PCM and 3.
    g->_type = TRouteType::rtVoiceGroupPCM;
    g->grp_id = 3;
    g->slave_id = 2;
    r.Setgrp(g);
  });
  EXPECT_TRUE(slave->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, 2));
  EXPECT_FALSE(slave->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, -1));
  EXPECT_EQ(slave->PSTNType(), TRouteType::rtVoiceGroupPCM);
  EXPECT_EQ(slave->PSTNGroup(), 3);
  // A provider has no voice group number, which is reported as -1.
  EXPECT_EQ(route([](TRoute& r) { r.Setsip_server_id(kProvider); })->PSTNGroup(), -1);

  // The outside dial plan's default destination.
  std::unique_ptr<TOutsideDialPlan> outside(CallRoutingModule().Clone_outside());
  // The pointer leads into the clone, so changes made through it are seen by the checks on
  // outside. Nothing is sent, and the live plan stays as it was.
  TRoute* sink = outside->def_routing()->default_sink();
  sink->Setbri_grp(3);
  EXPECT_TRUE(outside->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, 3));
  EXPECT_FALSE(outside->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3));
  // The outside plan takes BRI and PCM here but raises for FXO instead of answering false, so
  // callers must not pass that kind.
  EXPECT_THROW(outside->IsVoiceGroupInUse(TRouteType::rtVoiceGroupFXO, 3), EKDBAssertion);
  EXPECT_FALSE(outside->IsITSPInUse(kProvider));
  // Replaces the BRI destination with the provider on the same route object.
  sink->Setsip_server_id(kProvider);
  EXPECT_TRUE(outside->IsITSPInUse(kProvider));
}

TEST_F(CallRoutingObjectsTest, ExternalAndOverlappingSources) {
  auto internal = route([](TRoute& r) { r.Set_type(TRouteType::rtInternal); });
  auto park = route([](TRoute& r) { r.Set_type(TRouteType::rtParkServer); });
  // Both are PCM groups; what makes only the first external is the facility and direction stored
  // by AddVoiceGroups.
  auto trunk = route([](TRoute& r) { r.Setpcm_grp(1); });
  auto tie = route([](TRoute& r) { r.Setpcm_grp(2); });
  auto provider = route([](TRoute& r) { r.Setsip_server_id(kProvider); });
  auto fax = route([](TRoute& r) { r.Set_type(TRouteType::rtVelmFAX); });
  auto unknown = route([](TRoute&) {});
  EXPECT_TRUE(trunk->IsExternal());
  EXPECT_FALSE(tie->IsExternal());
  EXPECT_TRUE(provider->IsExternal());
  // A provider that cannot be found does not count as external. The FXO group below does, although
  // this suite has set up no such group.
  EXPECT_FALSE(route([](TRoute& r) { r.Setsip_server_id(77); })->IsExternal());
  EXPECT_TRUE(route([](TRoute& r) { r.Setfxo_grp(8); })->IsExternal());

  struct Case {
    const char* name;
    // Borrowed from the unique_ptrs above, which outlive the table.
    const TRoute *a, *b;
    bool overlapped;
  } cases[] = {
      {"internal and park server", internal.get(), park.get(), true},
      {"external and tie-line PCM groups", trunk.get(), tie.get(), false},
      {"one PCM group twice", trunk.get(), trunk.get(), true},
      {"unknown and internal", unknown.get(), internal.get(), true},
      {"fax and internal", fax.get(), internal.get(), false},
      {"internal and provider", internal.get(), provider.get(), false},
      {"park and tie line", park.get(), tie.get(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Overlap has to be symmetric, so each pair is asked in both directions. It is not the same as
    // equality: internal and park server overlap although their types differ, and an unknown
    // source overlaps an internal one.
    EXPECT_EQ(c.a->IsOverlapped(*c.b), c.overlapped);
    EXPECT_EQ(c.b->IsOverlapped(*c.a), c.overlapped);
  }
}

// ---- dial plans ------------------------------------------------------------------------------

TEST_F(CallRoutingObjectsTest, EditedDialPlanIsStoredAndReadBack) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TDialPlan> plan(m.Clone_dial_plan());
  // The number of entries is not fixed, so it is kept as the index of the entry appended next.
  // With 2 entries before, the new one is at index 2 and the count becomes 3.
  const int before = plan->Plans()->Count();
  TDialPlanEntry* e = add_entry(*plan, "7XXX", TRouteType::rtInternal, {});
  // The entry was made without destinations, so this is route 0 and the slave group below becomes
  // route 1.
  e->AddRoute()->route()->Setpcm_grp(1);
  e->DPRoute(0)->transform = "9$";
  // AddRoute runs here and its route becomes the owner of the slave group. The group is not in use
  // until Setgrp attaches it, which is why Routes(1) is addressed again below.
  auto* slave = TSlaveGroup::CreateInstance(e->AddRoute()->route());
  slave->_type = TRouteType::rtVoiceGroupBRI;
  slave->grp_id = 4;
  slave->slave_id = 2;
  e->Routes(1)->Setgrp(slave);
  e->DPRoute(1)->restricted = true;
  // A source given by name also carries a sub type, internal in this case. The name is read back
  // from the live plan below.
  auto* named = TRouteByName::CreateInstance(e->Source());
  named->sub_type = TRouteType::rtInternal;
  named->name = "Lobby";
  e->Source()->Setby_name(named);
  // Kept before sending, to compare with the list of restricted ids of the live plan.
  const std::int32_t restricted_id = e->DPRoute(1)->dp_route_id;
  EXPECT_EQ(e->DPRoute(0)->dp_route_id + 1, restricted_id);  // ids follow the plan's counter
  Posted().clear();
  Send(plan.get());
  EXPECT_EQ(Posted(), std::vector<std::uint32_t>{2236});
  TDialPlan* live = m.dial_plan();
  // An ASSERT, as the lines after it index the live plan by the position known from the copy.
  ASSERT_TRUE(live->Equals(*plan));
  ASSERT_EQ(live->Plans()->Count(), before + 1);
  TDialPlanEntry* back = live->Plans()->GetItem(before);
  // Number() is the position counted from zero.
  EXPECT_EQ(back->Number(), before);
  EXPECT_EQ(back->Source()->Getby_name()->name, "Lobby");
  EXPECT_EQ(back->Routes(1)->Getgrp()->grp_id, 4);
  EXPECT_EQ(live->RestrictedRouteIds(), std::vector<std::int32_t>{restricted_id});
  EXPECT_TRUE(back->MatchesPhone("7123"));
  EXPECT_FALSE(back->MatchesPhone("8123"));
  // The lookup by phone has to end at the new entry, so this also shows that no entry in front of
  // it takes 7001.
  EXPECT_EQ(live->GetDialPlanByPhone("7001"), live->Plans()->GetItem(before));
  EXPECT_TRUE(live->CheckByNameRouteByName("x") == false);
  // The endpoint set limits where the group is looked for. PCM group 1 is only a destination of
  // the new entry, so asking for sources finds nothing, and BRI group 4 is found when slave 2 is
  // named.
  EXPECT_TRUE(live->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 1, EndpointSet({etDestination}), -1));
  EXPECT_FALSE(live->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 1, EndpointSet({etSource}), -1));
  EXPECT_TRUE(live->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, 4, EndpointSet({etDestination}), 2));

  // An unchanged copy sends and reloads nothing.
  std::unique_ptr<TDialPlan> same(m.Clone_dial_plan());
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {same.get()});
  EXPECT_FALSE(m.Updated(var_dial_plan));
  // The transaction is closed although nothing was queued in it, so the next test can start its
  // own.
  ASSERT_EQ(config_test::commit_transaction(), 0);
}

TEST_F(CallRoutingObjectsTest, EntriesRoutesAndNames) {
  std::unique_ptr<TDialPlan> plan(CallRoutingModule().Clone_dial_plan());
  // Works on a clone that is never sent, so emptying it does not touch the live plan.
  plan->Plans()->Clear();
  EXPECT_EQ(plan->GetNextEntryName(), "New Pattern");
  // Names are compared without regard to case: "new pattern" already takes "New Pattern", so the
  // next free name gets the number 2.
  plan->AddEntry()->name = "new pattern";
  EXPECT_EQ(plan->GetNextEntryName(), "New Pattern 2");
  // AddEntry names the entry itself with the next free name, which moves the following suggestion
  // on to 3.
  plan->AddEntry();
  EXPECT_EQ(plan->Plans()->GetItem(1)->name, "New Pattern 2");
  EXPECT_EQ(plan->GetNextEntryName(), "New Pattern 3");

  TDialPlanEntry* e = plan->Plans()->GetItem(0);
  // Fills the entry to its limit of four. The next call raises and leaves the count unchanged.
  for (int i = 0; i < 4; ++i) e->AddRoute();
  try {
    e->AddRoute();
    ADD_FAILURE() << "a fifth route was taken";
  } catch (const EDialPlanListOverflow& x) {
    EXPECT_STREQ(x.what(), "The dial plan entry cannot have more than 4 routes.");
  }
  EXPECT_EQ(e->RouteCount(), 4);
  TDialPlanRoute* third = e->DPRoute(2);
  // The second argument is an offset, not a target: index 2 moved by -2 ends at 0. From there -1
  // would leave the list, so the move is ignored without an exception.
  e->RouteMove(third, -2);
  EXPECT_EQ(e->DPRoute(0), third);
  e->RouteMove(third, -1);  // no place there
  EXPECT_EQ(e->DPRoute(0), third);
  // The route id goes with the route when it is moved, so it finds the same object at its new
  // place.
  EXPECT_EQ(e->GetDPRouteByID(third->dp_route_id), third);
  // The argument is the index of the route to keep; the other three are removed.
  e->DeleteRoutesExceptOne(0);
  ASSERT_EQ(e->RouteCount(), 1);
  EXPECT_EQ(e->DPRoute(0), third);

  // An inserted entry goes to the front and pushes the others down, so e moves from 0 to 1.
  // AddEntry, in contrast, appends.
  TDialPlanEntry* park = plan->InsertEntry(TRouteType::rtParkServer);
  EXPECT_EQ(plan->Plans()->GetItem(0), park);
  EXPECT_EQ(e->Number(), 1);
  EXPECT_EQ(plan->GetFirstPlanByRoute(TRouteType::rtParkServer), park);
  EXPECT_EQ(park->SpecialName(), "Park Server");
  // Takes the entry from the front to the last of three places. The two calls after it cannot be
  // carried out and answer false, leaving the order alone.
  EXPECT_TRUE(plan->PlanEntryMove(park, 2));
  EXPECT_EQ(park->Number(), 2);
  EXPECT_FALSE(plan->PlanEntryMove(park, 2));
  EXPECT_FALSE(plan->PlanEntryMove(park, 3));
  // Not each route type has an entry of its own to insert. The exception comes without a half-made
  // entry: the count is still 3.
  EXPECT_THROW(plan->InsertEntry(TRouteType::rtSipServer), EKDBMissingMember);
  EXPECT_EQ(plan->Plans()->Count(), 3);
  // The result tells whether something was removed, so a second call answers false.
  EXPECT_TRUE(plan->RemovePlansByRoute(TRouteType::rtParkServer));
  EXPECT_EQ(plan->Plans()->Count(), 2);
  EXPECT_FALSE(plan->RemovePlansByRoute(TRouteType::rtParkServer));
}

TEST_F(CallRoutingObjectsTest, EntryValidation) {
  std::unique_ptr<TDialPlan> plan(CallRoutingModule().Clone_dial_plan());
  plan->Plans()->Clear();
  // Each edit starts from the same valid entry and errors is the complete expected list, so an
  // additional message fails the case as well.
  struct Case {
    const char* name;
    std::function<void(TDialPlanEntry&)> edit;
    std::vector<std::string> errors;
  } cases[] = {
      {"valid", [](TDialPlanEntry&) {}, {}},
      {"blank name", [](TDialPlanEntry& e) { e.name = "  "; }, {"Name of Dial plan is blank."}},
      {"empty pattern", [](TDialPlanEntry& e) { e.SetPattern(""); }, {"Pattern of Dial plan is empty."}},
      {"blocked with another", [](TDialPlanEntry& e) { e.AddRoute()->route()->Set_type(TRouteType::rtBloked); },
       {"Blocked destination can not be used in combination with any other destinations."}},
      {"duplicate routes", [](TDialPlanEntry& e) { e.AddRoute()->transform = "~"; },
       {"Duplicate routes within one pattern are not allowed."}},
      {"continue with another", [](TDialPlanEntry& e) {
         // The transformation is filled in so that the combination with another destination is the
         // only thing left to report.
         auto* r = e.AddRoute();
         r->route()->Set_type(TRouteType::rtDPContinue);
         r->transform = "~";
       }, {"Transform and Continue can not be used in combination with any other destinations."}},
      {"bad transformation", [](TDialPlanEntry& e) { e.DPRoute(0)->transform = "$"; },
       {"Error in Transformation: Unrecognized transformation symbol ($)."}},
      {"empty transformation", [](TDialPlanEntry& e) { e.DPRoute(0)->transform = " "; },
       {"Transformation of Dial plan is empty."}},
      {"blocked alone, no transformation", [](TDialPlanEntry& e) {
         // A blocked destination needs no transformation. On the internal route of the case
         // before, a blank one is an error.
         e.DPRoute(0)->route()->Set_type(TRouteType::rtBloked);
         e.DPRoute(0)->transform.clear();
       }, {}},
      {"pattern starting with #", [](TDialPlanEntry& e) { e.SetPattern("#((("); }, {}},
      {"unknown provider", [](TDialPlanEntry& e) { e.Routes(0)->Setsip_server_id(77); }, {"Invalid destination route"}},
      {"missing PCM group", [](TDialPlanEntry& e) { e.Routes(0)->Setpcm_grp(9); }, {"Invalid destination route"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the entry of the previous case would stay in the plan, and its equal pattern
    // and source would add a conflict message.
    plan->Plans()->Clear();
    TDialPlanEntry* e = add_entry(*plan, "6XXX", TRouteType::rtInternal, {TRouteType::rtInternal});
    c.edit(*e);
    // Collects the errors that errors_of then reads.
    e->CheckErrors(nullptr);
    EXPECT_EQ(errors_of(*e), c.errors);
  }
}

TEST_F(CallRoutingObjectsTest, HiddenEntriesAreWarnedAbout) {
  std::unique_ptr<TDialPlan> plan(CallRoutingModule().Clone_dial_plan());
  plan->Plans()->Clear();
  // Position decides who hides whom: the earlier entry wins, and the message goes to the later
  // one. The first entry therefore stays without errors although both patterns are equal.
  TDialPlanEntry* first = add_entry(*plan, "5XXX", TRouteType::rtInternal, {TRouteType::rtInternal});
  first->name = "Staff";
  TDialPlanEntry* second = add_entry(*plan, "5XXX", TRouteType::rtInternal, {TRouteType::rtInternal});
  second->name = "Staff copy";
  TDialPlanEntry* other = add_entry(*plan, "5XXX", TRouteType::rtVelmFAX, {TRouteType::rtInternal});
  other->name = "Fax";
  plan->CheckErrors(nullptr);
  EXPECT_TRUE(errors_of(*first).empty());
  EXPECT_EQ(errors_of(*second),
            std::vector<std::string>{"The dial plan \"Staff copy\" is completely hidden by the dial plan \"Staff\".."});
  EXPECT_TRUE(errors_of(*other).empty());  // a fax source overlaps no other source
  // Differs from "Staff" only in case, which is enough to count as a duplicate.
  second->name = "staff";
  second->CheckErrors(nullptr);
  // A duplicate name is only a warning: the conflicts are still looked for.
  EXPECT_EQ(errors_of(*second), (std::vector<std::string>{
                                    "The dial plan \"staff\" is completely hidden by the dial plan \"Staff\"..",
                                    "Duplicate Dial plan name."}));
  // The compared forms follow the pattern text, however it was changed.
  second->name = "Staff copy";
  // Written to the field directly, not through SetPattern. 51XX lies wholly within 5XXX, so the
  // entry is still completely hidden.
  second->pattern = "51XX";
  second->CheckErrors(nullptr);
  EXPECT_EQ(errors_of(*second),
            std::vector<std::string>{"The dial plan \"Staff copy\" is completely hidden by the dial plan \"Staff\".."});
  // The leading digits 5 and 6 exclude each other, so no conflict is left.
  second->SetPattern("6XXX");
  second->CheckErrors(nullptr);
  EXPECT_TRUE(errors_of(*second).empty());
  // Now the earlier pattern covers only a part of this one, which changes the message from
  // "completely hidden" to "overlapped".
  second->SetPattern("5X[0-4]X@");
  first->pattern = "5[00-49]XX";
  second->CheckErrors(nullptr);
  EXPECT_EQ(errors_of(*second),
            std::vector<std::string>{"The dial plan \"Staff copy\" is overlapped by the dial plan \"Staff\".."});
}

TEST_F(CallRoutingObjectsTest, EntriesHiddenByTheSystemsServersNameTheServer) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TDialPlan> special(m.Clone_special_dial_plan());
  special->Plans()->Clear();
  // The inserted entry already has a destination, so DPRoute(0) can be used without AddRoute.
  TDialPlanEntry* park = special->InsertEntry(TRouteType::rtParkServer);
  park->SetPattern("70X");
  park->Source()->Set_type(TRouteType::rtInternal);
  park->DPRoute(0)->transform = "~";
  // The special plan has to be live first: the check of the ordinary plan below compares with the
  // module's special plan, not with the local copy.
  Send(special.get());
  ASSERT_EQ(m.special_dial_plan()->Plans()->Count(), 1);

  std::unique_ptr<TDialPlan> plan(m.Clone_dial_plan());
  plan->Plans()->Clear();
  // The same pattern and source as the park entry, but in the other plan. The conflict names the
  // extensions and the server instead of a dial plan.
  TDialPlanEntry* e = add_entry(*plan, "70X", TRouteType::rtInternal, {TRouteType::rtInternal});
  e->name = "Parking";
  plan->CheckErrors(nullptr);
  EXPECT_EQ(errors_of(*e), std::vector<std::string>{
                               "The dial plan \"Parking\" is completely hidden by extensions 70X assigned to \"Park Server\"."});

  // The special plan's own copy is not compared with the plan it was copied from.
  std::unique_ptr<TDialPlan> again(m.Clone_special_dial_plan());
  // The clone still knows that it comes from the special plan, which the check relies on to leave
  // out its original.
  EXPECT_TRUE(again->IsSpecial());
  again->CheckErrors(nullptr);
  EXPECT_TRUE(errors_of(*again).empty());
}

TEST_F(CallRoutingObjectsTest, PatternsAndAliases) {
  // A pattern starting with # is not parsed, so neither the open bracket nor "$", refused as a
  // transformation in EntryValidation, is reported. The result is 0 and the message keeps its old
  // text.
  QString message = "kept";
  EXPECT_EQ(CheckPlanPatternTransform("#anything(", "$", message), 0);
  EXPECT_EQ(message, "kept");
  // Two equal patterns give 3 and two that cannot match the same number give 0.
  EXPECT_EQ(CheckPatternPair("5XXX", "5XXX"), 3);
  EXPECT_EQ(CheckPatternPair("5XXX", "6XXX"), 0);
  EXPECT_EQ(ExtractPageServerExtension("8100"), "81");
  // An extension too short to hold the server's part gives an empty string, not an error.
  EXPECT_EQ(ExtractPageServerExtension("8"), "");
  EXPECT_FALSE(BoundMetaDeviceID().isEmpty());
  // A meta device id has an alias, while an ordinary number gives 0.
  EXPECT_EQ(FindAlias(BoundMetaDeviceID()), 31);
  EXPECT_EQ(FindAlias("1234"), 0);

  std::vector<TMetaDevice> devices;
  GetMetaDevices(devices);
  // Must hold before devices[1] is read.
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[1].Name, "Home phone");
  InstalledPeers installed;
  // User 9 is unknown to the installed peers, so the names stay plain. This comes before user 4
  // because the names are changed in place in the same vector.
  SetMetaDevicesDetailedNames(devices, {0, 9});
  EXPECT_EQ(MetaDeviceName(devices, HomeMetaDeviceID()), "Home phone");
  SetMetaDevicesDetailedNames(devices, {0, 4});
  EXPECT_EQ(MetaDeviceName(devices, HomeMetaDeviceID()), "Home phone (Not defined)");
  EXPECT_EQ(MetaDeviceName(devices, CellMetaDeviceID()), "Mobile phone (+49 170 1)");
  EXPECT_EQ(MetaDeviceName(devices, BoundMetaDeviceID()), "Bound phone");
  EXPECT_EQ(MetaDeviceName(devices, "nothing"), "");
}

// ---- the module --------------------------------------------------------------------------------

TEST_F(CallRoutingObjectsTest, ChangeNotificationsReloadWhatTheyName) {
  TCallRoutingModule& m = CallRoutingModule();
  Posted().clear();
  // Accounting is reloaded without a message, so the list is still empty and needs no clearing
  // before the next call.
  CallRoutingExternalChange({dbdk_Accounting});
  EXPECT_TRUE(Posted().empty());
  // Locations are named first, but the dial plan is announced first: the order is that of the
  // variables.
  CallRoutingExternalChange({dbdk_Locations, dbdk_Dial_Plan});
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2236, 2255}));
  // The global accessors give the module's own current objects, not copies, also after a reload.
  EXPECT_EQ(GlobalDialPlan(), m.dial_plan());
  EXPECT_EQ(GlobalLocations(), m.locations());
}

TEST_F(CallRoutingObjectsTest, BranchApplianceDevices) {
  std::unique_ptr<TVelmWrenDialPlan> dp(CallRoutingModule().Clone_velmwren_dp());
  TVelmWrenSurviveDevices* d = dp->survive()->devices();
  // Add is overloaded: a number goes to the fxs list and a DB_ID to residents. The two lists are
  // counted separately.
  TVelmWrenFXSReference* two = d->Add(2);
  d->Add(3);
  d->Add(::DB_ID{0, 12});
  EXPECT_EQ(d->GetFXSRefByFXSNum(2), two);
  EXPECT_EQ(d->GetFXSRefByFXSNum(9), nullptr);
  // Removes the reference from the list; two is not used after this.
  d->Delete(two);
  EXPECT_EQ(d->GetFXSRefByFXSNum(2), nullptr);
  EXPECT_EQ(d->fxs->Count(), 1);
  // One FXS entry is left after the deletion, so 31 more make 32, the limit. The next Add raises
  // and the count stays at 32.
  for (int i = 0; i < 31; ++i) d->Add(100 + i);
  EXPECT_THROW(d->Add(999), EKDBArrayOverflow);
  EXPECT_EQ(d->fxs->Count(), 32);
  Send(dp.get());
  // The resident was stored apart from the full fxs list and is read back from the live object.
  EXPECT_EQ(CallRoutingModule().velmwren_dp()->survive()->devices()->residents->Count(), 1);
}

TEST_F(CallRoutingObjectsTest, SlaveNodesFollowTheSlaveSystems) {
  // Three slave systems and one stored node.
  auto& slaves = KDB_VelmSlaves::VelmSlavesModule();
  std::unique_ptr<KDB_VelmSlaves::TVelmMaster> master(slaves.Clone_master());
  // Starts from an empty list so that exactly three slaves exist, whatever was stored before.
  master->slaves()->Clear();
  for (int i = 1; i <= 3; ++i) {
    auto* s = KDB_VelmSlaves::TVelmSlave_Base::CreateInstance(master.get());
    s->slave_id = i;
    s->name = QStringLiteral("Branch %1").arg(i);
    master->slaves()->Add(s);
  }
  {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    slaves.QueueForUpdate(tx, {master.get()});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
  }
  TCallRoutingModule& m = CallRoutingModule();
  // Storing slaves does not create nodes by itself. This needs that no earlier test has cloned
  // slave_cr, as cloning is what adds them.
  ASSERT_EQ(m.slave_cr()->nodes()->Count(), 0);

  // Taking a copy completes the nodes and stores them at once.
  std::unique_ptr<TSlavesCallRouting> copy(m.Clone_slave_cr());
  EXPECT_EQ(copy->nodes()->Count(), 3);
  // The live object has grown too, although the test has queued nothing: for this variable, taking
  // a clone also writes.
  EXPECT_EQ(m.slave_cr()->nodes()->Count(), 3);
  EXPECT_TRUE(m.slave_cr()->Equals(*copy));

  // With one slave left, the nodes stay and nothing is stored.
  master.reset(slaves.Clone_master());
  while (master->slaves()->Count() > 1) master->slaves()->Delete(1);
  {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    slaves.QueueForUpdate(tx, {master.get()});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
  }
  std::unique_ptr<TSlavesCallRouting> again(m.Clone_slave_cr());
  // Three nodes against one slave: cloning only adds missing nodes and does not remove those whose
  // slave is gone.
  EXPECT_EQ(again->nodes()->Count(), 3);
  EXPECT_TRUE(m.slave_cr()->Equals(*again));
}

// A route to a voice group of a slave system names the slave as the slaves' adapters do: its
// name and its location's name; an id that is no slave leaves the name empty.
TEST_F(CallRoutingObjectsTest, SlaveGroupRouteNamesTheSlaveWithItsLocation) {
  auto& slaves = KDB_VelmSlaves::VelmSlavesModule();
  std::unique_ptr<KDB_VelmSlaves::TVelmMaster> master(slaves.Clone_master());
  // Drops the slaves left by the previous test, so that 7 exists and 8 does not.
  master->slaves()->Clear();
  auto* s = KDB_VelmSlaves::TVelmSlave_Base::CreateInstance(master.get());
  s->slave_id = 7;
  s->name = QStringLiteral("Branch 7");
  s->location_id = 1;  // the seeded "Head office"
  master->slaves()->Add(s);
  {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    slaves.QueueForUpdate(tx, {master.get()});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
  }
  // Does not use route(), whose setter cannot capture the slave id that varies here.
  auto slaveGroup = [](std::int32_t slave) {
    std::unique_ptr<TRoute> r(KDBCast<TRoute>(TRoute_Base::CreateInstance(nullptr)));
    auto* g = TSlaveGroup::CreateInstance(r.get());
    g->_type = TRouteType::rtVoiceGroupBRI;
    g->grp_id = 4;
    g->slave_id = slave;
    r->Setgrp(g);
    return r;
  };
  // The slave is found and named with its location, but its group 4 is not, so the text ends in
  // "<invalid group>". For slave 8 the name between the colons is empty.
  EXPECT_EQ(slaveGroup(7)->AsString(false).toStdString(), "BRI Voice Group : Branch 7 - Head office : <invalid group>");
  EXPECT_EQ(slaveGroup(8)->AsString(false).toStdString(), "BRI Voice Group :  : <invalid group>");
  try {
    slaveGroup(7)->AsString(false, false, true);
    ADD_FAILURE() << "not raised";
  } catch (const EInvalidRoute& e) {
    // The exception carries only the part about the group, as for a missing PCM group of the
    // system itself.
    EXPECT_STREQ(e.what(), "<invalid group>");
  }
}
