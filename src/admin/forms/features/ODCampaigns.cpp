#include "core/ServerRecords.h"

#include "ODCampaigns.h"

#include <QRegularExpression>

#include <algorithm>

#include "KDBMirror_Occ.h"
#include "common/Singleton.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/ServiceConflicts.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"

using namespace KDB_Occ;

KDB_Occ::TOccModule& OccModule() { return TSingleton::Instance<KDB_Occ::TOccModule>(); }

namespace odcampaigns {
int Key(int callList, int field = 0) { return callList * 256 + field; }
bool IsCampaign(const TVelmSystemService* s) {
  return s->InternalObjectState() != iosDeleted && (int(s->ServiceType) == kStOutbCampaign || int(s->ServiceType) == kStOutbSICampaign);
}
}  // namespace odcampaigns

TODCampaignsEditor::TODCampaignsEditor() : FServices(std::make_unique<TVelmSystemServiceList>()) {}
TODCampaignsEditor::~TODCampaignsEditor() = default;

void TODCampaignsEditor::LoadData(bool reloadServices) {
  TVelmSystemServiceList* global = CentralLists().SystemServices;
  if (!global) throw EVelmError(QStringLiteral("The system service list is not available"));
  if (reloadServices || global->Count() == 0) global->Velm_GetSystemServiceList();
  if (global->Count() == 0) throw EVelmError(QStringLiteral("The system service list is empty"));
  FConflicts.Clear();
  FServices->Assign(*global);
  FCampaigns.reset(OccModule().Clone_Campaigns());
  FCallLists.reset(OccModule().Clone_CallLists());
  FillUsedCallListIds();
  if (TVelmUserList* users = CentralLists().VelmUsers; users && users->Count() == 0) users->Velm_GetUserList();
  FManagers.LoadFromVelm();
  FModified = false;
}

std::vector<TVelmSystemService*> TODCampaignsEditor::CampaignServices() const {
  std::vector<TVelmSystemService*> out;
  for (int i = 0; i < FServices->Count(); ++i)
    if (odcampaigns::IsCampaign(FServices->SystemServices(i))) out.push_back(FServices->SystemServices(i));
  return out;
}

TCampaign* TODCampaignsEditor::CampaignOf(const TVelmSystemService* service) const {
  if (!service || !FCampaigns) return nullptr;
  for (int i = 0; i < FCampaigns->campaigns->Count(); ++i)
    if (DB_IDEquals(FCampaigns->campaigns->GetItem(i)->sys_service_id, service->PlanID)) return FCampaigns->campaigns->GetItem(i);
  return nullptr;
}

TCallList* TODCampaignsEditor::CallListOf(const TCampaign* campaign) const {
  if (!campaign || !FCallLists) return nullptr;
  for (int i = 0; i < FCallLists->lists->Count(); ++i)
    if (DB_IDEquals(FCallLists->lists->GetItem(i)->id, campaign->calllist_id)) return FCallLists->lists->GetItem(i);
  return nullptr;
}

bool TODCampaignsEditor::CanAddCampaign() const { return int(CampaignServices().size()) < kMaxCampaigns; }

// ---- numbering ---------------------------------------------------------------------------------

void TODCampaignsEditor::FillUsedCallListIds() {
  FUsedCallListIds.clear();
  for (int i = 0; FCallLists && i < FCallLists->lists->Count(); ++i) {
    const TCallList* l = FCallLists->lists->GetItem(i);
    const int n = CallListNumberOf(l->id);
    FUsedCallListIds.push_back(odcampaigns::Key(n));
    for (int k = 0; l->cf && k < l->cf->Count(); ++k) FUsedCallListIds.push_back(odcampaigns::Key(n, l->cf->GetItem(k)->id));
  }
  std::sort(FUsedCallListIds.begin(), FUsedCallListIds.end());
}

int TODCampaignsEditor::GetNextCallListId() {
  int prev = 0;
  for (std::size_t i = 0; i < FUsedCallListIds.size(); ++i) {
    const int n = FUsedCallListIds[i] / 256;
    if (n > prev + 1) {
      FUsedCallListIds.insert(FUsedCallListIds.begin() + std::ptrdiff_t(i), odcampaigns::Key(n - 1));
      return n - 1;
    }
    prev = n;
  }
  FUsedCallListIds.push_back(odcampaigns::Key(prev + 1));
  return prev + 1;
}

