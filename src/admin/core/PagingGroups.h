// Paging groups (numbered groups of phones paged through the page server) and paging profiles
// (which groups a profile's users belong to and may page).
#pragma once

#include "core/VelmProfiles.h"

#include "qtvcl/StringList.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

class TVelmPagingGroupList;

enum TVelmPGConflictType : int {
  velmpgctEmptyName = 0,
  velmpgctNumTooBig = 1,
  velmpgctEmergConflict = 2,
  velmpgctDupNum = 3,
  velmpgctDupName = 4
};

inline constexpr int kMaxPagingGroupNum = 99;

class TVelmPagingGroup : public TVelmStatedObject {
public:
  explicit TVelmPagingGroup(TVelmPagingGroupList* parent = nullptr);
  static TVelmPagingGroup* CreateFromStruct(const PagingGroup& record, TVelmPagingGroupList* parent);
  // Copies the data (not the edit state or parent) into target.
  void Clone(TVelmPagingGroup& target) const;

  DB_ID GetObjectId() const override { return GroupID; }
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) override;
  QString GetConflictSubTypeName(int subType) const override;

  QString GroupName() const { return FGroupName; }
  void SetGroupName(const QString& v) { FGroupName = v.left(31); }
  // The number dialled after the page-server extension: two digits for groups below 10.
  QString PagingNumber(const QString& pageServerExtension) const;

  DB_ID Velm_NewPagingGroup() const;
  void Velm_ChangePagingGroup() const;
  void Velm_DeletePagingGroup() const;

  DB_ID GroupID = {0, -1};
  quint8 GroupNum = 0;
  bool Prompt = true;
  bool AnalogPort = false;
  bool Enabled = true;
  TVelmPagingGroupList* ParentList = nullptr;

private:
  QString FGroupName;
};

// The page-server extension of the dial plan the paging window works with, or nullopt when the
// plan has no page-server entry.
using TPageServerLookup = std::function<std::optional<QString>()>;

class TVelmPagingGroupList : public TFakeIdGeneratorList {
public:
  TVelmPagingGroup* VelmPagingGroups(int i) const { return static_cast<TVelmPagingGroup*>(StatedObjects(i)); }
  TVelmPagingGroup* GetVelmPagingGroup(int i) const { return VelmPagingGroups(i); }
  // The null id, standing for every paging group.
  static DB_ID AllPagingGroupId() { return NullDB_ID; }
  int UncommitedPagingGroupCount() const;

  // Names of the groups neither marked deleted nor with a recorded conflict, sorted, each with
  // its group attached.
  void GetPGNames(qtvcl::StringList& names) const;
  bool HasPGWithName(const QString& name) const;
  // The next free number (-1 when the list is full); inserted tells that it fills a gap.
  int GetUniqGroupNum(bool& inserted) const;

  // Set by the window that edits the list; asking without it is an assertion failure.
  TPageServerLookup InPlanList;
  bool HasPageServer() const;
  // Assertion failure without a page-server entry: callers ask HasPageServer first.
  QString PageServerExtension() const;

  // Empties target and copies every group not marked deleted (state initial).
  void Clone(TVelmPagingGroupList& target) const;
  // Commits an edited copy inside the caller's transaction.
  bool MergeWithClone(TVelmPagingGroupList& clone);
  // Empties the list and reads every paging group.
  void Velm_GetPagingGroupList();
};

// ---- paging profiles ---------------------------------------------------------------------------

struct TVelmPagingGroupLink {
  DB_ID PagingGroupID = {0, -1};
  bool CanPage = false;
  bool IsMember = false;
};

class TVelmPagingGroupLinkList {
public:
  int Count() const { return int(FLinks.size()); }
  const TVelmPagingGroupLink& PGLinks(int i) const { return FLinks.at(size_t(i)); }
  TVelmPagingGroupLink& PGLinks(int i) { return FLinks.at(size_t(i)); }
  void Add(const TVelmPagingGroupLink& link) { FLinks.push_back(link); }
  void Clear() { FLinks.clear(); }
  // The first link to that group, or null.
  TVelmPagingGroupLink* GetLinkByGroupID(const DB_ID& id);

private:
  std::vector<TVelmPagingGroupLink> FLinks;
};

class TVelmPagingProfile : public TGeneralProfile {
public:
  TVelmPagingProfile();
  static TVelmPagingProfile* CreateByStruct(const PagingProfile& record);
  TGeneralProfile* Copy() const override;
  void AssignTo(TGeneralProfile& target) const override;
  QString GetConflictSubTypeName(int subType) const override;

  // Some user not marked deleted has this profile.
  bool IsLinkedTo(const TVelmUserList& users) const;

  // Records for the server; texts and the assignment array live in `keep`, which must outlive
  // the call. Without links the array is absent.
  struct TKeep {
    QByteArray name;
    std::vector<PagingAssignment> assignments;
  };
  PagingProfileInfo InitPGProfileInfoStructure(TKeep& keep) const;
  PagingProfile InitPagingProfileStructure(TKeep& keep) const;

  DB_ID Velm_NewPagingProfile() const;
  void Velm_ChangePagingProfile() const;
  void Velm_DeletePagingProfile() const;

  TVelmPagingGroupLinkList PGGroupLinks;
  bool PageBusyPhones = false;
  bool RequireValidation = false;
  qint32 MaxAnnounceLen = 60;
};

class TVelmPagingProfileList : public TGeneralProfileList {
public:
  // The profile, or null outside the list.
  TVelmPagingProfile* GetVelmPGProfile(int i) const;
  TVelmPagingProfile* GetVelmPagingProfileById(const DB_ID& id) const;
  // The first profile not marked deleted with exactly that name.
  TVelmPagingProfile* GetVelmPagingProfileByName(const QString& name) const;
  // Empties the list and reads every paging profile.
  void Velm_GetPagingProfileList();

protected:
  DB_ID ServerNew(TGeneralProfile& p) override;
  void ServerChange(TGeneralProfile& p) override;
  void ServerDelete(TGeneralProfile& p) override;
  void ReplaceIdInUsers(TVelmUserList& users, const DB_ID& oldId, const DB_ID& newId) override;
};
