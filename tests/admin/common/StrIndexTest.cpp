/*
 * Checks the indexes that file object pointers under phone numbers or texts, and the comparison of
 * numbers that the phone index rests on. The phone index groups numbers that end alike under the
 * shortest of them and regroups when that one goes. The two string indexes differ in how they
 * treat case, so several tests run the same calls on both through their common base class. The
 * tests follow an entry's life from adding through deletion to the exceptions for a missing key or
 * object.
 */
#include "common/StrIndex.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstdio>
#include <thread>

namespace {
// The indexes are handed addresses as identities; the integers behind them are not read by the
// tests.
int o1, o2, o3;
void* A = &o1;
void* B = &o2;
void* C = &o3;
}  // namespace

TEST(CompareDIDsEx, Table) {
  // Numbers are compared from their last digit backwards, which is why "19" sorts after "28": 9 is
  // greater than 8. If one runs out first, the result is 0 and the tail tells how much is left
  // over, positive when the first is longer: 6667908 against 7908 leaves 3. Brackets and blanks do
  // not break a match.
  struct Case {
    const char* a;
    const char* b;
    int sign;
    int tail;
  } cases[] = {
      {"6667908", "7908", 0, 3},  {"7908", "6667908", 0, -3}, {"7908", "7909", -1, 0},
      {"908", "+1 (908)", 0, -2}, {"abc", "12", -1, -2},      {"", "", 0, 0},
      {"123", "123", 0, 0},       {"19", "28", 1, 0},
  };
  for (const auto& c : cases) {
    // 99 is in no row of the table, so a call that failed to set the tail would show up.
    int tail = 99;
    const int r = CompareDIDsEx(QString::fromLatin1(c.a), QString::fromLatin1(c.b), tail);
    // The table fixes just the sign, so the result is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(tail, c.tail) << c.a << " vs " << c.b;
  }
  int tail;
  EXPECT_EQ(CompareDIDsEx(QStringLiteral("abc"), QStringLiteral("12"), tail), -2);
  EXPECT_EQ(PhoneLength(QStringLiteral("+1 (908) 55")), 6);
}

TEST(DIDIndex, ShortNumberMergesLongerOnesAndRegroupsOnDelete) {
  TDIDIndex idx;
  idx.AddObject(QStringLiteral("6667908"), A);
  // 7908 is the ending of the number already filed, so both share one entry and the shorter number
  // becomes its key. After that 57908 finds the entry too, as it ends in 7908.
  idx.AddObject(QStringLiteral("7908"), B);
  EXPECT_EQ(idx.EntryCount(), 1);
  EXPECT_EQ(idx.GetKey(QStringLiteral("57908")), QStringLiteral("7908"));
  EXPECT_TRUE(idx.IsDuplicated(QStringLiteral("57908")));
  EXPECT_EQ(idx.GetCount(QStringLiteral("908")), 2);
  // Without the short number the entry has to take its key from what remains, which is the full
  // 6667908.
  idx.DeleteObject(QStringLiteral("7908"), B);
  EXPECT_EQ(idx.EntryCount(), 1);
  EXPECT_EQ(idx.GetKey(QStringLiteral("7908")), QStringLiteral("6667908"));
  EXPECT_EQ(idx.GetCount(QStringLiteral("6667908")), 1);
  EXPECT_THROW(idx.DeleteObject(QStringLiteral("6667908"), B), EStrIndexNoObject);
  EXPECT_THROW(idx.DeleteObject(QStringLiteral("6667908 "), A), EStrIndexNoObject);  // exact number
  idx.DeleteObject(QStringLiteral("6667908"), A);
  EXPECT_EQ(idx.EntryCount(), 0);  // the entry goes with its last pair
  // An empty number is not filed, and deleting one is quietly accepted.
  idx.AddObject(QString(), A);
  EXPECT_EQ(idx.EntryCount(), 0);
  EXPECT_NO_THROW(idx.DeleteObject(QString(), A));
}