int TODCampaignsEditor::GetNextCustomFieldId(int callList) {
  int prev = 0;
  for (std::size_t i = 0; i < FUsedCallListIds.size(); ++i) {
    const int n = FUsedCallListIds[i] / 256, c = FUsedCallListIds[i] % 256;
    if (n < callList) continue;
    int result = -1;
    if (n == callList) {
      if (c - prev >= 2) result = c - 1;
      else prev = c;
    } else {
      result = prev + 1;
    }
    if (result >= 0) {
      FUsedCallListIds.insert(FUsedCallListIds.begin() + std::ptrdiff_t(i), odcampaigns::Key(callList, result));
      return result;
    }
  }
  FUsedCallListIds.push_back(odcampaigns::Key(callList, prev + 1));
  return prev + 1;
}

void TODCampaignsEditor::ReleaseKey(int key) {
  const auto it = std::find(FUsedCallListIds.begin(), FUsedCallListIds.end(), key);
  if (it != FUsedCallListIds.end()) FUsedCallListIds.erase(it);
}

bool TODCampaignsEditor::IsCallListNew(int callList) const {
  const TCallListVector* stored = OccModule().CallLists();
  for (int i = 0; stored && i < stored->lists->Count(); ++i)
    if (CallListNumberOf(stored->lists->GetItem(i)->id) == callList) return false;
  return true;
}

bool TODCampaignsEditor::IsCustomFieldNew(int callList, int id) const {
  const TCallListVector* stored = OccModule().CallLists();
  for (int i = 0; stored && i < stored->lists->Count(); ++i) {
    const TCallList* l = stored->lists->GetItem(i);
    if (CallListNumberOf(l->id) != callList) continue;
    for (int k = 0; l->cf && k < l->cf->Count(); ++k)
      if (l->cf->GetItem(k)->id == id) return false;
    return true;
  }
  return true;
}

// ---- campaigns --------------------------------------------------------------------------------

TVelmSystemService* TODCampaignsEditor::NewCampaignService() {
  auto* s = new TVelmSystemService;
  s->PlanID = FServices->GetUniqFakeId();
  s->Extension = QStringLiteral("***");
  s->Visibility = gvLocal;
  s->ServiceType = SystemServiceType(kStOutbCampaign);
  s->Enabled = true;
  s->SetInternalObjectState(iosNew);
  FServices->Add(s);
  return s;
}

TCallList* TODCampaignsEditor::NewCallList() {
  auto* l = new TCallList(FCallLists.get());
  l->id = GenCallListId(GetNextCallListId());
  FCallLists->lists->Add(l);
  return l;
}

TCampaign* TODCampaignsEditor::NewCampaign(const DB_ID& serviceId) {
  auto* c = new TCampaign(FCampaigns.get());
  c->sys_service_id = serviceId;
  c->autoDestroyAfterMins = -1;
  c->maxSimultCalls = 4;
  c->callProcessing->onAnswered->scriptLocation = 51;
  c->callProcessing->onAnswered->language = 1000;
  c->callProcessing->onNotAnswered->maxRedialCount = 2;
  c->autoRemoveOlderThan->olderThanMins = 10080;
  c->autoRemoveOnCount->whenCountReached = 1000;
  c->autoRemoveOnCount->removeDownToCount = 500;
  c->silentTime->beginMinsFromMidnight = 1200;
  c->silentTime->endMinsFromMidnight = 600;
  c->enqueuedThresholdMins = 10;
  const auto rule = [c](ECallResult r, int mins, ECallResultAltAction alt) {
    auto* x = new TOnCallResult(c->callProcessing->onNotAnswered);
    x->callResult = r;
    x->action = ECallResultAction::cresa_redial;
    x->redialAfterMins = mins;
    x->altAction = alt;
    c->callProcessing->onNotAnswered->onCallResult->Add(x);
  };
  rule(ECallResult::callres_noanswer, 60, ECallResultAltAction::cresalt_immediately);
  rule(ECallResult::callres_busy, 15, ECallResultAltAction::cresalt_afterprevnumber);
  c->calllist_id = NewCallList()->id;
  FCampaigns->campaigns->Add(c);
  return c;
}

