// Indexes, tables and table editors of the configuration mirror, on a small table of records
// filed by an integer id (primary), a text name and a record id.
#include "kdb/KDBTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// ---- indexes ----

std::vector<std::intptr_t> walk(const TKDBIndex& index) {
  // Data come out in the order Iterate visits them, turned back into numbers so that a whole walk
  // can be compared with a literal list.
  std::vector<std::intptr_t> out;
  index.Iterate([&](void* d) { out.push_back(reinterpret_cast<std::intptr_t>(d)); });
  return out;
}
// The result points at no object, so it serves only where data are stored and compared by address,
// never dereferenced.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// The walk visits key 9 (datum 3), then key 5 (1, then 4, as filed), then key 1 (datum 2), which
// gives 3, 1, 4, 2. An absent key is no error for the lookups: the count is zero and the default
// datum null.
TEST(KDBIndex, KeysGreatestFirstDataInFilingOrder) {
  TKDBIntegerIndex ix("T");
  ix.AddData(5, P(1));
  ix.AddData(1, P(2));
  ix.AddData(9, P(3));
  ix.AddData(5, P(4));
  EXPECT_EQ(walk(ix), (std::vector<std::intptr_t>{3, 1, 4, 2}));
  EXPECT_EQ(ix.GetCount(5), 2);
  EXPECT_EQ(ix.GetDefaultData(5), P(1));
  EXPECT_EQ(ix.GetCount(7), 0);
  EXPECT_EQ(ix.GetDefaultData(7), nullptr);
}

TEST(KDBIndex, DeleteErrorsNameTheIndexAndKeyAndChangeNothing) {
  TKDBIntegerIndex ix("routes");
  ix.AddData(5, P(1));
  try {
    // The key exists but holds other data, which is a different error from a missing key. The
    // failed call leaves the count at 1.
    ix.DeleteData(5, P(2));
    FAIL();
  } catch (const EKDBIndexNoObject& e) {
    EXPECT_EQ(e.Message(), "The object cannot be found in index \"routes\" under the key \"5\".");
  }
  EXPECT_EQ(ix.GetCount(5), 1);
  ix.DeleteData(5, P(1));
  EXPECT_EQ(ix.GetCount(5), 0);
  try {
    // Removing the last datum took the key with it, so the same call now reports a missing key
    // instead of a missing object.
    ix.DeleteData(5, P(1));
    FAIL();
  } catch (const EKDBIndexNoKey& e) {
    EXPECT_EQ(e.Message(), "Index \"routes\" does not contain key \"5\".");
  }
}

// A record id in the errors is the program's 64-bit number of the id (database id high, box id low).
TEST(KDBIndex, RecordIdKeysInErrorsAreTheirNumbers) {
  TKDBDbIdIndex ix("T");
  try {
    ix.DeleteData(DB_ID{1, 2}, P(1));
    FAIL();
  } catch (const EKDBIndexNoKey& e) {
    // The first member is the box and the second the database id, so {1, 2} becomes 2 * 4294967296
    // + 1 = 8589934593.
    EXPECT_EQ(e.Message(), "Index \"T\" does not contain key \"8589934593\".");
  }
}

TEST(KDBIndex, MoveWithEqualKeysDoesNothingEvenForUnfiledData) {
  TKDBStringIndex ix("T");
  // P(1) is filed nowhere yet. Equal keys end the move before any lookup, so nothing is thrown and
  // no key "a" comes into being.
  EXPECT_NO_THROW(ix.MoveData("a", "a", P(1)));
  EXPECT_EQ(ix.KeyCount(), 0);
  ix.AddData("a", P(1));
  ix.MoveData("a", "b", P(1));
  EXPECT_EQ(ix.GetCount("a"), 0);
  EXPECT_EQ(ix.GetCount("b"), 1);
  // The datum now lies under "b", so "a" is gone as a key and a real move from it fails.
  EXPECT_THROW(ix.MoveData("a", "c", P(1)), EKDBIndexNoKey);
}

