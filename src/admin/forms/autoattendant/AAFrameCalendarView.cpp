/*
 * Paints a week as a grid of 7 days by 24 hours with the schedules on top, and lets the mouse
 * select a record or drag one of its time borders. RefreshSchedules works out the cell size and
 * has the records rebuild their rectangles, which painting then reads. Records work in coordinates
 * relative to the grid's corner, so the mouse handlers subtract that corner and paintEvent
 * translates by it. A drag runs from press through move to CancelDragging, which reports a change
 * once, at the end.
 */
#include "AAFrameCalendarView.h"

#include <QRegularExpression>

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kLeftHeader = 44;
constexpr int kTopHeader = 22;

const QColor kColors[16] = {{0, 128, 0},     {128, 0, 128},   {255, 0, 0},     {0, 0, 128},
                            {0, 128, 128},   {0, 255, 255},   {255, 255, 0},   {0, 255, 0},
                            {128, 128, 128}, {128, 0, 0},     {128, 128, 0},   {192, 192, 192},
                            {0, 0, 255},     {255, 0, 255},   {192, 192, 192}, {255, 255, 255}};

}  // namespace

// Index 3 gives entry 3; from index 15 on, all schedules share the last entry, as 20 becomes
// min(21, 16) - 1 = 15.
QColor TFrameCalendarView::ScheduleColor(int index) { return kColors[std::min(index + 1, 16) - 1]; }

TFrameCalendarView::TFrameCalendarView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameCalendar"));
  // Without tracking, moves arrive only while a button is down, and the resize cursor would not
  // appear on hovering over a border.
  setMouseTracking(true);
  setMinimumSize(300, 240);
  HintWnd = new QLabel(this);
  HintWnd->setStyleSheet(QStringLiteral("background: #ffffe1; border: 1px solid gray; padding: 1px"));
  HintWnd->hide();
  const QDate today = QDate::currentDate();
  // Qt counts Monday as 1 and Sunday as 7, so the remainder is the number of days since Sunday:
  // Wednesday goes back 3, Sunday 0.
  SetStartWeekDay(today.addDays(-(today.dayOfWeek() % 7)));
}

void TFrameCalendarView::SetSchedules(TUIScheduleList* list) {
  // The list is referenced, not copied, so it must outlive its use here. The focus is cleared
  // because it may point to a record of the previous list.
  FSchedules = list;
  FFocusedRecord = nullptr;
  RefreshSchedules();
}

void TFrameCalendarView::SetStartWeekDay(const QDate& sunday) {
  FStartWeekDay = sunday;
  // Called before the refresh, so that anything the handler changes, such as Holidays, is already
  // in place when CalcRects runs.
  if (OnWeekChanged) OnWeekChanged();
  RefreshSchedules();
  if (OnUpdateControls) OnUpdateControls();
}

QRect TFrameCalendarView::gridRect() const {
  return QRect(kLeftHeader, kTopHeader, width() - kLeftHeader - 1, height() - kTopHeader - 1);
}

void TFrameCalendarView::CalculateSizes() {
  // Whole pixels only: at the minimum width of 300 the grid has 255, giving 7 cells of 36 and 3
  // pixels left over. The lower limit of 1 holds even when the widget is smaller than its headers.
  FCellWidth = std::max(1, gridRect().width() / 7);
  FCellHeight = std::max(1, gridRect().height() / 24);
}

void TFrameCalendarView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  CalculateSizes();
  RefreshSchedules();
}

// The rectangles depend on the week, the cell size, the holidays and the records' times, so call
// this after changing any of them. update() only queues the repaint.
void TFrameCalendarView::RefreshSchedules() {
  CalculateSizes();
  if (FSchedules)
    for (int i = 0; i < FSchedules->Count(); ++i)
      if (TUIScheduleRecord* r = FSchedules->Records(i)) r->CalcRects(FStartWeekDay, FCellWidth, FCellHeight, &Holidays);
  update();
}

// Sets the flag on every record in the list, so at most one stays focused; null clears the
// selection without calling OnPosChanged. Clear the focus before deleting the focused record,
// since painting and the mouse handlers use the pointer.
void TFrameCalendarView::SetFocusedRecord(TUIScheduleRecord* r) {
  FFocusedRecord = r;
  if (FSchedules)
    for (int i = 0; i < FSchedules->Count(); ++i)
      if (TUIScheduleRecord* s = FSchedules->Records(i)) s->FIsFocused = s == r;
  if (r && OnPosChanged) OnPosChanged();
  RefreshSchedules();
}

