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
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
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
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kGridLine = 1;
constexpr int kRowHeight = 18;
// Selected rows are shaded, and every cell's right and bottom edges are drawn a little darker
// than its background.
constexpr int kSelectedShade = 30;
constexpr int kEdgeShade = 15;

QColor CellBackground(const QModelIndex& index, bool selected) {
  const QColor bg = index.data(Qt::BackgroundRole).value<QColor>();
  return selected ? ShadeColor(bg, kSelectedShade) : bg;
}

class TSyslogCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QColor cell = CellBackground(index, option.state & QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, cell);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->setFont(option.font);
    const QRect text = option.rect.adjusted(2, 0, -2 - kGridLine, -kGridLine);
    const Qt::Alignment align = index.column() == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    const QString shown = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, text.width());
    painter->drawText(text, int(align) | Qt::TextSingleLine, shown);
    painter->setPen(ShadeColor(cell, kEdgeShade));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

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

// ---- description panel -------------------------------------------------------------------------

namespace syslog_form {

QTextOption DescriptionWrap() {
  QTextOption o(Qt::AlignLeft | Qt::AlignTop);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return o;
}

// Line breaks inside a message break the panel's lines too.
QString DescriptionLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  text.replace(QLatin1Char('\r'), QChar::LineSeparator);
  return text;
}

}  // namespace syslog_form

TSyslogDescriptionPanel::TSyslogDescriptionPanel(QWidget* parent) : QFrame(parent) {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
}

void TSyslogDescriptionPanel::SetText(const QString& text) {
  if (FText == text) return;
  FText = text;
  update();
}

int TSyslogDescriptionPanel::TextHeight(int width) const {
  QTextLayout layout(syslog_form::DescriptionLines(FText), font());
  layout.setTextOption(syslog_form::DescriptionWrap());
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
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
  p.drawText(QRectF(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin)), syslog_form::DescriptionLines(FText),
             syslog_form::DescriptionWrap());
  QPen frame(palette().color(QPalette::WindowText));
  frame.setStyle(Qt::DotLine);
  p.setPen(frame);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TSyslogDescriptionPanel::mousePressEvent(QMouseEvent* e) {
  e->accept();
  hide();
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
  sgSyslog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgSyslog->verticalHeader()->setDefaultSectionSize(syslog_form::kRowHeight);
  sgSyslog->setShowGrid(false);
  sgSyslog->setWordWrap(false);
  sgSyslog->setItemDelegate(new syslog_form::TSyslogCellDelegate(sgSyslog));
  sgSyslog->horizontalHeader()->setStretchLastSection(false);
  const int widths[] = {43, 88, 98, 113, 126};
  for (int i = 0; i < 5; ++i) sgSyslog->setColumnWidth(i, widths[i]);
  sgSyslog->setSortingEnabled(false);
  sgSyslog->horizontalHeader()->setSectionsClickable(true);
  sgSyslog->horizontalHeader()->setSortIndicatorShown(true);
  sgSyslog->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
  connect(sgSyslog->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A click sorts by that column; again on the same column reverses it.
    const auto keys = FModel->SortKeys();
    const bool descending = !keys.empty() && keys.front().Column == column && !keys.front().Descending;
    const int current = FModel->EventOfRow(sgSyslog->currentIndex().row());
    FModel->SetSortKeys({{column, descending}});
    sgSyslog->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    SelectRow(FModel->RowOfEvent(current));
  });
  sgSyslog->viewport()->installEventFilter(this);
  sgSyslog->horizontalHeader()->viewport()->installEventFilter(this);
  connect(sgSyslog->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { PlaceDescriptionPanel(); });
  connect(sgSyslog->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceDescriptionPanel(); });
  connect(sgSyslog->verticalScrollBar(), &QScrollBar::sliderMoved, this, &TfrmSyslog::ScrollTrack);
  connect(sgSyslog->verticalScrollBar(), &QScrollBar::sliderReleased, this, &TfrmSyslog::ScrollEnd);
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

  c.AttachObserver(this);
  resize(640, 420);
  ReadFormPlacement(this, false);
  ApplySettings();
  InitLoad();
}

