#include "SyslogForm.h"

#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"

#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "uilib/sysmgmt/SYS_Exports.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace syslog_form {

const QString kSection = QStringLiteral("TfrmSyslog");
// Announced by the settings module when its syslog variables reload.
constexpr quint32 VELM_SYSLOG_GUI_CHANGED = 2254;
constexpr quint32 VELM_SYSLOG_CONFIG_CHANGED = 2352;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

void SaveInterval(const TSyslogInterval& i) {
  try {
    SafeWriteIntegerSetting(kSection, QStringLiteral("Filter_Restricted"), i.FRestricted ? 1 : 0);
    SafeWriteIntegerSetting(kSection, QStringLiteral("Filter_MarkType"), int(i.FIntervalType));
    SafeWriteIntegerSetting(kSection, QStringLiteral("Filter_StartInterval"), int(i.FStartDate.toSecsSinceEpoch()));
    SafeWriteIntegerSetting(kSection, QStringLiteral("Filter_EndInterval"), int(i.FEndDate.toSecsSinceEpoch()));
    SafeWriteIntegerSetting(kSection, QStringLiteral("Filter_LastDays"), i.FLastDays);
  } catch (...) {
    // The interval is a convenience for the next opening.
  }
}

}  // namespace syslog_form

// ---- filter dialog -----------------------------------------------------------------------------

TdlgSyslogFilter::TdlgSyslogFilter(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgSyslogFilter"));
  setWindowTitle(QStringLiteral("Edit Syslog Filter"));
  auto* root = new QVBoxLayout(this);
  auto* days = new QHBoxLayout;
  rbLastDays = new QRadioButton(QStringLiteral("Show messages of the &last"), this);
  rbLastDays->setObjectName(QStringLiteral("rbLastDays"));
  edDays = new QLineEdit(QStringLiteral("5"), this);
  edDays->setObjectName(QStringLiteral("edDays"));
  edDays->setValidator(new QIntValidator(0, 99999, edDays));
  edDays->setMaximumWidth(60);
  days->addWidget(rbLastDays);
  days->addWidget(edDays);
  days->addWidget(new QLabel(QStringLiteral("days"), this));
  days->addStretch(1);
  root->addLayout(days);
  rbTimeFrame = new QRadioButton(QStringLiteral("Show messages in the &following time frame:"), this);
  rbTimeFrame->setObjectName(QStringLiteral("rbTimeFrame"));
  root->addWidget(rbTimeFrame);
  auto* frame = new QGridLayout;
  auto picker = [this](const char* name) {
    auto* d = new QDateEdit(QDate::currentDate(), this);
    d->setObjectName(QLatin1String(name));
    d->setMinimumDate(QDate(2000, 1, 1));
    d->setCalendarPopup(true);
    return d;
  };
  auto clock = [this](const char* name) {
    auto* t = new QTimeEdit(QTime::currentTime(), this);
    t->setObjectName(QLatin1String(name));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
  };
  dtFromDate = picker("dtFromDate");
  dtFromTime = clock("dtFromTime");
  dtToDate = picker("dtToDate");
  dtToTime = clock("dtToTime");
  frame->addWidget(new QLabel(QStringLiteral("Fro&m:"), this), 0, 0);
  frame->addWidget(dtFromDate, 0, 1);
  frame->addWidget(dtFromTime, 0, 2);
  frame->addWidget(new QLabel(QStringLiteral("&To:"), this), 1, 0);
  frame->addWidget(dtToDate, 1, 1);
  frame->addWidget(dtToTime, 1, 2);
  frame->setContentsMargins(24, 0, 0, 0);
  root->addLayout(frame);
  rbAll = new QRadioButton(QStringLiteral("Show &all syslog messages"), this);
  rbAll->setObjectName(QStringLiteral("rbAll"));
  root->addWidget(rbAll);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  root->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (FHint.isEmpty()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QRadioButton* rb : {rbLastDays, rbTimeFrame, rbAll}) connect(rb, &QRadioButton::toggled, this, [this] { Changed(); });
  connect(edDays, &QLineEdit::textChanged, this, [this] { Changed(); });
  for (QDateEdit* d : {dtFromDate, dtToDate}) connect(d, &QDateEdit::dateChanged, this, [this] { Changed(); });
  for (QTimeEdit* t : {dtFromTime, dtToTime}) connect(t, &QTimeEdit::timeChanged, this, [this] { Changed(); });
  rbLastDays->setChecked(true);
  FModified = false;
  Evaluate();
}

