/*
 * Runs the wizard that updates, rolls back or cleanly installs the firmware of a Velm system.
 * TUpdateSoft builds the pages and picks the first by mode; FHelper keeps the page history, and
 * its callbacks enter a page and refresh the buttons. Longer steps belong to page handlers, which
 * start worker threads, take their results back through queued calls, or poll the system's status
 * by timer. They share the form's packages, member ids and finish flags. UpdateSystem opens the
 * wizard once CanProcess agrees, and RegisterUpdateSoftware makes it reachable from the program.
 */
#include "UpdateSoftware.h"

#include "AdminThreads.h"
#include "UpdateLibInterface.h"
#include "common/FileVersionInfo.h"
#include "common/Tools.h"
#include "core/FileIO.h"
#include "qtvcl/DialogRunner.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "kdb/modules/CallRouting.h"
#include "core/StartupHooks.h"
#include "core/UTCResident.h"
#include "core/WindowRegistry.h"
#include "core/VelmExceptions.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"
#include "forms/monitors/MaintenanceTools.h"
#include "qtvcl/MessageBus.h"
#include "uilib/control/ControlExports.h"
#include "uilib/system/SystemExports.h"
#include "uilib/updater/Update_Exports.h"
#include "utc/UTCWrapper.h"

#include "IPC_CompactFlash.h"
#include "IPC_File_Transfer_io.h"
#include "IPC_Update.h"
#include "IPC_SC_Applications.h"
#include "IPC_VelmGroups_Types.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridEditors.h"
#include "common/DrawTools.h"
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace UpdateInstall;

namespace {

// Bus message that event() answers with StartRollback, beside the start that entering the rollback
// page makes.
constexpr int kCmStartRollback = 4372;

TWizardHelper::PageSet usPages(std::initializer_list<int> pages) {
  TWizardHelper::PageSet s;
  for (int p : pages) s.set(size_t(p));
  return s;
}

// The system's run-time status as the update pages read it.
struct TUsStatus {
  int RunTimeState = 0;  // e_rt_state
  int FwuState = 0;      // e_fwu_state while updating
  int LastResult = 0;    // e_success_code while idle
  // Forwarding progress. Both numbers stay 0 unless the system is forwarding files, so the
  // denominator has to be tested before a division.
  int Numerator = 0;
  int Denominator = 0;
};

// Copies from the status record just the fields that belong to its state: the last result when
// idle, the update state when updating, the progress when forwarding. The others stay 0, so a
// caller has to look at RunTimeState first. A communication failure leaves as EVelmDllException,
// which the callers here catch.
TUsStatus usReadStatus() {
  IPC_SC::t_rt_sys_status s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  SCAPPM_GetSystemStatus(&s);
  TUsStatus r;
  r.RunTimeState = int(s.rt.state);
  if (s.rt.state == IPC_SC::RTS_IDLE) {
    r.LastResult = int(s.rt.last_result);
  } else if (s.rt.state == IPC_SC::RTS_FWUPDATE) {
    r.FwuState = int(s.rt.fwupdate.state);
    if (s.rt.fwupdate.state == IPC_SC::FUS_FILE_FORWARDING) {
      r.Numerator = s.rt.fwupdate.ff_info.progress_numerator;
      r.Denominator = s.rt.fwupdate.ff_info.progress_denominator;
    }
  }
  IPC_SC::t_rt_sys_status_Free(&s);
  return r;
}

// The status read while polling; a failed read stops the timer and says why.
bool usPollStatus(TUpdateSoft& form, QTimer* timer, TUsStatus& s) {
  try {
    s = usReadStatus();
    return true;
  } catch (const EVelmDllException&) {
    timer->stop();
    form.ShowFMOperationFailure(QStringLiteral("Communication error with Velm box. Check Syslog for details"));
    return false;
  }
}

// A status that cannot be read counts as no update in progress, so the callers go on with the
// wizard instead of being blocked by it.
bool usUpdateInProgress() {
  try {
    return usReadStatus().RunTimeState == IPC_SC::RTS_FWUPDATE;
  } catch (const EVelmDllException&) {
    return false;
  }
}

const QString kUpdateInProgress = QStringLiteral(
    "Firmware update on this Velm is in progress. It was probably started from other Velm Administrator.You can not "
    "run several update processes at the same time");

void usSetColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

}  // namespace

// The names become the object names of the page widgets, and the UI-test wrapper reports them as
// the active page. The table is indexed by page number, so its order has to follow the page
// constants; a number outside the range gives an empty string.
QString WizardPageName(int page) {
  static const char* const names[kWizardPageCount] = {
      "wpUpgradeLocation", "wpUpDownLoad",       "wpRollback",    "wpCleanInstAdvanced", "wpDependencies",
      "wpRebootConfirmation", "wpCleanInstStart", "wpGroupUpdate", "wpVelmLarkStartPage", "wpRemoteDownload",
      "wpLocationType",    "wpPackLocations",    "wpWarnWindow"};
  return page >= 0 && page < kWizardPageCount ? QLatin1String(names[page]) : QString();
}

// ---- the workstation's lock ----

TSingleMutex::TSingleMutex() = default;
TSingleMutex::~TSingleMutex() = default;

// Builds the lock's file name out of the temporary path, so that the path is part of the name.
// With "/tmp" the full name is lower-cased, its slashes become underscores, and the result is
// "/tmp/_tmp_velmadmin.exe.updatelock".
QString TSingleMutex::LockName() {
  QString name = (QDir::tempPath() + QStringLiteral("/velmadmin.exe.updatelock")).toLower();
  for (QChar c : {QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('\\')}) name.replace(c, QLatin1Char('_'));
  return QDir::tempPath() + QLatin1Char('/') + name;
}

// Tries once without waiting. The result is false only when another holder has the lock; after a
// different error it is true although FLock is empty again.
bool TSingleMutex::Acquire() {
  FLock = std::make_unique<QLockFile>(LockName());
  // Zero switches off staleness by age. With Qt's default of 30 seconds a second program could
  // take over the lock of a wizard that has been open longer.
  FLock->setStaleLockTime(0);  // held for the wizard's whole life
  if (FLock->tryLock(0)) return true;
  // A lock file that cannot be made at all counts as taken (no lock is held then).
  const bool taken = FLock->error() != QLockFile::LockFailedError;
  FLock.reset();
  return taken;
}

// ---- the warning text ----

