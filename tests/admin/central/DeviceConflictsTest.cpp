// Resident devices against velmsim (127.0.155.1) with DP_TarnM loaded: the indexes by device ID,
// MAC, contact, analog port and address kept in step through edits, and each conflict rule of a
// device (duplicates, address and DHCP-range clashes, the system's own addresses, device IDs
// that are user names or extensions).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <set>

#include "common/IP4IntervalIndex.h"
#include "common/IPDomainUtils.h"
#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DeviceTypeFeatures.h"
#include "core/ModelFeatures.h"
#include "common/DebugOutput.h"
#include "core/ResidentDevices.h"
#include "core/SystemServices.h"
#include "core/SystemController.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

// Names and values alternate, each ended by a zero byte. The literals are split after each \0
// because escapes are read before neighbouring literals are joined; written in one piece, \07
// would be a single character instead of a zero byte and the digit 7.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "Device-Test-Pw1";

class DeviceEnvironment : public CoreTestEnvironment {
 public:
  // The common environment is set up first. The folder is static, so the copied plug-in stays on
  // disk after this method returns, while the tests still use it. Having a folder of its own means
  // that DP_TarnM is the only plug-in found there.
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(folder.path());
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

Velmsim_Options options() { return sim_options(155, 1, kPassword); }

quint32 ip(const char* text) { return StringToNumIpAddr(QLatin1String(text)); }

// The flags decide which of a device's values count. An address is filed with staticIp, a range
// with dhcp, and a MAC with sipUpdate; a contact is filed only without register_. A value the
// flags do not call for may be set, but it is neither indexed nor checked for duplicates.
struct ProfileKind {
  const char* name;
  const char* type;
  bool staticIp, dhcp, sipUpdate, register_;
};

// Builds the row as the simulated system stores it: the name as the key and the record in its
// encoded form. The record is zeroed first, so flags and texts not set here are off or empty, and
// the names are always terminated.
Sim_DataManager::Row profileRow(const ProfileKind& k) {
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  std::strncpy(p.Name, k.name, sizeof p.Name - 1);
  std::strncpy(p.Device_Type, k.type, sizeof p.Device_Type - 1);
  p.Gets_Static_IP = k.staticIp;
  p.Is_DHCP_Srv = k.dhcp;
  p.SIP_Cfg_Update_Support = k.sipUpdate;
  p.SendsSIPRegister = k.register_;
  Sim_DataManager::Row r;
  r.key1 = k.name;
  r.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  return r;
}

// The profiles of the tests, by their flags.
const ProfileKind kStatic{"Static", "TarnM Alder", true, false, true, true};
const ProfileKind kDhcp{"Dhcp", "TarnM Alder", false, true, true, true};
// The one kind with both an address and a range, needed for a device whose address lies in its own
// range.
const ProfileKind kBoth{"Both", "TarnM Alder", true, true, true, true};
// The one kind that does not register, so its devices are the ones whose contact is compared.
const ProfileKind kContact{"Contact", "TarnM Birch", false, false, false, false};
const ProfileKind kPlain{"Plain", "TarnM Aspen", false, false, false, true};
// No loaded plug-in serves this type, which gives a warning even when nothing else is wrong.
const ProfileKind kUnserved{"Unserved", "Generic SIP", false, false, false, true};

// The simulated system holds the profiles and a user, the global lists are loaded from it, and the
// tests edit a working copy. The global devices stay as they were unless a test changes them on
// purpose.
class ResidentDeviceChecks : public ::testing::Test {
 protected:
  // The order matters: the records are written before the login and the loading of the lists, so
  // they are part of what is loaded. Each profile's new ID is kept under its name, because the
  // devices refer to profiles by ID.
  void SetUp() override {
    InstallCentralLists();
    for (const ProfileKind* k : {&kStatic, &kDhcp, &kBoth, &kContact, &kPlain, &kUnserved})
      profiles[k->name] = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, profileRow(*k));
    // A user named like a device.
    other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("4711", "lobby"));
    ASSERT_TRUE(login_to(QStringLiteral("127.0.155.1"), QLatin1String(kPassword)));
    InstallLibrarySystemControllerCalls();
    InitGlobalClasses();
    // An exception while loading becomes a test failure with its text, and FAIL leaves SetUp
    // before the copy is made from lists that were not loaded.
    try {
      LoadCentralLists();
    } catch (const std::exception& e) {
      FAIL() << "loading: " << e.what();
    }
    g().ResidentDevices->Clone(work);
    analog = DeviceTypeIsAnalog();
    DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("Analog"); };
  }
  void TearDown() override {
    DeviceTypeIsAnalog() = analog;
    // The registry outlives the test and would keep pointing at the scope, which is a member of
    // this fixture. Only the test that registers it has anything to remove.
    if (scopeRegistered) TIP4Intervals::GetInstance().RemoveGroup(&scope);
    // The working copy is emptied while the global lists still exist.
    work.Clear();
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCentralLists& g() { return CentralLists(); }

  // The device gets a made-up ID from the list, as it has not been saved yet. With a null kind it
  // has no profile and its type comes from the protocol. The indexes are left alone, so values may
  // still be set freely before check or a rebuild.
  TResidentDevice* add(const QString& uniqueId, const ProfileKind* kind) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(work.GetUniqFakeId());
    d->SetUniqueId(uniqueId);
    if (kind) d->SetProfileId(id(profiles.at(kind->name)));
    d->ParentList = &work;
    d->SetInternalObjectState(iosNew);
    work.Add(d);
    return d;
  }
  // Analog without any profile: the TEL protocol alone makes the type Analog, which the fixture's
  // own function recognises.
  TResidentDevice* analogPhone(const QString& uniqueId, int port, int unit = -1) {
    TResidentDevice* d = add(uniqueId, nullptr);
    d->SetProtocol(TEL);
    d->SetAssignedPort(port);
    d->SetVelmWrenId(unit);
    return d;
  }
  // The system DHCP scope as the registry's second group.
  void systemScope(const char* first, const char* last) {
    // The interval is filled in before the scope is registered, so the registry does not see it
    // with empty bounds.
    scope.Entry().FKey = TIP4Interval{ip(first), ip(last)};
    TIP4Intervals::GetInstance().AddGroup(&scope);
    scopeRegistered = true;
  }
  // The indexes are rebuilt before every check, so a test can change any device directly and need
  // not keep them in step. The outcome is read from the details, not from the return value.
  TConflictDetails check(TResidentDevice* d) {
    work.ReBuildIndexes();
    TConflictDetails details;
    d->HasSelfConflict(details, QVariant());
    return details;
  }

  Sim_Fixture system{options()};
  std::map<std::string, std::int32_t> profiles;
  TResidentDeviceList work;
  // Built with its own address, which also serves to register and remove it.
  TIP4OneInterval scope{&scope};
  bool scopeRegistered = false;
  std::function<bool(const QString&)> analog;
};

