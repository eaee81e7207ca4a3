// The "Auto Attendant Schedule" window: the auto attendants with their enabled flags and each
// one's ordered schedule list, edited locally and stored in one transaction on Apply; and the
// "Schedule Record" dialog with its frames.
#pragma once

#include "core/MessageDlg.h"

#include "SchedulerDef.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TAAScheduleList;
class TFrameCalendarView;
class TFrameTableView;
class TFrameHoliday;
class TVelmSystemServiceList;

// The days a schedule runs on. The week frame below is one; a days dialog of another window may
// stand in its place through the same two calls.
class IAADaysOfWeekEditor {
public:
  virtual ~IAADaysOfWeekEditor() = default;
  virtual TWeekDaysSet ADaysSet() const = 0;
  virtual void SetDaysSet(TWeekDaysSet days) = 0;
};

class TFrameWeekAdmin : public QWidget, public IAADaysOfWeekEditor {
  Q_OBJECT
public:
  explicit TFrameWeekAdmin(QWidget* parent = nullptr);
  TWeekDaysSet ADaysSet() const override;
  void SetDaysSet(TWeekDaysSet days) override;
  QCheckBox* Boxes[7] = {};  // CheckBox1 (Sunday) .. CheckBox7 (Saturday)
};

class TFrameDateRange : public QWidget {
  Q_OBJECT
public:
  explicit TFrameDateRange(QWidget* parent = nullptr);
  QLabel* lbFrom = nullptr;
  QLabel* lbTo = nullptr;
  QDateEdit* DateFrom = nullptr;
  QDateEdit* DateTo = nullptr;
};

class TfrmScheduleRecord : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmScheduleRecord(QWidget* parent = nullptr);

  void SetWarning(bool b);
  void DateTypeGroupClick();
  void checkAllDayClick();
  // The time pickers and their labels follow "Active all day long" (and the edit right).
  void UpdateTimeControls();
  void btOkClick();
  TDateType DateType() const;
  void SetDateType(TDateType t);
  static bool EditAllowed();

  QLineEdit* edName = nullptr;
  QRadioButton* rbType[4] = {};
  TFrameWeekAdmin* FrameWeek1 = nullptr;
  TFrameDateRange* FrameDateRange1 = nullptr;
  TFrameHoliday* FrameHoliday1 = nullptr;
  QCheckBox* checkAllDay = nullptr;
  QTimeEdit* TimeFrom = nullptr;
  QTimeEdit* TimeTo = nullptr;
  QLabel* lbTimeFrom = nullptr;
  QLabel* lbTimeTo = nullptr;
  QComboBox* cbWorkflow = nullptr;
  QLabel* lbWarning = nullptr;
  QLabel* imgWarning = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
};

class TfrmAAScheduler : public QWidget {
  Q_OBJECT
public:
  explicit TfrmAAScheduler(QWidget* parent = nullptr);
  ~TfrmAAScheduler() override;

  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool v);
  bool IsUploadAllowed() const { return FIsUploadAllowed; }
  void Modified();
  // Stores every change in one transaction; false when the system refused (still modified).
  bool Apply();
  void RollbackChanges();
  void UTC_ListUpdatePosition() { AAListUpdatePosition(); }

  // The list the window edits (for tests and the wrapper).
  TAAScheduleList& AAList() { return *FAAList; }
  TUIScheduleList* ScheduleList() const { return FScheduleList; }
  int SelectedSchedule() const;

  QTreeWidget* AAListView = nullptr;
  TFrameTableView* FrameTable = nullptr;
  QTreeWidget* ScheduleGrid = nullptr;  // the table frame's list
  QTabWidget* Pages = nullptr;
  QLabel* ScheduleHeaderLabel = nullptr;
  QLabel* CalendarHeaderLabel = nullptr;
  QLabel* WeekLabel = nullptr;
  QPushButton* btPrevWeek = nullptr;
  QPushButton* btNextWeek = nullptr;
  TFrameCalendarView* FrameCalendar = nullptr;
  QAction* aNew = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;
  QAction* aMoveUp = nullptr;
  QAction* aMoveDown = nullptr;
  QAction* aUnselectAll = nullptr;
  // The pop-up menu of the table and the calendar; its "&Select" submenu (calendar page) lists
  // the schedules drawn in the displayed week.
  QMenu* SchedulePopup = nullptr;
  QMenu* FocusScheduleMenu = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* btApply = nullptr;

  void aNewExecute();
  void aEditExecute();
  void aDeleteExecute();
  void Move(int delta);
  void btCloseClick();

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void ReadGlobalVars();
  void CheckPermissions();
  void LoadAAListView();
  void UpdatePositionsInGrids();
  void AAListUpdatePosition();
  void RefreshScheduleTableView();
  void UpdateControls();
  void PrepareUndo();
  bool SaveScheduleList();
  void ReloadWorkFlowItems(QComboBox* combo);
  void UpdateRecord(int row, TfrmScheduleRecord& dlg);
  void RollbackAfterExternalChanges();
  void fillDialogCommon(TfrmScheduleRecord& dlg);
  void UpdateWeekLabel();
  void SelectRow(int row);

  std::unique_ptr<TAAScheduleList> FAAList;
  std::unique_ptr<TVelmSystemServiceList> FSystemServices;
  TUIScheduleList* FScheduleList = nullptr;
  RulesReader::TRulesWriter FRulesWriter;
  std::vector<std::vector<QString>> FScheduleUndo;  // per auto attendant, the records' texts
  std::vector<bool> FAAUndo;
  std::vector<DB_ID> FDeletedSchedules;
  std::vector<DB_ID> FRefusedDeletions;  // refused by the system in the last save, not tried again
  bool FIsModified = false;
  bool FIsUploadAllowed = false;
  bool FInternalChanges = false;
  bool FShown = false;
  int FLastPosInAAGrid = 0;
  QString FOriginalCaption;
};

// True when no schedule uses the project; else false with the auto attendant's name.
bool AA_CheckProjectReferences(const QString& projectName, QString* whereUsed);
// False when the auto attendant of that service has a schedule.
bool AA_CheckSystemServiceReferences(const DB_ID& serviceID);