TEST(KDBIndex, RecordIdsAreDistinctByBoxAndOrderedByIdThenBox) {
  TKDBDbIdIndex ix("T");
  ix.AddData(DB_ID{1, 7}, P(1));
  ix.AddData(DB_ID{2, 7}, P(2));
  ix.AddData(DB_ID{9, 3}, P(3));
  EXPECT_EQ(ix.KeyCount(), 3);
  // The greater id goes first, and among equal ids the greater box: {2, 7}, {1, 7}, {9, 3}, hence
  // data 2, 1, 3.
  EXPECT_EQ(walk(ix), (std::vector<std::intptr_t>{2, 1, 3}));
  ix.MoveData(DB_ID{1, 7}, DB_ID{1, 7}, P(99));
  EXPECT_EQ(ix.GetCount(DB_ID{1, 7}), 1);
}

TEST(KDBIndexSet, WrongKeyKindIsRefusedBeforeTheIndexIsTouched) {
  TKDBIndexSet set("T", {itInteger, itString, itDB_ID});
  EXPECT_EQ(set.Index(2).Name(), "T");
  set.AddData(0, 3, P(1));
  set.AddData(1, QString("x"), P(1));
  // The key's type has to match the kind declared at that position. The count of 1 checked below
  // shows that the refused call filed nothing.
  EXPECT_THROW(set.AddData(0, QString("x"), P(1)), std::bad_cast);
  EXPECT_THROW(set.AddData(1, DB_ID{0, 1}, P(1)), std::bad_cast);
  EXPECT_EQ(set.GetCount(0, 3), 1);
  EXPECT_EQ(set.GetDefaultData(1, QString("x")), P(1));
  set.Clear();
  EXPECT_EQ(set.GetCount(0, 3), 0);
}

// ---- a concrete table ----

class TRouteRec : public TKDBRecord {
  VELM_KDB_OBJECT(TRouteRec)
  using TKDBRecord::TKDBRecord;
  std::int32_t id = 0;
  QString name;
  DB_ID rid{0, -1};
  // Positions 0, 1 and 2 must agree with the integer, string and record id kinds listed in
  // kRouteDef; a key of another kind ends in std::bad_cast.
  void AddToIndices() override {
    Table().IndexSet().AddData(0, id, this);
    Table().IndexSet().AddData(1, name, this);
    Table().IndexSet().AddData(2, rid, this);
  }
  // Entries are looked up by the present field values, so this has to run while the fields still
  // hold the keys the record was filed under.
  void RemoveFromIndices() override {
    Table().IndexSet().DeleteData(0, id, this);
    Table().IndexSet().DeleteData(1, name, this);
    Table().IndexSet().DeleteData(2, rid, this);
  }
  void Assign(const TKDBObject& other) override {
    // The reference cast throws for a record of another class before any field has changed. Equals
    // uses the pointer form instead, so there another class simply compares unequal.
    auto& o = dynamic_cast<const TRouteRec&>(other);
    id = o.id;
    name = o.name;
    rid = o.rid;
    TKDBRecord::Assign(other);
  }
  bool Equals(const TKDBObject& other) const override {
    auto* o = dynamic_cast<const TRouteRec*>(&other);
    return o && o->id == id && o->name == name && o->rid == rid;
  }
  // A change of keys, announced so the editor files the record again.
  void Rename(std::int32_t newId, const QString& newName) {
    // This has to precede the assignments, because the old index entries can be found only through
    // the old keys. AfterUpdate in turn needs both new keys in place.
    BeforeUpdate();
    id = newId;
    name = newName;
    AfterUpdate();
  }
};

// Declared ahead of its definition because the two depend on each other: the editor's constructor
// passes kRouteDef on, while the definition names the editor class.
extern const TKDBTableDef kRouteDef;

class TRouteEditor : public TKDBTableEditor {
  VELM_KDB_OBJECT(TRouteEditor)
  explicit TRouteEditor(TKDBObject* parent) : TKDBTableEditor(parent, kRouteDef) {}
};

const TKDBTableDef kRouteDef{"routes", &KDBObjectClass<TRouteRec>(), &KDBObjectClass<TRouteEditor>(),
                             {itInteger, itString, itDB_ID}};

