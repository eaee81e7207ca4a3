/*
 * Keeps a cached list of a server folder's files and changes both together: uploads, deletes,
 * renames and downloads. The flat wrapper holds the shared logic and leaves the server access to
 * Root... methods, which the streamer and TFTP wrappers fill in. The cached list changes only
 * after the server call has succeeded, and an EVelmError there usually ends as an OnFileError
 * report. Uploads are queued as text entries first; StartUpload then works them off while FLocked
 * keeps new entries out. The TFTP wrapper adds a current folder, subfolders and the quoting of
 * path segments.
 */
#include "core/DirectoryWrappers.h"

#include <QDir>
#include <QFileInfo>
#include <typeinfo>

#include "core/VelmExceptions.h"
#include "uilib/files/FileExports.h"

// ---- path helpers

void DividePath(QStringList& strings, const QString& path) {
  // Empty parts are dropped: "/a//b/" gives a and b, while "" and "/" give an empty list. Whether
  // the path was absolute is lost here, so callers that care must look at the path itself.
  strings = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString DoubleQuoteFile(const QString& s) {
  // A name that already holds a quote comes back unchanged, so quoting twice does no harm: my file
  // becomes "my file" and then stays that way.
  if (s.contains(QLatin1Char(' ')) && !s.contains(QLatin1Char('"'))) return QLatin1Char('"') + s + QLatin1Char('"');
  return s;
}

void DoubleQuoteFilePath(QString& path) {
  QStringList segments;
  DividePath(segments, path);
  // A single segment is left alone, even with a blank in it; only paths with folders are quoted,
  // as in a b/c, which becomes "a b"/c.
  if (segments.size() <= 1) return;
  for (QString& seg : segments) {
    bool quote = false;
    for (const QChar c : seg) quote = quote || c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char('/');
    if (quote) seg = QLatin1Char('"') + QString(seg).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
  }
  // An absolute destination stays absolute (else it would land below the current folder).
  path = (path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString()) + segments.join(QLatin1Char('/'));
}

// ---- the flat wrapper

void TFlatDirectoryWrapper::FileError(const QString& message) const {
  if (OnFileError) OnFileError(message);
}

void TFlatDirectoryWrapper::NotImplemented(const char* operation) const {
  // typeid of *this yields the class of the actual object, so the message names the derived
  // wrapper that lacks the operation.
  throw EVelmError(QStringLiteral("%1 is not implemented for %2").arg(QLatin1String(operation), QLatin1String(typeid(*this).name())));
}

// Defaults for wrappers that do not support an operation. The error is an EVelmError, so Dir,
// DeleteFile and the others report it like a server failure.
void TFlatDirectoryWrapper::RootGetFileList(QStringList&) { NotImplemented("RootGetFileList"); }
void TFlatDirectoryWrapper::RootGetFileListEx(TFMFileList&) { throw EVelmError(QStringLiteral("Sorry, not implemented yet!")); }
void TFlatDirectoryWrapper::RootSendFile(const QString&, const QString&) { NotImplemented("RootSendFile"); }
void TFlatDirectoryWrapper::RootDeleteFile(const QString&) { NotImplemented("RootDeleteFile"); }
void TFlatDirectoryWrapper::RootRenameFile(const QString&, const QString&) { NotImplemented("RootRenameFile"); }
void TFlatDirectoryWrapper::RootDownloadFile(const QString&, const QString&) { NotImplemented("RootDownloadFile"); }

bool TFlatDirectoryWrapper::ProgressReceiver(std::int32_t percent, void* wrapper) {
  // The pointer is the wrapper that the streamer send and receive calls pass along as this.
  // Without a handler the answer stays true; a handler can turn it to false.
  auto* w = static_cast<TFlatDirectoryWrapper*>(wrapper);
  bool goOn = true;
  if (w && w->OnUploadProgress) w->OnUploadProgress(percent, goOn);
  return goOn;
}

bool TFlatDirectoryWrapper::IsPlainFileName(const QString& name) {
  // Quotes are taken off first, so a quoted name is judged by its content. The names "." and ".."
  // and both kinds of slash are refused, which leaves a single name inside one folder.
  const QString n = ::UndoubleQuote(name);
  return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
         !n.contains(QLatin1Char('\\'));
}

// Packs an upload into one string, so the queue can find duplicates by plain comparison.
// /tmp/a.cfg stored as b.cfg becomes /tmp/a.cfg, a tab and b.cfg; with an empty destination or
// a.cfg it is the source alone.
QString TFlatDirectoryWrapper::EncodeSrcAndDst(const QString& source, const QString& destination) {
  // A destination holding "/" always differs from the source's file part.
  const bool same = !destination.contains(QLatin1Char('/')) && destination == QFileInfo(source).fileName();
  if (destination.isEmpty() || same) return source;
  return source + QLatin1Char('\t') + destination;
}

void TFlatDirectoryWrapper::DecodeSrcAndDst(const QString& entry, QString& source, QString& destination) {
  // The reverse of EncodeSrcAndDst: an entry without a tab is stored under the source's own file
  // name, so /tmp/a.cfg goes to a.cfg.
  const int tab = entry.indexOf(QLatin1Char('\t'));
  source = tab < 0 ? entry : entry.left(tab);
  destination = tab < 0 ? QFileInfo(entry).fileName() : entry.mid(tab + 1);
  DoubleQuoteFilePath(destination);
}

int TFlatDirectoryWrapper::GetDirectoryFileIndex(const QString& name) const {
  // Both sides are compared without quotes, so callers may pass either spelling. The match is
  // case-sensitive, and -1 means not listed.
  const QString n = ::UndoubleQuote(name);
  for (int i = 0; i < FDirectoryFiles.size(); ++i)
    if (::UndoubleQuote(FDirectoryFiles[i]) == n) return i;
  return -1;
}

bool TFlatDirectoryWrapper::Dir() {
  try {
    // Filled as a local first: when the server call throws, the previous list stays.
    QStringList l;
    RootGetFileList(l);
    FDirectoryFiles = l;
    return true;
  } catch (const EVelmError& e) {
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
    // The plain name list is rebuilt from the same items, because the lookup by name works on
    // FDirectoryFiles only.
    for (int i = 0; i < l.Count(); ++i) names << l.Items(i)->Name();
    FDirectoryFiles = names;
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

bool TFlatDirectoryWrapper::AddFileToUploadQueue(const QString& source, const QString& destination) {
  if (FLocked) return false;
  // A wrapper can have bad destinations refused already at this point; otherwise the check in
  // StartUpload catches them. An empty destination is judged by the source's file name, under
  // which it will be stored.
  if (ChecksWhenQueued() && !IsValidDestination(destination.isEmpty() ? QFileInfo(source).fileName() : destination))
    return false;
  const QString e = EncodeSrcAndDst(source, destination);
  // An entry that is already queued is not added again, but the answer is still true; false means
  // a running upload or a refused name.
  if (!FUploadQueue.contains(e)) FUploadQueue << e;
  return true;
}

void TFlatDirectoryWrapper::AssignUploadQueue(const QStringList& entries) {
  // Adds to the queue rather than replacing it. The entries must already have the form
  // EncodeSrcAndDst gives; their destinations are checked when the upload runs.
  if (FLocked) return;
  for (const QString& e : entries)
    if (!FUploadQueue.contains(e)) FUploadQueue << e;
}

void TFlatDirectoryWrapper::StartUpload() {
  if (FLocked) return;
  // Runs however the loop ends, also on an exception that is not an EVelmError, so the wrapper
  // cannot stay locked. The lock is released before OnUploadEnd, so that handler may queue files
  // again.
  struct Finish {
    TFlatDirectoryWrapper* w;
    ~Finish() {
      w->FUploadQueue.clear();
      w->FLocked = false;
      if (w->OnUploadEnd) w->OnUploadEnd();
    }
  };
  // Called before the lock is set, so the handler can still add files to this run.
  if (OnUploadStart) OnUploadStart();
  FLocked = true;
  Finish finish{this};
  while (!FUploadQueue.isEmpty()) {
    QString source, destination;
    DecodeSrcAndDst(FUploadQueue.first(), source, destination);
    // Asked before sending, as afterwards the file would be there in any case. The result decides
    // on the replace question and, further down, on whether the list gains a name. Without a
    // confirm handler an existing file is sent over without asking.
    const bool existed = DoesFileExist(destination);
    if (existed && OnAskReplaceFTPConfirm && !OnAskReplaceFTPConfirm(destination)) {
      FUploadQueue.removeFirst();
      continue;
    }
    if (OnUploadFileStart) OnUploadFileStart(source);
    try {
      if (!IsValidDestination(destination)) throw EVelmDllException(QStringLiteral("Invalid file name: ") + destination);
      RootSendFile(source, destination);
      if (OnUploadFileEnd) OnUploadFileEnd(source, true);
      // The name it was stored under (callers queue other destination names than the source's).
      const QString listed = ListedUploadName(destination);
      // An empty listed name means the file went to a folder other than the one shown, so the list
      // must not grow.
      if (!existed && !listed.isEmpty() && GetDirectoryFileIndex(listed) < 0) FDirectoryFiles << listed;
    } catch (const EVelmError& e) {
      // A failed file is reported and then dropped from the queue like a sent one; the loop goes
      // on with the next entry.
      if (OnUploadFileEnd) OnUploadFileEnd(source, false);
      FileError(e.Message());
    }
    // Handlers have run since the loop test, and removeFirst must not be called on an empty list.
    if (!FUploadQueue.isEmpty()) FUploadQueue.removeFirst();
  }
}

bool TFlatDirectoryWrapper::DeleteFile(const QString& name) {
  // An unlisted name gives false without a report, while a server failure gives false after one.
  // The server receives the listed spelling of the name, not the caller's.
  const int i = GetDirectoryFileIndex(name);
  if (i < 0) return false;
  try {
    // The server comes first: if it throws, the entry stays in the list.
    RootDeleteFile(FDirectoryFiles[i]);
    FDirectoryFiles.removeAt(i);
    return true;
  } catch (const EVelmError& e) {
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
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

bool TFlatDirectoryWrapper::DownloadFile(const QString& name, const QString& localPath) {
  try {
    RootDownloadFile(name, localPath);
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

// ---- streamer areas

void TStreamerDirectoryWrapper::RootGetFileList(QStringList& list) { StreamerGetFileList(list, FDirectoryType); }
void TStreamerDirectoryWrapper::RootGetFileListEx(TFMFileList& list) { StreamerGetFileListEx(list, FDirectoryType); }
void TStreamerDirectoryWrapper::RootSendFile(const QString& source, const QString& destination) {
  // FDirectoryType selects the server area. The last two arguments lead the progress back to this
  // object's OnUploadProgress.
  StreamerSendFile(source, destination, FDirectoryType, &ProgressReceiver, this);
}
void TStreamerDirectoryWrapper::RootDeleteFile(const QString& name) { StreamerDeleteFile(name, FDirectoryType); }
void TStreamerDirectoryWrapper::RootRenameFile(const QString& oldName, const QString& newName) {
  StreamerRenameFile(oldName, newName, FDirectoryType);
}
void TStreamerDirectoryWrapper::RootDownloadFile(const QString& source, const QString& destination) {
  StreamerReceiveFile(source, destination, FDirectoryType, &ProgressReceiver, this);
}

void THoldMusicWrapper::RootSendFile(const QString& source, const QString& destination) {
  TStreamerDirectoryWrapper::RootSendFile(source, destination);
  // Reached only when the file was stored; a throwing send skips the change call.
  WAV_MusicOnHoldChanged();
}

void THoldMusicWrapper::RootDeleteFile(const QString& name) {
  TStreamerDirectoryWrapper::RootDeleteFile(name);
  WAV_MusicOnHoldChanged();
}

// ---- provisioning roots

namespace {
// Every segment of a relative or absolute server path is a plain name.
bool tftpPlainPath(const QString& path) {
  QStringList parts;
  DividePath(parts, path);
  // An empty path or "/" has no segment to check and is refused. This also keeps DeleteDir from
  // accepting the root folder.
  if (parts.isEmpty()) return false;
  for (const QString& p : parts)
    if (!TFlatDirectoryWrapper::IsPlainFileName(p)) return false;
  return true;
}
// The wrapper keeps the root as an empty path, while the server calls are given "/" for it.
QString tftpServerFolder(const QString& path) {
  return path.isEmpty() ? QStringLiteral("/") : TTFTPWrapper::QuoteServerPath(path);
}
}  // namespace

QString TTFTPWrapper::QuoteServerPath(const QString& path) {
  // Unlike DividePath, this split keeps empty parts, so a leading slash survives: /my dir/x
  // becomes /"my dir"/x.
  QStringList parts = path.split(QLatin1Char('/'));
  for (QString& p : parts) p = ::DoubleQuoteFile(p);
  return parts.join(QLatin1Char('/'));
}

QString TTFTPWrapper::TFTPExtractFileName(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

QString TTFTPWrapper::TFTPExtractFilePath(const QString& path) {
  // The slash stays with the folder part: /a/b.cfg gives /a/ here and b.cfg from
  // TFTPExtractFileName, which together make up the path again.
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

QString TTFTPWrapper::AddCurrentDirToPath(const QString& path) const {
  // Absolute paths pass unchanged, and so does an empty one, which stands for the root. With /a as
  // current folder x becomes /a/x; with an empty current folder it becomes /x.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return path;
  return FCurrentDir + QLatin1Char('/') + path;
}

void TTFTPWrapper::GetDirList(const QString& path, QStringList& list) const {
  VelmTFTPGetDirectoryList(tftpServerFolder(path), list, FFileType);
}

bool TTFTPWrapper::Dir(const QString& path) {
  try {
    // Both lists are fetched before any member changes. If either call throws, files, folders and
    // current folder still belong together as before.
    QStringList files, dirs;
    VelmTFTPGetFileList(tftpServerFolder(path), files, FFileType);
    VelmTFTPGetDirectoryList(tftpServerFolder(path), dirs, FFileType);
    SetDirectoryFiles(files);
    FDirectories = dirs;
    FCurrentDir = path;
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

void TTFTPWrapper::RootGetFileList(QStringList& list) { VelmTFTPRootGetFileList(list, FFileType); }

bool TTFTPWrapper::IsValidDestination(const QString& destination) const {
  // The trailing slash needs its own test: splitting drops the empty last part, so a/b/ would
  // otherwise pass as a/b.
  return !destination.endsWith(QLatin1Char('/')) && tftpPlainPath(destination);
}

QString TTFTPWrapper::ListedUploadName(const QString& destination) const {
  return destination.contains(QLatin1Char('/')) ? QString() : ::UndoubleQuote(destination);
}

void TTFTPWrapper::RootSendFile(const QString& source, const QString& destination) {
  const QString path = AddCurrentDirToPath(::UndoubleQuote(destination));
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // The target folder is created ahead of the file. For /x the slash is at 0 and there is no
  // folder to create; for /cfg/x it is /cfg.
  if (slash > 0) VelmTFTPCreateDir(QuoteServerPath(path.left(slash)), FFileType);
  VelmTFTPSendFile(source, QuoteServerPath(path), FFileType);
}

void TTFTPWrapper::RootDeleteFile(const QString& name) {
  VelmTFTPDeleteFile(AddCurrentDirToPath(name), FFileType);
}

void TTFTPWrapper::RootDownloadFile(const QString& source, const QString& destination) {
  // The name must be in the cached list, so the folder has to be listed first. DownloadFile turns
  // this exception into a report and false.
  if (GetDirectoryFileIndex(source) < 0 || !IsPlainFileName(source))
    throw EVelmError(QStringLiteral("File %1 is not in the folder").arg(::UndoubleQuote(source)));
  // An existing local file is replaced only with the administrator's word; declining is no failure.
  const QFileInfo local(destination);
  if (local.exists() && OnAskReplaceLocalPCConfirm && !OnAskReplaceLocalPCConfirm(destination)) return;
  VelmTFTPGetFile(local.absolutePath(), tftpServerFolder(FCurrentDir), ::UndoubleQuote(source), FFileType);
}

bool TTFTPWrapper::DoesFileExist(const QString& name) const {
  const QString plain = ::UndoubleQuote(name);
  const int slash = plain.lastIndexOf(QLatin1Char('/'));
  // A bare name is answered from the cached list without a server call; only a name with a folder
  // part makes the server list that folder.
  if (slash < 0) return GetDirectoryFileIndex(plain) >= 0;
  const QString folder = AddCurrentDirToPath(plain.left(slash));
  // A folder that cannot be listed counts as not holding the file, for example because it does not
  // exist yet. The upload then goes on without the replace question.
  try {
    QStringList files;
    VelmTFTPGetFileList(tftpServerFolder(folder), files, FFileType);
    for (const QString& f : files)
      if (::UndoubleQuote(f) == plain.mid(slash + 1)) return true;
  } catch (const EVelmError&) {
  }
  return false;
}

bool TTFTPWrapper::RenameFile(const QString& oldName, const QString& newName) {
  const int i = GetDirectoryFileIndex(oldName);
  if (i < 0 || !IsPlainFileName(newName)) return false;
  try {
    VelmTFTPRenameFile(AddCurrentDirToPath(DirectoryFiles()[i]), AddCurrentDirToPath(::UndoubleQuote(newName)), FFileType);
    Files()[i] = ::UndoubleQuote(newName);
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

bool TTFTPWrapper::ReplaceFile(const QString& listedName, const QString& localFile, const QString& newName) {
  const int i = GetDirectoryFileIndex(listedName);
  if (i < 0 || !IsPlainFileName(newName)) return false;
  try {
    // The new file is sent before the old one is deleted, so a failed transfer costs nothing.
    VelmTFTPSendFile(localFile, AddCurrentDirToPath(::UndoubleQuote(newName)), FFileType);
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;  // the old file stays
  }
  // With an unchanged name the transfer has already replaced the file; going on would delete what
  // was just sent.
  if (::UndoubleQuote(newName) == ::UndoubleQuote(listedName)) return true;
  Files() << ::UndoubleQuote(newName);
  // False here means that the new file is stored but the old one could not be removed.
  return DeleteFile(listedName);
}

void TTFTPWrapper::DownloadDir(const QString& velmDir, const QString& localDest) {
  if (!tftpPlainPath(velmDir)) {
    FileError(QStringLiteral("\"%1\" is not a folder name").arg(velmDir));
    return;
  }
  const QString server = QuoteServerPath(AddCurrentDirToPath(velmDir));
  // The recursion lengthens velmDir and keeps localDest, so the server's tree is rebuilt locally:
  // a/b ends up in a/b below localDest.
  const QString local = QDir(localDest).filePath(::UndoubleQuote(velmDir));
  QStringList files, dirs;
  // Errors of the server calls are not caught here and reach the caller, unlike the bad folder
  // name above. Listing before mkpath also means that a folder that cannot be listed leaves no
  // empty local one.
  VelmTFTPGetFileList(server, files, FFileType);
  VelmTFTPGetDirectoryList(server, dirs, FFileType);
  if (!QDir().mkpath(local)) throw EVelmError(QStringLiteral("Can not create folder ") + local);
  for (const QString& f : files) {
    const QString name = ::UndoubleQuote(f);
    // The server's names become local file names, so entries that are not a single plain name are
    // passed over.
    if (!IsPlainFileName(name)) continue;
    const QString target = QDir(local).filePath(name);
    // Declining skips this one file; the rest of the folder still follows.
    if (QFileInfo::exists(target) && OnAskReplaceLocalPCConfirm && !OnAskReplaceLocalPCConfirm(target)) continue;
    VelmTFTPGetFile(local, server, name, FFileType);
  }
  for (const QString& d : dirs)
    if (IsPlainFileName(d)) DownloadDir(velmDir + QLatin1Char('/') + ::UndoubleQuote(d), localDest);
}

bool TTFTPWrapper::CheckExistsAndCreateDir(const QString& path, bool canCreate) {
  QString walk;
  QStringList segments;
  DividePath(segments, path);
  // Walks down from the root: for a/b it looks for a in "/", then for b in /a. The path is
  // therefore never taken relative to the current folder, and CreateDir puts that folder in front
  // itself.
  for (const QString& raw : segments) {
    const QString segment = ::UndoubleQuote(raw);
    if (!IsPlainFileName(segment)) return false;
    QStringList subs;
    GetDirList(walk, subs);
    bool found = false;
    for (const QString& s : subs) found = found || ::UndoubleQuote(s) == segment;
    // Extended before the found test, because the create call and the next round both need the
    // full path including this segment.
    walk += QLatin1Char('/') + ::DoubleQuoteFile(segment);
    if (found) continue;
    // In a pure check the first missing level settles the answer.
    if (!canCreate) return false;
    VelmTFTPCreateDir(walk, FFileType);
  }
  return true;
}

bool TTFTPWrapper::CreateDir(const QString& name, bool checkExistence) {
  try {
    // This way each level is looked up and created where missing. Without the check the whole path
    // goes to the server in one call.
    if (checkExistence) return CheckExistsAndCreateDir(FCurrentDir + QLatin1Char('/') + name, true);
    if (!tftpPlainPath(name)) return false;
    VelmTFTPCreateDir(QuoteServerPath(AddCurrentDirToPath(name)), FFileType);
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}

void TTFTPWrapper::DeleteDirRecursively(const QString& path) {
  QStringList subs;
  // Expects a path that is already quoted. The order is subfolders, then the files, then the
  // folder itself. An error on the way leaves the rest in place and reaches DeleteDir, which
  // reports it and keeps its folder list.
  VelmTFTPGetDirectoryList(path, subs, FFileType);
  for (const QString& s : subs)
    if (IsPlainFileName(s)) DeleteDirRecursively(path + QLatin1Char('/') + ::DoubleQuoteFile(::UndoubleQuote(s)));
  VelmTFTPCleanDir(path, FFileType);
  VelmTFTPDeleteDir(path, FFileType);
}

bool TTFTPWrapper::DeleteDir(const QString& name) {
  const QString path = AddCurrentDirToPath(::UndoubleQuote(name));
  // Checked with the current folder in front, so every segment of the path to be deleted has to be
  // a plain name.
  if (!tftpPlainPath(path)) return false;
  try {
    if (!DoesDirectoryExist(path)) return false;
    DeleteDirRecursively(QuoteServerPath(path));
    // Runs backwards so that removeAt does not shift entries still to be visited.
    for (int i = FDirectories.size() - 1; i >= 0; --i)
      if (::UndoubleQuote(FDirectories[i]) == ::UndoubleQuote(name)) FDirectories.removeAt(i);
    return true;
  } catch (const EVelmError& e) {
    FileError(e.Message());
    return false;
  }
}
