/*
 * Shows and changes the system's clock and NTP server list, either in a window of its own or as a
 * page of a wizard. The frame takes one reading of the system time and derives the running clocks
 * from the PC time that has passed since; an edited time is kept together with the moment it was
 * entered. Edits stay in the frame, which reports them through OnModified, until the window stores
 * them. On its own the window stores in SaveData and asks about the restart first; as a wizard
 * page it stores in AfterSave and leaves the restart to the wizard.
 */
#include "SystemClock.h"
#include "MinorClasses.h"

#include "common/VelmAdminStr.h"
#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/TextRules.h"
#include "utc/UTCWrapper.h"

#include "IPC_SC_Time.h"
// The macro renames SC_IsConsolePort while the library's header is read, which keeps its
// declaration apart from any other of that name in this file. It is undone directly afterwards so
// that later code sees the plain name.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int kRightSystemClock = 21;  // artSystemClock

QPushButton* ClockButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QString ClockText(const QDateTime& t) { return QLocale().toString(t, QLocale::ShortFormat); }

// The hourglass for a save.
struct ClockWaitCursor {
  ClockWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~ClockWaitCursor() { QApplication::restoreOverrideCursor(); }
  // Qt stacks override cursors, so each set needs exactly one restore; a copy of this object would
  // restore a second time.
  ClockWaitCursor(const ClockWaitCursor&) = delete;
  ClockWaitCursor& operator=(const ClockWaitCursor&) = delete;
};

}  // namespace

// ---- the frame ----------------------------------------------------------------------------------------

TFrameSystemTime::TFrameSystemTime(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameSystemTime"));
  auto* v = new QVBoxLayout(this);
  auto* sys = new QGroupBox(QStringLiteral("System Time"), this);
  auto* sg = new QGridLayout(sys);
  lblVelmLocal = new QLabel(sys);
  lblVelmUTC = new QLabel(sys);
  lblVelmTimeZone = new QLabel(sys);
  dtLocalDate = new QDateEdit(sys);
  dtLocalDate->setObjectName(QStringLiteral("dtLocalDate"));
  dtLocalTime = new QTimeEdit(sys);
  dtLocalTime->setObjectName(QStringLiteral("dtLocalTime"));
  dtUTCDate = new QDateEdit(sys);
  dtUTCDate->setObjectName(QStringLiteral("dtUTCDate"));
  dtUTCTime = new QTimeEdit(sys);
  dtUTCTime->setObjectName(QStringLiteral("dtUTCTime"));
  // The edits start hidden. EnterLocalEdit and EnterUTCEdit swap them in for the matching label,
  // and InitSystemTimeFrame swaps them out again.
  for (QWidget* w : {static_cast<QWidget*>(dtLocalDate), static_cast<QWidget*>(dtLocalTime), static_cast<QWidget*>(dtUTCDate),
                     static_cast<QWidget*>(dtUTCTime)})
    w->hide();
  dtLocalTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  dtUTCTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  btSetLocalSystemTime = ClockButton(sys, "btSetLocalSystemTime", QStringLiteral("Cha&nge"));
  btSetUTCSystemTime = ClockButton(sys, "btSetUTCSystemTime", QStringLiteral("Chang&e"));
  btSyncWithPC = ClockButton(sys, "btSyncWithPC", QStringLiteral("Sync &with PC time"));
  sg->addWidget(new QLabel(QStringLiteral("Local time:"), sys), 0, 0);
  sg->addWidget(lblVelmLocal, 0, 1);
  sg->addWidget(dtLocalDate, 0, 2);
  sg->addWidget(dtLocalTime, 0, 3);
  sg->addWidget(btSetLocalSystemTime, 0, 4);
  sg->addWidget(new QLabel(QStringLiteral("GMT:"), sys), 1, 0);
  sg->addWidget(lblVelmUTC, 1, 1);
  sg->addWidget(dtUTCDate, 1, 2);
  sg->addWidget(dtUTCTime, 1, 3);
  sg->addWidget(btSetUTCSystemTime, 1, 4);
  sg->addWidget(new QLabel(QStringLiteral("Timezone:"), sys), 2, 0);
  sg->addWidget(lblVelmTimeZone, 2, 1, 1, 3);
  sg->addWidget(btSyncWithPC, 2, 4);
  sg->setColumnStretch(1, 1);
  v->addWidget(sys);
  auto* pc = new QGroupBox(QStringLiteral("Local PC Time"), this);
  auto* pg = new QGridLayout(pc);
  lblPCLocal = new QLabel(pc);
  lblPCUTC = new QLabel(pc);
  lblPCTimeZone = new QLabel(pc);
  pg->addWidget(new QLabel(QStringLiteral("Local time:"), pc), 0, 0);
  pg->addWidget(lblPCLocal, 0, 1);
  pg->addWidget(new QLabel(QStringLiteral("GMT:"), pc), 1, 0);
  pg->addWidget(lblPCUTC, 1, 1);
  pg->addWidget(new QLabel(QStringLiteral("Timezone:"), pc), 2, 0);
  pg->addWidget(lblPCTimeZone, 2, 1);
  pg->setColumnStretch(1, 1);
  v->addWidget(pc);
  auto* ntp = new QGroupBox(QStringLiteral("NTP Servers"), this);
  auto* nl = new QHBoxLayout(ntp);
  lbNTPServers = new QListWidget(ntp);
  lbNTPServers->setObjectName(QStringLiteral("lbNTPServers"));
  nl->addWidget(lbNTPServers, 1);
  auto* nb = new QVBoxLayout;
  btAdd = ClockButton(ntp, "btAdd", QStringLiteral("A&dd"));
  btModify = ClockButton(ntp, "btModify", QStringLiteral("&Modify"));
  btDelete = ClockButton(ntp, "btDelete", QStringLiteral("Dele&te"));
  for (QPushButton* b : {btAdd, btModify, btDelete}) nb->addWidget(b);
  nb->addStretch(1);
  nl->addLayout(nb);
  v->addWidget(ntp, 1);
  tmTick = new QTimer(this);
  tmTick->setInterval(1000);
  connect(tmTick, &QTimer::timeout, this, &TFrameSystemTime::Tick);
  connect(btSetLocalSystemTime, &QPushButton::clicked, this, &TFrameSystemTime::EnterLocalEdit);
  connect(btSetUTCSystemTime, &QPushButton::clicked, this, &TFrameSystemTime::EnterUTCEdit);
  connect(btAdd, &QPushButton::clicked, this, &TFrameSystemTime::AddServer);
  connect(btModify, &QPushButton::clicked, this, &TFrameSystemTime::ModifyServer);
  connect(btDelete, &QPushButton::clicked, this, &TFrameSystemTime::DeleteServer);
  connect(lbNTPServers, &QListWidget::itemDoubleClicked, this, &TFrameSystemTime::ModifyServer);
  connect(lbNTPServers, &QListWidget::currentRowChanged, this, &TFrameSystemTime::SetNTPButtons);
  for (QDateTimeEdit* e : {static_cast<QDateTimeEdit*>(dtLocalDate), static_cast<QDateTimeEdit*>(dtLocalTime)})
    connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
      // Setting an edit from code emits the same signal as typing. FFilling tells the two apart;
      // without it the first Tick would count as a user's edit and freeze the shown time.
      if (!FFilling) dtLocalTimeChange();
    });
  for (QDateTimeEdit* e : {static_cast<QDateTimeEdit*>(dtUTCDate), static_cast<QDateTimeEdit*>(dtUTCTime)})
    connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
      if (!FFilling) dtUTCTimeChange();
    });
}