void TdlgSyslogFilter::SetFilter(const TSyslogInterval& interval) {
  FShowing = true;
  FPrevious = interval;
  edDays->setText(QString::number(interval.FLastDays));
  const QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0));
  const QDateTime from = std::max(earliest, interval.FStartDate);
  const QDateTime to = std::max(earliest, interval.FEndDate);
  dtFromDate->setDate(from.date());
  dtFromTime->setTime(from.time());
  dtToDate->setDate(to.date());
  dtToTime->setTime(to.time());
  (interval.FIntervalType == tstLastDays ? rbLastDays : interval.FIntervalType == tstTimeStamps ? rbTimeFrame : rbAll)
      ->setChecked(true);
  FShowing = false;
  FModified = false;
  Evaluate();
}

void TdlgSyslogFilter::GetFilter(TSyslogInterval& interval) const {
  interval.FIntervalType = rbLastDays->isChecked() ? tstLastDays : rbTimeFrame->isChecked() ? tstTimeStamps : tstAll;
  bool ok = false;
  const int days = edDays->text().toInt(&ok);
  interval.FLastDays = ok ? days : 5;
  interval.FStartDate = QDateTime(dtFromDate->date(), dtFromTime->time());
  interval.FEndDate = QDateTime(dtToDate->date(), dtToTime->time());
}

void TdlgSyslogFilter::Changed() {
  if (FShowing) return;
  FModified = true;
  Evaluate();
}

void TdlgSyslogFilter::Evaluate() {
  FHint.clear();
  const QString red = QStringLiteral("background: #ff8080;");
  for (QWidget* w : {static_cast<QWidget*>(dtFromDate), static_cast<QWidget*>(dtFromTime),
                     static_cast<QWidget*>(dtToDate), static_cast<QWidget*>(dtToTime)}) {
    w->setStyleSheet(QString());
    w->setToolTip(QString());
  }
  if (rbTimeFrame->isChecked()) {
    const QDateTime from(dtFromDate->date(), dtFromTime->time());
    const QDateTime to(dtToDate->date(), dtToTime->time());
    QList<QWidget*> marked;
    if (from > to) {
      FHint = QStringLiteral("\"To\" date is earlier than \"From\" date");
      marked = {dtFromDate, dtFromTime, dtToDate, dtToTime};
    } else if (to > QDateTime::currentDateTime()) {
      FHint = QStringLiteral("\"To\" date is in the future");
      marked = {dtToDate, dtToTime};
    }
    for (QWidget* w : marked) {
      w->setStyleSheet(red);
      w->setToolTip(FHint);
    }
  }
  TSyslogInterval now = FPrevious;
  GetFilter(now);
  const bool differs = now.FIntervalType != FPrevious.FIntervalType || now.FLastDays != FPrevious.FLastDays ||
                       now.FStartDate != FPrevious.FStartDate || now.FEndDate != FPrevious.FEndDate;
  btnOK->setEnabled(FModified && FHint.isEmpty() && differs);
}

// ---- the window --------------------------------------------------------------------------------

