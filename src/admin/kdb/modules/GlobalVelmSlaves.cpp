/*
 * Gives the master and its slaves their id allocation, lookups, display names, validation and link
 * state, and ties their module to the change dispatch. Validation starts at a slave and moves up
 * to the master, which compares names across the list. Link state lives only in Fconn_status:
 * UpdateStatuses fills it from the installed reader, so it is as old as the last call.
 * Registration has to come before the module is used; IsSlaveNodeAlive does it itself.
 */
#include "GlobalVelmSlaves.h"

#include "CallRouting.h"
#include "kdb/KDBChangeDispatch.h"

#include <mutex>

namespace KDB_VelmSlaves {

namespace {
const QString kMasterName = QStringLiteral("VelmHeron Master");
}

// ---- slaves ------------------------------------------------------------------------------------

TVelmSlave::TVelmSlave(TKDBObject* parent) : TVelmSlave_Base(parent) {
  disconnect_timeout = 10;
  if (local) {
    local->CountryCode = 1;
    local->UserCountryCode = 1;
  }
}

QString TVelmSlave::GetConnStatusName(int status) {
  switch (status) {
    case 0: return QStringLiteral("Connection OK");
    case 1: return QStringLiteral("No connection");
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("Authentication failure");
    default: return QString();
  }
}

QString TVelmSlave::LocationName() const {
  // The name is looked up in the call-routing locations at each call, so a renamed location shows
  // without touching the slave.
  KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations();
  return l ? l->GetNameByIntId(location_id) : QString();
}

void TVelmSlave::CheckErrors(TErrorProneObject* childChanged) {
  TVelmSlave_Base::CheckErrors(childChanged);
  // Clearing before the tests keeps repeated checks from piling up the same messages.
  ClearOwnErrors();
  auto error = [this](const QString& text) { AddError(new TVelmSlavesError(elError, text)); };
  if (name.trimmed().isEmpty()) error(QStringLiteral("Name of Velm slave #%1 is blank.").arg(slave_id));
  if (location_id == 0) error(QStringLiteral("Velm slave #%1 cannot be left without location.").arg(slave_id));
  auto* master = dynamic_cast<TVelmMaster*>(Parent());
  KDBAssert(master != nullptr, "A slave's parent must be the master");
  // The master's name comparison runs only for a slave with no error of its own, so two blank
  // names are reported as blank and not as duplicates.
  if (MaxOwnErrorLevel() < elError) master->CheckErrors(this);
}

void TVelmSlaveList::DoOnOverflow() {
  throw EVelmSlaveListOverflow(MaxSize(), QStringLiteral("One system cannot have more than %1 VelmWren slaves.").arg(MaxSize()));
}

// ---- the master --------------------------------------------------------------------------------

TVelmSlave* TVelmMaster::AddSlave() {
  auto* s = new TVelmSlave(this);
  // The id is picked while the slave is still outside the list, so its own id cannot count as
  // taken.
  s->slave_id = GetNextSlaveId();
  try {
    // Until Add succeeds this function owns the slave. Both ways of failing, a negative index and
    // an exception such as the overflow one, therefore delete it.
    if (slaves()->Add(s) < 0) {
      delete s;
      return nullptr;
    }
  } catch (...) {
    delete s;
    throw;
  }
  return s;
}

int TVelmMaster::GetNextSlaveId() const {
  // The list need not be in id order, so each hit raises the candidate and restarts the scan. With
  // ids 2, 1, 4: 1 is taken, then 2 is taken, 3 passes a whole scan and is returned.
  int candidate = 1;
  for (bool taken = true; taken;) {
    taken = false;
    for (int i = 0; i < slaves()->Count(); ++i)
      if (slaves()->GetItem(i)->slave_id == candidate) {
        ++candidate;
        taken = true;
        break;
      }
  }
  return candidate;
}

int TVelmMaster::IsLocationInUse(int locationId) const {
  int n = 0;
  for (int i = 0; i < slaves()->Count(); ++i)
    if (slaves()->GetItem(i)->location_id == locationId) ++n;
  return n;
}

TVelmSlave* TVelmMaster::SlaveById(int nodeId) const {
  for (int i = 0; i < slaves()->Count(); ++i)
    if (slaves()->GetItem(i)->slave_id == nodeId) return slaves()->GetItem(i);
  return nullptr;
}

QString TVelmMaster::SlaveNameById(int nodeId) const {
  if (nodeId == -1) return kMasterName;
  if (const TVelmSlave* s = SlaveById(nodeId)) return s->name;
  return QStringLiteral("Invalid Slave with Id=%1").arg(nodeId);
}

QString TVelmMaster::SlaveNameWithLocation(int nodeId) const {
  if (nodeId == -1) return kMasterName;
  if (const TVelmSlave* s = SlaveById(nodeId)) return QStringLiteral("%1 - %2").arg(s->name, s->LocationName());
  return QString();
}

QList<QPair<QString, int>> TVelmMaster::GetVelmSlavesName() const {
  // The master is listed under 0 here, while the name lookups above know it as -1; an id from this
  // list cannot be passed to them for the master.
  QList<QPair<QString, int>> out{{kMasterName, 0}};
  for (int i = 0; i < slaves()->Count(); ++i) out.append({slaves()->GetItem(i)->name, slaves()->GetItem(i)->slave_id});
  return out;
}

namespace {
TLiveUnitsReader& LiveUnitsReader() {
  // A local static is built on first use, so the reader can be installed from any start-up code
  // regardless of initialisation order.
  static TLiveUnitsReader reader;
  return reader;
}
}  // namespace

void SetLiveUnitsReader(TLiveUnitsReader reader) { LiveUnitsReader() = std::move(reader); }

bool TVelmMaster::UpdateStatuses() {
  QList<int> live;
  bool asked = true;
  // With no slaves or no reader nothing is asked and the result stays true; false means that a
  // reader was called and failed.
  if (slaves()->Count() > 0 && LiveUnitsReader()) asked = LiveUnitsReader()(live);
  // After a failed call the ids it may already have put in the list are dropped, so a partial
  // answer never marks a slave as connected.
  UpdateStatuses(asked ? live : QList<int>{});
  return asked;
}

void TVelmMaster::UpdateStatuses(const QList<int>& liveIds) {
  for (int i = 0; i < slaves()->Count(); ++i) {
    TVelmSlave* s = slaves()->GetItem(i);
    s->Fconn_status = liveIds.contains(s->slave_id) ? kSlaveConnectionOK : kSlaveNoConnection;
  }
}

bool IsSlaveNodeAlive(int nodeId) {
  // Ids below 1, such as the master's -1, are answered before the module gets registered or
  // loaded.
  if (nodeId < 1) return false;
  RegisterVelmSlavesClasses();
  TVelmMaster* m = GlobalVelmMaster();
  if (!m || nodeId < 1 || !m->SlaveById(nodeId)) return false;
  // The result can be ignored: a failed call marks all slaves as not connected, which makes the
  // answer below false.
  m->UpdateStatuses();
  const TVelmSlave* s = m->SlaveById(nodeId);
  return s && s->IsAlive();
}

void TVelmMaster::CheckErrors(TErrorProneObject* childChanged) {
  TVelmMaster_Base::CheckErrors(childChanged);
  ClearOwnErrors();
  const auto* child = dynamic_cast<const TVelmSlave*>(childChanged);
  KDBAssert(child != nullptr, "The master is checked for the slave that changed");
  for (int i = 0; i < slaves()->Count(); ++i) {
    const TVelmSlave* other = slaves()->GetItem(i);
    // Names are compared exactly, including case. Each other holder of the name gets its own
    // error: if changed slave 5 shares its name with 2 and 3, two errors are added.
    if (other == child || other->name != child->name) continue;
    AddError(new TVelmSlavesError(elError, QStringLiteral("The same Velm name \"%1\" is used for Velm slaves #%2 and #%3.")
                                               .arg(child->name)
                                               .arg(child->slave_id)
                                               .arg(other->slave_id)));
  }
}

// ---- the module --------------------------------------------------------------------------------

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

TVelmMaster* GlobalVelmMaster() { return VelmSlavesModule().master(); }

void VelmSlavesExternalChange(const QList<int>& kinds) {
  TVelmSlavesVarSet vars;
  // Without kind 11 the set stays empty and names no variable to reload.
  if (kinds.contains(11)) vars.Include(var_master);
  VelmSlavesModule().RefreshSet(vars);
}

void RegisterVelmSlavesClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKDBClass<TVelmSlave_Base, TVelmSlave>();
    RegisterKDBClass<TVelmSlaveList_Base, TVelmSlaveList>();
    RegisterKDBClass<TVelmMaster_Base, TVelmMaster>();
    TKDBModulesList::Get().RegisterModule<TVelmSlavesModule>();
    // The change dispatch hands this module its kinds; a module not in use yet reloads nothing
    // (its first use loads the current master).
    KDBSetModuleChangeHandler("VelmSlaves", [](const std::vector<std::int32_t>& kinds) {
      if (!TSingleton::InstanceCreated<TVelmSlavesModule>()) return false;
      VelmSlavesExternalChange(QList<int>(kinds.begin(), kinds.end()));
      return true;
    });
  });
}

}  // namespace KDB_VelmSlaves
