/*
 * Serves the rows and cell texts of two grids, one with a group's agents and one with the users
 * outside it, and applies edits to the agents. Both mediators filter lists they hold by reference
 * into a cache of raw pointers: GetRootChildrenCount fills the cache and GetRootChild reads it by
 * row. After a change of group, an add or a removal the count must therefore run again before rows
 * are read. Added assignments go into the shared assignment list, and stored ones that are removed
 * move to the deleted list, from which a later add takes them back.
 */
#include "AgentsMediators.h"

#include <QSet>

#include "core/CentralLists.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"

namespace agentsmediators {

constexpr int kMaxGroupsPerUser = 16;

bool SameAssignmentId(const DB_ID& a, const DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }

// Packs both id halves into one number for hashing: box 2 with db 5 gives 0x0000000200000005. The
// cast to quint32 keeps a negative dbID from spreading its sign bits over the box half.
quint64 IdKey(const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); }

QString FlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace agentsmediators

namespace callgroups {


// ---- members -----------------------------------------------------------------------------------

int TAgentsMediator::GetRootChildrenCount() {
  // The rows point into FAgentAssignments and own nothing. Without a group the cache stays empty
  // and the count is 0.
  FRows.clear();
  if (FSystemService)
    for (int i = 0; i < FAgentAssignments.Count(); ++i)
      if (agentsmediators::SameAssignmentId(FAgentAssignments.Assignments(i)->Service_ID, FSystemService->PlanID))
        FRows.push_back(FAgentAssignments.Assignments(i));
  return int(FRows.size());
}

// A row outside the cache gives null, which GetCellValue and SetCellValue accept, so a stale row
// index does no harm there.
TAgentAssignment* TAgentsMediator::GetRootChild(int row) const {
  return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)] : nullptr;
}

QString TAgentsMediator::GetCellValue(const TAgentAssignment* a, int tag) const {
  if (!a) return QString();
  switch (tag) {
    // An assignment whose user could not be resolved has a null User and shows an empty number.
    case constAgColNumber: return a->User ? a->User->Extension() : QString();
    case constAgColName: return a->GetFormattedName();
    case constAgColPriority: return QString::number(a->Priority);
    case constAgColMailbox: return agentsmediators::FlagText(a->IsMailbox);
    case constAgColSupervisor: return agentsmediators::FlagText(a->IsSupervisor);
    case constAgColCanCall: return agentsmediators::FlagText(a->CanCall);
    case constAgColCanChat: return agentsmediators::FlagText(a->CanChat);
    default: return QString();
  }
}

bool TAgentsMediator::SetCellValue(TAgentAssignment* a, int tag, const QString& value) {
  if (!a) return false;
  // Accepts both "True" in any letter case and the "1" that GetCellValue returns for a set flag;
  // any other text means off. The priority column ignores this value.
  const bool on = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
  switch (tag) {
    case constAgColPriority: {
      bool ok = false;
      int v = value.trimmed().toInt(&ok);
      // Text that is not a number becomes 0 and so fails the range check below: "abc" is refused
      // like "0" or "5", while " 3 " is trimmed and taken.
      if (!ok) v = 0;
      if (v < 1 || v > 4) {
        ShowErrorDlg(QStringLiteral("Priority value must be within 1-4 range."));
        return false;
      }
      a->Priority = v;
      break;
    }
    case constAgColMailbox: a->IsMailbox = on; break;
    case constAgColSupervisor:
      a->IsSupervisor = on;
      // Switching the flag off again leaves both recording settings as they are.
      if (on) {
        a->CallRecordMode = ::CallRecordingMode(2);       // on demand
        a->CallRecordAccess = ::TCallRecordingAccess(2);  // view all
      }
      break;
    case constAgColCanCall: a->CanCall = on; break;
    case constAgColCanChat: a->CanChat = on; break;
    default: return false;
  }
  // Reached after an accepted edit only; a refused priority or an unknown column has returned
  // before it. Setting the same value again also marks the assignment.
  a->IsModified = true;
  return true;
}

