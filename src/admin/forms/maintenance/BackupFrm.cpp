/*
 * Builds the backup window, whose five pages share one TBackupManager, and drives backups and
 * restores from it. Work with the workstation's disk runs in a worker thread that the window
 * starts and cleans up, while FTP transfers are started by a call and then followed through the
 * daemon's task queue. Bus messages arrive in event() and trigger status refreshes, log reading
 * and reloads. Edits to accounts and schedules stay in the manager's lists, marked by change
 * flags, until they are saved or reloaded. A silent-mode counter keeps refills from looking like
 * user input. Below the window comes the popup that lists queued tasks and cancels them.
 */
#include "BackupFrm.h"

#include "BackupDefs.h"
#include "BackupScheduledTaskDialog.h"
#include "BackupThread.h"
#include "BackupTreeView.h"
#include "FTPAccountDialog.h"
#include "RestoreWiz.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "forms/monitors/SyslogModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace BackupDefs;

namespace {

// Indexed by page number. The order must match both the bp constants and the order in which the
// constructor adds pages to PageControl, since the same number picks the caption and the page.
const char* const kBfPageCaptions[] = {"Backup", "Scheduler", "FTP Accounts", "Restore", "Status and Log"};
const QString kBfSection = QStringLiteral("TfrmBackup");
// One role, three meanings: the page number in lvNavigation, the account id in lvFTP and the
// address of the task in lvScheduler.
constexpr int kBfDataRole = Qt::UserRole;
// The user list changed: the items of the backup follow the users.
constexpr quint32 kBfUserListUpdated = 2233;

// Qt keeps override cursors on a stack, so these scopes may nest. The destructor also runs when
// RaiseIfError throws, so a refused daemon call does not leave the wait cursor behind.
struct BfCursor {
  BfCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BfCursor() { QApplication::restoreOverrideCursor(); }
};

// Raises a silent-mode counter for a scope, also when the scope ends by an exception.
struct BfSilent {
  int& n;
  explicit BfSilent(int& c) : n(c) { ++n; }
  ~BfSilent() { --n; }
  // A copy would lower the counter a second time without having raised it.
  BfSilent(const BfSilent&) = delete;
  BfSilent& operator=(const BfSilent&) = delete;
};

// Scheduler and FTP accounts share one right. The status page falls to the default, so the
// navigation list has at least that row for every user.
bool bfCanView(int page) {
  switch (page) {
    case TfrmBackup::bpBackup: return HasViewRight(artBackup);
    case TfrmBackup::bpRestore: return HasViewRight(artRestore);
    case TfrmBackup::bpScheduler:
    case TfrmBackup::bpFTPAccounts: return HasViewRight(artSchedBackup);
    default: return true;
  }
}

// Shortens a menu caption only; the menu action keeps the full path. Up to 59 characters stay as
// they are, longer paths become 23 + 3 + 23 = 49 characters, so an 80-character path loses its
// middle 34.
QString bfCompactPath(const QString& p) {
  if (p.size() < 60) return p;
  return p.left(23) + QStringLiteral("...") + p.right(23);
}

}  // namespace

