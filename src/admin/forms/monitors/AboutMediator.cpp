/*
 * Serves a tree of hardware nodes to a grid, which pulls its rows and cell texts through the
 * overridden callbacks. The constructor builds the tree once and FRoot owns it from then on. Rows
 * carry bare pointers to the nodes, which NodeOf turns back, so the mediator must outlive the
 * grid's use of them. The root itself gets no row: its children are the top rows, and deeper ones
 * come from GetNodeChild through FillRow. SetupGrid has to tag the columns, since text and drawing
 * are chosen by tag.
 */
#include "AboutMediator.h"

#include "common/DrawTools.h"
#include "core/VelmConnection.h"
#include "grid/VedavoGrid.h"

#include <QFontMetrics>
#include <QPainter>

TAboutHardwareMediator::TAboutHardwareMediator()
    : TAboutHardwareMediator(TVelmHardwareInfo::GetBoardList(), ReadModulesInfo(), GetSystemType(), GetSystemMode()) {}

TAboutHardwareMediator::TAboutHardwareMediator(const std::vector<TBoardInfo>& boards,
                                               const std::vector<TModuleInfo>& modules, int systemType, int systemMode)
    : FRoot(BuildAboutHardwareTree(boards, modules, systemType, systemMode)) {}

void TAboutHardwareMediator::SetupGrid(VelmGrid::TVedavoGrid* grid) {
  grid->SetColumnsCount(2);
  const char* const captions[] = {"Name", "Value"};
  for (int i = 0; i < 2; ++i) {
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(i);
    // The index doubles as the tag: 0 is tagName and 1 is tagValue.
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(i == 0 ? 200 : 160);
    if (i == 0) c->SetShowTree(true);
  }
  grid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  // Property names line up six indents in: a small indent keeps them near their group's name.
  grid->TreeSettings()->SetDefaultIndent(10);
}

void TAboutHardwareMediator::FillRow(VelmGrid::TVedavoGrid* grid, TNodeData* node,
                                     VelmGrid::TVedavoGridRowInfo& info) const {
  const int indent = grid->TreeSettings()->DefaultIndent();
  info.Data = node;
  info.Expanded = true;
  if (node->NodeType == TNodeData::ntProperty) {
    info.HasChildren = VelmGrid::THasChildren::chNo;
    // Property names line up whatever their depth (the parent's level counts from the root's 0).
    info.Indent = indent * (6 - (node->Level - 1));
  } else {
    info.HasChildren = VelmGrid::THasChildren::chYes;
    info.Indent = indent;
  }
}

int TAboutHardwareMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return int(FRoot->Children.size()); }

void TAboutHardwareMediator::GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  // An index out of range leaves info as the grid passed it.
  if (childIndex < 0 || childIndex >= int(FRoot->Children.size())) return;
  TNodeData* node = FRoot->Children[std::size_t(childIndex)].get();
  info.Data = node;
  info.HasChildren = VelmGrid::THasChildren::chYes;
  info.Expanded = true;
  info.Indent = grid->TreeSettings()->DefaultIndent();
}

int TAboutHardwareMediator::GetNodeChildrenCount(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node) {
  const TNodeData* n = NodeOf(node);
  return n ? int(n->Children.size()) : 0;
}

void TAboutHardwareMediator::GetNodeChild(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node, int childIndex,
                                          VelmGrid::TVedavoGridRowInfo& info) {
  const TNodeData* n = NodeOf(node);
  if (!n || childIndex < 0 || childIndex >= int(n->Children.size())) return;
  FillRow(grid, n->Children[std::size_t(childIndex)].get(), info);
}

QVariant TAboutHardwareMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                              VelmGrid::TGetCellValuePurpose) {
  const TNodeData* n = NodeOf(row);
  if (!n) return QString();
  return colTag == tagName ? n->Name : n->Value;
}

void TAboutHardwareMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData,
                                                       VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                                       VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) {
  // A selected cell looks like any other.
  if (state & VelmGrid::pvsSelected) {
    font.Color = VelmGrid::clWindowText;
    brush.Color = grid->Color();
  }
}

void TAboutHardwareMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                                VelmGrid::TVedavoGridCellDrawState, QRect& rect) {
  const TNodeData* n = NodeOf(row);
  QPainter* canvas = grid ? grid->Canvas() : nullptr;
  // Only a node with children and no value of its own gets the line, so it never crosses a value's
  // text.
  if (!n || !canvas || n->Children.empty() || !n->Value.isEmpty()) return;
  // A group row (a board, a disk, a module) is underlined by a rule through the middle of its
  // cells: after its name in the first column, across the others.
  int left, right;
  if (colTag == tagName) {
    // With left 0, right 199 and a name 50 wide the line runs from 70 to 201. The 2 pixels beyond
    // the edge, here and at the next column's left, let the pieces meet across the column border.
    left = rect.left() + QFontMetrics(canvas->font()).horizontalAdvance(n->Name) + 20;
    right = rect.right() + 2;
  } else {
    left = rect.left() - 2;
    right = rect.right() - 20;
  }
  // A name that nearly fills its column leaves no room; without this test the line would run
  // backwards over the text.
  if (right <= left) return;
  const int y = rect.top() + rect.height() / 2;
  canvas->save();
  canvas->setPen(ShadeColor(QColor::fromRgb(grid->Color()), 15));
  canvas->drawLine(left, y, right, y);
  canvas->restore();
}
