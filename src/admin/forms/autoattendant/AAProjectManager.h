// The auto-attendant projects on the system as the project manager and the script editor handle
// them: the list with each project's state, the per-user local working folders, and download,
// upload (through a staging folder), rename and delete of a project.
//
// Everything runs on the user-interface thread; transfers call `progress` before each file
// (index, count, source, destination), and a false answer cancels.
#pragma once

#include "AACompile.h"

#include <QString>

#include <functional>
#include <vector>

class TAAScheduleList;

enum TAAProjectStatus { psCompiled = 0, psNotCompiled = 1, psSystem = 2 };

struct TAAProjectRecord {
  QString Name;
  bool HasSource = false;
  TAAProjectStatus Status = psNotCompiled;
};

using TAATransferProgress = std::function<bool(int index, int count, const QString& from, const QString& to)>;

// The local working root of all projects: a folder of the current user only (0700), with a
// trailing separator; created on demand.
QString GetLocalProjectDir();
// The working folder of a project (root + name + "/"), created 0700; empty for a name that is no
// plain project name.
QString AA_ProjectWorkDir(const QString& name);
// Deletes the working folder of the project with everything in it.
void AA_CleanUpWorkDir(const QString& name);
// Where projects saved locally go by default: the documents folder, with a trailing separator.
QString GetAADefaultDir();
// The folder a project was last saved to locally ("Options", "AA_LastDirectory"), with a trailing
// separator; empty when none was. Setting it stores the folder with the separator.
QString AA_LastDirectory();
void AA_SetLastDirectory(const QString& folder);

// System projects (in the system's order), then user projects; `visible` filters by name (all
// when empty). Library errors raise EVelmDllException.
std::vector<TAAProjectRecord> AA_GetRemoteList(const std::function<bool(const QString&)>& visible = {});

// Copies the project's files (and a system project's example prompts of `language`) into the
// working folder `localName`. False with the message when a file could not be fetched or the
// transfer was cancelled (the files fetched so far stay). `fileFailed` (when set) gets the message
// of a file that could not be fetched: true skips the file and goes on. A project without files
// calls `noFiles` and counts as done.
bool AA_DownloadProject(const TAAProjectRecord& project, const QString& localName, int language,
                        const TAATransferProgress& progress, QString& error,
                        const std::function<bool(const QString&)>& fileFailed = {},
                        const std::function<void()>& noFiles = {});

// Checks the local files (missing files, prompts the system cannot play); `problems` gets one
// line per problem. True when there is none.
// `items` (when given) gets the file item of each problem, in the same order.
bool AA_CheckLocalFiles(const TFileList& files, QStringList& problems, std::vector<const TFileItem*>* items = nullptr);
// Sends the files into a staging folder of the user area and only when all arrived replaces the
// project's folder with it: files the folder held that are not in the list are gone then. A
// failure or cancel leaves the old project as it was. A file the system does not take is put to
// `onSendFailure` with the message: mrRetry sends it again, mrIgnore goes on without it (the
// project keeps its old copy on the system, if any, a compiled document excepted), any other
// answer (and no handler) ends the upload with that message.
using TAASendFailure = std::function<int(const TFileItem& item, const QString& message)>;
bool AA_UploadProject(const QString& name, const TFileList& files, const TAATransferProgress& progress,
                      QString& error, const TAASendFailure& onSendFailure = {});

// The message when a schedule uses the project, else empty.
QString AA_CheckProjectReferences(const QString& name, const TAAScheduleList& schedules);

// An outbound dialer campaign: the script that answers its calls and its system service's name
// (empty when the service is not in the list).
struct TAACampaignScript {
  QString ScriptName;
  QString ServiceName;
};
// The campaigns of the system's outbound dialer configuration, in their order. False with the
// library's message when they cannot be read.
bool AA_ReadCampaignScripts(std::vector<TAACampaignScript>& campaigns, QString& error);
// The message when a campaign answers calls with the project (the first such one), else empty.
QString AA_CheckCampaignReferences(const QString& name, const std::vector<TAACampaignScript>& campaigns);
// Renames the user project's folder. Refused (false, message) when a schedule uses it.
bool AA_RenameProject(const QString& oldName, const QString& newName, const TAAScheduleList& schedules,
                      QString& error);
// Removes the user project's folder and its description. Refused when a schedule or an outbound
// dialer campaign uses it.
bool AA_DeleteProject(const QString& name, const TAAScheduleList& schedules, QString& error);
