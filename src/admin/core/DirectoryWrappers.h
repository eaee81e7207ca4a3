// One object per server file area (streamer areas such as music on hold and fax covers, the
// loudspeaker music area, the TFTP and HTTPS provisioning roots): a cached listing, an upload
// queue, the send, receive, rename and delete operations, and optional handlers for progress,
// errors and overwrite questions. Names the system lists or an administrator types are used only
// as plain file names inside the area (or, for the provisioning roots, as paths of plain names).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "core/FileIO.h"

#include "IPC_FileArea_Types.h"

// Server path helpers ("/" separates the segments).
// The non-empty segments of the path.
void DividePath(QStringList& strings, const QString& path);
inline QString UndoubleQuote(QString s) { return s.remove(QLatin1Char('"')); }
// A name holding a blank and no double quote, enclosed in double quotes; any other unchanged.
QString DoubleQuoteFile(const QString& s);
// A path of several segments rebuilt with every segment that holds a blank, a control character,
// a double quote or "/" enclosed in double quotes (inner double quotes doubled); a leading "/"
// stays. A one-segment path is left as it is.
void DoubleQuoteFilePath(QString& path);

class TFlatDirectoryWrapper {
public:
  TFlatDirectoryWrapper() = default;
  virtual ~TFlatDirectoryWrapper() = default;
  TFlatDirectoryWrapper(const TFlatDirectoryWrapper&) = delete;
  TFlatDirectoryWrapper& operator=(const TFlatDirectoryWrapper&) = delete;

  const QStringList& DirectoryFiles() const { return FDirectoryFiles; }
  void SetDirectoryFiles(const QStringList& l) { FDirectoryFiles = l; }
  const TFMFileList& DirectoryFilesEx() const { return FDirectoryFilesEx; }
  const QStringList& UploadQueue() const { return FUploadQueue; }
  bool QueueLocked() const { return FLocked; }

  // Listings; a server failure goes to OnFileError and leaves the cached list as it was.
  bool Dir();
  bool DirEx();
  // Queues the local file under the destination (its own file name when empty). Ignored while an
  // upload runs and for an entry already queued; false while locked, or (for an area that checks
  // at once) when the destination is not a path inside the area. Elsewhere such a destination
  // fails when its turn to upload comes.
  bool AddFileToUploadQueue(const QString& source, const QString& destination);
  void AssignUploadQueue(const QStringList& entries);
  // Sends every queued file (asking OnAskReplaceFTPConfirm before overwriting); a failed file is
  // reported and the next one goes on. The queue is emptied and OnUploadEnd fires whatever
  // happened, also when a handler raised to end the operation.
  void StartUpload();
  bool DeleteFile(const QString& name);
  virtual bool RenameFile(const QString& oldName, const QString& newName);
  bool DownloadFile(const QString& name, const QString& localPath);
  virtual bool DoesFileExist(const QString& name) const { return GetDirectoryFileIndex(name) >= 0; }
  // Index in the cached list, names compared with double quotes removed, case-sensitively.
  int GetDirectoryFileIndex(const QString& name) const;

  static QString UndoubleQuote(const QString& s) { return ::UndoubleQuote(s); }
  static QString DoubleQuoteFile(const QString& s) { return ::DoubleQuoteFile(s); }
  // A queue entry: the source alone when the destination is empty or the source's own file name,
  // else the source, a TAB and the destination.
  static QString EncodeSrcAndDst(const QString& source, const QString& destination);
  // The destination comes back with its segments quoted (DoubleQuoteFilePath).
  static void DecodeSrcAndDst(const QString& entry, QString& source, QString& destination);
  // A name usable inside an area: not empty, no folder parts, not "." or "..", no backslash.
  static bool IsPlainFileName(const QString& name);

  std::function<void()> OnUploadEnd, OnUploadStart;
  std::function<void(const QString& fileName, bool success)> OnUploadFileEnd;
  std::function<void(int progress, bool& goOn)> OnUploadProgress;
  std::function<void(const QString& fileName)> OnUploadFileStart;
  std::function<void(const QString& message)> OnFileError;
  std::function<bool(const QString& fileName)> OnAskReplaceFTPConfirm, OnAskReplaceLocalPCConfirm;

protected:
  virtual void RootGetFileList(QStringList& list);
  virtual void RootGetFileListEx(TFMFileList& list);
  virtual void RootSendFile(const QString& source, const QString& destination);
  virtual void RootDeleteFile(const QString& name);
  virtual void RootRenameFile(const QString& oldName, const QString& newName);
  virtual void RootDownloadFile(const QString& source, const QString& destination);
  // Whether an upload may be stored under this destination (a plain name for a flat area).
  virtual bool IsValidDestination(const QString& destination) const { return IsPlainFileName(destination); }
  // Whether a destination is checked when it is queued (else only when it is sent).
  virtual bool ChecksWhenQueued() const { return false; }
  // The name an upload adds to the cached listing, none for a file stored in another folder.
  virtual QString ListedUploadName(const QString& destination) const { return destination; }
  [[noreturn]] void NotImplemented(const char* operation) const;
  static bool ProgressReceiver(std::int32_t percent, void* wrapper);
  void FileError(const QString& message) const;
  QStringList& Files() { return FDirectoryFiles; }

private:
  QStringList FDirectoryFiles, FUploadQueue;
  bool FLocked = false;
  TFMFileList FDirectoryFilesEx;
};

