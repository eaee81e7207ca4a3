#include "VelmTypes.h"

#include "qtvcl/TextRules.h"

#include <algorithm>

bool IsEqual(const DB_ID& id1, const DB_ID& id2) { return id1.boxID == id2.boxID && id1.dbID == id2.dbID; }

bool IsNull(const DB_ID& id) { return id.boxID == 0 && id.dbID == -1; }

void SetNull(DB_ID& id) { id = NullDB_ID; }

int DB_IDCmp(const DB_ID& id1, const DB_ID& id2) {
  if (id1.dbID != id2.dbID) return id1.dbID < id2.dbID ? -1 : 1;
  if (id1.boxID != id2.boxID) return id1.boxID < id2.boxID ? -1 : 1;
  return 0;
}

qint64 DB_IDToInt64(const DB_ID& id) {
  return qint64((quint64(quint32(id.dbID)) << 32) | quint64(id.boxID));
}

DB_ID Int64ToDB_ID(qint64 value) {
  DB_ID id;
  id.boxID = quint32(quint64(value) & 0xFFFFFFFFu);
  id.dbID = qint32(quint32(quint64(value) >> 32));
  return id;
}

QString DB_IDToStr(const DB_ID& id) {
  if (IsNull(id)) return QStringLiteral("-1");
  return QString::number(DB_IDToInt64(id));
}

DB_ID StrToDB_ID(const QString& text) {
  qint64 v;
  if (!qtvcl::TextRules::TryStrToInt64(text, v)) v = -1;
  if (v == -1) return NullDB_ID;
  return Int64ToDB_ID(v);
}

TDB_IDList::~TDB_IDList() { Clear(); }

int TDB_IDList::AddDB_ID(const DB_ID& id) {
  FItems.push_back(new TDB_IDContainer(id));
  return Count() - 1;
}

TDB_IDList& TDB_IDList::Clone(TDB_IDList& target) const {
  if (&target == this) return target;
  target.Clear();
  for (const TDB_IDContainer* c : FItems) target.AddDB_ID(c->ID);
  return target;
}

DB_ID TDB_IDList::GetDB_IDItem(int index) const {
  if (index < 0 || index >= Count()) return NullDB_ID;
  return FItems[size_t(index)]->ID;
}

void TDB_IDList::SetDB_IDItem(int index, const DB_ID& id) {
  if (index < 0 || index >= Count()) throw EDB_IDListError("List Index is out of bounds");
  FItems[size_t(index)]->ID = id;
}

void TDB_IDList::Delete(int index) {
  if (index < 0 || index >= Count()) throw EDB_IDListError("List Index is out of bounds");
  delete FItems[size_t(index)];
  FItems.erase(FItems.begin() + index);
}

void TDB_IDList::Clear() {
  for (TDB_IDContainer* c : FItems) delete c;
  FItems.clear();
}

void TDB_IDList::SortList() {
  std::sort(FItems.begin(), FItems.end(),
            [](const TDB_IDContainer* a, const TDB_IDContainer* b) { return DB_IDCmp(a->ID, b->ID) < 0; });
}

int TDB_IDList::IndexOf(const DB_ID& id) const {
  for (int i = 0; i < Count(); ++i)
    if (IsEqual(FItems[size_t(i)]->ID, id)) return i;
  return -1;
}
