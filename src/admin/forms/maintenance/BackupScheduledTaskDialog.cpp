/*
 * Builds the schedule form and moves one TBackupScheduledTask into it and back out. A caller runs
 * ToUI first, which loads the widgets and remembers the manager, and calls FromUI to write the
 * result into a task. In between, a user edit passes through a handler that is muted by
 * FSilentMode and ends in EnDisableControls, which sets what is enabled, shows the message from
 * Check and decides whether OK can be pressed. The combo boxes keep enum values, day numbers or
 * account ids as item data, and the code reads those rather than row positions.
 */
#include "BackupScheduledTaskDialog.h"

#include "BackupDefs.h"
#include "BackupTreeView.h"
#include "common/FlexHints.h"
#include "core/Globals.h"

#include <QComboBox>
#include <QEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

// The system controller's header cannot share a unit with the control exports.
QDateTime Velm_GetLocalTime(bool forceTimeRequest);

using namespace BackupDefs;

namespace {

// Wraps a field, with its label if the caption is not empty, in one margin-free widget, so that
// UpdateVisibility can hide label and field together with a single call.
QWidget* bstPanel(QWidget* parent, const QString& caption, QWidget* field) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  if (!caption.isEmpty()) l->addWidget(new QLabel(caption, w));
  l->addWidget(field, 1);
  return w;
}

}  // namespace

