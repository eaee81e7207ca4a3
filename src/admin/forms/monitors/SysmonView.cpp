/*
 * Shows one monitor's sensors as a chart in a window with a period list, a value grid, appearance
 * settings, printing and copying. Values come from the window's own client into FSensors;
 * SyncChart then hands the chart pointers to that data together with copies of titles, colours and
 * pen settings, and paintEvent draws from those. Because the chart points into FSensors, SyncChart
 * must run, or the chart's Lines be cleared, after the sensor list is rebuilt and before the next
 * paint. The axis limits live in the chart: the window sets them from the period unless the
 * chart's Zoomed or Scrolled flag is up, and the chart reports view changes through callbacks.
 * Timer, logout, reconnect and monitor-change messages arrive through event(), which drives
 * refreshing and retried loads.
 */
#include "SysmonView.h"

#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace {

// One ini section serves all monitors. Sensor keys are built from the title alone, so sensors with
// the same title in two monitors share colour, style and width.
const QString kSysmonUI = QStringLiteral("SysmonUI");

// Signals a failed strict load. ReloadAttempt catches it and turns it into a later retry, so it
// must be thrown only where a retry makes sense.
class TSysMonMonitorReloadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Colours inside the program are 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor SysmonQColor(unsigned rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }
// velmadmin.ini keeps colours as 0x00BBGGRR.
int SysmonToIniColor(unsigned rgb) { return int(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)); }
// Swaps the outer bytes back, so a stored 0x00FF8000 becomes 0x0080FF. Bits above the lower 24 are
// dropped, and a round trip through both functions returns the same colour.
unsigned SysmonFromIniColor(int c) {
  const unsigned v = unsigned(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Maps stored style numbers to Qt pens. Number 8 is drawn as dots like 2, and a number without a
// case of its own becomes a solid line.
Qt::PenStyle SysmonPen(int style) {
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    case 8: return Qt::DotLine;
    default: return Qt::SolidLine;
  }
}

// The system's local time (wall clock held as UTC); the PC's clock when the system gave none.
QDateTime SysmonNow(bool fresh) {
  QDateTime t = Velm_GetLocalTime(fresh);
  // An invalid time would spoil every range computed from it, so there is a fallback.
  if (!t.isValid()) t = QDateTime::currentDateTimeUtc();
  // Relabels the clock without shifting it: 14:00 stays 14:00 but now counts as UTC, so adding
  // seconds never crosses a daylight saving change.
  t.setTimeZone(QTimeZone::utc());
  // Rebuilding from whole seconds drops the milliseconds, which keeps later comparisons between
  // time steps exact.
  return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC);
}

// The long format may end in a zone name. Times here are marked UTC though they hold local clock
// time, so a printed zone would mislead.
QString SysmonLongTime() { return QLocale().timeFormat(QLocale::LongFormat).remove(QStringLiteral(" t")); }

}  // namespace

// ---- TSysMonChart ---------------------------------------------------------------------------

TSysMonChart::TSysMonChart(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and the status line would
  // not follow the pointer.
  setMouseTracking(true);
  setMinimumSize(300, 200);
  Foot = QStringLiteral("Move mouse cursor on to the chart for details.");
  sbLegend = new QScrollBar(Qt::Vertical, this);
  sbLegend->setObjectName(QStringLiteral("sbLegend"));
  sbLegend->setVisible(false);
  // The scroll value only selects the first legend row painted, so a repaint is enough.
  connect(sbLegend, &QScrollBar::valueChanged, this, [this] { update(); });
}

// Counts as zero while the bar is hidden, so a leftover scroll value cannot hide legend entries.
int TSysMonChart::LegendTop() const { return sbLegend->isVisible() ? sbLegend->value() : 0; }

// A row is the font height plus 2 pixels. A plot 208 pixels high with an 18 pixel font holds (208
// - 8) / 20 = 10 rows. The floor of 1 keeps the page step positive.
int TSysMonChart::LegendRows() const {
  const QFontMetrics fm(font());
  return std::max(1, (PlotRect().height() - 8) / (fm.height() + 2));
}

// Must run whenever the set of active lines or the widget's size changes, because both the range
// and the visibility of the bar depend on them. It ends with a repaint, so callers need none of
// their own.
void TSysMonChart::UpdateLegend() {
  int shown = 0;
  for (const Line& l : Lines) shown += l.Active ? 1 : 0;
  const int rows = LegendRows();
  const QRect r = PlotRect();
  sbLegend->setGeometry(width() - sbLegend->sizeHint().width() - 2, r.top(), sbLegend->sizeHint().width(), r.height());
  // With 14 active lines and 10 rows the range is 0 to 4, so the last page is exactly full. Qt
  // pulls the current value into the new range.
  sbLegend->setRange(0, std::max(0, shown - rows));
  sbLegend->setPageStep(rows);
  sbLegend->setVisible(shown > rows);
  update();
}

void TSysMonChart::ScrollLegendTo(int lineIndex) {
  int position = 0;
  bool found = false;
  for (int i = 0; i < int(Lines.size()) && i <= lineIndex; ++i)
    if (Lines[std::size_t(i)].Active) {
      position += found ? 1 : 0;
      found = true;
    }
  // The scroll bar limits the value to its range, so an entry on the last page shows that page
  // rather than blank rows. The range must therefore be current before this call.
  sbLegend->setValue(lineIndex < 0 ? 0 : position);
  update();
}

void TSysMonChart::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  sbLegend->setValue(0);
  UpdateLegend();
}

// The one source of the plot's geometry: painting and mouse handling both use it, so they agree on
// positions. It leaves 60 pixels on the left for value labels, 150 for the legend, and two text
// lines below for time labels and status. A width of 800 gives a plot of 800 - 60 - 150 - 10 = 580
// pixels, and neither side goes below 50.
QRect TSysMonChart::PlotRect() const {
  const QFontMetrics fm(font());
  const int legend = 150;
  return QRect(60, 10, std::max(50, width() - 60 - legend - 10), std::max(50, height() - 10 - 2 * fm.height() - 16));
}

// Turns a pointer position into time and value, then looks for a line close to it. The optional
// onSeries receives the line's index, or -1 when none is near or the pointer is outside the plot.
QString TSysMonChart::StatusAt(const QPoint& p, int* onSeries) const {
  const QRect r = PlotRect();
  if (onSeries) *onSeries = -1;
  bool any = false;
  for (const Line& l : Lines) any = any || l.Active;
  if (!any || !r.contains(p) || !XMin.isValid() || !XMax.isValid() || XMax <= XMin)
    return QStringLiteral("Move mouse cursor on to the chart for details.");
  const qint64 span = XMin.secsTo(XMax);
  // Multiplies before dividing to keep precision in whole seconds. With a span of 3600 seconds and
  // the pointer a quarter of the way across, the result is XMin plus 900 seconds.
  const QDateTime t = XMin.addSecs(span * (p.x() - r.left()) / std::max(1, r.width()));
  // The tiny floor avoids a division by zero when the axis minimum and maximum are equal.
  const double ySpan = std::max(1e-12, YMax - YMin);
  const double v = YMax - (YMax - YMin) * double(p.y() - r.top()) / std::max(1, r.height());
  // A line is under the pointer when its point nearest in time lies within 5 pixels of it.
  int hit = -1;
  // The search stops at the first match, so where lines cross, the one earlier in the list is
  // reported.
  for (int i = 0; i < int(Lines.size()) && hit < 0; ++i) {
    const Line& l = Lines[std::size_t(i)];
    if (!l.Active || !l.Data || l.Data->Points.empty()) continue;
    const auto& pts = l.Data->Points;
    // The binary search needs the points in ascending time order.
    auto it = std::lower_bound(pts.begin(), pts.end(), t, [](const TSysMonPoint& a, const QDateTime& x) { return a.X < x; });
    // Looks at the first point at or after the pointer's time and the one before it. At the start
    // of the list both are the same point, and past the end only the last one remains. Gaps cannot
    // be hit.
    for (auto c : {it, it == pts.begin() ? it : std::prev(it)}) {
      if (c == pts.end() || c->Gap) continue;
      const int px = r.left() + int(double(XMin.secsTo(c->X)) / double(span) * r.width());
      const int py = r.bottom() - int((c->Y - YMin) / ySpan * r.height());
      // The horizontal tolerance grows with the spacing of points: 60 points on 580 pixels allow 5
      // + 9 = 14 pixels, so the stretch between two samples still counts. The vertical tolerance
      // stays at 5.
      if (std::abs(px - p.x()) <= 5 + r.width() / std::max<int>(1, int(pts.size())) && std::abs(py - p.y()) <= 5) hit = i;
    }
  }
  if (onSeries) *onSeries = hit;
  const QString sensor = hit >= 0 ? QStringLiteral("\"%1\"").arg(Lines[std::size_t(hit)].Title) : QStringLiteral("no sensor selected");
  // The value shown is the axis value under the pointer, not the sensor's nearest sample. Passing
  // the three texts in one arg call keeps a percent sign in a sensor title from being taken as a
  // placeholder.
  return QStringLiteral("Sensor: %1; Time = %2; Value = %3")
      .arg(sensor, t.toString(QStringLiteral("MMM dd, ") + SysmonLongTime() + QLatin1Char(' ')), SysMonValueText(v));
}

