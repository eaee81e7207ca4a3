#include "VelmFileList.h"

#include <QDir>
#include <algorithm>
#include <typeinfo>
#include <QFile>
#include <QFileInfo>

#include "common/Tools.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

// ---- Directory wrapper

void TFlatDirectoryWrapper::FileError(const QString& message) const {
  if (OnFileError) OnFileError(message);
}

void TFlatDirectoryWrapper::NotImplemented(const char* operation) const {
  throw EVelmError(QStringLiteral("%1 is not implemented for %2").arg(QLatin1String(operation), QLatin1String(typeid(*this).name())));
}

void TFlatDirectoryWrapper::RootGetFileList(QStringList&) { NotImplemented("RootGetFileList"); }
void TFlatDirectoryWrapper::RootGetFileListEx(TFMFileList&) { throw EVelmError(QStringLiteral("Sorry, not implemented yet!")); }
void TFlatDirectoryWrapper::RootSendFile(const QString&, const QString&) { NotImplemented("RootSendFile"); }
void TFlatDirectoryWrapper::RootDeleteFile(const QString&) { NotImplemented("RootDeleteFile"); }
void TFlatDirectoryWrapper::RootRenameFile(const QString&, const QString&) { NotImplemented("RootRenameFile"); }
void TFlatDirectoryWrapper::RootDownloadFile(const QString&, const QString&) { NotImplemented("RootDownloadFile"); }

bool TFlatDirectoryWrapper::ProgressReceiver(std::int32_t percent, void* wrapper) {
  auto* w = static_cast<TFlatDirectoryWrapper*>(wrapper);
  bool goOn = true;
  if (w && w->OnUploadProgress) w->OnUploadProgress(percent, goOn);
  return goOn;
}

bool TFlatDirectoryWrapper::IsPlainFileName(const QString& name) {
  const QString n = UndoubleQuote(name);
  return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
         !n.contains(QLatin1Char('\\'));
}

QString TFlatDirectoryWrapper::DoubleQuoteFile(const QString& s) {
  if (s.contains(QLatin1Char(' ')) && !s.contains(QLatin1Char('"'))) return QLatin1Char('"') + s + QLatin1Char('"');
  return s;
}

QString TFlatDirectoryWrapper::EncodeSrcAndDst(const QString& source, const QString& destination) {
  // A destination holding "/" always differs from the source's file part.
  const bool same = !destination.contains(QLatin1Char('/')) && destination == QFileInfo(source).fileName();
  if (destination.isEmpty() || same) return source;
  return source + QLatin1Char('\t') + destination;
}

void TFlatDirectoryWrapper::DecodeSrcAndDst(const QString& entry, QString& source, QString& destination) {
  const int tab = entry.indexOf(QLatin1Char('\t'));
  if (tab < 0) {
    source = entry;
    destination = QFileInfo(entry).fileName();
  } else {
    source = entry.left(tab);
    destination = entry.mid(tab + 1);
  }
}

int TFlatDirectoryWrapper::GetDirectoryFileIndex(const QString& name) const {
  const QString n = UndoubleQuote(name);
  for (int i = 0; i < FDirectoryFiles.size(); ++i)
    if (UndoubleQuote(FDirectoryFiles[i]) == n) return i;
  return -1;
}

bool TFlatDirectoryWrapper::Dir() {
  try {
    QStringList l;
    RootGetFileList(l);
    FDirectoryFiles = l;
    return true;
  } catch (const EVelmDllException& e) {
    FileError(e.Message());
    return false;
  }
}

bool TFlatDirectoryWrapper::DirEx() {
  try {
    TFMFileList l;
    RootGetFileListEx(l);
    FDirectoryFilesEx.Assign(l);
    QStringList names;
    for (int i = 0; i < l.Count(); ++i) names << l.Items(i)->Name();
    FDirectoryFiles = names;
    return true;
  } catch (const EVelmDllException& e) {
    FileError(e.Message());
    return false;
  }
}

