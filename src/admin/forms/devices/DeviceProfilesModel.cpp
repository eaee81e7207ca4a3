/*
 * Edits a device profile list through opaque handles and keeps track of which changes are the
 * dialog's own. An edit goes straight to the list's records, sets their state and notes the
 * profile's id in Touched, which Changed later compares with the states. Conflict queries read the
 * result of the last check, so an edit shows there after SetInternalConflict or CheckListConflicts
 * has run. The profile list and the devices belong to the caller and must outlive the model.
 */
#include "core/ServerRecords.h"

#include "forms/devices/DeviceProfilesModel.h"

#include "core/DBMgrConnection.h"
#include "core/ResidentDevices.h"

#include <QSet>

struct TDeviceProfilesModel::Impl {
  TConflictList Conflicts;
  // Profiles this dialog changed (by id); the new ones the list held when it came; whether one of
  // those was removed here.
  QSet<std::int64_t> Touched;
  QSet<std::int64_t> NewAtStart;
  bool StartNewRemoved = false;
};

namespace {
TDeviceProfile* P(TProfileHandle_ h) { return static_cast<TDeviceProfile*>(h); }
// Packs both id halves into one set key: box 1 with id 5 gives 4294967301. Casting dbID to 32
// unsigned bits keeps the sign of a negative id out of the box half.
std::int64_t ProfileKeyOf(const TDeviceProfile* p) {
  const DB_ID id = p->GetObjectId();
  return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
}
}  // namespace

// "Copy of " takes 8 of the 31 characters and leaves 23 for the original name; "Copy (12) of "
// takes 13 and leaves 18.
QString ProfileCopyName(const QString& original, int n) {
  const QString s = n == 1 ? QStringLiteral("Copy of %1").arg(original) : QStringLiteral("Copy (%1) of %2").arg(n).arg(original);
  return s.left(31);
}

TDeviceProfilesModel::TDeviceProfilesModel(TDeviceProfileList& profiles, TResidentDeviceList* devices)
    : FProfiles(profiles), FDevices(devices), d(std::make_unique<Impl>()) {
  // Delete takes a new profile out of the list without a trace, so those already new on entry are
  // noted here for it to recognise.
  for (int i = 0; i < FProfiles.Count(); ++i)
    if (FProfiles.Profiles(i)->InternalObjectState() == iosNew) d->NewAtStart.insert(ProfileKeyOf(FProfiles.Profiles(i)));
}
TDeviceProfilesModel::~TDeviceProfilesModel() = default;

QList<TPedProfile> TDeviceProfilesModel::Profiles() const {
  QList<TPedProfile> out;
  for (int i = 0; i < FProfiles.Count(); ++i) {
    TDeviceProfile* p = FProfiles.Profiles(i);
    const DB_ID id = p->GetObjectId();
    out.append({p->Name(), p->DeviceType(), p->IsDefault(), p->InternalObjectState() == iosDeleted,
                std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)), p});
  }
  return out;
}

bool TDeviceProfilesModel::HasSupportedProfiles() const { return FProfiles.HasSupportedProfiles(); }
QString TDeviceProfilesModel::Name(TProfileHandle_ p) const { return P(p)->Name(); }
QString TDeviceProfilesModel::DeviceType(TProfileHandle_ p) const { return P(p)->DeviceType(); }
QString TDeviceProfilesModel::ExpandName(TProfileHandle_ p) const { return P(p)->ExpandName(); }
bool TDeviceProfilesModel::IsDefault(TProfileHandle_ p) const { return P(p)->IsDefault(); }
bool TDeviceProfilesModel::IsNew(TProfileHandle_ p) const { return P(p)->InternalObjectState() == iosNew; }
std::shared_ptr<TDPProfileSource> TDeviceProfilesModel::Source(TProfileHandle_ p) const { return DPProfileSource(*P(p)); }

TDPServantLists TDeviceProfilesModel::ServantLists() const {
  TDPServantLists l;
  // Without a device list the function stays unset, which is why LinkedDevices tests FDevices
  // first. The lambda captures the list pointer and not the model, so it needs the list alone to
  // stay alive.
  if (FDevices) {
    TResidentDeviceList* devices = FDevices;
    l.DeviceCountForProfile = [devices](const DB_ID& id) {
      int n = 0;
      for (int i = 0; i < devices->Count(); ++i) {
        auto* dev = static_cast<TResidentDevice*>(devices->StatedObjects(i));
        if (dev->InternalObjectState() != iosDeleted && dev->ProfileId().boxID == id.boxID && dev->ProfileId().dbID == id.dbID) ++n;
      }
      return n;
    };
  }
  return l;
}

TProfileHandle_ TDeviceProfilesModel::Add(const QString& type, const QString& name) {
  SIPDevice_Profile v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.DisplayType = decltype(v.DisplayType)(2);  // alphanumeric
  auto* p = new TDeviceProfile(v);
  p->SetDeviceType(type.left(31));
  p->SetName(name.left(31));
  // The id has to be set before ProfileKeyOf runs below, or Touched would hold a key that Changed
  // never finds.
  p->SetProfileId(FProfiles.GetUniqFakeId());
  p->SetInternalObjectState(iosNew);
  FProfiles.Add(p);
  d->Touched.insert(ProfileKeyOf(p));
  return p;
}

TProfileHandle_ TDeviceProfilesModel::Duplicate(TProfileHandle_ src, const QString& name) {
  TDeviceProfile* p = P(src)->CreateClone();
  p->SetName(name.left(31));
  // Cleared so that copying the default profile does not leave two of them marked default.
  p->EditRecord().Is_Default = false;
  p->SetProfileId(FProfiles.GetUniqFakeId());
  p->SetInternalObjectState(iosNew);
  FProfiles.Add(p);
  d->Touched.insert(ProfileKeyOf(p));
  return p;
}

