// Apply of the call-group window: one transaction for the removed members, the changed services,
// the call-group configuration and the members; a refusal leaves the window's edits as they were.
#include "core/ServerRecords.h"

#include "ACDConfig.h"
#include "grid/VedavoGrid.h"

#include "ACDDef.h"

#include <QApplication>
#include <QPushButton>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/SystemServices.h"
#include "core/UTCResident.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "uilib/dbmgr/DMC_Exports.h"

using KDB_Acd::TACDConfig;
using KDB_Acd::TACDGroup;

namespace acdconfigapply {

// What a refused store gives back to the window.
struct TAssignmentState {
  TAgentAssignment* Entry;
  bool IsNew, IsModified, IsDeleted;
  DB_ID ServiceId;
};

void SaveAssignmentStates(TAgentAssignmentList& list, std::vector<TAssignmentState>& out) {
  for (int i = 0; i < list.Count(); ++i) {
    TAgentAssignment* a = list.Assignments(i);
    out.push_back({a, a->IsNew, a->IsModified, a->IsDeleted, a->Service_ID});
  }
}

void RestoreAssignmentStates(const std::vector<TAssignmentState>& states) {
  for (const TAssignmentState& s : states) {
    s.Entry->IsNew = s.IsNew;
    s.Entry->IsModified = s.IsModified;
    s.Entry->IsDeleted = s.IsDeleted;
    s.Entry->Service_ID = s.ServiceId;
  }
}

// The configuration copy, its snapshot and the links of new services as they were before a store.
class TVelmACDConfigBackup {
public:
  explicit TVelmACDConfigBackup(KDB_Acd::TVelmACDConfig& config)
      : FConfig(config),
        FCopy(TACDConfig::CreateCopy(*config.ACDConfig(), nullptr)),
        FSnapshot(TACDConfig::CreateCopy(*config.OriginalACDConfig(), nullptr)),
        FTemplates(KDB_Acd::TScriptTemplateList::CreateInstance(nullptr, -1)) {
    FTemplates->Assign(*config.OriginalTemplates());
    const KDB_Acd::TACDGroupToServiceList& links = config.LinksToNewServices();
    for (int i = 0; i < links.Count(); ++i) {
      const KDB_Acd::TACDGroupList& groups = *config.ACDConfig()->groups;
      for (int g = 0; g < groups.Count(); ++g)
        if (groups.GetItem(g) == links[i].Group) FLinks.emplace_back(links[i].Service, g);
    }
  }
  void Restore() {
    FConfig.ACDConfig()->Assign(*FCopy);
    FConfig.OriginalACDConfig()->Assign(*FSnapshot);
    FConfig.OriginalTemplates()->Assign(*FTemplates);
    KDB_Acd::TACDGroupToServiceList& links = FConfig.LinksToNewServices();
    links.Clear();
    for (const auto& [service, index] : FLinks)
      if (index < FConfig.ACDConfig()->groups->Count()) links.AddNewRecord(service, FConfig.ACDConfig()->groups->GetItem(index));
  }

private:
  KDB_Acd::TVelmACDConfig& FConfig;
  std::unique_ptr<TACDConfig> FCopy, FSnapshot;
  std::unique_ptr<KDB_Acd::TScriptTemplateList> FTemplates;
  std::vector<std::pair<TVelmSystemService*, int>> FLinks;
};

}  // namespace acdconfigapply

using namespace acdconfigapply;

void TfrmACDConfig::CommitGridEditors() {
  for (VelmGrid::TVedavoGrid* grid : {GroupGrid, pvgInboundNumbers, CallRecordingGrid, pvgTemplates, MembersGrid})
    if (grid->EditorMode()) grid->SetEditorMode(false);
}

bool TfrmACDConfig::Apply() {
  THoldScope hold(*this);  // a check's message keeps the group it names
  CommitGridEditors();
  SaveLastGridPos();
  SaveTabs(GetCurSysService());
  const int tab = pcGroupDetails->currentIndex();
  if (!ValidateData()) return false;
  FInternalChanges = true;
  FStoring = true;
  FLastGroup = nullptr;
  // The window comes back to the remembered group with its flag cleared, whatever ends the store.
  auto finish = [this, tab] {
    if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
    if (!IsUTCMode()) QApplication::processEvents();
    FInternalChanges = false;
    FStoring = false;
    FLastGroup = GetCurSysService();
    UpdateControls();
    if (pcGroupDetails->isTabEnabled(tab)) pcGroupDetails->setCurrentIndex(tab);
  };
  bool stored = false;
  try {
    stored = StoreAll();
    if (stored) {
      ReadDataAndInitControls();
      // A user keeps a default role only in a group he still belongs to.
      if (TVelmUserList* users = CentralLists().VelmUsers) {
        AgentAssignmentList assignments;
        AgentAssignmentList_Construct(&assignments);
        try {
          DMC_GetAgentAssignmentList(&assignments);
          users->CheckDefaultRoleReferentialItegrity(assignments);
        } catch (const EVelmDllException& e) {
          ShowDLLException(e);
        }
        AgentAssignmentList_Free(&assignments);
      }
    }
  } catch (...) {
    finish();
    CheckConflicts();
    throw;
  }
  finish();
  if (stored) SetIsModified(false);
  else CheckConflicts();
  return stored;
}

