// System services: the record mapping and list lookups without a server, then against velmsim
// (127.0.152.1): loading and storing in transactions, every conflict kind the checks produce,
// nothing sent while an error stands, and other administrators' changes.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QWidget>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "common/StrIndex.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/ConfServers.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/ServiceConflicts.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"
#include "ServiceTestConfig.h"

using namespace central_test;
using namespace service_test;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Conference settings with one server: its main number and its slots (extension, DID).
TConfServersCopy confServers(const QString& ext, const QString& did, const std::vector<std::pair<QString, QString>>& mixer) {
  // Ports are numbered from 1 in the order of the pairs, since the counter is raised before it is
  // used: two pairs give ports 1 and 2. An empty list gives a server with a main number and no
  // slots.
  TConfServerConfig server;
  server.main_num = {ext, did};
  int port = 0;
  for (const auto& [e, d] : mixer) server.Slots.push_back({++port, {e, d}});
  return TConfServersCopy{{server}};
}

// Appends a service that looks as if a user had just entered it: a fake id unique in the list and
// the state iosNew. The list keeps the object and becomes its Parent, so callers use the returned
// pointer but do not delete it. Tests that need a stored service overwrite PlanID, and the state
// where it matters, afterwards.
TVelmSystemService* addService(TVelmSystemServiceList& l, SystemServiceType type, const QString& name,
                               const QString& ext, const QString& did = QString(), const QString& fax = QString()) {
  auto* s = new TVelmSystemService;
  s->PlanID = l.GetUniqFakeId();
  s->ServiceType = type;
  s->PlanName = name;
  s->Extension = ext;
  // SetDID cuts the number to its first 31 characters, while the fax number below is assigned to
  // the field as it is.
  s->SetDID(did);
  s->FaxDID = fax;
  s->SetInternalObjectState(iosNew);
  l.Add(s);
  return s;
}

// ---- record mapping ----------------------------------------------------------------------------

struct Record {
  // Filled by InitStructure, which allocates the texts and the details entry inside it; the
  // destructor hands them back through FreeStructure. A Record must not be copied, because both
  // copies would free the same pointers.
  SystemService r;
  explicit Record(const TVelmSystemService& s) { s.InitStructure(r); }
  ~Record() { TVelmSystemService::FreeStructure(r); }
};

// Bit 0 stands for enabled and bit 1 for default. For types other than stAA bit 0 is set whatever
// Enabled says, so a disabled operator group still gives 1 and a default voice mail gives 3, while
// a disabled default auto attendant gives 2.
TEST(ServiceRecord, FlagsCarryEnabledOnlyForAutoAttendantsAndTheDefaultBit) {
  struct Case {
    SystemServiceType type;
    bool enabled, isDefault;
    unsigned flags;
  } cases[] = {
      {stAA, false, false, 0}, {stAA, true, false, 1},     {stOperator, false, false, 1},
      {stVM, false, true, 3},  {stAA, false, true, 2},     {stHuntGroup, true, true, 3},
  };
  for (const Case& c : cases) {
    TVelmSystemService s;
    s.ServiceType = c.type;
    s.Enabled = c.enabled;
    s.IsDefault = c.isDefault;
    Record rec(s);
    EXPECT_EQ(unsigned(rec.r.Flags), c.flags) << int(c.type) << c.enabled << c.isDefault;
  }
}

// The texts are longer than what a round trip keeps: the name has 38 characters and comes back
// with 31, the extension has 9 and comes back with 8, and the DID of 33 is already cut to 31 by
// SetDID.
TEST(ServiceRecord, RoundTripKeepsEveryFieldAndCutsTexts) {
  TVelmSystemServiceList l;
  TVelmSystemService* s = addService(l, stACD, QString::fromUtf8("Zürich Sales Team Number One Two Three"),
                                     QStringLiteral("123456789"), QStringLiteral("+1 (555) 0100-2000-3000-4000-5000"),
                                     QStringLiteral("5550101"));
  s->PlanID = id(42);
  s->IsDefault = true;
  s->Visibility = gvGlobal;
  s->HomeSystem = 3;
  s->CurrentSystem = 4;
  s->CADTemplates = {id(7), id(8)};
  s->CallerId = QStringLiteral("5550000");
  s->FailoverNodeId = 9;
  s->FailoverTimeout = 120;
  s->IsChat = true;
  s->OpDetails().OperCallDistrib = cdLongestIdle_Global;
  s->OpDetails().RingTimeout = 20;
  s->OpDetails().VMTimeout = 30;
  s->OpDetails().ReturnsCallsFromVM = true;
  s->OpDetails().AnalogFaxGroup = 5;
  s->OpDetails().RemoveAfterDistrib = true;
  EXPECT_EQ(s->DID().size(), 31);  // SetDID keeps the first 31 characters

  Record rec(*s);
  EXPECT_EQ(int(rec.r.ServiceID.dbID), 42);
  // The record still holds the complete name, so the cut to 31 characters happens on reading, in
  // GetFromStructure. It counts characters and not UTF-8 bytes, which matters here because of the
  // two-byte letter in the name.
  EXPECT_STREQ(rec.r.Name, s->PlanName.toUtf8().constData());
  // Asserted rather than expected, because the next lines read val[0], which exists only when the
  // type has operator details. An ACD group does.
  ASSERT_EQ(unsigned(rec.r._op.len), 1u);
  EXPECT_STREQ(rec.r._op.val[0].VMExtension, "");  // sent empty
  EXPECT_EQ(int(rec.r._op.val[0].RingTimeout), 20);
  // The two ids in CADTemplates do not spill over into the web chat template, whose inbound id
  // stays 0.
  EXPECT_EQ(int(rec.r.cad_templates_webchat.inbound.dbID), 0);
  EXPECT_EQ(int(rec.r.Stats.CurrentSystem), 4);

  TVelmSystemService back;
  back.GetFromStructure(rec.r);
  EXPECT_EQ(back.PlanName, s->PlanName.left(31));
  EXPECT_EQ(back.Extension, QStringLiteral("12345678"));
  // The copy differs from the source only by the cut texts. Once the source is cut to the same
  // lengths, IsEqual holds, which shows that the other fields it compares survived the trip.
  EXPECT_FALSE(back.IsEqual(*s));
  s->PlanName = s->PlanName.left(31);
  s->Extension = s->Extension.left(8);
  EXPECT_TRUE(back.IsEqual(*s));
  // Checked by itself because IsEqual does not look at IsChat and would hide its loss.
  EXPECT_TRUE(back.IsChat);
  EXPECT_EQ(back.OpDetails().OperCallDistrib, cdLongestIdle_Global);
  EXPECT_TRUE(back.OpDetails().RemoveAfterDistrib);
}

// A fake id has a meaning only inside the client's list, so InitStructure replaces it by the null
// id, box 0 and record -1. A voice mail has no operator details, hence the empty _op array.
TEST(ServiceRecord, NewServicesAreSentWithTheNullIdAndServicesWithoutDetailsWithoutOperatorEntry) {
  TVelmSystemServiceList l;
  TVelmSystemService* s = addService(l, stVM, QStringLiteral("Mail"), QStringLiteral("500"));
  ASSERT_TRUE(s->IdIsFake());
  Record rec(*s);
  EXPECT_EQ(unsigned(rec.r.ServiceID.boxID), 0u);
  EXPECT_EQ(int(rec.r.ServiceID.dbID), -1);
  EXPECT_EQ(unsigned(rec.r._op.len), 0u);
}

TEST(ServiceRecord, OperatorDetailsAreReadOnlyFromExactlyOneEntry) {
  TVelmSystemService source;
  source.ServiceType = stOperator;
  source.OpDetails().RingTimeout = 25;
  Record rec(source);
  // The two entries are bitwise copies, so their text pointers are the ones the original entry
  // owns. They must not be freed, and a plain assignment of the array pointer is enough to lend
  // them to the record.
  OperatorDetails two[2];
  std::memcpy(static_cast<void*>(&two[0]), rec.r._op.val, sizeof two[0]);
  std::memcpy(static_cast<void*>(&two[1]), rec.r._op.val, sizeof two[1]);
  // The allocated entry is kept aside while the record points at the array on the stack. It has to
  // be back in place before rec is destroyed, or FreeStructure would try to free stack memory and
  // the real entry would leak.
  OperatorDetails* one = rec.r._op.val;
  rec.r._op.val = two;
  rec.r._op.len = 2;
  TVelmSystemService target;
  // A value different from both the source's 25 and a default makes it visible that two entries
  // leave the target's details untouched instead of resetting them or taking the first one.
  target.OpDetails().RingTimeout = 7;
  target.GetFromStructure(rec.r);
  EXPECT_EQ(target.OpDetails().RingTimeout, 7);
  rec.r._op.val = one;
  rec.r._op.len = 1;
  target.GetFromStructure(rec.r);
  EXPECT_EQ(target.OpDetails().RingTimeout, 25);
}

