// The server records first: the connection calls read them under their prefixed names.
#include "core/DBMgrConnection.h"
#include "core/VelmGroupsAll.h"

#include "common/DebugOutput.h"
#include "core/SystemController.h"

#include "uilib/system/SystemExports.h"

#include <QComboBox>

#include <cstring>

using namespace KDB_VelmGroups;

namespace {

std::unique_ptr<TVelmGroupsAll> g_global;
bool g_roleRetrieved = false;
int g_role = 0;

struct TFailoverDelay {
  const char* Text;
  int Secs;
};
// The seconds become the item data that SetFailoverDelayCombo() searches. Keep the rows ascending,
// because it inserts an unlisted delay before the first larger one.
const TFailoverDelay kFailoverDelays[] = {{"Never", 0},         {"30 seconds", 30},   {"1 minute", 60},
                                          {"3 minutes", 180},   {"6 minutes", 360},   {"10 minutes", 600},
                                          {"20 minutes", 1200}, {"30 minutes", 1800}, {"1 hour", 3600}};

}  // namespace

// ---- the group object --------------------------------------------------------------------------

std::unique_ptr<TVelmGroupsAll> TVelmGroupsAll::CreateGlobal() {
  // Points straight at the module's live objects without setting FOwned, so edits through this
  // object change the module's data at once.
  TVelmGroupsModule& m = VelmGroupsModule();
  std::unique_ptr<TVelmGroupsAll> a(new TVelmGroupsAll);
  a->Local = m.local();
  a->Group = m.group();
  a->Config = m.config();
  return a;
}

// Works on clones owned by this object: edits stay private until Save() queues them, and the
// destructor deletes them.
std::unique_ptr<TVelmGroupsAll> TVelmGroupsAll::Create() {
  TVelmGroupsModule& m = VelmGroupsModule();
  std::unique_ptr<TVelmGroupsAll> a(new TVelmGroupsAll);
  a->FOwned = true;
  a->Local = m.Clone_local();
  a->Group = m.Clone_group();
  a->Config = m.Clone_config();
  return a;
}

TVelmGroupsAll::~TVelmGroupsAll() {
  if (!FOwned) return;
  delete Local;
  delete Group;
  delete Config;
}

// Null when the own id is not in the member list, as after MakeNotAMmember(), which empties it;
// callers have to test the result.
TVelmGroupMember* TVelmGroupsAll::MySelf() const { return Group ? Group->MemberByID(Local->my_id) : nullptr; }

QString TVelmGroupsAll::MyName() const {
  const TVelmGroupMember* me = MySelf();
  return me ? me->name : QString();
}

void TVelmGroupsAll::Refresh() {
  TVelmGroupsModule& m = VelmGroupsModule();
  // Comparing the pointers tells clones from the module's own objects, which must not be assigned
  // to themselves.
  if (Local != m.local()) Local->Assign(*m.local());
  try {
    m.group()->UpdateStatus();
  } catch (...) {
    // The clone takes over the module's group even after a failed status update, before the error
    // passes on; Config is not copied in that case.
    if (Group != m.group()) Group->Assign(*m.group());
    throw;
  }
  if (Group != m.group()) Group->Assign(*m.group());
  if (Config != m.config()) Config->Assign(*m.config());
}

void TVelmGroupsAll::Save() {
  const TransactionDescription t = StartTransaction();
  try {
    VelmGroupsModule().QueueForUpdate(t, {Local, Group, Config});
    // The commit stands inside the try, so a failure here abandons the transaction as well before
    // the error reaches the caller.
    CommitTransaction();
  } catch (...) {
    AbandonTransaction();
    throw;
  }
}

void TVelmGroupsAll::MakeNewMaster(const QString& groupName, const QString& groupPassword, const QString& myName) {
  Local->my_id = 1;
  Local->my_role = TVelmGroupRole::VELMGRP_MASTER;
  Group->name = groupName;
  Group->password = groupPassword;
  Group->Members()->Clear();
  Group->AddMember(1, 1, MyIP(), myName);
  Group->last_assigned_id = 1;
}

void TVelmGroupsAll::MakeNewSlave(const QString& groupName, const QString& groupPassword, const QString& myName,
                                  const QString& masterAddr) {
  Local->my_id = 2;
  Local->my_role = TVelmGroupRole::VELMGRP_SLAVE;
  Group->name = groupName;
  Group->password = groupPassword;
  Group->Members()->Clear();
  // Only the master's address is known here, so its name stays empty. The own entry gets id 2,
  // equal to my_id, so that MySelf() finds it.
  Group->AddMember(1, 1, masterAddr, QString());
  Group->AddMember(2, 2, MyIP(), myName);
}

void TVelmGroupsAll::MakeNotAMmember() {
  Local->my_id = 1;
  Local->my_role = TVelmGroupRole::VELMGRP_NOT_MEMBER;
  Group->name.clear();
  Group->password.clear();
  Group->Members()->Clear();
}

