// "Interface Information": one interface of the router, re-read once a second in view mode: its
// parameters, traffic counters, IP addresses and PPP settings; counters can be cleared and the
// interface reset. "Configure" (edit mode) puts edit controls over the editable rows, edits the
// address list, and Apply sends each changed item with its own router call, then saves.
#pragma once

#include <QString>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "core/MessageDlg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TCircuitsStateManager;
namespace VelmGrid {
class TVelmStringGrid;
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
class TVelmSpinEdit;
}  // namespace VelmGrid
namespace SWR {
struct IfIpAddress;
struct IfInfo;
struct PPPInfo;
struct IfIpInfo;
struct CoSSettingsForRTP;
}  // namespace SWR

// One address of the list being edited (apart from the IP editors' TIPAddress).
struct TIfIPAddress {
  std::uint32_t addr = 0;
  std::uint8_t nml = 0;
  bool IsDynamic = false;
  bool Editable = true;
  static TIfIPAddress From(const SWR::IfIpAddress& a);
  void CopyToAddrStructure(SWR::IfIpAddress& out) const;
};

// The interface's address list as edited; sent whole (the first is the primary address).
class TRoutingList {
public:
  int Count() const { return int(FItems.size()); }
  TIfIPAddress& Addresses(int i) { return FItems[std::size_t(i)]; }
  const TIfIPAddress& Addresses(int i) const { return FItems[std::size_t(i)]; }
  bool Changed() const { return FChanged; }
  QString IfaceName;
  void FillList(const SWR::IfIpInfo& info);
  int AddAddress(std::uint32_t addr, std::uint8_t nml, bool isDynamic);
  void EditAddress(int i, std::uint32_t addr, std::uint8_t nml, bool isDynamic);
  void DeleteAddress(int i);
  void ExchangeAddresses(int a, int b);
  // SWR_If_IP_Addr_Set with every address in order; library errors pass to the caller.
  void SaveIPRouting();

private:
  std::vector<TIfIPAddress> FItems;
  bool FChanged = false;
};

// "Add/Edit IP Address".
class TdlgAddEditIPAddress : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgAddEditIPAddress(QWidget* parent = nullptr);
  VelmGrid::TCustomVelmIPAddress* ipedAddress = nullptr;
  VelmGrid::TCustomVelmIPMask* ipmedMask = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  void ShowAddress(const TIfIPAddress* a);
  bool AddressWasEdited() const;

private:
  const TIfIPAddress* Fip_addr = nullptr;
};

// The rows of the parameters page, in order.
enum TIfaceFields {
  ifldName, ifldType, ifldPhyType, ifldMAC, ifldLineProtocol, ifldDesc, ifldState, ifldMTU, ifldPowState,
  ifldSpeed, ifldDuplexMode, ifldTxLoad, ifldRxLoad, ifldBridging, ifldCoSEnable, ifldCoSPriority
};

