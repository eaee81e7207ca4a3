#include "common/VelmStatedObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// An element with an extension; equal extensions conflict (subtype 1), an empty one is a
// self warning (subtype 2).
class TExtObject : public TVelmStatedObject {
public:
  TExtObject(DB_ID id, QString ext, TInternalObjectState s = iosInitial) : Id(id), Ext(std::move(ext)) {
    SetInternalObjectState(s);
  }
  DB_ID GetObjectId() const override { return Id; }
  bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& d) override {
    if (static_cast<TExtObject*>(other)->Ext != Ext || Ext.isEmpty()) return false;
    d = TConflictDetails(WarnOnly ? octWarning : octError, 1, QStringLiteral("Extension %1").arg(Ext));
    return true;
  }
  bool HasSelfConflict(TConflictDetails& d, const QVariant&) override {
    if (!Ext.isEmpty()) return false;
    d = TConflictDetails(octWarning, 2, QStringLiteral("No extension"));
    return false;  // warning reported through the type only
  }
  DB_ID Id;
  QString Ext;
  bool WarnOnly = false;
};
}  // namespace

TEST(FakeIds, SequencePerListAndFakeTest) {
  TFakeIdGeneratorList a, b;
  const DB_ID first = a.GetUniqFakeId();
  EXPECT_EQ(first.boxID, 4294967295u);
  EXPECT_EQ(first.dbID, -124);
  EXPECT_EQ(a.GetUniqFakeId().dbID, -125);
  EXPECT_EQ(b.GetUniqFakeId().dbID, -124);
  EXPECT_TRUE(IsFakeDB_ID(first));
  EXPECT_FALSE(IsFakeDB_ID(NullDB_ID));
  EXPECT_FALSE(IsFakeDB_ID({4294967295u, 0}));
  EXPECT_FALSE(IsFakeDB_ID({1, -5}));
  TExtObject o(first, "1");
  EXPECT_TRUE(o.IdIsFake());
}

TEST(StatedList, DeleteMarksCountsAndCommit) {
  TFakeIdGeneratorList list;
  list.Add(new TExtObject({1, 1}, "10"));
  list.Add(new TExtObject(list.GetUniqFakeId(), "11", iosNew));
  EXPECT_EQ(list.ChangeCount(), 1);
  EXPECT_EQ(list.UnCommitedCount(), 2);
  EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew({4294967295u, -124}));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew({1, 1}));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.UnCommitedCount(), 0);
  EXPECT_EQ(list.ChangeCount(), 1);
  EXPECT_FALSE(list.HasUndeletedObjects());
  EXPECT_FALSE(list.MarkObjectDeletedOrDeleteIfNew({9, 9}));
  list[0]->SetStateModifiedIfNotNew();  // editing a deleted element makes it modified
  EXPECT_EQ(list[0]->InternalObjectState(), iosModified);
}

TEST(StatedList, ApplyAndClearObjectMarks) {
  TFakeIdGeneratorList list;
  list.Add(new TExtObject({1, 1}, "a", iosNew));
  list.Add(new TExtObject({1, 2}, "b", iosDeleted));
  list.Add(new TExtObject({1, 3}, "c", iosDeleted));
  list.Add(new TExtObject({1, 4}, "d", iosModified));
  EXPECT_TRUE(list.ApplyAndClearObjectMarks());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->ObjectId().dbID, 1);
  EXPECT_EQ(list[1]->ObjectId().dbID, 4);
  EXPECT_EQ(list[0]->InternalObjectState(), iosInitial);
  EXPECT_EQ(list[1]->InternalObjectState(), iosInitial);
  EXPECT_FALSE(list.ApplyAndClearObjectMarks());
  EXPECT_FALSE(list.Changed());
}

TEST(StatedList, ChangedAndWatchListOperations) {
  TFakeIdGeneratorList list;
  list.Add(new TExtObject({1, 1}, "a"));
  EXPECT_FALSE(list.Changed());
  list.SetWatchListOperations(true);
  EXPECT_TRUE(list.Changed());  // the earlier addition is remembered
  list.ClearListOpFlag();
  EXPECT_FALSE(list.Changed());
  delete list.Extract(0);
  EXPECT_TRUE(list.Changed());
  EXPECT_EQ(list.GetUnusedDbID(), 0);
  list.Add(new TExtObject({1, 41}, "x"));
  EXPECT_EQ(list.GetUnusedDbID(), 42);
}

