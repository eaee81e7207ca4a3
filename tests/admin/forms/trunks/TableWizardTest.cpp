// The table wizard's values, column definitions and pair lists on their own.
#include <gtest/gtest.h>

#include "TableImage.h"
#include "TableWizard.h"

#include <QFile>

namespace {

// The cases fix the matcher's rules: comparison is case-sensitive and covers the whole value, and
// a trailing "*" accepts any rest, even none. So "ISDN" matches "ISDN*" while "ISD" does not, and
// "YESNO" does not match "YES". An empty pattern accepts the empty value but not "x".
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
  // The bounds are passed in descending order here and ascending elsewhere. Text, default and
  // choices still run from 1 up to 26, so callers need not order them.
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
  // A value is trivial when it leaves nothing to choose: a range of one number, or an enumeration
  // with one item or none.
  EXPECT_TRUE(TRangeValue(4, 4).IsTrivial());

  // With an empty default, the first item serves as the default, which the text form appends in
  // angle brackets: {YES,NO, <YES>}.
  TEnumValue yesNo({QStringLiteral("YES"), QStringLiteral("NO")}, QString());
  EXPECT_EQ(yesNo.asString(), QStringLiteral("{YES,NO, <YES>}"));
  // An enumeration looks up a text without regard to case, while a single value compares exactly,
  // so "yes" passes the first check and fails the second.
  EXPECT_TRUE(yesNo.IsCorrectValue(QStringLiteral("yes")));
  EXPECT_FALSE(TSingleValue(QStringLiteral("YES")).IsCorrectValue(QStringLiteral("yes")));
  EXPECT_EQ(TEnumValue().asString(), QStringLiteral("{}"));
  EXPECT_TRUE(TEnumValue().IsTrivial());
  EXPECT_TRUE(TEnumValue({QStringLiteral("A")}, QString()).IsTrivial());
  EXPECT_EQ(TEnumValue::ValuesListToString({QStringLiteral("ESF"), QStringLiteral("D4(SF)")}, QStringLiteral("ESF")),
            QStringLiteral("{ESF,D4(SF), <ESF>}"));
  // An item holding a blank or a quote is wrapped in quotes, and its inner quotes are doubled. The
  // default is printed as given, even when it is not among the items.
  EXPECT_EQ(TEnumValue::ValuesListToString({QStringLiteral("a b"), QStringLiteral("say \"hi\"")}, QStringLiteral("x")),
            QStringLiteral("{\"a b\",\"say \"\"hi\"\"\", <x>}"));
  // A list of one empty string prints as a pair of quotes, which keeps it distinct from an empty
  // list.
  EXPECT_EQ(CommaText({QString()}), QStringLiteral("\"\""));

  // Copies keep the kind; an enumeration's copy takes the source's default.
  TEnumValue withDefault({QStringLiteral("E1"), QStringLiteral("T1")}, QStringLiteral("T1"));
  // The copy is a separate object owned by the caller. It is made through the base type, so the
  // concrete kind has to come from the source object.
  std::unique_ptr<TAbstrValue> copy = withDefault.CopyOf();
  EXPECT_TRUE(copy->Equal(withDefault));
  EXPECT_EQ(copy->GetDefaultValue(), QStringLiteral("T1"));
  // Equality of enumerations ignores both case and the order of items: {t1,e1} equals {E1,T1}.
  EXPECT_TRUE(TEnumValue({QStringLiteral("t1"), QStringLiteral("e1")}, QString()).Equal(withDefault));
  try {
    TSingleValue s;
    // Assigning across kinds throws instead of converting. The message names the target type first
    // and the source type in parentheses.
    s.Assign(r);
    FAIL();
  } catch (const ETableWizardError& e) {
    EXPECT_EQ(e.Text(), QStringLiteral("TSingleValue : invalid type cast (TRangeValue)"));
  }
  // The free function accepts null on either side: two nulls are equal, and a value never equals
  // null. Values of different kinds compare unequal without throwing, unlike Assign.
  EXPECT_TRUE(ValuesEqual(nullptr, nullptr));
  EXPECT_FALSE(ValuesEqual(&r, nullptr));
  EXPECT_FALSE(r.Equal(yesNo));
}

TEST(TableWizardColumns, Definitions) {
  TtwTableColumns c;
  // Column indexes run on across tables in the order of definition: VOICE takes 0 to 5 and DATA 6
  // and 7. Table and column names are looked up without regard to case.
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
  // The bounds are inclusive, and a first index above the last yields an empty list. The output
  // list still holds two names from the call before, so it has to be cleared, not appended to.
  c.GetColRange(3, 2, range);
  EXPECT_TRUE(range.isEmpty());

  c.Parse(QStringLiteral(" FIRST , SECOND ( A b , C )"));  // blanks inside and at the end of names count
  // Leading blanks are dropped but trailing ones stay, so the names become "FIRST ", "SECOND " and
  // "A b ". A table without parentheses has width 0 and uses up no index, which is why the second
  // table also starts at 0.
  EXPECT_EQ(c.TableWidth(QStringLiteral("FIRST ")), 0);
  EXPECT_EQ(c.TableFstCol(QStringLiteral("SECOND ")), 0);
  EXPECT_EQ(c.ColumnName(0), QStringLiteral("A b "));

  struct Bad {
    const char* definition;
    const char* error;
  };
  // Column names must be unique over the whole definition, not just within a table, and "B" and
  // "b" count as the same name. The same object is parsed again for each case, so a definition
  // must not be judged against names left from an earlier one.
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
  // The limit is 255 columns. The generated text ends in a comma, and closing the table right
  // after it adds no column, so C0 to C254 give exactly 255; one further name makes the parse
  // throw.
  QString many = QStringLiteral("T(");
  for (int i = 0; i < 255; ++i) many += QStringLiteral("C%1,").arg(i);
  c.Parse(many + QLatin1Char(')'));
  EXPECT_EQ(c.Count(), 255);
  EXPECT_THROW(c.Parse(many + QStringLiteral("ONE_MORE)")), ETableWizardError);
}