void TFrameSystemTime::SetVelmnode_id(int id) {
  // An unchanged node returns early, so setting it again neither reads the system nor drops
  // pending edits.
  if (id == FNode) return;
  FNode = id;
  InitSystemTimeFrame();
}

// Drops every pending edit and goes back to plain display, then reads the time and the NTP list
// anew. It asks nothing; DiscardChangesDummy puts the question before calling it.
void TFrameSystemTime::InitSystemTimeFrame() {
  FZoneChanged = false;
  FNewZone.clear();
  FLocalChanged = FUTCChanged = false;
  FLocalEdit = FUTCEdit = false;
  FSyncToPC = false;
  for (QWidget* w : {static_cast<QWidget*>(dtLocalDate), static_cast<QWidget*>(dtLocalTime), static_cast<QWidget*>(dtUTCDate),
                     static_cast<QWidget*>(dtUTCTime)}) {
    w->hide();
    // btSyncWithPCClick disables the GMT edits on a wizard page, so they have to be enabled again
    // here for the next edit by hand.
    w->setEnabled(true);
  }
  lblVelmLocal->show();
  lblVelmUTC->show();
  FReadOK = GetVelmTime();
  // A failed reading keeps the list shown.
  if (FReadOK) {
    const QString list = GetNTPServerComaList(FNode);
    FServers.Items = qtvcl::TextRules::FromCommaText(list);
  }
  FillNTPList();
  // Guarded because SetNTPServerModified calls OnModified even when it clears the flag.
  if (FNTPChanged) SetNTPServerModified(false);
  SetTimeButtons();
  if (FReadOK) tmTick->start();
  else tmTick->stop();
  SetNTPButtons();
}

