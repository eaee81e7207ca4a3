// Locations, emergency numbers, IP ranges, ITSPs, codec profiles, the pipe and codec exceptions
// of the call-routing module: the checks on their own, and edits validated, committed to velmsim
// (127.0.151.1) and read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../configdb/ConfigTransactions.h"
#include "../../uilib/AdminLoginSupport.h"
#include "CallRoutingSites.h"
#include "InputErrorTexts.h"
#include "SipProfiles.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"

using namespace KDB_CallRouting;

namespace {

// Goes both into the simulator's options and into the admin connection, so the two sides agree
// when the suite logs in.
constexpr const char* kPassword = "Sites-Routing-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// The simulated system the suite runs against. Its options are built in a static function because
// the base class needs them before any member of this struct exists.
struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    // The address is put together in host order, highest octet first: 127 in the top byte, 151
    // shifted by 8 and 1 at the bottom give 0x7F009701.
    o.address = 0x7F000000u | (151u << 8) | 1u;
    o.admin_password = kPassword;
    return o;
  }
};

quint32 ip(const char* dotted) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
  return quint32(a << 24 | b << 16 | c << 8 | d);
}

// Builds a configuration tree without a parent, apart from the live one of the module. The caller
// owns it, and the pointers the other helpers return point into it, so they last no longer than
// the tree.
std::unique_ptr<TLocations> NewLocations() {
  return std::unique_ptr<TLocations>(static_cast<TLocations*>(TLocations_Base::CreateInstance(nullptr)));
}

// Adds either form of range. With a last address and an nml of -1 it is a plain first-to-last
// range; with a null last it is a subnet whose mask length is nml. Nothing is checked here, so
// cases can add invalid ranges on purpose.
TIPRange* AddRange(TLocation* loc, const char* first, const char* last, int nml) {
  auto* r = static_cast<TIPRange*>(TIPRange_Base::CreateInstance(loc));
  // The field is a signed 32-bit number, so addresses whose first octet is 128 or more are
  // negative in it. Code that orders ranges has to go back to unsigned first.
  r->first = std::int32_t(ip(first));
  r->last = last ? std::int32_t(ip(last)) : 0;
  r->nml = nml;
  loc->Base_ip_ranges->Add(r);
  return r;
}

// A location with one valid emergency number routed out, so only what a case adds shows.
TLocation* AddSite(TLocations& all, const char* name) {
  // The empty steps matter as much as the name: without a number the location reports that none is
  // configured, and a route's transmitted number starts out blank, which does not count as valid.
  TLocation* l = all.AddLocation(QString::fromLatin1(name), QStringLiteral("Europe/Berlin"));
  TEmergencyPhone* p = l->AddEmergencyPhone();
  p->dialed_phone = QStringLiteral("112");
  p->AddEmergencyRoute()->real_phone = QStringLiteral("112");
  return l;
}

// Users and system services as the central lists would answer.
struct FakePeers : TCallRoutingPeers {
  // One direct number with the kind and name of its owner, the parts that show up in the texts
  // about a clashing ANI.
  struct Did {
    QString number;
    TLocations::TDIDOwnerKind kind;
    QString name;
  };
  // Filled by a test before the check runs, as are the two extension lists.
  std::vector<Did> dids;
  QStringList userExtensions, serviceExtensions;
  void CollectDIDs(const TFile& file) const override {
    // The address of the entry serves as the owner's identity, so two entries with the same name
    // still count as different owners. It holds as long as the vector is not changed.
    for (const Did& d : dids) file(d.number, &d, d.kind, d.name);
  }
  // Cuts the number asked for to its first eight characters before looking it up without regard to
  // case. Asking for 123456789 therefore finds the user 12345678, while a listed extension longer
  // than eight characters could not be found.
  bool HasNativeUserWithExtension(const QString& e) const override {
    return userExtensions.contains(e.left(8), Qt::CaseInsensitive);
  }
  // Cuts and compares in the same way as the user lookup, but against the services' list, so a
  // test decides by the list it fills which of the two errors appears.
  bool HasServiceWithExtension(const QString& e) const override {
    return serviceExtensions.contains(e.left(8), Qt::CaseInsensitive);
  }
};

// One simulator and one connection serve the whole suite. What a test stores stays in the system
// for the tests after it, so a test that relies on positions or ids of stored data depends on what
// ran before. Trees made by the New helpers are not affected by this.
class CallRoutingSitesTest : public ::testing::Test {
 protected:
  // The simulator comes first because the connection needs its address. The module classes are
  // registered before any test clones module data. Whether the login worked is not checked here;
  // tests that need it assert it themselves.
  static void SetUpTestSuite() {
    sys_ = new System;
    conn_ = new Admin_Connection(sys_->address(), kPassword);
    RegisterCallRoutingClasses();
    KDB_SipProfiles::RegisterSipProfilesModule();
  }
  // Goes in the reverse order, so the connection is closed while the system it talks to still
  // exists.
  static void TearDownTestSuite() {
    delete conn_;
    delete sys_;
  }
  // The peers that tests install are local variables of the test body. Without this reset the
  // module would keep a pointer to a destroyed object and the next check would call through it.
  void TearDown() override { SetCallRoutingPeers(nullptr); }
  // Writes an edited copy to the system in one transaction and then brings the live objects up to
  // date. The copy stays the caller's, and tests go on comparing with it afterwards. A failed
  // assertion in here leaves only this function, so the calling test carries on and fails again at
  // its own comparisons.
  template <class T>
  static void Store(T* copy) {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    CallRoutingModule().QueueForUpdate(tx, {copy});
    ASSERT_EQ(config_test::commit_transaction(), 0);
    // Tests read the live objects straight after storing. Without the refresh they could still see
    // the state from before the commit.
    TKDBModulesList::Get().RefreshChanged();
  }
  static System* sys_;
  static Admin_Connection* conn_;
};
System* CallRoutingSitesTest::sys_ = nullptr;
Admin_Connection* CallRoutingSitesTest::conn_ = nullptr;

}  // namespace

// ---- IP ranges ----------------------------------------------------------------------------------

TEST_F(CallRoutingSitesTest, IPRangeValidityAndText) {
  // A null last marks a subnet case, in which nml is the mask length. In the other cases nml is
  // -1. The text is both the expected display form and the label of a failure.
  struct Case {
    const char* first;
    const char* last;
    int nml;
    bool valid;
    const char* text;
  } cases[] = {
      {"10.0.0.1", "10.0.0.9", -1, true, "10.0.0.1 - 10.0.0.9"},
      {"10.0.0.9", "10.0.0.9", -1, true, "10.0.0.9 - 10.0.0.9"},
      {"10.0.0.9", "10.0.0.1", -1, false, "10.0.0.9 - 10.0.0.1"},
      {"0.0.0.0", "10.0.0.1", -1, false, "0.0.0.0 - 10.0.0.1"},
      {"10.0.0.1", "200.0.0.1", -1, true, "10.0.0.1 - 200.0.0.1"},  // unsigned comparison
      {"10.0.0.0", nullptr, 24, true, "10.0.0.0/24"},
      {"10.0.0.5", nullptr, 24, false, "10.0.0.5/24"},  // not the network address
      {"0.0.0.0", nullptr, 8, false, "0.0.0.0/8"},
      {"10.0.0.0", nullptr, 0, false, "10.0.0.0/0"},
      {"10.0.0.1", nullptr, 32, false, "10.0.0.1/32"},
      {"192.168.0.0", nullptr, 16, true, "192.168.0.0/16"},
  };
  auto all = NewLocations();
  TLocation* loc = all->AddLocation(QStringLiteral("A"), QString());
  // All cases add to the same location. Several of the ranges overlap and are still expected to be
  // valid, because validity of a range depends on its own fields alone.
  for (const Case& c : cases) {
    TIPRange* r = AddRange(loc, c.first, c.last, c.nml);
    EXPECT_EQ(r->IsValid(), c.valid) << c.text;
    // Invalid ranges must be displayed too, since the user has to see what to correct. The text
    // shows the values as entered, neither swapped nor masked.
    EXPECT_EQ(r->AsString(), QString::fromLatin1(c.text));
  }
  // The list holds valid and invalid ranges by now, and a single invalid one is enough to make the
  // answer for the whole list false.
  EXPECT_FALSE(loc->ip_ranges()->AreRangesValid());
}

