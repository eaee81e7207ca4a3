// UI-test wrappers of the schedule window, the schedule record dialog and the holiday dialog.
#include "core/ServerRecords.h"

#include "AAFrameTableView.h"
#include "AAWindows.h"
#include "frmHolidaysListU.h"
#include "frmScheduler.h"

#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// Narrows the guarded pointer to the form class F. The result is null both after the form has been
// destroyed, because QPointer clears itself, and when the widget is of another class, so callers
// need only one test.
template <class F>
F* formOf(const QPointer<QWidget>& w) {
  return qobject_cast<F*>(w.data());
}

// Turns script commands into actions on the schedule window. A script calls UTCTableFind first to
// make a row current, because Check then works on that current row. UTCCommand answers -1 for a
// missing form, an unknown command or a Check without a selected row.
class TUTCAAScheduleWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScheduleWrapper(control); }

  int UTCCommand() override {
    auto* f = formOf<TfrmAAScheduler>(FForm);
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(f->btApply);
    if (c == QLatin1String("Close")) {
      f->close();
      return 0;
    }
    if (c == QLatin1String("Add")) return ModalAction(f->aNew, QStringLiteral("TfrmScheduleRecord"));
    if (c == QLatin1String("Delete")) {
      f->ScheduleGrid->setFocus();
      return SimpleAction(f->aDelete);
    }
    if (c == QLatin1String("Edit")) return ModalAction(f->aEdit, QStringLiteral("TfrmScheduleRecord"));
    if (c == QLatin1String("Check")) {
      // The row has to be both current and selected, so one that stayed current after its
      // selection was cleared is refused. Only the exact text "True" checks it; "true" or an empty
      // P2 unchecks it.
      QTreeWidgetItem* item = f->AAListView->currentItem();
      if (!item || !item->isSelected()) return -1;
      item->setCheckState(0, P2() == QLatin1String("True") ? Qt::Checked : Qt::Unchecked);
      return 0;
    }
    return -1;
  }
  bool UTCSet() override { return false; }
  bool UTCTableFind() override {
    auto* f = formOf<TfrmAAScheduler>(FForm);
    if (!f) return false;
    f->AAListView->setFocus();
    // In single selection mode, selecting the found item drops the earlier selection, so the
    // commands that follow meet one row. Both lists keep this mode after the search.
    f->AAListView->setSelectionMode(QAbstractItemView::SingleSelection);
    f->ScheduleGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // "ScheduleName" searches ScheduleGrid by the text of column 4; any other command name
    // searches AAListView by column 1. Both compare the whole text, case included, and take the
    // first match.
    if (CmdName() == QLatin1String("ScheduleName")) {
      for (int i = 0; i < f->ScheduleGrid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = f->ScheduleGrid->topLevelItem(i);
        if (item->text(4) == P2()) {
          f->ScheduleGrid->setFocus();
          f->ScheduleGrid->setCurrentItem(item);
          item->setSelected(true);
          // A selection made in code raises no click, so the handler is called by hand once the
          // row is current and selected.
          if (f->FrameTable->OnChangePos) f->FrameTable->OnChangePos();  // the list's click
          f->Modified();
          return true;
        }
      }
      return false;
    }
    for (int i = 0; i < f->AAListView->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = f->AAListView->topLevelItem(i);
      if (item->text(1) == P2()) {
        f->AAListView->setCurrentItem(item);
        item->setSelected(true);
        f->UTC_ListUpdatePosition();
        f->Modified();
        return true;
      }
    }
    return false;
  }
};