TEST(StatedList, ExternalChangeDeletes) {
  TFakeIdGeneratorList list;
  list.Add(new TExtObject({1, 1}, "a", iosModified));
  list.Add(new TExtObject({1, 2}, "b"));
  const DB_ID ids[] = {{1, 1}, {7, 7}};
  TExternalChangeResult res;
  EXPECT_TRUE(list.ExternalChangeDeletes(ids, 2, res));
  EXPECT_EQ(res.Deleted, 1);
  EXPECT_EQ(list.Count(), 1);
  const DB_ID missing[] = {{8, 8}};
  EXPECT_FALSE(list.ExternalChangeDeletes(missing, 1, res));
  list.ProcessExternalChanges(nullptr, res);
  EXPECT_EQ(res.Deleted, 0);
  EXPECT_TRUE(res.Modified);
}

TEST(ConflictList, AddIfNotInTheListSeverityTable) {
  TExtObject o({1, 1}, "x");
  struct Step {
    TObjectConflictType type;
    int sub;
    bool force;
    TObjectConflictType expectType;
    int expectSub;
  } steps[] = {
      {octError, 1, false, octError, 1},      // new entry
      {octWarning, 2, false, octError, 1},    // a warning never displaces an error
      {octWarning, 2, true, octError, 1},
      {octError, 3, false, octError, 1},      // equal type without force: kept
      {octError, 4, true, octError, 4},       // equal type, forced: replaced
  };
  TConflictList cl;
  for (const auto& s : steps) {
    cl.AddIfNotInTheList(&o, TConflictDetails(s.type, s.sub, {}), s.force);
    ASSERT_EQ(cl.Count(), 1);
    EXPECT_EQ(cl[0].ConflictDetails.ConfType(), s.expectType);
    EXPECT_EQ(cl[0].ConflictDetails.SubType(), s.expectSub);
  }
  TConflictList w;
  w.AddIfNotInTheList(&o, TConflictDetails(octWarning, 1, {}), false);
  w.AddIfNotInTheList(&o, TConflictDetails(octError, 2, {}), false);  // an error replaces a warning
  EXPECT_EQ(w[0].ConflictDetails.ConfType(), octError);
}

TEST(ConflictList, SummaryTable) {
  TExtObject a({1, 1}, "a"), b({1, 2}, "b"), c({1, 3}, "c");
  TConflictList cl;
  EXPECT_EQ(cl.MajorConflictType(), mjctNone);
  EXPECT_FALSE(GetHasConflictsOfType(nullptr, octError));
  cl.AddIfNotInTheList(&a, TConflictDetails(octNone, -1, {}), false);
  EXPECT_EQ(cl.MajorConflictType(), mjctWarning);
  cl.AddIfNotInTheList(&b, TConflictDetails(octError, 5, {}), false);
  EXPECT_EQ(cl.MajorConflictType(), mjctError);
  cl.AddIfNotInTheList(&c, TConflictDetails(octWarning, 5, {}), false);
  EXPECT_EQ(cl.DifferentConflictTypesCount(), 2);  // 5 once, -1 once
  TExtObject d({1, 4}, "d");
  cl.AddIfNotInTheList(&d, TConflictDetails(octWarning, -1, {}), false);
  EXPECT_EQ(cl.DifferentConflictTypesCount(), 3);  // -1 counts each time
  EXPECT_EQ(a.GetConflictSubTypeName(-1), QStringLiteral("No errors"));
  EXPECT_EQ(a.GetConflictSubTypeName(3), QStringLiteral("Unknown error"));
}