TfrmSyslog::TfrmSyslog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSyslog"));
  setWindowTitle(QStringLiteral("Syslog"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Time Interval :"), this));
  lbInterval = new QLabel(this);
  lbInterval->setObjectName(QStringLiteral("lbInterval"));
  lbInterval->setToolTip(QStringLiteral("Click to Change Filter"));
  lbInterval->setStyleSheet(QStringLiteral("color: palette(link);"));
  lbInterval->setCursor(Qt::PointingHandCursor);
  lbInterval->installEventFilter(this);
  top->addWidget(lbInterval, 1);
  btnChangeFilter = new QPushButton(QStringLiteral("Change &Filter"), this);
  btnChangeFilter->setObjectName(QStringLiteral("btnChangeFilter"));
  btnChangeFilter->setToolTip(QStringLiteral("Change Filter"));
  top->addWidget(btnChangeFilter);
  root->addLayout(top);

  TLogServerConnection& c = LogServerConnection();
  FModel = new TSyslogViewModel(&c.Messages(), &c.ViewFilter(), this);
  sgSyslog = new QTableView(this);
  sgSyslog->setObjectName(QStringLiteral("sgSyslog"));
  sgSyslog->setModel(FModel);
  sgSyslog->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgSyslog->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sgSyslog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgSyslog->verticalHeader()->hide();
  sgSyslog->verticalHeader()->setDefaultSectionSize(18);
  sgSyslog->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {43, 88, 98, 113};
  for (int i = 0; i < 4; ++i) sgSyslog->setColumnWidth(i, widths[i]);
  sgSyslog->setSortingEnabled(false);
  sgSyslog->horizontalHeader()->setSectionsClickable(true);
  connect(sgSyslog->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A click sorts by that column; again on the same column reverses it.
    const auto keys = FModel->SortKeys();
    const bool descending = !keys.empty() && keys.front().Column == column && !keys.front().Descending;
    const int current = FModel->EventOfRow(sgSyslog->currentIndex().row());
    FModel->SetSortKeys({{column, descending}});
    SelectRow(FModel->RowOfEvent(current));
  });
  root->addWidget(sgSyslog, 1);

  pnlLoading = new QWidget(this);
  pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
  auto* ll = new QVBoxLayout(pnlLoading);
  ll->addWidget(new QLabel(QStringLiteral("Loading..."), pnlLoading));
  pbLoading = new QProgressBar(pnlLoading);
  pbLoading->setObjectName(QStringLiteral("pbLoading"));
  ll->addWidget(pbLoading);
  pnlLoading->hide();
  root->addWidget(pnlLoading);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("New Events:"), this));
  lbNewEvents = new QLabel(QStringLiteral("0"), this);
  lbNewEvents->setObjectName(QStringLiteral("lbNewEvents"));
  bottom->addWidget(lbNewEvents);
  bottom->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnCopy = new QPushButton(QStringLiteral("Copy"), this);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  btnCopy->setToolTip(QStringLiteral("Copy to Clipboard"));
  btnExport = new QPushButton(QStringLiteral("&Export"), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnExport->setToolTip(QStringLiteral("Export to csv or text file"));
  btnClearLED = new QPushButton(QStringLiteral("Clear LED"), this);
  btnClearLED->setObjectName(QStringLiteral("btnClearLED"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  for (QPushButton* b : {btnClose, btnCopy, btnExport, btnClearLED, btnHelp}) bottom->addWidget(b);
  root->addLayout(bottom);
  auto* copy = new QAction(QStringLiteral("Copy"), this);
  copy->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))});
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(copy);
  connect(copy, &QAction::triggered, this, &TfrmSyslog::CopyClick);
  connect(btnCopy, &QPushButton::clicked, this, &TfrmSyslog::CopyClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnClearLED, &QPushButton::clicked, this, &TfrmSyslog::ClearLEDClick);
  connect(btnChangeFilter, &QPushButton::clicked, this, [this] { EditFilter(); });
  connect(btnExport, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      QStringLiteral("CSV files (*.csv);;Text files (*.txt)"));
    if (!path.isEmpty()) ExportTo(path);
  });

  c.AttachObserver(this);
  resize(640, 420);
  ReadFormPlacement(this, false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ComputeShift();
  ApplySettings();
  if (c.ActiveLoad()) {
    OnStartInitLoad();
    pbLoading->setValue(int(c.ProgressPosition()));
  } else {
    GetAndDisplayFilteredEvents();
  }
  QApplication::restoreOverrideCursor();
}

