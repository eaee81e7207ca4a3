#include "core/ResidentDevices.h"

#include <vector>

#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/UserDevAssocs.h"

#include <cstring>

namespace {

QString fixedText(const char* s, size_t n) { return QString::fromLatin1(s, qsizetype(strnlen(s, n))); }

void setFixed(char* dst, size_t n, const QString& v) {
  const QByteArray b = v.toLatin1().left(qsizetype(n - 1));
  std::memset(dst, 0, n);
  std::memcpy(dst, b.constData(), size_t(b.size()));
}

QByteArray own(const char* s) { return s ? QByteArray(s) : QByteArray(); }

TDeviceProfileRecord takeOver(SIPDevice_Profile& slot) {
  auto* r = new SIPDevice_Profile;
  std::memcpy(static_cast<void*>(r), &slot, sizeof slot);
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  return TDeviceProfileRecord(r, [](const SIPDevice_Profile* p) {
    SIPDevice_Profile_Free(const_cast<SIPDevice_Profile*>(p));
    delete p;
  });
}

}  // namespace

// ---- device profiles ---------------------------------------------------------------------------

TDeviceProfile::TDeviceProfile(TDeviceProfileRecord record) : Record(std::move(record)) {}

QString TDeviceProfile::Name() const { return fixedText(Record->Name, sizeof Record->Name); }
QString TDeviceProfile::DeviceType() const { return fixedText(Record->Device_Type, sizeof Record->Device_Type); }

int TDeviceProfileList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->Name() == name) return i;
  return -1;
}

void TDeviceProfileList::Velm_GetDeviceProfileList() {
  Clear();
  SIPDevice_ProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    SIPDevice_ProfileList* l;
    ~Release() { SIPDevice_ProfileList_Free(l); }
  } release{&l};
  GetSIPDeviceProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) Add(new TDeviceProfile(takeOver(l.List.val[i])));
}

// ---- devices -----------------------------------------------------------------------------------

TResidentDevice::TResidentDevice() {
  std::memset(static_cast<void*>(&FRec), 0, sizeof FRec);
  FRec.Device_Profile_ID = {0, -1};
  FRec.Normal_Location_ID = {0, -1};
  FRec.Enabled = true;
  BCheckConflictWith = false;
  fix();
}

TResidentDevice::TResidentDevice(const Managed_Device& r)
    : FContact(own(r.Assigned_Contact)), FGreeting(own(r.Greeting)), FCustom(own(r.Custom)) {
  std::memcpy(static_cast<void*>(&FRec), &r, sizeof FRec);
  BCheckConflictWith = false;
  fix();
}

TResidentDevice::TResidentDevice(const TResidentDevice& o)
    : TVelmStatedObject(), FContact(o.FContact), FGreeting(o.FGreeting), FCustom(o.FCustom) {
  std::memcpy(static_cast<void*>(&FRec), &o.FRec, sizeof FRec);
  BCheckConflictWith = false;
  fix();
}

TResidentDevice& TResidentDevice::operator=(const TResidentDevice& o) {
  if (this == &o) return *this;
  std::memcpy(static_cast<void*>(&FRec), &o.FRec, sizeof FRec);
  FContact = o.FContact;
  FGreeting = o.FGreeting;
  FCustom = o.FCustom;
  fix();
  return *this;
}

void TResidentDevice::fix() {
  FRec.Assigned_Contact = FContact.data();
  FRec.Greeting = FGreeting.data();
  FRec.Custom = FCustom.data();
}

QString TResidentDevice::UniqueId() const { return fixedText(FRec.Unique_ID, sizeof FRec.Unique_ID); }
void TResidentDevice::SetUniqueId(const QString& id) { setFixed(FRec.Unique_ID, sizeof FRec.Unique_ID, id); }
QString TResidentDevice::MACAddress() const { return fixedText(FRec.MAC_Address, sizeof FRec.MAC_Address); }
void TResidentDevice::SetMACAddress(const QString& mac) { setFixed(FRec.MAC_Address, sizeof FRec.MAC_Address, mac); }
void TResidentDevice::SetGreeting(const QString& text) {
  FGreeting = text.toUtf8();
  fix();
}

QString TResidentDevice::GetConflictSubTypeName(int s) const {
  switch (s) {
    case dctDupUniqueId: return QStringLiteral("Duplicate device ID");
    case dctEmptyUniqueId: return QStringLiteral("Empty device ID");
    case dctInvalidUniqueId: return QStringLiteral("Device ID contains invalid characters");
    default: return TVelmStatedObject::GetConflictSubTypeName(s);
  }
}

bool TResidentDevice::HasSelfConflict(TConflictDetails& d, const QVariant&) {
  const QString id = UniqueId();
  if (id.trimmed().isEmpty()) {
    d.SetConfType(octError);
    d.SetSubType(dctEmptyUniqueId);
    return true;
  }
  for (QChar c : id) {
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
        (u < 128 && std::strchr("!'()*-._~", char(u))))
      continue;
    d.SetConfType(octError);
    d.SetSubType(dctInvalidUniqueId);
    d.SetDetails(QStringLiteral("Invalid character \"") + c + QLatin1Char('"'));
    return true;
  }
  if (ParentList && ParentList->UniqueIdIndex.GetCount(id) > 1) {
    d.SetConfType(octError);
    d.SetSubType(dctDupUniqueId);
    return true;
  }
  return false;
}