class TRouteTable : public TKDBTable {
public:
  TRouteTable() : TKDBTable(nullptr, kRouteDef) {}
  TRouteRec* Add(std::int32_t id, const QString& name) {
    // A parentless record on the stack serves as a template for the values; the record returned is
    // the one CreateRecord makes, not this one.
    TRouteRec src(nullptr);
    src.id = id;
    src.name = name;
    // The record id follows from the integer id, so the record with id 2 can also be found as
    // DB_ID{1, 2}.
    src.rid = DB_ID{1, id};
    return static_cast<TRouteRec*>(CreateRecord(&src));
  }
};

// The cast is unchecked and holds only for tables whose definition names TRouteRec as the record
// class. Null stays null.
TRouteRec* R(TKDBRecord* r) { return static_cast<TRouteRec*>(r); }

TEST(KDBTable, ReadOnlyTableFindsRefusesUpdatesAndHandsOutTemporaryKeys) {
  TRouteTable t;
  t.Add(1, "a");
  t.Add(2, "b");
  EXPECT_EQ(t.RecordCount(), 2);
  // The second argument is the index position, and the key's type has to suit it: an integer for
  // 0, text for 1, a record id for 2.
  EXPECT_EQ(R(t.FindRecord(2, 0))->name, "b");
  EXPECT_EQ(R(t.FindRecord(QString("a"), 1))->id, 1);
  EXPECT_EQ(R(t.FindRecord(DB_ID{1, 2}, 2))->id, 2);
  EXPECT_EQ(t.FindRecord(3, 0), nullptr);
  try {
    R(t.FindRecord(1, 0))->Rename(5, "z");
    FAIL();
  } catch (const EKDBAssertion& e) {
    EXPECT_STREQ(e.what(), "Attempt to update a read-only record");
  }
  EXPECT_EQ(t.GenTemponeryInt(), 1);
  EXPECT_EQ(t.GenTemponeryInt(), 2);
  // The declarators are evaluated left to right, so a takes the first temporary id and b the next.
  // These ids count from 0 in box 0, while the integers above start at 1.
  DB_ID a = t.GenTemponaryDB_ID(), b = t.GenTemponaryDB_ID();
  // The inner parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_TRUE((a == DB_ID{0, 0}));
  EXPECT_TRUE((b == DB_ID{0, 1}));
}

TEST(KDBTableEditor, EditCopiesOnceAndLeavesTheOwnerAlone) {
  TRouteTable t;
  t.Add(1, "a");
  t.Add(2, "b");
  t.Add(3, "c");
  TKDBTableEditor* e = t.CreateTableEditor();
  EXPECT_EQ(e->RecordCount(), 3);
  EXPECT_FALSE(e->Modified());
  TKDBRecord* orig = t.FindRecord(2, 0);
  EXPECT_FALSE(orig->EqualsToOrigin());
  TRouteRec* copy = R(e->EditRecord(orig));
  ASSERT_NE(copy, orig);
  EXPECT_EQ(copy->OrigRecord(), orig);
  EXPECT_EQ(copy->Status(), xUpdateRecord);
  EXPECT_FALSE(copy->EqualsToOrigin());  // false from creation on; nothing sets it
  // Editing a copy returns that same copy rather than a copy of it, so the number of edits stays
  // at 1.
  EXPECT_EQ(R(e->EditRecord(copy)), copy);
  EXPECT_EQ(e->EditRecords(), 1);
  EXPECT_TRUE(e->Modified());
  copy->Rename(20, "bb");
  EXPECT_TRUE(e->AbsoluteModified());
  // The rename reached the copy alone: the owner still finds the record under 2, while the editor
  // finds the copy under both new keys.
  EXPECT_EQ(R(t.FindRecord(2, 0))->name, "b");
  EXPECT_EQ(e->FindRecord(20, 0), copy);
  EXPECT_EQ(e->FindRecord(QString("bb"), 1), copy);
  // The reference entry now shows the copy; write access through it changes nothing more.
  bool seen = false;
  for (int i = 0; i < e->RecordCount(); ++i)
    if (e->RecordRef(i).GetData() == copy) {
      seen = true;
      EXPECT_EQ(e->RecordRef(i).GetWData(), copy);
    }
  EXPECT_TRUE(seen);
  // Deleted by hand while the table is still alive, so that the table's editor count can be seen
  // to fall to zero.
  delete e;
  EXPECT_EQ(t.EditorCount(), 0);
}

