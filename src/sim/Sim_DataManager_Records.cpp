/*
 * Serves the record calls of the simulated system's data manager: typed XDR records come in and go
 * out, while the store behind them holds rows made of an id, a few keys and the encoded value.
 * Traits tells the templates how a type is encoded, freed, keyed and identified; row_of and decode
 * convert between record and row, and the add, update, remove and list helpers build on them. Row
 * changes run under the calling session, through change for one op or change_all for several taken
 * together. Records handed out are allocated for the caller, while those decoded for use inside a
 * call are freed before it ends.
 */
#include "sim/Sim_DataManager_Records.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_System_Store.h"

#include <cstring>
#include <ctime>
#include <random>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_TextDialPlan.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

using Kind = Sim_DataManager::Kind;
using Row = Sim_DataManager::Row;
using Op = Sim_DataManager::Op;

namespace {

// Looks the data manager up afresh on each use and throws when there is none, so callers can use
// the result without a null check.
Sim_DataManager* dm() {
  Sim_DataManager* d = sim_current_datamanager();
  if (!d) throw_internal_error("velmsim", "no data manager serves this call");
  return d;
}

// Wraps a row id as a DB_ID with box 0. The code below uses -1 for "no such record" and for a
// record that has no id yet.
DB_ID db_id(std::int32_t id) {
  DB_ID d;
  d.boxID = 0;
  d.dbID = id;
  return d;
}

// Maps a null C string to an empty one, so keys and comparisons can be built from optional text
// fields.
std::string text(const char* s) { return s ? s : ""; }
// Reads a fixed-size character field that may fill its array without a terminating zero; strnlen
// stops at n in that case.
std::string text_n(const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); }

// ---- how each record is stored -----------------------------------------------------------------

template <class T> struct Traits;

