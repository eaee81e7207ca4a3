/*
 * Keeps an FTP location and edits it in a dialog, switches the debug log, and copies log folders
 * from the system to a local directory. The dialog reads its controls into a fresh location on
 * every change, checks that copy, and writes it to the caller's object only on OK. The debug log
 * functions share one stored option, so a log that was on can be started again at the next program
 * start. The download form fills its list when built and then works through the selected folders
 * one by one, reporting errors as it goes.
 */
#include "MaintenanceTools.h"
#include "core/VelmOptions.h"

#include "common/AdminGlyphs.h"
#include "common/DebugOutput.h"
#include "common/IPDomainUtils.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/SystemController.h"
#include "grid/ErrorList.h"
#include "grid/VelmSpin.h"
#include "core/VelmConnection.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"
#include "uilib/Debug_Server.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHostAddress>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Asked of HasEditRight in EnDisable; without this right the form still lists the folders, but OK
// stays disabled.
constexpr int kMaintRightDownloadLogFiles = 33;

}  // namespace

// ---- FTP location ---------------------------------------------------------------------------

void TFTPUpdateInfo::SetPath(const QString& path) { FPath = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed(); }

QString TFTPUpdateInfo::CreateUrl() const {
  if (IsBlank()) return {};
  QString prefix = QStringLiteral("ftp://");
  if (!Login.isEmpty()) {
    prefix += Login;
    if (!Password.isEmpty()) prefix += QLatin1Char(':') + QString(Password.size(), QLatin1Char('*'));
    prefix += QLatin1Char('@');
  }
  return QStringLiteral("%1%2:%3/%4").arg(prefix, Host).arg(Port).arg(FPath);
}

// The path plays no part, so two packages on one server under one account count as the same host.
// The comparison is case-sensitive, also for the host name.
bool TFTPUpdateInfo::SameHost(const TFTPUpdateInfo& o) const {
  return Login == o.Login && Password == o.Password && Port == o.Port && Host == o.Host;
}

// Copies just the fields SameHost compares, so SameHost is true afterwards, while this location
// keeps its own path. A field added to one of the two methods belongs in the other.
void TFTPUpdateInfo::AssignHost(const TFTPUpdateInfo& o) {
  Host = o.Host;
  Login = o.Login;
  Password = o.Password;
  Port = o.Port;
}

// Password keeps the value it had before the call. The key names must match those in Save.
void TFTPUpdateInfo::Load(const QString& section) {
  qtvcl::IniFile ini(FullIniFileName());
  Login = ini.ReadString(section, QStringLiteral("Login"), QString());
  // -1 marks a missing entry, which then becomes the usual FTP port.
  Port = ini.ReadInteger(section, QStringLiteral("Port"), -1);
  if (Port == -1) Port = 21;
  Host = ini.ReadString(section, QStringLiteral("Host"), QString());
  // Goes through SetPath so that a path typed into the settings file by hand gets the same form as
  // one from the dialog.
  SetPath(ini.ReadString(section, QStringLiteral("FTPPath"), QString()));
}

void TFTPUpdateInfo::Save(const QString& section) const {
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteString(section, QStringLiteral("Login"), Login);
  ini.WriteInteger(section, QStringLiteral("Port"), Port);
  ini.WriteString(section, QStringLiteral("Host"), Host);
  ini.WriteString(section, QStringLiteral("FTPPath"), FPath);
}

// The checks are independent, so one location can give several errors: an empty path reports both
// the blank path and the wrong extension. The extension must be in lower case; "a.PACK" is
// refused.
QStringList CheckFTPUpdateInfo(const TFTPUpdateInfo& info) {
  QStringList errors;
  QString text;
  if (!IsValidHostName(info.Host, text, ipMandatory)) errors << text;
  if (info.Path().isEmpty()) errors << QStringLiteral("Path cannot be blank");
  if (!info.Path().endsWith(QStringLiteral(".pack"), Qt::CaseSensitive))
    errors << QStringLiteral("Wrong path extension. Should be \"%1\".").arg(QStringLiteral(".pack"));
  return errors;
}

