// The editable file list of the feature editors over one writable and any number of read-only
// directory wrappers (core/DirectoryWrappers.h). The list records additions, replacements,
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

#include "core/DirectoryWrappers.h"

enum TVelmFileStatus { fsNew = 0, fsExisting = 1, fsDeleted = 2, fsReplaced = 3, fsRenamed = 4 };
enum TVelmFileCommand { fcDelete = 0, fcRename = 1, fcCopy = 2, fcUpdate = 3, fcDownload = 4, fcView = 5, fcModify = 6 };

// File areas of the streamer used by the fax cover pages (values of the system's area enumeration).
inline constexpr std::int32_t kAreaFaxCovTemplates = 31, kAreaFaxCovImages = 32, kAreaFaxCovTemplatesRO = 34;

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
