/*
 * Keeps track of which phone numbers of a dial pattern are in use and which are free. Update hands
 * the pattern text to the PHL_ parser and, when the parser accepts it, builds one TRangeList per
 * simple pattern. Numbers and blocks added afterwards are matched to a pattern and marked in its
 * tree of used and unused stretches, which GetRanges prints back as text. A pattern that splits
 * into too many ranges gets no trees, so matching numbers are kept as a plain list instead. Update
 * clears everything collected, so it has to run before numbers are added.
 */
#include "PhoneLists.h"

#include "core/ServerRecords.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/dialplan/DialPlanExports.h"

#include <cstring>
#include <stdexcept>

namespace phone_lists {

// Prints `value` with a format holding one integer conversion ("%[flags][width][.precision]d",
// "%%" for a percent sign), as the parser writes its simple patterns' formats.
QString FormatNumber(const QString& format, std::int64_t value) {
  QString out;
  out.reserve(format.size() + 20);
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    bool left = false, zero = false;
    for (; j < format.size(); ++j) {
      if (format.at(j) == QLatin1Char('-')) left = true;
      else if (format.at(j) == QLatin1Char('0')) zero = true;
      else break;
    }
    int width = 0, precision = -1;
    for (; j < format.size() && format.at(j).isDigit(); ++j) width = width * 10 + format.at(j).digitValue();
    if (j < format.size() && format.at(j) == QLatin1Char('.')) {
      precision = 0;
      for (++j; j < format.size() && format.at(j).isDigit(); ++j) precision = precision * 10 + format.at(j).digitValue();
    }
    while (j < format.size() && (format.at(j) == QLatin1Char('l') || format.at(j) == QLatin1Char('h'))) ++j;
    if (j >= format.size()) {  // a bare '%' at the end stays as written
      out += format.mid(i);
      break;
    }
    // The magnitude is built unsigned, because negating the smallest 64-bit value directly would
    // overflow.
    QString digits = QString::number(value < 0 ? -(value + 1) + std::uint64_t(1) : std::uint64_t(value));
    // Precision is a minimum digit count: "%.5d" prints 42 as 00042.
    if (precision > 0 && digits.size() < precision) digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
    if (value < 0) digits.prepend(QLatin1Char('-'));
    if (digits.size() < width) {
      // Zeros fill the width only without '-' and without a precision, as in printf: "%05d" gives
      // 00042, while "%-5d" puts three spaces after 42.
      const QString pad(width - digits.size(), zero && !left && precision < 0 ? QLatin1Char('0') : QLatin1Char(' '));
      digits = left ? digits + pad : pad + digits;
    }
    out += digits;
    // i now rests on the conversion letter and the loop's ++i steps over it.
    i = j;
  }
  return out;
}

// The printed number as the parser matches it: the format's separator between the range and a
// digit suffix left out.
QString MatchForm(const TRangeList& r, std::int64_t value) {
  QString s = r.Print(value);
  if (r.Tailed()) s.remove(QLatin1Char('-'));
  return s;
}

}  // namespace phone_lists

// ---- TRangeList ------------------------------------------------------------------------------------

TRangeList::TRangeList(const TSimplePatternData& pattern)
    : TRangeList(pattern.min, pattern.max,
                 QString::fromLatin1(reinterpret_cast<const char*>(pattern.Format),
                                     qsizetype(strnlen(reinterpret_cast<const char*>(pattern.Format), sizeof pattern.Format))),
                 pattern.tailed) {}

TRangeList::TRangeList(std::int64_t minExt, std::int64_t maxExt, const QString& format, bool tailed)
    : FMinExt(minExt), FMaxExt(maxExt), FTailed(tailed), FExtFormat(format) {
  // The tree starts as one unused stretch over the whole pattern and is keyed by each stretch's
  // first number. From here on the stretches cover min..max without gaps or overlaps, and
  // neighbours alternate between used and unused; AddPhone and AddRange both rely on that and
  // restore it.
  if (minExt <= maxExt) FRangeTree.emplace(minExt, TPhoneRange{minExt, maxExt, false});
}

QString TRangeList::Print(std::int64_t value) const { return phone_lists::FormatNumber(FExtFormat, value); }

