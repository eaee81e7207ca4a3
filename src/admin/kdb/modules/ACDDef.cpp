/*
 * Holds the editing session for call groups: a working copy that callers change in place, and a
 * snapshot against which a merge decides whether another side touched a group. Loading replaces
 * the working copy and drops the links and script queues that refer to it; saving queues a copy in
 * the caller's transaction. Script files travel separately: template ids are queued while editing,
 * and UploadFiles later looks them up in the working copy and moves the files through a staging
 * folder. Links tie groups to services that have no stored id yet, and UpdateNewServiceDBIDs
 * resolves them once the services are stored. The rest builds number indexes for validation and
 * turns a grid's sort state into text and back.
 */
#include "core/ServerRecords.h"
#include "ACDDef.h"

#include "CallRouting.h"
#include "ConfigurationModules.h"
#include "common/StrIndex.h"
#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "uilib/files/FileExports.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/TextRules.h"

#include <QFile>
#include <QFileInfo>

namespace KDB_Acd {

namespace {

// Both halves of the id must match, since the same dbID can occur under different boxIDs. The
// result points into the list of `config`, so it must not be kept across a reload or a deletion of
// that group.
TACDGroup* GroupOf(const TACDConfig* config, std::uint32_t boxID, std::int32_t dbID) {
  if (!config) return nullptr;
  for (int i = 0; i < config->groups->Count(); ++i)
    if (TACDGroup* g = config->groups->GetItem(i); g->sys_service_id.boxID == boxID && g->sys_service_id.dbID == dbID)
      return g;
  return nullptr;
}

}  // namespace

// DeleteUnreferencedGroups relies on this test: a group whose service is still listed but under
// another kind counts as unreferenced and is removed.
bool IsACDServiceKind(int kind) {
  return kind == kServiceOperator || kind == kServiceACD || kind == kServiceHuntGroup || kind == kServiceAdvancedACD;
}

QString ACDServiceName(int kind) {
  for (const TACDServiceName& s : constACDServices)
    if (s.ServiceType == kind) return QString::fromLatin1(s.Name);
  return {};
}

// Names and numbers are appended in step, so names[i] belongs to numbers[i]. Without `clear` this
// pairing holds only if both lists had the same length on entry.
void TGreetingController::GetGreetingNames(QStringList& names, std::vector<int>& numbers, bool clear) {
  if (clear) {
    names.clear();
    numbers.clear();
  }
  for (const TGreetingChoice& g : constGreetingChoices) {
    names << QString::fromLatin1(g.Name);
    numbers.push_back(g.Number);
  }
}

QString TGreetingController::GetGreetingNameById(int number) {
  for (const TGreetingChoice& g : constGreetingChoices)
    if (g.Number == number) return QString::fromLatin1(g.Name);
  return QStringLiteral("Active Greeting");
}

// Instances exist from the start, so the accessors and TakeSnapshot have objects to work on before
// the first load. The uploader receives `this` while construction is still running, and merely
// stores the pointer.
TVelmACDConfig::TVelmACDConfig()
    : FACDConfig(TACDConfig::CreateInstance(nullptr)),
      FOriginalACDConfig(TACDConfig::CreateInstance(nullptr)),
      FOriginalTemplates(TScriptTemplateList::CreateInstance(nullptr, -1)) {
  RegisterAcdModule();
}

// The templates are kept a second time in their own list, which IsTemplateVersionModified reads,
// while the merge compares groups with FOriginalACDConfig. Both must be taken from the same state
// of the working copy.
void TVelmACDConfig::TakeSnapshot() {
  FOriginalTemplates->Assign(*FACDConfig->templates);
  FOriginalACDConfig->Assign(*FACDConfig);
}

TVelmACDConfig::~TVelmACDConfig() = default;

bool TVelmACDConfig::Velm_LoadConfig() {
  try {
    TAcdModule& module = AcdModule();
    // The refresh comes before the clone, so the copy shows the reloaded state. If either call
    // raises, reset() has not run yet and the old working copy, links and queues remain. After a
    // successful load, pointers to groups or templates taken earlier are invalid.
    module.RefreshAll();
    FACDConfig.reset(module.Clone_acd_groups());
    // Links and queues refer to the copy just replaced.
    FLinksToNewServices.Clear();
    FScriptFileUploader.ClearQue();
    TakeSnapshot();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

bool TVelmACDConfig::Velm_SaveConfig(const TransactionDescription& transaction) {
  try {
    // A temporary copy is queued, not the working copy itself, and it is freed on each path out of
    // this method. The snapshot follows only after queueing succeeded.
    std::unique_ptr<TACDConfig> copy(TACDConfig::CreateCopy(*FACDConfig, nullptr));
    AcdModule().QueueForUpdate(transaction, {copy.get()});
    TakeSnapshot();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

void TVelmACDConfig::MergeACDConfigs(const std::vector<TACDServiceRef>& services) {
  // The current state is read into a separate instance and the merge starts only after the read is
  // complete, so a failure halfway never reaches the working copy.
  std::unique_ptr<TACDConfig> current(TACDConfig::CreateInstance(nullptr));
  try {
    Load_acd_groups(current.get());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  InternalMergeACDConfigs(*current, services);
}

// A three-way merge by service id, whole groups at a time. Say the snapshot has ring_timeout 15
// and the local copy 20. If newConfig still has 15, the group equals the snapshot and the local 20
// stays; if newConfig has 25, the entire group is taken over and 20 is lost. Templates are not
// merged.
void TVelmACDConfig::InternalMergeACDConfigs(const TACDConfig& newConfig, const std::vector<TACDServiceRef>& services) {
  DeleteUnreferencedGroups(services);
  for (int i = 0; i < newConfig.groups->Count(); ++i) {
    const TACDGroup* n = newConfig.groups->GetItem(i);
    TACDGroup* local = GetACDGroupByServiceID(n->sys_service_id);
    // Null when the snapshot has no such group, as for one created elsewhere since; it then falls
    // through to the assign or add below. A group removed locally but unchanged elsewhere does
    // match here and is therefore not brought back.
    const TACDGroup* original = GetOriginalGroupByServiceID(n->sys_service_id);
    // The other side left the group as we last saw it: whatever is local stands.
    if (original && original->Equals(*n)) continue;
    if (local) {
      // Assigning in place keeps the group object at its address, so links that point to it stay
      // valid.
      local->Assign(*n);
      continue;
    }
    std::unique_ptr<TACDGroup> added(TACDGroup::CreateInstance(nullptr));
    added->Assign(*n);
    // The list owns the group only once Add has returned an index. On a negative result the
    // unique_ptr keeps it and frees it.
    if (FACDConfig->groups->Add(added.get()) >= 0) added.release();
  }
  FScriptFileUploader.ClearQue();
  TakeSnapshot();
}

void TVelmACDConfig::DeleteUnreferencedGroups(const std::vector<TACDServiceRef>& services) {
  TACDGroupList& groups = *FACDConfig->groups;
  // The index advances only when a group is kept, because a deletion moves the next group into the
  // same place. With groups A, B, C and B unreferenced, i stays 1 after the deletion and C is
  // examined next.
  for (int i = 0; i < groups.Count();) {
    // A copy rather than a reference, as the group that holds the id may be deleted further down.
    const ::DB_ID id = groups.GetItem(i)->sys_service_id;
    bool referenced = false;
    for (const TACDServiceRef& s : services)
      if (s.boxID == id.boxID && s.dbID == id.dbID && IsACDServiceKind(s.kind)) {
        referenced = true;
        break;
      }
    if (referenced) {
      ++i;
    } else {
      // The link goes before the group: the search reads the id through the link's Group pointer,
      // which must still be alive.
      FLinksToNewServices.DeleteRecordByServiceID(id);
      groups.Delete(i);
    }
  }
}

TACDGroup* TVelmACDConfig::GetACDGroupByServiceID(std::uint32_t boxID, std::int32_t dbID) const {
  return GroupOf(FACDConfig.get(), boxID, dbID);
}

TACDGroup* TVelmACDConfig::GetOriginalGroupByServiceID(std::uint32_t boxID, std::int32_t dbID) const {
  return GroupOf(FOriginalACDConfig.get(), boxID, dbID);
}

// The search covers the working copy, so templates added since the last load are found as well.
TScriptTemplate* TVelmACDConfig::GetAgentScriptTemplateById(int id) const {
  for (int i = 0; i < FACDConfig->templates->Count(); ++i)
    if (TScriptTemplate* t = FACDConfig->templates->GetItem(i); t->id == id) return t;
  return nullptr;
}

// Any difference counts, not just a higher number: with version 3 in the snapshot, both 2 and 4
// answer true.
bool TVelmACDConfig::IsTemplateVersionModified(int id, int version) const {
  for (int i = 0; i < FOriginalTemplates->Count(); ++i)
    if (const TScriptTemplate* t = FOriginalTemplates->GetItem(i); t->id == id) return t->version != version;
  return true;
}

// Call this after the services were stored and while the linked service objects still exist,
// because name and kind are read from them now, not from the values saved in the link. A service
// renamed after linking is thus found by its current name. A group without a match keeps its id,
// and since the links are cleared in any case, a second call changes nothing.
void TVelmACDConfig::UpdateNewServiceDBIDs(const TVelmSystemServiceList* services) {
  if (!services) services = CentralLists().SystemServices;
  for (int i = 0; services && i < FLinksToNewServices.Count(); ++i) {
    const TACDGroupToServiceLink& link = FLinksToNewServices[i];
    if (!link.Service || !link.Group) continue;
    if (const TVelmSystemService* stored = services->GetTypedServiceByName(link.Service->PlanName, link.Service->ServiceType))
      link.Group->sys_service_id = stored->PlanID;
  }
  FLinksToNewServices.Clear();
}

// Writes just the fields named here and leaves the others as they are, so it belongs on a freshly
// created group. The settings objects and their actions must already exist, as they are
// dereferenced without a test.
void TVelmACDConfig::SetACDGroupDefaults(TACDGroup& group) {
  TGeneralSettings& g = *group.general;
  g.drop_assignment_time = 30;
  g.accept_personal_calls = true;
  g.accept_acd_when_busy = true;
  g.member_settings_use_client = true;
  g.acd_wrapup_tmo = 30;
  g.Language = kACDSystemLanguage;
  TCallHandlingSettings& ch = *group.call_handling;
  ch.busy_action->action = TCommonActionType::chaPlaceCallInQue;
  ch.enable_forward = false;
  ch.noanswer_action->action = TCommonActionType::chaForwardToNext;
  ch.logged_action->action = TCommonActionType::chaForwardToVM;
  ch.RNA_action->action = TCommonActionType::chaPlaceCallInQue;
  ch.ring_timeout = 15;
  TQueConfiguration& q = *group.que;
  q.ringback_secs = 4;
  q.howlong_action->action = TCommonActionType::chaForwardToVM;
  q.howlong = 30;
  q.average_time = 30;
  q.length = 10;
}

void TVelmACDConfig::CollectDIDIndexes(TDIDIndex& sysDIDs, TDIDIndex& userDIDs, TDIDIndex& locationDIDs,
                                       const TVelmSystemServiceList& services) const {
  CollectDIDIndexes(sysDIDs, userDIDs, locationDIDs, services, CentralLists().VelmUsers, KDB_CallRouting::GlobalLocations());
}

// The system index maps a number to its service: a service with both a DID and a fax DID is
// entered twice, one with neither not at all. Null `users` or `locations` leave their index empty,
// since all three are cleared first.
void TVelmACDConfig::CollectDIDIndexes(TDIDIndex& sysDIDs, TDIDIndex& userDIDs, TDIDIndex& locationDIDs,
                                       const TVelmSystemServiceList& services, TVelmUserList* users,
                                       const KDB_CallRouting::TLocations* locations) const {
  sysDIDs.Clear();
  userDIDs.Clear();
  locationDIDs.Clear();
  for (int i = 0; i < services.Count(); ++i) {
    TVelmSystemService* s = services[i];
    if (!s->DID().isEmpty()) sysDIDs.AddObject(s->DID(), s);
    if (!s->FaxDID.isEmpty()) sysDIDs.AddObject(s->FaxDID, s);
  }
  for (int i = 0; i < FACDConfig->groups->Count(); ++i) {
    const TACDGroup* g = FACDConfig->groups->GetItem(i);
    // A group's inbound numbers are filed under the service it belongs to, so that validation
    // meets one kind of owner in the system index.
    TVelmSystemService* s = services.GetServiceById(g->sys_service_id);
    for (int d = 0; d < g->inbound_DIDs->Count(); ++d) sysDIDs.AddObject(g->inbound_DIDs->GetItem(d)->number, s);
  }
  if (users)
    for (int i = 0; i < users->Count(); ++i) users->VelmUsers(i)->AddDIDIndex(userDIDs);
  if (locations) locations->CollectIndexesTo(locationDIDs);
}

void TVelmACDConfig::CollectExtIndexes(TUniqueStringIndex& sysExts, TUniqueStringIndex& userExts,
                                       const TVelmSystemServiceList& services) const {
  CollectExtIndexes(sysExts, userExts, services, CentralLists().VelmUsers);
}

// Works like the DID collection, with extensions: the services' own first, then those of the
// groups' inbound DIDs under the group's service, then the users'.
void TVelmACDConfig::CollectExtIndexes(TUniqueStringIndex& sysExts, TUniqueStringIndex& userExts,
                                       const TVelmSystemServiceList& services, TVelmUserList* users) const {
  sysExts.Clear();
  userExts.Clear();
  for (int i = 0; i < services.Count(); ++i) {
    TVelmSystemService* s = services[i];
    if (!s->Extension.isEmpty()) sysExts.AddObject(s->Extension, s);
  }
  for (int i = 0; i < FACDConfig->groups->Count(); ++i) {
    const TACDGroup* g = FACDConfig->groups->GetItem(i);
    TVelmSystemService* s = services.GetServiceById(g->sys_service_id);
    for (int d = 0; d < g->inbound_DIDs->Count(); ++d) sysExts.AddObject(g->inbound_DIDs->GetItem(d)->extension, s);
  }
  if (users)
    for (int i = 0; i < users->Count(); ++i) users->VelmUsers(i)->AddExtIndex(userExts);
}

// ---- links -------------------------------------------------------------------------------------

void TACDGroupToServiceList::AddNewRecord(TVelmSystemService* service, TACDGroup* group) {
  // Name and kind are copied now so that GetRecordByServiceNameAndType can search without touching
  // the service. They keep the values from the time of linking; a null service gives an empty name
  // and kind -1.
  FList.push_back({group, service, service ? service->PlanName : QString(), service ? int(service->ServiceType) : -1});
}

// At most one link is removed per call. The return right after erase is needed because erase
// invalidates the iterator.
void TACDGroupToServiceList::DeleteRecordByServiceID(std::uint32_t boxID, std::int32_t dbID) {
  for (auto it = FList.begin(); it != FList.end(); ++it)
    if (it->Group && it->Group->sys_service_id.boxID == boxID && it->Group->sys_service_id.dbID == dbID) {
      FList.erase(it);
      return;
    }
}

// Compares the copied name, case-sensitively. The returned pointer leads into the vector and is
// valid only until a link is added or removed.
const TACDGroupToServiceLink* TACDGroupToServiceList::GetRecordByServiceNameAndType(const QString& name, int type) const {
  for (const TACDGroupToServiceLink& l : FList)
    if (l.ServiceName == name && l.ServiceType == type) return &l;
  return nullptr;
}

// ---- upload queue ------------------------------------------------------------------------------

TScriptFileUploadQueRec& TScriptFileUploadQueList::AddId(int id) {
  // Does not look for an existing record; a caller that wants an id once checks Contains first.
  // The returned reference is good only until the queue next changes.
  FList.push_back({id, false});
  return FList.back();
}

int TScriptFileUploadQueList::IndexOf(int id) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i].Id == id) return int(i);
  return -1;
}

// Makes the temporary entries permanent, whereas DeleteTempRecords takes them back. With 7
// permanent and 8 temporary, DeleteTempRecords leaves just 7; if the flags were reset before, both
// stay.
void TScriptFileUploadQueList::ResetTempFlags() {
  for (TScriptFileUploadQueRec& r : FList) r.IsTemporary = false;
}

void TScriptFileUploadQueList::DeleteTempRecords() {
  std::erase_if(FList, [](const TScriptFileUploadQueRec& r) { return r.IsTemporary; });
}

namespace {

// Each call raises the library's report as the program's exception, on any thread.
template <class F>
void AcdFileCall(F&& f) {
  // The frame has to exist before the call so that it can catch the report, and Check must follow
  // on the same frame.
  TWorkerErrorFrame frame;
  f();
  frame.Check();
}

class TLibraryScriptFileArea final : public TScriptFileArea {
public:
  // The encoded name is a temporary that lives until the end of the full expression, so the
  // pointer is valid during the library call and no longer. The methods below depend on this too.
  void CreateDir(const QString& dir) override { AcdFileCall([&] { ACD_CreateScriptDir(QFile::encodeName(dir).constData()); }); }
  void DeleteDir(const QString& dir) override { AcdFileCall([&] { ACD_DeleteScriptDir(QFile::encodeName(dir).constData()); }); }
  void CleanupDir(const QString& dir) override { AcdFileCall([&] { ACD_CleanupScriptDir(QFile::encodeName(dir).constData()); }); }
  void SendFile(const QString& local, const QString& remote) override {
    AcdFileCall([&] { ACD_SendScriptFile(QFile::encodeName(local).constData(), QFile::encodeName(remote).constData()); });
  }
  void Rename(const QString& from, const QString& to) override {
    AcdFileCall([&] { FM_Rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), 33); });
  }
};

}  // namespace

TScriptFileArea& SystemScriptFileArea() {
  // Created on first use and shared by all callers; it has no state of its own.
  static TLibraryScriptFileArea area;
  return area;
}

bool ACD_FileProgress(int, void*) { return true; }

// The id also goes into FNewTemplates, which tells AddTemplateToDeleteQue that the system has no
// directory to remove. The upload record is not temporary, so DeleteTempRecords leaves it.
void TScriptFileUploader::AddNewTemplate(int id) {
  FNewTemplates.AddId(id);
  FTemplatesForUpload.AddId(id);
}

void TScriptFileUploader::AddTemplateToUploadQue(int id) {
  // A pending deletion wins: queueing an upload as well would recreate the directory, since
  // deletions run first.
  if (FTemplatesForDelete.Contains(id)) return;
  FTemplatesForUpload.AddId(id).IsTemporary = true;
}

// A waiting upload is cancelled first. For template 12, added and deleted in the same session, the
// upload record goes and, as 12 is new, no deletion is queued, so nothing is sent for it.
void TScriptFileUploader::AddTemplateToDeleteQue(int id) {
  if (const int i = FTemplatesForUpload.IndexOf(id); i >= 0) FTemplatesForUpload.Delete(i);
  if (FNewTemplates.Contains(id) || FTemplatesForDelete.Contains(id)) return;
  FTemplatesForDelete.AddId(id);
}

void TScriptFileUploader::ClearQue() {
  FErrorMessages.clear();
  FTemplatesForDelete.Clear();
  FTemplatesForUpload.Clear();
  FNewTemplates.Clear();
}

bool TScriptFileUploader::UploadFiles() { return UploadFiles(SystemScriptFileArea(), true); }

// Success is judged by the collected messages, not by the return values of the two operations, so
// an operation that fails must add a message. The list is emptied at the start and kept
// afterwards, so a caller that passes showErrors false can still read it.
bool TScriptFileUploader::UploadFiles(TScriptFileArea& area, bool showErrors) {
  FErrorMessages.clear();
  for (int i = 0; i < FTemplatesForDelete.Count(); ++i) VelmDeleteTemplateDir(area, FTemplatesForDelete[i]);
  for (int i = 0; i < FTemplatesForUpload.Count(); ++i) VelmUploadTemplate(area, FTemplatesForUpload[i]);
  const bool ok = FErrorMessages.isEmpty();
  if (!ok && showErrors)
    ShowErrorDlg(QStringLiteral("Error(s) occured while uploading Agent Script files.\r\n") + FErrorMessages.join(QStringLiteral("\r\n")));
  // The queues are emptied whatever the outcome: a failed operation is not tried again unless
  // its template is queued again.
  FTemplatesForDelete.Clear();
  FTemplatesForUpload.Clear();
  FNewTemplates.Clear();
  return ok;
}

bool TScriptFileUploader::VelmDeleteTemplateDir(TScriptFileArea& area, int id) {
  const QString dir = QString::number(id);
  try {
    // The directory is emptied before it is deleted; a failure of either step ends in the same
    // single message.
    area.CleanupDir(dir);
    area.DeleteDir(dir);
    return true;
  } catch (const std::exception&) {
    FErrorMessages << QStringLiteral("Could not delete script directory with Id = %1").arg(id);
    return false;
  }
}

// The template is looked up when the queue runs, so the path in force at that moment counts, and a
// template gone by then is success with nothing to do. For id 12 and a file a.txt, the file is
// sent to 12.upload/a.txt and then renamed to 12/a.txt.
bool TScriptFileUploader::VelmUploadTemplate(TScriptFileArea& area, int id) {
  const TScriptTemplate* t = FACDConfig ? FACDConfig->GetAgentScriptTemplateById(id) : nullptr;
  if (!t) return true;
  const QString dir = QString::number(id);
  // The file goes to a staging folder first, so a failed transfer leaves the stored script alone.
  const QString staging = dir + QStringLiteral(".upload");
  try {
    const QString name = QFileInfo(t->path).fileName();
    // A template without a file name has nothing to send and counts as success, unlike a named
    // file that is missing on disk.
    if (name.trimmed().isEmpty()) return true;
    if (!QFileInfo::exists(t->path)) {
      FErrorMessages << QStringLiteral("File \"%1\" does not exist!").arg(t->path);
      return false;
    }
    for (const QString& d : {staging, dir}) {
      // Each directory has its own try, so a failure on the staging folder does not keep the other
      // from being created. The calls below decide the outcome.
      try {
        area.CreateDir(d);
      } catch (const std::exception&) {
        // The directory usually exists already.
      }
    }
    // Removes what an interrupted earlier transfer may have left in staging.
    area.CleanupDir(staging);
    area.SendFile(t->path, staging + QLatin1Char('/') + name);
    // Reached only when SendFile has returned normally; if it raises, control goes to the outer
    // catch and the stored script has not been touched.
    area.CleanupDir(dir);
    area.Rename(staging + QLatin1Char('/') + name, dir + QLatin1Char('/') + name);
    // The new file is already in place here, so a failure to remove the staging folder must not
    // reach the outer catch and be reported as a failed upload.
    try {
      area.DeleteDir(staging);
    } catch (const std::exception&) {
      // An empty staging folder left behind does no harm; the next upload cleans it.
    }
    return true;
  } catch (const std::exception&) {
    FErrorMessages << QStringLiteral("Could not upload script directory with Id = %1 and title = \"%2\"").arg(id).arg(t->name);
    return false;
  }
}

// ---- grid sorting ------------------------------------------------------------------------------

QString ACD_GetGridSorting(VelmGrid::TVedavoGrid& grid) {
  QStringList pairs;
  // Sort positions are expected to run from 0 without a gap, as the first position with no column
  // ends the loop. A sorted column without a persistent tag is left out of the text. Name
  // ascending at 0 and Date descending at 1 give "Name=1,Date=0".
  for (int order = 0;; ++order) {
    const VelmGrid::TVedavoGridColumn* c = grid.Columns()->FindBySortOrder(order);
    if (!c) break;
    if (!c->PersistentTag.isEmpty()) pairs << c->PersistentTag + (c->SortDescending ? QStringLiteral("=0") : QStringLiteral("=1"));
  }
  return qtvcl::TextRules::CommaText(pairs);
}

void ACD_RestoreGridSorting(VelmGrid::TVedavoGrid& grid, const QString& order) {
  const QStringList pairs = qtvcl::TextRules::FromCommaText(order);
  // Clears first, so columns the text does not mention end up unsorted.
  grid.ClearSorting();
  for (int i = 0; i < pairs.size(); ++i) {
    const qsizetype eq = pairs[i].indexOf(QLatin1Char('='));
    const QString tag = eq < 0 ? pairs[i] : pairs[i].left(eq);
    const QString value = eq < 0 ? QString() : pairs[i].mid(eq + 1);
    VelmGrid::TVedavoGridColumn* c = grid.Columns()->FindByPersistentTag(tag);
    // A tag that no column has any more, as in text saved with other columns, is passed over.
    if (!c) continue;
    c->SortOrder = i;
    int v = 0;
    // Only a non-zero number means ascending. "Name=1" sorts ascending, while "Name=0", "Name=x"
    // and a bare "Name" all sort descending.
    c->SortDescending = !qtvcl::TextRules::TryStrToInt(value, v) || v == 0;
  }
  // Sorting waits until all columns have their position and direction, so the rows are arranged
  // once with the complete order.
  grid.Sort();
}

}  // namespace KDB_Acd
