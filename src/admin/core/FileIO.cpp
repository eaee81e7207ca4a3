#include "core/FileIO.h"

#include "common/Tools.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"

#include "IPC_CompactFlash.h"
#include "IPC_File_List_io.h"
#include "uilib/control/ControlExports.h"
#include "uilib/files/FileExports.h"
#include "uilib/updater/Update_Exports.h"

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace {

std::atomic<bool> g_isSource{false};
std::atomic<bool> g_isCompiled{false};

// The collectors the library's per-entry routines fill (they carry no data pointer).
thread_local QStringList* t_names = nullptr;
thread_local TFMFileList* t_files = nullptr;

QByteArray b8(const QString& s) { return s.toLocal8Bit(); }

// Runs one library call and raises a failure it reported, on any thread.
template <class F>
void lib(F&& call) {
  TWorkerErrorFrame frame;
  call();
  frame.Check();
}

void on_name(const char* name) {
  if (!t_names) return;
  const QString n = QString::fromLocal8Bit(name ? name : "");
  if (n.endsWith(QLatin1String(".XML"), Qt::CaseInsensitive)) g_isSource = true;
  if (n.endsWith(QLatin1String(".VXML"), Qt::CaseInsensitive)) g_isCompiled = true;
  t_names->append(n);
}

void on_descr(IPC_File_List_io::TFileDescr* d) {
  if (!t_files || !d) return;
  t_files->Add(QString::fromLocal8Bit(d->Name ? d->Name : ""), d->Size);
}

// A listing into a fresh list.
template <class F>
QStringList names(F&& call) {
  QStringList out;
  QStringList* outer = std::exchange(t_names, &out);
  struct Restore {
    QStringList* outer;
    ~Restore() { t_names = outer; }
  } restore{outer};
  lib([&] { call(&on_name); });
  return out;
}

QString join_server(const QString& dir, const QString& name) {
  return dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
}

// A name the system gave that is joined to a local folder must stay inside it.
void check_plain_name(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
    throw EVelmUserError(QStringLiteral("Invalid file name \"%1\"").arg(name));
}

struct TransferWatch {
  TProgressFunc progress;
  void* data;
  bool cancelled = false;
  static bool report(std::int32_t percent, void* p) {
    auto* w = static_cast<TransferWatch*>(p);
    if (!w->progress || w->progress(percent, w->data)) return true;
    w->cancelled = true;
    return false;
  }
};

// A download through `recv` (local name, progress, data) lands under a temporary name beside
// `target`, which it replaces only when it completed.
template <class F>
void download(const QString& target, TProgressFunc progress, void* data, F&& recv) {
  std::string temp = b8(target).toStdString() + ".part-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw EVelmError(QStringLiteral("Unable to write file %1").arg(target));
  ::close(fd);
  struct Temp {
    std::string path;
    bool kept = false;
    ~Temp() {
      if (!kept) ::unlink(path.c_str());
    }
  } t{temp};
  TransferWatch watch{progress, data};
  lib([&] { recv(t.path.c_str(), &TransferWatch::report, static_cast<void*>(&watch)); });
  if (watch.cancelled) return;
  if (std::rename(t.path.c_str(), b8(target).constData()) != 0)
    throw EVelmError(QStringLiteral("Unable to write file %1").arg(target));
  t.kept = true;
}

}  // namespace

// ---- TFMFileList ------------------------------------------------------------------------------

void TFMFileList::SetItems(int i, std::unique_ptr<TFMFileInfo> item) { m_items.at(std::size_t(i)) = std::move(item); }

TFMFileInfo* TFMFileList::Add(const QString& name, std::int64_t size) {
  m_items.push_back(std::make_unique<TFMFileInfo>(name, size));
  return m_items.back().get();
}

TFMFileInfo* TFMFileList::Find(const QString& name) const {
  for (const auto& e : m_items)
    if (e->Name().compare(name, Qt::CaseInsensitive) == 0) return e.get();
  return nullptr;
}

void TFMFileList::Delete(const QString& name) { Remove(Find(name)); }

void TFMFileList::Remove(TFMFileInfo* entry) {
  auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& e) { return e.get() == entry; });
  if (entry && it != m_items.end()) m_items.erase(it);
}

