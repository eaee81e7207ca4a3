// The route's selector record in the mirror: setters switch the kind, a member-carrying kind is
// reached only through its member, a member that is not selected cannot be read, and the
// owned member objects live exactly while their kind is selected.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "KDBMirror_CallRouting.h"

using namespace KDB_CallRouting;

namespace {

// Runs f and returns the text of the EKDBError it raises. When f raises nothing, the fixed text
// comes back, so a missing error shows as an ordinary string mismatch in EXPECT_EQ. An exception
// of another type is not caught here and ends the test as a failure.
std::string what(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKDBError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Builds a group with owner as its parent and returns it as a raw pointer. The callers pass it
// straight to Setgrp, which makes the route its owner. The _type set here is the kind inside the
// group, separate from the route's own kind, which becomes rtSlaveGroup.
TSlaveGroup* slave_group(TRoute_Base& owner, std::int32_t group, std::int32_t slave) {
  auto* g = new TSlaveGroup(&owner);
  g->_type = TRouteType::rtVoiceGroupPCM;
  g->grp_id = group;
  g->slave_id = slave;
  return g;
}

// Works like slave_group, for Setby_name: the new object belongs to the route once it is set.
// sub_type is the kind held inside the named route, while the route itself reports rtByName.
TRouteByName* by_name(TRoute_Base& owner, const QString& name) {
  auto* n = new TRouteByName(&owner);
  n->sub_type = TRouteType::rtInternal;
  n->name = name;
  return n;
}

// One row per member-carrying kind. The member text must match the name in the error message
// letter for letter. The get function holds its own expectation, so it serves twice: it checks the
// value when the kind is selected, and it is the call that must raise when another kind is.
struct MemberCase {
  const char* member;
  TRouteType kind;
  std::function<void(TRoute_Base&)> set;
  std::function<void(const TRoute_Base&)> get;
};

// The plain numbers differ from row to row (3, 4, 5, 6, 7), so a setter that wrote to a
// neighbouring member would be noticed. A new member-carrying kind needs a row here and a case in
// kind_name.
const MemberCase kMembers[] = {
    {"pcm_grp", TRouteType::rtVoiceGroupPCM, [](TRoute_Base& r) { r.Setpcm_grp(3); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getpcm_grp(), 3); }},
    {"sip_server_id", TRouteType::rtSipServer, [](TRoute_Base& r) { r.Setsip_server_id(4); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getsip_server_id(), 4); }},
    {"fxo_grp", TRouteType::rtVoiceGroupFXO, [](TRoute_Base& r) { r.Setfxo_grp(5); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getfxo_grp(), 5); }},
    {"bri_grp", TRouteType::rtVoiceGroupBRI, [](TRoute_Base& r) { r.Setbri_grp(6); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getbri_grp(), 6); }},
    {"velm_id", TRouteType::rtVelmNode, [](TRoute_Base& r) { r.Setvelm_id(7); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getvelm_id(), 7); }},
    {"sys_service_id", TRouteType::rtSysService, [](TRoute_Base& r) { r.Setsys_service_id({1, 8}); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getsys_service_id().dbID, 8); }},
    {"location_id", TRouteType::rtLocation, [](TRoute_Base& r) { r.Setlocation_id({1, 9}); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getlocation_id().dbID, 9); }},
    {"grp", TRouteType::rtSlaveGroup, [](TRoute_Base& r) { r.Setgrp(slave_group(r, 2, 3)); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getgrp()->grp_id, 2); }},
    {"by_name", TRouteType::rtByName, [](TRoute_Base& r) { r.Setby_name(by_name(r, "Front desk")); },
     [](const TRoute_Base& r) { EXPECT_EQ(r.Getby_name()->name, "Front desk"); }},
};