// A table whose editors keep reference entries of a class of their own.
class TTaggedPointer : public TKDBRecordPointer {
public:
  using TKDBRecordPointer::TKDBRecordPointer;
  // Counts calls of the factory in kTaggedRouteDef, not constructions in general. It is shared by
  // the whole program, so a test has to reset it before counting.
  static inline int made = 0;
};

extern const TKDBTableDef kTaggedRouteDef;

class TTaggedRouteEditor : public TKDBTableEditor {
  VELM_KDB_OBJECT(TTaggedRouteEditor)
  explicit TTaggedRouteEditor(TKDBObject* parent) : TKDBTableEditor(parent, kTaggedRouteDef) {}
};

const TKDBTableDef kTaggedRouteDef{"tagged routes", &KDBObjectClass<TRouteRec>(), &KDBObjectClass<TTaggedRouteEditor>(),
                                   {itInteger, itString, itDB_ID},
                                   [](TKDBTableEditor* e, TKDBRecord* r) -> TKDBRecordPointer* {
                                     ++TTaggedPointer::made;
                                     return new TTaggedPointer(e, r);
                                   }};

TEST(KDBTableEditor, ReferenceEntriesAreOfTheTablesReferenceClass) {
  TKDBTable tagged(nullptr, kTaggedRouteDef);
  for (std::int32_t id : {1, 2}) {
    TRouteRec src(nullptr);
    src.id = id;
    src.name = QString::number(id);
    src.rid = DB_ID{1, id};
    tagged.CreateRecord(&src);
  }
  TTaggedPointer::made = 0;
  // Declared after the table and therefore destroyed before it, so the editor never outlives its
  // owner.
  std::unique_ptr<TKDBTableEditor> e(tagged.CreateTableEditor());
  ASSERT_EQ(e->RecordCount(), 2);
  EXPECT_EQ(TTaggedPointer::made, 2);
  for (int i = 0; i < e->RecordCount(); ++i) EXPECT_NE(dynamic_cast<TTaggedPointer*>(&e->RecordRef(i)), nullptr) << i;
  TKDBRecord* added = e->AddRecord();
  EXPECT_EQ(TTaggedPointer::made, 3);
  ASSERT_EQ(e->RecordCount(), 3);
  EXPECT_EQ(e->RecordRef(2).GetData(), added);
  EXPECT_NE(dynamic_cast<TTaggedPointer*>(&e->RecordRef(2)), nullptr);
  e->LoadFromRefTable();
  // Reloading makes a fresh entry for each of the owner's two records: 3 + 2 = 5.
  EXPECT_EQ(TTaggedPointer::made, 5);

  // A table that names no class gives its editors plain reference entries.
  TRouteTable plain;
  plain.Add(1, "a");
  std::unique_ptr<TKDBTableEditor> pe(plain.CreateTableEditor());
  ASSERT_EQ(pe->RecordCount(), 1);
  EXPECT_EQ(dynamic_cast<TTaggedPointer*>(&pe->RecordRef(0)), nullptr);
  EXPECT_EQ(TTaggedPointer::made, 5);
}

