// The device profiles dialog's view of an edited profile list and its devices, as plain values
// and opaque profile handles (the dialog reads the plug-in boundary; this unit the records).
#pragma once

#include <QString>

#include <memory>

#include "core/DevicePluginCalls.h"
#include "forms/devices/DevicePluginTreeUtils.h"

class TDeviceProfileList;
struct TAdminUINotification;
class TResidentDeviceList;

using TProfileHandle_ = void*;  // a TDeviceProfile of the list

class TDeviceProfilesModel {
public:
  TDeviceProfilesModel(TDeviceProfileList& profiles, TResidentDeviceList* devices);
  ~TDeviceProfilesModel();

  QList<TPedProfile> Profiles() const;
  bool HasSupportedProfiles() const;
  QString Name(TProfileHandle_ p) const;
  QString DeviceType(TProfileHandle_ p) const;
  QString ExpandName(TProfileHandle_ p) const;
  bool IsDefault(TProfileHandle_ p) const;
  bool IsNew(TProfileHandle_ p) const;
  std::shared_ptr<TDPProfileSource> Source(TProfileHandle_ p) const;
  // The profile's first free-number and device-count answers for the servant.
  TDPServantLists ServantLists() const;

  TProfileHandle_ Add(const QString& type, const QString& name);
  TProfileHandle_ Duplicate(TProfileHandle_ p, const QString& name);
  void SetName(TProfileHandle_ p, const QString& name);
  void MarkModified(TProfileHandle_ p);
  // Devices of the list (not deleted) that use the profile.
  int LinkedDevices(TProfileHandle_ p) const;
  // Marks deleted; a new profile leaves the list.
  void Delete(TProfileHandle_ p);

  // A saved copy of the profile, and putting it back.
  std::shared_ptr<void> Backup(TProfileHandle_ p) const;
  void Restore(TProfileHandle_ p, const std::shared_ptr<void>& backup);
  // The saved copy takes the profile's present internal conflict.
  void BackupConflict(TProfileHandle_ p, const std::shared_ptr<void>& backup) const;

  // The plug-in's verdict, then the list's conflict check for the profile.
  void SetInternalConflict(TProfileHandle_ p, int objectConflictType, const QString& details);
  void CheckListConflicts();
  bool ListHasErrors() const;
  bool ListHasWarnings() const;
  // 0 error, 1 warning, 2 none (the most severe conflict of the profile) and its line text.
  int ProfileConflict(TProfileHandle_ p, QString* text) const;
  // The dialog's own edits still stand (added, renamed, saved or deleted profiles that another
  // administrator's change has not overwritten or removed).
  bool Changed() const;

  // Another administrator's change taken into the list: what it did to the list's own edits
  // (profiles modified, deleted, deleted while modified here) and whether the list still holds
  // changes.
  struct TExternalResult {
    int Changed = 0, Deleted = 0, DelChanged = 0;
    bool StillChanged = false;
  };
  TExternalResult ProcessExternalChanges(const TAdminUINotification* notice);

private:
  TDeviceProfileList& FProfiles;
  TResidentDeviceList* FDevices;
  struct Impl;
  std::unique_ptr<Impl> d;
};

// "Copy of %s" for 1, "Copy (%d) of %s" otherwise, cut to 31 characters.
QString ProfileCopyName(const QString& original, int copyNumber);
