/*
 * Computes where grid cells lie in pixels, one axis at a time, from each cell's extent plus the
 * line width. CalcFixedAxis must run first, as CalcAxis continues from its FixedBoundary to find
 * the visible cells. Hit testing, scrolling limits and screen rectangles then read these
 * boundaries and do not recompute them.
 */
#include "GridLayout.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>

namespace VelmGrid {

namespace {
// Zero means no override is set.
std::atomic<int> g_ppi{0};
}

// An override wins, then the primary screen's logical density; 96 serves when there is no screen
// or it reports nothing usable.
int GridPixelsPerInch::Get() {
  int v = g_ppi.load();
  if (v > 0) return v;
  if (auto* s = QGuiApplication::primaryScreen()) {
    int d = qRound(s->logicalDotsPerInch());
    if (d > 0) return d;
  }
  return 96;
}

void GridPixelsPerInch::Set(int ppi) { g_ppi.store(ppi > 0 ? ppi : 0); }

// Multiplies in 64 bits and rounds halves away from zero: 7 * 120 / 96 is 8.75 and gives 9, and -7
// gives -9. A zero divisor returns -1.
int GridPixelsPerInch::MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -c) / 2;
  long long r = (p >= 0) == (c > 0) ? (p + (p >= 0 ? half : -half)) / c : (p + (p >= 0 ? half : -half)) / c;
  return static_cast<int>(r);
}

void CalcFixedAxis(TGridAxisDrawInfo& a) {
  a.FixedBoundary = 0;
  for (int i = 0; i < a.FixedCellCount; ++i) a.FixedBoundary += a.GetExtent(i) + a.EffectiveLineWidth;
}

void CalcAxis(TGridAxisDrawInfo& a) {
  a.GridBoundary = a.FullVisBoundary = a.FixedBoundary;
  a.LastFullVisibleCell = a.FirstGridCell;
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    a.GridBoundary += a.GetExtent(i) + a.EffectiveLineWidth;
    // The line after the last cell may fall outside the client area. With extent 100 and line
    // width 1, cells of 50 and 49 end at 101 and both count as fully visible; a second cell of 50
    // would end at 102 and be cut.
    if (a.GridBoundary > a.GridExtent + a.EffectiveLineWidth) {
      a.GridBoundary = a.GridExtent;
      break;
    }
    a.LastFullVisibleCell = i;
    a.FullVisBoundary = a.GridBoundary;
  }
}

// Scanning starts at FirstGridCell beyond the fixed part, so cells scrolled out of view are not
// returned; a point past the last cell gives -1.
int CalcCoordFromPointAxis(const TGridAxisDrawInfo& a, int n) {
  int start, stop, line;
  if (n < a.FixedBoundary) {
    start = 0;
    stop = a.FixedCellCount;
    line = 0;
  } else {
    start = a.FirstGridCell;
    stop = a.GridCellCount;
    line = a.FixedBoundary;
  }
  for (int i = start; i < stop; ++i) {
    line += a.GetExtent(i) + a.EffectiveLineWidth;
    if (n < line) return i;
    if (line > a.GridExtent + a.EffectiveLineWidth && start != 0) break;
  }
  return -1;
}

// Walks back from s to find the lowest first cell that still leaves s fully visible. With extent
// 100, line width 1, FixedBoundary 21 and cells of 30, starting at 9 the edge falls to 70, 39 and
// then 8, so the result is 8.
int CalcMaxCellAxis(const TGridAxisDrawInfo& a, int s) {
  if (s < a.FixedCellCount) return s;
  int result = s;
  int line = a.GridExtent + a.EffectiveLineWidth;
  for (int i = s; i >= a.FixedCellCount; --i) {
    int e = a.GetExtent(i);
    if (e <= 0) continue;
    line -= e + a.EffectiveLineWidth;
    if (line < a.FixedBoundary) {
      // When s has no extent and the nearest cell with one does not fit, that cell is returned
      // instead.
      if (result == s && a.GetExtent(s) <= 0) result = i;
      break;
    }
    result = i;
  }
  return result;
}