// A null text is not compared, while an empty one demands that the conflict has no text. For
// octNone neither subtype nor text is looked at, so -1 is just a filler.
struct Expected {
  TObjectConflictType type;
  int subType;
  const char* details = nullptr;
};

void expectConflict(const TConflictDetails& d, const TResidentDevice& device, const Expected& e) {
  EXPECT_EQ(d.ConfType(), e.type) << "subtype " << d.SubType();
  if (e.type == octNone) return;
  EXPECT_EQ(d.SubType(), e.subType);
  if (e.details) {
    EXPECT_EQ(d.Details(), QString::fromUtf8(e.details));
  }
  // Each subtype that a device reports must have a name to show.
  EXPECT_FALSE(device.GetConflictSubTypeName(d.SubType()).isEmpty());
}

// ---- the indexes ---------------------------------------------------------------------------------

// Every key any device had, with the count each index holds under it.
struct IndexPicture {
  std::map<QString, int> ids, macs, contacts, ports;
  std::map<std::pair<quint32, quint32>, int> ranges;
  bool operator==(const IndexPicture&) const = default;
};

// Asks the indexes only about the given keys, and a key that is not filed counts 0. That is why
// the caller must pass old keys as well: an entry left behind under one of them would otherwise go
// unnoticed.
IndexPicture picture(TResidentDeviceList& l, const std::set<QString>& ids, const std::set<QString>& macs,
                     const std::set<QString>& contacts, const std::set<QString>& ports,
                     const std::set<std::pair<quint32, quint32>>& ranges) {
  IndexPicture p;
  for (const QString& k : ids) p.ids[k] = l.UniqueIdIndex.GetCount(k);
  for (const QString& k : macs) p.macs[k] = l.MacAddressIndex.GetCount(k);
  for (const QString& k : contacts) p.contacts[k] = l.AssignedContactIndex.GetCount(k);
  for (const QString& k : ports) p.ports[k] = l.AssignedPortIndex.GetCount(k);
  for (const auto& r : ranges) p.ranges[r] = l.IPRangeIndex.GetCount(TIP4Interval{r.first, r.second});
  return p;
}

