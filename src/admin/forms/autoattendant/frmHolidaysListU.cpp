/*
 * Lets the user edit a working copy of the system's holidays, one row per record, and offers the
 * choice of one holiday to a schedule. Each row carries a bare pointer to a record of the frame's
 * own list, so rows and list must be changed together, and the frame needs its Init call before
 * anything that touches the list. Adding and editing go through the modal holiday dialog, which
 * writes to the record only after its checks pass. Nothing reaches the system until the apply step
 * stores the whole list and then reloads the central one. The schedule's choice reads that central
 * list, not the working copy.
 */
#include "core/ServerRecords.h"

#include "frmHolidaysListU.h"

#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/VelmExceptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Asked for the Delete action and for the holiday dialog's OK button. Add and Modify still open
// the dialog without this right, but nothing can be accepted there.
bool mayModifyHolidays() { return Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artHolidays); }

// The result is invalid when the day does not exist in that year: 29 February 2024 moved to 2025
// gives no date. Callers must test it.
QDate placeInYear(const QDate& d, int year) { return QDate(year, d.month(), d.day()); }

// Null for a null item and for a row without a record. The pointer is borrowed from the working
// list and lives only as long as the record stays in it.
THolidayRecord* recordOf(QTreeWidgetItem* item) {
  return item ? static_cast<THolidayRecord*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

// ---- the list frame --------------------------------------------------------------------------
TFrameHolidaysList::TFrameHolidaysList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameHolidaysList"));
  lvHolidays = new QTreeWidget(this);
  lvHolidays->setObjectName(QStringLiteral("lvHolidays"));
  lvHolidays->setHeaderLabels({QStringLiteral("Holiday"), QStringLiteral("Date(s)")});
  lvHolidays->setRootIsDecorated(false);
  lvHolidays->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvHolidays->header()->setSectionsClickable(true);
  lvHolidays->setColumnWidth(0, 180);
  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setObjectName(QStringLiteral("aAdd"));
  aAdd->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N"))});
  aEdit = new QAction(QStringLiteral("&Modify"), this);
  aEdit->setObjectName(QStringLiteral("aEdit"));
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  // Enter and Delete act on the list's rows when it has the focus.
  aEdit->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  aDelete->setShortcut(QKeySequence(QKeySequence::Delete));
  // Limits Enter and Delete to the list. Add keeps the default window-wide context, so Insert and
  // Ctrl+N work wherever the focus is in the window.
  for (QAction* a : {aEdit, aDelete}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  lvHolidays->setContextMenuPolicy(Qt::ActionsContextMenu);
  lvHolidays->addActions({aAdd, aEdit, aDelete});
  auto* buttons = new QHBoxLayout;
  for (QAction* a : {aAdd, aEdit, aDelete}) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(75);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(lvHolidays);
  l->addLayout(buttons);
  connect(aAdd, &QAction::triggered, this, &TFrameHolidaysList::aAddExecute);
  connect(aEdit, &QAction::triggered, this, &TFrameHolidaysList::aEditExecute);
  connect(aDelete, &QAction::triggered, this, &TFrameHolidaysList::aDeleteExecute);
  connect(lvHolidays, &QTreeWidget::itemDoubleClicked, this, [this] { aEditExecute(); });
  connect(lvHolidays, &QTreeWidget::itemSelectionChanged, this, &TFrameHolidaysList::UpdateButtons);
  // Qt sends this signal for changes made by code as well as for the user's ticks, so each place
  // that fills or moves rows raises FLoading first.
  connect(lvHolidays, &QTreeWidget::itemChanged, this, [this] {
    if (!FLoading) checkMarksChanged();
  });
  connect(lvHolidays->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 0)
      sortByName();
    else
      sortByDate();
  });
}

TFrameHolidaysList::~TFrameHolidaysList() = default;

// Also calls the owner back when the flag keeps its value, so the handler must cope with repeated
// calls.
void TFrameHolidaysList::SetModified(bool modified) {
  FModified = modified;
  if (OnHolidaysChanged) OnHolidaysChanged(this);
}

