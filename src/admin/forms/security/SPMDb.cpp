/*
 * Gives the policy windows editable copies of the module's structures and tables. SPMDb() hands
 * out the wrappers and makes each on first request. A wrapper's OpenEditor clones the structure or
 * creates a table editor, and later calls return the same object, so edits by several callers
 * gather in one place until it is closed. Deletions listed in TDeletedRecords reach the table
 * editors when SaveDeletedRecords runs. SaveRecordCount has to run while the editor is open, or
 * VerifyRecordCount has no number to compare. The diagnostic lines are kept apart from all this,
 * under their own lock.
 */
#include "forms/security/SPMDb.h"

#include <QDebug>

#include <cstring>
#include <deque>
#include <mutex>

#include "forms/security/SPMFile.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

using namespace KDB_SPMDb;
using KDB_SPMDb::SPMDbModule;

namespace {

// Built on first use, so a line logged during the static initialisation of another unit still
// finds a constructed mutex.
std::mutex& spmdb_debug_lock() {
  static std::mutex m;
  return m;
}
std::deque<QString>& spmdb_debug_lines() {
  static std::deque<QString> d;
  return d;
}

// Indexed by int(TSPMTableId): the rows must stay in the order of the enum. A row left out at the
// end would compile and leave a null caption.
const TSPMTableRec kSPMDbTableRecs[kSPMTableCount] = {
    {"", -1},
    {"Statistics", ::inst_SPMDb_TStatistics_changes_},
    {"FwService", ::inst_SPMDb_TFwService_changes_},
    {"FwRule", ::inst_SPMDb_TFwRule_changes_},
    {"FwChain", ::inst_SPMDb_TFwChain_changes_},
    {"FwIfaceConfig", ::inst_SPMDb_TFwIfaceConfig_changes_},
    {"FwIface", ::inst_SPMDb_TFwIface_changes_},
    {"ITTable", ::inst_SPMDb_TITTable_changes_},
    {"ITUpdate", ::inst_SPMDb_TITUpdate_changes_},
    {"Node", ::inst_SPMDb_TNode_changes_},
    {"NodeInfo", ::inst_SPMDb_TNodeInfo_changes_},
    {"Service", ::inst_SPMDb_TService_changes_},
    {"Protocol", ::inst_SPMDb_TProtocol_changes_},
    {"Interface", ::inst_SPMDb_TIface_changes_},
    {"Network", ::inst_SPMDb_TNetwork_changes_},
    {"HostGroup", ::inst_SPMDb_THostGroup_changes_},
    {"Host", ::inst_SPMDb_THost_changes_},
    {"XBound", ::inst_SPMDb_TXBound_changes_},
    {"Intrusion", ::inst_SPMDb_TIntrusion_changes_},
};

const TSPMStructureRec kSPMDbStructureRecs[kSPMStructureCount] = {
    {"", -1},
    {"SPMDb Info", var_SPMDbInfoEx},
    {"SPM Config", var_SPMConfig},
    {"IDS Config", var_IDSConfig},
    {"FwServices File Info", var_FwServicesFileInfo},
    {"IPTables File Info", var_IPTablesFileInfo},
    {"SPMTree File Info", var_SPMTreeFileInfo},
    {"IDS File Info", var_IDSFileInfo},
    {"SPMStat File Info", var_SPMStatFileInfo},
};


}  // namespace

[[noreturn]] void SPMAssertFailed(const char* where) {
  throw ESPMAssertion(QStringLiteral("Assertion failure (%1)").arg(QLatin1String(where)));
}

