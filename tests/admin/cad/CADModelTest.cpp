// Call-attached-data templates and code lists without a server: validation of names, field
// types and flags, the collections' visible list and filter, copies, code-list links and the
// template-pair combo boxes.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QComboBox>

#include <memory>

#include "core/CADTemplates.h"
#include "core/CentralLists.h"

namespace {

// The combo boxes need an application; made when the tests run, not when they are listed.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv for as long as it lives, so all three are
    // static rather than locals of SetUp.
    static int argc = 1;
    static char name[] = "admin_cad_ModelTest";
    static char* argv[] = {name, nullptr};
    // An application that already exists is left alone; app_ then stays null and TearDown has
    // nothing to destroy.
    if (!QCoreApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
::testing::Environment* const app_env = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The first part of the key is always 0, so id(3) is DB_ID{0, 3} and the tests read the 3 back as
// dbID.
DB_ID id(int n) { return DB_ID{0, n}; }

// Returns an unowned list that looks as if it came from the system: the code "R1" gets the
// description "about R1". The caller must hand it to a collection or hold it in a smart pointer.
TCADCodeList* codeList(const QString& name, int dbId, std::initializer_list<const char*> codes) {
  auto* l = new TCADCodeList;
  l->SetName(name);
  l->SetListID(id(dbId));
  for (const char* c : codes) l->Add(QString::fromUtf8(c), QStringLiteral("about ") + QString::fromUtf8(c));
  // Goes last, because adding a code to a list in this state turns it into iosModified.
  l->SetInternalObjectState(iosInitial);
  return l;
}

// Leaves the object state as the constructor set it; a test that needs iosNew, iosModified or
// iosDeleted sets it afterwards. The caller owns the result until a collection takes it.
TCADTemplate* templ(const QString& name, int dbId, qint32 home = 0) {
  auto* t = new TCADTemplate;
  t->SetName(name);
  t->SetListID(id(dbId));
  t->SetHomeSystem(home);
  return t;
}

// Stores only the id of the code list; the link to a list object is made later by
// AssignCustomCodeListToTemplate or SetCustomCodeList. The default is set after the type, since
// SetFieldType empties it. The field belongs to the template.
TCADTemplateField* listField(TCADTemplate& t, const QString& name, const DB_ID& list, const QString& def = {}) {
  TCADTemplateField* f = t.Add();
  f->SetName(name);
  f->SetFieldType(CAD_FTYPE_CUSTOM_CODE_LIST);
  f->SetCustomCodeListID(list);
  f->SetDefaultValue(def);
  return f;
}

// ---- item validation ---------------------------------------------------------------------------

TEST(CADItems, EmptyAndDuplicateNamesAreErrorsCountedOnTheList) {
  TCADCodeList l;
  TCADCodeItem* a = l.Add(QStringLiteral("A"), QString());
  TCADCodeItem* b = l.Add(QStringLiteral("B"), QString());
  TCADCodeItem* empty = l.Add(QString(), QString());
  EXPECT_EQ(empty->ErrorLevel(), octError);
  EXPECT_EQ(empty->ErrorMsg(), QStringLiteral("Code Value cannot be empty"));
  EXPECT_EQ(l.ErrorCount(), 1);

  // Renaming B to "A" puts both items in error, not just the renamed one: two duplicates plus the
  // empty code make 3.
  b->SetCode(QStringLiteral("A"));
  EXPECT_EQ(a->ErrorMsg(), QStringLiteral("Duplicate Code Value"));
  EXPECT_EQ(b->ErrorLevel(), octError);
  EXPECT_EQ(l.ErrorCount(), 3);
  // The list of duplicates names the other items with the same code, never the item itself.
  EXPECT_EQ(a->Duplicates(), std::vector<TCADItem*>{b});

  // Names compare with case: "a" is no duplicate of "A".
  b->SetCode(QStringLiteral("a"));
  EXPECT_EQ(a->ErrorLevel(), octNone) << "a former duplicate is checked again";
  EXPECT_EQ(b->ErrorLevel(), octNone);
  EXPECT_TRUE(a->Duplicates().empty());
  // Only the item with the empty code is still counted.
  EXPECT_EQ(l.ErrorCount(), 1);

  empty->SetCode(QStringLiteral("C"));
  EXPECT_FALSE(l.HasErrors());
}

TEST(CADItems, DeletingADuplicateLeavesNoDanglingLinkAndTheCheckClearsTheOther) {
  TCADTemplate t;
  TCADTemplateField* f1 = t.Add();
  f1->SetName(QStringLiteral("Account"));
  TCADTemplateField* f2 = t.Add();
  f2->SetName(QStringLiteral("Account"));
  TCADTemplateField* f3 = t.Add();
  f3->SetName(QStringLiteral("Account"));
  // All three names are compared in one pass, so each field is in error and f1 lists the other
  // two.
  t.Check();
  EXPECT_EQ(t.ErrorCount(), 3);
  EXPECT_EQ(f1->ErrorMsg(), QStringLiteral("Duplicate Field Name"));
  EXPECT_EQ(f1->Duplicates().size(), 2u);

  // Takes an index, hence IndexOf. The count falls from 3 to 2 at once, without another Check.
  t.Delete(t.IndexOf(f2));
  EXPECT_EQ(t.ErrorCount(), 2) << "the destroyed item leaves the count";
  EXPECT_EQ(t.InternalObjectState(), iosModified);
  t.Delete(t.IndexOf(f3));
  // f1 is now the only "Account" left; its error and its links are read only after this renewed
  // check.
  t.Check();
  EXPECT_EQ(f1->ErrorLevel(), octNone);
  EXPECT_EQ(t.ErrorCount(), 0);
  EXPECT_TRUE(f1->Duplicates().empty());
}

TEST(CADItems, EditsMarkTheListModifiedUnlessNew) {
  TCADCodeList fresh;
  // A new list stays iosNew through later edits, whereas the stored list below moves from
  // iosInitial to iosModified.
  fresh.SetInternalObjectState(iosNew);
  fresh.Add(QStringLiteral("X"), QStringLiteral("x"));
  EXPECT_EQ(fresh.InternalObjectState(), iosNew);

  std::unique_ptr<TCADCodeList> stored(codeList(QStringLiteral("L"), 5, {"X"}));
  stored->Items(0)->SetDescription(QStringLiteral("changed"));
  EXPECT_EQ(stored->InternalObjectState(), iosModified);
  // Reset by hand, so that a change of state after the swap could only come from the swap.
  stored->SetInternalObjectState(iosInitial);
  // Swapping an item with itself changes nothing and must not mark the list.
  stored->Swap(0, 0);
  EXPECT_EQ(stored->InternalObjectState(), iosInitial);
  EXPECT_EQ(stored->FindByCode(QStringLiteral("X")), stored->Items(0));
  EXPECT_EQ(stored->FindByCode(QStringLiteral("x")), nullptr);
}

// ---- fields --------------------------------------------------------------------------------------

TEST(CADFields, TypeSetsMaximumLengthAndEmptiesTheDefault) {
  // Expected result of changing a fresh string field to each type. Only CAD_FTYPE_TEXT drops the
  // CDR flag; the boolean and code-list types have a maximum length of 0.
  const struct {
    TCADTemplateFieldType type;
    qint16 max;
    bool cdrKept;
  } cases[] = {{CAD_FTYPE_STRING, 100, true},       {CAD_FTYPE_NUMERIC_STRING, 4, true},
               {CAD_FTYPE_TEXT, 2048, false},       {CAD_FTYPE_BOOLEAN, 0, true},
               {CAD_FTYPE_CUSTOM_CODE_LIST, 0, true}};
  for (const auto& c : cases) {
    TCADTemplate t;
    TCADTemplateField* f = t.Add();
    EXPECT_EQ(f->FieldType(), CAD_FTYPE_STRING);
    EXPECT_EQ(f->MaxLength(), 100);
    EXPECT_EQ(f->VelmIELocation(), mflSessionBar);
    // The flag and the default are set before the type, because the effect of the type change on
    // them is what the loop checks.
    f->SetIsCDR(true);
    f->SetDefaultValue(QStringLiteral("d"));
    f->SetFieldType(c.type);
    EXPECT_EQ(f->MaxLength(), c.max) << c.type;
    EXPECT_EQ(f->IsCDR(), c.cdrKept) << c.type;
    EXPECT_TRUE(f->DefaultValue().isEmpty());
    // sFieldTypes is indexed by the enumeration value, so the order of that table has to follow
    // TCADTemplateFieldType.
    EXPECT_EQ(f->GetFieldTypeStr(), sFieldTypes[c.type]);
  }
}

TEST(CADFields, FlagsAndLocationRoundTrip) {
  // The rows show the bits: 1 mandatory, 2 CDR, 4 read-only, 8 session bar, 16 popup. For example
  // 1 | 2 | 8 = 11 gives a mandatory CDR field in the session bar, and 8 | 16 = 24 selects both
  // places.
  const struct {
    std::uint16_t in;
    bool mandatory, readOnly, cdr;
    TVelmIEFieldLocation location;
    std::uint16_t out;
  } cases[] = {
      {0, false, false, false, mflDontShow, 0},
      {8, false, false, false, mflSessionBar, 8},
      {16, false, false, false, mflPopup, 16},
      {24, false, false, false, mflSessionBarAndPopup, 24},
      {1 | 2 | 8, true, false, true, mflSessionBar, 11},
      {4 | 16, false, true, false, mflPopup, 20},
      {1 | 4, true, false, false, mflDontShow, 1},  // both: mandatory wins
  };
  for (const auto& c : cases) {
    TCADTemplate t;
    TCADTemplateField* f = t.Add();
    f->SetFlags(c.in);
    EXPECT_EQ(f->IsMandatory(), c.mandatory) << c.in;
    EXPECT_EQ(f->IsReadOnly(), c.readOnly) << c.in;
    EXPECT_EQ(f->IsCDR(), c.cdr) << c.in;
    EXPECT_EQ(f->VelmIELocation(), c.location) << c.in;
    // GetFlags rebuilds the word from the properties, so 1 | 4 = 5 goes in and 1 comes out; the
    // other rows return unchanged.
    EXPECT_EQ(f->GetFlags(), c.out) << c.in;
  }
  TCADTemplate t;
  TCADTemplateField* f = t.Add();
  // With the single setters the last call wins, in either direction. This differs from SetFlags,
  // where mandatory wins when both bits are given.
  f->SetIsReadOnly(true);
  f->SetIsMandatory(true);
  EXPECT_FALSE(f->IsReadOnly());
  f->SetIsReadOnly(true);
  EXPECT_FALSE(f->IsMandatory());
}

TEST(CADFields, TheLinkedListsIdWinsAndUnlinkingForgetsTheStoredId) {
  // The field only links to this list and does not own it, so the test keeps it in a smart
  // pointer.
  std::unique_ptr<TCADCodeList> l(codeList(QStringLiteral("Reasons"), 9, {"R1"}));
  TCADTemplate t;
  TCADTemplateField* f = listField(t, QStringLiteral("Reason"), id(4));
  // Without a linked list the id stored in the field is returned.
  EXPECT_EQ(f->GetCustomCodeListDB_ID().dbID, 4);
  f->SetCustomCodeList(l.get());
  EXPECT_EQ(f->GetCustomCodeListDB_ID().dbID, 9);
  f->SetCustomCodeList(nullptr);
  // The result is null, not the earlier 4: removing the link also clears the stored id.
  EXPECT_TRUE(IsNull(f->GetCustomCodeListDB_ID()));
}

// ---- collections -------------------------------------------------------------------------------

TEST(CADCollections, NewElementsAreDestroyedStoredOnesMarkedDeletedBothLeaveTheView) {
  TCADTemplates all;
  all.Add(templ(QStringLiteral("Stored"), 3));
  TCADTemplate* fresh = templ(QStringLiteral("Fresh"), 0);
  // A template the system has not stored yet carries a placeholder id handed out by its
  // collection.
  fresh->SetListID(all.GetUniqFakeId());
  fresh->SetInternalObjectState(iosNew);
  all.Add(fresh);
  ASSERT_EQ(all.VisibleItemCount(), 2);

  // View index 1 is "Fresh". It was never stored, so it is destroyed at once and Count falls from
  // 2 to 1; the pointer fresh must not be used after this.
  all.DeleteVisibleItem(1);
  EXPECT_EQ(all.Count(), 1);
  // "Stored" is known to the system, so it stays in the list marked iosDeleted until the marks are
  // applied, and only the view loses it.
  all.DeleteVisibleItem(0);
  EXPECT_EQ(all.Count(), 1);
  EXPECT_EQ(all.Templates(0)->InternalObjectState(), iosDeleted);
  EXPECT_EQ(all.VisibleItemCount(), 0);
  EXPECT_EQ(all.GetByDB_ID(id(3)), all.Templates(0)) << "found in any state";
  EXPECT_EQ(all.GetByDB_ID(NullDB_ID), nullptr);
  EXPECT_TRUE(all.SomethingChanged());
  // Applying the marks removes the element marked iosDeleted, which leaves nothing in the list
  // that counts as a change.
  EXPECT_TRUE(all.ApplyAndClearObjectMarks());
  EXPECT_EQ(all.Count(), 0);
  EXPECT_FALSE(all.SomethingChanged());
}

TEST(CADCollections, RemovalThroughTheBaseListLeavesNoStaleViewEntry) {
  TCADCodeLists all;
  all.Add(codeList(QStringLiteral("A"), 1, {}));
  all.Add(codeList(QStringLiteral("B"), 2, {}));
  // The removal goes by id and bypasses the view, yet the view must follow. The second call finds
  // no such element and returns false.
  EXPECT_TRUE(all.DeleteStatedObjectById(id(1)));
  EXPECT_FALSE(all.DeleteStatedObjectById(id(1)));
  ASSERT_EQ(all.VisibleItemCount(), 1);
  EXPECT_EQ(all.GetVisibleItem(0)->Name(), QStringLiteral("B"));
  all.CodeLists(0)->SetInternalObjectState(iosDeleted);
  all.ApplyAndClearObjectMarks();  // frees the element
  EXPECT_EQ(all.VisibleItemCount(), 0);
}

TEST(CADCollections, TheSystemFilterAndSortShapeTheView) {
  TCADTemplates all;
  all.Add(templ(QStringLiteral("beta"), 1, 0));
  all.Add(templ(QStringLiteral("Alpha"), 2, 7));
  all.Add(templ(QStringLiteral("gamma"), 3, 7));
  all.Add(templ(QStringLiteral("delta"), 4, 7));
  all.Templates(3)->SetInternalObjectState(iosDeleted);
  all.SetSystemFilter(7);
  // Two of the four pass: "beta" has home system 0, and "delta" is marked deleted although its
  // system matches.
  ASSERT_EQ(all.VisibleItemCount(), 2);
  EXPECT_EQ(all.GetVisibleItem(0)->Name(), QStringLiteral("Alpha"));
  EXPECT_TRUE(all.GetVisibleItem(1)->IsAlien());
  all.SetSystemFilter(kNoSystemFilter);
  // Without the filter "beta" returns, but the deleted "delta" stays hidden.
  EXPECT_EQ(all.VisibleItemCount(), 3);
  // Sorts the full list including the deleted element, and the view takes over the new order.
  all.Sort();
  QStringList order, visible;
  for (int i = 0; i < all.Count(); ++i) order << all.Templates(i)->Name();
  for (int i = 0; i < all.VisibleItemCount(); ++i) visible << all.GetVisibleItem(i)->Name();
  EXPECT_EQ(order, (QStringList{"Alpha", "beta", "delta", "gamma"}));
  EXPECT_EQ(visible, (QStringList{"Alpha", "beta", "gamma"}));
  // Positions in the view and in the full list differ: "gamma" is 2 here but 3 among all
  // templates, because "delta" is skipped.
  EXPECT_EQ(all.VisibleIndexOf(all.GetByDB_ID(id(3))), 2);
}

TEST(CADCollections, ACopyHasTheSameDataWithoutDeletedElementsLinksOrMarks) {
  // Declared before the template collections and therefore destroyed after them, so the links into
  // its items stay valid for as long as the templates exist.
  TCADCodeLists lists;
  lists.Add(codeList(QStringLiteral("Reasons"), 9, {"R1", "R2"}));
  TCADTemplates all;
  TCADTemplate* t = templ(QStringLiteral("Inbound"), 5, 2);
  t->SetTitle(QStringLiteral("Caller"));
  t->SetDisplayRule(CAD_DR_ON_ANSWER);
  listField(*t, QStringLiteral("Reason"), id(9), QStringLiteral("R2"))->SetFlags(1 | 16);
  t->Add()->SetName(QStringLiteral("Note"));
  t->SetInternalObjectState(iosModified);
  all.Add(t);
  TCADTemplate* gone = templ(QStringLiteral("Gone"), 6);
  gone->SetInternalObjectState(iosDeleted);
  all.Add(gone);
  // Moves the counter for placeholder ids. Without this call the later comparison could hold for
  // two counters that were never touched.
  all.GetUniqFakeId();

  TCADTemplates copy;
  // An element already in the target must disappear; Clone replaces the content and does not
  // append to it.
  copy.Add(templ(QStringLiteral("old"), 77));
  all.Clone(copy);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_TRUE(IsEqual(copy.FLastFakeId, all.FLastFakeId));
  const TCADTemplate* c = copy.Templates(0);
  EXPECT_EQ(c->InternalObjectState(), iosInitial);
  EXPECT_EQ(c->ListID().dbID, 5);
  EXPECT_EQ(c->Title(), QStringLiteral("Caller"));
  EXPECT_EQ(c->DisplayRule(), CAD_DR_ON_ANSWER);
  EXPECT_EQ(c->HomeSystem(), 2);
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Items(0)->GetFlags(), 1 | 16);
  EXPECT_EQ(c->Items(0)->DefaultValue(), QStringLiteral("R2"));
  // The copy drops the pointer to the list but keeps the id 9, from which the link can be made
  // again.
  EXPECT_EQ(c->Items(0)->CustomCodeList(), nullptr);
  EXPECT_EQ(c->Items(0)->GetCustomCodeListDB_ID().dbID, 9);

  // Finds list 9 by the stored id, then the item whose code equals the default "R2", which is the
  // second one.
  copy.AssignCustomCodeListToTemplate(lists);
  EXPECT_EQ(c->Items(0)->CustomCodeList(), lists.CodeLists(0));
  EXPECT_EQ(c->Items(0)->DefaultValueLink(), lists.CodeLists(0)->Items(1));
}

TEST(CADCollections, AFieldWhoseListIsMissingLosesItsLinks) {
  TCADCodeLists lists;
  TCADTemplates all;
  TCADTemplate* t = templ(QStringLiteral("T"), 1);
  TCADTemplateField* f = listField(*t, QStringLiteral("Reason"), id(42), QStringLiteral("R1"));
  all.Add(t);
  // No list has the id 42, so the lookup clears the stored id as well as both links.
  all.AssignCustomCodeListToTemplate(lists);
  EXPECT_EQ(f->CustomCodeList(), nullptr);
  EXPECT_EQ(f->DefaultValueLink(), nullptr);
  EXPECT_TRUE(IsNull(f->CustomCodeListID()));
}

TEST(CADCollections, UseOfListsAndCodesAndTheReplacedDefault) {
  TCADCodeLists lists;
  lists.Add(codeList(QStringLiteral("Reasons"), 9, {"R1", "R2"}));
  lists.Add(codeList(QStringLiteral("Other"), 10, {"O1"}));
  TCADCodeList* reasons = lists.CodeLists(0);
  TCADTemplates all;
  TCADTemplate* t = templ(QStringLiteral("T"), 1);
  listField(*t, QStringLiteral("Reason"), id(9), QStringLiteral("R1"));
  all.Add(t);
  TCADTemplate* deleted = templ(QStringLiteral("D"), 2);
  listField(*deleted, QStringLiteral("Other"), id(10), QStringLiteral("O1"));
  // This template is the only user of "Other", so a search that included deleted templates would
  // return it instead of null.
  deleted->SetInternalObjectState(iosDeleted);
  all.Add(deleted);
  all.AssignCustomCodeListToTemplate(lists);

  EXPECT_EQ(all.IsCADListUsed(reasons), t);
  EXPECT_EQ(all.IsCADListUsed(lists.CodeLists(1)), nullptr) << "deleted templates do not count";
  // A code counts as used when it is the default of a field. "R1" is; "R2" is in the same list but
  // is no field's default.
  EXPECT_EQ(all.IsCADCodeUsed(reasons->Items(0)), t);
  EXPECT_EQ(all.IsCADCodeUsed(reasons->Items(1)), nullptr);

  reasons->Items(0)->SetCode(QStringLiteral("R1-new"));
  // Called after the rename with the item that already has its new code; the field's default text
  // follows and its template is marked for storing.
  all.ReplaceDefaultValue(reasons, reasons->Items(0));
  EXPECT_EQ(t->Items(0)->DefaultValue(), QStringLiteral("R1-new"));
  EXPECT_EQ(t->InternalObjectState(), iosModified);
  all.ReplaceDefaultValue(reasons, nullptr);  // nothing
}

// ---- combo boxes -------------------------------------------------------------------------------

class CADCombos : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalClasses();
    TCADTemplates* all = CentralLists().VelmCADTemplates;
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_NE(all, nullptr);
    all->Add(templ(QStringLiteral("In"), 11));
    all->Add(templ(QStringLiteral("Out"), 12));
  }
  void TearDown() override { FreeGlobalClasses(); }
};