// Stamps out one Traits specialization per record type: T names the record and its xdr_ and _Free
// functions, K the row kind, ID the field that holds the record's id. keys is only declared here,
// so a new type also needs its own definition below.
#define VELM_DM_TRAITS(T, K, ID)                                         \
  template <> struct Traits<T> {                                          \
    static constexpr Kind kind = Sim_DataManager::K;                      \
    static xdrproc_t proc() { return reinterpret_cast<xdrproc_t>(&xdr_##T); } \
    static DB_ID& id(T& v) { return v.ID; }                               \
    static void free(T* v) { T##_Free(v); }                               \
    static void keys(T& v, Row& r);                                       \
  };

// The third argument differs because the record types name their id field differently; decode
// writes the row's id into that field.
VELM_DM_TRAITS(SpeedDial, kSpeedDial, ID)
VELM_DM_TRAITS(PagingGroup, kPagingGroup, GroupId)
VELM_DM_TRAITS(PagingProfile, kPagingProfile, Profile_ID)
VELM_DM_TRAITS(CallRecProfile, kCallRecProfile, Profile_ID)
VELM_DM_TRAITS(TCustomCodeList, kCodeList, id)
VELM_DM_TRAITS(TCustomCADTemplate, kCadTemplate, id)
VELM_DM_TRAITS(OutbManager, kOutbManager, ID)
VELM_DM_TRAITS(Script, kScript, ScriptID)
VELM_DM_TRAITS(ScriptDescription, kScriptDescription, Script_Desc_ID)
VELM_DM_TRAITS(CustomUserField, kCustomField, _id)
VELM_DM_TRAITS(Holiday, kHoliday, Holiday_ID)
VELM_DM_TRAITS(SystemService, kSystemService, ServiceID)
VELM_DM_TRAITS(Location, kLocation, LocationID)
VELM_DM_TRAITS(VmSettings, kVmSettings, boxSettingsId)
#undef VELM_DM_TRAITS

void Traits<SpeedDial>::keys(SpeedDial& v, Row& r) { r.key1 = std::to_string(v.No); }
// The number and the name go into separate keys, so a lookup or comparison can use either without
// decoding the value.
void Traits<PagingGroup>::keys(PagingGroup& v, Row& r) {
  r.key1 = std::to_string(v.GroupNum);
  r.key2 = text(v.GroupName);
}
void Traits<PagingProfile>::keys(PagingProfile& v, Row& r) { r.key1 = text(v.Profile_Name); }
void Traits<CallRecProfile>::keys(CallRecProfile& v, Row& r) {
  r.key1 = text(v.Profile_Name);
  r.owner = v.HomeSystem;
}
void Traits<TCustomCodeList>::keys(TCustomCodeList& v, Row& r) { r.key1 = text(v.name); }
void Traits<TCustomCADTemplate>::keys(TCustomCADTemplate& v, Row& r) { r.key1 = text(v.name); }
// A manager is keyed by the pair of user and campaign: user 12 with campaign 3 gives "12:3". The
// colon keeps 1 and 23 ("1:23") apart from 12 and 3 ("12:3").
void Traits<OutbManager>::keys(OutbManager& v, Row& r) {
  r.ref1 = v.UserID.dbID;
  r.key1 = std::to_string(v.UserID.dbID) + ":" + std::to_string(v.CampaignID.dbID);
}
// ref1 points to the service and ref2 to the description. A negative description id, whatever its
// value, is stored as -1, so "no description" has a single form. The key pairs service and script
// number, so number 2 under service 7 gives "7:2".
void Traits<Script>::keys(Script& v, Row& r) {
  r.ref1 = v.info.ServiceId.dbID;
  r.ref2 = v.info.Script_Desc_ID.dbID >= 0 ? v.info.Script_Desc_ID.dbID : -1;
  r.key1 = std::to_string(v.info.ServiceId.dbID) + ":" + std::to_string(v.info.ScriptNo);
}
void Traits<ScriptDescription>::keys(ScriptDescription& v, Row& r) { r.key1 = text(v.info.Path); }
void Traits<CustomUserField>::keys(CustomUserField& v, Row& r) { r.key1 = text(v._name); }
// A holiday sets no keys or references, so its row is told apart by its id alone.
void Traits<Holiday>::keys(Holiday&, Row&) {}
void Traits<SystemService>::keys(SystemService& v, Row& r) {
  r.key1 = text(v.Name);
  r.key2 = text(v.Extension);
  r.owner = v.HomeSystem;
  r.ref1 = std::int32_t(v.ServiceType);
}
void Traits<Location>::keys(Location& v, Row& r) { r.key1 = text(v.LocationName); }
// Only a user profile's settings get a key, for example "profile:4". Other entries keep an empty
// key and have to be found by the Name inside the decoded value, as SetSystemServiceList does.
void Traits<VmSettings>::keys(VmSettings& v, Row& r) {
  if (v.isUserProfile) {
    r.ref1 = v.userProfileID.dbID;
    r.key1 = "profile:" + std::to_string(v.userProfileID.dbID);
  }
}

// Builds the row from the record as it stands, so keys and references are worked out anew on each
// add or update and follow the fields they mirror. The id comes from the record too; a caller that
// knows better must overwrite r.id afterwards.
template <class T>
Row row_of(T& v) {
  Row r;
  r.id = Traits<T>::id(v).dbID;
  Traits<T>::keys(v, r);
  r.value = sim_xdr_encode(Traits<T>::proc(), &v);
  return r;
}

// Decodes a stored row into zeroed storage the caller owns, with the row's id.
template <class T>
void decode(const Row& r, T* out) {
  sim_xdr_decode(Traits<T>::proc(), r.value, out);
  // The row's id wins over the one inside the encoding. An added record is encoded before the
  // store has given it an id, so the encoded one can still be -1.
  Traits<T>::id(*out) = db_id(r.id);
}

// A whole record decoded from an encoding of its fields; freed at scope end.
template <class T>
struct Scratch {
  explicit Scratch(const std::string& encoded) {
    // XDR decoding allocates a text or array where it finds a null pointer, so the storage must be
    // zero first; leftover bytes would be taken for buffers to write into.
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    sim_xdr_decode(Traits<T>::proc(), encoded, &v);
  }
  ~Scratch() { Traits<T>::free(&v); }
  // A copy would share the decoded pointers and both destructors would free them.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T v;
};

// Encodes a bare DB_ID, to be joined with the encoding of an info struct when a whole record is
// put together.
std::string encoded_id(std::int32_t id) {
  DB_ID d = db_id(id);
  return sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_DB_ID), &d);
}

// Sends one op to the store under the calling session. The id is read back from the op after the
// call, which is how add learns the id of a new row.
std::int32_t run(Sim_DataManager::Action action, Kind kind, Row row, std::int32_t* id = nullptr) {
  Op op{action, kind, std::move(row)};
  std::int32_t code = dm()->change(sim_calling_session(), op);
  if (id) *id = op.row.id;
  return code;
}

// Stores the record as a new row and reports code and id together. The id starts as -1 and is
// replaced by whatever the op holds after the change.
template <class T>
void add(T& v, DB_Add_Result* out) {
  std::int32_t id = -1;
  std::int32_t code = run(Sim_DataManager::kAdd, Traits<T>::kind, row_of(v), &id);
  sim_datamanager_add_result(out, code, id);
}

// Adds the record whose encoding is `info`'s followed by the id (and what `tail` adds).
template <class T, class Info>
void add_info(Info* info, xdrproc_t info_proc, DB_Add_Result* out, const std::string& tail = {}) {
  // XDR writes a struct as its fields one after another with no framing, so joined encodings
  // decode as one larger struct. This holds only while T's fields are those of Info, then the id,
  // then the tail, in that order; a type with its id first must be joined the other way, as
  // AddScript does.
  Scratch<T> full(sim_xdr_encode(info_proc, info) + encoded_id(-1) + tail);
  add(full.v, out);
}

// The row to change is named by the record's own id field, and its value and keys are replaced as
// a whole. A caller therefore has to pass the full record, not just the changed fields.
template <class T>
DBError update(T& v) {
  return static_cast<DBError>(run(Sim_DataManager::kUpdate, Traits<T>::kind, row_of(v)));
}

// A delete needs no more than kind and id, so the row carries no keys and no value.
DBError remove(Kind kind, std::int32_t id) {
  Row r;
  r.id = id;
  return static_cast<DBError>(run(Sim_DataManager::kDelete, kind, std::move(r)));
}

// Returns false and leaves out untouched when the row is not found; the Get methods then put -1 in
// the id field to tell the client so.
template <class T>
bool get_one(std::int32_t id, T* out) {
  Row r;
  if (!dm()->get(sim_calling_session(), Traits<T>::kind, id, &r)) return false;
  decode(r, out);
  return true;
}

// Fills an owned array ({len, val}) with the decoded rows.
template <class T, class A>
void fill(A& array, const std::vector<Row>& rows) {
  // An empty result is a zero length with a null pointer, with nothing allocated.
  array.len = 0;
  array.val = nullptr;
  if (rows.empty()) return;
  array.val = sim_alloc_array<T>(rows.size());
  // The elements need zeroed memory before decode, for the same reason as in Scratch. len grows as
  // rows are decoded, so it counts the elements filled so far.
  std::memset(static_cast<void*>(array.val), 0, sizeof(T) * rows.size());
  for (const Row& r : rows) decode(r, &array.val[array.len++]);
}

// Lists the rows of T's kind that the store returns for the calling session, in the store's order.
template <class T, class A>
void get_list(A& array) {
  fill<T>(array, dm()->list(sim_calling_session(), Traits<T>::kind));
}

// Returns the ids without decoding the values. The elements are plain DB_IDs assigned whole, so
// the memory is not zeroed first.
template <class A>
void get_ids(Kind kind, A& array) {
  std::vector<Row> rows = dm()->list(sim_calling_session(), kind);
  array.len = 0;
  array.val = nullptr;
  if (rows.empty()) return;
  array.val = sim_alloc_array<DB_ID>(rows.size());
  for (const Row& r : rows) array.val[array.len++] = db_id(r.id);
}

// The changes that make every row of the kind the list's records: rows missing from the list
// are deleted, records naming a stored row update it, the others are added.
template <class T, class A>
std::vector<Op> set_list_ops(A& array) {
  const Kind kind = Traits<T>::kind;
  std::set<std::int32_t> stored, kept;
  for (const Row& r : dm()->list(sim_calling_session(), kind)) stored.insert(r.id);
  std::vector<Op> ops, changes;
  for (std::uint32_t i = 0; i < array.len; ++i) {
    T& v = array.val[i];
    const std::int32_t id = Traits<T>::id(v).dbID;
    // An id counts as an update the first time it appears and if it is stored; a repeated or
    // unknown id becomes an add. With 1, 2 and 3 stored and a list of 2, 2, 7, the first 2
    // updates, the second 2 and the 7 are added, and 1 and 3 are deleted.
    if (stored.count(id) && kept.insert(id).second)
      changes.push_back({Sim_DataManager::kUpdate, kind, row_of(v)});
    else
      changes.push_back({Sim_DataManager::kAdd, kind, row_of(v)});
  }
  for (std::int32_t id : stored) {
    // Ids in kept were matched by a record in the list, so their rows stay.
    if (kept.count(id)) continue;
    Row r;
    r.id = id;
    ops.push_back({Sim_DataManager::kDelete, kind, std::move(r)});
  }
  // The deletes stand ahead of the updates and adds, so that in this order a key held by a dropped
  // row is free before a new record claims it.
  ops.insert(ops.end(), changes.begin(), changes.end());
  return ops;
}

// Replaces every row of the kind by the list's records in one change.
template <class T, class A>
DBError set_list(A& array) {
  std::vector<Op> ops = set_list_ops<T>(array);
  return static_cast<DBError>(dm()->change_all(sim_calling_session(), ops));
}

// A rough range check that lets through days such as 31 April. It must come before the kDays
// lookup in real_date, since it is what keeps month - 1 within 0 to 11.
bool valid_date(int day, int month, int year) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0;
}

// A day that exists; year 0 (any year) allows February 29.
bool real_date(int day, int month, int year) {
  // February counts 29 here; the leap test below turns it down for years that lack the day.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!valid_date(day, month, year) || year > 9999 || day > kDays[month - 1]) return false;
  // The Gregorian rule: 2024 and 2000 are leap years, while 1900 is not, being divisible by 100
  // but not by 400.
  const bool leap = year == 0 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return !(month == 2 && day == 29 && !leap);
}

// ---- settings and text dial plans --------------------------------------------------------------

bool setting(const char* name, Row* out) {
  for (Row& r : dm()->list(sim_calling_session(), Sim_DataManager::kSetting))
    if (r.key1 == name) {
      *out = std::move(r);
      return true;
    }
  return false;
}

// Inserts or replaces a setting. When it exists, r still holds the stored row with its id, so the
// update hits that row; otherwise r is a fresh row and is added. Returns the store's code.
std::int32_t put_setting(const char* name, std::string value) {
  Row r;
  const bool have = setting(name, &r);
  r.key1 = name;
  r.value = std::move(value);
  return run(have ? Sim_DataManager::kUpdate : Sim_DataManager::kAdd, Sim_DataManager::kSetting, r);
}