TdlgFTPUpdate::TdlgFTPUpdate(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgFTPUpdate"));
  setWindowTitle(QStringLiteral("FTP Update Settings"));
  edLogin = new QLineEdit(this);
  edPassword = new QLineEdit(this);
  edPassword->setEchoMode(QLineEdit::Password);
  velmsePort = new VelmGrid::TVelmSpinEdit(this);
  velmsePort->setObjectName(QStringLiteral("velmsePort"));
  velmsePort->SetMinMax(1, 65535);
  velmsePort->SetValue(21);
  edHost = new QLineEdit(this);
  edPath = new QLineEdit(this);
  // Every error of a location is of level error.
  elConflicts = new VelmGrid::TErrorList(this);
  elConflicts->setObjectName(QStringLiteral("elConflicts"));
  elConflicts->setFixedHeight(48);
  if (TGlyphsDM* glyphs = GlyphsDM()) elConflicts->SetImages(glyphs->ImageList);
  // The list holds no errors of its own; it asks for FErrors through this handler, so FErrors has
  // to be current before UpdateList is called.
  elConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    for (const QString& e : FErrors) lines.Add(e);
  };
  elConflicts->OnGetGlyphIndex = [](QObject*, qintptr) { return int(cgkError); };
  btOK = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Login:"), edLogin);
  form->addRow(QStringLiteral("Password:"), edPassword);
  form->addRow(QStringLiteral("Port:"), velmsePort);
  form->addRow(QStringLiteral("Host:"), edHost);
  form->addRow(QStringLiteral("Path:"), edPath);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btOK, cancel, help}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(elConflicts);
  main->addLayout(buttons);
  // Connected only now because CheckErrors uses elConflicts, btOK and all the fields, which must
  // exist by then.
  for (QLineEdit* e : {edLogin, edPassword, edHost, edPath}) connect(e, &QLineEdit::textChanged, this, [this] { CheckErrors(); });
  velmsePort->OnChange = [this](QObject*) { CheckErrors(); };
  // Confirm runs before accept, so the caller's location is already filled when the dialog closes.
  connect(btOK, &QPushButton::clicked, this, [this] {
    Confirm();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  CheckErrors();
}

// The dialog keeps the pointer, not a copy, so the object must live until Confirm is done. Passing
// the same pointer again returns early and leaves the user's edits alone. Null detaches the
// location: the fields keep their text and Confirm copies nothing.
void TdlgFTPUpdate::SetUpdateInfo(TFTPUpdateInfo* info) {
  if (info == FUpdateInfo) return;
  FUpdateInfo = info;
  if (!info) return;
  edLogin->setText(info->Login);
  edPassword->setText(info->Password);
  velmsePort->SetValue(info->Port);
  edHost->setText(info->Host);
  edPath->setText(info->Path());
  // Needed although the edits trigger checks themselves: setText with an unchanged text sends no
  // signal.
  CheckErrors();
}

TFTPUpdateInfo TdlgFTPUpdate::ControlsInfo() const {
  TFTPUpdateInfo i;
  i.Login = edLogin->text();
  i.Password = edPassword->text();
  i.Port = velmsePort->GetValue();
  i.Host = edHost->text();
  // SetPath tidies the text before it is checked, so "upd\a.pack " is judged and stored as
  // "upd/a.pack".
  i.SetPath(edPath->text());
  return i;
}

void TdlgFTPUpdate::CheckErrors() {
  FErrors = CheckFTPUpdateInfo(ControlsInfo());
  elConflicts->UpdateList();
  btOK->setEnabled(FErrors.isEmpty());
}

// The state of btOK stands for "no errors", so a direct call with faulty fields changes nothing.
// Otherwise the whole location is replaced, password included.
void TdlgFTPUpdate::Confirm() {
  if (FUpdateInfo && btOK->isEnabled()) *FUpdateInfo = ControlsInfo();
}

// ---- debug log ------------------------------------------------------------------------------

bool DebugLogOn() { return DGSRV_Running(); }

// The option is written before the library is called, so it records the wish even if the start
// fails. The folder matters only when switching on.
void EnableDebugLog(bool on, const QString& folder) {
  // Kept for the next start of the program.
  SetOption(&TVelmOptions::optStartDebugServer, on);
  if (!on) {
    DGSRV_Stop();
    return;
  }
  // The library makes the folder; a relative one lies in the program's state folder.
  DGSRV_Start(folder.toLocal8Bit().constData());
}

// The state comes from the library each time; unlike the debug log, this switch stores no option.
bool XRPCMonOn() { return XRPCMON_Running(); }
void XRPCMonSet(bool on) { XRPCMON_Set(on ? 1 : 0); }
void FlipXRPCMon() { XRPCMonSet(!XRPCMonOn()); }

QString DebugLogFolder() {
  TConnection* c = VelmConnection();
  const QString host = c ? c->Host() : QString();
  const QString controller = QHostAddress(quint32(CurrentApplicationIP(AT_SC))).toString();
  // Both values go in with one arg call, so a "%2" inside the entered host is not taken for a
  // placeholder.
  QString name = controller == host ? controller : QStringLiteral("%1 (%2)").arg(host, controller);
  // The address as entered stays a plain name inside the log folder.
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_')).remove(QChar(0));
  // "." would mean "Logs" itself and ".." its parent folder, so either becomes "_".
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("_");
  return QStringLiteral("Logs/") + name + QLatin1Char('/');
}

void FlipDebugLog() { EnableDebugLog(!DebugLogOn(), DebugLogFolder()); }

bool DebugLogStoredOn() { return Options().optStartDebugServer; }

// Does nothing when the log is already running, so a repeated call does not start it twice.
void RestartStoredDebugLog() {
  if (DebugLogStoredOn() && !DebugLogOn()) EnableDebugLog(true, DebugLogFolder());
}

// ---- Download Log Files ---------------------------------------------------------------------

bool IsPlainLogName(const QString& name) {
  // A name that passes stays one level below the folder it is appended to: "sc1" passes, while
  // "a/b", "..\x" and ".." do not.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
         !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

TfrmLogFilesUpload::TfrmLogFilesUpload(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmLogFilesUpload"));
  setWindowTitle(QStringLiteral("Download Log Files"));
  auto* to = new QGroupBox(QStringLiteral("Download To Directory"), this);
  auto* tl = new QHBoxLayout(to);
  DirEdit = new QLineEdit(to);
  DirEdit->setObjectName(QStringLiteral("DirEdit"));
  btBrowse = new QPushButton(QStringLiteral("..."), to);
  tl->addWidget(DirEdit, 1);
  tl->addWidget(btBrowse);
  auto* avail = new QGroupBox(QStringLiteral("Available Log Files"), this);
  auto* al = new QVBoxLayout(avail);
  TLogsList = new QListWidget(avail);
  TLogsList->setObjectName(QStringLiteral("TLogsList"));
  TLogsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  al->addWidget(TLogsList);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btOK, btCancel, help}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addWidget(to);
  main->addWidget(avail, 1);
  main->addLayout(buttons);
  connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
  connect(btOK, &QPushButton::clicked, this, [this] { Download(); });
  connect(TLogsList, &QListWidget::itemSelectionChanged, this, [this] { EnDisable(); });
  connect(btBrowse, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), DirEdit->text());
    // An empty result means the user cancelled, and the old directory stays.
    if (!d.isEmpty()) DirEdit->setText(d);
  });
  DirEdit->setText(Options().optUploadLogDir);
  LoadList();
}