// Takes a new reading and makes it the base for Tick and for the offset sent by SetSystemClock. On
// failure it returns false before touching anything, so the previous reading stays in place. On
// success the edits are refilled with the system's time and count as unchanged, which replaces a
// time typed but not yet stored.
bool TFrameSystemTime::GetVelmTime() {
  QDateTime when, local, utc;
  qint64 roundTrip = 0;
  if (!Velm_GetTime(when, roundTrip, local, FNode, utc)) return false;
  FReading = {local, utc, when, roundTrip};
  const QTimeZone pc = QTimeZone::systemTimeZone();
  lblPCTimeZone->setText(pc.displayName(QDateTime::currentDateTime(), QTimeZone::LongName));
  try {
    FVelmZone = Velm_GetTimeZone(FNode);
  } catch (const EVelmDllException&) {
    // A zone that cannot be read does not spoil the reading of the time; an empty zone is shown as
    // "Unknown".
    FVelmZone.clear();
  }
  ShowVelmZone();
  FCorrectedLocal = local;
  FCorrectedUTC = utc;
  // The corrected times and this moment belong together: Tick and ClockOffsetMs get both, so a
  // corrected time without its moment would be off by the time passed since.
  FWhenCorrected = Now();
  FLocalChanged = FUTCChanged = false;
  FFilling = true;
  dtLocalDate->setDate(local.date());
  dtLocalTime->setTime(local.time());
  dtUTCDate->setDate(utc.date());
  dtUTCTime->setTime(utc.time());
  FFilling = false;
  Tick();
  return true;
}

void TFrameSystemTime::ShowVelmZone() {
  const QString zone = TimeZone();
  lblVelmTimeZone->setText(zone.isEmpty() ? QStringLiteral("Unknown") : zone);
}

// Keeps a chosen zone as pending until SendTimeZone; blank input is ignored. With zone A on the
// system and B pending, choosing A again gives changed = false, which clears the pending zone
// rather than storing A as a change. OnModified is called just for a zone that differs from the
// system's.
void TFrameSystemTime::SetTimeZone(const QString& zone) {
  const QString z = zone.trimmed();
  if (z.isEmpty()) return;
  const bool changed = z != FVelmZone;
  if (changed == FZoneChanged && z == TimeZone()) return;
  FZoneChanged = changed;
  FNewZone = changed ? z : QString();
  ShowVelmZone();
  if (FZoneChanged && OnModified) OnModified();
}

// Sends the pending zone and reads it back: the change counts as done only if the system now
// reports that very name. Otherwise the zone stays pending and the result is false. With nothing
// pending it returns true without a call, and exceptions from the calls pass to the caller.
bool TFrameSystemTime::SendTimeZone() {
  if (!FZoneChanged) return true;
  Velm_SetTimeZone(FNewZone, FNode);
  FVelmZone = Velm_GetTimeZone(FNode);
  FZoneChanged = FVelmZone != FNewZone;
  if (!FZoneChanged) FNewZone.clear();
  ShowVelmZone();
  return !FZoneChanged;
}

void TFrameSystemTime::Tick() {
  const QDateTime now = Now();
  if (FReadOK) {
    // Each tick starts from the reading instead of adding a second to the last text, so late or
    // missed timer events cause no drift. If the system said 12:00:00 when the PC showed 11:58:00,
    // a tick at 11:58:05 gives 5000 ms and shows 12:00:05.
    const qint64 since = FReading.WhenVelmTimeRequested.msecsTo(now);
    lblVelmUTC->setText(ClockText(FReading.VelmUTCTime.addMSecs(since)));
    lblVelmLocal->setText(ClockText(FReading.VelmTime.addMSecs(since)));
    FFilling = true;
    // An edit the user has changed is left alone, since refilling it would overwrite the typing
    // each second. The GMT and local pairs are judged separately, so the untouched one keeps
    // running.
    if (!FUTCChanged) {
      const QDateTime t = FCorrectedUTC.addMSecs(FWhenCorrected.msecsTo(now));
      dtUTCDate->setDate(t.date());
      dtUTCTime->setTime(t.time());
    }
    if (!FLocalChanged) {
      const QDateTime t = FCorrectedLocal.addMSecs(FWhenCorrected.msecsTo(now));
      dtLocalDate->setDate(t.date());
      dtLocalTime->setTime(t.time());
    }
    FFilling = false;
  }
  lblPCLocal->setText(ClockText(now));
  lblPCUTC->setText(ClockText(now.toUTC()));
}

void TFrameSystemTime::dtLocalTimeChange() {
  // The date and time edits are joined into one value; the zone is carried over from the previous
  // value, because the two parts alone would be taken as PC local time.
  FCorrectedLocal = QDateTime(dtLocalDate->date(), dtLocalTime->time(), FCorrectedLocal.timeZone());
  FLocalChanged = true;
  FWhenCorrected = Now();
}