void TFlatDirectoryWrapper::AddFileToUploadQueue(const QString& source, const QString& destination) {
  if (FLocked) return;
  const QString e = EncodeSrcAndDst(source, destination);
  if (!FUploadQueue.contains(e)) FUploadQueue << e;
}

void TFlatDirectoryWrapper::AssignUploadQueue(const QStringList& entries) {
  if (FLocked) return;
  for (const QString& e : entries)
    if (!FUploadQueue.contains(e)) FUploadQueue << e;
}

void TFlatDirectoryWrapper::StartUpload() {
  if (FLocked) return;
  struct Finish {
    TFlatDirectoryWrapper* w;
    ~Finish() {
      w->FUploadQueue.clear();
      w->FLocked = false;
      if (w->OnUploadEnd) w->OnUploadEnd();
    }
  };
  if (OnUploadStart) OnUploadStart();
  FLocked = true;
  Finish finish{this};
  while (!FUploadQueue.isEmpty()) {
    QString source, destination;
    DecodeSrcAndDst(FUploadQueue.first(), source, destination);
    const bool existed = DoesFileExist(destination);
    if (existed && OnAskReplaceFTPConfirm && !OnAskReplaceFTPConfirm(destination)) {
      FUploadQueue.removeFirst();
      continue;
    }
    if (OnUploadFileStart) OnUploadFileStart(source);
    try {
      if (!IsPlainFileName(destination)) throw EVelmDllException(QStringLiteral("Invalid file name: ") + destination);
      RootSendFile(source, destination);
      if (OnUploadFileEnd) OnUploadFileEnd(source, true);
      if (!existed) FDirectoryFiles << destination;  // the name it was stored under
    } catch (const EVelmDllException& e) {
      if (OnUploadFileEnd) OnUploadFileEnd(source, false);
      FileError(e.Message());
    }
    if (!FUploadQueue.isEmpty()) FUploadQueue.removeFirst();
  }
}

bool TFlatDirectoryWrapper::DeleteFile(const QString& name) {
  const int i = GetDirectoryFileIndex(name);
  if (i < 0) return false;
  try {
    RootDeleteFile(FDirectoryFiles[i]);
    FDirectoryFiles.removeAt(i);
    return true;
  } catch (const EVelmDllException& e) {
    FileError(e.Message());
    return false;
  }
}

bool TFlatDirectoryWrapper::RenameFile(const QString& oldName, const QString& newName) {
  const int i = GetDirectoryFileIndex(oldName);
  if (i < 0) return false;
  try {
    if (!IsPlainFileName(newName)) throw EVelmDllException(QStringLiteral("Invalid file name: ") + newName);
    RootRenameFile(FDirectoryFiles[i], newName);
    FDirectoryFiles[i] = newName;
    return true;
  } catch (const EVelmDllException& e) {
    FileError(e.Message());
    return false;
  }
}

bool TFlatDirectoryWrapper::DownloadFile(const QString& name, const QString& localPath) {
  try {
    RootDownloadFile(name, localPath);
    return true;
  } catch (const EVelmDllException& e) {
    FileError(e.Message());
    return false;
  }
}

void TStreamerDirectoryWrapper::RootGetFileList(QStringList& list) { StreamerGetFileList(list, FDirectoryType); }
void TStreamerDirectoryWrapper::RootGetFileListEx(TFMFileList& list) { StreamerGetFileListEx(list, FDirectoryType); }
void TStreamerDirectoryWrapper::RootSendFile(const QString& source, const QString& destination) {
  StreamerSendFile(source, destination, FDirectoryType, &ProgressReceiver, this);
}
void TStreamerDirectoryWrapper::RootDeleteFile(const QString& name) { StreamerDeleteFile(name, FDirectoryType); }
void TStreamerDirectoryWrapper::RootRenameFile(const QString& oldName, const QString& newName) {
  StreamerRenameFile(oldName, newName, FDirectoryType);
}
void TStreamerDirectoryWrapper::RootDownloadFile(const QString& source, const QString& destination) {
  StreamerReceiveFile(source, destination, FDirectoryType, &ProgressReceiver, this);
}

