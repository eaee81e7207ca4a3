// The texts of rule fields (over the vocabulary of FWCommon.h), and one rule with its description
// and statistics link.
// A rule travels as a packed record of 151 bytes (little-endian, no gaps); equality of rules is
// equality of those bytes.
#pragma once

#include "SWR.h"
#include "forms/network/FWCommon.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

QString FW_GetProtocolText(int protocol);
QString FW_GetMatchCodeText(int mode);
QString FW_GetActionText(int action);
QString FW_GetRejectCodeText(int code);
QString FW_GetPacketTypeText(std::uint8_t type);
QString FW_GetPacketCodeText(std::uint8_t code, TICMPCodeListKind kind);
TICMPCodeListKind FW_ICMPType2CodeListKind(std::uint8_t type);

inline constexpr std::size_t kFwRuleBytes = 151;
using TFwRuleBytes = std::array<std::uint8_t, kFwRuleBytes>;
// The packed record of a rule, and a rule from one.
TFwRuleBytes FwRuleToBytes(const SWR::FwRule& rule);
SWR::FwRule FwRuleFromBytes(const TFwRuleBytes& bytes);

class TIfRuleList;

class TIfRuleRecord {
public:
  // A new rule: matches everything, accepts, full port and mapping ranges.
  TIfRuleRecord();
  explicit TIfRuleRecord(const SWR::FwRule& rule) : Rule(rule) {}

  SWR::FwRule Rule{};
  int StatIndex = -1;

  void CopyTo(TIfRuleRecord& dest) const { dest.Rule = Rule; }
  bool IsEqualTo(const TIfRuleRecord& other) const;
  // The position of the first byte-equal rule of the list, or -1.
  void AssignStatIndex(const TIfRuleList& list);
  QString GetTextDescription() const;
};

class TIfRuleList {
public:
  int Count() const { return int(FRules.size()); }
  TIfRuleRecord& Rules(int i) { return *FRules[std::size_t(i)]; }
  const TIfRuleRecord& Rules(int i) const { return *FRules[std::size_t(i)]; }
  TIfRuleRecord& Add(std::unique_ptr<TIfRuleRecord> rule);
  void Insert(int i, std::unique_ptr<TIfRuleRecord> rule);
  void Delete(int i) { FRules.erase(FRules.begin() + i); }
  void Move(int from, int to);
  void Clear() { FRules.clear(); }
  bool IsEqualTo(const TIfRuleList& other) const;
  void AssignStatIndexes(const TIfRuleList& other);
  void ClearStatIndexes();

private:
  std::vector<std::unique_ptr<TIfRuleRecord>> FRules;
};

class TIfRuleStatsRecord {
public:
  SWR::FwRuleStats RuleStats{};
  QString Text() const;
};

class TIfRuleStatsList {
public:
  int Count() const { return int(FStats.size()); }
  TIfRuleStatsRecord& RuleStats(int i) { return FStats[std::size_t(i)]; }
  const TIfRuleStatsRecord& RuleStats(int i) const { return FStats[std::size_t(i)]; }
  void Add(const SWR::FwRuleStats& s) { FStats.push_back(TIfRuleStatsRecord{s}); }
  void Clear() { FStats.clear(); }

private:
  std::vector<TIfRuleStatsRecord> FStats;
};
