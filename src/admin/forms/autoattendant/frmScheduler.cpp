/*
 * Shows the auto attendants with the schedules of the selected one, lets an administrator change
 * them, and stores the result in one transaction. The window works on records owned by FAAList;
 * FScheduleList points at the selected auto attendant's list, and the table and the calendar are
 * two views of it. Edits go from the schedule dialog through UpdateRecord into a record, Modified
 * turns the pending state on, and Apply writes everything or puts the records' state back.
 * PrepareUndo must take its snapshot after every load or successful Apply, because RollbackChanges
 * rebuilds the lists from it. Messages about changes made elsewhere cause a reload, except while
 * Apply itself is running.
 */
#include "core/ServerRecords.h"

#include "frmScheduler.h"

#include "AAFrameCalendarView.h"
#include "AAFrameTableView.h"
#include "AAProjectManager.h"
#include "Scheduler_Classes.h"
#include "frmHolidaysListU.h"

#include "common/Tools.h"
#include "common/VelmIni.h"
#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/InternMessages.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <algorithm>
#include <QMenu>
#include <QStyle>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace RulesReader;

namespace {

// A click into a time box selects the section under the cursor, as an arrow key does, so typed
// digits replace it at once (a full section with a bare cursor takes no digit).
class TSectionOnClick : public QObject {
public:
  // The time box is the parent, so the filter is destroyed together with the box it refers to.
  explicit TSectionOnClick(QTimeEdit* edit) : QObject(edit), FEdit(edit) {}
  // Acts on the release, when the line edit has already placed its cursor. Text selected by
  // dragging is left alone, and the event is passed on in each case, so normal mouse handling
  // still takes place.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) {
      auto* line = qobject_cast<QLineEdit*>(watched);
      if (line && !line->hasSelectedText() && FEdit->isEnabled()) {
        const QDateTimeEdit::Section s = FEdit->currentSection();
        // With the cursor in no section the first one is selected, so typed digits still have a
        // target.
        FEdit->setSelectedSection(s == QDateTimeEdit::NoSection ? FEdit->sectionAt(0) : s);
      }
    }
    return false;
  }

private:
  QTimeEdit* FEdit;
};

// The position in this table is also the number cast to TWeekDays in the week frame, so the order
// of the captions must stay in step with that enumeration.
const char* const kDayCaptions[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The rights are read from the current profile at each call, so a new login is taken into account
// the next time something asks.
bool mayModify() { return Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artAAWorkflow); }

// The text is English whatever the system's language, and has no year: 5 March 2000 gives "Mar 5".
// The year in the record carries no meaning for the user.
QString monthDay(const QDate& d) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, QStringLiteral("MMM d")); }

// Builds the text of the table's days column; which fields of the record count depends on
// DateType. A date range from 24 to 26 December reads "From Dec 24 To Dec 26".
QString daysText(const TUIScheduleRecord& r) {
  switch (r.DateType) {
    case dtDaysOfWeek:
      return DaysToStr(ToWeekDaysSet(r.DaysOfWeek), true);
    case dtDateFrame:
      return QStringLiteral("From %1 To %2").arg(monthDay(r.DateFrom), monthDay(r.DateTo));
    case dtFromDate:
      return QStringLiteral("On %1").arg(monthDay(r.DateFrom));
    case dtHolidays: {
      // A null holiday ID stands for holidays in general, not for a missing choice; aEditExecute
      // reads it the same way.
      if (IsNullId(r.HolidayID)) return QStringLiteral("Holidays");
      THolidayList* list = CentralLists().VelmHolidays;
      const THolidayRecord* h = list ? list->GetHolidayByID(r.HolidayID) : nullptr;
      // The ID may name a holiday that the central list does not hold, or the list may not exist;
      // the row then still gets a neutral text.
      return h ? h->GetFormattedText() : QStringLiteral("Holiday");
    }
  }
  return {};
}

// Times appear in 24-hour form, such as "09:00 - 17:30". A schedule that runs to the end of the
// day shows its end as 00:00, for example "18:00 - 00:00".
QString timeText(const TUIScheduleRecord& r) {
  if (r.IsAllDay()) return QStringLiteral("All day long");
  return r.TimeFrom.toString(QStringLiteral("hh:mm")) + QStringLiteral(" - ") + r.TimeTo.toString(QStringLiteral("hh:mm"));
}

}  // namespace

