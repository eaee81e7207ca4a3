#include "core/ServerRecords.h"
#include "core/SystemServices.h"

#include "common/StrIndex.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/ServiceConfigLookups.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/TextRules.h"
#include "core/AnsiText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

using ansi_text::ansi;
using ansi_text::fromAnsi;
QString servicesUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// A zero-terminated copy from the C allocator, freed by freeText.
char* newText(const QByteArray& bytes) {
  char* p = static_cast<char*>(std::malloc(size_t(bytes.size()) + 1));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, bytes.constData(), size_t(bytes.size()));
  p[bytes.size()] = '\0';
  return p;
}
// Records are packed: their text fields are reached by name, never through a reference.
#define VELM_FREE_TEXT(field) \
  do {                        \
    std::free(field);         \
    (field) = nullptr;        \
  } while (false)

}  // namespace

// ---- dial-plan-like objects --------------------------------------------------------------------

TVelmCustomDialPlan* TCustomDialPlanList::GetDialPlanById(const DB_ID& id) const {
  return dynamic_cast<TVelmCustomDialPlan*>(GetStatedObjectsById(id));
}

// ---- the service -------------------------------------------------------------------------------

bool TOperatorDetails::IsEqual(const TOperatorDetails& o) const {
  return VMExtension == o.VMExtension && VMDID == o.VMDID && OperCallDistrib == o.OperCallDistrib &&
         RingTimeout == o.RingTimeout && VMTimeout == o.VMTimeout && ReturnsCallsFromVM == o.ReturnsCallsFromVM &&
         PromptForCallbackNo == o.PromptForCallbackNo && AnalogFaxGroup == o.AnalogFaxGroup &&
         DistributeToList == o.DistributeToList && RemoveAfterDistrib == o.RemoveAfterDistrib;
}

TVelmSystemService::TVelmSystemService() : FOpDetails(new TOperatorDetails) {}

TVelmSystemService::~TVelmSystemService() { delete FOpDetails; }

KDB_Acd::TACDConfig* TVelmSystemService::EditingACDConfig() const {
  return Parent ? Parent->GetEditingACDConfig() : nullptr;
}

const TConfServersCopy* TVelmSystemService::EditingConfServer() const {
  return Parent ? Parent->EditingConfServer() : nullptr;
}

KDB_Acd::TACDGroup* TVelmSystemService::GetACDGroup() const {
  return ACDGroupOf(EditingACDConfig(), PlanID.boxID, PlanID.dbID);
}

void TVelmSystemService::InitStructure(SystemService& r) const {
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.Name = newText(PlanName.toUtf8());
  r.ServiceType = ServiceType;
  r.Extension = newText(ansi(Extension));
  r.DID = newText(ansi(FDID));
  r.Fax_DID = newText(ansi(FaxDID));
  // Only auto attendants are sent disabled.
  r.Flags = static_cast<unsigned short>(((Enabled || ServiceType != stAA) ? 1u : 0u) | (IsDefault ? 2u : 0u));
  if (HasDetails()) {
    auto* op = static_cast<OperatorDetails*>(std::calloc(1, sizeof(OperatorDetails)));
    if (!op) throw std::bad_alloc();
    r._op.val = op;
    r._op.len = 1;
    const TOperatorDetails& d = *FOpDetails;
    op->_CallDistribution = d.OperCallDistrib;
    op->RingTimeout = d.RingTimeout;
    op->VMTimeout = d.VMTimeout;
    op->Returns_Calls_From_VM = d.ReturnsCallsFromVM;
    op->Prompt_for_Callback_No = d.PromptForCallbackNo;
    op->Analog_Fax_Grp = d.AnalogFaxGroup;
    op->Distr_DistributeToList = d.DistributeToList;
    op->Distr_RemoveAfter = d.RemoveAfterDistrib;
    op->VMExtension = newText(QByteArray());
    op->VMDID = newText(QByteArray());
  }
  r.HomeSystem = HomeSystem;
  r.VelmGroupVisibility = Visibility;
  r.cad_templates.inbound = Rec(CADTemplates.inbound);
  r.cad_templates.outbound = Rec(CADTemplates.outbound);
  r.CallerID = newText(ansi(CallerId));
  r.FailoverVelmNodeID = FailoverNodeId;
  r.FailoverTimeout = FailoverTimeout;
  r.isChat = IsChat ? 1 : 0;
  r.ServiceID = Rec(IsFakeDB_ID(PlanID) ? NullDB_ID : PlanID);
  r.Stats.CurrentSystem = CurrentSystem;
  r.Stats.CurrentSystemChanged = 0;
}

