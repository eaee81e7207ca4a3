/*
 * Polls the disk mirror's state once a second and turns each answer into display values, while the
 * RAID events of the log arrive separately through the shared log-server connection.
 * RefreshControls copies the library's answer into plain values, RaidViewOf derives FView from
 * them, and the grid, labels and menu all read FView. The disk commands use the current grid row
 * against that same view, so they act on the last answer shown. The window must be attached as an
 * observer while it lives: the connection's callbacks fill the event list and drive the loading
 * bar.
 */
#include "RAIDManager.h"

#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"

#include "IPC_SC_Security.h"
#include "MonitorsControlCalls.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <climits>
#include <algorithm>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRaidRight = 61;  // artHardware

// Makes a QString of its own from the library's text, so it stays valid after the state is freed;
// null reads as empty.
QString RaidText(const char* s) { return QString::fromLocal8Bit(s ? s : ""); }

}  // namespace

// The number comes from outside the program, so it is checked against the table before indexing: 1
// gives "OPERATIONAL", 3 or -1 gives "UNKNOWN".
QString RaidStateName(int state) {
  static const char* const k[] = {"UNDEFINED", "OPERATIONAL", "DEGRADED"};
  return state >= 0 && state < 3 ? QString::fromLatin1(k[state]) : QStringLiteral("UNKNOWN");
}

QString RaidDiskStatusName(int status) {
  static const char* const k[] = {"EMPTY", "ACTIVE", "SPARE", "FAILED", "FOREIGN", "INACTIVE"};
  return status >= 0 && status < 6 ? QString::fromLatin1(k[status]) : QStringLiteral("UNKNOWN");
}

// The table's order must follow RAID_Disk_Operation, as the enum value is the index.
QString RaidOperationName(int op) {
  static const char* const k[] = {"None", "Formatting", "Mirroring", "Checking"};
  return op >= 0 && op < 4 ? QString::fromLatin1(k[op]) : QStringLiteral("Unknown");
}

// Works on plain values only, with no library or widget access. For example State 1, SyncOperation
// 0 and SyncProgress 40 give "OPERATIONAL (Mirroring)", the operation text "Mirroring:" and
// Progress 40.
TRaidView RaidViewOf(const TRaidStateValues& s) {
  TRaidView v;
  v.Busy = s.Busy != 0;
  v.Operation = s.SyncOperation;
  // The progress decides whether an operation runs, not SyncOperation: at 100 or more a reported
  // operation is dropped and Progress stays 0.
  if (s.SyncProgress >= 100) {
    v.Operation = DO_NONE;
  } else {
    if (v.Operation == DO_NONE) v.Operation = DO_MIRROR;  // an idle sync below 100 % is a mirror
    v.OperationShown = true;
    v.Syncing = true;
    v.OperationText = RaidOperationName(v.Operation) + QLatin1Char(':');
    v.Progress = s.SyncProgress;
  }
  v.StatusText = RaidStateName(s.State);
  if (v.OperationShown) v.StatusText += QStringLiteral(" (") + RaidOperationName(v.Operation) + QLatin1Char(')');
  bool spare = false;
  // Rows keep the order of the answer, because the grid row is later used directly as an index
  // into Rows.
  for (const auto& slot : s.Slots) {
    TRaidSlotRow row;
    row.Slot = slot.Number;
    row.Status = slot.Status;
    row.StatusText = RaidDiskStatusName(slot.Status);
    // A foreign disk is identified by hardware name and serial number, in place of a role in the
    // mirror.
    if (slot.Status == 4) {
      row.Information = slot.HardwareName + QLatin1Char(' ') + slot.VelmSN;
    } else if (slot.Status != 0 && s.MasterSlot != 0 && s.SlaveSlot != 0) {
      if (slot.Number == s.MasterSlot) row.Information = QStringLiteral("Master");
      else if (slot.Number == s.SlaveSlot) row.Information = QStringLiteral("Slave");
    }
    if (slot.Status == 1) ++v.ActiveDisks;
    if (slot.Status == 2) spare = true;
    v.Rows.push_back(row);
  }
  v.SpareText = spare ? QStringLiteral("PRESENT") : QStringLiteral("ABSENT");
  return v;
}