// One edit of a device that is in the indexes: out of them, changed, back in.
using Edit = std::function<void(TResidentDevice&)>;

// The number is the position in the list built for every sequence: 0 phone-a, 1 phone-b, 2
// phone-c, 3 phone-d, 4 fax-1, 5 fax-2.
struct EditSequence {
  const char* name;
  std::vector<std::pair<int, Edit>> edits;  // device index, edit
};

TEST_F(ResidentDeviceChecks, IndexesKeptThroughEditsMatchARebuild) {
  // Each sequence aims at a place where the indexes could drift: a MAC that changes case but keeps
  // its key, an address shared with phone-c for a while, a profile change that drops a range or
  // replaces a contact by an address, and two lines that both use port 2 but on different units.
  const std::vector<EditSequence> sequences = {
      {"MAC changes case and then value",
       {{0, [](TResidentDevice& d) { d.SetMACAddress(QStringLiteral("0011aabbccdd")); }},
        {0, [](TResidentDevice& d) { d.SetMACAddress(QStringLiteral("001122334455")); }}}},
      {"address moves onto another device's, then away",
       {{0, [](TResidentDevice& d) { d.SetAssignedIP(ip("10.0.0.6")); }},
        {0, [](TResidentDevice& d) { d.SetAssignedIP(ip("10.0.0.9")); }}}},
      {"DHCP range grows and the profile stops serving DHCP",
       {{1, [](TResidentDevice& d) { d.SetDHCPRange(ip("10.0.1.1"), ip("10.0.1.200")); }},
        {1, [](TResidentDevice& d) { d.SetProfileId(DB_ID{0, -1}); }}}},
      {"contact and device ID renamed",
       {{3, [](TResidentDevice& d) { d.SetAssignedContact(QStringLiteral("sip:b@10.0.0.2")); }},
        {3, [](TResidentDevice& d) { d.SetUniqueId(QStringLiteral("phone-x")); }}}},
      {"analog port and unit change",
       {{4, [](TResidentDevice& d) { d.SetAssignedPort(2); }},
        {4, [](TResidentDevice& d) { d.SetVelmWrenId(7); }},
        {5, [](TResidentDevice& d) { d.SetAssignedPort(2); }}}},
      {"a device gets the profile that gives it an address",
       {{3, [&](TResidentDevice& d) { d.SetProfileId(id(profiles.at("Static"))); }},
        {3, [](TResidentDevice& d) { d.SetAssignedIP(ip("10.0.0.5")); }}}},
  };
  for (const EditSequence& s : sequences) {
    SCOPED_TRACE(s.name);
    work.Clear();
    TResidentDevice* a = add(QStringLiteral("phone-a"), &kStatic);
    a->SetMACAddress(QStringLiteral("0011AABBCCDD"));
    a->SetAssignedIP(ip("10.0.0.5"));
    TResidentDevice* b = add(QStringLiteral("phone-b"), &kDhcp);
    b->SetMACAddress(QStringLiteral("0011AABBCCEE"));
    b->SetDHCPRange(ip("10.0.1.1"), ip("10.0.1.50"));
    TResidentDevice* c = add(QStringLiteral("phone-c"), &kStatic);
    c->SetAssignedIP(ip("10.0.0.6"));
    TResidentDevice* d = add(QStringLiteral("phone-d"), &kContact);
    d->SetAssignedContact(QStringLiteral("sip:a@10.0.0.2"));
    analogPhone(QStringLiteral("fax-1"), 1);
    analogPhone(QStringLiteral("fax-2"), 3);
    // The full rebuild happens once, here. From now on the indexes change only through the
    // removals and insertions around each edit.
    work.ReBuildIndexes();

    std::set<QString> ids, macs, contacts, ports;
    std::set<std::pair<quint32, quint32>> ranges;
    // Runs before the first edit and after each one, so the sets gather old and new keys alike.
    // Values that the profile keeps out of the indexes are gathered too, which lets the comparison
    // show that they are still not filed.
    auto remember = [&] {
      for (int i = 0; i < work.Count(); ++i) {
        TResidentDevice* v = work.Devices(i);
        ids.insert(v->UniqueId());
        macs.insert(v->MACPackedStr());
        contacts.insert(v->AssignedContact());
        ports.insert(v->AssignedPortPackedStr());
        ranges.insert({v->AssignedIP(), v->AssignedIP()});
        ranges.insert({v->DHCPStart(), v->DHCPEnd()});
      }
    };
    remember();
    for (const auto& [at, edit] : s.edits) {
      TResidentDevice* v = work.Devices(at);
      v->DeleteFromIndexLists();
      edit(*v);
      v->InsertIndexes();
      remember();
    }
    const IndexPicture kept = picture(work, ids, macs, contacts, ports, ranges);
    // The rebuilt indexes are the yardstick: entry by entry, the counts kept through the edits
    // must be the same as those made from scratch.
    work.ReBuildIndexes();
    EXPECT_TRUE(kept == picture(work, ids, macs, contacts, ports, ranges));
    // Deleting a device takes it out of every index.
    for (int i = 0; i < work.Count(); ++i) work.Devices(i)->DeleteFromIndexLists();
    const IndexPicture empty = picture(work, ids, macs, contacts, ports, ranges);
    for (const auto& m : {empty.ids, empty.macs, empty.contacts, empty.ports})
      for (const auto& [key, n] : m) EXPECT_EQ(n, 0) << key.toStdString();
    for (const auto& [key, n] : empty.ranges) EXPECT_EQ(n, 0);
  }
}

