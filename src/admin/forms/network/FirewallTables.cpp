/*
 * Loads the firewall tables, their rules and the per-interface assignments from the router into an
 * editable copy, and sends back what was changed. Velm_GetTables fills the three lists and has
 * Velm_GetRules fetch the rules of each table; Velm_GetTablesToIf fills the interface records.
 * Saving starts with Velm_SetTables, which settles the table names on the system before
 * Velm_SetRules sends the rules. When deletions are deferred, Velm_SetTablesToIf has to run before
 * Velm_DeleteTables, so that no interface still uses a table being removed. The state flags of the
 * records steer the saving and are updated as calls succeed, so a repeated save skips finished
 * work.
 */
#include "forms/network/FirewallTables.h"

#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "core/VelmExceptions.h"
#include "uilib/router/SWR_Exports.h"

namespace fwtables {

QString Text(const char* p) { return QString::fromUtf8(p ? p : ""); }

}  // namespace fwtables

// A deep copy: dest gets its own rule records, so editing one table leaves the other alone.
// NameIsModified, RuleListIsModified, OrgTable and the counters are not carried over; dest keeps
// its own. dest must be another object, since its rules are cleared before this table's are read.
void TIfTableOfRulesRecord::CopyTo(TIfTableOfRulesRecord& dest) const {
  dest.IsDeleted = IsDeleted;
  dest.IsNew = IsNew;
  dest.TableType = TableType;
  dest.Name = Name;
  dest.FRules.Clear();
  for (int i = 0; i < FRules.Count(); ++i) dest.FRules.Add(std::make_unique<TIfRuleRecord>(FRules.Rules(i).Rule));
}

// The old counters go first, so after a failed read the list is empty and StatsTextOfRule gives an
// empty text instead of stale numbers.
void TIfTableOfRulesRecord::RefreshStats() {
  FRulesStats.Clear();
  const QByteArray name = Name.toUtf8();
  SWR::FwTableName t{};
  t.type = TableType;
  // The struct holds a bare pointer into name, so the byte array has to outlive the call; the cast
  // is needed because the field is not const.
  t.name = const_cast<char*>(name.constData());
  SWR::FwStats out{};
  try {
    SWR_Get_Fw_Stats(&out, &t);
    for (std::uint32_t i = 0; i < out.stats.len; ++i) FRulesStats.Add(out.stats.val[i]);
  } catch (const EVelmDllLogicalError&) {
    ShowErrorDlg(QStringLiteral("Could not read rules statistics!"));
  }
  SWR::FwStats_Free(&out);
}

// A rule finds its counters through StatIndex, a position in OrgTable's statistics, not through
// its own position i. With StatIndex 2, rule 0 shows the third counter of OrgTable; if only two
// were read, the text is empty. It is also empty for StatIndex -1 and as soon as the table's name
// differs from the stored one.
QString TIfTableOfRulesRecord::StatsTextOfRule(int i) const {
  if (!OrgTable || i < 0 || i >= FRules.Count()) return QString();
  const int s = FRules.Rules(i).StatIndex;
  if (s == -1 || OrgTable->Name != Name || s >= OrgTable->FRulesStats.Count()) return QString();
  return OrgTable->FRulesStats.RuleStats(s).Text();
}

QString TIfTableOfRulesRecord::TextDescription_And_StatsText_OfRule(int i) const {
  QString s = FRules.Rules(i).GetTextDescription();
  const QString stats = StatsTextOfRule(i);
  if (!stats.isEmpty()) s += QStringLiteral(", ") + stats;
  return s;
}

TIfTableOfRulesRecord& TCustomIfTableOfRulesList::Add(std::unique_ptr<TIfTableOfRulesRecord> t) {
  FTables.push_back(std::move(t));
  return *FTables.back();
}

// Names and objects are appended in step, so a name's index finds its table in objects but not in
// Tables(i): of A, B (deleted) and C, C comes out at index 1 while the list has it at 2. Neither
// output is cleared first.
void TCustomIfTableOfRulesList::FillStrings(QStringList& names, std::vector<TIfTableOfRulesRecord*>* objects) {
  for (auto& t : FTables) {
    if (t->IsDeleted) continue;
    names << t->Name;
    if (objects) objects->push_back(t.get());
  }
}

TCustomIfTableOfRulesList* TIfTableOfRulesList::ListOfKind(int kind) {
  switch (kind) {
    case SWR::FT_FILTER: return &FFilterList;
    case SWR::FT_DST_NAT: return &FDNATList;
    case SWR::FT_SRC_NAT: return &FSNATList;
    default: return nullptr;
  }
}