TEST_F(CallRoutingSitesTest, OverlappingRangesOfDifferentLocationsAreMarked) {
  struct Range {
    // Index into the locations built for the case, which is also the number in the name "Site N".
    int location;
    const char* first;
    const char* last;
    int nml;
  };
  struct Case {
    const char* name;
    std::vector<Range> ranges;
    // Its size also decides how many locations are built, so it needs an entry for each location
    // index used in the ranges.
    std::vector<bool> conflicted;  // per location
  } cases[] = {
      {"subnet against range", {{0, "10.0.0.0", nullptr, 24}, {1, "10.0.0.255", "10.0.1.10", -1}}, {true, true}},
      {"touching end points", {{0, "10.0.0.1", "10.0.0.9", -1}, {1, "10.0.0.9", "10.0.0.20", -1}}, {true, true}},
      {"adjacent ranges", {{0, "10.0.0.1", "10.0.0.9", -1}, {1, "10.0.0.10", "10.0.0.20", -1}}, {false, false}},
      {"nested ranges of one location", {{0, "10.0.0.1", "10.0.0.99", -1}, {0, "10.0.0.5", "10.0.0.9", -1}},
       {false, false}},
      {"one location nested, another apart",
       {{0, "10.0.0.0", nullptr, 24}, {0, "10.0.0.1", "10.0.0.2", -1}, {1, "10.0.1.0", nullptr, 24}},
       {false, false}},
      {"invalid range takes no part", {{0, "10.0.0.5", nullptr, 24}, {1, "10.0.0.1", "10.0.0.9", -1}}, {false, false}},
      {"three pairwise",
       {{0, "10.0.0.1", "10.0.0.50", -1}, {1, "10.0.0.40", "10.0.0.90", -1}, {2, "10.0.0.30", "10.0.0.45", -1}},
       {true, true, true}},
      {"high addresses order last", {{0, "200.0.0.0", nullptr, 8}, {1, "10.0.0.0", nullptr, 8}}, {false, false}},
  };
  // The ends of a range belong to it. A /24 ending in .255 meets a range starting at .255, and two
  // ranges sharing .9 overlap, but one ending at .9 and one starting at .10 do not. Ranges of the
  // same location may overlap freely.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto all = NewLocations();
    std::vector<TLocation*> locs;
    for (std::size_t i = 0; i < c.conflicted.size(); ++i)
      locs.push_back(AddSite(*all, std::string("Site " + std::to_string(i)).c_str()));
    for (const Range& r : c.ranges) AddRange(locs[std::size_t(r.location)], r.first, r.last, r.nml);
    // This separate checker is run to learn which partner it picks for each location. The errors
    // themselves come from CheckErrors below, and the loop then compares the two.
    TIPRangeChecker checker(*all->Locations());
    checker.CheckIntersections();
    all->CheckErrors(nullptr);
    for (std::size_t i = 0; i < locs.size(); ++i) {
      const QStringList errors = OwnErrors(*locs[i]);
      // Counts rather than just looks for the error. In the case of three ranges each location
      // overlaps both others, and still gets one message, not two.
      int overlaps = 0;
      // Other errors may be present and are passed over. The case with an invalid range, for
      // example, has the error about that range but none about an overlap.
      for (const QString& e : errors)
        if (e.startsWith(QStringLiteral("IP range overlaps with IP range of location "))) {
          ++overlaps;
          // Index of the location this one was matched with. With three overlapping locations
          // either of the others would do, so the expected text is built from the checker's answer
          // instead of being fixed in the table.
          const int partner = checker.Conflicts()[i];
          // A negative index would make the lines below compare nonsense, so the test ends here if
          // an overlap was reported without a partner.
          ASSERT_GE(partner, 0);
          EXPECT_NE(std::size_t(partner), i);
          EXPECT_EQ(e, QStringLiteral("IP range overlaps with IP range of location Site %1").arg(partner));
        }
      EXPECT_EQ(overlaps, c.conflicted[i] ? 1 : 0) << errors.join(QStringLiteral(" | ")).toStdString();
    }
    // Each marked pair names each other when there are just two locations.
    if (locs.size() == 2 && c.conflicted[0]) {
      EXPECT_EQ(checker.Conflicts()[0], 1);
      EXPECT_EQ(checker.Conflicts()[1], 0);
    }
  }
}

TEST_F(CallRoutingSitesTest, InvalidRangeIsReportedOnItsLocation) {
  auto all = NewLocations();
  TLocation* a = AddSite(*all, "A");
  AddRange(a, "10.0.0.5", nullptr, 24);
  all->CheckErrors(nullptr);
  // Comparing the whole list shows that the invalid range is reported once and that the location
  // has no other error.
  EXPECT_EQ(OwnErrors(*a), QStringList{QStringLiteral("IP range of location is not valid")});
}

// ---- locations and emergency numbers -----------------------------------------------------------