// The enumerator names of the member-carrying kinds, as Set_type names them.
const char* kind_name(TRouteType t) {
  // A kind without a case gives an empty text, so the message compared in
  // SetTypeTakesOnlyKindsWithoutMember cannot match and the omission shows there.
  switch (t) {
    case TRouteType::rtVoiceGroupPCM: return "rtVoiceGroupPCM";
    case TRouteType::rtSipServer: return "rtSipServer";
    case TRouteType::rtVoiceGroupFXO: return "rtVoiceGroupFXO";
    case TRouteType::rtVoiceGroupBRI: return "rtVoiceGroupBRI";
    case TRouteType::rtVelmNode: return "rtVelmNode";
    case TRouteType::rtSysService: return "rtSysService";
    case TRouteType::rtSlaveGroup: return "rtSlaveGroup";
    case TRouteType::rtLocation: return "rtLocation";
    case TRouteType::rtByName: return "rtByName";
    default: return "";
  }
}

// Through the wire record and back into a fresh route.
std::unique_ptr<TRoute_Base> round_trip(TRoute_Base& r) {
  // The envelope is freed before the new route is returned, so callers read back only after that.
  // Anything the route had merely borrowed from the envelope would be dangling by then, which
  // makes each use of this helper a check that reading copies.
  X_CallRouting_TRoute env{};
  r.PutToEnvelope(env);
  auto back = std::make_unique<TRoute_Base>(nullptr);
  back->GetFromEnvelope(env);
  TRoute_Base::FreeEnvelope(env);
  return back;
}

}  // namespace

TEST(RouteUnion, ANewRouteIsBlockedAndHasNoMember) {
  TRoute_Base r(nullptr);
  EXPECT_EQ(r.Get_type(), TRouteType::rtBloked);
  // The kind without a member has nothing to read either, so the getter must raise instead of
  // returning a default number.
  EXPECT_EQ(what([&] { r.Getpcm_grp(); }), "Reading pcm_grp from TRoute_Base, which does not contain it");
}

TEST(RouteUnion, EachMemberSelectsItsKindAndOnlyItCanBeRead) {
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.member);
    TRoute_Base r(nullptr);
    r.Setby_name(by_name(r, "earlier member"));  // replaced (and freed) by every setter
    c.set(r);
    EXPECT_EQ(r.Get_type(), c.kind);
    c.get(r);
    // With pcm_grp selected, for instance, the eight other getters must each raise and name
    // themselves. The getter raises before the EXPECT_EQ inside other.get can compare, so a wrong
    // kind gives one message mismatch and no stray value failure.
    for (const MemberCase& other : kMembers) {
      if (other.kind == c.kind) continue;
      EXPECT_EQ(what([&] { other.get(r); }),
                std::string("Reading ") + other.member + " from TRoute_Base, which does not contain it");
    }
    // The same value back through the wire.
    auto back = round_trip(r);
    EXPECT_EQ(back->Get_type(), c.kind);
    c.get(*back);
    // c.get looks at a single value, such as dbID 9 of the location {1, 9}. Equals also notices
    // the 1, as the box case in the Equality test expects.
    EXPECT_TRUE(back->Equals(r));
  }
}

TEST(RouteUnion, SetTypeTakesOnlyKindsWithoutMember) {
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.member);
    TRoute_Base r(nullptr);
    // The route starts with a slave group, so the row for rtSlaveGroup also covers selecting the
    // kind that is already selected: that is refused like the others.
    r.Setgrp(slave_group(r, 4, 1));
    EXPECT_EQ(what([&] { r.Set_type(c.kind); }),
              std::string("Cannot assign directly ") + kind_name(c.kind) + " to selector of TRoute_Base");
    // The route, member included, is as it was.
    EXPECT_EQ(r.Get_type(), TRouteType::rtSlaveGroup);
    // Reading the number through the member shows that the refusal came before anything was
    // released. Had the old group been freed first, this would read a dead object.
    EXPECT_EQ(r.Getgrp()->grp_id, 4);
  }
  TRoute_Base r(nullptr);
  r.Setgrp(slave_group(r, 4, 1));
  r.Set_type(TRouteType::rtInternal);  // releases the slave group (a leak shows under ASan)
  EXPECT_EQ(r.Get_type(), TRouteType::rtInternal);
  EXPECT_EQ(what([&] { r.Getgrp(); }), "Reading grp from TRoute_Base, which does not contain it");
  // These kinds carry no member, so the selector alone has to survive both the direct assignment
  // and the trip through the wire record.
  for (TRouteType t : {TRouteType::rtVMserver, TRouteType::rtPhoneLogin, TRouteType::rtBloked}) {
    r.Set_type(t);
    EXPECT_EQ(r.Get_type(), t);
    EXPECT_EQ(round_trip(r)->Get_type(), t);
  }
}