// Returns the stretch holding value, or end(). upper_bound finds the first stretch starting after
// value, so the candidate is the one before it: with keys 100 and 150, value 120 steps back from
// 150 to 100.
TRangeList::TTree::iterator TRangeList::Find(std::int64_t value) {
  auto it = FRangeTree.upper_bound(value);
  if (it == FRangeTree.begin()) return FRangeTree.end();
  --it;
  return value <= it->second.Last ? it : FRangeTree.end();
}

// Marks one number used by cutting it out of its unused stretch. A number already used changes
// nothing, so duplicates are harmless; one outside the pattern's limits throws.
void TRangeList::AddPhone(std::int64_t v) {
  if (v < FMinExt || v > FMaxExt) throw std::logic_error("TRangeList.AddPhone: value outside the pattern");
  auto r = Find(v);
  if (r == FRangeTree.end() || r->second.Used) return;
  // A copy, because the first branch erases the node and still needs its bounds.
  TPhoneRange range = r->second;
  if (v == range.First) {
    // R loses its first number and is keyed anew at v + 1.
    FRangeTree.erase(r);
    if (v == FMinExt) FRangeTree.emplace(v, TPhoneRange{v, v, true});
    else Find(v - 1)->second.Last = v;  // the left neighbour of an unused stretch is used
    if (range.Last > v) {
      FRangeTree.emplace(v + 1, TPhoneRange{v + 1, range.Last, false});
    } else if (v < FMaxExt) {
      // R is gone: the stretch now ending at v and the used one starting at v + 1 merge.
      auto right = FRangeTree.find(v + 1);
      if (right != FRangeTree.end() && right->second.Used) {
        Find(v)->second.Last = right->second.Last;
        FRangeTree.erase(right);
      }
    }
    return;
  }
  if (v == range.Last) {
    // The stretch has at least two numbers here, since a single one was taken by the branch above,
    // so it cannot become empty.
    r->second.Last = v - 1;
    if (v == FMaxExt) {
      FRangeTree.emplace(v, TPhoneRange{v, v, true});
    } else {
      auto right = Find(v + 1);  // used
      // The used neighbour gains a new first number, which is its key, so it is erased and
      // inserted again. With 100..149 unused and 150..159 used, adding 149 leaves 100..148 and
      // 149..159.
      TPhoneRange grown = right->second;
      FRangeTree.erase(right);
      grown.First = v;
      FRangeTree.emplace(v, grown);
    }
    return;
  }
  // A number in the middle splits the stretch in three: adding 150 to an unused 100..199 gives
  // 100..149 unused, 150 used and 151..199 unused.
  r->second.Last = v - 1;
  FRangeTree.emplace(v, TPhoneRange{v, v, true});
  FRangeTree.emplace(v + 1, TPhoneRange{v + 1, range.Last, false});
}

// Marks first..last used in one step, after clipping it to the pattern; a range wholly outside is
// ignored. With 120..129 used in 100..199, adding 130..139 leaves 100..119 unused, 120..139 used
// and 140..199 unused.
void TRangeList::AddRange(std::int64_t first, std::int64_t last) {
  first = std::max(first, FMinExt);
  last = std::min(last, FMaxExt);
  if (first > last) return;
  // Every stretch that touches first - 1 .. last + 1 is replaced: the used ones and the new range
  // merge into one; unused remainders outside first..last stay.
  std::int64_t newFirst = first, newLast = last;
  auto it = Find(first);
  std::vector<TPhoneRange> keep;
  if (first > FMinExt) {
    auto before = Find(first - 1);
    // Starting from a used left neighbour lets it merge with the new range; an unused one is not
    // touched and stays in the tree.
    if (before != FRangeTree.end() && before->second.Used) it = before;
  }
  // Looking one past last catches a used stretch that begins right after the range. An unused one
  // met there is erased and put back unchanged through keep.
  while (it != FRangeTree.end() && it->second.First <= (last < FMaxExt ? last + 1 : last)) {
    const TPhoneRange r = it->second;
    it = FRangeTree.erase(it);
    if (r.Used) {
      newFirst = std::min(newFirst, r.First);
      newLast = std::max(newLast, r.Last);
      continue;
    }
    if (r.First < first) keep.push_back({r.First, first - 1, false});
    if (r.Last > last) keep.push_back({last + 1, r.Last, false});
  }
  for (const TPhoneRange& r : keep) FRangeTree.emplace(r.First, r);
  FRangeTree.emplace(newFirst, TPhoneRange{newFirst, newLast, true});
}

