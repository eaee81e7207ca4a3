// "VelmWren Configuration": the master's expansion units (slaves). The first tab lists them for
// adding, renaming, placing at a location, time-outs and removal, and sets the slaves' password;
// edits live in a copy of the master stored with "&Apply". The per-unit tabs pick one unit; a
// unit that is not connected says so there.
#pragma once

#include "grid/VedavoGridMediator.h"
#include "kdb/modules/GlobalVelmSlaves.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TResidentDeviceList;
class TfrmGroupVelmWren;

class TGroupGridMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TGroupGridMediator(TfrmGroupVelmWren* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;

private:
  TfrmGroupVelmWren* FForm;
};

class TfrmGroupVelmWren : public QWidget {
  Q_OBJECT
public:
  explicit TfrmGroupVelmWren(QWidget* parent = nullptr);
  ~TfrmGroupVelmWren() override;

  KDB_VelmSlaves::TVelmMaster& Master() const { return *FMaster; }
  // The editing copy of the resident devices (empty without the central lists).
  TResidentDeviceList& ResDevList() const { return *FResDevList; }
  bool ResDevChange() const { return FResDevChange; }
  bool ReadOnly() const { return FReadOnly; }
  bool IsModified() const;
  void LoadVelmSlavesConfig();
  void UpdateControls();
  void ShowConflicts(KDB_VelmSlaves::TVelmSlave* slave);
  KDB_VelmSlaves::TVelmSlave* CurrentSlave() const;
  // The per-unit tab's text for the unit at `index` of the copy.
  QString SlaveTabText(int index) const;

  void aAddVelmWrenExecute();
  void aDeleteExecute();
  void aPasswdExecute();
  void btnApplyClick();
  void btnCloseCancelClick();

  QTabWidget* pcVelmWrenSlaves = nullptr;
  VelmGrid::TVedavoGrid* pvgGroup = nullptr;
  QListWidget* lbConflicts = nullptr;
  QListWidget* lbSelector[4] = {};
  QLabel* lblNotConnected[4] = {};
  QAction* aAddVelmWren = nullptr;
  QAction* aDelete = nullptr;
  QAction* aPasswd = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCloseCancel = nullptr;
  QPushButton* btnPassword = nullptr;

protected:
  bool event(QEvent* e) override;

private:
  void ResidentDevicesLoad();
  void TabChanged(int tab);
  void SelectUnit(int tab, int index);

  std::unique_ptr<KDB_VelmSlaves::TVelmMaster> FMaster;
  std::unique_ptr<TGroupGridMediator> FGroupMediator;
  std::unique_ptr<TResidentDeviceList> FResDevList;
  bool FResDevChange = false;
  bool FReadOnly = false;
  int FSelectedId = 0;
};