TEST(ConflictList, CheckListConflictsFindsPairsBothWaysAndSelfWarnings) {
  TFakeIdGeneratorList list;
  auto* a = new TExtObject({1, 1}, "100");
  auto* b = new TExtObject({1, 2}, "100");
  auto* c = new TExtObject({1, 3}, "");
  auto* d = new TExtObject({1, 4}, "100", iosDeleted);
  list.Add(a);
  list.Add(b);
  list.Add(c);
  list.Add(d);
  TConflictList cl;
  EXPECT_TRUE(cl.CheckListConflicts(list));
  EXPECT_EQ(cl.Count(), 3);  // a, b (error) and c (self warning); d is deleted
  EXPECT_EQ(a->ConflictList.Count(), 1);
  EXPECT_EQ(a->ConflictList[0].ConflictObject, b);
  EXPECT_EQ(b->ConflictList[0].ConflictObject, a);
  EXPECT_EQ(a->StateNumber(), 0);
  EXPECT_EQ(c->StateNumber(), 1);
  EXPECT_EQ(d->StateNumber(), 2);
  EXPECT_EQ(cl.MajorConflictType(), mjctError);

  // Editing b alone: its conflicts go; a keeps no error and drops out; c keeps its warning.
  EXPECT_TRUE(cl.ClearObjectConflicts(b));
  EXPECT_EQ(a->ConflictList.Count(), 0);
  EXPECT_EQ(cl.Count(), 1);
  EXPECT_EQ(cl[0].ConflictObject, c);
  EXPECT_FALSE(cl.ClearObjectConflicts(b));
}

TEST(ConflictList, ClearObjectConflictsDowngradesErrorsWithoutRemainingError) {
  TExtObject x({1, 1}, "1"), y({1, 2}, "1"), z({1, 3}, "1");
  const TConflictDetails err(octError, 1, {}), warn(octWarning, 2, {});
  TConflictList cl;
  cl.AddIfNotInTheList(&x, err, false);
  cl.AddIfNotInTheList(&y, err, false);
  cl.AddIfNotInTheList(&z, warn, false);
  x.ConflictList.AddIfNotInTheList(&y, err, false);
  y.ConflictList.AddIfNotInTheList(&x, err, false);
  y.ConflictList.AddIfNotInTheList(&z, warn, false);
  z.ConflictList.AddIfNotInTheList(&y, warn, false);
  EXPECT_TRUE(cl.ClearObjectConflicts(&x));
  ASSERT_EQ(cl.Count(), 2);
  EXPECT_EQ(cl[0].ConflictObject, &y);
  EXPECT_EQ(cl[0].ConflictDetails.ConfType(), octWarning);  // y has no error left
  EXPECT_EQ(cl[1].ConflictObject, &z);
  EXPECT_EQ(y.ConflictList.Count(), 1);
  EXPECT_EQ(y.ConflictList[0].ConflictObject, &z);
}