// Turns a pixel rectangle into new axis limits. The rectangle may be given from any corner and is
// clipped to the plot; anything narrower or lower than 3 pixels is ignored, so a slightly shaky
// click does not zoom.
void TSysMonChart::ZoomTo(const QRect& want) {
  const QRect plot = PlotRect();
  const QRect r = want.normalized().intersected(plot);
  if (r.width() < 3 || r.height() < 3 || !XMin.isValid() || !XMax.isValid() || XMax <= XMin) return;
  const qint64 span = XMin.secsTo(XMax);
  const double ySpan = YMax - YMin;
  const QDateTime x0 = XMin.addSecs(span * (r.left() - plot.left()) / std::max(1, plot.width()));
  const QDateTime x1 = XMin.addSecs(span * (r.right() - plot.left()) / std::max(1, plot.width()));
  // Pixels grow downwards, so the top edge gives the upper limit. On an axis from 0 to 100 and a
  // plot 400 pixels high, edges at 100 and 300 pixels below the top give 75 and 25.
  const double y1 = YMax - ySpan * double(r.top() - plot.top()) / std::max(1, plot.height());
  const double y0 = YMax - ySpan * double(r.bottom() - plot.top()) / std::max(1, plot.height());
  // Times are whole seconds, so on a short span a narrow strip can start and end in the same
  // second. Such a zoom is dropped, since an empty axis could not be drawn.
  if (x1 <= x0 || y1 <= y0) return;
  // The limits are assigned only after all four are computed, because each computation needs the
  // old XMin or YMax.
  XMin = x0;
  XMax = x1;
  YMin = y0;
  YMax = y1;
  // Set before the callback, since the window reads this flag to choose the axis format and to
  // leave the limits alone.
  Zoomed = true;
  if (OnViewChanged) OnViewChanged();
  update();
}

void TSysMonChart::ScrollBy(const QPoint& delta) {
  const QRect plot = PlotRect();
  if (delta.isNull() || !XMin.isValid() || !XMax.isValid() || XMax <= XMin) return;
  // The view moves against the pointer: dragging 58 pixels right on a 580 pixel plot covering 3600
  // seconds shifts both limits 360 seconds back. Moving both by the same amount keeps the span.
  const qint64 dx = -XMin.secsTo(XMax) * delta.x() / std::max(1, plot.width());
  const double dy = (YMax - YMin) * double(delta.y()) / std::max(1, plot.height());
  XMin = XMin.addSecs(dx);
  XMax = XMax.addSecs(dx);
  YMin += dy;
  YMax += dy;
  // While this is set, new data no longer moves the axes back to the current period.
  Scrolled = true;
  if (OnViewChanged) OnViewChanged();
  update();
}

// Only the flags are cleared here; the axis limits return through OnViewChanged, where the window
// computes them again. The flags must drop first, because the window skips that work while either
// is set.
void TSysMonChart::UndoZoom() {
  const bool was = Zoomed || Scrolled;
  Zoomed = Scrolled = false;
  if (was && OnViewChanged) OnViewChanged();
  update();
}

void TSysMonChart::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  FDragStart = FDragLast = p;
  // Clicks more than 4 pixels right of the plot belong to the legend and start neither zoom nor
  // scroll.
  if (p.x() > PlotRect().right() + 4) {
    // A click on the legend hands the keys to its scroll bar.
    if (sbLegend->isVisible()) sbLegend->setFocus();
    return;
  }
  if (e->button() == Qt::LeftButton) {
    FZooming = true;
    setCursor(Qt::PointingHandCursor);
  } else if (e->button() == Qt::RightButton) {
    FScrolling = true;
    // Stays false until the pointer moves, which lets the release tell a click, which opens the
    // pop-up, from a drag.
    FScrolledInDrag = false;
    setCursor(Qt::ClosedHandCursor);
  }
}

void TSysMonChart::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The button state is checked as well as the flag, so a release that never reached this widget
  // does not leave the chart following the pointer.
  if (FScrolling && (e->buttons() & Qt::RightButton) && p != FDragLast) {
    ScrollBy(p - FDragLast);
    FScrolledInDrag = true;
  }
  // Must follow the scroll step, which needs the previous position. It is also the moving corner
  // of the zoom frame that paintEvent draws.
  FDragLast = p;
  int hit = -1;
  Foot = StatusAt(p, &hit);
  FootOnSeries = hit >= 0;
  // The colour is copied rather than the index kept, because Lines may be rebuilt before the next
  // paint.
  FootColor = hit >= 0 ? Lines[std::size_t(hit)].Color : 0;
  update();
}

void TSysMonChart::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  unsetCursor();
  if (e->button() == Qt::LeftButton && FZooming) {
    // Cleared before the zoom or undo below, so that the next paint no longer shows the drag
    // frame. The undo needs more than 3 pixels to the left, and a drag up to the right does
    // nothing.
    FZooming = false;
    // Dragging down to the right zooms; dragging back to the left undoes the zoom.
    if (p.x() > FDragStart.x() && p.y() > FDragStart.y()) ZoomTo(QRect(FDragStart, p));
    else if (p.x() < FDragStart.x() - 3) UndoZoom();
  } else if (e->button() == Qt::RightButton && FScrolling) {
    FScrolling = false;
    if (!FScrolledInDrag && OnPopup) OnPopup(p);
  }
}