// Finds a plan by its exact name, which Plan::row keeps in key1. A null name is looked up as an
// empty one, and out is written only on a match.
bool plan_row(const char* name, Row* out) {
  const std::string key = text(name);
  for (Row& r : dm()->list(sim_calling_session(), Sim_DataManager::kTxtDialPlan))
    if (r.key1 == key) {
      *out = std::move(r);
      return true;
    }
  return false;
}

// Owns one decoded dial plan for the length of a scope. The default constructor gives a plan ready
// to be filled in; the one taking a row gives the stored plan. Changes to v reach the store only
// when row() is encoded and sent.
struct Plan {
  Plan() { IPC_DBMgr::TxtDialPlan_Construct(&v); }
  explicit Plan(const Row& r) : Plan() {
    // The delegated constructor has already built a default plan. Its texts are freed and the
    // struct zeroed so that decoding allocates afresh. Since that constructor has completed, the
    // destructor also runs if decoding throws, and the zeroed struct is what it would then free.
    IPC_DBMgr::TxtDialPlan_Free(&v);
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&IPC_DBMgr::xdr_TxtDialPlan), r.value, &v);
  }
  ~Plan() { IPC_DBMgr::TxtDialPlan_Free(&v); }
  // Not copyable because v owns its texts; SetTxtDialPlan swaps the contents instead.
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  Row row(std::int32_t id) {
    Row r;
    r.id = id;
    // The key is taken from the header at this moment, so plan_row finds the plan under the name
    // it is stored with.
    r.key1 = text(v.Header.Name);
    r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&IPC_DBMgr::xdr_TxtDialPlan), &v);
    return r;
  }
  IPC_DBMgr::TxtDialPlan v;
};

// Replaces an owned text field of a (packed) record.
#define replace_text(field, value)                   \
  do {                                               \
    XRPC_Free(field);                                \
    (field) = XRPC_Strdup(std::string(value).c_str()); \
  } while (0)

// Sets code and error text together; with no text given, Errors becomes an allocated empty string.
// The errors argument must not point into out->Errors, because replace_text frees the old text
// before it reads the new one.
void result(IPC_DBMgr::TxtDialPlanResult* out, IPC_DBMgr::ETxtDPResult code, const std::string& errors = {}) {
  out->Code = code;
  replace_text(out->Errors, errors);
}

// Translates the store's code for dial plan clients. Codes other than the three listed reach the
// client as an internal error.
IPC_DBMgr::ETxtDPResult plan_code(std::int32_t db) {
  switch (db) {
    case OK_DB: return IPC_DBMgr::TDP_OK;
    case UniqueIDInUse: return IPC_DBMgr::TDP_DUPLICATE;
    case NotFound: return IPC_DBMgr::TDP_NOT_FOUND;
    default: return IPC_DBMgr::TDP_INTERNAL_ERROR;
  }
}

// ---- users -------------------------------------------------------------------------------------

std::string new_device_password() {
  // The set leaves out I, O, l, 0 and 1, which are easily misread. 57 characters remain.
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::random_device rd;
  std::string out;
  // sizeof counts the terminating zero, hence the - 1: the index runs from 0 to 56 and never picks
  // the terminator.
  for (int i = 0; i < 16; ++i) out.push_back(kChars[rd() % (sizeof kChars - 1)]);
  return out;
}

// The user row with one field replaced through `edit` (which sees the decoded record).
template <class F>
Op edited_user(const Row& stored, F&& edit) {
  VelmUser u;
  std::memset(static_cast<void*>(&u), 0, sizeof u);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), stored.value, &u);
  edit(u);
  // The new row copies id, keys and references from the stored one and replaces only the value. An
  // edit must therefore not change a field that the row's keys mirror, or the two would disagree.
  Row r = stored;
  r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), &u);
  VelmUser_Free(&u);
  return {Sim_DataManager::kUpdate, Sim_DataManager::kUser, std::move(r)};
}

// Gives each user in the list a password of its own and sends the updates as one change. Users are
// passed as stored rows, so the caller has already looked them up.
DBError regen(const std::vector<Row>& users) {
  std::vector<Op> ops;
  for (const Row& r : users)
    ops.push_back(edited_user(r, [](VelmUser& u) { replace_text(u.DevicePsw, new_device_password()); }));
  return static_cast<DBError>(dm()->change_all(sim_calling_session(), ops));
}

// ---- devices for displays ----------------------------------------------------------------------

// The devices from the first id at or above the start, at most `max` of them (0: all); whether
// they reach the end of the list.
std::vector<Row> device_page(const GetListParameters* p, bool* end) {
  std::vector<Row> all = dm()->list(sim_calling_session(), Sim_DataManager::kDevice);
  std::vector<Row> out;
  *end = true;
  for (Row& r : all) {
    // Rows below the start id are skipped, so a client asks for the next page with the last id it
    // got plus one.
    if (r.id < p->StartFromID.dbID) continue;
    // The end is denied only when one more row is actually seen past the limit. With ids 1, 4, 6,
    // 9, a start of 4 and a limit of 2, the page is 4 and 6 and the 9 clears the flag; without the
    // 9 the flag stays true.
    if (p->MaxNumOfItems && out.size() >= p->MaxNumOfItems) {
      *end = false;
      break;
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The registration's part of a displayed device.
void registration_of(const Sim_DataManager::Registration& g, DisplayDevice* d) {
  // replace_text frees the old value, so d must have been through DisplayDevice_Construct before
  // this is called; both display_of overloads do that first.
  replace_text(d->URI, g.uri);
  replace_text(d->Display, g.display);
  replace_text(d->User_Agent, g.user_agent);
  d->IP = std::int32_t(g.ip);
  d->Port = g.port;
  d->Protocol = ProtocolType(g.protocol);
  d->Transport = TransportType(g.transport);
  d->Registration_Expires = g.expires;
  d->Registration_Duration = g.duration;
  d->Active = g.active;
  d->HomeSystem = g.home_system;
}

// Fills in the values shown for a configured device without a registration. The texts, the
// transport and the home system stay as DisplayDevice_Construct left them.
void unregistered(DisplayDevice* d) {
  d->IP = -1;
  d->Port = 65535;
  d->Protocol = SIP;
  d->Registration_Expires = -1;
  d->Registration_Duration = 0xFFFFFFFFu;
  d->Active = false;
}

// Shows a configured device: identity, location and enabled flag come from the stored record, the
// network part from g. A null g means the device has no registration to show.
void display_of(const Row& r, DisplayDevice* d, const Sim_DataManager::Registration* g = nullptr) {
  Managed_Device m;
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_Managed_Device), r.value, &m);
  // Makes d valid whatever its memory held, which is why callers can pass elements of a freshly
  // allocated array without zeroing them.
  DisplayDevice_Construct(d);
  d->Device_ID = db_id(r.id);
  d->Resident_ID = db_id(r.id);
  // Unique_ID is a character array inside the record, so its length is bounded by the array and
  // not by a terminator.
  replace_text(d->Unique_ID, text_n(m.Unique_ID, sizeof m.Unique_ID));
  d->Location_ID = m.Normal_Location_ID;
  d->Enabled = m.Enabled;
  d->Origin = DEV_ORIGIN_CONFIG;
  if (g)
    registration_of(*g, d);
  else
    unregistered(d);
  // m is a decoded copy and d has its own duplicates of the texts, so m can be released here.
  Managed_Device_Free(&m);
}

// An unmanaged SIP registration.
void display_of(const Sim_DataManager::Registration& g, DisplayDevice* d) {
  DisplayDevice_Construct(d);
  d->Device_ID = db_id(g.id);
  // The resident id of -1 sets an unmanaged registration apart from a configured device, whose
  // resident id equals its device id.
  d->Resident_ID = db_id(-1);
  // The shown id is cut to 31 characters. Matching against configured devices is done elsewhere
  // with the full id.
  replace_text(d->Unique_ID, g.unique_id.substr(0, 31));
  d->Location_ID = db_id(g.location);
  d->Enabled = true;
  d->Origin = DEV_ORIGIN_SIP_REG;
  registration_of(g, d);
}

// Builds a state list with one entry per row in the same order. Only the device id is filled in;
// the other fields stay zero from the memset.
template <class S>
void states(S& list, const std::vector<Row>& rows) {
  list.len = 0;
  list.val = nullptr;
  if (rows.empty()) return;
  list.val = sim_alloc_array<DBN_DeviceState>(rows.size());
  std::memset(static_cast<void*>(list.val), 0, sizeof(DBN_DeviceState) * rows.size());
  for (const Row& r : rows) list.val[list.len++].DeviceID = db_id(r.id);
}

}  // namespace

