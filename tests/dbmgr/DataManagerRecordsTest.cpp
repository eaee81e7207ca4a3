// The data manager's other records through the exports against velmsim: speed dials, agents,
// paging, call-recording profiles, code lists and templates, outbound managers, scripts and
// their descriptions, custom fields, the lists set as a whole, voice-mail settings, text dial
// plans, the system-wide switches, user resets and device passwords. Each group: add, change,
// list, delete and the refusals with their texts, leaving the store as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "DMTestSupport.h"
#include "IPC_AdminUI.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"

using namespace dm_test;

namespace {

// The tests talk to the simulator from two sides: as a client through the DMC_ exports, and
// directly through the inherited sim, which some of them use to inject a fault, to read the store
// or to change it as someone else would.
class Records : public Connected {
 protected:
  Records() : Connected(1, 146) {}
};

using Report = std::pair<int, std::string>;
using Reports_ = std::vector<Report>;
// A refusal is compared as an exact pair of report type and text, so a reworded message fails the
// tests. These three texts are shared by several record kinds; a text that belongs to one kind is
// written out at its own case.
const Report kDuplicate{dxLogical, "Unique ID is in use"};
const Report kNotFound{dxLogical, "Item not found"};
const Report kNoName{dxLogical, "Internal error (mandatory field is missing)"};

// Text fields of these records are plain C strings that may be null, and building a std::string
// from a null pointer is undefined, so a null is read as the empty string.
std::string s(const char* t) { return t ? t : ""; }

// ---- speed dials -------------------------------------------------------------------------------

using SpeedDialInfoRec = Rec<SpeedDialInfo, SpeedDialInfo_Construct, SpeedDialInfo_Free>;
using SpeedDialRec = Rec<SpeedDial, SpeedDial_Construct, SpeedDial_Free>;
using SpeedDialListRec = Rec<SpeedDialList, SpeedDialList_Construct, SpeedDialList_Free>;

// Returns whatever the export left in id. It starts at -1, so an add that writes no id cannot pass
// the callers' check for an id above 0.
std::int32_t add_speed_dial(int no, const std::string& name, const std::string& phone) {
  SpeedDialInfoRec i;
  i->No = no;
  set_text(i->Name, name);
  set_text(i->Phone, phone);
  DB_ID id = id_of(-1);
  DMC_AddSpeedDial(&id, i.get());
  return id.dbID;
}

// Each entry is flattened to "number:name:phone" in the order the export lists it, for example
// "1:Desk:100". One comparison of the vector then checks count, order and content together. The
// texts are copied, because the list record is freed on return.
std::vector<std::string> speed_dials() {
  SpeedDialListRec l;
  DMC_GetSpeedDialList(l.get());
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < l->List.len; ++i)
    out.push_back(std::to_string(l->List.val[i].No) + ":" + s(l->List.val[i].Name) + ":" +
                  s(l->List.val[i].Phone));
  return out;
}

}  // namespace

TEST_F(Records, SpeedDialsAreAddedChangedListedAndDeleted) {
  const std::int32_t a = add_speed_dial(1, "Desk", "100");
  const std::int32_t b = add_speed_dial(2, "Front", "0123");
  ASSERT_GT(a, 0);
  // New ids must grow. The last line of this test leans on that again: after the first entry is
  // deleted, a new one still has to get an id above b, so a freed id is not handed out a second
  // time.
  ASSERT_GT(b, a);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(speed_dials(), (std::vector<std::string>{"1:Desk:100", "2:Front:0123"}));

  // The change is done by reading the whole record, altering one field and sending the record
  // back. The set export finds the entry by the ID inside the record, so the record must carry the
  // ID it was read with.
  SpeedDialRec one;
  DB_ID id = id_of(a);
  DMC_GetSpeedDial(one.get(), &id);
  // The unary plus turns the field into a temporary value, so the assertion does not bind a
  // reference to a member of a packed record. The same plus stands before many fields below for
  // this reason.
  EXPECT_EQ(+one->ID.dbID, a);
  EXPECT_STREQ(one->Phone, "100");
  set_text(one->Phone, "101");
  DMC_SetSpeedDial(one.get());
  EXPECT_TRUE(Reports::take().empty());

  // The calls are stored as lambdas and run one at a time in the loop below, so each refusal can
  // be checked against both its own report and the list as it stands right after it.
  struct Case {
    const char* what;
    std::function<void()> call;
    Report report;
  } cases[] = {
      {"a number taken", [] { add_speed_dial(2, "Other", "9"); }, kDuplicate},
      {"a change onto a taken number",
       [&] {
         // Reads the first entry and changes nothing but its number, to the 2 that "Front" holds,
         // so the refusal can only come from the number. The captured id still names the first
         // entry, because the delete comes after the loop.
         SpeedDialRec c;
         DMC_GetSpeedDial(c.get(), &id);
         c->No = 2;
         DMC_SetSpeedDial(c.get());
       },
       kDuplicate},
      {"a change of a missing one",
       [] {
         SpeedDialRec c;
         c->ID = id_of(999);
         DMC_SetSpeedDial(c.get());
       },
       kNotFound},
      {"a delete of a missing one",
       [] {
         DB_ID none = id_of(999);
         DMC_DeleteSpeedDial(&none);
       },
       kNotFound},
  };
  for (auto& c : cases) {
    c.call();
    // Taking the reports also empties the collection, so the comparison demands exactly one report
    // from this call and leaves nothing behind for the next case.
    EXPECT_EQ(Reports::take(), Reports_{c.report}) << c.what;
    EXPECT_EQ(speed_dials(), (std::vector<std::string>{"1:Desk:101", "2:Front:0123"})) << c.what;
  }

  DMC_DeleteSpeedDial(&id);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(speed_dials(), (std::vector<std::string>{"2:Front:0123"}));
  EXPECT_GT(add_speed_dial(1, "Desk again", "100"), b);
}

// The store starts with one profile, "Administrators", under id 1. The test counts on that id for
// the refusals about the default profile and on the name for the duplicate.
TEST_F(Records, AdminProfilesKeepTheirNamesAndTheDefaultAndUsedOnesStay) {
  using Info = Rec<IPC_DBMgr::AdminProfileInfo, IPC_DBMgr::AdminProfileInfo_Construct, IPC_DBMgr::AdminProfileInfo_Free>;
  using Profile_ = Rec<IPC_DBMgr::AdminProfile, IPC_DBMgr::AdminProfile_Construct, IPC_DBMgr::AdminProfile_Free>;
  using List = Rec<IPC_DBMgr::AdminProfileList, IPC_DBMgr::AdminProfileList_Construct, IPC_DBMgr::AdminProfileList_Free>;
  auto add = [](const std::string& name, int right, int access) {
    Info i;
    set_text(i->ProfileName, name);
    // The right doubles as the index into the profile's fixed array, so slot and RightId must
    // agree. For "Operators", add(name, 3, 2) fills slot 3 with right 3 and access type 2 and
    // leaves the other slots as constructed.
    i->List[right].RightId = static_cast<IPC_DBMgr::AdminRightType>(right);
    i->List[right].AccessType = static_cast<IPC_DBMgr::AdminAccessType>(access);
    DB_ID id = id_of(-1);
    DMC_AdminAddAdminProfile(&id, i.get());
    return id.dbID;
  };
  auto names = [] {
    List l;
    DMC_AdminGetAdminProfileList(l.get());
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < l->List.len; ++i) out.push_back(s(l->List.val[i].info.ProfileName));
    return out;
  };
  const std::int32_t ops = add("Operators", 3, 2);
  ASSERT_GT(ops, 1);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"Administrators", "Operators"}));
  {
    List l;
    DMC_AdminGetAdminProfileList(l.get());
    // Slot 3 has to come back with the 2 that was stored and its neighbour 4 with 0. Together they
    // show that the rights keep their positions and that a slot nobody filled stays at 0.
    EXPECT_EQ(+l->List.val[1].info.List[3].AccessType, 2);
    EXPECT_EQ(+l->List.val[1].info.List[4].AccessType, 0);
  }
  // This record is built fresh instead of being read first, so apart from the id and the new name
  // it carries the constructor's values. The checks that follow look at the names alone.
  Profile_ p;
  p->ProfileID = id_of(ops);
  set_text(p->info.ProfileName, "Night operators");
  DMC_AdminUpdateAdminProfile(p.get());
  EXPECT_TRUE(Reports::take().empty());

  struct Case {
    const char* what;
    std::function<void()> call;
    Report report;
  } cases[] = {
      {"a taken name", [&] { add("Administrators", 0, 1); }, kDuplicate},
      {"no name", [&] { add("", 0, 1); }, kNoName},
      {"a rename of the default", [] {
         Profile_ d;
         // Id 1 is the default profile. The new name "Root" is free, so the refusal is about the
         // profile itself and not about a name conflict.
         d->ProfileID = id_of(1);
         set_text(d->info.ProfileName, "Root");
         DMC_AdminUpdateAdminProfile(d.get());
       }, {dxLogical, "Default profile can not be renamed"}},
      {"a delete of the default", [] {
         DB_ID d = id_of(1);
         DMC_AdminDeleteAdminProfile(&d);
       }, {dxLogical, "Default profile can not be deleted"}},
      {"a delete of a missing one", [] {
         DB_ID d = id_of(999);
         DMC_AdminDeleteAdminProfile(&d);
       }, kNotFound},
  };
  for (auto& c : cases) {
    c.call();
    EXPECT_EQ(Reports::take(), Reports_{c.report}) << c.what;
    // The renamed profile is still second in the list: a rename keeps the record's place, and none
    // of the refused calls adds, renames or removes an entry.
    EXPECT_EQ(names(), (std::vector<std::string>{"Administrators", "Night operators"})) << c.what;
  }
  DB_ID d = id_of(ops);
  DMC_AdminDeleteAdminProfile(&d);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(names(), std::vector<std::string>{"Administrators"});
}