TEST_F(CallRoutingSitesTest, LocationAndEmergencyNumberChecks) {
  FakePeers peers;
  // The second extension has exactly eight digits. The case that dials 123456789 matches it
  // because the peers compare just the first eight.
  peers.userExtensions << QStringLiteral("200") << QStringLiteral("12345678");
  peers.serviceExtensions << QStringLiteral("300");
  // Has to happen before the checks, which ask the installed peers about users and services.
  SetCallRoutingPeers(&peers);
  // One location is built from each row. The three lists say where an error is filed as well as
  // what it says: a wrong transmitted number, for instance, belongs to the route and leaves the
  // number and the location without errors of their own.
  struct Case {
    const char* name;
    const char* dialed;   // null: no emergency number
    const char* real;     // transmitted number of its route
    const char* other;    // a second emergency number of the same location
    QStringList location; // errors filed on the location
    QStringList phone;    // errors filed on the first emergency number
    QStringList route;    // errors filed on its route
  } cases[] = {
      {"Valid", "911", "911", nullptr, {}, {}, {}},
      {"  ", "911", "911", nullptr, {"Name of location is blank."}, {}, {}},
      {"Twin", "911", "911", nullptr, {"Duplicate location name"}, {}, {}},
      {"No number", nullptr, nullptr, nullptr, {"No emergency service number is configured for location"}, {}, {}},
      {"Dashes", "9-1-1", "911", nullptr, {}, {}, {}},
      {"Letters", "HELP", "911", nullptr, {}, {"Emergency phone number is incorrect"}, {}},
      {"Star", "*", "911", nullptr, {}, {}, {}},
      {"Twice", "911", "911", "911", {}, {"Duplicate emergency number within the same location"}, {}},
      {"User", "200", "911", nullptr, {}, {"Emergency number duplicates user's extension"}, {}},
      {"Cut to 8", "123456789", "911", nullptr, {}, {"Emergency number duplicates user's extension"}, {}},
      {"Service", "300", "911", nullptr, {}, {"Emergency number duplicates system service extension"}, {}},
      {"Transmitted", "911", "n/a", nullptr, {}, {}, {"Transmitted number is incorrect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto all = NewLocations();
    // The name ends in a blank and the case is called "Twin" without one. The two are still
    // duplicates, so blanks at the end do not make a name different.
    AddSite(*all, "Twin ");
    TLocation* loc = all->AddLocation(QString::fromLatin1(c.name), QString());
    TEmergencyPhone* p = nullptr;
    TEmergencyRoute* r = nullptr;
    // Both pointers stay null in the case without a number, and the comparisons below skip them.
    if (c.dialed) {
      p = loc->AddEmergencyPhone();
      p->dialed_phone = QString::fromLatin1(c.dialed);
      r = p->AddEmergencyRoute();
      r->real_phone = QString::fromLatin1(c.real);
    }
    // The second number gets no route. Its own errors are not compared; what counts is that the
    // first number is marked as a duplicate while the location is not.
    if (c.other) loc->AddEmergencyPhone()->dialed_phone = QString::fromLatin1(c.other);
    all->CheckErrors(nullptr);
    EXPECT_EQ(OwnErrors(*loc), c.location);
    if (p) {
      EXPECT_EQ(OwnErrors(*p), c.phone);
    }
    if (r) {
      EXPECT_EQ(OwnErrors(*r), c.route);
    }
    // Every error reaches the locations above.
    if (!c.location.isEmpty() || !c.phone.isEmpty() || !c.route.isEmpty()) {
      // Errors are filed on the object they concern, yet the top of the tree has to answer that
      // there are some, whether they sit on a location, a number or a route.
      EXPECT_TRUE(all->HasErrors());
    }
  }
}

// The argument of CheckErrors limits the work: null checks everything, a child checks that child.
// The price is that errors on the other children are neither added nor removed, and the steps
// below show both sides.
TEST_F(CallRoutingSitesTest, ChangedChildIsTheOnlyNumberChecked) {
  auto all = NewLocations();
  TLocation* loc = AddSite(*all, "A");
  TEmergencyPhone* bad = loc->AddEmergencyPhone();
  bad->dialed_phone = QStringLiteral("abc");
  // Position 0 is the valid number that AddSite created, ahead of the one added here.
  TEmergencyPhone* good = loc->emergency_phones()->GetItem(0);
  all->CheckErrors(loc);  // the changed location with all its numbers
  EXPECT_EQ(OwnErrors(*bad), QStringList{QStringLiteral("Emergency phone number is incorrect")});
  bad->dialed_phone = QStringLiteral("113");
  loc->CheckErrors(good);  // only the changed number: the other keeps what it had
  // The number has already been corrected to 113, but its old error remains because the check was
  // asked about the other number.
  EXPECT_TRUE(bad->HasErrors());
  loc->CheckErrors(bad);
  // The number never got a route, so a missing route is not an error of the number.
  EXPECT_FALSE(bad->HasErrors());
  EXPECT_FALSE(loc->HasErrors());
}

TEST_F(CallRoutingSitesTest, AniAgainstOtherNumbers) {
  FakePeers peers;
  // The numbers differ in length and punctuation on purpose. For matching, +1 (555) 777-0100
  // counts as the digits 15557770100, while messages quote it as it was entered.
  peers.dids = {{QStringLiteral("5550100"), TLocations::TDIDOwnerKind::User, QStringLiteral("jdoe")},
                {QStringLiteral("+1 (555) 777-0100"), TLocations::TDIDOwnerKind::Service, QStringLiteral("Sales")},
                {QStringLiteral("4400"), TLocations::TDIDOwnerKind::Service, QStringLiteral("Desk")}};
  SetCallRoutingPeers(&peers);
  // The errors are those expected on "Main". What the same clash files on "Branch" is not
  // compared.
  struct Case {
    const char* ani;
    const char* otherAni;  // of a second location "Branch"
    QStringList errors;
  } cases[] = {
      {"5550100", nullptr, {"ANI Duplicates DID \"5550100\" of Velm User \"jdoe\""}},
      {"  5550100 ", nullptr, {"ANI Duplicates DID \"5550100\" of Velm User \"jdoe\""}},
      // The ANI is the longer number: the DID is its tail.
      {"15554400", nullptr, {"DID \"4400\" of System Service \"Desk\" matches the last digits of this ANI"}},
      // The ANI is the shorter number: it is the DID's tail.
      {"7770100", nullptr,
       {"ANI matches the last digits of DID \"+1 (555) 777-0100\" of System Service \"Sales\""}},
      {"0100", nullptr,
       {"ANI matches the last digits of DID \"+1 (555) 777-0100\" of System Service \"Sales\"",
        "ANI matches the last digits of DID \"5550100\" of Velm User \"jdoe\""}},
      {"333", "333", {"ANI Duplicates ANI \"333\" of Location \"Branch\""}},
      {"4333", "333", {"ANI \"333\" of Location \"Branch\" matches the last digits of this ANI"}},
      {"333", "9333", {"ANI matches the last digits of ANI \"9333\" of Location \"Branch\""}},
      // The group of numbers ending in 00 holds numbers that are not tails of this ANI.
      {"6600", "00", {"ANI \"00\" of Location \"Branch\" matches the last digits of this ANI"}},
      {"   ", nullptr, {}},
      {"", nullptr, {}},
  };
  // Traced for 0100: it is the tail of 5550100 and of 15557770100, so two errors are due, but not
  // of 4400. For 15554400 the roles are reversed, as the stored number 4400 is the tail of the
  // ANI, and the wording changes with it. Equal numbers are reported as duplicates and not as
  // tails as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ani);
    auto all = NewLocations();
    TLocation* loc = AddSite(*all, "Main");
    loc->ANI = QString::fromLatin1(c.ani);
    // Without a second number there is no second location, so such cases test the ANI against the
    // peers' numbers alone.
    if (c.otherAni) AddSite(*all, "Branch")->ANI = QString::fromLatin1(c.otherAni);
    all->CheckErrors(nullptr);
    QStringList expected = c.errors;
    // The table lists errors in reading order. Sorting brings them into the order in which
    // OwnErrors returns them.
    expected.sort();
    EXPECT_EQ(OwnErrors(*loc), expected);
  }
}

TEST_F(CallRoutingSitesTest, LookupsAndCounters) {
  auto all = NewLocations();
  TLocation* a = all->AddLocation(QStringLiteral("Head office"), QStringLiteral("UTC"));
  TLocation* b = all->AddLocation2(QStringLiteral("Branch"), QStringLiteral("UTC"), QStringLiteral("7*"));
  // Ids start at 1 and follow the order of creation, whereas indexes in the list start at 0.
  // Lookups by id and by index must not be mixed up.
  EXPECT_EQ(a->location_id, 1);
  EXPECT_EQ(b->location_id, 2);
  EXPECT_EQ(b->free_range_park_auto_mask, QStringLiteral("7*"));
  EXPECT_EQ(a->connection_type, TConnectionType::ctLAN);
  EXPECT_TRUE(a->ANI.isEmpty());
  struct Lookup {
    const char* name;
    int index;
  } lookups[] = {{"Branch", 1}, {"branch", -1}, {"Head office", 0}, {"Head", -1}, {"", -1}};
  // Names are matched as a whole and with regard to case, so "branch" and "Head" find nothing. The
  // index is then -1 and the lookup of the object gives null.
  for (const Lookup& l : lookups) {
    EXPECT_EQ(all->GetLocationIndexByName(QString::fromLatin1(l.name)), l.index) << l.name;
    EXPECT_EQ(all->GetLocationByName(QString::fromLatin1(l.name)), l.index < 0 ? nullptr : all->Locations()->GetItem(l.index));
  }
  EXPECT_EQ(all->GetLocationById(2), b);
  EXPECT_EQ(all->GetLocationById(3), nullptr);
  EXPECT_EQ(all->GetLocationByDBId(b->LocationID()), b);
  EXPECT_EQ(b->LocationID().dbID, 2);
  EXPECT_EQ(b->LocationID().boxID, 0u);
  EXPECT_EQ(all->GetNameByIntId(1), QStringLiteral("Head office"));
  EXPECT_EQ(all->GetNameByIntId(9), QString());
  // No location is marked as default yet, so a fixed text stands in for the name.
  EXPECT_EQ(all->DefaultLocationName(), QStringLiteral("Invalid location"));
  b->is_default = true;
  EXPECT_EQ(all->DefaultLocation(), b);
  EXPECT_EQ(all->DefaultLocationName(), QStringLiteral("Branch"));
  qtvcl::StringList names;
  // An entry left from before must be gone afterwards: the call replaces the contents of the list
  // and does not append.
  names.Add(QStringLiteral("stale"));
  all->GetLocationNames(names);
  EXPECT_EQ(names.Texts(), (QStringList{QStringLiteral("Head office"), QStringLiteral("Branch")}));
  // Each name carries its location as the attached object, so a selection list can lead back to
  // the location without another search by name.
  EXPECT_EQ(names.ObjectAs<TLocation>(1), b);

  TEmergencyPhone* p = b->AddEmergencyPhone();
  p->dialed_phone = QStringLiteral("911");
  EXPECT_EQ(p->em_phone_id, 1);
  TEmergencyRoute* r1 = p->AddEmergencyRoute();
  TEmergencyRoute* r2 = p->AddEmergencyRoute();
  EXPECT_EQ(r1->em_route_id, 1);
  EXPECT_EQ(r2->em_route_id, 2);
  EXPECT_EQ(r1->route()->Get_type(), TRouteType::rtInternal);
  // The flag switches between two texts for the same route; an internal route gives a different
  // one for each value.
  EXPECT_EQ(r1->AsString(false), QStringLiteral("Extensions"));  // the route's destination text
  EXPECT_EQ(r1->AsString(true), QStringLiteral("This Velm"));
  // Both routes still lack a transmitted number. Setting them in the next step is all it takes to
  // make the routes valid.
  EXPECT_FALSE(p->AreRoutesValid());
  r1->real_phone = r2->real_phone = QStringLiteral("911");
  EXPECT_TRUE(p->AreRoutesValid());
  // A second number without any route, added for the row count below.
  b->AddEmergencyPhone();
  EXPECT_EQ(b->emergency_phones()->DisplayRowCount(), 3);  // two routes, then one row for none
  EXPECT_TRUE(all->HasRouteWithNumber(QStringLiteral("911")));
  EXPECT_FALSE(all->HasRouteWithNumber(QStringLiteral("112")));
  TUniqueStringIndex numbers;
  all->CollectEmergencyNumbers(numbers);
  // The number has two routes but counts once, since the index holds emergency numbers and not
  // their routes.
  EXPECT_EQ(numbers.GetCount(QStringLiteral("911")), 1);
  ASSERT_EQ(numbers.GetList(QStringLiteral("911")).Count(), 1);
  EXPECT_EQ(numbers.GetList(QStringLiteral("911"))[0], p);

  all->DeleteLocation(a);
  EXPECT_EQ(all->Locations()->Count(), 1);
  all->DeleteLocation(a);  // no longer there: nothing happens
  EXPECT_EQ(all->Locations()->Count(), 1);
  // One location is left, with id 2. The next id is 3, so it does not follow from the count, which
  // would give 2 and clash with the remaining location.
  EXPECT_EQ(all->GetNextLocationID(), 3);
}

TEST_F(CallRoutingSitesTest, ListMaximaRaiseWithTheirTexts) {
  auto all = NewLocations();
  TLocation* loc = all->AddLocation(QStringLiteral("A"), QString());
  TEmergencyPhone* p = loc->AddEmergencyPhone();
  // Fills the list exactly to its maximum. None of these four may throw.
  for (int i = 0; i < 4; ++i) p->AddEmergencyRoute();
  try {
    p->AddEmergencyRoute();
    // Reached only if nothing was thrown. Without it the test would pass silently when the limit
    // is missing.
    ADD_FAILURE() << "fifth route taken";
  } catch (const EEmergencyListOverflow& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The emergency phone cannot have more than 4 routes."));
    EXPECT_EQ(e.ListLimit, 4);
  }
  EXPECT_EQ(p->routes()->Count(), 4);
  EXPECT_EQ(all->max_em_route_id, 4);  // the refused route took no id
  // Starts at 1 because one number exists already: 63 more make 64.
  for (int i = 1; i < 64; ++i) loc->AddEmergencyPhone();
  // Two things are checked on one exception. The inner handler catches it by its base class to
  // compare the text, and the outer macro checks its exact kind.
  EXPECT_THROW(
      {
        try {
          loc->AddEmergencyPhone();
        } catch (const EKDBArrayOverflow& e) {
          EXPECT_EQ(e.Message(), QStringLiteral("The location cannot have more than 64 emergency phones."));
          // Rethrows the same object with its type unchanged. Throwing a copy of e instead would
          // cut it down to the base class and the outer check would fail.
          throw;
        }
      },
      EEmergencyListOverflow);
  // The same range 64 times over: the list limits how many entries it takes and does not mind
  // duplicates.
  for (int i = 0; i < 64; ++i) AddRange(loc, "10.0.0.1", "10.0.0.2", -1);
  auto* extra = static_cast<TIPRange*>(TIPRange_Base::CreateInstance(loc));
  try {
    loc->Base_ip_ranges->Add(extra);
    ADD_FAILURE() << "65th range taken";
  } catch (const EIPRangeListOverflow& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The location cannot have more than 64 IP ranges."));
  }
  // A refused entry does not become part of the list and remains the caller's to delete. Entries
  // that were accepted go with the list.
  delete extra;
  // With the first location already present, 1023 more reach the maximum of 1024.
  for (int i = 1; i < 1024; ++i) all->AddLocation(QStringLiteral("L%1").arg(i), QString());
  try {
    all->AddLocation(QStringLiteral("one too many"), QString());
    ADD_FAILURE() << "1025th location taken";
  } catch (const ELocationListOverflow& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("You cannot have more than 1024 locations."));
  }
  EXPECT_EQ(all->Locations()->Count(), 1024);
  // The counter stands at the last accepted location, so the refused one used up no id.
  EXPECT_EQ(all->max_location_id, 1024);
}

