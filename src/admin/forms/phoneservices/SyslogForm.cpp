/*
 * Shows the log server's syslog messages in a sortable grid, with a dialog to choose the time
 * interval and a floating panel for descriptions too wide for their column. The messages belong to
 * the shared log server connection; the window reads them through FView and attaches itself as an
 * observer, so loads and new messages reach it as callbacks that fill or extend the grid. Events
 * and rows are numbered separately because sorting moves rows, so code converts with EventOfRow
 * and RowOfEvent. FInProgress keeps the description panel away while the grid is being filled.
 * Reconnects and settings changes arrive as bus messages in event().
 */
#include "SyslogForm.h"

#include "common/DebugOutput.h"
#include "common/DrawTools.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

// The macro renames this identifier only while the next header is read, so the header's
// declaration enters under the longer name and the plain name stays free in this unit. The #undef
// must follow at once, or later uses of the name would be renamed too.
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
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QMouseEvent>
#include <QTextLayout>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace syslog_form {

const QString kSection = QStringLiteral("TfrmSyslog");
// Announced by the settings module when its syslog variables reload.
constexpr quint32 VELM_SYSLOG_GUI_CHANGED = 2254;
constexpr quint32 VELM_SYSLOG_CONFIG_CHANGED = 2352;
// Used for the interval text above the grid; seconds are included because the filter dialog can
// set them.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Selected rows are shaded, and every cell's right and bottom edges are drawn a little darker
// than its background.
constexpr int kSelectedShade = 30;
// Applied on top of the row's background, so the edge of a selected cell is shaded twice: first by
// kSelectedShade, then by this amount.
constexpr int kEdgeShade = 15;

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
  // Limits typing to 0 through 99999, but the field can still be left empty; GetFilter reads that
  // as 5.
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
  // Every input ends in Changed, so the hint and the OK button follow each edit. Switching radio
  // buttons toggles two of them and therefore evaluates twice, which is harmless because Evaluate
  // starts from scratch each time.
  for (QRadioButton* rb : {rbLastDays, rbTimeFrame, rbAll}) connect(rb, &QRadioButton::toggled, this, [this] { Changed(); });
  connect(edDays, &QLineEdit::textChanged, this, [this] { Changed(); });
  for (QDateEdit* d : {dtFromDate, dtToDate}) connect(d, &QDateEdit::dateChanged, this, [this] { Changed(); });
  for (QTimeEdit* t : {dtFromTime, dtToTime}) connect(t, &QTimeEdit::timeChanged, this, [this] { Changed(); });
  rbLastDays->setChecked(true);
  // Checking the default button above has already run Changed and set the flag, so it is cleared
  // here; otherwise a fresh dialog would count as edited.
  FModified = false;
  Evaluate();
}