// ---- system services, agents and scripts -------------------------------------------------------

namespace {

using ServiceListRec = Rec<SystemServiceList, SystemServiceList_Construct, SystemServiceList_Free>;
using AgentRec = Rec<AgentAssignment, AgentAssignment_Construct, AgentAssignment_Free>;
using AgentListRec = Rec<AgentAssignmentList, AgentAssignmentList_Construct, AgentAssignmentList_Free>;
using ScriptInfoRec = Rec<ScriptInfo, ScriptInfo_Construct, ScriptInfo_Free>;
using ScriptListRec = Rec<ScriptList, ScriptList_Construct, ScriptList_Free>;
using DescInfoRec = Rec<ScriptDescriptionInfo, ScriptDescriptionInfo_Construct, ScriptDescriptionInfo_Free>;
using DescListRec = Rec<ScriptDescriptionList, ScriptDescriptionList_Construct, ScriptDescriptionList_Free>;

// Sets the service list to these (name, extension) pairs, keeping the ids of `keep`.
void set_services(const std::vector<std::pair<std::string, std::string>>& items,
                  const std::vector<std::int32_t>& keep = {}) {
  ServiceListRec l;
  l->List.len = std::uint32_t(items.size());
  // The array comes from XRPC_Alloc because the list's own free function releases it when l goes
  // out of scope. Each element must be constructed before set_text touches it, since the allocated
  // memory is not yet a valid record.
  l->List.val = static_cast<SystemService*>(XRPC_Alloc(sizeof(SystemService) * items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SystemService_Construct(&l->List.val[i]);
    set_text(l->List.val[i].Name, items[i].first);
    set_text(l->List.val[i].Extension, items[i].second);
    // Ids are matched by position: items[i] keeps keep[i], and an item past the end of keep gets
    // -1 and counts as new. With two items and one kept id, the first changes a stored service and
    // the second is added.
    l->List.val[i].ServiceID = id_of(i < keep.size() ? keep[i] : -1);
  }
  // The export gives back no result and reports no refusal, so callers find out what happened by
  // reading the list again with services().
  DMC_AdminSetSystemServiceList(l.get());
}

// "name:extension" of each service, and their ids.
std::vector<std::string> services(std::vector<std::int32_t>* ids = nullptr) {
  ServiceListRec l;
  DMC_AdminGetSystemServiceList(l.get());
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < l->List.len; ++i) {
    out.push_back(s(l->List.val[i].Name) + ":" + s(l->List.val[i].Extension));
    // The ids are appended in list order, so position i in ids belongs to entry i of the returned
    // names. The vector is not cleared first; callers pass an empty one.
    if (ids) ids->push_back(+l->List.val[i].ServiceID.dbID);
  }
  return out;
}

std::size_t agents() {
  AgentListRec l;
  DMC_GetAgentAssignmentList(l.get());
  return l->List.len;
}

// A desc of -1 stands for no description and is accepted, while an id that is merely unknown, such
// as 999, is refused as an invalid reference.
std::int32_t add_script(std::int32_t service, short no, std::int32_t desc, const std::string& name) {
  ScriptInfoRec i;
  i->ServiceId = id_of(service);
  i->Script_Desc_ID = id_of(desc);
  i->ScriptNo = no;
  set_text(i->Name, name);
  DB_ID id = id_of(-1);
  DMC_AdminAddScript(&id, i.get());
  return id.dbID;
}

std::int32_t add_description(const std::string& path) {
  DescInfoRec i;
  set_text(i->Path, path);
  DB_ID id = id_of(-1);
  DMC_AddScriptDescription(&id, i.get());
  return id.dbID;
}

}  // namespace

TEST_F(Records, SystemServicesAreSetAsAWholeAndKeepNamesAndExtensionsUnique) {
  set_services({{"Sales", "500"}, {"Support", "501"}});
  EXPECT_TRUE(Reports::take().empty());
  std::vector<std::int32_t> ids;
  EXPECT_EQ(services(&ids), (std::vector<std::string>{"Sales:500", "Support:501"}));
  // The ids are used by index further down, so the test has to stop here if the list did not come
  // back with both entries.
  ASSERT_EQ(ids.size(), 2u);

  // A list that names a kept service, drops one and adds one.
  set_services({{"Sales desk", "500"}, {"Billing", "502"}}, {ids[0]});
  std::vector<std::int32_t> after;
  EXPECT_EQ(services(&after), (std::vector<std::string>{"Sales desk:500", "Billing:502"}));
  // The service kept its id through a change of name, because the new list carried ids[0] in its
  // first entry. "Support" was not named and is gone; "Billing" came with -1 and was added.
  EXPECT_EQ(after[0], ids[0]);

  // Refused lists change nothing, and the set export reports nothing.
  const std::int32_t ann = add_user("200", "ann");
  // User extensions and service extensions share one number space. Ann's 200 is what makes the
  // third refused list below collide, and the 502 of "Billing" is what blocks bob at the end.
  ASSERT_GT(ann, 0);
  struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> items;
  } refused[] = {
      {"two services with one name", {{"Sales", "510"}, {"Sales", "511"}}},
      {"two services with one extension", {{"A", "510"}, {"B", "510"}}},
      {"a service on a user's extension", {{"A", "200"}}},
      {"a service without a name", {{"", "512"}}},
  };
  for (auto& c : refused) {
    set_services(c.items);
    // With no report to look at, the only sign of a refusal is the unchanged list. An entry that
    // would be fine alone is dropped with its list: of {"A", "510"} and {"B", "510"} not even the
    // first is kept.
    EXPECT_TRUE(Reports::take().empty()) << c.what;
    EXPECT_EQ(services(), (std::vector<std::string>{"Sales desk:500", "Billing:502"})) << c.what;
  }
  // And a user cannot take a service's extension.
  EXPECT_EQ(add_user("502", "bob"), -1);
  // Adding a user goes through an export that does report, unlike setting the service list, so
  // here the conflict shows up both as the id -1 and as a report.
  EXPECT_EQ(Reports::take(), Reports_{kDuplicate});
}

TEST_F(Records, AnInjectedFaultRefusesAWholeListAndKeepsTheStoredOne) {
  set_services({{"Sales", "500"}});
  // A known stored list is needed first, otherwise an empty list after the fault could not be told
  // apart from one that was never stored.
  ASSERT_EQ(services(), (std::vector<std::string>{"Sales:500"}));
  // The fault takes the next store, whole lists included: nothing of the list is kept.
  ASSERT_TRUE(sim->configure("dm_fail", "-5"));
  set_services({{"Support", "501"}, {"Billing", "502"}});
  EXPECT_EQ(services(), (std::vector<std::string>{"Sales:500"}));
  // Taken once: the next list is stored.
  set_services({{"Support", "501"}});
  EXPECT_EQ(services(), (std::vector<std::string>{"Support:501"}));

  // "<code>@1" lets one store through (a list counts as one), then refuses the next.
  ASSERT_TRUE(sim->configure("dm_fail", "-5@1"));
  set_services({{"Billing", "502"}});
  EXPECT_EQ(services(), (std::vector<std::string>{"Billing:502"}));
  // Trace of "-5@1": the list with "Billing" is the one store let through, this list of two is
  // refused whole, and the single "Sales" after it is stored again because the fault has been used
  // up.
  set_services({{"Sales", "500"}, {"Support", "501"}});
  EXPECT_EQ(services(), (std::vector<std::string>{"Billing:502"}));
  set_services({{"Sales", "500"}});
  EXPECT_EQ(services(), (std::vector<std::string>{"Sales:500"}));
  // This test judges the stored lists and not the reports, so whatever was collected on the way is
  // dropped here.
  Reports::take();
}

