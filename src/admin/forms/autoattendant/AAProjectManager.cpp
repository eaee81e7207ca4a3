/*
 * Moves auto-attendant projects between local working folders and the system's user area, and
 * lists, checks, renames and deletes them there. Most library calls run through guarded(), which
 * turns an EVelmDllException into a false result and a message; AA_GetRemoteList lets the
 * exception reach its caller. An upload fills a staging folder first, then swaps it in with two
 * renames, and carryOver() has to run before that swap because it reads the folder about to be
 * replaced. Project names are checked before a local path is built from them, since the working
 * folders are created and recursively deleted by name. Rename and delete start with the reference
 * checks, so a refused request changes nothing on the system.
 */
#include "AAProjectManager.h"
#include "core/VelmOptions.h"

#include "core/ServerRecords.h"

#include "AAWav.h"
#include "Scheduler_Classes.h"

#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/MessageDlg.h"
#include "core/Globals.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "uilib/files/FileExports.h"
#include "common/VelmIni.h"

#include "KDBMirror_Occ.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace {

// The leading dot matters: AA_GetRemoteList skips names that start with one, so neither helper
// folder shows up as a project. Uploading "Sales" uses ".upload-Sales" and ".old-Sales".
const QString kStagingPrefix = QStringLiteral(".upload-");
const QString kRetiredPrefix = QStringLiteral(".old-");

QByteArray path8(const QString& s) { return QFile::encodeName(s); }

// The result of mkpath is not used because the checks after it decide, for a new folder and for
// one that was already there. A symbolic link or a folder of another user is refused before its
// permissions are touched; an existing folder of the user is narrowed to 0700.
bool makePrivateDir(const QString& path) {
  QDir().mkpath(path);
  QFileInfo fi(path);
  if (!fi.isDir() || fi.isSymLink() || fi.ownerId() != ::getuid()) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Runs a library call whose failure the host callback raises.
template <class F>
bool guarded(F&& f, QString& error) {
  // Check() runs inside the try, so an EVelmDllException it throws ends in the same false result
  // as one thrown by f. Other exception types pass through. On success `error` keeps its earlier
  // value, so callers go by the return value.
  try {
    TWorkerErrorFrame frame;
    f();
    frame.Check();
    return true;
  } catch (const EVelmDllException& e) {
    error = e.Message();
    return false;
  }
}

// The return value tells whether the listing worked, `exists` whether the folder is there; after a
// failure `exists` is unchanged and must not be used.
bool userDirExists(const QString& name, bool& exists, QString& error) {
  QStringList dirs;
  if (!guarded([&] { dirs = VelmGetDirListUser(QStringLiteral("/")); }, error)) {
    error = QStringLiteral("Could not retrieve directory list\r\nError: \"%1\"").arg(error);
    return false;
  }
  exists = dirs.contains(name, Qt::CaseInsensitive);
  return true;
}

// Two separate guarded calls, so the folder's deletion is tried even when emptying it failed. The
// errors go to a local string, which keeps the message a caller has already set.
void removeRemote(const QString& name) {
  QString ignored;
  guarded([&] { AA_CleanDir(path8(name).constData()); }, ignored);
  guarded([&] { AA_DeleteVxmlDir(path8(name).constData()); }, ignored);
}

// Copies into the staging folder the files of the project's folder on the system that the
// project still lists but the upload did not send (a file the user chose to go on without).
// Everything else the folder held goes with the old folder.
bool carryOver(const QString& name, const QString& staging, const TFileList& files, const TFileList& sent,
               QString& error) {
  QStringList old;
  QString e;
  if (!guarded([&] { old = VelmGetFileListUser(name); }, e)) {
    error = QStringLiteral("Could not retrieve directory list\r\nError: \"%1\"").arg(e);
    return false;
  }
  // A file is copied by receiving it here and sending it again. The folder is deleted with the
  // object, on the error returns too.
  QTemporaryDir temp;
  if (!temp.isValid()) {
    error = QStringLiteral("Could not create a temporary folder.");
    return false;
  }
  for (const QString& listed : old) {
    const QString f = AA_PlainPromptName(listed);
    if (f.isEmpty() || QFileInfo(f).suffix().compare(QLatin1String("vxml"), Qt::CaseInsensitive) == 0) continue;
    // Both sides are reduced by AA_PlainPromptName and compared without case, so "Hello.WAV" in
    // the project matches "hello.wav" on the system.
    const auto named = [&f](const TFileItem& i) { return AA_PlainPromptName(i.RemoteName).compare(f, Qt::CaseInsensitive) == 0; };
    const bool inProject = std::any_of(files.Items.begin(), files.Items.end(), named);
    const bool replaced = std::any_of(sent.Items.begin(), sent.Items.end(), named);
    // If the project lists a.wav and b.wav, only a.wav was sent and the old folder holds a.wav,
    // b.wav and c.wav, then b.wav alone is copied: a.wav has a new version and c.wav is no longer
    // listed.
    if (!inProject || replaced) continue;
    const QString remote = name + QLatin1Char('/') + f;
    const QString local = temp.filePath(f);
    const QString ext = QFileInfo(f).suffix().toUpper();
    // DESC files travel by the same calls as the WAV files, here and in AA_DownloadProject.
    const bool sound = ext == QLatin1String("WAV") || ext == QLatin1String("DESC");
    const bool ok = guarded(
        [&] {
          if (sound) {
            AA_RecvWav(path8(remote).constData(), path8(local).constData(), true, nullptr, nullptr);
            AA_SendWav(path8(local).constData(), path8(staging + QLatin1Char('/') + f).constData());
          } else {
            AA_RecvVxml(path8(remote).constData(), path8(local).constData(), true, nullptr, nullptr);
            AA_SendVxml(path8(local).constData(), path8(staging + QLatin1Char('/') + f).constData());
          }
        },
        e);
    if (!ok) {
      error = QStringLiteral("Could not copy file \"%1\"\r\nError: \"%2\"").arg(remote, e);
      return false;
    }
  }
  return true;
}

}  // namespace

