/*
 * Keeps a profile list and a device list in memory, fills them with records built field by field,
 * and lays one profiles model over both. The device list points at the profile list, and edits
 * made through the model show in the counts, states and texts read back here. A dialog over
 * Model() must be gone before the fixture is.
 */
#include "ProfilesFixture.h"

#include <QStringList>

#include <cstring>

#include "core/DevicePluginCalls.h"
#include "core/ResidentDevices.h"
#include "forms/devices/DeviceProfilesModel.h"

struct TProfilesFixture::Impl {
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  // Declared after the lists, so it is destroyed before the lists it was built over.
  std::unique_ptr<TDeviceProfilesModel> model;
  int next = 1;
};

TProfilesFixture::TProfilesFixture() : d(std::make_unique<Impl>()) {
  d->devices.Profiles = &d->profiles;
  d->model = std::make_unique<TDeviceProfilesModel>(d->profiles, &d->devices);
}
TProfilesFixture::~TProfilesFixture() = default;

int TProfilesFixture::AddProfile(const char* name, const char* type, bool isDefault) {
  SIPDevice_Profile v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  // The record is zeroed and one byte is held back, so a name that is too long is cut and still
  // ends in a zero.
  std::strncpy(v.Name, name, sizeof v.Name - 1);
  std::strncpy(v.Device_Type, type, sizeof v.Device_Type - 1);
  v.Is_Default = isDefault;
  v.SendsSIPRegister = true;
  const int id = d->next++;
  v.Device_Profile_ID.dbID = id;
  d->profiles.Add(new TDeviceProfile(v));
  return id;
}

void TProfilesFixture::AddDevice(const char* uniqueId, int profileId) {
  auto* dev = new TResidentDevice;
  // Numbered from the count before adding: the first device gets 1000, the second 1001.
  dev->SetDeviceId(DB_ID{0, 1000 + d->devices.Count()});
  dev->SetUniqueId(QString::fromLatin1(uniqueId));
  dev->SetProtocol(2);
  dev->SetProfileId(DB_ID{0, profileId});
  dev->ParentList = &d->devices;
  d->devices.Add(dev);
}

TDeviceProfilesModel& TProfilesFixture::Model() { return *d->model; }
int TProfilesFixture::ProfileCount() const { return d->profiles.Count(); }
QStringList TProfilesFixture::States() const {
  QStringList out;
  for (int i = 0; i < d->profiles.Count(); ++i)
    out << QStringLiteral("%1:%2").arg(d->profiles.Profiles(i)->Name()).arg(int(d->profiles.Profiles(i)->InternalObjectState()));
  return out;
}

QByteArray TProfilesFixture::NameBytes(int index) const { return d->profiles.Profiles(index)->PluginValues().Name; }
QByteArray TProfilesFixture::Custom(int index) const { return d->profiles.Profiles(index)->PluginValues().Custom; }
QByteArray TProfilesFixture::Custom(const QString& name) const {
  for (int i = 0; i < d->profiles.Count(); ++i)
    if (d->profiles.Profiles(i)->Name() == name) return d->profiles.Profiles(i)->PluginValues().Custom;
  return QByteArray();
}