TEST_F(Records, AgentsAreNamedByUserAndServiceAndGoWithEither) {
  set_services({{"Sales", "500"}, {"Support", "501"}});
  // The ids come in list order, so svc[0] is "Sales" and svc[1] is "Support" in the rest of the
  // test.
  std::vector<std::int32_t> svc;
  services(&svc);
  const std::int32_t ann = add_user("200", "ann");
  const std::int32_t bob = add_user("201", "bob");
  Reports::take();

  // An assignment is identified by its pair of user and service. The id returned by the add serves
  // only to show success; the get, set and delete exports below find the record by the pair.
  auto add = [](std::int32_t user, std::int32_t service, int priority) {
    AgentRec a;
    a->UserID = id_of(user);
    a->SystemServiceID = id_of(service);
    a->Priority = priority;
    DB_ID id = id_of(-1);
    DMC_AddAgentAssignment(&id, a.get());
    return id.dbID;
  };
  EXPECT_GT(add(ann, svc[0], 1), 0);
  EXPECT_GT(add(ann, svc[1], 2), 0);
  EXPECT_GT(add(bob, svc[0], 3), 0);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(agents(), 3u);

  // Names ann at "Support", the assignment added with priority 2. The same key is used for both
  // reads and for the delete at the end.
  UserSystemServiceAssignment key{id_of(ann), id_of(svc[1])};
  AgentRec got;
  DMC_GetAgentAssignment(got.get(), &key);
  EXPECT_EQ(+got->Priority, 2);
  got->Priority = 7;
  DMC_SetAgentAssignment(got.get());
  EXPECT_TRUE(Reports::take().empty());
  // The second read goes into a new record, so the 7 must come from the store and not from the
  // record that was just sent.
  AgentRec again;
  DMC_GetAgentAssignment(again.get(), &key);
  EXPECT_EQ(+again->Priority, 7);

  // Bob was never assigned to "Support", so that pair serves as the missing one although both its
  // user and its service exist. This keeps its report apart from those for an unknown user or
  // service.
  struct Case {
    const char* what;
    std::function<void()> call;
    Report report;
  } cases[] = {
      {"the same pair twice", [&] { add(ann, svc[0], 9); }, {dxLogical, "Agent Assignment already exists"}},
      {"an unknown user", [&] { add(999, svc[0], 9); }, {dxLogical, "User is not found"}},
      {"an unknown service", [&] { add(ann, 999, 9); }, {dxLogical, "System Service is not found"}},
      {"a change of a missing pair",
       [&] {
         AgentRec a;
         a->UserID = id_of(bob);
         a->SystemServiceID = id_of(svc[1]);
         DMC_SetAgentAssignment(a.get());
       },
       {dxLogical, "Agent Assignment in not found"}},
      {"a delete of a missing pair",
       [&] {
         UserSystemServiceAssignment k{id_of(bob), id_of(svc[1])};
         DMC_DeleteAgentAssignment(&k);
       },
       {dxLogical, "Agent Assignment in not found"}},
  };
  for (auto& c : cases) {
    c.call();
    EXPECT_EQ(Reports::take(), Reports_{c.report}) << c.what;
    EXPECT_EQ(agents(), 3u) << c.what;
  }

  // The counts trace the three assignments: deleting ann at "Support" leaves 2, deleting bob takes
  // his one at "Sales" and leaves 1, and a list that keeps only "Support" removes "Sales" with
  // ann's last one, leaving 0.
  DMC_DeleteAgentAssignment(&key);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(agents(), 2u);
  // Deleting a user takes its agents along; dropping a service from the list takes the rest.
  DB_ID b = id_of(bob);
  DMC_AdminDeleteUser(&b);
  EXPECT_EQ(agents(), 1u);
  // Passing svc[1] keeps the id of "Support". Without it the entry would count as a new service,
  // and the test would no longer show that dropping "Sales" is what removes the last assignment.
  set_services({{"Support", "501"}}, {svc[1]});
  EXPECT_EQ(agents(), 0u);
  EXPECT_TRUE(Reports::take().empty());
}

TEST_F(Records, ScriptsBelongToAServiceAndKeepTheirDescriptions) {
  set_services({{"Main", "500"}});
  std::vector<std::int32_t> svc;
  services(&svc);
  // The description has to exist before the script that refers to it, as an unknown description id
  // is refused.
  const std::int32_t desc = add_description("aa/main.xml");
  ASSERT_GT(desc, 0);
  const std::int32_t day = add_script(svc[0], 1, desc, "Day");
  const std::int32_t night = add_script(svc[0], 2, -1, "Night");
  ASSERT_GT(day, 0);
  ASSERT_GT(night, day);
  EXPECT_TRUE(Reports::take().empty());

  Rec<Script, Script_Construct, Script_Free> sc;
  DB_ID id = id_of(day);
  DMC_AdminGetScript(sc.get(), &id);
  EXPECT_STREQ(sc->info.Name, "Day");
  EXPECT_EQ(+sc->info.Script_Desc_ID.dbID, desc);
  set_text(sc->info.Name, "Daytime");
  DMC_AdminSetScript(sc.get());
  EXPECT_TRUE(Reports::take().empty());

  struct Case {
    const char* what;
    std::function<void()> call;
    Report report;
  } cases[] = {
      {"an unknown service", [&] { add_script(999, 5, -1, "Lost"); }, {dxLogical, "System Service is not found"}},
      {"an unknown description", [&] { add_script(svc[0], 5, 999, "Lost"); }, {dxLogical, "Invalid reference in DB"}},
      {"a description in use",
       [&] {
         // The script "Day" still refers to this description, which is what blocks the delete.
         // Further down the same delete succeeds once that script is gone.
         DB_ID d = id_of(desc);
         DMC_DeleteScriptDescription(&d);
       },
       {dxLogical, "Failed to Delete because record in referenced in DB"}},
      {"a description path taken", [] { add_description("aa/main.xml"); }, kDuplicate},
      {"a description without a path", [] { add_description(""); }, kNoName},
      {"a delete of a missing script",
       [] {
         DB_ID none = id_of(999);
         DMC_AdminDeleteScript(&none);
       },
       {dxLogical, "Script is not found"}},
  };
  for (auto& c : cases) {
    c.call();
    EXPECT_EQ(Reports::take(), Reports_{c.report}) << c.what;
    // Scripts and descriptions are both read back after each case, so a refused call on one of
    // them cannot quietly change the other. The first script must also still carry its new name.
    ScriptListRec l;
    DMC_AdminGetScriptList(l.get());
    ASSERT_EQ(+l->List.len, 2u) << c.what;
    EXPECT_STREQ(l->List.val[0].info.Name, "Daytime") << c.what;
    DescListRec d;
    DMC_GetScriptDescriptionList(d.get());
    EXPECT_EQ(+d->List.len, 1u) << c.what;
  }

  // Two scripts of a service may share a number for a while (a reordered list is stored one by one).
  add_script(svc[0], 2, -1, "Twin");
  EXPECT_TRUE(Reports::take().empty());
  {
    ScriptListRec l;
    DMC_AdminGetScriptList(l.get());
    // "Twin" now has number 2 just like "Night", so the list holds "Daytime", "Night" and "Twin".
    // Only the number may repeat here; nothing is said about names.
    EXPECT_EQ(+l->List.len, 3u);
  }

  // Once its script is gone the description can go.
  DMC_AdminDeleteScript(&id);
  DB_ID d = id_of(desc);
  DMC_DeleteScriptDescription(&d);
  EXPECT_TRUE(Reports::take().empty());
  DescListRec dl;
  DMC_GetScriptDescriptionList(dl.get());
  EXPECT_EQ(+dl->List.len, 0u);
  // Dropping the service takes its scripts.
  set_services({});
  ScriptListRec l;
  DMC_AdminGetScriptList(l.get());
  EXPECT_EQ(+l->List.len, 0u);
}

// ---- the records named by their names ----------------------------------------------------------

namespace {

// One kind of named record, driven through its exports: add by name, rename, list the names,
// delete; `missing` is what a change or delete of an unknown id reports.
struct Named {
  // The members are std::function objects so that record types with unrelated structures and
  // exports can sit in one vector and run through the same test body.
  const char* kind;
  std::function<std::int32_t(const std::string&)> add;
  std::function<void(std::int32_t, const std::string&)> rename;
  std::function<std::vector<std::string>()> names;
  std::function<void(std::int32_t)> remove;
  // The refusal texts are kept per kind because they differ: a custom user field has its own text
  // for a name already taken, while the other kinds here use the shared one.
  Report duplicate;
  Report missing;
};

// The record type with its construct and free functions is given explicitly; the types of the get
// export and of the name picker are deduced. The names are copied into strings because the list,
// and the texts in it, are freed on return.
template <class L, void (*C)(L*), void (*F)(L*), class Get, class Name>
std::vector<std::string> names_of(Get get, Name name) {
  Rec<L, C, F> l;
  get(l.get());
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < l->List.len; ++i) out.push_back(s(name(l->List.val[i])));
  return out;
}