// Paints in layers: background, axes with grid, series, legend, status line and last the zoom
// frame, each over the ones before. Series data is read through pointers, so what they point to
// must still exist.
void TSysMonChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRect r = PlotRect();
  p.fillRect(r, SysmonQColor(BackColor));
  const QFontMetrics fm(font());
  const double ySpan = std::max(1e-12, YMax - YMin);
  // Flips the axis: with the bottom at pixel 409, a height of 400 and values from 0 to 100, the
  // value 25 lands on 309.
  auto yOf = [&](double v) { return r.bottom() - int((v - YMin) / ySpan * r.height()); };
  // Without a valid time range xSpan is just a placeholder, and both the time axis and the series
  // are skipped, so xOf is never used then.
  const bool xOk = XMin.isValid() && XMax.isValid() && XMax > XMin;
  const qint64 xSpan = xOk ? XMin.secsTo(XMax) : 1;
  auto xOf = [&](const QDateTime& t) { return r.left() + int(double(XMin.secsTo(t)) / double(xSpan) * r.width()); };

  // Value axis: labels at round values between the axis's minimum and maximum.
  p.setPen(palette().text().color());
  for (const double v : SysMonValueAxisTicks(YMin, YMax)) {
    const int y = yOf(v);
    // Grid lines on the frame itself are left out, but their labels are still drawn.
    if (ShowGrid && y > r.top() && y < r.bottom()) {
      // Saving and restoring brings back the text pen that the label below needs.
      p.save();
      p.setPen(QPen(SysmonQColor(GridColor), GridWidth, SysmonPen(GridStyle)));
      p.drawLine(r.left(), y, r.right(), y);
      p.restore();
    }
    p.drawText(QRect(0, y - fm.height() / 2, r.left() - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               SysMonAxisValueText(v));
  }
  // Time axis: labels by the period's increment (six when automatic), minor ticks between them.
  if (xOk) {
    const std::vector<QDateTime> labels = SysMonTimeLabels(XMin, XMax, AxisFormat.IncrementSeconds, 6);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const int x = xOf(labels[i]);
      if (ShowGrid && x > r.left() && x < r.right()) {
        p.save();
        p.setPen(QPen(SysmonQColor(GridColor), GridWidth, SysmonPen(GridStyle)));
        p.drawLine(x, r.top(), x, r.bottom());
        p.restore();
      }
      // Minor ticks need a following label to divide the distance. With 4 ticks and labels 100
      // pixels apart they stand at 20, 40, 60 and 80; after the last label there are none.
      if (i + 1 < labels.size())
        for (int m = 1; m <= AxisFormat.MinorTicks; ++m) {
          const int mx = x + (xOf(labels[i + 1]) - x) * m / (AxisFormat.MinorTicks + 1);
          p.drawLine(mx, r.bottom(), mx, r.bottom() + 2);
        }
      p.drawLine(x, r.bottom(), x, r.bottom() + 4);
      const QString label = QLocale().toString(labels[i], AxisFormat.Format);
      // The width is needed to centre the label on its tick.
      const int w = fm.horizontalAdvance(label);
      p.drawText(x - w / 2, r.bottom() + fm.ascent() + 6, label);
    }
  }
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (!AxisTitle.isEmpty()) {
    p.save();
    // Titles of four characters or more are turned to run along the axis; shorter ones fit upright
    // in the left margin.
    if (AxisTitle.size() >= 4) {
      p.translate(fm.height() / 2 + 2, r.center().y());
      p.rotate(-90);
      p.drawText(-fm.horizontalAdvance(AxisTitle) / 2, fm.ascent() / 2, AxisTitle);
    } else {
      p.drawText(2, r.top() + fm.ascent(), AxisTitle);
    }
    p.restore();
  }

  // Lines: a segment is drawn only between two points that are not gaps.
  p.save();
  // In a zoomed or scrolled view many points fall outside the plot; clipping keeps them off the
  // labels and the legend.
  p.setClipRect(r);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Bars stand stacked, each active series on those before it.
  std::vector<const TSysMonSeriesData*> barData;
  // Collects the bar series in list order. The drawing loop below counts through the result with
  // barLine, so both must accept the same lines in the same order.
  for (const Line& l : Lines)
    if (l.Active && l.Data && l.Bar) barData.push_back(l.Data);
  const auto bars = SysMonStackedBars(barData);
  std::size_t barLine = 0;
  for (const Line& l : Lines) {
    if (!l.Active || !l.Data || !xOk) continue;
    const QColor c = SysmonQColor(l.Color);
    if (l.Bar) {
      // Advances once per bar series drawn, matching the order in which barData was filled.
      const auto& stack = bars[barLine++];
      // Bars share the plot's width by number of points: 60 points on 580 pixels give 9 pixels
      // each. The floor of 1 keeps crowded bars visible.
      const int w = std::max(1, r.width() / std::max<int>(1, int(l.Data->Points.size())));
      for (std::size_t i = 0; i < l.Data->Points.size(); ++i) {
        const TSysMonPoint& pt = l.Data->Points[i];
        if (!pt.Gap)
          p.fillRect(QRect(QPoint(xOf(pt.X) - w / 2, yOf(stack[i].Top)), QPoint(xOf(pt.X) + w / 2, yOf(stack[i].Base))), c);
      }
      continue;
    }
    p.setPen(QPen(c, l.Width, SysmonPen(l.Style)));
    const TSysMonPoint* prev = nullptr;
    for (const TSysMonPoint& pt : l.Data->Points) {
      // The first value, and the first after a gap, is also drawn as a dot, so a lone value
      // between two gaps still shows.
      if (prev && !prev->Gap && !pt.Gap) p.drawLine(xOf(prev->X), yOf(prev->Y), xOf(pt.X), yOf(pt.Y));
      else if (!pt.Gap && (!prev || prev->Gap)) p.drawPoint(xOf(pt.X), yOf(pt.Y));
      // Gaps are remembered too; that is what breaks the line at the next point.
      prev = &pt;
    }
  }
  p.restore();

  // Legend beside the plot, centred vertically, from its first shown entry on.
  std::vector<const Line*> legend;
  for (const Line& l : Lines)
    if (l.Active) legend.push_back(&l);
  // The inner minimum keeps the count from going negative when the scroll position exceeds the
  // number of entries. With 12 entries, 10 rows and a scroll position of 2, rows is min(10, 12 -
  // 2) = 10, so the loop never reads past the end.
  const int rows = std::min<int>(LegendRows(), int(legend.size()) - std::min<int>(LegendTop(), int(legend.size())));
  // Long titles are cut with dots before the scroll bar, or before the window's edge when the bar
  // is hidden.
  const int textRight = sbLegend->isVisible() ? sbLegend->x() - 2 : width() - 4;
  int y = r.center().y() - rows * (fm.height() + 2) / 2;
  for (int i = LegendTop(); i < LegendTop() + rows; ++i) {
    const Line& l = *legend[std::size_t(i)];
    p.fillRect(QRect(r.right() + 10, y + 3, 30, fm.height() - 6), SysmonQColor(l.Color));
    p.setPen(palette().text().color());
    p.drawText(r.right() + 46, y + fm.ascent(), fm.elidedText(l.Title, Qt::ElideRight, textRight - r.right() - 46));
    y += fm.height() + 2;
  }
  // Status line.
  p.setPen(FootOnSeries ? SysmonQColor(FootColor) : palette().text().color());
  p.drawText(QRect(4, height() - fm.height() - 2, width() - 8, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, Foot);
  // Same direction test as in mouseReleaseEvent, so the frame appears only for a drag that would
  // zoom.
  if (FZooming && FDragLast.x() > FDragStart.x() && FDragLast.y() > FDragStart.y()) {
    p.setPen(QPen(palette().text().color(), 1, Qt::DotLine));
    p.drawRect(QRect(FDragStart, FDragLast));
  }
}

// ---- TfrmSysmonView -------------------------------------------------------------------------