void FormatTextToReachEdit(const QString& text, QTextEdit* edit) {
  // Formats in force before each open tag. A closing tag restores the latest one whatever its
  // name, so nesting goes by order alone. "a<b>c</b>d" inserts "a" plain, pushes the plain format,
  // inserts "c" bold, pops, and inserts "d" plain.
  std::vector<QTextCharFormat> saved;
  QTextCursor cursor = edit->textCursor();
  cursor.movePosition(QTextCursor::End);
  // The edit's current attributes, not those of the text before: every call ends with what it
  // started with.
  QTextCharFormat current = edit->currentCharFormat();
  const auto add = [&](const QString& t) {
    if (!t.isEmpty()) cursor.insertText(t, current);
  };
  QString rest = text;
  for (;;) {
    const qsizetype open = rest.indexOf(QLatin1Char('<'));
    if (open < 0) break;
    add(rest.left(open));
    const qsizetype close = rest.indexOf(QLatin1Char('>'), open);
    // The text before the bracket has been inserted by now, so the edit keeps a partial warning
    // when this is thrown.
    if (close < 0) throw EVelmUpdateError(QStringLiteral("Closing bracket \">\" expected"));
    const QString tag = rest.mid(open + 1, close - open - 1);
    if (tag.startsWith(QLatin1Char('/'))) {
      // A closing tag without saved attributes changes nothing.
      if (!saved.empty()) {
        current = saved.back();
        saved.pop_back();
      }
    } else {
      const QString t = tag.toLower();
      if (t == QLatin1String("b")) {
        saved.push_back(current);
        current.setFontWeight(QFont::Bold);
      } else if (t == QLatin1String("i")) {
        saved.push_back(current);
        current.setFontItalic(true);
      } else if (t == QLatin1String("u")) {
        saved.push_back(current);
        current.setFontUnderline(true);
      } else if (t == QLatin1String("p")) {
        // A line break saves no format and therefore needs no closing tag; a "</p>" would end the
        // innermost open format instead.
        cursor.insertText(QStringLiteral("\n"), current);
      } else if (t.startsWith(QLatin1String("color"))) {
        saved.push_back(current);
        const qsizetype hash = tag.indexOf(QLatin1Char('#'));
        bool ok = false;
        // The six digits are read as blue, green, red. "#FF8000" gives red 0x00, green 0x80 and
        // blue 0xFF. A missing "#", fewer than six digits or a digit that is not hexadecimal
        // leaves 255, which is pure red.
        const uint v = hash >= 0 ? tag.mid(hash + 1, 6).toUInt(&ok, 16) : 0;
        const uint bgr = ok && tag.mid(hash + 1, 6).size() == 6 ? v : 255u;
        current.setForeground(QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
      }
    }
    rest = rest.mid(close + 1);
  }
  add(rest);
  // Tags left open still have entries in saved. The first of them is the format the call began
  // with, so an unclosed tag does not colour the next warning.
  edit->setCurrentCharFormat(saved.empty() ? current : saved.front());
}

// ---- the download bar ----

TDownloadBar DownloadBar(const TDownloadItem& item, int width, int position) {
  // Works out the bar in pixels from one system's progress. With a width of 200, a size of 10000
  // and a position of 2500 the filled part is 50 pixels and the label "25 %". The fill starts out
  // as the full width and is cut down by the cases below.
  TDownloadBar b;
  b.FilledWidth = width;
  // Sizes up to 4095 skip the proportional fill and show a full bar; the percentage in the label
  // is still worked out for them.
  if (item.Size > 4095) b.FilledWidth = int(item.Pos * width / item.Size);
  if (item.Size > 0) {
    b.Label = QStringLiteral("%1 %").arg(item.Pos * 100 / item.Size);
  } else if (!item.IsFinished && !item.IsError) {
    // With the size unknown, a block of three sixteenths runs along the bar and the label shows
    // the amount received. At width 160 and position 14 it starts at 140 and would be 30 wide, so
    // it is cut to the 20 pixels left.
    b.FilledLeft = position * width / 16;
    b.FilledWidth = std::min(3 * width / 16, width - b.FilledLeft);
    b.Label = SizeToStr(item.Pos, 2);
  }
  // Set last, so that an error or the end replaces the percentage, and an error wins over a
  // finished mark.
  if (item.IsError) b.Label = item.ErrorMessage.isEmpty() ? QStringLiteral("failed") : item.ErrorMessage;
  else if (item.IsFinished) b.Label = QStringLiteral("finished");
  return b;
}

// ---- the wizard ----

namespace {

// Column 1 of the local package locations: the file-name edit `fePath`, the path typed in place or
// chosen in the package open dialog from the edit's button.

// Column 2 of the download grid: each system's bar drawn from the page's last progress.
class TusDownloadBarDelegate : public QStyledItemDelegate {
 public:
  TusDownloadBarDelegate(TUpdateSoft* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // BuildPages installs this delegate before the constructor has made the page handlers, so the
    // page can still be null here.
    TRemoteDownloadPage* page = FForm->RemoteDownload();
    const int i = page ? page->GetBoxIndex(index.row()) : -1;
    // Rows without a progress entry, and a download that has not got past its start, are painted
    // as ordinary cells. The index test also guards the access to Progress below.
    if (index.column() != 2 || i < 0 || page->ProgressState <= IPC_VelmGroups::DS_STARTING) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QRect r = option.rect.adjusted(4, 4, -4, -4);
    const TDownloadBar bar = DownloadBar(page->Progress[size_t(i)], r.width(), page->Position);
    const QRect filled(r.left() + bar.FilledLeft, r.top(), bar.FilledWidth, r.height());
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    painter->fillRect(r, option.palette.color(QPalette::Mid));
    painter->fillRect(filled, QColor(0, 0, 128));
    painter->setPen(QColor(0, 0, 128));
    painter->drawText(r, Qt::AlignCenter, bar.Label);
    // The label is drawn twice: dark over the whole bar, then white clipped to the filled part. It
    // stays readable where the edge of the fill runs through the text.
    painter->setClipRect(filled);
    painter->setPen(Qt::white);
    painter->drawText(r, Qt::AlignCenter, bar.Label);
    painter->restore();
  }

 private:
  TUpdateSoft* FForm;
};

}  // namespace

std::unique_ptr<TUpdateSoft> TUpdateSoft::CreateWizard(QWidget* owner, TUpdateWizardMode mode) {
  return std::unique_ptr<TUpdateSoft>(new TUpdateSoft(owner, mode));
}

// The order of construction matters: IsGroupMaster reads FPacks, and LoadGroupInformation fills
// the group grid, so packages, pages and mediator exist before the mode is looked at. Problems
// found here do not stop the constructor; they end up in FCanProcess and FHasLock, which
// CanProcess evaluates before the wizard is shown.
TUpdateSoft::TUpdateSoft(QWidget* owner, TUpdateWizardMode mode)
    : TVelmDialog(owner), FWizardMode(mode), FHelper(usPages({wpUpDownLoad, wpRollback}), usPages({})) {
  setObjectName(QStringLiteral("UpdateSoft"));
  // The user interface of a previous update goes with its files.
  TUpdateLibWrapper::Instance().FreeUpdateUI();
  // Update and rollback exclude each other on this PC through the lock, while a clean install
  // takes none. A refused lock is not reported here but by CanProcess.
  if (mode != uwmCleanInstall) {
    FUpdateLock = std::make_unique<TSingleMutex>();
    FHasLock = FUpdateLock->Acquire();
    if (!FHasLock) FUpdateLock.reset();
  }
  // Indexed by the mode's number, so the order of the texts has to follow TUpdateWizardMode.
  static const char* const modeTexts[] = {" Update", " Rollback to Old Firmware", " Clean Install"};
  setWindowTitle(QStringLiteral("Velm") + QLatin1String(modeTexts[mode]));
  FPacks = std::make_unique<TPacks>(mode);
  BuildPages();
  FUpdateGroupMediator = std::make_unique<TUpdateGroupMediator>(this);
  pvgUpdateGroup->SetMediator(FUpdateGroupMediator.get());
  FRollbackTimer = new QTimer(this);
  connect(FRollbackTimer, &QTimer::timeout, this, &TUpdateSoft::PollRollback);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  // Once a second the running time of a card format is shown; without a format thread, or after
  // its end, the line is hidden.
  connect(Timer1, &QTimer::timeout, this, [this] {
    auto* t = static_cast<TFormatCFThread*>(CFFormatThread.get());
    const bool running = t && t->isRunning();
    if (running)
      stFormatProgress->setText(QStringLiteral("Format is in progress. ") +
                                DurationAsStr(t->StartDate, QDateTime::currentDateTime(), QLatin1Char(':'), false));
    stFormatProgress->setVisible(running);
  });
  Timer1->start();

  int first = wpUpgradeLocation;
  if (mode == uwmUpdate) {
    lblVersion->setText(GetProductVersion2());
    GetRollbackVersion();
    // For a system that is no group master this is true at once, as there is nothing to load. A
    // master whose members were loaded begins with choosing them; otherwise the wizard works on
    // the connected system alone.
    FCanProcess = LoadGroupInformation();
    if (FCanProcess && IsGroupMaster()) {
      first = wpGroupUpdate;
    } else {
      SetInvalidGroupMemberId();
    }
  } else if (mode == uwmRollback) {
    lblVersion->setText(GetProductVersion2());
    GetRollbackVersion();
    first = wpRollback;
    // Evaluated from left to right: without the lock the group is not asked, and without a stored
    // version the question below is not put. CanProcess later names the reason for the first and
    // the last case.
    FCanProcess = FHasLock && LoadGroupInformation() && FRollback_possible;
    if (FCanProcess) {
      const QString q = QStringLiteral(
          "You are about to initiate a firmware rollback to version %1 which will restore the system to its state "
          "before the firmware update.\r\nThis means that all new voice mail, call recordings, and fax messages "
          "received since the upgrade will be lost.\r\n\r\nDo you wish to proceed?")
                            .arg(FRollbackVersion);
      // Data is lost on Yes: Enter answers No.
      if (VelmMessageDlg(nullptr, QString(), q, mtConfirmation, mbYes | mbNo, 0, mbNo) != mrYes) FCanProcess = false;
    }
    if (FCanProcess && IsGroupMaster()) first = wpGroupUpdate;
    else SetInvalidGroupMemberId();
  } else {
    FPacks->UpdateIds();
    CleanInstallDependencyHolder = std::make_unique<TCleanInstallDependencyHolder>();
    first = wpCleanInstStart;
    try {
      // Opens the installer session that FinishClose, or ConnectionLost after a broken link, ends
      // with RPM_Finish. A failure is shown and the wizard opens all the same.
      RPM_Start(Globals().optVelmBoxIPAddress.toLocal8Bit().constData());
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    // The installed version of every component; the applications' is shown.
    for (int type = 0; type < 3; ++type) {
      CleanInstallVersions[size_t(type)] = QStringLiteral("Unknown");
      // No version is requested in emergency recovery, so the entries keep "Unknown". The same
      // text remains when a single request fails or answers without a version.
      if (FPacks->Env().EmergencyRecovery) continue;
      IPC_Update::t_version_rsp v;
      IPC_Update::t_version_rsp_Construct(&v);
      try {
        RPM_GetPackageVersion(&v, IPC_Update::t_install_type(type));
        // The record is packed: the text pointer is read out before a reference can bind to it.
        const char* version = v.ver.version;
        if (v.ok && version) CleanInstallVersions[size_t(type)] = QString::fromLocal8Bit(version);
      } catch (const EVelmDllException&) {
      }
      IPC_Update::t_version_rsp_Free(&v);
    }
    lblVersion->setText(CleanInstallVersions[0]);
  }
  // Set while FHelper has no callbacks yet, so this page is not entered here; showEvent does that
  // once. Clearing the history leaves nothing to go back to from the first page.
  FHelper.SetCurrentPage(first);
  FHelper.ClearBackHistory();
  // With FPageChangingConnected off, a page comes up without being entered again. The way back
  // from the warnings relies on this, as entering would restart a page's work.
  FHelper.OnPageChanging = [this](TWizardHelper*, int newPage, bool& allow) {
    if (FPageChangingConnected) OnWizardPageChanging(newPage, allow);
  };
  FHelper.OnPageChanged = [this](TWizardHelper*) { CheckState(); };
  bSuccessFinish = bNeedsReconnect = bManualMode = bLostConnection = false;
  // Pages without a handler are served by the switch statements of the form. The handlers come
  // after BuildPages because the package locations page uses its grid while it is being
  // constructed.
  PageHandlers[wpUpDownLoad] = std::make_unique<TInstallProcess>(this);
  PageHandlers[wpRemoteDownload] = std::make_unique<TRemoteDownloadPage>(this);
  PageHandlers[wpLocationType] = std::make_unique<TLocationTypePage>(this);
  PageHandlers[wpPackLocations] = std::make_unique<TPackLocationsPage>(this);
  // From here on bus messages such as progress steps arrive in event().
  qtvcl::MessageBus::RegisterWindow(this);
}

// Takes the wizard apart in dependency order: threads end first, then the page handlers, then the
// link between grid and mediator. A QThread object must not be destroyed while it runs, hence the
// waits.
TUpdateSoft::~TUpdateSoft() {
  // A format that still runs (closed after the connection was lost) ends on its own thread,
  // which then deletes itself; the storage-card connection stays for it.
  const bool formatting = FormatRunning();
  if (formatting) {
    // Released from its owner so that the member's destruction does not delete a running thread.
    auto* t = static_cast<TFormatCFThread*>(CFFormatThread.release());
    // The callback refers to this form, which is about to go.
    t->OnFormatFinish = nullptr;
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // The thread may have ended before the connection above was made, in which case its signal
    // would be missed. Asking twice for deleteLater does no harm.
    if (t->isFinished()) t->deleteLater();
  } else if (CFFormatThread) {
    CFFormatThread->wait();
  }
  if (FUpdateUIThread) {
    FUpdateUIThread->Cancel();
    FUpdateUIThread->wait();
  }
  // The help files download without being followed, so this is the place where their threads are
  // awaited.
  for (auto& t : FHelpThreads) t->wait();
  if (auto* p = InstallProcess()) p->StopAll();
  if (auto* r = RemoteDownload()) r->StopTimer();
  // The handlers go while the form's members and widgets still exist: the locations page unhooks
  // itself from its grid, and the progress page's StopAll reaches into FUpdateUIThread.
  for (auto& h : PageHandlers) h.reset();
  // The group grid lets go of its mediator before the mediator goes.
  pvgUpdateGroup->SetMediator(nullptr);
  if (FWizardMode == uwmCleanInstall && !formatting) {
    try {
      VelmLark_DestroyUpdater();
    } catch (...) {
    }
  }
}

// The cast holds because the constructor puts no other type into this slot. Before that, and once
// the handlers are reset, the result is null.
TInstallProcess* TUpdateSoft::InstallProcess() const { return static_cast<TInstallProcess*>(PageHandlers[wpUpDownLoad].get()); }
TRemoteDownloadPage* TUpdateSoft::RemoteDownload() const {
  return static_cast<TRemoteDownloadPage*>(PageHandlers[wpRemoteDownload].get());
}

// Creates the widgets page by page. The pages go into the stack in the order of their numbers, and
// CheckState depends on that when it uses the page number as the stack index. The input signals
// connected here store what was entered in the package or dependency and then call CheckState.
void TUpdateSoft::BuildPages() {
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("Current version:")));
  lblVersion = new QLabel;
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  head->addWidget(lblVersion, 1);
  top->addLayout(head);
  Notebook = new QStackedWidget(this);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  top->addWidget(Notebook, 1);
  std::array<QWidget*, kWizardPageCount> pages{};
  for (int i = 0; i < kWizardPageCount; ++i) {
    pages[size_t(i)] = new QWidget;
    pages[size_t(i)]->setObjectName(WizardPageName(i));
    Notebook->addWidget(pages[size_t(i)]);
  }
  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  // A file name edit (named) beside its "Browse ..." button.
  const auto fileRow = [&named](QLineEdit*& edit, const char* name, QPushButton*& browse) {
    auto* row = new QHBoxLayout;
    edit = new QLineEdit;
    named(edit, name);
    browse = new QPushButton(QStringLiteral("Browse ..."));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
  };

  {  // wpUpgradeLocation
    auto* v = new QVBoxLayout(pages[wpUpgradeLocation]);
    stSpecifyLocation = new QLabel;
    v->addWidget(stSpecifyLocation);
    rbLocal = new QRadioButton(QStringLiteral("Local or Network Drive"));
    named(rbLocal, "rbLocal");
    rbLocal->setChecked(true);
    v->addWidget(rbLocal);
    v->addLayout(fileRow(edLocalRPMName, "edLocalRPMName", btnULBrowse));
    rbFTP = new QRadioButton(QStringLiteral("FTP Server"));
    named(rbFTP, "rbFTP");
    v->addWidget(rbFTP);
    auto* row2 = new QHBoxLayout;
    edFTP = new QLineEdit;
    edFTP->setReadOnly(true);
    btnFTP = new QPushButton(QStringLiteral("Setup ..."));
    row2->addWidget(edFTP, 1);
    row2->addWidget(btnFTP);
    v->addLayout(row2);
    v->addStretch(1);
    // The comparison drops changes that merely echo the package's own name. The name goes to the
    // first package, because this page serves a single one.
    connect(edLocalRPMName, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (FPacks->Count() > 0 && FPacks->Items(0)->PackFileName != t) {
        FPacks->Items(0)->PackFileName = t;
        CheckState();
      }
    });
    // The two radio buttons share a parent and exclude each other, so a switch to rbFTP toggles
    // this one as well and needs no handler of its own.
    connect(rbLocal, &QRadioButton::toggled, this, [this] { CheckState(); });
    // The package's FTP location in the FTP settings dialog; the password stays in memory.
    connect(btnFTP, &QPushButton::clicked, this, [this] {
      if (FPacks->Count() == 0) return;
      TPackHolder* h = FPacks->Items(0);
      // The dialog works on a copy, so cancelling leaves the package's location as it was.
      TFTPUpdateInfo info = h->FTPUpdate;
      TdlgFTPUpdate d(this);
      d.SetUpdateInfo(&info);
      if (d.MDISafeShowModal(this) != QDialog::Accepted) return;
      h->FTPUpdate = info;
      CheckState();
    });
    connect(btnULBrowse, &QPushButton::clicked, this, [this] {
      // The package open dialog: a name without its file part starts with "*.pack" in that folder.
      QString start = FPacks->Count() > 0 ? FPacks->Items(0)->PackFileName : QString();
      if (QFileInfo(start).fileName().isEmpty()) start += QStringLiteral("*.pack");
      QFileDialog d(this, QStringLiteral("Open Velm Update Package"), QFileInfo(start).path(),
                    QStringLiteral("Velm Distribution Package (*.pack)"));
      d.setObjectName(QStringLiteral("odPack"));
      d.setFileMode(QFileDialog::ExistingFile);
      d.setDefaultSuffix(QStringLiteral("pack"));
      d.selectFile(QFileInfo(start).fileName());
      if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
      edLocalRPMName->setText(QDir::toNativeSeparators(d.selectedFiles().first()));
    });
  }
  {  // wpUpDownLoad
    auto* g = new QGridLayout(pages[wpUpDownLoad]);
    lblUpdateSteps = new QLabel(QStringLiteral("Upload Steps:"));
    g->addWidget(lblUpdateSteps, 0, 0, 1, 2);
    const auto step = [&](int r, const QString& text, QLabel*& label, QLabel*& image, const char* ln, const char* in) {
      image = new QLabel;
      image->setObjectName(QLatin1String(in));
      image->setFixedWidth(18);
      label = new QLabel(text);
      label->setObjectName(QLatin1String(ln));
      g->addWidget(image, r, 0);
      g->addWidget(label, r, 1);
    };
    step(1, QStringLiteral("Uploading software update to the Velm"), lblUploadUpgrade, imgChckUploadUpgrade,
         "lblUploadUpgrade", "imgChckUploadUpgrade");
    step(2, QStringLiteral("Distributing update to group members"), lblDistribRPMs, imgChckDistribRPMs,
         "lblDistribRPMs", "imgChckDistribRPMs");
    step(3, QStringLiteral("Unpacking software update"), lblExtractRPM, imgChckExtractRPM, "lblExtractRPM",
         "imgChckExtractRPM");
    step(4, QStringLiteral("Downloading user interface for software update"), lblDownloadUpdateUI, imgChckDownloadUpdateUI,
         "lblDownloadUpdateUI", "imgChckDownloadUpdateUI");
    lblDone = new QLabel;
    named(lblDone, "lblDone");
    lblDone->setWordWrap(true);
    g->addWidget(lblDone, 5, 0, 1, 2);
    pbUpDownloadProgress = new QProgressBar;
    named(pbUpDownloadProgress, "pbUpDownloadProgress");
    pbUpDownloadProgress->setRange(0, 100);
    g->addWidget(pbUpDownloadProgress, 6, 0, 1, 2);
    g->setRowStretch(7, 1);
    g->setColumnStretch(1, 1);
  }
  {  // wpRollback
    auto* v = new QVBoxLayout(pages[wpRollback]);
    stRollbackProgress = new QLabel(QStringLiteral("Rollback Started ..."));
    named(stRollbackProgress, "stRollbackProgress");
    v->addWidget(stRollbackProgress);
    aniRollback = new QProgressBar;
    // An empty range makes the bar a busy indicator, as the length of a rollback is not known.
    aniRollback->setRange(0, 0);
    aniRollback->setVisible(false);
    v->addWidget(aniRollback);
    v->addStretch(1);
  }
  {  // wpCleanInstAdvanced
    auto* v = new QVBoxLayout(pages[wpCleanInstAdvanced]);
    rbCleanSoft = new QRadioButton(QStringLiteral("Applications"));
    named(rbCleanSoft, "rbCleanSoft");
    rbCleanFileSystem = new QRadioButton(QStringLiteral("File system"));
    named(rbCleanFileSystem, "rbCleanFileSystem");
    rbCleanKernel = new QRadioButton(QStringLiteral("Kernel"));
    named(rbCleanKernel, "rbCleanKernel");
    rbCleanSoft->setChecked(true);
    for (QRadioButton* r : {rbCleanSoft, rbCleanFileSystem, rbCleanKernel}) {
      v->addWidget(r);
      // The signal also comes from the button that is switched off; the test lets just the newly
      // chosen one update the version.
      connect(r, &QRadioButton::toggled, this, [this](bool on) {
        if (on) lblVersion->setText(CleanInstallVersions[size_t(GetCleanInstallType())]);
      });
    }
    v->addWidget(new QLabel(QStringLiteral("Component file:")));
    v->addLayout(fileRow(edCleanPackageName, "edCleanPackageName", btnCIABrowse));
    btnSimple = new QPushButton(QStringLiteral("Simple"));
    v->addWidget(btnSimple, 0, Qt::AlignLeft);
    v->addStretch(1);
    connect(edCleanPackageName, &QLineEdit::textChanged, this, [this](const QString& t) {
      FRPMFileName = t;
      CheckState();
    });
    connect(btnCIABrowse, &QPushButton::clicked, this, [this] {
      const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open Velm Update Package"),
                                                     QCoreApplication::applicationDirPath(),
                                                     QStringLiteral("Linux RPM Files (*.rpm)"));
      if (!f.isEmpty()) edCleanPackageName->setText(f);
    });
    connect(btnSimple, &QPushButton::clicked, this, [this] { SwitchPage(wpCleanInstStart); });
  }
  {  // wpDependencies
    auto* g = new QGridLayout(pages[wpDependencies]);
    // Two rows of label, edit and button: entry 1 takes grid rows 2 and 3. CheckState and
    // ShowDependencies use the same limit of two, so a change has to be made in all three places.
    for (int i = 0; i < 2; ++i) {
      stDependency[size_t(i)] = new QLabel;
      stDependency[size_t(i)]->setObjectName(QStringLiteral("stDependency%1").arg(i));
      edDepFileName[size_t(i)] = new QLineEdit;
      edDepFileName[size_t(i)]->setObjectName(QStringLiteral("edDepFileName%1").arg(i));
      btnDepFileName[size_t(i)] = new QPushButton(QStringLiteral("Browse ..."));
      g->addWidget(stDependency[size_t(i)], 2 * i, 0, 1, 2);
      g->addWidget(edDepFileName[size_t(i)], 2 * i + 1, 0);
      g->addWidget(btnDepFileName[size_t(i)], 2 * i + 1, 1);
      connect(edDepFileName[size_t(i)], &QLineEdit::textChanged, this, [this, i](const QString& t) {
        // The holder exists in clean install mode only, and it may have fewer entries than the
        // page has rows.
        if (CleanInstallDependencyHolder && i < CleanInstallDependencyHolder->Count())
          CleanInstallDependencyHolder->Dependencies(i)->FileName = t;
        CheckState();
      });
      connect(btnDepFileName[size_t(i)], &QPushButton::clicked, this, [this, i] {
        // Browsing starts at the file already given, or else in the folder of the component whose
        // dependencies these are.
        const QString cur = edDepFileName[size_t(i)]->text();
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open Velm Update Package"),
                                                       cur.isEmpty() ? QFileInfo(FRPMFileName).path() : cur,
                                                       QStringLiteral("Linux RPM Files (*.rpm)"));
        if (!f.isEmpty()) edDepFileName[size_t(i)]->setText(f);
      });
    }
    stCIDependencyUpload = new QLabel;
    stCIDependencyUpload->hide();
    g->addWidget(stCIDependencyUpload, 4, 0, 1, 2);
    pbCIDependencyProgress = new QProgressBar;
    pbCIDependencyProgress->setRange(0, 100);
    pbCIDependencyProgress->hide();
    g->addWidget(pbCIDependencyProgress, 5, 0, 1, 2);
    g->setRowStretch(6, 1);
  }
  {  // wpRebootConfirmation
    auto* v = new QVBoxLayout(pages[wpRebootConfirmation]);
    auto* caption = new QLabel(QStringLiteral("The Clean Install process requires that the Velm restart."));
    caption->setObjectName(QStringLiteral("stCleanRestCaption"));
    v->addWidget(caption);
    v->addWidget(new QLabel(QStringLiteral("Do you wish to proceed?")));
    rbAgreeToReboot = new QRadioButton(QStringLiteral("&Yes"));
    named(rbAgreeToReboot, "rbAgreeToReboot");
    rbNotAgreeToReboot = new QRadioButton(QStringLiteral("&No"));
    named(rbNotAgreeToReboot, "rbNotAgreeToReboot");
    // No is the default, so Next stays disabled until the user agrees to the restart. The state of
    // rbAgreeToReboot later also tells the progress page whether to upload or to extract.
    rbNotAgreeToReboot->setChecked(true);
    v->addWidget(rbAgreeToReboot);
    v->addWidget(rbNotAgreeToReboot);
    v->addStretch(1);
    connect(rbAgreeToReboot, &QRadioButton::toggled, this, [this] { CheckState(); });
  }
  {  // wpCleanInstStart
    auto* v = new QVBoxLayout(pages[wpCleanInstStart]);
    stInstallLocation = new QLabel;
    v->addWidget(stInstallLocation);
    v->addLayout(fileRow(edCleanPackFileName, "edCleanPackFileName", btnCISBrowse));
    btnAdvanced = new QPushButton(QStringLiteral("Advanced"));
    named(btnAdvanced, "btnAdvanced");
    // The way into the installation of a single component; without debug mode the button is hidden
    // and the wizard works from a package.
    btnAdvanced->setVisible(Globals().optDebugMode);
    v->addWidget(btnAdvanced, 0, Qt::AlignLeft);
    v->addStretch(1);
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { SwitchPage(wpCleanInstAdvanced); });
    connect(edCleanPackFileName, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (FPacks->Count() > 0 && FPacks->Items(0)->PackFileName != t) {
        FPacks->Items(0)->PackFileName = t;
        CheckState();
      }
    });
    connect(btnCISBrowse, &QPushButton::clicked, this, [this] {
      const QString cur = FPacks->Count() > 0 ? FPacks->Items(0)->PackFileName : QString();
      const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open Velm Update Package"),
                                                     QFileInfo(cur).path(),
                                                     QStringLiteral("Velm Distribution Package (*.pack)"));
      if (!f.isEmpty()) edCleanPackFileName->setText(QDir::toNativeSeparators(f));
    });
  }
  {  // wpGroupUpdate
    auto* v = new QVBoxLayout(pages[wpGroupUpdate]);
    stVelmGUpdRoll = new QLabel;
    stVelmGUpdRollSelect = new QLabel;
    v->addWidget(stVelmGUpdRoll);
    v->addWidget(stVelmGUpdRollSelect);
    pvgUpdateGroup = new VelmGrid::TVedavoGrid;
    named(pvgUpdateGroup, "pvgUpdateGroup");
    pvgUpdateGroup->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    {
      const char* const captions[] = {"Update", "Location", "Type", "Status"};
      const int widths[] = {56, 140, 110, 150};
      for (int i = 0; i < 4; ++i) {
        auto* c = new VelmGrid::TVedavoGridColumn(pvgUpdateGroup);
        c->SetGrid(pvgUpdateGroup);
        // The tag comes back as colTag in TUpdateGroupMediator, where 0 is the check box column.
        c->SetTag(i);
        c->SetHeaderCaption(QLatin1String(captions[i]));
        c->SetWidth(widths[i]);
      }
    }
    pvgUpdateGroup->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
    pvgUpdateGroup->SetOptionOn(VelmGrid::pvgEditing, true);
    v->addWidget(pvgUpdateGroup, 1);
  }
  {  // wpVelmLarkStartPage
    auto* v = new QVBoxLayout(pages[wpVelmLarkStartPage]);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Removable Disk status:")));
    stCFStatus = new QLabel;
    named(stCFStatus, "stCFStatus");
    row->addWidget(stCFStatus, 1);
    sbCFStatusDetails = new QPushButton(QStringLiteral("Status Details..."));
    sbCFStatusDetails->hide();
    row->addWidget(sbCFStatusDetails);
    v->addLayout(row);
    btnFormatCF = new QPushButton(QStringLiteral("Format"));
    named(btnFormatCF, "btnFormatCF");
    v->addWidget(btnFormatCF, 0, Qt::AlignLeft);
    stFormatProgress = new QLabel;
    stFormatProgress->hide();
    v->addWidget(stFormatProgress);
    auto* res = new QHBoxLayout;
    stFormatResCap = new QLabel(QStringLiteral("Format result:"));
    stFormatRes = new QLabel;
    named(stFormatRes, "stFormatRes");
    sbFormResDetails = new QPushButton(QStringLiteral("Format Details..."));
    for (QWidget* x : {static_cast<QWidget*>(stFormatResCap), static_cast<QWidget*>(stFormatRes),
                       static_cast<QWidget*>(sbFormResDetails)})
      x->hide();
    res->addWidget(stFormatResCap);
    res->addWidget(stFormatRes, 1);
    res->addWidget(sbFormResDetails);
    v->addLayout(res);
    v->addStretch(1);
    connect(sbCFStatusDetails, &QPushButton::clicked, this, [this] { ShowInfoDlg(CFStatusDetails); });
    connect(sbFormResDetails, &QPushButton::clicked, this, [this] { ShowInfoDlg(CF_Format_StatusDetails); });
    connect(btnFormatCF, &QPushButton::clicked, this, &TUpdateSoft::btnFormatCFClick);
  }
  {  // wpRemoteDownload
    auto* v = new QVBoxLayout(pages[wpRemoteDownload]);
    lblDownloading = new QLabel(QStringLiteral("Downloading package file:"));
    named(lblDownloading, "lblDownloading");
    v->addWidget(lblDownloading);
    dgDownloading = new QTableWidget(0, 3);
    named(dgDownloading, "dgDownloading");
    dgDownloading->horizontalHeader()->hide();
    dgDownloading->verticalHeader()->hide();
    dgDownloading->horizontalHeader()->setStretchLastSection(true);
    dgDownloading->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As wide as a row is high, which leaves a square cell for the state glyph.
    dgDownloading->setColumnWidth(0, dgDownloading->verticalHeader()->defaultSectionSize());
    dgDownloading->setColumnWidth(1, 160);
    // The view does not take ownership of a delegate; the grid as its parent deletes it.
    dgDownloading->setItemDelegateForColumn(2, new TusDownloadBarDelegate(this, dgDownloading));
    v->addWidget(dgDownloading, 1);
    DownloadStatusTimer = new QTimer(this);
    DownloadStatusTimer->setObjectName(QStringLiteral("DownloadStatusTimer"));
    // The moving block of a download of unknown size has 16 positions, one for each tick, so it
    // crosses the bar in 4 seconds.
    DownloadStatusTimer->setInterval(250);
    connect(DownloadStatusTimer, &QTimer::timeout, this, [this] {
      if (TRemoteDownloadPage* page = RemoteDownload()) page->TimerTick();
    });
  }
  {  // wpLocationType
    auto* v = new QVBoxLayout(pages[wpLocationType]);
    v->addWidget(new QLabel(QStringLiteral("Where are the update packages?")));
    rbTypeLocal = new QRadioButton(QStringLiteral("Local or Network Drive"));
    rbTypeFTP = new QRadioButton(QStringLiteral("FTP Server"));
    named(rbTypeFTP, "rbTypeFTP");
    rbTypeLocal->setChecked(true);
    v->addWidget(rbTypeLocal);
    v->addWidget(rbTypeFTP);
    v->addStretch(1);
  }
  {  // wpPackLocations
    auto* v = new QVBoxLayout(pages[wpPackLocations]);
    pvgPackLocations = new VelmGrid::TVedavoGrid;
    named(pvgPackLocations, "pvgPackLocations");
    pvgPackLocations->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    {
      const char* const captions[] = {"System", "Location"};
      const int widths[] = {120, 300};
      for (int i = 0; i < 2; ++i) {
        auto* c = new VelmGrid::TVedavoGridColumn(pvgPackLocations);
        c->SetGrid(pvgPackLocations);
        // TPackLocationsMediator and its descendants tell the columns apart by this tag; 1 is the
        // location that can be edited.
        c->SetTag(i);
        c->SetHeaderCaption(QLatin1String(captions[i]));
        c->SetWidth(widths[i]);
      }
    }
    pvgPackLocations->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
    pvgPackLocations->SetOptionOn(VelmGrid::pvgEditing, true);
    v->addWidget(pvgPackLocations, 1);
  }
  {  // wpWarnWindow
    auto* v = new QVBoxLayout(pages[wpWarnWindow]);
    reWarn = new QTextEdit;
    named(reWarn, "reWarn");
    reWarn->setReadOnly(true);
    v->addWidget(reWarn, 1);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  bBack = new QPushButton(QStringLiteral("<<   &Back"));
  named(bBack, "bBack");
  bNext = new QPushButton(QStringLiteral("N&ext   >>"));
  named(bNext, "bNext");
  bClose = new QPushButton(QStringLiteral("&Close"));
  named(bClose, "bClose");
  bNext->setDefault(true);
  for (QPushButton* b : {bBack, bNext, bClose}) buttons->addWidget(b);
  top->addLayout(buttons);
  connect(bNext, &QPushButton::clicked, this, &TUpdateSoft::bNextClick);
  connect(bBack, &QPushButton::clicked, this, &TUpdateSoft::bBackClick);
  connect(bClose, &QPushButton::clicked, this, &TUpdateSoft::bCloseClick);
  resize(520, 360);
}