// A kind listed as an array of ids, each record read on its own (code lists, templates).
template <class T, void (*C)(T*), void (*F)(T*), auto Add, auto Update, auto GetArray, auto Get, auto Delete>
Named by_id_array(const char* kind, Report duplicate, Report missing) {
  using R = Rec<T, C, F>;
  // The exports are template arguments, so the lambdas need no captures and nothing they use can
  // go out of scope after this function returns.
  return {kind,
          [](const std::string& n) {
            R c;
            set_text(c->name, n);
            DB_ID id = id_of(-1);
            Add(&id, c.get());
            return id.dbID;
          },
          [](std::int32_t id, const std::string& n) {
            R c;
            // The update carries just the id and the new name; the other fields hold what the
            // constructor gives them.
            c->id = id_of(id);
            set_text(c->name, n);
            Update(c.get());
          },
          [] {
            Rec<DB_IDList, DB_IDList_Construct, DB_IDList_Free> ids;
            GetArray(ids.get());
            std::vector<std::string> out;
            for (std::uint32_t i = 0; i < ids->List.len; ++i) {
              // A new record for each id, constructed and freed within one pass of the loop, so
              // texts of one record cannot leak into the next.
              R c;
              // These exports take the id first and the record second, the reverse of
              // DMC_GetSpeedDial, which takes the record first.
              Get(&ids->List.val[i], c.get());
              out.push_back(s(c->name));
            }
            return out;
          },
          [](std::int32_t id) {
            DB_ID d = id_of(id);
            Delete(&d);
          },
          duplicate,
          missing};
}

// Builds one entry for each kind the shared test runs over. Another named kind is covered by
// adding an entry here, as long as it refuses an empty name with the shared text for a missing
// field.
std::vector<Named> named_kinds() {
  std::vector<Named> k;
  k.push_back({"paging profile",
               [](const std::string& n) {
                 Rec<PagingProfileInfo, PagingProfileInfo_Construct, PagingProfileInfo_Free> i;
                 set_text(i->Profile_Name, n);
                 DB_ID id = id_of(-1);
                 DMC_AdminAddPagingProfile(&id, i.get());
                 return id.dbID;
               },
               [](std::int32_t id, const std::string& n) {
                 Rec<PagingProfile, PagingProfile_Construct, PagingProfile_Free> p;
                 p->Profile_ID = id_of(id);
                 set_text(p->Profile_Name, n);
                 DMC_AdminUpdatePagingProfile(p.get());
               },
               [] {
                 return names_of<PagingProfileList, PagingProfileList_Construct, PagingProfileList_Free>(
                     DMC_AdminGetPagingProfileList, [](PagingProfile& p) { return p.Profile_Name; });
               },
               [](std::int32_t id) {
                 DB_ID d = id_of(id);
                 DMC_AdminDeletePagingProfile(&d);
               },
               kDuplicate,
               {dxLogical, "Profile is not found"}});
  k.push_back({"call-recording profile",
               [](const std::string& n) {
                 Rec<CallRecProfileInfo, CallRecProfileInfo_Construct, CallRecProfileInfo_Free> i;
                 set_text(i->Profile_Name, n);
                 DB_ID id = id_of(-1);
                 DMC_AdminAddCallRecProfile(&id, i.get());
                 return id.dbID;
               },
               [](std::int32_t id, const std::string& n) {
                 Rec<CallRecProfile, CallRecProfile_Construct, CallRecProfile_Free> p;
                 p->Profile_ID = id_of(id);
                 set_text(p->Profile_Name, n);
                 DMC_AdminUpdateCallRecProfile(p.get());
               },
               [] {
                 return names_of<CallRecProfileList, CallRecProfileList_Construct, CallRecProfileList_Free>(
                     DMC_AdminGetCallRecProfileList, [](CallRecProfile& p) { return p.Profile_Name; });
               },
               [](std::int32_t id) {
                 DB_ID d = id_of(id);
                 DMC_AdminDeleteCallRecProfile(&d);
               },
               kDuplicate,
               {dxLogical, "Profile is not found"}});
  k.push_back({"custom user field",
               [](const std::string& n) {
                 DB_ID id = id_of(-1);
                 // This export takes the name itself and no info record, so there is nothing to
                 // construct or free. The rename below does use a record, whose members are called
                 // _id and _name.
                 DMC_AdminAddCustomUserField(&id, n.c_str());
                 return id.dbID;
               },
               [](std::int32_t id, const std::string& n) {
                 Rec<CustomUserField, CustomUserField_Construct, CustomUserField_Free> f;
                 f->_id = id_of(id);
                 set_text(f->_name, n);
                 DMC_AdminRenameCustomUserField(f.get());
               },
               [] {
                 return names_of<CustomUserFieldList, CustomUserFieldList_Construct, CustomUserFieldList_Free>(
                     DMC_AdminGetCustomUserFieldList, [](CustomUserField& f) { return f._name; });
               },
               [](std::int32_t id) {
                 DB_ID d = id_of(id);
                 DMC_AdminDeleteCustomUserField(&d);
               },
               {dxLogical, "Custom Field Name already exists"},
               {dxLogical, "Custom Field is not found"}});
  // Code lists and templates have no export that returns the whole records in one list, as used
  // for the kinds above. They are read by fetching the ids and then each record.
  k.push_back(by_id_array<TCustomCodeList, TCustomCodeList_Construct, TCustomCodeList_Free, DMC_AdminAddCustomCodeList,
                          DMC_AdminUpdateCustomCodeList, DMC_AdminGetCustomCodeListArray,
                          DMC_AdminGetCustomCodeList, DMC_AdminDeleteCustomCodeList>(
      "code list", kDuplicate, {dxLogical, "Custom Code list is not found"}));
  k.push_back(by_id_array<TCustomCADTemplate, TCustomCADTemplate_Construct, TCustomCADTemplate_Free,
                          DMC_AdminAddCustomCADTemplate, DMC_AdminUpdateCustomCADTemplate,
                          DMC_AdminGetCustomCADTemplateArray, DMC_AdminGetCustomCADTemplate,
                          DMC_AdminDeleteCustomCADTemplate>(
      "call-attached data template", kDuplicate, {dxLogical, "Call Attached Data template is not found"}));
  return k;
}

}  // namespace

TEST_F(Records, NamedRecordsKeepTheirNamesUniqueAndReportWhatIsMissing) {
  // Each kind starts with no records of its own, so the expected names are exactly the ones added
  // here. The trace names the kind in a failure message.
  for (const Named& k : named_kinds()) {
    SCOPED_TRACE(k.kind);
    const std::int32_t a = k.add("Alpha");
    const std::int32_t b = k.add("Beta");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    k.rename(a, "Alpha 2");
    EXPECT_TRUE(Reports::take().empty());
    // After the rename this is the state that each refused call has to leave behind. The order
    // stays that of adding, not alphabetical or by last change.
    const std::vector<std::string> kept{"Alpha 2", "Beta"};
    EXPECT_EQ(k.names(), kept);

    struct Case {
      const char* what;
      std::function<void()> call;
      Report report;
    } cases[] = {
        {"a taken name", [&] { k.add("Beta"); }, k.duplicate},
        {"a rename onto a taken name", [&] { k.rename(a, "Beta"); }, k.duplicate},
        {"no name", [&] { k.add(""); }, kNoName},
        {"a rename of a missing one", [&] { k.rename(999, "Gamma"); }, k.missing},
        {"a delete of a missing one", [&] { k.remove(999); }, k.missing},
    };
    for (auto& c : cases) {
      c.call();
      EXPECT_EQ(Reports::take(), Reports_{c.report}) << c.what;
      EXPECT_EQ(k.names(), kept) << c.what;
    }
    // Removing the record frees its name but not its id: "Alpha 2" can be added again below and
    // must then get an id above b.
    k.remove(a);
    EXPECT_TRUE(Reports::take().empty());
    EXPECT_EQ(k.names(), std::vector<std::string>{"Beta"});
    // The freed name can be taken again.
    EXPECT_GT(k.add("Alpha 2"), b);
    EXPECT_TRUE(Reports::take().empty());
  }
}