TfrmSyslog::~TfrmSyslog() {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("FormDestroy"));
  LogServerConnection().DetachObserver(this);
}

void TfrmSyslog::InitLoad() {
  __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("InitLoad"));
  TLogServerConnection& c = LogServerConnection();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // Not registered yet (or since a logout): the window registers with the log server first.
    if (c.NeedsConnection()) c.ConnectToLogServer();
    ComputeShift();
    FModel->SetSortKeys({{1, false}});
    sgSyslog->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    if (c.ActiveLoad()) {
      OnStartInitLoad();
      pbLoading->setValue(int(c.ProgressPosition()));
    } else {
      FillGrid();
    }
    FScrollInfoAttached = true;
    PlaceDescriptionPanel();
  } catch (const EVelmDllException& e) {
    QApplication::restoreOverrideCursor();
    __DP(QStringLiteral("SyslogUI"), 2, QStringLiteral("InitLoad exception, closing the form"));
    ShowDLLException(e);
    QTimer::singleShot(0, this, &QWidget::close);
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
  pnlLoading->setGeometry(100, (height() - h) / 2, std::max(0, width() - 200), h);
}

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
  // The row alone, whatever keys are held (the view's own row selection would follow Ctrl and Shift).
  sgSyslog->selectionModel()->setCurrentIndex(FModel->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  sgSyslog->scrollTo(FModel->index(row, 0));
}

void TfrmSyslog::FillGrid() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lbInterval->setText(IntervalText());
  TLogServerConnection& c = LogServerConnection();
  if (c.ViewFilter().IsEmpty()) FModel->Clear();
  else FModel->Fill();
  const bool any = !c.ViewFilter().IsEmpty();
  aCopy->setEnabled(any);
  btnExport->setEnabled(any);
  FitDescriptionColumn();
  SelectRow(FModel->rowCount() - 1);
  QApplication::restoreOverrideCursor();
  c.ReadBufferedMessages();
}