// Tells whether the wizard may be shown at all; UpdateSystem asks before it opens it. The lock and
// a missing rollback version are reported here. When FCanProcess is false for a different reason,
// the user has already seen the error or has answered No, so nothing more is shown.
bool TUpdateSoft::CanProcess() {
  if (FWizardMode == uwmCleanInstall) return true;
  if (!FHasLock) {
    ShowError(QStringLiteral("Another update is running on this PC."));
    return false;
  }
  if (FWizardMode == uwmRollback && !FRollback_possible) {
    ShowError(FRollbackVersion.isEmpty() || FRollbackVersion == QLatin1String("Unknown")
                  ? QStringLiteral("Velm does not have old firmware version for rollback.")
                  : QStringLiteral("Unable to start Rollback"));
    return false;
  }
  return FCanProcess;
}

// Fills FRollbackVersion and FRollback_possible. A null or blank version becomes "Unknown", which
// CanProcess treats as no older firmware. If the request fails, the error is shown and both fields
// stay as they were; the record is freed either way.
void TUpdateSoft::GetRollbackVersion() {
  IPC_File_Transfer_io::t_rollback_info info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  try {
    FM_GetRpmRollbackInfo(&info);
    const QString ver = QString::fromUtf8(info.ver ? info.ver : "").trimmed();
    FRollback_possible = info.rollback_possible;
    FRollbackVersion = ver.isEmpty() ? QStringLiteral("Unknown") : ver;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  IPC_File_Transfer_io::t_rollback_info_Free(&info);
}

// Asks for the role on each call instead of keeping it. Emergency recovery and an unanswered
// request count as not being master, so the wizard then deals with the connected system alone.
bool TUpdateSoft::IsGroupMaster() const {
  try {
    return GetGroupRole() == 1 && !FPacks->Env().EmergencyRecovery;
  } catch (const EVelmDllException&) {
    return false;
  }
}

bool TUpdateSoft::HasGroupRole() const {
  try {
    return GetGroupRole() != 0;
  } catch (const EVelmDllException&) {
    return false;
  }
}

// 0 without a local group. In FGroupMembersIds 0 also stands for the connected system, so callers
// that compare ids have to accept both forms.
int TUpdateSoft::MyGroupId() const { return GlobalVelmGroup().Local ? GlobalVelmGroup().MyID() : 0; }

QString TUpdateSoft::GroupMemberName(int index) const {
  // The index must lie within FGroupMembersIds; at() throws otherwise. Looking up a name by id
  // makes sense for a group master only, and in the other cases the single entry gets the name of
  // the default location.
  const int id = FGroupMembersIds.at(size_t(index));
  if (FWizardMode != uwmCleanInstall && IsGroupMaster()) return GetSystemNameByID(id, true);
  KDB_CallRouting::TLocations* locations = KDB_CallRouting::GlobalLocations();
  return locations ? locations->DefaultLocationName() : QString();
}

bool TUpdateSoft::LoadGroupInformation() {
  // A system that is no master has nothing to load and may proceed. This test has to come first,
  // since UpdateStatuses answers false for such a system.
  if (!IsGroupMaster()) return true;
  // Members start out marked, so the user takes out those that are to be left alone.
  if (auto* group = GlobalVelmGroup().Group)
    for (int i = 0; i < group->Members()->Count(); ++i) group->Members()->GetItem(i)->UpdSelected = true;
  return UpdateStatuses();
}

// Reads the members' statuses again, brings the selection in line and redraws the grid. False
// means that the system is no master, has no group object or did not answer; in the last case the
// error is shown.
bool TUpdateSoft::UpdateStatuses() {
  if (!IsGroupMaster()) return false;
  try {
    auto* group = GlobalVelmGroup().Group;
    if (!group) return false;
    group->UpdateStatus();
    group->UpdateFWUpgradeSelection();
    FillGroupGrid();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

void TUpdateSoft::FillGroupGrid() {
  pvgUpdateGroup->UpdateRowCount();
  // Statuses change in place, and with them whether the current box may be edited.
  pvgUpdateGroup->RefreshCurrentCellInfo();
  pvgUpdateGroup->InvalidateGrid();
}

// ---- group grid ----

KDB_VelmGroups::TVelmGroupMember* TUpdateGroupMediator::Member(VelmGrid::TRowData row) const {
  auto* group = GlobalVelmGroup().Group;
  // The row number is checked against the current number of members, so a row that no longer
  // exists gives null and the callers leave its cells alone.
  const int i = RowDataToInt(row, -1);
  return group && i >= 0 && i < group->Members()->Count() ? group->Members()->GetItem(i) : nullptr;
}

int TUpdateGroupMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) {
  auto* group = GlobalVelmGroup().Group;
  return group && !FForm->Packs().Env().EmergencyRecovery ? group->Members()->Count() : 0;
}

void TUpdateGroupMediator::GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  // A row carries the member's index, not the member itself. Member() turns it back with the same
  // -1 as its value for no row.
  info.Data = IntToRowData(childIndex, -1);
}

QVariant TUpdateGroupMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                            VelmGrid::TGetCellValuePurpose) {
  const auto* m = Member(row);
  if (!m) return QString();
  switch (colTag) {
    case 0: return m->UpdSelected;
    case 1: return m->name;
    case 2: return ModelName(m->system_type);
    // The system the program is connected to shows "Self" in place of a status.
    case 3: return m->member_id == FForm->MyGroupId() ? QStringLiteral("Self") : m->CombinedStatus();
    default: return QString();
  }
}

void TUpdateGroupMediator::SetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row, const QVariant& value) {
  auto* m = Member(row);
  // SetCellEditType offers the box under the same condition. It is tested again because statuses
  // are refreshed while the page is open, and a member may have stopped being updatable since the
  // editing began.
  if (colTag != 0 || !m || !m->SoftwareCanBeUpdated()) return;
  m->UpdSelected = VelmGrid::VariantToBool(value);
  // Next depends on the number of selected members, so it is worked out again after each tick.
  FForm->CheckState();
}

void TUpdateGroupMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData row,
                                                     VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont&, VelmGrid::TBrush& brush,
                                                     VelmGrid::TCellDrawAttributes&) {
  const auto* m = Member(row);
  // Shades the rows whose check box cannot be edited, starting from the grid's own colour.
  if (m && !m->SoftwareCanBeUpdated()) brush.Color = ShadeColor(QColor::fromRgb(grid->Color()), 25).rgb();
}

void TUpdateGroupMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) {
  const auto* m = Member(row);
  editType = colTag == 0 && m && m->SoftwareCanBeUpdated() ? VelmGrid::TEditType::etCheckBox : VelmGrid::TEditType::etNone;
}

// Makes the list hold one entry with id 0, the connected system. AmISelected and
// TRemoteDownloadPage::GetBoxIndex recognise it; the packages are then rebuilt without a list of
// ids.
void TUpdateSoft::SetInvalidGroupMemberId() {
  FGroupMembersIds = {0};
  FPacks->UpdateIds();
}

// Enters the first page, which the constructor could only set. This must happen once: entering the
// rollback page a second time, after a hide and show, would queue another StartRollback.
void TUpdateSoft::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  if (FShown) return;
  FShown = true;
  bool allow = true;
  OnWizardPageChanging(CurrentPage(), allow);
  CheckState();
}

// A switch to the current page just refreshes the buttons and does not enter it again. In other
// cases FHelper calls back to enter the new page and then to run CheckState.
void TUpdateSoft::SwitchPage(int page) {
  if (page == CurrentPage()) {
    CheckState();
    return;
  }
  FHelper.SetCurrentPage(page);
}

// Prepares a page before it is shown. Simple pages get their texts here, and pages with a handler
// do their start in StartPage.
void TUpdateSoft::OnWizardPageChanging(int newPage, bool& allow) {
  const QString model = FPacks->Count() > 0 ? ModelName(FPacks->Items(0)->SystemType) : ModelName(-1);
  switch (newPage) {
    case wpUpgradeLocation:
      stSpecifyLocation->setText(QStringLiteral("Specify the location of the new %1 firmware version:").arg(model));
      break;
    case wpRollback:
      // Queued, so that the page change is complete before the order goes out. StartRollback may
      // close the wizard, which must not happen in the middle of a change.
      QTimer::singleShot(0, this, &TUpdateSoft::StartRollback);
      break;
    case wpCleanInstStart:
      stInstallLocation->setText(QStringLiteral("Specify the location of the %1 firmware:").arg(model));
      break;
    case wpDependencies:
      ShowDependencies();
      break;
    case wpGroupUpdate: {
      const bool upd = FWizardMode == uwmUpdate;
      stVelmGUpdRoll->setText(QStringLiteral("Velmnetwork %1").arg(upd ? QStringLiteral("Update") : QStringLiteral("Rollback")));
      stVelmGUpdRollSelect->setText(QStringLiteral("Select systems from the group you want to %1: ")
                                        .arg(upd ? QStringLiteral("update") : QStringLiteral("rollback")));
      FillGroupGrid();
      break;
    }
    default:
      // The handler may clear allow to refuse the change, as the download page does when its
      // request is not accepted.
      if (auto& h = PageHandlers[size_t(newPage)]) h->StartPage(allow);
      break;
  }
}

void TUpdateSoft::SetNextButtonState(TNextButtonState s) {
  bNext->setText(s == nbsFinish ? QStringLiteral("&Finish") : QStringLiteral("N&ext   >>"));
  // The object name changes along with the caption, so a lookup by name finds the button as bNext
  // or bFinish.
  bNext->setObjectName(s == nbsFinish ? QStringLiteral("bFinish") : QStringLiteral("bNext"));
}