TEST(TableWizardPairs, OrderedByColumn) {
  TPairList l;
  // With no pairs there is no lowest or highest column, which both queries report as -1. An empty
  // list also counts as trivial.
  EXPECT_EQ(l.Min_k(), -1);
  EXPECT_EQ(l.Max_k(), -1);
  EXPECT_TRUE(l.IsTrivial());
  // Pairs are added in the order 5, 1, 3 and read back as 1, 3, 5. Positions in the list therefore
  // follow the column number, and a later insertion can shift them. The list takes ownership of
  // each value.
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
  // The range was the one pair that left a choice. With the single value "2" in its place every
  // pair is fixed, so the whole list becomes trivial.
  EXPECT_TRUE(l.IsTrivial());
  // The set has one bit for each column, indexed by column number and not by position in the list:
  // 1, 3 and 5 are set here.
  EXPECT_TRUE(l.AffectedParamSet().test(3));
  EXPECT_FALSE(l.AffectedParamSet().test(2));

  // A broader list over the same columns. Each value of the narrower one fits its counterpart: 2
  // lies in [1..3], "y" is in {Y,Z} when case is ignored, and "x" matches "*". Being derivable is
  // therefore weaker than being equal.
  TPairList general;
  general.AddPair(1, std::make_unique<TRangeValue>(1, 3));
  general.AddPair(3, std::make_unique<TEnumValue>(QStringList{QStringLiteral("Y"), QStringLiteral("Z")}, QString()));
  general.AddPair(5, std::make_unique<TSingleValue>(QStringLiteral("*")));
  EXPECT_TRUE(l.SameParamSet(general));
  EXPECT_TRUE(l.CanBeDerivedFrom(general));
  EXPECT_FALSE(l.Equal(general));
  // One extra column is enough to make the column sets differ, even though its value is a
  // wildcard.
  general.AddPair(6, std::make_unique<TSingleValue>(QStringLiteral("*")));
  EXPECT_FALSE(l.SameParamSet(general));
}


// ---- rules ---------------------------------------------------------------------------------

TtwTableColumns& pcmColumns() {
  // Shared by the rule and derivation tests and parsed on the first call only. It holds 6 + 6 + 32
  // = 44 columns, so its indexes are not those of the real PCM table, which has 47; use col() with
  // these rows and the tci_ constants with the others.
  static TtwTableColumns c;
  if (c.Count() == 0) {
    QString timeSlots;
    // Each name is added with a comma in front, so mid(1) below removes the first one; a comma
    // right after the parenthesis would otherwise open the column list.
    for (int i = 0; i < 32; ++i) timeSlots += QStringLiteral(",M%1").arg(i);
    c.Parse(QStringLiteral("CIRCUIT(TYPE,PRESENT,ENABLED,SERVICE,FRAME,LINE),VOICE(SIGNALING,PROTOCOL,SIDE,BCALLOC,GROUP,PROFILE),"
                           "SLOTS(") + timeSlots.mid(1) + QLatin1Char(')'));
  }
  return c;
}

int col(const char* name) { return pcmColumns().ColumnIndex(QLatin1String(name)); }

// Builds a row as wide as the whole column set, because rules address cells by absolute column
// index. Cells not listed stay empty.
TTableRow row(std::initializer_list<std::pair<const char*, const char*>> cells) {
  TTableRow r;
  for (int i = 0; i < pcmColumns().Count(); ++i) r << QString();
  for (const auto& [c, v] : cells) r[col(c)] = QLatin1String(v);
  return r;
}

// Approves every column, for checks that should depend on cell values alone.
TColumnSet all() {
  TColumnSet s;
  s.set();
  return s;
}