// Loads an interval into the fields and keeps it in FPrevious as the baseline that Evaluate
// compares against. The fields are set one at a time, so FShowing mutes Changed meanwhile; without
// it half-loaded values would be evaluated and marked as an edit.
void TdlgSyslogFilter::SetFilter(const TSyslogInterval& interval) {
  FShowing = true;
  FPrevious = interval;
  edDays->setText(QString::number(interval.FLastDays));
  // The date pickers accept nothing before the year 2000, so earlier dates are raised to that
  // limit. The fields may then differ from FPrevious without any edit, which is why FModified must
  // be false afterwards to keep OK disabled.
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

// Reads all fields whichever radio button is checked, so the days and the time frame of the
// unchosen kinds are kept too. Text that is no number, such as an empty field, gives 5 days.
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

// Recomputes the hint, the red marking and the state of OK from the fields. OK needs three things
// at once: an edit since SetFilter, no hint, and a result that differs from FPrevious. Changing 5
// days to 7 enables it, and typing 5 again disables it.
void TdlgSyslogFilter::Evaluate() {
  FHint.clear();
  const QString red = QStringLiteral("background: #ff8080;");
  // Marks from the previous evaluation are removed first, since a corrected date would otherwise
  // stay red.
  for (QWidget* w : {static_cast<QWidget*>(dtFromDate), static_cast<QWidget*>(dtFromTime),
                     static_cast<QWidget*>(dtToDate), static_cast<QWidget*>(dtToTime)}) {
    w->setStyleSheet(QString());
    w->setToolTip(QString());
  }
  // Dates are checked only for the time frame kind; with another kind chosen, a reversed range in
  // the fields does not block OK. From 10:00 to 09:00 on one day marks all four fields, while an
  // end later than now marks just the two "To" fields. The order test comes first, so a range with
  // both problems shows the first hint.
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

// ---- description panel -------------------------------------------------------------------------

namespace syslog_form {

// Shared by TextHeight and paintEvent. Both must wrap alike, or the height measured for the panel
// would not match the text painted in it. A word longer than the line is broken anywhere rather
// than cut off.
QTextOption DescriptionWrap() {
  QTextOption o(Qt::AlignLeft | Qt::AlignTop);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return o;
}

// Line breaks inside a message break the panel's lines too.
QString DescriptionLines(QString text) {
  // The pair has to be replaced before the single characters: "a\r\nb" becomes two lines, whereas
  // replacing \n and \r first would put an empty line between them.
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  text.replace(QLatin1Char('\r'), QChar::LineSeparator);
  return text;
}

}  // namespace syslog_form

TSyslogDescriptionPanel::TSyslogDescriptionPanel(QWidget* parent) : QFrame(parent) {
  setAutoFillBackground(true);
  // Keyboard input stays with the grid while the panel lies over it.
  setFocusPolicy(Qt::NoFocus);
}

void TSyslogDescriptionPanel::SetText(const QString& text) {
  if (FText == text) return;
  FText = text;
  update();
}

// Lays the text out line by line at the given width and sums the line heights, rounded up so that
// the last line is not clipped. The width is that of the text alone; the caller subtracts the
// margins before the call and adds them to the height afterwards.
int TSyslogDescriptionPanel::TextHeight(int width) const {
  QTextLayout layout(syslog_form::DescriptionLines(FText), font());
  layout.setTextOption(syslog_form::DescriptionWrap());
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A width of zero or less can come from a column narrower than the two margins, so at least
    // one pixel is used.
    line.setLineWidth(std::max(1, width));
    height += line.height();
  }
  layout.endLayout();
  return int(std::ceil(height));
}

void TSyslogDescriptionPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  // The text is inset by kMargin on each side, matching the 2 * kMargin that PlaceDescriptionPanel
  // takes off the width it measures with.
  p.drawText(QRectF(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin)), syslog_form::DescriptionLines(FText),
             syslog_form::DescriptionWrap());
  QPen frame(palette().color(QPalette::WindowText));
  frame.setStyle(Qt::DotLine);
  p.setPen(frame);
  // A one-pixel pen draws the right and bottom lines just outside the given rectangle, so it is
  // shrunk by one to keep them inside the panel.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A click puts the panel away to uncover the rows beneath it. Accepting the event keeps it from
// going on to the window. The panel returns with the next PlaceDescriptionPanel that finds it
// needed.
void TSyslogDescriptionPanel::mousePressEvent(QMouseEvent* e) {
  e->accept();
  hide();
}

// ---- the window --------------------------------------------------------------------------------