// ---- custom user fields ------------------------------------------------------------------------

void Sim_DataManager_Records::GetCustomUserField(DB_ID* id, CustomUserField* out) {
  // For an unknown id the rest of out stays as the caller passed it, so clients must test the id
  // before reading the name.
  if (!get_one(id->dbID, out)) out->_id = db_id(-1);
}
// The record is built on the stack around the caller's text. add only encodes it and does not free
// it, so lending it a literal or a const string is fine. A null name is stored as an empty one.
void Sim_DataManager_Records::AddCustomUserField(const char* name, DB_Add_Result* out) {
  CustomUserField f;
  f._name = const_cast<char*>(name ? name : "");  // borrowed for the encoding only
  f._id = db_id(-1);
  add(f, out);
}
DBError Sim_DataManager_Records::DeleteCustomUserField(DB_ID* id) {
  return remove(Sim_DataManager::kCustomField, id->dbID);
}
DBError Sim_DataManager_Records::RenameCustomUserField(CustomUserField* field) { return update(*field); }
void Sim_DataManager_Records::GetCustomUserFieldList(CustomUserFieldList* out) {
  get_list<CustomUserField>(out->List);
}

// ---- speed dials -------------------------------------------------------------------------------

void Sim_DataManager_Records::GetSpeedDial(DB_ID* id, SpeedDial* out) {
  if (!get_one(id->dbID, out)) out->ID = db_id(-1);
}
void Sim_DataManager_Records::AddSpeedDial(SpeedDialInfo* info, DB_Add_Result* out) {
  // The info struct has the fields without the id; add_info appends -1 as the id and the store's
  // answer supplies the real one.
  add_info<SpeedDial>(info, reinterpret_cast<xdrproc_t>(&xdr_SpeedDialInfo), out);
}
DBError Sim_DataManager_Records::DeleteSpeedDial(DB_ID* id) { return remove(Sim_DataManager::kSpeedDial, id->dbID); }
DBError Sim_DataManager_Records::SetSpeedDial(SpeedDial* value) { return update(*value); }
void Sim_DataManager_Records::GetSpeedDialList(SpeedDialList* out) { get_list<SpeedDial>(out->List); }

// ---- agents ------------------------------------------------------------------------------------

namespace {

// An assignment has no id field of its own: the user and service pair identifies it. The pair goes
// into ref1 and ref2 and the row id stays at its default, which is why agents bypass Traits and
// the templates above.
Row agent_row(AgentAssignment& a) {
  Row r;
  r.ref1 = a.UserID.dbID;
  r.ref2 = a.SystemServiceID.dbID;
  r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_AgentAssignment), &a);
  return r;
}

// Builds a row with the identifying pair and no value, which is enough for a delete.
Row agent_key(const UserSystemServiceAssignment* key) {
  Row r;
  r.ref1 = key->UserID.dbID;
  r.ref2 = key->SystemServiceID.dbID;
  return r;
}

}  // namespace

void Sim_DataManager_Records::GetAgentAssignment(UserSystemServiceAssignment* key, AgentAssignment* out) {
  for (const Row& r : dm()->list(sim_calling_session(), Sim_DataManager::kAgent)) {
    // Both halves of the pair must match, since a user can be assigned to several services and a
    // service can have several users.
    if (r.ref1 != key->UserID.dbID || r.ref2 != key->SystemServiceID.dbID) continue;
    // out arrives with contents of its own, so these are freed and the struct zeroed before
    // decoding allocates new ones.
    AgentAssignment_Free(out);
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_AgentAssignment), r.value, out);
    return;
  }
  // Without a match both ids become -1, as there is no single id to mark.
  out->UserID = db_id(-1);
  out->SystemServiceID = db_id(-1);
}
void Sim_DataManager_Records::AddAgentAssignment(AgentAssignment* value, DB_Add_Result* out) {
  std::int32_t id = -1;
  std::int32_t code = run(Sim_DataManager::kAdd, Sim_DataManager::kAgent, agent_row(*value), &id);
  sim_datamanager_add_result(out, code, id);
}
DBError Sim_DataManager_Records::DeleteAgentAssignment(UserSystemServiceAssignment* key) {
  return static_cast<DBError>(run(Sim_DataManager::kDelete, Sim_DataManager::kAgent, agent_key(key)));
}
// The row to update is found by the pair in the record, so this can change an assignment's other
// fields but not move it to another user or service.
DBError Sim_DataManager_Records::SetAgentAssignment(AgentAssignment* value) {
  return static_cast<DBError>(run(Sim_DataManager::kUpdate, Sim_DataManager::kAgent, agent_row(*value)));
}
void Sim_DataManager_Records::GetAgentAssignmentList(AgentAssignmentList* out) {
  std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kAgent);
  out->List.len = 0;
  out->List.val = nullptr;
  if (rows.empty()) return;
  out->List.val = sim_alloc_array<AgentAssignment>(rows.size());
  std::memset(static_cast<void*>(out->List.val), 0, sizeof(AgentAssignment) * rows.size());
  // Decodes straight into the zeroed elements instead of calling fill, because decode would need
  // an id field to write the row id into.
  for (const Row& r : rows)
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_AgentAssignment), r.value, &out->List.val[out->List.len++]);
}

// ---- paging ------------------------------------------------------------------------------------

void Sim_DataManager_Records::AddPagingGroup(PagingGroupInfo* info, DB_Add_Result* out) {
  bool enabled = true;  // a new group is enabled
  // PagingGroup ends with the id and then the enabled flag, neither of which is in the info
  // struct, so the flag is passed as the tail that follows the id.
  add_info<PagingGroup>(info, reinterpret_cast<xdrproc_t>(&xdr_PagingGroupInfo), out,
                        sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_bool), &enabled));
}
DBError Sim_DataManager_Records::DeletePagingGroup(DB_ID* id) { return remove(Sim_DataManager::kPagingGroup, id->dbID); }
DBError Sim_DataManager_Records::SetPagingGroup(PagingGroup* value) { return update(*value); }
// The system's own group that stands for all paging groups (the null id), first, on a system that
// has it (`all_paging_group` set, as the demonstration does); it is no stored row, so it can be
// neither changed nor deleted.
void Sim_DataManager_Records::GetPagingGroupList(PagingGroupList* out) {
  const std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kPagingGroup);
  // A system without this setting gets 0 and so has no such group.
  const bool all = sim_system_store().number("all_paging_group", 0) != 0;
  // The extra element is counted before allocating. With the setting on, the list has one entry
  // even when no group is stored.
  const std::size_t n = rows.size() + (all ? 1 : 0);
  out->List.len = 0;
  out->List.val = nullptr;
  if (n == 0) return;
  out->List.val = sim_alloc_array<PagingGroup>(n);
  std::memset(static_cast<void*>(out->List.val), 0, sizeof(PagingGroup) * n);
  if (all) {
    PagingGroup& g = out->List.val[out->List.len++];
    g.GroupNum = 0;
    // The name is duplicated on the heap because the list owns its texts like those of the decoded
    // groups, and whoever frees the list frees this one too.
    g.GroupName = XRPC_Strdup("All Groups");
    g.Prompt = false;
    g.Analog_Port = false;
    g.GroupId = db_id(-1);
    g.Enabled = true;
  }
  for (const Row& r : rows) decode(r, &out->List.val[out->List.len++]);
}

