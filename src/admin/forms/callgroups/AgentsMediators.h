// The two grids of a call group's "Members" page: the group's agents and the users that are not
// members, with the edits of the agents' cells and the moves between the two.
#pragma once

#include "core/ACDDef.h"

#include <QString>

#include <functional>
#include <vector>

class TVelmSystemService;
class TVelmUser;
class TVelmUserList;

// In a namespace of its own: the users window has a mediator of the same name.
namespace callgroups {

// Member grid columns by tag.
enum : int {
  constAgColNumber = 0,
  constAgColName,
  constAgColPriority,
  constAgColMailbox,
  constAgColSupervisor,
  constAgColCanCall,
  constAgColCanChat
};

// Non-member grid columns by tag.
enum : int { constUserColNumber = 0, constUserColName, constUserColHomeNode };

// The current group's agent assignments, out of the window's list of every group's assignments.
class TAgentsMediator {
public:
  TAgentsMediator(TAgentAssignmentList& assignments, TAgentAssignmentList& deleted)
      : FAgentAssignments(assignments), FDeletedAssignments(deleted) {}

  void SetSystemService(TVelmSystemService* service) { FSystemService = service; }
  TVelmSystemService* SystemService() const { return FSystemService; }

  // Counts the rows again: the group's assignments in list order (none without a group). The
  // window may order them for its grid.
  int GetRootChildrenCount();
  TAgentAssignment* GetRootChild(int row) const;
  std::vector<TAgentAssignment*>& Rows() { return FRows; }

  QString GetCellValue(const TAgentAssignment* a, int tag) const;
  // Priority 1..4 (else the error and false), the check boxes as "True"/"False"; a new
  // supervisor records on demand and sees every recording.
  bool SetCellValue(TAgentAssignment* a, int tag, const QString& value);

  // The user's assignment to the current group, priority 1; one removed in this window is taken
  // back (then changed, not added). None without a group.
  TAgentAssignment* AddAssignment(TVelmUser* user);
  // Out of the list: a new assignment is dropped, a stored one waits for its deletion.
  void RemoveAssignment(TAgentAssignment* assignment);
  // An assignment of the current group belongs to a user of another system.
  bool GetAreForeignersHere() const;
  bool AreForeignersHere() const { return GetAreForeignersHere(); }

private:
  TVelmSystemService* FSystemService = nullptr;
  TAgentAssignmentList& FAgentAssignments;
  TAgentAssignmentList& FDeletedAssignments;
  std::vector<TAgentAssignment*> FRows;
};

// The users that the current group does not have, at the chosen location.
class TUsersMediator {
public:
  // matchesFilter: whether a user of that home system passes the window's location filter.
  TUsersMediator(const TAgentAssignmentList& assignments, std::function<bool(qint32)> matchesFilter)
      : FAgentAssignments(assignments), FMatchesFilter(std::move(matchesFilter)) {}

  void SetSystemService(const TVelmSystemService* service) { FSystemService = service; }

  // Builds the cache again from the users (none without a group or users).
  int GetRootChildrenCount(const TVelmUserList* users);
  TVelmUser* GetRootChild(int row) const;
  std::vector<TVelmUser*>& Rows() { return FUsersCache; }
  QString GetCellValue(const TVelmUser* u, int tag) const;
  bool MatchesFilter(qint32 homeSystem) const { return !FMatchesFilter || FMatchesFilter(homeSystem); }

  // The users (not marked deleted) without an assignment to the service, in list order.
  static void CollectNonMembers(const TVelmUserList& users, const TAgentAssignmentList& assignments,
                                const DB_ID& service, std::vector<TVelmUser*>& out);

private:
  const TVelmSystemService* FSystemService = nullptr;
  const TAgentAssignmentList& FAgentAssignments;
  std::function<bool(qint32)> FMatchesFilter;
  std::vector<TVelmUser*> FUsersCache;
};

}  // namespace callgroups
