// Call-routing and outbound-campaign records on the wire: the route's selector and its members,
// update lists, the campaign records' golden encodings, construction and the store's merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ConfigTestSupport.h"
#include "KDB_CallRouting.h"
#include "KDB_Occ.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"

using config_test::encode;

namespace {

// Registered during static initialization, so the object manager is up before the first test runs
// and goes down after the last. GoogleTest owns the environment object, so nothing here deletes
// it.
class Base_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Base_Environment);

// Writes each value as four bytes, highest first, as XDR does: words({300}) gives 00 00 01 2C.
std::string words(std::initializer_list<std::uint32_t> ws) {
  std::string s;
  for (std::uint32_t w : ws)
    for (int k = 24; k >= 0; k -= 8) s.push_back(static_cast<char>((w >> k) & 0xFF));
  return s;
}

// An XDR string is a length word, the bytes, then zeros up to a multiple of four. "Board" takes 4
// + 5 + 3 = 12 bytes. The outer % 4 keeps a length such as 4 from gaining a needless padding word,
// so "Busy" takes 8.
std::string text(const char* t) {
  std::uint32_t n = std::uint32_t(std::strlen(t));
  std::string s = words({n}) + t;
  s.append((4 - n % 4) % 4, '\0');
  return s;
}

// Clears the whole object, so pointers start null and flags start at 0 before a decoder sees them.
template <class T>
T zeroed() {
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  return v;
}

template <class T>
void decode(xdrproc_t proc, const std::string& bytes, T* value) {
  XRPC_Memory_Stream::Input in(bytes.data(), bytes.size());
  proc(in.xdr(), value);
}

// Decodes `wire` into a fresh value, checks it encodes back to `wire`, and frees it.
template <class T>
void round_trip(xdrproc_t proc, const std::string& wire) {
  T back = zeroed<T>();
  decode(proc, wire, &back);
  EXPECT_EQ(encode(proc, &back), wire);
  // Decoding allocated the texts and lists inside `back`, so they are released through the same
  // routine that made them.
  XDR_Free_Safe(&back, proc);
}

// Yields the record type named by the error, which lets a test tell an error raised by an inner
// record from one raised by the list around it.
std::string error_where(xdrproc_t proc, void* value) {
  try {
    encode(proc, value);
  } catch (const XRPC_Error& e) {
    return e.where();
  }
  return "";
}

}  // namespace

