// The About window's hardware tree: boards, their disks and their telephony modules with their
// properties, as the rows of a tree grid (columns "Name" and "Value").
#pragma once

#include "VelmDetailsReport.h"
#include "grid/VedavoGridMediator.h"

#include <memory>
#include <vector>

class TAboutHardwareMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum TColumnTag { tagName = 0, tagValue = 1 };

  // Reads the telephony modules and the boards of the program's cache and builds the tree; a
  // library error passes to the caller.
  TAboutHardwareMediator();
  // The tree of these boards and modules (for the given system type and mode).
  TAboutHardwareMediator(const std::vector<TBoardInfo>& boards, const std::vector<TModuleInfo>& modules,
                         int systemType, int systemMode);

  const TNodeData& Root() const { return *FRoot; }
  static const TNodeData* NodeOf(VelmGrid::TRowData row) { return static_cast<const TNodeData*>(row); }
  // Sets up the grid's two columns and its tree look for this mediator.
  static void SetupGrid(VelmGrid::TVedavoGrid* grid);

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  int GetNodeChildrenCount(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node) override;
  void GetNodeChild(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node, int childIndex,
                    VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

private:
  void FillRow(VelmGrid::TVedavoGrid* grid, TNodeData* node, VelmGrid::TVedavoGridRowInfo& info) const;
  std::unique_ptr<TNodeData> FRoot;
};