QString TFrameCalendarView::DayHeader(const QDate& day, const QLocale& locale) {
  // The short date form without its year (and the separator next to it).
  static const QRegularExpression year(QStringLiteral("[^dMy]*y+[^dMy]*"));
  QString format = locale.dateFormat(QLocale::ShortFormat);
  // "M/d/yy" becomes "M/d" and "yyyy-MM-dd" becomes "MM-dd".
  format.remove(year);
  return locale.dayName(day.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(',') + locale.toString(day, format);
}

std::pair<QString, QString> TFrameCalendarView::HourLabel(int hour, const QLocale& locale) {
  // Qt marks a 12-hour format with "AP" or "ap", so the letter "a" tells it from one such as
  // "HH:mm".
  const bool twelve = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
  if (!twelve) return {QString::number(hour % 24), QStringLiteral("00")};
  const int h = hour % 12;
  // Only midnight and noon carry am or pm: 0 and 24 give "12 am", 12 gives "12 pm", and 14 gives
  // "2 00".
  const QString suffix = hour % 24 == 0 ? QStringLiteral("am") : hour == 12 ? QStringLiteral("pm") : QStringLiteral("00");
  return {QString::number(h == 0 ? 12 : h), suffix};
}

void TFrameCalendarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  const QRect g = gridRect();
  const QLocale locale;
  // Day headers: short day name and the date without the year; today underlined.
  for (int j = 0; j < 7; ++j) {
    const QDate d = FStartWeekDay.addDays(j);
    QFont f = font();
    f.setUnderline(d == QDate::currentDate());
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const QRect head(g.left() + j * FCellWidth, 0, FCellWidth, kTopHeader);
    p.drawText(head, Qt::AlignCenter, DayHeader(d, locale));
  }
  p.setFont(font());
  // Hour rows, alternating shades, white lines.
  for (int h = 1; h <= 24; ++h) {
    // One pixel is left free between rows for the white lines drawn afterwards.
    const QRect row(g.left(), g.top() + (h - 1) * FCellHeight + 1, 7 * FCellWidth, FCellHeight - 1);
    p.fillRect(row, h % 2 ? QColor(236, 241, 250) : QColor(226, 233, 246));
  }
  p.setPen(Qt::white);
  for (int h = 1; h <= 24; ++h) p.drawLine(g.left(), g.top() + h * FCellHeight, g.left() + 7 * FCellWidth, g.top() + h * FCellHeight);
  for (int i = 1; i <= 7; ++i) p.drawLine(g.left() + i * FCellWidth, g.top(), g.left() + i * FCellWidth, g.top() + 24 * FCellHeight);
  // Hour labels every second hour.
  p.setPen(palette().color(QPalette::WindowText));
  QFont small = font();
  small.setPointSize(8);
  const QFontMetrics smallMetrics(small);
  // The width of "pm" is reserved for every suffix, so the hour numbers line up at the same right
  // edge.
  const int suffixWidth = smallMetrics.horizontalAdvance(QStringLiteral("pm"));
  // The hour column's right edge, and under each suffix a line to that edge.
  const int edge = kLeftHeader - 1;
  p.drawLine(edge, g.top(), edge, g.top() + 24 * FCellHeight);
  // Runs to 24 inclusive, so the bottom edge of the grid gets a label too.
  for (int h = 0; h <= 24; h += 2) {
    const int y = g.top() + h * FCellHeight;
    const auto [hour, suffix] = HourLabel(h, locale);
    p.setFont(font());
    p.drawText(QRect(0, y - 8, kLeftHeader - 6 - suffixWidth, 16), Qt::AlignRight | Qt::AlignVCenter, hour);
    p.setFont(small);
    p.drawText(QRect(kLeftHeader - 6 - suffixWidth, y - 12, suffixWidth + 4, 12), Qt::AlignLeft | Qt::AlignBottom, suffix);
    p.drawLine(kLeftHeader - 6 - suffixWidth, y, edge, y);
  }
  p.setFont(font());
  // With no list or a disabled widget, the empty grid is all that is shown.
  if (!FSchedules || !isEnabled()) return;
  // Lower priority first, the selected record last of all.
  p.translate(g.topLeft());
  auto draw = [&](TUIScheduleRecord* r, int index) {
    const QColor c = ScheduleColor(index);
    for (const QRect& rect : r->FRects) {
      p.setPen(QPen(c, r == FFocusedRecord ? 5 : 1));
      p.setBrush(Qt::white);
      p.drawRect(rect);
      // The colour strip on the left marks unselected records; the selected one has the thick
      // outline instead.
      if (r != FFocusedRecord) p.fillRect(QRect(rect.left(), rect.top(), 4, rect.height()), c);
      if (rect.height() >= 10 && rect.width() >= 10) {
        QFont bold = font();
        bold.setBold(true);
        bold.setUnderline(true);
        p.setFont(bold);
        p.setPen(c);
        const QFontMetrics fm(bold);
        // Low boxes get a smaller top margin: with a font height of 15, a box 30 high gives 15 >=
        // 14 and a margin of 2, while one 40 high gives 15 < 24 and a margin of 8.
        const int top = fm.height() >= rect.height() - 16 ? 2 : 8;
        // drawText takes the baseline here, so the ascent is added to place the top of the text at
        // the margin.
        p.drawText(rect.left() + 8, rect.top() + top + fm.ascent(),
                   fm.elidedText(QLatin1Char('"') + r->Name + QLatin1Char('"'), Qt::ElideRight, rect.width() - 10));
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(rect.left() + 8, rect.top() + top + fm.height() + QFontMetrics(font()).ascent(),
                   QFontMetrics(font()).elidedText(r->AAName, Qt::ElideRight, rect.width() - 10));
      }
    }
  };
  // Index 0 is painted last of the unselected records, and mousePressEvent searches from index 0
  // upward, so a click on overlapping records picks the one on top. Keep the two orders opposite.
  for (int i = FSchedules->Count() - 1; i >= 0; --i)
    if (TUIScheduleRecord* r = FSchedules->Records(i); r && r != FFocusedRecord) draw(r, i);
  if (FFocusedRecord) draw(FFocusedRecord, FSchedules->IndexOf(FFocusedRecord));
}