// ---- File entry

TVelmFileInfo::TVelmFileInfo(TFlatDirectoryWrapper* wrapper, bool readOnly) : FReadOnly(readOnly), FWrapper(wrapper) {
  Q_ASSERT(wrapper);
  if (!wrapper) throw EVelmError(QStringLiteral("A file entry needs its file area"));
}

TVelmFileInfo::~TVelmFileInfo() { DeleteTempLocalCopy(); }

std::unique_ptr<TVelmFileInfo> TVelmFileInfo::CreateNew(const QString& localFileName, TFlatDirectoryWrapper* wrapper) {
  std::unique_ptr<TVelmFileInfo> e(new TVelmFileInfo(wrapper, false));
  e->FStatus = fsNew;
  e->FLocalFileName = localFileName;
  e->FNewVelmFileName = QFileInfo(localFileName).fileName();
  return e;
}

std::unique_ptr<TVelmFileInfo> TVelmFileInfo::CreateExisting(const QString& velmFileName, TFlatDirectoryWrapper* wrapper,
                                                             bool readOnly) {
  std::unique_ptr<TVelmFileInfo> e(new TVelmFileInfo(wrapper, readOnly));
  e->FStatus = fsExisting;
  e->FCurVelmFileName = velmFileName;
  e->FNewVelmFileName = velmFileName;
  return e;
}

QString TVelmFileInfo::LocalFileName() { return GetLocalFileName(); }
QString TVelmFileInfo::LocalFileNameNoFetch() const {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  return FLocalFileName;
}
void TVelmFileInfo::SetLocalFileName(const QString& name) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  FLocalFileName = name;
}
QString TVelmFileInfo::CurVelmFileName() const {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  return FCurVelmFileName;
}
QString TVelmFileInfo::NewVelmFileName() const {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  return FNewVelmFileName;
}
void TVelmFileInfo::SetNewVelmFileName(const QString& name) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  FNewVelmFileName = name;
}
TVelmFileStatus TVelmFileInfo::Status() const {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  return FStatus;
}
bool TVelmFileInfo::LocalIsTemp() const {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  return FLocalIsTemp;
}
void TVelmFileInfo::SetStatus(TVelmFileStatus s) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  FStatus = s;
}
void TVelmFileInfo::SetCurVelmFileName(const QString& n) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  FCurVelmFileName = n;
}

void TVelmFileInfo::Rename(const QString& newName) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FReadOnly) return;
  FNewVelmFileName = newName;
  if (!FCurVelmFileName.isEmpty()) FStatus = fsRenamed;
}

void TVelmFileInfo::Replace(const QString& newLocalFile) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FReadOnly) return;
  DeleteTempLocalCopy();
  if (!FCurVelmFileName.isEmpty()) {
    FStatus = fsReplaced;
    FNewVelmFileName = FCurVelmFileName;
  } else {
    FStatus = fsNew;
    FNewVelmFileName = QFileInfo(newLocalFile).fileName();
  }
  FLocalFileName = newLocalFile;
  FLocalIsTemp = false;
}

void TVelmFileInfo::UploadToVelm() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  FWrapper->AddFileToUploadQueue(FLocalFileName, FNewVelmFileName);
}

bool TVelmFileInfo::DeleteFromVelm() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FReadOnly) return false;
  return FWrapper->DeleteFile(FCurVelmFileName);
}

bool TVelmFileInfo::RenameOnVelm() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FReadOnly) return false;
  if (!FWrapper->RenameFile(FCurVelmFileName, FNewVelmFileName)) return false;
  FCurVelmFileName = FNewVelmFileName;
  return true;
}

bool TVelmFileInfo::ReplaceOnVelm() {
  if (!DeleteFromVelm()) return false;
  UploadToVelm();
  return true;
}