TfrmSysmonView::TfrmSysmonView(const QString& monitorId, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSysmonView"));
  setWindowTitle(QStringLiteral("System Monitor"));
  setMinimumSize(600, 500);
  FSysMonClient.RefreshMonitors();
  // Taken right after the refresh and used together with IndexOf, so index and list belong to the
  // same state.
  const QList<TSysMonMonitor> monitors = FSysMonClient.MonitorList();
  const int index = FSysMonClient.IndexOf(monitorId);
  // For an unknown monitor just the id is kept. The window still opens, with the general title set
  // further down.
  if (index >= 0) FMonitor = monitors[index];
  else FMonitor.Id = monitorId;

  auto* top = new QHBoxLayout;
  lbDescription = new QLabel(this);
  lbDescription->setObjectName(QStringLiteral("lbDescription"));
  cbPeriod = new QComboBox(this);
  cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
  lbResolution = new QLabel(this);
  lbResolution->setObjectName(QStringLiteral("lbResolution"));
  btMore = new QPushButton(QStringLiteral("More"), this);
  btMore->setObjectName(QStringLiteral("btMore"));
  top->addWidget(lbDescription);
  top->addSpacing(8);
  top->addWidget(cbPeriod);
  top->addSpacing(8);
  top->addWidget(lbResolution);
  aResetZoom = new QAction(QStringLiteral("Reset Zoom"), this);
  aResetZoom->setEnabled(false);
  btResetZoom = new QPushButton(QStringLiteral("Reset Zoom"), this);
  btResetZoom->setObjectName(QStringLiteral("btResetZoom"));
  btResetZoom->setEnabled(false);
  // The button copies the action's enabled state, so the rest of the class only has to switch the
  // action.
  connect(aResetZoom, &QAction::changed, btResetZoom, [this] { btResetZoom->setEnabled(aResetZoom->isEnabled()); });
  connect(btResetZoom, &QPushButton::clicked, aResetZoom, &QAction::trigger);
  connect(aResetZoom, &QAction::triggered, this, [this] { ResetZoom(); });
  top->addSpacing(8);
  top->addWidget(btResetZoom);
  top->addStretch(1);
  top->addWidget(btMore);

  ChartMonitor = new TSysMonChart(this);
  ChartMonitor->setObjectName(QStringLiteral("ChartMonitor"));
  // With this policy Qt delivers right-button events to the chart's own mouse handlers, which need
  // them to tell scrolling from opening the pop-up.
  ChartMonitor->setContextMenuPolicy(Qt::PreventContextMenu);
  lbLoading = new QLabel(QStringLiteral("Loading..."), this);
  lbLoading->setAlignment(Qt::AlignCenter);
  lbLoading->setVisible(false);

  PanelStats = new QWidget(this);
  PanelStats->setObjectName(QStringLiteral("PanelStats"));
  auto* stats = new QVBoxLayout(PanelStats);
  stats->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(PanelStats);
  gridCT = new VelmGrid::TVelmStringGrid(stack);
  gridCT->setObjectName(QStringLiteral("gridCT"));
  for (const char* name : {"sensor", "value"}) {
    VelmGrid::TKGridColumn* c = gridCT->Columns()->Add();
    c->SetName(QLatin1String(name));
    c->SetReadOnly(true);
  }
  // One whole row is selected at a time and nothing can be edited; ClearSelectedSensor relies on
  // that single current row.
  gridCT->SetGridOptions((gridCT->GridOptions() | VelmGrid::goRowSelect) &
                         ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
  // Resizing the grid must redistribute the column widths, which eventFilter does.
  gridCT->installEventFilter(this);
  stack->addWidget(gridCT);

  PanelSettings = new QWidget(stack);
  PanelSettings->setObjectName(QStringLiteral("PanelSettings"));
  auto* set = new QHBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral("Monitor settings"), PanelSettings);
  auto swatchLabel = [this](const char* name) {
    auto* l = new QLabel(PanelSettings);
    l->setObjectName(QLatin1String(name));
    l->setFixedSize(20, 14);
    // The colour preview is the label's window background, which Qt paints only when this is on.
    l->setAutoFillBackground(true);
    return l;
  };
  shLineColor = swatchLabel("shLineColor");
  btLineColor = new QPushButton(QStringLiteral("Change"), PanelSettings);
  btLineColor->setObjectName(QStringLiteral("btLineColor"));
  shGridColor = swatchLabel("shGridColor");
  btGridColor = new QPushButton(QStringLiteral("Change"), PanelSettings);
  btGridColor->setObjectName(QStringLiteral("btGridColor"));
  btBackground = new QPushButton(QStringLiteral("Background"), PanelSettings);
  btBackground->setObjectName(QStringLiteral("btBackground"));
  cbLines = new QComboBox(PanelSettings);
  cbLines->setObjectName(QStringLiteral("cbLines"));
  cbLineStyle = new QComboBox(PanelSettings);
  cbLineStyle->setObjectName(QStringLiteral("cbLineStyle"));
  spinWidth = new QSpinBox(PanelSettings);
  spinWidth->setObjectName(QStringLiteral("spinWidth"));
  // The same limits as the clamp in ReadAppearance; change both together.
  spinWidth->setRange(1, 10);
  cbGrid = new QCheckBox(QStringLiteral("Grid"), PanelSettings);
  cbGrid->setObjectName(QStringLiteral("cbGrid"));
  cbGrid->setChecked(true);
  cbGridStyle = new QComboBox(PanelSettings);
  cbGridStyle->setObjectName(QStringLiteral("cbGridStyle"));
  spinGridWidth = new QSpinBox(PanelSettings);
  spinGridWidth->setObjectName(QStringLiteral("spinGridWidth"));
  spinGridWidth->setRange(1, 10);
  // "Monitor settings": the chosen sensor's line on the first row, the grid on the second.
  cbLines->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbLines->setMinimumWidth(140);
  auto* rows = new QGridLayout(group);
  int col = 0;
  for (QWidget* wgt : {static_cast<QWidget*>(cbLines), static_cast<QWidget*>(shLineColor), static_cast<QWidget*>(btLineColor),
                       static_cast<QWidget*>(new QLabel(QStringLiteral("Style:"), group)), static_cast<QWidget*>(cbLineStyle),
                       static_cast<QWidget*>(new QLabel(QStringLiteral("Width:"), group)), static_cast<QWidget*>(spinWidth)})
    rows->addWidget(wgt, 0, col++);
  col = 0;
  for (QWidget* wgt : {static_cast<QWidget*>(cbGrid), static_cast<QWidget*>(shGridColor), static_cast<QWidget*>(btGridColor),
                       static_cast<QWidget*>(new QLabel(QStringLiteral("Style:"), group)), static_cast<QWidget*>(cbGridStyle),
                       static_cast<QWidget*>(new QLabel(QStringLiteral("Width:"), group)), static_cast<QWidget*>(spinGridWidth)})
    rows->addWidget(wgt, 1, col++);
  // After seven widgets col is 7. The empty column 7 takes the spare width and pushes the
  // Background button in column 8 to the right edge.
  rows->setColumnStretch(col, 1);
  rows->addWidget(btBackground, 0, col + 1);
  set->addWidget(group);
  stack->addWidget(PanelSettings);
  btSettings = new QPushButton(QStringLiteral("Show settings"), PanelStats);
  btSettings->setObjectName(QStringLiteral("btSettings"));
  stats->addWidget(stack);
  stats->addWidget(btSettings, 0, Qt::AlignLeft);

  auto* bottom = new QHBoxLayout;
  auto* btHelp = new QPushButton(QStringLiteral("Help"), this);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btPrint = new QPushButton(QStringLiteral("&Print"), this);
  btPrint->setObjectName(QStringLiteral("btPrint"));
  bottom->addWidget(btHelp);
  bottom->addStretch(1);
  bottom->addWidget(btPrint);
  bottom->addWidget(btClose);

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(ChartMonitor, 1);
  // Chart and loading text have the same stretch and are shown in turn, so the text takes the
  // chart's place during a reload.
  main->addWidget(lbLoading, 1);
  main->addWidget(PanelStats);
  main->addLayout(bottom);

  ChartPopup = new QMenu(this);
  GridPopup = new QMenu(this);
  QAction* clear = GridPopup->addAction(QStringLiteral("Clear Sensor"));
  connect(clear, &QAction::triggered, this, [this] { ClearSelectedSensor(); });
  // The right button makes the row under it the one the pop-up acts on.
  gridCT->OnContextPopup = [this](QObject*, int x, int y) { GridPopup->exec(QPoint(x, y)); };
  ChartMonitor->OnPopup = [this](const QPoint& pos) { ChartPopup->popup(ChartMonitor->mapToGlobal(pos)); };
  ChartMonitor->OnViewChanged = [this] { ViewChanged(); };
  connect(btLineColor, &QPushButton::clicked, this, [this] { OpenColorDialog(ColorTarget::Sensor); });
  connect(btGridColor, &QPushButton::clicked, this, [this] { OpenColorDialog(ColorTarget::Grid); });
  connect(btBackground, &QPushButton::clicked, this, [this] { OpenColorDialog(ColorTarget::Background); });
  connect(btPrint, &QPushButton::clicked, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The orientation must be set before the page rectangle is read, since it swaps width and
    // height. It also overrides the orientation chosen in the dialog.
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintChart(printer, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
  });
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btMore, &QPushButton::clicked, this, [this] { ShowMore(!PanelStats->isVisible()); });
  connect(btSettings, &QPushButton::clicked, this, [this, stack] {
    const bool show = stack->currentWidget() == gridCT;
    stack->setCurrentWidget(show ? PanelSettings : static_cast<QWidget*>(gridCT));
    btSettings->setText(show ? QStringLiteral("Hide settings") : QStringLiteral("Show settings"));
  });

  // Both lists are filled in the order of SysMonPenStyles, so a list position is also an index
  // into that table. The handlers and the ini file depend on this.
  for (int i = 0; i < kSysMonPenStyleCount; ++i) {
    cbLineStyle->addItem(QString::fromLatin1(SysMonPenStyles[i].Name), SysMonPenStyles[i].PenStyle);
    cbGridStyle->addItem(QString::fromLatin1(SysMonPenStyles[i].Name), SysMonPenStyles[i].PenStyle);
  }
  // The flag is up while code fills or sets the controls; without it, those changes would be
  // handled as if the user had made them.
  connect(cbLines, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!FUpdatingControls) ShowSensorSettings(i);
  });
  connect(cbLineStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
    const int s = cbLines->currentIndex();
    // A position in cbLines is also an index into FSensors. It is -1 while the list is empty.
    if (FUpdatingControls || s < 0 || s >= SensorCount() || i < 0) return;
    FSensors[std::size_t(s)].Style = SysMonPenStyles[i].PenStyle;
    FSettingsChanged = true;
    // The chart holds copies of style and width, so changes in FSensors show only after this call.
    SyncChart();
  });
  connect(spinWidth, &QSpinBox::valueChanged, this, [this](int w) {
    const int s = cbLines->currentIndex();
    if (FUpdatingControls || s < 0 || s >= SensorCount()) return;
    FSensors[std::size_t(s)].Width = w;
    SyncChart();
  });
  connect(cbGrid, &QCheckBox::toggled, this, [this](bool on) {
    ChartMonitor->ShowGrid = on;
    FSettingsChanged = true;
    ChartMonitor->update();
  });
  connect(cbGridStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) ChartMonitor->GridStyle = SysMonPenStyles[i].PenStyle;
    FSettingsChanged = true;
    ChartMonitor->update();
  });
  connect(spinGridWidth, &QSpinBox::valueChanged, this, [this](int w) {
    ChartMonitor->GridWidth = w;
    ChartMonitor->update();
  });

  // Writes to lbResolution and ChartMonitor, so it can run only after both exist.
  SetPeriod(smpiOneHour);
  // Entry 0 is left out, so list position and period number differ by one. The number therefore
  // travels as item data.
  for (int p = 1; p < kSysMonPeriodCount; ++p) cbPeriod->addItem(QString::fromLatin1(SysMonPeriodRecs[p].Name), p);
  cbPeriod->setCurrentIndex(0);
  // The activated signal comes only from the user's choice, so ChoosePeriod can set the list
  // itself without calling back into this handler.
  connect(cbPeriod, &QComboBox::activated, this, [this](int i) { ChoosePeriod(cbPeriod->itemData(i).toInt()); });

  setWindowTitle(ExtractSysMonName(FMonitor.Name).isEmpty() ? QStringLiteral("System Monitor")
                                                             : ExtractSysMonName(FMonitor.Name));
  lbDescription->setText(FMonitor.Description + QStringLiteral(" for"));
  ChartMonitor->AxisTitle = FMonitor.UnitName;
  gridCT->Columns()->Items(0)->SetCaption(FMonitor.ColumnName);
  gridCT->Columns()->Items(1)->SetCaption(FMonitor.UnitName);
  // The order matters: the sensors must exist before values and saved colours are applied to them,
  // and the settings row shows what ReadAppearance has set.
  CreateSensors();
  LoadChart(false);
  ReadAppearance();
  ShowSensorSettings(0);
  // Zero starts the refresh counter and a negative value stops it. Periods with a resolution
  // number of 6 or above are not refreshed.
  if (SysMonPeriodRecs[FCurrentSysMonPeriod].Resolution < 6) FTimerRefresh = 0;
  FTimerCurrent = 0;
  PanelStats->setVisible(false);
  UpdateColorPreviews();
  // Lowered last, because setting the controls from the ini file runs their handlers, which raise
  // it.
  FSettingsChanged = false;
  cbPeriod->setFocus();
  // The placement is restored once the window has been placed by its parent.
  QMetaObject::invokeMethod(this, [this] { ReadFormPlacementFromSection(this, PlacementSection(), false); },
                            Qt::QueuedConnection);
}