// The manager is created before any widget because the restore wizard and the queue popup are
// handed its raw pointer. After the pages are built, the signals are connected, and the first page
// selection and data load come last because their handlers touch nearly every control.
TfrmBackup::TfrmBackup(QWidget* parent) : TVelmDialog(parent), FBackupMgr(std::make_unique<TBackupManager>()) {
  setObjectName(QStringLiteral("frmBackup"));
  setWindowTitle(QStringLiteral("Backup"));
  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  top->addLayout(body, 1);
  lvNavigation = new QListWidget(this);
  lvNavigation->setObjectName(QStringLiteral("lvNavigation"));
  lvNavigation->setFixedWidth(150);
  body->addWidget(lvNavigation);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  body->addWidget(PageControl, 1);

  // Backup
  auto* tsBackup = new QWidget;
  auto* bl = new QVBoxLayout(tsBackup);
  bl->addWidget(new QLabel(QStringLiteral("Items to backup"), tsBackup));
  BackupTree = new TBackupTreeViewFrame(tsBackup);
  bl->addWidget(BackupTree, 1);
  auto* bb = new QHBoxLayout;
  btnBackupNow = new QToolButton(tsBackup);
  btnBackupNow->setObjectName(QStringLiteral("btnBackupNow"));
  btnBackupNow->setText(QStringLiteral("Backup now..."));
  btnSchedule = new QPushButton(QStringLiteral("Add to scheduler..."), tsBackup);
  btnSchedule->setObjectName(QStringLiteral("btnSchedule"));
  bb->addStretch(1);
  bb->addWidget(btnBackupNow);
  bb->addWidget(btnSchedule);
  bl->addLayout(bb);
  PageControl->addWidget(tsBackup);

  auto makeList = [](QWidget* parent, const char* name, const QStringList& cols) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(cols);
    return l;
  };
  auto action = [](QToolBar* bar, const char* caption, const char* hint) {
    QAction* a = bar->addAction(QString::fromLatin1(caption));
    a->setToolTip(QString::fromLatin1(hint));
    return a;
  };
  // Scheduler
  auto* tsScheduler = new QWidget;
  auto* sl = new QVBoxLayout(tsScheduler);
  auto* sbar = new QToolBar(tsScheduler);
  aNewTask = action(sbar, "New Scheduled Task", "Add new scheduled task");
  aEditTask = action(sbar, "Edit", "Edit scheduled task");
  aDeleteTask = action(sbar, "Delete", "Delete scheduled task");
  sbar->addSeparator();
  aSaveTasks = action(sbar, "Save", "Save scheduler settings");
  aCancelTasks = action(sbar, "Cancel", "Cancel changes in scheduler settings");
  sl->addWidget(sbar);
  lvScheduler = makeList(tsScheduler, "lvScheduler", {QStringLiteral("Trigger"), QStringLiteral("Description")});
  lvScheduler->setColumnWidth(0, 200);
  // Several rows can be selected for Delete, while Edit works on the current row.
  lvScheduler->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sl->addWidget(lvScheduler, 1);
  PageControl->addWidget(tsScheduler);
  // FTP accounts
  auto* tsFTP = new QWidget;
  auto* fl = new QVBoxLayout(tsFTP);
  auto* fbar = new QToolBar(tsFTP);
  aNewAccount = action(fbar, "New FTP Account", "Add new FTP account");
  aEditAccount = action(fbar, "Edit", "Edit existing FTP account");
  aDeleteAccount = action(fbar, "Delete", "Delete existing FTP account");
  fbar->addSeparator();
  aSaveAccounts = action(fbar, "Save", "Save FTP accounts");
  aCancelAccounts = action(fbar, "Cancel", "Cancel FTP account changes");
  fl->addWidget(fbar);
  lvFTP = makeList(tsFTP, "lvFTP", {QStringLiteral("Account Name"), QStringLiteral("Host"), QStringLiteral("Path")});
  lvFTP->setColumnWidth(0, 150);
  lvFTP->setColumnWidth(1, 100);
  fl->addWidget(lvFTP, 1);
  PageControl->addWidget(tsFTP);
  // Restore
  RestoreWiz = new TRestoreWizFrame;
  // A borrowed pointer: the window keeps ownership of the manager.
  RestoreWiz->BackupMgr = FBackupMgr.get();
  PageControl->addWidget(RestoreWiz);
  // Status
  auto* tsLog = new QWidget;
  auto* ll = new QVBoxLayout(tsLog);
  stCurrentStatusDescription = new QLabel(QStringLiteral("Description:"), tsLog);
  stCurrentStatusDescription->setObjectName(QStringLiteral("stCurrentStatusDescription"));
  ll->addWidget(stCurrentStatusDescription);
  pnlProgress = new QWidget(tsLog);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  auto* pl = new QVBoxLayout(pnlProgress);
  pl->setContentsMargins(0, 0, 0, 0);
  primaryProgress = new QProgressBar(pnlProgress);
  primaryProgress->setObjectName(QStringLiteral("primaryProgress"));
  secondaryProgress = new QProgressBar(pnlProgress);
  secondaryProgress->setObjectName(QStringLiteral("secondaryProgress"));
  pl->addWidget(primaryProgress);
  pl->addWidget(secondaryProgress);
  ll->addWidget(pnlProgress);
  auto* tl = new QHBoxLayout;
  stCurrentStatus = new QLabel(QStringLiteral("Current status: idle"), tsLog);
  stCurrentStatus->setObjectName(QStringLiteral("stCurrentStatus"));
  hypCancel = new QPushButton(QStringLiteral("Cancel"), tsLog);
  hypCancel->setObjectName(QStringLiteral("hypCancel"));
  hypCancel->setFlat(true);
  hypShowQueue = new QPushButton(QStringLiteral("More tasks in queue..."), tsLog);
  hypShowQueue->setObjectName(QStringLiteral("hypShowQueue"));
  hypShowQueue->setFlat(true);
  hypShowQueue->hide();
  tl->addWidget(stCurrentStatus, 1);
  tl->addWidget(hypCancel);
  tl->addWidget(hypShowQueue);
  ll->addLayout(tl);
  auto* split = new QSplitter(Qt::Vertical, tsLog);
  auto* logBox = new QWidget(split);
  auto* lb = new QVBoxLayout(logBox);
  lb->setContentsMargins(0, 0, 0, 0);
  lvLog = new QTreeWidget(logBox);
  lvLog->setObjectName(QStringLiteral("lvLog"));
  lvLog->setRootIsDecorated(false);
  lvLog->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Severity"), QStringLiteral("Message")});
  lvLog->setColumnWidth(0, 120);
  lvLog->setColumnWidth(1, 60);
  lb->addWidget(lvLog, 1);
  pnlLogProgress = new QWidget(logBox);
  auto* lpl = new QHBoxLayout(pnlLogProgress);
  lpl->setContentsMargins(0, 0, 0, 0);
  lpl->addWidget(new QLabel(QStringLiteral("Loading Log..."), pnlLogProgress));
  pgLoading = new QProgressBar(pnlLogProgress);
  lpl->addWidget(pgLoading, 1);
  pnlLogProgress->hide();
  lb->addWidget(pnlLogProgress);
  split->addWidget(logBox);
  ll->addWidget(split, 1);
  pnlProgress->hide();
  PageControl->addWidget(tsLog);
  // Pages are shown by index, so a page added or dropped above must be matched in the captions and
  // the bp constants. This check catches a wrong count, not a wrong order.
  if (PageControl->count() != 5) throw std::logic_error("Assertion failure: the backup window has five pages");

  auto* bottom = new QHBoxLayout;
  stStatusText = new QLabel(QStringLiteral("Retreiving status..."), this);
  stStatusText->setObjectName(QStringLiteral("stStatusText"));
  bottom->addWidget(stStatusText, 1);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnHelp);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  bottom->addWidget(btnCloseCancel);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->hide();  // not part of the standard layout
  bottom->addWidget(btnApply);
  top->addLayout(bottom);
  // The popup is a child widget, not a window of its own, so its position is given in this
  // window's coordinates.
  FQueueForm = new TBackupTaskQueueMenu(FBackupMgr.get(), this);
  connect(btnApply, &QPushButton::clicked, this, &TfrmBackup::ApplyClick);
  connect(hypShowQueue, &QPushButton::clicked, this, &TfrmBackup::ShowQueue);
  // Attached before InitData, which may start loading the log, so that the start and progress
  // calls of that load reach this window. The destructor detaches it again.
  LogServerConnection().AttachObserver(this);

  connect(btnCloseCancel, &QPushButton::clicked, this, &QWidget::close);
  connect(lvNavigation, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 is reported when the list has no current row, as after clear().
    if (FSilentMode > 0 || row < 0) return;
    const int page = lvNavigation->item(row)->data(kBfDataRole).toInt();
    if (FCurrentPage >= 0 && FCurrentPage != page && !CanClosePage(FCurrentPage)) {
      // The user chose to stay, so the row of the old page is selected again. Silent mode keeps
      // that selection from running this handler a second time.
      ++FSilentMode;
      for (int i = 0; i < lvNavigation->count(); ++i)
        if (lvNavigation->item(i)->data(kBfDataRole).toInt() == FCurrentPage) lvNavigation->setCurrentRow(i);
      --FSilentMode;
      return;
    }
    FCurrentPage = page;
    // The stack must switch before EnDisableControls, which looks at the visible page to decide
    // which controls to update.
    PageControl->setCurrentIndex(page);
    if (page == bpRestore) RestoreWiz->Reset();
    EnDisableControls();
    setWindowTitle(QString::fromLatin1(kBfPageCaptions[page]));
  });
  // The menu is built anew for each click, so it shows the directories and accounts as they are
  // now, and it deletes itself when closed.
  connect(btnBackupNow, &QToolButton::clicked, this, [this] {
    QMenu* m = BuildDestinationMenu();
    m->popup(btnBackupNow->mapToGlobal(QPoint(0, btnBackupNow->height())));
  });
  connect(btnSchedule, &QPushButton::clicked, this, [this] {
    SetActivePage(bpScheduler);
    EditScheduledTask(nullptr, true);
  });
  connect(BackupTree, &TBackupTreeViewFrame::OnChange, this, [this] {
    // Filling the tree from code happens in silent mode and must not count as a change by the
    // user, or the selection would be written back without need.
    if (FSilentMode > 0) return;
    FBackupTreeChanged = true;
    EnDisableControls();
  });
  connect(aNewTask, &QAction::triggered, this, [this] { EditScheduledTask(nullptr, false); });
  connect(aEditTask, &QAction::triggered, this, [this] {
    // The row holds the task's address as an integer. It is good only while the task list still
    // owns that task, so whatever replaces or removes tasks has to call FillScheduler before a row
    // is used again.
    if (QTreeWidgetItem* r = lvScheduler->currentItem())
      EditScheduledTask(reinterpret_cast<TBackupScheduledTask*>(r->data(0, kBfDataRole).value<quintptr>()), false);
  });
  connect(aDeleteTask, &QAction::triggered, this, &TfrmBackup::DeleteTasks);
  connect(aSaveTasks, &QAction::triggered, this, &TfrmBackup::SaveTasks);
  connect(aCancelTasks, &QAction::triggered, this, &TfrmBackup::CancelTasks);
  connect(aNewAccount, &QAction::triggered, this, [this] { EditAccount(true); });
  connect(aEditAccount, &QAction::triggered, this, [this] { EditAccount(false); });
  connect(aDeleteAccount, &QAction::triggered, this, &TfrmBackup::DeleteAccount);
  connect(aSaveAccounts, &QAction::triggered, this, &TfrmBackup::SaveAccounts);
  connect(aCancelAccounts, &QAction::triggered, this, &TfrmBackup::CancelAccounts);
  connect(lvScheduler, &QTreeWidget::itemSelectionChanged, this, &TfrmBackup::EnDisableControls);
  connect(lvFTP, &QTreeWidget::itemSelectionChanged, this, &TfrmBackup::EnDisableControls);
  // A double click edits the row, as "Edit" does when it is enabled.
  connect(lvScheduler, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (aEditTask->isEnabled()) aEditTask->trigger();
  });
  connect(lvFTP, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (aEditAccount->isEnabled()) aEditAccount->trigger();
  });
  connect(RestoreWiz, &TRestoreWizFrame::RestoreClicked, this, &TfrmBackup::RestoreClick);
  connect(hypCancel, &QPushButton::clicked, this, &TfrmBackup::CancelClick);

  qtvcl::MessageBus::RegisterWindow(this);
  // Selects the first row, which runs the navigation handler and sets FCurrentPage. InitData then
  // finds a current page when it updates the controls.
  RefreshPageList();
  InitData();
}

