// Call-recording profiles of the central lists: what users may record, manage and play, and
// how they control a recording in progress.
#pragma once

#include "core/VelmProfiles.h"

#include <QByteArray>

#include <array>
#include <cstdint>

class TVelmCallRecProfile : public TGeneralProfile {
public:
  // The eight rights, in the order of the server record.
  enum Right : int {
    CallRecOnDemand = 0, AutoCallRec, ManagePersonal, ManageGroup, ManageEmergency, PlayPersonal, PlayGroup,
    PlayEmergency, RightCount
  };

  static TVelmCallRecProfile* CreateByStruct(const CallRecProfile& record);
  TGeneralProfile* Copy() const override;
  void AssignTo(TGeneralProfile& target) const override;
  bool ExemptWhenAlien() const override { return true; }
  QString GetConflictSubTypeName(int subType) const override;

  bool Get(Right r) const { return FRights[size_t(r)]; }
  void Set(Right r, bool v) { FRights[size_t(r)] = v; }
  std::uint32_t ControlProperties() const { return FControlProperties; }
  void SetControlProperties(std::uint32_t v) { FControlProperties = v; }
  // The bits are the server's ECRP_ControlProperties values.
  bool HasControl(ECRP_ControlProperties p) const { return (FControlProperties >> unsigned(p)) & 1u; }

  // Some user not marked deleted has this profile.
  bool IsLinkedTo(const TVelmUserList& users) const;

  // Records for the server; the name points into `keep`, which must outlive the call.
  CallRecProfileInfo InitCallRecProfileInfoStructure(QByteArray& keep) const;
  CallRecProfile InitCallRecProfileStructure(QByteArray& keep) const;

  DB_ID Velm_NewCallRecProfile() const;
  void Velm_ChangeCallRecProfile() const;
  void Velm_DeleteCallRecProfile() const;

private:
  template <class R>
  R fillRecord(QByteArray& keep) const;

  std::array<bool, RightCount> FRights{};
  std::uint32_t FControlProperties = 0;
};

class TVelmCallRecProfileList : public TGeneralProfileList {
public:
  // The profile, or null outside the list.
  TVelmCallRecProfile* GetVelmCallRecProfile(int i) const;
  TVelmCallRecProfile* GetVelmCallRecProfileById(const DB_ID& id) const;
  // The first profile of that exact name that is neither alien nor marked deleted.
  TVelmCallRecProfile* GetVelmCallRecProfileByName(const QString& name) const;
  // Empties the list and reads every call-recording profile.
  void Velm_GetCallRecProfileList();

protected:
  DB_ID ServerNew(TGeneralProfile& p) override;
  void ServerChange(TGeneralProfile& p) override;
  void ServerDelete(TGeneralProfile& p) override;
  void ReplaceIdInUsers(TVelmUserList& users, const DB_ID& oldId, const DB_ID& newId) override;
};