void Sim_DataManager_Records::AddPagingProfile(PagingProfileInfo* info, DB_Add_Result* out) {
  add_info<PagingProfile>(info, reinterpret_cast<xdrproc_t>(&xdr_PagingProfileInfo), out);
}
DBError Sim_DataManager_Records::DeletePagingProfile(DB_ID* id) {
  return remove(Sim_DataManager::kPagingProfile, id->dbID);
}
DBError Sim_DataManager_Records::UpdatePagingProfile(PagingProfile* value) { return update(*value); }
void Sim_DataManager_Records::GetPagingProfileList(PagingProfileList* out) { get_list<PagingProfile>(out->List); }

// ---- call-recording profiles -------------------------------------------------------------------

void Sim_DataManager_Records::AddCallRecProfile(CallRecProfileInfo* info, DB_Add_Result* out) {
  add_info<CallRecProfile>(info, reinterpret_cast<xdrproc_t>(&xdr_CallRecProfileInfo), out);
}
DBError Sim_DataManager_Records::DeleteCallRecProfile(DB_ID* id) {
  return remove(Sim_DataManager::kCallRecProfile, id->dbID);
}
DBError Sim_DataManager_Records::UpdateCallRecProfile(CallRecProfile* value) { return update(*value); }
void Sim_DataManager_Records::GetCallRecProfileList(CallRecProfileList* out) { get_list<CallRecProfile>(out->List); }

// ---- code lists and templates ------------------------------------------------------------------

void Sim_DataManager_Records::AddCustomCodeList(TCustomCodeList* value, DB_Add_Result* out) { add(*value, out); }
DBError Sim_DataManager_Records::UpdateCustomCodeList(TCustomCodeList* value) { return update(*value); }
DBError Sim_DataManager_Records::DeleteCustomCodeList(DB_ID* id) { return remove(Sim_DataManager::kCodeList, id->dbID); }
// Sends ids alone; a client fetches a list's contents one at a time with GetCustomCodeList.
void Sim_DataManager_Records::GetCustomCodeListArray(DB_IDList* out) { get_ids(Sim_DataManager::kCodeList, out->List); }
void Sim_DataManager_Records::GetCustomCodeList(DB_ID* id, TCustomCodeList* out) {
  if (!get_one(id->dbID, out)) out->id = db_id(-1);
}
void Sim_DataManager_Records::AddCustomCADTemplate(TCustomCADTemplate* value, DB_Add_Result* out) { add(*value, out); }
DBError Sim_DataManager_Records::UpdateCustomCADTemplate(TCustomCADTemplate* value) { return update(*value); }
DBError Sim_DataManager_Records::DeleteCustomCADTemplate(DB_ID* id) {
  return remove(Sim_DataManager::kCadTemplate, id->dbID);
}
void Sim_DataManager_Records::GetCustomCADTemplateArray(DB_IDList* out) {
  get_ids(Sim_DataManager::kCadTemplate, out->List);
}
void Sim_DataManager_Records::GetCustomCADTemplateList(TCustomCADTemplateList* out) {
  get_list<TCustomCADTemplate>(out->List);
}
void Sim_DataManager_Records::GetCustomCADTemplate(DB_ID* id, TCustomCADTemplate* out) {
  if (!get_one(id->dbID, out)) out->id = db_id(-1);
}

// ---- outbound managers -------------------------------------------------------------------------

void Sim_DataManager_Records::OutbManagers_Add(OutbManager* value, DB_Add_Result* out) { add(*value, out); }
DBError Sim_DataManager_Records::OutbManagers_Update(OutbManager* value) { return update(*value); }
DBError Sim_DataManager_Records::OutbManagers_Remove(DB_ID* id) { return remove(Sim_DataManager::kOutbManager, id->dbID); }
void Sim_DataManager_Records::OutbManagers_List(OutbManagersList* out) { get_list<OutbManager>(out->elem); }

// ---- scripts -----------------------------------------------------------------------------------

void Sim_DataManager_Records::GetScript(DB_ID* id, Script* out) {
  if (!get_one(id->dbID, out)) out->ScriptID = db_id(-1);
}
void Sim_DataManager_Records::AddScript(ScriptInfo* info, DB_Add_Result* out) {
  // Script begins with its id, so the encoded id goes in front of the info; swapping the two would
  // shift every field when decoding.
  Scratch<Script> full(encoded_id(-1) + sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_ScriptInfo), info));
  add(full.v, out);
}
DBError Sim_DataManager_Records::DeleteScript(DB_ID* id) { return remove(Sim_DataManager::kScript, id->dbID); }
DBError Sim_DataManager_Records::SetScript(Script* value) { return update(*value); }
void Sim_DataManager_Records::GetScriptList(ScriptList* out) { get_list<Script>(out->List); }

void Sim_DataManager_Records::GetScriptDescription(DB_ID* id, ScriptDescription* out) {
  if (!get_one(id->dbID, out)) out->Script_Desc_ID = db_id(-1);
}
void Sim_DataManager_Records::AddScriptDescription(ScriptDescriptionInfo* info, DB_Add_Result* out) {
  // As with Script, the id is the first field and has to lead the encoding.
  Scratch<ScriptDescription> full(encoded_id(-1) +
                                  sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_ScriptDescriptionInfo), info));
  add(full.v, out);
}
DBError Sim_DataManager_Records::DeleteScriptDescription(DB_ID* id) {
  return remove(Sim_DataManager::kScriptDescription, id->dbID);
}
DBError Sim_DataManager_Records::SetScriptDescription(ScriptDescription* value) { return update(*value); }
void Sim_DataManager_Records::GetScriptDescriptionList(ScriptDescriptionList* out) {
  get_list<ScriptDescription>(out->List);
}

// ---- lists set as a whole ----------------------------------------------------------------------

void Sim_DataManager_Records::GetHolidayList(HolidayList* out) { get_list<Holiday>(out->List); }
DBError Sim_DataManager_Records::SetHolidayList(HolidayList* in) {
  // All records are checked before anything is stored, so one bad date refuses the whole list and
  // leaves the stored holidays as they were.
  for (std::uint32_t i = 0; i < in->List.len; ++i) {
    const Holiday& h = in->List.val[i];
    // The end is all 0 for a single day; year 0 marks an annual holiday.
    const bool single = h.DayEnd == 0 && h.MonthEnd == 0 && h.YearEnd == 0;
    // The end date is tested only when there is one, since real_date would turn down month 0. A
    // start of 25/12/0 with an all-zero end passes as a yearly single day, while 31/4/2024 is
    // refused.
    if (!real_date(h.DayStart, h.MonthStart, h.YearStart) || (!single && !real_date(h.DayEnd, h.MonthEnd, h.YearEnd)))
      return InvalidRequest;
  }
  return set_list<Holiday>(in->List);
}
void Sim_DataManager_Records::GetSystemServiceList(SystemServiceList* out) { get_list<SystemService>(out->List); }