TfrmSyslog::TfrmSyslog(QWidget* parent)
    : QWidget(parent), FView(&LogServerConnection().Messages(), &LogServerConnection().ViewFilter()) {
  setObjectName(QStringLiteral("frmSyslog"));
  setWindowTitle(QStringLiteral("Syslog"));
  // Closing the window also destroys it, so no pointer to it may be used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Time Interval :"), this));
  lbInterval = new QLabel(this);
  lbInterval->setObjectName(QStringLiteral("lbInterval"));
  lbInterval->setToolTip(QStringLiteral("Click to Change Filter"));
  lbInterval->setStyleSheet(QStringLiteral("color: palette(link);"));
  lbInterval->setCursor(Qt::PointingHandCursor);
  // QLabel has no clicked signal, so eventFilter catches the mouse release on it.
  lbInterval->installEventFilter(this);
  top->addWidget(lbInterval, 1);
  btnChangeFilter = new QPushButton(QStringLiteral("Change &Filter"), this);
  btnChangeFilter->setObjectName(QStringLiteral("btnChangeFilter"));
  btnChangeFilter->setToolTip(QStringLiteral("Change Filter"));
  top->addWidget(btnChangeFilter);
  root->addLayout(top);

  TLogServerConnection& c = LogServerConnection();
  sgSyslog = new TSyslogGrid(&FView, this);
  sgSyslog->setObjectName(QStringLiteral("sgSyslog"));
  sgSyslog->OnGetCellProps = [this](QObject*, int col, int row, VelmGrid::TKCellProperties& props) {
    CellProps(col, row, props);
  };
  sgSyslog->OnDrawCell = [this](QObject*, int, int row, const QRect& rect, VelmGrid::TGridDrawState) {
    DrawCellEdges(row, rect);
  };
  // A sort keeps the current row's event current.
  sgSyslog->OnBeforeSort = [this](QObject*) { before_sort_idx = sgSyslog->EventOfRow(sgSyslog->Row()); };
  sgSyslog->AfterSort = [this](QObject*) {
    SelectEvent(before_sort_idx);
    before_sort_idx = -1;
  };
  // The row is passed on explicitly because this callback runs while the selection is changing,
  // when the grid's own current row may still be the old one.
  sgSyslog->OnSelectCell = [this](QObject*, int, int row, bool&) { PlaceDescriptionPanel(row); };
  sgSyslog->OnTopLeftChanged = [this](QObject*) { PlaceDescriptionPanel(); };
  // A column sized by the user (and the grid's resizing) refits the Description column.
  sgSyslog->OnColumnWidthChanged = [this](QObject*, int col) {
    // FitDescriptionColumn itself sets the width of column 4, so reacting to that column would
    // call it again from within its own change.
    if (col != 4) FitDescriptionColumn();
  };
  sgSyslog->viewport()->installEventFilter(this);
  // The grid ends its scroll information first, then the description may show again.
  connect(sgSyslog->verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { PlaceDescriptionPanel(); });
  root->addWidget(sgSyslog, 1);

  // Over the hidden grid while the connection loads.
  pnlLoading = new QFrame(this);
  pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
  auto* ll = new QVBoxLayout(pnlLoading);
  ll->addWidget(new QLabel(QStringLiteral("Loading..."), pnlLoading), 0, Qt::AlignHCenter);
  pbLoading = new QProgressBar(pnlLoading);
  pbLoading->setObjectName(QStringLiteral("pbLoading"));
  ll->addWidget(pbLoading);
  pnlLoading->adjustSize();
  pnlLoading->hide();

  // A child of the window rather than of the grid, so its position has to be given in window
  // coordinates; PlaceDescriptionPanel maps them from the viewport.
  pnlDescription = new TSyslogDescriptionPanel(this);
  pnlDescription->setObjectName(QStringLiteral("pnlDescription"));
  pnlDescription->hide();
  pnlScrollInfo = new QFrame(this);
  pnlScrollInfo->setObjectName(QStringLiteral("pnlScrollInfo"));
  pnlScrollInfo->setFrameShape(QFrame::Box);
  pnlScrollInfo->setAutoFillBackground(true);
  pnlScrollInfo->setBackgroundRole(QPalette::ToolTipBase);
  pnlScrollInfo->setForegroundRole(QPalette::ToolTipText);
  lbScrollDate = new QLabel(pnlScrollInfo);
  lbScrollDate->setObjectName(QStringLiteral("lbScrollDate"));
  lbScrollText = new QLabel(pnlScrollInfo);
  lbScrollText->setObjectName(QStringLiteral("lbScrollText"));
  const int margin = 4;
  const int lineHeight = fontMetrics().height();
  lbScrollText->setGeometry(margin, margin, 0, lineHeight);
  lbScrollDate->setGeometry(margin, margin, 0, lineHeight);
  pnlScrollInfo->resize(2 * margin, lineHeight + 2 * margin);
  pnlScrollInfo->hide();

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
  aCopy = new QAction(QStringLiteral("Copy"), this);
  aCopy->setObjectName(QStringLiteral("aCopy"));
  aCopy->setToolTip(QStringLiteral("Copy to Clipboard"));
  aCopy->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))});
  // The copy keys work while the focus is in this window or one of its children, and do not fire
  // from other windows.
  aCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(aCopy);
  connect(aCopy, &QAction::triggered, this, &TfrmSyslog::CopyClick);
  // The button follows the action's state.
  connect(aCopy, &QAction::changed, btnCopy, [this] { btnCopy->setEnabled(aCopy->isEnabled()); });
  connect(btnCopy, &QPushButton::clicked, this, &TfrmSyslog::CopyClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnClearLED, &QPushButton::clicked, this, &TfrmSyslog::ClearLEDClick);
  connect(btnChangeFilter, &QPushButton::clicked, this, [this] { EditFilter(); });
  connect(btnExport, &QPushButton::clicked, this, &TfrmSyslog::ExportClick);

  // Attached only once the widgets exist, since the observer callbacks use them, and before
  // InitLoad, so that a load finishing later is reported to this window.
  c.AttachObserver(this);
  resize(640, 420);
  ReadFormPlacement(this, false);
  ApplySettings();
  InitLoad();
}