TEST_F(ResidentDeviceChecks, IndexesFollowTheProfileFlags) {
  TResidentDevice* plain = add(QStringLiteral("plain"), &kPlain);
  plain->SetMACAddress(QStringLiteral("0011AABBCCDD"));  // the profile has no SIP-based update
  plain->SetAssignedIP(ip("10.0.0.5"));                   // nor a static address
  plain->SetAssignedContact(QStringLiteral("sip:x@h"));   // and registers
  TResidentDevice* st = add(QStringLiteral("static"), &kStatic);
  st->SetMACAddress(QStringLiteral("0011aabbccdd"));
  st->SetAssignedIP(ip("10.0.0.5"));
  work.ReBuildIndexes();
  // Both devices have this MAC, yet only one is counted: the plain profile has no such update, so
  // its MAC is not filed. The same goes for the address two lines below.
  EXPECT_EQ(work.MacAddressIndex.GetCount(st->MACPackedStr()), 1);
  EXPECT_EQ(plain->MACPackedStr(), st->MACPackedStr());  // the packed MAC ignores case
  EXPECT_EQ(work.IPRangeIndex.GetCount(TIP4Interval{ip("10.0.0.5"), ip("10.0.0.5")}), 1);
  EXPECT_EQ(work.AssignedContactIndex.GetCount(QStringLiteral("sip:x@h")), 0);
  EXPECT_EQ(work.AssignedPortIndex.EntryCount(), 0);
  // A device marked deleted leaves the rebuilt indexes.
  st->SetInternalObjectState(iosDeleted);
  // Marking a device deleted does not take it out of the indexes here by itself; the rebuild does,
  // by passing over it. The device remains in the list, so its key can still be asked for
  // afterwards.
  work.ReBuildIndexes();
  EXPECT_EQ(work.UniqueIdIndex.GetCount(QStringLiteral("static")), 0);
  EXPECT_EQ(work.MacAddressIndex.GetCount(st->MACPackedStr()), 0);
}

