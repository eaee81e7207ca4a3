#include "kdb/VelmGroups.h"

#include "AdminKitExport.h"


#include "IPC_VelmGate_Types.h"
#include "uilib/system/SystemExports.h"

#include <mutex>

VELM_ADMINKIT_EXPORT bool IsValidHostName(const QString& host, QString& errText, unsigned options);

namespace KDB_VelmGroups {

namespace {

// The address utilities' host-name check, declared here: their header brings its own forms of
// the server records, which the generated ones stand in for in this file.
constexpr unsigned kAddressMandatory = 1;

QString DottedText(const t_ip_address& a) {
  if (a.version != 4) return QString();
  const std::uint32_t v = a.ip4;
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

}  // namespace

QString ConnStatusTxt(int status) {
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

QString SyncStatusTxt(int status) {
  static const char* const texts[] = {"Synchronized",         "Synch in progress",     "Synch warnings",   "Cannot synchronize",
                                      "Incompatible version", "Clock is out of sync", "Not synchronized"};
  return status >= 0 && status < 7 ? QString::fromLatin1(texts[status]) : QString();
}

// ---- errors ------------------------------------------------------------------------------------

QString TVelmGroupError::GetText() const {
  switch (FType) {
    case geEmptyName: return QStringLiteral("Empty Name");
    case geDupName: return QStringLiteral("Duplicate Name");
    case geInvalidAddress: return QStringLiteral("Invalid Address: %1").arg(FDetails);
    case geDupAddress: return QStringLiteral("Duplicate Address");
  }
  return QString();
}

bool TVelmGroupError::SameMessage(const TUserInputError& other) const {
  const auto* o = dynamic_cast<const TVelmGroupError*>(&other);
  return o && o->FType == FType;
}

// ---- members -----------------------------------------------------------------------------------

TVelmGroupMember* TVelmGroupMember::CreateNew(TKDBObject* parent, int port, const QString& address, const QString& name,
                                              int rank, int id) {
  auto* m = new TVelmGroupMember(parent);
  m->member_id = id;
  m->rank = rank;
  m->name = name;
  m->address = address;
  m->port = port;
  m->disconnect_timeout = 10;
  m->IsNew = true;
  m->IsModified = false;
  m->IsDeleted = false;
  return m;
}

void TVelmGroupMember::DoOnLoad() {
  TVelmGroupMember_Base::DoOnLoad();
  IsNew = IsDeleted = IsModified = false;
}

void TVelmGroupMember::DoOnSave() {
  TVelmGroupMember_Base::DoOnSave();
  IsNew = IsModified = false;
}

void TVelmGroupMember::Assign(const TKDBObject& other) {
  TVelmGroupMember_Base::Assign(other);
  if (const auto* o = dynamic_cast<const TVelmGroupMember*>(&other)) {
    conn_status = o->conn_status;
    synch_status = o->synch_status;
    system_type = o->system_type;
    system_clock = o->system_clock;
    system_gmtoffset = o->system_gmtoffset;
    IsNew = o->IsNew;
    IsDeleted = o->IsDeleted;
    IsModified = o->IsModified;
    UpdSelected = o->UpdSelected;
  }
}

QString TVelmGroupMember::ConnStatusStr() const { return IsNew ? QStringLiteral("New") : ConnStatusTxt(conn_status); }

QString TVelmGroupMember::SyncStatusStr() const { return IsNew ? QString() : SyncStatusTxt(synch_status); }

QString TVelmGroupMember::CombinedStatus() const { return conn_status != 0 ? ConnStatusStr() : SyncStatusStr(); }

QString TVelmGroupMember::ConnProblemDescription() const {
  if (conn_status == 1) return QStringLiteral("Cannot communicate with Velm at IP address = %1").arg(address);
  if (conn_status >= 2 && conn_status <= 5)
    return QStringLiteral("Remote site found but cannot join this group until it has been configured.");
  if (conn_status != 0) return QString();
  switch (synch_status) {
    case 1: return QStringLiteral("Data synchronization is in progress.");
    case 2: return QStringLiteral("Data synchronization completed with warnings.");
    case 3: return QStringLiteral("Data synchronization failed.");
    case 4: return QStringLiteral("Cannot communicate with remote Velm because it runs an incompatible firmware version.");
    case 5: return QStringLiteral("Cannot communicate with remote Velm because it has wrong system clock.");
    case 6: return QStringLiteral("Remote site joined the group but the data is not synchronized.");
    default: return QString();
  }
}

QDateTime TVelmGroupMember::GetSystemTime() const {
  return QDateTime::fromSecsSinceEpoch(qint64(system_clock) + system_gmtoffset, Qt::UTC);
}

void TVelmGroupMember::CheckErrors(TErrorProneObject* childChanged) {
  TVelmGroupMember_Base::CheckErrors(childChanged);
  ClearOwnErrors();
  if (name.trimmed().isEmpty()) AddError(new TVelmGroupError(geEmptyName));
  QString err;
  if (!IsValidHostName(address, err, kAddressMandatory)) AddError(new TVelmGroupError(geInvalidAddress, err));
  auto* list = dynamic_cast<TVelmGroup*>(Parent());
  if (!list || !list->Members()) return;
  const QString myName = name.trimmed();
  for (int i = 0; i < list->Members()->Count(); ++i) {
    const TVelmGroupMember* other = list->Members()->GetItem(i);
    if (other == this || other->member_id == member_id) continue;
    if (other->name.trimmed().compare(myName, Qt::CaseInsensitive) == 0) AddError(new TVelmGroupError(geDupName));
    if (other->address == address) AddError(new TVelmGroupError(geDupAddress));
  }
}

void TVelmGroupMemberList::DoOnOverflow() {
  throw EVelmGroupListOverflow(MaxSize(), QStringLiteral("You exceeded maximum number (%1) of groups.").arg(MaxSize()));
}

// ---- the group ---------------------------------------------------------------------------------

TVelmGroupMember* TVelmGroup::Master() const { return Members()->Count() ? Members()->GetItem(0) : nullptr; }

TVelmGroupMember* TVelmGroup::MemberByID(int id) const {
  for (int i = 0; i < Members()->Count(); ++i)
    if (Members()->GetItem(i)->member_id == id) return Members()->GetItem(i);
  return nullptr;
}

TVelmGroupMember* TVelmGroup::AddMember(int id, int rank, const QString& address, const QString& name) {
  std::unique_ptr<TVelmGroupMember> m(TVelmGroupMember::CreateNew(this, 7500, address, name, rank, id));
  if (Members()->Add(m.get()) < 0) return nullptr;
  return m.release();
}

TVelmGroupMember* TVelmGroup::AddNewMember() {
  if (!Members()->HaveMoreRoom()) return nullptr;
  if (last_assigned_id == 0) {
    int top = 1;
    for (int i = 0; i < Members()->Count(); ++i) top = qMax(top, Members()->GetItem(i)->member_id);
    last_assigned_id = top;
  }
  ++last_assigned_id;
  return AddMember(last_assigned_id, Members()->Count() + 1, QString(), QString());
}

void TVelmGroup::DeleteMember(int index) {
  Members()->Delete(index);
  Rerank();
}

void TVelmGroup::MemberUp(int index) {
  if (index > 1 && index < Members()->Count()) {
    TKDBObject* m = Members()->Extract(index);
    Members()->Insert(index - 1, m);
  }
  Rerank();
}

void TVelmGroup::MemberDown(int index) {
  if (index > 0 && index < Members()->Count() - 1) {
    TKDBObject* m = Members()->Extract(index);
    Members()->Insert(index + 1, m);
  }
  Rerank();
}

void TVelmGroup::Rerank() {
  for (int i = 0; i < Members()->Count(); ++i) Members()->GetItem(i)->rank = i + 1;
}

bool TVelmGroup::MergeStatus(const TVelmGroupStatus& status) {
  for (int i = 0; i < Members()->Count(); ++i) Members()->GetItem(i)->conn_status = VELMN_NO_CONNECTION_;
  bool result = true;
  int updates = 0;
  for (std::uint32_t i = 0; i < status.member_status.len; ++i) {
    const TVelmGroupMemberStatus& row = status.member_status.val[i];
    TVelmGroupMember* m = MemberByID(int(row.member_id));
    if (!m) {
      result = false;
      continue;
    }
    m->conn_status = int(row.conn_status);
    m->synch_status = int(row.synch_status);
    m->system_type = int(row.sys_type);
    m->system_clock = row.clock;
    m->system_gmtoffset = row.gmtoff;
    if (!m->IsModified) {
      m->address = DottedText(row.addr);
      m->disconnect_timeout = row.disconnect_timeout / 1000;
      m->name = QString::fromLocal8Bit(row.name ? row.name : "");
    }
    ++updates;
  }
  for (int i = 0; i < Members()->Count(); ++i) {
    TVelmGroupMember* m = Members()->GetItem(i);
    if (m->conn_status != VELMN_NO_CONNECTION_) continue;
    m->synch_status = VELMGRP_NO_SYNCH_;
    m->system_type = -1;
    m->system_clock = 0;
    m->system_gmtoffset = 0;
  }
  return result && Members()->Count() == updates;
}

bool TVelmGroup::UpdateStatus() {
  for (int i = 0; i < Members()->Count(); ++i) {
    TVelmGroupMember* m = Members()->GetItem(i);
    m->conn_status = VELMN_NO_CONNECTION_;
    m->synch_status = VELMGRP_NO_SYNCH_;
    m->system_type = -1;
    m->system_clock = 0;
    m->system_gmtoffset = 0;
  }
  TVelmGroupStatus s;
  TVelmGroupStatus_Construct(&s);
  struct Release {
    TVelmGroupStatus* p;
    ~Release() { TVelmGroupStatus_Free(p); }
  } release{&s};
  VelmG_GetStatus(&s);
  return MergeStatus(s);
}

void TVelmGroup::UpdateFWUpgradeSelection() {
  for (int i = 0; i < Members()->Count(); ++i)
    if (!Members()->GetItem(i)->SoftwareCanBeUpdated()) Members()->GetItem(i)->UpdSelected = false;
}

int TVelmGroup::Selected4UpgradeCount() const {
  int n = 0;
  for (int i = 0; i < Members()->Count(); ++i)
    if (Members()->GetItem(i)->UpdSelected) ++n;
  return n;
}

bool TVelmGroup::AreAllSelected4Upgrade() const { return Selected4UpgradeCount() == Members()->Count(); }

void TVelmGroup::CheckErrors(TErrorProneObject* childChanged) {
  TVelmGroup_Base::CheckErrors(childChanged);
  for (int i = 0; i < Members()->Count(); ++i) Members()->GetItem(i)->CheckErrors(nullptr);
}

// ---- the module --------------------------------------------------------------------------------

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