// Brings the visible page, the buttons and CurrentOperation, which the closing question uses, in
// line with the state. It runs after page changes and after input. Callers that want a different
// button state have to set it after this call, because the current page's rules are applied here
// anew.
void TUpdateSoft::CheckState() {
  const int page = CurrentPage();
  Notebook->setCurrentIndex(page);
  bBack->setEnabled(FHelper.BackPossible());
  const bool upd = FWizardMode == uwmUpdate;
  switch (page) {
    case wpUpgradeLocation: {
      CurrentOperation = QStringLiteral("installation of new software");
      TPackHolder* h = FPacks->Count() > 0 ? FPacks->Items(0) : nullptr;
      if (h && edLocalRPMName->text() != h->PackFileName) {
        // Without the blocker the textChanged handler would run during this update.
        const QSignalBlocker b(edLocalRPMName);
        edLocalRPMName->setText(h->PackFileName);
      }
      if (h) edFTP->setText(h->FTPUpdate.CreateUrl());
      // Next needs a file name that is not blank, or an FTP location that has been filled in,
      // depending on the chosen kind.
      bNext->setEnabled(h && (rbLocal->isChecked() ? !h->PackFileName.trimmed().isEmpty() : !h->FTPUpdate.IsBlank()));
      break;
    }
    case wpRollback:
      bBack->setEnabled(false);
      CurrentOperation = QStringLiteral("rollback operation");
      break;
    case wpCleanInstAdvanced:
      bNext->setEnabled(!edCleanPackageName->text().isEmpty());
      bBack->setEnabled(false);
      CurrentOperation = QStringLiteral("clean installation");
      break;
    case wpDependencies: {
      bBack->setEnabled(false);
      CurrentOperation = QStringLiteral("clean installation");
      const auto* d = CleanInstallDependencyHolder.get();
      // Next has two meanings on this page, going on to the restart question or uploading the
      // named files, and ShowPage chooses with the same tests. It stays off while an item still
      // lacks what the upload needs or while a transfer runs.
      bNext->setEnabled(d && (d->IsReadyForExtract() || (d->HasItemsReadyForUpload() && !d->HasItemsNotReadyForUpload())) &&
                        !InstallProcess()->Busy());
      for (int i = 0; i < 2; ++i) {
        const bool shown = d && i < d->Count();
        stDependency[size_t(i)]->setVisible(shown);
        edDepFileName[size_t(i)]->setVisible(shown);
        btnDepFileName[size_t(i)]->setVisible(shown);
        if (!shown) continue;
        // A file can be changed until it has been uploaded; after that the row is locked.
        const bool initial = d->Dependencies(i)->State == cidsInitial;
        edDepFileName[size_t(i)]->setEnabled(initial);
        btnDepFileName[size_t(i)]->setEnabled(initial);
      }
      break;
    }
    case wpRebootConfirmation:
      bNext->setEnabled(rbAgreeToReboot->isChecked());
      bBack->setEnabled(false);
      CurrentOperation = QStringLiteral("clean installation");
      break;
    case wpCleanInstStart: {
      CurrentOperation = QStringLiteral("clean installation");
      TPackHolder* h = FPacks->Count() > 0 ? FPacks->Items(0) : nullptr;
      if (h && edCleanPackFileName->text() != h->PackFileName) {
        const QSignalBlocker b(edCleanPackFileName);
        edCleanPackFileName->setText(h->PackFileName);
      }
      bNext->setEnabled(h && !h->PackFileName.trimmed().isEmpty());
      bBack->setEnabled(false);
      break;
    }
    case wpGroupUpdate: {
      CurrentOperation = QStringLiteral("%1 operation").arg(upd ? QStringLiteral("update") : QStringLiteral("rollback"));
      auto* group = GlobalVelmGroup().Group;
      bNext->setEnabled(group && group->Selected4UpgradeCount() > 0);
      break;
    }
    case wpVelmLarkStartPage:
      CurrentOperation = QStringLiteral("clean installation");
      // Back from the card page is left to the history; Next opens as soon as the card reports
      // that it is ready.
      bNext->setEnabled(CFStatus == 0);  // CF_OK
      break;
    default:
      if (auto& h = PageHandlers[size_t(page)]) h->CheckState();
      else bNext->setEnabled(true);
      break;
  }
  // Finish replaces Next on the rollback page, on the progress page of a clean install, and
  // wherever an operation has set bFinished.
  const bool finish = page == wpRollback || (page == wpUpDownLoad && FWizardMode == uwmCleanInstall) || bFinished;
  SetNextButtonState(finish ? nbsFinish : nbsNext);
}

// Fills the warnings page from the first package and switches to it. False means that there is
// nothing to warn of. True does not prove that the page is showing: after a malformed warning the
// wizard stays where it is, so callers that need to know compare CurrentPage() with wpWarnWindow.
bool TUpdateSoft::ShowWarnPage(int page) {
  QStringList warnings;
  if (FPacks->Count() == 0 || FPacks->Parsers(0).GetWarnMessages(warnings, FPacks->Env().ProgramVersion) == 0) return false;
  FWarnReturnPage = page;
  reWarn->clear();
  reWarn->setCurrentCharFormat(QTextCharFormat());
  try {
    for (const QString& w : warnings) FormatTextToReachEdit(w, reWarn);
  } catch (const EVelmUPdateInstallError& e) {
    // A malformed warning ends the step on the page that was to show it.
    ShowError(e.Message());
    return true;
  }
  SwitchPage(wpWarnWindow);
  return true;
}

void TUpdateSoft::bNextClick() {
  FWizardButtonPressed = wbNext;
  const int page = CurrentPage();
  // Pressed on the warnings page, the button means that the warnings were read, so they are not
  // asked for again.
  ShowPage(page, page != wpWarnWindow);
}

// Carries out the Next button for a page. showWarnings is false when a step is resumed after its
// warnings; the package check and the warnings are then skipped, since they have been dealt with.
void TUpdateSoft::ShowPage(int page, bool showWarnings) {
  switch (page) {
    case wpUpgradeLocation: {
      if (FPacks->Count() == 0) return;
      TPackHolder* h = FPacks->Items(0);
      if (rbLocal->isChecked()) {
        FLocationMode = lmLocal;
        // Order of the local step: check the package, show its warnings, ask whether an update is
        // running, then upload. If the warnings page comes up, go is false and warned true, so
        // nothing is saved yet; the resumed call with showWarnings false saves the path and goes
        // on.
        bool go = !showWarnings || h->IsPackageKosher(true);
        bool warned = false;
        if (go && showWarnings && ShowWarnPage(wpUpgradeLocation)) {
          go = false;
          warned = CurrentPage() == wpWarnWindow;
        }
        if (go) {
          if (usUpdateInProgress()) ShowErrorDlg(kUpdateInProgress);
          else SwitchPage(wpUpDownLoad);
        }
        if (!warned) FPacks->SavePaths(FLocationMode);
      } else {
        FLocationMode = lmFTP;
        FPacks->SavePaths(FLocationMode);
        SwitchPage(wpRemoteDownload);
      }
      break;
    }
    case wpRollback:
      // There is nothing left to terminate on this page, so the flag lets the wizard close without
      // the question.
      bSuccessFinish = true;
      close();
      break;
    case wpRebootConfirmation:
    case wpVelmLarkStartPage:
      SwitchPage(wpUpDownLoad);
      break;
    case wpCleanInstAdvanced:
      if (!QFileInfo(FRPMFileName).isFile()) {
        ShowWarningDlg(QStringLiteral("File \"%1\" does not exist! Select other file.").arg(FRPMFileName));
        return;
      }
      // Makes the progress page take the file from FRPMFileName instead of the package.
      bCleanInstallFromPackage = false;
      SwitchPage(wpUpDownLoad);
      break;
    case wpDependencies:
      if (CleanInstallDependencyHolder && CleanInstallDependencyHolder->IsReadyForExtract())
        SwitchPage(wpRebootConfirmation);
      else if (CleanInstallDependencyHolder && CleanInstallDependencyHolder->HasItemsReadyForUpload())
        InstallProcess()->UploadDependencies();
      break;
    case wpCleanInstStart: {
      if (FPacks->Count() == 0) return;
      FLocationMode = lmLocal;
      TPackHolder* h = FPacks->Items(0);
      if (showWarnings) {
        if (!h->IsPackageKosher(true)) return;
        if (ShowWarnPage(wpCleanInstStart)) return;
      }
      FPacks->SavePaths(FLocationMode);
      bCleanInstallFromPackage = true;
      // The VelmLark family installs onto its storage card: its state decides the next page.
      const std::int32_t type = UPD_GetSystemType(Globals().optVelmBoxIPAddress.toLocal8Bit().constData());
      // On these types a card in a state other than active leads to the card page, where it can be
      // formatted, and Next from there goes on to the progress page. If the updater cannot be
      // initialised, the wizard stays here.
      if (type == 3 || type == 6 || type == 7) {
        if (!TryToInitVelmLarkUpdater()) return;
        GetAndShowCFStatus();
        if (CFStatus != 7) {  // CF_CF_Active
          SwitchPage(wpVelmLarkStartPage);
          return;
        }
      }
      SwitchPage(wpUpDownLoad);
      break;
    }
    case wpGroupUpdate: {
      auto* group = GlobalVelmGroup().Group;
      std::vector<int> ids;
      if (group)
        for (int i = 0; i < group->Members()->Count(); ++i)
          if (group->Members()->GetItem(i)->UpdSelected) ids.push_back(group->Members()->GetItem(i)->member_id);
      // The ids and the packages that belong to them are set before the question below. After a No
      // they match the present ticks, and the next press of the button builds them again.
      FGroupMembersIds = ids;
      FPacks->UpdateIds(ids);
      if (group && !group->AreAllSelected4Upgrade() &&
          ShowQuestionDlg(QStringLiteral("At least one of the locations will not be updated at this time. Make sure "
                                         "that you will update it later.\r\n\r\nDo you want to proceed?")) != mrYes)
        return;
      // More than one package means that systems of several types were chosen, and each package
      // then needs its own location. A rollback needs no package at all.
      if (FWizardMode == uwmRollback) SwitchPage(wpRollback);
      else SwitchPage(FPacks->Count() > 1 ? wpLocationType : wpUpgradeLocation);
      break;
    }
    case wpWarnWindow: {
      // Back to the page that showed the warnings, without entering it again; its step goes on.
      const int back = FWarnReturnPage;
      FPageChangingConnected = false;
      FHelper.GoBack();
      FPageChangingConnected = true;
      CheckState();
      // Resumes the interrupted step without warnings. For the download page this reaches
      // TRemoteDownloadPage::NextPage, which orders the component files.
      if (back != wpUpDownLoad) ShowPage(back, false);
      break;
    }
    default:
      if (auto& h = PageHandlers[size_t(page)]) h->NextPage();
      break;
  }
}

// Ends running transfers and the download timer before it moves, so that nothing reports to a page
// that was left. Going back from the warnings must not enter the page behind them, since that
// would start its work anew.
void TUpdateSoft::bBackClick() {
  if (CurrentPage() == wpUpDownLoad) InstallProcess()->StopAll();
  FWizardButtonPressed = wbBack;
  RemoteDownload()->StopTimer();
  bSuccessFinish = false;
  const bool fromWarnings = CurrentPage() == wpWarnWindow;
  // With a history of location page, download page and warnings, the first GoBack reaches the
  // download page, whose packages were just refused. The loop below goes on to the location page.
  const bool fetchedRefused = fromWarnings && FWarnReturnPage == wpRemoteDownload;
  if (fromWarnings) RemoteDownload()->WarningsRefused();
  FPageChangingConnected = !fromWarnings;
  FHelper.GoBack();
  // The warnings of fetched packages refused: back to the page where their location is chosen.
  while (fetchedRefused && FHelper.BackPossible() && CurrentPage() != wpUpgradeLocation && CurrentPage() != wpPackLocations)
    FHelper.GoBack();
  FPageChangingConnected = true;
  CheckState();
}

void TUpdateSoft::bCloseClick() {
  FWizardButtonPressed = wbClose;
  close();
}

// Ends the current operation with a red message. bSuccessFinish means here that the wizard may
// close without asking, not that the operation went well.
void TUpdateSoft::ShowFMOperationFailure(const QString& message) {
  // A dependency upload fails on its own page, but the message label is on the progress page. With
  // bManualMode set, StartPage of that page returns at once, so the switch starts no new transfer.
  if (bManualMode && CurrentPage() != wpUpDownLoad) SwitchPage(wpUpDownLoad);
  lblDone->setText(QStringLiteral("Error: %1").arg(message));
  usSetColor(lblDone, QColor(255, 0, 0));
  pbUpDownloadProgress->setVisible(false);
  bSuccessFinish = true;
  bFinished = true;
  bClose->setEnabled(true);
  CheckState();
  // Set after CheckState, which applies the page's own rules to both buttons.
  bNext->setEnabled(true);
  bBack->setEnabled(false);
}

void TUpdateSoft::SetProgressCaption(const QString& text) {
  const QFontMetrics fm(lblDone->font());
  // The label may still be narrow before its first layout, so at least 200 pixels are assumed. A
  // text that does not fit is cut with an ellipsis and kept in full as the tool tip.
  const int width = std::max(lblDone->width(), 200);
  const QString cut = fm.elidedText(text, Qt::ElideRight, width);
  lblDone->setText(cut);
  lblDone->setToolTip(cut != text ? text : QString());
}

// A step is bold while it runs and ticked when it is done. Passing false twice returns it to its
// initial look.
void TUpdateSoft::MarkStep(QLabel* label, QLabel* image, bool running, bool done) {
  QFont f = label->font();
  f.setBold(running);
  label->setFont(f);
  image->setText(done ? QString(QChar(0x2714)) : QString());
}

// ---- the update user interface ----

void TUpdateSoft::ReceiveUpdateUIFile(const QString& source, const QString& dest, void (TUpdateSoft::*finished)()) {
  // Starts the download of one file of the update user interface. The finished method has to begin
  // with UpdateUIFileReceived, which collects the result and frees FUpdateUIThread for the next
  // file.
  auto t = std::make_unique<TReceiveFileThread>();
  t->SrcFileName = source;
  t->DestFileName = dest;
  // The next step is queued and runs in the form's thread. It must not run inside the callback,
  // because it waits for this thread and then deletes it.
  t->OnTerminate = [this, finished] { QTimer::singleShot(0, this, [this, finished] { (this->*finished)(); }); };
  FUpdateUIThread = std::move(t);
  FUpdateUIThread->start(QThread::LowPriority);
}

// Takes over the result of the download that has just ended. It is false when StopAll has already
// removed the thread, so a step that was still queued does nothing. A failed download is reported
// here, and the chain of downloads ends.
bool TUpdateSoft::UpdateUIFileReceived() {
  if (!FUpdateUIThread) return false;
  FUpdateUIThread->wait();
  const bool ok = FUpdateUIThread->OperationResult();
  const QString error = FUpdateUIThread->OperationError();
  FUpdateUIThread.reset();
  if (!ok) UpdateUIStepFailed(error);
  return ok;
}

void TUpdateSoft::UpdateUIStepFailed(const QString& message) {
  // PollRollback stopped its timer before the download began, so it has to be started again or the
  // end of the rollback would go unnoticed. In the other modes a failed download ends the
  // operation.
  if (FWizardMode == uwmRollback) {
    // The rollback goes on being followed.
    ShowError(message);
    FRollbackTimer->start(std::max(PollInterval, 1));
    return;
  }
  ShowFMOperationFailure(message);
}

// First of three downloads that follow one another: the library, its companion, then the
// signature. Each finished method starts the next one, and the last one runs the library. It is
// called once the system reports that its update user interface is ready.
void TUpdateSoft::DownloadUpdateUI() {
  MarkStep(lblDownloadUpdateUI, imgChckDownloadUpdateUI, true, false);
  SetProgressCaption(QStringLiteral("Update UI download progress"));
  ReceiveUpdateUIFile(TUpdateLibWrapper::UpdateUIFileName(), TUpdateLibWrapper::UpdateUIFullName(),
                      &TUpdateSoft::ReceiveUpdateUIFinished);
}

void TUpdateSoft::ReceiveUpdateUIFinished() {
  if (!UpdateUIFileReceived()) return;
  SetProgressCaption(QStringLiteral("Update UI DLL download progress"));
  ReceiveUpdateUIFile(TUpdateLibWrapper::UpdateUIDLLFileName(), TUpdateLibWrapper::UpdateUIDLLFullName(),
                      &TUpdateSoft::DownloadUpdateDLLFinished);
}

// The signature that the library is checked with before it is loaded.
void TUpdateSoft::DownloadUpdateDLLFinished() {
  if (!UpdateUIFileReceived()) return;
  ReceiveUpdateUIFile(TUpdateLibWrapper::UpdateUISigFileName(), TUpdateLibWrapper::UpdateUISigFullName(),
                      &TUpdateSoft::UpdateUISignatureFinished);
}

void TUpdateSoft::UpdateUISignatureFinished() {
  if (!UpdateUIFileReceived()) return;
  // A rollback shows its own page, where this step does not appear, so the tick is set on the
  // progress page only.
  MarkStep(lblDownloadUpdateUI, imgChckDownloadUpdateUI, false, CurrentPage() == wpUpDownLoad);
  bNext->setEnabled(true);
  bNext->setFocus();
  SetProgressCaption(QStringLiteral("Upload has completed successfully."));
  // Nobody waits for the help files; the library's wizard starts without them.
  DownloadHelpFilesInBackground();
  if (FWizardMode == uwmRollback) {
    // The rollback is still followed here: the library's wizard runs above this one.
    RunUpdateUI();
    // The interface restarts the system: the connection loss that follows is no failure.
    bSuccessFinish = true;
    FRollbackTimer->start(std::max(PollInterval, 1));
    return;
  }
  hide();
  // FinishClose asks InstallPending whether the package has to be reverted, so an interface that
  // did run is reported before the wizard closes.
  if (RunUpdateUI() && InstallProcess()) InstallProcess()->UpdateUIRun();
  bNeedsReconnect = true;
  bSuccessFinish = true;
  reject();  // hidden: closed without the close question
}

