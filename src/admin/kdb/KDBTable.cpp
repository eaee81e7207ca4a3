#include "kdb/KDBTable.h"

#include <algorithm>

// ---- TKDBRecord --------------------------------------------------------------------------------

TKDBRecord::TKDBRecord(TKDBObject* parent) : TKDBObject(parent) {}

TKDBTable& TKDBRecord::Table() const {
  auto* t = dynamic_cast<TKDBTable*>(KDBParent());
  KDBAssert(t != nullptr, "A record's parent must be a table");
  return *t;
}

void TKDBRecord::BeforeUpdate() { Table().BeforeUpdate(this); }
void TKDBRecord::AfterUpdate() { Table().AfterUpdate(this); }

void TKDBRecord::Assign(const TKDBObject& source) {
  auto* s = dynamic_cast<const TKDBRecord*>(&source);
  KDBAssert(s != nullptr);
  FOrigRecord = const_cast<TKDBRecord*>(s);
  Fctrl_.operation = s->Fctrl_.operation;
}

// ---- TKDBTable ---------------------------------------------------------------------------------

TKDBTable::TKDBTable(TKDBObject* parent, const TKDBTableDef& def)
    : TKDBObject(parent), FDef(def), FName(QString::fromUtf8(def.Name)),
      FIndexSet(std::make_unique<TKDBIndexSet>(FName, def.IndexTypes)) {
  KDBAssert(!def.IndexTypes.empty(), "A table needs a primary index");
}

TKDBTable::~TKDBTable() {
  while (!FTableEditors.empty()) delete FTableEditors.back();  // each unlinks itself
  FreeOwnRecords();
}

void TKDBTable::FreeOwnRecords() {
  FIndexSet->Clear();
  for (TKDBRecord* r : FOwned) delete r;
  FOwned.clear();
  FRecordCount = 0;
}

TKDBRecord* TKDBTable::CreateRecord(const TKDBRecord* source) {
  TKDBRecord* r = KDBCast<TKDBRecord>(KDBCreateObject(*FDef.RecordClass, this));
  try {
    if (source) r->Assign(*source);
    PutRecord(r);
  } catch (...) {
    FOwned.erase(r);
    delete r;
    throw;
  }
  return r;
}

void TKDBTable::PutRecord(TKDBRecord* record) {
  FOwned.insert(record);
  record->AddToIndices();
  ++FRecordCount;
}

void TKDBTable::DelRecord(TKDBRecord* record) {
  record->RemoveFromIndices();
  --FRecordCount;
  FOwned.erase(record);
  delete record;
}

// Open editors refer to this table's records: they are emptied first, so nothing points at a
// freed record.
void TKDBTable::Clear() {
  for (TKDBTableEditor* e : FTableEditors) e->Clear();
  FreeOwnRecords();
}

TKDBRecord* TKDBTable::FindRecord(std::int32_t key, int index) {
  return static_cast<TKDBRecord*>(FIndexSet->GetDefaultData(index, key));
}
TKDBRecord* TKDBTable::FindRecord(const DB_ID& key, int index) {
  return static_cast<TKDBRecord*>(FIndexSet->GetDefaultData(index, key));
}
TKDBRecord* TKDBTable::FindRecord(const QString& key, int index) {
  return static_cast<TKDBRecord*>(FIndexSet->GetDefaultData(index, key));
}

void TKDBTable::Iterate(const std::function<void(TKDBRecord*)>& action) const {
  FIndexSet->IteratePrimaryIndx([&](void* d) { action(static_cast<TKDBRecord*>(d)); });
}

void TKDBTable::BeforeUpdate(TKDBRecord*) { KDBAssertFailed("Attempt to update a read-only record"); }
void TKDBTable::AfterUpdate(TKDBRecord*) {}

DB_ID TKDBTable::GenTemponaryDB_ID() {
  ++tmp_db_id.dbID;
  return tmp_db_id;
}

std::int32_t TKDBTable::GenTemponeryInt() { return ++tmp_int; }

TKDBTableEditor* TKDBTable::CreateTableEditor() {
  KDBAssert(FDef.TableEditorClass != nullptr, "The table has no editor class");
  TKDBTableEditor* e = KDBCast<TKDBTableEditor>(KDBCreateObject(*FDef.TableEditorClass, this));
  try {
    e->LoadFromRefTable();
  } catch (...) {
    delete e;
    throw;
  }
  return e;
}

void TKDBTable::ReloadEditors() {
  for (TKDBTableEditor* e : FTableEditors) e->LoadFromRefTable();
}

void TKDBTable::DeleteTableEditor(TKDBTableEditor* editor) {
  auto it = std::find(FTableEditors.begin(), FTableEditors.end(), editor);
  KDBAssert(it != FTableEditors.end(), "The editor is not open on this table");
  FTableEditors.erase(it);
}