TEST_F(Records, PagingGroupsKeepNumberAndNameUniqueAndStartEnabled) {
  auto add = [](short num, const std::string& name) {
    Rec<PagingGroupInfo, PagingGroupInfo_Construct, PagingGroupInfo_Free> i;
    // The add passes a number and a name and no state. The first listing then shows both groups
    // without ":off", which is how the test sees that a new group is enabled.
    i->GroupNum = num;
    set_text(i->GroupName, name);
    DB_ID id = id_of(-1);
    DMC_AdminAddPagingGroup(&id, i.get());
    return id.dbID;
  };
  auto groups = [] {
    Rec<PagingGroupList, PagingGroupList_Construct, PagingGroupList_Free> l;
    DMC_AdminGetPagingGroupList(l.get());
    std::vector<std::string> out;
    // An enabled group reads "1:Floor 1" and a disabled one "1:Ground floor:off", so the flag is
    // part of each comparison of the list.
    for (std::uint32_t i = 0; i < l->List.len; ++i)
      out.push_back(std::to_string(l->List.val[i].GroupNum) + ":" + s(l->List.val[i].GroupName) +
                    (l->List.val[i].Enabled ? "" : ":off"));
    return out;
  };
  const std::int32_t a = add(1, "Floor 1");
  ASSERT_GT(a, 0);
  ASSERT_GT(add(2, "Floor 2"), a);
  EXPECT_EQ(groups(), (std::vector<std::string>{"1:Floor 1", "2:Floor 2"}));
  Rec<PagingGroup, PagingGroup_Construct, PagingGroup_Free> g;
  g->GroupId = id_of(a);
  // The group keeps its own number 1 in this change. The accepted update shows that a record does
  // not collide with itself in the uniqueness check.
  g->GroupNum = 1;
  set_text(g->GroupName, "Ground floor");
  g->Enabled = false;
  DMC_AdminSetPagingGroup(g.get());
  EXPECT_TRUE(Reports::take().empty());
  // Three refusals in a row, compared as one ordered list: number 2 is taken, the name "Floor 2"
  // is taken, and the name is empty. The numbers 3 and 4 are free, so the last two fail on their
  // names.
  add(2, "Other");
  add(3, "Floor 2");
  add(4, "");
  EXPECT_EQ(Reports::take(), (Reports_{kDuplicate, kDuplicate, kNoName}));
  EXPECT_EQ(groups(), (std::vector<std::string>{"1:Ground floor:off", "2:Floor 2"}));
  DB_ID id = id_of(a);
  DMC_AdminDeletePagingGroup(&id);
  // The second delete of the same id is intended. The first one must succeed without a report, so
  // the single "Item not found" below belongs to the second.
  DMC_AdminDeletePagingGroup(&id);
  EXPECT_EQ(Reports::take(), Reports_{kNotFound});
  EXPECT_EQ(groups(), std::vector<std::string>{"2:Floor 2"});
}

TEST_F(Records, OutboundManagersNeedTheirUserAndGoWithIt) {
  const std::int32_t ann = add_user("200", "ann");
  Reports::take();
  // A manager is unique by user and campaign together: ann may hold campaigns 7 and 8, but a
  // second add of ann with 7 is a duplicate. The user must exist; the campaign numbers used here
  // are not set up anywhere in the test.
  auto add = [](std::int32_t user, std::int32_t campaign) {
    Rec<OutbManager, OutbManager_Construct, OutbManager_Free> m;
    m->UserID = id_of(user);
    m->CampaignID = id_of(campaign);
    DB_ID id = id_of(-1);
    DMC_OutbManagers_Add(&id, m.get());
    return id.dbID;
  };
  auto count = [] {
    Rec<OutbManagersList, OutbManagersList_Construct, OutbManagersList_Free> l;
    DMC_OutbManagers_List(l.get());
    return l->elem.len;
  };
  const std::int32_t m = add(ann, 7);
  ASSERT_GT(m, 0);
  EXPECT_GT(add(ann, 8), m);
  add(ann, 7);
  add(999, 7);
  // Both accepted adds came before these reports were taken, so exactly two reports also shows
  // that campaign 8 for the same user raised none.
  EXPECT_EQ(Reports::take(), (Reports_{kDuplicate, {dxLogical, "User is not found"}}));
  EXPECT_EQ(count(), 2u);
  Rec<OutbManager, OutbManager_Construct, OutbManager_Free> change;
  change->ID = id_of(m);
  change->UserID = id_of(ann);
  change->CampaignID = id_of(9);
  change->rights = 3;
  // The change moves the first manager from campaign 7 to 9. Its success is seen in the check
  // below, where the only report is the one for removing the unknown id.
  DMC_OutbManagers_Update(change.get());
  DB_ID none = id_of(999);
  DMC_OutbManagers_Remove(&none);
  EXPECT_EQ(Reports::take(), Reports_{kNotFound});
  DB_ID a = id_of(ann);
  DMC_AdminDeleteUser(&a);
  // Ann owned both managers, so deleting her brings the count from 2 to 0.
  EXPECT_EQ(count(), 0u);
}

// ---- holidays and locations --------------------------------------------------------------------

TEST_F(Records, HolidaysAndLocationsAreSetAsAWhole) {
  auto set_holidays = [](const std::vector<std::tuple<std::string, int, int>>& items,
                         const std::vector<std::int32_t>& keep = {}) {
    Rec<HolidayList, HolidayList_Construct, HolidayList_Free> l;
    l->List.len = std::uint32_t(items.size());
    // As with the service list, the array must come from XRPC_Alloc because the list frees it, and
    // each element is constructed before its fields are set.
    l->List.val = static_cast<Holiday*>(XRPC_Alloc(sizeof(Holiday) * items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      Holiday& h = l->List.val[i];
      Holiday_Construct(&h);
      set_text(h.Name, std::get<0>(items[i]));
      // Each holiday lasts a single day, so the start and end fields get the same value. The year
      // is the same for all of them and is not part of what the listing compares.
      h.DayStart = h.DayEnd = short(std::get<1>(items[i]));
      h.MonthStart = h.MonthEnd = short(std::get<2>(items[i]));
      h.YearStart = h.YearEnd = 2027;
      // The id is matched by position, and an entry without a kept id is new. In the second list
      // below, the kept id of "Midsummer" goes to the first entry, "New Year" is dropped and the
      // second entry is added.
      h.Holiday_ID = id_of(i < keep.size() ? keep[i] : -1);
    }
    DMC_AdminSetHolidayList(l.get());
  };
  auto holidays = [](std::vector<std::int32_t>* ids = nullptr) {
    Rec<HolidayList, HolidayList_Construct, HolidayList_Free> l;
    DMC_AdminGetHolidayList(l.get());
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < l->List.len; ++i) {
      out.push_back(s(l->List.val[i].Name) + ":" + std::to_string(l->List.val[i].DayStart) + "." +
                    std::to_string(l->List.val[i].MonthStart));
      if (ids) ids->push_back(+l->List.val[i].Holiday_ID.dbID);
    }
    return out;
  };
  set_holidays({{"New Year", 1, 1}, {"Midsummer", 24, 6}});
  std::vector<std::int32_t> ids;
  EXPECT_EQ(holidays(&ids), (std::vector<std::string>{"New Year:1.1", "Midsummer:24.6"}));
  // Two holidays may share a name (one a year); a date that cannot be is refused whole.
  set_holidays({{"Midsummer", 25, 6}, {"Midsummer", 23, 6}}, {ids[1]});
  EXPECT_EQ(holidays(), (std::vector<std::string>{"Midsummer:25.6", "Midsummer:23.6"}));
  // Month 13 and day 0 are each tried in a list of their own, so either one alone must be enough
  // for the refusal. The check after them sees the earlier list untouched.
  set_holidays({{"Bad", 1, 13}});
  set_holidays({{"Bad", 0, 1}});
  EXPECT_EQ(holidays(), (std::vector<std::string>{"Midsummer:25.6", "Midsummer:23.6"}));
  set_holidays({});
  EXPECT_TRUE(holidays().empty());
  EXPECT_TRUE(Reports::take().empty());  // the set export reports nothing

  auto set_locations = [](const std::vector<std::string>& names) {
    Rec<LocationList, LocationList_Construct, LocationList_Free> l;
    l->List.len = std::uint32_t(names.size());
    l->List.val = static_cast<Location*>(XRPC_Alloc(sizeof(Location) * names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
      Location_Construct(&l->List.val[i]);
      set_text(l->List.val[i].LocationName, names[i]);
      // Locations are sent without a kept id, so each new list asks to drop all the stored
      // locations and add its own. That is what makes the list with "Elsewhere" an attempt to drop
      // the location that has a device.
      l->List.val[i].LocationID = id_of(-1);
    }
    DMC_AdminSetLocationList(l.get());
  };
  auto locations = [](std::vector<std::int32_t>* ids = nullptr) {
    Rec<LocationList, LocationList_Construct, LocationList_Free> l;
    DMC_AdminGetLocationList(l.get());
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < l->List.len; ++i) {
      out.push_back(s(l->List.val[i].LocationName));
      if (ids) ids->push_back(+l->List.val[i].LocationID.dbID);
    }
    return out;
  };
  set_locations({"Head office", "Branch"});
  std::vector<std::int32_t> loc;
  EXPECT_EQ(locations(&loc), (std::vector<std::string>{"Head office", "Branch"}));
  // Unlike holidays, locations must have different names, so this list is refused whole and the
  // two offices stay.
  set_locations({"Same", "Same"});
  EXPECT_EQ(locations(), (std::vector<std::string>{"Head office", "Branch"}));

  // A location with a device cannot be dropped.
  DeviceProfile p;
  std::strncpy(p->Name, "Phones", sizeof p->Name);
  DB_ID pid = id_of(-1);
  DMC_AdminAddSIPDeviceProfile(&pid, p.get());
  Device d;
  std::strncpy(d->Unique_ID, "dev-1", sizeof d->Unique_ID);
  // The device refers to the profile and to a location by id, so both must be stored first: pid is
  // filled in by the profile add, and loc[0] is "Head office" from the listing above.
  d->Device_Profile_ID = pid;
  d->Normal_Location_ID = id_of(loc[0]);
  DB_ID did = id_of(-1);
  DMC_AdminAddManagedDevice(&did, d.get(), p.get());
  ASSERT_GT(+did.dbID, 0);
  set_locations({"Elsewhere"});
  EXPECT_EQ(locations(), (std::vector<std::string>{"Head office", "Branch"}));
  DB_ID at = id_of(loc[0]);
  // The device is still counted at "Head office", so the refused list changed neither the
  // locations nor the device's link to them.
  EXPECT_EQ(DMC_AdminCountDevicesAtLocation(&at), 1);
  EXPECT_TRUE(Reports::take().empty());
}

