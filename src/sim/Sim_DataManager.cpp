/*
 * Keeps administration records (users, profiles, devices, services, rules) in memory and in an
 * SQLite file, and answers the servants' calls on them. A servant turns a record into a row of
 * lookup fields plus its XDR bytes; plan checks the change and lists the rows to write or remove,
 * write stores them, apply_mutations brings memory up to date, and the notifier is told last.
 * Inside a transaction the changes run on a private copy of the state and are replayed against the
 * shared state at commit. Device registrations live in their own table and feed the sessions'
 * journals. One lock guards all of this and is released before notifying.
 */
#include "sim/Sim_DataManager.h"
#include "sim/Sim_DataManager_Records.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "IPC_AdminUI.h"
#include "IPC_DBMgr.h"
#include "IPC_DBMgrVelmIE_Interfaces.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_SysMgmt.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Server.h"

using Kind = Sim_DataManager::Kind;
using Row = Sim_DataManager::Row;
using Op = Sim_DataManager::Op;
using Mutation = Sim_DataManager::Mutation;

// Copying a State yields a complete, independent store. Transactions and batches rely on that:
// they try their changes on a copy and drop it when one is refused.
struct Sim_DataManager::State {
  // Ordered by id, so lists and cascades run in ascending id order.
  std::map<std::int32_t, Row> rows[kKinds];
  // The texts that must be unique, by kind and key slot: the id of the row holding each.
  std::unordered_map<std::string, std::int32_t> keys[kKinds][2];
};