TEST(DIDIndex, MergeCollectsSeveralEntries) {
  TDIDIndex idx;
  idx.AddObject(QStringLiteral("17908"), A);
  idx.AddObject(QStringLiteral("27908"), B);
  // Both numbers end in 7908, but neither is the ending of the other, so they stay apart until
  // 7908 itself arrives and joins them.
  EXPECT_EQ(idx.EntryCount(), 2);
  idx.AddObject(QStringLiteral("7908"), C);
  EXPECT_EQ(idx.EntryCount(), 1);
  EXPECT_EQ(idx.GetCount(QStringLiteral("7908")), 3);
  idx.SafeDeleteObject(QStringLiteral("7908"), C);
  // With the number that linked them gone, the other two fall back into entries of their own.
  EXPECT_EQ(idx.EntryCount(), 2);
  idx.SafeDeleteObject(QStringLiteral("99"), C);  // absent: nothing
  EXPECT_EQ(idx.EntryCount(), 2);
}

TEST(StringIndices, CaseRulesTable) {
  TUniqueTextIndex text;
  TUniqueStringIndex exact;
  for (TIndexBase* idx : {static_cast<TIndexBase*>(&text), static_cast<TIndexBase*>(&exact)}) {
    idx->AddObject(QStringLiteral("Alice"), A);
    idx->AddObject(QStringLiteral("alice"), B);
  }
  // The text index ignores case and files both spellings together, while the string index keeps
  // two entries.
  EXPECT_EQ(text.EntryCount(), 1);
  EXPECT_TRUE(text.IsDuplicated(QStringLiteral("ALICE")));
  EXPECT_EQ(exact.EntryCount(), 2);
  EXPECT_FALSE(exact.IsDuplicated(QStringLiteral("Alice")));
  EXPECT_EQ(exact.GetCount(QStringLiteral("ALICE")), 0);
}

TEST(StringIndices, EmptyEntryStaysUntilDeletedAgain) {
  TUniqueStringIndex idx;
  idx.AddObject(QStringLiteral("100"), A);
  idx.AddObject(QStringLiteral("100"), A);  // filed twice: listed twice
  EXPECT_EQ(idx.GetCount(QStringLiteral("100")), 2);
  // Two deletes take away the two listings but leave an empty entry that still answers for its
  // key. The third delete removes that entry, and the fourth finds no key and throws. The phone
  // index differs here, as its entry goes with the last pair.
  idx.DeleteObject(QStringLiteral("100"), A);
  idx.DeleteObject(QStringLiteral("100"), A);
  EXPECT_EQ(idx.GetCount(QStringLiteral("100")), 0);
  EXPECT_EQ(idx.GetKey(QStringLiteral("100")), QStringLiteral("100"));
  EXPECT_NO_THROW(idx.DeleteObject(QStringLiteral("100"), A));
  EXPECT_EQ(idx.EntryCount(), 0);
  try {
    idx.DeleteObject(QStringLiteral("100"), A);
    FAIL();
  } catch (const EStrIndexNoKey& e) {
    // The message is compared as a whole, so any change to its wording has to be made here as
    // well.
    EXPECT_EQ(e.Message(), QStringLiteral("The index does not contain key \"100\"."));
  }
  EXPECT_THROW(idx.GetList(QStringLiteral("x")), EStrIndexNoKey);
  idx.AddObject(QStringLiteral("x"), A);
  try {
    idx.DeleteObject(QStringLiteral("x"), B);
    FAIL();
  } catch (const EStrIndexNoObject& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The object is not in found under the key \"x\"."));
  }
}