// Signals are connected only after the widgets have been filled, so the setup itself triggers no
// handler. The closing UpdateVisibility leaves just the panel of the first frequency showing;
// EnDisableControls is not run here but at the end of ToUI, so the error panel and OK button are
// not settled until then.
TdlgBackupScheduledTask::TdlgBackupScheduledTask(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgBackupScheduledTask"));
  // Check compares against this clock instead of the workstation's, and a caller can replace it
  // after construction.
  SystemNow = [] { return Velm_GetLocalTime(false); };
  VelmAddress = Globals().optVelmBoxIPAddress;
  auto* top = new QVBoxLayout(this);
  auto* general = new QGroupBox(QStringLiteral("General"), this);
  auto* form = new QFormLayout(general);
  top->addWidget(general);

  // Each row carries its Frequency as data. ToUI finds rows with findData and the other methods
  // read currentData, so rows can be reordered or reworded without changing what is stored.
  cbFreq = new QComboBox(general);
  cbFreq->setObjectName(QStringLiteral("cbFreq"));
  cbFreq->addItem(QStringLiteral("Once"), int(Frequency::Once));
  cbFreq->addItem(QStringLiteral("Daily"), int(Frequency::Daily));
  cbFreq->addItem(QStringLiteral("Weekly"), int(Frequency::Weekly));
  cbFreq->addItem(QStringLiteral("Monthly"), int(Frequency::Monthly));
  auto* when = new QWidget(general);
  auto* whenRow = new QHBoxLayout(when);
  whenRow->setContentsMargins(0, 0, 0, 0);
  whenRow->addWidget(cbFreq);
  dtpDate = new QDateEdit(when);
  dtpDate->setObjectName(QStringLiteral("dtpDate"));
  dtpDate->setCalendarPopup(true);
  // Tasks that are not Once never set this field in ToUI, so tomorrow is the date the user sees on
  // switching such a task to Once.
  dtpDate->setDate(QDate::currentDate().addDays(1));
  pnlSpecificDate = bstPanel(when, QString(), dtpDate);
  pnlSpecificDate->setObjectName(QStringLiteral("pnlSpecificDate"));
  cbDayOfWeek = new QComboBox(when);
  cbDayOfWeek->setObjectName(QStringLiteral("cbDayOfWeek"));
  const QLocale loc;
  // Qt numbers weekdays from Monday = 1 to Sunday = 7, while the stored day runs from Sunday = 0
  // to Saturday = 6. So d = 0 asks for dayName(7), Sunday, and d = 1 to 6 match Qt's numbers
  // directly.
  for (int d = 0; d < 7; ++d) cbDayOfWeek->addItem(loc.dayName(d == 0 ? 7 : d, QLocale::LongFormat), d);
  pnlDayOfWeek = bstPanel(when, QString(), cbDayOfWeek);
  pnlDayOfWeek->setObjectName(QStringLiteral("pnlDayOfWeek"));
  seDayOfMonth = new QSpinBox(when);
  seDayOfMonth->setObjectName(QStringLiteral("seDayOfMonth"));
  seDayOfMonth->setRange(1, 31);
  seDayOfMonth->setValue(1);
  pnlDayOfMonth = bstPanel(when, QStringLiteral("Day of Month"), seDayOfMonth);
  pnlDayOfMonth->setObjectName(QStringLiteral("pnlDayOfMonth"));
  dtpTime = new QTimeEdit(when);
  dtpTime->setObjectName(QStringLiteral("dtpTime"));
  dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  pnlTime = bstPanel(when, QStringLiteral("at "), dtpTime);
  pnlTime->setObjectName(QStringLiteral("pnlTime"));
  for (QWidget* w : {pnlSpecificDate, pnlDayOfWeek, pnlDayOfMonth, pnlTime}) whenRow->addWidget(w);
  whenRow->addStretch(1);
  form->addRow(when);

  cbFTPAccounts = new QComboBox(general);
  cbFTPAccounts->setObjectName(QStringLiteral("cbFTPAccounts"));
  form->addRow(QStringLiteral("FTP Account"), cbFTPAccounts);
  cbFilePolicy = new QComboBox(general);
  cbFilePolicy->setObjectName(QStringLiteral("cbFilePolicy"));
  cbFilePolicy->addItem(QStringLiteral("Automatically create new directory for each backup"), int(NamePolicy::AutoTimestamp));
  cbFilePolicy->addItem(QStringLiteral("Backup to specified directory (overwrite existing items)"), int(NamePolicy::UserDefined));
  lblFilePolicy = new QLabel(QStringLiteral("Backup file policy"), general);
  form->addRow(lblFilePolicy, cbFilePolicy);
  edFtpPath = new QLineEdit(general);
  edFtpPath->setObjectName(QStringLiteral("edFtpPath"));
  // Blocks typing of the characters \" * : < > ? and |, but lets slashes and an empty text
  // through; Check deals with an empty directory or a lone slash.
  edFtpPath->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"*:<>?|]*")), edFtpPath));
  imgFtpDirHint = new QLabel(general);
  imgFtpDirHint->setObjectName(QStringLiteral("imgFtpDirHint"));
  imgFtpDirHint->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
  // A QLabel has no signal for the pointer entering or leaving, so the dialog watches the label's
  // events in eventFilter.
  imgFtpDirHint->installEventFilter(this);
  auto* dirRow = new QWidget(general);
  auto* dl = new QHBoxLayout(dirRow);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(edFtpPath, 1);
  dl->addWidget(imgFtpDirHint);
  lblFtpPath = new QLabel(QStringLiteral("Backup directory"), general);
  form->addRow(lblFtpPath, dirRow);
  edFtpAbsPath = new QLineEdit(general);
  edFtpAbsPath->setObjectName(QStringLiteral("edFtpAbsPath"));
  edFtpAbsPath->setReadOnly(true);
  lblFtpAbsPath = new QLabel(QStringLiteral("Absolute path"), general);
  form->addRow(lblFtpAbsPath, edFtpAbsPath);
  edDescription = new QLineEdit(general);
  edDescription->setObjectName(QStringLiteral("edDescription"));
  form->addRow(QStringLiteral("Description"), edDescription);

  auto* items = new QGroupBox(QStringLiteral("Items to backup"), this);
  auto* il = new QVBoxLayout(items);
  BackupTree = new TBackupTreeViewFrame(items);
  il->addWidget(BackupTree);
  top->addWidget(items, 1);

  pnlError = new QWidget(this);
  pnlError->setObjectName(QStringLiteral("pnlError"));
  auto* el = new QHBoxLayout(pnlError);
  el->setContentsMargins(0, 0, 0, 0);
  auto* errIcon = new QLabel(pnlError);
  errIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  el->addWidget(errIcon);
  stErrorMessage = new QLabel(pnlError);
  stErrorMessage->setObjectName(QStringLiteral("stErrorMessage"));
  el->addWidget(stErrorMessage, 1);
  top->addWidget(pnlError);

  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setEnabled(false);
  buttons->addWidget(help);
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);

  // Shared by the fields whose change affects only validity. Fields that also alter visibility or
  // the absolute path have handlers of their own.
  auto validate = [this] {
    if (!FSilentMode) EnDisableControls();
  };
  connect(cbFreq, &QComboBox::currentIndexChanged, this, [this] {
    if (FSilentMode) return;
    UpdateVisibility();
    EnDisableControls();
  });
  connect(dtpDate, &QDateEdit::dateChanged, this, validate);
  connect(dtpTime, &QTimeEdit::timeChanged, this, validate);
  connect(cbDayOfWeek, &QComboBox::currentIndexChanged, this, validate);
  connect(seDayOfMonth, &QSpinBox::valueChanged, this, validate);
  connect(BackupTree, &TBackupTreeViewFrame::OnChange, this, validate);
  connect(edFtpPath, &QLineEdit::textChanged, this, [this] {
    if (FSilentMode) return;
    RefreshAbsolutePath();
    EnDisableControls();
  });
  connect(edDescription, &QLineEdit::textChanged, this, validate);
  // Connected without a wrapper because AccountOrPolicyChanged tests FSilentMode itself.
  connect(cbFTPAccounts, &QComboBox::currentIndexChanged, this, &TdlgBackupScheduledTask::AccountOrPolicyChanged);
  connect(cbFilePolicy, &QComboBox::currentIndexChanged, this, &TdlgBackupScheduledTask::AccountOrPolicyChanged);
  connect(btnOK, &QPushButton::clicked, this, &TdlgBackupScheduledTask::OKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateVisibility();
}

