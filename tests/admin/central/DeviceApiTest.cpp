// The device list's look-ups and counts on a model built in memory (counts that skip deleted
// devices, busy and free analog ports, packed index keys, the view columns, change notices), and
// the system's analog port count read from velmsim (127.0.167.1).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QSet>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/CentralLists.h"
#include "core/DeviceTypeFeatures.h"
#include "core/InternMessages.h"
#include "core/ResidentDevices.h"
#include "qtvcl/MessageBus.h"
#include "uilib/system/SystemExports.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Pstn.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The record is zeroed before anything is copied in, and each strncpy stops one byte short of the
// field, so a name that is too long is cut but still ends in a zero byte. The caller takes over
// the new profile; here it goes straight into the profile list.
TDeviceProfile* makeProfile(int id, const char* name, const char* type) {
  auto rec = std::make_shared<SIPDevice_Profile>();
  std::memset(static_cast<void*>(rec.get()), 0, sizeof *rec);
  rec->Device_Profile_ID = RecDB_ID{0, id};
  std::strncpy(rec->Name, name, sizeof rec->Name - 1);
  std::strncpy(rec->Device_Type, type, sizeof rec->Device_Type - 1);
  return new TDeviceProfile(rec);
}

// A profile of -1 gives the device a null profile ID, while a number such as 99 names a profile
// the list does not have; the tests use both. Unit -1 stands for the system itself, and other
// values for a separate unit with ports of its own.
struct DeviceSpec {
  int id;
  const char* uniqueId;
  int profile;  // -1: none
  int location;
  int unit;
  int port;
  TInternalObjectState state;
};

// Profiles 1 "Desk" (type "Alder", not analog) and 2 "Line" (type "Analog"); analog means the
// type "Analog" here, whatever plug-ins are loaded.
class DeviceModel : public ::testing::Test {
 protected:
  void SetUp() override {
    savedAnalog = DeviceTypeIsAnalog();
    DeviceTypeIsAnalog() = [](const QString& t) { return t == QLatin1String("Analog"); };
    profiles.Add(makeProfile(1, "Desk", "Alder"));
    profiles.Add(makeProfile(2, "Line", "Analog"));
    // The devices reach their profiles, and through them their types, by way of this pointer. The
    // profile list is declared before the device list, so it is also destroyed after it.
    devices.Profiles = &profiles;
  }
  void TearDown() override {
    devices.Clear();
    DeviceTypeIsAnalog() = savedAnalog;
  }
  // The device is tied to the list by ParentList before it is added, since a device outside a list
  // cannot find its profile. The state is set last, so that it holds whatever the calls before it
  // did. Indexes are not rebuilt here; a test that relies on them does that itself.
  TResidentDevice* add(const DeviceSpec& s) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(id(s.id));
    d->SetUniqueId(QLatin1String(s.uniqueId));
    d->SetProfileId(s.profile < 0 ? DB_ID{0, -1} : id(s.profile));
    d->SetLocationId(id(s.location));
    d->SetVelmWrenId(s.unit);
    d->SetAssignedPort(s.port);
    d->ParentList = &devices;
    devices.Add(d);
    d->SetInternalObjectState(s.state);
    return d;
  }
  // Desks in locations 7 and 8, analog lines on the system's ports 1 and 2 and on unit 3's
  // port 1, and a deleted analog line on the system's port 4 (location 7).
  void addTypical() {
    add({10, "Desk1", 1, 7, -1, 0, iosInitial});
    add({11, "Desk2", 1, 8, -1, 0, iosModified});
    add({12, "Line1", 2, 7, -1, 1, iosNew});
    add({13, "Line2", 2, 7, -1, 2, iosInitial});
    add({14, "Line3", 2, 8, 3, 1, iosInitial});
    add({15, "Gone", 2, 7, -1, 4, iosDeleted});
    devices.ReBuildIndexes();
  }

  std::function<bool(const QString&)> savedAnalog;
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
};

TEST_F(DeviceModel, CountsLeaveOutDeletedDevices) {
  addTypical();
  // Location 7 has four devices, 10, 12, 13 and 15, and the last is marked deleted, which leaves
  // three.
  EXPECT_EQ(devices.GetDeviceCountForLocationWithId(id(7)), 3);
  EXPECT_EQ(devices.GetDeviceCountForLocationWithId(id(8)), 2);
  EXPECT_EQ(devices.GetDeviceCountForLocationWithId(id(9)), 0);
  EXPECT_EQ(devices.GetDeviceCountForDeviceType(QStringLiteral("Analog")), 3);
  EXPECT_EQ(devices.GetDeviceCountForDeviceType(QStringLiteral("Alder")), 2);
  // The type is compared exactly.
  EXPECT_EQ(devices.GetDeviceCountForDeviceType(QStringLiteral("alder")), 0);
  EXPECT_EQ(devices.GetAnalogDeviceCount(-1), 2);
  EXPECT_EQ(devices.GetAnalogDeviceCount(3), 1);
  EXPECT_EQ(devices.GetAnalogDeviceCount(4), 0);
}