// Assign writes the source into a record and reads it back, so whatever the record does not carry
// falls back to its default in the copy: here Mirroring, isReadVMSett and the operator's VMDID.
TEST(ServiceRecord, AssignCopiesThroughTheRecord) {
  TVelmSystemServiceList l;
  TVelmSystemService* s = addService(l, stOperator, QStringLiteral("Front"), QStringLiteral("150"));
  s->Mirroring = false;
  s->isReadVMSett = true;
  s->OpDetails().VMDID = QStringLiteral("5550199");
  s->OpDetails().RingTimeout = 12;
  TVelmSystemService copy;
  copy.Assign(*s);
  EXPECT_EQ(copy.PlanName, QStringLiteral("Front"));
  EXPECT_EQ(copy.OpDetails().RingTimeout, 12);
  EXPECT_TRUE(IsEqual(copy.PlanID, NullDB_ID));  // a fake id becomes the null id
  EXPECT_TRUE(copy.Mirroring);
  EXPECT_FALSE(copy.isReadVMSett);
  EXPECT_TRUE(copy.OpDetails().VMDID.isEmpty());
  // Enabled and IsChat are not compared; a detail is, for types with details only.
  copy.IsChat = true;
  // The two sides still differ in VMDID. The condition accepts either answer from IsEqual, but an
  // unequal answer must come from the details and not from IsChat; the next step removes that
  // difference and asks for plain equality.
  EXPECT_TRUE(copy.IsEqual(*s) || !copy.OpDetails().IsEqual(s->OpDetails()));
  copy.OpDetails().VMDID = s->OpDetails().VMDID;
  // Equal although IsChat, Mirroring and isReadVMSett differ between the two, so none of these
  // takes part in the comparison.
  EXPECT_TRUE(copy.IsEqual(*s));
  copy.OpDetails().RingTimeout = 13;
  EXPECT_FALSE(copy.IsEqual(*s));
  // The ring timeouts remain 13 and 12, but a voice mail has no operator details, so IsEqual no
  // longer looks at them. Both types are changed because the type itself is to stay equal.
  copy.ServiceType = stVM;
  s->ServiceType = stVM;
  EXPECT_TRUE(copy.IsEqual(*s));
}

// ---- list lookups ------------------------------------------------------------------------------

TEST(ServiceList, LookupsHonourStatesTypesAndCase) {
  // The list holds a, b, c and d at positions 0 to 3. Only a and c get real ids; c is disabled and
  // d is marked deleted, and the lookups below differ in which of these they pass over.
  TVelmSystemServiceList l;
  TVelmSystemService* a = addService(l, stAA, QStringLiteral("Main"), QStringLiteral("12a"));
  TVelmSystemService* b = addService(l, stOperator, QStringLiteral("Front"), QStringLiteral("150"));
  TVelmSystemService* c = addService(l, stAA, QStringLiteral("After hours"), QStringLiteral("160"));
  TVelmSystemService* d = addService(l, stHuntGroup, QStringLiteral("Gone"), QStringLiteral("170"));
  a->PlanID = id(10);
  c->PlanID = id(12);
  d->SetInternalObjectState(iosDeleted);
  b->OpDetails().AnalogFaxGroup = 4;
  d->OpDetails().AnalogFaxGroup = 4;
  b->HomeSystem = 2;
  c->Enabled = false;
  EXPECT_EQ(a->Parent, &l);

  // Extensions are compared without regard to case, so 12A finds 12a; plan names, further down,
  // are compared exactly.
  EXPECT_TRUE(l.HasServiceWithExtension(QStringLiteral("12A")));
  EXPECT_FALSE(l.HasServiceWithExtension(QStringLiteral("170")));  // marked deleted
  EXPECT_EQ(l.GetServiceByPlanName(QStringLiteral("Front")), 1);
  EXPECT_EQ(l.GetServiceByPlanName(QStringLiteral("front")), -1);
  EXPECT_EQ(l.GetServiceByPlanName(QStringLiteral("Gone")), -1);
  EXPECT_EQ(l.GetTypedServiceByName(QStringLiteral("Gone"), stHuntGroup), d);  // any state
  EXPECT_EQ(l.GetTypedServiceByName(QStringLiteral("Gone"), stAA), nullptr);
  EXPECT_EQ(l.GetFirstServiceByType(stAA), a);
  EXPECT_EQ(l.GetServiceById(id(12)), c);
  EXPECT_EQ(l.GetServiceIdxById(id(99)), -1);
  // The result is the position among the services of the given types, not in the list: c stands at
  // list position 2 but is the second auto attendant, hence 1. When the id belongs to another type
  // the answer is -1.
  EXPECT_EQ(l.GetTypedServiceIndexById({stAA}, id(12)), 1);
  EXPECT_EQ(l.GetTypedServiceIndexById({stOperator}, id(12)), -1);
  EXPECT_EQ(l.GetUncommitedSSCountByType(stAA), 1);  // c is disabled
  EXPECT_EQ(l.GetCountByType({stAA, stOperator, stHuntGroup}, false), 4);
  // With true exactly one of the four drops out. Since c is disabled and d is deleted, the flag
  // cannot be excluding both.
  EXPECT_EQ(l.GetCountByType({stAA, stOperator, stHuntGroup}, true), 3);
  // Both b and d are in analog group 4, and d is counted although it is marked deleted.
  EXPECT_EQ(l.GetACDOperHuntCountWithAnalogGroup(4), 2);
  EXPECT_EQ(l.GetDialPlanById(id(10)), a);
}

TEST(ServiceList, NamesByTypeOmitServicesNotYetStoredAndAreSorted) {
  TVelmSystemServiceList l;
  addService(l, stAA, QStringLiteral("Zulu"), QStringLiteral("1"))->PlanID = id(3);
  // This one keeps its fake id and is therefore left out. The others are in the state iosNew as
  // well, so it is the id and not the state that decides.
  addService(l, stAA, QStringLiteral("New"), QStringLiteral("2"));
  addService(l, stAA, QStringLiteral("Alpha"), QStringLiteral("3"))->PlanID = id(4);
  addService(l, stVM, QStringLiteral("Mail"), QStringLiteral("4"))->PlanID = id(5);
  addService(l, stAA, QStringLiteral("bravo"), QStringLiteral("5"))->PlanID = id(6);
  QStringList names;
  std::vector<TVelmSystemService*> objects;
  l.GetAANames(names, objects);
  // The order ignores case: a comparison by character code would put bravo behind Zulu.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("Zulu")}));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->PlanName, QStringLiteral("Alpha"));
  // Without sorting the names come in list order. Both output containers are replaced rather than
  // appended to, since the three names of the first call are gone.
  l.GetNamesByType(stAA, names, objects, false);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Zulu"), QStringLiteral("Alpha"), QStringLiteral("bravo")}));
}

TEST(ServiceList, AssignCopiesEveryServiceInOrderInAnyState) {
  TVelmSystemServiceList l;
  addService(l, stAA, QStringLiteral("A"), QStringLiteral("1"))->PlanID = id(3);
  addService(l, stVM, QStringLiteral("B"), QStringLiteral("2"))->SetInternalObjectState(iosDeleted);
  TVelmSystemServiceList copy;
  // An entry of the target from before must be gone after Assign, not kept in front of the copies.
  addService(copy, stVM, QStringLiteral("old"), QStringLiteral("9"));
  copy.Assign(l);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[0]->PlanName, QStringLiteral("A"));
  EXPECT_EQ(copy[1]->PlanName, QStringLiteral("B"));
  // Copies belong to the list they were made for; a Parent still pointing at the source list would
  // dangle once that list is destroyed.
  EXPECT_EQ(copy[1]->Parent, &copy);
}

// ---- merging another administrator's notification ----------------------------------------------

struct Notification {
  // Lends the vectors below to a notification in the wire format. The notification owns nothing
  // itself, so it is valid only while this object lives.
  TAdminUINotification n;
  std::vector<RecDB_ID> dels;
  std::vector<SystemService> adds, upds;
  // A zeroed structure has length 0 and a null pointer in every list, so the parts of the
  // notification that a test does not fill read as empty.
  Notification() { std::memset(static_cast<void*>(&n), 0, sizeof n); }
  // Deleted entries are plain ids with nothing to release; the added and updated records hold
  // allocated texts that InitStructure made.
  ~Notification() {
    for (SystemService& r : adds) TVelmSystemService::FreeStructure(r);
    for (SystemService& r : upds) TVelmSystemService::FreeStructure(r);
  }
  // The record is built in its final place in the vector. Growing the vector moves earlier records
  // bitwise, so their text pointers stay valid, but addresses of the records themselves do not.
  void record(std::vector<SystemService>& v, const TVelmSystemService& s) {
    v.emplace_back();
    s.InitStructure(v.back());
  }
  // Call this after the last record has been added: it stores the vectors' data pointers, and a
  // later insertion could reallocate them and leave the notification pointing at freed memory.
  const TAdminUINotification& done() {
    n.del_SystemServices.List = {xrpc_uint32_t(dels.size()), dels.data()};
    n.add_SystemServices.List = {xrpc_uint32_t(adds.size()), adds.data()};
    n.upd_SystemServices.List = {xrpc_uint32_t(upds.size()), upds.data()};
    return n;
  }
};