bool TfrmBackup::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      // OnBackupProgress switches the flag off so that queue texts do not overwrite the transfer
      // status, and the end of the worker switches it on again. While it is off the tick count
      // stands still, and RefreshStatus sets it back to 0, so a manual refresh also restarts the
      // count of three.
      case VELM_MONITOR_TIMER:
        // Every third tick of the main window's display timer.
        if (FAutoRefreshStatus && ++FRefreshStatusTick % 3 == 0) RefreshStatus();
        return true;
      case VELM_SYSLOG_EVENT:
        LogServerConnection().ReadBufferedMessages();
        return true;
      case VELM_BACKUP_DAEMON_EVENT:
        // The cast is valid because FWorkerIsBackup is set before the thread is stored; a restore
        // thread has another type and is left alone here.
        if (FWorkerThread && FWorkerIsBackup) static_cast<BackupThread::TBackupThread*>(FWorkerThread.data())->FilesReady();
        return true;
      case kBfUserListUpdated: {
        // Read before the reload, because LoadFromVelm replaces the items the tree refers to. The
        // ids then restore the check marks in the new tree.
        const QString keep = BackupTree->GetSelectedItems(true);
        FBackupMgr->VelmBackupItems()->LoadFromVelm();
        BfSilent silent(FSilentMode);
        BackupTree->Fill(FBackupMgr->VelmBackupItems()->Root(), keep);
        return true;
      }
      case VELM_ADMIN_DISPATH_RECONNECT: {
        // Taken now because InitData clears the change flags.
        const bool unsaved = FFTPChanged || FSchedChanged;
        // InitData fills the tree from the stored setting, so a changed selection has to be stored
        // first or it would be lost. A failure to store it is ignored so that the reload still
        // takes place.
        if (FBackupTreeChanged) {
          try {
            SafeWriteStringSetting(kBfSection, QStringLiteral("BackupItems"), BackupTree->GetSelectedItems(true));
          } catch (...) {
          }
        }
        if (unsaved)
          VelmMessageDlg(this, windowTitle(), QStringLiteral("Connection to Velm was restored. All pending changes were lost."),
                         mtWarning, mbOK, 0);
        InitData();
        return true;
      }
      default: break;
    }
  }
  return TVelmDialog::event(e);
}

TfrmBackup::~TfrmBackup() {
  LogServerConnection().DetachObserver(this);
  // A QThread object must not be destroyed while its thread runs, so this waits without a time
  // limit, unlike closeEvent, which waits five seconds at most.
  if (FWorkerThread) {
    FWorkerThread->Terminate();
    FWorkerThread->wait();
  }
}

// The window deletes itself when a close is accepted, so nothing may hold on to the pointer
// afterwards. A page the user may not view has no row in the list, and the window then stays on
// its first page.
void TfrmBackup::CreateAndShowModal(QWidget* owner, int page) {
  auto* w = new TfrmBackup(owner);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->SetActivePage(page);
  w->MDISafeShowModal(owner);
}

void TfrmBackup::RefreshPageList() {
  // Clearing and refilling the list can report row changes. They are muted here, and the counter
  // is back down before the final selection, which has to reach the handler to open the page.
  ++FSilentMode;
  lvNavigation->clear();
  for (int p = bpBackup; p <= bpLog; ++p) {
    if (!bfCanView(p)) continue;
    auto* it = new QListWidgetItem(QStringLiteral("  ") + QString::fromLatin1(kBfPageCaptions[p]), lvNavigation);
    it->setData(kBfDataRole, p);
  }
  --FSilentMode;
  if (lvNavigation->count() > 0) lvNavigation->setCurrentRow(0);
}

// Loads everything the window shows, at construction and again after a reconnect. Lists, tree and
// status are refilled in silent mode, and the change flags are cleared last because what is shown
// then equals what was loaded.
void TfrmBackup::InitData() {
  BfCursor busy;
  {
    BfSilent silent(FSilentMode);
    FBackupMgr->VelmBackupItems()->LoadFromVelm();
    // The tree refers to the items just replaced: refilled before anything may look at it.
    BackupTree->Fill(FBackupMgr->VelmBackupItems()->Root(), SafeReadStringSetting(kBfSection, QStringLiteral("BackupItems")));
    FBackupMgr->FTPAccounts()->LoadFromVelm();
    FBackupMgr->ScheduledTasks()->LoadFromVelm();
    // The log: loaded on the first connection, else listed from what the connection holds.
    TLogServerConnection& log = LogServerConnection();
    if (log.NeedsConnection()) log.ConnectToLogServer();
    if (log.ActiveLoad()) ShowProgressLoading();
    else FillLogTable();
    RefreshStatus();
    FillFTP();
    FillScheduler();
    FFTPChanged = FSchedChanged = FBackupTreeChanged = false;
  }
  EnDisableControls();
  FAutoRefreshStatus = true;
}