TfrmSysmonView::~TfrmSysmonView() = default;

int TfrmSysmonView::CurrentTimeStep() const {
  return SysMonResolutionRecs[SysMonPeriodRecs[FCurrentSysMonPeriod].Resolution].Seconds;
}

int TfrmSysmonView::MaxNumberOfPoints() const { return SysMonPeriodRecs[FCurrentSysMonPeriod].PointCount; }

// Sets the period's time range and axis format but loads nothing; callers must follow with
// LoadChart. An out-of-range number is ignored, and so is the current period, whose range then
// stays as it was.
void TfrmSysmonView::SetPeriod(int period) {
  if (period == FCurrentSysMonPeriod || period <= smpiNil || period >= kSysMonPeriodCount) return;
  FCurrentSysMonPeriod = period;
  lbResolution->setText(QStringLiteral("Resolution: ") +
                        QString::fromLatin1(SysMonResolutionRecs[SysMonPeriodRecs[period].Resolution].Caption));
  // Until the next load succeeds, RefreshChart adds no points to data of the previous period.
  FChartLoaded = false;
  FCurrentEndTime = SysmonNow(true).addSecs(SysMonPeriodRecs[period].TimeIndent);
  // The view is step times points long: 10 seconds and 360 points give 3600 seconds. The 64-bit
  // product cannot overflow on long periods.
  FCurrentViewStartTime = FCurrentEndTime.addSecs(-qint64(CurrentTimeStep()) * MaxNumberOfPoints());
  ChartMonitor->AxisFormat = SysMonBottomAxis(period, false, SysmonLongTime());
}

void TfrmSysmonView::ChoosePeriod(int period) {
  ChartMonitor->ScrollLegendTo(-1);
  // Stops refreshing first, so a period with a coarser resolution stays without it; the last line
  // starts it again where it applies.
  FTimerRefresh = -1;
  SetPeriod(period);
  // Must come before LoadChart, which leaves the axis limits alone while either flag is set.
  ChartMonitor->Zoomed = ChartMonitor->Scrolled = false;
  aResetZoom->setEnabled(false);
  const int idx = cbPeriod->findData(period);
  if (idx >= 0 && cbPeriod->currentIndex() != idx) cbPeriod->setCurrentIndex(idx);
  LoadChart(false);
  if (SysMonPeriodRecs[FCurrentSysMonPeriod].Resolution < 6) FTimerRefresh = 0;
}

// Rebuilds sensor list, line list, grid and pop-up together, so that index i means the same sensor
// in FSensors, cbLines and the menu data. Colours return to their defaults, so ReadAppearance must
// follow. The chart's old pointers are void from the first line on, until SyncChart runs or Lines
// is cleared.
void TfrmSysmonView::CreateSensors() {
  FSensors.clear();
  FUpdatingControls = true;
  cbLines->clear();
  FUpdatingControls = false;
  gridCT->ClearAll();
  ChartPopup->clear();
  FAllTicked = true;
  QAction* all = ChartPopup->addAction(QStringLiteral("All"));
  all->setCheckable(true);
  all->setChecked(true);
  connect(all, &QAction::triggered, this, [this] { ToggleSensor(-1); });
  ChartPopup->addSeparator();
  FSysMonClient.LoadSensors(FMonitor.Id);
  const QStringList names = FSysMonClient.Sensors();
  for (int i = 0; i < names.size(); ++i) {
    Sensor s;
    s.Title = names[i];
    s.Color = SysMonSensorColor(i);
    FSensors.push_back(std::move(s));
    QAction* item = ChartPopup->addAction(names[i]);
    item->setCheckable(true);
    // The index lets ToggleSensor find the sensor. Entries without data would read as 0, so
    // non-sensor entries are told apart by not being checkable, or by standing first.
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, i] { ToggleSensor(i); });
    QPixmap swatch(12, 12);
    swatch.fill(SysmonQColor(SysMonSensorColor(i)));
    // Adding the first item makes it the current one and raises the change signal; the flag keeps
    // that from being treated as a choice.
    FUpdatingControls = true;
    cbLines->addItem(QIcon(swatch), names[i]);
    FUpdatingControls = false;
    // The count before the row is added is the new row's index.
    const int row = gridCT->RowCount();
    gridCT->AddRow();
    gridCT->SetCell(0, row, names[i]);
    gridCT->SetCell(1, row, QStringLiteral("No data"));
  }
  ChartPopup->addSeparator();
  QAction* copy = ChartPopup->addAction(QStringLiteral("Copy Graph to Clipboard"));
  connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setPixmap(ChartMonitor->grab()); });
}

// Finds the row by title, ignoring case, so callers do not depend on the grid's row order. Returns
// -1 when there is none, which SetSensorValueText skips.
int TfrmSysmonView::SensorRow(const QString& title) const {
  for (int r = 0; r < gridCT->RowCount(); ++r)
    if (gridCT->Cells(0, r).compare(title, Qt::CaseInsensitive) == 0) return r;
  return -1;
}