// Detaches here as well as in closeEvent, because a window deleted by its parent gets no close
// event. After a normal close this is the second call.
TfrmSyslog::~TfrmSyslog() {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("FormDestroy"));
  LogServerConnection().DetachObserver(this);
}

// Brings the first events in: connects if needed, then either joins a load that is already running
// or fills the grid from what the connection holds. Failures end in closeForm.
void TfrmSyslog::InitLoad() {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("InitLoad"));
  TLogServerConnection& c = LogServerConnection();
  const auto closeForm = [this] {
    __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("InitLoad exception, closing the form"));
    // Closing is put off to the event loop because this method runs inside the constructor, and
    // closing deletes the object.
    QTimer::singleShot(0, this, &QWidget::close);
  };
  // Not registered yet (or since a logout): the window registers with the log server first. A
  // failure has been shown by the connection; the window does not stay without its events.
  if (c.NeedsConnection() && !c.ConnectToLogServer()) {
    closeForm();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The time shift has to be known before the grid is filled, since the event times are shown
    // with it.
    ComputeShift();
    // Date ascending.
    sgSyslog->Columns()->Items(1)->SetSortOrder(VelmGrid::TColumnSorting::csAsc);
    // The load may have begun before this window attached, in which case its start callback was
    // missed. It is therefore called by hand and the bar moved to the position already reached;
    // OnFinishInitLoad fills the grid later.
    if (c.ActiveLoad()) {
      OnStartInitLoad();
      pbLoading->setValue(int(c.ProgressPosition()));
    } else {
      FillGrid();
    }
    // The event under the dragged scroll thumb beside it.
    sgSyslog->ScrollPanel = pnlScrollInfo;
    // Called while the scroll thumb is dragged. The first sort key decides what is shown for the
    // event; with no sort, column 1, the date, is used.
    sgSyslog->OnVerticalScroll = [this](int row, QString& text, QString& date) {
      pnlDescription->hide();
      const std::vector<TSyslogSortKey> keys = sgSyslog->SortKeys();
      FView.ScrollInfo(sgSyslog->EventOfRow(row), keys.empty() ? 1 : keys.front().Column, text, date);
    };
    // PlaceDescriptionPanel shows nothing while ScrollPanel is unset, so the calls made during the
    // fill had no visible effect and it is called again here.
    PlaceDescriptionPanel();
  } catch (const EVelmDllException& e) {
    // The wait cursor is taken off before the message box appears. This path returns, so the
    // restore at the end does not run a second time.
    QApplication::restoreOverrideCursor();
    ShowDLLException(e);
    closeForm();
    return;
  }
  QApplication::restoreOverrideCursor();
}

void TfrmSyslog::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceLoadingPanel();
}

void TfrmSyslog::PlaceLoadingPanel() {
  // Centred vertically, 100 pixels in from either side.
  const int h = pnlLoading->sizeHint().height();
  // A window 640 wide gives a panel 440 wide. Below 200 the width is held at zero instead of
  // turning negative.
  pnlLoading->setGeometry(100, (height() - h) / 2, std::max(0, width() - 200), h);
}