// Decides from the state alone; the user's right is added in UpdateMenu. The caption is set even
// when no command is allowed: with two active disks a further one would be added as SPARE, with
// one or none as ACTIVE.
TRaidMenu RaidMenuFor(const TRaidView& v, int row) {
  TRaidMenu m;
  m.AddCaption = v.ActiveDisks > 1 ? QStringLiteral("&Add disk to the RAID as SPARE") : QStringLiteral("&Add disk to the RAID as ACTIVE");
  if (v.Busy || row < 0 || row >= int(v.Rows.size())) return m;
  switch (v.Rows[std::size_t(row)].Status) {
    case 0: break;
    // An active disk cannot be taken out while a sync is running; spare and failed disks below
    // can.
    case 1: m.Remove = !v.Syncing; break;
    case 2:
    case 3: m.Remove = true; break;
    case 4:
    case 5: m.Add = true; break;
    default: break;
  }
  // With a single slot in the answer its disk must stay, whatever its status.
  if (v.Rows.size() == 1) m.Remove = false;
  return m;
}

bool IsRaidLogMessage(const QString& text) { return text.startsWith(QStringLiteral("RAID"), Qt::CaseInsensitive); }

TfrmRAIDManager::TfrmRAIDManager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRAIDManager"));
  setWindowTitle(QStringLiteral("RAID Manager"));
  auto* top = new QHBoxLayout;
  lbStatus = new QLabel(this);
  lbStatus->setObjectName(QStringLiteral("lbStatus"));
  lbSpare = new QLabel(this);
  lbSpare->setObjectName(QStringLiteral("lbSpare"));
  top->addWidget(new QLabel(QStringLiteral("RAID:"), this));
  top->addWidget(lbStatus);
  top->addSpacing(20);
  top->addWidget(new QLabel(QStringLiteral("SPARE:"), this));
  top->addWidget(lbSpare);
  top->addStretch(1);
  pnOperation = new QWidget(this);
  auto* ol = new QHBoxLayout(pnOperation);
  ol->setContentsMargins(0, 0, 0, 0);
  lbOperation = new QLabel(pnOperation);
  pbOperation = new QProgressBar(pnOperation);
  pbOperation->setRange(0, 100);
  pbOperation->setTextVisible(false);
  lbProgress = new QLabel(pnOperation);
  ol->addWidget(lbOperation);
  ol->addWidget(pbOperation, 1);
  ol->addWidget(lbProgress);
  pnOperation->setVisible(false);
  tgSlots = new VelmGrid::TVelmStringGrid(this);
  tgSlots->setObjectName(QStringLiteral("tgSlots"));
  const struct {
    const char* caption;
    int width;
  } slotColumns[] = {{"Slot", 42}, {"Status", 90}, {"Information", 307}};
  for (const auto& d : slotColumns) {
    VelmGrid::TKGridColumn* col = tgSlots->Columns()->Add();
    col->SetName(QLatin1String(d.caption));
    col->SetCaption(QLatin1String(d.caption));
    col->SetWidth(d.width);
    col->SetReadOnly(true);
  }
  // Sorting would break the match between grid row, FView.Rows index and the slot number sent with
  // a command.
  tgSlots->SetAutoSort(false);  // row i is slot i + 1
  tgSlots->SetGridOptions((tgSlots->GridOptions() | VelmGrid::goRowSelect | VelmGrid::goColSizing) &
                          ~VelmGrid::TGridOptions(VelmGrid::goEditing));
  // An empty slot is drawn in the button face and cannot be selected.
  tgSlots->OnGetCellProps = [this](QObject*, int, int row, VelmGrid::TKCellProperties& props) {
    if (SlotRowLocked(row)) props.Color = VelmGrid::clBtnFace;
  };
  tgSlots->OnSelectCell = [this](QObject*, int, int row, bool& canSelect) {
    if (SlotRowLocked(row)) canSelect = false;
  };
  pmSlots = new QMenu(this);
  aAdd = pmSlots->addAction(QStringLiteral("&Add disk to the RAID as active/spare"));  // set when the menu opens
  aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  aRemove = pmSlots->addAction(QStringLiteral("&Remove"));
  aRemove->setShortcut(QKeySequence(Qt::Key_Delete));
  pmSlots->addSeparator();
  aFormat = pmSlots->addAction(QStringLiteral("&Format"));
  aCheck = pmSlots->addAction(QStringLiteral("&Check"));
  // Insert and Delete work on the slot list while it has the keyboard.
  for (QAction* a : {aAdd, aRemove}) {
    // The actions are added to the grid as well as the menu, since a shortcut of this context
    // works only from a widget that holds the action.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tgSlots->addAction(a);
  }
  // A command disabled when the key came is checked again by the key itself.
  tgSlots->installEventFilter(this);
  // A key may come after the slots changed: the commands are re-checked first.
  connect(aAdd, &QAction::triggered, this, [this] {
    UpdateMenu();
    if (aAdd->isEnabled()) AddDisk();
  });
  connect(aRemove, &QAction::triggered, this, [this] {
    UpdateMenu();
    if (aRemove->isEnabled()) RemoveDisk();
  });
  connect(aFormat, &QAction::triggered, this, [this] { FormatDisk(); });
  connect(aCheck, &QAction::triggered, this, [this] { CheckDisk(); });
  tgSlots->OnContextPopup = [this](QObject*, int x, int y) {
    UpdateMenu();
    pmSlots->exec(QPoint(x, y));
  };
  lvLog = new QTreeWidget(this);
  lvLog->setObjectName(QStringLiteral("lvLog"));
  lvLog->setRootIsDecorated(false);
  lvLog->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Severity"), QStringLiteral("Message")});
  lvLog->setColumnWidth(0, 120);
  lvLog->setColumnWidth(1, 60);
  pnLoading = new QWidget(this);
  auto* ll = new QHBoxLayout(pnLoading);
  ll->addWidget(new QLabel(QStringLiteral("Loading Log..."), pnLoading));
  pbLoading = new QProgressBar(pnLoading);
  pbLoading->setObjectName(QStringLiteral("pbLoading"));
  ll->addWidget(pbLoading, 1);
  pnLoading->setVisible(false);
  btClose = new QPushButton(QStringLiteral("Close"), this);
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(pnOperation);
  main->addWidget(tgSlots, 1);
  main->addWidget(new QLabel(QStringLiteral("Events:"), this));
  main->addWidget(lvLog, 1);
  main->addWidget(pnLoading);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btClose);
  main->addLayout(bottom);

  ReadFormPlacement(this, false);
  // Attached before the check for a running load below, so that the end of that load reaches this
  // window and fills the list.
  LogServerConnection().AttachObserver(this);
  // The first call creates the grid rows; the timer's later calls reuse them.
  RefreshControls(true);
  tmUpdateStatus = new QTimer(this);
  tmUpdateStatus->setInterval(1000);
  connect(tmUpdateStatus, &QTimer::timeout, this, [this] { RefreshControls(false); });
  tmUpdateStatus->start();
  // During a load only the progress bar is shown, and OnFinishInitLoad fills the list; otherwise
  // the stored messages are listed at once.
  if (LogServerConnection().ActiveLoad()) OnStartInitLoad();
  else FillLogTable();
}