TEST_F(CallRoutingSitesTest, VoiceGroupAndITSPUsage) {
  auto all = NewLocations();
  TEmergencyPhone* p = AddSite(*all, "A")->emergency_phones()->GetItem(0);
  // Setting the group is enough for the route to be found as a PCM route; the test does not set a
  // type. The same goes for the server id in the next line.
  p->AddEmergencyRoute()->route()->Setpcm_grp(3);
  p->AddEmergencyRoute()->route()->Setsip_server_id(7);
  EXPECT_TRUE(all->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, -1));
  // Same type and group as above, but with 2 in place of -1 as the last argument the route no
  // longer matches.
  EXPECT_FALSE(all->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 3, 2));
  EXPECT_FALSE(all->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, 3, -1));
  EXPECT_FALSE(all->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, 4, -1));
  EXPECT_TRUE(all->IsITSPInUse(7));
  // 3 is in use as a voice group but not as a provider. The two kinds of number must not be taken
  // for one another.
  EXPECT_FALSE(all->IsITSPInUse(3));
}

// ---- locations against the system ----------------------------------------------------------------

TEST_F(CallRoutingSitesTest, CountersRiseToTheLargestIdOnLoad) {
  ASSERT_TRUE(conn_->ok());
  struct Case {
    int storedCounter;
    int nextRouteId;
  } cases[] = {{40, 58}, {70, 71}};
  // After loading, the counter is the larger of its stored value and the highest id found. With 40
  // stored and a route 57 the next route gets 58; with 70 stored it gets 71. Otherwise a counter
  // that lags behind would hand out ids that are taken.
  for (const Case& c : cases) {
    std::unique_ptr<TLocations> copy(CallRoutingModule().Clone_locations());
    copy->max_em_route_id = c.storedCounter;
    TEmergencyPhone* p = copy->Locations()->GetItem(0)->emergency_phones()->GetItem(0);
    // Written straight into the field, which leaves the counter of the copy where it is. That is
    // how the two come to disagree.
    p->routes()->GetItem(0)->em_route_id = 57;
    Store(copy.get());
    // A new clone is needed because the counter is raised on loading. The copy that was stored
    // would still show the old value.
    std::unique_ptr<TLocations> again(CallRoutingModule().Clone_locations());
    TEmergencyRoute* r = again->Locations()->GetItem(0)->emergency_phones()->GetItem(0)->AddEmergencyRoute();
    EXPECT_EQ(r->em_route_id, c.nextRouteId) << c.storedCounter;
  }
}

