// The dialogs of the policy nodes that have properties of their own: service, host group,
// network (or subnet) and host (or IP range). OK checks the name as the node's new name (and an
// IP range's order) and keeps the dialog open with the rule's message when it fails.
#pragma once

#include "core/MessageDlg.h"
#include "forms/security/SPMNodes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace VelmGrid {
class TIPAddressEdit;
class TVelmSpinEdit;
}  // namespace VelmGrid

namespace SPM {

class TSPMDialog : public TVelmDialog {
  Q_OBJECT
public:
  explicit TSPMDialog(QWidget* parent = nullptr);
  TSPMNode* SPMNode() const { return FSPMNode; }
  void SetSPMNode(TSPMNode* n) { FSPMNode = n; }
  void SetEditAllowed(bool v) { FEditAllowed = v; }
  bool EditAllowed() const { return FEditAllowed; }

  void Prepare() { InternalPrepare(); }
  void ReadNodeRec() { InternalReadNodeRec(); }
  void WriteNodeRec() { InternalWriteNodeRec(); }
  QString NodeName() const { return InternalGetNodeName(); }
  // Raises TSPMException when the entries cannot be taken.
  virtual void Validate();
  void accept() override;

  QLineEdit* edName = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  virtual QString InternalGetNodeName() const;
  virtual void InternalPrepare() {}
  virtual void InternalReadNodeRec() {}
  virtual void InternalWriteNodeRec() {}
  // The name row and the bottom buttons around the dialog's own rows.
  QVBoxLayout* FClient = nullptr;

private:
  TSPMNode* FSPMNode = nullptr;
  bool FEditAllowed = true;
};

// Service and host group: the name only.
class TdlgSPMNamed : public TSPMDialog {
  Q_OBJECT
public:
  TdlgSPMNamed(const QString& caption, TSPMNodeId kind, QWidget* parent = nullptr);

protected:
  void InternalReadNodeRec() override;
  void InternalWriteNodeRec() override;

private:
  QString FCaption;
  TSPMNodeId FKind;
};

class TdlgSPMNetwork : public TSPMDialog {
  Q_OBJECT
public:
  explicit TdlgSPMNetwork(QWidget* parent = nullptr);
  bool IsSubnet() const { return FIsSubnet; }
  VelmGrid::TIPAddressEdit* edIP = nullptr;
  VelmGrid::TVelmSpinEdit* edMask = nullptr;

protected:
  void InternalReadNodeRec() override;
  void InternalWriteNodeRec() override;

private:
  bool FIsSubnet = false;
};

class TdlgSPMHost : public TSPMDialog {
  Q_OBJECT
public:
  explicit TdlgSPMHost(QWidget* parent = nullptr);
  void Validate() override;
  VelmGrid::TIPAddressEdit* edIP = nullptr;
  VelmGrid::TIPAddressEdit* edHighIP = nullptr;
  QCheckBox* cbRange = nullptr;
  QWidget* pnHighIP = nullptr;

protected:
  void InternalReadNodeRec() override;
  void InternalWriteNodeRec() override;

private:
  void UpdateRange();
};

// The dialog of the node's kind (null for kinds without one of these dialogs).
TSPMDialog* CreateSPMDialog(TSPMNode* node, QWidget* owner);
// Shows the node's dialog modally; on OK the node takes the entries. The modal result.
int SPMDialogShowModal(TSPMNode* node, QWidget* owner, bool editAllowed);

}  // namespace SPM
