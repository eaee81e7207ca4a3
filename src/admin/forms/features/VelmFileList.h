// Server file areas as the feature editors use them: a flat directory wrapper per area (cached
// listing, upload queue, send, receive, rename, delete) and the editable file list over one
// writable and any number of read-only wrappers. The list records additions, replacements,
// renames and deletions locally, keeps temporary local copies of server files, and applies
// everything pending in one step (SaveData).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/FileIO.h"

enum TVelmFileStatus { fsNew = 0, fsExisting = 1, fsDeleted = 2, fsReplaced = 3, fsRenamed = 4 };
enum TVelmFileCommand { fcDelete = 0, fcRename = 1, fcCopy = 2, fcUpdate = 3, fcDownload = 4, fcView = 5, fcModify = 6 };

// File areas of the streamer used by the fax cover pages (values of the system's area enumeration).
inline constexpr std::int32_t kAreaFaxCovTemplates = 31, kAreaFaxCovImages = 32, kAreaFaxCovTemplatesRO = 34;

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
  // Ignored while an upload runs and for an entry already queued.
  void AddFileToUploadQueue(const QString& source, const QString& destination);
  void AssignUploadQueue(const QStringList& entries);
  // Sends every queued file; a failed file is reported and the next one goes on. The queue is
  // emptied and OnUploadEnd fires whatever happened.
  void StartUpload();
  bool DeleteFile(const QString& name);
  bool RenameFile(const QString& oldName, const QString& newName);
  bool DownloadFile(const QString& name, const QString& localPath);
  virtual bool DoesFileExist(const QString& name) const { return GetDirectoryFileIndex(name) >= 0; }
  // Index in the cached list, names compared with double quotes removed, case-sensitively.
  int GetDirectoryFileIndex(const QString& name) const;

  static QString UndoubleQuote(QString s) { return s.remove(QLatin1Char('"')); }
  static QString DoubleQuoteFile(const QString& s);
  static QString EncodeSrcAndDst(const QString& source, const QString& destination);
  static void DecodeSrcAndDst(const QString& entry, QString& source, QString& destination);
  // A name usable inside an area: not empty, no folder parts, not "." or "..".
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
  [[noreturn]] void NotImplemented(const char* operation) const;
  static bool ProgressReceiver(std::int32_t percent, void* wrapper);
  void FileError(const QString& message) const;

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

class TVelmFileInfo {
public:
  virtual ~TVelmFileInfo();
  TVelmFileInfo(const TVelmFileInfo&) = delete;
  TVelmFileInfo& operator=(const TVelmFileInfo&) = delete;

  static std::unique_ptr<TVelmFileInfo> CreateNew(const QString& localFileName, TFlatDirectoryWrapper* wrapper);
  static std::unique_ptr<TVelmFileInfo> CreateExisting(const QString& velmFileName, TFlatDirectoryWrapper* wrapper,
                                                       bool readOnly);

  bool UseLocalFile = false;
  // The local file holding the content (downloaded into a temporary copy when there is none).
  QString LocalFileName();
  // The local name as it stands, nothing downloaded.
  QString LocalFileNameNoFetch() const;
  void SetLocalFileName(const QString& name);
  QString CurVelmFileName() const;
  QString NewVelmFileName() const;
  void SetNewVelmFileName(const QString& name);
  TVelmFileStatus Status() const;
  bool ReadOnly() const { return FReadOnly; }
  bool LocalIsTemp() const;
  TFlatDirectoryWrapper* Wrapper() const { return FWrapper; }

  void Rename(const QString& newName);
  void Replace(const QString& newLocalFile);
  void UploadToVelm();
  bool DeleteFromVelm();
  bool RenameOnVelm();
  bool ReplaceOnVelm();
  // Saves the content to the local file; `rewriteChoice` (an mr* value) is shared by the files
  // of one export: the overwrite question is asked unless it is Yes to All or No to All.
  bool Download(const QString& destFileName, int& rewriteChoice);
  void DownloadFileToTemp();
  void DeleteTempLocalCopy();
  // Raises EVelmError "Temporary name is already set" when a local name exists.
  void SetTempLocalName(const QString& name);

  virtual QString GetLocalFileName();

protected:
  friend class TVelmFilesList;
  TVelmFileInfo(TFlatDirectoryWrapper* wrapper, bool readOnly);
  void SetStatus(TVelmFileStatus s);
  void SetCurVelmFileName(const QString& n);
  mutable std::recursive_mutex FGuard;

private:
  QString FLocalFileName, FCurVelmFileName, FNewVelmFileName;
  TVelmFileStatus FStatus = fsNew;
  bool FLocalIsTemp = false;
  bool FReadOnly = false;
  TFlatDirectoryWrapper* FWrapper = nullptr;
};

class TVelmFilesList {
public:
  TVelmFilesList() = default;
  ~TVelmFilesList();
  TVelmFilesList(const TVelmFilesList&) = delete;
  TVelmFilesList& operator=(const TVelmFilesList&) = delete;

  std::function<void()> OnChange;
  std::function<void(TVelmFilesList* list, const QString& fileName, bool& accept)> OnAcceptVelmFile;

  // Frees the wrappers held so far and takes the new ones (the writable one may be null); the
  // writable wrapper's upload end reloads the list; then the list reloads.
  void SetWrappers(TFlatDirectoryWrapper* rwWrapper, const std::vector<TFlatDirectoryWrapper*>& roWrappers);
  TFlatDirectoryWrapper* RWWrapper() const { return FRWWrapper; }
  void ReloadFromVelm();
  void Clear();
  int FileCount() const { return int(FList.size()); }
  TVelmFileInfo* FileInfo(int index) const { return FList.at(std::size_t(index)).get(); }
  int IndexOf(const TVelmFileInfo* entry) const;
  TVelmFileInfo* AddNew(const QString& localFileName);
  void Insert(int index, std::unique_ptr<TVelmFileInfo> entry);
  TVelmFileInfo* AddExisting(const QString& name, TFlatDirectoryWrapper* wrapper, bool readOnly);
  void Delete(TVelmFileInfo* entry);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  TVelmFileInfo* FindVelmFile(const QString& name, bool caseSensitive) const;
  TVelmFileInfo* FindLocalFile(const QString& localName) const;
  void SaveData();
  void StartUpload();
  bool DownloadFileFromRWDir(const QString& velmName, const QString& localPath);

private:
  void LoadDir(TFlatDirectoryWrapper* wrapper);
  bool AcceptVelmFile(const QString& name);
  void FreeWrappers();

  std::vector<std::unique_ptr<TVelmFileInfo>> FList;
  TFlatDirectoryWrapper* FRWWrapper = nullptr;
  std::vector<TFlatDirectoryWrapper*> FROWrappers;
  int FUpdateCount = 0;
  bool FUploadRequired = false;
};

// One update of the list, ended on scope exit.
class TVelmFilesListUpdate {
public:
  explicit TVelmFilesListUpdate(TVelmFilesList* l) : FList(l) {
    if (FList) FList->BeginUpdate();
  }
  ~TVelmFilesListUpdate() {
    if (FList) FList->EndUpdate();
  }
  TVelmFilesListUpdate(const TVelmFilesListUpdate&) = delete;
  TVelmFilesListUpdate& operator=(const TVelmFilesListUpdate&) = delete;

private:
  TVelmFilesList* FList;
};
