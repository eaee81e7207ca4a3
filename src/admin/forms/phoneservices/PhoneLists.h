// Which numbers of a dial pattern are used and which are free: the pattern is split by the
// library's dial-pattern parser into simple ranges, each range keeps its used and unused stretches,
// and the stretches are listed as collapsed ranges ("100 ... 149").
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct TSimplePatternData;

struct TPhoneRange {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  bool Used = false;
};

// The numbers of one simple pattern as disjoint stretches covering min to max; neighbouring used
// stretches are always merged.
class TRangeList {
public:
  explicit TRangeList(const TSimplePatternData& pattern);
  TRangeList(std::int64_t minExt, std::int64_t maxExt, const QString& format, bool tailed = false);

  // Marks one number as used; a value outside min..max is a programming error (std::logic_error).
  void AddPhone(std::int64_t value);
  // Marks first..last (clipped to min..max) as used in one step.
  void AddRange(std::int64_t first, std::int64_t last);
  // One line per stretch whose Used equals `used`, in ascending order.
  void GetRanges(QStringList& lines, bool used) const;
  // The phone number that `value` stands for (the pattern's print format).
  QString Print(std::int64_t value) const;

  std::int64_t MinExt() const { return FMinExt; }
  std::int64_t MaxExt() const { return FMaxExt; }
  bool Tailed() const { return FTailed; }
  const QString& ExtFormat() const { return FExtFormat; }
  std::vector<TPhoneRange> Ranges() const;

private:
  using TTree = std::map<std::int64_t, TPhoneRange>;  // keyed by First
  TTree::iterator Find(std::int64_t value);

  TTree FRangeTree;
  std::int64_t FMinExt = 0;
  std::int64_t FMaxExt = 0;
  bool FTailed = false;
  QString FExtFormat;
};

enum TPhoneListState { plsSyntaxError = 0, plsTooManyRanges = 1, plsOK = 2 };

class TPhoneList {
public:
  static constexpr int kMaxRanges = 1000;

  TPhoneList() = default;
  ~TPhoneList();
  TPhoneList(const TPhoneList&) = delete;
  TPhoneList& operator=(const TPhoneList&) = delete;

  void Update(const QString& pattern, int phoneLength);
  void AddPhone(const QString& phone);
  // Adds prefix + i for i = 0 .. count - 1, i padded with zeros to `digits`; a count of 0 is the
  // block of every `digits`-digit tail, added as one range per simple pattern.
  void AddParrernRange(const QString& prefix, int digits, int count);
  void GetRanges(QStringList& lines, bool used) const;

  const QString& MainPattern() const { return FMainPattern; }
  TPhoneListState State() const { return FState; }
  int RangeCount() const { return int(FRanges.size()); }
  const TRangeList& Range(int i) const { return *FRanges.at(size_t(i)); }

private:
  void RetrievePatterns();
  void AddPhoneSimple(const QString& phone);
  void AddPhoneWithRanges(const QString& phone);
  void AddBlock(const QString& prefix, int digits);

  QString FMainPattern;
  void* ListPtr = nullptr;
  TPhoneListState FState = plsSyntaxError;
  std::vector<std::unique_ptr<TRangeList>> FRanges;
  QStringList FPhones;
};

// The number length the pattern describes; -1 for a pattern that does not parse.
int PatternLength(const QString& pattern);

// The numbers a system uses, as the window collects them: single numbers and blocks of
// prefix + `digits` digits (count 0: every such tail).
struct TNumbersInUse {
  struct TBlock {
    QString prefix;
    int digits = 0;
    int count = 0;
  };
  QStringList numbers;
  std::vector<TBlock> blocks;
};
// Marks every number and block of `inUse` (blank numbers skipped) in the list.
void AddNumbersInUse(TPhoneList& list, const TNumbersInUse& inUse);

// The numbers of the park servers' slots: extension + one digit, and for hi above 9 extension +
// 0 .. hi padded by the park range kind (1 or 2 digits; kind 4 unpadded).
void AddParkServerBlocks(TNumbersInUse& inUse, const QString& extension, int hi, int parkRange);