int TfrmBackup::ActivePage() const { return PageControl->currentIndex(); }

// Goes through the navigation list, so the handler's question about unsaved changes applies to
// calls from code too, and the switch may be refused. FCurrentPage is compared as well because the
// stack shows page 0 before any page has been chosen.
void TfrmBackup::SetActivePage(int page) {
  if (page == ActivePage() && FCurrentPage == page) return;
  for (int i = 0; i < lvNavigation->count(); ++i)
    if (lvNavigation->item(i)->data(kBfDataRole).toInt() == page) lvNavigation->setCurrentRow(i);
}

// Tells whether the page may be left. Yes saves the pending changes, No drops them by reloading
// from the daemon, and Cancel keeps both the page and the changes. Two pages have such changes;
// the others can be left at once.
bool TfrmBackup::CanClosePage(int page) {
  const bool changed = (page == bpFTPAccounts && FFTPChanged) || (page == bpScheduler && FSchedChanged);
  if (!changed) return true;
  const int r = VelmMessageDlg(
      this, windowTitle(),
      QStringLiteral("You need to save or cancel changes in current page before continue. \r\nDo you want to save now?"),
      mtConfirmation, mbYes | mbNo | mbCancel, 0);
  if (r == mrCancel) return false;
  if (page == bpFTPAccounts) r == mrYes ? SaveAccounts() : CancelAccounts();
  else r == mrYes ? SaveTasks() : CancelTasks();
  return true;
}

// Updates the visible page's controls and the navigation list. Controls of hidden pages may be out
// of date until their page is opened, when the navigation handler calls this again.
void TfrmBackup::EnDisableControls() {
  const bool b = HasEditRight(artBackup), r = HasEditRight(artRestore), s = HasEditRight(artSchedBackup);
  switch (ActivePage()) {
    case bpBackup: {
      const bool c = BackupTree->HasAnyCheckedItem();
      // A new backup needs an empty daemon queue and no running worker. RefreshStatus calls this
      // method whenever the queue turns empty or stops being so, which keeps the button in step.
      btnBackupNow->setEnabled(b && c && FBackupMgr->TaskQueue()->Empty() && !FWorkerThread);
      btnSchedule->setEnabled(b && s && c);
      break;
    }
    case bpScheduler: {
      const bool sel = !lvScheduler->selectedItems().isEmpty();
      aNewTask->setEnabled(b && s);
      aEditTask->setEnabled(b && s && sel);
      aDeleteTask->setEnabled(b && s && sel);
      aSaveTasks->setEnabled(b && s && FSchedChanged);
      aCancelTasks->setEnabled(b && s && FSchedChanged);
      break;
    }
    case bpFTPAccounts: {
      const bool sel = !lvFTP->selectedItems().isEmpty();
      // Accounts serve both backups and restores, so the edit right for either is enough, while
      // the scheduler page asks for the backup and the schedule right together.
      aNewAccount->setEnabled(b || r);
      aEditAccount->setEnabled((b || r) && sel);
      aDeleteAccount->setEnabled((b || r) && sel);
      aSaveAccounts->setEnabled((b || r) && FFTPChanged);
      aCancelAccounts->setEnabled((b || r) && FFTPChanged);
      break;
    }
    default: break;
  }
  // This blocks the user's clicks only. SetActivePage can still select a row in the disabled list,
  // which is how a starting restore gets to the status page.
  lvNavigation->setEnabled(!FRestoreInProgress);
}

void TfrmBackup::FillScheduler() {
  lvScheduler->clear();
  TBackupScheduledTaskList* l = FBackupMgr->ScheduledTasks();
  for (int i = 0; i < l->Count(); ++i) {
    auto* r = new QTreeWidgetItem(lvScheduler);
    r->setText(0, l->Items(i)->TriggerAsString());
    r->setText(1, l->Items(i)->Description);
    // Stores the address of the live task, so this list must be refilled after each change to the
    // task list.
    r->setData(0, kBfDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(l->Items(i))));
  }
}

void TfrmBackup::FillFTP() {
  lvFTP->clear();
  TFTPAccountList* l = FBackupMgr->FTPAccounts();
  for (int i = 0; i < l->Count(); ++i) {
    auto* r = new QTreeWidgetItem(lvFTP);
    r->setText(0, l->Items(i)->AccountName);
    r->setText(1, l->Items(i)->Host);
    r->setText(2, l->Items(i)->Path());
    // Stores the id, not the address, so a row is resolved through FindById and a missing account
    // shows up as null.
    r->setData(0, kBfDataRole, l->Items(i)->Id);
  }
  if (lvFTP->topLevelItemCount() > 0) lvFTP->setCurrentItem(lvFTP->topLevelItem(0));
}

QMenu* TfrmBackup::BuildDestinationMenu() {
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->setObjectName(QStringLiteral("pmBackupDestination"));
  bool any = false;
  QStringList dirs;
  FBackupMgr->FillLocalDirs(dirs);
  for (const QString& d : dirs) {
    // The loop runs over a copy of the directory list, so dropping a vanished entry does not
    // disturb it. The empty path needs its own test because QDir takes it for the current
    // directory, which exists.
    if (!QDir(d).exists() || d.isEmpty()) {
      FBackupMgr->DeleteLocalDir(d);
      continue;
    }
    any = true;
    m->addAction(bfCompactPath(d), this, [this, d] { StartClientBackup(d); });
  }
  if (any) m->addSeparator();
  TFTPAccountList* a = FBackupMgr->FTPAccounts();
  if (a->Count() > 0) {
    for (int i = 0; i < a->Count() && i < 11; ++i) {
      // The id is captured instead of the account pointer, so the action does not depend on the
      // account object still being there when it is chosen.
      const int id = a->Items(i)->Id;
      m->addAction(a->Items(i)->FullAccountName(), this, [this, id] { StartFtpBackup(id); });
    }
    m->addSeparator();
  }
  m->addAction(QStringLiteral("<Select destination...>"), this, [this] {
    // A preset destination replaces the directory dialog once: it is cleared before use, so the
    // next choice asks again.
    QString dir = NextDestination;
    NextDestination.clear();
    if (dir.isEmpty()) dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), FBackupMgr->GetLastLocalDir());
    if (!dir.isEmpty()) StartClientBackup(dir);
  });
  return m;
}

