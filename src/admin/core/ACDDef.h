// Agent assignments: which users are members (agents) of which call-group services, with their
// settings there; loaded from the data manager in one call, stored entry by entry inside the
// caller's transaction; and the default-role choice of a user built from them.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TVelmUser;
class TVelmSystemService;
class TVelmSystemServiceList;

class TAgentAssignment {
public:
  bool IsNew = false;
  bool IsModified = false;
  bool IsDeleted = false;
  bool Enabled = false;
  DB_ID User_ID = NullDB_ID;
  TVelmUser* User = nullptr;
  DB_ID Service_ID = NullDB_ID;
  TVelmSystemService* Service = nullptr;
  QString ServiceName;
  SystemServiceType ServiceType = SystemServiceType(0);
  bool IsSupervisor = false;
  bool IsMailbox = true;
  qint32 Priority = 0;
  ::CallRecordingMode CallRecordMode = ::CallRecordingMode(0);
  ::TCallRecordingAccess CallRecordAccess = ::TCallRecordingAccess(0);
  bool CanCall = true;
  bool CanChat = false;

  // The user's full name, with " <home system>" for a user of another system; without a user
  // "No user reference".
  QString GetFormattedName() const;
  QString AccessStr() const;
  // A text that names no access leaves it unchanged.
  void SetAccessStr(const QString& text);
};

// Items of a default-role choice: names with the service id of each ("User" has none).
struct TAssignedRoles {
  QStringList Names;
  std::vector<std::optional<DB_ID>> Ids;
};

class TAgentAssignmentList {
public:
  int Count() const { return int(FItems.size()); }
  TAgentAssignment* Assignments(int i) const { return FItems.at(size_t(i)).get(); }
  void Add(std::unique_ptr<TAgentAssignment> a) { FItems.push_back(std::move(a)); }
  void Clear() { FItems.clear(); }
  // Takes the entry out of the list and hands it over; null when it is not in the list.
  std::unique_ptr<TAgentAssignment> Extract(const TAgentAssignment* a);
  // Takes the first entry of the user and service out of the list; null when none.
  std::unique_ptr<TAgentAssignment> Take(const DB_ID& user, const DB_ID& service);

  // Loads every assignment; a library error is shown and gives false with the list empty.
  bool Velm_GetAssignments(const TVelmSystemServiceList* services);
  // Stores the flagged entries; the first library error is shown and gives false (the later
  // entries are not sent and no flag is cleared).
  bool Velm_SetAssignments();
  void UpdateServiceLinks(const TVelmSystemServiceList* services);
  // Gives each entry the id of the service of `services` (by default the global list) of the
  // same kind and name as its service object, where there is one.
  void UpdateServiceIDs(const TVelmSystemServiceList* services = nullptr);
  // The index-th entry (from 0, in list order) of the service; null when none.
  TAgentAssignment* GetAssignmentByServiceAndIdx(const TVelmSystemService* service, int index) const;
  TAgentAssignment* GetFirstAssignmentByUserID(const DB_ID& user) const;
  int GetAssignmentCountByUserID(const DB_ID& user) const;
  TAgentAssignment* GetAssignmentByServiceAndUserID(const DB_ID& user, const DB_ID& service) const;
  int GetAgentsCountForGroup(const DB_ID& service) const;
  int GetSupervisorsCountForGroup(const DB_ID& service) const;
  // "User", then the sorted names of the services (of the global list) the user is an agent of.
  void AssignRolesByUser(TAssignedRoles& items, const DB_ID& user) const;
  static void FreeAssignedRoles(TAssignedRoles& items);
  // The item with that id; none: 0 for the null id, -1 otherwise.
  static int GetAssignedRoleIndexByDB_ID(const TAssignedRoles& items, const DB_ID& id);

private:
  std::vector<std::unique_ptr<TAgentAssignment>> FItems;
};

extern const QStringList constCallRecordingAccessNames;