bool TVelmFileInfo::Download(const QString& destFileName, int& rewriteChoice) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  const QFileInfo dest(destFileName);
  if (dest.exists()) {
    if (rewriteChoice == mrNoToAll) return false;
    if (rewriteChoice != mrYesToAll) {
      rewriteChoice = VelmMessageDlg(QStringLiteral("Folder %1 already contains a file named '%2'.\r\rWould you like to replace the existing file?")
                                         .arg(QDir::toNativeSeparators(dest.absolutePath()), dest.fileName()),
                                     mtConfirmation, mbYes | mbNo | mbNoToAll | mbYesToAll, 0);
      if (rewriteChoice != mrYes && rewriteChoice != mrYesToAll) return false;
    }
    QFile::setPermissions(destFileName, QFile::permissions(destFileName) | QFileDevice::WriteOwner);
  }
  if (FCurVelmFileName.isEmpty() && !FLocalFileName.isEmpty()) {
    if (QFileInfo(destFileName).absoluteFilePath() == QFileInfo(FLocalFileName).absoluteFilePath()) return true;
    QFile::remove(destFileName);
    return QFile::copy(FLocalFileName, destFileName);
  }
  for (;;) {
    if (FWrapper->DownloadFile(FCurVelmFileName, destFileName)) return true;
    const int r = VelmMessageDlg(QStringLiteral("Can not save Velm file %1 as %2").arg(FCurVelmFileName, QDir::toNativeSeparators(destFileName)),
                                 mtError, mbAbort | mbRetry | mbIgnore, 0);
    if (r == mrAbort || r == mrCancel) {
      rewriteChoice = mrAbort;
      return false;
    }
    if (r == mrIgnore) return true;
  }
}

void TVelmFileInfo::DownloadFileToTemp() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (!FLocalFileName.isEmpty() || FCurVelmFileName.isEmpty()) return;
  // A name listed by the system is used only as a plain name inside the temporary folder.
  if (!TFlatDirectoryWrapper::IsPlainFileName(FCurVelmFileName)) return;
  QString path = GetLocalTempFileName(FCurVelmFileName);
  const QString ext = QFileInfo(FCurVelmFileName).suffix();
  if (QFileInfo(path).suffix() != ext && !ext.isEmpty()) {
    QFile::remove(path);  // the placeholder made for the unique name
    path += QLatin1Char('.') + ext;
  }
  if (FWrapper->DownloadFile(FCurVelmFileName, path)) SetTempLocalName(path);
}

void TVelmFileInfo::DeleteTempLocalCopy() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FLocalIsTemp && (!QFileInfo::exists(FLocalFileName) || QFile::remove(FLocalFileName))) {
    FLocalFileName.clear();
    FLocalIsTemp = false;
  }
}

void TVelmFileInfo::SetTempLocalName(const QString& name) {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (name.isEmpty()) {
    FLocalFileName.clear();
    FLocalIsTemp = false;
    return;
  }
  if (!FLocalFileName.isEmpty()) throw EVelmError(QStringLiteral("Temporary name is already set"));
  FLocalFileName = name;
  FLocalIsTemp = true;
}

QString TVelmFileInfo::GetLocalFileName() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  if (FLocalFileName.isEmpty()) DownloadFileToTemp();
  return FLocalFileName;
}

// ---- File list

TVelmFilesList::~TVelmFilesList() {
  if (FRWWrapper) FRWWrapper->OnUploadEnd = nullptr;
}

void TVelmFilesList::FreeWrappers() {
  for (TFlatDirectoryWrapper* w : FROWrappers)
    if (w != FRWWrapper) delete w;
  delete FRWWrapper;
  FROWrappers.clear();
  FRWWrapper = nullptr;
}

void TVelmFilesList::SetWrappers(TFlatDirectoryWrapper* rwWrapper, const std::vector<TFlatDirectoryWrapper*>& roWrappers) {
  FList.clear();  // entries refer to the wrappers set before
  FreeWrappers();
  FRWWrapper = rwWrapper;
  if (FRWWrapper) FRWWrapper->OnUploadEnd = [this] { ReloadFromVelm(); };
  FROWrappers = roWrappers;
  ReloadFromVelm();
}