TEST(RoutingRecords, RouteCodesItsSelectorThenTheMemberItChooses) {
  struct Case {
    const char* what;
    void (*fill)(X_CallRouting_TRoute&);
    std::string wire;
  };
  // Each wire starts with the route's own flag and then its selector. In {1, 11, 1, 7, 300} these
  // are 1 and 11; the next 1 says the member is carried, and 7 and 300 are the two halves of the
  // id. A member that is not carried shrinks to a single 0.
  const Case cases[] = {
      {"system service: a flagged DB id",
       [](X_CallRouting_TRoute& r) {
         r.val_.type = xrtSysService;
         r.val_.sys_service_id.NewState = sau_Changed;
         r.val_.sys_service_id.val_ = DB_ID{7, 300};
       },
       words({1, 11, 1, 7, 300})},
      {"system service not carried",
       [](X_CallRouting_TRoute& r) { r.val_.type = xrtSysService; },
       words({1, 11, 0})},
      {"voice-mail server: no member", [](X_CallRouting_TRoute& r) { r.val_.type = xrtVMserver; },
       words({1, 15})},
      {"a selector beyond the kinds: no member, no error",
       [](X_CallRouting_TRoute& r) { r.val_.type = static_cast<CallRouting_TRouteType>(40); },
       words({1, 40})},
      {"by name, its record unchanged", [](X_CallRouting_TRoute& r) { r.val_.type = xrtByName; },
       words({1, 22, 0})},
      {"by name",
       [](X_CallRouting_TRoute& r) {
         r.val_.type = xrtByName;
         r.val_.by_name.NewState = sau_Changed;
         r.val_.by_name.val_.sub_type.NewState = sau_Changed;
         r.val_.by_name.val_.sub_type.val_ = xrtConference;
         r.val_.by_name.val_.name.NewState = sau_Changed;
         // The text must be on the library's heap because X_CallRouting_TRoute_Free releases it.
         // On the wire, 22 is the selector, followed by the record's flag, the sub-type's flag and
         // value (1, 21), and the name's flag before its text.
         r.val_.by_name.val_.name.val_ = XRPC_Strdup("Board");
       },
       words({1, 22, 1, 1, 21, 1}) + text("Board")},
      {"slave group",
       [](X_CallRouting_TRoute& r) {
         // The group record has three flagged members and only the middle one is set, so after its
         // flag come 0, then 1 and 5, then 0.
         r.val_.type = xrtSlaveGroup;
         r.val_.grp.NewState = sau_Changed;
         r.val_.grp.val_.grp_id.NewState = sau_Changed;
         r.val_.grp.val_.grp_id.val_ = 5;
       },
       words({1, 13, 1, 0, 1, 5, 0})},
      {"provider: a flagged int",
       [](X_CallRouting_TRoute& r) {
         // This member is a flagged number with no record around it, so the value follows its flag
         // directly: 1, 9.
         r.val_.type = xrtSipServer;
         r.val_.sip_server_id.NewState = sau_Changed;
         r.val_.sip_server_id.val_ = 9;
       },
       words({1, 3, 1, 9})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    X_CallRouting_TRoute r;
    X_CallRouting_TRoute_Construct(&r);
    // Without this flag the route would count as not carried, and neither selector nor member
    // would reach the wire.
    r.NewState = sau_Changed;
    c.fill(r);
    EXPECT_EQ(encode(xdr_X_CallRouting_TRoute, &r), c.wire);
    // The record can go before the round trip, which works from the expected bytes and not from
    // `r`.
    X_CallRouting_TRoute_Free(&r);
    round_trip<X_CallRouting_TRoute>(xdr_X_CallRouting_TRoute, c.wire);
  }
}

TEST(RoutingRecords, RouteConstructZeroesTheMemberAndKeepsTheSelector) {
  CallRouting_TRoute r;
  // A nonzero fill makes any byte that construction fails to clear visible. The selector is set
  // afterwards but before the call, since construction is expected to leave it alone.
  std::memset(static_cast<void*>(&r), 0xA5, sizeof r);
  r.type = xrtByName;
  CallRouting_TRoute_Construct(&r);
  // The unary plus passes a plain value, so the macro does not bind a reference to the field
  // itself.
  EXPECT_EQ(+r.type, xrtByName);
  const auto* p = reinterpret_cast<const unsigned char*>(&r) + sizeof r.type;
  for (std::size_t i = 0; i < sizeof r - sizeof r.type; ++i) ASSERT_EQ(p[i], 0) << i;
  // This is the bare route without a flag of its own, so the encoding begins with the selector,
  // 22, followed by the flag of the name record.
  EXPECT_EQ(encode(xdr_CallRouting_TRoute, &r), words({22, 0}));
}

TEST(RoutingRecords, DialPlanListsLongerThanTheirMaximumTravel) {
  X_CallRouting_TDialPlanEntry e;
  X_CallRouting_TDialPlanEntry_Construct(&e);
  e.NewState = sau_Changed;
  e.val_.routes.NewState = sau_Changed;
  e.val_.routes.dynamic_array.len = 5;  // the maximum is 4
  // The list comes from the library's allocator because the record's free routine releases it
  // along with the texts of its routes.
  e.val_.routes.dynamic_array.val =
      static_cast<X_CallRouting_TDialPlanRoute*>(XRPC_Alloc(5 * sizeof(X_CallRouting_TDialPlanRoute)));
  // Fresh storage has no defined content; zeroing makes every flag not set below read as not
  // carried and leaves its pointers null.
  std::memset(static_cast<void*>(e.val_.routes.dynamic_array.val), 0, 5 * sizeof(X_CallRouting_TDialPlanRoute));
  for (int i = 0; i < 5; ++i) {
    auto& r = e.val_.routes.dynamic_array.val[i];
    r.NewState = sau_Changed;
    r.val_.transform.NewState = sau_Changed;
    r.val_.transform.val_ = XRPC_Strdup("x");
    r.val_.route.NewState = sau_Changed;
    r.val_.route.val_.type = xrtByName;
    r.val_.route.val_.by_name.NewState = sau_Changed;
    r.val_.route.val_.by_name.val_.name.NewState = sau_Changed;
    r.val_.route.val_.by_name.val_.name.val_ = XRPC_Strdup("Lobby");
  }
  // The expected bytes come from the encoder itself, so this checks that all five routes survive
  // both directions, not their exact layout.
  std::string wire = encode(xdr_X_CallRouting_TDialPlanEntry, &e);
  round_trip<X_CallRouting_TDialPlanEntry>(xdr_X_CallRouting_TDialPlanEntry, wire);
  X_CallRouting_TDialPlanEntry_Free(&e);  // every route's texts (the sanitizer sees a leak)
  EXPECT_EQ(+e.val_.routes.dynamic_array.val, nullptr);
}

TEST(RoutingRecords, UpdateListOfBothDialPlansAndAnUnknownVariable) {
  CallRouting_Update_Arg a[2];
  for (auto& x : a) CallRouting_Update_Arg_Construct(&x);
  a[0].varID = inst_CallRouting_dial_plan;
  a[1].varID = inst_CallRouting_special_dial_plan;
  for (auto* p : {&a[0].dial_plan_val, &a[1].special_dial_plan_val}) {
    p->NewState = sau_Changed;
    p->val_.max_route_id.NewState = sau_Changed;
    p->val_.max_route_id.val_ = 4;
  }
  CallRouting_Update_ArgList l;
  CallRouting_Update_ArgList_Construct(&l);
  // An empty list is a zero count plus one more zero word that comes after the elements.
  EXPECT_EQ(encode(xdr_CallRouting_Update_ArgList, &l), words({0, 0}));
  l.list.len = 2;
  // The list only borrows the local array, so it must not be passed to a free routine.
  l.list.val = a;
  // After the count 2, each element is its variable number (3 or 10), the plan's flag, the flag
  // and value of max_route_id (1, 4) and two members not carried. The last 0 follows the list.
  EXPECT_EQ(encode(xdr_CallRouting_Update_ArgList, &l),
            words({2, 3, 1, 1, 4, 0, 0, 10, 1, 1, 4, 0, 0, 0}));
  // Unlike a route's selector, a variable number that matches no member is an error, and it names
  // the element and not the list.
  a[1].varID = static_cast<CallRouting_Instances>(12);
  EXPECT_EQ(error_where(xdr_CallRouting_Update_ArgList, &l), "CallRouting_Update_Arg");
  X_CallRouting_TAccountingCodes_codes bad;
  X_CallRouting_TAccountingCodes_codes_Construct(&bad);
  // A flag may only be 0 or 1; 2 matches neither state and is refused.
  bad.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(error_where(xdr_X_CallRouting_TAccountingCodes_codes, &bad),
            "X_CallRouting_TAccountingCodes_codes");
}

// The store replaces a carried route whole: what the stored route held goes with the update.
TEST(RoutingRecords, MergeReplacesARouteWhole) {
  X_CallRouting_TDefaultRouting stored;
  X_CallRouting_TDefaultRouting_Construct(&stored);
  stored.NewState = sau_Changed;
  auto& s = stored.val_.default_sink;
  s.NewState = sau_Changed;
  s.val_.type = xrtByName;
  s.val_.by_name.NewState = sau_Changed;
  s.val_.by_name.val_.name.NewState = sau_Changed;
  s.val_.by_name.val_.name.val_ = XRPC_Strdup("Front desk");

  X_CallRouting_TDefaultRouting update;
  X_CallRouting_TDefaultRouting_Construct(&update);
  update.NewState = sau_Changed;
  update.val_.default_sink.NewState = sau_Changed;
  update.val_.default_sink.val_.type = xrtSipServer;
  update.val_.default_sink.val_.sip_server_id.NewState = sau_Changed;
  update.val_.default_sink.val_.sip_server_id.val_ = 2;
  // The merge exchanges the two routes: `stored` now encodes selector 3 with id 2, while `update`
  // holds the old by-name route. Each record therefore still owns exactly one route, and both must
  // be freed.
  sim_config_merge(&stored, &update, &xtd_X_CallRouting_TDefaultRouting);
  EXPECT_EQ(encode(xdr_X_CallRouting_TDefaultRouting, &stored), words({1, 1, 3, 1, 2}));
  EXPECT_EQ(+update.val_.default_sink.val_.type, xrtByName);
  X_CallRouting_TDefaultRouting_Free(&update);  // releases "Front desk"
  X_CallRouting_TDefaultRouting_Free(&stored);
}

TEST(CampaignRecords, GoldenEncodings) {
  // One named result, every flag carried: 36 bytes.
  X_Occ_TCallResultVector v;
  X_Occ_TCallResultVector_Construct(&v);
  v.NewState = sau_Changed;
  v.val_.results.NewState = sau_Changed;
  v.val_.results.dynamic_array.len = 1;
  v.val_.results.dynamic_array.val = static_cast<X_Occ_TCallResult*>(XRPC_Alloc(sizeof(X_Occ_TCallResult)));
  // The element is raw storage until constructed; only then can its members be set one by one.
  X_Occ_TCallResult_Construct(v.val_.results.dynamic_array.val);
  auto& r = v.val_.results.dynamic_array.val[0];
  r.NewState = sau_Changed;
  r.val_.id.NewState = sau_Changed;
  r.val_.id.val_ = xcallres_busy;
  r.val_.name.NewState = sau_Changed;
  r.val_.name.val_ = XRPC_Strdup("Busy");
  std::string w = encode(xdr_X_Occ_TCallResultVector, &v);
  // Seven words make 28 bytes: the vector's flag, the list's flag, the count, the element's flag,
  // the id's flag and value, and the name's flag. "Busy" adds 8.
  EXPECT_EQ(w, words({1, 1, 1, 1, 1, 1, 1}) + text("Busy"));
  EXPECT_EQ(w.size(), 36u);
  round_trip<X_Occ_TCallResultVector>(xdr_X_Occ_TCallResultVector, w);
  X_Occ_TCallResultVector_Free(&v);

  // A custom field with only its id.
  Occ_TCustomField f;
  Occ_TCustomField_Construct(&f);
  f.id.NewState = sau_Changed;
  f.id.val_ = 3;
  EXPECT_EQ(encode(xdr_Occ_TCustomField, &f), words({1, 3, 0, 0, 0}));

  // A contact-number rule: 44 bytes.
  Occ_TContactNumberImportMatchRule c;
  Occ_TContactNumberImportMatchRule_Construct(&c);
  c.num.NewState = sau_Changed;
  // Zero is still sent, as 1, 0: the flag decides whether a member is carried, not its value.
  c.num.val_ = 0;
  c.rule.NewState = sau_Changed;
  c.rule.val_.coltype.NewState = sau_Changed;
  c.rule.val_.coltype.val_ = xcmt_occ_name;
  c.rule.val_.colid.NewState = sau_Changed;
  c.rule.val_.colid.val_ = XRPC_Strdup("Phone");
  c.rule.val_.mandatory.NewState = sau_Changed;
  c.rule.val_.mandatory.val_ = true;
  w = encode(xdr_Occ_TContactNumberImportMatchRule, &c);
  EXPECT_EQ(w, words({1, 0, 1, 1, 1, 1}) + text("Phone") + words({1, 1}));
  // Six words before the text give 24 bytes, "Phone" takes 12 with its padding, and the last two
  // words add 8.
  EXPECT_EQ(w.size(), 44u);
  Occ_TContactNumberImportMatchRule_Free(&c);

  // The last results, the second element not carried.
  Occ_TExportCondition e;
  Occ_TExportCondition_Construct(&e);
  e.lastresults.NewState = sau_Changed;
  X_intUnion codes[3];
  const std::pair<StateAfterUpdate, int> given[3] = {
      {sau_Changed, xcallres_busy}, {sau_Same, 99}, {sau_Changed, xcallres_noanswer}};
  for (int i = 0; i < 3; ++i) {
    codes[i].NewState = given[i].first;
    codes[i].val_ = given[i].second;
  }
  e.lastresults.dynamic_array.len = 3;
  e.lastresults.dynamic_array.val = codes;
  // The count stays 3 although the second element is not carried. That element becomes a lone 0
  // and its 99 never reaches the wire. The outer zeros are the members before and after the list.
  EXPECT_EQ(encode(xdr_Occ_TExportCondition, &e), words({0, 1, 3, 1, 1, 0, 1, 2, 0}));

  // A silent time with only `enabled`, and a campaign with nothing carried.
  Occ_TSilentTime t = zeroed<Occ_TSilentTime>();
  t.enabled.NewState = sau_Changed;
  t.enabled.val_ = true;
  EXPECT_EQ(encode(xdr_Occ_TSilentTime, &t), words({1, 1, 0, 0}));
  Occ_TCampaign k;
  Occ_TCampaign_Construct(&k);
  // Each of the eighteen members is reduced to its zero flag word.
  EXPECT_EQ(encode(xdr_Occ_TCampaign, &k), std::string(18 * 4, '\0'));
}

TEST(CampaignRecords, ConstructionAndTheUnionErrors) {
  X_Occ_ECallResult r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.NewState = sau_Changed;
  r.val_ = static_cast<Occ_ECallResult>(5);
  // Construction resets only the flag here; the value 5 stays in place, so a value means nothing
  // until its flag is set.
  X_Occ_ECallResult_Construct(&r);
  EXPECT_EQ(+r.NewState, sau_Same);
  EXPECT_EQ(+r.val_, 5);

  Occ_Update_Arg a;
  Occ_Update_Arg_Construct(&a);
  a.varID = static_cast<Occ_Instances>(3);
  EXPECT_EQ(error_where(xdr_Occ_Update_Arg, &a), "Occ_Update_Arg");
  X_Occ_TCallList_cf cf;
  X_Occ_TCallList_cf_Construct(&cf);
  cf.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(error_where(xdr_X_Occ_TCallList_cf, &cf), "X_Occ_TCallList_cf");

  // A list whose flag says "not carried" is not released, whatever its pointer holds.
  X_Occ_TCallList l;
  X_Occ_TCallList_Construct(&l);
  // The outer flag is set so that freeing looks inside the record and the outcome depends on the
  // flag of `cf`. `kept` is a local array, which no free routine may release.
  l.NewState = sau_Changed;
  X_Occ_TCustomField kept[1] = {};
  l.val_.cf.dynamic_array.len = 1;
  l.val_.cf.dynamic_array.val = kept;
  X_Occ_TCallList_Free(&l);
  EXPECT_EQ(+l.val_.cf.dynamic_array.val, kept);
}
