// The address book of the user lookup: entries for users and call groups, the standard contact
// properties, the entry filter, and where the users come from (the users window's edited list
// while that window is open, else the central users list).
#pragma once

#include "core/ServerRecords.h"
#include "core/UserLookupUsers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TVelmUser;
class TVelmUserList;
class TVelmSystemService;
class TVelmSystemServiceList;

enum TUserLookupEntityType { uletUser = 0, uletGroup = 1 };

enum TUserLookupFormMode : unsigned {
  uslSingleSelect = 1u << 0, uslMultipleSelect = 1u << 1, uslContacts = 1u << 2, usVelmUsersOnly = 1u << 3,
  usGroupMembersOnly = 1u << 4, usShowAgentPresence = 1u << 5, usSupervisorAccess = 1u << 6, usShowCallGroups = 1u << 7
};
using TUserLookupFormModesSet = unsigned;
enum TForeignUsersPolicy { fupForeignUsersAllowed = 0, fupForeignUsersNotAllowed = 1 };
enum TUserVMPolicy { uvmAllUsers = 0, uvmUsersWithVMOnly = 1 };

class TUserLookupEntity {
public:
  TUserLookupEntity() = default;
  TUserLookupEntity(TUserLookupEntityType type, const TVelmUser& user, const QString& domain);
  TUserLookupEntity(TUserLookupEntityType type, const TVelmSystemService& service);

  DB_ID Id = {0, -1};
  QString Extension, SIPAddress, CellPhone, HomePhone, Title;
  const void* Data = nullptr;  // the user or service it stands for; null for a typed-in contact
  TUserLookupEntityType EntityType = uletUser;
  bool IsAlien = false;
  QString FContact;
  // The chosen contact, else the extension.
  QString GetContact() const { return FContact.isEmpty() ? Extension : FContact; }
};

class TUserLookupEnitities {
public:
  int Count() const { return int(FList.size()); }
  TUserLookupEntity& Items(int i) const { return *FList.at(size_t(i)); }
  TUserLookupEntity& operator[](int i) const { return Items(i); }
  void Delete(int i) { FList.erase(FList.begin() + i); }
  void Clear() { FList.clear(); }
  int IndexOfObject(const TUserLookupEntity* e) const;
  int FindByTitle(const QString& title) const;
  TUserLookupEntity* Add(std::unique_ptr<TUserLookupEntity> e);
  void AddUser(const TVelmUser& user, const QString& domain);
  void AddUsers(const TVelmUserList& users, const QString& domain);
  void AddGroup(const TVelmSystemService& service);
  // Only operator groups, ACD groups, hunt groups and advanced ACD groups.
  void AddGroups(const TVelmSystemServiceList& services);
  void Assign(const TUserLookupEnitities& other);

private:
  std::vector<std::unique_ptr<TUserLookupEntity>> FList;
};

// The standard contact properties.
int GetStdPropCount();
QString GetStdPropName(int index);
int GetStdPropIndex(const QString& name);
QString GetStdPropDisplay(const QString& name);
QString GetStdPropNameByDisplay(const QString& display);
// A contact value of an entry by property name ("Business Phone", "SIP Address", "Mobile Phone",
// "Home Phone"); empty for the others.
QString Prop(const TUserLookupEntity& entry, const QString& name);

// Whether an entry is listed for a search text, the policies and the modes.
bool UserLookupEntryMatches(const TUserLookupEntity& entry, const QString& searchText, TUserLookupFormModesSet modes,
                            TForeignUsersPolicy foreign, TUserVMPolicy vm);

// The book: every user, then the call groups of the central system services.
void FillUserLookupBook(TUserLookupEnitities& book);