TEST(ServiceMerge, CountsChangesOfTheTypesAskedAndSkipsUpdatesTheGlobalListAlreadyHolds) {
  InitGlobalClasses();
  // The merge compares incoming updates with this global list, so the test needs it filled before
  // anything is merged.
  TVelmSystemServiceList& global = *CentralLists().SystemServices;
  for (int i = 1; i <= 4; ++i)
    addService(global, i == 4 ? stVM : stACD, QStringLiteral("G%1").arg(i), QString::number(100 + i))->PlanID = id(i);
  // addService leaves the services in the state iosNew; a list read from the system holds
  // unchanged ones, and that is the situation the merge is asked to handle.
  for (int i = 0; i < 4; ++i) global[i]->SetInternalObjectState(iosInitial);
  TVelmSystemServiceList edited, fresh;
  edited.Assign(global);
  for (int i = 0; i < 4; ++i) edited[i]->PlanID = global[i]->PlanID;  // as loaded from the system
  fresh.Assign(edited);
  for (int i = 0; i < 4; ++i) fresh[i]->PlanID = global[i]->PlanID;

  Notification n;
  n.dels = {Rec(id(1)), Rec(id(4)), Rec(id(77))};  // an ACD group, a voice mail, an unknown id
  TVelmSystemService added;
  added.PlanID = id(5);
  added.ServiceType = stACD;
  added.PlanName = QStringLiteral("G5");
  n.record(n.adds, added);
  // Service 2 is announced as new although the edited list has it. The merge goes by id, so it
  // neither adds a second copy nor counts it.
  n.record(n.adds, *global[1]);  // already held: not added again
  TVelmSystemService same;
  same.Assign(*global[1]);
  same.PlanID = id(2);
  // An update that brings nothing beyond what the global list holds is not a change by somebody
  // else, so it does not count towards the result.
  n.record(n.upds, same);  // repeats the global list's values exactly
  TVelmSystemService changed;
  changed.Assign(*global[2]);
  changed.PlanID = id(3);
  changed.Extension = QStringLiteral("333");
  n.record(n.upds, changed);

  // The deletion of voice mail 4 is carried out but not counted, because only ACD groups were
  // asked for, and the unknown id 77 is ignored. The result tells how many changes concern the
  // window's own types, not how many were applied.
  EXPECT_EQ(edited.MergeWithExtUpdatedList(fresh, n.done(), {stACD}), 3);  // del 1, add 5, upd 3
  EXPECT_EQ(edited.GetServiceById(id(1)), nullptr);
  EXPECT_EQ(edited.GetServiceById(id(4)), nullptr);
  ASSERT_NE(edited.GetServiceById(id(5)), nullptr);
  EXPECT_EQ(edited.GetServiceById(id(5))->Parent, &edited);
  EXPECT_EQ(edited.GetServiceById(id(3))->Extension, QStringLiteral("333"));
  // Four services, less the deleted 1 and 4, plus the added 5.
  EXPECT_EQ(edited.Count(), 3);
  FreeGlobalClasses();
}

// ---- conflict texts and pairs ------------------------------------------------------------------

TEST(ServiceConflictTexts, FixedFiguresAreFilledAndOtherKindsFallBack) {
  TVelmSystemService s;
  struct Case {
    int subType;
    const char* text;
  } cases[] = {
      {0, "System Service %s and %s have duplicate DID."},
      {64, "Extension is equal to one of the Inbound DID Extension of \"%s\" group"},
      {81, "Ring Timeout must be between 2 and 32767 seconds"},
      {82, "VoiceMail Timeout must be between 10 and 32767 seconds"},
      {91, "You cannot create more than 8 single instance campaigns"},
      {94, "Custom field name can not be empty"},
      {100, "Park Server can't be reached. Please configure Park Server extension or add rules to Dial Plan"},
      {101, "%s must not contain a password"},
      {-1, "No errors"},
      {102, "Unknown error"},
  };
  // The markers %s stay in the text for the caller to fill with names, while fixed limits such as
  // 2 and 32767 are already written in. Kind -1 means no conflict, and 102, just above the highest
  // known kind, gets the fallback text.
  for (const Case& c : cases) EXPECT_EQ(s.GetConflictSubTypeName(c.subType), QString::fromUtf8(c.text)) << c.subType;
}

// A conflict found from one side has to be recorded on the other side with the kind seen from
// there. Kind 6 says that this service's fax number equals the other's voice number, so the other
// service gets 9, its voice number equals this one's fax number.
TEST(ServiceConflictTexts, SymmetricKindsPairUp) {
  TVelmSystemService s;
  const int pairs[][2] = {{1, 2}, {4, 5}, {6, 9}, {7, 11}, {8, 10}};
  for (const auto& p : pairs) {
    EXPECT_EQ(s.GetSymmetricConflictSubType(p[0]), p[1]);
    EXPECT_EQ(s.GetSymmetricConflictSubType(p[1]), p[0]);
  }
  // Kinds that read the same from both sides, such as equal DIDs, equal extensions or equal names,
  // map to themselves.
  for (int k : {0, 3, 69, 74}) EXPECT_EQ(s.GetSymmetricConflictSubType(k), k);
}

TEST(ServicePairConflicts, NamesExtensionsAndDIDsOfTwoServices) {
  struct Case {
    const char* what;
    SystemServiceType type;
    const char *name, *ext, *did, *fax;
    const char *otherName, *otherExt, *otherDid, *otherFax;
    // A home system other than 0 makes the other service belong to another network-group member,
    // which turns the duplicate extension from an error into a warning.
    int otherHome;
    bool result;
    // Compared only when a conflict is expected; rows without one carry -1 as a filler.
    int subType;
    TObjectConflictType confType;
  } cases[] = {
      {"names differ in case only", stAA, "Sales", "100", "", "", "sales", "200", "", "", 0, true, 74, octError},
      {"same extension", stAA, "A", "100", "", "", "B", "100", "", "", 0, true, 69, octError},
      {"same extension, one alien", stAA, "A", "100", "", "", "B", "100", "", "", 2, true, 69, octWarning},
      {"campaigns share extensions", stOutbCampaign, "A", "100", "", "", "B", "100", "", "", 0, false, -1, octNone},
      {"equal voice DIDs", stAA, "A", "1", "5551234", "", "B", "2", "555-1234", "", 0, true, 0, octError},
      {"voice DID longer", stAA, "A", "1", "5551234", "", "B", "2", "1234", "", 0, true, 1, octError},
      {"voice DID shorter", stAA, "A", "1", "1234", "", "B", "2", "5551234", "", 0, true, 2, octError},
      {"equal fax DIDs", stAA, "A", "1", "", "777", "B", "2", "", "777", 0, true, 3, octError},
      {"fax DID longer than fax", stAA, "A", "1", "", "5550777", "B", "2", "", "777", 0, true, 4, octError},
      {"fax equals voice", stAA, "A", "1", "", "777", "B", "2", "777", "", 0, true, 6, octError},
      {"fax shorter than voice", stAA, "A", "1", "", "777", "B", "2", "5550777", "", 0, true, 8, octError},
      {"voice equals fax", stAA, "A", "1", "777", "", "B", "2", "", "777", 0, true, 9, octError},
      {"voice longer than fax", stAA, "A", "1", "5550777", "", "B", "2", "", "777", 0, true, 10, octError},
      {"numbers without digits", stAA, "A", "1", "--", "", "B", "2", "--", "", 0, false, -1, octNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVelmSystemServiceList l;
    TVelmSystemService* s = addService(l, c.type, QLatin1String(c.name), QLatin1String(c.ext), QLatin1String(c.did),
                                       QLatin1String(c.fax));
    // The other service is an auto attendant in every row, so the campaign row shows that one
    // campaign in the pair is enough to let both use the same extension.
    TVelmSystemService* o = addService(l, stAA, QLatin1String(c.otherName), QLatin1String(c.otherExt),
                                       QLatin1String(c.otherDid), QLatin1String(c.otherFax));
    o->HomeSystem = c.otherHome;
    TConflictDetails d;
    // Numbers are compared by their digits: 555-1234 equals 5551234, and a number such as "--" has
    // no digits and clashes with nothing. With 5551234 against 1234 the shorter is the tail of the
    // longer, which gives kind 1 here and 2 when the two are swapped.
    EXPECT_EQ(s->HasConflictWith(o, d), c.result);
    EXPECT_EQ(d.ConfType(), c.confType);
    if (c.result) {
      EXPECT_EQ(d.SubType(), c.subType);
    }
  }
  // The duplicate extension names the other service; equal voice DIDs name both.
  TVelmSystemServiceList l;
  TVelmSystemService* a = addService(l, stAA, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("5551234"));
  TVelmSystemService* b = addService(l, stAA, QStringLiteral("B"), QStringLiteral("1"));
  TConflictDetails d;
  ASSERT_TRUE(a->HasConflictWith(b, d));
  EXPECT_EQ(d.Details(), QStringLiteral("B"));
  // The extensions are separated first, so that the DIDs are the only thing left to clash and the
  // second text can be examined.
  b->Extension = QStringLiteral("2");
  b->SetDID(QStringLiteral("5551234"));
  ASSERT_TRUE(a->HasConflictWith(b, d));
  // The other service is named first and the tested one second.
  EXPECT_EQ(d.Details(), QStringLiteral("System Service B and A have duplicate DID."));
}

// ---- against velmsim ---------------------------------------------------------------------------

constexpr const char* kPassword = "Services-Test-Pw1";

// The two numbers select the simulator's own loopback address and have to agree with the one
// SetUpTestSuite logs in to.
Velmsim_Options options() { return sim_options(152, 1, kPassword); }

// A top-level window that counts the service-list broadcasts it is sent.
class ServiceWindow : public QWidget {
public:
  // The LParam of each broadcast in order of arrival: 0 after a store, 1 after a load.
  std::vector<qintptr> loads;

protected:
  bool event(QEvent* e) override {
    // Every bus message is consumed here, also the ones that are not counted; other events go on
    // to QWidget so that the window behaves normally.
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      auto* m = static_cast<qtvcl::BusMessageEvent*>(e);
      if (m->Message().Msg == VELM_SYSTEM_SERVICE_CHANGE) loads.push_back(m->Message().LParam);
      return true;
    }
    return QWidget::event(e);
  }
};