void TfrmSyslog::GetAndDisplayFilteredEvents() {
  try {
    FillGrid();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TfrmSyslog::FitDescriptionColumn() {
  int used = 0;
  for (int c = 0; c < 4; ++c)
    if (!sgSyslog->isColumnHidden(c)) used += sgSyslog->columnWidth(c);
  const int left = sgSyslog->viewport()->width() - used;
  if (left <= 0) {
    sgSyslog->setColumnHidden(4, true);
  } else {
    sgSyslog->setColumnHidden(4, false);
    if (sgSyslog->columnWidth(4) != left) sgSyslog->setColumnWidth(4, left);
  }
  PlaceDescriptionPanel();
}

void TfrmSyslog::PlaceDescriptionPanel() {
  if (!pnlDescription) return;
  const int row = sgSyslog->currentIndex().row();
  const int event = FModel->EventOfRow(row);
  const int width = sgSyslog->isColumnHidden(4) ? 0 : sgSyslog->columnWidth(4);
  const int viewHeight = sgSyslog->viewport()->height();
  const int y = event >= 0 ? sgSyslog->rowViewportPosition(row) : -1;
  bool show = FScrollInfoAttached && !FScrolling && !sgSyslog->isHidden() &&
              !LogServerConnection().ViewFilter().IsEmpty() && event >= 0 && width > 0 && y >= 0 && y < viewHeight;
  QString text;
  if (show) {
    text = FModel->Texts(event).Description;
    show = sgSyslog->fontMetrics().horizontalAdvance(text) >= width - syslog_form::kGridLine;
  }
  if (!show) {
    pnlDescription->hide();
    return;
  }
  const QModelIndex cell = FModel->index(row, 4);
  QPalette pal = pnlDescription->palette();
  pal.setColor(QPalette::Window, syslog_form::CellBackground(cell, sgSyslog->selectionModel()->isSelected(cell)));
  pal.setColor(QPalette::WindowText, cell.data(Qt::ForegroundRole).value<QColor>());
  pnlDescription->setPalette(pal);
  pnlDescription->setFont(sgSyslog->font());
  pnlDescription->SetText(text);
  const int m = TSyslogDescriptionPanel::kMargin;
  const int pitch = sgSyslog->verticalHeader()->defaultSectionSize();
  const QPoint origin = sgSyslog->viewport()->mapTo(this, QPoint(0, 0));
  const TSyslogPanelPlace place =
      SyslogDescriptionPlace(pitch, origin.y() + y, origin.y(), origin.y() + viewHeight, viewHeight / pitch, 2 * m,
                             pnlDescription->TextHeight(width - 2 * m));
  if (place.Height <= 0) {
    pnlDescription->hide();
    return;
  }
  pnlDescription->setGeometry(origin.x() + sgSyslog->columnViewportPosition(4), place.Top, width, place.Height);
  pnlDescription->show();
  pnlDescription->raise();
}

void TfrmSyslog::ScrollTrack(int position) {
  if (!FScrollInfoAttached) return;
  pnlDescription->hide();
  QScrollBar* bar = sgSyslog->verticalScrollBar();
  const int range = bar->maximum() - bar->minimum();
  const int rows = FModel->rowCount();
  // The row under the thumb, estimated over all rows.
  const int row = range > 0 ? int(std::lround(double(position - bar->minimum()) * (rows - 1) / range)) : 0;
  QString text, date;
  FModel->ScrollInfo(row, text, date);
  lbScrollText->setText(text);
  lbScrollText->adjustSize();
  lbScrollDate->setText(date);
  lbScrollDate->adjustSize();
  const int m = lbScrollText->x();
  lbScrollDate->move(3 * m + lbScrollText->width(), lbScrollDate->y());
  // The panel keeps its right edge.
  const int oldWidth = pnlScrollInfo->width();
  const int newWidth = lbScrollDate->x() + lbScrollDate->width() + m;
  pnlScrollInfo->setGeometry(pnlScrollInfo->x() - (newWidth - oldWidth), pnlScrollInfo->y(), newWidth,
                             pnlScrollInfo->height());
  if (FScrolling) return;
  // First move: beside the thumb, inside the grid.
  const int arrow = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  const int thumb = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
  const int clientHeight = sgSyslog->viewport()->height();
  const int track = std::max(0, bar->height() - 2 * arrow - thumb);
  const int atBar = arrow + (range > 0 ? int(std::lround(double(position - bar->minimum()) * track / range)) : 0);
  const int barTop = bar->mapTo(this, QPoint(0, 0)).y() - sgSyslog->viewport()->mapTo(this, QPoint(0, 0)).y();
  const int y = std::max(0, std::min(barTop + atBar, clientHeight - pnlScrollInfo->height()));
  const int x = sgSyslog->viewport()->width() - pnlScrollInfo->width();
  pnlScrollInfo->move(sgSyslog->viewport()->mapTo(this, QPoint(x, y)));
  FScrolling = true;
  pnlScrollInfo->show();
  pnlScrollInfo->raise();
}

void TfrmSyslog::ScrollEnd() {
  FScrolling = false;
  pnlScrollInfo->hide();
  PlaceDescriptionPanel();
}

void TfrmSyslog::OnStartInitLoad() {
  FModel->Clear();
  pnlDescription->hide();
  sgSyslog->hide();
  pbLoading->setRange(0, int(std::max<std::int64_t>(1, LogServerConnection().Messages().LogDBMessageCount())));
  pbLoading->setValue(0);
  PlaceLoadingPanel();
  pnlLoading->show();
  pnlLoading->raise();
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
  aCopy->setEnabled(true);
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
  c.SaveTimeMarks();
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
        LogServerConnection().RefilterMessages();  // the severity skipping may have changed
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
  // The grid refits its Description column on resizing and on every press and release.
  if (watched == sgSyslog->viewport() || watched == sgSyslog->horizontalHeader()->viewport()) {
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
        (t == QEvent::Resize && watched == sgSyslog->viewport()))
      FitDescriptionColumn();
  }
  return QWidget::eventFilter(watched, e);
}
