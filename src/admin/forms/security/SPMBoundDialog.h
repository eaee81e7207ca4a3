// The connection dialog: a connection's name, its two ends and service as paths (checked as they
// are typed: the kind of node, its side and, for an end, the access it had when the dialog opened),
// the action, and the address translation that the ends' access makes it perform.
#pragma once

#include <array>

#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDialogs.h"

class QComboBox;
class QVBoxLayout;

namespace VelmGrid {
class TVelmDivider;
}

namespace SPM {

using VelmGrid::TVelmDivider;

class TdlgSPMBound : public TSPMDialog {
  Q_OBJECT
public:
  explicit TdlgSPMBound(QWidget* parent = nullptr);
  void Validate() override;
  void UpdateCommands();

  bool ServiceVisible() const;
  bool MappingVisible() const;
  bool MasqueradeVisible() const;
  bool UsePortsVisible() const;
  bool AddressesVisible() const;
  bool PortsVisible() const;
  bool SingleAddressVisible() const;
  // Whether the field's label shows it valid (normal, not italic).
  static bool LabelValid(const QLabel* label);

  // "...": a node chosen in the select dialog into the end's or the service's field.
  void TrySelect(TSPMBoundPoint point);  // spmbpNil: the service
  // ">": the node opened in its own dialog; its path (a rename may change it) back into the field.
  void TryOpen(TSPMBoundPoint point);
  // "..." of the addresses: an address of the system's WAN interface into the low address.
  void TrySelectIPAddress();

  QCheckBox* chkEnabled = nullptr;
  QLineEdit* edSourceEntity = nullptr;
  QLineEdit* edDestinationEntity = nullptr;
  QLineEdit* edService = nullptr;
  QLabel* lbSourceEntity = nullptr;
  QLabel* lbDestinationEntity = nullptr;
  QLabel* lbService = nullptr;
  QPushButton* btnSelectSourceEntity = nullptr;
  QPushButton* btnOpenSourceEntity = nullptr;
  QPushButton* btnSelectDestinationEntity = nullptr;
  QPushButton* btnOpenDestinationEntity = nullptr;
  QPushButton* btnSelectService = nullptr;
  QPushButton* btnOpenService = nullptr;
  QCheckBox* chkMasquerade = nullptr;
  QLabel* LowIPLabel = nullptr;
  QLabel* HighIPLabel = nullptr;
  VelmGrid::TIPAddressEdit* edLowIP = nullptr;
  VelmGrid::TIPAddressEdit* edHighIP = nullptr;
  QPushButton* btnSelectIPAddress = nullptr;
  QCheckBox* chkUsePorts = nullptr;
  QLabel* LowPortLabel = nullptr;
  QLabel* HighPortLabel = nullptr;
  QLineEdit* edLowPort = nullptr;
  QLineEdit* edHighPort = nullptr;
  VelmGrid::TIPAddressEdit* edLANAddress = nullptr;
  QComboBox* cbAction = nullptr;

  TVelmDivider* VelmDivider_Source = nullptr;
  TVelmDivider* VelmDivider_Destination = nullptr;
  TVelmDivider* VelmDivider_Service = nullptr;
  TVelmDivider* VelmDivider_Mapping = nullptr;
  TVelmDivider* VelmDivider_LANAddress = nullptr;
  TVelmDivider* VelmDivider_Action = nullptr;
  QWidget* Panel_Masquerade = nullptr;
  QWidget* Panel_Adresses = nullptr;
  QWidget* Panel_UsePorts = nullptr;
  QWidget* Panel_Ports = nullptr;

protected:
  void InternalReadNodeRec() override;
  void InternalWriteNodeRec() override;

private:
  TSPMNode* FieldNode(TSPMBoundPoint point) const;
  bool FieldNodeExists(TSPMBoundPoint point) const;
  QLineEdit* Field(TSPMBoundPoint point) const;
  void SetSingleAddressVisible(bool v);
  void Relayout();

  TBoundData* FBoundData = nullptr;
  std::array<TSPMAccess, 3> FOriginalSPMAccess{};
  bool FInbound_With_Not_OneLANHost = false;
  bool FPrivate_To_Private = false;
  bool FUpdating = false;
};

}  // namespace SPM