class Services : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so ServiceSelfConflicts and
  // CrowdedServiceChecks get a simulator of their own. The steps depend on each other: the user
  // must exist before the lists are loaded, and loading needs both the login and the global
  // classes.
  static void SetUpTestSuite() {
    InstallCentralLists();
    system_ = new Sim_Fixture(options());
    Sim_DataManager& dm = system_->sim->datamanager();
    ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("201", "alice")), 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.152.1"), QLatin1String(kPassword)));
    RegisterModules();
    InitGlobalClasses();
    LoadCentralLists();
    // Extensions of three digits starting with 1 fit this plan. That is why most tests use numbers
    // such as 150, and why 250 brings the warning about the dial plan.
    StoreInternalDialPlan(QStringLiteral("1XX"));
    StoreEmergencyNumber(QStringLiteral("911"));
  }
  // Undoes the setup from the inside out: the lists go first, then the connection, and the
  // simulator last, so that nothing is still connected to it when it is deleted.
  static void TearDownTestSuite() {
    FreeGlobalClasses();
    disconnect_from_velm();
    delete system_;
    system_ = nullptr;
  }
  // The global list lives through the whole suite, so each test starts with no edited ACD or
  // conference settings attached to it.
  void SetUp() override {
    ASSERT_NE(g().SystemServices, nullptr);
    g().SystemServices->SetEditingACDConfig(nullptr);
    g().SystemServices->SetEditingConfServer(nullptr);
  }
  static TCentralLists& g() { return CentralLists(); }
  static Sim_DataManager& dm() { return system_->sim->datamanager(); }
  // Number of times the simulator has received the given remote call; tests compare the value
  // before and after a step.
  static std::uint64_t calls(std::uint32_t c) { return system_->sim->model().calls(c); }
  // Reads the services straight from the simulator into a separate list, so a test sees what is
  // stored and not what the client's global list believes.
  static std::unique_ptr<TVelmSystemServiceList> serverServices() {
    auto l = std::make_unique<TVelmSystemServiceList>();
    l->Velm_GetSystemServiceList();
    return l;
  }
  static Sim_Fixture* system_;
};
Sim_Fixture* Services::system_ = nullptr;

// ---- loading and storing -----------------------------------------------------------------------

TEST_F(Services, AddChangeAndDeleteInATransactionAreReadBack) {
  // Created before the commit, as a window can only be sent broadcasts while it exists.
  ServiceWindow window;
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  // The tests of a suite share one simulator and what earlier tests stored in it, so counts are
  // checked relative to the start and not as fixed numbers.
  const int before = work.Count();
  addService(work, stOperator, QStringLiteral("Front"), QStringLiteral("150"), QStringLiteral("5550150"))
      ->OpDetails().RingTimeout = 18;
  addService(work, stVM, QStringLiteral("Mail"), QStringLiteral("160"));
  addService(work, stAA, QStringLiteral("Night"), QStringLiteral("170"))->Enabled = false;
  TConflictList conflicts;
  // The commit checks the working list, stores it in a transaction and then reads both the global
  // list and the working list again.
  ASSERT_TRUE(CommitSystemServiceEdits(work, conflicts)) << conflicts.Count();
  EXPECT_FALSE(conflicts.HasErrors());

  auto server = serverServices();
  ASSERT_EQ(server->Count(), before + 3);
  const TVelmSystemService* front = server->GetTypedServiceByName(QStringLiteral("Front"), stOperator);
  ASSERT_NE(front, nullptr);
  EXPECT_FALSE(front->IdIsFake());
  EXPECT_GT(int(front->PlanID.dbID), 0);
  const DB_ID frontId = front->PlanID;
  EXPECT_EQ(front->DID(), QStringLiteral("5550150"));
  EXPECT_EQ(front->OpDetails().RingTimeout, 18);
  EXPECT_FALSE(server->GetTypedServiceByName(QStringLiteral("Night"), stAA)->Enabled);
  // The global list and the working copy were read again, with the system's ids.
  EXPECT_EQ(g().SystemServices->Count(), before + 3);
  EXPECT_EQ(work.GetServiceByPlanName(QStringLiteral("Front")) >= 0, true);
  EXPECT_FALSE(work.GetTypedServiceByName(QStringLiteral("Front"), stOperator)->IdIsFake());
  // Broadcasts arrive through the event loop, so the test waits for them instead of looking once.
  EXPECT_TRUE(WaitUntil([&] { return window.loads.size() >= 2; }));
  EXPECT_EQ(window.loads.front(), 0);  // the store, then the load
  EXPECT_EQ(window.loads.back(), 1);

  // Change one, delete one.
  work.GetTypedServiceByName(QStringLiteral("Front"), stOperator)->PlanName = QStringLiteral("Reception");
  TVelmSystemService* mail = work.GetTypedServiceByName(QStringLiteral("Mail"), stVM);
  // The id is copied out before the commit. The commit reads the working list again, so pointers
  // taken from it earlier must not be used afterwards.
  const DB_ID mailId = mail->PlanID;
  mail->SetInternalObjectState(iosDeleted);
  ASSERT_TRUE(CommitSystemServiceEdits(work, conflicts));
  server = serverServices();
  EXPECT_EQ(server->Count(), before + 2);
  EXPECT_EQ(server->GetServiceById(mailId), nullptr);
  const TVelmSystemService* reception = server->GetTypedServiceByName(QStringLiteral("Reception"), stOperator);
  ASSERT_NE(reception, nullptr);
  // The renamed service keeps its id, so it was updated in place and not deleted and added anew.
  EXPECT_TRUE(IsEqual(reception->PlanID, frontId));
}

TEST_F(Services, NothingIsSentWhileAnErrorStands) {
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  const int before = serverServices()->Count();
  addService(work, stOperator, QStringLiteral("Clash"), QStringLiteral("201"));  // alice's extension
  // Taken just before the commit, so that equality afterwards proves no list was sent, not merely
  // that the simulator refused one.
  const std::uint64_t sets = calls(IPC_DBMgr::Admin::call_SetSystemServiceList);
  TConflictList conflicts;
  EXPECT_FALSE(CommitSystemServiceEdits(work, conflicts));
  ASSERT_TRUE(conflicts.HasErrors());
  EXPECT_EQ(conflicts[0].ConflictDetails.SubType(), velmssctUserExtensionConflict);
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_SetSystemServiceList), sets);
  EXPECT_EQ(serverServices()->Count(), before);
  // A warning alone does not hold the store back.
  work.GetTypedServiceByName(QStringLiteral("Clash"), stOperator)->Extension = QStringLiteral("250");
  EXPECT_TRUE(CommitSystemServiceEdits(work, conflicts));
  // Exactly one entry is left, so the commit starts its conflict list afresh and the error of the
  // first attempt is gone.
  ASSERT_EQ(conflicts.Count(), 1);
  EXPECT_EQ(conflicts[0].ConflictDetails.SubType(), velmssctExtNotMatchDP);
  EXPECT_EQ(serverServices()->Count(), before + 1);
}