TEST(TableWizardRules, FormsOfTheLanguage) {
  TTableWizardRule r;
  ASSERT_TRUE(r.Parse(QStringLiteral("PRESENT:YES=>ENABLED:{YES,NO}"), pcmColumns()));
  ASSERT_EQ(r.Antecedent().PairCount(), 1);
  ASSERT_EQ(r.Conclusion().PairCount(), 1);
  EXPECT_EQ(r.Conclusion().GetPair(0)->Value()->asString(), QStringLiteral("{YES,NO, <YES>}"));
  EXPECT_TRUE(r.ApplicableTo(row({{"PRESENT", "YES"}}), all()));
  r.Parse(QStringLiteral("PRESENT:YES =>ENABLED:{YES,NO}"), pcmColumns());  // the blank belongs to the value
  EXPECT_FALSE(r.ApplicableTo(row({{"PRESENT", "YES"}}), all()));

  // An unquoted value may contain blanks and parentheses, and ends at a comma or at "=>". A
  // bracketed column range expands to one pair for each column, so M0 to M22 gives 23 pairs
  // sharing the value {V}.
  r.Parse(QStringLiteral("TYPE:T1,SERVICE:Voice (full),SIGNALING:ISDN=>[M0..M22]:{V}"), pcmColumns());
  EXPECT_EQ(r.Antecedent().PairCount(), 3);
  EXPECT_EQ(r.Conclusion().PairCount(), 23);
  EXPECT_EQ(r.Conclusion().Min_k(), col("M0"));
  // A column range may be written from high to low; it covers the same columns.
  TTableWizardRule reversed;
  reversed.Parse(QStringLiteral("TYPE:T1,SERVICE:Voice (full),SIGNALING:ISDN=>[M22..M0]:{V}"), pcmColumns());
  EXPECT_TRUE(reversed.Conclusion().SameParamSet(r.Conclusion()));

  r.Parse(QStringLiteral("{M1..M15,M17..M31}:{V}"), pcmColumns());  // no "=>": all antecedent
  // The braces list two ranges of 15 columns each, M1 to M15 and M17 to M31. M16 lies in the gap,
  // so looking it up returns null.
  EXPECT_EQ(r.Antecedent().PairCount(), 30);
  EXPECT_EQ(r.Conclusion().PairCount(), 0);
  EXPECT_FALSE(r.Antecedent().GetPair_By_k(col("M16")));

  r.Parse(QStringLiteral("=>PROFILE:*"), pcmColumns());
  EXPECT_TRUE(r.ApplicableTo(row({}), TColumnSet()));  // an empty antecedent applies to every row

  // A marked default goes to the first column only; a mark not among the items is ignored.
  r.Parse(QStringLiteral("=>{SIGNALING,SIDE}:{MFCR2,ISDN,<ISDN>}"), pcmColumns());
  EXPECT_EQ(r.Conclusion().GetConcPair_By_k(col("SIGNALING"))->GetDefaultValue(), QStringLiteral("ISDN"));
  EXPECT_EQ(r.Conclusion().GetConcPair_By_k(col("SIDE"))->GetDefaultValue(), QStringLiteral("MFCR2"));
  r.Parse(QStringLiteral("=>SIGNALING:{<CAS>,MFCR2,ISDN}"), pcmColumns());
  // CAS appears only as the mark and never as an item, so it is not offered, and the first real
  // item becomes the default.
  EXPECT_EQ(r.Conclusion().GetConcPair(0)->GetDefaultValue(), QStringLiteral("MFCR2"));

  // Quoted texts hold commas, colons and the separator; a doubled quote is one.
  r.Parse(QStringLiteral("PROTOCOL:\"a,b:c=>\"\"d\"\"\"=>GROUP:[1..8]"), pcmColumns());
  // The stored value is the plain text with the outer quotes removed and the doubled ones reduced.
  // The separator inside the quotes did not split the rule, as the conclusion below shows.
  EXPECT_EQ(r.Antecedent().GetPair(0)->Value()->asString(), QStringLiteral("a,b:c=>\"d\""));
  EXPECT_EQ(r.Conclusion().GetPair(0)->Value()->asString(), QStringLiteral("[1..8]"));
}

TEST(TableWizardRules, ErrorsAreExact) {
  struct Bad {
    const char *rule, *error;
  };
  // The message depends on where reading stopped. A range cut off after ".." reports the end of
  // the rule, but one cut off after its upper bound reports the missing bracket. An unknown column
  // is named in the message when it stands alone, but not when it is the end of a range.
  const Bad bad[] = {
      {"PROTOCOL:\"open", "non-terminated str"},
      {"GROUP:[", "Unexpected end of rule"},
      {"GROUP:[1-8]", "\"..\" was expected"},
      {"GROUP:[1..", "Unexpected end of rule"},
      {"GROUP:[1..8", "\"]\" was expected"},
      {"ENABLED:{YES..NO}", "Invalid enum specification"},
      {"ENABLED:{YES,NO", "non-terminated enum"},
      {"[M0..NOPE]:V", "Column is not defined"},
      {"{M0..NOPE}:V", "Column is not defined"},
      {":V", "Unknown symbol"},
      {"ENABLED:YES=>GROUP::", "Unknown symbol"},
      {"ENABLED YES", "Colon expected"},
      {"{}:V", "Column list can't be an empty"},
      {"NOPE:V", "Column \"NOPE\" is not defined"},
      {"=>ENABLED:YES=>GROUP:1", "Unexpected symbol \"=>\""},
  };
  for (const Bad& b : bad) {
    TTableWizardRule r;
    try {
      r.Parse(QLatin1String(b.rule), pcmColumns());
      ADD_FAILURE() << b.rule;
    } catch (const ETableWizardError& e) {
      EXPECT_EQ(e.Text(), QLatin1String(b.error)) << b.rule;
    }
  }
  // Nesting deep enough to exhaust the stack is a syntax error like any other.
  for (const char* open : {"[", "{", "<", "[{<"}) {
    // Builds 5000 openers that are never closed, or 15000 characters for the mixed pattern. The
    // parser has to bound its recursion and throw, since a stack overflow could not be caught
    // here.
    QString deep = QStringLiteral("GROUP:");
    for (int i = 0; i < 5000; ++i) deep += QLatin1String(open);
    TTableWizardRule r;
    try {
      r.Parse(deep, pcmColumns());
      ADD_FAILURE() << open;
    } catch (const ETableWizardError& e) {
      EXPECT_EQ(e.Text(), QStringLiteral("Unknown symbol")) << open;
    }
  }
  TTableWizardRule partial;  // what was read before the error stays
  // ENABLED:YES was already added when NOPE was refused, and it is not rolled back. A caller that
  // catches the error is left with a partly filled rule.
  EXPECT_THROW(partial.Parse(QStringLiteral("ENABLED:YES,NOPE:V"), pcmColumns()), ETableWizardError);
  EXPECT_EQ(partial.Antecedent().PairCount(), 1);
}