TEST(StringIndices, MoveObject) {
  TUniqueStringIndex idx;
  idx.AddObject(QStringLiteral("100"), A);
  // A move onto the same key must neither drop the object nor list it twice.
  idx.MoveObject(QStringLiteral("100"), QStringLiteral("100"), A);
  EXPECT_EQ(idx.GetCount(QStringLiteral("100")), 1);
  idx.MoveObject(QStringLiteral("100"), QStringLiteral("200"), A);
  EXPECT_EQ(idx.GetCount(QStringLiteral("100")), 0);
  EXPECT_EQ(idx.GetList(QStringLiteral("200"))[0], A);
}

// Entries found by key stay in step with the entries there are, through deletes, re-adds and a
// clear; a text key is compared case-folded whichever side it is on.
TEST(StringIndices, LookupsFollowAddsDeletesAndClears) {
  TUniqueTextIndex text;
  TUniqueStringIndex exact;
  for (TIndexBase* idx : {static_cast<TIndexBase*>(&text), static_cast<TIndexBase*>(&exact)}) {
    for (int i = 0; i < 40; ++i) idx->AddObject(QStringLiteral("key%1").arg(i), A);
    // The even keys are removed completely, which leaves 20 of the 40. Holes all through the index
    // would expose a lookup that still pointed at old positions.
    for (int i = 0; i < 40; i += 2) {
      idx->DeleteObject(QStringLiteral("key%1").arg(i), A);
      idx->DeleteObject(QStringLiteral("key%1").arg(i), A);  // the empty entry goes
    }
    EXPECT_EQ(idx->EntryCount(), 20);
    EXPECT_EQ(idx->FindItem(QStringLiteral("key4")), nullptr);
    EXPECT_EQ(idx->GetCount(QStringLiteral("key5")), 1);
    idx->AddObject(QStringLiteral("key4"), B);
    EXPECT_EQ(idx->GetList(QStringLiteral("key4"))[0], B);
    idx->Clear();
    EXPECT_EQ(idx->FindItem(QStringLiteral("key5")), nullptr);
    idx->AddObject(QStringLiteral("key5"), C);
    EXPECT_EQ(idx->GetCount(QStringLiteral("key5")), 1);
  }
  // Case folding has to work beyond ASCII, and the key keeps the spelling it was first filed with.
  text.AddObject(QStringLiteral("Émile"), A);
  EXPECT_EQ(text.GetCount(QStringLiteral("éMILE")), 1);
  EXPECT_EQ(text.GetKey(QStringLiteral("ÉMILE")), QStringLiteral("Émile"));
  EXPECT_EQ(exact.GetCount(QStringLiteral("KEY5")), 0);
}

// Texts that collate equal though their folded forms differ (a character the collation ignores)
// find one entry, whichever of them filed it. The C locale compares code units, so the check runs
// with an English default locale, in a thread of its own (each thread keeps its own collator).
TEST(StringIndices, TextKeysThatCollateEqualShareTheirEntry) {
  // The second text has a soft hyphen between its letters.
  const QString plain = QStringLiteral("ab"), marked = QStringLiteral("a\u00ADb");
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  bool collateEqual = false;
  std::thread([&] { collateEqual = QString::localeAwareCompare(plain, marked) == 0; }).join();
  if (!collateEqual) {
    // The skip leaves the test at once, so the locale must be restored before it.
    QLocale::setDefault(saved);
    GTEST_SKIP() << "this collation tells the texts apart";
  }
  std::thread([&] {
    TUniqueTextIndex text;
    // The filler keys give the lookup more than one entry to choose from; with the shared entry
    // there are 21.
    for (int i = 0; i < 20; ++i) text.AddObject(QStringLiteral("key%1").arg(i), C);
    text.AddObject(plain, A);
    EXPECT_EQ(text.GetCount(marked), 1);
    text.AddObject(marked, B);
    EXPECT_EQ(text.EntryCount(), 21);
    EXPECT_EQ(text.GetCount(plain), 2);
    // The object was filed under the plain text and is deleted through the marked one.
    text.DeleteObject(marked, A);
    EXPECT_EQ(text.GetCount(plain), 1);
  }).join();
  QLocale::setDefault(saved);
}