void TIfTableOfRulesList::AddNewTableRecord(std::unique_ptr<TIfTableOfRulesRecord> table, int kind) {
  if (TCustomIfTableOfRulesList* l = ListOfKind(kind)) l->Add(std::move(table));
}

// True means the name is free. The table passed as current is left out so that it does not clash
// with itself, tables marked deleted do not block their name, and the comparison is
// case-sensitive. An unknown kind has no list to clash with and gives true.
bool TIfTableOfRulesList::CheckForDuplicateRecords(const QString& name, const TIfTableOfRulesRecord* current, int kind) {
  TCustomIfTableOfRulesList* l = ListOfKind(kind);
  if (!l) return true;
  for (int i = 0; i < l->Count(); ++i) {
    const TIfTableOfRulesRecord& t = l->Tables(i);
    if (&t != current && !t.IsDeleted && t.Name == name) return false;
  }
  return true;
}

void TIfTableOfRulesList::Velm_GetTables() {
  for (int kind : {SWR::FT_FILTER, SWR::FT_DST_NAT, SWR::FT_SRC_NAT}) {
    TCustomIfTableOfRulesList* l = ListOfKind(kind);
    // Cleared before the read: if the call throws, this list stays empty and the kinds after it
    // keep their old content.
    l->Clear();
    SWR::FwTables out{};
    try {
      SWR_List_Fw_Tables(&out, SWR::FwTableType(kind));
      for (std::uint32_t i = 0; i < out.tables.len; ++i) {
        auto t = std::make_unique<TIfTableOfRulesRecord>();
        t->TableType = out.tables.val[i].type;
        t->Name = fwtables::Text(out.tables.val[i].name);
        // The record is added first and filled in place. When its rules cannot be read because of
        // a logical error, Velm_GetRules reports that itself, and the loop goes on with the table
        // left without rules.
        Velm_GetRules(l->Add(std::move(t)));
      }
    } catch (...) {
      SWR::FwTables_Free(&out);
      throw;
    }
    SWR::FwTables_Free(&out);
  }
}

void TIfTableOfRulesList::Velm_GetRules(TIfTableOfRulesRecord& table) {
  const QByteArray name = table.Name.toUtf8();
  SWR::FwTableName t{};
  t.type = table.TableType;
  t.name = const_cast<char*>(name.constData());
  SWR::FwRules out{};
  try {
    SWR_List_Fw_Rules(&out, &t);
    for (std::uint32_t i = 0; i < out.rules.len; ++i) table.Rules().Add(std::make_unique<TIfRuleRecord>(out.rules.val[i]));
  } catch (const EVelmDllLogicalError&) {
    ShowErrorDlg(QStringLiteral("Could not read rules!"));
  } catch (...) {
    SWR::FwRules_Free(&out);
    throw;
  }
  SWR::FwRules_Free(&out);
}

namespace fwtables {

// Another table of the list that is to be added under this name.
bool NameReused(TCustomIfTableOfRulesList& l, const TIfTableOfRulesRecord& gone) {
  for (int i = 0; i < l.Count(); ++i) {
    const TIfTableOfRulesRecord& t = l.Tables(i);
    if (&t != &gone && t.IsNew && !t.IsDeleted && t.Name == gone.Name) return true;
  }
  return false;
}

}  // namespace fwtables

bool TIfTableOfRulesList::TakeStoredName(TIfTableOfRulesRecord& table, int kind) {
  TCustomIfTableOfRulesList* l = ListOfKind(kind);
  if (!l) return false;
  for (int i = 0; i < l->Count(); ++i) {
    const TIfTableOfRulesRecord& t = l->Tables(i);
    if (&t == &table || !t.IsDeleted || !t.IsStored() || t.Name != table.Name) continue;
    // This destroys the record t refers to, so t must not be used below. table stays valid even if
    // it sits in the same list, because the list holds pointers and erasing moves only those.
    l->Delete(i);
    // The system keeps the table under this name; its rules are replaced by this table's.
    table.IsNew = table.NameIsModified = false;
    table.RuleListIsModified = true;
    return true;
  }
  return false;
}