// Another administrator's changes to services this window did not touch stay: the system's list is
// read inside the transaction and only this window's additions, changes and deletions are put into
// it before it is sent back.
void TfrmACDConfig::SendServiceChanges() {
  TVelmSystemServiceList current;
  current.Velm_GetSystemServiceList();
  bool changed = false;
  for (int i = 0; i < FEditedServices->Count(); ++i) {
    const TVelmSystemService* mine = FEditedServices->SystemServices(i);
    const TInternalObjectState state = mine->InternalObjectState();
    if (state == iosDeleted) {
      const int at = current.GetServiceIdxById(mine->PlanID);
      if (at >= 0) {
        current.Delete(at);
        changed = true;
      }
      continue;
    }
    if (state == iosNew || mine->IdIsFake()) {
      auto copy = std::make_unique<TVelmSystemService>();
      copy->Assign(*mine);
      current.Add(copy.release());
      changed = true;
      continue;
    }
    const TVelmSystemService* read = FReadServices->GetServiceById(mine->PlanID);
    if (read && read->IsEqual(*mine)) continue;
    TVelmSystemService* there = current.GetServiceById(mine->PlanID);
    if (!there) continue;  // deleted meanwhile by another administrator: not brought back
    there->Assign(*mine);
    changed = true;
  }
  if (!changed) return;
  // Sent without the list's change broadcast: the window reads everything again after the commit,
  // and a refused store must not make it reload and drop the edits.
  std::vector<SystemService> records(size_t(current.Count()));
  size_t filled = 0;
  struct Release {
    std::vector<SystemService>& records;
    size_t& filled;
    ~Release() {
      for (size_t i = 0; i < filled; ++i) TVelmSystemService::FreeStructure(records[i]);
    }
  } release{records, filled};
  for (; filled < records.size(); ++filled) current.SystemServices(int(filled))->InitStructure(records[filled]);
  SystemServiceList list;
  list.List.len = xrpc_uint32_t(records.size());
  list.List.val = records.empty() ? nullptr : records.data();
  SetSystemServiceList(list);
}

bool TfrmACDConfig::StoreAll() {
  // Members whose user or group is gone are not sent; those stored are deleted.
  DeleteUnreferencedAgents();
  std::vector<TAssignmentState> states;
  SaveAssignmentStates(FAgentAssignments, states);
  SaveAssignmentStates(FDeletedAssignments, states);
  TVelmACDConfigBackup backup(*FACDConfig);
  bool ok = false;
  try {
    const TransactionDescription transaction = StartTransaction();
    if (FDeletedAssignments.Velm_SetAssignments()) {
      SendServiceChanges();
      StoreMirroring();
      // The services as the open transaction holds them: new ones with the ids they got.
      TVelmSystemServiceList stored;
      stored.Velm_GetSystemServiceList();
      FACDConfig->UpdateNewServiceDBIDs(&stored);
      FAgentAssignments.UpdateServiceIDs(&stored);
      FACDConfig->DeleteUnreferencedGroups(KDB_Acd::ACDServiceRefs(stored));
      if (FACDConfig->Velm_SaveConfig(transaction) && FAgentAssignments.Velm_SetAssignments()) {
        CommitTransaction();
        ok = true;
      }
    }
    if (!ok) AbandonTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    ok = false;
  } catch (...) {
    AbandonTransaction();
    RestoreAssignmentStates(states);
    backup.Restore();
    throw;
  }
  if (!ok) {
    RestoreAssignmentStates(states);
    backup.Restore();
    return false;
  }
  FDeletedAssignments.Clear();
  // Agent-script files go up after the commit; failures are shown and not retried.
  if (FACDConfig->ScriptFileUploader().HasWork()) FACDConfig->ScriptFileUploader().UploadFiles();
  return true;
}