void TDeviceProfilesModel::SetName(TProfileHandle_ p, const QString& name) {
  P(p)->SetName(name.left(31));
  MarkModified(p);
}

void TDeviceProfilesModel::MarkModified(TProfileHandle_ p) {
  P(p)->SetStateModifiedIfNotNew();
  d->Touched.insert(ProfileKeyOf(P(p)));
}

int TDeviceProfilesModel::LinkedDevices(TProfileHandle_ p) const {
  if (!FDevices || !P(p)->IsLinkedTo(*FDevices)) return 0;
  return ServantLists().DeviceCountForProfile(P(p)->GetObjectId());
}

// A stored profile stays in the list marked deleted; a new one is taken out at once, and its
// handle must not be used afterwards. Conflicts and key are dealt with first, while the profile is
// surely still there.
void TDeviceProfilesModel::Delete(TProfileHandle_ p) {
  d->Conflicts.ClearObjectConflicts(P(p));
  d->Touched.insert(ProfileKeyOf(P(p)));
  if (P(p)->InternalObjectState() == iosNew) {
    // A profile both added and deleted in the dialog cancels out and adds nothing to Changed. One
    // that was new before the dialog came is a real loss that no record in the list shows any
    // more, hence the flag.
    if (d->NewAtStart.contains(ProfileKeyOf(P(p)))) d->StartNewRemoved = true;
    for (int i = 0; i < FProfiles.Count(); ++i)
      if (FProfiles.Profiles(i) == P(p)) {
        FProfiles.Delete(i);
        return;
      }
  }
  P(p)->SetInternalObjectState(iosDeleted);
}

std::shared_ptr<void> TDeviceProfilesModel::Backup(TProfileHandle_ p) const {
  return std::shared_ptr<void>(P(p)->CreateClone(), [](void* x) { delete static_cast<TDeviceProfile*>(x); });
}

void TDeviceProfilesModel::Restore(TProfileHandle_ p, const std::shared_ptr<void>& backup) {
  if (!backup) return;
  // The state is kept across the copy, so putting back old contents does not turn a new or deleted
  // profile into something else.
  const TInternalObjectState state = P(p)->InternalObjectState();
  static_cast<TDeviceProfile*>(backup.get())->Clone(*P(p));
  P(p)->SetInternalObjectState(state);
}

void TDeviceProfilesModel::BackupConflict(TProfileHandle_ p, const std::shared_ptr<void>& backup) const {
  if (backup) static_cast<TDeviceProfile*>(backup.get())->InternalConflict = P(p)->InternalConflict;
}

void TDeviceProfilesModel::SetInternalConflict(TProfileHandle_ p, int type, const QString& details) {
  P(p)->InternalConflict = TConflictDetails(TObjectConflictType(type), 0, details);
  d->Conflicts.ClearObjectConflicts(P(p));
  P(p)->CheckForConflicts(FProfiles, d->Conflicts, QVariant());
}

void TDeviceProfilesModel::CheckListConflicts() {
  d->Conflicts.Clear();
  d->Conflicts.CheckListConflicts(FProfiles);
}
bool TDeviceProfilesModel::ListHasErrors() const { return d->Conflicts.HasErrors(); }
bool TDeviceProfilesModel::ListHasWarnings() const { return d->Conflicts.HasWarnings(); }

int TDeviceProfilesModel::ProfileConflict(TProfileHandle_ p, QString* text) const {
  // 2 means no conflict and lower is worse, so the minimum wins: a warning (1) and an error (0)
  // give 0. Without a conflict the text is left as it was.
  int level = 2;
  for (int i = 0; i < d->Conflicts.Count(); ++i) {
    const TConflictContainer& c = d->Conflicts.ConflictContainers(i);
    if (c.ConflictObject != P(p)) continue;
    const int t = c.ConflictDetails.ConfType();
    if (level == 2 && text) {
      const bool err = t == octError;
      if (c.ConflictDetails.SubType() == 0)
        *text = err ? QStringLiteral("This Profile has errors") : QStringLiteral("This Profile has warnings");
      else
        *text = QStringList{err ? QStringLiteral("Error") : QStringLiteral("Warning"),
                            P(p)->GetConflictSubTypeName(c.ConflictDetails.SubType()), c.ConflictDetails.Details()}
                    .join(QStringLiteral(": "));
    }
    if (t < level) level = t;
  }
  return level;
}

bool TDeviceProfilesModel::Changed() const {
  if (d->StartNewRemoved) return true;
  // What another administrator's change overwrote or removed no longer counts.
  for (int i = 0; i < FProfiles.Count(); ++i) {
    const TDeviceProfile* p = FProfiles.Profiles(i);
    // Both tests are needed: a profile modified before the dialog came is not in Touched and does
    // not count as the dialog's edit.
    if (p->InternalObjectState() != iosInitial && d->Touched.contains(ProfileKeyOf(p))) return true;
  }
  return false;
}

TDeviceProfilesModel::TExternalResult TDeviceProfilesModel::ProcessExternalChanges(const TAdminUINotification* notice) {
  TExternalResult out;
  if (!notice) return out;
  const TExternalChangeDescr descr = GetExternalChangeTypeSet(notice);
  TExternalChangeResult r;
  FProfiles.ProcessExternalChanges(&descr, r);
  out.Changed = r.Changed;
  out.Deleted = r.Deleted;
  out.DelChanged = r.DelChanged;
  out.StillChanged = FProfiles.Changed();
  // Conflict entries point at profile objects, so they are rebuilt once the change may have
  // removed some of them.
  CheckListConflicts();
  return out;
}