TEST_F(CADCombos, FillSelectAndReadAPair) {
  QComboBox in, out;
  FillCADTemplateCombobox(&in);
  FillCADTemplateCombobox(&out);
  // Entry 0 is the blank one for "no template", so "In" has index 1 and "Out" index 2.
  ASSERT_EQ(in.count(), 3);
  EXPECT_EQ(in.itemText(0), QStringLiteral(" "));
  EXPECT_EQ(in.itemText(2), QStringLiteral("Out"));

  // Both -1 and an id without an entry, such as 99, select the blank entry 0.
  const struct {
    int inId, outId;
    int inIndex, outIndex;
  } cases[] = {{11, 12, 1, 2}, {12, -1, 2, 0}, {99, 11, 0, 1}};
  for (const auto& c : cases) {
    TCustomCADTemplateSet set{Rec(id(c.inId)), Rec(id(c.outId))};
    SetCADTemplateSetToComboboxes(set, &in, &out);
    EXPECT_EQ(in.currentIndex(), c.inIndex) << c.inId;
    EXPECT_EQ(out.currentIndex(), c.outIndex) << c.outId;
    // Starts with an id that no entry has, so a read that left the pair untouched would fail the
    // checks.
    TCustomCADTemplateSet back{Rec(id(1)), Rec(id(1))};
    GetCADTemplateSetFromComboboxes(back, &in, &out);
    // The blank entry reads back as -1, so the unknown id 99 does not survive the round trip.
    EXPECT_EQ(back.inbound.dbID, c.inIndex ? c.inId : -1);
    EXPECT_EQ(back.outbound.dbID, c.outIndex ? c.outId : -1);
  }
}

}  // namespace