// ---- conflicts -----------------------------------------------------------------------------------

TEST_F(ResidentDeviceChecks, DuplicatesOfIdMacContactAndPort) {
  TResidentDevice* a = add(QStringLiteral("dup"), &kPlain);
  TResidentDevice* b = add(QStringLiteral("dup"), &kPlain);
  expectConflict(check(a), *a, {octError, dctDupUniqueId});
  expectConflict(check(b), *b, {octError, dctDupUniqueId});
  b->SetUniqueId(QStringLiteral("my phone"));
  expectConflict(check(b), *b, {octError, dctInvalidUniqueId, "Invalid character \" \""});
  // Blanks alone count as an empty ID, not as an invalid character, although a blank within an ID
  // is one.
  b->SetUniqueId(QStringLiteral("  "));
  expectConflict(check(b), *b, {octError, dctEmptyUniqueId});
  b->SetUniqueId(QStringLiteral("other"));
  // The first device was not touched; it is free of conflict because the other one has been
  // renamed.
  expectConflict(check(a), *a, {octNone, -1});

  TResidentDevice* m1 = add(QStringLiteral("m1"), &kStatic);
  TResidentDevice* m2 = add(QStringLiteral("m2"), &kDhcp);
  // A device with a static address but none assigned is an error of its own, so both get values
  // that clash with nothing, which leaves the MAC as the only possible conflict.
  m1->SetAssignedIP(ip("10.9.0.1"));
  m2->SetDHCPRange(ip("10.9.1.1"), ip("10.9.1.9"));
  m1->SetMACAddress(QStringLiteral("00A0B0C0D0E0"));
  // The same MAC in the other case. Duplicates are found by the packed key, which ignores case.
  m2->SetMACAddress(QStringLiteral("00a0b0c0d0e0"));
  expectConflict(check(m1), *m1, {octError, dctDupMAC});
  m2->SetMACAddress(QStringLiteral("00a0b0c0d0e1"));
  expectConflict(check(m1), *m1, {octNone, -1});

  TResidentDevice* c1 = add(QStringLiteral("c1"), &kContact);
  TResidentDevice* c2 = add(QStringLiteral("c2"), &kContact);
  c1->SetAssignedContact(QStringLiteral("sip:door@10.1.1.1"));
  c2->SetAssignedContact(QStringLiteral("sip:door@10.1.1.1"));
  expectConflict(check(c2), *c2, {octError, dctDupContact});

  TResidentDevice* p1 = analogPhone(QStringLiteral("fax1"), 1);
  TResidentDevice* p2 = analogPhone(QStringLiteral("fax2"), 1);
  TResidentDevice* p3 = analogPhone(QStringLiteral("fax3"), 1, 4);  // same port of an expansion unit
  expectConflict(check(p1), *p1, {octError, dctDupAnalogPort});
  // Port 1 of unit 4 has a different key from port 1 of the system, so the duplicate error does
  // not appear and the plug-in warning shows instead.
  EXPECT_EQ(check(p3).SubType(), dctNoPluginLoaded);  // no plug-in serves "Analog": a warning only
  p2->SetAssignedPort(2);
  // Not compared with octNone, because the warning about the missing plug-in remains after the
  // duplicate is gone.
  EXPECT_NE(check(p1).ConfType(), octError);
}