TEST_F(CallRoutingSitesTest, EditedLocationsAreValidatedStoredAndReadBack) {
  TCallRoutingModule& m = CallRoutingModule();
  // Edits go to a clone, so the live configuration stays as it is until the copy has been stored.
  std::unique_ptr<TLocations> copy(m.Clone_locations());
  TLocation* branch = copy->AddLocation2(QStringLiteral("Branch"), QStringLiteral("Europe/Paris"), QStringLiteral("8*"));
  branch->ANI = QStringLiteral("+33 1 5550 2000");
  TEmergencyPhone* p = branch->AddEmergencyPhone();
  p->dialed_phone = QStringLiteral("112");
  p->AddEmergencyRoute()->real_phone = QStringLiteral("112");
  AddRange(branch, "192.168.1.128", "192.168.1.200", -1);  // inside the head office's subnet
  copy->CheckErrors(nullptr);
  EXPECT_EQ(OwnErrors(*branch),
            QStringList{QStringLiteral("IP range overlaps with IP range of location Head office")});
  branch->ip_ranges()->GetItem(0)->first = std::int32_t(ip("192.168.2.0"));
  branch->ip_ranges()->GetItem(0)->nml = 24;
  copy->CheckErrors(nullptr);
  EXPECT_FALSE(copy->HasErrors()) << AllErrors(*copy).join(QStringLiteral(" | ")).toStdString();
  Store(copy.get());
  const TLocations* live = m.locations();
  // Compares the whole tree after the way through the system and back, so a field lost in saving
  // or loading shows up even if no line below looks at it.
  EXPECT_TRUE(live->Equals(*copy));
  const TLocation* stored = live->GetLocationByName(QStringLiteral("Branch"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("192.168.2.0/24"));
  EXPECT_EQ(stored->emergency_phones()->GetItem(0)->routes()->GetItem(0)->real_phone, QStringLiteral("112"));
  // The head office from the initial data sits at index 0, so the new location comes second.
  EXPECT_EQ(live->GetLocationIndexByName(QStringLiteral("Branch")), 1);
}

// ---- ITSPs ----------------------------------------------------------------------------------------

namespace {

// Fills in an entry by hand, past CreateITSP, so that a test can choose the id and create
// combinations that the normal way would not give, such as blank names or two proxies. The
// configuration takes over the entry.
TITSP* AddEntry(TITSPConfig& c, int id, const char* name, T_ITSP_SIP_Type kind, TITSPType type, bool active) {
  auto* e = static_cast<TITSP*>(TITSP_Base::CreateInstance(&c));
  e->itsp_id = id;
  e->name = QString::fromLatin1(name);
  e->itsp_sip_type = kind;
  e->itsp_type = type;
  e->active = active;
  // Entries take their addresses from the server list unless a test switches this to the service
  // address.
  e->list_kind = TSIPServersListKind::slkServers;
  c.Base_providers->Add(e);
  return e;
}

// Like NewLocations, a tree without a parent, owned by the caller and independent of what the
// system has stored.
std::unique_ptr<TITSPConfig> NewITSPConfig() {
  return std::unique_ptr<TITSPConfig>(static_cast<TITSPConfig*>(TITSPConfig_Base::CreateInstance(nullptr)));
}

}  // namespace

TEST_F(CallRoutingSitesTest, ITSPIdsNamesAndLookups) {
  auto c = NewITSPConfig();
  EXPECT_EQ(c->GetUniqueID(), 0);
  EXPECT_EQ(c->ITSPName(0), QStringLiteral("<invalid>"));
  TITSP* a = AddEntry(*c, 0, "A", T_ITSP_SIP_Type::ist_SIP, TITSPType::TSIP_INTERNAL, true);
  AddEntry(*c, 7, "B", T_ITSP_SIP_Type::ist_ITSP, TITSPType::TSIP_EXTERNAL, true);
  AddEntry(*c, 3, "C", T_ITSP_SIP_Type::ist_ITSP, TITSPType::TSIP_EXTERNAL, true);
  // The ids in use are 0, 7 and 3. The next is one above the largest, so 8, although 3 was added
  // last and 1 is free. An empty configuration starts at 0.
  EXPECT_EQ(c->GetUniqueID(), 8);
  EXPECT_EQ(c->ITSPById(3)->name, QStringLiteral("C"));
  EXPECT_EQ(c->ITSPById(4), nullptr);
  EXPECT_EQ(c->ITSPName(7), QStringLiteral("B"));
  qtvcl::StringList names;
  c->GetNames(names);
  EXPECT_EQ(names.Texts(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  // The id of the entry, not its index, is stored with the name.
  EXPECT_EQ(names.Objects(1), 7);
  a->profile_name = QStringLiteral("Trunks");
  EXPECT_TRUE(c->IsProfileUsed(QStringLiteral("Trunks")));
  EXPECT_FALSE(c->IsProfileUsed(QStringLiteral("trunks")));
  TSIPServer* s = a->CreateServer();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->port, 5060);
  EXPECT_TRUE(s->address.isEmpty());
  // One server exists already, so 63 more fill the list to its limit of 64.
  for (int i = 1; i < 64; ++i) a->CreateServer();
  EXPECT_THROW(a->CreateServer(), EKDBArrayOverflow);
  EXPECT_EQ(a->servers->Count(), 64);
}

TEST_F(CallRoutingSitesTest, NewEntriesTakeTheirDefaults) {
  ASSERT_TRUE(conn_->ok());
  auto c = NewITSPConfig();
  AddEntry(*c, 4, "Old", T_ITSP_SIP_Type::ist_SIP, TITSPType::TSIP_INTERNAL, true);
  // Read from the SIP profiles module instead of being written out here, so the test holds for
  // whatever name is the default there.
  const QString profile = KDB_SipProfiles::DefaultSIPProfileName();
  TITSP* itsp = c->CreateITSP(T_ITSP_SIP_Type::ist_ITSP);
  EXPECT_EQ(itsp->itsp_id, 5);
  EXPECT_EQ(itsp->name, QStringLiteral("NewITSP"));
  EXPECT_TRUE(itsp->active);
  EXPECT_EQ(itsp->itsp_type, TITSPType::TSIP_EXTERNAL);
  EXPECT_EQ(itsp->itsp_sip_type, T_ITSP_SIP_Type::ist_ITSP);
  EXPECT_EQ(itsp->profile_name, profile);
  // The value for no particular codec profile; CodecProfiles below shows it as "Don't care".
  EXPECT_EQ(itsp->codec_profile_id, -1);
  EXPECT_EQ(itsp->list_kind, TSIPServersListKind::slkServers);
  EXPECT_EQ(itsp->from_source->_type, TFromHeaderSourceType::FROM_HEADER_VELM);
  EXPECT_EQ(itsp->domain_in_to_source->_type, TDomainInToSourceType::DOMAIN_TO_USE_IP);
  EXPECT_FALSE(itsp->registration->enable);
  EXPECT_EQ(itsp->registration->timeout, 3600);
  EXPECT_EQ(itsp->registration->NATTraversal, NATT_value::NATT_auto);
  EXPECT_EQ(itsp->registration->NATTraversal_timeout, 30);
  EXPECT_EQ(itsp->connection_type, TConnectionType::ctWAN);
  EXPECT_EQ(itsp->bandwidth, 1024);
  EXPECT_EQ(itsp->audio_bandwidth, 1024);
  EXPECT_EQ(itsp->video_bandwidth, 0);
  EXPECT_EQ(itsp->video_quality, TVideoQuality::VQ_NO);
  TITSP* sip = c->CreateITSP(T_ITSP_SIP_Type::ist_SIP);
  EXPECT_EQ(sip->name, QStringLiteral("NewSIP"));
  EXPECT_EQ(sip->itsp_type, TITSPType::TSIP_INTERNAL);
  TITSP* proxy = c->CreateSIPProxy();
  // Ids go on from the old entry's 4: the ITSP got 5, the SIP entry 6 and the proxy 7.
  EXPECT_EQ(proxy->itsp_id, 7);
  EXPECT_EQ(proxy->name, QStringLiteral("New SIP Proxy"));
  EXPECT_EQ(proxy->itsp_type, TITSPType::TSIP_SIP_PROXY);
  EXPECT_EQ(proxy->itsp_sip_type, T_ITSP_SIP_Type::ist_SIP);
  // Differs from the other new entries, which start with the system's own From header.
  EXPECT_EQ(proxy->from_source->_type, TFromHeaderSourceType::FROM_HEADER_RECEIVED);
  EXPECT_EQ(c->ITSP()->Count(), 4);

  // A copy takes the settings but not the call recording and limits.
  itsp->registration->enable = true;
  itsp->registration->user_name = QStringLiteral("trunk");
  itsp->registration->password = QStringLiteral("s3cret");
  itsp->CreateServer()->address = QStringLiteral("sip.example.net");
  itsp->cid_opt_header->_type = TCIdOptionalHeaderType::cohPAI;
  itsp->sip_trasnport = TSIPTransportType::TSIP_TLS;
  itsp->record_calls = true;
  itsp->calls_limit = 30;
  itsp->calls_reserved_incoming = 5;
  // Cloning nothing gives null and adds no entry, which is why the clone made next still gets id
  // 8.
  EXPECT_EQ(c->CloneITSP(nullptr), nullptr);
  TITSP* copy = c->CloneITSP(itsp);
  EXPECT_EQ(copy->itsp_id, 8);
  EXPECT_EQ(copy->name, QStringLiteral("CloneOfNewITSP"));
  EXPECT_TRUE(copy->registration->Equals(*itsp->registration));
  EXPECT_TRUE(copy->servers->Equals(*itsp->servers));
  EXPECT_TRUE(copy->cid_opt_header->Equals(*itsp->cid_opt_header));
  EXPECT_EQ(copy->sip_trasnport, TSIPTransportType::TSIP_TLS);
  EXPECT_EQ(copy->profile_name, profile);
  EXPECT_FALSE(copy->record_calls);
  EXPECT_EQ(copy->calls_limit, 0);
  EXPECT_EQ(copy->calls_reserved_incoming, 0);
  // Name, id, call recording and the two limits are the fields a clone does not share with its
  // source. Once they are set equal by hand, the full comparison below must succeed, which proves
  // that all other compared fields were copied. A new field that cloning forgets shows up there if
  // the test gives it a value other than its default.
  copy->name = itsp->name;
  copy->itsp_id = itsp->itsp_id;
  copy->record_calls = true;
  copy->calls_limit = 30;
  copy->calls_reserved_incoming = 5;
  EXPECT_TRUE(copy->Equals(*itsp));  // nothing else differs
}

TEST_F(CallRoutingSitesTest, ITSPChecks) {
  using K = T_ITSP_SIP_Type;
  using T = TITSPType;
  // One provider with the errors it should end up with. The kind decides whether the texts say SIP
  // or ITSP, while the type separates a proxy from the other entries.
  struct Entry {
    const char* name;
    K kind;
    T type;
    bool active;
    std::vector<const char*> servers;
    QStringList errors;
  };
  struct Case {
    const char* title;
    std::vector<Entry> entries;
  } cases[] = {
      {"valid", {{"Carrier", K::ist_ITSP, T::TSIP_EXTERNAL, true, {"sip.example.net"}, {}}}},
      {"blank and duplicate names",
       {{" ", K::ist_SIP, T::TSIP_INTERNAL, true, {"10.0.0.1"}, {"Empty SIP name"}},
        {"Twin", K::ist_ITSP, T::TSIP_EXTERNAL, true, {"10.0.0.2"}, {"Duplicated ITSP name"}},
        {" Twin", K::ist_SIP, T::TSIP_INTERNAL, true, {"10.0.0.3"}, {"Duplicated SIP name"}}}},
      {"two proxies",
       {{"P1", K::ist_SIP, T::TSIP_SIP_PROXY, true, {"10.0.0.1"}, {"Too many SIP Proxies"}},
        {"P2", K::ist_SIP, T::TSIP_SIP_PROXY, true, {"10.0.0.2"}, {"Too many SIP Proxies"}},
        {"I", K::ist_ITSP, T::TSIP_EXTERNAL, true, {"10.0.0.3"}, {}}}},
      {"inactive without servers",
       {{"S", K::ist_SIP, T::TSIP_INTERNAL, false, {}, {}}, {"I", K::ist_ITSP, T::TSIP_EXTERNAL, false, {}, {}}}},
      {"active without servers",
       {{"S", K::ist_SIP, T::TSIP_INTERNAL, true, {}, {"You should add at least one SIP Server"}},
        {"I", K::ist_ITSP, T::TSIP_EXTERNAL, true, {}, {"You should add at least one ITSP Server"}}}},
      {"duplicate addresses",
       {{"Case", K::ist_ITSP, T::TSIP_EXTERNAL, true, {"SIP.example.net", "sip.EXAMPLE.net"},
         {"Duplicate server address: SIP.example.net", "Duplicate server address: sip.EXAMPLE.net"}},
        {"Apart", K::ist_ITSP, T::TSIP_EXTERNAL, true, {"sip.example.net", "10.1.1.1"}, {}}}},
      // Three forms of one address: each server is named once, not once per twin.
      {"three of one address",
       {{"Triple", K::ist_SIP, T::TSIP_INTERNAL, true, {"pbx.example.net", "PBX.example.net", "pbx.EXAMPLE.NET"},
         {"Duplicate server address: pbx.example.net", "Duplicate server address: PBX.example.net",
          "Duplicate server address: pbx.EXAMPLE.NET"}}}},
  };
  // Names are compared without surrounding blanks and across both kinds, so "Twin" and " Twin"
  // clash and each is reported in the words of its own kind. The lack of servers is an error for
  // active entries alone. Addresses are compared without regard to case, and within one entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto config = NewITSPConfig();
    std::vector<TITSP*> made;
    int id = 0;
    for (const Entry& e : c.entries) {
      TITSP* t = AddEntry(*config, id++, e.name, e.kind, e.type, e.active);
      for (const char* a : e.servers) t->CreateServer()->address = QString::fromLatin1(a);
      made.push_back(t);
    }
    config->CheckErrors(nullptr);
    for (std::size_t i = 0; i < made.size(); ++i) {
      QStringList expected = c.entries[i].errors;
      expected.sort();
      EXPECT_EQ(OwnErrors(*made[i]), expected) << c.entries[i].name;
      // Each error is of the entry's kind and names its entry.
      qtvcl::StringList s;
      // The filter is used as a visitor: it looks at each error and accepts it by returning true.
      made[i]->GetErrorsIf(s, [&](const TUserInputError* e) {
        auto* se = dynamic_cast<const TITSPConfigServersError*>(e);
        EXPECT_NE(se, nullptr);
        // Guards the use of the pointer, because a failed expectation does not stop the lambda.
        // The asserting macros cannot be used here, as they need a function that returns nothing.
        if (se) {
          EXPECT_EQ(se->Owner(), made[i]);
        }
        // The function returns a predicate for one kind of entry, which is then applied to the
        // error. MaxErrorLevel takes the same predicates further down.
        EXPECT_TRUE(ErrorClassSipType(made[i]->itsp_sip_type)(e));
        return true;
      });
    }
  }
}

TEST_F(CallRoutingSitesTest, ITSPChecksOfAddressesAndRegistration) {
  auto c = NewITSPConfig();
  TITSP* numeric = AddEntry(*c, 0, "Numeric", T_ITSP_SIP_Type::ist_ITSP, TITSPType::TSIP_EXTERNAL, true);
  numeric->CreateServer()->address = QStringLiteral("10.0.0.1");
  // 10 times 2 to the power of 24, plus 1, is 167772161. The duplicate check therefore has to
  // compare the meaning of numeric addresses and not their text.
  numeric->CreateServer()->address = QStringLiteral("167772161");  // the same address as one number
  TITSP* bad = AddEntry(*c, 1, "Bad", T_ITSP_SIP_Type::ist_SIP, TITSPType::TSIP_INTERNAL, true);
  bad->CreateServer()->address = QStringLiteral("bad host!");
  TITSP* srv = AddEntry(*c, 2, "Srv", T_ITSP_SIP_Type::ist_ITSP, TITSPType::TSIP_EXTERNAL, true);
  // The entry now takes its address from the service field. It is active and has no servers, yet
  // no error about missing servers is expected among its three.
  srv->list_kind = TSIPServersListKind::slkService;
  srv->service_addr = QStringLiteral("");
  srv->registration->enable = true;
  srv->registration->user_name = QStringLiteral("a b");
  // The custom domain is set along with the source type that uses it, so that its text is checked
  // too.
  srv->from_source->_type = TFromHeaderSourceType::FROM_HEADER_CUSTOM;
  srv->from_source->custom = QStringLiteral("not a domain");
  TITSP* blankUser = AddEntry(*c, 3, "Blank", T_ITSP_SIP_Type::ist_ITSP, TITSPType::TSIP_EXTERNAL, true);
  blankUser->CreateServer()->address = QStringLiteral("sip.example.org");
  blankUser->registration->enable = true;
  blankUser->registration->user_name = QString();
  auto* r1 = TSIPRealm::CreateInstance(c.get());
  r1->name = QStringLiteral("realm");
  auto* r2 = TSIPRealm::CreateInstance(c.get());
  // Same realm name with blanks around it. They do not count, so both entries are duplicates and
  // both are marked.
  r2->name = QStringLiteral(" realm ");
  auto* r3 = TSIPRealm::CreateInstance(c.get());
  r3->name = QStringLiteral("other");
  c->realms->Add(r1);
  c->realms->Add(r2);
  c->realms->Add(r3);
  c->CheckErrors(nullptr);

  EXPECT_TRUE(OwnErrors(*numeric).contains(QStringLiteral("Duplicate server address: 10.0.0.1")));
  EXPECT_TRUE(OwnErrors(*numeric).contains(QStringLiteral("Duplicate server address: 167772161")));
  const QStringList badErrors = OwnErrors(*bad);
  // The size is asserted before element 0 is read, since an empty list would make the next line
  // read past its end.
  ASSERT_EQ(badErrors.size(), 1);
  // Just the beginning is compared; the rest is the reason given by the address check, which this
  // test does not pin down.
  EXPECT_TRUE(badErrors[0].startsWith(QStringLiteral("SIP server address: "))) << badErrors[0].toStdString();
  const QStringList srvErrors = OwnErrors(*srv);
  EXPECT_EQ(srvErrors.size(), 3) << srvErrors.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(srvErrors.filter(QStringLiteral("DNS_SRV address: ")).size() == 1);
  EXPECT_TRUE(srvErrors.contains(QStringLiteral("Spaces are not allowed in user name")));
  EXPECT_TRUE(srvErrors.filter(QStringLiteral("Custom domain: ")).size() == 1);
  EXPECT_EQ(OwnErrors(*blankUser), QStringList{QStringLiteral("User name cannot be blank")});
  EXPECT_EQ(OwnErrors(*r1), QStringList{QStringLiteral("Duplicated Realm name.")});
  EXPECT_EQ(OwnErrors(*r2), QStringList{QStringLiteral("Duplicated Realm name.")});
  EXPECT_TRUE(OwnErrors(*r3).isEmpty());
  // Error levels can be asked for by kind, here for SIP entries and then for realms, so that one
  // kind can be marked without the others.
  EXPECT_EQ(c->MaxErrorLevel(ErrorClassSipType(T_ITSP_SIP_Type::ist_SIP)), elError);
  EXPECT_EQ(c->MaxErrorLevel(&IsInputErrorOf<TITSPConfigRealmError>), elError);

  // A second check starts afresh: fixed entries lose their errors.
  bad->servers->GetItem(0)->address = QStringLiteral("sip.example.com");
  r2->name = QStringLiteral("second");
  c->CheckErrors(nullptr);
  EXPECT_TRUE(OwnErrors(*bad).isEmpty());
  EXPECT_TRUE(OwnErrors(*r1).isEmpty());
  EXPECT_EQ(c->MaxErrorLevel(ErrorClassSipType(T_ITSP_SIP_Type::ist_SIP)), elNone);
  EXPECT_EQ(c->MaxErrorLevel(&IsInputErrorOf<TITSPConfigRealmError>), elNone);
  // The ITSP entries were not corrected and keep the level of their kind at error, even though the
  // SIP entry and the realms have none left.
  EXPECT_EQ(c->MaxErrorLevel(ErrorClassSipType(T_ITSP_SIP_Type::ist_ITSP)), elError);
}

TEST_F(CallRoutingSitesTest, ITSPUseIsFoundWhereItIs) {
  TCallRoutingModule& m = CallRoutingModule();
  // Given a value beforehand to show that a search without a result clears the text.
  QString where = QStringLiteral("stale");
  EXPECT_FALSE(IsITSPInUse(42, where));
  EXPECT_TRUE(where.isEmpty());
  EXPECT_TRUE(IsITSPInUse(1, where));  // the seeded dial plan's outside line
  EXPECT_EQ(where, QStringLiteral("dial plan route"));

  std::unique_ptr<TLocations> locs(m.Clone_locations());
  // The new route becomes index 1 of the first number, so the next line relies on the initial data
  // having one route there.
  locs->Locations()->GetItem(0)->emergency_phones()->GetItem(0)->AddEmergencyRoute()->route()->Setsip_server_id(42);
  locs->Locations()->GetItem(0)->emergency_phones()->GetItem(0)->routes()->GetItem(1)->real_phone = QStringLiteral("911");
  Store(locs.get());
  EXPECT_TRUE(IsITSPInUse(42, where));
  EXPECT_EQ(where, QStringLiteral("location emergency route"));

  std::unique_ptr<TOutsideDialPlan> outside(m.Clone_outside());
  outside->def_routing()->default_sink()->Setsip_server_id(42);
  Store(outside.get());
  EXPECT_TRUE(IsITSPInUse(42, where));
  // 42 is still used by the emergency route stored before. That this answer comes back shows that
  // one place is reported, with the outside settings looked at before the locations.
  EXPECT_EQ(where, QStringLiteral("outside settings"));
}

// ---- codecs, profiles and the pipe ------------------------------------------------------------------

TEST_F(CallRoutingSitesTest, DisplayTexts) {
  // The values are plain numbers so that ones without a codec, 0 and 5, can be cast and tried as
  // well. An unknown value still gets the mark for secure.
  struct Codec {
    int value;
    bool secure;
    const char* text;
  } codecs[] = {{1, false, "G.711 U-law"}, {2, false, "G.711 A-law"}, {3, true, "G.729A (Secure)"},
                {4, false, "G.729AB"},     {0, false, "Unknown codec"}, {5, true, "Unknown codec (Secure)"}};
  for (const Codec& c : codecs) EXPECT_EQ(FormatCodec(TCodecType(c.value), c.secure), QString::fromLatin1(c.text));
  EXPECT_EQ(VideoQualityName(TVideoQuality::VQ_MED), QStringLiteral("Medium"));
  EXPECT_EQ(ITSPTypeName(TITSPType::TSIP_SIP_PROXY), QStringLiteral("SIP Proxy"));
  EXPECT_EQ(SIPTransportName(TSIPTransportType::TSIP_TLS), QStringLiteral("TLS"));
  EXPECT_EQ(ConnectionTypeName(TConnectionType::ctWAN), QStringLiteral("WAN"));
  EXPECT_EQ(NameSipType(T_ITSP_SIP_Type::ist_ITSP), QStringLiteral("ITSP"));
  EXPECT_EQ(NameSipType(T_ITSP_SIP_Type::ist_SIP), QStringLiteral("SIP"));
  // The other name functions are tried with known values. Here a value outside the enumeration
  // must raise an error and not return some text.
  EXPECT_THROW(NameSipType(T_ITSP_SIP_Type(7)), EKDBAssertion);
}

TEST_F(CallRoutingSitesTest, CodecProfiles) {
  auto c = std::unique_ptr<TCodecProfilesConfig>(
      static_cast<TCodecProfilesConfig*>(TCodecProfilesConfig_Base::CreateInstance(nullptr)));
  TCodecProfile* first = c->AddProfile();
  EXPECT_EQ(first->codec_profile_id, 1);
  first->name = QStringLiteral("Wideband");
  // Moves the id away from the counted order. The next profile gets 10, one above the largest, and
  // id 1 no longer leads anywhere.
  first->codec_profile_id = 9;
  TCodecProfile* next = c->AddProfile();
  EXPECT_EQ(next->codec_profile_id, 10);
  next->name = QStringLiteral("Narrow");
  EXPECT_EQ(c->GetProfileByID(9), first);
  EXPECT_EQ(c->GetProfileByID(1), nullptr);
  EXPECT_EQ(c->GetProfileIndexByName(QStringLiteral("Narrow")), 1);
  EXPECT_EQ(c->GetProfileIndexByName(QStringLiteral("narrow")), -1);
  EXPECT_EQ(c->GetProfileByName(QStringLiteral("Wideband")), first);
  // -1 belongs to no profile but has a text, whereas an id that is merely missing, like 3, gives
  // an empty string.
  EXPECT_EQ(c->GetProfileNameByID(-1), QStringLiteral("Don't care"));
  EXPECT_EQ(c->GetProfileNameByID(10), QStringLiteral("Narrow"));
  EXPECT_EQ(c->GetProfileNameByID(3), QString());
  qtvcl::StringList names;
  names.Add(QStringLiteral("stale"));
  c->GetProfileNames(names);
  // The entry for "Don't care" comes first, so positions here are one higher than the profile
  // indexes: "Narrow" is 2 in this list and 1 for GetProfileIndexByName.
  EXPECT_EQ(names.Texts(), (QStringList{QStringLiteral("Don't care"), QStringLiteral("Wideband"), QStringLiteral("Narrow")}));
  // Two profiles exist, so 62 more fill the list.
  for (int i = 2; i < 64; ++i) c->AddProfile();
  try {
    c->AddProfile();
    ADD_FAILURE() << "65th profile taken";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 64);
  }
  EXPECT_EQ(c->Profiles()->Count(), 64);
}