// Works in passes: names are deleted and added for all kinds first, then the rules are sent,
// because Velm_SetRules addresses a table by its name and that has to exist by then. The first
// failure ends the save with false; the flags changed up to that point keep finished steps from
// being repeated.
bool TIfTableOfRulesList::Velm_SetTables(bool deleteLater) {
  TCustomIfTableOfRulesList* order[] = {&FFilterList, &FSNATList, &FDNATList};
  for (TCustomIfTableOfRulesList* l : order) {
    for (int i = 0; i < l->Count(); ++i) {
      TIfTableOfRulesRecord& t = l->Tables(i);
      const QByteArray name = t.Name.toUtf8();
      SWR::FwTableName n{};
      n.type = t.TableType;
      n.name = const_cast<char*>(name.constData());
      try {
        if (t.IsDeleted && t.IsStored()) {
          // Deferred deletions wait until no interface uses the table; a name taken again by
          // a new table has to go first.
          if (deleteLater && !fwtables::NameReused(*l, t)) continue;
          SWR_Fw_Table_Delete(&n);
          // Gone on the system: not deleted again by the next Apply.
          t.IsNew = true;
        } else if ((t.IsNew || t.NameIsModified) && !t.IsDeleted) {
          // A renamed table is a new table on the system: its rules follow under the new name.
          SWR_Fw_Table_Add(&n);
          // Added on the system: its rules still need sending, but not another add.
          t.IsNew = t.NameIsModified = false;
          t.RuleListIsModified = true;
        }
      } catch (const EVelmError& e) {
        ShowErrorDlg(QStringLiteral("Could not save changes to Interface structure!\r\nError: \"%1\"").arg(e.Message()));
        return false;
      }
    }
  }
  // Without deferral the marked records are finished with and leave the list, from the back so
  // that erasing does not shift indexes still to be visited. With deferral they must stay, as
  // Velm_DeleteTables finds its work by them.
  if (!deleteLater)
    for (TCustomIfTableOfRulesList* l : order)
      for (int i = l->Count() - 1; i >= 0; --i)
        if (l->Tables(i).IsDeleted) l->Delete(i);
  for (TCustomIfTableOfRulesList* l : order)
    for (int i = 0; i < l->Count(); ++i)
      if (!l->Tables(i).IsDeleted && !Velm_SetRules(l->Tables(i))) return false;
  for (TCustomIfTableOfRulesList* l : order)
    for (int i = 0; i < l->Count(); ++i) {
      TIfTableOfRulesRecord& t = l->Tables(i);
      if (!t.IsDeleted) t.IsNew = t.NameIsModified = t.RuleListIsModified = false;
    }
  return true;
}

// A table that was added here and deleted before it was saved is not stored, so it gets no system
// call and just leaves the list at the end. A successful deletion sets IsNew, which makes the same
// test skip the record if a later table fails and the method is run again.
bool TIfTableOfRulesList::Velm_DeleteTables() {
  TCustomIfTableOfRulesList* order[] = {&FFilterList, &FSNATList, &FDNATList};
  for (TCustomIfTableOfRulesList* l : order)
    for (int i = 0; i < l->Count(); ++i) {
      TIfTableOfRulesRecord& t = l->Tables(i);
      if (!t.IsDeleted || !t.IsStored()) continue;
      const QByteArray name = t.Name.toUtf8();
      SWR::FwTableName n{};
      n.type = t.TableType;
      n.name = const_cast<char*>(name.constData());
      try {
        SWR_Fw_Table_Delete(&n);
        t.IsNew = true;
      } catch (const EVelmError& e) {
        ShowErrorDlg(QStringLiteral("Could not save changes to Interface structure!\r\nError: \"%1\"").arg(e.Message()));
        return false;
      }
    }
  for (TCustomIfTableOfRulesList* l : order)
    for (int i = l->Count() - 1; i >= 0; --i)
      if (l->Tables(i).IsDeleted) l->Delete(i);
  return true;
}

bool TIfTableOfRulesList::Velm_SetRules(TIfTableOfRulesRecord& table) {
  if (!table.NeedsToSave()) return true;
  const QByteArray name = table.Name.toUtf8();
  std::vector<SWR::FwRule> rules;
  rules.reserve(std::size_t(table.Rules().Count()));
  for (int i = 0; i < table.Rules().Count(); ++i) rules.push_back(table.Rules().Rules(i).Rule);
  SWR::a_config_fw_rules a{};
  a.type = table.TableType;
  a.name = const_cast<char*>(name.constData());
  a.rules.len = std::uint32_t(rules.size());
  // A table without rules is still sent if it needs saving, as length 0 with a null pointer; that
  // is how removing the last rule reaches the system.
  a.rules.val = rules.empty() ? nullptr : rules.data();
  // Declared outside the try so that the handler can name the failing row. It starts zeroed, so
  // the message says row 0 if the call fails without filling it.
  SWR::TableError err{};
  try {
    SWR_Config_Fw_Rules(&err, &a);
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Could not save rules for table \"%1\"!\r\nError in row %2: \"%3\"")
                     .arg(table.Name)
                     .arg(err.row)
                     .arg(e.Message()));
    return false;
  }
  // Sent: a later failure elsewhere does not send it again.
  table.IsNew = table.NameIsModified = table.RuleListIsModified = false;
  return true;
}