// Loads a task into the widgets. The manager is kept by pointer for GetAbsoluteFtpPath, so it has
// to outlive the use of this dialog.
void TdlgBackupScheduledTask::ToUI(const TBackupScheduledTask& task, TBackupManager& manager) {
  FBackupMgr = &manager;
  // Filling the widgets emits their change signals. Without this flag the handlers would validate
  // a half-loaded form, and AccountOrPolicyChanged could propose a directory name before the
  // task's own is set.
  FSilentMode = true;
  cbFTPAccounts->clear();
  TFTPAccountList* accounts = manager.FTPAccounts();
  for (int i = 0; i < accounts->Count(); ++i) cbFTPAccounts->addItem(accounts->Items(i)->FullAccountName(), accounts->Items(i)->Id);
  BackupTree->Fill(manager.VelmBackupItems()->Root(), task.BackupItems.join(QLatin1Char(';')));
  // The meaning of Day depends on Freq: a day number that DayToLocal converts for Once, the
  // weekday 0 to 6 for Weekly, the day of the month for Monthly. Daily does not use it.
  switch (task.Freq) {
    case Frequency::Once: dtpDate->setDate(TBackupScheduledTask::DayToLocal(task.Day).date()); break;
    case Frequency::Weekly: cbDayOfWeek->setCurrentIndex(cbDayOfWeek->findData(int(task.Day))); break;
    case Frequency::Monthly: seDayOfMonth->setValue(int(task.Day)); break;
    case Frequency::Daily: break;
    // The flag is cleared before throwing, otherwise the dialog would go on ignoring edits.
    default: FSilentMode = false; throw std::logic_error("Assertion failure: a schedule that never runs");
  }
  cbFreq->setCurrentIndex(cbFreq->findData(int(task.Freq)));
  // If the task's account no longer exists, findData gives -1 and the box ends up with no
  // selection. EnDisableControls then keeps OK disabled until the user picks an account.
  cbFTPAccounts->setCurrentIndex(cbFTPAccounts->findData(task.FtpAccountId));
  cbFilePolicy->setCurrentIndex(cbFilePolicy->findData(int(task.FilePolicy)));
  edFtpPath->setText(task.FtpDir);
  // Needed here because the textChanged handler, which normally does this, is muted during
  // loading.
  RefreshAbsolutePath();
  dtpTime->setTime(QTime(task.Hour, task.Minute, 0));
  edDescription->setText(task.Description);
  FSilentMode = false;
  // Makes up for the muted handlers: the panels first, then the enabled states and the error
  // message.
  UpdateVisibility();
  EnDisableControls();
}