void TfrmSysmonView::SetSensorValueText(int index, const TSensorDataEx& v) {
  const int row = SensorRow(FSensors[std::size_t(index)].Title);
  if (row >= 0) gridCT->SetCell(1, row, SensorDataExToStr(v));
}

// Replaces every sensor's series for the current period and updates the value column. In strict
// mode the first sensor whose range is not accepted ends the load with an exception; otherwise the
// chart shows whatever could be read.
void TfrmSysmonView::LoadChart(bool strict) {
  SysMonTrace(QStringLiteral("Reload chart"));
  qtvcl::TWaitCursor wait;
  FReloadingChart = true;
  // The destructor lowers the flag on the exception path as well. Otherwise one failed strict load
  // would block later retries, since MonitorTimerTick checks it.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{FReloadingChart};
  const int res = SysMonPeriodRecs[FCurrentSysMonPeriod].Resolution;
  for (int i = 0; i < SensorCount(); ++i) {
    Sensor& s = FSensors[std::size_t(i)];
    s.Data = TSysMonSeriesData{};
    const TSysMonDataList list =
        FSysMonClient.GetValues(i, FMonitor.Id, res, FCurrentViewStartTime, FCurrentEndTime);
    // AddRange does the actual loading, so it must stay left of the && to run in both modes.
    if (!s.Data.AddRange(list, FCurrentViewStartTime, CurrentTimeStep(), MaxNumberOfPoints()) && strict)
      throw TSysMonMonitorReloadError("Error of sensor data reload.");
    // A local copy goes into the call, so the shared end time cannot be changed by it.
    QDateTime at = FCurrentEndTime;
    SetSensorValueText(i, FSysMonClient.GetValueAt(i, FMonitor.Id, 0, at));
  }
  FChartLoaded = true;
  SetLeftAxisRange();
  SyncChart();
}

void TfrmSysmonView::AddPoint(int index, const QDateTime& t, bool strict) {
  // The call may leave a different time in sample; comparing that with t is how a stale value is
  // recognised.
  QDateTime sample = t;
  const int res = SysMonPeriodRecs[FCurrentSysMonPeriod].Resolution;
  TSensorDataEx v = FSysMonClient.GetValueAt(index, FMonitor.Id, res, sample);
  v = SysMonStaleAsNull(v, t, sample, CurrentTimeStep(), strict);
  // Filed under the requested time t rather than the sample's own, which keeps all series on the
  // same time steps.
  FSensors[std::size_t(index)].Data.AddPoint(v, t, MaxNumberOfPoints());
}

// Fits the value axis to all sensors, including those not ticked, so ticking does not rescale it.
// The user's own zoom or scroll is left alone.
void TfrmSysmonView::SetLeftAxisRange() {
  if (ChartMonitor->Zoomed || ChartMonitor->Scrolled) return;
  std::vector<const TSysMonSeriesData*> lines;
  for (const Sensor& s : FSensors) lines.push_back(&s.Data);
  // Type 2 is drawn as stacked bars, so the range is told of it too.
  const auto [lo, hi] = SysMonValueAxisRange(lines, FMonitor.GraphicType == 2);
  ChartMonitor->YMin = lo;
  ChartMonitor->YMax = hi;
}

// The only place that passes FSensors on to the chart. Data goes as a pointer, while title,
// colour, style, width and selection are copies; call this after changing any of them.
void TfrmSysmonView::SyncChart() {
  ChartMonitor->Lines.clear();
  for (const Sensor& s : FSensors)
    ChartMonitor->Lines.push_back({&s.Data, s.Title, s.Color, s.Style, s.Width, s.Selected, FMonitor.GraphicType == 2});
  if (!ChartMonitor->Zoomed && !ChartMonitor->Scrolled) {
    ChartMonitor->XMax = FCurrentEndTime;
    // Computed from the end time, because RefreshChart moves only that one.
    ChartMonitor->XMin = FCurrentEndTime.addSecs(-qint64(CurrentTimeStep()) * MaxNumberOfPoints());
  }
  ChartMonitor->UpdateLegend();
}

// Advances by one time step per call. If several steps are due, the following timer ticks catch up
// one at a time.
void TfrmSysmonView::RefreshChart() {
  if (!FChartLoaded) return;
  FCurrentEndTime = FCurrentEndTime.addSecs(CurrentTimeStep());
  SysMonTrace(QStringLiteral("Refresh"));
  for (int i = 0; i < SensorCount(); ++i) {
    SysMonTrace(QStringLiteral("Refresh sensor %1 at %2").arg(i).arg(SysMonTraceTime(FCurrentEndTime)));
    // The first sensor never turns a stale value into a gap.
    AddPoint(i, FCurrentEndTime, i == 0);
    // With a 10 second step the value column is updated here, and TimerCurrentTimer leaves it
    // alone.
    if (CurrentTimeStep() == 10) {
      QDateTime at = FCurrentEndTime;
      SetSensorValueText(i, FSysMonClient.GetValueAt(i, FMonitor.Id, 0, at));
    }
  }
  SetLeftAxisRange();
  SyncChart();
}

void TfrmSysmonView::TimerCurrentTimer() {
  if (CurrentTimeStep() == 10) return;
  // One time is taken for all sensors, so the values in the grid belong to the same moment; each
  // call gets its own copy.
  const QDateTime t = SysMonCurrentValueTime(SysmonNow(true));
  for (int i = 0; i < SensorCount(); ++i) {
    QDateTime at = t;
    SetSensorValueText(i, FSysMonClient.GetValueAt(i, FMonitor.Id, 0, at));
  }
}

// Three counters share one tick: negative means off, and zero or above counts up. Current values
// are due every 10th tick, a refresh check every tick and a reload check every 10th.
void TfrmSysmonView::MonitorTimerTick() {
  if (FDisconnected) return;
  if (FTimerCurrent >= 0 && ++FTimerCurrent >= 10) {
    FTimerCurrent = 0;
    TimerCurrentTimer();
  }
  if (FTimerRefresh >= 0 && ++FTimerRefresh >= 1) {
    FTimerRefresh = 0;
    // A step must be over before it is added: with the end at 12:00:00 and a 10 second step, the
    // next point comes at 12:00:10.
    if (SysmonNow(false) >= FCurrentEndTime.addSecs(CurrentTimeStep())) RefreshChart();
  }
  if (FTimerReload >= 0 && ++FTimerReload >= 10) {
    FTimerReload = 0;
    // Reload's own attempt counts as the first, so at most nine retries follow. After that the
    // window waits for another Reload.
    if (!FReloadingChart && !FChartLoaded && FReloadAttemptCount < 10) ReloadAttempt();
  }
}

// Hides the chart behind the loading text until an attempt succeeds, and gives the retries a new
// count.
void TfrmSysmonView::Reload() {
  // One pending load however often it is asked for; the first attempt that succeeds ends it.
  if (FLoadingRefCount == 0) ++FLoadingRefCount;
  ChartMonitor->setVisible(false);
  lbLoading->setVisible(true);
  FReloadAttemptCount = 0;
  ReloadAttempt();
}

bool TfrmSysmonView::ReloadAttempt() {
  // Off during the attempt; only a failure switches it on again.
  FTimerReload = -1;
  ++FReloadAttemptCount;
  try {
    // CreateSensors resets the colours, so unsaved settings are written first and read back
    // afterwards. After a failure with no sensors there is nothing to save.
    if (!FSensors.empty()) SaveAppearance();
    CreateSensors();
    if (FSensors.empty()) throw TSysMonMonitorReloadError("Error of sensor list reload.");
    ReadAppearance();
    ShowSensorSettings(0);
    LoadChart(true);
  } catch (const TSysMonMonitorReloadError&) {
    for (Sensor& s : FSensors) s.Data = TSysMonSeriesData{};
    // Cleared because these entries may still point into the sensor list that was just rebuilt.
    ChartMonitor->Lines.clear();
    FChartLoaded = false;
    FTimerReload = 0;
    return false;
  }
  if (FLoadingRefCount > 0) {
    FLoadingRefCount = 0;
    lbLoading->setVisible(false);
    ChartMonitor->setVisible(true);
  }
  return true;
}

