/*
 * Checks an account-code list and numbers its new codes. The overload for TAccountingCodes copies
 * names and codes into plain entries and passes them to the vector overload, which asks NextEqual
 * twice, once for names and once for codes, and then walks the list in order. The walk stops at
 * the first problem, so one row and one message come back.
 */
#include "forms/callrules/AccountCodeCheck.h"

#include "kdb/modules/CallRouting.h"

#include <QHash>

#include <functional>

#include <algorithm>
#include <limits>

using namespace KDB_CallRouting;

namespace {

// A hash of the text folded to one case, without building the folded text.
size_t FoldedHash(const QString& s) {
  size_t h = 1469598103934665603ull;
  // Folding must agree with the case-insensitive compare used for names: equal names that hashed
  // differently would never be compared.
  for (QChar c : s) {
    h ^= c.toCaseFolded().unicode();
    h *= 1099511628211ull;
  }
  return h;
}

// For each entry, the nearest later entry whose key equals its own (-1 when none): entries are
// sorted by hash, and only entries of one hash are compared.
std::vector<int> NextEqual(int n, const std::function<size_t(int)>& hash, const std::function<bool(int, int)>& equal) {
  std::vector<std::pair<size_t, int>> order;
  order.reserve(size_t(n));
  for (int i = 0; i < n; ++i) order.emplace_back(hash(i), i);
  // Pairs sort by hash and then by index, so inside one hash group the first equal entry found is
  // also the nearest later one. Keys "a", "b", "A" give 2, -1, -1.
  std::sort(order.begin(), order.end());
  std::vector<int> next(size_t(n), -1);
  for (size_t g = 0; g < order.size();) {
    size_t end = g + 1;
    while (end < order.size() && order[end].first == order[g].first) ++end;
    for (size_t i = g; i < end; ++i)
      for (size_t j = i + 1; j < end; ++j)
        if (equal(order[i].second, order[j].second)) {
          next[size_t(order[i].second)] = order[j].second;
          break;
        }
    g = end;
  }
  return next;
}

}  // namespace

TAccountCodeProblem ValidateAccountCodes(const std::vector<TAccountCodeEntry>& codes, int codeLen) {
  const int n = int(codes.size());
  // The nearest later code with the same name (without regard to case) and with the same code.
  const std::vector<int> nextName = NextEqual(
      n, [&](int i) { return FoldedHash(codes[size_t(i)].name); },
      [&](int i, int j) { return codes[size_t(i)].name.compare(codes[size_t(j)].name, Qt::CaseInsensitive) == 0; });
  const std::vector<int> nextCode = NextEqual(
      n, [&](int i) { return size_t(qHash(codes[size_t(i)].code)); },
      [&](int i, int j) { return codes[size_t(i)].code == codes[size_t(j)].code; });
  for (int i = 0; i < n; ++i) {
    const TAccountCodeEntry& c = codes[size_t(i)];
    if (c.name.trimmed().isEmpty()) return {i, QStringLiteral("Empty name.")};
    if (c.code.size() != codeLen) return {i, QStringLiteral("All account codes must be of length %1!").arg(codeLen)};
    const int jn = nextName[size_t(i)], jc = nextCode[size_t(i)];
    if (jn < 0 && jc < 0) continue;
    // A missing match counts as the largest int, so the nearer duplicate wins: jn = 4 and jc = 2
    // report the code. On a tie the name is reported.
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
  // Ids are scanned in full before any is given out. Ids 5, -1, -1 become 5, 6, 7.
  int next = 0;
  for (int i = 0; i < codes.codes->Count(); ++i) next = std::max(next, codes.codes->GetItem(i)->id + 1);
  for (int i = 0; i < codes.codes->Count(); ++i)
    if (codes.codes->GetItem(i)->id < 0) codes.codes->GetItem(i)->id = next++;
}