TEST_F(DeviceModel, DeviceTypeWithoutProfileComesFromTheProtocol) {
  // Neither device has a profile in the list, one because its ID is null and the other because 99
  // is unknown. Their types then come from the protocol: TEL counts as Analog, which also makes
  // port 6 busy, and DEBUG_PHN as Debug.
  TResidentDevice* tel = add({20, "Tel", -1, 7, -1, 6, iosInitial});
  tel->SetProtocol(TEL);
  TResidentDevice* other = add({21, "Other", 99, 7, -1, 0, iosInitial});
  other->SetProtocol(DEBUG_PHN);
  EXPECT_EQ(devices.GetDeviceCountForDeviceType(QStringLiteral("Analog")), 1);
  EXPECT_EQ(devices.GetDeviceCountForDeviceType(QStringLiteral("Debug")), 1);
  EXPECT_TRUE(devices.IsAnalogPortBusy(6, -1));
  EXPECT_EQ(devices.GetAnalogDeviceCount(-1), 1);
}

// Another administrator deleted profile 2, updated devices 16 and 20 (20 unknown here) and
// added device 15 (already here). A working copy's devices of the deleted profile go by state.
TEST_F(DeviceModel, OtherAdministratorsChangesCascadeFromDeletedProfilesAndSetUpDevices) {
  // Stands for the program's global list, which already has the other administrator's version of
  // the devices. Only the ID and the profile matter to this test, so nothing else is filled in.
  TResidentDeviceList global;
  auto inGlobal = [&](int devId, int profile) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(id(devId));
    d->SetProfileId(id(profile));
    d->ParentList = &global;
    global.Add(d);
  };
  inGlobal(12, 1);  // moved to a profile this copy knows
  inGlobal(13, 9);  // moved to a profile this copy does not know
  TCentralLists& g = CentralLists();
  TResidentDeviceList* savedGlobal = g.ResidentDevices;
  // The working copy looks here for the newer version of a device whose profile is gone. The
  // pointer must be put back before this local list is destroyed.
  g.ResidentDevices = &global;

  // Devices 10 to 15 all use profile 2, the one about to be deleted, and differ in their state and
  // in whether the global list has them. Device 16 uses profile 1 and is touched only by the
  // update.
  add({10, "new", 2, 7, -1, 0, iosNew});
  add({11, "deleted", 2, 7, -1, 0, iosDeleted});
  add({12, "kept", 2, 7, -1, 0, iosModified});
  add({13, "gone", 2, 7, -1, 0, iosModified});
  add({14, "unknown", 2, 7, -1, 0, iosModified});
  add({15, "plain", 2, 7, -1, 0, iosInitial});
  add({16, "other", 1, 7, -1, 0, iosNew});

  TResidentDevice upd16, upd20, add15;
  upd16.SetDeviceId(id(16));
  upd16.SetUniqueId(QStringLiteral("other2"));
  upd16.SetProfileId(id(1));
  upd20.SetDeviceId(id(20));
  upd20.SetUniqueId(QStringLiteral("fresh"));
  upd20.SetProfileId(id(1));
  add15.SetDeviceId(id(15));
  add15.SetUniqueId(QStringLiteral("plain2"));
  add15.SetProfileId(id(1));
  // The notification merely points into these vectors, so they have to outlive the call that
  // processes it and must not grow once their data pointers are taken.
  std::vector<Managed_Device> updated{upd16.Record(), upd20.Record()}, added{add15.Record()};
  std::vector<RecDB_ID> profilesGone{Rec(id(2))};
  TAdminUINotification n;
  // Zeroing sets the length of every other list in the notification to 0, so only the three filled
  // in below count as changes.
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  n.del_SIPDevice_Profiles.List.len = 1;
  n.del_SIPDevice_Profiles.List.val = profilesGone.data();
  n.upd_ResidentDevices.List.len = xrpc_uint32_t(updated.size());
  n.upd_ResidentDevices.List.val = updated.data();
  n.add_ResidentDevices.List.len = 1;
  n.add_ResidentDevices.List.val = added.data();
  TExternalChangeDescr c = GetExternalChangeTypeSet(&n);
  TExternalChangeResult r;
  devices.ProcessExternalChanges(&c, r);
  g.ResidentDevices = savedGlobal;

  QSet<int> left;
  for (int i = 0; i < devices.Count(); ++i) left.insert(devices.Devices(i)->DeviceId().dbID);
  // Devices 10, 11 and 13 are gone. 12 survives because its global version has profile 1, and 14
  // because the global list does not have it. 15 is in the added list and 16 in the updated one.
  // 20 was unknown, so its update brings it in as a new device.
  EXPECT_EQ(left, (QSet<int>{12, 14, 15, 16, 20}));
  // Device 11 disappears as well but is not counted, since it was already marked deleted here.
  EXPECT_EQ(r.CascadeDeleted, 2);  // the new one and the one whose profile this copy lacks
  EXPECT_EQ(r.Changed, 2);         // device 12 from the global list, and the existing device 15 added
  TResidentDevice* kept = devices.DevicesById(id(12));
  EXPECT_EQ(kept->ProfileId().dbID, 1);
  // The global version replaces the local edit, so the device no longer counts as modified. Device
  // 14, which has no global version, keeps its edit and its state.
  EXPECT_EQ(kept->InternalObjectState(), iosInitial);
  EXPECT_EQ(devices.DevicesById(id(14))->InternalObjectState(), iosModified);
  for (int devId : {15, 16, 20}) {
    EXPECT_EQ(devices.DevicesById(id(devId))->InternalObjectState(), iosInitial) << devId;
    EXPECT_EQ(devices.DevicesById(id(devId))->ParentList, &devices) << devId;
  }
  EXPECT_EQ(devices.DevicesById(id(20))->UniqueId(), QStringLiteral("fresh"));
  EXPECT_EQ(devices.DevicesById(id(15))->UniqueId(), QStringLiteral("plain2"));
  EXPECT_GE(devices.GetDeviceIndexByUniqueId(QStringLiteral("fresh")), 0);  // indexes rebuilt
  global.Clear();
}