// No ticks at all means that all sensors are shown. With three sensors, ticking the second shows
// it alone and unticks "All"; unticking it again brings back all three. A negative index stands
// for "All" and removes the single ticks.
void TfrmSysmonView::ToggleSensor(int index) {
  const QList<QAction*> actions = ChartPopup->actions();
  QAction* all = actions.isEmpty() ? nullptr : actions.first();
  int ticked = 0;
  for (QAction* a : actions) {
    if (a == all || a->isSeparator() || a->data().toInt() < 0 || !a->isCheckable()) continue;
    // Setting the tick from code raises no triggered signal, so this does not call back into the
    // method.
    if (index < 0) a->setChecked(false);  // "All"
    ticked += a->isChecked() ? 1 : 0;
  }
  if (index >= 0) {
    for (QAction* a : actions)
      if (a != all && a->isCheckable() && a->data().toInt() == index) {
        // A triggered action has already toggled itself; a direct call toggles here.
        if (sender() != a) a->setChecked(!a->isChecked());
      }
    // Counted again, because the tick may have changed since the first count.
    ticked = 0;
    for (QAction* a : actions)
      if (a != all && a->isCheckable()) ticked += a->isChecked() ? 1 : 0;
  }
  FAllTicked = ticked == 0;
  // Set explicitly, since a click on "All" has already flipped its own tick, even when it should
  // stay on.
  if (all) all->setChecked(FAllTicked);
  for (QAction* a : actions) {
    if (a == all || !a->isCheckable()) continue;
    const int i = a->data().toInt();
    if (i >= 0 && i < SensorCount()) FSensors[std::size_t(i)].Selected = FAllTicked || a->isChecked();
  }
  SyncChart();
  // Runs after SyncChart, which sets the scroll range this position is limited to.
  ChartMonitor->ScrollLegendTo(FAllTicked ? -1 : index);
}

// Shows one sensor's settings without writing them back; the flag silences the handlers meanwhile.
void TfrmSysmonView::ShowSensorSettings(int index) {
  if (index < 0 || index >= SensorCount()) return;
  FUpdatingControls = true;
  cbLines->setCurrentIndex(index);
  const int style = SysMonPenStyleIndex(FSensors[std::size_t(index)].Style);
  // A style that is not in the table appears as the first entry.
  cbLineStyle->setCurrentIndex(style < 0 ? 0 : style);
  spinWidth->setValue(FSensors[std::size_t(index)].Width);
  FUpdatingControls = false;
  if (shLineColor) UpdateColorPreviews();
}

void TfrmSysmonView::ClearSelectedSensor() {
  const int row = gridCT->Row();
  if (row < 0) return;
  // The grid row is matched by title, because the client needs the sensor's index.
  int index = -1;
  for (int i = 0; i < SensorCount(); ++i)
    if (FSensors[std::size_t(i)].Title.compare(gridCT->Cells(0, row), Qt::CaseInsensitive) == 0) index = i;
  if (index < 0) return;
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to clear Sensor '%1'?").arg(FSensors[std::size_t(index)].Title),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  try {
    FSysMonClient.CleanSensorStorage(index, FMonitor.Id);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Returns true when the window stays open. An unchanged version needs nothing, a changed one is
// taken over and loaded again, and a monitor that is gone or has no sensors closes the window.
bool TfrmSysmonView::CheckMonitor(const QList<TSysMonMonitor>& programMonitors) {
  const TSysMonMonitor* found = nullptr;
  for (const TSysMonMonitor& m : programMonitors)
    if (m.EqualTo(FMonitor)) found = &m;
  if (found && found->Version == FMonitor.Version) return true;
  if (!found || found->SensorCount <= 0) {
    close();
    return false;
  }
  // Replaced before Reload, which uses the new id and chart type.
  FMonitor = *found;
  FChartLoaded = false;
  Reload();
  return true;
}

void TfrmSysmonView::SaveAppearance() {
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteInteger(kSysmonUI, QStringLiteral("bgcolor"), SysmonToIniColor(ChartMonitor->BackColor));
  ini.WriteBool(kSysmonUI, QStringLiteral("showgrid"), cbGrid->isChecked());
  // With the grid off its settings are not written, so the ones stored earlier survive.
  if (cbGrid->isChecked()) {
    ini.WriteInteger(kSysmonUI, QStringLiteral("gridline_color"), SysmonToIniColor(ChartMonitor->GridColor));
    ini.WriteInteger(kSysmonUI, QStringLiteral("gridline_style"), cbGridStyle->currentIndex());
    ini.WriteInteger(kSysmonUI, QStringLiteral("gridline_width"), ChartMonitor->GridWidth);
  }
  for (int i = 0; i < SensorCount(); ++i) {
    const Sensor& s = FSensors[std::size_t(i)];
    // Only colours that differ from the default are stored. Deleting the key otherwise makes a
    // return to the default last, as ReadAppearance keeps the default when the key is missing.
    if (s.Color != SysMonSensorColor(i))
      ini.WriteInteger(kSysmonUI, s.Title + QStringLiteral("_color"), SysmonToIniColor(s.Color));
    else
      ini.DeleteKey(kSysmonUI, s.Title + QStringLiteral("_color"));
    ini.WriteInteger(kSysmonUI, s.Title + QStringLiteral("_style"), std::max(0, SysMonPenStyleIndex(s.Style)));
    ini.WriteInteger(kSysmonUI, s.Title + QStringLiteral("_width"), s.Width);
  }
}

void TfrmSysmonView::ReadAppearance() {
  if (!QFile::exists(FullIniFileName())) return;
  qtvcl::IniFile ini(FullIniFileName());
  // Here -1 means that the key is missing; stored colours use at most 24 bits and cannot equal it.
  const int bg = ini.ReadInteger(kSysmonUI, QStringLiteral("bgcolor"), -1);
  if (bg != -1) ChartMonitor->BackColor = SysmonFromIniColor(bg);
  const bool grid = ini.ReadBool(kSysmonUI, QStringLiteral("showgrid"), true);
  cbGrid->setChecked(grid);
  // Set directly as well, since the check box signals only when its state really changes.
  ChartMonitor->ShowGrid = grid;
  const int gc = ini.ReadInteger(kSysmonUI, QStringLiteral("gridline_color"), -1);
  if (gc != -1) ChartMonitor->GridColor = SysmonFromIniColor(gc);
  // Positions in the list are stored; they double as pen styles for the first five entries.
  const int gs = ini.ReadInteger(kSysmonUI, QStringLiteral("gridline_style"), -1);
  // A position outside the table falls back to the first style, so an edited ini file cannot cause
  // a read past its end.
  const int gsIndex = gs >= 0 && gs < kSysMonPenStyleCount ? gs : 0;
  cbGridStyle->setCurrentIndex(gsIndex);
  ChartMonitor->GridStyle = SysMonPenStyles[gsIndex].PenStyle;
  const int gw = ini.ReadInteger(kSysmonUI, QStringLiteral("gridline_width"), -1);
  ChartMonitor->GridWidth = gw == -1 ? 1 : std::clamp(gw, 1, 10);
  spinGridWidth->setValue(ChartMonitor->GridWidth);
  for (int i = 0; i < SensorCount(); ++i) {
    Sensor& s = FSensors[std::size_t(i)];
    const int c = ini.ReadInteger(kSysmonUI, s.Title + QStringLiteral("_color"), -1);
    if (c != -1) {
      s.Color = SysmonFromIniColor(c);
      QPixmap swatch(12, 12);
      swatch.fill(SysmonQColor(s.Color));
      if (i < cbLines->count()) cbLines->setItemIcon(i, QIcon(swatch));
    }
    const int st = ini.ReadInteger(kSysmonUI, s.Title + QStringLiteral("_style"), 0);
    s.Style = SysMonPenStyles[st >= 0 && st < kSysMonPenStyleCount ? st : 0].PenStyle;
    // A missing width becomes 2, and a stored 25 becomes 10.
    s.Width = std::clamp(ini.ReadInteger(kSysmonUI, s.Title + QStringLiteral("_width"), 2), 1, 10);
  }
  UpdateColorPreviews();
  // Passes the colours, styles and widths just read on to the chart's copies.
  SyncChart();
}

bool TfrmSysmonView::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER: MonitorTimerTick(); break;
      // While this is set, timer ticks do nothing, so no values are asked for without a
      // connection.
      case VELM_ADMIN_LOGOUT: FDisconnected = true; break;
      case VELM_ADMIN_DISPATH_RECONNECT:
        FDisconnected = false;
        Reload();
        break;
      case VELM_SYSMON_CHANGED:
        // The window's own client is read afresh, so no half-rebuilt shared list is met.
        FSysMonClient.RefreshMonitors();
        CheckMonitor(FSysMonClient.MonitorList());
        break;
      default: break;
    }
    // Bus messages end here, including those without a case of their own.
    return true;
  }
  return QWidget::event(e);
}