namespace {

// Declared ahead because plan needs it, while its body depends on the record codecs defined
// further down.
bool device_password_only(const Sim_DataManager::Row& before, const Sim_DataManager::Row& after);

// A function-local static is built on first use, so a store can register itself whatever the order
// in which static objects are initialised.
Sim_Model_Registry<Sim_DataManager>& registry() {
  static Sim_Model_Registry<Sim_DataManager> r;
  return r;
}

const char* const kWhat = "data manager";

Sim_Model* dm_model() { return sim_current_model(); }

// ---- checks ------------------------------------------------------------------------------------

const Row* find(const Sim_DataManager::State& s, Kind kind, std::int32_t id) {
  // The pointer refers into the map: it holds until that row is erased or the whole state is
  // replaced, so callers use it under the store's lock and copy what they keep.
  auto it = s.rows[kind].find(id);
  return it == s.rows[kind].end() ? nullptr : &it->second;
}

// The key slots whose texts are unique in their kind (1: key1, 2: key2, 3: both).
int unique_slots(Kind kind) {
  // The result is a bit mask. For a user, 3 makes both the extension (key1) and the login (key2)
  // unique; for a device, 1 covers its unique id alone; 0 leaves the kind out of the key index
  // altogether.
  switch (kind) {
    case Sim_DataManager::kUser: return 3;
    case Sim_DataManager::kUserProfile:
    case Sim_DataManager::kDeviceProfile:
    case Sim_DataManager::kDevice: return 1;
    case Sim_DataManager::kPagingGroup:
    case Sim_DataManager::kSystemService: return 3;
    case Sim_DataManager::kAssignment:
    case Sim_DataManager::kCallRule:
    case Sim_DataManager::kVmRule:
    case Sim_DataManager::kAgent:
    // Schedules of one auto attendant may share their order number.
    case Sim_DataManager::kScript:
    // Speed-dial numbers are checked by speed_dial_number_taken and check_whole.
    case Sim_DataManager::kSpeedDial: return 0;
    // The remaining kinds are unique by key1, the field that check_fields also tests for them.
    default: return 1;
  }
}

// Users, system services, user profiles and call-recording profiles of another system of the
// network group (their owner holds the home system) and outbound campaigns (a service's ref1
// holds its type) may repeat what a native object uses: the windows warn of those duplicates (or,
// for the profiles, do not check them), the system stores them.
bool is_alien(Kind kind, const Row& r) {
  // An owner of 0 or less counts as native. The kind is tested too because owner means something
  // else elsewhere: for a call rule it is the id of the user or profile the rule belongs to.
  return (kind == Sim_DataManager::kUser || kind == Sim_DataManager::kSystemService ||
          kind == Sim_DataManager::kUserProfile || kind == Sim_DataManager::kCallRecProfile) &&
         r.owner > 0;
}
// The kind is tested first because ref1 is a type for services only; for a user the same field is
// a profile id and could equal a campaign type by chance.
bool is_campaign(Kind kind, const Row& r) {
  return kind == Sim_DataManager::kSystemService &&
         (r.ref1 == stOutbCampaign || r.ref1 == stOutbSICampaign);
}

// The key slots of this row that must be unique in its kind.
int unique_slots(Kind kind, const Row& r) {
  // The foreign test comes first, so a campaign of another system has no unique slot at all, not
  // even its name.
  if (is_alien(kind, r)) return 0;
  if (is_campaign(kind, r)) return 1;  // the name only
  return unique_slots(kind);
}

// The text a slot is unique by: a device profile's name together with its device type.
std::string unique_key(Kind kind, int slot, const Row& r) {
  const std::string& key = slot == 1 ? r.key1 : r.key2;
  // The separator keeps the two parts apart: name "AB" with type "C" and name "A" with type "BC"
  // give different keys. An unnamed profile falls through to its empty name, which is neither
  // indexed nor checked.
  if (kind == Sim_DataManager::kDeviceProfile && slot == 1 && !key.empty()) return key + '\x1f' + r.key2;
  return key;
}

// Whether another row of `kind` than `self` holds `key` in key slot 1 or 2.
bool key_taken(const Sim_DataManager::State& s, Kind kind, int slot, const std::string& key,
               std::int32_t self) {
  // An empty text is never taken, so any number of rows may leave a key blank. Kinds that require
  // a text test for that themselves in check_fields.
  if (key.empty()) return false;
  // Slots count from 1 and the index arrays from 0.
  const auto& index = s.keys[kind][slot - 1];
  auto it = index.find(key);
  return it != index.end() && it->second != self;
}

// Whether another row of r's kind holds r's key in a slot that must be unique for r.
bool row_key_taken(const Sim_DataManager::State& s, Kind kind, int slot, const Row& r) {
  // Slots 1 and 2 are also the mask bits 1 and 2. For a campaign the mask is 1, so asking about
  // slot 2 gives 1 & 2 = 0 and the lookup is skipped.
  return (unique_slots(kind, r) & slot) && key_taken(s, kind, slot, unique_key(kind, slot, r), r.id);
}

// Adds or removes the index entries of one row. For a removal it must be given the row as it was
// stored, since the entries are found by rebuilding their keys from it.
void index_row(Sim_DataManager::State& s, Kind kind, const Row& r, bool add) {
  // Taken from the row and not just its kind: a row that turns foreign is unindexed under its old
  // rules and indexed again under its new ones.
  const int slots = unique_slots(kind, r);
  for (int slot = 1; slot <= 2; ++slot) {
    if (!(slots & slot)) continue;
    const std::string key = unique_key(kind, slot, r);
    if (key.empty()) continue;
    // Every outbound campaign has the extension "***": it names no number.
    if (kind == Sim_DataManager::kSystemService && slot == 2 && key == "***") continue;
    auto& index = s.keys[kind][slot - 1];
    if (add) {
      index[key] = r.id;
    } else {
      auto it = index.find(key);
      // Removes the entry only while it still names this row. If another row with the same text
      // has since taken the entry over, that row keeps it.
      if (it != index.end() && it->second == r.id) index.erase(it);
    }
  }
}

// Gives a missing row the error code of its kind. Plan uses it for updates and deletes;
// assignments and agents, which are looked up by pair, return their codes directly.
std::int32_t not_found(Kind kind) {
  switch (kind) {
    case Sim_DataManager::kUser: return UserNotFound;
    case Sim_DataManager::kUserProfile: return ProfileNotFound;
    case Sim_DataManager::kDeviceProfile: return DeviceProfileNotFound;
    case Sim_DataManager::kDevice: return DeviceNotFound;
    case Sim_DataManager::kCallRule: return CallHandlingRuleNotFound;
    case Sim_DataManager::kAgent: return AgentAssignmentNotFound;
    case Sim_DataManager::kCodeList: return CustomCodeListNotFound;
    case Sim_DataManager::kCadTemplate: return CADTemplateNotFound;
    case Sim_DataManager::kScript: return ScriptNotFound;
    case Sim_DataManager::kCustomField: return CustomFieldNotFound;
    case Sim_DataManager::kSystemService: return SystemServiceNotFound;
    case Sim_DataManager::kCallRecProfile:
    case Sim_DataManager::kPagingProfile: return ProfileNotFound;
    default: return NotFound;
  }
}

// Whether another speed dial than r holds r's number.
bool speed_dial_number_taken(const Sim_DataManager::State& s, const Row& r) {
  // Walks the rows because speed dials have no key index. Unlike key_taken it makes no exception
  // for empty texts, so two blank numbers clash.
  for (const auto& [id, o] : s.rows[Sim_DataManager::kSpeedDial])
    if (id != r.id && o.key1 == r.key1) return true;
  return false;
}

// What a whole transaction (or batch) must leave true. Its records are written one at a time, so
// two speed dials may exchange their numbers in it: their numbers are unique once it ends.
std::int32_t check_whole(const Sim_DataManager::State& s) {
  // Take dials holding 10 and 20 that swap numbers. After the first update both hold 20, which a
  // check per record would refuse; after the second they hold 20 and 10, and only that final state
  // is looked at here.
  std::unordered_set<std::string> numbers;
  for (const auto& [id, r] : s.rows[Sim_DataManager::kSpeedDial])
    if (!numbers.insert(r.key1).second) return UniqueIDInUse;
  return OK_DB;
}

// What a new or changed row must satisfy against the rest of the store; `whole` when the change
// is part of a transaction or batch that check_whole checks at its end.
std::int32_t check_fields(const Sim_DataManager::State& s, Kind kind, const Row& r, bool whole) {
  // Returns the first rule broken. Callers test the result as a truth value, so OK_DB has to be
  // zero. The row itself is not expected to be in the store yet; its id is passed along so that an
  // update does not clash with its own old version.
  switch (kind) {
    case Sim_DataManager::kUser:
      // Extensions form one number space with the services: a user's key1 is also looked up among
      // the services' key2. The -1 excludes no row, because a service with the same id as this
      // user is still a different object. Foreign users skip all three tests.
      if (row_key_taken(s, kind, 1, r) || row_key_taken(s, kind, 2, r) ||
          (!is_alien(kind, r) && key_taken(s, Sim_DataManager::kSystemService, 2, r.key1, -1)))
        return UniqueIDInUse;
      // A negative ref1 means the user has no profile, so there is nothing to look up.
      if (r.ref1 >= 0 && !find(s, Sim_DataManager::kUserProfile, r.ref1)) return ProfileNotFound;
      return OK_DB;
    case Sim_DataManager::kUserProfile:
    case Sim_DataManager::kCallRecProfile:
      if (r.key1.empty()) return NonNullViolation;
      // Goes through row_key_taken so that a profile of another system may repeat a native name.
      return row_key_taken(s, kind, 1, r) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kDeviceProfile:
      return row_key_taken(s, kind, 1, r) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kDevice:
      // A device always needs a stored profile; there is no value for "none" as there is for a
      // user's profile.
      if (!find(s, Sim_DataManager::kDeviceProfile, r.ref1)) return DeviceProfileNotFound;
      return key_taken(s, kind, 1, r.key1, r.id) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kAssignment:
      // Both ends must exist, which keeps the table free of pairs pointing at nothing; deleting a
      // user or a device removes its pairs for the same reason.
      if (!find(s, Sim_DataManager::kUser, r.ref1) || !find(s, Sim_DataManager::kDevice, r.ref2))
        return NonValidReference;
      return OK_DB;
    case Sim_DataManager::kCallRule:
      // For rules, ref1 holds the kind of the owner and owner its id. Both are needed because
      // users and profiles count their ids separately.
      if (r.ref1 == Sim_DataManager::kUserProfile)
        return find(s, Sim_DataManager::kUserProfile, r.owner) ? OK_DB : ProfileNotFound;
      return find(s, Sim_DataManager::kUser, r.owner) ? OK_DB : UserNotFound;
    case Sim_DataManager::kVmRule: {
      // Any ref1 other than the user kind is treated as a service's rule; the servant stores -1
      // for those.
      if (r.ref1 == Sim_DataManager::kUser)
        return find(s, Sim_DataManager::kUser, r.owner) ? OK_DB : UserNotFound;
      // A service's rules belong to a stored service of this system: a foreign group keeps its
      // rules on its home system.
      const Row* service = find(s, Sim_DataManager::kSystemService, r.owner);
      if (!service) return SystemServiceNotFound;
      return is_alien(Sim_DataManager::kSystemService, *service) ? NonValidReference : OK_DB;
    }
    case Sim_DataManager::kAgent:
      if (!find(s, Sim_DataManager::kUser, r.ref1)) return UserNotFound;
      return find(s, Sim_DataManager::kSystemService, r.ref2) ? OK_DB : SystemServiceNotFound;
    case Sim_DataManager::kPagingGroup:
      // Here key2 is the required text, while key1 may be blank, since key_taken ignores empty
      // keys.
      if (r.key2.empty()) return NonNullViolation;
      return key_taken(s, kind, 1, r.key1, r.id) || key_taken(s, kind, 2, r.key2, r.id) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kOutbManager:
      if (!find(s, Sim_DataManager::kUser, r.ref1)) return UserNotFound;
      return key_taken(s, kind, 1, r.key1, r.id) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kScript:
      if (!find(s, Sim_DataManager::kSystemService, r.ref1)) return SystemServiceNotFound;
      // The script description is optional: a negative ref2 stands for none, and any other value
      // must name a stored one.
      if (r.ref2 >= 0 && !find(s, Sim_DataManager::kScriptDescription, r.ref2)) return NonValidReference;
      return OK_DB;
    case Sim_DataManager::kSystemService:
      if (r.key1.empty()) return NonNullViolation;
      // The mirror of the user check: the service's extension (key2) is looked up among the users'
      // extensions (key1). Both sides are needed, as either kind may be added last.
      if (row_key_taken(s, kind, 1, r) || row_key_taken(s, kind, 2, r) ||
          (!is_alien(kind, r) && key_taken(s, Sim_DataManager::kUser, 1, r.key2, -1)))
        return UniqueIDInUse;
      return OK_DB;
    case Sim_DataManager::kVmSettings:
      if (r.ref1 >= 0 && !find(s, Sim_DataManager::kUserProfile, r.ref1)) return ProfileNotFound;
      return key_taken(s, kind, 1, r.key1, r.id) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kCustomField:
      if (r.key1.empty()) return NonNullViolation;
      // Duplicate names of custom fields have an error code of their own, so this kind cannot
      // share the general name check below.
      return key_taken(s, kind, 1, r.key1, r.id) ? CustomFieldNameExistsAlready : OK_DB;
    case Sim_DataManager::kHoliday:
      return OK_DB;
    case Sim_DataManager::kSpeedDial:
      // A single change outside a transaction has no later check, so the number is tested at once.
      // Inside a transaction or batch the test waits for check_whole.
      return !whole && speed_dial_number_taken(s, r) ? UniqueIDInUse : OK_DB;
    case Sim_DataManager::kSetting:
      return key_taken(s, kind, 1, r.key1, r.id) ? UniqueIDInUse : OK_DB;
    default:
      // The records named by their name alone.
      if (kind <= Sim_DataManager::kVmRule || kind >= Sim_DataManager::kKinds) return InvalidRequest;
      // Reached by kinds that have nothing but a name to check. A new kind with references needs a
      // case of its own above, or they go unchecked.
      if (r.key1.empty()) return NonNullViolation;
      return key_taken(s, kind, 1, r.key1, r.id) ? UniqueIDInUse : OK_DB;
  }
}

// Appends an erase for every matching row. The state is only read, so the loop is not disturbed,
// and the mutation keeps its own copy of the row for the notice. Match is a plain function
// pointer, which a lambda converts to only without captures; that is why the id is passed
// separately.
void erase_where(const Sim_DataManager::State& s, Kind kind, std::vector<Mutation>& m,
                 bool (*match)(const Row&, std::int32_t), std::int32_t id) {
  for (const auto& [rid, r] : s.rows[kind])
    if (match(r, id)) m.push_back({Mutation::kErase, kind, r});
}

// Answers whether a row is still referred to, so that plan can refuse a delete instead of
// cascading it.
bool any_where(const Sim_DataManager::State& s, Kind kind, bool (*match)(const Row&, std::int32_t),
               std::int32_t id) {
  for (const auto& [rid, r] : s.rows[kind])
    if (match(r, id)) return true;
  return false;
}

// The pair is the agent's real identity: plan refuses a second add for it, so the first match is
// the one.
const Row* agent_of(const Sim_DataManager::State& s, std::int32_t user, std::int32_t service) {
  for (const auto& [id, r] : s.rows[Sim_DataManager::kAgent])
    if (r.ref1 == user && r.ref2 == service) return &r;
  return nullptr;
}

// Used for adds and deletes alike, since the caller names an assignment by its user and device and
// does not know its row id.
const Row* assignment_of(const Sim_DataManager::State& s, std::int32_t user, std::int32_t device) {
  for (const auto& [id, r] : s.rows[Sim_DataManager::kAssignment])
    if (r.ref1 == user && r.ref2 == device) return &r;
  return nullptr;
}

// The rows one change writes and removes, when the change is allowed; nothing is changed here.
std::int32_t plan(const Sim_DataManager::State& s, const Op& op, std::vector<Mutation>& m, bool whole) {
  // Works out the consequences of one change, cascades included, without touching the state.
  // Callers apply the list, in order, only when the result is OK_DB.
  const Row& r = op.row;
  if (op.kind == Sim_DataManager::kAssignment) {
    // Assignments are named by their pair of user and device.
    const Row* have = assignment_of(s, r.ref1, r.ref2);
    if (op.action == Sim_DataManager::kDelete) {
      // The stored row is erased, not the caller's, because its id is what the table and the file
      // are keyed by.
      if (!have) return NotFound;
      m.push_back({Mutation::kErase, op.kind, *have});
      return OK_DB;
    }
    if (std::int32_t code = check_fields(s, op.kind, r, whole)) return code;
    // Assigning a pair that already exists succeeds and lists no mutation, so nothing is written
    // and the existing row keeps its id.
    if (!have) m.push_back({Mutation::kInsert, op.kind, r});
    return OK_DB;
  }
  if (op.kind == Sim_DataManager::kAgent) {
    // Agents are named by their pair of user and system service.
    const Row* have = agent_of(s, r.ref1, r.ref2);
    if (op.action == Sim_DataManager::kDelete) {
      if (!have) return AgentAssignmentNotFound;
      m.push_back({Mutation::kErase, op.kind, *have});
      return OK_DB;
    }
    if (op.action == Sim_DataManager::kAdd && have) return AgentAssignmentAlreadyExists;
    if (op.action == Sim_DataManager::kUpdate && !have) return AgentAssignmentNotFound;
    if (std::int32_t code = check_fields(s, op.kind, r, whole)) return code;
    Row n = r;
    // An update arrives without a reliable row id, so the stored one is put in. Otherwise the
    // replacement would land beside the old row and the pair would exist twice.
    if (have) n.id = have->id;
    m.push_back({have ? Mutation::kReplace : Mutation::kInsert, op.kind, n});
    return OK_DB;
  }
  // By now an add carries the id taken from the counter, so finding a row here on an add means
  // that id is already in use.
  const Row* old = find(s, op.kind, r.id);
  switch (op.action) {
    case Sim_DataManager::kAdd: {
      if (old) return UniqueIDInUse;
      if (std::int32_t code = check_fields(s, op.kind, r, whole)) return code;
      m.push_back({Mutation::kInsert, op.kind, r});
      return OK_DB;
    }
    case Sim_DataManager::kUpdate: {
      if (!old) return not_found(op.kind);
      // The default profile may change in every respect but its name; a differing key1 is what
      // counts as a rename.
      if (op.kind == Sim_DataManager::kUserProfile && r.id == Sim_DataManager::kDefaultUserProfile &&
          r.key1 != old->key1)
        return NoRenameOnDefaultProfile;
      // Worked on as a copy because the operation itself is const and is kept as sent for the
      // replay at commit.
      Row n = r;
      // A call rule is found by its owner and id, as on delete: one naming another owner is not
      // this rule.
      if (op.kind == Sim_DataManager::kCallRule && (r.owner != old->owner || r.ref1 != old->ref1))
        return not_found(op.kind);
      // A notification rule keeps its owner.
      if (op.kind == Sim_DataManager::kVmRule) {
        n.owner = old->owner;
        n.ref1 = old->ref1;
      }
      if (std::int32_t code = check_fields(s, op.kind, n, whole)) return code;
      m.push_back({Mutation::kReplace, op.kind, n});
      // Compared while both versions are at hand. The flag makes tell report just the new password
      // instead of the whole user.
      if (op.kind == Sim_DataManager::kUser) m.back().device_password = device_password_only(*old, n);
      return OK_DB;
    }
    case Sim_DataManager::kDelete: {
      const bool rule = op.kind == Sim_DataManager::kCallRule || op.kind == Sim_DataManager::kVmRule;
      // Rules are deleted by id and owner together. A negative owner in the request skips the
      // comparison; other kinds are found by id alone.
      if (!old || (rule && r.owner >= 0 && old->owner != r.owner)) return not_found(op.kind);
      const std::int32_t id = r.id;
      switch (op.kind) {
        case Sim_DataManager::kUser:
          // Everything that cannot exist without the user goes with it. The rules also need ref1
          // to be the user kind: a profile with the same id number has rules of its own that must
          // stay.
          erase_where(s, Sim_DataManager::kAssignment, m, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id);
          erase_where(s, Sim_DataManager::kCallRule, m,
                      [](const Row& x, std::int32_t i) { return x.ref1 == Sim_DataManager::kUser && x.owner == i; }, id);
          erase_where(s, Sim_DataManager::kVmRule, m,
                      [](const Row& x, std::int32_t i) { return x.ref1 == Sim_DataManager::kUser && x.owner == i; }, id);
          erase_where(s, Sim_DataManager::kAgent, m, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id);
          erase_where(s, Sim_DataManager::kOutbManager, m, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id);
          break;
        case Sim_DataManager::kSystemService:
          erase_where(s, Sim_DataManager::kAgent, m, [](const Row& x, std::int32_t i) { return x.ref2 == i; }, id);
          erase_where(s, Sim_DataManager::kScript, m, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id);
          // The -1 marks rules owned by a service. Without this test, deleting service 7 would
          // also remove the notification rules of user 7.
          erase_where(s, Sim_DataManager::kVmRule, m,
                      [](const Row& x, std::int32_t i) { return x.ref1 == -1 && x.owner == i; }, id);
          break;
        case Sim_DataManager::kScriptDescription:
          // Descriptions, locations and profiles in use are not cascaded: the delete is refused
          // while something refers to them.
          if (any_where(s, Sim_DataManager::kScript, [](const Row& x, std::int32_t i) { return x.ref2 == i; }, id))
            return DeleteIsReferenced;
          break;
        case Sim_DataManager::kLocation:
          if (any_where(s, Sim_DataManager::kDevice, [](const Row& x, std::int32_t i) { return x.ref2 == i; }, id))
            return DeleteIsReferenced;
          break;
        case Sim_DataManager::kUserProfile:
          // Refused before looking at its users, so the default profile survives even when nobody
          // uses it.
          if (id == Sim_DataManager::kDefaultUserProfile) return NoDeleteOnDefaultProfile;
          if (any_where(s, Sim_DataManager::kUser, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id))
            return ProfileInUse;
          // Reached only when no user holds the profile. Its call rules and voicemail settings
          // have no other owner, so they go with it.
          erase_where(s, Sim_DataManager::kCallRule, m,
                      [](const Row& x, std::int32_t i) { return x.ref1 == Sim_DataManager::kUserProfile && x.owner == i; }, id);
          erase_where(s, Sim_DataManager::kVmSettings, m, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id);
          break;
        case Sim_DataManager::kDeviceProfile:
          if (any_where(s, Sim_DataManager::kDevice, [](const Row& x, std::int32_t i) { return x.ref1 == i; }, id))
            return DeviceProfileInUse;
          break;
        case Sim_DataManager::kDevice:
          erase_where(s, Sim_DataManager::kAssignment, m, [](const Row& x, std::int32_t i) { return x.ref2 == i; }, id);
          break;
        default:
          break;
      }
      // The row itself comes after its dependents, so applied in order no dependent is left
      // without its owner.
      m.push_back({Mutation::kErase, op.kind, *old});
      return OK_DB;
    }
  }
  return InvalidRequest;
}

// Brings a state in line with a list of mutations. It checks nothing: the list must come from plan
// run on this same state or be a seed row.
void apply_mutations(Sim_DataManager::State& s, const std::vector<Mutation>& muts) {
  for (const Mutation& m : muts) {
    auto& rows = s.rows[m.kind];
    auto it = rows.find(m.row.id);
    if (it != rows.end()) {
      // The old version's keys are released before the new ones are entered. When a device changes
      // from "A" to "B", "A" would otherwise stay taken by a row that no longer uses it.
      index_row(s, m.kind, it->second, false);
      if (m.what == Mutation::kErase) rows.erase(it);
    }
    if (m.what != Mutation::kErase) {
      rows[m.row.id] = m.row;
      // Insert and replace share this path, since either way the row now stored decides the index
      // entries.
      index_row(s, m.kind, m.row, true);
    }
  }
}

// ---- records -----------------------------------------------------------------------------------

DB_ID db_id(std::int32_t id) {
  // Ids given out by this store carry box 0. On the way in, row_of and remove read dbID and ignore
  // the box.
  DB_ID d;
  d.boxID = 0;
  d.dbID = id;
  return d;
}

// Overloads that hide the differing names of the id field, so that decode can be written once. A
// record type without one cannot be decoded.
void set_id(VelmUser* p, std::int32_t id) { p->User_ID = db_id(id); }
void set_id(UserProfile* p, std::int32_t id) { p->Profile_ID = db_id(id); }
void set_id(SIPDevice_Profile* p, std::int32_t id) { p->Device_Profile_ID = db_id(id); }
void set_id(Managed_Device* p, std::int32_t id) { p->Device_ID = db_id(id); }
void set_id(CallHandlingRule* p, std::int32_t id) { p->Rule_ID = db_id(id); }
void set_id(VMNotificationRule* p, std::int32_t id) { p->Rule_ID = db_id(id); }
void set_id(CallRecProfile* p, std::int32_t id) { p->Profile_ID = db_id(id); }
void set_id(SystemService* p, std::int32_t id) { p->ServiceID = db_id(id); }
void set_id(CustomUserField* p, std::int32_t id) { p->_id = db_id(id); }

// Left undefined on purpose: using encode or decode with a type that has no specialisation fails
// at compile time instead of picking a wrong codec.
template <class T> struct Codec;
template <> struct Codec<VelmUser> { static constexpr xdrproc_t proc = &xdr_VelmUser; };
template <> struct Codec<UserProfile> { static constexpr xdrproc_t proc = &xdr_UserProfile; };
template <> struct Codec<SIPDevice_Profile> { static constexpr xdrproc_t proc = &xdr_SIPDevice_Profile; };
template <> struct Codec<Managed_Device> { static constexpr xdrproc_t proc = &xdr_Managed_Device; };
template <> struct Codec<CallHandlingRule> { static constexpr xdrproc_t proc = &xdr_CallHandlingRule; };
template <> struct Codec<VMNotificationRule> { static constexpr xdrproc_t proc = &xdr_VMNotificationRule; };
template <> struct Codec<CallRecProfile> { static constexpr xdrproc_t proc = &xdr_CallRecProfile; };
template <> struct Codec<SystemService> { static constexpr xdrproc_t proc = &xdr_SystemService; };
template <> struct Codec<CustomUserField> { static constexpr xdrproc_t proc = &xdr_CustomUserField; };

// Decodes a stored row into `out` (storage the caller owns, zeroed or constructed) with its id.
template <class T>
void decode(const Row& r, T* out) {
  sim_xdr_decode(Codec<T>::proc, r.value, out);
  // Must follow the decoding. A record is encoded before an add has its id, so the id inside the
  // bytes is whatever the caller sent; the row's id is the true one.
  set_id(out, r.id);
}

template <class T>
std::string encode(T* value) {
  return sim_xdr_encode(Codec<T>::proc, value);
}

// Fills an owned array ({len, val}) with the decoded rows.
template <class T, class A>
void fill(A& array, const std::vector<const Row*>& rows) {
  array.len = 0;
  array.val = nullptr;
  if (rows.empty()) return;
  array.val = sim_alloc_array<T>(rows.size());
  // The storage must be zeroed because decode is given it unconstructed, and stale bytes would
  // look like pointers to the decoder.
  std::memset(static_cast<void*>(array.val), 0, sizeof(T) * rows.size());
  // The count rises before the record is decoded, so if decoding throws, the array already covers
  // the element in progress.
  for (const Row* r : rows) decode(*r, &array.val[array.len++]);
}

// Used where the receiver needs ids alone: deletions, and the kinds whose notices carry no
// records.
template <class A>
void fill_ids(A& array, const std::vector<const Row*>& rows) {
  array.len = 0;
  array.val = nullptr;
  if (rows.empty()) return;
  array.val = sim_alloc_array<DB_ID>(rows.size());
  for (const Row* r : rows) array.val[array.len++] = db_id(r->id);
}

// Whether the two user rows differ in the unmanaged-device password and nothing else.
bool device_password_only(const Row& before, const Row& after) {
  VelmUser a, b;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  decode(before, &a);
  decode(after, &b);
  // A null password and an empty one count as equal, so switching between them is not reported as
  // a password change.
  const bool changed = std::strcmp(a.DevicePsw ? a.DevicePsw : "", b.DevicePsw ? b.DevicePsw : "") != 0;
  char* keep = a.DevicePsw;
  // Lends b's password to a, so that the two encodings can differ only in the other fields. If the
  // login was changed as well, the bytes differ and the answer is false.
  a.DevicePsw = b.DevicePsw;
  const bool rest_same = encode(&a) == encode(&b);
  // Gives a its own string back before freeing. Otherwise b's string would be freed twice and a's
  // not at all.
  a.DevicePsw = keep;
  VelmUser_Free(&a);
  VelmUser_Free(&b);
  return changed && rest_same;
}

// Null texts become empty ones, so rows hold plain strings and the key checks treat both alike.
std::string text(const char* s) { return s ? s : ""; }
// For fixed-size character fields: the length is bounded because a full field may have no
// terminating zero.
std::string text_n(const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); }

}  // namespace

