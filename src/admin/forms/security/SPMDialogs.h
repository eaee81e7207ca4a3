// The dialogs of the policy nodes that have properties of their own: service, host group,
// network (or subnet) and host (or IP range). OK checks the name as the node's new name (and an
// IP range's order) and keeps the dialog open with the rule's message when it fails.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MessageDlg.h"
#include "forms/security/SPMNodes.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableWidget;
class QTreeWidget;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace VelmGrid {
class TIPAddressEdit;
class TVedavoGrid;
class TVelmSpinEdit;
}  // namespace VelmGrid

namespace SWR {
struct IfIpInfo;
}

namespace SPM {

class TSPMGarden;
class TSPMSelectIPAddressMediator;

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

class TdlgSPMService : public TdlgSPMNamed {
  Q_OBJECT
public:
  explicit TdlgSPMService(QWidget* parent = nullptr);
};

class TdlgSPMHostGroup : public TdlgSPMNamed {
  Q_OBJECT
public:
  explicit TdlgSPMHostGroup(QWidget* parent = nullptr);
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

enum class TSPMSelectId : std::uint8_t { spmsiNil = 0, spmsiEntity = 1, spmsiService = 2 };
QString SPMSelectCaption(TSPMSelectId id);

// Picks an address object or a service from a read-only copy of part of the policy; OK only on a
// node of the kind asked for.
class TdlgSPMSelect : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSPMSelect(QWidget* parent = nullptr);
  TSPMSelectId SPMSelectId() const { return FSPMSelectId; }
  // Set once.
  void SetSPMSelectId(TSPMSelectId id);
  QTreeWidget* SPMTreeView() const { return FTree; }
  bool Preview() const;
  void SetPreview(bool v);
  // The roots of that kind from the garden's trees; with an access, only nodes without one or of it.
  void CopyFrom(const TSPMGarden& garden, TRootSPMNodeKind root, TSPMAccess access);
  bool SelectPath(const QString& path);
  // The selected node's path, empty without one.
  QString SelectedPath() const;
  void UpdateCommands();

  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* aPreview = nullptr;

protected:
  virtual bool InternalAcceptNode(TSPMNodeId kind) const;

private:
  void ShowTexts();
  QTreeWidget* FTree = nullptr;
  TSPMSelectId FSPMSelectId = TSPMSelectId::spmsiNil;
};

class TdlgSPMSelectEntity : public TdlgSPMSelect {
  Q_OBJECT
public:
  using TdlgSPMSelect::TdlgSPMSelect;
};

class TdlgSPMSelectService : public TdlgSPMSelect {
  Q_OBJECT
public:
  using TdlgSPMSelect::TdlgSPMSelect;
};

// The IP addresses of one interface of the system.
class TdlgSPMSelectIPAddress : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSPMSelectIPAddress(QWidget* parent = nullptr);
  ~TdlgSPMSelectIPAddress() override;
  const QString& IfName() const { return FIfName; }
  // A different name reads that interface's addresses (none for the empty name).
  void SetIfName(const QString& name);
  // The current row's address, 0 without one.
  std::uint32_t IP() const;
  int AddressCount() const;

  // The address of a position in the list ("Primary", "Secondary", "Tertiary", then numbers).
  static QString AddressName(int index);
  std::uint32_t AddressAt(int index) const;

  VelmGrid::TVedavoGrid* VedavoGrid = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void FreeInfo();
  QString FIfName;
  std::unique_ptr<SWR::IfIpInfo> FIfIpInfo;
  std::unique_ptr<TSPMSelectIPAddressMediator> FMediator;  // created before the grid
};

// The dialog of the node's kind (null for kinds without one of these dialogs).
TSPMDialog* CreateSPMDialog(TSPMNode* node, QWidget* owner);
// Shows the node's dialog modally; on OK the node takes the entries. The modal result.
int SPMDialogShowModal(TSPMNode* node, QWidget* owner, bool editAllowed);

}  // namespace SPM
