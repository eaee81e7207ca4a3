/*
 * Keeps a client-side list of stored music files in which replacements, additions and deletions
 * are only marked until Save sends them through the file area. Load fills the list, AddFile and
 * DeleteFile change entry states, and Save returns uploaded entries to untouched and drops deleted
 * ones. Playing and downloading prefer an entry's local file, then its temporary copy, and only
 * then fetch from the area. The area adapter turns the store's callbacks into a plain success flag
 * with an error text.
 */
#include "core/ServerRecords.h"

#include "MusicOnHoldTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/Tools.h"
#include "core/FileIO.h"
#include "core/VelmExceptions.h"

namespace musiconhold {
bool CopyOver(const QString& from, const QString& to) {
  // Must come before the removal: with source and target the same file, the next step would delete
  // the only copy.
  if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) return true;
  // QFile::copy refuses to overwrite, so an existing target has to go first.
  QFile::remove(to);
  return QFile::copy(from, to);
}
}  // namespace musiconhold

// ---- the area --------------------------------------------------------------------------------

THoldMusicArea::THoldMusicArea() {
  // The store hands its error text to this callback, so it is parked here until Reported passes it
  // to the caller.
  FStore.OnFileError = [this](const QString& message) { FLastError = message; };
}

// Clears the parked text after every operation, so a later failure cannot show an earlier one's
// message.
bool THoldMusicArea::Reported(bool ok, QString* error) {
  if (!ok && error) *error = FLastError;
  FLastError.clear();
  return ok;
}

std::vector<std::pair<QString, std::int64_t>> THoldMusicArea::DirEx() {
  // Listed directly so that a failure reaches the caller as it was raised.
  TFMFileList list;
  StreamerGetFileListEx(list, FStore.DirectoryType());
  std::vector<std::pair<QString, std::int64_t>> out;
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) {
    out.emplace_back(list.Items(i)->Name(), list.Items(i)->Size());
    names << list.Items(i)->Name();
  }
  // The store's own name list is refreshed too, because Delete looks names up in it.
  FStore.SetDirectoryFiles(names);
  return out;
}

bool THoldMusicArea::Upload(const QString& localPath, const QString& name, QString* error) {
  FLastError.clear();
  bool sent = false;
  // The flag stays false unless the callback reports success, so an upload that never starts
  // counts as failed.
  FStore.OnUploadFileEnd = [&sent](const QString&, bool ok) { sent = ok; };
  if (!FStore.AddFileToUploadQueue(localPath, name)) FLastError = QStringLiteral("Invalid file name: ") + name;
  else FStore.StartUpload();
  // The callback refers to a local variable and must be detached before this method returns.
  FStore.OnUploadFileEnd = nullptr;
  return Reported(sent, error);
}

bool THoldMusicArea::Delete(const QString& name, QString* error) {
  FLastError.clear();
  // A file stored since the last listing is listed first.
  if (FStore.GetDirectoryFileIndex(name) < 0 && !FStore.Dir()) return Reported(false, error);
  // Set before the store is asked, so a refusal without its own message still has a reason.
  if (FStore.GetDirectoryFileIndex(name) < 0) FLastError = QStringLiteral("File not found: ") + name;
  return Reported(FStore.DeleteFile(name), error);
}

bool THoldMusicArea::Download(const QString& name, const QString& localPath, QString* error) {
  FLastError.clear();
  return Reported(FStore.DownloadFile(name, localPath), error);
}

// ---- entries --------------------------------------------------------------------------------

TQueuedFileInfo::~TQueuedFileInfo() {
  if (!FTempPath.isEmpty()) QFile::remove(FTempPath);
}

// A newly chosen local file supersedes the downloaded copy, which is deleted so that it is not
// played in its place.
void TQueuedFileInfo::SetLocalPath(const QString& path) {
  FLocalPath = path;
  SetTempPath(QString());
}

// The entry owns its temporary file: switching to another path deletes the old one, while setting
// the same path again keeps it.
void TQueuedFileInfo::SetTempPath(const QString& path) {
  if (path != FTempPath && !FTempPath.isEmpty() && QFile::exists(FTempPath)) QFile::remove(FTempPath);
  FTempPath = path;
}

QString TQueuedFileInfo::SizeAsStr() const { return Size == -1 ? QStringLiteral("Not Found") : SizeToStr(Size, 1); }