// Reads the edits once more, so that an edit still ticking, or one opened but never changed, is
// stored as shown. The GMT edit is asked first. tocLocal is also the answer when neither edit is
// open, so callers must test the edit modes before acting on it.
TTypeOfTimeCorrection TFrameSystemTime::TakeEditedTime() {
  if (IsUTCTimeInEditMode()) {
    dtUTCTimeChange();
    return tocUTC;
  }
  dtLocalTimeChange();
  return tocLocal;
}

void TFrameSystemTime::dtUTCTimeChange() {
  FCorrectedUTC = QDateTime(dtUTCDate->date(), dtUTCTime->time(), FCorrectedUTC.timeZone());
  FUTCChanged = true;
  FWhenCorrected = Now();
}

// Opens the local time for editing. The time buttons are locked so that the GMT edit or the PC
// sync cannot be started as well. Outside a wizard the NTP buttons are locked too, because
// SaveData stores either a time set by hand or the server list, whereas StoreWizardPage stores
// both.
void TFrameSystemTime::EnterLocalEdit() {
  FLocalEdit = true;
  lblVelmLocal->hide();
  dtLocalDate->show();
  dtLocalTime->show();
  SetTimeButtonsEnabled(false);
  if (!FWizardMode)
    for (QPushButton* b : {btAdd, btModify, btDelete}) b->setEnabled(false);
  if (OnModified) OnModified();
}

void TFrameSystemTime::EnterUTCEdit() {
  FUTCEdit = true;
  FSyncToPC = false;
  lblVelmUTC->hide();
  dtUTCDate->show();
  dtUTCTime->show();
  SetTimeButtonsEnabled(false);
  if (!FWizardMode)
    for (QPushButton* b : {btAdd, btModify, btDelete}) b->setEnabled(false);
  if (OnModified) OnModified();
}

void TFrameSystemTime::SetTimeButtonsEnabled(bool on) {
  for (QPushButton* b : {btSetLocalSystemTime, btSetUTCSystemTime, btSyncWithPC}) b->setEnabled(on);
}

// Resets just the flags, and Tick then fills the edits again. Bringing the labels back and hiding
// the edits is left to InitSystemTimeFrame.
void TFrameSystemTime::LeaveEditModes() {
  if (FLocalEdit) FLocalChanged = false;
  if (FUTCEdit) FUTCChanged = false;
  FLocalEdit = FUTCEdit = false;
}

// The wizard always offers the time buttons; the window only while no NTP server sets the clock
// and the system is not a simulator.
void TFrameSystemTime::SetTimeButtons() { SetTimeButtonsEnabled(FWizardMode || (FServers.Items.isEmpty() && !Is_Simulator())); }

void TFrameSystemTime::SetNTPButtons() {
  // The current row is -1 when no server is selected, and then there is nothing to modify or
  // delete.
  const bool selected = lbNTPServers->currentRow() >= 0;
  const bool sim = Is_Simulator();
  const bool editing = FLocalEdit || (FUTCEdit && !FWizardMode);
  btModify->setEnabled(selected && !sim && !editing);
  btDelete->setEnabled(selected && !sim && !editing);
  btAdd->setEnabled(!sim);
}

// Rebuilding the list loses the selected row, so a caller that wants one selected sets it
// afterwards.
void TFrameSystemTime::FillNTPList() {
  lbNTPServers->clear();
  lbNTPServers->addItems(FServers.Items);
}

void TFrameSystemTime::SetNTPServerModified(bool changed) {
  FNTPChanged = changed;
  // Called for false as well as true. The window's handler would take a clearing call for a new
  // change, which is why Reload sets FSilent around it.
  if (OnModified) OnModified();
}

void TFrameSystemTime::AddServer() {
  if (Is_Simulator()) return;
  TfrmSNTPAddress d(this);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) {
    // Add returns the reason for a refusal, or an empty text when it took the address.
    const QString refused = FServers.Add(d.edAddress->text());
    if (!refused.isEmpty()) ShowErrorDlg(refused);
    FillNTPList();
    SetNTPServerModified(true);
  }
  lbNTPServers->setFocus();
  SetNTPButtons();
}