// The list finds entries by record id through an index. Objects renumbered after they were listed
// (new objects' fake ids become real ones at Apply) are still found, by their new id; their old
// id finds nothing; deletions and replacements keep every position right.
TEST(ConflictList, EntriesFoundByIdAfterRenumberingDeletesAndReplacements) {
  std::vector<std::unique_ptr<TExtObject>> objects;
  for (int i = 0; i < 40; ++i) objects.push_back(std::make_unique<TExtObject>(DB_ID{FakeBoxID, -124 - i}, "x"));
  TConflictList cl;
  for (auto& o : objects) cl.AddIfNotInTheList(o.get(), TConflictDetails(octWarning, 1, {}), false);
  // A walk over the list by current ids, as the list must answer.
  auto walk = [&cl](const DB_ID& id) {
    for (int i = 0; i < cl.Count(); ++i)
      if (IsEqual(cl[i].ConflictObject->ObjectId(), id)) return i;
    return -1;
  };
  struct Step {
    const char* what;
    int object;
    TObjectConflictType type;
    bool force;
  } steps[] = {
      {"renumbered, then listed again", 3, octWarning, false},
      {"renumbered, upgraded to an error", 5, octError, false},
      {"renumbered, forced replacement", 7, octWarning, true},
      {"not renumbered, forced", 20, octWarning, true},
  };
  // Apply gives the first ten objects real ids.
  for (int i = 0; i < 10; ++i) objects[size_t(i)]->Id = DB_ID{0, 500 + i};
  for (const Step& s : steps) {
    TExtObject* o = objects[size_t(s.object)].get();
    const int count = cl.Count();
    const int at = cl.AddIfNotInTheList(o, TConflictDetails(s.type, 9, {}), s.force);
    EXPECT_EQ(cl.Count(), count) << s.what;  // never a second entry for the object
    EXPECT_EQ(cl[at].ConflictObject, o) << s.what;
    EXPECT_EQ(at, walk(o->ObjectId())) << s.what;
  }
  EXPECT_EQ(cl[cl.Count() - 1].ConflictObject, objects[20].get());  // a replacement moves to the end
  // The old ids name nothing; every object is found where a walk finds it.
  TExtObject stale(DB_ID{FakeBoxID, -124}, "x");
  EXPECT_EQ(cl.IndexOf(&stale), -1);
  cl.Delete(0);
  cl.Delete(11);
  // Clearing an object's conflicts drops the entries whose objects have none left.
  for (auto& o : objects) o->ConflictList.AddIfNotInTheList(o.get(), TConflictDetails(octWarning, 1, {}), false);
  const int listed = cl.Count();
  EXPECT_TRUE(cl.ClearObjectConflicts(objects[30].get()));
  EXPECT_EQ(cl.Count(), listed - 1);
  EXPECT_EQ(cl.IndexOf(objects[30].get()), -1);
  for (auto& o : objects) EXPECT_EQ(cl.IndexOf(o.get()), walk(o->ObjectId())) << o->ObjectId().dbID;
  // An id taken over by a renumbered object that is looked up later still counts once.
  objects[12]->Id = DB_ID{0, 900};
  EXPECT_EQ(cl.IndexOf(objects[12].get()), walk(DB_ID{0, 900}));
  const int before = cl.Count();
  cl.AddIfNotInTheList(objects[12].get(), TConflictDetails(octWarning, 1, {}), false);
  EXPECT_EQ(cl.Count(), before);
  cl.Clear();
  EXPECT_EQ(cl.IndexOf(objects[0].get()), -1);
  cl.AddIfNotInTheList(objects[0].get(), TConflictDetails(octError, 1, {}), false);
  EXPECT_EQ(cl.IndexOf(objects[0].get()), 0);
}

// A list grows one object at a time from a walked list to an indexed one, through renumbering,
// replacements and deletions: after every step each object is found where a walk by current ids
// finds it, and no id is listed twice.
TEST(ConflictList, GrowingListFindsEntriesAsAWalkDoes) {
  std::vector<std::unique_ptr<TExtObject>> objects;
  for (int i = 0; i < 24; ++i) objects.push_back(std::make_unique<TExtObject>(DB_ID{FakeBoxID, -10 - i}, "x"));
  TConflictList cl;
  auto walk = [&cl](const DB_ID& id) {
    for (int i = 0; i < cl.Count(); ++i)
      if (IsEqual(cl[i].ConflictObject->ObjectId(), id)) return i;
    return -1;
  };
  for (int step = 0; step < 20; ++step) {
    SCOPED_TRACE(step);
    cl.AddIfNotInTheList(objects[size_t(step)].get(), TConflictDetails(octWarning, 1, {}), false);
    if (step % 3 == 2) {
      // An object listed earlier gets a real id, then is listed again as an error.
      TExtObject* o = objects[size_t(step / 2)].get();
      const bool listed = walk(o->ObjectId()) >= 0;  // unless a deletion took it
      o->Id = DB_ID{0, 100 + step};
      const int count = cl.Count();
      const int at = cl.AddIfNotInTheList(o, TConflictDetails(octError, 2, {}), false);
      EXPECT_EQ(cl.Count(), listed ? count : count + 1);
      EXPECT_EQ(cl[at].ConflictObject, o);
      EXPECT_EQ(cl[at].ConflictDetails.ConfType(), octError);
    }
    if (step % 5 == 4) cl.Delete(1);
    for (auto& o : objects) EXPECT_EQ(cl.IndexOf(o.get()), walk(o->ObjectId())) << o->ObjectId().dbID;
    for (int i = 0; i < cl.Count(); ++i) EXPECT_EQ(walk(cl[i].ConflictObject->ObjectId()), i);
  }
  cl.Clear();
  cl.AddIfNotInTheList(objects[0].get(), TConflictDetails(octWarning, 1, {}), false);
  EXPECT_EQ(cl.IndexOf(objects[0].get()), 0);
  EXPECT_EQ(cl.IndexOf(objects[1].get()), -1);
}