// Asks before overwriting a folder that holds a "ver" file, then makes sure no worker runs and
// that the folder exists. Only after that is the daemon asked for a session. If the daemon
// refuses, RaiseIfError throws and no thread is created, but the folder is already among the
// recent ones.
void TfrmBackup::StartClientBackup(const QString& path) {
  if (!path.isEmpty() && QFileInfo::exists(path + QStringLiteral("/ver")) &&
      VelmMessageDlg(this, windowTitle(), QStringLiteral("Existing backup files in the target location will be overwritten."),
                     mtWarning, mbOK | mbCancel, 0) != mrOk)
    return;
  if (FWorkerThread) {
    VelmMessageDlg(this, QStringLiteral("Restore"), QStringLiteral("Backup or Restore already in progress."), mtWarning, mbOK, 0);
    return;
  }
  if (path.isEmpty()) return;
  if (!QDir(path).exists() && !QDir().mkpath(path)) {
    VelmMessageDlg(this, windowTitle(), QStringLiteral("Could not create directory for %1").arg(path), mtWarning, mbOK, 0);
    return;
  }
  FBackupMgr->AddLocalDir(path);
  QStringList files;
  int session = 0;
  {
    BfCursor busy;
    RaiseIfError(FBackupMgr->StartBackupToClient(BackupTree->GetSelectedItems(false), files, session));
  }
  // Set before the thread is stored, since event() and OnWorkerThreadTerminate rely on it to know
  // the kind of worker.
  FWorkerIsBackup = true;
  ExecuteWorkerThread(new BackupThread::TBackupThread(session, files, path, Globals().optVelmBoxIPAddress, this));
}

// No worker thread here: the daemon makes the transfer itself, and the status page follows it
// through the task queue.
void TfrmBackup::StartFtpBackup(int accountId) {
  {
    BfCursor busy;
    RaiseIfError(FBackupMgr->StartBackupToFTP(accountId, BackupTree->GetSelectedItems(false), QString()));
  }
  SetActivePage(bpLog);
  RefreshStatus();
}

void TfrmBackup::ExecuteWorkerThread(BackupThread::TClientBackupRestoreThread* t) {
  // The pointer and both connections are in place before start(), so even a thread that ends at
  // once is cleaned up by OnWorkerThreadTerminate.
  FWorkerThread = t;
  connect(t, &BackupThread::TClientBackupRestoreThread::ReportProgress, this, &TfrmBackup::OnBackupProgress);
  connect(t, &QThread::finished, this, &TfrmBackup::OnWorkerThreadTerminate);
  // A backup thread asks for its files once the daemon reports them ready (or its wait ends).
  t->start();
  pnlProgress->show();
  // A range of 0 to 0 makes Qt show a busy bar, which stays until the first progress report brings
  // the file count.
  primaryProgress->setRange(0, 0);
  secondaryProgress->hide();
  RefreshStatus();
  SetActivePage(bpLog);
}

void TfrmBackup::OnBackupProgress() {
  // A report may still be waiting in the event queue after the worker has been dropped.
  if (!FWorkerThread) return;
  const BackupThread::TProgressStatus p = FWorkerThread->Progress();
  FAutoRefreshStatus = false;
  SetStatus(QStringLiteral("Receiving backup files from Velm..."));
  if (primaryProgress->maximum() != p.FileCount) primaryProgress->setRange(0, p.FileCount);
  primaryProgress->setValue(p.CurrentFile);
  primaryProgress->show();
  const qint64 total = p.BytesRead + p.BytesLeft;
  // QProgressBar counts in int, so larger totals are scaled to 2147483647 steps. With 4294967296
  // bytes in total and 1073741824 read, the value becomes 536870912, a quarter of the bar.
  if (total > 2147483647) {
    secondaryProgress->setRange(0, 2147483647);
    secondaryProgress->setValue(int(qRound64(double(p.BytesRead) / (double(total) / 2147483647.0))));
  } else {
    if (secondaryProgress->maximum() != int(total)) secondaryProgress->setRange(0, int(total));
    secondaryProgress->setValue(int(p.BytesRead));
  }
  secondaryProgress->show();
}

void TfrmBackup::OnWorkerThreadTerminate() {
  BackupThread::TClientBackupRestoreThread* t = FWorkerThread;
  if (!t) return;
  try {
    if (FWorkerIsBackup) {
      FBackupMgr->EndBackupToClient(t->SessionHandle());
    } else {
      // Unlocked before the daemon call, so an exception from that call cannot leave the
      // navigation list disabled.
      SetRestoreInProgress(false);
      FBackupMgr->EndRestoreFromClient(t->SessionHandle());
    }
  } catch (...) {
    // The session ends with the transfer whatever the daemon answers.
  }
  pnlProgress->hide();
  // Result and text are copied and the member is cleared before any message box. The box runs its
  // own event loop, in which timer ticks and progress reports look at FWorkerThread.
  const int result = t->ReturnValue();
  const QString error = t->ErrorText();
  FWorkerThread = nullptr;
  t->deleteLater();
  // kResultFailed comes with the thread's own text. Codes -13 to -1 are put into words by
  // GetErrorMessage, so -5 shows the text for -5. Other results show no box.
  if (result == BackupThread::kResultFailed)
    VelmMessageDlg(this, QStringLiteral("Backup failed"), QStringLiteral("Error occured: %1").arg(error), mtError, mbOK, 0);
  else if (result != 0 && result >= -13 && result < 0)
    VelmMessageDlg(this, QStringLiteral("Backup failed"), QStringLiteral("Error occured: %1").arg(GetErrorMessage(result)),
                   mtError, mbOK, 0);
  RefreshStatus();
  FAutoRefreshStatus = true;
  EnDisableControls();
}

void TfrmBackup::RefreshStatus() {
  FRefreshStatusTick = 0;
  TBackupTaskQueue* q = FBackupMgr->TaskQueue();
  // Remembered before Reload so that the controls are updated only when the queue turns empty or
  // stops being so, not on each refresh.
  const bool wasEmpty = q->Empty();
  q->Reload();
  // A restore from FTP has no worker to announce its end, so the empty queue is the sign that it
  // is over. With a worker running, OnWorkerThreadTerminate does this instead.
  if (q->Empty() && FRestoreInProgress && !FWorkerThread) SetRestoreInProgress(false);
  SetStatus(q->GetCurrentStatus());
  const QString desc = q->GetCurrentStatusDescription();
  stCurrentStatusDescription->setVisible(!q->Empty() && !desc.isEmpty());
  stCurrentStatusDescription->setText(QStringLiteral("Description: %1").arg(desc));
  if (wasEmpty != q->Empty()) EnDisableControls();
  hypCancel->setVisible(!q->Empty());
  hypCancel->setEnabled(!(FWorkerThread && FWorkerThread->isInterruptionRequested()));
  hypShowQueue->setVisible(q->Count() > 1);
  if (FQueueForm->isVisible()) FQueueForm->SetQueue(*q);
}

// Written twice because stCurrentStatus belongs to the status page, while stStatusText sits below
// the pages and can be seen from each of them.
void TfrmBackup::SetStatus(const QString& status) {
  const QString text = QStringLiteral("Status: %1").arg(status);
  stCurrentStatus->setText(text);
  stStatusText->setText(text);
}