TEST(KDBTableEditor, DeleteMarksOwnersDropsNewOnesAndHidesThem) {
  TRouteTable t;
  t.Add(1, "a");
  t.Add(2, "b");
  std::unique_ptr<TKDBTableEditor> e(t.CreateTableEditor());
  TKDBRecord* added = e->AddRecord();
  EXPECT_EQ(added->Status(), xInsertRecord);
  EXPECT_EQ(e->EditRecords(), 1);
  EXPECT_EQ(e->RecordCount(), 3);
  // A record that exists only in the editor vanishes without leaving a marker, so edits go from 1
  // to 0 and records from 3 to 2.
  e->DeleteRecord(added);
  EXPECT_EQ(e->EditRecords(), 0);
  EXPECT_EQ(e->RecordCount(), 2);
  // An owner's record is only marked: the editor counts one edit and hides the record, while the
  // owner still finds it.
  e->DeleteRecord(t.FindRecord(1, 0));
  EXPECT_EQ(e->EditRecords(), 1);
  EXPECT_EQ(e->RecordCount(), 1);
  EXPECT_EQ(e->FindRecord(1, 0), nullptr);
  EXPECT_NE(t.FindRecord(1, 0), nullptr);
  TKDBRecord* c = e->EditRecord(t.FindRecord(2, 0));
  // The edited copy itself becomes the deletion marker, so the two deletions make 2 pending
  // changes, not 3.
  e->DeleteRecord(c);
  EXPECT_EQ(c->Status(), xDeleteRecord);
  EXPECT_EQ(e->EditRecords(), 2);
  EXPECT_EQ(e->PendingChanges().size(), 2u);
  try {
    e->DeleteRecord(nullptr);
    FAIL();
  } catch (const EKDBAssertion& x) {
    EXPECT_STREQ(x.what(), "Attempt to delete null pointer.");
  }
  try {
    e->EditRecord(c);  // its reference entry is gone
    FAIL();
  } catch (const EKDBAssertion& x) {
    EXPECT_STREQ(x.what(), "The record reference hasn't been found.");
  }
}

TEST(KDBTableEditor, ClearingTheOwnerEmptiesOpenEditorsFirst) {
  TRouteTable t;
  t.Add(1, "a");
  std::unique_ptr<TKDBTableEditor> e(t.CreateTableEditor());
  // Leaves a pending change behind, so that the later check of Modified shows that clearing the
  // owner drops edits as well.
  e->EditRecord(t.FindRecord(1, 0));
  t.Clear();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(e->RecordCount(), 0);
  EXPECT_FALSE(e->Modified());
  t.Add(4, "d");
  t.ReloadEditors();
  EXPECT_EQ(e->RecordCount(), 1);
}

