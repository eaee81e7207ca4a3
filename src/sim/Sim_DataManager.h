// The simulated system's data manager: users, user profiles, device profiles, devices, the
// assignments of devices to users, call-handling rules and voice-mail notification rules, one
// row per record in the state file (the record's XDR form beside the columns its checks use).
// A change is checked against the whole store before anything is written: a duplicate
// extension, login or name, an unknown profile or a link to a missing record is refused with
// its DBError and leaves the store as it was. While an administration program holds an open
// transaction its changes are checked and held; the commit checks them again in order and writes
// all of them in one SQLite transaction, or none. Committed changes go to every other
// administration program as a change notification.
#pragma once

#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "sim/Sim_Sqlite.h"

struct sqlite3;
struct TAdminUINotification;
class Sim_Model;

class Sim_DataManager {
 public:
  enum Kind : std::int32_t {
    kUser = 0,
    kUserProfile = 1,
    kDeviceProfile = 2,
    kDevice = 3,
    kAssignment = 4,
    kCallRule = 5,
    kVmRule = 6,
    kSpeedDial = 7,
    kAgent = 8,
    kPagingGroup = 9,
    kPagingProfile = 10,
    kCallRecProfile = 11,
    kCodeList = 12,
    kCadTemplate = 13,
    kOutbManager = 14,
    kScript = 15,
    kScriptDescription = 16,
    kCustomField = 17,
    kHoliday = 18,
    kSystemService = 19,
    kLocation = 20,
    kVmSettings = 21,
    kTxtDialPlan = 22,
    kSetting = 23,
    kKinds = 24
  };

  // One stored record. `key1`/`key2` are the texts that must be unique in their kind (when not
  // empty), `owner`, `ref1` and `ref2` the ids the checks follow; `value` the encoded record.
  //   user:            key1 extension, key2 login, ref1 user profile, owner home system
  //                    (another system's user may repeat a native one's keys)
  //   user profile:    key1 name
  //   device profile:  key1 name, key2 device type (unique as a pair)
  //   device:          key1 unique id, ref1 device profile, ref2 location
  //   assignment:      ref1 user, ref2 device
  //   call rule:       owner user or user profile, ref1 owner kind (kUser or kUserProfile)
  //   voice-mail rule: owner user or system service, ref1 owner kind (kUser, or -1 for a service)
  //   speed dial:      key1 number
  //   agent:           ref1 user, ref2 system service (named by the pair)
  //   paging group:    key1 group number, key2 name
  //   outbound manager: key1 "user:campaign", ref1 user
  //   script:          key1 "service:number", ref1 system service, ref2 script description
  //   system service:  key1 name, key2 extension, owner home system, ref1 service type
  //                    (another system's services and outbound campaigns may share extensions)
  //   voice-mail settings: key1 "profile:<id>" for a profile's set, ref1 user profile
  //   setting:         key1 the setting's name
  //   the other named records (profiles, code lists, templates, descriptions, custom fields,
  //   holidays, locations, text dial plans): key1 name
  struct Row {
    std::int32_t id = -1;
    std::int32_t owner = -1;
    std::int32_t ref1 = -1;
    std::int32_t ref2 = -1;
    std::string key1;
    std::string key2;
    std::string value;
  };

  enum Action : std::int32_t { kAdd, kUpdate, kDelete };
  struct Op {
    Action action;
    Kind kind;
    Row row;  // for a delete only row.id (and, for rules, row.owner) count
  };

  // After a commit: the session that made the changes and what other programs are told.
  using Notifier = std::function<void(const std::string& sender, TAdminUINotification* changes)>;

  // Opens the file (its own connection), makes the table, seeds the default user and device
  // profiles when the store is empty and loads it. Registers itself for the servants of
  // `model`. Throws ESL_Exception.
  Sim_DataManager(const std::string& path, Sim_Model* model, Notifier notify);
  ~Sim_DataManager();
  Sim_DataManager(const Sim_DataManager&) = delete;
  Sim_DataManager& operator=(const Sim_DataManager&) = delete;

  // Runs one change for `session`: held when the session has an open transaction, else written
  // at once. For an add, `op.row.id` is set to the new record's id. Returns 0 or a DBError.
  std::int32_t change(const std::string& session, Op& op);
  // Runs several changes as one: all of them or, at the first refusal, none (its DBError).
  std::int32_t change_all(const std::string& session, std::vector<Op>& ops);

  // Reads see the committed store, and a session's own held changes while its transaction is
  // open.
  bool get(const std::string& session, Kind kind, std::int32_t id, Row* out);
  // Every row of `kind` in id order, or only those with `owner` (when owner >= 0).
  std::vector<Row> list(const std::string& session, Kind kind, std::int32_t owner = -1);

