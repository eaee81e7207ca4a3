/*
 * Works on a folder tree of the server through the VelmTFTP calls and caches the file and folder
 * lists of one current folder. Dir fills that cache and sets the folder that relative names
 * resolve against, so it has to succeed before files can be deleted, renamed, downloaded or
 * replaced by name. Uploads are first queued as text entries and then sent in one run by
 * StartUpload, which locks the queue meanwhile. Dir and the single file and folder operations turn
 * exceptions into OnFileError and a false result, while DownloadDir, GetDirList and the recursive
 * helpers let them reach the caller.
 */
#include "forms/devices/DirectoryWrappers.h"

#include <QDir>
#include <QFileInfo>

#include "core/FileIO.h"

namespace {
// Removes every quote, not just an outer pair. Names are compared with both sides unquoted, so a
// listed "a b" in quotes matches a plain a b.
QString unquote(QString s) { return s.remove(QLatin1Char('"')); }
}  // namespace

TTFTPWrapper::TTFTPWrapper(std::int32_t fileType) : FFileType(fileType) {}

void TTFTPWrapper::Error(const QString& message) const {
  if (OnFileError) OnFileError(message);
}

// Quotes are dropped before the tests, so a quoted .. is refused like a bare one. Refusing both
// slash kinds keeps the name inside the folder it is joined to.
bool TTFTPWrapper::IsPlainFileName(const QString& name) {
  const QString n = unquote(name);
  return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
         !n.contains(QLatin1Char('\\'));
}

// A name that already holds a quote is left alone, so quoting twice gives the same result as
// quoting once.
QString TTFTPWrapper::DoubleQuoteFile(const QString& name) {
  if (name.contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('"'))) return QLatin1Char('"') + name + QLatin1Char('"');
  return name;
}

// Quotes segment by segment: /cfg/my files/a.txt becomes /cfg/"my files"/a.txt. Empty parts are
// kept, so leading and trailing slashes survive the split and join.
QString TTFTPWrapper::QuoteServerPath(const QString& path) {
  QStringList parts = path.split(QLatin1Char('/'));
  for (QString& p : parts) p = DoubleQuoteFile(p);
  return parts.join(QLatin1Char('/'));
}