namespace {

// Start position of a cell on the axis; 0 when it is not shown.
int CellStart(const TGridAxisDrawInfo& a, int index) {
  if (index < a.FixedCellCount) {
    int p = 0;
    for (int i = 0; i < index; ++i) p += a.GetExtent(i) + a.EffectiveLineWidth;
    return p > a.GridExtent ? 0 : p;
  }
  if (index < a.FirstGridCell) return 0;
  int p = a.FixedBoundary;
  for (int i = a.FirstGridCell; i < index; ++i) {
    p += a.GetExtent(i) + a.EffectiveLineWidth;
    if (p > a.GridExtent) return 0;
  }
  return p > a.GridExtent ? 0 : p;
}

// Clamps [first, last] of one axis; false when nothing is shown.
bool ClampAxis(const TGridAxisDrawInfo& a, int& first, int& last) {
  if (first >= a.FixedCellCount && first < a.FirstGridCell) {
    if (last < a.FirstGridCell) return false;
    first = a.FirstGridCell;
  }
  // One cell past the last full one is kept if any of it shows: with extent 100, a full boundary
  // of 90 keeps it and 100 drops it.
  if (last > a.LastFullVisibleCell) {
    last = a.LastFullVisibleCell;
    if (last < a.GridCellCount - 1) {
      ++last;
      int start = a.FullVisBoundary;
      if (start >= a.GridExtent) --last;
    }
  }
  return true;
}

void AxisSpan(const TGridAxisDrawInfo& a, int first, int last, bool includeLine, int& lo, int& hi) {
  lo = CellStart(a, first);
  int lastStart = CellStart(a, last);
  // A start of 0 means the last cell is not shown, or is cell 0 itself; the span then covers just
  // the first cell.
  if (lastStart == 0)
    hi = lo + a.GetExtent(first);
  else
    hi = lastStart + a.GetExtent(last);
  if (hi > a.GridExtent) hi = a.GridExtent;
  if (includeLine) hi += a.EffectiveLineWidth;
}

}  // namespace

QRect GridRectToScreenRect(const TGridDrawInfo& info, TGridRect r, bool includeLine) {
  if (r.Left > r.Right || r.Top > r.Bottom) return {};
  // The extra 1 admits the partly visible cell.
  if (r.Left > info.Horz.LastFullVisibleCell + 1 || r.Top > info.Vert.LastFullVisibleCell + 1) return {};
  if (!ClampAxis(info.Horz, r.Left, r.Right) || !ClampAxis(info.Vert, r.Top, r.Bottom)) return {};
  int l, rr, t, b;
  AxisSpan(info.Horz, r.Left, r.Right, includeLine, l, rr);
  AxisSpan(info.Vert, r.Top, r.Bottom, includeLine, t, b);
  if (rr <= l || b <= t) return {};
  // The spans end exclusively but QRect corners are inclusive: 0 to 50 becomes 0 to 49, which is
  // 50 wide.
  return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

TSizingHit CalcSizingAxis(const TGridAxisDrawInfo& a, int pos) {
  TSizingHit h;
  int lw = a.EffectiveLineWidth;
  int back, range;
  // Thin lines get a wider grab zone around them: with line width 1 and a cell edge at 100,
  // positions 97 to 104 hit, and position 99 gives an offset of 1.
  if (lw < 7) {
    back = (7 - lw) / 2;
    range = 7;
  } else {
    back = 0;
    range = lw;
  }
  int line = a.FixedBoundary;
  int i = a.FirstGridCell;
  int last = -1;
  for (; i < a.GridCellCount; ++i) {
    line += a.GetExtent(i);
    if (line > a.GridBoundary) break;
    last = i;
    if (pos >= line - back && pos <= line - back + range) {
      h.Hit = true;
      h.Index = i;
      h.Pos = line;
      h.Ofs = line - pos;
      return h;
    }
    line += lw;
  }
  if (a.GridBoundary == a.GridExtent && pos >= a.GridExtent - back && pos <= a.GridExtent) {
    // The client edge sizes the cell it cuts (the last one when the cells end exactly there).
    h.Hit = true;
    h.Index = i < a.GridCellCount ? i : last;
    h.Pos = a.GridExtent;
    h.Ofs = a.GridExtent - pos;
  }
  return h;
}

}  // namespace VelmGrid