void TFMFileList::Assign(const TFMFileList& other) {
  if (&other == this) return;
  Clear();
  for (const auto& e : other.m_items) Add(e->Name(), e->Size());
}

// ---- listings ----------------------------------------------------------------------------------

QStringList VelmGetDirListSys(const QString& path) {
  g_isSource = false;
  g_isCompiled = false;
  return names([&](FM_NameCallback cb) { AA_GetDirListSys(b8(path).constData(), cb); });
}

QStringList VelmGetDirListUser(const QString& path) {
  return names([&](FM_NameCallback cb) { AA_GetDirListUser(b8(path).constData(), cb); });
}

QList<TFMTaggedName> VelmGetDirListFull(const QString& path) {
  QList<TFMTaggedName> out;
  for (const QString& n : VelmGetDirListSys(path)) out.append({n, FIO_AREA_AA_SYS});
  for (const QString& n : VelmGetDirListUser(path)) out.append({n, FIO_AREA_AA_USER});
  std::stable_sort(out.begin(), out.end(), [](const TFMTaggedName& a, const TFMTaggedName& b) {
    return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
  });
  return out;
}

QStringList VelmGetFileListUser(const QString& path) {
  g_isSource = false;
  g_isCompiled = false;
  return names([&](FM_NameCallback cb) { AA_GetFileListUser(b8(path).constData(), cb); });
}

QStringList VelmGetFileListSys(const QString& path) {
  return names([&](FM_NameCallback cb) { AA_GetFileListSys(b8(path).constData(), cb); });
}

QStringList SCA_VelmGetDirList(const QString& path, std::int32_t area) {
  return names([&](FM_NameCallback cb) { FM_GetDirList(b8(path).constData(), area, cb); });
}

QStringList SCA_VelmGetFileList(const QString& path, std::int32_t area) {
  return names([&](FM_NameCallback cb) { FM_GetFileList(b8(path).constData(), area, cb); });
}

QStringList WAV_VelmGetFileList(const QString& path, std::int32_t area) {
  return names([&](FM_NameCallback cb) { WAV_GetFileList(b8(path).constData(), area, cb); });
}

QStringList WAV_VelmGetFileListByLanguage(std::int32_t language) {
  return names([&](FM_NameCallback cb) { WAV_GetFileListByLanguage(language, cb); });
}

QStringList WAV_VelmGetFileListByLanguageExample(const QString& path, std::int32_t language) {
  return names([&](FM_NameCallback cb) { WAV_GetFileListByLanguageExample(b8(path).constData(), language, cb); });
}

QStringList VelmGetLogDirList(const QString& path) { return SCA_VelmGetDirList(path, FIO_AREA_LOG); }

QStringList VelmGetLogFileList(const QString& path) { return SCA_VelmGetFileList(path, FIO_AREA_LOG); }

void VelmTFTPRootGetFileList(QStringList& strings, std::int32_t area) {
  strings = SCA_VelmGetFileList(QString(), area);
}

void VelmTFTPGetDirectoryList(const QString& folder, QStringList& strings, std::int32_t area) {
  strings = SCA_VelmGetDirList(folder, area);
}

void VelmTFTPGetFileList(const QString& folder, QStringList& strings, std::int32_t area) {
  strings = SCA_VelmGetFileList(folder, area);
}

void VelmSpeakerMusicGetFileList(QStringList& strings) { strings = SCA_VelmGetFileList(QString(), FIO_AREA_SPEAKER); }

void StreamerGetFileList(QStringList& strings, std::int32_t area) { strings = WAV_VelmGetFileList(QString(), area); }

void StreamerGetFileListEx(TFMFileList& fileList, std::int32_t area) {
  TFMFileList got;
  TFMFileList* outer = std::exchange(t_files, &got);
  struct Restore {
    TFMFileList* outer;
    ~Restore() { t_files = outer; }
  } restore{outer};
  lib([&] { WAV_GetFileListEx("", area, &on_descr); });
  fileList.Assign(got);
}

bool VelmFileListCompiled() { return g_isCompiled; }

bool VelmFileListSource() { return g_isSource; }

// ---- transfers and file operations ---------------------------------------------------------------