bool TfrmRAIDManager::eventFilter(QObject* watched, QEvent* e) {
  // Only the bare keys count: with any modifier, the keypad's included, the key goes on to the
  // usual handling.
  if (watched == tgSlots && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    QAction* a = k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Insert   ? aAdd
                 : k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Delete ? aRemove
                                                                                  : nullptr;
    if (a) {
      UpdateMenu();  // for the slot current now: a disabled command ignores its trigger
      a->trigger();  // re-checks the command before it runs
      // The key is consumed even when the command was disabled, so the grid does not act on it as
      // well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

TfrmRAIDManager::~TfrmRAIDManager() {
  // Detached first, so the connection cannot call back into a window that is being destroyed.
  LogServerConnection().DetachObserver(this);
  KeepFormPlacement(this);
}

bool TfrmRAIDManager::CanModify() const { return HasEditRight(kRaidRight); }

// Runs at construction with first set, then on each timer tick. While the connection is broken it
// returns early and the last view stays on screen.
void TfrmRAIDManager::RefreshControls(bool first) {
  if (ConnectionBroken()) return;
  IPC_SC::t_raid_state st{};
  // Frees the library's state on every way out, also when the call below throws.
  struct Free {
    IPC_SC::t_raid_state& s;
    ~Free() { IPC_SC::t_raid_state_Free(&s); }
  } free{st};
  TRaidStateValues values;
  try {
    MonitorsRaidGetState(&st);
    values.Busy = st.busy;
    values.State = st.state;
    values.MasterSlot = st.syncing.master_slot;
    values.SlaveSlot = st.syncing.slave_slot;
    values.SyncOperation = st.syncing.sync_operation;
    values.SyncProgress = st.syncing.sync_progress;
    for (std::uint32_t i = 0; i < st.params.len; ++i) {
      const auto& p = st.params.val[i];
      values.Slots.push_back({p.slot_number, p.status, RaidText(p.velm_sn), RaidText(p.hardware_name)});
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Also discards slots already copied before the error, so a partial answer is never shown.
    values = TRaidStateValues{};  // the empty state: "UNDEFINED", no operation, no spare, rows kept
  }
  FView = RaidViewOf(values);
  pnOperation->setVisible(FView.OperationShown);
  lbOperation->setText(FView.OperationText);
  pbOperation->setValue(FView.Progress);
  lbProgress->setText(QStringLiteral("%1%").arg(FView.Progress));
  lbStatus->setText(FView.StatusText);
  lbSpare->setText(FView.SpareText);
  tgSlots->BeginUpdate();
  for (int i = 0; i < int(FView.Rows.size()); ++i) {
    // Later calls add a row only when the answer has outgrown the grid: with 2 rows and 3 slots, i
    // = 2 equals the row count and a third row is added. Rows are not removed when an answer has
    // fewer slots.
    if (first || tgSlots->RowCount() == i) tgSlots->AddRow();
    if (i >= tgSlots->RowCount()) continue;
    const TRaidSlotRow& r = FView.Rows[std::size_t(i)];
    tgSlots->SetCell(0, i, QString::number(r.Slot));
    tgSlots->SetCell(1, i, r.StatusText);
    tgSlots->SetCell(2, i, r.Information);
  }
  tgSlots->EndUpdate();
  // The current row may have become an empty slot: it is drawn and treated as none.
  if (!first) tgSlots->viewport()->update();
}

// With no rows known, as after a failed query, every grid row is locked, although the grid still
// shows its old text.
bool TfrmRAIDManager::SlotRowLocked(int row) const {
  return FView.Rows.empty() || (row >= 0 && row < int(FView.Rows.size()) && FView.Rows[std::size_t(row)].Status == 0);
}

// Gives -1 for an empty grid and for a row the last answer does not cover, so a row left over from
// a longer answer cannot be used for a command.
int TfrmRAIDManager::CurrentSlotRow() const {
  const int row = tgSlots->Empty() ? -1 : tgSlots->Row();
  return row >= 0 && row < int(FView.Rows.size()) ? row : -1;
}

// A command needs both the edit right and a fitting slot state. Called before the pop-up opens and
// again before a key or trigger acts, as a timer tick may have changed FView in between.
void TfrmRAIDManager::UpdateMenu() {
  const TRaidMenu m = RaidMenuFor(FView, CurrentSlotRow());
  const bool rights = CanModify();
  aAdd->setText(m.AddCaption);
  aAdd->setEnabled(rights && m.Add);
  aRemove->setEnabled(rights && m.Remove);
  aFormat->setEnabled(rights && m.Format);
  aCheck->setEnabled(rights && m.Check);
}

// Returns true when the call went through without an exception, and false for no slot, no right, a
// refused question or a library error. The grid is not updated here; the next timer tick shows the
// result.
bool TfrmRAIDManager::AddDisk() {
  // Taken once, before the question, so the slot named to the user is the slot sent to the
  // library, even if the current row changes meanwhile. Rows count from 0 and slots from 1, hence
  // row + 1.
  const int row = CurrentSlotRow();
  if (row < 0 || !CanModify()) return false;
  // The disk joins the mirror and is written over: asked first.
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to add disk in the slot %1 to the RAID? Its contents will be overwritten.")
                         .arg(row + 1),
                     mtWarning, mbYes | mbNo, 0) != mrYes)
    return false;
  try {
    MonitorsRaidAddMember(row + 1);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

bool TfrmRAIDManager::RemoveDisk() {
  const int row = CurrentSlotRow();
  if (row < 0 || !CanModify()) return false;
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to remove disk in the slot %1?").arg(row + 1), mtWarning, mbYes | mbNo, 0) != mrYes)
    return false;
  try {
    MonitorsRaidRemoveMember(row + 1);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

bool TfrmRAIDManager::FormatDisk() {
  const int row = CurrentSlotRow();
  if (row < 0 || !CanModify()) return false;
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to format disk in the slot %1?").arg(row + 1), mtWarning, mbYes | mbNo, 0) != mrYes)
    return false;
  try {
    MonitorsRaidFormatDisk(row + 1);
    // Set only after the call succeeded, and kept until the next refresh rebuilds FView from the
    // system's answer.
    FView.Operation = DO_FORMAT;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

// Starts without a question, unlike the other three disk commands.
bool TfrmRAIDManager::CheckDisk() {
  const int row = CurrentSlotRow();
  if (row < 0 || !CanModify()) return false;
  try {
    MonitorsRaidCheckDisk(row + 1);
    FView.Operation = DO_CHECK;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

void TfrmRAIDManager::AddLogItem(const TLogServMessage& m) {
  // Messages that are not marked as retrieved, or are not about the RAID, are left out here, so
  // callers can pass every message of the store.
  if (!m.FIsRetrieved || !IsRaidLogMessage(m.FMessageText)) return;
  auto* item = new QTreeWidgetItem({QLocale().toString(m.FEventTime, QLocale::ShortFormat), SyslogSeverityName(m.FSeverity), m.FMessageText});
  // The full time is kept beside the shown text, because the short format is too coarse to sort
  // by.
  item->setData(0, Qt::UserRole, m.FEventTime);
  // Ordered by event time, earlier first.
  int at = lvLog->topLevelItemCount();
  while (at > 0 && lvLog->topLevelItem(at - 1)->data(0, Qt::UserRole).toDateTime() > m.FEventTime) --at;
  // The search runs from the end, as new messages are mostly the latest, and stops at an equal
  // time, so messages of the same moment keep their order of arrival. With 10:00, 10:05 and 10:10
  // listed, another 10:05 goes in at index 2.
  lvLog->insertTopLevelItem(at, item);
}

// Rebuilds the list from the connection's store, with painting off so that it is drawn once and
// not for each item.
void TfrmRAIDManager::FillLogTable() {
  lvLog->setUpdatesEnabled(false);
  lvLog->clear();
  const TLogServerMessages& store = LogServerConnection().Messages();
  for (int i = 0; i < LogServerConnection().Count(); ++i) AddLogItem(store.At(i));
  lvLog->setUpdatesEnabled(true);
  if (lvLog->topLevelItemCount() > 0) {
    // Selecting the last event also makes the list follow new ones, since OnAfterMessagesReceived
    // scrolls only from there.
    lvLog->setCurrentItem(lvLog->topLevelItem(lvLog->topLevelItemCount() - 1));
    lvLog->scrollToItem(lvLog->currentItem());
  }
}

void TfrmRAIDManager::OnStartInitLoad() {
  lvLog->clear();
  const TLogServerConnection& c = LogServerConnection();
  // The 64-bit count is brought into the bar's int range. The lower limit of 1 matters for an
  // empty log: Qt shows a bar with the range 0 to 0 as a busy indicator.
  pbLoading->setRange(0, int(std::clamp<std::int64_t>(c.Messages().LogDBMessageCount(), 1, INT_MAX)));
  // A window opened in the middle of a load starts at the position already reached.
  pbLoading->setValue(int(std::min<std::int64_t>(c.ProgressPosition(), pbLoading->maximum())));
  pnLoading->setVisible(true);
}

void TfrmRAIDManager::OnProgressInitLoad(std::uint32_t) {
  // Moves by a fixed step per call, not by the position passed in, and stops at the maximum: with
  // 3000 messages the bar goes 1024, 2048, 3000.
  pbLoading->setValue(std::min(pbLoading->maximum(), pbLoading->value() + 1024));
}

void TfrmRAIDManager::OnFinishInitLoad() {
  pnLoading->setVisible(false);
  FillLogTable();
}

void TfrmRAIDManager::OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) {
  // Found out before anything is added, because a new item may become the last one. A user who has
  // selected an older event keeps that selection.
  const bool lastSelected = lvLog->topLevelItemCount() == 0 ||
                            lvLog->currentItem() == lvLog->topLevelItem(lvLog->topLevelItemCount() - 1);
  const TLogServerMessages& store = LogServerConnection().Messages();
  // The new messages are the last args.Count in the store: with Size 10 and Count 3, indexes 7 to
  // 9 are added. The lower limit of 0 covers a count larger than the store.
  for (int i = std::max(0, store.Size() - args.Count); i < store.Size(); ++i) AddLogItem(store.At(i));
  if (lastSelected && lvLog->topLevelItemCount() > 0) {
    lvLog->setCurrentItem(lvLog->topLevelItem(lvLog->topLevelItemCount() - 1));
    lvLog->scrollToItem(lvLog->currentItem());
  }
}

bool TfrmRAIDManager::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // This message is the signal to fetch what the connection has buffered. Every bus message ends
    // here, whatever its number; other events take the normal way.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_SYSLOG_EVENT) LogServerConnection().ReadBufferedMessages();
    return true;
  }
  return QWidget::event(e);
}