void TFrameCalendarView::mousePressEvent(QMouseEvent* e) {
  // The second press of a double click arrives as the double click alone.
  const QPoint pt = e->position().toPoint() - gridRect().topLeft();
  const bool right = e->button() == Qt::RightButton;
  int border = 0;
  // Only the focused record's borders can be dragged, and they are tested before any selection. An
  // unset MayModify counts as permission; when it refuses, the press goes on as an ordinary click.
  if (!right && FFocusedRecord && FFocusedRecord->BorderTest(pt.x(), pt.y(), border) && (!MayModify || MayModify())) {
    FIsDragging = true;
    FDraggingBorder = border;
    return;
  }
  // A press inside the focused record keeps it, even where others overlap, which matches its being
  // painted on top. A press on empty grid clears the selection.
  if (!FFocusedRecord || !FFocusedRecord->HitTest(pt.x(), pt.y())) {
    TUIScheduleRecord* hit = nullptr;
    if (FSchedules)
      for (int i = 0; i < FSchedules->Count() && !hit; ++i)
        if (TUIScheduleRecord* r = FSchedules->Records(i); r && r->HitTest(pt.x(), pt.y())) hit = r;
    SetFocusedRecord(hit);
  }
  // Runs after the selection and before the popup, so the controls already reflect the record the
  // menu is opened for.
  if (OnUpdateControls) OnUpdateControls();
  if (right && OnPopup) OnPopup(e->globalPosition().toPoint());
}

void TFrameCalendarView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint() - gridRect().topLeft();
  if (FIsDragging && FFocusedRecord) {
    // Leaving the record sideways ends the drag but undoes nothing: the time reached so far stays
    // and is reported.
    if (!FFocusedRecord->BorderTest_X_Only(pt.x())) {
      CancelDragging();
      return;
    }
    if (FFocusedRecord->ExtendTimeBorderTo(pt.y(), FCellHeight, FDraggingBorder)) {
      // Border 0 is the start time, any other value the end time.
      const QTime t = FDraggingBorder == 0 ? FFocusedRecord->TimeFrom : FFocusedRecord->TimeTo;
      HintWnd->setText(QLocale().toString(t, QLocale::ShortFormat));
      HintWnd->adjustSize();
      // The label is a child of the widget, so it is placed by the widget's coordinates, not by
      // the grid-relative `pt`.
      HintWnd->move(e->position().toPoint() + QPoint(5, 0));
      HintWnd->show();
      FFocusedRecord->Modified = true;
      FIsModified = true;
      RefreshSchedules();
    }
    return;
  }
  int border = 0;
  setCursor(FFocusedRecord && FFocusedRecord->BorderTest(pt.x(), pt.y(), border) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

// Also runs after a plain click; with FIsModified unset it reports nothing.
void TFrameCalendarView::mouseReleaseEvent(QMouseEvent*) { CancelDragging(); }

void TFrameCalendarView::leaveEvent(QEvent*) {
  if (FIsDragging) CancelDragging();
}

// The first click of the pair has already passed through mousePressEvent, so the selection is set
// when OnEdit runs.
void TFrameCalendarView::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnEdit) OnEdit();
}

// Ends a drag and keeps its result; the old time is not restored.
void TFrameCalendarView::CancelDragging() {
  FIsDragging = false;
  setCursor(Qt::ArrowCursor);
  HintWnd->hide();
  if (FIsModified) {
    // Cleared before the callback, so a handler that leads back here does not report the same
    // change twice.
    FIsModified = false;
    if (OnModified) OnModified();
  }
}