// Overwrites only the fields that the form edits and leaves the rest of the task as it was. It
// does no checks of its own, so it is meant for a form that OKClick has accepted.
void TdlgBackupScheduledTask::FromUI(TBackupScheduledTask& task) const {
  const auto freq = Frequency(cbFreq->currentData().toInt());
  switch (freq) {
    // Midnight is passed because the time of day is stored separately in Hour and Minute. For
    // Daily, Day keeps its former value.
    case Frequency::Once: task.Day = TBackupScheduledTask::LocalToDay(QDateTime(dtpDate->date(), QTime(0, 0))); break;
    case Frequency::Weekly: task.Day = cbDayOfWeek->currentData().toInt(); break;
    case Frequency::Monthly: task.Day = seDayOfMonth->value(); break;
    default: break;
  }
  task.Hour = dtpTime->time().hour();
  task.Minute = dtpTime->time().minute();
  task.Freq = freq;
  task.FtpAccountId = cbFTPAccounts->currentData().toInt();
  task.FilePolicy = NamePolicy(cbFilePolicy->currentData().toInt());
  task.Description = edDescription->text();
  // Reverses the join in ToUI. SkipEmptyParts turns an empty selection into an empty list rather
  // than a list with one empty name.
  task.BackupItems = BackupTree->GetSelectedItems(false).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // The edit may still hold a directory typed before the policy was switched, so it is stored only
  // for UserDefined and cleared otherwise.
  task.FtpDir = task.FilePolicy == NamePolicy::UserDefined ? edFtpPath->text() : QString();
}

// The time panel is not touched, since each frequency needs a time of day.
void TdlgBackupScheduledTask::UpdateVisibility() {
  const auto freq = Frequency(cbFreq->currentData().toInt());
  pnlSpecificDate->setVisible(freq == Frequency::Once);
  pnlDayOfWeek->setVisible(freq == Frequency::Weekly);
  pnlDayOfMonth->setVisible(freq == Frequency::Monthly);
}

// Returns an empty string before ToUI has run, when no account is selected, or when the selected
// id is no longer in the manager's list. Otherwise it joins the account's URL and the directory: a
// URL U and the directory \"daily\" give \"U/daily\" before CleanupFtpPath. With automatic naming,
// a literal placeholder stands where the directory would be.
QString TdlgBackupScheduledTask::GetAbsoluteFtpPath() const {
  if (!FBackupMgr || cbFTPAccounts->currentIndex() < 0) return QString();
  TFTPAccount* a = FBackupMgr->FTPAccounts()->FindById(cbFTPAccounts->currentData().toInt());
  if (!a) return QString();
  const bool user = NamePolicy(cbFilePolicy->currentData().toInt()) == NamePolicy::UserDefined;
  return CleanupFtpPath(a->GetUrl() + QLatin1Char('/') + (user ? edFtpPath->text() : QStringLiteral("[%Time Stamp%]")));
}

void TdlgBackupScheduledTask::RefreshAbsolutePath() {
  const QString p = GetAbsoluteFtpPath();
  edFtpAbsPath->setText(p.isEmpty() ? QStringLiteral("<please select FTP account>") : p);
}

// Proposes a directory when the user-defined policy is active and the field is empty, so a text
// already entered is kept. The number is padded to three digits: for the address \"box1\" the
// proposal is \"VELMBKP-box1_Sched_001\". The setText call fires textChanged, which refreshes the
// path and the checks again, so the \"Please specify\" message shown a moment earlier goes away.
void TdlgBackupScheduledTask::AccountOrPolicyChanged() {
  if (FSilentMode) return;
  RefreshAbsolutePath();
  EnDisableControls();
  if (NamePolicy(cbFilePolicy->currentData().toInt()) == NamePolicy::UserDefined && edFtpPath->text().isEmpty())
    edFtpPath->setText(QStringLiteral("VELMBKP-%1_Sched_%2").arg(VelmAddress).arg(1, 3, 10, QLatin1Char('0')));
}