  // Opens a transaction for the session (a new one replaces and discards the open one).
  void begin(const std::string& session);
  // Checks and writes the session's held changes (all or none), closes the transaction and,
  // unless `silent`, notifies the other programs. Returns 0, or the first refusal's DBError, or
  // UnknownDBError when writing failed; TransactionNotFound without an open transaction.
  std::int32_t commit(const std::string& session, bool silent);
  // Whether the session holds an open transaction.
  bool in_transaction(const std::string& session);

  // The phone update requests answered, oldest first: the devices' ids and the delay in seconds.
  struct ForceUpdate {
    std::vector<std::int32_t> ids;
    std::uint32_t seconds = 0;
  };
  void record_force_update(ForceUpdate f);
  std::vector<ForceUpdate> force_updates();

  // A device's registration as the system reports it (tests set them). Addresses in host order;
  // ip 0xFFFFFFFF, port 65535, expires -1 and duration 0xFFFFFFFF mean none. A unique id that
  // names no managed device is an unmanaged SIP registration.
  struct Registration {
    std::string unique_id, uri, display, user_agent;
    std::uint32_t ip = 0xFFFFFFFFu;
    std::uint16_t port = 65535;
    std::int32_t protocol = 2, transport = 2;  // SIP, UDP
    std::int32_t expires = -1;
    std::uint32_t duration = 0xFFFFFFFFu;
    std::int32_t location = 0, home_system = 0;
    bool active = true;
    std::int32_t id = 0;  // the display id of an unmanaged registration (given by the store)
  };
  // Adds or changes the registration (stored in the state file) and journals it for every
  // session that reads the display list.
  void set_registration(Registration r);
  // The registration ends: journaled as a deletion for an unmanaged one, as an update (no
  // longer active, no address) for a managed device.
  void expire_registration(const std::string& unique_id);
  std::vector<Registration> registrations();
  // A journal entry: 0 added, 1 updated, 2 deleted, with the device as it was then.
  struct DisplayChange {
    std::int32_t type = 0;
    std::int32_t device_id = 0, resident_id = 0;
    bool managed = false;
    Registration reg;
  };
  // Starts the session's journal (its first full read) and drains it; at most kJournalCap
  // entries are kept a session, the oldest dropped first.
  void start_journal(const std::string& session);
  std::vector<DisplayChange> drain_journal(const std::string& session, std::size_t max);
  static constexpr std::size_t kJournalCap = 10240;

  static constexpr std::int32_t kDefaultUserProfile = 1;
  static constexpr std::int32_t kDefaultDeviceProfile = 1;
  // Changes one open transaction may hold.
  static constexpr std::size_t kMaxHeld = 100000;

  struct State;
  struct Mutation {
    enum What : std::int32_t { kInsert, kReplace, kErase } what;
    Kind kind;
    Row row;
    // A user whose unmanaged-device password alone changed: announced as that kind of change.
    bool device_password = false;
  };

 private:
  struct Transaction {
    std::vector<Op> ops;
    std::unique_ptr<State> scratch;  // committed state with the held changes, made on first use
  };

  void write(const std::vector<Mutation>& muts);
  void load();
  void seed();
  void notify(const std::string& sender, const std::vector<Mutation>& muts);
  void tell(const std::string& sender, const std::vector<Mutation>& muts);
  State& view(const std::string& session);

  std::mutex lock_;
  Sim_Db db_;
  std::unique_ptr<State> state_;
  std::map<std::string, Transaction> open_;
  std::int32_t next_id_[kKinds] = {};
  Sim_Model* model_;
  Notifier notify_;
  std::vector<ForceUpdate> force_updates_;
  void journal(const DisplayChange& c);
  std::int32_t managed_device_id(const std::string& unique_id);
  std::map<std::string, std::deque<DisplayChange>> journals_;
};

// The data manager of the system serving the calling thread, or null.
Sim_DataManager* sim_current_datamanager();

// An add's answer: the new record's id after OK_DB, else the refusal's DBError.
struct DB_Add_Result;
void sim_datamanager_add_result(DB_Add_Result* out, std::int32_t code, std::int32_t id);

// Servant factories: the administration interface (the login members forwarded to the login
// servant) and the per-user interface's rule members.
class XRPC_Server_Context;
class XRPC_Interface;
XRPC_Interface* sim_datamanager_admin_servant(XRPC_Server_Context* context);
XRPC_Interface* sim_datamanager_regular_user_servant(XRPC_Server_Context* context);
