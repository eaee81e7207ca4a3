// The area's small tool windows, registered with the window registry by class name at start-up,
// and the program's own dump files.
#include "AboutBox.h"
#include "ChangeLogin.h"
#include "ExceptionDumps.h"
#include "HolidaysForm.h"
#include "PhoneLookup.h"
#include "SIPMonitor.h"
#include "SyslogForm.h"
#include "ToolServices.h"

#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/WindowRegistry.h"
#include "forms/autoattendant/frmHolidaysListU.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// "Holidays" driven remotely: commands "Apply", "Close", "Add" and "Modify" (each answered with the
// holiday dialog's handle while it is open), "Delete" (the selected rows); a table find on
// "Holiday" or "Date(s)" selects the first row showing the text. Other names answer -1 or false.
class TUTCHolidaysWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCHolidaysWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TfrmHolidays>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCHolidaysWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->btnCloseCancel);
    if (c == QLatin1String("Add")) return ModalAction(F->FrameHolidays->aAdd, QStringLiteral("TfrmHolidayRecord"));
    if (c == QLatin1String("Modify")) return ModalAction(F->FrameHolidays->aEdit, QStringLiteral("TfrmHolidayRecord"));
    if (c == QLatin1String("Delete")) return SimpleAction(F->FrameHolidays->aDelete);
    return -1;
  }
  bool UTCTableFind() override {
    if (!F) return false;
    const int column = P2() == QLatin1String("Holiday") ? 0 : P2() == QLatin1String("Date(s)") ? 1 : -1;
    if (column < 0) return false;
    QTreeWidget* list = F->FrameHolidays->lvHolidays;
    // One row at a time from here on.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (item->text(column) != P3()) continue;
      list->clearSelection();
      list->setCurrentItem(item);
      item->setSelected(true);
      F->FrameHolidays->UpdateButtons();  // as a click on the row
      return true;
    }
    return false;
  }

 private:
  QPointer<TfrmHolidays> F;
};

// The Syslog window: a find on its event grid makes the first row current whose column (named by
// its name or its shown caption) holds the text.
class TUTCSyslogWrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSyslogWrapper(control); }
  bool UTCTableFind() override {
    auto* grid = FForm ? FForm->findChild<TSyslogGrid*>(QStringLiteral("sgSyslog")) : nullptr;
    if (!grid) return false;
    const VelmGrid::TKGridColumnList& shown = grid->VisibleColumns();
    for (int c = 0; c < shown.Count(); ++c)
      if (shown[c]->Name() == P2() || shown[c]->Caption() == P2()) return FindInVelmStringGridCol(grid, c);
    return false;
  }
};

// Once the main window ticks (connected, the crash reporter's agent set up), the dumps learn the
// system's serial number and their signal handler goes in front; again after each login.
class TDumpInstaller : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if ((msg == VELM_MONITOR_TIMER && !FDone) || msg == VELM_ADMIN_RELOGIN || msg == VELM_ADMIN_LOGIN) {
      FDone = true;
      exception_dumps::RefreshSystemInfo(true);
      exception_dumps::InstallSignalDumps();
    }
    return true;
  }

 private:
  bool FDone = false;
};

void StartExceptionDumps() {
  exception_dumps::InstallSignalDumps();
  auto* installer = new TDumpInstaller(QCoreApplication::instance());
  qtvcl::MessageBus::RegisterWindow(installer);
}

const bool kPhoneServicesToolsRegistered = [] {
  RegisterPhoneLookup();
  // A modal dialog: it runs inside the factory; nothing stays open.
  TWindowRegistry::Register(QStringLiteral("TdlgChangeLogin"), [](QWidget* owner) -> QWidget* {
    TdlgChangeLogin::CreateAndShow(owner);
    return nullptr;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmAboutBox"), [](QWidget* owner) -> QWidget* {
    TfrmAboutBox dlg(owner);
    dlg.MDISafeShowModal(owner);
    return nullptr;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmHolidays"), [](QWidget*) { return new TfrmHolidays; });
  RegisterFormWrapper(&TfrmHolidays::staticMetaObject, &TUTCHolidaysWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmSIPMonitor"), [](QWidget*) { return new TfrmSIPMonitor; });
  RegisterFormWrapper(&TfrmSIPMonitor::staticMetaObject,
                      [](QWidget* control) -> TUTCFormWrapper* { return new TUTCFormWrapper(control); });
  TWindowRegistry::Register(QStringLiteral("TfrmSyslog"), [](QWidget*) { return new TfrmSyslog; });
  RegisterFormWrapper(&TfrmSyslog::staticMetaObject, &TUTCSyslogWrapper::Create);
  MainFormServices().DumpAndNotify = [](const QString& message) { exception_dumps::DumpAndNotify(message); };
  MainFormServices().CheckForAcrobat = &CheckForAcrobat;
  MainFormServices().ShowDocument = &ShowDocument;
  // The signal dumps start with the application object.
  qAddPreRoutine(StartExceptionDumps);
  return true;
}();

}  // namespace
