// The windows' access to files on the system: listings, uploads, downloads, renames and deletes
// through the library's file functions, byte sizes as text, and the update service's queries.
// Library failures come out as the program's exceptions (EVelmDllException and kin), also on a
// worker thread. Every download is written beside the target under a temporary name and renamed
// over it only when it completed: a failed or cancelled download leaves the target as it was.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Percentage done (0..100) and the caller's data; false cancels the transfer.
using TProgressFunc = bool (*)(std::int32_t percent, void* data);

// Areas fixed by this unit (values of the system's file-area enumeration).
enum : std::int32_t {
  FIO_AREA_AA_USER = 5,
  FIO_AREA_AA_SYS = 6,
  FIO_AREA_LOG = 10,
  FIO_AREA_SPEAKER = 13,
  FIO_AREA_ACD_USER = 23,
};

class TFMFileInfo {
public:
  TFMFileInfo(const QString& name, std::int64_t size) : FName(name), FSize(size) {}
  const QString& Name() const { return FName; }
  std::int64_t Size() const { return FSize; }

private:
  QString FName;
  std::int64_t FSize;
};

// An owning list of server files with their sizes.
class TFMFileList {
public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TFMFileInfo* Items(int i) const { return m_items.at(static_cast<std::size_t>(i)).get(); }
  // Replaces (and frees) the entry at i.
  void SetItems(int i, std::unique_ptr<TFMFileInfo> item);
  TFMFileInfo* Add(const QString& name, std::int64_t size);
  // The first entry whose name equals `name` ignoring letter case, or null.
  TFMFileInfo* Find(const QString& name) const;
  // Frees the entry Find gives; nothing when there is none.
  void Delete(const QString& name);
  // Frees `entry` when it is in the list.
  void Remove(TFMFileInfo* entry);
  void Clear() { m_items.clear(); }
  void Assign(const TFMFileList& other);

private:
  std::vector<std::unique_ptr<TFMFileInfo>> m_items;
};

// A folder name with the auto-attendant area it was listed from.
struct TFMTaggedName {
  QString Name;
  std::int32_t Area;
  bool operator==(const TFMTaggedName&) const = default;
};

// Listings. The auto-attendant file and folder listings note whether a listed name ends in ".XML"
// (source) or ".VXML" (compiled), ignoring case; see VelmFileListSource/Compiled.
QStringList VelmGetDirListSys(const QString& path);   // resets both notes first
QStringList VelmGetDirListUser(const QString& path);
// System then user folders, each tagged with its area, sorted by name ignoring case.
QList<TFMTaggedName> VelmGetDirListFull(const QString& path);
QStringList VelmGetFileListUser(const QString& path);  // resets both notes first
QStringList VelmGetFileListSys(const QString& path);
QStringList SCA_VelmGetDirList(const QString& path, std::int32_t area);
QStringList SCA_VelmGetFileList(const QString& path, std::int32_t area);
QStringList WAV_VelmGetFileList(const QString& path, std::int32_t area);
QStringList WAV_VelmGetFileListByLanguage(std::int32_t language);
QStringList WAV_VelmGetFileListByLanguageExample(const QString& path, std::int32_t language);
QStringList VelmGetLogDirList(const QString& path);
QStringList VelmGetLogFileList(const QString& path);
void VelmTFTPRootGetFileList(QStringList& strings, std::int32_t area);
void VelmTFTPGetDirectoryList(const QString& folder, QStringList& strings, std::int32_t area);
void VelmTFTPGetFileList(const QString& folder, QStringList& strings, std::int32_t area);
void VelmSpeakerMusicGetFileList(QStringList& strings);
void StreamerGetFileList(QStringList& strings, std::int32_t area);
void StreamerGetFileListEx(TFMFileList& fileList, std::int32_t area);
bool VelmFileListCompiled();
bool VelmFileListSource();

// Transfers and file operations (binary transfers throughout). Names received from the system
// that are joined to a local folder must be plain file names; anything else is refused.
void VelmGetLogFile(const QString& localDir, const QString& serverDir, const QString& name);
void VelmTFTPSendFile(const QString& localPath, const QString& serverPath, std::int32_t area);
// The local path loses every double-quote character.
void VelmTFTPGetFile(const QString& localDir, const QString& serverDir, const QString& name, std::int32_t area);
void VelmTFTPDeleteFile(const QString& path, std::int32_t area);
void VelmTFTPRootDeleteFile(const QString& name, std::int32_t area);
// An existing folder or a refusal is not reported.
void VelmTFTPCreateDir(const QString& folder, std::int32_t area);
void VelmTFTPRenameFile(const QString& oldName, const QString& newName, std::int32_t area);
void VelmTFTPCleanDir(const QString& folder, std::int32_t area);
void VelmTFTPDeleteDir(const QString& folder, std::int32_t area);
// Uploads under the local file's name without its folder.
void VelmSpeakerMusicSendFile(const QString& localPath, TProgressFunc progress, void* data);
void VelmSpeakerMusicDeleteFile(const QString& name);
// Downloads the server file named like the local path's file name.
void VelmSpeakerMusicGetFile(const QString& localPath);
void StreamerSendFile(const QString& localPath, const QString& serverPath, std::int32_t area, TProgressFunc progress,
                      void* data);
void StreamerReceiveFile(const QString& serverPath, const QString& localPath, std::int32_t area,
                         TProgressFunc progress, void* data);
void StreamerRenameFile(const QString& oldName, const QString& newName, std::int32_t area);
void StreamerDeleteFile(const QString& name, std::int32_t area);
void WAV_VelmSend(const QString& localPath, const QString& serverPath, std::int32_t area, TProgressFunc progress,
                  void* data);
void WAV_VelmRecv(const QString& serverPath, const QString& localPath, std::int32_t area);
void WAV_VelmRecvByLanguage(const QString& serverName, const QString& localPath, std::int32_t language,
                            TProgressFunc progress, void* data);
void WAV_VelmRecvByLanguageExample(const QString& serverPath, const QString& localPath, std::int32_t language,
                                   TProgressFunc progress, void* data);
void WAV_VelmDeleteACDWav(const QString& path);
void WAV_VelmRenameACDWav(const QString& oldPath, const QString& newPath);

// "1024 bytes", "1.5 KB", ...: the largest unit (up to GB) whose 1024-fold is below the size,
// with `precision` decimals and the locale's decimal separator.
QString SizeToStr(std::int64_t size, int precision);
// The text of a storage-card command result.
QString GetVelmLarkRunCmdStatusStr(std::int32_t status);
// Starts the storage-card updater for the connected system; a library failure shows "Can not
// connect to velmupdate aplication" and gives false.
bool TryToInitVelmLarkUpdater();
// The storage card's status, 100 when the updater cannot be reached or anything fails.
std::int32_t GetVelmLarkSystemStatus();
// Whether the update application supports the interface; a library failure is shown and gives false.
bool InterfaceIsSupportedByVelmUpdate(const QString& interfaceId);
bool AsyncOperationsAreSupportedByVelm();
bool RPMMaintenanceIsSupportedByVelm();