// Estimated from the size alone at 8192 bytes a second, rounded down: 20000 bytes give 2 seconds.
// The lower bound keeps a size of -1 at zero.
QString TQueuedFileInfo::DurationAsStr() const { return SecondsToStr(quint64(std::max<std::int64_t>(0, Size / 8192)), QLatin1Char(':')); }

// ---- the list --------------------------------------------------------------------------------

TQueuedDirectoryWrapper::TQueuedDirectoryWrapper(std::unique_ptr<IMusicFileArea> area) : FArea(std::move(area)) {}

// Defined here, where QTemporaryDir is a complete type. Members go in reverse order of
// declaration, so the entries remove their temporary copies before the folder itself goes.
TQueuedDirectoryWrapper::~TQueuedDirectoryWrapper() = default;

void TQueuedDirectoryWrapper::Load() {
  // Drops all pending changes and temporary copies, and invalidates entry pointers handed out
  // earlier. If the listing then raises, the list stays empty.
  FFiles.clear();
  for (const auto& [name, size] : FArea->DirEx()) FFiles.push_back(std::make_unique<TQueuedFileInfo>(name, size));
}

// Names match regardless of case, and entries marked deleted are found too; FileExists is the
// check that leaves those out.
int TQueuedDirectoryWrapper::GetFileIndex(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (FFiles[size_t(i)]->FileName.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TQueuedFileInfo* TQueuedDirectoryWrapper::GetFileInfo(const QString& name) const {
  const int i = GetFileIndex(name);
  return i < 0 ? nullptr : Files(i);
}

bool TQueuedDirectoryWrapper::FileExists(const QString& name) const {
  const TQueuedFileInfo* f = GetFileInfo(name);
  return f && f->FileState != qfsDeleted;
}

std::int64_t TQueuedDirectoryWrapper::LocalFileSize(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists()) return -1;
  const std::int64_t size = fi.size();
  return size >= (std::int64_t(1) << 31) ? -1 : size;  // read as a signed 32-bit value
}

TQueuedFileInfo* TQueuedDirectoryWrapper::AddFile(const QString& localPath) {
  const QString name = QFileInfo(localPath).fileName();
  if (TQueuedFileInfo* f = GetFileInfo(name)) {
    f->SetLocalPath(localPath);
    // An added entry stays added, since the storage does not hold it yet. Any other, even one
    // marked deleted, becomes a replacement. Size keeps its old value until UpdateFileSizes runs.
    if (f->FileState != qfsAdded) f->FileState = qfsModified;
    return f;
  }
  const std::int64_t size = LocalFileSize(localPath);
  // Refuses missing and empty files as well as those of 2147483648 bytes or more, which
  // LocalFileSize reports as -1.
  if (size <= 0) throw EVelmError(QStringLiteral("Unable to add file: %1. Invalid file size.").arg(name));
  auto f = std::make_unique<TQueuedFileInfo>(name, size);
  f->SetLocalPath(localPath);
  f->FileState = qfsAdded;
  FFiles.push_back(std::move(f));
  return FFiles.back().get();
}

void TQueuedDirectoryWrapper::DeleteFile(const QString& name) {
  const int i = GetFileIndex(name);
  if (i < 0) return;
  TQueuedFileInfo* f = Files(i);
  // An entry not yet uploaded just disappears, as there is nothing to delete in the storage; a
  // stored one stays in the list, marked, until Save.
  if (f->FileState == qfsAdded)
    FFiles.erase(FFiles.begin() + i);
  else if (f->FileState != qfsDeleted)
    f->FileState = qfsDeleted;
}

std::vector<TQueuedFileInfo*> TQueuedDirectoryWrapper::VisibleFiles() const {
  std::vector<TQueuedFileInfo*> out;
  for (const auto& f : FFiles)
    if (f->FileState != qfsDeleted) out.push_back(f.get());
  return out;
}

std::int64_t TQueuedDirectoryWrapper::GetTotalSize() const {
  std::int64_t total = 0;
  for (const auto& f : FFiles)
    if (f->FileState != qfsDeleted && f->Size != -1) total += f->Size;
  return total;
}

QStringList TQueuedDirectoryWrapper::FilesToUpload() const {
  QStringList out;
  for (const auto& f : FFiles)
    if (f->FileState == qfsModified || f->FileState == qfsAdded) out << f->LocalPath();
  return out;
}

bool TQueuedDirectoryWrapper::SomethingChanged() const {
  for (const auto& f : FFiles)
    if (f->FileState != qfsUntouched) return true;
  return false;
}

bool TQueuedDirectoryWrapper::UpdateFileSizes() {
  bool changed = false;
  for (const auto& f : FFiles)
    if (f->FileState == qfsModified || f->FileState == qfsAdded) {
      // A local file that has vanished since it was chosen gives -1, which shows as "Not Found"
      // and is left out of the total.
      const std::int64_t size = LocalFileSize(f->LocalPath());
      if (size != f->Size) {
        f->Size = size;
        changed = true;
      }
    }
  return changed;
}

bool TQueuedDirectoryWrapper::Save() {
  // Uploads go under the stored name, so "Song.WAV" replaces the stored "song.wav".
  for (const auto& f : FFiles) {
    if (f->FileState != qfsModified && f->FileState != qfsAdded) continue;
    QString error;
    const bool ok = FArea->Upload(f->LocalPath(), f->FileName, &error);
    // Marked per file, so after a failure a second Save skips what was already uploaded. Deletions
    // start only once every upload has succeeded.
    if (ok) f->FileState = qfsUntouched;
    if (OnFileUploaded) OnFileUploaded(f->LocalPath(), ok);
    if (!ok) {
      if (OnError) OnError(error);
      return false;
    }
  }
  // Runs backwards because erasing an entry shifts those after it.
  for (int i = Count() - 1; i >= 0; --i) {
    if (Files(i)->FileState != qfsDeleted) continue;
    QString error;
    if (!FArea->Delete(Files(i)->FileName, &error)) {
      if (OnError) OnError(error);
      return false;
    }
    FFiles.erase(FFiles.begin() + i);
  }
  return true;
}

QString TQueuedDirectoryWrapper::GetWavTempFile() {
  // A folder of a random name made for this object (mode 0700), never a guessed name in the
  // shared folder: the copies of the system's files stay private whatever their own mode.
  if (!FTempDir) {
    auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("velm-moh-XXXXXX")));
    if (!dir->isValid()) return QString();
    FTempDir = std::move(dir);
  }
  // Only picks a name without creating the file, so a second call before the first file is written
  // returns the same path.
  for (int n = 1;; ++n) {
    const QString path = QDir(FTempDir->path()).filePath(QStringLiteral("~moh%1.tmp.wav").arg(n));
    if (!QFile::exists(path)) return path;
  }
}

