// The table wizard's values, column definitions and pair lists on their own.
#include <gtest/gtest.h>

#include "TableWizard.h"

namespace {

TEST(TableWizardMatch, Patterns) {
  struct Case {
    const char *value, *pattern;
    bool match;
  };
  const Case cases[] = {{"", "", true},      {"x", "", false},        {"", "*", true},       {"anything", "*", true},
                        {"ISDN-NI2", "ISDN*", true}, {"ISD", "ISDN*", false}, {"ISDN", "ISDN*", true}, {"yes", "YES", false},
                        {"YES", "YES", true}, {"YESNO", "YES", false},   {"isdn-x", "ISDN*", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Match(QLatin1String(c.value), QLatin1String(c.pattern)), c.match) << c.value << " ~ " << c.pattern;
}

TEST(TableWizardValues, ThreeKinds) {
  TRangeValue r(26, 1);
  EXPECT_EQ(r.asString(), QStringLiteral("[1..26]"));
  EXPECT_EQ(r.GetDefaultValue(), QStringLiteral("1"));
  QStringList choices;
  r.GetChoices(choices);
  ASSERT_EQ(choices.size(), 26);
  EXPECT_EQ(choices.first(), QStringLiteral("1"));
  EXPECT_EQ(choices.last(), QStringLiteral("26"));
  EXPECT_TRUE(r.IsCorrectValue(QStringLiteral("26")));
  EXPECT_FALSE(r.IsCorrectValue(QStringLiteral("27")));
  EXPECT_FALSE(r.IsCorrectValue(QStringLiteral("ten")));
  EXPECT_FALSE(r.IsTrivial());
  EXPECT_TRUE(TRangeValue(4, 4).IsTrivial());

  TEnumValue yesNo({QStringLiteral("YES"), QStringLiteral("NO")}, QString());
  EXPECT_EQ(yesNo.asString(), QStringLiteral("{YES,NO, <YES>}"));
  EXPECT_TRUE(yesNo.IsCorrectValue(QStringLiteral("yes")));
  EXPECT_FALSE(TSingleValue(QStringLiteral("YES")).IsCorrectValue(QStringLiteral("yes")));
  EXPECT_EQ(TEnumValue().asString(), QStringLiteral("{}"));
  EXPECT_TRUE(TEnumValue().IsTrivial());
  EXPECT_TRUE(TEnumValue({QStringLiteral("A")}, QString()).IsTrivial());
  EXPECT_EQ(TEnumValue::ValuesListToString({QStringLiteral("ESF"), QStringLiteral("D4(SF)")}, QStringLiteral("ESF")),
            QStringLiteral("{ESF,D4(SF), <ESF>}"));
  EXPECT_EQ(TEnumValue::ValuesListToString({QStringLiteral("a b"), QStringLiteral("say \"hi\"")}, QStringLiteral("x")),
            QStringLiteral("{\"a b\",\"say \"\"hi\"\"\", <x>}"));
  EXPECT_EQ(CommaText({QString()}), QStringLiteral("\"\""));

  // Copies keep the kind; an enumeration's copy takes the source's default.
  TEnumValue withDefault({QStringLiteral("E1"), QStringLiteral("T1")}, QStringLiteral("T1"));
  std::unique_ptr<TAbstrValue> copy = withDefault.CopyOf();
  EXPECT_TRUE(copy->Equal(withDefault));
  EXPECT_EQ(copy->GetDefaultValue(), QStringLiteral("T1"));
  EXPECT_TRUE(TEnumValue({QStringLiteral("t1"), QStringLiteral("e1")}, QString()).Equal(withDefault));
  try {
    TSingleValue s;
    s.Assign(r);
    FAIL();
  } catch (const ETableWizardError& e) {
    EXPECT_EQ(e.Text(), QStringLiteral("TSingleValue : invalid type cast (TRangeValue)"));
  }
  EXPECT_TRUE(ValuesEqual(nullptr, nullptr));
  EXPECT_FALSE(ValuesEqual(&r, nullptr));
  EXPECT_FALSE(r.Equal(yesNo));
}

TEST(TableWizardColumns, Definitions) {
  TtwTableColumns c;
  c.Parse(QStringLiteral("VOICE(SIGNALING,PROTOCOL,SIDE,BCALLOC,GROUP,PROFILE),DATA(DPROT,CHRATE)"));
  EXPECT_EQ(c.Count(), 8);
  EXPECT_EQ(c.TableCount(), 2);
  EXPECT_EQ(c.TableFstCol(QStringLiteral("data")), 6);
  EXPECT_EQ(c.ColumnIndex(QStringLiteral("chrate")), 7);
  EXPECT_EQ(c.ColumnName(QStringLiteral("VOICE"), 2), QStringLiteral("SIDE"));
  int first = 0, last = 0;
  c.TableRange(QStringLiteral("VOICE"), first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 5);
  QStringList range;
  c.GetColRange(6, 7, range);
  EXPECT_EQ(range, (QStringList{QStringLiteral("DPROT"), QStringLiteral("CHRATE")}));
  c.GetColRange(3, 2, range);
  EXPECT_TRUE(range.isEmpty());

  c.Parse(QStringLiteral(" FIRST , SECOND ( A b , C )"));  // blanks inside and at the end of names count
  EXPECT_EQ(c.TableWidth(QStringLiteral("FIRST ")), 0);
  EXPECT_EQ(c.TableFstCol(QStringLiteral("SECOND ")), 0);
  EXPECT_EQ(c.ColumnName(0), QStringLiteral("A b "));

  struct Bad {
    const char* definition;
    const char* error;
  };
  const Bad bad[] = {{",A(B)", "TtwTableColumns: Comma allowed inside table definition only"},
                     {"(B)", "TtwTableColumns: There were no tables defined"},
                     {"A(B,(C))", "TtwTableColumns: Enclosed tables are not allowed"},
                     {"A(B,B)", "TtwTableColumns: Column duplicated"},
                     {"A(B),C(b)", "TtwTableColumns: Column duplicated"},
                     {"A,a", "TtwTableColumns: Table duplicated"}};
  for (const Bad& b : bad) {
    try {
      c.Parse(QLatin1String(b.definition));
      ADD_FAILURE() << b.definition;
    } catch (const ETableWizardError& e) {
      EXPECT_EQ(e.Text(), QLatin1String(b.error)) << b.definition;
    }
  }
  try {
    c.TableFstCol(QStringLiteral("NONE"));
    FAIL();
  } catch (const ETableWizardError& e) {
    EXPECT_EQ(e.Text(), QStringLiteral("TtwTableColumns: Table NONE is not defined"));
  }
  QString many = QStringLiteral("T(");
  for (int i = 0; i < 255; ++i) many += QStringLiteral("C%1,").arg(i);
  c.Parse(many + QLatin1Char(')'));
  EXPECT_EQ(c.Count(), 255);
  EXPECT_THROW(c.Parse(many + QStringLiteral("ONE_MORE)")), ETableWizardError);
}

TEST(TableWizardPairs, OrderedByColumn) {
  TPairList l;
  EXPECT_EQ(l.Min_k(), -1);
  EXPECT_EQ(l.Max_k(), -1);
  EXPECT_TRUE(l.IsTrivial());
  l.AddPair(5, std::make_unique<TSingleValue>(QStringLiteral("x")));
  l.AddPair(1, std::make_unique<TRangeValue>(1, 3));
  l.AddPair(3, std::make_unique<TSingleValue>(QStringLiteral("y")));
  ASSERT_EQ(l.PairCount(), 3);
  EXPECT_EQ(l.GetPair(0)->k(), 1);
  EXPECT_EQ(l.GetPair(1)->k(), 3);
  EXPECT_EQ(l.GetPair(2)->k(), 5);
  EXPECT_FALSE(l.IsTrivial());
  l.AddPair(1, std::make_unique<TSingleValue>(QStringLiteral("2")));  // replaces
  EXPECT_EQ(l.PairCount(), 3);
  EXPECT_EQ(l.GetPair_By_k(1)->Value()->asString(), QStringLiteral("2"));
  EXPECT_TRUE(l.IsTrivial());
  EXPECT_TRUE(l.AffectedParamSet().test(3));
  EXPECT_FALSE(l.AffectedParamSet().test(2));

  TPairList general;
  general.AddPair(1, std::make_unique<TRangeValue>(1, 3));
  general.AddPair(3, std::make_unique<TEnumValue>(QStringList{QStringLiteral("Y"), QStringLiteral("Z")}, QString()));
  general.AddPair(5, std::make_unique<TSingleValue>(QStringLiteral("*")));
  EXPECT_TRUE(l.SameParamSet(general));
  EXPECT_TRUE(l.CanBeDerivedFrom(general));
  EXPECT_FALSE(l.Equal(general));
  general.AddPair(6, std::make_unique<TSingleValue>(QStringLiteral("*")));
  EXPECT_FALSE(l.SameParamSet(general));
}

}  // namespace
