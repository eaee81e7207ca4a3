// The conference server's numbers checked against each other, users of this and other systems,
// system services and emergency numbers, without a server.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <map>
#include <set>

#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/ConfServers.h"
#include "core/VelmUsers.h"

namespace {

// One call group with its own extension and DIDs and inbound numbers.
class OneCallGroup : public TSysServiceQueries {
public:
  TServiceNumbers numbers;
  QStringList inboundExtensions;
  bool HasServiceWithExtension(const QString& e) const override {
    return QString::compare(e, numbers.Extension, Qt::CaseInsensitive) == 0;
  }
  bool HasServiceNamed(const QString& n) const override { return n == QLatin1String("Sales"); }
  bool HasServiceWithInbExtension(const QString& e) const override {
    return inboundExtensions.contains(e, Qt::CaseInsensitive);
  }
  // Every number of the group is filed under the address of this one object, which is what
  // Describe later recognises. Either index may be null and is then skipped, and empty numbers are
  // left out, so a group without DIDs adds nothing to the DID index.
  void CollectIndexes(TUniqueStringIndex* ext, TDIDIndex* dids) const override {
    auto* self = const_cast<OneCallGroup*>(this);
    if (ext && !numbers.Extension.isEmpty()) ext->AddObject(numbers.Extension, self);
    for (const QString& e : inboundExtensions)
      if (ext) ext->AddObject(e, self);
    for (const QString& d : QStringList{numbers.VoiceDID, numbers.FaxDID} + numbers.InboundDIDs)
      if (dids && !d.isEmpty()) dids->AddObject(d, self);
  }
  // Recognised by address alone. A pointer taken from an index may belong to a user filed under
  // the same number, and for that the answer is nullopt, so the caller can go on to treat it as
  // something else.
  std::optional<TServiceNumbers> Describe(const void* o) const override {
    return o == this ? std::optional<TServiceNumbers>(numbers) : std::nullopt;
  }
};

// A number under test and the conflict it gets.
struct NumberCase {
  // An empty ext or did means the number is not set. With octNone the text is empty too, because
  // the tests compare the text in every case, conflict or not.
  const char* ext;
  const char* did;
  TObjectConflictType type;
  const char* text;
};

// The saved members are filled when the fixture is constructed, before SetUp replaces the global
// functions, so they hold what was there before the test. One of the replacements captures this,
// so TearDown must put the old ones back before the fixture goes away.
class ConfServers : public ::testing::Test {
protected:
  void SetUp() override {
    InitGlobalClasses();
    // This user is present in every test, with ID 1 and at position 0 of the list. New cases
    // should keep clear of 100 and 5550100 unless they mean to clash with them.
    addUser(QStringLiteral("100"), QStringLiteral("5550100"), QString(), 0);  // keeps the list loaded
    EmergencyNumberLookup() = [](const QString& n) { return n == QLatin1String("911"); };
    // Only the address of the group is handed out, so a test can fill in its numbers after SetUp
    // and they still count. Until then the group has no number at all.
    GlobalSysServices() = [this] { return &group; };
    ConfServerSettingsSource() = {};
  }
  // The dial plan and slot count look-ups are restored as well, though SetUp leaves them alone:
  // the test of typed extensions replaces them, and its dial plan function refers to a local set
  // that no longer exists by now.
  void TearDown() override {
    EmergencyNumberLookup() = savedEmergency;
    GlobalSysServices() = savedServices;
    ConfServerSettingsSource() = savedSource;
    DialPlanEntryLookup() = savedPlan;
    ConferenceSlotCountLookup() = savedSlots;
    FreeGlobalClasses();
  }
  // The program's own answers, put back after each test.
  const std::function<bool(const QString&)> savedEmergency = EmergencyNumberLookup();
  const std::function<const TSysServiceQueries*()> savedServices = GlobalSysServices();
  const TConfServerSettingsSource savedSource = ConfServerSettingsSource();
  const std::function<bool(const QString&)> savedPlan = DialPlanEntryLookup();
  const std::function<int()> savedSlots = ConferenceSlotCountLookup();
  // A home of 0 makes a user of this system, whose extension clashes as an error; in the cases
  // below another home, such as 3 or 5, gives only a warning. IDs are the list's count plus one,
  // so they stay unique as long as no user is removed.
  void addUser(const QString& ext, const QString& did, const QString& fax, qint32 home) {
    TVelmUserList& l = *CentralLists().VelmUsers;
    auto* u = new TVelmUser(&l);
    u->UserId = DB_ID{0, l.Count() + 1};
    u->SetExtension(ext);
    u->DID = did;
    u->FaxDID = fax;
    u->HomeSystem = home;
    l.Add(u);
  }
  // Slots are numbered from 1 in the order they are added. The reference points into the
  // container, so adding or clearing slots can invalidate it; tests that keep it add a single slot
  // after a clear.
  TSlotRecord& slot(const QString& ext, const QString& did = QString()) {
    servers.Slots().push_back(TSlotRecord{int(servers.Slots().size()) + 1, {ext, did}});
    return servers.Slots().back();
  }
  // The recorded text of a slot, or "" without a conflict.
  QString slotText(int i) {
    // A conflict is found by the address of its slot, not by its number. The slots must therefore
    // stay where they are between the check and this look-up.
    const int at = servers.GetConflictObjectIndex(&servers.Slots()[size_t(i)]);
    if (at < 0) return QString();
    TConflictDetails d;
    servers.GetConflictDetails(at, d);
    return d.Details();
  }

