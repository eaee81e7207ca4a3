// The account-code list's checks and the numbering of new codes.
#include <gtest/gtest.h>

#include "forms/callrules/AccountCodeCheck.h"
#include "kdb/modules/CallRouting.h"
#include "../core/CoreTestEnvironment.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Each row pairs a code list and required length with the first problem expected. The checks go
// row by row, so an earlier row's fault wins: in the last case row 0's code "1" is too short for
// length 2 and is reported, although rows 1 and 2 share the name "B".
TEST(AccountCodes, FirstProblemInListOrder) {
  using L = std::vector<TAccountCodeEntry>;
  const struct {
    const char* name;
    L codes;
    int len;
    // Index of the row at fault, or -1 when the list is fine. For a duplicate it is the earlier
    // row of the pair, and the message quotes that row's spelling.
    int row;
    const char* message;
  } cases[] = {
      {"fine", L{{"Sales", "0101"}, {"Support", "0102"}}, 4, -1, ""},
      {"empty list", L{}, 4, -1, ""},
      {"blank name", L{{"Sales", "0101"}, {"  ", "0102"}}, 4, 1, "Empty name."},
      {"short code", L{{"Sales", "123"}}, 4, 0, "All account codes must be of length 4!"},
      {"names differ only in case", L{{"Sales", "0101"}, {"sales", "0102"}}, 4, 0, "Duplicate name \"Sales\""},
      {"same code", L{{"A", "0101"}, {"B", "0101"}}, 4, 0, "Duplicate code \"0101\""},
      {"0101 and 101 differ, 101 is short", L{{"A", "0101"}, {"B", "101"}}, 4, 1, "All account codes must be of length 4!"},
      {"the nearest later duplicate decides: code first", L{{"A", "11"}, {"B", "11"}, {"a", "22"}}, 2, 0,
       "Duplicate code \"11\""},
      {"the nearest later duplicate decides: name first", L{{"A", "11"}, {"a", "22"}, {"B", "11"}}, 2, 0,
       "Duplicate name \"A\""},
      {"same name and code on one later row: the name", L{{"A", "11"}, {"a", "11"}}, 2, 0, "Duplicate name \"A\""},
      {"an earlier row's length before a later duplicate", L{{"A", "1"}, {"B", "22"}, {"B", "33"}}, 2, 0,
       "All account codes must be of length 2!"},
  };
  for (const auto& c : cases) {
    const TAccountCodeProblem p = ValidateAccountCodes(c.codes, c.len);
    EXPECT_EQ(p.row, c.row) << c.name;
    EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.name;
  }
}

TEST(AccountCodes, TheSettingsCodeListAndNewIds) {
  KDB_CallRouting::TAccounting acc(nullptr);
  ASSERT_NE(acc.acc_codes, nullptr);
  ASSERT_NE(acc.acc_codes->codes, nullptr);
  acc.acc_codes->code_len = 3;
  auto add = [&](int id, const char* name, const char* code) {
    auto* c = new KDB_CallRouting::TAccountingCode(acc.acc_codes);
    c->id = id;
    c->name = QLatin1String(name);
    c->code = QLatin1String(code);
    acc.acc_codes->codes->Add(c);
  };
  add(4, "A", "111");
  add(-1, "B", "222");
  add(9, "C", "333");
  add(-1, "D", "444");
  // This overload takes the required length from code_len in the list itself; all four codes have
  // 3 digits.
  EXPECT_TRUE(ValidateAccountCodes(*acc.acc_codes).ok());
  // A changed list length makes every code of another length invalid.
  acc.acc_codes->code_len = 4;
  EXPECT_EQ(ValidateAccountCodes(*acc.acc_codes).row, 0);
  // Numbering does not depend on the list being valid: it fails the length check at this point.
  // Rows with id -1 are numbered in list order from one above the highest id, here 9, so "B" gets
  // 10 and "D" gets 11. Existing ids stay and the gap from 5 to 8 is not filled.
  NumberNewAccountCodes(*acc.acc_codes);
  EXPECT_EQ(acc.acc_codes->codes->GetItem(1)->id, 10);
  EXPECT_EQ(acc.acc_codes->codes->GetItem(3)->id, 11);
  EXPECT_EQ(acc.acc_codes->codes->GetItem(0)->id, 4);

  // With no numbered row to count from, the first new id is 0.
  KDB_CallRouting::TAccountingCodes fresh(nullptr);
  auto* c = new KDB_CallRouting::TAccountingCode(&fresh);
  c->id = -1;
  fresh.codes->Add(c);
  NumberNewAccountCodes(fresh);
  EXPECT_EQ(fresh.codes->GetItem(0)->id, 0);
}

TEST(AccountCodes, ALongListFindsItsOnlyDuplicate) {
  std::vector<TAccountCodeEntry> codes;
  for (int i = 0; i < kMaxAccountCodes; ++i)
    codes.push_back({QStringLiteral("Code %1").arg(i), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))});
  EXPECT_TRUE(ValidateAccountCodes(codes, 5).ok());
  // Only the code is copied, so the names stay unique and the code message must appear. The pair
  // sits at row 17 and the last row, which a comparison of neighbours alone would miss.
  codes[kMaxAccountCodes - 1].code = codes[17].code;
  const TAccountCodeProblem p = ValidateAccountCodes(codes, 5);
  EXPECT_EQ(p.row, 17);
  EXPECT_EQ(p.message, QStringLiteral("Duplicate code \"00017\""));
}

}  // namespace