// The codec list of a media description: a plain list of codec values, named after them.
TEST_F(CallRoutingSitesTest, CodecListsTakeOnlyFlaggedValuesAndKeepTheirOrder) {
  TMediumDescr medium(nullptr);
  TCodecTypeList* codecs = medium.codecs;
  ::X_CallRouting_TCodecType wire[3] = {};
  wire[0].NewState = sau_Changed;
  wire[0].val_ = ::CallRouting_TCodecType(3);
  // The middle value is flagged as unchanged and must be left out. The list then holds the codecs
  // of values 3 and 2, in that order.
  wire[1].NewState = sau_Same;
  wire[1].val_ = ::CallRouting_TCodecType(1);
  wire[2].NewState = sau_Changed;
  wire[2].val_ = ::CallRouting_TCodecType(2);
  ::CallRouting_TMediumDescr rec{};
  rec.is_secure.NewState = sau_Changed;
  rec.is_secure.val_ = true;
  rec.codecs.NewState = sau_Changed;
  rec.codecs.dynamic_array.len = 3;
  // The record points at the local array, so the array has to live until CopyFromX has read it.
  rec.codecs.dynamic_array.val = wire;
  medium.CopyFromX(rec);
  EXPECT_TRUE(medium.is_secure);
  ASSERT_EQ(codecs->Count(), 2);
  EXPECT_EQ(codecs->GetItem(0), TCodecType::CT_G729A);
  EXPECT_EQ(codecs->GetItem(1), TCodecType::CT_PCMA);
  // Adding returns the index of the new entry: after the two loaded values that is 2.
  EXPECT_EQ(codecs->Add(TCodecType::CT_PCMU), 2);

  // The same codecs in another order are another profile.
  TCodecProfile a(nullptr), b(nullptr);
  auto* ma = TMediumDescr::CreateInstance(&a);
  a.media->Add(ma);
  auto* mb = TMediumDescr::CreateInstance(&b);
  b.media->Add(mb);
  // Both profiles get the same two codecs and differ in nothing but their order, which is the
  // order of preference a comparison must respect.
  for (TCodecType t : {TCodecType::CT_PCMU, TCodecType::CT_PCMA}) ma->codecs->Add(t);
  for (TCodecType t : {TCodecType::CT_PCMA, TCodecType::CT_PCMU}) mb->codecs->Add(t);
  EXPECT_FALSE(a.Equals(b));
  TCodecTypeList copy(nullptr);
  copy.Assign(*ma->codecs);
  EXPECT_TRUE(copy.Equals(*ma->codecs));
  EXPECT_FALSE(copy.Equals(*mb->codecs));

  // Saved: every value flagged changed, in order.
  ::CallRouting_TMediumDescr out{};
  ma->CopyToX(out);
  ASSERT_EQ(out.codecs.dynamic_array.len, 2u);
  // The plus signs turn the flags into plain integers, which the test macro can compare and print.
  EXPECT_EQ(+out.codecs.dynamic_array.val[1].NewState, +sau_Changed);
  EXPECT_EQ(int(out.codecs.dynamic_array.val[1].val_), 2);
  // Releases what CopyToX allocated for the record, so it has to come after the last look at it.
  ma->FreeToXMem(out);
}