// ---- the store ---------------------------------------------------------------------------------

Sim_DataManager::Sim_DataManager(const std::string& path, Sim_Model* model, Notifier notify)
    : state_(std::make_unique<State>()), model_(model), notify_(std::move(notify)) {
  db_.reset(sim_sqlite_open(path, kWhat));
  // Users' passwords and PINs are part of their records: the file is the owner's alone.
  ::chmod(path.c_str(), 0600);
  // The kind is stored as its number, so the values of the Kind enumerators are part of the file
  // format: reordering them would make existing rows load as something else.
  sim_sqlite_exec(db_,
                  "CREATE TABLE IF NOT EXISTS dm_rows (kind INTEGER NOT NULL, id INTEGER NOT NULL, "
                  "owner INTEGER NOT NULL, ref1 INTEGER NOT NULL, ref2 INTEGER NOT NULL, "
                  "key1 TEXT NOT NULL, key2 TEXT NOT NULL, value BLOB NOT NULL, "
                  "PRIMARY KEY (kind, id))",
                  kWhat);
  // Registrations are kept apart from dm_rows because they are keyed by the device's unique id and
  // take no part in transactions.
  sim_sqlite_exec(db_,
                  "CREATE TABLE IF NOT EXISTS dm_registrations (unique_id TEXT PRIMARY KEY, value TEXT NOT NULL)",
                  kWhat);
  // Seeding looks in memory for the default profile, so loading has to come first.
  load();
  seed();
  // Registered last, so a servant cannot find the store before its rows are in memory.
  registry().add(model_, this);
}