TfrmSyslog::~TfrmSyslog() { LogServerConnection().DetachObserver(this); }

void TfrmSyslog::closeEvent(QCloseEvent* e) {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("FormClose"));
  LogServerConnection().DetachObserver(this);
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

void TfrmSyslog::ComputeShift() {
  FShift = 0;
  const auto* s = KDB_Settings::SettingsModule().syslog();
  const bool velmTime = s && s->local_time;
  FModel->SetLocalTimeHeaders(velmTime);
  if (!velmTime) {
    FModel->SetShift(0);
    return;
  }
  const auto localSeconds = [] {
    const QDateTime now = QDateTime::currentDateTime();
    return double(now.toMSecsSinceEpoch()) / 1000.0 + now.offsetFromUtc();
  };
  try {
    const double before = localSeconds();
    IPC_SC::t_get_system_time_resp resp{};
    IPC_SC::t_get_system_time_req req{};
    req.node_id = -1;
    SYS_Get_system_time(&resp, &req);
    const double after = localSeconds();
    const double system = double(resp.utc.seconds) + resp.local_offset + resp.utc.milliseconds / 1000.0;
    FShift = qint64(std::llround(system - (before + after) / 2));
  } catch (const EVelmDllException& e) {
    FShift = qint64(std::llround(VelmTimeDifference() * 86400.0));
    ShowDLLException(e);
  }
  FModel->SetShift(FShift);
}