void TFrameSystemTime::ModifyServer() {
  if (Is_Simulator()) return;
  // With no row selected the first server is taken; an empty list has nothing to edit.
  if (lbNTPServers->currentRow() < 0) {
    if (lbNTPServers->count() == 0) return;
    lbNTPServers->setCurrentRow(0);
  }
  const int row = lbNTPServers->currentRow();
  TfrmSNTPAddress d(this);
  d.edAddress->setText(FServers.Items.value(row));
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) {
    const QString refused = FServers.Modify(row, d.edAddress->text());
    if (!refused.isEmpty()) ShowErrorDlg(refused);
    FillNTPList();
    // FillNTPList has dropped the selection, so the row remembered before the dialog is selected
    // again.
    lbNTPServers->setCurrentRow(row);
    SetNTPServerModified(true);
  }
  lbNTPServers->setFocus();
  SetNTPButtons();
}

void TFrameSystemTime::DeleteServer() {
  const int row = lbNTPServers->currentRow();
  if (row < 0) return;
  FServers.Delete(row);
  FillNTPList();
  // Selecting the first remaining server lets Delete be pressed again at once; after the last one
  // the list stays without a row.
  if (lbNTPServers->count() > 0) lbNTPServers->setCurrentRow(0);
  SetNTPServerModified(true);
  lbNTPServers->setFocus();
  SetNTPButtons();
}

void TFrameSystemTime::DiscardChangesDummy() {
  // The question comes up for NTP edits alone, and answering no leaves everything as it is. Reload
  // clears the NTP flag beforehand, so no question appears on that path.
  if (FNTPChanged && !DiscardConfirmed()) return;
  InitSystemTimeFrame();
  // Runs the timer even after a failed reading, for which InitSystemTimeFrame stopped it: Tick
  // then still refreshes the PC's own clock.
  tmTick->start();
}

namespace {

bool EarlierEntriesMayGo(qint64 offsetMs) {
  // A negative offset sets the clock back, for example -60000 for one minute, and only then is the
  // user asked. Zero or a forward step passes without a dialog.
  return offsetMs >= 0 ||
         ShowQuestionDlg(QStringLiteral("There are database entries that are dated earlier than the time you wish to set for the "
                                        "system time.\r\nChoose Yes to erase those database entries or no to return to the System "
                                        "Clock window")) == mrYes;
}

}  // namespace

// Sends the edited time to the system as an offset. The result is true only when the system wants
// a restart and it has been started, which tells SaveData to close the window. A declined
// question, a failure, wizard mode and any other result all give false.
bool TFrameSystemTime::SetSystemClock(TTypeOfTimeCorrection kind, int node) {
  const QDateTime now = Now();
  // Computed from a single value of now, together with the moment of the edit, before the question
  // is shown; the time the user takes to answer is therefore not part of this calculation.
  const qint64 offset = ClockOffsetMs(kind, FReading, FCorrectedLocal, FCorrectedUTC, FWhenCorrected, now);
  // A wizard page asked when the PC's time was taken.
  if (!FWizardMode && !EarlierEntriesMayGo(offset)) return false;
  tmTick->stop();
  IPC_SC::t_set_system_time t{};
  t.node_id = node;
  SplitClockOffset(offset, t.offset.seconds, t.offset.milliseconds);
  // Both tocUTC and tocPCSync count as a GMT offset here; just a time edited as local sets the
  // flag.
  t.is_local_time_offset = kind == tocLocal;
  std::int32_t result = IPC_SC::TS_FAILED;
  try {
    result = SYS_Set_system_time(&t);
  } catch (const EVelmDllException&) {
    // An exception is turned into the failure code, so it takes the same path as a refusal by the
    // system: message, fresh values, false.
    result = IPC_SC::TS_FAILED;
  }
  // A refusal is reported in wizard mode too: the wizard's restart follows.
  if (result == IPC_SC::TS_FAILED) {
    ShowErrorDlg(QStringLiteral("Could not set system time!"));
    DiscardChangesDummy();
    return false;
  }
  if (FWizardMode) return false;
  if (result == IPC_SC::TS_NEED_REBOOT) {
    ImediateRestartIgnoreEverything(-1);
    return true;
  }
  return false;
}

// Sends the whole list, not the single changes. A list that ToRecord refuses is reported and
// nothing is sent. Exceptions are not caught here; SaveData and StoreWizardPage handle them in
// their own ways.
bool TFrameSystemTime::SetNTPServers() {
  IPC_SC::t_ntp_server_list list{};
  std::vector<IPC_SC::t_ntp_server> buffer;
  QString error;
  if (!FServers.ToRecord(buffer, list, error)) {
    ShowErrorDlg(error);
    return false;
  }
  if (SYS_Set_ntp_server_list(&list, FNode) == IPC_SC::TS_FAILED) {
    ShowErrorDlg(QStringLiteral("Could not set NTP servers list!"));
    return false;
  }
  if (FNTPChanged) SetNTPServerModified(false);
  if (!FWizardMode) ImediateRestartIgnoreEverything(-1);
  return true;
}

