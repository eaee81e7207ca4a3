#include "VelmFileList.h"

#include <QDir>
#include <algorithm>
#include <typeinfo>
#include <QFile>
#include <QFileInfo>

#include "common/Tools.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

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