TVelmSystemService* TODCampaignsEditor::AddCampaign() {
  if (!CanAddCampaign()) return nullptr;
  TVelmSystemService* s = NewCampaignService();
  NewCampaign(s->PlanID);
  FModified = true;
  return s;
}

TVelmSystemService* TODCampaignsEditor::CopyCampaign(TVelmSystemService* source) {
  TCampaign* from = CampaignOf(source);
  TCallList* fromList = CallListOf(from);
  if (!source || !from || !fromList || !CanAddCampaign()) return nullptr;
  TVelmSystemService* s = NewCampaignService();
  s->PlanName = (source->PlanName + QStringLiteral("-Copy")).left(31);
  s->ServiceType = source->ServiceType;
  s->CallerId = source->CallerId;
  TCampaign* c = TCampaign::CreateCopy(*from, FCampaigns.get());
  c->sys_service_id = s->PlanID;
  TCallList* l = TCallList::CreateCopy(*fromList, FCallLists.get());
  const int number = GetNextCallListId();
  l->id = GenCallListId(number);
  for (int k = 0; l->cf && k < l->cf->Count(); ++k) FUsedCallListIds.push_back(odcampaigns::Key(number, l->cf->GetItem(k)->id));
  std::sort(FUsedCallListIds.begin(), FUsedCallListIds.end());
  c->calllist_id = l->id;
  FCallLists->lists->Add(l);
  FCampaigns->campaigns->Add(c);
  for (int i = 0; i < FManagers.Count(); ++i) {
    const TManagerAction a = FManagers.Items(i);
    if (DB_IDEquals(a.CampaignId, source->PlanID) && a.ActionType != matRemove) FManagers.Add(s->PlanID, a.UserId);
  }
  FModified = true;
  return s;
}

void TODCampaignsEditor::DeleteCampaign(TVelmSystemService* service) {
  if (!service) return;
  TCampaign* c = CampaignOf(service);
  if (TCallList* l = CallListOf(c)) {
    const int n = CallListNumberOf(l->id);
    // A new call list leaves no trace: its number and its fields' ids can be given again.
    if (IsCallListNew(n))
      FUsedCallListIds.erase(std::remove_if(FUsedCallListIds.begin(), FUsedCallListIds.end(), [n](int k) { return k / 256 == n; }),
                             FUsedCallListIds.end());
    for (int i = 0; i < FCallLists->lists->Count(); ++i)
      if (FCallLists->lists->GetItem(i) == l) {
        FCallLists->lists->Delete(i);
        break;
      }
  }
  FManagers.RemoveByCampaign(service->PlanID);
  for (int i = 0; c && i < FCampaigns->campaigns->Count(); ++i)
    if (FCampaigns->campaigns->GetItem(i) == c) {
      FCampaigns->campaigns->Delete(i);
      break;
    }
  FServices->MarkObjectDeletedOrDeleteIfNew(service->PlanID);
  FModified = true;
}

// ---- validation -----------------------------------------------------------------------------

bool TODCampaignsEditor::URLHoldsPassword(const QString& url) {
  const int scheme = url.indexOf(QLatin1String("://"));
  const QString rest = scheme < 0 ? url : url.mid(scheme + 3);
  const int at = rest.lastIndexOf(QLatin1Char('@'), rest.indexOf(QLatin1Char('/')) < 0 ? -1 : rest.indexOf(QLatin1Char('/')));
  return at > 0 && rest.left(at).contains(QLatin1Char(':'));  // "user:password@host"
}

void TODCampaignsEditor::AddConflict(TVelmSystemService* s, int subType, const QString& detail) {
  FConflicts.AddIfNotInTheList(s, TConflictDetails(octError, subType, detail), false);
}

