// Object model of the configuration mirror: the class factory, owning lists with a maximum, and
// the scalar arrays.
#include "KDBMirror_CallRouting.h"
#include "kdb/KDBClasses.h"
#include "kdb/KDBUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The class most tests here ask the factory for. CreateInstance on it answers a TThingEx once that
// pair is registered, while a plain new TThing goes round the factory, which the list tests use
// for their items.
class TThing : public TKDBObject {
  VELM_KDB_OBJECT(TThing)
  using TKDBObject::TKDBObject;
  int value = 0;
};
class TThingEx : public TThing {
  VELM_KDB_OBJECT(TThingEx)
  using TThing::TThing;
};
// Has no registration in these tests: the factory then builds the asked class itself, and
// CheckFactory has a class to complain about.
class TOther : public TKDBObject {
  VELM_KDB_OBJECT(TOther)
  using TKDBObject::TKDBObject;
};
class TThingList : public TKDBObjectList {
  VELM_KDB_LIST(TThingList)
  using TKDBObjectList::TKDBObjectList;
};
class TThingListEx : public TThingList {
  VELM_KDB_LIST(TThingListEx)
  using TThingList::TThingList;
};

struct Registered {
  Registered() {
    RegisterKDBClass<TThing, TThingEx>();
    RegisterKDBClass<TThingList, TThingListEx>();
  }
};
// An object at namespace scope, so both pairs are registered at program start-up, before a test
// body runs.
const Registered g_registered;

// The exact class asked is the key: TThing yields TThingEx, while TThingEx, with no registration
// of its own, yields itself. Parent and list maximum are passed through to the object built.
TEST(KDBFactory, BuildsTheRegisteredClassOnlyForTheExactClassAsked) {
  // Declared before the objects made under it, so it is destroyed after them and their Parent()
  // pointers stay valid.
  TOther parent;
  std::unique_ptr<TThing> a(TThing::CreateInstance(&parent));
  EXPECT_STREQ(a->ClassName(), "TThingEx");
  EXPECT_EQ(a->Parent(), &parent);
  std::unique_ptr<TThingEx> b(TThingEx::CreateInstance(nullptr));
  EXPECT_STREQ(b->ClassName(), "TThingEx");
  std::unique_ptr<TOther> c(TOther::CreateInstance(nullptr));
  EXPECT_STREQ(c->ClassName(), "TOther");
  std::unique_ptr<TThingList> l(TThingList::CreateInstance(&parent, 5));
  EXPECT_STREQ(l->ClassName(), "TThingListEx");
  EXPECT_EQ(l->Parent(), &parent);
  EXPECT_EQ(l->MaxSize(), 5);
}

TEST(KDBFactory, DuplicateRegistrationIsRefusedAndTheFirstKept) {
  try {
    RegisterKDBClass<TThing, TThing>();
    // FAIL returns from the test body, so the check of the kept registration further down is
    // reached through the catch alone.
    FAIL() << "no error";
  } catch (const EKDBError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot add TThing to the list: ")) << e.what();
  }
  std::unique_ptr<TThing> a(TThing::CreateInstance(nullptr));
  EXPECT_STREQ(a->ClassName(), "TThingEx");
}

TEST(KDBFactory, CheckFactoryNamesAClassWithoutRegistration) {
  EXPECT_NO_THROW(TThing::CheckFactory());
  EXPECT_NO_THROW(TThingList::CheckFactory());
  try {
    TOther::CheckFactory();
    FAIL() << "no error";
  } catch (const EKDBAssertion& e) {
    EXPECT_STREQ(e.what(), "No registered derived for TOther class");
  }
}

// Destroying the registrars forgets every registration; the factory then builds the classes
// themselves, and registering again works.
TEST(KDBFactory, DestroyedRegistrarsForgetTheirRegistrations) {
  DestroyRegistrars();
  DestroyRegistrars();  // a second call finds nothing to free
  std::unique_ptr<TThing> plain(TThing::CreateInstance(nullptr));
  EXPECT_STREQ(plain->ClassName(), "TThing");
  EXPECT_THROW(TThing::CheckFactory(), EKDBAssertion);
  EXPECT_THROW(TThingList::CheckFactory(), EKDBAssertion);
  // Puts back the pairs made at start-up. Without this, a test run later in the same process,
  // shuffled or repeated, would get TThing where it expects TThingEx.
  RegisterKDBClass<TThing, TThingEx>();
  RegisterKDBClass<TThingList, TThingListEx>();
  EXPECT_NO_THROW(TThing::CheckFactory());
  std::unique_ptr<TThing> made(TThing::CreateInstance(nullptr));
  EXPECT_STREQ(made->ClassName(), "TThingEx");
}