TEST(TableWizardRules, ApplyingToARow) {
  TTableWizardRule r;
  r.Parse(QStringLiteral("TYPE:T1,ENABLED:YES=>FRAME:{ESF,D4(SF)},LINE:{B8ZS,AMI}"), pcmColumns());
  // The approved set holds the columns whose values may be relied on. An antecedent is tested
  // against these, and applying a rule adds the columns it concludes on, which lets later rules
  // build on them.
  TColumnSet approved;
  approved.set(std::size_t(col("TYPE")));
  approved.set(std::size_t(col("ENABLED")));
  TTableRow cells = row({{"TYPE", "T1"}, {"ENABLED", "YES"}, {"FRAME", "D4(SF)"}, {"LINE", "HDB3"}});
  TTableRow user = row({{"FRAME", "ESF"}, {"LINE", "AMI"}});
  // For each concluded column, the cell's own value is tried first, then the user's, then the
  // default. D4(SF) is in the FRAME list and stays; HDB3 is not in {B8ZS,AMI}, so the user's AMI
  // replaces it.
  EXPECT_TRUE(r.ApplicateTo(cells, &user, approved));
  EXPECT_EQ(cells[col("FRAME")], QStringLiteral("D4(SF)"));  // accepted: kept, whatever the user chose
  EXPECT_EQ(cells[col("LINE")], QStringLiteral("AMI"));      // refused: the user's value
  EXPECT_TRUE(approved.test(std::size_t(col("LINE"))));
  cells[col("LINE")] = QStringLiteral("HDB3");
  user[col("LINE")] = QStringLiteral("HDB3");  // the user's value is refused too: the default
  r.ApplicateTo(cells, &user, approved);
  EXPECT_EQ(cells[col("LINE")], QStringLiteral("B8ZS"));
  // Not applicable: an antecedent column not approved, or holding another value.
  TTableRow e1 = row({{"TYPE", "E1"}, {"ENABLED", "YES"}, {"LINE", "HDB3"}});
  // The row of user values is optional. A rule that does not apply returns false and leaves the
  // row untouched, even a cell its conclusion would have refused.
  EXPECT_FALSE(r.ApplicateTo(e1, nullptr, approved));
  EXPECT_EQ(e1[col("LINE")], QStringLiteral("HDB3"));
  // The cells match the antecedent, but no column is approved, so the rule still does not apply.
  EXPECT_FALSE(r.ApplicableTo(row({{"TYPE", "T1"}, {"ENABLED", "YES"}}), TColumnSet()));

  // Merging: same antecedent, conclusions that do not conflict.
  TTableWizardRule more, conflicting;
  more.Parse(QStringLiteral("TYPE:T1,ENABLED:YES=>SERVICE:{Voice (full)}"), pcmColumns());
  conflicting.Parse(QStringLiteral("TYPE:T1,ENABLED:YES=>LINE:AMI"), pcmColumns());
  // Merging adds the SERVICE pair to the existing FRAME and LINE pairs, giving 3. The other rule
  // also concludes on LINE, and such an overlap prevents a merge.
  EXPECT_TRUE(r.Merge(more));
  EXPECT_EQ(r.Conclusion().PairCount(), 3);
  EXPECT_FALSE(r.CanBeMerged(conflicting));
  EXPECT_TRUE(r.Conclusion().Intersected(conflicting.Conclusion()));
  // One slot for each column, null until a rule supplies a value. GetRange answers for the column
  // asked, and also fills the slots of the rule's other conclusions, as SERVICE shows. The
  // pointers are not owned by this vector.
  std::vector<const TAbstrValue*> values(std::size_t(pcmColumns().Count()), nullptr);
  TValueRangeInfo range;
  range.Values = &values;
  EXPECT_TRUE(r.GetRange(col("LINE"), range));
  EXPECT_TRUE(range.Valid);
  EXPECT_EQ(range.Value->asString(), QStringLiteral("{B8ZS,AMI, <B8ZS>}"));
  EXPECT_NE(values[std::size_t(col("SERVICE"))], nullptr);
  EXPECT_FALSE(r.GetRange(col("GROUP"), range));
}

// ---- derivation ----------------------------------------------------------------------------

void addRules(TTableWizard& w, std::initializer_list<const char*> rules) {
  // NewRule returns a rule that the wizard keeps, and it is parsed in place. The order of the
  // texts matters, since a later rule can override an earlier one with the same antecedent.
  for (const char* r : rules) w.NewRule()->Parse(QLatin1String(r), pcmColumns());
}

