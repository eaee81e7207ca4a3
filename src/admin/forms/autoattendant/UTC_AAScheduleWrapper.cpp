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

namespace {

template <class F>
F* formOf(const QPointer<QWidget>& w) {
  return qobject_cast<F*>(w.data());
}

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
    f->AAListView->setSelectionMode(QAbstractItemView::SingleSelection);
    f->ScheduleGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (CmdName() == QLatin1String("ScheduleName")) {
      for (int i = 0; i < f->ScheduleGrid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = f->ScheduleGrid->topLevelItem(i);
        if (item->text(4) == P2()) {
          f->ScheduleGrid->setFocus();
          f->ScheduleGrid->setCurrentItem(item);
          item->setSelected(true);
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
    if (c == QLatin1String("OneDayEvent")) {
      f->rbOneDay->click();
      return 0;
    }
    if (c == QLatin1String("DateRange")) {
      f->rbRange->click();
      return 0;
    }
    if (c == QLatin1String("AnnualHoliday") || c == QLatin1String("OverYear")) {
      QCheckBox* box = c == QLatin1String("AnnualHoliday") ? f->cbRecurrent : f->cbOverYear;
      const bool want = P2().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
      if (box->isChecked() != want) box->click();
      return box->isEnabled() && box->isChecked() == want ? 0 : -1;
    }
    return -1;
  }
  bool UTCSet() override {
    auto* f = formOf<TfrmHolidayRecord>(FForm);
    if (!f) return false;
    const QString n = CmdName();
    if (n == QLatin1String("HolidayName")) return SetText(f->edName, P2());
    if (n == QLatin1String("On") || n == QLatin1String("LastDay")) {
      QDateEdit* e = n == QLatin1String("On") ? f->edDateFrom : f->edDateTo;
      QDate d = QLocale().toDate(P2(), QLocale::ShortFormat);
      if (!d.isValid()) d = QDate::fromString(P2(), QStringLiteral("M/d/yyyy"));
      if (!d.isValid()) return false;
      e->setDate(d);
      return true;
    }
    return false;
  }
};

}  // namespace

void RegisterAutoAttendantScriptWrappers();
void RegisterEditMessageWrapper();

void RegisterAutoAttendantWrappers() {
  RegisterAutoAttendantScriptWrappers();
  RegisterEditMessageWrapper();
  RegisterFormWrapper(&TfrmAAScheduler::staticMetaObject, &TUTCAAScheduleWrapper::Create);
  RegisterFormWrapper(&TfrmScheduleRecord::staticMetaObject, &TUTCAAScheduleRecWrapper::Create);
  RegisterFormWrapper(&TfrmHolidayRecord::staticMetaObject, &TUTCHolidayRecordWrapper::Create);
}