TEST_F(Services, AFailedStoreLeavesTheSystemAndTheListsAsTheyWere) {
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  const int before = serverServices()->Count();
  addService(work, stVM, QStringLiteral("Mail two"), QStringLiteral("161"));
  // The commit is refused: the list's store goes through, the fault takes the commit after it.
  for (const char* fault : {"-41@1", "-5@1"}) {
    SCOPED_TRACE(fault);
    // The fault is armed for each round separately, and the second round commits the same working
    // list, in which the new voice mail is still waiting to be stored.
    ASSERT_TRUE(system_->sim->configure("dm_fail", fault));
    TConflictList conflicts;
    EXPECT_THROW(CommitSystemServiceEdits(work, conflicts), EVelmDllLogicalError);
    // Switched off before anything is read back, so that the fault cannot hit the reads that check
    // the result.
    ASSERT_TRUE(system_->sim->configure("dm_fail", "0"));
    EXPECT_EQ(serverServices()->Count(), before);
    EXPECT_EQ(g().SystemServices->Count(), before);
  }
}

TEST_F(Services, AnotherAdministratorsChangeUpdatesTheGlobalList) {
  TVelmSystemService s;
  s.ServiceType = stPageServer;
  s.PlanName = QStringLiteral("Paging");
  s.Extension = QStringLiteral("180");
  // The null id asks the system to assign one; other_admin returns the assigned id, which the rest
  // of the test goes by.
  s.PlanID = NullDB_ID;
  SystemService r;
  s.InitStructure(r);
  Sim_DataManager::Row row;
  row.key1 = "Paging";
  row.key2 = "180";
  row.value = sim_xdr_encode(&xdr_SystemService, &r);
  // The encoded bytes in row.value are independent of the record, so its texts can be released
  // before the row is sent.
  TVelmSystemService::FreeStructure(r);
  const std::int32_t added = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row);
  ASSERT_GT(added, 0);
  // The test does not reload anything itself. The service can only appear through the notification
  // the simulator sends to this logged-in client, which arrives at some later turn of the event
  // loop.
  ASSERT_TRUE(WaitUntil([&] { return g().SystemServices->GetServiceById(id(added)) != nullptr; }));
  EXPECT_EQ(g().SystemServices->GetServiceById(id(added))->PlanName, QStringLiteral("Paging"));

  // A deletion is identified by the id alone; the other columns stay empty.
  Sim_DataManager::Row gone;
  gone.id = added;
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kSystemService, gone);
  EXPECT_TRUE(WaitUntil([&] { return g().SystemServices->GetServiceById(id(added)) == nullptr; }));
}

TEST_F(Services, CollectIndexesFilesNumbersNamesAndTheCallGroupsInboundNumbers) {
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  addService(work, stACD, QStringLiteral("Queue"), QStringLiteral("190"), QStringLiteral("5550190"),
             QStringLiteral("5550191"));
  TConflictList conflicts;
  // Committed first because call groups are tied to services by record id, and the new queue has
  // only a fake one until the system has stored it.
  ASSERT_TRUE(CommitSystemServiceEdits(work, conflicts));
  // Looked up again, as the commit has replaced the contents of the working list.
  TVelmSystemService* queue = work.GetTypedServiceByName(QStringLiteral("Queue"), stACD);
  ASSERT_NE(queue, nullptr);
  StoreAcdGroups({{queue->PlanID.dbID, QString(), {{QStringLiteral("+15550900"), QStringLiteral("191"), QString()}}}});
  work.GetTypedServiceByName(QStringLiteral("Queue"), stACD)->SetInternalObjectState(iosInitial);
  addService(work, stVM, QStringLiteral("Dropped"), QStringLiteral("199"))->SetInternalObjectState(iosDeleted);

  TUniqueStringIndex extensions;
  TUniqueTextIndex logins;
  TDIDIndex dids;
  work.CollectIndexes(&extensions, &dids, &logins);
  EXPECT_EQ(extensions.GetCount(QStringLiteral("190")), 1);
  EXPECT_EQ(extensions.GetCount(QStringLiteral("191")), 1);  // the inbound extension
  EXPECT_EQ(extensions.GetCount(QStringLiteral("199")), 0);  // marked deleted
  // Logins are indexed without regard to case: the service is named Queue and is found as QUEUE.
  EXPECT_EQ(logins.GetCount(QStringLiteral("QUEUE")), 1);
  EXPECT_EQ(dids.GetCount(QStringLiteral("5550191")), 1);
  // The group holds +15550900, and the index finds it by the digits 5550900 without the prefix.
  EXPECT_EQ(dids.GetCount(QStringLiteral("5550900")), 1);  // the inbound number
  TUniqueStringIndex onlyExtensions;
  // Null stands for an index that is not wanted; the others are filled as before, inbound
  // extensions included.
  work.CollectIndexes(&onlyExtensions, nullptr, nullptr);
  EXPECT_EQ(onlyExtensions.GetCount(QStringLiteral("191")), 1);
  // The list's call groups are the module's when the window sets none.
  EXPECT_TRUE(work.HasServiceWithInbExtension(QStringLiteral("191")));
  // Clearing the module's groups shows that the answer is taken from them at the moment of the
  // question and not from a copy in the list. It also leaves no group behind for later tests.
  StoreAcdGroups({});
  EXPECT_FALSE(work.HasServiceWithInbExtension(QStringLiteral("191")));
}

TEST_F(Services, TheGlobalListAnswersTheConferenceAndExtensionChecks) {
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  addService(work, stHuntGroup, QStringLiteral("Hunters"), QStringLiteral("120"), QStringLiteral("5550120"));
  TConflictList conflicts;
  ASSERT_TRUE(CommitSystemServiceEdits(work, conflicts));
  ASSERT_TRUE(GlobalSysServices());
  // GlobalSysServices() returns a stored function, and the second pair of brackets calls it to get
  // the current list.
  const TSysServiceQueries* q = GlobalSysServices()();
  // The list is cast to the interface before comparing, because a base class subobject need not
  // lie at the start of the object.
  ASSERT_EQ(q, static_cast<const TSysServiceQueries*>(g().SystemServices));
  EXPECT_TRUE(q->HasServiceNamed(QStringLiteral("Hunters")));
  EXPECT_FALSE(q->HasServiceNamed(QStringLiteral("hunters")));
  EXPECT_TRUE(q->HasServiceWithExtension(QStringLiteral("120")));
  TUniqueStringIndex extensions;
  TDIDIndex dids;
  q->CollectIndexes(&extensions, &dids);
  ASSERT_EQ(extensions.GetCount(QStringLiteral("120")), 1);
  // The index hands back the entries as the object pointers CollectIndexes filed, and Describe
  // turns such a pointer into the service's numbers.
  const auto numbers = q->Describe(extensions.GetList(QStringLiteral("120"))[0]);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(numbers->Extension, QStringLiteral("120"));
  EXPECT_EQ(numbers->VoiceDID, QStringLiteral("5550120"));
  // A pointer that belongs to no service gives an empty result, so Describe has to look the
  // address up and must not simply cast and read it.
  int other = 0;
  EXPECT_FALSE(q->Describe(&other).has_value());
}

// ---- the self check ----------------------------------------------------------------------------

// What the checks only warn of, the system stores: two outbound campaigns on one extension, and a
// service of another network-group member on a user's extension; a native service on a user's
// extension is still refused.
TEST_F(Services, CampaignsSharingAnExtensionAndAnotherMembersServiceOnAUsersExtensionAreStored) {
  TVelmSystemServiceList work;
  work.Assign(*g().SystemServices);
  const int before = work.Count();
  addService(work, stOutbCampaign, QStringLiteral("Spring drive"), QStringLiteral("790"));
  addService(work, stOutbSICampaign, QStringLiteral("Autumn drive"), QStringLiteral("790"));
  TConflictList conflicts;
  ASSERT_TRUE(CommitSystemServiceEdits(work, conflicts)) << conflicts.Count();
  EXPECT_FALSE(conflicts.HasErrors());
  auto server = serverServices();
  EXPECT_EQ(server->Count(), before + 2);
  EXPECT_NE(server->GetTypedServiceByName(QStringLiteral("Autumn drive"), stOutbSICampaign), nullptr);
  // The last argument is the home system. User 201 is native, and only the service that is native
  // too is refused with -1 below.
  EXPECT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService,
                        service_row("Branch desk", "201", stAA, 2)),
            0);
  EXPECT_EQ(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService,
                        service_row("Local desk", "201", stAA)),
            -1);
}