namespace {

// Tells which service types count as call groups, and so which services have a voice-mail settings
// entry kept for them.
bool sim_call_group_kind(std::int32_t kind) { return kind == 0 || kind == 3 || kind == 9 || kind == 10; }

// The voice-mail settings of a call group, as the system makes them for a new group.
Row sim_group_vm_settings(const std::string& name) {
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  // Name is a non-const pointer, so it borrows a local copy that must live until row_of has
  // encoded it. v owns nothing and is not freed.
  std::string keep = name;
  v.Name = keep.data();
  // isUserProfile stays false from the memset, so the row gets no key and is later recognized by
  // its name.
  v.boxSettingsId = db_id(0);
  v.userProfileID = db_id(-1);
  v.messageCountLimit = 100;
  // Three minutes for one message and, below, one hour in total.
  v.singleMessageTimeLimitSec = 180;
  v.totalDurationLimitSec = 3600;
  v.Mirroring = true;
  return row_of(v);
}

}  // namespace

// The whole list as set_list stores it; besides, every call-group service keeps one voice-mail
// settings entry of its name: made for a new group, renamed with it, dropped with it.
DBError Sim_DataManager_Records::SetSystemServiceList(SystemServiceList* in) {
  // Read once and used for the lookups and the final change, so they run under the same session.
  const std::string session = sim_calling_session();
  // The names and kinds as stored before this call. They are needed to recognize a renamed group
  // by its service id and to tell which settings entries belonged to a group.
  std::map<std::int32_t, std::pair<std::string, std::int32_t>> before;  // id: name, kind
  for (const Row& r : dm()->list(session, Sim_DataManager::kSystemService)) {
    Scratch<SystemService> old(r.value);
    before[r.id] = {text(old.v.Name), std::int32_t(old.v.ServiceType)};
  }
  std::map<std::string, Row> groupSettings;  // by name: the entries that are no profile's
  for (const Row& r : dm()->list(session, Sim_DataManager::kVmSettings)) {
    Scratch<VmSettings> vm(r.value);
    // User profiles' entries are left out, so a profile that shares a group's name is neither
    // renamed nor deleted here.
    if (!vm.v.isUserProfile) groupSettings[text(vm.v.Name)] = r;
  }
  std::vector<Op> vmOps;
  std::set<std::string> keptNames;
  for (std::uint32_t i = 0; i < in->List.len; ++i) {
    const SystemService& v = in->List.val[i];
    if (!sim_call_group_kind(std::int32_t(v.ServiceType))) continue;
    const std::string name = text(v.Name);
    // Recorded even when the entry already exists, because the delete pass below must not drop the
    // settings of a name still in use.
    keptNames.insert(name);
    if (groupSettings.count(name)) continue;
    // No entry has the new name, so the service's previous name is tried. If service 5 was "Sales"
    // and is now "Support", the "Sales" entry is renamed and its limits and id survive.
    const auto old = before.find(v.ServiceID.dbID);
    const auto renamed = old != before.end() ? groupSettings.find(old->second.first) : groupSettings.end();
    // An entry is not taken over when a group earlier in the list still uses the old name; the
    // service then gets a new entry below.
    if (renamed != groupSettings.end() && !keptNames.count(old->second.first)) {
      Scratch<VmSettings> vm(renamed->second.value);
      std::string keep = name;
      // The decoded name is set aside while the record borrows the new one for encoding. It must
      // be put back before vm goes out of scope, or the destructor would free the buffer of keep
      // and lose the original.
      char* const own = vm.v.Name;
      vm.v.Name = keep.data();
      Row n = row_of(vm.v);
      // row_of took the id from inside the encoding, which may predate the assigned one; the
      // stored row's id is what makes the update hit the right entry.
      n.id = renamed->second.id;
      vm.v.Name = own;
      vmOps.push_back({Sim_DataManager::kUpdate, Sim_DataManager::kVmSettings, n});
      // Taken out of the map so that the delete pass does not see the old name, and no later
      // service can claim the same entry.
      groupSettings.erase(renamed);
      continue;
    }
    vmOps.push_back({Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, sim_group_vm_settings(name)});
  }
  for (const auto& [name, row] : groupSettings) {
    bool wasGroup = false;
    for (const auto& [id, old] : before)
      if (old.first == name && sim_call_group_kind(old.second)) wasGroup = true;
    // An entry is dropped only if a call group had this name before and none in the new list has
    // it. Entries whose name never matched a group are left alone, as they may have been made
    // through SetVmSettings.
    if (!wasGroup || keptNames.count(name)) continue;
    Row r;
    r.id = row.id;
    vmOps.push_back({Sim_DataManager::kDelete, Sim_DataManager::kVmSettings, std::move(r)});
  }
  // One change: the services and their voice-mail settings together or neither.
  std::vector<Op> ops = set_list_ops<SystemService>(in->List);
  // The voice-mail ops follow the service ops in the same list.
  ops.insert(ops.end(), vmOps.begin(), vmOps.end());
  return static_cast<DBError>(dm()->change_all(session, ops));
}
void Sim_DataManager_Records::GetSystemService(DB_ID* id, SystemService* out) {
  if (!get_one(id->dbID, out)) out->ServiceID = db_id(-1);
}
void Sim_DataManager_Records::GetLocationList(LocationList* out) { get_list<Location>(out->List); }
DBError Sim_DataManager_Records::SetLocationList(LocationList* in) { return set_list<Location>(in->List); }
void Sim_DataManager_Records::GetLocation(DB_ID* id, Location* out) {
  if (!get_one(id->dbID, out)) out->LocationID = db_id(-1);
}

// ---- voice-mail limits -------------------------------------------------------------------------

void Sim_DataManager_Records::GetVmSettingsList(VmSettingsList* out) { get_list<VmSettings>(out->List); }
// A set naming a stored one replaces it; one without an id (0 or below) is added.
DBError Sim_DataManager_Records::SetVmSettings(VmSettings* value) {
  // An id of 0 is treated as new, unlike in the other records here, where the client chooses
  // between an add and an update call.
  if (value->boxSettingsId.dbID <= 0)
    return static_cast<DBError>(run(Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, row_of(*value)));
  // A positive id that is not stored is not added instead; the store's code for the failed update
  // goes back to the client.
  return update(*value);
}

// ---- text dial plans ---------------------------------------------------------------------------

void Sim_DataManager_Records::GetTxtDialPlanList(IPC_DBMgr::TxtDialPlanList* out) {
  std::vector<Row> rows = dm()->list(sim_calling_session(), Sim_DataManager::kTxtDialPlan);
  out->Headers.len = 0;
  out->Headers.val = nullptr;
  if (rows.empty()) return;
  out->Headers.val = sim_alloc_array<IPC_DBMgr::TxtDialPlanHeader>(rows.size());
  for (const Row& r : rows) {
    // The whole plan is decoded to get at its header, and the plan text is released again at the
    // end of each turn.
    Plan p(r);
    out->Headers.val[out->Headers.len++] = p.v.Header;  // the texts move to the list
    // The copy above was shallow, so the list and p point to the same texts. Zeroing p's header
    // leaves the list as sole owner; without it the destructor of p would free texts the client is
    // about to receive.
    std::memset(static_cast<void*>(&p.v.Header), 0, sizeof p.v.Header);
  }
}

