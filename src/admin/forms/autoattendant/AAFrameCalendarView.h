// The week calendar of the schedule window: 7 day columns (Sunday first) by 24 hour rows with
// the selected auto attendant's schedules drawn on it; a click selects a schedule, its top or
// bottom border can be dragged to another quarter hour.
#pragma once

#include "SchedulerDef.h"

#include <QDate>
#include <QLocale>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;

class TFrameCalendarView : public QWidget {
  Q_OBJECT
public:
  explicit TFrameCalendarView(QWidget* parent = nullptr);

  void SetSchedules(TUIScheduleList* list);
  TUIScheduleList* Schedules() const { return FSchedules; }
  void SetStartWeekDay(const QDate& sunday);
  QDate StartWeekDay() const { return FStartWeekDay; }
  void SetFocusedRecord(TUIScheduleRecord* r);
  TUIScheduleRecord* FocusedSchedule() const { return FFocusedRecord; }
  void UnselectAll() { SetFocusedRecord(nullptr); }
  void RefreshSchedules();
  bool IsModified() const { return FIsModified; }
  void ClearModified() { FIsModified = false; }

  // Where the window hears about the calendar.
  std::function<void()> OnPosChanged;
  std::function<void()> OnModified;  // a drag changed a time
  std::function<void()> OnEdit;      // double click
  std::function<void(const QPoint& global)> OnPopup;  // right press, after the selection
  std::function<bool()> MayModify;
  std::function<void()> OnWeekChanged;
  std::function<void()> OnUpdateControls;  // after every press and once a new week is drawn
  TScheduleHolidays Holidays;

  int CellWidth() const { return FCellWidth; }
  int CellHeight() const { return FCellHeight; }
  static QColor ScheduleColor(int index);
  // A day's header: its short name and the locale's short date without the year.
  static QString DayHeader(const QDate& day, const QLocale& locale);
  // The label of an hour line (0 to 24) and its small suffix: 24-hour form with "00", or, where
  // the locale's short time has am/pm, 12-hour form with "am" at midnight and "pm" at noon.
  static std::pair<QString, QString> HourLabel(int hour, const QLocale& locale);

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  QRect gridRect() const;
  void CalculateSizes();
  void CancelDragging();

  TUIScheduleList* FSchedules = nullptr;
  TUIScheduleRecord* FFocusedRecord = nullptr;
  QDate FStartWeekDay;
  int FCellWidth = 1;
  int FCellHeight = 1;
  bool FIsDragging = false;
  int FDraggingBorder = 0;
  bool FIsModified = false;
  QLabel* HintWnd = nullptr;
};