void TTablesToIfRecord::CopyTo(TTablesToIfRecord& dest) const {
  dest.IfName = IfName;
  dest.DNAT = DNAT;
  dest.SNAT = SNAT;
  dest.Filters = Filters;
  dest.OutIfs = OutIfs;
  dest.IsModified = IsModified;
}

TTablesToIfRecord& TTablesToIfList::Add(std::unique_ptr<TTablesToIfRecord> r) {
  FRecords.push_back(std::move(r));
  return *FRecords.back();
}

TTablesToIfRecord* TTablesToIfList::FindRecordByIfName(const QString& name) {
  for (auto& r : FRecords)
    if (r->IfName.compare(name, Qt::CaseInsensitive) == 0) return r.get();
  return nullptr;
}

// Interfaces without IP routing get no record here. One whose read fails with a logical error is
// reported and left out while the others are still read; other exceptions free the reply and go to
// the caller.
void TTablesToIfList::Velm_GetTablesToIf(const TCircuitsStateManager& states) {
  FRecords.clear();
  for (int i = 0; i < states.AnyStatesCount(); ++i) {
    const SWR::BriefIfState& s = states.AnyStates(i);
    if (!s.ip_routing) continue;
    SWR::FwIfInfo out{};
    try {
      SWR_Get_Fw_If_Info(&out, s.ifname ? s.ifname : "");
      auto r = std::make_unique<TTablesToIfRecord>();
      r->IfName = fwtables::Text(s.ifname);
      r->DNAT = fwtables::Text(out.dst_nat);
      r->SNAT = fwtables::Text(out.src_nat);
      for (std::uint32_t f = 0; f < out.filters.len; ++f) {
        // Both lists grow together: index f in Filters and in OutIfs describes one assignment.
        r->Filters << fwtables::Text(out.filters.val[f].filter);
        r->OutIfs << fwtables::Text(out.filters.val[f].out_if);
      }
      Add(std::move(r));
    } catch (const EVelmDllLogicalError& e) {
      ShowErrorDlg(QStringLiteral("Could not read NAT and Firewall tables for interface \"%1\"!\r\nError: \"%2\"")
                       .arg(fwtables::Text(s.ifname), e.Message()));
    } catch (...) {
      SWR::FwIfInfo_Free(&out);
      throw;
    }
    SWR::FwIfInfo_Free(&out);
  }
}

// A modified interface is sent whole: SNAT, DNAT, then its filters. IsModified is cleared after
// all three, so when DNAT fails, the next attempt sends SNAT for this interface again but skips
// the interfaces finished before it.
bool TTablesToIfList::Velm_SetTablesToIf() {
  for (auto& rp : FRecords) {
    TTablesToIfRecord& r = *rp;
    if (!r.IsModified) continue;
    const QByteArray ifn = r.IfName.toUtf8();
    const char* what = "SNAT";
    try {
      const QByteArray snat = r.SNAT.toUtf8(), dnat = r.DNAT.toUtf8();
      SWR::a_config_if_nat n{};
      n.ifname = const_cast<char*>(ifn.constData());
      n.nat_table = const_cast<char*>(snat.constData());
      SWR_Config_If_SNat(&n);
      what = "DNAT";
      n.nat_table = const_cast<char*>(dnat.constData());
      SWR_Config_If_DNat(&n);
      what = "Firewall";
      std::vector<QByteArray> texts;
      std::vector<SWR::FwIfFilter> filters(std::size_t(r.Filters.size()));
      texts.reserve(filters.size() * 2);
      for (int i = 0; i < r.Filters.size(); ++i) {
        texts.push_back(r.Filters[i].toUtf8());
        // texts owns the bytes that the filter entries point into, so it has to live until the
        // call returns. Each filter takes two places: filter 0 uses texts 0 and 1, filter 1 uses 2
        // and 3. A filter without an OutIfs entry gets an empty text.
        texts.push_back(i < r.OutIfs.size() ? r.OutIfs[i].toUtf8() : QByteArray());
        filters[std::size_t(i)].filter = const_cast<char*>(texts[texts.size() - 2].constData());
        filters[std::size_t(i)].out_if = const_cast<char*>(texts.back().constData());
      }
      SWR::a_config_if_fw f{};
      f.ifname = const_cast<char*>(ifn.constData());
      f.filters.len = std::uint32_t(filters.size());
      f.filters.val = filters.empty() ? nullptr : filters.data();
      SWR_Config_If_Fw(&f);
    } catch (const EVelmError& e) {
      ShowErrorDlg(QStringLiteral("Could not save %1 tables for interface \"%2\"!\r\nError: \"%3\"")
                       .arg(QLatin1String(what), r.IfName, e.Message()));
      return false;
    }
    r.IsModified = false;
  }
  return true;
}
