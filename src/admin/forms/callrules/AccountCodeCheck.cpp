#include "forms/callrules/AccountCodeCheck.h"

#include "kdb/modules/CallRouting.h"

#include <QHash>

#include <algorithm>
#include <limits>

using namespace KDB_CallRouting;

TAccountCodeProblem ValidateAccountCodes(const std::vector<TAccountCodeEntry>& codes, int codeLen) {
  const int n = int(codes.size());
  // The nearest later code with the same name and with the same code, found walking backwards.
  std::vector<int> nextName(size_t(n), -1), nextCode(size_t(n), -1);
  QHash<QString, int> lastName, lastCode;
  lastName.reserve(n);
  lastCode.reserve(n);
  for (int i = n - 1; i >= 0; --i) {
    const QString nameKey = codes[size_t(i)].name.toCaseFolded();
    if (auto it = lastName.find(nameKey); it != lastName.end()) nextName[size_t(i)] = *it;
    lastName.insert(nameKey, i);
    if (auto it = lastCode.find(codes[size_t(i)].code); it != lastCode.end()) nextCode[size_t(i)] = *it;
    lastCode.insert(codes[size_t(i)].code, i);
  }
  for (int i = 0; i < n; ++i) {
    const TAccountCodeEntry& c = codes[size_t(i)];
    if (c.name.trimmed().isEmpty()) return {i, QStringLiteral("Empty name.")};
    if (c.code.size() != codeLen) return {i, QStringLiteral("All account codes must be of length %1!").arg(codeLen)};
    const int jn = nextName[size_t(i)], jc = nextCode[size_t(i)];
    if (jn < 0 && jc < 0) continue;
    const int j = std::min(jn < 0 ? std::numeric_limits<int>::max() : jn, jc < 0 ? std::numeric_limits<int>::max() : jc);
    if (j == jn) return {i, QStringLiteral("Duplicate name \"%1\"").arg(c.name)};
    return {i, QStringLiteral("Duplicate code \"%1\"").arg(c.code)};
  }
  return {};
}

TAccountCodeProblem ValidateAccountCodes(const TAccountingCodes& codes) {
  std::vector<TAccountCodeEntry> entries;
  const int n = codes.codes ? codes.codes->Count() : 0;
  entries.reserve(size_t(n));
  for (int i = 0; i < n; ++i) entries.push_back({codes.codes->GetItem(i)->name, codes.codes->GetItem(i)->code});
  return ValidateAccountCodes(entries, codes.code_len);
}

void NumberNewAccountCodes(TAccountingCodes& codes) {
  if (!codes.codes) return;
  int next = 0;
  for (int i = 0; i < codes.codes->Count(); ++i) next = std::max(next, codes.codes->GetItem(i)->id + 1);
  for (int i = 0; i < codes.codes->Count(); ++i)
    if (codes.codes->GetItem(i)->id < 0) codes.codes->GetItem(i)->id = next++;
}