TEST_F(DeviceModel, LookUpByRecordIdSkipsDeletedDevices) {
  addTypical();
  // A deleted copy of device 13 earlier in the list does not hide the live one.
  devices.Insert(0, new TResidentDevice(*devices.Devices(3)));
  devices.Devices(0)->SetInternalObjectState(iosDeleted);
  struct Case {
    int id;
    const char* uniqueId;  // null: not found
  } const cases[] = {{10, "Desk1"}, {13, "Line2"}, {14, "Line3"}, {15, nullptr}, {99, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int i = devices.GetDeviceIndexByDeviceId(id(c.id));
    if (!c.uniqueId) {
      EXPECT_EQ(i, -1);
      continue;
    }
    ASSERT_GE(i, 0);
    EXPECT_EQ(devices.Devices(i)->InternalObjectState() == iosDeleted, false);
    EXPECT_EQ(devices.Devices(i)->UniqueId(), QLatin1String(c.uniqueId));
  }
}

TEST_F(DeviceModel, AnalogPortsBusyOnlyForLiveAnalogDevicesOfTheUnit) {
  addTypical();
  // Port and unit must both match: port 1 is taken on the system and on unit 3, yet free on unit
  // 0, which is not the same as the system's -1.
  struct Case {
    int port, unit;
    bool busy;
  } const cases[] = {
      {1, -1, true},  {2, -1, true},  {3, -1, false},
      {4, -1, false},  // its device is marked deleted
      {0, -1, false},  // the desks' port 0 is not an analog port
      {1, 3, true},   {2, 3, false}, {1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " unit " << c.unit);
    EXPECT_EQ(devices.IsAnalogPortBusy(c.port, c.unit), c.busy);
  }
}

TEST_F(DeviceModel, FreeAnalogPortIsTheFirstNotBusyFromTheStart) {
  addTypical();
  // The search starts at the given port itself, so a free start is returned as it is, like 5 on
  // unit 3. Port 4 of the system counts as free because its device is marked deleted, and a unit
  // without devices answers with the start.
  struct Case {
    int start, unit, free;
  } const cases[] = {{1, -1, 3}, {2, -1, 3}, {3, -1, 3}, {4, -1, 4}, {1, 3, 2}, {5, 3, 5}, {1, 9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " unit " << c.unit);
    EXPECT_EQ(devices.GetFreeAnalogPort(c.start, c.unit), c.free);
  }
  // Taking port 3 moves the answer on.
  add({16, "Line4", 2, 7, -1, 3, iosNew});
  // Ports 1 to 3 are now taken. The new line counts at once, without a rebuild of the indexes in
  // between.
  EXPECT_EQ(devices.GetFreeAnalogPort(1, -1), 4);
}

TEST_F(DeviceModel, AnalogPortCountIsTheSystemsWhateverTheUnit) {
  // TearDown does not restore this function, so the test does so itself. It uses only EXPECT
  // checks, which do not leave early, so the last line is reached.
  const std::function<int()> saved = DeviceAnalogPortCount();
  DeviceAnalogPortCount() = [] { return 8; };
  EXPECT_EQ(devices.GetAnalogPortCount(-1), 8);
  EXPECT_EQ(devices.GetAnalogPortCount(3), 8);
  DeviceAnalogPortCount() = saved;
}

TEST(DeviceDefaults, ANewDeviceHasNullIdsAndItsDefaults) {
  const TResidentDevice d;
  for (const DB_ID& id : {d.DeviceId(), d.ProfileId(), d.LocationId()}) {
    // The null ID is box 0 with -1 as its database part; a database part of 0 would not be null.
    EXPECT_EQ(id.boxID, 0);
    EXPECT_EQ(id.dbID, -1);
  }
  EXPECT_EQ(d.VelmWrenId(), -1);
  EXPECT_TRUE(d.Enabled());
}

TEST(PackedKeys, IntegersPackIntoTwoCharactersThatKeepTheValueApart) {
  // The values differ in single bytes, in the upper or lower half, or in the sign, so a key that
  // dropped or mixed up any of these would repeat. For example, 1 and 65536 hold the same two
  // halves in opposite order.
  const qint32 values[] = {0, 1, -1, 256, 65536, 0x7FFFFFFF, qint32(0x80000000)};
  QSet<QString> seen;
  for (qint32 v : values) {
    const QString k = IntToPackedStr(v);
    // 32 bits fill two 16-bit characters. Zero gives two characters as well, so the key can
    // contain null characters and must be handled by its length.
    EXPECT_EQ(k.size(), 2) << v;
    EXPECT_EQ(k, IntToPackedStr(v)) << v;
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), qsizetype(std::size(values)));
}