void TfrmBackup::SetRestoreInProgress(bool value) {
  if (FRestoreInProgress == value) return;
  FRestoreInProgress = value;
  EnDisableControls();
}

void TfrmBackup::ShowQueue() {
  TBackupTaskQueue* q = FBackupMgr->TaskQueue();
  if (q->Count() < 2) return;
  FQueueForm->SetQueue(*q);
  if (FQueueForm->Rows().empty()) return;
  // Lines the popup's right edge up with the button's, 8 pixels above the button's lower edge, and
  // keeps it inside the window. If the button ends at x = 500, a 320-pixel popup starts at 180; if
  // it ends at 300, the popup starts at 0.
  const QPoint right = hypShowQueue->mapTo(this, QPoint(hypShowQueue->width(), hypShowQueue->height()));
  FQueueForm->move(std::max(0, right.x() - FQueueForm->width()), std::max(0, right.y() - 8));
  FQueueForm->show();
  FQueueForm->raise();
}

void TfrmBackup::ApplyClick() {
  if (FBackupTreeChanged) {
    SafeWriteStringSetting(kBfSection, QStringLiteral("BackupItems"), BackupTree->GetSelectedItems(true));
    FBackupTreeChanged = false;
  }
  // This and SaveTasks return at once when nothing has changed, so they need no test here.
  SaveAccounts();
  SaveTasks();
  EnDisableControls();
}

// ---- the log ----

void TfrmBackup::AddLogMessage(const TLogServMessage& m) {
  // The log holds messages of the whole system; only those beginning with "Backup" or "Restore",
  // in any letter case, are listed.
  const QString text = m.FMessageText;
  if (!text.startsWith(QLatin1String("Backup"), Qt::CaseInsensitive) &&
      !text.startsWith(QLatin1String("Restore"), Qt::CaseInsensitive))
    return;
  auto* it = new QTreeWidgetItem({QLocale::system().toString(m.FEventTime, QLocale::ShortFormat), SyslogSeverityName(m.FSeverity), text});
  // The time is kept as a value for sorting, since the text shown depends on the locale and is too
  // coarse to compare.
  it->setData(0, Qt::UserRole, m.FEventTime);
  // Oldest first: a message older than the last row goes to its place.
  int at = lvLog->topLevelItemCount();
  while (at > 0 && lvLog->topLevelItem(at - 1)->data(0, Qt::UserRole).toDateTime() > m.FEventTime) --at;
  // The search above stops at a row of equal time, so messages with the same time stay in the
  // order in which they arrived.
  lvLog->insertTopLevelItem(at, it);
}

void TfrmBackup::FillLogTable() {
  lvLog->clear();
  const TLogServerMessages& msgs = LogServerConnection().Messages();
  for (int i = 0; i < msgs.Size(); ++i)
    if (msgs.At(i).FIsRetrieved) AddLogMessage(msgs.At(i));
  if (lvLog->topLevelItemCount() > 0) {
    QTreeWidgetItem* last = lvLog->topLevelItem(lvLog->topLevelItemCount() - 1);
    // Selecting the last row also makes OnAfterMessagesReceived follow new messages, as it does so
    // while the last row is current.
    lvLog->setCurrentItem(last);
    lvLog->scrollToItem(last);
  }
}

void TfrmBackup::ShowProgressLoading() {
  const TLogServerConnection& log = LogServerConnection();
  // The message count is wider than the int the bar takes, so it is capped.
  pgLoading->setMaximum(int(std::min<std::int64_t>(log.Messages().LogDBMessageCount(), INT32_MAX)));
  pgLoading->setValue(int(log.ProgressPosition()));
  pnlLogProgress->setVisible(log.ActiveLoad());
}

void TfrmBackup::OnStartInitLoad() {
  lvLog->clear();
  ShowProgressLoading();
  pnlLogProgress->show();
}

void TfrmBackup::OnProgressInitLoad(std::uint32_t position) {
  pgLoading->setValue(int(std::min<std::uint32_t>(position, INT32_MAX)));
}

void TfrmBackup::OnFinishInitLoad() {
  pnlLogProgress->hide();
  FillLogTable();
}

void TfrmBackup::OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) {
  const int n = lvLog->topLevelItemCount();
  // Decided before rows are added: the list follows new messages if it was empty or its last row
  // was current. A user who has selected an older row keeps the place.
  const bool lastSelected = n == 0 || lvLog->currentItem() == lvLog->topLevelItem(n - 1);
  const TLogServerMessages& msgs = LogServerConnection().Messages();
  // The new messages are the last args.Count in the store. With 100 stored and 3 new, rows 97 to
  // 99 are added; if the count exceeds the store, the loop starts at 0.
  for (int i = std::max(0, msgs.Size() - args.Count); i < msgs.Size(); ++i) AddLogMessage(msgs.At(i));
  if (lastSelected && lvLog->topLevelItemCount() > 0) {
    QTreeWidgetItem* last = lvLog->topLevelItem(lvLog->topLevelItemCount() - 1);
    lvLog->setCurrentItem(last);
    lvLog->scrollToItem(last);
  }
}

// ---- the task queue popup ----

TBackupTaskQueueMenu::TBackupTaskQueueMenu(TBackupManager* mgr, QWidget* owner) : QFrame(owner), FMgr(mgr) {
  setObjectName(QStringLiteral("BackupTaskQueueMenu"));
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setWindowOpacity(232.0 / 255.0);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  FList = new QWidget(this);
  FListLayout = new QVBoxLayout(FList);
  FListLayout->setContentsMargins(0, 0, 0, 0);
  FListLayout->setSpacing(0);
  v->addWidget(FList);
  FBottom = new QWidget(this);
  auto* b = new QHBoxLayout(FBottom);
  b->setContentsMargins(4, 2, 4, 2);
  btnHide = new QPushButton(QStringLiteral("Hide"), FBottom);
  btnHide->setFlat(true);
  btnCancelAll = new QPushButton(QStringLiteral("Cancel all tasks"), FBottom);
  btnCancelAll->setFlat(true);
  b->addWidget(btnHide);
  b->addStretch(1);
  b->addWidget(btnCancelAll);
  v->addWidget(FBottom);
  connect(btnHide, &QPushButton::clicked, this, &QWidget::hide);
  connect(btnCancelAll, &QPushButton::clicked, this, &TBackupTaskQueueMenu::CancelAll);
  resize(320, 120);
  // Without an explicit hide, Qt would show this child together with its window.
  hide();
}

// A press anywhere outside the popup, or its window losing the focus, only hides it.
void TBackupTaskQueueMenu::showEvent(QShowEvent* e) {
  // The filter sits on the application because a press outside goes to some other widget.
  // hideEvent removes it, so events are watched only while the popup is open.
  qApp->installEventFilter(this);
  QFrame::showEvent(e);
}