void Sim_DataManager_Records::DownloadTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlan* out) {
  Row r;
  // An unknown name leaves out as the caller passed it; there is no result code in this call to
  // report it with.
  if (!plan_row(req->Name, &r)) return;
  IPC_DBMgr::TxtDialPlan_Free(out);
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&IPC_DBMgr::xdr_TxtDialPlan), r.value, out);
}

// An uploaded text names its plan on its first line ("Name: <plan>"); the rest is the plan.
void Sim_DataManager_Records::UploadTxtDialPlan(IPC_DBMgr::TxtDialPlanUpldReq* req,
                                                IPC_DBMgr::TxtDialPlanResult* out) {
  const std::string textIn = text(req->Plan);
  const std::size_t eol = textIn.find('\n');
  // Without a newline eol is npos and the whole text is taken as the first line.
  std::string first = textIn.substr(0, eol);
  // Drops the carriage return of a text with CRLF line ends, which would otherwise become part of
  // the name.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  static const std::string kPrefix = "Name:";
  if (first.compare(0, kPrefix.size(), kPrefix) != 0) {
    result(out, IPC_DBMgr::TDP_SYNTAX_ERROR, "line 1: \"Name: <plan>\" expected");
    return;
  }
  std::string name = first.substr(kPrefix.size());
  // Trims blanks and tabs at both ends: "Name:  Main " gives "Main". If nothing but blanks follow
  // the prefix, the first erase empties the string, and the second then erases from npos + 1,
  // which is 0.
  name.erase(0, name.find_first_not_of(" \t"));
  name.erase(name.find_last_not_of(" \t") + 1);
  Row r;
  // An upload replaces the text of an existing plan and does not create one; SetTxtDialPlan does
  // that. The error text shows the trimmed name, as it was looked up.
  if (name.empty() || !plan_row(name.c_str(), &r)) {
    result(out, IPC_DBMgr::TDP_NOT_FOUND, "no text dial plan \"" + name + "\"");
    return;
  }
  Plan p(r);
  // The name line is cut off and not stored. A text that consists of that line alone leaves an
  // empty plan.
  replace_text(p.v.Plan, eol == std::string::npos ? std::string() : textIn.substr(eol + 1));
  p.v.Header.LastUpdateTS = xrpc_uint32_t(std::time(nullptr));
  result(out, plan_code(run(Sim_DataManager::kUpdate, Sim_DataManager::kTxtDialPlan, p.row(r.id))));
}

void Sim_DataManager_Records::ReloadTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlanResult* out) {
  Row r;
  if (!plan_row(req->Name, &r)) {
    result(out, IPC_DBMgr::TDP_NOT_FOUND, "no text dial plan \"" + text(req->Name) + "\"");
    return;
  }
  // A working copy of the stored plan: the returns below drop it and leave the stored one
  // unchanged, so a failed load keeps the old plan in use.
  Plan p(r);
  // The plan is loaded from its source now; a plan with errors is not taken.
  const std::string source = text(p.v.Header.Source);
  if (source.empty()) {
    result(out, IPC_DBMgr::TDP_INTERNAL_ERROR, "the plan \"" + text(req->Name) + "\" has no source to load from");
    return;
  }
  std::string body, error;
  // Fetching comes before checking, and both come before p is touched. A failed fetch is reported
  // as an internal error with the fetcher's message, while a bad plan is a syntax error.
  if (!sim_fetch_text_dial_plan(source, &body, &error)) {
    result(out, IPC_DBMgr::TDP_INTERNAL_ERROR, error);
    return;
  }
  std::string version;
  // The check returns its complaints as text, empty when the plan is accepted, and fills in the
  // version on the way.
  if (const std::string errors = sim_check_text_dial_plan(body, &version); !errors.empty()) {
    result(out, IPC_DBMgr::TDP_SYNTAX_ERROR, errors);
    return;
  }
  replace_text(p.v.Plan, body);
  // A plan text that states no version keeps the one recorded earlier.
  if (!version.empty()) replace_text(p.v.Header.DataVer, version);
  p.v.Header.LastUpdateTS = xrpc_uint32_t(std::time(nullptr));
  result(out, plan_code(run(Sim_DataManager::kUpdate, Sim_DataManager::kTxtDialPlan, p.row(r.id))));
}

// Creates a plan or changes where it is loaded from and how often. For an existing plan the text,
// the version and the time of the last update are kept; loading the new source is left to
// ReloadTxtDialPlan.
void Sim_DataManager_Records::SetTxtDialPlan(IPC_DBMgr::TxtDialPlanSetReq* req, IPC_DBMgr::TxtDialPlanResult* out) {
  if (text(req->Name).empty()) {
    result(out, IPC_DBMgr::TDP_SYNTAX_ERROR, "the plan has no name");
    return;
  }
  Row r;
  const bool have = plan_row(req->Name, &r);
  Plan p;
  if (have) {
    Plan old(r);
    // Plan cannot be copied, so the contents are swapped: p gets the stored plan, and old frees
    // the default one when it goes out of scope.
    std::swap(p.v, old.v);
  } else {
    replace_text(p.v.Header.Name, text(req->Name));
    p.v.Header.LastUpdateTS = 0;  // never loaded yet
  }
  replace_text(p.v.Header.Source, text(req->Source));
  p.v.Header.PollPeriod = req->PollPeriod;
  // The row id decides the target: the stored row's for an update, -1 for a new plan that gets its
  // id from the store.
  const std::int32_t code = run(have ? Sim_DataManager::kUpdate : Sim_DataManager::kAdd,
                                Sim_DataManager::kTxtDialPlan, p.row(have ? r.id : -1));
  result(out, plan_code(code));
}

void Sim_DataManager_Records::DeleteTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlanResult* out) {
  Row r;
  if (!plan_row(req->Name, &r)) {
    result(out, IPC_DBMgr::TDP_NOT_FOUND, "no text dial plan \"" + text(req->Name) + "\"");
    return;
  }
  // The client names a plan but rows are deleted by id, hence the lookup first. A row that
  // vanishes in between still comes back as not found, through plan_code.
  result(out, plan_code(remove(Sim_DataManager::kTxtDialPlan, r.id)));
}

// ---- system-wide switches ----------------------------------------------------------------------

// The limit set for the system's model under that name; the caller's default for a name the
// model has no limit for.
xrpc_int32_t Sim_DataManager_Records::GetHarwareLimit(IPC_DBMgr::GetConfigIntParam* param) {
  Sim_System_Store& s = sim_system_store();
  const std::string name = param->Name ? param->Name : "";
  // The limit depends on both the model type and the name, so changing the system's type can
  // change the answer for the same name.
  if (auto v = s.hardware_limit(s.model()->system_type.load(), name)) return *v;
  return param->DefaultValue;
}
void Sim_DataManager_Records::GenCallListDB_ID(xrpc_uint32_t value, DB_ID* out) {
  *out = db_id(std::int32_t(value));
}
void Sim_DataManager_Records::EnableCDR(bool enable) {
  // This call has no result code, so a failed store is reported by throwing.
  if (put_setting("cdr", enable ? "1" : "0") != OK_DB) throw_logical_error("velmsim", "cannot store the CDR switch");
}
bool Sim_DataManager_Records::IsCDREnabled() {
  Row r;
  // A switch that was never set reads as off, since a missing row and any value other than "1"
  // both give false.
  return setting("cdr", &r) && r.value == "1";
}

// ---- users -------------------------------------------------------------------------------------

