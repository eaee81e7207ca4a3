#include "GlobalVelmSlaves.h"

#include <mutex>

namespace KDB_VelmSlaves {

TVelmSlave* TVelmMaster::FindSlave(std::int32_t slaveId) const {
  const TVelmSlaveList* list = slaves();
  for (int i = 0; i < list->Count(); ++i)
    if (list->GetItem(i)->slave_id == slaveId) return list->GetItem(i);
  return nullptr;
}

TVelmMaster* TVelmSlavesModule::master() const { return KDBCast<TVelmMaster>(static_cast<TKDBObject*>(__master())); }
TVelmMaster* TVelmSlavesModule::Clone_master() const {
  return KDBCast<TVelmMaster>(static_cast<TKDBObject*>(__Clone_master()));
}

void TVelmSlavesModule::InitSingleton() {
  TVelmSlavesModuleBase::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kVelmSlavesNotifyMsgs;
}

TVelmSlavesModule& VelmSlavesModule() { return TSingleton::Instance<TVelmSlavesModule>(); }

void RegisterVelmSlavesClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKDBClass<TVelmSlave_Base, TVelmSlave>();
    RegisterKDBClass<TVelmSlaveList_Base, TVelmSlaveList>();
    RegisterKDBClass<TVelmMaster_Base, TVelmMaster>();
    TKDBModulesList::Get().RegisterModule<TVelmSlavesModule>();
  });
}

}  // namespace KDB_VelmSlaves
