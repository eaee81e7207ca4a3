#include "kdb/VelmGroups.h"

#include <mutex>

namespace KDB_VelmGroups {

// The registered classes are what the factory builds: the casts are checked all the same.
TVelmGroup* TVelmGroupsModule::group() const { return KDBCast<TVelmGroup>(static_cast<TKDBObject*>(__group())); }

TVelmGroup* TVelmGroupsModule::Clone_group() const {
  return KDBCast<TVelmGroup>(static_cast<TKDBObject*>(__Clone_group()));
}

void TVelmGroupsModule::InitSingleton() {
  TVelmGroupsModuleBase::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs.fill(kVelmGroupChangeMessage);
}

void RegisterVelmGroupsClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKDBClass<TVelmGroupMember_Base, TVelmGroupMember>();
    RegisterKDBClass<TVelmGroupMemberList_Base, TVelmGroupMemberList>();
    RegisterKDBClass<TVelmGroup_Base, TVelmGroup>();
    TKDBModulesList::Get().RegisterModule<TVelmGroupsModule>();
  });
}

}  // namespace KDB_VelmGroups