void TVelmSystemService::FreeStructure(SystemService& r) {
  VELM_FREE_TEXT(r.Name);
  VELM_FREE_TEXT(r.Extension);
  VELM_FREE_TEXT(r.DID);
  VELM_FREE_TEXT(r.Fax_DID);
  VELM_FREE_TEXT(r.CallerID);
  for (xrpc_uint32_t i = 0; r._op.val && i < r._op.len; ++i) {
    VELM_FREE_TEXT(r._op.val[i].VMExtension);
    VELM_FREE_TEXT(r._op.val[i].VMDID);
  }
  std::free(r._op.val);
  r._op.val = nullptr;
  r._op.len = 0;
}

void TVelmSystemService::GetFromStructure(const SystemService& r) {
  PlanID = Id(r.ServiceID);
  Enabled = (r.Flags & 1u) != 0;
  IsDefault = (r.Flags & 2u) != 0;
  ServiceType = r.ServiceType;
  PlanName = servicesUtf8(r.Name).left(31);
  Extension = fromAnsi(r.Extension).left(8);
  SetDID(fromAnsi(r.DID));
  FaxDID = fromAnsi(r.Fax_DID).left(31);
  CallerId = fromAnsi(r.CallerID).left(31);
  Visibility = r.VelmGroupVisibility;
  HomeSystem = r.HomeSystem;
  CurrentSystem = r.Stats.CurrentSystem;
  CADTemplates.inbound = Id(r.cad_templates.inbound);
  CADTemplates.outbound = Id(r.cad_templates.outbound);
  FailoverNodeId = r.FailoverVelmNodeID;
  FailoverTimeout = r.FailoverTimeout;
  IsChat = r.isChat != 0;
  if (HasDetails() && r._op.len == 1 && r._op.val) {
    const OperatorDetails& op = r._op.val[0];
    TOperatorDetails& d = *FOpDetails;
    d.OperCallDistrib = op._CallDistribution;
    d.RingTimeout = op.RingTimeout;
    d.VMTimeout = op.VMTimeout;
    d.ReturnsCallsFromVM = op.Returns_Calls_From_VM;
    d.PromptForCallbackNo = op.Prompt_for_Callback_No;
    d.AnalogFaxGroup = op.Analog_Fax_Grp;
    d.DistributeToList = op.Distr_DistributeToList;
    d.RemoveAfterDistrib = op.Distr_RemoveAfter;
    d.VMExtension = fromAnsi(op.VMExtension).left(8);
    d.VMDID = fromAnsi(op.VMDID).left(31);
  }
}

namespace {

// A record filled by InitStructure, freed at scope end.
struct TServiceRecord {
  SystemService r;
  explicit TServiceRecord(const TVelmSystemService& s) { s.InitStructure(r); }
  ~TServiceRecord() { TVelmSystemService::FreeStructure(r); }
  TServiceRecord(const TServiceRecord&) = delete;
  TServiceRecord& operator=(const TServiceRecord&) = delete;
};

}  // namespace

void TVelmSystemService::Assign(const TVelmSystemService& source) {
  TServiceRecord record(source);
  GetFromStructure(record.r);
}

bool TVelmSystemService::IsEqual(const TVelmSystemService& o) const {
  if (ServiceType != o.ServiceType || Extension != o.Extension || FDID != o.FDID || IsDefault != o.IsDefault ||
      PlanName != o.PlanName || FaxDID != o.FaxDID || CallerId != o.CallerId || Visibility != o.Visibility ||
      HomeSystem != o.HomeSystem || CurrentSystem != o.CurrentSystem ||
      !::IsEqual(CADTemplates.inbound, o.CADTemplates.inbound) ||
      !::IsEqual(CADTemplates.outbound, o.CADTemplates.outbound) || FailoverNodeId != o.FailoverNodeId ||
      FailoverTimeout != o.FailoverTimeout)
    return false;
  return !HasDetails() || FOpDetails->IsEqual(*o.FOpDetails);
}

// ---- the list ----------------------------------------------------------------------------------

int TVelmSystemServiceList::Add(TVelmStatedObject* object) {
  const int i = TCustomDialPlanList::Add(object);
  if (auto* s = dynamic_cast<TVelmSystemService*>(object)) s->Parent = this;
  return i;
}

TVelmSystemService* TVelmSystemServiceList::GetServiceById(const DB_ID& id) const {
  const int i = GetServiceIdxById(id);
  return i < 0 ? nullptr : SystemServices(i);
}

int TVelmSystemServiceList::GetServiceIdxById(const DB_ID& id) const {
  for (int i = 0; i < Count(); ++i)
    if (::IsEqual(SystemServices(i)->PlanID, id)) return i;
  return -1;
}

int TVelmSystemServiceList::GetServiceByPlanName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (s->InternalObjectState() != iosDeleted && s->PlanName == name) return i;
  }
  return -1;
}