// The top object counts both notifications; mid and leaf keep the inherited ones, which hand the
// call to the parent. One BeforeUpdate and two AfterUpdate on leaf therefore arrive two levels up
// as 1 and 2.
TEST(KDBObject, UpdateNotificationsClimbTheParentChainAndCompareIsZero) {
  struct Counting : TKDBObject {
    using TKDBObject::TKDBObject;
    int before = 0, after = 0;
    void BeforeUpdate() override { ++before; }
    void AfterUpdate() override { ++after; }
  } top;
  TOther mid(&top);
  TOther leaf(&mid);
  leaf.BeforeUpdate();
  leaf.AfterUpdate();
  leaf.AfterUpdate();
  EXPECT_EQ(top.before, 1);
  EXPECT_EQ(top.after, 2);
  // The inherited Compare answers 0 even for objects of different classes, so a 0 from it does not
  // mean equality.
  EXPECT_EQ(leaf.Compare(top), 0);
  EXPECT_EQ(top.Compare(mid), 0);
}

// Tries up to 50 adds against each maximum: with 0 the first add throws, with 2 the third, and
// with -1, which stands for no limit, all 50 are taken.
TEST(KDBObjectList, MaximumRefusesAddAndInsertWithTheLimit) {
  struct Case {
    int max;
    int accepted;
  };
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{-1, 50}}) {
    SCOPED_TRACE(c.max);
    TThingList l(nullptr, c.max);
    int added = 0;
    for (int i = 0; i < 50; ++i) {
      // The list owns the item once Add has taken it. A refused item stays with the caller, which
      // is why the catch deletes it.
      auto* t = new TThing(nullptr);
      try {
        if (l.Add(t) >= 0) ++added;
      } catch (const EKDBArrayOverflow& e) {
        EXPECT_EQ(e.ListLimit, c.max);
        EXPECT_EQ(e.Message(), QStringLiteral("An attempt to insert more than the maximum number (%1) of items "
                                              "in a restricted-length list.")
                                   .arg(c.max));
        delete t;
        break;
      }
    }
    EXPECT_EQ(added, c.accepted);
    EXPECT_EQ(l.Count(), c.accepted);
    if (c.max >= 0) {
      auto* t = new TThing(nullptr);
      EXPECT_THROW(l.Insert(0, t), EKDBArrayOverflow);
      delete t;
      EXPECT_EQ(l.Count(), c.accepted);
    }
  }
}

// DoOnOverflow is the hook run at the maximum. When an override returns instead of throwing, Add
// answers -1 and does not take the item, so the caller still has to delete it.
TEST(KDBObjectList, OverriddenOverflowThatReturnsMakesAddAnswerMinusOne) {
  struct Quiet : TKDBObjectList {
    using TKDBObjectList::TKDBObjectList;
    int overflows = 0;
    void DoOnOverflow() override { ++overflows; }
  } l(nullptr, 1);
  EXPECT_EQ(l.Add(new TThing(nullptr)), 0);
  auto* t = new TThing(nullptr);
  EXPECT_EQ(l.Add(t), -1);
  delete t;
  EXPECT_EQ(l.overflows, 1);
}

// The number given to ResetList is a least capacity: 10 after SetCapacity(200) leaves 200 or more,
// and 500 raises it. The items go in either case.
TEST(KDBObjectList, ResetListEmptiesAndNeverLowersCapacity) {
  TThingList l(nullptr, -1);
  l.SetCapacity(200);
  for (int i = 0; i < 3; ++i) l.Add(new TThing(nullptr));
  ResetList(l, 10);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_GE(l.Capacity(), 200);
  ResetList(l, 500);
  EXPECT_GE(l.Capacity(), 500);
}

TEST(KDBObjectList, CheckAndClearErrorsVisitEveryItem) {
  struct Checked : TKDBObject {
    using TKDBObject::TKDBObject;
    int checks = 0;
    void CheckErrors(TErrorProneObject*) override {
      ++checks;
      AddError(new TSimpleUserInputError(elError, "bad"));
    }
  };
  TThingList l(nullptr, -1);
  // These pointers are kept for looking at the items later; the list owns both objects.
  auto* a = new Checked(nullptr);
  auto* b = new Checked(nullptr);
  l.Add(a);
  l.Add(b);
  l.CheckErrors();
  EXPECT_EQ(a->checks + b->checks, 2);
  EXPECT_TRUE(a->HasErrors() && b->HasErrors());
  l.ClearErrors();
  EXPECT_FALSE(a->HasErrors() || b->HasErrors());
}

// ---- scalar arrays ----