// Every index of the editor and of the owner against one rebuilt from the records themselves.
void ExpectIndicesConsistent(TKDBTable& table, const std::vector<TRouteRec*>& records) {
  TKDBIndexSet rebuilt("routes", {itInteger, itString, itDB_ID});
  for (TRouteRec* r : records) {
    rebuilt.AddData(0, r->id, r);
    rebuilt.AddData(1, r->name, r);
    rebuilt.AddData(2, r->rid, r);
  }
  // A multiset keeps repeats, so an object filed twice in one index does not pass for one filed
  // once.
  auto multiset_of = [](const TKDBIndex& ix) {
    std::multiset<void*> s;
    ix.Iterate([&](void* d) { s.insert(d); });
    return s;
  };
  auto& a0 = dynamic_cast<TKDBIntegerIndex&>(table.IndexSet().Index(0));
  auto& b0 = dynamic_cast<TKDBIntegerIndex&>(rebuilt.Index(0));
  auto& a1 = dynamic_cast<TKDBStringIndex&>(table.IndexSet().Index(1));
  auto& b1 = dynamic_cast<TKDBStringIndex&>(rebuilt.Index(1));
  auto& a2 = dynamic_cast<TKDBDbIdIndex&>(table.IndexSet().Index(2));
  auto& b2 = dynamic_cast<TKDBDbIdIndex&>(rebuilt.Index(2));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(multiset_of(table.IndexSet().Index(i)), multiset_of(rebuilt.Index(i))) << "index " << i;
  // Takes its list by value and sorts the copy. The order under a key depends on the history of
  // edits, which the rebuilt index does not share.
  auto sorted = [](auto v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // With equal key counts, walking the rebuilt keys is enough: a stale key left in the table's
  // index would make the counts differ.
  ASSERT_EQ(a0.KeyCount(), b0.KeyCount());
  for (auto& [k, l] : b0.Container()) EXPECT_EQ(sorted(*a0.GetItem(k)), sorted(l)) << k;
  ASSERT_EQ(a1.KeyCount(), b1.KeyCount());
  for (auto& [k, l] : b1.Container()) EXPECT_EQ(sorted(*a1.GetItem(k)), sorted(l)) << k.toStdString();
  ASSERT_EQ(a2.KeyCount(), b2.KeyCount());
  for (auto& [k, l] : b2.Container()) EXPECT_EQ(sorted(*a2.GetItem(k)), sorted(l));
}

TEST(KDBTableEditor, IndicesStayConsistentThroughEditSequences) {
  // Each step: 'e' edit+rename id, 'd' delete, 'a' add, 'r' rename again.
  const std::vector<std::string> sequences = {
      "e1", "d1", "a", "e1r1", "e1d1", "ad", "e1e2r1", "d1d2a", "ae1r2", "e2e2e2", "aaad", "e1r1r1d1",
  };
  for (const std::string& seq : sequences) {
    SCOPED_TRACE(seq);
    TRouteTable t;
    for (int i = 1; i <= 4; ++i) t.Add(i, QString("n%1").arg(i));
    std::unique_ptr<TKDBTableEditor> e(t.CreateTableEditor());
    std::vector<TRouteRec*> own;  // the editor's own records (copies, markers, new)
    TRouteRec* last = nullptr;
    int next = 100;
    for (std::size_t i = 0; i < seq.size(); ++i) {
      char op = seq[i];
      // A digit after the letter is consumed here, so "e1r1" yields (e, 1) and (r, 1); without one
      // the argument is 0. For 'r' the number is read but has no effect, as it renames the last
      // record touched.
      int arg = i + 1 < seq.size() && std::isdigit(static_cast<unsigned char>(seq[i + 1])) ? seq[++i] - '0' : 0;
      // A number names an entry of the editor's list (1 = first), not a key: keys move.
      if (op == 'e') {
        if (arg < 1 || arg > e->RecordCount()) continue;
        // Write access creates the copy the first time and returns the same one later, hence the
        // search before it is added to own.
        auto* c = R(e->RecordRef(arg - 1).GetWData());
        if (std::find(own.begin(), own.end(), c) == own.end()) own.push_back(c);
        // Both keys change at each step, so "e1r1" takes the first record from 1, "n1" to 11,
        // "n1x" and then to 21, "n1xy".
        c->Rename(c->id + 10, c->name + "x");
        last = c;
      } else if (op == 'r' && last && last->Status() != xDeleteRecord) {
        last->Rename(last->id + 10, last->name + "y");
      } else if (op == 'd') {
        // A bare 'd' deletes the last record touched, as in "ad", which drops the record just
        // added.
        TKDBRecord* r = arg ? (arg <= e->RecordCount() ? e->RecordRef(arg - 1).GetData() : nullptr)
                            : (last && last->Status() != xDeleteRecord ? last : nullptr);
        if (!r) continue;
        // Read before the deletion, since the editor does not keep a deleted new record. Such a
        // record must also leave own, or the check that everything in own is still filed would
        // fail; a deleted copy stays there as a marker.
        bool isNew = r->Status() == xInsertRecord;
        TRouteRec* rr = R(r);
        if (isNew) own.erase(std::find(own.begin(), own.end(), rr));
        e->DeleteRecord(r);
        if (last == r) last = nullptr;
      } else if (op == 'a') {
        auto* n = R(e->AddRecord());
        // New ids start at 100, clear of the owner's ids 1 to 4, which grow by 10 per rename and
        // at most three times in these sequences.
        n->Rename(next, QString("new%1").arg(next));
        ++next;
        own.push_back(n);
        last = n;
      }
    }
    // Deletion markers of owner records are the editor's too: collect everything it files.
    std::vector<TRouteRec*> filed;
    e->Iterate([&](TKDBRecord* r) { filed.push_back(R(r)); });
    for (TRouteRec* o : own) EXPECT_NE(std::find(filed.begin(), filed.end(), o), filed.end());
    ExpectIndicesConsistent(*e, filed);
    std::vector<TRouteRec*> owners;
    t.Iterate([&](TKDBRecord* r) { owners.push_back(R(r)); });
    // Whatever the editor went through, the owner keeps its four records, and its own indexes must
    // still match them.
    EXPECT_EQ(owners.size(), 4u);
    ExpectIndicesConsistent(t, owners);
  }
}

}  // namespace
