// Layout arithmetic of the grid base: axis layout, hit testing, largest top-left cell, screen
// rectangles of cell ranges and sizing zones. Plain code without widgets.
#pragma once

#include "GridTypes.h"

#include <functional>

namespace VelmGrid {

struct TGridAxisDrawInfo {
  int EffectiveLineWidth = 0;
  int FixedBoundary = 0;
  int GridBoundary = 0;
  int GridExtent = 0;
  int LastFullVisibleCell = 0;
  int FullVisBoundary = 0;
  int FixedCellCount = 0;
  int FirstGridCell = 0;
  int GridCellCount = 0;
  std::function<int(int)> GetExtent;
};

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};

enum class TGridState : quint8 { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// Fills FixedBoundary from the fixed cells (EffectiveLineWidth, FixedCellCount, GetExtent set).
VELM_ADMINKIT_EXPORT void CalcFixedAxis(TGridAxisDrawInfo& axis);
// Fills the scrolling part: GridBoundary, LastFullVisibleCell, FullVisBoundary.
VELM_ADMINKIT_EXPORT void CalcAxis(TGridAxisDrawInfo& axis);
// Cell at position n on the axis, -1 when none.
VELM_ADMINKIT_EXPORT int CalcCoordFromPointAxis(const TGridAxisDrawInfo& axis, int n);
// Largest first scrolling cell that still shows cell s whole.
VELM_ADMINKIT_EXPORT int CalcMaxCellAxis(const TGridAxisDrawInfo& axis, int s);
// Screen rectangle of a cell range; empty when nothing of it is shown.
VELM_ADMINKIT_EXPORT QRect GridRectToScreenRect(const TGridDrawInfo& info, TGridRect range, bool includeLine);

struct TSizingHit {
  bool Hit = false;
  int Index = -1;
  int Pos = 0;
  int Ofs = 0;
};
// Sizing zone test on one axis at position pos.
VELM_ADMINKIT_EXPORT TSizingHit CalcSizingAxis(const TGridAxisDrawInfo& axis, int pos);

}  // namespace VelmGrid