void TfrmSyslog::closeEvent(QCloseEvent* e) {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("FormClose"));
  // Detaching at once stops callbacks in the time between the close and the actual deletion.
  LogServerConnection().DetachObserver(this);
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

// Works out how many seconds the connected system's local clock is ahead of this computer's and
// hands that to FView. With the local time setting off, or no settings record, the shift is zero.
// Rows already written keep their old times until the caller rewrites or refills them.
void TfrmSyslog::ComputeShift() {
  FShift = 0;
  const auto* s = KDB_Settings::SettingsModule().syslog();
  const bool velmTime = s && s->local_time;
  FView.SetLocalTimeHeaders(velmTime);
  sgSyslog->UpdateCaptions();
  if (!velmTime) {
    FView.SetShift(0);
    return;
  }
  // Wall clock time as seconds: the UTC time plus the zone offset. The system's side is built the
  // same way below, so differing time zones become part of the shift.
  const auto localSeconds = [] {
    const QDateTime now = QDateTime::currentDateTime();
    return double(now.toMSecsSinceEpoch()) / 1000.0 + now.offsetFromUtc();
  };
  try {
    // The clock is read before and after the request and the mean is used, which evens out the
    // time the call takes. With 1000.0 before, 1000.4 after and a system time of 1060.2, the shift
    // is 60 seconds.
    const double before = localSeconds();
    IPC_SC::t_get_system_time_resp resp{};
    IPC_SC::t_get_system_time_req req{};
    req.node_id = -1;
    SYS_Get_system_time(&resp, &req);
    const double after = localSeconds();
    const double system = double(resp.utc.seconds) + resp.local_offset + resp.utc.milliseconds / 1000.0;
    FShift = qint64(std::llround(system - (before + after) / 2));
  } catch (const EVelmDllException& e) {
    // If the system cannot be asked, a difference held on this side is used, converted from days
    // to seconds. The error is shown, and the method still goes on to set the shift.
    FShift = qint64(std::llround(VelmTimeDifference() * 86400.0));
    ShowDLLException(e);
  }
  FView.SetShift(FShift);
}