DBError Sim_DataManager_Records::ResetUser(IPC_DBMgr::ResetUserParam* param) {
  // A refusal set by a test (dm_fail) answers before anything is reset.
  if (std::int32_t code = 0; sim_current_model() && sim_current_model()->take_dm_fail(code)) return static_cast<DBError>(code);
  // The user must exist before any part of the reset is carried out. The row is also the base for
  // the password edit and supplies the id used to find the rules.
  Row user;
  if (!dm()->get(sim_calling_session(), Sim_DataManager::kUser, param->id_.dbID, &user)) return UserNotFound;
  // type_ is a set of bits, so one call can ask for several resets together.
  if (param->type_ & IPC_DBMgr::VMBoxReset) {
    // The user's mailbox loses its messages and greetings.
    if (Sim_Queries* q = sim_current_queries()) {
      TOwnerID owner{};
      owner._Type = OT_USER;
      owner.User._ID = param->id_;
      Sim_Queries::Mailbox m;
      // Only a mailbox the queries object already knows is reset; none is created for a user
      // without one. The counts are set to zero and the other mailbox fields are written back as
      // read.
      if (q->mailbox(Sim_Queries::owner_key(owner), m)) {
        m.unread = m.messages = m.seconds = m.greetings = 0;
        q->set_mailbox(Sim_Queries::owner_key(owner), m);
      }
    }
  }
  std::vector<Op> ops;
  if (param->type_ & IPC_DBMgr::PasswordReset)
    ops.push_back(edited_user(user, [](VelmUser& u) { replace_text(u.Password, ""); }));
  // Collects deletes for the rules listed under the user's id. ref1 is compared with the owner's
  // kind, so rules under the same id number with another kind of owner stay.
  auto drop = [&](Kind kind, std::int32_t owner_kind) {
    for (Row& r : dm()->list(sim_calling_session(), kind, user.id))
      if (r.ref1 == owner_kind) ops.push_back({Sim_DataManager::kDelete, kind, std::move(r)});
  };
  if (param->type_ & IPC_DBMgr::CHRulesReset) drop(Sim_DataManager::kCallRule, Sim_DataManager::kUser);
  if (param->type_ & IPC_DBMgr::NotifyRulesReset) drop(Sim_DataManager::kVmRule, Sim_DataManager::kUser);
  // The password edit and the rule deletes go to the store as one change.
  return static_cast<DBError>(dm()->change_all(sim_calling_session(), ops));
}

// The user is fetched first because regen works on stored rows; an unknown id is answered with
// UserNotFound and nothing is changed.
DBError Sim_DataManager_Records::RegenUserDevPsw(DB_ID* user) {
  Row r;
  if (!dm()->get(sim_calling_session(), Sim_DataManager::kUser, user->dbID, &r)) return UserNotFound;
  return regen({r});
}

DBError Sim_DataManager_Records::RegenProfileDevPsw(DB_ID* profile) {
  Row r;
  if (!dm()->get(sim_calling_session(), Sim_DataManager::kUserProfile, profile->dbID, &r)) return ProfileNotFound;
  std::vector<Row> users;
  // A user row keeps its profile's id in ref1, so the profile's members are found without decoding
  // any user. A profile without users leads to a change with no ops.
  for (Row& u : dm()->list(sim_calling_session(), Sim_DataManager::kUser))
    if (u.ref1 == profile->dbID) users.push_back(std::move(u));
  return regen(users);
}

// ---- devices for displays ----------------------------------------------------------------------

void Sim_DataManager_Records::GetDisplayDeviceList(GetListParameters* params, DisplayDeviceList* out) {
  bool end = true;
  std::vector<Row> rows = device_page(params, &end);
  // The configured devices with their registrations, then the unmanaged registrations; the
  // session's change journal starts here.
  dm()->start_journal(sim_calling_session());
  std::map<std::string, Sim_DataManager::Registration> regs;
  // Read after the journal was started, so that a registration changing from then on can still
  // reach the client through GetDisplayDeviceUpdateList. The map is by unique id, and for a
  // repeated id the later registration wins.
  for (Sim_DataManager::Registration& g : dm()->registrations()) regs[g.unique_id] = std::move(g);
  // Points into regs, which is not changed from here on, so the pointers stay valid until the list
  // is filled.
  std::vector<const Sim_DataManager::Registration*> unmanaged;
  std::map<std::string, bool> configured;
  // Goes through all configured devices and not just this page; otherwise a registered device on
  // another page would show up as unmanaged.
  for (const Row& r : dm()->list(sim_calling_session(), Sim_DataManager::kDevice)) configured[r.key1] = true;
  for (const auto& [uid, g] : regs)
    if (!configured.count(uid)) unmanaged.push_back(&g);
  // A limit of 0 means no limit, so the room is then exactly what there is.
  const std::size_t room = params->MaxNumOfItems ? params->MaxNumOfItems : rows.size() + unmanaged.size();
  if (rows.size() + unmanaged.size() > room) {
    // The configured devices take their room first. With a limit of 10, 8 devices and 5 unmanaged
    // registrations, 2 of the latter fit and the end flag is cleared. std::min keeps the unsigned
    // subtraction from going below zero.
    if (unmanaged.size() > room - std::min(room, rows.size())) end = false;
    unmanaged.resize(room - std::min(room, rows.size()));
  }
  out->EndOfList = end;
  out->List.len = 0;
  out->List.val = nullptr;
  // Counted after the cut, so the allocation matches the elements written below.
  const std::size_t n = rows.size() + unmanaged.size();
  if (n) {
    out->List.val = sim_alloc_array<DisplayDevice>(n);
    for (const Row& r : rows) {
      // A device row's key1 is its unique id, the same text the registrations are filed under.
      auto it = regs.find(r.key1);
      display_of(r, &out->List.val[out->List.len++], it == regs.end() ? nullptr : &it->second);
    }
    for (const Sim_DataManager::Registration* g : unmanaged) display_of(*g, &out->List.val[out->List.len++]);
  }
  // States are listed for the configured devices of this page; unmanaged registrations get none.
  states(out->StateList, rows);
}

void Sim_DataManager_Records::GetDisplayDeviceUpdateList(GetListParameters* params, DisplayDeviceUpdateList* out) {
  // The registrations that changed since the session last asked (its journal).
  const std::vector<Sim_DataManager::DisplayChange> changes =
      dm()->drain_journal(sim_calling_session(), params->MaxNumOfItems);
  // The flag stays true even when MaxNumOfItems cut the answer short, as the client is expected to
  // keep polling this call for changes.
  out->EndOfList = true;
  out->List.len = 0;
  out->List.val = nullptr;
  out->StateList.len = 0;
  out->StateList.val = nullptr;
  if (changes.empty()) return;
  out->List.val = sim_alloc_array<DisplayDeviceUpdate>(changes.size());
  for (const Sim_DataManager::DisplayChange& c : changes) {
    DisplayDeviceUpdate& u = out->List.val[out->List.len++];
    u._UpdateType = UpdateType(c.type);
    Row r;
    // A device can be deleted after its change was recorded. The lookup then fails and the entry
    // is shown from the registration alone.
    if (c.managed && dm()->get(sim_calling_session(), Sim_DataManager::kDevice, c.device_id, &r)) {
      // A registration that is no longer active is passed as null, so the client sees the device
      // with the unregistered values instead of its last address.
      display_of(r, &u._DisplayDevice, c.reg.active ? &c.reg : nullptr);
    } else {
      display_of(c.reg, &u._DisplayDevice);
      // display_of put the registration's own id here; the change's device id replaces it, so the
      // update names the device as the journal recorded it.
      u._DisplayDevice.Device_ID = db_id(c.device_id);
    }
  }
}