TVelmSystemService* TVelmSystemServiceList::GetTypedServiceByName(const QString& name, SystemServiceType type) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmSystemService* s = SystemServices(i);
    if (s->ServiceType == type && s->PlanName == name) return s;
  }
  return nullptr;
}

TVelmSystemService* TVelmSystemServiceList::GetFirstServiceByType(SystemServiceType type) const {
  for (int i = 0; i < Count(); ++i)
    if (SystemServices(i)->ServiceType == type) return SystemServices(i);
  return nullptr;
}

int TVelmSystemServiceList::GetTypedServiceIndexById(TSystemServiceTypeSet types, const DB_ID& id) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (!types.Has(s->ServiceType)) continue;
    if (::IsEqual(s->PlanID, id)) return n;
    ++n;
  }
  return -1;
}

void TVelmSystemServiceList::GetNamesByType(SystemServiceType type, QStringList& names,
                                            std::vector<TVelmSystemService*>& objects, bool sorted) const {
  names.clear();
  objects.clear();
  std::vector<std::pair<QString, TVelmSystemService*>> found;
  for (int i = 0; i < Count(); ++i) {
    TVelmSystemService* s = SystemServices(i);
    if (s->ServiceType == type && !IsFakeDB_ID(s->PlanID)) found.emplace_back(s->PlanName, s);
  }
  if (sorted)
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return qtvcl::TextRules::AnsiCompareText(a.first, b.first) < 0;
    });
  for (auto& [name, s] : found) {
    names << name;
    objects.push_back(s);
  }
}

void TVelmSystemServiceList::GetAANames(QStringList& names, std::vector<TVelmSystemService*>& objects,
                                        bool sorted) const {
  GetNamesByType(stAA, names, objects, sorted);
}

bool TVelmSystemServiceList::HasServiceWithExtension(const QString& extension) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (s->InternalObjectState() != iosDeleted && s->Extension.compare(extension, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

bool TVelmSystemServiceList::HasServiceWithInbExtension(const QString& extension) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (s->InternalObjectState() == iosDeleted) continue;
    for (const TServiceInboundNumber& n : ViewOfACDGroup(s->GetACDGroup()).inbound)
      if (n.extension.compare(extension, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

int TVelmSystemServiceList::GetUncommitedSSCountByType(SystemServiceType type) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (s->ServiceType == type && s->InternalObjectState() != iosDeleted && s->Enabled) ++n;
  }
  return n;
}

int TVelmSystemServiceList::GetCountByType(TSystemServiceTypeSet types, bool homeOnly) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (types.Has(s->ServiceType) && !(homeOnly && s->IsAlien())) ++n;
  }
  return n;
}

int TVelmSystemServiceList::GetACDOperHuntCountWithAnalogGroup(qint16 group) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (s->HasDetails() && s->OpDetails().AnalogFaxGroup == group) ++n;
  }
  return n;
}

KDB_Acd::TACDConfig* TVelmSystemServiceList::GetEditingACDConfig() const {
  return FEditingACDConfig ? FEditingACDConfig : CurrentACDConfig();
}

void TVelmSystemServiceList::Assign(const TVelmSystemServiceList& source) {
  Clear();
  for (int i = 0; i < source.Count(); ++i) {
    auto s = std::make_unique<TVelmSystemService>();
    s->Assign(*source.SystemServices(i));
    Add(s.release());
  }
}

void TVelmSystemServiceList::CollectIndexes(TIndexBase* extensions, TDIDIndex* dids, TIndexBase* logins) const {
  if (Count() == 0) return;
  const std::vector<TServiceGroupView> groups = LoadACDGroupViews();
  for (int i = 0; i < Count(); ++i) {
    TVelmSystemService* s = SystemServices(i);
    if (s->InternalObjectState() == iosDeleted) continue;
    void* object = static_cast<TVelmStatedObject*>(s);
    if (extensions && !s->Extension.isEmpty()) extensions->AddObject(s->Extension, object);
    if (logins && !s->PlanName.isEmpty()) logins->AddObject(s->PlanName, object);
    if (dids) {
      dids->AddObject(s->FaxDID, object);
      dids->AddObject(s->DID(), object);
    }
    for (const TServiceGroupView& g : groups) {
      if (g.serviceBox != s->PlanID.boxID || g.serviceId != s->PlanID.dbID) continue;
      for (const TServiceInboundNumber& n : g.inbound) {
        if (extensions && !n.extension.isEmpty()) extensions->AddObject(n.extension, object);
        if (dids) dids->AddObject(n.number, object);
      }
      break;
    }
  }
}