// Relies on the enabled state of edFtpPath to know whether a directory is required, so
// EnDisableControls has to update that state before calling it.
QString TdlgBackupScheduledTask::Check() const {
  if (Frequency(cbFreq->currentData().toInt()) == Frequency::Once) {
    const QDateTime now = SystemNow ? SystemNow() : QDateTime();
    // Only a moment strictly before now fails; one equal to now passes. An empty SystemNow or an
    // invalid time skips the test.
    if (now.isValid() && QDateTime(dtpDate->date(), dtpTime->time()) < now)
      return QStringLiteral("The date you selected is from the past");
  }
  if (edFtpPath->isEnabled()) {
    // Trimming serves only to catch a blank entry. The test below gets the raw text, because that
    // is what FromUI stores.
    const QString d = edFtpPath->text().trimmed();
    if (d.isEmpty() || d == QLatin1String("/")) return QStringLiteral("Please specify backup directory");
    const QString bad = UnsendableTextError(QStringLiteral("Backup directory"), edFtpPath->text());
    if (!bad.isEmpty()) return bad;
  }
  return UnsendableTextError(QStringLiteral("Description"), edDescription->text());
}

// Works from the account down: no account disables the policy box, and the directory needs both an
// enabled policy box and the UserDefined policy.
void TdlgBackupScheduledTask::EnDisableControls() {
  const bool account = cbFTPAccounts->currentIndex() >= 0;
  lblFilePolicy->setEnabled(account);
  cbFilePolicy->setEnabled(account);
  lblFtpAbsPath->setEnabled(account);
  const bool dir = cbFilePolicy->isEnabled() && NamePolicy(cbFilePolicy->currentData().toInt()) == NamePolicy::UserDefined;
  lblFtpPath->setEnabled(dir);
  edFtpPath->setEnabled(dir);
  imgFtpDirHint->setEnabled(dir);
  // Has to come after the directory field is enabled or disabled, because Check reads that state.
  const QString msg = Check();
  stErrorMessage->setText(msg);
  pnlError->setVisible(!msg.isEmpty());
  const auto freq = Frequency(cbFreq->currentData().toInt());
  // Missing choices, such as no account or no items, disable OK without a message, while a failed
  // Check also shows its text. The index is tested as well because an empty selection reads as 0
  // through toInt.
  btnOK->setEnabled(account && cbFreq->currentIndex() >= 0 &&
                    (freq != Frequency::Weekly || cbDayOfWeek->currentIndex() >= 0) &&
                    !BackupTree->GetSelectedItems(false).isEmpty() && msg.isEmpty());
}

// Checks again because time moves on: a Once date that was still ahead at the last edit may have
// passed by the time of the click.
void TdlgBackupScheduledTask::OKClick() {
  const QString msg = Check();
  if (!msg.isEmpty()) {
    ShowErrorDlg(msg);
    return;
  }
  accept();
}

namespace {
const char* const kFtpDirHint =
    "Ensure the backup directory is only used to store scheduled backups for this Velm. The items saved by this "
    "schedule will be combined with existing items in the  backup directory. The most recent backup of each item "
    "will be retained.";
}  // namespace

// FHintWindow is kept after its first use, so a non-null pointer does not mean that a hint is on
// screen; Displaying decides that.
TFlexibleHintWindow* TdlgBackupScheduledTask::HintWindow() const {
  return FHintWindow && FHintWindow->Displaying() ? FHintWindow : nullptr;
}

// Only observes the label: the event still goes to the base class, whose result is returned.
bool TdlgBackupScheduledTask::eventFilter(QObject* watched, QEvent* e) {
  if (watched == imgFtpDirHint) {
    if (e->type() == QEvent::Enter && imgFtpDirHint->isEnabled()) ShowDirHint();
    if (e->type() == QEvent::Leave && HintWindow()) FHintWindow->CancelHint();
  }
  return TVelmDialog::eventFilter(watched, e);
}

void TdlgBackupScheduledTask::ShowDirHint() {
  const QString text = QString::fromLatin1(kFtpDirHint);
  // Leaves a hint that already shows this text alone instead of activating it again.
  if (HintWindow() && FHintWindow->Hint == text) return;
  if (!FHintWindow) {
    FHintWindow = TStdHintWindow::CreatePersistent(this);
    // With manual hiding, it is the Leave branch in eventFilter that closes the hint.
    FHintWindow->HintHideMode = THintHideMode::hhmManual;
  }
  // Just below the image; ActivateHint takes 4 pixels off the bottom of the rectangle it is given.
  const QPoint at = imgFtpDirHint->mapToGlobal(QPoint(0, imgFtpDirHint->height()));
  // The height of 84 less the 4 pixels taken off leaves 80.
  FHintWindow->ActivateHint(QRect(at, QSize(300, 80 + 4)), text);
}
