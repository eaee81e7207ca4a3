// The protocol dialog (the IP protocol by name or number, for TCP and UDP the defined firewall
// services it covers, for ICMP the packet type and code, the rate limit and its burst) and its two
// helpers: picking one firewall service, and editing the firewall services of one protocol.
#pragma once

#include <memory>

#include "forms/security/SPMDialogs.h"
#include "forms/security/SPMProtocols.h"

class QAction;
class QComboBox;
namespace VelmGrid {
class TVedavoGrid;
}

namespace SPM {

class TSPMLinksMediator;
class TSPMFwServicesMediator;

// An entry of the protocol dialog that cannot be taken.
class EFwRuleEditorException : public EVelmUserError {
public:
  using EVelmUserError::EVelmUserError;
};

class TdlgSPMProtocol : public TSPMDialog {
  Q_OBJECT
public:
  explicit TdlgSPMProtocol(QWidget* parent = nullptr);
  ~TdlgSPMProtocol() override;
  TFwServiceLinkCollection& Ports() { return *FPorts; }
  bool PortsAreRelevant() const;
  bool ServicePortsVisible() const;
  // The protocol of the number field (0 when it is not a number).
  int ProtocolNumber() const;
  // Raises EFwRuleEditorException with the first entry that cannot be taken.
  void ValidateData();
  void accept() override;
  void UpdateControls();
  // The ports commands.
  void PortNew();
  void PortDelete();
  void PortsClear();
  void EditServices();
  // The row of the current link (-1: none).
  int SelectedPortRow() const;

  QComboBox* cbProtocol = nullptr;
  QLineEdit* edProtocolNum = nullptr;
  QPushButton* btServices = nullptr;
  QWidget* DestIPDivider = nullptr;
  VelmGrid::TVedavoGrid* gPorts = nullptr;
  QPushButton* btNew = nullptr;
  QPushButton* btModify = nullptr;
  QPushButton* btDelete = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QComboBox* cbDestService = nullptr;
  QLineEdit* edDestPortLow = nullptr;
  QLineEdit* edDestPortHigh = nullptr;
  QWidget* pnICMP = nullptr;
  QLabel* ICMPPacketTypeLabel = nullptr;
  QLabel* ICMPPacketCodeLabel = nullptr;
  QComboBox* cbICMPPacketType = nullptr;
  QLineEdit* edICMPTypeNum = nullptr;
  QComboBox* cbICMPPacketCode = nullptr;
  QLineEdit* edICMPCodeNum = nullptr;
  QLineEdit* edRateLimit = nullptr;
  QLineEdit* edRateBurst = nullptr;

protected:
  void InternalReadNodeRec() override;
  void InternalWriteNodeRec() override;

private:
  void FillProtocols();
  void FillServiceCombo();
  void FillICMP();
  void PortsUpdate();
  void ProtocolNumberTyped();
  void WriteNumbers();
  std::unique_ptr<TFwServiceLinkCollection> FPorts;
  std::unique_ptr<TSPMLinksMediator> FPortsMediator;
  bool FUpdating = false;
};

// One firewall service for a protocol.
class TdlgSPMSelectFwService : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSPMSelectFwService(QWidget* parent = nullptr);
  ~TdlgSPMSelectFwService() override;
  int Protocol() const { return FProtocol; }
  void SetProtocol(int protocol);
  // The chosen service (null: none).
  TFwServiceItem* Port() const { return FPort; }
  void SetPort(TFwServiceItem* service);
  // The result: the one chosen service.
  TFwServiceLinkCollection& Ports() { return *FPorts; }
  int RowCount() const;
  void accept() override;

  VelmGrid::TVedavoGrid* VedavoGrid = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void UpdateRows();
  void RowChosen();
  int FProtocol = -1;
  std::unique_ptr<TFwServiceLinkCollection> FServices;
  TFwServiceItem* FPort = nullptr;
  std::unique_ptr<TFwServiceLinkCollection> FPorts;
  std::unique_ptr<TSPMLinksMediator> FMediator;
  bool FUpdating = false;
};

// The firewall services of one protocol, edited as a copy of the window's.
class TdlgSPMFwServices : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSPMFwServices(QWidget* parent = nullptr);
  ~TdlgSPMFwServices() override;
  int Protocol() const { return FProtocol; }
  void SetProtocol(int protocol);
  TFwServiceCollection& FwServices() { return *FFwServices; }
  void SetEditAllowed(bool v);
  bool EditAllowed() const { return FEditAllowed; }
  void New();
  void Delete();
  void UpdateCommands();
  // The visible service of a row.
  TFwServiceItem* RowService(int row) const;
  // A cell's new text: a name is taken, ports only when they parse (no message otherwise).
  void CellEdited(int row, int column, const QString& text);

  VelmGrid::TVedavoGrid* VedavoGrid = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* aNew = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;

private:
  void UpdateRows();
  int FProtocol = -1;
  std::unique_ptr<TFwServiceCollection> FFwServices;
  std::unique_ptr<TSPMFwServicesMediator> FMediator;
  bool FEditAllowed = true;
};

}  // namespace SPM
