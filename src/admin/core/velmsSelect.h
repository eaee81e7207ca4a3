// Choosing the node (the master or one expansion unit) of a new voice group, and the tree that
// filters PSTN windows by node. Node -1 is the master itself.
#pragma once

#include "common/ErrorProneObject.h"
#include "core/MessageDlg.h"

#include <QIcon>
#include <QWidget>

#include <array>

#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// What the tree needs of a PSTN window's adapter: the number of expansion units, the node
// filter, a load notice and the error level of a node's configuration.
class TPSTNNodeAdapter {
public:
  // Tells the tree showing it that it is gone (a window that fails while it is being built frees
  // its adapter before the tree).
  virtual ~TPSTNNodeAdapter() {
    if (OnGone) OnGone();
  }
  virtual int NodeCount() const = 0;
  virtual TErrorLevel NodeErrorLevel(int nodeId) const = 0;
  int FilterId = -1;
  bool Filtered = false;
  // Called by the adapter whenever it has loaded its configurations.
  std::function<void()> OnLoad;
  std::function<void()> OnGone;
};

// "Select Velm": the master and every live expansion unit.
class TvelmsSelectNode : public TVelmDialog {
  Q_OBJECT
public:
  explicit TvelmsSelectNode(QWidget* owner = nullptr);
  QComboBox* cbVelmSlaves = nullptr;
  // Fills the list (statuses refreshed first) and selects the master.
  void LoadNodes();
  // -1 for the master, else the chosen slave's id.
  int SelectedNode() const;

protected:
  void showEvent(QShowEvent* e) override;
};

// The node for a new voice group: true and -1 at once without expansion units; otherwise asks
// and answers whether the choice was confirmed.
bool SelectVelmSlaveNode(QWidget* owner, int& slaveId);

class TframeTVVelmSlaves : public QWidget {
  Q_OBJECT
public:
  explicit TframeTVVelmSlaves(QWidget* parent = nullptr);
  ~TframeTVVelmSlaves() override;

  TPSTNNodeAdapter* PSTNAdapter() const { return FPSTNAdapter; }
  void SetPSTNAdapter(TPSTNNodeAdapter* adapter);
  void RefreshTree();
  // After the filter changed: the node id (the adapter's filter id).
  std::function<void(QWidget* sender, int nodeId)> OnPSTNFilter;
  std::function<void(QWidget* sender)> OnBeforePSTNFilter;

  QTreeWidget* tvVelmSlaves = nullptr;
  // The picture of an item, asked each time it is drawn: 0 the root, 1 a node, 2 a node whose
  // configuration has an error.
  int ImageIndex(const QTreeWidgetItem* item) const;
  QIcon Image(int index) const;

private:
  void SelectionChanged();
  std::array<QIcon, 3> FImages;

  TPSTNNodeAdapter* FPSTNAdapter = nullptr;
  bool FLoading = false;
};
