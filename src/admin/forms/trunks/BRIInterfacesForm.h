// "BRI Interfaces": the ISDN BRI circuits of this system and of its branch nodes (usage, voice
// group and profile, PPP data settings, layer-1/layer-2 management) and their voice groups, saved
// in one transaction with the BRI profiles; a wizard page variant; its UI-test wrapper.
#pragma once

#include "core/InitialWizardFrm.h"
#include "kdb/KDBUtils.h"
#include "PSTNApply.h"

#include <memory>

class QAction;
class QPushButton;
class QSplitter;
class QTabWidget;
class TBRIAdapter;
class TProfileContainer;
class TframeTVVelmSlaves;
class TPSTNNodeBridge;
class TBRIUsageMediator;
class TBRIVoiceManMediator;
class TBRIVoiceGroupMediator;
class TBRIDataMediator;
class TKDBObject;
namespace VelmGrid {
class TVedavoGrid;
}
namespace KDB_Circuits {
class TBRIVoiceGroup;
class t_bri_voice_group_Base;
}

// A failed check of the window with its place: the page, and the group cell (grid, group, column
// tag) when the check names one.
class EBRIConfigError : public EKDBError {
public:
  EBRIConfigError(const QString& message, QWidget* sheet, VelmGrid::TVedavoGrid* grid, KDB_Circuits::TBRIVoiceGroup* row, int col)
      : EKDBError(message), Sheet(sheet), Grid(grid), Row(row), Col(col) {}
  QWidget* Sheet;
  VelmGrid::TVedavoGrid* Grid;
  KDB_Circuits::TBRIVoiceGroup* Row;
  int Col;
};

class TfrmBRIInterfaces : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmBRIInterfaces(QWidget* owner = nullptr);
  ~TfrmBRIInterfaces() override;

  // Column tags of the circuit grids: "#" and "Velm name" first in each.
  enum : int { colNo = 0, colVelmName = 1 };
  enum : int { uEnabled = 2, uProtocol = 3, uService = 4, uSendSpid = 5, uSpid1 = 6, uSpid2 = 7 };
  enum : int { vGroup = 2, vProfile = 3, mTeardown = 4, mRelMode = 5, mTimeout = 6, mTEI = 7 };
  enum : int { dPPP = 2, dAuth = 3, dUser = 4, dPassword = 5, dPhone1 = 6, dPhone2 = 7 };
  enum : int { gGroup = 0, gVelmName = 1, gName = 2, gFacility = 3, gDirection = 4, gTotal = 5, gInbound = 6, gOutFax = 7,
               gRecord = 8 };
  static constexpr int kMaxGroups = 12;

  TBRIAdapter& Adapter() const { return *FAdapter; }
  TProfileContainer& Profiles() const { return *FProfiles; }
  bool EditAllowed() const;

  void InitLoad() override;
  bool GetReadOnly() override { return !EditAllowed(); }
  bool IsSomethingChanged() override;
  void EnDisableEditControls() override;
  bool CheckData(bool quiet) override;
  void SaveData(const TransactionDescription& transaction) override;

  // A cell of a circuit or group was stored: its node needs a restart; `tag` and `grid` say what
  // else follows.
  void CellStored(TKDBObject& edited, VelmGrid::TVedavoGrid* grid, int tag);
  // The group's channels are fewer than its fax and inbound channels.
  bool GroupOverbooked(const KDB_Circuits::t_bri_voice_group_Base& group) const;
  int GroupChannels(const KDB_Circuits::t_bri_voice_group_Base& group) const;
  void ShowHidePages();
  void AddVoiceGroup();
  void DeleteVoiceGroup();
  // The voice-group checks of Apply (every node's groups); raises EBRIConfigError.
  void CheckGroups();
  void BRISettingsClick();

  TframeTVVelmSlaves* frameTVVelmSlaves;
  QSplitter* splitter;
  QTabWidget* pcBRIPages;
  QWidget *tshUsage, *tshVoice, *tshData, *tshManagement;
  VelmGrid::TVedavoGrid *pvgUsage, *pvgVoice, *pvgGroups, *pvgData, *pvgManagement;
  QPushButton* btnBRISettings;
  QAction *aAddVG, *aDelVG;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  bool FClosingForWantOfCircuits = false;
  void RefreshGrids();
  void CancelEditors();
  void SetUpTree();

  // Unapplied edits, told apart from a change stored elsewhere since the load.
  bool EditedSinceLoad() const;

  std::unique_ptr<TBRIAdapter> FAdapter;
  std::unique_ptr<TProfileContainer> FProfiles;
  PSTNApply::TLoadedPSTN FLoaded;
  std::unique_ptr<TBRIUsageMediator> FUsage;
  std::unique_ptr<TBRIVoiceManMediator> FVoiceMan;
  std::unique_ptr<TBRIVoiceGroupMediator> FGroups;
  std::unique_ptr<TBRIDataMediator> FData;
  std::unique_ptr<TPSTNNodeBridge> FNodes;
};

// The setup wizard's page of the same window.
class TfrmBRIInterfacesModal : public TfrmBRIInterfaces {
  Q_OBJECT
public:
  using TfrmBRIInterfaces::TfrmBRIInterfaces;
};

// Registers the window ("TfrmBRIInterfaces") and its wrapper.
void RegisterBRIInterfacesForm();
