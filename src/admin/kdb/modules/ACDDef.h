// The call-group configuration's working copy: the editable copy of the Acd module's
// `acd_groups` with a snapshot of the last load, save or merge; loading, saving inside the
// caller's transaction, and the merge of another administrator's group changes.
#pragma once

#include "ACDServiceRefs.h"
#include "KDBMirror_Acd.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TransactionDescription;
class TDIDIndex;
class TUniqueStringIndex;
class TVelmSystemService;
class TVelmUserList;
namespace VelmGrid {
class TVedavoGrid;
}
namespace KDB_CallRouting {
class TLocations;
}

namespace KDB_Acd {

// System-service kinds that have a group record.
enum : int { kServiceOperator = 0, kServiceACD = 3, kServiceHuntGroup = 9, kServiceAdvancedACD = 10 };
bool IsACDServiceKind(int kind);

// The call-group kinds with their names, in the order the window offers them.
struct TACDServiceName {
  int ServiceType;
  const char* Name;
};
inline constexpr int constACDServicesCount = 4;
inline constexpr TACDServiceName constACDServices[constACDServicesCount] = {
    {kServiceOperator, "Operator"},
    {kServiceACD, "ACD"},
    {kServiceHuntGroup, "Hunt Group"},
    {kServiceAdvancedACD, "ICC (Integrated Contact Center)"}};
// The name of a call-group kind; empty for other kinds.
QString ACDServiceName(int kind);

// Queue messages by index (1 and 2).
inline constexpr const char* constQueMsgStr[3] = {"", "Position in queue", "Expected wait time"};

enum TCallRecordingAccess { craNoAccess = 0, craViewOwn = 1, craViewAll = 2 };
inline constexpr const char* constCallRecordingAccessNames[3] = {"No access", "View own", "View all"};

// The system language as a group's language.
inline constexpr int kACDSystemLanguage = 1000;

class TVelmACDConfig;

// ---- greetings ---------------------------------------------------------------------------------

struct TGreetingChoice {
  const char* Name;
  int Number;
};
inline constexpr TGreetingChoice constGreetingChoices[] = {
    {"No Greeting", -3}, {"System Greeting", -2}, {"Active Greeting", 0}, {"Greeting 1", 1},
    {"Greeting 2", 2},   {"Greeting 3", 3},       {"Greeting 4", 4}};

// The voice-mail greetings an action can play, by name and number.
class TGreetingController {
public:
  // Appends the choices (after clearing both lists when `clear`).
  static void GetGreetingNames(QStringList& names, std::vector<int>& numbers, bool clear);
  static int GreetingNamesCount() { return int(std::size(constGreetingChoices)); }
  // "Active Greeting" for a number no choice has.
  static QString GetGreetingNameById(int number);
};

// ---- agent-script files ------------------------------------------------------------------------

struct TScriptFileUploadQueRec {
  int Id = 0;
  bool IsTemporary = false;
};

class TScriptFileUploadQueList {
public:
  int Count() const { return int(FList.size()); }
  int operator[](int i) const { return FList.at(std::size_t(i)).Id; }
  const TScriptFileUploadQueRec& Record(int i) const { return FList.at(std::size_t(i)); }
  TScriptFileUploadQueRec& AddId(int id);
  int IndexOf(int id) const;
  bool Contains(int id) const { return IndexOf(id) >= 0; }
  void Delete(int i) { FList.erase(FList.begin() + i); }
  void Clear() { FList.clear(); }
  void ResetTempFlags();
  void DeleteTempRecords();

private:
  std::vector<TScriptFileUploadQueRec> FList;
};

// What the uploader needs of the system's agent-script file area (replaceable in tests).
class TScriptFileArea {
public:
  virtual ~TScriptFileArea() = default;
  virtual void CreateDir(const QString& dir) = 0;
  virtual void DeleteDir(const QString& dir) = 0;
  virtual void CleanupDir(const QString& dir) = 0;
  virtual void SendFile(const QString& local, const QString& remote) = 0;
  virtual void Rename(const QString& from, const QString& to) = 0;
};
// The file area of the logged-in system (the library's agent-script calls).
TScriptFileArea& SystemScriptFileArea();

// The upload and delete queues of agent-script files that Apply runs.
class TScriptFileUploader {
public:
  explicit TScriptFileUploader(TVelmACDConfig* config) : FACDConfig(config) {}

  void AddNewTemplate(int id);
  void AddTemplateToUploadQue(int id);
  void AddTemplateToDeleteQue(int id);
  void ResetTempFlags() { FTemplatesForUpload.ResetTempFlags(); }
  void DeleteTempRecords() { FTemplatesForUpload.DeleteTempRecords(); }
  bool IsTemplateNew(int id) const { return FNewTemplates.Contains(id); }
  // Runs the queues: the messages of failed operations are shown once at the end, and the
  // queues are emptied whatever the outcome; true when all succeeded.
  bool UploadFiles();
  bool UploadFiles(TScriptFileArea& area, bool showErrors);
  void ClearQue();
  bool HasWork() const { return FTemplatesForDelete.Count() + FTemplatesForUpload.Count() > 0; }

  // False (with a message collected) when the operation failed.
  bool VelmDeleteTemplateDir(TScriptFileArea& area, int id);
  bool VelmUploadTemplate(TScriptFileArea& area, int id);