TAgentAssignment* TAgentsMediator::AddAssignment(TVelmUser* user) {
  if (!FSystemService || !user) return nullptr;
  // The limit is a warning, not a bar: with 16 assignments the question comes before the 17th, and
  // Yes still adds it.
  if (FAgentAssignments.GetAssignmentCountByUserID(user->UserId) >= agentsmediators::kMaxGroupsPerUser) {
    // Copied before the question, because the user object may be gone once the dialog returns and
    // has to be found again by id.
    const DB_ID id = user->UserId;
    if (ShowQuestionDlg(QStringLiteral("User should not be a member of more than %1 groups.\r\nAssign anyway?").arg(agentsmediators::kMaxGroupsPerUser)) != mrYes)
      return nullptr;
    // The question may have served a user change that read the users again.
    const TVelmUserList* users = CentralLists().VelmUsers;
    user = users ? users->GetVelmUserByUserId(id) : nullptr;
    if (!user) return nullptr;
  }
  auto a = std::make_unique<TAgentAssignment>();
  // Removed earlier in this window: the stored assignment is changed, not deleted and added.
  const bool wasDeleted = FDeletedAssignments.Take(user->UserId, FSystemService->PlanID) != nullptr;
  // Exactly one of the two flags is set. IsNew also decides what RemoveAssignment does later: a
  // taken-back assignment counts as stored and returns to the deleted list. The object is a fresh
  // one, so the priority and flags from before the removal are not restored.
  a->IsModified = wasDeleted;
  a->IsNew = !wasDeleted;
  a->User_ID = user->UserId;
  a->User = user;
  a->Service_ID = FSystemService->PlanID;
  a->Service = FSystemService;
  a->Enabled = true;
  a->Priority = 1;
  TAgentAssignment* raw = a.get();
  FAgentAssignments.Add(std::move(a));
  return raw;
}

void TAgentsMediator::RemoveAssignment(TAgentAssignment* assignment) {
  std::unique_ptr<TAgentAssignment> owned = FAgentAssignments.Extract(assignment);
  // An assignment that is not in the list is ignored, and a new one is destroyed here as `owned`
  // goes out of scope. The caller's pointer and the entry in FRows are then invalid.
  if (!owned || owned->IsNew) return;
  owned->IsDeleted = true;
  FDeletedAssignments.Add(std::move(owned));
}

bool TAgentsMediator::GetAreForeignersHere() const {
  if (!FSystemService) return false;
  for (int i = 0; i < FAgentAssignments.Count(); ++i) {
    const TAgentAssignment* a = FAgentAssignments.Assignments(i);
    if (agentsmediators::SameAssignmentId(a->Service_ID, FSystemService->PlanID) && a->User && a->User->IsAlien()) return true;
  }
  return false;
}

// ---- users that are not members ----------------------------------------------------------------

void TUsersMediator::CollectNonMembers(const TVelmUserList& users, const TAgentAssignmentList& assignments,
                                       const DB_ID& service, std::vector<TVelmUser*>& out) {
  // The group's members by user id first: one pass over the assignments, one over the users.
  QSet<quint64> members;
  for (int i = 0; i < assignments.Count(); ++i) {
    const TAgentAssignment* a = assignments.Assignments(i);
    if (agentsmediators::SameAssignmentId(a->Service_ID, service)) members.insert(agentsmediators::IdKey(a->User_ID));
  }
  out.clear();
  for (int i = 0; i < users.Count(); ++i) {
    TVelmUser* u = users.VelmUsers(i);
    // Users marked deleted are left out even though they are still in the list.
    if (u->InternalObjectState() == iosDeleted) continue;
    if (!members.contains(agentsmediators::IdKey(u->UserId))) out.push_back(u);
  }
}

int TUsersMediator::GetRootChildrenCount(const TVelmUserList* users) {
  FUsersCache.clear();
  if (!FSystemService || !users) return 0;
  CollectNonMembers(*users, FAgentAssignments, FSystemService->PlanID, FUsersCache);
  // The location filter runs after the membership test and keeps the list order; without a filter
  // function everyone passes.
  std::erase_if(FUsersCache, [this](const TVelmUser* u) { return !MatchesFilter(u->HomeSystem); });
  return int(FUsersCache.size());
}

TVelmUser* TUsersMediator::GetRootChild(int row) const {
  return row >= 0 && row < int(FUsersCache.size()) ? FUsersCache[size_t(row)] : nullptr;
}

QString TUsersMediator::GetCellValue(const TVelmUser* u, int tag) const {
  if (!u) return QString();
  switch (tag) {
    case constUserColNumber: return u->Extension();
    case constUserColName: return u->FullName();
    case constUserColHomeNode: return u->HomeSystemName();
    default: return QString();
  }
}

}  // namespace callgroups