TEST_F(ResidentDeviceChecks, AddressAndDhcpRangeClashes) {
  IpDefaults sys;
  std::memset(static_cast<void*>(&sys), 0, sizeof sys);
  sys.ip = ip("10.20.30.40");
  sys.ip_alt = ip("10.20.30.41");
  sys.nml = 24;
  SetSystemExternalIP(sys);
  systemScope("192.168.50.100", "192.168.50.199");

  struct Case {
    const char* name;
    // Run inside the loop once the list has been cleared, so each case creates its devices in an
    // empty list. The helper device w, where there is one, is what v clashes with.
    std::function<TResidentDevice*()> arrange;  // returns the device checked
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"no address", [&] { return add(QStringLiteral("v"), &kStatic); }, {octError, dctInvalidIP}},
      {"same address as another phone",
       [&] {
         add(QStringLiteral("w"), &kStatic)->SetAssignedIP(ip("10.0.0.5"));
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         v->SetAssignedIP(ip("10.0.0.5"));
         return v;
       },
       {octError, dctDupLAN_IP}},
      {"address in another phone's DHCP range",
       [&] {
         add(QStringLiteral("w"), &kDhcp)->SetDHCPRange(ip("10.0.1.1"), ip("10.0.1.50"));
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         v->SetAssignedIP(ip("10.0.1.20"));
         return v;
       },
       {octError, dctIPinDHCPRangeOth}},
      {"address in its own DHCP range",
       [&] {
         TResidentDevice* v = add(QStringLiteral("v"), &kBoth);
         v->SetAssignedIP(ip("10.0.2.20"));
         v->SetDHCPRange(ip("10.0.2.1"), ip("10.0.2.50"));
         return v;
       },
       {octError, dctIPinDHCPRangeSam}},
      {"address in the system DHCP scope",
       [&] {
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         v->SetAssignedIP(ip("192.168.50.150"));
         return v;
       },
       {octError, dctIPGlobalDHCP}},
      {"the system's own address",
       [&] {
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         v->SetAssignedIP(sys.ip);
         return v;
       },
       {octError, dctIPEqualsToVelmIP}},
      {"the system's RTP address",
       [&] {
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         // Depends on the model: the second address counts as taken only where the system has the
         // RTP address feature, and is an ordinary free address elsewhere.
         v->SetAssignedIP(sys.ip_alt);
         return v;
       },
       HasFeature(HasRTPIP) ? Expected{octError, dctIPEqualsToVelmAltIP} : Expected{octNone, -1}},
      {"DHCP range overlaps another phone's range",
       [&] {
         add(QStringLiteral("w"), &kDhcp)->SetDHCPRange(ip("10.0.3.1"), ip("10.0.3.50"));
         TResidentDevice* v = add(QStringLiteral("v"), &kDhcp);
         v->SetDHCPRange(ip("10.0.3.50"), ip("10.0.3.90"));  // a shared bound overlaps
         return v;
       },
       {octError, dctDHCPRangeOverlap}},
      {"DHCP range holds another phone's address",
       [&] {
         add(QStringLiteral("w"), &kStatic)->SetAssignedIP(ip("10.0.4.7"));
         TResidentDevice* v = add(QStringLiteral("v"), &kDhcp);
         v->SetDHCPRange(ip("10.0.4.1"), ip("10.0.4.9"));
         return v;
       },
       {octError, dctDHCPRangeHasIP}},
      {"DHCP range overlaps the system scope",
       [&] {
         TResidentDevice* v = add(QStringLiteral("v"), &kDhcp);
         v->SetDHCPRange(ip("192.168.50.1"), ip("192.168.50.100"));
         return v;
       },
       {octError, dctDHCPRngGlobalDHCP}},
      {"disjoint address and range",
       [&] {
         add(QStringLiteral("w"), &kDhcp)->SetDHCPRange(ip("10.0.5.10"), ip("10.0.5.20"));
         TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
         // One past the end of the range, the nearest address that is still free.
         v->SetAssignedIP(ip("10.0.5.21"));
         return v;
       },
       {octNone, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work.Clear();
    TResidentDevice* v = c.arrange();
    expectConflict(check(v), *v, c.expected);
  }
  // The check asks the registry with the global devices replaced by the working copy's: a
  // global device on the same address is not seen.
  g().ResidentDevices->Clear();
  auto* globalDevice = new TResidentDevice;
  globalDevice->SetUniqueId(QStringLiteral("g"));
  globalDevice->SetProfileId(id(profiles.at("Static")));
  globalDevice->SetAssignedIP(ip("10.0.9.9"));
  // Set by hand, since this device is not made by add; through its list it finds the profile whose
  // static address flag gets the address indexed.
  globalDevice->ParentList = g().ResidentDevices;
  g().ResidentDevices->Add(globalDevice);
  g().ResidentDevices->ReBuildIndexes();
  work.Clear();
  TResidentDevice* v = add(QStringLiteral("v"), &kStatic);
  v->SetAssignedIP(ip("10.0.9.9"));
  expectConflict(check(v), *v, {octNone, -1});
}

TEST_F(ResidentDeviceChecks, WarningsForPluginProfileAndUserNames) {
  // The user lobby (4711), whose profile allows unmanaged devices, then does not.
  g().VelmUsers->Clear();  // reloads on the check's demand
  TVelmUserProfile* def = g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile));
  // The loop below writes through this pointer, so a missing profile must end the test here.
  ASSERT_NE(def, nullptr);

  // The field registers is written to the user's profile before the check, so the same ID can be
  // tried with and without that right.
  struct Case {
    const char* name;
    const char* uniqueId;
    const ProfileKind* kind;
    bool registers;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"no plug-in serves the type", "x1", &kUnserved, true, {octWarning, dctNoPluginLoaded}},
      {"no profile: the type comes from the protocol", "x2", nullptr, true, {octWarning, dctNoPluginLoaded}},
      {"the login of a user who registers devices", "lobby", &kPlain, true,
       {octWarning, dctDupIdWithUserName,
        "The user First User 4711 will not be able to register unmanaged devices as lobby"}},
      {"the extension of such a user", "4711", &kPlain, true, {octWarning, dctDupIdWithUserExt, ""}},
      {"the login of a user who may not", "lobby", &kPlain, false, {octNone, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work.Clear();
    TResidentDevice* v = add(QLatin1String(c.uniqueId), c.kind);
    // The first and the last lobby case differ only in this flag: with it the device ID gives a
    // warning, and without it nothing. A user who may not register unmanaged devices loses nothing
    // if a device takes the name.
    def->CanRegUnmanDev = c.registers;
    expectConflict(check(v), *v, c.expected);
  }
}