// Taken out of the registry first, while the members still exist, so that no later lookup returns
// a destroyed store.
Sim_DataManager::~Sim_DataManager() {
  registry().remove(model_, this);
}

void Sim_DataManager::load() {
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT kind, id, owner, ref1, ref2, key1, key2, value FROM dm_rows",
                         -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("Data manager query failed: %s", sqlite3_errmsg(db_));
  // The counters start at 1, which leaves 0 free to mean "no managed device" in managed_device_id.
  for (int& n : next_id_) n = 1;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    const int kind = sqlite3_column_int(st.s, 0);
    // Rows of an unknown kind are left out of memory but stay in the file; using the number as an
    // index would run past the arrays.
    if (kind < 0 || kind >= kKinds) continue;
    Row r;
    r.id = sqlite3_column_int(st.s, 1);
    r.owner = sqlite3_column_int(st.s, 2);
    r.ref1 = sqlite3_column_int(st.s, 3);
    r.ref2 = sqlite3_column_int(st.s, 4);
    // The column is declared NOT NULL, so there is a text to build the string from.
    r.key1 = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 5));
    r.key2 = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 6));
    r.value.assign(static_cast<const char*>(sqlite3_column_blob(st.s, 7)),
                   std::size_t(sqlite3_column_bytes(st.s, 7)));
    // The counters are not stored but rebuilt: with ids 1, 2 and 7 on file the next one is 8.
    if (r.id >= next_id_[kind]) next_id_[kind] = r.id + 1;
    // Indexed before the move, which leaves r without its keys.
    index_row(*state_, Kind(kind), r, true);
    state_->rows[kind][r.id] = std::move(r);
  }
  // The loop ends on anything but a row; SQLITE_DONE alone means all of them were read, so a
  // partial load is not taken for a complete one.
  if (rc != SQLITE_DONE) throw ESL_Exception("Data manager query failed: %s", sqlite3_errmsg(db_));
}

void Sim_DataManager::seed() {
  // The default profile serves as the mark of a seeded store: once it is on file, later starts
  // change nothing.
  if (find(*state_, kUserProfile, kDefaultUserProfile)) return;
  UserProfile p;
  UserProfile_Construct(&p);
  p.Profile_ID = db_id(kDefaultUserProfile);
  // The name is a heap copy because UserProfile_Free releases the record's strings; a literal must
  // not be handed to it.
  p.info.Profile_Name = XRPC_Strdup("Default");
  Row r;
  r.id = kDefaultUserProfile;
  r.key1 = "Default";
  r.value = encode(&p);
  UserProfile_Free(&p);
  std::vector<Mutation> m{{Mutation::kInsert, kUserProfile, r}};
  write(m);
  apply_mutations(*state_, m);
  // The default's id is fixed and not drawn from the counter, so the counter is moved past it;
  // otherwise an add could be given the same id and be refused.
  if (next_id_[kUserProfile] <= kDefaultUserProfile) next_id_[kUserProfile] = kDefaultUserProfile + 1;
}

// Stores a list of mutations in one SQLite transaction, so a delete and its cascades reach the
// file together or not at all. Callers change memory only after this returns, and a throw leaves
// memory and file agreeing.
void Sim_DataManager::write(const std::vector<Mutation>& muts) {
  if (muts.empty()) return;
  // IMMEDIATE takes the write lock at the start, so a busy database shows up here and not halfway
  // through the rows.
  sim_sqlite_exec(db_, "BEGIN IMMEDIATE", kWhat);
  try {
    Sim_Stmt put, del;
    if (sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO dm_rows (kind, id, owner, ref1, ref2, key1, key2, "
                           "value) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &put.s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM dm_rows WHERE kind = ?1 AND id = ?2", -1, &del.s,
                           nullptr) != SQLITE_OK)
      throw ESL_Exception("Data manager update failed: %s", sqlite3_errmsg(db_));
    for (const Mutation& m : muts) {
      sqlite3_stmt* st = m.what == Mutation::kErase ? del.s : put.s;
      // The two statements are reused for all rows, and SQLite refuses new bindings on a statement
      // that has been stepped but not reset.
      sqlite3_reset(st);
      sqlite3_bind_int(st, 1, m.kind);
      sqlite3_bind_int(st, 2, m.row.id);
      if (m.what != Mutation::kErase) {
        sqlite3_bind_int(st, 3, m.row.owner);
        sqlite3_bind_int(st, 4, m.row.ref1);
        sqlite3_bind_int(st, 5, m.row.ref2);
        // SQLITE_STATIC makes SQLite use these bytes without copying. That holds because the
        // mutations outlive the step below.
        sqlite3_bind_text(st, 6, m.row.key1.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, m.row.key2.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_blob(st, 8, m.row.value.data(), int(m.row.value.size()), SQLITE_STATIC);
      }
      if (sqlite3_step(st) != SQLITE_DONE)
        throw ESL_Exception("Data manager update failed: %s", sqlite3_errmsg(db_));
    }
    sim_sqlite_exec(db_, "COMMIT", kWhat);
  } catch (...) {
    // The result is ignored, so the error passed on is the one that broke the update.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The caller must hold the lock for as long as it uses the reference. A session sees its own held
// changes as soon as it has made one; until then it has no copy and reads the shared state,
// including what others commit.
Sim_DataManager::State& Sim_DataManager::view(const std::string& session) {
  auto it = open_.find(session);
  if (it != open_.end() && it->second.scratch) return *it->second.scratch;
  return *state_;
}

std::int32_t Sim_DataManager::change(const std::string& session, Op& op) {
  std::vector<Mutation> muts;
  // The injected fault comes before an id is drawn or anything is held, so a failed call leaves no
  // trace in the store.
  if (std::int32_t code = 0; model_ && model_->take_dm_fail(code)) return code;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The id is taken even if the change is then refused, which leaves gaps in the numbering. It
    // is written into the operation so that the caller can be told it and a commit inserts under
    // the same id.
    if (op.action == kAdd) op.row.id = next_id_[op.kind]++;
    auto it = open_.find(session);
    if (it != open_.end()) {
      Transaction& t = it->second;
      if (t.ops.size() >= kMaxHeld) return TrOwerflow;
      // The copy is made at the first change, so a transaction that only reads costs nothing.
      if (!t.scratch) t.scratch = std::make_unique<State>(*state_);
      if (std::int32_t code = plan(*t.scratch, op, muts, true)) return code;
      apply_mutations(*t.scratch, muts);
      // The operation is held, not its mutations: the commit plans it afresh against the state of
      // that moment. Nothing is written or announced until then.
      t.ops.push_back(op);
      return OK_DB;
    }
    if (std::int32_t code = plan(*state_, op, muts, false)) return code;
    try {
      // File before memory: if the write fails, the shared state is still what the file says and
      // the caller gets an error.
      write(muts);
    } catch (const ESL_Exception&) {
      return UnknownDBError;
    }
    apply_mutations(*state_, muts);
  }
  // Called outside the locked block, because the mutex is not recursive and a notifier that reads
  // the store would otherwise block on itself.
  notify(session, muts);
  return OK_DB;
}

// Applies a list of changes as one: either all are stored, or held in the session's transaction,
// or none is.
std::int32_t Sim_DataManager::change_all(const std::string& session, std::vector<Op>& ops) {
  std::vector<Mutation> all;
  // A batch is one change for the injected fault, like a single record's.
  if (std::int32_t code = 0; !ops.empty() && model_ && model_->take_dm_fail(code)) return code;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (ops.empty()) return OK_DB;
    for (Op& op : ops)
      if (op.action == kAdd) op.row.id = next_id_[op.kind]++;
    auto it = open_.find(session);
    Transaction* t = it != open_.end() ? &it->second : nullptr;
    // The batch has to fit as a whole. Nothing has been applied yet, so a refusal leaves the
    // transaction as it was.
    if (t && t->ops.size() + ops.size() > kMaxHeld) return TrOwerflow;
    if (t && !t->scratch) t->scratch = std::make_unique<State>(*state_);
    // All changes are tried on this copy. A refusal at the third of five simply drops it, and the
    // first two never show.
    State work(t ? *t->scratch : *state_);
    for (const Op& op : ops) {
      std::vector<Mutation> m;
      // Planned against the copy, so a change may refer to a row that an earlier one in the batch
      // created.
      if (std::int32_t code = plan(work, op, m, true)) return code;
      apply_mutations(work, m);
      all.insert(all.end(), m.begin(), m.end());
    }
    if (t) {
      *t->scratch = std::move(work);
      t->ops.insert(t->ops.end(), ops.begin(), ops.end());
      return OK_DB;
    }
    // Skipped for a batch inside a transaction, since later changes may still settle the numbers;
    // the commit makes this check there.
    if (std::int32_t code = check_whole(work)) return code;
    try {
      write(all);
    } catch (const ESL_Exception&) {
      return UnknownDBError;
    }
    *state_ = std::move(work);
  }
  notify(session, all);
  return OK_DB;
}

bool Sim_DataManager::get(const std::string& session, Kind kind, std::int32_t id, Row* out) {
  std::lock_guard<std::mutex> g(lock_);
  const Row* r = find(view(session), kind, id);
  // On a miss the output row is left untouched, so callers go by the result.
  if (!r) return false;
  *out = *r;
  return true;
}

std::vector<Row> Sim_DataManager::list(const std::string& session, Kind kind, std::int32_t owner) {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Row> out;
  const State& s = view(session);
  out.reserve(s.rows[kind].size());
  // Rows are copied out, so the caller can work on them after the lock is released. A negative
  // owner asks for all of them.
  for (const auto& [id, r] : s.rows[kind])
    if (owner < 0 || r.owner == owner) out.push_back(r);
  return out;
}

void Sim_DataManager::begin(const std::string& session) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces a transaction the session may already have open, and its held changes are lost. The
  // servant's commit uses this to discard them.
  open_[session] = Transaction{};
}