// ---- TKDBRecordPointer -----------------------------------------------------------------------

TKDBRecord* TKDBRecordPointer::GetWData() {
  FRecord = FTableEditor->InternalEdit(FRecord);
  return FRecord;
}

// ---- TKDBTableEditor ---------------------------------------------------------------------------

static TKDBTable* owner_of(TKDBObject* parent) {
  auto* t = dynamic_cast<TKDBTable*>(parent);
  KDBAssert(t != nullptr, "A table editor's parent must be a table");
  return t;
}

TKDBTableEditor::TKDBTableEditor(TKDBObject* parent, const TKDBTableDef& def)
    : TKDBTable(parent, def), FOwner(owner_of(parent)), FRecordRefClass(def.RecordRefClass) {
  if (!FRecordRefClass)
    FRecordRefClass = [](TKDBTableEditor* editor, TKDBRecord* record) { return new TKDBRecordPointer(editor, record); };
  FOwner->FTableEditors.push_back(this);
}

TKDBTableEditor::~TKDBTableEditor() {
  Clear();
  FOwner->DeleteTableEditor(this);
}

void TKDBTableEditor::LoadFromRefTable() {
  Clear();
  FRecordList.reserve(std::size_t(FOwner->GetRecordCount()));
  FOwner->Iterate([this](TKDBRecord* r) { FRecordList.emplace_back(FRecordRefClass(this, r)); });
}

void TKDBTableEditor::Clear() {
  FRecordList.clear();
  FreeOwnRecords();
  FEditRecords = 0;
}

template <class Key>
TKDBRecord* TKDBTableEditor::Find(const Key& key, int index) {
  TKDBIndexSet& set = IndexSet();
  if (set.GetCount(index, key) > 0) {
    auto* r = static_cast<TKDBRecord*>(set.GetDefaultData(index, key));
    return r && r->Status() == xDeleteRecord ? nullptr : r;
  }
  return FOwner->FindRecord(key, index);
}

TKDBRecord* TKDBTableEditor::FindRecord(std::int32_t key, int index) { return Find(key, index); }
TKDBRecord* TKDBTableEditor::FindRecord(const DB_ID& key, int index) { return Find(key, index); }
TKDBRecord* TKDBTableEditor::FindRecord(const QString& key, int index) { return Find(key, index); }

TKDBRecord* TKDBTableEditor::AddRecord() {
  TKDBRecord* r = CreateRecord(nullptr);
  r->SetStatus(xInsertRecord);
  ++FEditRecords;
  FRecordList.emplace_back(FRecordRefClass(this, r));
  return r;
}

std::size_t TKDBTableEditor::RefIndex(const TKDBRecord* record) const {
  for (std::size_t i = 0; i < FRecordList.size(); ++i)
    if (FRecordList[i]->FRecord == record) return i;
  KDBAssertFailed("The record reference hasn't been found.");
}

TKDBRecord* TKDBTableEditor::InternalEdit(TKDBRecord* record) {
  if (record->Status() != xNoOp) return record;
  TKDBRecord* copy = CreateRecord(record);
  copy->SetStatus(xUpdateRecord);
  ++FEditRecords;
  return copy;
}

TKDBRecord* TKDBTableEditor::EditRecord(TKDBRecord* record) {
  if (!record) return nullptr;
  std::size_t ref = RefIndex(record);
  TKDBRecord* r = InternalEdit(record);
  FRecordList[ref]->FRecord = r;
  return r;
}

void TKDBTableEditor::DeleteRecord(TKDBRecord* record) {
  KDBAssert(record != nullptr, "Attempt to delete null pointer.");
  std::size_t ref = RefIndex(record);
  switch (record->Status()) {
    case xNoOp: {
      TKDBRecord* marker = CreateRecord(record);
      marker->SetStatus(xDeleteRecord);
      ++FEditRecords;
      break;
    }
    case xInsertRecord:
      FRecordList.erase(FRecordList.begin() + std::ptrdiff_t(ref));
      DelRecord(record);
      --FEditRecords;
      return;
    default:
      record->SetStatus(xDeleteRecord);
      break;
  }
  FRecordList.erase(FRecordList.begin() + std::ptrdiff_t(ref));
}

std::vector<TKDBRecord*> TKDBTableEditor::PendingChanges() const {
  std::vector<TKDBRecord*> out;
  Iterate([&](TKDBRecord* r) {
    if (r->Modified()) out.push_back(r);
  });
  return out;
}

void TKDBTableEditor::BeforeUpdate(TKDBRecord* record) { record->RemoveFromIndices(); }

void TKDBTableEditor::AfterUpdate(TKDBRecord* record) {
  record->AddToIndices();
  FAbsoluteModified = true;
}
