/*
 * Holds the process-wide set of central lists and runs their life: creation, linking, loading,
 * emptying, freeing and merging of edits. InstallCentralLists wraps the start-up hooks, so that
 * start-up creates the lists, makes the configuration modules and then loads, while incoming
 * change notifications go to the lists before the modules. VelmUsers being null stands for "no
 * lists exist" and is tested at most entry points. Lists are fetched when their count is zero, so
 * emptying one is enough to have it read again on a later load. CommitUserEdits checks a window's
 * working copies and merges them into the central lists inside one transaction.
 */
#include "core/CentralLists.h"

#include "core/AAProjects.h"
#include "core/AdminMain.h"
#include "core/CallRecProfiles.h"
#include "core/CentralServices.h"
#include "core/CADTemplates.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/PagingGroups.h"
#include "core/ResidentDevices.h"
#include "core/SpecialDialPlan.h"
#include "core/StartupHooks.h"
#include "core/SystemServices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "kdb/VelmGroups.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"

#include "IPC_AdminUI.h"
#include "kdb/KDBUtils.h"

#include <algorithm>
#include <functional>

TCentralLists& CentralLists() {
  static TCentralLists lists;
  return lists;
}

void InitGlobalClasses() {
  // Frees an earlier set first, so a repeated call neither leaks the lists nor leaves their groups
  // in the interval registry. On the first call every pointer is null and the deletes do nothing.
  FreeGlobalClasses();
  TCentralLists& g = CentralLists();
  InitFeatureLists();
  g.CustomPropNames = new TVelmCustomProperties;
  g.ResidentDeviceProfiles = new TDeviceProfileList;
  g.ResidentDevices = new TResidentDeviceList;
  g.ResidentDevices->Profiles = g.ResidentDeviceProfiles;
  // The registry is handed the address of a member inside the device list, so the group must be
  // removed before that list is deleted, as FreeGlobalClasses does.
  TIP4Intervals::GetInstance().AddGroup(&g.ResidentDevices->IPRangeIndex);
  g.VelmDHCPInterval = new TVelmDHCPInterval;
  TIP4Intervals::GetInstance().AddGroup(g.VelmDHCPInterval);
  g.VelmUsers = new TVelmUserList;
  g.VelmUsers->SetLinkedCustomProps(g.CustomPropNames);
  g.UserDevAssocs = new TVelmUserDevAssList;
  g.VelmAdminProfiles = new TVelmAdminProfiles;
  g.VelmUserProfiles = new TVelmUserProfileList;
  g.VelmPagingProfiles = new TVelmPagingProfileList;
  g.PagingGroups = new TVelmPagingGroupList;
  g.VelmCallRecProfiles = new TVelmCallRecProfileList;
  g.VelmUsers->UserProfiles = g.VelmUserProfiles;
  g.SystemServices = new TVelmSystemServiceList;
  // The conference and extension checks ask the global services, loaded when still empty.
  GlobalSysServices() = []() -> const TSysServiceQueries* {
    // The list is looked up at each call instead of being captured, so after FreeGlobalClasses the
    // answer is null and not a pointer to a deleted list.
    TVelmSystemServiceList* l = CentralLists().SystemServices;
    if (l && l->Count() == 0) l->Velm_GetSystemServiceList();
    return l;
  };
  g.VelmUsers->CallRecordingProfiles = g.VelmCallRecProfiles;
  g.VelmHolidays = new THolidayList;
  g.AA_Projects = new TAAProjectList;
  g.VelmCADTemplates = new TCADTemplates;
}