  const TScriptFileUploadQueList& TemplatesForDelete() const { return FTemplatesForDelete; }
  const TScriptFileUploadQueList& TemplatesForUpload() const { return FTemplatesForUpload; }
  const TScriptFileUploadQueList& NewTemplates() const { return FNewTemplates; }
  const QStringList& ErrorMessages() const { return FErrorMessages; }

private:
  TScriptFileUploadQueList FTemplatesForDelete;
  TScriptFileUploadQueList FTemplatesForUpload;
  TScriptFileUploadQueList FNewTemplates;
  QStringList FErrorMessages;
  TVelmACDConfig* FACDConfig;  // not owned
};

// Progress callback of script-file downloads: always goes on.
bool ACD_FileProgress(int percent, void* data);

// ---- links between new groups and new services -------------------------------------------------

struct TACDGroupToServiceLink {
  TACDGroup* Group = nullptr;              // inside the model's configuration, not owned
  TVelmSystemService* Service = nullptr;   // of the window's service list, not owned
  QString ServiceName;
  int ServiceType = -1;
};

class TACDGroupToServiceList {
public:
  int Count() const { return int(FList.size()); }
  const TACDGroupToServiceLink& operator[](int i) const { return FList.at(std::size_t(i)); }
  void AddNewRecord(TVelmSystemService* service, TACDGroup* group);
  // Inline so that either spelling of the record id reaches the same code.
  void DeleteRecordByServiceID(const ::DB_ID& id) { DeleteRecordByServiceID(id.boxID, id.dbID); }
  void DeleteRecordByServiceID(std::uint32_t boxID, std::int32_t dbID);
  const TACDGroupToServiceLink* GetRecordByServiceNameAndType(const QString& name, int type) const;
  void Clear() { FList.clear(); }

private:
  std::vector<TACDGroupToServiceLink> FList;
};


class TVelmACDConfig {
public:
  TVelmACDConfig();
  ~TVelmACDConfig();
  TVelmACDConfig(const TVelmACDConfig&) = delete;
  TVelmACDConfig& operator=(const TVelmACDConfig&) = delete;

  TACDConfig* ACDConfig() const { return FACDConfig.get(); }
  TACDConfig* OriginalACDConfig() const { return FOriginalACDConfig.get(); }

  // Reloads the module and takes a copy; a library error is shown and answers false.
  bool Velm_LoadConfig();
  // Queues the editable copy in the caller's open transaction; a library error is shown and
  // answers false (the snapshot then stays).
  bool Velm_SaveConfig(const TransactionDescription& transaction);
  // Reads the system's current configuration and merges its changed groups into the editable
  // copy; a library error is shown and changes nothing.
  void MergeACDConfigs(const std::vector<TACDServiceRef>& services);
  void MergeACDConfigs(const TVelmSystemServiceList& services) { MergeACDConfigs(ACDServiceRefs(services)); }
  // The merge on a configuration already read.
  void InternalMergeACDConfigs(const TACDConfig& newConfig, const std::vector<TACDServiceRef>& services);
  // Removes the groups whose service is not a call-group service of `services`.
  void DeleteUnreferencedGroups(const std::vector<TACDServiceRef>& services);

  // Inline so that either spelling of the record id reaches the same code.
  TACDGroup* GetACDGroupByServiceID(const ::DB_ID& id) const { return GetACDGroupByServiceID(id.boxID, id.dbID); }
  TACDGroup* GetOriginalGroupByServiceID(const ::DB_ID& id) const { return GetOriginalGroupByServiceID(id.boxID, id.dbID); }
  TACDGroup* GetACDGroupByServiceID(std::uint32_t boxID, std::int32_t dbID) const;
  TACDGroup* GetOriginalGroupByServiceID(std::uint32_t boxID, std::int32_t dbID) const;
  TScriptTemplate* GetAgentScriptTemplateById(int id) const;
  // True when the template is not in the snapshot or its version there differs.
  bool IsTemplateVersionModified(int id, int version) const;

  TACDGroupToServiceList& LinksToNewServices() { return FLinksToNewServices; }
  TScriptFileUploader& ScriptFileUploader() { return FScriptFileUploader; }
  TScriptTemplateList* OriginalTemplates() const { return FOriginalTemplates.get(); }

  // Gives the groups of new services the ids their services got when stored (looked up by kind
  // and name in `services`, by default the global list); then forgets every link.
  void UpdateNewServiceDBIDs(const TVelmSystemServiceList* services = nullptr);
  // The values of a new group.
  static void SetACDGroupDefaults(TACDGroup& group);

  // The DID and extension indexes that validation uses. The first forms take the users and the
  // locations from the central lists and the call-routing module.
  void CollectDIDIndexes(TDIDIndex& sysDIDs, TDIDIndex& userDIDs, TDIDIndex& locationDIDs,
                         const TVelmSystemServiceList& services) const;
  void CollectDIDIndexes(TDIDIndex& sysDIDs, TDIDIndex& userDIDs, TDIDIndex& locationDIDs,
                         const TVelmSystemServiceList& services, TVelmUserList* users,
                         const KDB_CallRouting::TLocations* locations) const;
  void CollectExtIndexes(TUniqueStringIndex& sysExts, TUniqueStringIndex& userExts,
                         const TVelmSystemServiceList& services) const;
  void CollectExtIndexes(TUniqueStringIndex& sysExts, TUniqueStringIndex& userExts,
                         const TVelmSystemServiceList& services, TVelmUserList* users) const;

private:
  void TakeSnapshot();

  std::unique_ptr<TACDConfig> FACDConfig;
  std::unique_ptr<TACDConfig> FOriginalACDConfig;
  TACDGroupToServiceList FLinksToNewServices;
  TScriptFileUploader FScriptFileUploader{this};
  std::unique_ptr<TScriptTemplateList> FOriginalTemplates;
};

// The sort state of a grid as text ("A=1,B=0": persistent tag and 1 ascending / 0 descending,
// by sort position), and back.
QString ACD_GetGridSorting(VelmGrid::TVedavoGrid& grid);
void ACD_RestoreGridSorting(VelmGrid::TVedavoGrid& grid, const QString& order);

}  // namespace KDB_Acd
