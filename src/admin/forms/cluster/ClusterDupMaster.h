// "Cluster Master Duplicate Conflict": two systems both claim to be the cluster's master; the
// administrator keeps the current master or switches the master over.
#pragma once

#include "core/MessageDlg.h"
#include "grid/VedavoGridMediator.h"

#include <QString>

#include <array>
#include <memory>

class QPushButton;
namespace VelmGrid {
class TVedavoGrid;
}

class TClustDupMasterMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Rows: node type, name, description.
  std::array<std::array<QString, 3>, 2> Rows;
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return 2; }
  void GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = &Rows[std::size_t(childIndex)];
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const auto* r = static_cast<const std::array<QString, 3>*>(row);
    return colTag >= 0 && colTag < 3 ? (*r)[std::size_t(colTag)] : QString();
  }
};

class TdlgDuplicateClusterMaster : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgDuplicateClusterMaster(QWidget* parent = nullptr);
  ~TdlgDuplicateClusterMaster() override;
  // False when the system could not say (the error was shown).
  bool GetDupInfo();
  // Sends the choice; the dialog closes with OK when the system took it.
  void ChoseMaster(int command);

  VelmGrid::TVedavoGrid* pvgMasterDupConflict = nullptr;
  QPushButton* bAccept = nullptr;
  QPushButton* bSwitchover = nullptr;
  TClustDupMasterMediator* Mediator() const { return FMediator.get(); }

private:
  std::unique_ptr<TClustDupMasterMediator> FMediator;
};
