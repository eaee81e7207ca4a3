// The "Session Border Controller" window: the border controller's RTP port range, its networks
// (trusted or not, with an optional port mapping), the policy for untrusted networks and the
// network pairs whose RTP is routed through it; Apply sends the network and SIP settings in one
// transaction and lets the device profiles follow changed public addresses and SIP ports.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TALGMediator;
namespace KDB_Network {
class RTP_SBC_Config;
class RTP_SBC_Network;
}
namespace VelmGrid {
class TVedavoGrid;
class TStringGrid;
}

class TfrmALGEdit : public QWidget {
  Q_OBJECT
public:
  explicit TfrmALGEdit(QWidget* parent = nullptr);
  ~TfrmALGEdit() override;

  QTabWidget* pcALG;
  QWidget *tsNetworks, *tsRTPMapping;
  QSpinBox *seRTPStartPort, *seRTPEndPort;
  QRadioButton *rbAuthenticate, *rbBlock;
  VelmGrid::TVedavoGrid* pvgAddresses;
  VelmGrid::TStringGrid* sgRTPMapping;
  QPushButton *btApply, *btCancel, *btHelp, *btSIPSettings;
  QAction *aAdd, *aDelete;

  KDB_Network::RTP_SBC_Config& Config() const { return *FALGConfig; }
  int MaxALGSessions() const { return FMaxALGSessions; }
  bool IsModified() const { return FIsModified; }
  bool CanEdit() const { return FCanEdit; }
  // Sets the mapping cell (column, row of the mapping grid) and the pair's links.
  void CheckRoute(int col, int row, bool checked);
  void CheckAllRoutes(bool checked);
  // Whether the mapping cell is on or below the diagonal.
  bool IsUsedMappingCell(int col, int row) const;
  void Load();
  // Checks, then one transaction; false when a check or the server refused.
  bool Apply();
  void AddNetwork();
  void DeleteNetwork();
  void CancelClick();
  void RebuildMapping();
  // Called by the grid mediator after every stored value.
  void DataChanged();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void StartPortChanged(int value);
  void RefreshNetworkGrid();
  void UpdateState();
  void UpdateActions();
  void OpenSIPSettings();
  std::unique_ptr<KDB_Network::RTP_SBC_Config> FALGConfig;
  std::unique_ptr<TALGMediator> FMediator;
  bool FIsModified = false;
  bool FSilentMode = false;
  bool FCanEdit = true;
  int FMaxALGSessions = 240;
  int FPressCol = -1, FPressRow = -1;
};

void RegisterSettingsForms();
