#include "core/ACDDef.h"

#include <algorithm>

#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"

const QStringList constCallRecordingAccessNames = {QStringLiteral("No access"), QStringLiteral("View own"),
                                                   QStringLiteral("View all")};

namespace {
bool SameId(const DB_ID& a, const DB_ID& b) { return DB_IDCmp(a, b) == 0; }
}  // namespace

QString TAgentAssignment::GetFormattedName() const {
  if (!User) return QStringLiteral("No user reference");
  QString name = User->FullName();
  if (User->IsAlien()) name += QStringLiteral(" <") + User->HomeSystemName() + QLatin1Char('>');
  return name;
}

QString TAgentAssignment::AccessStr() const {
  return constCallRecordingAccessNames.value(int(CallRecordAccess));
}

void TAgentAssignment::SetAccessStr(const QString& text) {
  const qsizetype at = constCallRecordingAccessNames.indexOf(text);
  if (at >= 0) CallRecordAccess = TCallRecordingAccess(at);
}

bool TAgentAssignmentList::Velm_GetAssignments(const TVelmSystemServiceList* services) {
  Clear();
  AgentAssignmentList list;
  AgentAssignmentList_Construct(&list);
  bool ok = true;
  try {
    DMC_GetAgentAssignmentList(&list);
    const TVelmUserList* users = CentralLists().VelmUsers;
    for (xrpc_uint32_t i = 0; i < list.List.len; ++i) {
      const AgentAssignment& r = list.List.val[i];
      auto a = std::make_unique<TAgentAssignment>();
      a->Enabled = r.Enabled;
      a->User_ID = Id(r.UserID);
      a->User = users ? users->GetVelmUserByUserId(a->User_ID) : nullptr;
      a->Service_ID = Id(r.SystemServiceID);
      a->Service = services ? services->GetServiceById(a->Service_ID) : nullptr;
      a->IsSupervisor = r.IsSupervisor;
      a->IsMailbox = r.MailBoxAccess;
      a->Priority = r.Priority;
      a->CallRecordMode = r.CallRecordMode;
      a->CallRecordAccess = r.CallRecordAccess;
      a->CanCall = r.CanCall;
      a->CanChat = r.CanChat;
      Add(std::move(a));
    }
  } catch (const EVelmDllException& e) {
    Clear();
    ShowErrorDlg(e.Message());
    ok = false;
  }
  AgentAssignmentList_Free(&list);
  return ok;
}

bool TAgentAssignmentList::Velm_SetAssignments() {
  try {
    for (const auto& a : FItems) {
      if (a->IsDeleted) {
        UserSystemServiceAssignment key{Rec(a->User_ID), Rec(a->Service_ID)};
        DMC_DeleteAgentAssignment(&key);
      } else if (a->IsNew || a->IsModified) {
        AgentAssignment r;
        AgentAssignment_Construct(&r);
        r.UserID = Rec(a->User_ID);
        r.SystemServiceID = Rec(a->Service_ID);
        r.Enabled = a->Enabled;
        r.IsSupervisor = a->IsSupervisor;
        r.Priority = a->Priority;
        r.CallRecordMode = a->CallRecordMode;
        r.CallRecordAccess = a->CallRecordAccess;
        r.MailBoxAccess = a->IsMailbox;
        r.CanCall = a->CanCall;
        r.CanChat = a->CanChat;
        if (a->IsNew) {
          RecDB_ID id{};
          DMC_AddAgentAssignment(&id, &r);
        } else {
          DMC_SetAgentAssignment(&r);
        }
      }
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  for (const auto& a : FItems) a->IsNew = a->IsModified = a->IsDeleted = false;
  return true;
}

void TAgentAssignmentList::UpdateServiceLinks(const TVelmSystemServiceList* services) {
  for (const auto& a : FItems) a->Service = services ? services->GetServiceById(a->Service_ID) : nullptr;
}

std::unique_ptr<TAgentAssignment> TAgentAssignmentList::Extract(const TAgentAssignment* a) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->get() == a) {
      std::unique_ptr<TAgentAssignment> out = std::move(*it);
      FItems.erase(it);
      return out;
    }
  return nullptr;
}