void TfrmLogFilesUpload::LoadList() {
  TLogsList->clear();
  try {
    // If this call throws, the list stays empty after the clear above, and EnDisable below then
    // disables OK.
    TLogsList->addItems(VelmGetLogDirList(QString()));
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  EnDisable();
}

void TfrmLogFilesUpload::EnDisable() {
  btOK->setEnabled(TLogsList->currentItem() != nullptr && HasEditRight(kMaintRightDownloadLogFiles));
}

// Works through the selected rows in list order. A folder with a refused name, a failed file list,
// a declined overwrite or a failed mkpath is skipped and not counted: three selected with one
// declined return 2.
int TfrmLogFilesUpload::Download() {
  // Trailing separators are cut because one is added again for each target; "logs//" becomes
  // "logs", while a lone "/" stays.
  QString folder = DirEdit->text();
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
  // mkpath also succeeds when the directory already exists.
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(folder));
    return 0;
  }
  int done = 0;
  for (int row = 0; row < TLogsList->count(); ++row) {
    if (!TLogsList->item(row)->isSelected()) continue;
    const QString server = TLogsList->item(row)->text();
    const QString target = folder + QLatin1Char('/') + server;
    // A name from the system becomes a folder here only when it is a plain name.
    if (!IsPlainLogName(server)) {
      ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(target));
      continue;
    }
    QStringList files;
    try {
      // Fetched before the target folder is made, so a failed request leaves no empty folder
      // behind.
      files = VelmGetLogFileList(server);
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
      continue;
    }
    // Answering No skips just this folder. Yes deletes nothing here; the transfer goes into the
    // existing folder.
    if (QFileInfo::exists(target)) {
      if (VelmMessageDlg(QStringLiteral("Directory \"%1\" already exists. Overwrite?").arg(target), mtConfirmation,
                         mbYes | mbNo, 0) != mrYes)
        continue;
    } else if (!QDir().mkpath(target)) {
      ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(target));
      continue;
    }
    VelmGrid::TdlgProgress progress(this);
    progress.StartProgress(int(files.size()), QStringLiteral("Transferring Log Files ..."), false);
    for (const QString& f : files) {
      // The first two handlers report the error and go on with the next file; the last one ends
      // this folder's loop. StopProgress runs in either case.
      try {
        VelmGetLogFile(target, server, f);
      } catch (const ECommunicationError& e) {
        ShowDLLException(e);
      } catch (const EVelmDllException& e) {
        ShowErrorDlg(QStringLiteral("Transfer Failed: %1").arg(e.Message()));
      } catch (const std::exception&) {
        ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(target));
        break;
      }
      progress.StepIt();
    }
    progress.StopProgress();
    ++done;
  }
  return done;
}

// Cancel also ends up here through close, so the directory is remembered whether or not anything
// was downloaded.
void TfrmLogFilesUpload::closeEvent(QCloseEvent* e) {
  SetOption(&TVelmOptions::optUploadLogDir, DirEdit->text());
  QWidget::closeEvent(e);
}

// Every bus message is consumed here. After a new login the rights may differ, so OK is evaluated
// again.
bool TfrmLogFilesUpload::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) EnDisable();
    return true;
  }
  return QWidget::event(e);
}