// Printing comes before the lock is taken, because the mutex is not recursive: a Qt message
// handler that calls SPMDebugLines would otherwise deadlock. With 200 lines kept, the 201st pushes
// out the oldest.
void SPMDebugLine(const QString& line) {
  qDebug().noquote() << line;
  std::lock_guard<std::mutex> g(spmdb_debug_lock());
  auto& d = spmdb_debug_lines();
  d.push_back(line);
  while (d.size() > 200) d.pop_front();
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
QStringList SPMDebugLines() {
  std::lock_guard<std::mutex> g(spmdb_debug_lock());
  return QStringList(spmdb_debug_lines().begin(), spmdb_debug_lines().end());
}

void ClearSPMDebugLines() {
  std::lock_guard<std::mutex> g(spmdb_debug_lock());
  spmdb_debug_lines().clear();
}

const TSPMTableRec& SPMTableRecs(TSPMTableId id) { return kSPMDbTableRecs[int(id)]; }
const TSPMStructureRec& SPMStructureRecs(TSPMStructureId id) { return kSPMDbStructureRecs[int(id)]; }

// ---- structures -------------------------------------------------------------------------------

TSPMStructure::~TSPMStructure() = default;

TKDBObject* TSPMStructure::KDBStructure() const {
  const int var = SPMStructureVar(FSPMStructureId);
  SPMAssert(var >= 0, "UI\\AdminUI\\Forms\\SPMClasses: structure of no variable");
  return SPMDbModule().Holder(var)->Current();
}

// FModified is cleared only when a new clone is made; a call on an open editor keeps both the
// edits and the flag.
TKDBObject* TSPMStructure::OpenEditor() {
  if (!FEditor) {
    FModified = false;
    const int var = SPMStructureVar(FSPMStructureId);
    SPMAssert(var >= 0, "UI\\AdminUI\\Forms\\SPMClasses: structure of no variable");
    FEditor.reset(SPMDbModule().Holder(var)->Clone());
  }
  return FEditor.get();
}

// Edits still in the clone are lost, and pointers from OpenEditor become invalid.
void TSPMStructure::CloseEditor() {
  FEditor.reset();
  FModified = false;
}

// ---- tables -----------------------------------------------------------------------------------

TSPMTable::~TSPMTable() = default;

TKDBTable* TSPMTable::KDBTable() const {
  if (FSPMTableId == TSPMTableId::spmtiNil) return nullptr;
  return SPMDbModule().Table(FSPMTableId);
}

// Relies on the enum order: NodeInfo and all ids after it count, those before it, such as
// Statistics and Node, do not.
bool TSPMTable::IsSPMTreeNodeInfoTable() const { return int(FSPMTableId) >= int(TSPMTableId::spmtiNodeInfo); }

TKDBTableEditor* TSPMTable::OpenEditor() {
  if (!FEditor) {
    FModified = false;
    TKDBTable* t = KDBTable();
    SPMAssert(t != nullptr, "UI\\AdminUI\\Forms\\SPMTable: editor of no table");
    FEditor.reset(t->CreateTableEditor());
  }
  return FEditor.get();
}

// Does nothing while a QueryEditor holder remains, so one caller cannot take the editor away from
// another.
void TSPMTable::CloseEditor() {
  if (FEditorRefCount > 0) return;
  FEditor.reset();
  FModified = false;
}

TKDBTableEditor* TSPMTable::QueryEditor() {
  ++FEditorRefCount;
  return OpenEditor();
}

// An editor opened by plain OpenEditor is not counted. After OpenEditor and QueryEditor the count
// is 1, and a single ReleaseEditor brings it to 0 and closes the editor for both.
void TSPMTable::ReleaseEditor() {
  if (FEditorRefCount > 0) --FEditorRefCount;
  CloseEditor();
}

TKDBRecord* TSPMTable::FindByRecId(std::int32_t id) const {
  TKDBTable* t = KDBTable();
  return t ? t->FindRecord(id, 1) : nullptr;
}

TKDBRecord* TSPMTable::FindByRecId_(std::int32_t id) {
  TKDBTableEditor* e = OpenEditor();
  // The firewall services' editor is walked from its first record, without its index: the save
  // tells an index that lost a record from a record that is not there.
  if (FSPMTableId == TSPMTableId::spmtiFwService) {
    for (int i = 0; i < e->RecordCount(); ++i)
      if (auto* r = dynamic_cast<TFwServiceRecord*>(e->RecordRef(i).GetData()); r && CompareRecId(r->RecId(), id) == 0) return r;
    return nullptr;
  }
  TKDBRecord* r = e->FindRecord(id, 1);
  // The editor can still find a record that was deleted in it, with the delete status set; callers
  // get null for it.
  return r && r->Status() != xDeleteRecord ? r : nullptr;
}

std::int32_t TSPMTable::NewPrimaryRecId() { return SPMDb().NewPrimaryRecId(); }

void TSPMTable::DeleteRecord(std::int32_t id) {
  // Asks the module's table first, so an unknown id neither opens an editor nor marks the table
  // modified.
  if (!FindByRecId(id)) return;
  TKDBTableEditor* e = OpenEditor();
  TKDBRecord* r = e->FindRecord(id, 1);
  if (!r) return;
  e->DeleteRecord(r);
  FModified = true;
}

TKDBRecord* TSPMTable::CreateRecord() {
  // The assertion also protects the static_cast below, which is right only for the Statistics
  // table.
  SPMAssert(FSPMTableId == TSPMTableId::spmtiStatistics, "UI\\AdminUI\\Forms\\SPMTable: records are made by the nodes");
  TKDBTableEditor* e = OpenEditor();
  const std::int32_t id = NewPrimaryRecId();
  auto* r = static_cast<TStatisticsRecord*>(e->AddRecord());
  r->SetRecId(id);
  return r;
}

void TSPMTable::SaveRecordCount() {
  // Without an open editor the count becomes -1, which VerifyRecordCount takes as nothing to
  // check.
  FSavedRecordCount = FEditor ? FEditor->RecordCount() : -1;
  if (FSPMTableId == TSPMTableId::spmtiFwService)
    SPMDebugLine(QStringLiteral("TSPMTable.SaveRecordCount(%1) %2")
                     .arg(QLatin1String(SPMTableRecs(FSPMTableId).Caption))
                     .arg(FSavedRecordCount));
}

bool TSPMTable::VerifyRecordCount() {
  if (FSavedRecordCount == -1) return true;
  int real = 0;
  if (FEditor) {
    real = FEditor->RecordCount();
  } else {
    // Counts through a temporary editor, leaving FEditor closed. KDBTable() is not null here: the
    // nil table can open no editor, so its saved count stays -1 and the method has returned
    // already.
    std::unique_ptr<TKDBTableEditor> tmp(KDBTable()->CreateTableEditor());
    real = tmp->RecordCount();
  }
  if (real == FSavedRecordCount) return true;
  SPMDebugLine(QStringLiteral("TSPMTable(%1).VerifyRecordCount failed: Saved %2  <> Real %3")
                   .arg(QLatin1String(SPMTableRecs(FSPMTableId).Caption))
                   .arg(FSavedRecordCount)
                   .arg(real));
  return false;
}

// ---- deleted records --------------------------------------------------------------------------

void TDeletedRecords::AddToDeletedRecords(TSPMTableId table, std::int32_t id) {
  if (table == TSPMTableId::spmtiNil || RecIdIsNull(id)) return;
  for (const Entry& e : FItems)
    if (e.Table == table && e.RecId == id) return;
  FItems.push_back({table, id});
}

void TDeletedRecords::SaveDeletedRecords() {
  std::vector<Entry> items;
  // The list is emptied before the first deletion, so an entry added meanwhile waits for the next
  // save instead of disturbing this loop.
  items.swap(FItems);
  for (const Entry& e : items) SPMDb().Tables(e.Table).DeleteRecord(e.RecId);
}

// ---- the database object ----------------------------------------------------------------------

TSPMDb::TSPMDb() = default;
// Defined here, where SPMFile.h is included: destroying the unique_ptr<TSPMFile> slots needs the
// complete type, and SPMDb.h only declares it.
TSPMDb::~TSPMDb() = default;

TSPMFile& TSPMDb::Files(TSPMFileId id) {
  auto& slot = FFiles[std::size_t(id)];
  if (!slot) slot = std::make_unique<TSPMFile>(id);
  return *slot;
}

TSPMStructure& TSPMDb::Structures(TSPMStructureId id) {
  auto& slot = FStructures[std::size_t(id)];
  if (!slot) slot = std::make_unique<TSPMStructure>(id);
  return *slot;
}

// Slots are never reset, so the reference stays valid as long as the database object. The id is
// used as an index without a range check.
TSPMTable& TSPMDb::Tables(TSPMTableId id) {
  auto& slot = FTables[std::size_t(id)];
  if (!slot) slot = std::make_unique<TSPMTable>(id);
  return *slot;
}

void TSPMDb::SetDbDamaged(bool v) {
  if (v == FDbDamaged) return;
  // Stored before the callback runs, so a callback that reads DbDamaged sees the new value.
  FDbDamaged = v;
  if (FOnDbDamagedChanged) FOnDbDamagedChanged();
}

std::int32_t TSPMDb::NewPrimaryRecId() {
  // Starts at 0, the null record id, which is what the caller gets if the system call leaves it
  // untouched.
  std::int32_t id = 0;
  SWR_SPM_NewPrimaryRecId(&id);
  return id;
}

void TSPMDb::UpdateSPMDbStatus() {
  TSPMDbModuleEx& m = SPMDbModule();
  TSPMDbVarSet a, b;
  a.Include(var_SPMDbInfoEx);
  m.RefreshSet(a);
  b.Include(var_SPMConfig);
  m.RefreshSet(b);
  // Has to follow the refresh of var_SPMDbInfoEx, or the flag would come from the previous
  // reading.
  SetDbDamaged(m.SPMDbInfoEx()->DbDamaged);
}

TSPMDb& SPMDb() {
  static TSPMDb db;
  return db;
}

}  // namespace SPM