bool Sim_DataManager::in_transaction(const std::string& session) {
  std::lock_guard<std::mutex> g(lock_);
  return open_.count(session) != 0;
}

std::int32_t Sim_DataManager::commit(const std::string& session, bool silent) {
  std::vector<Mutation> all;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = open_.find(session);
    if (it == open_.end()) return TransactionNotFound;
    std::vector<Op> ops = std::move(it->second.ops);
    // Closed before anything is checked, so a refused commit ends the transaction too and the
    // client has to start again.
    open_.erase(it);
    if (ops.empty()) return OK_DB;
    // Checked again against what other programs committed meanwhile, in the order sent.
    State work(*state_);
    for (const Op& op : ops) {
      std::vector<Mutation> m;
      // Planning again also recomputes the cascades: deleting a user removes an agent row that
      // another program added after this session sent its delete. It also means an update fails if
      // its row has meanwhile gone.
      if (std::int32_t code = plan(work, op, m, true)) return code;
      apply_mutations(work, m);
      all.insert(all.end(), m.begin(), m.end());
    }
    if (std::int32_t code = check_whole(work)) return code;
    try {
      write(all);
    } catch (const ESL_Exception&) {
      return UnknownDBError;
    }
    *state_ = std::move(work);
  }
  // Silent leaves out only the notice; the changes are checked and stored the same way.
  if (!silent) notify(session, all);
  return OK_DB;
}

void Sim_DataManager::notify(const std::string& sender, const std::vector<Mutation>& muts) {
  // A store made without a notifier simply keeps quiet.
  if (!notify_) return;
  try {
    tell(sender, muts);
  } catch (const ESL_Exception&) {
    // The change is stored; a record that cannot be decoded is left out of the notice.
  }
}

void Sim_DataManager::tell(const std::string& sender, const std::vector<Mutation>& muts) {
  // The lists point into the mutations, which must outlive the notice. Each kind has its own three
  // lists because the notice has separate fields for them.
  std::vector<const Row*> add[kKinds], upd[kKinds], del[kKinds], pwd;
  bool any = false;
  for (const Mutation& m : muts) {
    switch (m.kind) {
      case kUser: case kUserProfile: case kDevice: case kDeviceProfile: case kCallRecProfile:
      case kSystemService: case kCustomField: case kCodeList: case kCadTemplate:
        break;
      default:
        continue;  // not part of what administration programs are told
    }
    // A user whose device password alone changed goes to the password list and not among the
    // updated users, so receivers do not get it twice.
    if (m.device_password) pwd.push_back(&m.row);
    else (m.what == Mutation::kInsert ? add : m.what == Mutation::kReplace ? upd : del)[m.kind].push_back(&m.row);
    any = true;
  }
  // Changes that touch only rules, assignments or other unannounced kinds end here without a call.
  if (!any) return;
  Sim_Change_Notification note;
  TAdminUINotification& n = note.record;
  if (!pwd.empty()) {
    n.upd_UserDevPsw.List.val = sim_alloc_array<TPairIDStr>(pwd.size());
    for (const Row* r : pwd) {
      VelmUser u;
      std::memset(static_cast<void*>(&u), 0, sizeof u);
      decode(*r, &u);
      TPairIDStr& p = n.upd_UserDevPsw.List.val[n.upd_UserDevPsw.List.len++];
      p.ID = db_id(r->id);
      // Copied, because freeing u below releases its own string.
      p.Str = XRPC_Strdup(u.DevicePsw ? u.DevicePsw : "");
      VelmUser_Free(&u);
    }
  }
  fill<VelmUser>(n.add_Users.List, add[kUser]);
  fill<VelmUser>(n.upd_Users.List, upd[kUser]);
  fill_ids(n.del_Users.List, del[kUser]);
  fill<UserProfile>(n.add_UserProfiles.List, add[kUserProfile]);
  fill<UserProfile>(n.upd_UserProfiles.List, upd[kUserProfile]);
  fill_ids(n.del_UserProfiles.List, del[kUserProfile]);
  fill<Managed_Device>(n.add_ResidentDevices.List, add[kDevice]);
  fill<Managed_Device>(n.upd_ResidentDevices.List, upd[kDevice]);
  fill_ids(n.del_ResidentDevices.List, del[kDevice]);
  fill<SIPDevice_Profile>(n.add_SIPDevice_Profiles.List, add[kDeviceProfile]);
  fill<SIPDevice_Profile>(n.upd_SIPDevice_Profiles.List, upd[kDeviceProfile]);
  fill_ids(n.del_SIPDevice_Profiles.List, del[kDeviceProfile]);
  fill<CallRecProfile>(n.add_CallRecProfiles.List, add[kCallRecProfile]);
  fill<CallRecProfile>(n.upd_CallRecProfiles.List, upd[kCallRecProfile]);
  fill_ids(n.del_CallRecProfiles.List, del[kCallRecProfile]);
  fill<SystemService>(n.add_SystemServices.List, add[kSystemService]);
  fill<SystemService>(n.upd_SystemServices.List, upd[kSystemService]);
  fill_ids(n.del_SystemServices.List, del[kSystemService]);
  fill<CustomUserField>(n.add_CustomFields.List, add[kCustomField]);
  fill<CustomUserField>(n.upd_CustomFields.List, upd[kCustomField]);
  fill_ids(n.del_CustomFields.List, del[kCustomField]);
  // For custom code lists and CAD templates the notice carries ids even when they are added or
  // changed; a receiver must fetch the contents itself.
  fill_ids(n.add_CustomCodeLists.List, add[kCodeList]);
  fill_ids(n.upd_CustomCodeLists.List, upd[kCodeList]);
  fill_ids(n.del_CustomCodeLists.List, del[kCodeList]);
  fill_ids(n.add_CADTemplates.List, add[kCadTemplate]);
  fill_ids(n.upd_CADTemplates.List, upd[kCadTemplate]);
  fill_ids(n.del_CADTemplates.List, del[kCadTemplate]);
  // The receiver gets a pointer to a local record, which is gone once this returns.
  notify_(sender, &n);
}

Sim_DataManager* sim_current_datamanager() { return registry().find(sim_current_model()); }

void sim_datamanager_add_result(DB_Add_Result* out, std::int32_t code, std::int32_t id) {
  // Type tells the reader which of the two results is filled in, so the id is given only for a
  // successful add.
  if (code == OK_DB) {
    out->Type = dbadd_OK;
    out->ID = db_id(id);
  } else {
    out->Type = dbadd_Err;
    out->Error = static_cast<DBError>(code);
  }
}

// ---- registrations -----------------------------------------------------------------------------

namespace {

// Writes three texts and ten numbers, each followed by the separator. The unique id is left out,
// being the table's key. The order is the file format: decode_registration reads by position, from
// the uri at 0 to the id at 12.
std::string encode_registration(const Sim_DataManager::Registration& r) {
  const char sep = '\x1f';
  std::string out;
  for (const std::string& t : {r.uri, r.display, r.user_agent}) out += t + sep;
  for (long long v : {(long long)r.ip, (long long)r.port, (long long)r.protocol, (long long)r.transport,
                      (long long)r.expires, (long long)r.duration, (long long)r.location, (long long)r.home_system,
                      (long long)r.active, (long long)r.id})
    out += std::to_string(v) + sep;
  return out;
}

Sim_DataManager::Registration decode_registration(const std::string& unique_id, const std::string& text) {
  Sim_DataManager::Registration r;
  r.unique_id = unique_id;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A part is taken when its separator is met, so every field must end with one: "a", separator,
  // "b", separator gives two parts, and anything after the last separator is ignored.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\x1f') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  // A value with fewer parts yields a registration holding just its unique id. Extra parts do no
  // harm, so a new field can be appended at the end.
  if (parts.size() < 13) return r;
  r.uri = parts[0];
  r.display = parts[1];
  r.user_agent = parts[2];
  // A part that does not start with a number makes stoll throw a standard exception, not an
  // ESL_Exception.
  auto n = [&](int i) { return std::stoll(parts[std::size_t(i)]); };
  r.ip = std::uint32_t(n(3));
  r.port = std::uint16_t(n(4));
  r.protocol = std::int32_t(n(5));
  r.transport = std::int32_t(n(6));
  r.expires = std::int32_t(n(7));
  r.duration = std::uint32_t(n(8));
  r.location = std::int32_t(n(9));
  r.home_system = std::int32_t(n(10));
  r.active = n(11) != 0;
  r.id = std::int32_t(n(12));
  return r;
}

// Unmanaged devices are numbered from here, well above the managed ones, which count up from 1, so
// the two can share one id field in the display changes.
constexpr std::int32_t kUnmanagedIdBase = 1000000;

}  // namespace