TEST_F(CallRoutingSitesTest, BandwidthPipe) {
  auto c = std::unique_ptr<TIPPipeConfig>(static_cast<TIPPipeConfig*>(TIPPipeConfig_Base::CreateInstance(nullptr)));
  TIPPipe* p = c->GetOrCreateDefaultPipe();
  EXPECT_EQ(p->pipe_id, 1);
  EXPECT_EQ(p->name, QStringLiteral("Default pipe"));
  EXPECT_EQ(p->total_bandwidth, 4096);
  EXPECT_EQ(p->audio_bandwidth, 4096);
  EXPECT_EQ(p->video_bandwidth, 0);
  EXPECT_EQ(c->max_id_used, 1);
  // A second call finds the existing pipe and does not create another.
  EXPECT_EQ(c->GetOrCreateDefaultPipe(), p);
  // The arguments are the total and the part reserved for audio. Video may use the rest, 2048 -
  // 512 = 1536, while audio may use the full 2048. The reserved part is worked out again from
  // these when asked for.
  c->SetBandwidth(2048, 512);
  EXPECT_EQ(c->TotalBandwidth(), 2048);
  EXPECT_EQ(c->ReservedBandwidth(), 512);
  EXPECT_EQ(p->video_bandwidth, 1536);
  EXPECT_EQ(p->audio_bandwidth, 2048);
  EXPECT_EQ(p->Tx_limit, 2048);
  // The default pipe is there already, so 15 more reach the limit of 16.
  for (int i = 1; i < 16; ++i) c->pipes->Add(TIPPipe::CreateInstance(c.get()));
  auto* extra = TIPPipe::CreateInstance(c.get());
  EXPECT_THROW(c->pipes->Add(extra), EKDBArrayOverflow);
  // The list refused the pipe, so it was never taken over and has to be deleted here.
  delete extra;

  // Loaded (and copied) values are adjusted: audio at least 24, total the same.
  std::unique_ptr<TIPPipeConfig> copy(CallRoutingModule().Clone_ip_pipes());
  copy->pipes->GetItem(0)->audio_bandwidth = 10;
  copy->pipes->GetItem(0)->total_bandwidth = 500;
  // Assigning applies the adjustment to the target: audio 10 is raised to 24, and the total of 500
  // is set to the same 24.
  c->Assign(*copy);
  EXPECT_EQ(c->pipes->GetItem(0)->audio_bandwidth, 24);
  EXPECT_EQ(c->pipes->GetItem(0)->total_bandwidth, 24);
  copy->pipes->GetItem(0)->audio_bandwidth = 10;
  copy->pipes->GetItem(0)->total_bandwidth = 500;
  Store(copy.get());
  // Read from the live object, as the adjustment on loading is what counts here and not the values
  // in the copy.
  const TIPPipe* live = CallRoutingModule().ip_pipes()->pipes->GetItem(0);
  EXPECT_EQ(live->audio_bandwidth, 24);
  EXPECT_EQ(live->total_bandwidth, 24);
}