  OneCallGroup group;
  TVelmConfServers servers;
};

TEST_F(ConfServers, SlotsCheckedAgainstEachOther) {
  slot(QStringLiteral("801"));
  slot(QStringLiteral("801"));
  slot(QStringLiteral("802"), QStringLiteral("555-1234"));
  slot(QStringLiteral("803"), QStringLiteral("1234"));
  slot(QString(), QStringLiteral("1234"));  // no extension: not checked
  // Reserving may move the slots to new memory, so it has to come before the check, which records
  // conflicts by slot address. Done afterwards, slotText would no longer find them.
  servers.Slots().reserve(8);
  EXPECT_EQ(servers.CheckSlotsConflicts(), octError);
  EXPECT_EQ(slotText(0), QStringLiteral("Duplicate Voice Mixer extension"));
  EXPECT_EQ(slotText(1), QStringLiteral("Duplicate Voice Mixer extension"));
  // The longer DID 555-1234 ends in the shorter 1234, and each side is told from its own point of
  // view: slot 3 gets the longer one's text, slot 4 the reverse wording.
  EXPECT_EQ(slotText(2), QStringLiteral("DID matches the last digits of others DID"));
  EXPECT_EQ(slotText(3), QStringLiteral("Other DID matches the last digits of this DID"));
  EXPECT_EQ(slotText(4), QString());
  EXPECT_TRUE(servers.HasAnyError(cokSlot));
  // Errors are kept apart by kind: clashes among the slots do not mark the main number, which has
  // not been set here.
  EXPECT_FALSE(servers.HasAnyError(cokServer));
  // One entry for each of the first four slots. The fifth shares DID 1234 with the fourth but has
  // no extension, so it adds none.
  EXPECT_EQ(servers.GetConflictCount(), 4);
}

TEST_F(ConfServers, SlotsCheckedAgainstUsersServicesAndEmergencyNumbers) {
  group.numbers = {QStringLiteral("600"), QStringLiteral("5550600"), QStringLiteral("5550601"), {QStringLiteral("7000")}};
  group.inboundExtensions = {QStringLiteral("650")};
  addUser(QStringLiteral("700"), QString(), QString(), 3);  // a user of another system
  addUser(QStringLiteral("701"), QStringLiteral("5550701"), QStringLiteral("5550702"), 0);
  // The main number takes part in the slot check too: extension 899 and the DID tail 0899 in the
  // cases below clash with it.
  servers.SetExtension(QStringLiteral("899"));
  servers.SetDID(QStringLiteral("5550899"));
  // Extensions from 810 on are free, so those cases test the DID alone. A tail counts in both
  // directions: 0601 is the end of the service's fax DID 5550601, while 555-7000 ends in the
  // inbound DID 7000. Punctuation is ignored, as 1-555-0702 ends in 5550702 once the hyphens are
  // dropped. The last case clashes in both numbers and shows the DID's text.
  const NumberCase cases[] = {
      {"700", "", octWarning, "One of the users already has the same Extension"},
      {"701", "", octError, "One of the users already has the same Extension"},
      {"600", "", octError, "Extension is duplicate with System Service"},
      {"650", "", octError, "Voice Mixer Extension is equal to System Service Inbound Extension"},
      {"911", "", octError, "Voice Mixer has the same extension as emergency number"},
      {"899", "", octError, "Extension is duplicate with Conference Server"},
      {"810", "0899", octError, "DID matches the last digits of others Conference Server's DID"},
      {"811", "5550600", octError, "Voice Mixer DID Duplicates System Service Voice DID "},
      {"812", "0601", octError, "System Service Fax DID matches the last digits of this Voice Mixer DID"},
      {"813", "555-7000", octError, "System Service Inbound DID matches the last digits of this Voice Mixer DID"},
      {"814", "0701", octError, "User's Voice DID matches the last digits of this Voice Mixer DID"},
      {"815", "5550702", octError, "Voice Mixer DID is equal to User's Fax DID"},
      {"816", "1-555-0702", octError, "Voice Mixer DID matches the last digits of User's Fax DID"},
      {"817", "5550999", octNone, ""},
      {"701", "5550701", octError, "Voice Mixer DID Duplicates User's Voice DID "},
  };
  for (const auto& c : cases) {
    // Each case starts without slots, or the one before could clash with it. The index is rebuilt
    // only after the new slot is in place, so that it matches the slots being checked.
    servers.Slots().clear();
    TSlotRecord& s = slot(QLatin1String(c.ext), QLatin1String(c.did));
    servers.RebuildIndex();
    TConflictDetails d;
    EXPECT_EQ(servers.CheckSlotConflicts(s, d), c.type) << c.ext;
    EXPECT_EQ(d.Details(), QLatin1String(c.text)) << c.ext;
  }
}

TEST_F(ConfServers, MainNumberChecks) {
  addUser(QStringLiteral("701"), QStringLiteral("5550701"), QStringLiteral("5550702"), 0);
  addUser(QStringLiteral("702"), QString(), QString(), 5);
  // The only slot, there for the main number to clash with: 801 by extension, and 0801 as the tail
  // of its DID.
  slot(QStringLiteral("801"), QStringLiteral("5550801"));
  const NumberCase cases[] = {
      {"", "5550701", octNone, ""},  // no extension: nothing is checked
      {"801", "", octError, "Extension is duplicate with Voice Mixer"},
      {"702", "", octWarning, "One of the users already has the same Extension"},
      {"701", "", octError, "One of the users already has the same Extension"},
      {"911", "", octError, "Conference Server has the same extension as emergency number"},
      {"890", "0801", octError, "Some other Voice Mixer's DID matches the last digits of this Conference Server DID"},
      {"891", "5550701", octError, "Conference Server DID Duplicates User's Voice DID "},
      {"892", "0702", octError, "User's Fax DID matches the last digits of this Conference Server DID"},
      {"893", "5550999", octNone, ""},
      // The DID step runs after an extension error too, and its text is the one shown.
      {"701", "5550701", octError, "Conference Server DID Duplicates User's Voice DID "},
  };
  for (const auto& c : cases) {
    servers.SetExtension(QLatin1String(c.ext));
    servers.SetDID(QLatin1String(c.did));
    TConflictDetails d;
    EXPECT_EQ(servers.CheckMainNumConflicts(d), c.type) << c.ext;
    EXPECT_EQ(d.Details(), QLatin1String(c.text)) << c.ext;
    // The flag follows the latest check rather than piling up: 801 sets it, and the mere warning
    // for 702 right after clears it again.
    EXPECT_EQ(servers.HasAnyError(cokServer), c.type == octError) << c.ext;
  }
}

// The objects filed under a number are taken in order until one leaves the conflict an error: a
// user of this system filed before a call group keeps the user's text.
TEST_F(ConfServers, NumberOfAUserAndAnInboundExtensionNamesTheUser) {
  group.numbers = {QStringLiteral("600"), QString(), QString(), {}};
  group.inboundExtensions = {QStringLiteral("700"), QStringLiteral("701")};
  addUser(QStringLiteral("700"), QString(), QString(), 3);  // of another system: only a warning
  addUser(QStringLiteral("701"), QString(), QString(), 0);
  // For 701 the local user comes first and is already an error, so the call group behind it is not
  // reached. For 700 the user of system 3 leaves only a warning, so the search goes on and the
  // group's inbound extension supplies both the error and the text.
  const struct {
    const char* ext;
    const char* slotText;
    const char* mainText;
  } cases[] = {
      {"701", "One of the users already has the same Extension", "One of the users already has the same Extension"},
      {"700", "Voice Mixer Extension is equal to System Service Inbound Extension",
       "Conference Server Extension is equal to System Service Inbound Extension"},
  };
  for (const auto& c : cases) {
    servers.Slots().clear();
    // An extension nobody else has, so that the main number does not clash with the slot under
    // test.
    servers.SetExtension(QStringLiteral("899"));
    TSlotRecord& s = slot(QLatin1String(c.ext));
    servers.RebuildIndex();
    TConflictDetails d;
    EXPECT_EQ(servers.CheckSlotConflicts(s, d), octError) << c.ext;
    EXPECT_EQ(d.Details(), QLatin1String(c.slotText)) << c.ext;
    // The slot still carries the extension that the main number is about to take; left in place,
    // it would be reported as a duplicate with the Voice Mixer instead.
    servers.Slots().clear();
    servers.SetExtension(QLatin1String(c.ext));
    TConflictDetails m;
    EXPECT_EQ(servers.CheckMainNumConflicts(m), octError) << c.ext;
    EXPECT_EQ(m.Details(), QLatin1String(c.mainText)) << c.ext;
  }
}

TEST_F(ConfServers, StoredSettingsAnswerQueriesAndFileTheirNumbers) {
  TConfServerConfig cfg;
  cfg.main_num = {QStringLiteral("Conf"), QStringLiteral("5550800")};
  cfg.Slots = {{1, {QStringLiteral("801"), QStringLiteral("5550801")}}, {2, {QStringLiteral("802"), QString()}},
               {3, {QStringLiteral("803"), QStringLiteral("5550803")}}};
  // The settings are captured by value, and each read hands out a new copy, so nothing done to a
  // copy reaches what is stored.
  ConfServerSettingsSource().Read = [cfg] { return TConfServersCopy{{cfg}}; };
  // One less than the three stored slots, which puts 803 beyond the count.
  ConfServerSettingsSource().SlotCount = [] { return 2; };
  int tail = 0;
  EXPECT_TRUE(TVelmConfServerSettings::MainExtensionMatched(QStringLiteral("CONF")));
  EXPECT_FALSE(TVelmConfServerSettings::MainExtensionMatched(QString()));
  // The tail tells how the numbers match: it is negative when the number asked for is only the end
  // of the stored one, as 0800 is of 5550800, and 0 when both are equal.
  EXPECT_TRUE(TVelmConfServerSettings::MainDIDMatched(QStringLiteral("0800"), tail));
  EXPECT_LT(tail, 0);
  EXPECT_FALSE(TVelmConfServerSettings::MainDIDMatched(QString(), tail));
  // The direct query looks through all stored slots and finds 803 in spite of the slot count of 2.
  // The limit applies where the numbers are collected into indexes, further down.
  EXPECT_TRUE(TVelmConfServerSettings::HasSlotWithExtension(QStringLiteral("803")));
  EXPECT_TRUE(TVelmConfServerSettings::HasSlotWithDID(QStringLiteral("5550801"), tail));
  EXPECT_EQ(tail, 0);

  TUniqueStringIndex ext;
  TDIDIndex dids;
  TVelmConfServerSettings::CollectIndexes(&ext, &dids);
  EXPECT_EQ(ext.GetCount(QStringLiteral("801")), 1);
  EXPECT_EQ(ext.GetCount(QStringLiteral("802")), 1);
  EXPECT_EQ(ext.GetCount(QStringLiteral("803")), 0);  // beyond the slot count
  EXPECT_EQ(dids.GetCount(QStringLiteral("5550803")), 0);
  // The main number is filed under one marker object, and the slots under another that stands for
  // the slot list as a whole, not for a single slot.
  EXPECT_EQ(ext.GetList(QStringLiteral("Conf"))[0], TVelmConfServerSettings::ServerObject());
  EXPECT_EQ(dids.GetList(QStringLiteral("5550801"))[0], TVelmConfServerSettings::SlotListObject());
  TVelmConfServerSettings::CollectIndexes(nullptr, &dids);  // a missing index is skipped

  // The editing object starts from a copy and checks its slots.
  servers.LoadData();
  EXPECT_EQ(servers.Extension(), QStringLiteral("Conf"));
  // Editing loads all three slots, including the one beyond the slot count.
  ASSERT_EQ(servers.Slots().size(), 3u);
  EXPECT_EQ(servers.GetConflictCount(), 0);
  // Nine characters go in and eight are kept: the setter cuts a longer extension short.
  servers.SetExtension(QStringLiteral("123456789"));
  EXPECT_EQ(servers.Extension(), QStringLiteral("12345678"));
  // The edit stays in the working object; the stored settings still hold the old extension.
  EXPECT_EQ(TVelmConfServerSettings::ConfServer().main_num.extension, QStringLiteral("Conf"));
}

// ---- typed extensions ---------------------------------------------------------------------------

TEST_F(ConfServers, TypedExtensionsMustReachSomething) {
  group.numbers = {QStringLiteral("600"), QString(), QString(), {}};
  group.inboundExtensions = {QStringLiteral("650")};
  TVelmUserList& users = *CentralLists().VelmUsers;
  // Position 0 is user 100 from SetUp, who now has a login as well, so both names lead to the same
  // user.
  users.VelmUsers(0)->Login = QStringLiteral("jdoe");
  std::set<QString> plan{QStringLiteral("9123"), QStringLiteral("5551234")};
  DialPlanEntryLookup() = [&plan](const QString& x) { return plan.count(x) > 0; };
  ConferenceSlotCountLookup() = [] { return 4; };
  // The parts after a dot are checked too: voicemail.777 fails because there is no such user, and
  // voice.mixer.0 because slots count from 1. For the dial plan, (555) 123-4 is reduced to
  // 5551234, which is in the set, whereas x9123 is refused although 9123 is there.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"100", true},            // a user's extension
      {"jdoe", true},           // a user's login
      {"Sales", true},          // a service's name
      {"600", true},            // a service's extension
      {"650", true},            // a call group's inbound extension
      {"park", true},           // a reserved service
      {"voicemail", true},
      {"voicemail.100", true},  // the box of a user
      {"voicemail.jdoe.2", true},
      {"voicemail.777", false},
      {"velm.conference", true},
      {"voice.mixer.2", true},
      {"voice.mixer.0", false},
      {"9123", true},           // the dial plan
      {"(555) 123-4", true},
      {"x9123", false},         // a letter: the plan is not asked
      {"700", false},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that the successful cases prove the check empties the text, rather than
    // merely leaving it alone.
    QString error = QStringLiteral("stale");
    // Without lists of its own to search, the check still finds the users and the call group
    // through the global ones.
    EXPECT_EQ(CheckExtension(QLatin1String(c.text), nullptr, nullptr, error), c.ok) << c.text;
    EXPECT_EQ(error, c.ok ? QString()
                          : QStringLiteral("Extension %1 does not match any dial plan or system service.")
                                .arg(QLatin1String(c.text)))
        << c.text;
  }
  EXPECT_TRUE(AnyServiceOrUserWithExtension(QStringLiteral("jdoe"), &users, &group));
  // Logins are compared with their case, unlike the group's extensions above.
  EXPECT_FALSE(AnyServiceOrUserWithExtension(QStringLiteral("JDOE"), &users, &group));
}

}  // namespace