TEST(KDBScalarArrays, FixedArrayTakesOnlyChangedElements) {
  TIntegerFixedArray a(nullptr, 4);
  // The start values 100 to 103 tell a skipped element from a written one: 0 and 2 are flagged and
  // become 7 and 9, while 1 and 3 keep 101 and 103 instead of taking the wire's 8 and 10.
  for (int i = 0; i < 4; ++i) a.SetItem(i, 100 + i);
  X_intUnion w[4] = {{sau_Changed, {7}}, {sau_Same, {8}}, {sau_Changed, {9}}, {sau_Same, {10}}};
  a.CopyFromX(w, 4);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(a[1], 101);
  EXPECT_EQ(a[2], 9);
  EXPECT_EQ(a[3], 103);
  X_intUnion out[4] = {};
  a.CopyToX(out, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].NewState, sau_Changed);
    EXPECT_EQ(out[i].val_, a[i]);
  }
  EXPECT_THROW(a.CopyFromX(w, 3), EKDBAssertion);
}

TEST(KDBScalarArrays, FixedArrayBoundsAndComparison) {
  TByteFixedArray a(nullptr, 3), b(nullptr, 3), c(nullptr, 2);
  EXPECT_THROW(a.GetItem(3), EKDBAssertion);
  EXPECT_THROW(a.SetItem(-1, 1), EKDBAssertion);
  a.SetItem(1, 5);
  a.SetItem(2, 5);
  EXPECT_EQ(a.IndexOf(5), 1);
  EXPECT_EQ(a.IndexOf(6), -1);
  EXPECT_FALSE(a.Equals(b));
  b.Assign(a);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(c.Equals(a));
  EXPECT_THROW(a.Assign(c), EKDBAssertion);  // the shorter source runs out
}

// A counted array has no old place to keep for an unflagged element, so it leaves the element out:
// the 99 goes, and 1, 2, 3 with the 2 unflagged becomes 1, 3.
TEST(KDBScalarArrays, VarArrayDropsUnchangedAndRoundTrips) {
  TIntegerVarArray v(nullptr);
  v.Add(99);
  X_intUnion w[3] = {{sau_Changed, {1}}, {sau_Same, {2}}, {sau_Changed, {3}}};
  v.CopyFromX(3, w);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 3);
  std::uint32_t len = 0;
  X_intUnion* val = nullptr;
  // CopyToX sets both the length and the pointer. The elements must be released with FreeToXMem,
  // which also puts the pointer back to null.
  v.CopyToX(len, val);
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(val[1].NewState, sau_Changed);
  EXPECT_EQ(val[1].val_, 3);
  TIntegerVarArray back(nullptr);
  back.CopyFromX(len, val);
  TIntegerVarArray::FreeToXMem(len, val);
  EXPECT_EQ(val, nullptr);
  EXPECT_TRUE(back.Equals(v));
  // Growing fills the new place with 0 and makes the arrays unequal by length; deleting index 2
  // makes them equal again.
  back.SetCount(3);
  EXPECT_EQ(back[2], 0);
  EXPECT_FALSE(back.Equals(v));
  back.Delete(2);
  EXPECT_TRUE(back.Equals(v));
  EXPECT_THROW(back.GetItem(5), EKDBAssertion);
  // Assigning a list to itself keeps its items.
  const TKDBObject& self = back;
  back.Assign(self);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[1], 3);
}

}  // namespace

// A route's object members: a null object is refused whatever the route selects, and the route
// stays as it was (a route selecting a member it does not hold would be written from null).
TEST(KDBUnion, NullObjectMemberIsRefusedAndTheRouteKept) {
  using namespace KDB_CallRouting;
  struct Case {
    const char* name;
    std::function<void(TRoute_Base&)> set;
  };
  const Case cases[] = {
      {"grp", [](TRoute_Base& r) { r.Setgrp(nullptr); }},
      {"by_name", [](TRoute_Base& r) { r.Setby_name(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new route (no member) and one selecting an integer member.
    TRoute_Base fresh(nullptr);
    EXPECT_THROW(c.set(fresh), EKDBAssertion);
    EXPECT_EQ(fresh.Get_type(), TRouteType::rtBloked);
    TRoute_Base node(nullptr);
    node.Setvelm_id(7);
    // This route already holds 7 under rtVelmNode; both the type and the value must survive the
    // refusal.
    EXPECT_THROW(c.set(node), EKDBAssertion);
    EXPECT_EQ(node.Get_type(), TRouteType::rtVelmNode);
    EXPECT_EQ(node.Getvelm_id(), 7);
  }
  // The object a route holds may be set again: it stays the member.
  TRoute_Base r(nullptr);
  auto* g = TSlaveGroup::CreateInstance(&r);
  r.Setgrp(g);
  r.Setgrp(g);
  EXPECT_EQ(r.Get_type(), TRouteType::rtSlaveGroup);
  EXPECT_EQ(r.Getgrp(), g);
}