bool TVelmFilesList::AcceptVelmFile(const QString& name) {
  bool accept = true;
  if (OnAcceptVelmFile) OnAcceptVelmFile(this, name, accept);
  return accept;
}

void TVelmFilesList::LoadDir(TFlatDirectoryWrapper* wrapper) {
  if (!wrapper) return;
  wrapper->Dir();
  for (const QString& listed : wrapper->DirectoryFiles()) {
    const QString name = TFlatDirectoryWrapper::UndoubleQuote(listed);
    if (AcceptVelmFile(name)) AddExisting(name, wrapper, wrapper != FRWWrapper);
  }
}

void TVelmFilesList::ReloadFromVelm() {
  TVelmFilesListUpdate u(this);
  FList.clear();
  for (TFlatDirectoryWrapper* w : FROWrappers) LoadDir(w);
  LoadDir(FRWWrapper);
}

void TVelmFilesList::Clear() {
  TVelmFilesListUpdate u(this);
  FList.clear();
}

int TVelmFilesList::IndexOf(const TVelmFileInfo* entry) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == entry) return int(i);
  return -1;
}

TVelmFileInfo* TVelmFilesList::AddNew(const QString& localFileName) {
  if (!FRWWrapper) return nullptr;
  TVelmFilesListUpdate u(this);
  FList.push_back(TVelmFileInfo::CreateNew(localFileName, FRWWrapper));
  return FList.back().get();
}

void TVelmFilesList::Insert(int index, std::unique_ptr<TVelmFileInfo> entry) {
  TVelmFilesListUpdate u(this);
  index = std::clamp(index, 0, FileCount());
  FList.insert(FList.begin() + index, std::move(entry));
}

TVelmFileInfo* TVelmFilesList::AddExisting(const QString& name, TFlatDirectoryWrapper* wrapper, bool readOnly) {
  TVelmFilesListUpdate u(this);
  FList.push_back(TVelmFileInfo::CreateExisting(name, wrapper, readOnly));
  return FList.back().get();
}

void TVelmFilesList::Delete(TVelmFileInfo* entry) {
  const int i = IndexOf(entry);
  if (i < 0) return;
  TVelmFilesListUpdate u(this);
  if (entry->Status() == fsNew)
    FList.erase(FList.begin() + i);
  else
    entry->SetStatus(fsDeleted);
}

void TVelmFilesList::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && OnChange) OnChange();
}

TVelmFileInfo* TVelmFilesList::FindVelmFile(const QString& name, bool caseSensitive) const {
  for (const auto& e : FList)
    if (e->NewVelmFileName().compare(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return e.get();
  return nullptr;
}

TVelmFileInfo* TVelmFilesList::FindLocalFile(const QString& localName) const {
  for (const auto& e : FList)
    if (e->LocalFileNameNoFetch() == localName) return e.get();
  return nullptr;
}

void TVelmFilesList::SaveData() {
  for (int i = FileCount() - 1; i >= 0; --i) {
    TVelmFileInfo* e = FileInfo(i);
    if (e->Status() == fsDeleted && e->DeleteFromVelm()) FList.erase(FList.begin() + i);
  }
  for (int i = 0; i < FileCount(); ++i) {
    TVelmFileInfo* e = FileInfo(i);
    switch (e->Status()) {
      case fsNew:
        e->UploadToVelm();
        FUploadRequired = true;
        break;
      case fsReplaced:
        if (e->ReplaceOnVelm()) FUploadRequired = true;
        break;
      case fsRenamed: e->RenameOnVelm(); break;
      default: break;
    }
  }
  StartUpload();
}

void TVelmFilesList::StartUpload() {
  if (FUploadRequired && FRWWrapper) {
    FUploadRequired = false;
    FRWWrapper->StartUpload();  // its end reloads the list
  } else {
    FUploadRequired = false;
    ReloadFromVelm();
  }
}

bool TVelmFilesList::DownloadFileFromRWDir(const QString& velmName, const QString& localPath) {
  return FRWWrapper ? FRWWrapper->DownloadFile(velmName, localPath) : false;
}