// Takes the PC's GMT as the corrected time. In the window it is sent at once; on a wizard page it
// becomes an open GMT edit that is stored at the finish. The restart question belongs to the
// window, which asks it before calling this.
void TFrameSystemTime::btSyncWithPCClick() {
  const QDateTime pcUTC = Now().toUTC();
  FFilling = true;
  dtUTCDate->setDate(pcUTC.date());
  dtUTCTime->setTime(pcUTC.time());
  FFilling = false;
  FCorrectedUTC = QDateTime(pcUTC.date(), pcUTC.time(), FCorrectedUTC.timeZone());
  FWhenCorrected = Now();
  FSyncToPC = true;
  if (!FWizardMode) {
    FUTCChanged = true;
    SetSystemClock(tocPCSync, FNode);
    return;
  }
  // A wizard page sets the PC's time with the wizard's finish: a GMT edit that keeps ticking.
  if (!EarlierEntriesMayGo(ClockOffsetMs(tocUTC, FReading, FCorrectedLocal, FCorrectedUTC, FWhenCorrected, FWhenCorrected)))
    return;
  // The question about earlier entries is settled before this point because SetSystemClock does
  // not ask it in wizard mode. FUTCChanged stays false here, so Tick keeps the edit running until
  // TakeEditedTime reads it.
  EnterUTCEdit();
  // EnterUTCEdit has just cleared the flag, so it must be set again after that call.
  FSyncToPC = true;
  // The shown time follows the clock, so typing is blocked; a keystroke would set FUTCChanged and
  // stop it.
  dtUTCDate->setEnabled(false);
  dtUTCTime->setEnabled(false);
}

// ---- the window ---------------------------------------------------------------------------------------

TfrmSystemClock::TfrmSystemClock(QWidget* owner) : TBaseWizardForm(owner) {
  setObjectName(QStringLiteral("frmSystemClock"));
  setWindowFlag(Qt::Window);
  FrameSystemTime = new TFrameSystemTime(this);
  // The cast relies on the base class having built a QVBoxLayout whose first item is the spacer.
  // takeAt hands that item over to the caller, hence the delete.
  auto* page = static_cast<QVBoxLayout*>(layout());
  delete page->takeAt(0);  // the base's spacer gives way to the frame
  page->insertWidget(0, FrameSystemTime, 1);
  FrameSystemTime->OnModified = [this] {
    if (!FSilent && !FModified) SetModified(true);
  };
  // The base's handler is removed first, as one click would otherwise run both; CloseCancelClick
  // calls bCloseCancelClick itself.
  disconnect(bCloseCancel, &QPushButton::clicked, nullptr, nullptr);
  connect(bCloseCancel, &QPushButton::clicked, this, &TfrmSystemClock::CloseCancelClick);
  // The sync action asks for the restart first (not as a wizard page: the wizard restarts).
  disconnect(FrameSystemTime->btSyncWithPC, nullptr, nullptr, nullptr);
  connect(FrameSystemTime->btSyncWithPC, &QPushButton::clicked, this, [this] {
    if (WizardMode() ||
        VelmGrid::IsRebootConfirmed(QStringLiteral("system time"), RestartTargetName(), [this] { FrameSystemTime->DiscardChangesDummy(); }))
      FrameSystemTime->btSyncWithPCClick();
  });
  setAttribute(Qt::WA_DeleteOnClose);
  resize(560, 460);
  ReadFormPlacement(this, false);
  Reload();
  ApplyPermissions();
  // Comes last because the messages handled in event() use the frame and the permission state set
  // up above.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmSystemClock::~TfrmSystemClock() {
  if (FKeepPlacement) SaveFormPlacement(this);
}

void TfrmSystemClock::CloseCancelClick() {
  // On a simulator nothing can be kept: the modified state goes first.
  if (FSimulator && FModified) {
    FSilent = true;
    SetModified(false);
    FSilent = false;
  }
  bCloseCancelClick();
}

bool TfrmSystemClock::GetReadOnly() { return !HasEditRight(kRightSystemClock); }

bool TfrmSystemClock::CanApply() { return FModified && !FReadOnly && !FSimulator; }

bool TfrmSystemClock::CheckData(bool quiet) {
  (void)quiet;
  return true;
}

// Also runs after a relogin, when the rights may differ. On a simulator the frame is not disabled,
// but CanApply refuses, so nothing can be stored from there.
void TfrmSystemClock::ApplyPermissions() {
  FSimulator = Is_Simulator();
  FReadOnly = GetReadOnly();
  if (FSimulator) {
    SetCaption(QStringLiteral("System Clock (Simulator Mode, Read Only!)"));
  } else {
    FrameSystemTime->setEnabled(!FReadOnly);
    SetCaption(GetFormCaption(QStringLiteral("System Clock"), !FReadOnly));
  }
  EnDisableEditControls();
}