void TBackupTaskQueueMenu::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  QFrame::hideEvent(e);
}

bool TBackupTaskQueueMenu::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
      const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      // Compared in screen coordinates, because the watched object can be any widget. The event is
      // not swallowed, so the same press still reaches what was clicked.
      if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(at)) hide();
      break;
    }
    case QEvent::WindowDeactivate:
      // The application-wide filter sees this event for other objects too; only the window that
      // contains the popup counts.
      if (watched == window()) hide();
      break;
    default: break;
  }
  return QFrame::eventFilter(watched, e);
}

void TBackupTaskQueueMenu::SetCancelled(Row& r) {
  r.CancelledTask = true;
  r.Cancel->setEnabled(false);
  r.Cancel->setText(QStringLiteral("Cancelled"));
}

// Brings the rows in line with a queue snapshot. Rows of finished tasks are hidden, not erased, so
// the positions held by the Cancel buttons stay right. With tasks 7 and 8 in rows 0 and 1, the end
// of 7 hides row 0, and a new task 9 becomes row 2.
void TBackupTaskQueueMenu::SetQueue(const TBackupTaskQueue& queue) {
  for (auto it = FRows.rbegin(); it != FRows.rend(); ++it) {
    TTaskStatus* t = queue.GetStatusById(it->TaskId);
    it->Frame->setVisible(t != nullptr);
    if (t) it->Status->setText(t->StatusText);
  }
  for (int i = 0; i < queue.Count(); ++i) {
    TTaskStatus* t = queue.Items(i);
    bool known = false;
    for (const Row& r : FRows) known = known || r.TaskId == t->Id;
    if (known) continue;
    Row r;
    r.TaskId = t->Id;
    r.Frame = new QWidget(FList);
    r.Frame->setObjectName(QStringLiteral("rameTaskQueueItem_%1").arg(t->Id));
    auto* h = new QHBoxLayout(r.Frame);
    h->setContentsMargins(4, 2, 4, 2);
    r.Status = new QLabel(t->StatusText, r.Frame);
    r.Cancel = new QPushButton(QStringLiteral("Cancel task"), r.Frame);
    r.Cancel->setFlat(true);
    h->addWidget(r.Status, 1);
    h->addWidget(r.Cancel);
    FListLayout->addWidget(r.Frame);
    const int index = int(FRows.size());
    // The button captures the row's position, not its address, because the vector may move its
    // elements when it grows.
    connect(r.Cancel, &QPushButton::clicked, this, [this, index] { CancelRow(index); });
    FRows.push_back(r);
    // Applied to the stored element: r is a copy by now, and a flag set on it would be lost.
    if (t->Status == TaskState::Canceled) SetCancelled(FRows.back());
  }
  AdjustHeight();
}

void TBackupTaskQueueMenu::CancelRow(int index) {
  Row& r = FRows.at(size_t(index));
  if (r.CancelledTask) return;
  {
    BfCursor busy;
    FMgr->CancelTask(r.TaskId);
  }
  // Marked after the call has returned, so if cancelling throws, the row can still be cancelled.
  SetCancelled(r);
}

void TBackupTaskQueueMenu::CancelAll() {
  for (const Row& r : FRows) FMgr->CancelTask(r.TaskId);
  hide();
}

void TBackupTaskQueueMenu::AdjustHeight() {
  int h = 0;
  bool any = false;
  for (size_t i = 0; i < FRows.size() && i < 11; ++i)
    if (!FRows[i].Frame->isHidden()) {
      h += FRows[i].Frame->sizeHint().height();
      any = true;
    }
  if (!any) {
    hide();
    return;
  }
  // The 4 is the layout's top and bottom margin of 2 each. With a frame of 1, a bottom bar of 30
  // and two rows of 28, the height is 2 + 30 + 4 + 56 = 92.
  resize(width(), 2 * frameWidth() + FBottom->sizeHint().height() + 4 + h);
}