// Results of these downloads are not looked at. The threads are kept in FHelpThreads because they
// must outlive this call, and the destructor waits for them.
void TUpdateSoft::DownloadHelpFilesInBackground() {
  for (const auto& [source, dest] : {std::pair{TUpdateLibWrapper::UpdateUIHlpFileName(), TUpdateLibWrapper::UpdateUIHlpFullName()},
                                     std::pair{TUpdateLibWrapper::UpdateUICntFileName(), TUpdateLibWrapper::UpdateUICntFullName()}}) {
    auto t = std::make_unique<TReceiveFileThread>();
    t->SrcFileName = source;
    t->DestFileName = dest;
    t->start(QThread::LowPriority);
    FHelpThreads.push_back(std::move(t));
  }
}

// Loads the library, connects it to the system and runs its wizard. A failure at any step is shown
// and gives false. True means that the library's wizard was run, whatever it returned.
bool TUpdateSoft::RunUpdateUI() {
  TUpdateLibWrapper& lib = TUpdateLibWrapper::Instance();
  const QString file = TUpdateLibWrapper::UpdateUIFullName();
  if (!QFileInfo::exists(file)) {
    ShowError(QStringLiteral("Update UI is not found on %1").arg(file));
    return false;
  }
  if (!lib.LoadUpdateUI()) {
    ShowError(QStringLiteral("Can not load Update UI"));
    return false;
  }
  // Given before the connection is made, so the library has a receiver for messages from the first
  // contact with the agent.
  lib.SetMessageReceiverHandle(TUpdateLibWrapper::ReceiverWindowHandle());
  if (!lib.ConnectToUpdateAgent(Globals().optVelmBoxIPAddress)) {
    // Freeing also deletes the downloaded files, so another attempt needs a new download.
    lib.FreeUpdateUI();
    ShowError(QStringLiteral("Update UI can not Connect to UpdateAgent"));
    return false;
  }
  // The application's window stays hidden while the library's wizard runs.
  QPointer<QWidget> app = MainForm();
  const bool appShown = app && app->isVisible();
  const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
  if (appShown) {
    // Hiding the main window could otherwise count as closing the last window and end the program.
    // The former setting is restored afterwards, and app is checked again because the window may
    // be gone by then.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    app->hide();
  }
  lib.ShowWizard();
  if (appShown && app) app->show();
  if (appShown) QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
  return true;
}

// The row must be a valid package number; the mediator checks it before it calls. The dialog edits
// a copy, so cancelling changes nothing.
void TUpdateSoft::EditPackFtpLocation(int row) {
  TPackHolder* h = FPacks->Items(row);
  TFTPUpdateInfo info = h->FTPUpdate;
  TdlgFTPUpdate d(this);
  d.SetUpdateInfo(&info);
  if (d.MDISafeShowModal(this) != QDialog::Accepted) return;
  h->FTPUpdate = info;
  // The host data goes to the other packages as well, because TFTPLocationsMediator::CanNext
  // demands the same host, port and login for all of them.
  for (int i = 0; i < FPacks->Count(); ++i) FPacks->Items(i)->FTPUpdate.AssignHost(info);
  pvgPackLocations->InvalidateGrid();
}

// ---- single-component clean install ----

int TUpdateSoft::GetCleanInstallType() const {
  // 0 stands for the applications, 1 for the file system, 2 for the kernel. The number is used as
  // the index into CleanInstallVersions and as the install type of the transfer threads.
  if (rbCleanKernel->isChecked()) return 2;
  if (rbCleanFileSystem->isChecked()) return 1;
  return 0;
}

void TUpdateSoft::ShowDependencies() {
  const auto* d = CleanInstallDependencyHolder.get();
  for (int i = 0; i < 2 && d && i < d->Count(); ++i) {
    const TCleanInstallDependency* dep = d->Dependencies(i);
    stDependency[size_t(i)]->setText(dep->Caption());
    // Otherwise setting the text would write the name back into the dependency and run CheckState
    // for each row.
    const QSignalBlocker b(edDepFileName[size_t(i)]);
    edDepFileName[size_t(i)]->setText(dep->FileName);
  }
}

// ---- the storage card ----

QString TUpdateSoft::GetVelmLarkCF_StatusStr(int status) {
  switch (status) {
    case 0: return QStringLiteral("OK");
    case 1: return QStringLiteral("No CompactFlash");
    case 2: return QStringLiteral("No Partition");
    case 3: return QStringLiteral("Not Formatted");
    case 4: return QStringLiteral("No Velm Build");
    case 5: return QStringLiteral("Can't Switch Root To CompactFlash");
    case 6: return QStringLiteral("Previous system start failed");
    case 7: return QStringLiteral("CompactFlash is active");
    case 100: return QStringLiteral("System Error 100");
    default: return QStringLiteral("Unknown Status");
  }
}

void TUpdateSoft::GetAndShowCFStatus() {
  IPC_CompactFlash::t_CF_status st;
  std::memset(static_cast<void*>(&st), 0, sizeof st);
  // Assumed until the system answers, so a failed request shows up as "System Error 100" and keeps
  // Next disabled.
  CFStatus = 100;
  CFStatusDetails.clear();
  try {
    UPDLark_CF_GetStatus(&st);
    CFStatus = int(st.status);
    CFStatusDetails = QString::fromLocal8Bit(st.str ? st.str : "");
  } catch (...) {
    CFStatus = 100;
  }
  IPC_CompactFlash::t_CF_status_Free(&st);
  stCFStatus->setText(GetVelmLarkCF_StatusStr(CFStatus));
  usSetColor(stCFStatus, CFStatus == 0 ? QColor(0, 128, 0) : QColor(255, 0, 0));
  sbCFStatusDetails->setVisible(!CFStatusDetails.isEmpty());
}

// Also false when a format has ended but its thread object is still kept.
bool TUpdateSoft::FormatRunning() const { return CFFormatThread && CFFormatThread->isRunning(); }

void TUpdateSoft::btnFormatCFClick() {
  if (FormatRunning()) {
    ShowErrorDlg(QStringLiteral("CompactFlash format has already been started"));
    return;
  }
  // The thread object of an earlier format is kept until it is replaced below, so its end is
  // awaited first.
  if (CFFormatThread) CFFormatThread->wait();
  CF_Format_StatusDetails.clear();
  stFormatResCap->hide();
  stFormatRes->hide();
  sbFormResDetails->hide();
  auto t = std::make_unique<TFormatCFThread>();
  // Carries the result from OnFormatFinish to the report made after the thread has ended. Both
  // callbacks share it; -1 with an empty text remains if the format never reports.
  auto finished = std::make_shared<std::pair<int, QString>>(-1, QString());
  t->OnFormatFinish = [this, finished](int ret, const QString& text) {
    *finished = {ret, text};
    stFormatProgress->setText(QStringLiteral("Format Finished"));
  };
  TFormatCFThread* raw = t.get();
  // raw stays valid in the queued report because CFFormatThread keeps the object after its end,
  // until another format replaces it or the form goes.
  connect(raw, &QThread::finished, this, [this, raw, finished] {
    // The finishing report is queued after the format's own result.
    QTimer::singleShot(0, this, [this, raw, finished] {
      CFFormatThreadTerminated(raw->Status != cff_FailedToStart && raw->Status != cff_NotStarted, finished->first,
                               finished->second);
    });
  });
  CFFormatThread = std::move(t);
  CFFormatThread->start();
  bClose->setEnabled(false);  // the wizard stays until the card is formatted
}

// Shows how the format went. When it did not start, ret is ignored and a fixed text appears.
void TUpdateSoft::CFFormatThreadTerminated(bool started, int ret, const QString& details) {
  CF_Format_StatusDetails = details;
  stFormatRes->setText(started ? GetVelmLarkRunCmdStatusStr(ret) : QStringLiteral("Falied to Start Format Procedure"));
  stFormatResCap->show();
  stFormatRes->show();
  sbFormResDetails->setVisible(!details.isEmpty());
  stFormatProgress->hide();
  bClose->setEnabled(true);
  // The card is read again after the format, and CheckState then enables Next if its status has
  // become 0.
  GetAndShowCFStatus();
  CheckState();
}

// ---- rollback ----

void TUpdateSoft::StartRollback() {
  // The order names the systems by the ids of FGroupMembersIds. For a system without a group that
  // is a single entry with id 0.
  IPC_VelmGroups::t_rollback_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  std::vector<IPC_VelmGroups::t_fwupdate_box_info> boxes(FGroupMembersIds.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].box_uid = FGroupMembersIds[i];
    boxes[i].starttime = 0;
    boxes[i].upgtype = UpgradeType(0);
  }
  // The order points into the vector, which has to live until the call has returned. The memory
  // belongs to the vector, so the order is not given to a freeing function.
  order.boxs.len = xrpc_uint32_t(boxes.size());
  order.boxs.val = boxes.data();
  try {
    VelmG_Rollback_Start(&order);
  } catch (const EVelmDllException&) {
    stRollbackProgress->setText(QStringLiteral("Unable to start Rollback"));
    usSetColor(stRollbackProgress, QColor(255, 0, 0));
    ShowError(QStringLiteral("Unable to start Rollback"));
    // Nothing was started, so the wizard may be closed without the question.
    bSuccessFinish = true;
    bNext->setEnabled(true);
    return;
  }
  // Under UI automation the program ends once the rollback runs: the system restarts with it.
  if (IsUTCMode()) {
    OnVersionUpdate(FRollbackVersion);
    bSuccessFinish = true;
    if (TMainForm* main = MainForm()) main->close();
    close();
    return;
  }
  stRollbackProgress->setText(QStringLiteral("Rollback Started ..."));
  bClose->setEnabled(false);
  bNext->setEnabled(false);
  bBack->setEnabled(false);
  aniRollback->setVisible(true);
  // Switched on before the system restarts itself. TInstallProcess does the same ahead of
  // RPM_Reboot.
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(true);
  bNeedsReconnect = true;
  // At least one millisecond, since a timer with interval 0 fires whenever the event loop has
  // nothing else to do.
  FRollbackTimer->start(std::max(PollInterval, 1));
}

// Follows the rollback by the system's state. An interface that is ready gets downloaded and run,
// an idle system means the end, and other states are waited out until the next tick.
void TUpdateSoft::PollRollback() {
  try {
    const TUsStatus s = usReadStatus();
    if (s.RunTimeState == IPC_SC::RTS_FWUPDATE && s.FwuState == IPC_SC::FUS_UPDATE_UI_READY) {
      const int type = FPacks->Env().ConnectedSystemType;
      // After the interface has run, the timer starts again and may still find the same state.
      // FRollbackUIRun keeps it from being downloaded a second time. Types 8 and 9 are just waited
      // for.
      if (type != 8 && type != 9 && !FRollbackUIRun) {
        FRollbackUIRun = true;
        FRollbackTimer->stop();
        DownloadUpdateUI();
      }
      return;
    }
    if (s.RunTimeState != IPC_SC::RTS_IDLE) return;
    FRollbackTimer->stop();
    OnVersionUpdate(FRollbackVersion);
    RollbackFinished(s.LastResult == IPC_SC::ESC_ROLLBACK_SUCCESS);
  } catch (const EVelmDllException&) {
    FRollbackTimer->stop();
    // A lost connection ends the polling. It counts as success if the interface has already been
    // run, because bSuccessFinish was set then and the restart is expected; otherwise as a
    // failure.
    RollbackFinished(bSuccessFinish);
  }
}

// Reached from the polling, from a bus message and from a lost connection, so it stops the timer
// itself.
void TUpdateSoft::RollbackFinished(bool success) {
  FRollbackTimer->stop();
  bNext->setEnabled(true);
  bClose->setEnabled(true);
  // Set for a failed rollback too: there is no running operation left that closing could
  // terminate.
  bSuccessFinish = true;
  aniRollback->setVisible(false);
  stRollbackProgress->setText(success ? QStringLiteral("Rollback finished successfully.") : QStringLiteral("Rollback failed."));
  usSetColor(stRollbackProgress, success ? QColor(0, 0, 0) : QColor(255, 0, 0));
}

// A rollback that is still being polled is closed with the outcome known so far. The flags set at
// the end let ConfirmClose pass even during a format and ask for a reconnection.
void TUpdateSoft::ConnectionLost() {
  if (CurrentPage() == wpRollback && FRollbackTimer->isActive()) RollbackFinished(bSuccessFinish);
  if (FWizardMode == uwmCleanInstall) {
    try {
      // Done here because FinishClose skips the installer calls once the connection is lost.
      RPM_Finish();
    } catch (...) {
    }
  }
  bLostConnection = true;
  bNeedsReconnect = true;
}

// ---- closing ----

bool TUpdateSoft::ConfirmClose() {
  // This comes before the flags that allow closing: a running format keeps the wizard open even
  // after an earlier success. A lost connection lifts that, and the destructor then leaves the
  // thread to end by itself.
  if (FormatRunning() && !bLostConnection) return false;
  if (bSuccessFinish || bLostConnection || bForceClose) return true;
  // A disabled Close button blocks the window's own close and the Escape key too, since those also
  // end up here.
  if (!bClose->isEnabled()) return false;
  if (ShowQuestionDlg(QStringLiteral("Do you want to terminate %1?").arg(CurrentOperation)) != mrYes) return false;
  InstallProcess()->StopAll();
  return true;
}

// Single way out for button, window frame and Escape. FClosing stops a second call while the first
// is still closing, and FinishClose runs before the dialog ends.
void TUpdateSoft::reject() {
  if (FClosing) return;
  if (!ConfirmClose()) return;
  FClosing = true;
  FinishClose();
  TVelmDialog::reject();
}

void TUpdateSoft::closeEvent(QCloseEvent* e) {
  // The window is already being closed by reject(), or is hidden, so the event takes its normal
  // course. A visible window sends the request through reject() to get the question and the
  // clean-up.
  if (FClosing || !isVisible()) {
    TVelmDialog::closeEvent(e);
    return;
  }
  e->ignore();
  reject();
}

// Stops what may still report to the form, ends the installer session of a clean install and
// leaves two messages for the program's receiver. Installer calls are left out once the connection
// is lost.
void TUpdateSoft::FinishClose() {
  FRollbackTimer->stop();
  RemoteDownload()->WarningsRefused();  // closed on the fetched packages' warnings
  RemoteDownload()->StopTimer();
  InstallProcess()->StopAll();
  if (!bLostConnection && FWizardMode == uwmCleanInstall) {
    const QString packVersion = FPacks->Count() > 0 ? FPacks->Parsers(0).PackageVersion() : QString();
    // An unfinished installation is cancelled, unless the system already runs the version that the
    // package contains.
    if (!bSuccessFinish && GetProductVersion2() != packVersion) {
      try {
        RPM_Cancel();
      } catch (...) {
      }
    }
    try {
      RPM_Finish();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  TAdminDLLMessageReciever& receiver = TAdminDLLMessageReciever::Instance();
  // Closed with the unpacked update whose user interface never ran: the system is asked to revert
  // the package (the user interface reports that itself).
  if (!bLostConnection && InstallProcess() && InstallProcess()->InstallPending())
    QMetaObject::invokeMethod(
        &receiver, [&receiver] { receiver.Dispatch(VELM_U2A_RPM_REVERT_REQUEST, 0, 0); }, Qt::QueuedConnection);
  // Sent through the receiver's queue, so it is handled after this close has returned to the event
  // loop. The receiver is a single program-wide object and does not depend on the wizard.
  if (bNeedsReconnect && receiver.Started())
    QMetaObject::invokeMethod(
        &receiver, [&receiver] { receiver.Dispatch(VELM_U2A_UPGRADE_FINISHED, 0, 0); }, Qt::QueuedConnection);
}

// Handles the messages that the bus delivers to a registered window; the rest goes to the base
// class.
bool TUpdateSoft::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_FILE_OP_PROGRESS_STEP:
        // A dependency of a clean install uploads under its own bar.
        (pbCIDependencyProgress->isHidden() ? pbUpDownloadProgress : pbCIDependencyProgress)->setValue(int(m.WParam));
        return true;
      case VELM_MONITOR_TIMER:
        // The statuses are read at every third monitor message, and just while the group page is
        // showing, because each refresh asks the system.
        if (++FTimerCounter % 3 == 0 && CurrentPage() == wpGroupUpdate) UpdateStatuses();
        return true;
      case VELM_ROLLBACK_FINISHED:
        RollbackFinished(m.LParam != 0);
        return true;
      case VELM_ADMIN_LOGOUT:
        ConnectionLost();
        return true;
      case kCmStartRollback:
        StartRollback();
        return true;
      default:
        break;
    }
  }
  return TVelmDialog::event(e);
}

// ---- the progress page ----

TInstallProcess::~TInstallProcess() { StopAll(); }

// The timer exists only after the page has been started for the first time, hence the test for
// null.
bool TInstallProcess::Busy() const { return (FThread && FThread->isRunning()) || (FTimer && FTimer->isActive()); }

// Cancels the transfers and waits for them, which holds up the interface until the workers have
// stopped. Steps that were already queued then find no thread and return without doing anything,
// so the call may be repeated.
void TInstallProcess::StopAll() {
  if (FTimer) FTimer->stop();
  // The user interface's downloads belong to the same transfers: they stop with them.
  for (auto* t : {&FThread, &FForm->FUpdateUIThread}) {
    if (!*t) continue;
    (*t)->Cancel();
    (*t)->wait();
    t->reset();
  }
}