void VelmGetLogFile(const QString& localDir, const QString& serverDir, const QString& name) {
  check_plain_name(name);
  const QByteArray remote = b8(join_server(serverDir, name));
  download(localDir + QLatin1Char('/') + name, nullptr, nullptr, [&](const char* local, TProgressFunc p, void* d) {
    FM_Recv(remote.constData(), local, FIO_AREA_LOG, true, p, d);
  });
}

void VelmTFTPSendFile(const QString& localPath, const QString& serverPath, std::int32_t area) {
  lib([&] { FM_Send(b8(localPath).constData(), b8(serverPath).constData(), area, true, nullptr, nullptr); });
}

void VelmTFTPGetFile(const QString& localDir, const QString& serverDir, const QString& name, std::int32_t area) {
  check_plain_name(name);
  QString local = localDir + QLatin1Char('/') + name;
  local.remove(QLatin1Char('"'));
  const QByteArray remote = b8(join_server(serverDir, name));
  download(local, nullptr, nullptr, [&](const char* tmp, TProgressFunc p, void* d) {
    FM_Recv(remote.constData(), tmp, area, true, p, d);
  });
}

void VelmTFTPDeleteFile(const QString& path, std::int32_t area) {
  lib([&] { FM_Delete(b8(path).constData(), area); });
}

void VelmTFTPRootDeleteFile(const QString& name, std::int32_t area) { VelmTFTPDeleteFile(name, area); }

void VelmTFTPCreateDir(const QString& folder, std::int32_t area) {
  (void)FM_CreateDir_NoThrow(b8(folder).constData(), area);
}

void VelmTFTPRenameFile(const QString& oldName, const QString& newName, std::int32_t area) {
  lib([&] { FM_Rename(b8(oldName).constData(), b8(newName).constData(), area); });
}

void VelmTFTPCleanDir(const QString& folder, std::int32_t area) {
  lib([&] { FM_CleanDir(b8(folder).constData(), area); });
}

void VelmTFTPDeleteDir(const QString& folder, std::int32_t area) {
  lib([&] { FM_DeleteDir(b8(folder).constData(), area); });
}

void VelmSpeakerMusicSendFile(const QString& localPath, TProgressFunc progress, void* data) {
  const QString name = QFileInfo(localPath).fileName();
  lib([&] { FM_Send(b8(localPath).constData(), b8(name).constData(), FIO_AREA_SPEAKER, true, progress, data); });
}

void VelmSpeakerMusicDeleteFile(const QString& name) {
  lib([&] { FM_Delete(b8(name).constData(), FIO_AREA_SPEAKER); });
}

void VelmSpeakerMusicGetFile(const QString& localPath) {
  const QByteArray remote = b8(QFileInfo(localPath).fileName());
  download(localPath, nullptr, nullptr, [&](const char* tmp, TProgressFunc p, void* d) {
    FM_Recv(remote.constData(), tmp, FIO_AREA_SPEAKER, true, p, d);
  });
}

void StreamerSendFile(const QString& localPath, const QString& serverPath, std::int32_t area, TProgressFunc progress,
                      void* data) {
  lib([&] { WAV_Send(b8(localPath).constData(), b8(serverPath).constData(), area, progress, data); });
}

void StreamerReceiveFile(const QString& serverPath, const QString& localPath, std::int32_t area,
                         TProgressFunc progress, void* data) {
  const QByteArray remote = b8(serverPath);
  download(localPath, progress, data, [&](const char* tmp, TProgressFunc p, void* d) {
    WAV_Recv(remote.constData(), tmp, area, p, d);
  });
}

void StreamerRenameFile(const QString& oldName, const QString& newName, std::int32_t area) {
  lib([&] { WAV_Rename(b8(oldName).constData(), b8(newName).constData(), area); });
}

void StreamerDeleteFile(const QString& name, std::int32_t area) {
  lib([&] { WAV_Delete(b8(name).constData(), area); });
}

void WAV_VelmSend(const QString& localPath, const QString& serverPath, std::int32_t area, TProgressFunc progress,
                  void* data) {
  StreamerSendFile(localPath, serverPath, area, progress, data);
}

void WAV_VelmRecv(const QString& serverPath, const QString& localPath, std::int32_t area) {
  StreamerReceiveFile(serverPath, localPath, area, nullptr, nullptr);
}