// Returns 0 for a device that is not configured. It reads the shared state, so devices added in an
// uncommitted transaction do not count. The caller must hold the lock.
std::int32_t Sim_DataManager::managed_device_id(const std::string& unique_id) {
  for (const auto& [id, row] : state_->rows[kDevice])
    if (row.key1 == unique_id) return id;
  return 0;
}

// Gives every listening session its own copy, so each can drain at its own pace. When a journal is
// full its oldest entries are dropped, so a session that stops reading does not grow it without
// limit. The caller must hold the lock.
void Sim_DataManager::journal(const DisplayChange& c) {
  for (auto& [session, entries] : journals_) {
    entries.push_back(c);
    while (entries.size() > kJournalCap) entries.pop_front();
  }
}

std::vector<Sim_DataManager::Registration> Sim_DataManager::registrations() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Registration> out;
  Sim_Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT unique_id, value FROM dm_registrations ORDER BY unique_id", -1, &st.s, nullptr) !=
      SQLITE_OK)
    throw ESL_Exception("Registration query failed: %s", sqlite3_errmsg(db_));
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out.push_back(decode_registration(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)),
                                      reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1))));
  return out;
}

void Sim_DataManager::set_registration(Registration r) {
  std::lock_guard<std::mutex> g(lock_);
  bool existed = false;
  {
    Sim_Stmt q;
    sqlite3_prepare_v2(db_, "SELECT value FROM dm_registrations WHERE unique_id = ?", -1, &q.s, nullptr);
    sqlite3_bind_text(q.s, 1, r.unique_id.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.s) == SQLITE_ROW) {
      existed = true;
      // A renewal keeps the id given the first time, overriding the caller's, so that displays
      // recognise the same device.
      r.id = decode_registration(r.unique_id, reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0))).id;
    }
  }
  const std::int32_t managed = managed_device_id(r.unique_id);
  // Only a device that is neither configured nor already numbered needs an id from the unmanaged
  // range.
  if (!managed && r.id == 0) {
    std::int32_t next = kUnmanagedIdBase;
    Sim_Stmt q;
    sqlite3_prepare_v2(db_, "SELECT value, unique_id FROM dm_registrations", -1, &q.s, nullptr);
    while (sqlite3_step(q.s) == SQLITE_ROW) {
      const Registration o = decode_registration(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)),
                                                 reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)));
      // One above the highest id in use: the first unmanaged device gets 1000000 and the next
      // 1000001. Smaller ids leave the start value alone.
      if (o.id >= next) next = o.id + 1;
    }
    r.id = next;
  }
  Sim_Stmt st;
  sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO dm_registrations (unique_id, value) VALUES (?, ?)", -1, &st.s, nullptr);
  sqlite3_bind_text(st.s, 1, r.unique_id.c_str(), -1, SQLITE_TRANSIENT);
  const std::string value = encode_registration(r);
  sqlite3_bind_text(st.s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
  // Thrown before the journal is written, so sessions are not told of a registration that was not
  // stored.
  if (sqlite3_step(st.s) != SQLITE_DONE) throw ESL_Exception("Registration store failed: %s", sqlite3_errmsg(db_));
  DisplayChange c;
  // 1 reports a change and 0 a new entry. A configured device gives 1 even on its first
  // registration, because it is already listed as a device.
  c.type = (existed || managed) ? 1 : 0;
  c.managed = managed != 0;
  // A configured device is reported under its own id, and any other under the id kept in its
  // registration.
  c.device_id = managed ? managed : r.id;
  c.resident_id = managed;
  c.reg = r;
  journal(c);
}

void Sim_DataManager::expire_registration(const std::string& unique_id) {
  std::lock_guard<std::mutex> g(lock_);
  Registration r;
  {
    Sim_Stmt q;
    sqlite3_prepare_v2(db_, "SELECT value FROM dm_registrations WHERE unique_id = ?", -1, &q.s, nullptr);
    sqlite3_bind_text(q.s, 1, unique_id.c_str(), -1, SQLITE_TRANSIENT);
    // An unknown unique id is ignored and leaves no journal entry. The registration is read before
    // it is deleted because the change reported below needs its id and contents.
    if (sqlite3_step(q.s) != SQLITE_ROW) return;
    r = decode_registration(unique_id, reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)));
  }
  Sim_Stmt st;
  sqlite3_prepare_v2(db_, "DELETE FROM dm_registrations WHERE unique_id = ?", -1, &st.s, nullptr);
  sqlite3_bind_text(st.s, 1, unique_id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(st.s);
  const std::int32_t managed = managed_device_id(unique_id);
  DisplayChange c;
  c.managed = managed != 0;
  c.device_id = managed ? managed : r.id;
  c.resident_id = managed;
  if (managed) {
    c.type = 1;  // the configured device stays, without its registration
    // Reported with a blank, inactive registration, so a display clears the address and keeps the
    // line.
    c.reg = Registration{};
    c.reg.unique_id = unique_id;
    c.reg.active = false;
  } else {
    // 2 reports a removal: without a configured device behind it, the entry disappears together
    // with its registration.
    c.type = 2;
    c.reg = r;
  }
  journal(c);
}

void Sim_DataManager::start_journal(const std::string& session) {
  std::lock_guard<std::mutex> g(lock_);
  // Creates the session's journal or empties an old one. Journal entries go only to sessions
  // present in this map, so changes made before this call are not delivered.
  journals_[session].clear();
}

std::vector<Sim_DataManager::DisplayChange> Sim_DataManager::drain_journal(const std::string& session, std::size_t max) {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<DisplayChange> out;
  auto it = journals_.find(session);
  if (it == journals_.end()) return out;
  // Hands over the oldest changes first and removes them. With five waiting and a max of 2, two
  // are returned and three stay for the next call; a max of 0 takes all. A session that never
  // started a journal gets an empty list.
  while (!it->second.empty() && (max == 0 || out.size() < max)) {
    out.push_back(std::move(it->second.front()));
    it->second.pop_front();
  }
  return out;
}

// ---- servants ----------------------------------------------------------------------------------

void Sim_DataManager::record_force_update(ForceUpdate f) {
  std::lock_guard<std::mutex> g(lock_);
  force_updates_.push_back(std::move(f));
}

std::vector<Sim_DataManager::ForceUpdate> Sim_DataManager::force_updates() {
  std::lock_guard<std::mutex> g(lock_);
  return force_updates_;
}