// Reads the eight colour pairs into FView; without a settings record the text is black on white.
// Cells ask for their colours when painted, so a repaint is enough and the rows need no refill.
void TfrmSyslog::ApplySettings() {
  unsigned fg[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned bg[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  if (const auto* g = KDB_Settings::SettingsModule().syslog_gui())
    for (int i = 0; i < 8; ++i) {
      // Stored as 0xBBGGRR.
      const auto swap = [](std::int32_t c) {
        // Exchanges the red and blue bytes and drops the top byte: a stored 0x0000FF, which is
        // red, becomes 0xFF0000.
        const auto v = std::uint32_t(c);
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      };
      fg[i] = swap(g->ForegroundColors->GetItem(i));
      bg[i] = swap(g->BackgroundColors->GetItem(i));
    }
  FView.SetColors(fg, bg);
  sgSyslog->viewport()->update();
}

QString TfrmSyslog::IntervalText() const {
  TSyslogInterval& i = LogServerConnection().CurrentInterval();
  QString start, end;
  switch (i.FIntervalType) {
    case tstAll: start = QStringLiteral("beginning of the log"); break;
    case tstTimeStamps: start = i.FStartDate.toString(syslog_form::kDateFormat); break;
    // Counted back from the moment of the call, so the same setting gives a later start each time
    // the text is built.
    case tstLastDays: start = QDateTime::currentDateTime().addDays(-i.FLastDays).toString(syslog_form::kDateFormat); break;
  }
  end = i.FIntervalType == tstTimeStamps ? i.FEndDate.toString(syslog_form::kDateFormat) : QStringLiteral("present");
  return QStringLiteral("From %1 to %2").arg(start, end);
}

void TfrmSyslog::SelectRow(int row) {
  // An empty grid makes FillGrid ask for row -1, and RowOfEvent may give a negative row for an
  // event; both are ignored here.
  if (row < 0 || row >= sgSyslog->RowCount()) return;
  // The row alone, whatever keys are held, and scrolled into view.
  sgSyslog->FocusCell(std::max(0, sgSyslog->Col()), row + 1, true);
}

void TfrmSyslog::FillGrid() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Undoes the flag and the wait cursor in its destructor, so both are restored even when filling
  // throws and the caller shows the error.
  struct Done {
    TfrmSyslog* w;
    ~Done() {
      w->FInProgress = false;
      QApplication::restoreOverrideCursor();
    }
  };
  TLogServerConnection& c = LogServerConnection();
  {
    FInProgress = true;
    Done done{this};
    lbInterval->setText(IntervalText());
    sgSyslog->Fill();
    const bool any = !c.ViewFilter().IsEmpty();
    aCopy->setEnabled(any);
    btnExport->setEnabled(any);
  }
  // Placed after the inner block on purpose: it ends in PlaceDescriptionPanel, which does nothing
  // while FInProgress is set.
  FitDescriptionColumn();
  SelectRow(sgSyslog->RowCount() - 1);
  // Comes last, so that messages held back during the fill are added to a finished grid.
  c.ReadBufferedMessages();
}

void TfrmSyslog::GetAndDisplayFilteredEvents() {
  try {
    FillGrid();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Gives the Description column what the other four leave of the viewport. With a viewport of 600,
// one-pixel lines and columns totalling 300, 304 is used and 295 remains after the column's own
// line. With no room left the width becomes -1, for which PlaceDescriptionPanel shows nothing.
void TfrmSyslog::FitDescriptionColumn() {
  // Each column is followed by its grid line.
  const int line = sgSyslog->GridLineWidth();
  int used = 0;
  for (int c = 0; c < 4; ++c) used += std::max(0, sgSyslog->Columns()->Items(c)->Width()) + line;
  const int left = sgSyslog->viewport()->width() - used - line;
  VelmGrid::TKGridColumn* description = sgSyslog->Columns()->Items(4);
  const int width = left > 0 ? left : -1;
  if (description->Width() != width) description->SetWidth(width);
  PlaceDescriptionPanel();
}

// True for a row that exists and is at least partly in view; a row scrolled out has an empty cell
// rectangle.
bool TfrmSyslog::RowShown(int row) const {
  return row >= 0 && row < sgSyslog->RowCount() && !sgSyslog->CellRect(0, row).isEmpty();
}

bool TfrmSyslog::RowSelected(int row) const {
  // An empty grid may still report a selection range, so it is ruled out before the range is read.
  if (sgSyslog->Empty()) return false;
  const VelmGrid::TGridRect s = sgSyslog->Selection();
  return row >= s.Top && row <= s.Bottom;
}

QColor TfrmSyslog::RowBackground(int row, bool selected) const {
  const QColor bg = FView.Background(sgSyslog->EventOfRow(row));
  return selected ? ShadeColor(bg, syslog_form::kSelectedShade) : bg;
}

void TfrmSyslog::CellProps(int, int row, VelmGrid::TKCellProperties& props) {
  const int event = sgSyslog->EventOfRow(row);
  // Leaves the grid's own colours in place during resizing and for rows without a valid event. The
  // upper bound matters because a row could refer to an event that the current filter no longer
  // holds.
  if (sgSyslog->Resizing() || event < 0 || event >= FView.EventCount()) return;
  props.Font->Color = FView.Foreground(event).rgb();
  props.Color = RowBackground(row, RowSelected(row)).rgb();
}

void TfrmSyslog::DrawCellEdges(int row, const QRect& rect) {
  QPainter* p = sgSyslog->Canvas();
  const int event = sgSyslog->EventOfRow(row);
  if (!p || sgSyslog->Resizing() || event < 0 || event >= FView.EventCount()) return;
  // The canvas is shared with the grid's own drawing, so the changed pen must not remain on it.
  p->save();
  p->setPen(ShadeColor(RowBackground(row, RowSelected(row)), syslog_form::kEdgeShade));
  p->drawLine(rect.topRight(), rect.bottomRight());
  p->drawLine(rect.bottomLeft(), rect.bottomRight());
  p->restore();
}

// Shows the full description over the row's Description cell, or hides the panel if any condition
// fails. It can be called after any change of selection, scrolling or size, since it recomputes
// everything from the grid's present state.
void TfrmSyslog::PlaceDescriptionPanel(int row) {
  if (!pnlDescription || FInProgress) return;
  const int event = sgSyslog->EventOfRow(row);
  const int width = sgSyslog->Columns()->Items(4)->Width();
  const int line = sgSyslog->GridLineWidth();
  const int top = sgSyslog->TopRow();
  const bool visible = event >= 0 && RowShown(row);
  // isHidden() tells whether the grid was hidden explicitly, as during a load. Testing isVisible()
  // instead would fail while the window itself is not yet shown, which is the case during
  // InitLoad.
  bool show = sgSyslog->ScrollPanel && !sgSyslog->Scrolling && !sgSyslog->isHidden() &&
              !LogServerConnection().ViewFilter().IsEmpty() && visible && width > 0 && event < FView.EventCount();
  QString text;
  if (show) {
    text = FView.Texts(event).Description;
    // The panel is needed only when the text fills or exceeds the cell. At a width of 295 with a
    // one-pixel line, a text 294 pixels wide gets the panel and one of 293 does not.
    show = sgSyslog->fontMetrics().horizontalAdvance(text) >= width - line;
  }
  if (!show) {
    pnlDescription->hide();
    return;
  }
  // The row is (or is about to be) current: inside the selection.
  QPalette pal = pnlDescription->palette();
  pal.setColor(QPalette::Window, RowBackground(row, true));
  pal.setColor(QPalette::WindowText, FView.Foreground(event));
  pnlDescription->setPalette(pal);
  pnlDescription->setFont(sgSyslog->font());
  pnlDescription->SetText(text);
  const int m = TSyslogDescriptionPanel::kMargin;
  const int pitch = sgSyslog->DefaultRowHeight() + line;
  // The cell rectangles are relative to the viewport, the panel's geometry to the window; adding
  // this origin converts every vertical position handed to SyslogDescriptionPlace.
  const QPoint origin = sgSyslog->viewport()->mapTo(this, QPoint(0, 0));
  const QRect cell = sgSyslog->CellRect(4, row);
  const int firstRowTop = origin.y() + sgSyslog->CellRect(4, top).top();
  const TSyslogPanelPlace place =
      SyslogDescriptionPlace(pitch, origin.y() + cell.top(), firstRowTop, origin.y() + sgSyslog->viewport()->height(),
                             sgSyslog->VisibleRowCount(), 2 * m, pnlDescription->TextHeight(width - 2 * m));
  // A height of zero or less means that no place was found for the panel.
  if (place.Height <= 0) {
    pnlDescription->hide();
    return;
  }
  pnlDescription->setGeometry(origin.x() + cell.left(), place.Top, width, place.Height);
  pnlDescription->show();
  pnlDescription->raise();
}

void TfrmSyslog::OnStartInitLoad() {
  sgSyslog->SetRowCount(0);
  pnlDescription->hide();
  sgSyslog->hide();
  // At least 1, because a QProgressBar whose range is 0 to 0 shows a busy animation instead of
  // progress.
  pbLoading->setRange(0, int(std::max<std::int64_t>(1, LogServerConnection().Messages().LogDBMessageCount())));
  pbLoading->setValue(0);
  PlaceLoadingPanel();
  pnlLoading->show();
  pnlLoading->raise();
}

// Advances by a fixed step and ignores the argument. QProgressBar disregards values above its
// maximum, so with a maximum of 2500 the bar stops at 2048.
void TfrmSyslog::OnProgressInitLoad(std::uint32_t) { pbLoading->setValue(pbLoading->value() + 1024); }

void TfrmSyslog::OnFinishInitLoad() {
  pnlLoading->hide();
  // The grid must be shown before it is filled, as the description panel is not placed over a
  // hidden grid.
  sgSyslog->show();
  GetAndDisplayFilteredEvents();
}

// Remembers the current event and its distance from the top row before new events move the rows;
// OnAfterMessagesReceived uses both to restore the view. With top row 10 and current row 14 the
// distance is 4. An OldEventID of -1 means that the selection shall move to the newest event.
void TfrmSyslog::OnBeforeMessagesReceived() {
  const int top = sgSyslog->TopRow();
  int current = sgSyslog->Row();
  if (current < 0) current = top;
  RowsBetweenTopAndSelected = current - top;
  OldEventID = sgSyslog->EventOfRow(current);
  // The newest event current and visible: the selection follows new events.
  const int newest = FView.EventCount() - 1;
  if (OldEventID >= 0 && OldEventID == newest && RowShown(current)) OldEventID = -1;
}

void TfrmSyslog::OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) {
  // Nothing passed the filter, so the rows, the selection and the counter stay as they are.
  if (args.FilteredAddedCount <= 0) return;
  sgSyslog->AppendEvents(args.FilteredFirstAddedIndex, args.FilteredAddedCount);
  FNewEventCount += args.Count;
  lbNewEvents->setText(QString::number(FNewEventCount));
  aCopy->setEnabled(true);
  btnExport->setEnabled(true);
  // The remembered event is looked up again because sorting may have put new rows above it. If it
  // is now in row 20 and the distance was 4, the top row becomes 16, so it keeps its place on the
  // screen.
  if (OldEventID >= 0) {
    const int row = sgSyslog->RowOfEvent(OldEventID);
    // The remembered distance from the top, when not every row fits.
    if (row >= 0 && sgSyslog->RowCount() > sgSyslog->VisibleRowCount())
      sgSyslog->SetTopRow(std::max(0, row - RowsBetweenTopAndSelected));
    SelectRow(row);
  } else {
    // The last of the added events: a first index of 100 and a count of 3 select event 102.
    SelectEvent(args.FilteredFirstAddedIndex + args.FilteredAddedCount - 1);
  }
  PlaceDescriptionPanel();
}

void TfrmSyslog::CopyClick() {
  const std::vector<int> events = sgSyslog->SelectedEvents();
  // With nothing selected the clipboard keeps its present content.
  if (events.empty()) return;
  QApplication::clipboard()->setText(FView.TextForm(events));
}

bool TfrmSyslog::ExportClick() {
  QFileDialog dlg(this);
  dlg.setObjectName(QStringLiteral("dlgSave"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)")});
  dlg.setDefaultSuffix(QStringLiteral("txt"));
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  return ExportTo(dlg.selectedFiles().first());
}

bool TfrmSyslog::ExportTo(const QString& path) {
  // Exports every event in the grid, unlike CopyClick, which takes the selection. An empty string
  // from Export means success; otherwise it is the text to show.
  const QString error = FView.Export(path, sgSyslog->AllEvents());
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
  // Writes straight into the connection's own interval, so it must come before SaveTimeMarks and
  // the request, which work from the connection. A cancelled dialog has returned above and leaves
  // the interval untouched.
  dlg.GetFilter(c.CurrentInterval());
  c.SaveTimeMarks();
  try {
    c.RequestIntervalEx();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // True means that the dialog was accepted; a failed request has been shown but does not change
  // the result, since the interval is already set.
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
      case VELM_LOCATIONS_CHANGED:
        ComputeShift();
        // The shift is part of the times written in the rows, so they are written again; the
        // events and the filter have not changed.
        sgSyslog->RewriteRows();
        break;
      case syslog_form::VELM_SYSLOG_GUI_CHANGED:
        ApplySettings();
        LogServerConnection().RefilterMessages();  // the severity skipping may have changed
        GetAndDisplayFilteredEvents();
        break;
      case syslog_form::VELM_SYSLOG_CONFIG_CHANGED:
        ComputeShift();
        sgSyslog->RewriteRows();
        break;
      default: break;
    }
    // Bus messages end here, including those the switch does not handle; other events go to
    // QWidget.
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
  // The grid refits its Description column on resizing and on every press and release.
  if (watched == sgSyslog->viewport()) {
    const QEvent::Type t = e->type();
    // This runs before the viewport handles the event, and the event is still passed on below, so
    // selecting and resizing work as usual.
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::Resize) FitDescriptionColumn();
  }
  return QWidget::eventFilter(watched, e);
}
