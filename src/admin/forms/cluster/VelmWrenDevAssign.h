// "VelmWren Assignment": which phones an expansion unit (slave) of a VelmHeron master serves, and
// which of its devices ring when the unit cannot reach the master. One unit at a time, on an
// editing copy of the resident devices stored in one transaction with "Apply". The devices are
// indexed by location and by unit in integer-keyed bucket lists.
#pragma once

#include "grid/VedavoGridMediator.h"

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TResidentDevice;
class TResidentDeviceList;
class TfrmVelmWrenDevAssign;

namespace KDB_VelmSlaves {
class TVelmMaster;
class TVelmSlave;
}  // namespace KDB_VelmSlaves

// A multimap from non-negative integer keys to objects in which every bucket belongs to one key;
// the bucket of a key is found by quadratic probing.
class TIntegerBucketList {
public:
  using Item = std::pair<int, void*>;
  using Bucket = std::vector<Item>;

  // Buckets for a list of that size: size * 1.2, rounded.
  explicit TIntegerBucketList(int listSize);
  virtual ~TIntegerBucketList() = default;

  int BucketCount() const { return int(FBuckets.size()); }
  // The index of the key's bucket: h = key mod count (as a 16-bit value), then h + 1, h + 4,
  // h + 9 ... (mod count) until an empty bucket or one of that key.
  virtual int BucketFor(int key) const;
  void Add(int key, void* object);
  const Bucket& BucketOf(int key) const;
  void Clear();

private:
  std::vector<Bucket> FBuckets;
};

// The devices of the editing list by the numeric id of their normal location (non-analog devices;
// key 0 for those without a location) and, for analog devices assigned to a unit, by unit id.
class TDevicesBucketList : public TIntegerBucketList {
public:
  explicit TDevicesBucketList(int listSize);

  void LoadFromList(const TResidentDeviceList& list);
  KDB_VelmSlaves::TVelmSlave* VelmSlave() const { return FVelmSlave; }
  void SetVelmSlave(KDB_VelmSlaves::TVelmSlave* slave);
  // The devices at the unit's location, then those without a location.
  int Count() const;
  TResidentDevice* Items(int i) const;
  // The unit's analog devices, then the devices of Items assigned to it.
  void GetAssignDevicesForSlave(std::vector<TResidentDevice*>& out) const;

private:
  Bucket FOtherBucket;
  Bucket FLocBucket;
  KDB_VelmSlaves::TVelmSlave* FVelmSlave = nullptr;
  bool FSlaveSet = false;
  int FLocCount = 0;
  int FOtherCount = 0;
  TIntegerBucketList FAnalogDevices{32};
};

class TResidentDeviceMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TResidentDeviceMediator(TfrmVelmWrenDevAssign* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                 VelmGrid::TCellDrawAttributes& attr) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;

private:
  TfrmVelmWrenDevAssign* FForm;
};

class TSurvDeviceMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSurvDeviceMediator(TfrmVelmWrenDevAssign* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;

private:
  TfrmVelmWrenDevAssign* FForm;
  std::vector<TResidentDevice*> FDevices;
};

class TfrmVelmWrenDevAssign : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVelmWrenDevAssign(QWidget* parent = nullptr);
  ~TfrmVelmWrenDevAssign() override;

  KDB_VelmSlaves::TVelmMaster& MasterConf() const { return *FMasterConf; }
  TResidentDeviceList& ResList() const { return *FResList; }
  TDevicesBucketList& DevBucketList() const { return *FDevBucketList; }
  bool Changed() const { return FChange; }
  bool ReadOnly() const { return FReadOnly; }

  void LoadConfigs();
  void SelectSlave(int index);
  void DataChanged();
  void SetPermissions();
  void btnApplyClick();
  void btnCloseClick();

  QListWidget* lbVelmSlaves = nullptr;
  QTabWidget* psDevices = nullptr;
  VelmGrid::TVedavoGrid* pvgDevices = nullptr;
  VelmGrid::TVedavoGrid* pvgSurvivability = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnClose = nullptr;

protected:
  bool event(QEvent* e) override;

private:
  void LoadResidentDevices();

  std::unique_ptr<KDB_VelmSlaves::TVelmMaster> FMasterConf;
  std::unique_ptr<TResidentDeviceList> FResList;
  std::unique_ptr<TDevicesBucketList> FDevBucketList;
  std::unique_ptr<TResidentDeviceMediator> FResidentDevMediator;
  std::unique_ptr<TSurvDeviceMediator> FSurvDevMediator;
  bool FChange = false;
  bool FReadOnly = false;
};