void TResidentDevice::InsertIndexes() {
  if (ParentList && !UniqueId().isEmpty()) ParentList->UniqueIdIndex.AddObject(UniqueId(), this);
}

void TResidentDevice::DeleteFromIndexLists() {
  if (ParentList && !UniqueId().isEmpty()) ParentList->UniqueIdIndex.SafeDeleteObject(UniqueId(), this);
}

void TResidentDeviceList::Clear() {
  UniqueIdIndex.Clear();
  TFakeIdGeneratorList::Clear();
}

void TResidentDeviceList::ReBuildIndexes() {
  UniqueIdIndex.Clear();
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted) Devices(i)->InsertIndexes();
}

void TResidentDeviceList::FillFrom(const Managed_DeviceList& l) {
  Clear();
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* d = new TResidentDevice(l.List.val[i]);
    d->ParentList = this;
    Add(d);
  }
  ReBuildIndexes();
}

void TResidentDeviceList::Velm_GetResidentDeviceList() {
  Managed_DeviceList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    Managed_DeviceList* l;
    ~Release() { Managed_DeviceList_Free(l); }
  } release{&l};
  GetManagedDeviceList(l);
  FillFrom(l);
}

int TResidentDeviceList::GetDeviceIndexByUniqueId(const QString& id) const {
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted && Devices(i)->UniqueId() == id) return i;
  return -1;
}

TResidentDeviceList& TResidentDeviceList::Clone(TResidentDeviceList& target) const {
  target.Clear();
  target.FLastFakeId = FLastFakeId;
  target.Profiles = Profiles;
  for (int i = 0; i < Count(); ++i) {
    auto* d = new TResidentDevice(*Devices(i));
    d->SetInternalObjectState(Devices(i)->InternalObjectState());
    d->ParentList = &target;
    target.Add(d);
  }
  target.ReBuildIndexes();
  return target;
}

bool TResidentDeviceList::MergeWithClone(TResidentDeviceList& clone, TVelmUserDevAssList* links) {
  bool refresh = false;
  for (int i = 0; i < clone.Count(); ++i) {
    TResidentDevice* d = clone.Devices(i);
    const TInternalObjectState state = d->InternalObjectState();
    if (state == iosNew) {
      const DB_ID old = d->DeviceId();
      d->SetDeviceId(AddManagedDevice(d->Record(), nullptr));
      if (links) links->UpdateDeviceId(old, d->DeviceId());
      DB_ID id = d->DeviceId();
      NotifyAllFormsWithID(VELM_RESIDENT_DEVICE_CHANGE, 0, &id);
      refresh = true;
    } else if (state == iosDeleted && !d->IdIsFake()) {
      DeleteManagedDevice(d->DeviceId());
      DB_ID id = d->DeviceId();
      NotifyAllFormsWithID(VELM_RESIDENT_DEVICE_CHANGE, 1, &id);
      if (links) links->RemoveDevAssociations(id);
      refresh = true;
    } else if (state == iosModified) {
      UpdateManagedDevice(d->Record(), nullptr);
      DB_ID id = d->DeviceId();
      NotifyAllFormsWithID(VELM_RESIDENT_DEVICE_CHANGE, 2, &id);
      refresh = true;
    }
    if (state != iosInitial) ProgressStepIt();
  }
  if (clone.ApplyAndClearObjectMarks()) clone.Clone(*this);
  if (refresh) NotifyAllForms(VELM_USER_LIST_UPDATED, 0, 0);
  return true;
}

void TResidentDeviceList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  r.Modified = true;
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  std::vector<DB_ID> deleted;
  for (xrpc_uint32_t i = 0; i < n->del_ResidentDevices.List.len; ++i) deleted.push_back(Id(n->del_ResidentDevices.List.val[i]));
  ExternalChangeDeletes(deleted.data(), quint32(deleted.size()), r);
  for (xrpc_uint32_t i = 0; i < n->upd_ResidentDevices.List.len; ++i) {
    const Managed_Device& rec = n->upd_ResidentDevices.List.val[i];
    TResidentDevice* dev = DevicesById(Id(rec.Device_ID));
    if (!dev) continue;
    if (dev->InternalObjectState() == iosModified) ++r.Changed;
    *dev = TResidentDevice(rec);
    dev->SetInternalObjectState(iosInitial);
  }
  for (xrpc_uint32_t i = 0; i < n->add_ResidentDevices.List.len; ++i) {
    const Managed_Device& rec = n->add_ResidentDevices.List.val[i];
    if (DevicesById(Id(rec.Device_ID))) continue;
    auto* dev = new TResidentDevice(rec);
    dev->ParentList = this;
    Add(dev);
  }
  ReBuildIndexes();
}