// Appends without clearing, so the caller can gather several patterns in one list. A stretch of
// one number prints alone, a longer one as "first ... last".
void TRangeList::GetRanges(QStringList& lines, bool used) const {
  for (const auto& [first, r] : FRangeTree) {
    if (r.Used != used) continue;
    QString line = Print(r.First);
    if (r.Last > r.First) line += QStringLiteral(" ... ") + Print(r.Last);
    lines.append(line);
  }
}

std::vector<TPhoneRange> TRangeList::Ranges() const {
  std::vector<TPhoneRange> out;
  out.reserve(FRangeTree.size());
  for (const auto& [first, r] : FRangeTree) out.push_back(r);
  return out;
}

// ---- TPhoneList ------------------------------------------------------------------------------------

TPhoneList::~TPhoneList() { PHL_FreeAndNil(&ListPtr); }

void TPhoneList::Update(const QString& pattern, int phoneLength) {
  FMainPattern = pattern;
  FRanges.clear();
  FPhones.clear();
  PHL_FreeAndNil(&ListPtr);
  // A null handle means the pattern could not be parsed. A handle that is not properly constructed
  // still answers PHL_ExtensionInPlan, which AddPhoneSimple uses.
  ListPtr = PHL_Create(qtvcl::CodePage1252::FromUnicode(pattern).constData(), phoneLength, kMaxRanges);
  if (!ListPtr) {
    FState = plsSyntaxError;
  } else if (PHL_ProperlyConstructed(ListPtr)) {
    FState = plsOK;
    RetrievePatterns();
  } else {
    FState = plsTooManyRanges;
  }
}

void TPhoneList::RetrievePatterns() {
  const int n = PHL_GetCount(ListPtr);
  for (int i = 0; i < n; ++i) {
    TSimplePatternData d{};
    if (PHL_GetSimplePattern(ListPtr, i, &d)) FRanges.push_back(std::make_unique<TRangeList>(d));
  }
}

void TPhoneList::AddPhone(const QString& phone) {
  switch (FState) {
    case plsSyntaxError: return;
    case plsTooManyRanges: AddPhoneSimple(phone); return;
    case plsOK: AddPhoneWithRanges(phone); return;
  }
}

// Without range trees, matching numbers are kept as text in order of arrival, duplicates included.
void TPhoneList::AddPhoneSimple(const QString& phone) {
  if (PHL_ExtensionInPlan(ListPtr, qtvcl::CodePage1252::FromUnicode(phone).constData())) FPhones.append(phone);
}

// The parser reports which simple pattern the number belongs to and its value there; the index
// picks the tree to mark. Numbers that do not parse are dropped.
void TPhoneList::AddPhoneWithRanges(const QString& phone) {
  int index = -1;
  std::int64_t value = 0;
  if (!PHL_ParseExtension(ListPtr, qtvcl::CodePage1252::FromUnicode(phone).constData(), &index, &value)) return;
  if (index >= 0 && index < int(FRanges.size())) FRanges[size_t(index)]->AddPhone(value);
}

// Adds prefix followed by 0..count-1, padded to digits: prefix 20, 2 digits and count 12 give
// 2000..2011. A count of 0 stands for every tail of that length, which AddBlock marks without
// listing the numbers when range trees exist.
void TPhoneList::AddParrernRange(const QString& prefix, int digits, int count) {
  digits = std::max(digits, 0);
  if (count == 0 && FState == plsOK && digits <= 18) {
    AddBlock(prefix, digits);
    return;
  }
  std::int64_t n = count;
  if (count == 0) {
    n = 1;
    // Listing number by number stops at a million, which bounds the work for long tails.
    for (int i = 0; i < digits && n < 1000000; ++i) n *= 10;
  }
  if (FState == plsSyntaxError) return;
  for (std::int64_t i = 0; i < n; ++i) {
    QString tail = QString::number(i);
    // Only shorter tails are padded; longer ones keep their own length, so with 1 digit the number
    // after prefix9 is prefix10.
    if (tail.size() < digits) tail.prepend(QString(digits - tail.size(), QLatin1Char('0')));
    AddPhone(prefix + tail);
  }
}

