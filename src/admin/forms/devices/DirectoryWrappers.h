// One object per provisioning file area (TFTP or HTTPS root): the cached listing of the current
// folder, an upload queue and the send, delete, rename and download operations, reporting
// through optional handlers. Names the system lists or an administrator types are used only as
// plain file names inside the chosen folder.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TTFTPWrapper {
public:
  explicit TTFTPWrapper(std::int32_t fileType);

  // Lists the folder's files ("" the root, else an absolute path such as "/phones"); on success
  // it becomes the current folder. A server error goes to OnFileError and changes nothing.
  bool Dir(const QString& path = QString());
  const QStringList& DirectoryFiles() const { return FDirectoryFiles; }
  const QString& CurrentDir() const { return FCurrentDir; }
  const QStringList& UploadQueue() const { return FUploadQueue; }
  bool QueueLocked() const { return FLocked; }

  // Queues the local file for upload under the destination (its own file name when empty);
  // ignored while an upload runs, or when the same entry is queued. False when the destination
  // is not a plain path inside the area.
  bool AddFileToUploadQueue(const QString& source, const QString& destination);
  // Sends every queued file (asking OnAskReplace before overwriting); the queue is emptied.
  void StartUpload();
  bool DeleteFile(const QString& name);
  bool RenameFile(const QString& oldName, const QString& newName);
  // Downloads a listed file of the current folder into the local folder; false on any failure.
  bool DownloadFile(const QString& name, const QString& localDir);
  // Replaces a listed file by a local one: the new content is uploaded first, and only when that
  // succeeded is a file of another name deleted.
  bool ReplaceFile(const QString& listedName, const QString& localFile, const QString& newName);
  bool DoesFileExist(const QString& name) const;

  // A queue entry: the source, a TAB and the destination (kept as given, a leading "/" too).
  static QString EncodeSrcAndDst(const QString& source, const QString& destination);
  static void DecodeSrcAndDst(const QString& entry, QString& source, QString& destination);
  // "name" joined to the current folder unless it is absolute.
  QString AddCurrentDirToPath(const QString& path) const;
  // A name usable inside a folder: no folder parts, not "." or "..", no backslash.
  static bool IsPlainFileName(const QString& name);

  std::function<void(const QString& message)> OnFileError;
  std::function<bool(const QString& name)> OnAskReplace;
  std::function<void(const QString& source, bool ok)> OnUploadFileEnd;

private:
  int GetDirectoryFileIndex(const QString& name) const;
  void Error(const QString& message) const;

  std::int32_t FFileType;
  QStringList FDirectoryFiles, FUploadQueue;
  QString FCurrentDir;
  bool FLocked = false;
};
