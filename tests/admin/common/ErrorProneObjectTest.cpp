#include "common/ErrorProneObject.h"

#include <gtest/gtest.h>

namespace {
int g_alive = 0;
class CountedError : public TSimpleUserInputError {
public:
  CountedError(TErrorLevel level, const QString& text) : TSimpleUserInputError(level, text) { ++g_alive; }
  ~CountedError() override { --g_alive; }
};
class OtherError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};

QStringList texts(const TErrorProneObject& o) {
  qtvcl::StringList s;
  o.GetErrors(s);
  return s.Texts();
}

class ErrorProneTest : public ::testing::Test {
protected:
  void SetUp() override { g_alive = 0; }
  void TearDown() override { EXPECT_EQ(g_alive, 0) << "errors leaked or destroyed twice"; }
};
}  // namespace

TEST_F(ErrorProneTest, DuplicateOnOneObjectIsDiscarded) {
  TErrorProneObject o;
  o.AddError(new CountedError(elError, "Name is empty"));
  o.AddError(new CountedError(elError, "Name is empty"));
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(texts(o), QStringList{"Name is empty"});
  o.AddError(new CountedError(elWarning, "Name is empty"));  // other level: kept
  EXPECT_EQ(g_alive, 2);
}

TEST_F(ErrorProneTest, ErrorsShowAtAncestorsAndEqualErrorsOfSiblingsShowOnce) {
  TErrorProneObject root;
  TErrorProneObject parent(&root);
  TErrorProneObject child1(&parent), child2(&parent);
  auto* e1 = new CountedError(elError, "Duplicate extension");
  auto* e2 = new CountedError(elError, "Duplicate extension");
  child1.AddError(e1);
  child2.AddError(e2);
  EXPECT_EQ(texts(parent), QStringList{"Duplicate extension"});
  EXPECT_EQ(texts(root), QStringList{"Duplicate extension"});
  EXPECT_EQ(e1->Owner(), &child1);
  EXPECT_EQ(e2->Owner(), &child2);
  EXPECT_EQ(texts(child2), QStringList{"Duplicate extension"});
  // Removing the second child's error must not take the first child's line away.
  child2.ClearOwnErrors();
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(texts(parent), QStringList{"Duplicate extension"});
  EXPECT_EQ(texts(root), QStringList{"Duplicate extension"});
  child1.ClearOwnErrors();
  EXPECT_FALSE(root.HasErrors());
}

TEST_F(ErrorProneTest, LevelsAndWarningsOnly) {
  TErrorProneObject parent;
  TErrorProneObject child(&parent);
  EXPECT_EQ(parent.MaxErrorLevel(), elNone);
  EXPECT_EQ(parent.MaxOwnErrorLevel(), elNone);
  child.AddError(new CountedError(elWarning, "w"));
  EXPECT_TRUE(parent.HasErrors());
  EXPECT_EQ(parent.MaxErrorLevel(), elWarning);
  EXPECT_EQ(parent.MaxOwnErrorLevel(), elNone);
  EXPECT_EQ(child.MaxOwnErrorLevel(), elWarning);
  parent.AddError(new CountedError(elError, "e"));
  EXPECT_EQ(parent.MaxOwnErrorLevel(), elError);
  EXPECT_EQ(Max(elWarning, elError), elError);
}

TEST_F(ErrorProneTest, GetErrorsOrderClassFilterAndPreexistingLines) {
  TErrorProneObject o;
  o.AddError(new CountedError(elWarning, "b warning"));
  o.AddError(new CountedError(elError, "a error"));
  o.AddError(new CountedError(elError, "c error"));
  o.AddError(new OtherError(elWarning, "other"));
  qtvcl::StringList s;
  EXPECT_TRUE(o.GetErrors(s));
  EXPECT_EQ(s.Texts(), (QStringList{"c error", "a error", "other", "b warning"}));
  EXPECT_EQ(s.ObjectAs<TUserInputError>(0)->Text(), QStringLiteral("c error"));
  qtvcl::StringList filtered;
  EXPECT_TRUE(o.GetErrors<OtherError>(filtered));
  EXPECT_EQ(filtered.Texts(), QStringList{"other"});
  TErrorProneObject empty;
  qtvcl::StringList pre;
  pre.Add("existing");
  EXPECT_TRUE(empty.GetErrors(pre));
  qtvcl::StringList none;
  EXPECT_FALSE(empty.GetErrors(none));
}

TEST_F(ErrorProneTest, ClearOwnErrorsKeepsChildrenClearErrorsUnfilesThem) {
  TErrorProneObject root;
  TErrorProneObject parent(&root);
  TErrorProneObject child(&parent);
  child.AddError(new CountedError(elError, "child"));
  parent.AddError(new CountedError(elError, "parent"));
  parent.ClearOwnErrors();
  EXPECT_EQ(texts(parent), QStringList{"child"});
  EXPECT_EQ(texts(root), QStringList{"child"});
  parent.AddError(new CountedError(elError, "parent"));
  parent.ClearErrors();
  EXPECT_TRUE(texts(parent).isEmpty());
  EXPECT_TRUE(texts(root).isEmpty());
  EXPECT_EQ(texts(child), QStringList{"child"});
  EXPECT_EQ(g_alive, 1);
}

TEST_F(ErrorProneTest, DestroyingAFiledErrorUnfilesItEverywhere) {
  TErrorProneObject root;
  TErrorProneObject child(&root);
  auto* e = new CountedError(elError, "x");
  child.AddError(e);
  delete e;
  EXPECT_FALSE(child.HasErrors());
  EXPECT_FALSE(root.HasErrors());
}

TEST_F(ErrorProneTest, CheckErrorsDefaultClearsOwnErrorsAndDestructorReleasesThem) {
  auto* parent = new TErrorProneObject;
  {
    TErrorProneObject child(parent);
    child.AddError(new CountedError(elError, "child"));
    parent->AddError(new CountedError(elError, "own"));
    parent->CheckErrors(nullptr);
    EXPECT_EQ(texts(*parent), QStringList{"child"});
  }
  EXPECT_FALSE(parent->HasErrors());
  parent->AddError(TSimpleUserInputError::CreateFmt(elWarning, "Value %d is too big", {7}));
  EXPECT_EQ(texts(*parent), QStringList{"Value 7 is too big"});
  delete parent;
}

TEST_F(ErrorProneTest, EqualsNeedsSameClassLevelAndMessage) {
  CountedError a(elError, "x"), b(elError, "x"), c(elWarning, "x");
  OtherError d(elError, "x");
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  EXPECT_FALSE(a.Equals(d));
  EXPECT_GT(a.Compare(c), 0);
  EXPECT_EQ(a.Compare(d), 0);
}