// Covers three starting points for the target: a member of another kind, a member of the same
// kind, and a source that has no member at all.
TEST(RouteUnion, AssignReplacesTheMemberObjectOnce) {
  TRoute_Base src(nullptr), dst(nullptr);
  src.Setgrp(slave_group(src, 7, 2));
  dst.Setby_name(by_name(dst, "old"));
  dst.Assign(src);
  ASSERT_EQ(dst.Get_type(), TRouteType::rtSlaveGroup);
  // The two routes must hold separate objects. With a shared pointer both destructors would
  // release the same group.
  EXPECT_NE(dst.Getgrp(), src.Getgrp());
  // The copy's parent has to be the target. A parent still pointing at src would dangle as soon as
  // src went away before dst.
  EXPECT_EQ(dst.Getgrp()->KDBParent(), &dst);
  EXPECT_TRUE(dst.Equals(src));
  // The target now holds a slave group from the first call, so this one has to replace or
  // overwrite it without leaking it or freeing it twice.
  dst.Assign(src);  // over a slave group of its own
  EXPECT_TRUE(dst.Equals(src));
  // Only the source's group changes, from 7 to 8, while the target's copy keeps 7, so the routes
  // stop being equal.
  src.Getgrp()->grp_id = 8;  // the copy is deep
  EXPECT_FALSE(dst.Equals(src));
  TRoute_Base plain(nullptr);
  plain.Set_type(TRouteType::rtConference);
  // Assigning a route without a member must also drop the group the target still holds, leaving
  // just the selector.
  dst.Assign(plain);
  EXPECT_EQ(dst.Get_type(), TRouteType::rtConference);
  EXPECT_TRUE(dst.Equals(plain));
}

