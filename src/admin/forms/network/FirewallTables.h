// The working copy of the router's firewall configuration: the named tables of the three kinds
// with their rules, and per routing interface the NAT and filter tables assigned to it. Read from
// the system; only what changed is written back, in a fixed order.
#pragma once

#include "forms/network/FirewallRulesDef.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCircuitsStateManager;

class TIfTableOfRulesRecord {
public:
  TIfRuleList& Rules() { return FRules; }
  const TIfRuleList& Rules() const { return FRules; }
  TIfRuleStatsList& RulesStats() { return FRulesStats; }
  bool NameIsModified = false;
  bool RuleListIsModified = false;
  // The table as stored on the system, for its counters (not owned).
  const TIfTableOfRulesRecord* OrgTable = nullptr;
  bool IsDeleted = false;
  bool IsNew = false;
  SWR::FwTableType TableType = SWR::FT_FILTER;
  QString Name;

  bool NeedsToSave() const { return RuleListIsModified || NameIsModified || IsNew; }
  // The system holds a table under this name (neither added here nor given this name here).
  bool IsStored() const { return !IsNew && !NameIsModified; }
  void CopyTo(TIfTableOfRulesRecord& dest) const;
  bool IsEqualTo(const TIfTableOfRulesRecord& t) const { return FRules.IsEqualTo(t.FRules); }
  void AssignStatIndexes(const TIfTableOfRulesRecord& t) { FRules.AssignStatIndexes(t.FRules); }
  void RefreshStats();
  void ClearStats() { FRulesStats.Clear(); }
  QString StatsTextOfRule(int i) const;
  QString TextDescription_And_StatsText_OfRule(int i) const;

private:
  TIfRuleList FRules;
  TIfRuleStatsList FRulesStats;
};

class TCustomIfTableOfRulesList {
public:
  int Count() const { return int(FTables.size()); }
  TIfTableOfRulesRecord& Tables(int i) { return *FTables[std::size_t(i)]; }
  const TIfTableOfRulesRecord& Tables(int i) const { return *FTables[std::size_t(i)]; }
  TIfTableOfRulesRecord& Add(std::unique_ptr<TIfTableOfRulesRecord> t);
  void Delete(int i) { FTables.erase(FTables.begin() + i); }
  void Clear() { FTables.clear(); }
  // The names of the tables not marked deleted, with the tables.
  void FillStrings(QStringList& names, std::vector<TIfTableOfRulesRecord*>* objects = nullptr);

private:
  std::vector<std::unique_ptr<TIfTableOfRulesRecord>> FTables;
};

// The tables of one kind each.
class TDNATList : public TCustomIfTableOfRulesList {};
class TFilterList : public TCustomIfTableOfRulesList {};
class TSNATList : public TCustomIfTableOfRulesList {};

class TIfTableOfRulesList {
public:
  TCustomIfTableOfRulesList& SNATTables() { return FSNATList; }
  TCustomIfTableOfRulesList& DNATTables() { return FDNATList; }
  TCustomIfTableOfRulesList& FTables() { return FFilterList; }
  TCustomIfTableOfRulesList* ListOfKind(int kind);

  void AddNewTableRecord(std::unique_ptr<TIfTableOfRulesRecord> table, int kind);
  bool CheckForDuplicateRecords(const QString& name, const TIfTableOfRulesRecord* current, int kind);
  // When a table of the kind marked deleted is stored under `table`'s name, `table` takes its
  // place: the deleted one leaves the list and `table` is stored under that name. True then.
  bool TakeStoredName(TIfTableOfRulesRecord& table, int kind);
  void Velm_GetTables();
  void Velm_GetRules(TIfTableOfRulesRecord& table);
  // Adds new tables, deletes those marked deleted and sends changed rules. With `deleteLater` the
  // deletions wait for Velm_DeleteTables, after the assignments stopped using the tables.
  bool Velm_SetTables(bool deleteLater = false);
  bool Velm_DeleteTables();
  bool Velm_SetRules(TIfTableOfRulesRecord& table);

private:
  TSNATList FSNATList;
  TDNATList FDNATList;
  TFilterList FFilterList;
};

class TTablesToIfRecord {
public:
  QString IfName;
  QString Description;
  QString DNAT;
  QString SNAT;
  QStringList Filters;
  QStringList OutIfs;  // one per filter; empty: any interface
  bool IsModified = false;
  void CopyTo(TTablesToIfRecord& dest) const;
};

class TTablesToIfList {
public:
  int Count() const { return int(FRecords.size()); }
  TTablesToIfRecord& Records(int i) { return *FRecords[std::size_t(i)]; }
  TTablesToIfRecord& Add(std::unique_ptr<TTablesToIfRecord> r);
  TTablesToIfRecord* FindRecordByIfName(const QString& name);
  void Velm_GetTablesToIf(const TCircuitsStateManager& states);
  bool Velm_SetTablesToIf();

private:
  std::vector<std::unique_ptr<TTablesToIfRecord>> FRecords;
};
