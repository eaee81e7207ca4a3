#include "kdb/KDBIndices.h"

int KDB_DB_IDCmp(const DB_ID& a, const DB_ID& b) {
  if (a.dbID != b.dbID) return a.dbID < b.dbID ? -1 : 1;
  if (a.boxID != b.boxID) return a.boxID < b.boxID ? -1 : 1;
  return 0;
}

// A record id as the program writes it (DB_IDToStr): "-1" for the null id, else the 64-bit number
// with the database id in the high word.
QString KDB_DB_IDToStr(const DB_ID& id) {
  if (id.boxID == 0 && id.dbID == -1) return QStringLiteral("-1");
  return QString::number(qint64((quint64(quint32(id.dbID)) << 32) | quint64(id.boxID)));
}

EKDBIndexNoKey::EKDBIndexNoKey(const QString& keyString, const QString& indexName)
    : EKDBIndexError(QStringLiteral("Index \"%1\" does not contain key \"%2\".").arg(indexName, keyString)) {}

EKDBIndexNoObject::EKDBIndexNoObject(const QString& keyString, const QString& indexName)
    : EKDBIndexError(
          QStringLiteral("The object cannot be found in index \"%1\" under the key \"%2\".").arg(indexName, keyString)) {}

TKDBIndexSet::TKDBIndexSet(const QString& tableName, const std::vector<TKDBIndexType>& indexTypes) {
  for (TKDBIndexType t : indexTypes) FIndices.push_back(CreateIndex(tableName, t));
}

std::unique_ptr<TKDBIndex> TKDBIndexSet::CreateIndex(const QString& name, TKDBIndexType type) {
  switch (type) {
    case itDB_ID: return std::make_unique<TKDBDbIdIndex>(name);
    case itInteger: return std::make_unique<TKDBIntegerIndex>(name);
    case itString: return std::make_unique<TKDBStringIndex>(name);
  }
  KDBAssertFailed("Assertion failure");
}

TKDBIndex& TKDBIndexSet::Index(int i) const {
  KDBAssert(i >= 0 && i < Count(), "Index number out of range");
  return *FIndices[std::size_t(i)];
}

void TKDBIndexSet::Clear() {
  for (auto& i : FIndices) i->Clear();
}