// The users' extension index also files system services: a device ID that is a service's
// extension is no user's, and nothing of the service is read as a user.
TEST_F(ResidentDeviceChecks, ADeviceIdThatIsAServicesExtensionIsNoUsers) {
  // Extension 4812 belongs to this service and to no user, so any warning about a user would come
  // from taking the service for one.
  auto* service = new TVelmSystemService;
  service->ServiceType = stVM;
  service->PlanName = QStringLiteral("Mail");
  service->Extension = QStringLiteral("4812");
  g().SystemServices->Add(service);
  g().VelmUsers->Clear();  // the check reloads the users and files the service with them
  // Switched on so that the check for user names and extensions is in force; without it the result
  // would be octNone for a different reason and would prove nothing.
  g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile))->CanRegUnmanDev = true;
  TResidentDevice* v = add(QStringLiteral("4812"), &kPlain);
  QStringList trace;
  // Keeps only the lines of the device check and puts the level in front of the text, so that the
  // comparisons below cover both.
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    if (group == "DevicePlugins" && text.startsWith("TDevice."))
      trace << QString::number(level) + QLatin1Char(' ') + QString::fromLatin1(text);
  });
  const Expected none{octNone, -1};
  expectConflict(check(v), *v, none);
  // The sink refers to the local trace, so it is removed as soon as the check is done, before the
  // assertion below can leave the test early.
  SetDebugPrintSink(nullptr);
  // Shows that the service really is filed among the users' extensions. Otherwise the result
  // without a conflict could simply mean that nothing was found under 4812.
  EXPECT_GT(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("4812")), 0);
  // The check's trace opens and closes it and names what the index holds under the number.
  ASSERT_GE(trace.size(), 4) << trace.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(trace.first(), QStringLiteral("4 TDevice.HasSelfConflict() for 4812 BEGIN"));
  EXPECT_EQ(trace.last(), QStringLiteral("4 TDevice.HasSelfConflict() for 4812 END"));
  EXPECT_TRUE(trace.contains(
      QStringLiteral("3 TDevice.CheckIdInUserIndex() for 4812 - index user object type is TVelmSystemService")))
      << trace.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
