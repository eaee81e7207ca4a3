// The hand-written slave-system classes the program uses in place of the generated ones: the
// master with its expansion units (slaves), their validation and display names, and the slave
// module with its options and change message.
#pragma once

#include "KDBMirror_VelmSlaves.h"

#include "common/ErrorProneObject.h"

#include <QList>
#include <QPair>

#include <functional>

namespace KDB_VelmSlaves {

// Connection statuses of a slave (TVelmN_ConnectionStatus).
inline constexpr int kSlaveConnectionOK = 0;
inline constexpr int kSlaveNoConnection = 1;
// Slaves of one master at most; node ids run from 1 to this.
inline constexpr int kMaxVelmSlaves = 32;

// Adding a slave to a full list.
class EVelmSlaveListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};

// The class of this module's validation errors.
class TVelmSlavesError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};

class TVelmSlave : public TVelmSlave_Base {
  VELM_KDB_OBJECT(TVelmSlave)
public:
  // A new slave: disconnect time-out 10, country codes 1, not connected.
  explicit TVelmSlave(TKDBObject* parent);
  int Fconn_status = kSlaveNoConnection;  // never stored
  bool IsAlive() const { return Fconn_status == kSlaveConnectionOK; }
  QString ConnStatusStr() const { return GetConnStatusName(Fconn_status); }
  static QString GetConnStatusName(int status);
  // The name of the slave's location (empty when none has its id).
  QString LocationName() const;
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TVelmSlaveList : public TVelmSlaveList_Base {
  VELM_KDB_LIST(TVelmSlaveList)
public:
  using TVelmSlaveList_Base::TVelmSlaveList_Base;
  TVelmSlave* GetItem(int index) const { return static_cast<TVelmSlave*>(Items(index)); }
  TVelmSlave* operator[](int index) const { return GetItem(index); }
  void DoOnOverflow() override;
};

class TVelmMaster : public TVelmMaster_Base {
  VELM_KDB_OBJECT(TVelmMaster)
public:
  using TVelmMaster_Base::TVelmMaster_Base;
  TVelmSlaveList* slaves() const { return static_cast<TVelmSlaveList*>(Base_slaves); }
  TVelmSlaveList* Slaves() const { return slaves(); }
  // A new slave with the next free id, appended (a full list raises EVelmSlaveListOverflow).
  TVelmSlave* AddSlave();
  // The smallest id from 1 up that no slave has.
  int GetNextSlaveId() const;
  // The number of slaves at that location.
  int IsLocationInUse(int locationId) const;
  TVelmSlave* SlaveById(int nodeId) const;
  TVelmSlave* FindSlave(std::int32_t slaveId) const { return SlaveById(slaveId); }
  // "VelmHeron Master" for -1, the slave's name, else "Invalid Slave with Id=%d".
  QString SlaveNameById(int nodeId) const;
  // "VelmHeron Master" for -1, "<name> - <location>" for a slave, empty for an unknown id.
  QString SlaveNameWithLocation(int nodeId) const;
  // "VelmHeron Master" with 0, then every slave's name with its id.
  QList<QPair<QString, int>> GetVelmSlavesName() const;
  // Every slave's link state brought up to date: a slave is connected while the system reaches
  // it (the live-unit reader's answer); without a reader every slave reads as not connected. False
  // (every slave not connected) when the system could not be asked.
  bool UpdateStatuses();
  // The same from the ids of the units the caller already knows the system reaches.
  void UpdateStatuses(const QList<int>& liveIds);
  // Names duplicated by the changed slave.
  void CheckErrors(TErrorProneObject* childChanged) override;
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
// The current master (read-only by convention).
TVelmMaster* GlobalVelmMaster();
// The change dispatch hands it the data kinds the system reported changed: the master is reloaded
// when kind 11 is among them.
void VelmSlavesExternalChange(const QList<int>& kinds);

// Reads the node ids of the expansion units the system reaches now; false when it cannot be asked.
using TLiveUnitsReader = std::function<bool(QList<int>& liveIds)>;
// The program's start-up installs the reader (the system controller calls); an empty one leaves
// every unit not connected.
void SetLiveUnitsReader(TLiveUnitsReader reader);

// Whether the expansion unit with that node id is connected now (asked of the system; false for
// an unknown id or a failed call).
bool IsSlaveNodeAlive(int nodeId);

// Registers the slave classes and the module (once).
void RegisterVelmSlavesClasses();

}  // namespace KDB_VelmSlaves