void TfrmSysmonView::closeEvent(QCloseEvent* e) {
  SaveAppearance();
  // A maximised window keeps its earlier stored placement, so it does not reopen at full-screen
  // size as its normal size.
  if (!isMaximized()) SaveFormPlacementToSection(this, PlacementSection());
  QWidget::closeEvent(e);
}

// Called by the chart after zooming, scrolling and undoing. When both flags are down it computes
// the axis limits again, which is how the original view comes back.
void TfrmSysmonView::ViewChanged() {
  const bool moved = ChartMonitor->Zoomed || ChartMonitor->Scrolled;
  aResetZoom->setEnabled(moved);
  ChartMonitor->AxisFormat = SysMonBottomAxis(FCurrentSysMonPeriod, ChartMonitor->Zoomed, SysmonLongTime());
  if (!moved) {
    SetLeftAxisRange();
    SyncChart();
  }
}

void TfrmSysmonView::ResetZoom() { ChartMonitor->UndoZoom(); }

// Grows or shrinks the window by the panel's height, so the chart keeps its size. A maximised
// window keeps its own size, and the panel takes its room from the chart.
void TfrmSysmonView::ShowMore(bool more) {
  if (more == PanelStats->isVisible()) return;
  // The frame that carries the window: its sub-window inside the main window, else itself.
  QWidget* frame = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
  const bool maximized = frame->isMaximized();
  const int before = frame->height();
  // Remembered, so that closing takes away just what opening added: a frame of 500 with a 180
  // pixel panel goes to 680 and back to 500.
  if (more) FMoreHeight = std::max(PanelStats->sizeHint().height(), 120);
  const int h = more ? FMoreHeight : -FMoreHeight;
  if (!maximized && more) setMinimumHeight(minimumHeight() + h);
  PanelStats->setVisible(more);
  btMore->setText(more ? QStringLiteral("Less") : QStringLiteral("More"));
  if (!maximized) {
    // Lowered only after the panel is hidden, and never below the 500 set in the constructor.
    if (!more) setMinimumHeight(std::max(500, minimumHeight() + h));
    frame->resize(frame->width(), before + h);
  }
  if (more) SizeGridColumns();
}

void TfrmSysmonView::SizeGridColumns() {
  const int columns = std::max(1, gridCT->VisibleColumns().Count());
  const int usable = gridCT->width() - gridCT->verticalScrollBar()->sizeHint().width() - 2 * gridCT->frameWidth();
  // The first column gets three shares and the others one, which makes columns + 2 shares. Two
  // columns on 400 usable pixels give a share of 100, so widths of 300 and 100.
  const int u = std::max(10, usable / (columns + 2));
  for (int c = 0; c < gridCT->VisibleColumns().Count(); ++c) gridCT->VisibleColumns().Items(c)->SetWidth(c == 0 ? 3 * u : u);
}

bool TfrmSysmonView::eventFilter(QObject* watched, QEvent* e) {
  // The event is only observed and still reaches the grid.
  if (watched == gridCT && e->type() == QEvent::Resize) SizeGridColumns();
  return QWidget::eventFilter(watched, e);
}

void TfrmSysmonView::UpdateColorPreviews() {
  auto paint = [](QLabel* l, unsigned rgb) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, SysmonQColor(rgb));
    l->setPalette(pal);
  };
  const int s = cbLines->currentIndex();
  // Without a current sensor the line preview keeps its last colour.
  if (s >= 0 && s < SensorCount()) paint(shLineColor, FSensors[std::size_t(s)].Color);
  paint(shGridColor, ChartMonitor->GridColor);
}

void TfrmSysmonView::SetSensorColor(int index, unsigned rgb) {
  if (index < 0 || index >= SensorCount()) return;
  Sensor& s = FSensors[std::size_t(index)];
  // An unchanged colour neither marks the settings as changed nor redraws. The mask drops anything
  // above 24 bits, such as alpha.
  if (s.Color == (rgb & 0xFFFFFF)) return;
  s.Color = rgb & 0xFFFFFF;
  QPixmap swatch(12, 12);
  swatch.fill(SysmonQColor(s.Color));
  cbLines->setItemIcon(index, QIcon(swatch));
  FSettingsChanged = true;
  UpdateColorPreviews();
  SyncChart();
}

void TfrmSysmonView::SetGridColor(unsigned rgb) {
  ChartMonitor->GridColor = rgb & 0xFFFFFF;
  FSettingsChanged = true;
  UpdateColorPreviews();
  // The chart owns this colour itself, so a repaint is enough and SyncChart is not needed.
  ChartMonitor->update();
}

void TfrmSysmonView::SetBackColor(unsigned rgb) {
  ChartMonitor->BackColor = rgb & 0xFFFFFF;
  FSettingsChanged = true;
  ChartMonitor->update();
}

// Opens the dialog without waiting for it. The sensor index is fixed at opening, so choosing
// another line meanwhile does not redirect the colour; SetSensorColor checks the index again in
// case the list has become shorter.
QColorDialog* TfrmSysmonView::OpenColorDialog(ColorTarget target) {
  const int sensor = cbLines->currentIndex();
  unsigned current = ChartMonitor->BackColor;
  if (target == ColorTarget::Grid) current = ChartMonitor->GridColor;
  if (target == ColorTarget::Sensor) {
    if (sensor < 0 || sensor >= SensorCount()) return nullptr;
    current = FSensors[std::size_t(sensor)].Color;
  }
  auto* dlg = new QColorDialog(SysmonQColor(current), this);
  dlg->setObjectName(QStringLiteral("dlgColor"));
  dlg->setOption(QColorDialog::DontUseNativeDialog, true);
  // The dialog deletes itself when closed, so the returned pointer must not be kept beyond that.
  // It is null when a sensor colour is asked for and no sensor is selected.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QColorDialog::colorSelected, this, [this, target, sensor](const QColor& c) {
    const unsigned rgb = unsigned(c.rgb()) & 0xFFFFFF;
    switch (target) {
      case ColorTarget::Sensor: SetSensorColor(sensor, rgb); break;
      case ColorTarget::Grid: SetGridColor(rgb); break;
      case ColorTarget::Background: SetBackColor(rgb); break;
    }
  });
  dlg->open();
  return dlg;
}

void TfrmSysmonView::PrintChart(QPaintDevice& device, const QRect& page) {
  const QRect target = SysMonPrintRect(page, ChartMonitor->size());
  if (target.isEmpty()) return;
  QPainter p(&device);
  p.translate(target.topLeft());
  // Scales screen pixels to the device: a chart 800 pixels wide on a target of 1600 is drawn at
  // factor 2.
  p.scale(double(target.width()) / ChartMonitor->width(), double(target.height()) / ChartMonitor->height());
  ChartMonitor->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

// Derived from the title, so "CPU Load" gives SysMon_CPU_Load. The title must be final before the
// placement is read, and must stay the same until it is saved.
QString TfrmSysmonView::PlacementSection() const {
  return QStringLiteral("SysMon_") + QString(windowTitle()).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The index refers to the shared client's current list. Only the id is passed on, because the
// window looks the monitor up in its own client. Returns null for an index out of range.
QWidget* CreateSysmonView(int monitorIndex, QWidget* parent) {
  const QList<TSysMonMonitor> monitors = SysMonConnectionClient()->MonitorList();
  if (monitorIndex < 0 || monitorIndex >= monitors.size()) return nullptr;
  auto* w = new TfrmSysmonView(monitors[monitorIndex].Id, parent);
  // The window frees itself on closing, so callers must not delete it afterwards.
  w->setAttribute(Qt::WA_DeleteOnClose);
  return w;
}