TEST(PackedKeys, MacAddressesPackTheirSixBytesCaseBlind) {
  const QString a = MACToPackedStr(QStringLiteral("00a0b1c2d3e4"));
  // Twelve hex digits are six bytes, which fit into three 16-bit characters.
  EXPECT_EQ(a.size(), 3);
  EXPECT_EQ(a, MACToPackedStr(QStringLiteral("00A0B1C2D3E4")));
  EXPECT_NE(a, MACToPackedStr(QStringLiteral("00A0B1C2D3E5")));
  // What is not twelve hex digits stays a text of its own, upper-cased.
  struct Case {
    const char* in;
    const char* out;
  } const texts[] = {{"00:a0:b1:c2:d3:e4", "00:A0:B1:C2:D3:E4"}, {"00a0b1c2d3", "00A0B1C2D3"},
                     {"00a0b1c2d3eg", "00A0B1C2D3EG"}, {"", ""}};
  for (const Case& c : texts) EXPECT_EQ(MACToPackedStr(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

TEST_F(DeviceModel, PortKeyJoinsUnitAndPortPacked) {
  TResidentDevice* d = add({30, "Line9", 2, 7, 3, 5, iosNew});
  EXPECT_EQ(d->AssignedPortPackedStr(), IntToPackedStr(3) + IntToPackedStr(5));
  // The same two numbers the other way round must give another key, or port 3 of unit 5 would pass
  // for port 5 of unit 3.
  d->SetVelmWrenId(5);
  d->SetAssignedPort(3);
  EXPECT_NE(d->AssignedPortPackedStr(), IntToPackedStr(3) + IntToPackedStr(5));
}

TEST_F(DeviceModel, DisplayColumnsNameAndShowTheDevice) {
  // Columns count from 1 to 4; the numbers just outside on either side have an empty name.
  const char* const names[] = {"", "ID", "Profile", "Type", "Greeting Message", ""};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(TResidentDevice::GetDisplayPropertyNameById(i), QLatin1String(names[i])) << i;

  TResidentDevice* desk = add({40, "Desk1", 1, 7, -1, 0, iosInitial});
  desk->SetGreeting(QStringLiteral("Welcome"));
  // Profile 99 does not exist, so both the profile and the type column show N/A.
  TResidentDevice* orphan = add({41, "Odd", 99, 7, -1, 0, iosInitial});
  orphan->SetProtocol(SIP);
  struct Case {
    TResidentDevice* device;
    int column;
    const char* value;
  } const cases[] = {
      {desk, 1, "Desk1"}, {desk, 2, "Desk"}, {desk, 3, "Alder"}, {desk, 4, "Welcome"}, {desk, 5, ""},
      {orphan, 2, "N/A"}, {orphan, 3, "N/A"}, {orphan, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device->UniqueId().toStdString() << " column " << c.column);
    EXPECT_EQ(c.device->GetDisplayPropertyValueById(id(c.column)), QLatin1String(c.value));
  }
  // Only the database part of the id chooses the column.
  EXPECT_EQ(desk->GetDisplayPropertyValueById(DB_ID{7, 2}), QStringLiteral("Desk"));
}

TEST_F(DeviceModel, SureProfileInsistsOnTheProfile) {
  TResidentDevice* desk = add({50, "Desk1", 1, 7, -1, 0, iosInitial});
  TResidentDevice* orphan = add({51, "Odd", 99, 7, -1, 0, iosInitial});
  EXPECT_EQ(&desk->SureProfile(), profiles.ById(id(1)));
  EXPECT_THROW(orphan->SureProfile(), std::logic_error);
  // The copy carries the same profile ID as the desk but has been added to no list, so there is
  // nowhere to look the profile up, and it throws like a device whose profile is missing.
  TResidentDevice loose(*desk);
  EXPECT_THROW(loose.SureProfile(), std::logic_error);
}

// Records what the windows are told about devices.
class DeviceChangeProbe : public QObject {
 public:
  DeviceChangeProbe() { qtvcl::MessageBus::RegisterWindow(this); }
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      // The message carries the kind as a number and the device only as the address of its ID. The
      // ID is copied while the event is handled, as nothing here ensures that the address stays
      // valid afterwards.
      const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_RESIDENT_DEVICE_CHANGE)
        seen.push_back({int(m.LParam), *reinterpret_cast<const DB_ID*>(m.WParam)});
    }
    return QObject::event(e);
  }
  struct Notice {
    int kind;
    DB_ID id;
  };
  std::vector<Notice> seen;
};