// ---- frames ----------------------------------------------------------------------------------
TFrameWeekAdmin::TFrameWeekAdmin(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameWeek1"));
  auto* group = new QGroupBox(QStringLiteral("Days of week"), this);
  auto* g = new QGridLayout(group);
  for (int i = 0; i < 7; ++i) {
    Boxes[i] = new QCheckBox(QLatin1String(kDayCaptions[i]), group);
    Boxes[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    // All days start ticked, so a new schedule of this type applies to the whole week until the
    // user narrows it.
    Boxes[i]->setChecked(true);
    // Fills the first column with four days and the second with three: Wednesday (3) lands in row
    // 3, column 0, and Thursday (4) in row 0, column 1.
    g->addWidget(Boxes[i], i % 4, i / 4);
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(group);
}

// The result may be empty; the frame does not object to that, btOkClick does.
TWeekDaysSet TFrameWeekAdmin::ADaysSet() const {
  TWeekDaysSet set;
  for (int i = 0; i < 7; ++i)
    if (Boxes[i]->isChecked()) set.Include(TWeekDays(i));
  return set;
}

void TFrameWeekAdmin::SetDaysSet(TWeekDaysSet days) {
  for (int i = 0; i < 7; ++i) Boxes[i]->setChecked(days.Contains(TWeekDays(i)));
}

TFrameDateRange::TFrameDateRange(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameDateRange1"));
  lbFrom = new QLabel(QStringLiteral("From"), this);
  lbTo = new QLabel(QStringLiteral("To"), this);
  DateFrom = new QDateEdit(this);
  DateFrom->setObjectName(QStringLiteral("DateFrom"));
  DateTo = new QDateEdit(this);
  DateTo->setObjectName(QStringLiteral("DateTo"));
  // The user's own short date format is used with its year taken out, because the year of these
  // boxes is only a carrier.
  const QString fmt = GetDateFormatWOYear(QLocale().dateFormat(QLocale::ShortFormat));
  for (QDateEdit* e : {DateFrom, DateTo}) {
    e->setDisplayFormat(fmt.isEmpty() ? QStringLiteral("M/d") : fmt);
    // Both boxes are held inside the year 2000. It is a leap year, so 29 February can be entered,
    // and dates set from code must be moved to that year first.
    e->setDateRange(QDate(2000, 1, 1), QDate(2000, 12, 31));
  }
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(lbFrom, 0, 0);
  g->addWidget(DateFrom, 0, 1);
  g->addWidget(lbTo, 1, 0);
  g->addWidget(DateTo, 1, 1);
  g->setRowStretch(2, 1);
}

// ---- the schedule dialog ---------------------------------------------------------------------
bool TfrmScheduleRecord::EditAllowed() { return mayModify(); }

TfrmScheduleRecord::TfrmScheduleRecord(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmScheduleRecord"));
  // The right is asked once here for the caption and the fields; DateTypeGroupClick and
  // UpdateTimeControls ask again whenever they enable something.
  const bool allowed = EditAllowed();
  setWindowTitle(allowed ? QStringLiteral("Schedule Record") : QStringLiteral("Schedule Record (Read Only)"));
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(TUIScheduleRecord::kMaxNameLength);
  // Without the right the name is read-only rather than disabled, so it can still be selected and
  // copied.
  edName->setReadOnly(!allowed);
  auto* typeGroup = new QGroupBox(QStringLiteral("Schedule type"), this);
  typeGroup->setObjectName(QStringLiteral("DateTypeGroup"));
  auto* tl = new QVBoxLayout(typeGroup);
  // The order of the captions is the order of TDateType, since the button's index is cast to that
  // type and back.
  const char* const captions[4] = {"Days of &week", "&Date range", "O&n date", "Ho&lidays"};
  for (int i = 0; i < 4; ++i) {
    rbType[i] = new QRadioButton(QLatin1String(captions[i]), typeGroup);
    rbType[i]->setObjectName(QStringLiteral("rbDateType%1").arg(i));
    tl->addWidget(rbType[i]);
    // The signal clicked comes from the user only, not from setChecked. Code that changes the type
    // must therefore go through SetDateType, which calls the handler itself.
    connect(rbType[i], &QRadioButton::clicked, this, &TfrmScheduleRecord::DateTypeGroupClick);
  }
  rbType[0]->setChecked(true);
  FrameWeek1 = new TFrameWeekAdmin(this);
  FrameDateRange1 = new TFrameDateRange(this);
  FrameDateRange1->hide();
  FrameHoliday1 = new TFrameHoliday(this);
  FrameHoliday1->hide();
  checkAllDay = new QCheckBox(QStringLiteral("Active all day long"), this);
  checkAllDay->setObjectName(QStringLiteral("checkAllDay"));
  TimeFrom = new QTimeEdit(this);
  TimeFrom->setObjectName(QStringLiteral("TimeFrom"));
  TimeTo = new QTimeEdit(this);
  TimeTo->setObjectName(QStringLiteral("TimeTo"));
  const QString tf = GetTimeFormatForTimePicker();
  for (QTimeEdit* t : {TimeFrom, TimeTo}) {
    t->setDisplayFormat(tf.isEmpty() ? QStringLiteral("HH:mm") : tf);
    // Mouse events reach the line edit inside the time box, not the box, so the filter has to be
    // installed there.
    if (auto* line = t->findChild<QLineEdit*>()) line->installEventFilter(new TSectionOnClick(t));
  }
  cbWorkflow = new QComboBox(this);
  cbWorkflow->setObjectName(QStringLiteral("cbWorkflow"));
  lbWarning = new QLabel(QStringLiteral("This schedule is overlapped by other schedules that have higher priority of execution!"), this);
  lbWarning->setObjectName(QStringLiteral("lbWarning"));
  lbWarning->setWordWrap(true);
  lbWarning->setStyleSheet(QStringLiteral("color: #a00000"));
  lbWarning->hide();
  imgWarning = new QLabel(this);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  imgWarning->hide();
  btOk = new QPushButton(QStringLiteral("&OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));

  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
  g->addWidget(edName, 0, 1, 1, 3);
  g->addWidget(typeGroup, 1, 0, 3, 2);
  // The three frames share the same grid cells; DateTypeGroupClick shows the one that fits the
  // type and hides the others.
  g->addWidget(FrameWeek1, 1, 2, 3, 2);
  g->addWidget(FrameDateRange1, 1, 2, 3, 2);
  g->addWidget(FrameHoliday1, 1, 2, 3, 2);
  g->addWidget(checkAllDay, 4, 0, 1, 2);
  lbTimeFrom = new QLabel(QStringLiteral("From"), this);
  lbTimeFrom->setObjectName(QStringLiteral("lbTimeFrom"));
  lbTimeTo = new QLabel(QStringLiteral("To"), this);
  lbTimeTo->setObjectName(QStringLiteral("lbTimeTo"));
  g->addWidget(lbTimeFrom, 5, 0);
  g->addWidget(TimeFrom, 5, 1);
  g->addWidget(lbTimeTo, 5, 2);
  g->addWidget(TimeTo, 5, 3);
  g->addWidget(new QLabel(QStringLiteral("Script"), this), 6, 0);
  g->addWidget(cbWorkflow, 6, 1, 1, 3);
  auto* warning = new QHBoxLayout;
  warning->addWidget(imgWarning, 0, Qt::AlignTop);
  warning->addWidget(lbWarning, 1);
  g->addLayout(warning, 7, 0, 1, 4);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(btCancel);
  g->addLayout(bl, 8, 0, 1, 4);

  // The Cancel button is left out of this list so that a read-only dialog can still be closed by
  // it.
  for (QWidget* w : std::initializer_list<QWidget*>{btOk, typeGroup, checkAllDay, TimeFrom, TimeTo, cbWorkflow,
                                                    FrameWeek1, FrameDateRange1, FrameHoliday1})
    w->setEnabled(allowed);
  // The holiday frame reports through this callback whether its present choice can be accepted,
  // and OK follows it.
  FrameHoliday1->OnCanAccept = [this](bool ok) { btOk->setEnabled(ok); };
  connect(checkAllDay, &QCheckBox::clicked, this, &TfrmScheduleRecord::checkAllDayClick);
  connect(btOk, &QPushButton::clicked, this, &TfrmScheduleRecord::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Turns the index of the checked button into the type. The days of the week are the fallback when
// no button is checked.
TDateType TfrmScheduleRecord::DateType() const {
  for (int i = 0; i < 4; ++i)
    if (rbType[i]->isChecked()) return TDateType(i);
  return dtDaysOfWeek;
}

// Checking the button does not emit clicked, so the handler is called by hand to bring the frames
// in line with the type.
void TfrmScheduleRecord::SetDateType(TDateType t) {
  rbType[t]->setChecked(true);
  DateTypeGroupClick();
}

// Brings the right-hand side in line with the type. A single date uses the range frame too, with
// its second box hidden and the first label changed to "On".
void TfrmScheduleRecord::DateTypeGroupClick() {
  const TDateType t = DateType();
  // OK is first set by the user's rights, which clears a refusal left by the holiday frame. The
  // holiday frame's update comes last, so an answer it gives through OnCanAccept is not
  // overwritten.
  btOk->setEnabled(EditAllowed());
  FrameWeek1->setVisible(t == dtDaysOfWeek);
  FrameDateRange1->setVisible(t == dtDateFrame || t == dtFromDate);
  FrameHoliday1->setVisible(t == dtHolidays);
  FrameDateRange1->lbFrom->setText(t == dtFromDate ? QStringLiteral("On ") : QStringLiteral("From"));
  FrameDateRange1->lbTo->setVisible(t == dtDateFrame);
  FrameDateRange1->DateTo->setVisible(t == dtDateFrame);
  if (t == dtHolidays) FrameHoliday1->UpdateButtons();
}

// Changes only what is enabled and leaves the times as they are. aEditExecute needs this, because
// checkAllDayClick would replace the record's times with the present time.
void TfrmScheduleRecord::UpdateTimeControls() {
  const bool on = !checkAllDay->isChecked() && EditAllowed();
  for (QWidget* w : std::initializer_list<QWidget*>{TimeFrom, TimeTo, lbTimeFrom, lbTimeTo}) w->setEnabled(on);
}

void TfrmScheduleRecord::checkAllDayClick() {
  const bool all = checkAllDay->isChecked();
  UpdateTimeControls();
  // Unticking the box starts both times at the current minute, with the seconds dropped. If the
  // user leaves them equal, UpdateRecord stores the schedule as lasting all day.
  if (!all) {
    const QTime now = QTime::currentTime();
    TimeFrom->setTime(QTime(now.hour(), now.minute()));
    TimeTo->setTime(QTime(now.hour(), now.minute()));
  }
}

void TfrmScheduleRecord::SetWarning(bool b) {
  imgWarning->setVisible(b);
  lbWarning->setVisible(b);
}

// Checks the input in turn and leaves the dialog open at the first failure, with a message. Only a
// complete input reaches accept, so UpdateRecord does not check again.
void TfrmScheduleRecord::btOkClick() {
  // No script is selected when the combo box is empty or when the record's script is no longer
  // offered; both cases end here.
  if (cbWorkflow->currentText().trimmed().isEmpty()) {
    ShowErrorDlg(QStringLiteral("Please, define a script for the schedule record."));
    return;
  }
  // Midnight as the end means the end of the day, so 22:00 to 00:00 passes while 22:00 to 06:00 is
  // refused. Equal times pass as well.
  if (!checkAllDay->isChecked() && TimeFrom->time() > TimeTo->time() && TimeTo->time() != QTime(0, 0)) {
    ShowErrorDlg(QStringLiteral("\"Time From\" can not be greater than \"Time To\".\r\nIf you want to set up an event for "
                                "next day, you should create another schedule."));
    TimeFrom->setFocus();
    return;
  }
  // The day boxes matter only for the weekly type; for the others their state is ignored.
  if (DateType() == dtDaysOfWeek && FrameWeek1->ADaysSet().Bits() == 0) {
    ShowErrorDlg(QStringLiteral("Please, check at least one day of week."));
    return;
  }
  if (!TUIScheduleRecord::IsNameValid(edName->text())) {
    ShowErrorDlg(QStringLiteral("A schedule name can not contain the double quote character (\")."));
    edName->setFocus();
    return;
  }
  accept();
}

// ---- the window ------------------------------------------------------------------------------
TfrmAAScheduler::TfrmAAScheduler(QWidget* parent)
    : QWidget(parent), FAAList(std::make_unique<TAAScheduleList>()), FSystemServices(std::make_unique<TVelmSystemServiceList>()) {
  setObjectName(QStringLiteral("frmAAScheduler"));
  setWindowTitle(QStringLiteral("Auto Attendant Schedule"));
  // The plain caption is kept because CheckPermissions builds the title from it again each time,
  // with or without the read-only suffix.
  FOriginalCaption = windowTitle();
  // Registers the window for bus messages, which arrive in event().
  qtvcl::MessageBus::RegisterWindow(this);

  AAListView = new QTreeWidget(this);
  AAListView->setObjectName(QStringLiteral("AAListView"));
  AAListView->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Extension")});
  AAListView->setRootIsDecorated(false);
  AAListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FrameTable = new TFrameTableView(this);
  // The grid belongs to the table frame; this is a second pointer to it for the many places that
  // work on its rows.
  ScheduleGrid = FrameTable->ScheduleGrid;
  ScheduleHeaderLabel = new QLabel(QStringLiteral("Schedule"), this);
  ScheduleHeaderLabel->setObjectName(QStringLiteral("ScheduleHeaderLabel"));
  auto* table = new QWidget(this);
  table->setObjectName(QStringLiteral("TablePage"));
  auto* tl = new QVBoxLayout(table);
  tl->addWidget(ScheduleHeaderLabel);
  tl->addWidget(FrameTable);
  Pages = new QTabWidget(this);
  Pages->setObjectName(QStringLiteral("PageControl"));
  Pages->addTab(table, QStringLiteral("&Table View"));
  auto* calendar = new QWidget(this);
  calendar->setObjectName(QStringLiteral("CalendarPage"));
  CalendarHeaderLabel = new QLabel(QStringLiteral("Schedule"), calendar);
  CalendarHeaderLabel->setObjectName(QStringLiteral("CalendarHeaderLabel"));
  WeekLabel = new QLabel(calendar);
  WeekLabel->setObjectName(QStringLiteral("WeekLabel"));
  btPrevWeek = new QPushButton(QStringLiteral("<"), calendar);
  btPrevWeek->setObjectName(QStringLiteral("btPrevWeek"));
  btPrevWeek->setToolTip(QStringLiteral("Previous week"));
  btNextWeek = new QPushButton(QStringLiteral(">"), calendar);
  btNextWeek->setObjectName(QStringLiteral("btNextWeek"));
  btNextWeek->setToolTip(QStringLiteral("Next week"));
  for (QPushButton* b : {btPrevWeek, btNextWeek}) b->setFixedWidth(28);
  FrameCalendar = new TFrameCalendarView(calendar);
  auto* cl = new QVBoxLayout(calendar);
  auto* ch = new QHBoxLayout;
  ch->addWidget(CalendarHeaderLabel);
  ch->addStretch();
  ch->addWidget(btPrevWeek);
  ch->addWidget(btNextWeek);
  ch->addWidget(WeekLabel);
  cl->addLayout(ch);
  cl->addWidget(FrameCalendar, 1);
  Pages->addTab(calendar, QStringLiteral("&Calendar View"));
  FrameCalendar->Holidays = AA_CentralHolidays();
  // The callback reads the flag when it is called, so a change of rights reaches the calendar
  // without setting it up again.
  FrameCalendar->MayModify = [this] { return FIsUploadAllowed; };
  FrameCalendar->OnModified = [this] { Modified(); };
  FrameCalendar->OnEdit = [this] { aEditExecute(); };
  // Editing, deleting and moving take their position from the table through SelectedSchedule. The
  // table's selection therefore has to follow the calendar's, or a command given on the calendar
  // would act on another schedule.
  FrameCalendar->OnPosChanged = [this] {
    if (TUIScheduleRecord* r = FrameCalendar->FocusedSchedule()) FrameTable->SetSelectedRec(r);
    UpdateControls();
  };
  FrameCalendar->OnWeekChanged = [this] { UpdateWeekLabel(); };
  connect(btPrevWeek, &QPushButton::clicked, this,
          [this] { FrameCalendar->SetStartWeekDay(FrameCalendar->StartWeekDay().addDays(-7)); });
  connect(btNextWeek, &QPushButton::clicked, this,
          [this] { FrameCalendar->SetStartWeekDay(FrameCalendar->StartWeekDay().addDays(7)); });
  // The label is filled once by hand, because OnWeekChanged reports only later changes.
  UpdateWeekLabel();

  auto makeAction = [this](const char* name, const char* text) {
    auto* a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    // Adding the action to the window itself makes its shortcuts work without the popup menu being
    // open.
    addAction(a);
    return a;
  };
  aNew = makeAction("aNew", "&New...");
  aNew->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N"))});
  aEdit = makeAction("aEdit", "&Edit...");
  aDelete = makeAction("aDelete", "&Delete");
  aMoveUp = makeAction("aMoveUp", "&Up");
  aMoveDown = makeAction("aMoveDown", "&Down");
  // The buttons read their actions' texts as written ("D&own" keeps clear of "&Delete").
  aNew->setIconText(aNew->text());
  aEdit->setIconText(aEdit->text());
  aDelete->setIconText(aDelete->text());
  aMoveUp->setIconText(aMoveUp->text());
  aMoveDown->setIconText(QStringLiteral("D&own"));
  aUnselectAll = makeAction("aUnselectAll", "&Unselect");
  aDelete->setShortcut(QKeySequence(QKeySequence::Delete));
  // Both pages use this one menu; UpdateControls hides the entries that make sense only on the
  // calendar.
  SchedulePopup = new QMenu(this);
  SchedulePopup->setObjectName(QStringLiteral("SchedulePopup"));
  SchedulePopup->addActions({aNew, aEdit, aDelete, aUnselectAll});
  FocusScheduleMenu = SchedulePopup->addMenu(QStringLiteral("&Select"));
  FocusScheduleMenu->setObjectName(QStringLiteral("FocusScheduleMenu"));
  FrameTable->APopupMenu = SchedulePopup;
  FrameTable->AEditAction = aEdit;
  FrameTable->OnChangePos = [this] { UpdateControls(); };
  FrameCalendar->OnPopup = [this](const QPoint& global) { SchedulePopup->exec(global); };
  FrameCalendar->OnUpdateControls = [this] { UpdateControls(); };
  auto* side = new QVBoxLayout;
  const std::pair<const char*, QAction*> buttons[] = {
      {"btCreate", aNew}, {"btDelete", aDelete}, {"btModify", aEdit}, {"btUp", aMoveUp}, {"btDown", aMoveDown}};
  for (const auto& [name, action] : buttons) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    // The default action gives the button its text, enabled state and click, so UpdateControls has
    // to deal with the actions only.
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(80);
    side->addWidget(b);
  }
  side->addStretch();
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btApply = new QPushButton(QStringLiteral("&Apply"), this);
  btApply->setObjectName(QStringLiteral("btApply"));
  // Nothing is pending yet; SetIsModified enables the button with the first change.
  btApply->setEnabled(false);

  auto* top = new QGridLayout(this);
  top->addWidget(new QLabel(QStringLiteral("Available Auto Attendants"), this), 0, 0);
  top->addWidget(AAListView, 1, 0);
  top->addWidget(Pages, 2, 0);
  top->addLayout(side, 2, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btClose);
  bottom->addWidget(btApply);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btHelp"));
  bottom->addWidget(help);
  top->addLayout(bottom, 3, 0, 1, 2);
  top->setRowStretch(1, 1);
  top->setRowStretch(2, 2);

  connect(aNew, &QAction::triggered, this, &TfrmAAScheduler::aNewExecute);
  connect(aEdit, &QAction::triggered, this, &TfrmAAScheduler::aEditExecute);
  connect(aDelete, &QAction::triggered, this, &TfrmAAScheduler::aDeleteExecute);
  connect(aMoveUp, &QAction::triggered, this, [this] { Move(-1); });
  connect(aMoveDown, &QAction::triggered, this, [this] { Move(1); });
  connect(aUnselectAll, &QAction::triggered, this, [this] {
    FrameCalendar->UnselectAll();
    UpdateControls();
  });
  // The two pages offer different commands and use different selections, so a change of page needs
  // the controls worked out again.
  connect(Pages, &QTabWidget::currentChanged, this, [this] { UpdateControls(); });
  connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btClose, &QPushButton::clicked, this, &TfrmAAScheduler::btCloseClick);
  connect(ScheduleGrid, &QTreeWidget::itemDoubleClicked, this, [this] { aEditExecute(); });
  connect(ScheduleGrid, &QTreeWidget::itemSelectionChanged, this, &TfrmAAScheduler::UpdateControls);
  connect(AAListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Without a current item the remembered row is kept, so that UpdatePositionsInGrids can return
    // to it.
    if (!item) return;
    FLastPosInAAGrid = AAListView->indexOfTopLevelItem(item);
    AAListUpdatePosition();
  });
  // This signal reports a click on an enable box, but filling the list could raise it too. Until
  // the first load has ended it is therefore not taken as a change by the user.
  connect(AAListView, &QTreeWidget::itemChanged, this, [this] {
    if (FShown) Modified();
  });
  // Mouse presses in the list go to its viewport, so that is the object to watch.
  AAListView->viewport()->installEventFilter(this);

  ReadGlobalVars();
  // The title, the rights flag and the state of the controls are set here, before the window is
  // first shown.
  CheckPermissions();
  ReadFormPlacement(this, false);
  ReadActivePageTab(Pages);
}

// Writing the page to the settings can throw, and an exception that leaves a destructor ends the
// program, so it is caught here.
TfrmAAScheduler::~TfrmAAScheduler() {
  try {
    SaveActivePageTab(Pages);
  } catch (const qtvcl::EIniFileException&) {
    // the page of this session only
  }
}

void TfrmAAScheduler::closeEvent(QCloseEvent* e) {
  // Pending changes go only when the administrator says so.
  if (FIsModified && FIsUploadAllowed && !DiscardConfirmed()) {
    // Ignoring the event keeps the window open with its changes still pending. The page and the
    // placement are saved only once it is certain that the window closes.
    e->ignore();
    return;
  }
  SaveActivePageTab(Pages);
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

// Loads the lists that the window shares with the rest of the program. All reads are in one try
// block, so a failure of the first also skips the later ones, and the user sees one message.
void TfrmAAScheduler::ReadGlobalVars() {
  try {
    FSystemServices->Velm_GetSystemServiceList();
    if (TAAProjectList* projects = CentralLists().AA_Projects) {
      // The project list is emptied and read anew each time, while the holidays are read only when
      // the central list is still empty.
      projects->Clear();
      projects->Velm_GetProjectFileList();
    }
    if (THolidayList* h = CentralLists().VelmHolidays; h && h->Count() == 0) h->GetHolidayList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Runs at the start and after each new login. The flag is set first, because the rollback and
// UpdateControls both read it.
void TfrmAAScheduler::CheckPermissions() {
  FIsUploadAllowed = mayModify();
  setWindowTitle(FIsUploadAllowed ? FOriginalCaption : FOriginalCaption + QStringLiteral(" (Read Only)"));
  // A user who has lost the right could neither apply nor properly cancel pending changes, so they
  // are undone at once.
  if (!FIsUploadAllowed && FIsModified) RollbackChanges();
  UpdateControls();
}

void TfrmAAScheduler::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The data is loaded at the first showing only; showing the window again must not throw away
  // pending changes.
  if (FShown) return;
  FAAList->GetAAList();
  LoadAAListView();
  UpdatePositionsInGrids();
  // The snapshot is taken from the freshly loaded records, before the user can change anything.
  PrepareUndo();
  ReadActivePageTab(Pages);
  // Set after the loading, because from here on a changed check box counts as a change by the
  // user.
  FShown = true;
  UpdateControls();
}

// Row i of the list stands for entry i of FAAList. Apply, RollbackChanges and AAListUpdatePosition
// depend on this, so the list must not be sorted or filtered.
void TfrmAAScheduler::LoadAAListView() {
  // Clearing and filling would otherwise send signals for rows that are only half built.
  const QSignalBlocker block(AAListView);
  AAListView->clear();
  for (int i = 0; i < FAAList->Count(); ++i) {
    TAARecord* aa = FAAList->AASettings(i);
    auto* item = new QTreeWidgetItem(AAListView, {QString::number(i + 1), aa->Name, aa->Extension});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, aa->Enabled ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmAAScheduler::UpdatePositionsInGrids() {
  const int rows = AAListView->topLevelItemCount();
  if (rows == 0) {
    // The calendar lets go of the list too: the auto attendants it came from may be gone.
    FScheduleList = nullptr;
    FrameCalendar->SetSchedules(nullptr);
    AAListView->setEnabled(false);
    ScheduleGrid->setEnabled(false);
    FrameCalendar->setEnabled(false);
    ScheduleGrid->clear();
    return;
  }
  AAListView->setEnabled(true);
  ScheduleGrid->setEnabled(true);
  FrameCalendar->setEnabled(true);
  // The remembered row may lie past the end of a shorter list: row 5 with three auto attendants
  // left becomes row 2.
  AAListView->setCurrentItem(AAListView->topLevelItem(std::min(rows - 1, FLastPosInAAGrid)));
  // Called directly as well, since setCurrentItem sends no signal when the item is already the
  // current one, and the schedules behind it may be new.
  AAListUpdatePosition();
}

void TfrmAAScheduler::AAListUpdatePosition() {
  // With no current item the index is -1, which leads to the empty state below.
  const int row = AAListView->indexOfTopLevelItem(AAListView->currentItem());
  if (row < 0 || row >= FAAList->Count()) {
    ScheduleHeaderLabel->setText(QStringLiteral("Schedule"));
    CalendarHeaderLabel->setText(QStringLiteral("Schedule"));
    FScheduleList = nullptr;
    ScheduleGrid->clear();
    FrameCalendar->SetSchedules(nullptr);
  } else {
    TAARecord* aa = FAAList->AASettings(row);
    ScheduleHeaderLabel->setText(QStringLiteral("Schedule (%1)").arg(aa->Name));
    CalendarHeaderLabel->setText(QStringLiteral("Schedule (%1)").arg(aa->Name));
    // This points into a record owned by FAAList and is valid only until that list is loaded
    // again; RollbackAfterExternalChanges resets it first for that reason.
    FScheduleList = &aa->Schedule;
    FrameCalendar->SetSchedules(FScheduleList);
    RefreshScheduleTableView();
  }
  UpdateControls();
}

int TfrmAAScheduler::SelectedSchedule() const {
  return FrameTable->ACurPos();
}

// Rebuilds the table from the current list and has the calendar redrawn. The selection is kept by
// position, not by record.
void TfrmAAScheduler::RefreshScheduleTableView() {
  if (!FScheduleList) return;
  // Has to be read before the grid is cleared. With nothing selected the first row is taken.
  const int selected = std::max(0, SelectedSchedule());
  // An overlap depends on the other schedules and their order, so the warnings of the whole list
  // are worked out again before the rows are drawn.
  AA_CheckForWarnings(*FScheduleList, AA_CentralHolidays(), QDate::currentDate());
  // Keeps UpdateControls from running for each step of the rebuild; callers run it afterwards.
  const QSignalBlocker block(ScheduleGrid);
  ScheduleGrid->clear();
  for (int i = 0; i < FScheduleList->Count(); ++i) {
    TUIScheduleRecord* r = FScheduleList->Records(i);
    if (!r) continue;
    QTreeWidgetItem* item = FrameTable->AddRow(r, {QString::number(i + 1), daysText(*r), timeText(*r), r->AAName, r->Name});
    if (r->FHasWarnings) {
      item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
      item->setToolTip(0, QStringLiteral("This schedule is overlapped by other schedules that have higher priority of execution!"));
    }
  }
  if (ScheduleGrid->topLevelItemCount() > 0) {
    // The position is limited to the rows left: with row 3 selected and three rows remaining, row
    // 2 is selected.
    QTreeWidgetItem* item = ScheduleGrid->topLevelItem(std::min(selected, ScheduleGrid->topLevelItemCount() - 1));
    ScheduleGrid->setCurrentItem(item);
    item->setSelected(true);
  }
  FrameCalendar->RefreshSchedules();
}

void TfrmAAScheduler::UpdateWeekLabel() {
  const QDate d = FrameCalendar->StartWeekDay();
  const QLocale l;
  // Six days after the start is the last day of the week shown, so a week from the 3rd ends on the
  // 9th.
  WeekLabel->setText(QStringLiteral("Week %1 - %2").arg(l.toString(d, QLocale::ShortFormat), l.toString(d.addDays(6), QLocale::ShortFormat)));
}

// The one place that works out which commands are available. It first follows the table's
// selection and then, on the calendar page, replaces the result for editing and deleting with the
// calendar's own.
void TfrmAAScheduler::UpdateControls() {
  // The question is asked relative to Pages, because Pages is itself disabled a few lines below. A
  // plain isEnabled would then stay false and the page could never be enabled again.
  const bool gridEnabled = ScheduleGrid->isEnabledTo(Pages) && FScheduleList;
  const int pos = SelectedSchedule();
  const int count = FScheduleList ? FScheduleList->Count() : 0;
  Pages->setEnabled(gridEnabled);
  aNew->setEnabled(gridEnabled && FIsUploadAllowed);
  // Editing does not need the right to modify: without it the dialog opens read-only.
  aEdit->setEnabled(gridEnabled && pos >= 0);
  aDelete->setEnabled(gridEnabled && pos >= 0 && FIsUploadAllowed);
  aMoveUp->setEnabled(gridEnabled && pos > 0 && FIsUploadAllowed);
  // Row 0 can not go up and the last row can not go down; with three schedules, position 2 has no
  // "Down".
  aMoveDown->setEnabled(gridEnabled && pos >= 0 && pos < count - 1 && FIsUploadAllowed);
  const bool calendar = Pages->currentIndex() == 1;
  // The order of schedules is changed on the table page only, so these buttons disappear on the
  // calendar.
  for (const char* name : {"btUp", "btDown"})
    if (auto* b = findChild<QToolButton*>(QLatin1String(name))) b->setVisible(!calendar);
  aUnselectAll->setVisible(calendar);
  FocusScheduleMenu->menuAction()->setVisible(calendar);
  if (!calendar) return;
  // The calendar page follows the calendar's own selection.
  const int focused = FScheduleList ? FScheduleList->IndexOf(FrameCalendar->FocusedSchedule()) : -1;
  aEdit->setEnabled(gridEnabled && focused >= 0);
  aDelete->setEnabled(gridEnabled && focused >= 0 && FIsUploadAllowed);
  aUnselectAll->setEnabled(aEdit->isEnabled() && FIsUploadAllowed);
  // Later: this may run from one of these items.
  for (QAction* a : FocusScheduleMenu->actions()) {
    // The actions() call returns a copy of the list, so taking entries out of the menu does not
    // disturb the loop.
    FocusScheduleMenu->removeAction(a);
    a->deleteLater();
  }
  for (int i = 0; FScheduleList && i < FScheduleList->Count(); ++i) {
    TUIScheduleRecord* r = FScheduleList->Records(i);
    if (!r || r->FRects.empty()) continue;
    // A schedule without a name is shown by its position counted from 1, which matches the "#"
    // column of the table.
    QAction* item = FocusScheduleMenu->addAction(r->Name.isEmpty() ? QStringLiteral("Schedule #%1").arg(i + 1) : r->Name);
    item->setEnabled(FIsUploadAllowed);
    // The entry keeps a plain pointer to the record, so it must not outlive it; the menu is built
    // again each time this method runs for the calendar page.
    connect(item, &QAction::triggered, this, [this, r] { FrameCalendar->SetFocusedRecord(r); });
  }
  FocusScheduleMenu->setEnabled(!FocusScheduleMenu->isEmpty());
}

// All changes of the pending state go through here, so that the flag, the Apply button and the
// close button agree. While changes are pending the close button reads "Cancel", and btCloseClick
// then undoes instead of closing.
void TfrmAAScheduler::SetIsModified(bool v) {
  FIsModified = v;
  // A drag under way when the changes go must not mark the window modified once it ends.
  if (!v) FrameCalendar->ClearModified();
  btApply->setEnabled(v);
  btClose->setText(v ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmAAScheduler::Modified() {
  if (FIsUploadAllowed) SetIsModified(true);
  // The views are refreshed even when nothing may be marked as modified, so they show the records
  // as they are.
  RefreshScheduleTableView();
}

// Offers the scripts that a schedule can use. If reading them fails the box stays empty, and the
// dialog's OK then refuses for lack of a script.
void TfrmAAScheduler::ReloadWorkFlowItems(QComboBox* combo) {
  combo->clear();
  std::vector<TAAProjectRecord> projects;
  try {
    projects = AA_GetRemoteList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (const TAAProjectRecord& p : projects)
    if (p.Status == psSystem || p.Status == psCompiled) combo->addItem(p.Name, p.Status != psSystem);
}

// Must run before the record's values are put into the dialog, since selecting a holiday or a
// script needs the filled lists.
void TfrmAAScheduler::fillDialogCommon(TfrmScheduleRecord& dlg) {
  dlg.FrameHoliday1->Fill();
  ReloadWorkFlowItems(dlg.cbWorkflow);
}

void TfrmAAScheduler::aNewExecute() {
  if (!FScheduleList || !FIsUploadAllowed) return;
  TfrmScheduleRecord dlg(nullptr);  // not a child: the window is disabled while it runs
  fillDialogCommon(dlg);
  dlg.SetDateType(dtDaysOfWeek);
  dlg.checkAllDay->setChecked(true);
  // Called by hand because setChecked does not emit clicked; this disables the time boxes.
  dlg.checkAllDayClick();
  const QDate today = QDate::currentDate();
  // Today's day and month are moved to the year 2000, which the date boxes require. This also
  // works on 29 February, as 2000 is a leap year.
  const QDate d(2000, today.month(), today.day());
  dlg.FrameDateRange1->DateFrom->setDate(d);
  dlg.FrameDateRange1->DateTo->setDate(d);
  dlg.TimeFrom->setTime(QTime(0, 0));
  dlg.TimeTo->setTime(QTime(0, 0));
  dlg.SetWarning(false);
  if (dlg.MDISafeShowModal(window()) != QDialog::Accepted) return;
  // The position after the last record holds none, and UpdateRecord takes that as the order to
  // create one.
  UpdateRecord(FScheduleList->Count(), dlg);
  Modified();
}

// Copies the selected record into the dialog and back after OK. The record stays untouched until
// then, so Cancel has nothing to undo.
void TfrmAAScheduler::aEditExecute() {
  const int pos = SelectedSchedule();
  TUIScheduleRecord* r = FScheduleList ? FScheduleList->Records(pos) : nullptr;
  if (!r) return;
  TfrmScheduleRecord dlg(nullptr);  // not a child: the window is disabled while it runs
  dlg.SetWarning(r->FHasWarnings);
  fillDialogCommon(dlg);
  if (r->DateType == dtDaysOfWeek) dlg.FrameWeek1->SetDaysSet(ToWeekDaysSet(r->DaysOfWeek));
  if (r->DateType == dtHolidays) {
    if (IsNullId(r->HolidayID)) {
      dlg.FrameHoliday1->rbOnHolidays->setChecked(true);
    } else {
      dlg.FrameHoliday1->rbOnSelectedHoliday->setChecked(true);
      dlg.FrameHoliday1->SetHolidayID(r->HolidayID);
    }
  }
  // A stored date may carry another year, which the date boxes would not accept, so only its month
  // and day are used.
  if (r->DateFrom.isValid()) dlg.FrameDateRange1->DateFrom->setDate(QDate(2000, r->DateFrom.month(), r->DateFrom.day()));
  if (r->DateTo.isValid()) dlg.FrameDateRange1->DateTo->setDate(QDate(2000, r->DateTo.month(), r->DateTo.day()));
  dlg.TimeFrom->setTime(r->TimeFrom);
  dlg.TimeTo->setTime(r->TimeTo);
  dlg.checkAllDay->setChecked(r->IsAllDay());
  // Only the enabled state is updated here; checkAllDayClick would overwrite the two times just
  // set.
  dlg.UpdateTimeControls();
  dlg.SetDateType(r->DateType);
  // If the script is not offered any more, findText gives -1 and nothing is selected. The user
  // must then choose another before OK is accepted.
  dlg.cbWorkflow->setCurrentIndex(dlg.cbWorkflow->findText(r->AAName));
  dlg.edName->setText(r->Name);
  if (dlg.MDISafeShowModal(window()) != QDialog::Accepted) return;
  UpdateRecord(pos, dlg);
  Modified();
}

// Writes the dialog's values into the record at this row, or into a new one when the row has none.
// It changes memory only; the system gets the record with the next Apply.
void TfrmAAScheduler::UpdateRecord(int row, TfrmScheduleRecord& dlg) {
  TUIScheduleRecord* r = FScheduleList->Records(row);
  if (!r) {
    auto fresh = std::make_unique<TUIScheduleRecord>();
    const int aa = AAListView->indexOfTopLevelItem(AAListView->currentItem());
    // A new schedule belongs to the auto attendant selected in the upper list, and this ID ties it
    // to that service.
    fresh->ServiceID = FAAList->AASettings(aa)->ServiceID;
    fresh->New = true;
    fresh->Enabled = true;
    // The list takes ownership, and the pointer it returns is used for the rest of the method.
    r = FScheduleList->Add(std::move(fresh));
    row = FScheduleList->Count() - 1;
  }
  r->Order = row;
  r->Modified = true;
  // Both dates are stored whatever the type, while the days and the holiday are replaced only when
  // their type is chosen, so earlier values of those two remain in the record.
  r->DateFrom = dlg.FrameDateRange1->DateFrom->date();
  r->DateTo = dlg.FrameDateRange1->DateTo->date();
  r->DateType = dlg.DateType();
  if (r->DateType == dtDaysOfWeek) r->DaysOfWeek = dlg.FrameWeek1->ADaysSet().Bits();
  if (r->DateType == dtHolidays) r->HolidayID = dlg.FrameHoliday1->HolidayID();
  if (dlg.checkAllDay->isChecked()) {
    r->TimeFrom = r->TimeTo = QTime(0, 0);
  } else {
    // Seconds are dropped, so the comparison below works on whole minutes.
    r->TimeFrom = QTime(dlg.TimeFrom->time().hour(), dlg.TimeFrom->time().minute());
    r->TimeTo = QTime(dlg.TimeTo->time().hour(), dlg.TimeTo->time().minute());
    // An empty interval is stored as the all-day form: 14:37 to 14:37 becomes 00:00 to 00:00, the
    // same values that the all-day box gives.
    if (r->TimeFrom == r->TimeTo) r->TimeFrom = r->TimeTo = QTime(0, 0);
  }
  r->AAName = dlg.cbWorkflow->currentText();
  r->AAUser = dlg.cbWorkflow->currentData().toBool();
  r->Name = dlg.edName->text();
  RefreshScheduleTableView();
  // The row can be selected only after the refresh, because the refresh creates its item.
  SelectRow(row);
  UpdateControls();
}

// The row is selected, and focused on the table page.
void TfrmAAScheduler::SelectRow(int row) {
  if (Pages->currentIndex() == 0) {
    FrameTable->SetCurPos(row);
  } else if (QTreeWidgetItem* item = row >= 0 ? ScheduleGrid->topLevelItem(row) : nullptr) {
    ScheduleGrid->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TfrmAAScheduler::Move(int delta) {
  const int pos = SelectedSchedule();
  if (!FScheduleList || pos < 0) return;
  const int to = pos + delta;
  if (to < 0 || to >= FScheduleList->Count()) return;
  // Taking the record out hands its ownership to this method until Insert gives it back to the
  // list.
  auto r = FScheduleList->Take(pos);
  r->Modified = true;
  // The neighbour changes its position too and has to be saved. After the removal it stands at the
  // smaller index: moving b down in a, b, c leaves a, c, and index 1 is c; moving c up leaves a,
  // b, and index 1 is b.
  if (TUIScheduleRecord* other = FScheduleList->Records(std::min(pos, to))) other->Modified = true;
  FScheduleList->Insert(to, std::move(r));
  RefreshScheduleTableView();
  SelectRow(to);
  Modified();
}

void TfrmAAScheduler::aDeleteExecute() {
  const int pos = SelectedSchedule();
  TUIScheduleRecord* r = FScheduleList ? FScheduleList->Records(pos) : nullptr;
  if (!r) return;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("schedule"), r->Name)) != mrYes)
    return;
  // Only a schedule the system already holds needs deleting there; a new one just disappears. The
  // ID is noted before Take, as the record is gone after it.
  if (!r->New) FDeletedSchedules.push_back(r->ScriptID);
  FScheduleList->Take(pos);
  RefreshScheduleTableView();
  // The row that moves up is selected, or the new last row if the last one was deleted. An emptied
  // list gives -1, which means no row.
  SelectRow(std::min(pos, FrameTable->AItemCount() - 1));
  FrameCalendar->UnselectAll();
  Modified();
}

// Keeps each auto attendant's enabled state and its schedules as text, in the order of FAAList.
// The copies share nothing with the records, so later edits and deletions do not touch them.
void TfrmAAScheduler::PrepareUndo() {
  FAAUndo.clear();
  FScheduleUndo.clear();
  for (int i = 0; i < FAAList->Count(); ++i) {
    TAARecord* aa = FAAList->AASettings(i);
    FAAUndo.push_back(aa->Enabled);
    std::vector<QString> texts;
    for (int j = 0; j < aa->Schedule.Count(); ++j)
      if (TUIScheduleRecord* r = aa->Schedule.Records(j)) texts.push_back(r->WriteVer1Text());
    FScheduleUndo.push_back(std::move(texts));
  }
}

// Puts every auto attendant back to the last snapshot and drops the pending deletions. The
// schedules are created anew from their texts, so pointers to the old records are no longer valid
// afterwards.
void TfrmAAScheduler::RollbackChanges() {
  LoadAAListView();
  for (int i = 0; i < FAAList->Count() && i < int(FAAUndo.size()); ++i) {
    TAARecord* aa = FAAList->AASettings(i);
    aa->Enabled = FAAUndo[size_t(i)];
    // Without this the restored check mark would be reported as a change and mark the window as
    // modified again.
    const QSignalBlocker block(AAListView);
    if (QTreeWidgetItem* item = AAListView->topLevelItem(i)) item->setCheckState(0, aa->Enabled ? Qt::Checked : Qt::Unchecked);
    aa->Schedule.Clear();
    if (i < int(FScheduleUndo.size()))
      for (const QString& text : FScheduleUndo[size_t(i)]) {
        auto r = std::make_unique<TUIScheduleRecord>();
        try {
          r->ReadFromStringStream_Ver1(text);
        } catch (const ERulesConvertError&) {
          // A text that can not be read costs only its own schedule; the others are still
          // restored.
          continue;
        }
        // A record without a stored ID is not in the system yet, so the next Apply has to create
        // it.
        r->New = IsNullId(r->ScriptID);
        aa->Schedule.Add(std::move(r));
      }
  }
  FDeletedSchedules.clear();
  SetIsModified(false);
  // Gives both views the rebuilt schedules and works out the controls again.
  UpdatePositionsInGrids();
}

bool TfrmAAScheduler::SaveScheduleList() {
  // A deletion the system refuses (the schedule is gone already, or is not to be deleted) is
  // reported and the rest is stored: kept pending, it would refuse every later Apply as well.
  const std::vector<DB_ID> deleted = std::move(FDeletedSchedules);
  // A vector that was moved from has no guaranteed content in general, so the queue is emptied
  // explicitly.
  FDeletedSchedules.clear();
  FRefusedDeletions.clear();
  for (const DB_ID& id : deleted)
    if (DeleteScript(id) < 0) {
      // The refused IDs are remembered for Apply, which must not queue them again when the
      // transaction fails for another reason.
      FRefusedDeletions.push_back(id);
      ShowErrorDlg(QStringLiteral("DB error occured while deleting the script."));
    }
  try {
    for (int i = 0; i < FAAList->Count(); ++i) {
      TUIScheduleList& list = FAAList->AASettings(i)->Schedule;
      for (int p = 0; p < list.Count(); ++p) {
        TUIScheduleRecord* r = list.Records(p);
        if (!r) continue;
        // The stored order has to match the position in the list. When row 1 of four is deleted,
        // the records at 2 and 3 move to 1 and 2, and both are written again although nobody
        // edited them.
        if (r->Order != p) {
          r->Order = p;
          r->Modified = true;
        }
        if (r->New || r->Modified) Velm_SaveSchedule(*r, FRulesWriter);
      }
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Tells Apply to abandon the transaction; the message has been shown already.
    return false;
  }
  return true;
}

// Collects the check marks, saves schedules and services in one transaction, and puts the records'
// state back if that fails. The result is true once the commit has succeeded, even if a later read
// fails.
bool TfrmAAScheduler::Apply() {
  // Saving causes the same messages as a change made elsewhere. While this is set
  // RollbackAfterExternalChanges ignores them; otherwise the window would reload in the middle of
  // its own save.
  FInternalChanges = true;
  bool ok = false;
  for (int i = 0; i < FAAList->Count(); ++i) {
    TAARecord* aa = FAAList->AASettings(i);
    if (QTreeWidgetItem* item = AAListView->topLevelItem(i)) aa->Enabled = item->checkState(0) == Qt::Checked;
    if (TVelmSystemService* s = FSystemServices->GetServiceById(aa->ServiceID)) {
      // Only services whose state really differs are marked as modified for the save.
      if (s->Enabled != aa->Enabled) {
        s->Enabled = aa->Enabled;
        s->SetInternalObjectState(iosModified);
      }
    }
  }
  // What the save changes on the records, to be put back when the transaction is not committed:
  // the system then holds none of it, and the next Apply must send everything again.
  struct SavedState {
    TUIScheduleRecord* r;
    bool isNew, modified;
    DB_ID id;
    int order;
  };
  std::vector<SavedState> saved;
  for (int i = 0; i < FAAList->Count(); ++i) {
    TUIScheduleList& list = FAAList->AASettings(i)->Schedule;
    for (int p = 0; p < list.Count(); ++p)
      if (TUIScheduleRecord* r = list.Records(p)) saved.push_back({r, r->New, r->Modified, r->ScriptID, r->Order});
  }
  // A copy is needed because SaveScheduleList empties the queue before it deletes anything.
  const std::vector<DB_ID> deleted = FDeletedSchedules;
  TAAProjectList* projects = CentralLists().AA_Projects;
  // The number before the save shows later whether descriptions were added inside a transaction
  // that then failed.
  const int descriptions = projects ? projects->DescriptionCount() : 0;
  bool started = false, committed = false, stored = false;
  try {
    StartTransaction();
    started = true;
    if (SaveScheduleList()) {
      FSystemServices->Velm_SetSystemServiceList();
      committed = true;  // a refused commit closes the transaction as well
      CommitTransaction();
      stored = true;
      if (TVelmSystemServiceList* central = CentralLists().SystemServices) central->Velm_GetSystemServiceList();
      ok = true;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Stored is stored: a failed read after the commit puts nothing back (the next Apply would store
  // the schedules again and repeat the deletions).
  if (stored) ok = true;
  // If the transaction could not even be started, no record was changed and there is nothing to
  // put back.
  if (!ok && started) {
    // After a commit attempt the transaction is closed whatever its result, so only an earlier
    // failure has to abandon it.
    if (!committed) AbandonTransaction();
    for (const SavedState& st : saved) {
      st.r->New = st.isNew;
      st.r->Modified = st.modified;
      st.r->ScriptID = st.id;
      st.r->Order = st.order;
    }
    FDeletedSchedules.clear();
    for (const DB_ID& id : deleted)
      if (std::none_of(FRefusedDeletions.begin(), FRefusedDeletions.end(), [&](const DB_ID& r) { return SameId(r, id); }))
        FDeletedSchedules.push_back(id);
    // Descriptions added for the schedules and the services' stored states went with the
    // transaction: both are read again.
    try {
      if (projects && projects->DescriptionCount() != descriptions) projects->Velm_GetDescriptions();
      FSystemServices->Velm_GetSystemServiceList();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  if (ok) {
    SetIsModified(false);
    // What has just been stored becomes the state that the next Cancel returns to.
    PrepareUndo();
    RefreshScheduleTableView();
  }
  // Handles the messages already waiting while the flag is still set, so they are recognised as
  // the window's own.
  QApplication::processEvents();
  FInternalChanges = false;
  return ok;
}

// With changes pending this is the Cancel button: after the confirmation it undoes them and leaves
// the window open. A second click then closes it.
void TfrmAAScheduler::btCloseClick() {
  if (!FIsModified) {
    close();
    return;
  }
  if (FIsUploadAllowed && !DiscardConfirmed()) return;
  RollbackChanges();
}

// Replaces everything by the system's present state. Pending edits are lost, because they were
// based on data that no longer holds.
void TfrmAAScheduler::RollbackAfterExternalChanges() {
  if (FInternalChanges) return;
  if (FIsModified)
    ShowWarningDlg(QStringLiteral("Changes in System Services or Project descriptions detected.\r\nAll related changes in the "
                                  "AA scheduler were lost."));
  // The reload frees the schedules both views show; an error shown meanwhile repaints them.
  FScheduleList = nullptr;
  FrameCalendar->SetSchedules(nullptr);
  FAAList->GetAAList();
  ReadGlobalVars();
  // The snapshot must come from the newly loaded list before the rollback; otherwise
  // RollbackChanges would bring the old schedules back. In this order it rebuilds the new state
  // and refreshes the views.
  PrepareUndo();
  RollbackChanges();
}

bool TfrmAAScheduler::eventFilter(QObject* watched, QEvent* e) {
  // A click on the auto-attendant list's empty space selects the remembered row again (the list
  // would clear its selection).
  if (e->type() == QEvent::MouseButtonPress && watched == AAListView->viewport() &&
      !AAListView->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint())) {
    if (QTreeWidgetItem* item = AAListView->topLevelItem(FLastPosInAAGrid)) {
      AAListView->setCurrentItem(item);
      item->setSelected(true);
      // The press counts as handled, so the list does not get to clear its selection. Without a
      // row to select it goes on as usual.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmAAScheduler::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    switch (msg) {
      case VELM_SYSTEM_SERVICE_CHANGE:
      case VELM_AA_PROJECT_DESC_CHANGE:
      case 2381:  // the project list changed
        RollbackAfterExternalChanges();
        return true;
      case VELM_ADMIN_DISPATH_RECONNECT:
        // The pending state is cleared first, so that the reload after a reconnect does not show
        // the warning about lost changes.
        SetIsModified(false);
        RollbackAfterExternalChanges();
        return true;
      case VELM_ADMIN_RELOGIN:
        // The new user may have other rights, which can turn the window read-only and undo pending
        // changes.
        CheckPermissions();
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

// True means that no schedule refers to the project. On false, whereUsed receives the name of the
// auto attendant concerned if the caller passed a string. The list is loaded afresh, so edits in
// an open scheduler window that were not applied are not seen.
bool AA_CheckProjectReferences(const QString& projectName, QString* whereUsed) {
  TAAScheduleList list;
  list.GetAAList();
  TAARecord* aa = nullptr;
  if (list.CheckReferencedSchedules(projectName, &aa)) return true;
  if (whereUsed && aa) *whereUsed = aa->Name;
  return false;
}

bool AA_CheckSystemServiceReferences(const DB_ID& serviceID) {
  TAAScheduleList list;
  list.GetAAList();
  TAARecord* aa = list.GetAAByServiceID(serviceID);
  // A service that is no auto attendant has no schedules to lose, so it counts as unreferenced,
  // just like one whose schedule list is empty.
  return !aa || aa->Schedule.Count() == 0;
}
