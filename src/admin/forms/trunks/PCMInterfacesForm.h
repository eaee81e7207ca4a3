// "PCM Interfaces": the T1/E1 circuits of this system and of its branch nodes edited as rows of
// the PCM table, whose rules keep every row consistent; the voice groups and the time-slot map;
// the checks before Apply and the restart of the nodes that need it; a wizard page variant; its
// UI-test wrapper.
#pragma once

#include "core/InitialWizardFrm.h"

#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QWidget;
class TPCMAdapter;
class TPCMTableImage;
class T_PSTN_ProfileContainer;
class TframeTVVelmSlaves;
class TPCMVoiceGroupMediator;
class TPSTNNodeBridge;
namespace VelmGrid {
class TAttachableComboBox;
class TErrorList;
class TSelectionDrawGrid;
class TVedavoGrid;
class TVedavoGridColumn;
}
namespace KDB_Circuits {
class PCMVoiceGroupRec;
}

class TfrmPCMInterfaces : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmPCMInterfaces(QWidget* owner = nullptr);
  ~TfrmPCMInterfaces() override;

  // Voice-group grid columns by tag.
  enum : int { vgGroup = 0, vgName = 1, vgFacility = 2, vgAttenuation = 3, vgDirection = 4, vgTotalTS = 5,
               vgInboundTS = 6, vgOutFax = 7, vgRecord = 8 };

  TPCMAdapter& Adapter() const { return *FAdapter; }
  TPCMTableImage& Image() const { return *FImage; }
  T_PSTN_ProfileContainer& Profiles() const { return *FProfiles; }
  bool EditAllowed() const;
  bool ConfigurationChanged() const { return FConfigurationChanged; }
  void SetConfigurationChanged(bool value);

  void InitLoad() override;
  bool GetReadOnly() override { return !EditAllowed(); }
  bool CanApply() override { return FConfigurationChanged && EditAllowed(); }
  bool IsSomethingChanged() override { return FConfigurationChanged; }
  void EnDisableEditControls() override;
  bool CheckData(bool quiet) override;
  void SaveData(const TransactionDescription& transaction) override;

  // The image column of a data column of one of the four grids (-1 for none).
  int ImageColumn(VelmGrid::TSelectionDrawGrid* grid, int col) const;
  // Whether the cell is a circuit's Enabled cell of the Usage grid (drawn as an image).
  bool EnabledCell(VelmGrid::TSelectionDrawGrid* grid, int col, int row) const;
  // The text the grid shows in a cell.
  QString CellText(VelmGrid::TSelectionDrawGrid* grid, int col, int row);
  // The choices the combo offers for a cell; false when none is attached there.
  bool CellChoices(VelmGrid::TSelectionDrawGrid* grid, int col, int row, QStringList& choices);
  void PrepareAndAttachCombo(VelmGrid::TSelectionDrawGrid* grid, int col, int row);
  void DetachCombo();
  // A choice of the combo: applied to the selected rows of its column.
  void ComboChosen(const QString& text);
  void SetColInSelected(VelmGrid::TSelectionDrawGrid* grid, int col, const QString& text);
  void CheckHeaderButtonState(VelmGrid::TSelectionDrawGrid* grid);
  void CheckHeadersButtonState();
  void DoHeaderClick(VelmGrid::TSelectionDrawGrid* grid, int col);
  void PCMEnable(int row);
  void TypeClick(int tag);
  void ShowHideTabs();
  void CheckSettingsBtn(int row = -1);
  void PRISettingsClick();
  void GetCircuitsFromForm();
  void ReloadPCMConfig();
  void CalculateChannelsAndRates();
  // A key on the map: N, V, D or I (a blank meaning N) into every selected slot.
  bool InterpretMapKey(QChar key);
  void MapDblClick(int col, int row);

  // Voice groups.
  int GetCircuitCountForGroups(const KDB_Circuits::PCMVoiceGroupRec& group, const QString& letters);
  void CheckInboundTS();
  bool CanGroupBeDeleted(const KDB_Circuits::PCMVoiceGroupRec& group);
  bool CheckGroupInUse();
  bool OutFaxOk(bool quiet);
  bool CheckDialPlan(bool quiet);
  bool CheckGroupNames();
  bool CheckTieLineGroupsFromDialTone();
  void AddVoiceGroup();
  void DeleteVoiceGroup();
  void InvalidateMap();
  void UpdateErrors();
  // The map's slot columns: 24 for T1, 32 for E1.
  int MapSlotCount() const;

  TframeTVVelmSlaves* frameTVVelmSlaves;
  QSplitter* splitter;
  QTabWidget* pcPCMPages;
  QWidget *tshUsage, *tshVoice, *tshData, *tshMap;
  QWidget* pnlType;
  QRadioButton *rbT1, *rbE1;
  VelmGrid::TSelectionDrawGrid *sdgPCM = nullptr, *sdgVoice = nullptr, *sdgData = nullptr, *sdgMap = nullptr;
  VelmGrid::TSelectionDrawGrid* sgChanNRates;
  VelmGrid::TVedavoGrid* pvgVoiceGroup;
  VelmGrid::TErrorList* elMapConflicts;
  VelmGrid::TAttachableComboBox* WizardCombo;
  QPushButton* btnPRISettings;
  QAction *aAddVG, *aDelVG, *ChangeOnClick, *SelectFromList;
  std::vector<int> ChannelCounts;

protected:
  bool event(QEvent* e) override;
  // The map's columns follow its width.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void CreateImage();
  void SetGridSizes(int n);
  void SetTypeRb();
  void HideUnusedColumns();
  void RepaintGrids();
  void UpdateVoiceProfileRules();
  void ShowHideColumns();
  void SetPermissions();
  void CheckVGLinks();
  QStringList GroupNumbersOfRow(int row) const;
  bool BranchCircuit(int row) const;
  VelmGrid::TVedavoGridColumn* VGColumn(int tag) const;

  std::unique_ptr<TPCMAdapter> FAdapter;
  std::unique_ptr<T_PSTN_ProfileContainer> FProfiles;
  std::unique_ptr<TPCMTableImage> FImage;
  std::unique_ptr<TPCMVoiceGroupMediator> FVGMediator;
  std::unique_ptr<TPSTNNodeBridge> FNodes;
  bool FConfigurationChanged = false;
  int FCurVoiceType = 1;  // 0 ISDN, 1 CAS, 2 MFC-R2
  VelmGrid::TSelectionDrawGrid* FComboGrid = nullptr;
  int FComboCol = -1, FComboRow = -1;
  bool FLoading = false;
};

// The setup wizard's page of the same window.
class TfrmPCMInterfacesModal : public TfrmPCMInterfaces {
  Q_OBJECT
public:
  using TfrmPCMInterfaces::TfrmPCMInterfaces;
};

// Registers the window ("TfrmPCMInterfaces") and its wrapper.
void RegisterPCMInterfacesForm();