bool TODCampaignsEditor::Validate(const QStringList& scripts) {
  FConflicts.Clear();
  FConflicts.CheckListConflicts(*FServices);
  static const QRegularExpression nameChars(QStringLiteral("^[!'()*\\-.0-9A-Z_a-z~]*$"));
  int singles = 0;
  for (int i = 0; i < FServices->Count(); ++i) {
    TVelmSystemService* s = FServices->SystemServices(i);
    if (!odcampaigns::IsCampaign(s)) continue;
    if (int(s->ServiceType) == kStOutbSICampaign) ++singles;
    if (singles > kMaxSICampaigns) AddConflict(s, velmssctMaxSICampaignNumFmt);
    if (!nameChars.match(s->PlanName).hasMatch()) AddConflict(s, velmssctInvalidName);
    TCampaign* c = CampaignOf(s);
    if (!c) continue;
    const QString script = c->callProcessing->onAnswered->scriptName;
    if (c->autoRemoveOnCount->enabled && c->autoRemoveOnCount->removeDownToCount >= c->autoRemoveOnCount->whenCountReached)
      AddConflict(s, velmssctAutoRemoveInvalidCount);
    else if (!script.isEmpty() && !scripts.contains(script, Qt::CaseInsensitive))
      AddConflict(s, velmssctScriptNoLongerExists, script);
    else if (script.isEmpty())
      AddConflict(s, velmssctScriptNotSpecified);
    if (c->silentTime->enabled && c->silentTime->beginMinsFromMidnight == c->silentTime->endMinsFromMidnight)
      AddConflict(s, velmssctEqualSilenceTime);
    if (const TCallList* l = CallListOf(c)) {
      bool emptyReported = false;
      for (int k = 0; l->cf && k < l->cf->Count(); ++k) {
        const TCustomField* f = l->cf->GetItem(k);
        if (f->name.trimmed().isEmpty() && !emptyReported) {
          AddConflict(s, velmssctEmptyCustomFieldName);
          emptyReported = true;
        }
        for (int j = k + 1; j < l->cf->Count(); ++j)
          if (l->cf->GetItem(j)->name == f->name) AddConflict(s, velmssctDuplicatedCustomFieldName, f->name);
        if (!f->def_value.isEmpty() && !CheckCustomFieldDataType(f->def_value, f->_type))
          AddConflict(s, velmssctInvalidCustomFieldFormat, f->name);
      }
    }
    if (c->autoExportProcFinish->enabled && c->autoExportProcFinish->exportPath.isEmpty())
      AddConflict(s, velmssctEmptyFieldFmt, QStringLiteral("Auto export URL to output directory"));
    // The URLs are stored in the configuration as they stand: a password has no place in them.
    if (URLHoldsPassword(c->autoExportProcFinish->exportPath))
      AddConflict(s, velmssctURLWithPasswordFmt, QStringLiteral("Auto export URL to output directory"));
    const TAutoImport* ai = c->autoImport;
    if (URLHoldsPassword(ai->url)) AddConflict(s, velmssctURLWithPasswordFmt, QStringLiteral("Auto import URL to input directory"));
    if (ai->enabled) {
      if (ai->url.isEmpty()) AddConflict(s, velmssctEmptyFieldFmt, QStringLiteral("Auto import URL to input directory"));
      if (ai->filePattern.isEmpty()) AddConflict(s, velmssctEmptyFieldFmt, QStringLiteral("Auto import File pattern"));
      if (ai->receipt && ai->receiptFile.isEmpty()) AddConflict(s, velmssctEmptyFieldFmt, QStringLiteral("Auto import receipt file"));
      if (ai->actionAfterUpload == EAutoImportAfterUploadAction::aiaua_rename &&
          ai->filePattern.endsWith(QLatin1String(sODRenameAfterUploadExtensions[1]), Qt::CaseInsensitive))
        AddConflict(s, velmssctDupAutoImportFilePatternExtFmt, QStringLiteral("*") + QLatin1String(sODRenameAfterUploadExtensions[1]));
    }
    const QString id = c->numericID.trimmed();
    if (!id.isEmpty()) {
      const int n = id.toInt();
      if (n == 0) AddConflict(s, velmssctZeroInstanceId);
      for (int j = 0; j < FServices->Count(); ++j) {
        TVelmSystemService* o = FServices->SystemServices(j);
        if (o == s || o->InternalObjectState() == iosDeleted) continue;
        const TCampaign* oc = CampaignOf(o);
        if (oc && !oc->numericID.trimmed().isEmpty() && oc->numericID.trimmed().toInt() == n) AddConflict(s, velmssctDupInstanceId);
      }
    }
  }
  return !FConflicts.HasErrors();
}