void TfrmSyslog::ApplySettings() {
  unsigned fg[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned bg[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  if (const auto* g = KDB_Settings::SettingsModule().syslog_gui())
    for (int i = 0; i < 8; ++i) {
      // Stored as 0xBBGGRR.
      const auto swap = [](std::int32_t c) {
        const auto v = std::uint32_t(c);
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      };
      fg[i] = swap(g->ForegroundColors->GetItem(i));
      bg[i] = swap(g->BackgroundColors->GetItem(i));
    }
  FModel->SetColors(fg, bg);
}

QString TfrmSyslog::IntervalText() const {
  TSyslogInterval& i = LogServerConnection().CurrentInterval();
  QString start, end;
  switch (i.FIntervalType) {
    case tstAll: start = QStringLiteral("beginning of the log"); break;
    case tstTimeStamps: start = i.FStartDate.toString(syslog_form::kDateFormat); break;
    case tstLastDays: start = QDateTime::currentDateTime().addDays(-i.FLastDays).toString(syslog_form::kDateFormat); break;
  }
  end = i.FIntervalType == tstTimeStamps ? i.FEndDate.toString(syslog_form::kDateFormat) : QStringLiteral("present");
  return QStringLiteral("From %1 to %2").arg(start, end);
}

void TfrmSyslog::SelectRow(int row) {
  if (row < 0 || row >= FModel->rowCount()) return;
  sgSyslog->setCurrentIndex(FModel->index(row, 0));
  sgSyslog->selectRow(row);
}

void TfrmSyslog::GetAndDisplayFilteredEvents() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lbInterval->setText(IntervalText());
  TLogServerConnection& c = LogServerConnection();
  if (c.ViewFilter().IsEmpty()) FModel->Clear();
  else FModel->Fill();
  const bool any = !c.ViewFilter().IsEmpty();
  btnCopy->setEnabled(any);
  btnExport->setEnabled(any);
  SelectRow(FModel->rowCount() - 1);
  QApplication::restoreOverrideCursor();
  try {
    c.ReadBufferedMessages();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TfrmSyslog::OnStartInitLoad() {
  FModel->Clear();
  sgSyslog->hide();
  pbLoading->setRange(0, int(std::max<std::int64_t>(1, LogServerConnection().Messages().LogDBMessageCount())));
  pbLoading->setValue(0);
  pnlLoading->show();
}

void TfrmSyslog::OnProgressInitLoad(std::uint32_t) { pbLoading->setValue(pbLoading->value() + 1024); }

void TfrmSyslog::OnFinishInitLoad() {
  pnlLoading->hide();
  sgSyslog->show();
  GetAndDisplayFilteredEvents();
}

void TfrmSyslog::OnBeforeMessagesReceived() {
  const int top = sgSyslog->rowAt(0);
  int current = sgSyslog->currentIndex().row();
  if (current < 0) current = top;
  RowsBetweenTopAndSelected = current - top;
  OldEventID = FModel->EventOfRow(current);
  // The newest event selected and visible: the selection follows new events.
  const int newest = int(LogServerConnection().ViewFilter().MessageIndexList.size()) - 1;
  const QRect visible = sgSyslog->viewport()->rect();
  if (current >= 0 && OldEventID == newest && sgSyslog->visualRect(FModel->index(current, 0)).intersects(visible))
    OldEventID = -1;
}

void TfrmSyslog::OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) {
  if (args.FilteredAddedCount <= 0) return;
  FModel->AppendEvents(args.FilteredAddedCount);
  FNewEventCount += args.Count;
  lbNewEvents->setText(QString::number(FNewEventCount));
  btnCopy->setEnabled(true);
  btnExport->setEnabled(true);
  if (OldEventID >= 0) {
    const int row = FModel->RowOfEvent(OldEventID);
    SelectRow(row);
    if (row >= 0) {
      const int top = std::max(0, row - RowsBetweenTopAndSelected);
      sgSyslog->scrollTo(FModel->index(top, 0), QAbstractItemView::PositionAtTop);
    }
  } else {
    SelectRow(FModel->RowOfEvent(int(LogServerConnection().ViewFilter().MessageIndexList.size()) - 1));
  }
}

void TfrmSyslog::CopyClick() {
  std::vector<int> rows;
  for (const QModelIndex& i : sgSyslog->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  if (rows.empty()) return;
  QApplication::clipboard()->setText(FModel->TextForm(rows));
}

bool TfrmSyslog::ExportTo(const QString& path) {
  const QString error = FModel->Export(path);
  if (error.isEmpty()) return true;
  ShowErrorDlg(error);
  return false;
}

void TfrmSyslog::ClearLEDClick() {
  try {
    SC_ClearLEDstatus();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

bool TfrmSyslog::EditFilter() {
  TLogServerConnection& c = LogServerConnection();
  TdlgSyslogFilter dlg(this);
  dlg.SetFilter(c.CurrentInterval());
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return false;
  dlg.GetFilter(c.CurrentInterval());
  syslog_form::SaveInterval(c.CurrentInterval());
  try {
    c.RequestIntervalEx();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return true;
}

bool TfrmSyslog::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_ADMIN_DISPATH_RECONNECT:
        LogServerConnection().ConnectToLogServer();
        FNewEventCount = 0;
        lbNewEvents->setText(QStringLiteral("0"));
        ComputeShift();
        break;
      case VELM_LOCATIONS_CHANGED: ComputeShift(); break;
      case syslog_form::VELM_SYSLOG_GUI_CHANGED:
        ApplySettings();
        GetAndDisplayFilteredEvents();
        break;
      case syslog_form::VELM_SYSLOG_CONFIG_CHANGED: ComputeShift(); break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}

bool TfrmSyslog::eventFilter(QObject* watched, QEvent* e) {
  // The interval text edits the filter when clicked.
  if (watched == lbInterval && e->type() == QEvent::MouseButtonRelease) {
    EditFilter();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}