TEST(TableWizardDerivation, RulesChainFromTheFirstColumn) {
  TTableWizard w;
  // The rules are added in the wrong order on purpose: the first needs PRESENT, which the second
  // supplies. Sorting by the last antecedent column puts the TYPE rule first, so one pass can
  // settle PRESENT and then ENABLED.
  addRules(w, {"PRESENT:YES=>ENABLED:{YES,NO}", "TYPE:{T1,E1}=>PRESENT:{YES,NO}"});
  EXPECT_FALSE(w.RulesChecked());
  TTableRow r = row({{"TYPE", "T1"}, {"GROUP", "7"}});
  // The first derivation also prepares the rules, which is why RulesChecked turns true without a
  // separate StartDerivation call.
  w.DoDerivation(-1, r, 0, -1, nullptr);
  EXPECT_TRUE(w.RulesChecked());
  EXPECT_EQ(w.GetRule(0)->Antecedent().Max_k(), col("TYPE"));  // sorted by the antecedent's last column
  EXPECT_EQ(r[col("PRESENT")], QStringLiteral("YES"));
  EXPECT_EQ(r[col("ENABLED")], QStringLiteral("YES"));
  EXPECT_EQ(r[col("GROUP")], QString());  // no rule speaks of it
  EXPECT_EQ(w.UDFGroupCount(), 0);        // group -1 records nothing

  std::vector<const TAbstrValue*> values;
  // GetValues returns whether the requested column has a value, and sizes and fills the vector for
  // the caller. A column on which no applicable rule concludes gets null.
  EXPECT_TRUE(w.GetValues(-1, r, col("ENABLED"), values));
  EXPECT_EQ(values[std::size_t(col("ENABLED"))]->asString(), QStringLiteral("{YES,NO, <YES>}"));
  EXPECT_FALSE(w.GetValues(-1, r, col("GROUP"), values));
  EXPECT_EQ(values[std::size_t(col("GROUP"))], nullptr);
  const TAbstrValue* v = nullptr;
  EXPECT_TRUE(w.GetValue(-1, r, 0, col("PRESENT"), v));
  EXPECT_EQ(v->asString(), QStringLiteral("{YES,NO, <YES>}"));
}

TEST(TableWizardDerivation, EqualAntecedentsMergeOrKeepTheLaterValue) {
  TTableWizard w;
  // The three antecedents are equal. The first two rules conclude on different columns and become
  // one; the third also concludes on FRAME, so it stays separate and is applied after them.
  addRules(w, {"TYPE:T1=>FRAME:{ESF,D4(SF)}", "TYPE:T1=>LINE:{B8ZS,AMI}", "TYPE:T1=>FRAME:D4(SF)"});
  w.StartDerivation();
  ASSERT_EQ(w.RuleCount(), 2);  // the first two merged; the third conflicts on FRAME
  EXPECT_EQ(w.GetRule(0)->Conclusion().PairCount(), 2);
  // ESF is allowed by the merged rule but not by the later one, which accepts D4(SF) alone and so
  // replaces it.
  TTableRow r = row({{"TYPE", "T1"}, {"FRAME", "ESF"}});
  w.DoDerivation(-1, r, 0, -1, nullptr);
  EXPECT_EQ(r[col("FRAME")], QStringLiteral("D4(SF)"));  // the later rule decides
  EXPECT_EQ(r[col("LINE")], QStringLiteral("B8ZS"));
  w.StartDerivation();  // nothing new: not sorted again
  EXPECT_EQ(w.RuleCount(), 2);
  TTableWizard u;
  addRules(u, {"TYPE:T1=>FRAME:{ESF,D4(SF)}", "TYPE:T1=>LINE:{B8ZS,AMI}"});
  // This flag keeps a rule from being merged away, so both stay although their conclusions do not
  // conflict. It has to be set before StartDerivation, which does the merging.
  u.GetRule(1)->Undropable = true;
  u.StartDerivation();
  EXPECT_EQ(u.RuleCount(), 2);
}

TEST(TableWizardDerivation, RememberedChoicesComeBack) {
  TTableWizard w;
  addRules(w, {"TYPE:{T1,E1}=>PRESENT:{YES,NO}", "PRESENT:YES=>ENABLED:{YES,NO}"});
  // The third argument of the derivation is the column just changed. Naming ENABLED records its NO
  // as a user rule, which the derivation of the blank row then uses in place of the default YES.
  TTableRow r = row({{"TYPE", "T1"}, {"PRESENT", "YES"}, {"ENABLED", "NO"}});
  w.DoDerivation(3, r, col("ENABLED"), -1, nullptr);  // the user chose NO; group 3 is group 0 here
  EXPECT_EQ(r[col("ENABLED")], QStringLiteral("NO"));
  EXPECT_EQ(w.UDFGroupCount(), 1);
  TTableRow blanked = row({{"TYPE", "T1"}});
  w.DoDerivation(0, blanked, 0, -1, nullptr);
  EXPECT_EQ(blanked[col("PRESENT")], QStringLiteral("YES"));
  EXPECT_EQ(blanked[col("ENABLED")], QStringLiteral("NO"));  // offered and accepted

  // Retentive: one group per row; a remembered value never undoes the change just made.
  TTableWizard rw;
  rw.Retentive = true;
  addRules(rw, {"TYPE:{T1,E1}=>PRESENT:{YES,NO}", "PRESENT:YES=>ENABLED:{YES,NO}"});
  TTableRow a = row({{"TYPE", "T1"}, {"PRESENT", "YES"}, {"ENABLED", "NO"}});
  rw.DoDerivation(2, a, col("ENABLED"), -1, nullptr);
  // Groups are created up to the index used, so deriving for group 2 gives three groups, with 0
  // and 1 still empty.
  EXPECT_EQ(rw.UDFGroupCount(), 3);
  // The group still remembers NO from the derivation before. The cell now being changed must win
  // over that memory, or the user could never switch back.
  a[col("ENABLED")] = QStringLiteral("YES");
  rw.DoDerivation(2, a, col("ENABLED"), -1, nullptr);
  EXPECT_EQ(a[col("ENABLED")], QStringLiteral("YES"));
  TTableRow other = row({{"TYPE", "T1"}});
  rw.DoDerivation(1, other, 0, -1, nullptr);  // another row's group remembers nothing yet
  EXPECT_EQ(other[col("ENABLED")], QStringLiteral("YES"));
  rw.ExchangeGroups(1, 2);
  rw.DeleteGroup(1);
  EXPECT_EQ(rw.UDFGroupCount(), 2);

  TTableWizard g;
  auto rule = std::make_unique<TTableWizardRule>();
  rule->AddConcPair(col("FRAME"), std::make_unique<TSingleValue>(QStringLiteral("ESF")));
  // A rule without conclusions is not stored, and -1 is returned. Otherwise the result is the
  // rule's position within its group, here 0, and the missing groups up to 5 are created.
  EXPECT_EQ(g.AddUDFRule(-1, std::make_unique<TTableWizardRule>()), -1);
  EXPECT_EQ(g.AddUDFRule(5, std::move(rule)), 0);
  EXPECT_EQ(g.UDFGroupCount(), 6);
  EXPECT_EQ(g.UDFRule(5, 0)->Conclusion().GetConcPair(0)->FDefaultValue, QStringLiteral("ESF"));
  // Valid groups are 0 to 5; asking past the end gives null, so callers have to check.
  EXPECT_EQ(g.UDFGroup(6), nullptr);
  g.ClearUDFRules();
  EXPECT_EQ(g.UDFGroupCount(), 0);
}