class TStreamerDirectoryWrapper : public TFlatDirectoryWrapper {
public:
  explicit TStreamerDirectoryWrapper(std::int32_t directoryType) : FDirectoryType(directoryType) {}
  std::int32_t DirectoryType() const { return FDirectoryType; }

protected:
  void RootGetFileList(QStringList& list) override;
  void RootGetFileListEx(TFMFileList& list) override;
  void RootSendFile(const QString& source, const QString& destination) override;
  void RootDeleteFile(const QString& name) override;
  void RootRenameFile(const QString& oldName, const QString& newName) override;
  void RootDownloadFile(const QString& source, const QString& destination) override;

private:
  std::int32_t FDirectoryType;
};

// The music-on-hold area: every stored or deleted file tells the system the music changed.
class THoldMusicWrapper : public TStreamerDirectoryWrapper {
public:
  THoldMusicWrapper() : TStreamerDirectoryWrapper(IO_MUSIC_HOLD) {}

protected:
  void RootSendFile(const QString& source, const QString& destination) override;
  void RootDeleteFile(const QString& name) override;
};

// The system's loudspeaker file area: uploads are stored under the local file's own name. Once
// StopRequested is set, the files still queued are not sent (a stopped transfer removes its file on
// the system, which must not befall a file only queued to replace one).
class TSpeakerMusicWrapper : public TFlatDirectoryWrapper {
public:
  bool StopRequested = false;

protected:
  void RootGetFileList(QStringList& list) override { VelmSpeakerMusicGetFileList(list); }
  void RootSendFile(const QString& source, const QString&) override {
    if (!StopRequested) VelmSpeakerMusicSendFile(source, &ProgressReceiver, this);
  }
  void RootDeleteFile(const QString& name) override { VelmSpeakerMusicDeleteFile(name); }
};

// A provisioning root (IO_TFTP or IO_HTTPS) with folders: the listing is the current folder's
// ("" the root, else an absolute path such as "/phones"); destinations may name sub-folders,
// created on the way.
class TTFTPWrapper : public TFlatDirectoryWrapper {
public:
  explicit TTFTPWrapper(std::int32_t fileType) : FFileType(fileType) {}

  // Lists the folder's files and sub-folders; on success it becomes the current folder. A server
  // error goes to OnFileError and changes nothing.
  bool Dir(const QString& path = QString());
  const QStringList& Directories() const { return FDirectories; }
  const QString& CurrentDir() const { return FCurrentDir; }

  bool RenameFile(const QString& oldName, const QString& newName) override;
  // Downloads the server folder (relative to the current one) with its whole tree into
  // localDest/<folder>; existing local files are replaced only when OnAskReplaceLocalPCConfirm
  // agrees. Server errors raise; a folder or file name that is not a plain name is refused.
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
  // A destination folder part is resolved against the current folder and listed on the server.
  bool DoesFileExist(const QString& name) const override;

  // "name" joined to the current folder unless it is empty or absolute.
  QString AddCurrentDirToPath(const QString& path) const;
  // A server path with every segment that holds a blank in double quotes (a leading "/" kept).
  static QString QuoteServerPath(const QString& path);
  static QString TFTPExtractFileName(const QString& path);
  static QString TFTPExtractFilePath(const QString& path);

protected:
  void RootGetFileList(QStringList& list) override;
  void RootSendFile(const QString& source, const QString& destination) override;
  void RootDeleteFile(const QString& name) override;
  // Fetches a listed file of the current folder into the destination's local folder under its
  // server name; an existing local file is replaced only when OnAskReplaceLocalPCConfirm (the local
  // path) agrees.
  void RootDownloadFile(const QString& source, const QString& destination) override;
  bool IsValidDestination(const QString& destination) const override;
  bool ChecksWhenQueued() const override { return true; }
  QString ListedUploadName(const QString& destination) const override;

private:
  void DeleteDirRecursively(const QString& path);

  std::int32_t FFileType;
  QStringList FDirectories;
  QString FCurrentDir;
};