// ---- voice-mail settings and text dial plans ---------------------------------------------------

TEST_F(Records, VoiceMailSettingsFollowTheirProfile) {
  // An id of 0 asks for new settings, while any other id must name stored ones. This is why set(0,
  // 1, 10) adds, the same call with the stored id changes, and 999 is reported as not found.
  auto set = [](std::int32_t id, std::int32_t profile, int users) {
    Rec<VmSettings, VmSettings_Construct, VmSettings_Free> v;
    v->boxSettingsId = id_of(id);
    set_text(v->Name, "Box " + std::to_string(profile));
    v->isUserProfile = true;
    v->userProfileID = id_of(profile);
    v->nUsers = users;
    DMC_AdminSetVmSettings(v.get());
  };
  auto list = [] {
    Rec<VmSettingsList, VmSettingsList_Construct, VmSettingsList_Free> l;
    DMC_AdminGetVmSettingsList(l.get());
    std::vector<std::pair<std::int32_t, int>> out;
    for (std::uint32_t i = 0; i < l->List.len; ++i)
      out.emplace_back(+l->List.val[i].boxSettingsId.dbID, +l->List.val[i].nUsers);
    return out;
  };
  set(0, 1, 10);
  EXPECT_TRUE(Reports::take().empty());
  // The id given by the system is needed for the change that follows, and the listing is the way
  // to get it, since the set call returns nothing here.
  auto l = list();
  ASSERT_EQ(l.size(), 1u);
  set(l[0].first, 1, 20);
  set(0, 1, 30);    // a second set for the same profile
  set(0, 999, 30);  // an unknown profile
  set(999, 1, 30);  // an unknown set
  // Four calls give three reports, so the first of them, the change with the stored id, was
  // accepted. The others fail in turn on the second settings for profile 1, on the unknown profile
  // and on the unknown id.
  EXPECT_EQ(Reports::take(), (Reports_{kDuplicate, {dxLogical, "Profile is not found"}, kNotFound}));
  // The count is 20 from the accepted change, and not 30, the value carried by the three refused
  // calls.
  EXPECT_EQ(list(), (std::vector<std::pair<std::int32_t, int>>{{l[0].first, 20}}));
}

TEST_F(Records, TextDialPlansAreSetUploadedDownloadedAndDeletedByName) {
  using Result = Rec<IPC_DBMgr::TxtDialPlanResult, IPC_DBMgr::TxtDialPlanResult_Construct,
                     IPC_DBMgr::TxtDialPlanResult_Free>;
  // The dial-plan exports answer with a result code instead of a report. The helper returns that
  // code, and the last line of the test checks that no report was made at all.
  auto set = [](const std::string& name, const std::string& source, int poll) {
    Rec<IPC_DBMgr::TxtDialPlanSetReq, IPC_DBMgr::TxtDialPlanSetReq_Construct, IPC_DBMgr::TxtDialPlanSetReq_Free> r;
    set_text(r->Name, name);
    set_text(r->Source, source);
    r->PollPeriod = poll;
    Result out;
    DMC_setTxtDialPlan(out.get(), r.get());
    return int(out->Code);
  };
  auto upload = [](const std::string& text) {
    Rec<IPC_DBMgr::TxtDialPlanUpldReq, IPC_DBMgr::TxtDialPlanUpldReq_Construct, IPC_DBMgr::TxtDialPlanUpldReq_Free> r;
    set_text(r->Plan, text);
    Result out;
    DMC_uploadTxtDialPlan(out.get(), r.get());
    return int(out->Code);
  };
  using Req = Rec<IPC_DBMgr::TxtDialPlanReq, IPC_DBMgr::TxtDialPlanReq_Construct, IPC_DBMgr::TxtDialPlanReq_Free>;
  // Reload and delete have the same signature, so the export is passed in as a function pointer
  // and both share this helper.
  auto by_name = [](void (*f)(IPC_DBMgr::TxtDialPlanResult*, IPC_DBMgr::TxtDialPlanReq*), const std::string& name) {
    Req r;
    set_text(r->Name, name);
    Result out;
    f(out.get(), r.get());
    return int(out->Code);
  };
  auto download = [](const std::string& name) {
    Req r;
    set_text(r->Name, name);
    Rec<IPC_DBMgr::TxtDialPlan, IPC_DBMgr::TxtDialPlan_Construct, IPC_DBMgr::TxtDialPlan_Free> p;
    DMC_downloadTxtDialPlan(p.get(), r.get());
    // Joined as "name|source|plan". For a plan that does not exist the three parts are empty,
    // which reads as "||".
    return s(p->Header.Name) + "|" + s(p->Header.Source) + "|" + s(p->Plan);
  };
  auto names = [] {
    Rec<IPC_DBMgr::TxtDialPlanList, IPC_DBMgr::TxtDialPlanList_Construct, IPC_DBMgr::TxtDialPlanList_Free> l;
    DMC_getTxtDialPlanList(l.get());
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < l->Headers.len; ++i) out.push_back(s(l->Headers.val[i].Name));
    return out;
  };

  EXPECT_EQ(set("branch", "ftp://plans/branch.txt", 60), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(set("head", "", 0), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(set("branch", "ftp://plans/b2.txt", 30), IPC_DBMgr::TDP_OK);  // a change of its header
  // The second set of "branch" found the plan by its name and changed it, so there are two names
  // and not three.
  EXPECT_EQ(names(), (std::vector<std::string>{"branch", "head"}));
  EXPECT_EQ(upload("Name: branch\n9XX -> trunk\n"), IPC_DBMgr::TDP_OK);
  // The upload's first line selects the plan and is not part of it: the stored text starts at
  // "9XX". The source is still the one from the last set, so an upload replaces the plan text
  // alone.
  EXPECT_EQ(download("branch"), "branch|ftp://plans/b2.txt|9XX -> trunk\n");

  // The codes are gathered while this array is being built, in the order written, and are compared
  // afterwards. The entries must stay in step with expected below, because the two arrays are
  // matched by index.
  struct {
    const char* what;
    int code;
  } refused[] = {
      {"upload without a name line", upload("9XX -> trunk\n")},
      {"upload of an unknown plan", upload("Name: nowhere\n")},
      {"set without a name", set("", "x", 1)},
      {"reload of an unknown plan", by_name(DMC_reloadTxtDialPlan, "nowhere")},
      {"delete of an unknown plan", by_name(DMC_deleteTxtDialPlan, "nowhere")},
  };
  const int expected[] = {IPC_DBMgr::TDP_SYNTAX_ERROR, IPC_DBMgr::TDP_NOT_FOUND, IPC_DBMgr::TDP_SYNTAX_ERROR,
                          IPC_DBMgr::TDP_NOT_FOUND, IPC_DBMgr::TDP_NOT_FOUND};
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i].code, expected[i]) << refused[i].what;
  EXPECT_EQ(download("branch"), "branch|ftp://plans/b2.txt|9XX -> trunk\n");

  // The system loads plans only from http and https sources.
  EXPECT_EQ(by_name(DMC_reloadTxtDialPlan, "branch"), IPC_DBMgr::TDP_INTERNAL_ERROR);
  EXPECT_EQ(by_name(DMC_deleteTxtDialPlan, "branch"), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(names(), std::vector<std::string>{"head"});
  EXPECT_EQ(download("branch"), "||");
  EXPECT_TRUE(Reports::take().empty());
}

// ---- switches, resets and device passwords -----------------------------------------------------