// ---- the PCM table -------------------------------------------------------------------------

TPCMRuleTexts sampleTexts(bool steNotPcm = false) {
  TPCMRuleTexts t;
  t.SupportSTEbutNotPCM = steNotPcm;
  // The user and network lists divide this list between the two sides, so a text added here also
  // needs a place in one of them.
  t.CasT1 = {QStringLiteral("E&M Wink"), QStringLiteral("E&M Immediate"), QStringLiteral("Loop Start")};
  t.CasT1User = {QStringLiteral("Loop Start")};
  t.CasT1Network = {QStringLiteral("E&M Wink"), QStringLiteral("E&M Immediate")};
  t.MfcR2 = {QStringLiteral("ITU"), QStringLiteral("Brazil")};
  // Order matters in these lists, because the first text serves as the default: a circuit switched
  // to E1 ends up with ETSI.
  t.PriE1 = {QStringLiteral("ETSI"), QStringLiteral("QSIG")};
  t.PriT1 = {QStringLiteral("NI2"), QStringLiteral("DMS100"), QStringLiteral("5ESS")};
  return t;
}

// Writes each pair as column=value in list order. As pairs are sorted by column, the text does not
// depend on how a rule was written, which makes it fit for a stored comparison.
QString describe(const TPairList& l, const TtwTableColumns& c) {
  QStringList parts;
  for (int i = 0; i < l.PairCount(); ++i)
    parts << c.ColumnName(l.GetPair(i)->k()) + QLatin1Char('=') + l.GetPair(i)->Value()->asString();
  return parts.join(QLatin1Char(' '));
}

// Every rule as the parser reads it, against the stored copy (VELM_UPDATE_GOLDEN=1 writes it anew).
TEST(PCMTable, TheFortyTwoRulesReadAsStored) {
  TtwTableColumns c;
  c.Parse(PCMColumnsDefinition());
  // The rules find columns by name while the code uses the tci_ constants. These checks tie the
  // two together, so a column inserted into the definition without updating the constants shows up
  // here.
  ASSERT_EQ(c.Count(), 47);
  EXPECT_EQ(c.ColumnIndex(QStringLiteral("M0")), tci_DATA_MAP0);
  EXPECT_EQ(c.ColumnIndex(QStringLiteral("VelmNAME_PCM")), tci_PCM_VelmNAME);
  EXPECT_EQ(c.ColumnIndex(QStringLiteral("CHRATE")), tci_DATA_CHRATE);
  QString out;
  for (bool ste : {false, true}) {
    const QStringList rules = PCMTableRules(sampleTexts(ste));
    ASSERT_EQ(rules.size(), 42);
    out += ste ? QStringLiteral("# a model with S/T but no PCM\n") : QStringLiteral("# every other model\n");
    for (int i = 0; i < rules.size(); ++i) {
      TTableWizardRule r;
      ASSERT_NO_THROW(r.Parse(rules.at(i), c)) << rules.at(i).toStdString();
      out += QStringLiteral("%1: %2 => %3\n").arg(i + 1).arg(describe(r.Antecedent(), c), describe(r.Conclusion(), c));
    }
  }
  const QString path = QStringLiteral(VELM_GOLDEN_DIR "/pcm_rules.txt");
  // The inner file object closes at the end of this block, which flushes the text before it is
  // read again below. With the variable set, the comparison reads back what was just written, so
  // only a run without it can detect a changed rule.
  if (qEnvironmentVariableIsSet("VELM_UPDATE_GOLDEN")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out.toUtf8());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  const QStringList actual = out.split(QLatin1Char('\n'));
  // The line counts have to agree before the loop, which indexes both lists by the size of one.
  ASSERT_EQ(actual.size(), expected.size());
  for (int i = 0; i < actual.size(); ++i) EXPECT_EQ(actual.at(i), expected.at(i)) << "line " << i + 1;
  EXPECT_TRUE(IsCircuitTable(QStringLiteral("MAP")));
  EXPECT_FALSE(IsCircuitTable(QStringLiteral("map")));
}