void WAV_VelmRecvByLanguage(const QString& serverName, const QString& localPath, std::int32_t language,
                            TProgressFunc progress, void* data) {
  const QByteArray remote = b8(serverName);
  download(localPath, progress, data, [&](const char* tmp, TProgressFunc p, void* d) {
    WAV_RecvByLanguage(remote.constData(), tmp, language, p, d);
  });
}

void WAV_VelmRecvByLanguageExample(const QString& serverPath, const QString& localPath, std::int32_t language,
                                   TProgressFunc progress, void* data) {
  const QByteArray remote = b8(serverPath);
  download(localPath, progress, data, [&](const char* tmp, TProgressFunc p, void* d) {
    WAV_RecvByLanguageExample(remote.constData(), tmp, language, p, d);
  });
}

void WAV_VelmDeleteACDWav(const QString& path) { StreamerDeleteFile(path, FIO_AREA_ACD_USER); }

void WAV_VelmRenameACDWav(const QString& oldPath, const QString& newPath) {
  StreamerRenameFile(oldPath, newPath, FIO_AREA_ACD_USER);
}

// ---- sizes, storage card, update application -----------------------------------------------------

QString SizeToStr(std::int64_t size, int precision) {
  static const char* const units[] = {"bytes", "KB", "MB", "GB"};
  int unit = 0;
  double divisor = 1;
  while (1024.0 * divisor < double(size) && unit < 3) {
    ++unit;
    divisor *= 1024.0;
  }
  // "1024 KB", never "1,024 KB".
  return LocaleWithoutGroupSeparator().toString(double(size) / divisor, 'f', std::max(precision, 0)) + QLatin1Char(' ') +
         QLatin1String(units[unit]);
}

QString GetVelmLarkRunCmdStatusStr(std::int32_t status) {
  switch (status) {
    case IPC_CompactFlash::CF_Run_OK: return QStringLiteral("Format Sucessfull");
    case IPC_CompactFlash::CF_Err_NoCompactFlash: return QStringLiteral("No CompactFlash");
    case IPC_CompactFlash::CF_Err_CantMakePartitionTable: return QStringLiteral("Failed To Create Partition Table");
    case IPC_CompactFlash::CF_Err_CantRemovePartitionTable:
      return QStringLiteral("Failed to remove existing partition table");
    case IPC_CompactFlash::CF_Err_CantFormatPartition: return QStringLiteral("Failed to format partition");
    case IPC_CompactFlash::CF_Err_CantMountPartition: return QStringLiteral("Failed To Mount partition");
    default: return QStringLiteral("Unknown Result");
  }
}

bool TryToInitVelmLarkUpdater() {
  try {
    void* updater = nullptr;
    lib([&] { updater = VelmLark_InitUpdater(b8(Globals().optVelmBoxIPAddress).constData()); });
    if (updater) return true;
  } catch (const EVelmDllException&) {
  }
  ShowErrorDlg(QStringLiteral("Can not connect to velmupdate aplication"));
  return false;
}

std::int32_t GetVelmLarkSystemStatus() {
  try {
    if (!TryToInitVelmLarkUpdater()) return 100;
    IPC_CompactFlash::t_CF_status status;
    IPC_CompactFlash::t_CF_status_Construct(&status);
    struct Release {
      IPC_CompactFlash::t_CF_status* s;
      ~Release() { IPC_CompactFlash::t_CF_status_Free(s); }
    } release{&status};
    lib([&] { UPDLark_CF_GetStatus(&status); });
    return status.status;
  } catch (const std::exception&) {
    return 100;
  }
}

bool InterfaceIsSupportedByVelmUpdate(const QString& interfaceId) {
  try {
    bool supported = false;
    lib([&] { supported = UPD_InterfaceIsSupported(b8(interfaceId).constData()); });
    return supported;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

namespace {
QString async_interface() { return QStringLiteral("{D73BF1CC-9195-4ad1-B0D4-23137E0AE6D9}"); }
}  // namespace

bool AsyncOperationsAreSupportedByVelm() { return InterfaceIsSupportedByVelmUpdate(async_interface()); }

bool RPMMaintenanceIsSupportedByVelm() { return InterfaceIsSupportedByVelmUpdate(async_interface()); }