// Drives the schedule record dialog: UTCSet fills the name and the script, and UTCCommand ticks
// the week days and ends the dialog.
class TUTCAAScheduleRecWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScheduleRecWrapper(control); }

  int UTCCommand() override {
    auto* f = formOf<TfrmScheduleRecord>(FForm);
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) {
      f->btOk->setFocus();
      f->btOkClick();
      return 0;
    }
    if (c == QLatin1String("Close")) {
      f->reject();
      return 0;
    }
    static const char* const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The position in days is also the index of the box, so the table has to keep the order of
    // FrameWeek1->Boxes. "Tuesday" matches at i = 2 and sets Boxes[2].
    for (int i = 0; i < 7; ++i)
      if (c == QLatin1String(days[i])) return DoCheckBox(f->FrameWeek1->Boxes[i], P2());
    return -1;  // "Delete", "Edit" and unknown names
  }
  bool UTCSet() override {
    auto* f = formOf<TfrmScheduleRecord>(FForm);
    if (!f) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Name")) return SetText(f->edName, P2());
    if (n == QLatin1String("Script")) return SetText(f->cbWorkflow, P2());
    return false;
  }
};

// Drives the holiday dialog. The kind of holiday is chosen through UTCCommand and the dates
// through UTCSet, where the text of a date is converted before the field is touched.
class TUTCHolidayRecordWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCHolidayRecordWrapper(control); }

  int UTCCommand() override {
    auto* f = formOf<TfrmHolidayRecord>(FForm);
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(f->btOk);
    if (c == QLatin1String("Cancel")) return SimpleButton(f->btCancel);
    // The group's item is selected as the group's own property would (enabled or not), and
    // the group's click handler runs.
    if (c == QLatin1String("OneDayEvent") || c == QLatin1String("DateRange")) {
      QRadioButton* item = c == QLatin1String("OneDayEvent") ? f->rbOneDay : f->rbRange;
      // setChecked does not raise clicked, so the signal is emitted by hand, and only after the
      // button is checked, so that the handler reads the new choice.
      item->setChecked(true);
      emit item->clicked(true);
      return 0;
    }
    if (c == QLatin1String("AnnualHoliday")) return DoCheckBox(f->cbRecurrent, P2());
    if (c == QLatin1String("OverYear")) return DoCheckBox(f->cbOverYear, P2());
    return -1;
  }
  bool UTCSet() override {
    auto* f = formOf<TfrmHolidayRecord>(FForm);
    if (!f) return false;
    const QString n = CmdName();
    if (n == QLatin1String("HolidayName")) return SetText(f->edName, P2());
    if (n == QLatin1String("On") || n == QLatin1String("LastDay")) {
      QDateEdit* e = n == QLatin1String("On") ? f->edDateFrom : f->edDateTo;
      // A date, or a date and time, in the computer's local format; any other text is the
      // conversion error.
      const QLocale local;
      QDate d = local.toDate(P2(), QLocale::ShortFormat);
      // The short date format refuses a text that also carries a time, so the date and time format
      // is tried next. When that fails too, date() of the invalid result is invalid as well, and
      // the next test catches both failures.
      if (!d.isValid()) d = local.toDateTime(P2(), QLocale::ShortFormat).date();
      if (!d.isValid()) throw std::invalid_argument("'" + P2().toStdString() + "' is not a valid date and time");
      // QDateEdit stays silent when setDate leaves the value as it was. Comparing with the earlier
      // date finds that case, and the signal is then emitted by hand.
      const QDate before = e->date();
      e->setDate(d);
      if (e->date() == before) emit e->dateChanged(before);  // the picker's change handler runs once
      return true;
    }
    return false;
  }
};

}  // namespace

void RegisterAutoAttendantScriptWrappers();
void RegisterEditMessageWrapper();

// Pairs each form class, known by its meta object, with the factory of its wrapper. The script and
// prompt wrappers are registered from here as well, so one call is enough for the three groups.
void RegisterAutoAttendantWrappers() {
  RegisterAutoAttendantScriptWrappers();
  RegisterEditMessageWrapper();
  RegisterFormWrapper(&TfrmAAScheduler::staticMetaObject, &TUTCAAScheduleWrapper::Create);
  RegisterFormWrapper(&TfrmScheduleRecord::staticMetaObject, &TUTCAAScheduleRecWrapper::Create);
  RegisterFormWrapper(&TfrmHolidayRecord::staticMetaObject, &TUTCHolidayRecordWrapper::Create);
}
