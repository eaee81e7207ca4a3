// The hand-written classes of the group mirror: members with their status as the group server
// reports it, validation, the member list with its editing operations, the group and the module
// that the program uses in place of the generated ones.
#pragma once

#include "KDBMirror_VelmGroups.h"

#include "common/ErrorProneObject.h"

#include <QDateTime>

struct TVelmGroupStatus;

namespace KDB_VelmGroups {

// Connection status of a member (TVelmN_ConnectionStatus) and synchronisation status.
enum : int {
  VELMN_CONNECTION_OK_ = 0,
  VELMN_NO_CONNECTION_ = 1,
};
enum : int {
  VELMGRP_SYNCH_OK_ = 0,
  VELMGRP_NO_SYNCH_ = 6,
};

// Adding a member to a full list.
class EVelmGroupListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};

enum TVelmGroupErrorType { geEmptyName = 0, geDupName = 1, geInvalidAddress = 2, geDupAddress = 3 };

class TVelmGroupError : public TUserInputError {
public:
  TVelmGroupError(TVelmGroupErrorType type, const QString& details = {})
      : TUserInputError(elError), FType(type), FDetails(details) {}
  TVelmGroupErrorType Type() const { return FType; }
  QString GetText() const override;
  // A member carries each type of error once.
  bool SameMessage(const TUserInputError& other) const override;

private:
  TVelmGroupErrorType FType;
  QString FDetails;
};

class TVelmGroupMember : public TVelmGroupMember_Base {
  VELM_KDB_OBJECT(TVelmGroupMember)
public:
  using TVelmGroupMember_Base::TVelmGroupMember_Base;
  // A new member with the given fields (disconnect timeout 10, marked new).
  static TVelmGroupMember* CreateNew(TKDBObject* parent, int port, const QString& address, const QString& name, int rank,
                                     int id);

  // Run-time fields, never stored.
  int conn_status = VELMN_NO_CONNECTION_;
  int synch_status = VELMGRP_NO_SYNCH_;
  int system_type = -1;
  std::uint32_t system_clock = 0;
  std::int32_t system_gmtoffset = 0;
  bool IsNew = false;
  bool IsModified = false;
  bool IsDeleted = false;
  bool UpdSelected = false;

  void DoOnLoad() override;
  void DoOnSave() override;
  void Assign(const TKDBObject& other) override;
  void CheckErrors(TErrorProneObject* childChanged) override;

  bool IsValid() const { return !name.isEmpty() && !address.isEmpty(); }
  bool IsMaster() const { return rank == 1; }
  bool ConnectionProblems() const { return conn_status != 0 || synch_status != 0; }
  bool ConnectionDead() const { return conn_status == VELMN_NO_CONNECTION_; }
  bool SoftwareCanBeUpdated() const { return !ConnectionProblems(); }
  QString ConnStatusStr() const;
  QString SyncStatusStr() const;
  QString CombinedStatus() const;
  QString ConnProblemDescription() const;
  // The member's local time (clock plus offset), as a date-time without zone.
  QDateTime GetSystemTime() const;
};

class TVelmGroupMemberList : public TVelmGroupMemberList_Base {
  VELM_KDB_LIST(TVelmGroupMemberList)
public:
  using TVelmGroupMemberList_Base::TVelmGroupMemberList_Base;
  TVelmGroupMember* GetItem(int index) const { return static_cast<TVelmGroupMember*>(Items(index)); }
  TVelmGroupMember* operator[](int index) const { return GetItem(index); }
  void DoOnOverflow() override;
};

class TVelmGroup : public TVelmGroup_Base {
  VELM_KDB_OBJECT(TVelmGroup)
public:
  using TVelmGroup_Base::TVelmGroup_Base;
  TVelmGroupMemberList* Members() const { return static_cast<TVelmGroupMemberList*>(Base_members); }
  // The member at index 0, or null.
  TVelmGroupMember* Master() const;
  TVelmGroupMember* MemberByID(int id) const;
  // Appends a new member on port 7500 (a full list raises EVelmGroupListOverflow).
  TVelmGroupMember* AddMember(int id, int rank, const QString& address, const QString& name);
  // Appends an empty member with the next id never handed out and rank count + 1.
  TVelmGroupMember* AddNewMember();
  void DeleteMember(int index);
  // The master at index 0 never moves and no member moves into its place.
  void MemberUp(int index);
  void MemberDown(int index);
  void Rerank();
  // Merges the group server's status (asked with VelmG_GetStatus); true when every member was
  // in the answer and every row of the answer matched a member. Library errors pass on.
  bool UpdateStatus();
  // The same from a given answer.
  bool MergeStatus(const TVelmGroupStatus& status);
  void UpdateFWUpgradeSelection();
  int Selected4UpgradeCount() const;
  bool AreAllSelected4Upgrade() const;
  void CheckErrors(TErrorProneObject* childChanged) override;
};

// Every reload of a group variable is announced to all windows.
class TVelmGroupsModule : public TVelmGroupsModuleBase {
public:
  static constexpr const char* KDBClassName = "TVelmGroupsModule";
  static TVelmGroupsModule& Instance() { return TSingleton::Instance<TVelmGroupsModule>(); }
  TVelmGroup* group() const;
  TVelmGroup* Clone_group() const;

protected:
  TVelmGroupsModule() = default;
  void InitSingleton() override;
};

// The message posted after a group variable was reloaded.
inline constexpr std::uint16_t kVelmGroupChangeMessage = 2327;

// Texts of the connection and synchronisation statuses.
QString ConnStatusTxt(int status);
QString SyncStatusTxt(int status);

// Registers the group classes and the module (once).
void RegisterVelmGroupsClasses();

}  // namespace KDB_VelmGroups
