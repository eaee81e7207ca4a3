// The administrator rights tree: the fixed sections and rights shown for an administrator
// profile as View and Modify check columns, and the rules by which a click changes the
// profile's access values.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "grid/VedavoGridMediator.h"

class TVelmAdminProfile;
class TVelmAdminProfiles;

enum TRightAbilities { raView = 0, raModify = 1, raBoth = 2 };
enum TGroupState { gsAllChecked = 0, gsAllUnchecked = 1, gsBoth = 2 };

// A row of the tree: a section or one of its rights.
struct TRightsRow {
  explicit TRightsRow(bool section, QString title) : IsSection(section), Title(std::move(title)) {}
  virtual ~TRightsRow() = default;
  const bool IsSection;
  QString Title;
};

struct TTreeLeaf : TRightsRow {
  TTreeLeaf(QString title, int right, TRightAbilities abilities)
      : TRightsRow(false, std::move(title)), Right(right), Abilities(abilities) {}
  bool CanView() const { return Abilities != raModify; }
  bool CanModify() const { return Abilities != raView; }
  // Whether the Modify (true) or View (false) column has a box for this right.
  bool Offers(bool modify) const { return modify ? CanModify() : CanView(); }
  int Right;
  TRightAbilities Abilities;
};

struct TTreeNode : TRightsRow {
  explicit TTreeNode(QString title) : TRightsRow(true, std::move(title)) {}
  std::vector<std::unique_ptr<TTreeLeaf>> Rights;
};

class TAdminRightsMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Columns of the grid, by tag.
  enum : int { colTitle = 0, colView = 1, colModify = 2 };
  // Builds the tree, shows the first profile of the list and installs itself in the grid.
  TAdminRightsMediator(VelmGrid::TVedavoGrid* grid, TVelmAdminProfiles* profiles);
  ~TAdminRightsMediator() override;
  // The three columns of the grid, as the profiles dialog lays them out.
  static void SetupGrid(VelmGrid::TVedavoGrid* grid);

  TVelmAdminProfile* AdminProfile() const { return FAdminProfile; }
  void SetAdminProfile(TVelmAdminProfile* profile);
  bool IsDefaultProfile() const;
  bool RightsCanBeEdited() const;
  // Dest takes Src's value of every right the tree shows; the others keep Dest's.
  void CopyProfile(const TVelmAdminProfile& src, TVelmAdminProfile& dest) const;
  const std::vector<std::unique_ptr<TTreeNode>>& Tree() const { return FTree; }
  TGroupState GetState(const TTreeNode& node, bool modify) const;
  // The question before "view users" is taken away; the answer is a modal result.
  std::function<int(const QString&)> AskWarning;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  int GetNodeChildrenCount(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node) override;
  void GetNodeChild(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node, int childIndex,
                    VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;

private:
  void CreateTree();
  void Subtree(const char* title);
  void X(const char* title, int right, TRightAbilities abilities);
  void SetNewState(bool value, int right, int column, bool group);
  // Whether the shown profile grants the leaf's right to modify (true) or to view (false).
  bool Granted(const TTreeLeaf& leaf, bool modify) const;

  VelmGrid::TVedavoGrid* FGrid;
  TVelmAdminProfile* FAdminProfile = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> FTree;
  TTreeNode* FCurrentNode = nullptr;
  TVelmAdminProfiles* FProfiles;
  bool FIgnoreSetCellValue = false;
};