// Reloads only when the frame's mode differs from the window's; a repeated call in the same mode
// must not throw away edits. The null test covers a call made before the frame exists.
void TfrmSystemClock::AdjustControls() {
  TBaseWizardForm::AdjustControls();
  // The frame follows the window into or out of a wizard and loads again for it.
  if (!FrameSystemTime || FrameSystemTime->WizardMode() == WizardMode()) return;
  FrameSystemTime->SetWizardMode(WizardMode());
  Reload();
}

void TfrmSystemClock::Reload() {
  // Clearing the NTP flag calls OnModified, which would find FModified already false and set it
  // again. FSilent holds that off until the frame has loaded.
  FSilent = true;
  SetModified(false);
  // Must follow SetModified(false): with the NTP flag still set, DiscardChangesDummy would ask
  // whether to discard.
  FrameSystemTime->DiscardChangesDummy();
  FSilent = false;
  EnDisableEditControls();
}

// Marking the window unmodified also leaves the edit modes and drops the NTP flag, but it does not
// bring back the system's values. Reload does that.
void TfrmSystemClock::SetModified(bool modified) {
  FModified = modified;
  if (!modified) {
    FrameSystemTime->LeaveEditModes();
    if (FrameSystemTime->IsNTPServersChanged()) FrameSystemTime->SetNTPServerModified(false);
  }
  EnDisableEditControls();
}

void TfrmSystemClock::ApplyChanges() {
  if (!CanApply() || !CheckData(false)) return;
  // The save queues nothing: a transaction left open would hold this session's later changes.
  TransactionDescription none;
  std::memset(static_cast<void*>(&none), 0, sizeof none);
  SaveData(none);
}

void TfrmSystemClock::SaveData(const TransactionDescription& transaction) {
  (void)transaction;
  // A wizard page is stored after the wizard's commit (AfterSave), so that a page that cannot be
  // stored leaves the system's clock and NTP list as they were too.
  if (WizardMode()) return;
  ClockWaitCursor cursor;
  TFrameSystemTime* f = FrameSystemTime;
  // Taken before the edit modes are tested, since the offset is built from the corrected time this
  // call refreshes.
  const TTypeOfTimeCorrection kind = f->TakeEditedTime();
  if (f->IsLocalTimeInEditMode() || f->IsUTCTimeInEditMode()) {
    FSilent = true;
    f->SetNTPServerModified(false);  // a time set by hand drops pending NTP edits
    FSilent = false;
    if (VelmGrid::IsRebootConfirmed(QStringLiteral("system time"), RestartTargetName(), [this] { Reload(); }) && f->SetSystemClock(kind, -1)) {
      // Cleared before close(), because closeEvent would otherwise ask whether to discard what has
      // just been stored.
      SetModified(false);
      close();
    }
    return;
  }
  if (f->IsNTPServersChanged()) {
    try {
      if (VelmGrid::IsRebootConfirmed(QStringLiteral("NTP servers"), RestartTargetName(), [this] { Reload(); }) && f->SetNTPServers()) {
        SetModified(false);
        close();
      }
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
      // The edited list is given up after a failed save, and the window shows what the system
      // reports.
      Reload();
    }
    return;
  }
  Reload();
}

void TfrmSystemClock::AfterSave() {
  // Runs before the base's own work, and for a page the user changed; an untouched page sends
  // nothing.
  if (WizardMode() && FModified) StoreWizardPage();
  TBaseWizardForm::AfterSave();
}

// The wizard's finish: the time set by hand, then the NTP list, neither followed by a restart of
// its own; then the page shows the system's values again.
void TfrmSystemClock::StoreWizardPage() {
  ClockWaitCursor cursor;
  TFrameSystemTime* f = FrameSystemTime;
  const TTypeOfTimeCorrection kind = f->TakeEditedTime();
  // The result is not needed, as SetSystemClock returns false throughout in wizard mode. The NTP
  // list is sent next even if the clock was refused, provided its changes are still pending.
  if (f->IsLocalTimeInEditMode() || f->IsUTCTimeInEditMode()) f->SetSystemClock(kind, -1);
  if (f->IsNTPServersChanged()) {
    try {
      f->SetNTPServers();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    } catch (const std::exception&) {
      ShowErrorDlg(QStringLiteral("Error occured on saving NTP servers list!"));
    }
  }
  Reload();
}

