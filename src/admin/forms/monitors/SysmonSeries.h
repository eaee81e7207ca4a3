// The non-visual half of the system monitor chart: the points of one sensor's line (gaps for
// missing samples, the period's point cap), the points of a range, the value-axis range, the
// time-axis format of a period and the pen styles offered.
#pragma once

#include "SysMonConnection.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <deque>
#include <utility>
#include <vector>

struct TSysMonPoint {
  QDateTime X;  // system local time
  double Y = 0.0;
  bool Gap = false;  // drawn in no colour
};

// One sensor's line.
struct TSysMonSeriesData {
  std::deque<TSysMonPoint> Points;
  TSensorDataEx PrevNotNullValue{0.0, false};

  // A null value repeats the last real one as a gap; the oldest point goes once the series holds
  // maxPoints.
  void AddPoint(const TSensorDataEx& value, const QDateTime& t, int maxPoints);
  // The points of a list from the sample grid point at or before start: before the first sample
  // gaps, then the samples up to the list's last reported time. False when the list is empty.
  bool AddRange(const TSysMonDataList& list, const QDateTime& start, int stepSeconds, int maxPoints);
};

// One line of the chart's trace ("Reload chart", "Check point ...", "Refresh", "Refresh sensor
// ...") to the debugger output; times as SysMonTraceTime writes them.
void SysMonTrace(const QString& text);
QString SysMonTraceTime(const QDateTime& t);

// A value asked at t turns null when its sample lies two steps or more before t (not strict).
TSensorDataEx SysMonStaleAsNull(const TSensorDataEx& value, const QDateTime& asked, const QDateTime& sample,
                                int stepSeconds, bool strict);

// {min(0, lowest Y), max(highest Y, 0.1)} over the lines.
std::pair<double, double> SysMonValueAxisRange(const std::vector<const TSysMonSeriesData*>& lines,
                                               bool stacked = false);
// Stacked bars: per line and point the bar's base and top, each point standing on the points of
// the lines before it at the same time (gaps add nothing). With stacked the value axis above
// spans the totals.
struct TSysMonBar {
  double Base = 0.0, Top = 0.0;
};
std::vector<std::vector<TSysMonBar>> SysMonStackedBars(const std::vector<const TSysMonSeriesData*>& lines);

struct TSysMonAxisFormat {
  QString Format;  // Qt date-time format
  int IncrementSeconds = 0;  // 0: automatic
  int MinorTicks = 4;
};
TSysMonAxisFormat SysMonBottomAxis(int period, bool zoomed, const QString& longTimeFormat);

// The style list: "Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dots" with pen styles
// 0, 1, 2, 3, 4 and 8.
struct TSysMonPenStyle {
  const char* Name;
  int PenStyle;
};
inline constexpr int kSysMonPenStyleCount = 6;
extern const TSysMonPenStyle SysMonPenStyles[kSysMonPenStyleCount];
// The list position of a pen style; -1 when none offers it.
int SysMonPenStyleIndex(int penStyle);

// The labelled times of the time axis from..to: with an increment, its multiples (counted from
// the epoch of the times' own clock, so days start at midnight), doubled until at most maxLabels
// remain; without one, maxLabels + 1 evenly spaced times from `from` on.
std::vector<QDateTime> SysMonTimeLabels(const QDateTime& from, const QDateTime& to, int incrementSeconds, int maxLabels);
// A value as "#,##0.##": thousands grouped, at most two decimals, no trailing zeros.
QString SysMonValueText(double v);
// A value-axis label: grouped thousands, up to 11 decimals, never an exponent.
QString SysMonAxisValueText(double v);
// The value axis's labelled values between lo and hi: multiples of a round increment (1, 2 or 5
// times a power of ten) giving at most maxLabels labels, each rounded to the increment's digits.
std::vector<double> SysMonValueAxisTicks(double lo, double hi, int maxLabels = 6);

// The 12 sensor colours (by sensor index modulo 12) as 0xRRGGBB.
unsigned SysMonSensorColor(int index);

// The time the current-value timer asks: 11 s before now, seconds rounded down to a multiple of 10.
QDateTime SysMonCurrentValueTime(const QDateTime& now);

// The printed chart's rectangle: the full page width at the chart's proportions, or the full page
// height when that would not fit; at the page's top left.
QRect SysMonPrintRect(const QRect& page, const QSize& chart);