TEST_F(Records, SystemSwitchesAreStoredAndSurviveARestart) {
  EXPECT_FALSE(DMC_IsCDREnabled());
  DMC_EnableCDR(true);
  EXPECT_TRUE(DMC_IsCDREnabled());
  IpDefaults ip{};
  ip.ip = 0x0A000001;
  ip.nml = 24;
  ip.gw = 0x0A0000FE;
  DMC_SetSimpleIPConfig(&ip);
  // The copy differs from the accepted settings in nml alone, so the refusal is due to the 40.
  // After the restart nml must read 24, which shows that the refused call did not overwrite the
  // stored settings.
  IpDefaults bad = ip;
  bad.nml = 40;
  DMC_SetSimpleIPConfig(&bad);
  EXPECT_EQ(Reports::take(), (Reports_{{dxLogical, "Can not set external IP(s)"}}));
  IPC_DBMgr::GetConfigIntParam limit{};
  // The structure wants a non-const pointer. It is a plain local that no free function is run on,
  // so pointing it at a literal does not lead to the literal being freed.
  limit.Name = const_cast<char*>("MaxUsers");
  limit.DefaultValue = 250;
  EXPECT_EQ(DMC_GetHarwareLimit(&limit), 250);
  DB_ID list = id_of(-1);
  DMC_GenCallListDB_ID(&list, 5);
  // 327681 is 5 * 65536 + 1, so the number passed in ends up in the upper 16 bits of the id and
  // the lower part is 1.
  EXPECT_EQ(+list.dbID, 327681);

  restart();
  // A fatal assertion inside a called function leaves that function but not the test, so the test
  // has to ask for it and stop before it uses a connection that may not be there.
  if (HasFatalFailure()) return;
  EXPECT_TRUE(DMC_IsCDREnabled());
  IpDefaults got{};
  DMC_GetSimpleIPConfig(&got);
  EXPECT_EQ(+got.ip, +ip.ip);
  EXPECT_EQ(+got.nml, 24);
  EXPECT_EQ(+got.gw, +ip.gw);
}

TEST_F(Records, ResetsAndNewDevicePasswordsChangeOnlyWhatTheyName) {
  const std::int32_t ann = add_user("200", "ann");
  const std::int32_t bob = add_user("201", "bob");
  Reports::take();
  // Reads one text field of a user, chosen by its byte offset. The offset must belong to a char
  // pointer member, because the bytes there are taken as a pointer. An unknown user gives "?",
  // which cannot be confused with an empty field.
  auto field = [](std::int32_t id, std::size_t f) {
    UserList l;
    DMC_AdminGetUserList(l.get());
    for (std::uint32_t i = 0; i < l->List.len; ++i)
      if (l->List.val[i].User_ID.dbID == id) {
        char* text = nullptr;  // the record is packed: the field is read byte-wise
        std::memcpy(&text, reinterpret_cast<const char*>(&l->List.val[i]) + f, sizeof text);
        return s(text);
      }
    return std::string("?");
  };
  {
    User u;
    make_user(u, "200", "ann");
    u->User_ID = id_of(ann);
    // Gives ann a password first, so that the empty one after the reset is a real change.
    set_text(u->Password, "Secret-1");
    DMC_AdminUpdateUser(u.get());
  }
  RuleInfo r;
  r->VelmU_User_ID = id_of(ann);
  set_text(r->Rule_Name, "busy");
  DB_Add_Result added{};
  DMC_AdminAddCallHandlingRule(&added, r.get());
  // The test needs a stored rule, or the count of 1 after the password reset and 0 after the rules
  // reset would show nothing.
  ASSERT_EQ(+added.Type, dbadd_OK);

  // A password reset leaves the call rules; a rules reset leaves the password.
  IPC_DBMgr::ResetUserParam p{IPC_DBMgr::PasswordReset, id_of(ann)};
  DMC_AdminResetUser(&p);
  EXPECT_EQ(field(ann, offsetof(VelmUser, Password)), "");
  DB_ID a = id_of(ann);
  RuleList rules;
  DMC_AdminGetUserCallHandlingRuleList(rules.get(), &a);
  EXPECT_EQ(+rules->List.len, 1u);
  // The same parameter is reused with a new type, and its id still names ann. The two resets
  // together show that each one clears its own part.
  p.type_ = IPC_DBMgr::CHRulesReset;
  DMC_AdminResetUser(&p);
  RuleList none;
  DMC_AdminGetUserCallHandlingRuleList(none.get(), &a);
  EXPECT_EQ(+none->List.len, 0u);
  EXPECT_TRUE(Reports::take().empty());
  // A refused reset is reported with the data manager's reason: an unknown user, a mailbox
  // that is in use.
  p.id_ = id_of(999);
  // The type is still the rules reset from above and only the user changed, so the report is about
  // the unknown user.
  DMC_AdminResetUser(&p);
  EXPECT_EQ(Reports::take(), Reports_({{dxLogical, "User is not found"}}));
  p.id_ = id_of(ann);
  p.type_ = IPC_DBMgr::VMBoxReset;
  // No mailbox is really in use here. The injected code -4 makes the next store fail, and the
  // report must then carry the text for a unique id in use.
  ASSERT_TRUE(sim->configure("dm_fail", "-4"));
  DMC_AdminResetUser(&p);
  EXPECT_EQ(Reports::take(), Reports_({kDuplicate}));

  const std::string ann_before = field(ann, offsetof(VelmUser, DevicePsw));
  // Bob is the control: his value must stay the same when ann's is renewed, and must change when
  // the profile they share is renewed.
  const std::string bob_before = field(bob, offsetof(VelmUser, DevicePsw));
  DMC_RegenUserDevPsw(&a);
  const std::string ann_after = field(ann, offsetof(VelmUser, DevicePsw));
  EXPECT_NE(ann_after, ann_before);
  EXPECT_GE(ann_after.size(), 12u);
  EXPECT_EQ(field(bob, offsetof(VelmUser, DevicePsw)), bob_before);
  DB_ID profile = id_of(1);
  // Both users must get new values, which shows that they belong to profile 1. Ann is compared
  // with the value from her own renewal and not with the first one.
  DMC_RegenProfileDevPsw(&profile);
  EXPECT_NE(field(ann, offsetof(VelmUser, DevicePsw)), ann_after);
  EXPECT_NE(field(bob, offsetof(VelmUser, DevicePsw)), bob_before);
  DB_ID missing = id_of(999);
  DMC_RegenUserDevPsw(&missing);
  DMC_RegenProfileDevPsw(&missing);
  EXPECT_EQ(Reports::take(), (Reports_{{dxLogical, "User is not found"}, {dxLogical, "Profile is not found"}}));
}

TEST_F(Records, DisplayListsPageThroughTheDevices) {
  DeviceProfile p;
  std::strncpy(p->Name, "Phones", sizeof p->Name);
  DB_ID pid = id_of(-1);
  DMC_AdminAddSIPDeviceProfile(&pid, p.get());
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 5; ++i) {
    Device d;
    std::snprintf(d->Unique_ID, sizeof d->Unique_ID, "dev-%d", i);
    // The devices need the profile's id, which the add above has written into pid.
    d->Device_Profile_ID = pid;
    DB_ID id = id_of(-1);
    DMC_AdminAddManagedDevice(&id, d.get(), p.get());
    ids.push_back(+id.dbID);
  }
  Reports::take();
  std::vector<std::string> seen;
  // Starts at id 0 with pages of at most 2. The five devices should arrive as pages of 2, 2 and 1.
  GetListParameters params{id_of(0), 2};
  // The limit of five passes ends the loop even if EndOfList is never set; the comparison of the
  // collected names then decides the test.
  for (int page = 0; page < 5; ++page) {
    Rec<DisplayDeviceList, DisplayDeviceList_Construct, DisplayDeviceList_Free> l;
    DMC_AdminGetDisplayDeviceList(l.get(), &params);
    ASSERT_LE(+l->List.len, 2u);
    // The state list runs parallel to the device list, so both must have the same length on each
    // page.
    EXPECT_EQ(+l->StateList.len, +l->List.len);
    for (std::uint32_t i = 0; i < l->List.len; ++i) seen.push_back(s(l->List.val[i].Unique_ID));
    if (l->EndOfList) break;
    // StartFromID is inclusive, so the next page starts one above the last id received. Starting
    // at that id itself would return the device twice.
    params.StartFromID = id_of(l->List.val[l->List.len - 1].Device_ID.dbID + 1);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"dev-0", "dev-1", "dev-2", "dev-3", "dev-4"}));
  // The change list holds the registrations that changed since the session's full read.
  Sim_DataManager::Registration r;
  r.unique_id = "dev-3";
  r.user_agent = "phone";
  sim->datamanager().set_registration(r);
  Rec<DisplayDeviceUpdateList, DisplayDeviceUpdateList_Construct, DisplayDeviceUpdateList_Free> u;
  GetListParameters all{id_of(0), 0};
  DMC_AdminGetDisplayDeviceUpdateList(u.get(), &all);
  ASSERT_EQ(+u->List.len, 1u);
  EXPECT_TRUE(+u->EndOfList);
  EXPECT_EQ(+u->List.val[0]._UpdateType, utUpdate);
  // The devices were added in the order of their numbers, so ids[3] is the id of "dev-3", the one
  // registered above.
  EXPECT_EQ(+u->List.val[0]._DisplayDevice.Device_ID.dbID, ids[3]);
  EXPECT_TRUE(Reports::take().empty());
}

