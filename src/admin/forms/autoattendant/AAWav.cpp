/*
 * Checks, converts and moves the wav files used as prompts, between the user's disk, the project
 * directory and the server's call-group area. A file being added has its name reduced to a plain
 * one, is converted into a temporary directory if needed, is checked, and is then copied or sent.
 * Library failures arrive as exceptions and leave as a false result with a message, or as the
 * message alone from AA_FullCheckWav. The temporary directory must outlive the copy or send, since
 * the file in use may lie inside it.
 */
#include "AAWav.h"

#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/VelmExceptions.h"
#include "uilib/VelmUILibA.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
// One minute in the supported format: 8000 samples a second, one byte each, one channel, times 60.
constexpr double kBytesPerMinute = 480000.0;

// Runs a library call whose failure the host callback raises; false with its message.
template <class F>
bool AAWavGuarded(F&& f, QString& error) {
  // The frame has to exist before the call so that it can hold a failure reported during it, and
  // Check must run before success is returned. Only EVelmDllException becomes a message; other
  // exceptions pass through.
  try {
    TWorkerErrorFrame frame;
    f();
    frame.Check();
    return true;
  } catch (const EVelmDllException& e) {
    error = e.Message();
    return false;
  }
}
}  // namespace

namespace {
QString AA_Unsupported(const QString& why) {
  return QStringLiteral("Wav file is in unsupported format (%1)\r\nSupported format: Mono,8kHz,8bit").arg(why);
}

}  // namespace

bool AA_ConvertedOrChecked(const QString& fileName, const QTemporaryDir& work, const QString& converted,
                           QString& inUse, QString& error) {
  QString refused;
  // Without a usable temporary directory no conversion is tried and the source itself is checked.
  // The source is also used when the conversion returns false. If that was due to an error,
  // refused holds the reason and the full check is skipped.
  inUse = work.isValid() && AA_ConvertIfNecessary(fileName, converted, &refused) ? converted : fileName;
  const QString bad = refused.isEmpty() ? AA_FullCheckWav(inUse) : refused;
  if (bad.isEmpty()) return true;
  error = AA_Unsupported(bad);
  return false;
}

// An empty result means the file is accepted; otherwise it is the reason. The limit is tested on
// the whole file size, so 960000 bytes count as 2 minutes, and a file exactly at the limit passes.
QString AA_FullCheckWav(const QString& fileName) {
  try {
    TWorkerErrorFrame frame;  // off the user-interface thread the report is kept here
    AA_CheckWav(QFile::encodeName(fileName).constData());
    frame.Check();
  } catch (const EVelmDllException& e) {
    return e.Message();
  }
  const qint64 size = AA_GetFileSize(fileName);
  if (double(size) / kBytesPerMinute > kMaxWavMinutes)
    return QStringLiteral("file exceeds %1 minutes limit").arg(kMaxWavMinutes);
  return {};
}

// False means either that nothing was converted or that the call failed; only the text in error
// tells them apart. It is not cleared here, so pass an empty string.
bool AA_ConvertIfNecessary(const QString& fileName, const QString& newFileName, QString* error) {
  try {
    TWorkerErrorFrame frame;
    const bool converted = AA_ConvertWavFileIfNecessary(QFile::encodeName(fileName).constData(),
                                                        QFile::encodeName(newFileName).constData());
    frame.Check();
    return converted;
  } catch (const EVelmDllException& e) {
    if (error) *error = e.Message();
    return false;
  }
}

qint64 AA_GetFileSize(const QString& fileName) {
  const QFileInfo fi(fileName);
  return fi.exists() ? fi.size() : -1;
}

// Directories are ignored because prompts end up side by side in one project directory:
// "a/hello.wav" and "b/hello.wav" would overwrite each other there. The comparison is
// case-sensitive.
bool AA_CheckIsWavFileUnique(const TMsgList& msgs, const QString& fileName) {
  const QString name = AA_ExtractFileName(fileName);
  for (const TMsgItem& m : msgs.Items)
    if (AA_ExtractFileName(m.Path) == name) return false;
  return true;
}

bool AA_CopyWavToProjectDir(const QString& projectDir, const QString& fileName, QString& error) {
  const QFileInfo src(fileName);
  // A file already in place must return here, as the removal below would otherwise delete the
  // source itself.
  if (QDir(src.absolutePath()) == QDir(projectDir)) return true;
  const QString target = QDir(projectDir).filePath(src.fileName());
  // QFile::copy does not overwrite, so an earlier file of that name has to go first.
  QFile::remove(target);
  if (!QFile::copy(fileName, target)) {
    error = QStringLiteral("Could not copy file \"%1\"\r\n to \"%2\"").arg(fileName, target);
    return false;
  }
  // The copy takes over the source's permissions, which may be read-only or closed to others, so
  // they are set explicitly.
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
  return true;
}