void TVelmGroupsAll::CheckAllErrors() {
  Local->CheckErrors(nullptr);
  Group->CheckErrors(nullptr);
  Config->CheckErrors(nullptr);
}

TVelmGroupsAll& GlobalVelmGroup() {
  if (!g_global) g_global = TVelmGroupsAll::CreateGlobal();
  return *g_global;
}

TVelmGroupsModule& VelmGroupsModule() { return TVelmGroupsModule::Instance(); }

// ---- role, names, changes ----------------------------------------------------------------------

int GetGroupRole() {
  // An answer of 0 from the library is kept like any other role, while the 0 returned for a failed
  // call is not, so the next call asks again.
  if (g_roleRetrieved) return g_role;
  const int role = VelmG_GetRole();
  // A failed call answers -1, which no role has: nothing is kept.
  if (role < 0) return 0;
  g_role = role;
  g_roleRetrieved = true;
  return g_role;
}

void ResetGroupRoleCache() { g_roleRetrieved = false; }

void GroupTrace(int level, const QString& text) { __DP(QStringLiteral("Group"), level, text); }

QString GetSystemNameByID(int systemId, bool zeroIsHome) {
  TVelmGroupsAll& g = GlobalVelmGroup();
  // Without zeroIsHome, id 0 gives an empty name, just as an unknown id does.
  if (systemId == 0) return zeroIsHome ? g.MyName() : QString();
  const TVelmGroupMember* m = g.Group->MemberByID(systemId);
  return m ? m->name : QString();
}

// Kinds other than these three are ignored: {13, 15, 20} refreshes local and config only.
void VelmGroupsExternalChange(const QList<int>& kinds) {
  TVelmGroupsVarSet vars;
  if (kinds.contains(13)) vars.Include(var_local);
  if (kinds.contains(14)) vars.Include(var_group);
  if (kinds.contains(15)) vars.Include(var_config);
  VelmGroupsModule().RefreshSet(vars);
}

// Texts and Ids grow in step, so an index means the same entry in both. The member with
// noneGroupId is shown as None at index 1, wherever it stands in the list: members A (1), B (2), C
// (3) with noneGroupId 2 give Default, None, A, C with ids 0, 2, 1, 3.
void GetFailoverNodes(TIdItems& items, int noneGroupId) {
  TVelmGroupsAll& g = GlobalVelmGroup();
  // -1 asks for the own system, but is replaced only when this system has a nonzero role.
  if (noneGroupId == -1 && g.MyRole() != 0) noneGroupId = g.MyID();
  items.Clear();
  const TVelmGroupMember* failover = g.Group->MemberByID(g.Local->my_failover);
  items.Texts << QStringLiteral("%1 (%2)").arg(QStringLiteral("Default"), failover ? failover->name : QStringLiteral("None"));
  items.Ids << 0;
  for (int i = 0; i < g.Group->Members()->Count(); ++i) {
    const TVelmGroupMember* m = g.Group->Members()->GetItem(i);
    if (m->member_id == noneGroupId) {
      items.Texts.insert(1, QStringLiteral("None"));
      items.Ids.insert(1, m->member_id);
    } else {
      items.Texts << m->name;
      items.Ids << m->member_id;
    }
  }
}

void FillFailoverDelayCombo(QComboBox* combo) {
  combo->clear();
  for (const TFailoverDelay& d : kFailoverDelays) combo->addItem(QString::fromLatin1(d.Text), d.Secs);
}

// Selects the delay, adding an entry when none matches. 150 becomes "2 minutes 30 seconds" and
// goes before "3 minutes", the first larger entry; 7200 exceeds them all and is appended. An added
// entry stays until the combo is filled again.
void SetFailoverDelayCombo(QComboBox* combo, int seconds) {
  const int found = combo->findData(seconds);
  if (found >= 0) {
    combo->setCurrentIndex(found);
    return;
  }
  QString text = QStringLiteral("%1 seconds").arg(seconds % 60);
  if (seconds / 60 != 0) text = QStringLiteral("%1 minutes ").arg(seconds / 60) + text;
  // Starts at 1 so that the first entry, Never, keeps its place.
  for (int i = 1; i < combo->count(); ++i) {
    if (combo->itemData(i).toInt() > seconds) {
      combo->insertItem(i, text, seconds);
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->addItem(text, seconds);
  combo->setCurrentIndex(combo->count() - 1);
}

QString MyIP() {
  IpDefaults d;
  // Zeroed first, so a call that fills in nothing is seen as address 0 and gives an empty string.
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  GetSystemExternalIP(d);
  if (d.ip == 0 || d.ip == 0xFFFFFFFFu) return QString();
  // The first octet sits in the top byte, so a top byte of 0x0A prints as a leading 10.
  return QStringLiteral("%1.%2.%3.%4").arg(d.ip >> 24).arg((d.ip >> 16) & 0xFF).arg((d.ip >> 8) & 0xFF).arg(d.ip & 0xFF);
}
