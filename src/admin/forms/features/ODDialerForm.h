// "Outbound Dialer": the campaigns on the left, the current campaign's pages on the right
// ("General", "Managers", "Contact Records "), the problem of the current campaign below;
// everything edits the campaigns editor's copies and "&Apply" stores them together.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TODCampaignPages;
class TODCampaignsEditor;
class TVelmSystemService;
class TCampaignMediator;
class TManagersMediator;
namespace VelmGrid {
class TVedavoGrid;
}

class TfrmOutboundDialer : public QWidget {
  Q_OBJECT
public:
  explicit TfrmOutboundDialer(QWidget* parent = nullptr);
  ~TfrmOutboundDialer() override;

  // Campaigns: one row selected, editing allowed; tags 4 status (first), 0 "Enabled" (hidden),
  // 1 "Name", 2 "Type", 3 "Caller ID".
  VelmGrid::TVedavoGrid* pvgCampaigns = nullptr;
  // The current campaign's managers and the other users: several rows selected; tags 0
  // "Extension", 1 "Name".
  VelmGrid::TVedavoGrid *pvgManagers = nullptr, *pvgUsers = nullptr;
  // The campaigns grid's cell editors.
  QLineEdit *edNameEditor = nullptr, *edCallerIdEditor = nullptr;
  QComboBox* cbTypeSelector = nullptr;
  QPushButton *btnAddManager = nullptr, *btnRemoveManager = nullptr;
  QPushButton *btnApply = nullptr, *btnClose = nullptr, *btnCommonProps = nullptr;
  QAction *aAddCampaign = nullptr, *aCopyCampaign = nullptr, *aDeleteCampaign = nullptr;
  QLabel *lblCampaignTitle = nullptr, *pnlError = nullptr, *imgError = nullptr;
  TODCampaignPages* Pages = nullptr;

  TODCampaignsEditor& Editor() const { return *FEditor; }
  bool Modified() const;
  bool GetReadonly() const;
  void LoadData(bool reloadServices);
  bool Validate();
  // Ends cell editing in the campaigns, custom-field and both schema grids, taking what was typed.
  void CloseEditors();
  bool Apply();
  void Cancel();
  TVelmSystemService* GetCurSystemService() const;
  // Makes the data row current.
  void SelectCampaign(int row);
  // The campaign service a data row shows, nil for none; the data row showing a service, -1 for none.
  TVelmSystemService* ServiceAt(int row) const;
  int RowOf(const TVelmSystemService* s) const;
  void AddCampaign();
  void CopyCampaign();
  void DeleteCampaign();
  void AddManagers();
  void RemoveManagers();
  void FillScriptsCombo();
  void EnDisableControls();
  // Column widths and sorting of the campaigns, managers and users grids, kept in the settings.
  void SaveGridStates();
  void ReadGridStates();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void FillCampaigns();
  void MatchAndShow();
  void UpdateManagers();
  void UpdateErrorPanel();
  void SetCampaignTitle();
  void ValidateSetModified();
  // Ends cell editing in the grids other than `except`.
  void CloseOtherEditors(VelmGrid::TVedavoGrid* except);
  // A campaign cell the user changed (tag as in the grid): title, pages and checks follow.
  void CampaignCellChanged(TVelmSystemService* s, int tag);
  QStringList ScriptNames() const;
  friend class TCampaignMediator;

  std::unique_ptr<TODCampaignsEditor> FEditor;
  std::unique_ptr<TCampaignMediator> FCampaignMediator;
  std::unique_ptr<TManagersMediator> FManagersMediator, FUsersMediator;
  int FSilent = 0;
  bool FAAChanged = false;
  bool FClosingEditors = false;
  // The service whose campaign the pages show.
  const TVelmSystemService* FShownService = nullptr;
};