namespace {

Sim_DataManager* dm() {
  Sim_DataManager* d = sim_current_datamanager();
  // Throws instead of returning null, so the servants can use the result without a test.
  if (!d) throw_internal_error("velmsim", "no data manager serves this call");
  return d;
}

// Builds the row of a record: the fields that checks and searches need are copied out beside the
// encoded bytes. Kind is ignored by the specialisations, as the record's type settles the meaning
// of the fields.
template <class T>
Row row_of(Kind kind, T* value);

template <>
Row row_of(Kind, VelmUser* u) {
  Row r;
  r.id = u->User_ID.dbID;
  r.key1 = text(u->Extension);
  r.key2 = text(u->Login);
  // The home system goes into owner, which is what marks the user as foreign when it is above 0.
  r.owner = u->HomeSystem;
  // All negative profile ids become -1, the store's one form of "no profile".
  r.ref1 = u->User_Profile_ID.dbID >= 0 ? u->User_Profile_ID.dbID : -1;
  r.value = encode(u);
  return r;
}

template <>
Row row_of(Kind, UserProfile* p) {
  Row r;
  r.id = p->Profile_ID.dbID;
  r.key1 = text(p->info.Profile_Name);
  // As with users, a home system above 0 exempts the profile's name from the uniqueness check.
  r.owner = p->info.HomeSystem;
  r.value = encode(p);
  return r;
}

template <>
Row row_of(Kind, SIPDevice_Profile* p) {
  Row r;
  r.id = p->Device_Profile_ID.dbID;
  r.key1 = text_n(p->Name, sizeof p->Name);
  // The device type is part of what makes the name unique, so it needs a field of its own in the
  // row.
  r.key2 = text_n(p->Device_Type, sizeof p->Device_Type);
  r.value = encode(p);
  return r;
}

template <>
Row row_of(Kind, Managed_Device* d) {
  Row r;
  r.id = d->Device_ID.dbID;
  r.key1 = text_n(d->Unique_ID, sizeof d->Unique_ID);
  r.ref1 = d->Device_Profile_ID.dbID;
  // The location is kept outside the encoded bytes so that counting a location's devices, and
  // refusing to delete one in use, need no decoding.
  r.ref2 = d->Normal_Location_ID.dbID;
  r.value = encode(d);
  return r;
}

template <>
Row row_of(Kind, CallHandlingRule* c) {
  Row r;
  r.id = c->Rule_ID.dbID;
  r.owner = c->VelmU_User_ID.dbID;
  // Any owner type other than a profile is stored as a user.
  r.ref1 = c->OwnerType == chrOwnerProfile ? Sim_DataManager::kUserProfile : Sim_DataManager::kUser;
  r.key1 = text(c->Rule_Name);
  r.value = encode(c);
  return r;
}

template <>
Row row_of(Kind, VMNotificationRule* v) {
  Row r;
  r.id = v->Rule_ID.dbID;
  r.owner = v->User_ID.dbID;
  // A service's rule gets -1, the value by which deleting a service finds its rules.
  r.ref1 = v->owner_ == vmnrot_User ? Sim_DataManager::kUser : -1;
  r.key1 = text(v->Rule_Name);
  r.value = encode(v);
  return r;
}

std::int32_t run(Sim_DataManager::Action action, Kind kind, Row row, std::int32_t* id = nullptr) {
  Op op{action, kind, std::move(row)};
  std::int32_t code = dm()->change(sim_calling_session(), op);
  // Read after the change because the store puts the new id into the operation. It is set on a
  // refusal as well, so callers go by the code first.
  if (id) *id = op.row.id;
  return code;
}

template <class T>
void add_result(Kind kind, T* value, DB_Add_Result* out) {
  std::int32_t id = -1;
  std::int32_t code = run(Sim_DataManager::kAdd, kind, row_of(kind, value), &id);
  sim_datamanager_add_result(out, code, id);
}

template <class T>
DBError update(Kind kind, T* value) {
  return static_cast<DBError>(run(Sim_DataManager::kUpdate, kind, row_of(kind, value)));
}

// A delete needs no record, just the id. The default owner of -1 means any owner; rules pass the
// real one to have it compared.
DBError remove(Kind kind, std::int32_t id, std::int32_t owner = -1) {
  Row r;
  r.id = id;
  r.owner = owner;
  return static_cast<DBError>(run(Sim_DataManager::kDelete, kind, std::move(r)));
}

template <class T>
bool get_one(Kind kind, DB_ID* id, T* out) {
  Row r;
  // On a miss the output is not written; the servants then set its id to -1, which is how a client
  // sees that nothing was found.
  if (!dm()->get(sim_calling_session(), kind, id->dbID, &r)) return false;
  decode(r, out);
  return true;
}

template <class T, class A>
void get_list(Kind kind, A& array) {
  std::vector<Row> rows = dm()->list(sim_calling_session(), kind);
  std::vector<const Row*> p;
  p.reserve(rows.size());
  // The pointers refer into rows, so the vector must stay unchanged until fill has decoded them.
  for (const Row& r : rows) p.push_back(&r);
  fill<T>(array, p);
}

// A rule's info form carries every field of the rule but its id, which follows last on the wire.
template <class Info>
std::string encode_with_id(xdrproc_t proc, Info* info) {
  // The two encodings are joined into the bytes of a full rule, so reading needs one codec. The id
  // 0 is a placeholder that decode overwrites with the row's id.
  DB_ID none = db_id(0);
  return sim_xdr_encode(proc, info) + sim_xdr_encode(&xdr_DB_ID, &none);
}

Sim_Login_Store* login() {
  Sim_Login_Store* s = sim_current_login();
  if (!s) throw_internal_error("velmsim", "no login store serves this call");
  return s;
}

// A profile's rights as the login store keeps them: one digit per right, in right order.
std::string access_of(const IPC_DBMgr::AdminProfileInfo& info) {
  // Starts with no access everywhere. Right 3 with access 2 puts '2' at position 3; rights outside
  // 0 to 79 and access values outside 0 to 2 are skipped, and a right listed twice keeps its last
  // valid value.
  std::string out(80, '0');
  for (const IPC_DBMgr::AdminRight& r : info.List) {
    const int right = int(r.RightId), access = int(r.AccessType);
    if (right >= 0 && right < 80 && access >= 0 && access <= 2) out[std::size_t(right)] = char('0' + access);
  }
  return out;
}

// Serves the administration interface by combining three stores: logins and profiles of
// administrators go to the login servant or store, transactions to the configuration store as
// well, and the rest to the data manager under the calling session.
class DataManager_Admin : public Sim_DataManager_Records {
 public:
  explicit DataManager_Admin(XRPC_Server_Context* ctx)
      : login_(static_cast<IPC_DBMgr::Admin*>(sim_login_admin_servant(ctx))) {}
  ~DataManager_Admin() override {
    // The login servant belongs to this object and is given back through release, not delete, as
    // servants destroy themselves.
    if (login_) login_->release();
  }
  void release() override { delete this; }

  // The login store's members.
  void Ping() override { login_->Ping(); }
  void GetErrorMessage(IPC_DBMgr::ErrorMessage* m) override { login_->GetErrorMessage(m); }
  void GetAdminProfile(DB_ID* id, IPC_DBMgr::AdminProfile* p) override { login_->GetAdminProfile(id, p); }
  void GetAdminProfileList(IPC_DBMgr::AdminProfileList* l) override {
    std::vector<std::int32_t> ids = login()->profile_ids();
    l->List.len = 0;
    l->List.val = nullptr;
    if (ids.empty()) return;
    l->List.val = sim_alloc_array<IPC_DBMgr::AdminProfile>(ids.size());
    for (std::int32_t id : ids) {
      IPC_DBMgr::AdminProfile& p = l->List.val[l->List.len++];
      // Constructed first because the array storage is raw and GetAdminProfile fills an existing
      // record.
      IPC_DBMgr::AdminProfile_Construct(&p);
      DB_ID d = db_id(id);
      login_->GetAdminProfile(&d, &p);
    }
  }
  void AddAdminProfile(IPC_DBMgr::AdminProfileInfo* info, DB_Add_Result* r) override {
    std::int32_t id = -1;
    const std::int32_t code = login()->add_profile(text(info->ProfileName), access_of(*info), &id);
    sim_datamanager_add_result(r, code, id);
  }
  DBError UpdateAdminProfile(IPC_DBMgr::AdminProfile* p) override {
    return static_cast<DBError>(
        login()->update_profile(p->ProfileID.dbID, text(p->info.ProfileName), access_of(p->info)));
  }
  DBError DeleteAdminProfile(DB_ID* id) override {
    return static_cast<DBError>(login()->delete_profile(id->dbID));
  }
  void GetLoginData(IPC_DBMgr::TLoginTypeCheat* t, IPC_DBMgr::TLoginData* d) override {
    login_->GetLoginData(t, d);
  }
  DBError ChangeLoginData(IPC_DBMgr::TLoginChange* c) override { return login_->ChangeLoginData(c); }
  DBError RegisterAdminUI(IPC_DBMgr::TRegisterAdminUI* r) override { return login_->RegisterAdminUI(r); }
  void ChangeNetAdminPassword(PwdChange* c, PwdChangeResp* r) override { login_->ChangeNetAdminPassword(c, r); }

  // The system's own clock.
  xrpc_uint32_t GetTimeStamp() override { return xrpc_uint32_t(sim_system_clock_now()); }

  // The system's simple external address configuration, kept in the system store
  // ("simple_ip"); until one is set, the system's own address on a /8.
  void GetSimpleIPConfig(IpDefaults* r) override {
    Sim_System_Store& s = sim_system_store();
    if (s.record("simple_ip", xdr_IpDefaults, r)) return;
    r->ip = s.model()->address();
    r->nml = 8;
  }
  bool SetSimpleIPConfig(IpDefaults* c) override {
    // An address of 0 is refused, and so is a prefix above 32 bits, the length of an IPv4 address;
    // the stored configuration then stays as it was.
    if (c->ip == 0 || c->nml > 32) return false;
    sim_system_store().set_record("simple_ip", xdr_IpDefaults, c);
    return true;
  }

  xrpc_uint32_t GetLocalTimeStamp() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Adds the host's offset from UTC, daylight saving included: with an offset of 3600 seconds
    // the result is one hour ahead of the plain time.
    return xrpc_uint32_t(now + local.tm_gmtoff);
  }

  // Users.
  void GetUser(DB_ID* id, VelmUser* u) override {
    if (!get_one(Sim_DataManager::kUser, id, u)) u->User_ID = db_id(-1);
  }
  void AddUser(VelmUser* u, DB_Add_Result* r) override { add_result(Sim_DataManager::kUser, u, r); }
  void DeleteUser(DB_ID* id, IPC_DBMgr::ChangeNotification* n) override {
    n->Error = remove(Sim_DataManager::kUser, id->dbID);
  }
  DBError UpdateUser(VelmUser* u) override { return update(Sim_DataManager::kUser, u); }
  void GetUserList(VelmUserList* l) override { get_list<VelmUser>(Sim_DataManager::kUser, l->List); }

  // User profiles.
  void GetUserProfile(DB_ID* id, UserProfile* p) override {
    if (!get_one(Sim_DataManager::kUserProfile, id, p)) p->Profile_ID = db_id(-1);
  }
  void AddUserProfile(UserProfileInfo* info, DB_Add_Result* r) override {
    UserProfile p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.Profile_ID = db_id(-1);
    // A shallow copy: the strings still belong to the request, so p must not be freed here.
    p.info = *info;  // borrowed for the encoding only
    add_result(Sim_DataManager::kUserProfile, &p, r);
  }
  DBError DeleteUserProfile(DB_ID* id) override { return remove(Sim_DataManager::kUserProfile, id->dbID); }
  DBError UpdateUserProfile(UserProfile* p) override { return update(Sim_DataManager::kUserProfile, p); }
  void GetUserProfileList(UserProfileList* l) override {
    get_list<UserProfile>(Sim_DataManager::kUserProfile, l->List);
  }

  // Transactions: the configuration store's and the data manager's open together and close
  // together; a refused data-manager commit discards the held configuration changes too.
  void StartTransaction(TransactionDescription* t) override {
    sim_config_start_transaction(t);
    // Both stores are opened in the same call because commit closes them together and lets the
    // configuration store's answer stand for both.
    dm()->begin(sim_calling_session());
  }
  void CommitTransaction(IPC_DBMgr::ChangeNotification* n) override { commit(n, false); }
  void SilentCommitTransaction(IPC_DBMgr::ChangeNotification* n) override { commit(n, true); }