// Whether the connected system itself takes part. Without a master role it always does. For a
// master with id 3 the selection {3, 5} includes it and {5} does not; id 0 counts as itself.
bool TInstallProcess::AmISelected() const {
  if (!FForm->IsGroupMaster()) return true;
  const int me = FForm->MyGroupId();
  for (int id : FForm->GroupMembersIds())
    if (id == me || id == 0) return true;
  return false;
}

// Whether other systems of the group take part, which makes the distribution step necessary. For
// id 3 the selection {3, 5} says yes, while {3} and {0} say no.
bool TInstallProcess::AreForeginBoxesSelected() const {
  if (FForm->Packs().Env().EmergencyRecovery || !FForm->IsGroupMaster()) return false;
  const int me = FForm->MyGroupId();
  for (int id : FForm->GroupMembersIds())
    if (id != 0 && id != me) return true;
  return false;
}

// Shows the steps that this run will go through. For a master with id 3 and the selection {5}
// these are upload and distribution; for {3, 5} extraction and interface download are added. A
// clean install uploads and extracts only.
void TInstallProcess::PlaceAndShowHideStepCaptions() {
  TUpdateSoft& f = *FForm;
  const bool me = f.WizardMode() != uwmCleanInstall && AmISelected();
  const bool others = f.WizardMode() != uwmCleanInstall && AreForeginBoxesSelected();
  const bool distribute = others || (f.WizardMode() != uwmCleanInstall && !me);
  const bool extract = f.WizardMode() == uwmCleanInstall || me;
  const bool install = f.WizardMode() != uwmCleanInstall && me;
  f.lblDistribRPMs->setVisible(distribute);
  f.imgChckDistribRPMs->setVisible(distribute);
  f.lblExtractRPM->setVisible(extract);
  f.imgChckExtractRPM->setVisible(extract);
  f.lblDownloadUpdateUI->setVisible(install);
  f.imgChckDownloadUpdateUI->setVisible(install);
  for (auto [l, i] : {std::pair{f.lblUploadUpgrade, f.imgChckUploadUpgrade}, std::pair{f.lblDistribRPMs, f.imgChckDistribRPMs},
                      std::pair{f.lblExtractRPM, f.imgChckExtractRPM},
                      std::pair{f.lblDownloadUpdateUI, f.imgChckDownloadUpdateUI}})
    f.MarkStep(l, i, false, false);
  // A previous failure has coloured this label red, so it gets its normal colour back.
  usSetColor(f.lblDone, f.palette().color(QPalette::WindowText));
  f.lblDone->clear();
}

// Decides by mode, source of the files and progress so far what the page does. The work is queued
// rather than run here, because the page change that calls this is not finished yet.
void TInstallProcess::StartPage(bool& allow) {
  allow = true;
  // In this state the page was opened just to show an error, and a start would wipe it out.
  if (FForm->bManualMode) return;
  if (!FTimer) {
    FTimer = new QTimer(FForm);
    QObject::connect(FTimer, &QTimer::timeout, FForm, [this] {
      // FPass is 0 during the extraction, -1 during the distribution and -2 once the interface is
      // being downloaded. ProcessUpdate and StartExtraction replace this connection by one of
      // their own.
      if (FPass >= 0) PollExtraction();
    });
  }
  FForm->bFinished = false;
  FForm->bSuccessFinish = false;
  // The systems say which components they need; unanswered, the step ends with the error.
  QString orderError;
  // A clean install sends what the user chose and does not ask the systems.
  const bool asked = FForm->WizardMode() == uwmCleanInstall || FForm->Packs().AskWhatToUpload(&orderError);
  PlaceAndShowHideStepCaptions();
  if (!asked) {
    QTimer::singleShot(0, FForm, [this, orderError] { FForm->ShowFMOperationFailure(orderError); });
    return;
  }
  if (FForm->WizardMode() == uwmCleanInstall) {
    // A clean install comes to this page twice. The first time No is still checked and the files
    // are uploaded; then the restart question follows, and its Yes leads back here to extract
    // them.
    const bool extract = FForm->rbAgreeToReboot->isChecked();
    if (FForm->bCleanInstallFromPackage) {
      if (extract) QTimer::singleShot(0, FForm, [this] { ExtractCleanInstall(); });
      else QTimer::singleShot(0, FForm, [this] { UploadCleanInstall(); });
    } else {
      if (extract) QTimer::singleShot(0, FForm, [this] { ExtractNextOrMain(); });
      else QTimer::singleShot(0, FForm, [this] { UploadInstallRPM(); });
    }
    return;
  }
  // The component files were already fetched on the download page, so there is nothing to upload
  // and the start command is left out.
  if (FForm->LocationMode() == lmFTP) {
    QTimer::singleShot(0, FForm, [this] { ProcessUpdate(false); });
    return;
  }
  TUpdateSoft& f = *FForm;
  f.bClose->setEnabled(false);
  f.Packs().CleanRpms();
  f.Packs().StartCounter();
  // Puts components from an earlier attempt back to their first state, as UploadNext would
  // otherwise pass over them.
  for (int i = 0; i < f.Packs().Count(); ++i)
    for (auto& c : f.Packs().Parsers(i).PackageComponents) c.State = cidsInitial;
  f.SetProgressCaption(QStringLiteral("Upload progress"));
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, true, false);
  f.pbUpDownloadProgress->setValue(0);
  f.pbUpDownloadProgress->setVisible(true);
  UploadNext();
}

// Sends one component and returns; UploadFinished calls again until none is left. Two packages
// that need two components each take four rounds, and the fifth call starts the update.
void TInstallProcess::UploadNext() {
  TUpdateSoft& f = *FForm;
  TPacks& packs = f.Packs();
  for (int i = 0; i < packs.Count(); ++i) {
    TPackageParser& p = packs.Parsers(i);
    for (int type : UpdateOrder) {
      TDistribComponent& c = p.PackageComponents[size_t(type)];
      if (!c.Needed || c.State != cidsInitial) continue;
      packs.IncCounter();
      // Marked before the transfer starts, so the next call moves on to the following component. A
      // failure does not come back here, since FinishFileOperation ends the chain.
      c.State = cidsUploaded;
      auto t = std::make_unique<TSendRPMThread>();
      t->RPMFileName = c.FileName;
      t->RPMType = type;
      t->OnRPMStateChanged = [this](const QString& file, std::int32_t ty, TRPMState s) { OnRPMStateChanged(file, ty, int(s)); };
      t->OnTerminate = [this] { QTimer::singleShot(0, FForm, [this] { UploadFinished(); }); };
      FThread = std::move(t);
      FThread->start(QThread::LowPriority);
      return;
    }
  }
  // No component was needed anywhere, so no update is started. Close is the one button left
  // enabled.
  if (packs.UploadCounter() == 0) {
    f.SetProgressCaption(QStringLiteral("System already has a current firmware version"));
    f.pbUpDownloadProgress->setVisible(false);
    f.bSuccessFinish = true;
    f.bClose->setEnabled(true);
    f.CheckState();
    f.bBack->setEnabled(false);
    f.bNext->setEnabled(false);
    return;
  }
  ProcessUpdate(true);
}

// Collects the result of the worker thread and removes it. It is false without a message when the
// thread is gone or was cancelled, and false with an error on the page when it failed. Only true
// lets the next step run.
bool TInstallProcess::FinishFileOperation() {
  if (!FThread) return false;
  FThread->wait();
  const bool ok = FThread->OperationResult();
  const QString error = FThread->OperationError();
  const bool cancelled = FThread->ThreadIsTerminated();
  FThread.reset();
  if (cancelled) return false;
  if (!ok) FForm->ShowFMOperationFailure(error);
  return ok;
}

void TInstallProcess::UploadFinished() {
  if (FinishFileOperation()) UploadNext();
}

void TInstallProcess::OnRPMStateChanged(const QString& file, int type, int state, bool asyncOperations) {
  TUpdateSoft& f = *FForm;
  f.pbUpDownloadProgress->setVisible(state != rpmCheck);
  static const char* const captions[] = {"Upload progress", "", "Extract progress"};
  // Indexed by the state; clamping keeps an unexpected value inside the table.
  f.SetProgressCaption(QLatin1String(captions[std::clamp(state, 0, 2)]));
  // Extracted one by one, the bar tells how far along the update order the component is.
  const auto order = std::find(UpdateOrder.begin(), UpdateOrder.end(), type);
  // When the system extracts the package as a whole, no component can be told apart and the bar
  // stays at 0.
  const bool byComponent = state == rpmExtract && !asyncOperations && order != UpdateOrder.end();
  // The second of the three components in UpdateOrder gives 100 * 2 / 3 = 66, the last one 100.
  f.pbUpDownloadProgress->setValue(
      byComponent ? f.pbUpDownloadProgress->maximum() * int(order - UpdateOrder.begin() + 1) / 3 : 0);
  if (f.WizardMode() != uwmCleanInstall) {
    f.lblUploadUpgrade->setText(
        QStringLiteral("%1 RPM(s) (%2 %3 of %4)")
            .arg(state == rpmCheck ? QStringLiteral("Checking") : QStringLiteral("Uploading"), QFileInfo(file).fileName())
            .arg(f.Packs().UploadCounter())
            .arg(f.Packs().TotalRPMsToUpload()));
  } else if (state == rpmUpload) {
    f.lblUploadUpgrade->setText(QStringLiteral("Uploading %1 to Velm").arg(GetComponentNameByType(type)));
  } else if (state == rpmCheck) {
    f.lblUploadUpgrade->setText(QStringLiteral("Checking %1 signature").arg(GetComponentNameByType(type)));
  } else {
    f.lblExtractRPM->setText(QStringLiteral("Extracting %1")
                                 .arg(asyncOperations ? QStringLiteral("Package") : GetComponentNameByType(type)));
  }
}

// Goes on after the files have arrived. Other systems get theirs first, which PollDistribution
// follows; then the connected system extracts its own, or the work is finished if it is not
// selected.
void TInstallProcess::ProcessUpdate(bool start) {
  TUpdateSoft& f = *FForm;
  try {
    if (start) VelmG_Update_Start();
  } catch (const EVelmDllException& e) {
    f.ShowFMOperationFailure(e.Message());
    return;
  }
  if (AreForeginBoxesSelected()) {
    f.pbUpDownloadProgress->setValue(0);
    f.pbUpDownloadProgress->setVisible(true);
    f.SetProgressCaption(QStringLiteral("Distribution progress"));
    f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, false, true);
    f.bClose->setEnabled(false);
    f.bBack->setEnabled(false);
    f.MarkStep(f.lblDistribRPMs, f.imgChckDistribRPMs, true, false);
    FPass = -1;
    // One timer serves both polls. The old connection has to go, or a tick would run two of them.
    QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
    QObject::connect(FTimer, &QTimer::timeout, FForm, [this] { PollDistribution(); });
    FTimer->start(std::max(f.PollInterval, 1));
    return;
  }
  if (AmISelected()) StartExtraction();
  else FinishForeignBoxesUpdate();
}

// While files are being forwarded the bar follows the share done. Leaving that state ends the
// distribution, with an error only if the system is idle and reports a failed update.
void TInstallProcess::PollDistribution() {
  TUpdateSoft& f = *FForm;
  TUsStatus s;
  if (!usPollStatus(f, FTimer, s)) return;
  if (s.RunTimeState == IPC_SC::RTS_FWUPDATE && s.FwuState == IPC_SC::FUS_FILE_FORWARDING) {
    // Multiplied in 64 bits: 30,000,000 times 100 is already beyond a 32-bit integer. A
    // denominator of 0 shows as 0 percent.
    f.pbUpDownloadProgress->setValue(s.Denominator == 0 ? 0 : int(qint64(s.Numerator) * 100 / s.Denominator));
    return;
  }
  FTimer->stop();
  if (s.RunTimeState == IPC_SC::RTS_IDLE && s.LastResult == IPC_SC::ESL_FWU_FAILED) {
    f.ShowFMOperationFailure(QStringLiteral("Update failed."));
    return;
  }
  f.pbUpDownloadProgress->setValue(100);
  if (AmISelected()) StartExtraction();
  else FinishForeignBoxesUpdate();
}

// Ticks the step that came before, distribution or upload, and points the timer at PollExtraction.
// Progress is not measured here, so the bar is hidden.
void TInstallProcess::StartExtraction() {
  TUpdateSoft& f = *FForm;
  f.bClose->setEnabled(false);
  f.pbUpDownloadProgress->setVisible(false);
  f.SetProgressCaption(QString());
  if (AreForeginBoxesSelected()) f.MarkStep(f.lblDistribRPMs, f.imgChckDistribRPMs, false, true);
  else f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, false, true);
  f.bBack->setEnabled(false);
  f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, true, false);
  FPass = 0;
  QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
  QObject::connect(FTimer, &QTimer::timeout, FForm, [this] { PollExtraction(); });
  FTimer->start(std::max(f.PollInterval, 1));
  // Asked at once as well, because the system may have finished unpacking before the first tick.
  PollExtraction();
}

// Waits for the system to report that its interface is ready. A failed read has already stopped
// the timer and shown the error in usPollStatus.
void TInstallProcess::PollExtraction() {
  TUpdateSoft& f = *FForm;
  TUsStatus s;
  if (!usPollStatus(f, FTimer, s)) return;
  if (s.RunTimeState == IPC_SC::RTS_FWUPDATE && s.FwuState == IPC_SC::FUS_UPDATE_UI_READY) {
    FTimer->stop();
    f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, false, true);
    ShowCompletionStep();
    return;
  }
  // Still updating, so the next tick asks again. An idle system has left the update before its
  // interface was ready, which is a failure in either of the two messages below.
  if (s.RunTimeState != IPC_SC::RTS_IDLE) return;
  FTimer->stop();
  f.ShowFMOperationFailure(s.LastResult == IPC_SC::ESL_FWU_FAILED
                               ? QStringLiteral("Update failed.")
                               : QStringLiteral("Communication error with Velm box. Check Syslog for details"));
}

// End of an update that concerned other systems only; the connected one has nothing to extract and
// needs no interface.
void TInstallProcess::FinishForeignBoxesUpdate() {
  TUpdateSoft& f = *FForm;
  f.pbUpDownloadProgress->setVisible(false);
  f.SetProgressCaption(QStringLiteral("Firmware Update successfully finished"));
  if (AreForeginBoxesSelected())
    f.MarkStep(f.lblDistribRPMs, f.imgChckDistribRPMs, false, !f.lblDistribRPMs->isHidden());
  f.bSuccessFinish = true;
  f.bFinished = true;
  f.CheckState();
  f.bBack->setEnabled(false);
  f.bNext->setEnabled(true);
  // Set after CheckState. The wizard is left through Finish, which closes it without the question.
  f.bClose->setEnabled(false);
}

// The system has unpacked the update and waits for its user interface: it is downloaded and run.
void TInstallProcess::ShowCompletionStep() {
  FPass = -2;
  // From now on the system holds an unpacked update. If the wizard closes before the interface has
  // run, FinishClose asks for the package to be reverted.
  FInstallPending = true;
  FForm->DownloadUpdateUI();
}

// The steps of this page follow one another by themselves, so the button opens only at the end,
// after success or failure.
void TInstallProcess::CheckState() {
  FForm->bNext->setEnabled(FForm->bFinished);
  FForm->bBack->setEnabled(false);
}

void TInstallProcess::NextPage() {
  TUpdateSoft& f = *FForm;
  // In a clean install the flag is set where the installation ends or fails, so it is left alone
  // here and the closing question stays possible.
  if (f.WizardMode() != uwmCleanInstall) f.bSuccessFinish = true;
  f.close();
}

// ---- clean install from a package ----