void TfrmBackup::CancelClick() {
  // The event loop below can process the deletion of this window, so the pointer is checked before
  // any member is used again.
  const QPointer<TfrmBackup> self(this);
  {
    BfCursor busy;
    FBackupMgr->CancelTask(FBackupMgr->TaskQueue()->GetCurrentTaskId());
    // The daemon takes a moment to stop the task; the refresh after it shows the outcome.
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    // User input is held back, so Cancel cannot be clicked again meanwhile. Timers and signals
    // from the worker still run, so the worker may be finished and gone by the time the loop ends.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!self) return;
  if (FWorkerThread) FWorkerThread->Terminate();
  RefreshStatus();
}

// A null task means a new one, kept in a local owner until the dialog is accepted, so cancelling
// simply drops it. The dialog writes to the task in FromUI, after acceptance. The result stays in
// the local list until SaveTasks sends it.
void TfrmBackup::EditScheduledTask(TBackupScheduledTask* task, bool withSelection) {
  std::unique_ptr<TBackupScheduledTask> fresh;
  if (!task) {
    fresh = std::make_unique<TBackupScheduledTask>();
    // Skipping empty parts turns an empty selection into an empty list instead of a list with one
    // empty id.
    if (withSelection) fresh->BackupItems = BackupTree->GetSelectedItems(false).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  TBackupScheduledTask* t = task ? task : fresh.get();
  TdlgBackupScheduledTask d(this);
  d.setWindowTitle(QStringLiteral("Schedule backup - ") + (task ? QStringLiteral("Edit") : QStringLiteral("New")));
  d.ToUI(*t, *FBackupMgr);
  if (d.MDISafeShowModal(this) != QDialog::Accepted) return;
  d.FromUI(*t);
  // Only the ownership moves. The object stays where it is, so t remains valid and its address
  // finds the new row below.
  if (fresh) FBackupMgr->ScheduledTasks()->Add(std::move(fresh));
  FillScheduler();
  for (int i = 0; i < lvScheduler->topLevelItemCount(); ++i)
    if (lvScheduler->topLevelItem(i)->data(0, kBfDataRole).value<quintptr>() == reinterpret_cast<quintptr>(t))
      lvScheduler->setCurrentItem(lvScheduler->topLevelItem(i));
  FSchedChanged = true;
  EnDisableControls();
}

void TfrmBackup::DeleteTasks() {
  const QList<QTreeWidgetItem*> sel = lvScheduler->selectedItems();
  if (sel.isEmpty() || ShowQuestionDlg(QStringLiteral("Remove %1 selected task(s)?").arg(sel.size())) != mrYes) return;
  // The rows keep addresses of removed tasks until FillScheduler rebuilds them, so nothing may
  // read a row's task between the two. The daemon learns of the removal when the tasks are saved.
  for (QTreeWidgetItem* r : sel)
    FBackupMgr->ScheduledTasks()->Remove(reinterpret_cast<TBackupScheduledTask*>(r->data(0, kBfDataRole).value<quintptr>()));
  FillScheduler();
  FSchedChanged = true;
  EnDisableControls();
}

void TfrmBackup::SaveTasks() {
  if (!FSchedChanged) return;
  FBackupMgr->ScheduledTasks()->SaveToVelm();
  // Cleared after the call, so an exception from saving leaves the changes marked as pending.
  FSchedChanged = false;
  EnDisableControls();
}

void TfrmBackup::CancelTasks() {
  if (!FSchedChanged) return;
  // The edits are in the manager's list itself, so dropping them means reading the daemon's list
  // again and refilling the rows, whose stored addresses are then outdated.
  FBackupMgr->ScheduledTasks()->LoadFromVelm();
  FillScheduler();
  FSchedChanged = false;
  EnDisableControls();
}

void TfrmBackup::EditAccount(bool isNew) {
  TFTPAccountList* l = FBackupMgr->FTPAccounts();
  TFTPAccount* a = nullptr;
  std::unique_ptr<TFTPAccount> fresh;
  if (isNew) {
    fresh = std::make_unique<TFTPAccount>();
    fresh->AccountName = QStringLiteral("New account");
    a = fresh.get();
  } else if (QTreeWidgetItem* r = lvFTP->currentItem()) {
    a = l->FindById(r->data(0, kBfDataRole).toInt());
  }
  // Nothing to edit: no row is current, or its id is no longer in the list.
  if (!a) return;
  QStringList others;
  // The account's own name is left out, so keeping the name during an edit does not look like a
  // clash. A new account is not in the list yet, so it gets all the names.
  for (int i = 0; i < l->Count(); ++i)
    if (l->Items(i) != a) others << l->Items(i)->AccountName;
  TfrmFTPAccounts d(this);
  d.setWindowTitle(QStringLiteral("FTP Account - ") + (isNew ? QStringLiteral("New") : QStringLiteral("Edit")));
  d.ToUI(*a, others);
  if (d.MDISafeShowModal(this) != QDialog::Accepted) return;
  d.FromUI(*a);
  if (fresh) l->Add(std::move(fresh));
  FillFTP();
  // Runs after Add, so an id assigned on adding is the one looked for.
  for (int i = 0; i < lvFTP->topLevelItemCount(); ++i)
    if (lvFTP->topLevelItem(i)->data(0, kBfDataRole).toInt() == a->Id) lvFTP->setCurrentItem(lvFTP->topLevelItem(i));
  FFTPChanged = true;
  EnDisableControls();
}

void TfrmBackup::DeleteAccount() {
  QTreeWidgetItem* r = lvFTP->currentItem();
  if (!r) return;
  TFTPAccount* a = FBackupMgr->FTPAccounts()->FindById(r->data(0, kBfDataRole).toInt());
  if (!a) return;
  // Schedules refer to accounts by id, so an account in use cannot be removed. The test covers the
  // schedules as they stand in this window, not as last saved on the daemon.
  if (TBackupScheduledTask* t = FBackupMgr->ScheduledTasks()->FindByFtpAccountId(a->Id)) {
    ShowWarningDlg(QStringLiteral("This FTP account is referenced from backup schedule \"%1\"!\r\nPlease, remove the reference first!")
                       .arg(t->TriggerAsString()));
    return;
  }
  if (ShowQuestionDlg(QStringLiteral("Remove \"%1\" FTP account?").arg(a->AccountName)) != mrYes) return;
  FBackupMgr->FTPAccounts()->Remove(a);
  FillFTP();
  FFTPChanged = true;
  EnDisableControls();
}

void TfrmBackup::SaveAccounts() {
  if (!FFTPChanged) return;
  FBackupMgr->FTPAccounts()->SaveToVelm();
  FFTPChanged = false;
  EnDisableControls();
}

void TfrmBackup::CancelAccounts() {
  if (!FFTPChanged) return;
  FBackupMgr->FTPAccounts()->LoadFromVelm();
  FillFTP();
  FFTPChanged = false;
  EnDisableControls();
}

// Starts a restore after a confirmation. The navigation is locked first. From FTP, the daemon
// works alone and RefreshStatus lifts the lock when the queue is empty; from a local folder, a
// worker thread sends the files and its end lifts the lock.
void TfrmBackup::RestoreClick() {
  if (VelmMessageDlg(this, QStringLiteral("Restore"),
                     QStringLiteral("Restore procedure might reboot %1!\r\nAre you sure you want to proceed?")
                         .arg(GetVelmSystemName()),
                     mtConfirmation, mbOK | mbCancel, 0) != mrOk)
    return;
  SetRestoreInProgress(true);
  if (RestoreWiz->GetRestoreSource() == TRestoreSource::rsFTP) {
    {
      BfCursor busy;
      RaiseIfError(FBackupMgr->StartRestoreFromFTP(RestoreWiz->GetFtpAccountId(), RestoreWiz->GetSelectedFtpPath(),
                                                   RestoreWiz->GetSelectedItemIds()));
    }
    SetActivePage(bpLog);
    return;
  }
  const QString folder = RestoreWiz->GetLocalBackupPath();
  if (folder.isEmpty()) return;
  if (!QDir(folder).exists()) {
    VelmMessageDlg(this, windowTitle(), QStringLiteral("Directory doesn't exist"), mtError, mbOK, 0);
    return;
  }
  QStringList files;
  int session = 0;
  {
    BfCursor busy;
    RaiseIfError(FBackupMgr->StartRestoreFromClient(RestoreWiz->GetSelectedItemIds(), files, session));
  }
  FWorkerIsBackup = false;
  ExecuteWorkerThread(new BackupThread::TRestoreThread(session, files, folder, this));
}

// Unsaved changes are dealt with first, then a running transfer, and the changed tree selection is
// stored last, when the window is really going to close.
void TfrmBackup::closeEvent(QCloseEvent* e) {
  if (FCurrentPage >= 0 && !CanClosePage(FCurrentPage)) {
    e->ignore();
    return;
  }
  if (FWorkerThread) {
    if (VelmMessageDlg(QStringLiteral("Backup/Restore is in progress. Do you want to terminate it now?"), mtConfirmation,
                       mbYes | mbNo, 0, QStringLiteral("Backup")) == mrYes) {
      // Even after Yes this close is refused. The worker's finished signal is handled in the event
      // loop, where the daemon session is ended, so the window has to live on and the user closes
      // it again.
      FWorkerThread->Terminate();
      setEnabled(false);
      {
        BfCursor busy;
        FWorkerThread->wait(5000);
      }
      setEnabled(true);
    }
    e->ignore();
    return;
  }
  if (FBackupTreeChanged) {
    // A selection that cannot be stored must not keep the window open.
    try {
      SafeWriteStringSetting(kBfSection, QStringLiteral("BackupItems"), BackupTree->GetSelectedItems(true));
    } catch (...) {
    }
  }
  TVelmDialog::closeEvent(e);
}
