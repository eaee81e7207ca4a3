// The UI-test wrappers of "Active Sessions" (select, disconnect, count, find and read cells) and
// "System Monitors Summary" (expand, read a monitor with its sensors, find, read and write cells)
// and "Syslog Configuration" (pages, apply, close and its settings).
#include "MonitorsWrappers.h"

#include "CDRSessionMonitor.h"
#include "SysMonSummary.h"
#include "SyslogConfig.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

int MonWrapColumn(const QTreeWidget* grid, const QString& caption) {
  for (int c = 0; c < grid->columnCount(); ++c)
    if (grid->headerItem()->text(c) == caption) return c;
  return -1;
}

// The first row whose cell shows the text becomes the selection; false when none or no column.
bool MonWrapFind(QTreeWidget* grid, const QString& caption, const QString& text) {
  const int col = MonWrapColumn(grid, caption);
  if (col < 0) return false;
  QTreeWidgetItemIterator it(grid);
  for (; *it; ++it)
    if ((*it)->text(col) == text) {
      grid->clearSelection();
      grid->setCurrentItem(*it, 0);
      (*it)->setSelected(true);
      return true;
    }
  return false;
}

class TUTCSessionMonitorWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSessionMonitorWrapper(QWidget* c) : TUTCFormWrapper(c), FForm(UTCCast<TfrmCDRSessionMonitor>(c)) {}
  static TUTCFormWrapper* Create(QWidget* c) { return new TUTCSessionMonitorWrapper(c); }

  int UTCCommand() override {
    if (!FForm) return -1;
    VelmGrid::TVedavoGrid* grid = FForm->pvgSessions;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnClose);
    if (c == QLatin1String("DisconnectAll")) {
      if (grid->CanFocus()) grid->setFocus();
      grid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);  // a find may have left one row
      grid->SelectAll();
      FForm->mDisconnectClick();
      return 0;
    }
    if (c == QLatin1String("Disconnect")) {
      FForm->mDisconnectClick();
      return 0;
    }
    if (c == QLatin1String("SelectSession")) {
      bool ok = false;
      const int row = P2().toInt(&ok);
      if (!ok || row < 0 || row >= grid->DataRowCount()) return -1;
      grid->SetSelectionAndCurrentCell(0, row);
      return 0;
    }
    return -1;  // "Count" and unknown names
  }
  QString UTCGet() override {
    if (!FForm) return QStringLiteral("Error!!!");
    const QString c = CmdName();
    if (c == QLatin1String("Count")) return QString::number(FForm->pvgSessions->DataRowCount());
    for (const char* known : {"Close", "DisconnectAll", "Disconnect", "SelectSession"})
      if (c == QLatin1String(known)) return {};
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* grid = FForm->pvgSessions;
    const int col = PvGridGetColIndex(grid, P2());
    if (col < 0) return false;
    grid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    return PvGridFindRow(grid, col, P3()) >= 0;
  }
  QString UTCTableGet() override {
    if (!FForm) return {};
    VelmGrid::TVedavoGrid* grid = FForm->pvgSessions;
    const int col = PvGridGetColIndex(grid, P2());
    return col < 0 ? QString() : PvGridGetText(grid, col, grid->DataRow());
  }

private:
  TfrmCDRSessionMonitor* FForm;
};

class TUTCSysMonSumWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSysMonSumWrapper(QWidget* c) : TUTCFormWrapper(c), FForm(UTCCast<TfrmSysMonSummary>(c)) {}
  static TUTCFormWrapper* Create(QWidget* c) { return new TUTCSysMonSumWrapper(c); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("ExpandAll")) {
      const int r = SimpleAction(FForm->aExpandAll);
      FForm->Grid->viewport()->update();
      return r;
    }
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btClose);
    return -1;
  }
  // "GetMonitor": from the current row, its "Monitor" cell and ": ", then "<Name>=<Value>; " of
  // each following visible row up to the next row that names a monitor.
  QString UTCGet() override {
    if (!FForm || CmdName() != QLatin1String("GetMonitor")) return QStringLiteral("Na Data");
    QTreeWidget* grid = FForm->Grid;
    QTreeWidgetItem* item = grid->currentItem();
    const int monitor = MonWrapColumn(grid, QStringLiteral("Monitor"));
    const int name = MonWrapColumn(grid, QStringLiteral("Name"));
    const int value = MonWrapColumn(grid, QStringLiteral("Value"));
    if (!item || monitor < 0 || name < 0 || value < 0) return QStringLiteral("Na Data");
    QString r = item->text(monitor) + QStringLiteral(": ");
    for (item = grid->itemBelow(item); item && item->text(monitor).isEmpty(); item = grid->itemBelow(item))
      r += item->text(name) + QLatin1Char('=') + item->text(value) + QStringLiteral("; ");
    return r;
  }
  bool UTCTableFind() override { return FForm && MonWrapFind(FForm->Grid, P2(), P3()); }
  QString UTCTableGet() override {
    if (!FForm) return QStringLiteral("No Data");
    const int col = MonWrapColumn(FForm->Grid, P2());
    if (col < 0 || !FForm->Grid->currentItem()) return QStringLiteral("No Data");
    return FForm->Grid->currentItem()->text(col);
  }
  bool UTCTableSet() override {
    if (!FForm || !FForm->Grid->currentItem()) return false;
    const int col = MonWrapColumn(FForm->Grid, P2());
    if (col < 0) return false;
    FForm->Grid->currentItem()->setText(col, P3());
    return true;
  }

private:
  TfrmSysMonSummary* FForm;
};

class TUTC_SysLogWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_SysLogWrapper(QWidget* c) : TUTCFormWrapper(c), FForm(UTCCast<TfrmSyslogConfig>(c)) {}
  static TUTCFormWrapper* Create(QWidget* c) { return new TUTC_SysLogWrapper(c); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // "Apply" answers 0 also when there is nothing to apply.
    if (c == QLatin1String("Apply")) {
      if (FForm->btnApply->isEnabled()) {
        FForm->btnApply->setFocus();
        FForm->btnApply->click();
      }
      return 0;
    }
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnCloseCancel);
    const char* pages[] = {"Configure", "Events", "Display"};
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(pages[i])) return ChangeTab(FForm->pcSyslog, i);
    return TUTCFormWrapper::UTCCommand();
  }
  // Check boxes take "True" or anything else; texts answer whether the control reads them back.
  bool UTCSet() override {
    if (!FForm) return false;
    const QString n = CmdName();
    if (n == QLatin1String("PlaySound")) return DoCheckBox(FForm->chbPlaySound, P2()) == 0;
    // Set also while the box is disabled; the answer is whether it holds the state.
    if (n == QLatin1String("SummarizeMessages")) {
      const bool on = P2().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
      FForm->chbSummarizeMessages->setChecked(on);
      return FForm->chbSummarizeMessages->isChecked() == on;
    }
    const std::pair<const char*, QWidget*> texts[] = {{"IP", FForm->ipedSyslogIP},
                                                       {"Port", FForm->seSysLogPort},
                                                       {"LogEvents", FForm->cbSyslogEventLevels},
                                                       {"Facility", FForm->cbFacility},
                                                       {"EveryMinutes", FForm->seSummarizeMessages}};
    QWidget* control = nullptr;
    for (const auto& [name, widget] : texts)
      if (n == QLatin1String(name)) control = widget;
    if (!control) return false;
    bool readBack;
    if (control == FForm->cbSyslogEventLevels && FForm->cbSyslogEventLevels->findText(P2(), Qt::MatchFixedString) < 0) {
      // A text that is no level becomes the box's text, with no level chosen.
      QComboBox* c = FForm->cbSyslogEventLevels;
      c->setCurrentIndex(-1);
      c->setPlaceholderText(P2());
      readBack = c->currentIndex() < 0 && c->placeholderText() == P2();
    } else {
      readBack = SetText(control, P2());
    }
    // The control's change handler once more, also when the value was already there (all but
    // the summary period).
    if (control != FForm->seSummarizeMessages) FForm->SetSettingsChanged(true);
    return readBack;
  }

private:
  TfrmSyslogConfig* FForm;
};

}  // namespace

void RegisterMonitorsWrappers() {
  RegisterFormWrapper(&TfrmCDRSessionMonitor::staticMetaObject, &TUTCSessionMonitorWrapper::Create);
  RegisterFormWrapper(&TfrmSysMonSummary::staticMetaObject, &TUTCSysMonSumWrapper::Create);
  RegisterFormWrapper(&TfrmSyslogConfig::staticMetaObject, &TUTC_SysLogWrapper::Create);
}
