// Device profiles and resident (managed) devices of the central lists: loading, lookups, the
// device-ID index, validation of device IDs and the commit of an edited copy.
#pragma once

#include "core/ServerRecords.h"
#include "common/StrIndex.h"
#include "common/VelmStatedObject.h"
#include "core/DBMgrConnection.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TVelmUserDevAssList;

// ---- device profiles ---------------------------------------------------------------------------

// The server record, shared by a profile's copies and never changed.
using TDeviceProfileRecord = std::shared_ptr<const SIPDevice_Profile>;

class TDeviceProfile : public TVelmStatedObject {
public:
  explicit TDeviceProfile(TDeviceProfileRecord record);
  DB_ID GetObjectId() const override { return Id(Record->Device_Profile_ID); }
  QString Name() const;
  QString DeviceType() const;
  bool IsDefault() const { return Record->Is_Default; }
  TDeviceProfileRecord Record;
};

class TDeviceProfileList : public TFakeIdGeneratorList {
public:
  TDeviceProfile* Profiles(int i) const { return static_cast<TDeviceProfile*>(StatedObjects(i)); }
  TDeviceProfile* ById(const DB_ID& id) const { return static_cast<TDeviceProfile*>(GetStatedObjectsById(id)); }
  int IndexOfName(const QString& name) const;
  void Velm_GetDeviceProfileList();
};

// ---- resident devices --------------------------------------------------------------------------

class TResidentDeviceList;

enum TDeviceConflictType : int { dctDupUniqueId = 3, dctEmptyUniqueId = 4, dctInvalidUniqueId = 5 };

class TResidentDevice : public TVelmStatedObject {
public:
  TResidentDevice();
  explicit TResidentDevice(const Managed_Device& record);
  TResidentDevice(const TResidentDevice& other);
  TResidentDevice& operator=(const TResidentDevice& other);

  DB_ID GetObjectId() const override { return Id(FRec.Device_ID); }
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  QString GetConflictSubTypeName(int subType) const override;

  DB_ID DeviceId() const { return Id(FRec.Device_ID); }
  void SetDeviceId(const DB_ID& id) { FRec.Device_ID = Rec(id); }
  QString UniqueId() const;
  void SetUniqueId(const QString& id);
  DB_ID ProfileId() const { return Id(FRec.Device_Profile_ID); }
  void SetProfileId(const DB_ID& id) { FRec.Device_Profile_ID = Rec(id); }
  DB_ID LocationId() const { return Id(FRec.Normal_Location_ID); }
  void SetLocationId(const DB_ID& id) { FRec.Normal_Location_ID = Rec(id); }
  QString MACAddress() const;
  void SetMACAddress(const QString& mac);
  bool Enabled() const { return FRec.Enabled; }
  void SetEnabled(bool on) { FRec.Enabled = on; }
  QString Greeting() const { return QString::fromUtf8(FGreeting); }
  void SetGreeting(const QString& text);
  // The record to send; its texts point into this device.
  Managed_Device& Record() { return FRec; }

  void InsertIndexes();
  void DeleteFromIndexLists();
  TResidentDeviceList* ParentList = nullptr;

private:
  void fix();
  Managed_Device FRec{};
  QByteArray FContact, FGreeting, FCustom;
};

class TResidentDeviceList : public TFakeIdGeneratorList {
public:
  TResidentDeviceList() = default;
  ~TResidentDeviceList() override { Clear(); }
  TResidentDevice* Devices(int i) const { return static_cast<TResidentDevice*>(StatedObjects(i)); }
  TResidentDevice* DevicesById(const DB_ID& id) const {
    return static_cast<TResidentDevice*>(GetStatedObjectsById(id));
  }
  TDeviceProfileList* Profiles = nullptr;

  void Velm_GetResidentDeviceList();
  void FillFrom(const Managed_DeviceList& record);
  int GetDeviceIndexByUniqueId(const QString& id) const;
  // Whether a device ID is in the unique-id index.
  bool HasUniqueId(const QString& id) const { return !id.isEmpty() && UniqueIdIndex.GetCount(id) > 0; }
  void Clear();
  void ReBuildIndexes();
  TResidentDeviceList& Clone(TResidentDeviceList& target) const;
  bool MergeWithClone(TResidentDeviceList& clone, TVelmUserDevAssList* links);
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override;

  TUniqueStringIndex UniqueIdIndex;
};