// Must run before the other operations, as it creates the list they use. The modified flag is
// reset directly, so the owner is not called back for a fresh load.
void TFrameHolidaysList::InitHolidaysFrame() {
  FList = std::make_unique<THolidayList>();
  lvHolidays->clear();
  FModified = false;
  LoadHolidaysFromDB();
  if (lvHolidays->topLevelItemCount() > 0) lvHolidays->setCurrentItem(lvHolidays->topLevelItem(0));
  UpdateButtons();
  sortByDate();
}

// The rows go first because they point into the list. Afterwards there is no list until
// InitHolidaysFrame runs again.
void TFrameHolidaysList::FiniHolidaysFrame() {
  lvHolidays->clear();
  FList.reset();
}

// Shows the record's texts and ties the row to it, but leaves the check mark to the caller. It
// ends with FLoading false even if the caller had raised it, so a caller must raise it again
// before it sets the check mark.
void TFrameHolidaysList::fillRow(QTreeWidgetItem* item, THolidayRecord* r) {
  FLoading = true;
  item->setText(0, r->Name);
  item->setText(1, r->GetFormattedText());
  item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(r));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  FLoading = false;
}

// Drops the rows before the records they point to. If the read fails, the error is shown and the
// rows are built from whatever the list then holds.
void TFrameHolidaysList::LoadHolidaysFromDB() {
  FLoading = true;
  lvHolidays->clear();
  FList->Clear();
  try {
    FList->GetHolidayList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (int i = 0; i < FList->Count(); ++i) {
    auto* item = new QTreeWidgetItem(lvHolidays);
    fillRow(item, FList->HolidayRecords(i));
    // fillRow has just lowered the flag; without raising it again, setting the check mark would
    // run the search for user changes.
    FLoading = true;
    item->setCheckState(0, FList->HolidayRecords(i)->Enabled ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

// Takes all rows out, sorts them and puts the same items back, so record pointers and check marks
// survive. Taking rows out loses the current row and the selection, which is why both are noted
// first. The sort is stable: sorting by name and then by date leaves holidays of the same date in
// name order.
void TFrameHolidaysList::sortRows(const std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)>& less) {
  QTreeWidgetItem* current = lvHolidays->currentItem();
  QList<QTreeWidgetItem*> selected = lvHolidays->selectedItems();
  QList<QTreeWidgetItem*> items;
  while (lvHolidays->topLevelItemCount() > 0) items << lvHolidays->takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(), less);
  FLoading = true;
  lvHolidays->addTopLevelItems(items);
  // The current row comes back without being selected; the selection is given back as it was.
  if (current) lvHolidays->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* i : selected) i->setSelected(true);
  FLoading = false;
}

void TFrameHolidaysList::sortByDate() {
  const int year = QDate::currentDate().year();
  sortRows([year](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    // An annual holiday is compared by its day in the current year, whatever year is stored: one
    // stored as 25 December 2000 sorts as this year's 25 December. A missing date, or one that
    // does not exist this year, gets key 0 and comes before the real dates.
    auto key = [year](THolidayRecord* r) {
      if (!r || !r->DateFrom.isValid()) return qint64(0);
      const QDate d = r->IsRecurrent ? placeInYear(r->DateFrom, year) : r->DateFrom;
      return d.isValid() ? d.toJulianDay() : qint64(0);
    };
    return key(recordOf(a)) < key(recordOf(b));
  });
}

void TFrameHolidaysList::sortByName() {
  sortRows([](QTreeWidgetItem* a, QTreeWidgetItem* b) { return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0; });
}

// The new record belongs to this method until the dialog is accepted, so Cancel simply frees it.
// On acceptance the list takes it over, and the raw pointer kept beforehand ties the row to it.
void TFrameHolidaysList::aAddExecute() {
  auto r = std::make_unique<THolidayRecord>();
  r->DateFrom = QDate::currentDate();
  r->Enabled = true;
  TfrmHolidayRecord dlg(nullptr);  // not a child: the owner is disabled while it runs
  dlg.AHolidayList = FList.get();
  // Both fields must be set before SetHolidayRecord, which picks the window title from this one.
  dlg.AIsNewRecord = true;
  dlg.SetHolidayRecord(r.get());
  if (dlg.MDISafeShowModal(window()) != QDialog::Accepted) return;
  THolidayRecord* raw = r.get();
  FList->AddHolidayRecord(r.release());
  auto* item = new QTreeWidgetItem(lvHolidays);
  fillRow(item, raw);
  FLoading = true;
  item->setCheckState(0, Qt::Checked);
  FLoading = false;
  lvHolidays->setCurrentItem(item);
  sortByDate();
  SetModified(true);
}

// Works on the current row, not on the whole selection. The dialog writes into the record itself,
// so after acceptance only the row's texts and its place need refreshing; the check mark stays as
// the user left it.
void TFrameHolidaysList::aEditExecute() {
  QTreeWidgetItem* item = lvHolidays->currentItem();
  THolidayRecord* r = recordOf(item);
  if (!r) return;
  TfrmHolidayRecord dlg(nullptr);  // not a child: the owner is disabled while it runs
  dlg.AHolidayList = FList.get();
  dlg.SetHolidayRecord(r);
  if (dlg.MDISafeShowModal(window()) != QDialog::Accepted) return;
  fillRow(item, r);
  sortByDate();
  SetModified(true);
}

// Removes the selected holidays from the working list only; the system keeps them until
// HolidaysApply.
void TFrameHolidaysList::aDeleteExecute() {
  const QList<QTreeWidgetItem*> selected = lvHolidays->selectedItems();
  if (selected.isEmpty()) return;
  // Noted before the rows go, to choose the next current row. With five rows and rows 3 and 4
  // deleted (3 first in the selection), three remain and min(3, 2) makes row 2 current.
  int pos = lvHolidays->indexOfTopLevelItem(selected.first());
  for (QTreeWidgetItem* item : selected) {
    // The record is looked up through the row, so this has to happen before the row is deleted.
    const int i = FList->IndexOf(recordOf(item));
    if (i >= 0) FList->Delete(i);
    delete item;
  }
  if (lvHolidays->topLevelItemCount() > 0)
    lvHolidays->setCurrentItem(lvHolidays->topLevelItem(std::min(pos, lvHolidays->topLevelItemCount() - 1)));
  lvHolidays->setFocus();
  SetModified(true);
  UpdateButtons();
}

void TFrameHolidaysList::UpdateButtons() {
  const bool selected = !lvHolidays->selectedItems().isEmpty();
  aEdit->setEnabled(selected);
  aDelete->setEnabled(selected && mayModifyHolidays());
}

// Check marks are not written to the records until HolidaysApply, so a row that differs from its
// record's Enabled is a pending change. One is enough, and the search stops there. Ticking a row
// back does not clear the modified flag.
void TFrameHolidaysList::checkMarksChanged() {
  for (int i = 0; i < lvHolidays->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvHolidays->topLevelItem(i);
    THolidayRecord* r = recordOf(item);
    if (r && (item->checkState(0) == Qt::Checked) != r->Enabled) {
      SetModified(true);
      return;
    }
  }
}

// Copies the check marks into the records, then stores the list. Only a successful store clears
// the modified flag.
bool TFrameHolidaysList::HolidaysApply() {
  for (int i = 0; i < lvHolidays->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvHolidays->topLevelItem(i);
    if (THolidayRecord* r = recordOf(item)) r->Enabled = item->checkState(0) == Qt::Checked;
  }
  try {
    FList->SetHolidayList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;  // still modified: the user's list is not lost
  } catch (const EVelmUserError& e) {
    ShowErrorDlg(e.Message());
    return false;
  }
  // The store has already succeeded here, so a failed reload of the central list is reported but
  // does not turn the result into false.
  try {
    if (THolidayList* central = CentralLists().VelmHolidays) central->GetHolidayList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  SetModified(false);
  return true;
}

// Reloading replaces every record, so additions, edits, deletions and check marks are all dropped
// together.
void TFrameHolidaysList::CancelHolidayChanges() {
  LoadHolidaysFromDB();
  SetModified(false);
  UpdateButtons();
}

// ---- the holiday dialog ----------------------------------------------------------------------
TfrmHolidayRecord::TfrmHolidayRecord(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmHolidayRecord"));
  setWindowTitle(QStringLiteral("Add Holiday"));
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(THolidayRecord::kMaxNameLength);
  auto* nameLabel = new QLabel(QStringLiteral("&Holiday name (e.g. Independence Day)"), this);
  nameLabel->setBuddy(edName);
  auto* howLong = new QGroupBox(QStringLiteral("How long"), this);
  howLong->setObjectName(QStringLiteral("HowLongGroup"));
  rbOneDay = new QRadioButton(QStringLiteral("One day &event"), howLong);
  rbOneDay->setObjectName(QStringLiteral("rbOneDay"));
  rbRange = new QRadioButton(QStringLiteral("&Date range"), howLong);
  rbRange->setObjectName(QStringLiteral("rbRange"));
  auto* hl = new QVBoxLayout(howLong);
  hl->addWidget(rbOneDay);
  hl->addWidget(rbRange);
  edDateFrom = new QDateEdit(this);
  edDateFrom->setObjectName(QStringLiteral("edDateFrom"));
  edDateTo = new QDateEdit(this);
  edDateTo->setObjectName(QStringLiteral("edDateTo"));
  lbOn = new QLabel(QStringLiteral("O&n"), this);
  lbOn->setBuddy(edDateFrom);
  lbTill = new QLabel(QStringLiteral("&Last day"), this);
  lbTill->setBuddy(edDateTo);
  cbRecurrent = new QCheckBox(QStringLiteral("&Annual holiday"), this);
  cbRecurrent->setObjectName(QStringLiteral("cbRecurrent"));
  cbOverYear = new QCheckBox(QStringLiteral("Over &Year"), this);
  cbOverYear->setObjectName(QStringLiteral("cbOverYear"));
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(nameLabel, 0, 0, 1, 3);
  grid->addWidget(edName, 1, 0, 1, 3);
  grid->addWidget(howLong, 2, 0, 3, 1);
  grid->addWidget(lbOn, 2, 1);
  grid->addWidget(edDateFrom, 2, 2);
  grid->addWidget(lbTill, 3, 1);
  grid->addWidget(edDateTo, 3, 2);
  grid->addWidget(cbRecurrent, 5, 0);
  grid->addWidget(cbOverYear, 5, 1, 1, 2);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(btCancel);
  grid->addLayout(bl, 6, 0, 1, 3);
  connect(edName, &QLineEdit::textChanged, this, &TfrmHolidayRecord::UpdateOkState);
  // The clicked signals come only from the user, not from setChecked, so SetHolidayRecord has to
  // call these handlers itself after filling the controls.
  connect(rbOneDay, &QRadioButton::clicked, this, &TfrmHolidayRecord::HowLongGroupClick);
  connect(rbRange, &QRadioButton::clicked, this, &TfrmHolidayRecord::HowLongGroupClick);
  connect(cbRecurrent, &QCheckBox::clicked, this, &TfrmHolidayRecord::UpdateDateFormat);
  connect(cbOverYear, &QCheckBox::clicked, this, &TfrmHolidayRecord::UpdateDateFormat);
  connect(edDateFrom, &QDateEdit::dateChanged, this, &TfrmHolidayRecord::UpdateOverYear);
  connect(edDateTo, &QDateEdit::dateChanged, this, &TfrmHolidayRecord::UpdateOverYear);
  connect(btOk, &QPushButton::clicked, this, &TfrmHolidayRecord::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the controls from the record, which must not be null and must outlive the dialog's run, as
// btOkClick writes back to it. Missing dates are shown as today.
void TfrmHolidayRecord::SetHolidayRecord(THolidayRecord* r) {
  FRecord = r;
  setWindowTitle(AIsNewRecord ? QStringLiteral("Add Holiday") : QStringLiteral("Edit Holiday"));
  edName->setText(r->Name);
  FFrom = r->DateFrom.isValid() ? r->DateFrom : QDate::currentDate();
  FTo = r->IsDateTo && r->DateTo.isValid() ? r->DateTo : QDate::currentDate();
  // Both ends of an annual holiday are brought into the current year so that they can be compared
  // by day and month alone. A date that does not exist this year keeps its stored year.
  if (r->IsRecurrent) {
    const int y = QDate::currentDate().year();
    FFrom = placeInYear(FFrom, y).isValid() ? placeInYear(FFrom, y) : FFrom;
    FTo = placeInYear(FTo, y).isValid() ? placeInYear(FTo, y) : FTo;
  }
  edDateFrom->setDate(FFrom);
  edDateTo->setDate(FTo);
  cbRecurrent->setChecked(r->IsRecurrent);
  (r->IsDateTo ? rbRange : rbOneDay)->setChecked(true);
  // An annual range whose start falls after its end in the same year runs over New Year: 30
  // December to 2 January gives FFrom > FTo, so the box is ticked.
  cbOverYear->setChecked(r->IsRecurrent && r->IsDateTo && FFrom > FTo);
  HowLongGroupClick();
  UpdateDateFormat();
  UpdateOkState();
}

// The last day is hidden for a one-day event but keeps its date, so switching back to a range
// shows it again.
void TfrmHolidayRecord::HowLongGroupClick() {
  const bool range = rbRange->isChecked();
  lbOn->setText(range ? QStringLiteral("&First day") : QStringLiteral("O&n"));
  edDateTo->setVisible(range);
  lbTill->setVisible(range);
  UpdateOverYear();
}

// Switches both date editors between day and month only (annual) and full dates. The date is read
// before the limits change, because a new range can force the editor's date into it.
void TfrmHolidayRecord::UpdateDateFormat() {
  if (cbRecurrent->isChecked()) {
    const QString fmt = THolidayRecord::HolidayShortDateFormat(true);
    for (QDateEdit* e : {edDateFrom, edDateTo}) {
      const QDate d = e->date();
      e->setCalendarPopup(false);
      e->setDisplayFormat(fmt);
      // Annual dates are all edited in the year 2000, so the two editors compare by day and month.
      // As a leap year it also accepts 29 February.
      e->setDateRange(QDate(2000, 1, 1), QDate(2001, 1, 1));
      e->setDate(QDate(2000, d.month(), d.day()));
    }
  } else {
    for (QDateEdit* e : {edDateFrom, edDateTo}) {
      const QDate d = e->date();
      // The editor may hold the year 2000 from annual mode, so the year comes from the working
      // date instead. With FFrom at 4 July 2024, ticking Annual shows 4 July 2000 and unticking it
      // brings back 4 July 2024. An invalid working date, or one in 1900, gives the current year.
      const QDate working = e == edDateFrom ? FFrom : FTo;
      const int year = working.isValid() && working.year() != 1900 ? working.year() : QDate::currentDate().year();
      // The annual limits must go before the date is set, or the editor would force it back into
      // their range.
      e->clearMinimumDate();
      e->clearMaximumDate();
      e->setDisplayFormat(THolidayRecord::HolidayShortDateFormat(false));
      e->setCalendarPopup(true);
      const QDate moved(year, d.month(), d.day());
      e->setDate(moved.isValid() ? moved : d);
      (e == edDateFrom ? FFrom : FTo) = e->date();
    }
  }
  UpdateOverYear();
}

// The box is offered only where its answer matters: an annual range with its first day after its
// last. Hiding it does not untick it.
void TfrmHolidayRecord::UpdateOverYear() {
  cbOverYear->setVisible(cbRecurrent->isChecked() && rbRange->isChecked() && edDateFrom->date() > edDateTo->date());
}

void TfrmHolidayRecord::UpdateOkState() {
  btOk->setEnabled(!edName->text().trimmed().isEmpty() && mayModifyHolidays());
}

// Checks the input in a separate candidate record, so a refused or abandoned entry leaves the real
// record untouched.
void TfrmHolidayRecord::btOkClick() {
  const bool range = rbRange->isChecked();
  const bool annual = cbRecurrent->isChecked();
  // A start after the end is accepted only for an annual range with Over Year ticked. 30 December
  // to 2 January passes that way; the same days in one year without Annual are refused.
  if (range && edDateFrom->date() > edDateTo->date() && !(annual && cbOverYear->isChecked())) {
    ShowErrorDlg(annual ? QStringLiteral("Date from can not be greater than date to or Over Year checkbox should be checked.")
                        : QStringLiteral("Date from can not be greater than date to."));
    return;
  }
  THolidayRecord candidate;
  candidate.Name = edName->text();
  candidate.DateFrom = edDateFrom->date();
  candidate.DateTo = range ? edDateTo->date() : QDate();
  candidate.IsDateTo = range;
  candidate.IsRecurrent = annual;
  candidate.Enabled = FRecord ? FRecord->Enabled : true;
  // Without a list the entry is accepted with no comparison to other holidays. An edited record is
  // handed over along with the candidate; a new one is not yet in the list, so null goes instead.
  if (AHolidayList) {
    QString error;
    const THolidayRecord* coincides = nullptr;
    if (!AHolidayList->ValidateHoliday(candidate, AIsNewRecord ? nullptr : FRecord, annual && cbOverYear->isChecked(),
                                       error, &coincides)) {
      ShowErrorDlg(error);
      return;
    }
    // Coinciding with another holiday is not an error: the user may save anyway, and any answer
    // but Yes returns to the open dialog.
    if (coincides &&
        ShowQuestionDlg(QStringLiteral("The holiday you just entered is coincided with another holiday \"%1\"\r\n"
                                       "Do you want to save it to database?")
                            .arg(coincides->Name)) != mrYes)
      return;
  }
  // Enabled is not written here, since the list's check mark governs it.
  if (FRecord) {
    FRecord->Name = candidate.Name;
    FRecord->DateFrom = candidate.DateFrom;
    FRecord->DateTo = candidate.DateTo;
    FRecord->IsRecurrent = annual;
    FRecord->IsDateTo = range;
  }
  accept();
}

// ---- the schedule dialog's holiday choice ----------------------------------------------------
TFrameHoliday::TFrameHoliday(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameHoliday1"));
  rbOnHolidays = new QRadioButton(QStringLiteral("On all holidays"), this);
  rbOnHolidays->setObjectName(QStringLiteral("rbOnHolidays"));
  rbOnHolidays->setChecked(true);
  rbOnSelectedHoliday = new QRadioButton(QStringLiteral("On the holiday"), this);
  rbOnSelectedHoliday->setObjectName(QStringLiteral("rbOnSelectedHoliday"));
  cbHoliday = new QComboBox(this);
  cbHoliday->setObjectName(QStringLiteral("cbHoliday"));
  auto* l = new QGridLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(rbOnHolidays, 0, 0, 1, 2);
  l->addWidget(rbOnSelectedHoliday, 1, 0);
  l->addWidget(cbHoliday, 1, 1);
  l->setRowStretch(2, 1);
  connect(rbOnHolidays, &QRadioButton::clicked, this, &TFrameHoliday::UpdateButtons);
  connect(rbOnSelectedHoliday, &QRadioButton::clicked, this, &TFrameHoliday::UpdateButtons);
  connect(cbHoliday, qOverload<int>(&QComboBox::activated), this, &TFrameHoliday::UpdateButtons);
}

// Must come before SetHolidayID, which searches the entries filled here. It ends with no holiday
// chosen, so the first entry is not taken as the user's choice.
void TFrameHoliday::Fill() {
  if (THolidayList* list = CentralLists().VelmHolidays) list->FillComboBox(cbHoliday);
  cbHoliday->setCurrentIndex(-1);
}

// Selects the entry whose two id parts both match; an unknown id leaves nothing chosen. The radio
// buttons are not touched, and the combo's activated signal does not fire for changes made by
// code, so the caller sets the mode and calls UpdateButtons.
void TFrameHoliday::SetHolidayID(const DB_ID& id) {
  cbHoliday->setCurrentIndex(-1);
  for (int i = 0; i < cbHoliday->count(); ++i) {
    auto* r = static_cast<THolidayRecord*>(cbHoliday->itemData(i).value<void*>());
    if (r && r->HolidayID.boxID == id.boxID && r->HolidayID.dbID == id.dbID) cbHoliday->setCurrentIndex(i);
  }
}

// The null id is returned for all holidays and also when "On the holiday" is set with no entry
// chosen. OnCanAccept tells the two apart by reporting false for the second.
DB_ID TFrameHoliday::HolidayID() const {
  if (rbOnHolidays->isChecked() || cbHoliday->currentIndex() < 0) return DB_ID{0, -1};
  auto* r = static_cast<THolidayRecord*>(cbHoliday->currentData().value<void*>());
  return r ? r->HolidayID : DB_ID{0, -1};
}

// Depends on the right to modify workflows, not holidays, because the choice belongs to a
// schedule. With the right, "On all holidays" can be accepted at once, while "On the holiday"
// needs a chosen entry.
void TFrameHoliday::UpdateButtons() {
  const bool allowed = Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artAAWorkflow);
  cbHoliday->setEnabled(allowed && rbOnSelectedHoliday->isChecked());
  if (OnCanAccept) OnCanAccept(allowed && (!rbOnSelectedHoliday->isChecked() || cbHoliday->currentIndex() >= 0));
}