// Circuit 0 an enabled T1 voice circuit; no circuit at position 1.
TTableRow t1Circuit() {
  TTableRow r;
  for (int i = 0; i < 47; ++i) r << QString();
  const std::pair<int, const char*> cells[] = {
      {tci_PCM_TYPE, "T1"},         {tci_PCM_PRESENT, "YES"},       {tci_PCM_ENABLED, "YES"},
      {tci_PCM_FRAME, "D4(SF)"},    {tci_PCM_LINE, "B8ZS"},         {tci_PCM_SERVICE, "Voice (full)"},
      {tci_PCM_VelmNAME, "Master"}, {tci_VOICE_TYPE, "ISDN"},       {tci_VOICE_PROTOCOL, "NI2"},
      {tci_VOICE_SIDE, "User"},     {tci_VOICE_BCALLOC, "First available from top"}, {tci_VOICE_GROUP, "1"}};
  for (const auto& [c, v] : cells) r[c] = QLatin1String(v);
  // M0 to M22 carry V, 23 in all, and the other nine slots carry N.
  for (int m = 0; m < 32; ++m) r[tci_DATA_MAP0 + m] = m < 23 ? QStringLiteral("V") : QStringLiteral("N");
  return r;
}

struct PCMImage {
  // The callback supplies circuits by zero-based position: circuit 0 has a row, and any other
  // position returns nullopt. The type given last fills the TYPE cell of a position without a
  // circuit.
  PCMImage() : image(sampleTexts(), [](int i) { return i == 0 ? std::optional<TTableRow>(t1Circuit()) : std::nullopt; }, 2,
                     QStringLiteral("T1")) {
    // The row count includes the blank heading row, so two circuits need three rows. Count,
    // retention and the profile callback are all set before Load, which fills and derives the rows
    // using them.
    image.SetRowCount(3);
    image.Wizard().Retentive = true;
    // The callback captures this object to count its calls, so the object must stay where it was
    // built; each test keeps it as a local variable.
    image.DefaultProfileOf = [this](const TTableRow& r) {
      ++profileAsks;
      return std::optional<QString>(r.at(tci_VOICE_TYPE) == QLatin1String("ISDN") ? QStringLiteral("Carrier PRI") : QString());
    };
    image.Load();
  }
  TPCMTableImage image;
  int profileAsks = 0;
};

