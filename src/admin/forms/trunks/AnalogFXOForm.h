// "Analog FXO": the FXO ports and voice groups of this system and of its branch nodes, with the
// groups' checks, bulk changes by header click, line calibration through the calibration dialogs
// and its reset; a wizard page variant; its UI-test wrapper.
#pragma once

#include "core/InitialWizardFrm.h"
#include "utc/VelmDialog.h"
#include "PSTNApply.h"

#include <memory>
#include <utility>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class TFXOAdapter;
class TframeTVVelmSlaves;
class TPSTNNodeBridge;
class TFXOPortsMediator;
class TFXOGroupMediator;
namespace VelmGrid {
class TVedavoGrid;
class TVedavoGridColumn;
}
namespace KDB_Circuits {
class TFXOCircuit;
class TFXOConfiguration;
class t_fxo_voice_group;
}

// The "Warning" that fax groups serve no system service: "OK", "Show me.." (the call groups window)
// and "Help".
class TfrmAnalogFXOConfirm : public TVelmDialog {
public:
  TfrmAnalogFXOConfirm(QWidget* owner, bool showMe);
  QPushButton* btnOK;
  QPushButton* btnShowMe;
  QPushButton* btnHelp;
};

class TfrmAnalogInterfacesFXO : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmAnalogInterfacesFXO(QWidget* owner = nullptr);
  ~TfrmAnalogInterfacesFXO() override;

  enum : int { pcNo = 0, pcVelmName, pcEnabled, pcProtocol, pcGroup, pcTxGain, pcRxGain, pcLastCalibrated, pcSummary };
  enum : int { gcGroup = 0, gcVelmName, gcName, gcDirection, gcDID, gcTotal, gcInbound, gcOutFax, gcType, gcDIDDigits,
               gcRecord };

  TFXOAdapter& FXOProvision() const { return *FAdapter; }
  VelmGrid::TVedavoGridColumn* PortsColumn(int tag) const;
  VelmGrid::TVedavoGridColumn* GroupsColumn(int tag) const;
  bool EditAllowed() const;

  void InitLoad() override;
  bool GetReadOnly() override;
  bool IsSomethingChanged() override;
  bool CanApply() override;
  void EnDisableEditControls() override;
  bool CheckData(bool quiet) override;
  void SaveData(const TransactionDescription& transaction) override;

  // A port or group cell was stored.
  void PortStored(KDB_Circuits::TFXOCircuit& port, bool needsRestart);
  void GroupStored(KDB_Circuits::t_fxo_voice_group& group, bool needsRestart);
  // The group cell is open for this value.
  static bool GroupCellEnabled(const KDB_Circuits::t_fxo_voice_group& group, int tag);
  // The gain range of the port's board; empty (first > second) when the board is not known.
  static std::pair<int, int> GainRange(const KDB_Circuits::TFXOCircuit& port, bool transmit);

  void AddGroup();
  void DeleteGroup();
  void PortsHeaderClick(int tag);
  void EnableDisablePort(int row);
  bool CalibrateEnabled();
  void miCalibrateClick();
  void OpenCalibrationProgressDlg(KDB_Circuits::TFXOConfiguration* config);
  void ResetCalibrationClick();
  void ShowGroupConflicts(KDB_Circuits::t_fxo_voice_group* group);
  // Calibration started in UI-test mode waits here for the progress dialog.
  KDB_Circuits::TFXOConfiguration* UTCfxo_c = nullptr;

  TframeTVVelmSlaves* frameTVVelmSlaves;
  QSplitter* splitter;
  QLabel* lblInfo;
  VelmGrid::TVedavoGrid* pvgPortsGrid;
  QGroupBox* gbGroups;
  VelmGrid::TVedavoGrid* pvgGroupsGrid;
  QListWidget* lbConflicts;
  QAction *aAddGroup, *aDelete, *miCalibrate, *miResetCalibration, *miChangeOnClick, *miSelectFromList;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void AdjustColumns();
  std::pair<int, int> SelectedPortRange() const;
  void CheckNode(int nodeId);
  // A reload held while calibration runs (it would drop the runs, which live in the window's
  // ports only); `edited`: the window had edits of its own.
  void RunHeldReload(bool edited);
  int FHoldReload = 0;
  bool FHeldChange = false, FHeldReconnect = false;
  bool FUTCHold = false;  // a run started in UI-test mode waits for its progress dialog
  std::unique_ptr<TFXOAdapter> FAdapter;
  // What the adapter was loaded from: unapplied edits told apart from a change stored elsewhere.
  PSTNApply::TLoadedPSTN FLoaded;
  std::unique_ptr<TFXOPortsMediator> FPortsMediator;
  std::unique_ptr<TFXOGroupMediator> FGroupMediator;
  std::unique_ptr<TPSTNNodeBridge> FNodes;
};

class TfrmAnalogInterfacesFXOModal : public TfrmAnalogInterfacesFXO {
  Q_OBJECT
public:
  using TfrmAnalogInterfacesFXO::TfrmAnalogInterfacesFXO;
};

// Registers the window ("TfrmAnalogInterfacesFXO") and its wrapper.
void RegisterAnalogFXOForm();
