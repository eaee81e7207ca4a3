#include "forms/devices/DirectoryWrappers.h"

#include <QFileInfo>

#include "core/FileIO.h"

namespace {
QString unquote(QString s) { return s.remove(QLatin1Char('"')); }
}  // namespace

TTFTPWrapper::TTFTPWrapper(std::int32_t fileType) : FFileType(fileType) {}

void TTFTPWrapper::Error(const QString& message) const {
  if (OnFileError) OnFileError(message);
}

bool TTFTPWrapper::IsPlainFileName(const QString& name) {
  const QString n = unquote(name);
  return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
         !n.contains(QLatin1Char('\\'));
}

bool TTFTPWrapper::Dir(const QString& path) {
  try {
    QStringList files;
    VelmTFTPGetFileList(path.isEmpty() ? QStringLiteral("/") : path, files, FFileType);
    FDirectoryFiles = files;
    FCurrentDir = path;
    return true;
  } catch (const std::exception& e) {
    Error(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

QString TTFTPWrapper::AddCurrentDirToPath(const QString& path) const {
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return path;
  return FCurrentDir + QLatin1Char('/') + path;
}

QString TTFTPWrapper::EncodeSrcAndDst(const QString& source, const QString& destination) {
  return destination.isEmpty() ? source : source + QLatin1Char('\t') + destination;
}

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
  if (dst.endsWith(QLatin1Char('/')) || dst.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty()) return false;
  const QString entry = EncodeSrcAndDst(source, destination);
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
  FLocked = true;
  struct Unlock {
    TTFTPWrapper* w;
    ~Unlock() {
      w->FUploadQueue.clear();
      w->FLocked = false;
    }
  } unlock{this};
  while (!FUploadQueue.isEmpty()) {
    QString source, destination;
    DecodeSrcAndDst(FUploadQueue.takeFirst(), source, destination);
    const bool existed = DoesFileExist(destination);
    if (existed && OnAskReplace && !OnAskReplace(destination)) continue;
    try {
      const QString path = AddCurrentDirToPath(destination);
      const int slash = path.lastIndexOf(QLatin1Char('/'));
      if (slash > 0) VelmTFTPCreateDir(path.left(slash), FFileType);
      VelmTFTPSendFile(source, path, FFileType);
      if (OnUploadFileEnd) OnUploadFileEnd(source, true);
      if (!existed && !destination.contains(QLatin1Char('/'))) FDirectoryFiles << destination;
    } catch (const std::exception& e) {
      if (OnUploadFileEnd) OnUploadFileEnd(source, false);
      Error(QString::fromLocal8Bit(e.what()));
    }
  }
}

bool TTFTPWrapper::DeleteFile(const QString& name) {
  const int i = GetDirectoryFileIndex(name);
  if (i < 0) return false;
  try {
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
  try {
    VelmTFTPGetFile(localDir, FCurrentDir.isEmpty() ? QStringLiteral("/") : FCurrentDir, unquote(name), FFileType);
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
  if (unquote(newName) == unquote(listedName)) return true;
  FDirectoryFiles << unquote(newName);
  return DeleteFile(listedName);
}