TEST_F(CallRoutingSitesTest, CodecExceptions) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TLocations> locs(m.Clone_locations());
  const int head = locs->Locations()->GetItem(0)->location_id;
  TLocation* gone = AddSite(*locs, "Gone");
  TLocation* kept = AddSite(*locs, "Kept");
  Store(locs.get());
  // Kept as plain numbers, because the exceptions refer to locations by id and one of these
  // locations is about to be deleted.
  const int goneId = gone->location_id, keptId = kept->location_id;

  std::unique_ptr<TLocationCodecs> c(m.Clone_loc_codecs());
  TSpecialCodecList* list = c->Exceptions();
  // Adds an exception without checking it; the list takes it over, and the returned pointer is
  // there for later changes.
  auto add = [&](int first, int second, int profile) {
    auto* e = static_cast<TSpecialCodec*>(TSpecialCodec_Base::CreateInstance(c.get()));
    e->first_location = first;
    e->second_location = second;
    e->codec_profile_id = profile;
    list->Add(e);
    return e;
  };
  TSpecialCodec* ok = add(head, keptId, 1);
  TSpecialCodec* reverse = add(keptId, head, 1);
  // Both sides name the location that is deleted later, so that one deletion leaves both
  // incomplete.
  TSpecialCodec* phantom = add(goneId, goneId, 3);
  c->CheckErrors(nullptr);
  EXPECT_FALSE(ok->HasErrors());
  EXPECT_FALSE(reverse->HasErrors());  // (1, 2) and (2, 1) are not duplicates
  EXPECT_FALSE(list->GlobalError().HasErrors());
  qtvcl::StringList texts;
  // The result says whether there was anything to report, here for the list as a whole.
  EXPECT_FALSE(c->GetErrors(texts, nullptr));

  // The location is deleted: the exception is incomplete until fixed, and after too.
  std::unique_ptr<TLocations> fewer(m.Clone_locations());
  fewer->DeleteLocation(fewer->GetLocationById(goneId));
  Store(fewer.get());
  // The exceptions themselves have not changed. The check looks up their ids among the live
  // locations, which is why the deletion had to be stored first.
  c->CheckErrors(nullptr);
  // The blank at the end of the first text belongs to it. The comparison is exact.
  const QStringList incomplete = {QStringLiteral("Incomplete Location 1 "), QStringLiteral("Incomplete Location 2")};
  EXPECT_EQ(OwnErrors(*phantom), incomplete);
  EXPECT_EQ(OwnErrors(list->GlobalError()),
            QStringList{QStringLiteral("Apply function is blocked until you fix errors in Exceptions list")});
  // Sets ids that lead to no location to 0 and leaves the others alone. An id of 0 still counts as
  // incomplete, so the exception keeps its errors until real locations are chosen.
  c->FixPhantomLocations();
  EXPECT_EQ(phantom->first_location, 0);
  EXPECT_EQ(phantom->second_location, 0);
  EXPECT_EQ(ok->first_location, head);
  c->CheckErrors(nullptr);
  EXPECT_EQ(OwnErrors(*phantom), incomplete);
  // Emptied so that the count covers this call alone.
  texts.Clear();
  EXPECT_TRUE(c->GetErrors(texts, phantom));
  EXPECT_EQ(texts.Count(), 2);
  texts.Clear();
  EXPECT_TRUE(c->GetErrors(texts, ok));  // no errors of its own: the list-wide one
  EXPECT_EQ(texts.Texts(), QStringList{QStringLiteral("Apply function is blocked until you fix errors in Exceptions list")});

  // Duplicates, and the search from the last exception.
  phantom->first_location = head;
  phantom->second_location = keptId;
  phantom->codec_profile_id = 2;
  c->CheckErrors(nullptr);
  EXPECT_EQ(OwnErrors(*ok), QStringList{QStringLiteral("Exception has duplicate with same locations")});
  EXPECT_EQ(OwnErrors(*phantom), QStringList{QStringLiteral("Exception has duplicate with same locations")});
  EXPECT_FALSE(reverse->HasErrors());
  // All three exceptions involve this location, and the one added last is returned.
  EXPECT_EQ(c->GetCodecWithLocationID(keptId), phantom);
  EXPECT_EQ(c->GetCodecWithLocationID(goneId), nullptr);
  phantom->second_location = 0;
  reverse->first_location = 0;
  EXPECT_FALSE(phantom->LocationsEquals(*phantom));  // an id of 0 never matches
  c->CheckErrors(nullptr);
  // With one side of the other exception set to 0 the pair is no longer repeated, and the error
  // from the check before is gone.
  EXPECT_FALSE(ok->HasErrors());
}