TEST(PCMTable, LoadedRows) {
  PCMImage p;
  for (const QString& cell : p.image.GetRow(0)) EXPECT_TRUE(cell.isEmpty());
  // Circuit i appears in row i + 1, since row 0 is the heading and stays blank.
  TTableRow& r1 = p.image.GetRow(1);
  EXPECT_EQ(r1.at(tci_PCM_FRAME), QStringLiteral("D4(SF)"));
  EXPECT_EQ(r1.at(tci_VOICE_PROTOCOL), QStringLiteral("NI2"));
  EXPECT_EQ(r1.at(tci_DATA_MAP0 + 23), QStringLiteral("N"));
  EXPECT_EQ(p.image.GetRowValueCount(1, QStringLiteral("M0"), QStringLiteral("M23"), QStringLiteral("V")), 23);
  TTableRow& r2 = p.image.GetRow(2);  // no circuit there
  EXPECT_EQ(r2.at(tci_PCM_TYPE), QStringLiteral("T1"));
  // A missing circuit is marked PRESENT = NO. The cells that depend on a present circuit are left
  // empty instead of taking defaults.
  EXPECT_EQ(r2.at(tci_PCM_PRESENT), QStringLiteral("NO"));
  EXPECT_TRUE(r2.at(tci_PCM_ENABLED).isEmpty());
  EXPECT_TRUE(r2.at(tci_PCM_SERVICE).isEmpty());
  // Values come in row order, and the blank heading cell is not among them. The filtered form
  // below keeps just the rows whose PRESENT is NO, which leaves row 2.
  EXPECT_EQ(p.image.GetColumnValues(tci_PCM_PRESENT), (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
  EXPECT_EQ(p.image.GetFilteredColumnValues(tci_PCM_TYPE, tci_PCM_PRESENT, QStringLiteral("NO")), QStringList{QStringLiteral("T1")});
  QStringList choices;
  ASSERT_TRUE(p.image.GetChoices(1, tci_VOICE_GROUP, choices));
  EXPECT_EQ(choices.size(), 26);
  // Replaces the choices of the profile rule in a loaded table; the next GetChoices already
  // returns the new list, with no reload.
  p.image.UpdateVoiceProfileRule1({QStringLiteral("Carrier PRI"), QStringLiteral("Default")});
  ASSERT_TRUE(p.image.GetChoices(1, tci_VOICE_PROFILE, choices));
  EXPECT_EQ(choices, (QStringList{QStringLiteral("Carrier PRI"), QStringLiteral("Default")}));
  QString inf, sup;
  // This call takes a table name and a column counted within that table. VOICE starts at absolute
  // column 7, hence the subtraction. The bounds are returned as text.
  EXPECT_TRUE(p.image.GetRange(QStringLiteral("VOICE"), 1, tci_VOICE_GROUP - 7, inf, sup));
  EXPECT_EQ(inf, QStringLiteral("1"));
  EXPECT_EQ(sup, QStringLiteral("26"));
}

TEST(PCMTable, TypeChangesAndBack) {
  PCMImage p;
  int profileRuleCalls = 0;
  p.image.OnNeedUpdateVoiceProfileRules = [&](int, int) { ++profileRuleCalls; };
  EXPECT_FALSE(p.image.ChangeData(1, tci_PCM_TYPE, QStringLiteral("T1")));  // unchanged: nothing
  ASSERT_TRUE(p.image.ChangeData(1, QStringLiteral("TYPE"), QStringLiteral("E1")));
  // The reference is kept through the following changes and read after each, so ChangeData has to
  // update the row in place.
  TTableRow& r = p.image.GetRow(1);
  // D4(SF), B8ZS and NI2 are not accepted for E1, and nothing has been remembered for that type
  // yet, so each cell falls back to its default. The time slots are laid out anew: M0 and M16
  // become N and M31 becomes V.
  EXPECT_EQ(r.at(tci_PCM_FRAME), QStringLiteral("16 Frame CRC"));
  EXPECT_EQ(r.at(tci_PCM_LINE), QStringLiteral("HDB3"));
  EXPECT_EQ(r.at(tci_DATA_MAP0), QStringLiteral("N"));
  EXPECT_EQ(r.at(tci_DATA_MAP0 + 16), QStringLiteral("N"));
  EXPECT_EQ(r.at(tci_DATA_MAP0 + 31), QStringLiteral("V"));
  EXPECT_EQ(r.at(tci_VOICE_PROTOCOL), QStringLiteral("ETSI"));
  EXPECT_EQ(r.at(tci_VOICE_PROFILE), QStringLiteral("Carrier PRI"));  // the protocol's default profile
  // One call for the one real change; the attempt to set the same type again did not trigger it.
  EXPECT_EQ(profileRuleCalls, 1);
  EXPECT_GE(p.profileAsks, 1);
  ASSERT_TRUE(p.image.ChangeData(1, tci_PCM_TYPE, QStringLiteral("T1")));
  EXPECT_EQ(r.at(tci_PCM_FRAME), QStringLiteral("D4(SF)"));  // the texts chosen under T1 come back
  EXPECT_EQ(r.at(tci_PCM_LINE), QStringLiteral("B8ZS"));
  EXPECT_EQ(r.at(tci_DATA_MAP0 + 31), QStringLiteral("N"));

  // AMI is a line code of both types: a circuit that was never E1 keeps it.
  PCMImage fresh;
  // This needs a second image because the first one now remembers HDB3 for E1, which would hide
  // the case where an accepted value is simply kept.
  ASSERT_TRUE(fresh.image.ChangeData(1, tci_PCM_LINE, QStringLiteral("AMI")));
  ASSERT_TRUE(fresh.image.ChangeData(1, tci_PCM_TYPE, QStringLiteral("E1")));
  EXPECT_EQ(fresh.image.GetRow(1).at(tci_PCM_LINE), QStringLiteral("AMI"));
  // ... while one that was E1 before gets back what it had there.
  ASSERT_TRUE(p.image.ChangeData(1, tci_PCM_LINE, QStringLiteral("AMI")));
  // The remembered HDB3 wins although AMI would also be accepted here. User rules therefore take
  // precedence over a cell that merely remains valid.
  ASSERT_TRUE(p.image.ChangeData(1, tci_PCM_TYPE, QStringLiteral("E1")));
  EXPECT_EQ(r.at(tci_PCM_LINE), QStringLiteral("HDB3"));
}

TEST(PCMTable, RulesUndoWhatTheyForbid) {
  PCMImage p;
  // True means the change was processed, not that the value stayed: the derivation that follows
  // sets the slot back to N.
  EXPECT_TRUE(p.image.ChangeData(1, tci_DATA_MAP0 + 24, QStringLiteral("V")));
  EXPECT_EQ(p.image.GetRow(1).at(tci_DATA_MAP0 + 24), QStringLiteral("N"));  // rule 34
  EXPECT_TRUE(p.image.ChangeData(1, tci_PCM_ENABLED, QStringLiteral("NO")));
  EXPECT_TRUE(p.image.GetRow(1).at(tci_PCM_SERVICE).isEmpty());  // no rule concludes on it now
  EXPECT_TRUE(p.image.GetRow(1).at(tci_VOICE_TYPE).isEmpty());

  // Rows removed from the end take their user-rule groups with them.
  const int groups = p.image.Wizard().UDFGroupCount();
  // Row 2 uses group 2, so at least three groups exist. Removing that row must remove its group
  // too, or a row added later would inherit its remembered choices.
  ASSERT_GE(groups, 3);
  p.image.SetRowCount(2);
  EXPECT_EQ(p.image.Wizard().UDFGroupCount(), groups - 1);
  // Makes the inherited constructors and the loader callable from the test, so that a table name
  // the image does not know can be passed in directly.
  struct Probe : TPCMTableImage {
    using TPCMTableImage::TPCMTableImage;
    using TPCMTableImage::LoadTable;
  };
  // The circuit callback is empty and the count is zero, which is enough here because Load is not
  // called and the unknown name is refused with an exception.
  Probe bad(sampleTexts(), {}, 0, QStringLiteral("T1"));
  EXPECT_THROW(bad.LoadTable(QStringLiteral("OTHER")), ETableWizardError);
}

}  // namespace