TEST(RouteUnion, Equality) {
  // Each row has two functions that prepare one route each, plus the result expected from
  // comparing them. The rows cover equal kinds without a member, both halves of an id, equal
  // values, one number under two kinds, and differing texts inside an owned object.
  struct Case {
    const char* name;
    std::function<void(TRoute_Base&)> a, b;
    bool equal;
  } cases[] = {
      {"two internal routes", [](TRoute_Base& r) { r.Set_type(TRouteType::rtInternal); },
       [](TRoute_Base& r) { r.Set_type(TRouteType::rtInternal); }, true},
      {"locations differ in box only", [](TRoute_Base& r) { r.Setlocation_id({1, 5}); },
       [](TRoute_Base& r) { r.Setlocation_id({2, 5}); }, false},
      {"same PCM group", [](TRoute_Base& r) { r.Setpcm_grp(2); }, [](TRoute_Base& r) { r.Setpcm_grp(2); }, true},
      {"PCM and FXO group of one number", [](TRoute_Base& r) { r.Setpcm_grp(2); },
       [](TRoute_Base& r) { r.Setfxo_grp(2); }, false},
      {"names differ", [](TRoute_Base& r) { r.Setby_name(by_name(r, "a")); },
       [](TRoute_Base& r) { r.Setby_name(by_name(r, "b")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh routes for every row, so no kind or member is carried over from the row before.
    TRoute_Base a(nullptr), b(nullptr);
    c.a(a);
    c.b(b);
    // The PCM and FXO row sets 2 on both sides and still expects false: the kind takes part in the
    // comparison, not just the number.
    EXPECT_EQ(a.Equals(b), c.equal);
  }
}

// The wire record is filled by hand to reach a state in which the selector names a new kind but
// the member belonging to it is flagged as unchanged.
TEST(RouteUnion, AMemberNotSentKeepsTheRouteAsItWas) {
  TRoute_Base r(nullptr);
  r.Setby_name(by_name(r, "keep me"));
  X_CallRouting_TRoute env{};
  // The route as a whole is flagged as changed, which leaves the member's own flag as the deciding
  // one.
  env.NewState = sau_Changed;
  env.val_.type = xrtSipServer;
  env.val_.sip_server_id.NewState = sau_Same;
  // A value is present although its flag says it was not sent. If the read ignored the flag, the
  // route would become SIP server 9 and the next expectation would fail.
  env.val_.sip_server_id.val_ = 9;
  r.GetFromEnvelope(env);
  ASSERT_EQ(r.Get_type(), TRouteType::rtByName);
  EXPECT_EQ(r.Getby_name()->name, "keep me");
  // Only the flag differs from the first read. The same record now switches the route to
  // rtSipServer with 9, and the named route is replaced.
  env.val_.sip_server_id.NewState = sau_Changed;
  r.GetFromEnvelope(env);
  EXPECT_EQ(r.Get_type(), TRouteType::rtSipServer);
  EXPECT_EQ(r.Getsip_server_id(), 9);
}

TEST(RouteUnion, TextsAreCutToTheirWireMaximum) {
  TRoute_Base r(nullptr);
  // The letter takes one byte in UTF-8, so characters and bytes agree here: 300 go in and 256 come
  // back.
  r.Setby_name(by_name(r, QString(300, QLatin1Char('n'))));
  auto back = round_trip(r);
  EXPECT_EQ(back->Getby_name()->name.size(), 256);

  TDialPlanRoute_Base dr(nullptr);
  // This text has its own, smaller maximum: of 70 digits the first 64 remain.
  dr.transform = QString(70, QLatin1Char('9'));
  X_CallRouting_TDialPlanRoute env{};
  dr.PutToEnvelope(env);
  TDialPlanRoute_Base copy(nullptr);
  copy.GetFromEnvelope(env);
  TDialPlanRoute_Base::FreeEnvelope(env);
  EXPECT_EQ(copy.transform, QString(64, QLatin1Char('9')));
}

TEST(BranchApplianceRecords, DefaultsEqualityAndWireMaximum) {
  // CreateInstance hands over a raw pointer that the caller must release, hence the unique_ptr
  // around it.
  std::unique_ptr<TVelmWrenDialPlan_Base> dp(TVelmWrenDialPlan_Base::CreateInstance(nullptr));
  // The chained reads rely on the nested objects being created together with the plan, since
  // nothing here creates them.
  EXPECT_EQ(dp->Base_survive->_type, TVelmWrenSurviveType::npr_DevList);
  EXPECT_EQ(dp->Base_survive->Base_devices->fxs->Count(), 0);
  EXPECT_EQ(dp->Base_survive->Base_devices->residents->Count(), 0);
  EXPECT_FALSE(dp->Base_survive->Base_devices->use_proxy_devices);
  EXPECT_TRUE(dp->Base_survive->address.isEmpty());
  EXPECT_TRUE(dp->outside->extension.isEmpty());

  // Ten digits against a maximum of eight: the end is dropped, so 9 and 0 are missing after the
  // read.
  dp->outside->extension = "1234567890";
  X_CallRouting_TVelmWrenDialPlan env{};
  dp->PutToEnvelope(env);
  std::unique_ptr<TVelmWrenDialPlan_Base> back(TVelmWrenDialPlan_Base::CreateInstance(nullptr));
  back->GetFromEnvelope(env);
  TVelmWrenDialPlan_Base::FreeEnvelope(env);
  EXPECT_EQ(back->outside->extension, "12345678");

  TVelmWrenResidentDevRef a(nullptr), b(nullptr);
  // Both ids have 7 as their second part and differ only in the first, so a comparison of the
  // second part alone would wrongly find them equal.
  a.resident_id = {1, 7};
  b.resident_id = {2, 7};
  EXPECT_FALSE(a.Equals(b));
  b.resident_id = {1, 7};
  EXPECT_TRUE(a.Equals(b));
}

// ---- ITSP and location records on their own ----

namespace {

// 20 two-byte characters: 40 bytes of UTF-8; 35 of them: 70 bytes.
QString wide(int n) { return QString(n, QChar(0x00E9)); }

}  // namespace

TEST(ITSPRecords, ANewEntryHoldsValueZeroEverywhereAndFiveEmptyChildren) {
  TITSP_Base e(nullptr);
  EXPECT_EQ(e.itsp_id, 0);
  EXPECT_TRUE(e.name.isEmpty());
  EXPECT_FALSE(e.active);
  EXPECT_EQ(e.itsp_type, TITSPType::TSIP_INTERNAL);
  EXPECT_EQ(e.itsp_sip_type, T_ITSP_SIP_Type::ist_SIP);
  EXPECT_EQ(e.video_quality, TVideoQuality::VQ_NO);
  EXPECT_EQ(e.list_kind, TSIPServersListKind::slkService);
  EXPECT_EQ(e.connection_type, TConnectionType::ctLAN);
  EXPECT_EQ(e.domain_in_request_uri, TDomainInRequestURI::DOMAIN_IN_IP);
  EXPECT_EQ(e.unsupported_media_type, TUnsupportedMediaTypeCode::umt415);
  EXPECT_EQ(e.sip_trasnport, TSIPTransportType::TSIP_UDP);
  EXPECT_EQ(e.servers->Count(), 0);
  // The list upcasts the five children to their common base so that one loop can test them all.
  for (const TKDBObject* child : std::initializer_list<const TKDBObject*>{
           e.registration, e.from_source, e.from_name, e.cid_opt_header, e.domain_in_to_source})
    EXPECT_NE(child, nullptr);
  EXPECT_TRUE(e.registration->user_name.isEmpty());
  EXPECT_EQ(e.cid_opt_header->_type, TCIdOptionalHeaderType::cohNone);
  // The source object exists even though the header kind is cohNone, so unlike a route's member it
  // does not depend on the selected kind.
  ASSERT_NE(e.cid_opt_header->source, nullptr);
}

TEST(ITSPRecords, TextsAreCutAndTheServerOrderCounts) {
  TITSP_Base e(nullptr);
  // The 20 characters would fit a limit of 32 characters, yet 16 are expected back: the maximum is
  // 32 bytes, and a two-byte character is never split.
  e.name = wide(20);
  e.profile_name = wide(20);
  // 70 bytes against a maximum of 64 leave 32 characters.
  e.registration->password = wide(35);
  X_CallRouting_TITSP env{};
  e.PutToEnvelope(env);
  TITSP_Base back(nullptr);
  back.GetFromEnvelope(env);
  TITSP_Base::FreeEnvelope(env);
  EXPECT_EQ(back.name, wide(16));
  EXPECT_EQ(back.profile_name, wide(16));
  EXPECT_EQ(back.registration->password, wide(32));

  // The realm is written and read as a record of its own and cuts its password at the same 64
  // bytes.
  TSIPRealm realm(nullptr);
  realm.password = wide(35);
  X_CallRouting_TSIPRealm renv{};
  realm.PutToEnvelope(renv);
  TSIPRealm rback(nullptr);
  rback.GetFromEnvelope(renv);
  TSIPRealm::FreeEnvelope(renv);
  EXPECT_EQ(rback.password, wide(32));

  // Both entries get the same two servers in opposite order, so only the order can make them
  // unequal.
  TITSP_Base a(nullptr), b(nullptr);
  for (const char* addr : {"a.example", "b.example"}) {
    auto* s = TSIPServer::CreateInstance(&a);
    s->address = QString::fromLatin1(addr);
    a.servers->Add(s);
  }
  for (const char* addr : {"b.example", "a.example"}) {
    auto* s = TSIPServer::CreateInstance(&b);
    s->address = QString::fromLatin1(addr);
    b.servers->Add(s);
  }
  EXPECT_FALSE(a.Equals(b));
  // Two servers are already in the list. Adding for i from 2 to 63 brings 62 more, which fills it
  // to exactly 64.
  for (int i = 2; i < 64; ++i) a.servers->Add(TSIPServer::CreateInstance(&a));
  auto* extra = TSIPServer::CreateInstance(&a);
  EXPECT_THROW(a.servers->Add(extra), EKDBArrayOverflow);
  // The failed Add did not take the server over, so the test still owns it and has to delete it.
  delete extra;
  EXPECT_EQ(a.servers->Count(), 64);
}

TEST(ITSPRecords, ARegistrationNotSentStaysAsItWas) {
  TITSP_Base e(nullptr);
  e.registration->user_name = QStringLiteral("kept");
  e.registration->enable = true;
  TITSP_Base source(nullptr);
  source.name = QStringLiteral("Carrier");
  source.calls_limit = 12;
  source.registration->user_name = QStringLiteral("sent");
  CallRouting_TITSP w{};
  source.CopyToX(w);
  // The registration text stays in the record and only its flag is turned back. The read must
  // therefore go by the flag and leave both user_name and enable in e as they were.
  w.registration.NewState = sau_Same;
  e.CopyFromX(w);
  w.registration.NewState = sau_Changed;  // released only when flagged
  TITSP_Base::FreeToXMem(w);
  EXPECT_EQ(e.name, QStringLiteral("Carrier"));
  EXPECT_EQ(e.calls_limit, 12);
  EXPECT_EQ(e.registration->user_name, QStringLiteral("kept"));
  EXPECT_TRUE(e.registration->enable);
}

TEST(LocationRecords, DefaultsTextsAndRangeOrder) {
  TLocation_Base l(nullptr);
  EXPECT_EQ(l.location_id, 0);
  EXPECT_FALSE(l.is_default);
  EXPECT_EQ(l.connection_type, TConnectionType::ctLAN);
  EXPECT_TRUE(l.name.isEmpty());
  EXPECT_EQ(l.Base_emergency_phones->Count(), 0);
  EXPECT_EQ(l.Base_ip_ranges->Count(), 0);
  // The emergency route's route comes from the factory: the registered class's new route.
  TEmergencyRoute_Base er(nullptr);
  // A route made by the factory directly is the yardstick. Comparing kind and class name with it
  // keeps the test valid whichever class is registered.
  std::unique_ptr<TRoute_Base> fresh(TRoute_Base::CreateInstance(nullptr));
  ASSERT_NE(er.Base_route, nullptr);
  EXPECT_EQ(er.Base_route->Get_type(), fresh->Get_type());
  EXPECT_STREQ(er.Base_route->ClassName(), fresh->ClassName());

  // Single-byte letters, so 50 characters are 50 bytes, cut to 40. The three texts below have 40
  // bytes each and a maximum of 32, which leaves 16 characters.
  l.timezone = QString(50, QLatin1Char('z'));
  l.name = wide(20);
  l.ANI = wide(20);
  l.caller_id = wide(20);
  X_CallRouting_TLocation env{};
  l.PutToEnvelope(env);
  TLocation_Base back(nullptr);
  back.GetFromEnvelope(env);
  TLocation_Base::FreeEnvelope(env);
  EXPECT_EQ(back.timezone, QString(40, QLatin1Char('z')));
  EXPECT_EQ(back.name, wide(16));
  EXPECT_EQ(back.ANI, wide(16));
  EXPECT_EQ(back.caller_id, wide(16));

  TLocation_Base a(nullptr), b(nullptr);
  // The lists hold the same ranges, 1 then 2 and 2 then 1, so equality has to compare position by
  // position.
  for (std::int32_t first : {1, 2}) {
    auto* r = TIPRange_Base::CreateInstance(&a);
    r->first = first;
    a.Base_ip_ranges->Add(r);
  }
  for (std::int32_t first : {2, 1}) {
    auto* r = TIPRange_Base::CreateInstance(&b);
    r->first = first;
    b.Base_ip_ranges->Add(r);
  }
  EXPECT_FALSE(a.Equals(b));
}