QString TQueuedDirectoryWrapper::PlayableFile(const QString& name, QString* error) {
  TQueuedFileInfo* f = GetFileInfo(name);
  if (!f) {
    if (error) *error = QStringLiteral("No file \"%1\" in the music storage").arg(name);
    return QString();
  }
  if (!f->LocalPath().isEmpty()) return f->LocalPath();
  if (!f->TempPath().isEmpty()) return f->TempPath();
  const QString temp = GetWavTempFile();
  if (temp.isEmpty()) {
    if (error) *error = QStringLiteral("Unable to create a temporary file");
    return QString();
  }
  if (!FArea->Download(f->FileName, temp, error)) {
    QFile::remove(temp);
    return QString();
  }
  // The entry now owns the copy, so later calls reuse it instead of downloading again.
  f->SetTempPath(temp);
  return temp;
}

bool TQueuedDirectoryWrapper::DownloadFile(const QString& name, const QString& destination) {
  TQueuedFileInfo* f = GetFileInfo(name);
  if (!f) return false;
  if (!f->LocalPath().isEmpty()) {
    if (f->LocalPath().compare(destination, Qt::CaseInsensitive) == 0) return true;
    return musiconhold::CopyOver(f->LocalPath(), destination);
  }
  if (!f->TempPath().isEmpty()) return musiconhold::CopyOver(f->TempPath(), destination);
  // Fetched to a temporary file first, so an existing destination is not touched when the download
  // fails. Unlike in PlayableFile, the copy is not kept with the entry.
  const QString temp = GetWavTempFile();
  QString error;
  if (temp.isEmpty()) return false;
  if (!FArea->Download(f->FileName, temp, &error)) {
    QFile::remove(temp);
    return false;
  }
  if (temp == destination) return true;
  const bool ok = musiconhold::CopyOver(temp, destination);
  QFile::remove(temp);
  return ok;
}
