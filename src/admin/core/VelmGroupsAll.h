// The program's model of the network group: the global group object every window reads, editable
// copies that windows save in one transaction, the cached group role, member names and the
// failover choices other windows offer.
//
// Use: GlobalVelmGroup() for reading (Refresh() merges the group server's member status);
// TVelmGroupsAll::Create() for an editable copy that Save() stores; GetGroupRole() for this
// system's role (cached until ResetGroupRoleCache()).
#pragma once

#include "kdb/VelmGroups.h"

#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;

// A list of texts with a member id (or seconds) per item.
struct TIdItems {
  QStringList Texts;
  QList<int> Ids;
  void Clear() {
    Texts.clear();
    Ids.clear();
  }
};

class TVelmGroupsAll {
public:
  // The module's own live variables (the global object).
  static std::unique_ptr<TVelmGroupsAll> CreateGlobal();
  // Editable copies of the current variables, owned by the object.
  static std::unique_ptr<TVelmGroupsAll> Create();
  ~TVelmGroupsAll();
  TVelmGroupsAll(const TVelmGroupsAll&) = delete;
  TVelmGroupsAll& operator=(const TVelmGroupsAll&) = delete;

  KDB_VelmGroups::TVelmGroupLocalData* Local = nullptr;
  KDB_VelmGroups::TVelmGroup* Group = nullptr;
  KDB_VelmGroups::TVelmGroupConfig* Config = nullptr;

  KDB_VelmGroups::TVelmGroupMember* MySelf() const;
  int MyID() const { return Local->my_id; }
  QString MyName() const;
  int MyRole() const { return int(Local->my_role); }
  bool IsMaster() const { return Local->my_role == KDB_VelmGroups::TVelmGroupRole::VELMGRP_MASTER; }

  // Copies the module's variables, with the group server's status merged in (library errors
  // pass on; the members then read "No connection").
  void Refresh();
  // Sends the three variables in one transaction (unchanged ones are left out).
  void Save();
  // Rewrite this object for a new role; Save sends them.
  void MakeNewMaster(const QString& groupName, const QString& groupPassword, const QString& myName);
  void MakeNewSlave(const QString& groupName, const QString& groupPassword, const QString& myName, const QString& masterAddr);
  void MakeNotAMmember();
  void CheckAllErrors();

private:
  TVelmGroupsAll() = default;
  bool FOwned = false;
};

TVelmGroupsAll& GlobalVelmGroup();
KDB_VelmGroups::TVelmGroupsModule& VelmGroupsModule();

// This system's role (0 not a member, 1 master, 2 slave) as the group server sees it; asked once
// and then kept until ResetGroupRoleCache. Library errors pass on and leave the cache empty.
int GetGroupRole();
void ResetGroupRoleCache();
// A debug line of the group.
void GroupTrace(int level, const QString& text);
// The same from a printf-style format and its arguments.
template <class... Args>
  requires(sizeof...(Args) > 0)
void GroupTrace(int level, const char* format, Args... args) {
  GroupTrace(level, QString::asprintf(format, args...));
}
// The name of the member with that id; for 0 this system's own name when zeroIsHome is set.
QString GetSystemNameByID(int systemId, bool zeroIsHome);
// Reloads the variables named by the data kinds (13 local, 14 group, 15 config).
void VelmGroupsExternalChange(const QList<int>& kinds);
// Item 0 "Default (<this system's failover node or None>)" with id 0; "None" at index 1 for the
// member whose id is noneGroupId (-1: this system); then the other members in group order.
void GetFailoverNodes(TIdItems& items, int noneGroupId);
// The failover delays: "Never" 0 ... "1 hour" 3600.
void FillFailoverDelayCombo(QComboBox* combo);
// Selects the delay; a delay not in the list is added in its place by value and selected.
void SetFailoverDelayCombo(QComboBox* combo, int seconds);
// This system's external IPv4 address as dotted text; empty for 0 and 255.255.255.255.
QString MyIP();