void TInstallProcess::UploadCleanInstall() {
  // Sends the components of the package from a worker thread and leaves extraction for the second
  // visit to this page, after the restart has been agreed to.
  TUpdateSoft& f = *FForm;
  f.lblUpdateSteps->setText(QStringLiteral("Setup Steps:"));
  f.lblExtractRPM->setText(QStringLiteral("Extracting package"));
  f.lblDownloadUpdateUI->setVisible(false);
  f.imgChckDownloadUpdateUI->setVisible(false);
  f.lblDistribRPMs->setVisible(false);
  f.imgChckDistribRPMs->setVisible(false);
  f.bClose->setEnabled(false);
  f.SetProgressCaption(QStringLiteral("Upload progress"));
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, true, false);
  f.pbUpDownloadProgress->setValue(0);
  f.pbUpDownloadProgress->setVisible(true);
  // Set again only after the restart has been ordered; until then closing the wizard must not
  // announce a finished upgrade.
  f.bNeedsReconnect = false;
  f.Packs().CleanRpms();
  auto t = std::make_unique<TUploadCleanInstallPackageThread>(TCleanInstallTarget::FromProgram());
  // The thread borrows the parser from the form's packages, so they must not be rebuilt while it
  // runs. StopAll waits for the thread before the form gives them up.
  t->Parser = &f.Packs().Parsers(0);
  t->OnRPMStateChanged = [this](const QString& file, std::int32_t ty, TRPMState s) { OnRPMStateChanged(file, ty, int(s)); };
  t->OnTerminate = [this] { QTimer::singleShot(0, FForm, [this] { CleanInstallThreadFinished(false); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
}

// Second part of the clean install. The upload is ticked straight away because this point is
// reached only after it succeeded.
void TInstallProcess::ExtractCleanInstall() {
  TUpdateSoft& f = *FForm;
  f.bClose->setEnabled(false);
  f.pbUpDownloadProgress->setVisible(true);
  f.SetProgressCaption(QString());
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, false, true);
  f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, true, false);
  f.bBack->setEnabled(false);
  // In emergency recovery the system is not asked to prepare itself; otherwise a refusal ends the
  // installation before a file is touched.
  if (!f.Packs().Env().EmergencyRecovery) {
    try {
      SCAPPM_PrepareForCleanInstall();
    } catch (const EVelmDllException& e) {
      f.ShowFMOperationFailure(e.Message());
      return;
    }
  }
  const TCleanInstallTarget target = TCleanInstallTarget::FromProgram();
  auto t = std::make_unique<TExtractCleanInstallPackageThread>(target);
  t->Parser = &f.Packs().Parsers(0);
  // Tells the progress display whether the system extracts as a whole or component by component.
  t->OnRPMStateChanged = [this, async = target.AsyncOperations](const QString& file, std::int32_t ty, TRPMState s) {
    OnRPMStateChanged(file, ty, int(s), async);
  };
  t->OnTerminate = [this] { QTimer::singleShot(0, FForm, [this] { CleanInstallThreadFinished(true); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
}

// Shared end of upload and extraction. After the upload comes the restart question, whose Yes
// returns to the progress page; after the extraction the system is restarted.
void TInstallProcess::CleanInstallThreadFinished(bool extract) {
  if (!FinishFileOperation()) return;
  TUpdateSoft& f = *FForm;
  if (!extract) {
    f.bClose->setEnabled(true);
    f.SwitchPage(wpRebootConfirmation);
    return;
  }
  f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, false, true);
  // Switched on ahead of the restart, which cuts the connection, and taken back if the restart is
  // refused, since the link then stays in use.
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(true);
  try {
    RPM_Reboot();
  } catch (const EVelmDllException& e) {
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    f.ShowFMOperationFailure(e.Message());
    return;
  }
  // Makes FinishClose announce the finished upgrade to the program.
  f.bNeedsReconnect = true;
  f.pbUpDownloadProgress->setVisible(false);
  f.SetProgressCaption(QStringLiteral("Installation has completed successfully."));
  f.bClose->setEnabled(true);
  f.bSuccessFinish = true;
  f.bFinished = true;
  f.CheckState();
  f.bNext->setEnabled(true);
  f.bNext->setFocus();
}

// ---- clean install of one component ----

void TInstallProcess::UploadInstallRPM() {
  // Sends the single component chosen on the advanced page. The type from the radio buttons goes
  // with the file and also names the component in the step captions.
  TUpdateSoft& f = *FForm;
  const QString component = GetComponentNameByType(f.GetCleanInstallType());
  f.lblUploadUpgrade->setText(QStringLiteral("Uploading %1 package to %2").arg(component, QStringLiteral("Velm")));
  f.lblUpdateSteps->setText(QStringLiteral("Setup Steps:"));
  f.lblExtractRPM->setText(QStringLiteral("Extracting %1").arg(component));
  for (QWidget* x : {static_cast<QWidget*>(f.lblDownloadUpdateUI), static_cast<QWidget*>(f.imgChckDownloadUpdateUI),
                     static_cast<QWidget*>(f.lblDistribRPMs), static_cast<QWidget*>(f.imgChckDistribRPMs)})
    x->hide();
  f.bClose->setEnabled(false);
  f.SetProgressCaption(QStringLiteral("Upload progress"));
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, true, false);
  f.pbUpDownloadProgress->setValue(0);
  f.pbUpDownloadProgress->setVisible(true);
  f.Packs().CleanRpms();
  auto t = std::make_unique<TInstallSendRPMThread>(TCleanInstallTarget::FromProgram());
  t->RPMFileName = f.FRPMFileName;
  t->SetInstallType(f.GetCleanInstallType());
  t->OnRPMStateChanged = [this](const QString& file, std::int32_t ty, TRPMState st) { OnRPMStateChanged(file, ty, int(st)); };
  t->OnTerminate = [this] { QTimer::singleShot(0, FForm, [this] { InstallSendRPMFinished(); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
}

// After the upload the holder works out from the file's name, without its folder, what else the
// component needs. With nothing needed the restart question follows, otherwise the page that asks
// for the missing files.
void TInstallProcess::InstallSendRPMFinished() {
  if (!FinishFileOperation()) return;
  TUpdateSoft& f = *FForm;
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, false, true);
  try {
    f.CleanInstallDependencyHolder->CheckForFileDependencies(QFileInfo(f.FRPMFileName).fileName());
  } catch (const EVelmInstallError& e) {
    f.ShowFMOperationFailure(e.Message());
    return;
  }
  f.bClose->setEnabled(true);
  f.SwitchPage(f.CleanInstallDependencyHolder->IsEmpty() ? wpRebootConfirmation : wpDependencies);
}

// Uploads one dependency per call: the first that has a file name and was not sent yet. With entry
// 0 uploaded and entry 1 named, index becomes 1. If none qualifies, nothing happens.
void TInstallProcess::UploadDependencies() {
  TUpdateSoft& f = *FForm;
  TCleanInstallDependencyHolder& d = *f.CleanInstallDependencyHolder;
  int index = -1;
  for (int i = 0; i < d.Count() && index < 0; ++i)
    if (d.Dependencies(i)->State == cidsInitial && !d.Dependencies(i)->FileName.trimmed().isEmpty()) index = i;
  if (index < 0) return;
  TCleanInstallDependency* dep = d.Dependencies(index);
  try {
    dep->CheckFile();
  } catch (const EVelmInstallError& e) {
    ShowError(e.Message());
    return;
  }
  f.pbCIDependencyProgress->setValue(0);
  // event() sends the progress steps to this bar as long as it is not hidden, so it has to be
  // visible before the transfer starts.
  f.pbCIDependencyProgress->show();
  f.stCIDependencyUpload->setText(QStringLiteral("Uploading %1 ...").arg(GetComponentNameByType(dep->InstallType)));
  f.stCIDependencyUpload->show();
  auto t = std::make_unique<TInstallSendRPMThread>(TCleanInstallTarget::FromProgram());
  t->RPMFileName = dep->FileName;
  t->SetInstallType(dep->InstallType);
  t->DependencyIndex = index;
  t->OnTerminate = [this, index] { QTimer::singleShot(0, FForm, [this, index] { SendDependencyFinished(index); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
  // Called after the start, when Busy() is true, so that Next is disabled during the transfer.
  f.CheckState();
}

// Does not use FinishFileOperation, because the dependency bar has to be hidden on failure and
// cancellation as well, and the error needs bManualMode to appear on the progress page.
void TInstallProcess::SendDependencyFinished(int index) {
  if (!FThread) return;
  FThread->wait();
  const bool ok = FThread->OperationResult();
  const QString error = FThread->OperationError();
  const bool cancelled = FThread->ThreadIsTerminated();
  FThread.reset();
  TUpdateSoft& f = *FForm;
  f.pbCIDependencyProgress->hide();
  f.stCIDependencyUpload->hide();
  if (cancelled) return;
  TCleanInstallDependencyHolder& d = *f.CleanInstallDependencyHolder;
  if (!ok) {
    f.bManualMode = true;
    f.ShowFMOperationFailure(error);
    return;
  }
  TCleanInstallDependency* dep = d.Dependencies(index);
  // Marked before the checks that follow, as they go by the states of the entries.
  dep->State = cidsUploaded;
  try {
    // An uploaded dependency may have needs of its own, so its name is checked like that of the
    // component.
    d.CheckForFileDependencies(QFileInfo(dep->FileName).fileName());
  } catch (const EVelmInstallError& e) {
    f.bManualMode = true;
    f.ShowFMOperationFailure(e.Message());
    return;
  }
  // Three ways on: send the next file that is already named, go to the restart question when the
  // holder is ready for extraction, or show the page again so the user can name what is missing.
  if (d.HasItemsReadyForUpload()) {
    UploadDependencies();
  } else if (d.IsReadyForExtract()) {
    f.SwitchPage(wpRebootConfirmation);
  } else {
    f.ShowDependencies();
    f.CheckState();
  }
}

// Dependencies first, the last uploaded one first, then the component itself.
void TInstallProcess::ExtractNextOrMain() {
  // Extracts one file per call and is called again by InstallExtractFinished. With entries 0 and 1
  // uploaded the order is entry 1, entry 0, then the component with index -1.
  TUpdateSoft& f = *FForm;
  TCleanInstallDependencyHolder& d = *f.CleanInstallDependencyHolder;
  f.bClose->setEnabled(false);
  f.bBack->setEnabled(false);
  f.MarkStep(f.lblUploadUpgrade, f.imgChckUploadUpgrade, false, true);
  int index = -1;
  // The search runs backwards because an entry found later may be needed by an earlier one.
  // Entries already extracted have a different state and are skipped.
  for (int i = d.Count() - 1; i >= 0 && index < 0; --i)
    if (d.Dependencies(i)->State == cidsUploaded) index = i;
  auto t = std::make_unique<TInstallExtractRPMThread>(TCleanInstallTarget::FromProgram());
  if (index >= 0) {
    const TCleanInstallDependency* dep = d.Dependencies(index);
    f.lblExtractRPM->setText(QStringLiteral("Extracting %1").arg(GetComponentNameByType(dep->InstallType)));
    // Consulted by ShowCleanInstallFinished, which restarts the system only if this is true.
    PerformReboot = f.Packs().Env().ConnectedSystemType != 9;
    t->RPMFileName = QFileInfo(dep->FileName).fileName();
    t->SetInstallType(dep->InstallType);
    t->DependencyIndex = index;
  } else {
    f.lblExtractRPM->setText(QStringLiteral("Extracting %1").arg(GetComponentNameByType(f.GetCleanInstallType())));
    t->RPMFileName = QFileInfo(f.FRPMFileName).fileName();
    t->SetInstallType(f.GetCleanInstallType());
  }
  f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, true, false);
  f.pbUpDownloadProgress->setVisible(false);
  t->OnTerminate = [this, index] { QTimer::singleShot(0, FForm, [this, index] { InstallExtractFinished(index); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
}

// An index of 0 or more is a dependency: it is marked, so the next search passes over it, and the
// work goes on. With -1 the component itself is done.
void TInstallProcess::InstallExtractFinished(int dependency) {
  if (!FinishFileOperation()) return;
  TUpdateSoft& f = *FForm;
  if (dependency >= 0) {
    f.CleanInstallDependencyHolder->Dependencies(dependency)->State = cidsExtracted;
    ExtractNextOrMain();
    return;
  }
  ShowCleanInstallFinished();
}

void TInstallProcess::ShowCleanInstallFinished() {
  TUpdateSoft& f = *FForm;
  f.MarkStep(f.lblExtractRPM, f.imgChckExtractRPM, false, true);
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(true);
  try {
    // The receiver mode is set before this call and restored if it fails, as in
    // CleanInstallThreadFinished. Without a restart the success is reported all the same.
    if (PerformReboot) RPM_Reboot();
  } catch (const EVelmDllException& e) {
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    f.ShowFMOperationFailure(e.Message());
    return;
  }
  f.bNeedsReconnect = true;
  f.SetProgressCaption(QStringLiteral("Installation has completed successfully."));
  f.bClose->setEnabled(true);
  f.bSuccessFinish = true;
  f.bFinished = true;
  f.CheckState();
  f.bNext->setEnabled(true);
  f.bNext->setFocus();
}

// ---- the remote download page ----

TRemoteDownloadPage::~TRemoteDownloadPage() {
  StopTimer();
  // A transfer still under way is awaited, since a running QThread must not be destroyed.
  if (FThread) FThread->wait();
}

void TRemoteDownloadPage::StopTimer() {
  if (FForm->DownloadStatusTimer) FForm->DownloadStatusTimer->stop();
}

void TRemoteDownloadPage::StartTimer() { FForm->DownloadStatusTimer->start(); }

// Starts the download that the system makes from the FTP server. State then goes from dsPack, the
// packages, over dsReceivePack, their copies on this PC, to dsRpm, the component files, and ends
// on the progress page. A failure leaves it at dsFailed.
void TRemoteDownloadPage::StartPage(bool& allow) {
  TUpdateSoft& f = *FForm;
  State = dsIdle;
  Names.clear();
  for (int i = 0; i < int(f.GroupMembersIds().size()); ++i) Names << f.GroupMemberName(i);
  f.dgDownloading->setRowCount(int(f.GroupMembersIds().size()));
  f.lblDownloading->setText(QStringLiteral("Downloading package file:"));
  FAwaitingWarnings = false;
  // If the request is refused, the page change is called off and State stays idle, so a tick would
  // do nothing.
  allow = f.Packs().StartDownloadPacks();
  if (!allow) return;
  State = dsPack;
  FReadErrorShown = false;
  UpdateProgress();
  Repaint();
  StartTimer();
}

// The page goes on by itself, so Next is off. PackDownloadFinished turns it on when warnings wait
// for an answer.
void TRemoteDownloadPage::CheckState() {
  FForm->bBack->setEnabled(ProgressState != IPC_VelmGroups::DS_IN_PROGRESS);
  FForm->bNext->setEnabled(false);
}

void TRemoteDownloadPage::UpdateProgress() {
  // Marks the whole read, including the error box, as under way and clears the mark on every way
  // out. TimerTick tests it, because ticks still arrive while that box is open.
  struct Reading {
    bool& flag;
    explicit Reading(bool& f) : flag(f) { flag = true; }
    ~Reading() { flag = false; }
  } reading(FReading);
  IPC_VelmGroups::t_download_progress p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  try {
    VelmG_Get_Download_Progress(&p);
  } catch (const EVelmDllException& e) {
    IPC_VelmGroups::t_download_progress_Free(&p);
    // Nothing is known of the download until a read succeeds again. The timer goes on asking (a
    // lost connection comes back through the reconnection); the failure is shown once, not at
    // every tick.
    ProgressState = IPC_VelmGroups::DS_NONE;
    Progress.clear();
    if (!FReadErrorShown) {
      FReadErrorShown = true;
      ShowDLLException(e);
    }
    return;
  }
  FReadErrorShown = false;
  ProgressState = int(p.state);
  Progress.clear();
  // The entries are copied, texts included, because the record is freed right after the loop.
  for (std::uint32_t i = 0; i < p.boxs_progress.len; ++i) {
    const auto& b = p.boxs_progress.val[i];
    Progress.push_back(TDownloadItem{b.box.box_uid, b.size, b.pos, b.is_finished, b.is_error,
                                     QString::fromUtf8(b.error_message ? b.error_message : "")});
  }
  IPC_VelmGroups::t_download_progress_Free(&p);
}

// Finds the progress entry for a grid row, or -1 for a row out of range or a system without an
// entry. The entries need not come in the order of the rows.
int TRemoteDownloadPage::GetBoxIndex(int row) const {
  const auto& ids = FForm->GroupMembersIds();
  if (row < 0 || row >= int(ids.size())) return -1;
  int id = ids[size_t(row)];
  const bool home = id == 0;
  // Id 0 is the connected system. If it belongs to a group, its progress may come under its group
  // id: with the list {0} and a group id of 4 an entry for 4 matches, and so does one for 0.
  if (home && FForm->HasGroupRole()) id = FForm->MyGroupId();
  for (int i = 0; i < int(Progress.size()); ++i)
    if (Progress[size_t(i)].BoxUid == id || (home && Progress[size_t(i)].BoxUid == 0)) return i;
  return -1;
}

TCommonGlyphKind TRemoteDownloadPage::GetGlyphKind(int row) const {
  const int i = GetBoxIndex(row);
  // There is no glyph before the download is in progress. After that an error takes precedence
  // over a finished mark.
  if (i < 0 || ProgressState < IPC_VelmGroups::DS_IN_PROGRESS) return cgkNoGlyph;
  const TDownloadItem& it = Progress[size_t(i)];
  return it.IsError ? cgkError : it.IsFinished ? cgkFlatChecked : cgkFlatUnChecked;
}

bool TRemoteDownloadPage::HasErrors() const {
  for (const auto& p : Progress)
    if (p.IsError) return true;
  return false;
}

void TRemoteDownloadPage::Repaint() {
  TUpdateSoft& f = *FForm;
  // The names take a third of the grid as it first appears; the bars the rest.
  if (!FColumnsSized && f.dgDownloading->isVisible()) {
    f.dgDownloading->setColumnWidth(1, f.dgDownloading->width() / 3);
    FColumnsSized = true;
  }
  for (int row = 0; row < f.dgDownloading->rowCount(); ++row) {
    const int i = GetBoxIndex(row);
    // The third text is the label that the bar shows. The 8 pixels taken off are the delegate's
    // margins of 4 on each side, and the minimum of 1 covers a column that is still too narrow.
    const QString texts[] = {QString(), row < Names.size() ? Names[row] : QString(),
                             i >= 0 && ProgressState > IPC_VelmGroups::DS_STARTING
                                 ? DownloadBar(Progress[size_t(i)], std::max(f.dgDownloading->columnWidth(2) - 8, 1), Position).Label
                                 : QString()};
    for (int c = 0; c < 3; ++c) {
      auto* item = f.dgDownloading->item(row, c);
      if (!item) f.dgDownloading->setItem(row, c, item = new QTableWidgetItem);
      item->setText(texts[c]);
    }
    SetItemGlyph(f.dgDownloading->item(row, 0), GetGlyphKind(row));
    if (i >= 0 && ProgressState > IPC_VelmGroups::DS_STARTING)
      f.dgDownloading->item(row, 2)->setData(Qt::UserRole, int(i));
  }
}

// Advances the animation, reads the progress and, when the system reports the end, moves to the
// next phase. Packages are then copied to this PC; finished component files lead to the progress
// page.
void TRemoteDownloadPage::TimerTick() {
  // Moves on even when the read is skipped, and runs from 0 to 15, as DownloadBar divides the
  // width by 16.
  Position = (Position + 1) % 16;
  // A tick inside the box of a failed read waits for it to be answered.
  if (FReading || (State != dsPack && State != dsRpm)) return;
  // Lost until the program has logged in again: a read on a link the library has restored but
  // the program not yet logged in to would break that login.
  if (ConnectionBroken()) return;
  UpdateProgress();
  CheckState();
  Repaint();
  if (ProgressState != IPC_VelmGroups::DS_FINISHED) return;
  if (State == dsPack) {
    // The next phase is carried by worker threads instead of the timer. If a package failed,
    // nothing is copied and the grid keeps showing the error.
    StopTimer();
    State = dsReceivePack;
    if (!HasErrors()) {
      // Gathers the questions of the packages, which are put to the user together after the last
      // one has been checked.
      PackFlags = 0;
      PackIndex = 0;
      StartPackReceiving(0);
    }
  } else if (!HasErrors()) {
    StopTimer();
    FForm->SwitchPage(wpUpDownLoad);
  }
}

// Copies a package from the system to this PC so that its contents can be read here. FThread holds
// one transfer at a time.
void TRemoteDownloadPage::StartPackReceiving(int index) {
  TPackHolder* h = FForm->Packs().Items(index);
  auto t = std::make_unique<TReceiveFileThread>();
  t->SrcFileName = h->LocalPack();
  t->DestFileName = h->FullLocalPack();
  t->OnTerminate = [this] { QTimer::singleShot(0, FForm, [this] { PackDownloadFinished(); }); };
  FThread = std::move(t);
  FThread->start(QThread::LowPriority);
}

// Checks the package that has just arrived and starts the next one; after the last come the
// questions, then the warnings, then the order for the component files. Without a thread the call
// is left over and does nothing.
void TRemoteDownloadPage::PackDownloadFinished() {
  if (!FThread) return;
  FThread->wait();
  const bool ok = FThread->OperationResult();
  const QString error = FThread->OperationError();
  FThread.reset();
  if (!ok) {
    Failed(error);
    return;
  }
  TUpdateSoft& f = *FForm;
  TPackHolder* h = f.Packs().Items(PackIndex);
  // From here the package is read from its local copy.
  h->PackFileName = h->FullLocalPack();
  if (!h->IsPackageKosher(false, &PackFlags)) {
    Failed(QString());
    return;
  }
  if (++PackIndex < f.Packs().Count()) {
    StartPackReceiving(PackIndex);
    return;
  }
  if (!f.Packs().ShowQuestions(PackFlags)) {
    Failed(QString());
    return;
  }
  // Warnings wait on their page for a button: Next comes back through NextPage, Back refuses.
  f.FWizardButtonPressed = wbNone;
  if (f.ShowWarnPage(wpRemoteDownload)) {
    // ShowWarnPage also gives true when a malformed warning kept the page from opening. No button
    // could answer it then, so the download ends.
    if (f.CurrentPage() != wpWarnWindow) {  // the warnings could not be shown
      Failed(QString());
      return;
    }
    FAwaitingWarnings = true;
    // CheckState has disabled Next for the page before, so it is enabled here for the warnings.
    f.bNext->setEnabled(true);
    return;
  }
  OrderComponents();
}

// Second phase: the system fetches the component files that the packages call for. State and timer
// are set before the request, and Failed takes both back if it is refused.
void TRemoteDownloadPage::OrderComponents() {
  TUpdateSoft& f = *FForm;
  State = dsRpm;
  FReadErrorShown = false;
  StartTimer();
  f.lblDownloading->setText(QStringLiteral("Downloading %1:").arg(QStringLiteral("RPM files")));
  if (!f.Packs().SendRemoteDownloadRequest()) {
    Failed(QString());
    return;
  }
  // Read at once, so that the grid does not show the finished packages until the first tick.
  UpdateProgress();
  Repaint();
}

// Reached when the user goes on from the warnings page. Without waiting warnings it does nothing,
// so a stray press cannot order the files twice.
void TRemoteDownloadPage::NextPage() {
  if (!FAwaitingWarnings) return;
  FAwaitingWarnings = false;
  OrderComponents();
}

// Called on Back and again when the wizard closes. The flag makes the call harmless if no warnings
// are waiting.
void TRemoteDownloadPage::WarningsRefused() {
  if (!FAwaitingWarnings) return;
  FAwaitingWarnings = false;
  Failed(QString());
}

// Stops the page in its failed state. An empty message shows no box; callers pass one when the
// reason was already shown or the user refused.
void TRemoteDownloadPage::Failed(const QString& message) {
  State = dsFailed;
  StopTimer();
  if (!message.isEmpty()) ShowError(message);
}

// ---- several system types ----

void TLocationTypePage::CheckState() {
  FForm->bBack->setEnabled(true);
  FForm->bNext->setEnabled(true);
}

void TLocationTypePage::NextPage() {
  // The choice decides which mediator the package locations page uses, so it is stored before the
  // switch.
  FForm->FLocationMode = FForm->rbTypeFTP->isChecked() ? lmFTP : lmLocal;
  FForm->SwitchPage(wpPackLocations);
}

// ---- package locations ----

int TPackLocationsMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return FForm->Packs().Count(); }

void TPackLocationsMediator::GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(childIndex, -1);
}

// Null for a row outside the present list of packages; the callers test for it.
TPackHolder* TPackLocationsMediator::Pack(VelmGrid::TRowData row) const {
  const int i = RowDataToInt(row, -1);
  return i >= 0 && i < FForm->Packs().Count() ? FForm->Packs().Items(i) : nullptr;
}

QVariant TPackLocationsMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                              VelmGrid::TGetCellValuePurpose) {
  const TPackHolder* h = Pack(row);
  if (!h) return QString();
  return colTag == 0 ? ModelName(h->SystemType) : Location(h);
}

// Used on each entry of the page, as the mediator may have changed from local to FTP. An open
// editor belongs to the former mediator and is cancelled before the change.
void TPackLocationsMediator::SetupGrid(VelmGrid::TVedavoGrid* grid) {
  grid->CancelEdit();
  if (grid->Mediator() != this) {
    grid->SetMediator(nullptr);
    grid->SetMediator(this);
  }
  grid->UpdateRowCount();
  grid->InvalidateGrid();
}

// The page number handed to the base is where Next leads: local packages go straight to the
// upload. The editor is created once, hidden, and lent to the grid for the cell being edited.
TLocalLocationsMediator::TLocalLocationsMediator(TUpdateSoft* form) : TPackLocationsMediator(form, wpUpDownLoad) {
  // The file-name edit: typed, or chosen with its button in the package open dialog.
  editor = new QLineEdit(form->pvgPackLocations->parentWidget());
  editor->setObjectName(QStringLiteral("fePath"));
  editor->hide();
  QAction* browse = editor->addAction(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  browse->setObjectName(QStringLiteral("fePathBrowse"));
  browse->setToolTip(QStringLiteral("Browse"));
  QObject::connect(browse, &QAction::triggered, editor, [this] {
    VelmGrid::TVedavoGrid* grid = FForm->pvgPackLocations;
    // Taken before the dialog opens, because the editing may end and the current row may change
    // while it is open.
    TPackHolder* h = Pack(grid->CurrentRowData());
    const QString current = editor->text();
    QFileDialog d(editor, QStringLiteral("Open Velm Update Package"), QFileInfo(current).path(),
                  QStringLiteral("Velm Distribution Package (*.pack)"));
    d.setObjectName(QStringLiteral("odPack"));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("pack"));
    if (!QFileInfo(current).fileName().isEmpty()) d.selectFile(QFileInfo(current).fileName());
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    const QString chosen = QDir::toNativeSeparators(d.selectedFiles().first());
    // The edit keeps the file for Enter; the package takes it at once in case the editing ended.
    editor->setText(chosen);
    editor->setModified(true);
    if (h) h->PackFileName = chosen;
    grid->InvalidateGrid();
  });
}

QString TLocalLocationsMediator::Location(const TPackHolder* h) const { return h->PackFileName; }

void TLocalLocationsMediator::SetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row, const QVariant& value) {
  if (TPackHolder* h = Pack(row); h && colTag == 1) h->PackFileName = value.toString();
}

void TLocalLocationsMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType& editType) {
  editType = colTag == 1 ? VelmGrid::TEditType::etCustomEdit : VelmGrid::TEditType::etNone;
}

void TLocalLocationsMediator::SetCellEditControl(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType,
                                                 QWidget*& editControl) {
  // The grid uses this shared edit for the location column, so a single row can be edited at a
  // time.
  if (colTag == 1) editControl = editor;
}

// Checks the packages in three rounds: a file is named and acceptable, the versions agree, and the
// questions gathered in flags are answered. The first failure ends it, and the page stays.
bool TLocalLocationsMediator::CanNext() {
  TPacks& packs = FForm->Packs();
  unsigned flags = 0;
  for (int i = 0; i < packs.Count(); ++i) {
    TPackHolder* h = packs.Items(i);
    if (h->PackFileName.trimmed().isEmpty()) {
      ShowErrorDlg(QStringLiteral("Please specify pack file location for: %1.").arg(ModelName(h->SystemType)));
      return false;
    }
    if (!h->IsPackageKosher(true, &flags)) return false;
  }
  // The others are compared with the first package, which is enough to show that they agree.
  // Systems of different types have to get the same version.
  for (int i = 1; i < packs.Count(); ++i) {
    TPackHolder* a = packs.Items(0);
    TPackHolder* h = packs.Items(i);
    if (h->Parser().RealVersion() != a->Parser().RealVersion()) {
      ShowErrorDlg(QStringLiteral("Packages for %1 and %2 contain different versions: \r\n%1 - %3\r\n%2 - %4")
                       .arg(ModelName(a->SystemType), ModelName(h->SystemType), a->Parser().RealVersion(),
                            h->Parser().RealVersion()));
      return false;
    }
  }
  return packs.ShowQuestions(flags);
}

// FTP packages lead to the download page, because the files still have to be fetched.
TFTPLocationsMediator::TFTPLocationsMediator(TUpdateSoft* form) : TPackLocationsMediator(form, wpRemoteDownload) {}

QString TFTPLocationsMediator::Location(const TPackHolder* h) const { return h->FTPUpdate.CreateUrl(); }

void TFTPLocationsMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType& editType) {
  editType = colTag == 1 ? VelmGrid::TEditType::etDialog : VelmGrid::TEditType::etNone;
}

void TFTPLocationsMediator::DoEditing(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row) {
  const int i = RowDataToInt(row, -1);
  // The location is edited in a dialog instead of in the cell, so there is no SetCellValue for it
  // here.
  if (colTag == 1 && i >= 0 && i < FForm->Packs().Count()) FForm->EditPackFtpLocation(i);
}

// Host, port and login have to match those of the first package; just the path may differ. The
// first one is compared with itself, which passes, so the loop needs no special case.
bool TFTPLocationsMediator::CanNext() {
  TPacks& packs = FForm->Packs();
  for (int i = 0; i < packs.Count(); ++i) {
    TPackHolder* h = packs.Items(i);
    if (h->FTPUpdate.IsBlank()) {
      ShowErrorDlg(QStringLiteral("Please specify pack file location for: %1.").arg(ModelName(h->SystemType)));
      return false;
    }
    const TFTPUpdateInfo& a = packs.Items(0)->FTPUpdate;
    if (h->FTPUpdate.Host != a.Host || h->FTPUpdate.Port != a.Port || h->FTPUpdate.Login != a.Login) {
      ShowErrorDlg(QStringLiteral("Hosts or login data for %1 and %2 are different.")
                       .arg(ModelName(packs.Items(0)->SystemType), ModelName(h->SystemType)));
      return false;
    }
  }
  return true;
}

TPackLocationsPage::TPackLocationsPage(TUpdateSoft* form)
    : TPageHandler(form),
      FLocalMediator(std::make_unique<TLocalLocationsMediator>(form)),
      FFTPMediator(std::make_unique<TFTPLocationsMediator>(form)) {}

TPackLocationsPage::~TPackLocationsPage() {
  if (FForm->pvgPackLocations) {
    // An editor that is still open must not write its text into a package while the wizard goes,
    // and the grid must let go of the mediators before they are destroyed.
    FForm->pvgPackLocations->SetSaveEditChanges(false);
    FForm->pvgPackLocations->SetMediator(nullptr);
  }
}

// Chosen at each call, since the user may go back and change between local and FTP.
TPackLocationsMediator* TPackLocationsPage::Mediator() const {
  return FForm->LocationMode() == lmLocal ? static_cast<TPackLocationsMediator*>(FLocalMediator.get()) : FFTPMediator.get();
}

void TPackLocationsPage::StartPage(bool& allow) {
  allow = true;
  Mediator()->SetupGrid(FForm->pvgPackLocations);
}

void TPackLocationsPage::CheckState() {
  FForm->bBack->setEnabled(true);
  FForm->bNext->setEnabled(true);
}

void TPackLocationsPage::NextPage() {
  FForm->pvgPackLocations->HideEditor();  // what is typed counts
  TPackLocationsMediator* m = Mediator();
  if (!m->CanNext()) return;
  // Saved after the checks, so paths that were refused are not remembered.
  FForm->Packs().SavePaths(FForm->LocationMode());
  FForm->SwitchPage(m->NextPage());
}

// Entry point for the three modes. A running update blocks a new update only, whereas a package
// being reverted blocks the rollback and the clean install too. The wizard runs modally and is
// destroyed on return.
void UpdateSystem(bool rpmIsReverting, TUpdateWizardMode mode) {
  if (mode == uwmUpdate && usUpdateInProgress()) {
    ShowInfoDlg(kUpdateInProgress);
    return;
  }
  if (rpmIsReverting) {
    ShowInfoDlg(QStringLiteral("Velm is rolling back the previous installation attempt, which can take a few "
                               "minutes.\r\nPlease, try again later."));
    return;
  }
  std::unique_ptr<TUpdateSoft> w = TUpdateSoft::CreateWizard(MainForm(), mode);
  // CanProcess has shown the reason if it refuses, so there is no message here.
  if (w->CanProcess()) w->MDISafeShowModal(MainForm());
}

// ---- UI-test wrapper ----

namespace {

// Lets UI tests drive the wizard by command names. If the control is not the wizard, F is null and
// the commands answer with an error.
class TUTCUpdateWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCUpdateWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TUpdateSoft>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCUpdateWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) {
      F->close();
      return 0;
    }
    if (c == QLatin1String("Next") || c == QLatin1String("Finish")) return SimpleButton(F->bNext);
    if (c == QLatin1String("InstallNew") || c == QLatin1String("RollbackToBackup")) {
      // Opens another wizard from inside the test command and returns only after it has closed,
      // because UpdateSystem runs it modally.
      UpdateSystem(false, c == QLatin1String("InstallNew") ? uwmUpdate : uwmRollback);
      return 0;
    }
    if (c == QLatin1String("Yes")) return SelectRadioButton(F->rbAgreeToReboot);
    if (c == QLatin1String("No")) return SelectRadioButton(F->rbNotAgreeToReboot);
    return -1;  // "Back", "RollbackToArchive" and unknown commands
  }

  // The text goes through the edits, so their textChanged handlers store it in the package as if
  // it had been typed.
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Local Drive")) return SetText(F->edLocalRPMName, P2());
    if (n == QLatin1String("Location")) return SetText(F->edCleanPackFileName, P2());
    return false;
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    const auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    if (n == QLatin1String("GetBtnNextStatus")) return b(F->bNext->isEnabled());
    // The mark for the shortcut key is removed, so a test compares against "Next   >>" or
    // "Finish".
    if (n == QLatin1String("GetBtnNextCaption")) return F->bNext->text().remove(QLatin1Char('&'));
    if (n == QLatin1String("IsYesVisible")) return b(F->rbAgreeToReboot->isVisible());
    if (n == QLatin1String("GetActivePage")) return F->Notebook->currentWidget()->objectName();
    // Known names that can be set but have no value to read, so the answer is empty instead of an
    // error.
    if (n == QLatin1String("Local Drive") || n == QLatin1String("Location")) return {};
    return QStringLiteral("Error!!!");
  }

 private:
  TUpdateSoft* F;
};

}  // namespace

// Connects the wizard to the program in three ways: the wrapper for UI tests, the start-up hook
// with the mode as a plain number, and the window registry.
void RegisterUpdateSoftware() {
  RegisterFormWrapper(&TUpdateSoft::staticMetaObject, &TUTCUpdateWrapper::Create);
  StartupHooks().UpdateSystem = [](bool reverting, int mode) { UpdateSystem(reverting, TUpdateWizardMode(mode)); };
  TWindowRegistry::Register(QStringLiteral("TUpdateSoft"), [](QWidget*) -> QWidget* {
    UpdateSystem(false, uwmUpdate);
    // The wizard has run to its end inside the call and destroyed itself, so there is no window to
    // hand back.
    return nullptr;
  });
}