TEST_F(DeviceModel, ChangeNoticesCarryKindAndDevice) {
  DeviceChangeProbe probe;
  const TDeviceChangeKind kinds[] = {dckNew, dckDelete, dckModify, dckUserAssign, dckUserUnAssign};
  for (int i = 0; i < 5; ++i) devices.NotifyChanges(kinds[i], id(100 + i));
  // No event loop runs between the notices and this check, so they must have been delivered during
  // the calls themselves. The assertion also protects the indexing below.
  ASSERT_EQ(probe.seen.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(probe.seen[size_t(i)].kind, int(kinds[i]));
    EXPECT_EQ(DB_IDCmp(probe.seen[size_t(i)].id, id(100 + i)), 0);
  }
}

// ---- against velmsim -----------------------------------------------------------------------------

constexpr const char* kPassword = "Device-Api-Pw1";

class DeviceApiSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_to(QStringLiteral("127.0.167.1"), QLatin1String(kPassword)));
    InitGlobalClasses();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // The place in the vector is the place of the module, and 0 leaves a place empty. The refresh
  // must follow the change in the simulated system, so that the client works with the new layout
  // and not with one it read earlier.
  void setLayout(const std::vector<int>& modules) {
    t_pstn_system s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.system_type = VELM_HERON;
    s.n_modules = int(modules.size());
    for (size_t j = 0; j < modules.size(); ++j) s.modules[j] = static_cast<t_pstn_board>(modules[j]);
    sim_pstn_set_layout(system.sim->system_store(), s);
    UIPSTN_Refresh();
  }
  // A member, so the simulated system is already there when SetUp logs in. The first two arguments
  // match the address used for the login.
  Sim_Fixture system{sim_options(167, 1, kPassword)};
};

TEST_F(DeviceApiSystem, AnalogPortCountIsTheNodesFxsInterfaces) {
  struct Case {
    std::vector<int> modules;
    int ports;
  } const cases[] = {
      {{PSTN_PCM_HERON, PSTN_FXO_HERON}, 0},
      {{PSTN_PCM_HERON, PSTN_FXO_HERON, 0, 0, PSTN_FXS_HERON}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    setLayout(c.modules);
    // The list stays empty: the count describes the ports the system has, not the devices using
    // them. Asking for unit 2 gives the same answer.
    TResidentDeviceList devices;
    EXPECT_EQ(devices.GetAnalogPortCount(-1), c.ports);
    EXPECT_EQ(devices.GetAnalogPortCount(2), c.ports);
  }
}

}  // namespace