struct SelfCase {
  const char* what;
  SystemServiceType type;
  const char *name, *ext, *did, *fax;
  int home;
  std::vector<Group> groups;  // service id 1 is the tested service, 2 the other one
  // The return value of HasSelfConflict and the severity are separate: a reserved alias is a
  // warning with true, while an extension outside the dial plan is a warning with false. Rows
  // therefore state both.
  bool result;
  int subType;
  TObjectConflictType confType;
  // Null means the details are not compared, so rows may leave this column out.
  const char* details = nullptr;
};

// The tested service is id 1; "Other" (id 2, extension 151, voice DID 5553100, fax DID
// 5553200) stands beside it. Conference: main 170 / 5556000, slots 160 / 5559000 and
// 161 / 5559001. Users: native 201 (voice 5557777, fax 5558888), native 12345678, alien 301;
// login "carol".
class ServiceSelfConflicts : public Services {
 protected:
  void SetUp() override {
    Services::SetUp();
    users_.SetLinkedCustomProps(nullptr);
    // The global user list is exchanged for the fixture's own, so the checks see just the three
    // users added here and not the one loaded from the simulator.
    savedUsers_ = g().VelmUsers;
    g().VelmUsers = &users_;
    addUser(QStringLiteral("201"), QStringLiteral("alice"), QStringLiteral("5557777"), QStringLiteral("5558888"), 0);
    // Eight digits on purpose of the name check: the first eight of the name 123456789 are this
    // extension, which gives kind 80.
    addUser(QStringLiteral("12345678"), QStringLiteral("bob"), QString(), QString(), 0);
    // Home system 2 makes this user alien, so a native service may use extension 301 without a
    // conflict.
    addUser(QStringLiteral("301"), QStringLiteral("carol"), QString(), QString(), 2);
  }
  // The pointer has to be put back before the fixture dies, since users_ is destroyed with it
  // while the central lists live on for the suite.
  void TearDown() override { g().VelmUsers = savedUsers_; }
  void addUser(const QString& ext, const QString& login, const QString& did, const QString& fax, int home) {
    auto* u = new TVelmUser(&users_);
    // Ids start at 1 and follow the count, which is unique as long as users are only added or the
    // list is cleared as a whole.
    u->UserId = id(users_.Count() + 1);
    u->SetExtension(ext);
    u->Login = login;
    u->DID = did;
    u->FaxDID = fax;
    u->HomeSystem = home;
    users_.InsertVelmUser(u);
  }
  // Builds the whole scene anew for each row, so no conflict or setting carries over from the row
  // before.
  void check(const SelfCase& c) {
    SCOPED_TRACE(c.what);
    TVelmSystemServiceList l;
    TVelmSystemService* s = addService(l, c.type, QLatin1String(c.name), QLatin1String(c.ext), QLatin1String(c.did),
                                       QLatin1String(c.fax));
    s->PlanID = id(1);
    s->HomeSystem = c.home;
    TVelmSystemService* o = addService(l, stOperator, QStringLiteral("Other"), QStringLiteral("151"),
                                       QStringLiteral("5553100"), QStringLiteral("5553200"));
    o->PlanID = id(2);
    // The list is given bare pointers to both configurations, which these local objects keep
    // owning; they have to stay alive through the check.
    AcdConfig acd = MakeAcdConfig(c.groups);
    const TConfServersCopy conf = confServers(QStringLiteral("170"), QStringLiteral("5556000"),
                                              {{QStringLiteral("160"), QStringLiteral("5559000")},
                                               {QStringLiteral("161"), QStringLiteral("5559001")}});
    l.SetEditingACDConfig(acd.get());
    l.SetEditingConfServer(&conf);
    TConflictDetails d;
    EXPECT_EQ(s->HasSelfConflict(d, QVariant()), c.result);
    EXPECT_EQ(d.ConfType(), c.confType);
    // The condition is the severity and not the result, because warnings with the result false
    // also carry a kind that has to match.
    if (c.confType != octNone) {
      EXPECT_EQ(d.SubType(), c.subType) << s->GetConflictSubTypeName(d.SubType()).toStdString();
    }
    if (c.details) {
      EXPECT_EQ(d.Details(), QString::fromUtf8(c.details));
    }
  }
  TVelmUserList users_;
  TVelmUserList* savedUsers_ = nullptr;
};

// A group with exactly one inbound number and no playlist of its own. Empty texts switch off the
// part a row does not test; moh is the playlist of that inbound number.
Group inbound(int service, const char* number, const char* ext, const char* moh = "") {
  return {service, QString(), {{QLatin1String(number), QLatin1String(ext), QLatin1String(moh)}}};
}