// The numbers prefix + every `digits`-digit tail. Within one simple pattern the numbers print at
// one width, so their order as texts is their order as values: the block's part of each pattern is
// one stretch, found by bisection.
void TPhoneList::AddBlock(const QString& prefix, int digits) {
  const qsizetype length = prefix.size() + digits;
  const QString low = prefix + QString(digits, QLatin1Char('0'));
  const QString high = prefix + QString(digits, QLatin1Char('9'));
  for (const auto& r : FRanges) {
    const std::int64_t mn = r->MinExt(), mx = r->MaxExt();
    const QString sample = phone_lists::MatchForm(*r, mn);
    // A pattern prints all its numbers at one width: another width holds none of the block.
    if (sample.size() != length) continue;
    // First value whose text is >= low, last whose text is <= high.
    std::int64_t a = mn, b = mx + 1;
    // For prefix 21 and 2 digits the bounds are 2100 and 2199; a pattern printing 2000..2499 as
    // plain values ends with first 2100 and last 2199. If no text reaches low, a stays at mx + 1,
    // a value that is never printed.
    while (a < b) {
      const std::int64_t m = a + (b - a) / 2;
      if (phone_lists::MatchForm(*r, m) < low) a = m + 1;
      else b = m;
    }
    const std::int64_t first = a;
    a = mn - 1;
    b = mx;
    while (a < b) {
      // The midpoint rounds up, because a = m would otherwise repeat forever once a and b are
      // adjacent. It also keeps mn - 1, the "none found" result, from being printed.
      const std::int64_t m = b - (b - a) / 2;
      if (phone_lists::MatchForm(*r, m) > high) b = m - 1;
      else a = m;
    }
    const std::int64_t last = a;
    if (first > last) continue;
    // Every number between lies in the block only when the pattern's fixed characters after the
    // prefix are digits.
    const QString tailOfFirst = phone_lists::MatchForm(*r, first).mid(prefix.size());
    const QString tailOfLast = phone_lists::MatchForm(*r, last).mid(prefix.size());
    bool digitsOnly = true;
    for (QChar c : tailOfFirst + tailOfLast) digitsOnly = digitsOnly && c.isDigit();
    if (!digitsOnly || !phone_lists::MatchForm(*r, first).startsWith(prefix)) continue;
    r->AddRange(first, last);
  }
}

// Replaces the contents of lines. After a syntax error the result is empty; with too many ranges
// the free numbers are unknown, so a message takes their place.
void TPhoneList::GetRanges(QStringList& lines, bool used) const {
  lines.clear();
  switch (FState) {
    case plsSyntaxError: return;
    case plsTooManyRanges:
      if (used) lines = FPhones;
      else
        lines.append(QStringLiteral("This pattern splits to more then %1 independent phone ranges. Please choose a simpler pattern.")
                         .arg(kMaxRanges));
      return;
    case plsOK:
      for (const auto& r : FRanges) r->GetRanges(lines, used);
      return;
  }
}

int PatternLength(const QString& pattern) {
  return PHL_PatternLength(qtvcl::CodePage1252::FromUnicode(pattern).constData());
}

void AddNumbersInUse(TPhoneList& list, const TNumbersInUse& inUse) {
  for (const QString& n : inUse.numbers)
    if (!n.trimmed().isEmpty()) list.AddPhone(n);
  for (const TNumbersInUse::TBlock& b : inUse.blocks)
    if (!b.prefix.trimmed().isEmpty()) list.AddParrernRange(b.prefix, b.digits, b.count);
}

void AddParkServerBlocks(TNumbersInUse& inUse, const QString& extension, int hi, int parkRange) {
  // Ten numbers, the extension followed by 0..9, whatever hi is.
  inUse.blocks.push_back({extension, 1, 0});
  if (hi <= 9) return;
  int digits = 0;
  switch (parkRange) {
    case 0: case 1: digits = 1; break;  // single-digit kinds
    case 2: case 3: digits = 2; break;  // double-digit kinds
    default: digits = 0; break;         // park numbers of any length
  }
  // The count is hi + 1 because tails start at 0. For extension 70 and hi 12, two digits give
  // 7000..7012, while no padding gives 700..709 and then 7010..7012.
  inUse.blocks.push_back({extension, digits, hi + 1});
}
