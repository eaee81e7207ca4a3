/*
 * Computes what the system monitor chart draws from sensor samples: line points with gaps, stacked
 * bars, axis ranges, ticks and label texts. Samples enter a series through AddPoint, directly or
 * by way of AddRange, and the value axis range is taken from the stored points, by way of the
 * stacked bars when stacking is on. Only a series keeps state between calls: its points and its
 * last real value.
 */
#include "SysmonSeries.h"

#include "platform/Platform.h"

#include <map>

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

void TSysMonSeriesData::AddPoint(const TSensorDataEx& value, const QDateTime& t, int maxPoints) {
  TSysMonPoint p;
  p.X = t;
  if (value.IsNull) {
    // A gap before the first real value takes the initial 0.0.
    p.Y = PrevNotNullValue.Value;
    p.Gap = true;
  } else {
    PrevNotNullValue = value;
    p.Y = value.Value;
  }
  while (maxPoints > 0 && int(Points.size()) >= maxPoints) Points.pop_front();
  // Room was made beforehand, so the series ends within its cap; a maxPoints of 0 or less means no
  // cap.
  Points.push_back(p);
}

void SysMonTrace(const QString& text) { velm::platform::debug_output((text + QLatin1Char('\n')).toLocal8Bit().constData()); }

QString SysMonTraceTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

bool TSysMonSeriesData::AddRange(const TSysMonDataList& list, const QDateTime& start, int stepSeconds, int maxPoints) {
  if (list.data_list.empty()) return false;
  // True only says that the list holds data. A step of 0 or less adds no points, and would keep
  // the loops below from advancing.
  if (stepSeconds <= 0) return true;
  // Stepping back from the first sample keeps the grid aligned with the samples. With the first at
  // 10:00:20, start 10:00:05 and a step of 10, t begins at 10:00:00 and two gaps come first.
  QDateTime t = list.start_time;
  while (t > start) t = t.addSecs(-stepSeconds);
  std::size_t next = 0;
  // Samples are handed out in order, one per step, so the list must be spaced at stepSeconds.
  while (t <= list.last_index && next < list.data_list.size()) {
    SysMonTrace(QStringLiteral("Check point ") + SysMonTraceTime(t) + QStringLiteral(" against ") +
                SysMonTraceTime(list.start_time));
    if (t >= list.start_time)
      AddPoint(list.data_list[next++], t, maxPoints);
    else
      AddPoint(NullSensorData(), t, maxPoints);
    t = t.addSecs(stepSeconds);
  }
  return true;
}

TSensorDataEx SysMonStaleAsNull(const TSensorDataEx& value, const QDateTime& asked, const QDateTime& sample,
                                int stepSeconds, bool strict) {
  if (strict) return value;
  const qint64 behind = asked.toSecsSinceEpoch() - sample.toSecsSinceEpoch();
  // With a step of 10, a sample 19 seconds behind is kept and one 20 seconds behind turns null.
  return behind >= 2ll * stepSeconds ? NullSensorData() : value;
}

std::vector<std::vector<TSysMonBar>> SysMonStackedBars(const std::vector<const TSysMonSeriesData*>& lines) {
  std::map<qint64, double> level;  // the stack's height so far, by time
  std::vector<std::vector<TSysMonBar>> bars;
  for (const TSysMonSeriesData* s : lines) {
    auto& line = bars.emplace_back();
    for (const TSysMonPoint& p : s->Points) {
      // A time not seen before starts at 0.0, so the lines need not share their times.
      double& at = level[p.X.toMSecsSinceEpoch()];
      // Values 3, gap and 2 at one time give 0..3, 3..3 and 3..5. The gap still gets a bar, so
      // bars and points keep the same positions.
      line.push_back({at, p.Gap ? at : at + p.Y});
      if (!p.Gap) at += p.Y;
    }
  }
  return bars;
}

std::pair<double, double> SysMonValueAxisRange(const std::vector<const TSysMonSeriesData*>& lines, bool stacked) {
  bool any = false;
  double lo = 0.0, hi = 0.0;
  const auto take = [&](double y) {
    lo = any ? std::min(lo, y) : y;
    hi = any ? std::max(hi, y) : y;
    any = true;
  };
  if (stacked) {
    for (const auto& line : SysMonStackedBars(lines))
      for (const TSysMonBar& b : line) take(b.Top);
  } else {
    for (const TSysMonSeriesData* s : lines)
      for (const TSysMonPoint& p : s->Points) take(p.Y);
  }
  // Zero is inside the range and the top is at least 0.1, so the axis has a height even without
  // points: {0, 0.1}.
  return {std::min(0.0, lo), std::max(hi, 0.1)};
}

TSysMonAxisFormat SysMonBottomAxis(int period, bool zoomed, const QString& longTimeFormat) {
  // Tested before the switch, as zooming overrides the formats of these periods; it relies on the
  // numeric order of the period constants.
  if (period >= smpiWeek && zoomed) return {QStringLiteral("MMM dd, ") + longTimeFormat, 0, 4};
  switch (period) {
    case smpiWeek: return {QStringLiteral("ddd"), 86400, 5};
    case smpiMonth: return {QStringLiteral("MMM dd"), 86400, 4};
    // A month is taken as 30 days here.
    case smpiQuarter: return {QStringLiteral("MMM"), 30 * 86400, 3};
    case smpiYear: return {QStringLiteral("MMM"), 30 * 86400, 5};
    default: return {longTimeFormat, 0, 4};
  }
}

