// "Routes": the static, connected and forwarding tables of the router's gateway "MAIN", with a
// network filter; static routes are added, changed and deleted at once (each change saved), and
// "Add/Modify Route " asks for one route.
#pragma once

#include "core/MessageDlg.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TCircuitsStateManager;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
}  // namespace VelmGrid

struct TIPRouteRecord {
  bool Editable = false;
  std::uint32_t Prefix = 0;
  std::uint32_t NML = 0;
  bool IsDynamic = false;
  int State = 0;
  std::uint16_t Metric = 0;
  std::uint32_t Next_Hop = 0;
  QString IfName;
  std::uint32_t Source = 0;
  std::uint16_t TTL = 0;
  std::uint16_t Rank = 0;
};

// The question asked before a default route with a metric from 1 to 5 is sent.
extern const char* const kDefaultRouteQuestion;

class TfrmRouteEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmRouteEdit(QWidget* parent = nullptr);

  VelmGrid::TCustomVelmIPAddress* edNetPrefix = nullptr;
  VelmGrid::TCustomVelmIPMask* edNetMask = nullptr;
  QLineEdit* edMetric = nullptr;
  VelmGrid::TCustomVelmIPAddress* edNextHopIP = nullptr;
  QComboBox* cbInterfaces = nullptr;
  QLabel* lbMetric = nullptr;
  QLabel* lbInterface = nullptr;
  QLabel* lbWarning = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* BitBtn2 = nullptr;

  std::uint16_t AMetric() const { return FMetric; }
  void edMetricChange();
  // Checks the metric; closes with OK when it is in range.
  void btOKClick();

private:
  std::uint16_t FMetric = 0;
};

class TfrmRoutesView : public QWidget {
  Q_OBJECT
public:
  explicit TfrmRoutesView(QWidget* parent = nullptr);
  ~TfrmRoutesView() override;

  QPushButton* btHelp = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btPing = nullptr;
  QCheckBox* cbFilterEnabled = nullptr;
  VelmGrid::TCustomVelmIPAddress* edFilterNetPrefix = nullptr;
  VelmGrid::TCustomVelmIPMask* edFilterNetNML = nullptr;
  QTabWidget* pcRoute = nullptr;
  QTableWidget* StaticGrid = nullptr;
  QTableWidget* ConnectedGrid = nullptr;
  QTableWidget* ForwardingGrid = nullptr;
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;
  QMenu* RoutePopup = nullptr;

  // The text of a data cell of the active page's grid (row 1 is the first route).
  QString GetRouteGridColText(int col, int row) const;
  void VelmGetIPRouteList(int origin);
  bool VelmAddIPRoute(std::uint32_t prefix, std::uint32_t nml, bool isDynamic, std::uint16_t metric, std::uint32_t nextHop,
                      const QString& ifName);
  bool VelmDeleteIPRoute(std::uint32_t prefix, std::uint32_t nml, std::uint32_t nextHop, std::uint8_t metric,
                         const QString& ifName);
  QStringList GetIfList() const;
  QString GetIfName(int index) const;
  int GetIfIndex(const QString& name) const;
  bool HasPermissions() const;
  void RefreshGrids();
  void UpdateControls();
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void cbFilterEnabledClick();
  QTableWidget* RouteGrid() const { return FRouteGrid; }
  const std::vector<TIPRouteRecord>& RouteList() const { return FRouteList; }
  std::uint32_t CurNetPrefix() const { return FCurNetPrefix; }
  std::uint32_t CurNetNML() const { return FCurNetNML; }

protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void SetPermissions();
  void AdjustLastColumn();
  void ShowRows();
  int CurrentRouteRow() const;  // 1 based; 0 when no route row is current
  bool AskDefaultRoute(std::uint32_t prefix, int nml, int metric) const;
  int Run(TfrmRouteEdit* dlg);

  std::vector<TIPRouteRecord> FRouteList;
  QTableWidget* FRouteGrid = nullptr;
  int FCurRouteOrigin = 0;
  std::uint32_t FCurNetPrefix = 0;
  std::uint32_t FCurNetNML = 0;
  QString FOriginalCaption;
  TCircuitsStateManager* FCircuitStatesMngr = nullptr;
  bool FIgnoreTimerMessage = false;
};