// Only brings the file into the project directory; msgs is read for the duplicate test, and adding
// the entry is left to the caller.
bool AA_AddLocalMsgFile(const TMsgList& msgs, const QString& projectDir, const QString& fileName, QString& error) {
  if (!AA_CheckIsWavFileUnique(msgs, fileName)) {
    error = QStringLiteral("Sorry. The file \"%1\" is already in the list.\r\nDuplicate file names are prohibited").arg(fileName);
    return false;
  }
  const QString name = AA_PlainPromptName(fileName);
  if (name.isEmpty()) {
    error = AA_Unsupported(fileName);
    return false;
  }
  QTemporaryDir work;
  const QString converted = work.filePath(name);
  QString inUse;
  if (!AA_ConvertedOrChecked(fileName, work, converted, inUse, error)) return false;
  return AA_CopyWavToProjectDir(projectDir, inUse, error);
}

// ---- the call-group prompt area ----------------------------------------------------------------

bool AA_AddNewACDFile(const QString& fileName, QString& error) {
  const QString name = AA_PlainPromptName(QFileInfo(fileName).fileName());
  if (name.isEmpty()) {
    error = AA_Unsupported(fileName);
    return false;
  }
  QTemporaryDir work;  // a converted copy lives here and goes with it
  const QString converted = work.filePath(name);
  QString inUse;
  if (!AA_ConvertedOrChecked(fileName, work, converted, inUse, error)) return false;
  return AAWavGuarded([&] { WAV_VelmSend(inUse, name, FIO_AREA_ACD_USER, nullptr, nullptr); }, error);
}

bool AA_GetACDWavList(TMsgList& list, QString& error) {
  QStringList files;
  if (!AAWavGuarded([&] { files = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER); }, error)) return false;
  // Cleared only after the listing succeeded, so on failure the caller's list is unchanged.
  list.Items.clear();
  for (const QString& f : files) {
    if (!f.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) continue;
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = f;
    list.AddMsg(m);
  }
  return true;
}

bool DownloadACDMsg(const QString& source, const QString& dest, QString& error) {
  if (!QDir().mkpath(QFileInfo(dest).absolutePath())) {
    error = QStringLiteral("Could not create directory for %1").arg(QStringLiteral("ACD wav files"));
    return false;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors stack, so each one set needs one restore; the destructor does it on both ways
  // out.
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  if (AAWavGuarded([&] { WAV_VelmRecv(source, dest, FIO_AREA_ACD_USER); }, error)) return true;
  error = QStringLiteral("Could not download Wav file") + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error);
  return false;
}

bool DownloadSystemMsg(const QString& projectDir, const QString& name, int language, QString& localPath,
                       QString& error) {
  const QString plain = AA_PlainPromptName(name);
  if (plain.isEmpty()) {
    error = QStringLiteral("Could not download Wav file");
    return false;
  }
  // No separator is added, so projectDir must end with one: "proj/" gives "proj/System".
  const QString folder = projectDir + QStringLiteral("System");
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("Could not create directory for %1").arg(QStringLiteral("system wav files"));
    return false;
  }
  // Set before the download starts, so on failure it may name a file that does not exist; use it
  // only when the result is true.
  localPath = folder + QLatin1Char('/') + plain;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  if (AAWavGuarded([&] { WAV_VelmRecvByLanguage(plain, localPath, language, nullptr, nullptr); }, error)) return true;
  error = QStringLiteral("Could not download Wav file") + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error);
  return false;
}

// The recording goes first and the description second. If the second step fails, the recording has
// already been sent and stays there.
bool UploadACDTTSFile(const QString& wavFile, const QString& descFile, QString& error) {
  if (!AA_AddNewACDFile(wavFile, error)) return false;
  const QString name = AA_PlainPromptName(QFileInfo(descFile).fileName());
  if (name.isEmpty()) {
    error = QStringLiteral("Could not send file \"%1\"").arg(descFile);
    return false;
  }
  return AAWavGuarded([&] { WAV_VelmSend(descFile, name, FIO_AREA_ACD_USER, nullptr, nullptr); }, error);
}