void TVelmSystemServiceList::CollectIndexes(TUniqueStringIndex* extensions, TDIDIndex* dids) const {
  CollectIndexes(extensions, dids, nullptr);
}

std::optional<TServiceNumbers> TVelmSystemServiceList::Describe(const void* object) const {
  for (int i = 0; i < Count(); ++i) {
    const TVelmSystemService* s = SystemServices(i);
    if (static_cast<const TVelmStatedObject*>(s) != object) continue;
    TServiceNumbers n{s->Extension, s->DID(), s->FaxDID, {}};
    for (const TServiceInboundNumber& in : ViewOfACDGroup(s->GetACDGroup()).inbound) n.InboundDIDs << in.number;
    return n;
  }
  return std::nullopt;
}

void TVelmSystemServiceList::Velm_GetSystemServiceList() {
  Clear();
  SystemServiceList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    SystemServiceList* l;
    ~Release() { SystemServiceList_Free(l); }
  } release{&l};
  GetSystemServiceList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto s = std::make_unique<TVelmSystemService>();
    s->GetFromStructure(l.List.val[i]);
    Add(s.release());
  }
  if (this == CentralLists().SystemServices) NotifyAllForms(VELM_SYSTEM_SERVICE_CHANGE, 0, 1);
}

void TVelmSystemServiceList::Velm_SetSystemServiceList() {
  std::vector<const TVelmSystemService*> kept;
  for (int i = 0; i < Count(); ++i)
    if (SystemServices(i)->InternalObjectState() != iosDeleted) kept.push_back(SystemServices(i));
  std::vector<SystemService> records(kept.size());
  size_t filled = 0;
  struct Release {
    std::vector<SystemService>& records;
    size_t& filled;
    ~Release() {
      for (size_t i = 0; i < filled; ++i) TVelmSystemService::FreeStructure(records[i]);
    }
  } release{records, filled};
  for (; filled < kept.size(); ++filled) kept[filled]->InitStructure(records[filled]);
  SystemServiceList l;
  l.List.len = xrpc_uint32_t(records.size());
  l.List.val = records.empty() ? nullptr : records.data();
  SetSystemServiceList(l);
  NotifyAllForms(VELM_SYSTEM_SERVICE_CHANGE, 0, 0);
}

int TVelmSystemServiceList::MergeWithExtUpdatedList(const TVelmSystemServiceList& newServices,
                                                    const TAdminUINotification& n, TSystemServiceTypeSet types) {
  int count = 0;
  for (xrpc_uint32_t i = 0; i < n.del_SystemServices.List.len; ++i) {
    const int at = GetServiceIdxById(Id(n.del_SystemServices.List.val[i]));
    if (at < 0) continue;
    if (types.Has(SystemServices(at)->ServiceType)) ++count;
    Delete(at);
  }
  for (xrpc_uint32_t i = 0; i < n.add_SystemServices.List.len; ++i) {
    const SystemService& r = n.add_SystemServices.List.val[i];
    if (GetServiceById(Id(r.ServiceID))) continue;
    if (types.Has(r.ServiceType)) ++count;
    auto s = std::make_unique<TVelmSystemService>();
    s->GetFromStructure(r);
    Add(s.release());
  }
  const TVelmSystemServiceList* global = CentralLists().SystemServices;
  for (xrpc_uint32_t i = 0; i < n.upd_SystemServices.List.len; ++i) {
    const SystemService& r = n.upd_SystemServices.List.val[i];
    const DB_ID id = Id(r.ServiceID);
    TVelmSystemService* mine = GetServiceById(id);
    if (!mine || !newServices.GetServiceById(id)) continue;
    TVelmSystemService incoming;
    incoming.GetFromStructure(r);
    const TVelmSystemService* known = global ? global->GetServiceById(id) : nullptr;
    if (known && known->IsEqual(incoming)) continue;
    if (types.Has(mine->ServiceType) || types.Has(r.ServiceType)) ++count;
    mine->GetFromStructure(r);
  }
  return count;
}

bool CommitSystemServiceEdits(TVelmSystemServiceList& services, TConflictList& conflicts) {
  TCentralLists& g = CentralLists();
  if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
  conflicts.CheckListConflicts(services);
  if (conflicts.HasErrors()) return false;
  try {
    StartTransaction();
    services.Velm_SetSystemServiceList();
    CommitTransaction();
  } catch (const EVelmDllException&) {
    AbandonTransaction();
    try {
      if (g.SystemServices) g.SystemServices->Velm_GetSystemServiceList();
    } catch (const EVelmDllException&) {
    }
    throw;
  }
  if (g.SystemServices) {
    g.SystemServices->Velm_GetSystemServiceList();
    if (&services != g.SystemServices) services.Assign(*g.SystemServices);
  }
  return true;
}