std::unique_ptr<TAgentAssignment> TAgentAssignmentList::Take(const DB_ID& user, const DB_ID& service) {
  return Extract(GetAssignmentByServiceAndUserID(user, service));
}

void TAgentAssignmentList::UpdateServiceIDs(const TVelmSystemServiceList* services) {
  if (!services) services = CentralLists().SystemServices;
  if (!services) return;
  for (const auto& a : FItems) {
    if (!a->Service) continue;
    if (const TVelmSystemService* s = services->GetTypedServiceByName(a->Service->PlanName, a->Service->ServiceType))
      a->Service_ID = s->PlanID;
  }
}

TAgentAssignment* TAgentAssignmentList::GetAssignmentByServiceAndIdx(const TVelmSystemService* service, int index) const {
  if (!service) return nullptr;
  for (const auto& a : FItems)
    if (SameId(a->Service_ID, service->PlanID) && index-- == 0) return a.get();
  return nullptr;
}

TAgentAssignment* TAgentAssignmentList::GetFirstAssignmentByUserID(const DB_ID& user) const {
  for (const auto& a : FItems)
    if (SameId(a->User_ID, user)) return a.get();
  return nullptr;
}

int TAgentAssignmentList::GetAssignmentCountByUserID(const DB_ID& user) const {
  return int(std::count_if(FItems.begin(), FItems.end(), [&](const auto& a) { return SameId(a->User_ID, user); }));
}

TAgentAssignment* TAgentAssignmentList::GetAssignmentByServiceAndUserID(const DB_ID& user, const DB_ID& service) const {
  for (const auto& a : FItems)
    if (SameId(a->User_ID, user) && SameId(a->Service_ID, service)) return a.get();
  return nullptr;
}

int TAgentAssignmentList::GetAgentsCountForGroup(const DB_ID& service) const {
  return int(std::count_if(FItems.begin(), FItems.end(), [&](const auto& a) { return SameId(a->Service_ID, service); }));
}

int TAgentAssignmentList::GetSupervisorsCountForGroup(const DB_ID& service) const {
  return int(std::count_if(FItems.begin(), FItems.end(),
                           [&](const auto& a) { return SameId(a->Service_ID, service) && a->IsSupervisor; }));
}

void TAgentAssignmentList::AssignRolesByUser(TAssignedRoles& items, const DB_ID& user) const {
  std::vector<std::pair<QString, DB_ID>> roles;
  const TVelmSystemServiceList* services = CentralLists().SystemServices;
  for (const auto& a : FItems) {
    if (!SameId(a->User_ID, user) || !services) continue;
    if (const TVelmSystemService* s = services->GetServiceById(a->Service_ID)) roles.emplace_back(s->PlanName, a->Service_ID);
  }
  std::stable_sort(roles.begin(), roles.end(),
                   [](const auto& x, const auto& y) { return x.first.compare(y.first, Qt::CaseInsensitive) < 0; });
  FreeAssignedRoles(items);
  items.Names = {QStringLiteral("User")};
  items.Ids = {std::nullopt};
  for (const auto& r : roles) {
    items.Names << r.first;
    items.Ids.emplace_back(r.second);
  }
}

void TAgentAssignmentList::FreeAssignedRoles(TAssignedRoles& items) {
  for (auto& id : items.Ids) id.reset();
}

int TAgentAssignmentList::GetAssignedRoleIndexByDB_ID(const TAssignedRoles& items, const DB_ID& id) {
  for (size_t i = 0; i < items.Ids.size(); ++i)
    if (items.Ids[i] && SameId(*items.Ids[i], id)) return int(i);
  return SameId(id, NullDB_ID) ? 0 : -1;
}