QStringList TODCampaignsEditor::ProblemsOf(const TVelmSystemService* service) const {
  QStringList out;
  for (const TProblem& p : ProblemEntriesOf(service)) out << p.Text;
  return out;
}

std::vector<TODCampaignsEditor::TProblem> TODCampaignsEditor::ProblemEntriesOf(const TVelmSystemService* service) const {
  std::vector<TProblem> out;
  for (int i = 0; i < FConflicts.Count(); ++i) {
    const TConflictContainer& c = FConflicts.ConflictContainers(i);
    if (c.ConflictObject != service) continue;
    const int sub = c.ConflictDetails.SubType();
    const QString detail = c.ConflictDetails.Details();
    QString text = sub == 0 ? detail : service->GetConflictSubTypeName(sub);
    if (text.contains(QLatin1String("%s"))) text.replace(QLatin1String("%s"), detail);
    else if (text.contains(QLatin1String("%d"))) text.replace(QLatin1String("%d"), QString::number(kMaxSICampaigns));
    out.push_back({text, c.ConflictDetails.ConfType()});
  }
  return out;
}

// ---- storing -----------------------------------------------------------------------------------

bool TODCampaignsEditor::Apply() {
  try {
    // The services, the manager assignments and the campaign data go in one transaction, so a
    // refusal leaves none of them stored.
    TransactionDescription t = StartTransaction();
    try {
      bool servicesChanged = FServices->Changed();
      for (int i = 0; i < FServices->Count(); ++i)
        servicesChanged = servicesChanged || FServices->SystemServices(i)->InternalObjectState() != iosInitial;
      if (servicesChanged) {
        TDBIDPairList pairs;
        pairs.LoadOldIds(*FServices);
        FServices->Velm_SetSystemServiceList();
        // The global list is read again, so the window's reload (and every other window) sees
        // the services as stored.
        TVelmSystemServiceList* global = CentralLists().SystemServices;
        if (!global) throw EVelmError(QStringLiteral("The system service list is not available"));
        global->Velm_GetSystemServiceList();
        pairs.LoadNewIds(*global);
        for (int i = 0; i < FServices->Count(); ++i) {
          TVelmSystemService* s = FServices->SystemServices(i);
          const DB_ID oldId = s->PlanID;
          const DB_ID newId = pairs.GetNewId(oldId);
          if (!DB_IDEquals(newId, FAKE_ID) && !DB_IDEquals(newId, DB_ID{0, 0})) {
            FManagers.ReplaceCampaignId(oldId, newId);
            s->PlanID = newId;
          }
          s->SetInternalObjectState(iosInitial);
        }
        for (int i = FCampaigns->campaigns->Count() - 1; i >= 0; --i) {
          TCampaign* c = FCampaigns->campaigns->GetItem(i);
          const DB_ID newId = pairs.GetNewId(c->sys_service_id);
          if (DB_IDEquals(newId, FAKE_ID))
            FCampaigns->campaigns->Delete(i);
          else
            c->sys_service_id = newId;
        }
        for (int i = 0; i < FManagers.Count(); ++i)
          if (FManagers.Items(i).ActionType != matNone && FManagers.Items(i).CampaignId.boxID == FakeBoxID)
            throw EVelmError(QStringLiteral("Unable to resolve new SysService Id for Manager assignment"));
      }
      FManagers.SubmitToVelm();
      OccModule().QueueForUpdate(t, {FCampaigns.get(), FCallLists.get()});
    } catch (const EVelmDllException&) {
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
    FManagers.ResetActionType();
    OccModule().RefreshAll();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    LoadData(true);
    return false;
  }
  FModified = false;
  return true;
}