// With XDG_RUNTIME_DIR set to /run/user/1000 the result is "/run/user/1000/VelmAdmin-AA/". If it
// is unset or no folder, the base lies in the temporary folder, with the user id in its name to
// keep users apart.
QString GetLocalProjectDir() {
  QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (base.isEmpty() || !QFileInfo(base).isDir())
    base = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/velmadmin-%1").arg(::getuid());
  makePrivateDir(base);
  const QString root = base + QStringLiteral("/VelmAdmin-AA");
  makePrivateDir(root);
  return root + QLatin1Char('/');
}

QString GetAADefaultDir() {
  const QString docs = MyDocumentsPath();
  return docs.endsWith(QLatin1Char('/')) ? docs : docs + QLatin1Char('/');
}

namespace {
// An empty folder stays empty. Adding the separator would turn "none stored" into "/", the root of
// the file system.
QString withSeparator(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
}  // namespace

QString AA_LastDirectory() { return withSeparator(Options().optAA_LastDirectory); }

void AA_SetLastDirectory(const QString& folder) {
  SetOption(&TVelmOptions::optAA_LastDirectory, withSeparator(folder));
}

QString AA_ProjectWorkDir(const QString& name) {
  if (name.isEmpty() || !AA_IsProjectNameCorrect(name)) return {};
  const QString dir = GetLocalProjectDir() + name;
  // An empty result is the only sign of failure, so callers test for it before they append a file
  // name.
  if (!makePrivateDir(dir)) return {};
  return dir + QLatin1Char('/');
}

void AA_CleanUpWorkDir(const QString& name) {
  // The empty name has to be refused here: the path would then be the working root itself, and the
  // working folders of all projects would be deleted.
  if (name.isEmpty() || !AA_IsProjectNameCorrect(name)) return;
  QDir(GetLocalProjectDir() + name).removeRecursively();
}

std::vector<TAAProjectRecord> AA_GetRemoteList(const std::function<bool(const QString&)>& visible) {
  std::vector<TAAProjectRecord> out;
  auto add = [&](const QString& name, bool system) {
    if (name.startsWith(QLatin1Char('.')) || (visible && !visible(name))) return;
    TAAProjectRecord r;
    r.Name = name;
    if (system) {
      // The file list itself is not needed. VelmFileListSource() takes no project name, so it must
      // directly follow the listing of the project it is asked about; the same holds for
      // VelmFileListCompiled() below.
      VelmGetFileListSys(name);
      r.HasSource = VelmFileListSource();
      r.Status = psSystem;
    } else {
      VelmGetFileListUser(name);
      r.HasSource = VelmFileListSource();
      r.Status = VelmFileListCompiled() ? psCompiled : psNotCompiled;
    }
    out.push_back(r);
  };
  for (const QString& n : VelmGetDirListSys(QStringLiteral("/"))) add(n, true);
  for (const QString& n : VelmGetDirListUser(QStringLiteral("/"))) add(n, false);
  return out;
}

bool AA_DownloadProject(const TAAProjectRecord& project, const QString& localName, int language,
                        const TAATransferProgress& progress, QString& error,
                        const std::function<bool(const QString&)>& fileFailed, const std::function<void()>& noFiles) {
  const bool user = project.Status != psSystem;
  struct Remote {
    QString name;
    bool example;
  };
  std::vector<Remote> files;
  QString e;
  const bool listed = guarded(
      [&] {
        const QStringList own = user ? VelmGetFileListUser(project.Name) : VelmGetFileListSys(project.Name);
        for (const QString& f : own) files.push_back({f, false});
        if (!user)
          for (const QString& f : WAV_VelmGetFileListByLanguageExample(project.Name, language)) files.push_back({f, true});
      },
      e);
  if (!listed) {
    error = QStringLiteral("Could not download file \"%1\"\r\nError: \"%2\"").arg(project.Name, e);
    return false;
  }
  // Tested before the working folder is made, so a project without files leaves no new folder
  // behind.
  if (files.empty()) {
    if (noFiles) noFiles();
    return true;
  }
  const QString dir = AA_ProjectWorkDir(localName);
  if (dir.isEmpty()) {
    error = QStringLiteral("Could not create directory \"%1\".").arg(GetLocalProjectDir() + localName);
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // The reduced name is used for both the remote and the local path.
    const QString name = AA_PlainPromptName(files[i].name);
    if (name.isEmpty()) continue;  // a listed name must stay inside the working folder
    const QString remote = project.Name + QLatin1Char('/') + name;
    const QString local = dir + name;
    // The index counts from 0 and the count includes entries skipped for their name, so the calls
    // can have gaps: with three files and the second one skipped, the indexes are 0 and 2.
    if (progress && !progress(int(i), int(files.size()), remote, local)) {
      error = QStringLiteral("Copying was canceled by user!");
      return false;
    }
    const QString ext = QFileInfo(name).suffix().toUpper();
    const bool ok = guarded(
        [&] {
          // The example flag is tested before the extension, because an example file with a WAV
          // extension still has to come through the call that takes the language.
          if (files[i].example)
            WAV_VelmRecvByLanguageExample(remote, local, language, nullptr, nullptr);
          else if (ext == QLatin1String("WAV") || ext == QLatin1String("DESC"))
            AA_RecvWav(path8(remote).constData(), path8(local).constData(), user, nullptr, nullptr);
          else
            AA_RecvVxml(path8(remote).constData(), path8(local).constData(), user, nullptr, nullptr);
        },
        e);
    if (!ok) {
      error = QStringLiteral("Could not download file \"%1\"\r\nError: \"%2\"").arg(remote, e);
      // After a skipped file `error` still holds its message although the function can end with
      // true; the return value alone tells the outcome.
      if (fileFailed && fileFailed(error)) continue;
      return false;
    }
  }
  return true;
}

// The pointers put into `items` refer to elements of `files.Items`, so they hold only while that
// list lives and is not changed.
bool AA_CheckLocalFiles(const TFileList& files, QStringList& problems, std::vector<const TFileItem*>* items) {
  problems.clear();
  if (items) items->clear();
  for (const TFileItem& f : files.Items) {
    if (!QFile::exists(f.LocalName)) {
      QString m = QStringLiteral("Could not locate file ");
      // An empty WhereUsed or a negative number leaves its part out: WhereUsed "Main", Row 3 and
      // PromptN -1 give dialog "Main" and action row# 3, but no prompt number.
      if (!f.WhereUsed.isEmpty()) m += QStringLiteral(" dialog \"%1\"").arg(f.WhereUsed);
      if (f.Row >= 0) m += QStringLiteral(", action row# %1").arg(f.Row);
      if (f.PromptN >= 0) m += QStringLiteral(", Prompt#%1").arg(f.PromptN);
      problems << m + QStringLiteral(" \"%1\"").arg(QFileInfo(f.LocalName).fileName());
      if (items) items->push_back(&f);
      continue;
    }
    if (f.FileType == ftWavFile) {
      const QString bad = AA_FullCheckWav(f.LocalName);
      if (!bad.isEmpty()) {
        problems << QStringLiteral("File has incorrect format (%1) \"%2\"").arg(bad, QFileInfo(f.LocalName).fileName());
        if (items) items->push_back(&f);
      }
    }
  }
  return problems.isEmpty();
}

bool AA_UploadProject(const QString& name, const TFileList& files, const TAATransferProgress& progress,
                      QString& error, const TAASendFailure& onSendFailure) {
  if (!AA_IsProjectNameCorrect(name) || name.isEmpty()) {
    error = QStringLiteral(
        "This name contains illegal characters.\r\nOnly alphabetical and numeric characters are allowed.");
    return false;
  }
  const QString staging = kStagingPrefix + name;
  const QString retired = kRetiredPrefix + name;
  bool exists = false;
  // A staging folder left by an earlier upload is removed first; otherwise its files would become
  // part of the project at the swap.
  if (!userDirExists(staging, exists, error)) return false;
  if (exists) removeRemote(staging);
  QString e;
  if (!guarded([&] { AA_CreateVxmlDir(path8(staging).constData()); }, e)) {
    error = QStringLiteral("Could not create directory \"%1\".\r\nError: \"%2\"").arg(name, e);
    return false;
  }
  TFileList sent;
  for (size_t i = 0; i < files.Items.size(); ++i) {
    const TFileItem& f = files.Items[i];
    const QString remote = staging + QLatin1Char('/') + AA_PlainPromptName(f.RemoteName);
    // The destination reported is the path in the final project folder, not the one in staging
    // that the file is really sent to.
    if (progress && !progress(int(i), int(files.Items.size()), f.LocalName, name + QLatin1Char('/') + f.RemoteName)) {
      removeRemote(staging);
      error = QStringLiteral("Uploading was canceled by user!");
      return false;
    }
    // One pass is one attempt. The loop is left when the file is sent or ignored, repeats on
    // mrRetry, and any other answer removes the staging folder and ends the upload.
    for (;;) {
      const bool ok = guarded(
          [&] {
            if (f.FileType == ftScriptFile)
              AA_SendVxml(path8(f.LocalName).constData(), path8(remote).constData());
            else
              AA_SendWav(path8(f.LocalName).constData(), path8(remote).constData());
          },
          e);
      if (ok) {
        // Only accepted files are recorded, so a shorter `sent` list later shows that at least one
        // file was ignored.
        sent.Items.push_back(f);
        break;
      }
      const QString message = QStringLiteral("Could not copy file \"%1\"\r\nError: \"%2\"").arg(f.LocalName, e);
      const int answer = onSendFailure ? onSendFailure(f, message) : mrAbort;
      if (answer == mrRetry) continue;
      if (answer == mrIgnore) break;
      removeRemote(staging);
      error = message;
      return false;
    }
  }
  // All files arrived. The project's folder is replaced: files the project no longer has go; a
  // listed file the user went on without keeps its old copy (a compiled document excepted, which
  // belongs to the sources it was made from).
  if (!userDirExists(name, exists, error)) {
    removeRemote(staging);
    return false;
  }
  // With 5 files listed and 4 sent, the old folder is searched for the fifth; with all 5 sent, or
  // no old folder, nothing has to be carried over.
  if (exists && sent.Items.size() < files.Items.size() && !carryOver(name, staging, files, sent, error)) {
    removeRemote(staging);
    return false;
  }
  bool retiredOld = false;
  if (exists) {
    bool leftover = false;
    // A failed lookup does not end the upload here; the rename that follows decides whether it can
    // go on.
    if (userDirExists(retired, leftover, e) && leftover) removeRemote(retired);
    if (!guarded([&] { AA_RenameVxmlDir(path8(name).constData(), path8(retired).constData()); }, e)) {
      removeRemote(staging);
      error = QStringLiteral("Could not rename project \"%1\"\r\nError: \"%2\"").arg(name, e);
      return false;
    }
    retiredOld = true;
  }
  if (!guarded([&] { AA_RenameVxmlDir(path8(staging).constData(), path8(name).constData()); }, e)) {
    // The old folder gets its name back only if it was moved aside. The rollback writes its own
    // failure to `error`, which is overwritten below, so `e` still holds the reason the swap
    // failed.
    if (retiredOld) guarded([&] { AA_RenameVxmlDir(path8(retired).constData(), path8(name).constData()); }, error);
    removeRemote(staging);
    error = QStringLiteral("Could not rename project \"%1\"\r\nError: \"%2\"").arg(name, e);
    return false;
  }
  // The old folder is deleted only once the new one carries the project's name. If this fails the
  // upload still counts as done, and the next upload of the project removes the leftover.
  if (retiredOld) removeRemote(retired);
  return true;
}

QString AA_CheckProjectReferences(const QString& name, const TAAScheduleList& schedules) {
  TAARecord* aa = nullptr;
  TUIScheduleRecord* r = nullptr;
  // A true result means that no schedule uses the project; only on false is `r` read, for the name
  // in the message.
  if (schedules.CheckReferencedSchedules(name, &aa, &r)) return {};
  return QStringLiteral("Can not delete or rename remote project!\r\nWorkflow \"%1\" is being used by %2 \"%3\"")
      .arg(name, QStringLiteral("AA Scheduler"), r ? r->Name : QString());
}

bool AA_ReadCampaignScripts(std::vector<TAACampaignScript>& campaigns, QString& error) {
  campaigns.clear();
  KDB_Occ::TCampaignVector vector(nullptr);
  if (!guarded([&] { KDB_Occ::Load_Campaigns(&vector); }, error)) return false;
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  for (int i = 0; vector.campaigns && i < vector.campaigns->Count(); ++i) {
    const KDB_Occ::TCampaign* c = vector.campaigns->GetItem(i);
    TAACampaignScript entry;
    // A campaign without an answering script is still added, with an empty ScriptName, so the
    // entries keep the order and number of the library's list.
    if (c->callProcessing && c->callProcessing->onAnswered) entry.ScriptName = c->callProcessing->onAnswered->scriptName;
    if (services)
      if (const TVelmSystemService* s = services->GetServiceById(c->sys_service_id)) entry.ServiceName = s->PlanName;
    campaigns.push_back(entry);
  }
  return true;
}

QString AA_CheckCampaignReferences(const QString& name, const std::vector<TAACampaignScript>& campaigns) {
  for (const TAACampaignScript& c : campaigns)
    if (c.ScriptName == name)  // exact, as the dialer compares
      return QStringLiteral("Can not delete or rename remote project!\r\nWorkflow \"%1\" is being used by %2 \"%3\"")
          .arg(name, QStringLiteral("Oubound Dialer Campaign"),
               c.ServiceName.isEmpty() ? QStringLiteral("Unknown") : c.ServiceName);
  return {};
}

bool AA_RenameProject(const QString& oldName, const QString& newName, const TAAScheduleList& schedules,
                      QString& error) {
  // The assignment also clears an old message: an empty string means no schedule stands in the
  // way.
  error = AA_CheckProjectReferences(oldName, schedules);
  if (!error.isEmpty()) return false;
  if (!AA_IsProjectNameCorrect(newName) || newName.isEmpty()) {
    error = QLatin1String(kIllegalNameMessage);
    return false;
  }
  QString e;
  if (!guarded([&] { AA_RenameVxmlDir(path8(oldName).constData(), path8(newName).constData()); }, e)) {
    error = QStringLiteral("Could not rename project \"%1\"\r\nError: \"%2\"").arg(oldName, e);
    return false;
  }
  return true;
}

bool AA_DeleteProject(const QString& name, const TAAScheduleList& schedules, QString& error) {
  error = AA_CheckProjectReferences(name, schedules);
  if (!error.isEmpty()) return false;
  // A project the dialer's campaigns cannot be checked against is kept.
  std::vector<TAACampaignScript> campaigns;
  if (!AA_ReadCampaignScripts(campaigns, error)) return false;
  error = AA_CheckCampaignReferences(name, campaigns);
  if (!error.isEmpty()) return false;
  QString e;
  if (!guarded(
          [&] {
            AA_CleanDir(path8(name).constData());
            AA_DeleteVxmlDir(path8(name).constData());
          },
          e)) {
    error = QStringLiteral("Could not remove remote project \"%1\"!\r\nError: \"%2\"").arg(name, e);
    return false;
  }
  if (TAAProjectList* projects = CentralLists().AA_Projects) {
    // The project is gone either way; a refused commit of its description is shown (a lost
    // connection the library reports itself).
    try {
      // The frame spans the whole transaction and is checked after the commit, still inside the
      // try, so an error it raises reaches the handler below. The function returns true in that
      // case too, because the folder is already deleted.
      TWorkerErrorFrame frame;
      StartTransaction();
      projects->Velm_DeleteDescription(name);
      CommitTransaction();
      frame.Check();
    } catch (const EVelmDllException& ex) {
      // The transaction is given up before the message is shown, so it does not stay open while
      // the user reads.
      AbandonTransaction();
      ShowDLLException(ex);
    }
  }
  return true;
}