void ClearGlobalClasses_Lists() {
  TCentralLists& g = CentralLists();
  if (!g.VelmUsers) return;
  try {
    // The link between users and custom properties is cut from both sides before either list is
    // emptied, and set again once both are empty.
    g.VelmUsers->SetLinkedCustomProps(nullptr);
    g.CustomPropNames->SetLinkedUsers(nullptr);
    g.CustomPropNames->Clear();
    g.ResidentDevices->Clear();
    g.VelmUsers->Clear();
    g.VelmUsers->SetLinkedCustomProps(g.CustomPropNames);
    g.ResidentDeviceProfiles->Clear();
    g.UserDevAssocs->Clear();
    g.VelmAdminProfiles->Clear();
    g.VelmUserProfiles->Clear();
    g.SystemServices->Clear();
    g.VelmPagingProfiles->Clear();
    g.PagingGroups->Clear();
    g.VelmCallRecProfiles->Clear();
    g.VelmHolidays->Clear();
    g.AA_Projects->Clear();
    g.VelmCADTemplates->Clear();
    // Comes last within the same try: if the refresh fails, the lists above have already been
    // emptied.
    RefreshLoadedKDBSettings();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Finds the logged-in administrator among the central users, loading them if the list is empty.
// Without lists, or when the login is not found (negative index), the record keeps its default
// values.
TOwnUserRecord OwnUserRecord() {
  TOwnUserRecord r;
  TVelmUserList* users = CentralLists().VelmUsers;
  if (!users) return r;
  if (users->Count() == 0) users->Velm_GetUserList();
  const int i = users->GetVelmUserByLogin(Globals().CurrAdminLogin);
  if (i < 0) return r;
  r.EnabledAA = users->VelmUsers(i)->IsEnabledAA();
  r.EnabledGroups = users->VelmUsers(i)->IsEnabledGroups();
  return r;
}

void RefreshLoadedKDBSettings() { TKDBModulesList::Get().RefreshAll(true); }

// Serves as the profile lists' name look-up, where an exception would be unwelcome: a library
// error gives the same answer as an unknown id, an empty name with `found` false.
QString GroupMemberName(qint32 memberId, bool& found) {
  found = false;
  try {
    KDB_VelmGroups::RegisterVelmGroupsClasses();  // before the first look-up of the groups module
    const TVelmGroupsAll& group = GlobalVelmGroup();
    const KDB_VelmGroups::TVelmGroupMember* member = group.Group ? group.Group->MemberByID(memberId) : nullptr;
    found = member != nullptr;
    return member ? member->name : QString();
  } catch (const EVelmDllException&) {
    return QString();
  }
}

void FreeGlobalClasses() {
  TCentralLists& g = CentralLists();
  delete g.VelmCallRecProfiles;
  delete g.VelmPagingProfiles;
  delete g.PagingGroups;
  delete g.UserDevAssocs;
  delete g.VelmUsers;  // before the lists its users refer to
  // Unregistered while the device list still exists, because the address is taken from inside it.
  if (g.ResidentDevices) TIP4Intervals::GetInstance().RemoveGroup(&g.ResidentDevices->IPRangeIndex);
  delete g.ResidentDevices;
  delete g.ResidentDeviceProfiles;
  if (g.VelmDHCPInterval) TIP4Intervals::GetInstance().RemoveGroup(g.VelmDHCPInterval);
  delete g.VelmDHCPInterval;
  delete g.VelmAdminProfiles;
  delete g.VelmUserProfiles;
  delete g.CustomPropNames;
  delete g.SystemServices;
  delete g.VelmHolidays;
  delete g.AA_Projects;
  delete g.VelmCADTemplates;
  // Sets all pointers back to null, on which the `if (!g.VelmUsers)` tests and a second call of
  // this function rely.
  g = TCentralLists();
  FreeFeatureLists();
}

// Profiles come before the users and devices, and the links after both. A library error passes to
// the caller and leaves the later lists unread; a further call then fetches just those still
// empty. Paging, call-recording, holiday and project lists are not requested here.
void LoadCentralLists() {
  TCentralLists& g = CentralLists();
  if (!g.VelmUsers) return;
  if (g.VelmUserProfiles->Count() == 0) g.VelmUserProfiles->Velm_GetUserProfileList();
  if (g.VelmAdminProfiles->Count() == 0) g.VelmAdminProfiles->Velm_GetAdminProfileList();
  if (g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  if (g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  if (g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
  if (g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
  if (g.SystemServices->Count() == 0) g.SystemServices->Velm_GetSystemServiceList();
  if (g.VelmCADTemplates->Count() == 0) g.VelmCADTemplates->Velm_GetTemplateFieldList();
}

bool DispatchGlobalClassChanges(const TExternalChangeDescr& c) {
  TCentralLists& g = CentralLists();
  // True although nothing was done, so that the caller still passes the notification on to the
  // configuration modules.
  if (!g.VelmUsers) return true;
  const TAdminUINotification* n = c.Notification;
  TExternalChangeResult r;
  try {
    if (c.Has(echkCustomFields)) {
      g.CustomPropNames->Velm_GetCustomPropNames();
      // The users are read again only when fields were added or deleted. With both lists empty, or
      // no notification record, just the property names are refreshed.
      if (n && (n->add_CustomFields.List.len > 0 || n->del_CustomFields.List.len > 0)) g.VelmUsers->Velm_GetUserList();
    }
    if (c.Has(echkUserProfile)) g.VelmUserProfiles->Velm_GetUserProfileList();
    // An empty user list is not updated piecemeal: a few changed users would make its count
    // non-zero, and the load on demand would then no longer happen.
    if (c.Has(echkUser) && g.VelmUsers->Count() > 0) {
      g.VelmUsers->ProcessExternalChanges(&c, r);
      // The windows that compute from the central users (phone numbers, conflicts) recompute.
      if (r.Modified) NotifyAllForms(VELM_USER_LIST_UPDATED, 0, 0);
    }
    // Reloaded whole: the load sets the profiles of disabled device types aside.
    if (c.Has(echkDeviceProfile)) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
    if (c.Has(echkDevice)) g.ResidentDevices->Velm_GetResidentDeviceList();
    // Links join users to devices, so they are processed after both lists have been brought up to
    // date.
    if (c.Has(echkUser) || c.Has(echkDevice)) g.UserDevAssocs->ProcessExternalChanges(&c, r);
    if (c.Has(echkCADTemplate)) g.VelmCADTemplates->Velm_GetTemplateFieldList();
    if (c.Has(echkSystemService)) g.SystemServices->Velm_GetSystemServiceList();
    if (c.Has(echkDevicePwd)) g.VelmUsers->ProcessDeviceChanges(&c, r);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

void CreateConfigurationModules() {
  // Each loads all its variables as it is made.
  const std::function<void()> modules[] = {
      [] {
        KDB_VelmGroups::RegisterVelmGroupsClasses();
        KDB_VelmGroups::TVelmGroupsModule::Instance();
      },
      [] {
        KDB_VelmSlaves::RegisterVelmSlavesClasses();
        KDB_VelmSlaves::VelmSlavesModule();
      },
      [] {
        KDB_CallRouting::RegisterCallRoutingClasses();
        KDB_CallRouting::CallRoutingModule();
      },
      [] {
        KDB_Settings::RegisterSettingsModule();
        KDB_Settings::SettingsModule();
      },
  };
  for (const auto& make : modules) {
    // The try is inside the loop, so one module's failure does not keep the others from being
    // made. The splash step follows the catch and is counted either way: four modules, four steps.
    try {
      make();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);  // made on its next use
    }
    SplashStep();
  }
}

void InstallCentralLists() {
  static bool installed = false;
  // A second pass would wrap the hooks around themselves, and each event would then run the lists'
  // steps twice.
  if (installed) return;
  installed = true;
  TStartupHooks& h = StartupHooks();
  // Profiles and users of other systems of the network group show their system's name.
  TGeneralProfileList::MemberNameLookup() = &GroupMemberName;
  // The earlier hook is copied before being replaced, and the lambda keeps that copy. At start-up
  // it runs ahead of the lists' creation; when clearing and freeing it runs after the lists' own
  // step.
  auto init = h.InitCentralLists;
  h.InitCentralLists = [init] {
    if (init) init();
    InitGlobalClasses();
    SplashStep();
    CreateConfigurationModules();
    StartupCheckSpecialDialPlan();
    try {
      LoadCentralLists();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);  // the lists stay empty and load on next demand
    }
  };
  auto clear = h.ClearGlobalClasses;
  h.ClearGlobalClasses = [clear] {
    ClearGlobalClasses_Lists();
    if (clear) clear();
  };
  auto free = h.FreeCentralLists;
  h.FreeCentralLists = [free] {
    FreeGlobalClasses();
    if (free) free();
  };
  auto dispatch = h.DispatchGlobalClassChanges;
  // The configuration modules' dispatch (the hook installed before) follows the lists' steps,
  // unless a library error ended them.
  h.DispatchGlobalClassChanges = [dispatch](const TAdminUINotification* n) {
    // The && stops at a false result, so the earlier hook is called only if the lists' dispatch
    // succeeded and a hook was installed.
    if (DispatchGlobalClassChanges(GetExternalChangeTypeSet(n)) && dispatch) dispatch(n);
  };
}

void CheckProfilesInUse(TVelmUserProfileList& profiles, const TVelmUserList& users, TConflictList& conflicts) {
  for (int i = 0; i < profiles.Count(); ++i) {
    TVelmUserProfile* p = profiles.UserProfiles(i);
    if (p->InternalObjectState() != iosDeleted) continue;
    for (int j = 0; j < users.Count(); ++j) {
      const TVelmUser* u = users.VelmUsers(j);
      // Users marked deleted do not hold a profile, so a profile and its last user can be deleted
      // in the same save.
      if (u->InternalObjectState() == iosDeleted || DB_IDCmp(u->ProfileID, p->ProfileId()) != 0) continue;
      conflicts.AddIfNotInTheList(
          p, TConflictDetails(octError, 1, QStringLiteral("User Profile %1 is in use").arg(p->ProfileName())), false);
      // One conflict per profile is enough: a deleted profile with three remaining users is
      // reported once.
      break;
    }
  }
}

bool CommitUserEdits(TVelmUserProfileList* profiles, TVelmUserList& users, TVelmUserDevAssList* links,
                     TUserEditConflicts& conflicts, const TOtherProfileCopies* others,
                     const std::function<void()>& first) {
  TCentralLists& g = CentralLists();
  conflicts.Profiles.Clear();
  if (profiles) {
    conflicts.Profiles.CheckListConflicts(*profiles);
    CheckProfilesInUse(*profiles, users, conflicts.Profiles);
  }
  users.ReBuildIndexes();
  conflicts.Users.CheckListConflicts(users);
  if (conflicts.HasErrors()) {
    // Profiles are searched before users, so a profile error is the one shown when both lists have
    // errors. Entries of other types are passed over.
    for (TConflictList* l : {&conflicts.Profiles, &conflicts.Users}) {
      for (int i = 0; i < l->Count(); ++i) {
        const TConflictContainer& c = (*l)[i];
        if (c.ConflictDetails.ConfType() != octError) continue;
        QString text = c.ConflictObject->GetConflictSubTypeName(c.ConflictDetails.SubType());
        if (!c.ConflictDetails.Details().isEmpty()) text += QStringLiteral(": ") + c.ConflictDetails.Details();
        ShowError(QStringLiteral("The changes were not saved.\n\n") + text);
        return false;
      }
    }
  }
  try {
    StartTransaction();
    if (first) first();
    // Profiles are merged before the users, who refer to them by ProfileID. Each profile merge
    // also receives the users' working copy.
    if (profiles) g.VelmUserProfiles->MergeWithClone(*profiles, &users);
    if (others && others->Admin && g.VelmAdminProfiles) g.VelmAdminProfiles->MergeWithClone(*others->Admin, &users);
    if (others && others->Paging && g.VelmPagingProfiles) g.VelmPagingProfiles->MergeWithClone(*others->Paging, &users);
    if (others && others->CallRec && g.VelmCallRecProfiles) g.VelmCallRecProfiles->MergeWithClone(*others->CallRec, &users);
    g.VelmUsers->MergeWithClone(users, links);
    if (links) links->Velm_SubmittChanges();
    CommitTransaction();
  } catch (const EVelmDllException&) {
    // The transaction is closed before the lists are read again, so the reads do not run inside
    // it. The merges may already have altered the central lists, hence the reload of those
    // involved.
    AbandonTransaction();
    try {
      if (profiles) g.VelmUserProfiles->Velm_GetUserProfileList();
      if (others && others->Admin && g.VelmAdminProfiles) g.VelmAdminProfiles->Velm_GetAdminProfileList();
      if (others && others->Paging && g.VelmPagingProfiles) g.VelmPagingProfiles->Velm_GetPagingProfileList();
      if (others && others->CallRec && g.VelmCallRecProfiles) g.VelmCallRecProfiles->Velm_GetCallRecProfileList();
      if (first && g.CustomPropNames) g.CustomPropNames->Velm_GetCustomPropNames();
      g.VelmUsers->Velm_GetUserList();
      g.UserDevAssocs->Velm_GetUserDevAssList();
    } catch (const EVelmDllException&) {
    }
    // Rethrows the error that broke the save. Failures while reading again were swallowed above so
    // that they cannot replace it.
    throw;
  }
  // Reached only after the commit, since a failed save leaves through the throw above.
  if (links) links->Clone(*g.UserDevAssocs);
  return true;
}

bool ChangeResNonEmpty(const TExternalChangeResult& r) {
  return r.Changed + r.Deleted + r.DelChanged + r.CascadeDeleted > 0;
}

// The first group is matched as a prefix, the second as the whole login. "Voicemail2" conflicts
// because it begins with "voicemail", while "parking" does not, because "park" must match
// entirely. An empty login conflicts with nothing.
bool AliasConflict(const QString& login) {
  static constexpr QLatin1String kAliases[] = {QLatin1String("voicemail"),   QLatin1String("voice.mail"),
                                               QLatin1String("bind.server"), QLatin1String("velm.conference"),
                                               QLatin1String("voice.mixer"), QLatin1String("mailbox")};
  static constexpr QLatin1String kNames[] = {QLatin1String("default"), QLatin1String("park"), QLatin1String("callpark")};
  // Plain ASCII is compared ignoring case in place; other text is lowered as a whole first.
  const bool ascii = std::all_of(login.cbegin(), login.cend(), [](QChar c) { return c.unicode() < 0x80; });
  // Stays empty for ASCII logins, which avoids building a lowered copy. It is a named local
  // because `l` may refer to it until the function returns.
  const QString lowered = ascii ? QString() : login.toLower();
  const QString& l = ascii ? login : lowered;
  // The names in both tables are lower case, so text already lowered can be compared exactly. New
  // entries must be lower case too, or non-ASCII logins would miss them.
  const Qt::CaseSensitivity cs = ascii ? Qt::CaseInsensitive : Qt::CaseSensitive;
  for (QLatin1String alias : kAliases)
    if (l.startsWith(alias, cs)) return true;
  for (QLatin1String name : kNames)
    if (l.compare(name, cs) == 0) return true;
  return false;
}
