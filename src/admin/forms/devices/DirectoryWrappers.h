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

  // Lists the folder's files and sub-folders ("" the root, else an absolute path such as
  // "/phones"); on success it becomes the current folder. A server error goes to OnFileError and
  // changes nothing.
  bool Dir(const QString& path = QString());
  const QStringList& DirectoryFiles() const { return FDirectoryFiles; }
  const QStringList& Directories() const { return FDirectories; }
  const QString& CurrentDir() const { return FCurrentDir; }
  const QStringList& UploadQueue() const { return FUploadQueue; }
  bool QueueLocked() const { return FLocked; }

  // Queues the local file for upload under the destination (its own file name when empty);
  // ignored while an upload runs, or when the same entry is queued. False when the destination
  // is not a plain path inside the area.
  bool AddFileToUploadQueue(const QString& source, const QString& destination);
  // Sends every queued file (asking OnAskReplace before overwriting); the queue is emptied and
  // OnUploadEnd fires whatever happened, also when a handler raised to end the operation.
  void StartUpload();
  bool DeleteFile(const QString& name);
  bool RenameFile(const QString& oldName, const QString& newName);
  // Downloads a listed file of the current folder into the local folder (asking
  // OnAskReplaceLocal first when a local file of that name exists); false on any failure.
  bool DownloadFile(const QString& name, const QString& localDir);
  // Downloads the server folder (relative to the current one) with its whole tree into
  // localDest/<folder>; existing local files are replaced only when OnAskReplaceLocal agrees.
  // Server errors raise; a folder or file name that is not a plain name is refused.
  void DownloadDir(const QString& velmDir, const QString& localDest);
  // Creates the folder (relative to the current one); with checkExistence every missing segment
  // is created on the way.
  bool CreateDir(const QString& name, bool checkExistence);
  // Walks the path from the root segment by segment, creating missing ones when allowed; true
  // when every segment exists afterwards. Server errors raise.
  bool CheckExistsAndCreateDir(const QString& path, bool canCreate);
  bool DoesDirectoryExist(const QString& path) { return CheckExistsAndCreateDir(path, false); }
  void GetDirList(const QString& path, QStringList& list) const;
  // Deletes the folder (relative to the current one) with everything inside; false when it does
  // not exist or the server refused.
  bool DeleteDir(const QString& name);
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
  // A server path with every segment that holds a blank in double quotes (a leading "/" kept).
  static QString QuoteServerPath(const QString& path);
  static QString DoubleQuoteFile(const QString& name);
  static QString TFTPExtractFileName(const QString& path);
  static QString TFTPExtractFilePath(const QString& path);

  std::function<void(const QString& message)> OnFileError;
  std::function<bool(const QString& name)> OnAskReplace;
  std::function<bool(const QString& localPath)> OnAskReplaceLocal;
  std::function<void()> OnUploadStart;
  std::function<void()> OnUploadEnd;
  std::function<void(const QString& source)> OnUploadFileStart;
  std::function<void(const QString& source, bool ok)> OnUploadFileEnd;

private:
  int GetDirectoryFileIndex(const QString& name) const;
  void Error(const QString& message) const;

  std::int32_t FFileType;
  void DeleteDirRecursively(const QString& path);
  QStringList FDirectoryFiles, FDirectories, FUploadQueue;
  QString FCurrentDir;
  bool FLocked = false;
};