// ---- transactions and notifications ------------------------------------------------------------

TEST_F(Records, NewRecordsTakePartInTransactions) {
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  ASSERT_EQ(+t.ValType, trid_VALID);
  add_speed_dial(1, "Desk", "100");
  set_services({{"Sales", "500"}});
  EXPECT_EQ(speed_dials().size(), 1u);  // this program sees what it holds
  // Reads the store directly, as someone outside the transaction. The held changes must not show
  // there until the commit, although this client already sees them.
  EXPECT_TRUE(sim->datamanager().list("", Sim_DataManager::kSpeedDial).empty());
  EXPECT_TRUE(sim->datamanager().list("", Sim_DataManager::kSystemService).empty());
  DMC_AdminCommitTransaction();
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(sim->datamanager().list("", Sim_DataManager::kSpeedDial).size(), 1u);
  EXPECT_EQ(services(), std::vector<std::string>{"Sales:500"});

  // A commit whose held change no longer fits keeps none of its changes.
  DMC_AdminStartTransaction(&t);
  add_speed_dial(2, "Front", "0123");
  add_speed_dial(3, "Back", "0124");
  Reports::take();
  {
    Sim_DataManager::Op op{Sim_DataManager::kAdd, Sim_DataManager::kSpeedDial, {}};
    // Speed dials are keyed by their number as text, so this takes number 3 in the store, behind
    // the back of the transaction that already holds an add of the same number.
    op.row.key1 = "3";
    ASSERT_EQ(sim->datamanager().change("other", op), OK_DB);
  }
  DMC_AdminCommitTransaction();
  EXPECT_EQ(Reports::take(), Reports_{kDuplicate});
  // The store holds number 1 from the first commit and number 3 from the other sender, which makes
  // 2. Number 2 would have fitted, but it was held with the refused 3 and is dropped with it.
  EXPECT_EQ(sim->datamanager().list("", Sim_DataManager::kSpeedDial).size(), 2u);
}

TEST_F(Records, SpeedDialsExchangeTheirNumbersInOneTransaction) {
  const std::int32_t a = add_speed_dial(1, "Desk", "100");
  const std::int32_t b = add_speed_dial(2, "Front", "0123");
  // The record is read inside the transaction, so it includes what the transaction already holds,
  // and then only its number is changed.
  auto renumber = [](std::int32_t which, int no) {
    SpeedDialRec r;
    DB_ID id = id_of(which);
    DMC_GetSpeedDial(r.get(), &id);
    r->No = no;
    DMC_SetSpeedDial(r.get());
  };
  // Written one record at a time, in list order: "Front" takes 1 while "Desk" still holds it.
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  // After this call both entries have number 1, and after the next one the numbers are 1 and 2
  // again. The check for a unique number must therefore look at the state at the commit and not at
  // each step.
  renumber(b, 1);
  renumber(a, 2);
  DMC_AdminCommitTransaction();
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(speed_dials(), (std::vector<std::string>{"2:Desk:100", "1:Front:0123"}));  // in the order added

  // A transaction that ends with two entries on one number keeps nothing.
  DMC_AdminStartTransaction(&t);
  // "Desk" takes 1, which "Front" now holds, and nothing moves away this time. The clash is
  // reported at the commit and not here, and the add of number 3 is lost with it.
  renumber(a, 1);
  add_speed_dial(3, "Back", "0124");
  EXPECT_TRUE(Reports::take().empty());
  DMC_AdminCommitTransaction();
  EXPECT_EQ(Reports::take(), Reports_{kDuplicate});
  EXPECT_EQ(speed_dials(), (std::vector<std::string>{"2:Desk:100", "1:Front:0123"}));
}

TEST(DataManagerNotices, OtherProgramsHearOfServicesFieldsProfilesCodeListsAndTemplates) {
  Temp_Dir dir;
  std::vector<std::string> heard;
  // This test drives the store directly, with no client connection. The callback turns each notice
  // into one line of counts, so the size of heard is the number of notices and each line tells
  // what was in it.
  Sim_DataManager dm(dir.path + "/dm.sqlite", nullptr, [&](const std::string& sender, TAdminUINotification* n) {
    heard.push_back(sender + " services+" + std::to_string(n->add_SystemServices.List.len) + " fields+" +
                    std::to_string(n->add_CustomFields.List.len) + " rec+" +
                    std::to_string(n->add_CallRecProfiles.List.len) + " codes+" +
                    std::to_string(n->add_CustomCodeLists.List.len) + " cad-" +
                    std::to_string(n->del_CADTemplates.List.len));
  });
  // A row carries its record as XDR-encoded bytes. The typed xdr_ functions have to be cast to the
  // generic procedure type to be passed along, so each value must be paired with the function of
  // its own type.
  auto encoded = [](auto* value, xdrproc_t proc) { return sim_xdr_encode(proc, value); };
  SystemService svc;
  SystemService_Construct(&svc);
  // The text is duplicated with the XRPC allocator because the record's free function releases it
  // later; a literal could not be freed.
  svc.Name = XRPC_Strdup("Sales");
  CustomUserField field{XRPC_Strdup("Badge"), id_of(-1)};
  CallRecProfile rec;
  CallRecProfile_Construct(&rec);
  rec.Profile_Name = XRPC_Strdup("Record all");
  std::vector<Sim_DataManager::Op> ops(5);
  ops[0] = {Sim_DataManager::kAdd, Sim_DataManager::kSystemService, {}};
  ops[0].row.key1 = "Sales";
  ops[0].row.value = encoded(&svc, reinterpret_cast<xdrproc_t>(&xdr_SystemService));
  ops[1] = {Sim_DataManager::kAdd, Sim_DataManager::kCustomField, {}};
  ops[1].row.key1 = "Badge";
  ops[1].row.value = encoded(&field, reinterpret_cast<xdrproc_t>(&xdr_CustomUserField));
  ops[2] = {Sim_DataManager::kAdd, Sim_DataManager::kCallRecProfile, {}};
  ops[2].row.key1 = "Record all";
  ops[2].row.value = encoded(&rec, reinterpret_cast<xdrproc_t>(&xdr_CallRecProfile));
  // The code list goes in with its key alone and no encoded value, and is still counted in the
  // notice.
  ops[3] = {Sim_DataManager::kAdd, Sim_DataManager::kCodeList, {}};
  ops[3].row.key1 = "Codes";
  ops[4] = {Sim_DataManager::kAdd, Sim_DataManager::kSpeedDial, {}};  // not told
  ops[4].row.key1 = "1";
  // The five changes go in as one batch, so one notice is expected and not five. The speed dial is
  // in the batch but adds nothing to the counts.
  ASSERT_EQ(dm.change_all("admin-1", ops), OK_DB);
  SystemService_Free(&svc);
  CustomUserField_Free(&field);
  CallRecProfile_Free(&rec);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "admin-1 services+1 fields+1 rec+1 codes+1 cad-0");

  Sim_DataManager::Op tpl{Sim_DataManager::kAdd, Sim_DataManager::kCadTemplate, {}};
  tpl.row.key1 = "Form";
  ASSERT_EQ(dm.change("admin-2", tpl), OK_DB);
  Sim_DataManager::Op del{Sim_DataManager::kDelete, Sim_DataManager::kCadTemplate, {}};
  // The change writes the id of the new row back into the operation it was given, and the delete
  // uses that id to find the template.
  del.row.id = tpl.row.id;
  ASSERT_EQ(dm.change("admin-2", del), OK_DB);
  ASSERT_EQ(heard.size(), 3u);
  // Index 1 is the notice for adding the template and index 2 the one for deleting it, which is
  // why the last count is 1 here.
  EXPECT_EQ(heard[2], "admin-2 services+0 fields+0 rec+0 codes+0 cad-1");
  // A refused batch keeps none of its changes and tells nobody.
  std::vector<Sim_DataManager::Op> twice(2, Sim_DataManager::Op{Sim_DataManager::kAdd, Sim_DataManager::kCodeList, {}});
  // The two adds clash with each other and not with the stored list "Codes", so the uniqueness
  // check covers the changes within a batch too.
  twice[0].row.key1 = twice[1].row.key1 = "Again";
  EXPECT_EQ(dm.change_all("admin-1", twice), UniqueIDInUse);
  // The one remaining code list is "Codes" from the first batch. The first "Again" was valid alone
  // and is dropped along with the second.
  EXPECT_EQ(dm.list("", Sim_DataManager::kCodeList).size(), 1u);
  EXPECT_EQ(heard.size(), 3u);
}