  // Assignments of devices to users.
  void GetUserDeviceAssocList(IPC_DBMgr::UserDeviceAssocList* l) override {
    std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kAssignment);
    l->List.len = 0;
    l->List.val = nullptr;
    if (rows.empty()) return;
    l->List.val = sim_alloc_array<IPC_DBMgr::UserDeviceAssoc>(rows.size());
    for (const Row& r : rows) {
      IPC_DBMgr::UserDeviceAssoc& a = l->List.val[l->List.len++];
      a.UserId = db_id(r.ref1);
      a.DeviceID = db_id(r.ref2);
    }
  }
  DBError PerformUserDeviceAssocAction(IPC_DBMgr::UserDeviceAssocAction* a) override {
    // The row carries just the pair. An assignment's row id is of no use to clients, so the one
    // drawn on an add is not returned.
    Row r;
    r.ref1 = a->Association.UserId.dbID;
    r.ref2 = a->Association.DeviceID.dbID;
    if (a->ActionKind == IPC_DBMgr::udakAssign)
      return static_cast<DBError>(run(Sim_DataManager::kAdd, Sim_DataManager::kAssignment, r));
    if (a->ActionKind == IPC_DBMgr::udakUnAssign)
      return static_cast<DBError>(run(Sim_DataManager::kDelete, Sim_DataManager::kAssignment, r));
    return InvalidRequest;
  }

  xrpc_int32_t CountDevicesAtLocation(DB_ID* location) override {
    xrpc_int32_t n = 0;
    for (const Row& r : dm()->list(sim_calling_session(), Sim_DataManager::kDevice))
      if (r.ref2 == location->dbID) ++n;
    return n;
  }
  DBError ForceUpdateDevices(IPC_DBMgr::ForceUpdateDeviceArg* a) override {
    Row r;
    Sim_DataManager::ForceUpdate asked;
    asked.seconds = a->time;
    for (xrpc_uint32_t i = 0; i < a->List.len; ++i) {
      // Every device is looked up before anything is recorded: one unknown id refuses the whole
      // request.
      if (!dm()->get(sim_calling_session(), Sim_DataManager::kDevice, a->List.val[i].dbID, &r))
        return DeviceNotFound;
      asked.ids.push_back(a->List.val[i].dbID);
    }
    dm()->record_force_update(std::move(asked));
    return OK_DB;
  }

  // Devices and device profiles.
  void GetManagedDeviceList(Managed_DeviceList* l) override {
    get_list<Managed_Device>(Sim_DataManager::kDevice, l->List);
  }
  void GetManagedDevice(DB_ID* id, Managed_Device* d) override {
    if (!get_one(Sim_DataManager::kDevice, id, d)) d->Device_ID = db_id(-1);
  }
  void AddManagedDevice(Managed_Device* d, DB_Add_Result* r) override {
    add_result(Sim_DataManager::kDevice, d, r);
  }
  DBError UpdateManagedDevice(Managed_Device* d) override { return update(Sim_DataManager::kDevice, d); }
  DBError DeleteManagedDevice(DB_ID* id) override { return remove(Sim_DataManager::kDevice, id->dbID); }
  void GetSIPDeviceProfileList(SIPDevice_ProfileList* l) override {
    get_list<SIPDevice_Profile>(Sim_DataManager::kDeviceProfile, l->List);
  }
  void GetSIPDeviceProfile(DB_ID* id, SIPDevice_Profile* p) override {
    if (!get_one(Sim_DataManager::kDeviceProfile, id, p)) p->Device_Profile_ID = db_id(-1);
  }
  void AddSIPDeviceProfile(SIPDevice_Profile* p, DB_Add_Result* r) override {
    add_result(Sim_DataManager::kDeviceProfile, p, r);
  }
  DBError UpdateSIPDeviceProfile(SIPDevice_Profile* p) override {
    return update(Sim_DataManager::kDeviceProfile, p);
  }
  DBError DeleteSIPDeviceProfile(DB_ID* id) override {
    return remove(Sim_DataManager::kDeviceProfile, id->dbID);
  }

 private:
  void commit(IPC_DBMgr::ChangeNotification* n, bool silent) {
    const std::string session = sim_calling_session();
    if (std::int32_t injected = 0; dm_model() && dm_model()->take_dm_fail(injected)) {
      // A refused commit keeps nothing: both stores close an empty transaction in its place.
      dm()->begin(session);
      dm()->commit(session, true);
      TransactionDescription t;
      sim_config_start_transaction(&t);
      sim_config_commit_transaction();
      n->Error = static_cast<DBError>(injected);
      return;
    }
    std::int32_t code = dm()->commit(session, silent);
    // A missing transaction is not a refusal here: it falls through so that the configuration
    // store can report on its own.
    if (code != OK_DB && code != TransactionNotFound) {
      // Nothing of a refused transaction is kept: an empty configuration transaction takes the
      // place of the held one and closes.
      TransactionDescription t;
      sim_config_start_transaction(&t);
      sim_config_commit_transaction();
      n->Error = static_cast<DBError>(code);
      return;
    }
    // Both stores opened the transaction together: the configuration store's answer decides.
    n->Error = static_cast<DBError>(sim_config_commit_transaction(silent));
  }

  IPC_DBMgr::Admin* login_;
};

// Serves the call-handling and voicemail notification rules. It keeps no state, so all answers
// come from the calling session's view of the data manager.
class DataManager_RegularUser : public IPC_DBMgrVelmIE::RegularUser_servant {
 public:
  void release() override { delete this; }

  void GetProfileCallHandlingRuleList(DB_ID* profile, CallHandlingRuleList* l) override {
    rules(Sim_DataManager::kUserProfile, profile->dbID, l);
  }
  void GetUserCallHandlingRuleList(DB_ID* user, CallHandlingRuleList* l) override {
    rules(Sim_DataManager::kUser, user->dbID, l);
  }
  void GetCallHandlingRule(UserAndCallHandlingRule* key, CallHandlingRule* out) override {
    Row r;
    // The rule must belong to the owner named in the request; one with another owner is answered
    // as not found, the same as a missing id.
    if (dm()->get(sim_calling_session(), Sim_DataManager::kCallRule, key->Rule_ID.dbID, &r) &&
        r.owner == key->VelmU_User_ID.dbID)
      decode(r, out);
    else
      out->Rule_ID = db_id(-1);
  }
  void GetCallHandlingRuleById(DB_ID* id, CallHandlingRule* out) override {
    if (!get_one(Sim_DataManager::kCallRule, id, out)) out->Rule_ID = db_id(-1);
  }
  void AddCallHandlingRule(CallHandlingRuleInfo* info, DB_Add_Result* out) override {
    // Built by hand because the request has no id and so is not a full rule. The fields must match
    // what row_of sets for a stored rule, or an update would seem to name another owner.
    Row r;
    r.owner = info->VelmU_User_ID.dbID;
    r.ref1 = info->OwnerType == chrOwnerProfile ? Sim_DataManager::kUserProfile : Sim_DataManager::kUser;
    r.key1 = text(info->Rule_Name);
    r.value = encode_with_id(&xdr_CallHandlingRuleInfo, info);
    std::int32_t id = -1;
    std::int32_t code = run(Sim_DataManager::kAdd, Sim_DataManager::kCallRule, std::move(r), &id);
    sim_datamanager_add_result(out, code, id);
  }
  DBError SetCallHandlingRule(CallHandlingRule* rule) override {
    return update(Sim_DataManager::kCallRule, rule);
  }
  DBError UpdateCallHandlingRule(CallHandlingRule* rule) override {
    return update(Sim_DataManager::kCallRule, rule);
  }
  DBError DeleteCallHandlingRule(UserAndCallHandlingRule* key) override {
    // The owner goes along, so a rule id paired with the wrong owner deletes nothing and returns
    // the not-found code.
    return remove(Sim_DataManager::kCallRule, key->Rule_ID.dbID, key->VelmU_User_ID.dbID);
  }

  void GetVMNotificationRuleList(DB_ID* user, VMNotificationRuleList* l) override {
    vm_rules(vmnrot_User, user->dbID, l);
  }
  void GetServiceVMNotificationRuleList(DB_ID* service, VMNotificationRuleList* l) override {
    vm_rules(vmnrot_SystemService, service->dbID, l);
  }
  void RunVMNotificationRuleChange(TVMNotificationRuleChangeArg* a,
                                   TVMNotificationRuleChangeResult* out) override {
    // Set first, because it tells the reader which of the three results below is present.
    out->Type = a->Type;
    if (a->Type == utAdd) {
      VMNotificationRuleInfo* info = &a->NewVMNotificationRule;
      Row r;
      r.owner = info->User_ID.dbID;
      r.ref1 = info->owner_ == vmnrot_User ? Sim_DataManager::kUser : -1;
      r.key1 = text(info->Rule_Name);
      r.value = encode_with_id(&xdr_VMNotificationRuleInfo, info);
      std::int32_t id = -1;
      std::int32_t code = run(Sim_DataManager::kAdd, Sim_DataManager::kVmRule, std::move(r), &id);
      sim_datamanager_add_result(&out->AddResult, code, id);
    } else if (a->Type == utUpdate) {
      out->UpdateResult = update(Sim_DataManager::kVmRule, &a->UpdatedVMNotificationRule);
    } else if (a->Type == utDelete) {
      out->DeleteResult = remove(Sim_DataManager::kVmRule, a->DeletedVMNotificationRule.Rule_ID.dbID,
                                 a->DeletedVMNotificationRule.User_ID.dbID);
    } else {
      throw_logical_error("velmsim", "unknown rule change");
    }
  }

 private:
  static void rules(std::int32_t owner_kind, std::int32_t owner, CallHandlingRuleList* l) {
    std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kCallRule, owner);
    std::vector<const Row*> p;
    for (const Row& r : rows)
      if (r.ref1 == owner_kind) p.push_back(&r);
    fill<CallHandlingRule>(l->List, p);
  }
  static void vm_rules(VMNotificationRuleOwnerType type, std::int32_t owner, VMNotificationRuleList* l) {
    // Translates the owner type into the marker kept in ref1, the same way as when a rule is
    // added.
    const std::int32_t kind = type == vmnrot_User ? Sim_DataManager::kUser : -1;
    std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kVmRule, owner);
    std::vector<const Row*> p;
    for (const Row& r : rows)
      if (r.ref1 == kind) p.push_back(&r);
    fill<VMNotificationRule>(l->List, p);
  }
};

}  // namespace

XRPC_Interface* sim_datamanager_admin_servant(XRPC_Server_Context* context) {
  // The object is on the heap and deletes itself in release, so the receiver must end with that
  // call.
  return new DataManager_Admin(context);
}

XRPC_Interface* sim_datamanager_regular_user_servant(XRPC_Server_Context*) {
  return new DataManager_RegularUser;
}