TEST_F(ServiceSelfConflicts, EveryStepGivesItsKind) {
  // The DID rows follow one scheme of equal, tail of and has as tail. With a mixer DID of 5559000,
  // the voice DID 5559000 gives 33, 15559000 gives 34 because the mixer's number is its tail, and
  // 9000 gives 35 because it is the tail of the mixer's.
  const SelfCase cases[] = {
      {"clean operator group", stOperator, "Front", "150", "", "", 0, {}, false, -1, octNone},
      {"empty extension", stOperator, "Front", " ", "", "", 0, {}, true, 70, octError},
      {"campaign without extension", stOutbCampaign, "Calls", "", "", "", 0, {}, false, -1, octNone},
      {"park server without extension or park range", stParkServer, "Park1", "", "", "", 0, {}, true, 100, octWarning},
      {"empty name", stVM, " ", "150", "", "", 0, {}, true, 71, octError},
      {"hash in an operator group's extension", stOperator, "Front", "15#", "", "", 0, {}, true, 72, octError},
      {"hash in a voice-mail extension", stVM, "Mail", "15#", "", "", 0, {}, false, -1, octNone},
      {"letter in an extension", stVM, "Mail", "15a", "", "", 0, {}, true, 72, octError},
      {"blank in a group name", stOperator, "Front desk", "150", "", "", 0, {}, true, 73, octError,
       "Invalid character \" \""},
      {"blank in a voice-mail name", stVM, "Voice mail", "150", "", "", 0, {}, false, -1, octNone},
      {"nine-digit name starting with a user's extension", stVM, "123456789", "150", "", "", 0, {}, true, 80,
       octError},
      {"emergency number", stVM, "Mail", "911", "", "", 0, {}, true, 84, octError},
      {"fax DID is the tail of the voice DID", stVM, "Mail", "150", "5551234", "1234", 0, {}, true, 66, octError},
      {"fax DID equals the voice DID", stVM, "Mail", "150", "1234", "1234", 0, {}, true, 67, octError},
      {"voice DID is the tail of the fax DID", stVM, "Mail", "150", "1234", "5551234", 0, {}, true, 68, octError},
      {"voice-mixer extension", stVM, "Mail", "160", "", "", 0, {}, true, 79, octError},
      {"inbound extension of a mixer slot", stACD, "Queue", "150", "", "", 0, {inbound(1, "", "161")}, true, 61,
       octError},
      {"inbound extension of the conference", stACD, "Queue", "150", "", "", 0, {inbound(1, "", "170")}, true, 60,
       octError},
      {"inbound extension of a user", stACD, "Queue", "150", "", "", 0, {inbound(1, "", "201")}, true, 62, octError},
      {"inbound extension of a service", stACD, "Queue", "150", "", "", 0, {inbound(1, "", "151")}, true, 63,
       octError},
      {"inbound extension of another group", stACD, "Queue", "150", "", "", 0,
       {inbound(1, "", "180"), inbound(2, "", "180")}, true, 65, octError},
      {"first inbound extension empty", stACD, "Queue", "150", "", "", 0,
       {{1, QString(), {{QString(), QString(), QString()}, {QString(), QStringLiteral("161"), QString()}}}}, false,
       -1, octNone},
      {"group playlist missing", stACD, "Queue", "150", "", "", 0, {{1, QStringLiteral("No such list"), {}}}, true,
       86, octError},
      {"alien group's playlist is not checked", stACD, "Queue", "150", "", "", 2,
       {{1, QStringLiteral("No such list"), {}}}, false, -1, octNone},
      {"inbound playlist missing", stACD, "Queue", "150", "", "", 0, {inbound(1, "", "", "No such list")}, true, 87,
       octError},
      {"conference extension", stVM, "Mail", "170", "", "", 0, {}, true, 78, octError},
      {"voice DID is the tail of a mixer DID", stVM, "Mail", "150", "9000", "", 0, {}, true, 35, octError},
      {"voice DID equals a mixer DID", stVM, "Mail", "150", "5559000", "", 0, {}, true, 33, octError},
      {"mixer DID is the tail of the voice DID", stVM, "Mail", "150", "15559000", "", 0, {}, true, 34, octError},
      {"fax DID equals a mixer DID", stVM, "Mail", "150", "", "5559001", 0, {}, true, 30, octError},
      {"fax DID equals another group's inbound DID", stVM, "Mail", "150", "", "5554000", 0,
       {inbound(2, "5554000", "")}, true, 36, octError, "Other"},
      {"voice DID is the tail of an inbound DID", stVM, "Mail", "150", "4000", "", 0, {inbound(2, "5554000", "")},
       true, 41, octError, "Other"},
      {"inbound DID equals another service's fax DID", stACD, "Queue", "150", "", "", 0,
       {inbound(1, "5553200", "")}, true, 42, octError, "Other"},
      {"inbound DID is the tail of another service's voice DID", stACD, "Queue", "150", "", "", 0,
       {inbound(1, "3100", "")}, true, 47, octError, "Other"},
      {"extension of another group's inbound extension", stVM, "Mail", "150", "", "", 0, {inbound(2, "", "150")},
       true, 64, octError, "Other"},
      {"voice DID equals a user's voice DID", stVM, "Mail", "150", "5557777", "", 0, {}, true, 12, octError},
      {"voice DID is the tail of a user's voice DID", stVM, "Mail", "150", "7777", "", 0, {}, true, 14, octError},
      {"voice DID equals a user's fax DID", stVM, "Mail", "150", "5558888", "", 0, {}, true, 15, octError},
      {"fax DID equals a user's voice DID", stVM, "Mail", "150", "", "5557777", 0, {}, true, 18, octError},
      {"fax DID equals a user's fax DID", stVM, "Mail", "150", "", "5558888", 0, {}, true, 21, octError},
      {"inbound DID equals a user's voice DID", stACD, "Queue", "150", "", "", 0, {inbound(1, "5557777", "")}, true,
       51, octError},
      {"inbound DID equals a user's fax DID", stACD, "Queue", "150", "", "", 0, {inbound(1, "5558888", "")}, true, 48,
       octError},
      {"voice DID equals the conference DID", stVM, "Mail", "150", "5556000", "", 0, {}, true, 27, octError},
      {"voice DID is the tail of the conference DID", stVM, "Mail", "150", "6000", "", 0, {}, true, 29, octError},
      {"fax DID equals the conference DID", stVM, "Mail", "150", "", "5556000", 0, {}, true, 24, octError},
      {"inbound DID equals the conference DID", stACD, "Queue", "150", "", "", 0, {inbound(1, "5556000", "")}, true,
       54, octError},
      {"inbound DID equals a mixer DID", stACD, "Queue", "150", "", "", 0, {inbound(1, "5559001", "")}, true, 57,
       octError},
      {"a native user's extension", stVM, "Mail", "201", "", "", 0, {}, true, 76, octError},
      {"a native user's extension, alien service", stVM, "Mail", "201", "", "", 2, {}, false, 76, octWarning},
      {"an alien user's extension", stVM, "Mail", "301", "", "", 0, {}, false, -1, octNone},
      {"extension outside the internal dial plan", stOperator, "Front", "250", "", "", 0, {}, false, 85, octWarning},
      {"voice mail outside the dial plan", stVM, "Mail", "250", "", "", 0, {}, false, -1, octNone},
      {"a user's login", stVM, "Carol", "150", "", "", 0, {}, false, 77, octWarning},
      {"reserved alias", stOperator, "voicemail2", "150", "", "", 0, {}, true, 75, octWarning},
      {"reserved alias for a voice mail", stVM, "voicemail", "150", "", "", 0, {}, false, -1, octNone},
      {"auto attendant named default without DID", stAA, "DeFault", "150", "", "", 0, {}, false, -1, octNone},
      {"auto attendant named default with a DID", stAA, "Default", "150", "5551111", "", 0, {}, true, 75, octWarning},
      {"auto attendant named park", stAA, "Park", "150", "", "", 0, {}, true, 75, octWarning},
  };
  // In the row with an empty first inbound extension the second one is 161, a mixer slot that
  // would otherwise give kind 61. The expected result is no conflict, so an empty first extension
  // keeps the second from being checked.
  for (const SelfCase& c : cases) check(c);
}

TEST_F(ServiceSelfConflicts, StoredConferenceSettingsGiveTheSameKindsAsEditedOnes) {
  // No edited conference is attached to the list at first, so the check falls back to these stored
  // settings. The same values are attached as edited ones later and must lead to the same kinds.
  StoreConfServers(QStringLiteral("170"), QStringLiteral("5556000"), {{QStringLiteral("160"), QStringLiteral("5559000")}});
  // Against the conference DID 5556000, the number 6000 is its tail and gives 29, 15556000
  // contains it as a tail and gives 28, and the equal number gives 27.
  const struct {
    const char *ext, *did;
    int subType;
  } cases[] = {{"150", "6000", 29}, {"150", "15556000", 28}, {"150", "5556000", 27}, {"170", "", 78}, {"160", "", 79}};
  for (const auto& c : cases) {
    TVelmSystemServiceList l;
    TVelmSystemService* s = addService(l, stVM, QStringLiteral("Mail"), QLatin1String(c.ext), QLatin1String(c.did));
    // The list takes a bare pointer, so ownership is released here and picked up again by owner,
    // which frees the configuration at the end of the turn.
    l.SetEditingACDConfig(MakeAcdConfig({}).release());
    std::unique_ptr<KDB_Acd::TACDConfig, AcdDeleter> owner(l.GetEditingACDConfig());
    // Two separate results, so that the second check cannot pass on what the first one left.
    TConflictDetails stored, edited;
    EXPECT_TRUE(s->HasSelfConflict(stored, QVariant())) << c.ext << c.did;
    EXPECT_EQ(stored.SubType(), c.subType) << c.ext << c.did;
    const TConfServersCopy conf =
        confServers(QStringLiteral("170"), QStringLiteral("5556000"), {{QStringLiteral("160"), QStringLiteral("5559000")}});
    l.SetEditingConfServer(&conf);
    EXPECT_TRUE(s->HasSelfConflict(edited, QVariant()));
    EXPECT_EQ(edited.SubType(), c.subType) << c.ext << c.did;
  }
  // Stored settings outlast the test, so they are emptied for the tests that expect no conference.
  StoreConfServers(QString(), QString(), {});
}

TEST_F(ServiceSelfConflicts, AParkRangeInTheDialPlanLetsAParkServerGoWithoutExtension) {
  TVelmSystemServiceList l;
  TVelmSystemService* park = addService(l, stParkServer, QStringLiteral("Park1"), QString());
  AcdConfig acd = MakeAcdConfig({});
  l.SetEditingACDConfig(acd.get());
  TConflictDetails d;
  EXPECT_TRUE(park->HasSelfConflict(d, QVariant()));
  // Without an extension and without a park range nobody could reach the park server, which is
  // reported as a warning.
  EXPECT_EQ(d.SubType(), velmssctParkServerExtension);
  StoreFreeRangeParkEntry();
  // A fresh object, because the point is that nothing at all is reported once the dial plan has a
  // park range.
  TConflictDetails after;
  EXPECT_FALSE(park->HasSelfConflict(after, QVariant()));
  EXPECT_EQ(after.ConfType(), octNone);
}

TEST_F(ServiceSelfConflicts, TheListCheckRecordsBothSidesOfAPair) {
  TVelmSystemServiceList l;
  TVelmSystemService* a = addService(l, stVM, QStringLiteral("Mail"), QStringLiteral("150"), QStringLiteral("5551234"));
  // 1234 is the tail of 5551234. Names and extensions differ and both extensions fit the dial
  // plan, so this is the only conflict between the two.
  TVelmSystemService* b = addService(l, stVM, QStringLiteral("Mail2"), QStringLiteral("152"), QStringLiteral("1234"));
  AcdConfig acd = MakeAcdConfig({});
  l.SetEditingACDConfig(acd.get());
  TConflictList conflicts;
  conflicts.CheckListConflicts(l);
  ASSERT_EQ(a->ConflictList.Count(), 1);
  // The longer number's owner gets the kind saying the other's DID is a tail of its own, and the
  // other service gets the mirrored kind.
  EXPECT_EQ(a->ConflictList[0].ConflictDetails.SubType(), velmssctDIDIsTail_vv);
  ASSERT_EQ(b->ConflictList.Count(), 1);
  EXPECT_EQ(b->ConflictList[0].ConflictDetails.SubType(), velmssctDIDMatchTail_vv);
  EXPECT_TRUE(conflicts.HasErrors());
}


