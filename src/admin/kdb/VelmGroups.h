// The hand-written classes of the group mirror: the member, member list, group and module that
// the program uses in place of the generated ones.
#pragma once

#include "KDBMirror_VelmGroups.h"

namespace KDB_VelmGroups {

class TVelmGroupMember : public TVelmGroupMember_Base {
  VELM_KDB_OBJECT(TVelmGroupMember)
  using TVelmGroupMember_Base::TVelmGroupMember_Base;
};

class TVelmGroupMemberList : public TVelmGroupMemberList_Base {
  VELM_KDB_LIST(TVelmGroupMemberList)
  using TVelmGroupMemberList_Base::TVelmGroupMemberList_Base;
  TVelmGroupMember* GetItem(int index) const { return static_cast<TVelmGroupMember*>(Items(index)); }
  TVelmGroupMember* operator[](int index) const { return GetItem(index); }
};

class TVelmGroup : public TVelmGroup_Base {
  VELM_KDB_OBJECT(TVelmGroup)
  using TVelmGroup_Base::TVelmGroup_Base;
  TVelmGroupMemberList* Members() const { return static_cast<TVelmGroupMemberList*>(Base_members); }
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

// Registers the group classes and the module (once).
void RegisterVelmGroupsClasses();

}  // namespace KDB_VelmGroups
