// The music storage on the client: the storage's files with what is pending for each (replaced
// by a local file, added, deleted), the local and temporary copies, and the pending changes
// applied through the storage's file area.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/DirectoryWrappers.h"

class QTemporaryDir;

// A file area of the system, as the storage uses it.
class IMusicFileArea {
public:
  virtual ~IMusicFileArea() = default;
  // The files with their sizes (-1: not found); raises EVelmError on failure.
  virtual std::vector<std::pair<QString, std::int64_t>> DirEx() = 0;
  // Uploads the local file under the name, replacing; false with the error text on failure.
  virtual bool Upload(const QString& localPath, const QString& name, QString* error) = 0;
  virtual bool Delete(const QString& name, QString* error) = 0;
  virtual bool Download(const QString& name, const QString& localPath, QString* error) = 0;
};

// The music-on-hold area through its directory wrapper, which tells the system after every
// upload and deletion that the music changed.
class THoldMusicArea : public IMusicFileArea {
public:
  THoldMusicArea();
  std::vector<std::pair<QString, std::int64_t>> DirEx() override;
  bool Upload(const QString& localPath, const QString& name, QString* error) override;
  bool Delete(const QString& name, QString* error) override;
  bool Download(const QString& name, const QString& localPath, QString* error) override;

private:
  bool Reported(bool ok, QString* error);
  THoldMusicWrapper FStore;
  QString FLastError;
};

enum TQueuedFileState { qfsUntouched = 0, qfsModified = 1, qfsDeleted = 2, qfsAdded = 3 };

class TQueuedFileInfo {
public:
  TQueuedFileInfo() = default;
  TQueuedFileInfo(const QString& name, std::int64_t size) : FileName(name), Size(size) {}
  ~TQueuedFileInfo();
  TQueuedFileInfo(const TQueuedFileInfo&) = delete;
  TQueuedFileInfo& operator=(const TQueuedFileInfo&) = delete;

  QString FileName;
  TQueuedFileState FileState = qfsUntouched;
  std::int64_t Size = 0;
  const QString& LocalPath() const { return FLocalPath; }
  void SetLocalPath(const QString& path);
  const QString& TempPath() const { return FTempPath; }
  void SetTempPath(const QString& path);
  QString SizeAsStr() const;
  QString DurationAsStr() const;

private:
  QString FLocalPath, FTempPath;
};

class TQueuedDirectoryWrapper {
public:
  explicit TQueuedDirectoryWrapper(std::unique_ptr<IMusicFileArea> area);
  ~TQueuedDirectoryWrapper();

  std::function<void(const QString& path, bool success)> OnFileUploaded;
  std::function<void(const QString& message)> OnError;

  void Load();
  int Count() const { return int(FFiles.size()); }
  TQueuedFileInfo* Files(int i) const { return FFiles[size_t(i)].get(); }
  int GetFileIndex(const QString& name) const;
  TQueuedFileInfo* GetFileInfo(const QString& name) const;
  bool FileExists(const QString& name) const;
  // Raises EVelmError "Unable to add file: ..." for a file that cannot be sized.
  TQueuedFileInfo* AddFile(const QString& localPath);
  void DeleteFile(const QString& name);
  // The names of the files that are not deleted, in list order, each with its entry.
  std::vector<TQueuedFileInfo*> VisibleFiles() const;
  std::int64_t GetTotalSize() const;
  QStringList FilesToUpload() const;
  bool SomethingChanged() const;
  bool UpdateFileSizes();
  // Uploads, then deletes; false when a file failed (after OnError).
  bool Save();
  bool DownloadFile(const QString& name, const QString& destination);
  // The local file that holds the stored file's sound: its local file, else its temporary copy,
  // else the stored file downloaded into a new temporary file that becomes its copy. Empty, with
  // the reason, when there is no such entry or the download failed.
  QString PlayableFile(const QString& name, QString* error);

  static std::int64_t LocalFileSize(const QString& path);
  // A free name "~moh<n>.tmp.wav" (smallest n from 1) in this object's own temporary folder, which
  // only its owner may enter and which goes with this object ("" when it cannot be made).
  QString GetWavTempFile();

private:
  std::unique_ptr<IMusicFileArea> FArea;
  std::unique_ptr<QTemporaryDir> FTempDir;
  std::vector<std::unique_ptr<TQueuedFileInfo>> FFiles;
};