class TdlgInterfaceInfo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString IfaceName READ IfaceName WRITE SetIfaceName)
public:
  explicit TdlgInterfaceInfo(QWidget* parent = nullptr);
  ~TdlgInterfaceInfo() override;

  QTabWidget* pcPages = nullptr;
  QWidget* tshParameters = nullptr;
  QWidget* tshCounters = nullptr;
  QWidget* tshRouting = nullptr;
  QWidget* tshPPP = nullptr;
  VelmGrid::TVelmStringGrid* sgMain = nullptr;
  VelmGrid::TVelmStringGrid* sgCounters = nullptr;
  VelmGrid::TVelmStringGrid* sgRouting = nullptr;
  VelmGrid::TVelmStringGrid* sgPPPParams = nullptr;
  VelmGrid::TVelmStringGrid* sgVJParams = nullptr;
  QGroupBox* rgEthIfAddrMode = nullptr;
  QRadioButton* rbAddrMode[3] = {};
  QCheckBox* cbAutoNegotiation = nullptr;
  QCheckBox* cbDefaultRouter = nullptr;
  QPushButton* btnCloseApply = nullptr;
  QPushButton* btnConfigCancel = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnHelp = nullptr;

  QString IfaceName() const { return FIfaceName; }
  void SetIfaceName(const QString& name);
  bool HasEditRights() const;
  // The rows shown on the parameters page, in order.
  QList<TIfaceFields> ParameterRows() const;
  bool GetAndShowIfInfo();
  void btnResetClick();
  void btnClearClick();
  void CheckButtonStates();

  // ---- edit mode ----
  bool EditMode() const { return FEditMode; }
  void SetEditMode(bool on);
  bool RoutingEditMode() const;
  bool IsEthernet2() const;
  bool IsFieldEditable(TIfaceFields f) const;
  bool IsSomethingChanged(bool checkState) const;
  // Checks and sends what changed, then saves; false when a check or a call stopped it.
  bool ApplyChanges();
  void btnCloseApplyClick();
  void btnConfigCancelClick();
  void aAddAddressExecute();
  void aEditAddressExecute();
  void aDeleteAddressExecute();
  void MoveIPAddress(int delta);
  void EnDisableEditRoutingActions(int row);
  const TRoutingList& Addresses() const { return RoutingList; }
  // Runs the address dialog modally (tests script it); by default the dialog's own modal run.
  std::function<int(TdlgAddEditIPAddress*)> RunAddressDialog;

  QPointer<QLineEdit> edDescription;
  QPointer<VelmGrid::TVelmSpinEdit> seMTU;
  QPointer<QComboBox> cbSpeed;
  QPointer<QComboBox> cbDuplexMode;
  QPointer<QComboBox> cbState;
  QPointer<QComboBox> cbPowerState;
  QPointer<QComboBox> cbBridging;
  QPointer<QComboBox> cbCoSEnabled;
  QPointer<QSpinBox> seCoSPriority;
  QPointer<QSpinBox> seKeepAlive;
  QPointer<VelmGrid::TCustomVelmIPAddress> ipedRemoteIP;
  QPointer<QLineEdit> edPPPUser;
  QPointer<QLineEdit> edPPPPass;
  QPointer<QLineEdit> edPPPConfirmPass;
  QPointer<QComboBox> cbVJCHeader;
  QPointer<QComboBox> cbVJCSlot;
  QPointer<QSpinBox> seVJCMaxSlotID;
  QAction* aAddAddress = nullptr;
  QAction* aEditAddress = nullptr;
  QAction* aDeleteAddress = nullptr;
  QAction* aAddressUp = nullptr;
  QAction* aAddressDown = nullptr;

  // The edit control laid over a row's value cell, or null.
  QWidget* CellEditor(const VelmGrid::TVelmStringGrid* grid, int row) const;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  bool GetIfInfo();
  void ShowIfInfo();
  // The first placement in the frame (once).
  void AdjustFirstPosition();
  QString FieldValue(TIfaceFields f) const;
  bool CanShowPPPInfo() const;
  bool NeedShowPPPInfo() const;
  void ClearSomething(void (*call)(const char*), const QString& question, const QString& after);

  void SetEditControlsValues();
  void PlaceAndShowEditControls();
  void HideEditControls();
  void UpdateAutoNegotiationControls();
  bool ValidateChanges();
  int RowOf(TIfaceFields f) const;
  QString SpeedText() const;  // the current speed item's text
  void ShowAddressRows();
  int RunAddress(TdlgAddEditIPAddress* dlg);
  bool AutoNegotiationNow() const;
  bool PPPEditable(int row) const;
  // The address grid's menu (and its keys): always, or on a switching interface only while
  // static addressing is both chosen and in force.
  bool AddressMenuAvailable() const;
  void UpdateAddressMenu();
  // Edit controls stand over the value cells of the grids (siblings of the grids, so a disabled
  // grid leaves them enabled) and follow the grids when they move or change size.
  void PlaceOver(VelmGrid::TVelmStringGrid* grid, int row, QWidget* w);
  void PlaceCellEditors();
  void DeleteEditControls();
  // The window's height grows to show the parameters grid and the check box below it.
  void GrowToParameters();
  // The address grid: at most the height its rows need, its last column filling the width.
  void AjustModeRTColumn();
  // The grid's height shows its caption row and every row.
  static void FitGridToRows(VelmGrid::TVelmStringGrid* g);

  struct TCellEditor {
    VelmGrid::TVelmStringGrid* grid;
    int row;
    QPointer<QWidget> control;
  };
  std::vector<TCellEditor> FCellEditors;

  bool FEditMode = false;
  TRoutingList RoutingList;
  QString FIfaceName;
  QString FDisplayName;
  bool bInProgress = false;
  bool bConnectionLost = false;  // logged out: closing asks nothing
  bool FPositionWasAjusted = false;
  std::unique_ptr<SWR::IfInfo> IfaceInfo;
  std::unique_ptr<SWR::PPPInfo> PPPInfo_;
  std::unique_ptr<SWR::IfIpInfo> IpInfo;
  std::unique_ptr<SWR::CoSSettingsForRTP> CoSSet;
  TCircuitsStateManager* FCircuitStateMnngr = nullptr;
};