void TfrmSystemClock::closeEvent(QCloseEvent* e) {
  if (WizardMode()) {
    TBaseWizardForm::closeEvent(e);
    return;
  }
  if (FModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}

bool TfrmSystemClock::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
    // A new connection calls for a full reset including the server list, while the time messages
    // below just need a new reading, which also covers the zone.
    case VELM_ADMIN_DISPATH_RECONNECT: FrameSystemTime->InitSystemTimeFrame(); break;
    case VELM_SYSTEM_TIME_CHANGE:
    case VELM_LOCATIONS_CHANGED: FrameSystemTime->GetVelmTime(); break;
    case VELM_ADMIN_LOGOUT:
      SetModified(false);
      close();
      break;
    case VELM_ADMIN_RELOGIN: ApplyPermissions(); break;
    default: break;
  }
  // Every bus message ends here, including those without a case; the base class gets other events
  // only.
  return true;
}

TfrmSystemClockModal::TfrmSystemClockModal(QWidget* owner) : TfrmSystemClock(owner) {
  // The placement is not saved for this form, which is centred by showEvent instead.
  FKeepPlacement = false;
  // The wizard owns its pages.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
}

void TfrmSystemClockModal::showEvent(QShowEvent* e) {
  // Centres on the first show only, so a page shown again stays where the user has moved it.
  if (!FCentred) {
    FCentred = true;
    CenterOnMainWindow(this);
  }
  TfrmSystemClock::showEvent(e);
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------------

namespace {

class TUTCSystemClockWrapper : public TUTCFormWrapper {
public:
  // F can be null if the control is not of the expected type, so each command tests it before use.
  explicit TUTCSystemClockWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSystemClock>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSystemClockWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    TFrameSystemTime* t = F->FrameSystemTime;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    // The wizard has a close button of its own, and the test has to press the one that belongs to
    // the current mode.
    if (c == QLatin1String("Close")) return SimpleButton(F->WizardMode() ? F->bWizardCloseCancel : F->bCloseCancel);
    if (c == QLatin1String("SyncWithPC")) return SimpleButton(t->btSyncWithPC);
    if (c == QLatin1String("Add")) return ModalButton(t->btAdd, QStringLiteral("TfrmSNTPAddress"));
    if (c == QLatin1String("Modify")) return ModalButton(t->btModify, QStringLiteral("TfrmSNTPAddress"));
    if (c == QLatin1String("Delete")) return SimpleButton(t->btDelete);
    if (c == QLatin1String("ChangeLocalTime")) return SimpleButton(t->btSetLocalSystemTime);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    TFrameSystemTime* t = F->FrameSystemTime;
    const QString n = CmdName();
    if (n == QLatin1String("LocalDate") || n == QLatin1String("LocalTime")) {
      QDateTime v;
      // The text must parse as a date and time even though just one half is used: "LocalDate"
      // takes the date and leaves the time edit as it is.
      if (!StrToDateTime(P2(), v)) throw std::invalid_argument("'" + P2().toStdString() + "' is not a valid date and time");
      if (n == QLatin1String("LocalDate")) t->dtLocalDate->setDate(v.date());
      else t->dtLocalTime->setTime(v.time());
      // Called directly because Qt emits no change signal when the new value equals the old one.
      // The time then still counts as edited, and Tick leaves it alone.
      t->dtLocalTimeChange();
      return true;
    }
    return false;
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("LocalDate")) return QLocale().toString(F->FrameSystemTime->dtLocalDate->date(), QLocale::ShortFormat);
    if (n == QLatin1String("LocalTime")) return TimeToStr(F->FrameSystemTime->dtLocalTime->time());
    if (n == QLatin1String("NTPServers")) return QString();
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    if (!F || CmdName() != QLatin1String("NTPServers")) return false;
    QListWidget* l = F->FrameSystemTime->lbNTPServers;
    l->setFocus();
    // The whole text has to match; of several equal entries the first is selected.
    const auto found = l->findItems(P3(), Qt::MatchExactly);
    if (found.isEmpty()) return false;
    l->setCurrentItem(found.first());
    return true;
  }

private:
  TfrmSystemClock* F;
};

}  // namespace

void RegisterSystemClock() {
  // The owner is not passed on: this window stands alone and deletes itself when closed, while the
  // modal form below stays with its owner.
  TWindowRegistry::Register(QStringLiteral("TfrmSystemClock"), [](QWidget*) { return new TfrmSystemClock; });
  TWindowRegistry::Register(QStringLiteral("TfrmSystemClockModal"), [](QWidget* owner) -> QWidget* {
    auto* f = new TfrmSystemClockModal(owner);
    f->hide();
    return f;
  });
  RegisterFormWrapper(&TfrmSystemClock::staticMetaObject, &TUTCSystemClockWrapper::Create);
}
