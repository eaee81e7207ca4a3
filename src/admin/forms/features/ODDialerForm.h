// "Outbound Dialer": the campaigns on the left, the current campaign's pages on the right
// ("General", "Managers", "Contact Records "), the problem of the current campaign below;
// everything edits the campaigns editor's copies and "&Apply" stores them together.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class TODCampaignPages;
class TODCampaignsEditor;
class TVelmSystemService;

class TfrmOutboundDialer : public QWidget {
  Q_OBJECT
public:
  explicit TfrmOutboundDialer(QWidget* parent = nullptr);
  ~TfrmOutboundDialer() override;

  QTableWidget* pvgCampaigns = nullptr;
  QTableWidget *pvgManagers = nullptr, *pvgUsers = nullptr;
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
  void SelectCampaign(int row);
  // The campaign service a row shows, nil for none; the row showing a service, -1 for none.
  TVelmSystemService* ServiceAt(int row) const;
  int RowOf(const TVelmSystemService* s) const;
  void AddCampaign();
  void CopyCampaign();
  void DeleteCampaign();
  void AddManagers();
  void RemoveManagers();
  void FillScriptsCombo();
  void EnDisableControls();
  // Column widths and sorting of the campaigns, managers and users tables, kept in the settings.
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
  void CampaignCellChanged(int row, int column);
  QStringList ScriptNames() const;

  std::unique_ptr<TODCampaignsEditor> FEditor;
  int FSilent = 0;
  bool FAAChanged = false;
};
