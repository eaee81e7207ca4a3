#include "ToolServices.h"

#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "uilib/files/FileExports.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>


// ---- mobile client version ---------------------------------------------------------------------

QString GetVelmmobileVersion() {
  QTemporaryDir folder;
  const QString local = folder.filePath(QStringLiteral("velmmobile-info"));
  try {
    if (!folder.isValid()) throw EVelmError(QStringLiteral("no temporary folder"));
    FM_RecvFile("velmmobile/bb/velmmobile.jad", QFile::encodeName(local).constData());
  } catch (const EVelmError& e) {
    __DP(QStringLiteral("Unable to download file: ") + e.Message());
    return QStringLiteral("unknown");
  }
  QFile f(local);
  if (!f.open(QIODevice::ReadOnly)) {
    __DP(QStringLiteral("Unable to download file: ") + f.errorString());
    return QStringLiteral("unknown");
  }
  // Lines of a name, a colon and a value.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed() == "MIDlet-Version")
      return QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return QString();
}

// ---- documents ---------------------------------------------------------------------------------

namespace tool_services {

QStringList ConfigDirs() {
  QStringList dirs{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
  const QString more = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
  dirs += more.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  return dirs;
}

QStringList ApplicationDirs() {
  QStringList dirs;
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    dirs << d + QStringLiteral("/applications");
  return dirs;
}

// The desktop file of an id, searched in the application folders ("a-b.desktop" may live in a/b.desktop).
QString DesktopFilePath(const QString& id) {
  for (const QString& dir : ApplicationDirs()) {
    if (QFileInfo::exists(dir + QLatin1Char('/') + id)) return dir + QLatin1Char('/') + id;
    QString nested = id;
    nested.replace(QLatin1Char('-'), QLatin1Char('/'));
    if (QFileInfo::exists(dir + QLatin1Char('/') + nested)) return dir + QLatin1Char('/') + nested;
  }
  return {};
}

// Whether the desktop file names a program that is installed.
bool DesktopFileRuns(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  bool entry = false;
  QString exec, tryExec;
  bool hidden = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      entry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!entry) continue;
    if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5);
    else if (line.startsWith(QLatin1String("TryExec="))) tryExec = line.mid(8);
    else if (line == QLatin1String("Hidden=true")) hidden = true;
  }
  if (hidden) return false;
  const QString program = !tryExec.isEmpty() ? tryExec : exec.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
  if (program.isEmpty()) return false;
  if (program.startsWith(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
  return !QStandardPaths::findExecutable(program).isEmpty();
}

// Desktop file ids listed for the type in the key of a mimeapps.list or mimeinfo.cache section.
QStringList ListedApplications(const QString& file, const QString& section, const QString& mime) {
  QFile f(file);
  QStringList out;
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  bool inSection = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
      continue;
    }
    if (inSection && line.startsWith(mime + QLatin1Char('=')))
      out += line.mid(mime.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  return out;
}

}  // namespace tool_services

QString DocumentApplication(const QString& documentPath) {
  using namespace tool_services;
  QString mime = QMimeDatabase().mimeTypeForFile(documentPath).name();
  // Without the desktop's MIME database the administrator's manual is still known by its suffix.
  if (mime.isEmpty() && QFileInfo(documentPath).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
    mime = QStringLiteral("application/pdf");
  if (mime.isEmpty()) return {};
  QStringList lists;
  for (const QString& d : ConfigDirs()) lists << d + QStringLiteral("/mimeapps.list");
  for (const QString& d : ApplicationDirs()) lists << d + QStringLiteral("/mimeapps.list");
  QStringList candidates;
  for (const QString& l : lists) candidates += ListedApplications(l, QStringLiteral("Default Applications"), mime);
  for (const QString& l : lists) candidates += ListedApplications(l, QStringLiteral("Added Associations"), mime);
  for (const QString& d : ApplicationDirs())
    candidates += ListedApplications(d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mime);
  for (const QString& id : candidates) {
    const QString path = DesktopFilePath(id.trimmed());
    if (!path.isEmpty() && DesktopFileRuns(path)) return id.trimmed();
  }
  return {};
}

bool IsAcrobatNeeded(const QString& documentPath) {
  if (!QFileInfo::exists(documentPath))
    throw EPDFViewError(QStringLiteral("File \"%1\" is not found").arg(documentPath).toStdString());
  return DocumentApplication(documentPath).isEmpty();
}

void CheckForAcrobat(const QString& documentPath, QObject* window, quint32 message) {
  TDownloadAndStartResult result = dsr_OK;
  if (IsAcrobatNeeded(documentPath)) {
    // No installer is fetched and run: the administrator installs a reader from the system's
    // own software sources.
    ShowInfoDlg(QStringLiteral("There is no application associated with Portable Document Format files on your "
                               "computer.\r\nPlease install a PDF reader with your system's software manager."));
    result = dsr_Cancel;
  }
  if (window) qtvcl::MessageBus::Post(window, message, qintptr(result), 0);
}

bool ShowDocument(const QString& documentPath) {
  if (IsAcrobatNeeded(documentPath)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(documentPath).absoluteFilePath()));
}

// ---- driver upgrade question -------------------------------------------------------------------

TdlgPSQLUpgradeConfirm::TdlgPSQLUpgradeConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgPSQLUpgradeConfirm"));
  setWindowTitle(QStringLiteral("MySQL Upgrade Confirmation"));
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  body->addWidget(icon);
  auto* texts = new QVBoxLayout;
  lbCurrent = new QLabel(this);
  lbCurrent->setObjectName(QStringLiteral("lbCurrent"));
  lbNew = new QLabel(this);
  lbNew->setObjectName(QStringLiteral("lbNew"));
  texts->addWidget(lbCurrent);
  texts->addWidget(lbNew);
  texts->addWidget(new QLabel(QStringLiteral("Do you want to upgrade it now?"), this));
  body->addLayout(texts, 1);
  root->addLayout(body);
  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton(QStringLiteral("Yes"), this);
  btnYes->setObjectName(QStringLiteral("btnYes"));
  btnYes->setDefault(true);
  btnNo = new QPushButton(QStringLiteral("No"), this);
  btnNo->setObjectName(QStringLiteral("btnNo"));
  btnIgnore = new QPushButton(QStringLiteral("No, &do not ask me again"), this);
  btnIgnore->setObjectName(QStringLiteral("btnIgnore"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addStretch(1);
  for (QPushButton* b : {btnYes, btnNo, btnIgnore, btnHelp}) buttons->addWidget(b);
  root->addLayout(buttons);
  connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
  connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
  connect(btnIgnore, &QPushButton::clicked, this, &TdlgPSQLUpgradeConfirm::btnIgnoreClick);
  SetCurrentVersion(QString());
  SetNewVersion(QString());
}

void TdlgPSQLUpgradeConfirm::SetCurrentVersion(const QString& v) {
  lbCurrent->setText(QStringLiteral("The MySQL ODBC driver installed on your computer is version ") + v);
}

void TdlgPSQLUpgradeConfirm::SetNewVersion(const QString& v) {
  lbNew->setText(QStringLiteral("It is recommended that you upgrade to the current version ") + v);
}

void TdlgPSQLUpgradeConfirm::btnIgnoreClick() {
  const QFileInfo driver(DriverFileName);
  ShowInfoDlg(QStringLiteral("You can always upgrade the driver by running %1 from %2")
                  .arg(driver.fileName(), QDir::toNativeSeparators(driver.absolutePath())));
  done(mrIgnore);
}
