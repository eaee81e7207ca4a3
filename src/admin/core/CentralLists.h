// The central lists: the program's in-memory copy of the system's users, profiles, devices and
// user-device links; their creation after login, emptying after a reconnect, freeing at exit,
// and the routing of other administrators' change notifications to them.
#pragma once

#include <functional>

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"
#include "core/DBMgrConnection.h"

#include <QString>

#include <cstdint>

class TVelmCustomProperties;
class TDeviceProfileList;
class TResidentDeviceList;
class TVelmUserList;
class TVelmUserDevAssList;
class TVelmAdminProfiles;
class TVelmUserProfileList;
class TVelmSystemServiceList;
class TVelmPagingProfileList;
class TVelmPagingGroupList;
class TVelmCallRecProfileList;
class TVelmDHCPInterval;
class TCADTemplates;
class THolidayList;
class TAAProjectList;

// Window messages of the central lists.
enum : std::uint32_t {
  VELM_CUSTOM_PROP_CHANGE = 2224,
  VELM_RESIDENT_DEVICE_CHANGE = 2225,
  VELM_USER_CHANGE = 2227,
  VELM_USER_LIST_UPDATED = 2233,
  VELM_USER_EXTERNAL_CHANGE = 2234,
  VELM_DEVICE_PROFILE_CHANGE = 2263,
  VELM_USER_PROFILE_CHANGE = 2317,
  VELM_USER_DEV_ASSOC_CHANGE = 2378,
};

struct TCentralLists {
  TVelmCustomProperties* CustomPropNames = nullptr;
  TDeviceProfileList* ResidentDeviceProfiles = nullptr;
  TResidentDeviceList* ResidentDevices = nullptr;
  TVelmUserList* VelmUsers = nullptr;
  TVelmUserDevAssList* UserDevAssocs = nullptr;
  TVelmAdminProfiles* VelmAdminProfiles = nullptr;
  TVelmUserProfileList* VelmUserProfiles = nullptr;
  TVelmSystemServiceList* SystemServices = nullptr;
  TVelmPagingProfileList* VelmPagingProfiles = nullptr;
  TVelmPagingGroupList* PagingGroups = nullptr;
  TVelmCallRecProfileList* VelmCallRecProfiles = nullptr;
  TVelmDHCPInterval* VelmDHCPInterval = nullptr;  // registered with the IPv4 interval registry
  THolidayList* VelmHolidays = nullptr;   // loaded on first need
  TAAProjectList* AA_Projects = nullptr;  // loaded on first need
  TCADTemplates* VelmCADTemplates = nullptr;
};

// The lists (null members before InitGlobalClasses and after FreeGlobalClasses).
TCentralLists& CentralLists();

// Creates the lists, each empty, and links them.
void InitGlobalClasses();
// Start-up: makes the groups, expansion-unit, call-routing and settings modules, one splash step
// each; a module the system does not give is shown and made on its next use.
void CreateConfigurationModules();
// Empties every list (they reload on next demand). Library errors are shown and swallowed.
void ClearGlobalClasses_Lists();
// Refreshes every configuration module already created.
void RefreshLoadedKDBSettings();
// The name of the network-group member with that id; `found` false (and empty) when the group
// has no such member.
QString GroupMemberName(qint32 memberId, bool& found);
void FreeGlobalClasses();
// Applies one classified change notification to the lists; a library error is shown and ends
// the dispatch, which then answers false (the configuration modules' step is left out).
bool DispatchGlobalClassChanges(const TExternalChangeDescr& changes);
// Loads every list that is still empty (start-up and benchmarks).
void LoadCentralLists();
// Puts the lists into the program's start-up, re-login and change dispatch.
void InstallCentralLists();

// Saves the users window's working copies (profiles may be null, links may be null) in one
// transaction: user profiles, then users (in batches), then the queued link actions, then the
// commit. When the check of profiles and users finds an error nothing is sent: the conflicts
// are filled, the first error is shown and the result is false. A library error passes on after
// the open transaction is closed without its changes and the global lists are read again.
struct TUserEditConflicts {
  TConflictList Profiles;
  TConflictList Users;
  bool HasErrors() const { return Profiles.HasErrors() || Users.HasErrors(); }
};
// The other profile copies a users window edits; each is merged after the user profiles (none
// when null).
struct TOtherProfileCopies {
  TVelmAdminProfiles* Admin = nullptr;
  TVelmPagingProfileList* Paging = nullptr;
  TVelmCallRecProfileList* CallRec = nullptr;
};
// `first` runs inside the transaction before every merge (the window's custom properties, to
// which the users' values refer); nothing is sent when the checks refuse.
bool CommitUserEdits(TVelmUserProfileList* profiles, TVelmUserList& users, TVelmUserDevAssList* links,
                     TUserEditConflicts& conflicts, const TOtherProfileCopies* others = nullptr,
                     const std::function<void()>& first = {});
// Profiles marked deleted that a user (not marked deleted) of `users` still refers to.
void CheckProfilesInUse(TVelmUserProfileList& profiles, const TVelmUserList& users, TConflictList& conflicts);

bool ChangeResNonEmpty(const TExternalChangeResult& r);
// Logins reserved for the system's own services.
bool AliasConflict(const QString& login);
