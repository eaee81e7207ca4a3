// The hand-written slave-system classes the program uses in place of the generated ones, and
// the slave module with its options and change message.
#pragma once

#include "KDBMirror_VelmSlaves.h"

namespace KDB_VelmSlaves {

class TVelmSlave : public TVelmSlave_Base {
  VELM_KDB_OBJECT(TVelmSlave)
  using TVelmSlave_Base::TVelmSlave_Base;
};

class TVelmSlaveList : public TVelmSlaveList_Base {
  VELM_KDB_LIST(TVelmSlaveList)
  using TVelmSlaveList_Base::TVelmSlaveList_Base;
  TVelmSlave* GetItem(int index) const { return static_cast<TVelmSlave*>(Items(index)); }
  TVelmSlave* operator[](int index) const { return GetItem(index); }
};

class TVelmMaster : public TVelmMaster_Base {
  VELM_KDB_OBJECT(TVelmMaster)
  using TVelmMaster_Base::TVelmMaster_Base;
  TVelmSlaveList* slaves() const { return static_cast<TVelmSlaveList*>(Base_slaves); }
  // The slave of that id, or none.
  TVelmSlave* FindSlave(std::int32_t slaveId) const;
};

// Every reload of the master configuration is announced to all windows.
class TVelmSlavesModule : public TVelmSlavesModuleBase {
public:
  static constexpr const char* KDBClassName = "TVelmSlavesModule";
  TVelmMaster* master() const;
  TVelmMaster* Clone_master() const;

protected:
  TVelmSlavesModule() = default;
  void InitSingleton() override;
};

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 2> kVelmSlavesNotifyMsgs = {2349, 0};

// The module (made, and fully loaded, on first use).
TVelmSlavesModule& VelmSlavesModule();

// Registers the slave classes and the module (once).
void RegisterVelmSlavesClasses();

}  // namespace KDB_VelmSlaves