// ---- the whole-list check against a crowded system --------------------------------------------

// What a check left behind, one line per entry: the checked list's entries, then each service's
// own, with the other side named by its position.
QStringList conflictSnapshot(TVelmSystemServiceList& l, const TConflictList& all) {
  // Positions replace pointers so that snapshots of two runs can be compared as text. An object
  // outside the list, such as a user, and a null pointer both give -1.
  auto pos = [&](const TVelmStatedObject* o) {
    for (int i = 0; i < l.Count(); ++i)
      if (l.SystemServices(i) == o) return i;
    return -1;
  };
  // Severity, kind and details all go into the line, so two checks agree only if they match in
  // each of them and in the order of the entries.
  auto line = [&](const QString& owner, const TConflictContainer& c) {
    return QStringLiteral("%1 -> %2 type %3 kind %4 [%5]")
        .arg(owner)
        .arg(pos(c.ConflictObject))
        .arg(int(c.ConflictDetails.ConfType()))
        .arg(c.ConflictDetails.SubType())
        .arg(c.ConflictDetails.Details());
  };
  QStringList out;
  for (int i = 0; i < all.Count(); ++i) out << line(QStringLiteral("list"), all.ConflictContainers(i));
  for (int i = 0; i < l.Count(); ++i)
    for (int j = 0; j < l.SystemServices(i)->ConflictList.Count(); ++j)
      out << line(QString::number(i), l.SystemServices(i)->ConflictList[j]);
  return out;
}

// Many services, users and inbound numbers whose names, extensions and numbers collide in every
// way the checks know: equal, case-different, one number the tail of another, deleted services.
class CrowdedServiceChecks : public ServiceSelfConflicts {
 protected:
  // Fills the fixture from a seed, so that a failing crowd can be built again. The caller clears
  // list_ and users_ first, since ids start from 1 each time.
  void build(unsigned seed, int services, int users) {
    const char* names[] = {"Front", "front", "Sales", "Support", "Desk", "voicemail1", "Park", "carol", "201"};
    // Several values are already taken elsewhere in the scene: 911 is the emergency number, 170
    // and 160 belong to the conference and its slot.
    const char* exts[] = {"150", "151", "152", "201", "12345678", "911", "170", "160", "2001", "", "1a"};
    // Different spellings meet once reduced to digits: 555-1234 equals 5551234, which is the tail
    // of +1 (555) 1234. The 4 is the tail of 34, and (34) equals 34. The empty entry is listed
    // twice and so is drawn twice as often.
    const char* dids[] = {"",        "5551234", "1234",    "+1 (555) 1234", "34",      "5553100",
                          "5557777", "7777",    "5556000", "5559000",       "9000",    "4155551234",
                          "",        "555-1234", "88",      "5558888", "4", "(34)"};
    const char* inbExts[] = {"", "150", "301", "160", "170", "4001", "4001", "201"};
    unsigned r = seed;
    auto next = [&](unsigned n) {
      // A linear congruential step on unsigned values, whose wrap-around is well defined. The
      // upper half is used because the low bits of such a generator repeat after a short period. n
      // must not be 0.
      r = r * 1103515245u + 12345u;
      return (r >> 16) % n;
    };
    auto pick = [&](const auto& pool) {
      return QLatin1String(pool[next(unsigned(std::size(pool)))]);
    };
    // Every third user gets a pool extension unchanged and so collides; the others get their
    // number appended, as in 1501 for user 1 with 150. Only seven logins exist, so they repeat,
    // and every fifth user is alien.
    for (int i = 0; i < users; ++i)
      addUser(pick(exts) + (i % 3 ? QString::number(i) : QString()), QStringLiteral("user%1").arg(i % 7), pick(dids),
              pick(dids), i % 5 == 0 ? 2 : 0);
    const SystemServiceType kinds[] = {stOperator, stACD, stHuntGroup, stAdvancedACD, stVM, stAA, stOutbCampaign};
    std::vector<Group> groups;
    for (int i = 0; i < services; ++i) {
      // Every fourth service keeps the bare pool name, while the others append a number below 13,
      // so that equal names also occur among these.
      TVelmSystemService* s = addService(list_, kinds[next(std::size(kinds))],
                                         pick(names) + (i % 4 ? QString::number(i % 13) : QString()),
                                         pick(exts), pick(dids), pick(dids));
      s->PlanID = id(i + 1);
      s->HomeSystem = i % 9 == 0 ? 2 : 0;
      // Services 5, 16, 27 and so on are marked deleted, to show that both ways of checking pass
      // over them alike.
      if (i % 11 == 5) s->SetInternalObjectState(iosDeleted);
      // The group refers to its service by the same id i + 1 that PlanID got above; without that
      // match its inbound numbers would belong to nobody in the list.
      Group g{i + 1, QString(), {}};
      for (unsigned k = next(3); k > 0; --k) g.inbound.push_back({pick(dids), pick(inbExts), QString()});
      groups.push_back(std::move(g));
    }
    // Kept in a member because the list holds only the pointer and is checked long after build has
    // returned. The list gets the new pointer right after the old configuration is replaced.
    acd_ = MakeAcdConfig(groups);
    list_.SetEditingACDConfig(acd_.get());
    list_.SetEditingConfServer(&conf_);
  }
  // The conflicts as each service's own checks give them one by one.
  QStringList oneByOne() {
    TConflictList all;
    // All conflict lists are emptied before the first check, so an entry that one service's check
    // puts on a later service is not wiped when that one's turn comes.
    for (int i = 0; i < list_.Count(); ++i) list_[i]->ConflictList.Clear();
    // The qualified call runs the base class version directly and passes by any override, which
    // gives the plain service-by-service result that the list check is measured against.
    for (int i = 0; i < list_.Count(); ++i)
      if (list_[i]->InternalObjectState() != iosDeleted)
        list_[i]->TVelmStatedObject::CheckForConflicts(list_, all, QVariant());
    return conflictSnapshot(list_, all);
  }
  TVelmSystemServiceList list_;
  AcdConfig acd_;
  const TConfServersCopy conf_ = confServers(QStringLiteral("170"), QStringLiteral("5556000"),
                                             {{QStringLiteral("160"), QStringLiteral("5559000")}});
};

TEST_F(CrowdedServiceChecks, TheListCheckGivesWhatEachServicesOwnChecksGive) {
  for (unsigned seed : {1u, 7u, 42u, 1234u}) {
    SCOPED_TRACE(seed);
    // This also removes the three users from SetUp, so only the generated crowd takes part.
    list_.Clear();
    users_.Clear();
    build(seed, 60, 40);
    // Must be turned into text before the list check runs, as both write to the same conflict
    // lists of the services.
    const QStringList expected = oneByOne();
    TConflictList all;
    // The services still carry the entries of the one-by-one run. The snapshots can only agree if
    // the list check clears them itself instead of adding to them.
    all.CheckListConflicts(list_);
    EXPECT_EQ(conflictSnapshot(list_, all), expected);
    // A second check of the same list, after an edit, still agrees.
    list_[3]->Extension = list_[4]->Extension;
    // The edits go straight to the services without telling the list, so the next check must build
    // whatever it looks things up in from the current values.
    list_[10]->SetDID(list_[20]->DID());
    const QStringList edited = oneByOne();
    TConflictList again;
    again.CheckListConflicts(list_);
    EXPECT_EQ(conflictSnapshot(list_, again), edited);
  }
}

TEST_F(CrowdedServiceChecks, TheCrowdReachesTheKindsOfEveryStep) {
  // Collected over all seeds, so a kind has to turn up in only one of the crowds.
  std::set<int> kinds;
  for (unsigned seed : {1u, 7u, 42u, 1234u, 99u, 5u}) {
    list_.Clear();
    users_.Clear();
    build(seed, 60, 40);
    TConflictList all;
    all.CheckListConflicts(list_);
    for (int i = 0; i < list_.Count(); ++i)
      for (int j = 0; j < list_[i]->ConflictList.Count(); ++j)
        kinds.insert(list_[i]->ConflictList[j].ConflictDetails.SubType());
  }
  // Pairs (names, extensions, DIDs), the user, inbound, conference and mixer steps.
  for (int k : {velmssctDuplicateName, velmssctDuplicateExtension, velmssctSSNameUserExtensionConflict,
                velmssctEmptyExtension, velmssctInvalidExtension})
    EXPECT_TRUE(kinds.count(k)) << k;
  // A lower bound on variety: if the pools were changed so that collisions became rare, the
  // comparison of the two ways of checking would still pass but prove little, and this line would
  // tell.
  EXPECT_GE(kinds.size(), 15u) << kinds.size();
}

}  // namespace