const TSysMonPenStyle SysMonPenStyles[kSysMonPenStyleCount] = {
    {"Solid", 0}, {"Dash", 1}, {"Dot", 2}, {"Dash Dot", 3}, {"Dash Dot Dot", 4}, {"Small Dots", 8}};

// Style and position differ at the end of the table: style 8 is at position 5, while style 5 gives
// -1.
int SysMonPenStyleIndex(int penStyle) {
  for (int i = 0; i < kSysMonPenStyleCount; ++i)
    if (SysMonPenStyles[i].PenStyle == penStyle) return i;
  return -1;
}

unsigned SysMonSensorColor(int index) {
  static constexpr unsigned kColors[12] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                           0x008080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF};
  // Adding 12 brings a negative remainder back into the table: index -1 gives 11.
  return kColors[((index % 12) + 12) % 12];
}

QDateTime SysMonCurrentValueTime(const QDateTime& now) {
  QDateTime t = now.addSecs(-11);
  const qint64 s = t.toSecsSinceEpoch();
  // 10:00:47 less 11 seconds is 10:00:36, which becomes 10:00:30. The inner + 10 keeps the
  // rounding downward for times before 1970 too.
  return QDateTime::fromSecsSinceEpoch(s - (((s % 60) % 10) + 10) % 10, t.timeZone());
}

QRect SysMonPrintRect(const QRect& page, const QSize& chart) {
  if (chart.width() <= 0 || chart.height() <= 0 || page.isEmpty()) return QRect(page.topLeft(), QSize(0, 0));
  qint64 w = page.width();
  // An 800 x 600 chart on a 1000 x 500 page would need height 750, so the height becomes 500 and
  // the width 666.
  qint64 h = qint64(chart.height()) * w / chart.width();
  if (h > page.height()) {
    h = page.height();
    w = qint64(chart.width()) * h / chart.height();
  }
  return QRect(page.topLeft(), QSize(int(w), int(h)));
}

std::vector<QDateTime> SysMonTimeLabels(const QDateTime& from, const QDateTime& to, int incrementSeconds, int maxLabels) {
  std::vector<QDateTime> out;
  if (!from.isValid() || !to.isValid() || to <= from || maxLabels <= 0) return out;
  const qint64 a = from.toSecsSinceEpoch(), b = to.toSecsSinceEpoch();
  if (incrementSeconds <= 0) {
    // Multiplying before dividing keeps rounding from piling up: 100 seconds in three parts give
    // 0, 33, 66 and 100.
    for (int i = 0; i <= maxLabels; ++i) out.push_back(from.addSecs((b - a) * i / maxLabels));
    return out;
  }
  qint64 step = incrementSeconds;
  while ((b - a) / step > maxLabels) step *= 2;
  // Rounding happens on the local clock and the offset is taken off again; at offset 3600 a day's
  // step lands on 23:00 UTC, local midnight.
  const qint64 offset = qint64(from.offsetFromUtc());
  qint64 t = ((a + offset + step - 1) / step) * step - offset;  // the first multiple at or after from
  for (; t <= b; t += step) out.push_back(from.addSecs(t - a));
  return out;
}

namespace {
// A fixed-point number with at most `decimals` places, trailing zeros dropped, thousands grouped.
QString SysMonFixedText(double v, int decimals) {
  QString s = QLocale().toString(v, 'f', decimals);
  const QChar dot = QLocale().decimalPoint().at(0);
  // Zeros go only when there is a decimal point, so 1200 keeps its own; 1.50 becomes 1.5 and 2.00
  // becomes 2.
  if (s.contains(dot)) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(dot)) s.chop(1);
  }
  // A tiny negative such as -0.001 at two decimals is cut down to -0 by the steps above.
  if (s == QStringLiteral("-0")) s = QStringLiteral("0");
  return s;
}
}  // namespace

QString SysMonValueText(double v) { return SysMonFixedText(v, 2); }

QString SysMonAxisValueText(double v) { return SysMonFixedText(v, 11); }

std::vector<double> SysMonValueAxisTicks(double lo, double hi, int maxLabels) {
  std::vector<double> ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || maxLabels < 2) return ticks;
  if (hi < lo) std::swap(lo, hi);
  // A span near zero has no usable logarithm for the step, so it gets a single label.
  if (hi - lo < 1e-12) return {lo};
  const double raw = (hi - lo) / (maxLabels - 1);
  const double scale = std::pow(10.0, std::floor(std::log10(raw)));
  // Used when raw exceeds five times the scale: 0..40 with six labels has raw 8 and scale 1, hence
  // step 10. For 0..100, raw is 20 and the loop picks 20.
  double step = 10.0 * scale;
  for (const double m : {1.0, 2.0, 5.0})
    if (m * scale >= raw * (1 - 1e-9)) {
      step = m * scale;
      break;
    }
  // Round each label to the increment's decimals so that 0.1 + 0.2 reads 0.3.
  const double digits = std::max(0.0, -std::floor(std::log10(step)) + 1);
  const double unit = std::pow(10.0, std::min(digits, 12.0));
  // Multiplying k by the step avoids a growing sum of errors, and the small tolerances keep labels
  // that fall on lo or hi.
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k += 1) {
    ticks.push_back(std::round(k * step * unit) / unit);
    if (int(ticks.size()) > maxLabels) break;
  }
  return ticks;
}