QString TTFTPWrapper::TFTPExtractFileName(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

// Keeps the trailing slash, so this result followed by TFTPExtractFileName gives the path back:
// cfg/a.txt splits into cfg/ and a.txt.
QString TTFTPWrapper::TFTPExtractFilePath(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

namespace {
// Every segment of a relative or absolute server path is a plain name.
bool tftpPlainPath(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // A path of slashes alone names no folder and is refused, which keeps DeleteDir from accepting
  // the root.
  if (parts.isEmpty()) return false;
  for (const QString& p : parts)
    if (!TTFTPWrapper::IsPlainFileName(p)) return false;
  return true;
}
QString tftpServerFolder(const QString& path) {
  return path.isEmpty() ? QStringLiteral("/") : TTFTPWrapper::QuoteServerPath(path);
}
}  // namespace

void TTFTPWrapper::GetDirList(const QString& path, QStringList& list) const {
  VelmTFTPGetDirectoryList(tftpServerFolder(path), list, FFileType);
}

bool TTFTPWrapper::Dir(const QString& path) {
  try {
    // Both lists are read into locals first, so a failure in either call leaves the previous
    // folder and its lists unchanged.
    QStringList files, dirs;
    VelmTFTPGetFileList(tftpServerFolder(path), files, FFileType);
    VelmTFTPGetDirectoryList(tftpServerFolder(path), dirs, FFileType);
    FDirectoryFiles = files;
    FDirectories = dirs;
    FCurrentDir = path;
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

// With an empty current folder, which stands for the root, a.txt becomes /a.txt. An empty path
// stays empty instead of turning into the current folder.
QString TTFTPWrapper::AddCurrentDirToPath(const QString& path) const {
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return path;
  return FCurrentDir + QLatin1Char('/') + path;
}

QString TTFTPWrapper::EncodeSrcAndDst(const QString& source, const QString& destination) {
  return destination.isEmpty() ? source : source + QLatin1Char('\t') + destination;
}

// An entry without a tab has no explicit destination, so /tmp/a.bin decodes to the destination
// a.bin.
void TTFTPWrapper::DecodeSrcAndDst(const QString& entry, QString& source, QString& destination) {
  const int tab = entry.indexOf(QLatin1Char('\t'));
  source = tab < 0 ? entry : entry.left(tab);
  destination = tab < 0 ? QFileInfo(source).fileName() : entry.mid(tab + 1);
}

bool TTFTPWrapper::AddFileToUploadQueue(const QString& source, const QString& destination) {
  if (FLocked) return false;
  const QString dst = destination.isEmpty() ? QFileInfo(source).fileName() : destination;
  for (const QString& part : dst.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (!IsPlainFileName(part)) return false;
  // The destination has to name a file: fw/ passes the segment test above but is refused here.
  if (dst.endsWith(QLatin1Char('/')) || dst.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty()) return false;
  const QString entry = EncodeSrcAndDst(source, destination);
  // A repeated entry is not queued twice, yet the call still reports success.
  if (!FUploadQueue.contains(entry)) FUploadQueue << entry;
  return true;
}

int TTFTPWrapper::GetDirectoryFileIndex(const QString& name) const {
  const QString wanted = unquote(name);
  for (int i = 0; i < FDirectoryFiles.size(); ++i)
    if (unquote(FDirectoryFiles[i]) == wanted) return i;
  return -1;
}

bool TTFTPWrapper::DoesFileExist(const QString& name) const {
  const int slash = name.lastIndexOf(QLatin1Char('/'));
  // A bare name is answered from the cached list; a name with a folder asks the server, and a
  // failed listing there counts as not found.
  if (slash < 0) return GetDirectoryFileIndex(name) >= 0;
  const QString folder = AddCurrentDirToPath(name.left(slash));
  try {
    QStringList files;
    VelmTFTPGetFileList(folder.isEmpty() ? QStringLiteral("/") : folder, files, FFileType);
    for (const QString& f : files)
      if (unquote(f) == unquote(name.mid(slash + 1))) return true;
  } catch (const std::exception&) {
  }
  return false;
}

void TTFTPWrapper::StartUpload() {
  if (FLocked) return;
  // Runs before the lock is set, so the handler can still add files to this run.
  if (OnUploadStart) OnUploadStart();
  FLocked = true;
  // Used on the normal and the exception path alike. The lock is released before OnUploadEnd, so
  // its handler can already queue files again.
  const auto finish = [this] {
    FUploadQueue.clear();
    FLocked = false;
    if (OnUploadEnd) OnUploadEnd();
  };
  try {
    while (!FUploadQueue.isEmpty()) {
      QString source, destination;
      DecodeSrcAndDst(FUploadQueue.first(), source, destination);
      const bool existed = DoesFileExist(destination);
      // Without a handler an existing file is replaced unasked. A declined file is dropped without
      // start or end callbacks.
      if (existed && OnAskReplace && !OnAskReplace(destination)) {
        FUploadQueue.removeFirst();
        continue;
      }
      if (OnUploadFileStart) OnUploadFileStart(source);
      try {
        const QString path = AddCurrentDirToPath(destination);
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // The folder is created before the file is sent. For /a.txt the slash is at 0 and there is
        // no folder to create.
        if (slash > 0) VelmTFTPCreateDir(QuoteServerPath(path.left(slash)), FFileType);
        VelmTFTPSendFile(source, QuoteServerPath(path), FFileType);
        // The cache holds bare names of the current folder, so files sent into subfolders stay out
        // and an existing name is not added again.
        if (!existed && !destination.contains(QLatin1Char('/'))) FDirectoryFiles << destination;
        if (OnUploadFileEnd) OnUploadFileEnd(source, true);
      } catch (const std::exception& e) {
        // A failed file is reported and the loop goes on with the next one.
        if (OnUploadFileEnd) OnUploadFileEnd(source, false);
        Error(QString::fromLocal8Bit(e.what()));
      }
      // The handlers called above may have changed the queue, and removeFirst must not be called
      // on an empty list.
      if (!FUploadQueue.isEmpty()) FUploadQueue.removeFirst();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

bool TTFTPWrapper::DeleteFile(const QString& name) {
  const int i = GetDirectoryFileIndex(name);
  if (i < 0) return false;
  try {
    // Sends the name as the server listed it, not as the caller typed it; the cache entry goes
    // only after the call succeeded.
    VelmTFTPDeleteFile(AddCurrentDirToPath(FDirectoryFiles[i]), FFileType);
    FDirectoryFiles.removeAt(i);
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool TTFTPWrapper::RenameFile(const QString& oldName, const QString& newName) {
  const int i = GetDirectoryFileIndex(oldName);
  // A plain new name keeps the file in its folder, so this cannot move it elsewhere.
  if (i < 0 || !IsPlainFileName(newName)) return false;
  try {
    VelmTFTPRenameFile(AddCurrentDirToPath(FDirectoryFiles[i]), AddCurrentDirToPath(unquote(newName)), FFileType);
    FDirectoryFiles[i] = unquote(newName);
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool TTFTPWrapper::DownloadFile(const QString& name, const QString& localDir) {
  if (GetDirectoryFileIndex(name) < 0 || !IsPlainFileName(name)) return false;
  // An existing local file is replaced only with the administrator's word; declining is no failure.
  const QString local = QDir(localDir).filePath(unquote(name));
  if (QFileInfo::exists(local) && OnAskReplaceLocal && !OnAskReplaceLocal(local)) return true;
  try {
    VelmTFTPGetFile(localDir, tftpServerFolder(FCurrentDir), unquote(name), FFileType);
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool TTFTPWrapper::ReplaceFile(const QString& listedName, const QString& localFile, const QString& newName) {
  const int i = GetDirectoryFileIndex(listedName);
  if (i < 0 || !IsPlainFileName(newName)) return false;
  try {
    VelmTFTPSendFile(localFile, AddCurrentDirToPath(unquote(newName)), FFileType);
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;  // the old file stays
  }
  // With the same name the upload has already replaced the file, and going on would delete what
  // was just sent.
  if (unquote(newName) == unquote(listedName)) return true;
  FDirectoryFiles << unquote(newName);
  // False here means the old file could not be deleted; the new one is already on the server and
  // in the list.
  return DeleteFile(listedName);
}

// The relative path is kept below localDest: cfg/eu lands in localDest/cfg/eu. The recursion
// therefore lengthens velmDir and passes localDest on unchanged.
void TTFTPWrapper::DownloadDir(const QString& velmDir, const QString& localDest) {
  if (!tftpPlainPath(velmDir)) {
    Error(QStringLiteral("\"%1\" is not a folder name").arg(velmDir));
    return;
  }
  const QString server = QuoteServerPath(AddCurrentDirToPath(velmDir));
  const QString local = QDir(localDest).filePath(unquote(velmDir));
  QStringList files, dirs;
  VelmTFTPGetFileList(server, files, FFileType);
  VelmTFTPGetDirectoryList(server, dirs, FFileType);
  if (!QDir().mkpath(local)) throw std::runtime_error("Can not create folder " + local.toStdString());
  for (const QString& f : files) {
    const QString name = unquote(f);
    // The server's names become part of local paths, so names that are not plain are skipped.
    if (!IsPlainFileName(name)) continue;
    const QString target = QDir(local).filePath(name);
    if (QFileInfo::exists(target) && OnAskReplaceLocal && !OnAskReplaceLocal(target)) continue;
    VelmTFTPGetFile(local, server, name, FFileType);
  }
  for (const QString& d : dirs)
    if (IsPlainFileName(d)) DownloadDir(velmDir + QLatin1Char('/') + unquote(d), localDest);
}

// Walks down from the root one segment at a time. For /fw/new it looks for fw in the root, then
// for new in /fw, creating what is missing; without canCreate the first missing segment ends the
// walk with false.
bool TTFTPWrapper::CheckExistsAndCreateDir(const QString& path, bool canCreate) {
  QString walk;
  for (const QString& raw : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString segment = unquote(raw);
    if (!IsPlainFileName(segment)) return false;
    QStringList subs;
    GetDirList(walk, subs);
    bool found = false;
    for (const QString& s : subs) found = found || unquote(s) == segment;
    walk += QLatin1Char('/') + DoubleQuoteFile(segment);
    if (found) continue;
    if (!canCreate) return false;
    VelmTFTPCreateDir(walk, FFileType);
  }
  return true;
}

bool TTFTPWrapper::CreateDir(const QString& name, bool checkExistence) {
  try {
    // On this path an existing folder counts as success and missing parents are created too; the
    // other path makes a single create call.
    if (checkExistence) return CheckExistsAndCreateDir(FCurrentDir + QLatin1Char('/') + name, true);
    if (!tftpPlainPath(name)) return false;
    VelmTFTPCreateDir(QuoteServerPath(AddCurrentDirToPath(name)), FFileType);
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

// Expects a path that is already quoted. Subfolders go first, so a/b is removed before a is
// cleaned and deleted.
void TTFTPWrapper::DeleteDirRecursively(const QString& path) {
  QStringList subs;
  VelmTFTPGetDirectoryList(path, subs, FFileType);
  for (const QString& s : subs)
    if (IsPlainFileName(s)) DeleteDirRecursively(path + QLatin1Char('/') + DoubleQuoteFile(unquote(s)));
  VelmTFTPCleanDir(path, FFileType);
  VelmTFTPDeleteDir(path, FFileType);
}

bool TTFTPWrapper::DeleteDir(const QString& name) {
  const QString path = AddCurrentDirToPath(unquote(name));
  // Tests the resolved path, so an empty name or a .. segment anywhere in it is refused before
  // anything is deleted.
  if (!tftpPlainPath(path)) return false;
  try {
    if (!DoesDirectoryExist(path)) return false;
    DeleteDirRecursively(QuoteServerPath(path));
    // Runs backwards so that removing an entry does not shift those still to be checked.
    for (int i = FDirectories.size() - 1; i >= 0; --i)
      if (unquote(FDirectories[i]) == unquote(name)) FDirectories.removeAt(i);
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}
