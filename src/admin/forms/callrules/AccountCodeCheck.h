// The checks of the account-code list: names, code lengths and duplicates, found in one pass with
// hashed look-ups; and the numbering of new codes.
#pragma once

#include <QString>

#include <vector>

namespace KDB_CallRouting {
class TAccountingCodes;
}

inline constexpr int kMaxAccountCodes = 8192;

struct TAccountCodeEntry {
  QString name, code;
};

struct TAccountCodeProblem {
  int row = -1;  // the code at fault, -1 when the list is fine
  QString message;
  bool ok() const { return row < 0; }
};

// The first problem in list order: for each code, a blank name, then a code of another length than
// codeLen, then the nearest later code with the same name (without regard to case) or the same
// code.
TAccountCodeProblem ValidateAccountCodes(const std::vector<TAccountCodeEntry>& codes, int codeLen);
TAccountCodeProblem ValidateAccountCodes(const KDB_CallRouting::TAccountingCodes& codes);
// Gives every code with a negative id the next free id (one above the highest, 0 when none).
void NumberNewAccountCodes(KDB_CallRouting::TAccountingCodes& codes);
