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

namespace {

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
      FForm->pvgSysMonSum->viewport()->update();
      return r;
    }
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnClose);
    return -1;
  }
  // "GetMonitor": from the current row, its "Monitor" cell and ": ", then "<Name>=<Value>; " of
  // each following shown row up to the next row that names a monitor.
  QString UTCGet() override {
    if (!FForm || CmdName() != QLatin1String("GetMonitor")) return QStringLiteral("Na Data");
    VelmGrid::TVedavoGrid* grid = FForm->pvgSysMonSum;
    const int monitor = PvGridGetColIndex(grid, QStringLiteral("Monitor"));
    const int name = PvGridGetColIndex(grid, QStringLiteral("Name"));
    const int value = PvGridGetColIndex(grid, QStringLiteral("Value"));
    int row = grid->DataRow();
    if (row < 0 || monitor < 0 || name < 0 || value < 0) return QStringLiteral("Na Data");
    QString r = PvGridGetText(grid, monitor, row) + QStringLiteral(": ");
    for (++row; row < grid->DataRowCount() && PvGridGetText(grid, monitor, row).isEmpty(); ++row)
      r += PvGridGetText(grid, name, row) + QLatin1Char('=') + PvGridGetText(grid, value, row) + QStringLiteral("; ");
    return r;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = PvGridGetColIndex(FForm->pvgSysMonSum, P2());
    return col >= 0 && PvGridFindRow(FForm->pvgSysMonSum, col, P3()) >= 0;
  }
  QString UTCTableGet() override {
    if (!FForm) return QStringLiteral("No Data");
    VelmGrid::TVedavoGrid* grid = FForm->pvgSysMonSum;
    const int col = PvGridGetColIndex(grid, P2());
    if (col < 0) return QStringLiteral("No Data");
    return PvGridGetText(grid, col, grid->DataRow());
  }
  // Through the mediator, which takes no values: the cells keep what the system reported.
  bool UTCTableSet() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* grid = FForm->pvgSysMonSum;
    grid->CancelEdit();
    PvGridSetText(grid, PvGridGetColIndex(grid, P2()), grid->DataRow(), P3());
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
    return -1;  // the window's own names only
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
