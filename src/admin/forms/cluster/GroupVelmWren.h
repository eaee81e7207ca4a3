// "VelmWren Configuration": the master's expansion units (slaves). The first tab lists them for
// adding, renaming, placing at a location, time-outs and removal, and sets the slaves' password;
// edits live in a copy of the master stored with "&Apply". The per-unit tabs pick one unit; a
// unit that is not connected says so there, a connected one shows its local settings (kept in the
// copy), its system clock (set on the unit at once with "&Synch to Velm"), its circuit states and
// the technical-support tunnel and internal-log settings of the unit.
#pragma once

#include "grid/VedavoGridMediator.h"
#include "kdb/modules/GlobalVelmSlaves.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TCircuitStatusMediator;
class TCircuitsStateManager;
class TFrameSystemTime;
class TResidentDeviceList;
class TfrmGroupVelmWren;

// The internal-log settings of one node as a frame. The log-settings area installs its frame
// through UnitLogSettingsFactory(); without one the Support tab has no log group.
class TUnitLogSettingsFrame : public QWidget {
public:
  using QWidget::QWidget;
  virtual void SetVelmNode_id(int node) = 0;
  // Writes the node's log settings to the system and clears the changed state.
  virtual void SaveLogSettings() = 0;
  // Every log entry off; the frame is then changed.
  virtual void DisableAll() = 0;
  virtual bool SettingsChanged() const = 0;
  // Raised whenever the changed state changes.
  std::function<void()> OnChanged;
};
using TUnitLogSettingsFactory = std::function<TUnitLogSettingsFrame*(QWidget* parent)>;
TUnitLogSettingsFactory& UnitLogSettingsFactory();

class TGroupGridMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TGroupGridMediator(TfrmGroupVelmWren* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;
  // The location drop-down (every location's name, filled at each edit) and the time-out spin.
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType editType,
                          QWidget*& editControl) override;
  // The unit's error glyph before its number.
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

private:
  TfrmGroupVelmWren* FForm;
  QComboBox* FLocations = nullptr;
  QSpinBox* FTimeout = nullptr;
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
  // The check of the password dialog: a current password other than the copy's is refused.
  void VerifyPassword(const QString& newPassword, const QString& oldPassword) const;
  void btnApplyClick();
  void btnCloseCancelClick();
  // "&Synch to Velm": the unit's clock on tab "System Clock".
  void aSynchVelmExecute();
  void SynchSystemTime(int index);
  // The stored units' local settings into the copy's units of the same id; other edits stay.
  void DispatchLocalSlavesChange();
  void edCountryCodeChange(const QString& text);
  // The support tunnel button of tab "Support" was pressed (on) or released (off).
  void aCustomerTunnelExecute(bool on);
  void UpdateCSStatuses();
  void cbCallTonesCloseUp(int row);
  int SelectedIndex() const { return FSelectedId; }
  bool SynchToVelm() const { return bSynchToVelm; }

  QTabWidget* pcVelmWrenSlaves = nullptr;
  VelmGrid::TVedavoGrid* pvgGroup = nullptr;
  QListWidget* lbConflicts = nullptr;
  QListWidget* lbSelector[4] = {};
  QLabel* lblNotConnected[4] = {};
  QWidget* pnTool[4] = {};  // the tool of each per-unit tab, shown for a connected unit
  QComboBox* cbCallTones = nullptr;
  QLineEdit* edCountryCode = nullptr;
  TFrameSystemTime* frSystemTime = nullptr;
  QPushButton* btnCustomerTunnel = nullptr;
  TUnitLogSettingsFrame* frLogSett = nullptr;  // null until the log-settings area installs one
  QPushButton* btnDisableAll = nullptr;
  QLabel* lblCSStatus = nullptr;
  TCircuitStatusMediator* CircuitView() const { return FCircuitView.get(); }
  TCircuitsStateManager* CircStMngr() const { return FCircStMngr.get(); }
  QPushButton* btnSynchVelm = nullptr;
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
  void RefreshSelectorGlyphs();
  void TabChanged(int tab);
  void SelectUnit(int tab, int index);
  void InitLocalSettings(int index);
  void InitSystemClock(int index);
  void InitCircuitStates(int index);
  void InitSupport(int index);
  KDB_VelmSlaves::TVelmSlave* SlaveAt(int index) const;

  std::unique_ptr<KDB_VelmSlaves::TVelmMaster> FMaster;
  std::unique_ptr<TGroupGridMediator> FGroupMediator;
  std::unique_ptr<TResidentDeviceList> FResDevList;
  std::unique_ptr<TCircuitsStateManager> FCircStMngr;
  std::unique_ptr<TCircuitStatusMediator> FCircuitView;
  bool FResDevChange = false;
  bool FReadOnly = false;
  bool bSynchToVelm = false;
  bool bDisconnectCS = false;
  bool FFillingLocal = false;
  int FSelectedId = 0;
};
